#pragma once
// "ModVerb": the modulated-tap reverb whose four taps each swing behind a base
// position that advances with the write position, by a sine of their own.

#include <memory>

#include "cards/effects/FXModTapReverb.h"

namespace FXReverb4 {

class TFXReverb4 : public TIdentifiedCard<TFXReverb4, TModTapReverb> {
 public:
  static constexpr int32_t kParamCount = 32;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXReverb4", .ClassName = "FXReverb4.TSCReverb3", .Kind = TCardKind::Effect,
      .DisplayName = "ModVerb",
      .Description = "A multi - tap filtered delay line that reverberates . ",
      .HelpContext = 1259, .UniqueId = "MVBR", .ParamCount = kParamCount, .EditorWidth = 540, .EditorHeight = 294,
      .Family = TEffectFamily::Reverb};
  static constexpr int32_t kModAmt = 18, kModSpd = 19, kOffset1 = 20, kPosSpd1 = 24, kPosAmt1 = 28;
  TFXReverb4();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;

  int64_t Base[kModTapCount] = {};
  int64_t Read[kModTapCount] = {};
  double Phase[kModTapCount] = {0.001, 0.001, 0.001, 0.001};
  double Inc[kModTapCount] = {};
  // Swing per tap in hundredths of a millisecond (samples follow the rate).
  double Amount[kModTapCount] = {};

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
  bool ControlUpdate() override;
  void PlaceTaps(int64_t n) override;
  void LoadReadIndices(int64_t* read) override;
  void StoreReadIndices(const int64_t*) override {}
};

}  // namespace FXReverb4
