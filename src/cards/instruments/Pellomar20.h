#pragma once
// "Pellomar20": the twenty-oscillator additive organ card.

#include <cstdint>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/MonoOrgan.h"
#include "plugin/PluginMenus.h"

namespace Pellomar20 {

class TPellomar20 : public TIdentifiedCard<TPellomar20, TMonoOrganCard> {
 public:
  static constexpr int32_t kParamCount = 169;
  static constexpr TCardIdentity kIdentity{
      .Unit = "Pellomar20", .ClassName = "Pellomar20.TPellomar20", .Kind = TCardKind::Instrument,
      .DisplayName = "Pellomar20", .Description = "20 osc synth for Organ and pad type instruments",
      .HelpContext = 4124, .UniqueId = "Pl20", .ParamCount = kParamCount, .EditorWidth = 708,
      .EditorHeight = 700};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);

  TPellomar20() : TIdentifiedCard(20) {
    PresetCategoryFlags = kPresetCategoriesMono;
  }
  void UpdateDependentParams(int32_t program, int32_t version) override;
  // Twenty oscillators of four keys at full velocity add up past full scale:
  // the sum bends into a soft knee (magnitudes above 0.6 only).
  void ProcessAudio() override;
};

}  // namespace Pellomar20
