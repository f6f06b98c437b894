#pragma once
// The edit event dialog: time, kind, two values and (for notes) the duration
// of one event being edited or inserted. A tool window; in insert mode the
// kind and texts come from, and go back to, the global settings ("XEVENTDLG").

#include <cstdint>
#include <memory>

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/EditRecords.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TQuickTimeEdit;
class TSequencer;
class TSequencerTimeLink;

class TfrmEditEvent : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmEditEvent();
  ~TfrmEditEvent() override;

  void LoadValues();
  void UpdateKindControls();

  // The event type of the selected kind (a controller when none is selected).
  int32_t GetEventType() const;
  int32_t GetData1() const;
  int32_t GetData2() const;
  int32_t GetDuration() const;
  int32_t GetTicks() const;

  TSequencer* Sequencer = nullptr;
  bool InsertMode = false;
  int32_t EventTime = 0;  // song ticks
  int32_t EventType = 0x90, EventData1 = 0, EventData2 = 0, EventLength = 0;

  TQuickTimeEdit* teTime;
  QPushButton* QuickButtonToClipStart;
  QComboBox* cmKind;
  QLabel *QuickLabelValule, *QuickLabelVelocity, *QuickLabelDuration;
  QLineEdit *edtVal, *edtVel, *edtDuration;
  QPushButton *ButtonOK, *ButtonCancel;

 protected:
  bool AcceptOk() override;

 private:
  std::unique_ptr<TSequencerTimeLink> Link_;
};

extern TfrmEditEvent* frmEditEvent;

// Launcher over the current sequencer: the event's values in, on OK out.
bool ExecEditEventDialog(TEditEventValues& v);
