/*
 * Drives the sound engine through its clients, with a silent output device that renders on its own
 * thread and a headless service that records dialogs. Clients create or share the one global
 * engine and add sources, destinations or timer callbacks; the tests then check the rendered
 * samples, the notices sent and the names and settings read back. TCapture carries samples from
 * the device's thread to the test under a lock. The engine saves its settings when its last user
 * lets go and reads them when it is next created, which the settings, first-start and crash-marker
 * tests rely on.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "base/IniFile.h"
#include "base/RealTime.h"
#include "base/UiServices.h"
#include "engine/EngineClient.h"
#include "engine/SilentAudioDriver.h"
#include "RecordingMidiDriver.h"

namespace {

using TSoundEngineKind = HeadlessUiServices::TCallKind;

// The Context that SoundEngineConstSource expects. A test keeps it on its stack, so it has to live
// until the source is removed or the engine is gone.
struct TConstSource {
  float Value = 0.5f;
};

// Runs on the rendering side with a slice record in Value and a TConstSource in Context; any other
// Context type would be misread by the cast. It overwrites the slice instead of adding to it, and
// ValueCount counts single floats, so both channels get the same level.
void SoundEngineConstSource(void* arg) {
  auto* a = static_cast<TSPCallbackArg*>(arg);
  auto* slice = static_cast<TSPSliceRecord*>(a->Value);
  const float v = static_cast<TConstSource*>(a->Context)->Value;
  for (int32_t k = 0; k < slice->ValueCount; ++k) slice->Buffer[k] = v;
}

// Collects what the silent device renders, on its own thread.
struct TCapture {
  // Guards the fields below, which the device's thread writes and the test's thread reads. It is
  // not recursive, so Fresh must not hold it while calling BufferCount or LastBuffer.
  std::mutex Lock;
  std::vector<float> Samples;
  // Replaced with each buffer, whether Keep is set or not, so level checks work without a growing
  // record.
  std::vector<float> Last;
  uint64_t Buffers = 0;
  // Limits Samples to the stretch a test wants to examine. It is changed under Lock, so a buffer
  // is either recorded whole or left out whole.
  bool Keep = false;

  // Call this after registering a client, because the driver belongs to the engine. The observer
  // holds a pointer to this capture, so the capture must outlive the driver: the tests unregister
  // their client, which frees the engine, before the capture leaves scope. If the driver is of
  // another type the cast gives null, and the assertion returns from Attach before an observer is
  // set.
  void Attach(TSPSoundEngine& engine) {
    auto* silent = dynamic_cast<TSPSilentAudioDriver*>(engine.AudioDriver.get());
    ASSERT_NE(silent, nullptr);
    silent->SetObserver([this](const float* v, int32_t n) {
      TRealTimeAllocationPermit recording;  // the test's record, not the engine's path
      std::lock_guard<std::mutex> g(Lock);
      Last.assign(v, v + n);
      if (Keep) Samples.insert(Samples.end(), v, v + n);
      ++Buffers;
    });
  }
  uint64_t BufferCount() {
    std::lock_guard<std::mutex> g(Lock);
    return Buffers;
  }
  std::vector<float> LastBuffer() {
    std::lock_guard<std::mutex> g(Lock);
    return Last;
  }
  // Waits for two fresh buffers and answers the latest.
  std::vector<float> Fresh() {
    // One new buffer is not enough: it may have been under way when the test changed something and
    // still carry the old state. The second began after the first was done. From a count of 7, the
    // wait ends at 9.
    const uint64_t from = BufferCount();
    EXPECT_TRUE(WaitFor([&] { return BufferCount() >= from + 2; }));
    return LastBuffer();
  }
};

// Gains, meters, factories, the setup dialog hook and the instance flag are globals shared by the
// whole process, so each test resets those it could inherit from or pass on to another.
class SoundEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPostToGui();
    MasterGain = 1.0f;
    OutputPeakLeft = 0.0f;  // held maxima: nothing in the engine lowers them
    OutputPeakRight = 0.0f;
  }
  // The factories and the dialog hook may hold lambdas that capture a test's locals, so they are
  // dropped before the next test can start an engine. Posts still waiting for the GUI are
  // delivered last, while Folder and Ui still exist.
  void TearDown() override {
    MasterGain = 1.0f;
    SetAudioDriverFactory({});
    SetMidiDriverFactory(nullptr);
    SetSoundSetupDialog(nullptr);
    AnotherInstanceRunning = false;
    DeliverPostsToGui();
  }
  // The engine keeps Config/SoundEngine.CFG under this folder, so a test begins without saved
  // settings. Being a fixture member, it lasts through TearDown.
  TTempSystemFolder Folder;
  ScopedHeadlessUi Ui;
};

TEST_F(SoundEngineTest, FirstClientCreatesLastFrees) {
  TSoundEngineClient a, b;
  EXPECT_EQ(RegisterEngineClient(a, nullptr), 0);
  ASSERT_NE(SoundEngine, nullptr);
  EXPECT_EQ(a.Engine, SoundEngine);
  // Ids are only promised to lie in 1 to 100000 and to differ between clients, so no exact value
  // is expected.
  EXPECT_GE(a.ClientId, 1);
  EXPECT_LE(a.ClientId, 100000);
  RegisterEngineClient(b, nullptr);
  EXPECT_EQ(b.Engine, a.Engine);
  EXPECT_NE(a.ClientId, b.ClientId);
  EXPECT_EQ(SoundEngine->ClientCount, 2);
  // The client that created the engine leaves first on purpose: the engine's life hangs on the
  // count, not on its creator, so b still has a working engine.
  UnregisterEngineClient(a);
  EXPECT_NE(SoundEngine, nullptr);
  EXPECT_EQ(SoundEngine->ClientCount, 1);
  UnregisterEngineClient(b);
  EXPECT_EQ(SoundEngine, nullptr);
  // The count of acquires must drop to zero as well; a leftover would keep the next test from
  // starting with a new engine.
  EXPECT_EQ(SoundEngineAcquireCount(), 0);
}

// The whole road: a registered source through the silent device's thread.
TEST_F(SoundEngineTest, SourceMixesThroughTheSilentDevice) {
  TSoundEngineClient client;
  RegisterEngineClient(client, nullptr);
  TCapture capture;
  capture.Attach(*SoundEngine);
  EXPECT_FALSE(SoundEngine->AudioDriver->OutputActive);  // nothing registered yet

  TConstSource src{0.5f};
  MasterGain = 0.5f;
  const int32_t id = client.AddAudioSource(&SoundEngineConstSource, &src);
  // The pair of routine and context identifies a source. Adding the same pair again returns the
  // first id and leaves one entry; a second entry would double the level to 0.5 and fail the check
  // on the mixed samples.
  EXPECT_EQ(client.AddAudioSource(&SoundEngineConstSource, &src), id);
  EXPECT_EQ(SoundEngine->AudioSources.Count(), 1);
  EXPECT_TRUE(SoundEngine->AudioDriver->OutputRunning);
  const auto mixed = capture.Fresh();
  // The size is asserted before the loop, since a loop over an empty buffer would pass without
  // checking a sample.
  ASSERT_EQ(mixed.size(), 2u * 44u * 10u);
  // Source 0.5 times master gain 0.5 gives 0.25 in both channels.
  for (float v : mixed) ASSERT_NEAR(v, 0.25f, 1e-6);
  // The meters take levels on a scale of 65536: 0.25 * 65536 = 16384, which ToMeter converts.
  // Using the same conversion here allows an exact comparison with the published levels.
  const float level = ToMeter(std::nearbyint(0.25 * 65536.0));
  EXPECT_EQ(OutputLevelLeft.load(), level);
  EXPECT_EQ(OutputLevelRight.load(), level);
  // The peaks equal the level because SetUp zeroed them and no louder buffer has passed since.
  EXPECT_EQ(OutputPeakLeft.load(), level);
  EXPECT_EQ(OutputPeakRight.load(), level);
  EXPECT_NEAR(MeterLevelToAmplitude(OutputPeakLeft.load()), 0.25, 0.004);

  // Suspended twice, resumed once: still silent; the second resume brings it back.
  client.Suspend();
  client.Suspend();
  for (float v : capture.Fresh()) ASSERT_EQ(v, 0.0f);
  client.Resume();
  for (float v : capture.Fresh()) ASSERT_EQ(v, 0.0f);
  client.Resume();
  for (float v : capture.Fresh()) ASSERT_NEAR(v, 0.25f, 1e-6);

  // Removal answers 0 when the id was registered and 1 when it no longer is. With the last source
  // gone, the output stops by itself.
  EXPECT_EQ(client.RemoveAudioSource(id), 0);
  EXPECT_EQ(client.RemoveAudioSource(id), 1);
  EXPECT_FALSE(SoundEngine->AudioDriver->OutputRunning);
  UnregisterEngineClient(client);
}

// A timer callback holds the audio lock (its tick dispatches under it) when
// the device's callback comes: the callback waits the short hold out and
// renders its slice instead of silence.
struct THoldingTick {
  TSPSoundEngine* Engine = nullptr;
  // Armed lets one tick through to the hold, and Done tells the test that the hold is over. Both
  // are atomic because the test and the timer's callback use them from different threads.
  std::atomic<bool> Armed{false}, Done{false};
};

// Spins inside the timer callback, and so under the audio lock, until the device's callback has
// either begun to wait for the lock or given up and counted a dropout. Watching both counters ends
// the hold whichever way it goes, and the test then tells the two apart. The limit of 20 seconds
// keeps a missing device callback from hanging the run.
void HoldUntilTheCallbackMeetsTheLock(void* arg) {
  auto* tick = static_cast<THoldingTick*>(static_cast<TSPCallbackArg*>(arg)->Context);
  // The exchange clears Armed as it reads it, so of all the ticks only the first after arming
  // holds the lock; the others return at once.
  if (!tick->Armed.exchange(false)) return;
  // Both figures are read before the loop, so only a wait or dropout that happens during this hold
  // can end it.
  const uint64_t waits = BriefAudioLockFigures().Waits;
  const uint64_t silent = tick->Engine->AudioSources.DropoutCount.load();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (BriefAudioLockFigures().Waits == waits && tick->Engine->AudioSources.DropoutCount.load() == silent &&
         std::chrono::steady_clock::now() < limit)
    std::this_thread::yield();
  tick->Done = true;
}

TEST_F(SoundEngineTest, SliceRendersWhileTheTimersWorkHoldsTheLock) {
  // The call hands back the former wait, which the last line of the test restores, as the setting
  // outlives this engine.
  const int64_t savedWait = SetBriefAudioLockWait(60'000'000'000);  // the hold ends long before
  TSoundEngineClient client;
  RegisterEngineClient(client, nullptr);
  TCapture capture;
  capture.Attach(*SoundEngine);
  TConstSource src{0.5f};
  const int32_t source = client.AddAudioSource(&SoundEngineConstSource, &src);
  THoldingTick tick;
  tick.Engine = SoundEngine;
  const int32_t timer = client.AddTimerCallback(&HoldUntilTheCallbackMeetsTheLock, &tick);
  // Lets the output settle before recording, so that Samples holds no buffer from the start-up.
  // The dropout count is read after this for the same reason.
  for (float v : capture.Fresh()) ASSERT_EQ(v, 0.5f);
  const uint64_t silent = SoundEngine->AudioSources.DropoutCount.load();
  {
    std::lock_guard<std::mutex> g(capture.Lock);
    capture.Keep = true;
  }
  // Arming comes after Keep is set; otherwise the very buffer that met the held lock could be
  // missing from the record.
  tick.Armed = true;
  ASSERT_TRUE(WaitFor([&] { return tick.Done.load(); }));
  // Done is set while the callback still holds the lock, so the delayed slice has not been
  // observed yet. Two more buffers make sure that it is in Samples.
  capture.Fresh();
  {
    std::lock_guard<std::mutex> g(capture.Lock);
    capture.Keep = false;
    ASSERT_FALSE(capture.Samples.empty());
    // The gain is 1 here, so each sample must be exactly 0.5; a slice given up as silence would
    // show as zeros.
    for (float v : capture.Samples) ASSERT_EQ(v, 0.5f);
  }
  EXPECT_EQ(SoundEngine->AudioSources.DropoutCount.load(), silent);
  // At least one callback must have waited and then got the lock. Without this, the test would
  // also pass if the two had never met.
  EXPECT_GE(BriefAudioLockFigures().Won, 1u);
  client.RemoveTimerCallback(timer);
  client.RemoveAudioSource(source);
  UnregisterEngineClient(client);
  SetBriefAudioLockWait(savedWait);
}

TEST_F(SoundEngineTest, TestToneFrequencyFromTheDevice) {
  TSoundEngineClient client;
  RegisterEngineClient(client, nullptr);
  TCapture capture;
  capture.Attach(*SoundEngine);
  // The tone is switched on and recording begun before the source is added, because adding the
  // source is what starts the output. The record thus holds the tone from its first buffer.
  SoundEngine->AudioSources.TestTone.ToneOnOutput = true;
  TConstSource src{0.1f};
  {
    std::lock_guard<std::mutex> g(capture.Lock);
    capture.Keep = true;
  }
  client.AddAudioSource(&SoundEngineConstSource, &src);
  // Samples are left-right pairs, so 2 * 44100 floats are one second at 44100 frames per second.
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> g(capture.Lock);
    return capture.Samples.size() >= 2u * 44100u;
  }));
  // The id is taken from the engine's own table, and 0 stands in when the table is empty, so that
  // element 0 is never read from an empty list.
  client.RemoveAudioSource(SoundEngine->AudioSources.Entries().empty() ? 0
                                                                              : SoundEngine->AudioSources.Entries()[0].Id);
  std::vector<float> s;
  {
    // The copy is taken under the lock, so the count below can work on it without holding up the
    // device's thread.
    std::lock_guard<std::mutex> g(capture.Lock);
    s = capture.Samples;
  }
  // Counts upward zero crossings in the left channel: s[2 * f] is frame f, s[2 * f + 2] the next.
  // First and last remember the frames where the first and the latest crossing were found.
  int crossings = 0, first = -1, last = -1;
  for (size_t f = 0; f + 1 < s.size() / 2; ++f) {
    if (s[2 * f] < 0.0f && s[2 * f + 2] >= 0.0f) {
      if (first < 0) first = static_cast<int>(f);
      last = static_cast<int>(f);
      ++crossings;
    }
  }
  // Besides rejecting a silent or far too low tone, this guarantees that last is greater than
  // first, so the division below has a divisor above zero.
  ASSERT_GT(crossings, 900);
  // N crossings span N - 1 whole periods. For example, 997 crossings over 44056 frames give 996 *
  // 44100 / 44056, about 996.99 Hz. Being a frame off at either end shifts this by some hundredths
  // only, well inside the 0.5 allowed.
  EXPECT_NEAR((crossings - 1) * 44100.0 / (last - first), 997.0, 0.5);
  UnregisterEngineClient(client);
}

TEST_F(SoundEngineTest, TimerCallbacksRunTheTimer) {
  TSoundEngineClient client;
  RegisterEngineClient(client, nullptr);
  std::atomic<int> ticks{0};
  std::atomic<int> total{0};
  struct TCtx {
    std::atomic<int>* Ticks;
    std::atomic<int>* Total;
  } ctx{&ticks, &total};
  // The lambda captures nothing, so it converts to the plain function pointer that is needed here;
  // its counters travel through Context. They are atomic because the timer calls it while the
  // test's thread polls ticks.
  auto routine = [](void* arg) {
    auto* a = static_cast<TSPCallbackArg*>(arg);
    auto* c = static_cast<TCtx*>(a->Context);
    ++*c->Ticks;
    *c->Total += static_cast<TMMTickRecord*>(a->Value)->ElapsedMs;
  };
  const int32_t id = client.AddTimerCallback(routine, &ctx);
  EXPECT_TRUE(SoundEngine->Timer->Running);
  EXPECT_EQ(SoundEngine->Timer->Period, 3);
  ASSERT_TRUE(WaitFor([&] { return ticks >= 20; }));
  client.RemoveTimerCallback(id);
  // The timer runs only while a callback is registered: the first one added starts it and removing
  // the last one stops it.
  EXPECT_FALSE(SoundEngine->Timer->Running);
  EXPECT_GT(total.load(), 0);
  UnregisterEngineClient(client);
}

TEST_F(SoundEngineTest, InputReachesDestinations) {
  TSoundEngineClient client;
  RegisterEngineClient(client, nullptr);
  struct TSeen {
    void* Context = nullptr;
    void* Value = nullptr;
    int Calls = 0;
  } audio, midi;
  // Stores both pointers as received, so the test can check that each destination got its own
  // context and the delivered block's address unchanged.
  auto record = [](void* arg) {
    auto* a = static_cast<TSPCallbackArg*>(arg);
    auto* seen = static_cast<TSeen*>(a->Context);
    seen->Context = a->Context;
    seen->Value = a->Value;
    ++seen->Calls;
  };
  const int32_t audioId = client.AddAudioDestination(record, &audio);
  const int32_t midiId = client.AddMidiDestination(record, &midi);
  int block = 0, message = 0;
  // The silent device's thread may hold the audio lock for a moment: a busy
  // delivery is dropped by design, so deliver again until one gets through.
  ASSERT_TRUE(WaitFor([&] {
    SoundEngine->AudioDriver->DeliverInput(&block);
    return audio.Calls > 0;
  }));
  ASSERT_TRUE(WaitFor([&] {
    SoundEngine->MidiDriver->DeliverInput(&message);
    return midi.Calls > 0;
  }));
  // The wait stops at the first delivery that gets through, and dropped ones do not reach the
  // routine, so exactly one call is expected however many tries it took.
  EXPECT_EQ(audio.Calls, 1);
  EXPECT_EQ(audio.Value, &block);
  EXPECT_EQ(audio.Context, &audio);
  EXPECT_EQ(midi.Calls, 1);
  EXPECT_EQ(midi.Value, &message);
  EXPECT_EQ(client.RemoveAudioDestination(audioId), 0);
  EXPECT_EQ(client.RemoveMidiDestination(midiId), 0);
  SoundEngine->AudioDriver->DeliverInput(&block);
  EXPECT_EQ(audio.Calls, 1);
  UnregisterEngineClient(client);
}

TEST_F(SoundEngineTest, SettingsRoundTrip) {
  TSoundEngineClient client;
  RegisterEngineClient(client, nullptr);
  // The timer values differ from the default of 3 and the dither depth from its default of 1000,
  // so a setting that was not saved or not read back would show.
  SoundEngine->TimerResolutionSetting = 4;
  SoundEngine->TimerIntervalSetting = 2;
  SoundEngine->SetDitherDepth(500);
  SoundEngine->QuantizeData = true;
  SoundEngine->DitherData = true;
  SoundEngine->MidiEnabled = false;
  SoundEngine->OpenInputFirst = false;
  SoundEngine->StartInputFirst = false;
  SoundEngine->ShowSetupAfterCrash = false;
  UnregisterEngineClient(client);  // writes the file

  TIniFile file(Folder.SystemFolder() + "Config/SoundEngine.CFG");
  EXPECT_EQ(file.ReadString("VERSION", "VERSION", ""), "3.03");
  EXPECT_EQ(file.ReadString("ENABLED", "AUDIO", ""), "1");
  // The fallback is true, so this passes only if the marker was really written as false when the
  // engine went; a missing key would fail.
  EXPECT_FALSE(file.ReadBool(CrashMarkerSection(), "DIDCRASH", true));

  // The old engine is gone, so registering the same client creates a new one, and the values below
  // can come only from the file.
  RegisterEngineClient(client, nullptr);
  EXPECT_EQ(SoundEngine->TimerResolutionSetting, 4);
  EXPECT_EQ(SoundEngine->TimerIntervalSetting, 2);
  EXPECT_EQ(SoundEngine->DitherDepth, 500);
  // The scale is not stored under a key of its own; it follows from the depth: 500 gives 0.5.
  EXPECT_FLOAT_EQ(SoundEngine->DitherScale, 0.5f);
  EXPECT_TRUE(SoundEngine->QuantizeData);
  EXPECT_TRUE(SoundEngine->DitherData);
  EXPECT_FALSE(SoundEngine->MidiEnabled);
  EXPECT_FALSE(SoundEngine->OpenInputFirst);
  EXPECT_FALSE(SoundEngine->StartInputFirst);
  EXPECT_FALSE(SoundEngine->ShowSetupAfterCrash);
  UnregisterEngineClient(client);
}

// The settings table writes the file the key-by-key writer wrote, byte for
// byte: the same sections, keys, order and values (defaults and others).
TEST_F(SoundEngineTest, SettingsTableWritesTheKeyByKeyBytes) {
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Writes the reference file with one call for each key. The order of these calls matters,
  // because the comparison is of raw bytes and not of parsed values.
  const auto keyByKey = [](const std::string& path, const TSPSoundEngine& e) {
    TIniFile f(path);
    f.WriteString("VERSION", "VERSION", "3.03");
    // Kinds 0 to 2 are stored as they are and anything above as 1, so the 240 set later appears as
    // 1 in the file.
    f.WriteInteger("AUDIO", "DRIVERINDEX", e.DriverKind > 2 ? 1 : e.DriverKind);
    f.WriteInteger("TIMERS", "MIDI_INTERVAL", e.TimerIntervalSetting);
    f.WriteInteger("TIMERS", "MIDI_RESOLUTION", e.TimerResolutionSetting);
    f.WriteBool("DATA", "QUANTIZEDATA", e.QuantizeData);
    f.WriteBool("DATA", "DITHERDATA", e.DitherData);
    f.WriteInteger("DATA", "DITHERDEPTH", e.DitherDepth);
    f.WriteBool("ENABLED", "AUDIO", e.AudioEnabled);
    f.WriteBool("ENABLED", "MIDI", e.MidiEnabled);
    f.WriteBool("ENABLED", "OPENINPUTFIRST", e.OpenInputFirst);
    f.WriteBool("ENABLED", "STARTINPUTFIRST", e.StartInputFirst);
    f.WriteBool("SETUP", "SHOWSETUPAFTERCRASH", e.ShowSetupAfterCrash);
    f.UpdateFile();
  };
  const std::string mine = SoundEngineSettingsFileName();
  const std::string reference = Folder.SystemFolder() + "Config/reference.CFG";
  TSPSoundEngine engine;
  ASSERT_TRUE(engine.ReadConfig());  // no file yet: every default
  EXPECT_EQ(engine.DriverKind, kDriverKindDefault);
  engine.WriteConfig();
  keyByKey(reference, engine);
  EXPECT_EQ(bytes(mine), bytes(reference));
  // A literal check as well, so that the test does not rest only on two writers agreeing with each
  // other.
  EXPECT_NE(bytes(mine).find("DITHERDEPTH=1000"), std::string::npos);

  engine.DriverKind = 240;  // never stored as such
  engine.TimerIntervalSetting = 7;
  engine.SetDitherDepth(250);
  engine.QuantizeData = true;
  engine.MidiEnabled = false;
  engine.ShowSetupAfterCrash = false;
  // With both files gone, the second comparison covers a file written from nothing, and no key can
  // be left over from the first round.
  std::filesystem::remove(mine);
  std::filesystem::remove(reference);
  engine.WriteConfig();
  keyByKey(reference, engine);
  EXPECT_EQ(bytes(mine), bytes(reference));

  // The dialog's defaults restore the timers and the driver kind only.
  engine.ResetToDefaults();
  EXPECT_EQ(engine.TimerIntervalSetting, 3);
  EXPECT_EQ(engine.TimerResolutionSetting, 3);
  EXPECT_EQ(engine.DriverKind, kDriverKindDefault);
  EXPECT_TRUE(engine.QuantizeData);
  EXPECT_EQ(engine.DitherDepth, 250);
}

TEST_F(SoundEngineTest, OddStoredValues) {
  // A stored kind above 2 is read as 1, so 7 and 240 both give 1, while 0 and 2 pass unchanged.
  // Text that is not a number counts as 0.
  struct { const char* Kind; uint8_t Expected; } cases[] = {{"7", 1}, {"240", 1}, {"2", 2}, {"0", 0}, {"abc", 0}};
  for (const auto& c : cases) {
    TIniFile file(Folder.SystemFolder() + "Config/SoundEngine.CFG");
    file.WriteString("AUDIO", "DRIVERINDEX", c.Kind);
    file.WriteBool("ENABLED", "AUDIO", false);
    ASSERT_TRUE(file.UpdateFile());
    TSPSoundEngine engine;
    ASSERT_TRUE(engine.ReadConfig());
    EXPECT_EQ(engine.DriverKind, c.Expected) << c.Kind;
    // The file says audio is off, yet the engine comes up with it on: the stored flag does not
    // decide this.
    EXPECT_TRUE(engine.AudioEnabled);
  }
  // A folder that does not exist makes ReadConfig fail, unlike a missing file in an existing
  // folder, which yields the defaults.
  SetSoundEngineSystemFolder(Folder.SystemFolder() + "missing/");
  TSPSoundEngine engine;
  EXPECT_FALSE(engine.ReadConfig());
}

TEST_F(SoundEngineTest, PauseNestingAndNotifications) {
  std::vector<int32_t> got;
  TSoundEngineClient client;
  RegisterEngineClient(client, [&](int32_t notice) { got.push_back(notice); });
  TConstSource src;
  client.AddAudioSource(&SoundEngineConstSource, &src);
  // Drops whatever the registration and the new source sent, so the list below starts with the
  // first pause.
  got.clear();
  client.PauseEngine();
  client.PauseEngine();
  EXPECT_FALSE(SoundEngine->AudioDriver->OutputRunning);
  // Pauses are counted: two pauses need two resumes before the output runs again, and only the
  // outermost pair sends notices.
  client.ResumeEngine();
  EXPECT_FALSE(SoundEngine->AudioDriver->OutputRunning);
  client.ResumeEngine();
  EXPECT_TRUE(SoundEngine->AudioDriver->OutputRunning);
  EXPECT_EQ(got, (std::vector<int32_t>{kNotifyDriversPaused, kNotifyDriversResumed}));

  // A rate the device takes: 1538 then 1545 inside pause/resume (the first send
  // after creation also delivers the pending 1526); a refused one: 1 and nothing.
  got.clear();
  EXPECT_EQ(client.SetOutputSampleRate(48000), 0);
  EXPECT_EQ(got, (std::vector<int32_t>{kNotifyDriversPaused, kNotifyFormatChanged, kNotifyEngineRestarted,
                                       kNotifySetupChanged, kNotifyDriversResumed}));
  got.clear();
  // The same sequence as for the rate but without the restart notice, which was delivered once
  // above and is no longer pending.
  EXPECT_EQ(client.SetOutputLatency(20), 0);
  EXPECT_EQ(got, (std::vector<int32_t>{kNotifyDriversPaused, kNotifyFormatChanged, kNotifySetupChanged,
                                       kNotifyDriversResumed}));
  EXPECT_EQ(client.OutputLatency(), 20);
  // The rate set earlier is still in force after the change of latency.
  EXPECT_EQ(EngineOutputFormat(client)->SamplesPerSec, 48000u);
  got.clear();
  EXPECT_EQ(client.SetOutputSampleRate(5), 1);
  // The pause is taken before the device is asked, so a refused rate still sends the pause and
  // resume pair, with no change notice between them.
  EXPECT_EQ(got, (std::vector<int32_t>{kNotifyDriversPaused, kNotifyDriversResumed}));
  EXPECT_EQ(client.SetInputLatency(10), 1);  // the silent device has no input
  UnregisterEngineClient(client);
}

TEST_F(SoundEngineTest, InputStateAndDriverKind) {
  TSoundEngineClient client;
  // Before registering, a client reaches no engine: refusals, nothing sent.
  EXPECT_EQ(client.SetOutputLatency(20), 1);
  EXPECT_EQ(client.RemoveAudioSource(3), 1);
  EXPECT_FALSE(client.InputActive());
  // Nothing is returned here; the check is that a message sent without an engine does no harm.
  client.SendMidi(0, 0x90);
  RegisterEngineClient(client, nullptr);
  EXPECT_FALSE(client.InputActive());  // the silent device has no input
  // A kind outside the known ones falls back to 1, as it does when read from the file, and a
  // driver is still created.
  client.SetAudioDriverKind(7);
  EXPECT_EQ(client.AudioDriverKind(), 1);
  EXPECT_NE(SoundEngine->AudioDriver, nullptr);

  // JACK missing: the message, then PulseAudio.
  SetAudioDriverFactory({nullptr, [](uint8_t k) {
                           return k == kDriverKindAsio ? TDriverKindState::Missing : TDriverKindState::Available;
                         }});
  client.SetAudioDriverKind(2);
  EXPECT_EQ(client.AudioDriverKind(), 1);
  ASSERT_EQ(Ui->Count(TSoundEngineKind::Info), 1u);
  // With a start position of 0, rfind can match only at the beginning, so 0 means that the message
  // starts with these words, whatever follows.
  EXPECT_EQ(Ui->Texts(TSoundEngineKind::Info)[0].rfind("JACK not found.", 0), 0u);
  UnregisterEngineClient(client);
}

// The recording driver with two MIDI inputs.
class TFakeMidiDriver : public TRecordingMidiDriver {
 public:
  using TRecordingMidiDriver::TRecordingMidiDriver;
  // The base runs first, so the output table it fills stays in use; its input table is then
  // replaced. Count has to agree with the number of Entries.
  void AttachDevices() override {
    TRecordingMidiDriver::AttachDevices();
    InputTable.Entries = {{"In A", 1, 0, 0, 1}, {"In B", 1, 0, 0, 2}};
    InputTable.Count = 2;
  }
};

TEST_F(SoundEngineTest, PortNamesAndMidiSend) {
  TSoundEngineClient client;
  RegisterEngineClient(client, nullptr);
  EXPECT_EQ(MidiOutPortName(client, 3), "3: (MIDI)  No MIDI Port");
  EXPECT_EQ(MidiInPortName(client, 3), "3: No Ports");
  EXPECT_EQ(AudioPortName(client, 2), "2:  No Audio Port");
  client.SendMidi(0, 0x90);  // no port: dropped, no crash
  UnregisterEngineClient(client);

  // The factory is set while no engine exists, because the next registration creates the engine
  // and with it the MIDI driver.
  SetMidiDriverFactory([](TSPSoundEngine* e) { return TCustomSPDriver::CreateDriver<TFakeMidiDriver>(e); });
  RegisterEngineClient(client, nullptr);
  EXPECT_EQ(MidiInPortName(client, 0), "0: All");
  EXPECT_EQ(MidiInPortName(client, 1), "1: In A");
  // Input numbers start at 1 after "All" and wrap round the two devices: (3 - 1) % 2 = 0, the
  // first device again.
  EXPECT_EQ(MidiInPortName(client, 3), "3: In A");
  EXPECT_EQ(MidiOutPortName(client, 16), "16: (MIDI) Out 0");
  std::vector<std::string> names;
  ListMidiOutPortNames(client, names);
  ListMidiInPortNames(client, names);
  // The second call appends to the list instead of clearing it: 16 outputs and 17 inputs make 33
  // names.
  EXPECT_EQ(names.size(), 16u + 17u);
  // The low byte 0x90 is the MIDI status, note on for the first channel, followed by note 0x7F and
  // velocity 0x40. The driver must receive the three bytes unchanged.
  client.SendMidi(17, 0x407F90);
  // The static cast relies on the factory above, which makes no other type of driver.
  auto* fake = static_cast<TFakeMidiDriver*>(SoundEngine->MidiDriver.get());
  ASSERT_EQ(fake->Sent.size(), 1u);
  EXPECT_EQ(fake->Sent[0].first, 101u);
  EXPECT_EQ(fake->Sent[0].second, 0x407F90u);
  UnregisterEngineClient(client);
}

// MIDI sent from a playing thread while the GUI rebuilds the device tables.
TEST_F(SoundEngineTest, MidiSendWhileTablesChange) {
  SetMidiDriverFactory([](TSPSoundEngine* e) { return TCustomSPDriver::CreateDriver<TFakeMidiDriver>(e); });
  TSoundEngineClient client;
  RegisterEngineClient(client, nullptr);
  std::atomic<bool> stop{false};
  std::thread player([&] {
    while (!stop) client.SendMidi(3, 0x90);
  });
  // Each round replaces the driver itself between two table rebuilds, so the player can meet a
  // changing table as well as a changing driver. There is no value to compare: the test passes if
  // both threads get through.
  for (int i = 0; i < 50; ++i) {
    SoundEngine->RefreshDeviceTables();
    SoundEngine->CreateMidiDriver();
    SoundEngine->RefreshDeviceTables();
  }
  stop = true;
  // The player uses the client and its engine, so it must have ended before unregistering frees
  // that engine.
  player.join();
  UnregisterEngineClient(client);
}

// The first start (no driver chosen yet) plays through JACK when its server
// runs, else PulseAudio when its server runs, else ALSA, and asks nothing
// when that device opens; a later start keeps the kind it saved.
TEST_F(SoundEngineTest, FirstStartTakesTheRunningSoundServerUnasked) {
  struct TCase {
    bool Jack, Pulse;
    uint8_t Kind;
  } cases[] = {{true, true, kDriverKindAsio}, {false, true, kDriverKindDirectSound}, {false, false, kDriverKindDefault}};
  // The environment as it was comes back after the test.
  struct TKeptEnv {
    std::vector<std::pair<std::string, std::string>> Kept;
    TKeptEnv() {
      // Only variables that were set are kept. The destructor clears both and sets the kept ones
      // again, so one that was unset before stays unset.
      for (const char* name : {"XDG_RUNTIME_DIR", "PULSE_SERVER"})
        if (const char* v = std::getenv(name)) Kept.emplace_back(name, v);
    }
    ~TKeptEnv() {
      unsetenv("XDG_RUNTIME_DIR");
      unsetenv("PULSE_SERVER");
      for (const auto& [name, value] : Kept) setenv(name.c_str(), value.c_str(), 1);
    }
  } keptEnv;
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "JACK " << c.Jack << ", PulseAudio " << c.Pulse);
    std::error_code ec;
    // The round before saved its kind when it released the engine, and a saved kind would win over
    // the search for a running server.
    std::filesystem::remove(Folder.SystemFolder() + "Config/SoundEngine.CFG", ec);
    // PulseAudio's server is found by its address or its socket.
    unsetenv("XDG_RUNTIME_DIR");
    // The factory below reports PulseAudio as available in all three cases, so this variable alone
    // separates the second case from the third.
    if (c.Pulse)
      setenv("PULSE_SERVER", "unix:/run/user/0/pulse/native", 1);
    else
      unsetenv("PULSE_SERVER");
    int opened = -1, asked = 0;
    SetAudioDriverFactory({[&](TSPSoundEngine* e, uint8_t kind) -> std::unique_ptr<TSPAudioDriver> {
                             opened = kind;
                             return TCustomSPDriver::CreateDriver<TSPSilentAudioDriver>(e);
                           },
                           [&](uint8_t kind) {
                             return kind == kDriverKindAsio && !c.Jack ? TDriverKindState::Missing
                                                                      : TDriverKindState::Available;
                           }});
    SetSoundSetupDialog([&](TSPSoundEngine&) { return ++asked > 0; });
    AcquireSoundEngine();
    ASSERT_NE(SoundEngine, nullptr);
    EXPECT_EQ(SoundEngine->DriverKind, c.Kind);
    // The kind handed to the factory must match too; DriverKind alone would not show which driver
    // was really opened.
    EXPECT_EQ(opened, c.Kind);
    EXPECT_EQ(asked, 0);
    ReleaseSoundEngine();
  }
  // The next start keeps ALSA, saved by the last one, though JACK runs now.
  SetAudioDriverFactory({[](TSPSoundEngine* e, uint8_t) -> std::unique_ptr<TSPAudioDriver> {
                           return TCustomSPDriver::CreateDriver<TSPSilentAudioDriver>(e);
                         },
                         [](uint8_t) { return TDriverKindState::Available; }});
  AcquireSoundEngine();
  ASSERT_NE(SoundEngine, nullptr);
  EXPECT_EQ(SoundEngine->DriverKind, kDriverKindDefault);
  ReleaseSoundEngine();
}

// A crash marker left by a run that was killed is found at the next start.
TEST_F(SoundEngineTest, CrashMarkerFromAKilledRun) {
  // The child inherits the same system folder, so the settings file it leaves is the one the
  // parent reads. SIGKILL cannot be caught, so no destructor or release gets to clear the marker.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ScopedHeadlessUi quiet;
    AcquireSoundEngine();
    kill(getpid(), SIGKILL);
    _exit(0);
  }
  int status = 0;
  // Waiting first ensures that the child has stopped writing before the file is read. The status
  // then proves that it died by a signal and did not reach _exit.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  {
    TIniFile file(Folder.SystemFolder() + "Config/SoundEngine.CFG");
    EXPECT_TRUE(file.ReadBool(CrashMarkerSection(), "DIDCRASH", false));
  }
  bool setupShown = false;
  SetSoundSetupDialog([&](TSPSoundEngine&) { return setupShown = true; });
  // The answer is queued beforehand because the question is asked inside AcquireSoundEngine, which
  // returns only after it has been answered.
  Ui->QueueYesNo(true);
  AcquireSoundEngine();
  ASSERT_EQ(Ui->Count(TSoundEngineKind::Confirm), 1u);
  EXPECT_EQ(Ui->Texts(TSoundEngineKind::Confirm)[0].rfind("The program appears to have stalled or crashed", 0), 0u);
  EXPECT_TRUE(setupShown);
  {
    TIniFile file(Folder.SystemFolder() + "Config/SoundEngine.CFG");
    EXPECT_TRUE(file.ReadBool(CrashMarkerSection(), "DIDCRASH", false));  // set again for this run
  }
  ReleaseSoundEngine();
  TIniFile file(Folder.SystemFolder() + "Config/SoundEngine.CFG");
  // An orderly release clears the marker. As the fallback is true, a missing key would fail here.
  EXPECT_FALSE(file.ReadBool(CrashMarkerSection(), "DIDCRASH", true));
}

TEST_F(SoundEngineTest, CrashMarkerQuietCases) {
  // Plants the marker directly in the file, as a run that ended without releasing its engine would
  // leave it, together with the setting that decides whether the user is asked.
  auto leaveMarker = [&](bool showSetup) {
    TIniFile file(Folder.SystemFolder() + "Config/SoundEngine.CFG");
    file.WriteBool(CrashMarkerSection(), "DIDCRASH", true);
    file.WriteBool("SETUP", "SHOWSETUPAFTERCRASH", showSetup);
    file.UpdateFile();
  };
  leaveMarker(false);  // no question, the marker set again
  AcquireSoundEngine();
  EXPECT_EQ(Ui->Count(TSoundEngineKind::Confirm), 0u);
  ReleaseSoundEngine();

  leaveMarker(true);  // another instance runs: the marker is not touched
  AnotherInstanceRunning = true;
  AcquireSoundEngine();
  // The count covers the whole test, so zero here speaks for both starts.
  EXPECT_EQ(Ui->Count(TSoundEngineKind::Confirm), 0u);
  // Headless default answer is No: no setup dialog, start-up does not block.
  AnotherInstanceRunning = false;
  ReleaseSoundEngine();
}

}  // namespace
