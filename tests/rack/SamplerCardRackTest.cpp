// The sampler card in the rack: the rack's own audition card outside the
// list, a listed card playing a note at its pitch until note-off, and the
// audition reaching the master's output.
#include <gtest/gtest.h>

#include "cards/instruments/InstrSamplerCard1.h"
#include "cards/support/SamplerCardTestSupport.h"
#include "rack/SynthTestSupport.h"
#include "sampler/SamplerEngine.h"

using smpcard1::TMirevalBase;

namespace {

class SamplerCardRackTest : public RackTest {
 protected:
  void SetUp() override {
    RackTest::SetUp();
    Engine.Banks.InstallBank(MakeSineBank(1));
    Engine.Banks.RebuildGlobalMidiBanks();
    Rack->SetSamplerEngine(&Engine);
  }
  void TearDown() override {
    RackTest::TearDown();
    DeliverPostsToGui();
  }
  // Renders ms slices, handing the GUI its posts after each.
  std::vector<float> Play(int ms) {
    std::vector<float> out;
    for (int i = 0; i < ms; ++i) {
      Render(1, &out);
      DeliverPostsToGui();
    }
    return out;
  }
  static void Send(TDSPPLuginX& card, int16_t status, int16_t d1, int16_t d2) {
    card.MidiIn(TSynthCardEventData{status, d1, d2, 0});
  }
  TSamplerEngine Engine;
};

TEST_F(SamplerCardRackTest, TheRackKeepsAnAuditionCardOutsideItsList) {
  ASSERT_NE(Rack->SamplerSlot, nullptr);
  TDSPPLuginX* card = Rack->SamplerSlot->Card();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->GetDisplayName(), kSamplerCardName);
  EXPECT_EQ(Rack->SlotOf(card), nullptr);
  EXPECT_EQ(Rack->MasterCard->SamplerCard, card);
  Rack->NewConfig();
  ASSERT_NE(Rack->SamplerSlot, nullptr);
  EXPECT_EQ(Rack->MasterCard->SamplerCard, Rack->SamplerSlot->Card());
}

TEST_F(SamplerCardRackTest, ANoteSoundsAtItsPitchAndEndsAfterNoteOff) {
  const int32_t id = Add(kSamplerCardModuleId);
  Wire(id, MasterId());
  auto& card = Card<TMirevalBase>(id);
  Send(card, 192, 1, 0);  // the sine bank's MIDI bank, program 0
  Play(5);
  Send(card, 144, 69, 100);
  Play(50);
  const std::vector<double> held = LeftOf(Play(500));
  const double rate = Rack->RateContext().SampleRate;
  const double expected = kSineRootHz * std::pow(2.0, 9.0 / 12.0);
  EXPECT_NEAR(ZeroCrossingHz(held, rate), expected, expected * 0.001);
  EXPECT_GT(Rms(held, 0, held.size()), 0.01);
  Send(card, 128, 69, 0);
  Play(3000);
  for (const auto& v : card.Voices) EXPECT_EQ(v->State, kVoiceFree);
  const std::vector<double> after = LeftOf(Play(50));
  EXPECT_LT(Rms(after, 0, after.size()), 1e-6);
}

struct TAuditionCase {
  const char* What;
  int32_t Kind;
  bool Presets;
};

TEST_F(SamplerCardRackTest, TheEnginesAuditionPlaysThroughTheRacksSamplerCard) {
  Engine.SetSynth(Rack.get());
  const TAuditionCase cases[] = {{"sample", 1, false}, {"instrument", 2, false}, {"preset", 2, true}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Engine.Audition(c.Kind, 1, c.Presets, 0)) << c.What;
    DeliverPostsToGui();
    const std::vector<double> before = LeftOf(Play(20));
    EXPECT_LT(Rms(before, 0, before.size()), 1e-9) << c.What;
    Engine.AuditionNote(60, 110);
    const std::vector<double> x = LeftOf(Play(200));
    EXPECT_GT(Rms(x, 0, x.size()), 0.01) << c.What;
    EXPECT_NEAR(ZeroCrossingHz(x, Rack->RateContext().SampleRate), kSineRootHz, kSineRootHz * 0.001) << c.What;
    Engine.ResetPreviewCard();
    Play(5);
    const std::vector<double> after = LeftOf(Play(20));
    EXPECT_LT(Rms(after, 0, after.size()), 1e-6) << c.What << ": stopped";
  }
  Engine.SetSynth(nullptr);
}

// What the sampler window's Play button sends: the sample as the target and
// key 72 at velocity 100 sound an octave above the sample's root key of 60;
// its Stop (the card's reset) silences it.
TEST_F(SamplerCardRackTest, ASamplePlayedAtKey72SoundsAnOctaveAboveItsRoot) {
  Engine.SetSynth(Rack.get());
  ASSERT_TRUE(Engine.Audition(1, 1, false, 0));
  DeliverPostsToGui();
  Engine.AuditionNote(72, 100);
  const std::vector<double> x = LeftOf(Play(300));
  const double expected = 2 * kSineRootHz;
  const double cents = 1200 * std::log2(ZeroCrossingHz(x, Rack->RateContext().SampleRate) / expected);
  EXPECT_NEAR(cents, 0.0, 5.0);
  Engine.ResetPreviewCard();
  Play(5);
  const std::vector<double> after = LeftOf(Play(20));
  EXPECT_LT(Rms(after, 0, after.size()), 1e-6);
  Engine.SetSynth(nullptr);
}

}  // namespace
