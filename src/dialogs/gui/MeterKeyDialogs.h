#pragma once
// The song's meter/key changes: the dialog that sets meter and key at one
// measure, and the list of all changes with New, Delete and Modify. Both edit
// the sequencer's list in place through the models of sequencer/SongListEdits.

#include <cstdint>
#include <memory>

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/SongListEdits.h"

class QComboBox;
class QListWidget;
class QSpinBox;
class TSequencer;

class TAForm_MeterKeys : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TAForm_MeterKeys(TSequencer& sequencer);
  // Shows the values in force at the measure (0 shows as 1).
  void Load(int32_t measure);
  QSpinBox* MeasureNumEdit = nullptr;
  QSpinBox* BPMEdit = nullptr;
  QComboBox* BVCombo = nullptr;
  QComboBox* KeySigCombo = nullptr;
  TMeterKeyEdit& Model() { return Model_; }

 protected:
  bool AcceptOk() override;

 private:
  TMeterKeyEdit Model_;
};

class TAForm_MeterKeyList : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TAForm_MeterKeyList(TSequencer& sequencer);
  void FillList();
  QListWidget* LBMeterKeys = nullptr;
  QPushButton* btnNew = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnModify = nullptr;
  TMeterKeyListEdit& Model() { return Model_; }

 protected:
  bool AcceptOk() override;

 private:
  void NewClick();
  void DeleteClick();
  void ModifyClick();
  TSequencer& Seq_;
  TMeterKeyListEdit Model_;
};

extern TAForm_MeterKeys* AForm_MeterKeys;
extern TAForm_MeterKeyList* AForm_MeterKeyList;

// True on OK: the list has then been changed.
bool ExecMeterKeysDlg(TSequencer& sequencer, int32_t measure);
// True when an entry was added, changed or deleted and the dialog closed with
// OK; Cancel puts the list back as it was.
bool ExecMeterKeyListDlg(TSequencer& sequencer, QWidget* owner = nullptr);
