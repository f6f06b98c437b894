/*
 * Shows the rack's processor load in a small window of its own. ShowCpuWindow deletes an open
 * window, builds a new one, hands it the rack and starts its timer; each tick runs UpdateDisplay,
 * which measures and refills the labels and the grid. g_cpuUsageWindow names the open window and
 * is cleared as soon as that window closes or is deleted, so that it is not deleted a second time.
 * The settings are read in the constructor and written in the destructor, which covers closing and
 * direct deletion alike.
 */
#include "rack/gui/CPUUsageDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <cmath>

#include "base/TraceLog.h"
#include "rack/CpuUsage.h"
#include "rack/Synth.h"
#include "ui/WindowCaption.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickPanels.h"

namespace {

constexpr int kTopPanelHeight = 71;
constexpr int kColumnWidths[4] = {30, 100, 90, 60};
const QColor kTitleGrey(204, 204, 204), kEdgeGrey(170, 170, 170);

// A QPointer turns null by itself when the window is destroyed.
QPointer<TAForm_CPUUsage> g_cpuUsageWindow;

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, const QString& hint = {}) {
  auto* l = new QLabel(text, parent);
  l->move(left, top);
  l->resize(240, 15);
  if (!hint.isEmpty()) l->setToolTip(hint);
  return l;
}

}  // namespace

void TCpuGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QRect r = option.rect;
  // Row 0 holds the column titles and column 0 the card numbers; both are ordinary cells, since
  // the table's own headers are hidden.
  const bool fixed = index.row() == 0 || index.column() == 0;
  p->save();
  p->fillRect(r, fixed ? kTitleGrey : QColor(Qt::white));
  QFont f = option.font;
  f.setBold(fixed);
  p->setFont(f);
  p->setPen(Qt::black);
  p->drawText(r.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
  // Right and bottom exclusive: white top and left, grey right and bottom.
  const int right = r.left() + r.width() - 1, bottom = r.top() + r.height() - 1;
  p->setPen(Qt::white);
  p->drawLine(r.left(), r.top(), right, r.top());
  p->drawLine(r.left(), r.top(), r.left(), bottom);
  // The grey lines come after the white ones, so the top right and bottom left corner pixels end
  // up grey.
  p->setPen(kEdgeGrey);
  p->drawLine(right, r.top(), right, bottom);
  p->drawLine(r.left(), bottom, right, bottom);
  p->restore();
}

TAForm_CPUUsage::TAForm_CPUUsage(const std::string& settingsPath)
    : TQuickForm(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), SettingsPath_(settingsPath) {
  setObjectName("AForm_CPUUsage");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(MakeWindowCaption("022", "CPU Usage")));
  resize(kWidth, kHeight);
  auto* top = new TQuickPanel(this);
  top->setObjectName("Panel1");
  top->setGeometry(0, 0, kWidth, kTopPanelHeight);
  lblAvailSpeed = MakeLabel(top, "Resources Available", 13, 6);
  lblAvailCPU = MakeLabel(top, "CPU Available", 13, 22,
                          "This is the sum of all the CPU usage amounts , subtracted from 100 %.");
  lblMaster = MakeLabel(top, "Master Process", 13, 37,
                        "This is the CPU used for getting one chunk of data from the whole synthesizer configuration. ");
  lblInternalSampler = MakeLabel(top, "lbl", 13, 52, "This is the CPU used by the internal sampler .");
  lblUpdatePeriod = MakeLabel(top, "Update Period (ms)", 271, 4);
  lblUpdatePeriod->resize(120, 15);
  aeUpdatePeriod = new TAudioEdit(top);
  aeUpdatePeriod->setObjectName("aeUpdatePeriod");
  aeUpdatePeriod->setGeometry(271, 19, 77, 20);
  aeUpdatePeriod->SetMaxValue(kCpuPeriodMax);
  aeUpdatePeriod->SetMinValue(kCpuPeriodMin);
  aeUpdatePeriod->SetValue(kCpuPeriodMin);
  aeUpdatePeriod->SetIncrement(1);
  aeUpdatePeriod->SetBigIncrement(10);
  aeUpdatePeriod->setToolTip("Period in milliseconds before computing the cpu usage status of the synthesizer ...");
  sgCPU = new QTableWidget(2, 4, this);
  sgCPU->setObjectName("sgCPU");
  sgCPU->setGeometry(0, kTopPanelHeight, kWidth, kHeight - kTopPanelHeight);
  sgCPU->horizontalHeader()->hide();
  sgCPU->verticalHeader()->hide();
  sgCPU->verticalHeader()->setDefaultSectionSize(18);
  sgCPU->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  sgCPU->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgCPU->setSelectionMode(QAbstractItemView::ContiguousSelection);
  sgCPU->setShowGrid(false);
  sgCPU->setItemDelegate(new TCpuGridDelegate(sgCPU));
  QPalette pal = sgCPU->palette();
  pal.setColor(QPalette::Base, Qt::white);
  sgCPU->setPalette(pal);
  Timer1 = new QTimer(this);
  Timer1->setInterval(250);
  connect(Timer1, &QTimer::timeout, this, [this] { UpdateDisplay(); });
  // A new period takes effect at once, without waiting for the window to be opened again.
  aeUpdatePeriod->OnChange = [this](QObject*) { Timer1->setInterval(aeUpdatePeriod->IntValue()); };
  // Comes last because it writes into aeUpdatePeriod, which must exist with its limits set.
  LoadSettings();
}

TAForm_CPUUsage::~TAForm_CPUUsage() {
  SaveSettings();
  // Cleared at the start of destruction, so RackCpuWindow no longer hands out a window that is
  // being taken apart.
  if (g_cpuUsageWindow == this) g_cpuUsageWindow = nullptr;
}

void TAForm_CPUUsage::resizeEvent(QResizeEvent* e) {
  TQuickForm::resizeEvent(e);
  // The grid takes what the fixed top panel leaves: a height of 300 leaves 229. A window lower
  // than the panel gives 0 instead of a negative height.
  if (sgCPU) sgCPU->setGeometry(0, kTopPanelHeight, width(), std::max(0, height() - kTopPanelHeight));
}

// Leaves 27 pixels free on the right and 75 below. On a free area of 1920 by 1040 starting at 0,0,
// a frame of 397 by 300 goes to left 1496 and top 665. Without any screen the window stays where
// it is.
void TAForm_CPUUsage::PlaceBottomRight(QWidget* near) {
  QScreen* screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = frameGeometry();
  const int fw = std::max(frame.width(), width()), fh = std::max(frame.height(), height());
  // Kept inside the screen's free area even when it is small.
  const int left = std::max(area.left(), area.left() + area.width() - fw - 27);
  const int top = std::max(area.top(), area.top() + area.height() - fh - 75);
  move(left, top);
}

// Call it after Synth is set, since a tick without a rack shows nothing. The first figures appear
// after one full period.
void TAForm_CPUUsage::InitForSynth() {
  Timer1->setInterval(aeUpdatePeriod->IntValue());
  Timer1->start();
  SetColumnTitles();
  for (int c = 0; c < 4; ++c) sgCPU->setColumnWidth(c, kColumnWidths[c]);
}

// The table owns its items and deletes the ones replaced here, so calling this again leaks
// nothing.
void TAForm_CPUUsage::SetColumnTitles() {
  const char* titles[4] = {"", "Plugin", "Class", "CPU%"};
  for (int c = 0; c < 4; ++c) sgCPU->setItem(0, c, new QTableWidgetItem(titles[c]));
}

QString TAForm_CPUUsage::CellText(int column, int row) const {
  const QTableWidgetItem* item = sgCPU->item(row, column);
  return item ? item->text() : QString();
}

void TAForm_CPUUsage::UpdateDisplay() {
  if (!Synth) return;
  // The two pointers are only compared. Synth may already be destroyed at this point, so it must
  // not be used before this test has passed.
  if (CurrentSynth && CurrentSynth() != Synth) {
    // The rack this window shows is gone or no longer current.
    Synth = nullptr;
    Timer1->stop();
    // Closing waits for the event loop, so the window does not close inside its own timer handler.
    // With this as context the call is dropped if the window is deleted first.
    QTimer::singleShot(0, this, [this] { close(); });
    return;
  }
  // Measured once and kept; a value set beforehand is used as it is.
  if (TicksPerMs <= 0) TicksPerMs = CpuTicksPerMs();
  const TCpuUsage u = MeasureCpuUsage(*Synth, TicksPerMs);
  // One row more than there are cards, for the titles: 3 cards make 4 rows. Shrinking the table
  // also deletes the items of the rows that go.
  const int rows = static_cast<int>(u.Rows.size()) + 1;
  if (sgCPU->rowCount() != rows) sgCPU->setRowCount(rows);
  // Touches a cell only when its text differs, so unchanged cells are not repainted at every tick.
  auto set = [this](int row, int column, const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (QTableWidgetItem* item = sgCPU->item(row, column)) {
      if (item->text() != t) item->setText(t);
    } else {
      sgCPU->setItem(row, column, new QTableWidgetItem(t));
    }
  };
  for (int i = 0; i < static_cast<int>(u.Rows.size()); ++i) {
    const TCpuUsageRow& r = u.Rows[static_cast<size_t>(i)];
    set(i + 1, 0, r.Number);
    set(i + 1, 1, r.Plugin);
    set(i + 1, 2, r.Class);
    set(i + 1, 3, r.Share);
  }
  lblAvailCPU->setText(QString::fromStdString(u.FreeText()));
  lblMaster->setText(QString::fromStdString(u.MasterText()));
  lblInternalSampler->setText(QString::fromStdString(u.SamplerText()));
}

// A path given to the constructor wins over the common one, and with neither the defaults stay. A
// failed load is traced only when it comes with an error text.
void TAForm_CPUUsage::LoadSettings() {
  int32_t period = kCpuPeriodMin;
  std::string error;
  const std::string path = SettingsPath_.empty() ? CpuSettingsPath() : SettingsPath_;
  if (path.empty()) return;
  if (LoadCpuSettings(path, period, &error)) {
    aeUpdatePeriod->SetBigIncrement(100);
    aeUpdatePeriod->SetValue(period);
  } else if (!error.empty()) {
    TraceLog("CPU usage settings kept at their defaults: " + error);
  }
}

// Runs from the destructor, so a failure goes to the trace log and opens no dialog.
void TAForm_CPUUsage::SaveSettings() {
  std::string error;
  const std::string path = SettingsPath_.empty() ? CpuSettingsPath() : SettingsPath_;
  if (path.empty()) return;
  if (!SaveCpuSettings(path, aeUpdatePeriod->IntValue(), &error)) TraceLog("CPU usage settings not saved: " + error);
}

void TAForm_CPUUsage::closeEvent(QCloseEvent* e) {
  Timer1->stop();
  // Deletion after a close is deferred. Clearing the pointer now keeps a ShowCpuWindow call in
  // between from deleting the same window again.
  if (g_cpuUsageWindow == this) g_cpuUsageWindow = nullptr;
  e->accept();
}

TAForm_CPUUsage* ShowCpuWindow(TSynth& synth, QWidget* mainWindow, std::function<TSynth*()> current) {
  CloseCpuWindow();
  auto* w = new TAForm_CPUUsage();
  g_cpuUsageWindow = w;
  w->Synth = &synth;
  w->CurrentSynth = std::move(current);
  // The window has no parent, so the main window would not take it along when destroyed. With w as
  // context the connection ends with w.
  if (mainWindow) QObject::connect(mainWindow, &QObject::destroyed, w, [] { CloseCpuWindow(); });
  w->InitForSynth();
  w->PlaceBottomRight(mainWindow);
  w->show();
  w->PlaceBottomRight(mainWindow);  // the frame is known once shown
  return w;
}

void CloseCpuWindow() {
  if (TAForm_CPUUsage* w = g_cpuUsageWindow) {
    // Cleared before the delete, so code running during destruction finds no open window. Deleting
    // skips closeEvent, but the destructor still saves the settings.
    g_cpuUsageWindow = nullptr;
    delete w;
  }
}

TAForm_CPUUsage* RackCpuWindow() { return g_cpuUsageWindow; }
