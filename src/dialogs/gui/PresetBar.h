#pragma once
// The preset bar of the limiter, quantize and chord dialogs: an editable,
// alphabetically sorted box of preset names over the kind's preset folder.
// Names are compared without regard to case; the box text counts without
// surrounding blanks.

#include <string>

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
};
