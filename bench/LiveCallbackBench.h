// What the live benchmarks share (live_playback, window_playing): the dense
// 16-channel song of bench/export_vs_fluidsynth written as a MIDI file, the
// device callback of a sound card driven at real-time pace on a thread of its
// own, its times as shares of the buffer period, and counters of what the
// audio-side threads do that they must not (allocate, wait for a lock, open a
// file). Included by one source file of each program: the counters replace
// the C library's entries in that program.
#pragma once

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/Project.h"
#include "base/CodePages.h"
#include "base/RealTime.h"
#include "cards/registry/CardRegistry.h"
#include "engine/AudioLock.h"
#include "engine/CallbackLists.h"
#include "engine/SilentAudioDriver.h"
#include "engine/SoundEngine.h"
#include "rack/MidiImportToCards.h"
#include "rack/Synth.h"
#include "sampler/SamplerEngine.h"
#include "song/RackLinks.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"

namespace livebench {

// Adds to `into` the calling thread's holds of the audio lock while `work`
// runs; answers the longest of them.
template <class F>
int64_t AddHolds(TAudioLockHolds& into, F&& work) {
  ResetThisThreadAudioLockHolds();
  work();
  const TAudioLockHolds h = ThisThreadAudioLockHolds();
  into.Holds += h.Holds;
  into.TotalNs += h.TotalNs;
  into.LongestNs = std::max(into.LongestNs, h.LongestNs);
  return h.LongestNs;
}

// ---- what the audio-side threads do that they must not -------------------------------------

// Calls made inside a real-time scope (the device callback, the timer tick);
// counted once Counting is set, after the start-up.
struct TRealTimeCounts {
  std::atomic<uint64_t> Allocations{0}, Frees{0}, LockWaits{0}, ReEntries{0}, FileOpens{0};
};
inline TRealTimeCounts g_counts;
inline std::atomic<bool> g_counting{false};

// Where the first call of each kind came from, printed at the end (FirstCallsText).
struct TFirstCall {
  const char* What;
  std::atomic<bool> Taken{false};
  void* Frames[24] = {};
  int Depth = 0;
};
inline TFirstCall g_firstAllocation{"allocation"}, g_firstLockWait{"lock wait"}, g_firstFileOpen{"file open"};
inline thread_local bool t_tracing = false;
inline void NoteFirst(TFirstCall& c) {
  if (t_tracing || c.Taken.exchange(true)) return;
  t_tracing = true;
  c.Depth = backtrace(c.Frames, 24);
  t_tracing = false;
}
inline void Count(std::atomic<uint64_t>& n, TFirstCall& c) {
  ++n;
  NoteFirst(c);
}
// The stacks of the first calls on stderr.
inline void PrintFirstCalls() {
  for (TFirstCall* c : {&g_firstAllocation, &g_firstLockWait, &g_firstFileOpen}) {
    if (c->Depth <= 0) continue;
    std::fprintf(stderr, "the first %s on an audio-side thread:\n", c->What);
    backtrace_symbols_fd(c->Frames, c->Depth, 2);
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers own the allocator: the counters are left out there (the
// checking build aborts on an allocation inside a real-time scope anyway).
constexpr bool kCountersBuilt = false;
#else
constexpr bool kCountersBuilt = true;
inline bool Watched() { return g_counting.load(std::memory_order_relaxed) && IsRealTimeThread(); }
#endif

inline double NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}
inline double ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// ---- the dense song ----------------------------------------------------------------------------

// The dense song of bench/export_vs_fluidsynth, seconds long: 16 channels of
// three-note chords each held across the next step, drums on channel 10.
inline std::vector<uint8_t> DenseSongMidi(int seconds) {
  constexpr int beat = 480, step = beat;
  const int programs[16] = {0, 48, 19, 52, 89, 4, 40, 56, 61, 0, 24, 33, 71, 91, 95, 49};
  const int roots[16] = {60, 55, 48, 67, 62, 64, 72, 57, 53, 0, 59, 43, 69, 50, 65, 58};
  const int triads[5][3] = {{0, 4, 7}, {0, 3, 7}, {0, 5, 9}, {0, 4, 9}, {0, 3, 8}};
  const int walk[8] = {0, 5, 3, 7, 2, 9, 4, 10};
  const int steps = seconds * 2;
  std::vector<uint8_t> out;
  auto put32 = [&](std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
  };
  auto chunk = [&](const char* id, const std::vector<uint8_t>& body) {
    out.insert(out.end(), id, id + 4);
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
  };
  chunk("MThd", {0, 1, 0, 17, beat >> 8, beat & 0xFF});
  chunk("MTrk", {0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x2F, 0});
  struct TEvent {
    int Time;
    bool On;  // at one time, note-ons after everything else (as the script sorts)
    uint8_t Bytes[3];
  };
  for (int c = 0; c < 16; ++c) {
    std::vector<TEvent> ev;
    const auto ch = static_cast<uint8_t>(c);
    if (c != 9) ev.push_back({0, false, {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(programs[c]), 0}});
    ev.push_back({0, false, {static_cast<uint8_t>(0xB0 | ch), 7, static_cast<uint8_t>(80 + (c % 4) * 12)}});
    ev.push_back({0, false, {static_cast<uint8_t>(0xB0 | ch), 10, static_cast<uint8_t>(8 + (c * 53) % 112)}});
    auto note = [&](int t, int key, int vel, int length) {
      ev.push_back({t, true, {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(key), static_cast<uint8_t>(vel)}});
      ev.push_back({t + length, false, {static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(key), 0}});
    };
    for (int s = 0; s < steps; ++s) {
      const int t = s * step, vel = 50 + (s * 17 + c * 11) % 70;
      if (c == 9) {
        const std::pair<int, bool> drums[4] = {{36, s % 2 == 0}, {38, s % 2 == 1}, {42, true}, {46, s % 4 == 3}};
        for (const auto& [key, on] : drums)
          if (on) note(t, key, vel, beat / 4);
        continue;
      }
      const int root = roots[c] + walk[(s + c) % 8] - 5;
      for (int d : triads[(s + c) % 5]) note(t, root + d, vel, 2 * step + 90);
    }
    std::stable_sort(ev.begin(), ev.end(),
                     [](const TEvent& a, const TEvent& b) { return a.Time != b.Time ? a.Time < b.Time : !a.On && b.On; });
    std::vector<uint8_t> body;
    int last = 0;
    for (const TEvent& e : ev) {
      uint32_t delta = static_cast<uint32_t>(e.Time - last), buffer = delta & 0x7F;
      last = e.Time;
      while ((delta >>= 7) != 0) buffer = (buffer << 8) | 0x80 | (delta & 0x7F);
      for (;; buffer >>= 8) {
        body.push_back(static_cast<uint8_t>(buffer));
        if (!(buffer & 0x80)) break;
      }
      const int size = (e.Bytes[0] & 0xF0) == 0xC0 ? 2 : 3;
      body.insert(body.end(), e.Bytes, e.Bytes + size);
    }
    body.insert(body.end(), {0, 0xFF, 0x2F, 0});
    chunk("MTrk", body);
  }
  return out;
}

// ---- the device callback -----------------------------------------------------------------------

// One configuration's callbacks: each one's time (wake-up to done) and the
// thread's CPU time in it, as shares of the period.
struct TCallbackFigures {
  int Frames = 0, Rate = 0;
  double Seconds = 0, PeriodMs = 0;
  size_t Callbacks = 0;
  double Median = 0, P999 = 0, Worst = 0, WorstCpu = 0, WorstWakeMs = 0;
  uint64_t Late = 0;            // done after its period had ended
  uint64_t SilentSlices = 0;    // slices the engine rendered as silence (audio lock busy)
  TBriefAudioLockFigures Brief;  // the callback's waits for a short hold, and whom it gave up behind
  uint64_t Allocations = 0, Frees = 0, LockWaits = 0, ReEntries = 0, FileOpens = 0;
  // Page faults taken in callbacks, and in the worst one; times the callback
  // thread was put off its core by the system.
  uint64_t Faults = 0, WorstFaults = 0, Preempted = 0;
  double WorstAtS = 0;  // when the worst callback came, from the first one
  double First = 0;     // the first callback (a song's start), as a share of the period
  bool Fifo = false;
};

// What the device's callback does: whole slices until the period of `frames`
// is covered, each told its place among them; `pending` carries what the
// last slice rendered beyond it. Answers the slices rendered. Out of line,
// so that a profiler or cache simulator counts a callback as one call.
[[gnu::noinline]] inline int DeviceCallback(TSPSilentAudioDriver& device, TSPOutputRequest& request, int frames,
                                            int64_t& pending) {
  const int64_t perSlice = request.ValuesPerSlice / 2;
  pending += frames;
  request.PeriodSlices = PeriodSlicesFor(pending, perSlice);
  for (request.PeriodSlice = 0; pending > 0; ++request.PeriodSlice) {
    device.RequestOutput(&request);
    pending -= perSlice;
  }
  return request.PeriodSlice;
}

// Plays the engine's silent output device as a sound card does: every period
// of `frames` frames the callback renders whole 1-ms slices until the period
// is covered (what the ALSA/PulseAudio/JACK device does), on a thread of its
// own that wakes at the period's start. The engine's own device thread rests
// meanwhile; its timer thread runs as in the program.
class TDeviceClock {
 public:
  TDeviceClock(int frames, int rate) : Frames_(frames), Rate_(rate) {}
  // The same clock and priority with work() in place of the engine's slices
  // (the machine's floor: what any callback of that cost meets here).
  TDeviceClock(int frames, int rate, std::function<void()> work) : Frames_(frames), Rate_(rate), Work_(std::move(work)) {}
  ~TDeviceClock() { Finish(); }
  TDeviceClock(const TDeviceClock&) = delete;
  TDeviceClock& operator=(const TDeviceClock&) = delete;

  // Starts the callback thread for at most seconds of callbacks; false when
  // the engine is not on the silent device.
  bool Start(double seconds) {
    F_ = TCallbackFigures{};
    F_.Frames = Frames_;
    F_.Rate = Rate_;
    F_.PeriodMs = 1000.0 * Frames_ / Rate_;
    Device_ = SoundEngine ? dynamic_cast<TSPSilentAudioDriver*>(SoundEngine->AudioDriver.get()) : nullptr;
    if (!Device_) {
      std::fprintf(stderr, "live bench: the engine is not on the silent device\n");
      return false;
    }
    Device_->StopOutput();
    const size_t expected = static_cast<size_t>(seconds * Rate_ / Frames_) + 16;
    Wall_.assign(expected, 0.0f);
    Cpu_.assign(expected, 0.0f);
    Wake_.assign(expected, 0.0f);
    Faults_.assign(expected, 0);
    Woke_.assign(expected, 0.0);
    Preempted_ = 0;
    Slice_.assign(static_cast<size_t>(2 * (Rate_ / 1000)), 0.0f);
    SilentBefore_ = SoundEngine->AudioSources.DropoutCount.load();
    ResetBriefAudioLockFigures();
    A0_ = g_counts.Allocations;
    F0_ = g_counts.Frees;
    L0_ = g_counts.LockWaits;
    R0_ = g_counts.ReEntries;
    O0_ = g_counts.FileOpens;
    Stop_.store(false);
    Count_ = 0;
    Late_ = 0;
    Began_ = NowNs();
    Thread_ = std::thread([this, expected] { ThreadMain(expected); });
    return true;
  }

  // Stops the callbacks; their figures.
  TCallbackFigures Finish() {
    if (!Thread_.joinable()) return F_;
    Stop_.store(true);
    Thread_.join();
    TCallbackFigures& f = F_;
    f.Seconds = (NowNs() - Began_) / 1e9;
    f.Callbacks = Count_;
    f.Late = Late_;
    f.SilentSlices = SoundEngine->AudioSources.DropoutCount.load() - SilentBefore_;
    f.Brief = BriefAudioLockFigures();
    f.Allocations = g_counts.Allocations - A0_;
    f.Frees = g_counts.Frees - F0_;
    f.LockWaits = g_counts.LockWaits - L0_;
    f.ReEntries = g_counts.ReEntries - R0_;
    f.FileOpens = g_counts.FileOpens - O0_;
    if (Count_ == 0) return f;
    const double period = f.PeriodMs * 1e6;
    std::vector<float> w(Wall_.begin(), Wall_.begin() + static_cast<std::ptrdiff_t>(Count_));
    std::sort(w.begin(), w.end());
    f.Median = w[w.size() / 2] / period;
    f.P999 = w[std::min(w.size() - 1, static_cast<size_t>(static_cast<double>(w.size()) * 0.999))] / period;
    f.Worst = w.back() / period;
    f.WorstCpu = *std::max_element(Cpu_.begin(), Cpu_.begin() + static_cast<std::ptrdiff_t>(Count_)) / period;
    f.WorstWakeMs = *std::max_element(Wake_.begin(), Wake_.begin() + static_cast<std::ptrdiff_t>(Count_)) / 1e6;
    const auto worst = std::max_element(Wall_.begin(), Wall_.begin() + static_cast<std::ptrdiff_t>(Count_)) - Wall_.begin();
    f.WorstFaults = Faults_[static_cast<size_t>(worst)];
    f.WorstAtS = (Woke_[static_cast<size_t>(worst)] - Woke_[0]) / 1e9;
    f.First = Wall_[0] / period;
    for (size_t i = 0; i < Count_; ++i) f.Faults += Faults_[i];
    f.Preempted = Preempted_;
    // Each callback's wake-up and end (CLOCK_MONOTONIC, ns) appended to the
    // file, to pick a profiler's samples of the slow ones (perf record -k mono).
    if (const char* dump = std::getenv("LIVEBENCH_CALLBACK_TIMES"))
      if (FILE* out = std::fopen(dump, "a")) {
        for (size_t i = 0; i < Count_; ++i)
          std::fprintf(out, "%.0f %.0f\n", Woke_[i], Woke_[i] + Wall_[i]);
        std::fclose(out);
      }
    return f;
  }

  // Runs for seconds, calling between() on the calling thread every
  // betweenMs until the end; answers the figures.
  template <class TBetween>
  TCallbackFigures Run(double seconds, int betweenMs, TBetween&& between) {
    if (!Start(seconds)) return F_;
    const double end = NowNs() + seconds * 1e9;
    while (NowNs() < end) {
      between();
      timespec pause{0, static_cast<long>(betweenMs) * 1000000L};
      nanosleep(&pause, nullptr);
    }
    return Finish();
  }

 private:
  void ThreadMain(size_t capacity) {
    TSPSilentAudioDriver& device = *Device_;
    // A sound card's callback thread runs at real-time priority when it may.
    sched_param p{};
    p.sched_priority = 70;
    F_.Fifo = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
    MapThreadStack();  // as the program's device threads do before their first block
    TSPOutputRequest request;
    request.Buffer = Slice_.data();
    request.ValuesPerSlice = static_cast<int32_t>(Slice_.size());
    request.SliceCount = 1;
    request.Format = &device.Format;
    const double period = 1e9 * Frames_ / Rate_;
    int64_t pending = 0;
    double start = NowNs();
    while (!Stop_.load(std::memory_order_relaxed) && Count_ < capacity) {
      rusage before{};
      getrusage(RUSAGE_THREAD, &before);
      const double woke = NowNs(), cpu = ThreadCpuNs();
      if (Work_) {
        Work_();
      } else {
        DeviceCallback(device, request, Frames_, pending);
      }
      const double done = NowNs();
      rusage after{};
      getrusage(RUSAGE_THREAD, &after);
      Faults_[Count_] = static_cast<uint32_t>((after.ru_minflt - before.ru_minflt) + (after.ru_majflt - before.ru_majflt));
      Preempted_ += static_cast<uint64_t>(after.ru_nivcsw - before.ru_nivcsw);
      Wall_[Count_] = static_cast<float>(done - woke);
      Cpu_[Count_] = static_cast<float>(ThreadCpuNs() - cpu);
      Wake_[Count_] = static_cast<float>(woke - start);
      Woke_[Count_] = woke;
      ++Count_;
      start += period;
      if (done > start) {
        // An underrun: the device plays on from the next period.
        ++Late_;
        start = done;
      }
      const auto ns = static_cast<int64_t>(start);
      timespec next{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
      }
    }
  }

  int Frames_, Rate_;
  std::function<void()> Work_;
  TSPSilentAudioDriver* Device_ = nullptr;
  TCallbackFigures F_;
  std::vector<float> Wall_, Cpu_, Wake_, Slice_;
  std::vector<uint32_t> Faults_;
  uint64_t Preempted_ = 0;
  std::thread Thread_;
  std::atomic<bool> Stop_{false};
  size_t Count_ = 0;
  uint64_t Late_ = 0, SilentBefore_ = 0, A0_ = 0, F0_ = 0, L0_ = 0, R0_ = 0, O0_ = 0;
  double Began_ = 0;
  std::vector<double> Woke_;
};

// The engine as the sequencer sees it on a sound card: the silent device
// keeps the song's clock on the engine's timer thread, a sound card in the
// callback (the rack's clock hook); this link says "a card" for the scope, so
// the song plays through the callback as on ALSA, PulseAudio or JACK.
class TSoundCardClock : public TSequencerEngineLink {
 public:
  explicit TSoundCardClock(TSequencer& seq) : Inner_(SequencerEngine()), Seq_(seq) {
    SetSequencerEngine(this);
    Seq_.RemoveClock();
    Seq_.InstallClock();
  }
  ~TSoundCardClock() override {
    Seq_.RemoveClock();
    SetSequencerEngine(&Inner_);
    Seq_.InstallClock();
  }
  TSoundCardClock(const TSoundCardClock&) = delete;
  TSoundCardClock& operator=(const TSoundCardClock&) = delete;
  void SendMidi(int32_t port, uint32_t message) override { Inner_.SendMidi(port, message); }
  int32_t OutputLatencyMs() override { return Inner_.OutputLatencyMs(); }
  int32_t InputLatencyMs() override { return Inner_.InputLatencyMs(); }
  int32_t AudioInputCount() override { return Inner_.AudioInputCount(); }
  bool AudioEnabled() override { return true; }
  int32_t AddTimerCallback(void (*routine)(void*, uint32_t), void* object) override {
    return Inner_.AddTimerCallback(routine, object);
  }
  void RemoveTimerCallback(int32_t id) override { Inner_.RemoveTimerCallback(id); }

 private:
  TSequencerEngineLink& Inner_;
  TSequencer& Seq_;
};

// The song on the program's first project: its rack, the General MIDI card
// the tracks play on, and the effect cards after it.
struct TSetup {
  TSequencer* Seq = nullptr;
  TSynth* Rack = nullptr;
  int32_t Gm = -1;
  std::vector<int32_t> Effects;
};

// The dense song (seconds long) opened into the project's sequencer and put
// on one General MIDI card playing soundFont, as zarvo-batch render does.
inline bool LoadDenseSong(TCustomDeltaProject& project, int seconds, const std::string& soundFont, TSetup& s) {
  s.Seq = project.Sequencer();
  s.Rack = dynamic_cast<TSynth*>(project.Synth());
  auto* sampler = dynamic_cast<TSamplerEngine*>(project.SamplerEngine());
  if (!s.Seq || !s.Rack || !s.Rack->MasterSlot) return false;
  const std::string mid = "/tmp/zarvo-live-" + std::to_string(::getpid()) + ".mid";
  {
    const std::vector<uint8_t> bytes = DenseSongMidi(seconds);
    FILE* f = std::fopen(mid.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) return false;
  }
  // The window's import would ask how to put the tracks on cards: the
  // conversion below answers as zarvo-batch render does.
  auto imported = std::move(s.Seq->OnMidiImported);
  s.Seq->OnMidiImported = nullptr;
  TSongFileData kept;
  OpenSequencerSongFile(mid, *s.Seq, kept);
  s.Seq->OnMidiImported = std::move(imported);
  std::remove(mid.c_str());
  PutTracksOnGmCard(*s.Seq, *s.Rack, sampler, soundFont);
  for (int i = 0; s.Seq->Tracks && i < s.Seq->Tracks->Count(); ++i)
    if (const TSequencerTrack* t = s.Seq->Tracks->GetTrack(i); t && t->OutputCard) s.Gm = t->OutputCard->CardId();
  return s.Gm >= 0;
}

// gm -> reverb -> chorus -> equaliser -> delay -> master, as the rack window wires them.
inline bool AddMasterEffects(TSetup& s) {
  TSynth& rack = *s.Rack;
  int32_t from = s.Gm;
  {
    TAudioLockGuard lock;
    rack.DisconnectCards(s.Gm, 0, rack.MasterSlot->Id, 0, 0);
  }
  for (const char* unit : {"FXFreeverb1", "FXChorus1", "FXEqualizer1", "FXDelay2"}) {
    const TCardEntry* e = FindRegisteredCard(unit);
    const int32_t id = rack.NewCardId();
    TAudioLockGuard lock;
    if (!e || !rack.AddSynthCard(e->ModuleId, 1, 200 + 40 * static_cast<int32_t>(s.Effects.size()), id, false)) {
      std::fprintf(stderr, "live bench: the card %s could not be made\n", unit);
      return false;
    }
    rack.ConnectCards(from, 0, id, 0, 0, false);
    s.Effects.push_back(id);
    from = id;
  }
  TAudioLockGuard lock;
  rack.ConnectCards(from, 0, rack.MasterSlot->Id, 0, 0, false);
  return true;
}

inline void PrintFigures(const char* what, const TCallbackFigures& f) {
  std::printf(
      "%-34s %3d frames %5d Hz %6.1f s %7zu callbacks | median %5.1f %% 99.9th %5.1f %% worst %6.1f %% (CPU %5.1f %%) "
      "of %.3f ms | late %llu | silent slices %llu | wake-up worst %.2f ms%s\n",
      what, f.Frames, f.Rate, f.Seconds, f.Callbacks, 100 * f.Median, 100 * f.P999, 100 * f.Worst, 100 * f.WorstCpu,
      f.PeriodMs, static_cast<unsigned long long>(f.Late), static_cast<unsigned long long>(f.SilentSlices),
      f.WorstWakeMs, f.Fifo ? "" : " (normal priority)");
  std::printf("%-34s the first callback %.1f %%; page faults in callbacks %llu (the worst callback %llu, %.3f s in), "
              "put off the core %llu times\n",
              "", 100 * f.First, static_cast<unsigned long long>(f.Faults), static_cast<unsigned long long>(f.WorstFaults),
              f.WorstAtS, static_cast<unsigned long long>(f.Preempted));
  std::printf("%-34s the lock's short holds waited out %llu of %llu (the longest %.1f us); gave up behind an "
              "audio-side thread %llu, another thread %llu\n", "",
              static_cast<unsigned long long>(f.Brief.Won), static_cast<unsigned long long>(f.Brief.Waits),
              f.Brief.LongestNs / 1000.0, static_cast<unsigned long long>(f.Brief.BusyBehindRealTime),
              static_cast<unsigned long long>(f.Brief.BusyBehindOther));
  if (kCountersBuilt)
    std::printf("%-34s audio-side threads: %llu allocations, %llu frees, %llu lock waits, %llu file opens "
                "(and %llu re-entries of a lock the thread holds)\n", "",
                static_cast<unsigned long long>(f.Allocations), static_cast<unsigned long long>(f.Frees),
                static_cast<unsigned long long>(f.LockWaits), static_cast<unsigned long long>(f.FileOpens),
                static_cast<unsigned long long>(f.ReEntries));
  std::fflush(stdout);
}

inline std::string LoadText() {
  double l[3] = {0, 0, 0};
  if (getloadavg(l, 3) != 3) return "?";
  char b[64];
  std::snprintf(b, sizeof b, "%.2f %.2f %.2f", l[0], l[1], l[2]);
  return b;
}

// The CPU time the machine's host gave other guests while this one's cores
// wanted to run (the steal column of /proc/stat, all cores), in seconds; a
// negative value where the system does not say. On a virtual machine a
// callback's thread loses its core meanwhile, and its period with it.
inline double StealSeconds() {
  std::FILE* f = std::fopen("/proc/stat", "r");
  if (!f) return -1.0;
  unsigned long long v[8] = {};
  const int got = std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4],
                              &v[5], &v[6], &v[7]);
  std::fclose(f);
  const long hz = sysconf(_SC_CLK_TCK);
  return got == 8 && hz > 0 ? static_cast<double>(v[7]) / static_cast<double>(hz) : -1.0;
}

// The CPU time this process's threads took so far, in seconds.
inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The steal of a run, and the cores this program took, from its start to the call of Print.
class TStealMeter {
 public:
  TStealMeter() : From_(StealSeconds()), Cpu_(ProcessCpuSeconds()), Began_(std::chrono::steady_clock::now()) {}
  void Print() const {
    const double to = StealSeconds();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Began_).count();
    if (wall <= 0) return;
    std::printf("%-34s this program's threads took %.3f of a core on average\n", "", (ProcessCpuSeconds() - Cpu_) / wall);
    if (From_ < 0 || to < 0) return;
    std::printf("%-34s the host took %.2f CPU-seconds from this machine's cores meanwhile (steal: %.3f of a core on average)\n",
                "", to - From_, (to - From_) / wall);
  }

 private:
  double From_, Cpu_;
  std::chrono::steady_clock::time_point Began_;
};

}  // namespace livebench

// ---- the counters' entries (replace the C library's in this program) --------------------------
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) noexcept {
  if (livebench::Watched()) livebench::Count(livebench::g_counts.Allocations, livebench::g_firstAllocation);
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t s) noexcept {
  if (livebench::Watched()) livebench::Count(livebench::g_counts.Allocations, livebench::g_firstAllocation);
  return __libc_calloc(n, s);
}
void* realloc(void* p, size_t n) noexcept {
  if (livebench::Watched()) livebench::Count(livebench::g_counts.Allocations, livebench::g_firstAllocation);
  return __libc_realloc(p, n);
}
void* memalign(size_t a, size_t n) noexcept {
  if (livebench::Watched()) livebench::Count(livebench::g_counts.Allocations, livebench::g_firstAllocation);
  return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) noexcept {
  if (livebench::Watched()) livebench::Count(livebench::g_counts.Allocations, livebench::g_firstAllocation);
  return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) noexcept {
  if (livebench::Watched()) livebench::Count(livebench::g_counts.Allocations, livebench::g_firstAllocation);
  void* p = __libc_memalign(a, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p) noexcept {
  if (p && livebench::Watched()) ++livebench::g_counts.Frees;
  __libc_free(p);
}

// The library's own entry, looked up at the first call (no guarded static:
// its guard could come back here).
#define LIVEBENCH_NEXT(name)   \
  static decltype(&name) next = nullptr; \
  if (!next) next = reinterpret_cast<decltype(&name)>(dlsym(RTLD_NEXT, #name))
int pthread_mutex_lock(pthread_mutex_t* m) noexcept {
  LIVEBENCH_NEXT(pthread_mutex_lock);
  // A recursive lock entered again by its holder never waits.
  if (livebench::Watched()) {
    static thread_local int tid = 0;  // asked once: a system call each time would weigh on the callback
    if (tid == 0) tid = static_cast<int>(gettid());
    if (m->__data.__owner == tid)
      ++livebench::g_counts.ReEntries;
    else
      livebench::Count(livebench::g_counts.LockWaits, livebench::g_firstLockWait);
  }
  return next(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) noexcept {
  LIVEBENCH_NEXT(pthread_rwlock_rdlock);
  if (livebench::Watched()) livebench::Count(livebench::g_counts.LockWaits, livebench::g_firstLockWait);
  return next(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) noexcept {
  LIVEBENCH_NEXT(pthread_rwlock_wrlock);
  if (livebench::Watched()) livebench::Count(livebench::g_counts.LockWaits, livebench::g_firstLockWait);
  return next(l);
}
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
  LIVEBENCH_NEXT(pthread_cond_wait);
  if (livebench::Watched()) livebench::Count(livebench::g_counts.LockWaits, livebench::g_firstLockWait);
  return next(c, m);
}
#define LIVEBENCH_OPEN(name)                                                  \
  int name(const char* path, int flags, ...) {                               \
    LIVEBENCH_NEXT(name);                                                    \
    if (livebench::Watched()) livebench::Count(livebench::g_counts.FileOpens, livebench::g_firstFileOpen);               \
    va_list a;                                                               \
    va_start(a, flags);                                                      \
    const unsigned mode = va_arg(a, unsigned);                               \
    va_end(a);                                                               \
    return next(path, flags, mode);                                          \
  }
LIVEBENCH_OPEN(open)
LIVEBENCH_OPEN(open64)
int openat(int dir, const char* path, int flags, ...) {
  LIVEBENCH_NEXT(openat);
  if (livebench::Watched()) livebench::Count(livebench::g_counts.FileOpens, livebench::g_firstFileOpen);
  va_list a;
  va_start(a, flags);
  const unsigned mode = va_arg(a, unsigned);
  va_end(a);
  return next(dir, path, flags, mode);
}
FILE* fopen(const char* path, const char* mode) {
  LIVEBENCH_NEXT(fopen);
  if (livebench::Watched()) livebench::Count(livebench::g_counts.FileOpens, livebench::g_firstFileOpen);
  return next(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
  LIVEBENCH_NEXT(fopen64);
  if (livebench::Watched()) livebench::Count(livebench::g_counts.FileOpens, livebench::g_firstFileOpen);
  return next(path, mode);
}
#undef LIVEBENCH_OPEN
#undef LIVEBENCH_NEXT
}  // extern "C"
#endif

namespace livebench {
// Proves the counters see what they count in this build: one of each inside
// a real-time scope. False (said on stderr) when one was missed.
inline bool CountersWork() {
  if (!kCountersBuilt) return true;
  g_counting = true;
  const uint64_t a = g_counts.Allocations, l = g_counts.LockWaits, o = g_counts.FileOpens;
  {
    TRealTimeScope scope("counter self-check");
    void* volatile p = std::malloc(64);
    std::free(p);
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&m);
    pthread_mutex_unlock(&m);
    if (FILE* f = std::fopen("/proc/self/stat", "r")) std::fclose(f);
  }
  const bool ok = g_counts.Allocations > a && g_counts.LockWaits > l && g_counts.FileOpens > o;
  for (TFirstCall* c : {&g_firstAllocation, &g_firstLockWait, &g_firstFileOpen}) {
    c->Depth = 0;
    c->Taken = false;
  }
  if (!ok) std::fprintf(stderr, "live bench: the audio-thread counters do not see their calls in this build\n");
  g_counts.Allocations = g_counts.Frees = g_counts.LockWaits = g_counts.ReEntries = g_counts.FileOpens = 0;
  return ok;
}
}  // namespace livebench
