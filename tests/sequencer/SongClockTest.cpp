// Tempo map, time conversions, positions and the metronome.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "sequencer/SequencerPosition.h"
#include "sequencer/TempoMap.h"
#include "song/MeterKeys.h"
#include "base/Streams.h"
#include "song/TempoList.h"
#include "song/xsStreamUtils.h"

namespace {

// The tempo travels in Data1 as hundredths of a BPM, so 12000 stands for 120 BPM and 6000 for 60.
TEventRecord* Tempo(int32_t tick, int32_t bpm100) {
  TEventRecord* e = NewEvent();
  e->Time = tick;
  e->Data1 = bpm100;
  e->EventType = kEventTempo;
  return e;
}

// Gives the clock classes fixed answers from its public fields and collects what they send in
// midi, clicks and posts. Writing tpqn or scale alone leaves the tempo map as it was, since only
// the constructor and AddTempo recalculate it.
class TClockHost : public TSongClockHost {
 public:
  TTempoList tempo;
  TMeterKeys meters;
  int32_t tpqn = 120;
  double scale = 1.0;
  bool active = true;
  std::vector<uint32_t> midi;
  std::vector<std::pair<bool, double>> clicks;
  std::vector<int32_t> posts;

  TClockHost() {
    tempo.Add(Tempo(0, 12000));
    meters.Changed();
    RecalcTempoMapOf(tempo, tpqn, scale * 100);
  }
  void AddTempo(int32_t tick, int32_t bpm100) {
    // The map is recalculated after the event is in the list, because the tests read each event's
    // TimeMs and MsPerTick from that pass.
    tempo.Add(Tempo(tick, bpm100));
    RecalcTempoMapOf(tempo, tpqn, scale * 100);
  }
  void AddMeter(int32_t bar, int num, int den) {
    meters.Add(new TMeterKeyEntry{bar, static_cast<int8_t>(num), static_cast<int8_t>(den), 0, 0, 0, 0, 0});
    meters.Changed();
  }
  TTempoList& ClockTempoList() override { return tempo; }
  TMeterKeys& ClockMeterKeys() override { return meters; }
  int32_t ClockTpqn() const override { return tpqn; }
  double ClockTempoScaleFactor() const override { return scale; }
  bool MetronomeActive() override { return active; }
  void TriggerClick(bool on, double gain) override { clicks.emplace_back(on, gain); }
  void SendMidi(int32_t, uint32_t m) override { midi.push_back(m); }
  void PostPositionMessage(int32_t l) override { posts.push_back(l); }
};

}  // namespace

TEST(TempoMap, RecalcGivesStartAndMsPerTick) {
  TClockHost h;
  // At 120 BPM and 120 ticks per quarter a tick lasts 60000 / (120 x 120) = 4.16667 ms, so tick
  // 480 falls at 2000 ms. Half the tempo doubles the tick to 8.33333 ms.
  h.AddTempo(480, 6000);
  EXPECT_DOUBLE_EQ(h.tempo.GetEvent(0)->TimeMs, 0.0);
  EXPECT_NEAR(h.tempo.GetEvent(0)->MsPerTick, 4.16667, 1e-4);
  EXPECT_DOUBLE_EQ(h.tempo.GetEvent(1)->TimeMs, 2000.0);
  EXPECT_NEAR(h.tempo.GetEvent(1)->MsPerTick, 8.33333, 1e-4);
}

TEST(TempoMap, TicksAndMsConvertBothWaysThroughTempoChanges) {
  TClockHost h;
  h.AddTempo(240, 6000);
  h.AddTempo(1000, 9000);
  // The last case crosses two segments: 240 ticks take 1000 ms, then 760 ticks at 60 BPM take
  // 6333.33 ms.
  struct Case {
    int64_t tick;
    double ms;
  } cases[] = {{0, 0}, {120, 500}, {240, 1000}, {480, 3000}, {1000, 1000 + 760 * 1000.0 / 120}};
  for (const Case& c : cases) {
    EXPECT_NEAR(TempoMapTicksToMs(h.tempo, c.tick), c.ms, 1e-9) << c.tick;
    EXPECT_EQ(TempoMapMsToTicks(h.tempo, c.ms), c.tick);
  }
  // Most of these ticks have no whole number of milliseconds, so a conversion back that cut off a
  // value just below the tick would come out one short.
  for (int64_t t = 0; t < 3000; t += 7) EXPECT_EQ(TempoMapMsToTicks(h.tempo, TempoMapTicksToMs(h.tempo, t)), t);
}

TEST(TempoMap, BarBeatTickThroughMeterChanges) {
  TClockHost h;
  TBarBeatTick r;
  // Bars and beats count from 1, ticks from 0. In 4/4 a bar has 480 ticks, so 1000 is two whole
  // bars (960) and 40 ticks into beat 1 of bar 3.
  TicksToBarBeatTickOf(h.meters, 1000, r);
  EXPECT_EQ(r.Bar, 3);
  EXPECT_EQ(r.Beat, 1);
  EXPECT_EQ(r.Tick, 40);
  EXPECT_EQ(r.Ticks, 1000);
  // From bar 3 on, 3/4: bar 3 starts at 960 and is 360 ticks long.
  h.AddMeter(3, 3, 4);
  // The first 960 + 360 ticks reach the start of bar 4, and 250 more are two beats of 120 plus 10
  // ticks.
  TicksToBarBeatTickOf(h.meters, 960 + 360 + 250, r);
  EXPECT_EQ(r.Bar, 4);
  EXPECT_EQ(r.Beat, 3);
  EXPECT_EQ(r.Tick, 10);
  for (int32_t t = 0; t < 4000; t += 13) {
    TicksToBarBeatTickOf(h.meters, t, r);
    EXPECT_EQ(BarBeatTickToTicksOf(h.meters, r.Bar, r.Beat, r.Tick), t) << t;
  }
}

TEST(SequencerPosition, AdvanceKeepsTheFraction) {
  TClockHost h;
  TSequencerPosition p(&h);
  p.SetTicks(0);
  EXPECT_NEAR(p.MsPerTick, 4.16667, 1e-4);
  // 10 ms / 4.16667 is 2.4 ticks: the whole part goes to Ticks and 0.4 stays in TickFraction, so
  // that short steps do not lose time.
  p.AdvanceMs(10);
  EXPECT_EQ(p.Ticks, 2);
  EXPECT_NEAR(p.TickFraction, 0.4, 1e-9);
  EXPECT_EQ(p.Ms, 10);
}

TEST(SequencerPosition, StartDelayHoldsThePosition) {
  TClockHost h;
  TSequencerPosition p(&h);
  p.SetTicks(100);
  p.StartDelayMs = 30;
  for (int i = 0; i < 29; ++i) p.AdvanceMs(1);
  EXPECT_EQ(p.Ticks, 100);
  // With the 29 ms before, 84 ms have passed. Taking off the 30 ms delay leaves 54 ms, close to 13
  // ticks.
  for (int i = 0; i < 30 + 25; ++i) p.AdvanceMs(1);
  EXPECT_GT(p.Ticks, 100);
}

TEST(SequencerPosition, TempoChangeIsCrossedExactly) {
  TClockHost h;
  h.AddTempo(240, 6000);
  TSequencerPosition p(&h);
  p.SetTicks(0);
  // One 7-ms step straddling the change: 1 ms at the old tempo is 0.24 ticks.
  for (int i = 0; i < 142; ++i) p.AdvanceMs(7);  // 994 ms
  p.AdvanceMs(7);                                // 1001 ms: 240 ticks + 1 ms at 8.333 ms/tick
  EXPECT_EQ(p.Ticks, 240);
  // Tick 240 is reached at 1000 ms, and the last millisecond counts at the new tempo: 1 / 8.33333
  // = 0.12. The old tempo would have given 0.24.
  EXPECT_NEAR(p.TickFraction, 0.12, 1e-6);
  EXPECT_NEAR(p.EffectiveBpm, 60.0, 1e-9);
  // Crossing the last tempo event changes MsPerTick like any other.
  EXPECT_NEAR(p.MsPerTick, 8.33333, 1e-4);
}

TEST(SequencerPosition, PostsThrottledWithToggle) {
  TClockHost h;
  TSequencerPosition p(&h);
  p.SetTicks(0);
  // Ticks is written directly, so PostPosition alone decides whether the move is large enough to
  // post.
  p.Ticks = 1;
  p.PostPosition();
  EXPECT_TRUE(h.posts.empty());  // moved less than TPQN div 48 = 2
  std::vector<int32_t> toggles;
  for (int i = 0; i < 49; ++i) {
    p.Ticks += 2;
    p.PostPosition();
  }
  ASSERT_EQ(h.posts.size(), 49u);
  EXPECT_EQ(std::count(h.posts.begin(), h.posts.end(), 0), 1);
  EXPECT_EQ(h.posts[47], 0);  // 48 steps counted (including the unposted first), then 0
}

// Every move of the position reaches the copy other threads read.
TEST(SequencerPosition, PublishedCopyFollowsEveryMove) {
  TClockHost h;
  h.AddTempo(240, 6000);
  TSequencerPosition p(&h);
  auto expectPublished = [&p](const char* step) {
    const TPublishedPosition c = p.Published();
    EXPECT_EQ(c.Ticks, p.Ticks) << step;
    EXPECT_EQ(c.TempoIndex, p.TempoIndex) << step;
    // MsExact is compared without a tolerance because the copy has to hold the very same double.
    EXPECT_EQ(c.MsExact, p.MsExact) << step;
  };
  p.SetTicks(230);
  expectPublished("set");
  EXPECT_EQ(p.Published().Ticks, 230);
  // The 10 ticks up to the change take 41.67 ms, and the other 58.33 ms give 7 ticks at the slower
  // tempo, which ends near tick 247 under tempo event 1.
  p.AdvanceMs(100);  // across the tempo change
  expectPublished("advance");
  EXPECT_EQ(p.Published().TempoIndex, 1);
  p.Reset();
  expectPublished("reset");
  EXPECT_EQ(p.Published().Ticks, 0);
}

// A reader on another thread never sees the fields of two different moves.
TEST(SequencerPosition, PublishedCopyIsNeverTorn) {
  TClockHost h;
  h.AddTempo(1000, 6000);
  TSequencerPosition p(&h);
  std::atomic<bool> stop{false};
  std::thread clock([&] {
    // The positions run through 0 to 1999 and so keep jumping between both sides of the tempo
    // change at 1000.
    for (int32_t k = 0; !stop.load(); k = (k + 7) % 2000) p.SetTicks(k);
  });
  int torn = 0;
  for (int i = 0; i < 200000; ++i) {
    const TPublishedPosition c = p.Published();
    // TempoIndex and MsExact both follow from Ticks, so a copy mixed from two moves disagrees with
    // the values worked out here.
    if (c.TempoIndex != (c.Ticks >= 1000 ? 1 : 0) || c.MsExact != TempoMapTicksToMs(h.tempo, c.Ticks)) ++torn;
  }
  // The flag has to be set before the join, as the thread's loop ends on nothing else.
  stop = true;
  clock.join();
  EXPECT_EQ(torn, 0);
}

TEST(Metronome, ClickLengthAndAccents) {
  TClockHost h;
  TMetronome m(&h);
  struct {
    int16_t duration;
    int32_t off;
  } lens[] = {{119, 110}, {10, 10}};
  for (auto c : lens) {
    m.NoteDuration = c.duration;
    m.Reset(0);
    m.Tick(1);
    // A length of 119 is held at 110, ten ticks short of the 120-tick beat, while 10 passes
    // unchanged.
    EXPECT_EQ(m.ClickOffTick, c.off);
  }
  m.SetDefaults();
  m.UseMidi = 1;
  m.Accent = 1;
  m.Reset(0);
  h.midi.clear();
  // Ticks 1, 6, 11 and so on never land on a multiple of 120, so a click has to fire when its beat
  // has been passed. The range covers the nine beats from 0 to 960.
  for (int32_t t = 1; t < 120 * 9; t += 5) m.Tick(t);
  std::vector<int> velocities;
  for (uint32_t msg : h.midi)
    if ((msg & 0xF0) == 0x90) velocities.push_back(static_cast<int>(msg >> 16));
  ASSERT_EQ(velocities.size(), 9u);
  // The velocity is the third byte of the message. In 4/4 beats 0, 4 and 8 are accented.
  for (size_t i = 0; i < velocities.size(); ++i) EXPECT_EQ(velocities[i], i % 4 == 0 ? 125 : 100) << i;
  EXPECT_EQ(h.midi[0] & 0xFF, 0x99u);  // channel 10
}

TEST(Metronome, SilentWhenInactive) {
  TClockHost h;
  h.active = false;
  TMetronome m(&h);
  m.Reset(0);
  for (int32_t t = 1; t < 1000; ++t) m.Tick(t);
  EXPECT_TRUE(h.clicks.empty());
  // The beat grid moves on without clicks: after tick 999 the next beat is 9 x 120 = 1080.
  EXPECT_EQ(m.NextClickTick, 1080);
}

TEST(Metronome, ChunkRoundTripAndOldVersions) {
  TClockHost h;
  TMetronome m(&h);
  m.CountInRecord = 1;
  m.WaveVolume = 77;
  m.Note = 60;
  TMemoryStream s;
  int64_t n = m.SaveToStream(s);
  EXPECT_EQ(n, 4 + 2 + 4 + 7 + 6 + 4 + 6);
  // A version-2 chunk leaves CountInRecord off.
  s.SetPosition(4);
  // The version is the 16-bit value behind the first four bytes. Only that is overwritten, so the
  // chunk keeps its length and the load still answers n.
  WriteInt16(s, 2);
  s.SetPosition(0);
  TMetronome r(&h);
  EXPECT_EQ(r.LoadFromStream(s), n);
  EXPECT_EQ(r.CountInRecord, 0);
  EXPECT_EQ(r.WaveVolume, 77);
  EXPECT_EQ(r.Note, 60);
  // Truncated: nothing changes, nothing read.
  TMemoryStream t;
  m.SaveToStream(t);
  TMemoryStream cut;
  t.SetPosition(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(t.GetSize()) - 3);
  t.Read(bytes.data(), bytes.size());
  cut.Write(bytes.data(), bytes.size());
  cut.SetPosition(0);
  TMetronome u(&h);
  EXPECT_EQ(u.LoadFromStream(cut), 0);
  // 42 is the value a new metronome starts with, while the cut chunk carries 60.
  EXPECT_EQ(u.Note, 42);
  EXPECT_EQ(cut.GetPosition(), 0);
}

TEST(Metronome, FileRoundTrip) {
  TClockHost h;
  auto path = std::filesystem::temp_directory_path() / "zarvo_metronome_test.env";
  TMetronome m(&h);
  EXPECT_FALSE(m.LoadFromFile(path.string() + ".missing"));
  m.AccentEvery = 3;
  ASSERT_TRUE(m.SaveToFile(path.string()));
  TMetronome r(&h);
  EXPECT_TRUE(r.LoadFromFile(path.string()));
  EXPECT_EQ(r.AccentEvery, 3);
  std::filesystem::remove(path);
}

TEST(CardModuleIds, ExactMatchOnly) {
  std::string id;
  CardModuleId("Sampler", id);
  EXPECT_FALSE(id.empty());
  // id still holds the first answer here, so the empty result shows that an unknown name clears
  // the string.
  CardModuleId("sampler", id);
  EXPECT_TRUE(id.empty());
}
