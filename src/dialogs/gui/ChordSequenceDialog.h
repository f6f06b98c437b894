#pragma once
// The chord sequence: up to 32 chords, each a name, a share of the range in
// per cent and its pitch classes, with named presets. The grid edits a chord
// preset record; the chords travel at its offset 68.

#include <memory>

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/EditRecords.h"

class QComboBox;
class QTableWidget;
class QTableWidgetItem;
class TAudioEdit;
class TPresetBar;

class TAForm_ChordSequence : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_ChordSequence();
  ~TAForm_ChordSequence() override;
  // Copies the record into the working record and shows it (count read as 1..32).
  void LoadRecord(const TChordPresetRecord& r);
  void StoreRecord(TChordPresetRecord& r) const;
  void Prepare();
  // The count edit's handler: clamps to 1..32 and resizes the grid.
  void ChangeCount(int count);
  void TogglePitchClass(int row, int column);
  void DefaultSequence();
  void EqualizePercentages();
  void PresetChanged();
  void SavePreset();
  void DeletePreset();
  // The reason OK is refused, or "" when the chords are valid.
  std::string ValidationError() const;
  void FillGrid();

  TChordPresetRecord Work;
  std::unique_ptr<TPresetBar> Presets;
  QComboBox* cmbxPresets;
  QPushButton *btnSaveCriteria, *btnDeleteCriteria, *btnDefault, *btnCalcPct;
  TAudioEdit* aeChangeCount;
  QTableWidget* SGChords;

 protected:
  bool AcceptOk() override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void CellEdited(QTableWidgetItem* item);
  bool Filling_ = false;
};

extern TAForm_ChordSequence* AForm_ChordSequence;
bool ExecChordSequenceDialog(TChordSequence& chords);

// The share adjustment of "Equalize Percentages": walks the chords cyclically,
// one step each, until the shares add up to 100. A single chord gets 100; a
// walk that does not settle ends with even shares.
void EqualizeChordPercentages(TChordSequence& chords);
