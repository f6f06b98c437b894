#pragma once
// "Chorus": six voices read around an LFO-moved base position behind the write
// position (five at fixed offsets from it, the right channel shifted again);
// their mean is mixed with the input and fed back. Without input the lines
// can keep replaying as a decaying echo ("Keep Data").

#include <array>
#include <memory>

#include "cards/base/ModLfo.h"
#include "cards/base/SynthCardDelayBase1.h"

namespace FXChorus1 {

class TFXChorus1 : public TIdentifiedCard<TFXChorus1, TSynthCardDelay> {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kUnit = 12, kLength = 13, kFeedback = 14, kMinDelay = 15,
                           kWave = 16, kFreq = 17, kAmount = 18, kInvertDry = 19, kInvertWet = 20, kKeepData = 21,
                           kShiftBy = 22, kVoice2 = 23;
  static constexpr int32_t kParamCount = 28;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXChorus1", .ClassName = "FXChorus1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Chorus",
      .Description = "Chorus - Chorus FX ...",
      .HelpContext = 1311, .UniqueId = "CHrS", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 200,
      .Family = TEffectFamily::Modulation};
  static constexpr int32_t kPanelMain = 2, kPanelLfo = 3;
  static constexpr int32_t kVoices = 6;
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void UpdateTimedParams() override;
  void ConvertProgram(int32_t program, int32_t version) override;
  void ProcessAudio() override;

  TModLfo Lfo{1.0};
  double Depth = 16.0;
  std::atomic<int32_t> MinDelay{0};
  int16_t RightShift = 0;
  std::array<int16_t, kVoices> VoiceOffset{};  // [0] is voice 1 (0)
  int8_t DrySign = 1, WetSign = 1;
  bool KeepData = false;
  // Without Keep Data the lines still ring out after the source stops; they
  // are cleared once their output has stayed below the tail floor for a block.
  bool TailRunning = false;
  int32_t Counter = -1;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  void ComputeOffsets();
};

}  // namespace FXChorus1
