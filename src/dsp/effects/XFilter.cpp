/*
 * Runs each channel through a bank of parallel filters whose weights rise and fall in turn over a
 * repeating cycle, then delays one channel against the other. SetUpCycle turns stage lengths into
 * shares, starting phases and a phase step, and RunStages advances those phases one sample at a
 * time. The mixed result passes through a circular line per side, whose length ComputeShift
 * derives from RightShift. Lengths depend on the rate and, in ticks, on the tempo, so both changes
 * lead back to SetUpCycle.
 */
#include "dsp/effects/XFilter.h"

#include <algorithm>
#include <cmath>

#include "base/RealTime.h"
#include "dsp/effects/EffectSupport.h"

// Tabulates 1 - (1 - w)^5 for w from 0 to 1 at indices 1000 to 5000, with zeros below and ones
// above. For w = 0.5 the entry at index 3000 is 0.96875.
const double* TRotatingFilterBank::WindowTable() {
  static const std::vector<double> table = [] {
    std::vector<double> t(7001, 0.0);
    for (int j = 0; j <= 4000; ++j) {
      const float u = 1.0f - static_cast<float>(j) / 4000.0f;
      t[static_cast<size_t>(1000 + j)] = static_cast<double>(1.0f - u * u * u * u * u);
    }
    for (int j = 5001; j <= 7000; ++j) t[static_cast<size_t>(j)] = 1.0;
    return t;
  }();
  return table.data();
}

TRotatingFilterBank::TRotatingFilterBank() {
  // Builds the shared table now, so that its allocation does not fall on the first processed
  // sample.
  WindowTable();
  TimeUnit = 0;
  for (auto* side : {StageLeft, StageRight})
    for (int k = 0; k < kCapacity; ++k) {
      // Every slot up to the capacity gets a filter, so raising the count later needs no
      // allocation.
      side[k].Filter = std::make_unique<TDSPMultiFilter>();
      side[k].Length = 90;
    }
  SetUpCycle();
}

TRotatingFilterBank::~TRotatingFilterBank() = default;

void TRotatingFilterBank::SetRateContext(TDSPRateContext* given) {
  TDSPStereoEffect::SetRateContext(given);
  for (auto* side : {StageLeft, StageRight})
    for (int k = 0; k < kCapacity; ++k) {
      side[k].Filter->ShareRateContext();
      side[k].Filter->SetRateContext(Context);
    }
  SetUpCycle();
}

void TRotatingFilterBank::AllocateBuffers() {
  TDSPStereoEffect::AllocateBuffers();
  // Room for 255 ms of shift: 12240 samples at 48 per millisecond. This must be set before
  // ComputeShift, which limits its lengths by it.
  MaxShift = std::max(Context->SamplesPerMs * 255, 2);
  ShiftLineLeft.assign(static_cast<size_t>(MaxShift) + 16, 0.0);
  ShiftLineRight.assign(static_cast<size_t>(MaxShift) + 16, 0.0);
  ComputeShift();
  ClearState();
}

void TRotatingFilterBank::FreeBuffers() {
  ShiftLineLeft = {};
  ShiftLineRight = {};
  TDSPStereoEffect::FreeBuffers();
}

void TRotatingFilterBank::ClearState() {
  std::fill(ShiftLineLeft.begin(), ShiftLineLeft.end(), 0.0);
  std::fill(ShiftLineRight.begin(), ShiftLineRight.end(), 0.0);
}

// A positive shift delays the right side, a negative one the left, and below 0.05 ms neither is
// moved. The side that stays put still has a line of length 1, which is one sample of delay. So
// 2.5 ms at 44 samples per millisecond gives lengths 110 and 1, an offset of 109 samples.
void TRotatingFilterBank::ComputeShift() {
  const double s = Context->SamplesPerMs;
  auto shifted = [&](int32_t& length, int32_t& position) {
    int64_t n = fx::RoundEven(std::fabs(RightShift) * s);
    // Limited while still 64 bits wide, before the conversion to int32_t. A write position beyond
    // the shortened line starts again at 0.
    if (n >= MaxShift) n = MaxShift - 1;
    length = static_cast<int32_t>(std::max<int64_t>(n, 1));
    if (position >= length) position = 0;
  };
  if (std::fabs(RightShift) < 0.05 || MaxShift < 2) {
    ShiftLengthLeft = ShiftLengthRight = 1;
    ShiftPositionLeft = ShiftPositionRight = 0;
  } else if (RightShift >= 0.05) {
    ShiftLengthLeft = 1;
    ShiftPositionLeft = 0;
    shifted(ShiftLengthRight, ShiftPositionRight);
  } else {
    ShiftLengthRight = 1;
    ShiftPositionRight = 0;
    shifted(ShiftLengthLeft, ShiftPositionLeft);
  }
}

void TRotatingFilterBank::Recalculate() {
  TDSPStereoEffect::Recalculate();
  ComputeShift();
}

void TRotatingFilterBank::TempoChanged() {
  TDSPStereoEffect::TempoChanged();
  SetUpCycle();
}

void TRotatingFilterBank::ResetModulation() { SetUpCycle(); }

// Places the stages one after another on a cycle of length 1 and picks starting phases so that
// each peaks, at phase 0.5, when the cycle reaches its centre. Three equal stages have centres
// 1/6, 1/2 and 5/6 and start at phases 1/3, 0 and 2/3.
void TRotatingFilterBank::SetUpChannel(TXFilterStage* stages, float& cycleMs, int32_t& cycleLength, double& step) {
  const double s = Context->SamplesPerMs;
  const int32_t count = std::clamp(StageCount, 0, kCapacity);
  double ms = 0.0;
  for (int k = 0; k < count; ++k) {
    // A negative length counts as none.
    const double length = std::max(0, stages[k].Length);
    const double lengthMs = TimeUnit == 1 ? length * MsPerTick : length;
    stages[k].LengthMs = static_cast<float>(lengthMs);
    stages[k].LengthSamples = fx::HoldInt(fx::RoundEven(lengthMs * s), 0, INT32_MAX);
    ms += lengthMs;
  }
  cycleMs = static_cast<float>(ms);
  // At least 1, so the divisions below hold even with no stages or only zero lengths. It is
  // rounded from the total, not summed from the rounded stage lengths, so the shares may miss 1
  // slightly.
  cycleLength = fx::HoldInt(fx::RoundEven(ms * s), 1, INT32_MAX);
  step = 1.0 / cycleLength;
  double c = 0.0;
  for (int k = 0; k < count; ++k) {
    const double share = static_cast<double>(stages[k].LengthSamples) / cycleLength;
    stages[k].Share = static_cast<float>(share);
    stages[k].Start = static_cast<float>(c);
    const double centre = c + 0.5 * share;
    stages[k].Centre = static_cast<float>(centre);
    double phase = 0.5 - centre;
    if (phase < 0.0) phase += 1.0;
    stages[k].Phase = static_cast<float>(std::clamp(phase, 0.0, 1.0));
    c += share;
  }
}

// Also restarts the cycle: the phases of the active stages return to their starting values,
// whichever setting led here.
void TRotatingFilterBank::SetUpCycle() {
  SetUpChannel(StageLeft, CycleMsLeft, CycleLengthLeft, PhaseStepLeft);
  SetUpChannel(StageRight, CycleMsRight, CycleLengthRight, PhaseStepRight);
}

void TRotatingFilterBank::SetCount(int32_t count) {
  if (count == StageCount) return;
  // Only the upper end is limited here; a negative count is stored and acts as no stages.
  StageCount = std::min(count, kCapacity);
  SetUpCycle();
}

void TRotatingFilterBank::SetStageLength(int32_t side, int32_t index, int32_t length) {
  // An index outside the capacity is ignored. Side 0 is left and any other value is right.
  if (index < 0 || index >= kCapacity) return;
  TXFilterStage& stage = side == 0 ? StageLeft[index] : StageRight[index];
  if (length == stage.Length) return;
  stage.Length = length;
  SetUpCycle();
}

void TRotatingFilterBank::SetRightShift(double ms) {
  if (std::isnan(ms) || ms == RightShift) return;
  RightShift = ms;
  Recalculate();
}

void TRotatingFilterBank::SetInterpolation(int32_t mode) { Interpolation = mode; }

double TRotatingFilterBank::RunStages(TXFilterStage* stages, double step, double input) {
  const int32_t count = std::min(StageCount, kCapacity);
  double sum = 0.0;
  // In mode 0 every filter counts fully and the phases stand still.
  if (Interpolation == 0) {
    for (int k = 0; k < count; ++k) {
      TDSPMultiFilter& f = *stages[k].Filter;
      f.Input = input;
      f.ProcessSample();
      sum += f.Output;
    }
    return sum;
  }
  const double* table = WindowTable();
  for (int k = 0; k < count; ++k) {
    TXFilterStage& st = stages[k];
    const double phase = st.Phase;
    // A triangle that is 0 at the ends of the cycle and 1 in the middle; phase 0.25 gives 0.5.
    // Mode 1 bends it through the table, and other nonzero modes use it as it is.
    double w = phase < 0.5 ? 2.0 * phase : 2.0 * (1.0 - phase);
    w = std::clamp(w, 0.0, 1.0);
    if (Interpolation == 1) w = table[1000 + static_cast<int>(std::nearbyint(4000.0 * w))];
    const double r = std::min(2.0 * st.Share, 1.0);
    // Wide shares narrow the window: from a share of 0.5 upwards g is w squared, while for tiny
    // shares it approaches w. With w = 0.5 and a share of 1/3, r is 2/3 and g is 1/3.
    const double g = w * (1.0 - (1.0 - w) * r);
    double next = phase + step;
    // One subtraction is enough, since neither phase nor step exceeds 1.
    if (next > 1.0) next -= 1.0;
    st.Phase = static_cast<float>(next);
    TDSPMultiFilter& f = *st.Filter;
    f.Input = input;
    f.ProcessSample();
    sum += g * f.Output;
  }
  return sum;
}

void TRotatingFilterBank::ProcessStereo(double* left, double* right) {
  ZARVO_REALTIME_SCOPE();
  if (ShiftLineLeft.empty() || !HasWorkBuffers()) {
    PassDry(left, right);
    return;
  }
  const int32_t f = Frames();
  const double* n = Noise();
  double* lineL = ShiftLineLeft.data();
  double* lineR = ShiftLineRight.data();
  for (int32_t i = 0; i < f; ++i) {
    const double xL = n[i] + left[i];
    const double xR = n[i] + right[i];
    const double sumL = RunStages(StageLeft, PhaseStepLeft, InputGain * xL);
    const double sumR = RunStages(StageRight, PhaseStepRight, InputGain * xR);
    // Reading before writing makes the delay equal to the line length. The dry signal is mixed in
    // before the line, so the shift moves the whole channel and not just the wet part.
    const double tL = lineL[ShiftPositionLeft];
    lineL[ShiftPositionLeft] = sumL * WetLeft + xL * DryLeft + n[i];
    left[i] = tL;
    const double tR = lineR[ShiftPositionRight];
    lineR[ShiftPositionRight] = sumR * WetRight + xR * DryRight + n[i];
    right[i] = tR;
    if (++ShiftPositionLeft >= ShiftLengthLeft) ShiftPositionLeft = 0;
    if (++ShiftPositionRight >= ShiftLengthRight) ShiftPositionRight = 0;
  }
}
