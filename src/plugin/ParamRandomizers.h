#pragma once
// Random values for a card's parameter sections: the settings the random
// preset command fills, the program-wide generator, and the three routines
// that set a filter section, a four-stage envelope and an eight-stage
// envelope in timecents. Every write goes through the plug-in's setters, so
// clamping and CtrlChanged apply. A parameter index below 0 is skipped.

#include <cstdint>
#include <random>

class TDSPBasePlugin;

struct TRandomizerSettings {
  int32_t SectionKind = -1;
  int32_t FixedSelector1 = -1, FixedSelector2 = -1;
  int32_t EnvelopeKind = -1;
  int32_t EnvelopeKindA = -1, EnvelopeKindB = -1;  // the callers' first and second envelope
  int32_t EnvelopeTimeKind = -1;
  int32_t CallerValue = -1;
  int32_t Type = 0;
  float PSpecialSelectors = 0, PEnvelopeDelay = 0, PFrequency = 0, PAmount = 0, POffset = 0, PBalance = 0,
        PSelectors = 0, PStage4 = 0, PStage5 = 0;
};

// The program-wide generator. Reseed seeds it from the clock, unless a test fixed the seed.
std::mt19937& ProgramRandom();
void ReseedProgramRandom();
// Tests: every later reseed uses this seed (fixed = false restores the clock).
void FixProgramRandomSeed(bool fixed, uint32_t seed = 0);
// r: uniform in [0, 1); R(n): uniform 0..n-1.
double RandomUnit();
int32_t RandomInt(int32_t n);

void RandomizeFilter(TDSPBasePlugin& p, int32_t freq, int32_t amount, const TRandomizerSettings& s, int32_t balance,
                     int32_t offset, int32_t selector1, int32_t selector2);
void RandomizeEnvelope(TDSPBasePlugin& p, int32_t first, int32_t second, const TRandomizerSettings& s,
                       int32_t fourth, int32_t third);
void RandomizeModAmounts(TDSPBasePlugin& p, int32_t first, const TRandomizerSettings& s);
inline float MsTimes120(float ms) { return ms * 0.001f * 120.0f; }
inline float PassValue(float x) { return x; }

// One oscillator group of a patch: level (a value of 750..1020), shape
// (normalised), fine (normalised), transposition (semitones), wave group and
// wave, each by the probability the settings hold; an index below 0 is
// skipped. option is reserved (0).
void RandomizeOscillator(TDSPBasePlugin& p, int32_t level, int32_t shape, int32_t fine, int32_t transposition,
                         int32_t waveGroup, int32_t wave, const TRandomizerSettings& s, int32_t option);
