// The event grid and its window over a real sequencer: rows, messages,
// painted colours, and the insert and delete commands.
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "arrangement/EditGuard.h"
#include "arrangement/WholeSequence.h"
#include "base/UndoManager.h"
#include "engine/AudioLock.h"
#include "sequencer/EditCommands.h"
#include "sequencer/EditDialogs.h"
#include "sequencer/SeqTestSupport.h"
#include "views/gui/EventTableWindow.h"
#include "views/gui/SequencerGrid.h"

namespace {

// Counts the grid's two notifications. DataChanged still calls the base, so the rows follow the
// song; PositionChanged stops at the counter.
class TCountingGrid : public TSeqEventGrid {
 public:
  int Data = 0, Position = 0;
  void DataChanged() override {
    ++Data;
    TSeqEventGrid::DataChanged();
  }
  void PositionChanged() override { ++Position; }
};

// Each test gets a clip at tick 1920 with two notes of 48 ticks, which make four events at clip
// times 60, 108, 240 and 288. The grid finds the clip by its number, 31, so the id is set before
// the grid is told to look.
class EventGridWidget : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-eventgridw-XXXXXX";
    // mkdtemp writes the unique name into its argument, which is why the template is a local
    // array.
    Dir = ::mkdtemp(tmpl);
    Song.Seq->UndoManager->SetFolder(Dir);
    Track = Song.AddTrack(TTrackType{}, 1, 0);
    Clip = Song.AddClip(Track, 1920, {{60, 60, 100, 48}, {240, 64, 90, 48}});
    Clip->ClipId = 31;
    Song.Seq->RecalcTempoMap();
    Grid.resize(700, 300);
    Grid.SetSequencer(Song.Seq.get());
    Grid.SetClipNumber(31);
    Grid.ClipAssigned();
  }
  void TearDown() override {
    // Tests install a lambda that refers to a local TEditCommands; dropping it here keeps the next
    // test from calling into a dead object.
    SetEventGridEditCommands(nullptr);
    // The undo manager is emptied while the folder it was given still exists.
    Song.Seq->UndoManager->Clear();
    std::filesystem::remove_all(Dir);
  }
  // The saved form of the whole song, so comparing two results covers everything that is saved,
  // not just the clip.
  std::vector<uint8_t> Bytes() {
    TMemoryStream m;
    SaveWholeSequence(*Song.Seq->TrackMaster, *Song.Seq, m);
    return m.Bytes();
  }
  TSongHarness Song;
  std::string Dir;
  TSequencerTrack* Track = nullptr;
  TTrackClip* Clip = nullptr;
  // Declared after Song, so the grid is destroyed before the sequencer it points to.
  TCountingGrid Grid;
};

TEST_F(EventGridWidget, ListsEveryEventWithAHeaderRow) {
  // Two notes and their note-offs.
  EXPECT_EQ(Grid.RowCount(), 5);
  EXPECT_EQ(Grid.model()->rowCount(), 4);
  EXPECT_EQ(Grid.model()->headerData(2, Qt::Horizontal).toString(), "Bar:Beat:Tick");
  // Positions are shown in song time: 1920 + 60 = 1980 ticks, which is four bars of 480 and 60
  // ticks more.
  EXPECT_EQ(Grid.model()->data(Grid.model()->index(0, 2)).toString(), "005:01:060");
  EXPECT_EQ(Grid.SelectedRow(), 0);
  // Row 0 is the header and has no event; row r shows event r - 1.
  EXPECT_EQ(Grid.GetSelectedEvent(), nullptr);
}

TEST_F(EventGridWidget, SongMessagesArriveOnceAndRefreshTheRows) {
  Grid.SetSequencer(Song.Seq.get());  // the same sequencer again: still one entry
  // Delivers what the setup has posted, so the counters start from zero with an empty queue.
  DeliverPostsToGui();
  Grid.Data = Grid.Position = 0;
  {
    TEditScope edit(*Song.Seq->EditGuard);
    Clip->Pattern->Clear();
  }
  Song.Seq->PostToAll(WM_SEQ_POSITION, 0);
  DeliverPostsToGui();
  // Only a lower bound, since the edit may notify more than once; the single post below is counted
  // exactly.
  EXPECT_GE(Grid.Data, 1);  // the edit notified the views
  const int data = Grid.Data;
  Song.Seq->PostToAll(WM_SEQ_DATA, 0);
  DeliverPostsToGui();
  // A sequencer that held the grid twice would raise this by two.
  EXPECT_EQ(Grid.Data, data + 1);
  EXPECT_EQ(Grid.Position, 1);
  EXPECT_EQ(Grid.RowCount(), 1);
}

TEST_F(EventGridWidget, CellsPaintInTheirColours) {
  Grid.show();
  Grid.SelectRow(2);
  ASSERT_EQ(Grid.SelectedRow(), 2);
  const QImage img = Grid.grab().toImage();
  // Samples a cell at mid-width and three pixels above its bottom edge, clear of the border line.
  // Cell positions are relative to the viewport, so mapTo shifts them into the grabbed image,
  // which includes the header.
  auto at = [&](int column, int row) {
    // Row 0 is the header; rows below it are the table's rows.
    const int x = Grid.columnViewportPosition(column) + Grid.columnWidth(column) / 2 +
                  Grid.viewport()->mapTo(&Grid, QPoint(0, 0)).x();
    const int y = row == 0 ? Grid.horizontalHeader()->height() - 3
                           : Grid.rowViewportPosition(row - 1) + Grid.viewport()->mapTo(&Grid, QPoint(0, 0)).y() +
                                 Grid.rowHeight(row - 1) - 3;
    return img.pixelColor(x, y);
  };
  EXPECT_EQ(at(3, 0), QColor(200, 200, 200));  // header
  EXPECT_EQ(at(0, 1), QColor(200, 200, 200));  // track column
  EXPECT_EQ(at(3, 1), QColor(250, 250, 250));  // plain cell
  EXPECT_EQ(at(Grid.currentIndex().column(), 2), QColor(0, 60, 128));  // the selected cell
}

TEST_F(EventGridWidget, PaintedCellHasItsBorderAndLeavesTheEvent) {
  QImage img(60, 20, QImage::Format_RGB32);
  // A colour the grid does not use, so an unpainted pixel cannot pass for a border.
  img.fill(Qt::magenta);
  {
    // The inner block ends the painter before the image is read.
    QPainter p(&img);
    // Painting turns the clip time into a song position; repeating it would show any change
    // written back to the event, whose time must stay 60.
    for (int i = 0; i < 50; ++i) Grid.PaintCell(p, 2, 1, QRect(0, 0, 60, 20), false);
  }
  EXPECT_EQ(img.pixelColor(30, 0), QColor(Qt::white));          // top edge: light
  EXPECT_EQ(img.pixelColor(59, 10), QColor(140, 140, 140));    // right edge: dark
  EXPECT_EQ(img.pixelColor(30, 19), QColor(140, 140, 140));    // bottom edge: dark
  EXPECT_EQ(Clip->Pattern->GetEvent(0)->Time, 60);
}

TEST_F(EventGridWidget, DeleteNeedsASelectedEvent) {
  const auto before = Bytes();
  // The header row is selected at this point, so there is no event to delete and the song must
  // stay identical.
  Grid.DeleteSelectedEvent();
  EXPECT_EQ(Bytes(), before);
  Grid.SelectRow(3);  // the second note
  Grid.DeleteSelectedEvent();
  // Deleting the note-on takes its note-off along, so four events become two.
  EXPECT_EQ(Clip->Pattern->Count(), 2);
  EXPECT_EQ(Grid.RowCount(), 3);
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(Bytes(), before);
}

TEST_F(EventGridWidget, InsertGoesToTheSelectedEventOrTheClipStart) {
  ASSERT_EQ(Clip->GetStart(), 1920);
  TEditCommands commands(*Song.Seq);
  SetEventGridEditCommands([&](TSequencer&) { return &commands; });
  // The dialog keeps the position the grid passes in (a note there).
  Song.Ui->QueueDialogEdit<TEditEventFields>([](TEditEventFields&) {});
  Grid.InsertEventAt();
  // A new note adds two events, on and off, so four become six, plus the header row.
  ASSERT_EQ(Clip->Pattern->Count(), 6);
  EXPECT_EQ(Grid.RowCount(), 7);
  // With no event selected the note goes to the clip start; event times count from there, so 0
  // means song tick 1920.
  EXPECT_EQ(Clip->Pattern->GetEvent(0)->Time, 0);
  // The insert has moved the rows, so the note at 240 is searched for by time rather than by a
  // fixed row.
  for (int row = 1; row < Grid.RowCount(); ++row)
    if (Grid.GetEvent(row - 1)->Time == 240) Grid.SelectRow(row);
  ASSERT_EQ(Grid.GetSelectedEvent()->Time, 240);
  Song.Ui->QueueDialogEdit<TEditEventFields>([](TEditEventFields&) {});
  Grid.InsertEventAt();
  int at240 = 0;
  // Counts note-ons only (0x90), so a note-off at the same tick would not be mistaken for the new
  // note.
  for (int i = 0; i < Clip->Pattern->Count(); ++i)
    if (Clip->Pattern->GetEvent(i)->Time == 240 && Clip->Pattern->GetEvent(i)->EventType == 0x90) ++at240;
  EXPECT_EQ(at240, 2);
  // A cancelled dialog still refreshes and changes nothing.
  const auto before = Bytes();
  Song.Ui->QueueDialogCancel<TEditEventFields>();
  Grid.InsertEventAt();
  EXPECT_EQ(Bytes(), before);
}

TEST_F(EventGridWidget, WindowOpensOncePerClipAndDisablesMissingCommands) {
  TAForm_EventTable* w = ShowClipEventTable(*Song.Seq, *Clip);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ShowClipEventTable(*Song.Seq, *Clip), w);
  EXPECT_EQ(w->windowTitle(), "Events");
  EXPECT_EQ(w->SG_Events->RowCount(), 5);
  // The menu state is worked out on this call, so it is repeated after each change of selection or
  // commands.
  w->UpdateMenu();
  EXPECT_FALSE(w->InsertNewEvent1->isEnabled());
  EXPECT_FALSE(w->EditEvent1->isEnabled());
  EXPECT_FALSE(w->miDeleteEvent1->isEnabled());
  w->SG_Events->SelectRow(1);
  w->UpdateMenu();
  // Delete needs just a selected event, while the SysEx insert stays off until edit commands are
  // installed.
  EXPECT_TRUE(w->miDeleteEvent1->isEnabled());
  EXPECT_FALSE(w->miInsertSysXEvent1->isEnabled());
  TEditCommands commands(*Song.Seq);
  SetEventGridEditCommands([&](TSequencer&) { return &commands; });
  w->UpdateMenu();
  EXPECT_TRUE(w->InsertNewEvent1->isEnabled());
  EXPECT_TRUE(w->EditEvent1->isEnabled());
  EXPECT_TRUE(w->miInsertSysXEvent1->isEnabled());
  EXPECT_FALSE(w->InsertProgramChange1->isEnabled());  // its dialog is not installed
  CloseClipEventTable(*Song.Seq, 31);
  // No event loop runs here, so a deferred delete of the closed window has to be delivered by hand
  // before the lookup.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FindClipEventTable(*Song.Seq, 31), nullptr);

  TTrackClip* empty = Song.AddClip(Track, 0, {});
  empty->ClipId = 32;
  // A clip without events gets no window, so callers must be ready for null.
  EXPECT_EQ(ShowClipEventTable(*Song.Seq, *empty), nullptr);
}

}  // namespace
