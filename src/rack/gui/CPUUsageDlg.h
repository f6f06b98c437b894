#pragma once
// The CPU usage window ("CPU Usage"): refreshed by a timer, a grid of the
// rack's cards with each one's share of a millisecond for its last
// processing call, the share left free, the master's and the rack's
// sampler card's. It only reads the rack. The rack's one window is built
// anew each time it is shown and frees itself when closed.
//
// GUI thread only; no lock (the card list changes only on the GUI thread,
// card times are single relaxed loads).

#include <QStyledItemDelegate>
#include <functional>

#include "ui/gui/QuickForm.h"

class QLabel;
class QTableWidget;
class QTimer;
class TAudioEdit;
class TSynth;

class TAForm_CPUUsage : public TQuickForm {
  Q_OBJECT
 public:
  static constexpr int kWidth = 397, kHeight = 300;

  // Reads the settings file (path empty: "Config/CPUDlg.Set" of the system folder).
  explicit TAForm_CPUUsage(const std::string& settingsPath = {});
  ~TAForm_CPUUsage() override;

  // The rack to show, and while it is the one to show: a window whose rack
  // is no longer current closes itself at the next tick.
  TSynth* Synth = nullptr;
  std::function<TSynth*()> CurrentSynth;
  // Places the window at the bottom right of the screen of near (or the primary screen).
  void PlaceBottomRight(QWidget* near);
  void InitForSynth();
  void UpdateDisplay();
  // Counter ticks per ms used for the shares (tests fix it).
  double TicksPerMs = 0.0;

  TAudioEdit* aeUpdatePeriod = nullptr;
  QTableWidget* sgCPU = nullptr;
  QTimer* Timer1 = nullptr;
  QLabel *lblAvailSpeed = nullptr, *lblAvailCPU = nullptr, *lblMaster = nullptr, *lblInternalSampler = nullptr,
         *lblUpdatePeriod = nullptr;
  QString CellText(int column, int row) const;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void SetColumnTitles();
  void LoadSettings();
  void SaveSettings();
  std::string SettingsPath_;
};

// The grid's cells: grey bold titles, white cells, white top and left edges,
// grey right and bottom edges.
class TCpuGridDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Closes an open window, builds a new one for synth, places it at the bottom
// right of mainWindow's screen and shows it. current, when given, answers the
// rack that is current (see CurrentSynth).
TAForm_CPUUsage* ShowCpuWindow(TSynth& synth, QWidget* mainWindow = nullptr,
                               std::function<TSynth*()> current = nullptr);
// Frees the open window (its settings are saved); nothing when none is open.
void CloseCpuWindow();
// The open window, or null.
TAForm_CPUUsage* RackCpuWindow();
