#include "arrangement/SelectionClipboard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ArrangementTestSong.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "arrangement/EditGuard.h"
#include "song/SongCommon.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/Pattern.h"
#include "song/TempoList.h"

namespace {

constexpr int32_t kBar = 384;  // 4/4 at 96 ticks per quarter

class TClipSong : public TArrangementTestSong {
 public:
  TClipSong() : TArrangementTestSong("clipboard") {
    ctx.TpqnValue = 96;
    meter.EnsureDefault();
    AddTempo(0, 500000);
    clipboard.ClipboardFile = dir + "seqClipboard3.03";
  }
  void WriteSongLists(TStream& s) override {
    tempo.SaveToStream(s);
    meter.SaveToStream(s);
    markers.SaveToStream(s);
  }
  void ReadSongLists(TStream& s) override {
    tempo.Clear();
    tempo.LoadFromStream(s);
    meter.LoadFromStream(s);
    markers.LoadFromStream(s);
  }
  void AddTempo(int32_t time, int32_t value) {
    TEventRecord* e = NewEvent();
    e->EventType = kEventTempo;
    e->Time = time;
    e->Data1 = value;
    tempo.AddSorted(e);
  }
  std::vector<int32_t> TempoTimes() {
    std::vector<int32_t> out;
    for (int i = 0; i < tempo.Count(); ++i) out.push_back(tempo.GetEvent(i)->Time);
    return out;
  }
  std::vector<std::pair<std::string, int32_t>> MarkerList() {
    std::vector<std::pair<std::string, int32_t>> out;
    for (int i = 0; i < markers.Count(); ++i) out.emplace_back(markers.GetMarker(i)->Name, markers.GetMarker(i)->Time);
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.second < b.second; });
    return out;
  }
  static std::vector<std::pair<int64_t, int32_t>> Clips(TTestTrack* t) {
    std::vector<std::pair<int64_t, int32_t>> out;
    for (int i = 0; i < t->ClipList.Count(); ++i)
      out.emplace_back(t->ClipList.GetClip(i)->GetStart(), t->ClipList.GetClip(i)->PatternId);
    std::sort(out.begin(), out.end());
    return out;
  }

  TTempoList tempo;
  TMeterKeys meter;
  TMarkers markers;
  TSelectionClipboard clipboard{TClipboardSong{&root, &patterns, &guard, &tempo, &meter, &markers, nullptr,
                                               [this] { return ctx.TpqnValue; }}};
};

TEST(SelectionClipboard, CopyThenPasteTwiceAtBarFive) {
  TClipSong song;
  TTestTrack* t1 = song.NewTrack();
  TTestTrack* t2 = song.NewTrack();
  TPattern* pa = song.NewPattern(4, 60);
  TPattern* pb = song.NewPattern(8, 64);
  song.NewClip(t1, pa, 0)->SetSelected(true);
  song.NewClip(t2, pb, 0, 384, 384)->SetSelected(true);
  song.AddTempo(768, 400000);
  song.markers.Add(new TMarkerRecord{"Verse", 384});
  const Bytes before = song.Snapshot();

  TMemoryStream clip;
  song.clipboard.CopyRangeToStream(clip, 0, 4 * kBar - 1, {.WithExtras = true, .Caption = "Copy"});
  EXPECT_EQ(song.manager.Count(), 0);  // a plain copy changes nothing
  EXPECT_EQ(song.Snapshot(), before);

  clip.SetPosition(0);
  TPasteOptions o;
  o.To = 4 * kBar;  // bar 5
  o.Repetitions = 2;
  o.RepeatType = kPasteNearestBar;
  EXPECT_EQ(song.clipboard.PasteRange(clip, o), clip.GetSize());
  EXPECT_EQ(song.manager.Count(), 1);
  EXPECT_EQ(song.patterns.Count(), 2);  // unchanged patterns are shared, not copied
  EXPECT_EQ(TClipSong::Clips(t1), (std::vector<std::pair<int64_t, int32_t>>{
                                      {0, pa->PatternId}, {4 * kBar, pa->PatternId}, {8 * kBar, pa->PatternId}}));
  EXPECT_EQ(TClipSong::Clips(t2), (std::vector<std::pair<int64_t, int32_t>>{
                                      {kBar, pb->PatternId}, {5 * kBar, pb->PatternId}, {9 * kBar, pb->PatternId}}));
  EXPECT_EQ(song.TempoTimes(), (std::vector<int32_t>{0, 768, 1536, 2304, 3072, 3840}));
  EXPECT_EQ(song.MarkerList(), (std::vector<std::pair<std::string, int32_t>>{
                                   {"Verse", 384}, {"Verse", 1920}, {"Verse", 3456}}));
  TBarRecord bar;
  song.meter.GetBarByNumber(9, bar);
  EXPECT_EQ(bar.BarStart, 8 * kBar);

  ASSERT_TRUE(song.guard.Undo());
  EXPECT_EQ(song.Snapshot(), before);
}

TEST(SelectionClipboard, CutOfAClipMiddleLeavesTwoParts) {
  TClipSong song;
  TTestTrack* t = song.NewTrack();
  TTrackClip* c = song.NewClip(t, song.NewPattern(16, 60), 0, 0, 16 * 96);
  c->SetSelected(true);
  const Bytes before = song.Snapshot();
  TMemoryStream m;
  TCopyRangeOptions cut;
  cut.CutEvents = cut.CutClipSections = true;
  song.clipboard.CopyRangeToStream(m, 384, 768, cut);
  ASSERT_EQ(t->ClipList.Count(), 2);
  EXPECT_EQ(c->GetStart(), 0);
  EXPECT_EQ(c->GetEndTime(), 384);
  TTrackClip* right = t->ClipList.GetClip(1);
  EXPECT_EQ(right->GetStart(), 768);
  EXPECT_EQ(right->GetEndTime(), 16 * 96);
  // Events from 384 to 768, both ends included, are gone.
  for (int i = 0; i < c->Pattern->Count(); ++i) {
    int32_t time = c->Pattern->GetEvent(i)->Time;
    EXPECT_TRUE(time < 384 || time > 768) << time;
  }
  EXPECT_EQ(song.manager.GetStep(0)->Caption, "Cut");
  ASSERT_TRUE(song.guard.Undo());
  EXPECT_EQ(song.Snapshot(), before);
}

TEST(SelectionClipboard, EmptyCopyAndDamagedClipboards) {
  TClipSong song;
  TTestTrack* t = song.NewTrack();
  song.NewClip(t, song.NewPattern(4, 60), 0);  // not selected
  TMemoryStream m;
  song.clipboard.CopyRangeToStream(m, 0, 384, {.Caption = "Copy"});
  TMemoryStream expected;
  for (int32_t v : {0, 384, 96, 1, 0, 0}) WriteInt32(expected, v);
  EXPECT_EQ(m.Bytes(), expected.Bytes());

  // A full clipboard cut short anywhere, or with a garbled count, is refused and the song stays as it was.
  song.NewClip(t, song.NewPattern(4, 62), 384)->SetSelected(true);
  TMemoryStream full;
  song.clipboard.CopyRangeToStream(full, 0, 4 * kBar, {.WithExtras = true, .Caption = "Copy"});
  const Bytes before = song.Snapshot();
  std::vector<Bytes> bad;
  const size_t size = full.Bytes().size();
  for (size_t cut : {size_t{21}, size_t{40}, size / 2, size - 3}) bad.emplace_back(full.Bytes().begin(), full.Bytes().begin() + cut);
  Bytes garbled = full.Bytes();
  garbled[16] = 0xFF, garbled[17] = 0xFF, garbled[18] = 0xFF, garbled[19] = 0x7F;
  bad.push_back(garbled);
  for (const Bytes& b : bad) {
    TMemoryStream in(b);
    TPasteOptions o;
    o.To = 8 * kBar;
    o.Overwrite = true;
    EXPECT_THROW(song.clipboard.PasteRange(in, o), EStreamError) << b.size();
    EXPECT_EQ(song.Snapshot(), before) << b.size();
  }
  EXPECT_EQ(song.manager.Count(), 0);
}

TEST(SelectionClipboard, ClipboardFileRoundTrip) {
  TClipSong song;
  TTestTrack* t = song.NewTrack();
  song.NewClip(t, song.NewPattern(4, 60), 0)->SetSelected(true);
  EXPECT_FALSE(song.clipboard.ClipboardExists());
  song.clipboard.CopySelection(0, 4 * kBar, 0, false);
  ASSERT_TRUE(song.clipboard.ClipboardExists());
  TPasteOptions o;
  o.To = 4 * kBar;
  ASSERT_TRUE(song.clipboard.PasteFromClipboard(o));
  EXPECT_EQ(t->ClipList.Count(), 2);
}

}  // namespace

// A cut whose clipboard cannot be written keeps the material: the file is
// written first and the cut only follows a good write.
TEST(SelectionClipboard, CutThatCannotWriteTheClipboardRemovesNothing) {
  TClipSong song;
  TTestTrack* t = song.NewTrack();
  song.NewClip(t, song.NewPattern(4, 60), 0)->SetSelected(true);
  const std::string folder = song.dir + "readonly";
  std::filesystem::create_directory(folder);
  song.clipboard.ClipboardFile = folder + "/seqClipboard3.03";
  ::chmod(folder.c_str(), 0555);
  const Bytes before = song.Snapshot();
  EXPECT_THROW(song.clipboard.CopySelection(0, 4 * kBar, 0, true), EStreamError);
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(song.Snapshot(), before);
  EXPECT_EQ(song.manager.Count(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  // Written, the same cut goes through as one step and the clipboard pastes it back.
  song.clipboard.CopySelection(0, 4 * kBar, 0, true);
  ASSERT_EQ(song.manager.Count(), 1);
  EXPECT_EQ(song.manager.GetStep(0)->Caption, "Cut");
  EXPECT_EQ(t->ClipList.GetClip(0)->Pattern->Count(), 0);
  ASSERT_TRUE(song.clipboard.ClipboardExists());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST(SelectionClipboard, DeleteModes) {
  struct TCase {
    TDeleteMode mode;
    bool clipsGone, eventsGone;
  };
  for (TCase c : {TCase{kDeleteClips, true, false}, TCase{kDeleteEvents, false, true},
                  TCase{kDeleteEventsAndClips, true, true}, TCase{kDeleteNotes, false, true}}) {
    SCOPED_TRACE(c.mode);
    TClipSong song;
    TTestTrack* t = song.NewTrack();
    TPattern* p = song.NewPattern(4, 60);
    song.NewClip(t, p, 0)->SetSelected(true);
    song.clipboard.DeleteSelection(0, 4 * kBar, c.mode);
    EXPECT_EQ(t->ClipList.Count() == 0, c.clipsGone);
    EXPECT_EQ(p->Count() == 0, c.eventsGone);
    EXPECT_EQ(song.manager.Count(), 1);
  }
}

// Found by fuzzing: a clipboard whose stored TPQN scales its times beyond the
// tick range converted them out of range (undefined; in practice the most
// negative tick). They now stop at the range's end: the clip lands late, not
// before the song start.
TEST(SelectionClipboard, TimesScaledBeyondTheTickRangeStopAtItsEnd) {
  TClipSong song;
  TTestTrack* t = song.NewTrack();
  song.NewClip(t, song.NewPattern(4, 60), int64_t{1} << 26)->SetSelected(true);
  TMemoryStream m;
  song.clipboard.CopyRangeToStream(m, 0, kBar, {.Caption = "Copy"});
  m.SetPosition(8);
  WriteInt32(m, 1);  // stored TPQN 1: every time grows 96 times on paste
  m.SetPosition(0);
  TPasteOptions o;
  o.To = 0;
  o.RepeatType = kPasteFixedSpacing;
  song.clipboard.PasteRange(m, o);
  ASSERT_EQ(t->ClipList.Count(), 2);
  for (int i = 0; i < t->ClipList.Count(); ++i) EXPECT_GE(t->ClipList.GetClip(i)->PatternStart, 0) << i;
}

// Found by fuzzing: a clip record with a negative length pasted a clip of
// negative duration, which a saved song reads back as 0: the song changed
// over save and load.
TEST(SelectionClipboard, RecordWithNegativeLengthPastesNoNegativeDuration) {
  std::ifstream f(std::string(ZARVO_TEST_DATA) + "/fuzz/clipboard-negative-length.clip", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  TClipSong song;
  TTestTrack* tracks[] = {song.NewTrack(), song.NewTrack()};
  TMemoryStream m(bytes);
  TPasteOptions o;
  o.To = 120;
  o.RepeatType = kPasteLogicalToNextBar;
  o.Unlink = true;
  const TClipboardFilter notes = TClipboardFilter::NotesOnly();
  o.Filter = &notes;
  song.clipboard.PasteRange(m, o);
  int pasted = 0;
  for (TTestTrack* t : tracks)
    for (int i = 0; i < t->ClipList.Count(); ++i, ++pasted) EXPECT_GE(t->ClipList.GetClip(i)->Duration, 0) << i;
  EXPECT_GT(pasted, 0);
}

// Found by fuzzing: a logical paste of material stored far before the song
// start walked to its place a bar at a time (seconds for a start near the
// tick range's end). The place is the same: the material's lead (its distance
// before the song start) moved on to the next bar line.
TEST(SelectionClipboard, LogicalPasteOfMaterialFarBeforeTheStartKeepsItsPlace) {
  for (const int32_t bars : {3, 1000000}) {
    TClipSong song;
    song.meter.Changed();  // bar lines from the song's TPQN
    TTestTrack* t = song.NewTrack();
    song.NewClip(t, song.NewPattern(4, 60), 0)->SetSelected(true);
    TMemoryStream m;
    song.clipboard.CopyRangeToStream(m, 0, kBar, {.Caption = "Copy"});
    const int64_t lead = int64_t{bars} * kBar + 40;
    m.SetPosition(0);
    WriteInt32(m, static_cast<int32_t>(-lead));
    WriteInt32(m, static_cast<int32_t>(-lead + kBar));
    m.SetPosition(0);
    TPasteOptions o;
    o.To = 0;
    o.RepeatType = kPasteLogical;
    song.clipboard.PasteRange(m, o);
    TBarRecord bar;
    song.meter.GetBarAtTime(0, bar);
    ASSERT_EQ(bar.TicksPerBar, kBar);
    ASSERT_EQ(t->ClipList.Count(), 2) << bars;
    EXPECT_EQ(t->ClipList.GetClip(1)->GetStart(), (lead / bar.TicksPerBar + 1) * bar.TicksPerBar) << bars;
  }
}

// Found by fuzzing: repetitions pasted past the tick range kept positions the
// song file cannot hold; saved, they wrapped to negative times and the next
// open sorted the clips differently. Pasted times stop at the song's end.
TEST(SelectionClipboard, RepetitionsPastTheTickRangeStopAtTheSongEnd) {
  TClipSong song;
  TTestTrack* t = song.NewTrack();
  song.NewClip(t, song.NewPattern(4, 60), 0)->SetSelected(true);
  TMemoryStream m;
  song.clipboard.CopyRangeToStream(m, 0, kBar, {.Caption = "Copy"});
  m.SetPosition(0);
  TPasteOptions o;
  o.To = int64_t{1} << 30;
  o.RepeatType = kPasteFixedSpacing;
  o.Spacing = 1 << 30;
  o.Repetitions = 4;
  song.clipboard.PasteRange(m, o);
  ASSERT_EQ(t->ClipList.Count(), 5);
  for (int i = 1; i < t->ClipList.Count(); ++i) {
    const int64_t start = t->ClipList.GetClip(i)->PatternStart;
    EXPECT_GE(start, int64_t{1} << 30) << i;
    EXPECT_LE(start, kMaxSongTick) << i;
  }
}
