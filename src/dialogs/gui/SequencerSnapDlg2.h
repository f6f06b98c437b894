#pragma once
// The snap resolution dialog: a resolution in ticks typed, picked from the
// note values (at the song's TPQN) or multiplied. Serves the snap commands
// and the snap fields of other dialogs; titled "Resolution" for a range step.

#include <cstdint>

#include "dialogs/gui/DialogConventions.h"

class QLabel;
class QListWidget;
class QSpinBox;

class TAForm_Snap : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_Snap();

  // Fills the list; the selection form puts its own entries first.
  void FillList(bool withBarsAndBeats);
  void SnapLBClick();
  // A multiplier button: its tag is per cent.
  void MultiplierClick(int tag);

  QLabel* Label1;
  QSpinBox* SnapEdit;
  QListWidget* SnapLB;
  QPushButton *QuickButtonX1, *QuickButtonX2, *QuickButtonX3, *QuickButtonX4;
  QPushButton *OkBtn, *CancelBtn, *HelpBtn;  // the standard row
  int32_t TPQN = 120;   // the song's ticks per quarter note, set before showing
  int32_t Result = 0;   // ticks, set by OK

 protected:
  explicit TAForm_Snap(const char* number);
  bool AcceptOk() override;

 private:
  int FirstNoteValueRow_ = 0;
};

// The dialog while its launcher runs it (null otherwise).
extern TAForm_Snap* AForm_Snap;

// Launchers: OK answers the chosen resolution (1..32767 ticks); Cancel leaves it.
bool ExecSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn);
bool ExecSnapRangeDlg(int32_t& resolution, int32_t tpqn);
