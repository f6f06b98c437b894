#pragma once
// TAudioCard1: brings audio into the rack without wires: the sound engine's
// live input as routed by the tracks whose output is this card, and the
// audio-file voices of its base. No effect chain and no output stage: the
// voices and the routed input are summed, tested for sound and scaled by the
// voices' level.
//
// Threads: as any card. One work buffer, sized with the rate context on the
// GUI thread, serves every voice and the routed input in turn.

#include <memory>
#include <vector>

#include "cards/base/CardIdentity.h"
#include "cards/voices/AudioCardBase.h"
#include "plugin/CardEditorPages.h"

class TAudioCard1 : public TAudioCardBase, public TEffectEditorSource {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "AudioCard1", .ClassName = "TAudioCard", .Kind = TCardKind::Host, .DisplayName = "AudioCard",
      .Description = "Allows Audio Input Routing via Tracks , and playback of Audio File events found in Audio File "
                     "Repository",
      .HelpContext = 1272, .ParamCount = kParamTotal};
  TAudioCard1();
  const char* ClassName() const override { return kIdentity.ClassName; }
  // The base's parameters, shown as knobs on one page.
  void DeclareParams() override;
  static std::vector<TParamPage> EditorPages();
  TEffectEditorLayout BuildEditorLayout() override;

  void SetRateContext(TDSPRateContext* given) override;
  // Plays queued notes, renders, and reports sound; no bypass, no silence
  // gate, and a pending program is left for the framework.
  bool Process() override;
  void ProcessAudio() override;

  std::vector<double> InputBuffer;  // 2 x padded block

 private:
  std::vector<float> Routed_;  // 2 x block
};

constexpr const char* kAudioInputModuleId = "AUDIOCARD1.DLL";
std::unique_ptr<TDSPPLuginX> CreateAudioInputCard();
