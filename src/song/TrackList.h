#pragma once
// TSequencerTrackList: the flat list of the song's sequencer tracks (not
// owning them), with operations over all tracks.

#include <cstdint>

#include "song/SequencerList.h"

class TSequencer;
class TSequencerTrack;
class TSynthCardLink;

class TSequencerTrackList : public TCustomSequencerList {
 public:
  TSequencerTrackList() = default;
  ~TSequencerTrackList() override;

  TSequencerTrack* GetTrack(int index) const { return static_cast<TSequencerTrack*>(Get(index)); }
  void Clear() override;
  TSequencerTrack* FindById(int32_t id) const;
  void SortById();
  TSequencerTrack* FindByOutput(const TSynthCardLink* card, int channel) const;
  // Copies of every track of source (events and names too), sorted by id. The copies are owned by the caller's tree.
  virtual void AssignTracks(const TSequencerTrackList& source);

  // The sequencer that owns the list (set by it); the clip editors open on it.
  TSequencer* OwnerSequencer = nullptr;
  // Shows the clip editor of the clip (reusing an open one) through the window
  // link; false without a link, an owner or when no editor opened.
  bool OpenClipEditor(int32_t clipId);

  void ApplyOutputs();
  void ApplyAll();
  void SendAllPrograms();
  void AllNotesOff();
  bool AnyFrozen() const;
  void RenewClipIds();
  void RenewTakenClipIds();
  void ResortEditedTracks();
  void NormalizeClipStarts();
  void RemoveEmptyClips();
  void AudioPatternsChanged();
  void AllPatternsChanged();
  void PurgeUnusedPatterns();
};
