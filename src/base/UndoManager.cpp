/*
 * Keeps the undo history as a list of steps, each with an undo and a redo stream that can be
 * parked in work files between uses. NewUndoStep or NewMemUndoStep prepares a step, the caller
 * fills its streams, and AddStep stores it and makes it current. Undo and Redo load a step, run
 * its OnRestore callback, store it again and then move CurrentIndex. Steps up to CurrentIndex are
 * the ones to undo, those after it the ones to redo, and -1 means nothing is left to undo. The
 * manager owns the steps it holds, and deleting a step removes its files.
 */
#include "base/UndoManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/FileUtils.h"
#include "base/DataFolderTree.h"

namespace {

// A snapshot larger than this is not ours: memory streams hold at most this much.
constexpr int64_t kMaxSnapshotBytes = int64_t{1} << 31;

void RemoveFileIfExists(std::string& name) {
  if (name.empty()) return;
  ::unlink(name.c_str());
  name.clear();
}

// Takes the next free name and creates the file at once so that the name stays taken.
std::string ReserveFile(TUndoManager* manager, const char* prefix) {
  std::string folder = manager->GetFolder();
  std::string name = UniqueFileName(prefix, folder, manager->Extension);
  // The name has to lie inside the folder; anything else counts as failure, so no later write or
  // delete touches a path elsewhere.
  if (name.rfind(folder, 0) != 0 || folder.empty())
    throw EStreamError("cannot create undo work files in \"" + folder + "\"");
  return name;
}

}  // namespace

// ---- TUndoStream ----

// Grows geometrically (snapshots are written a few bytes at a time), always
// with 2048 bytes beyond the size asked for.
void TUndoStream::Reserve(int64_t size) {
  if (size <= Capacity_) return;
  if (size > kMaxSnapshotBytes) throw EStreamError("undo snapshot too large");
  // From empty, asking for 10 bytes allocates 2058. Asking for 2059 then allocates 2 * 2058 + 2048
  // = 6164. The cap applies before the extra 2048 are added.
  const int64_t wanted = std::min<int64_t>(std::max(size, Capacity_ * 2), kMaxSnapshotBytes) + 2048;
  std::unique_ptr<uint8_t[]> grown(new uint8_t[static_cast<size_t>(wanted)]);
  // Only Size_ bytes are copied. The rest of the new block is uninitialised, so code that raises
  // Size_ must fill the gap first.
  if (Size_ > 0) std::memcpy(grown.get(), Data_.get(), static_cast<size_t>(Size_));
  Data_ = std::move(grown);
  Capacity_ = wanted;
}

size_t TUndoStream::Read(void* buffer, size_t count) {
  int64_t avail = Size_ - Position_;
  if (avail <= 0) return 0;
  size_t n = std::min<size_t>(count, static_cast<size_t>(avail));
  std::memcpy(buffer, Data_.get() + Position_, n);
  Position_ += static_cast<int64_t>(n);
  return n;
}

size_t TUndoStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  int64_t end = Position_ + static_cast<int64_t>(count);
  Reserve(end);
  // The position may lie past the end. With size 4 and position 10, writing 2 bytes zeroes bytes 4
  // to 9 and leaves size 12.
  if (Position_ > Size_) std::memset(Data_.get() + Size_, 0, static_cast<size_t>(Position_ - Size_));
  std::memcpy(Data_.get() + Position_, buffer, count);
  Position_ = end;
  if (end > Size_) Size_ = end;
  return count;
}

void TUndoStream::SetPosition(int64_t position) {
  // Unlike the other streams, this one refuses a negative position instead of clamping it, and
  // accepts one beyond the end.
  if (position < 0) throw EStreamError("negative stream position");
  Position_ = position;
}

void TUndoStream::SetSize(int64_t size) {
  if (size < 0) size = 0;
  Reserve(size);
  if (size > Size_) std::memset(Data_.get() + Size_, 0, static_cast<size_t>(size - Size_));
  Size_ = size;
  if (Position_ > Size_) Position_ = Size_;
}

void TUndoStream::SaveToFile(const std::string& fileName) const {
  std::FILE* f = std::fopen(fileName.c_str(), "wb");  // an undo file of the temporary folder
  if (!f) throw EStreamError("cannot create \"" + fileName + "\": " + std::strerror(errno));
  bool ok = Size_ == 0 || std::fwrite(Data_.get(), 1, static_cast<size_t>(Size_), f) == static_cast<size_t>(Size_);
  // fclose writes out what stdio still buffers, so its result counts as much as that of fwrite. It
  // comes first in the expression so that the file is closed even after a failed write.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) throw EStreamError("cannot write \"" + fileName + "\"");
}

void TUndoStream::LoadFromFile(const std::string& fileName, int64_t expectedSize) {
  std::FILE* f = std::fopen(fileName.c_str(), "rb");
  if (!f) throw EStreamError("cannot open undo file \"" + fileName + "\": " + std::strerror(errno));
  struct stat st {};
  // Asked of the open handle, so the size belongs to the very file that is read below.
  int64_t size = ::fstat(::fileno(f), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  // A negative expectedSize skips the comparison; the upper limit still holds.
  if (size < 0 || size > kMaxSnapshotBytes || (expectedSize >= 0 && size != expectedSize)) {
    std::fclose(f);
    throw EStreamError("undo file \"" + fileName + "\" was changed or damaged");
  }
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(size) + 2048]);
  bool ok = size == 0 || std::fread(bytes.get(), 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  std::fclose(f);
  if (!ok) throw EStreamError("cannot read undo file \"" + fileName + "\"");
  // The members change only after a complete read, so a failed load leaves the old contents and
  // position in place.
  Data_ = std::move(bytes);
  Capacity_ = size + 2048;
  Size_ = size;
  Position_ = 0;
}

// ---- TUndoRedo ----

TUndoRedo::TUndoRedo(TUndoManager* manager) : Manager(manager) {}

TUndoRedo::~TUndoRedo() {
  // Closes the extra streams before their files are unlinked.
  CloseExtraStreams();
  TUndoRedo::DeleteFiles();
}

void TUndoRedo::CloseExtraStreams() {
  for (auto& s : ExtraUndoStreams) s.reset();
  for (auto& s : ExtraRedoStreams) s.reset();
}

void TUndoRedo::SetCaption(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  // Text of nothing but blanks or control characters becomes "Untitled"; "  Cut " becomes "Cut".
  Caption = b < e ? text.substr(b, e - b) : "Untitled";
}

void TUndoRedo::DeleteFiles() {
  RemoveFileIfExists(UndoFile);
  RemoveFileIfExists(RedoFile);
  for (auto& f : ExtraUndoFiles) RemoveFileIfExists(f);
  for (auto& f : ExtraRedoFiles) RemoveFileIfExists(f);
}

// Creates both files, still empty, and leaves both streams open in memory for the caller to fill.
// UndoFile is on disk before the redo name is chosen.
void TUndoRedo::Prepare() {
  UndoFile = ReserveFile(Manager, "tempUndo");
  UndoStream = std::make_unique<TUndoStream>();
  UndoStream->SaveToFile(UndoFile);
  RedoFile = ReserveFile(Manager, "tempRedo");
  RedoStream = std::make_unique<TUndoStream>();
  RedoStream->SaveToFile(RedoFile);
  UndoStream->SetPosition(0);
  RedoStream->SetPosition(0);
}

void TUndoRedo::StoreSnapshot() {
  if (UndoStream) {
    UndoStream->SaveToFile(UndoFile);
    // Remembered so that LoadSnapshot can refuse a file whose length has changed since.
    UndoFileSize_ = UndoStream->GetSize();
    // Freed only after a successful save, so a throw leaves the data in memory. A null stream is
    // skipped, and its file and recorded size stay as they were.
    UndoStream.reset();
  }
  if (RedoStream) {
    RedoStream->SaveToFile(RedoFile);
    RedoFileSize_ = RedoStream->GetSize();
    RedoStream.reset();
  }
}

void TUndoRedo::LoadSnapshot() {
  UndoStream.reset();
  RedoStream.reset();
  // Both files are loaded into locals first, so a failure on the second doesn't leave the step
  // with just one stream.
  auto u = std::make_unique<TUndoStream>();
  u->LoadFromFile(UndoFile, UndoFileSize_);
  auto r = std::make_unique<TUndoStream>();
  r->LoadFromFile(RedoFile, RedoFileSize_);
  UndoStream = std::move(u);
  RedoStream = std::move(r);
}

// ---- TFileUndoRedo ----

void TFileUndoRedo::Prepare() {
  TUndoRedo::Prepare();
  for (size_t i = 0; i < 2; ++i) {
    ExtraUndoFiles[i] = ReserveFile(Manager, "tempUndo");
    // Create truncates the file that ReserveFile has just made; the stream then stays open for the
    // caller to write to.
    ExtraUndoStreams[i] = std::make_unique<TFileStream>(ExtraUndoFiles[i], TFileMode::Create);  // undo: temporary
  }
  for (size_t i = 0; i < 2; ++i) {
    ExtraRedoFiles[i] = ReserveFile(Manager, "tempRedo");
    ExtraRedoStreams[i] = std::make_unique<TFileStream>(ExtraRedoFiles[i], TFileMode::Create);  // redo: temporary
  }
}

void TFileUndoRedo::StoreSnapshot() {
  TUndoRedo::StoreSnapshot();
  // Closed explicitly because Close throws when data could not be written, while the stream's
  // destructor drops such an error.
  for (auto& s : ExtraUndoStreams)
    if (s) s->Close();
  for (auto& s : ExtraRedoStreams)
    if (s) s->Close();
  CloseExtraStreams();
}

void TFileUndoRedo::LoadSnapshot() {
  TUndoRedo::LoadSnapshot();
  // Streams still open from before are released first, so that each file is reopened through a
  // single handle at position 0.
  CloseExtraStreams();
  for (size_t i = 0; i < 2; ++i) {  // the same undo and redo files of the temporary folder
    if (!ExtraUndoFiles[i].empty())
      ExtraUndoStreams[i] = std::make_unique<TFileStream>(ExtraUndoFiles[i], TFileMode::OpenReadWrite);
    if (!ExtraRedoFiles[i].empty())
      ExtraRedoStreams[i] = std::make_unique<TFileStream>(ExtraRedoFiles[i], TFileMode::OpenReadWrite);
  }
}

// ---- TMemUndoRedo ----

void TMemUndoRedo::Prepare() {
  // Without file names there is nothing for DeleteFiles to unlink; this kind of step starts with
  // its data in memory alone.
  UndoFile.clear();
  RedoFile.clear();
  UndoStream = std::make_unique<TUndoStream>();
  RedoStream = std::make_unique<TUndoStream>();
}

void TMemUndoRedo::LoadSnapshot() {
  // The streams are rewound rather than loaded, since the previous use left the position where it
  // stopped.
  if (UndoStream) UndoStream->SetPosition(0);
  if (RedoStream) RedoStream->SetPosition(0);
}

// ---- TUndoManager ----

std::string DefaultUndoFolder() {
  std::string root = DataFolders().DataRoot;
  // Falls back from the data root to the environment's program folder. If both are empty, the
  // result is relative to the current directory.
  if (root.empty()) root = ProgramFolderFromEnvironment();
  if (!root.empty() && root.back() != '/') root += '/';
  std::string folder = root + "Work/UndoRedo/";
  std::error_code ec;
  // An error in ec is not reported here; it shows when a work file can't be made.
  std::filesystem::create_directories(folder, ec);
  return folder;
}

// Called for its side effect of creating the folder; the returned name isn't needed.
TUndoManager::TUndoManager() { DefaultUndoFolder(); }

TUndoManager::~TUndoManager() { Clear(); }

void TUndoManager::FreeSteps(int from, int to) {
  // Slots are emptied first and closed up by one Pack at the end, so the indexes stay valid during
  // the loop. CurrentIndex is left to the caller.
  for (int i = to; i >= from; --i) {
    delete static_cast<TUndoRedo*>(Get(i));
    Put(i, nullptr);
  }
  Pack();
}

void TUndoManager::Clear() {
  if (Count() > 0) FreeSteps(0, Count() - 1);
  TXSList::Clear();
  CurrentIndex = -1;
}

void TUndoManager::TruncateRedo() {
  // With CurrentIndex 2 and 5 steps, steps 3 and 4 are freed. With -1, the whole list goes.
  if (CurrentIndex + 1 < Count()) FreeSteps(CurrentIndex + 1, Count() - 1);
}

std::string TUndoManager::GetFolder() const {
  if (Folder.empty()) return DefaultUndoFolder();
  return Folder.back() == '/' ? Folder : Folder + "/";
}

TUndoRedo* TUndoManager::GetStep(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return static_cast<TUndoRedo*>(Get(index));
}

// Takes ownership of step, even when it throws because the snapshot could not be stored.
void TUndoManager::AddStep(TUndoRedo* step) {
  if (!step) return;
  TruncateRedo();
  try {
    step->StoreSnapshot();
  } catch (...) {
    delete step;  // the list never took it; its files go with it
    throw;
  }
  Add(step);
  CurrentIndex = Count() - 1;
  // The oldest steps go first, and the index moves down with them: Depth 2 with 3 steps frees step
  // 0 and turns index 2 into 1. With Depth 0 or less, the new step itself is freed and the index
  // ends at -1, so a caller must not count on the pointer afterwards.
  while (Count() > std::max(Depth, 0) && Count() > 0) {
    FreeSteps(0, 0);
    --CurrentIndex;
  }
}

bool TUndoManager::Undo() {
  if (!CanUndo()) return false;
  TUndoRedo* step = GetStep(CurrentIndex);
  if (!step || !step->OnRestore) return false;
  step->LoadSnapshot();
  step->OnRestore(*step, true);
  // Stores again because the callback may have written to the streams, for instance to capture the
  // state that Redo needs. The new sizes are recorded with them.
  step->StoreSnapshot();
  // Moves last, so an exception from loading, restoring or storing leaves the index on this step.
  --CurrentIndex;
  return true;
}

bool TUndoManager::Redo() {
  if (!CanRedo()) return false;
  // The step to redo is the one after the current one: after undoing step 2 the index is 1, and
  // Redo takes step 2 again.
  TUndoRedo* step = GetStep(CurrentIndex + 1);
  if (!step || !step->OnRestore) return false;
  step->LoadSnapshot();
  step->OnRestore(*step, false);
  step->StoreSnapshot();
  ++CurrentIndex;
  return true;
}

namespace {

TUndoRedo* MakeStep(std::unique_ptr<TUndoRedo> step, const std::string& caption, int16_t kind,
                    TUndoRestoreCallback callback, void* data) {
  step->OnRestore = std::move(callback);
  step->Data = data;
  step->SetCaption(caption);
  step->Kind = kind;
  // Prepare may throw. The unique_ptr still owns the step then and frees it with the files made so
  // far; ownership passes to the caller only on the next line.
  step->Prepare();
  return step.release();
}

}  // namespace

TUndoRedo* NewUndoStep(TUndoManager* manager, const std::string& caption, int16_t kind,
                       TUndoRestoreCallback callback, void* data) {
  // Redo steps are dropped when the new step is made, not only in AddStep. They are gone even if
  // the caller never adds this one.
  manager->TruncateRedo();
  std::unique_ptr<TUndoRedo> step;
  if (manager->PlainSteps)
    step = std::make_unique<TUndoRedo>(manager);
  else
    step = std::make_unique<TFileUndoRedo>(manager);
  return MakeStep(std::move(step), caption, kind, std::move(callback), data);
}

TUndoRedo* NewMemUndoStep(TUndoManager* manager, const std::string& caption, int16_t kind,
                          TUndoRestoreCallback callback, void* data) {
  manager->TruncateRedo();
  return MakeStep(std::make_unique<TMemUndoRedo>(manager), caption, kind, std::move(callback), data);
}

namespace {
int32_t (*g_undoDepthSource)() = nullptr;
}

void SetUndoDepthSource(int32_t (*source)()) { g_undoDepthSource = source; }
// Gives 0 until a source is set.
int32_t ConfiguredUndoDepth() { return g_undoDepthSource ? g_undoDepthSource() : 0; }
