/*
 * Shows a clip's events as a table whose cells it paints itself, and hands insert and edit
 * commands to an edit object looked up for the current sequencer. Grid rows count from 1 because
 * row 0 is the heading, drawn by the horizontal header, while rows of the Qt table model count
 * from 0; code that crosses between them adds or subtracts one. Song messages lead to Refresh,
 * which points the event model at the sequencer, reads its row count and resizes the Qt model to
 * fit. Editing methods end in the same Refresh, so the table follows the song.
 */
#include "views/gui/SequencerGrid.h"

#include "sequencer/SequencerGone.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <utility>

#include "sequencer/EditCommands.h"
#include "song/TrackClip.h"

namespace {

// A function-local static is built on first use, so the link can be set or read during the
// start-up of other static objects.
std::function<TEditCommands*(TSequencer&)>& EditCommandsLink() {
  static std::function<TEditCommands*(TSequencer&)> link;
  return link;
}

struct TCellColors {
  QColor Fill, Text, Light, Dark;
  bool Bold;
};

// The heading test comes first, so a cell in row 0 or column 0 keeps its grey look even when
// selected. For other selected cells both edge colours equal the fill, which makes the border
// vanish.
TCellColors CellColors(int32_t column, int32_t row, bool selected) {
  if (row == 0 || column == 0)
    return {QColor(200, 200, 200), Qt::black, QColor(210, 210, 210), QColor(140, 140, 140), true};
  if (selected) return {QColor(0, 60, 128), Qt::white, QColor(0, 60, 128), QColor(0, 60, 128), false};
  return {QColor(250, 250, 250), Qt::black, Qt::white, QColor(140, 140, 140), false};
}

}  // namespace

void SetEventGridEditCommands(std::function<TEditCommands*(TSequencer&)> link) { EditCommandsLink() = std::move(link); }

namespace {
// One flag for the whole program, shared by every event grid, and false until it is set.
bool g_programChangeAvailable = false;
}

void SetEventGridProgramChangeAvailable(bool available) { g_programChangeAvailable = available; }
bool EventGridProgramChangeAvailable() { return g_programChangeAvailable; }

// ---- table model: the event rows; row 0 of the grid is the horizontal header -------

class TEventGridTableModel : public QAbstractTableModel {
 public:
  explicit TEventGridTableModel(TSeqEventGrid& grid) : QAbstractTableModel(&grid), Grid_(grid) {}
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : Rows_; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kEventGridColumnCount; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // Model row 0 is the first event, which the grid calls row 1.
    return QString::fromStdString(Grid_.CellText(index.column(), index.row() + 1));
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
    return QString::fromLatin1(EventGridHeader(section));
  }
  // Grows or shrinks the rows in place, so the current cell stays where it was.
  void SetRows(int rows) {
    // Qt needs the exact range announced before the count changes. Going from 10 rows to 12
    // inserts 10 to 11; going from 10 to 7 removes 7 to 9.
    if (rows > Rows_) {
      beginInsertRows({}, Rows_, rows - 1);
      Rows_ = rows;
      endInsertRows();
    } else if (rows < Rows_) {
      beginRemoveRows({}, rows, Rows_ - 1);
      Rows_ = rows;
      endRemoveRows();
    }
    // Cell text is not stored here but fetched from the grid on demand, so rows that stayed may
    // have new content and the view has to be told.
    if (Rows_ > 0) emit dataChanged(index(0, 0), index(Rows_ - 1, kEventGridColumnCount - 1));
  }

 private:
  TSeqEventGrid& Grid_;
  int Rows_ = 0;
};

class TEventGridDelegate : public QStyledItemDelegate {
 public:
  explicit TEventGridDelegate(TSeqEventGrid& grid) : QStyledItemDelegate(&grid), Grid_(grid) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // PaintCell is used only while a sequencer is attached; otherwise Qt's standard painting takes
    // over.
    if (!Grid_.Sequencer()) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    Grid_.PaintCell(*p, index.column(), index.row() + 1, option.rect, option.state & QStyle::State_Selected);
  }

 private:
  TSeqEventGrid& Grid_;
};

class TEventGridHeader : public QHeaderView {
 public:
  explicit TEventGridHeader(TSeqEventGrid& grid) : QHeaderView(Qt::Horizontal, &grid), Grid_(grid) {}

 protected:
  void paintSection(QPainter* p, const QRect& r, int section) const override {
    if (!Grid_.Sequencer()) {
      QHeaderView::paintSection(p, r, section);
      return;
    }
    // Headings are never drawn as selected, and row 0 makes PaintCell take the column title
    // instead of event text.
    Grid_.PaintCell(*p, section, 0, r, false);
  }

 private:
  TSeqEventGrid& Grid_;
};

// ---- TCustomXSGrid -------------------------------------------------------------------

TCustomXSGrid::TCustomXSGrid(QWidget* parent) : QTableView(parent) {}

void TCustomXSGrid::enterEvent(QEnterEvent* e) {
  QTableView::enterEvent(e);
  if (OnMouseEnter) OnMouseEnter(this);
}

void TCustomXSGrid::leaveEvent(QEvent* e) {
  QTableView::leaveEvent(e);
  if (OnMouseLeave) OnMouseLeave(this);
}

// ---- TSequencerGrid ------------------------------------------------------------------

TSequencerGrid::TSequencerGrid(QWidget* parent) : TCustomXSGrid(parent) {}

TSequencerGrid::~TSequencerGrid() {
  Destroying_ = true;
  if (Sequencer_) Sequencer_->DetachView(this);
}

// Null is ignored, so the grid keeps its song; WM_SEQ_GONE is what clears the pointer.
void TSequencerGrid::SetSequencer(TSequencer* s) {
  if (s == Sequencer_ || !s) return;
  if (Sequencer_) Sequencer_->DetachView(this);
  Sequencer_ = s;
  Sequencer_->AttachView(this);
  Invalidate();
}

void TSequencerGrid::Invalidate() {
  RefreshFlag_ = true;
  viewport()->update();
  // The header is a separate widget with its own viewport, so updating the table's viewport does
  // not repaint it.
  if (horizontalHeader()) horizontalHeader()->viewport()->update();
}

void TSequencerGrid::SequencerMessage(int32_t message, int32_t) {
  switch (message) {
    // Dropping the pointer keeps the destructor from calling DetachView on a sequencer that no
    // longer exists.
    case WM_SEQ_GONE: Sequencer_ = nullptr; break;
    case WM_SEQ_LOOP: LoopChanged(); break;
    case WM_SEQ_TRACKS: TracksChanged(); break;
    case WM_SEQ_DATA: DataChanged(); break;
    case WM_SEQ_LOADED: SongLoaded(); break;
    case WM_SEQ_POSITION: PositionChanged(); break;
    default: break;
  }
}

// ---- TSeqEventGrid -------------------------------------------------------------------

TSeqEventGrid::TSeqEventGrid(QWidget* parent) : TSequencerGrid(parent) {
  setObjectName("SG_Events");
  // The shared link is looked up at call time, so it may be installed after the grid is made.
  // Until then the result is null and the insert and edit methods run no command.
  EditCommands = [](TSequencer& s) -> TEditCommands* { return EditCommandsLink() ? EditCommandsLink()(s) : nullptr; };
  // The table model, header and delegate take the grid as their parent and are deleted with it;
  // the references they hold back to the grid rely on that.
  Table_ = new TEventGridTableModel(*this);
  setHorizontalHeader(new TEventGridHeader(*this));
  setModel(Table_);
  setItemDelegate(new TEventGridDelegate(*this));
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setHighlightSections(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // Cells are not edited in place; changes go through the command methods below.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Qt's grid lines are off because PaintCell draws the cell edges itself.
  setShowGrid(false);
}

TSeqEventGrid::~TSeqEventGrid() = default;

void TSeqEventGrid::SetClipNumber(int32_t id) { Model_.SetClipNumber(id); }

// Returns a grid row from 1 up, or 0 when there is no current cell.
int32_t TSeqEventGrid::SelectedRow() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

void TSeqEventGrid::SelectRow(int32_t row) {
  // RowCount_ includes the heading row. With a count of 5, rows 1 to 4 can be selected and map to
  // model rows 0 to 3; other values clear the selection.
  if (row < 1 || row >= RowCount_) {
    setCurrentIndex({});
    clearSelection();
    return;
  }
  // Keeps the current column but at least 1: an invalid index has column -1, and column 0 would
  // show no highlight.
  setCurrentIndex(Table_->index(row - 1, std::max(currentIndex().column(), 1)));
}

void TSeqEventGrid::SongLoaded() {
  Invalidate();
  Refresh();
}

void TSeqEventGrid::DataChanged() {
  Invalidate();
  Refresh();
}

void TSeqEventGrid::ClipAssigned() {
  Invalidate();
  Refresh();
}

void TSeqEventGrid::Refresh() {
  Invalidate();
  // The event model must have the current sequencer before its rows are counted, and RowCount_
  // must be set before SetRows, which gets one less for the heading row.
  Model_.SetSequencer(Sequencer());
  RowCount_ = Model_.RowCount();
  Table_->SetRows(RowCount_ - 1);
}

TEditCommands* TSeqEventGrid::Commands() { return Sequencer() && EditCommands ? EditCommands(*Sequencer()) : nullptr; }

bool TSeqEventGrid::HasEditCommands() { return Commands() != nullptr; }

// Without a pattern nothing happens. Without an edit object only the refresh runs. The insert
// position is worked out from the selected row, which is 0 when nothing is selected.
void TSeqEventGrid::InsertEventAt() {
  TEditCommands* cmd = Commands();
  if (!Model_.HasPattern()) return;
  if (cmd) cmd->InsertEvent(Model_.InsertPosition(SelectedRow()), Model_.Clip());
  Refresh();
}

void TSeqEventGrid::InsertProgramChangeAt() {
  TEditCommands* cmd = Commands();
  if (!Model_.HasPattern()) return;
  if (cmd) cmd->InsertProgramChange(Model_.InsertPosition(SelectedRow()), Model_.Clip());
  Refresh();
}

void TSeqEventGrid::InsertSysExAt() {
  TEditCommands* cmd = Commands();
  if (!Model_.HasPattern()) return;
  if (cmd) cmd->InsertSysXEvent(Model_.InsertPosition(SelectedRow()), Model_.Clip());
  Refresh();
}

void TSeqEventGrid::EditSelectedEvent() {
  if (!Model_.HasPattern()) return;
  TEventRecord* e = GetSelectedEvent();
  TEditCommands* cmd = Commands();
  // The event pointer is fetched just before use and not kept, and the table is reread afterwards
  // whatever the edit did.
  if (e && cmd) cmd->EditEvent(e, Model_.Clip());
  Refresh();
}

void TSeqEventGrid::DeleteSelectedEvent() {
  if (!Model_.HasPattern()) return;
  // The model counts events from 0, so grid row 1 is event 0 and no selection passes -1. The table
  // is reread only when the model reports a deletion.
  if (Model_.DeleteEvent(SelectedRow() - 1)) Refresh();
}

void TSeqEventGrid::PaintCell(QPainter& p, int32_t column, int32_t row, const QRect& r, bool selected) {
  const std::string text = row == 0 ? EventGridHeader(column) : Model_.CellText(column, row);
  const TCellColors c = CellColors(column, row, selected);
  // The view goes on using this painter for other cells, so the font and pen are put back at the
  // end.
  p.save();
  QFont f = font();
  f.setBold(c.Bold);
  p.setFont(f);
  p.fillRect(r, c.Fill);
  p.setPen(c.Text);
  p.drawText(r.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(text));
  // Light lines go on the top and left, then dark ones on the right and bottom, so the shared
  // corners end up dark. QRect's right() is the last pixel inside: a cell 80 wide at x 0 gets its
  // right edge at x 79.
  p.setPen(c.Light);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(c.Dark);
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.restore();
}
