#pragma once
// "CDistortion": each sample through a chosen function (sin, sinh, tan,
// arctan, negation or none), an amplitude power law and a signed gain, then a
// four-state noise gate shared by both channels. No dry path. Shaping and
// gate work in 16-bit sample range; the output is held to full scale.

#include <memory>
#include <string>

#include "cards/base/SynthcardEffectBase1.h"

namespace FXCompressor1 {

class TFXCompressor1 : public TIdentifiedCard<TFXCompressor1, TSynthcardFX> {
 public:
  static constexpr int32_t kParamCount = 20;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXCompressor1", .ClassName = "FXCompressor1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "CDistortion",
      .Description = "Distortion FX using functions. Use the noise gate to remove unwanted clicks.",
      .HelpContext = 1255, .UniqueId = "CDSt", .ParamCount = kParamCount, .EditorWidth = 487, .EditorHeight = 116,
      .Family = TEffectFamily::Filter, .GainEffect = true};
  static constexpr int32_t kLevel = 10, kFactor = 11, kFunction = 12, kInvert = 13, kHold = 14, kRelease = 15,
                           kAttack = 16, kOnThreshold = 17, kOffThreshold = 18, kGain = 19;
  static constexpr int32_t kPanel = 2;
  enum TGateState : uint8_t { kClosed = 1, kOpen = 2, kFadingOut = 3, kFadingIn = 4 };
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;
  static const char* FunctionName(int32_t function);
  // One sample: shaping, then the gate step; the gated value.
  double Step(double x);

  uint8_t Function = 0;
  int32_t GateCounter = 0;
  uint8_t GateState = kOpen;
  double GateGain = 1.0;
  int16_t Hold = 0, Release = 1, Attack = 1;
  double OnThreshold = 0, OffThreshold = 0, Factor = 1, Level = 1.0, Gain = 0;

 private:
  // What the sample loop needs, worked out once per block.
  struct TShapeParams {
    double E, InvFactor, FactorGain, Attack, Release;
  };
  void PrepareBlock(TShapeParams& k) const;
  template <int F, bool UsePower>
  static void ShapeRun(const double* in, double* c, int32_t n, const TShapeParams& k);
  template <int F>
  static void ShapeRunF(const double* in, double* c, int32_t n, const TShapeParams& k);
  void ShapeBlock(const double* in, double* c, int32_t n, const TShapeParams& k) const;
  void GateBlock(double* c, int32_t n, const TShapeParams& k);

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXCompressor1
