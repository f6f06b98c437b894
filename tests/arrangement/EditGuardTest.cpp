/*
 * Checks how guarded edits nest, what they do to a playing song and how undo restores it, using a
 * fake host that logs its calls. BeginEdit and EndEdit form pairs, and only the outermost pair
 * holds and releases the clock, resets the outputs and re-seeks the tracks. An undo step is opened
 * and closed inside such a pair; Undo and Redo then exchange the song's data through the host's
 * snapshot calls. Recording refuses edits and undo alike.
 */
#include "arrangement/EditGuard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>
#include <utility>
#include <string>

#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "song/Pattern.h"

namespace {

// A song of one pattern; the whole pattern is every kind's snapshot.
class TFakeSong : public TEditGuardHost {
 public:
  TFakeSong() : Song(std::make_unique<TPattern>()) {}
  bool IsPlaying() const override { return Playing; }
  bool IsRecording() const override { return Recording; }
  void SetHoldClock(uint8_t v) override {
    HoldClock = v;
    Note(v ? "hold the clock" : "release the clock");
  }
  void SendControllerToAll(int controller) override {
    // Controller 120 is MIDI's All Sound Off; other controllers are logged but not counted.
    if (controller == 120) ++SoundOffs;
    Note("sound off");
  }
  void BeginArrangementUpdate() override { Note("begin the update"); }
  void EndArrangementUpdate() override { Note("end the update"); }
  void RaiseOnBeginEdit() override {
    ++BeginEdits;
    Note("tell the displays of the start");
  }
  void ResetControllers() override {
    ++Resets;
    Note("reset the outputs");
  }
  void ReseekTracks() override {
    ++Reseeks;
    Note("re-seek");
  }
  void NotifyDataChanged() override { Note("tell the displays of the change"); }
  // Each step in its order, and whether the audio lock was held for it.
  void Note(const char* step) { Steps.emplace_back(step, AudioLockHeldByThisThread()); }
  std::vector<std::pair<std::string, bool>> Steps;
  void WriteSnapshot(TStream& s, int16_t) override { Song->SaveToStream(s); }
  void WriteClipSnapshot(TStream& s, TTrackClip*) override { Song->SaveToStream(s); }
  void ReadSnapshot(TStream& s, int16_t kind, bool) override {
    // Kind 99 plays the damaged snapshot. Writing it works and only reading it throws, so the
    // failure appears in Undo and not in the edit before it.
    if (kind == 99) throw EStreamError("broken");
    // Loaded into a new pattern and put in place only when complete, so a load that throws leaves
    // the old song whole. Pointers into the old pattern are dead after this.
    auto fresh = std::make_unique<TPattern>();
    fresh->LoadFromStream(s);
    Song = std::move(fresh);
  }
  std::vector<uint8_t> Bytes() {
    TMemoryStream m;
    Song->SaveToStream(m);
    return m.Bytes();
  }
  void AddNote(int32_t time, int key) {
    TEventRecord* e = NewEvent();
    e->EventType = 0x90;
    e->Time = time;
    e->Data1 = key;
    e->Data2 = 100;
    e->Length = 10;
    Song->AddSorted(e);
  }
  std::unique_ptr<TPattern> Song;
  bool Playing = false, Recording = false;
  uint8_t HoldClock = 0;
  int SoundOffs = 0, BeginEdits = 0, Resets = 0, Reseeks = 0;
};

class EditGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before any edit, since both the guard and Note use the audio lock.
    InitAudioLocks();
    char tmpl[] = "/tmp/zarvo-guard-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    Manager.SetFolder(Dir);
  }
  void TearDown() override {
    // The manager drops its steps while their folder still exists.
    Manager.Clear();
    std::filesystem::remove_all(Dir);
  }
  // One guarded edit with its undo step.
  void EditWithUndo(int16_t kind, int32_t time, int key) {
    TEditScope scope(Guard);
    // The scope tests false when the guard refuses the edit. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_TRUE(scope);
    TUndoRedo* step = Guard.BeginUndo("Insert Event", kind);
    Song.AddNote(time, key);
    // The step is closed before the scope ends the edit around it.
    Guard.EndUndo(step);
  }
  ScopedHeadlessUi Ui;
  std::string Dir;
  TFakeSong Song;
  TUndoManager Manager;
  // Built from Song and Manager, so it must stay declared below both: members are constructed in
  // this order and destroyed in reverse.
  TEditGuard Guard{Song, Manager};
};

TEST_F(EditGuardTest, NestedEditsDuringPlaybackHoldTheClockOnce) {
  Song.Playing = true;
  ASSERT_TRUE(Guard.BeginEdit());
  ASSERT_TRUE(Guard.BeginEdit());
  EXPECT_EQ(Song.SoundOffs, 1);
  EXPECT_EQ(Song.BeginEdits, 1);
  EXPECT_EQ(Song.HoldClock, 1);
  // EndEdit returns true only when it closes the outermost level. The inner call returns false and
  // leaves the clock held.
  EXPECT_FALSE(Guard.EndEdit());
  EXPECT_EQ(Song.HoldClock, 1);
  EXPECT_TRUE(Guard.EndEdit());
  EXPECT_EQ(Song.HoldClock, 0);
  EXPECT_EQ(Song.Reseeks, 1);
  EXPECT_EQ(Song.Resets, 1);
}

// While the song plays every GUI-thread hold of the audio lock may silence a
// slice: each end of an edit is one hold, and the displays hear of the edit
// with the lock free.
TEST_F(EditGuardTest, EachEndOfAnEditWhilePlayingIsOneHoldOfTheAudioLock) {
  Song.Playing = true;
  // Clears the count so that only the holds of the next call are seen; it is cleared again between
  // the two ends.
  ResetThisThreadAudioLockHolds();
  ASSERT_TRUE(Guard.BeginEdit());
  EXPECT_EQ(ThisThreadAudioLockHolds().Holds, 1u);
  ResetThisThreadAudioLockHolds();
  EXPECT_TRUE(Guard.EndEdit());
  EXPECT_EQ(ThisThreadAudioLockHolds().Holds, 1u);
  // The first four entries come from BeginEdit, the other five from EndEdit. The clock is released
  // only after the outputs are reset and the tracks re-sought, so playback resumes on the changed
  // song.
  const std::vector<std::pair<std::string, bool>> want{
      {"hold the clock", true},    {"sound off", true},        {"begin the update", true},
      {"tell the displays of the start", false},               {"reset the outputs", true},
      {"end the update", true},    {"re-seek", true},          {"release the clock", true},
      {"tell the displays of the change", false}};
  EXPECT_EQ(Song.Steps, want);
}

TEST_F(EditGuardTest, EndEditWithoutBeginStillClosesOutermostLevel) {
  EXPECT_TRUE(Guard.EndEdit());
  // The nesting count stays at zero instead of going below it, so a later BeginEdit is still an
  // outermost one.
  EXPECT_EQ(Guard.NestCount(), 0);
  EXPECT_EQ(Song.Resets, 1);
}

TEST_F(EditGuardTest, RecordingRefusesEditsAndUndo) {
  // Made before recording starts, so that Undo has a step it could take back and is refused
  // because of the recording.
  EditWithUndo(68, 0, 60);
  Song.Playing = Song.Recording = true;
  auto before = Song.Bytes();
  EXPECT_FALSE(Guard.BeginEdit());
  EXPECT_FALSE(Guard.Undo());
  EXPECT_EQ(Guard.NestCount(), 0);
  EXPECT_EQ(Song.Bytes(), before);
  // Still on the only step, so nothing was undone. The two messages below come from BeginEdit and
  // Undo, one each.
  EXPECT_EQ(Manager.CurrentIndex, 0);
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Error),
            std::vector<std::string>(2, "Editing functions not available during recording !"));
}

TEST_F(EditGuardTest, UndoAndRedoRestoreTheSongBytes) {
  for (bool memory : {false, true}) {
    // The second round starts with an empty undo list and a new song, so its two undos cannot
    // reach steps of the first.
    Manager.Clear();
    Song.Song = std::make_unique<TPattern>();
    Song.AddNote(0, 50);
    auto start = Song.Bytes();
    {
      // The inner block closes this edit before the next begins. Only this step passes the memory
      // flag; the one from EditWithUndo takes the default, so the second round can mix both kinds
      // in one list.
      TEditScope scope(Guard);
      TUndoRedo* step = Guard.BeginUndo("Insert Event", ukEditEvent, memory);
      Song.AddNote(96, 62);
      Guard.EndUndo(step);
    }
    EditWithUndo(20, 192, 64);
    auto after = Song.Bytes();
    ASSERT_TRUE(Guard.Undo());
    ASSERT_TRUE(Guard.Undo());
    EXPECT_EQ(Song.Bytes(), start);
    ASSERT_TRUE(Guard.Redo());
    ASSERT_TRUE(Guard.Redo());
    EXPECT_EQ(Song.Bytes(), after);
    EXPECT_EQ(Guard.NestCount(), 0);
  }
  // Both steps are already redone, so a further Redo changes nothing and says so.
  EXPECT_FALSE(Guard.Redo());
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{"Nothing to redo"});
}

TEST_F(EditGuardTest, FailedRestoreIsReportedAndClosesTheGuard) {
  EditWithUndo(99, 0, 60);
  try {
    Guard.Undo();
    FAIL() << "no error";
  } catch (const EUndoRestoreError& e) {
    EXPECT_STREQ(e.what(), "A formatting error occurred. Sorry for the inconvenience. You may need to save and restart.");
  }
  // The exception must not leave an edit open, and the step that could not be restored stays the
  // current one.
  EXPECT_EQ(Guard.NestCount(), 0);
  EXPECT_EQ(Manager.CurrentIndex, 0);
}

TEST_F(EditGuardTest, TrackStepsNeedAClip) {
  // Without a clip no step is created, and EndTrackUndo accepts the null step it is then given.
  EXPECT_EQ(Guard.BeginTrackUndo("Edit Event", ukEditEvent, nullptr), nullptr);
  Guard.EndTrackUndo(nullptr, nullptr);
  EXPECT_EQ(Manager.Count(), 0);
}

}  // namespace
