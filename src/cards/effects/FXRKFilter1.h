#pragma once
// "AnalogFilter": per channel four first-order low-pass stages, each advanced
// once per sample by a fourth-order Runge-Kutta step; stage 1 takes feedback
// from stage 4 through an asymmetric nonlinearity, stage 3 a "bounce" drive.
// The resonance follows the input level of the previous millisecond.
// A drive: the fifth-power bounce term saturates the loop, so its output
// stays near full scale whatever comes in (a bass at -50 dBFS comes out 37 dB up).

#include <array>
#include <memory>

#include "cards/base/SynthcardEffectBase1.h"

namespace FXRKFilter1 {

// One channel: stage outputs, the working values and the slopes of the last step.
struct TRKChannel {
  double Y4 = 0, Y1 = 0, Y2 = 0, Y3 = 0;
  double Bounce = 0, Drive = 0;
  std::array<std::array<double, 4>, 4> K{};  // per stage k1..k4
};

class TFXRKFilter1 : public TIdentifiedCard<TFXRKFilter1, TSynthcardFX> {
 public:
  static constexpr int32_t kParamCount = 22;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXRKFilter1", .ClassName = "FXRKFilter1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "AnalogFilter",
      .Description = "Unstable Analog Filter for distortion. Best with synth bass.",
      .Version = 2, .HelpContext = 1046, .UniqueId = "rkfl", .ParamCount = kParamCount, .EditorWidth = 577,
      .EditorHeight = 116, .Family = TEffectFamily::Filter, .GainEffect = true};
  static constexpr int32_t kDry = 10, kWet = 11, kCutoff = 12, kQ = 13, kBounceFreq = 14, kBounceAmt = 15,
                           kAsymAmt = 16, kAsymSep = 17, kTone1 = 18, kTone2 = 19, kTone3 = 20, kClip = 21;
  static constexpr int32_t kPanel = 2;
  // Beyond this a stage has left any musical range: the channel starts again.
  static constexpr double kRunaway = 1e6;
  TFXRKFilter1();
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;
  void ResetFilterState();
  void UpdateCoefficients();

  double Level = 0, DriveMin = 0, BounceFreq = 0;
  bool Valid = false;
  double W = 0, F = 0, Scale = 12.0, Cutoff = 12.0, Drive = 0, Q = 0.001, BounceState = 12.0, BounceAmt = 12.0;
  double AsymAmt = 0.001, AsymSep = 0.001;
  TRKChannel Ch[2];
  double Tone1 = 0, H = 0, Tone3 = 0, ClipLevel = 0;
  bool Silent = true;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  double Frame(TRKChannel& c, double x, double b, double drive);
  // One millisecond (or the rest of a block): the level rule, then the frames.
  void ProcessSlice(const double* in, double* out, int32_t frames);
};

}  // namespace FXRKFilter1
