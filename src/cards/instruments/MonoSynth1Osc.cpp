/*
 * Renders a one-voice subtractive synth from a single pool voice. Parameter changes become
 * ready-to-use numbers as they arrive, so the sample loop looks up no parameters. ProcessAudio
 * runs the envelope for the whole block, then cuts the block into runs that end where a control
 * update falls due; ControlUpdate refreshes pitch, filter and gain between runs. Each run takes
 * oscillator, shaper, filter, gain and envelope through one loop compiled per waveform. The phase
 * waits in the voice's LegatoValue between blocks and ControlCounter carries an unfinished
 * millisecond over, so control timing does not hang on the block size.
 */
#include "cards/instruments/MonoSynth1Osc.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamValueText.h"

namespace MonoSynth1Osc {

using namespace monocard;

// The Wave parameter goes up to 32, so 4 to 32 all read as Noise, in step with the default cases
// of WaveValue and ProcessAudio.
const char* WaveName(int32_t wave) {
  switch (wave) {
    case 0: return "Saw";
    case 1: return "Sine";
    case 2: return "Square";
    case 3: return "Triangle";
    default: return "Noise";
  }
}

std::unique_ptr<TDSPPLuginX> TMonoSynth1Osc::Create(TDSPRateContext* context) { return MakePooledCard<TMonoSynth1Osc>(context); }

TMonoSynth1Osc::TMonoSynth1Osc() : TIdentifiedCard(TUnitCardSetup{}) {
  UseParamPagesEditor(*this);
  LegatoOn = true;
  OutputTrim = 0.38;  // a note at full velocity reached full scale
}

void TMonoSynth1Osc::DeclareParams() {
  TSynthLayerCard::DeclareParams();
  static constexpr TParamRow kRows[] = {
      {.Index = kAttack, .Name = "Attack", .Description = "Envelope attack time", .Kind = TParamKind::Number,
       .Unit = TParamUnit::Ms, .Min = 0, .Max = 8096, .Default = 1},
      {.Index = kDecay, .Name = "Decay", .Description = "Envelope decay time", .Kind = TParamKind::Number,
       .Unit = TParamUnit::Ms, .Min = 0, .Max = 8096, .Default = 256},
      SustainRow(kSustain, 110),
      {.Index = kRelease, .Name = "Release", .Description = "Envelope release time", .Kind = TParamKind::Number,
       .Unit = TParamUnit::Ms, .Min = 0, .Max = 8096, .Default = 512},
      {.Index = kWave, .Name = "Wave", .Description = "Waveform type", .Kind = TParamKind::Number,
       .Unit = TParamUnit::Choice, .Min = 0, .Max = 32, .Default = 0},
      CutoffRow(kCutoff, TParamKind::CutoffKhz, 50, 22050, 2048),
      QRow(kQ, TParamKind::PercentOfRange, 100),
      EnvAmtRow(kEnvAmt, TParamKind::PercentOfRange200),
      {.Index = kGlide, .Name = "Glide", .Description = "Glide time in milliseconds", .Kind = TParamKind::Milliseconds,
       .Unit = TParamUnit::Ms, .Min = 0, .Max = 5024, .Default = 100},
      GainRow(kGain, "Master Gain"),
      TuneRow(kTune, "Number of semi-tones by which to adjust the pitch."),
      FineRow(kFine, kFinetuneInCents),
      DistortionRow(kDistortion, TParamKind::PercentOfRange),
      ModAmtRow(kModAmt, TParamKind::SignedPercentOfMax),
      ModSpdRow(kModSpd, TParamKind::PercentOfRange),
      ModRstRow(kModRst),
      BendRangeRow(kBendRange),
      Env1DBRow(kEnv1DB),
  };
  // The rows come first: placing the pages then works on the declared descriptors through
  // Descriptor(i).
  DeclareParamRows(*this, kRows);
  PlaceParamPages(EditorPages(), kParamPagesFirstPanel, ParamPagesWidth(),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
}

std::vector<TParamPage> TMonoSynth1Osc::EditorPages() {
  // The ranges follow the order of the parameter enum, ends included: kCutoff to kEnvAmt takes in
  // kQ. A parameter inserted inside a range turns up on that page. DeclareParams and
  // BuildEditorLayout both use this list, which keeps knob places and layout in agreement.
  return {ParamRangePage("Main", {{kGain, kBendRange}, {kWave, kWave}, {kDistortion, kDistortion}, {kEnv1DB, kEnv1DB}}),
          ParamRangePage("Env", {{kAttack, kRelease}}),
          ParamRangePage("Filter", {{kCutoff, kEnvAmt}, {kModAmt, kModRst}})};
}

TEffectEditorLayout TMonoSynth1Osc::BuildEditorLayout() {
  // Its presets are chosen as on the other mono cards' panels.
  TEffectEditorLayout layout = ParamPagesLayout(*this, GetDisplayName(), EditorPages());
  layout.AddPresetControls();
  return layout;
}

void TMonoSynth1Osc::CtrlChanged(int32_t index) {
  TSynthLayerCard::CtrlChanged(index);
  // ApplyUnitParam does its work inside this condition, and its true ends the call. Of this card's
  // own range only Wave and Env1DB get past it.
  if (index < kGain || index >= kParamCount || ApplyUnitParam(kUnitParams, index)) return;
  const int32_t v = GetParamInt(index);
  if (index == kWave) Waveform = static_cast<int8_t>(v);
  else if (index == kEnv1DB) SelectWave1(static_cast<int16_t>(v));
}

void TMonoSynth1Osc::ControlUpdate(TDSPEnvVoice& v) {
  // A counter of -1 marks an update forced at a block start, with no full millisecond rendered
  // before it, so the note does not age.
  if (ControlCounter != -1) v.Age += Context->SamplesPerMs;
  LfoValue = StepModulator();
  // A straight line from GlideFrom to the note. From 60 to 72 with GlideSamples 4400, age 2200
  // gives 66. With a glide time of 0 the test fails at once and the note's own pitch is used, so
  // GlideStep is not needed.
  double pitch = v.Age < GlideSamples ? v.Age * GlideStep * (v.Note - v.GlideFrom) + v.GlideFrom : v.Note;
  pitch += TuningTotal + BendSemitones;
  v.Pitch = v.Note;
  Filter.SetLowPass(EnvelopeCutoff(v.Env1, LfoValue), Damping, *Context);
  PhaseIncrement = Increment(pitch, *Context);
  VoiceGain = v.TargetAmplitude;
  ControlCounter = 0;
}

namespace {

// Zero counts as negative, but the shapers call this only for values beyond a threshold of at
// least 0, so zero does not reach it.
inline double Sign(double v) { return v > 0 ? 1.0 : -1.0; }

}  // namespace

// One oscillator sample at phase p, in cycles, with the wave fixed at compile time so the sample
// loop has no switch. A Distortion of 0 makes the threshold 1, which the saw, sine and triangle do
// not exceed; 500 makes it 0.5.
template <int8_t W>
[[gnu::always_inline]] inline double TMonoSynth1Osc::Shaped(double p) {
  const double f = p - std::floor(p);
  const double t = ShapeThreshold;
  double v;
  if constexpr (W == 0) {
    v = 2.0 * f - 1.0;
    // Values past the threshold jump to full swing doubled: at threshold 0.5, f = 0.9 gives 0.8
    // and leaves as 2.0.
    if (std::fabs(v) > t) v = 2.0 * Sign(v);
    return v;
  } else if constexpr (W == 1) {
    v = std::sin(kTwoPi * p);
    if (std::fabs(v) > t) v = Sign(v);
    return v;
  } else if constexpr (W == 2) {
    // The upper half bends upwards as the threshold falls: at 0.5, f = 0.6 gives about 1.35. The
    // tangent's argument stays below 1.01, well short of its pole at pi/2.
    return f > 0.5 ? 1.0 + std::tan(f + 0.01) * (1.0 - t) : -1.0;
  } else if constexpr (W == 3) {
    v = f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f;
    if (std::fabs(v) > t) v = Sign(v) - t;
    return v;
  } else {
    // The marker changes at each half cycle, so a new value is drawn twice per cycle and held
    // between. This makes the noise follow the key.
    const uint8_t h = f > 0.5 ? 1 : 2;
    if (h != NoiseHalf) {
      NoiseValue = 2.0 * Random.Next() - 1.0;
      NoiseHalf = h;
    }
    v = NoiseValue;
    // Past the threshold a new magnitude is drawn on every call while the held sign stays, so the
    // number of calls affects the random sequence.
    if (std::fabs(v) > t) v = Sign(v) * Random.Next();
    return v;
  }
}

// For the noise wave a call moves the same held value and generator that the render loop uses.
double TMonoSynth1Osc::WaveValue(double p) {
  switch (Waveform) {
    case 0: return Shaped<0>(p);
    case 1: return Shaped<1>(p);
    case 2: return Shaped<2>(p);
    case 3: return Shaped<3>(p);
    default: return Shaped<4>(p);
  }
}

// count frames from out and env on, between two control updates; the wave
// chosen once, the filter kept in locals. The envelope's curve is read from
// its table and the peak test made in the same loop: the filter's feedback
// sets the pace, and the rest fits beside it.
template <int8_t W>
[[gnu::always_inline]] inline double TMonoSynth1Osc::RenderRunBody(double phase, double* out, const double* env,
                                                                int32_t count) {
  TTwoPole f = Filter;
  const double inc = PhaseIncrement, gain = VoiceGain, limit = PeakLimit;
  const TCurveRoutine curve = CurveRoutines[0];
  const double* table = CurveTable;
  const double g = EnvGate, gInv = EnvGateInv;
  bool over = false;
  // Frames from..from+m, the envelope's value of frame i from envAt(i).
  const auto run = [&](int32_t from, int32_t m, auto envAt) {
    for (int32_t i = from; i < from + m; ++i) {
      const double x = Shaped<W>(phase);
      phase += inc;
      const double y = f.Step(x);
      const double v = gain * y * envAt(i);
      // Written as a negated comparison so that a NaN also counts as over the limit.
      over |= !(std::fabs(v) <= limit);
      out[2 * i] = v;
      out[2 * i + 1] = v;
    }
  };
  if (table) {
    // The table is read at the contour without velocity, which is scaled back in afterwards. With
    // gate 0.5, an envelope of 0.25 looks up 0.5 and the result is halved.
    run(0, count, [&](int32_t i) { return table[CurveTableIndex(env[i] * gInv)] * g; });
  } else if (curve == CurveIdentity) {
    // For a straight curve the division and multiplication by the gate would cancel, so the
    // envelope is used directly.
    run(0, count, [&](int32_t i) { return env[i]; });
  } else {
    // Any other routine: curved a chunk at a time.
    constexpr int32_t kChunk = 64;
    // Fixed stack buffers keep the audio thread from allocating; a run of 96 frames goes through
    // as 64 and 32.
    double contour[kChunk], curvedEnv[kChunk];
    for (int32_t start = 0; start < count; start += kChunk) {
      const int32_t m = std::min(kChunk, count - start);
      for (int32_t i = 0; i < m; ++i) contour[i] = env[start + i] * gInv;
      CurveValues(curve, contour, curvedEnv, m);
      run(start, m, [&](int32_t i) { return curvedEnv[i - start] * g; });
    }
  }
  // Stored before returning, because the next ControlUpdate sets its coefficients on the member
  // and the next run copies it again.
  Filter = f;
  OverLimit = OverLimit || over;
  return phase;
}

template <int8_t W>
double TMonoSynth1Osc::RenderRun(double phase, double* out, const double* env, int32_t count) {
  return RenderRunBody<W>(phase, out, env, count);
}

template <int8_t W>
#if defined(__x86_64__)
__attribute__((target("sse4.1")))
#endif
double TMonoSynth1Osc::RenderRunSse41(double phase, double* out, const double* env, int32_t count) {
  return RenderRunBody<W>(phase, out, env, count);
}

template <int8_t W>
double TMonoSynth1Osc::Run(double phase, double* out, const double* env, int32_t count) {
#if defined(__x86_64__)
  // The processor is asked once per waveform instantiation, and later calls reuse the answer.
  static const bool sse41 = __builtin_cpu_supports("sse4.1");
  if (sse41) return RenderRunSse41<W>(phase, out, env, count);
#endif
  return RenderRun<W>(phase, out, env, count);
}

void TMonoSynth1Osc::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const auto [voice, out, n] = StartBlock(kIdentity.Unit);
  // StartBlock has already cleared the output when there is no sounding voice.
  if (!voice) return;
  TDSPEnvVoice& v = *voice;
  v.Env1.ProcessBlock();
  const double* env = v.Env1.OutputBuffer;
  const int32_t spm = Context->SamplesPerMs;
  PeakLimit = monocard::OutputCeiling(VoiceParams.Level);
  OverLimit = false;
  CurveTable = CurveTableOf(CurveRoutines[0]);
  // Through the dB curve a moderate touch read as a lower level sank some
  // 35 dB under a full one.
  const double gate = v.Env1.GateLevel;
  // A gate of 0 or below, or of 1 and above, falls back to a factor of 1, which also avoids
  // dividing by zero.
  const bool underGate = gate > 0.0 && gate < 1.0;
  EnvGate = underGate ? gate : 1.0;
  EnvGateInv = underGate ? 1.0 / gate : 1.0;
  double phase = v.LegatoValue;
  for (int32_t i = 0; i < n;) {
    if (ControlCounter >= spm) {
      // Dropping whole hundreds of cycles leaves the fraction that shapes the wave untouched and
      // keeps the phase small enough to stay precise.
      v.LegatoValue = WrapHundreds(phase);
      ControlUpdate(v);
      phase = v.LegatoValue;
    }
    // With 44 samples per millisecond, a 64-frame block from counter 0 runs 44 then 20, and the
    // next block starts with the remaining 24. The loop condition keeps n - i at 1 or more, as
    // clamp requires.
    const int32_t run = std::clamp(spm - ControlCounter, 1, n - i);
    switch (Waveform) {
      case 0: phase = Run<0>(phase, out + 2 * i, env + i, run); break;
      case 1: phase = Run<1>(phase, out + 2 * i, env + i, run); break;
      case 2: phase = Run<2>(phase, out + 2 * i, env + i, run); break;
      case 3: phase = Run<3>(phase, out + 2 * i, env + i, run); break;
      default: phase = Run<4>(phase, out + 2 * i, env + i, run); break;
    }
    ControlCounter += run;
    i += run;
  }
  // The phase is saved before FinishBlock, which may end the voice.
  v.LegatoValue = WrapHundreds(phase);
  // The runs tested every sample against the ceiling: clip only when one was over.
  FinishBlock(v, out, n, OverLimit);
}

bool TMonoSynth1Osc::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = 0;
  double v = 0;
  // Without a matching parameter the raw value is shown as a plain number.
  if (!LookupControllerParam(type, number, value, index, v)) {
    text = FormatTwoDecimalsTrimmed(value);
    return true;
  }
  if (index == kWave) {
    text = WaveName(RoundToInt(v));
    return true;
  }
  return TSynthLayerCard::GetParamDisplay(type, number, value, text);
}

}  // namespace MonoSynth1Osc
