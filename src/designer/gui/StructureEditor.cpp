/*
 * Runs the structure editor: a scrolled canvas that shows the processors of one list as blocks and
 * their connections as wires. The processors hold the design; Blocks_ maps their addresses to
 * widgets, and Wires is a throwaway list rebuilt from the output connections before it is painted
 * or searched. Changes to the design run between the master's BeginUpdate and EndUpdate, then
 * Refresh brings blocks, sizes and picture back in line with the list. A right press opens either
 * a wire's menu or the palette, and its position is where a new processor or module lands.
 * CommandRan tells the mouse code that a menu command has run since the press.
 */
#include "designer/gui/StructureEditor.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "base/DataFolderTree.h"
#include "base/UiServices.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignFile.h"
#include "designer/DesignMaster.h"
#include "designer/ModuleCodes.h"
#include "designer/SPFader.h"
#include "designer/StructureColors.h"
#include "designer/gui/ProcessorBlock.h"
#include "designer/gui/StructureScheme.h"
#include "designer/gui/StructureWindow.h"

namespace fs = std::filesystem;

// ---- wires -----------------------------------------------------------------------------

const TSPWire* WireAtPoint(const std::vector<TSPWire>& wires, int x, int y) {
  // Walks along the wire from its input end, one pixel of x at a time, and accepts a point within
  // 2 pixels of a step in both directions. Wire (0,0) to (10,5) has slope 0.5; for point (4,3)
  // step j = 2 gives r = 1, and both differ by 2 from the point, so it hits. When wires cross, the
  // first in the list wins.
  for (const TSPWire& w : wires) {
    const int x1 = w.InX, y1 = w.InY, x2 = w.OutX, y2 = w.OutY;
    const int minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    // Outside the box spanned by the two ends there is no hit, so the 2 pixel tolerance does not
    // reach past the ends.
    if (x < minX || x > maxX || y < minY || y > maxY) continue;
    // For a level or upright wire the box is the line itself, so being inside it is a hit. This
    // also keeps boxW from being 0 in the division below.
    if (x1 == x2 || y1 == y2) return &w;
    const int dx = std::abs(x - x1), dy = std::abs(y - y1);
    const int boxW = maxX - minX;
    const double slope = static_cast<double>(maxY - minY) / boxW;
    double sum = 0.0;
    for (int j = 0; j <= boxW; ++j, sum += slope) {
      const int r = static_cast<int>(std::nearbyint(sum));  // half to even
      if (j > dx - 3 && j < dx + 3 && r > dy - 3 && r < dy + 3) return &w;
      // Both j and r only grow, so once either is more than 2 past the point no later step can
      // match.
      if (j > dx + 2 || r > dy + 2) break;
    }
  }
  return nullptr;
}

// ---- the module library -----------------------------------------------------------------

int TModuleLibraryNode::ModuleCount() const {
  // A node with a path is a module and counts as one; a folder has an empty path and counts the
  // modules at any depth below it, 0 when there are none.
  if (!Path.empty()) return 1;
  int n = 0;
  for (const auto& c : Children) n += c.ModuleCount();
  return n;
}

namespace structure_editor_local {

// Adds one folder's content to its node, subfolders first and then modules, each sorted. The
// visited set holds resolved paths, so a folder reachable by two routes is listed at the first one
// met, and a ring of links ends.
void ScanFolder(const fs::path& folder, TModuleLibraryNode& into, std::set<fs::path>& visited) {
  std::error_code ec;
  const fs::path real = fs::canonical(folder, ec);
  if (ec || !visited.insert(real).second) return;  // a link back to a folder already read
  std::vector<fs::path> folders, files;
  // The error code forms do not throw: when the listing fails midway, the loop ends and the
  // entries found so far are kept.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    // Has an error code of its own, so one entry whose type can't be read does not end the whole
    // listing through ec.
    if (it->is_directory(e2)) folders.push_back(it->path());
    else if (it->path().extension() == ".sci") files.push_back(it->path());
  }
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  for (const fs::path& f : folders) {
    TModuleLibraryNode sub;
    sub.Caption = f.filename().string();
    ScanFolder(f, sub, visited);
    // Counted after the recursion has filled the node, so folders with no module at any depth stay
    // out of the menu.
    if (sub.ModuleCount() > 0) into.Children.push_back(std::move(sub));
  }
  for (const fs::path& f : files) {
    TModuleLibraryNode m;
    m.Caption = f.stem().string();
    m.Path = (folder / f.filename()).string();
    into.Children.push_back(std::move(m));
  }
}

}  // namespace structure_editor_local
using namespace structure_editor_local;

// An empty name or a folder that does not exist gives a root without children, which shows as an
// empty Library menu.
TModuleLibraryNode ScanModuleLibrary(const std::string& folder) {
  TModuleLibraryNode root;
  root.Caption = "Library";
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return root;
  std::set<fs::path> visited;
  ScanFolder(folder, root, visited);
  return root;
}

std::string ModuleLibraryFolder() { return DataFolders().DesignsFolder; }

// ---- the canvas ------------------------------------------------------------------------

namespace structure_editor_local {

// Holds no state of its own: passes paint and mouse events on to the editor in canvas coordinates,
// with the global position added on a press for placing the menu.
class TStructureCanvas : public QWidget {
 public:
  explicit TStructureCanvas(TSPStructureEditor& editor) : Editor_(editor) {
    setObjectName("paintBox");
    // Without tracking, Qt sends moves only while a button is down, and the wire hints shown on
    // hovering would never appear.
    setMouseTracking(true);
    setAutoFillBackground(false);
    resize(TSPStructureEditor::kCanvasSize, TSPStructureEditor::kCanvasSize);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter dc(this);
    Editor_.PaintCanvas(dc, e->rect());
  }
  void mousePressEvent(QMouseEvent* e) override {
    Editor_.CanvasPress(e->button(), e->position().toPoint(), e->globalPosition().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override { Editor_.CanvasMove(e->buttons(), e->position().toPoint()); }
  void mouseReleaseEvent(QMouseEvent*) override { Editor_.CanvasRelease(); }

 private:
  TSPStructureEditor& Editor_;
};

}  // namespace structure_editor_local
using namespace structure_editor_local;

TSPStructureEditor::TSPStructureEditor(QWidget* parent) : QScrollArea(parent) {
  setObjectName("StructureEditor");
  Canvas_ = new TStructureCanvas(*this);
  setWidget(Canvas_);
  // Keeps the canvas at its fixed size; otherwise the scroll area would resize it to fit the
  // window.
  setWidgetResizable(false);
  setFocusPolicy(Qt::StrongFocus);
}

TSPStructureEditor::~TSPStructureEditor() { FreeBlocks(); }

// Blocks refer to processors of the old list, so they go before the list is switched. No new ones
// are made here; that takes AttachList or Refresh.
void TSPStructureEditor::SetList(TSPList* list, TSPMaster* master) {
  if (list != List_) FreeBlocks();
  List_ = list;
  Master_ = master;
}

void TSPStructureEditor::AttachList() { CreateBlocks(); }

// Adds blocks for processors that have none yet, so it can be called again at any time without
// making duplicates.
void TSPStructureEditor::CreateBlocks() {
  if (!List_) return;
  for (const auto& p : List_->Processors) {
    if (Blocks_.count(p.get())) continue;
    auto* b = new TSignalProcessorControl(*this, *p);
    Blocks_[p.get()] = b;
    // A child widget added to a parent that is already visible stays hidden until it is shown.
    b->show();
  }
}

void TSPStructureEditor::FreeBlocks() {
  for (auto& [p, b] : Blocks_) {
    // Deletion is put off because the call may come from within a block's own event handler.
    // Hiding it first makes PaintCanvas pass it over until it is really gone.
    b->hide();
    b->deleteLater();
  }
  Blocks_.clear();
  // The wires and WiringSource point to processors that may be deleted next, so they are dropped
  // together with the blocks.
  Wires.clear();
  HasSelectedWire = false;
  WiringSource = nullptr;
}

// Matches blocks to the list by address alone and does not look into a processor that has left it.
// With no list the live set is empty and all blocks go.
void TSPStructureEditor::SyncBlocks() {
  std::set<const TSPBase*> live;
  if (List_)
    for (const auto& p : List_->Processors) live.insert(p.get());
  for (auto it = Blocks_.begin(); it != Blocks_.end();) {
    if (live.count(it->first)) {
      ++it;
      continue;
    }
    // Its processor is gone: the block never reads it again.
    it->second->hide();
    it->second->deleteLater();
    it = Blocks_.erase(it);
  }
  // A selected wire keeps raw pointers to both of its ends; losing either one makes it unusable
  // for DeleteWire.
  if (HasSelectedWire && (!live.count(SelectedWire.Source) || !live.count(SelectedWire.Consumer)))
    HasSelectedWire = false;
  if (WiringSource && !live.count(WiringSource)) WiringSource = nullptr;
  CreateBlocks();
}

// To be called after any change to the list. Blocks of deleted processors must go first, because
// Layout reads the processor of each block that is left.
void TSPStructureEditor::Refresh() {
  SyncBlocks();
  // Ports and titles may have changed: the blocks size again before the wires are drawn.
  for (auto& [p, b] : Blocks_) b->Layout();
  RepaintBlocks();
  Canvas_->update();
  if (OnChanged) OnChanged();
}

TSignalProcessorControl* TSPStructureEditor::BlockOf(const TSPBase* p) const {
  auto it = Blocks_.find(p);
  return it == Blocks_.end() ? nullptr : it->second;
}

// Changes the flags only; the caller has to repaint.
void TSPStructureEditor::DeselectAll() {
  if (!List_) return;
  for (const auto& p : List_->Processors) p->Selected = false;
}

// A processor is in the band when its StructureX, StructureY point is, however far its block
// reaches. The low edges count and the high ones don't: a band dragged from x = 100 back to x = 20
// takes 20 to 99.
void TSPStructureEditor::SelectInRect() {
  if (!List_) return;
  const int x0 = std::min(Band.left(), Band.right()), x1 = std::max(Band.left(), Band.right());
  const int y0 = std::min(Band.top(), Band.bottom()), y1 = std::max(Band.top(), Band.bottom());
  for (const auto& p : List_->Processors) {
    const bool in = x0 <= p->StructureX && p->StructureX < x1 && y0 <= p->StructureY && p->StructureY < y1;
    if (in != p->Selected) {
      p->Selected = in;
      if (auto* b = BlockOf(p.get())) b->Redraw();
    }
  }
}

// Counts the far edges as inside. Where blocks overlap, the first in list order is found, which
// need not be the one drawn on top. On false, processor is left as it was.
bool TSPStructureEditor::FindBlockAt(int x, int y, TSPBase*& processor) const {
  if (!List_) return false;
  for (const auto& p : List_->Processors) {
    const TSignalProcessorControl* b = BlockOf(p.get());
    if (!b) continue;
    if (b->x() <= x && x <= b->x() + b->width() && b->y() <= y && y <= b->y() + b->height()) {
      processor = p.get();
      return true;
    }
  }
  return false;
}

void TSPStructureEditor::RepaintBlocks() { Canvas_->update(); }

// Leaves out the block given as except, so a caller that moves that one itself does not move it
// twice.
void TSPStructureEditor::MoveSelectedBlocks(int dx, int dy, TSignalProcessorControl* except) {
  for (auto& [p, b] : Blocks_)
    if (b != except && p->Selected) b->MoveBy(dx, dy);
}

// Takes the wire out at both ends and compiles within one update bracket. The bracket is closed
// and the blocks are refreshed on failure too, before the exception goes on to the caller.
void TSPStructureEditor::DeleteWire() {
  CommandRan = true;
  if (!HasSelectedWire) return;
  // Works on a copy, so the selection can be cleared before anything is disconnected.
  const TSPWire w = SelectedWire;
  HasSelectedWire = false;
  if (Master_) Master_->BeginUpdate();
  try {
    // The consumer's input and the source's output are told separately; with one call left out,
    // one end would still list the connection.
    w.Consumer->DisconnectInput(w.Input, w.Output, w.Source);
    w.Source->DisconnectOutput(w.Input, w.Output, w.Consumer);
    if (Master_) Master_->Compile();
  } catch (...) {
    if (Master_) Master_->EndUpdate();
    Refresh();
    throw;
  }
  if (Master_) {
    Master_->EndUpdate();
    Master_->Modified = true;
  }
  Refresh();
}

// Goes over the output side only, so a connection gives one wire and not two. Connections to a
// processor without a block here, or at a port that is not shown, give none. The result holds raw
// pointers and pixel positions, so it is good only until blocks move or the list changes.
void TSPStructureEditor::BuildWires() {
  Wires.clear();
  if (!List_) return;
  for (const auto& p : List_->Processors) {
    const TSignalProcessorControl* source = BlockOf(p.get());
    if (!source) continue;
    for (int o = 0; o < p->OutputCount(); ++o)
      for (const TSPConnection& c : p->Output(o).Connections) {
        const TSignalProcessorControl* consumer = BlockOf(c.Processor);
        if (!consumer) continue;
        QPoint in, out;
        if (!consumer->GetPortPoint(c.Port, true, in) || !source->GetPortPoint(o, false, out)) continue;
        TSPWire w;
        w.InX = in.x();
        w.InY = in.y();
        w.OutX = out.x();
        w.OutY = out.y();
        w.Source = p.get();
        w.Output = o;
        w.Consumer = c.Processor;
        w.Input = c.Port;
        w.Hint = p->Caption + "-->>" + c.Processor->Caption;
        Wires.push_back(std::move(w));
      }
  }
}

void TSPStructureEditor::BlockPicturesDue() {
  // Many blocks may ask during one paint; the first request queues the timer and the rest are
  // covered by it.
  if (PicturesQueued_) return;
  PicturesQueued_ = true;
  // A zero timer fires once control is back in the event loop, thus after the paint that asked.
  // With the editor as context, the call is dropped if the editor is destroyed first.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the pictures are made, so a request that comes in meanwhile queues a new
    // round.
    PicturesQueued_ = false;
    const std::string look = StructureBlockLook();
    for (const auto& [processor, block] : Blocks_) block->MakeDuePicture(look);
  });
}

// Paints from back to front: background, wires, end marks, blocks, the wire being drawn and the
// selection band. Blocks outside the area are skipped; wires are drawn in full.
void TSPStructureEditor::PaintCanvas(QPainter& dc, const QRect& area) {
  const TStructureScheme& scheme = StructureScheme();
  // The canvas has automatic filling turned off, so this clears what was drawn before.
  dc.fillRect(area, scheme.Color(scBackground));
  BuildWires();
  dc.setFont(scheme.Font());
  const QFontMetrics fm(scheme.Font());
  // The lines first, one call per colour and width (each call sets the line
  // drawing up anew), then the end marks over them.
  constexpr int kWireColours[] = {scFeedbackWire, scCriticalWire, scConstantWire, scWireDefault};
  // The first index follows kWireColours, the second is 1 for the thick pen.
  std::vector<QLine> batches[4][2];
  for (const TSPWire& w : Wires) {
    const TSPIOPort& in = w.Consumer->Input(w.Input);
    // The first match decides: an input that is both OnLoopPath and Critical gets index 0, the
    // feedback colour, and one that is merely Reachable gets index 2.
    const int kind = in.OnLoopPath ? 0 : in.Critical || in.Upstream ? 1 : in.Reachable ? 2 : 3;
    // Wires at a selected block are 2 pixels wide, so what hangs on the selection stands out; the
    // pen width is thick + 1.
    const int thick = w.Source->Selected || w.Consumer->Selected ? 1 : 0;
    batches[kind][thick].emplace_back(w.InX, w.InY, w.OutX, w.OutY);
  }
  for (int kind = 0; kind < 4; ++kind)
    for (int thick = 0; thick < 2; ++thick) {
      const std::vector<QLine>& lines = batches[kind][thick];
      if (lines.empty()) continue;
      dc.setPen(QPen(scheme.Color(kWireColours[kind]), thick + 1));
      dc.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
  // The end marks, a kind at a time: "Z^", ellipse, cross.
  std::vector<QLine> crosses;
  // Text, ellipse and cross take turns so that pen and brush are set once for a kind and not for
  // each wire. Pass 2 just collects lines, which go out in one call below.
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 0) dc.setPen(scheme.Color(scFeedbackWire));
    if (pass == 1) {
      dc.setPen(QPen(scheme.Color(scCriticalWire), 1));
      dc.setBrush(scheme.Color(scBackground));
    }
    for (const TSPWire& w : Wires) {
      const TSPIOPort& in = w.Consumer->Input(w.Input);
      const int x = w.InX, y = w.InY;
      // Not the same order as for the colours: FeedbackBound comes first. An input that is
      // OnLoopPath but not FeedbackBound has the feedback colour and no mark, since -1 matches no
      // pass; the same goes for a plain Reachable one.
      const int mark = in.FeedbackBound ? 0 : in.OnLoopPath ? -1 : in.Critical || in.Upstream ? 1 : !in.Reachable ? 2 : -1;
      if (mark != pass) continue;
      // drawText wants the baseline: half the height up from the port gives the top of the text,
      // and the ascent leads down from there. With height 14 and ascent 11 the baseline is y + 4.
      if (mark == 0) dc.drawText(x - fm.horizontalAdvance("Z^") - 1, y - fm.height() / 2 + fm.ascent(), "Z^");
      if (mark == 1) dc.drawEllipse(QRect(QPoint(x - 4, y - 3), QPoint(x + 4, y + 3)));
      if (mark == 2) {
        crosses.emplace_back(x - 5, y - 3, x, y + 3);
        crosses.emplace_back(x - 5, y + 3, x, y - 3);
      }
    }
    // Otherwise the ellipse's fill would stay set for the blocks, which inherit this painter's
    // state.
    if (pass == 1) dc.setBrush(Qt::NoBrush);
  }
  if (!crosses.empty()) {
    dc.setPen(QPen(scheme.Color(scWireDefault), 1));
    dc.drawLines(crosses.data(), static_cast<int>(crosses.size()));
  }
  // The blocks in their stacking order (a raised block last), over the wires.
  const std::string look = StructureBlockLook();
  for (QObject* child : Canvas_->children()) {
    auto* b = dynamic_cast<TSignalProcessorControl*>(child);
    // Leaves out blocks that were hidden while they wait for deletion; their processor may no
    // longer exist. Visibility is asked relative to the canvas, so it does not depend on the
    // window being shown.
    if (!b || !b->isVisibleTo(Canvas_) || !b->geometry().intersects(area)) continue;
    // The block draws from its own (0,0); save and restore keep the shift and its pens from
    // reaching the next block.
    dc.save();
    dc.translate(b->pos());
    b->PaintCached(dc, look);
    dc.restore();
  }
  // A line whose two ends are the same point is null in Qt, so a default QLine means that no wire
  // is being drawn.
  if (!DragLine.isNull()) {
    dc.setPen(QPen(scheme.Color(scConstantWire), 2));
    dc.drawLine(DragLine);
  }
  // A left edge of -1 is the mark for no band, as CanvasRelease leaves it. Four separate lines
  // work whichever way the band was dragged, even with right less than left.
  if (Selecting && Band.left() != -1) {
    dc.setPen(QPen(scheme.Color(scForeground), 1, Qt::DashLine));
    dc.drawLine(Band.left(), Band.top(), Band.right(), Band.top());
    dc.drawLine(Band.right(), Band.top(), Band.right(), Band.bottom());
    dc.drawLine(Band.right(), Band.bottom(), Band.left(), Band.bottom());
    dc.drawLine(Band.left(), Band.bottom(), Band.left(), Band.top());
  }
}

void TSPStructureEditor::SetDragLine(const QLine& line) {
  DragLine = line;
  Canvas_->update();
}

// Font and port size come from the scheme, so the blocks are laid out again before the repaint;
// the wire ends depend on the new port rectangles.
void TSPStructureEditor::SchemeChanged() {
  for (auto& [p, b] : Blocks_) b->Layout();
  RepaintBlocks();
  Canvas_->update();
}

// ---- canvas mouse -----------------------------------------------------------------------

void TSPStructureEditor::CanvasPress(Qt::MouseButton button, const QPoint& at, const QPoint& global) {
  // The press position is kept for any button: it is the fixed corner of a band, and after a right
  // press the place where AddPaletteProcessor and OpenModuleFile put what they create.
  MouseDown = true;
  CommandRan = false;
  PressX = at.x();
  PressY = at.y();
  if (button == Qt::LeftButton) {
    Selecting = true;
    return;
  }
  if (button != Qt::RightButton) return;
  QMenu* menu = nullptr;
  // Blocks may have moved since the last paint, so the wires are brought up to date before the
  // search.
  BuildWires();
  if (const TSPWire* w = WireAt(at.x(), at.y())) {
    // Copied, not pointed to: Wires is rebuilt by paints and moves while the menu is open, which
    // would leave a pointer into it dangling.
    SelectedWire = *w;
    HasSelectedWire = true;
    menu = new QMenu(this);
    QAction* a = menu->addAction(
        QString::fromStdString("delete " + w->Source->Caption + ":->>" + w->Consumer->Caption));
    a->setStatusTip("Delete this wire");
    connect(a, &QAction::triggered, this, [this] { DeleteWire(); });
  } else {
    menu = BuildPalette();
  }
  if (OnSelect) OnSelect();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  LastPopup = menu;
  // popup returns at once, so the press handler ends before an entry is picked. That is why the
  // menu has to delete itself on closing.
  menu->popup(global);
}

void TSPStructureEditor::CanvasMove(Qt::MouseButtons buttons, const QPoint& at) {
  if (MouseDown && buttons) {
    // A menu command has run since the press, so that press is spent: this move ends it instead of
    // stretching a band.
    if (CommandRan) {
      MouseDown = CommandRan = false;
      return;
    }
    if (Selecting) {
      // The corners stay in drag order, so right may be less than left; SelectInRect sorts them
      // itself.
      Band = QRect(QPoint(PressX, PressY), QPoint(at.x(), at.y()));
      Band.setCoords(PressX, PressY, at.x(), at.y());
      SelectInRect();
      Canvas_->update();
    }
    return;
  }
  // Reached with no press under way: the wire under the pointer supplies the tooltip, and an empty
  // text removes it when there is none.
  BuildWires();
  if (const TSPWire* w = WireAt(at.x(), at.y())) Canvas_->setToolTip(QString::fromStdString(w->Hint));
  else Canvas_->setToolTip({});
}

// Ends the gesture but keeps the selection that the last move made. The coordinates of -1 tell
// PaintCanvas that there is no band.
void TSPStructureEditor::CanvasRelease() {
  Selecting = MouseDown = false;
  Band = QRect(-1, -1, -1, -1);
  Band.setCoords(-1, -1, -1, -1);
  Canvas_->update();
}

// ---- the palette -----------------------------------------------------------------------

namespace structure_editor_local {

// Code is the type code handed to CreateProcessor; the caption becomes the new processor's own
// caption, so changing one here also changes what new designs contain.
struct TPaletteEntry {
  const char* Caption;
  int Code;
  const char* Hint;
};

struct TPaletteGroup {
  const char* Caption;
  const char* Hint;
  std::vector<TPaletteEntry> Entries;
};

// The first group is special: BuildPalette makes it the menu itself and hangs the other groups
// below it as submenus, so it has to stay in front.
const std::vector<TPaletteGroup>& MathGroups() {
  static const std::vector<TPaletteGroup> g = {
      {"Math", "Math functions which can be applied to signals",
       {{"Constant", 28, "Define a Constant value signal"}, {"Add", 30, "Add two or more signals"},
        {"Add2", 127, "Add two signals"}, {"Divide", 31, "Divide a signal by another signal"},
        {"Multiply", 128, "Multiply 2 or more signals"}, {"Multiply2", 27, "Multiply 2 signals"},
        {"Subtract", 32, "Subtract a signal from another signal"}}},
      {"Arithmetic", "Arithmetic functions",
       {{"Abs", 46, "Absolute value - (eg abs(2) = 2 and abs(-2) = 2)"}, {"Ceil", 42, "Calculate the Ceiling of a signal"},
        {"Exp", 129, "Calculate exponential of a signal"}, {"Frac", 132, "Calculate the fractional part of a signal"},
        {"Floor", 41, "Calculate the Floor of a signal"}, {"Log2", 47, "Log2"}, {"Log10", 48, "Log10"},
        {"Ln", 130, "Calculate the natural log of a signal"}, {"LogN", 131, "Calculate the log base N of a signal"},
        {"Power", 38, "Power Of X"}, {"Round", 43, "Round a signal"},
        {"Square Root", 39, "Calculate the Square Root of a signal"}}},
      {"Trig", "Trigonometry functions",
       {{"Arccos", 45, "Arccos"}, {"Arctan", 35, "Apply the Arctan function to a signal"},
        {"Cotan", 37, "Apply the Cotan function to a signal"}, {"Cos", 34, "Cos"}, {"Sin", 33, "Sin"},
        {"Tan", 36, "Apply the tan function to a signal"}}},
  };
  return g;
}

// Fader and Knob share code 26 and differ by caption alone: AddPaletteProcessor compares it with
// "Fader", so renaming that entry would make it create a knob.
const std::vector<TPaletteEntry>& PanelControlEntries() {
  static const std::vector<TPaletteEntry> e = {
      {"Fader", 26, "Fader control"},   {"Knob", 26, "Knob control"},       {"Switch", 29, "Switch control"},
      {"MultiSwitch", 89, "Switch Control with multiple sections."},        {"Label", 50, "Label control"},
      {"Picture", 141, "Place pictures in panels"},                         {"Meter", 149, "VU meter"}};
  return e;
}

// These groups go straight into the palette between Panel Controls and Effects, in the order given
// here.
const std::vector<TPaletteGroup>& LaterGroups() {
  static const std::vector<TPaletteGroup> g = {
      {"Midi", "Midi Signal Processors",
       {{"Gate", 54, "Get the Gate signal for a voice"}, {"Note Pitch", 58, "Get the Midi Pitch of a voice"},
        {"Note Velocity", 55, "Get the Note Velocity"}, {"Pitch Bend", 56, "Midi Pitch Bend"},
        {"Midi Controller", 57, "Access a midi Controller Value for a specified Midi Controller number"},
        {"RPN Controller", 59, "Access a RPN Controller"}, {"NRPN Controller", 60, "Access a NRPN Controller"},
        {"Tick Length", 66, "Create a signal that is the Tick Length in milliseconds"},
        {"Beats Per Measure", 67, "Beats Per Measure of song at current position"},
        {"Beat Value", 68, "Beat Value of Bar at current position in song"},
        {"Samplerate", 69, "Samplerate of wave-out device of the synthesizer"},
        {"Tempo", 70, "Tempo at current position in song"}}},
      {"Oscillators", "Oscillator Processors",
       {{"Ramp", 174, "Ramp oscillator"}, {"Sine", 92, "Sine wave generator"},
        {"Parabola", 125, "Parabola generator - similar to sine"},
        {"SineFM", 106, "Sinewave generator with FM and sync"}, {"Triangle", 163, "Triangle waveform generator"},
        {"TriangleFM", 107, "Triangle generator with FM and sync"},
        {"TrianglePW", 124, "Triangle waveform generation with adjustable pulsewidth"},
        {"Sawtooth", 126, "Sawtooth generator"}, {"SawtoothAA", 122, "Antialiasing sawtooth oscillator"},
        {"SawtoothFM", 164, "Bandlimited Sawtooth generator with FM and sync"},
        {"Pulse", 123, "Square waveform generation with adjustable pulsewidth"},
        {"PulseFM", 165, "Pulse generator with FM and sync , as well as pulsewidth modulation"},
        {"Whitenoise", 93, "Whitenoise generator"}, {"Noise2", 108, "Noise generation with frequency control"}}},
      {"Envelopes", "Envelope Processors",
       {{"Envelope", 173, "Multi section Envelope"}, {"A", 62, "Attack Envelope"}, {"AD", 63, "Attack,Decay Envelope"},
        {"ADR", 64, "Attack,Decay,Release Envelope"}, {"ADSR", 65, "Attack,Decay,Sustain,Release Envelope"},
        {"DSR", 74, "Decay,Sustain,Release Envelope"}, {"D", 76, "Decay Envelope"},
        {"DR", 75, "Decay,Release Envelope"}, {"DBDR", 166, "Decay,Break,Decay and Release Envelope"}}},
  };
  return g;
}

// These become submenus of the Effects entry, not of the palette itself.
const std::vector<TPaletteGroup>& EffectGroups() {
  static const std::vector<TPaletteGroup> g = {
      {"Delay", "Delay Effects",
       {{"Delay", 95, "Integer length delay in a tapped delay"}, {"Comb", 10, "Comb filter delay"},
        {"Comb2", 159, "Alternative Comb Filter"}, {"Allpass", 11, "Allpass Filter Delay line"},
        {"Allpass2", 158, "Alternative allpass filter"},
        {"Waveguide", 101, "Waveguide delay for physical modelling synthesis"},
        {"Waveguide2", 102, "Waveguide delay for physical modelling synthesis with probability factor"},
        {"FMWaveguide", 103, "Waveguide delay for physical modelling synthesis that includes modulation"},
        {"FMWaveguide2", 104, "Waveguide delay for physical modelling synthesis that includes modulation"}}},
      {"Filter", "Filter Effects",
       {{"24 DB Lowpass", 109, "24 DB Resonant Lowpass filter"}, {"24 DB Highpass", 110, "24 DB Highpass filter"},
        {"24 DB Bandpass", 111, "24 DB Bandpass filter"}, {"ButterworthLP", 142, "Butterworth lowpass resonant filter"},
        {"ButterworthHP", 143, "Butterworth highpass resonant filter"},
        {"Butterworth2LP", 144, "Butterworth lowpass filter"}, {"Butterworth2HP", 145, "Butterworth highpass filter"},
        {"Butterworth2BP", 146, "Butterworth bandpass filter"},
        {"Butterworth2BR", 147, "Butterworth band release filter"}, {"3BandEQ", 150, "3 Band Equalizer"}}},
      {"Distortion", "Distortion Effects", {{"Distortion1", 88, "Distort a signal"}}},
  };
  return g;
}

const std::vector<TPaletteGroup>& LastGroups() {
  static const std::vector<TPaletteGroup> g = {
      {"Utilities", "Utility controls for conversions etc ...",
       {{"Diatonic Tuner", 87, "Tune a pitch or signal diatonically or normally"},
        {"Frequency Slider", 78,
         "Slide from a start frequency to an end frequency over time , nice for kick drums and tom-toms"},
        {"One Sample Delay", 170, "Make one sample at a time style feedback"},
        {"Relay", 90, "Relay with multiple sections and controllable threshhold"},
        {"Smoother", 77, "Smooth a signal over time"}, {"Undenormalize", 139, "Detect and zap denormal numbers"}}},
      {"Voices", "Voice controllers",
       {{"Voice Combiner", 61,
         "Combine a multi voice process into a single voice signal , you have to use this for synths with more than "
         "one voice"},
        {"Voice Reduction", 105, "Reduce CPU overload by using voice reduction ."}}},
  };
  return g;
}

// A group's own action carries -1 as data, which sets it apart from the processor entries with
// their type codes.
QMenu* AddGroup(QMenu& parent, const char* caption, const char* hint) {
  QMenu* m = parent.addMenu(caption);
  m->menuAction()->setStatusTip(hint);
  m->menuAction()->setData(-1);
  return m;
}

}  // namespace structure_editor_local
using namespace structure_editor_local;

// What a pick does is left to the caller's function, so other menus can offer the same controls.
// Each entry holds a copy of it, and with the menu as context the connections end when the menu is
// deleted.
void TSPStructureEditor::BuildPanelControlsMenu(QMenu& parent, const std::function<void(int, const QString&)>& onPick) {
  for (const TPaletteEntry& e : PanelControlEntries()) {
    QAction* a = parent.addAction(e.Caption);
    a->setData(e.Code);
    a->setStatusTip(e.Hint);
    const int code = e.Code;
    const QString caption = e.Caption;
    QObject::connect(a, &QAction::triggered, &parent, [onPick, code, caption] { onPick(code, caption); });
  }
}

// Built anew on each call, so the IO group fits the current list and the library shows what is on
// disk now. The caller has to see to the menu's deletion.
QMenu* TSPStructureEditor::BuildPalette() {
  auto* menu = new QMenu(this);
  menu->setObjectName("pmPalette");
  auto fill = [this](QMenu& into, const std::vector<TPaletteEntry>& entries) {
    for (const TPaletteEntry& e : entries) {
      QAction* a = into.addAction(e.Caption);
      a->setData(e.Code);
      a->setStatusTip(e.Hint);
      const int code = e.Code;
      const QString caption = e.Caption;
      connect(a, &QAction::triggered, this, [this, code, caption] { AddPaletteProcessor(code, caption); });
    }
  };
  const auto& math = MathGroups();
  QMenu* mathMenu = AddGroup(*menu, math[0].Caption, math[0].Hint);
  fill(*mathMenu, math[0].Entries);
  for (size_t i = 1; i < math.size(); ++i) fill(*AddGroup(*mathMenu, math[i].Caption, math[i].Hint), math[i].Entries);
  QMenu* panel = AddGroup(*menu, "Panel Controls", "Panel Control Objects like faders and switches");
  BuildPanelControlsMenu(*panel, [this](int code, const QString& caption) { AddPaletteProcessor(code, caption); });
  for (const auto& g : LaterGroups()) fill(*AddGroup(*menu, g.Caption, g.Hint), g.Entries);
  QMenu* effects = AddGroup(*menu, "Effects", "Effects for modifying signals");
  for (const auto& g : EffectGroups()) fill(*AddGroup(*effects, g.Caption, g.Hint), g.Entries);
  for (const auto& g : LastGroups()) fill(*AddGroup(*menu, g.Caption, g.Hint), g.Entries);
  QMenu* io = AddGroup(*menu, "IO", "Input/Output");
  // A top-level list offers the plugin's ports; a nested one offers the ports of the processor
  // around it. Having no list counts as top level.
  if (!List_ || List_->IsTopLevel())
    fill(*io, {{"Plugin Input", 2, "Processor for plugin input, creates a new channel for the plugin input channels"},
               {"Plugin Output", 1,
                "Processor for plugin output, creates a new channel for the plugin output channels"}});
  else
    fill(*io, {{"Processor Input", 4, "Processor for Processor input, creates a new input"},
               {"Processor Output", 3, "Processor for Processor output, creates a new output"}});
  menu->addSeparator();
  fill(*AddGroup(*menu, "Custom", ""),
       {{"Custom Processor", 25, "Design Custom Signal Processors that can be re-used in multiple designs"}});
  QMenu* library = AddGroup(*menu, "Library", "");
  // A std::function, because a lambda held by auto can't call itself by name. It refers to locals
  // of this method, which is fine since it runs only while the menu is built; the entries' own
  // handlers capture just the editor and a path.
  std::function<void(QMenu&, const TModuleLibraryNode&)> addNode = [&](QMenu& into, const TModuleLibraryNode& node) {
    for (const auto& c : node.Children) {
      if (c.Path.empty()) {
        addNode(*into.addMenu(QString::fromStdString(c.Caption)), c);
        continue;
      }
      QAction* a = into.addAction(QString::fromStdString(c.Caption));
      a->setStatusTip(QString::fromStdString(c.Path));
      a->setData(1);
      const std::string file = c.Path;
      connect(a, &QAction::triggered, this, [this, file] {
        CommandRan = true;
        std::error_code ec;
        // The file may have gone since the scan; picking it then does nothing.
        if (fs::exists(file, ec)) OpenModuleFile(file);
      });
    }
  };
  addNode(*library, ScanModuleLibrary(ModuleLibraryFolder()));
  QAction* open = menu->addAction("Open...");
  open->setStatusTip("Open a custom Vevave Vivezed Module and use it like a normal signal processor");
  connect(open, &QAction::triggered, this, [this] {
    CommandRan = true;
    std::string name;
    if (Ui().OpenFileDialog("Open Vevave Vivezed Module", "Vevave Vivezed Modules(*.sci)|*.sci", name))
      OpenModuleFile(name);
  });
  menu->addSeparator();
  QMenu* options = AddGroup(*menu, "Options", "");
  QMenu* ioSize = AddGroup(*options, "IOSIZE", "Size of connection points");
  for (auto [caption, size] : {std::pair{"Small", 5}, std::pair{"Medium", 8}, std::pair{"Big", 11}}) {
    QAction* a = ioSize->addAction(caption);
    a->setData(size);
    a->setCheckable(true);
    // A stored size other than 5, 8 or 11 leaves all three unticked.
    a->setChecked(StructureScheme().IOSize == size);
    const int s = size;
    connect(a, &QAction::triggered, this, [s] {
      StructureScheme().IOSize = s;
      if (StructureScheme().Store) StructureScheme().Store();
      ShowInfoMessage("Close and then re-open plugin builder for this change to take effect.");
    });
  }
  connect(options->addAction("Colors"), &QAction::triggered, this, [] { EditStructureColors(StructureLookAccess()); });
  for (int i = 1; i <= 4; ++i) {
    QAction* a = options->addAction(QString("Default Colors %1").arg(i));
    a->setData(i);
    connect(a, &QAction::triggered, this, [i] {
      ApplyDefaultStructureColors(i);
      StructureSchemeChanged();
    });
  }
  QMenu* edit = AddGroup(*menu, "Edit", "");
  connect(edit->addAction("Copy"), &QAction::triggered, this, [this] {
    CommandRan = true;
    if (List_) List_->CopySelection();
  });
  connect(edit->addAction("Paste"), &QAction::triggered, this, [this] {
    CommandRan = true;
    if (List_) List_->PasteClipboard();
    Refresh();
  });
  // Deletes the selected processors, as the window's delete does.
  connect(edit->addAction("Delete"), &QAction::triggered, this, [this] {
    CommandRan = true;
    // Must come before DeleteSelection: it works from the selected processors, which are gone
    // afterwards.
    if (List_ && Master_) CloseWindowsInsideSelection(*Master_, *List_);
    if (List_) List_->DeleteSelection();
    Refresh();
  });
  edit->addSeparator();
  QAction* clear = edit->addAction("Clear Descriptions");
  clear->setStatusTip("Clear unwanted description text from all processors");
  connect(clear, &QAction::triggered, this, [this] {
    CommandRan = true;
    // Without a list the question is not even asked.
    if (!List_ || !ConfirmYesNo("Clear all descriptions to save memory. Sure?")) return;
    List_->ClearDescriptions();
    for (auto& [p, b] : Blocks_) b->ClearDescription();
  });
  return menu;
}

// Creates a processor at the last press position and returns it, or null when there is no list or
// the creation gives none. CommandRan is set first, so the press that opened the menu is spent in
// either case.
TSPBase* TSPStructureEditor::AddPaletteProcessor(int typeCode, const QString& caption) {
  CommandRan = true;
  if (!List_) return nullptr;
  TProcessorInfo info;
  info.TypeCode = typeCode;
  info.X = PressX;
  info.Y = PressY;
  info.New = true;
  if (Master_) Master_->BeginUpdate();
  try {
    if (List_->CreateProcessor(info) && info.Processor) {
      info.Processor->Caption = caption.toStdString();
      // One processor class serves both controls, so its look is picked by caption: "Fader" gives
      // a slider, anything else a knob.
      if (auto* fader = dynamic_cast<TSPFader*>(info.Processor)) {
        if (caption == "Fader") fader->MakeSlider();
        else fader->MakeKnob();
      }
      if (Master_) {
        Master_->StructureChanged();
        Master_->Compile();
        Master_->Modified = true;
      }
    }
  } catch (...) {
    if (Master_) Master_->EndUpdate();
    // The processor may already be in the list when a later step throws; Refresh shows whatever
    // the list really holds.
    Refresh();
    throw;
  }
  if (Master_) Master_->EndUpdate();
  Refresh();
  return info.Processor;
}

// Returns false without a message when there is no list or the file can't be opened; a failed read
// shows its error text.
bool TSPStructureEditor::OpenModuleFile(const std::string& fileName) {
  if (!List_) return false;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  // The extra brackets around the first iterator are needed: without them C++ would read the line
  // as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A trial read into a list of its own, outside the lock: a damaged module
  // leaves the design untouched.
  std::string version, error;
  {
    TSPList trial;
    trial.SetTopLevel(true);
    if (!ReadDesignFileBytes(bytes, trial, TDesignFileKind::Module, version, &error)) {
      ShowErrorMessage(error);
      return false;
    }
  }
  // The count before the read shows whether a processor was added. With 5 before and 6 after, the
  // new one is at index 5, and it is moved to the press position.
  const int before = List_->ProcessorCount();
  bool ok = false;
  if (Master_) Master_->BeginUpdate();
  try {
    ok = ReadDesignFileBytes(bytes, *List_, TDesignFileKind::Module, version, &error);
    if (ok && List_->ProcessorCount() > before) {
      TSPBase* p = List_->Processor(List_->ProcessorCount() - 1);
      p->StructureX = PressX;
      p->StructureY = PressY;
    }
    if (Master_) {
      Master_->Compile();
      Master_->Modified = true;
    }
  } catch (...) {
    if (Master_) Master_->EndUpdate();
    Refresh();
    throw;
  }
  if (Master_) Master_->EndUpdate();
  // Shown once the bracket is closed, so the master is not held in an update while the user reads
  // the message.
  if (!ok) ShowErrorMessage(error);
  Refresh();
  return ok;
}
