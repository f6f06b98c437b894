// The multi-effect card: switched off it passes its input; with the chain on,
// the reverb switch (22) adds a tail and the output gain (307) follows the
// fader law; programs of chunk version 11 and below get the two volume
// tracking parameters' defaults.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "cards/support/EffectCardHarness.h"
#include "cards/effects/UniversalFX1.h"

namespace {

using U = UniversalFX1::TUniversalFX1;

// Runs the card without a rack: source and card are wired by hand and processed in turn. The base
// is built before the members, and Context is declared ahead of Src and Card, so it outlives both,
// which were given its address.
class TUfxRig : private TFxServices {
 public:
  explicit TUfxRig(int32_t rate = 48000) {
    // One block is rate / 1000 frames, 48 at 48000, which is why RunMs processes one block per
    // millisecond.
    UpdateRateContext(Context, rate, rate / 1000);
    Src.RackId = 1;
    Card.RackId = 2;
    Src.SetRateContext(&Context);
    Card.SetRateContext(&Context);
    Card.Initialize();
    Card.Suspend(true);
    Card.ApplyParams(false);
    Card.Resume(true);
    TAudioLockGuard lock;
    // The link is entered at both ends, each side getting the other's handle.
    Src.ConnectOutput(0, 0, false, 1.0, Card.GetCardHandle());
    Card.ConnectInput(0, 0, false, 1.0, Src.GetCardHandle());
    Set(0, 127);  // Volume 127: output gain 1
  }
  ~TUfxRig() {
    // Both ends are unlinked before the members go, and the lock is released at the end of this
    // body, ahead of their destruction.
    TAudioLockGuard lock;
    Card.DisconnectAll();
    Src.DisconnectAll();
  }
  void Set(int32_t i, double v) {
    // Changes fall between blocks even when another thread renders. The constructor calls this
    // with the lock already held, so the lock must be re-entrant.
    TAudioLockGuard lock;
    Card.SetParamValue(i, v);
  }
  void RunMs(int ms, std::vector<double>* in, std::vector<double>* out) {
    for (int b = 0; b < ms; ++b) {
      // Taken per block rather than for the whole run, so that a second thread's Set can get in
      // between.
      TAudioLockGuard lock;
      // The source goes first, so the card works on this block's input and in and out match sample
      // by sample.
      Src.Process();
      Card.Process();
      const int32_t n = 2 * Context.BlockSize;
      const double* si = Src.AudioOutputs[0]->OutputSum->OutputBlock();
      const double* fo = Card.AudioOutputs[0]->OutputSum->OutputBlock();
      if (in) in->insert(in->end(), si, si + n);
      if (out) out->insert(out->end(), fo, fo + n);
    }
  }
  ScopedHeadlessUi Ui;
  TDSPRateContext Context{};
  TFxTestSource Src;
  U Card;
};

TEST(UniversalFX, IdentityAndAStartSwitchedOff) {
  TUfxRig rig;
  EXPECT_EQ(rig.Card.GetDisplayName(), "Universal FX V 1.02");
  EXPECT_EQ(rig.Card.Category, kCategoryEffect);
  EXPECT_EQ(rig.Card.ParamCount(), 327);
  EXPECT_EQ(rig.Card.GetParamInt(U::kPower), 0);
  for (int32_t i : {22, 45, 84, 109, 134, 163, 215}) EXPECT_EQ(rig.Card.GetParamInt(i), 0) << i;
  // The tests below address both parameters by number, so the names are pinned to the indices.
  EXPECT_EQ(rig.Card.Descriptor(307).ShortName, std::string("Output Gain"));
  EXPECT_EQ(rig.Card.Descriptor(22).ShortName, std::string("Reverb On"));
}

TEST(UniversalFX, OffPassesItsInput) {
  TUfxRig rig;
  std::vector<double> in, out;
  rig.RunMs(50, &in, &out);
  ASSERT_EQ(in.size(), out.size());
  for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-12) << i;
}

// Energy left after the source falls silent. The first third of the 300 ms is skipped, so counting
// starts 100 ms into the silence and the card without reverb must give exactly 0.
double TailEnergy(bool reverb) {
  TUfxRig rig;
  rig.Set(U::kPower, 1);
  if (reverb) rig.Set(22, 1);
  rig.RunMs(200, nullptr, nullptr);
  rig.Src.Mode = TFxTestSource::TMode::Silence;
  std::vector<double> out;
  rig.RunMs(300, nullptr, &out);
  for (double x : out) EXPECT_TRUE(std::isfinite(x));
  return Energy(out, out.size() / 3, out.size());
}

TEST(UniversalFX, ReverbSwitchAddsATail) {
  EXPECT_EQ(TailEnergy(false), 0.0);
  EXPECT_GT(TailEnergy(true), 1e-6);
}

// The gain is 60 dB × |v| / 1000 − 60 dB, with the sign of v as polarity: 1000 gives 1, 500 gives
// −30 dB or about 0.032, and −750 gives −15 dB inverted, about −0.178.
TEST(UniversalFX, OutputGainFollowsTheFaderLaw) {
  for (double v : {1000.0, 500.0, -750.0}) {
    TUfxRig rig;
    rig.Set(U::kPower, 1);
    rig.Set(307, v);
    std::vector<double> in, out;
    rig.RunMs(60, &in, &out);
    const double x = std::fabs(v) * 0.001;
    const double g = std::copysign(std::pow(10.0, (x * 60 - 60) / 20), v);
    // Past the first blocks (gain smoothing), out = g × in.
    for (size_t i = in.size() / 2; i < in.size(); ++i) ASSERT_NEAR(out[i], g * in[i], 1e-6 + 1e-4 * std::fabs(in[i])) << v;
  }
}

TEST(UniversalFX, OldProgramsGetTheVolumeTrackingDefaults) {
  for (int32_t version : {9, 11, 12}) {
    TUfxRig rig;
    // Both values differ from the default 0, so a reset and a kept value can be told apart.
    rig.Card.SetProgramParamValue(0, U::kDistVolTrackAmt, 700);
    rig.Card.SetProgramParamValue(0, U::kDistVolTrackType, 5);
    rig.Card.UpdateDependentParams(0, version);
    const bool reset = version <= 11;
    EXPECT_EQ(rig.Card.GetProgramParamInt(0, U::kDistVolTrackAmt), reset ? 0 : 700) << version;
    EXPECT_EQ(rig.Card.GetProgramParamInt(0, U::kDistVolTrackType), reset ? 0 : 5) << version;
  }
}

}  // namespace

namespace {

TEST(UniversalFX, TheRackMakesItAndItPassesInputThroughTheRack) {
  InitFxTestServices();
  ScopedHeadlessUi ui;
  // Held by pointer so that the rack can be destroyed at a chosen moment, under the audio lock and
  // while ui still exists.
  auto owned = std::make_unique<TSynth>();
  TSynth& rack = *owned;
  rack.Init();
  rack.SetRates(48000, 48000);
  const int32_t s = rack.NewCardId();
  ASSERT_TRUE(rack.AddSynthCard(kFxSourceId, -1000, -1000, s, false));
  const int32_t f = rack.NewCardId();
  ASSERT_TRUE(rack.AddSynthCard("UNIVERSALFX1.DLL", -1000, -1000, f, false));
  auto* card = dynamic_cast<UniversalFX1::TUniversalFX1*>(rack.CardObject(f));
  ASSERT_NE(card, nullptr);
  rack.ConnectCards(s, 0, f, 0, 0, false);
  rack.ConnectCards(f, 0, rack.MasterSlot->Id, 0, 0, false);
  {
    TAudioLockGuard lock;
    card->SetParamValue(0, 127);
  }
  std::vector<float> slice(96);
  auto* src = rack.CardObject(s);
  for (int b = 0; b < 20; ++b) {
    TAudioLockGuard lock;
    rack.RenderAudio(slice.data(), static_cast<int32_t>(slice.size()));
  }
  // Both blocks stem from the last render. They are compared as doubles at the cards' outputs,
  // since the float slice could not hold a tolerance of 1e-12.
  const double* in = src->AudioOutputs[0]->OutputSum->OutputBlock();
  const double* out = card->AudioOutputs[0]->OutputSum->OutputBlock();
  for (int i = 0; i < 96; ++i) EXPECT_NEAR(out[i], in[i], 1e-12) << i;
  TAudioLockGuard lock;
  owned.reset();
}

}  // namespace

namespace {

// Filter types and LFO waves of the chain changed from another thread while
// blocks render: rebuilds wait for the audio lock, never land mid-block.
TEST(UniversalFX, FilterTypesAndWavesSwitchFromASecondThreadWhileRendering) {
  TUfxRig rig;
  const int32_t outFilterOn = 308, outFilterType = 309, phaserOn = 84, phaserWave = 98, reverbFilterType = 35;
  // The filter, phaser and reverb are switched on so that the parts being changed belong to the
  // running chain.
  for (int32_t i : {U::kPower, outFilterOn, phaserOn, 22}) rig.Set(i, 1);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::vector<double> out;
  // Room for 2 s of stereo. The thread appends while another 96 values fit, so the vector does not
  // reallocate during the run.
  out.reserve(2 * 48 * 2000);
  std::thread render([&] {
    while (!stop.load()) {
      rig.RunMs(1, nullptr, out.size() + 96 <= out.capacity() ? &out : nullptr);
      ++blocks;
    }
  });
  // Goes on until both counts are reached, so the changes overlap with rendering even if the
  // thread starts late. The factors 7 and 11 share no divisor with 51, nor 37 with 128, so each
  // type and wave value comes up.
  for (int k = 0; k < 300 || blocks.load() < 400; ++k) {
    rig.Set(outFilterType, (k * 7) % 51);
    rig.Set(reverbFilterType, (k * 11) % 51);
    rig.Set(phaserWave, (k * 37) % 128);
    DeliverPostsToGui();
    std::this_thread::yield();
  }
  stop = true;
  // The vector belongs to the render thread until this join; reading it earlier would be a data
  // race.
  render.join();
  EXPECT_FALSE(out.empty());
  EXPECT_TRUE(AllFinite(out));
}

}  // namespace
