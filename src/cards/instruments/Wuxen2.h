#pragma once
// "Wuxen2": the two-modulator FM card.

#include <cstdint>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/MonoFM.h"
#include "plugin/PluginMenus.h"

namespace Wuxen2 {

class TWuxen2 : public TIdentifiedCard<TWuxen2, TMonoFMCard> {
 public:
  static constexpr int32_t kParamCount = 107;
  static constexpr TFMModParams kMods[2] = {{69, 70, 71, 72, 77, 97}, {73, 74, 75, 76, 87, 98}};
  static constexpr TCardIdentity kIdentity{
      .Unit = "Wuxen2", .ClassName = "Wuxen2.TWuxen2", .Kind = TCardKind::Instrument, .DisplayName = "Wuxen2 V 1.02",
      .SecondName = "Wuxen2", .Description = "FM Synth with 2 modulators", .HelpContext = 4129, .UniqueId = "Wux2",
      .ParamCount = kParamCount, .EditorWidth = 670, .EditorHeight = 438};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);

  // Its carrier starts with its modulators: at the 1:1 defaults a phase left
  // from the last note could take the fundamental away and left an offset.
  // Its two modulators swing the carrier some 25 times its frequency: the
  // top keys' depths are held under half the rate. The modulator-driven
  // mode's offset is taken off each voice.
  TWuxen2() : TIdentifiedCard(2, kMods, 99, kParamCount, true, true) {
    ContainerHeight = 402;
    CarrierHeight = 100;
    PresetCategoryFlags = kPresetCategoriesFM;
  }
  void InitControllerMap(TParamCtrlMap& map) override;
};

}  // namespace Wuxen2
