/*
 * Writes translated texts into a window's objects by following dotted paths. ApplyLanguageValue
 * walks all names but the last with Next, which moves from object to object or onto a header
 * column. The last name then picks the setter: SetColumnCaption on a column, SetLine when it has
 * an index, SetTextProperty otherwise. Each step reports failure by a null object or false, and
 * TranslateForm ignores that result, so one bad key does not stop the rest of the section.
 */
#include "app/gui/FormTranslator.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVariant>
#include <QWidget>
#include <strings.h>

#include "app/Localizer.h"

namespace {

// Where the walk stands: an object, or one column of a list or table's header.
struct TTarget {
  QObject* Object = nullptr;
  // -1 means the object itself; from 0 up, Object is the tree or table and this is its header
  // column.
  int Column = -1;
};

// Ignores case, so "caption" works like "Caption". Object names looked up in Next must match
// exactly.
bool Is(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A text property of the object by the stored property name.
bool SetTextProperty(QObject* o, const std::string& name, const QString& value) {
  // The order matters: menus, group boxes, buttons and labels are widgets too, so the window title
  // is tried last. A plain widget that is not a window has no caption and fails.
  if (Is(name, "Caption")) {
    // The comma runs the setter, which returns nothing, and then yields true; the lines below use
    // the same form.
    if (auto* a = qobject_cast<QAction*>(o)) return a->setText(value), true;
    if (auto* m = qobject_cast<QMenu*>(o)) return m->setTitle(value), true;
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->setTitle(value), true;
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->setText(value), true;
    if (auto* l = qobject_cast<QLabel*>(o)) return l->setText(value), true;
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) return w->setWindowTitle(value), true;
    return false;
  }
  if (Is(name, "Hint")) {
    if (auto* a = qobject_cast<QAction*>(o)) return a->setToolTip(value), true;
    if (auto* w = qobject_cast<QWidget*>(o)) return w->setToolTip(value), true;
    return false;
  }
  // Other classes fall through to the property search. For a QLineEdit, "Text" is not a property
  // but "text" is, so the second spelling sets it.
  if (Is(name, "Text")) {
    if (auto* e = qobject_cast<QPlainTextEdit*>(o)) return e->setPlainText(value), true;
    if (auto* e = qobject_cast<QTextEdit*>(o)) return e->setPlainText(value), true;
  }
  // Any other string property of that name (first letter in either case).
  const QString exact = QString::fromStdString(name);
  QString lower = exact;
  if (!lower.isEmpty()) lower[0] = lower[0].toLower();
  for (const QString& n : {exact, lower}) {
    int i = o->metaObject()->indexOfProperty(n.toUtf8().constData());
    if (i < 0) continue;
    QMetaProperty p = o->metaObject()->property(i);
    // The first spelling that exists decides: if it is read-only or not a string, the other one is
    // not tried.
    if (p.typeId() != QMetaType::QString || !p.isWritable()) return false;
    return p.write(o, value);
  }
  return false;
}

// Line `index` of a list of lines (a memo's lines, a list's or combo box's items).
bool SetLine(QObject* o, const std::string& name, int index, const QString& value) {
  // Indexes count from 0, and one past the end fails instead of adding a line.
  if (index < 0) return false;
  if (Is(name, "Lines")) {
    QStringList lines;
    if (auto* e = qobject_cast<QPlainTextEdit*>(o))
      lines = e->toPlainText().split('\n');
    else if (auto* e = qobject_cast<QTextEdit*>(o))
      lines = e->toPlainText().split('\n');
    else
      return false;
    if (index >= lines.size()) return false;
    // The whole text is split, changed and set again: "a", "b", "c" with index 1 and value "X"
    // becomes "a", "X", "c". An empty memo splits into one empty line, so index 0 works there.
    lines[index] = value;
    if (auto* e = qobject_cast<QPlainTextEdit*>(o))
      e->setPlainText(lines.join('\n'));
    else
      qobject_cast<QTextEdit*>(o)->setPlainText(lines.join('\n'));
    return true;
  }
  if (Is(name, "Items")) {
    if (auto* c = qobject_cast<QComboBox*>(o); c && index < c->count()) return c->setItemText(index, value), true;
    if (auto* l = qobject_cast<QListWidget*>(o); l && index < l->count()) return l->item(index)->setText(value), true;
  }
  return false;
}

// Next has already refused negative columns; the upper bound is tested here, where the widget's
// column count is known.
bool SetColumnCaption(QObject* o, int column, const QString& value) {
  if (auto* t = qobject_cast<QTreeWidget*>(o); t && column < t->columnCount()) {
    QTreeWidgetItem* h = t->headerItem();
    if (!h) return false;
    h->setText(column, value);
    return true;
  }
  if (auto* t = qobject_cast<QTableWidget*>(o); t && column < t->columnCount()) {
    QTableWidgetItem* h = t->horizontalHeaderItem(column);
    // A table has no header item for a column until one is set, so it is created on demand; the
    // table takes ownership.
    if (!h) {
      h = new QTableWidgetItem();
      t->setHorizontalHeaderItem(column, h);
    }
    h->setText(value);
    return true;
  }
  return false;
}

// The object that follows `from` by the name: an object-valued property, a
// header column, or a descendant with that object name.
TTarget Next(const TTarget& from, const TComponentPathName& n) {
  TTarget t;
  // A column is a dead end for the walk: only the final Caption can follow it. The empty target
  // returned here tells the caller to give up.
  if (from.Column >= 0 || n.Name.empty()) return t;
  QObject* o = from.Object;
  if (n.Indexed && Is(n.Name, "Columns")) {
    if ((qobject_cast<QTreeWidget*>(o) || qobject_cast<QTableWidget*>(o)) && n.Index >= 0) {
      t.Object = o;
      t.Column = n.Index;
    }
    return t;
  }
  const QByteArray name = QByteArray::fromStdString(n.Name);
  if (!n.Indexed) {
    QVariant v = o->property(name.constData());
    // A property that holds a null object does not end the search; the descendants are tried next.
    if (v.isValid() && v.canConvert<QObject*>())
      if (QObject* p = v.value<QObject*>()) {
        t.Object = p;
        return t;
      }
  }
  // An indexed name reaches nothing else: items of collections are only header columns here.
  if (n.Indexed) return t;
  // The search goes through all levels, so a path may leave out the containers between the form
  // and the object.
  t.Object = o->findChild<QObject*>(QString::fromUtf8(name), Qt::FindChildrenRecursively);
  return t;
}

}  // namespace

bool ApplyLanguageValue(QObject* form, const std::string& path, const QString& value) {
  if (!form) return false;
  std::vector<TComponentPathName> names = ParseComponentPath(path);
  TTarget cur{form, -1};
  // For "List1.Columns[0].Caption" the loop finds List1, then its column 0, and leaves Caption to
  // the code below. A path of one name skips the loop and acts on the form itself.
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    cur = Next(cur, names[i]);
    if (!cur.Object) return false;
  }
  const TComponentPathName& last = names.back();
  try {
    // A column accepts nothing but a plain Caption.
    if (cur.Column >= 0) return !last.Indexed && Is(last.Name, "Caption") && SetColumnCaption(cur.Object, cur.Column, value);
    if (last.Indexed) return SetLine(cur.Object, last.Name, last.Index, value);
    return SetTextProperty(cur.Object, last.Name, value);
  } catch (...) {
    return false;  // a value that cannot be set is skipped
  }
}

void TranslateForm(QObject* form, const std::string& section) {
  if (!form || !Localizer().IsOpen()) return;
  // The class name comes from Qt's meta-object, so it is that of the form's actual class even
  // through a QObject pointer.
  std::string s = section.empty() ? std::string(form->metaObject()->className()) : section;
  for (const auto& [key, value] : Localizer().SectionValues(s)) ApplyLanguageValue(form, key, QString::fromStdString(value));
}
