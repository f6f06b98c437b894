#pragma once
// "Convolution": each input sample (port 0) times the sum of the last IRLen
// samples of the impulse-response input (port 1), times a gain: the wet
// signal, mixed with the input by "Wet Out" and "Dry Out".
//
// Threads as TSynthcardFX. The sum is kept running (one add and one subtract
// per sample) and summed afresh whenever the ring wraps or the length
// changes, so rounding never builds up.

#include <array>
#include <memory>

#include "cards/base/SynthcardEffectBase1.h"

namespace FXConvolver1 {

class TFXConvolver1 : public TIdentifiedCard<TFXConvolver1, TSynthcardFX> {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kGain = 12, kIRLen = 13, kParamCount = 14;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXConvolver1", .ClassName = "FXConvolver1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Convolution",
      .Description = "An inpulse response of adjustable length is taken from the IR input and convolved with the "
                     "input signal. Try vocal samples with instruments.",
      .HelpContext = 1252, .UniqueId = "ConV", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Spectral, .NeedsInput = true};
  static constexpr int32_t kRingSize = 500, kMaxLen = 256;
  TFXConvolver1();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  double Gain = 1.0;
  std::array<double, kRingSize + 13> IRRingLeft{}, IRRingRight{};
  int32_t IRLen = 4, IRPos = 0;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  void Resum();
  int32_t SummedLen_ = -1;
  double SumL_ = 0.0, SumR_ = 0.0;
};

}  // namespace FXConvolver1
