/*
 * Steps gated envelopes along segments that are measured in samples by one Counter. The time
 * setters store milliseconds and set Dirty; the next process call runs Recalculate, which turns
 * them into sample counts and per-sample steps. ProcessSample then hands StepStages a table of
 * segments, and StepStages picks the one Counter lies in, or the release once the gate is closed.
 * SetGate, Trigger and Release restart Counter, and a glide can hide the jump from an earlier
 * level. The run and buffer routines of TDSPADSR work through the same stages many samples at a
 * time.
 */
#include "dsp/envelopes/DSPEnvelopes.h"
#include "dsp/envelopes/ADSRRun.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <tuple>
#include <typeinfo>
#include <utility>

#include "base/RealTime.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/SignalTables.h"

namespace {

// The TDSPEnvelope constructor points Inputs 1 to 7 at this one shared array, so nothing may write
// through those pointers.
struct TInputDefaults {
  std::array<double, kEnvelopeInputDefaultsLength> Values;
  TInputDefaults() { Values.fill(512.0); }
};

int32_t CountOf(double samples) { return dsp::RoundToInt(samples); }
double StepOf(int32_t count) { return count > 0 ? 1.0 / count : 0.0; }
bool IsOpen(double gate) { return gate > 0; }  // NaN counts as closed

TEnvSegment Hold(int32_t begin, int32_t end, double level) {
  return {.Kind = TEnvSegmentKind::Hold, .Begin = begin, .End = end, .From = level};
}
TEnvSegment Attack(int32_t begin, int32_t end, double step) {
  return {.Kind = TEnvSegmentKind::Attack, .Begin = begin, .End = end, .Step = step};
}
TEnvSegment Rise(int32_t begin, int32_t end, double step, double from, double depth) {
  return {.Kind = TEnvSegmentKind::Rise, .Begin = begin, .End = end, .Step = step, .From = from, .Depth = depth};
}
TEnvSegment Fall(int32_t begin, int32_t end, double step, double depth = 1.0) {
  return {.Kind = TEnvSegmentKind::Fall, .Begin = begin, .End = end, .Step = step, .Depth = depth};
}

// count steps of an open ADSR that all lie in the decay or all in the
// sustain: the per-sample rule without its tests, the same numbers. False
// (and nothing done) for any other run.
bool OpenRunWithoutTests(TDSPEnvelope& e, double* values, int32_t count, bool levels) {
  if (count <= 0 || e.Dirty || !IsOpen(e.Gate) || e.GlideOn || e.Counter < e.AttackCount) return false;
  const int64_t end = static_cast<int64_t>(e.AttackCount) + e.DecayCount;
  // Past the decay the level is constant. Counter stays where it is, so a long held note cannot
  // overflow it.
  if (e.Counter >= end) {
    e.Level = e.EffSustain;
    e.ReleaseStartLevel = e.Level;
    e.Output = e.GateLevel * e.Level;
    const double v = levels ? e.Level : e.Output;
    for (int32_t k = 0; k < count; ++k) values[k] = v;
    return true;
  }
  // A run that crosses from decay into sustain is left to the single-step path, which tests each
  // sample.
  if (static_cast<int64_t>(e.Counter) + count > end) return false;
  const int32_t c = e.Counter, a = e.AttackCount;
  const double step = e.DecayStep, sustain = e.EffSustain, gate = e.GateLevel;
  double l = e.Level;
  for (int32_t k = 0; k < count; ++k) {
    // With AttackCount 10, DecayCount 100 and sustain 0.6, Counter 60 gives 1 - 50 * 0.01 * 0.4 =
    // 0.8. Computing from the index, not by repeated subtraction, keeps rounding errors from
    // piling up.
    l = 1.0 - (c + k - a) * step * (1.0 - sustain);
    values[k] = levels ? l : gate * l;
  }
  e.Level = l;
  e.Counter = c + count;
  e.ReleaseStartLevel = l;
  e.Output = gate * l;
  return true;
}

}  // namespace

const double* EnvelopeInputDefaults() {
  static const TInputDefaults defaults;
  return defaults.Values.data();
}

namespace {
// count single steps of e, its step inlined (the cards' common case); values
// as StepADSRRun gives them.
void StepADSRSamples(TDSPADSR& e, double* values, int32_t count, bool levels);
}  // namespace

// ---- the stage machine ------------------------------------------------------

template <class TBuildContour>
[[gnu::always_inline]] inline int32_t TDSPEnvelope::StepStages(bool release, TBuildContour contour,
                                                               int32_t advance) {
  if (!IsOpen(Gate)) {
    if (!release) return -1;
    if (Counter < ReleaseCount) {
      // ReleaseStartLevel stays fixed during the release, so the line is straight: from 0.8 with
      // ReleaseCount 100, Counter 25 gives 0.75 * 0.8 = 0.6.
      Level = (1.0 - Counter * ReleaseStep) * ReleaseStartLevel;
      Counter += advance;
    } else {
      Level = 0.0;
      ReleaseStartLevel = 0.0;
      Finished = true;
    }
    return -1;
  }
  // Built only while open, after any recalculation. The first segment the
  // counter is below runs; each is taken at a fixed index, so the table folds
  // into the member's own tests and formulas.
  const auto open = contour();
  constexpr size_t N = std::tuple_size_v<decltype(open.Segments)>;
  const auto run = [this](const TEnvSegment& g, int32_t advance) {
    const double t = (Counter - g.Begin) * g.Step;
    switch (g.Kind) {
      case TEnvSegmentKind::Hold: Level = g.From; break;
      case TEnvSegmentKind::Attack: Level = LegatoShape(t); break;
      case TEnvSegmentKind::Rise: Level = g.From + t * g.Depth; break;
      case TEnvSegmentKind::Fall:
        Level = (1.0 - t * g.Depth) * g.Scale;
        if (g.Floored && Level < g.Floor) Level = g.Floor;
        break;
    }
    if (g.MarksBreak) BreakStartLevel = Level;
    Counter += advance;
  };
  int32_t ran = static_cast<int32_t>(N);
  // The || fold stops at the first segment whose End is above Counter. A zero-length segment ends
  // where it begins, so it never matches: with AttackCount 0 the ADSR starts in its decay.
  if (open.End == INT32_MAX || Counter < open.End) {
    [&]<size_t... K>(std::index_sequence<K...>) {
      ((Counter < open.Segments[K].End && (run(open.Segments[K], advance), ran = static_cast<int32_t>(K), true)) ||
       ...);
    }(std::make_index_sequence<N>{});
  }
  if (ran == static_cast<int32_t>(N)) Level = open.EndLevel;
  if (GlideOn) {
    if (GlideCounter < GlideCount) {
      // Blends from the start level to the moving contour, not to a fixed target. With start 0.8,
      // contour 0.2 and GlideCounter 1 of 4 the level is 0.8 + 0.25 * (0.2 - 0.8) = 0.65.
      Level = GlideStartLevel + GlideCounter * static_cast<double>(GlideStep) * (Level - GlideStartLevel);
      GlideCounter += advance;
    } else {
      GlideOn = false;
    }
  }
  // Kept up to date while the gate is open, so a release that comes at any sample begins at the
  // level just reached.
  ReleaseStartLevel = Level;
  // The index tells TDSPADHADSR which segment ran; the count of segments means none did, and -1
  // means the gate was closed.
  return ran;
}

// ---- TDSPEnvelope ----------------------------------------------------------

TDSPEnvelope::TDSPEnvelope() {
  Inputs[0] = SilentBuffer();
  const double* defaults = EnvelopeInputDefaults();
  for (int k = 1; k <= 7; ++k) Inputs[k] = const_cast<double*>(defaults);
}

// Only an output buffer, allocated like the base's buffers so that the base
// may free it too.
void TDSPEnvelope::AllocateBuffers() {
  FreeBuffers();
  if (!UseBuffers) return;
  const size_t size = static_cast<size_t>(Context->PaddedBufferBytes) + 64 + 32;
  RawOutput = std::calloc(1, size);
  if (!RawOutput) throw std::bad_alloc();
  OutputBuffer = static_cast<double*>(RawOutput);
}

void TDSPEnvelope::FreeBuffers() {
  std::free(RawOutput);
  RawOutput = nullptr;
  InitBufferRefs();
}

void TDSPEnvelope::InitBufferRefs() {
  TDSPControl::InitBufferRefs();
  OutputBuffer = nullptr;
}

// Counter is not rescaled here. A time changed during a note takes effect at the same Counter,
// which may then lie in another segment.
void TDSPEnvelope::Recalculate() {
  Dirty = false;
  TimeScale = std::max(TimeScale, 0.0);
  AttackFactor = std::max(AttackFactor, 0.0);
  DelayFactor = std::max(DelayFactor, 0.0);
  DecayFactor = std::max(DecayFactor, 0.0);
  SustainFactor = std::max(SustainFactor, 0.0);
  ReleaseFactor = std::max(ReleaseFactor, 0.0);
  EffSustain = std::clamp(SustainLevel * SustainFactor, 0.0, 1.0);
  const double t = TimeScale * TimeScale2;
  const double s = Context->SamplesPerMs;
  AttackCount = CountOf(s * AttackTime * t * AttackFactor);
  if (AttackCount > 0) {
    // At 48 samples per ms an attack of 10 ms with all factors at 1 gives 480 + 2 = 482 samples
    // and a step of 1/482. A count of 0 is left alone, so that no attack runs at all.
    AttackCount += 2;
    AttackStep = 1.0 / AttackCount;
  } else {
    AttackStep = 0.0;
  }
  // The glide follows the attack's scaling, and its count is made only during recalculation: code
  // that changes GlideTime must recalculate afterwards.
  GlideCount = CountOf(s * GlideTime * t * AttackFactor);
  GlideStep = GlideCount != 0 ? static_cast<float>(1.0 / GlideCount) : 0.0f;
  DecayCount = CountOf(s * DecayTime * t * DecayFactor);
  DecayStep = StepOf(DecayCount);
  ReleaseCount = CountOf(s * ReleaseTime * t * ReleaseFactor);
  ReleaseStep = StepOf(ReleaseCount);
}

void TDSPEnvelope::ProcessBlock() {
  ZARVO_REALTIME_SCOPE();
  if (Dirty) Recalculate();
  const int32_t last = Context->BlockLast;
  // The plain ADSR is the cards' common case: its step called directly, not
  // through the table once per sample.
  if (typeid(*this) == typeid(TDSPADSR)) {
    // The typeid test matches TDSPADSR itself and no class derived from it, so an override of
    // ProcessSample still runs through the loop at the end.
    auto& adsr = static_cast<TDSPADSR&>(*this);
    if (IsOpen(Gate) && !GlideOn && Counter >= AttackCount && Counter - AttackCount >= DecayCount) {
      // Holding at the sustain level: every sample of the block is the same.
      Level = EffSustain;
      ReleaseStartLevel = Level;
      Output = GateLevel * Level;
      for (int32_t i = 0; i <= last; ++i) OutputBuffer[i] = Output;
      return;
    }
    if (OpenRunWithoutTests(*this, OutputBuffer, last + 1, false)) return;
    StepADSRSamples(adsr, OutputBuffer, last + 1, false);
    return;
  }
  for (int32_t i = 0; i <= last; ++i) {
    ProcessSample();
    OutputBuffer[i] = Output;
  }
}

void TDSPEnvelope::ProcessVoiceSample() {
  ProcessSample();
  OutputBuffer[CurrentVoiceIndex] = Output;
}

void TDSPEnvelope::ProcessAllVoicesIn() {
  ReadInputs();
  ProcessBlock();
}

void TDSPEnvelope::ProcessVoiceIn() {
  if (CurrentVoiceIndex == 0) ReadInputs();
  ProcessVoiceSample();
}

void TDSPEnvelope::ProcessAllVoicesInLog() {
  ReadInputs();
  ProcessBlockLog();
}

void TDSPEnvelope::ProcessVoiceInLog() {
  if (CurrentVoiceIndex == 0) ReadInputs();
  ProcessVoiceLog();
}

void TDSPEnvelope::TickLog() {
  ProcessSample();
  // Maps Level 0 to y = 1 and Level 1 to y = 0.1, so the log curve keeps the ends 0 and 1, while
  // Level 0.5 becomes about 0.26. The logarithm is skipped for y at or below 0; NaN is passed on.
  const double y = (1.0 - Level) * 0.9 + 0.1;
  Output = (y > 0 || std::isnan(y)) ? -std::log10(y) * GateLevel : 0.0;
}

void TDSPEnvelope::ProcessBlockLog() {
  if (Dirty) Recalculate();
  const int32_t last = Context->BlockLast;
  for (int32_t i = 0; i <= last; ++i) {
    TickLog();
    OutputBuffer[i] = Output;
  }
}

void TDSPEnvelope::ProcessVoiceLog() {
  TickLog();
  OutputBuffer[CurrentVoiceIndex] = Output;
}

void TDSPEnvelope::ProcessLevelBuffer(double*) {
  if (Dirty) Recalculate();
}

void TDSPEnvelope::GateChanged() {
  // GateLevel is left alone on closing, so the release is still scaled by the level the note had.
  if (IsOpen(Gate)) {
    Finished = false;
    GateLevel = Gate;
  }
}

void TDSPEnvelope::SetAttack(double ms) {
  if (ms != AttackTime) {
    AttackTime = ms;
    Dirty = true;
  }
}

void TDSPEnvelope::SetDecay(double ms) {
  if (ms != DecayTime) {
    DecayTime = ms;
    Dirty = true;
  }
}

void TDSPEnvelope::SetRelease(double ms) {
  if (ms != ReleaseTime) {
    ReleaseTime = ms;
    Dirty = true;
  }
}

void TDSPEnvelope::SetSustain(double level) {
  if (level != SustainLevel) {
    SustainLevel = std::clamp(level, 0.0, 1.0);
    Dirty = true;
  }
}

void TDSPEnvelope::SetTimeScale(double scale) {
  scale = std::clamp(scale, 0.01, 5.0);
  if (scale != TimeScale2) {
    TimeScale2 = scale;
    Dirty = true;
  }
}

void TDSPEnvelope::SetDelayGateMode(int16_t mode) {
  if (mode != DelayGateMode) {
    DelayGateMode = mode;
    Dirty = true;
  }
}

void TDSPEnvelope::SetGate(double x) {
  const bool wasOpen = IsOpen(Gate);
  const bool open = IsOpen(x);
  // Only a change between open and closed matters; a gate moving from 0.5 to 0.8 keeps its first
  // GateLevel and its Counter.
  if (wasOpen == open) return;
  Gate = x;
  if (open) {
    Finished = false;
    GateLevel = x;
  }
  Counter = 0;
  if (open) {
    ReleaseStartLevel = Level;
    BreakStartLevel = Level;
    if (HardRetrigger) {
      GlideOn = false;
      Level = 0.0;
      Output = 0.0;
    } else {
      // A soft retrigger: the level reached so far becomes the start of the glide and must be
      // saved before Level is cleared. From there the new attack fades in over GlideCount samples.
      GlideOn = true;
      GlideCounter = 0;
      GlideStartLevel = static_cast<float>(Level);
      Output = GateLevel * Level;
      Level = 0.0;
    }
  }
}

// Unlike SetGate this takes any new value and leaves Counter alone, so Trigger and Release reset
// Counter themselves.
void TDSPEnvelope::SetGateValue(double x) {
  if (x != Gate) {
    Gate = x;
    GateChanged();
  }
}

void TDSPEnvelope::SetVelocity(double velocity) {
  GateLevel = (FixedLevel ? static_cast<double>(FixedGateLevel) : velocity) * LevelScale;
  SetGateValue(GateLevel);
}

void TDSPEnvelope::Trigger(double velocity) {
  LegatoStartOn = false;
  GlideOn = false;
  GlideTime = 8;
  Output = 0.0;
  Level = 0.0;
  ReleaseStartLevel = 0.0;
  SetVelocity(velocity);
  Counter = 0;
  // Called even when Dirty is false, since GlideTime was assigned without setting it.
  Recalculate();
  // The mode selects which starts arm the delay gate: 1 arms Trigger and LegatoStart, 2 only
  // Trigger, and 3 these two and a takeover from an open envelope.
  DelayGateArmed = DelayGateMode >= 1 && DelayGateMode <= 3;
  TriggerHook();
}

void TDSPEnvelope::Release() {
  SetGateValue(0.0);
  // ReleaseStartLevel still holds the last open level, so the release ramp starts from there.
  Counter = 0;
  GlideOn = false;
  LegatoStartOn = false;
  DelayGateArmed = false;
}

void TDSPEnvelope::TakeOverFrom(TDSPEnvelope& other, const TVoiceNoteStart& note, double velocity) {
  if (!IsOpen(other.Gate)) {
    LegatoStart(other, note, velocity);
    return;
  }
  if (&other == this) return;
  GlideOn = true;
  GlideTime = 8;
  GlideCounter = 0;
  // The own level is saved as the glide's start before other's level overwrites it. Copying
  // Counter puts this envelope at the same point in time as other, but Recalculate uses its own
  // stage lengths.
  GlideStartLevel = static_cast<float>(Level);
  LegatoStartOn = false;
  LegatoStartLevel = 0.0f;
  Counter = other.Counter;
  Level = other.ReleaseStartLevel;
  ReleaseStartLevel = other.ReleaseStartLevel;
  Output = other.Output;
  Finished = other.Finished;
  GateLevel = other.GateLevel;
  Gate = other.Gate;
  DelayGateArmed = DelayGateMode == 3;
  Recalculate();
}

void TDSPEnvelope::LegatoStart(TDSPEnvelope& other, const TVoiceNoteStart& note, double velocity) {
  // Read before Trigger clears Level, because other can be this very envelope.
  const double a = other.Level;
  Trigger(velocity);
  LegatoStartOn = true;
  LegatoStartLevel = static_cast<float>(std::clamp(a * note.ContinueLevel, 0.0, 1.0));
  GlideOn = true;
  GlideTime = SegmentSampleCount(6, note.EnvContXFadeLen, static_cast<float>(AttackTime + DelayTime));
  GlideCounter = 0;
  GlideStartLevel = static_cast<float>(a);
  if (GlideTime == 0) GlideOn = false;
  DelayGateArmed = DelayGateMode == 1 || DelayGateMode == 3;
  // Trigger's recalculation used a GlideTime of 8; this one brings GlideCount in line with the new
  // value.
  Recalculate();
}

void TDSPEnvelope::StartFrom(const TDSPEnvelope& other) {
  GlideStartLevel = static_cast<float>(Level);
  GlideCounter = 0;
  GlideOn = true;
  ReleaseStartLevel = other.Level;
  Output = other.Output;
  Level = 0.0;
}

void TDSPEnvelope::ClearOutput() {
  Output = 0.0;
  Level = 0.0;
  ReleaseStartLevel = 0.0;
}

void TDSPEnvelope::TickMillisecond() {
  ProcessSample();
  // Past the last segment the count no longer matters; a held note must not
  // run the 32-bit counter round into the attack again.
  const int32_t limit = IsOpen(Gate) ? OpenEnd() : (HasRelease() ? ReleaseCount : 0);
  // ProcessSample moved Counter by 1 for types that step single samples, so 47 more complete a
  // millisecond at 48 samples per ms.
  if (Counter < limit) Counter += Context->SamplesPerMs - 1;
}

bool TDSPEnvelope::DelayPassed() const {
  return !(DelayGateArmed && IsOpen(Gate) && Counter < DelayThreshold);
}

// ---- TDSPADSR --------------------------------------------------------------

void TDSPADSR::ProcessSample() {
  if (Dirty) Recalculate();
  StepStages(true, [this] {
    const int32_t a = AttackCount;
    return TEnvContour<2>{{Attack(0, a, AttackStep), Fall(a, a + DecayCount, DecayStep, 1.0 - EffSustain)},
                          EffSustain};
  });
  Output = GateLevel * Level;
}

namespace {
[[gnu::flatten]] void StepADSRSamples(TDSPADSR& e, double* values, int32_t count, bool levels) {
  for (int32_t k = 0; k < count; ++k) {
    // The qualified name makes this a direct call, so an override in a derived class would not
    // run.
    e.TDSPADSR::ProcessSample();
    values[k] = levels ? e.Level : e.Output;
  }
}
}  // namespace

void StepADSRRun(TDSPADSR& e, double* values, int32_t count, bool levels) {
  if (OpenRunWithoutTests(e, values, count, levels)) return;
  StepADSRSamples(e, values, count, levels);
}

void TDSPADSR::ProcessBuffer(double* values) {
  ZARVO_REALTIME_SCOPE();
  if (Dirty) Recalculate();
  // One call covers one millisecond. The stage is chosen once, from Counter at the start, so an
  // attack that ends inside the run is continued to its last sample and l is limited to 1
  // afterwards.
  const int32_t n = Context->SamplesPerMs;
  if (n <= 0) return;
  double l = Level;
  const double g = GateLevel;
  const double s = EffSustain;
  if (IsOpen(Gate)) {
    int32_t c = Counter;
    if (c < AttackCount) {
      const double step = AttackStep;
      if (LegatoStartOn) {
        const double b = LegatoStartLevel;
        // The legato attack starts at b instead of 0: with b = 0.4, halfway through gives 0.4 +
        // 0.6 * 0.5 = 0.7.
        for (int32_t i = 0; i < n; ++i) values[i] = b + (1.0 - b) * ((c + i) * step);
      } else {
        for (int32_t i = 0; i < n; ++i) values[i] = (c + i) * step;
      }
      l = values[n - 1];
      Counter = c + n;
      if (l > 1.0) l = 1.0;
    } else if (c < AttackCount + DecayCount) {
      const double k = DecayStep * (1.0 - s);
      const int32_t a = c - AttackCount;
      for (int32_t i = 0; i < n; ++i) values[i] = 1.0 - (a + i) * k;
      l = values[n - 1];
      Counter = c + n;
      if (l < s) l = s;
    } else {
      l = s;
      for (int32_t i = 0; i < n; ++i) values[i] = s;
    }
    if (GlideOn) {
      if (GlideCounter < GlideCount) {
        const double start = GlideStartLevel;
        const double step = GlideStep;
        for (int32_t i = 0; i < n; ++i) {
          values[i] = start + GlideCounter * step * (values[i] - start);
          ++GlideCounter;
        }
      } else {
        GlideOn = false;
      }
    }
    for (int32_t i = 0; i < n; ++i) {
      const double v = g * values[i];
      values[i] = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    }
    // l has no GateLevel in it, because the release branch multiplies by g itself.
    ReleaseStartLevel = l;
  } else if (Counter < ReleaseCount) {
    // The drop per sample is constant: ReleaseStartLevel 0.5 over 500 samples gives 0.001. This
    // branch goes on from Level as the last call left it, not from Counter.
    const double d = ReleaseStep * ReleaseStartLevel;
    for (int32_t i = 0; i < n; ++i) {
      l -= d;
      values[i] = g * l;
    }
    Counter += n;
    if (l < 0.0) l = 0.0;
    // The ramp only falls, so negative values sit at the tail and the loop can stop at the first
    // one that is not.
    for (int32_t i = n - 1; i >= 0 && values[i] < 0.0; --i) values[i] = 0.0;
  } else {
    l = 0.0;
    ReleaseStartLevel = 0.0;
    Finished = true;
    for (int32_t i = 0; i < n; ++i) values[i] = 0.0;
  }
  Output = values[n - 1];
  Level = l;
}

// The values are levels without GateLevel. Attack and decay samples are limited one by one, to 1
// and to the sustain level, so a run that crosses a stage end stays flat there.
void TDSPADSR::ProcessLevelBuffer(double* values) {
  ZARVO_REALTIME_SCOPE();
  if (Dirty) Recalculate();
  const int32_t n = Context->SamplesPerMs;
  if (n <= 0) return;
  double l = Level;
  const double s = EffSustain;
  if (IsOpen(Gate)) {
    int32_t c = Counter;
    if (c < AttackCount) {
      const double step = AttackStep;
      for (int32_t i = 0; i < n; ++i) {
        const double v = LegatoShape((c + i) * step);
        values[i] = v > 1.0 ? 1.0 : v;
      }
      l = values[n - 1];
      Counter = c + n;
    } else if (c < AttackCount + DecayCount) {
      const double k = DecayStep * (1.0 - s);
      const int32_t a = c - AttackCount;
      for (int32_t i = 0; i < n; ++i) {
        const double v = 1.0 - (a + i) * k;
        values[i] = v < s ? s : v;
      }
      l = values[n - 1];
      Counter = c + n;
    } else {
      l = s;
      for (int32_t i = 0; i < n; ++i) values[i] = s;
    }
    if (GlideOn) {
      if (GlideCounter < GlideCount) {
        const double start = GlideStartLevel;
        const double step = GlideStep;
        for (int32_t i = 0; i < n; ++i) {
          values[i] = start + GlideCounter * step * (values[i] - start);
          ++GlideCounter;
        }
      } else {
        GlideOn = false;
      }
    }
    ReleaseStartLevel = l;
  } else if (Counter < ReleaseCount) {
    const double d = ReleaseStep * ReleaseStartLevel;
    for (int32_t i = 0; i < n; ++i) {
      l -= d;
      values[i] = l;
    }
    Counter += n;
    if (l < 0.0) {
      l = 0.0;
      for (int32_t i = n - 1; i >= 0 && values[i] < 0.0; --i) values[i] = 0.0;
    }
  } else {
    l = 0.0;
    ReleaseStartLevel = 0.0;
    Finished = true;
    for (int32_t i = 0; i < n; ++i) values[i] = 0.0;
  }
  Output = values[n - 1];
  Level = l;
}

// Takes only the first value of each input, so inputs act once per call. The layout differs
// between types: the release is input 4 here, 3 in TDSPADREnvelope and 2 in TDSPDREnvelope.
void TDSPADSR::ReadInputs() {
  SetGate(*Inputs[0]);
  SetAttack(*Inputs[1]);
  SetDecay(*Inputs[2]);
  SetSustain(*Inputs[3]);
  SetRelease(*Inputs[4]);
}


// ---- the other members -----------------------------------------------------

void TDSPADREnvelope::ProcessSample() {
  if (Dirty) Recalculate();
  StepStages(true, [this] {
    const int32_t a = AttackCount;
    // With an end level of 0 the envelope falls silent while the gate is still open.
    return TEnvContour<2>{{Attack(0, a, AttackStep), Fall(a, a + DecayCount, DecayStep)}, 0.0};
  });
  Output = GateLevel * Level;
}

void TDSPADREnvelope::ReadInputs() {
  SetGate(*Inputs[0]);
  SetAttack(*Inputs[1]);
  SetDecay(*Inputs[2]);
  SetRelease(*Inputs[3]);
}

void TDSPADEnvelope::Recalculate() {
  // The base must run first, because it computes ReleaseCount from ReleaseTime; the fixed length
  // then replaces it.
  TDSPADREnvelope::Recalculate();
  ReleaseCount = 4 * Context->DoubleMs;
  ReleaseStep = StepOf(ReleaseCount);
}

void TDSPADEnvelope::ReadInputs() {
  SetGate(*Inputs[0]);
  SetAttack(*Inputs[1]);
  SetDecay(*Inputs[2]);
}

void TDSPAEnvelope::ProcessSample() {
  if (Dirty) Recalculate();
  // With release false, closing the gate freezes Level and Output at their last values, and the
  // step does not set Finished.
  StepStages(false, [this] { return TEnvContour<1>{{Attack(0, AttackCount, AttackStep)}, 1.0}; });
  Output = GateLevel * Level;
}

void TDSPAEnvelope::ReadInputs() {
  SetGate(*Inputs[0]);
  SetAttack(*Inputs[1]);
}

void TDSPDEnvelope::ProcessSample() {
  if (Dirty) Recalculate();
  StepStages(false, [this] { return TEnvContour<1>{{Fall(0, DecayCount, DecayStep)}, 0.0}; });
  Output = GateLevel * Level;
}

void TDSPDEnvelope::ReadInputs() {
  SetGate(*Inputs[0]);
  SetDecay(*Inputs[1]);
}

void TDSPDREnvelope::ProcessSample() {
  if (Dirty) Recalculate();
  StepStages(true, [this] { return TEnvContour<1>{{Fall(0, DecayCount, DecayStep)}, 0.0}; });
  Output = GateLevel * Level;
}

void TDSPDREnvelope::ReadInputs() {
  SetGate(*Inputs[0]);
  SetDecay(*Inputs[1]);
  SetRelease(*Inputs[2]);
}

void TDSPDSREnvelope::ProcessSample() {
  if (Dirty) Recalculate();
  StepStages(true,
             [this] { return TEnvContour<1>{{Fall(0, DecayCount, DecayStep, 1.0 - EffSustain)}, EffSustain}; });
  Output = GateLevel * Level;
}

void TDSPDSREnvelope::ReadInputs() {
  SetGate(*Inputs[0]);
  SetDecay(*Inputs[1]);
  SetSustain(*Inputs[2]);
  SetRelease(*Inputs[3]);
}

// ---- TDSPEnvelopeEx / TDSPDBDREnvelope --------------------------------------

void TDSPEnvelopeEx::Recalculate() {
  TDSPEnvelope::Recalculate();
  // BreakTime takes no time scale or decay factor, unlike the stages in the base.
  BreakCount = CountOf(Context->SamplesPerMs * BreakTime);
  BreakStep = StepOf(BreakCount);
}

void TDSPEnvelopeEx::SetBreakTime(double ms) {
  if (ms != BreakTime) {
    BreakTime = ms;
    Dirty = true;
  }
}

void TDSPEnvelopeEx::SetBreakLevel(double level) {
  if (level != BreakLevel) {
    BreakLevel = std::clamp(level, 0.0, 1.0);
    Dirty = true;
  }
}

// The first decay stops at the break level and the second falls from where
// it stopped.
void TDSPDBDREnvelope::ProcessSample() {
  if (Dirty) Recalculate();
  StepStages(true, [this] {
    const int32_t d = DecayCount;
    TEnvSegment decay = Fall(0, d, DecayStep);
    // With BreakLevel 0.5 and DecayCount 100, Level reaches 0.5 at Counter 50 and waits there
    // until 100. StepStages stores it in BreakStartLevel, which scales the second fall from 0.5
    // down to 0.
    decay.Floored = true;
    decay.Floor = BreakLevel;
    decay.MarksBreak = true;
    TEnvSegment fall = Fall(d, d + BreakCount, BreakStep);
    fall.Scale = BreakStartLevel;
    return TEnvContour<2>{{decay, fall}, 0.0};
  });
  Output = GateLevel * Level;
}

void TDSPDBDREnvelope::ReadInputs() {
  SetGate(*Inputs[0]);
  SetDecay(*Inputs[1]);
  SetBreakLevel(*Inputs[2]);
  SetBreakTime(*Inputs[3]);
  SetRelease(*Inputs[4]);
}

// ---- TDSPADHADSR -----------------------------------------------------------

TDSPADHADSR::TDSPADHADSR() {
  DelayTime = 0.0;
  FixedGateLevel = 1.0f;
  FixedLevel = true;
  DelayThreshold = 0;
}

#define ZARVO_SETTER(Name, Field, Type) \
  void TDSPADHADSR::Name(Type v) {      \
    if (v != Field) {                   \
      Field = v;                        \
      Dirty = true;                     \
    }                                   \
  }
ZARVO_SETTER(SetDelayTime, DelayTime, double)
ZARVO_SETTER(SetHoldTime, HoldTime, double)
ZARVO_SETTER(SetDecay1Time, Decay1Time, double)
ZARVO_SETTER(SetAttack2Time, Attack2Time, double)
ZARVO_SETTER(SetEnvTimeScale, EnvTimeScale, double)
ZARVO_SETTER(SetReleaseTarget, ReleaseTarget, double)
ZARVO_SETTER(SetReleaseBlend, ReleaseBlend, double)
ZARVO_SETTER(SetDelayGateFraction, DelayGateFraction, float)
ZARVO_SETTER(SetLoopMode, LoopMode, int16_t)
#undef ZARVO_SETTER

void TDSPADHADSR::Recalculate() {
  // Replaces the base calculation without calling it, so a change to the limits of the factors
  // there must be repeated here.
  Dirty = false;
  TimeScale = std::max(TimeScale, 0.0);
  AttackFactor = std::max(AttackFactor, 0.0);
  DelayFactor = std::max(DelayFactor, 0.0);
  DecayFactor = std::max(DecayFactor, 0.0);
  SustainFactor = std::max(SustainFactor, 0.0);
  ReleaseFactor = std::max(ReleaseFactor, 0.0);
  const double t = EnvTimeScale * TimeScale2 * TimeScale;
  const int32_t m = Context->SamplesPerMs;
  EffSustain = std::clamp(SustainLevel * SustainFactor, 0.0, 1.0);
  DelayCount = CountOf(m * DelayTime * t * DelayFactor);
  // ProcessSample moves a whole millisecond per call, and a shorter delay is dropped: 0.5 ms at 48
  // samples per ms gives 24, which becomes 0.
  if (DelayCount < m) DelayCount = 0;
  DelayThreshold = std::max(CountOf(DelayCount * static_cast<double>(DelayGateFraction)), 0);
  GlideCount = CountOf(m * GlideTime * t * AttackFactor);
  GlideStep = GlideCount != 0 ? static_cast<float>(1.0 / GlideCount) : 0.0f;
  AttackCount = CountOf(m * AttackTime * t * AttackFactor);
  if (AttackCount > 0) {
    AttackCount += 1;
    AttackStep = 1.0 / AttackCount;
  } else {
    AttackStep = 0.0;
  }
  HoldCount = CountOf(m * HoldTime * t);
  Decay1Count = CountOf(m * Decay1Time * t);
  Decay1Step = StepOf(Decay1Count);
  Attack2Count = CountOf(m * Attack2Time * t);
  if (Attack2Count > 0) {
    Attack2Count += 2;
    Attack2Step = 1.0 / Attack2Count;
  } else {
    Attack2Step = 0.0;
  }
  DecayCount = CountOf(m * DecayTime * t * DecayFactor);
  DecayStep = StepOf(DecayCount);
  ReleaseCount = CountOf(m * ReleaseTime * t * ReleaseFactor);
  // ReleaseTarget is in samples. With ReleaseBlend 0.25, a count of 4800 and a target of 9600 the
  // result is 3600 + 2400 = 6000. The step must be derived after this.
  ReleaseCount = CountOf((1.0 - ReleaseBlend) * ReleaseCount + ReleaseBlend * ReleaseTarget);
  ReleaseStep = StepOf(ReleaseCount);
  // Ends are running totals, so each segment starts where the one before stops and a stage of
  // length 0 takes no time.
  EndAttack = DelayCount + AttackCount;
  EndHold = EndAttack + HoldCount;
  EndDecay1 = EndHold + Decay1Count;
  EndAttack2 = EndDecay1 + Attack2Count;
  EndDecay2 = EndAttack2 + DecayCount;

  const int mode = LoopMode;
  if (mode >= 5 && mode <= 25) {
    const int16_t limits[] = {1, 2, 3, 4, 8, 16, 32};
    // Modes 5 to 25 come in groups of three: the group selects the limit and the place in it the
    // target. Mode 12 gives index 7 / 3 = 2, so 3 repeats, and 7 % 3 = 1, so back to EndAttack,
    // where the hold begins.
    LoopLimit = limits[(mode - 5) / 3];
    const int which = (mode - 5) % 3;
    LoopTarget = which == 0 ? DelayCount : (which == 1 ? EndAttack : EndHold);
  } else if (mode >= 2 && mode <= 4) {
    // A negative limit means the loop repeats for as long as the gate is open.
    LoopLimit = -1;
    LoopTarget = mode == 2 ? DelayCount : (mode == 3 ? EndAttack : EndHold);
  } else {
    LoopTarget = EndDecay1;
    // These modes return to the second attack: mode 0 never, mode 1 without limit, and mode 29
    // three times.
    LoopLimit = mode == 0 ? 0 : (mode == 1 ? -1 : static_cast<int16_t>(mode - 26));
  }
}

// Past the last segment a loop goes back to its target, as often as the mode
// allows.
void TDSPADHADSR::ProcessSample() {
  if (Dirty) Recalculate();
  const int32_t m = Context->SamplesPerMs;
  const auto open = [this] {
    const double s = EffSustain;
    return TEnvContour<6>{{Hold(0, DelayCount, LegatoStartOn ? LegatoStartLevel : 0.0),
                           Attack(DelayCount, EndAttack, AttackStep), Hold(EndAttack, EndHold, 1.0),
                           Fall(EndHold, EndDecay1, Decay1Step, 1.0 - s),
                           Rise(EndDecay1, EndAttack2, Attack2Step, s, 1.0 - s),
                           Fall(EndAttack2, EndDecay2, DecayStep, 1.0 - s)},
                          s, EndDecay2};
  };
  // The test for 5 makes sure the last segment ran in this call. Once the limit is used up,
  // Counter stays at or beyond EndDecay2, no segment runs and the level rests at the sustain.
  if (StepStages(true, open, m) == 5 && Counter >= EndDecay2) {
    if (LoopLimit < 0 || LoopCounter < LoopLimit) Counter = LoopTarget;
    // Stops at the largest 16-bit value, so an endless loop cannot wrap the counter to negative.
    if (LoopCounter < INT16_MAX) ++LoopCounter;
  }
}
