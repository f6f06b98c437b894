/*
 * Plays a mono synth with one oscillator per voice. CtrlChanged turns parameter integers into a
 * shared tuning value and into wave, bank, amplitude and attack settings on the pooled voices.
 * ProcessAudio combines that tuning with the current voice pitch and renders the sounding voices
 * one after another through a single scratch buffer. Declaration, change handling and program
 * upgrades refer to the same index numbers, so a moved index has to be followed through each of
 * them.
 */
#include "cards/instruments/KT719.h"

#include <algorithm>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamRow.h"
#include "plugin/PluginMenus.h"

namespace KT719 {

namespace {
// Turns stored thousandths into factors. It is single-precision 0.001 widened to double, so 1000
// becomes about 1.0000000475 rather than exactly 1.
constexpr double k001 = 0.0010000000474974513;
}

std::unique_ptr<TDSPPLuginX> TKT719::Create(TDSPRateContext* context) { return MakePooledCard<TKT719>(context); }

TKT719::TKT719() {
  WavePairs = {{kOsc1Wave, kOsc1Bank}};
  PresetCategoryFlags = kPresetCategoriesMono;
}

void TKT719::CreatePages(TEffectEditorLayout& l) {
  OscPage = l.AddPanel("Oscillator1", PageContainer);
  VolEnvPage = l.AddPanel("Volume Envelope", PageContainer);
}

// Each rectangle is built from panels already placed, so a panel must be set before it is read
// back. With the oscillator panel's left edge at 0, the filter spans 140 to 302 and the LFO 304 to
// 540; the volume envelope ends at 120, so the modulation envelope starts at 122 and is 540 - 120
// - 2 = 418 wide, flush with the LFO.
void TKT719::ArrangePages(TEffectEditorLayout& l) {
  TMonoSynthModBase::ArrangePages(l);
  const TEditorPanel main = l.Panel(MainPage);
  l.SetPanelRect(OscPage, main.Left, main.Bottom() + 2, 138, 92);
  const TEditorPanel osc = l.Panel(OscPage);
  l.SetPanelRect(FilterPage, osc.Right() + 2, osc.Top, 162, 92);
  l.SetPanelRect(LfoPage, l.Panel(FilterPage).Right() + 2, osc.Top, 236, 92);
  l.SetPanelRect(VolEnvPage, osc.Left, osc.Bottom() + 2, 120, 90);
  const TEditorPanel ve = l.Panel(VolEnvPage);
  l.SetPanelRect(ModEnvPage, ve.Right() + 2, ve.Top, l.Panel(LfoPage).Right() - ve.Right() - 2, 90);
}

void TKT719::DeclareParams() {
  TMonoSynthModBase::DeclareParams();
  // This is the highest index among the rows, so when it is not valid none of them are declared.
  if (!IsParamIndex(kVolEnvAttack)) return;
  const int32_t v = VolEnvPage, o = OscPage;
  const TParamRow rows[] = {
      {.Index = kVolEnvRlsScale, .Name = "VolEnvRlsScale", .Kind = TParamKind::Thousandths, .Min = 0, .Max = 4000,
       .Default = 1000, .Control = kControlKnob, .Panel = v, .X = 52, .Y = 36, .Caption = "VE-Rls%"},
      {.Index = kOsc1Coarse, .Name = "Osc1Coarse", .Description = "Coarse tuning in semitones",
       .Kind = TParamKind::Number, .Min = -60, .Max = 60, .Default = 0,
       .Control = kControlKnob, .Panel = o, .X = 46, .Y = 50, .Caption = "Crs"},
      {.Index = kOsc1Fine, .Name = "Osc1Fine", .Description = "Fine tune in cents", .Kind = TParamKind::Number,
       .Min = -100, .Max = 100, .Default = 0, .Control = kControlKnob, .Panel = o, .X = 88, .Y = 50, .Caption = "Fine"},
      {.Index = kOsc1Wave, .Name = "Osc1Wave", .Description = "Selects which Waveform to generate.",
       .Kind = TParamKind::XspWaveform, .Min = 0, .Max = 255, .Default = 49,
       .Control = kControlValueList, .Panel = o, .X = 74, .Y = 2},
      {.Index = kOsc1Amp, .Name = "Osc1Amp", .Kind = TParamKind::Thousandths, .Min = -2000, .Max = 2000,
       .Default = 1000, .Control = kControlKnob, .Panel = o, .X = 4, .Y = 50, .Caption = "Amp"},
      {.Index = kOsc1Bank, .Name = "Osc1Bank", .Description = "Osc wavebank select.",
       .Kind = TParamKind::InstrumentClass, .Min = 0, .Max = 256, .Default = 0,
       .Control = kControlValueList, .Panel = o, .X = 74, .Y = 19},
      {.Index = kVolEnvAttack, .Name = "VolEnvAttack", .Kind = TParamKind::Timecents, .Min = -13160, .Max = 12000,
       .Default = RoundMsToTimecents(4), .Control = kControlKnob, .Panel = v, .X = 12, .Y = 36, .Caption = "A"},
  };
  DeclareParamRows(*this, rows);
  // Indices 60 to 67 fall between the rows above and belong to this group; CtrlChanged passes them
  // to ApplyEnvContGroup.
  DeclareEnvContGroup(kEnvCont);
}

std::unique_ptr<TVoiceBase> TKT719::CreateVoice(int16_t) {
  auto v = std::make_unique<TDSPMonoSynthVoice1Osc>();
  // The fixed volume envelope: 4 ms attack, full sustain, 100 ms release, linear.
  TEnvStages& e = v->AmpEnv;
  // The declared default of kVolEnvAttack is the same 4 ms, so the two have to change together.
  e.Stage(1).SetLength(4);
  e.Stage(2).SetLength(0);
  e.Stage(3).SetLength(1);
  e.SetLevelScale(1.0f);
  e.Stage(5).SetLength(100);
  e.SetStageMode(0);
  e.Recalculate();
  return v;
}

void TKT719::CtrlChanged(int32_t index) {
  TMonoSynthModBase::CtrlChanged(index);
  if (index < kVolEnvRlsScale || index > kVolEnvAttack || !IsParamIndex(index)) return;
  if (ApplyEnvContGroup(kEnvCont, index)) return;
  const int32_t v = GetParamInt(index);
  auto each = [this](auto&& f) {
    for (auto& p : Voices)
      if (auto* voice = dynamic_cast<TDSPMonoSynthVoice1Osc*>(p.get())) f(*voice);
  };
  switch (index) {
    case kVolEnvRlsScale:
      // A value of 1500 gives a factor near 1.5. The nested call sends the modulation envelope's
      // release through the handler again, so the new factor is applied without that knob moving.
      VolumeReleaseFactor = v * k001;
      CtrlChanged(kMsModEnvRelease);
      break;
    // Both parts are read whichever one changed: coarse 7 with fine -50 gives 6.5 semitones.
    case kOsc1Coarse: case kOsc1Fine: OscTuning = GetParamInt(kOsc1Fine) * 0.01 + GetParamInt(kOsc1Coarse); break;
    case kOsc1Wave: each([&](TDSPMonoSynthVoice1Osc& x) { x.Osc2.SetWave(GetParamInt(index)); }); break;
    case kOsc1Amp: each([&](TDSPMonoSynthVoice1Osc& x) { x.Osc2.SetAmplitude(GetParamInt(index) * k001); }); break;
    case kOsc1Bank:
      // The callback names the oscillator that takes the bank and returns null for a voice of
      // another type.
      SetBankOnVoices([](TVoiceBase& x) -> TDSPOscillator* {
        auto* o = dynamic_cast<TDSPMonoSynthVoice1Osc*>(&x);
        return o ? &o->Osc2 : nullptr;
      }, v);
      break;
    case kVolEnvAttack:
      each([&](TDSPMonoSynthVoice1Osc& x) {
        // Only the first stage's length follows the parameter; Recalculate comes after it, as in
        // CreateVoice.
        x.AmpEnv.Stage(1).SetLength(RoundTimecentsToMs(static_cast<float>(GetParamInt(index))));
        x.AmpEnv.Recalculate();
      });
      break;
    default: break;
  }
}

void TKT719::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  if (WaveRefresh) {
    // Cleared before the refresh, so a request raised meanwhile survives until the next block.
    WaveRefresh = false;
    RefreshParamControls(kOsc1Wave);
  }
  bool rendered = false;
  double* block = Scratch(0);
  for (int32_t i = 0; i < VoicesInUse && i < static_cast<int32_t>(Voices.size()); ++i) {
    // The unchecked cast relies on CreateVoice making no other voice type.
    auto* v = static_cast<TDSPMonoSynthVoice1Osc*>(Voices[static_cast<size_t>(i)].get());
    if (v->State == kVoiceFree) continue;
    UpdateModEnvelope(*v);
    // Tuning 7 on a voice pitch of 118 would give 125 and is held at 120.
    v->Osc2.SetPitch(std::clamp(OscTuning + VoicePitch, 0.0, 120.0));
    v->Osc2.ProcessBuffer(block);
    // The choice depends on what has been rendered in this block, not on i, because free voices at
    // the front are skipped. The voice must be output before the next one overwrites the scratch
    // block.
    if (rendered) OutputNextVoice(*v, block);
    else OutputFirstVoice(*v, block);
    rendered = true;
  }
  FinishBlock(rendered);
}

// The steps accumulate: a program of version 11 passes through each of them, version 20 only
// resets index 64, and version 27 is left as the base class made it.
void TKT719::UpdateDependentParams(int32_t program, int32_t version) {
  TMonoSynthModBase::UpdateDependentParams(program, version);
  if (version < 12) ResetInProgram(program, {kOsc1Bank});
  if (version < 19) ResetInProgram(program, {68, 67, 60, 61, 62, 63, 64, 65, 66});
  if (version <= 26) ResetInProgram(program, {64});
}

void TKT719::ApplyRandomProfile(TRandomProfile& p) {
  RandomizeEnvelopeOf(p, p.ModEnvKind, kMsModEnvAttack, kMsModEnvDecay, kMsModEnvRelease, kMsModEnvSustain);
  p.Settings.PSelectors = 1.0f;
  RandomizeOscillator(*this, kOsc1Amp, -1, kOsc1Fine, kOsc1Coarse, kOsc1Bank, kOsc1Wave, p.Settings, 0);
}

}  // namespace KT719
