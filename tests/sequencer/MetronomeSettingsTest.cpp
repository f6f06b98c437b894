// The metronome as its dialog sets it: what the clock sends, the settings
// file, and changes made while the clock's thread ticks. The clock reads the
// settings on every tick, idle or playing: built with -fsanitize=thread
// (scripts/tsan) a store outside the audio lock shows as a data race.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "SeqTestSupport.h"
#include "engine/AudioLock.h"
#include "sequencer/MetronomeSettings.h"
#include "sequencer/SequencerPosition.h"
#include "song/xsStreamUtils.h"

namespace {

// The mask 0xE0 lets note-offs (0x8n) and note-ons (0x9n) through together, as both give 0x80,
// while a controller (0xBn) gives 0xA0. The song's own note on channel 1 fails the channel test.
std::vector<TSentMidi> ClicksOf(const std::vector<TSentMidi>& sent) {
  std::vector<TSentMidi> out;
  for (const TSentMidi& m : sent)
    if ((m.Status() & 0xE0) == 0x80 && (m.Status() & 0x0F) == 9) out.push_back(m);  // notes on channel 10
  return out;
}

// Plays nine beats at TPQN 120 and 120 BPM with a MIDI click accented every 3 beats.
std::vector<TSentMidi> PlayNineBeats(int note) {
  TSongHarness song;
  TSequencer& seq = *song.Seq;
  // EXPECT and not ASSERT: GoogleTest's ASSERT macros return without a value, which does not
  // compile in a function that returns one.
  EXPECT_EQ(seq.TPQN, 120);
  // A song long enough to play on (its note goes out on channel 1).
  song.AddClip(song.AddTrack(TTrackType{}, 1, 0), 0, {{0, 60, 100, 48}, {12 * 120, 60, 100, 48}});
  // Reading the settings first leaves those not named below as they were.
  TMetronomeSettings s = ReadMetronomeSettings(*seq.Metronome);
  s.UseMidi = true;
  s.Accent = true;
  s.AccentEvery = 3;
  s.OnForPlayback = true;
  s.Note = note;
  StoreMetronomeSettings(*seq.Metronome, s);
  EXPECT_TRUE(song.Play());
  // At 500 ms a beat this renders 4400 ms. The ninth beat falls at 4000 ms and its note-off about
  // 42 ms later, so both are in. The song's second note, at 6000 ms, keeps it playing until then.
  song.Synth.Render(9 * 500 - 100, song.Engine);  // the tenth beat would come at 4500 ms
  seq.Stop();
  return ClicksOf(song.Engine.Sent);
}

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(MetronomeClock, MidiClickAccentsEveryThirdBeatAndEndsTenTicksLater) {
  const std::vector<TSentMidi> sent = PlayNineBeats(42);
  // Nine beats, each with a note-on followed by its note-off.
  ASSERT_EQ(sent.size(), 18u);
  constexpr double kMsPerTick = 500.0 / 120;
  for (size_t beat = 0; beat < 9; ++beat) {
    const TSentMidi& on = sent[2 * beat];
    const TSentMidi& off = sent[2 * beat + 1];
    EXPECT_EQ(on.Status(), 0x99) << beat;  // channel 10
    EXPECT_EQ(on.Data1(), 42);
    EXPECT_EQ(on.Data2(), beat % 3 == 0 ? 125 : 100) << "beat " << beat + 1;
    EXPECT_EQ(off.Status(), 0x89) << beat;
    EXPECT_EQ(off.Data1(), 42);
    // Ten ticks are about 41.7 ms. Rounding to whole ticks allows a deviation of less than half a
    // tick.
    EXPECT_EQ(std::lround((off.AtMs - on.AtMs) / kMsPerTick), 10) << beat;
  }
}

TEST(MetronomeClock, NoteBelowZeroSendsNoClick) { EXPECT_TRUE(PlayNineBeats(-5).empty()); }

// Read back as an unsigned byte, -5 would come out as 251.
TEST(MetronomeSettings, NoteBelowZeroIsKeptAsSignedByte) {
  TSongHarness song;
  TMetronome& m = *song.Seq->Metronome;
  TMetronomeSettings s = ReadMetronomeSettings(m);
  for (int note : {-24, -5, 0, 127}) {
    s.Note = note;
    StoreMetronomeSettings(m, s);
    EXPECT_EQ(ReadMetronomeSettings(m).Note, note);
  }
  s.Note = -30;  // below the range is held to it
  StoreMetronomeSettings(m, s);
  EXPECT_EQ(ReadMetronomeSettings(m).Note, -24);
}

// The channel is set on the object directly and goes through the stream, so it is the load that is
// seen to bring 0 up to 1 and 17 or 255 down to 16.
TEST(MetronomeSettings, LoadHoldsTheChannelToOneToSixteen) {
  struct Row { uint8_t stored; uint8_t loaded; };
  const Row rows[] = {{0, 1}, {1, 1}, {10, 10}, {16, 16}, {17, 16}, {255, 16}};
  for (const Row& r : rows) {
    TMetronome saved(nullptr);
    saved.Channel = r.stored;
    TMemoryStream s;
    saved.SaveToStream(s);
    s.SetPosition(0);
    TMetronome loaded(nullptr);
    ASSERT_GT(loaded.LoadFromStream(s), 0);
    EXPECT_EQ(loaded.Channel, r.loaded) << int(r.stored);
  }
}

TEST(MetronomeSettings, FileSaveLoadSaveIsByteIdentical) {
  char tmpl[] = "/tmp/zarvo-metronome-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  const std::string a = dir + "/envXMetronome.env", b = dir + "/again.env";
  TMetronome m(nullptr);
  TMetronomeSettings s = ReadMetronomeSettings(m);
  s.Note = -5;
  s.Channel = 16;
  s.AccentEvery = 3;
  s.WaveSpeed = 400;
  s.WaveVolume = 1;
  s.UseMidi = s.Accent = s.AlwaysOn = s.CountInRecord = true;
  StoreMetronomeSettings(m, s);
  ASSERT_TRUE(m.SaveToFile(a));
  TMetronome r(nullptr);
  ASSERT_TRUE(r.LoadFromFile(a));
  ASSERT_TRUE(r.SaveToFile(b));
  // Comparing whole files also covers the fields that have no check of their own here.
  EXPECT_EQ(Bytes(a), Bytes(b));
  EXPECT_EQ(ReadMetronomeSettings(r).Note, -5);
  std::filesystem::remove_all(dir);
}

TEST(MetronomeClock, ApplyAndDefaultsWhileTheClockRuns) {
  TSongHarness song;
  TSequencer& seq = *song.Seq;
  song.AddClip(song.AddTrack(TTrackType{}, 1, 0), 0, {{0, 60, 100, 48}});
  TMetronomeSettings s = ReadMetronomeSettings(*seq.Metronome);
  s.OnForPlayback = s.AlwaysOn = s.UseMidi = true;
  StoreMetronomeSettings(*seq.Metronome, s);
  ASSERT_TRUE(seq.Play());
  std::atomic<bool> stop{false};
  std::atomic<int> ticks{0};
  std::thread clock([&] {
    while (!stop.load()) {
      // The clock never waits for the lock: when it is taken, the loop looks at stop again and
      // retries, so the join below cannot hang on it.
      if (!TryEnterAudioLock()) continue;
      seq.TimerTick(5.0);
      LeaveAudioLock();
      ticks.fetch_add(1);
    }
  });
  for (int round = 0; round < 500; ++round) {
    s.AccentEvery = 1 + round % 5;
    s.Accent = round % 2 == 0;
    // Runs from -10 to 19, so notes below zero are stored while the clock is ticking.
    s.Note = round % 30 - 10;
    s.NoteDuration = 1 + round % 200;
    StoreMetronomeSettings(*seq.Metronome, s);
    ApplyMetronomeToSynth(seq, round % 7 == 0);
    if (round % 50 == 0) PutMetronomeDefaults(*seq.Metronome);
  }
  // Five more ticks make sure that the clock has run with the last settings. It is joined before
  // Stop and before Sent is read, so nothing else is ticking the sequencer by then.
  const int before = ticks.load();
  while (ticks.load() < before + 5) std::this_thread::yield();
  stop = true;
  clock.join();
  seq.Stop();
  DeliverPostsToGui();
  // MIDI data bytes have seven bits. A note of -10 sent as a plain byte would show up here as 246.
  for (const TSentMidi& m : song.Engine.Sent) EXPECT_LT(m.Data1(), 128);
}
