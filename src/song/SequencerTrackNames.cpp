/*
 * Presents one track to the name tables, which ask for its kind, channel, bank and patch through
 * the overrides, and draws the program, bank and note lists from what they hold. Those values are
 * read live from the track, while the port is a copy taken at construction and does not follow
 * later changes.
 */
#include "song/SequencerTrackNames.h"

#include "base/MidiStatus.h"
#include "song/EventRecord.h"
#include "song/InstrFile.h"
#include "song/SequencerTrack.h"

// The update runs in the body because Info_ and Tables_ must be built before the tables can call
// back into this object.
TSequencerTrackNames::TSequencerTrackNames(TSequencerTrack& track) : T_(track), Port_(track.Port) {
  Tables_.UpdateNameTables();
}

TTrackKind TSequencerTrackNames::Kind() const {
  switch (T_.TrackType) {
    case ttMidi: return TTrackKind::ttMidi;
    case ttSynth: return TTrackKind::ttSynth;
    default: return TTrackKind::ttMixer;
  }
}

int16_t TSequencerTrackNames::MidiChannel() const { return T_.MIDIChannel; }
int32_t TSequencerTrackNames::Bank() const { return T_.Bank; }
int32_t TSequencerTrackNames::Patch() const { return T_.Patch; }
TTrackOutputCard* TSequencerTrackNames::OutputCard() { return T_.TrackType == ttSynth ? T_.OutputCard : nullptr; }
bool TSequencerTrackNames::IsAudioChannelTrack() const { return T_.IsAudioChannelTrack(); }
int32_t TSequencerTrackNames::InputSourceIndex() const { return T_.InputSourceIndex; }

std::string TSequencerTrackNames::ProgramListName() {
  return Kind() == TTrackKind::ttMidi ? Tables_.GetCurrentBankName() : std::string();
}

TNameList TSequencerTrackNames::ProgramItems() {
  TNameList list;
  if (Kind() == TTrackKind::ttMidi) {
    if (TInstrFile* f = SongNameServices().Instruments) f->GetPatchNames(ProgramListName(), list);
  } else {
    Tables_.FillPatchList(list);
  }
  return list;
}

TNameList TSequencerTrackNames::BankItems() {
  TNameList list;
  Tables_.FillBankList(list);
  return list;
}

std::vector<std::string> TSequencerTrackNames::NoteNames() {
  if (Kind() != TTrackKind::ttMidi) return Info_.NoteNames;
  std::vector<std::string> out;
  bool any = false;
  out.reserve(Info_.NoteNames.size());
  for (const std::string& line : Info_.NoteNames) {
    // "36=Kick" gives "Kick", "36=" gives an empty string, and a line without '=' stays whole.
    // Empty names keep their place so that the index still matches the note.
    const size_t eq = line.find('=');
    out.push_back(eq == std::string::npos ? line : line.substr(eq + 1));
    any = any || !out.back().empty();
  }
  // When every name is blank the result is an empty list, as for no names.
  if (!any) out.clear();
  return out;
}

TNameList TSequencerTrackNames::KnownNames(int32_t eventType) {
  TNameList list;
  switch (eventType) {
    case midi::kControlChange:
    case midi::kProgramChange:
    case kEventRpn:
    case kEventNrpn: Tables_.FillDataNameList(eventType, list); break;
    default: break;
  }
  return list;
}
