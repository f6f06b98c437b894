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
  OscillatorPageCount = 2;
  VersionedEnvCont = kEnvCont;
  CardNrpnParams = {kOscMix,     kModEnvToOscMix, kModLfoToOscMix, kModEnvToDetune, kModLfoToDetune,
                    kOsc1Detune, kOsc1Chance,     kOsc1WaveLen,    kOsc1Frq,        kOsc2Detune,
                    kOsc2Chance, kOsc2WaveLen,    kOsc2Frq};
}

void TTrevanik2::ArrangePages(TEffectEditorLayout& l) {
  TMonoSynthModBase::ArrangePages(l);
  l.Panels.at(static_cast<size_t>(PageContainer)).Height = 436;
  const TEditorPanel main = l.Panel(MainPage);
  l.SetPanelRect(OscPage(0), main.Left, main.Bottom() + 2, 280, 92);
  const TEditorPanel o1 = l.Panel(OscPage(0));
  l.SetPanelRect(OscPage(1), o1.Right() + 2, o1.Top, 280, 92);
  ArrangeFilterAndLfo(l, o1.Left, o1.Bottom() + 2, 112, 496);
  ArrangeEnvelopeRow(l, o1.Left, l.Panel(FilterPage).Bottom() + 2, 102);
}

void TTrevanik2::DeclareParams() {
  TMonoSynthVEBase::DeclareParams();
  if (!IsParamIndex(kParamCount - 1)) return;
  DeclareSourceMixRows(kOscMix, kModEnvToOscMix, kModLfoToOscMix);
  const TParamRow rows[] = {
      ModAmountRow(kModEnvToDetune, "ModEnvToDetune", ModEnvPage, 352, 74, "To Detune"),
      ModAmountRow(kModLfoToDetune, "ModLFOToDetune", LfoPage, 184, 88, "To Detune"),
  };
  DeclareParamRows(*this, rows);
  PlaceLfoRowClearOfColumn(true);
  for (int32_t s = 0; s < 2; ++s) {
    const pluck::TStringParams& p = kStrings[s];
    const std::string n = "Osc" + std::to_string(s + 1), bankName = n + "Bank";
    pluck::DeclareString(*this, p, n, OscPage(s));
    const TParamRow bank[] = {WaveBankRow(p.Bank, bankName.c_str(), OscPage(s), 154, 3)};
    DeclareParamRows(*this, bank);
  }
  DeclareEnvContGroup(kEnvCont);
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
  RenderVoices<TDSPMonoPluckVoice2>([this](TDSPMonoPluckVoice2& v) {
    UpdateModEnvelope(v);
    const double d = ModEnvValue * EnvDetuneAmount + LFOValue * LfoDetuneAmount;
    v.PluckString.SetPitch(std::clamp(TuneOffset + VoicePitch, 0.0, 120.0), d + DetuneOffset);
    v.PluckString2.SetPitch(std::clamp(Tune2Offset + VoicePitch, 0.0, 120.0), d + Detune2Offset);
    return CrossfadeBlocks(v.PluckString, v.PluckString2, SourceMix(OscMixLevel, EnvMixAmount, LfoMixAmount));
  });
}

}  // namespace Trevanik2
