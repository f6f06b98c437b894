#include "arrangement/ClipOperations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../song/SongTestSupport.h"
#include "app/UiServices.h"
#include "engine/AudioLock.h"
#include "sequencer/EditGuard.h"
#include "song/Pattern.h"

namespace {

// A song of tracks and patterns whose undo snapshot is the pattern pool and the tree.
class TArrSong : public TEditGuardHost {
 public:
  TArrSong() {
    InitAudioLocks();
    SetSequencerTrackFactory([](TCustomSequencerList* owner) { return std::make_unique<TTestTrack>(owner); });
    ctx.PatternsPtr = &patterns;
    ctx.ArrangementPtr = &root;
    char tmpl[] = "/tmp/zarvo-clipops-XXXXXX";
    dir = ::mkdtemp(tmpl);
    manager.SetFolder(dir);
  }
  ~TArrSong() override {
    manager.Clear();
    root.Clear();
    patterns.Clear();
    SetSequencerTrackFactory(nullptr);
    std::filesystem::remove_all(dir);
  }
  bool IsPlaying() const override { return false; }
  bool IsRecording() const override { return false; }
  void SetHoldClock(uint8_t) override {}
  void SendControllerToAll(int) override {}
  void WriteSnapshot(TStream& s, int16_t) override {
    patterns.SaveToStream(s);
    root.SaveToStream(s);
  }
  void WriteClipSnapshot(TStream& s, TTrackClip*) override { WriteSnapshot(s, 0); }
  void ReadSnapshot(TStream& s, int16_t, bool) override {
    root.Clear();
    patterns.Clear();
    patterns.LoadFromStream(s);
    root.LoadFromStream(s);
  }
  Bytes Snapshot() {
    TMemoryStream m;
    WriteSnapshot(m, 0);
    return m.Bytes();
  }
  TTestTrack* NewTrack() {
    auto* t = new TTestTrack();
    t->SetParent(&root);
    return t;
  }
  // A pattern of one note per quarter.
  TPattern* NewPattern(int notes, int key) {
    TPattern* p = patterns.NewPattern(-1);
    for (int i = 0; i < notes; ++i) {
      TEventRecord* e = NewEvent();
      e->EventType = 0x90;
      e->Time = i * 96;
      e->Data1 = key;
      e->Data2 = 100;
      e->Length = 48;
      p->AddSorted(e);
    }
    return p;
  }
  TTrackClip* NewClip(TTestTrack* t, TPattern* p, int64_t position, int32_t offset = 0, int32_t duration = 0) {
    auto* c = new TTrackClip(t);
    c->ClipId = root.NewClipId();
    t->ClipList.Add(c);
    c->BeginUpdate();
    c->SetPattern(p);
    c->SetPatternStart(position);
    c->SetStartOffset(offset);
    c->SetDuration(duration);
    c->EndUpdate();
    return c;
  }

  ScopedHeadlessUi ui;
  TRecordingSongContext ctx;
  TPatternList patterns;
  TArrangementRoot root;
  std::string dir;
  TUndoManager manager;
  TEditGuard guard{*this, manager};
  TClipOperations ops{root, patterns, guard};
};

struct OpCase {
  const char* name;
  std::function<void(TArrSong&, TTestTrack*, TTrackClip*, TTrackClip*)> run;
  int clipsAfter;
  bool selectA = false, selectB = false;
};

TEST(ClipOperations, EachCommandIsOneUndoStepThatRestoresTheBytes) {
  const OpCase cases[] = {
      {"split", [](TArrSong& s, TTestTrack*, TTrackClip* a, TTrackClip*) { s.ops.SplitClip(a, 384); }, 3},
      {"link",
       [](TArrSong& s, TTestTrack*, TTrackClip* a, TTrackClip*) {
         s.ops.LinkToClipId = a->ClipId;
         s.ops.LinkDialog = [](TTrackClip&, TLinkClipsOptions& o) {
           o.DuplicateDurations = true;
           return true;
         };
         s.ops.LinkClips();
       },
       2, false, true},
      {"merge",
       [](TArrSong& s, TTestTrack*, TTrackClip*, TTrackClip*) { s.ops.MergeSelectedClips(true, false, true, nullptr); },
       1, true, true},
      {"auto-chop",
       [](TArrSong& s, TTestTrack*, TTrackClip* a, TTrackClip*) {
         s.ops.ChopDialog = [](TTrackClip&, TChopOptions& o) {
           o.StepLength = 96;
           o.From = 0;
           o.To = 768;
           return true;
         };
         s.ops.AutoChop(a);
       },
       6},
      {"remove offsets",
       [](TArrSong& s, TTestTrack*, TTrackClip*, TTrackClip*) { s.ops.RemoveClipOffsets(); },
       2, false, true},
  };
  for (const OpCase& c : cases) {
    TArrSong song;
    TTestTrack* t = song.NewTrack();
    TTrackClip* a = song.NewClip(t, song.NewPattern(8, 60), 0);
    TTrackClip* b = song.NewClip(t, song.NewPattern(8, 64), 1536, 96, 384);
    a->SetSelected(c.selectA);
    b->SetSelected(c.selectB);
    Bytes before = song.Snapshot();
    c.run(song, t, a, b);
    auto* track = static_cast<TTestTrack*>(song.root.GetChild(0));
    EXPECT_EQ(track->ClipList.Count(), c.clipsAfter) << c.name;
    EXPECT_EQ(song.manager.Count(), 1) << c.name;
    Bytes after = song.Snapshot();
    EXPECT_NE(after, before) << c.name;
    ASSERT_TRUE(song.guard.Undo()) << c.name;
    EXPECT_EQ(song.Snapshot(), before) << c.name;
    ASSERT_TRUE(song.guard.Redo()) << c.name;
    EXPECT_EQ(song.Snapshot(), after) << c.name;
  }
}

TEST(ClipOperations, SplitAndChopShapes) {
  TArrSong song;
  TTestTrack* t = song.NewTrack();
  TTrackClip* a = song.NewClip(t, song.NewPattern(8, 60), 100);
  song.ops.SplitClip(a, 100);  // at its start: nothing
  song.ops.SplitClip(a, a->GetEndTime());
  EXPECT_EQ(song.manager.Count(), 0);
  song.ops.SplitClip(a, 500);
  ASSERT_EQ(t->ClipList.Count(), 2);
  TTrackClip* right = t->ClipList.GetClip(1);
  EXPECT_EQ(a->Duration, 400);
  EXPECT_EQ(right->PatternStart, 100);
  EXPECT_EQ(right->StartOffset, 400);
  EXPECT_EQ(right->Duration, 0);  // runs to the pattern's end
  EXPECT_EQ(right->Pattern, a->Pattern);

  TTrackClip* b = song.NewClip(t, song.NewPattern(4, 62), 0);
  song.ops.ChopDialog = [](TTrackClip&, TChopOptions& o) {
    o.StepLength = 0;
    return true;
  };
  song.ops.AutoChop(b);
  EXPECT_EQ(song.manager.Count(), 1);  // refused, no step
  song.ops.ChopDialog = [](TTrackClip&, TChopOptions& o) {
    o.StepLength = 51;
    o.From = 10;
    o.To = 10;
    return true;
  };
  song.ops.AutoChop(b);
  EXPECT_EQ(b->Duration, 25);
  EXPECT_EQ(t->ClipList.Count(), 3);
}

TEST(ClipOperations, MergeNeedsTwoClipsPerTrack) {
  TArrSong song;
  TTestTrack* t1 = song.NewTrack();
  TTestTrack* t2 = song.NewTrack();
  song.NewClip(t1, song.NewPattern(2, 60), 0)->SetSelected(true);
  song.NewClip(t2, song.NewPattern(2, 62), 0)->SetSelected(true);
  int patterns = song.patterns.Count();
  song.ops.MergeSelectedClips(true, false, true, nullptr);
  EXPECT_EQ(song.manager.Count(), 0);
  EXPECT_EQ(song.patterns.Count(), patterns);
  EXPECT_EQ(song.ui->Texts(HeadlessUiServices::TCallKind::Info),
            std::vector<std::string>{
                "No clips selected for merging. Select two or more clips per track where clips must be merged"});
}

TEST(ClipOperations, MergedPatternHoldsBothClipsInSongOrder) {
  TArrSong song;
  TTestTrack* t = song.NewTrack();
  TTrackClip* a = song.NewClip(t, song.NewPattern(4, 60), 384, 96, 192);  // notes at song 480, 576
  TTrackClip* b = song.NewClip(t, song.NewPattern(2, 64), 960);          // notes at song 960, 1056
  a->SetSelected(true);
  b->SetSelected(true);
  song.ops.MergeSelectedClips(true, false, true, nullptr);
  ASSERT_EQ(t->ClipList.Count(), 1);
  TTrackClip* m = t->ClipList.GetClip(0);
  EXPECT_EQ(m->PatternStart, 480);
  EXPECT_EQ(m->StartOffset, 0);
  std::vector<std::pair<int32_t, int32_t>> notes;
  for (int i = 0; i < m->Pattern->Count(); ++i)
    if (m->Pattern->GetEvent(i)->EventType == 0x90) notes.emplace_back(m->Pattern->GetEvent(i)->Time, m->Pattern->GetEvent(i)->Data1);
  EXPECT_EQ(notes, (std::vector<std::pair<int32_t, int32_t>>{{0, 60}, {96, 60}, {480, 64}, {576, 64}}));
}

TEST(ClipOperations, LinkNeedsALinkToClip) {
  TArrSong song;
  TTestTrack* t = song.NewTrack();
  TTrackClip* a = song.NewClip(t, song.NewPattern(2, 60), 0);
  song.ops.ClickedClip = a;
  song.ops.LinkToClipId = 12345678;  // deleted meanwhile
  song.ops.LinkClips();
  EXPECT_EQ(song.ops.LinkToClipId, a->ClipId);
  EXPECT_EQ(song.manager.Count(), 0);
}

}  // namespace
