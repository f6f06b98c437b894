#pragma once
// The event limiter: which event kinds an edit touches and within which
// ranges, the note table, the chord sequence and the randomize-to-key flag,
// with named presets per operation code. One dialog per owner (sequencer),
// made on first use and kept; each run works on a copy of the caller's record.

#include <memory>
#include <vector>

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/EventRange.h"

class QComboBox;
class TAudioEdit;
class TPresetBar;
class TQuickCheckBox;

class TAForm_Limiter : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_Limiter();
  ~TAForm_Limiter() override;

  void LoadRecord(const TEventRangeRecord& r);
  void StoreRecord(TEventRangeRecord& r) const;
  // Caption, presets of the code, the code's restrictions.
  void Prepare();
  void ApplyRestrictions();
  void SelectEverything();
  void SelectNothing();
  void PresetChanged();
  void SavePreset();
  void DeletePreset();
  void EditNoteTable();
  void EditChords();

  int32_t OpCode = 0;
  TEventRangeRecord Work;
  TChordSequence Chords;
  uint8_t NoteTable[kNoteTableSize] = {};
  std::unique_ptr<TPresetBar> Presets;

  struct TRangeRow {
    TQuickCheckBox* Box;  // null for the always-on ranges (channel, beat, tick)
    TAudioEdit *Min, *Max;
  };
  struct TKindRow {
    TQuickCheckBox* Include;
    std::vector<TRangeRow> Ranges;
    bool NoteKind;
  };
  std::vector<TKindRow> Kinds;    // the eight kinds, then "Other" (include null)
  std::vector<TQuickCheckBox*> OtherTypes;  // text .. markers, MCI
  TQuickCheckBox* cbxIncNoteTable;
  TQuickCheckBox* cbxIncChordSequence;
  TQuickCheckBox* cbxDiatonic;
  TQuickCheckBox* cbxIncSpecialMCI;
  QComboBox* cmbxPresets;
  QPushButton *btnSaveCriteria, *btnDeleteCriteria, *btnNoEvents, *btnEverything, *btnEditNoteTable,
      *btnEditChordSequence;

 protected:
  // Writes every preset, then takes the controls into the working record.
  bool AcceptOk() override;
};

extern TAForm_Limiter* AForm_Limiter;
// The limiter for an operation code; owner keys the kept dialog.
bool ExecEventLimiterDialog(const void* owner, int32_t code, TEventRangeRecord& range);
// The owner's dialog (made on first use) and its release.
TAForm_Limiter* EventLimiterDialogOf(const void* owner);
void FreeEventLimiterDialog(const void* owner);
// "Event Limiter - " + the text of the code.
std::string EventLimiterCaption(int32_t code);
