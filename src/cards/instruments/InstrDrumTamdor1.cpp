#include "cards/instruments/InstrDrumTamdor1.h"

#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"

namespace InstrDrumTamdor1 {

using namespace monocard;

namespace {
constexpr double kTwoPiSingle = 6.2831854820251465;
// An empty segment's step is never used; 0 keeps NaN and infinities out of the record.
double StepOver(double amount, double length) { return length > 0 ? amount / length : 0.0; }
}  // namespace

TVUravIzavu::TVUravIzavu() {
  HasEditor = true;
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
  ChainPageBase = kFirstChainPage;
  for (TSlot& s : Slots) s.Drum.SetRateContext(Context);
  Settings.SweepTime = 1.0;
  Settings.Osc2Time = 1.0;
}

void TVUravIzavu::PrepareInitialize() { MapChainSlotsFrom(kFirstChainParam); }

void TVUravIzavu::SetRateContext(TDSPRateContext* given) {
  TSynthCardSynthBase::SetRateContext(given);
  for (TSlot& s : Slots) s.Drum.SetRateContext(Context);
}

void TVUravIzavu::DeclareParams() {
  TSynthCardSynthBase::DeclareParams();
  if (!IsParamIndex(kParamCount - 1)) return;
  auto d = [&](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareParam(75, d(kGain), "Gain", 1, 350, 0, 1502, "Gain");
  static const struct {
    int32_t Index, Kind, Min, Max, Default;
    const char* Name;
    const char* Description;
  } kRows[] = {
      {kStartFrq, 45, 40, 4096, 200, "Start Frq", "Start Frequency in hertz"},
      {kEndFrq, 45, 10, 1024, 44, "End Frq", "End Frequency in hertz"},
      {kFrqDecay, 40, 10, 300, 65, "Frq Decay", "Frequency down speed in milliseconds"},
      {kStartAmp, 34, 0, 32767, 10000, "Start Amp (1)", "Starting Amplitude . Only compatible with 1"},
      {kEndAmp, 34, 0, 32767, 2000, "End Amp (1)", "Ending Amplitude . Only works when compatible is set to 1"},
      {kLength, 40, 10, 500, 110, "Length", "Duration of the note (ms)"},
      {kVolume, 27, 0, 32767, 16383, "Volume", "Volume"},
      {kDecMode, 8, 0, 3, 1, "Dec Mode", "Decrement Mode"},
      {kCompatible, 11, 0, 1, 0, "Compatible(1/2)", "Compatible with version"},
      {kNNf, 8, 0, 1, 0, "NNf", "New Note Function"},
      {kAttackUpTo, 8, 0, 99, 2, "Attack up to (2)", "Attack from 0/100 to x/100. Only for comaptible = 2"},
      {kDecayUpTo, 8, 1, 100, 63, "Decay up to (2)", "Decay from Attack to x/100 . Only for compatible = 2"},
      {kSustainVolume, 8, 0, 100, 55, "Sustain Volume (2)", "Sustain Volume at Decay-End Pos"},
      {kMix, 34, -100, 100, 0, "Drum&&Thump Mix", "Mix of Drum and Thump Signals"},
      {kThumpLength, 40, 1, 60, 10, "Thump Length", "Thump Length"},
      {kThumpFreq, 45, 10, 6000, 187, "Thump Freq", "Thump Frequency"},
      {kReserved, 8, 0, 1, 0, "Reserved", "Do not use"},
  };
  for (const auto& r : kRows) DeclareParam(r.Kind, d(r.Index), r.Name, 1, r.Default, r.Min, r.Max, r.Description);
  PlaceControl(d(kDecMode), 25, kDrumPage, 212, 6, 1, "Dec Mode", 34);
  PlaceControl(d(kCompatible), 25, kDrumPage, 96, 6, 1, "Compat", 34);
  PlaceControl(d(kNNf), 25, kDrumPage, 318, 6, 1, "NNA", 34);
  static const struct {
    int32_t Index;
    const char* Caption;
    int32_t Left;
  } kKnobs[] = {{kGain, "Gain", 8},          {kStartAmp, "StartA", 61},   {kEndAmp, "EndA", 114},
                {kVolume, "XVol", 167},      {kLength, "Len", 220},       {kStartFrq, "StartF", 273},
                {kEndFrq, "EndF", 326},      {kFrqDecay, "F-Dcy", 379},   {kAttackUpTo, "Atk", 432},
                {kDecayUpTo, "Dcy", 485},    {kSustainVolume, "Sus", 538}, {kMix, "Mix", 591},
                {kThumpLength, "ThumpL", 644}, {kThumpFreq, "ThumpF", 697}};
  for (const auto& k : kKnobs) PlaceControl(d(k.Index), 1, kDrumPage, k.Left, 42, 1, k.Caption, 0);
  AddChainSubPresetGroups();
}

TEffectEditorLayout TVUravIzavu::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (!HasEditor) return layout;
  const TEditorPanel title = layout.TitlePanel();
  layout.AddPanel("Drum");
  layout.SetPanelRect(kDrumPage, title.Left, title.Bottom() + 1, title.Width, 94);
  AddChainPages(layout, kDrumPage);
  layout.TitleWidth = 120;
  layout.TitleLeft = title.Width - 122;
  return layout;
}

// Every change of a drum parameter rebuilds the whole record from the
// current values, so it never depends on the order of changes. Segment ends
// are whole samples (the drum compares its sample count with them).
void TVUravIzavu::RecomputeSettings() {
  auto P = [&](int32_t i) { return static_cast<double>(GetParamInt(i)); };
  const double rate = Context->SampleRate;
  DrumNoteRecord& s = Settings;
  const int32_t mix = GetParamInt(kMix);
  double thumpAmplitude;
  if (mix > 0) {
    DrumShare = 100 - mix;
    thumpAmplitude = 32767;
  } else {
    DrumShare = 100;
    thumpAmplitude = (mix + 100) * 327.67;
  }
  const double M = DrumShare;
  s.BaseFactor = P(kStartFrq) * kTwoPiSingle / rate;
  s.SweepTime = P(kFrqDecay) * rate * 0.001;
  s.SweepFactor = StepOver((P(kEndFrq) - P(kStartFrq)) * kTwoPiSingle, rate * s.SweepTime);
  s.SweepMode = static_cast<int16_t>(GetParamInt(kDecMode));
  const double L = std::round(P(kLength) * rate / 1000.0);
  s.ReleaseTime = L;
  if (GetParamInt(kCompatible) == 0) {
    s.AttackEnd = 0;
    s.AttackStep = 0;
    s.InitialLevel = P(kStartAmp) * M / 100.0;
    s.Decay1End = L;
    s.Decay1Step = StepOver((P(kStartAmp) - P(kEndAmp)) * M, 100.0 * L);
    s.Decay2Step = 0;
  } else {
    const double full = M * 327.67;
    if (P(kAttackUpTo) != 0) {
      s.AttackEnd = std::max(1.0, std::round(P(kAttackUpTo) * L / 100.0));
      s.AttackStep = full / s.AttackEnd;
      s.InitialLevel = 0;
    } else {
      s.AttackEnd = 0;
      s.AttackStep = 0;
      s.InitialLevel = full;
    }
    s.Decay1End = P(kAttackUpTo) > P(kDecayUpTo) ? s.AttackEnd + 1 : std::round(P(kDecayUpTo) * L / 100.0);
    const double sustain = P(kSustainVolume) * 3.2767 * M;
    s.Decay1Step = StepOver((327.67 - P(kSustainVolume) * 3.2767) * M, s.Decay1End - s.AttackEnd);
    s.Decay2Step = StepOver(sustain, L - s.Decay1End);
  }
  s.Osc2Time = P(kThumpLength) * rate / 1000.0;
  s.Osc2Level = thumpAmplitude;
  s.Osc2Decrement = StepOver(thumpAmplitude, s.Osc2Time);
  s.Osc2Factor = P(kThumpFreq);
  s.Osc2Rate = Context->SampleRate;
  Volume = P(kVolume) / 32767.0;
}

void TVUravIzavu::CtrlChanged(int32_t index) {
  TSynthCardSynthBase::CtrlChanged(index);
  if (index == kGain) {
    VoiceParams.Level = static_cast<float>(FaderToGain(GetParamValue(kGain) * 0.001));
    NotifyVoices();
  } else if (index >= kStartFrq && index < kReserved && index != kNNf) {
    RecomputeSettings();
  }
}

// Programs from before version 12 have no values for the last two chain parameters.
void TVUravIzavu::UpdateDependentParams(int32_t program, int32_t version) {
  TSynthCardSynthBase::UpdateDependentParams(program, version);
  if (version >= 12) return;
  ResetParamToDefault(program, kParamCount - 2);
  ResetParamToDefault(program, kParamCount - 1);
}

void TVUravIzavu::NoteOn(const TSynthCardEventData& e) {
  for (TSlot& slot : Slots) {
    if (slot.Drum.State != TDrum::dsIdle) continue;
    slot.VelocityFactor = e.Data2 * kOver127;
    slot.Key = e.Data1;
    DrumNoteRecord r = Settings;
    r.Gain = GetParamInt(kCompatible) == 0 ? GetParamInt(kStartAmp) * slot.VelocityFactor / 8388352.0
                                           : Volume * slot.VelocityFactor * 0.00390625;
    slot.Drum.NoteOn(e.Data1, r);
    slot.Drum.Sounding = true;
    return;
  }
}

void TVUravIzavu::NoteOff(const TSynthCardEventData& e) {
  for (TSlot& slot : Slots)
    if (slot.Key == e.Data1 && slot.Drum.State != TDrum::dsIdle) {
      slot.Drum.Release();
      return;
    }
}

bool TVUravIzavu::MaySleep() const {
  for (const TSlot& s : Slots)
    if (s.Drum.State != TDrum::dsIdle) return false;
  return true;
}

void TVUravIzavu::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const int32_t n = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  for (int32_t i = 0; i < 2 * n; ++i) out[i] = 0.0;
  for (int32_t i = 0; i < n; ++i) WorkLeft[i] = WorkRight[i] = 0.0;
  BlockHasSound = false;
  const double gain = VoiceParams.Level;
  for (TSlot& slot : Slots) {
    if (slot.Drum.State == TDrum::dsIdle) continue;
    BlockHasSound = true;
    for (int32_t j = 0; j < n; ++j) {
      const double x = slot.Drum.NextSample() * gain;
      WorkLeft[j] += x;
      WorkRight[j] += x;
    }
    slot.Drum.Sounding = slot.Drum.State != TDrum::dsIdle;
  }
  RenderBlock();
  RenderOutputStage();
  monocard::LimitPeaks(out, 2 * n, monocard::OutputCeiling(VoiceParams.Level));
}

}  // namespace InstrDrumTamdor1
