#pragma once
// "ChorusX": the stereo chorus block behind the effect X base. Parameters go
// straight to the block; in channel mode 1 the right side takes the left
// side's settings (lengths, feedback, LFO waves, amplitudes, rates, sizes).

#include <memory>
#include <string>

#include "cards/effects/FXEffectXBase.h"
#include "dsp/effects/Chorus.h"

namespace FXChorusX {

class TFXChorusX : public TIdentifiedCard<TFXChorusX, TEffectXBase> {
 public:
  static constexpr int32_t kWet = 10, kPan = 11, kMix = 12, kInvL = 13, kInvR = 14, kTimeUnit = 15;
  static constexpr int32_t kLenL = 16, kLenR = 17, kFbL = 18, kFbR = 19, kLR = 20, kRL = 21;
  static constexpr int32_t kWave1L = 22, kWave2L = 23, kWave1R = 24, kWave2R = 25;
  static constexpr int32_t kAmp1L = 26, kAmp2L = 27, kAmp1R = 28, kAmp2R = 29;
  static constexpr int32_t kFrq1L = 30, kFrq2L = 31, kFrq1R = 32, kFrq2R = 33;
  static constexpr int32_t kSizeL = 34, kSizeR = 35, kChannelMode = 36, kDry = 37, kInputAmount = 38;
  static constexpr int32_t kParamCount = 39;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXChorusX", .ClassName = "FXChorusX.TChorusX", .Kind = TCardKind::Effect,
      .DisplayName = "ChorusX",
      .Description = "Chorus effect",
      .Version = 1100, .HelpContext = 4122, .UniqueId = "CrSX", .ParamCount = kParamCount, .EditorWidth = 772,
      .EditorHeight = 188, .Family = TEffectFamily::Modulation};

  TFXChorusX();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;

  TChorus* Chorus;  // the wrapped block
  int32_t ChannelMode = 0;

 private:
  bool Linked() const { return ChannelMode == 1; }
  // The value a right-hand parameter applies: its left partner's while linked.
  int32_t Source(int32_t right, int32_t left) const { return Linked() ? left : right; }
};

}  // namespace FXChorusX
