#pragma once
// "Wuxen1": the one-modulator FM card.

#include <cstdint>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/MonoFM.h"
#include "plugin/PluginMenus.h"

namespace wuxen1 {

class TWuxen1 : public TIdentifiedCard<TWuxen1, TMonoFMCard> {
 public:
  static constexpr int32_t kParamCount = 92;
  static constexpr TFMModParams kMods[1] = {{69, 70, 71, 72, 73, 83}};
  static constexpr TCardIdentity kIdentity{
      .Unit = "wuxen1", .ClassName = "wuxen1.TWuxen1", .Kind = TCardKind::Instrument, .DisplayName = "Wuxen1 V 1.02",
      .SecondName = "Wuxen1", .Description = "FM Synth with 1 modulators", .HelpContext = 4128, .UniqueId = "Wux1",
      .ParamCount = kParamCount, .EditorWidth = 670, .EditorHeight = 444};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);

  // Its carrier starts with its modulator: at the 1:1 defaults a phase left
  // from the last note could take the fundamental away.
  TWuxen1() : TIdentifiedCard(1, kMods, 84, kParamCount, true) {
    PresetCategoryFlags = kPresetCategoriesFM;
  }
  void InitControllerMap(TParamCtrlMap& map) override;
};

}  // namespace wuxen1
