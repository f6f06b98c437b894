// Freeing what a sampler card is playing: a sample deleted or replaced, or the
// whole bank cleared, while a card of the rack loops that sample. The engine's
// voices stop inside the same audio-lock hold, so the next blocks (under ASan)
// never read freed data.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "cards/support/CardTestSupport.h"
#include "cards/instruments/Mireval.h"
#include "sampler/BankList.h"
#include "sampler/SamplerEngine.h"
#include "sampler/ZoneListCommands.h"
#include "support/LoopedTestSample.h"

namespace {

// A rack of one card: what the engine broadcasts reaches the card.
class TOneCardRack : public TSynthRackLink {
 public:
  TSynthCardLink* CardById(int32_t) override { return nullptr; }
  bool HasCard(const TSynthCardLink*) override { return false; }
  void ResetAllCards() override {}
  void SetClockHook(TClockHook) override {}
  void ClearClockHook() override {}
  void BroadcastHostMessage(int32_t message, int32_t v1, int32_t v2, int32_t v3) override {
    // Counted even when no Forward is set. Calling an empty std::function would throw, hence the
    // test on the next line.
    ++Broadcasts;
    if (Forward) Forward(message, v1, v2, v3);
  }
  void TriggerClick(bool, double) override {}
  std::function<void(int32_t, int32_t, int32_t, int32_t)> Forward;
  int Broadcasts = 0;
};

// Writes a mono 16-bit PCM file at 44100 Hz. Integers go out in the host's byte order, which
// matches RIFF on a little-endian machine. The stream closes on return, so the file is complete
// before a case reads it.
void WriteWave(const std::string& path, int frames) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  // Sizes follow from two bytes per frame: 500 frames give 1000 data bytes and a RIFF size of 36 +
  // 1000 = 1036.
  out.write("RIFF", 4), u32(36 + 2 * frames), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(44100),
      u32(88200), u16(2), u16(16), out.write("data", 4), u32(2 * frames);
  for (int i = 0; i < frames; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))));
}

class SamplerCardBankEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCardTestServices();
    EnginePtr = std::make_unique<TSamplerEngine>();
    Bank = Engine().Banks.NewBank(0, 0);
    ASSERT_NE(Bank, nullptr);
    TSBSample* s = AddLoopedTestSample(*Bank, "Loop", [](uint32_t i) { return static_cast<int16_t>(8000 * std::sin(i * 0.05)); });
    TSBInstrument* ins = Bank->Instruments.Add();
    ins->AddZoneForSample(s)->Generators.ZoneLoopType = 1;
    TSBPreset* p = Bank->Presets.Add();
    p->AddZone()->SetInstrument(ins);
    Bank->Changed();
    Engine().Banks.RebuildGlobalMidiBanks();

    Card = std::make_unique<smpcard1::TMirevalBase>();
    Card->Initialize();
    Card->SetRateContext(&Rate.Context);
    Card->ApplyAllParameters();
    Card->RebuildPool();
    Card->SetCardEngine(&Engine());
    Rack = std::make_unique<TOneCardRack>();
    // Card is looked up through this at each call, so the lambda holds no card pointer of its own.
    Rack->Forward = [this](int32_t m, int32_t a, int32_t b, int32_t c) { Card->HostMessage(m, nullptr, a, b, c); };
    Engine().SetSynth(Rack.get());
  }
  // The engine drops its raw pointer to the rack first, then the card goes before the engine it
  // was given in SetUp.
  void TearDown() override {
    Engine().SetSynth(nullptr);
    Card.reset();
    EnginePtr.reset();
  }
  TSamplerEngine& Engine() { return *EnginePtr; }

  void Play(int blocks) {
    for (int i = 0; i < blocks; ++i) {
      // The lock is held for one block at a time and is free again when Play returns, before an
      // edit runs.
      TAudioLockGuard lock;
      Card->Process();
    }
  }

  TCardRate Rate{44100};
  std::unique_ptr<TSamplerEngine> EnginePtr;
  // Not owned here: it comes from the engine's bank list and is replaced by each SetUp.
  TSamplerBank* Bank = nullptr;
  std::unique_ptr<smpcard1::TMirevalBase> Card;
  std::unique_ptr<TOneCardRack> Rack;
};

TEST_F(SamplerCardBankEdits, FreeingWhatACardLoopsStopsItsVoicesFirst) {
  const std::string wave = (std::filesystem::temp_directory_path() / "zarvo-replace-loop.wav").string();
  WriteWave(wave, 500);
  // The lambdas read Bank when run, not when built, so each case edits the bank made by its own
  // SetUp.
  const struct {
    const char* What;
    std::function<bool()> Run;
  } cases[] = {
      {"Delete Sample", [this] { return zonecmd::DeleteSample(*Bank, 0); }},
      {"Replace Sample",
       [this, &wave] {
         TBankEditContext context;
         context.Engine = &Engine();
         return ReplaceSampleFromFile(Bank->Samples, Bank->Samples[0], context, wave);
       }},
      {"Clear Bank", [this] { return zonecmd::ClearBank(Engine().Banks, Bank); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // The framework has already called SetUp once. Tearing down first keeps the calls paired, and
    // the last case is left for the framework to tear down.
    TearDown();
    SetUp();
    Card->MidiIn(TSynthCardEventData{144, 60, 100, 0});
    Play(40);  // well into the loop
    // Without a sounding voice the zero count expected after the edit would prove nothing.
    ASSERT_GT(Card->ActiveVoices, 0);
    const int before = Rack->Broadcasts;
    ASSERT_TRUE(c.Run());
    EXPECT_GT(Rack->Broadcasts, before);
    // Checked before another block is processed, so the edit itself must have stopped the voices.
    EXPECT_EQ(Card->ActiveVoices, 0);
    Play(40);  // ASan: nothing reads freed sample data
  }
  std::filesystem::remove(wave);
}

}  // namespace
