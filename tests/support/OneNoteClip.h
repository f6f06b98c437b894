#pragma once
// A song part for playback tests: one note at tick 0 in a new pattern, laid
// on the track as a clip from the pattern's start.

#include <cstdint>

#include "arrangement/TrackMaster.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"

inline TTrackClip* AddOneNoteClip(TSequencer& seq, TSequencerTrack* track, int32_t key, int32_t length) {
  TPattern* p = seq.TrackMaster->Patterns.NewPattern(-1);
  TEventRecord* e = NewEvent();
  e->Time = 0;
  e->EventType = 0x90;
  e->Data1 = key;
  e->Data2 = 100;
  e->Length = length;
  p->AddSorted(e);
  p->NotesChanged();
  TTrackClip* clip = track->AddClip();
  clip->SetPattern(p);
  clip->SetPatternStart(0);
  return clip;
}
