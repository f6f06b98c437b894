/*
 * Fills, empties and stores the owning slots of a SoundFont list and opens the dialog that shows
 * them. A single file comes in through SelectAndLoad or LoadIntoSlot, a stored list through
 * ReadEntries. Both paths end in PutEntry, which checks the slot number before using it as an
 * index. A project block is merged into the slots, while the default list replaces them all. Move
 * assignment tells an existing dialog that its slots changed.
 */
#include "sampler/SoundFontList.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "base/DataFolderTree.h"
#include "base/UiServices.h"
#include "sampler/SoundFont2.h"
#include "song/xsStreamUtils.h"

namespace {

// Slot, size and the two strings' count fields at the least.
constexpr int64_t kMinEntryBytes = 2 + 4 + 2 + 2;

// The field order must match SaveToStream. Without reserved bytes in the stream the array keeps
// its zero initializer.
std::unique_ptr<TSoundFontBank> ReadEntry(TStream& s, bool reserved) {
  auto e = std::make_unique<TSoundFontBank>();
  e->SlotIndex = ReadInt16(s);
  e->FileSize = ReadInt32(s);
  ReadShortStrFromStream(s, e->FileName);
  ReadShortStrFromStream(s, e->BankName);
  if (reserved) s.ReadBuffer(e->Reserved.data(), e->Reserved.size());
  return e;
}

std::vector<std::unique_ptr<TSoundFontBank>> ReadEntries(TStream& s, bool reserved) {
  int32_t count = ReadInt32(s);
  // An entry takes at least 10 bytes, or 42 with the reserved ones, so 100 bytes left can hold no
  // more than two project entries.
  CheckCount(s, count, kMinEntryBytes + (reserved ? 32 : 0), "SoundFont list entries");
  std::vector<std::unique_ptr<TSoundFontBank>> entries;
  for (int32_t i = 0; i < count; ++i) entries.push_back(ReadEntry(s, reserved));
  return entries;
}

}  // namespace

bool TSoundFontBank::Load(const std::string& fileName) {
  TSoundFontFile reader;
  reader.LoadFromFile(fileName);
  FileName = fileName;
  std::string name = Cp1252ToUtf8(reader.Info.INAM);
  // Cut after the conversion, because UTF-8 can be longer than the Cp1252 text: an accented letter
  // grows from one byte to two.
  BankName = CutTo8BitLength(name, 255);
  FileSize = static_cast<int32_t>(reader.RiffSize);
  return true;
}

std::function<std::unique_ptr<TSoundFontsDialog>(TSoundFonts&)> TSoundFonts::DialogMaker;

TSoundFonts::TSoundFonts() = default;

TSoundFonts::~TSoundFonts() {
  Dialog_.reset();  // the window first: it reads the slots
}

// The dialog stays behind because DialogMaker built it for the other list object.
TSoundFonts::TSoundFonts(TSoundFonts&& other) noexcept : Slots_(std::move(other.Slots_)) {}

TSoundFonts& TSoundFonts::operator=(TSoundFonts&& other) noexcept {
  if (this == &other) return *this;
  // Destroys the entries held so far, so pointers from GetSlot end here; the dialog is told only
  // once the new ones are in place.
  Slots_ = std::move(other.Slots_);
  if (Dialog_) Dialog_->ListChanged();
  return *this;
}

bool TSoundFonts::ShowDialog() {
  if (!Dialog_ && DialogMaker) Dialog_ = DialogMaker(*this);
  if (!Dialog_) return false;
  Dialog_->Show();
  return true;
}

void TSoundFonts::Clear() {
  for (auto& slot : Slots_) slot.reset();
}

bool TSoundFonts::FreeSlot(int index) {
  if (index >= 0 && index < kSlotCount) Slots_[static_cast<size_t>(index)].reset();
  return true;
}

// The list keeps ownership: the pointer lasts until the slot is freed or replaced.
TSoundFontBank* TSoundFonts::GetSlot(int index) const {
  if (index < 0 || index >= kSlotCount) return nullptr;
  return Slots_[static_cast<size_t>(index)].get();
}

int TSoundFonts::Count() const {
  int n = 0;
  for (const auto& slot : Slots_) n += slot ? 1 : 0;
  return n;
}

bool TSoundFonts::ConfirmSlot(int index) {
  if (!GetSlot(index)) return true;
  if (!ConfirmYesNo("Bank " + std::to_string(index) + " in use . Continue anyway ?")) return false;
  FreeSlot(index);
  return true;
}

bool TSoundFonts::SelectAndLoad(int index) {
  if (!ConfirmSlot(index)) return false;
  std::string file;
  if (!Ui().OpenFileDialog("Select Soundfont", "Soundfonts|*.sf2", file) || file.empty()) return false;
  return LoadIntoSlot(index, file);
}

bool TSoundFonts::LoadIntoSlot(int index, const std::string& fileName) {
  // Checked before the narrowing below, where 65536 would turn into slot 0.
  if (index < 0 || index >= kSlotCount) return false;
  auto e = std::make_unique<TSoundFontBank>();
  e->SlotIndex = static_cast<int16_t>(index);
  // Loads into a new entry, so a load that fails or throws leaves the slot's present entry alone.
  if (!e->Load(fileName)) return false;
  return PutEntry(std::move(e));
}

bool TSoundFonts::PutEntry(std::unique_ptr<TSoundFontBank> entry) {
  if (!entry || entry->SlotIndex < 0 || entry->SlotIndex >= kSlotCount) return false;
  Slots_[static_cast<size_t>(entry->SlotIndex)] = std::move(entry);
  return true;
}

void TSoundFonts::SaveToStream(TStream& s) const {
  // Must equal the number of entries written below; both skip empty slots.
  WriteInt32(s, Count());
  for (const auto& e : Slots_) {
    if (!e) continue;
    WriteInt16(s, e->SlotIndex);
    WriteInt32(s, e->FileSize);
    WriteShortStrToStream(s, e->FileName);
    WriteShortStrToStream(s, e->BankName);
    s.WriteBuffer(e->Reserved.data(), e->Reserved.size());
  }
}

// If two entries name the same slot, the later one wins.
void TSoundFonts::LoadFromStream(TStream& s) {
  // Read whole before storing: a broken block changes no slot.
  for (auto& e : ReadEntries(s, true)) PutEntry(std::move(e));
}

void TSoundFonts::ReadDefaults() { ReadDefaultsFrom(DataFolders().ConfigFolder + "envDefSoundFonts.env"); }

void TSoundFonts::ReadDefaultsFrom(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return;
  try {
    TFileStream f(fileName, TFileMode::OpenRead);
    TMemoryStream m;
    m.Bytes().resize(static_cast<size_t>(f.GetSize()));
    f.ReadBuffer(m.Bytes().data(), m.Bytes().size());
    f.Close();
    char sig[8] = {};
    // A file shorter than 8 bytes counts as a wrong signature too. A match leaves the position at
    // the entry count.
    if (m.Read(sig, 8) != 8 || std::memcmp(sig, "DEFSFONT", 8) != 0) {
      std::filesystem::remove(fileName, ec);
      return;
    }
    // Parsed before Clear, so an exception here keeps the current list.
    auto entries = ReadEntries(m, false);
    Clear();
    for (auto& e : entries) PutEntry(std::move(e));
  } catch (const EStreamError& e) {
    ShowErrorMessage("The default SoundFont list \"" + fileName + "\" is damaged: " + e.what());
  }
}
