/*
 * Keeps the song's audio files open as wave objects under pool ids, looks for missing files on
 * disk, and reads and writes the list in project and undo streams. Audio patterns keep both an id
 * and a pointer to the entry, so code that frees an entry first clears that pointer through
 * ForgetEntry. Changes to the list run through Changed, which sorts by file name and notifies at
 * once, or once at the end of an update bracket. Recorded takes that undo removes leave the list,
 * but their names are remembered so their files can still be restored or offered for deletion.
 */
#include "song/SongAudioPool.h"


#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>

#include "audio/WaveFile.h"
#include "audio/WaveEditorLink.h"
#include "audio/WavePlayBuffer.h"
#include "audio/WavePlaybackState.h"
#include "base/DataFolderTree.h"
#include "base/FileUtils.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "song/Pattern.h"
#include "song/TrackClip.h"
#include "song/TrackClipList.h"
#include "song/xsStreamUtils.h"

namespace fs = std::filesystem;

namespace {

// Upper end of the range NewID draws from. The lower end is 1, so a drawn id passes the "id > 0"
// tests made on AddFile's result.
constexpr int32_t kMaxId = 200000000;
// A "WAVE" record holds at least its tag, version, id and name length.
constexpr int64_t kMinRecordBytes = 4 + 2 + 4 + 4;
// A file-table pair: id and name length.
constexpr int64_t kMinPairBytes = 4 + 4;

// The error code overload keeps an unreadable path from throwing; it simply counts as missing. A
// folder is not a regular file, so it gives false as well.
bool FileExists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && fs::is_regular_file(name, ec);
}

// The result ends in a slash, "/a/b/x.wav" giving "/a/b/", while a bare "x.wav" gives an empty
// string. Callers test for that empty case.
std::string FolderOf(const std::string& name) {
  fs::path p(name);
  return p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
}

// Folds A to Z only and leaves every other byte alone, so the bytes of a multi-byte UTF-8
// character are never altered.
std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Reads one id and name pair; false (position unchanged) when it does not read whole.
bool ReadPair(TStream& s, TSeqWaveInfo& info) {
  const int64_t at = s.GetPosition();
  try {
    if (s.Remaining() < kMinPairBytes) return false;
    info.Id = ReadInt32(s);
    ReadAnsiStrFromStream(s, info.FileName);
    info.FileName = TrimPoolName(info.FileName);
    return true;
  } catch (const EStreamError&) {
    // A string cut short fails after the id was already consumed, so the stream goes back to the
    // start of the pair. Other exception types pass through to the caller.
    s.SetPosition(at);
    return false;
  }
}

// Frames of one read-ahead window of a clip's player.
constexpr uint32_t kClipWindowFrames = 8192;

// A clip's player: the wave's frames through read-ahead windows. The first
// window is read at once, so a clip starting at its file's start never waits.
class TPoolPlayBuffer final : public TAudioPlayBuffer {
 public:
  explicit TPoolPlayBuffer(TWaveFileObject& wave) : Source_(wave), Buffer_(Source_, kClipWindowFrames) {
    Buffer_.Quality = cqSpline;
    Buffer_.FollowsClipQuality = true;
    Buffer_.Cache().Prime(0, 1);
  }
  // A rate of zero or less is ignored and the player keeps the output rate it had.
  void Retarget(int32_t rateContextValue) override {
    if (rateContextValue > 0) Buffer_.SetOutputRate(rateContextValue);
  }
  uint64_t Underruns() const override { return Buffer_.Cache().Underruns(); }
  TWavePlayBuffer* Player() override { return &Buffer_; }
  void WaitReady() override { Buffer_.Cache().WaitIdle(); }
  void SourceChanged() override { Buffer_.Cache().Invalidate(); }

 private:
  // Source_ must stay declared before Buffer_: members are built in declaration order and Buffer_
  // is constructed from Source_. Buffer_ is mutable because the const Underruns goes through its
  // cache.
  TWaveObjectSource Source_;
  mutable TWavePlayBuffer Buffer_;
};

}  // namespace

std::string TrimPoolName(const std::string& name) {
  size_t a = 0, b = name.size();
  while (a < b && static_cast<unsigned char>(name[a]) < 33) ++a;
  while (b > a && static_cast<unsigned char>(name[b - 1]) < 33) --b;
  return name.substr(a, b - a);
}

// ---- the entry --------------------------------------------------------------------------

TSongAudioFile::TSongAudioFile(TSongAudioPool& pool) : Pool(pool), Wave(std::make_unique<TWaveFileObject>()) {
  // The entry starts with no id. Whoever creates it assigns one from NewID or reads it from a
  // stream, normally before it joins the list.
  Id = -1;
  HasData = false;
  Wave->OnChange = [this](TWaveFileObject*) {
    // The entry fields are synced before any pattern is refreshed, so patterns that read them see
    // the new rate and length rather than those from before the edit.
    SyncFromWave();
    TSongContext* song = Pool.Song;
    TPatternList* list = song ? song->Patterns() : nullptr;
    if (!list) return;
    list->RefreshAudioPatternsOf(Id);
    // The clips playing this file drop what their players read ahead.
    for (void* p : list->Raw()) {
      auto* pt = static_cast<TPattern*>(p);
      if (!pt || !pt->IsAudioPattern() || static_cast<TAudioPattern*>(pt)->AudioFileId != Id || !pt->Clips) continue;
      for (int i = 0; i < pt->Clips->Count(); ++i)
        if (TTrackClip* c = pt->Clips->GetClip(i)) c->AudioFileEdited();
    }
  };
  Wave->OnSaved = [this](TWaveFileObject*) {
    // A wave the user saved is treated like an ordinary file from here on: with FromRecording off,
    // IsUnused can only report it while the wave still counts as a new file.
    SavedWithProject = true;
    FromRecording = false;
    SyncFromWave();
  };
}

TSongAudioFile::~TSongAudioFile() {
  // The callbacks capture this entry, and Wave is destroyed only after this body has run. Clearing
  // them first keeps an event raised during the wave's teardown from reaching an entry that is
  // half gone.
  Wave->OnChange = nullptr;
  Wave->OnSaved = nullptr;
  Wave->OnInsertClip = nullptr;
}

void TSongAudioFile::SyncFromWave() {
  FileName = TrimPoolName(Wave->Filename);
  SampleRate = static_cast<int32_t>(Wave->Info.Format.SamplesPerSec);
  // A wave without a file name has no frames, and a negative count is raised to 0, so FrameCount
  // is never below zero.
  FrameCount = Wave->Filename.empty() ? 0 : std::max<int64_t>(Wave->FrameCount(), 0);
  HasData = !Wave->Filename.empty() && Wave->Info.Valid;
}

std::string TSongAudioFile::GetFileName() const { return fs::path(Wave->Filename).filename().string(); }

bool TSongAudioFile::OpenEntryFile(const std::string& name) {
  // Both settings are made before OpenFile so that they are in place when the file is opened. The
  // fields are synced even when opening fails, so they describe the wave as it is now and not the
  // file held before.
  Wave->ForceDirect = true;
  Wave->WorkBits = 0;
  const bool ok = Wave->OpenFile(name);
  SyncFromWave();
  return ok;
}

bool TSongAudioFile::NewFile(bool quiet) {
  const bool ok = Wave->NewUntitledFile(nullptr);
  SyncFromWave();
  if (ok && !quiet) Pool.Changed();
  return ok;
}

bool TSongAudioFile::SaveIfModified() {
  // Nothing to save counts as going on. A save that fails returns false just like Cancel, so
  // callers that remove entries stop in both cases, while No returns true and leaves the wave
  // unsaved.
  if (!Wave->Modified && !Wave->IsNewFile) return true;
  switch (Ui().AskYesNoCancel("Save changes to \"" + Wave->Filename + "\" ?")) {
    case TUiAnswer::Yes: {
      // AskOpenSaved is off only for the duration of this save and is switched on again whether or
      // not it worked.
      Wave->AskOpenSaved = false;
      const bool ok = Wave->Save();
      Wave->AskOpenSaved = true;
      if (ok) {
        Wave->SetModified(false);
        Wave->IsNewFile = false;
      }
      return ok;
    }
    case TUiAnswer::No:
      return true;
    case TUiAnswer::Cancel:
      break;
  }
  return false;
}

bool TSongAudioFile::IsUnused(bool strict) const {
  // Only takes and new waves get past this line. A take that a clip plays is unused only under
  // strict, and only until it is saved with the project: strict with SavedWithProject false gives
  // true, the same take without strict gives false.
  if (!Wave->IsNewFile && !FromRecording) return false;
  if (!Pool.UsesAudioFile(Id)) return true;
  return strict && !SavedWithProject;
}

int64_t TSongAudioFile::LoadFromStream(TStream& s) {
  const int64_t start = s.GetPosition();
  // A return of 0 means the record was not recognised. A record that reads whole gives its byte
  // length even when its file is missing, which lets the pool tell a bad record from a lost file.
  if (!ReadTag(s, "WAVE")) return 0;
  const int16_t version = ReadInt16(s);
  Id = ReadInt32(s);
  // The flag byte exists from version 2 on; reading it from a version 1 record would swallow the
  // first byte of the name. A set flag marks a new or recorded wave, and for those no search is
  // made when the file is gone.
  const uint8_t temporary = version > 1 ? ReadByte(s) : 0;
  std::string name;
  ReadAnsiStrFromStream(s, name);
  name = TrimPoolName(name);
  if (!name.empty() && !FileExists(name) && temporary == 0) {
    const std::string project = Pool.Host.ProjectFileName ? Pool.Host.ProjectFileName() : std::string();
    std::error_code ec;
    // The project's folder comes first, then the data root, then the work folder, and the user is
    // asked last. Each step runs only while the current name still points to no file, so a copy
    // beside the project wins.
    if (FileExists(project) && fs::is_directory(FolderOf(project), ec)) name = LocateFile(name, FolderOf(project));
    if (!FileExists(name)) name = LocateFile(name, DataFolders().DataRoot);
    if (!FileExists(name)) name = LocateFile(name, WaveFileFolders().WorkFolder);
    if (!FileExists(name) && ConfirmYesNo("Could not find file " + name + ". Would you like to find it yourself?")) {
      std::string found;
      if (FindMediaFile(name, found)) name = found;
    }
  }
  if (FileExists(name))
    OpenEntryFile(name);
  else
    Wave->CloseFile();
  SyncFromWave();
  return s.GetPosition() - start;
}

int64_t TSongAudioFile::SaveToStream(TStream& s) {
  const int64_t start = s.GetPosition();
  WriteTag(s, "WAVE");
  WriteInt16(s, 2);
  WriteInt32(s, Id);
  WriteByte(s, Wave->IsNewFile || FromRecording ? 1 : 0);
  WriteAnsiStrToStream(s, TrimPoolName(Wave->Filename));
  // From here on the take belongs to the written project, so a strict IsUnused no longer reports
  // it while a clip plays it, and ForgetWaves no longer remembers it.
  SavedWithProject = true;
  return s.GetPosition() - start;
}

// ---- the pool ---------------------------------------------------------------------------

TSongAudioPool::TSongAudioPool(TSongContext* song) : Song(song) {}

std::function<void(TSongAudioPool&)> TSongAudioPool::PoolWindow;

TSongAudioPool::~TSongAudioPool() {
  // The hook runs while the entries still exist. Moving it into a local first lets it touch
  // OnDestroy itself without destroying the function being run.
  if (auto onDestroy = std::move(OnDestroy)) onDestroy();
  // Set before the entries are freed, so that a Changed raised by their teardown neither sorts the
  // list nor calls OnListChanged.
  Destroying_ = true;
  Entries_.clear();
}

TSongContext* TSongAudioPool::SongContext() const { return Song; }

TSongAudioFile* TSongAudioPool::GetWave(int index) const {
  return index >= 0 && index < Count() ? Entries_[static_cast<size_t>(index)].get() : nullptr;
}

TSongAudioFile* TSongAudioPool::WaveByID(int32_t id) {
  for (auto& e : Entries_)
    if (e->Id == id) return e.get();
  return nullptr;
}

int32_t TSongAudioPool::FindFile(const std::string& name) {
  // Names match after trimming and without regard to ASCII case, so "/a/Kick.WAV" finds
  // "/a/kick.wav". The path is compared as text only: two spellings of one location, such as one
  // with "..", count as different files.
  const std::string wanted = LowerAscii(TrimPoolName(name));
  for (auto& e : Entries_)
    if (LowerAscii(TrimPoolName(e->Wave->Filename)) == wanted) return e->Id;
  return -1;
}

bool TSongAudioPool::IsIdFree(int32_t id) const {
  for (auto& e : Entries_)
    if (e->Id == id) return false;
  return true;
}

int32_t TSongAudioPool::NewID() const {
  static std::mt19937 random(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int32_t> draw(1, kMaxId);
  // Draws again until no entry holds the number. The id is not reserved, so the entry has to be in
  // the list before the next call can know about it.
  for (;;) {
    const int32_t id = draw(random);
    if (IsIdFree(id)) return id;
  }
}

bool TSongAudioPool::AnyModified() const {
  return std::any_of(Entries_.begin(), Entries_.end(), [](const auto& e) { return e->Wave->Modified; });
}

namespace {
bool Named(const std::vector<std::string>& names, const std::string& file) {
  // The names in the list must already be trimmed, as HistoryFiles leaves them, since only the
  // file side is trimmed here. Unlike FindFile, this comparison is case-sensitive.
  const std::string f = TrimPoolName(file);
  return !f.empty() && std::find(names.begin(), names.end(), f) != names.end();
}
}  // namespace

std::vector<std::string> TSongAudioPool::HistoryFiles(bool keepHistory) const {
  if (!keepHistory || !Host.HistoryFiles) return {};
  std::vector<std::string> names = Host.HistoryFiles();
  for (auto& n : names) n = TrimPoolName(n);
  return names;
}

bool TSongAudioPool::HasUnused(bool strict, bool keepHistory) const {
  const std::vector<std::string> history = HistoryFiles(keepHistory);
  const bool entry = std::any_of(Entries_.begin(), Entries_.end(),
                                 [&](const auto& e) { return e->IsUnused(strict) && !Named(history, e->Wave->Filename); });
  // Forgotten takes are consulted only with keepHistory, and one counts only if no entry plays it,
  // its file still exists and no undo or redo step names it. The const_cast is needed because
  // FindFile is not const, though it only reads the list.
  if (entry || !keepHistory) return entry;
  return std::any_of(ForgottenTakes_.begin(), ForgottenTakes_.end(), [&](const std::string& name) {
    return const_cast<TSongAudioPool*>(this)->FindFile(name) < 0 && FileExists(name) && !Named(history, name);
  });
}

bool TSongAudioPool::UsesAudioFile(int32_t id) const {
  TSongContext* song = SongContext();
  TPatternList* list = song ? song->Patterns() : nullptr;
  // Without a song or pattern list nothing is in use, so IsUnused then reports every new wave and
  // take.
  return list && list->UsesAudioFile(id);
}

void TSongAudioPool::Add(std::unique_ptr<TSongAudioFile> entry) {
  Entries_.push_back(std::move(entry));
  // Sorting may move the new entry away from the end, so indices held across this call go stale.
  // Pointers to entries stay good, because only the owning pointers move.
  Changed();
}

std::string PoolSearchFolderOf(const std::string& fileName) {
  const std::string own = FolderOf(fileName);
  if (own.empty()) return own;
  const std::filesystem::path folder = std::filesystem::path(own).lexically_normal();
  if (folder.is_absolute()) {
    // The root or a top-level folder ("/..", "/usr", "/proc") would search a
    // whole tree of the disk for one stored name.
    int depth = 0;
    // Empty parts come from a trailing slash and are not counted. "/usr/x.wav" has depth 1 and is
    // refused, "/home/u/x.wav" has depth 2 and gives "/home/u/", and "/home/u/../x.wav" normalizes
    // to "/home/" and is refused too. A relative folder skips the check.
    for (const auto& part : folder.relative_path())
      if (!part.empty()) ++depth;
    if (depth < 2) return {};
  }
  return own;
}

int32_t TSongAudioPool::AddFile(const std::string& fileName) {
  std::string name = TrimPoolName(fileName);
  if (name.empty()) return -1;
  if (!FileExists(name)) {
    // The project's folder is searched on its own first, so a file found there is preferred to one
    // of the same name in the wider set of folders below.
    const std::string project = Host.ProjectFileName ? Host.ProjectFileName() : std::string();
    if (!project.empty()) {
      std::vector<std::string> folders{FolderOf(project)};
      const std::string found = LocateMissingFile(name, &folders, false);
      if (!found.empty()) name = found;
    }
  }
  if (!FileExists(name)) {
    std::vector<std::string> folders{WaveFileFolders().WorkFolder, DataFolders().DataRoot, DataFolders().ProgramFolder};
    if (const std::string own = PoolSearchFolderOf(name); !own.empty()) folders.push_back(own);
    const std::string found = LocateMissingFile(name, &folders, true);
    if (!found.empty()) name = found;
  }
  // Looked up only after the search, so a file found elsewhere that is already open gives its
  // existing id instead of a second entry. An entry whose file has vanished from disk also still
  // returns its id; -1 means no entry and nothing that could be opened.
  const int32_t id = FindFile(name);
  if (FileExists(name) && id < 0) {
    auto entry = std::make_unique<TSongAudioFile>(*this);
    if (!entry->OpenEntryFile(name)) return -1;
    entry->Id = NewID();
    const int32_t newId = entry->Id;
    Add(std::move(entry));
    return newId;
  }
  return id;
}

bool TSongAudioPool::ImportFile(const std::string& name, bool notify, bool rememberFolder) {
  return ImportFiles({name}, notify, rememberFolder);
}

bool TSongAudioPool::ImportFiles(const std::vector<std::string>& names, bool notify, bool rememberFolder) {
  // A user's import is one undo step: undone, the new entries leave the pool.
  TSongContext* song = notify ? SongContext() : nullptr;
  const bool undo = song && song->BeginUndo("Import Audio Files", ukWavePool);
  bool added = false, fresh = false;
  try {
    for (const auto& n : names) {
      // Has to be read before AddFile, since afterwards the file is in the pool either way.
      // Re-importing a listed file sets added but not fresh, so the call returns true while the
      // empty undo step is cancelled.
      const bool had = FindFile(TrimPoolName(n)) >= 0;
      if (AddFile(n) > 0) {
        added = true;
        fresh = fresh || !had;
      }
    }
  } catch (...) {
    // The step opened above must be closed on every way out, including an exception, before the
    // error travels on.
    if (undo) song->CancelUndo();
    throw;
  }
  if (undo) {
    if (fresh)
      song->EndUndo();
    else
      song->CancelUndo();
  }
  if (added) {
    if (rememberFolder && !names.empty()) WriteGlobalString("PATHS", "WAVE", FolderOf(names.front()));
    if (notify) SetModified();
  }
  return added;
}

bool TSongAudioPool::ImportFilesDialog() {
  if (Host.CheckNotSyncOrRecording && !Host.CheckNotSyncOrRecording()) return false;
  std::string name = ReadGlobalString("PATHS", "WAVE", DataFolders().ProgramFolder);
  if (!Ui().OpenFileDialog("Open File/s", "Audio Files (*.wav *.ogg *.mp3 *.aif *.aiff *.flac)", name)) return false;
  // The folder is stored here, even if the import then fails, which is why ImportFiles is told not
  // to remember it again.
  WriteGlobalString("PATHS", "WAVE", FolderOf(name));
  return ImportFiles({name}, true, false);
}

TSongAudioFile* TSongAudioPool::NewWave() {
  auto entry = std::make_unique<TSongAudioFile>(*this);
  if (!entry->NewFile(false)) return nullptr;
  entry->Id = NewID();
  // The raw pointer is taken before ownership moves into the list. It stays valid through the sort
  // in Add, because the entry itself does not move.
  TSongAudioFile* e = entry.get();
  Add(std::move(entry));
  return e;
}

TSongAudioFile* TSongAudioPool::EditSelected() {
  if (Host.CheckNotSyncOrRecording && !Host.CheckNotSyncOrRecording()) return nullptr;
  TSongAudioFile* e = NewWave();
  if (!e) return nullptr;
  // Marks the wave as not yet part of the written project, so a strict check can report it even
  // when a clip plays it. Saving the wave or the project sets the flag again.
  e->SavedWithProject = false;
  ShowInEditor(*e);
  return e;
}

void TSongAudioPool::EditWaveByID(int32_t id) {
  if (TSongAudioFile* e = WaveByID(id)) ShowInEditor(*e);
}

void TSongAudioPool::ShowInEditor(TAudioPoolEntry& entry) {
  // The editor window opens through the program's hook when a window layer is present.
  auto& e = static_cast<TSongAudioFile&>(entry);
  // The editor's "Insert selection as clip" places the selection in this song.
  e.Wave->OnInsertClip = [this, &e](TWaveFileObject*) { InsertIntoSong(e); };
  if (!OpenWaveEditor(*e.Wave)) e.Wave->RefreshEditor();
}

void TSongAudioPool::ForgetEntry(TSongAudioFile* entry) {
  TSongContext* song = SongContext();
  TPatternList* list = song ? song->Patterns() : nullptr;
  if (!list || !entry) return;
  // Patterns still holding the entry look their id up again (and find none).
  for (void* p : list->Raw()) {
    auto* pt = static_cast<TPattern*>(p);
    if (pt && pt->IsAudioPattern() && static_cast<TAudioPattern*>(pt)->AudioFile == entry) {
      // Only the pointer is cleared and the id stays in the pattern. An entry that returns under
      // the same id, as RestoreEntries arranges, can therefore be found again.
      static_cast<TAudioPattern*>(pt)->AudioFile = nullptr;
      pt->Changed();
    }
  }
}

void TSongAudioPool::RemoveWave(TSongAudioFile* entry) {
  auto it = std::find_if(Entries_.begin(), Entries_.end(), [&](const auto& e) { return e.get() == entry; });
  if (it == Entries_.end()) return;
  // The entry is held in a local so that it is already out of the list, but still alive, while
  // ForgetEntry compares pointers against it. It is freed before Changed, so listeners see the
  // list without it. A null or unknown pointer was turned away above.
  std::unique_ptr<TSongAudioFile> gone = std::move(*it);
  Entries_.erase(it);
  ForgetEntry(gone.get());
  gone.reset();
  Changed();
}

void TSongAudioPool::RemoveWaves(const TSeqWaveIdList& ids, bool notify) {
  bool any = false;
  for (int32_t id : ids) {
    TSongAudioFile* e = WaveByID(id);
    if (!e) continue;
    // Patterns are detached while the id still resolves to an entry. RemoveWave on its own would
    // only clear their pointers and leave the id in place.
    if (TSongContext* song = SongContext())
      if (TPatternList* list = song->Patterns()) list->DetachAudioFile(id);
    RemoveWave(e);
    any = true;
  }
  if (any && notify) SetModified();
}

void TSongAudioPool::RemoveWaveAsk(TSongAudioFile* entry, bool ask) {
  if (!WaveByID(entry ? entry->Id : -1) || WaveByID(entry->Id) != entry) return;
  if (!ask || entry->SaveIfModified()) RemoveWaves({entry->Id}, true);
}

void TSongAudioPool::ClearAll(bool ask) {
  TSeqWaveIdList ids;
  for (auto& e : Entries_) {
    // Ids are gathered first and removed only after the last question, so a Cancel at the third
    // file leaves the whole list intact, although files already answered with Yes have been saved.
    if (ask && !e->SaveIfModified()) return;
    ids.push_back(e->Id);
  }
  RemoveWaves(ids, true);
}

void TSongAudioPool::ClearUnused(bool ask) {
  const std::vector<std::string> history = HistoryFiles(true);
  TSeqWaveIdList ids;
  for (auto& e : Entries_) {
    // Reaches further than IsUnused, since imported files that no clip plays go as well. Only
    // entries leave the pool; the files stay on disk.
    if (UsesAudioFile(e->Id) || Named(history, e->Wave->Filename)) continue;
    if (ask && !e->SaveIfModified()) return;
    ids.push_back(e->Id);
  }
  RemoveWaves(ids, true);
}

namespace {
void DeleteWithPeaks(const std::string& name) {
  if (name.empty()) return;
  std::error_code ec;
  if (fs::exists(name, ec)) fs::remove(name, ec);
  // The companion file differs only in its extension: "/t/take1.wav" goes together with
  // "/t/take1.wgxf". Errors land in ec and are ignored, so a file that cannot be removed just
  // stays.
  const fs::path peaks = fs::path(name).replace_extension(".wgxf");
  if (fs::exists(peaks, ec)) fs::remove(peaks, ec);
}

bool AskDeleteUnused() {
  return ConfirmYesNo(
      "There are unused audio files from track recording and the wave editor still on disk. Delete these "
      "files?\r\n\r\nThese unused files are probably not used by any of your other programs because you "
      "just recorded or created them. If you are not sure, just click YES.\r\n\r\nIf you click NO then the "
      "files will remain on the hard disk, taking up lots of space in most cases.");
}
}  // namespace

void TSongAudioPool::DeleteUnusedFiles(bool ask, bool strict, bool keepHistory) {
  const std::vector<std::string> history = HistoryFiles(keepHistory);
  auto unused = [&](const TSongAudioFile& e) { return e.IsUnused(strict) && !Named(history, e.Wave->Filename); };
  // Takes undo took out count as unused while no entry plays their file.
  std::vector<std::string> forgotten;
  for (const auto& name : ForgottenTakes_)
    if (FindFile(name) < 0 && FileExists(name) && !Named(history, name)) forgotten.push_back(name);
  const bool anyEntry = std::any_of(Entries_.begin(), Entries_.end(), [&](const auto& e) { return unused(*e); });
  if (!anyEntry && forgotten.empty()) return;
  if (ask && !AskDeleteUnused()) return;
  int i = 0;
  while (i < Count()) {
    TSongAudioFile* e = GetWave(i);
    if (!unused(*e)) {
      ++i;
      continue;
    }
    // The name is copied because RemoveWave frees the entry. The file is deleted only after that,
    // once the entry's wave object is gone. The index is not advanced here, as a later entry takes
    // over the freed place.
    const std::string name = e->Wave->Filename;
    if (TSongContext* song = SongContext())
      if (TPatternList* list = song->Patterns()) list->DetachAudioFile(e->Id);
    RemoveWave(e);
    DeleteWithPeaks(name);
  }
  for (const auto& name : forgotten) DeleteWithPeaks(name);
  // Takes a step still names stay on offer.
  std::erase_if(ForgottenTakes_, [&](const std::string& name) { return !Named(history, name); });
}

std::vector<std::string> TSongAudioPool::UnusedFileNames(bool strict) const {
  std::vector<std::string> names;
  for (const auto& e : Entries_)
    if (e->IsUnused(strict) && !e->Wave->Filename.empty()) names.push_back(TrimPoolName(e->Wave->Filename));
  // Forgotten takes are added without looking at the disk or the undo history. DeleteLeftFiles
  // checks later that each file exists and that no entry plays it.
  for (const auto& name : ForgottenTakes_)
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  return names;
}

void TSongAudioPool::DeleteLeftFiles(const std::vector<std::string>& names, bool ask) {
  std::vector<std::string> left;
  for (const auto& name : names) {
    if (FindFile(name) < 0 && FileExists(name)) left.push_back(name);
    // Offered once: a take undo took out is not asked about again.
    ForgottenTakes_.erase(std::remove(ForgottenTakes_.begin(), ForgottenTakes_.end(), name), ForgottenTakes_.end());
  }
  if (left.empty() || (ask && !AskDeleteUnused())) return;
  for (const auto& name : left) DeleteWithPeaks(name);
}

void TSongAudioPool::Clear() {
  ForgottenTakes_.clear();
  std::vector<std::unique_ptr<TSongAudioFile>> gone;
  // The list is emptied before the entries are freed, so a lookup made during their teardown finds
  // nothing. Patterns lose their pointers but keep their ids, and listeners are told once at the
  // end.
  gone.swap(Entries_);
  for (auto& e : gone) ForgetEntry(e.get());
  gone.clear();
  Changed();
}

std::vector<std::unique_ptr<TSongAudioFile>> TSongAudioPool::TakeEntries() {
  std::vector<std::unique_ptr<TSongAudioFile>> taken;
  // The caller owns the entries from here on. Pattern pointers are not cleared, so the entries
  // must be kept alive or put back as long as those patterns may use them.
  taken.swap(Entries_);
  Changed();
  return taken;
}

void TSongAudioPool::PutEntries(std::vector<std::unique_ptr<TSongAudioFile>> entries) {
  // An entry is bound to its pool by reference and cannot change over, so entries of another pool
  // and null ones are not taken; they are freed with the argument.
  for (auto& e : entries)
    if (e && &e->Pool == this) Entries_.push_back(std::move(e));
  Changed();
}

bool TSongAudioPool::SaveModifiedWaves() {
  for (auto& e : Entries_)
    if (!e->SaveIfModified()) return false;
  return true;
}

int64_t TSongAudioPool::LoadFromStream(TStream& s) {
  const int64_t start = s.GetPosition();
  if (!ReadTag(s, "SqWv")) return 0;
  ReadInt16(s);
  const int32_t count = ReadInt32(s);
  // The bracket delays sorting and notification until all records are in. It is closed on the
  // exception path too, as otherwise the depth would stay raised and no later change would be
  // announced.
  BeginUpdate();
  try {
    for (int32_t i = 0; i < count; ++i) {
      // A damaged count ends at the first record that does not read.
      if (s.Remaining() < kMinRecordBytes) break;
      const int64_t at = s.GetPosition();
      auto entry = std::make_unique<TSongAudioFile>(*this);
      int64_t n = 0;
      try {
        n = entry->LoadFromStream(s);
      } catch (const EStreamError&) {
        n = 0;
      }
      if (n == 0) {
        // Going back to the start of the failed record means the returned length covers only
        // records that read whole. With a count of 1000 and three good records, three are read and
        // the stream stands right behind the third.
        s.SetPosition(at);
        break;
      }
      // An entry whose file could not be found is dropped here, yet reading continues with the
      // next record.
      if (FileExists(entry->Wave->Filename)) Add(std::move(entry));
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return s.GetPosition() - start;
}

int64_t TSongAudioPool::SaveToStream(TStream& s) {
  const int64_t start = s.GetPosition();
  WriteTag(s, "SqWv");
  WriteInt16(s, 1);
  const int64_t countAt = s.GetPosition();
  WriteInt32(s, Count());
  int32_t written = 0;
  for (auto& e : Entries_) {
    if (!e) continue;
    e->SaveToStream(s);
    ++written;
  }
  const int64_t end = s.GetPosition();
  // The count is written a second time over the first, now with the number of records really
  // written, and the position then returns to the end so that following data does not overwrite
  // them. The stream must be seekable.
  s.SetPosition(countAt);
  WriteInt32(s, written);
  s.SetPosition(end);
  return end - start;
}

void TSongAudioPool::WriteFileTable(TStream& s) {
  const int64_t countAt = s.GetPosition();
  // Holds the place for the count, which is filled in once the pairs are written. Two entries give
  // the count 2, then id, name, id, name, the layout ReadFileTable and ApplyFileListUndo expect.
  WriteInt32(s, 0);
  int32_t n = 0;
  for (auto& e : Entries_) {
    WriteInt32(s, e->Id);
    WriteAnsiStrToStream(s, TrimPoolName(e->Wave->Filename));
    ++n;
  }
  const int64_t end = s.GetPosition();
  s.SetPosition(countAt);
  WriteInt32(s, n);
  s.SetPosition(end);
}

void TSongAudioPool::ReadFileTable(TStream& s, TSeqWaveInfoArray& out) {
  out.clear();
  const int32_t count = ReadInt32(s);
  for (int32_t i = 0; i < count; ++i) {
    TSeqWaveInfo info;
    if (!ReadPair(s, info)) break;
    out.push_back(std::move(info));
  }
}

void TSongAudioPool::ChangeId(TSongAudioFile& entry, int32_t id) {
  const int32_t old = entry.Id;
  if (old == id) return;
  // The entry takes its new id before the patterns are moved, so a lookup of that id made while
  // they change already finds it. An entry that had no id yet has no patterns to move.
  entry.Id = id;
  TSongContext* song = SongContext();
  TPatternList* list = song ? song->Patterns() : nullptr;
  if (!list || old < 0) return;
  for (void* p : list->Raw()) {
    auto* pt = static_cast<TPattern*>(p);
    if (pt && pt->IsAudioPattern() && static_cast<TAudioPattern*>(pt)->AudioFileId == old)
      static_cast<TAudioPattern*>(pt)->SetAudioFileId(id);
  }
}

void TSongAudioPool::RestoreEntries(const TSeqWaveInfoArray& infos) {
  for (const auto& info : infos) {
    // An id already present is left alone, so restoring twice adds nothing.
    if (WaveByID(info.Id)) continue;
    const int32_t id = AddFile(info.FileName);
    if (id > 0)
      if (TSongAudioFile* e = WaveByID(id)) {
        // AddFile draws a random id, but the restored patterns know the stored one. If 42 was
        // stored and AddFile gave 7001, the entry and any pattern on 7001 move to 42. A file
        // already open under another id is renumbered the same way.
        ChangeId(*e, info.Id);
        auto it = std::find(ForgottenTakes_.begin(), ForgottenTakes_.end(), TrimPoolName(e->Wave->Filename));
        if (it != ForgottenTakes_.end()) {
          ForgottenTakes_.erase(it);
          e->FromRecording = true;
          e->SavedWithProject = false;
        }
      }
  }
}

void TSongAudioPool::ForgetWaves(const TSeqWaveIdList& ids) {
  for (int32_t id : ids) {
    TSongAudioFile* e = WaveByID(id);
    if (!e) continue;
    const std::string name = TrimPoolName(e->Wave->Filename);
    // Has to happen before RemoveWave, which frees the entry and its flags with it. Saved takes
    // and imported files are not remembered, and the search keeps each name in the list once.
    if (e->FromRecording && !e->SavedWithProject && !name.empty() &&
        std::find(ForgottenTakes_.begin(), ForgottenTakes_.end(), name) == ForgottenTakes_.end())
      ForgottenTakes_.push_back(name);
    if (TSongContext* song = SongContext())
      if (TPatternList* list = song->Patterns()) list->DetachAudioFile(id);
    RemoveWave(e);
  }
}

void TSongAudioPool::RemoveEntriesNotIn(const TSeqWaveInfoArray& infos) {
  // Ids are collected first because RemoveWave changes the list being walked. Patterns are not
  // detached, so they keep their ids for entries that come back later.
  TSeqWaveIdList gone;
  for (auto& e : Entries_) {
    const bool kept = std::any_of(infos.begin(), infos.end(), [&](const TSeqWaveInfo& i) { return i.Id == e->Id; });
    if (!kept) gone.push_back(e->Id);
  }
  for (int32_t id : gone) RemoveWave(WaveByID(id));
}

void TSongAudioPool::ApplyFileListUndo(TStream& s, bool remove) {
  const int32_t count = ReadInt32(s);
  for (int32_t i = 0; i < count; ++i) {
    TSeqWaveInfo info;
    if (!ReadPair(s, info)) break;
    if (remove) {
      // An id that is no longer in the pool gives null, which RemoveWave ignores, so a stream can
      // be applied even if some of its entries are already gone.
      RemoveWave(WaveByID(info.Id));
    } else {
      const int32_t id = AddFile(info.FileName);
      if (id > 0)
        if (TSongAudioFile* e = WaveByID(id)) ChangeId(*e, info.Id);
    }
  }
}

void TSongAudioPool::ShowPoolDialog() {
  if (Host.ShowPoolDialog)
    Host.ShowPoolDialog(*this);
  else if (PoolWindow)
    PoolWindow(*this);
}

void TSongAudioPool::PrimeFiles() {
  for (auto& e : Entries_) {
    TWaveFileObject& w = *e->Wave;
    // Waves without an open stream, or whose file is busy, are passed over. For the others the
    // read position is put back before access ends, so whoever reads next carries on where they
    // were.
    if (w.Filename.empty() || w.FileBusy() || !w.Stream) continue;
    // Reads the head of the file so that the first clip starts from the cache.
    std::vector<uint8_t> head(2000);
    w.BeginFileAccess();
    const int64_t at = w.Stream->GetPosition();
    w.Stream->SetPosition(0);
    w.Stream->Read(head.data(), head.size());
    w.Stream->SetPosition(at);
    w.EndFileAccess();
  }
}

void TSongAudioPool::InsertIntoSong(TSongAudioFile& entry) {
  if (Host.InsertAudioClip) Host.InsertAudioClip(entry, entry.Wave->SelStart, entry.Wave->SelEnd);
}

std::unique_ptr<TAudioPlayBuffer> TSongAudioPool::CreatePlayBuffer(TAudioPoolEntry& entry) {
  auto& e = static_cast<TSongAudioFile&>(entry);
  // Null tells the caller there is nothing to play. Otherwise the player is given the wave by
  // reference, so the entry has to outlive it.
  if (e.Wave->Filename.empty() || !e.Wave->Info.Valid) return nullptr;
  return std::make_unique<TPoolPlayBuffer>(*e.Wave);
}

void TSongAudioPool::Changed() {
  // The flag is set even inside a bracket, which is how EndUpdate knows whether anything happened.
  // Brackets nest: with a depth of 2 the first EndUpdate does nothing more, and the second sorts
  // and notifies once.
  ChangePending_ = true;
  if (UpdateDepth_ == 0) DoChanged();
}

void TSongAudioPool::EndUpdate() {
  if (UpdateDepth_ > 0) --UpdateDepth_;
  if (UpdateDepth_ == 0 && ChangePending_) DoChanged();
}

void TSongAudioPool::DoChanged() {
  ChangePending_ = false;
  if (Destroying_) return;
  // Sorts by the name without its folder, in the order of the current locale. Being stable, it
  // keeps two files of the same name from different folders in their previous order.
  std::stable_sort(Entries_.begin(), Entries_.end(), [](const auto& a, const auto& b) {
    return std::strcoll(a->GetFileName().c_str(), b->GetFileName().c_str()) < 0;
  });
  if (OnListChanged) OnListChanged();
}

void TSongAudioPool::SetModified() {
  // The host's hook replaces the direct call on the song, so a host that sets it has to mark the
  // song as modified itself.
  if (Host.Changed)
    Host.Changed();
  else if (TSongContext* song = SongContext())
    song->SetModified();
}
