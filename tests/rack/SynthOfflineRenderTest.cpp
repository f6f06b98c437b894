// The rack in offline mode: its cards run at the render's rate, the song moves
// only by the render's own steps (never by the clock hook), and rate, hook and
// CPU guard come back afterwards.

#include "SynthTestSupport.h"
#include "sequencer/OfflineRender.h"
#include "sequencer/SeqTestSupport.h"

namespace {

class RackOfflineTest : public RackTest {
 protected:
  void SetUp() override {
    RackTest::SetUp();
    Song = std::make_unique<TSongHarness>();
    Song->Seq->RemoveClock();
    Song->Seq->Synth = Rack.get();
    Rack->SetSequencer(Song->Seq.get());
    Song->Seq->InstallClock();
  }
  void TearDown() override {
    Song->Seq->RemoveClock();
    Rack->SetSequencer(nullptr);
    Song.reset();
    RackTest::TearDown();
  }
  std::unique_ptr<TSongHarness> Song;
};

TEST_F(RackOfflineTest, CardsRunAtTheRenderRateAndTheSongMovesByItsSteps) {
  const int32_t id = Add(kTestInstrumentId);
  Wire(id, MasterId());
  TSequencerTrack* t = Song->AddTrack(ttSynth, static_cast<int16_t>(id), 0);
  Song->AddClip(t, 0, {{0, 69, 100, 480}});  // A 440 for 2 s
  const int32_t before = Rack->RateContext().SampleRate;
  Rack->CpuGuard.SetSuspended(false);
  std::vector<double> left;
  {
    TOfflineRender r(*Song->Seq, 48000);
    EXPECT_EQ(Rack->RateContext().SampleRate, 48000);
    EXPECT_EQ(Rack->RateContext().SamplesPerMs, 48);
    EXPECT_TRUE(Rack->CpuGuard.Suspended);
    r.Locate(0);
    for (int i = 0; i < 1000; ++i) {
      const float* v = r.Step();
      for (int32_t k = 0; k < r.SliceFrames(); ++k) left.push_back(v[2 * k]);
    }
    // 1000 steps of 1 ms at 120 BPM and 120 ticks a beat: 240 ticks, the hook added none.
    EXPECT_NEAR(r.PositionTicks(), 240.0, 0.01);
  }
  std::vector<double> body(left.begin() + 4800, left.end());
  EXPECT_NEAR(ZeroCrossingHz(body, 48000), 440.0, 440.0 * 0.005);
  EXPECT_EQ(Rack->RateContext().SampleRate, before);
  EXPECT_FALSE(Rack->CpuGuard.Suspended);
  EXPECT_EQ(Song->Seq->PlayPosition->Ticks, 0);
}

}  // namespace
