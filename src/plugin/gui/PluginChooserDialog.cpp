/*
 * Shows the add menus as a tree and inserts the chosen entry into Target. Prepare builds Nodes and
 * mirrors them in tree items that carry pointers into Nodes; InsertSelected follows the current
 * item's pointer back to its node. The window position is shared through ChooserFormPosition, so a
 * later dialog opens where this one was left.
 */
#include "plugin/gui/PluginChooserDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/UiServices.h"
#include "ui/WindowCaption.h"
#include "ui/gui/QuickButtonX.h"

namespace {
constexpr int kNodeRole = Qt::UserRole + 1;
}

TAForm_SelectVST::TAForm_SelectVST(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromStdString(MakeWindowCaption("123", "Select Plugin")));
  resize(360, 480);
  auto* column = new QVBoxLayout(this);
  tv = new QTreeWidget(this);
  tv->setHeaderHidden(true);
  column->addWidget(tv);
  auto* row = new QHBoxLayout;
  auto* expand = new QPushButton(tr("Expand"), this);
  auto* contract = new QPushButton(tr("Contract"), this);
  auto* insert = new QPushButton(tr("Insert"), this);
  QPushButton* close = MakeDialogButton(this, tr("&Close"));
  insert->setObjectName(QStringLiteral("Insert"));
  // Without this, QDialog would make these buttons auto-default and Enter in the tree could press
  // one of them.
  for (QPushButton* b : {expand, contract, insert, close}) {
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  column->addLayout(row);
  connect(expand, &QPushButton::clicked, this, &TAForm_SelectVST::ExpandAll);
  connect(contract, &QPushButton::clicked, this, &TAForm_SelectVST::ContractAll);
  connect(insert, &QPushButton::clicked, this, [this] { InsertSelected(true); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(tv, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // InsertSelected works on the current item, so the double-clicked one is made current first.
    tv->setCurrentItem(item);
    InsertSelected(false);
  });
}

void TAForm_SelectVST::Prepare() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // The old items point into Nodes, so they go before Nodes is replaced.
  tv->clear();
  // ModuleIdOf is optional; without it every caption gets an empty id.
  Nodes = BuildChooserTree(SourceMenus, ModuleIdOf ? ModuleIdOf : [](const std::string&) { return std::string(); });
  AddNodes(Nodes, nullptr);
  QGuiApplication::restoreOverrideCursor();
  const TChooserFormPosition& remembered = ChooserFormPosition();
  if (remembered.Remembered()) {
    move(remembered.Left, remembered.Top);
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  // Set after the placing above, so that only later moves are remembered.
  Shown = true;
}

// Walks the tree depth first; a null parent makes top-level items.
void TAForm_SelectVST::AddNodes(const std::vector<TChooserNode>& nodes, QTreeWidgetItem* parent) {
  for (const TChooserNode& node : nodes) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tv);
    item->setText(0, QString::fromStdString(node.Text));
    // Stores the address of the element in Nodes, not of a copy. Nodes must therefore not be
    // changed while the items exist, or NodeOf returns dangling pointers.
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    AddNodes(node.Children, item);
  }
}

const TChooserNode* TAForm_SelectVST::NodeOf(const QTreeWidgetItem* item) const {
  return item ? reinterpret_cast<const TChooserNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

void TAForm_SelectVST::InsertSelected(bool fromButton) {
  const TChooserNode* node = NodeOf(tv->currentItem());
  // Covers no current item, a folder and a missing target alike. A double-click stays silent here,
  // because on a folder it normally just opens or closes the branch.
  if (!node || !node->Selectable || !Target) {
    if (fromButton) ShowInfoMessage(kChooserNotAPlugin);
    return;
  }
  // A card that could not be made was reported by the rack; the dialog stays.
  if (InsertChosenCard(node, *Target, NextPosition) == TChooserInsert::Inserted && CloseOnInsert) accept();
}

void TAForm_SelectVST::ExpandAll() { tv->expandAll(); }
void TAForm_SelectVST::ContractAll() { tv->collapseAll(); }

void TAForm_SelectVST::RememberPosition() {
  // Skips moves made before Prepare has finished or while the window is hidden, which would
  // overwrite the remembered place.
  if (!Shown || !isVisible()) return;
  ChooserFormPosition().Left = x();
  ChooserFormPosition().Top = y();
}

void TAForm_SelectVST::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  RememberPosition();
}

void TAForm_SelectVST::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  RememberPosition();
}
