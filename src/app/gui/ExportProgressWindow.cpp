/*
 * Shows an audio export's progress and holds back anything that would pull windows away while the
 * render runs. The export asks a factory for a view, and each view owns one window. Every Update
 * copies the figures into the window and then processes events, and that is when a click on Stop,
 * a quit or a window's close gets handled. These only set flags and lists; the caller has to poll
 * Stopped() to end the render. Destroying the view destroys the window, whose destructor repeats
 * the requests that were held. File-level pointers name the current window and its set of earlier
 * windows, so the code expects one export at a time.
 */
#include "app/gui/ExportProgressWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <set>

#include "sequencer/AudioExport.h"
#include "ui/TextFormatting.h"
#include "ui/gui/ActiveWindowKeeper.h"
#include "ui/gui/AnimControls.h"

namespace {

// Set by the window's constructor and cleared by its destructor, so it is null between exports.
TAForm_ExportProgress* g_exportWindow = nullptr;
std::function<void()> g_quitAgain;
// Windows shown before the export began: only their closes wait for its end.
std::set<QWidget*>* g_before = nullptr;

QString Trimmed(const std::string& s) { return QString::fromStdString(s).trimmed(); }

// The export's view onto the window: one window per export.
class TQtExportProgressView final : public TExportProgressView {
 public:
  // The events are processed once here so that the window is painted before the render takes over
  // the thread.
  explicit TQtExportProgressView(const std::string& formatText) : Window_(formatText) {
    Window_.show();
    Window_.raise();
    Window_.activateWindow();
    QApplication::processEvents();
  }
  // Events are processed even after Stop. A click handled in here has already set the flag when
  // Update returns, so the caller can test Stopped() straight afterwards.
  void Update(const TExportProgressState& s) override {
    if (!Window_.Stopped()) {
      Window_.Fraction = s.Fraction;
      Window_.SongTimeMs = s.SongTimeMs;
      Window_.BytesDone = s.BytesDone;
      Window_.ElapsedMs = s.ElapsedMs;
      Window_.UpdateExportProgress();
    }
    QApplication::processEvents();
  }
  bool Stopped() const override { return Window_.Stopped(); }

 private:
  TAForm_ExportProgress Window_;
};

}  // namespace

TAForm_ExportProgress::TAForm_ExportProgress(const std::string& formatText)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
  // The window that had the focus gets it back when the export ends.
  KeepActiveWindow(true, true);
  setObjectName("AForm_ExportProgress");
  setWindowTitle("Export To Audio File");
  setWindowModality(Qt::ApplicationModal);
  auto* all = new QVBoxLayout(this);
  auto* heading = new QLabel("Exporting Audio - Please Hold", this);
  QFont f = heading->font();
  f.setBold(true);
  heading->setFont(f);
  all->addWidget(heading);
  auto* grid = new QGridLayout;
  auto value = [this, grid](int row, const char* caption, const char* name, const char* text) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    // Room for thirteen grouped digits from the start, so the window keeps its width as the
    // numbers grow.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance("0,000,000,000,000  "));
    grid->addWidget(l, row, 1);
    return l;
  };
  lblTimeDone = value(0, "Time Done", "lblTimeDone", "Time Done : 0");
  lblBytesDone = value(1, "Bytes Done", "lblBytesDone", "Bytes Done : 0");
  lblActualTime = value(2, "Actual Time Taken", "lblActualTime", "Actual Time Taken :-");
  lblFormatStr = value(3, "Format", "lblFormatStr", "");
  lblFormatStr->setText(": " + QString::fromStdString(formatText));
  all->addLayout(grid);
  ProgressBar1 = new TAnimProgress(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->SetMin(0);
  ProgressBar1->SetMax(1000);
  ProgressBar1->SetPosition(0);
  ProgressBar1->setFixedHeight(18);
  all->addWidget(ProgressBar1);
  btnCancel = new QPushButton("Stop", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setToolTip("Stop the export: the file is not written");
  btnCancel->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(btnCancel);
  row->addStretch(1);
  all->addLayout(row);
  connect(btnCancel, &QPushButton::clicked, this, [this] { Stop(); });
  adjustSize();
  // The size must be settled by adjustSize first, because rect() supplies the centre used here.
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());

  static std::set<QWidget*> before;
  // The set is static and outlives a window, so the last export's entries must go first. This
  // window is not visible yet and therefore does not enter its own set.
  before.clear();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) before.insert(w);
  g_before = &before;
  g_exportWindow = this;
  // Installed on the application object, the filter sees events bound for other windows too, which
  // closeEvent could not.
  qApp->installEventFilter(this);
}

TAForm_ExportProgress::~TAForm_ExportProgress() {
  KeepActiveWindow(false, true);
  // With the filter gone, the repeated closes and quit below are no longer caught and held.
  qApp->removeEventFilter(this);
  if (g_exportWindow == this) g_exportWindow = nullptr;
  g_before = nullptr;
  // What was asked while the export ran, asked again now that it has ended.
  for (const QPointer<QWidget>& w : HeldCloses_)
    if (w) QTimer::singleShot(0, w.data(), [w] {
        // Tested again because the window may be destroyed between the queuing and this call.
        if (w) w->close();
      });
  // Queued rather than called, so the quit runs only after this destructor has returned.
  if (QuitRequested_) QTimer::singleShot(0, qApp, [] {
      if (g_quitAgain)
        g_quitAgain();
      else
        QCoreApplication::quit();
    });
}

// Only raises the flag: the window stays up until the export notices and destroys the view.
void TAForm_ExportProgress::Stop() { Stopped_ = true; }

void TAForm_ExportProgress::UpdateExportProgress() {
  if (Stopped_) return;
  lblBytesDone->setText(": " + Trimmed(IntToGroupedText(BytesDone)));
  lblTimeDone->setText(": " + Trimmed(MillisecondsToText(SongTimeMs)));
  lblActualTime->setText(": " + Trimmed(MillisecondsToText(ElapsedMs)));
  // The bar counts in thousandths: a Fraction of 0.4567 gives 456.7, rounded to 457, and 1.2 is
  // clamped to 1000.
  ProgressBar1->SetPosition(static_cast<int>(std::lround(std::clamp(Fraction, 0.0f, 1.0f) * 1000.0f)));
  // Paints at once instead of queuing a paint event for later.
  repaint();
}

void TAForm_ExportProgress::closeEvent(QCloseEvent* event) {
  if (Stopped_)
    event->accept();
  else
    event->ignore();
}

void TAForm_ExportProgress::reject() {}  // Escape does not close it; Stop does

// Returning true swallows the event, so the quit or close goes no further now; the destructor
// issues it again.
bool TAForm_ExportProgress::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Quit && watched == qApp) {
    QuitRequested_ = true;
    Stop();
    event->ignore();
    return true;
  }
  // This window's own close is let through to closeEvent, which decides by Stopped_.
  if (event->type() == QEvent::Close && watched != this && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    // A window that was opened during the export is not in the set and closes normally.
    if (w->isWindow() && g_before && g_before->count(w)) {
      // A window asked to close several times is listed once, so it gets one repeated close.
      if (!HeldCloses_.contains(w)) HeldCloses_.append(w);
      Stop();
      event->ignore();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void InstallExportProgressWindow() {
  SetExportProgressView([](const std::string& formatText) -> std::unique_ptr<TExportProgressView> {
    return std::make_unique<TQtExportProgressView>(formatText);
  });
}

void SetExportQuitAgain(std::function<void()> quit) { g_quitAgain = std::move(quit); }

TAForm_ExportProgress* ExportProgressWindow() { return g_exportWindow; }
