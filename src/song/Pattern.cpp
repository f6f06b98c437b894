/*
 * Keeps a pattern's events, its display fields and the clips that show it in step, and stores
 * single patterns and the song's list of them. A change to an event pattern runs through DoChange,
 * which moves a negative start up to zero, shifts the clips to match and then tells each clip.
 * Loading parses into temporary objects and touches the live pattern or list only once the data
 * has been read. The list owns its patterns and deletes them, while clips are merely unlinked.
 */
#include "song/Pattern.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

#include "song/SongCommon.h"
#include "song/TrackClip.h"
#include "song/TrackClipList.h"
#include "song/xsStreamUtils.h"

namespace {

struct TPatternFields {
  int32_t Id = -1;
  std::string Name;
  uint8_t UseColours = 0, ShowName = 0;
  uint32_t BackColour = 0, FrameColour = 0, TextColour = 0;
  int32_t UserValue1 = 0, UserValue2 = 0;
};

// Reads into a plain record, so a stream that breaks off halfway leaves the pattern alone. The
// field order is that of TPattern::SaveToStream, and the two must change together.
bool ParsePatternFields(TStream& s, TPatternFields& f) {
  if (!ReadTag(s, "PttN")) return false;
  // Taken as unsigned: a stored 0xFFFF counts as 65535 and reads the version 2 fields, where -1
  // would skip them.
  int version = static_cast<uint16_t>(ReadInt16(s));
  f.Id = ReadInt32(s);
  ReadAnsiStrFromStream(s, f.Name);
  f.UseColours = ReadByte(s);
  f.BackColour = static_cast<uint32_t>(ReadInt32(s));
  f.UserValue1 = ReadInt32(s);
  f.FrameColour = static_cast<uint32_t>(ReadInt32(s));
  f.TextColour = static_cast<uint32_t>(ReadInt32(s));
  if (version >= 2) {
    f.UserValue2 = ReadInt32(s);
    f.ShowName = ReadByte(s);
  }
  return true;
}

}  // namespace

TPattern::TPattern(void* owner) : TEventList(owner), Clips(std::make_unique<TTrackClipList>(false)) {}

TPattern::~TPattern() {
  // Set before the clips go, so that a change raised while unlinking does not make DoChange
  // refresh a half-destroyed pattern.
  Destroying = true;
  UnlinkClips();
  Clips.reset();
}

void TPattern::UnlinkClips() {
  while (Clips && Clips->Count() > 0) {
    int before = Clips->Count();
    TTrackClip* c = Clips->GetClip(0);
    if (c) c->SetPattern(nullptr);
    // A null slot, or a clip that SetPattern did not take off the list, is deleted here, so each
    // pass shortens the list and the loop ends.
    if (Clips->Count() == before) Clips->Delete(0);
  }
}

void TPattern::DoChange() {
  TEventList::DoChange();
  if (!Destroying && !IsAudioPattern()) NormalizeAndRefresh();
}

void TPattern::NormalizeAndRefresh() {
  NormalizeStart();
  if (!Clips) return;
  // Walks a copy, so the loop stays valid should a clip join or leave the list while it handles
  // PatternChanged.
  std::vector<void*> clips = Clips->Raw();
  for (void* p : clips)
    if (p) static_cast<TTrackClip*>(p)->PatternChanged();
}

// Looks at the first event alone, which relies on the list being in time order. A first event at
// -480 gives d = 480 and lands on 0, so a further DoChange finds nothing left to shift.
void TPattern::NormalizeStart() {
  if (Count() == 0 || !GetEvent(0) || GetEvent(0)->Time >= 0) return;
  // Negated in 64 bits, since the opposite of -2147483648 does not fit in an int32_t.
  int32_t d = SatAdd(0, -static_cast<int64_t>(GetEvent(0)->Time));
  TUpdateBracket<TCustomSequencerList> b(*this);
  ShiftTimes(d);
  ShiftClipStarts(d);
}

// For a windowed clip, one with a start offset or a duration, PatternStart + StartOffset stays the
// same. With d = 480, a clip at 960 with offset 0 goes to start 480, offset 480. A clip at 200
// cannot go below 0, so it gets start 0 and its offset grows by just 200.
void TPattern::ShiftClipStarts(int32_t d) {
  if (!Clips) return;
  for (void* p : Clips->Raw()) {
    auto* c = static_cast<TTrackClip*>(p);
    if (!c) continue;
    c->BeginUpdate();
    // Saved before SetPatternStart replaces it, as the new offset needs the old start.
    int64_t ps = c->PatternStart;
    bool windowed = c->StartOffset > 0 || c->Duration != 0;
    if (ps - d < 0) {
      c->SetPatternStart(0);
      if (windowed) c->SetStartOffset(SatAdd(c->StartOffset, ps));
    } else {
      c->SetPatternStart(ps - d);
      if (windowed) c->SetStartOffset(SatAdd(c->StartOffset, d));
    }
    c->EndUpdate();
  }
}

void TPattern::SetName(const std::string& name) {
  if (name == Name) return;
  Name = TrimControl(name);
  Changed();
}

void TPattern::SetPatternId(int32_t id) {
  if (id == PatternId) return;
  PatternId = id;
  Changed();
}

void TPattern::SetUseColours(bool flag) {
  // Compared as flags: a loaded byte of 2 already counts as on, so switching on keeps the 2 and
  // reports no change.
  if ((UseColours != 0) == flag) return;
  UseColours = flag ? 1 : 0;
  Changed();
}

void TPattern::SetShowName(bool flag) {
  if ((ShowName != 0) == flag) return;
  ShowName = flag ? 1 : 0;
  Changed();
}

// The id takes part, so a copy under a new id is not the same. Patterns that differ only in
// ShowName or UserValue2 do count as the same.
bool TPattern::SameAs(TPattern* other) {
  if (!other) return false;
  return Name == other->Name && PatternId == other->PatternId && TextColour == other->TextColour &&
         BackColour == other->BackColour && UserValue1 == other->UserValue1 && FrameColour == other->FrameColour &&
         UseColours == other->UseColours && SameEvents(other);
}

int64_t TPattern::SaveToStream(TStream& s) {
  int64_t start = s.GetPosition();
  if (WithEvents) TEventList::SaveToStream(s);
  WriteTag(s, "PttN");
  WriteInt16(s, 2);
  WriteInt32(s, PatternId);
  WriteAnsiStrToStream(s, Name);
  WriteByte(s, UseColours);
  WriteInt32(s, static_cast<int32_t>(BackColour));
  WriteInt32(s, UserValue1);
  WriteInt32(s, static_cast<int32_t>(FrameColour));
  WriteInt32(s, static_cast<int32_t>(TextColour));
  WriteInt32(s, UserValue2);
  WriteByte(s, ShowName);
  return s.GetPosition() - start;
}

void TPattern::ReadPatternChunk(TStream& s) {
  TEventList events;
  // The events are ordered once, as this pattern's, after they move over.
  TUpdateBracket<TCustomSequencerList> moving(events);
  if (WithEvents) {
    // A missing event chunk is accepted while at least four bytes, the length of a tag, remain for
    // the pattern's own chunk.
    if (events.LoadFromStream(s) == 0 && s.Remaining() < 4) throw EStreamError("unexpected end of data");
  }
  TPatternFields f;
  bool found = ParsePatternFields(s, f);
  if (!found && s.Remaining() < 4) throw EStreamError("unexpected end of data");
  if (found) {
    // With KeepStoredId off, the pattern stays under the id it had before loading.
    if (KeepStoredId) PatternId = f.Id;
    Name = f.Name;
    UseColours = f.UseColours;
    BackColour = f.BackColour;
    UserValue1 = f.UserValue1;
    FrameColour = f.FrameColour;
    TextColour = f.TextColour;
    UserValue2 = f.UserValue2;
    ShowName = f.ShowName;
    Changed();
  }
  // Last: the times the events were read with hold until the next change.
  if (WithEvents) TakeEvents(events);
}

int64_t TPattern::LoadFromStream(TStream& s) {
  return GuardedChunkRead(s, "TPattern.LoadFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    TUpdateBracket<TCustomSequencerList> b(*this);
    ReadPatternChunk(s);
    return s.GetPosition() - start;
  });
}

// ---- pattern list -----------------------------------------------------------------------

TPatternList::~TPatternList() {
  Destroying = true;
  Clear();
}

void TPatternList::Clear() {
  // The base class's bracket is called by name, because this class's override would also open one
  // on every pattern about to be deleted.
  TCustomSequencerList::BeginUpdate();
  bool any = Count() > 0;
  std::vector<void*> items = Raw();
  // Emptied before the deletes, so code reached from a pattern's destructor finds no dying pattern
  // in the list.
  Raw().clear();
  for (void* p : items) delete static_cast<TPattern*>(p);
  if (any) Changed();
  TCustomSequencerList::EndUpdate();
}

void TPatternList::BeginUpdate() {
  for (void* p : Raw())
    if (p) static_cast<TPattern*>(p)->BeginUpdate();
  TCustomSequencerList::BeginUpdate();
}

void TPatternList::EndUpdate() {
  for (void* p : Raw())
    if (p) static_cast<TPattern*>(p)->EndUpdate();
  // Closed last, so the list's own bracket is still open while the patterns finish theirs.
  TCustomSequencerList::EndUpdate();
}

TPattern* TPatternList::FindById(int32_t id) const {
  for (void* p : Raw()) {
    auto* pt = static_cast<TPattern*>(p);
    if (pt && pt->PatternId == id) return pt;
  }
  return nullptr;
}

// Draws random ids until one is free in this list. The range starts at 0, so no result equals -1,
// the value of a pattern without an id.
int32_t TPatternList::NewPatternId() const {
  std::mt19937 rng(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int32_t> d(0, 2147483645);
  int32_t id;
  do id = d(rng);
  while (FindById(id));
  return id;
}

TPattern* TPatternList::NewPattern(int32_t audioFileId) {
  int32_t id = NewPatternId();
  TPattern* p;
  // File id 0 makes an audio pattern; only negative values ask for an event pattern.
  if (audioFileId < 0) {
    p = new TPattern();
  } else {
    auto* a = new TAudioPattern();
    a->SetAudioFileId(audioFileId);
    p = a;
  }
  p->SetPatternId(id);
  AddUnique(p);
  return p;
}

TAudioPattern* TPatternList::NewAudioPattern() {
  auto* a = new TAudioPattern();
  a->SetPatternId(NewPatternId());
  AddUnique(a);
  return a;
}

void TPatternList::DeleteUnusedPatterns() {
  TUpdateBracket<TCustomSequencerList> b(*this);
  std::vector<TPattern*> unused;
  for (int i = 0; i < Count(); ++i) {
    TPattern* p = GetPattern(i);
    if (p && p->Clips->Count() == 0) {
      unused.push_back(p);
      // The slot is emptied, not removed, so the indexes hold during the loop; PackNil closes the
      // gaps after the deletes.
      Put(i, nullptr);
    }
  }
  for (TPattern* p : unused) delete p;
  PackNil();
}

void TPatternList::DetachAudioFile(int32_t id) {
  TUpdateBracket<TCustomSequencerList> b(*this);
  for (void* p : Raw()) {
    auto* pt = static_cast<TPattern*>(p);
    if (pt && pt->IsAudioPattern() && static_cast<TAudioPattern*>(pt)->AudioFileId == id)
      static_cast<TAudioPattern*>(pt)->SetAudioFileId(-1);
  }
  PackNil();
}

bool TPatternList::UsesAudioFile(int32_t id) const {
  for (void* p : Raw()) {
    auto* pt = static_cast<TPattern*>(p);
    if (pt && pt->IsAudioPattern() && static_cast<TAudioPattern*>(pt)->AudioFileId == id) return true;
  }
  return false;
}

void TPatternList::RefreshAudioPatternsOf(int32_t id) {
  for (void* p : Raw()) {
    auto* pt = static_cast<TPattern*>(p);
    if (pt && pt->IsAudioPattern() && static_cast<TAudioPattern*>(pt)->AudioFileId == id) pt->Changed();
  }
}

void TPatternList::RefreshAudioPatterns() {
  for (void* p : Raw()) {
    auto* pt = static_cast<TPattern*>(p);
    if (!pt || !pt->IsAudioPattern()) continue;
    // Brackets the two calls, so the pattern handles them as one change.
    TUpdateBracket<TCustomSequencerList> b(*pt);
    pt->NotesChanged();
    pt->Changed();
  }
}

void TPatternList::RefreshPatterns() {
  for (void* p : Raw()) {
    auto* pt = static_cast<TPattern*>(p);
    if (!pt) continue;
    TUpdateBracket<TCustomSequencerList> b(*pt);
    pt->NotesChanged();
    pt->Changed();
  }
}

int64_t TPatternList::SaveToStream(TStream& s) {
  int64_t start = s.GetPosition();
  WriteTag(s, "PTNs");
  WriteInt16(s, 1);
  // Null slots are neither counted nor written: three slots with one null store a count of 2 and
  // two patterns.
  int32_t n = 0;
  for (void* p : Raw()) n += p ? 1 : 0;
  WriteInt32(s, n);
  for (void* p : Raw()) {
    auto* pt = static_cast<TPattern*>(p);
    if (!pt) continue;
    WriteByte(s, pt->IsAudioPattern() ? 1 : 0);
    pt->SaveToStream(s);
  }
  return s.GetPosition() - start;
}

int64_t TPatternList::LoadFromStream(TStream& s) {
  return GuardedChunkRead(s, "TPatternList.LoadFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    std::vector<std::unique_ptr<TPattern>> items;
    if (ReadTag(s, "PTNs")) {
      ReadInt16(s);
      int32_t n = ReadInt32(s);
      CheckCount(s, n, 1 + 10, "pattern count");
      TPatternList fresh;  // gives the new patterns ids unique among themselves
      for (int32_t i = 0; i < n; ++i) {
        uint8_t kind = ReadByte(s);
        std::unique_ptr<TPattern> p;
        if (kind != 0) p = std::make_unique<TAudioPattern>();
        else p = std::make_unique<TPattern>();
        int32_t id;
        // fresh stays empty, so the clash test is the loop over items. The drawn id survives only
        // if the pattern's chunk brings no id or KeepStoredId is off.
        do id = fresh.NewPatternId();
        while ([&] {
          for (auto& q : items)
            if (q->PatternId == id) return true;
          return false;
        }());
        p->PatternId = id;
        if (p->LoadFromStream(s) == 0) throw EStreamError("pattern chunk missing");
        items.push_back(std::move(p));
      }
    }
    TUpdateBracket<TCustomSequencerList> b(*this);
    // Reached only after every pattern was read, so a throw above leaves the old list whole. Data
    // without the tag gives no items and empties the list.
    Clear();
    for (auto& p : items) Add(p.release());
    return s.GetPosition() - start;
  });
}
