#pragma once
// The name tables of one sequencer track, read from its instrument definition
// (MIDI port) or its card (synth output) through the song's name services.
// Built on demand: the tables are read when the object is made.

#include <cstdint>
#include <string>
#include <vector>

#include "song/TrackInfo1.h"
#include "song/TrackNameTables.h"

class TSequencerTrack;

class TSequencerTrackNames : public TNameTableTrack {
 public:
  explicit TSequencerTrackNames(TSequencerTrack& track);

  TTrackKind Kind() const override;
  int32_t Port() const override { return Port_; }
  // A port outside 1..16 is read as port 1; the track itself is left alone.
  void SetPort(int32_t port) override { Port_ = port; }
  int16_t MidiChannel() const override;
  int32_t Bank() const override;
  int32_t Patch() const override;
  TTrackOutputCard* OutputCard() override;
  bool IsAudioChannelTrack() const override;
  int32_t InputSourceIndex() const override;
  TTrackInfoData& TrackInfo() override { return Info_; }
  std::string BankNumberText(int32_t bank) override { return std::to_string(bank); }

  TTrackNameTables& Tables() { return Tables_; }
  // The programs of the current bank: MIDI items start with their number and "-"
  // (plain numbers for the lists "0..127" and "1..128"); a card's list has "    ---    " in front.
  TNameList ProgramItems();
  // The name of the MIDI program list ("1..128" counts programs from 1).
  std::string ProgramListName();
  TNameList BankItems();
  // Note names for notes -24..127 (index note + 24), the name alone; empty when the output names none.
  std::vector<std::string> NoteNames();
  // What the tables name for controllers, RPNs, NRPNs and program change (the banks); empty for other types.
  TNameList KnownNames(int32_t eventType);

 private:
  TSequencerTrack& T_;
  int32_t Port_ = 1;
  TTrackInfoData Info_;
  TTrackNameTables Tables_{*this};
};
