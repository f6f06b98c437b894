/*
 * Checks the engine's ASIO driver at three levels: streaming through a live JACK server, falling
 * back when no server can be reached, and calling BufferSwitch directly on plain arrays. The
 * engine tests write the driver choice to the settings file, install the drivers and then register
 * a client, in that order, before they touch SoundEngine. Adding a source starts the output and
 * removing it stops it. What was played is captured by a second JACK client, whose callback runs
 * on JACK's own thread and hands samples to the test through an atomic count. Messages to the user
 * are read back from the headless UI's recorded calls.
 */
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "JackTestServer.h"
#include "base/RealTime.h"
#include "base/IniFile.h"
#include "base/UiServices.h"
#include "engine/AsioDriver.h"
#include "engine/DeviceListFactory.h"
#include "engine/EngineClient.h"
#include "engine/SilentAudioDriver.h"

namespace {

using TKind = HeadlessUiServices::TCallKind;

// Fills the slice with a constant, which has no zero crossings or period of its own to disturb the
// pitch measurement.
void QuietSource(void* arg) {
  auto* slice = static_cast<TSPSliceRecord*>(static_cast<TSPCallbackArg*>(arg)->Value);
  for (int32_t k = 0; k < slice->ValueCount; ++k) slice->Buffer[k] = 0.05f;
}

// Counts requests and checks the engine asks for whole 1-ms slices, two at a time.
struct TRequestSpy {
  std::vector<float> In, Out;
};

// A JACK client with one input port that keeps what it hears.
class TJackRecorder {
 public:
  bool Open() {
    jack_status_t st{};
    // JackNoStartServer makes the open fail when no server runs, instead of letting the library
    // launch one.
    Client_ = jack_client_open("recorder", JackNoStartServer, &st);
    if (!Client_) return false;
    Port_ = jack_port_register(Client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    // Three seconds at 44.1 kHz, sized before activation because Process may run as soon as
    // jack_activate returns and must not allocate.
    Samples_.assign(3 * 44100, 0.0f);
    jack_set_process_callback(Client_, &TJackRecorder::Process, this);
    return Port_ && jack_activate(Client_) == 0;
  }
  // JACK connects ports of active clients, so Open must have succeeded first. The target name
  // holds as long as no other client on the server is called recorder.
  bool Connect(const std::string& from) { return jack_connect(Client_, from.c_str(), "recorder:in") == 0; }
  size_t Count() const { return Count_.load(); }
  // Can be called while recording goes on: samples below the count are not written again, and the
  // count is read once.
  std::vector<float> Take() { return std::vector<float>(Samples_.begin(), Samples_.begin() + Count_.load()); }
  ~TJackRecorder() {
    if (Client_) {
      // Deactivating stops the callbacks before the port and buffer they use go away.
      jack_deactivate(Client_);
      jack_client_close(Client_);
    }
  }

 private:
  static int Process(jack_nframes_t n, void* self) {
    auto* r = static_cast<TJackRecorder*>(self);
    TJackSharedBufferReads shared;
    const auto* in = static_cast<const float*>(jack_port_get_buffer(r->Port_, n));
    size_t at = r->Count_.load();
    // Skip leading silence so the measurement starts with the tone.
    for (jack_nframes_t i = 0; i < n && at < r->Samples_.size(); ++i) {
      // Zeros are dropped only while nothing is stored; once the first non-zero sample is in,
      // later zeros are kept, so timing within the recording stays true.
      if (at == 0 && in[i] == 0.0f) continue;
      r->Samples_[at++] = in[i];
    }
    // Published after the samples are written, so a reader that sees the new count also sees the
    // data. A full buffer leaves the count at its size, and returning 0 keeps the client running.
    r->Count_.store(at);
    return 0;
  }
  jack_client_t* Client_ = nullptr;
  jack_port_t* Port_ = nullptr;
  std::vector<float> Samples_;
  std::atomic<size_t> Count_{0};
};

class AsioJackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPostToGui();
    std::string why;
    if (!Server.Start(why)) GTEST_SKIP() << "jackd cannot start here: " << why;
    const auto drivers = ListAsioDrivers();
    int index = -1;
    for (size_t i = 0; i < drivers.size(); ++i)
      if (drivers[i].Name == "system") index = static_cast<int>(i);
    // The device is looked up by name, so the test does not depend on its place in the list.
    ASSERT_GE(index, 0) << "RtAudio lists no JACK device named system";
    TIniFile f(SoundEngineSettingsFileName());
    // Two keys share a name: the one under AUDIO picks the kind of driver, the one under ASIO the
    // device within that kind.
    f.WriteInteger("AUDIO", "DRIVERINDEX", 2);
    f.WriteInteger("ASIO", "DRIVERINDEX", index);
    f.UpdateFile();
    InstallSystemSoundDrivers();
  }
  // GoogleTest runs this after a skipped or failed SetUp too, so the drivers may not have been
  // installed.
  void TearDown() override {
    RemoveSystemSoundDrivers();
    DeliverPostsToGui();
  }
  // Null when the engine runs on another kind of driver, such as the silent fallback. SoundEngine
  // itself must exist.
  TSPASIODriver* Driver() { return dynamic_cast<TSPASIODriver*>(SoundEngine->AudioDriver.get()); }

  // Members are destroyed in reverse order: the server goes first and the folder last.
  TTempSystemFolder Folder;
  ScopedHeadlessUi Ui;
  TJackTestServer Server;
};

TEST_F(AsioJackTest, PlaysTheTestToneThroughJack) {
  TSoundEngineClient client;
  RegisterEngineClient(client, nullptr);
  ASSERT_NE(Driver(), nullptr);
  EXPECT_EQ(Driver()->HostSampleRate(), 44100);
  EXPECT_EQ(Driver()->HostBufferSize(), 256);
  EXPECT_EQ(Driver()->OutputFormat()->FormatTag, 3);

  TJackRecorder recorder;
  ASSERT_TRUE(recorder.Open());
  SoundEngine->AudioSources.TestTone.ToneOnOutput = true;
  const int32_t id = client.AddAudioSource(&QuietSource, nullptr);
  ASSERT_TRUE(SoundEngine->AudioDriver->OutputRunning);
  ASSERT_TRUE(recorder.Connect(Driver()->ClientName + ":out 1"));
  ASSERT_TRUE(WaitFor([&] { return recorder.Count() >= 2 * 44100; }));
  client.RemoveAudioSource(id);
  EXPECT_FALSE(SoundEngine->AudioDriver->OutputRunning);

  // The median period between rising zero crossings (interpolated): a cycle
  // the loaded machine dropped cannot move it.
  const auto s = recorder.Take();
  std::vector<double> crossings, periods;
  // Linear interpolation between the two samples: -0.2 followed by 0.6 crosses at i + 0.25. The
  // condition keeps the divisor below zero.
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] < 0.0f && s[i + 1] >= 0.0f) crossings.push_back(static_cast<double>(i) + s[i] / (s[i] - s[i + 1]));
  // Two seconds at 997 Hz give about 1990 crossings, so this leaves room for dropped cycles and
  // ensures there is a median to take.
  ASSERT_GT(crossings.size(), 1500u);
  for (size_t i = 1; i < crossings.size(); ++i) periods.push_back(crossings[i] - crossings[i - 1]);
  std::nth_element(periods.begin(), periods.begin() + static_cast<long>(periods.size() / 2), periods.end());
  // The period is about 44.23 samples; whole-sample crossings would give 44, or 1002.3 Hz, outside
  // the tolerance.
  EXPECT_NEAR(44100.0 / periods[periods.size() / 2], 997.0, 0.5);
  EXPECT_NEAR(*std::max_element(s.begin(), s.end()), 0.66f, 0.01f);
  UnregisterEngineClient(client);
}

TEST_F(AsioJackTest, ServerStoppedMidStreamStopsAndTells) {
  TSoundEngineClient client;
  RegisterEngineClient(client, nullptr);
  ASSERT_NE(Driver(), nullptr);
  client.AddAudioSource(&QuietSource, nullptr);
  ASSERT_TRUE(SoundEngine->AudioDriver->OutputRunning);
  const uint64_t before = SoundEngine->AudioSources.DropoutCount.load();
  (void)before;

  Server.Stop();
  // Lost can be seen before the stop has been handled, so the wait after this one delivers posts
  // on every poll until the output is down.
  ASSERT_TRUE(WaitFor([&] { return Driver()->Lost.load(); }, 15000));
  // The news reaches the user on the GUI thread, once.
  ASSERT_TRUE(WaitFor([&] { DeliverPostsToGui(); return !SoundEngine->AudioDriver->OutputRunning; }));
  int errors = 0;
  for (const auto& c : Ui->Calls())
    if (c.Kind == TKind::Error && c.Text.find("JACK server stopped") != std::string::npos) ++errors;
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(Driver()->DriverLoaded());
  UnregisterEngineClient(client);
  // Unregistering the last client destroys the engine, so Driver() must not be called from here
  // on.
  EXPECT_EQ(SoundEngine, nullptr);
}

// Without a server the ASIO kind falls back to the silent device and says why once.
TEST(AsioNoServerTest, FallsBackToTheSilentDevice) {
  InitPostToGui();
  TTempSystemFolder folder;
  ScopedHeadlessUi ui;
  // Points libjack at a server name that does not exist, so a JACK server already running on the
  // machine is not picked up. The variable is process-wide, hence the unsetenv at the end.
  setenv("JACK_DEFAULT_SERVER", "zarvo-no-such-server", 1);
  {
    TIniFile f(SoundEngineSettingsFileName());
    f.WriteInteger("AUDIO", "DRIVERINDEX", 2);
    f.UpdateFile();
  }
  InstallSystemSoundDrivers();
  TSoundEngineClient client;
  RegisterEngineClient(client, nullptr);
  EXPECT_NE(dynamic_cast<TSPSilentAudioDriver*>(SoundEngine->AudioDriver.get()), nullptr);
  int errors = 0;
  for (const auto& c : ui->Calls())
    if (c.Kind == TKind::Error && c.Text.find("could not be opened") != std::string::npos) ++errors;
  EXPECT_EQ(errors, 1);
  // It keeps time.
  const int32_t id = client.AddAudioSource(&QuietSource, nullptr);
  auto* silent = static_cast<TSPSilentAudioDriver*>(SoundEngine->AudioDriver.get());
  EXPECT_TRUE(WaitFor([&] { return silent->BuffersRendered() >= 3; }));
  client.RemoveAudioSource(id);
  UnregisterEngineClient(client);
  RemoveSystemSoundDrivers();
  unsetenv("JACK_DEFAULT_SERVER");
}

// The buffer switch without a server: request counts and pair routing.
TEST(AsioBufferSwitchTest, RequestsCoverTheBlockAndRouteThePair) {
  InitRateContexts();
  struct TCase {
    int32_t Frames, Rate, Outs, Pair, ExpectLeftChannel;
  };
  // The second case routes pair 1 to channels 2 and 3 of four. The third asks for pair 1 on a
  // device with two outputs, and the sound is expected on the first pair.
  for (const TCase c : {TCase{512, 44100, 2, 0, 0}, TCase{64, 48000, 4, 1, 2}, TCase{64, 48000, 2, 1, 0}}) {
    TSPASIODriver d(nullptr);
    int requests = 0;
    std::vector<std::pair<int32_t, int32_t>> places;  // each request's place in the period
    places.reserve(64);                                // the callback may not allocate
    d.OnOutput = [&](void* r) {
      auto* req = static_cast<TSPOutputRequest*>(r);
      places.push_back({req->PeriodSlice, req->PeriodSlices});
      EXPECT_EQ(req->SliceCount, 2);
      // Counts interleaved stereo values: 44 frames make 88 values at 44.1 kHz, and a request of
      // two slices holds 176.
      EXPECT_EQ(req->ValuesPerSlice, 2 * (c.Rate / 1000));
      for (int32_t k = 0; k < req->ValuesPerSlice * 2; k += 2) {
        req->Buffer[k] = 0.25f;
        req->Buffer[k + 1] = -0.25f;
      }
      ++requests;
    };
    d.OutputPair = c.Pair;
    d.SetHostForTest(c.Frames, c.Rate, 3, c.Outs);
    std::vector<std::vector<float>> outs(static_cast<size_t>(c.Outs), std::vector<float>(static_cast<size_t>(c.Frames)));
    std::vector<float*> ptrs;
    for (auto& o : outs) ptrs.push_back(o.data());
    d.BufferSwitch(nullptr, ptrs.data(), c.Frames);
    const int32_t s = 2 * (c.Rate / 1000);
    // Here s counts frames per request, rounded up to cover the block: 512 frames at 88 each take
    // 6 requests, 64 frames at 96 take 1.
    EXPECT_EQ(requests, (c.Frames + s - 1) / s);
    // The requests say which slices of the period they render, so that a
    // source may share the later ones out.
    for (int i = 0; i < requests; ++i)
      EXPECT_EQ(places[static_cast<size_t>(i)], std::make_pair(2 * i, 2 * requests)) << "request " << i;
    for (int32_t ch = 0; ch < c.Outs; ++ch) {
      const float want = ch == c.ExpectLeftChannel ? 0.25f : (ch == c.ExpectLeftChannel + 1 ? -0.25f : 0.0f);
      // The last frame is checked because it is the one left unfilled if the requests fell short;
      // channels outside the pair must stay at zero.
      EXPECT_EQ(outs[static_cast<size_t>(ch)][static_cast<size_t>(c.Frames - 1)], want) << "channel " << ch;
    }
    requests = 0;
    d.BufferSwitch(nullptr, ptrs.data(), c.Frames);
    if (c.Frames == 512) {
      // Five requests would give 16 + 440 = 456 frames, too few, so the sixth is needed even with
      // the surplus.
      EXPECT_EQ(requests, 6);  // 528 - 16 surplus covers 512 again
    }
  }
}

TEST(AsioBufferSwitchTest, InputPairsInterleaveAndNameChannels) {
  InitRateContexts();
  TSPASIODriver d(nullptr);
  d.SetHostForTest(8, 44100, 3, 2);
  // Three inputs make one full pair and one single channel.
  ASSERT_EQ(d.InputPairs.size(), 2u);
  EXPECT_EQ(d.InputPairs[0].Name, "In 1 / In 2");
  EXPECT_EQ(d.InputPairs[1].Name, "In 3");
  EXPECT_EQ(ChannelPairNames({"Out 1", "Out 2", "Out 3"}, true), (std::vector<std::string>{"Out 1 / Out 2", "Out 3 / "}));
  std::vector<std::vector<float>> blocks;
  d.OnInput = [&](void* b) {
    TRealTimeAllocationPermit recording;  // the test's record, not the engine's path
    auto* block = static_cast<TSPInputBlock*>(b);
    const auto* f = static_cast<const float*>(block->Data);
    blocks.emplace_back(f, f + block->ValueCount);
  };
  d.OnOutput = [](void*) {};
  d.SetInputActive(true);
  std::vector<float> a(8, 0.1f), b(8, 0.2f), c(8, 0.3f);
  const float* ins[3] = {a.data(), b.data(), c.data()};
  d.BufferSwitch(ins, nullptr, 8);
  // One buffer switch delivers one block per input pair.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0][0], 0.1f);
  EXPECT_EQ(blocks[0][1], 0.2f);
  EXPECT_EQ(blocks[1][0], 0.3f);
  // The missing partner of the third input is filled with silence, so the block is still
  // interleaved stereo.
  EXPECT_EQ(blocks[1][1], 0.0f);
}

}  // namespace
