#pragma once
// Track settings: a track's playback values, output and input, or a folder's
// name. The controls act on the track at once (so the change is heard); the
// name, the enabled flag and the time offset wait for OK.

#include <memory>

#include "dialogs/TrackParamsModel.h"
#include "dialogs/gui/DialogConventions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QVBoxLayout;
class QWidget;

class TModalForm_TrackOptions : public TSeqDialog {
  Q_OBJECT
 public:
  TModalForm_TrackOptions();
  ~TModalForm_TrackOptions() override;

  // Shows the track panel or the folder panel and loads the values.
  void ShowObject(TTrackObject& object);
  TTrackParamsModel* Model() { return Model_.get(); }

  QWidget* pnlSeqTrack;
  QWidget* pnlTrackFolder;
  QLineEdit* edtTrackname;
  QLineEdit* edtTimeAdd;
  QSlider* tbVelAdd;
  QSlider* tbTune;
  QSlider* tbVol;
  QSlider* tbPan;
  QSlider* tbTrackAmp;
  QLabel* lblVelAdd;
  QLabel* lblTune;
  QLabel* lblVol;
  QLabel* lblPan;
  QLabel* lblTrackAmp;
  QCheckBox* cbxDrumTrack;
  QCheckBox* cbxEnabled;
  QPushButton* btnDefaults;
  QPushButton* btnApply;
  QComboBox* cmbxPorts;
  QComboBox* cmbxChannel;
  QComboBox* cmbxBank;
  QComboBox* cmbxPatch;
  QComboBox* cmbxBankSelect;
  QComboBox* cmbxInPort;
  QComboBox* cmbxInChannel;
  QComboBox* cmbxrecordSourceIdx;
  QLabel* lblRecordSourceIdx;
  QLineEdit* edtFolderName;
  QPushButton* QuickButton1;

 protected:
  bool AcceptOk() override;

 private:
  void BuildTrackPanel(QVBoxLayout* v);
  void BuildFolderPanel(QVBoxLayout* v);
  void ConnectHandlers();
  void ShowValues();
  void ShowBanks();
  void ShowPrograms();
  void UpdateValueLabels();
  std::unique_ptr<TTrackParamsModel> Model_;
  int Filling_ = 0;
};

extern TModalForm_TrackOptions* ModalForm_TrackOptions;
// Runs the dialog on an object; true on OK.
bool ExecTrackOptionsDlg(TTrackObject& object);
