#pragma once
// "Phaser": the input minus (or plus) a copy of itself read a few samples
// back from the delay base's lines, giving comb notches that sweep with the
// read offset. The offset stays put (manual mode) or sweeps between two
// limits (auto mode); up to four further taps at fixed distances behind it
// and a filter on the taps add colour.
//
// Threads as TSynthCardDelay. A block without any source writes its silence
// into the lines at the write position and moves it on, so what the taps read
// when input returns is what was played, silence included.

#include <array>
#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXPhaser1 {

class TFXPhaser1 : public TIdentifiedCard<TFXPhaser1, TSynthCardDelay> {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kUnit = 12, kLength = 13, kFeedback = 14, kMode = 15;
  static constexpr int32_t kMin = 16, kMax = 17, kInvert = 18, kRepeat = 19, kPos1 = 20;
  static constexpr int32_t kFilterOn = 24, kFilterType = 25, kCutoff = 26, kQ = 27, kBandwidth = 28;
  static constexpr int32_t kParamCount = 29;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXPhaser1", .ClassName = "FXPhaser1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Phaser",
      .Description = "Creates a modulated phase signal from the input signal",
      .HelpContext = 1253, .UniqueId = "pHsr", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 186,
      .Family = TEffectFamily::Modulation};
  static constexpr int32_t kMainPanel = 2, kFilterPanel = 3;

  TFXPhaser1();
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ResizeDelayBuffers() override;
  void ProcessAudio() override;
  void ConvertProgram(int32_t program, int32_t version) override;

  int8_t Polarity = 0;
  int32_t MinPhase = 0, MaxPhase = 0;
  bool AutoMode = false;
  bool InvertOn = false;
  uint32_t SweepLength = 4096;
  double PhaseStep = 0.0;
  double SweepCounter = 1.0;
  bool SweepUp = false;
  double PhasePos = 1.0;
  int32_t RepeatCount = 0;
  std::array<int32_t, 4> TapOffset{};

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  // The read offset of this frame (steps the sweep in auto mode).
  int32_t NextOffset();
  void ComputeSweepLength();
};

}  // namespace FXPhaser1
