#pragma once
// The snap resolution dialog: a resolution in ticks typed, picked from the
// note values (at the song's TPQN) or multiplied. Serves the snap commands
// and the snap fields of other dialogs; titled "Resolution" for a range step.

#include <QDialog>

#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

class TAForm_Snap : public QDialog {
  Q_OBJECT
 public:
  explicit TAForm_Snap(QWidget* owner = nullptr);

  // Fills the list; the selection form puts its own entries first.
  void FillList(bool withBarsAndBeats);
  void SnapLBClick();
  // A multiplier button: its tag is per cent.
  void MultiplierClick(int tag);
  void OkBtnClick();
  void CancelBtnClick();
  void HelpBtnClick();

  QLabel* Label1;
  QSpinBox* SnapEdit;
  QListWidget* SnapLB;
  QPushButton *QuickButtonX1, *QuickButtonX2, *QuickButtonX3, *QuickButtonX4;
  QPushButton *OkBtn, *CancelBtn, *HelpBtn;
  int32_t TPQN = 120;   // the song's ticks per quarter note, set before showing
  int32_t Result = 0;   // ticks, set by OK

 protected:
  TAForm_Snap(QWidget* owner, const char* prefix);

 private:
  int FirstNoteValueRow_ = 0;
};

// The dialog while its launcher runs it (null otherwise).
extern TAForm_Snap* AForm_Snap;

// Launchers: OK answers the chosen resolution (1..32767 ticks); Cancel leaves it.
bool ExecSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn);
bool ExecSnapRangeDlg(int32_t& resolution, int32_t tpqn);
