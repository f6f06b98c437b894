#include "cards/hosts/AudioInputCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/support/AudioClipSupport.h"
#include "cards/support/CardTestSupport.h"
#include "base/RealTime.h"
#include "engine/InputPortBuffers.h"

namespace {

// A rack whose routed input for the card is a fixed value per interleaved
// position; Routing off adds nothing (no track routes input to the card).
class TRoutingRack : public TCardRackLink {
 public:
  void Solo(int16_t) override {}
  void AddRoutedInput(const TSPPortReadRequest& r, const TDSPPLuginX& card) override {
    ++Calls;
    LastCard = &card;
    if (!Routing) return;
    for (int32_t i = 0; i < r.ValueCount; ++i) r.Buffer[i] += Value(i);
  }
  static float Value(int32_t i) { return (i % 2 ? -0.25f : 0.5f) + 0.001f * static_cast<float>(i); }
  bool Routing = false;
  int Calls = 0;
  const TDSPPLuginX* LastCard = nullptr;
};

class AudioInputCardTest : public ::testing::Test {
 protected:
  AudioInputCardTest() : Rate(44100), Clip(1000, 0.5, 44 * 20) {
    InitCardTestServices();
    Card.RackLink = &Rack;
    Card.SetRateContext(&Rate.Context);
    Card.Initialize();
    Card.Suspend(true);
    Card.ApplyParams(false);
    Card.Resume(true);
    Card.SetPolyphony(4);
    Card.ReaderContext = this;
    Card.ReaderLookup = [](void* self, int channel, int) -> TWavePlayBuffer* {
      auto* t = static_cast<AudioInputCardTest*>(self);
      return channel == 3 ? &t->Clip.Player : nullptr;
    };
    SetParam(Card, 0, 127);  // the card's own volume at unity, its ramp run out
    for (int i = 0; i < 4; ++i) Run();
    Rack.Calls = 0;
  }
  bool Run() {
    TAudioLockGuard lock;
    return Card.Process();
  }
  const double* Out() { return Card.AudioOutputs[0]->OutputSum->OutputBlock(); }
  double Peak() {
    double p = 0;
    for (int32_t i = 0; i < 2 * Card.BlockFrames(); ++i) p = std::max(p, std::fabs(Out()[i]));
    return p;
  }

  TCardRate Rate;
  TRoutingRack Rack;
  TTestClip Clip;
  TAudioCard1 Card;
};

TEST_F(AudioInputCardTest, IdentityAndDefaults) {
  EXPECT_EQ(Card.GetDisplayName(), "AudioCard");
  EXPECT_EQ(Card.GetCategory(), kCategoryInstrument);
  EXPECT_EQ(Card.VoiceParams.Level, 1.0f);
  EXPECT_EQ(Card.ParamDisplay(TAudioCardBase::kVoices, 4), "4");
}

TEST_F(AudioInputCardTest, NothingPlayingIsSilentAndReportsNoSound) {
  EXPECT_FALSE(Run());
  EXPECT_EQ(Peak(), 0.0);
  EXPECT_EQ(Rack.Calls, 1);
  EXPECT_EQ(Rack.LastCard, &Card);
}

TEST_F(AudioInputCardTest, RoutedInputReachesTheOutputAtTheLevel) {
  Rack.Routing = true;
  EXPECT_TRUE(Run());
  for (int32_t i = 0; i < 2 * Card.BlockFrames(); ++i) ASSERT_DOUBLE_EQ(Out()[i], TRoutingRack::Value(i)) << i;
  SetParam(Card, TAudioCardBase::kGain, 0);  // fader 0: silence, whatever comes in
  EXPECT_EQ(Card.VoiceParams.Level, 0.0f);
  EXPECT_TRUE(Run());  // the input still sounds before the level
  EXPECT_EQ(Peak(), 0.0);
}

TEST_F(AudioInputCardTest, AVoicePlaysItsFileUntilItEnds) {
  SetParam(Card, TAudioCardBase::kGain, 500);
  const float level = Card.VoiceParams.Level;
  ASSERT_GT(level, 0.0f);
  ASSERT_LT(level, 1.0f);
  Card.MidiIn(TSynthCardEventData{144, 60, 100, 3});
  EXPECT_TRUE(Run());
  // The clip's first block, times the level, and not more.
  TToneSource ref(1000, 0.5, 0.5, 44 * 20);
  std::vector<float> src(2 * 44);
  ref.ReadStereo(src.data(), 44, 0);
  for (int32_t i = 0; i < 2 * 44; ++i) ASSERT_NEAR(Out()[i], src[static_cast<size_t>(i)] * level, 1e-6) << i;
  for (int i = 0; i < 25; ++i) Run();  // past the clip's 20 ms
  EXPECT_FALSE(Run());
  EXPECT_EQ(Peak(), 0.0);
  // A note with no file behind it stays silent.
  Card.MidiIn(TSynthCardEventData{144, 60, 100, 9});
  EXPECT_FALSE(Run());
}

TEST_F(AudioInputCardTest, QueuedProgramChangeIsLeftForTheFramework) {
  Card.MidiIn(TSynthCardEventData{192, 0, 5, 0});
  Run();
  EXPECT_EQ(Card.GetCurrentProgram(), 5);  // the event was dispatched...
  EXPECT_TRUE(Card.ProgramChangePending());  // ...but not applied by the card's processing
}

TEST_F(AudioInputCardTest, BlocksAllocateNothing) {
  Rack.Routing = true;
  Card.MidiIn(TSynthCardEventData{144, 60, 100, 3});
  Run();
  const uint64_t before = ThreadAllocationCount();
  for (int i = 0; i < 50; ++i) Run();
  EXPECT_EQ(ThreadAllocationCount(), before);
}

}  // namespace
