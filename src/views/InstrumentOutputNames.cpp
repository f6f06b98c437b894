/*
 * Answers note and controller names from the track's name tables, or from the base class where the
 * tables are not asked or give no controller names. Note names are kept for one output at a time
 * and read again when its key differs; controller names are not kept here.
 */
#include "views/InstrumentOutputNames.h"

#include "base/MidiStatus.h"
#include "song/SequencerTrack.h"
#include "song/SequencerTrackNames.h"

// Whatever can change the note names belongs in this key; a setting left out would let old names
// survive its change.
TInstrumentOutputNames::TKey TInstrumentOutputNames::KeyOf(const TSequencerTrack& track) const {
  TKey k;
  k.Track = &track;
  k.Card = track.OutputCard;
  k.Type = track.TrackType;
  k.Port = track.Port;
  k.Channel = track.MIDIChannel;
  k.Bank = track.Bank;
  k.Patch = track.Patch;
  k.Generation = Generation;
  return k;
}

std::vector<std::string> TInstrumentOutputNames::NoteNames(TSequencerTrack& track) {
  if (track.TrackType != ttMidi) return TTrackOutputNames::NoteNames(track);
  const TKey key = KeyOf(track);
  if (!(key == NotesKey_)) {
    Prepare();
    Notes_ = TSequencerTrackNames(track).NoteNames();
    // The key was taken before Prepare, so if Prepare raises Generation the next call reads the
    // names again.
    NotesKey_ = key;
  }
  return Notes_;
}

std::vector<std::string> TInstrumentOutputNames::KnownControllers(TSequencerTrack& track, int32_t eventType) {
  const bool midiPort = track.TrackType == ttMidi;
  // MIDI ports name everything in their definition; a card answers its program banks.
  if (midiPort || eventType == midi::kProgramChange) {
    Prepare();
    TNameList list = TSequencerTrackNames(track).KnownNames(eventType);
    if (!list.empty()) return list;
  }
  return TTrackOutputNames::KnownControllers(track, eventType);
}
