// New banks while the General MIDI card plays: the voices' samplers are built
// for them with the audio lock free and swapped in, so the GUI thread's holds
// of the lock do not grow with the card's voices or their zones, and a note in
// the block after the bank came sounds the new bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "cards/instruments/MusicThrummer.h"
#include "cards/support/GMCardFixture.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerEngine.h"
#include "support/LoopedTestSample.h"

namespace {

// Bank 0 with one preset (MIDI bank 0, program 0): `layers` equal zones over
// every key, each a looped ramp at root key 60.
std::unique_ptr<TSamplerBank> LayeredBank(int layers) {
  auto bank = std::make_unique<TSamplerBank>();
  bank->SetDefaults();
  bank->BankNumber = 0;
  TSBSample* s =
      AddLoopedTestSample(*bank, "Ramp", [](uint32_t i) { return static_cast<int16_t>(((i * 97) % 2000) * 8 - 8000); });
  TSBInstrument* instrument = bank->Instruments.Add();
  instrument->Name = "Layers";
  for (int i = 0; i < layers; ++i) instrument->AddZoneForSample(s);
  TSBPreset* preset = bank->Presets.Add();
  preset->Name = "Layers";
  preset->SetProgram(0);
  preset->AddZone()->SetInstrument(instrument);
  bank->Changed();
  return bank;
}

class GMNewBanks : public GMEngineRackTest {
 protected:
  void SetUp() override {
    RackTest::SetUp();
    Engine = std::make_unique<TSamplerEngine>();
    Engine->Banks.InstallBank(LayeredBank(1));
    AttachEngine();
  }
  // A card wired to the master; `voices` > 0: a pool of that many.
  TMusicThrummer& AddGM(int32_t voices = 0) {
    GMId = Add(kMusicThrummerModuleId);
    Wire(GMId, MasterId());
    TMusicThrummer& card = Card<TMusicThrummer>(GMId);
    if (voices > 0) {
      TAudioLockGuard lock;
      card.SetSongVoices(voices);
    }
    DeliverPostsToGui();
    return card;
  }
  // The zones the card's sounding voice at `key` plays.
  static int SoundingZones(TMusicThrummer& card, int key) {
    for (int32_t i = 0; TSamplerCardVoice* v = card.CardVoice(i); ++i)
      if (v->State == kVoiceSounding && v->Key == key) return v->Sampler.SoundingCount();
    return -1;
  }
  static double Peak(const std::vector<float>& x) {
    double m = 0;
    for (float v : x) m = std::max(m, static_cast<double>(std::fabs(v)));
    return m;
  }
};

// A bank of three layers replaces the one of one layer while a note plays:
// the card's next note, in the block after the install, sounds all three
// (nothing posted to the GUI thread is delivered meanwhile), about three
// times as loud.
TEST_F(GMNewBanks, ANewBankSoundsFromTheNextBlock) {
  TMusicThrummer& card = AddGM();
  card.MidiIn(TSynthCardEventData{0x90, 60, 100, 0});
  std::vector<float> before;
  Render(30, &before);
  ASSERT_EQ(SoundingZones(card, 60), 1);
  Engine->Banks.InstallBank(LayeredBank(3));
  card.MidiIn(TSynthCardEventData{0x90, 60, 100, 0});
  std::vector<float> after;
  Render(30, &after);
  EXPECT_EQ(SoundingZones(card, 60), 3);
  EXPECT_NEAR(Peak(after) / Peak(before), 3.0, 0.3);
}

// Installing a bank that changes the zones' layout: the GUI thread holds the
// lock a few times in all (the install, the key tables, the swap), as many
// for a card of 256 voices as for the default pool, so neither its voices
// nor their zones take holds of their own; nothing waits for a post.
TEST_F(GMNewBanks, TheGuiHoldsTheLockAFewTimesWhateverTheVoices) {
  std::vector<uint64_t> holds;
  for (int32_t voices : {0, 256}) {
    TMusicThrummer& card = AddGM(voices);
    card.MidiIn(TSynthCardEventData{0x90, 60, 100, 0});
    Render(10);
    for (int layers : {4, 2}) {
      ResetThisThreadAudioLockHolds();
      Engine->Banks.InstallBank(LayeredBank(layers));
      holds.push_back(ThisThreadAudioLockHolds().Holds);
      EXPECT_EQ(Engine->LeftBanksChangedWork(), 0);
      // No post delivered: the preparation is in already.
      card.MidiIn(TSynthCardEventData{0x90, 62, 100, 0});
      Render(10);
      EXPECT_EQ(SoundingZones(card, 62), layers) << voices << " voices";
    }
    ASSERT_TRUE(Rack->DeleteCard(GMId));
  }
  ASSERT_EQ(holds.size(), 4u);
  EXPECT_LE(holds[0], 3u);
  EXPECT_EQ(holds[2], holds[0]);
  EXPECT_EQ(holds[3], holds[1]);
}

// Whether a voice is as its reset leaves it.
bool AtRest(TSamplerCardVoice& v) {
  return v.State == kVoiceFree && !v.Fading && !v.Held && !v.NoteOffPending &&
         v.Sampler.NoteState == kSamplerFinished && v.Sampler.BlocksAlive == 0;
}

class GMBankChangeReset : public GMNewBanks {
 protected:
  // Four notes on two channels of a pool of 256 (two of them over before
  // the bank comes), then a bank installed, then two notes in the new bank.
  // `fullReset`: every voice reset once more after the install. Answers what
  // the master played after the install; `resets`: the voices the install's
  // notice reset; `playing`: the voices not at rest just before it.
  std::vector<float> PlayThroughABankChange(bool fullReset, uint64_t& resets, uint64_t& playing) {
    TMusicThrummer& card = AddGM(256);
    EXPECT_EQ(card.Voices.size(), 256u);
    // The new pool's voices are all visited once.
    uint64_t before = card.VoiceResets();
    Engine->Banks.InstallBank(LayeredBank(2));
    EXPECT_EQ(card.VoiceResets() - before, 256u);
    card.MidiIn(TSynthCardEventData{0x90, 60, 100, 0});
    card.MidiIn(TSynthCardEventData{0x90, 64, 90, 0});
    card.MidiIn(TSynthCardEventData{0xB1, 64, 127, 0});
    card.MidiIn(TSynthCardEventData{0x91, 67, 80, 0});
    card.MidiIn(TSynthCardEventData{0x91, 67, 0, 0});
    card.MidiIn(TSynthCardEventData{0x90, 72, 70, 0});
    card.MidiIn(TSynthCardEventData{0x80, 72, 0, 0});
    Render(20);
    playing = 0;
    for (int32_t i = 0; TSamplerCardVoice* v = card.CardVoice(i); ++i) playing += !AtRest(*v);
    before = card.VoiceResets();
    Engine->Banks.InstallBank(LayeredBank(3));
    resets = card.VoiceResets() - before;
    for (int32_t i = 0; TSamplerCardVoice* v = card.CardVoice(i); ++i) EXPECT_TRUE(AtRest(*v)) << "voice " << i;
    if (fullReset) {
      TAudioLockGuard lock;
      for (auto& v : card.Voices) v->ResetVoice();
    }
    card.MidiIn(TSynthCardEventData{0x90, 62, 100, 0});
    card.MidiIn(TSynthCardEventData{0x91, 65, 100, 0});
    std::vector<float> out;
    Render(40, &out);
    return out;
  }
};

// A bank change resets only the voices that have played since the last
// reset, and the card sounds afterwards as though every voice had been reset.
TEST_F(GMBankChangeReset, OnlyTheVoicesThatPlayedAreResetAndTheSoundIsTheSame) {
  uint64_t resets = 0, playing = 0;
  const std::vector<float> tracked = PlayThroughABankChange(false, resets, playing);
  // Those still playing, and at most the four that a note started.
  EXPECT_GE(playing, 2u);
  EXPECT_GE(resets, playing);
  EXPECT_LE(resets, 4u);
  TearDown();
  SetUp();
  const std::vector<float> full = PlayThroughABankChange(true, resets, playing);
  ASSERT_EQ(tracked.size(), full.size());
  EXPECT_GT(Peak(full), 0.01);
  EXPECT_TRUE(tracked == full);
}

}  // namespace
