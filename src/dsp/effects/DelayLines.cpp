/*
 * Runs delay lines one sample at a time, storing Input in a circular buffer and taking Output from
 * an older position. ApplyDelayTime turns a time into a bounded length in samples, and the
 * SetDelayTime overrides then fit the indices to what their kernel steps through: a loop of
 * IntegerDelay cells or the fractional ring set up by MakeRing. The combs, all-passes and
 * waveguides differ in what they write back and in where they read. The port routines feed the
 * same setters from input buffers and then call the virtual ProcessSample, so one set of them
 * serves the derived kernels too.
 */
#include "dsp/effects/DelayLines.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "dsp/SignalTables.h"

namespace {

const double* PortDefault(const double* table) { return table ? table : SilentBuffer(); }

using fx::CleanLoop;

// Nearest integer, halves to even, of p - 0.5 for p in [0, n): the ring
// kernels' read index, held inside the ring.
inline int32_t RingIndex(double p, int32_t n) {
  // With p = 2.3 this rounds 1.8 to cell 2, leaving a fraction of 0.3. With p = 3.0 the tie at 2.5
  // goes to cell 2 with a fraction of 1.0, which still interpolates to the value of cell 3.
  auto i = static_cast<int32_t>(std::nearbyint(p - 0.5));
  if (i < 0) i = 0;
  if (i >= n) i = n - 1;
  return i;
}

}  // namespace

// ---- TDSPDelay ------------------------------------------------------------------

TDSPDelay::TDSPDelay() {
  Inputs[1] = const_cast<double*>(PortDefault(HundredSignal));
  Inputs[3] = const_cast<double*>(PortDefault(HalfSignal));
  Inputs[5] = const_cast<double*>(PortDefault(UnitSignal));
  SetMaxLength(2048);
  // During construction the virtual call runs this class's own version, so derived kernels that
  // override SetDelayTime apply 100 again in their constructors.
  SetDelayTime(100.0);
}

TDSPDelay::~TDSPDelay() = default;

// DelaySamples keeps its old length until the delay time is applied again.
void TDSPDelay::Recalculate() { SamplesPerUnit = Context->SamplesPerMs * UnitFactor; }

void TDSPDelay::AdvanceIndex() {
  ++WriteIndex;
  if (DelaySamples < WriteIndex) WriteIndex = 0;
}

double TDSPDelay::WrapInto(double x, double n) {
  if (x >= 0.0 && x < n) return x;
  double r = std::fmod(x, n);
  if (r < 0.0) r += n;
  // A tiny negative remainder can round up to n itself (-1e-20 + 5 is 5.0), and fmod gives NaN for
  // an infinite x; both end at 0.
  if (!(r >= 0.0 && r < n)) r = 0.0;
  return r;
}

bool TDSPDelay::ApplyDelayTime(double x) {
  // The value is kept as given, before any clamping, because PortStep compares the port with it: a
  // port that rests on an out-of-range value is then applied only once.
  DelayTime = x;
  if (std::isnan(x)) return false;
  if (x < 1e-7) x = 1e-7;
  double a = x * SamplesPerUnit;
  // Truncation leaves at most LineLength - 2, so the extra cell that MakeRing adds still lies
  // inside the line. In a line of 4096, a request for 5000 samples becomes 4094.
  if (!(a < LineLength - 1)) a = LineLength - 2;
  if (a < 0.0) a = 0.0;
  DelaySamples = a;
  IntegerDelay = static_cast<int32_t>(a);
  if (WaveguidePosition >= a) WaveguidePosition -= a;
  return true;
}

void TDSPDelay::SetDelayTime(double x) { ApplyDelayTime(x); }

void TDSPDelay::SetFeedback(double x) {
  if (fx::ClampInto(x, -0.999, 0.999)) Feedback = x;
}

void TDSPDelay::HoldReadStep() {
  const double n = IntegerDelay;
  // Written as a negated test so that a NaN step also becomes 0.
  if (!(ReadStep >= 0.0)) ReadStep = 0.0;
  // Below one ring length, so a position leaves the ring by less than a turn.
  const double cap = n * (1.0 - 1e-9);
  if (ReadStep > cap) ReadStep = cap;
}

void TDSPDelay::SetPitch(double note) {
  Pitch = note;
  if (std::isnan(note) || !(DelaySamples > 0.0)) return;
  // MakeRing overwrites ReadStep, so on the ring kernels the pitch has to be set after the delay
  // time.
  const double step = NoteRatioForFreq(Context->SampleRate, note, DelaySamples);
  if (!std::isnan(step)) ReadStep = step;
}

void TDSPDelay::MakeRing() {
  // Relies on ApplyDelayTime having just reset IntegerDelay; a second call would add another cell.
  // For a delay of 100.4 the ring has 101 cells and the step is 101 / 100.4, so one turn takes
  // exactly 100.4 samples. That is how a ring of whole cells gets a fractional period.
  IntegerDelay += 1;
  ReadStep = IntegerDelay / std::max(DelaySamples, 1e-300);
  HoldReadStep();
  RingPosition = WrapInto(RingPosition, IntegerDelay);
}

void TDSPDelay::SetMaxLength(int32_t ms) {
  MaxLength = ms;
  // The rate is cut to whole samples per millisecond: at 44.1, 2048 ms gives 44 * 2048 = 90112
  // samples. The product is formed in 64 bits so that a large ms cannot overflow before the clamp.
  int64_t length = static_cast<int64_t>(Context->SamplesPerMs) * std::max<int64_t>(ms, 0);
  length = std::clamp<int64_t>(length, 2, kMaxLineLength);
  LineLength = static_cast<int32_t>(length);
  const size_t want = static_cast<size_t>(LineLength + kLineMargin);
  if (Line.size() == want) {
    std::fill(Line.begin(), Line.end(), 0.0);
  } else {
    Line.assign(want, 0.0);
  }
  // The assign above may have moved the storage, so the raw pointer used by the kernels has to be
  // taken again.
  L = Line.data();
  LineSize = static_cast<int32_t>(want * sizeof(double));
  // The same time is applied again because its limit depends on the new LineLength.
  SetDelayTime(DelayTime);
  if (WriteIndex >= LineLength - 1) WriteIndex = 0;
  if (WaveguidePosition >= LineLength) WaveguidePosition = 0.0;
}

void TDSPDelay::FreeLine() {
  // Kept at two zero samples, so a stray call still processes inside a line.
  Line.assign(2 + kLineMargin, 0.0);
  L = Line.data();
  LineLength = 2;
  LineSize = -1;
  WriteIndex = 0;
  // In a line of two the delay is held below one sample, so IntegerDelay becomes 0 and the ring
  // kernels get a ring of one cell.
  SetDelayTime(DelayTime);
}

void TDSPDelay::SetTimeUnit(int32_t unit) {
  TimeUnit = unit;
  UnitFactor = unit == 1 ? 1000.0 : 1.0;
  SamplesPerUnit = Context->SamplesPerMs * UnitFactor;
}

void TDSPDelay::SetDamping(double x) {
  if (!fx::ClampInto(x, 0.0, 1.0)) return;
  DampValue = x;
  // The two weights add up to 1, so the loop low-pass passes a constant signal unchanged and
  // Feedback alone sets the decay at low frequencies.
  DampCoefficient = x;
  DampComplement = 1.0 - x;
}

void TDSPDelay::SetProbability(double x) {
  if (fx::ClampInto(x, 0.0, 1.0)) Probability = x;
}

void TDSPDelay::ProcessSample() {
  // The write comes before the read, so a delay of 0 returns the current input. With a line of
  // 4096, index 10 and delay 100, the read is at -90 + 4096 = 4006.
  L[WriteIndex] = Input;
  int32_t r = WriteIndex - IntegerDelay;
  if (r < 0) r += LineLength;
  Output = L[r];
  if (++WriteIndex >= LineLength) WriteIndex = 0;
}

void TDSPDelay::PortStep(unsigned mask, int32_t i) {
  if (mask & kPortDelay) {
    const double d = Inputs[1][i];
    if (!(d == DelayTime)) SetDelayTime(d);
  }
  if (mask & kPortFeedback) SetFeedback(Inputs[2][i]);
  // Pitch and damping share port 3, so a mask may hold only one of them, as the routines in the
  // header do.
  if (mask & kPortPitch) {
    const double p = Inputs[3][i];
    if (!(p == Pitch)) SetPitch(p);
  }
  if (mask & kPortDamping) {
    const double d = Inputs[3][i];
    if (!(d == DampValue)) SetDamping(d);
  }
  if (mask & kPortOffsetProbability) {
    // Both are taken without clamping. A NaN probability fails the comparison in the waveguides,
    // so nothing is written, and WrapInto turns a NaN read position into 0.
    Offset = Inputs[4][i];
    Probability = Inputs[5][i];
  }
  Input = Inputs[0][i];
  ProcessSample();
}

void TDSPDelay::RunPortBlock(unsigned mask) {
  const int32_t n = Context->BlockSize;
  for (int32_t i = 0; i < n; ++i) {
    PortStep(mask, i);
    if (OutputBuffer) OutputBuffer[i] = Output;
  }
}

void TDSPDelay::RunPortSample(unsigned mask) {
  const int32_t i = CurrentVoiceIndex;
  PortStep(mask, i);
  if (OutputBuffer) OutputBuffer[i] = Output;
}

void TDSPDelay::UsePortRoutines(TDelayPorts ports) {
  using R = TDSPBlockRoutine;
  // Block and voice routines are switched as a pair so that both read the same ports. Casting to
  // the base member type is valid because the routines run on this object, which is a TDSPDelay.
  switch (ports) {
    case TDelayPorts::None:
      BlockRoutine = &TDSPControl::ProcessBlockFrom;
      VoiceRoutine = &TDSPControl::ProcessVoiceSample;
      break;
    case TDelayPorts::Delay:
      BlockRoutine = static_cast<R>(&TDSPDelay::BlockDelay);
      VoiceRoutine = static_cast<R>(&TDSPDelay::SampleDelay);
      break;
    case TDelayPorts::DelayFeedback:
      BlockRoutine = static_cast<R>(&TDSPDelay::BlockDelayFeedback);
      VoiceRoutine = static_cast<R>(&TDSPDelay::SampleDelayFeedback);
      break;
    case TDelayPorts::Feedback:
      BlockRoutine = static_cast<R>(&TDSPDelay::BlockFeedback);
      VoiceRoutine = static_cast<R>(&TDSPDelay::SampleFeedback);
      break;
    case TDelayPorts::DelayFeedbackPitch:
      BlockRoutine = static_cast<R>(&TDSPDelay::BlockDelayFeedbackPitch);
      VoiceRoutine = static_cast<R>(&TDSPDelay::SampleDelayFeedbackPitch);
      break;
    case TDelayPorts::DelayFeedbackDamping:
      BlockRoutine = static_cast<R>(&TDSPDelay::BlockDelayFeedbackDamping);
      VoiceRoutine = static_cast<R>(&TDSPDelay::SampleDelayFeedbackDamping);
      break;
    case TDelayPorts::AllControls:
      BlockRoutine = static_cast<R>(&TDSPDelay::BlockAllControls);
      VoiceRoutine = static_cast<R>(&TDSPDelay::SampleAllControls);
      break;
  }
}

// ---- set-length, loop and fractional forms ----------------------------------------

TDSPDelaySetLength::TDSPDelaySetLength() { SetDelayTime(100.0); }

void TDSPDelaySetLength::SetDelayTime(double x) {
  if (!ApplyDelayTime(x)) return;
  if (WriteIndex >= IntegerDelay) WriteIndex = 0;
}

void TDSPLoopDelay::ProcessSample() {
  // The cell is read before it is replaced, so it still holds the input from one loop earlier;
  // with IntegerDelay 3 the output lags by three samples.
  Output = L[WriteIndex];
  L[WriteIndex] = Input;
  if (++WriteIndex >= IntegerDelay) WriteIndex = 0;
}

TDSPFbkDelayBase::TDSPFbkDelayBase() { SetDelayTime(100.0); }

void TDSPFbkDelayBase::SetDelayTime(double x) {
  if (!ApplyDelayTime(x)) return;
  if (WriteIndex >= IntegerDelay) WriteIndex = 0;
  MakeRing();
}

void TDSPFbkDelayBase::SetPitch(double note) {
  TDSPDelay::SetPitch(note);
  HoldReadStep();
}

double TDSPFbkDelayBase::RingRead(int32_t& i, int32_t& j, double& f) const {
  const int32_t n = IntegerDelay;
  i = RingIndex(RingPosition, n);
  f = RingPosition - i;
  j = i + 1 >= n ? 0 : i + 1;
  return (1.0 - f) * L[i] + f * L[j];
}

void TDSPFbkDelayBase::RingAdvance() {
  RingPosition += ReadStep;
  // One subtraction is enough because HoldReadStep keeps the step below the ring length.
  if (RingPosition >= IntegerDelay) RingPosition -= IntegerDelay;
}

void TDSPFractionalDelay::ProcessSample() {
  L[WriteIndex] = Input;
  if (++WriteIndex >= LineLength) WriteIndex = 0;
  // WriteIndex has already moved on: after a write at 50 with delay 10 the read is at 51 - 10 =
  // 41, nine samples back.
  double r = WriteIndex - DelaySamples;
  if (r < 0.0) r += LineLength;
  auto i = static_cast<int32_t>(r);
  if (i >= LineLength) i = LineLength - 1;
  const int32_t j = i + 1 >= LineLength ? 0 : i + 1;
  Output = L[i] + (r - i) * (L[j] - L[i]);
}

void TDSPFractionalDelay::SampleDelayFractional() {
  const int32_t v = CurrentVoiceIndex;
  const double d = Inputs[1][v];
  if (!(d == DelayTime)) SetDelayTime(d);
  // Here WriteIndex stays on the newest cell, while ProcessSample leaves it on the next one to
  // write. Writing at 51 with delay 10 reads 41, a lag of ten.
  if (++WriteIndex >= LineLength) WriteIndex = 0;
  L[WriteIndex] = Inputs[0][v];
  double r = WriteIndex - DelaySamples;
  if (r < 0.0) r += LineLength;
  auto i = static_cast<int32_t>(r);
  if (i >= LineLength) i = LineLength - 1;
  const int32_t j = i + 1 >= LineLength ? 0 : i + 1;
  Fraction = r - i;
  Output = (1.0 - Fraction) * L[i] + Fraction * L[j];
  if (OutputBuffer) OutputBuffer[v] = Output;
}

TDSPFractionalLoopDelay::TDSPFractionalLoopDelay() { SetDelayTime(100.0); }

void TDSPFractionalLoopDelay::SetDelayTime(double x) {
  if (!ApplyDelayTime(x)) return;
  MakeRing();
}

void TDSPFractionalLoopDelay::SetPitch(double note) {
  TDSPDelay::SetPitch(note);
  HoldReadStep();
}

void TDSPFractionalLoopDelay::ProcessSample() {
  const int32_t n = IntegerDelay;
  const int32_t i = RingIndex(RingPosition, n);
  Fraction = RingPosition - i;
  const int32_t j = i + 1 >= n ? 0 : i + 1;
  Output = (1.0 - Fraction) * L[i] + Fraction * L[j];
  L[i] = CleanLoop(Input);
  RingPosition += ReadStep;
  if (RingPosition >= n) RingPosition -= n;
}

// ---- combs and all-passes -------------------------------------------------------

void TDSPCombFilter2::ProcessSample() {
  double* cell = L + WriteIndex;
  const double v = fx::FlushSmall(*cell);
  Output = v;
  // A one-pole low-pass: with damping 0.25 and a constant 1 the store goes 0.25, 0.4375 and on
  // towards 1. Damping 1 passes v straight through.
  FilterStore = fx::FlushSmall(DampCoefficient * v + DampComplement * FilterStore);
  *cell = CleanLoop(Feedback * FilterStore + Input);
  if (++WriteIndex >= IntegerDelay) WriteIndex = 0;
}

void TDSPAllPassFilter2::ProcessSample() {
  double* cell = L + WriteIndex;
  const double v = fx::FlushSmall(*cell);
  // With feedback 0.5 a single 1 comes out as -1 at once, then as 1, 0.5 and 0.25, one loop apart.
  Output = v - Input;
  *cell = CleanLoop(Input + Feedback * v);
  if (++WriteIndex >= IntegerDelay) WriteIndex = 0;
}

void TDSPCombFilterFrac::ProcessSample() {
  int32_t i, j;
  double f;
  Output = fx::FlushSmall(RingRead(i, j, f));
  // The loop feeds back the stored cell, not the interpolated value, so interpolation colours the
  // output but does not dull the loop further on each pass.
  L[i] = CleanLoop(fx::FlushSmall(Feedback * L[i] + Input));
  RingAdvance();
}

void TDSPCombFilter2Frac::ProcessSample() {
  int32_t i, j;
  double f;
  const double r = fx::FlushSmall(RingRead(i, j, f));
  Output = r;
  FilterStore = fx::FlushSmall(DampCoefficient * r + DampComplement * FilterStore);
  L[i] = CleanLoop(Feedback * FilterStore + Input);
  RingAdvance();
}

void TDSPAllPassFilterFrac::ProcessSample() {
  int32_t i, j;
  double f;
  RingRead(i, j, f);
  const double v = L[i];
  Delayed = v;
  L[i] = CleanLoop(Feedback * v + Input);
  // Interpolates again after the write, because the output needs the new cell value, just as
  // TDSPAllPassFilter subtracts its freshly written cell.
  Output = v - Feedback * ((1.0 - f) * L[i] + f * L[j]);
  RingAdvance();
}

void TDSPAllPassFilter2Frac::ProcessSample() {
  int32_t i, j;
  double f;
  const double r = fx::FlushSmall(RingRead(i, j, f));
  Output = r - Input;
  L[i] = CleanLoop(Input + Feedback * r);
  RingAdvance();
}

// ---- waveguides -------------------------------------------------------------------

TDSPWaveguideDelay::TDSPWaveguideDelay() : Random(0x5EED0F5EEDULL) {
  SetDelayTime(100.0);
}

TDSPWaveguideDelay::~TDSPWaveguideDelay() = default;

void TDSPWaveguideDelay::AllocateBuffers() {
  FreeBuffers();
  if (!UseBuffers) return;
  AllocateIOBuffers();
  const auto n = static_cast<size_t>(Context->PaddedBlock) + 8;
  ProbabilityStore.assign(n, 0.0);
  OffsetStore.assign(n, 0.0);
  // Taken only after both stores have their final size; without UseBuffers the pointers stay null
  // and ProcessBlock returns early.
  ProbabilityBuffer = ProbabilityStore.data();
  OffsetBuffer = OffsetStore.data();
}

void TDSPWaveguideDelay::FreeBuffers() {
  FreeIOBuffers();
  ProbabilityStore = {};
  OffsetStore = {};
  InitBufferRefs();
}

void TDSPWaveguideDelay::InitBufferRefs() {
  ProbabilityBuffer = nullptr;
  OffsetBuffer = nullptr;
  TDSPDelay::InitBufferRefs();
}

void TDSPWaveguideDelay::ProcessBlock() {
  if (!InputBuffer || !OutputBuffer || !ProbabilityBuffer || !OffsetBuffer) return;
  const int32_t n = Context->BlockSize;
  for (int32_t i = 0; i < n; ++i) {
    Probability = ProbabilityBuffer[i];
    Offset = OffsetBuffer[i];
    Input = InputBuffer[i];
    ProcessSample();
    OutputBuffer[i] = Output;
  }
}

void TDSPWaveguideDelay::SetDelayTime(double x) {
  if (!ApplyDelayTime(x)) return;
  MakeRing();
  // Needs the new ring length, so it follows MakeRing; the single subtraction in ApplyDelayTime
  // may leave the position outside a much shorter ring.
  WaveguidePosition = WrapInto(WaveguidePosition, IntegerDelay);
  if (WriteIndex >= IntegerDelay) WriteIndex = 0;
}

void TDSPWaveguideDelay::Write(double x) {
  const int32_t w = WriteIndex;
  const int32_t k = w == 0 ? IntegerDelay - 1 : w - 1;
  // Averages the old cell with the one before it, which damps high frequencies on each turn.
  // Neighbours 1 and 0 with feedback 0.9 and no input give 0.45.
  L[w] = CleanLoop((L[k] + L[w]) * 0.5 * Feedback + x);
}

double TDSPWaveguideDelay::ReadAt(double q) const {
  const int32_t n = IntegerDelay;
  auto i = static_cast<int32_t>(q);
  if (i >= n) i = n - 1;
  if (i < 0) i = 0;
  const int32_t j = i + 1 >= n ? 0 : i + 1;
  const double f = q - i;
  return (1.0 - f) * L[i] + f * L[j];
}

void TDSPWaveguideDelay::AdvanceRead() {
  WaveguidePosition += ReadStep;
  if (WaveguidePosition >= IntegerDelay) WaveguidePosition -= IntegerDelay;
}

void TDSPWaveguideDelay::ProcessSample() {
  Write(Input);
  if (++WriteIndex >= IntegerDelay) WriteIndex = 0;
  Output = ReadAt(WaveguidePosition);
  AdvanceRead();
}

void TDSPWaveGuideDelay2::ProcessSample() {
  // Without a write the cell keeps its value, so on that turn it gets neither feedback loss nor
  // averaging. The index moves on either way, which keeps the ring in step.
  if (Random.Next() < Probability) Write(Input);
  if (++WriteIndex >= IntegerDelay) WriteIndex = 0;
  Output = ReadAt(WaveguidePosition);
  AdvanceRead();
}

void TDSPWaveGuideDelayFM1::ProcessSample() {
  const double n = IntegerDelay;
  Write(Input);
  if (++WriteIndex >= IntegerDelay) WriteIndex = 0;
  // Offset shifts this read only and never builds up in WaveguidePosition. In a ring of 5,
  // position 4 plus offset 3 reads at 2.
  Output = ReadAt(WrapInto(WaveguidePosition + Offset, n));
  WaveguidePosition = WrapInto(WaveguidePosition + ReadStep, n);
}

void TDSPWaveGuideDelayFM2::ProcessSample() {
  const double n = IntegerDelay;
  if (Random.Next() < Probability) Write(Input);
  if (++WriteIndex >= IntegerDelay) WriteIndex = 0;
  Output = ReadAt(WrapInto(WaveguidePosition + Offset, n));
  WaveguidePosition = WrapInto(WaveguidePosition + ReadStep, n);
}
