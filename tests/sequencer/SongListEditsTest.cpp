// The models of the meter/key, marker and new-song dialogs, headless: what the
// controls show, what OK does to the song's lists, Cancel, undo, and the
// template list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "SeqTestSupport.h"
#include "support/DialogWindowsUi.h"
#include "arrangement/WholeSequence.h"
#include "base/UndoManager.h"
#include "sequencer/SongListEdits.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/SongCommon.h"

namespace fs = std::filesystem;

namespace {

// Renders the list as its dialog shows it, such as "1 - 4/4  C", so tests can compare whole lists
// as text.
std::vector<std::string> MeterLines(TMeterKeys& list) { return TMeterKeyListEdit(list).Lines(); }

// An emptied list gets its default entry at once: the one entry replaces the list inside a bracket.
void SetOnlyEntry(TMeterKeys& list, TMeterKeyEntry e) {
  {
    // The inner scope ends the bracket before FlushChange runs below.
    TUpdateBracket<TCustomSequencerList> b(list);
    // Raw() holds untyped pointers, so each entry is cast back to its real type before the delete.
    for (void* p : list.Raw()) delete static_cast<TMeterKeyEntry*>(p);
    list.Raw().clear();
    list.Raw().push_back(new TMeterKeyEntry(e));
    list.Changed();
  }
  list.FlushChange();
}

void AddTempo(TSequencer& s, int32_t tick, int32_t bpm100) {
  TEventRecord* e = NewEvent();
  e->Time = tick;
  e->Data1 = bpm100;
  e->EventType = kEventTempo;
  s.TempoList->Add(e);
  // Without this the times shown for later ticks would still follow the old tempo map.
  s.RecalcTempoMap();
}

}  // namespace

// One entry at bar 1 (4/4, C); the dialog at measure 9 with what the row changes.
TEST(MeterKeyEdit, OkAddsChangesOrStaysOpen) {
  // Measure goes to Load, and Beats, BeatValue and Key are what the user then enters. Closes is
  // the expected answer of Apply, Lines the list afterwards.
  struct TRow {
    const char* What;
    int32_t Measure;
    int Beats, BeatValue, Key;
    bool Closes;
    std::vector<std::string> Lines;
  };
  const TRow rows[] = {
      {"nothing differs: stays open", 9, 4, 4, 0, false, {"1 - 4/4  C"}},
      {"3 beats: a new entry", 9, 3, 4, 0, true, {"1 - 4/4  C", "9 - 3/4  C"}},
      {"another key: a new entry", 9, 4, 4, 1, true, {"1 - 4/4  C", "9 - 4/4  1 Sharp (G)"}},
      {"the entry's own measure: closes even unchanged", 1, 4, 4, 0, true, {"1 - 4/4  C"}},
      {"the entry's own measure takes the values", 1, 6, 8, -2, true, {"1 - 6/8  2 Flats (B-Flat)"}},
      {"measure 0 shows as 1", 0, 5, 4, 0, true, {"1 - 5/4  C"}},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.What);
    TSongHarness h;
    SetOnlyEntry(*h.Seq->MeterKeys, {1, 4, 4, 0});
    TMeterKeyEdit edit(*h.Seq->MeterKeys);
    edit.Load(r.Measure);
    // Load shows the entry in force, so measure 9 also starts from the 4/4 in C of bar 1.
    EXPECT_EQ(edit.Beats, 4);
    EXPECT_EQ(edit.BeatValue, 4);
    EXPECT_EQ(edit.Key, 0);
    EXPECT_EQ(edit.Measure, std::max(r.Measure, 1));
    edit.Beats = r.Beats, edit.BeatValue = r.BeatValue, edit.Key = r.Key;
    // Apply answers whether the dialog may close. It refuses when the values equal those in force
    // and the measure has no entry of its own, because a new entry would change nothing.
    EXPECT_EQ(edit.Apply(), r.Closes);
    EXPECT_EQ(MeterLines(*h.Seq->MeterKeys), r.Lines);
  }
}

TEST(MeterKeyEdit, ShowsTheEntryInForceAndKeepsTheListSorted) {
  TSongHarness h;
  TMeterKeys& list = *h.Seq->MeterKeys;
  SetOnlyEntry(list, {1, 4, 4, 0});
  // Measure 9 is entered before 5, so the sorted result below cannot come from the order of
  // insertion.
  for (int32_t m : {9, 5}) {
    TMeterKeyEdit edit(list);
    edit.Load(m);
    edit.Beats = m == 9 ? 3 : 7;
    edit.Key = -2;
    ASSERT_TRUE(edit.Apply());
  }
  EXPECT_EQ(MeterLines(list), (std::vector<std::string>{"1 - 4/4  C", "5 - 7/4  2 Flats (B-Flat)",
                                                         "9 - 3/4  2 Flats (B-Flat)"}));
  TMeterKeyEdit edit(list);
  edit.Load(7);  // in force: the entry at 5
  EXPECT_EQ(edit.Beats, 7);
  EXPECT_EQ(edit.Key, -2);
  EXPECT_EQ(edit.Measure, 7);
}

// An imported beat value or key the lists lack is one more choice, so that OK keeps it.
TEST(MeterKeyEdit, AStoredValueWithoutAnItemIsOfferedAndKept) {
  TSongHarness h;
  TMeterKeys& list = *h.Seq->MeterKeys;
  SetOnlyEntry(list, {1, 7, 64, 9});
  TMeterKeyEdit edit(list);
  edit.Load(1);
  // The six standard beat values are followed by the stored 64. In the same way the 15 standard
  // keys become 16, with 9 at the end.
  EXPECT_EQ(edit.BeatValues(), (std::vector<int>{1, 2, 4, 8, 16, 32, 64}));
  EXPECT_EQ(edit.Keys().size(), 16u);
  EXPECT_EQ(edit.Keys().back(), 9);
  EXPECT_EQ(MeterKeyText(9), "Key 9");
  // Only the beats change, so 64 and key 9 have to come through Apply untouched.
  edit.Beats = 5;
  ASSERT_TRUE(edit.Apply());
  EXPECT_EQ(MeterLines(list), std::vector<std::string>{"1 - 5/64  Key 9"});
  // A song without such a value offers only the standard items.
  SetOnlyEntry(list, {1, 3, 8, 7});
  // The same edit object loads again, which shows that the extra choices belong to the loaded
  // entry and do not pile up.
  edit.Load(1);
  EXPECT_EQ(edit.BeatValues().size(), 6u);
  EXPECT_EQ(edit.Keys().size(), 15u);
}

// Measure 20000 in 99/1 at 960 ticks per quarter lies past the tick range: the
// new entry is held at the last measure that starts within it, on its bar line.
TEST(MeterKeyEdit, TheMeasureIsHeldWithinTheSongsTicks) {
  TSongHarness h;
  h.Seq->SetTpqn(960);
  TMeterKeys& list = *h.Seq->MeterKeys;
  // A 99/1 bar has 99 x 3840 = 380160 ticks. Measure 20000 would start at 19999 times that, about
  // 7.6 thousand million, far beyond 32 bits.
  SetOnlyEntry(list, {1, 99, 1, 0});
  TMeterKeyEdit edit(list);
  edit.Load(kMaxMeterMeasure);
  edit.Beats = 3;
  ASSERT_TRUE(edit.Apply());
  list.FlushChange();
  ASSERT_EQ(list.Count(), 2);
  const TMeterKeyEntry* first = list.GetEntry(0);
  const TMeterKeyEntry* added = list.GetEntry(1);
  EXPECT_LT(added->Bar, kMaxMeterMeasure);
  // Widening to 64 bits before multiplying keeps the test's own arithmetic from overflowing.
  EXPECT_EQ(static_cast<int64_t>(added->StartTick), static_cast<int64_t>(added->Bar - 1) * first->TicksPerBar);
  // One more bar of the first meter would start past the limit, so the held measure is the last
  // possible one and not merely an earlier one.
  EXPECT_GT(static_cast<int64_t>(added->StartTick) + first->TicksPerBar, int64_t{kMaxSongTick});
}

TEST(MeterKeyListEdit, DeleteKeepsOneEntryAndRestoreGivesTheListBack) {
  TSongHarness h;
  TMeterKeys& list = *h.Seq->MeterKeys;
  SetOnlyEntry(list, {1, 4, 4, 0});
  {
    TMeterKeyListEdit only(list);
    // Removing the only entry is refused with a message, and the refusal does not count as a
    // change.
    EXPECT_FALSE(only.Delete(0));
    EXPECT_EQ(h.Ui->Texts(HeadlessUiServices::TCallKind::Info).back(), "Must have at least one Meter-Key ...");
    EXPECT_FALSE(only.Changed());
    EXPECT_EQ(list.Count(), 1);
  }
  list.Add(new TMeterKeyEntry{5, 3, 4, 1});
  list.Add(new TMeterKeyEntry{9, 6, 8, -3});
  list.FlushChange();
  const auto before = MeterLines(list);
  TMeterKeyListEdit edit(list);
  EXPECT_TRUE(edit.Delete(0));  // the first of several may go (bar 1 gets its default again)
  // The default at bar 1 has taken index 0 again, so index 1 is still the entry at bar 5.
  EXPECT_TRUE(edit.Delete(1));
  EXPECT_TRUE(edit.Changed());
  EXPECT_EQ(MeterLines(list), (std::vector<std::string>{"1 - 4/4  C", "9 - 6/8  3 Flats (E-Flat)"}));
  TMeterKeyEdit one(list);
  one.Load(12);
  one.Beats = 2;
  ASSERT_TRUE(one.Apply());
  // The other edit object wrote to the list directly, so this one is told of the change before it
  // restores.
  edit.Edited();
  edit.Restore();
  // Restore goes back to the three entries present when the edit was created, undoing both deletes
  // and the entry added at 12.
  EXPECT_EQ(MeterLines(list), before);
}

TEST(MarkerEdit, NamesAndTimes) {
  EXPECT_EQ(MarkerName("   ", 4), "Marker4");
  EXPECT_EQ(MarkerName("  Verse ", 4), "Verse");
  EXPECT_EQ(InitialMarkerText("", 4), "Marker4");
  EXPECT_EQ(InitialMarkerText("Chorus", 4), "Chorus");  // a marker being changed keeps its text
  // The counter goes on across the whole process, so the test compares with the first number it
  // gets and not with a fixed one.
  const int n = NextMarkerNumber();
  NextMarkerNumber();
  NextMarkerNumber();
  EXPECT_EQ(NextMarkerNumber(), n + 3);  // each run of the dialog counts
  EXPECT_EQ(HeldMarkerTime(-7), 0);
  // The time arrives in 64 bits, so a value such as 2^33 is still intact when it is held at the
  // limit.
  EXPECT_EQ(HeldMarkerTime(int64_t{1} << 33), kMaxSongTick);
  // 300 two-byte characters: cut to 127 of them, not through the 128th.
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(CutNameBytes(accents), accents.substr(0, 254));
  // One-byte letters fill the limit of 255 bytes exactly, whereas the two-byte ones above stop at
  // 254.
  EXPECT_EQ(CutNameBytes(std::string(300, 'a')).size(), 255u);
  EXPECT_EQ(CutNameBytes("short"), "short");
}

// Rows follow the order by time; the SMPTE column follows the tempo map across a change.
TEST(MarkersEdit, SortedRowsWithTimesAcrossATempoChange) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.TPQN = 120;
  // The first 480 ticks take 2 seconds and the next 480 take 4, which puts tick 960 at 6 seconds
  // in the table below.
  AddTempo(s, 480, 6000);  // 120 BPM to bar 2, then 60
  TMarkersEdit edit(s);
  // The heading counts as row 0, so an empty list has one row and markers start at row 1.
  EXPECT_EQ(edit.RowCount(), 1);
  EXPECT_FALSE(edit.HeadingFixed());
  EXPECT_FALSE(edit.Remove(1));
  EXPECT_FALSE(edit.Edit(1, 0, "x"));
  edit.Add(960, "C");
  edit.Add(0, "A");
  edit.Add(480, "B");
  EXPECT_EQ(edit.RowCount(), 4);
  EXPECT_TRUE(edit.HeadingFixed());
  const std::vector<std::vector<std::string>> cells = {
      {"1", "   0:00:00.00", "001:01:000", "A"},
      {"2", "   0:00:02.00", "002:01:000", "B"},
      {"3", "   0:00:06.00", "003:01:000", "C"},
  };
  for (int r = 1; r <= 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(edit.CellText(r, c), cells[r - 1][c]) << r << "," << c;
  // The heading row and the row past the last marker give empty text.
  EXPECT_EQ(edit.CellText(0, 1), "");
  EXPECT_EQ(edit.CellText(4, 1), "");
  EXPECT_EQ(TMarkersEdit::Headings(), (std::vector<std::string>{"", "SMPTE", "Bar:Beat:Tick", "Song Marker"}));
}

TEST(MarkersEdit, EditsHoldTimesAndNamesAndCancelRestoresTheExactList) {
  TSongHarness h;
  TMarkers& list = *h.Seq->Markers;
  AddMarker(100, "one", list);
  AddMarker(50, "two", list);  // stored out of order: Cancel keeps that order too
  TMarkersEdit edit(*h.Seq);
  EXPECT_FALSE(edit.Modified());
  edit.Add(-20, std::string(400, 'x'));
  // The list counts from 0 while the edit's rows count from 1, so the marker in row 1 is
  // GetMarker(0).
  EXPECT_EQ(list.GetMarker(0)->Time, 0);
  EXPECT_EQ(list.GetMarker(0)->Name.size(), 255u);
  // The rows are now the new marker at 0, "two" at 50 and "one" at 100. The time of 2^40 is held
  // at kMaxSongTick, which moves the marker to the last row.
  ASSERT_TRUE(edit.Edit(2, int64_t{1} << 40, "moved"));  // "two" at 50 goes last
  EXPECT_EQ(list.GetMarker(2)->Time, kMaxSongTick);
  EXPECT_EQ(list.GetMarker(2)->Name, "moved");
  ASSERT_TRUE(edit.Remove(1));
  EXPECT_TRUE(edit.FinishOk());
  // Cancel undoes the add, the edit and the removal together, even after FinishOk has answered.
  edit.Cancel();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetMarker(0)->Name, "one");
  EXPECT_EQ(list.GetMarker(0)->Time, 100);
  EXPECT_EQ(list.GetMarker(1)->Name, "two");
  EXPECT_EQ(list.GetMarker(1)->Time, 50);
}

namespace {

// The song's list dialogs as the models run them, with the answers a test gives.
class TModelDialogs : public TDialogWindowsUi {
 public:
  // A test assigns the one it needs before opening that dialog, since calling an empty
  // std::function throws.
  std::function<bool(TSequencer&)> Markers, Meters;
  TSequencer* Seq = nullptr;
  TModelDialogs() {
    // The handler looks up Markers and Seq when the dialog runs, so a test can put in a new answer
    // between two runs.
    Show<TMarkersFields>([this](TMarkersFields&) { return Markers(*Seq); });
    Show<TMeterKeysFields>([this](TMeterKeysFields&) { return Meters(*Seq); });
  }
};

class SongListUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-listundo-XXXXXX";
    // mkdtemp writes the final name into its argument, which therefore has to be a writable array.
    Dir = ::mkdtemp(tmpl);
    Song.Seq->UndoManager->SetFolder(Dir);
    Dialogs.Seq = Song.Seq.get();
    // This marker is row 1 in the marker tests until "Intro" at tick 0 pushes it to row 2.
    AddMarker(480, "Verse", *Song.Seq->Markers);
  }
  void TearDown() override {
    // The undo steps are cleared while the folder set for them still exists.
    Song.Seq->UndoManager->Clear();
    fs::remove_all(Dir);
  }
  // Comparing the saved form of the song catches changes outside the edited list as well.
  std::vector<uint8_t> Bytes() {
    TMemoryStream m;
    SaveWholeSequence(*Song.Seq->TrackMaster, *Song.Seq, m);
    return m.Bytes();
  }
  template <class F>
  bool Run(F&& f) {
    // A failed expectation does not leave the function, so EndEdit is reached either way.
    EXPECT_TRUE(Song.Seq->BeginEdit());
    const bool ok = f();
    Song.Seq->EndEdit();
    return ok;
  }
  int Steps() { return Song.Seq->UndoManager->Count(); }
  std::string LastCaption() {
    auto* m = Song.Seq->UndoManager.get();
    return m->CanUndo() ? m->GetStep(m->CurrentIndex)->Caption : "";
  }
  // Song is declared before Dialogs and so destroyed after it, which keeps the plain pointer in
  // Dialogs.Seq valid for as long as Dialogs exists.
  TSongHarness Song;
  TModelDialogs Dialogs;
  std::string Dir;
};

}  // namespace

TEST_F(SongListUndo, MeterKeysOkIsOneStepThatUndoesToTheBytesBefore) {
  TMeterKeys& list = *Song.Seq->MeterKeys;
  const auto before = Bytes();
  // Closed without a change: no step.
  Dialogs.Meters = [](TSequencer& s) { return TMeterKeyListEdit(*s.MeterKeys).Changed(); };
  EXPECT_FALSE(Run([&] { return list.EditWithUndo(); }));
  EXPECT_EQ(Steps(), 0);
  // A new entry and a deleted one, then OK.
  Dialogs.Meters = [](TSequencer& s) {
    TMeterKeyListEdit edit(*s.MeterKeys);
    TMeterKeyEdit one(*s.MeterKeys);
    one.Load(5);
    one.Beats = 3;
    if (one.Apply()) edit.Edited();
    // Measure 9 takes over the 3 beats just entered at 5, so changing the beat value makes it 3/8.
    // It keeps them when the entry at 5, index 1, is deleted below.
    one.Load(9);
    one.BeatValue = 8;
    if (one.Apply()) edit.Edited();
    edit.Delete(1);
    return edit.Changed();
  };
  ASSERT_TRUE(Run([&] { return list.EditWithUndo(); }));
  EXPECT_EQ(MeterLines(list), (std::vector<std::string>{"1 - 4/4  C", "9 - 3/8  C"}));
  // Two new entries and a delete inside one run of the dialog make a single undo step.
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(LastCaption(), "Edit Meter Keys");
  const auto after = Bytes();
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(Bytes(), before);
  ASSERT_TRUE(Song.Seq->Redo());
  EXPECT_EQ(Bytes(), after);
  // Changes then Cancel: the list as it was, no step.
  Dialogs.Meters = [](TSequencer& s) {
    TMeterKeyListEdit edit(*s.MeterKeys);
    edit.Delete(1);
    edit.Restore();
    return false;
  };
  // The list was changed and put back, and the answer false keeps a step from being recorded.
  EXPECT_FALSE(Run([&] { return list.EditWithUndo(); }));
  EXPECT_EQ(Bytes(), after);
  EXPECT_EQ(Steps(), 1);
}

TEST_F(SongListUndo, MarkersOkIsOneStepAndCancelLeavesNone) {
  TMarkers& list = *Song.Seq->Markers;
  const auto before = Bytes();
  Dialogs.Markers = [](TSequencer& s) { return TMarkersEdit(s).FinishOk(); };
  EXPECT_FALSE(Run([&] { return list.EditWithUndo(); }));
  EXPECT_EQ(Steps(), 0);
  Dialogs.Markers = [](TSequencer& s) {
    TMarkersEdit edit(s);
    edit.Add(0, "Intro");
    edit.Remove(2);
    edit.Cancel();
    // After Cancel there is nothing left to confirm, so FinishOk answers false.
    return edit.FinishOk();
  };
  EXPECT_FALSE(Run([&] { return list.EditWithUndo(); }));
  EXPECT_EQ(Steps(), 0);
  EXPECT_EQ(Bytes(), before);
  Dialogs.Markers = [](TSequencer& s) {
    TMarkersEdit edit(s);
    edit.Add(0, "Intro");
    // Row 2 is "Verse", moved on by the "Intro" just added, and it becomes "Chorus" at 960.
    edit.Edit(2, 960, "Chorus");
    return edit.FinishOk();
  };
  ASSERT_TRUE(Run([&] { return list.EditWithUndo(); }));
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(LastCaption(), "Edit Markers");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetMarker(1)->Name, "Chorus");
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(Bytes(), before);
}

TEST(SongTemplates, CmcThenCmwInAnyCaseSortedByName) {
  const fs::path dir = fs::temp_directory_path() / ("zarvo_templates_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  EXPECT_EQ(SongTemplateNames(dir.string()), std::vector<std::string>{});
  EXPECT_EQ(SongTemplateEntries({}), std::vector<std::string>{"Default - Blank Project"});
  EXPECT_EQ(SongTemplateChoice({}, 0), "fUntitled");
  // "notes.txt" has another extension and the bare "cmc" has none, so neither is listed.
  for (const char* n : {"b.cmw", "a.cmc", "Drums.CMC", "c.Cmw", "notes.txt", "cmc"}) std::ofstream(dir / n) << "x";
  // A folder does not count as a template, even with a matching extension.
  fs::create_directories(dir / "folder.cmc");
  const auto names = SongTemplateNames(dir.string());
  // The order ignores case. Compared by character codes, "Drums.CMC" would come before "a.cmc".
  EXPECT_EQ(names, (std::vector<std::string>{"a.cmc", "b.cmw", "c.Cmw", "Drums.CMC"}));
  EXPECT_EQ(SongTemplateEntries(names),
            (std::vector<std::string>{"Default - Blank Project", "a", "b", "c", "Drums"}));
  // Entry 0 is the blank project, so choice 2 is the second name. Four names make entries 0 to 4,
  // and 5 or -1 gives an empty string.
  EXPECT_EQ(SongTemplateChoice(names, 2), "b.cmw");
  EXPECT_EQ(SongTemplateChoice(names, 5), "");
  EXPECT_EQ(SongTemplateChoice(names, -1), "");
  // The choice comes back through the dialog's fields; Cancel chooses nothing.
  ScopedHeadlessUi ui;
  std::string choice = "kept";
  // One answer is queued before each call. A cancelled dialog must leave the caller's string as it
  // was.
  ui->QueueDialogCancel<TNewSongFields>();
  EXPECT_FALSE(ChooseSongTemplate(dir.string(), choice));
  EXPECT_EQ(choice, "kept");
  std::string listed;
  ui->QueueDialogEdit<TNewSongFields>([&](TNewSongFields& f) {
    listed = f.Folder;
    f.Choice = "b.cmw";
  });
  EXPECT_TRUE(ChooseSongTemplate(dir.string(), choice));
  EXPECT_EQ(choice, "b.cmw");
  EXPECT_EQ(listed, dir.string());
  fs::remove_all(dir);
}
