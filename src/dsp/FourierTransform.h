#pragma once
// Radix-2, decimation-in-time complex Fourier transform of a power-of-two
// size (2..32768), with a bit-reversed copy of the input and a trigonometric
// recurrence for the twiddle factors. Stateless; any thread; no allocation.
// The forward form uses e^(+2 pi i jk/n), the inverse e^(-2 pi i jk/n) and
// divides by n.

#include <cstdint>

// n is 2^k for some k in 1..15.
bool IsPowerOfTwo(int32_t n);
// Position of the lowest set bit of n among bits 0..16; 0 when none.
int32_t NumberOfBitsNeeded(int32_t n);
// The lowest `bits` bits of index in reverse order.
int32_t ReverseBits(int32_t index, int32_t bits);

// Transforms n points (outputs written completely). A size that is not a power
// of two of at least 2 is refused: the n outputs (when n > 0) are zeroed, the
// refusal is reported once per run, and the answer is false.
bool FourierTransform(int32_t n, const double* realIn, const double* imagIn, double* realOut, double* imagOut,
                      double angleNumerator);
// The same with bits = NumberOfBitsNeeded(n) given by the caller; a size and bit
// count that do not match are refused like a bad size.
void FourierTransformBits(int32_t n, int32_t bits, const double* realIn, const double* imagIn, double* realOut,
                          double* imagOut, double angleNumerator);
bool ForwardFFT(int32_t n, const double* realIn, const double* imagIn, double* realOut, double* imagOut);
bool InverseFFT(int32_t n, const double* realIn, const double* imagIn, double* realOut, double* imagOut);
// How many refusals happened so far (the report is written for the first only).
int32_t FourierRefusalCount();
