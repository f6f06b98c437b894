#include "song/TrackObject.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/SafeFileWrite.h"
#include "base/TraceLog.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "engine/AudioLock.h"
#include "song/SongServices.h"
#include "song/TrackClipList.h"
#include "song/xsStreamUtils.h"

namespace {

TSequencerTrackFactory& TrackFactory() {
  static TSequencerTrackFactory f;
  return f;
}

class TNodeBracket {
 public:
  explicit TNodeBracket(TTrackObject& n) : N_(n) { N_.BeginUpdate(); }
  ~TNodeBracket() { N_.EndUpdate(); }

 private:
  TTrackObject& N_;
};

// The "TrkO" fields as read, applied only when the whole chunk was read.
struct TTrackObjectFields {
  std::string Name;
  bool Active = true, Mute = false, Record = false, Solo = false;
  int32_t RowHeight = 38;
};

bool ParseTrackObject(TStream& s, TTrackObjectFields& f) {
  if (!ReadTag(s, "TrkO")) return false;
  ReadInt16(s);
  ReadAnsiStrFromStream(s, f.Name);
  f.Name = CutTo8BitLength(f.Name, 255);
  f.Active = ReadByte(s) != 0;
  f.Mute = ReadByte(s) != 0;
  f.Record = ReadByte(s) != 0;
  f.Solo = ReadByte(s) != 0;
  f.RowHeight = ReadInt32(s);
  return true;
}

void ApplyFields(TTrackObject& n, const TTrackObjectFields& f) {
  n.Name = f.Name;
  n.Active = f.Active;
  n.Mute = f.Mute;
  n.Record = f.Record;
  n.Solo = f.Solo;
  n.RowHeight = f.RowHeight;
}

// Every track below the folder leaves its track list in one pass, before any
// is freed: each freed track searching the list for itself made clearing many
// tracks quadratic. The list tells its change once.
void TakeTracksOutOfTheirLists(const TTrackFolder& folder) {
  std::vector<TTrackObject*> tracks;
  std::vector<const TTrackFolder*> folders{&folder};
  while (!folders.empty()) {
    const TTrackFolder* f = folders.back();
    folders.pop_back();
    for (void* p : f->Children.Raw()) {
      auto* node = static_cast<TTrackObject*>(p);
      if (!node) continue;
      if (node->IsFolder()) {
        // A folder that does not own its children leaves them alive.
        if (node->OwnsContent) folders.push_back(static_cast<const TTrackFolder*>(node));
      } else if (node->IsSequencerTrack() && node->OwnerList) {
        tracks.push_back(node);
      }
    }
  }
  if (tracks.empty()) return;
  std::unordered_map<TCustomSequencerList*, std::unordered_set<const void*>> leaving;
  for (TTrackObject* t : tracks) leaving[t->OwnerList].insert(t);
  for (auto& entry : leaving) {
    TCustomSequencerList* list = entry.first;
    const std::unordered_set<const void*>& gone = entry.second;
    TUpdateBracket<TCustomSequencerList> update(*list);
    {
      TAudioLockGuard lock;
      TRawItems raw = list->Raw();
      void** end = std::remove_if(raw.begin(), raw.end(), [&](void* p) { return gone.count(p) != 0; });
      if (end == raw.end()) continue;
      raw.erase(end, raw.end());
    }
    list->Changed();
  }
  for (TTrackObject* t : tracks) t->OwnerList = nullptr;
}

}  // namespace

void SetSequencerTrackFactory(TSequencerTrackFactory factory) { TrackFactory() = std::move(factory); }

// ---- track object ---------------------------------------------------------------------

TTrackObject::TTrackObject(TCustomSequencerList* ownerList) : OwnerList(ownerList) {
  if (ownerList) {
    Sequencer = CurrentSongContext();
    Arrangement = Sequencer ? Sequencer->Arrangement() : nullptr;
  }
}

TTrackObject::~TTrackObject() {
  Destroying = true;
  TraceLog("TRACKOBJECT : BEFORE CLEAR");
  if (Parent) {
    TTrackFolder* p = Parent;
    Parent = nullptr;
    p->Children.Remove(this);
  }
  TraceLog("TRACKOBJECT : REMOVED FROM PARENT");
}

void TTrackObject::SetName(const std::string& name) {
  if (name == Name) return;
  Name = name;
  NotifyNameChanged();
}

void TTrackObject::SetMute(bool flag) {
  if (flag == Mute) return;
  Mute = flag;
  NotifyMuteChanged();
}

void TTrackObject::SetActive(bool flag) {
  if (flag == Active) return;
  Active = flag;
  NotifyActiveChanged();
}

void TTrackObject::SetRecord(bool flag) {
  if (flag == Record) return;
  Record = flag;
  NotifyRecordChanged();
}

void TTrackObject::SetSolo(bool flag) {
  if (flag == Solo) return;
  {
    TAudioLockGuard lock;
    Solo = flag;
    SoloChanged = true;
  }
  CheckUpdate();
}

void TTrackObject::NotifyNameChanged() { NameChanged = true; CheckUpdate(); }
void TTrackObject::NotifyClipListChanged() { ClipListChanged = true; CheckUpdate(); }
void TTrackObject::NotifyClipDataChanged() { ClipDataChanged = true; CheckUpdate(); }
void TTrackObject::NotifyMuteChanged() { MuteChanged = true; CheckUpdate(); }
void TTrackObject::NotifyActiveChanged() { ActiveChanged = true; CheckUpdate(); }
void TTrackObject::NotifySoloChanged() { SoloChanged = true; CheckUpdate(); }
void TTrackObject::NotifyRecordChanged() { RecordChanged = true; CheckUpdate(); }
void TTrackObject::NotifyChildrenChanged() { ChildrenChanged = true; CheckUpdate(); }
void TTrackObject::NotifyMixChanged() { MixChanged = true; CheckUpdate(); }
void TTrackObject::NotifyOutputChanged() { OutputChanged = true; CheckUpdate(); }

void TTrackObject::MarkAllDirty() {
  MuteChanged = SoloChanged = RecordChanged = ActiveChanged = ClipDataChanged = ClipListChanged = MixChanged =
      OutputChanged = NameChanged = true;
  CheckUpdate();
}

void TTrackObject::SetParent(TTrackFolder* folder) {
  if (folder == Parent) return;
  if (Parent) {
    TTrackFolder* old = Parent;
    Parent = nullptr;
    old->Children.Remove(this);
  }
  Parent = folder;
  if (folder && folder->Children.IndexOf(this) < 0) folder->Children.Add(this);
}

void TTrackObject::BeginUpdate() { ++UpdateCount; }

void TTrackObject::EndUpdate() {
  if (UpdateCount > 0) --UpdateCount;
  if (UpdateCount == 0) Update();
}

void TTrackObject::CheckUpdate() {
  if (UpdateCount <= 0) Update();
}

void TTrackObject::WriteTrackObjectChunk(TStream& s) {
  WriteTag(s, "TrkO");
  WriteInt16(s, 1);
  WriteAnsiStrToStream(s, CutTo8BitLength(TrimControl(Name), 255));
  WriteByte(s, Active ? 1 : 0);
  WriteByte(s, Mute ? 1 : 0);
  WriteByte(s, Record ? 1 : 0);
  WriteByte(s, Solo ? 1 : 0);
  WriteInt32(s, RowHeight);
}

void TTrackObject::ReadTrackObjectChunk(TStream& s, bool& found) {
  TTrackObjectFields f;
  f.RowHeight = RowHeight;
  found = ParseTrackObject(s, f);
  if (found) ApplyFields(*this, f);
}

int64_t TTrackObject::SaveToStream(TStream& s) {
  int64_t start = s.GetPosition();
  WriteTrackObjectChunk(s);
  return s.GetPosition() - start;
}

int64_t TTrackObject::LoadFromStream(TStream& s) {
  return GuardedChunkRead(s, "TTrackObject.LoadFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    TTrackObjectFields f;
    f.RowHeight = RowHeight;
    bool found = ParseTrackObject(s, f);
    TNodeBracket b(*this);
    Clear();
    if (found) ApplyFields(*this, f);
    return s.GetPosition() - start;
  });
}

int64_t TTrackObject::LoadFromFile(const std::string& fileName) {
  try {
    TFileStream f(fileName, TFileMode::OpenRead);
    return LoadFromStream(f);
  } catch (const std::exception& e) {
    ShowErrorMessage(std::string("Cannot read \"") + fileName + "\": " + e.what());
    return 0;
  }
}

int64_t TTrackObject::SaveToFile(const std::string& fileName) {
  try {
    int64_t n = 0;
    WriteFileSafely(fileName, [&](TStream& f) { n = SaveToStream(f); });
    return n;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return 0;
  }
}

bool TTrackObject::EditSettings() {
  TSongContext* ctx = Sequencer ? Sequencer : CurrentSongContext();
  if (!ctx) return false;
  // The dialog changes the track while it is open, and Cancel leaves those changes in place.
  auto bytes = [this] {
    TMemoryStream m;
    SaveToStream(m);
    return std::move(m.Bytes());
  };
  const std::vector<uint8_t> before = bytes();
  ctx->BeginUndo("Edit Track Settings", ukTrackSettings);
  TTrackSettingsFields fields{this};
  if (Ui().Ask(fields)) {
    ctx->EndUndo();
    return true;
  }
  // A cancelled run that changed the track keeps its step, so undo can take the change back.
  if (bytes() != before) {
    ctx->EndUndo();
    ctx->SetModified();
    return true;
  }
  ctx->CancelUndo();
  return false;
}

void TTrackObject::SoloExclusive() {
  if (Arrangement) Arrangement->SetSolo(false);
  TAudioLockGuard lock;
  SetSolo(true);
}

void TTrackObject::UnsoloAll() {
  if (Arrangement) Arrangement->SetSolo(false);
  TAudioLockGuard lock;
  SetSolo(false);
}

void TSequencerTrackBase::Update() {
  if (Destroying) return;
  TTrackFolder* p = Parent;
  auto pass = [&](bool& flag, void (TTrackObject::*notify)()) {
    if (!flag) return;
    flag = false;
    if (p) (p->*notify)();
  };
  pass(ClipListChanged, &TTrackObject::NotifyClipListChanged);
  pass(ClipDataChanged, &TTrackObject::NotifyClipDataChanged);
  pass(MuteChanged, &TTrackObject::NotifyMuteChanged);
  pass(ActiveChanged, &TTrackObject::NotifyActiveChanged);
  pass(SoloChanged, &TTrackObject::NotifySoloChanged);
  pass(RecordChanged, &TTrackObject::NotifyRecordChanged);
  pass(NameChanged, &TTrackObject::NotifyNameChanged);
  MixChanged = OutputChanged = false;
}

// ---- folder --------------------------------------------------------------------------------

TTrackFolder::TTrackFolder(TCustomSequencerList* ownerList) : TTrackObject(ownerList) {
  Name = "Folder";
  RowHeight = 22;
  Children.OnChange = [this](TCustomSequencerList*) {
    if (!Destroying) NotifyChildrenChanged();
  };
}

TTrackFolder::~TTrackFolder() {
  Destroying = true;
  TraceLog("TFOLDER : BEFORE CLEAR");
  Clear();
  TraceLog("TFOLDER : BEFORE CHILDTRACKS");
  Children.OnChange = nullptr;
  // Children left when the folder does not own them only forget it.
  for (void* p : Children.Raw())
    if (p) static_cast<TTrackObject*>(p)->Parent = nullptr;
}

void TTrackFolder::Clear() {
  if (!OwnsContent) return;
  TNodeBracket b(*this);
  TakeTracksOutOfTheirLists(*this);
  while (Children.Count() > 0) {
    TTrackObject* c = GetChild(0);
    if (!c) {
      Children.Delete(0);
      continue;
    }
    delete c;  // removes itself from Children
    if (Children.Count() > 0 && GetChild(0) == c) Children.Delete(0);
  }
}

void TTrackFolder::AddChild(TTrackObject* node) {
  if (node && Children.IndexOf(node) < 0) Children.Add(node);
}

void TTrackFolder::RemoveChild(TTrackObject* node) { Children.Remove(node); }

void TTrackFolder::InsertChild(TTrackObject* node, int index) {
  if (!node) return;
  TNodeBracket b(*this);
  if (Children.Count() > 0) {
    node->SetParent(nullptr);
    if (index > Children.Count() || index == -100) index = Children.Count();
    if (index < 0) index = 0;
    Children.Insert(index, node);
  }
  node->SetParent(this);
}

void TTrackFolder::SetMute(bool flag) {
  if (flag == Mute) return;
  TNodeBracket b(*this);
  for (void* p : Children.Raw())
    if (p) static_cast<TTrackObject*>(p)->SetMute(flag);
  MuteChanged = true;
}

void TTrackFolder::SetSolo(bool flag) {
  if (flag == Solo) return;
  TNodeBracket b(*this);
  for (void* p : Children.Raw())
    if (p) static_cast<TTrackObject*>(p)->SetSolo(flag);
  SoloChanged = true;
}

void TTrackFolder::SetRecord(bool flag) {
  if (flag == Record) return;
  TNodeBracket b(*this);
  for (void* p : Children.Raw())
    if (p) static_cast<TTrackObject*>(p)->SetRecord(flag);
  RecordChanged = true;
}

void TTrackFolder::Update() {
  if (Destroying) return;
  TAudioLockGuard lock;
  auto kids = [this](auto fn) {
    for (void* p : Children.Raw())
      if (p) fn(*static_cast<TTrackObject*>(p));
  };
  const bool any = Children.Count() > 0;
  if (ClipListChanged) {
    ClipListChanged = false;
    bool sel = false;
    kids([&](TTrackObject& c) { sel = sel || c.HasSelectedClips; });
    HasSelectedClips = sel;
    if (Parent) Parent->NotifyClipListChanged();
  }
  if (ClipDataChanged) {
    ClipDataChanged = false;
    int32_t end = 0;
    kids([&](TTrackObject& c) { end = std::max(end, c.ClipsEndTime); });
    ClipsEndTime = end;
    if (Parent) Parent->NotifyClipDataChanged();
  }
  if (MuteChanged) {
    MuteChanged = false;
    bool all = any;
    kids([&](TTrackObject& c) { all = all && c.Mute; });
    Mute = all;
    if (Parent) Parent->NotifyMuteChanged();
  }
  if (ActiveChanged) {
    ActiveChanged = false;
    bool some = !any;
    kids([&](TTrackObject& c) { some = some || c.Active; });
    Active = some;
    if (Parent) Parent->NotifyActiveChanged();
  }
  if (SoloChanged) {
    SoloChanged = false;
    bool all = any;
    kids([&](TTrackObject& c) { all = all && c.Solo; });
    Solo = all;
    if (Parent) Parent->NotifySoloChanged();
    if (IsArrangementRoot()) AnySoloBelow = AnySoloBelowNow();
  }
  if (RecordChanged) {
    RecordChanged = false;
    bool all = any;
    kids([&](TTrackObject& c) { all = all && c.Record; });
    Record = all;
    if (Parent) Parent->NotifyRecordChanged();
  }
  if (NameChanged) {
    NameChanged = false;
    if (Parent) Parent->NotifyNameChanged();
  }
  if (ChildrenChanged) {
    ChildrenChanged = false;
    if (Parent) Parent->NotifyChildrenChanged();
  }
  MixChanged = OutputChanged = false;
}

bool TTrackFolder::Contains(const TTrackObject* node) const {
  for (void* p : Children.Raw()) {
    auto* c = static_cast<TTrackObject*>(p);
    if (!c) continue;
    if (c == node || c->Contains(node)) return true;
  }
  return false;
}

void TTrackFolder::RebuildClips() {
  for (void* p : Children.Raw())
    if (p) static_cast<TTrackObject*>(p)->RebuildClips();
}

void TTrackFolder::FreeCaches() {
  for (void* p : Children.Raw())
    if (p) static_cast<TTrackObject*>(p)->FreeCaches();
}

void TTrackFolder::SelectAllClips(bool flag) {
  TNodeBracket b(*this);
  for (void* p : Children.Raw())
    if (p) static_cast<TTrackObject*>(p)->SelectAllClips(flag);
}

void TTrackFolder::SelectClips(int32_t from, int32_t to, int mode, bool flag) {
  TNodeBracket b(*this);
  for (void* p : Children.Raw())
    if (p) static_cast<TTrackObject*>(p)->SelectClips(from, to, mode, flag);
}

void TTrackFolder::DeselectAllEvents() {
  for (void* p : Children.Raw()) {
    auto* c = static_cast<TTrackObject*>(p);
    if (!c) continue;
    if (c->IsSequencerTrack()) static_cast<TSequencerTrackBase*>(c)->Clips().DeselectAllEvents();
    else if (c->IsFolder()) c->DeselectAllEvents();
  }
}

TTrackClip* TTrackFolder::GetClipById(int32_t id) {
  for (void* p : Children.Raw()) {
    if (!p) continue;
    if (TTrackClip* c = static_cast<TTrackObject*>(p)->GetClipById(id)) return c;
  }
  return nullptr;
}

bool TTrackFolder::IsClipIdFree(int32_t id) {
  for (void* p : Children.Raw())
    if (p && !static_cast<TTrackObject*>(p)->IsClipIdFree(id)) return false;
  return true;
}

int32_t TTrackFolder::NewClipId() {
  std::mt19937 rng(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int32_t> d(0, 19999999);
  int32_t n;
  do n = d(rng);
  while (!IsClipIdFree(n + 1));
  return n + 1;
}

void TTrackFolder::InsertHere(TTrackObject* node) {
  if (!node || node == this) return;
  TNodeBracket b(*this);
  if (node->IsSequencerTrack()) {
    InsertChild(node, 0);
  } else if (node->IsFolder() && !node->Contains(this)) {
    if (Parent) Parent->InsertChild(node, Parent->Children.IndexOf(this));
    else InsertChild(node, 0);
  }
}

void TTrackFolder::BeginUpdate() {
  ++UpdateCount;
  for (void* p : Children.Raw())
    if (p) static_cast<TTrackObject*>(p)->BeginUpdate();
}

void TTrackFolder::EndUpdate() {
  // Copy: a child's update may change the list.
  std::vector<void*> kids = Children.Raw();
  for (size_t i = 0; i < kids.size(); ++i) {
    void* p = kids[i];
    if (!p) continue;
    // Still a child: where it was unless the list changed (a search of every child made this quadratic).
    const bool here = i < Children.Raw().size() && Children.Raw()[i] == p;
    if (here || Children.IndexOf(p) >= 0) static_cast<TTrackObject*>(p)->EndUpdate();
  }
  TTrackObject::EndUpdate();
}

void TTrackFolder::NumberTracks(int32_t& counter) {
  if (Destroying || Children.Count() == 0) return;
  for (void* p : Children.Raw()) {
    auto* c = static_cast<TTrackObject*>(p);
    if (!c) continue;
    if (c->IsFolder()) static_cast<TTrackFolder*>(c)->NumberTracks(counter);
    else if (c->IsSequencerTrack()) static_cast<TSequencerTrackBase*>(c)->SetTrackId(counter++);
  }
}

bool TTrackFolder::AnySoloBelowNow() const {
  if (Destroying) return false;
  for (void* p : Children.Raw()) {
    auto* c = static_cast<TTrackObject*>(p);
    if (!c) continue;
    if (c->IsFolder()) {
      if (static_cast<TTrackFolder*>(c)->AnySoloBelowNow()) return true;
    } else if (c->Solo) {
      return true;
    }
  }
  return false;
}

int64_t TTrackFolder::SaveToStream(TStream& s) {
  int64_t start = s.GetPosition();
  WriteTrackObjectChunk(s);
  WriteTag(s, "TrkF");
  WriteInt16(s, 1);
  int32_t n = 0;
  for (void* p : Children.Raw()) n += p ? 1 : 0;
  WriteInt32(s, n);
  for (void* p : Children.Raw()) {
    auto* c = static_cast<TTrackObject*>(p);
    if (!c) continue;
    WriteByte(s, c->IsFolder() ? 0 : 1);
    c->SaveToStream(s);
  }
  return s.GetPosition() - start;
}

int64_t TTrackFolder::LoadFromStream(TStream& s) {
  return GuardedChunkRead(s, "TTrackFolder.LoadFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    TTrackObjectFields f;
    f.RowHeight = RowHeight;
    f.Name = Name;
    bool found = ParseTrackObject(s, f);
    std::vector<std::unique_ptr<TTrackObject>> kids;
    if (ReadTag(s, "TrkF")) {
      ReadInt16(s);
      int32_t n = ReadInt32(s);
      // An entry may be a lone kind byte: an unknown kind creates nothing and
      // the next byte is read as the next entry's kind.
      CheckCount(s, n, 1, "child count");
      for (int32_t i = 0; i < n; ++i) {
        uint8_t kind = ReadByte(s);
        std::unique_ptr<TTrackObject> child;
        if (kind == 0) {
          child = std::make_unique<TTrackFolder>(OwnerList);
        } else if (kind == 1) {
          if (!TrackFactory()) throw EStreamError("no track class to read a track with");
          child = TrackFactory()(OwnerList);
        } else {
          continue;
        }
        if (child->LoadFromStream(s) == 0) throw EStreamError("track chunk missing");
        kids.push_back(std::move(child));
      }
    } else if (found && s.Remaining() < 4) {
      throw EStreamError("unexpected end of data");
    }
    TNodeBracket b(*this);
    Clear();
    if (found) ApplyFields(*this, f);
    for (auto& k : kids) {
      TTrackObject* c = k.release();
      c->UpdateCount = UpdateCount;
      c->SetParent(this);
      c->MarkAllDirty();
    }
    MarkAllDirty();
    return s.GetPosition() - start;
  });
}

int CompareTrackIds(const TSequencerTrackBase& a, const TSequencerTrackBase& b) {
  int16_t x = static_cast<int16_t>(a.TrackId()), y = static_cast<int16_t>(b.TrackId());
  return x < y ? -1 : (x > y ? 1 : 0);
}
