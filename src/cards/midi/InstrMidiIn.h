#pragma once
// "MidiIn": each channel's events leave through the output of that channel
// ("1" to "16"); with "Only Notes" on only notes pass. Notes take Tune
// ("Use Tune") and the gain ("Use Gain"). Its editor is its parameters as
// knobs on one page (the card has no panel of its own).
//
// Threads: as TMidiRoutingCard.

#include "cards/base/CardIdentity.h"
#include "cards/midi/MidiRoutingCard.h"
#include "plugin/CardEditorPages.h"

namespace InstrMidiIn {

class TInstrMidiIn : public TIdentifiedCard<TInstrMidiIn, TMidiRoutingCard> {
 public:
  enum : int32_t { kGain = 10, kTune, kOnlyNotes, kUseTune, kUseGain, kParamCount };
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrMidiIn", .ClassName = "InstrMidiIn.TMidiIn", .Kind = TCardKind::Midi, .DisplayName = "MidiIn",
      .Description = "Midi Input. Sends MIDI messages to one of sixteen outputs depending on channel.",
      .UniqueId = "MiDN", .ParamCount = kParamCount};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrMidiIn();

  void Initialize() override;
  void DeclareParams() override;
  void CardCtrlChanged(int32_t index) override;
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  TEffectEditorLayout BuildEditorLayout() override;
  static std::vector<TParamPage> EditorPages();

 protected:
  int32_t Destinations(const TSynthCardEventData& event, std::array<TRouted, 2>& out) override;
};

}  // namespace InstrMidiIn
