/*
 * Renders a sine carrier modulated by operators, one slice of SamplesPerMs samples per call. In
 * each slice BeginSlice moves the operator envelopes, changed pitches become new increments,
 * TargetAmplitude gives the new modulation depths, and the kernel picked by SelectKernel ramps
 * towards them while it renders. TDSPFMX computes its three operators from the shared sine table,
 * side by side or through a routing matrix; TDSPFMX1 and TDSPFMX2 use oscillators that first fill
 * ModBuffers. Phases count 65536 units to a cycle. The pitch setters only mark Dirty, so a change
 * takes effect with the next slice.
 */
#include "synthesis/DSPFMX.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <type_traits>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"

namespace {

// One period of a sine, shared by the engines. Lookups mask their index to 0..65535, so the table
// must hold at least 65536 entries.
double gFMSine[kFMSineTableLength];
std::once_flag gFMSineOnce;

void BuildFMSine() {
  double peak = 0.0;
  for (int32_t i = 0; i < kFMSineTableLength; ++i) {
    gFMSine[i] = std::sin(6.2831854820251465 * i / kFMSineTableLength);
    peak = std::max(peak, std::fabs(gFMSine[i]));
  }
  // Dividing by the largest sample found makes the table's peak exactly 1.
  for (double& v : gFMSine) v /= peak;
}

// Scale of the modulation amplitude per kernel family.
constexpr double kScalePM = 0.02;
constexpr double kScaleIntegrating = 0.01;
constexpr double kScaleLinear = 0.00001;

// How the modulation sum m reaches the carrier. kPM adds it to the phase for the lookup only,
// kIntegrating adds it to the running phase in place of a carrier increment, and kLinear scales
// the carrier increment by 1 + m.
enum TMethod { kPM = 0, kIntegrating = 1, kLinear = 2 };

// The band a modulated carrier keeps (KeepsBand): its peak frequency at most
// kBandShare of the rate, and kBandTail modulator steps under half the rate,
// where a sine modulator's sidebands past the peak have died away (a 1:1 pair
// at C7 then folds some 50 dB down).
constexpr double kBandShare = 0.3;
constexpr double kBandTail = 4.2;
// The offset follower's corner (BlocksDC), Hz: far under the lowest note.
constexpr double kDCCornerHz = 10.0;

// Coefficient of a one-pole follower: about 0.00142 at 44100 Hz. Without a rate it is 0, which
// leaves the follower standing still.
double DCFactorAt(int32_t rate) { return rate > 0 ? 1.0 - std::exp(-6.283185307179586 * kDCCornerHz / rate) : 0.0; }

}  // namespace

const double* GetFMSineTable() {
  // Threads that arrive during the first build wait for it; later calls only fetch the pointer.
  // The base constructor calls this, so the table exists before an engine renders.
  std::call_once(gFMSineOnce, BuildFMSine);
  return gFMSine;
}

void FreeFMSineTable() {}  // static storage

void InitOpEnvelope(TEnvStages& env) {
  env.SetStageCount(7);
  env.SetReleaseStage(5);
  env.SetSustainStage(4);
  env.FirstSpanStage = 1;
  env.SecondSpanStage = 0;
  env.Stage(0).Setup(eskLevel, false, false, 0.0f, 0.0f, 0);
  env.Stage(1).Setup(eskAttackCurve, false, false, 0.0f, 1.0f, 2);
  env.Stage(2).Setup(eskLevel, false, false, 1.0f, 1.0f, 0);
  env.Stage(3).Setup(eskLinearRamp, true, true, 1.0f, 0.0f, 2);
  env.Stage(4).Setup(eskSustain, true, false, 0.0f, 0.0f, 0);
  env.Stage(5).Setup(eskLinearRamp, false, true, 0.0f, 0.0f, 2);
}

// ---- TDSPFMXBase ---------------------------------------------------------------

TDSPFMXBase::TDSPFMXBase() : SineTable(GetFMSineTable()) {
  ShareRateContext();
  for (TEnvStages& e : OpEnv) {
    e.SetStageMode(1);
    InitOpEnvelope(e);
    e.SetRateContext(Context);
    e.Recalculate();
  }
  // Inside a base constructor this runs the base version, which sets no kernel scale, so the
  // derived constructors call SelectKernel again.
  SelectKernel();
}

TDSPFMXBase::~TDSPFMXBase() = default;

void TDSPFMXBase::SetRateContext(TDSPRateContext* given) {
  TDSPControl::SetRateContext(given);
  // Increments depend on the sample rate, so they have to be worked out again even when no pitch
  // has moved.
  Dirty = true;
  for (TEnvStages& e : OpEnv) e.SetRateContext(Context);
  const int32_t n = Context->SamplesPerMs;
  // Turns the change of a depth over a slice into a step per sample; with no samples per slice the
  // step is 0.
  SliceFactor = n > 0 ? 1.0 / n : 0.0;
}

void TDSPFMXBase::SetCarrierPitch(double note) {
  if (note != CarrierPitch) {
    CarrierPitch = note;
    Dirty = true;
  }
}

void TDSPFMXBase::SetOpPitch(int k, double note) {
  if (note != OpPitch[static_cast<size_t>(k)]) {
    OpPitch[static_cast<size_t>(k)] = note;
    Dirty = true;
  }
}

void TDSPFMXBase::SetAlgorithm(int32_t n) {
  if (n == Algorithm) return;
  Algorithm = n;
  SelectKernel();
}

void TDSPFMXBase::SelectKernel() {
  // Odd algorithm numbers multiply the index by the envelope, even ones add the two;
  // TargetAmplitude reads this.
  MultiplyMode = Algorithm % 2 != 0;
  Kernel = kParallelPM;
}

// Phase units per sample for a note: 440 Hz at 44100 Hz gives 65536 * 440 / 44100, about 653.9.
// NaN counts as note 0, and a missing rate stops the phase.
double TDSPFMXBase::IncrementOf(double note) const {
  const double p = std::isnan(note) ? 0.0 : std::clamp(note, 0.0, 120.0);
  const int32_t rate = Context->SampleRate;
  return rate > 0 ? 65536.0 * NoteToFreq(p) / rate : 0.0;
}

// Must run once per slice, before any pitch or depth is read, because OperatorPitchChanged and
// TargetAmplitude both use the EnvLevel values set here.
void TDSPFMXBase::BeginSlice() {
  for (size_t k = 0; k < 3; ++k) {
    OpEnv[k].ProcessMono(nullptr);
    EnvLevel[k] = OpEnv[k].Gain;
  }
  if (Dirty) {
    CarrierInc = IncrementOf(CarrierPitch);
    Dirty = false;
    // Voids the remembered pitches, so the operator increments are recomputed as well, which a
    // changed rate needs.
    OpPitchCache.fill(kPitchUnset);
  }
}

bool TDSPFMXBase::OperatorPitchChanged(int k, double& note) {
  const size_t i = static_cast<size_t>(k);
  const double v = PitchEnvAmount[i] * EnvLevel[i] + OpPitch[i];
  // The cache holds the unclamped value: a move within the clamp still counts.
  if (v == OpPitchCache[i]) return false;
  OpPitchCache[i] = v;
  note = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 120.0);
  return true;
}

// Modulation depth of operator k for the current envelope level, in the units its kernel expects.
// With c = 1, index 2, no offset and an envelope share of 0.5, multiplying gives 1 and adding
// gives 2.5. A closed envelope therefore silences the operator only in multiply mode; in the other
// the index remains.
double TDSPFMXBase::TargetAmplitude(int k, double kernelScale) const {
  const size_t i = static_cast<size_t>(k);
  const double c = 65536.0 * kernelScale * ModScale;
  const double env = EnvDepth[i] * EnvLevel[i];
  if (MultiplyMode) return c * (ModIndex + IndexOffset[i]) * env;
  return c * (env + ModIndex + IndexOffset[i]);
}

// Brings a phase back into 0 up to but not including 65536: 65537.5 becomes 1.5 and -1 becomes
// 65535. An infinite or NaN phase restarts at 0, as it could not recover by itself.
void TDSPFMXBase::WrapPhase(double& phase) {
  if (phase >= 65536.0 || phase < 0.0) {
    if (!std::isfinite(phase)) {
      phase = 0.0;
      return;
    }
    phase -= 65536.0 * std::floor(phase / 65536.0);
    // A tiny negative phase such as -1e-20 rounds to exactly 65536 in the subtraction above, so
    // the range is tested again.
    if (!(phase >= 0.0 && phase < 65536.0)) phase = 0.0;
  }
}

// ---- TDSPFMX -------------------------------------------------------------------

TDSPFMX::TDSPFMX() {
  ClearState();
  OpAmp.fill(0.0);
  RouteMatrix.fill(0.0);
  SelectKernel();
}

void TDSPFMX::ClearState() {
  CarrierPhase = 0.0;
  OpPhase.fill(0.0);
  CarrierInc = 0.0;
  OpInc.fill(0.0);
  Output = 0.0;
  OpOut.fill(0.0);
  Feedback = 0.0;
  // The increments were just zeroed; without this flag the next slice would not compute them
  // again.
  Dirty = true;
}

void TDSPFMX::Reset() {
  ClearState();
  // Depths start from 0, so the first slice after a reset fades the modulation in. The routing
  // matrix is kept.
  OpAmp.fill(0.0);
}

// Takes over phases and depths, so the next slice ramps on from where the source stood. Feedback,
// last outputs, pitches and envelopes stay this engine's own; null or the engine itself changes
// nothing.
void TDSPFMX::CopyStateFrom(const TDSPFMX* source) {
  if (!source || source == this) return;
  CarrierPhase = source->CarrierPhase;
  OpPhase = source->OpPhase;
  OpAmp = source->OpAmp;
}

void TDSPFMX::SelectKernel() {
  // The base call sets MultiplyMode, which the switch below does not touch.
  TDSPFMXBase::SelectKernel();
  switch (Algorithm) {
    case 2:
    case 3:
      Kernel = kParallelIntegrating;
      KernelScale = kScaleIntegrating;
      break;
    case 4:
    case 5:
      Kernel = kParallelLinear;
      KernelScale = kScaleLinear;
      break;
    case 6:
    case 7:
      Kernel = kMatrixPM;
      KernelScale = 1.0;
      break;
    case 8:
    case 9:
      Kernel = kMatrixIntegrating;
      KernelScale = kScaleIntegrating;
      break;
    case 10:
    case 11:
      Kernel = kMatrixLinear;
      KernelScale = kScaleLinear;
      break;
    default:  // 0, 1 and every value outside 0..11
      Kernel = kParallelPM;
      KernelScale = kScalePM;
      break;
  }
}

void TDSPFMX::PrepareSlice() {
  BeginSlice();
  for (int k = 0; k < 3; ++k) {
    double note = 0.0;
    // Increments are kept between slices and replaced only for an operator whose pitch has moved.
    if (OperatorPitchChanged(k, note)) OpInc[static_cast<size_t>(k)] = IncrementOf(note);
  }
}

void TDSPFMX::RenderKernel(double* buffer, int32_t n) {
  switch (Kernel) {
    case kParallelPM: RenderParallel<kPM>(buffer, n); break;
    case kParallelIntegrating: RenderParallel<kIntegrating>(buffer, n); break;
    case kParallelLinear: RenderParallel<kLinear>(buffer, n); break;
    case kMatrixPM: RenderMatrix<kPM>(buffer, n); break;
    case kMatrixIntegrating: RenderMatrix<kIntegrating>(buffer, n); break;
    case kMatrixLinear: RenderMatrix<kLinear>(buffer, n); break;
  }
}

// The buffer must have room for SamplesPerMs samples, which is also the length SliceFactor was
// derived from.
void TDSPFMX::ProcessBuffer(double* buffer) {
  ZARVO_REALTIME_SCOPE();
  PrepareSlice();
  RenderKernel(buffer, Context->SamplesPerMs);
}

// The kernels keep the engine's state in locals for the slice: the buffer
// stores could alias the members and would put a store and a reload of the
// phases and the feedback on every sample's dependency chain.
template <int Method>
void TDSPFMX::RenderParallel(double* buffer, int32_t n) {
  std::array<double, 3> from = OpAmp, delta;
  for (int k = 0; k < 3; ++k) {
    const size_t i = static_cast<size_t>(k);
    OpAmp[i] = TargetAmplitude(k, KernelScale);
    // The ramp ends one step short of the target: from 0 to 44 over 44 samples the last sample
    // uses 43, and the next slice begins at 44. The depth therefore moves without a jump at the
    // border.
    delta[i] = (OpAmp[i] - from[i]) * SliceFactor;
  }
  const double* const table = SineTable;
  // The mask wraps in both directions: -1 reads entry 65535 and 65536 reads entry 0. Phases can
  // thus run past a cycle within a slice and be wrapped once at its end.
  auto lookup = [table](double x) { return table[static_cast<uint32_t>(dsp::RoundToInt(x)) & 0xFFFFu]; };
  const double amplitude = Amplitude, carrierInc = CarrierInc;
  const std::array<double, 3> inc = OpInc;
  std::array<double, 3> phase = OpPhase, out = OpOut;
  double carrier = CarrierPhase, y = Output;
  for (int32_t s = 0; s < n; ++s) {
    double m = 0.0;
    for (size_t k = 0; k < 3; ++k) {
      out[k] = (from[k] + s * delta[k]) * lookup(phase[k]);
      m += out[k];
    }
    // PM reads the table before the carrier advances, the other two after. With the linear method
    // m = 1 doubles the carrier's speed and m = -1 halts it.
    if constexpr (Method == kPM) {
      y = amplitude * lookup(carrier + m);
      carrier += carrierInc;
    } else if constexpr (Method == kIntegrating) {
      carrier += m;
      y = amplitude * lookup(carrier);
    } else {
      carrier += (m + 1.0) * carrierInc;
      y = amplitude * lookup(carrier);
    }
    buffer[s] = y;
    for (size_t k = 0; k < 3; ++k) phase[k] += inc[k];
  }
  Output = y;
  OpOut = out;
  CarrierPhase = carrier;
  OpPhase = phase;
  WrapPhase(CarrierPhase);
  for (double& p : OpPhase) WrapPhase(p);
}

// The matrix kernel's slice in locals: Begin reads the engine, Step renders
// sample s, End writes the engine back.
template <int Method>
struct TDSPFMX::TMatrixRun {
  std::array<double, 3> from, delta, inc, phase;
  std::array<double, 16> M;
  const double* table;
  double c, amplitude, carrierInc, o1, o2, o3, carrier, feedback, y;

  // Replaces the engine's depths with the new targets at once, keeping the old ones in from. It
  // must therefore run once per slice, after PrepareSlice.
  void Begin(TDSPFMX& e) {
    from = e.OpAmp;
    for (int k = 0; k < 3; ++k) {
      const size_t i = static_cast<size_t>(k);
      e.OpAmp[i] = e.TargetAmplitude(k, e.KernelScale);
      delta[i] = (e.OpAmp[i] - from[i]) * e.SliceFactor;
    }
    // The same factor TargetAmplitude applies, here for the feedback path.
    c = 65536.0 * e.KernelScale * e.ModScale;
    // Four sources by four destinations: entries 0..3 carry the feedback, 4..7, 8..11 and 12..15
    // the three operators; within each group the first goes to the carrier and the others to
    // operators 1, 2 and 3.
    M = e.RouteMatrix;
    table = e.SineTable;
    amplitude = e.Amplitude;
    carrierInc = e.CarrierInc;
    inc = e.OpInc;
    phase = e.OpPhase;
    o1 = e.OpOut[0];
    o2 = e.OpOut[1];
    o3 = e.OpOut[2];
    carrier = e.CarrierPhase;
    feedback = e.Feedback;
    y = e.Output;
  }
  double Lookup(double x) const { return table[static_cast<uint32_t>(dsp::RoundToInt(x)) & 0xFFFFu]; }
  double Step(int32_t s) {
    const double F = feedback;
    // The order of these three lines is part of the sound: operator 1 hears operators 2 and 3 one
    // sample late, while operator 2 already hears the new operator 1, and operator 3 the new
    // values of both.
    o1 = (from[0] + s * delta[0]) * Lookup(phase[0] + F * M[1] + o1 * M[5] + o2 * M[9] + o3 * M[13]);
    o2 = (from[1] + s * delta[1]) * Lookup(phase[1] + F * M[2] + o1 * M[6] + o2 * M[10] + o3 * M[14]);
    o3 = (from[2] + s * delta[2]) * Lookup(phase[2] + F * M[3] + o1 * M[7] + o2 * M[11] + o3 * M[15]);
    const double m = F * M[0] + o1 * M[4] + o2 * M[8] + o3 * M[12];
    if constexpr (Method == kPM) {
      y = amplitude * Lookup(carrier + m);
      carrier += carrierInc;
    } else if constexpr (Method == kIntegrating) {
      carrier += m;
      y = amplitude * Lookup(carrier);
    } else {
      carrier += (m + 1.0) * carrierInc;
      y = amplitude * Lookup(carrier);
    }
    // Read at the start of the next step, so the carrier's feedback arrives one sample late.
    feedback = c * amplitude * y;
    for (size_t k = 0; k < 3; ++k) phase[k] += inc[k];
    return y;
  }
  void End(TDSPFMX& e) const {
    e.Output = y;
    e.Feedback = feedback;
    e.OpOut = {o1, o2, o3};
    e.CarrierPhase = carrier;
    e.OpPhase = phase;
    WrapPhase(e.CarrierPhase);
    for (double& p : e.OpPhase) WrapPhase(p);
  }
};

template <int Method>
void TDSPFMX::RenderMatrix(double* buffer, int32_t n) {
  TMatrixRun<Method> r;
  r.Begin(*this);
  for (int32_t s = 0; s < n; ++s) buffer[s] = r.Step(s);
  r.End(*this);
}

// Renders two engines in one loop. Each run works on its own local state, so the samples match
// those of two separate calls. a and b must be different engines: with one object both runs would
// load the same state and the second End would overwrite the first.
void TDSPFMX::ProcessPair(TDSPFMX& a, double* bufferA, TDSPFMX& b, double* bufferB) {
  ZARVO_REALTIME_SCOPE();
  a.PrepareSlice();
  b.PrepareSlice();
  const int32_t n = a.Context->SamplesPerMs;
  // The method arrives as a type, so its value is a compile-time constant that can select the
  // template.
  const auto pair = [&](auto method) {
    constexpr int kMethod = decltype(method)::value;
    TMatrixRun<kMethod> ra, rb;
    ra.Begin(a);
    rb.Begin(b);
    for (int32_t s = 0; s < n; ++s) {
      bufferA[s] = ra.Step(s);
      bufferB[s] = rb.Step(s);
    }
    ra.End(a);
    rb.End(b);
  };
  // Sharing a loop needs the same kernel and the same slice length. Parallel kernels have no case
  // in the switch and go on to the separate rendering below it.
  if (a.Kernel == b.Kernel && n == b.Context->SamplesPerMs) {
    switch (a.Kernel) {
      case kMatrixPM: pair(std::integral_constant<int, kPM>{}); return;
      case kMatrixIntegrating: pair(std::integral_constant<int, kIntegrating>{}); return;
      case kMatrixLinear: pair(std::integral_constant<int, kLinear>{}); return;
      default: break;
    }
  }
  // RenderKernel and not ProcessBuffer, because PrepareSlice has already run and a second call
  // would move the envelopes twice.
  a.RenderKernel(bufferA, n);
  b.RenderKernel(bufferB, b.Context->SamplesPerMs);
}

// ---- TDSPFMX1 / TDSPFMX2 -------------------------------------------------------

TDSPFMX1::TDSPFMX1() {
  Mod1Osc.SetRateContext(Context);
  Mod1Osc.SetAmplitude(1.0);
  SelectKernel();
  // At least one element, so each buffer has valid storage even when the context gives no samples
  // per slice.
  for (auto& b : ModBuffers) b.assign(static_cast<size_t>(std::max(Context->SamplesPerMs, 1)), 0.0);
  DCFactor = DCFactorAt(Context->SampleRate);
}

void TDSPFMX1::SetRateContext(TDSPRateContext* given) {
  TDSPFMXBase::SetRateContext(given);
  for (int k = 0; k < ModulatorCount(); ++k) {
    TDSPOscillator* osc = Modulator(k);
    osc->SetRateContext(Context);
    osc->SetAmplitude(1.0);
  }
  // Sizing the buffers can allocate memory, so a rate context is set outside the audio processing.
  for (auto& b : ModBuffers) b.assign(static_cast<size_t>(std::max(Context->SamplesPerMs, 1)), 0.0);
  DCFactor = DCFactorAt(Context->SampleRate);
}

void TDSPFMX1::SelectKernel() {
  TDSPFMXBase::SelectKernel();
  switch (Algorithm) {
    case 2:
    case 3:
      Kernel = kParallelIntegrating;
      KernelScale = kScaleIntegrating;
      break;
    case 4:
    case 5:
      Kernel = kParallelLinear;
      KernelScale = kScaleLinear;
      break;
    default:  // 0, 1, the matrix numbers 6..11 and every value outside 0..11
      Kernel = kParallelPM;
      KernelScale = 1.0;
      break;
  }
}

void TDSPFMX1::Reset() {
  // Without ResetsCarrier the carrier runs on through a reset; the modulators restart and fade in
  // from depth 0 either way. The DC follower keeps its level.
  if (ResetsCarrier) CarrierPhase = 0.0;
  for (int k = 0; k < ModulatorCount(); ++k) {
    Modulator(k)->ResetPhase();
    *ModAmp(k) = 0.0;
  }
}

void TDSPFMX2::Reset() { TDSPFMX1::Reset(); }

void TDSPFMX1::ProcessBuffer(double* buffer) {
  ZARVO_REALTIME_SCOPE();
  BeginSlice();
  for (int k = 0; k < ModulatorCount(); ++k) {
    double note = 0.0;
    if (OperatorPitchChanged(k, note)) {
      Modulator(k)->SetPitch(note);
      // The same pitch in cycles per sample, which BandScale uses to judge the bandwidth: 440 Hz
      // at 44100 Hz is about 0.00998.
      ModStep[static_cast<size_t>(k)] = IncrementOf(note) / 65536.0;
    }
  }
  const int32_t n = Context->SamplesPerMs;
  if (Kernel == kParallelIntegrating)
    RenderOscillators<kIntegrating>(buffer, n);
  else if (Kernel == kParallelLinear)
    RenderOscillators<kLinear>(buffer, n);
  else
    RenderOscillators<kPM>(buffer, n);
}

template <int Method>
void TDSPFMX1::RenderOscillators(double* buffer, int32_t n) {
  const int count = ModulatorCount();
  double from[2] = {0.0, 0.0}, delta[2] = {0.0, 0.0};
  const double* s[2] = {nullptr, nullptr};
  // A slice longer than the buffers (a context changed without SetRateContext) renders nothing.
  if (n > static_cast<int32_t>(ModBuffers[0].size())) return;
  double target[2] = {0.0, 0.0};
  for (int k = 0; k < count; ++k) target[k] = TargetAmplitude(k, KernelScale);
  if (KeepsBand) {
    const double held = BandScale();
    // Scaling the targets rather than the samples lets a change of the band limit pass through the
    // same ramp as the depths.
    for (double& t : target) t *= held;
  }
  for (int k = 0; k < count; ++k) {
    double* amp = ModAmp(k);
    from[k] = *amp;
    *amp = target[k];
    delta[k] = (*amp - from[k]) * SliceFactor;
    Modulator(k)->ProcessBuffer(ModBuffers[k].data());
    s[k] = ModBuffers[k].data();
  }
  for (int32_t i = 0; i < n; ++i) {
    double m = (from[0] + i * delta[0]) * s[0][i];
    if (count > 1) m += (from[1] + i * delta[1]) * s[1][i];
    double y;
    if constexpr (Method == kPM) {
      y = Amplitude * Lookup(CarrierPhase + m);
      CarrierPhase += CarrierInc;
      // PM wraps while it renders; the other methods can also run backwards and rely on WrapPhase
      // after the loop.
      if (CarrierPhase >= 65536.0) CarrierPhase -= 65536.0;
    } else if constexpr (Method == kIntegrating) {
      CarrierPhase += m;
      y = Amplitude * Lookup(CarrierPhase);
    } else {
      CarrierPhase += (m + 1.0) * CarrierInc;
      y = Amplitude * Lookup(CarrierPhase);
    }
    buffer[i] = y;
    Output = y;
  }
  WrapPhase(CarrierPhase);
  if (BlocksDC && n > 0) {
    for (int32_t i = 0; i < n; ++i) {
      // The follower creeps towards the signal's mean and is subtracted: a constant input of 1
      // raises DCLevel towards 1 and the output sinks to 0. DCLevel is kept between slices, so
      // there is no step at the border.
      DCLevel += DCFactor * (buffer[i] - DCLevel);
      buffer[i] -= DCLevel;
    }
    Output = buffer[n - 1];
  }
}

// The largest depth TargetAmplitude can give while the envelope moves between 0 and 1. With c = 1,
// index 2 and depth -5, adding gives 2 at one end and -3 at the other, so the peak is 3; when
// multiplying, the closed end is 0 and only the open one counts.
double TDSPFMX1::PeakAmplitude(int k) const {
  const size_t i = static_cast<size_t>(k);
  const double c = 65536.0 * KernelScale * ModScale, m = ModIndex + IndexOffset[i];
  // The depth is linear in the envelope's level (0..1): its largest at one end.
  if (MultiplyMode) return std::fabs(c * m * EnvDepth[i]);
  return std::max(std::fabs(c * m), std::fabs(c * (EnvDepth[i] + m)));
}

// The factor, 0 to 1, that keeps the carrier's highest frequency under the limit. Carrier and
// modulator at 0.05 cycles per sample give a limit of 0.5 - 4.2 * 0.05 = 0.29; a swing of 0.48 is
// then scaled by (0.29 - 0.05) / 0.48 = 0.5.
double TDSPFMX1::BandScale() const {
  const double carrier = std::fabs(CarrierInc) / 65536.0;
  // The carrier's frequency (cycles per sample) unmodulated, and how far the
  // depths at their envelopes' peak swing it at most: a sine modulator's
  // steepest slope. One factor for the whole envelope keeps its motion.
  const double base = Kernel == kParallelIntegrating ? 0.0 : carrier;
  double swing = 0.0, widest = 0.0;
  for (int k = 0; k < ModulatorCount(); ++k) {
    const double d = PeakAmplitude(k), step = std::fabs(ModStep[static_cast<size_t>(k)]);
    // A silent modulator makes no sidebands, so its pitch must not narrow the band; a NaN depth is
    // passed over as well.
    if (!(d > 0.0)) continue;
    widest = std::max(widest, step);
    if (Kernel == kParallelIntegrating) swing += d / 65536.0;
    else if (Kernel == kParallelLinear) swing += carrier * d;
    else swing += 6.283185307179586 * d / 65536.0 * step;
  }
  const double top = std::min(kBandShare, 0.5 - kBandTail * widest);
  if (!(swing > 0.0) || base + swing <= top) return 1.0;
  // A fast modulator can push the limit below the carrier itself: 0.12 cycles per sample gives 0.5
  // - 0.504, a negative value. The clamp then removes the modulation and leaves the plain carrier.
  return std::clamp((top - base) / swing, 0.0, 1.0);
}

TDSPFMX2::TDSPFMX2() {
  // Only the second oscillator is set up here; the TDSPFMX1 constructor has already run and
  // prepared the first one and all the modulator buffers.
  Mod2Osc.SetRateContext(Context);
  Mod2Osc.SetAmplitude(1.0);
  SelectKernel();
}
