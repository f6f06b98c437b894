#pragma once
// The paste command's dialog: where the clipboard goes (time, start track),
// how often and how the repetitions are spaced, and the paste switches.
// Every choice is remembered in section "SEQPASTEDLG", written only by an OK
// that passed validation.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <cstdint>
#include <memory>

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/EditRecords.h"

class TQuickTimeEdit;
class TSequencer;
class TSequencerTimeLink;

class TfrmPaste : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmPaste();
  ~TfrmPaste() override;

  void InitDialog();
  void UpdateControls();
  // False with the user told why (the dialog stays open).
  bool Validate();
  void SaveSettings();
  void btnPasteSnapClick();
  void QuickButton4Click();
  void QuickButton5Click();

  int32_t GetRepetitions() const;
  int32_t GetPasteSnap() const;
  // 5 logical to the next bar, 4 logical, else the repeat type's index (-1: none).
  int32_t GetRepeatMode() const;
  int32_t GetSpacingValue() const;
  int32_t GetStartTrack() const { return cmbxTracks->currentIndex() + 1; }
  int32_t GetTicks() const;

  // State the command sets before InitDialog.
  TSequencer* Sequencer = nullptr;
  int32_t CopyStart = 0, CopyEnd = 0;  // the copied range at the song's TPQN
  int32_t SourceTrack = 1;             // 1-based
  bool IntoEditedClip = false;         // the clip editor's clip is the target: no track choice

  TQuickTimeEdit* edtToTime;
  QLineEdit *edtRepetitions, *edtPasteSnap, *edtspacing;
  QComboBox *cmbxTracks, *cmbxRepeatType;
  QLabel *lblToTrack, *lblOrigSpacing;
  QCheckBox *cbxOverwrite, *cbxLimited, *cbxToOneTrack, *cbxUnlink, *cbxRemoveOffsets, *cbxLogical, *cbxLogicalToNext;
  QGroupBox* pnlSpacing;
  QPushButton *btnPasteSnap, *QuickButton4, *QuickButton5;

 protected:
  bool AcceptOk() override;

 private:
  int32_t Tpqn() const;
  int Updating_ = 0;
  std::unique_ptr<TSequencerTimeLink> Link_;
};

extern TfrmPaste* frmPaste;

// Launcher over the current sequencer: the clipboard's range and source track in; on OK where and how.
bool ExecPasteDialog(TPasteDialogValues& v);
