#pragma once
// "MultiDelay": four stereo delay lines, each with its own length, feedback,
// pan with a pan LFO and optional filter, routed into one another. The card
// keeps its four lines itself (the delay base's line stays empty); values
// written back into the lines are clamped to ±88.

#include <array>
#include <atomic>
#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXMultiDelay1 {

class TFXMultiDelay1 : public TIdentifiedCard<TFXMultiDelay1, TSynthCardDelay> {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kUnit = 12, kLength1 = 13, kFeedback1 = 17, kPan1 = 21;
  static constexpr int32_t kPanModAmt1 = 25, kPanModFrq1 = 29, kRoute12 = 33, kFilter1 = 45, kFilterType1 = 49;
  static constexpr int32_t kCutoff1 = 53, kQ1 = 57, kBandwidth1 = 61;
  static constexpr int32_t kParamCount = 65;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXMultiDelay1", .ClassName = "FXMultiDelay1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "MultiDelay",
      .Description = "Four delay lines where the outputs of each can be routed into the others .",
      .HelpContext = 1268, .UniqueId = "MdlY", .ParamCount = kParamCount, .EditorWidth = 667, .EditorHeight = 416,
      .Family = TEffectFamily::Delay};
  static constexpr int32_t kMainPanel = 2;  // then Delay1..4 (3..6) and their "Flt" panels (7..10)
  TFXMultiDelay1();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void SetRateContext(TDSPRateContext* given) override;
  void UpdateTimedParams() override;
  void ConvertProgram(int32_t program, int32_t version) override;
  void ProcessAudio() override;

  std::array<std::array<double, 2>, 4> PanGain{};
  std::array<double, 4> PanPhase{0.001, 0.001, 0.001, 0.001}, PanPhaseInc{}, PanModAmount{};
  std::array<double, 12> RouteAmount{};  // 1→2, 1→3, 1→4, 2→1, 2→3, 2→4, 3→1, 3→2, 3→4, 4→1, 4→2, 4→3
  std::array<double, 4> PanValue{}, LineFeedback{};
  std::array<std::atomic<bool>, 4> LengthChanged{};
  std::array<bool, 4> FilterOn{};
  std::array<std::atomic<int32_t>, 4> RequestedLength{};
  std::array<uint32_t, 4> LineLength{}, LinePos{};
  std::array<TFilterPair, 4> LineFilter;
  int32_t MsCounter = -1;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
  void RebuildOffThread() override;

 private:
  void UpdateLineLength(int32_t k);
  void ApplyPendingLengths();
  void UpdatePanModulation();
};

}  // namespace FXMultiDelay1
