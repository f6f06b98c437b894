// The designer's windows offscreen with real widgets: processor blocks,
// the structure editor and its palette, the structure and panel windows, the
// colours and parameter-order dialogs, and a design built by mouse that plays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <unistd.h>
#include <thread>

#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "designer/CardSums.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignFile.h"
#include "designer/DesignMaster.h"
#include "designer/ModuleCodes.h"
#include "designer/PictureFiles.h"
#include "designer/SPFader.h"
#include "designer/gui/ControlOrdersDialog.h"
#include "designer/gui/DesignPanel.h"
#include "designer/gui/PanelWindow.h"
#include "designer/gui/ProcessorBlock.h"
#include "designer/gui/StructureColorsDialog.h"
#include "designer/gui/StructureEditor.h"
#include "designer/gui/StructureScheme.h"
#include "designer/gui/StructureWindow.h"
#include "designer/modules/DesignerModules.h"
#include "support/DialogWindowsUi.h"
#include "support/FileFaults.h"
#include "designer/support/RecordingHost.h"
#include "engine/AudioLock.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/ColorCombo.h"
#include "ui/gui/PictureDecoderQt.h"

namespace structure_window_test {

using designer_test::TRecordingHost;
namespace fs = std::filesystem;

// A host whose lock is the program's audio lock, as the card's is.
class TLockingHost : public TRecordingHost {
 public:
  // The base class keeps the Locks and Depth counts the tests read. It is told before the real
  // lock is taken and again after it is released, so Unlock mirrors Lock.
  void Lock() override {
    TRecordingHost::Lock();
    EnterAudioLock();
  }
  void Unlock() override {
    LeaveAudioLock();
    TRecordingHost::Unlock();
  }
};

// A complete design for one test: rate context, host, master and an open structure window. Members
// are destroyed in reverse order, so Context and Host, which the master points to, must stay
// declared before Master.
struct TRig {
  TDSPRateContext Context;
  TLockingHost Host;
  std::unique_ptr<TSPMaster> Master;
  // Owned by the rig and deleted in its destructor. A test that deletes the window itself must set
  // this to null or to a new window.
  TAForm_SPStructureDlgBase* Window = nullptr;

  // The program-wide services and the module registry are set up before the master and its window,
  // which build on them. Each test makes its own rig, so these calls must stand being repeated in
  // one process.
  TRig() {
    InitAudioLocks();
    InitPostToGui();
    InstallQtPictureDecoder();
    InitSPThemeUnit();
    RegisterDesignerModules();
    // Blocks of 64 samples at 44100 Hz; Crossings works out its time from the same rate.
    UpdateRateContext(Context, 44100, 64);
    Host.Context = &Context;
    Master = std::make_unique<TSPMaster>(&Host);
    Master->SetRateContext(&Context);
    Window = OpenStructureWindow(*Master, {});
  }
  ~TRig() {
    // The window works on the master's list, so it has to go first.
    delete Window;
    Master.reset();
  }
  // Valid while Window is set; a test that has deleted the window must not call this or Block.
  TSPStructureEditor& Editor() { return *Window->Editor; }
  TSPList& List() { return *Master->List(); }
  // Creates a processor the way an edit does: the change and the compile are bracketed by
  // BeginUpdate and EndUpdate, and the refresh afterwards gives the editor a block for it. Without
  // that refresh, Block could not find the new processor.
  TSPBase* Add(int32_t code, int x, int y) {
    TProcessorInfo info;
    info.TypeCode = code;
    info.New = true;
    info.X = x;
    info.Y = y;
    Master->BeginUpdate();
    List().CreateProcessor(info);
    Master->Compile();
    Master->EndUpdate();
    Editor().Refresh();
    return info.Processor;
  }
  // Dereferences the lookup without a check, so the processor must be in the list the editor last
  // refreshed from.
  TSignalProcessorControl& Block(TSPBase* p) { return *Editor().BlockOf(p); }
};

// Delivers a mouse event straight to the widget and returns when it has been handled. The position
// is in the widget's own coordinates, and neither the real pointer nor the stacking of windows
// matters.
void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, {});
  QApplication::sendEvent(w, &e);
}
// On a press Qt counts the pressed button among the held ones; on a release it no longer does,
// which is why the helper below passes NoButton.
void Press(QWidget* w, QPoint at, Qt::MouseButton b = Qt::LeftButton) { Send(w, QEvent::MouseButtonPress, at, b, b); }
void Release(QWidget* w, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
  Send(w, QEvent::MouseButtonRelease, at, b, Qt::NoButton);
}

// Searches depth first for an exact text. An entry that opens a submenu is tested before its
// contents, and a plain entry has no submenu, so the null check ends the recursion.
QAction* FindAction(QMenu* menu, const QString& text) {
  if (!menu) return nullptr;
  for (QAction* a : menu->actions()) {
    if (a->text() == text) return a;
    if (QAction* in = FindAction(a->menu(), text)) return in;
  }
  return nullptr;
}

// A palette entry chosen at a canvas point.
TSPBase* PaletteAdd(TRig& rig, const QString& entry, QPoint at) {
  rig.Editor().CanvasPress(Qt::RightButton, at, at);
  rig.Editor().CanvasRelease();
  QAction* a = FindAction(rig.Editor().LastPopup, entry);
  EXPECT_NE(a, nullptr) << entry.toStdString();
  // The count before and after tells whether the entry added anything. The new processor is taken
  // to be the last one in the list; null means nothing was added.
  const int before = rig.List().ProcessorCount();
  if (a) a->trigger();
  // Closed even when the entry was missing, so the next right click starts without an open menu.
  rig.Editor().LastPopup->close();
  return rig.List().ProcessorCount() > before ? rig.List().Processor(rig.List().ProcessorCount() - 1) : nullptr;
}

// A wire into the input (IsInputConnected also asks that the source runs).
bool Wired(const TSPBase* p, int input) { return p->Input(input).ConnectionCount() > 0; }

// Gives the middle of a port's square in block coordinates, a point clear of the edges, which
// don't count as hits. An unknown port is recorded as a failure and yields (0, 0).
QPoint PortCentre(TSignalProcessorControl& b, bool input, int index) {
  for (const TSPPortHit& r : b.PortRects())
    if (r.IsInput == input && r.Index == index) return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  ADD_FAILURE() << "no such port";
  return {};
}

// A wire dragged by mouse from one block's port to another's.
void DragWire(TSignalProcessorControl& from, QPoint fromPt, TSignalProcessorControl& to, QPoint toPt) {
  Press(&from, fromPt);
  // The move and the release go to the block that was pressed, as Qt does while a button is held,
  // so the target is converted into that block's coordinates. Both blocks must share a parent.
  // With blocks at (40,40) and (240,40), the point (5,10) on the second becomes (245,50) on the
  // canvas and (205,10) for the first.
  const QPoint target = from.mapFromParent(to.mapToParent(toPt));
  QMouseEvent move(QEvent::MouseMove, target, from.mapToGlobal(target), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&from, &move);
  Release(&from, target);
}

void SaveShot(const QImage& image, const QString& name) {
  const QString dir = QString(ZARVO_TEST_OUTPUT) + "/designer-windows";
  // Creates missing parent folders as well and is content when the folder already exists.
  QDir().mkpath(dir);
  EXPECT_TRUE(image.save(dir + "/" + name)) << name.toStdString();
}

// Zero crossings per second of the design output over a few blocks.
double Crossings(TRig& rig, TOutputChannelSum* out, int blocks) {
  // Counts sign changes over the given blocks and turns them into cycles per second. State inside
  // the design carries on between calls, so callers first run a few blocks and discard the result
  // to let a change settle.
  int n = 0;
  // Zero counts as positive, so a design that starts below zero adds one crossing at the first
  // sample.
  double last = 0.0;
  const int32_t len = rig.Context.BlockSize;
  for (int b = 0; b < blocks; ++b) {
    rig.Master->ProcessBlock(len);
    for (int32_t k = 0; k < len; ++k) {
      // The output block interleaves two channels; this reads the first of each pair.
      const double v = out->OutputBlock()[2 * k];
      if ((last < 0.0 && v >= 0.0) || (last >= 0.0 && v < 0.0)) ++n;
      last = v;
    }
  }
  // Two crossings make one cycle. 64 blocks of 64 samples last about 0.093 s, where 440 Hz crosses
  // some 82 times: 82 / 2 / 0.093 is about 441. One crossing more or less shifts the result by
  // roughly 5 Hz.
  return n / 2.0 / (blocks * len / 44100.0);
}

// ---- processor blocks -------------------------------------------------------------------

TEST(ProcessorBlock, PortsHitOnlyInsideTheirSquares) {
  TRig rig;
  TSPBase* add = rig.Add(mcAdd2, 100, 100);
  TSignalProcessorControl& b = rig.Block(add);
  ASSERT_FALSE(b.PortRects().empty());
  const TSPPortHit r = b.PortRects().front();
  struct TCase {
    int X, Y;
    bool Hit;
  };
  // The first four points lie exactly on one edge each and 2 pixels along the other axis, so a hit
  // there would name the edge that is wrongly included. The last two are the outermost corners
  // that must still hit.
  for (const TCase& c : {TCase{r.Left, r.Top + 2, false}, TCase{r.Right, r.Top + 2, false},
                         TCase{r.Left + 2, r.Top, false}, TCase{r.Left + 2, r.Bottom, false},
                         TCase{r.Left + 1, r.Top + 1, true}, TCase{r.Right - 1, r.Bottom - 1, true}})
    EXPECT_EQ(b.PortAtPoint(c.X, c.Y) != nullptr, c.Hit) << c.X << "," << c.Y;
}

TEST(ProcessorBlock, AllPortsHiddenStillGivesTheSmallestBlock) {
  TRig rig;
  TSPBase* add = rig.Add(mcAdd2, 10, 10);
  add->Caption = "";
  for (auto& in : add->Inputs) in->Visible = false;
  for (auto& out : add->Outputs) out->Visible = false;
  // Changed behind the block's back, like the caption and the ports above, so the test calls
  // Layout itself before it measures.
  add->DrawStyle = 1;
  TSignalProcessorControl& b = rig.Block(add);
  b.Layout();
  EXPECT_TRUE(b.PortRects().empty());
  EXPECT_GE(b.width(), 55);
  EXPECT_GE(b.height(), 40);
}

TEST(ProcessorBlock, TitleShowsThePlaceInAFeedbackSubList) {
  TRig rig;
  TSPBase* d = rig.Add(mcAdd2, 10, 10);
  d->Caption = "Delay";
  struct TCase {
    int Index;
    const char* Title;
  };
  for (const TCase& c : {TCase{3, "Delay:3"}, TCase{-1, "Delay"}, TCase{0, "Delay:0"}}) {
    // A negative index means no place and gives no suffix; 0 is a real place and must be shown.
    d->SubListIndex = c.Index;
    EXPECT_EQ(rig.Block(d).Title().toStdString(), c.Title);
  }
}

TEST(ProcessorBlock, WiresConnectFromOutputsToInputsAndRefuseLikeToLike) {
  TRig rig;
  ScopedHeadlessUi ui;
  TSPBase* a = rig.Add(mcAdd2, 40, 40);
  TSPBase* b = rig.Add(mcAdd2, 240, 40);
  TSignalProcessorControl &ba = rig.Block(a), &bb = rig.Block(b);
  // Output to input of another block, then input to input and output to output are refused.
  DragWire(ba, PortCentre(ba, false, 0), bb, PortCentre(bb, true, 0));
  EXPECT_TRUE(Wired(b, 0));
  // Input 1 is free on both blocks, so a wire wrongly made here would show in the Wired check
  // below.
  DragWire(ba, PortCentre(ba, true, 1), bb, PortCentre(bb, true, 1));
  DragWire(ba, PortCentre(ba, false, 0), bb, PortCentre(bb, false, 0));
  // The texts are compared exactly, including the space before the first full stop, and in the
  // order of the two drags.
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
            (std::vector<std::string>{"Cannot connect an input to an input .", "Cannot connect an output to an output."}));
  EXPECT_FALSE(Wired(b, 1));
  // Released on empty canvas or on a block's body: nothing but the end of the drag.
  const int compiles = rig.Master->CompileCount();
  // The point is in the middle of the block's top strip, 2 pixels down, away from the ports.
  DragWire(ba, PortCentre(ba, false, 0), bb, QPoint(bb.width() / 2, 2));
  Press(&ba, PortCentre(ba, false, 0));
  Release(&ba, QPoint(600, 600));
  // An unchanged compile count shows that neither drag touched the design.
  EXPECT_EQ(rig.Master->CompileCount(), compiles);
  // The release must also end the drag itself, or later mouse moves would go on pulling a wire.
  EXPECT_FALSE(ba.Wiring);
  // Its own output onto its own input connects.
  DragWire(ba, PortCentre(ba, false, 0), ba, PortCentre(ba, true, 1));
  EXPECT_TRUE(Wired(a, 1));
}

// Command 4 duplicates a block. A plain processor and a custom one, which has a list inside, are
// both tried.
TEST(ProcessorBlock, DuplicatesLandBesideTheirSourceAndCustomOnesNeedNoFile) {
  TRig rig;
  TSPBase* plain = rig.Add(mcAdd2, 100, 120);
  TSPBase* custom = rig.Add(mcCustomProcessor, 300, 120);
  const fs::path cwd = fs::current_path();
  // Removes what an earlier run may have left, so the check at the end speaks about this run.
  fs::remove(cwd / "tempfile.tmp");
  struct TCase {
    TSPBase* Source;
    int Offset;
  };
  // The copy stands 18 pixels right and down of a plain processor, but 16 for a custom one.
  for (const TCase& c : {TCase{plain, 18}, TCase{custom, 16}}) {
    const int before = rig.List().ProcessorCount();
    rig.Block(c.Source).RunCommand(4);
    ASSERT_EQ(rig.List().ProcessorCount(), before + 1);
    // The copy is appended, so its index is the old count.
    TSPBase* copy = rig.List().Processor(before);
    EXPECT_EQ(copy->TypeCode, c.Source->TypeCode);
    EXPECT_EQ(copy->StructureX, c.Source->StructureX + c.Offset);
    EXPECT_EQ(copy->StructureY, c.Source->StructureY + c.Offset);
    EXPECT_NE(copy->Id, c.Source->Id);
    EXPECT_NE(rig.Editor().BlockOf(copy), nullptr);
  }
  EXPECT_FALSE(fs::exists(cwd / "tempfile.tmp"));
}

TEST(ProcessorBlock, DeleteRunsInsideTheLockAndCompiles) {
  TRig rig;
  TSPBase* a = rig.Add(mcAdd2, 10, 10);
  TSPBase* b = rig.Add(mcAdd2, 200, 10);
  b->ConnectInput(0, 0, a);
  // Taken after the setup, whose own edits may lock and compile too.
  const int locks = rig.Host.Locks, compiles = rig.Master->CompileCount();
  // Command 3 deletes the processor, and its block goes with it, so neither may be used after this
  // line.
  rig.Block(a).RunCommand(3);
  EXPECT_EQ(rig.List().ProcessorCount(), 1);
  EXPECT_GT(rig.Host.Locks, locks);
  // Depth back at 0 means each Lock had its Unlock; one left over would block the audio thread for
  // good.
  EXPECT_EQ(rig.Host.Depth, 0);
  EXPECT_GT(rig.Master->CompileCount(), compiles);
  EXPECT_EQ(rig.Editor().BlockCount(), 1);
  // Removing the source must also cut the wire at the other end, or b would keep pointing to a
  // processor that no longer exists.
  EXPECT_FALSE(Wired(b, 0));
}

TEST(ProcessorBlock, PictureAndLedNames) {
  struct TCase {
    int Code;
    const char* Name;
  };
  // Several codes may share a picture, as 5 and 30 do, and codes without their own fall back to
  // "DEFAULT". Each name is also loaded, so a name without a picture behind it fails here.
  for (const TCase& c : {TCase{5, "SP_ADD"}, {30, "SP_ADD"}, {27, "SP_MULTIPLY"}, {89, "SP_SWITCH"}, {53, "SAWTOOTH1"},
                         {61, "SP_VOICECOMBINER"}, {65, "SP_ADSR"}, {125, "SP_SINE"}, {172, "SP_DELAY"}, {1, "DEFAULT"},
                         {4, "DEFAULT"}, {6, "DEFAULT"}, {11, "DEFAULT"}, {25, "SP_CUSTOM"}}) {
    EXPECT_EQ(ProcessorPictureName(c.Code), c.Name) << c.Code;
    EXPECT_FALSE(NamedPicture(c.Name).isNull()) << c.Name;
  }
  EXPECT_EQ(LedPictureName(80), "LEDBLUE");
  EXPECT_EQ(LedPictureName(81), "LEDLIME");
  EXPECT_EQ(LedPictureName(82), "LEDBLACK");
  // One past the last of the three named codes: the answer must be an empty picture.
  EXPECT_TRUE(LoadLedPicture(83).isNull());
  EXPECT_FALSE(LoadLedPicture(81).isNull());
}

// ---- the structure editor ---------------------------------------------------------------

TEST(StructureEditor, WireHitTestFollowsTheWalkedLine) {
  std::vector<TSPWire> wires(2);
  wires[0].InX = 0, wires[0].InY = 0, wires[0].OutX = 100, wires[0].OutY = 50;
  // Both wires leave the same corner, one falling 50 and the other 60 over 100 pixels. At x = 40
  // they stand at y = 20 and y = 24, which is why (40,24) belongs to wire 1. The point (50,40) is
  // inside both boxes but far from either line, at 25 and 30.
  wires[1].InX = 0, wires[1].InY = 0, wires[1].OutX = 100, wires[1].OutY = 60;  // boxes overlap
  struct TCase {
    int X, Y;
    int Wire;  // -1: none
  };
  // On wire 0 the walk passes (38,19) .. (42,21) near x = 40 and (44,22), (45,22) near y = 20;
  // where both wires pass, the first in the list wins.
  for (const TCase& c : {TCase{40, 20, 0}, TCase{40, 22, 0}, TCase{40, 24, 1}, TCase{2, 1, 0}, TCase{47, 20, 0},
                         TCase{48, 20, -1}, TCase{60, 30, 0}, TCase{60, 36, 1}, TCase{101, 50, -1}, TCase{50, 40, -1}}) {
    const TSPWire* w = WireAtPoint(wires, c.X, c.Y);
    // The result points into the vector, so subtracting its start gives the index of the wire.
    EXPECT_EQ(w ? static_cast<int>(w - wires.data()) : -1, c.Wire) << c.X << "," << c.Y;
  }
  // Below the line as well: 2 pixels under the nearest walked pixel (38,19) hits, 3 miss.
  std::vector<TSPWire> single = {wires[0]};
  EXPECT_NE(WireAtPoint(single, 40, 17), nullptr);
  EXPECT_EQ(WireAtPoint(single, 40, 16), nullptr);
  // Straight wires hit anywhere in their box.
  std::vector<TSPWire> flat(1);
  // With equal Y values the box is a single row, so the next row down already misses.
  flat[0].InX = 10, flat[0].InY = 5, flat[0].OutX = 90, flat[0].OutY = 5;
  EXPECT_NE(WireAtPoint(flat, 50, 5), nullptr);
  EXPECT_EQ(WireAtPoint(flat, 50, 6), nullptr);
}

TEST(StructureEditor, TheBandSelectsOnlyWhenTheMouseMoves) {
  TRig rig;
  TSPBase* a = rig.Add(mcAdd2, 100, 100);
  TSPBase* b = rig.Add(mcAdd2, 400, 400);
  a->Selected = b->Selected = true;
  // A press and release in one place, with no move between them, must leave the selection alone.
  rig.Editor().CanvasPress(Qt::LeftButton, QPoint(50, 50), {});
  rig.Editor().CanvasRelease();
  EXPECT_TRUE(a->Selected && b->Selected);
  rig.Editor().CanvasPress(Qt::LeftButton, QPoint(50, 50), {});
  // The band now runs from (50,50) to (200,200), which reaches a at (100,100) but not b at
  // (400,400). The selection follows during the move, before the button is released.
  rig.Editor().CanvasMove(Qt::LeftButton, QPoint(200, 200));
  EXPECT_TRUE(a->Selected);
  EXPECT_FALSE(b->Selected);
  rig.Editor().CanvasRelease();
  // This rectangle stands for "no band"; a stale one would mean the drag had not ended.
  EXPECT_EQ(rig.Editor().Band, QRect(QPoint(-1, -1), QPoint(-1, -1)));
}

TEST(StructureEditor, WireColoursAndEndMarksFollowTheCompileMarks) {
  TRig rig;
  TSPBase* a = rig.Add(mcAdd2, 40, 100);
  TSPBase* b = rig.Add(mcAdd2, 300, 100);
  b->ConnectInput(0, 0, a);
  rig.Editor().Refresh();
  // Paints the canvas through PaintCanvas into an image, so the wires can be examined pixel by
  // pixel without a window on screen.
  auto render = [&] {
    QImage img(600, 300, QImage::Format_ARGB32);
    QPainter dc(&img);
    rig.Editor().PaintCanvas(dc, img.rect());
    return img;
  };
  // Pixels of the feedback colour (pure red in the fourth set), text edges included.
  auto reds = [](const QImage& img, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor c = img.pixelColor(x, y);
        // Each reddish pixel adds 1. The limits are loose enough for pixels where red has been
        // blended with the colour next to it.
        n += c.red() > 150 && c.green() < 90 && c.blue() < 90;
      }
    return n;
  };
  // The scheme is global, so the last line of this test puts set 1 back for the tests that follow.
  ApplyDefaultStructureColors(4);
  QPoint end;
  ASSERT_TRUE(rig.Block(b).GetPortPoint(0, true, end));
  // Covers 19 by 7 pixels left of the port and ends two rows above the wire, so a red wire can't
  // be mistaken for the mark.
  const QRect aboveEnd(end.x() - 20, end.y() - 9, 19, 7);  // where "Z^" stands, off the wire
  // A strip one pixel high along the wire, 100 pixels long. The blocks stand at the same height,
  // and more than half of the strip must be red to count as a red wire.
  const QRect wire(end.x() - 120, end.y(), 100, 1);
  TSPIOPort& in = b->Input(0);
  struct TCase {
    bool Bound, Loop, Critical;
    bool Mark, RedWire;
  };
  // The mark follows FeedbackBound and the red wire follows OnLoopPath, each without the other.
  // Critical on its own must bring neither.
  for (const TCase& c : {TCase{true, false, true, true, false}, TCase{true, true, false, true, true},
                         TCase{false, true, false, false, true}, TCase{false, false, true, false, false}}) {
    // The marks are set by hand in place of a compile, so nothing may recompile between here and
    // the render.
    in.ClearMarks();
    in.FeedbackBound = c.Bound;
    in.OnLoopPath = c.Loop;
    in.Critical = c.Critical;
    const QImage img = render();
    EXPECT_EQ(reds(img, aboveEnd) > 0, c.Mark) << c.Bound << c.Loop << c.Critical;
    EXPECT_EQ(reds(img, wire) > 50, c.RedWire) << c.Bound << c.Loop << c.Critical;
  }
  ApplyDefaultStructureColors(1);
}

TEST(StructureEditor, ACompiledLoopMarksTheWireThatClosesIt) {
  TRig rig;
  TSPBase* out = rig.Add(mcOutputChannelSum, 400, 40);
  TSPBase* a = rig.Add(mcAdd2, 200, 40);
  TSPBase* b = rig.Add(mcAdd2, 100, 40);
  out->ConnectInput(0, 0, a);
  a->ConnectInput(0, 0, b);
  b->ConnectInput(0, 0, a);  // a loop without a delay
  // ConnectInput was called directly on the processors, so the marks have to be worked out by an
  // explicit compile.
  rig.Master->Recompile();
  int bound = 0;
  // Two wires form the loop and exactly one must carry the mark. Which of them it is stays open,
  // hence the sum over both processors.
  for (TSPBase* p : {a, b})
    for (auto& in : p->Inputs) bound += in->FeedbackBound;
  EXPECT_EQ(bound, 1);
}

TEST(StructureEditor, TheCanvasDrawsTheBlocksAndFollowsTheirChanges) {
  TRig rig;
  TSPBase* a = rig.Add(mcAdd2, 40, 60);
  TSPBase* b = rig.Add(mcAdd2, 80, 70);  // overlaps a, above it
  TSignalProcessorControl& ba = rig.Block(a);
  TSignalProcessorControl& bb = rig.Block(b);
  // A reference to the live scheme, so comparisons made after a change of set use the colours then
  // in force.
  const TStructureScheme& scheme = StructureScheme();
  auto render = [&] {
    QImage img(400, 300, QImage::Format_ARGB32);
    rig.Editor().Canvas()->render(&img, QPoint(), QRegion(0, 0, 400, 300));
    return img;
  };
  // Two pixels inside each block's corner. The second point lies where b covers a, so its colour
  // tells which block is on top.
  const QPoint aTitle = ba.pos() + QPoint(2, 2), overlap = bb.pos() + QPoint(2, 2);
  QImage img = render();
  EXPECT_EQ(img.pixelColor(aTitle), scheme.Color(scUnselected));
  EXPECT_EQ(img.pixelColor(overlap), scheme.Color(scUnselected));
  EXPECT_EQ(img.pixelColor(10, 10), scheme.Color(scBackground));
  // A press selects the block and raises it: its title is drawn over the other block.
  Press(&ba, QPoint(ba.width() / 2, 3));
  Release(&ba, QPoint(ba.width() / 2, 3));
  img = render();
  EXPECT_EQ(img.pixelColor(aTitle), scheme.Color(scSelected));
  // The point was b's unselected title before the press; the selected colour there can only come
  // from a, now drawn above it.
  EXPECT_EQ(img.pixelColor(overlap), scheme.Color(scSelected));
  // A new look reaches every block's picture.
  ApplyDefaultStructureColors(2);
  img = render();
  EXPECT_EQ(img.pixelColor(aTitle), StructureScheme().Color(scSelected));
  // That paint drew the blocks straight; the pictures made after it draw the same.
  QApplication::processEvents();
  // Running the pending events lets the deferred pictures be made; the whole image must then match
  // the first one pixel for pixel.
  EXPECT_EQ(render(), img);
  ApplyDefaultStructureColors(1);
  // Moving a block leaves background where it stood.
  ba.MoveBy(200, 100);
  img = render();
  EXPECT_EQ(img.pixelColor(aTitle), scheme.Color(scBackground));
  // The move must carry the selection along with the block.
  EXPECT_EQ(img.pixelColor(ba.pos() + QPoint(2, 2)), scheme.Color(scSelected));
}

TEST(StructureEditor, PaletteOffersTheListsOwnIoAndItsDeleteDeletes) {
  TRig rig;
  rig.Editor().CanvasPress(Qt::RightButton, QPoint(10, 10), {});
  EXPECT_NE(FindAction(rig.Editor().LastPopup, "Plugin Output"), nullptr);
  EXPECT_EQ(FindAction(rig.Editor().LastPopup, "Processor Output"), nullptr);
  rig.Editor().LastPopup->close();
  TSPBase* custom = rig.Add(mcCustomProcessor, 200, 200);
  TSPStructureEditor inner;
  // The second editor works on the nested list and the rig's master. It is declared after the rig
  // and so is destroyed before it.
  inner.SetList(NestedListOf(custom), rig.Master.get());
  inner.CanvasPress(Qt::RightButton, QPoint(10, 10), {});
  EXPECT_NE(FindAction(inner.LastPopup, "Processor Input"), nullptr);
  EXPECT_NE(FindAction(inner.LastPopup, "Processor Output"), nullptr);
  EXPECT_EQ(FindAction(inner.LastPopup, "Plugin Input"), nullptr);
  inner.LastPopup->close();
  // "Delete" in the palette's Edit menu deletes the selection (no paste).
  TSPBase* add = rig.Add(mcAdd2, 20, 20);
  add->Selected = true;
  const int before = rig.List().ProcessorCount();
  rig.Editor().CanvasPress(Qt::RightButton, QPoint(500, 500), {});
  QMenu* palette = rig.Editor().LastPopup;
  // "Edit" is itself an entry that opens a submenu. Searching in that submenu makes sure the
  // "Delete" found is the one under Edit.
  QMenu* edit = FindAction(palette, "Edit")->menu();
  FindAction(edit, "Delete")->trigger();
  EXPECT_EQ(rig.List().ProcessorCount(), before - 1);
  palette->close();
}

TEST(StructureEditor, TheLibraryKeepsFoldersWithModulesAndSurvivesALinkLoop) {
  // The process id keeps parallel runs apart. Ids are reused in time, so leftovers are removed
  // before the folder is filled.
  const fs::path root = fs::temp_directory_path() / ("zarvo-library-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Empty" / "AlsoEmpty");
  fs::create_directories(root / "Filters");
  std::ofstream(root / "Filters" / "B.sci") << "x";
  std::ofstream(root / "Filters" / "A.sci") << "x";
  std::ofstream(root / "Top.sci") << "x";
  // A link inside Filters that leads back to the root: a scan that followed links blindly would
  // descend without end.
  fs::create_directory_symlink(root, root / "Filters" / "Loop");
  const TModuleLibraryNode lib = ScanModuleLibrary(root.string());
  // "Filters" and "Top" remain. "Empty" is dropped because no module lies anywhere below it, even
  // though it holds a folder.
  ASSERT_EQ(lib.Children.size(), 2u);
  EXPECT_EQ(lib.Children[0].Caption, "Filters");
  ASSERT_EQ(lib.Children[0].Children.size(), 2u);  // the loop adds nothing
  // B.sci was written first, so finding A in front shows that the entries are sorted; captions
  // also lose their extension.
  EXPECT_EQ(lib.Children[0].Children[0].Caption, "A");
  EXPECT_EQ(lib.Children[1].Caption, "Top");
  EXPECT_EQ(lib.ModuleCount(), 3);
  EXPECT_EQ(ScanModuleLibrary((root / "Empty").string()).ModuleCount(), 0);
  EXPECT_TRUE(ScanModuleLibrary((root / "Empty").string()).Children.empty());
  fs::remove_all(root);
}

TEST(StructureEditor, CopyPasteGivesFreshIdsSixPixelsAwayWithTheirWires) {
  TRig rig;
  TSPBase* a = rig.Add(mcAdd2, 40, 40);
  TSPBase* b = rig.Add(mcAdd2, 200, 40);
  b->ConnectInput(0, 0, a);
  a->Selected = b->Selected = true;
  // Points the design clipboard at a file of this process, so that a parallel run can't overwrite
  // it between the copy and the paste.
  DesignClipboardFile() = (fs::temp_directory_path() / ("zarvo-clip-" + std::to_string(::getpid()))).string();
  rig.Window->CopySelection();
  rig.Window->PasteClipboard();
  rig.Window->PasteClipboard();
  // Two originals and two pastes of two each.
  ASSERT_EQ(rig.List().ProcessorCount(), 6);
  std::set<int32_t> ids;
  for (int i = 0; i < 6; ++i) ids.insert(rig.List().Processor(i)->Id);
  EXPECT_EQ(ids.size(), 6u);
  TSPBase* b2 = rig.List().Processor(5);
  TSPBase* a2 = rig.List().Processor(4);
  // Indexes 4 and 5 come from the second paste. It too stands 6 pixels from the original and not
  // 12, so the offset does not add up from paste to paste.
  EXPECT_EQ(a2->StructureX, 40 + 6);
  ASSERT_TRUE(Wired(b2, 0));
  // The pasted wire must start at the pasted source, not at the original that the copy was taken
  // from.
  EXPECT_EQ(b2->Input(0).Connections.front().Processor, a2);
  EXPECT_EQ(rig.Editor().BlockCount(), 6);
  fs::remove(DesignClipboardFile());
}

// ---- windows ------------------------------------------------------------------------------

TEST(StructureWindow, CaptionsAndTheCustomWindowsMenu) {
  TSPStructureDlg base;
  // The program's captions show no form prefix ("zzz" included).
  EXPECT_EQ(base.windowTitle().toStdString(), "Structure");
  TRig rig;
  rig.Master->FileName = "song.scd";
  rig.Window->FillAsDesignWindow();
  EXPECT_EQ(rig.Window->windowTitle().toStdString(), "Vevave Vivezed :- song.scd");
  auto* custom = static_cast<TSignalProcessorContainer*>(rig.Add(mcCustomProcessor, 10, 10));
  custom->Caption = "Box";
  QMenu* menu = rig.Block(custom).BuildPopup(nullptr);
  ASSERT_NE(FindAction(menu, "Structure"), nullptr);
  EXPECT_EQ(FindAction(menu, "Structure")->statusTip(), "View the design structure of this custom processor");
  ASSERT_NE(FindAction(menu, "Panel"), nullptr);
  EXPECT_EQ(FindAction(menu, "Panel")->statusTip(), "View the Controllers Panel of this custom processor");
  FindAction(menu, "Structure")->trigger();
  delete menu;
  // Asking again for the same custom processor gives back its open window instead of a second one,
  // which is how the test gets hold of it.
  TAForm_SPStructureDlgBase* inner = OpenCustomStructureWindow(*rig.Master, *custom);  // the one just opened
  EXPECT_EQ(inner->Container, custom);
  EXPECT_EQ(inner->windowTitle().toStdString(), "Design structure : Box");
  // A window on the inside of a custom processor offers no new plugin and no plugin info, but it
  // can still save.
  EXPECT_FALSE(inner->miNewPlugin->isVisible());
  EXPECT_FALSE(inner->miEditPluginInfo->isVisible());
  EXPECT_TRUE(inner->miSavePlugin->isVisible());
  // Deleting the custom processor closes the window on its inside first.
  QPointer<TAForm_SPStructureDlgBase> watched = inner;
  // The window holds a pointer to the container, so it must be gone before the processor is. The
  // guarded pointer turns null when the window is deleted.
  rig.Block(custom).RunCommand(3);
  EXPECT_TRUE(watched.isNull());
}

TEST(StructureWindow, ACustomProcessorsPictureLoadsSavesAndClearsFromItsMenu) {
  TRig rig;
  ScopedHeadlessUi ui;
  const std::string scratch = (fs::temp_directory_path() / ("zarvo-pictures-" + std::to_string(::getpid()))).string();
  fs::create_directories(scratch);
  // The settings go to a scratch file because loading a picture remembers its folder there, which
  // is checked further down.
  OpenGlobalIni(scratch + "/Zarvo_L.ini");
  const std::string fixture = std::string(ZARVO_TEST_DATA) + "/designer/custom-picture.png";
  auto* custom = static_cast<TSignalProcessorContainer*>(rig.Add(mcCustomProcessor, 30, 30));
  TSignalProcessorControl& block = rig.Block(custom);
  const QColor tile(230, 180, 40);  // the fixture's chequer
  // Renders the block's part of the canvas and counts the pixels of exactly the fixture's tile
  // colour, which shows that the picture is really drawn and not merely stored.
  auto tilesDrawn = [&] {
    QImage img(block.size(), QImage::Format_ARGB32);
    rig.Editor().Canvas()->render(&img, QPoint(), QRegion(block.geometry()));
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == tile;
    return n;
  };
  // Builds the menu afresh for each command, since which entries are enabled depends on the
  // picture at that moment. It returns the status tip of the entry it ran, or a word that says why
  // nothing ran.
  auto command = [&](const QString& caption) {
    std::unique_ptr<QMenu> menu(block.BuildPopup(nullptr));
    QAction* a = FindAction(menu.get(), caption);
    if (!a) return std::string("no entry");
    if (!a->isEnabled()) return std::string("disabled");
    a->trigger();
    return a->statusTip().toStdString();
  };
  const QImage standard = NamedPicture("SP_CUSTOM");
  EXPECT_EQ(block.Picture, standard);
  // Nothing to save or clear yet.
  EXPECT_EQ(command("Save Picture"), "disabled");
  EXPECT_EQ(command("Clear Picture"), "disabled");

  // A file that is no picture is refused and the block keeps its picture.
  filefaults::Spit(scratch + "/notes.png", "not a picture");
  // Answers the next file prompt, so it has to be queued before the command runs.
  ui->QueueText(scratch + "/notes.png");
  EXPECT_EQ(command("Load Picture"), "Load a picture for the custom processor");
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_EQ(custom->PictureFileName, "");
  EXPECT_EQ(block.Picture, standard);

  ui->QueueText(fixture);
  command("Load Picture");
  EXPECT_EQ(custom->PictureFileName, fixture);
  EXPECT_EQ(block.Picture.size(), QSize(32, 24));
  EXPECT_GT(tilesDrawn(), 100);
  EXPECT_TRUE(rig.Master->Modified);
  EXPECT_EQ(ReadGlobalString("PATHS", "PICTUREFILES", ""), fs::path(fixture).parent_path().string());

  // Saved as its own bytes; the picture now names the copy.
  ui->QueueText(scratch + "/copy.png");
  EXPECT_EQ(command("Save Picture"), "Save the picture for the custom processor");
  // Compares the bytes of the files: saving must write the loaded file again and not re-encode the
  // image.
  EXPECT_EQ(filefaults::Slurp(scratch + "/copy.png"), filefaults::Slurp(fixture));
  EXPECT_EQ(custom->PictureFileName, scratch + "/copy.png");

  // Kept with the design.
  TMemoryStream file;
  WriteDesignFile(file, rig.List());
  TSPList back;
  back.SetTopLevel(true);
  std::string version, error;
  ASSERT_TRUE(ReadDesignFileBytes(file.Bytes(), back, TDesignFileKind::Design, version, &error)) << error;
  // Looked up by the old id, so the file must keep ids as well as the picture.
  auto* reread = dynamic_cast<TSignalProcessorContainer*>(back.FindProcessor(custom->Id));
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->PictureFileName, custom->PictureFileName);
  // The picture's contents travel in the design itself, not just the name of its file.
  EXPECT_EQ(reread->Picture, custom->Picture);

  EXPECT_EQ(command("Clear Picture"), "Clear the picture for the custom processor , the default will be used instead");
  EXPECT_EQ(custom->PictureFileName, "");
  EXPECT_TRUE(custom->Picture.Empty());
  EXPECT_EQ(block.Picture, standard);
  EXPECT_EQ(tilesDrawn(), 0);
  EXPECT_EQ(command("Save Picture"), "disabled");
  // The command itself asks nothing without a file name.
  custom->Command(custom->List, 16, 0.0, nullptr, 0, kPictureSaveCommand);
  // The one prompt counted is from the successful save earlier. Neither the disabled entry nor the
  // direct command may add another.
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::SaveFile), 1u);
  // Closed before its folder is deleted, since the settings file lies inside it.
  CloseGlobalIni();
  fs::remove_all(scratch);
}

TEST(PanelWindow, OffScreenGeometryCardButtonsAndTheIndexPrompt) {
  TRig rig;
  ScopedHeadlessUi ui;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // A stored position 1000 pixels beyond the right edge, as after a change of screens; the window
  // must open at the left edge instead.
  rig.List().PanelWindowLeft = screen.right() + 1000;
  rig.List().PanelWindowTop = 40;
  TAForm_SPPanelDlg* card = OpenCardPanelWindow(*rig.Master, {});
  EXPECT_EQ(card->geometry().left(), 0);
  // isVisibleTo asks whether the button would show once the card's window is shown, so the window
  // itself need not be on screen.
  EXPECT_FALSE(card->btnNavigate->isVisibleTo(card));
  EXPECT_FALSE(card->btnStructure->isVisibleTo(card));
  card->pmForms->popup({0, 0});
  EXPECT_FALSE(card->miDesignMode->isVisible());
  card->pmForms->close();
  EXPECT_TRUE(card->View->Panel->Locked);
  // No number, one above the range and one below it. Each must bring the same message, three in
  // all.
  for (const char* typed : {"abc", "128", "-1"}) {
    ui->QueueText(typed);
    card->SavePresetToIndex();
  }
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
            std::vector<std::string>(3, "Index must be between 0 and 127."));
  // The floating one offers design mode and unlocks the view.
  rig.List().PanelLocked = true;
  TAForm_SPPanelDlg* floating = ShowPanelWindow(rig.List(), *rig.Master, {});
  EXPECT_TRUE(floating->btnStructure->isVisibleTo(floating));
  floating->ToggleDesignMode();
  EXPECT_FALSE(floating->View->Panel->Locked);
  EXPECT_TRUE(floating->miDesignMode->isChecked());
  // Both windows work on the rig's master, so they go before the rig does.
  delete floating;
  delete card;
}

TEST(PanelWindow, TheCardRefusesOneWindowWhileTheOtherIsOpen) {
  TRig rig;
  InstallDesignWindowHooks();
  std::string problem;
  rig.Window->show();
  EXPECT_FALSE(DesignWindowHooks().OpenPanel(*rig.Master, {}, problem));
  EXPECT_EQ(problem, kStructureOpenRefusal);
  // Hiding is enough to lift the refusal: the structure window still exists, but no longer counts
  // as open.
  rig.Window->hide();
  EXPECT_TRUE(DesignWindowHooks().OpenPanel(*rig.Master, {}, problem));
  EXPECT_FALSE(DesignWindowHooks().OpenStructure(*rig.Master, {}, problem));
  EXPECT_EQ(problem, kPanelOpenRefusal);
  // The panel was opened through the hook, so the test finds it by its master and deletes it
  // before the rig is torn down.
  delete PanelWindowOf(*rig.Master);
}

TEST(PanelWindow, WindowsAreBuiltWithoutTheAudioLock) {
  TRig rig;
  rig.Add(mcFader, 10, 10);
  // The window built by the rig goes first, so that the count below is taken before any of the
  // three windows is made. The pointer is cleared because the destructor deletes it again if the
  // test stops early.
  delete rig.Window;
  rig.Window = nullptr;
  const int locks = rig.Host.Locks;
  rig.Window = OpenStructureWindow(*rig.Master, {});
  TAForm_SPPanelDlg* card = OpenCardPanelWindow(*rig.Master, {});
  TAForm_SPPanelDlg* floating = ShowPanelWindow(rig.List(), *rig.Master, {});
  rig.List().Modified(true, true);
  // Also runs the updates that the change above may have posted, so a lock taken late would be
  // counted as well.
  QApplication::processEvents();
  // Not one lock is allowed: building widgets is slow, and holding the lock meanwhile would stall
  // the audio thread.
  EXPECT_EQ(rig.Host.Locks, locks);
  delete floating;
  delete card;
}

// Drives the next modal dialog once it shows (the drive closes it).
void DriveNextModal(std::function<void(QWidget&)> drive) {
  // Must be called before the dialog opens. The timer fires once the dialog's own event loop runs,
  // and by then this function has returned, so the drive is captured by value. A drive that leaves
  // the dialog open keeps the caller waiting.
  QTimer::singleShot(0, [drive] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    drive(*d);
  });
}

// Options > Colors in the editor's menu: the default sets show at once; OK
// keeps the last, Cancel and Escape put back what was in force.
TEST(ColorsDialog, ChangesShowAtOnceAndCancelRestoresWhatWasInForce) {
  struct Case {
    const char* name;
    std::function<void(TfrmSCDColors&)> close;
    // True when the last colours tried must stay in force, false when the earlier ones must come
    // back.
    bool ok;
  };
  const Case cases[] = {
      {"Ok", [](TfrmSCDColors& d) { d.Button1->click(); }, true},
      {"Cancel", [](TfrmSCDColors& d) { d.Button2->click(); }, false},
      {"Escape", [](TfrmSCDColors& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
  };
  TRig rig;
  ApplyDefaultStructureColors(4);
  // A copy of set 4 to compare with; a reference would follow the changes made below.
  const TStructureScheme set4 = StructureScheme();
  for (const Case& c : cases) {
    ApplyDefaultStructureColors(1);
    const TStructureScheme before = StructureScheme();
    std::vector<int32_t> stored;  // the background each store hands the options
    // The callback refers to the local vector, so it is cleared again below before the vector goes
    // out of scope.
    StructureScheme().Store = [&stored] { stored.push_back(StructureScheme().Colors[0]); };
    TDialogWindowsUi windows;
    windows.Show<TStructureColorsFields>([](TStructureColorsFields& f) { return ExecStructureColorsDialog(f, nullptr); });
    bool shownAtOnce = false;
    DriveNextModal([&](QWidget& w) {
      auto* d = qobject_cast<TfrmSCDColors*>(&w);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->Combos[0]->Color(), before.Colors[0]);
      // Clicks three default buttons in turn. They count from 0, so the last one, index 3, brings
      // set 4.
      for (int i : {1, 2, 3}) d->Defaults[i]->click();
      // Read while the dialog is still open; after closing it would be too late to tell whether
      // the change showed at once.
      shownAtOnce = StructureScheme().Colors[0] == set4.Colors[0] && StructureScheme().Colors[1] == set4.Colors[1];
      c.close(*d);
    });
    rig.Editor().CanvasPress(Qt::RightButton, QPoint(600, 400), QPoint(600, 400));
    rig.Editor().CanvasRelease();
    QAction* colors = FindAction(rig.Editor().LastPopup, "Colors");
    ASSERT_NE(colors, nullptr);
    // Returns after the dialog has closed, with the drive queued above having run inside it.
    colors->trigger();
    rig.Editor().LastPopup->close();
    StructureScheme().Store = nullptr;
    EXPECT_TRUE(shownAtOnce) << c.name;
    const TStructureScheme& kept = c.ok ? set4 : before;
    for (int i = 0; i < 11; ++i) EXPECT_EQ(StructureScheme().Colors[i], kept.Colors[i]) << c.name << " " << i;
    EXPECT_EQ(StructureScheme().FontName, kept.FontName) << c.name;
    ASSERT_FALSE(stored.empty()) << c.name;
    // The tried colours were stored as they were clicked, so Cancel and Escape must store the old
    // ones again or the options would keep the rejected set.
    EXPECT_EQ(stored.back(), kept.Colors[0]) << c.name;
  }
}

// "Parameters List" in the design's menu: moves reorder the rows, the
// numbers stay consecutive, and only OK puts the order in force.
TEST(ControlOrders, MovesSwapRowsAndKeepOrdersConsecutive) {
  TRig rig;
  std::vector<TSPFader*> f;
  for (int i = 0; i < 12; ++i) {
    auto* fader = static_cast<TSPFader*>(rig.Add(mcFader, 10, 10 + 20 * i));
    fader->Caption = "F" + std::to_string(i);
    fader->SetControlOrder(i);
    f.push_back(fader);
  }
  // Reads the orders from the design itself, listed by fader and not by position in the dialog.
  auto orders = [&](int n) {
    std::vector<int> o;
    for (int i = 0; i < n; ++i) o.push_back(f[static_cast<size_t>(i)]->ControlOrder);
    return o;
  };
  TDialogWindowsUi windows;
  windows.Show<TControlOrdersFields>([](TControlOrdersFields& fields) { return ExecControlOrdersDialog(fields, nullptr); });
  // Cancel comes first, so the OK run starts from the untouched order and proves at the same time
  // that Cancel left it alone.
  for (bool ok : {false, true}) {
    // Cleared because adding the faders counts as a change; afterwards the flag must tell Cancel
    // from OK.
    rig.Master->Modified = false;
    DriveNextModal([&](QWidget& w) {
      auto* dialog = qobject_cast<TfrmControlOrders*>(&w);
      ASSERT_NE(dialog, nullptr);
      dialog->lb1->setCurrentRow(2);
      dialog->Button1->click();
      // The selection moves with the control, so repeated clicks go on moving the same one.
      EXPECT_EQ(dialog->lb1->currentRow(), 1);
      EXPECT_EQ(dialog->lb1->item(1)->text(), "1 :  : F2");
      EXPECT_EQ(dialog->lb1->item(2)->text(), "2 :  : F1");
      // "Move Up+" from row 3: the control goes to the top.
      dialog->lb1->setCurrentRow(3);
      dialog->QuickButton1->click();
      EXPECT_EQ(dialog->lb1->currentRow(), 0);
      EXPECT_EQ(dialog->lb1->item(0)->text(), "0 :  : F3");
      EXPECT_EQ(orders(5), (std::vector<int>{0, 1, 2, 3, 4}));  // nothing reaches the design before OK
      (ok ? dialog->btnOk : dialog->btnCancel)->click();
    });
    rig.Window->ControllerOrders1->trigger();
    // From F0 F1 F2 F3 F4, moving row 2 up gives F0 F2 F1 F3 F4, and moving row 3 to the top gives
    // F3 F0 F2 F1 F4. Listed by fader, F0 is then at 1, F1 at 3, F2 at 2, F3 at 0 and F4 at 4.
    const std::vector<int> expected = ok ? std::vector<int>{1, 3, 2, 0, 4} : std::vector<int>{0, 1, 2, 3, 4};
    EXPECT_EQ(orders(5), expected);
    EXPECT_EQ(rig.Master->Modified, ok);
  }
  std::set<int> unique;
  for (TSPFader* x : f) unique.insert(x->ControlOrder);
  // Twelve different numbers for twelve faders: no move may leave two with the same one.
  EXPECT_EQ(unique.size(), 12u);
}

// ---- by mouse ---------------------------------------------------------------------------------

TEST(DesignByMouse, PaletteWiresAndALockedKnobRaiseThePitch) {
  TRig rig;
  rig.Window->resize(900, 600);
  rig.Window->show();
  TSPBase* sine = PaletteAdd(rig, "Sine", QPoint(300, 100));
  auto* knob = dynamic_cast<TSPFader*>(PaletteAdd(rig, "Knob", QPoint(60, 100)));
  auto* out = dynamic_cast<TOutputChannelSum*>(PaletteAdd(rig, "Plugin Output", QPoint(560, 100)));
  // A null here means that an entry was missing, added nothing or made another class than
  // expected.
  ASSERT_TRUE(sine && knob && out);
  EXPECT_EQ(knob->Caption, "Knob");
  // The knob's range, as its properties would set it.
  knob->SetMinText("40");
  knob->SetMaxText("100");
  // Called after both limits have been set, so the range is checked as a pair.
  knob->CheckRanges();
  knob->PanelX = 20;
  knob->PanelY = 20;
  const int freq = 0;  // the note pitch the sine plays
  // Guards the index used below: if the sine's ports were reordered, the wire would control
  // something else.
  ASSERT_EQ(sine->Input(freq).Label, "P");
  TSignalProcessorControl &bs = rig.Block(sine), &bk = rig.Block(knob), &bo = rig.Block(out);
  DragWire(bk, PortCentre(bk, false, 0), bs, PortCentre(bs, true, freq));
  DragWire(bs, PortCentre(bs, false, 0), bo, PortCentre(bo, true, 0));
  // Dragged backwards, from the input to the output, to show that a wire may be started at either
  // end.
  DragWire(bo, PortCentre(bo, true, 1), bs, PortCentre(bs, false, 0));
  ASSERT_TRUE(sine->IsInputConnected(freq));
  ASSERT_TRUE(out->IsInputConnected(0) && out->IsInputConnected(1));
  SaveShot(rig.Window->grab().toImage(), "structure-1x.png");
  QImage twice(rig.Window->size() * 2, QImage::Format_ARGB32);
  // Twice the pixels at a ratio of 2 keeps the logical size, so the window is drawn in the same
  // layout but finer.
  twice.setDevicePixelRatio(2.0);
  rig.Window->render(&twice);
  SaveShot(twice, "structure-2x.png");

  rig.Master->NoteOn(69, 100, 0);
  // Sets the knob low to leave room above for the drag, and then compiles before the first
  // measurement.
  knob->SetNormalizedValue(0, 0.1f);
  rig.Master->BeginUpdate();
  rig.Master->Compile();
  rig.Master->EndUpdate();
  (void)Crossings(rig, out, 8);
  const double low = Crossings(rig, out, 64);
  // The panel, locked, played with the mouse: the knob dragged up.
  TAForm_SPPanelDlg* panel = ShowPanelWindow(rig.List(), *rig.Master, {});
  panel->show();
  ASSERT_TRUE(panel->View->Panel->Locked);
  TDesignPanel* face = panel->View->Panel;
  const QPoint at(knob->PanelX + knob->Width / 2, knob->PanelY + knob->Height / 2);
  const float v0 = knob->GetNormalizedValue(0);
  Press(face, at);
  // Thirty small steps upwards, as a hand would make them; y grows downwards, so the distance is
  // subtracted.
  for (int dy = 2; dy <= 60; dy += 2) {
    QMouseEvent move(QEvent::MouseMove, at - QPoint(0, dy), face->mapToGlobal(at - QPoint(0, dy)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(face, &move);
  }
  Release(face, at - QPoint(0, 60));
  EXPECT_GT(knob->GetNormalizedValue(0), v0);
  (void)Crossings(rig, out, 8);
  const double high = Crossings(rig, out, 64);
  // A fifth higher is a little over three semitones, far more than the few hertz by which one
  // miscounted crossing could shift the result.
  EXPECT_GT(high, low * 1.2) << low << " Hz to " << high << " Hz";
  SaveShot(panel->grab().toImage(), "panel-1x.png");

  // Saved and opened again: the blocks, the wires and the knob's value stay.
  const std::string file = (fs::temp_directory_path() / ("zarvo-mouse-" + std::to_string(::getpid()) + ".scd")).string();
  std::string error;
  ASSERT_TRUE(rig.Master->SaveDesign(file, false, &error)) << error;
  // Taken after the drag, so the reloaded design must hold the value set with the mouse and not
  // the first one.
  const float kept = knob->GetNormalizedValue(0);
  TSPMaster again(&rig.Host);
  ASSERT_TRUE(again.OpenDesign(file, &error)) << error;
  ASSERT_EQ(again.List()->ProcessorCount(), 3);
  std::vector<TSPGuiController*> controls;
  CollectParamControls(*again.List(), controls);
  // The knob is the single control in this design, so index 0 below must be it.
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_FLOAT_EQ(controls[0]->GetNormalizedValue(0), kept);
  int wires = 0;
  again.List()->ForEachProcessor([&](TSPBase* p) {
    for (auto& in : p->Inputs) wires += in->ConnectionCount();
  });
  // Knob to sine, and sine to both inputs of the output.
  EXPECT_EQ(wires, 3);
  delete panel;
  fs::remove(file);
}

TEST(DesignByMouse, DeletingAndDuplicatingWhileTheEngineRuns) {
  TRig rig;
  TSPBase* out = rig.Add(mcOutputChannelSum, 500, 40);
  std::vector<TSPBase*> adds;
  for (int i = 0; i < 6; ++i) adds.push_back(rig.Add(mcAdd2, 40 + 60 * i, 200));
  TSPBase* sine = rig.Add(92, 40, 40);
  TSPBase* custom = rig.Add(mcCustomProcessor, 300, 300);
  out->ConnectInput(0, 0, adds[0]);
  adds[0]->ConnectInput(0, 0, sine);
  // Chains the six adders behind the sine, so that deleting one of them cuts a wire of its
  // neighbour while the engine runs.
  for (size_t i = 1; i < adds.size(); ++i) adds[i]->ConnectInput(0, 0, adds[i - 1]);
  rig.Master->Recompile();
  rig.Master->NoteOn(60, 100, 0);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  // Plays blocks without pause under the same lock that the host takes for edits, so an edit made
  // outside it can collide with processing. Nothing between here and the join may leave the test
  // early: destroying a thread that was not joined ends the program.
  std::thread engine([&] {
    while (!stop.load()) {
      EnterAudioLock();
      rig.Master->ProcessBlock(rig.Context.BlockSize);
      LeaveAudioLock();
      blocks.fetch_add(1);
    }
  });
  for (int round = 0; round < 4; ++round) {
    rig.Block(sine).RunCommand(4);
    rig.Block(custom).RunCommand(4);
    // The newest entry is the copy of the custom processor made just above. Each round adds two
    // processors and removes two, so the total stays at nine.
    TSPBase* last = rig.List().Processor(rig.List().ProcessorCount() - 1);
    rig.Block(last).RunCommand(3);
    rig.Block(adds[static_cast<size_t>(round)]).RunCommand(3);
    // Lets deferred updates run between the rounds, while the engine is still playing.
    QApplication::processEvents();
  }
  stop = true;
  // The thread uses the rig by reference, so it must have ended before the rig is destroyed.
  engine.join();
  // Without a processed block the edits would not have run against the engine at all.
  EXPECT_GT(blocks.load(), 0);
  EXPECT_EQ(rig.Editor().BlockCount(), rig.List().ProcessorCount());
}

// "Save Plugin / Export To VST": a name ending in ".so" goes to the export,
// which without its core says so and writes nothing; any other name saves the
// design as a .scd.
TEST(StructureWindow, SavePluginExportsASoOrSavesTheDesign) {
  ScopedHeadlessUi ui;
  TRig rig;
  InstallDesignWindowHooks();
  ASSERT_TRUE(DesignWindowHooks().ExportDesign);
  const fs::path dir = fs::temp_directory_path() / ("zarvo-saveplugin-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ::setenv("ZARVO_DESIGN_CORE", (dir / "no-core.so").c_str(), 1);
  // The environment variable set just above names a file that does not exist, so the export has no
  // core to work with, whatever is installed. It is unset right after the call, before any
  // assertion can end the test.
  ui->QueueText((dir / "Out.so").string());
  rig.Window->SavePlugin();
  ::unsetenv("ZARVO_DESIGN_CORE");
  const auto errors = ui->Texts(HeadlessUiServices::TCallKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  // The message must name the file that was not found, since that is what tells the user what to
  // install.
  EXPECT_NE(errors[0].find("zarvo-design-core.so"), std::string::npos) << errors[0];
  EXPECT_FALSE(fs::exists(dir / "Out.so"));
  ui->QueueText((dir / "Kept").string());
  rig.Window->SavePlugin();
  // The name was given without an extension, so both the file written and the name the master
  // keeps must have gained ".scd".
  EXPECT_TRUE(fs::exists(dir / "Kept.scd"));
  EXPECT_EQ(rig.Master->FileName, (dir / "Kept.scd").string());
  fs::remove_all(dir);
}

}  // namespace structure_window_test

