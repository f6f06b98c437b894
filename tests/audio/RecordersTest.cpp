/*
 * Runs the MIDI recorder, the audio player and the audio recorder against an engine double,
 * checking registration, filtering and stopping. A recorder registers a callback when it becomes
 * active, the double delivers blocks to what is registered, and the recorder passes matching ones
 * on to its handler. The audio recorder can instead be fed by a synth tap when hooks for it are
 * installed. Record sources and tap hooks are global state, so the fixture clears them around each
 * test.
 */
#include "audio/Recorders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/AudioLock.h"
#include "support/QuietEngineCommands.h"

namespace {

// The kinds of entry the double keeps.
enum TEntryKind : int32_t { kMidiDestination, kAudioSource, kAudioDestination };

// An engine double: answers registrations and delivers values to what is registered.
struct TFakeEngine final : TQuietEngineCommands {
  struct TEntry {
    TSPCallbackRoutine Routine;
    void* Context;
  };
  std::mutex Lock;
  std::map<int32_t, std::pair<int32_t, TEntry>> Entries;  // id -> (kind, entry)
  // Ids start above 0 because 0 is the answer for a refused registration.
  int32_t NextId = 10;
  bool Refuse = false;
  bool Throw = false;

  int32_t Add(int32_t kind, TSPCallbackRoutine routine, void* context) {
    std::lock_guard<std::mutex> g(Lock);
    // The guard releases the lock when this throws, so later calls on the double still work.
    if (Throw) throw std::runtime_error("engine failure");
    if (Refuse) return 0;
    const int32_t id = NextId++;
    Entries[id] = {kind, {routine, context}};
    return id;
  }
  int32_t Remove(int32_t id) {
    std::lock_guard<std::mutex> g(Lock);
    // Returns 0 when an entry was removed and 1 for an unknown id.
    return Entries.erase(id) ? 0 : 1;
  }
  int32_t AddMidiDestination(int32_t, TSPCallbackRoutine r, void* c) override { return Add(kMidiDestination, r, c); }
  int32_t AddAudioSource(int32_t, TSPCallbackRoutine r, void* c) override { return Add(kAudioSource, r, c); }
  int32_t AddAudioDestination(int32_t, TSPCallbackRoutine r, void* c) override { return Add(kAudioDestination, r, c); }
  int32_t RemoveMidiDestination(int32_t, int32_t id) override { return Remove(id); }
  int32_t RemoveAudioSource(int32_t, int32_t id) override { return Remove(id); }
  int32_t RemoveAudioDestination(int32_t, int32_t id) override { return Remove(id); }
  bool InputActive() override { return true; }
  // Delivers to every entry of a kind, as the engine's dispatch does (list under its lock).
  void Deliver(int32_t kind, void* value) {
    // The lock is held while the callbacks run, so a removal from another thread waits until
    // delivery has finished. A callback that itself registered or removed an entry would block on
    // this mutex.
    std::lock_guard<std::mutex> g(Lock);
    for (auto& [id, ke] : Entries)
      if (ke.first == kind) {
        TSPCallbackArg arg{ke.second.Context, value};
        ke.second.Routine(&arg);
      }
  }
  size_t Count() {
    std::lock_guard<std::mutex> g(Lock);
    return Entries.size();
  }
};

class RecordersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Client.Commands = &Engine;
    ClearRecordSources();
  }
  void TearDown() override {
    ClearSynthTapHooks();
    ClearRecordSources();
  }
  // Declared before Client, which points to it, and therefore destroyed after it.
  TFakeEngine Engine;
  TSoundEngineClient Client;
};

void ThreeSources(TXRecordSources& s, void*) {
  s.push_back({0, "In 1", 0, kRecordSourceAudioIn});
  s.push_back({2, "In 3", 0, kRecordSourceAudioIn});
  // The id 5 differs from the list position 2, which lets the tests tell an index from a source
  // id.
  s.push_back({5, "Card 5", 0, kRecordSourceSynthOut});
}

}  // namespace

TEST_F(RecordersTest, StartStopTable) {
  TDSEMidiRecorder midi(&Client);
  TDSEAudioPlayer player(&Client);
  TDSEAudioRecorder audio(&Client);
  struct TCase {
    const char* Name;
    TDSECustomRecorder* R;
    // What Stop returns on a recorder that isn't running: true for the MIDI recorder, false for
    // the other two.
    bool StopWhenStopped;
  } cases[] = {{"midi", &midi, true}, {"player", &player, false}, {"audio", &audio, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.R->Stop(), c.StopWhenStopped);
    c.R->SetActive(true);
    c.R->SetActive(true);
    EXPECT_TRUE(c.R->Active());
    EXPECT_EQ(Engine.Count(), 1u);  // registered once
    c.R->SetActive(false);
    EXPECT_FALSE(c.R->Active());
    EXPECT_EQ(Engine.Count(), 0u);
    Engine.Refuse = true;
    c.R->SetActive(true);
    EXPECT_FALSE(c.R->Active());
    Engine.Refuse = false;
    // A failure inside Start leaves the client stopped, and the next SetActive(true) tries again.
    Engine.Throw = true;
    c.R->SetActive(true);
    EXPECT_FALSE(c.R->Active());
    Engine.Throw = false;
    c.R->SetActive(true);
    EXPECT_TRUE(c.R->Active());
    // Removes the registration again, so the count for the next recorder starts from 0.
    c.R->SetActive(false);
  }
}

TEST_F(RecordersTest, FiltersUseTheSettingsOfStart) {
  TDSEMidiRecorder midi(&Client);
  std::vector<uint32_t> got;
  got.reserve(8);  // handlers run in real-time scope
  midi.OnData = [&](const TSPMidiInRecord& r) { got.push_back(r.Message); };
  // With 0 here only the table index in SourceIndex gets through; 2 is in force at the start, so
  // just the message 0x80 arrives.
  midi.AllSources = 0;
  midi.SourceIndex = 2;
  midi.SetActive(true);
  midi.SourceIndex = 1;  // takes effect at the next Start only
  TSPMidiInRecord from1, from2;
  from1.TableIndex = 1;
  from1.Message = 0x90;
  from2.TableIndex = 2;
  from2.Message = 0x80;
  Engine.Deliver(kMidiDestination, &from1);
  Engine.Deliver(kMidiDestination, &from2);
  EXPECT_EQ(got, (std::vector<uint32_t>{0x80}));
}

TEST_F(RecordersTest, AudioRecorderSourcesAndTapSeam) {
  AddRecordSourceProvider(&ThreeSources, nullptr);
  RebuildRecordSources();
  ASSERT_EQ(RecordSources().size(), 3u);
  TDSEAudioRecorder rec(&Client);
  std::vector<int32_t> ports;
  ports.reserve(8);
  rec.OnData = [&](const TSPInputBlock& b) { ports.push_back(b.PortIndex); };
  rec.SetSourceId(7);  // out of range: the first source
  rec.SetActive(true);
  EXPECT_EQ(rec.SourceId, 0);
  EXPECT_EQ(rec.Source.Name, "In 1");
  TSPInputBlock b0, b2;
  b0.PortIndex = 0;
  b2.PortIndex = 2;
  Engine.Deliver(kAudioDestination, &b0);
  // The double hands both blocks to the recorder, so it's the recorder that drops port 2.
  Engine.Deliver(kAudioDestination, &b2);
  EXPECT_EQ(ports, (std::vector<int32_t>{0}));
  rec.SetActive(false);

  // A card output: without the rack's hooks the engine input is registered.
  rec.SetSourceId(2);
  rec.SetActive(true);
  EXPECT_FALSE(rec.IsTap);
  EXPECT_TRUE(rec.Active());
  rec.SetActive(false);

  // With the rack's hooks (a double of the rack harness) the card's tap feeds the recorder.
  struct TRack {
    TSynthTapRoutine Routine = nullptr;
    void* Context = nullptr;
    int32_t Source = -1;
    std::mutex Lock;
  };
  // Static so that the hooks below can reach it without capturing anything.
  static TRack rack;
  TSynthTapHooks hooks;
  hooks.AddInputListener = [](int32_t source, TSynthTapRoutine r, void* ctx) -> int32_t {
    std::lock_guard<std::mutex> g(rack.Lock);

    rack.Routine = r;
    rack.Context = ctx;
    rack.Source = source;
    return 77;
  };
  hooks.RemoveInputListener = [](int32_t, TSynthTapRoutine, void*) {
    // Uses the lock that the render thread holds during a callback. Once this returns, no callback
    // is running and none can start, and the check after Stop relies on that.
    std::lock_guard<std::mutex> g(rack.Lock);
    rack.Routine = nullptr;
  };
  SetSynthTapHooks(hooks);
  // Atomic because the handler counts on the render thread while the test thread reads it.
  std::atomic<int> taps{0};
  rec.OnTapData = [&](const TSynthTapBlock& b) {
    EXPECT_EQ(b.SourceId, 5);
    taps++;
  };
  rec.SetActive(true);
  EXPECT_TRUE(rec.IsTap);
  EXPECT_EQ(rec.TapId, 77);
  EXPECT_EQ(rack.Source, 5);
  // The tap takes the place of the engine registration, so nothing may be registered there.
  EXPECT_EQ(Engine.Count(), 0u);
  // The rack renders on its own thread; after Stop returns nothing more arrives.
  std::atomic<bool> run{true};
  std::thread render([&] {
    float data[4] = {};
    while (run) {
      std::lock_guard<std::mutex> g(rack.Lock);
      if (rack.Routine) rack.Routine(rack.Context, TSynthTapBlock{data, 4, 77, 5});
    }
  });
  while (taps < 100) std::this_thread::yield();
  // At least 100 blocks have arrived by now, so Stop is tested against a thread that is still
  // rendering.
  EXPECT_TRUE(rec.Stop());
  const int after = taps;
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  EXPECT_EQ(taps.load(), after);
  // The flag has to change before the join, or the loop would never end.
  run = false;
  render.join();
  EXPECT_FALSE(rec.Active());
  EXPECT_EQ(rec.TapId, 0);
}

TEST_F(RecordersTest, EngineClientRecord) {
  TEngineClientRec r;
  int owner = 0;
  InitEngineClientRec(r, &owner, 1, 2, 3, 0.5f, 99);
  EXPECT_EQ(r.Owner, &owner);
  EXPECT_EQ(r.Value, 3);
  EXPECT_EQ(r.FloatValue, 0.5f);
  // Spare isn't among the arguments, yet it must be set to 0.
  EXPECT_EQ(r.Spare, 0);
  ClearEngineClientRec(r);
  EXPECT_EQ(r.Owner, nullptr);
  static_assert(sizeof(TEngineClientRec) == 32 || sizeof(TEngineClientRec) == 24);
}
