#pragma once
// Sample format conversion: 8-bit unsigned, 16/24/32-bit integer and 32-bit
// float; mono <-> stereo; a 6-point resampler; whole-file conversion in passes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/WaveFormat.h"

int32_t FloatToInt24(float x);
int32_t FloatToInt32(float x);
int32_t DoubleToInt32(double x);
float ReadInt24(const uint8_t* p);

// How 8- and 16-bit integers map to -1..1: divided by 127/32767 (full scale
// reaches exactly 1) or by 128/32768 (full scale reaches exactly -1).
enum class TSampleScale { Symmetric, PowerOfTwo };
// One sample at p as -1..1; 24 and 32-bit integers always divide by a power
// of two, 32 bits with kWaveFormatFloat are read as they are. Other depths give 0.
float DecodeSample(const uint8_t* p, int bits, uint16_t tag, TSampleScale scale);

// Answers the bytes written to dest; 0 for bit depths other than 8, 16, 24, 32.
size_t ConvertSampleBits(const void* source, void* dest, const TWaveFormatEx& sourceFormat, size_t sourceBytes,
                         const TWaveFormatEx& destFormat);
// buffer must hold 2 * byteCount bytes; scratch as many.
bool MonoToStereo(uint8_t* buffer, uint8_t* scratch, int bits, size_t byteCount, uint16_t formatTag);
bool StereoToMono(uint8_t* buffer, int bits, uint16_t formatTag, size_t byteCount);

double Interpolate6(double x, double pm2, double pm1, double p0, double p1, double p2, double p3);

// Carried from block to block: the two frames before the block (per channel)
// and the fractional read position.
struct TResampleState {
  double History[2][2] = {};  // [channel][0 = frame -1, 1 = frame -2]
  double Position = 0;
};

// Resamples `advanceFrames` frames of `input` (which holds 3 more frames of
// look-ahead behind them) from sourceRate to format's rate into output.
// Answers the bytes written to output. Channels: 1 or 2.
size_t ResampleBlock(const uint8_t* input, size_t advanceFrames, uint32_t sourceRate, uint8_t* output,
                     size_t outputCapacity, TResampleState& state, const TWaveFormatEx& format);
constexpr size_t kResampleLookAhead = 3;

// Converts the data between dataOffset and dataEnd of source into dest (a new
// WAVE file unless headerless). Passes: bits (or integer <-> float), channels,
// rate. The source is never moved or changed. Returns false with a message
// shown on failure; dest is then not created.
bool ConvertWaveFile(const std::string& source, const std::string& dest, int64_t dataOffset, int64_t dataEnd,
                     const TWaveFormatEx& sourceFormat, const TWaveFormatEx& destFormat, bool headerless);

void FillSampleRates(std::vector<std::string>& list);
const std::string& AudioFileFilter();
