#pragma once
// The preset bar of the limiter, quantize, chord, harmonizer and note-table
// dialogs: an editable, alphabetically sorted box of preset names over the
// kind's preset folder.
// Names are compared without regard to case; the box text counts without
// surrounding blanks.

#include <cstring>
#include <string>
#include <type_traits>

#include "sequencer/PresetFiles.h"

class QComboBox;
class QWidget;

// The kind's folder below the data root (or below the root tests set).
std::string SeqPresetFolder(const TPresetKind& kind);
// Tests put the preset folders below a root of their own; "" restores the data root.
void SetSeqPresetRoot(const std::string& root);

class TPresetBar {
 public:
  TPresetBar(const TPresetKind& kind, QComboBox* box);
  TPresetFile File;
  QComboBox* Box;
  // Only presets of this operation code count (event limiter); -1: all.
  int32_t OpCode = -1;

  // Empties the list and loads every preset of the folder, then refills the box.
  void Reload();
  // Clears the box (items and text) and lists the names of the presets that count.
  void Refill();
  std::string Text() const;
  // The first preset that counts with that name (any letter case); -1 when none.
  int Find(const std::string& name) const;
  // The record to save the box text under: the existing preset or a new one
  // appended (zero-filled); -1 for an empty text.
  int RecordForSave(bool& added);
  // Deletes the preset the box names; on success refills, clears the text and
  // selects the entry before the one selected (or the first), which the box's
  // change signal then loads. False when none was removed.
  bool DeleteNamed();

  // The preset the box names, read into r; false when it names none.
  template <class TRecord>
  bool LoadNamed(TRecord& r) const {
    static_assert(std::is_trivially_copyable_v<TRecord>);
    const std::string name = Text();
    const int i = name.empty() ? -1 : Find(name);
    if (i < 0) return false;
    std::memcpy(&r, File.Records[static_cast<size_t>(i)].data(), sizeof r);
    return true;
  }
  enum class TRefill { WhenAdded, Always };
  // Saves the box's preset: its stored record (zeros for a new name) passes
  // through edit and is written back; the list is refilled as `refill` says,
  // the box text kept. False for an empty name.
  template <class TRecord, class TEdit>
  bool SaveNamed(TEdit&& edit, TRefill refill = TRefill::WhenAdded) {
    static_assert(std::is_trivially_copyable_v<TRecord>);
    bool added = false;
    const int i = RecordForSave(added);
    if (i < 0) return false;
    auto& bytes = File.Records[static_cast<size_t>(i)];
    TRecord r;
    std::memcpy(&r, bytes.data(), sizeof r);
    edit(r);
    std::memcpy(bytes.data(), &r, sizeof r);
    if (added || refill == TRefill::Always) RefillKeepingText();
    return true;
  }
  // Refill with the box's change signal held: the box text stays as typed.
  void RefillKeepingText();
};
