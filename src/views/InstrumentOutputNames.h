#pragma once
// The legend's and toolbar's names taken from the track's name tables: the
// instrument definition of a MIDI port, the card of a synth track. Installed
// with SetTrackOutputNames; what the tables do not name falls back to the built-in answers.

#include <cstdint>
#include <string>
#include <vector>

#include "views/NotationLegendModel.h"

class TInstrumentOutputNames : public TTrackOutputNames {
 public:
  std::vector<std::string> NoteNames(TSequencerTrack& track) override;
  std::vector<std::string> KnownControllers(TSequencerTrack& track, int32_t eventType) override;

 protected:
  // Runs before the tables are read (the program loads its definition files here).
  virtual void Prepare() {}

 private:
  // The legend asks on every paint: the note names are kept while the output stays the same.
  struct TKey {
    const TSequencerTrack* Track = nullptr;
    const void* Card = nullptr;
    int32_t Type = -1, Port = 0, Channel = 0, Bank = 0, Patch = 0;
    uint64_t Generation = 0;
    bool operator==(const TKey&) const = default;
  };
  TKey KeyOf(const TSequencerTrack& track) const;
  TKey NotesKey_;
  std::vector<std::string> Notes_;

 public:
  // Bumped when the definition files change, so kept names are read again.
  uint64_t Generation = 0;
};
