#pragma once
// "Channel Split": each MIDI channel leaves through its own output ("1" to
// "16"), notes with the card's gain on the velocity and Tune on the key;
// controllers and program changes leave unchanged on their channel's output.
// The card takes no program change itself and passes 7 and 10 on as plain
// controllers.
//
// Threads: as TMidiRoutingCard.

#include "cards/base/CardIdentity.h"
#include "cards/midi/MidiRoutingCard.h"

namespace InstrMidiChanSplit {

class TInstrMidiChanSplit : public TIdentifiedCard<TInstrMidiChanSplit, TMidiRoutingCard> {
 public:
  enum : int32_t { kGain = 10, kTune, kParamCount };
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrMidiChanSplit", .ClassName = "InstrMidiChanSplit.TMIDIChanSplit", .Kind = TCardKind::Midi,
      .DisplayName = "MIDIChanSplit", .SecondName = "Channel Split",
      .Description = "Splits the MIDI channels to different outputs. Play different plugins from your keyboard by "
                     "changing the channel switch.",
      .HelpContext = 4132, .UniqueId = "MdCS", .ParamCount = kParamCount, .EditorWidth = 480,
      .EditorHeight = 180};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrMidiChanSplit();

  void Initialize() override;
  void DeclareParams() override;
  void CardCtrlChanged(int32_t index) override;
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  void EventControllerIndex(const TSynthCardEventData& event) override;
  TEffectEditorLayout BuildEditorLayout() override;

 protected:
  int32_t Destinations(const TSynthCardEventData& event, std::array<TRouted, 2>& out) override;
};

}  // namespace InstrMidiChanSplit
