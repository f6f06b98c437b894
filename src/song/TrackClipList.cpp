/*
 * Holds the clips of a track as raw pointers in which empty slots may occur, and gives patterns
 * their audio side: a pool entry looked up by id, an optional frame range and a length in
 * milliseconds. Lookups that stop early or read the last slot count on the order Sort leaves, so
 * call Sort after clip starts change and before using them. Setters on an audio pattern store a
 * value and call Changed; the entry pointer and the length are renewed in DoChange. Loading
 * gathers its changes inside an update bracket.
 */
#include "song/TrackClipList.h"

#include <algorithm>
#include <memory>

#include "engine/AudioLock.h"
#include "song/SongCommon.h"
#include "song/TrackClip.h"
#include "song/TrackObject.h"
#include "song/xsStreamUtils.h"

// ---- clip list ---------------------------------------------------------------------------

TTrackClipList::~TTrackClipList() {
  // Clear has to run here, since the base destructor can no longer reach this class's override. A
  // list that does not own its clips leaves them alive.
  Destroying = true;
  if (OwnsClips) Clear();
}

void TTrackClipList::Clear() {
  TUpdateBracket<TCustomSequencerList> b(*this);
  if (OwnsClips) {
    // Works on slot 0 until the list is empty. The count is compared around the delete because a
    // clip may or may not take its own slot out: with 3 slots, a count still at 3 means the dead
    // pointer is in slot 0 and must be dropped here, while 2 means slot 0 already holds the next
    // clip.
    while (Count() > 0) {
      TTrackClip* c = GetClip(0);
      if (!c) {
        Delete(0);
        continue;
      }
      int before = Count();
      delete c;  // a clip of this list's track removes itself
      if (Count() == before) Delete(0);
    }
  }
  TSequencerListBase::Clear();
}

TTrackClip* TTrackClipList::FindById(int32_t id) const {
  for (void* p : Raw())
    if (p && static_cast<TTrackClip*>(p)->ClipId == id) return static_cast<TTrackClip*>(p);
  return nullptr;
}

bool TTrackClipList::IsIdFree(int32_t id) const { return FindById(id) == nullptr; }

void TTrackClipList::RenewIds(TTrackFolder& root) {
  for (void* p : Raw())
    if (p) static_cast<TTrackClip*>(p)->ClipId = root.NewClipId();
}

void TTrackClipList::RenewTakenIds(TTrackFolder& root) {
  for (void* p : Raw()) {
    auto* c = static_cast<TTrackClip*>(p);
    // Taken: the tree finds another clip first under this id (the first keeps it).
    if (c && root.GetClipById(c->ClipId) != c) c->ClipId = root.NewClipId();
  }
}

int32_t TTrackClipList::LastEndTime() const {
  // Reads the last slot alone, so the result is the end of the clip that sorts last, and 0 when
  // the list or that slot is empty.
  if (Count() == 0 || !GetClip(Count() - 1)) return 0;
  return GetClip(Count() - 1)->EndTime;
}

void TTrackClipList::ClipsAt(TCustomXSList& target, int64_t tick) const {
  target.Clear();
  for (void* p : Raw()) {
    auto* c = static_cast<TTrackClip*>(p);
    // The end is exclusive: a clip from 0 to 480 is found at tick 479 but not at 480, where a clip
    // that follows directly takes over.
    if (c && c->Start <= tick && tick < c->EndTime) target.Add(c);
  }
}

int TTrackClipList::CountStartingUpTo(int64_t tick) const {
  int n = 0;
  for (void* p : Raw()) {
    // Stopping at the first later start or empty slot is right only in sorted order. Starts 0,
    // 480, 480, 960 with tick 480 give 3.
    if (!p || static_cast<TTrackClip*>(p)->Start > tick) break;
    ++n;
  }
  return n;
}

// Appends to target without clearing it, unlike ClipsAt, so selections of several lists can be
// gathered in one.
void TTrackClipList::CollectSelected(TCustomXSList& target) const {
  for (void* p : Raw())
    if (p && static_cast<TTrackClip*>(p)->Selected) target.Add(p);
}

bool TTrackClipList::AnySelected() const {
  for (void* p : Raw())
    if (p && static_cast<TTrackClip*>(p)->Selected) return true;
  return false;
}

void TTrackClipList::SelectAll(bool flag) {
  for (void* p : Raw())
    if (p) static_cast<TTrackClip*>(p)->SetSelected(flag);
}

void TTrackClipList::SelectClipsInRange(int32_t from, int32_t to, int mode, bool flag) {
  for (void* p : Raw()) {
    auto* c = static_cast<TTrackClip*>(p);
    if (!c) continue;
    bool match;
    // With the range 100 to 200, a clip starting at 50 whose last event is at 200 matches mode 2
    // but not mode 1. Other modes take whatever Overlaps accepts. Clips that don't match keep
    // their selection state.
    if (mode == 1) match = from <= c->Start && c->Start < to;
    else if (mode == 2) match = (from <= c->Start && c->Start < to) || (c->Start <= from && c->LastEventTime >= to);
    else match = c->Overlaps(from, to);
    if (match) c->SetSelected(flag);
  }
}

void TTrackClipList::DeselectAllEvents() {
  for (void* p : Raw()) {
    auto* c = static_cast<TTrackClip*>(p);
    if (c && c->Pattern) c->Pattern->ClearMarks();
  }
}

void TTrackClipList::ForgetAudioFile(int32_t id) {
  TUpdateBracket<TCustomSequencerList> b(*this);
  for (void* p : Raw()) {
    auto* c = static_cast<TTrackClip*>(p);
    // IsAudioPattern must be asked before the cast, as other patterns have no AudioFileId.
    if (c && c->Pattern && c->Pattern->IsAudioPattern() && static_cast<TAudioPattern*>(c->Pattern)->AudioFileId == id)
      static_cast<TAudioPattern*>(c->Pattern)->SetAudioFileId(-1);
  }
  PackNil();
}

bool TTrackClipList::SortsBefore(const void* a, const void* b) {
  // Two empty slots compare as equal, which keeps this the strict ordering std::stable_sort
  // requires.
  if (!a || !b) return a && !b;
  auto *x = static_cast<const TTrackClip*>(a), *y = static_cast<const TTrackClip*>(b);
  if (x->Start != y->Start) return x->Start < y->Start;
  return x->EndTime < y->EndTime;
}

void TTrackClipList::Sort() {
  // Slots are overwritten while sorting, so a reader without the lock could meet a clip twice or
  // miss one.
  TAudioLockGuard lock;
  std::stable_sort(Raw().begin(), Raw().end(), &TTrackClipList::SortsBefore);
}

void TTrackClipList::SetMarked(bool flag) {
  for (void* p : Raw())
    if (p) static_cast<TTrackClip*>(p)->Marked = flag ? 1 : 0;
}

int64_t TTrackClipList::SaveToStream(TStream& s) {
  int64_t start = s.GetPosition();
  WriteTag(s, "TClP");
  WriteInt16(s, 1);
  int32_t n = 0;
  // Counts filled slots only, because the loop below skips empty ones and the reader expects
  // exactly n records.
  for (void* p : Raw()) n += p ? 1 : 0;
  WriteInt32(s, n);
  for (void* p : Raw())
    if (p) static_cast<TTrackClip*>(p)->SaveToStream(s);
  return s.GetPosition() - start;
}

int64_t TTrackClipList::LoadFromStream(TStream& s, TSequencerTrackBase* track) {
  return GuardedChunkRead(s, "TTrackClipList.LoadFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    if (!ReadTag(s, "TClP")) return 0;
    ReadInt16(s);
    int32_t n = ReadInt32(s);
    CheckCount(s, n, 10, "clip count");
    // The clips stay in unique_ptrs until the last one is read, so an exception midway frees them
    // before any is added below. Clips already in the list are kept.
    std::vector<std::unique_ptr<TTrackClip>> clips;
    for (int32_t i = 0; i < n; ++i) {
      auto c = std::make_unique<TTrackClip>(track);
      if (c->LoadFromStream(s) == 0) {
        if (s.Remaining() < 4) throw EStreamError("unexpected end of data");
        // A clip without its record keeps its defaults, linked as a read clip
        // is: the pattern id it will be saved with names its pattern now, not
        // only after the next open.
        c->SetPatternById(c->PatternId);
      }
      clips.push_back(std::move(c));
    }
    TUpdateBracket<TCustomSequencerList> b(*this);
    for (auto& c : clips) Add(c.release());
    return s.GetPosition() - start;
  });
}

// ---- audio pattern --------------------------------------------------------------------------

TAudioPattern::TAudioPattern(void* owner) : TPattern(owner) {}

TAudioPattern::~TAudioPattern() { Destroying = true; }

void TAudioPattern::SetAudioFileId(int32_t id) {
  // AudioFile may still point to the previous entry after this, until ResolveAudioFile runs.
  if (id == AudioFileId) return;
  AudioFileId = id;
  Changed();
}

void TAudioPattern::SetRange(uint32_t start, uint32_t end) {
  if (start == RangeStart && end == RangeEnd) return;
  RangeStart = start;
  RangeEnd = end;
  Changed();
}

void TAudioPattern::SetUseRange(bool flag) {
  // Compared as a truth value, since loading stores the byte as read and any nonzero value means
  // on.
  if ((UseRange != 0) == flag) return;
  UseRange = flag ? 1 : 0;
  Changed();
}

void TAudioPattern::ResolveAudioFile() {
  if (AudioFile && AudioFile->Id == AudioFileId) return;
  TSongContext* song = CurrentSongContext();
  TAudioPool* pool = song ? song->AudioPool() : nullptr;
  AudioFile = pool && AudioFileId >= 0 ? pool->WaveByID(AudioFileId) : nullptr;
  // An id that can't be found, also for want of a song or pool, falls back to -1, so later calls
  // don't report the same file again.
  if (!AudioFile && AudioFileId >= 0) {
    if (song) song->RaiseMissingAudio();
    AudioFileId = -1;
  }
}

void TAudioPattern::DoChange() {
  if (Destroying) {
    ChangePending = false;
    return;
  }
  // Resolved first so that the base class works with the entry that matches the id. The second
  // call does nothing if the id is unchanged and found, and UpdateLengthMs needs its result.
  ResolveAudioFile();
  TPattern::DoChange();
  ResolveAudioFile();
  UpdateLengthMs();
  NormalizeAndRefresh();
}

void TAudioPattern::UpdateLengthMs() {
  if (!AudioFile || !AudioFile->HasData || AudioFile->SampleRate <= 0) {
    LengthMs = 0;
    return;
  }
  int64_t frames = UseRange ? static_cast<int64_t>(static_cast<uint32_t>(RangeEnd - RangeStart)) : AudioFile->FrameCount;
  double ms = static_cast<double>(frames) / AudioFile->SampleRate * 1000.0;
  // Clamped before the cast, as converting a double outside the int32 range is undefined. A range
  // from 44100 to 132300 at 44100 frames per second is 88200 frames, giving 2000 ms.
  LengthMs = static_cast<int32_t>(std::clamp(std::nearbyint(ms), 0.0, 2147483647.0));
}

int64_t TAudioPattern::AudioLengthTicks(int64_t tick) const {
  TSongContext* song = CurrentSongContext();
  if (!AudioFile || !song) return 0;
  // The length in ticks depends on where the audio starts, as the tempo may change. If tick 960
  // lies at 500 ms and LengthMs is 2000, the end is at 2500 ms; if that is tick 4800, the result
  // is 3840.
  return song->TempoTimeToTicks(song->TicksToTempoTime(tick) + LengthMs) - tick;
}

int64_t TAudioPattern::FramesBetween(int64_t tick1, int64_t tick2) const {
  TSongContext* song = CurrentSongContext();
  if (!AudioFile || !song) return 0;
  double ms = song->TicksToTempoTime(tick2) - song->TicksToTempoTime(tick1);
  return static_cast<int64_t>(std::nearbyint(ms * (AudioFile->SampleRate / 1000)));
}

std::string TAudioPattern::GetName() const {
  if (!Name.empty()) return Name;
  if (AudioFile) {
    // Both separators count, so "loops/drums\kick.wav" shows as "kick.wav". A name set on the
    // pattern goes before this.
    size_t p = AudioFile->FileName.find_last_of("/\\");
    return p == std::string::npos ? AudioFile->FileName : AudioFile->FileName.substr(p + 1);
  }
  return {};
}

int64_t TAudioPattern::SaveToStream(TStream& s) {
  int64_t start = s.GetPosition();
  // The base record must come first, because LoadFromStream reads the pattern chunk before it
  // looks for "APtt".
  TPattern::SaveToStream(s);
  WriteTag(s, "APtt");
  WriteInt16(s, 1);
  WriteInt32(s, AudioFileId);
  WriteByte(s, UseRange);
  WriteInt32(s, static_cast<int32_t>(RangeStart));
  WriteInt32(s, static_cast<int32_t>(RangeEnd));
  return s.GetPosition() - start;
}

int64_t TAudioPattern::LoadFromStream(TStream& s) {
  return GuardedChunkRead(s, "TAudioPattern.LoadFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    TUpdateBracket<TCustomSequencerList> b(*this);
    ReadPatternChunk(s);
    if (ReadTag(s, "APtt")) {
      ReadInt16(s);
      // All four values are read into locals before any field is set, so a read that throws leaves
      // the audio fields as they were.
      int32_t id = ReadInt32(s);
      uint8_t use = ReadByte(s);
      uint32_t rs = static_cast<uint32_t>(ReadInt32(s));
      uint32_t re = static_cast<uint32_t>(ReadInt32(s));
      UseRange = use;
      RangeStart = rs;
      RangeEnd = re;
      SetAudioFileId(AudioFileIdOverride >= 1 ? AudioFileIdOverride : id);
      // Needed besides the setter, which returns early on an equal id even though the range may be
      // new.
      Changed();
    } else if (s.Remaining() < 4) {
      throw EStreamError("unexpected end of data");
    }
    return s.GetPosition() - start;
  });
}

// ---- track-tree helpers -------------------------------------------------------------------------

void ClearMarks(TTrackFolder& folder) {
  for (void* p : folder.Children.Raw()) {
    auto* c = static_cast<TTrackObject*>(p);
    if (!c) continue;
    // Subfolders are walked recursively, and objects that are neither folder nor sequencer track
    // are passed over.
    if (c->IsFolder()) ClearMarks(*static_cast<TTrackFolder*>(c));
    else if (c->IsSequencerTrack()) static_cast<TSequencerTrackBase*>(c)->Clips().SetMarked(false);
  }
}
