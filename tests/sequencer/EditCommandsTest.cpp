/*
 * Runs the sequencer's edit commands with dialog answers queued beforehand and checks the song,
 * the undo steps and the boxes shown. The two row tables pair the answers for a command with its
 * call; RunTable takes them through do, undo and redo and compares the saved song bytes, and the
 * refusal test runs the same rows where they must fail. The other tests build small clips and
 * check exact events. Answers have to be queued before the call, because a dialog with nothing
 * queued counts as cancelled.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "SeqTestSupport.h"
#include "arrangement/EditGuard.h"
#include "arrangement/SelectionClipboard.h"
#include "arrangement/WholeSequence.h"
#include "base/NumberHelpers.h"
#include "base/UndoManager.h"
#include "sequencer/EditCommands.h"
#include "song/SysXBanks.h"

namespace {

// Track, Clip and Bar3 point into the song and do not own anything. They are null until MakeSong
// or the test sets them, and an undo or redo rebuilds the song, so they have to be looked up again
// before their next use.
class EditCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it has to be a writable buffer and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zarvo-editcmd-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    Song.Seq->UndoManager->SetFolder(Dir);
    Song.Seq->LoopStart = 0;
    Song.Seq->LoopEnd = 1920;
    // The clipboard goes through a file; a path in the test's own folder keeps parallel runs from
    // reading each other's copies.
    Commands.Clipboard().ClipboardFile = Dir + "/seqClipboard";
  }
  void TearDown() override {
    // The undo steps are dropped while the folder they were given still exists.
    Song.Seq->UndoManager->Clear();
    std::filesystem::remove_all(Dir);
  }
  // Two selected clips on one track, at 0 and at 960, which is bar 3 with bars of 480 ticks. Event
  // times count from the start of the clip's pattern, so the note at 10 in Bar3 lies at 970 in the
  // song. Key 61 is outside C major, which gives Force To Key a note to move, and the controllers
  // at 35, 65 up to 185 give thinning its material.
  void MakeSong() {
    Track = Song.AddTrack(TTrackType{}, 1, 0);
    Clip = Song.AddClip(Track, 0, {{14, 61, 90, 50}, {250, 64, 100, 40}, {700, 67, 80, 20}});
    for (int i = 0; i < 6; ++i) AddEvent(*Clip, 0xB0, 35 + i * 30, 7, 30);
    Clip->SetSelected(true);
    Bar3 = Song.AddClip(Track, 960, {{10, 60, 70, 30}});
    Bar3->SetSelected(true);
  }
  static void AddEvent(TTrackClip& c, uint8_t type, int32_t time, int32_t d1, int32_t d2) {
    TEventRecord* e = NewEvent();
    e->EventType = type, e->Time = time, e->Data1 = d1, e->Data2 = d2;
    c.Pattern->AddSorted(e);
  }
  // Saves the whole song to memory, so one comparison covers whatever the save writes, not just
  // the events a test thought of. State that is not saved does not show up here.
  std::vector<uint8_t> Bytes() {
    TMemoryStream m;
    SaveWholeSequence(*Song.Seq->TrackMaster, *Song.Seq, m);
    return m.Bytes();
  }
  int Steps() { return Song.Seq->UndoManager->Count(); }
  // Naming struct Row here declares it in the enclosing namespace, so the definition after the
  // class is the same type. Row's functions in turn take the fixture.
  void RunTable(const std::vector<struct Row>& table, bool undoBytes = true);

 public:
  // Public because the lambdas in the rows use these members from outside the class. Song has to
  // stay before Commands: members are built in order of declaration, and Commands is built on
  // Song.Seq.
  TSongHarness Song;
  TEditCommands Commands{*Song.Seq};
  std::string Dir;
  TSequencerTrack* Track = nullptr;
  TTrackClip* Clip = nullptr;
  TTrackClip* Bar3 = nullptr;
};

// Queue runs first and prepares: dialog answers, a loop range or a filled clipboard. Run then
// calls the command and returns its result. Caption and Kind are what the command's undo step must
// carry.
struct Row {
  const char* Caption;
  int16_t Kind;
  std::function<void(EditCommands&, HeadlessUiServices&)> Queue;
  std::function<bool(TEditCommands&, EditCommands&)> Run;
};

// The user's OK on a dialog, with the values as the command filled them.
template <class TFields>
void QueueOk(HeadlessUiServices& ui) {
  ui.QueueDialogEdit<TFields>([](TFields&) {});
}
// OK with these values on the dialog of the fields' struct.
template <class TFields>
void QueueValues(HeadlessUiServices& ui, const decltype(TFields::Values)& values) {
  // The values are captured by copy, because the lambda runs when the command opens its dialog, by
  // which time the caller's temporary is gone.
  ui.QueueDialogEdit<TFields>([values](TFields& f) { f.Values = values; });
}
// OK on the event limiter with this filter.
void QueueLimiter(HeadlessUiServices& ui, const TEventRangeRecord& range) {
  ui.QueueDialogEdit<TEventLimiterFields>([range](TEventLimiterFields& f) { f.Range = range; });
}

// Starts from the default range for the given code, so a test names only the limits it cares
// about.
TEventRangeRecord LimiterWith(int32_t code, const std::function<void(TEventRangeRecord&)>& change) {
  TEventRangeRecord r;
  InitEventRange(code, r);
  change(r);
  return r;
}

// RunTable works through the rows on one song and leaves each change in place, so a row meets the
// results of those above it. A new or moved row must still find something to change there, and
// must leave something for the rows below.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"Scale Velocities", 18,
       [](auto&, auto& ui) { QueueValues<TScaleVelocityFields>(ui, TScaleVelocityValues{50, 100, false, false, false}); },
       [](auto& c, auto&) { return c.DoScaleVelocities(); }},
      {"Scale Length's By Percentages", 22, [](auto&, auto& ui) { QueueValues<TLengthPercentFields>(ui, TLengthPercentValues{50, false, true, false}); },
       [](auto& c, auto&) { return c.DoScaleLengths(); }},
      {"Set Fixed Note Lengths", 21, [](auto&, auto& ui) { QueueValues<TFixedLengthFields>(ui, TFixedLengthValues{30, false}); },
       [](auto& c, auto&) { return c.DoFixedLengths(); }},
      {"Timeshift", 20, [](auto&, auto& ui) { QueueValues<TTimeShiftFields>(ui, TTimeShiftValues{10, false}); },
       [](auto& c, auto&) { return c.DoTimeShift(); }},
      {"ShiftX", 67, [](auto&, auto&) {}, [](auto& c, auto&) { return c.ShiftX(100); }},
      {"Force To Key", 30, [](auto&, auto& ui) { ui.QueueYesNoCancel(TUiAnswer::No); },
       [](auto& c, auto&) { return c.DoForceToKey(); }},
      {"Transpose", 19, [](auto&, auto& ui) { QueueValues<TTransposeFields>(ui, TTransposeValues{2, false, false}); },
       [](auto& c, auto&) { return c.DoTranspose(); }},
      {"Randomize Events", 23,
       [](auto&, auto& ui) {
         // The fixed seed makes the drawn values the same on each run. Two limiters follow: the
         // first picks the events, the second gives the limits for the new values. Keys 40 to 50
         // lie below the song's notes, which start at 60, so a randomized key cannot come out
         // equal to the old one.
         SeedRandomInRange(7);
         QueueOk<TEventLimiterFields>(ui);
         QueueLimiter(ui, LimiterWith(erRandomize, [](TEventRangeRecord& r) { r.NoteKeyMin = 40, r.NoteKeyMax = 50; }));
       },
       [](auto& c, auto&) { return c.DoRandomize(); }},
      {"Quantize", 24, [](auto&, auto& ui) { QueueOk<TQuantizeFields>(ui); },
       [](auto& c, auto&) { return c.DoQuantize(); }},
      {"Interpolate", 26,
       [](auto&, auto& ui) {
         QueueOk<TEventLimiterFields>(ui);
         QueueLimiter(ui, LimiterWith(erInterpolateTarget, [](TEventRangeRecord& r) { r.NoteVelocityMax = 63; }));
       },
       [](auto& c, auto&) { return c.DoInterpolate(); }},
      {"Thin Controller Data", 17,
       [](auto&, auto& ui) {
         // The text answer is the step of the thinning: 2 takes out every second controller that
         // qualifies.
         ui.QueueText("2");
         QueueOk<TEventLimiterFields>(ui);
       },
       [](auto& c, auto&) { return c.DoThin(); }},
      {"Harmonize", 27, [](auto&, auto& ui) { QueueOk<THarmonyFields>(ui); },
       [](auto& c, auto&) { return c.DoHarmonize(); }},
      {"MIDI Delay", 27, [](auto&, auto& ui) { QueueOk<TMidiDelayFields>(ui); },
       [](auto& c, auto&) { return c.DoMidiDelay(); }},
      {"Insert Event", ukEditEvent,
       [](auto&, auto& ui) { QueueValues<TEditEventFields>(ui, TEditEventValues{true, 1000, 0xE0, 0, 9000, 0}); },
       [](auto& c, auto& t) { return c.InsertEvent(1000, t.Bar3); }},
      {"Edit Event", ukEditEvent,
       [](auto&, auto& ui) { QueueValues<TEditEventFields>(ui, TEditEventValues{false, 1200, 0x90, 72, 99, 45}); },
       [](auto& c, auto& t) { return c.EditEvent(t.Bar3->Pattern->GetEvent(0), t.Bar3); }},
      {"Insert Program Change", ukEditEvent, [](auto&, auto& ui) { QueueValues<TProgramChangeFields>(ui, TProgramChangeValues{1100, 2, 17}); },
       [](auto& c, auto& t) { return c.InsertProgramChange(1000, t.Bar3); }},
      // Last: the rows after it would run at the new time base.
      {"Change TPQN", 53, [](auto&, auto& ui) { ui.QueueDialog(TTimeBaseFields{96}); },
       [](auto& c, auto&) { return c.ChangeTPQN(); }},
  };
  return rows;
}

// The cut and delete rows move the loop range along the song: 0 to 240, 240 to 480, 480 to 960,
// then 960 to 1440. Each range holds one note of MakeSong (at 14, 250, 700 and 970), so a row
// still finds material after the rows before it have removed theirs.
const std::vector<Row>& ClipboardRows() {
  static const std::vector<Row> rows = {
      {"Paste", ukPaste,
       [](auto& t, auto& ui) {
         // The copy that fills the clipboard belongs to the preparation, so the paste is the only
         // command measured and must account for the single undo step.
         QueueValues<TCutCopyFields>(ui, TCutCopyValues{0});
         t.Commands.CopyOrCut(false);
         TPasteDialogValues v;
         v.To = 3840, v.RepeatType = 1;
         QueueValues<TPasteFields>(ui, v);
       },
       [](auto& c, auto&) { return c.DoPaste(); }},
      // The full form's cut keeps its "Cut" step.
      {"Cut", ukCut,
       [](auto& t, auto& ui) {
         t.Song.Seq->LoopStart = 0, t.Song.Seq->LoopEnd = 240;
         QueueValues<TCutCopyFields>(ui, TCutCopyValues{-1, true, false, false, false, false});
       },
       [](auto& c, auto&) { return c.CopyOrCut(true); }},
      {"Delete", ukCut,
       [](auto& t, auto& ui) {
         t.Song.Seq->LoopStart = 240, t.Song.Seq->LoopEnd = 480;
         QueueValues<TDeleteFields>(ui, TDeleteValues{2});
       },
       [](auto& c, auto&) { return c.DeleteSelection(); }},
      {"Delete", ukCut,
       [](auto& t, auto& ui) {
         t.Song.Seq->LoopStart = 480, t.Song.Seq->LoopEnd = 960;
         QueueValues<TDeleteFields>(ui, TDeleteValues{0, true, false, false, false, false});
       },
       [](auto& c, auto&) { return c.DeleteSelection(); }},
      {"Cut", ukCut,
       [](auto& t, auto& ui) {
         t.Song.Seq->LoopStart = 960, t.Song.Seq->LoopEnd = 1440;
         QueueValues<TCutCopyFields>(ui, TCutCopyValues{1});
       },
       [](auto& c, auto&) { return c.CopyOrCut(true); }},
      {"Auto Chop", ukAutoChop, [](auto&, auto& ui) { QueueValues<TAutoChopFields>(ui, TChopOptions{60, 0, 480}); },
       [](auto& c, auto& t) { return c.AutoChop(t.Clip); }},
  };
  return rows;
}

// Each command: its caption and kind; undo gives the song's bytes before, redo after.
void EditCommands::RunTable(const std::vector<Row>& table, bool undoBytes) {
  MakeSong();
  for (const Row& r : table) {
    SCOPED_TRACE(r.Caption);
    // With the list emptied, the one step counted below can only come from this row, and step 0 is
    // that step.
    Song.Seq->UndoManager->Clear();
    r.Queue(*this, *Song.Ui);
    // Taken after Queue, so that a loop range moved by the row's preparation does not count as a
    // change made by the command.
    const auto before = Bytes();
    ASSERT_TRUE(r.Run(Commands, *this));
    const auto after = Bytes();
    // Without this check a command that did nothing would pass the undo and redo comparisons.
    EXPECT_NE(after, before);
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(Song.Seq->UndoManager->GetStep(0)->Caption, r.Caption);
    EXPECT_EQ(Song.Seq->UndoManager->GetStep(0)->Kind, r.Kind);
    // No undo runs on this path, so the clips are neither looked up again nor selected again.
    if (!undoBytes) {
      Song.Seq->UndoManager->Clear();
      continue;
    }
    ASSERT_TRUE(Song.Seq->Undo());
    EXPECT_EQ(Bytes(), before);
    ASSERT_TRUE(Song.Seq->Redo());
    EXPECT_EQ(Bytes(), after);
    // Undo and redo rebuild the song: find the clips again.
    Track = Song.Seq->Tracks->GetTrack(0);
    // The clips are found by index: the one at 0 comes first, the one at 960 second. A row that
    // puts another clip in front of them would make later rows edit the wrong one. All clips are
    // selected again below, including those a row has added.
    Clip = Track->Clips().GetClip(0);
    Bar3 = Track->Clips().GetClip(1);
    for (int i = 0; i < Track->Clips().Count(); ++i) Track->Clips().GetClip(i)->SetSelected(true);
  }
}

TEST_F(EditCommands, EveryCommandIsOneUndoStep) { RunTable(Rows()); }
// The clipboard commands leave one step with their caption and kind.
TEST_F(EditCommands, EveryClipboardCommandIsOneUndoStep) { RunTable(ClipboardRows(), false); }
// Undo and redo of the clipboard's steps give back the whole song's bytes,
// the note-offs of a pattern compared or cut under the list's bracket included.
TEST_F(EditCommands, ClipboardStepsUndoToTheBytesBefore) { RunTable(ClipboardRows(), true); }

// Logical paste keeps the material's place in its bar; a place that would fall
// before the song's start moves one bar on (bars of 480 ticks).
TEST_F(EditCommands, LogicalPasteNeverLandsBeforeTheStart) {
  struct Case {
    int32_t From, To, RepeatType;
    int64_t Start;
  };
  // Example: material from 300 lies 180 ticks before the bar line at 480. Pasted at 1000, whose
  // nearest bar line is 960, it starts at 960 - 180 = 780. Pasted at 0 it would start at -180, so
  // it moves on by one bar of 480 and starts at 300.
  const Case cases[] = {
      {300, 0, 4, 300},     // second half of a bar, pasted at 0
      {300, 100, 4, 300},   // nearest bar is still 0
      {450, 0, 4, 450},     // 30 ticks before the bar line
      {300, 0, 5, 300},     // logical to the next bar
      {300, 250, 4, 300},   // nearest bar 480: lands as before
      {100, 0, 4, 100},     // first half: its own place in bar 1
      {300, 1000, 4, 780},  // later bars unchanged
  };
  MakeSong();
  // Leaves only the first clip selected, so each copy is taken from that clip and yields one
  // pasted clip.
  Bar3->SetSelected(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To << " type " << c.RepeatType);
    Song.Seq->LoopStart = c.From, Song.Seq->LoopEnd = c.From + 60;
    QueueValues<TCutCopyFields>(*Song.Ui, TCutCopyValues{0});
    ASSERT_TRUE(Commands.CopyOrCut(false));
    // The ids from before the paste identify the new clip afterwards, whatever index it was given.
    std::vector<int32_t> ids;
    for (int i = 0; i < Track->Clips().Count(); ++i) ids.push_back(Track->Clips().GetClip(i)->ClipId);
    TPasteDialogValues v;
    v.To = c.To, v.RepeatType = c.RepeatType;
    QueueValues<TPasteFields>(*Song.Ui, v);
    ASSERT_TRUE(Commands.DoPaste());
    int at = -1;
    for (int i = 0; i < Track->Clips().Count(); ++i)
      if (std::find(ids.begin(), ids.end(), Track->Clips().GetClip(i)->ClipId) == ids.end()) at = i;
    ASSERT_GE(at, 0);
    TTrackClip* pasted = Track->Clips().GetClip(at);
    EXPECT_EQ(pasted->GetStart(), c.Start);
    // The start must also agree with the pattern's position plus the offset into it; a paste that
    // moved only one of them would shift the notes against the clip.
    EXPECT_EQ(pasted->PatternStart + pasted->StartOffset, c.Start);
    Song.Seq->UndoManager->Clear();
    // The pasted clip is taken out by hand, since an undo would rebuild the song and leave Track
    // pointing at a freed one. The slot is set to null before the clip is deleted, and PackNil
    // closes the gap, so the next case starts from the same clips.
    Track->Clips().SetClip(at, nullptr);
    delete pasted;
    Track->Clips().PackNil();
  }
}

// Cancel, no tracks, recording and no change leave no step and the song as it was.
TEST_F(EditCommands, RefusalsLeaveNoStep) {
  std::vector<Row> all = Rows();
  // Taking begin and end from two calls works only because ClipboardRows returns a reference to
  // one static vector.
  all.insert(all.end(), ClipboardRows().begin(), ClipboardRows().end());
  for (const Row& r : all) {
    SCOPED_TRACE(r.Caption);
    if (r.Kind == ukEditEvent) continue;  // they need a clip; see the clip refusals
    EXPECT_FALSE(r.Run(Commands, *this));  // no track
    EXPECT_EQ(Steps(), 0);
  }
  if (!Track) MakeSong();
  const auto before = Bytes();
  for (const Row& r : all) {
    SCOPED_TRACE(r.Caption);
    if (std::string(r.Caption) == "ShiftX") continue;  // no dialog to cancel
    // Queued for each row, though in the tables only Force To Key answers a yes/no box and only
    // Thin Controller Data a text box. For these two, the refusal comes from an explicit Cancel
    // and an empty text.
    Song.Ui->QueueYesNoCancel(TUiAnswer::Cancel);
    Song.Ui->QueueText("");
    EXPECT_FALSE(r.Run(Commands, *this));  // nothing queued: every dialog answers Cancel
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(Bytes(), before);
  }
  // This pass queues the same answers that let the rows succeed in RunTable, so a refusal comes
  // from the recording state and not from a missing answer.
  Song.Seq->Playing = 1;
  Song.Seq->Recording = 1;
  for (const Row& r : all) {
    SCOPED_TRACE(r.Caption);
    Song.Ui->Clear();  // the answers of a refused command are never asked for
    r.Queue(*this, *Song.Ui);
    EXPECT_FALSE(r.Run(Commands, *this));
    EXPECT_EQ(Steps(), 0);
  }
  Song.Seq->Playing = 0;
  Song.Seq->Recording = 0;
  Song.Seq->LoopStart = 0, Song.Seq->LoopEnd = 1920;  // the clipboard rows set their ranges
  EXPECT_EQ(Bytes(), before);
}

TEST_F(EditCommands, NoTrackShowsTheBox) {
  QueueValues<TTransposeFields>(*Song.Ui, TTransposeValues{2, false, false});
  EXPECT_FALSE(Commands.DoTranspose());
  EXPECT_EQ(Song.Ui->Texts(HeadlessUiServices::TCallKind::Info),
            std::vector<std::string>{"No tracks and clips! Create some tracks and clips before using editing functions..."});
  // The box comes in place of the dialog: the queued transpose values are not asked for.
  EXPECT_TRUE(Song.Ui->Texts(HeadlessUiServices::TCallKind::Dialog).empty());
}

TEST_F(EditCommands, NoChangeLeavesNoStep) {
  MakeSong();
  const auto before = Bytes();
  QueueValues<TTimeShiftFields>(*Song.Ui, TTimeShiftValues{0, false});  // a zero shift closes like Cancel
  EXPECT_FALSE(Commands.DoTimeShift());
  QueueValues<TTransposeFields>(*Song.Ui, TTransposeValues{0, false, false});
  EXPECT_FALSE(Commands.DoTranspose());
  Song.Seq->LoopStart = 1900;  // nothing in range
  QueueValues<TTransposeFields>(*Song.Ui, TTransposeValues{5, false, false});
  EXPECT_FALSE(Commands.DoTranspose());
  Song.Seq->LoopStart = 0;
  QueueOk<TQuantizeFields>(*Song.Ui);
  ASSERT_TRUE(Commands.DoQuantize());
  // The first run had to succeed, so that the second meets a song already on the grid. Its step is
  // cleared so that the count below covers the second run alone.
  Song.Seq->UndoManager->Clear();
  const auto quantized = Bytes();
  QueueOk<TQuantizeFields>(*Song.Ui);
  EXPECT_FALSE(Commands.DoQuantize());  // everything lies on the grid already
  EXPECT_EQ(Steps(), 0);
  EXPECT_EQ(Bytes(), quantized);
  (void)before;
}

// Rows that queue a plain OK, such as Quantize and Harmonize, run with the values the command
// fills in. A changed default therefore also changes what those rows exercise.
TEST_F(EditCommands, NewSequencerHoldsEveryEditRecordsDefaults) {
  const TSequencer& seq = *Song.Seq;
  EXPECT_EQ(seq.QuantizeParams.Resolution, 30);
  EXPECT_EQ(seq.QuantizeParams.Durations, 1);
  EXPECT_EQ(seq.BetweenTimesParams.Resolution, 30);
  for (uint8_t a : seq.BetweenTimesParams.Amounts) EXPECT_EQ(a, 100);
  EXPECT_EQ(seq.HarmonyParams.Intervals[6], 15);
  for (const TRandomizeStep& st : seq.RandomizerParams.Steps) EXPECT_EQ(st.On, 1);
  EXPECT_EQ(seq.RandomizerParams.StepCount, 8);
  EXPECT_EQ(seq.RandomizerParams.MinLength, 30);
  EXPECT_EQ(seq.RandomizerParams.MaxLength, 120);
  EXPECT_EQ(seq.RandomizerParams.Velocity, 90);
  EXPECT_EQ(seq.InsertControllerParams.Kind, 0xB0);
  EXPECT_EQ(seq.InsertControllerParams.Number, 10);
  EXPECT_EQ(seq.InsertControllerParams.MaxValue, 127);
  EXPECT_EQ(seq.InsertControllerParams.Smooth, 1);
}

TEST_F(EditCommands, QuantizeAndHarmonySettingsOutliveTheCommandObject) {
  MakeSong();
  TQuantizeSettings q;
  q.Resolution = 60;
  QueueValues<TQuantizeFields>(*Song.Ui, q);
  Commands.DoQuantize();
  THarmonyParams h;
  h.Intervals[2] = 4;
  QueueValues<THarmonyFields>(*Song.Ui, h);
  Commands.DoHarmonize();
  // A second command object on the same sequencer starts with the values confirmed in the first,
  // so the settings have to live outside the object.
  TEditCommands later(*Song.Seq);
  EXPECT_EQ(later.Quantize.Resolution, 60);
  EXPECT_EQ(later.Harmony.Intervals[2], 4);
}

TEST_F(EditCommands, QuantizeResolutionZeroIsRefusedAtOnce) {
  MakeSong();
  const auto before = Bytes();
  TQuantizeSettings q;
  q.Resolution = 0;
  QueueValues<TQuantizeFields>(*Song.Ui, q);
  EXPECT_FALSE(Commands.DoQuantize());
  EXPECT_EQ(Steps(), 0);
  EXPECT_EQ(Bytes(), before);
  // Exactly one error box: the command stops at the bad value and does not report it again for
  // each note.
  EXPECT_EQ(Song.Ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
}

TEST_F(EditCommands, RandomizeConflictRestoresTheBytes) {
  MakeSong();
  const auto before = Bytes();
  QueueOk<TEventLimiterFields>(*Song.Ui);
  // The two demands exclude each other: equal limits leave 61 as the only key, and RandomToKey
  // accepts only keys of the scale. The command has to give up with a message and put back
  // anything it changed up to then.
  QueueLimiter(*Song.Ui, LimiterWith(erRandomize, [](TEventRangeRecord& r) {
    r.NoteKeyMin = r.NoteKeyMax = 61;  // C# only, in C major
    r.RandomToKey = 1;
  }));
  EXPECT_FALSE(Commands.DoRandomize());
  EXPECT_EQ(Steps(), 0);
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Song.Ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{kRandomizePitchLoopMessage});
}

TEST_F(EditCommands, LimiterIsShownWithTheCommandsCode) {
  MakeSong();
  // The second value asks for the event limiter. No answer is queued for it here, so it counts as
  // cancelled and the whole transpose is refused, although its own dialog was confirmed.
  QueueValues<TTransposeFields>(*Song.Ui, TTransposeValues{1, true, false});
  EXPECT_FALSE(Commands.DoTranspose());  // the limiter was cancelled
  EXPECT_EQ(Song.Ui->Texts(HeadlessUiServices::TCallKind::Dialog),
            (std::vector<std::string>{"TTransposeFields", "TEventLimiterFields"}));
  EXPECT_EQ(Steps(), 0);
  int32_t code = -1;
  QueueValues<TTransposeFields>(*Song.Ui, TTransposeValues{1, true, false});
  // This edit only reads the code and leaves the range as filled, so it acts as a plain OK. The -1
  // above would remain if the limiter were not shown.
  Song.Ui->QueueDialogEdit<TEventLimiterFields>([&code](TEventLimiterFields& f) { code = f.Code; });
  EXPECT_TRUE(Commands.DoTranspose());
  EXPECT_EQ(code, erTranspose);
}

// Thin every 3rd of twelve controllers of value 30 off the beats, counted from the last.
TEST_F(EditCommands, ThinDeletesEveryNthCountedFromTheEnd) {
  Track = Song.AddTrack(TTrackType{}, 1, 0);
  Clip = Song.AddClip(Track, 0, {});
  for (int i = 0; i < 12; ++i) AddEvent(*Clip, 0xB0, 10 + i * 20, 7, 30);
  Clip->SetSelected(true);
  Song.Ui->QueueText("3");
  QueueOk<TEventLimiterFields>(*Song.Ui);
  ASSERT_TRUE(Commands.DoThin());
  std::vector<int32_t> left;
  for (int i = 0; i < Clip->Pattern->Count(); ++i) left.push_back(Clip->Pattern->GetEvent(i)->Time);
  // Counted back from 230, the third event is 190, then come 130, 70 and 10; these four are gone.
  // Counting from the front would have removed 50 first.
  EXPECT_EQ(left, (std::vector<int32_t>{30, 50, 90, 110, 150, 170, 210, 230}));
  // All values 64: nothing to do, no step.
  Song.Seq->UndoManager->Clear();
  for (int i = 0; i < Clip->Pattern->Count(); ++i) Clip->Pattern->GetEvent(i)->Data2 = 64;
  Song.Ui->QueueText("3");
  QueueOk<TEventLimiterFields>(*Song.Ui);
  EXPECT_FALSE(Commands.DoThin());
  EXPECT_EQ(Steps(), 0);
  EXPECT_EQ(Song.Ui->Texts(HeadlessUiServices::TCallKind::Info).back(), "Nothing To Do , Check Selection ?");
}

// Returns the note-ons as time, key and velocity. The sort makes the result independent of the
// order in which a command inserted notes at equal times; note-offs and lengths are left out.
std::vector<std::tuple<int32_t, int32_t, int32_t>> Notes(const TTrackClip& c) {
  std::vector<std::tuple<int32_t, int32_t, int32_t>> out;
  for (int i = 0; i < c.Pattern->Count(); ++i)
    if (const TEventRecord* e = c.Pattern->GetEvent(i); e->EventType == 0x90) out.emplace_back(e->Time, e->Data1, e->Data2);
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(EditCommands, HarmonizeAddsIntervalsInKeyAndDropsPastTheTop) {
  Track = Song.AddTrack(TTrackType{}, 1, 0);
  Clip = Song.AddClip(Track, 960, {{0, 64, 90, 10}, {5, 125, 90, 10}});
  Clip->SetSelected(true);
  THarmonyParams h;
  // With Diatonic on, the added notes follow the song's key. In C major 67 and 69 are already
  // scale notes, so the result here equals plain addition.
  h.Count = 2, h.Diatonic = 1, h.Intervals[0] = 3, h.Intervals[1] = 5;
  QueueValues<THarmonyFields>(*Song.Ui, h);
  ASSERT_TRUE(Commands.DoHarmonize());
  // E + 3 = G, E + 5 = A; 125 + 3 = 128 is dropped, 125 + 5 too.
  EXPECT_EQ(Notes(*Clip), (std::vector<std::tuple<int32_t, int32_t, int32_t>>{
                              {0, 64, 90}, {0, 67, 90}, {0, 69, 90}, {5, 125, 90}}));
}

TEST_F(EditCommands, HarmonizeWithNoHarmoniesKeepsItsStepWhenNotesQualified) {
  Track = Song.AddTrack(TTrackType{}, 1, 0);
  Clip = Song.AddClip(Track, 960, {{0, 64, 90, 10}});
  Clip->SetSelected(true);
  THarmonyParams h;
  // Nothing is added, yet the command reports success and keeps its step, unlike a transpose by 0,
  // which is refused. What counts is that a note qualified.
  h.Count = 0;
  QueueValues<THarmonyFields>(*Song.Ui, h);
  ASSERT_TRUE(Commands.DoHarmonize());
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(Notes(*Clip).size(), 1u);
}

TEST_F(EditCommands, MidiDelayEchoesWithFallingVelocities) {
  Track = Song.AddTrack(TTrackType{}, 1, 0);
  Clip = Song.AddClip(Track, 960, {{0, 60, 90, 10}});
  Clip->SetSelected(true);
  Song.Seq->LoopStart = 960, Song.Seq->LoopEnd = 1920;
  // The level starts at 100 and falls toward 0 over a count of 3, so the velocity drops by a third
  // of 90 every 90 ticks: 90, 60, 30. No note of velocity 0 is left at 270.
  QueueValues<TMidiDelayFields>(*Song.Ui, TMidiDelayValues{100, 0, 90, 3, 0});
  ASSERT_TRUE(Commands.DoMidiDelay());
  EXPECT_EQ(Notes(*Clip), (std::vector<std::tuple<int32_t, int32_t, int32_t>>{{0, 60, 90}, {90, 60, 60}, {180, 60, 30}}));
  // Levels past 127 % are held there instead of overflowing.
  QueueValues<TMidiDelayFields>(*Song.Ui, TMidiDelayValues{2000000000, 2000000000, 10, 1, 1});
  ASSERT_TRUE(Commands.DoMidiDelay());
  // The new echo of the first note lands at 10, between the note at 0 and the older echo at 90, so
  // it has index 1 in the sorted list.
  EXPECT_EQ(std::get<2>(Notes(*Clip)[1]), 114);  // 127 % of 90
}

TEST_F(EditCommands, InsertAndEditEventClampByKindAndStayInThePattern) {
  MakeSong();
  QueueValues<TEditEventFields>(*Song.Ui, TEditEventValues{true, 1000, 0xE0, 5, 9000, 0});
  ASSERT_TRUE(Commands.InsertEvent(1000, Bar3));
  QueueValues<TEditEventFields>(*Song.Ui, TEditEventValues{true, 500, 5, 3, 4, 0});  // before the clip's pattern: held at its start
  ASSERT_TRUE(Commands.InsertEvent(500, Bar3));
  bool bend = false, controller = false;
  for (int i = 0; i < Bar3->Pattern->Count(); ++i) {
    const TEventRecord* e = Bar3->Pattern->GetEvent(i);
    // Song time 1000 becomes 1000 - 960 = 40 in the pattern. The bend value 9000 is held at 8191,
    // and its first data value 5 is cleared to 0. The other insert asks for type 5 and comes out
    // as a controller, 0xB0; Bar3 has no controllers of its own, so the flag can only come from
    // that insert.
    if (e->EventType == 0xE0) bend = e->Time == 40 && e->Data2 == 8191 && e->Data1 == 0;
    if (e->EventType == 0xB0) controller = e->Time == 0 && e->Data1 == 3 && e->Data2 == 4;
  }
  EXPECT_TRUE(bend);
  EXPECT_TRUE(controller);
  EXPECT_FALSE(Commands.InsertEvent(0, nullptr));
  EXPECT_FALSE(Commands.InsertSysXEvent(0, nullptr));
  // Note-offs lie in the pattern as events of their own, so one can be handed to EditEvent
  // directly and has to be refused there.
  TEventRecord* off = nullptr;
  for (int i = 0; i < Bar3->Pattern->Count(); ++i)
    if (Bar3->Pattern->GetEvent(i)->EventType == 0x80) off = Bar3->Pattern->GetEvent(i);
  ASSERT_NE(off, nullptr);
  EXPECT_FALSE(Commands.EditEvent(off, Bar3));
  EXPECT_EQ(Song.Ui->Texts(HeadlessUiServices::TCallKind::Info).back(), "Cannot edit note off. Edit the note-on.");
}

// A program change goes to the clip's pattern on its track's channel, never
// before the pattern's start; negative values are refused with no step.
TEST_F(EditCommands, InsertProgramChangeHoldsItsValues) {
  MakeSong();
  Track->MIDIChannel = 4;
  struct Case {
    int64_t Time;
    int32_t Bank, Program;
    bool Ok;
    int32_t Tick, Data1, Data2;
  };
  // A bank is held at 16383, the largest 14-bit value, and a program at 127. Values too large are
  // brought into range, while a negative time, bank or program refuses the command.
  const Case cases[] = {
      {1000, 3, 17, true, 40, 3, 17},        // bar 3's clip starts at 960
      {900, 0, 0, true, 0, 0, 0},            // before the clip: its start
      {1000, 20000, 300, true, 40, 16383, 127},
      {1000, -1, 5, false, 0, 0, 0},
      {1000, 5, -1, false, 0, 0, 0},
      {-5, 5, 5, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Time << " " << c.Bank << " " << c.Program);
    Song.Seq->UndoManager->Clear();
    const int count = Bar3->Pattern->Count();
    QueueValues<TProgramChangeFields>(*Song.Ui, TProgramChangeValues{c.Time, c.Bank, c.Program});
    // The time passed in is the same for all cases; the event lands at the time the dialog gives
    // back, as the case with 900 shows.
    ASSERT_EQ(Commands.InsertProgramChange(1000, Bar3), c.Ok);
    EXPECT_EQ(Steps(), c.Ok ? 1 : 0);
    if (!c.Ok) {
      EXPECT_EQ(Bar3->Pattern->Count(), count);
      continue;
    }
    ASSERT_EQ(Bar3->Pattern->Count(), count + 1);
    TEventRecord* added = nullptr;
    for (int i = 0; i < Bar3->Pattern->Count(); ++i)
      if (TEventRecord* e = Bar3->Pattern->GetEvent(i); e->EventType == 0xC0 && e->Time == c.Tick) added = e;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Data1, c.Data1);
    EXPECT_EQ(added->Data2, c.Data2);
    EXPECT_EQ(added->Channel, 4);
    // Several cases land on tick 40, so the event is removed before the next case could mistake it
    // for its own. It leaves the pattern first and is freed after that.
    Bar3->Pattern->Delete(Bar3->Pattern->IndexOf(added));
    FreeEvent(added);
  }
  EXPECT_FALSE(Commands.InsertProgramChange(1000, nullptr));
}

// The paste dialog's view of the clipboard file's header: the range at the
// song's time base and the first track; a cut-off file changes nothing.
TEST_F(EditCommands, ClipboardHeaderForThePasteDialog) {
  struct Case {
    std::vector<int32_t> Header;  // start, end, TPQN, first track
    // How much of the 16-byte header is written; 15 leaves the last of the four numbers
    // incomplete.
    size_t Bytes;
    int32_t Start, End, Track;
  } cases[] = {
      {{480, 780, 120, 3}, 16, 480, 780, 3},
      {{480, 780, 240, 2}, 16, 240, 390, 2},   // stored at 240, shown at 120
      {{480, 780, 0, 2}, 16, 480, 780, 2},     // no time base: as stored
      {{480, 780, 120, 3}, 15, -7, -7, -7},    // short: nothing read
      {{INT32_MAX, INT32_MIN, 1, 0}, 16, INT32_MAX, INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Header[2] << " " << c.Bytes);
    const std::string file = Dir + "/header";
    {
      // The inner block closes the stream, so the bytes are in the file before it is read. At a
      // song time base of 120, a start of 480 stored at 240 reads as 480 * 120 / 240 = 240. With a
      // stored time base of 1 the factor is 120, and the extreme values are held at the int32
      // limits.
      std::ofstream out(file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(c.Header.data()), static_cast<std::streamsize>(c.Bytes));
    }
    TPasteDialogValues v;
    // A value no case expects from a full header, so a field that still holds -7 was not written.
    v.CopyStart = v.CopyEnd = v.SourceTrack = -7;
    ReadClipboardHeader(file, 120, v);
    EXPECT_EQ(v.CopyStart, c.Start);
    EXPECT_EQ(v.CopyEnd, c.End);
    EXPECT_EQ(v.SourceTrack, c.Track);
  }
  TPasteDialogValues none;
  ReadClipboardHeader(Dir + "/missing", 120, none);
  EXPECT_EQ(none.CopyEnd, 0);
}

// The full cut/copy and delete forms work on the range they give back, not the selection.
TEST_F(EditCommands, FullFormsUseTheirOwnRange) {
  MakeSong();
  Song.Seq->LoopStart = 0, Song.Seq->LoopEnd = 240;
  TDeleteValues v{0, true, false, false, false, false};
  // The range 960 to 1440 covers Bar3's note at 970, while the loop range set above covers the
  // first clip's note at 14. Only the former may go, note-off included.
  v.From = 1440, v.To = 960;  // in either order
  QueueValues<TDeleteFields>(*Song.Ui, v);
  ASSERT_TRUE(Commands.DeleteSelection());
  EXPECT_EQ(Bar3->Pattern->Count(), 0);
  EXPECT_EQ(Clip->Pattern->GetEvent(0)->Time, 14);  // the selection's notes stay
}

// The song is rescaled to the chosen time base; the same value or none changes nothing.
TEST_F(EditCommands, ChangeTPQNRescalesTheSong) {
  MakeSong();
  const auto before = Bytes();
  Song.Ui->QueueDialog(TTimeBaseFields{120});
  EXPECT_FALSE(Commands.ChangeTPQN());
  EXPECT_EQ(Song.Ui->Texts(HeadlessUiServices::TCallKind::Info).back(), "You chose the same TPQN");
  Song.Ui->QueueDialog(TTimeBaseFields{0});
  EXPECT_FALSE(Commands.ChangeTPQN());
  EXPECT_EQ(Steps(), 0);
  EXPECT_EQ(Bytes(), before);
  Song.Ui->QueueDialog(TTimeBaseFields{240});
  ASSERT_TRUE(Commands.ChangeTPQN());
  EXPECT_EQ(Song.Seq->TPQN, 240);
  // From 120 to 240 all positions double: the note from 14 to 28, the clip from 960 to 1920. Clip
  // and Bar3 are read before the undo, which rebuilds the song and makes them stale.
  EXPECT_EQ(Clip->Pattern->GetEvent(0)->Time, 28);
  EXPECT_EQ(Bar3->PatternStart, 1920);
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(Song.Seq->TPQN, 120);
  EXPECT_EQ(Bytes(), before);
}

}  // namespace
