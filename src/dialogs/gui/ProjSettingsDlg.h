#pragma once
// The project settings dialog (the song's MIDI chase, sync, input, thru and
// clock settings, and the defaults new songs start with) and the time base
// dialog (the song's ticks per quarter note from a fixed list).

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTabWidget>
#include <cstdint>
#include <map>
#include <string>

#include "dialogs/ProjectSettingsModel.h"
#include "dialogs/gui/DialogConventions.h"

class TSequencer;

class TAForm_ProjSettings : public TSeqDialog {
  Q_OBJECT
 public:
  // Edits record on OK; the sequencer serves "Set As Default" and "Load Default".
  TAForm_ProjSettings(TProjectSettings& record, TSequencer* seq);

  void ShowSettings(const TProjectSettings& record);
  void StoreSettings(TProjectSettings& record) const;
  void ShowValues(const TProjSettingsValues& values);
  TProjSettingsValues Values() const;

  void ButtonSetAsDefaultClick();
  void btnLoadDefaultClick();
  void ButtonOriginalClick();

  // The control of a field by its name (check box, combo box or spin box).
  QWidget* Control(const std::string& name) const;

  QTabWidget* PageControl1;
  QCheckBox* CheckBox1;  // "Detect RPN and NRPN events .": shown, not connected
  QPushButton *ButtonSetAsDefault, *btnLoadDefault, *ButtonOriginal;

 protected:
  bool AcceptOk() override;

 private:
  TProjectSettings& Record_;
  TSequencer* Seq_;
  std::map<std::string, QWidget*> Controls_;
};

class TAForm_TimeBase : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TAForm_TimeBase(int16_t tpqn);
  int16_t Tpqn;  // the song's, and the chosen one after OK
  QComboBox* TicksBox;

 protected:
  bool AcceptOk() override;
};

// True on OK; the record then holds the dialog's values.
bool ExecProjSettingsDlg(TProjectSettings& record, TSequencer* seq);
// True and the new TPQN when a different one was chosen.
bool ExecTimeBaseDialog(int16_t& tpqn);
