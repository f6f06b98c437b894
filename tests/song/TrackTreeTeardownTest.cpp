// Clearing and freeing a track tree with many tracks.
#include <gtest/gtest.h>

#include <functional>

#include "../sequencer/SeqTestSupport.h"

namespace {

// Any node of the tree below folder that is being freed.
bool AnyDying(const TTrackFolder& folder) {
  for (void* p : folder.Children.Raw()) {
    auto* node = static_cast<const TTrackObject*>(p);
    if (!node) continue;
    if (node->Destroying) return true;
    if (node->IsFolder() && AnyDying(*static_cast<const TTrackFolder*>(node))) return true;
  }
  return false;
}

}  // namespace

// The tracks under a cleared tree leave the track list together, before any is
// freed: the list tells one change for them (not one per track, each after a
// search of the list) and never while the tree still holds a half-freed track. Tracks of
// a folder that does not own its children stay.
TEST(TrackTreeTeardown, TracksLeaveTheListTogetherBeforeTheyAreFreed) {
  TSongHarness h;
  TTrackMaster& m = *h.Seq->TrackMaster;
  for (int i = 0; i < 30; ++i) h.AddTrack(ttMidi, 1, static_cast<int16_t>(i % 16));
  TTrackFolder* folder = m.InsertFolderAt(&m);
  for (int i = 0; i < 5; ++i) m.InsertTrackAt(folder);
  TTrackFolder* inner = m.InsertFolderAt(folder);
  m.InsertTrackAt(inner);
  TTrackFolder* borrowed = m.InsertFolderAt(&m);
  borrowed->OwnsContent = false;
  TSequencerTrack* kept = m.InsertTrackAt(borrowed);
  TSequencerTrackList& list = *h.Seq->Tracks;
  ASSERT_EQ(list.Count(), 37);

  int changes = 0;
  bool dyingInTree = false;
  h.Seq->OnTracksChange = [&](TSequencer*) {
    ++changes;
    dyingInTree = dyingInTree || AnyDying(m);
  };
  m.Clear();
  h.Seq->OnTracksChange = nullptr;
  // One for the tracks leaving, one when the tree renumbers the rest; not one per track.
  EXPECT_LE(changes, 2);
  EXPECT_FALSE(dyingInTree);
  EXPECT_EQ(m.Children.Count(), 0);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetTrack(0), kept);
  EXPECT_EQ(kept->OwnerList, &list);
  delete kept;  // its folder did not own it
  EXPECT_EQ(list.Count(), 0);
}
