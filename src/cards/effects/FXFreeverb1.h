#pragma once
// "FreeVerb": a stereo reverb of two Freeverb networks (the right one spread
// longer), an optional resonant low- or highpass before them, and a damped
// path from each network's output back to its input.
//
// Threads as TSynthcardFX. The networks' lines are reserved for the widest
// spread when the card is made, so every change (spread included) is applied
// in place at a block start without allocating.

#include <atomic>
#include <memory>

#include "cards/base/SynthCardDelayBase1.h"
#include "synthesis/DSPFreeverb.h"

namespace FXFreeverb1 {

class TFXFreeverb1 : public TIdentifiedCard<TFXFreeverb1, TSynthcardReverb> {
 public:
  static constexpr int32_t kParamCount = 22;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXFreeverb1", .ClassName = "FXFreeverb1.TSCReverb3", .Kind = TCardKind::Effect,
      .DisplayName = "FreeVerb",
      .Description = "Schroeder/Moorer reverb model. Use the filter to filter the sound before reverberation.",
      .HelpContext = 1270, .UniqueId = "frVb", .ParamCount = kParamCount, .EditorWidth = 540, .EditorHeight = 130,
      .Family = TEffectFamily::Reverb};
  static constexpr int32_t kDry = 10, kWet = 11, kRoom = 12, kDamp = 13, kFreeze = 14, kSpread = 15,
                           kFeedback = 16, kFbkDamp = 17, kFilter = 18, kFilterType = 19, kCutoff = 20, kQ = 21;
  // What the input is scaled by on its way into a network. Eight combs with
  // feedback near 1 lift noise by some 23 dB; this puts the wet path at wet
  // level 1 about 3 dB under its input. The feedback return is not scaled, so
  // the Feedback knob keeps its loop gain.
  static constexpr double kNetworkInputGain = 0.045;
  TFXFreeverb1();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void SetRateContext(TDSPRateContext* given) override;
  void ProcessAudio() override;
  // The block-start step: reverb settings, pre-filter and feedback damping.
  void ResizeDelayBuffers() override;

  TDSPFreeverb LeftReverb, RightReverb;
  double B0 = 0.0, B1 = 0.0, B2 = 0.0, A1 = 0.0, A2 = 0.0;
  struct TFilterState {
    double X1 = 0.0, X2 = 0.0, Y1 = 0.0, Y2 = 0.0;
  };
  TFilterState FilterState[2];
  double FeedbackState[2] = {0.0, 0.0};
  double NewWeight = 0.0, OldWeight = 1.0;
  std::atomic<bool> FilterChanged{true};
  std::atomic<bool> FbkDampChanged{true};

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  void ComputeFilter();
};

}  // namespace FXFreeverb1
