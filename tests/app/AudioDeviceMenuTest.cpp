/*
 * Tests the audio device menu's commands against a sound engine with the silent device, while
 * headless UI services record the messages. The fixture builds a program folder, settings file,
 * application object and engine client for each test that uses it and takes them down in reverse
 * order. Those tests call a menu command, then read back the recorded messages, the menu marks or
 * the engine's fields.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AudioDeviceMenu.h"
#include "app/DeltaApplication.h"
#include "base/GlobalSettings.h"
#include "base/IniFile.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "engine/EngineClient.h"
#include "engine/SoundEngine.h"

namespace {

using TKind = HeadlessUiServices::TCallKind;

TEST(AudioDeviceMenuTest, LatencyMarks) {
  struct TCase { int32_t Ms, Out; };
  // A mark is not simply the nearest one: 38 gives 50 although 30 is closer. 37 and 38, like 14
  // and 15, lie on either side of a step, and -1 comes back as it is.
  for (const TCase c : {TCase{37, 30}, TCase{38, 50}, TCase{14, 10}, TCase{15, 20}, TCase{3600, 4000},
                        TCase{599, 400}, TCase{0, 10}, TCase{-1, -1}})
    EXPECT_EQ(OutputLatencyMark(c.Ms), c.Out) << c.Ms;
  struct TInCase { int32_t Ms, In; };
  for (const TInCase c : {TInCase{102, 150}, TInCase{101, 100}, TInCase{50, 75}, TInCase{15, 20}, TInCase{14, 10}})
    EXPECT_EQ(InputLatencyMark(c.Ms), c.In) << c.Ms;
}

class AudioDeviceMenuEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPostToGui();
    char pattern[] = "/tmp/zarvo-menu-XXXXXX";
    // mkdtemp writes the chosen name into its argument, hence the array and not a string literal.
    Root_ = mkdtemp(pattern);
    std::filesystem::create_directories(Root_ + "/System/Config");
    SetSoundEngineSystemFolder(Root_ + "/System/");
    OpenGlobalIni(Root_ + "/settings.ini");
    CreateApplicationObject();
    RegisterEngineClient(Client, nullptr);
    SetAudioMenuClient(&Client);
  }
  void TearDown() override {
    SetAudioMenuClient(nullptr);
    // Hooks set by a test refer to its local variables, which no longer exist here, so they are
    // dropped before the rest is taken down.
    AudioMenuHooks() = TAudioMenuHooks{};
    UnregisterEngineClient(Client);
    FreeApplicationObject();
    CloseGlobalIni();
    SetSoundEngineSystemFolder("");
    std::filesystem::remove_all(Root_);
  }
  std::string Root_;
  TSoundEngineClient Client;
  ScopedHeadlessUi Ui;
};

TEST_F(AudioDeviceMenuEngineTest, RefusedValuesSayWhy) {
  AudioMenuOutputLatency(4000);  // the silent device takes up to 1000 ms
  AudioMenuOutputLatency(200);
  const auto errors = Ui->Texts(TKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Did not set output latency. Use the PulseAudio driver for this to work.");
  EXPECT_EQ(ReadAudioMenuMarks().OutputLatency, 200);
  AudioMenuInputLatency(50);  // the silent device has no input
  // The error from the output latency is still in the list, so the newest one is read from its
  // end.
  EXPECT_EQ(Ui->Texts(TKind::Error).back(), "Did not set input latency");
}

TEST_F(AudioDeviceMenuEngineTest, GuardRefusesEveryCommand) {
  const size_t before = Ui->Calls().size();
  int asked = 0;
  AudioMenuHooks().CheckRecord = [&] {
    ++asked;
    return false;
  };
  AudioMenuOutputLatency(4000);
  AudioMenuDriver(2);
  AudioMenuTimer(3);
  EXPECT_EQ(asked, 3);
  // Without the guard, 4000 brings up an error message; here the call count must not move at all,
  // so the guard has to act before the value is refused.
  EXPECT_EQ(Ui->Calls().size(), before);
  EXPECT_EQ(SoundEngine->DriverKind, 0);
}

TEST_F(AudioDeviceMenuEngineTest, BlockSizeAlwaysOneAndResetOrder) {
  std::vector<std::string> steps;
  auto& h = AudioMenuHooks();
  h.ResetAllChannels = [&] { steps.push_back("channels"); };
  h.StopSequencer = [&] { steps.push_back("stop"); return true; };
  h.SetAudioInput = [&](bool on) { steps.push_back(on ? "in on" : "in off"); };
  h.ProjectAudioIn = [] { return true; };
  h.ApplySynthSampleRate = [&] { steps.push_back("rate"); };
  h.ApplyOutputs = [&] { steps.push_back("outputs"); };
  h.SendControllerToAll = [&](int32_t c) { steps.push_back("cc" + std::to_string(c)); };
  h.RefreshSampleRateLabel = [&] { steps.push_back("label"); };
  h.SendHostMessageToCards = [&](int32_t m) { steps.push_back("host" + std::to_string(m)); };
  GlobalApp->Options.AudioBlockSize = 4;
  // Neither the stored 4 nor the requested 8 survives: the option and the mark both end as 1.
  AudioMenuBlockSize(8);
  EXPECT_EQ(GlobalApp->Options.AudioBlockSize, 1);
  EXPECT_EQ(ReadAudioMenuMarks().BlockSize, 1);
  EXPECT_EQ(steps, (std::vector<std::string>{"channels", "stop", "channels", "in off", "in on", "rate", "outputs",
                                             "cc120", "cc121", "label", "host2074"}));
  EXPECT_EQ(SoundEngine->ClientCount, 1);
}

TEST_F(AudioDeviceMenuEngineTest, TimerVoicesAndVisibility) {
  AudioMenuTimer(3);
  EXPECT_EQ(SynthMidiTimerLen, 3);
  EXPECT_EQ(ReadGlobalInt("SYNTH", "MIDITIMERLEN", 0), 3);
  ASSERT_EQ(Ui->Texts(TKind::Info).size(), 1u);
  EXPECT_EQ(Ui->Texts(TKind::Info)[0], "DEBUG:  DeltaSP.WriteConfigInt\r\rMidiTimerLen = 3");
  AudioMenuVoices(10);
  const TAudioMenuMarks m = ReadAudioMenuMarks();
  EXPECT_EQ(m.Voices, 10);
  EXPECT_EQ(m.Timer, 3);
  EXPECT_TRUE(m.QualityMenusVisible);
  SoundEngine->DriverKind = 2;
  EXPECT_FALSE(ReadAudioMenuMarks().QualityMenusVisible);
  // Put back so that the teardown meets the driver kind the fixture started with.
  SoundEngine->DriverKind = 0;
}

}  // namespace
