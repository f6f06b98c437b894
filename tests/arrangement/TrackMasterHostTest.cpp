// The track master reaches its sequencer only through TTrackMasterHost.
#include <gtest/gtest.h>

#include "../sequencer/SeqTestSupport.h"

TEST(TrackMasterHost, PostedLoopWrapAnnouncesALengthenedLoop) {
  TSongHarness h;
  struct TView : TSequencerView {
    std::vector<int32_t> got;
    void SequencerMessage(int32_t m, int32_t) override { got.push_back(m); }
  } view;
  h.Seq->AttachView(&view);
  // Posts left over from building the song go out first, so they cannot mix with the messages
  // counted below.
  DeliverPostsToGui();
  for (bool lengthened : {false, true}) {
    view.got.clear();
    h.Seq->LoopWrapAcknowledged = 0;
    h.Seq->LoopLengthened = lengthened ? 1 : 0;
    h.Seq->TrackMaster->PostCall(kPostLoopWrapped);
    // Delivery repeats until a round hands out nothing, so posts queued by a handler are also done
    // before the checks.
    while (DeliverPostsToGui() > 0) {
    }
    // Both rounds acknowledge the wrap, but only the lengthened loop is announced to the view,
    // once, and its flag ends at 0.
    EXPECT_EQ(h.Seq->LoopWrapAcknowledged.load(), 1);
    EXPECT_EQ(h.Seq->LoopLengthened, 0);
    const bool announced = std::count(view.got.begin(), view.got.end(), WM_SEQ_LOOP) == 1;
    EXPECT_EQ(announced, lengthened);
  }
  h.Seq->DetachView(&view);
}

TEST(TrackMasterHost, PostedSafeLoopStopStopsTheTransport) {
  TSongHarness h;
  TSequencerTrack* t = h.AddTrack(ttMidi, 1, 0);
  h.AddClip(t, 0, {{0, 60, 100, 10}});
  ASSERT_TRUE(h.Play());
  h.Seq->TrackMaster->PostCall(kPostSafeLoopStop);
  DeliverPostsToGui();
  EXPECT_EQ(h.Seq->Playing.load(), 0);
}
