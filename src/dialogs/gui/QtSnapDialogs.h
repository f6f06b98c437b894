#pragma once
// The program's snap resolution dialogs behind the snap commands' seam.

#include "sequencer/SnapDialogs.h"

class TQtSnapDialogs : public TSnapDialogs {
 public:
  bool ExecSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn) override;
  bool ExecSnapRangeDlg(int32_t& resolution, int32_t tpqn) override;
  bool ExecSeqSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn) override;
};

// Installs them (the Qt program at start-up), also as the quantize dialog's grid chooser.
void InstallQtSnapDialogs();
