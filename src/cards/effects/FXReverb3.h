#pragma once
// "XVerb": the modulated-tap reverb with its four taps at fixed places in the
// line (fractions of its length), placed again after each resize.

#include <memory>

#include "cards/effects/FXModTapReverb.h"

namespace FXReverb3 {

class TFXReverb3 : public TIdentifiedCard<TFXReverb3, TModTapReverb> {
 public:
  static constexpr int32_t kParamCount = 24;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXReverb3", .ClassName = "FXReverb3.TSCReverb3", .Kind = TCardKind::Effect,
      .DisplayName = "XVerb",
      .Description = "A multi - tap filtered delay line that reverberates . ",
      .HelpContext = 1244, .UniqueId = "xvbr", .ParamCount = kParamCount, .EditorWidth = 510, .EditorHeight = 200,
      .Family = TEffectFamily::Reverb};
  static constexpr int32_t kPos1 = 18, kModAmt = 22, kModSpd = 23;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;

  int64_t Taps[kModTapCount] = {};

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
  bool ControlUpdate() override;
  void PlaceTaps(int64_t n) override;
  void LoadReadIndices(int64_t* read) override;
  void StoreReadIndices(const int64_t* read) override;
};

}  // namespace FXReverb3
