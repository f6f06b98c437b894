#pragma once
// The note table: an on/off box for every note -24..127 (an octave a row),
// "All Notes", "No Notes" and named tables. A box's note is its tag property
// ("note"), the only link between the box and its table entry.

#include <memory>
#include <vector>

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/HarmonyPresets.h"

class QComboBox;
class TPresetBar;
class TQuickCheckBox;

class TAForm_NoteTable : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_NoteTable();
  ~TAForm_NoteTable() override;
  // Checks the box of every note whose entry is non-zero.
  void WriteToControls(const TNoteTablePresetRecord& r);
  // The trimmed box text as the name, the table from the boxes.
  void ReadFromControls(TNoteTablePresetRecord& r) const;
  void InitDialog();
  void PresetChanged();
  void SavePreset();
  void DeletePreset();
  void SelectAllNotes();
  void SelectNoNotes();
  TQuickCheckBox* BoxOf(int note) const;

  TNoteTablePresetRecord Result;
  std::unique_ptr<TPresetBar> Presets;
  QComboBox* cmbxPresets;
  QPushButton* btnSaveNoteTable;
  QPushButton* btnDeleteNoteTable;
  QPushButton* btnEverything;
  QPushButton* Button1;
  QWidget* pnlNotes;
  std::vector<TQuickCheckBox*> NoteBoxes;  // in note order

 protected:
  // Writes every preset as its file, then takes the boxes into Result.
  bool AcceptOk() override;

 private:
  void ShowTable(const uint8_t (&table)[kNoteTableSize]);
};

extern TAForm_NoteTable* AForm_NoteTable;
bool ExecNoteTableDialog(uint8_t (&table)[kNoteTableSize]);
