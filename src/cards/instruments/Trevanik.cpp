#include "cards/instruments/Trevanik.h"

#include <algorithm>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"

namespace Trevanik {

namespace {
constexpr double k001 = 0.0010000000474974513;
}

std::unique_ptr<TDSPPLuginX> TTrevanik::Create(TDSPRateContext* context) { return MakePooledCard<TTrevanik>(context); }

TTrevanik::TTrevanik() {
  WavePairs = {{kOsc1Wave, kOsc1Bank}};
  OutputDcBlock = true;  // the exciter's wave fills the string with an offset that the averaging keeps
  OutputTrim = 2.5;      // a held note sounded near -45 dBFS
}

void TTrevanik::CreatePages(TEffectEditorLayout& l) { OscPage = l.AddPanel("Oscillator1", PageContainer); }

void TTrevanik::ArrangePages(TEffectEditorLayout& l) {
  // The LFO page's bottom row sits under its column ("To Detune" takes the
  // column's last row): that row of pages is taller, and the editor with it.
  // The oscillator page gives the LFO page the width its column's values need.
  constexpr int32_t kRow = kLfoTallPage;
  l.Height += kRow - 92;
  l.Panels[0].Height = l.Height;
  TMonoSynthModBase::ArrangePages(l);
  const TEditorPanel main = l.Panel(MainPage);
  l.SetPanelRect(OscPage, main.Left, main.Bottom() + 2, 278, kRow);
  const TEditorPanel osc = l.Panel(OscPage);
  l.SetPanelRect(FilterPage, osc.Right() + 2, osc.Top, 162, kRow);
  l.SetPanelRect(LfoPage, l.Panel(FilterPage).Right() + 2, osc.Top, l.Width - 14 - l.Panel(FilterPage).Right(), kRow);
  l.SetPanelRect(VolEnvPage, osc.Left, osc.Bottom() + 2, 244, 90);
  const TEditorPanel ve = l.Panel(VolEnvPage);
  l.SetPanelRect(ModEnvPage, ve.Right() + 2, ve.Top, l.Panel(LfoPage).Right() - ve.Right() - 2, 90);
}

void TTrevanik::DeclareParams() {
  TMonoSynthVEBase::DeclareParams();
  if (!IsParamIndex(kParamCount - 1)) return;
  auto d = [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareParam(75, d(kModEnvToDetune), "ModEnvToDetune", 0, 0, -1000, 1000, "");
  DeclareParam(75, d(kModLfoToDetune), "ModLFOToDetune", 0, 0, -1000, 1000, "");
  PlaceControl(d(kModEnvToDetune), 23, ModEnvPage, 352, 60, 0, "To Detune", 34);
  PlaceControl(d(kModLfoToDetune), 23, LfoPage, 184, 74, 0, "To Detune", 34);
  PlaceLfoRowClearOfColumn(false);
  pluck::DeclareString(*this, kString, "Osc1", OscPage);
  DeclareParam(107, d(kOsc1Bank), "Osc1Bank", 0, 0, 0, 256, "Osc wavebank select.");
  PlaceControl(d(kOsc1Bank), 25, OscPage, 144, 3, 1, "", 0);
  DeclareEnvContGroup(kEnvCont);
}

void TTrevanik::InitControllerMap(TParamCtrlMap& map) {
  TMonoSynthVEBase::InitControllerMap(map);
  for (int32_t p : {61, 62, 67, 68, 69, 70}) AddMappings(map, ctrlkind::kNRPN, kTargetParameter, p, p + 1);
}

std::unique_ptr<TVoiceBase> TTrevanik::CreateVoice(int16_t index) {
  auto v = std::make_unique<TDSPMonoPluckVoice>();
  pluck::SeedStrings(*v, kIdentity.Unit, RackId, index);
  return v;
}

void TTrevanik::CtrlChanged(int32_t index) {
  TMonoSynthVEBase::CtrlChanged(index);
  if (index < kModEnvToDetune || index >= kParamCount || !IsParamIndex(index)) return;
  if (ApplyEnvContGroup(kEnvCont, index) || pluck::ApplyStringParam(*this, kString, 0, index)) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kModEnvToDetune: EnvDetuneAmount = FaderToGain(v * k001) * 12; break;
    case kModLfoToDetune: LfoDetuneAmount = FaderToGain(v * k001) * 12; break;
    case kOsc1Coarse: case kOsc1Fine: TuneOffset = GetParamInt(kOsc1Coarse) + GetParamInt(kOsc1Fine) * 0.01; break;
    case kOsc1Detune: DetuneOffset = v * k001; break;
    default: break;
  }
}

void TTrevanik::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  if (NoiseSeed.Due(RackId))
    for (size_t i = 0; i < Voices.size(); ++i) pluck::SeedStrings(*Voices[i], kIdentity.Unit, RackId, static_cast<int32_t>(i));
  UpdateVoiceCount();
  if (WaveRefresh) {
    WaveRefresh = false;
    RefreshParamControls(kOsc1Wave);
  }
  bool rendered = false;
  double* block = Scratch(0);
  for (int32_t i = 0; i < VoicesInUse && i < static_cast<int32_t>(Voices.size()); ++i) {
    auto* v = static_cast<TDSPMonoPluckVoice*>(Voices[static_cast<size_t>(i)].get());
    if (v->State == kVoiceFree) continue;
    UpdateModEnvelope(*v);
    const double detune = ModEnvValue * EnvDetuneAmount + LFOValue * LfoDetuneAmount + DetuneOffset;
    v->PluckString.SetPitch(std::clamp(TuneOffset + VoicePitch, 0.0, 120.0), detune);
    v->PluckString.ProcessBuffer(block);
    if (rendered) OutputNextVoice(*v, block);
    else OutputFirstVoice(*v, block);
    rendered = true;
  }
  FinishBlock(rendered);
}

void TTrevanik::UpdateDependentParams(int32_t program, int32_t version) {
  TMonoSynthVEBase::UpdateDependentParams(program, version);
  if (version < 12) ResetInProgram(program, {kOsc1Bank});
  if (version < 19) ResetInProgram(program, {79, 72, 73, 74, 75, 76, 77, 78});
  if (version < 27) ResetInProgram(program, {76});
}

}  // namespace Trevanik
