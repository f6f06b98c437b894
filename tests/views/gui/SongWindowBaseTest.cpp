// Song windows and bar views over a real sequencer: message delivery, the
// update counter, mouse flags, window placement and owner shortcuts, painting,
// and the ruler's and marker's gestures driven by QTest mouse events.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sequencer/SeqTestSupport.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickButtons.h"
#include "views/ViewColors.h"
#include "views/gui/BarView.h"
#include "views/gui/SequencerForm.h"

namespace {

using TCalls = std::vector<std::string>;

class TRecForm : public TSequencerForm {
 public:
  using TSequencerForm::TSequencerForm;
  ~TRecForm() override { DetachFromSequencer(); }
  TCalls Calls;
  int Refreshes = 0;
  bool SurviveClear = false;
  void DataChanged() override { Calls.push_back("Data"); }
  void TracksChanged() override { Calls.push_back("Tracks"); }
  void PositionChanged() override { Calls.push_back("Position"); }
  void LoopChanged() override { Calls.push_back("Loop"); }
  void TransportChanged() override { Calls.push_back("Transport"); }
  void SettingsChanged() override { Calls.push_back("Settings"); }
  void SongLoaded() override { Calls.push_back("Loaded"); }
  void SongCleared() override {
    Calls.push_back("Cleared");
    if (!SurviveClear) TSequencerForm::SongCleared();
  }
  void Refresh() override {
    ++Refreshes;
    TSequencerForm::Refresh();
  }
};

class TRecControl : public TSequencerControl {
 public:
  using TSequencerControl::TSequencerControl;
  TCalls Calls;
  void SequencerChanged() override { Calls.push_back("Changed"); }
  void DataChanged() override { Calls.push_back("Data"); }
  void TracksChanged() override { Calls.push_back("Tracks"); }
  void PositionChanged() override { Calls.push_back("Position"); }
  void LoopChanged() override { Calls.push_back("Loop"); }
  void SettingsChanged() override { Calls.push_back("Settings"); }
  void CancelGesture() override { Calls.push_back("Cancel"); }
};

class TTestPane : public TBarViewWindow {
 public:
  using TBarViewWindow::TBarViewWindow;
};

// Posts one song message and lets the GUI thread deliver it.
void Post(TSequencer& seq, int32_t message) {
  seq.PostToAll(message, 0);
  DeliverPostsToGui();
}

QImage Render(QWidget& w) {
  QImage img(w.size(), QImage::Format_RGB32);
  img.fill(Qt::magenta);
  w.render(&img);
  return img;
}

}  // namespace

TEST(SongWindowBase, MessagesBecomeCalls) {
  struct Case {
    int32_t message;
    const char *form, *control;  // "" when not handled
  } cases[] = {
      {WM_SEQ_SETTINGS, "Settings", "Settings"}, {WM_SEQ_LOOP, "Loop", "Loop"},
      {WM_SEQ_DATA, "Data", "Data"},             {WM_SEQ_POSITION, "Position", "Position"},
      {WM_SEQ_TRACKS, "Tracks", "Tracks"},       {WM_SEQ_LOADED, "Loaded", "Cancel"},
      {WM_SEQ_RESERVED, "", ""},                 {WM_SEQ_TRANSPORT, "Transport", ""},
      {WM_SEQ_CLEARED, "Cleared", "Cancel"},     {0x61B, "", ""},
  };
  TSongHarness h;
  DeliverPostsToGui();
  TRecForm form;
  form.SurviveClear = true;
  TRecControl control;
  form.SetSequencer(h.Seq.get());
  control.SetSequencer(h.Seq.get());
  control.SetRegisterSeqControl(true);
  for (const Case& c : cases) {
    form.Calls.clear();
    control.Calls.clear();
    Post(*h.Seq, c.message);
    EXPECT_EQ(form.Calls, *c.form ? TCalls{c.form} : TCalls{}) << std::hex << c.message;
    EXPECT_EQ(control.Calls, *c.control ? TCalls{c.control} : TCalls{}) << std::hex << c.message;
  }
  // The edit messages of the main window are offered through a call the base answers with false.
  for (int32_t m : {0x300, 0x301, 0x302, 0x61B}) EXPECT_FALSE(form.handleEditCommand(m));
}

TEST(SongWindowBase, AttachingTwiceDeliversOnce) {
  TSongHarness h;
  DeliverPostsToGui();
  TRecForm form;
  TRecControl control;
  form.SetSequencer(h.Seq.get());
  form.SetSequencer(h.Seq.get());
  control.SetSequencer(h.Seq.get());
  control.SetRegisterSeqControl(true);
  control.SetSequencer(h.Seq.get());
  control.UpdateListening();
  control.Calls.clear();
  Post(*h.Seq, WM_SEQ_DATA);
  EXPECT_EQ(form.Calls, TCalls{"Data"});
  EXPECT_EQ(control.Calls, TCalls{"Data"});
  // A control that stops listening hears nothing more.
  control.SetRegisterSeqControl(false);
  Post(*h.Seq, WM_SEQ_DATA);
  EXPECT_EQ(control.Calls, TCalls{"Data"});
  // Without a sequencer the flag is only stored: setting one later does not attach it.
  TRecControl late;
  late.SetRegisterSeqControl(true);
  late.SetSequencer(h.Seq.get());
  late.Calls.clear();
  Post(*h.Seq, WM_SEQ_DATA);
  EXPECT_TRUE(late.Calls.empty());
}

TEST(SongWindowBase, DestroyedWindowsLeaveTheList) {
  TSongHarness h;
  {
    TRecForm form;
    TRecControl control;
    form.SetSequencer(h.Seq.get());
    control.SetSequencer(h.Seq.get());
    control.SetRegisterSeqControl(true);
    h.Seq->PostToAll(WM_SEQ_DATA, 0);  // still queued when they go
  }
  EXPECT_GE(DeliverPostsToGui(), 1);  // delivers to nobody (ASan watches)
}

TEST(SongWindowBase, ClearedSongClosesTheWindow) {
  TSongHarness h;
  DeliverPostsToGui();
  TSequencerForm plain;
  TRecForm keeper;
  keeper.SurviveClear = true;
  plain.SetSequencer(h.Seq.get());
  keeper.SetSequencer(h.Seq.get());
  plain.show();
  keeper.show();
  ASSERT_TRUE(plain.isVisible());
  Post(*h.Seq, WM_SEQ_CLEARED);
  EXPECT_FALSE(plain.isVisible());
  EXPECT_TRUE(keeper.isVisible());  // a window that handles the message itself stays
}

TEST(SongWindowBase, OnlyTheLastEndUpdateRefreshes) {
  TRecForm form;
  form.EndUpdate();  // unmatched: the counter goes negative, nothing is refreshed
  EXPECT_EQ(form.UpdateCounter(), -1);
  EXPECT_TRUE(form.IsUpdating());
  EXPECT_EQ(form.Refreshes, 0);
  form.BeginUpdate();
  form.BeginUpdate();
  form.BeginUpdate();
  form.EndUpdate();  // 2 -> 1
  EXPECT_EQ(form.Refreshes, 0);
  form.EndUpdate();  // 1 -> 0
  EXPECT_EQ(form.Refreshes, 1);
  EXPECT_FALSE(form.IsUpdating());
}

TEST(SongWindowBase, ClipTicksNeedAClip) {
  TSongHarness h;
  TSequencerTrack* track = h.AddTrack(ttMidi, 1, 0);
  h.AddTrack(ttMidi, 1, 1);
  TTrackClip* clip = h.AddClip(track, 960, {{0, 60, 100, 120}});
  ASSERT_GT(clip->ClipId, 0);
  ASSERT_EQ(clip->Start, 960);
  TSequencerControl control;
  control.resize(50, 20);
  // No sequencer, then a clip number that names no clip: no clip, every tick gives 0.
  control.SetClipNumber(clip->ClipId);
  EXPECT_FALSE(control.HasCurrentClip());
  control.SetSequencer(h.Seq.get());
  control.SetClipNumber(clip->ClipId + 1000);
  EXPECT_EQ(control.GetCurrentClip(), nullptr);
  for (int64_t t : {0LL, 500LL, -7LL, 3000000000LL}) {
    EXPECT_EQ(control.SongToClip(t), 0);
    EXPECT_EQ(control.ClipToSong(t), 0);
  }
  control.SetClipNumber(clip->ClipId);
  ASSERT_EQ(control.GetCurrentClip(), clip);
  EXPECT_EQ(control.SongToClip(1000), 40);
  EXPECT_EQ(control.ClipToSong(40), 1000);
  EXPECT_EQ(control.ClipToSong(int64_t{1} << 40), INT32_MAX);  // cut to 32 bits, not wrapped
  // A press makes the clip's track current.
  h.Seq->TrackMaster->CurrentTrackId = -1;
  QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(h.Seq->TrackMaster->CurrentTrackId, track->TrackId());
}

TEST(SongWindowBase, MouseFlagsFollowTheirButtons) {
  TSequencerControl control;
  control.resize(50, 20);
  EXPECT_EQ(control.DragState, 2);
  QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mousePress(&control, Qt::RightButton, Qt::ControlModifier, QPoint(5, 5));
  EXPECT_TRUE(control.LeftButtonDown);
  EXPECT_TRUE(control.RightButtonDown);
  EXPECT_EQ(control.MouseDownShift(), Qt::ControlModifier);
  QTest::mouseRelease(&control, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_TRUE(control.LeftButtonDown);  // only the right flag is cleared
  EXPECT_FALSE(control.RightButtonDown);
  QTest::mousePress(&control, Qt::MiddleButton, Qt::ShiftModifier, QPoint(5, 5));
  EXPECT_TRUE(control.LeftButtonDown);
  EXPECT_FALSE(control.RightButtonDown);
  EXPECT_EQ(control.MouseDownShift(), Qt::ShiftModifier);  // the shift state is still stored
  QTest::mouseRelease(&control, Qt::MiddleButton, {}, QPoint(5, 5));
  QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(control.LeftButtonDown);
}

TEST(SongWindowBase, ChildWindowIsPlacedOverItsOwnerOnce) {
  QWidget owner;
  owner.setGeometry(100, 120, 800, 600);
  owner.show();
  TSequencerMDIForm form(&owner);
  EXPECT_TRUE(form.isWindow());
  form.resize(200, 100);
  form.show();
  EXPECT_EQ(form.frameGeometry().center(), owner.frameGeometry().center());
  EXPECT_EQ(form.Position, TSequencerMDIForm::poDesigned);
  // Moved by the user, it stays where it was put on the next show.
  form.hide();
  form.move(10, 20);
  form.show();
  EXPECT_EQ(form.pos(), QPoint(10, 20));
}

TEST(SongWindowBase, UnhandledShortcutsGoToTheOwnersMenu) {
  QWidget owner;
  auto* bar = new QMenuBar(&owner);
  QMenu* menu = bar->addMenu("Edit");
  QAction* find = menu->addAction("Find");
  find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
  QAction* off = menu->addAction("Off");
  off->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  off->setEnabled(false);
  QAction* own = menu->addAction("Own");
  own->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  int finds = 0, offs = 0, owners = 0, forms = 0;
  QObject::connect(find, &QAction::triggered, [&] { ++finds; });
  QObject::connect(off, &QAction::triggered, [&] { ++offs; });
  QObject::connect(own, &QAction::triggered, [&] { ++owners; });
  owner.show();
  TSequencerMDIForm form(&owner);
  auto* mine = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), &form);
  QObject::connect(mine, &QShortcut::activated, [&] { ++forms; });
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_K, Qt::ControlModifier);
  QTest::keyClick(&form, Qt::Key_J, Qt::ControlModifier);
  QTest::keyClick(&form, Qt::Key_L, Qt::ControlModifier);
  QTest::keyClick(&form, Qt::Key_Q);
  EXPECT_EQ(finds, 1);
  EXPECT_EQ(offs, 0);    // a disabled command is not run
  EXPECT_EQ(forms, 1);   // the window's own shortcut wins
  EXPECT_EQ(owners, 0);
}

TEST(SongWindowBase, PaneGridHasTwoPixelBarLines) {
  TSongHarness h;
  TTestPane pane;
  pane.resize(400, 40);
  QImage blank = Render(pane);
  EXPECT_EQ(blank.pixelColor(200, 20), ToQColor(0xCCCCCC));  // no song: plain grey
  pane.SetSequencer(h.Seq.get());
  pane.SetZoomX(0.25);  // a bar of 480 ticks is 120 pixels, a beat 30
  QImage img = Render(pane);
  TViewColors colors = CurrentViewColors();
  QColor bar = ToQColor(static_cast<TColor>(colors.BarLine)), beat = ToQColor(static_cast<TColor>(colors.BeatLine));
  for (int x : {0, 120, 240, 360}) {
    for (int y : {0, 20, 39}) {
      EXPECT_EQ(img.pixelColor(x, y), bar) << x << "," << y;
      EXPECT_EQ(img.pixelColor(x + 1, y), bar) << x + 1 << "," << y;
    }
    EXPECT_NE(img.pixelColor(x + 2, 20), bar) << x + 2;
    if (x > 0) {
      EXPECT_NE(img.pixelColor(x - 1, 20), bar) << x - 1;
    }
  }
  for (int x : {30, 60, 90, 150, 390}) {
    EXPECT_EQ(img.pixelColor(x, 20), beat) << x;
    EXPECT_NE(img.pixelColor(x + 1, 20), beat) << x + 1;
  }
  // Scrolled into bar 1: its line is off the view, the next one moves left with it.
  pane.SetViewStart(60);
  img = Render(pane);
  EXPECT_EQ(img.pixelColor(105, 20), bar);
  EXPECT_EQ(img.pixelColor(15, 20), beat);
  EXPECT_NE(img.pixelColor(0, 20), bar);
}

TEST(SongWindowBase, ViewZoomIsClamped) {
  TTestPane pane;
  pane.resize(400, 10);
  pane.SetZoomX(0.5);
  struct Case {
    double in, out;
  } cases[] = {{1e9, kMaxZoomX}, {NAN, kMaxZoomX}, {1e-12, kMinZoomX}, {-3, kMinZoomX}, {2.0, 2.0}};
  for (const Case& c : cases) {
    pane.SetZoomX(c.in);
    EXPECT_DOUBLE_EQ(pane.ZoomX(), c.out) << c.in;  // a bad value keeps the zoom it had
  }
  pane.SetZoomX(kMaxZoomX);
  pane.SetViewStart(2000000000);
  EXPECT_EQ(pane.TickToX(0), -kXClip);
}

TEST(SongWindowBase, ClipRangeIsHatched) {
  TSongHarness h;
  TTrackClip* clip = h.AddClip(h.AddTrack(ttMidi, 1, 0), 960, {{0, 60, 100, 120}});
  clip->SetDuration(400);
  TTestPane pane;
  pane.resize(300, 30);
  pane.SetSequencer(h.Seq.get());
  pane.SetZoomX(0.5);  // the clip's 400 ticks are 200 pixels
  auto blackIn = [](const QImage& img, int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = 0; y < img.height(); ++y) n += img.pixelColor(x, y) == QColor(Qt::black);
    return n;
  };
  auto paint = [&] {
    QImage img(pane.size(), QImage::Format_RGB32);
    QPainter dc(&img);
    pane.PaintView(dc);
    pane.HatchClipRange(dc, clip);
    return img;
  };
  QImage img = paint();
  EXPECT_GT(blackIn(img, 0, 200), 100);
  EXPECT_EQ(blackIn(img, 201, 300), 0);
  pane.SetViewStart(401);  // the view starts after the clip's length: nothing
  EXPECT_EQ(blackIn(paint(), 0, 300), 0);
}

TEST(SongWindowBase, InfoBarLinkIsClearedWhenTheBarGoes) {
  TTestPane pane;
  auto* info = new TBarViewInfoBar;
  pane.SetInfoBar(info);
  EXPECT_EQ(pane.InfoBar(), info);
  delete info;
  EXPECT_EQ(pane.InfoBar(), nullptr);
  QTest::mouseMove(&pane, QPoint(5, 5));  // a move after it went finds no bar (ASan watches)
}

TEST(SongWindowBase, LoopRangeIsInverted) {
  TSongHarness h;
  TTestPane pane;
  pane.resize(400, 10);
  pane.SetSequencer(h.Seq.get());
  pane.SetZoomX(0.25);
  h.Seq->SetLoopRange(200, 600);  // x 50 .. 150
  QImage img(pane.size(), QImage::Format_RGB32);
  {
    QPainter dc(&img);
    pane.PaintView(dc);
    pane.PaintLoopRange(dc);
  }
  QImage plain = Render(pane);
  auto inverted = [](QColor c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); };
  for (int x : {50, 100, 149}) EXPECT_EQ(img.pixelColor(x, 5), inverted(plain.pixelColor(x, 5))) << x;
  for (int x : {49, 150, 300}) EXPECT_EQ(img.pixelColor(x, 5), plain.pixelColor(x, 5)) << x;
}

TEST(SongWindowBase, RulerLabelsAreCentredOnTheirBars) {
  TSongHarness h;
  TBarViewTimeBar ruler;
  ruler.resize(480, 24);
  ruler.SetSequencer(h.Seq.get());
  ruler.SetZoomX(0.25);  // bars of 120 pixels: middles at 60, 180, 300, 420
  QImage img = Render(ruler);
  // The fill may be shaded row by row: the last column (no label there) gives each row's colour.
  auto inkColumns = [&](int x0, int x1) {
    int n = 0;
    for (int x = x0; x < std::min(x1, img.width()); ++x)
      for (int y = 0; y < img.height(); ++y)
        if (img.pixelColor(x, y) != img.pixelColor(470, y)) {
          ++n;
          break;
        }
    return n;
  };
  for (int mid : {60, 180, 300, 420}) {
    EXPECT_GT(inkColumns(mid - 12, mid + 12), 5) << mid;  // "-n-" around the middle
    EXPECT_EQ(inkColumns(mid + 25, mid + 95), 0) << mid;  // nothing between two labels
  }
  EXPECT_EQ(inkColumns(5, 20), 0);  // right of the play-position marker at x 0
  ruler.SetCaption("Tempo");
  img = Render(ruler);
  EXPECT_GT(inkColumns(5, 20), 5);  // the caption at the top left
}

TEST(SongWindowBase, RulerDragSetsTheLoop) {
  TSongHarness h;
  TTrackClip* clip = h.AddClip(h.AddTrack(ttMidi, 1, 0), 0, {{0, 60, 100, 120}});
  TBarViewTimeBar ruler;
  ruler.resize(480, 20);
  ruler.SetSequencer(h.Seq.get());
  ruler.SetClipNumber(clip->ClipId);
  ruler.SetZoomX(0.5);  // two ticks per pixel
  ruler.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ruler));
  struct Case {
    Qt::MouseButton button;
    int fromX, toX;
    int32_t start, end;
  } cases[] = {
      {Qt::LeftButton, 65, 245, 120, 479},   // coarse: whole beats, one tick before the line
      {Qt::LeftButton, 245, 65, 120, 479},   // dragged leftwards
      {Qt::RightButton, 65, 245, 130, 490},  // fine: the ticks themselves
      {Qt::RightButton, 65, 80, 130, 250},   // the sequencer's minimum loop length
  };
  for (const Case& c : cases) {
    clip->Pattern->SetAllSelected(true);
    QTest::mousePress(&ruler, c.button, {}, QPoint(c.fromX, 10));
    QTest::mouseMove(&ruler, QPoint((c.fromX + c.toX) / 2, 10));
    QTest::mouseMove(&ruler, QPoint(c.toX, 10));
    QTest::mouseRelease(&ruler, c.button, {}, QPoint(c.toX, 10));
    EXPECT_EQ(h.Seq->LoopStart, c.start) << c.fromX << ".." << c.toX;
    EXPECT_EQ(h.Seq->LoopEnd, c.end) << c.fromX << ".." << c.toX;
    EXPECT_EQ(ruler.DragState, 2);
    EXPECT_FALSE(clip->Pattern->GetEvent(0)->Selected);  // a drag deselects the clip's events
  }
  // A second button during a drag is ignored; only the starting button ends it.
  QTest::mousePress(&ruler, Qt::LeftButton, {}, QPoint(65, 10));
  QTest::mousePress(&ruler, Qt::RightButton, {}, QPoint(100, 10));
  EXPECT_EQ(ruler.DragState, 0);
  QTest::mouseRelease(&ruler, Qt::RightButton, {}, QPoint(100, 10));
  EXPECT_EQ(ruler.DragState, 0);
  QTest::mouseRelease(&ruler, Qt::LeftButton, {}, QPoint(65, 10));
  EXPECT_EQ(ruler.DragState, 2);
}

TEST(SongWindowBase, RulerClickLocates) {
  TSongHarness h;
  TBarViewTimeBar ruler;
  ruler.resize(480, 20);
  ruler.SetSequencer(h.Seq.get());
  ruler.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ruler));
  h.Seq->SetLoopRange(0, 960);
  // 7/8 of a beat: the left button goes to the next beat line, the right one to the tick.
  QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(105, 10));
  EXPECT_EQ(h.Seq->SongPosition(), 120);
  QTest::mouseClick(&ruler, Qt::RightButton, {}, QPoint(105, 10));
  EXPECT_EQ(h.Seq->SongPosition(), 105);
  EXPECT_EQ(h.Seq->LoopStart, 0);  // a click leaves the loop alone
  EXPECT_EQ(h.Seq->LoopEnd, 960);
}

TEST(SongWindowBase, MarkerPagesWhilePlayingAndHidesOutsideWhenStopped) {
  TSongHarness h;
  TBarViewTimeBar ruler;
  ruler.resize(400, 20);
  ruler.SetSequencer(h.Seq.get());
  ruler.SetZoomX(0.5);  // ticks 0 .. 800
  ruler.show();
  TSeqPosControl* marker = ruler.PosMarker();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->Tag(), 1);
  EXPECT_EQ(marker->height(), 36);
  h.Seq->SetPosition(false, 300);
  ruler.PositionChanged();
  EXPECT_TRUE(marker->isVisible());
  EXPECT_EQ(marker->x(), 150);
  h.Seq->Playing = 1;
  h.Seq->SetPosition(false, 1000);
  ruler.PositionChanged();
  EXPECT_EQ(ruler.ViewStart(), 1000);  // a full page: the position lands at x 0
  EXPECT_EQ(marker->x(), 0);
  EXPECT_TRUE(marker->isVisible());
  h.Seq->Playing = 0;
  h.Seq->SetPosition(false, 300);
  ruler.PositionChanged();
  EXPECT_EQ(ruler.ViewStart(), 1000);  // stopped: no paging
  EXPECT_FALSE(marker->isVisible());
}

TEST(SongWindowBase, MarkerDragLocatesOnlyWhileStopped) {
  TSongHarness h;
  TBarViewTimeBar ruler;
  TBarViewInfoBar info;
  ruler.resize(400, 20);
  ruler.SetSequencer(h.Seq.get());
  ruler.SetInfoBar(&info);
  ruler.SetZoomX(0.5);
  ruler.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ruler));
  h.Seq->SetPosition(false, 200);
  ruler.PositionChanged();
  TSeqPosControl* marker = ruler.PosMarker();
  ASSERT_TRUE(marker->isVisible());
  ASSERT_EQ(marker->x(), 100);
  QTest::mousePress(marker, Qt::LeftButton, {}, QPoint(2, 20));
  QTest::mouseMove(marker, QPoint(12, 20));
  EXPECT_EQ(h.Seq->SongPosition(), 220);  // 10 pixels of 2 ticks
  EXPECT_EQ(marker->x(), 110);            // the marker moves with it
  EXPECT_EQ(info.PositionText(), "1:02:104");  // the info bar follows the mouse: view x 112 is tick 224
  QTest::mouseMove(marker, QPoint(12, 20));  // ten pixels more: the marker moved under the mouse
  EXPECT_EQ(h.Seq->SongPosition(), 240);
  QTest::mouseRelease(marker, Qt::LeftButton, {}, QPoint(12, 20));
  EXPECT_FALSE(marker->Dragging());
  h.Seq->Playing = 1;
  QTest::mousePress(marker, Qt::LeftButton, {}, QPoint(2, 20));
  QTest::mouseMove(marker, QPoint(30, 20));
  QTest::mouseRelease(marker, Qt::LeftButton, {}, QPoint(30, 20));
  h.Seq->Playing = 0;
  EXPECT_EQ(h.Seq->SongPosition(), 240);  // playing: the drag does nothing
}

TEST(SongWindowBase, ToolbarSetsTheEditModeOfItsViews) {
  TSongHarness h;
  TSequencerTrack* track = h.AddTrack(ttMidi, 1, 0);
  TTrackClip* clip = h.AddClip(track, 0, {{0, 60, 100, 120}});
  TBarViewToolbar bar;
  TTestPane pane;
  bar.resize(200, 30);
  bar.View1 = &pane;
  bar.SetSequencer(h.Seq.get());
  bar.SetClipNumber(clip->ClipId + 1000);
  bar.UpdateToolState();
  for (TQuickToolButton* b : {bar.DrawButton, bar.LineButton, bar.DeleteButton, bar.SelectButton})
    EXPECT_FALSE(b->isEnabled());  // no clip: nothing to edit
  bar.SetClipNumber(clip->ClipId);
  bar.UpdateToolState();
  bar.show();
  struct Case {
    TQuickToolButton* button;
    int32_t mode;
  } cases[] = {{bar.LineButton, emLine}, {bar.DeleteButton, emErase}, {bar.SelectButton, emSelect},
               {bar.DrawButton, emDraw}};
  for (const Case& c : cases) {
    ASSERT_TRUE(c.button->isEnabled());
    QTest::mouseClick(c.button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(bar.EditMode(), c.mode);
    EXPECT_EQ(pane.EditMode(), c.mode);
    for (TQuickToolButton* b : {bar.DrawButton, bar.LineButton, bar.DeleteButton, bar.SelectButton})
      EXPECT_EQ(b->Flat(), b == c.button);
  }
  // The buttons sit side by side in the toolbar's height.
  EXPECT_EQ(bar.DrawButton->geometry(), QRect(2, 0, 34, 30));
  EXPECT_EQ(bar.LineButton->geometry(), QRect(36, 0, 30, 30));
  EXPECT_EQ(bar.DeleteButton->geometry(), QRect(66, 0, 34, 30));
  EXPECT_EQ(bar.SelectButton->geometry(), QRect(100, 0, 30, 30));
}

TEST(SongWindowBase, InfoBarWrapsOnlyTheValueText) {
  TBarViewInfoBar info;
  info.resize(80, 80);
  EXPECT_EQ(info.PositionText(), "0:00:000");
  EXPECT_EQ(info.ValueText(), ".0.");
  EXPECT_FALSE(info.ValueWraps());
  QImage shortText = Render(info);
  info.SetValueText("a value text far wider than the bar");
  EXPECT_TRUE(info.ValueWraps());
  QImage wrapped = Render(info);
  // Ink in the lower half appears only once the value wraps onto more lines.
  auto inkBelow = [](const QImage& img, int y0) {
    QColor bg = img.pixelColor(img.width() - 1, img.height() - 1);
    for (int y = y0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) != bg) return true;
    return false;
  };
  EXPECT_FALSE(inkBelow(shortText, 45));
  EXPECT_TRUE(inkBelow(wrapped, 45));
}
