/*
 * Runs the clip commands (split, link, merge, auto-chop, remove offsets) on small songs and checks
 * the resulting clips, the number of undo steps and the messages shown. A command takes its input
 * from a clip passed in, from the selection, or from LinkToClipId, and its options from a dialog
 * hook or a queued dialog answer, so these are set before the call. A command that changes the
 * song leaves one undo step; one that is refused or cancelled leaves none. Clip positions are in
 * ticks: a clip becomes visible at PatternStart plus StartOffset.
 */
#include "arrangement/ClipOperations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ArrangementTestSong.h"
#include "arrangement/ArrangerDialogs.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "arrangement/EditGuard.h"
#include "song/Pattern.h"

namespace {

class TArrSong : public TArrangementTestSong {
 public:
  TArrSong() : TArrangementTestSong("clipops") {}
  // root, patterns and guard belong to the base class, which is constructed first and destroyed
  // last, so ops can use them for its whole life.
  TClipOperations ops{root, patterns, guard};
};

// One command and the clip count it must leave, starting from two clips on one track. Link, merge
// and remove offsets work on the selection, so their cases set it; split and auto-chop are handed
// clip a instead.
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
    // A fresh song for each case, so that the undo count below belongs to this command alone.
    TArrSong song;
    TTestTrack* t = song.NewTrack();
    TTrackClip* a = song.NewClip(t, song.NewPattern(8, 60), 0);
    TTrackClip* b = song.NewClip(t, song.NewPattern(8, 64), 1536, 96, 384);
    a->SetSelected(c.selectA);
    b->SetSelected(c.selectB);
    // Taken after the selection is set, so that the command alone accounts for a difference in the
    // bytes.
    Bytes before = song.Snapshot();
    c.run(song, t, a, b);
    auto* track = static_cast<TTestTrack*>(song.root.GetChild(0));
    EXPECT_EQ(track->ClipList.Count(), c.clipsAfter) << c.name;
    EXPECT_EQ(song.manager.Count(), 1) << c.name;
    Bytes after = song.Snapshot();
    // Without this check a command that did nothing to the song could still pass the comparison
    // after undo.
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
  // A cut at either edge would leave one side empty, so it is ignored and adds no undo step.
  song.ops.SplitClip(a, a->GetEndTime());
  EXPECT_EQ(song.manager.Count(), 0);
  // The clip starts at 100, so a cut at song tick 500 lies 500 - 100 = 400 ticks into it. The left
  // clip gets length 400. The right one keeps PatternStart 100 and skips 400 ticks, which makes it
  // visible from 500. Both go on sharing one pattern.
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
    // A step length of zero could never advance through the clip; the command refuses it even
    // though the dialog was answered with OK.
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
  // The empty range from 10 to 10 adds no clip, but the clip is still shortened, to half the step
  // length in whole ticks: 51 / 2 = 25.
  EXPECT_EQ(b->Duration, 25);
  EXPECT_EQ(t->ClipList.Count(), 3);
}

TEST(ClipOperations, MergeNeedsTwoClipsPerTrack) {
  TArrSong song;
  TTestTrack* t1 = song.NewTrack();
  TTestTrack* t2 = song.NewTrack();
  // Two clips are selected in all, but no track has two of them, and merging works track by track.
  song.NewClip(t1, song.NewPattern(2, 60), 0)->SetSelected(true);
  song.NewClip(t2, song.NewPattern(2, 62), 0)->SetSelected(true);
  int patterns = song.patterns.Count();
  song.ops.MergeSelectedClips(true, false, true, nullptr);
  EXPECT_EQ(song.manager.Count(), 0);
  // A refused merge must not leave a new, unused pattern in the song's list either.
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
  // The merged clip begins where the first clip becomes visible, 384 + 96 = 480, and needs no
  // offset of its own. Note times count from there: song ticks 480, 576, 960 and 1056 become 0,
  // 96, 480 and 576.
  EXPECT_EQ(m->PatternStart, 480);
  EXPECT_EQ(m->StartOffset, 0);
  // Compares note-on events (0x90) only, as time and key, so other events in the merged pattern do
  // not matter.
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
  // When no clip has the wanted id, the clicked clip becomes the new link clip and the command
  // ends without an edit.
  EXPECT_EQ(song.ops.LinkToClipId, a->ClipId);
  EXPECT_EQ(song.manager.Count(), 0);
}

// Without an installed dialog the options come from the link dialog's fields,
// which name the link clip; Cancel links nothing.
TEST(ClipOperations, LinkOptionsFromTheDialogRecord) {
  // The three options, then the values they must leave on b, which has a pattern of its own, and
  // on c, which already plays the shared one. The link clip has offset 96 and length 192. With
  // Ignore set, c keeps its 384; without it, c takes the 192.
  struct TCase {
    bool Offsets, Durations, Ignore;
    int32_t BOffset, BDuration, CDuration;
  } cases[] = {
      {true, true, true, 96, 192, 384},    // the clip already linked is left alone
      {false, false, true, 0, 0, 384},     // the pattern only
      {true, true, false, 96, 192, 192},   // an already linked clip still takes offset and length
  };
  for (const TCase& k : cases) {
    TArrSong song;
    TTestTrack* t = song.NewTrack();
    TPattern* shared = song.NewPattern(8, 60);
    shared->SetName("Riff");
    TTrackClip* a = song.NewClip(t, shared, 0, 96, 192);
    TTrackClip* b = song.NewClip(t, song.NewPattern(8, 64), 1536);
    TTrackClip* c = song.NewClip(t, shared, 3072, 0, 384);
    b->SetSelected(true);
    c->SetSelected(true);
    song.ops.LinkToClipId = a->ClipId;
    // The cancelled run comes first in the same song, so the single undo step counted at the end
    // also proves that Cancel added none.
    song.ui->QueueDialogCancel<TLinkClipsFields>();
    song.ops.LinkClips();
    EXPECT_NE(b->Pattern, shared);
    std::string linkTo;
    // The callback runs inside LinkClips, so linkTo is filled before it is compared below.
    song.ui->QueueDialogEdit<TLinkClipsFields>([&](TLinkClipsFields& f) {
      linkTo = f.LinkTo;
      f.SameOffsets = k.Offsets, f.SameDurations = k.Durations, f.IgnoreLinked = k.Ignore;
    });
    song.ops.LinkClips();
    EXPECT_EQ(song.ui->Asked<TLinkClipsFields>(), 2u);
    EXPECT_EQ(linkTo, "Riff");
    EXPECT_EQ(b->Pattern, shared) << k.Offsets << k.Durations << k.Ignore;
    EXPECT_EQ(b->StartOffset, k.BOffset) << k.Offsets << k.Durations << k.Ignore;
    // Taking over offset 96 must not move the clip in the song, so its pattern has to begin
    // earlier: 1440 + 96 = 1536.
    EXPECT_EQ(b->GetStart(), 1536) << "the visible part starts where it did";
    EXPECT_EQ(b->Duration, k.BDuration) << k.Offsets << k.Durations << k.Ignore;
    EXPECT_EQ(c->Duration, k.CDuration) << k.Offsets << k.Durations << k.Ignore;
    EXPECT_EQ(song.manager.Count(), 1);
  }
}

// A MIDI clip's track cannot play an audio clip's pattern: it is not linked.
TEST(ClipOperations, LinkSkipsClipsWhoseTrackCannotPlayTheLinkClipsKind) {
  TArrSong song;
  TTestTrack* t = song.NewTrack();
  TTrackClip* audio = song.NewClip(t, song.patterns.NewPattern(3), 0);
  TPattern* midi = song.NewPattern(2, 60);
  TTrackClip* b = song.NewClip(t, midi, 960);
  b->SetSelected(true);
  song.ops.LinkToClipId = audio->ClipId;
  song.ops.LinkDialog = [](TTrackClip&, TLinkClipsOptions&) { return true; };
  song.ops.LinkClips();
  EXPECT_EQ(b->Pattern, midi);
  // The only selected clip was skipped, so the command ends as if nothing had been selected: no
  // step, and the usual message.
  EXPECT_EQ(song.manager.Count(), 0);
  EXPECT_EQ(song.ui->Texts(HeadlessUiServices::TCallKind::Info),
            std::vector<std::string>{"No clips selected for linking. Select one or more clips"});
}

}  // namespace
