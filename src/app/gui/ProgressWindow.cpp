/*
 * Shows one small frameless window for long operations that may nest. ShowState pushes the current
 * texts, bar position and refresh interval on States_ before it sets new ones, UpdateState moves
 * the bar in between, and HideState pops the last entry, so the calls have to come in pairs. Key
 * presses get through when ShowState or UpdateState pumps events; Escape just sets a flag that the
 * running operation has to poll.
 */
#include "app/gui/ProgressWindow.h"

#include <QApplication>
#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>
#include <time.h>

#include "ui/WindowCaption.h"
#include "ui/gui/AnimControls.h"

namespace {

std::unique_ptr<TdsProgress> g_progress;

uint32_t TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace

TdsProgress::TdsProgress(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("TdsProgress");
  setFixedSize(477, 84);
  setWindowTitle(QString::fromStdString(MakeWindowCaption("027", "Progress", "dsProgress")));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  Task_ = new QLabel("TASK", this);
  Status_ = new QLabel("STATUS: ", this);
  Bar_ = new TAnimProgress(this);
  Bar_->setObjectName("ProgressBar");
  Bar_->SetMin(0);
  Bar_->SetMax(100);
  Bar_->setFixedHeight(18);
  layout->addWidget(Task_);
  layout->addWidget(Status_);
  layout->addWidget(Bar_);
  // Needs the size set above, since rect() supplies the offset to the centre. FitTexts later
  // changes the size but not the position.
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void TdsProgress::FitTexts() {
  constexpr int kWidth = 477, kHeight = 84;
  const QMargins m = layout()->contentsMargins();
  int w = kWidth;
  for (const QLabel* l : {Task_, Status_})
    w = std::max(w, l->fontMetrics().horizontalAdvance(l->text()) + m.left() + m.right() + 2 * l->margin() + 2);
  // The cap never drops below the designed width: a screen 500 wide gives max(477, 460) = 477, one
  // 1920 wide allows 1880.
  if (const QScreen* s = screen()) w = std::min(w, std::max(kWidth, s->availableGeometry().width() - 40));
  const int h = std::max(kHeight, layout()->sizeHint().height());
  if (size() != QSize(w, h)) setFixedSize(w, h);
}

QString TdsProgress::TaskText() const { return Task_->text(); }
QString TdsProgress::StatusText() const { return Status_->text(); }
int TdsProgress::BarPosition() const { return Bar_->Position(); }

void TdsProgress::ShowState(int position, const QString& caption, const QString& task, const QString& status,
                            int interval) {
  TProgressState saved{windowTitle(), Task_->text(), Status_->text(), Bar_->Position(), RefreshInterval_};
  Task_->setText(task);
  // An empty status shows the raw position, the bar the clamped one: 150 gives "150 %" and a full
  // bar.
  Status_->setText(status.isEmpty() ? QString::number(position) + " %" : status);
  setWindowTitle(caption);
  FitTexts();
  Bar_->SetPosition(std::clamp(position, 0, 100));
  RefreshInterval_ = interval;
  States_.push_back(saved);
  repaint();
  if (++ShowCount_ == 1) show();
  setVisible(true);
  QApplication::processEvents();
}

void TdsProgress::UpdateState(int position, const QString& text) {
  Bar_->SetPosition(std::clamp(position, 0, 100));
  Status_->setText(text);
  FitTexts();
  // HideState ends with the window hidden even when an outer operation goes on, so that
  // operation's next update shows it again.
  setVisible(true);
  uint32_t now = TickCount();
  // Pumping on every call would slow a tight loop. With an interval of 100, a call 100 ms after
  // the last pump skips it and one at 101 ms pumps.
  if (now >= LastRefresh_ && now - LastRefresh_ > static_cast<uint32_t>(std::max(RefreshInterval_, 0))) {
    LastRefresh_ = now;
    QApplication::processEvents();
  }
}

void TdsProgress::HideState() {
  if (!States_.empty()) {
    TProgressState s = States_.back();
    States_.pop_back();
    RefreshInterval_ = s.RefreshInterval;
    Bar_->SetPosition(s.Position);
    setWindowTitle(s.Caption);
    Task_->setText(s.Task);
    Status_->setText(s.Status);
    FitTexts();
  }
  if (ShowCount_ > 0 && --ShowCount_ == 0) hide();
  setVisible(false);
}

void TdsProgress::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Cancelled_ = true;
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_F4) {
    event->accept();  // swallowed
    return;
  }
  QDialog::keyPressEvent(event);
}

TdsProgress* ProgressWindow() { return g_progress.get(); }

void CreateSharedProgressWindow() {
  if (!g_progress) g_progress = std::make_unique<TdsProgress>();
}

// A widget must be destroyed before the QApplication, which static destruction of g_progress would
// not ensure.
void FreeSharedProgressWindow() {
  if (!g_progress) return;
  if (g_progress->isVisible()) g_progress->HideState();
  g_progress.reset();
}
