#pragma once
// "UniversalDelay": a recirculating delay on the delay base's line with a
// filter in the loop; the feedback scales the stored sum, so the first echo
// already has its gain. The editor's "Beat" selector sets tick lengths of
// 1..24 sixteenth notes.

#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXDelay1 {

class TFXDelay1 : public TIdentifiedCard<TFXDelay1, TSingleLineDelayBase> {
 public:
  static constexpr int32_t kFilter = 15, kFilterType = 16, kCutoff = 17, kQ = 18, kBandwidth = 19;
  static constexpr int32_t kParamCount = 20;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXDelay1", .ClassName = "FXDelay1.TUniversalDelay", .Kind = TCardKind::Effect,
      .DisplayName = "UniversalDelay", .SecondName = "Universal Delay",
      .Description = "A filtered circular delay line",
      .HelpContext = 1215, .UniqueId = "DlY2", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 140,
      .Family = TEffectFamily::Delay};
  static constexpr int32_t kDelayPanel = 2, kFilterPanel = 3;
  static constexpr TFilterParams kFilterParams{kFilter, kFilterType, kCutoff, kQ, kBandwidth};
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;
  // Menu item n (1..24) of the "Beat" selector, tag 250 × n: tick unit, length 30 × n.
  void BeatMenuClick(int32_t tag);


 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXDelay1
