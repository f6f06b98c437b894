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
  OscillatorPageCount = 1;
  VersionedEnvCont = kEnvCont;
  CardNrpnParams = {kModEnvToDetune, kModLfoToDetune, kOsc1Detune, kOsc1Chance, kOsc1WaveLen, kOsc1Frq};
}

void TTrevanik::ArrangePages(TEffectEditorLayout& l) {
  // The LFO page's bottom row sits under its column ("To Detune" takes the
  // column's last row). The oscillator page gives the LFO page the width its
  // column's values need.
  const TEditorPanel osc = ArrangeTallRowUnderMain(l, 278);
  const int32_t filterLeft = osc.Right() + 2;
  ArrangeFilterAndLfo(l, filterLeft, osc.Top, kLfoTallPage, l.Width - 14 - (filterLeft + 162));
  ArrangeEnvelopeRow(l, osc.Left, osc.Bottom() + 2, 90);
}

void TTrevanik::DeclareParams() {
  TMonoSynthVEBase::DeclareParams();
  if (!IsParamIndex(kParamCount - 1)) return;
  const TParamRow rows[] = {
      ModAmountRow(kModEnvToDetune, "ModEnvToDetune", ModEnvPage, 352, 60, "To Detune"),
      ModAmountRow(kModLfoToDetune, "ModLFOToDetune", LfoPage, 184, 74, "To Detune"),
      WaveBankRow(kOsc1Bank, "Osc1Bank", OscPage(0), 144, 3),
  };
  DeclareParamRows(*this, rows);
  PlaceLfoRowClearOfColumn(false);
  pluck::DeclareString(*this, kString, "Osc1", OscPage(0));
  DeclareEnvContGroup(kEnvCont);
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
  RenderVoices<TDSPMonoPluckVoice>([this](TDSPMonoPluckVoice& v) {
    UpdateModEnvelope(v);
    const double detune = ModEnvValue * EnvDetuneAmount + LFOValue * LfoDetuneAmount + DetuneOffset;
    v.PluckString.SetPitch(std::clamp(TuneOffset + VoicePitch, 0.0, 120.0), detune);
    double* block = Scratch(0);
    v.PluckString.ProcessBuffer(block);
    return block;
  });
}

}  // namespace Trevanik
