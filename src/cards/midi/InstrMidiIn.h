#pragma once
// "MidiIn": each channel's events leave through the output of that channel
// ("1" to "16"); with "Only Notes" on only notes pass. Notes take Tune
// ("Use Tune") and the gain ("Use Gain"). No editor.
//
// Threads: as TMidiRoutingCard.

#include "cards/base/CardIdentity.h"
#include "cards/midi/MidiRoutingCard.h"

namespace InstrMidiIn {

class TMidiIn : public TIdentifiedCard<TMidiIn, TMidiRoutingCard> {
 public:
  enum : int32_t { kGain = 10, kTune, kOnlyNotes, kUseTune, kUseGain, kParamCount };
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrMidiIn", .ClassName = "InstrMidiIn.TMidiIn", .Kind = TCardKind::Midi, .DisplayName = "MidiIn",
      .Description = "Midi Input. Sends MIDI messages to one of sixteen outputs depending on channel.",
      .UniqueId = "MiDN", .ParamCount = kParamCount};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TMidiIn();

  void Initialize() override;
  void DeclareParams() override;
  void CardCtrlChanged(int32_t index) override;
  void ProcessMidiEvent(const TSynthCardEventData& event) override;

 protected:
  int32_t Destinations(const TSynthCardEventData& event, std::array<TRouted, 2>& out) override;
};

}  // namespace InstrMidiIn
