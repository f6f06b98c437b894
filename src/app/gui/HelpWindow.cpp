#include "app/gui/HelpWindow.h"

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
  show();
  raise();
  activateWindow();
}

void InstallHelpWindow() {
  SetHelpViewerFactory([] { return std::make_unique<TQtHelpViewer>(); });
}

THelpWindow* HelpWindow() { return g_window.data(); }
