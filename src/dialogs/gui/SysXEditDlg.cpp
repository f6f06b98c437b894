/*
 * Shows the song's banks in a table and hands each edit, button and menu command to one editor
 * object. The grid model, the delegate and the dialog all work on that same Editor_, so none of
 * them holds cell data of its own, and after a command Repaint makes the view read it again. Row 0
 * of the editor supplies the headings, so model row 0 is editor row 1, and BankRow converts
 * between them. Ports are edited in a temporary widget laid over the cell, which has to go before
 * its cell moves or its bank is cleared. ExecSysXBanksDlg runs the whole as a modal dialog and
 * undoes the edits unless OK ends it.
 */
#include "dialogs/gui/SysXEditDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "dialogs/gui/EditSysXBytesDlg.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/KitFonts.h"

TAForm_SysX* AForm_SysX = nullptr;

namespace {

constexpr int kHelpTopic = 1080;

// The Auto column: a drawn check mark or cross in the cell's text colour.
class TSysXGridDelegate : public QStyledItemDelegate {
 public:
  TSysXGridDelegate(TSysXBankEditor& editor, QObject* parent) : QStyledItemDelegate(parent), Editor_(editor) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base class paints the background and selection first, so that the mark ends up on top of
    // them.
    QStyledItemDelegate::paint(p, option, index);
    if (index.column() != TSysXBankEditor::kAutoColumn) return;
    const TSysXBankEditor::TMark mark = Editor_.AutoMark(TSysXGridModel::BankRow(index));
    if (mark == TSysXBankEditor::TMark::None) return;
    const QRect r = option.rect;
    // The mark is a square 8 pixels smaller than the cell's shorter side, but at least 4: a 48 by
    // 20 cell gives min(48, 20) - 8 = 12, while a height of 10 would give 2 and is raised to 4.
    const int s = std::max(4, std::min(r.width(), r.height()) - 8);
    const QRectF box(r.center().x() - s / 2.0, r.center().y() - s / 2.0, s, s);
    // The view uses the same painter for the other cells, so the pen and the antialiasing must not
    // outlive this one.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    p->setPen(QPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), 2.0));
    if (mark == TSysXBankEditor::TMark::Check) {
      QPainterPath path;
      // Painter y grows downwards: the stroke falls from the middle of the left edge to the bottom
      // at 40% of the width, then rises to the top right corner.
      path.moveTo(box.left(), box.center().y());
      path.lineTo(box.left() + box.width() * 0.4, box.bottom());
      path.lineTo(box.right(), box.top());
      p->drawPath(path);
    } else {
      const QRectF x = box.adjusted(s * 0.15, s * 0.15, -s * 0.15, -s * 0.15);
      p->drawLine(x.topLeft(), x.bottomRight());
      p->drawLine(x.topRight(), x.bottomLeft());
    }
    p->restore();
  }

 private:
  TSysXBankEditor& Editor_;
};

}  // namespace

// ---- TSysXGridModel -----------------------------------------------------------------------------

TSysXGridModel::TSysXGridModel(TSysXBankEditor& editor, QObject* parent) : QAbstractTableModel(parent), Editor_(editor) {}

int TSysXGridModel::rowCount(const QModelIndex& parent) const {
  // One less than the editor's rows, because its heading row is not a data row. A valid parent
  // gets 0, since the cells of a flat table have no children.
  return parent.isValid() ? 0 : TSysXBankEditor::kRowCount - 1;
}

int TSysXGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : TSysXBankEditor::kColumnCount;
}

QVariant TSysXGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = BankRow(index);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      // Both roles give the same text, so an in-place editor opens with what the cell shows.
      return QString::fromStdString(Editor_.CellText(row, index.column()));
    case Qt::TextAlignmentRole:
      return index.column() == TSysXBankEditor::kNameColumn ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                            : QVariant(Qt::AlignCenter);
    case Qt::BackgroundRole:
      // Column 0 stands for the fixed column of numbers.
      if (index.column() == 0) return QApplication::palette().button();
      return {};
    default:
      return {};
  }
}

bool TSysXGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid()) return false;
  Editor_.SetCellText(BankRow(index), index.column(), value.toString().toStdString());
  // Makes the view fetch the cell again through CellText, so it shows what the editor holds now
  // and not simply what was typed.
  emit dataChanged(index, index);
  return true;
}

QVariant TSysXGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
    return QString::fromStdString(Editor_.CellText(0, section));
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TSysXGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // The base flags do not include editing; without this bit the view's edit triggers open nothing.
  if (TSysXBankEditor::CellEditable(index.column())) f |= Qt::ItemIsEditable;
  return f;
}

void TSysXGridModel::Repaint() {
  // Announces the whole table as changed instead of resetting the model, so the current cell and
  // the selection survive. The commands depend on that, because they act on CurrentRow.
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// ---- TAForm_SysX --------------------------------------------------------------------------------

TAForm_SysX::TAForm_SysX(TSysXBanks& banks)
    : TSeqDialog("117", "System Exclusive Banks", kHelpTopic), Editor_(banks) {
  setObjectName("AForm_SysX");
  auto* v = new QVBoxLayout(this);
  Label1 = new QLabel("Use the event table to add events which\nwill play these banks during playback ...", this);
  Label1->setObjectName("Label1");
  v->addWidget(Label1);

  sysXGrid = new QTableView(this);
  sysXGrid->setObjectName("sysXGrid");
  GridModel = new TSysXGridModel(Editor_, sysXGrid);
  sysXGrid->setModel(GridModel);
  // The view does not take ownership of a delegate, so the grid is passed as its parent to delete
  // it.
  sysXGrid->setItemDelegate(new TSysXGridDelegate(Editor_, sysXGrid));
  sysXGrid->verticalHeader()->hide();
  sysXGrid->verticalHeader()->setDefaultSectionSize(20);
  sysXGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  sysXGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
  sysXGrid->setColumnWidth(0, 48);
  sysXGrid->setColumnWidth(TSysXBankEditor::kNameColumn, 220);
  sysXGrid->setColumnWidth(TSysXBankEditor::kSizeColumn, 70);
  sysXGrid->setColumnWidth(TSysXBankEditor::kAutoColumn, 48);
  sysXGrid->setColumnWidth(TSysXBankEditor::kPortColumn, 60);
  sysXGrid->horizontalHeader()->setSectionResizeMode(TSysXBankEditor::kNameColumn, QHeaderView::Stretch);
  sysXGrid->setMinimumSize(480, 300);
  // With a current cell from the start, the commands have bank row 1 to work on before the user
  // has clicked anything.
  sysXGrid->setCurrentIndex(GridModel->index(0, TSysXBankEditor::kNameColumn));
  // Two objects are watched because focus events go to the view itself, while mouse moves go to
  // its viewport.
  sysXGrid->installEventFilter(this);
  sysXGrid->viewport()->installEventFilter(this);
  // Without tracking, mouse moves would arrive only while a button is held, and leaving the port
  // editor would go unnoticed.
  sysXGrid->viewport()->setMouseTracking(true);
  connect(sysXGrid, &QAbstractItemView::pressed, this, &TAForm_SysX::CellPressed);
  // setModel creates the selection model, so this connection has to come after it. The port editor
  // has a fixed place in the viewport; a move to another cell or a scroll would leave it over the
  // wrong one.
  connect(sysXGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { RemovePortEditor(); });
  connect(sysXGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { RemovePortEditor(); });
  connect(sysXGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { RemovePortEditor(); });

  pmSysX = new QMenu(this);
  pmSysX->setObjectName("pmSysX");
  pmSysX->addAction("Edit Bytes", this, [this] { EditBytesClick(); });
  pmSysX->addAction("Clear Bank", this, [this] { ClearBankClick(); });
  pmSysX->addAction("Clear All", this, [this] { ClearAllClick(); });
  pmSysX->addAction("New", this, [this] { NewBankClick(); });
  pmSysX->addAction("Send Bank", this, [this] { SendBankClick(); });
  pmSysX->addAction("Send All Banks", this, [this] { SendAllClick(); });
  sysXGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The view reports the position in viewport coordinates, so the viewport has to map it to the
  // screen.
  connect(sysXGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { pmSysX->popup(sysXGrid->viewport()->mapToGlobal(pos)); });

  auto* body = new QHBoxLayout();
  body->addWidget(sysXGrid, 1);
  auto* buttons = new QVBoxLayout();
  auto button = [&](const char* name, const char* caption, void (TAForm_SysX::*command)()) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // In a QDialog, Return clicks an auto-default button. Here Return also ends a cell or port
    // entry and must not start a command.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, command);
    buttons->addWidget(b);
    return b;
  };
  btnNewBank = button("btnNewBank", "New Bank", &TAForm_SysX::NewBankClick);
  btnSendAll = button("btnSendAll", "Send All", &TAForm_SysX::SendAllClick);
  btnSendBank = button("btnSendBank", "Send Bank", &TAForm_SysX::SendBankClick);
  btnClearBank = button("btnClearBank", "Clear Bank", &TAForm_SysX::ClearBankClick);
  Button1 = button("Button1", "Edit Bytes", &TAForm_SysX::EditBytesClick);
  // The two load buttons are built by hand because LoadClick takes an argument and does not fit
  // the helper's pointer type.
  ButtonLoadNew = new QPushButton("Load New", this);
  ButtonLoadNew->setObjectName("ButtonLoadNew");
  ButtonLoadNew->setAutoDefault(false);
  connect(ButtonLoadNew, &QPushButton::clicked, this, [this] { LoadClick(false); });
  buttons->addWidget(ButtonLoadNew);
  Button3 = new QPushButton("Load Add", this);
  Button3->setObjectName("Button3");
  Button3->setAutoDefault(false);
  connect(Button3, &QPushButton::clicked, this, [this] { LoadClick(true); });
  buttons->addWidget(Button3);
  ButtonSaveBank = button("ButtonSaveBank", "Save Bank ...", &TAForm_SysX::SaveBankClick);
  buttons->addStretch(1);
  body->addLayout(buttons);
  v->addLayout(body);
  AddButtonRow(v);
  // OK gives up the default role for the same reason: Return in the grid should not close the
  // dialog.
  btnOK->setAutoDefault(false);
  btnOK->setDefault(false);
}

// Child widgets are deleted by the base class after Editor_ is gone, so the port editor's callback
// is detached while Editor_ still exists.
TAForm_SysX::~TAForm_SysX() { RemovePortEditor(); }

int TAForm_SysX::CurrentRow() const { return TSysXGridModel::BankRow(sysXGrid->currentIndex()); }

int TAForm_SysX::SelectedBank() const { return Editor_.SelectedBank(CurrentRow()); }

void TAForm_SysX::SelectRow(int bankNumber) {
  // Bank numbers start at 1 and model rows at 0, so bank 5 is model row 4.
  const QModelIndex i = GridModel->index(bankNumber - 1, TSysXBankEditor::kNameColumn);
  sysXGrid->setCurrentIndex(i);
  sysXGrid->scrollTo(i);
}

void TAForm_SysX::NewBankClick() {
  if (Editor_.NewBank(CurrentRow())) GridModel->Repaint();
}

void TAForm_SysX::ClearBankClick() {
  // Goes first, since the port editor's callback could otherwise still write a port to PortRow_
  // after its bank was cleared.
  RemovePortEditor();
  Editor_.ClearBank(CurrentRow());
  GridModel->Repaint();
}

void TAForm_SysX::ClearAllClick() {
  RemovePortEditor();
  Editor_.ClearAll();
  GridModel->Repaint();
}

void TAForm_SysX::EditBytesClick() {
  const int row = CurrentRow();
  const TSysXBank* bank = Editor_.BankAt(row);
  if (!bank) return;
  // The byte dialog works on a copy, so cancelling it leaves the bank as it was. Only an accepted
  // result is moved into the editor, for the row read before the dialog opened.
  std::vector<uint8_t> bytes = bank->Data;
  if (!ExecEditSysXBytesDlg(bytes)) return;
  Editor_.SetBytes(row, std::move(bytes));
  GridModel->Repaint();
}

void TAForm_SysX::LoadClick(bool add) {
  // A name editor that commits while the file dialog has the focus is ignored (NameEditEnabled).
  Editor_.Load(CurrentRow(), add);
  GridModel->Repaint();
}

void TAForm_SysX::SaveBankClick() { Editor_.Save(CurrentRow()); }

void TAForm_SysX::SendBankClick() { Editor_.Send(CurrentRow()); }

void TAForm_SysX::SendAllClick() { Editor_.SendAll(); }

void TAForm_SysX::CellPressed(const QModelIndex& index) {
  const int row = TSysXGridModel::BankRow(index);
  // Pressing the cell that is already current sends no currentChanged, so an earlier port editor
  // has to be removed here as well.
  RemovePortEditor();
  if (!Editor_.BankAt(row)) return;
  if (index.column() == TSysXBankEditor::kAutoColumn) {
    Editor_.ToggleAuto(row);
    GridModel->Repaint();
  } else if (index.column() == TSysXBankEditor::kPortColumn) {
    // The viewport is the parent because visualRect gives the cell in viewport coordinates.
    auto* edit = new TAudioEdit(sysXGrid->viewport());
    edit->setObjectName("PortEditor");
    edit->setFont(KitSmallFont());
    edit->SetAudioEditKind(aekInteger);
    edit->SetMinValue(1);
    edit->SetMaxValue(16);
    // The value is set before OnChange is attached, so showing the present port does not count as
    // an edit.
    edit->SetValue(Editor_.PortShown(row));
    edit->setGeometry(sysXGrid->visualRect(index));
    // The callback writes to this remembered row, not to whatever row is current when it runs.
    PortRow_ = row;
    edit->OnChange = [this, edit](QObject*) {
      Editor_.SetPort(PortRow_, edit->IntValue());
      GridModel->Repaint();
    };
    edit->OnKeyDown = [this](QObject*, int key, Qt::KeyboardModifiers) {
      // Only moves the focus; the grid's FocusIn then reaches eventFilter, which removes the
      // editor.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) sysXGrid->setFocus();
    };
    PortEditor_ = edit;
    edit->show();
    edit->SetFocus();
  }
}

void TAForm_SysX::RemovePortEditor() {
  if (!PortEditor_) return;
  TAudioEdit* e = PortEditor_.data();
  // Cleared before anything else happens: hiding the widget can give the focus back to the grid,
  // whose FocusIn calls this method again, and that inner call must find nothing to do.
  PortEditor_.clear();
  e->OnChange = nullptr;
  e->hide();
  // Deletion waits for the event loop, because this can run inside the editor's own key handler.
  e->deleteLater();
}

bool TAForm_SysX::eventFilter(QObject* watched, QEvent* event) {
  // The port editor lives until the grid takes the focus back or the mouse moves off it.
  if (PortEditor_) {
    if (watched == sysXGrid && event->type() == QEvent::FocusIn) {
      RemovePortEditor();
    } else if (watched == sysXGrid->viewport() && event->type() == QEvent::MouseMove) {
      const auto* m = static_cast<QMouseEvent*>(event);
      // The mouse position and the editor's geometry are both relative to the viewport, so they
      // compare without mapping.
      if (!PortEditor_->geometry().contains(m->position().toPoint())) RemovePortEditor();
    }
  }
  // Closing the port editor does not consume the event; the grid still gets its focus change or
  // mouse move unless the base class stops it.
  return TSeqDialog::eventFilter(watched, event);
}

bool ExecSysXBanksDlg(TSysXBanks& banks, int& selectedBank) {
  // Set before the dialog runs, so the caller finds -1 after a cancel too.
  selectedBank = -1;
  std::unique_ptr<TAForm_SysX> dlg(new TAForm_SysX(banks));
  AForm_SysX = dlg.get();
  const bool ok = dlg->Exec() == kModalOk;
  // Done before the banks are restored, so that no late port change can be written over them.
  dlg->RemovePortEditor();
  if (ok)
    selectedBank = dlg->SelectedBank();
  else if (dlg->Editor().Changed())
    dlg->Editor().Restore();
  // The global must not keep pointing at the dialog, which dlg deletes on return.
  AForm_SysX = nullptr;
  return ok;
}
