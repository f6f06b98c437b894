// The wave editor's Setup menu against an engine double.
#include "audio/WaveEngineSetup.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/SetupEngineDouble.h"
#include "base/UiServices.h"
#include "engine/EngineClient.h"

TEST(WaveEngineSetup, DriverItemsSelectTheEnginesKinds) {
  const struct {
    // Tags 0 and 3 belong to no driver item: selecting them returns false and sends the engine
    // nothing.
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
      // Maps the kind back to the tag, so both directions of the table must be changed together.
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
  // The refused 10 was sent too, so the refusal is the engine's answer and not a check made before
  // asking it.
  EXPECT_EQ(engine.Latencies, (std::vector<int32_t>{200, 10}));
  const auto infos = ui->Texts(HeadlessUiServices::TCallKind::Info);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0], WaveLatencyRefusedText());
  EXPECT_NE(infos[0].find("PulseAudio"), std::string::npos);
  // The text must name the driver the user sees, PulseAudio, even though the constant for that
  // kind is called kDriverKindDirectSound.
  EXPECT_EQ(infos[0].find("Directsound"), std::string::npos);
}
