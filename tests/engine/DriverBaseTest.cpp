/*
 * Runs the driver base classes, the record source list and the error boxes without any audio
 * hardware. Fake devices and drivers override only enumeration, starting, stopping or attaching,
 * so the base-class code does the rest and the tests read its public fields. The record source
 * test puts a fake driver behind the engine through the global factory, then registers a client
 * and providers, and undoes the client and factory at its end. The last test joins its worker
 * thread before it looks for the box, so the order of events is fixed.
 */
#include <gtest/gtest.h>

#include <thread>

#include "EngineTestSupport.h"
#include "base/UiServices.h"
#include "engine/EngineClient.h"
#include "engine/EngineMessages.h"
#include "engine/RecordSources.h"
#include "engine/SPDriver.h"

namespace {

class TNamedDevice : public TSPCustomDevice {
 public:
  TNamedDevice(TSPDevices* owner, std::string name) : TSPCustomDevice(owner), Name(std::move(name)) {}
  std::string GetName() override { return Name; }
  uintptr_t GetHandle() override { return 77; }
  std::string Name;
};

class TThreeDevices : public TSPDevices {
 public:
  using TSPDevices::TSPDevices;
  void ReadSettings() override {}
  void WriteSettings() override {}
  // DeviceCount is a separate field from the vector's size, so an override that fills Devices has
  // to set it as well.
  void Enumerate() override {
    for (const char* n : {"First", "Second", "Third"}) Devices.push_back(std::make_unique<TNamedDevice>(this, n));
    DeviceCount = 3;
  }
};

class TCountingDriver : public TSPAudioDriver {
 public:
  using TSPAudioDriver::TSPAudioDriver;
  // The override sets OutputRunning itself, and the counters show how many switch requests really
  // reached the driver.
  void StartOutput() override {
    ++Starts;
    OutputRunning = true;
  }
  void StopOutput() override {
    ++Stops;
    OutputRunning = false;
  }
  int Starts = 0, Stops = 0;
};

TEST(DriverBase, BytesToMs) {
  // 17640 bytes at 4 bytes a frame are 4410 frames, which last 100 ms at 44100 Hz.
  EXPECT_EQ(BytesToMs(1, 17640, 44100, 4), 100);
  // A frame size of 0 counts as 1: 17640 / 44100 s is 400 ms.
  EXPECT_EQ(BytesToMs(1, 17640, 44100, 0), 400);
  // A rate of 0 answers 0 instead of dividing by it.
  EXPECT_EQ(BytesToMs(1, 17640, 0, 4), 0);
  // Ties to even, as the processor rounds.
  EXPECT_EQ(BytesToMs(0.5, 5, 1000, 1), 2);
  // 3.5 goes up to 4 while 2.5 above goes down to 2; truncating or rounding halves up would fail
  // one of the two.
  EXPECT_EQ(BytesToMs(0.5, 7, 1000, 1), 4);
}

TEST(DriverBase, DeviceTableListsOnlyActiveDevices) {
  TTempSystemFolder folder;
  TCountingDriver driver(nullptr);
  TThreeDevices list(&driver);
  list.Initialize();
  ASSERT_EQ(list.Devices.size(), 3u);
  // Only the middle device is active, so its table index (0) differs from its place in the list
  // (1).
  list.Devices[1]->Active = true;
  TDeviceInfoTable table;
  // A leftover value: FillDeviceInfo has to overwrite it, not keep it or add to it.
  table.LatencyLocks = 9;
  list.FillDeviceInfo(table);
  EXPECT_EQ(table.Count, 1);
  ASSERT_EQ(table.Entries.size(), 1u);
  EXPECT_EQ(table.Entries[0].Name, "Second");
  EXPECT_EQ(table.Entries[0].DriverVersion, 1u);
  EXPECT_EQ(table.Entries[0].Handle, 77u);
  EXPECT_EQ(table.LatencyLocks, 1);
  EXPECT_EQ(list.Devices[0]->TableIndex, -1);
  EXPECT_EQ(list.Devices[1]->TableIndex, 0);
  EXPECT_EQ(list.Devices[2]->TableIndex, -1);
  list.OpenAll();
  EXPECT_TRUE(list.OpenedAll);
  list.FreeDevices();
  EXPECT_EQ(list.DeviceCount, 0);
  EXPECT_FALSE(list.OpenedAll);
}

// A device may deliver from the moment it starts: its table index is set by then.
TEST(DriverBase, TableIndexIsSetBeforeTheDeviceStarts) {
  TTempSystemFolder folder;
  struct TStartDevice : TNamedDevice {
    using TNamedDevice::TNamedDevice;
    void Start() override {
      IndexAtStart = TableIndex;
      Started = true;
    }
    // No table index used here is -2, so a device whose Start never ran can be told from an
    // inactive one, which has -1.
    int32_t IndexAtStart = -2;
  };
  struct TList : TThreeDevices {
    using TThreeDevices::TThreeDevices;
    void Enumerate() override {
      for (const char* n : {"First", "Second", "Third"}) Devices.push_back(std::make_unique<TStartDevice>(this, n));
      DeviceCount = 3;
    }
  };
  TCountingDriver driver(nullptr);
  TList list(&driver);
  list.Initialize();
  list.Devices[1]->Active = true;
  list.Devices[2]->Active = true;
  list.OpenAll();  // before any FillDeviceInfo
  // OpenAll starts the inactive device too: it read -1 in Start, otherwise -2 would remain. The
  // active ones count up from 0 without a gap.
  EXPECT_EQ(static_cast<TStartDevice*>(list.Devices[0].get())->IndexAtStart, -1);
  EXPECT_EQ(static_cast<TStartDevice*>(list.Devices[1].get())->IndexAtStart, 0);
  EXPECT_EQ(static_cast<TStartDevice*>(list.Devices[2].get())->IndexAtStart, 1);
}

TEST(DriverBase, ActiveSwitchesAndBaseRefusals) {
  TTempSystemFolder folder;
  TCountingDriver driver(nullptr);
  EXPECT_NE(driver.Context, AudioRateContext);  // drivers keep their own context
  driver.SetOutputActive(true);
  // The second request finds the output running and must not start it again.
  driver.SetOutputActive(true);
  EXPECT_EQ(driver.Starts, 1);
  driver.SetOutputActive(false);
  EXPECT_EQ(driver.Stops, 1);
  driver.FreeTableBuffers();  // never filled: nothing happens
  EXPECT_FALSE(driver.TablesValid);
  // This driver overrides neither setter nor StartInput, so the base answers count: both settings
  // are refused and input stays off.
  EXPECT_FALSE(driver.SetOutputSampleRate(48000));
  EXPECT_FALSE(driver.SetInputLatency(5));
  driver.StartInput();
  EXPECT_FALSE(driver.InputRunning);
  TSPCustomDevice device(nullptr);
  EXPECT_EQ(device.GetName(), "Unknown");
  EXPECT_EQ(device.TableIndex, -1);
}

// An audio driver whose input table holds the given names.
class TInputDriver : public TSPAudioDriver {
 public:
  using TSPAudioDriver::TSPAudioDriver;
  // Both tables are replaced whole, so attaching again does not pile up entries. The second input
  // name is only a space and a tab, to force the fallback name.
  void AttachDevices() override {
    InputTable = TDeviceInfoTable{};
    InputTable.Entries = {{"In A", 1, 0, 0, 0}, {" \t", 1, 0, 0, 0}};
    InputTable.Count = 2;
    OutputTable = TDeviceInfoTable{};
    TablesValid = true;
  }
};

// The int behind data is read on each call, so it must live as long as the provider is registered.
void ExtraProvider(TXRecordSources& s, void* data) {
  s.push_back(TXRecordSource{*static_cast<int*>(data), "Card out", 0, kRecordSourceSynthOut});
}

TEST(RecordSources, ProvidersAndAudioInputNames) {
  TTempSystemFolder folder;
  ScopedHeadlessUi ui;
  SetAudioDriverFactory({[](TSPSoundEngine* e, uint8_t) -> std::unique_ptr<TSPAudioDriver> {
                           return TCustomSPDriver::CreateDriver<TInputDriver>(e);
                         },
                         nullptr});
  TSoundEngineClient client;
  RegisterEngineClient(client, nullptr);
  int cardIndex = 4;
  AddRecordSourceProvider(&AudioInputRecordSourceProvider, nullptr);
  AddRecordSourceProvider(&ExtraProvider, &cardIndex);
  // RefreshRecordSources rebuilds the list only when this flag is set, and clears it.
  AudioSetupChanged = true;
  RefreshRecordSources();
  EXPECT_FALSE(AudioSetupChanged.load());
  const auto& s = RecordSources();
  // Two inputs with three sources each, then one from ExtraProvider; the order follows the
  // registration of the providers.
  ASSERT_EQ(s.size(), 7u);
  const char* expected[] = {"AUDIO IN: In A - Stereo",     "AUDIO IN: In A - Left",     "AUDIO IN: In A - Right",
                            "AUDIO IN: AudioIn? - Stereo", "AUDIO IN: AudioIn? - Left", "AUDIO IN: AudioIn? - Right"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s[static_cast<size_t>(i)].Name, expected[i]);
    // For i = 4 the index is 1 and the channel 1: the left side of the second input.
    EXPECT_EQ(s[static_cast<size_t>(i)].Index, i / 3);
    EXPECT_EQ(s[static_cast<size_t>(i)].Channel, i % 3);
    EXPECT_EQ(s[static_cast<size_t>(i)].Kind, kRecordSourceAudioIn);
  }
  EXPECT_EQ(s[6].Index, 4);

  RemoveRecordSourceProvider(&AudioInputRecordSourceProvider, nullptr);
  RefreshRecordSources();  // flag clear: stale list kept
  EXPECT_EQ(RecordSources().size(), 7u);
  // Rebuilds whatever the flag says, so the removed provider's six entries go now.
  RebuildRecordSources();
  ASSERT_EQ(RecordSources().size(), 1u);
  EXPECT_EQ(RecordSources()[0].Name, "Card out");
  ClearRecordSources();
  UnregisterEngineClient(client);
  SetAudioDriverFactory({});
  // The last character takes two bytes, 49 in all. It is cut off whole, leaving 47 bytes, never
  // half a character.
  EXPECT_EQ(CutRecordSourceName(std::string(47, 'a') + "\xC3\xA9").size(), 47u);
}

TEST(EngineMessages, BoxesFromOtherThreadsArePosted) {
  InitRateContexts();  // marks this thread as the GUI thread
  InitPostToGui();
  // Empties the queue of posts left by earlier tests, which could otherwise add to the counts
  // below.
  DeliverPostsToGui();
  ScopedHeadlessUi ui;
  std::thread driver([] { ShowErrorFromAnyThread("from the driver"); });
  driver.join();
  // The worker has ended, yet no box was shown: it neither showed the box itself nor waited for
  // the GUI.
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
  DeliverPostsToGui();
  ASSERT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Error)[0], "from the driver");
  // On the GUI thread the box appears at once, with no delivery in between.
  ShowErrorFromAnyThread("on the GUI thread");
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 2u);
}

}  // namespace
