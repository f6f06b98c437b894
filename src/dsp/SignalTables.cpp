/*
 * Sets up ten signal tables that lie back to back in one block, and holds the random source,
 * fixed-point conversions, tick counter and segment length helpers. InitSignalTables takes the
 * block from the prebuilt tables when there are any and otherwise builds it on the heap, then
 * points the public names into it. gSignalBase is the mark that the tables are ready; the range
 * test and the readiness query rely on it, and FreeSignalTables clears it. A tick counter is
 * started by StartTickCounter and then moved on by AdvanceTickCounter, following the song position
 * while it can and counting by itself afterwards.
 */
#include "dsp/SignalTables.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "dsp/DSPMathUtils.h"
#include "dsp/PrebuiltDspTables.h"

const double* ZeroSignal = nullptr;
const double* UnitSignal = nullptr;
const double* HalfSignal = nullptr;
const double* TwoSignal = nullptr;
const double* ThreeSignal = nullptr;
const double* FortyEightSignal = nullptr;
const double* SixtyFourSignal = nullptr;
const double* HundredSignal = nullptr;
const double* NoiseSignal = nullptr;
const double* TinyNoiseSignal = nullptr;
const double* NoiseTable = nullptr;

TStepTickCounter BlankTickCounter{};

namespace {

constexpr int kTableCount = kSignalTableCount;
// One block holds the ten tables back to back: built here, or the program's prebuilt one.
std::unique_ptr<double[]> gSignalBlock;
// Start of the block in use, whoever owns it. With prebuilt tables gSignalBlock stays empty, so
// freeing only drops the pointers.
const double* gSignalBase = nullptr;

// Fixed-seed source of the noise data. The program has no stored noise resource
// on this platform; a fixed seed keeps every noise-based wave identical from run
// to run, as stored noise data would.
uint64_t SplitMix(uint64_t& s) {
  // The state moves on through the reference, so each call gives the next number of the sequence.
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::mt19937_64& Engine() {
  // Made at the first draw or seeding, so it does not depend on the order in which global objects
  // are constructed.
  static std::mt19937_64 engine(dsp::kRandomStartSeed);
  return engine;
}

// Limits before rounding, so RoundToInt never gets a value outside lo..hi; NaN fails the
// comparison with itself and gives 0.
int32_t ClampRound(double v, int32_t lo, int32_t hi) {
  if (!(v == v)) return 0;
  if (v < lo) return lo;
  if (v > hi) return hi;
  return dsp::RoundToInt(v);
}

}  // namespace

namespace dsp {

double Random() {
  // 53 random bits -> [0, 1)
  return static_cast<double>(Engine()() >> 11) * (1.0 / 9007199254740992.0);
}

void SeedRandom(uint64_t seed) { Engine().seed(seed); }

}  // namespace dsp

void InitSignalTables() {
  if (gSignalBase) return;
  const int n = kSignalTableLength;
  if (const TPrebuiltDspTables* prebuilt = PrebuiltDspTables()) {
    gSignalBase = prebuilt->Signals;
  } else {
    gSignalBlock.reset(new double[static_cast<size_t>(kTableCount) * n]());
    double* t[kTableCount];
    for (int k = 0; k < kTableCount; ++k) t[k] = gSignalBlock.get() + static_cast<size_t>(k) * n;
    const double constants[8] = {0.0, 1.0, 0.5, 2.0, 3.0, 48.0, 64.0, 100.0};
    for (int k = 0; k < 8; ++k)
      for (int i = 0; i < n; ++i) t[k][i] = constants[k];
    // Noise: 32-bit floats uniform in -1..1 widened to double, as stored noise data.
    uint64_t state = 0x584E4F4953453230ull;
    for (int i = 0; i < n; ++i) {
      const double u = static_cast<double>(SplitMix(state) >> 11) * (1.0 / 9007199254740992.0);
      t[8][i] = static_cast<double>(static_cast<float>(u * 2.0 - 1.0));
      // Stays within 5e-17 of zero. These values come from the shared Random sequence, unlike the
      // noise above, which has its own state.
      t[9][i] = (dsp::Random() - 0.5) * 1e-16;
    }
    gSignalBase = gSignalBlock.get();
  }
  // These indexes are also the order in which WritePrebuiltDspTables stores the signals; both
  // lists must change together.
  const double* t[kTableCount];
  for (int k = 0; k < kTableCount; ++k) t[k] = gSignalBase + static_cast<size_t>(k) * n;
  ZeroSignal = t[0];
  UnitSignal = t[1];
  HalfSignal = t[2];
  TwoSignal = t[3];
  ThreeSignal = t[4];
  FortyEightSignal = t[5];
  SixtyFourSignal = t[6];
  HundredSignal = t[7];
  NoiseSignal = t[8];
  TinyNoiseSignal = t[9];
  NoiseTable = t[8];
  std::memset(&BlankTickCounter, 0, sizeof(BlankTickCounter));
}

void FreeSignalTables() {
  ZeroSignal = UnitSignal = HalfSignal = TwoSignal = ThreeSignal = nullptr;
  FortyEightSignal = SixtyFourSignal = HundredSignal = nullptr;
  NoiseSignal = TinyNoiseSignal = NoiseTable = nullptr;
  gSignalBase = nullptr;
  gSignalBlock.reset();
}

bool SignalTablesReady() { return gSignalBase != nullptr; }

// One range test covers all ten tables because they are contiguous. std::less gives a defined
// order even when p belongs to an unrelated buffer, which the plain operators do not promise.
bool IsSharedSignalBuffer(const double* p) {
  if (!gSignalBase || !p) return false;
  const double* begin = gSignalBase;
  const double* end = begin + static_cast<size_t>(kTableCount) * kSignalTableLength;
  return std::less_equal<const double*>()(begin, p) && std::less<const double*>()(p, end);
}

void FillIntPairs(double* buffer, int32_t count, double value) {
  if (!buffer) return;
  for (int32_t i = 0; i < count; ++i) buffer[i] = value;
}

void FillIntPairs(uint64_t* buffer, int32_t count, uint64_t value) {
  if (!buffer) return;
  for (int32_t i = 0; i < count; ++i) buffer[i] = value;
}

// The upper limit is one below the scale, so 1.0 gives 262142 and -1.0 gives -262143.
int32_t FloatToInt18(float x) { return ClampRound(static_cast<double>(x) * 262143.0, -262143, 262142); }

int32_t FloatToInt20(float x) { return ClampRound(static_cast<double>(x) * 524287.0, -524287, 524286); }

void ClearTickCounter(TStepTickCounter& counter) { std::memset(&counter, 0, sizeof(counter)); }

// LastSyncPosition is left alone when the song is stopped, as AdvanceTickCounter reads it only for
// a synchronized counter.
void StartTickCounter(TStepTickCounter& counter, const TStepTimeInfo& time) {
  counter.FractionalTicks = 0;
  counter.Ticks = 0;
  if (time.Playing) {
    counter.Synchronized = true;
    counter.StartPosition = time.SongPosition;
    counter.LastSyncPosition = time.SongPosition;
  } else {
    counter.Synchronized = false;
    counter.StartPosition = 0;
  }
}

void AdvanceTickCounter(TStepTickCounter& counter, const TStepTimeInfo& time, bool flag, float amount) {
  // Without the flag each call counts as exactly one tick, whatever the song position or amount.
  if (!flag) {
    counter.Ticks += 1;
    counter.FractionalTicks = 0;
    return;
  }
  if (counter.Synchronized) {
    if (time.Playing && time.SongPosition >= counter.LastSyncPosition) {
      // Worked out from the start position each time, so rounding errors do not add up: from 2.0
      // to 2.5 quarter notes gives 60 ticks.
      counter.Ticks = dsp::RoundToInt((time.SongPosition - counter.StartPosition) * 120.0);
      counter.LastSyncPosition = time.SongPosition;
      counter.FractionalTicks = 0;
      return;
    }
    // The song stopped or jumped back. The counter goes on from its present Ticks by increments,
    // and only StartTickCounter synchronizes it again.
    counter.Synchronized = false;
  }
  counter.FractionalTicks += amount * time.TickIncrement;
  const double f = counter.FractionalTicks;
  // Shifting by half before rounding takes the whole ticks towards zero: 2.7 adds 2 and carries
  // 0.7, and -2.7 adds -2 and carries -0.7.
  const int32_t whole = f >= 0 ? dsp::RoundToInt(f - 0.5) : dsp::RoundToInt(f + 0.5);
  counter.FractionalTicks = static_cast<float>(f - whole);
  counter.Ticks += whole;
}

// The minimum holds only from 10 ms up; shorter times scale down in proportion, so very short
// segments can fall below it. With minimum 399 at 48000 Hz, 5 ms is 240 samples, too few, and
// gives 0.5 * 400 = 200. At 8000 Hz, 20 ms is 160 samples and gives 399.
int32_t SegmentSampleCount(int32_t minimum, float timeSeconds, float sampleRate) {
  const float n = timeSeconds * sampleRate;
  if (n >= static_cast<float>(minimum)) return dsp::RoundToInt(n);
  if (static_cast<double>(timeSeconds) < 0.01) return dsp::RoundToInt(static_cast<double>(timeSeconds) / 0.01 * (minimum + 1.0));
  return minimum;
}

