#include "cards/instruments/MonoSynth1Osc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamValueText.h"

namespace MonoSynth1Osc {

using namespace monocard;

const char* WaveName(int32_t wave) {
  switch (wave) {
    case 0: return "Saw";
    case 1: return "Sine";
    case 2: return "Square";
    case 3: return "Triangle";
    default: return "Noise";
  }
}

std::unique_ptr<TDSPPLuginX> TMonoSynth1::Create(TDSPRateContext* context) { return MakePooledCard<TMonoSynth1>(context); }

TMonoSynth1::TMonoSynth1() {
  UseParamPagesEditor(*this);
  LegatoOn = true;
  RequestedPolyphony = 1;
  PolyphonyChanged = true;
  OutputTrim = 0.38;  // a note at full velocity reached full scale
}

void TMonoSynth1::DeclareParams() {
  TSynthcardSynth::DeclareParams();
  auto d = [&](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareParam(8, d(kAttack), "Attack", 0, 1, 0, 8096, "Envelope attack time");
  DeclareParam(8, d(kDecay), "Decay", 0, 256, 0, 8096, "Envelope decay time");
  DeclareParam(8, d(kSustain), "Sustain", 0, 110, 0, 127, "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.");
  DeclareParam(8, d(kRelease), "Release", 0, 512, 0, 8096, "Envelope release time");
  DeclareParam(8, d(kWave), "Wave", 0, 0, 0, 32, "Waveform type");
  DeclareParam(49, d(kCutoff), "Cutoff", 0, 2048, 50, 22050, "Cutoff Frequency");
  DeclareParam(34, d(kQ), "Q", 0, 100, 1, 1300, "Resonance");
  DeclareParam(27, d(kEnvAmt), "EnvAmt", 0, 0, 0, 200, "Amount of envelope level to apply to cutoff");
  DeclareParam(40, d(kGlide), "Glide", 0, 100, 0, 5024, "Glide time in milliseconds");
  DeclareParamFloat(75, d(kGain), "Gain", 0, 1000, 0, 1000, 0.0f, 1502.0f, 1.0f, 3, "Master Gain");
  DeclareParam(25, d(kTune), "Tune", 0, 0, -36, 36, "Number of semi-tones by which to adjust the pitch.");
  DeclareParam(26, d(kFine), "Fine", 0, 0, -100, 100, "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )");
  DeclareParam(34, d(kDistortion), "Distortion", 0, 500, 0, 1000, "Distortion Amount");
  DeclareParam(53, d(kModAmt), "ModAmt", 0, 0, -1000, 1000, "Cutoff Modulation Amount");
  DeclareParam(34, d(kModSpd), "ModSpd", 0, 123, 0, 212, "Cutoff Modulation Speed");
  DeclareParam(11, d(kModRst), "ModRst", 0, 0, 0, 1, "Reset cutoff modulator on new note event");
  DeclareParam(29, d(kBendRange), "Pitchbend Range", 0, 2, 1, 36, "Pitchbend Range in semi-tones. Half up, half down");
  DeclareParam(11, d(kEnv1DB), "Env1DB", 0, 1, 0, 1,
               "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled "
               "level. Use DBLog for more natural sounding instrument.");
  PlaceParamPages(EditorPages(), kParamPagesFirstPanel, ParamPagesWidth(),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
}

std::vector<TParamPage> TMonoSynth1::EditorPages() {
  return {ParamRangePage("Main", {{kGain, kBendRange}, {kWave, kWave}, {kDistortion, kDistortion}, {kEnv1DB, kEnv1DB}}),
          ParamRangePage("Env", {{kAttack, kRelease}}),
          ParamRangePage("Filter", {{kCutoff, kEnvAmt}, {kModAmt, kModRst}})};
}

TEffectEditorLayout TMonoSynth1::BuildEditorLayout() { return ParamPagesLayout(*this, GetDisplayName(), EditorPages()); }

void TMonoSynth1::CtrlChanged(int32_t index) {
  TSynthcardSynth::CtrlChanged(index);
  if (index < kGain || index >= kParamCount) return;
  const int32_t v = GetParamInt(index);
  auto envelopes = [&](auto&& f) {
    for (auto& voice : Voices)
      if (auto* ev = dynamic_cast<TDSPEnvVoice*>(voice.get())) f(ev->Env1);
  };
  switch (index) {
    case kGain:
      VoiceParams.Level = static_cast<float>(FaderToGain(GetParamValue(kGain) * 0.001));
      NotifyVoices();
      break;
    case kTune:
    case kFine:
      FineTune = GetParamInt(kTune) + GetParamInt(kFine) * 0.01;
      UpdateTuning();
      break;
    case kGlide:
      GlideSamples = static_cast<double>(v) * Context->SamplesPerMs;
      GlideStep = SafeReciprocal(GlideSamples);
      break;
    case kBendRange:
      BendRange = v;
      UpdatePitchBend();
      break;
    case kAttack: envelopes([&](TDSPADSR& e) { e.SetAttack(v); }); break;
    case kDecay: envelopes([&](TDSPADSR& e) { e.SetDecay(v); }); break;
    case kRelease: envelopes([&](TDSPADSR& e) { e.SetRelease(v); }); break;
    case kSustain: envelopes([&](TDSPADSR& e) { e.SetSustain(v * kOver127); }); break;
    case kWave: Waveform = static_cast<int8_t>(v); break;
    case kCutoff: FilterCutoff = v; break;
    case kQ: Damping = 1.3 - v * 0.001; break;
    case kEnvAmt: EnvAmount = v * 0.01; break;
    case kDistortion: ShapeThreshold = 1.0 - v * 0.001; break;
    case kModAmt: LfoDepth = 3.0 * v; break;
    case kModSpd: LfoIncrement = ModulatorIncrement(v); break;
    case kModRst: LfoResetOnNote = v == 1; break;
    case kEnv1DB: SelectWave1(static_cast<int16_t>(v)); break;
    default: break;
  }
}

std::unique_ptr<TVoiceBase> TMonoSynth1::CreateVoice(int16_t) {
  auto v = std::make_unique<TDSPEnvVoice>();
  v->Env1.SetUseBuffers(true);
  ControlCounter = -1;
  return v;
}

void TMonoSynth1::InitVoiceNote(int16_t index) {
  TSynthcardSynth::InitVoiceNote(index);
  if (LfoResetOnNote) {
    LfoPhase = 0.001;
    ControlCounter = -1;
  }
}

void TMonoSynth1::ControlUpdate(TDSPEnvVoice& v) {
  if (ControlCounter != -1) v.Age += Context->SamplesPerMs;
  LfoValue = LfoDepth != 0 ? std::sin(LfoPhase) * LfoDepth : 0.0;  // no modulator, no sine
  LfoPhase = WrapHundreds(LfoPhase + LfoIncrement);
  double pitch = v.Age < GlideSamples ? v.Age * GlideStep * (v.Note - v.GlideFrom) + v.GlideFrom : v.Note;
  pitch += TuningTotal + BendSemitones;
  v.Pitch = v.Note;
  const double c = FilterCutoff - (v.Env1.GateLevel - v.Env1.Output) * FilterCutoff * EnvAmount + LfoValue;
  Filter.SetLowPass(c, Damping, *Context);
  PhaseIncrement = Increment(pitch, *Context);
  VoiceGain = v.TargetAmplitude;
  ControlCounter = 0;
}

namespace {

inline double Sign(double v) { return v > 0 ? 1.0 : -1.0; }

}  // namespace

template <int8_t W>
[[gnu::always_inline]] inline double TMonoSynth1::Shaped(double p) {
  const double f = p - std::floor(p);
  const double t = ShapeThreshold;
  double v;
  if constexpr (W == 0) {
    v = 2.0 * f - 1.0;
    if (std::fabs(v) > t) v = 2.0 * Sign(v);
    return v;
  } else if constexpr (W == 1) {
    v = std::sin(kTwoPi * p);
    if (std::fabs(v) > t) v = Sign(v);
    return v;
  } else if constexpr (W == 2) {
    return f > 0.5 ? 1.0 + std::tan(f + 0.01) * (1.0 - t) : -1.0;
  } else if constexpr (W == 3) {
    v = f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f;
    if (std::fabs(v) > t) v = Sign(v) - t;
    return v;
  } else {
    const uint8_t h = f > 0.5 ? 1 : 2;
    if (h != NoiseHalf) {
      NoiseValue = 2.0 * Random.Next() - 1.0;
      NoiseHalf = h;
    }
    v = NoiseValue;
    if (std::fabs(v) > t) v = Sign(v) * Random.Next();
    return v;
  }
}

double TMonoSynth1::WaveValue(double p) {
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
[[gnu::always_inline]] inline double TMonoSynth1::RenderRunBody(double phase, double* out, const double* env,
                                                                int32_t count) {
  TTwoPole f = Filter;
  const double inc = PhaseIncrement, gain = VoiceGain, limit = PeakLimit;
  const TCurveRoutine curve = CurveRoutines[0];
  const double* table = CurveTable;
  bool over = false;
  // Frames from..from+m, the envelope's value of frame i from envAt(i).
  const auto run = [&](int32_t from, int32_t m, auto envAt) {
    for (int32_t i = from; i < from + m; ++i) {
      const double x = Shaped<W>(phase);
      phase += inc;
      const double y = f.Step(x);
      const double v = gain * y * envAt(i);
      over |= !(std::fabs(v) <= limit);
      out[2 * i] = v;
      out[2 * i + 1] = v;
    }
  };
  if (table) {
    run(0, count, [&](int32_t i) { return table[CurveTableIndex(env[i])]; });
  } else if (curve == CurveIdentity) {
    run(0, count, [&](int32_t i) { return env[i]; });
  } else {
    // Any other routine: curved a chunk at a time.
    constexpr int32_t kChunk = 64;
    double curvedEnv[kChunk];
    for (int32_t start = 0; start < count; start += kChunk) {
      const int32_t m = std::min(kChunk, count - start);
      CurveValues(curve, env + start, curvedEnv, m);
      run(start, m, [&](int32_t i) { return curvedEnv[i - start]; });
    }
  }
  Filter = f;
  OverLimit = OverLimit || over;
  return phase;
}

template <int8_t W>
double TMonoSynth1::RenderRun(double phase, double* out, const double* env, int32_t count) {
  return RenderRunBody<W>(phase, out, env, count);
}

template <int8_t W>
#if defined(__x86_64__)
__attribute__((target("sse4.1")))
#endif
double TMonoSynth1::RenderRunSse41(double phase, double* out, const double* env, int32_t count) {
  return RenderRunBody<W>(phase, out, env, count);
}

template <int8_t W>
double TMonoSynth1::Run(double phase, double* out, const double* env, int32_t count) {
#if defined(__x86_64__)
  static const bool sse41 = __builtin_cpu_supports("sse4.1");
  if (sse41) return RenderRunSse41<W>(phase, out, env, count);
#endif
  return RenderRun<W>(phase, out, env, count);
}

void TMonoSynth1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  if (NoiseSeed.Due(RackId)) Random.Seed(monocard::CardSeed(kIdentity.Unit, RackId));
  UpdateVoiceCount();
  BlockHasSound = false;
  TailsOver = true;
  const int32_t n = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  if (Voices.empty() || Voices[0]->State == kVoiceFree) {
    std::memset(out, 0, static_cast<size_t>(2 * n) * sizeof(double));
    return;
  }
  auto& v = static_cast<TDSPEnvVoice&>(*Voices[0]);
  BlockHasSound = true;
  if (ControlCounter == -1) ControlUpdate(v);
  v.Env1.ProcessBlock();
  const double* env = v.Env1.OutputBuffer;
  const int32_t spm = Context->SamplesPerMs;
  PeakLimit = monocard::OutputCeiling(VoiceParams.Level);
  OverLimit = false;
  CurveTable = CurveTableOf(CurveRoutines[0]);
  double phase = v.LegatoValue;
  for (int32_t i = 0; i < n;) {
    if (ControlCounter >= spm) {
      v.LegatoValue = WrapHundreds(phase);
      ControlUpdate(v);
      phase = v.LegatoValue;
    }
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
  v.LegatoValue = WrapHundreds(phase);
  if (v.Env1.Finished) {
    ControlCounter = -1;
    EndVoice(v);
  }
  // The runs tested every sample against the ceiling: clip only when one was over.
  if (OverLimit) monocard::LimitPeaks(out, 2 * n, PeakLimit);
}

bool TMonoSynth1::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = 0;
  double v = 0;
  if (!LookupControllerParam(type, number, value, index, v)) {
    text = FormatTwoDecimalsTrimmed(value);
    return true;
  }
  if (index == kWave) {
    text = WaveName(RoundToInt(v));
    return true;
  }
  return TSynthcardSynth::GetParamDisplay(type, number, value, text);
}

}  // namespace MonoSynth1Osc
