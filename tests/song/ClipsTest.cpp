/*
 * Builds small songs in memory and checks how patterns, audio patterns and clips behave when notes
 * are added, clips are moved or chunks are read. A clip refers to its pattern by id in the file
 * and by pointer once linked, and the pattern in turn lists its clips, so edits on one side show
 * up on the other. Ids are looked up through the recording context, which has to point at the
 * pattern list, arrangement and pool before clips or audio patterns are made. Saved state is
 * mostly compared as whole byte strings. Damaged input must leave the receiving list as it was and
 * report one error to the headless UI.
 */
#include <gtest/gtest.h>

#include "SongTestSupport.h"
#include "base/UiServices.h"
#include "song/Pattern.h"

namespace {

// Makes a note-on with Data2 set to 100. Nothing here frees the record; it is meant to go straight
// into AddNotes.
TEventRecord* Note(int32_t time, int32_t key, int32_t len) {
  TEventRecord* e = NewEvent();
  e->EventType = 0x90;
  e->Time = time;
  e->Data1 = key;
  e->Data2 = 100;
  e->Length = len;
  return e;
}

// The bracket closes when the function returns, after NotesChanged has run, so the new notes and
// their rebuilt note-offs belong to a single update. Calling NotesChanged after the bracket would
// split them into two.
void AddNotes(TPattern& p, std::initializer_list<TEventRecord*> events) {
  TUpdateBracket<TCustomSequencerList> b(p);
  for (auto* e : events) p.Add(e);
  p.NotesChanged();
}

// Returns the saved bytes by value, because the stream that holds them ends with the call.
// Comparing two such results checks the stored fields together without naming them.
template <class T>
Bytes Saved(T& obj) {
  TMemoryStream m;
  obj.SaveToStream(m);
  return m.Bytes();
}

// The constructor wires the lists into the context, so a test can create clips and patterns right
// away. Tracks and clips are raw pointers held by the root, and tests do not delete them.
struct Song {
  TRecordingSongContext ctx;
  TPatternList patterns;
  TArrangementRoot root;
  TTestAudioPool pool;
  Song() {
    ctx.PatternsPtr = &patterns;
    ctx.ArrangementPtr = &root;
    ctx.Pool = &pool;
  }
  // Runs before any member is destroyed, so the clips go away while the patterns they are attached
  // to, the pool and the context still exist.
  ~Song() { root.Clear(); }
  TTestTrack* NewTrack() {
    auto* t = new TTestTrack();
    t->SetParent(&root);
    return t;
  }
  // The clip joins its track's list first and then gets its fields inside one update, so its
  // extent is not settled from half-set values. A duration of 0 takes the length from the pattern.
  TTrackClip* NewClip(TTestTrack* t, TPattern* p, int64_t patternStart, int32_t offset = 0, int32_t duration = 0) {
    auto* c = new TTrackClip(t);
    t->ClipList.Add(c);
    c->BeginUpdate();
    c->SetPattern(p);
    c->SetPatternStart(patternStart);
    c->SetStartOffset(offset);
    c->SetDuration(duration);
    c->EndUpdate();
    return c;
  }
};

}  // namespace

// An event before tick 0 shifts the whole pattern so that its first event lies at 0, and the clips
// move back by the same amount to keep the old notes in place. A clip with a start offset also
// gets a larger offset, so its audible start does not move.
TEST(PatternTest, NegativeEventMovesClipStarts) {
  Song song;
  TTestTrack* t = song.NewTrack();
  TPattern* p = song.patterns.NewPattern(-1);
  AddNotes(*p, {Note(0, 60, 10)});
  TTrackClip* plain = song.NewClip(t, p, 480);
  TTrackClip* offset = song.NewClip(t, p, 480, 10);
  TTrackClip* early = song.NewClip(t, p, 10, 5);
  AddNotes(*p, {Note(-30, 61, 10)});
  EXPECT_EQ(p->GetEvent(0)->Time, 0);
  // With offset 0 the clip goes from 480 to 450 and its offset stays 0, so the new note is heard
  // at its beginning.
  EXPECT_EQ(plain->PatternStart, 450);
  EXPECT_EQ(plain->StartOffset, 0);
  // The audible start was 480 + 10 = 490 and still is: 450 + 40.
  EXPECT_EQ(offset->PatternStart, 450);
  EXPECT_EQ(offset->StartOffset, 40);
  // Moving 10 back by 30 would give -20, so the start stops at 0 and the missing 20 ticks come off
  // the offset: 5 + 30 - 20 = 15. The audible start is 15 before and after.
  EXPECT_EQ(early->PatternStart, 0);
  EXPECT_EQ(early->StartOffset, 15);
  EXPECT_TRUE(plain->IsLinked());
}

TEST(PatternTest, ChunkVersionsIdsAndRoundTrip) {
  Song song;
  TPattern* a = song.patterns.NewPattern(-1);
  TPattern* b = song.patterns.NewPattern(-1);
  EXPECT_NE(a->PatternId, b->PatternId);
  EXPECT_EQ(song.patterns.FindById(-7), nullptr);
  // SetName trims the blanks on both sides.
  a->SetName(" Bass ");
  EXPECT_EQ(a->Name, "Bass");
  a->UserValue2 = 9;
  a->ShowName = 1;
  AddNotes(*a, {Note(0, 40, 100)});
  TAudioPattern* au = song.patterns.NewAudioPattern();
  au->SetRange(10, 20);
  Bytes all = Saved(song.patterns);

  // The copy is loaded into an empty list and saved again; equal bytes cover the stored fields
  // that are not checked by name.
  TPatternList back;
  TMemoryStream in(all);
  EXPECT_EQ(back.LoadFromStream(in), static_cast<int64_t>(all.size()));
  ASSERT_EQ(back.Count(), 3);
  EXPECT_TRUE(back.GetPattern(2)->IsAudioPattern());
  EXPECT_EQ(back.GetPattern(0)->PatternId, a->PatternId);
  EXPECT_EQ(Saved(back), all);

  // A version-1 "PttN" leaves the version-2 fields at 0; with KeepStoredId cleared the id stays.
  Bytes v1 = Cat({Tag("PttN"), I16(1), I32(77), LStr("Old"), B({1}), I32(1), I32(2), I32(3), I32(4)});
  TPattern old;
  // With WithEvents cleared the reader takes the pattern record alone, and v1 holds nothing after
  // it. The fields set below start out nonzero so that the zeros expected later can come from the
  // reader alone.
  old.WithEvents = false;
  old.UserValue2 = 5;
  old.ShowName = 1;
  old.KeepStoredId = false;
  old.PatternId = 12;
  TMemoryStream s1(v1);
  EXPECT_EQ(old.LoadFromStream(s1), static_cast<int64_t>(v1.size()));
  EXPECT_EQ(old.PatternId, 12);
  EXPECT_EQ(old.Name, "Old");
  EXPECT_EQ(old.UserValue2, 0);
  EXPECT_EQ(old.ShowName, 0);
}

// Feeds cut copies of a valid list, and a header that announces a million patterns with none
// behind it. A failed read returns 0, puts the stream back at its start and leaves the list alone.
TEST(PatternTest, HostilePatternListKeepsTheLoadedOnes) {
  Song song;
  TPattern* a = song.patterns.NewPattern(-1);
  AddNotes(*a, {Note(0, 40, 100)});
  song.patterns.NewAudioPattern();
  Bytes all = Saved(song.patterns);
  ScopedHeadlessUi ui;
  auto bad = Truncations(all);
  bad.push_back(Cat({Tag("PTNs"), I16(1), I32(1000000)}));
  for (const auto& b : bad) {
    TPatternList list;
    // This pattern is there before the read. A reader that emptied the list before it knew the
    // chunk was whole would lose it.
    TPattern* keep = list.NewPattern(-1);
    TMemoryStream s(b);
    EXPECT_EQ(list.LoadFromStream(s), 0) << b.size();
    EXPECT_EQ(s.GetPosition(), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetPattern(0), keep);
  }
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), bad.size());
}

TEST(PatternTest, DeleteUnusedKeepsOrder) {
  Song song;
  TTestTrack* t = song.NewTrack();
  TPattern* p1 = song.patterns.NewPattern(-1);
  // No clip uses this pattern, so it goes, and the ones on either side must keep their order.
  song.patterns.NewPattern(-1);
  TPattern* p3 = song.patterns.NewPattern(-1);
  song.NewClip(t, p1, 0);
  song.NewClip(t, p3, 0);
  song.patterns.DeleteUnusedPatterns();
  ASSERT_EQ(song.patterns.Count(), 2);
  EXPECT_EQ(song.patterns.GetPattern(0), p1);
  EXPECT_EQ(song.patterns.GetPattern(1), p3);
}

// Extents in the odd cases: no pattern, a pattern without events, and a start offset beyond the
// pattern's end. In each the clip stays at least one tick long.
TEST(ClipTest, ExtentRules) {
  Song song;
  TTestTrack* t = song.NewTrack();
  auto* bare = new TTrackClip(t);
  t->ClipList.Add(bare);
  bare->Recalc();
  EXPECT_NE(bare->ClipId, 0);
  EXPECT_EQ(bare->PatternLength, 1);
  EXPECT_EQ(bare->Start, 0);
  EXPECT_EQ(bare->EndTime, 1);
  EXPECT_EQ(bare->LastEventTime, 1);

  TPattern* empty = song.patterns.NewPattern(-1);
  // A pattern without events still gives its clip 1920 ticks.
  TTrackClip* c = song.NewClip(t, empty, 0);
  EXPECT_EQ(c->EndTime - c->Start, 1920);

  TPattern* p = song.patterns.NewPattern(-1);
  // The note ends at tick 499, far before the offset of 1000 used below. The end would therefore
  // lie before the start, and is raised to one tick after it: 1000 to 1001.
  AddNotes(*p, {Note(0, 60, 499)});
  TTrackClip* late = song.NewClip(t, p, 0, 1000);
  EXPECT_EQ(late->Start, 1000);
  EXPECT_EQ(late->EndTime, 1001);
  EXPECT_EQ(t->ClipsEndTime, 0);  // the track double keeps no extent of its own
}

TEST(ClipTest, ChunkVersionsAndNegativeDuration) {
  Song song;
  TTestTrack* t = song.NewTrack();
  TPattern* p = song.patterns.NewPattern(-1);
  AddNotes(*p, {Note(0, 60, 100)});
  TTrackClip* c = song.NewClip(t, p, 480, 0, 0);
  Bytes v2 = Saved(*c);
  EXPECT_EQ(v2.size(), 39u);

  // The older record is 4 bytes of tag, 2 of version, seven 32-bit fields and one byte, 35 in all;
  // the newer one is 4 bytes longer.
  Bytes v1 = Cat({Tag("CliP"), I16(1), I32(5), I32(p->PatternId), I32(96), I32(0), I32(-50), I32(96), I32(0), B({1})});
  EXPECT_EQ(v1.size(), 35u);
  auto* loaded = new TTrackClip(t);
  t->ClipList.Add(loaded);
  TMemoryStream s(v1);
  EXPECT_EQ(loaded->LoadFromStream(s), 35);
  // The stored duration of -50 is read as 0, so the length comes from the pattern. Its note ends
  // at tick 100, which makes 101 ticks, and the clip placed at 96 ends at 197.
  EXPECT_EQ(loaded->Duration, 0);
  EXPECT_EQ(loaded->Pattern, p);
  EXPECT_EQ(loaded->EndTime, 96 + 101);
  EXPECT_EQ(loaded->Selected, 1);

  TTrackClipList list;
  // An empty list is just its header: 4 bytes of tag, 2 of version and 4 of count.
  EXPECT_EQ(Saved(list).size(), 10u);
  Bytes clips = Saved(t->ClipList);
  // Declared after song, so it is destroyed first and its clips let go of the patterns while those
  // still exist.
  TTestTrack other;
  TMemoryStream in(clips);
  EXPECT_EQ(other.ClipList.LoadFromStream(in, &other), static_cast<int64_t>(clips.size()));
  EXPECT_EQ(Saved(other.ClipList), clips);
}

TEST(ClipTest, ClipListQueriesAndSort) {
  Song song;
  TTestTrack* t = song.NewTrack();
  TPattern* p = song.patterns.NewPattern(-1);
  AddNotes(*p, {Note(0, 60, 99)});
  // Both clips start at 0 and differ in duration alone, and the longer one is added first, so Sort
  // has to swap them.
  TTrackClip* longer = song.NewClip(t, p, 0, 0, 300);
  TTrackClip* shorter = song.NewClip(t, p, 0, 0, 200);
  t->ClipList.Sort();
  EXPECT_EQ(t->ClipList.GetClip(0), shorter);
  TSongPointerList at;
  // The end of a clip is exclusive: the shorter one covers 0 to 199 and is not found at 200.
  t->ClipList.ClipsAt(at, 200);
  ASSERT_EQ(at.Count(), 1);
  EXPECT_EQ(at.Get(0), longer);
  shorter->SetPatternStart(500);
  t->ClipList.Sort();
  EXPECT_EQ(t->ClipList.GetClip(1), shorter);
  // The moved clip covers 500 to 700 and reaches past the right edge of the range, yet is
  // selected; the other ends at 300, before the range begins.
  t->ClipList.SelectClipsInRange(400, 600, 1, true);
  EXPECT_TRUE(shorter->Selected);
  EXPECT_FALSE(longer->Selected);
  EXPECT_TRUE(t->ClipList.AnySelected());
}

TEST(ClipTest, ClipFileRescalesToTheSongTimeBase) {
  Song song;
  TTestTrack* t = song.NewTrack();
  TPattern* p = song.patterns.NewPattern(-1);
  AddNotes(*p, {Note(480, 60, 240)});
  TTrackClip* c = song.NewClip(t, p, 0);
  song.ctx.TpqnValue = 480;
  TMemoryStream file;
  c->WriteClipFile(file);
  // Changing the time base between writing and reading makes the reader rescale by 120/480: time
  // 480 becomes 120 and length 240 becomes 60.
  song.ctx.TpqnValue = 120;
  file.SetPosition(0);
  auto* loaded = new TTrackClip(t);
  t->ClipList.Add(loaded);
  // The second argument is where the clip is placed, in ticks of the current song, so 960 is not
  // rescaled.
  EXPECT_EQ(loaded->ReadClipFile(file, 960), file.GetSize());
  ASSERT_NE(loaded->Pattern, nullptr);
  // A clip file brings its own pattern. Linking to p would give the clip notes in the wrong time
  // base.
  EXPECT_NE(loaded->Pattern, p);
  EXPECT_EQ(loaded->Pattern->GetEvent(0)->Time, 120);
  EXPECT_EQ(loaded->Pattern->GetEvent(0)->Length, 60);
  EXPECT_EQ(loaded->PatternStart, 960);
}

TEST(ClipTest, StepInputLengthAndAutoStep) {
  Song song;
  // Gives the clip a fixed snap of 30 and a song position it can move. It is built after song, so
  // it is the context that StepInput works with.
  struct Ctx : TRecordingSongContext {
    int32_t Pos = 100;
    int32_t SnapValue() const override { return 30; }
    int32_t SongPosition() const override { return Pos; }
    void SetSongPosition(int32_t t) override { Pos = t; }
  };
  TTestTrack* t = song.NewTrack();
  TPattern* p = song.patterns.NewPattern(-1);
  TTrackClip* c = song.NewClip(t, p, 0);
  Ctx ctx;
  ctx.PatternsPtr = &song.patterns;
  ctx.ArrangementPtr = &song.root;
  StepInputSettings() = TStepInputSettings{true, false, 50, true};
  c->StepInput(60, 90);
  // The settings are shared by the whole program, so they go back to their defaults before the
  // first assertion that could leave the test early.
  StepInputSettings() = TStepInputSettings{};
  TEventRecord* on = p->GetEvent(0);
  ASSERT_NE(on, nullptr);
  // The length is half the snap less one tick, 15 - 1, and the position moves on by the snap less
  // one tick, 100 + 30 - 1.
  EXPECT_EQ(on->Length, 14);
  EXPECT_EQ(ctx.Pos, 129);
  EXPECT_EQ(PendingStepKey, 60);
  song.ctx.PatternsPtr = nullptr;  // ctx's destructor cleared the current song
}

TEST(AudioPatternTest, FramesLengthAndChunk) {
  Song song;
  // The entry has to be in the pool before the pattern is made, because the pattern looks it up by
  // id 3 and then points at the entry itself.
  song.pool.Entries.push_back(TAudioPoolEntry{3, "/w/a.wav", 44100, 441000, true});
  TAudioPattern* a = static_cast<TAudioPattern*>(song.patterns.NewPattern(3));
  EXPECT_EQ(a->AudioFile, &song.pool.Entries[0]);
  EXPECT_EQ(a->FramesBetween(0, 1000), 44000);
  // 441000 frames at 44100 a second last 10 seconds. The range set below holds 44100 frames, which
  // is 1000 ms.
  EXPECT_EQ(a->LengthMs, 10000);
  a->SetUseRange(true);
  a->SetRange(100, 100 + 44100);
  EXPECT_EQ(a->LengthMs, 1000);
  EXPECT_EQ(a->GetName(), "a.wav");
  Bytes all = Saved(*a);
  TPattern plain;
  plain.PatternId = a->PatternId;
  EXPECT_EQ(all.size(), Saved(plain).size() + 19);
  // The audio part follows the plain pattern's bytes and takes 19: tag 4, version 2, file id 4,
  // range flag 1, and 4 each for the range's two ends.
  EXPECT_EQ(Bytes(all.end() - 19, all.end()), Cat({Tag("APtt"), I16(1), I32(3), B({1}), I32(100), I32(44200)}));

  TAudioPattern missing;
  // An id that the pool does not know is not kept: it falls back to -1 and the context hears of it
  // once.
  missing.SetAudioFileId(42);
  EXPECT_EQ(missing.AudioFileId, -1);
  EXPECT_EQ(song.ctx.MissingAudio, 1);
}

TEST(ClipTest, SaveClipFileAsAddsTheExtensionAndReadsBack) {
  Song song;
  TTestTrack* t = song.NewTrack();
  TPattern* p = song.patterns.NewPattern(-1);
  AddNotes(*p, {Note(0, 60, 10)});
  TTrackClip* c = song.NewClip(t, p, 0);
  std::string base = ::testing::TempDir() + "/song_clip_test";
  ScopedHeadlessUi ui;
  // Answers the file question without an extension. The file can be opened further down as
  // ".xclip" because saving adds it.
  ui->QueueText(base);
  ASSERT_TRUE(c->SaveClipFileAs());
  auto* loaded = new TTrackClip(t);
  t->ClipList.Add(loaded);
  ui->QueueText(base + ".xclip");
  std::string path;
  ASSERT_TRUE(loaded->BrowseClipFile(path));
  EXPECT_TRUE(loaded->LoadFromClipFile(path, 480));
  EXPECT_EQ(loaded->PatternStart, 480);
  ASSERT_NE(loaded->Pattern, nullptr);
  EXPECT_EQ(loaded->Pattern->Count(), p->Count());
  EXPECT_FALSE(loaded->LoadFromClipFile(base + ".missing", 0));
  // The missing file accounts for the one error, so the save and the good load reported none.
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
}

TEST(ClipTest, HostileClipListsKeepTheTrackClips) {
  Song song;
  TTestTrack* t = song.NewTrack();
  TPattern* p = song.patterns.NewPattern(-1);
  AddNotes(*p, {Note(0, 60, 10)});
  song.NewClip(t, p, 0);
  song.NewClip(t, p, 960);
  Bytes all = Saved(t->ClipList);
  ScopedHeadlessUi ui;
  auto bad = Truncations(all);
  // Announces 536870912 clips with no data behind the header, so the reader must not trust the
  // count when it reserves memory or loops.
  bad.push_back(Cat({Tag("TClP"), I16(1), I32(1 << 29)}));
  for (const auto& b : bad) {
    TTestTrack other;
    // This clip has no pattern, so it does not add to the pattern's clip count checked after the
    // loop.
    auto* keep = new TTrackClip(&other);
    other.ClipList.Add(keep);
    TMemoryStream s(b);
    EXPECT_EQ(other.ClipList.LoadFromStream(s, &other), 0) << b.size();
    ASSERT_EQ(other.ClipList.Count(), 1);
    EXPECT_EQ(other.ClipList.GetClip(0), keep);
  }
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), bad.size());
  EXPECT_EQ(p->Clips->Count(), 2);  // failed reads left no clip attached to the pattern
}

// Found by fuzzing: a clip whose record is missing keeps its defaults, and
// pattern id 0 is among them. It used to stay unlinked until the song was
// saved and opened again, when that id found pattern 0: its extent, and so
// the file, changed over save and open. It is linked as it is read.
TEST(ClipTest, ClipWithoutItsRecordLinksThePatternItWillBeSavedWith) {
  Song song;
  TTestTrack* t = song.NewTrack();
  TPattern* p = song.patterns.NewPattern(-1);
  // Gives the pattern the id that a clip holds by default, so the clip read below has something to
  // find.
  p->SetPatternId(0);
  AddNotes(*p, {Note(0, 60, 10)});
  TMemoryStream s(Cat({Tag("TClP"), I16(1), I32(1), Tag("TrkS"), I16(0), I32(0)}));
  // The clip list takes its own 10 bytes, tag, version and count. The foreign tag that stands
  // where the clip record should be stays unread for whoever reads next.
  EXPECT_EQ(t->ClipList.LoadFromStream(s, t), 10);
  ASSERT_EQ(t->ClipList.Count(), 1);
  TTrackClip& read = *t->ClipList.GetClip(0);
  EXPECT_EQ(read.Pattern, p);
  Bytes saved = Saved(t->ClipList);
  TTestTrack again;
  again.SetParent(&song.root);
  TMemoryStream back(saved);
  ASSERT_GT(again.ClipList.LoadFromStream(back, &again), 0);
  ASSERT_EQ(again.ClipList.Count(), 1);
  EXPECT_EQ(again.ClipList.GetClip(0)->EndTime, read.EndTime);
  EXPECT_EQ(Saved(again.ClipList), saved);
}
