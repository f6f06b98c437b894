#include "cards/instruments/MonoPerc1Osc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"

namespace MonoPerc1Osc {

using namespace monocard;

std::unique_ptr<TDSPPLuginX> TMonoSynth1::Create(TDSPRateContext* context) { return MakePooledCard<TMonoSynth1>(context); }

TMonoSynth1::TMonoSynth1() {
  HasEditor = true;
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
  DefaultNrpnMaps = true;
  RequestedPolyphony = 1;
  PolyphonyChanged = true;
}

void TMonoSynth1::DeclareParams() {
  TSynthcardSynth::DeclareParams();
  auto d = [&](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareParamFloat(75, d(kGain), "Gain", 0, 1000, 0, 1000, 0.0f, 1502.0f, 1.0f, 3, "Master gain");
  DeclareParam(25, d(kTune), "Tune", 0, 0, -36, 36, "Master tune");
  DeclareParam(26, d(kFine), "Fine", 0, 0, -100, 100, "Master fine");
  DeclareTimecents(d(kGlide), "Glide", -3986, 5024, "Glide time in milliseconds");
  DeclareParam(29, d(kBendRange), "Pitchbend Range", 0, 2, 1, 36, "Pitchbend Range in semi-tones. Half up, half down");
  DeclareTimecents(d(kAttack), "Attack", -11959, 9120, "Envelope attack time");
  DeclareTimecents(d(kDecay), "Decay", -2359, 8096, "Envelope decay time");
  DeclareParam(8, d(kSustain), "Sustain", 0, 110, 0, 127, "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.");
  DeclareTimecents(d(kRelease), "Release", -1159, 12192, "Envelope release time");
  DeclareParam(39, d(kFlt), "Flt", 0, 0, 0, 1, "");
  DeclareParam(59, d(kCutoff), "Cutoff", 0, 500, 10, 16384, "Cutoff Frequency");
  DeclareParam(59, d(kQ), "Q", 0, 100, 1, 1300, "Resonance");
  DeclareParam(46, d(kEnvAmt), "EnvAmt", 0, 0, 0, 200, "Amount of envelope level to apply to cutoff");
  DeclareParam(59, d(kDistortion), "Distortion", 0, 500, 0, 1000, "Distortion Amount");
  DeclareParam(60, d(kModAmt), "ModAmt", 0, 0, -1000, 1000, "Cutoff Modulation Amount");
  DeclareParam(59, d(kModSpd), "ModSpd", 0, 123, 0, 212, "Cutoff Modulation Speed");
  DeclareParam(11, d(kModRst), "ModRst", 0, 0, 0, 1, "Reset cutoff modulator on new note event");
  static const struct {
    int32_t Index;
    const char* Caption;
    int32_t Top, Left;
  } kKnobs[] = {{kGain, "Gain", 36, 8},      {kTune, "Tune", 36, 46},     {kFine, "Fine", 36, 84},
                {kGlide, "Glide", 36, 122},  {kBendRange, "Bend*", 36, 160}, {kAttack, "A", 36, 214},
                {kDecay, "D", 36, 252},      {kSustain, "S", 36, 290},    {kRelease, "R", 36, 328},
                {kFlt, "Flt", 102, 8},       {kCutoff, "FltC", 102, 46},  {kQ, "FltQ", 102, 84},
                {kEnvAmt, "FltEnv", 102, 122}, {kDistortion, "Dist", 102, 160}, {kModAmt, "Mod+", 102, 214},
                {kModSpd, "Mod*", 102, 252}, {kModRst, "ModRst", 102, 290}};
  for (const auto& k : kKnobs) PlaceKnob(d(k.Index), k.Caption, k.Top, k.Left);
}

TEffectEditorLayout TMonoSynth1::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (HasEditor) AddPageUnderTitle(layout, "MonoNoise", 182);
  return layout;
}

void TMonoSynth1::CtrlChanged(int32_t index) {
  TSynthcardSynth::CtrlChanged(index);
  if (index < kGain || index >= kParamCount) return;
  const int32_t i = GetParamInt(index);
  auto envelopes = [&](auto&& fn) {
    for (auto& voice : Voices)
      if (auto* ev = dynamic_cast<TDSPEnvVoice*>(voice.get())) fn(ev->Env1);
  };
  const double ms = RoundTimecentsToMs(static_cast<float>(i));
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
      GlideSamples = RoundToInt(TimecentsToMs(GetParamValue(kGlide)) * Context->SamplesPerMs);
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
    case kModAmt: ModDepth = GetParamValue(kModAmt) * 3.0; break;
    case kModSpd: ModIncrement = ModulatorIncrement(i); break;
    case kModRst: ModResetOnNote = i == 1; break;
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
  if (ModResetOnNote) ModPhase = 0.001;
  ControlCounter = -1;
}

void TMonoSynth1::ControlUpdate(TDSPEnvVoice& v) {
  const double previous = ModOutput;
  ModOutput = ModDepth != 0 ? std::sin(ModPhase) * ModDepth : 0.0;  // no modulator, no sine
  ModPhase = WrapHundreds(ModPhase + ModIncrement);
  v.Env1.ProcessBlock();
  double p = v.Age < GlideSamples ? v.GlideFrom + v.Age * (v.Note - v.GlideFrom) * GlideStep : v.Note;
  p += TuningTotal + 36.0 + BendSemitones;
  v.Pitch = v.Note;
  const double fc = FilterCutoff - (v.Env1.GateLevel - v.Env1.Output) * FilterCutoff * EnvAmount + previous;
  if (FilterMode == 0) Filter.SetLowPass(fc, Damping, *Context);
  else Filter.SetHighPass(fc, Damping, *Context);
  ClockIncrement = Increment(p + 24.0, *Context);
  ControlCounter = 0;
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
  const int32_t spm = Context->SamplesPerMs;
  const double g = v.TargetAmplitude;
  const double limit = monocard::OutputCeiling(VoiceParams.Level);
  bool over = false;  // a sample beyond the ceiling, tested as it is written
  double phase = v.LegatoValue;
  // Runs between two control updates, the generator's state in locals (the
  // output stores could otherwise alias it and force a reload per sample).
  for (int32_t i = 0; i < n;) {
    const int32_t run = std::min(n - i, std::max(1, spm - ControlCounter));
    TTwoPole f = Filter;
    double held = HeldValue;
    uint8_t half = HalfMarker;
    const double inc = ClockIncrement, threshold = ShapeThreshold;
    const double* env = v.Env1.OutputBuffer + i;
    double* o = out + 2 * i;
    for (int32_t k = 0; k < run; ++k) {
      const double fr = phase - std::floor(phase);
      const uint8_t marker = fr > 0.5 ? 0 : 2;
      if (marker != half) {
        held = 2.0 * Random.Next() - 1.0;
        half = marker;
      }
      double x = held;
      phase += inc;
      if (std::fabs(x) > threshold) x = x > 0 ? 2.0 : -2.0;
      const double y = f.Step(x) * g * env[k];
      over |= !(std::fabs(y) <= limit);
      o[2 * k] = y;
      o[2 * k + 1] = y;
    }
    Filter = f;
    HeldValue = held;
    HalfMarker = half;
    i += run;
    ControlCounter += run;
    if (ControlCounter >= spm) {
      v.LegatoValue = phase;
      ControlUpdate(v);
    }
  }
  // Whole hundreds: at the top keys the clock runs several cycles per frame.
  v.LegatoValue = WrapHundreds(phase);
  v.Age += n;
  if (v.Env1.Finished) {
    ControlCounter = -1;
    EndVoice(v);
  }
  if (over) monocard::LimitPeaks(out, 2 * n, limit);
}

}  // namespace MonoPerc1Osc
