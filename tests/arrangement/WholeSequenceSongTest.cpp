/*
 * Saves songs whole, as a header alone or as a bare track tree, loads them into another harness
 * and compares the results. FillSong builds the sample and Saved turns a song into bytes, so two
 * songs count as equal when their saved bytes match. The loaders return the number of bytes they
 * took, or 0 for damaged input, which has to leave the song as it was. A stream that has just been
 * written must be rewound before it is loaded.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../sequencer/SeqTestSupport.h"
#include "arrangement/WholeSequence.h"
#include "song/Markers.h"
#include "song/xsStreamUtils.h"

namespace {

// A small song with two tracks, clips, a tempo change, a marker and unusual view settings.
void FillSong(TSongHarness& h) {
  TSequencerTrack* a = h.AddTrack(TTrackType{}, 1, 0);
  TSequencerTrack* b = h.AddTrack(TTrackType{}, 1, 1);
  h.AddClip(a, 0, {{0, 60, 100, 48}, {96, 62, 90, 48}});
  h.AddClip(b, 480, {{0, 40, 100, 240}});
  h.AddTempo(960, 9000);
  h.Seq->Markers->Add(new TMarkerRecord{"Chorus", 1920});
  TTrackMaster& m = *h.Seq->TrackMaster;
  // 333 differs from the 256 that a song loaded without a header shows, so the tests can tell
  // whether the header was applied.
  m.SetHZoom(333);
  m.SnapGrid = -2;
  m.ClipOffsetSnap = 24;
  m.DrawVelocity = 77;
  m.SetTimeSelection(384, 1536);
}

std::vector<uint8_t> Saved(TSongHarness& h) {
  TMemoryStream m;
  SaveWholeSequence(*h.Seq->TrackMaster, *h.Seq, m);
  return m.Bytes();
}

TEST(WholeSequenceSong, SaveLoadSaveIsByteIdentical) {
  TSongHarness song;
  FillSong(song);
  auto bytes = Saved(song);
  TSongHarness other;
  TMemoryStream in(bytes);
  EXPECT_EQ(LoadWholeSequence(*other.Seq->TrackMaster, *other.Seq, in), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(other.Seq->TrackMaster->HZoom, 333);
  EXPECT_EQ(other.Seq->TrackMaster->GetSelectionStart(), 384);
  EXPECT_EQ(other.Seq->TrackMaster->Children.Count(), 2);
  // Comparing the bytes also covers what is not checked singly above, such as clips, tempo,
  // markers and snap settings.
  EXPECT_EQ(Saved(other), bytes);
  EXPECT_EQ(other.Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

TEST(WholeSequenceSong, HeaderOnlyLeavesTracksAndLists) {
  TSongHarness song;
  FillSong(song);
  TMemoryStream header;
  SaveHeaderOnly(*song.Seq->TrackMaster, *song.Seq, header);
  TSongHarness other;
  TSequencerTrack* t = other.AddTrack(TTrackType{}, 1, 0);
  // The target has one track and one pattern where the source has two tracks, so the counts below
  // would show if the load touched the tree.
  other.AddClip(t, 0, {{0, 50, 100, 10}});
  header.SetPosition(0);
  EXPECT_EQ(LoadHeaderOnly(*other.Seq->TrackMaster, *other.Seq, header), header.GetSize());
  EXPECT_EQ(other.Seq->TrackMaster->HZoom, 333);
  EXPECT_EQ(other.Seq->TrackMaster->DrawVelocity, 77);
  EXPECT_EQ(other.Seq->TrackMaster->Children.Count(), 1);
  EXPECT_EQ(other.Seq->TrackMaster->Patterns.Count(), 1);
  // The flag has to be back at 0, since it makes a load stop after the header.
  EXPECT_EQ(other.Seq->TrackMaster->HeaderOnly, 0);
}

TEST(WholeSequenceSong, TreeWithoutHeaderAndEmptySelection) {
  TSongHarness song;
  FillSong(song);
  TMemoryStream tree;
  // Naming the base class bypasses the master's own version and writes the folder tree with no
  // song header in front. The loader accepts that form too and takes all of it.
  song.Seq->TrackMaster->TTrackFolder::SaveToStream(tree);
  TSongHarness other;
  tree.SetPosition(0);
  EXPECT_EQ(LoadWholeSequence(*other.Seq->TrackMaster, *other.Seq, tree), tree.GetSize());
  EXPECT_EQ(other.Seq->TrackMaster->Children.Count(), 2);
  EXPECT_EQ(other.Seq->TrackMaster->HZoom, 256);

  TMemoryStream m;
  TWholeSequenceHeader h;
  // Equal ends are widened on load by a quarter at the stored TPQN: 500 + 96 = 596, not the 620
  // that 120 ticks would give.
  h.SelectionStart = h.SelectionEnd = 500;
  h.Tpqn = 96;
  WriteWholeSequenceHeader(m, h);
  m.SetPosition(0);
  // This stream ends after the header, so the flag tells the loader not to expect a tree.
  other.Seq->TrackMaster->HeaderOnly = 1;
  LoadWholeSequence(*other.Seq->TrackMaster, *other.Seq, m);
  other.Seq->TrackMaster->HeaderOnly = 0;
  EXPECT_EQ(other.Seq->TrackMaster->GetSelectionStart(), 500);
  EXPECT_EQ(other.Seq->TrackMaster->GetSelectionEnd(), 596);
}

TEST(WholeSequenceSong, DamagedChunkKeepsTheSong) {
  TSongHarness source;
  FillSong(source);
  auto good = Saved(source);
  std::vector<std::vector<uint8_t>> bad;
  for (size_t cut : {size_t{30}, size_t{70}, good.size() / 2})
    bad.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
  auto zeroTpqn = good;
  // The sum is 49, so the cut at 30 bytes ends before the TPQN and the one at 70 after it. Zeroing
  // the field leaves the length intact and tests the value check alone.
  const size_t tpqnAt = 4 + 2 + 4 + 4 + 1 + 1 + 4 * 8 + 1;
  zeroTpqn[tpqnAt] = zeroTpqn[tpqnAt + 1] = 0;
  bad.push_back(zeroTpqn);
  TSongHarness song;
  TSequencerTrack* t = song.AddTrack(TTrackType{}, 1, 0);
  song.AddClip(t, 96, {{0, 70, 100, 10}});
  song.Seq->TrackMaster->SetTimeSelection(0, 384);
  const auto before = Saved(song);
  for (const auto& bytes : bad) {
    TMemoryStream in(bytes);
    EXPECT_EQ(LoadWholeSequence(*song.Seq->TrackMaster, *song.Seq, in), 0) << bytes.size();
    // A refused load also puts the stream back where it began.
    EXPECT_EQ(in.GetPosition(), 0);
    EXPECT_EQ(Saved(song), before) << bytes.size();
  }
  // One error is reported for each damaged input, four in all: three cuts and the zero TPQN.
  EXPECT_EQ(song.Ui->Count(HeadlessUiServices::TCallKind::Error), bad.size());
}

}  // namespace

// Found by fuzzing: a clip lying far before tick 0, or with a negative start
// offset, moved by one step on each load (a step forward that left it before
// 0, or a step backwards), so the song changed with every save and open.
TEST(WholeSequenceSong, ClipsBeforeTickZeroStayPutOverSaveAndLoad) {
  for (const char* name : {"clip-far-before-start.tmst", "clip-negative-offset.tmst"}) {
    std::ifstream f(std::string(ZARVO_TEST_DATA) + "/fuzz/" + name, std::ios::binary);
    std::vector<uint8_t> stored((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(stored.empty()) << name;
    TSongHarness song;
    TMemoryStream in(stored);
    ASSERT_GT(LoadWholeSequence(*song.Seq->TrackMaster, *song.Seq, in), 0) << name;
    // The stored file is not compared with this save. What must hold is that loading the save and
    // saving again gives the same bytes.
    auto first = Saved(song);
    TSongHarness other;
    TMemoryStream back(first);
    ASSERT_EQ(LoadWholeSequence(*other.Seq->TrackMaster, *other.Seq, back), static_cast<int64_t>(first.size())) << name;
    EXPECT_EQ(Saved(other), first) << name;
  }
}
