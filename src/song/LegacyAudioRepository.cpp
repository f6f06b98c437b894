/*
 * Keeps the audio files a song refers to, and reads and writes them as a counted run of records
 * with a fixed field order. The list owns its items, and each item owns the reader on its file and
 * a tuning value derived from its coarse and fine parts. Loading fills the fields without opening
 * the files, so ReopenAll has to follow before the items have readers and lengths. Removed items
 * are parked until Clear, and CheckMissingFiles asks the user about files that are gone.
 */
#include "song/LegacyAudioRepository.h"

#include <cmath>
#include <filesystem>

#include "base/Paths.h"
#include "base/UiServices.h"
#include "song/SongServices.h"
#include "song/xsStreamUtils.h"

namespace fs = std::filesystem;

namespace {

// id, coarse, fine, three values, four short strings (2 bytes each at least), reserved.
constexpr int64_t kMinItemBytes = 4 + 2 + 2 + 12 + 4 * 2 + 24;
constexpr size_t kMaxNameChars = 255;

// The error_code form keeps a file system failure from throwing; it counts as no file.
bool FileExists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && fs::is_regular_file(name, ec);
}

}  // namespace

// ---- item ---------------------------------------------------------------------------------

TAudioFileItem::TAudioFileItem() { SetDefaults(); }

TAudioFileItem::~TAudioFileItem() { CloseFiles(); }

void TAudioFileItem::SetDefaults() {
  Id = 0;
  Coarse = 0;
  Fine = 0;
  ValueA = ValueB = 0;
  ValueC = 48;
  FileName.clear();
  Text1.clear();
  Text2.clear();
  Text3.clear();
  Tune = 0;
}

void TAudioFileItem::SetFileName(const std::string& name) {
  FileName = CutTo8BitLength(name, kMaxNameChars);
  OpenFiles();
}

// Fine counts in hundredths of a coarse step: Coarse 2 with Fine -50 gives a Tune of 1.5.
void TAudioFileItem::SetCoarse(int16_t value) {
  Coarse = value;
  Tune = Coarse + Fine * 0.01;
}

void TAudioFileItem::SetFine(int16_t value) {
  Fine = value;
  Tune = Coarse + Fine * 0.01;
}

// The setters recompute Tune and open the file anew, so this item gets a reader of its own.
void TAudioFileItem::Assign(const TAudioFileItem& other) {
  Id = other.Id;
  SetCoarse(other.Coarse);
  SetFine(other.Fine);
  ValueA = other.ValueA;
  ValueB = other.ValueB;
  SetFileName(other.FileName);
  Text1 = other.Text1;
  Text2 = other.Text2;
  Text3 = other.Text3;
}

// Closing comes first, so a change of name does not leave the old file's reader in place.
// FilesOpen turns true only once the new reader exists; a failure to open it is swallowed and the
// item stays without one.
void TAudioFileItem::OpenFiles() {
  CloseFiles();
  if (!FileExists(FileName)) return;
  Info.SetFileName(FileName);
  if (!Info.Valid) return;
  try {
    Reader_ = std::make_unique<TFileStream>(FileName, TFileMode::OpenRead);
    FilesOpen = true;
  } catch (const std::exception&) {
    Reader_.reset();
  }
}

void TAudioFileItem::CloseFiles() {
  if (!FilesOpen) return;
  Reader_.reset();
  FilesOpen = false;
}

// The length depends on the tempo from startTick on, so it goes through song time: 88200 frames at
// 44100 per second are 2000 ms, which are added to the time of startTick and turned back into
// ticks.
int64_t TAudioFileItem::LengthInTicks(int64_t startTick) const {
  const double rate = Info.Format.SamplesPerSec;
  // A missing or unreadable file has no length (and no rate to divide by).
  if (!Info.Valid || rate <= 0 || !Song) return 0;
  const double ms = std::round(static_cast<double>(Info.FrameCount) / rate * 1000.0);
  return Song->TempoTimeToTicks(Song->TicksToTempoTime(startTick) + ms) - startTick;
}

// ---- repository -------------------------------------------------------------------------------

TAudioFilesList::~TAudioFilesList() { Clear(); }

TAudioFileItem* TAudioFilesList::Item(int index) const {
  return index >= 0 && index < Count() ? Files_[static_cast<size_t>(index)].get() : nullptr;
}

void TAudioFilesList::Clear() {
  Files_.clear();
  Removed_.clear();
}

int64_t TAudioFilesList::LoadFromStream(TStream& s) {
  const int64_t start = s.GetPosition();
  const int32_t count = ReadInt32(s);
  for (int32_t i = 0; i < count; ++i) {
    // The count comes from the stream, so the loop also ends once fewer than 52 bytes remain, the
    // least an item takes.
    if (s.Remaining() < kMinItemBytes) break;
    const int64_t at = s.GetPosition();
    auto item = std::make_unique<TAudioFileItem>();
    item->Song = Sequencer;
    try {
      item->Id = ReadInt32(s);
      item->Coarse = ReadInt16(s);
      item->Fine = ReadInt16(s);
      item->ValueA = ReadInt32(s);
      item->ValueB = ReadInt32(s);
      item->ValueC = ReadInt32(s);
      ReadShortStrFromStream(s, item->FileName);
      ReadShortStrFromStream(s, item->Text1);
      ReadShortStrFromStream(s, item->Text2);
      ReadShortStrFromStream(s, item->Text3);
      uint8_t reserved[24];
      s.ReadBuffer(reserved, sizeof reserved);
    } catch (const EStreamError&) {
      // Goes back to the start of the broken item, so the returned size covers whole items only;
      // those read before it are kept.
      s.SetPosition(at);
      break;
    }
    // The fields were read past the setters, so this call brings Tune in line with both.
    item->SetCoarse(item->Coarse);
    Files_.push_back(std::move(item));
  }
  return s.GetPosition() - start;
}

void TAudioFilesList::SaveToStream(TStream& s) const {
  WriteInt32(s, Count());
  for (const auto& item : Files_) {
    WriteInt32(s, item->Id);
    WriteInt16(s, item->Coarse);
    WriteInt16(s, item->Fine);
    WriteInt32(s, item->ValueA);
    WriteInt32(s, item->ValueB);
    WriteInt32(s, item->ValueC);
    WriteShortStrToStream(s, item->FileName);
    WriteShortStrToStream(s, item->Text1);
    WriteShortStrToStream(s, item->Text2);
    WriteShortStrToStream(s, item->Text3);
    // LoadFromStream reads and drops these 24 bytes; leaving them out would shift the items that
    // follow.
    const uint8_t reserved[24] = {};
    s.WriteBuffer(reserved, sizeof reserved);
  }
}

TAudioFileItem* TAudioFilesList::ItemByID(int32_t id) const { return Item(IndexOfID(id)); }

int TAudioFilesList::IndexOfID(int32_t id) const {
  for (size_t i = 0; i < Files_.size(); ++i)
    if (Files_[i]->Id == id) return static_cast<int>(i);
  return -1;
}

bool TAudioFilesList::RemoveByID(int32_t id) {
  const int i = IndexOfID(id);
  if (i < 0) return false;
  // The item is moved, not destroyed, so a pointer obtained from Item stays valid until the list
  // is cleared or destroyed.
  Removed_.push_back(std::move(Files_[static_cast<size_t>(i)]));
  Files_.erase(Files_.begin() + i);
  return true;
}

void TAudioFilesList::ReopenAll() {
  for (auto& item : Files_) {
    item->Song = Sequencer;
    item->OpenFiles();
  }
}

void TAudioFilesList::CheckMissingFiles() {
  int count = Count();
  int i = 0;
  // i moves on only when an item stays; after a removal the next one has slid into its place, and
  // count shrinks instead.
  while (i < count) {
    TAudioFileItem* item = Item(i);
    if (FileExists(item->FileName)) {
      ++i;
      continue;
    }
    const std::string shortName = fs::path(item->FileName).filename().string();
    if (!ConfirmYesNo("Audio Repository File \"" + shortName + "\" does not exist at the specified location . "
                      "Do you want the system to search for it , or find it yourself ?")) {
      RemoveByID(item->Id);
      --count;
      continue;
    }
    std::string found = item->FileName;
    if (TPaths* paths = GlobalPaths(); paths && paths->FindFileInPaths(0, found)) {
      item->SetFileName(found);
      ++i;
      continue;
    }
    if (ConfirmYesNo("The file was not found , remove from the repository ?")) {
      RemoveByID(item->Id);
      --count;
      continue;
    }
    ++i;
  }
}
