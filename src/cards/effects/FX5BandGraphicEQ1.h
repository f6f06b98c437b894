#pragma once
// "5BandEQ": five constant-skirt band-passes per channel (100 Hz .. 10 kHz,
// peak gain 12) in parallel; each knob sets its band's width in octaves. The
// five share a fifth of the wet level.

#include <array>
#include <memory>

#include "cards/base/SynthcardEffectBase1.h"

namespace FX5BandGraphicEQ1 {

class TFX5BandGraphicEQ1 : public TIdentifiedCard<TFX5BandGraphicEQ1, TSynthcardFX> {
 public:
  static constexpr int32_t kParamCount = 17;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FX5BandGraphicEQ1", .ClassName = "FX5BandGraphicEQ1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "5BandEQ",
      .Description = "5 Band Graphic Equaliser",
      .HelpContext = 1247, .UniqueId = "5bEq", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Filter};
  static constexpr int32_t kDry = 10, kWet = 11, kBand1 = 12;
  static constexpr int kBands = 5;
  static constexpr int32_t kPanel = 2;
  static constexpr double kCentres[kBands] = {100, 300, 1000, 3000, 10000};
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;
  // Band k (0-based): bandwidth b in octaves, peak factor p, at rate fs. A band
  // of width 0 takes no input and would ring forever with what it holds: its
  // history is cleared.
  void DesignBand(int k, double fs, double b, double p);

  struct TBand {
    double Y1 = 0, X1 = 0, Y2 = 0, X2 = 0;
  };
  std::array<TBand, kBands> Right{}, Left{};
  std::array<double, kBands> Scale{}, B0{}, A1{}, B1{}, A2{}, B2{};
  int32_t Counter = -1;
  double Wet = 0, Dry = 0;  // the levels read at the last millisecond tick

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FX5BandGraphicEQ1
