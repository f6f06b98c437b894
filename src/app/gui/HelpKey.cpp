#include "app/gui/HelpKey.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/HelpTopics.h"
#include "ui/gui/HelpContextProperty.h"

namespace {

class THelpKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || key->isAutoRepeat())
      return QObject::eventFilter(watched, event);
    // One answer per key: Qt offers it to the window, then to each widget up the chain.
    // A modal dialog answers while it is open, wherever the focus was left.
    QWidget* focus = QApplication::focusWidget();
    QWidget* modal = QApplication::activeModalWidget();
    const auto inModal = [modal](const QWidget* w) { return w && (w == modal || modal->isAncestorOf(w)); };
    QWidget* first = focus ? focus : modal ? modal : QApplication::activeWindow();
    if (modal && !inModal(focus)) first = inModal(qobject_cast<QWidget*>(watched)) ? qobject_cast<QWidget*>(watched) : modal;
    if (first && watched != first) return QObject::eventFilter(watched, event);
    const int context = HelpContextOf(first ? first : qobject_cast<QWidget*>(watched));
    if (context > 0)
      ShowHelpContext(context);
    else
      ApplicationHelp(0, 0);
    return true;
  }
};

}  // namespace

void InstallHelpKey(QObject* owner) { qApp->installEventFilter(new THelpKeyFilter(owner)); }
