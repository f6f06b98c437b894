/*
 * Runs a stereo delay whose feedback can pass through a filter per channel. ProcessStereo works in
 * two passes over a block: it first reads the lines and collects the feedback, then filters that
 * and writes it back to the same positions. Line lengths come from ComputeLengths, and a dirty
 * flag saves clearing large lines that have not been played.
 */
#include "dsp/effects/DelayBlock.h"

#include <algorithm>
#include <cmath>

#include "base/RealTime.h"
#include "dsp/effects/EffectSupport.h"

TStereoDelay::TStereoDelay()
    : FilterLeft(std::make_unique<TDSPMultiFilter>()), FilterRight(std::make_unique<TDSPMultiFilter>()) {
  TimeUnit = 1;
}

TStereoDelay::~TStereoDelay() = default;

void TStereoDelay::SetRateContext(TDSPRateContext* given) {
  TDSPStereoEffect::SetRateContext(given);
  for (TDSPMultiFilter* f : {FilterLeft.get(), FilterRight.get()}) {
    f->ShareRateContext();
    // The filters run on the full audio context because they process the feedback sample by
    // sample.
    f->SetRateContext(Context);
  }
  Recalculate();
}

void TStereoDelay::AllocateBuffers() {
  // The lines outlive a re-allocation at the same rate: a card meets several
  // rate changes before it plays, and every new line is megabytes to fault in.
  std::vector<double> keptLeft = std::move(LineLeft), keptRight = std::move(LineRight);
  TDSPStereoEffect::AllocateBuffers();
  // Room for 4100 ms, so 196800 samples at 48 per ms. SizeLines and ComputeLengths below depend on
  // it.
  MaxLength = std::max(Context->SamplesPerMs * 4100, 2);
  LineLeft = std::move(keptLeft);
  LineRight = std::move(keptRight);
  SizeLines();
  FeedbackBufferLeft.assign(static_cast<size_t>(BufferLength()), 0.0);
  FeedbackBufferRight.assign(static_cast<size_t>(BufferLength()), 0.0);
  if (PositionLeft >= MaxLength) PositionLeft = 0;
  if (PositionRight >= MaxLength) PositionRight = 0;
  ComputeLengths();
  // Kept lines may still hold old sound, which has to go before playing resumes.
  ClearState();
}

void TStereoDelay::SizeLines() {
  if (!LinesWanted()) {
    LineLeft = {};
    LineRight = {};
    return;
  }
  const size_t lineSize = static_cast<size_t>(MaxLength) + 16;
  // Only a changed size builds new lines, and these start at zero, so they count as clean.
  if (LineLeft.size() != lineSize || LineRight.size() != lineSize) {
    LineLeft = std::vector<double>(lineSize, 0.0);
    LineRight = std::vector<double>(lineSize, 0.0);
    LinesDirty_ = false;
  }
}

void TStereoDelay::BuildLines() {
  if (HasWorkBuffers()) SizeLines();  // else AllocateBuffers builds them
}

void TStereoDelay::FreeBuffers() {
  LineLeft = {};
  LineRight = {};
  FeedbackBufferLeft = {};
  FeedbackBufferRight = {};
  TDSPStereoEffect::FreeBuffers();
}

void TStereoDelay::ClearState() {
  // Only ProcessStereo sets the flag. Any new code that writes to the lines must set it too, or
  // its sound would survive a clear.
  if (!LinesDirty_) return;
  std::fill(LineLeft.begin(), LineLeft.end(), 0.0);
  std::fill(LineRight.begin(), LineRight.end(), 0.0);
  LinesDirty_ = false;
}

void TStereoDelay::ComputeLengths() {
  const double s = Context->SamplesPerMs;
  // Turns a delay into a length from 1 to MaxLength - 1. At 48 samples per ms, 500 ms gives 24000
  // samples, while 5000 ms would need 240000 and is held at 196799. Before the first allocation
  // the result is 1.
  auto lengthOf = [&](int32_t delay) -> int32_t {
    const double v = TimeUnit == 1 ? static_cast<double>(fx::RoundEven(delay * static_cast<double>(MsPerTick) * s))
                                   : s * delay;
    if (v <= 0.0) return 1;
    if (MaxLength > 1 && v >= MaxLength) return MaxLength - 1;
    return MaxLength > 1 ? static_cast<int32_t>(v) : 1;
  };
  LineLengthLeft = lengthOf(DelayLeft);
  LineLengthRight = lengthOf(DelayRight);
  if (PositionLeft >= LineLengthLeft) PositionLeft = 0;
  if (PositionRight >= LineLengthRight) PositionRight = 0;
  const int32_t si = Context->SamplesPerMs;
  // Whole milliseconds, rounded down; the test avoids dividing by 0.
  LongestDelayMs = si > 0 ? std::max(LineLengthLeft, LineLengthRight) / si : 0;
}

void TStereoDelay::Recalculate() {
  TDSPStereoEffect::Recalculate();
  ComputeLengths();
}

void TStereoDelay::TempoChanged() {
  TDSPStereoEffect::TempoChanged();
  Recalculate();
}

void TStereoDelay::SetLengthLeft(int32_t length) {
  if (length == DelayLeft) return;
  DelayLeft = length;
  Recalculate();
}

void TStereoDelay::SetLengthRight(int32_t length) {
  if (length == DelayRight) return;
  DelayRight = length;
  Recalculate();
}

void TStereoDelay::SetFeedbackLeft(float x) {
  // The value isn't limited here. Infinity and NaN are refused because they would circulate in the
  // line.
  if (std::isfinite(x)) FeedbackLeft = x;
}

void TStereoDelay::SetFeedbackRight(float x) {
  if (std::isfinite(x)) FeedbackRight = x;
}

void TStereoDelay::SetCrossLeftRight(float x) {
  if (!std::isfinite(x) || x == CrossLeftRight) return;
  CrossLeftRight = x;
  Recalculate();
}

void TStereoDelay::SetCrossRightLeft(float x) {
  if (!std::isfinite(x) || x == CrossRightLeft) return;
  CrossRightLeft = x;
  Recalculate();
}

void TStereoDelay::ProcessStereo(double* left, double* right) {
  ZARVO_REALTIME_SCOPE();
  if (LineLeft.empty() || !HasWorkBuffers()) {
    PassDry(left, right);
    return;
  }
  const int32_t f = Frames();
  const double* n = Noise();
  LinesDirty_ = true;
  double* lineL = LineLeft.data();
  double* lineR = LineRight.data();
  double* fbL = FeedbackBufferLeft.data();
  double* fbR = FeedbackBufferRight.data();
  const int32_t lenL = LineLengthLeft, lenR = LineLengthRight;
  int32_t pL = PositionLeft, pR = PositionRight;
  // The second pass must start where the first one did, so that each feedback sample lands in the
  // slot its echo came from.
  const int32_t startL = pL, startR = pR;
  for (int32_t k = 0; k < f; ++k) {
    const double xL = n[k] + left[k];
    const double dL = lineL[pL];
    // Input and echo both take the feedback gain on the way in. With feedback 0.5, input gain 1,
    // no filter and no cross feed, an input of 1 returns as 0.5, then 0.25.
    fbL[k] = (xL * InputGain + dL) * FeedbackLeft;
    // The output uses the unfiltered echo; the filter is heard from the next time round.
    left[k] = dL * WetLeft + xL * DryLeft;
    const double xR = n[k] + right[k];
    const double dR = lineR[pR];
    fbR[k] = (xR * InputGain + dR) * FeedbackRight;
    right[k] = dR * WetRight + xR * DryRight;
    if (++pL >= lenL) pL = 0;
    if (++pR >= lenR) pR = 0;
  }
  PositionLeft = pL;
  PositionRight = pR;
  // The filter takes the block as a whole, which is why reading and writing are separate passes.
  if (LeftFilterOn) FilterLeft->ProcessBuffer(fbL);
  if (RightFilterOn) FilterRight->ProcessBuffer(fbR);
  pL = startL;
  pR = startR;
  for (int32_t k = 0; k < f; ++k) {
    // Both feedback buffers stay unchanged here, so each side receives the other's signal from
    // before the exchange.
    lineL[pL] = fx::BoundLoop(CrossRightLeft * fbR[k] + fbL[k]);
    lineR[pR] = fx::BoundLoop(CrossLeftRight * fbL[k] + fbR[k]);
    if (++pL >= lenL) pL = 0;
    if (++pR >= lenR) pR = 0;
  }
}
