// The shared DSP tables (curves, signal tables, waves) as the build computed
// them, carried in the program's read-only data: nothing is computed or taken
// from the heap at start-up, and only the pages a song reads become resident.
// A program without them (the build tool that writes them, a plug-in) builds
// the tables itself, to the same values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dsp/DSPCurves.h"
#include "dsp/DSPWaveTables.h"
#include "dsp/SignalTables.h"
#include "dsp/envelopes/DSPMultiStageEnv.h"
#include "engine/DSPBase.h"

inline constexpr int32_t kSignalTableCount = 10;
// Each curve's block as the heap build allocates it (entries plus zeroed spare values).
inline constexpr int32_t kCurveTableStride = kCurveTableEntries + 4;
// Each wave's block: its samples, the zero guard and spare values.
inline constexpr int32_t kWaveTableSpare = kWaveGuardSamples + 4;
inline constexpr int32_t kEnvCurveTableCount = 2 * (kEnvCurveMaxOrder + 1);

struct TPrebuiltDspTables {
  const double* Curves = nullptr;   // curve type k at (k - 1) * kCurveTableStride
  const double* Signals = nullptr;  // zero, unit, half, two, three, 48, 64, 100, noise, tiny noise
  const double* Ones = nullptr;     // kSilentBufferLength ones (SharedOnesBuffer)
  const double* EnvCurves = nullptr;  // plain orders 0..max, then bent ones, kEnvCurveLength each
  const double* Waves[kWaveCount] = {};  // waves that share a table share the pointer
};

// The program's tables; null when it carries none or they do not fit this build.
const TPrebuiltDspTables* PrebuiltDspTables();
// Off: every table is built on the heap as without prebuilt tables (the build
// tool; tests of the builder). Takes effect for tables not yet set up.
void UsePrebuiltDspTables(bool use);

// Checks bytes in the written layout and points out at the tables inside them.
// The bytes must stay valid and 8-byte aligned.
bool ReadPrebuiltDspTables(const void* bytes, size_t size, TPrebuiltDspTables& out);
// Writes the tables now set up (InitSharedDspTables) in that layout (a safe
// write: the old file stays on failure). Gives false and a message on failure.
bool WritePrebuiltDspTables(const std::string& path, std::string& error);
