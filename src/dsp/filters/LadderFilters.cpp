/*
 * Runs two four-stage low-pass ladders with resonance feedback, one linear with a clamped last
 * stage and computed twice per sample, the other bent by tanh. Recalculate turns the cutoff and
 * resonance settings into stage and feedback gains, using a cutoff ceiling that follows the sample
 * rate, and Step then advances the state by one sample for both the single-sample and the block
 * path. The last stage's output is kept between calls and returns, scaled, to the input of a later
 * step.
 */
#include "dsp/filters/LadderFilters.h"

#include <cfloat>
#include <cmath>

#include "dsp/filters/FilterMath.h"

using namespace FilterDetail;

// ---- twice-computed ladder -----------------------------------------------------------

namespace {
constexpr double kMoogLimit = 4.0;
}  // namespace

TMoogFilter::TMoogFilter() { UpdateRateValues(); }

void TMoogFilter::UpdateRateValues() {
  const double rate = Context->SampleRate;
  MaxCutoffHz = 0.25 * rate;
  // As the ceiling is a quarter of the sample rate, Fc tops out near 0.785 at any rate.
  CoefPerHz = 6.28319 / (2.0 * rate);
}

void TMoogFilter::SetRateContext(TDSPRateContext* given) {
  TDSPCustomFilter::SetRateContext(given);
  UpdateRateValues();
}

void TMoogFilter::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  PrevInput = 0.0;
  sA1 = sA2 = sA3 = sA4 = 0.0;
  zA1 = zA2 = zA3 = zA4 = 0.0;
  sB1 = sB2 = sB3 = sB4 = 0.0;
  BPrevious = GPrevious = 0.0;
  FeedbackOut = 0.0;
}

void TMoogFilter::Recalculate() {
  FeedbackGain = 4.2 * Resonance;
  // Linear in Cutoff: at 44100 Hz, a Cutoff of 8192 gives 5512.5 Hz and an Fc of about 0.393.
  double f = (Cutoff < 16384.0 ? Cutoff : 16384.0) * (1.0 / 16384.0) * MaxCutoffHz;
  if (f < 10.0)
    f = 10.0;
  else if (f > MaxCutoffHz)
    f = MaxCutoffHz;
  Fc = CoefPerHz * f;
}

inline double TMoogFilter::Step(double x) {
  B = Fc - 1.0;
  // The factor is 1 / 1.3: a stage weighs its current input by 1 and the one before by 0.3, so
  // this gives it unity gain at DC.
  G = Fc * 0.7692307692307693;
  // The half step lies between two samples, so it takes the mean of the previous and current
  // coefficients.
  BAverage = (BPrevious + B) * 0.5;
  GAverage = (GPrevious + G) * 0.5;
  BPrevious = B;
  GPrevious = G;

  // Half step at the interpolated input, from the state of two samples back.
  double t = ((PrevInput + x) * 0.5 - FeedbackOut) * GAverage;
  double u = t + sA1;
  zA1 = 0.3 * t - u * BAverage;
  t = u * GAverage;
  u = t + sA2;
  zA2 = 0.3 * t - u * BAverage;
  t = u * GAverage;
  u = t + sA3;
  zA3 = 0.3 * t - u * BAverage;
  t = u * GAverage;
  u = t + sA4;
  zA4 = 0.3 * t - u * BAverage;
  // Linear stages with up to 4.2 feedback self-oscillate and grow without
  // end; the fourth stage is held within +-4 (12 dB above full scale) in
  // both steps, which bounds the feedback and so every stage.
  ClampDouble(u, -kMoogLimit, kMoogLimit);
  const double h = u;

  // Full step.
  t = (x - h * FeedbackGain) * G;
  u = t + zA1;
  // The older state must take over sB1 before the next line overwrites it; the later stages follow
  // the same order.
  sA1 = sB1;
  sB1 = 0.3 * t - u * B;
  t = u * G;
  u = t + zA2;
  sA2 = sB2;
  sB2 = 0.3 * t - u * B;
  t = u * G;
  u = t + zA3;
  sA3 = sB3;
  sB3 = 0.3 * t - u * B;
  t = u * G;
  u = t + zA4;
  sA4 = sB4;
  sB4 = 0.3 * t - u * B;
  ClampDouble(u, -kMoogLimit, kMoogLimit);

  // Stored with the gain applied, so a new Resonance reaches the next half step only through h's
  // successor, one sample later.
  FeedbackOut = u * FeedbackGain;
  PrevInput = x;
  return u;
}

void TMoogFilter::ProcessSample() { Output = Step(Input); }

bool TMoogFilter::StateHasDenormal() const {
  const double values[] = {PrevInput, sA1, sA2, sA3, sA4, zA1, zA2, zA3, zA4,
                           sB1,       sB2, sB3, sB4, FeedbackOut, Output};
  // Zero is excluded, or a silent filter would be cleared after every block. The test covers true
  // subnormals only, a narrower range than KillDenormals flushes.
  for (double v : values)
    if (v != 0.0 && std::fabs(v) < DBL_MIN) return true;
  return false;
}

void TMoogFilter::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) {
    Output = Step(values[i]);
    values[i] = Output;
  }
  // One test per slice: a state that reached denormal numbers restarts clean.
  if (StateHasDenormal()) ClearBuffers();
}

// The block routine's flush: it must not clear the block it has just written.
void TMoogFilter::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(PrevInput, sA1, sA2, sA3, sA4, zA1, zA2, zA3, zA4, sB1, sB2, sB3, sB4, FeedbackOut);
}

// ---- saturating ladder ---------------------------------------------------------------

T303Filter::T303Filter() { MaxCutoffHz = 0.2 * Context->SampleRate; }

void T303Filter::SetRateContext(TDSPRateContext* given) {
  TDSPCustomFilter::SetRateContext(given);
  MaxCutoffHz = 0.2 * Context->SampleRate;
}

void T303Filter::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  ay1 = ax1 = ay2 = ay1Prev = ay3 = ay2Prev = aOut = ay3Prev = 0.0;
  FbPrev = 0.0;
}

void T303Filter::Recalculate() {
  WorkB = 1.15 * Resonance;
  double fc = Cutoff < 16384.0 ? Cutoff : 16384.0;
  // Scale and offset act after the limit on Cutoff, so they shift the whole sweep.
  fc = CutoffScale * fc + CutoffOffset;
  fc = fc * (1.0 / 16384.0) * MaxCutoffHz;
  if (fc < 1.0)
    fc = 1.0;
  else if (fc > MaxCutoffHz)
    fc = MaxCutoffHz;
  WorkA = fc;
  Kfcn = fc / (0.5 * Context->SampleRate);
  // Feedback coefficient of each stage, from about -0.998 at the lowest cutoffs to about -0.0005
  // at the ceiling, where Kfcn is 0.4.
  Kp = ((-2.7528 * Kfcn + 3.0429) * Kfcn + 1.718) * Kfcn - 0.9984;
  // The constants reduce to 4.5264 - 2.7079 * (Kp + 1), so low cutoffs get more feedback: about
  // 4.5 times WorkB, against 1.82 at the ceiling.
  KRes = ((Kp + 1.0) * (-2.7079) + 10.963 - 14.934 + 8.4974) * WorkB;
  // Half of 1 + Kp gives each stage unity gain at DC, so it has to follow Kp.
  Kp1h = (Kp + 1.0) * 0.5;
  Drive = Bandwidth;
}

namespace {
inline double Sat(double v) { return std::tanh(0.999999327347282 * v); }
}  // namespace

inline double T303Filter::Step(double x) {
  // FbPrev is read before it is replaced, so the feedback comes from the output of two samples
  // back. FbNext is rewritten before any use here, which is why ClearBuffers can leave it out.
  FbNext = aOut * Drive;
  const double d = Sat(FbPrev);
  FbPrev = FbNext;
  const double e = x - d * KRes;
  ay1 = (e + ax1) * Kp1h - ay1 * Kp;
  ax1 = e;
  ay2 = (ay1Prev + ay1) * Kp1h - ay2 * Kp;
  ay1Prev = ay1;
  ay3 = (ay2Prev + ay2) * Kp1h - ay3 * Kp;
  ay2Prev = ay2;
  aOut = (ay3Prev + ay3) * Kp1h - aOut * Kp;
  ay3Prev = ay3;
  // Only the returned value is saturated; the state keeps the unbent aOut.
  return Sat(aOut);
}

void T303Filter::ProcessSample() { Output = Step(Input); }

void T303Filter::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) values[i] = Step(values[i]);
  FlushDenormalState();
}

void T303Filter::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(ay1, ax1, ay2, ay1Prev, ay3, ay2Prev, aOut, ay3Prev, FbNext, FbPrev);
}

TLowLP3::TLowLP3() {
  // Narrows the sweep to a seventh and lifts its bottom: at 44100 Hz, Cutoff 0 gives about 484 Hz
  // and 16384 about 1744 Hz.
  CutoffScale = 0.14285714285714285;
  CutoffOffset = 900.0;
}
