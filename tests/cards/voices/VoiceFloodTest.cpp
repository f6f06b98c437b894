// Seeded storms of notes and pedal moves with many more keys than voices:
// after every block each busy voice has a reason to be busy and the active
// count equals the busy voices; once everything is let go all voices end.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <tuple>

#include "cards/support/CardTestSupport.h"

namespace {

using TFloodCase = std::tuple<int32_t /*rate*/, int32_t /*polyphony*/, bool /*extra*/, uint32_t /*seed*/>;

class VoiceFloodTest : public ::testing::TestWithParam<TFloodCase> {
 protected:
  void SetUp() override { InitCardTestServices(); }
};

TEST_P(VoiceFloodTest, EveryBusyVoiceHasAReasonAndAllEnd) {
  const auto [rate, polyphony, extra, seed] = GetParam();
  TCardRate r(rate);
  TTestInstrument card(&r.Context, polyphony, extra);
  std::mt19937 rng(seed);
  std::array<bool, 128> down{};
  bool sustain = false, sostenuto = false;
  for (int block = 0; block < 1500; ++block) {
    const int events = static_cast<int>(rng() % 6);
    for (int e = 0; e < events; ++e) {
      const uint32_t what = rng() % 100;
      const int key = 36 + static_cast<int>(rng() % 48);
      if (what < 55) {
        if (!down[static_cast<size_t>(key)]) {
          down[static_cast<size_t>(key)] = true;
          card.Note(key, 1 + static_cast<int>(rng() % 127));
        }
      } else if (what < 92) {
        if (down[static_cast<size_t>(key)]) {
          down[static_cast<size_t>(key)] = false;
          card.Note(key, 0);
        }
      } else if (what < 96) {
        sustain = !sustain;
        card.Controller(64, sustain ? 127 : 0);
      } else {
        sostenuto = !sostenuto;
        card.Controller(66, sostenuto ? 127 : 0);
      }
    }
    RunBlocks(card, 1);
    int32_t busy = 0;
    for (auto& v : card.Voices) {
      if (v->State == kVoiceFree) continue;
      ++busy;
      const bool keyHeld = v->State == kVoiceSounding && down[static_cast<size_t>(v->SearchNote & 127)];
      const bool reason = keyHeld || v->Held || v->State == kVoiceReleasing || v->Fading;
      ASSERT_TRUE(reason) << "block " << block << " voice " << v->Index << " key " << v->SearchNote;
    }
    ASSERT_EQ(card.ActiveVoices, busy) << "block " << block;
  }
  for (int k = 0; k < 128; ++k)
    if (down[static_cast<size_t>(k)]) card.Note(k, 0);
  card.Controller(64, 0);
  card.Controller(66, 0);
  RunBlocks(card, 60);  // release is 20 ms
  EXPECT_EQ(card.BusyVoices(), 0);
  EXPECT_EQ(card.ActiveVoices, 0);
}

INSTANTIATE_TEST_SUITE_P(Storms, VoiceFloodTest,
                         ::testing::Combine(::testing::Values(44100, 48000), ::testing::Values(4, 8),
                                            ::testing::Bool(), ::testing::Values(1u, 77u)));

}  // namespace
