#pragma once
// The cut/copy dialog and the base it shares with the delete dialog: a time
// range, five option boxes with rules between them, and four "easy" buttons
// that close at once with a fixed command. The boxes are remembered in the
// dialog's own section, written only by OK on the full form.

#include <QCheckBox>
#include <QGroupBox>

#include <cstdint>
#include <memory>

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/EditRecords.h"

class TQuickTimeEdit;
class TSequencer;
class TSequencerTimeLink;

// The captions of one form's boxes and easy buttons, and its stored defaults.
struct TRangeCutTexts {
  const char* Events;
  const char* ClipSections;
  const char* Limited;
  const char* Space;
  const char* EasyGroup;
  const char* Easy[4];       // QuickButton4 .. QuickButton7
  int32_t EasyCommand[4];    // what each easy button answers
  bool Defaults[5];          // events, clip sections, limiter, empty space, extras
};

class TSeqRangeCutForm : public TSeqDialog {
  Q_OBJECT
 public:
  ~TSeqRangeCutForm() override;

  // Binds the time edits and shows the range, loads the boxes (their rules run), updates the extras box.
  void InitDialog(int32_t from, int32_t to);
  void SaveSettings();
  // The extras box shows only beside "delete empty space".
  void UpdateExtraBox();
  void EasyClick(int button);

  int32_t GetStartTicks() const;
  int32_t GetEndTicks() const;

  TSequencer* Sequencer = nullptr;
  int32_t EasyCommand = 0;
  TQuickTimeEdit *edtStartTime, *edtEndTime;
  QCheckBox *cbxDeleteEvents, *cbxDeleteClipSections, *cbxLimited, *cbxDeleteSpace, *cbxDoExtra;
  QGroupBox* QuickGroupBox1;
  QPushButton *QuickButton1, *QuickButton2, *QuickButton3;  // OK, Cancel, Help
  QPushButton* QuickButton4 = nullptr;
  QPushButton *QuickButton5 = nullptr, *QuickButton6 = nullptr, *QuickButton7 = nullptr;

 protected:
  TSeqRangeCutForm(const char* number, const char* caption, int help, const char* section, const TRangeCutTexts& texts);
  bool AcceptOk() override;
  // Runs one box rule unless another is running; then the extras box follows.
  void Rule(const std::function<void()>& body);
  void LimiterRule();

 private:
  TDialogOptions Options_;
  TRangeCutTexts Texts_;
  int Guard_ = 0;
  bool Easy_ = false;
  std::unique_ptr<TSequencerTimeLink> Link_;
};

class TModalForm_Copy : public TSeqRangeCutForm {
  Q_OBJECT
 public:
  TModalForm_Copy();
};

extern TModalForm_Copy* ModalForm_Copy;

// The range bound a launcher shows: the given one, or the arrangement's selection bound for -1.
int32_t RangeCutBound(int32_t value, bool start);

// Launcher over the current sequencer: the range in; on OK the easy command
// (-1: the full form), the range and the boxes.
bool ExecCutCopyDialog(TCutCopyValues& v);
