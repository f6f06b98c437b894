// The record and stop-record dialogs' settings, and a recording taken from
// the engine's input through both dialogs.
#include "audio/WaveRecordDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <thread>

#include "WaveFileTestSupport.h"
#include "audio/Recorders.h"
#include "audio/WaveEditorOptions.h"
#include "audio/WaveFilesManager.h"
#include "audio/WavePlaybackState.h"
#include "base/GlobalSettings.h"
#include "base/RealTime.h"
#include "engine/EngineClient.h"
#include "engine/InputPortBuffers.h"
#include "engine/SPDriver.h"
#include "support/QuietEngineCommands.h"

namespace {

using WaveRecordHUi = HeadlessUiServices;

// An engine whose audio destinations the test feeds, as the input driver does.
struct TInputEngine final : TQuietEngineCommands {
  // Callback and context by the id handed out; an empty map means that no recorder is attached.
  std::map<int32_t, std::pair<TSPCallbackRoutine, void*>> Destinations;
  int32_t NextId = 1;
  int32_t AddAudioDestination(int32_t, TSPCallbackRoutine r, void* c) override {
    Destinations[NextId] = {r, c};
    return NextId++;
  }
  // Returns 0 for success and 1 for an id that is not there.
  int32_t RemoveAudioDestination(int32_t, int32_t id) override { return Destinations.erase(id) ? 0 : 1; }
  int32_t AddAudioSource(int32_t, TSPCallbackRoutine, void*) override { return NextId++; }
  int32_t RemoveAudioSource(int32_t, int32_t) override { return 0; }
  // Hands the block to each destination on a real-time thread, whatever port it came from. Picking
  // the right port is left to the receiver. The join means the callbacks are done when this
  // returns.
  void Input(const TSPInputBlock& block) {
    std::thread audio([&] {
      ZARVO_REALTIME_SCOPE();
      for (auto& [id, d] : Destinations) {
        // The callback argument holds a non-const pointer, hence the cast.
        TSPCallbackArg arg{d.second, const_cast<TSPInputBlock*>(&block)};
        d.first(&arg);
      }
    });
    audio.join();
  }
  bool InputActive() override { return true; }
};

// How many of the input sources are listed. Each test sets it before the sources are asked for.
int g_inputCount = 0;
bool g_rackOutput = true;
// Two input ports: three sources for port 0, and port 1 stereo; a rack output besides.
void Inputs(TXRecordSources& s, void*) {
  const TXRecordSource all[] = {{0, "AUDIO IN: A - Stereo", 0, kRecordSourceAudioIn},
                                {7, "Card 7", 0, kRecordSourceSynthOut},
                                {0, "AUDIO IN: A - Left", 1, kRecordSourceAudioIn},
                                {1, "AUDIO IN: B - Stereo", 0, kRecordSourceAudioIn}};
  // Counts input entries alone, so the rack output does not use up a place. With 3 inputs and the
  // rack, the rows are 0 for A stereo, 1 for Card 7, 2 for A left and 3 for B stereo.
  int n = 0;
  for (const auto& src : all)
    if (src.Kind == kRecordSourceAudioIn ? n++ < g_inputCount : g_rackOutput) s.push_back(src);
}

// The rack's tap hooks as a recorder reaches them: one tap at a time.
struct TTapHook {
  // Static because the hooks are plain function pointers and carry no object. The test reads these
  // members to see what the recorder registered.
  static inline TSynthTapRoutine Routine = nullptr;
  static inline void* Context = nullptr;
  static inline int32_t Source = -1;
  static int32_t Add(int32_t source, TSynthTapRoutine routine, void* context) {
    Source = source;
    Routine = routine;
    Context = context;
    // The tap's id; the blocks the test sends later carry the same 9.
    return 9;
  }
  // Clears the routine so a test can see that the tap has gone. Source is kept.
  static void Remove(int32_t, TSynthTapRoutine, void*) {
    Routine = nullptr;
    Context = nullptr;
  }
};

class WaveRecordDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings live in the test's own temporary directory, so choices stored by one test do
    // not reach another.
    OpenGlobalIni(Fixture.Dir / "Zarvo_L.ini");
    // Empties the global list first, so the rows consist of what Inputs adds and their numbers are
    // known.
    ClearRecordSources();
    AddRecordSourceProvider(&Inputs, nullptr);
    InstallWaveRecordDialogs();
    // Work copies as 16-bit files, so the samples read back as they went in.
    CreateWaveEditorOptions();
    TWaveEditorValues v = WaveEditorOptions()->Values();
    v.OfflineBits = 0;
    WaveEditorOptions()->SetValues(v);
  }
  void TearDown() override {
    // The flag is global and some tests switch it off. The input count needs no reset, since each
    // test sets its own.
    g_rackOutput = true;
    ClearSynthTapHooks();
    WaveRecordHooks() = {};
    ClearRecordSources();
    FreeWaveEditorOptions();
    CloseGlobalIni();
  }
  WaveRecordHUi& Ui() { return *Fixture.Ui; }
  wavetest::TWaveFixture Fixture;
};

}  // namespace

TEST_F(WaveRecordDialogsTest, StoredChoicesAreCheckedAgainstTheSourcesAndLists) {
  struct TCase {
    int inputs;
    bool rackOutput;
    int source, channels, bits;
    int wantSource, wantChannels, wantBits;
    bool enabled;
  };
  // With 3 inputs and the rack there are four rows, so a stored source of 7 falls back to 0. Each
  // field is checked by itself: in the fourth case source 1 is kept while channels -2 and bits -1
  // become 0.
  const TCase cases[] = {
      {3, true, 2, 1, 4, 2, 1, 4, true},     // all in range
      {3, true, 7, 2, 3, 0, 2, 3, true},     // a source past the list
      {3, true, -1, 3, 5, 0, 0, 0, true},    // lists indexed out of range
      {3, true, 1, -2, -1, 1, 0, 0, true},   // negative list indexes
      {0, true, 0, 2, 2, 0, 2, 2, true},     // no inputs: the rack output alone
      {0, false, 2, 2, 2, 0, 2, 2, false},   // no source at all: the warning entry alone
  };
  for (const auto& c : cases) {
    g_inputCount = c.inputs;
    g_rackOutput = c.rackOutput;
    // Written straight into the settings, past the dialog, since the dialog's own lists could not
    // produce values out of range.
    WriteGlobalInt("WaveRecording", "Source", c.source);
    WriteGlobalInt("WaveRecording", "Channels", c.channels);
    WriteGlobalInt("WaveRecording", "Bits", c.bits);
    std::vector<std::string> names;
    std::vector<int32_t> ids;
    WaveRecordSources(names, ids);
    // The names hold real sources alone; the warning entry is added later, by
    // LoadRecordingSettings.
    ASSERT_EQ(names.size(), static_cast<size_t>(c.inputs + (c.rackOutput ? 1 : 0)));
    EXPECT_EQ(std::count(names.begin(), names.end(), "Card 7"), c.rackOutput ? 1 : 0);
    const TWaveRecordChoices got = LoadRecordingSettings(names, ids);
    EXPECT_EQ(got.Source, c.wantSource) << c.source;
    EXPECT_EQ(got.Channels, c.wantChannels) << c.channels;
    EXPECT_EQ(got.Bits, c.wantBits) << c.bits;
    EXPECT_EQ(got.SourcesEnabled, c.enabled);
    if (!c.enabled) {
      EXPECT_EQ(got.Sources, std::vector<std::string>{kNoRecordSourcesEntry});
      // Loading alone rewrites the stored 2 as 0; no dialog has been shown at this point.
      EXPECT_EQ(ReadGlobalInt("WaveRecording", "Source", -1), 0) << "reset before the user decides";
    } else {
      EXPECT_EQ(got.Sources, names);
    }
  }
}

// The chosen input records; the stop dialog's mode decides where the take goes.
TEST_F(WaveRecordDialogsTest, AnInputTakeGoesInByTheStopDialogsMode) {
  struct TCase {
    const char* mode;
    size_t frames;
    int64_t sum;
  };
  // 8 frames 10..80 (sum 360); 4 frames of 1000 recorded at frame 2.
  const TCase cases[] = {{"0", 12, 4360}, {"1", 8, 4180}, {"2", 8, 4360}};
  g_inputCount = 3;
  TInputEngine engine;
  TSoundEngineClient client;
  client.Commands = &engine;
  // The manager gets a client so that the recorder can reach the engine declared above.
  SetWaveFilesManager(true, &client);
  TSPWaveFormat format;
  format.FormatTag = 1;
  format.Channels = 1;
  format.SamplesPerSec = 44100;
  format.BitsPerSample = 16;
  const int16_t take[4] = {1000, 1000, 1000, 1000};
  const int16_t other[4] = {-5, -5, -5, -5};
  for (const auto& c : cases) {
    auto w = Fixture.Open16({10, 20, 30, 40, 50, 60, 70, 80}, 1, std::string("in") + c.mode + ".wav");
    auto& s = PlaybackStateOf(*w);
    w->PlayPosition = 2;
    // Queued before SetRecording, which opens the dialog and takes its answer from the queue.
    Ui().QueueDialogEdit<TWaveRecordingFields>([](TWaveRecordingFields& f) { f.Source = 3, f.Channels = 0, f.Bits = 2; });
    s.SetRecording(true);
    ASSERT_TRUE(w->Recording()) << c.mode;
    ASSERT_TRUE(w->Recorder);
    EXPECT_EQ(w->Recorder->SourceId, 3) << "the fourth row is the fourth record source";
    // Only port 1 (input B) reaches the take.
    TSPInputBlock b{take, 4, 8, &format, 1}, a{other, 4, 8, &format, 0};
    // The block from the other port goes first. If it were recorded, its -5 values would change
    // both the length and the sum.
    engine.Input(a);
    engine.Input(b);
    // The first field is the normalize choice, left off so the sums stay exact; the second is the
    // record mode.
    Ui().QueueDialog(TWaveStopRecordFields{false, std::atoi(c.mode)});
    s.SetRecording(false);
    const auto samples = wavetest::TWaveFixture::Samples16(*w);
    EXPECT_EQ(samples.size(), c.frames) << c.mode;
    EXPECT_EQ(std::accumulate(samples.begin(), samples.end(), int64_t{0}), c.sum) << c.mode;
    EXPECT_EQ(WaveEditorOptions()->Values().RecordMode, std::atoi(c.mode));
    EXPECT_TRUE(engine.Destinations.empty()) << "the recorder leaves the engine when recording stops";
    // The state reads from w, which is destroyed at the end of each round, so it is released
    // first.
    ReleasePlaybackState(w.get());
  }
  // The choices of the last round have to be in the settings, ready for the next time the dialog
  // opens.
  EXPECT_EQ(ReadGlobalInt("WaveRecording", "Source", -1), 3);
  EXPECT_EQ(ReadGlobalInt("WaveRecording", "Bits", -1), 2);
  EXPECT_FALSE(ReadGlobalBool("DONERECORD", "NORMALIZE", true));
  // Removes the manager while the client and engine it was given still exist.
  SetWaveFilesManager(false);
}

// A rack output chosen in the dialog records what the rack hands its tap, at
// the rack's rate, and leaves the engine's inputs alone.
TEST_F(WaveRecordDialogsTest, ARackOutputRecordsThroughItsTap) {
  g_inputCount = 3;
  // Installed before recording starts, because that is when the recorder asks for its tap.
  SetSynthTapHooks(TSynthTapHooks{&TTapHook::Add, &TTapHook::Remove});
  TInputEngine engine;
  TSoundEngineClient client;
  client.Commands = &engine;
  SetWaveFilesManager(true, &client);
  auto w = Fixture.Open16({10, 20, 30, 40}, 1, "tap.wav");
  auto& s = PlaybackStateOf(*w);
  // The end of the four-frame file, so the take lands after the old samples and can be checked
  // alone.
  w->PlayPosition = 4;
  // Row 1 is Card 7, the rack output listed between the inputs.
  Ui().QueueDialogEdit<TWaveRecordingFields>([](TWaveRecordingFields& f) { f.Source = 1, f.Channels = 0, f.Bits = 2; });
  s.SetRecording(true);
  ASSERT_TRUE(w->Recording());
  EXPECT_EQ(TTapHook::Source, 7) << "the rack output's own index";
  ASSERT_NE(TTapHook::Routine, nullptr);
  EXPECT_TRUE(engine.Destinations.empty());
  // Eight values are four stereo frames. Recorded as mono they give four samples of 0.25 * 32768 =
  // 8192.
  const float block[8] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    TTapHook::Routine(TTapHook::Context, TSynthTapBlock{block, 8, 9, 7, 44100});
    TTapHook::Routine(TTapHook::Context, TSynthTapBlock{block, 8, 9, 3, 44100});  // another output's block
  });
  audio.join();
  Ui().QueueDialog(TWaveStopRecordFields{false, 0});
  s.SetRecording(false);
  EXPECT_EQ(TTapHook::Routine, nullptr) << "the tap goes when recording stops";
  const auto samples = wavetest::TWaveFixture::Samples16(*w);
  // Four old samples and four new ones. The block from output 3 would have made it 12.
  ASSERT_EQ(samples.size(), 8u);
  for (size_t i = 4; i < 8; ++i) EXPECT_NEAR(samples[i], 8192, 2) << i;
  ReleasePlaybackState(w.get());
  SetWaveFilesManager(false);
}

TEST_F(WaveRecordDialogsTest, CancelledDialogsChangeNothing) {
  g_inputCount = 0;
  g_rackOutput = false;
  const std::vector<int16_t> before = {10, 20, 30, 40};
  auto w = Fixture.Open16(before, 1);
  auto& s = PlaybackStateOf(*w);
  // A stored row that cannot exist, since no source is listed at all.
  WriteGlobalInt("WaveRecording", "Source", 5);
  Ui().QueueDialogCancel<TWaveRecordingFields>();
  s.SetRecording(true);
  EXPECT_FALSE(w->Recording());
  EXPECT_EQ(Ui().Count(WaveRecordHUi::TCallKind::Dialog), 1u);
  // The one dialog shown was the record dialog, so no stop dialog followed a recording that never
  // began.
  EXPECT_EQ(Ui().Asked<TWaveRecordingFields>(), 1u);
  EXPECT_EQ(ReadGlobalInt("WaveRecording", "Source", -1), 0) << "no sources: reset even on Cancel";

  // The stop dialog, opened before the options exist, makes them; Cancel keeps the mode.
  FreeWaveEditorOptions();
  // Accepts the dialog as it stands. Recording starts even though the list holds no source.
  Ui().QueueDialogEdit<TWaveRecordingFields>([](TWaveRecordingFields&) {});
  s.SetRecording(true);
  ASSERT_TRUE(w->Recording());
  const int16_t samples[2] = {500, 500};
  TSPWaveFormat format;
  format.FormatTag = 1;
  format.Channels = 1;
  format.BitsPerSample = 16;
  TSPInputBlock block{samples, 2, 4, &format, 0};
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    // No engine is attached here, so the test hands the block to the state directly.
    s.RecorderData(block);
  });
  audio.join();
  Ui().QueueDialogCancel<TWaveStopRecordFields>();
  s.SetRecording(false);
  ASSERT_NE(WaveEditorOptions(), nullptr);
  // The options were freed above, so this is the mode that the newly made ones start with,
  // untouched by the cancelled dialog.
  EXPECT_EQ(WaveEditorOptions()->Values().RecordMode, 1);
  EXPECT_EQ(wavetest::TWaveFixture::Samples16(*w), before) << "a cancelled take is discarded";
  ReleasePlaybackState(w.get());
}
