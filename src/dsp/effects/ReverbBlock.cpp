/*
 * Renders the reverb block by block and manages the storage behind it. BuildSet lays all comb and
 * all-pass lines end to end in one pool and SizeLines makes the storage fit; a rebuilt set then
 * needs ComputeGains, since the gains depend on the lengths, and ClearState, since old samples
 * would sit in the wrong lines. ProcessStereo marks what it may have written, which lets
 * ClearState skip untouched storage.
 */
#include "dsp/effects/ReverbBlock.h"

#include <algorithm>
#include <cmath>

#include "base/RealTime.h"

namespace {

// A constant zero to point at, so SilenceCounter is never null and the default never reaches the
// silence limit in ProcessStereo.
const int32_t kNoSilence = 0;

constexpr int32_t kCombTable[6][8] = {
    {3592, 3400, 3560, 3950, 3245, 2200, 3000, 400}, {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617},
    {910, 1288, 1078, 980, 1200, 778, 902, 1400},    {2610, 2600, 2560, 2550, 2345, 2100, 2000, 2400},
    {610, 3600, 560, 1550, 545, 2500, 1000, 3000},   {910, 900, 890, 880, 870, 880, 890, 900},
};
constexpr int32_t kAllpassTable[6][4] = {
    {910, 1100, 690, 200}, {225, 341, 441, 556}, {300, 178, 420, 800},
    {700, 1000, 600, 1800}, {500, 1490, 480, 1024}, {200, 174, 200, 226},
};

// The longest pre-delay setting, 127, in milliseconds.
constexpr double kMaxPreDelayMs = 2499.0;

}  // namespace

TDSPReverbX::TDSPReverbX()
    : Filter1(std::make_unique<TDSPMultiFilter>()),
      Filter2(std::make_unique<TDSPMultiFilter>()),
      SilenceCounter(&kNoSilence),
      Random(0xC0FFEE1234ULL) {}

TDSPReverbX::~TDSPReverbX() = default;

void TDSPReverbX::SetSilenceCounter(const int32_t* counter) { SilenceCounter = counter ? counter : &kNoSilence; }

void TDSPReverbX::SetRateContext(TDSPRateContext* given) {
  TDSPStereoEffect::SetRateContext(given);
  for (TDSPMultiFilter* f : {Filter1.get(), Filter2.get()}) {
    f->ShareRateContext();
    f->SetRateContext(Context);
  }
}

void TDSPReverbX::AllocateBuffers() {
  // The lines outlive a re-allocation: a card meets several rate changes
  // before it plays, and every new set of lines is megabytes to fault in.
  std::vector<double> keptPool = std::move(Pool), keptPreDelay = std::move(PreDelayLine);
  TDSPStereoEffect::AllocateBuffers();
  MonoBuffer.assign(static_cast<size_t>(BufferLength()), 0.0);
  // Held in locals during the base call, the lines could not be emptied by a FreeBuffers inside
  // it. PoolDirty_ still describes them, so ClearState wipes what they held.
  Pool = std::move(keptPool);
  PreDelayLine = std::move(keptPreDelay);
  // The lengths scale with the rate: a set built before is built again.
  if (Built) BuildSet();
  else SizeLines();
  ComputePreDelayLength();
  ComputeGains();
  ClearState();
}

void TDSPReverbX::BuildLines() {
  if (!HasWorkBuffers()) return;  // AllocateBuffers builds them
  SizeLines();
  ClearState();
}

void TDSPReverbX::SizeLines() {
  if (!LinesWanted()) {
    Pool = {};
    PreDelayLine = {};
  } else {
    // A set with the same total reuses the pool even if its single lengths differ. A new pool
    // starts as zeros, so nothing in it is dirty.
    if (Built && Pool.size() != PoolUsed) {
      Pool = std::vector<double>(PoolUsed, 0.0);
      PoolDirty_ = 0;
    }
    const auto longest = static_cast<size_t>(kMaxPreDelayMs / 1000.0 * Context->SampleRate) + 2;
    if (PreDelayLine.size() != longest) {
      PreDelayLine = std::vector<double>(longest, 0.0);
      PreDelayDirty_ = false;
      ComputePreDelayLength();  // its room changed
    }
  }
}

void TDSPReverbX::FreeBuffers() {
  Pool = {};
  PreDelayLine = {};
  MonoBuffer = {};
  PoolUsed = 0;
  TDSPStereoEffect::FreeBuffers();
}

void TDSPReverbX::ClearState() {
  std::fill(std::begin(CombState), std::end(CombState), 0.0);
  // Only what a render wrote: the rest of the lines is zero already.
  std::fill(Pool.begin(), Pool.begin() + static_cast<std::ptrdiff_t>(std::min(PoolDirty_, Pool.size())), 0.0);
  PoolDirty_ = 0;
  if (PreDelayDirty_) std::fill(PreDelayLine.begin(), PreDelayLine.end(), 0.0);
  PreDelayDirty_ = false;
}

// The decay time t runs from 0.03 at setting 0 to 59.03 at 127. The exponent grows with the line
// length, so long and short combs fade equally fast: 3592 samples at 44100 Hz and setting 127 give
// about -0.986.
void TDSPReverbX::ComputeGains() {
  const double t = std::pow(60.0, TimeValue / 127.0) - 0.97;
  const double rate = Context->SampleRate;
  const double log2Thousandth = std::log2(0.001);
  for (int k = 0; k < kCombs; ++k) CombGain[k] = -std::exp(log2Thousandth * CombLength[k] / rate / t);
}

void TDSPReverbX::SetTime(double x) {
  if (!fx::ClampInto(x, 0.0, 127.0)) return;
  TimeValue = x;
  ComputeGains();
}

void TDSPReverbX::SetDamp(double x) {
  if (!fx::ClampInto(x, 0.0, 127.0)) return;
  DampValue = x;
  // Higher settings smooth less: 64 gives about 0.246, and 127 gives 0, which leaves the combs
  // unfiltered.
  const double d = std::fabs(1.0 - DampValue / 127.0);
  DampCoefficient = d * d;
}

// The setting acts as a square: 127 gives 50 * 50 - 1 = 2499 ms, 64 about 634 ms. Setting 0 gives
// -1 ms, which the lower limit turns into 2 samples.
void TDSPReverbX::ComputePreDelayLength() {
  const double v = PreDelayValue * 50.0 / 127.0;
  const double ms = v * v - 1.0;
  int64_t length = static_cast<int64_t>(ms / 1000.0 * Context->SampleRate);
  const auto room = static_cast<int64_t>(PreDelayLine.size());
  if (room > 2 && length > room) length = room;
  PreDelayLength = static_cast<int32_t>(std::max<int64_t>(length, 2));
  PreDelayPosition = 0;
}

void TDSPReverbX::SetPreDelay(double x) {
  if (!fx::ClampInto(x, 0.0, 127.0)) return;
  PreDelayValue = x;
  ComputePreDelayLength();
  const size_t used = std::min(PreDelayLine.size(), static_cast<size_t>(PreDelayLength));
  // Only the stretch now in use is wiped. PreDelayDirty_ stays set because samples beyond it may
  // remain, and a later, longer setting has to wipe those.
  if (PreDelayDirty_) std::fill(PreDelayLine.begin(), PreDelayLine.begin() + static_cast<std::ptrdiff_t>(used), 0.0);
}

void TDSPReverbX::SetFeedback(double x) {
  if (fx::ClampInto(x, -0.985, 0.985)) PreDelayFeedback = x;
}

void TDSPReverbX::SetSize(double x) {
  if (!fx::ClampInto(x, 0.0, 127.0)) return;
  SizeValue = x == 0.0 ? 64.0 : x;
  // The factor is 1 at 64 and climbs faster above it than it falls below: 32 gives 10^-0.5, about
  // 0.32, while 96 gives 10. The rebuild through SetMode also cuts the sounding tail.
  double s = (SizeValue - 64.0) / 64.0;
  if (s > 0.0) s *= 2.0;
  SizeFactor = std::pow(10.0, s);
  SetMode(Mode);
}

void TDSPReverbX::SetMode(uint8_t mode) {
  Mode = mode > 6 ? 6 : mode;
  BuildSet();
  ComputeGains();
  ClearState();
}

void TDSPReverbX::SetDepth1(uint8_t combs) { CombCount = std::min<int32_t>(combs, 8); }
void TDSPReverbX::SetDepth2(uint8_t allpasses) { AllpassCount = std::min<int32_t>(allpasses, 4); }

void TDSPReverbX::BuildSet() {
  const double scale = Context->SampleRate / 44100.0;
  auto lengthOf = [&](double base) {
    const double v = scale * base;
    return static_cast<int32_t>(std::clamp(v, 10.0, 1.0e9));
  };
  size_t total = 0;
  for (int k = 0; k < kCombs; ++k) {
    // Table values are samples at 44100 Hz. Mode 0 draws 800 to 2199 afresh on every rebuild, so a
    // size or rate change also changes its pattern.
    double base = Mode == 0 ? 800 + std::trunc(Random.Next() * 1400) : kCombTable[Mode - 1][k % 8];
    base *= SizeFactor;
    if (k >= 9) base += 23;
    CombLength[k] = lengthOf(base);
    CombPosition[k] = 0;
    CombState[k] = 0.0;
    // Offsets, not pointers, because SizeLines may replace the pool. In mode 1 at factor 1 and
    // 44100 Hz, comb 1 starts at 3592 and comb 2 at 6992.
    CombOffset[k] = total;
    total += static_cast<size_t>(CombLength[k]);
  }
  for (int j = 0; j < kAllpasses; ++j) {
    double base = Mode == 0 ? 500 + std::trunc(Random.Next() * 500) : kAllpassTable[Mode - 1][j % 4];
    base *= SizeFactor;
    if (j >= 5) base += 23;
    AllpassLength[j] = lengthOf(base);
    AllpassPosition[j] = 0;
    AllpassOffset[j] = total;
    total += static_cast<size_t>(AllpassLength[j]);
  }
  PoolUsed = total;
  Built = true;
  if (HasWorkBuffers()) SizeLines();
}

void TDSPReverbX::ProcessStereo(double* left, double* right) {
  ZARVO_REALTIME_SCOPE();
  if (!HasLines() || !HasWorkBuffers() || PreDelayLine.empty()) {
    PassDry(left, right);
    return;
  }
  const int32_t f = Frames();
  if (*SilenceCounter > 380) {
    PassDry(left, right);
    return;
  }
  const double* n = Noise();
  // Marked before any write, and for the whole pool, so the mark holds whatever comb and all-pass
  // counts are set.
  PoolDirty_ = std::max(PoolDirty_, PoolUsed);
  PreDelayDirty_ = true;
  double* mono = MonoBuffer.data();
  double* pre = PreDelayLine.data();
  int32_t p = PreDelayPosition;
  for (int32_t i = 0; i < f; ++i) {
    const double m = (left[i] + right[i]) * 0.5 * InputGain + n[i];
    const double y = PreDelayFeedback * pre[p] + m + n[i];
    mono[i] = pre[p];
    pre[p] = fx::BoundLoop(y);
    if (++p >= PreDelayLength) p = 0;
  }
  PreDelayPosition = p;
  if (Filter1On) Filter1->ProcessBuffer(mono);
  if (Filter2On) Filter2->ProcessBuffer(mono);

  // Bank 0 fills WorkLeft and bank 1 WorkRight, both from the same mono signal. Combs add up in
  // parallel; the all-passes then run in series on that sum.
  for (int b = 0; b < 2; ++b) {
    double* work = b == 0 ? WorkLeft : WorkRight;
    std::fill(work, work + f, 0.0);
    const double damp = DampCoefficient;
    for (int k = 8 * b; k < 8 * b + CombCount; ++k) {
      double* line = CombLine(k);
      const int32_t length = CombLength[k];
      const double g = CombGain[k];
      int32_t pos = CombPosition[k];
      double state = CombState[k];
      for (int32_t i = 0; i < f; ++i) {
        // The gain is negative, so an echo changes sign on each pass. New input is stored after v
        // is taken, so it is first heard one line length later.
        double v = g * line[pos];
        v = v + (state - v) * damp;
        state = v;
        line[pos] = v + mono[i];
        work[i] += v;
        if (++pos >= length) pos = 0;
      }
      CombPosition[k] = pos;
      CombState[k] = state;
    }
    for (int j = 4 * b; j < 4 * b + AllpassCount; ++j) {
      double* line = AllpassLine(j);
      const int32_t length = AllpassLength[j];
      int32_t pos = AllpassPosition[j];
      // For a single 1 into an empty line, the output is -0.7 at once, 1 - 0.7 * 0.7 = 0.51 one
      // line length later, then 0.357.
      for (int32_t i = 0; i < f; ++i) {
        const double d = line[pos];
        const double w = 0.7 * d + work[i];
        line[pos] = w;
        work[i] = d - 0.7 * w;
        if (++pos >= length) pos = 0;
      }
      AllpassPosition[j] = pos;
    }
  }
  // Until here left and right were only read, so they still hold the dry input for this mix.
  for (int32_t i = 0; i < f; ++i) {
    left[i] = WetLeft * WorkLeft[i] + DryLeft * left[i];
    right[i] = WetRight * WorkRight[i] + DryRight * right[i];
  }
}
