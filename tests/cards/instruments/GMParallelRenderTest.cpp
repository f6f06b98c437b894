// The GM card's render on a worker pool: every thread count gives the samples
// of the plain block-by-block walk to the bit, sends and output pairs
// included, block by block and in spans of quiet blocks rendered ahead
// offline, and block by block on the rack's live pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "cards/support/GMCardFixture.h"
#include "base/WorkerPool.h"

namespace {

// Two seconds on all sixteen channels: three-note chords held across the next
// step, drums on 10, a bend and the sustain pedal, two channels on the reverb
// send, one gliding (half a second). A block's note-ons start their players
// side by side on several threads, once the block's events are through (or
// an event of a channel with a start waiting).
std::vector<TTimedEvent> DenseEvents() {
  std::vector<TTimedEvent> ev;
  auto at = [&](double ms, int status, int d1, int d2, int channel) {
    ev.push_back({ms, TSynthCardEventData{static_cast<int16_t>(status), static_cast<int16_t>(d1),
                                          static_cast<int16_t>(d2), static_cast<int16_t>(channel)}});
  };
  for (int step = 0; step < 10; ++step) {
    const double t = step * 150.0;
    for (int c = 0; c < 16; ++c) {
      // At the start each channel's program and controllers come after the
      // notes of the channels before it, as a MIDI file's tracks merge (the
      // last channel's attack time is one its players' start reads).
      if (step == 0) {
        if (c != 9) at(0, 0xC0, 0, (c * 7 + 1) % 100, c);
        at(0, 0xB0, 10, 8 + (c * 53) % 112, c);
        if (c == 0 || c == 5) at(0, 0xB0, 91, c == 0 ? 100 : 60, c);
        if (c == 15) at(0, 0xB0, 73, 100, c);
      }
      const int vel = 50 + (step * 17 + c * 11) % 70;
      if (c == 9) {
        at(t, 0x90, step % 2 ? 38 : 36, vel, 9);
        at(t + 60, 0x80, step % 2 ? 38 : 36, 0, 9);
        continue;
      }
      const int root = 48 + (c * 5 + step * 3) % 24;
      for (int d : {0, 4, 7}) {
        at(t, 0x90, root + d, vel, c);
        at(t + 290, 0x80, root + d, 0, c);
      }
    }
  }
  at(400, 0xE0, 0, 96, 2);
  at(500, 0xB0, 64, 127, 4);
  at(900, 0xB0, 64, 0, 4);
  // Later in the song: a program and controllers change under held notes.
  at(820, 0xC0, 0, 40, 3);
  at(830, 0xB0, 7, 50, 6);
  at(840, 0xB0, 11, 90, 1);
  at(1000, 0xE0, 0, 32, 2);
  // In the blocks of chords, after their note-ons: controllers (one that
  // the players' start reads: the attack time), a chord's key let go at
  // once, one struck again, and a program change.
  at(450, 0xB0, 7, 70, 1);
  at(600, 0x80, 52, 0, 8);
  at(750, 0x90, 55, 80, 12);
  at(900, 0xC0, 0, 70, 13);
  at(900, 0xB0, 73, 127, 14);
  std::stable_sort(ev.begin(), ev.end(), [](const TTimedEvent& a, const TTimedEvent& b) { return a.Ms < b.Ms; });
  return ev;
}

class GMParallelRender : public GMCardTest {
 protected:
  // A fresh rack and card render the song offline on `threads` threads, as
  // an export does (which also keeps the rack's time guard out of it); 0:
  // without a pool, block by block as live playback renders.
  std::vector<float> RenderOn(int32_t threads) {
    Engine->SetSynth(nullptr);
    Rack = std::make_unique<TSynth>();
    Rack->Init();
    Rack->SetSamplerEngine(Engine.get());
    Engine->SetSynth(Rack.get());
    TMusicThrummer& card = AddGM();
    {
      TAudioLockGuard lock;
      for (auto [index, value] : {std::pair{int32_t{kMcChanFXMode}, sends ? 2.0 : 0.0},
                                  {TMusicThrummer::ChannelParam(7, kChReverbAmt), 500.0},
                                  {TMusicThrummer::ChannelParam(11, kChPortaTime), -1200.0}}) {
        card.SetParamValue(index, value);
        card.CtrlChanged(index);
      }
      card.SetSongVoices(256);
    }
    SetOfflineRenderThreads(std::max(threads, 1));
    Rack->BeginOfflineRender(44100);
    EXPECT_EQ(card.RenderPool() ? card.RenderPool()->Threads() : 0, std::max(threads, 1));
    if (threads == 0) card.SetRenderPool(nullptr);
    if (card.RenderPool()) card.SetRenderPool(card.RenderPool(), spanStore, share);
    std::vector<TTimedEvent> song = DenseEvents();
    std::erase_if(song, [&](const TTimedEvent& e) { return e.Event.Channel >= channels; });
    std::vector<float> out = spans ? PlayInSpans(card, song, 2500) : Play(card, song, 2500);
    Widest = card.RenderPool() ? card.RenderPool()->WidestRun() : 0;
    Rack->EndOfflineRender();
    Ages.clear();
    for (int32_t i = 0; TSamplerCardVoice* v = card.CardVoice(i); ++i)
      Ages.push_back({v->State, v->Age, v->ReleaseAge});
    SetOfflineRenderThreads(0);
    return out;
  }
  // As Play, but before each block the rack hears how many blocks from it on
  // bring no event, as an offline render says; the busy voices after each
  // block go to Busy.
  std::vector<float> PlayInSpans(TMusicThrummer& card, const std::vector<TTimedEvent>& events, int totalMs) {
    std::vector<float> out;
    const double rate = Rack->RateContext().SampleRate;
    const int32_t frames = Rack->RateContext().SamplesPerMs;
    auto due = [&](size_t next, int block) {  // whether events[next] is fed before the block
      return next < events.size() && events[next].Ms < 1000.0 * block * frames / rate + 0.5;
    };
    Busy.clear();
    size_t next = 0;
    for (int ms = 0; ms < std::min(totalMs, stopMs); ++ms) {
      for (; due(next, ms); ++next) card.MidiIn(events[next].Event);
      int quiet = 1;
      while (ms + quiet < totalMs && !due(next, ms + quiet)) ++quiet;
      Rack->SetOfflineQuietSlices(quiet);
      if (poison) PoisonPlayers(card);
      Render(1, &out);
      if (poison) CheckPlayers(card);
      if (peek && ms % 7 == 3) Peek(card);
      int32_t busy = 0;
      for (int32_t i = 0; card.CardVoice(i); ++i) busy += card.CardVoice(i)->State != kVoiceFree;
      Busy.push_back(busy);
    }
    return out;
  }
  // NaN in the own buffer of every busy voice's player; CheckPlayers counts
  // those buffers the block wrote to.
  void PoisonPlayers(TMusicThrummer& card) {
    Poisoned.clear();
    for (int32_t i = 0; TSamplerCardVoice* v = card.CardVoice(i); ++i) {
      if (v->State == kVoiceFree) continue;
      double* own = v->Sampler.OutputBuffer;
      std::fill(own, own + 2 * v->Sampler.Context->BlockSize, std::nan(""));
      Poisoned.push_back(v);
    }
    PoisonedBlocks += static_cast<int32_t>(Poisoned.size());
  }
  void CheckPlayers(TMusicThrummer&) {
    for (TSamplerCardVoice* v : Poisoned) {
      const double* own = v->Sampler.OutputBuffer;
      Written += !std::all_of(own, own + 2 * v->Sampler.Context->BlockSize, [](double x) { return std::isnan(x); });
    }
  }
  // Another thread takes the audio lock between two blocks, as a panel does,
  // and reads what the players' render writes.
  void Peek(TMusicThrummer& card) {
    const bool inFlight = card.RenderPool() && card.RenderPool()->Started();
    int32_t finished = 0;
    std::thread([&] {
      TAudioLockGuard lock;
      for (int32_t i = 0; TSamplerCardVoice* v = card.CardVoice(i); ++i)
        finished += v->Sampler.NoteState == kSamplerFinished;
    }).join();
    PeeksInFlight += inFlight;
    if (inFlight) {
      EXPECT_FALSE(card.RenderPool()->Started()) << "the run went on under the lock";
    }
    Finished += finished;
  }
  bool spans = false;
  bool poison = false;
  bool peek = false;
  int32_t PeeksInFlight = 0, Finished = 0;
  int stopMs = 1 << 30;  // the render stops here (the blocks ahead still told as quiet up to the song's end)
  std::vector<std::array<int32_t, 3>> Ages;  // each voice's state, age and release age at the end
  size_t spanStore = 0;  // values; 0: the card's own
  // The work a thread must get to take part (1: every thread takes part in
  // all it may, so this short song runs the shared paths; 0: the card's own).
  int32_t share = 1;
  bool sends = true;     // the channels' effect sends on (else the main pair alone takes the voices)
  int32_t channels = 16;  // the song's channels played (from the first)
  std::vector<int32_t> Busy;
  int32_t Widest = 0;  // the most threads a run of the render's pool woke
  std::vector<TSamplerCardVoice*> Poisoned;
  int32_t PoisonedBlocks = 0, Written = 0;
};

// The first value where two renders differ (their size when none does).
size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && std::memcmp(&a[i], &b[i], sizeof(float)) == 0) ++i;
  return i;
}

TEST_F(GMParallelRender, EveryThreadCountRendersTheSameSamples) {
  const std::vector<float> one = RenderOn(0);
  double peak = 0;
  for (float v : one) peak = std::max(peak, static_cast<double>(std::fabs(v)));
  ASSERT_GT(peak, 0.01) << "the song sounds";
  for (int32_t threads : {1, 2, 3, TWorkerPool::ThreadsFor(0) + 1}) {
    SCOPED_TRACE(threads);
    const std::vector<float> many = RenderOn(threads);
    ASSERT_EQ(many.size(), one.size());
    size_t first = 0;
    while (first < one.size() && std::memcmp(&one[first], &many[first], sizeof(float)) == 0) ++first;
    EXPECT_EQ(first, one.size()) << "first differing value at " << first;
  }
}

// Between events each voice renders through the quiet blocks as one job:
// the same samples, and every voice that ends is freed in the same block.
// More threads than cores: some lose theirs now and then, and their groups
// of a chained span go to the threads that come first.
TEST_F(GMParallelRender, SpansOfQuietBlocksRenderTheSameSamples) {
  spans = true;
  const std::vector<float> one = RenderOn(0);
  const std::vector<int32_t> oneBusy = Busy;
  ASSERT_GT(*std::max_element(oneBusy.begin(), oneBusy.end()), 40) << "the song is dense";
  int ends = 0;  // blocks in which voices ended
  for (size_t i = 1; i < oneBusy.size(); ++i) ends += oneBusy[i] < oneBusy[i - 1];
  ASSERT_GT(ends, 20);
  for (int32_t threads : {1, 2, 3, 6, TWorkerPool::ThreadsFor(0) + 2}) {
    SCOPED_TRACE(threads);
    const std::vector<float> many = RenderOn(threads);
    ASSERT_EQ(many.size(), one.size());
    EXPECT_EQ(FirstDifference(one, many), one.size()) << "first differing value";
    EXPECT_EQ(Busy, oneBusy) << "voices busy after each block";
  }
}

// By default the pool's threads take part only where the work pays for them:
// this song's lighter spans and blocks go to the rendering thread alone, its
// denser ones to a few threads; the same samples, the same voices ending.
TEST_F(GMParallelRender, SpansSharedOnlyWhereTheyPayRenderTheSameSamples) {
  spans = true;
  const std::vector<float> one = RenderOn(0);
  const std::vector<int32_t> oneBusy = Busy;
  share = 0;
  for (int32_t threads : {2, TWorkerPool::ThreadsFor(0) + 1}) {
    SCOPED_TRACE(threads);
    const std::vector<float> many = RenderOn(threads);
    ASSERT_EQ(many.size(), one.size());
    EXPECT_EQ(FirstDifference(one, many), one.size()) << "first differing value";
    EXPECT_EQ(Busy, oneBusy) << "voices busy after each block";
  }
}

// A dense song's span (here of a hundred voices and more) wakes every thread
// of the pool, each with less than its usual share; a lighter one (three
// channels, 56 voices at most) only the threads that get their share, three
// at the second share below. The same samples.
TEST_F(GMParallelRender, ADenseSpanWakesThePoolALightOneWhatItPaysFor) {
  spans = true;
  constexpr int32_t kThreads = 8;
  struct TCase {
    int32_t Channels, Share, Widest;
  };
  for (const TCase& c : {TCase{16, 8192, kThreads}, TCase{3, 2048, 3}}) {
    SCOPED_TRACE(testing::Message() << c.Channels << " channels, share " << c.Share);
    channels = c.Channels;
    const std::vector<float> one = RenderOn(0);
    share = c.Share;
    const std::vector<float> many = RenderOn(kThreads);
    ASSERT_EQ(many.size(), one.size());
    EXPECT_EQ(FirstDifference(one, many), one.size()) << "first differing value";
    EXPECT_EQ(Widest, c.Widest);
  }
}

// With the main pair alone (no sends) the span's voices are added to fewer
// targets: still the same samples.
TEST_F(GMParallelRender, SpansToTheMainPairAloneRenderTheSameSamples) {
  spans = true;
  sends = false;
  const std::vector<float> one = RenderOn(0);
  const std::vector<int32_t> oneBusy = Busy;
  for (int32_t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    const std::vector<float> many = RenderOn(threads);
    ASSERT_EQ(many.size(), one.size());
    EXPECT_EQ(FirstDifference(one, many), one.size()) << "first differing value";
    EXPECT_EQ(Busy, oneBusy) << "voices busy after each block";
  }
}

// A span's voices whose blocks do not fit in its store at once: on several
// threads each voice keeps a short ring of its blocks (each thread renders
// its voices ahead and adds them as the threads before it have added
// theirs), or where not even that fits they are rendered and mixed in turns;
// one thread stores none (it adds each block as it renders it), whatever the
// store. Still the same samples and the same voices ending.
TEST_F(GMParallelRender, SpansRenderedInTurnsOfVoicesRenderTheSameSamples) {
  spans = true;
  const std::vector<float> one = RenderOn(0);
  const std::vector<int32_t> oneBusy = Busy;
  // A block is 2 x 44 values and more than 40 voices sound in spans of up to
  // 150 blocks: the first store gives each of up to 80 voices a ring of 9
  // blocks or more, the second holds only turns of a few voices with spans
  // of 2 blocks.
  for (int32_t threads : {1, 3})
    for (size_t store : {size_t{88 * 9 * 80}, size_t{88 * 12 * 2 + 50}}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, store " << store);
      spanStore = store;
      const std::vector<float> many = RenderOn(threads);
      ASSERT_EQ(many.size(), one.size());
      EXPECT_EQ(FirstDifference(one, many), one.size()) << "first differing value";
      EXPECT_EQ(Busy, oneBusy) << "voices busy after each block";
    }
}

// Between two blocks the pool's threads go on rendering a span while this
// thread takes the blocks through the rack. Another thread that takes the
// audio lock meanwhile (to read or change what the voices read) lets the run
// end first; the samples stay the same.
TEST_F(GMParallelRender, AnotherThreadTakingTheAudioLockWithinASpanFindsThePlayersAtRest) {
  spans = true;
  const std::vector<float> one = RenderOn(0);
  peek = true;
  const std::vector<float> many = RenderOn(4);
  ASSERT_EQ(many.size(), one.size());
  EXPECT_EQ(FirstDifference(one, many), one.size()) << "first differing value";
  EXPECT_GT(PeeksInFlight, 10) << "peeks within a span the pool rendered";
}

// A render that stops within a span (an export cancelled) leaves each voice
// with the ages of the blocks mixed, as the block-by-block walk does.
TEST_F(GMParallelRender, ARenderStoppedWithinASpanLeavesTheAgesOfTheBlocksMixed) {
  spans = true;
  stopMs = 1234;  // a quiet stretch runs from 1200 to 1350
  RenderOn(0);
  const auto plain = Ages;
  ASSERT_GT(std::count_if(plain.begin(), plain.end(), [](const auto& a) { return a[0] != kVoiceFree; }), 20);
  for (int32_t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    RenderOn(threads);
    EXPECT_EQ(Ages, plain);
  }
}

// The block-by-block walk mixes each voice from a small block of its own at
// once, and one thread's spans render into their store: the players' own
// buffers are neither read (NaN put there reaches nothing) nor written.
TEST_F(GMParallelRender, TheOneThreadWalkLeavesThePlayersBuffersAlone) {
  spans = true;  // the same feeding of events for both renders
  const std::vector<float> plain = RenderOn(0);
  poison = true;
  for (int32_t threads : {0, 1}) {
    SCOPED_TRACE(threads);
    PoisonedBlocks = Written = 0;
    const std::vector<float> poisoned = RenderOn(threads);
    ASSERT_EQ(poisoned.size(), plain.size());
    EXPECT_EQ(FirstDifference(plain, poisoned), plain.size()) << "first differing value";
    EXPECT_GT(PoisonedBlocks, 10000) << "voice blocks rendered";
    EXPECT_EQ(Written, 0) << "voice blocks that went to the player's own buffer";
  }
}

// The rack hands its General MIDI card a pool of the threads the render asked
// for while it renders offline, and gives it back its live pool at the end
// (none on a machine of fewer than four cores).
TEST_F(GMParallelRender, TheRackLendsTheCardItsPoolForTheRender) {
  TMusicThrummer& card = AddGM();
  EXPECT_EQ(card.RenderPool(), Rack->LivePool());
  EXPECT_EQ(Rack->LivePool() != nullptr, TSynth::LiveRenderThreads() > 1);
  for (int32_t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    SetOfflineRenderThreads(threads);
    Rack->BeginOfflineRender(44100);
    ASSERT_NE(card.RenderPool(), nullptr);
    EXPECT_NE(card.RenderPool(), Rack->LivePool());
    EXPECT_EQ(card.RenderPool()->Threads(), threads);
    Rack->EndOfflineRender();
    EXPECT_EQ(card.RenderPool(), Rack->LivePool());
  }
  SetOfflineRenderThreads(0);
}

// After a period's last slice the live pool's threads spin no longer, unless
// the sequencer has said a chord is due: then until the chord.
TEST_F(GMParallelRender, APeriodsEndSettlesTheLivePoolUnlessAChordIsDue) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  AddGM();
  TWorkerPool* pool = Rack->LivePool();
  if (!pool) GTEST_SKIP() << "no live pool on a machine of fewer than four cores";
  pool->Rouse(0, milliseconds(50));  // as a period's first slice does
  Rack->LivePeriodDone();
  EXPECT_LE(pool->SpinDeadline(), steady_clock::now());
  Rack->ExpectChord(5.0);
  const auto chord = steady_clock::now() + milliseconds(5);
  pool->Rouse(0, milliseconds(50));
  Rack->LivePeriodDone();
  EXPECT_GE(pool->SpinDeadline(), chord);
  EXPECT_LT(pool->SpinDeadline(), steady_clock::now() + milliseconds(10)) << "the chord's time and a margin only";
}

// Live play on a pool (the rack's own, or one of three threads where the
// machine has too few cores for it) gives the samples of one thread to the
// bit, with the starts of each chord shared out, and with the voices of the
// dense blocks shared too once the sound card's callback says where each
// slice lies in its period (periods of one slice, or of two as a device of
// 64 frames at 44.1 kHz asks); the workers count as real-time threads there
// (a checking build stops at an allocation).
TEST_F(GMParallelRender, LivePlayOnAPoolRendersTheSameSamples) {
  int32_t sharedBlocks = 0;
  // periodSlices: the slices of each period the callback tells of (0: no word).
  auto renderLive = [&](bool pooled, int32_t liveShare, int periodSlices = 0) {
    Engine->SetSynth(nullptr);
    Rack = std::make_unique<TSynth>();
    Rack->Init();
    Rack->SetSamplerEngine(Engine.get());
    Rack->CpuGuard.SetEnabled(false);
    Engine->SetSynth(Rack.get());
    TMusicThrummer& card = AddGM();
    {
      TAudioLockGuard lock;
      card.SetSongVoices(256);
    }
    std::unique_ptr<TWorkerPool> own;
    if (!pooled) {
      card.SetRenderPool(nullptr);
    } else {
      TWorkerPool* pool = Rack->LivePool();
      if (!pool) pool = (own = std::make_unique<TWorkerPool>(3)).get();
      if (liveShare > 0 || own) card.SetRenderPool(pool, 1, std::max(liveShare, 1), true);
    }
    std::function<void(int)> place;
    if (periodSlices > 0)
      place = [&, periodSlices](int ms) {
        const int32_t slice = ms % periodSlices;
        if (card.RenderPool() != Rack->LivePool()) {
          card.ShareLiveBlock(slice == 0);
          return;
        }
        // The period before ended with the slice before this one.
        if (slice == 0 && ms > 0) Rack->LivePeriodDone();
        Rack->LivePeriodSlice(slice);
      };
    std::vector<float> out = Play(card, DenseEvents(), 1500, -1, place);
    sharedBlocks = card.SharedLiveBlocks();
    card.SetRenderPool(nullptr);
    return out;
  };
  const std::vector<float> one = renderLive(false, 0);
  double peak = 0;
  for (float v : one) peak = std::max(peak, static_cast<double>(std::fabs(v)));
  ASSERT_GT(peak, 0.01) << "the song sounds";
  for (int32_t liveShare : {1, 0}) {  // every start shared; the rack's own share
    for (int periodSlices : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "share " << liveShare << ", periods of " << periodSlices << " slices");
      const std::vector<float> many = renderLive(true, liveShare, periodSlices);
      ASSERT_EQ(many.size(), one.size());
      EXPECT_EQ(FirstDifference(one, many), one.size()) << "first differing value";
      if (periodSlices > 0) {
        EXPECT_GT(sharedBlocks, 100) << "the song's dense blocks went to the pool";
      } else {
        EXPECT_EQ(sharedBlocks, 0) << "without a word from the callback the voices stay on its thread";
      }
    }
  }
}

}  // namespace
