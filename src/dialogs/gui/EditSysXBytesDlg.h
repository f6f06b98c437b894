#pragma once
// The byte editor of one SysEx bank: the bytes as hex text, checked on OK.

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/gui/DialogConventions.h"

class QLabel;
class QPlainTextEdit;

class TAForm_EditSysXBytes : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_EditSysXBytes();
  void ShowBytes(const std::vector<uint8_t>& bytes);
  // The bytes of the text OK accepted.
  const std::vector<uint8_t>& ReadBytes() const { return Bytes_; }
  QPlainTextEdit* SysXData;
  QLabel* Label1;

 protected:
  // A failed check keeps the dialog open with its message; an unchanged text closes like Cancel.
  bool AcceptOk() override;

 private:
  std::string Shown_;
  std::vector<uint8_t> Bytes_;
};

extern TAForm_EditSysXBytes* AForm_EditSysXBytes;
// The bytes come back changed only on OK with a changed, valid text. The caller
// stores them (the bank list does so under the audio lock).
bool ExecEditSysXBytesDlg(std::vector<uint8_t>& bytes);
