#pragma once
// "4TapDelay": one recirculating stereo line read at four taps; only the taps
// reach the output. Tap positions follow the line and the tap delays, each
// kept inside the line by one modulo.

#include <array>
#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXDelay4Tap1 {

class TFXDelay4Tap1 : public TIdentifiedCard<TFXDelay4Tap1, TSingleLineDelayBase> {
 public:
  static constexpr int32_t kTap1Dly = 15;  // tap k: delay 15 + 2(k − 1), gain 16 + 2(k − 1)
  static constexpr int32_t kParamCount = 23;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXDelay4Tap1", .ClassName = "FXDelay4Tap1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "4TapDelay",
      .Description = "Single delay line with four adjustable positions into the delay",
      .HelpContext = 1239, .UniqueId = "DlY4", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 186,
      .Family = TEffectFamily::Delay};
  static constexpr int32_t kPanel = 2;
  TFXDelay4Tap1();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ResizeDelayBuffers() override;
  virtual void UpdateTapPositions();
  void ProcessAudio() override;

  std::array<double, 4> TapGain{0.6, 0.6, 0.6, 0.6};
  std::array<int64_t, 4> TapPos{1, 10, 100, 200};
  std::array<int32_t, 4> TapLength{};

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXDelay4Tap1
