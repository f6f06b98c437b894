#include "cards/instruments/MonoFMSynth1Osc.h"

#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"

namespace MonoFMSynth1Osc {

using namespace monocard;

TMonoSynth1::TMonoSynth1() {
  HasEditor = true;
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
  LegatoOn = true;
  OutputTrim = 0.28;  // a note at full velocity reached full scale
  Record.Envelope.ShareRateContext();
  Record.Envelope.SetUseBuffers(true);
  Record.Envelope.SetRateContext(Context);
  KillAllVoices();
}

void TMonoSynth1::SetRateContext(TDSPRateContext* given) {
  TSynthcardSynth::SetRateContext(given);
  Record.Envelope.SetRateContext(Context);
}

void TMonoSynth1::DeclareParams() {
  TSynthcardSynth::DeclareParams();
  auto d = [&](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  auto fader = [&](int32_t i, const char* name, const char* desc) {
    DeclareParamFloat(75, d(i), name, 0, 0, -1000, 1000, -1502.0f, 1502.0f, 1.0f, 3, desc);
  };
  DeclareTimecents(d(kGlide), "Glide", -3986, 5024, "Glide time in milliseconds");
  DeclareParamFloat(75, d(kGain), "Gain", 0, 1000, 0, 1000, 0.0f, 1502.0f, 1.0f, 3,
                    "Master gain , useful for faint instruments that need lots of volume");
  DeclareParam(25, d(kTune), "Tune", 0, 0, -36, 36, "Master tune, saves lots of manual transposing");
  DeclareParam(26, d(kFine), "Fine", 0, 0, -100, 100, "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )");
  DeclareParam(29, d(kBendRange), "Pitchbend Range", 0, 2, 1, 36, "Pitchbend Range in semi-tones. Half up, half down");
  DeclareTimecents(d(kAttack), "Attack", -11959, 8096, "Envelope attack time");
  DeclareTimecents(d(kDecay), "Decay", -2359, 10144, "Envelope decay time");
  DeclareParam(8, d(kSustain), "Sustain", 0, 110, 0, 127, "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.");
  DeclareTimecents(d(kRelease), "Release", -1159, 12192, "Envelope release time");
  DeclareParam(49, d(kCutoff), "Cutoff", 0, 2048, 50, 22050, "Cutoff Frequency");
  DeclareParam(59, d(kQ), "Q", 0, 100, 1, 1300, "Resonance");
  DeclareParam(83, d(kEnvAmt), "EnvAmt", 0, 0, 0, 200, "Amount of envelope level to apply to cutoff");
  DeclareParam(59, d(kDistortion), "Distortion", 0, 500, 0, 1000, "Distortion Amount");
  DeclareParam(60, d(kModAmt), "ModAmt", 0, 0, -1000, 1000, "Cutoff Modulation Amount");
  DeclareParam(59, d(kModSpd), "ModSpd", 0, 123, 0, 212, "Cutoff Modulation Speed");
  DeclareParam(11, d(kModRst), "ModRst", 0, 0, 0, 1, "Reset cutoff modulator on new note event");
  DeclareParam(60, d(kModModAmt), "ModModAmt", 0, 0, -1000, 1000, "Cutoff ModModulation Amount");
  DeclareParam(59, d(kModModSpd), "ModModSpd", 0, 123, 0, 212, "Cutoff ModModulation Speed");
  DeclareParam(11, d(kModModRst), "ModModRst", 0, 0, 0, 1, "Reset cutoff ModModulator on new note event");
  fader(kMod1Amt, "Mod1Amt", "Modulation Amount");
  fader(kMod2Amt, "Mod2Amt", "Modulation Amount");
  fader(kMod3Amt, "Mod3Amt", "Modulation Amount");
  fader(kMod1ModAmt, "Mod1ModAmt", "Modulation Modulation Amount");
  fader(kMod2ModAmt, "Mod2ModAmt", "Modulation Modulation Amount");
  fader(kMod3ModAmt, "Mod3ModAmt", "Modulation Modulation Amount");
  DeclareParam(11, d(kEnv1DB), "Env1DB", 0, 1, 0, 1,
               "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled "
               "level. Use DBLog for more natural sounding instrument.");
  static const struct {
    int32_t Index;
    const char* Caption;
    int32_t Top, Left;
  } kKnobs[] = {{kGain, "Gain", 36, 8},          {kTune, "Tune", 36, 46},          {kFine, "Fine", 36, 84},
                {kGlide, "Glide", 36, 122},      {kBendRange, "Bend*", 36, 160},   {kAttack, "A", 36, 214},
                {kDecay, "D", 36, 252},          {kSustain, "S", 36, 290},         {kRelease, "R", 36, 328},
                {kEnv1DB, "DB", 36, 366},        {kCutoff, "FltC", 102, 8},        {kQ, "FltQ", 102, 46},
                {kEnvAmt, "FltEnv", 102, 84},    {kDistortion, "Dist", 102, 122},  {kModAmt, "Mod+", 102, 176},
                {kModSpd, "Mod*", 102, 218},     {kModRst, "ModRst", 102, 260},    {kModModAmt, "Mod++", 102, 302},
                {kModModSpd, "Mod+*", 102, 344}, {kModModRst, "Mod+Rst", 102, 386}, {kMod1Amt, "Mod1+", 168, 8},
                {kMod2Amt, "Mod2+", 168, 52},    {kMod3Amt, "Mod3+", 168, 96},     {kMod1ModAmt, "Mod1++", 168, 140},
                {kMod2ModAmt, "Mod2++", 168, 184}, {kMod3ModAmt, "Mod3++", 168, 228}};
  for (const auto& k : kKnobs) PlaceKnob(d(k.Index), k.Caption, k.Top, k.Left);
}

TEffectEditorLayout TMonoSynth1::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (HasEditor) {
    AddPageUnderTitle(layout, "MonoFM", 260);
    layout.AddPresetControls();
  }
  return layout;
}

void TMonoSynth1::CtrlChanged(int32_t index) {
  TSynthcardSynth::CtrlChanged(index);
  if (index < kGain || index >= kParamCount) return;
  const int32_t v = GetParamInt(index);
  const double f = GetParamValue(index);
  const double ms = RoundTimecentsToMs(static_cast<float>(v));
  TDSPADSR& env = Record.Envelope;
  switch (index) {
    case kGain: MasterGain = FaderToGain(f * 0.001); break;
    case kTune:
    case kFine:
      FineTune = GetParamInt(kTune) + GetParamInt(kFine) * 0.01;
      UpdateTuning();
      break;
    case kGlide:
      GlideSamples = ms * Context->SamplesPerMs;
      GlideStep = SafeReciprocal(GlideSamples);
      break;
    case kBendRange:
      BendRange = v;
      UpdatePitchBend();
      break;
    case kAttack: env.SetAttack(ms); break;
    case kDecay: env.SetDecay(ms); break;
    case kRelease: env.SetRelease(ms); break;
    case kSustain: env.SetSustain(v * kOver127); break;
    case kCutoff: FilterCutoff = v; break;
    case kQ: Damping = 1.3 - v * 0.001; break;
    case kEnvAmt: EnvAmount = v * 0.01; break;
    case kDistortion: ShapeThreshold = 1.0 - v * 0.001; break;
    case kModAmt: LfoDepth = 3.0 * v; break;
    case kModSpd: LfoIncrement = ModulatorIncrement(v); break;
    case kModModSpd: ModLfoIncrement = ModulatorIncrement(v); break;
    case kModRst: LfoResetOnNote = v == 1; break;
    case kModModRst: ModLfoResetOnNote = v == 1; break;
    case kMod1Amt: ModAmount1 = FaderToGain(f * 0.001); break;
    case kMod2Amt: ModAmount2 = FaderToGain(f * 0.001); break;
    case kMod3Amt: ModAmount3 = FaderToGain(f * 0.001); break;
    case kMod1ModAmt: ModModAmount1 = FaderToGain(f * 0.001); break;
    case kMod2ModAmt: ModModAmount2 = FaderToGain(f * 0.001); break;
    case kMod3ModAmt: ModModAmount3 = FaderToGain(f * 0.001); break;
    case kModModAmt: ModLfoDepth = v * 0.001; break;
    case kEnv1DB: SelectWave1(static_cast<int16_t>(v)); break;
    default: break;
  }
}

void TMonoSynth1::NoteOn(const TSynthCardEventData& e) {
  FMVoiceRecord& r = Record;
  const bool legato = LegatoOn && r.State == kVoiceSounding;
  r.Velocity = e.Data2 * kOver127;
  if (!legato) {
    r.Envelope.Finished = false;
    r.Envelope.Trigger(r.Velocity);
    r.Phase = 0.001;
  }
  r.State = kVoiceSounding;
  r.GlideStart = r.Pitch;
  r.Note = e.Data1;
  if (r.GlideStart == -1000) {
    r.GlideStart = r.Note;
    r.Pitch = r.Note;
  }
  if (LfoResetOnNote) LfoPhase = 0.001;
  if (ModLfoResetOnNote) ModLfoPhase = 0.001;
  ControlCounter = -1;
  r.Age = 0;
}

void TMonoSynth1::NoteOff(const TSynthCardEventData& e) {
  FMVoiceRecord& r = Record;
  if (r.State != kVoiceSounding || r.Note != e.Data1) return;
  r.Envelope.Release();
  r.State = kVoiceReleasing;
}

void TMonoSynth1::KillAllVoices() {
  FMVoiceRecord& r = Record;
  r.State = kVoiceFree;
  r.Age = 0;
  r.Envelope.Release();
  r.Note = 48;
  r.GlideStart = 48.0;
  r.Pitch = -1000.0;
}

void TMonoSynth1::ControlUpdate() {
  FMVoiceRecord& r = Record;
  if (ControlCounter != -1) r.Age += Context->SamplesPerMs;
  const double l1 = std::sin(LfoPhase) * LfoDepth;
  LfoPhase = WrapHundreds(LfoPhase + LfoIncrement);
  const double l2 = std::sin(ModLfoPhase) * ModLfoDepth;
  ModLfoPhase = WrapHundreds(ModLfoPhase + ModLfoIncrement);
  BlockHasSound = true;
  r.Envelope.ProcessBlock();
  double p = r.Age < GlideSamples ? r.Age * GlideStep * (r.Note - r.GlideStart) + r.GlideStart : r.Note;
  p += TuningTotal + BendSemitones;
  r.Pitch = r.Note;
  const double c = FilterCutoff - (r.Envelope.GateLevel - r.Envelope.Output) * FilterCutoff * EnvAmount + l1;
  Filter.SetLowPass(c, Damping, *Context);
  r.PhaseIncrement = PitchIncrement(p, *Context);
  r.Gain = r.Velocity * MasterGain;
  const double e0 = r.Envelope.OutputBuffer[0];
  const double l2e = l2 * e0;
  r.ModIndex1 = e0 * ModAmount1 + l2e * ModModAmount1;
  r.ModIndex2 = e0 * ModAmount2 + l2e * ModModAmount2;
  r.ModIndex3 = e0 * ModAmount3 + l2e * ModModAmount3;
  ControlCounter = 0;
}

void TMonoSynth1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  BlockHasSound = false;
  TailsOver = true;
  const int32_t n = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  std::memset(out, 0, static_cast<size_t>(2 * n) * sizeof(double));
  FMVoiceRecord& r = Record;
  if (r.State == kVoiceFree) return;
  if (ControlCounter == -1) ControlUpdate();
  BlockHasSound = true;
  const int32_t spm = Context->SamplesPerMs;
  const TCurveRoutine curve = CurveRoutines[0];
  double p = r.Phase;
  for (int32_t i = 0; i < n; ++i) {
    if (ControlCounter >= spm) {
      r.Phase = WrapHundreds(p);
      ControlUpdate();
      p = r.Phase;
    }
    ++ControlCounter;
    const double s1 = std::sin(kTwoPi * p);
    const double s2 = std::sin(kTwoPi * (p + r.ModIndex1 * s1));
    const double s3 = std::sin(kTwoPi * (p + r.ModIndex2 * s2));
    double v = std::sin(kTwoPi * (p + r.ModIndex3 * s3));
    p += r.PhaseIncrement;
    if (std::fabs(v) > ShapeThreshold) v = 2.0 * SignSmallInt(v);
    const double y = Filter.Step(v);
    double e = r.Envelope.OutputBuffer[i];
    curve(e);
    const double o = r.Gain * y * e;
    out[2 * i] = o;
    out[2 * i + 1] = o;
  }
  r.Phase = WrapHundreds(p);
  if (r.Envelope.Finished) {
    r.State = kVoiceFree;
    ControlCounter = -1;
  }
  monocard::LimitPeaks(out, 2 * n, monocard::OutputCeiling(MasterGain));
}

}  // namespace MonoFMSynth1Osc
