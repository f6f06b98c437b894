#include "song/TrackList.h"

#include <algorithm>

#include "engine/AudioLock.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/SongServices.h"
#include "song/SongWindowLinks.h"
#include "song/TrackClip.h"

namespace {
// The current song's arrangement root and pattern pool.
TArrangementRoot* Root() { return CurrentSongContext() ? CurrentSongContext()->Arrangement() : nullptr; }
TPatternList* Pool() { return CurrentSongContext() ? CurrentSongContext()->Patterns() : nullptr; }
}  // namespace

TSequencerTrackList::~TSequencerTrackList() {
  Destroying = true;
  Clear();
}

void TSequencerTrackList::Clear() { Raw().clear(); }

TSequencerTrack* TSequencerTrackList::FindById(int32_t id) const {
  for (void* p : Raw())
    if (p && static_cast<TSequencerTrack*>(p)->TrackIdValue == id) return static_cast<TSequencerTrack*>(p);
  return nullptr;
}

void TSequencerTrackList::SortById() {
  TUpdateBracket<TCustomSequencerList> b(*this);
  TAudioLockGuard lock;
  std::stable_sort(Raw().begin(), Raw().end(), [](void* a, void* c) {
    if (!a || !c) return a && !c;
    return CompareTrackIds(*static_cast<TSequencerTrack*>(a), *static_cast<TSequencerTrack*>(c)) < 0;
  });
  Changed();
}

TSequencerTrack* TSequencerTrackList::FindByOutput(const TSynthCardLink* card, int channel) const {
  if (!card) return nullptr;
  TSequencerTrack *sameChannel = nullptr, *recording = nullptr, *first = nullptr;
  for (void* p : Raw()) {
    auto* t = static_cast<TSequencerTrack*>(p);
    if (!t || t->OutputCard != card) continue;
    if (channel == -1) return t;
    if (t->MIDIChannel == channel && t->Record) return t;
    if (!sameChannel && t->MIDIChannel == channel) sameChannel = t;
    if (!recording && t->Record) recording = t;
    if (!first) first = t;
  }
  if (sameChannel) return sameChannel;
  if (recording) return recording;
  return first;
}

void TSequencerTrackList::AssignTracks(const TSequencerTrackList& source) {
  Clear();
  for (void* p : source.Raw()) {
    if (!p) continue;
    auto* t = new TSequencerTrack(this);
    t->AssignTrack(*static_cast<TSequencerTrack*>(p), true, true);
  }
  SortById();
}

void TSequencerTrackList::ApplyOutputs() {
  for (void* p : Raw())
    if (p) static_cast<TSequencerTrack*>(p)->RefreshOutput();
}

void TSequencerTrackList::ApplyAll() { ApplyOutputs(); }

void TSequencerTrackList::SendAllPrograms() {
  for (void* p : Raw())
    if (p) static_cast<TSequencerTrack*>(p)->SendProgram();
}

void TSequencerTrackList::AllNotesOff() {
  for (void* p : Raw())
    if (p) static_cast<TSequencerTrack*>(p)->AllNotesOff();
}

bool TSequencerTrackList::AnyFrozen() const {
  for (void* p : Raw())
    if (p && static_cast<TSequencerTrack*>(p)->OfflineTrack) return true;
  return false;
}

void TSequencerTrackList::RenewClipIds() {
  if (TArrangementRoot* m = Root())
    for (void* p : Raw())
      if (p) static_cast<TSequencerTrack*>(p)->ClipList.RenewIds(*m);
}

void TSequencerTrackList::RenewTakenClipIds() {
  if (TArrangementRoot* m = Root())
    for (void* p : Raw())
      if (p) static_cast<TSequencerTrack*>(p)->ClipList.RenewTakenIds(*m);
}

void TSequencerTrackList::ResortEditedTracks() {
  for (void* p : Raw()) {
    auto* t = static_cast<TSequencerTrack*>(p);
    if (!t || !t->Edited) continue;
    for (void* c : t->ClipList.Raw())
      if (c && static_cast<TTrackClip*>(c)->Pattern) static_cast<TTrackClip*>(c)->Pattern->Sort();
  }
}

void TSequencerTrackList::NormalizeClipStarts() {
  for (void* p : Raw()) {
    auto* t = static_cast<TSequencerTrack*>(p);
    if (!t) continue;
    for (void* c : t->ClipList.Raw()) {
      auto* clip = static_cast<TTrackClip*>(c);
      if (!clip || !clip->Pattern || clip->Pattern->Count() == 0) continue;
      int32_t first = clip->Pattern->FirstTime();
      clip->Pattern->ShiftTimes(-first);
      clip->SetPatternStart(first);
    }
  }
}

void TSequencerTrackList::RemoveEmptyClips() {
  for (void* p : Raw()) {
    auto* t = static_cast<TSequencerTrack*>(p);
    if (!t) continue;
    t->BeginUpdate();
    std::vector<TTrackClip*> empty;
    for (void* c : t->ClipList.Raw()) {
      auto* clip = static_cast<TTrackClip*>(c);
      if (clip && clip->Pattern && clip->Pattern->Count() == 0) empty.push_back(clip);
    }
    for (TTrackClip* clip : empty) {
      TPattern* pattern = clip->Pattern;
      clip->SetPattern(nullptr);
      // A pattern shared by several empty clips is freed once, by the list that owns it.
      if (TPatternList* pool = Pool(); pool && pattern && pool->Remove(pattern) >= 0) delete pattern;
      t->RemoveClip(clip);
    }
    t->ClipList.PackNil();
    t->EndUpdate();
  }
}

void TSequencerTrackList::AudioPatternsChanged() {
  if (TPatternList* pool = Pool()) pool->RefreshAudioPatterns();
}

void TSequencerTrackList::AllPatternsChanged() {
  if (TPatternList* pool = Pool()) pool->RefreshPatterns();
}

void TSequencerTrackList::PurgeUnusedPatterns() {
  if (TPatternList* pool = Pool()) pool->DeleteUnusedPatterns();
}

bool TSequencerTrackList::OpenClipEditor(int32_t clipId) {
  TSongWindowLink* link = SongWindowLink();
  if (!link || !OwnerSequencer) return false;
  return link->OpenClipEditor(*OwnerSequencer, clipId);
}
