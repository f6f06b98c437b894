#include "cards/instruments/Fenwald1.h"

#include <algorithm>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/PluginMenus.h"

namespace Fenwald1 {

namespace {
constexpr double k001 = 0.0010000000474974513;
TDSPMonoSynthVoice2Osc* Voice2(TVoiceBase* v) { return dynamic_cast<TDSPMonoSynthVoice2Osc*>(v); }
}  // namespace

std::unique_ptr<TDSPPLuginX> TKT852::Create(TDSPRateContext* context) { return MakePooledCard<TKT852>(context); }

TKT852::TKT852() {
  WavePairs = {{kOsc1Wave, kOsc1Bank}, {kOsc2Wave, kOsc2Bank}};
  PresetCategoryFlags = kPresetCategoriesMono;
}

void TKT852::CreatePages(TEffectEditorLayout& l) {
  Osc1Page = l.AddPanel("Oscillator1", PageContainer);
  Osc2Page = l.AddPanel("Oscillator2", PageContainer);
}

void TKT852::ArrangePages(TEffectEditorLayout& l) {
  // The LFO page's bottom row sits under its column ("To Osc Mix" takes the
  // column's last row): that row of pages is taller, and the editor with it.
  constexpr int32_t kRow = kLfoTallPage;
  l.Height += kRow - 92;
  l.Panels[0].Height = l.Height;
  TMonoSynthModBase::ArrangePages(l);
  const TEditorPanel main = l.Panel(MainPage);
  l.SetPanelRect(Osc1Page, main.Left, main.Bottom() + 2, 138, kRow);
  const TEditorPanel o1 = l.Panel(Osc1Page);
  l.SetPanelRect(Osc2Page, o1.Right() + 2, o1.Top, 138, kRow);
  l.SetPanelRect(FilterPage, l.Panel(Osc2Page).Right() + 2, o1.Top, 162, kRow);
  l.SetPanelRect(LfoPage, l.Panel(FilterPage).Right() + 2, o1.Top, 236, kRow);
  l.SetPanelRect(VolEnvPage, o1.Left, o1.Bottom() + 2, 244, 90);
  const TEditorPanel ve = l.Panel(VolEnvPage);
  l.SetPanelRect(ModEnvPage, ve.Right() + 2, ve.Top, l.Panel(LfoPage).Right() - ve.Right() - 2, 90);
}

void TKT852::DeclareParams() {
  TMonoSynthVEBase::DeclareParams();
  if (!IsParamIndex(kParamCount - 1)) return;
  auto d = [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareParam(59, d(kOscMix), "OscMix", 0, 500, 0, 1000, "Osc Mix");
  DeclareParam(75, d(kModEnvToOscMix), "ModEnvToOscMix", 0, 0, -1000, 1000, "");
  DeclareParam(75, d(kModLfoToOscMix), "ModLFOToOscMix", 0, 0, -1000, 1000, "");
  PlaceControl(d(kOscMix), 1, MainPage, 380, 20, 1, "OscMix", 0);
  PlaceControl(d(kModEnvToOscMix), 23, ModEnvPage, 352, 60, 0, "To Osc Mix", 34);
  PlaceControl(d(kModLfoToOscMix), 23, LfoPage, 184, 74, 0, "To Osc Mix", 34);
  PlaceLfoRowClearOfColumn(false);
  const int32_t pages[2] = {Osc1Page, Osc2Page};
  const int32_t defaults[2] = {49, 73};
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t b = kOsc1Coarse + 4 * k;
    const std::string n = "Osc" + std::to_string(k + 1);
    DeclareParam(8, d(b), n + "Coarse", 0, 0, -60, 60, "Coarse tuning in semitones");
    DeclareParam(8, d(b + 1), n + "Fine", 0, 0, -100, 100, "Fine tune in cents");
    DeclareParam(108, d(b + 2), n + "Wave", 0, defaults[k], 0, 255, "Selects which Waveform to generate.");
    DeclareParam(83, d(b + 3), n + "Amp", 0, 1000, -2000, 2000, "");
    DeclareParam(107, d(kOsc1Bank + k), n + "Bank", 0, 0, 0, 256, "Osc wavebank select.");
    PlaceControl(d(b), 1, pages[k], 46, 50, 1, "Crs", 0);
    PlaceControl(d(b + 1), 1, pages[k], 88, 50, 1, "Fine", 0);
    PlaceControl(d(b + 2), 25, pages[k], 74, 2, 1, "", 0);
    PlaceControl(d(b + 3), 1, pages[k], 4, 50, 1, "Amp", 0);
    PlaceControl(d(kOsc1Bank + k), 25, pages[k], 74, 19, 1, "", 0);
  }
  DeclareEnvContGroup(kEnvCont);
}

void TKT852::InitControllerMap(TParamCtrlMap& map) {
  TMonoSynthVEBase::InitControllerMap(map);
  for (int32_t p : {kOscMix, kModEnvToOscMix, kModLfoToOscMix})
    AddMappings(map, ctrlkind::kNRPN, kTargetParameter, p, p + 1);
}

std::unique_ptr<TVoiceBase> TKT852::CreateVoice(int16_t) { return std::make_unique<TDSPMonoSynthVoice2Osc>(); }

void TKT852::CtrlChanged(int32_t index) {
  TMonoSynthVEBase::CtrlChanged(index);
  if (index < kOscMix || index >= kParamCount || !IsParamIndex(index)) return;
  if (ApplyEnvContGroup(kEnvCont, index)) return;
  const int32_t v = GetParamInt(index);
  auto osc = [](TDSPMonoSynthVoice2Osc& x, int k) -> TDSPOscillator& { return k == 0 ? x.Osc2 : x.Osc3; };
  switch (index) {
    case kOscMix: MixAmount = v * k001; return;
    case kModEnvToOscMix: EnvToMix = FaderToGain(v * k001); return;
    case kModLfoToOscMix: LfoToMix = FaderToGain(v * k001); return;
    case kOsc1Bank: case kOsc2Bank: {
      const int k = index - kOsc1Bank;
      SetBankOnVoices([&](TVoiceBase& x) -> TDSPOscillator* {
        auto* o = Voice2(&x);
        return o ? &osc(*o, k) : nullptr;
      }, v);
      return;
    }
    default: break;
  }
  const int k = (index - kOsc1Coarse) / 4, r = (index - kOsc1Coarse) % 4;
  const int32_t b = kOsc1Coarse + 4 * k;
  if (r < 2) {
    (k == 0 ? Osc1Tuning : Osc2Tuning) = GetParamInt(b + 1) * 0.01 + GetParamInt(b);
    return;
  }
  for (auto& p : Voices)
    if (auto* x = Voice2(p.get())) {
      if (r == 2) osc(*x, k).SetWave(GetParamInt(index));
      else osc(*x, k).SetAmplitude(GetParamInt(index) * k001);
    }
}

void TKT852::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  if (WaveRefresh) {
    WaveRefresh = false;
    RefreshParamControls(kOsc1Wave, kOsc2Wave);
  }
  bool rendered = false;
  double* b1 = Scratch(0);
  double* b2 = Scratch(1);
  for (int32_t i = 0; i < VoicesInUse && i < static_cast<int32_t>(Voices.size()); ++i) {
    auto* v = static_cast<TDSPMonoSynthVoice2Osc*>(Voices[static_cast<size_t>(i)].get());
    if (v->State == kVoiceFree) continue;
    UpdateModEnvelope(*v);
    v->Osc2.SetPitch(std::clamp(Osc1Tuning + VoicePitch, 0.0, 120.0));
    v->Osc3.SetPitch(std::clamp(Osc2Tuning + VoicePitch, 0.0, 120.0));
    const double m = std::clamp((CcValue(70) + LfoToMix) * LFOValue + MixAmount + EnvToMix * ModEnvValue, 0.0, 1.0);
    v->Osc2.ProcessBuffer(b1);
    v->Osc3.ProcessBuffer(b2);
    SmoothBlock(b1, b2, m);
    if (rendered) OutputNextVoice(*v, b1);
    else OutputFirstVoice(*v, b1);
    rendered = true;
  }
  FinishBlock(rendered);
}

void TKT852::UpdateDependentParams(int32_t program, int32_t version) {
  TMonoSynthVEBase::UpdateDependentParams(program, version);
  if (version < 12) ResetInProgram(program, {kOsc1Bank, kOsc2Bank});
  if (version < 19) ResetInProgram(program, {81, 74, 75, 76, 77, 78, 79, 80});
  if (version <= 26) ResetInProgram(program, {78});
}

void TKT852::ApplyRandomProfile(TRandomProfile& p) {
  RandomizeEnvelopeOf(p, p.ModEnvKind, kMsModEnvAttack, kMsModEnvDecay, kMsModEnvRelease, kMsModEnvSustain);
  RandomizeEnvelopeOf(p, p.VolEnvKind, kVeAttack, kVeDecay, kVeRelease, kVeSustain);
  RandomizeOscillator(*this, kOsc1Amp, -1, kOsc1Fine, kOsc1Coarse, kOsc1Bank, kOsc1Wave, p.Settings, 0);
  RandomizeOscillator(*this, kOsc2Amp, -1, kOsc2Fine, kOsc2Coarse, kOsc2Bank, kOsc2Wave, p.Settings, 0);
}

}  // namespace Fenwald1
