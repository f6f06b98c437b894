/*
 * Plays test clips through an audio channel strip in a rack and checks its sound, its channel
 * gains and its parameters. The fixture wires the strip to the master, but RenderCard collects the
 * strip's own output, so the master has no part in the measured levels. Clip starts and parameter
 * changes take the audio lock, while controllers go in through MidiIn. Level checks skip the first
 * blocks, counting 44 frames to a millisecond, and comparisons between two runs use a new clip for
 * the second, since a player that has run is no longer at its start.
 */
#include "cards/hosts/AudioChannelCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/support/AudioClipSupport.h"
#include "base/MidiStatus.h"
#include "base/RealTime.h"
#include "rack/SynthTestSupport.h"

namespace {

// A channel strip in the rack, wired to the master; the card's own output is
// collected block by block.
class AudioChannelStripTest : public RackTest {
 protected:
  void SetUp() override {
    RackTest::SetUp();
    Id = Add(kAudioChannelModuleId);
    Wire(Id, MasterId());
  }
  TInstrAudioChannel1& Strip() { return Card<TInstrAudioChannel1>(Id); }
  // The strip gets a pointer to the clip's player, so starting one clip twice is the same player
  // to it. A failed ASSERT_TRUE leaves this helper but not the calling test.
  void Play(TTestClip& clip, int channel, float level = 1.0f) {
    TAudioLockGuard lock;
    ASSERT_TRUE(Strip().StartClipPlayer(&clip.Player, channel, level));
  }
  // The value is written first and CtrlChanged then told of it, under one lock, so no block can
  // render between the two.
  void Set(int32_t index, double value) {
    TAudioLockGuard lock;
    Strip().SetParamValue(index, value);
    Strip().CtrlChanged(index);
  }
  // 176 is the MIDI control change status; the channel travels in its own field, counted from 0.
  void Controller(int channel, int number, int value) {
    Strip().MidiIn(TSynthCardEventData{176, static_cast<int16_t>(number), static_cast<int16_t>(value),
                                       static_cast<int16_t>(channel)});
  }
  // ms blocks; the card's interleaved output of each is appended.
  std::vector<double> RenderCard(int ms) {
    std::vector<double> out;
    for (int i = 0; i < ms; ++i) {
      Render(1);
      const double* b = Strip().AudioOutputs[0]->OutputSum->OutputBlock();
      out.insert(out.end(), b, b + 2 * Strip().BlockFrames());
    }
    return out;
  }
  int32_t Id = 0;
};

TEST_F(AudioChannelStripTest, IsRegisteredAsTheRackSeesIt) {
  TInstrAudioChannel1& s = Strip();
  EXPECT_EQ(s.GetDisplayName(), "AudioChannel");
  EXPECT_EQ(s.UniqueId, 0x4163684E);
  EXPECT_EQ(s.ParamCount(), 341);
  // The chain's parameters follow the first 24: chain index 316 is 24 + 316 = 340, the last of the
  // 341.
  EXPECT_EQ(s.ChainParam(0), 24);
  EXPECT_EQ(s.ChainParam(316), 340);
  TSynthCardSlot* slot = Rack->SlotById(Id);
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(slot->Link.IsAudioChannelCard());
  EXPECT_FALSE(slot->Link.IsAudioTrackCard());
}

TEST_F(AudioChannelStripTest, TwoClipsOnOneStripSum) {
  // Both clips have the same frequency and start together, so their sum is a scaled copy of the
  // first clip. With different frequencies the comparison below would not work.
  TTestClip a(1000, 0.3), b(1000, 0.2);
  Play(a, 0);
  const std::vector<double> onlyA = RenderCard(60);
  {
    TAudioLockGuard lock;
    Strip().StopAllClipPlayers();
  }
  TTestClip a2(1000, 0.3);
  Play(a2, 0);
  Play(b, 4);  // another track on another channel of the same strip
  const std::vector<double> both = RenderCard(60);
  ASSERT_EQ(onlyA.size(), both.size());
  double worst = 0;
  // Starts 10 ms in: 2 × 44 × 10 = 880 interleaved samples.
  for (size_t i = 2 * 44 * 10; i < both.size(); ++i) {
    // The second clip adds its own share: (0.3 + 0.2) / 0.3 of the first alone.
    worst = std::max(worst, std::fabs(both[i] - onlyA[i] * (0.5 / 0.3)));
  }
  EXPECT_LT(worst, 1e-6);
  // Two silent runs would pass the comparison above, so a real level is asked for too.
  EXPECT_GT(RmsOf(Channel(both, 0, 440)), 0.1);
}

TEST_F(AudioChannelStripTest, ClipAtOneKilohertzLeavesTheStripAtItsLevel) {
  Set(0, 127);  // the card's volume at unity
  TTestClip clip(1000, 0.5);
  Play(clip, 0);
  const std::vector<double> out = RenderCard(200);
  // The RMS of a sine is its amplitude over √2, here about 0.354.
  const double expected = 0.5 / std::sqrt(2.0);
  EXPECT_NEAR(Db(RmsOf(Channel(out, 0, 44 * 20)) / expected), 0.0, 0.1);
  EXPECT_NEAR(Db(RmsOf(Channel(out, 1, 44 * 20)) / expected), 0.0, 0.1);
}

TEST_F(AudioChannelStripTest, ControllerSevenAtZeroSilencesOnlyItsChannel) {
  TTestClip on3(1000, 0.4), on5(1000, 0.4), alone5(1000, 0.4);
  Controller(3, 7, 0);
  Play(on3, 3);
  Play(on5, 5);
  const std::vector<double> out = RenderCard(50);
  EXPECT_EQ(Strip().Channel(3).Mix.GainLeft, 0.0f);
  EXPECT_EQ(Strip().Channel(3).Mix.GainRight, 0.0f);
  EXPECT_EQ(Strip().Channel(5).Mix.GainLeft, 1.0f);
  EXPECT_EQ(Strip().Channel(5).Mix.GainRight, 1.0f);
  // What sounds is channel 5's clip alone.
  {
    TAudioLockGuard lock;
    Strip().StopAllClipPlayers();
  }
  // Without this pause the remains of the first run would be mixed into the reference.
  RenderCard(400);  // the strip falls silent
  Play(alone5, 5);
  const std::vector<double> ref = RenderCard(50);
  EXPECT_NEAR(RmsOf(Channel(out, 0, 44 * 10)), RmsOf(Channel(ref, 0, 44 * 10)), 1e-6);
  EXPECT_GT(RmsOf(Channel(ref, 0, 44 * 10)), 0.1);
}

TEST_F(AudioChannelStripTest, HardLeftGivesTwiceVolumeTimesExpressionAndNothingRight) {
  Controller(2, 7, 100);
  Controller(2, 11, 90);
  Controller(2, 10, 0);
  TTestClip clip(1000, 0.25);
  Play(clip, 2);
  Set(0, 127);
  const std::vector<double> out = RenderCard(120);
  // Here v × e is about 0.558; hard left doubles it to 1.116, so the clip's RMS becomes 1.116 ×
  // 0.25 / √2, about 0.197.
  const double v = 100 / 127.0, e = 90 / 127.0;  // centred balance: BL = 1
  EXPECT_NEAR(Strip().Channel(2).Mix.GainLeft, 2 * v * e, 1e-6);
  EXPECT_EQ(Strip().Channel(2).Mix.GainRight, 0.0f);
  EXPECT_NEAR(RmsOf(Channel(out, 0, 44 * 20)), 2 * v * e * 0.25 / std::sqrt(2.0), 1e-3);
  EXPECT_EQ(RmsOf(Channel(out, 1, 44 * 20)), 0.0);
  // The other channels keep their gains.
  EXPECT_EQ(Strip().Channel(0).Mix.GainLeft, 1.0f);
}

TEST(ChannelMixControllerTest, VolumeBalancePanAndExpressionCoarseOrFine) {
  // The controllers a strip's (and a hosted plug-in's) channel mix follows; no others.
  std::vector<int> mix;
  // Runs past 127, the highest MIDI controller number, so larger values must be turned down too.
  // The fine controllers are the coarse ones plus 32, as in 7 and 39.
  for (int cc = 0; cc < 134; ++cc)
    if (midi::IsChannelMixController(cc)) mix.push_back(cc);
  EXPECT_EQ(mix, (std::vector<int>{7, 8, 10, 11, 39, 40, 42, 43}));
}

TEST_F(AudioChannelStripTest, FilterOneAsLowPassCutsFiveKilohertz) {
  Set(0, 127);
  // Each call plays a new clip and stops it before returning, so the next measurement starts
  // without it. The first 50 of 150 ms are left out to let the filter settle.
  auto level = [&](double hz) {
    TTestClip clip(hz, 0.5);
    Play(clip, 0);
    const std::vector<double> out = RenderCard(150);
    {
      TAudioLockGuard lock;
      Strip().StopAllClipPlayers();
    }
    return RmsOf(Channel(out, 0, 44 * 50));
  };
  // Measured before the filter is switched on; it serves as the reference for the 100 Hz clip as
  // well.
  const double open = level(5000);
  Set(TAudioChannelBase::kFlt1On, 1);
  Set(TAudioChannelBase::kFlt1Type, 0);  // Butterworth low-pass
  Set(TAudioChannelBase::kFlt1Cutoff, 500);
  const double cut = level(5000);
  EXPECT_LE(Db(cut / open), -12.0);
  EXPECT_GT(Db(level(100) / open), -1.0);  // far below the cutoff it passes
}

TEST_F(AudioChannelStripTest, CutoffSurvivesAFilterTypeChange) {
  // Set before the type, so that a filter put in place by the type change must take the cutoff
  // over, on both sides.
  Set(TAudioChannelBase::kFlt1Cutoff, 700);
  Set(TAudioChannelBase::kFlt1Type, 20);
  ASSERT_NE(Strip().Flt1Left.GetFilter(), nullptr);
  EXPECT_DOUBLE_EQ(Strip().Flt1Left.GetFilter()->Cutoff, 700.0);
  EXPECT_DOUBLE_EQ(Strip().Flt1Right.GetFilter()->Cutoff, 700.0);
}

TEST_F(AudioChannelStripTest, DeliveryTagsAndSilence) {
  TInstrAudioChannel1& s = Strip();
  double *l1 = nullptr, *r1 = nullptr, *l2 = nullptr, *r2 = nullptr;
  {
    TAudioLockGuard lock;
    EXPECT_TRUE(s.GetBuffers(7, l1, 3, r1));
    EXPECT_FALSE(s.GetBuffers(7, l2, 9, r2));  // same block: add
    EXPECT_TRUE(s.GetBuffers(8, l2, 9, r2));   // next block: write
  }
  EXPECT_EQ(l1, s.WorkLeft);
  EXPECT_EQ(r2, s.WorkRight);
  // Nothing delivered: the card stops producing after its silence limit.
  RenderCard(s.SilenceLimit + 5);
  // Process is called directly for its result, which says whether the block produced output. Once
  // a clip is started, the very next call must return true.
  bool produced = true;
  {
    TAudioLockGuard lock;
    produced = s.Process();
  }
  EXPECT_FALSE(produced);
  TTestClip clip(1000, 0.5);
  Play(clip, 0);
  {
    TAudioLockGuard lock;
    produced = s.Process();
  }
  EXPECT_TRUE(produced);
}

TEST_F(AudioChannelStripTest, PlayersPlayOutAndCanBeStopped) {
  // 220 frames, or 5 ms, so the 10 ms rendered below run past its end.
  TTestClip shortClip(1000, 0.5, 44 * 5);
  Play(shortClip, 0);
  EXPECT_EQ(Strip().ClipPlayerCount(), 1);
  RenderCard(10);
  EXPECT_EQ(Strip().ClipPlayerCount(), 0);  // past its end: dropped
  TTestClip a(1000, 0.5);
  Play(a, 0);
  // The repeated start must still succeed, as Play asserts it, while the player count stays at 1.
  Play(a, 7, 0.5f);  // the same player again only moves it
  EXPECT_EQ(Strip().ClipPlayerCount(), 1);
  {
    TAudioLockGuard lock;
    Strip().StopClipPlayer(&shortClip.Player);  // not playing: ignored
    EXPECT_EQ(Strip().ClipPlayerCount(), 1);
    Strip().StopClipPlayer(&a.Player);
    EXPECT_FALSE(Strip().StartClipPlayer(nullptr, 0, 1.0f));
  }
  EXPECT_EQ(Strip().ClipPlayerCount(), 0);
}

TEST_F(AudioChannelStripTest, NotesDoNothingAndShifterModeTexts) {
  Strip().MidiIn(TSynthCardEventData{144, 60, 100, 0});
  const std::vector<double> out = RenderCard(20);
  EXPECT_EQ(RmsOf(out), 0.0);
  struct TCase {
    double Value;
    // Mode values without a text give an empty string, whereas an unknown parameter index gives
    // "---".
    const char* Text;
  } cases[] = {{0, "Off"}, {1, "On"}, {5, ""}, {16, ""}};
  for (const TCase& c : cases)
    EXPECT_EQ(Strip().ParamDisplay(2, TAudioChannelBase::kPitchMode, c.Value), c.Text) << c.Value;
  EXPECT_EQ(Strip().ParamDisplay(2, 9999, 0), "---");
}

TEST_F(AudioChannelStripTest, OldProgramsGetTheLaterChainParametersAtTheirDefaults) {
  TInstrAudioChannel1& s = Strip();
  for (int32_t p : {339, 340}) s.SetProgramParamValue(0, p, s.Descriptor(p).MaxValue);
  const float before339 = s.GetProgramParamNormalized(0, 339);
  // Version 12 has to come first: the call with 11 overwrites the values that this one must leave
  // alone.
  s.UpdateDependentParams(0, 12);
  EXPECT_EQ(s.GetProgramParamNormalized(0, 339), before339);  // current version: kept
  s.UpdateDependentParams(0, 11);
  for (int32_t p : {339, 340}) EXPECT_EQ(s.GetProgramParamNormalized(0, p), s.Descriptor(p).DefaultNorm) << p;
}

TEST_F(AudioChannelStripTest, BlocksAllocateNothing) {
  TTestClip a(1000, 0.3), b(440, 0.3);
  Play(a, 0);
  Play(b, 3);
  Set(TAudioChannelBase::kFlt1On, 1);
  Set(TAudioChannelBase::kPitchMode, 1);
  Controller(3, 10, 20);
  // Blocks rendered before counting starts, so that anything set up on first use stays out of the
  // count.
  RenderCard(5);
  const uint64_t before = ThreadAllocationCount();
  {
    TAudioLockGuard lock;
    // Process is called on the strip itself, which keeps the rack's own work out of the count.
    for (int i = 0; i < 100; ++i) Strip().Process();
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
}

}  // namespace

namespace {

TEST_F(AudioChannelStripTest, FilterTypeChangeOnTheAudioThreadWaitsForTheGuiThread) {
  TInstrAudioChannel1& s = Strip();
  ASSERT_EQ(s.Flt1Left.FilterType, 0);
  const uint64_t before = ThreadAllocationCount();
  {
    TAudioLockGuard lock;
    // Marks this thread as the audio thread for the two calls below, the same pair that Set makes.
    // Here the new type must neither allocate nor take effect at once.
    TRealTimeScope scope("test audio thread");
    s.SetParamValue(TAudioChannelBase::kFlt1Type, 20);
    s.CtrlChanged(TAudioChannelBase::kFlt1Type);
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
  EXPECT_EQ(s.Flt1Left.FilterType, 0);  // no filter built on the audio thread
  // Runs the posted change on this thread, after which both sides must have the new type.
  DeliverPostsToGui();
  EXPECT_EQ(s.Flt1Left.FilterType, 20);
  EXPECT_EQ(s.Flt1Right.FilterType, 20);
}

}  // namespace

namespace {

TEST_F(AudioChannelStripTest, StripControllersReachTheirParametersAndResetRestoresGains) {
  Controller(0, 50, 127);  // filter 1 on
  Controller(0, 54, 127);  // shifter mode up
  Controller(3, 7, 0);
  RenderCard(2);
  EXPECT_TRUE(Strip().Flt1On);
  EXPECT_GT(Strip().PitchMode, 0);
  EXPECT_EQ(Strip().Channel(3).Mix.GainLeft, 0.0f);
  Controller(3, 121, 0);  // reset all controllers: every channel's gains come back
  RenderCard(2);
  EXPECT_EQ(Strip().Channel(3).Mix.GainLeft, 1.0f);
  EXPECT_EQ(Strip().Channel(3).Mix.GainRight, 1.0f);
  // The stored controller value must return to 1 along with the gains.
  EXPECT_EQ(Strip().Channel(3).Midi.Volume, 1.0);
}

}  // namespace
