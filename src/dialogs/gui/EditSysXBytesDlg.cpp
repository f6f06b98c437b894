/*
 * Shows a byte string as hex text and parses the edited text back on OK. ExecEditSysXBytesDlg
 * hands the caller's bytes to ShowBytes, which keeps the text it displayed in Shown_. AcceptOk
 * compares the edited text with that copy and fills Bytes_, which the launcher reads back after an
 * accepted OK. In the other cases the caller's vector stays as it was.
 */
#include "dialogs/gui/EditSysXBytesDlg.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "base/UiServices.h"
#include "dialogs/SysXBytesText.h"

TAForm_EditSysXBytes* AForm_EditSysXBytes = nullptr;

TAForm_EditSysXBytes::TAForm_EditSysXBytes() : TSeqDialog("038", "Edit SysX Bytes", 1062) {
  setObjectName("AForm_EditSysXBytes");
  auto* v = new QVBoxLayout(this);
  SysXData = new QPlainTextEdit(this);
  SysXData->setObjectName("SysXData");
  SysXData->setMinimumSize(420, 160);
  v->addWidget(SysXData);
  Label1 = new QLabel(
      "System Exclusive data must start with F0\n"
      "and end with F7. Enter the bytes in hex,\n"
      "two digits a byte, separated by blanks.\n"
      "The bytes between F0 and F7 lie in 00 .. 7F.\n"
      "Consult the manual of your synth or\n"
      "sequencer for the messages it\n"
      "understands.",
      this);
  Label1->setObjectName("Label1");
  v->addWidget(Label1);
  AddButtonRow(v);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
  if (btnHelp) btnHelp->setText("&Help");
}

void TAForm_EditSysXBytes::ShowBytes(const std::vector<uint8_t>& bytes) {
  Shown_ = SysXBytesToText(bytes);
  SysXData->setPlainText(QString::fromStdString(Shown_));
}

bool TAForm_EditSysXBytes::AcceptOk() {
  const std::string text = SysXData->toPlainText().toStdString();
  std::vector<uint8_t> bytes;
  const TSysXTextFault fault = ReadSysXText(text, bytes);
  if (fault != TSysXTextFault::None) {
    Ui().ShowInfoMessage(SysXTextFaultMessage(fault));
    return false;
  }
  // Parsing runs first, so even an untouched text that fails the check gets its message. The
  // comparison is by character: one added blank counts as a change.
  if (text == Shown_) {
    SetModalResult(kModalCancel);
    return false;
  }
  Bytes_ = std::move(bytes);
  return true;
}

bool ExecEditSysXBytesDlg(std::vector<uint8_t>& bytes) {
  return RunDialogLauncher(
      AForm_EditSysXBytes, [&](TAForm_EditSysXBytes& d) { d.ShowBytes(bytes); },
      [&](TAForm_EditSysXBytes& d) { bytes = d.ReadBytes(); });
}
