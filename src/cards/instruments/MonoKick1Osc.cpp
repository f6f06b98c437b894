#include "cards/instruments/MonoKick1Osc.h"

#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"

namespace MonoKick1Osc {

using namespace monocard;

std::unique_ptr<TDSPPLuginX> TMonoSynth1::Create(TDSPRateContext* context) { return MakePooledCard<TMonoSynth1>(context); }

TMonoSynth1::TMonoSynth1() {
  HasEditor = true;
  // The clip holds only the positive peaks: what it cuts off leaves an offset.
  OutputDcBlock = true;
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
  RequestedPolyphony = 1;
  PolyphonyChanged = true;
}

void TMonoSynth1::SetRateContext(TDSPRateContext* given) {
  TSynthcardSynth::SetRateContext(given);
  ControlCounter = -1;
}

void TMonoSynth1::DeclareParams() {
  TSynthcardSynth::DeclareParams();
  auto d = [&](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareParamFloat(75, d(kGain), "Gain", 0, 1000, 0, 1000, 0.0f, 1502.0f, 1.0f, 3, "Master gain");
  DeclareParam(25, d(kTune), "Tune", 0, 0, -36, 36, "Master tune");
  DeclareParam(26, d(kFine), "Fine", 0, 0, -100, 100, "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )");
  PlaceKnob(d(kGain), "Gain", 36, 8);
  PlaceKnob(d(kTune), "Tune", 36, 46);
  PlaceKnob(d(kFine), "Fine", 36, 84);
  DeclareTimecents(d(kAttack), "Attack", -11959, 8096, "Envelope attack time");
  DeclareTimecents(d(kDecay), "Decay", -2359, 8096, "Envelope decay time");
  DeclareParam(8, d(kSustain), "Sustain", 0, 110, 0, 127, "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.");
  DeclareTimecents(d(kRelease), "Release", -1159, 8096, "Envelope release time");
  PlaceKnob(d(kAttack), "A", 36, 138);
  PlaceKnob(d(kDecay), "D", 36, 176);
  PlaceKnob(d(kSustain), "S", 36, 214);
  PlaceKnob(d(kRelease), "R", 36, 252);
  DeclareParamFloat(72, d(kFrqDecay), "FrqDecay", 0, -4373, 1, 4096, -13160.0f, 12000.0f, 1.0f, 1, "");
  DeclareParam(25, d(kFrqStart), "FrqStart", 0, 12, -36, 36, "");
  DeclareParam(25, d(kFrqEnd), "FrqEnd", 0, -12, -36, 36, "");
  PlaceKnob(d(kFrqDecay), "FrqDcy", 36, 306);
  PlaceKnob(d(kFrqStart), "Frq1", 36, 350);
  PlaceKnob(d(kFrqEnd), "Frq2", 36, 394);
  DeclareParam(59, d(kDistortion), "Distortion", 0, 500, 0, 1000, "Distortion Amount");
  DeclareParamFloat(75, d(kMod1Amt), "Mod1Amt", 0, 1000, -1024, 1024, 0.0f, 1502.0f, 1.0f, 3, "Mod");
  DeclareParamFloat(75, d(kMod2Amt), "Mod2Amt", 0, 1000, -1024, 1024, 0.0f, 1502.0f, 1.0f, 3, "Mod");
  PlaceKnob(d(kDistortion), "Dist", 36, 448);
  PlaceKnob(d(kMod1Amt), "M1Amt", 36, 492);
  PlaceKnob(d(kMod2Amt), "M2Amt", 36, 536);
}

TEffectEditorLayout TMonoSynth1::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (HasEditor) {
    AddPageUnderTitle(layout, "MonoKick", 80);
    layout.AddPresetControls();
  }
  return layout;
}

void TMonoSynth1::CtrlChanged(int32_t index) {
  TSynthcardSynth::CtrlChanged(index);
  if (index < kGain || index >= kParamCount) return;
  const double f = GetParamValue(index);
  const int32_t i = GetParamInt(index);
  auto envelopes = [&](auto&& fn) {
    for (auto& voice : Voices)
      if (auto* ev = dynamic_cast<TDSPEnvVoice*>(voice.get())) fn(ev->Env1);
  };
  const double ms = RoundTimecentsToMs(static_cast<float>(f));
  switch (index) {
    case kGain:
      VoiceParams.Level = static_cast<float>(FaderToGain(f * 0.001));
      NotifyVoices();
      break;
    case kTune:
    case kFine:
      FineTune = GetParamInt(kTune) + GetParamInt(kFine) * 0.01;
      UpdateTuning();
      break;
    case kAttack: envelopes([&](TDSPADSR& e) { e.SetAttack(ms); }); break;
    case kDecay: envelopes([&](TDSPADSR& e) { e.SetDecay(ms); }); break;
    case kRelease: envelopes([&](TDSPADSR& e) { e.SetRelease(ms); }); break;
    case kSustain: envelopes([&](TDSPADSR& e) { e.SetSustain(i * kOver127); }); break;
    case kFrqStart: SweepStart = f; break;
    case kFrqEnd: SweepEnd = f; break;
    case kFrqDecay:
      SweepLength = static_cast<double>(RoundTimecentsToMs(static_cast<float>(i))) * Context->SamplesPerMs;
      SweepStep = SafeReciprocal(SweepLength);
      break;
    case kDistortion: ShapeThreshold = 1.0 - i * 0.001; break;
    case kMod1Amt: ModAmount1 = FaderToGain(f * 0.001); break;
    case kMod2Amt: ModAmount2 = FaderToGain(f * 0.001); break;
    default: break;
  }
}

std::unique_ptr<TVoiceBase> TMonoSynth1::CreateVoice(int16_t) {
  auto v = std::make_unique<TDSPEnvVoice>();
  v->Env1.SetUseBuffers(true);
  return v;
}

void TMonoSynth1::ControlUpdate(TDSPEnvVoice& v) {
  if (ControlCounter != -1) v.Age += Context->SamplesPerMs;
  v.Env1.ProcessBlock();
  const double s = v.Age < SweepLength ? SweepStart + v.Age * SweepStep * (SweepEnd - SweepStart) : SweepEnd;
  const double p = s + TuningTotal + v.Note + BendSemitones;
  v.Pitch = v.Note;
  PhaseIncrement = PitchIncrement(p, *Context);
  const double e0 = v.Env1.OutputBuffer[0];
  ModIndex1 = e0 * ModAmount1;
  ModIndex2 = e0 * ModAmount2;
  ControlCounter = 0;
}

void TMonoSynth1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  BlockHasSound = false;
  TailsOver = true;
  const int32_t n = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  std::memset(out, 0, static_cast<size_t>(2 * n) * sizeof(double));
  if (Voices.empty() || Voices[0]->State == kVoiceFree) return;
  auto& v = static_cast<TDSPEnvVoice&>(*Voices[0]);
  BlockHasSound = true;
  if (ControlCounter == -1) ControlUpdate(v);
  const int32_t spm = Context->SamplesPerMs;
  const double g = v.TargetAmplitude;
  double q = v.LegatoValue;
  for (int32_t i = 0; i < n; ++i) {
    if (ControlCounter >= spm) {
      v.LegatoValue = q;
      ControlUpdate(v);
    }
    ++ControlCounter;
    const double s1 = std::sin(kTwoPi * q);
    const double s2 = std::sin(kTwoPi * (q + ModIndex1 * s1));
    double x = std::sin(kTwoPi * (q + ModIndex2 * s2));
    q = WrapHundreds(q + PhaseIncrement);
    if (x > ShapeThreshold) x = ShapeThreshold;
    const double o = g * x * v.Env1.OutputBuffer[i];
    out[2 * i] = o;
    out[2 * i + 1] = o;
  }
  v.LegatoValue = q;
  if (v.Env1.Finished) {
    ControlCounter = -1;
    EndVoice(v);
  }
  monocard::LimitPeaks(out, 2 * n, monocard::OutputCeiling(VoiceParams.Level));
}

}  // namespace MonoKick1Osc
