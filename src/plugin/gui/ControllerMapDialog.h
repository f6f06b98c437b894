#pragma once
// TAForm_ParamMapInfoDlg ("032"): one plug-in's controller map window: the
// controllers with targets, the targets of the selected controller, and the
// selected target's details and response curve. Modeless, one per plug-in;
// every change goes straight into the map.
//
// Threads: GUI thread. The audio thread dispatches controllers through the
// map, so every edit here runs under the audio lock, and loads and resets
// build a new map aside and swap it in. Questions and file dialogs are asked
// before the lock is taken.

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTableWidget;
class TDSPBasePlugin;
struct TParamCtrl;
class TParamCtrlMap;
struct TCCMapping;
class TfrmMapController;

// The curve's paint box: black, with the green curve of the panel's settings.
class TCurveBox : public QWidget {
 public:
  explicit TCurveBox(QWidget* parent = nullptr) : QWidget(parent) {}
  // Curve kind 1..10 and the four settings 0..1.
  std::function<void(int& kind, float& lo, float& hi, float& amount, float& speed)> Settings;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TAForm_ParamMapInfoDlg : public QDialog {
  Q_OBJECT
 public:
  enum TView { kViewStandard = 0, kViewRpn = 1, kViewNrpn = 2, kViewAll = 3 };
  struct TRow {
    int Kind = 0;
    int32_t Number = 0;
    bool HasSlot = false;
  };

  explicit TAForm_ParamMapInfoDlg(TDSPBasePlugin* plugin, QWidget* parent = nullptr);
  ~TAForm_ParamMapInfoDlg() override;

  void Setup();
  void UpdateInfo();
  void UpdateRowMap();
  void UpdateTargetPanel();
  // The selected controller row's slot and its target at position (-1: the selected target row).
  TCCMapping* SelectedSlot() const;
  TParamCtrl* SelectedTarget(int position = -1) const;
  void ApplyMapChange();
  bool EditMapping(int row, int position);
  void MapParamToNewController(int32_t parameter, int kind);

  // The selected controller row (index into Rows(); -1 none) and target row (-1 none).
  int SelectedRow() const;
  int SelectedTargetRow() const;
  const std::vector<TRow>& Rows() const { return Rows_; }
  void SetView(int view);
  TDSPBasePlugin* Plugin() const { return Plugin_; }
  // The plug-in is going: the window lets go of it and edits nothing more.
  void Detach() { Plugin_ = nullptr; }


  // ---- the handlers of the buttons (the tests press them through these too) ----
  void Defaults();
  void ClearAll();
  void LoadMap();
  void SaveMap();
  void AutoMap();
  void DeleteController();
  void DeleteTarget();
  void EditLabel();
  void ResetCurve();
  void CurveChanged();
  void MapAsIntegerChanged();

  QComboBox* cmbxMIDIType = nullptr;
  QTableWidget* xGrid = nullptr;
  QTableWidget* dgTargets = nullptr;
  QLabel* lblTargets = nullptr;
  QLabel* lblNoTargets = nullptr;
  QPushButton* btnEditLabel = nullptr;
  QPushButton* btnCreateTarget = nullptr;
  QPushButton* btnWhatIsTarget = nullptr;
  QPushButton* btnDeleteTarget = nullptr;
  QWidget* pnlParam = nullptr;
  QLabel* lblParamName = nullptr;
  QLabel* lblParamShort = nullptr;
  QLabel* lblParamCc = nullptr;
  QLabel* lblParamRpn = nullptr;
  QLabel* lblParamNrpn = nullptr;
  QLabel* lblParamAbout = nullptr;
  QWidget* pnlInternalCC = nullptr;
  QLabel* lblInternalName = nullptr;
  QWidget* pnlCurve = nullptr;
  QSlider* tbMin = nullptr;
  QSlider* tbMax = nullptr;
  QSlider* tbCurveAmt = nullptr;
  QSlider* tbCurveSpd = nullptr;
  QLabel* lblMin = nullptr;
  QLabel* lblMax = nullptr;
  QLabel* lblAmt = nullptr;
  QLabel* lblSpd = nullptr;
  QComboBox* cmbxCurve = nullptr;
  TCurveBox* pbCurve = nullptr;
  QCheckBox* chkMapAsInteger = nullptr;

 protected:
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QPushButton* Button(const QString& caption, void (TAForm_ParamMapInfoDlg::*handler)());
  void FillControllerGrid();
  void FillTargetGrid(const TCCMapping* slot);
  QString TargetName(const TParamCtrl& t) const;
  void NewTarget();
  void EditSelected();
  // Runs an edit of the map under the audio lock.
  void EditMap(const std::function<void(TParamCtrlMap&)>& edit);
  void RunWithoutStayOnTop(const std::function<void()>& run);

  TDSPBasePlugin* Plugin_ = nullptr;
  std::vector<TRow> Rows_;
  int ChosenKind_ = 176;
  int32_t ChosenNumber_ = 0;
  int32_t PresetTarget_ = -1;
  int Changing_ = 0;
  bool Ready_ = false;
};

// Opens (or raises) the plug-in's map window; with parameter >= 0 a new
// controller is started for it. The program installs these as the plug-in
// base's map-window hooks (InstallControllerMapWindow).
TAForm_ParamMapInfoDlg* ShowControllerMapWindow(TDSPBasePlugin& plugin, int32_t parameter = -1, int32_t kind = -1);
TAForm_ParamMapInfoDlg* ControllerMapWindowOf(const TDSPBasePlugin& plugin);
void CloseControllerMapWindow(TDSPBasePlugin& plugin);
void InstallControllerMapWindow();
