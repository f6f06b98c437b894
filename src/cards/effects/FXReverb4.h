#pragma once
// "ModVerb": the modulated-tap reverb whose four taps each swing behind a base
// position that advances with the write position, by a sine of their own.

#include <memory>

#include "cards/effects/FXModTapReverb.h"

namespace FXReverb4 {

class TSCReverb3 : public TModTapReverb {
 public:
  static constexpr int32_t kParamCount = 32;
  static constexpr int32_t kModAmt = 18, kModSpd = 19, kOffset1 = 20, kPosSpd1 = 24, kPosAmt1 = 28;
  TSCReverb3();
  const char* ClassName() const override { return "FXReverb4.TSCReverb3"; }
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

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXReverb4
