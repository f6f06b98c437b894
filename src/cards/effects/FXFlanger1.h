/*
 * Declares the flanger card and the state its control and audio methods share: parameter changes
 * set MinDelay, Depth, Target and Auto, and StepLfo derives Offset from them for ProcessAudio.
 */
#pragma once
// "Flanger": one interpolated tap per channel a few ms behind the write
// position, moved by an LFO or glided to a manual position, fed back.

#include <memory>

#include "cards/base/ModLfo.h"
#include "cards/base/SynthCardDelayBase1.h"

namespace FXFlanger1 {

class TFXFlanger1 : public TIdentifiedCard<TFXFlanger1, TSynthCardDelay> {
 public:
  // Own parameters start at 10, after the base's, and kParamCount must stay one above the last
  // index.
  static constexpr int32_t kDry = 10, kWet = 11, kMinDelay = 12, kFeedback = 13, kWave = 14, kFreq = 15,
                           kAmount = 16, kAuto = 17, kPosition = 18;
  static constexpr int32_t kParamCount = 19;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXFlanger1", .ClassName = "FXFlanger1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Flanger",
      .Description = "Flanger effect using a short delay line and modulating the position \"look-back\" in the "
                     "delay line .",
      .HelpContext = 1241, .UniqueId = "flnG", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Modulation};
  static constexpr int32_t kPanelMain = 2, kPanelLfo = 3;
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void UpdateTimedParams() override;
  void ProcessAudio() override;

  TModLfo Lfo{1.0};
  int32_t MinDelay = 0;
  // All four are in samples. Glide trails Target in manual mode, and Offset is what gets added to
  // MinDelay.
  double Depth = 16.0, Glide = 0.0, Target = 256.0, Offset = 0.0;
  bool Auto = true;
  // Frames since the last LFO step; a negative value forces a step on the first frame, before
  // Offset is used.
  int32_t Counter = -1;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  void StepLfo();
};

}  // namespace FXFlanger1
