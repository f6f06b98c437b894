/*
 * Edits the time, kind and numbers of one event, or collects them for a new one.
 * ExecEditEventDialog copies the caller's values into the public fields, LoadValues turns these
 * into control contents, and on OK the getters read the controls back. LoadValues therefore needs
 * Sequencer, InsertMode and the event fields set beforehand. In insert mode kind and numbers come
 * from the last accepted insert, kept in the global settings, and only the time comes from the
 * caller.
 */
#include "dialogs/gui/EditEventDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "base/GlobalSettings.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerTimeLink.h"
#include "ui/TextFormatting.h"
#include "ui/gui/TimeEdit.h"

TfrmEditEvent* frmEditEvent = nullptr;

namespace {

const char* const kEditEventSection = "XEVENTDLG";
// Pairs a name in the kind box with an event type. The position in kKinds is both the box index
// and the stored KIND setting, so reordering the table changes what saved settings mean. NRPN and
// RPN use 21 and 20, below 0x80, and cannot collide with MIDI status bytes.
struct TKind {
  const char* Item;
  int32_t Type;
};
constexpr TKind kKinds[] = {{"Controller", 0xB0}, {"Pitchbend", 0xE0}, {"NRPN", 21},     {"RPN", 20},
                            {"Program Change", 0xC0}, {"Chan Aft", 0xD0}, {"Key Aft", 0xA0}, {"Note", 0x90}};

// Gives -1 for a type the table lacks, which leaves the kind box with nothing selected.
int KindIndexOf(int32_t type) {
  for (int i = 0; i < static_cast<int>(std::size(kKinds)); ++i)
    if (kKinds[i].Type == type) return i;
  return -1;
}

int32_t IntOf(const QLineEdit* e) { return SafeStrToInt(e->text().toStdString()); }

}  // namespace

TfrmEditEvent::TfrmEditEvent() : TSeqDialog("002", "edit Event", 0, Qt::Tool) {
  auto* grid = new QGridLayout(this);
  teTime = new TQuickTimeEdit(this);
  teTime->SetTimeEditType(tetNormal);
  teTime->setMinimumSize(150, 22);
  QuickButtonToClipStart = new QPushButton("To Clip Start", this);
  cmKind = new QComboBox(this);
  for (const TKind& k : kKinds) cmKind->addItem(k.Item);
  QuickLabelValule = new QLabel("Number", this);
  QuickLabelVelocity = new QLabel("Value", this);
  QuickLabelDuration = new QLabel("Duration", this);
  edtVal = new QLineEdit(this);
  edtVel = new QLineEdit(this);
  edtDuration = new QLineEdit(this);
  grid->addWidget(new QLabel("Time", this), 0, 0);
  grid->addWidget(teTime, 0, 1);
  grid->addWidget(QuickButtonToClipStart, 0, 2);
  grid->addWidget(new QLabel("Kind", this), 1, 0);
  grid->addWidget(cmKind, 1, 1, 1, 2);
  grid->addWidget(QuickLabelValule, 2, 0);
  grid->addWidget(edtVal, 2, 1, 1, 2);
  grid->addWidget(QuickLabelVelocity, 3, 0);
  grid->addWidget(edtVel, 3, 1, 1, 2);
  grid->addWidget(QuickLabelDuration, 4, 0);
  grid->addWidget(edtDuration, 4, 1, 1, 2);
  auto* rows = new QVBoxLayout;
  grid->addLayout(rows, 5, 0, 1, 3);
  AddButtonRow(rows);
  // Second names for the buttons AddButtonRow has just made, not further buttons.
  ButtonOK = btnOK, ButtonCancel = btnCancel;
  ButtonOK->setText("&Ok"), ButtonCancel->setText("&Cancel");
  connect(cmKind, &QComboBox::currentIndexChanged, this, [this] { UpdateKindControls(); });
}

// The time edit leaves its song link before the link goes.
TfrmEditEvent::~TfrmEditEvent() { delete teTime; }

void TfrmEditEvent::LoadValues() {
  // Without a song there is no link and the time edit stays unset; GetTicks then returns EventTime
  // unchanged.
  if (Sequencer) {
    Link_ = std::make_unique<TSequencerTimeLink>(*Sequencer);
    teTime->SetSequencer(Link_.get());
    TTimePosition p;
    Link_->TicksToBarBeatTick(std::max(EventTime, 0), p);
    teTime->SetPosition(p);
  }
  if (InsertMode) {
    // The stored index is forced into the box's range, with -1 meaning no selection: with eight
    // kinds, a stored 12 selects index 7.
    cmKind->setCurrentIndex(std::clamp(ReadGlobalInt(kEditEventSection, "KIND", 0), -1, cmKind->count() - 1));
    edtVal->setText(QString::fromStdString(ReadGlobalString(kEditEventSection, "VAL", "0")));
    edtVel->setText(QString::fromStdString(ReadGlobalString(kEditEventSection, "VEL", "0")));
    edtDuration->setText(QString::fromStdString(ReadGlobalString(kEditEventSection, "DURATION", "0")));
  } else {
    cmKind->setCurrentIndex(KindIndexOf(EventType));
    edtVal->setText(QString::number(EventData1));
    edtVel->setText(QString::number(EventData2));
    edtDuration->setText(QString::number(EventLength));
  }
  // Needed although the kind box is connected: the signal stays silent when the index does not
  // change, as when KIND is 0 and the box already stands at 0.
  UpdateKindControls();
}

// Fits labels and visible fields to the kind. Pitchbend, 0xE0, hides the first number and calls
// the second Amount; Note shows Key, Velocity and Duration. Hidden fields keep their text, and the
// getters still read it.
void TfrmEditEvent::UpdateKindControls() {
  const int32_t type = GetEventType();
  const bool note = type == 0x90 || type == 0x80;
  const bool amountOnly = type == 0xD0 || type == 0xE0;
  QuickLabelValule->setText(note || type == 0xA0 ? "Key" : (type == 0xC0 ? "Bank" : "Number"));
  QuickLabelVelocity->setText(note ? "Velocity" : (type == 0xC0 ? "Program" : (amountOnly ? "Amount" : "Value")));
  edtVal->setVisible(!amountOnly);
  QuickLabelValule->setVisible(!amountOnly);
  edtDuration->setVisible(type == 0x90);
  QuickLabelDuration->setVisible(type == 0x90);
}

// Remembers the entries for the next insert as typed text, without checking them. Cancel never
// gets here, and editing an existing event leaves the remembered values alone.
bool TfrmEditEvent::AcceptOk() {
  if (InsertMode) {
    WriteGlobalInt(kEditEventSection, "KIND", cmKind->currentIndex());
    WriteGlobalString(kEditEventSection, "VAL", edtVal->text().toStdString());
    WriteGlobalString(kEditEventSection, "VEL", edtVel->text().toStdString());
    WriteGlobalString(kEditEventSection, "DURATION", edtDuration->text().toStdString());
  }
  return true;
}

int32_t TfrmEditEvent::GetEventType() const {
  const int i = cmKind->currentIndex();
  // With nothing selected the answer is 0xB0, the Controller type.
  return i >= 0 && i < static_cast<int>(std::size(kKinds)) ? kKinds[i].Type : 0xB0;
}
int32_t TfrmEditEvent::GetData1() const { return IntOf(edtVal); }
int32_t TfrmEditEvent::GetData2() const { return IntOf(edtVel); }
int32_t TfrmEditEvent::GetDuration() const { return IntOf(edtDuration); }
int32_t TfrmEditEvent::GetTicks() const { return Link_ ? teTime->GetTicks() : EventTime; }

bool ExecEditEventDialog(TEditEventValues& v) {
  return RunDialogLauncher(
      frmEditEvent,
      [&](TfrmEditEvent& f) {
        f.Sequencer = CurrentSequencer;
        f.InsertMode = v.Insert;
        // Limits the 64-bit time to what EventTime can hold: -5 opens as 0.
        f.EventTime = static_cast<int32_t>(std::clamp<int64_t>(v.Time, 0, INT32_MAX));
        f.EventType = v.Kind, f.EventData1 = v.Data1, f.EventData2 = v.Data2, f.EventLength = v.Length;
        // Comes last, since it reads the fields set above.
        f.LoadValues();
      },
      [&](TfrmEditEvent& f) {
        // Runs only after OK, while the dialog still exists, so the hidden controls can still be
        // read.
        v.Time = f.GetTicks();
        // The table's largest type is 0xE0, so the kind fits in a byte.
        v.Kind = static_cast<uint8_t>(f.GetEventType());
        v.Data1 = f.GetData1(), v.Data2 = f.GetData2(), v.Length = f.GetDuration();
      });
}
