#include "app/gui/HelpWindow.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "app/HelpTopics.h"

namespace {

QPointer<THelpWindow> g_window;

class TQtHelpViewer : public THelpViewer {
 public:
  TQtHelpViewer() : Window_(new THelpWindow()) { g_window = Window_; }
  ~TQtHelpViewer() override { delete Window_.data(); }
  void ShowPage(const std::string& fileName, const std::string& topic) override {
    // The user may have closed (and so freed) the window: make it again.
    if (!Window_) {
      Window_ = new THelpWindow();
      g_window = Window_;
    }
    Window_->ShowPage(QString::fromStdString(fileName), QString::fromStdString(topic));
  }

 private:
  QPointer<THelpWindow> Window_;
};

}  // namespace

THelpWindow::THelpWindow() : QWidget(nullptr, Qt::Window), Browser_(new QTextBrowser(this)) {
  setObjectName("HelpWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  Browser_->setOpenLinks(true);
  Browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Browser_);
  resize(760, 560);
}

void THelpWindow::ShowPage(const QString& fileName, const QString& topic) {
  PageFile_ = fileName;
  Browser_->setSource(QUrl::fromLocalFile(fileName));
  setWindowTitle("Zarvo Help - " + topic);
  KeepUsable();
  show();
  raise();
  activateWindow();
}

// A modal dialog blocks every window but its own: while one is open the help
// window is one of its windows, and on its own again once the dialog closes.
void THelpWindow::KeepUsable() {
  QWidget* modal = QApplication::activeModalWidget();
  QWidget* owner = modal && modal->window() != this ? modal->window() : nullptr;
  if (!owner || owner == Owner_) return;
  const QRect place = geometry();
  if (Owner_) Owner_->removeEventFilter(this);
  setParent(owner, Qt::Window);
  setGeometry(place);
  Owner_ = owner;
  owner->installEventFilter(this);
}

bool THelpWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Owner_ && event->type() == QEvent::Hide) {
    Owner_->removeEventFilter(this);
    Owner_ = nullptr;
    const QRect place = geometry();
    setParent(nullptr, Qt::Window);
    setGeometry(place);
    show();
  }
  return QWidget::eventFilter(watched, event);
}

void InstallHelpWindow() {
  SetHelpViewerFactory([] { return std::make_unique<TQtHelpViewer>(); });
}

THelpWindow* HelpWindow() { return g_window.data(); }
