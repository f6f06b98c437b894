#pragma once
// A song's SoundFont list: up to 256 numbered slots, each naming one
// SoundFont 2 file with the bank name stored inside it and its RIFF size.
// The list only describes files; it loads no samples. It is stored as the
// last block of the project body and filled from a default list for new
// songs. GUI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Streams.h"

class TSoundFontBank {
 public:
  int16_t SlotIndex = 0;  // 0..255
  std::string FileName;   // full path (UTF-8)
  std::string BankName;   // the file's INAM bytes as stored (zeros included), at most 255
  int32_t FileSize = 0;   // the size field of the file's RIFF header
  std::array<uint8_t, 32> Reserved{};

  // Reads the file's INAM text and RIFF size. A file that is not RIFF shows
  // the reader's message and leaves an empty name and size 0; still true.
  bool Load(const std::string& fileName);
};

// The list's window as the list keeps it (the GUI makes it): destroyed with
// the list, so the window never outlives the slots it shows.
class TSoundFontsDialog {
 public:
  virtual ~TSoundFontsDialog() = default;
  // Shown and brought to the front; made anew after the user closed it.
  virtual void Show() = 0;
  // The slots were replaced under it (a project's list was read).
  virtual void ListChanged() {}
};

class TSoundFonts {
 public:
  static constexpr int kSlotCount = 256;

  TSoundFonts();
  ~TSoundFonts();
  // The slots move; each list keeps its own dialog, which is told.
  TSoundFonts(TSoundFonts&& other) noexcept;
  TSoundFonts& operator=(TSoundFonts&& other) noexcept;

  // Shows the list's dialog, made through DialogMaker on first use; false
  // when the program installed no maker (headless).
  bool ShowDialog();
  bool HasDialog() const { return Dialog_ != nullptr; }
  static std::function<std::unique_ptr<TSoundFontsDialog>(TSoundFonts&)> DialogMaker;

  void Clear();
  bool FreeSlot(int index);
  TSoundFontBank* GetSlot(int index) const;
  int Count() const;
  // Occupied: asks "Bank n in use . Continue anyway ?"; Yes frees the slot.
  bool ConfirmSlot(int index);
  // ConfirmSlot, then the file dialog "Select Soundfont", then LoadIntoSlot.
  bool SelectAndLoad(int index);
  bool LoadIntoSlot(int index, const std::string& fileName);
  // Replaces the slot the entry names; an entry whose slot lies outside
  // 0..255 is discarded (answers false).
  bool PutEntry(std::unique_ptr<TSoundFontBank> entry);

  // The project block: count, then slot, size, file name, bank name and 32
  // reserved bytes per occupied slot. The reader checks the count against
  // the bytes left and refuses a broken block (EStreamError) before any slot
  // changes; slots the block does not name keep their entries.
  void SaveToStream(TStream& s) const;
  void LoadFromStream(TStream& s);

  // The default list "envDefSoundFonts.env" of the configuration folder
  // ("DEFSFONT", count, entries without reserved bytes). A file with another
  // signature is deleted; a broken one is reported and changes nothing.
  void ReadDefaults();
  void ReadDefaultsFrom(const std::string& fileName);

 private:
  std::array<std::unique_ptr<TSoundFontBank>, kSlotCount> Slots_;
  std::unique_ptr<TSoundFontsDialog> Dialog_;
};
