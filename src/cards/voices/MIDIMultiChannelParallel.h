#pragma once
// The multichannel sampler card's offline and live render hand-over, which
// its own files share: where a chained span's groups stand and the work
// lists, span store and counters of a render on a worker pool.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/WidthTuner.h"
#include "base/WorkerPool.h"
#include "cards/voices/MIDIMultiChannelSynth.h"
#include "sampler/SamplerThreadWork.h"

// Where a group's thread stands in a chained span.
struct TMIDIMultiChannelSynth::TChainCursor {
  int32_t Group = 0, Rendered = 0, Added = 0, Ended = 0;
  int64_t ZoneBlocks = 0;
  std::chrono::steady_clock::duration Rendering{};
};

// The offline render's hand-over: the busy voices of the block in the order
// one thread visits them, and where each one's render stands.
struct TMIDIMultiChannelSynth::TParallelRender {
  // Spans: at most this many blocks (a stretch between two chords of a dense song is often
  // longer than 200, and each span costs the threads a start and an end), and the store the
  // voices' blocks of a span share (8 MB: a chained span's 150 voices a ring of 64 blocks
  // each). Where the voices' rings do not fit they are rendered and mixed in turns, so a
  // span stays long.
  static constexpr size_t kMaxSpanBlocks = 400;
  static constexpr size_t kSpanStoreValues = size_t{1} << 20;
  // The work a thread must get to be woken for it, in zones rendered a block
  // (about a millisecond): below that the hand-over and the sharing of the
  // voices' state between cores cost about what the thread saves, and a light
  // song renders faster on one. Note starts (about 150 microseconds' worth)
  // share at less: each is a thread's own, the bank only read.
  static constexpr int32_t kShareZoneBlocks = 4096;
  static constexpr int32_t kShareStarts = 16;
  // A dense song's span (one whose work gives this many threads their share, or
  // of this many voices or more, as between two close chords) spreads over more
  // threads, down to this part of the share each: the pool wakes once for the
  // whole span, and a chained span ends no sooner than its largest group. A
  // lighter span keeps to the threads its work pays for (a light song's have
  // a few dozen voices at most).
  static constexpr int32_t kSpreadSpanThreads = 4;
  // New voices a live block hands to the pool for their first block (their
  // starts with them): fewer are not worth the pool's wake-up.
  static constexpr int32_t kMinPoolFirstBlocks = 8;
  static constexpr int32_t kDenseSpanVoices = 64;
  static constexpr int32_t kSpreadSpanShareDivisor = 16;
  enum : uint8_t { kOpen, kTaken, kDone };
  TWorkerPool* Pool = nullptr;
  // A live render's pool (the sound card's callback waits for it): its
  // workers use work buffers sized beforehand, never their own.
  bool Live = false;
  // A worker's work buffers for the players it renders.
  void UseWorkerWork(int32_t worker) const {
    if (Live)
      UseLiveSamplerWork(worker);
    else
      UseThreadSamplerWork();
  }
  // The zone blocks and note starts a thread must get to take part (1: it
  // takes part in all it may).
  int32_t ShareZoneBlocks = kShareZoneBlocks, ShareStarts = kShareStarts;
  // The threads that each get at least their share of `work` (1..the pool's).
  int32_t Width(int64_t work, int32_t share) const {
    return static_cast<int32_t>(std::clamp<int64_t>(work / share, 1, Pool->Threads()));
  }
  // The threads of a span of `voices` voices and `work` zone blocks.
  int32_t SpanWidth(int32_t voices, int64_t work) const {
    const int32_t width = Width(work, ShareZoneBlocks);
    if (width < kSpreadSpanThreads && voices < kDenseSpanVoices) return width;
    return Width(work, std::max(ShareZoneBlocks / kSpreadSpanShareDivisor, 1));
  }
  // The width a dense span spreads over, learnt from the spans' times (an
  // offline render's: a live pool is small and has no spans).
  TWidthTuner Tuner;
  // When the span under way began and its work in zone blocks, to tell the
  // tuner once its last block is taken (0: not timed).
  std::chrono::steady_clock::time_point SpanBegan{};
  double SpanWork = 0;
  std::vector<int32_t> Busy;
  // A span's render jobs, the voices sounding the most zones first, so the
  // last jobs to start are short ones and no thread waits long at the end.
  std::vector<int32_t> Order;
  // A voice's state on a cache line of its own: the threads that take voices
  // and the thread that waits for each in turn would pass a shared line around.
  struct alignas(64) TVoiceState {
    std::atomic<uint8_t> Value{kOpen};
  };
  std::unique_ptr<TVoiceState[]> State;
  int32_t Count = 0;
  // Spans rendered ahead, the listed voices (Busy[0..SpanCount)) all at once
  // or in turns: on several threads voice k has its blocks at (k - the turn's
  // first) * SpanStride + b * 2 * frames in its turn's part of SpanStore (the
  // whole, or the halves in turn; one thread stores none); SpanBlocks[k] of
  // them (fewer than SpanLength when its player finished in the last one).
  std::vector<double> SpanStore;
  std::vector<int32_t> SpanBlocks;
  std::vector<uint8_t> SpanEnded;
  // What adding each of the span's voices reads, taken as the span starts.
  std::vector<TVoiceMix> SpanMixOf;
  // The span's voices that end in it, by block, then by place (Ends[EndNext]
  // on are still to be freed), and the blocks the longest one sounds. A
  // voice's ages move on when it ends or at the span's last block.
  std::vector<int32_t> Ends;
  size_t EndNext = 0;
  int32_t SpanSounding = 0;
  // Each block's mix (MixPerFrame values a frame: what SpanTargets lays
  // out) and what it touched.
  std::vector<double> MixStore;
  size_t MixPerFrame = 2;
  bool MixPairs = false, MixSends = false;
  std::array<uint32_t, kMaxSpanBlocks> Touched{};
  size_t SpanStride = 0;
  int32_t SpanCount = 0, SpanLength = 0, SpanNext = 0;
  // A chained span (RunSpanChain): thread g's voices are Busy[GroupFirst[g]
  // .. GroupFirst[g + 1]); GroupMixed[g] counts the blocks it has added.
  std::vector<int32_t> GroupFirst;
  // Each count on a cache line of its own: the next group polls it while the
  // others write theirs, and a shared line would move between all their cores.
  struct alignas(64) TGroupCount {
    std::atomic<int32_t> Mixed{0};
    // The group's voices that ended, in GroupEnds from its first voice on: in
    // the order it added their last blocks (EndsTaken of them freed already).
    std::atomic<int32_t> Ended{0};
    int32_t EndsTaken = 0;
  };
  std::unique_ptr<TGroupCount[]> GroupMixed;
  // Group g is sized for thread g, which takes it when it comes: cores differ
  // (a loaded machine, a processor with cores of two kinds), and a chain is as
  // slow as its slowest group. Each thread's speed, in zones rendered a block
  // a second, as its last chained spans measured it (0 before any); written
  // by that thread only, read between runs.
  std::vector<double> ThreadSpeed;
  // The groups already taken in this run, a bit each.
  alignas(64) std::atomic<uint64_t> GroupsTaken{0};
  // Each group's voices that ended in the span, from its first place on.
  std::vector<int32_t> GroupEnds;
  // A chained span on the pool's own threads (Launched) while this one takes
  // its blocks as they are added: the run's settings, and the blocks some
  // voice sounds in.
  bool Launched = false;
  int32_t ChainRing = 0, ChainFrames = 0, ChainPiece = 0, ChainPieces = 0, ChainAhead = 0, ChainGroups = 0;
  bool ChainSends = false;
  std::array<uint8_t, kMaxSpanBlocks> Sounding{};
  // This thread's group of a launched span, and the time it spent on the
  // rest of the rack meanwhile (what its speed counts besides rendering).
  TChainCursor Head;
  std::chrono::steady_clock::duration Elsewhere{};
  std::chrono::steady_clock::time_point LeftAt{};
  // The quiet blocks from this one, as the render said.
  int32_t Quiet = 0;
  // While the MIDI events of a block are handled: the voices whose players
  // start when they are through (Deferring: the card's queue is being handled).
  // Live, a chord's starts wait for the block's render, which makes each
  // beside the voices that sounded before; the block's end starts any left.
  std::vector<TSamplerCardVoice*> Pending;
  bool Deferring = false;
  // Live: the players started on the pool since the last block's render.
  int32_t FreshStarts = 0;
  // Live (ShareLiveBlock): this block's voices may go to the pool's threads.
  bool ShareBlock = false;
  int32_t SharedBlocks = 0;
  // Voices 0..count - 1 of Busy open for whichever thread takes them.
  void OpenVoices(int32_t count) {
    for (int32_t k = 0; k < count; ++k) State[static_cast<size_t>(k)].Value.store(kOpen, std::memory_order_relaxed);
  }
  // True when this thread is to render voice k: nobody else took it.
  bool Take(int32_t k) {
    uint8_t open = kOpen;
    return State[static_cast<size_t>(k)].Value.compare_exchange_strong(open, kTaken, std::memory_order_acq_rel);
  }
  bool Done(int32_t k) const { return State[static_cast<size_t>(k)].Value.load(std::memory_order_acquire) == kDone; }
};
