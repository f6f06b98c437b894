// The sequencer window showing its song's arrangement, offscreen: mouse edits
// through real Qt events, the popup, the play cursor's repaints and the theme.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTimer>
#include <QPaintEvent>
#include <QPointer>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "SongWindowsFixture.h"
#include "arrangement/ArrangerDialogs.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/WholeSequence.h"
#include "arrangement/gui/ArrangementPainter.h"
#include "base/Streams.h"
#include "base/UndoManager.h"
#include "song/TrackList.h"
#include "ui/SeqTheme.h"
#include "views/gui/ArrangementWindowAdapter.h"
#include "views/gui/SequencerWindows.h"

namespace {

// Records the rectangles of every paint event of a widget.
class TPaintSpy : public QObject {
 public:
  // Rectangles pile up over successive paint events until a test clears the list.
  std::vector<QRect> Rects;
  // Walking the region keeps separate strips apart, where the event's bounding rectangle would
  // join two distant columns into one wide area. Returning false lets the widget go on to paint
  // itself.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint)
      for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) Rects.push_back(r);
    return false;
  }
};

// Finds a menu item by its captions from the top level down. The path is taken by value because
// each level removes its head before recursing, and it must not be empty. The first item with a
// matching caption decides the result, even if a later one has the same caption. The returned
// pointer refers into the caller's menu, so it lasts only as long as that menu does.
const TMenuItem* ItemAt(const std::vector<TMenuItem>& items, std::vector<std::string> path) {
  for (const TMenuItem& it : items) {
    if (it.Caption != path.front()) continue;
    if (path.size() == 1) return &it;
    path.erase(path.begin());
    return ItemAt(it.SubItems, path);
  }
  return nullptr;
}

// Gives each test a shown sequencer window with an arrangement, plus direct pointers to its
// adapter and track master. Tests send mouse events to Area() and read positions from Tm->Lay, so
// a click lands where the last layout put a clip, not at a fixed pixel.
class ArrangementWindow : public SongWindowsFixture {
 protected:
  void SetUp() override {
    SongWindowsFixture::SetUp();
    // The window hooks are shared by the whole process, so they are copied before the arrangement
    // window installs itself and put back in TearDown.
    Saved = SequencerWindowHooks();
    InstallArrangementWindow();
    Song.Seq->UndoManager->SetFolder(Dir);
    Window = Windows->SequencerWindow(*Song.Seq);
    Window->resize(1200, 700);
    Window->show();
    // Pending show and resize events have to run before the tests read the layout and the painter.
    Settle();
    Adapter = TArrangementWindow::Of(*Window);
    ASSERT_NE(Adapter, nullptr);
    Tm = Song.Seq->TrackMaster.get();
  }
  // The chooser goes first because a test's lambda may hold references to locals that no longer
  // exist. The saved hooks go back last, after the arrangement window has been uninstalled, so
  // that its uninstalling can't overwrite them.
  void TearDown() override {
    TArrangementWindow::PopupChooser() = nullptr;
    Song.Seq->UndoManager->Clear();
    SongWindowsFixture::TearDown();
    InstallArrangementWindow(nullptr);
    SequencerWindowHooks() = Saved;
  }
  void Settle() {
    Pump();
    QApplication::processEvents();
  }
  QWidget* Area() { return Window->ClientArea(); }
  // Reads the box from the latest layout, so it has to be asked again after an edit or a new
  // Layout. A clip without a box records a failure but lets the test continue with a default
  // rectangle, which is why several tests assert that the result is not empty.
  TArrRect BoxOf(const TTrackClip* c) {
    for (const TArrClipBox& b : Tm->Lay.Clips)
      if (b.Clip == c) return b.Full;
    ADD_FAILURE() << "clip not drawn";
    return {};
  }
  // Serialises the whole sequence, so two results can be compared to show that an undo restored
  // everything that is saved, not just the field under test.
  std::vector<uint8_t> Bytes() {
    TMemoryStream m;
    SaveWholeSequence(*Tm, *Song.Seq, m);
    return m.Bytes();
  }

  TSequencerWindowHooks Saved;
  TAForm_Sequencer* Window = nullptr;
  TArrangementWindow* Adapter = nullptr;
  TTrackMaster* Tm = nullptr;
};

TEST_F(ArrangementWindow, IsTheTrackMastersWindowAndPaintsThroughThePainter) {
  EXPECT_EQ(Tm->ArrangerWindow, Adapter);
  EXPECT_EQ(Tm->Lay.Bounds.Width(), Area()->width());
  // Grabbing renders the widget, so at least one full paint has taken place before the counter is
  // read.
  const QImage shot = Area()->grab().toImage();
  EXPECT_GE(Adapter->Painter().FullPaints, 1);
  // The window shows the back buffer: a clip's middle has the clip's fill.
  const TArrRect b = BoxOf(ClipB);
  ASSERT_FALSE(b.IsEmpty());
  EXPECT_EQ(shot.pixelColor(b.Right - 3, b.Bottom - 3), Adapter->Painter().BackBuffer().pixelColor(b.Right - 3, b.Bottom - 3));
  QDir().mkpath(ZARVO_TEST_OUTPUT);
  EXPECT_TRUE(shot.save(QString(ZARVO_TEST_OUTPUT) + "/arrangement_window.png"));
  // Leaving the song forgets the window.
  Windows->SequencerGoing(*Song.Seq);
  // The check goes through Tm because Window and Adapter belong to the song's window, which has
  // just been told to go.
  EXPECT_EQ(Tm->ArrangerWindow, nullptr);
}

// The tool bar's buttons show their pictures; a switched-on button shows its active one.
TEST_F(ArrangementWindow, ToolButtonsShowTheirPicturesAndTheActiveFace) {
  // Cuts one button out of the painter's back buffer and returns both its distinct colours and the
  // picture. The colours tell a drawn icon from a flat face, and the picture lets two states of
  // one button be compared.
  auto colours = [&](int index) {
    const TArrRect& r = Tm->Lay.ToolButtons[static_cast<size_t>(index)];
    const QImage part = Adapter->Painter().BackBuffer().copy(r.Left, r.Top, r.Width(), r.Bottom - r.Top);
    std::set<QRgb> seen;
    for (int y = 0; y < part.height(); ++y)
      for (int x = 0; x < part.width(); ++x) seen.insert(part.pixel(x, y));
    return std::make_pair(seen, part);
  };
  for (int i = 0; i < 12; ++i) EXPECT_GT(colours(i).first.size(), 3u) << "button " << i;  // more than a flat face
  const QImage before = colours(1).second;
  // Switching to the other of modes 0 and 1 changes the state whichever one the window started in.
  Tm->SetSelectMode(Tm->SelectMode == 1 ? 0 : 1);
  // Rendering directly refreshes the back buffer at once, with no wait for a paint event.
  Adapter->Painter().Render(Area()->width(), Area()->height());
  EXPECT_NE(colours(1).second, before);
}

TEST_F(ArrangementWindow, MouseDragsAClipOneBarInOneUndoStep) {
  // Four quarter notes, one bar of 4/4.
  const int32_t bar = Song.Seq->TPQN * 4;
  const TArrRect box = BoxOf(ClipB);
  ASSERT_FALSE(box.IsEmpty());
  const QPoint from((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
  QTest::mouseMove(Area(), from);
  // The clip is selected by a click of its own before the snapshot is taken, so that the later
  // comparison is about the drag and not about the selection.
  QTest::mouseClick(Area(), Qt::LeftButton, {}, from);
  Settle();
  ASSERT_TRUE(ClipB->Selected);
  const int64_t start = ClipB->GetStart();
  const auto before = Bytes();
  // Dropping earlier steps makes the count of 1 below belong to the drag alone.
  Song.Seq->UndoManager->Clear();
  // The distance comes from the view's own tick mapping, so the drag is one bar long at whatever
  // zoom the window opened with.
  const int dx = Tm->TickToX(static_cast<int32_t>(start + bar)) - Tm->TickToX(static_cast<int32_t>(start));
  const QPoint to(from.x() + dx, from.y());
  QTest::mousePress(Area(), Qt::LeftButton, {}, from);
  // The stop halfway makes the drag take two moves, which must still end up as a single undo step.
  QTest::mouseMove(Area(), QPoint(from.x() + dx / 2, from.y()));
  QTest::mouseMove(Area(), to);
  QTest::mouseRelease(Area(), Qt::LeftButton, {}, to);
  Settle();
  auto& undo = *Song.Seq->UndoManager;
  ASSERT_EQ(undo.Count(), 1) << Adapter->StatusText().toStdString();
  EXPECT_EQ(undo.GetStep(undo.CurrentIndex)->Caption, "Drag Clip/s");
  EXPECT_EQ(ClipB->GetStart(), start + bar);
  EXPECT_EQ(ClipA->GetStart(), 0);
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(Bytes(), before);
}

TEST_F(ArrangementWindow, PopupInsertTrackAddsOneTrack) {
  std::vector<TMenuData> shown;
  // The chooser stands in for showing the menu: it gets the menu's data and returns the chosen
  // item's tag, or -1 for a dismissed popup. No popup loop has to be driven, and a missing item
  // counts as dismissed.
  TArrangementWindow::PopupChooser() = [&](const TMenuData& m) {
    shown.push_back(m);
    const TMenuItem* it = ItemAt(m.Items, {"Track", "Insert Track"});
    return it ? it->Tag : -1;
  };
  const TArrRect box = BoxOf(ClipB);
  // 40 pixels past the clip's right edge at its middle height, which is still in its lane but off
  // the clip.
  const QPoint at(box.Right + 40, (box.Top + box.Bottom) / 2);
  const int tracks = Song.Seq->Tracks->Count();
  QTest::mouseMove(Area(), at);
  QTest::mouseClick(Area(), Qt::RightButton, {}, at);
  Settle();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(Song.Seq->Tracks->Count(), tracks + 1);
  // Dismissed: nothing changes.
  TArrangementWindow::PopupChooser() = [&](const TMenuData&) { return -1; };
  QTest::mouseClick(Area(), Qt::RightButton, {}, at);
  Settle();
  EXPECT_EQ(Song.Seq->Tracks->Count(), tracks + 1);
}

TEST_F(ArrangementWindow, PlayCursorMovesRepaintTwoColumnsAndPagesRepaintAll) {
  TPaintSpy spy;
  Area()->installEventFilter(&spy);
  // The cases run in order and build on each other, each one starting with the cursor where the
  // one before left it.
  const TArrRect clips = Tm->Lay.ClipArea;
  struct Case {
    const char* What;
    int32_t X;  // where the cursor goes
    bool Paged;
  } cases[] = {
      {"within the page", clips.Left + clips.Width() / 4, false},
      {"further within", clips.Left + clips.Width() / 2, false},
      {"near the right edge", clips.Right - 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    spy.Rects.clear();
    const int full = Adapter->Painter().FullPaints;
    // The old column has to be read before the move, since PositionChanged replaces CursorX.
    const int32_t oldX = Tm->CursorX;
    const QImage before = Adapter->Painter().Composed();
    // XToTick turns the wanted pixel into a song position, so the cursor moves as it would in
    // playback.
    Song.Seq->PlayPosition->Ticks = Tm->XToTick(c.X);
    Window->PositionChanged();
    Settle();
    ASSERT_FALSE(spy.Rects.empty());
    // Near the right edge the view turns the page and the whole picture changes. One more full
    // paint is expected, and the column checks below don't apply.
    if (c.Paged) {
      EXPECT_EQ(Adapter->Painter().FullPaints, full + 1);
      continue;
    }
    // Within a page the counter must stand still: the cursor is moved by repainting its old and
    // new columns, without rendering the arrangement again.
    EXPECT_EQ(Adapter->Painter().FullPaints, full);
    QRegion columns;
    for (const QRect& r : spy.Rects) {
      EXPECT_EQ(r.width(), 1);
      EXPECT_TRUE(r.x() == oldX || r.x() == Tm->CursorX) << r.x();
      columns += r;
    }
    // Painting just those columns over what was shown gives the whole picture
    // with the cursor moved, pixel for pixel.
    QImage shown = before;
    // QWidget::render places the region's top left corner at the given offset, so passing that
    // same corner keeps the columns where they are in the window. Leaving out DrawWindowBackground
    // keeps the background from being filled in first.
    Area()->render(&shown, columns.boundingRect().topLeft(), columns, QWidget::DrawChildren);
    EXPECT_EQ(shown, Adapter->Painter().Composed());
  }
  Area()->removeEventFilter(&spy);
}

TEST_F(ArrangementWindow, ThemeColoursThePaletteAndFollowsItsChanges) {
  TSeqTheme theme("");
  InstallArrangementWindow(&theme);
  // Windows made after the theme was set take it too.
  Windows->SequencerGoing(*Song.Seq);
  // The fixture's Window and Adapter are replaced here, because the ones from SetUp belong to the
  // window that has just gone.
  Window = Windows->SequencerWindow(*Song.Seq);
  Settle();
  Adapter = TArrangementWindow::Of(*Window);
  ASSERT_NE(Adapter, nullptr);
  EXPECT_EQ(Adapter->Painter().Palette.Clip, ArrangementPaletteFromTheme(theme).Clip);
  // Each row pairs a theme field with the palette colour it feeds. A TColor holds red in its
  // lowest byte and blue in its third, so 0x102030 becomes red 0x30, green 0x20, blue 0x10.
  struct Case {
    TColor TSeqTheme::*Field;
    QColor TArrPalette::*Colour;
    TColor Value;
    QColor Expected;
  } cases[] = {
      {&TSeqTheme::ClipBg, &TArrPalette::Clip, 0x0000FF, QColor(0xFF, 0, 0)},
      {&TSeqTheme::TrackBg, &TArrPalette::Lane, 0x00FF00, QColor(0, 0xFF, 0)},
      {&TSeqTheme::MuteBtn, &TArrPalette::Muted, 0x102030, QColor(0x30, 0x20, 0x10)},
      {&TSeqTheme::TracksCmdBg, &TArrPalette::TrackList, 0xFF0000, QColor(0, 0, 0xFF)},
  };
  for (const Case& c : cases) {
    theme.Set(c.Field, c.Value);
    // Nothing is pumped between the set and the check, so the theme has to reach the painter's
    // palette within Set itself.
    EXPECT_EQ(Adapter->Painter().Palette.*c.Colour, c.Expected) << c.Value;
  }
  // The theme is a local of this test, so the installed window must let go of it before it is
  // destroyed; TearDown would be too late.
  InstallArrangementWindow(nullptr);
}

}  // namespace

// A double click on a clip opens that clip's editor in either selection mode;
// off the clips it opens the first selected clip.
TEST_F(ArrangementWindow, DoubleClickOpensTheClipsEditorInEitherMode) {
  struct Case {
    const char* Name;
    uint8_t Mode;
    bool OnClip;  // on clip B, else on the empty lane after it with clip A selected
    bool OpensA, OpensB;
  } cases[] = {
      {"drag mode, on the clip", 1, true, false, true},
      {"range mode, on the clip", 0, true, false, true},
      {"range mode, off the clips", 0, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The loop runs over a copy because closing an editor may change the list, and QPointer turns
    // null if an editor is deleted before its turn.
    for (TAForm_ClipEditor* e : std::vector<QPointer<TAForm_ClipEditor>>(Windows->ClipEditors()))
      if (e) e->close();
    Settle();
    Tm->SetSelectMode(c.Mode);
    Tm->SelectAllClips(false);
    // The selection and mode have just changed, so the layout is redone before the clip's box is
    // read.
    Tm->Layout();
    const TArrRect box = BoxOf(ClipB);
    ASSERT_FALSE(box.IsEmpty());
    const int y = (box.Top + box.Bottom) / 2;
    const QPoint at(c.OnClip ? (box.Left + box.Right) / 2 : box.Right + 40, y);
    // A point outside the widget would hit nothing and make the case meaningless.
    ASSERT_LT(at.x(), Area()->width());
    if (!c.OnClip) {
      ClipA->SetSelected(true);
      // SelectedClips is a separate list, so it is collected again after the clip's own flag is
      // set.
      Tm->CollectSelectedClips(Tm->SelectedClips);
    }
    QTest::mouseMove(Area(), at);
    QTest::mouseDClick(Area(), Qt::LeftButton, {}, at);
    Settle();
    EXPECT_EQ(Windows->FindClipEditor(*Song.Seq, ClipA->ClipId) != nullptr, c.OpensA);
    EXPECT_EQ(Windows->FindClipEditor(*Song.Seq, ClipB->ClipId) != nullptr, c.OpensB);
    EXPECT_EQ(ClipB->GetStart(), 1920) << "the double click moved the clip";
  }
}

// Commands whose dialogs are not built show disabled and say so; the others stay as they were.
TEST_F(ArrangementWindow, PopupCommandsWithoutTheirDialogAreDisabledWithATip) {
  std::vector<std::type_index> asked;
  // Answers as if the new clip dialog alone were built, and notes each dialog the popup asks
  // about.
  TArrangementWindow::DialogAvailability() = [&](std::type_index dialog) {
    asked.push_back(dialog);
    return dialog == typeid(TNewClipFields);
  };
  // Without this callback, "Select In Composer" has nothing to call.
  Tm->ShowComposer = nullptr;
  struct TSeen { bool Enabled; QString Tip; };
  std::map<QString, TSeen> seen;  // the top level of the popup, by caption
  // The timer may fire while the click is still being delivered, before the popup
  // shows: it looks again until the popup is there.
  int tries = 0;
  // No chooser is set here, so the right click opens a real menu. This callback reads the menu
  // from inside the event loop and closes it so that the click can return. It copies the captions
  // and states, which the checks use after the menu has closed, and gives up after 2000 tries if
  // no popup turns up.
  std::function<void()> look = [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      if (++tries < 2000) QTimer::singleShot(1, look);
      return;
    }
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) seen[a->text()] = {a->isEnabled(), a->statusTip()};
    menu->close();
  };
  QTimer::singleShot(0, look);
  const TArrRect box = BoxOf(ClipA);
  const QPoint at((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
  QTest::mouseMove(Area(), at);
  QTest::mouseClick(Area(), Qt::RightButton, {}, at);
  Settle();
  // The hook refers to the local list, and a failed ASSERT below would leave the test early, so it
  // is reset before the checks.
  TArrangementWindow::DialogAvailability() = nullptr;
  ASSERT_FALSE(seen.empty());
  for (const char* caption : {"Clip Properties ...", "Select In Composer"}) {
    ASSERT_TRUE(seen.count(caption)) << caption;
    EXPECT_FALSE(seen[caption].Enabled) << caption;
    EXPECT_TRUE(seen[caption].Tip.endsWith(": its window is missing here")) << caption;
  }
  ASSERT_TRUE(seen.count("New Clip ..."));
  EXPECT_TRUE(seen["New Clip ..."].Enabled);
  EXPECT_TRUE(seen["New Clip ..."].Tip.isEmpty());
  ASSERT_TRUE(seen.count("Edit Clip ..."));
  EXPECT_TRUE(seen["Edit Clip ..."].Enabled);
  // Shows that the disabled entry comes from asking about its own dialog's field type.
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::type_index(typeid(TClipPropertiesFields))), asked.end());
}
