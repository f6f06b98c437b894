#include "cards/instruments/MonoNoise2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"

namespace MonoNoise2 {

using namespace monocard;

std::unique_ptr<TDSPPLuginX> TMonoSynth1::Create(TDSPRateContext* context) { return MakePooledCard<TMonoSynth1>(context); }

TMonoSynth1::TMonoSynth1() {
  HasEditor = true;
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
  DefaultNrpnMaps = true;
  RequestedPolyphony = 1;
  PolyphonyChanged = true;
  // The shaped noise swings +-2: a note's attack at full velocity reached
  // 2.6 of full scale.
  OutputTrim = 0.33;
  Line.assign(static_cast<size_t>(kLongestDelayMs * Context->SamplesPerMs + 1), 0.0);
}

void TMonoSynth1::SetRateContext(TDSPRateContext* given) {
  // Grown aside, swapped in under the lock: the render never resizes it.
  const size_t need = static_cast<size_t>(kLongestDelayMs * std::max(1, given ? given->SamplesPerMs : 1) + 1);
  std::vector<double> grown;
  if (need > Line.size()) grown.assign(need, 0.0);
  TSynthcardSynth::SetRateContext(given);
  if (!grown.empty()) {
    TAudioLockGuard lock;
    Line.swap(grown);
    LineRebuildPending = true;
  }
}

void TMonoSynth1::DeclareParams() {
  TSynthcardSynth::DeclareParams();
  auto d = [&](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareParamFloat(75, d(kGain), "Gain", 0, 1000, 0, 1000, 0.0f, 1502.0f, 1.0f, 3, "Master gain");
  DeclareParam(25, d(kTune), "Tune", 0, 0, -36, 36, "Master tune");
  DeclareParam(26, d(kFine), "Fine", 0, 0, -100, 100, "Master fine");
  DeclareTimecents(d(kGlide), "Glide", -7657, 5024, "Glide time in milliseconds");
  DeclareParam(29, d(kBendRange), "Pitchbend Range", 0, 2, 1, 36, "Pitchbend Range in semi-tones. Half up, half down");
  DeclareTimecents(d(kAttack), "Attack", -9173, 9120, "Envelope attack time");
  DeclareTimecents(d(kDecay), "Decay", -2359, 8096, "Envelope decay time");
  DeclareParam(8, d(kSustain), "Sustain", 0, 10, 0, 127, "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.");
  DeclareTimecents(d(kRelease), "Release", -5369, 12192, "Envelope release time");
  DeclareParam(39, d(kFlt), "Flt", 0, 1, 0, 1, "");
  DeclareParam(34, d(kCutoff), "Cutoff", 0, 2048, 10, 16384, "Cutoff Frequency");
  DeclareParam(34, d(kQ), "Q", 0, 25, 1, 1300, "Resonance");
  DeclareParam(27, d(kEnvAmt), "EnvAmt", 0, 0, 0, 200, "Amount of envelope level to apply to cutoff");
  DeclareParam(34, d(kDistortion), "Distortion", 0, 500, 0, 1000, "Distortion Amount");
  DeclareParam(53, d(kModAmt), "ModAmt", 0, 0, -1000, 1000, "Cutoff Modulation Amount");
  DeclareParam(34, d(kModSpd), "ModSpd", 0, 123, 0, 212, "Cutoff Modulation Speed");
  DeclareParam(11, d(kModRst), "ModRst", 0, 0, 0, 1, "Reset cutoff modulator on new note event");
  DeclareParam(25, d(kDeTune2), "DeTune2", 0, 12, -36, 36, "");
  DeclareParam(25, d(kDeTune3), "DeTune3", 0, 19, -36, 36, "");
  DeclareParam(25, d(kDeTune4), "DeTune4", 0, 24, -36, 36, "");
  DeclareParam(53, d(kFbk), "Fbk", 0, 64, -127, 127, "");
  DeclareParam(21, d(kRefeed), "Refeed", 0, 40, 0, 2500, "");
  DeclareParam(21, d(kDelay), "Delay", 0, 90, 1, 2500, "");
  DeclareParam(53, d(kNoiseOut), "NoiseOut", 0, 1000, -1000, 1000, "");
  DeclareParam(11, d(kWhite), "White", 0, 0, 0, 1, "");
  static const struct {
    int32_t Index;
    const char* Caption;
    int32_t Top, Left;
  } kKnobs[] = {{kGain, "Gain", 36, 8},         {kTune, "Tune", 36, 46},         {kFine, "Fine", 36, 84},
                {kGlide, "Glide", 36, 122},     {kBendRange, "Bend*", 36, 160},  {kAttack, "A", 36, 214},
                {kDecay, "D", 36, 252},         {kSustain, "S", 36, 290},        {kRelease, "R", 36, 328},
                {kFlt, "Flt", 102, 8},          {kCutoff, "FltC", 102, 46},      {kQ, "FltQ", 102, 84},
                {kEnvAmt, "FltEnv", 102, 122},  {kDistortion, "Dist", 102, 160}, {kModAmt, "Mod+", 102, 214},
                {kModSpd, "Mod*", 102, 252},    {kModRst, "ModRst", 102, 290},   {kDeTune2, "Tune2", 168, 8},
                {kDeTune3, "Tune3", 168, 46},   {kDeTune4, "Tune4", 168, 84},    {kFbk, "Fbk", 168, 122},
                {kRefeed, "Re+", 168, 160},     {kDelay, "Dly", 168, 214},       {kNoiseOut, "Out", 168, 252},
                {kWhite, "White", 168, 290}};
  for (const auto& k : kKnobs) PlaceKnob(d(k.Index), k.Caption, k.Top, k.Left);
}

TEffectEditorLayout TMonoSynth1::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (HasEditor) {
    AddPageUnderTitle(layout, "MonoNoise2", 260);
    layout.AddPresetControls();
  }
  return layout;
}

void TMonoSynth1::CtrlChanged(int32_t index) {
  TSynthcardSynth::CtrlChanged(index);
  if (index < kGain || index >= kParamCount) return;
  const int32_t i = GetParamInt(index);
  const int32_t spm = Context->SamplesPerMs;
  auto envelopes = [&](auto&& fn) {
    for (auto& voice : Voices)
      if (auto* ev = dynamic_cast<TDSPEnvVoice*>(voice.get())) fn(ev->Env1);
  };
  const double ms = RoundTimecentsToMs(static_cast<float>(i));
  constexpr double kTenth = static_cast<double>(0.1f);
  switch (index) {
    case kGain:
      VoiceParams.Level = static_cast<float>(FaderToGain(i * 0.001));
      NotifyVoices();
      break;
    case kTune:
    case kFine:
      FineTune = GetParamInt(kFine) * 0.01 + GetParamInt(kTune);
      UpdateTuning();
      break;
    case kGlide:
      GlideSamples = static_cast<double>(RoundTimecentsToMs(static_cast<float>(i)) * spm);
      GlideStep = SafeReciprocal(GlideSamples);
      break;
    case kBendRange:
      BendRange = i;
      UpdatePitchBend();
      break;
    case kAttack: envelopes([&](TDSPADSR& e) { e.SetAttack(ms); }); break;
    case kDecay: envelopes([&](TDSPADSR& e) { e.SetDecay(ms); }); break;
    case kRelease: envelopes([&](TDSPADSR& e) { e.SetRelease(ms); }); break;
    case kSustain: envelopes([&](TDSPADSR& e) { e.SetSustain(i * kOver127); }); break;
    case kFlt: FilterMode = static_cast<uint8_t>(i); break;
    case kCutoff: FilterCutoff = i; break;
    case kQ: Damping = 1.3 - i * 0.001; break;
    case kEnvAmt: EnvAmount = i * 0.01; break;
    case kDistortion: ShapeThreshold = 1.0 - i * 0.001; break;
    case kModAmt: ModDepth = 3.0 * i; break;
    case kModSpd: ModIncrement = ModulatorIncrement(i); break;
    case kModRst: ModResetOnNote = i == 1; break;
    case kDeTune2:
    case kDeTune3:
    case kDeTune4: Detune[static_cast<size_t>(index - kDeTune2)] = i; break;
    case kRefeed: RefeedWindow = i * kTenth * spm; break;
    case kDelay:
      // A length that rounds to 0 samples (rates below 6 kHz) keeps one.
      AskedLength = std::max(1, RoundToInt(i * kTenth * spm));
      LineRebuildPending = true;
      break;
    case kFbk: Feedback = i * kOver127; break;
    case kNoiseOut: DryLevel = i * 0.001; break;
    case kWhite: White = i == 1; break;
    default: break;
  }
}

std::unique_ptr<TVoiceBase> TMonoSynth1::CreateVoice(int16_t) {
  auto v = std::make_unique<TDSPEnvVoice>();
  v->Env1.SetUseBuffers(true);
  return v;
}

void TMonoSynth1::InitVoiceNote(int16_t index) {
  TSynthcardSynth::InitVoiceNote(index);
  if (ModResetOnNote) ModPhase = 0.001;
}

void TMonoSynth1::ControlUpdate(TDSPEnvVoice& v) {
  const double previous = ModOutput;
  ModOutput = std::sin(ModPhase) * ModDepth;
  ModPhase = WrapHundreds(ModPhase + ModIncrement);
  v.Env1.ProcessBlock();
  double p = v.Age < GlideSamples ? v.GlideFrom + v.Age * (v.Note - v.GlideFrom) * GlideStep : v.Note;
  p += TuningTotal + 36.0 + BendSemitones;
  v.Pitch = v.Note;
  const double fc = FilterCutoff - (v.Env1.GateLevel - v.Env1.Output) * FilterCutoff * EnvAmount + previous;
  if (FilterMode == 0) Filter.SetLowPass(fc, Damping, *Context);
  else Filter.SetHighPass(fc, Damping, *Context);
  ClockIncrement[0] = PitchIncrement(p, *Context);
  for (size_t k = 0; k < 3; ++k) ClockIncrement[k + 1] = PitchIncrement(p + Detune[k], *Context);
}

void TMonoSynth1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  if (NoiseSeed.Due(RackId)) Random.Seed(monocard::CardSeed(kIdentity.Unit, RackId));
  UpdateVoiceCount();
  BlockHasSound = false;
  TailsOver = true;
  const int32_t n = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  std::memset(out, 0, static_cast<size_t>(2 * n) * sizeof(double));
  if (LineRebuildPending) {
    LineRebuildPending = false;
    Length = std::clamp(AskedLength, 1, static_cast<int32_t>(Line.size()));
    std::fill(Line.begin(), Line.begin() + Length, 0.0);
    Position = 0;
  }
  if (Voices.empty() || Voices[0]->State == kVoiceFree) return;
  auto& v = static_cast<TDSPEnvVoice&>(*Voices[0]);
  BlockHasSound = true;
  ControlUpdate(v);
  const double g = v.TargetAmplitude;
  const double* env = v.Env1.OutputBuffer;
  double* line = Line.data();
  int32_t age = v.Age;
  Phase[0] = v.LegatoValue;
  for (int32_t i = 0; i < n; ++i) {
    double x;
    if (White) {
      x = 2.0 * Random.Next() - 1.0;
    } else {
      double sum = 0;
      for (size_t k = 0; k < 4; ++k) {
        const double f = Phase[k] - std::floor(Phase[k]);
        const uint8_t marker = f > 0.5 ? 0 : 2;
        if (marker != HalfMarker[k]) {
          HeldValue[k] = 2.0 * Random.Next() - 1.0;
          HalfMarker[k] = marker;
        }
        sum += HeldValue[k];
        Phase[k] += ClockIncrement[k];
      }
      x = 0.5 * sum;
    }
    if (std::fabs(x) > ShapeThreshold) x = 2.0 * SignSmallInt(x);
    const double d = Filter.Step(x) * g * env[i];
    const double s = d + line[Position];
    if (RefeedWindow > age) line[Position] = s;
    if (age < INT32_MAX) ++age;
    line[Position] *= Feedback;
    if (++Position >= Length) Position = 0;
    const double o = d * DryLevel + line[Position];
    out[2 * i] = o;
    out[2 * i + 1] = o;
  }
  // Whole hundreds: at the top keys the clocks run several cycles per frame.
  for (double& p : Phase) p = WrapHundreds(p);
  v.LegatoValue = Phase[0];
  v.Age = age;
  if (v.Env1.Finished) EndVoice(v);
  monocard::LimitPeaks(out, 2 * n, monocard::OutputCeiling(VoiceParams.Level));
}

}  // namespace MonoNoise2
