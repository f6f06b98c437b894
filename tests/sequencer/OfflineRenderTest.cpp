// The shared offline render loop: slices keep the song in step with the audio
// over long renders, and the song and rack get their state back.
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "sequencer/OfflineRender.h"

namespace {

class OfflineClickTrack : public ::testing::TestWithParam<int32_t> {};

// A note per beat at 120 BPM for ten minutes: every click starts at n x 500 ms
// within a millisecond, to the last one (a slice counted as a whole millisecond
// drifts by 1.4 s at 44.1 kHz).
TEST_P(OfflineClickTrack, OnsetsStayOnTheBeatToTheEnd) {
  const int32_t rate = GetParam();
  TExportHarness h;
  h.Tones.AddToneCard(1, TToneCard::TSound::Click);
  TSequencerTrack* t = h.AddTrack(ttSynth, 1, 0);
  const int beats = 1200;
  TPattern* p = h.Seq->TrackMaster->Patterns.NewPattern(-1);
  for (int n = 0; n < beats; ++n) {
    TEventRecord* e = NewEvent();
    e->Time = n * 120;
    e->EventType = 0x90;
    e->Data1 = 60;
    e->Data2 = 100;
    e->Length = 30;
    p->AddSorted(e);
  }
  p->NotesChanged();
  TTrackClip* c = t->AddClip();
  c->SetPattern(p);
  c->SetPatternStart(0);
  h.Seq->SetLoopOn(true);

  std::vector<double> onsetsMs;
  {
    TOfflineRender r(*h.Seq, rate);
    EXPECT_EQ(r.SliceFrames(), rate / 1000);
    EXPECT_EQ(h.Tones.OfflineRate, rate);
    EXPECT_EQ(h.Seq->LoopOn, 0);
    r.Locate(0);
    uint64_t frame = 0;
    float last = 0;
    while (r.PositionTicks() < beats * 120.0) {
      const float* v = r.Step();
      for (int32_t i = 0; i < r.SliceFrames(); ++i, ++frame) {
        if (last == 0.0f && v[2 * i] != 0.0f) onsetsMs.push_back(frame * 1000.0 / rate);
        last = v[2 * i];
      }
    }
  }
  ASSERT_EQ(onsetsMs.size(), static_cast<size_t>(beats));
  for (int n = 0; n < beats; ++n) ASSERT_NEAR(onsetsMs[static_cast<size_t>(n)], n * 500.0, 1.0) << "beat " << n;
  EXPECT_EQ(h.Tones.OfflineBegun, 1);
  EXPECT_EQ(h.Tones.OfflineEnded, 1);
  EXPECT_EQ(h.Seq->LoopOn, 1);
  EXPECT_EQ(h.Seq->PlayPosition->Ticks, 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, OfflineClickTrack, ::testing::Values(44100, 48000));

TEST(OfflineRender, FlushEndsAfterThreeThousandMoreSilentSlices) {
  TExportHarness h;
  TToneCard* card = h.Tones.AddToneCard(1, TToneCard::TSound::Level);
  TOfflineRender r(*h.Seq, 44100);
  EXPECT_EQ(r.Flush(), 3001);
  // A card that never falls silent is cut off at 30000 slices.
  TSynthCardEventData on{0x90, 60, 100, 0};
  card->MidiIn(&on);
  EXPECT_EQ(r.Flush(), 30000);
}

TEST(OfflineRender, PutsBackPositionTransposeAndRate) {
  TExportHarness h;
  h.Seq->SetPosition(false, 480);
  h.Seq->SetGlobalTranspose(3);
  {
    TOfflineRender r(*h.Seq, 48000);
    h.Seq->SetGlobalTranspose(-5);
    r.Locate(0);
    for (int i = 0; i < 100; ++i) r.Step();
    EXPECT_GT(r.PositionTicks(), 0.0);
  }
  EXPECT_EQ(h.Seq->PlayPosition->Ticks, 480);
  EXPECT_EQ(h.Seq->GlobalTranspose, 3);
  EXPECT_EQ(h.Tones.OfflineEnded, 1);
}

}  // namespace
