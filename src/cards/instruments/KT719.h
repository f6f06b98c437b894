#pragma once
// "KT719": the basic mono-synth card. One oscillator per voice through the
// family's drive, filter and envelope chain; its volume envelope has a fixed
// shape apart from an attack of its own, and releases with the modulation
// envelope's release scaled by "VolEnvRlsScale".
//
// Threads: as TMonoSynthModBase.

#include <cstdint>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/voices/MonoSynthBase.h"

namespace KT719 {

class TKT719 : public TIdentifiedCard<TKT719, TMonoSynthModBase> {
 public:
  enum : int32_t {
    kVolEnvRlsScale = 54, kOsc1Coarse, kOsc1Fine, kOsc1Wave, kOsc1Amp, kOsc1Bank, kEnvContAmt,
    kVolEnvAttack = 68, kParamCount = 69
  };
  static constexpr TEnvContGroup kEnvCont{60, 61, 62, 63, 64, 65, 66, 67};
  static constexpr TCardIdentity kIdentity{
      .Unit = "KT719", .ClassName = "KT719.TKT719", .Kind = TCardKind::Instrument, .DisplayName = "KT719",
      .Description = "Basic Monophonic Synthesizer", .HelpContext = 4125, .UniqueId = "K719",
      .ParamCount = kParamCount, .EditorWidth = 670, .EditorHeight = 325};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);

  TKT719();
  void CreatePages(TEffectEditorLayout& layout) override;
  void ArrangePages(TEffectEditorLayout& layout) override;
  void DeclareParams() override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  void ApplyRandomProfile(TRandomProfile& profile) override;

  double OscTuning = 0.0;
  int32_t OscPage = -1, VolEnvPage = -1;
};

}  // namespace KT719
