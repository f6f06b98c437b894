/*
 * Runs a mono synth card whose voices crossfade two oscillators. CtrlChanged stores tunings and
 * mix amounts in the card but writes wave, bank and amplitude straight into the voices.
 * ProcessAudio combines the stored values with the voice pitch and the modulation for each voice
 * it renders.
 */
#include "cards/instruments/Fenwald1.h"

#include <algorithm>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/PluginMenus.h"

namespace Fenwald1 {

namespace {
// This is 0.001 as a single-precision float, widened to double, so 1000 scales to slightly more
// than 1.
constexpr double k001 = 0.0010000000474974513;
// Gives null for a voice of another type, so callers test the result before use.
TDSPMonoSynthVoice2Osc* Voice2(TVoiceBase* v) { return dynamic_cast<TDSPMonoSynthVoice2Osc*>(v); }
}  // namespace

std::unique_ptr<TDSPPLuginX> TFenwald1::Create(TDSPRateContext* context) { return MakePooledCard<TFenwald1>(context); }

TFenwald1::TFenwald1() {
  WavePairs = {{kOsc1Wave, kOsc1Bank}, {kOsc2Wave, kOsc2Bank}};
  PresetCategoryFlags = kPresetCategoriesMono;
  OscillatorPageCount = 2;
  VersionedEnvCont = kEnvCont;
  CardNrpnParams = {kOscMix, kModEnvToOscMix, kModLfoToOscMix};
}

void TFenwald1::ArrangePages(TEffectEditorLayout& l) {
  // The LFO page's bottom row sits under its column ("To Osc Mix" takes the column's last row).
  const TEditorPanel o1 = ArrangeTallRowUnderMain(l, 138);
  // Each panel is placed from the edges of the one before, with a gap of 2, so the order of these
  // calls matters.
  l.SetPanelRect(OscPage(1), o1.Right() + 2, o1.Top, 138, kLfoTallPage);
  ArrangeFilterAndLfo(l, l.Panel(OscPage(1)).Right() + 2, o1.Top, kLfoTallPage, 236);
  ArrangeEnvelopeRow(l, o1.Left, o1.Bottom() + 2, 90);
}

void TFenwald1::DeclareParams() {
  TMonoSynthVEBase::DeclareParams();
  // The card's rows are declared only when its highest index is a valid parameter.
  if (!IsParamIndex(kParamCount - 1)) return;
  DeclareSourceMixRows(kOscMix, kModEnvToOscMix, kModLfoToOscMix);
  PlaceLfoRowClearOfColumn(false);
  const int32_t waves[2] = {49, 73};
  for (int32_t k = 0; k < 2; ++k) {
    // Each oscillator has four consecutive rows: coarse, fine, wave and amplitude.
    const int32_t b = kOsc1Coarse + 4 * k;
    DeclareOscillatorRows(k, {.Coarse = b, .Fine = b + 1, .Wave = b + 2, .Amp = b + 3, .Bank = kOsc1Bank + k,
                              .WaveDefault = waves[k], .AmpDefault = 1000,
                              .WaveDescription = "Selects which Waveform to generate."});
  }
  DeclareEnvContGroup(kEnvCont);
}

std::unique_ptr<TVoiceBase> TFenwald1::CreateVoice(int16_t) { return std::make_unique<TDSPMonoSynthVoice2Osc>(); }

void TFenwald1::CtrlChanged(int32_t index) {
  TMonoSynthVEBase::CtrlChanged(index);
  // Indices below kOscMix are left to the base class, which has already handled them.
  if (index < kOscMix || index >= kParamCount || !IsParamIndex(index)) return;
  if (ApplyEnvContGroup(kEnvCont, index)) return;
  const int32_t v = GetParamInt(index);
  // The card's oscillators 1 and 2 are the voice's Osc2 and Osc3.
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
  // An offset of 6 from kOsc1Coarse gives k = 1 and r = 2, the second oscillator's wave.
  const int k = (index - kOsc1Coarse) / 4, r = (index - kOsc1Coarse) % 4;
  const int32_t b = kOsc1Coarse + 4 * k;
  // Either tuning row recomputes the sum from both: coarse 12 and fine -25 give 11.75.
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

void TFenwald1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  RenderVoices<TDSPMonoSynthVoice2Osc>([this](TDSPMonoSynthVoice2Osc& v) {
    UpdateModEnvelope(v);
    // The sum is limited to 0 to 120: a tuning of 24 on a voice pitch of 110 plays at 120, not
    // 134.
    v.Osc2.SetPitch(std::clamp(Osc1Tuning + VoicePitch, 0.0, 120.0));
    v.Osc3.SetPitch(std::clamp(Osc2Tuning + VoicePitch, 0.0, 120.0));
    return CrossfadeBlocks(v.Osc2, v.Osc3, SourceMix(MixAmount, EnvToMix, LfoToMix));
  });
}

}  // namespace Fenwald1
