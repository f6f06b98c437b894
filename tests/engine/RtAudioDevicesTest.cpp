/*
 * Tests the audio output and input devices: latency sums, sample conversion, stored settings, the
 * fallback when a device cannot be opened, and the buffers between input devices and their
 * readers. The fallback test writes a driver index to the settings file, registers an engine
 * client and expects the silent driver in its place. The stream test plays through a JACK server,
 * where the driver's callback asks OnOutput for sound one slice of a period at a time. The input
 * tests pass blocks through ring buffers and a format converter without any device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>
#include <utility>

#include "EngineTestSupport.h"
#include "JackTestServer.h"
#include "base/IniFile.h"
#include "base/UiServices.h"
#include "engine/DeviceListFactory.h"
#include "engine/EngineClient.h"
#include "engine/InputPortBuffers.h"
#include "engine/RtAudioDevices.h"
#include "engine/SilentAudioDriver.h"

namespace {

using TRtAudioDevicesKind = HeadlessUiServices::TCallKind;

TEST(RtAudioDevicesTest, LatencyArithmetic) {
  struct TCase { int32_t Ms, Rate; uint32_t Count, Locks; };
  // With 6 values a lock, a lock holds 3 stereo frames. For 400 ms at 44100 that is 17640 frames
  // or 5880 locks, and the expected 5872 stays a little below.
  for (const TCase c : {TCase{80, 44100, 52000, 1168}, TCase{400, 44100, 52000, 5872}, TCase{80, 48000, 52000, 1270},
                        TCase{400, 48000, 52000, 6390}, TCase{3001, 44100, 62000, 44100}}) {
    const auto [count, locks] = ComputeBufferForLatency(c.Ms, c.Rate);
    EXPECT_EQ(count, c.Count) << c.Ms;
    // Above 3000 ms only the larger buffer count is compared.
    if (c.Ms <= 3000) {
      EXPECT_EQ(locks, c.Locks) << c.Ms;
    }
  }
  // 5872 locks of 6 values are 35232 values or 17616 stereo frames, which last 399.5 ms at 44100;
  // the fraction is cut off.
  EXPECT_EQ(LocksToMs(5872, 6, 44100, 2), 399);
  EXPECT_EQ(LocksToMs(52000, 6, 44100, 2), 3537);
}

TEST(RtAudioDevicesTest, SixteenBitConversion) {
  TOutputDither plain;
  // The scale is 32768, so 1.0 lands one past the top and is limited to 32767, while -1.0 fits
  // exactly. The last two fall halfway between steps and go to the even neighbour: 0.5 becomes 0
  // and 1.5 becomes 2.
  const float v[] = {1.0f, -1.0f, 0.5f / 32768.0f, 1.5f / 32768.0f};
  int16_t out[4];
  ConvertTo16(v, out, 4, plain);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 2);
  TOutputDither quant;
  quant.Quantize = true;
  ConvertTo16(v, out, 2, quant);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
  uint8_t b[2];
  ConvertTo8(v, b, 2);
  // Eight-bit samples are unsigned, so full scale runs from 0 to 255.
  EXPECT_EQ(b[0], 255);
  EXPECT_EQ(b[1], 0);
}

class RtAudioFallbackTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { InitPostToGui(); }
  TTempSystemFolder Folder;
  ScopedHeadlessUi Ui;
};

// No sound card here (and no Pulse server): the kind fails cleanly, says so
// once, and the silent device keeps time.
TEST_P(RtAudioFallbackTest, UnopenableDeviceFallsBackToSilent) {
  {
    // The index must be on disk before the client registers, as the engine picks its driver from
    // it then.
    TIniFile f(SoundEngineSettingsFileName());
    f.WriteInteger("AUDIO", "DRIVERINDEX", GetParam());
    f.UpdateFile();
  }
  InstallSystemSoundDrivers();
  TSoundEngineClient client;
  RegisterEngineClient(client, nullptr);
  // Gives null if the engine runs any other driver, which the ASSERT turns into a failure before
  // the pointer is used.
  auto* silent = dynamic_cast<TSPSilentAudioDriver*>(SoundEngine->AudioDriver.get());
  ASSERT_NE(silent, nullptr);
  int errors = 0;
  // Counts just this message, so other calls to the user interface do not disturb the check.
  for (const auto& c : Ui->Calls())
    if (c.Kind == TRtAudioDevicesKind::Error && c.Text.find("could not be opened") != std::string::npos) ++errors;
  EXPECT_EQ(errors, 1);
  auto source = [](void*) {};
  // The source plays nothing; what matters is that the silent device goes on to render buffers, at
  // least three within the wait.
  const int32_t id = client.AddAudioSource(source, nullptr);
  EXPECT_TRUE(WaitFor([&] { return silent->BuffersRendered() >= 3; }));
  // Taken down in the reverse order of setting up: source, client, then the drivers.
  client.RemoveAudioSource(id);
  UnregisterEngineClient(client);
  RemoveSystemSoundDrivers();
}
INSTANTIATE_TEST_SUITE_P(Kinds, RtAudioFallbackTest, ::testing::Values(0, 1));

// Stop clears Playing before the stream ends, so callbacks still come with
// nothing to play: each must silence its 16-bit stereo buffer (4 bytes a
// frame), not more (AddressSanitizer sees the overrun).
TEST(RtAudioJackStreamTest, CallbacksAfterPlayingEndsSilenceOnlyTheirBuffer) {
  InitPostToGui();
  TTempSystemFolder folder;
  ScopedHeadlessUi ui;
  if (!RtAudioApiCompiled(TRtAudioApi::Jack)) GTEST_SKIP() << "RtAudio has no JACK here";
  TJackTestServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << "jackd cannot start here: " << why;
  auto driver = TCustomSPDriver::CreateDriver<TSPDirectSoundDriver>(nullptr, TRtAudioApi::Jack);
  ASSERT_TRUE(driver->Out);
  TDSoundDevice* device = nullptr;
  for (auto& d : driver->Out->Devices) {
    // The cast is unchecked and relies on this driver's output list holding TDSoundDevice objects.
    // The first one with two or more channels is taken.
    auto* dev = static_cast<TDSoundDevice*>(d.get());
    if (!device && dev->Entry.Channels >= 2) device = dev;
  }
  ASSERT_NE(device, nullptr) << "the JACK server lists no stereo output";
  ASSERT_EQ(driver->Out->WaveFormat.BitsPerSample, 16);
  device->Active = true;
  std::atomic<int> requests{0};
  // Each request's place among the slices of its period (the callback's thread).
  std::array<std::pair<int32_t, int32_t>, 4096> places{};
  driver->OnOutput = [&](void* r) {
    const auto* req = static_cast<TSPOutputRequest*>(r);
    // One thread alone writes the counter, so a relaxed load is enough here. The place is written
    // before the release store, and the acquire load further down pairs with it, so the test reads
    // finished entries. Requests beyond the 4096 places are counted but not kept, which spares the
    // callback any allocation.
    const int n = requests.load(std::memory_order_relaxed);
    if (n < static_cast<int>(places.size())) places[static_cast<size_t>(n)] = {req->PeriodSlice, req->PeriodSlices};
    requests.store(n + 1, std::memory_order_release);
  };
  driver->SetOutputActive(true);
  ASSERT_TRUE(device->Started);
  ASSERT_TRUE(WaitFor([&] { return requests.load() > 10; }));
  device->Playing = false;  // the window between Stop's two steps, held open
  TJackPeriods periods;
  ASSERT_TRUE(periods.Open());
  // Periods are counted by a separate object, as the driver's requests cannot be relied on to go
  // up while nothing plays.
  ASSERT_TRUE(WaitFor([&] { return periods.Count() >= 17; }));
  // The stream is ended before the places are read, so the list no longer grows under the checks.
  driver->SetOutputActive(false);
  EXPECT_FALSE(device->Started);
  // A period's slices count up from 0 to one short of their count; the next period starts again at 0.
  const int made = std::min(requests.load(std::memory_order_acquire), static_cast<int>(places.size()));
  ASSERT_GT(made, 10);
  EXPECT_EQ(places[0].first, 0);
  // With three slices a period the places run 0, 1, 2, 0, 1, 2. A slice above 0 must follow its
  // predecessor with the same count, and one followed by a 0 must be the last of its period. The
  // final request is not held to that, as the stream may stop in mid-period.
  for (int i = 0; i < made; ++i) {
    const auto [slice, slices] = places[static_cast<size_t>(i)];
    ASSERT_LT(slice, slices) << "request " << i;
    if (i > 0 && slice > 0) {
      EXPECT_EQ(slice, places[static_cast<size_t>(i - 1)].first + 1) << "request " << i;
      EXPECT_EQ(slices, places[static_cast<size_t>(i - 1)].second) << "request " << i;
    }
    if (i + 1 < made && places[static_cast<size_t>(i + 1)].first == 0) {
      EXPECT_EQ(slice, slices - 1) << "request " << i << " ends its period";
    }
  }
}

TEST(RtAudioDevicesTest, FreshAndStoredListSettings) {
  InitPostToGui();
  TTempSystemFolder folder;
  ScopedHeadlessUi ui;
  TSPDefaultSoundDriver fresh(nullptr);
  fresh.Open();
  fresh.ReadSettings();
  EXPECT_EQ(fresh.Out->SampleRate(), 44100);
  EXPECT_EQ(fresh.Out->LockLength, 6u);
  EXPECT_EQ(fresh.Out->LockCount, 52000u);
  // The 400 ms row of LatencyArithmetic, which reads back as 399 because the fraction is cut off.
  EXPECT_EQ(fresh.Out->LatencyLocks, 5872u);
  EXPECT_EQ(fresh.GetOutputLatency(), 399);
  EXPECT_EQ(fresh.In->SampleRate(), 22050);
  EXPECT_EQ(fresh.In->ActiveCount(), 0);

  TIniFile f(SoundEngineSettingsFileName());
  f.WriteInteger("DEFAULTSOUND_OUTPUT", "BUFFERSIZE", 7);
  f.WriteInteger("DEFAULTSOUND_OUTPUT", "_SAMPLESPERSEC", 48000);
  f.UpdateFile();
  TSPDefaultSoundDriver stored(nullptr);
  stored.Open();
  stored.ReadSettings();
  EXPECT_EQ(stored.Out->LockLength, 8u);  // odd lengths are made even
  EXPECT_EQ(stored.Out->SampleRate(), 48000);
  // No latency was stored, so the 400 ms default is worked out again for the stored rate of 48000:
  // 6390 locks instead of 5872.
  EXPECT_EQ(stored.Out->LatencyLocks, 6390u);
  EXPECT_EQ(stored.In->ActiveCount(), 1);  // the file exists: input on
  EXPECT_TRUE(stored.SettingsMatchDevices());
  stored.Out->LockLength = 1;
  stored.WriteSettings();
  // Opened after WriteSettings, so it reads what that call put on disk. A length of 1 is not
  // written as it stands; the file gets 3.
  TIniFile back(SoundEngineSettingsFileName());
  EXPECT_EQ(back.ReadInteger("DEFAULTSOUND_OUTPUT", "BUFFERSIZE", 0), 3);
  EXPECT_TRUE(stored.SetOutputLatency(80));
  // 80 ms at the stored 48000, as in the third row of LatencyArithmetic.
  EXPECT_EQ(stored.Out->LatencyLocks, 1270u);
}

// ---- input port buffers ----------------------------------------------------------

TEST(InputPortBuffersTest, RingReadAdvanceAndPorts) {
  TDeviceInfoTable in, out;
  in.Count = 1;
  TSPWaveFormat outFormat = MakePCMWaveFormat(2, 44100, 32);
  out.Format = &outFormat;
  // The first slot holds the inputs and the second the outputs. One input gives one port, and the
  // output's format is the one the ports work in.
  TDeviceInfoTable* tables[4] = {&in, &out, nullptr, nullptr};
  TSoundEngineClient client;
  client.DeviceTables = tables;
  TInPortBuffers ports(&client);
  ASSERT_EQ(ports.PortCount, 1);

  std::vector<float> dest(8, 7.0f);
  // Eight floats, 32 bytes, port 0.
  ports.ReadPort({dest.data(), 8, 32, 0});
  for (float v : dest) EXPECT_EQ(v, 0.0f);  // nothing arrived: zeroed
  std::fill(dest.begin(), dest.end(), 7.0f);
  ports.ReadPort({dest.data(), 8, 32, 1});  // no such port: untouched
  EXPECT_EQ(dest[0], 7.0f);

  std::vector<float> block(100, 0.5f);
  const TSPWaveFormat f32 = MakePCMWaveFormat(2, 44100, 32);
  ports.InputBlock({block.data(), 100, 400, &f32, 0});
  ports.InputBlock({block.data(), 100, 400, &f32, 3});  // ignored
  TPortBuffer& p = *ports.Ports[0];
  EXPECT_EQ(p.WriteTotal, 100);
  p.Advance(88);
  EXPECT_EQ(p.ReadTotal, 88);
  // Of the 100 values written 88 are read, leaving 12; another 88 would pass the writer, so the
  // call changes nothing.
  p.Advance(88);
  EXPECT_EQ(p.ReadTotal, 88);  // would overtake the writer
}

TEST(InputPortBuffersTest, ConvertsSixteenBitMonoToTheTargetRate) {
  TSPWaveFormat target = MakePCMWaveFormat(2, 48000, 32);
  TDSPAudioConverter c(&target, 3000);
  ASSERT_TRUE(c.Prepare());
  // 441 samples at 44100 are 10 ms, which makes 480 frames at 48000 and, with two channels, 960
  // values. The 882 below is the size in bytes.
  std::vector<int16_t> mono(441, 16384);
  const TSPWaveFormat src = MakePCMWaveFormat(1, 44100, 16);
  ASSERT_TRUE(c.Convert({mono.data(), 441, 882, &src, 0}));
  EXPECT_EQ(c.OutputCount, 960);
  // The scale here is 32767, not the 32768 of ConvertTo16, so 16384 comes out slightly above 0.5.
  EXPECT_NEAR(c.Output[0], 16384 / 32767.0f, 1e-6);
  EXPECT_EQ(c.Output[0], c.Output[1]);
  std::vector<float> stereo = {0.1f, 0.2f, 0.3f, 0.4f};
  const TSPWaveFormat f32 = MakePCMWaveFormat(2, 44100, 32);
  // The source format comes with each block, so the same converter takes stereo floats after
  // 16-bit mono without another Prepare.
  ASSERT_TRUE(c.Convert({stereo.data(), 4, 16, &f32, 0}));
  EXPECT_EQ(c.OutputCount, 4);
  EXPECT_EQ(c.Output[3], 0.4f);
  TSPWaveFormat bad = MakePCMWaveFormat(2, 48000, 24);
  // Must be in place before Prepare refuses the 24-bit target, as it collects the one message
  // expected below.
  ScopedHeadlessUi ui;
  TDSPAudioConverter b(&bad, 3000);
  EXPECT_FALSE(b.Prepare());
  EXPECT_EQ(ui->Calls().size(), 1u);
}

}  // namespace
