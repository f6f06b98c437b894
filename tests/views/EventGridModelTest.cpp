// The event grid's rows for a clip at bar 5, and its delete as one undo step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "arrangement/EditGuard.h"
#include "arrangement/WholeSequence.h"
#include "base/UndoManager.h"
#include "sequencer/SeqTestSupport.h"
#include "views/EventGridModel.h"

namespace {

// Checks the event grid model over a real song with one clip, whose pattern ends up with four
// events at clip times 60, 108, 120 and 240. Row 0 is the header, so row r shows event r - 1,
// while deletes and lookups take the event index itself. The model is given the clip's id, not a
// pointer, which lets it carry on after an undo has rebuilt the clip. Each test starts with its
// own song and undo folder.
class EventGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-eventgrid-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    Song.Seq->UndoManager->SetFolder(Dir);
    Track = Song.AddTrack(TTrackType{}, 1, 3);
    Track->SetTrackId(7);
    // 120 ticks per quarter in 4/4: bar 5 starts at tick 1920, 8 s at 120 BPM.
    Clip = Song.AddClip(Track, 1920, {{60, 60, 100, 48}});
    Clip->ClipId = 4242;
    Add(120, 0xB0, 7, 100, 15);
    Add(240, 0xE0, 0, -200, 0);
    Song.Seq->RecalcTempoMap();
    Model.SetSequencer(Song.Seq.get());
    Model.SetClipNumber(4242);
  }
  void TearDown() override {
    // The undo manager uses Dir as its folder, so its steps are dropped while that folder still
    // exists.
    Song.Seq->UndoManager->Clear();
    std::filesystem::remove_all(Dir);
  }
  void Add(int32_t time, uint8_t type, int32_t d1, int32_t d2, int16_t channel) {
    TEventRecord* e = NewEvent();
    e->Time = time, e->EventType = type, e->Data1 = d1, e->Data2 = d2, e->Channel = channel;
    Clip->Pattern->AddSorted(e);
    Clip->Pattern->NotesChanged();
  }
  // The whole song in its saved form. Comparing two of these catches a change anywhere in the
  // saved data, not only in the clip under test.
  std::vector<uint8_t> Bytes() {
    TMemoryStream m;
    SaveWholeSequence(*Song.Seq->TrackMaster, *Song.Seq, m);
    return m.Bytes();
  }
  TSongHarness Song;
  std::string Dir;
  TSequencerTrack* Track = nullptr;
  TTrackClip* Clip = nullptr;
  TEventGridModel Model;
};

// Song time is the clip's start plus the event's own time. The note at 60 is tick 1980, which is
// 60 ticks into bar 5, and 16.5 quarters of half a second make 8.25 s. Channels are stored from 0
// and shown from 1, so 15 reads as 16.
TEST_F(EventGrid, RowsShowSongTimesOfAClipAtBarFive) {
  // The note's note-off is an event of the pattern too.
  ASSERT_EQ(Model.RowCount(), 5);
  const TEventRowTexts header = {"Trk", "SMPTE", "Bar:Beat:Tick", "Chn", "Kind", "Key/Number", "Value/Velocity",
                                 "Duration/Val3"};
  for (int c = 0; c < kEventGridColumnCount; ++c) EXPECT_EQ(Model.CellText(c, 0), header[static_cast<size_t>(c)]);
  const TEventRowTexts rows[] = {
      {"7", "   0:00:08.25", "005:01:060", "1", "Note On", "C 5", "100", "48"},
      {"7", "   0:00:08.45", "005:01:108", "1", "Note Off", "C 5", "0", "0"},
      {"7", "   0:00:08.50", "005:02:000", "16", "Controller", "7", "100", ""},
      {"7", "   0:00:09.00", "005:03:000", "1", "Pitch Bend", "0", "-200", "0"},
  };
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < kEventGridColumnCount; ++c)
      EXPECT_EQ(Model.CellText(c, r + 1), rows[r][static_cast<size_t>(c)]) << "row " << r + 1 << " column " << c;
  // Past the events and outside the columns: empty.
  EXPECT_EQ(Model.CellText(1, 5), "");
  EXPECT_EQ(Model.CellText(8, 1), "");
  EXPECT_EQ(Model.CellText(-1, 0), "");
}

// The texts need song time, but the event must keep its clip time of 60. If the clip's start were
// added to the event itself, repeated drawing would push it further along.
TEST_F(EventGrid, DescribingNeverMovesTheEvent) {
  const TEventRowTexts first = EventRowTexts(*Song.Seq, *Clip, *Clip->Pattern->GetEvent(0));
  for (int i = 0; i < 20; ++i) Model.CellText(2, 1);
  EXPECT_EQ(Clip->Pattern->GetEvent(0)->Time, 60);
  EXPECT_EQ(EventRowTexts(*Song.Seq, *Clip, *Clip->Pattern->GetEvent(0)), first);
}

TEST_F(EventGrid, EmptyOrMissingClipShowsTheHeaderOnly) {
  Clip->Pattern->Clear();
  EXPECT_EQ(Model.RowCount(), 1);
  EXPECT_EQ(Model.GetEvent(0), nullptr);
  // An empty clip still has a start to insert at; a missing clip has no position at all and
  // answers -1.
  EXPECT_EQ(Model.InsertPosition(1), 1920);
  TEventGridModel none;
  none.SetSequencer(Song.Seq.get());
  none.SetClipNumber(999);
  EXPECT_EQ(none.RowCount(), 1);
  EXPECT_EQ(none.InsertPosition(1), -1);
  EXPECT_FALSE(none.DeleteEvent(0));
}

// Row 3 is the controller at clip time 120, so the answer is 1920 + 120 = 2040. The header, row 5
// just past the last event and negative rows select nothing and fall back to the clip's start.
TEST_F(EventGrid, InsertGoesToTheSelectedEventOrTheClipStart) {
  struct TCase {
    int Row;
    int64_t Expected;
  } cases[] = {{0, 1920}, {1, 1980}, {2, 2028}, {3, 2040}, {4, 2160}, {5, 1920}, {-5, 1920}};
  for (const TCase& c : cases) EXPECT_EQ(Model.InsertPosition(c.Row), c.Expected) << c.Row;
}

TEST_F(EventGrid, DeleteIsOneStepThatUndoesToTheByte) {
  const auto before = Bytes();
  // Index 2 is the controller, shown in row 3. Removing it moves the pitch bend from index 3 to 2.
  ASSERT_TRUE(Model.DeleteEvent(2));
  EXPECT_EQ(Clip->Pattern->Count(), 3);
  EXPECT_EQ(Clip->Pattern->GetEvent(2)->EventType, 0xE0);
  ASSERT_EQ(Song.Seq->UndoManager->Count(), 1);
  EXPECT_EQ(static_cast<TUndoRedo*>(Song.Seq->UndoManager->Get(0))->Caption, "Delete Event");
  // From here on the fixture's Clip pointer may be stale, so the checks below ask only the song
  // and the model.
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(Bytes(), before);
  // The clip was rebuilt by the undo: the model finds it again by id.
  EXPECT_EQ(Model.RowCount(), 5);
}

TEST_F(EventGrid, DeleteOutsideTheEventsChangesNothing) {
  const auto before = Bytes();
  // Four events make 0 to 3 the valid indexes, so 4 is the first one past the end.
  for (int index : {-1, 4, 100}) EXPECT_FALSE(Model.DeleteEvent(index)) << index;
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Song.Seq->UndoManager->Count(), 0);
}

// A refusal leaves no undo step and tells the user exactly once.
TEST_F(EventGrid, DeleteWhileRecordingIsRefused) {
  const auto before = Bytes();
  Song.Seq->Playing = 1;
  Song.Seq->Recording = 1;
  EXPECT_FALSE(Model.DeleteEvent(0));
  Song.Seq->Recording = 0;
  Song.Seq->Playing = 0;
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Song.Seq->UndoManager->Count(), 0);
  EXPECT_EQ(Song.Ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
}

}  // namespace
