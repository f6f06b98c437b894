#pragma once
// "MIDIRouter": everything to its one output: notes with Tune ("Use Tune")
// and the gain ("Use Gain"), controllers unchanged; volume and pan re-sent
// when "Use Volume"/"Use Pan" are on. "Only Notes" is kept as declared and
// stored: the note path passes only notes and the controller path passes
// controllers in either setting.
//
// Threads: as TMidiRoutingCard.

#include "cards/base/CardIdentity.h"
#include "cards/midi/MidiRoutingCard.h"

namespace InstrMidiRouter {

class TInstrMidiRouter : public TIdentifiedCard<TInstrMidiRouter, TMidiRoutingCard> {
 public:
  enum : int32_t { kGain = 10, kTune, kOnlyNotes, kUseTune, kUseGain, kUseVolume, kUsePan, kParamCount };
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrMidiRouter", .ClassName = "InstrMidiRouter.TMidiRouter", .Kind = TCardKind::Midi,
      .DisplayName = "MIDIRouter",
      .Description = "Routes MIDI messages. Use it to play multiple plugins at the same time.",
      .UniqueId = "MdRt", .ParamCount = kParamCount, .EditorWidth = 380, .EditorHeight = 126};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrMidiRouter() = default;

  void DeclareParams() override;
  void CardCtrlChanged(int32_t index) override;
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  void EventControllerIndex(const TSynthCardEventData& event) override;
  TEffectEditorLayout BuildEditorLayout() override;

 protected:
  int32_t Destinations(const TSynthCardEventData& event, std::array<TRouted, 2>& out) override;
};

}  // namespace InstrMidiRouter
