/*
 * Lets the user reorder the plugin's parameters on a private copy of the caller's fields. Order
 * holds indices into Rows, and a move changes Order alone, after which FillList rebuilds the
 * visible list from it. Selection carries the selected positions from MoveSelected to FillList,
 * because clearing the list widget loses them. The caller's fields are written only when the
 * dialog is accepted.
 */
#include "designer/gui/ControlOrdersDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "designer/gui/DesignerDialogs.h"
#include "ui/WindowCaption.h"

namespace control_orders_local {
constexpr int kControlOrdersHelp = 1205;
}  // namespace control_orders_local
using namespace control_orders_local;

TfrmControlOrders::TfrmControlOrders(const TControlOrdersFields& fields, QWidget* parent)
    : QDialog(parent), Fields_(fields) {
  setObjectName("frmControlOrders");
  setWindowTitle(QString::fromStdString(MakeWindowCaption("104", "Plugin Parameters List")));
  auto* root = new QGridLayout(this);
  root->addWidget(new QLabel("This is the list of the parameters for the plugin  "), 0, 0, 1, 2);
  lb1 = new QListWidget;
  lb1->setObjectName("lb1");
  lb1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  root->addWidget(lb1, 1, 0, 8, 1);
  auto button = [&](QPushButton*& b, const char* name, const char* caption, const char* hint, int row) {
    b = new QPushButton(caption);
    b->setObjectName(name);
    if (hint) b->setToolTip(hint);
    root->addWidget(b, row, 1);
  };
  button(Button1, "Button1", "Move Up", "Move selected panel control up in the list .", 1);
  button(Button2, "Button2", "Move Down", "Move selected control down .", 2);
  button(QuickButton1, "QuickButton1", "Move Up+", "Move selected panel control up in the list .", 3);
  button(QuickButton2, "QuickButton2", "Move Down+", "Move selected control down .", 4);
  button(Button3, "Button3", "To Midi Numbers", "Assign order of panel controls to their respective midi numbers .", 5);
  button(btnOk, "btnOk", "&Ok", nullptr, 6);
  button(btnCancel, "btnCancel", "&Cancel", nullptr, 7);
  button(btnHelp, "btnHelp", "&Help", nullptr, 8);
  // The sign of the step is the direction, and the "+" buttons use the same path with ten rows.
  // MoveSelected must run before FillList, since it reads the selection from the list items that
  // FillList deletes.
  for (auto [b, d] : {std::pair{Button1, -1}, std::pair{Button2, 1}, std::pair{QuickButton1, -10}, std::pair{QuickButton2, 10}}) {
    const int delta = d;
    connect(b, &QPushButton::clicked, this, [this, delta] {
      MoveSelected(delta);
      FillList();
    });
  }
  // Copies the order as it stands at the click. Moves made afterwards change Order but not
  // MidiOrder until the button is pressed again, and Cancel drops both.
  connect(Button3, &QPushButton::clicked, this, [this] { Fields_.MidiOrder = Fields_.Order; });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The button is enabled by whether a help hook is set when the dialog is built; the click tests
  // it again before calling.
  btnHelp->setEnabled(bool(TDesignerFieldDialog::HelpHook()));
  connect(btnHelp, &QPushButton::clicked, this, [] {
    if (TDesignerFieldDialog::HelpHook()) TDesignerFieldDialog::HelpHook()(kControlOrdersHelp);
  });
  FillList();
}

void TfrmControlOrders::FillList() {
  lb1->clear();
  const std::vector<int>& order = Fields_.Order;
  for (size_t p = 0; p < order.size(); ++p) {
    // A negative index becomes a very large size_t, so the one comparison below skips entries out
    // of range at both ends.
    const size_t row = static_cast<size_t>(order[p]);
    if (row >= Fields_.Rows.size()) continue;
    const TControlOrderRow& r = Fields_.Rows[row];
    // The number comes from the position in Order, not from the row: with FirstOrder 5, the entry
    // at position 2 shows 7.
    const int32_t number = Fields_.FirstOrder + static_cast<int32_t>(p);
    lb1->addItem(QString::fromStdString(std::to_string(number) + " : " + r.Owner + " : " + r.Caption));
  }
  // Selection is empty until the first move, so nothing is selected when the dialog opens. The
  // count test keeps the index below within the list.
  if (lb1->count() >= static_cast<int>(Selection.size()))
    for (size_t i = 0; i < Selection.size(); ++i)
      if (Selection[i]) {
        lb1->setCurrentRow(static_cast<int>(i));
        break;
      }
}

void TfrmControlOrders::MoveSelected(int delta) {
  std::vector<int>& rows = Fields_.Order;
  const int n = static_cast<int>(rows.size());
  Selection.assign(static_cast<size_t>(n), false);
  for (int i = 0; i < n && i < lb1->count(); ++i) Selection[static_cast<size_t>(i)] = lb1->item(i)->isSelected();
  if (n == 0) return;
  // This copy is permuted together with rows, so a flag stays with its row as others shift around
  // it.
  std::vector<bool> sel = Selection;
  auto moveRow = [&](int i) {
    if (!sel[static_cast<size_t>(i)]) return;
    // j is the row's final position, which holds because the row is erased before it is inserted
    // again. With four rows, row 2 moved by -10 goes to 0.
    const int j = std::clamp(i + delta, 0, n - 1);
    if (j == i) return;
    const int row = rows[static_cast<size_t>(i)];
    rows.erase(rows.begin() + i);
    rows.insert(rows.begin() + j, row);
    sel.erase(sel.begin() + i);
    sel.insert(sel.begin() + j, true);
  };
  // The walk starts at the end the rows move towards, so a moved row lands among positions already
  // visited and is not moved twice. In A B C D with C selected, a step of -1 gives A C B D;
  // walking the other way would meet C again at position 1.
  if (delta < 0)
    for (int i = 0; i < n; ++i) moveRow(i);
  else
    for (int i = n - 1; i >= 0; --i) moveRow(i);
  Selection = sel;
}

bool ExecControlOrdersDialog(TControlOrdersFields& fields, QWidget* parent) {
  // The dialog works on its own copy, so a Cancel returns with the caller's fields untouched.
  TfrmControlOrders dialog(fields, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  fields = dialog.Fields();
  return true;
}
