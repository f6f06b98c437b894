// The wave editor's Setup menu against an engine double.
#include "audio/WaveEngineSetup.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/UiServices.h"
#include "engine/EngineClient.h"

namespace {

struct TSetupEngine final : TEngineCommands {
  std::vector<int32_t> Kinds;      // every SetAudioDriverKind
  std::vector<int32_t> Latencies;  // every SetOutputLatency
  bool RefuseLatency = false;
  int32_t SetOutputLatency(int32_t ms) override {
    Latencies.push_back(ms);
    return RefuseLatency ? 1 : 0;
  }
  void SetAudioDriverKind(int32_t kind) override { Kinds.push_back(kind); }
  int32_t AudioDriverKind() override { return Kinds.empty() ? kDriverKindDefault : Kinds.back(); }
  // What the Setup menu never asks.
  void ShowSetup() override {}
  int32_t OutputLatency() override { return 0; }
  int32_t InputLatency() override { return 0; }
  bool InputActive() override { return false; }
  int32_t AddTimerCallback(int32_t, TSPCallbackRoutine, void*) override { return 0; }
  int32_t RemoveTimerCallback(int32_t, int32_t) override { return 1; }
  int32_t AddAudioSource(int32_t, TSPCallbackRoutine, void*) override { return 0; }
  int32_t RemoveAudioSource(int32_t, int32_t) override { return 1; }
  int32_t AddAudioDestination(int32_t, TSPCallbackRoutine, void*) override { return 0; }
  int32_t RemoveAudioDestination(int32_t, int32_t) override { return 1; }
  int32_t AddMidiDestination(int32_t, TSPCallbackRoutine, void*) override { return 0; }
  int32_t RemoveMidiDestination(int32_t, int32_t) override { return 1; }
  void SuspendClient(int32_t) override {}
  void ResumeClient(int32_t) override {}
  void Pause() override {}
  void Resume() override {}
  int32_t SetOutputSampleRate(int32_t) override { return 1; }
  int32_t SetInputLatency(int32_t) override { return 1; }
  int32_t SetInputSampleRate(int32_t) override { return 1; }
  void SendMidi(int32_t, uint32_t) override {}
};

}  // namespace

TEST(WaveEngineSetup, DriverItemsSelectTheEnginesKinds) {
  const struct {
    int tag;
    int32_t kind;  // -1: nothing asked
  } cases[] = {{kWaveDriverTagDirectX, kDriverKindDirectSound}, {kWaveDriverTagAsio, kDriverKindAsio}, {0, -1}, {3, -1}};
  for (const auto& c : cases) {
    TSetupEngine engine;
    TSoundEngineClient client;
    client.Commands = &engine;
    EXPECT_EQ(SelectWaveDriver(client, c.tag), c.kind >= 0) << c.tag;
    EXPECT_EQ(engine.Kinds, c.kind >= 0 ? std::vector<int32_t>{c.kind} : std::vector<int32_t>{}) << c.tag;
    if (c.kind >= 0) {
      EXPECT_EQ(WaveDriverTagOfKind(engine.AudioDriverKind()), c.tag);
    }
  }
  EXPECT_EQ(WaveDriverTagOfKind(kDriverKindDefault), 0);  // the default device checks no item
  EXPECT_TRUE(WaveLatencyMenuShown(kDriverKindDirectSound));
  EXPECT_FALSE(WaveLatencyMenuShown(kDriverKindAsio));
  EXPECT_FALSE(WaveLatencyMenuShown(kDriverKindDefault));
}

TEST(WaveEngineSetup, ARefusedLatencyTellsTheUserWhichDriverTakesOne) {
  ScopedHeadlessUi ui;
  TSetupEngine engine;
  TSoundEngineClient client;
  client.Commands = &engine;
  EXPECT_TRUE(SetWaveOutputLatency(client, 200));
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Info), 0u);
  engine.RefuseLatency = true;
  EXPECT_FALSE(SetWaveOutputLatency(client, 10));
  EXPECT_EQ(engine.Latencies, (std::vector<int32_t>{200, 10}));
  const auto infos = ui->Texts(HeadlessUiServices::TCallKind::Info);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0], WaveLatencyRefusedText());
  EXPECT_NE(infos[0].find("PulseAudio"), std::string::npos);
  EXPECT_EQ(infos[0].find("Directsound"), std::string::npos);
}
