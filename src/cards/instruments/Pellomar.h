/*
 * Declares an organ card that supplies its identity, oscillator count and preset category to
 * TMonoOrganCard and adds only a version step for old programs.
 */
#pragma once
// "Pellomar": the ten-oscillator additive organ card.

#include <cstdint>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/MonoOrgan.h"
#include "plugin/PluginMenus.h"

namespace Pellomar {

class TPellomar : public TIdentifiedCard<TPellomar, TMonoOrganCard> {
 public:
  // Parameters are numbered from 0 to 118, and the version step resets numbers up to 118, so a
  // smaller count would leave that step out of range.
  static constexpr int32_t kParamCount = 119;
  static constexpr TCardIdentity kIdentity{
      .Unit = "Pellomar", .ClassName = "Pellomar.TPellomar", .Kind = TCardKind::Instrument,
      .DisplayName = "Pellomar SynthV 1.01", .SecondName = "Pellomar",
      .Description = "Multi osc synth for Organ type instruments", .HelpContext = 4124, .UniqueId = "PlmR",
      .ParamCount = kParamCount, .EditorWidth = 708, .EditorHeight = 505};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);

  TPellomar() : TIdentifiedCard(10) {
    PresetCategoryFlags = kPresetCategoriesMono;
  }
  void UpdateDependentParams(int32_t program, int32_t version) override;
};

}  // namespace Pellomar
