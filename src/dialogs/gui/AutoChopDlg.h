#pragma once
// The auto chop command's dialog: the chop step length in ticks and the time
// range to chop (the arrangement's selection when it opens).

#include <QCheckBox>

#include <cstdint>
#include <memory>

#include "arrangement/ClipOperations.h"
#include "dialogs/gui/DialogConventions.h"

class TAudioEdit;
class TQuickTimeEdit;
class TSequencer;
class TSequencerTimeLink;

class TModalForm_AutoChop : public TSeqDialog {
  Q_OBJECT
 public:
  TModalForm_AutoChop();
  ~TModalForm_AutoChop() override;

  // Binds the time edits to Sequencer and shows its selection in them.
  void Prepare();
  void btnSnapClick();

  int32_t GetStepLength() const;
  int32_t GetFrom() const;
  int32_t GetTo() const;

  TSequencer* Sequencer = nullptr;  // set before Prepare
  TAudioEdit* aeStepLen;
  QPushButton* btnSnap;
  TQuickTimeEdit *edtStartTime, *edtEndTime;
  QCheckBox* QuickCheckBox1;  // "Just use the clip duration": nothing reads it

 private:
  std::unique_ptr<TSequencerTimeLink> Link_;
};

extern TModalForm_AutoChop* ModalForm_AutoChop;

// Launcher over the current sequencer: the step length in; on OK the step and the range.
bool ExecAutoChopDialog(TChopOptions& v);
