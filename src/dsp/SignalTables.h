// Process-wide read-only signal tables (constant and noise signals that DSP blocks
// use as ready-made input buffers) and a few shared numeric helpers.
#pragma once

#include <cstdint>

inline constexpr int32_t kSignalTableLength = 20000;

// Each points at kSignalTableLength doubles once InitSignalTables has run.
extern const double* ZeroSignal;
extern const double* UnitSignal;
extern const double* HalfSignal;
extern const double* TwoSignal;
extern const double* ThreeSignal;
extern const double* FortyEightSignal;
extern const double* SixtyFourSignal;
extern const double* HundredSignal;
extern const double* NoiseSignal;      // white noise in -1..1
extern const double* TinyNoiseSignal;  // tiny random values (denormal guard)
// Uniform noise in -1..1 read by the wave generators (same data as NoiseSignal).
extern const double* NoiseTable;

// Start-up step: points at the prebuilt tables, else allocates and fills them (idempotent).
void InitSignalTables();
// Shut-down step: frees what it built; the pointers become null.
void FreeSignalTables();
bool SignalTablesReady();
// True when p points into one of the shared read-only tables above.
bool IsSharedSignalBuffer(const double* p);

// Copies an 8-byte value into the first count elements; nothing when buffer is null.
void FillIntPairs(double* buffer, int32_t count, double value);
void FillIntPairs(uint64_t* buffer, int32_t count, uint64_t value);

// Round(x * 262143) clamped to -262143..262142 (NaN gives 0).
int32_t FloatToInt18(float x);
// Round(x * 524287) clamped to -524287..524286 (NaN gives 0).
int32_t FloatToInt20(float x);

// The step sequencers' tick counter (120 ticks per quarter note).
struct TStepTickCounter {
  double StartPosition;     // quarter notes
  double LastSyncPosition;  // quarter notes
  float FractionalTicks;
  int32_t Ticks;
  bool Synchronized;
};
static_assert(sizeof(TStepTickCounter) == 32);

// The calling card's view of the song time.
struct TStepTimeInfo {
  double SongPosition;  // quarter notes
  float TickIncrement;  // ticks per processing unit
  bool Playing;
};

extern TStepTickCounter BlankTickCounter;

void ClearTickCounter(TStepTickCounter& counter);
void StartTickCounter(TStepTickCounter& counter, const TStepTimeInfo& time);
void AdvanceTickCounter(TStepTickCounter& counter, const TStepTimeInfo& time, bool flag, float amount);

// Sample count of an envelope segment with a minimum length.
int32_t SegmentSampleCount(int32_t minimum, float timeSeconds, float sampleRate);
