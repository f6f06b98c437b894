#include "cards/instruments/Trevanik2.h"

#include <algorithm>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"

namespace Trevanik2 {

namespace {
constexpr double k001 = 0.0010000000474974513;
}

std::unique_ptr<TDSPPLuginX> TTrevanik2::Create(TDSPRateContext* context) { return MakePooledCard<TTrevanik2>(context); }

TTrevanik2::TTrevanik2() {
  WavePairs = {{kOsc1Wave, kOsc1Bank}, {kOsc2Wave, kOsc2Bank}};
  OutputDcBlock = true;  // the exciters' waves fill the strings with an offset that the averaging keeps
  OutputTrim = 3.5;      // the two strings' crossfade left a held note near -50 dBFS
}

void TTrevanik2::CreatePages(TEffectEditorLayout& l) {
  Osc1Page = l.AddPanel("Oscillator1", PageContainer);
  Osc2Page = l.AddPanel("Oscillator2", PageContainer);
}

void TTrevanik2::ArrangePages(TEffectEditorLayout& l) {
  TMonoSynthModBase::ArrangePages(l);
  l.Panels.at(static_cast<size_t>(PageContainer)).Height = 436;
  const TEditorPanel main = l.Panel(MainPage);
  l.SetPanelRect(Osc1Page, main.Left, main.Bottom() + 2, 280, 92);
  const TEditorPanel o1 = l.Panel(Osc1Page);
  l.SetPanelRect(Osc2Page, o1.Right() + 2, o1.Top, 280, 92);
  l.SetPanelRect(FilterPage, o1.Left, o1.Bottom() + 2, 162, 112);
  const TEditorPanel f = l.Panel(FilterPage);
  l.SetPanelRect(LfoPage, f.Right() + 2, f.Top, 496, 112);
  l.SetPanelRect(VolEnvPage, o1.Left, f.Bottom() + 2, 244, 102);
  const TEditorPanel ve = l.Panel(VolEnvPage);
  l.SetPanelRect(ModEnvPage, ve.Right() + 2, ve.Top, l.Panel(LfoPage).Right() - ve.Right() - 2, 102);
}

void TTrevanik2::DeclareParams() {
  TMonoSynthVEBase::DeclareParams();
  if (!IsParamIndex(kParamCount - 1)) return;
  auto d = [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareParam(59, d(kOscMix), "OscMix", 0, 500, 0, 1000, "Osc Mix");
  DeclareParam(75, d(kModEnvToOscMix), "ModEnvToOscMix", 0, 0, -1000, 1000, "");
  DeclareParam(75, d(kModLfoToOscMix), "ModLFOToOscMix", 0, 0, -1000, 1000, "");
  DeclareParam(75, d(kModEnvToDetune), "ModEnvToDetune", 0, 0, -1000, 1000, "");
  DeclareParam(75, d(kModLfoToDetune), "ModLFOToDetune", 0, 0, -1000, 1000, "");
  PlaceControl(d(kOscMix), 1, MainPage, 380, 20, 1, "OscMix", 0);
  PlaceControl(d(kModEnvToOscMix), 23, ModEnvPage, 352, 60, 0, "To Osc Mix", 34);
  PlaceControl(d(kModEnvToDetune), 23, ModEnvPage, 352, 74, 0, "To Detune", 34);
  PlaceControl(d(kModLfoToOscMix), 23, LfoPage, 184, 74, 0, "To Osc Mix", 34);
  PlaceControl(d(kModLfoToDetune), 23, LfoPage, 184, 88, 0, "To Detune", 34);
  PlaceLfoRowClearOfColumn(true);
  const int32_t pages[2] = {Osc1Page, Osc2Page};
  for (int32_t s = 0; s < 2; ++s) {
    const pluck::TStringParams& p = kStrings[s];
    const std::string n = "Osc" + std::to_string(s + 1);
    pluck::DeclareString(*this, p, n, pages[s]);
    DeclareParam(107, d(p.Bank), n + "Bank", 0, 0, 0, 256, "Osc wavebank select.");
    PlaceControl(d(p.Bank), 25, pages[s], 154, 3, 1, "", 0);
  }
  DeclareEnvContGroup(kEnvCont);
}

void TTrevanik2::InitControllerMap(TParamCtrlMap& map) {
  TMonoSynthVEBase::InitControllerMap(map);
  for (int32_t p : {61, 62, 63, 64, 65, 70, 71, 72, 73, 78, 79, 80, 81})
    AddMappings(map, ctrlkind::kNRPN, kTargetParameter, p, p + 1);
}

std::unique_ptr<TVoiceBase> TTrevanik2::CreateVoice(int16_t index) {
  auto v = std::make_unique<TDSPMonoPluckVoice2>();
  pluck::SeedStrings(*v, kIdentity.Unit, RackId, index);
  return v;
}

void TTrevanik2::CtrlChanged(int32_t index) {
  TMonoSynthVEBase::CtrlChanged(index);
  if (index < kOscMix || index >= kParamCount || !IsParamIndex(index)) return;
  if (ApplyEnvContGroup(kEnvCont, index)) return;
  for (int32_t s = 0; s < 2; ++s)
    if (pluck::ApplyStringParam(*this, kStrings[s], s, index)) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kOscMix: OscMixLevel = v * k001; break;
    case kModEnvToOscMix: EnvMixAmount = FaderToGain(v * k001); break;
    case kModLfoToOscMix: LfoMixAmount = FaderToGain(v * k001); break;
    case kModEnvToDetune: EnvDetuneAmount = FaderToGain(v * k001) * 12; break;
    case kModLfoToDetune: LfoDetuneAmount = FaderToGain(v * k001) * 12; break;
    case kOsc1Coarse: case kOsc1Fine: TuneOffset = GetParamInt(kOsc1Coarse) + GetParamInt(kOsc1Fine) * 0.01; break;
    case kOsc2Coarse: case kOsc2Fine: Tune2Offset = GetParamInt(kOsc2Coarse) + GetParamInt(kOsc2Fine) * 0.01; break;
    case kOsc1Detune: DetuneOffset = v * k001; break;
    case kOsc2Detune: Detune2Offset = v * k001; break;
    default: break;
  }
}

void TTrevanik2::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  if (NoiseSeed.Due(RackId))
    for (size_t i = 0; i < Voices.size(); ++i) pluck::SeedStrings(*Voices[i], kIdentity.Unit, RackId, static_cast<int32_t>(i));
  UpdateVoiceCount();
  if (WaveRefresh) {
    WaveRefresh = false;
    RefreshParamControls(kOsc1Wave, kOsc2Wave);
  }
  bool rendered = false;
  double* b1 = Scratch(0);
  double* b2 = Scratch(1);
  for (int32_t i = 0; i < VoicesInUse && i < static_cast<int32_t>(Voices.size()); ++i) {
    auto* v = static_cast<TDSPMonoPluckVoice2*>(Voices[static_cast<size_t>(i)].get());
    if (v->State == kVoiceFree) continue;
    UpdateModEnvelope(*v);
    const double d = ModEnvValue * EnvDetuneAmount + LFOValue * LfoDetuneAmount;
    v->PluckString.SetPitch(std::clamp(TuneOffset + VoicePitch, 0.0, 120.0), d + DetuneOffset);
    v->PluckString2.SetPitch(std::clamp(Tune2Offset + VoicePitch, 0.0, 120.0), d + Detune2Offset);
    const double mix =
        std::clamp((CcValue(70) + LfoMixAmount) * LFOValue + OscMixLevel + EnvMixAmount * ModEnvValue, 0.0, 1.0);
    v->PluckString.ProcessBuffer(b1);
    v->PluckString2.ProcessBuffer(b2);
    SmoothBlock(b1, b2, mix);
    if (rendered) OutputNextVoice(*v, b1);
    else OutputFirstVoice(*v, b1);
    rendered = true;
  }
  FinishBlock(rendered);
}

void TTrevanik2::UpdateDependentParams(int32_t program, int32_t version) {
  TMonoSynthVEBase::UpdateDependentParams(program, version);
  if (version < 12) ResetInProgram(program, {kOsc1Bank, kOsc2Bank});
  if (version < 19) ResetInProgram(program, {91, 84, 85, 86, 87, 88, 89, 90});
  if (version < 27) ResetInProgram(program, {88});
}

}  // namespace Trevanik2
