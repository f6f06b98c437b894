// The multichannel sampler card's render: each voice's block mixed into its
// output pair and sends, in order or on a worker pool, and the spans of quiet
// blocks rendered ahead (all at once, in turns, or chained thread to thread).
#include "cards/voices/MIDIMultiChannelSynth.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "base/CpuFeatures.h"
#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "base/WorkerPool.h"
#include "cards/voices/DSPSynthVoice.h"
#include "cards/voices/MIDIMultiChannelParallel.h"
#include "cards/voices/SplitAdd.h"
#include "dsp/FilterTypeIndex.h"
#include "engine/AudioLock.h"
#include "engine/CardLevels.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerThreadWork.h"
#include "sampler/VoiceArena.h"

namespace {
// The players write full scale (the sample gain holds the 16-bit step).
constexpr double kSampleScale = 1.0;
// A turn holds at least this many voices a thread.
constexpr size_t kMinTurnVoicesPerThread = 2;
// A chained span keeps each voice's latest blocks in a ring of up to this many
// (at least the second figure, else the span goes in turns); a thread renders
// and adds them in pieces of this part of the ring, of at most the last
// figure's blocks. A thread whose group before it lags (it woke late, or lost
// its core a while) renders on to the ring's end instead of waiting.
constexpr size_t kChainRingBlocks = 64, kMinChainRingBlocks = 8;
constexpr int32_t kChainPieces = 4, kMostChainPieceBlocks = 8;
// Voice blocks a span gives each thread at least.
constexpr size_t kMinSpanWork = 64;
// The mix asks for the block of the voice this many places ahead while it adds one.
constexpr int32_t kMixAhead = 8;
// Render jobs are ordered by the zones a voice sounds, counted up to this many.
constexpr int32_t kMostSpanZones = 4;
// A block's mix: the main pair, then the five more pairs when some channel plays
// there and the six send pairs when the sends are on. The store holds a long span's
// blocks of the main pair; with the others in use spans are shorter.
constexpr size_t kMixPairValuesPerFrame = 2 * static_cast<size_t>(kMultiOutputPairs - 1);
constexpr size_t kMixSendValuesPerFrame = 2 * 6;
constexpr size_t kMixStoreValues = size_t{64} << 10;
// The pieces the rendering thread's own group of a chained span keeps added
// ahead of the block it takes.
constexpr int32_t kHeadLeadPieces = 2;
}  // namespace

// ---- render ---------------------------------------------------------------------------------------------------------

void TMIDIMultiChannelSynth::SetRenderPool(TWorkerPool* pool, size_t spanStoreValues, int32_t shareZoneBlocks,
                                           bool live) {
  std::unique_ptr<TParallelRender> made;
  if (pool) {
    made = std::make_unique<TParallelRender>();
    made->Pool = pool;
    made->Live = live;
    if (shareZoneBlocks > 0) {
      made->ShareZoneBlocks = shareZoneBlocks;
      made->ShareStarts = std::max(1, static_cast<int32_t>(int64_t{shareZoneBlocks} * TParallelRender::kShareStarts /
                                                           TParallelRender::kShareZoneBlocks));
    }
    // Room for every voice the pool may grow to meanwhile.
    made->Busy.resize(static_cast<size_t>(kMultiMaxSongVoices + PoolForVoicesValue(10)));
    made->Order.resize(made->Busy.size());
    made->State = std::make_unique<TParallelRender::TVoiceState[]>(made->Busy.size());
    // Pages are touched only as spans use them; one thread adds each block
    // as it renders it and needs none.
    made->SpanStore.resize(spanStoreValues ? spanStoreValues
                                           : pool->Threads() > 1 ? TParallelRender::kSpanStoreValues : 0);
    made->SpanBlocks.resize(made->Busy.size());
    made->SpanEnded.resize(made->Busy.size());
    made->SpanMixOf.resize(made->Busy.size());
    made->Ends.reserve(made->Busy.size());
    made->MixStore.resize(kMixStoreValues);
    made->GroupFirst.resize(static_cast<size_t>(pool->Threads()) + 1);
    made->GroupMixed = std::make_unique<TParallelRender::TGroupCount[]>(made->GroupFirst.size());
    made->GroupEnds.resize(made->Busy.size());
    made->ThreadSpeed.assign(static_cast<size_t>(pool->Threads()), 0.0);
    if (!live) made->Tuner = TWidthTuner(pool->Threads());
    made->Pending.reserve(made->Busy.size());
  }
  TAudioLockGuard lock;
  if (Parallel_) SettleSpan();
  Parallel_.swap(made);
}

void TMIDIMultiChannelSynth::SettleSpan() {
  // A span left before its last block: the voices' ages as far as it went.
  FinishSpanRun();
  TParallelRender& p = *Parallel_;
  if (p.SpanNext >= p.SpanLength) return;
  const int32_t frames = BlockFrames();
  for (int32_t k = 0; k < p.SpanCount; ++k) {
    const int32_t blocks = p.SpanBlocks[static_cast<size_t>(k)];
    if (p.SpanEnded[static_cast<size_t>(k)] && blocks <= p.SpanNext) continue;  // freed, ages moved on
    AdvanceVoice(*CardVoice(p.Busy[static_cast<size_t>(k)]), std::min(p.SpanNext, blocks) * frames);
  }
  p.SpanCount = p.SpanLength = p.SpanNext = 0;
}

TWorkerPool* TMIDIMultiChannelSynth::RenderPool() const { return Parallel_ ? Parallel_->Pool : nullptr; }

void TMIDIMultiChannelSynth::SetQuietBlocks(int32_t blocks) {
  if (Parallel_) Parallel_->Quiet = std::max(0, blocks);
}

bool TMIDIMultiChannelSynth::MidiInputWired() const {
  for (const auto& port : MidiInputs)
    if (port && (port->WireCount > 0 || !port->Wires.empty())) return true;
  return false;
}

void TMIDIMultiChannelSynth::RenderVoice(TSamplerCardVoice& v, int32_t age, double* out) {
  TDSPSamplerInstr& s = PrepareVoiceBlock(v, age);
  if (out)
    s.RenderBlockInto(out);
  else
    s.RenderBlock();
}

void TMIDIMultiChannelSynth::RenderVoiceAdded(TSamplerCardVoice& v, int32_t age, double* left, double* right,
                                              double gain, double* scratch) {
  PrepareVoiceBlock(v, age).RenderBlockAdded(left, right, gain, scratch);
}

double TMIDIMultiChannelSynth::AgeMs(int32_t age) const {
  return age / static_cast<double>(std::max(1, Context->SamplesPerMs));
}

bool TMIDIMultiChannelSynth::GlidesAt(const TMultiChannel& ch, int32_t age) const {
  return ch.GlideTime > 0 && AgeMs(age) < ch.GlideTime;
}

TDSPSamplerInstr& TMIDIMultiChannelSynth::PrepareVoiceBlock(TSamplerCardVoice& v, int32_t age) {
  TMultiChannel& ch = Channels[static_cast<size_t>(std::clamp<int32_t>(v.Channel, 0, kMultiChannels - 1))];
  double note = v.Key;
  if (GlidesAt(ch, age)) note = v.GlideStartNote + (v.Key - v.GlideStartNote) * AgeMs(age) * ch.GlideRate;
  note += CardTune + ch.BendAmount + ch.Tuning;
  TDSPSamplerInstr& s = v.Sampler;
  s.SetNote(note);
  s.Amplitude = v.VelocityGain;
  return s;
}

TMIDIMultiChannelSynth::TVoiceMix TMIDIMultiChannelSynth::MixOf(const TSamplerCardVoice& v) const {
  const int32_t c = std::clamp<int32_t>(v.Channel, 0, kMultiChannels - 1);
  const int32_t pair = Channels[static_cast<size_t>(c)].OutputPair;
  return {v.GainScale * kSampleScale, c, pair > 0 && pair < static_cast<int32_t>(AudioOutputs.size()) ? pair : 0};
}

uint32_t TMIDIMultiChannelSynth::AddVoice(const TVoiceMix& m, const double* out, int32_t n, bool sends,
                                          const TMixTargets& t) const {
  const double g = m.Gain;
  uint32_t touched = 0;
  if (m.Pair > 0) {
    double* o = t.Pairs[static_cast<size_t>(m.Pair)];
    for (int32_t i = 0; i < 2 * n; ++i) o[i] += out[i] * g;
    touched |= 1u << m.Pair;
  } else {
    voicemix::SplitAdd(out, g, t.Left, t.Right, n);
    touched |= 1u;
  }
  if (sends)
    for (size_t k = 0; k < 6; ++k) {
      const double level = Channels[static_cast<size_t>(m.Channel)].Params.SendLevel[k];
      if (level <= 0 || !SendLeft[k] || !SendRight[k]) continue;
      double* left = t.SendLeft[k];
      double* right = t.SendRight[k];
      for (int32_t i = 0; i < n; ++i) {
        left[i] += out[2 * i] * g * level;
        right[i] += out[2 * i + 1] * g * level;
      }
      touched |= 1u << (8 + k);
    }
  return touched;
}

void TMIDIMultiChannelSynth::AdvanceVoice(TSamplerCardVoice& v, int32_t n) {
  v.Age += n;
  if (v.State == kVoiceReleasing) v.ReleaseAge += n;
}

void TMIDIMultiChannelSynth::VoiceBlockDone(TSamplerCardVoice& v, int32_t n, bool finished) {
  BlockHasSound = true;
  AdvanceVoice(v, n);
  if (finished) {
    EndVoice(v);
    v.Fading = false;
  }
}

void TMIDIMultiChannelSynth::PlayVoice(TSamplerCardVoice& v, int32_t frames, bool sends) {
  v.FirstBlock = false;
  // The voice renders into one small block that is mixed at once and stays
  // in the cache, not into its player's own buffer (lines read, written and
  // written back for every voice).
  if (VoiceBlock_.size() < static_cast<size_t>(2 * std::max(frames, v.Sampler.Context->BlockSize))) {
    RenderVoice(v, v.Age);
    MixBlock(v, frames, sends);
    return;
  }
  double* block = VoiceBlock_.data();
  RenderVoice(v, v.Age, block);
  const TVoiceMix m = MixOf(v);
  AddVoice(m, block, frames, sends, Live_);
  MeterVoice(m, block, frames);
  VoiceBlockDone(v, frames, v.Sampler.NoteState == kSamplerFinished);
}

void TMIDIMultiChannelSynth::RenderBusyVoice(int32_t k) {
  TParallelRender& p = *Parallel_;
  TSamplerCardVoice& v = *CardVoice(p.Busy[static_cast<size_t>(k)]);
  RenderVoice(v, v.Age);
  p.State[static_cast<size_t>(k)].Value.store(TParallelRender::kDone, std::memory_order_release);
}

void TMIDIMultiChannelSynth::RenderAndMixInOrder(int32_t frames, bool sends) {
  if (Parallel_ && Parallel_->Live && RenderFirstBlocksOnPool(frames, sends)) return;
  StartPendingNotes();  // a chord left for a render that did not share it
  // The voices wait two places in a queue: one is rendered only once the two
  // after it are known. Order and sums are those of the plain walk.
  TSamplerCardVoice* queue[2] = {nullptr, nullptr};
  int32_t queued = 0;
  ForEachBusyVoice([&](int32_t vi) {
    TSamplerCardVoice* v = CardVoice(vi);
    v->Sampler.PrefetchPlayer();
    if (queued < 2) {
      queue[queued++] = v;
      return;
    }
    queue[1]->Sampler.PrefetchZones();
    PlayVoice(*queue[0], frames, sends);
    queue[0] = queue[1];
    queue[1] = v;
  });
  for (int32_t k = 0; k < queued; ++k) PlayVoice(*queue[k], frames, sends);
}

bool TMIDIMultiChannelSynth::RenderFirstBlocksOnPool(int32_t frames, bool sends) {
  TParallelRender& p = *Parallel_;
  // Most blocks start no chord: known without a walk over the voices.
  if (std::exchange(p.FreshStarts, 0) < TParallelRender::kMinPoolFirstBlocks) return false;
  if (p.Pool->Threads() < 2 || Voices.size() > p.Busy.size()) return false;
  int32_t count = 0, fresh = 0;
  ForEachBusyVoice([&](int32_t vi) {
    const TSamplerCardVoice& v = *CardVoice(vi);
    if (v.FirstBlock || v.StartPending) p.Order[static_cast<size_t>(fresh++)] = count;
    p.Busy[static_cast<size_t>(count++)] = vi;
  });
  // The pool's threads start the new voices and render their first blocks,
  // each with the state it just made. The voices that sounded before stay on
  // this thread, unless the block is dense enough to share (ShareLiveBlock):
  // then the pool takes them too, from the last one back, once the new ones
  // are all taken.
  const bool share = p.ShareBlock;
  const int32_t width = std::max(p.Width(fresh, p.ShareStarts), share ? p.Width(count, p.ShareZoneBlocks) : 1);
  if (fresh < TParallelRender::kMinPoolFirstBlocks || width < 2) return false;
  int32_t jobs = fresh;
  if (share)
    for (int32_t k = count - 1, f = fresh - 1; k >= 0; --k) {
      if (f >= 0 && p.Order[static_cast<size_t>(f)] == k) {
        --f;
        continue;
      }
      p.Order[static_cast<size_t>(jobs++)] = k;
    }
  p.OpenVoices(count);
  auto renderFresh = [&](int32_t k) {
    TSamplerCardVoice& v = *CardVoice(p.Busy[static_cast<size_t>(k)]);
    if (v.StartPending) StartPendingVoice(v);
    RenderBusyVoice(k);
  };
  // Job j + 1 renders voice Order[j] (the new ones first) unless this thread
  // took it first; job 0 walks every voice in the one-thread order, so the
  // sums are the same to the bit.
  auto job = [&](int32_t index, int32_t worker) {
    if (index > 0) {
      const int32_t k = p.Order[static_cast<size_t>(index - 1)];
      if (!p.Take(k)) return;
      if (worker > 0) p.UseWorkerWork(worker);
      renderFresh(k);
      return;
    }
    int32_t next = 0;      // the next new voice in Order
    int32_t back = fresh;  // new voices from here on in Order are taken
    // The voice to render ahead of the walk, and the next new one from it.
    int32_t ahead = 0, aheadNext = 0;
    // While a thread makes a new voice, this one renders the voices after it
    // that sounded before (shared, those nobody took), each into its own
    // buffer for the walk to add; then the last new voice nobody took.
    auto renderAhead = [&](int32_t from) {
      for (ahead = std::max(ahead, from); ahead < count; ++ahead) {
        while (aheadNext < fresh && p.Order[static_cast<size_t>(aheadNext)] < ahead) ++aheadNext;
        if (aheadNext < fresh && p.Order[static_cast<size_t>(aheadNext)] == ahead) continue;
        if (share && !p.Take(ahead)) continue;
        RenderBusyVoice(ahead++);
        return true;
      }
      while (back > next && !p.Take(p.Order[static_cast<size_t>(back - 1)])) --back;
      if (back <= next) return false;
      renderFresh(p.Order[static_cast<size_t>(--back)]);
      return true;
    };
    for (int32_t k = 0; k < count; ++k) {
      TSamplerCardVoice& v = *CardVoice(p.Busy[static_cast<size_t>(k)]);
      if (next < fresh && p.Order[static_cast<size_t>(next)] == k) {
        ++next;
        // The pool's threads take the new voices in order: this one does the
        // rest first, and the new voice itself only if nobody came for it.
        for (int32_t spins = 0; !p.Done(k);) {
          if (renderAhead(k + 1)) continue;
          if (p.Take(k)) renderFresh(k);
          else if (++spins % 256 == 0) std::this_thread::yield();
        }
        v.FirstBlock = false;
        MixBlock(v, frames, sends);
        continue;
      }
      if (p.Done(k)) {
        MixBlock(v, frames, sends);  // rendered ahead
      } else if (!share || p.Take(k)) {
        PlayVoice(v, frames, sends);
      } else {
        for (int32_t spins = 0; !p.Done(k);)
          if (!renderAhead(k + 1) && ++spins % 256 == 0) std::this_thread::yield();
        MixBlock(v, frames, sends);
      }
    }
  };
  p.Pool->Run(jobs + 1, job, width);
  if (share) ++p.SharedBlocks;
  for (TSamplerCardVoice* v : p.Pending)
    if (v->StartPending) StartPendingVoice(*v);  // none: each is a busy voice, started above
  p.Pending.clear();
  return true;
}

bool TMIDIMultiChannelSynth::RenderAndMixOnPool(int32_t frames, bool sends) {
  TParallelRender& p = *Parallel_;
  if (p.Pool->Threads() < 2 || Voices.size() > p.Busy.size()) return false;
  // Live, a block's voices stay on the callback's thread, where their state
  // is in the cache; a chord's note starts go on the pool (StartPendingNotes).
  // Only when the sound card's callback said where the block lies (ShareLiveBlock).
  if (p.Live && !p.ShareBlock) return false;
  // Too few voices to share even if each sounded the most zones: no pass over them here.
  if (p.Width(int64_t{ActiveVoices} * kMostSpanZones, p.ShareZoneBlocks) < 2) return false;
  int32_t count = 0;
  int64_t zones = 0;
  ForEachBusyVoice([&](int32_t vi) {
    p.Busy[static_cast<size_t>(count++)] = vi;
    zones += std::max(CardVoice(vi)->Sampler.SoundingCount(), 1);
  });
  // A voice costs about a microsecond a block: below a few per thread the
  // hand-over costs more than it saves (the one-thread walk renders them).
  // No wider than the spans have found to pay on this machine.
  const int32_t width = p.Live ? p.Width(zones, p.ShareZoneBlocks) : std::min(p.Width(zones, p.ShareZoneBlocks), p.Tuner.Width());
  if (width < 2 || count < 2 * width) return false;
  p.Count = count;
  p.OpenVoices(count);
  // Job 0, on this thread, mixes the voices in the one-thread order, so the
  // sums are the same to the bit; a voice nobody took yet it renders itself,
  // and while it waits for one a worker renders, it renders the last open one.
  // Job k + 1 renders voice k unless someone took it first.
  auto job = [&](int32_t index, int32_t worker) {
    if (index > 0) {
      if (!p.Take(index - 1)) return;
      if (worker > 0) p.UseWorkerWork(worker);
      RenderBusyVoice(index - 1);
      return;
    }
    int32_t back = count - 1;
    for (int32_t k = 0; k < count; ++k) {
      if (p.Take(k)) {
        RenderBusyVoice(k);
      } else {
        for (int32_t spins = 0; !p.Done(k); ++spins) {
          while (back > k && !p.Take(back)) --back;
          if (back > k) {
            RenderBusyVoice(back--);
            continue;
          }
          if (spins % 256 == 255) std::this_thread::yield();
        }
      }
      TSamplerCardVoice& v = *CardVoice(p.Busy[static_cast<size_t>(k)]);
      v.FirstBlock = false;
      MixBlock(v, frames, sends);
    }
  };
  p.Pool->Run(count + 1, job, width);
  if (p.Live) ++p.SharedBlocks;
  return true;
}

int32_t TMIDIMultiChannelSynth::SharedLiveBlocks() const { return Parallel_ ? Parallel_->SharedBlocks : 0; }

bool TMIDIMultiChannelSynth::ShareLiveBlock(bool periodStart) {
  if (!Parallel_ || !Parallel_->Live) return false;
  TParallelRender& p = *Parallel_;
  // Each busy voice sounds a zone at least.
  p.ShareBlock = p.Pool->Threads() >= 2 && p.Width(ActiveVoices, p.ShareZoneBlocks) >= 2;
  // Each thread joins the block's walk as it gets its core back; the
  // period's later slices find them still spinning.
  constexpr auto kLiveShareSpin = std::chrono::microseconds(300);
  if (periodStart && p.ShareBlock) p.Pool->Rouse(0, kLiveShareSpin);
  return p.ShareBlock;
}

void TMIDIMultiChannelSynth::TimeSpan(int64_t zones) {
  TParallelRender& p = *Parallel_;
  p.SpanWork = static_cast<double>(zones) * p.SpanLength;
  p.SpanBegan = std::chrono::steady_clock::now();
}

void TMIDIMultiChannelSynth::SpanTaken() {
  // From its start until its last block has been through the rest of the
  // rack: the whole of what the width changed.
  TParallelRender& p = *Parallel_;
  if (p.SpanWork <= 0) return;
  p.Tuner.Took(std::chrono::duration<double>(std::chrono::steady_clock::now() - p.SpanBegan).count(), p.SpanWork);
  p.SpanWork = 0;
}

bool TMIDIMultiChannelSynth::StartSpan(int32_t frames) {
  TParallelRender& p = *Parallel_;
  p.SpanCount = p.SpanLength = p.SpanNext = 0;
  p.SpanWork = 0;
  // A wired MIDI input feeds the card from inside the rack, block by block.
  if (p.Quiet < 2 || Voices.size() > p.Busy.size() || PolyphonyChanged || MidiInputWired()) return false;
  int32_t count = 0;
  ForEachBusyVoice([&](int32_t vi) { p.Busy[static_cast<size_t>(count++)] = vi; });
  if (count < 2) return false;
  for (int32_t k = 0; k < count; ++k)
    p.SpanMixOf[static_cast<size_t>(k)] = MixOf(*CardVoice(p.Busy[static_cast<size_t>(k)]));
  const size_t block = 2 * static_cast<size_t>(frames);
  const bool sends = ChanFXMode > 1;
  p.MixPairs = false;
  for (const TMultiChannel& ch : Channels)
    p.MixPairs |= ch.OutputPair > 0 && ch.OutputPair < static_cast<int32_t>(AudioOutputs.size());
  p.MixSends = sends;
  p.MixPerFrame = 2 + (p.MixPairs ? kMixPairValuesPerFrame : 0) + (sends ? kMixSendValuesPerFrame : 0);
  const size_t mixed = p.MixPerFrame * static_cast<size_t>(frames);
  // The threads the span's work pays for: a span too light to share is
  // rendered on this thread alone, as a pool of one renders it.
  const size_t most =
      std::min({static_cast<size_t>(p.Quiet), TParallelRender::kMaxSpanBlocks, p.MixStore.size() / mixed});
  int64_t zones = 0;
  for (int32_t k = 0; k < count; ++k)
    zones += std::max(CardVoice(p.Busy[static_cast<size_t>(k)])->Sampler.SoundingCount(), 1);
  const int32_t wanted = p.SpanWidth(count, zones * static_cast<int64_t>(most));
  const auto threads = static_cast<size_t>(p.Live ? wanted : p.Tuner.Next(wanted));
  if (threads == 1) {
    const size_t length = most;
    if (length < 2 || VoiceBlock_.size() < 2 * static_cast<size_t>(std::max(frames, Context->BlockSize))) return false;
    p.SpanCount = count;
    p.SpanLength = static_cast<int32_t>(length);
    RunSpanAlone(frames, sends);
    return true;
  }
  // Enough voices for the threads, and a ring of blocks for each in the store: chained.
  if (const size_t ring = std::min(kChainRingBlocks, p.SpanStore.size() / (block * static_cast<size_t>(count)));
      ring >= kMinChainRingBlocks && static_cast<size_t>(count) >= 2 * threads) {
    const size_t length =
        std::min({static_cast<size_t>(p.Quiet), TParallelRender::kMaxSpanBlocks, p.MixStore.size() / mixed});
    if (length < 2) return false;
    p.SpanCount = count;
    p.SpanLength = static_cast<int32_t>(length);
    p.SpanStride = block * ring;
    TimeSpan(zones);
    RunSpanChain(static_cast<int32_t>(ring), static_cast<int32_t>(threads), frames, sends);
    return true;
  }
  // The span is as long as all voices fit in the store, or a turn of enough
  // voices for every thread in half of it.
  const size_t turnVoices = std::min(static_cast<size_t>(count), kMinTurnVoicesPerThread * threads);
  const size_t fitting = std::max(p.SpanStore.size() / (block * static_cast<size_t>(count)),
                                  p.SpanStore.size() / (2 * block * turnVoices));
  const size_t length =
      std::min({static_cast<size_t>(p.Quiet), TParallelRender::kMaxSpanBlocks, fitting, p.MixStore.size() / mixed});
  // Where the block-by-block path would wake the pool every block a span is
  // better at any length; below that, only with a few dozen blocks' work a
  // thread does waking the pool save more than it costs.
  if (length < 2 || (static_cast<size_t>(count) < 2 * threads && static_cast<size_t>(count) * length < kMinSpanWork * threads))
    return false;
  const int32_t blocks = static_cast<int32_t>(length);
  p.SpanCount = count;
  p.SpanLength = blocks;
  p.SpanStride = block * length;
  TimeSpan(zones);
  // All voices at once when they fit; else in turns, each half of the store
  // in turn: one run renders a turn into one half while it mixes the turn
  // before from the other, so the short mix jobs fill the end of the long
  // render jobs.
  const size_t fit = p.SpanStore.size() / p.SpanStride;
  const bool all = static_cast<size_t>(count) <= fit;
  const auto turn = static_cast<int32_t>(all ? static_cast<size_t>(count) : std::max<size_t>(fit / 2, 1));
  const int32_t turns = (count + turn - 1) / turn;
  for (int32_t step = 0; step <= turns; ++step)
    RunSpanStep(step < turns ? step * turn : count, turn, (step - 1) * turn, static_cast<int32_t>(threads), frames,
                sends);
  return true;
}

void TMIDIMultiChannelSynth::RunSpanAlone(int32_t frames, bool sends) {
  TParallelRender& p = *Parallel_;
  const int32_t blocks = p.SpanLength;
  // Every block's mix cleared first: the voices that end early leave later
  // blocks to the others.
  for (int32_t b = 0; b < blocks; ++b) SpanMix(b, true, frames);
  // The voices in the one-thread order, each block added as soon as it is
  // rendered, so each block's sum is the same to the bit; the block stays in
  // the cache from its render to its mix.
  double* const block = VoiceBlock_.data();
  // With the main pair alone, a block's targets are block 0's moved on by
  // whole blocks: made once, since making them clears the whole record.
  const bool mainOnly = !p.MixPairs && !p.MixSends;
  const bool straight = mainOnly && !sends;
  const TMixTargets first = SpanMix(0, false, frames);
  const size_t mixed = p.MixPerFrame * static_cast<size_t>(frames);
  auto targets = [&](int32_t b) {
    if (!mainOnly) return SpanMix(b, false, frames);
    TMixTargets t = first;
    t.Left += static_cast<size_t>(b) * mixed;
    t.Right += static_cast<size_t>(b) * mixed;
    return t;
  };
  // A voice whose pitch does not glide in the span reads the same over all its
  // blocks: it goes through them in one call, so that is read once. Its ages
  // only grow, so no glide at the first block means none after.
  auto glides = [&](const TSamplerCardVoice& v) {
    return GlidesAt(Channels[static_cast<size_t>(std::clamp<int32_t>(v.Channel, 0, kMultiChannels - 1))], v.Age);
  };
  for (int32_t k = 0; k < p.SpanCount; ++k) {
    TSamplerCardVoice& v = *CardVoice(p.Busy[static_cast<size_t>(k)]);
    const TVoiceMix& mix = p.SpanMixOf[static_cast<size_t>(k)];
    int32_t b = 0;
    bool ended = false;
    if (straight && v.Sampler.Context->BlockSize == frames && !glides(v)) {
      const TMixTargets t = targets(0);
      b = PrepareVoiceBlock(v, v.Age).RenderBlocksAdded(t.Left, t.Right, mixed, mix.Gain, block, blocks);
      for (int32_t i = 0; i < b; ++i) p.Touched[static_cast<size_t>(i)] |= 1u;
      ended = v.Sampler.NoteState == kSamplerFinished;
    }
    while (b < blocks && !ended) {
      if (b > 0) v.Sampler.StateInCache();
      if (b + 1 < blocks) v.Sampler.NextBlockFollows();
      if (straight && v.Sampler.Context->BlockSize == frames) {
        // With the main pair alone a block adds there only: straight from the player.
        const TMixTargets t = targets(b);
        RenderVoiceAdded(v, v.Age + b * frames, t.Left, t.Right, mix.Gain, block);
        p.Touched[static_cast<size_t>(b)] |= 1u;
      } else {
        RenderVoice(v, v.Age + b * frames, block);
        p.Touched[static_cast<size_t>(b)] |= AddVoice(mix, block, frames, sends, targets(b));
      }
      ended = v.Sampler.NoteState == kSamplerFinished;
      ++b;
    }
    p.SpanBlocks[static_cast<size_t>(k)] = b;
    p.SpanEnded[static_cast<size_t>(k)] = ended;
  }
}

void TMIDIMultiChannelSynth::RunSpanStep(int32_t renderFirst, int32_t turn, int32_t mixFirst, int32_t width,
                                         int32_t frames, bool sends) {
  TParallelRender& p = *Parallel_;
  const int32_t count = p.SpanCount;
  const size_t block = 2 * static_cast<size_t>(frames);
  const int32_t blocks = p.SpanLength;
  // A turn's voices lie in the half of the store its number gives.
  auto storeOf = [&](int32_t first) {
    return p.SpanStore.data() + static_cast<size_t>((first / turn) % 2) * static_cast<size_t>(turn) * p.SpanStride;
  };
  const int32_t renders = std::min(turn, count - renderFirst);
  const int32_t mixes = mixFirst >= 0 ? std::min(turn, count - mixFirst) : 0;
  // One job a voice: its blocks one after another, each rendered as the
  // block-by-block path renders it (with the age it will have then), until
  // the span ends or its player finishes; the voices sounding the most zones first.
  int32_t placed = 0;
  for (int32_t zones = kMostSpanZones; zones >= 0; --zones)
    for (int32_t k = renderFirst; k < renderFirst + renders; ++k) {
      const TSamplerCardVoice& v = *CardVoice(p.Busy[static_cast<size_t>(k)]);
      if (std::min(v.Sampler.SoundingCount(), kMostSpanZones) == zones) p.Order[static_cast<size_t>(placed++)] = k;
    }
  double* const renderStore = renders > 0 ? storeOf(renderFirst) : nullptr;
  const double* const mixStore = mixes > 0 ? storeOf(mixFirst) : nullptr;
  auto render = [&](int32_t job, int32_t worker) {
    if (worker > 0) p.UseWorkerWork(worker);
    const int32_t k = p.Order[static_cast<size_t>(job)];
    TSamplerCardVoice& v = *CardVoice(p.Busy[static_cast<size_t>(k)]);
    double* out = renderStore + static_cast<size_t>(k - renderFirst) * p.SpanStride;
    int32_t b = 0;
    bool ended = false;
    while (b < blocks && !ended) {
      if (b > 0) v.Sampler.StateInCache();
      if (b + 1 < blocks) v.Sampler.NextBlockFollows();
      // Straight into the span's store: the player's own buffer is not touched.
      RenderVoice(v, v.Age + b * frames, out + static_cast<size_t>(b) * block);
      ended = v.Sampler.NoteState == kSamplerFinished;
      ++b;
    }
    p.SpanBlocks[static_cast<size_t>(k)] = b;
    p.SpanEnded[static_cast<size_t>(k)] = ended;
  };
  // One job a block: the turn's voices added in the one-thread order (the
  // first turn from zero) into the block's own outputs, so each sum is the
  // same to the bit.
  auto mix = [&](int32_t b) {
    const TMixTargets t = SpanMix(b, mixFirst == 0, frames);
    uint32_t touched = 0;
    const double* start = mixStore + static_cast<size_t>(b) * block;
    for (int32_t j = 0; j < mixes; ++j) {
      if (j + kMixAhead < mixes) {
        const char* ahead = reinterpret_cast<const char*>(start + static_cast<size_t>(j + kMixAhead) * p.SpanStride);
        for (size_t line = 0; line < block * sizeof(double); line += 64) __builtin_prefetch(ahead + line);
      }
      const int32_t k = mixFirst + j;
      if (b >= p.SpanBlocks[static_cast<size_t>(k)]) continue;  // it ended in an earlier block
      const double* out = start + static_cast<size_t>(j) * p.SpanStride;
      touched |= AddVoice(p.SpanMixOf[static_cast<size_t>(k)], out, frames, sends, t);
    }
    p.Touched[static_cast<size_t>(b)] |= touched;
  };
  auto job = [&](int32_t index, int32_t worker) {
    if (index < renders)
      render(index, worker);
    else
      mix(index - renders);
  };
  p.Pool->Run(std::max(renders, 0) + (mixes > 0 ? blocks : 0), job, width);
}

void TMIDIMultiChannelSynth::RunSpanChain(int32_t ring, int32_t threads, int32_t frames, bool sends) {
  TParallelRender& p = *Parallel_;
  const int32_t count = p.SpanCount;
  // One group of neighbouring voices a thread, its zones in proportion to the
  // thread's speed (alike until measured).
  const int32_t groups = std::min({count, threads, static_cast<int32_t>(p.GroupFirst.size()) - 1});
  auto cost = [&](int32_t k) {
    return int64_t{std::max(CardVoice(p.Busy[static_cast<size_t>(k)])->Sampler.SoundingCount(), 1)};
  };
  int64_t total = 0;
  for (int32_t k = 0; k < count; ++k) total += cost(k);
  double known = 0.0;
  int32_t measured = 0;
  for (int32_t q = 0; q < groups; ++q)
    if (p.ThreadSpeed[static_cast<size_t>(q)] > 0.0) {
      known += p.ThreadSpeed[static_cast<size_t>(q)];
      ++measured;
    }
  const double usual = measured > 0 ? known / measured : 1.0;
  std::array<double, TWorkerPool::kMaxThreads + 1> share{};  // the speeds of threads 0..q - 1
  for (int32_t q = 0; q < groups; ++q) {
    const double speed = p.ThreadSpeed[static_cast<size_t>(q)];
    // A thread is given at least a quarter of the usual share: a speed taken
    // while its core was lent to another process does not starve it for good.
    share[static_cast<size_t>(q) + 1] = share[static_cast<size_t>(q)] + std::max(speed > 0.0 ? speed : usual, usual / 4);
  }
  const double whole = share[static_cast<size_t>(groups)];
  int64_t sum = 0;
  int32_t g = 0;
  p.GroupFirst[0] = 0;
  for (int32_t k = 0; k < count && g + 1 < groups; ++k) {
    sum += cost(k);
    // Each group keeps a voice at least, and leaves one for each group after it.
    if (static_cast<double>(sum) * whole >= static_cast<double>(total) * share[static_cast<size_t>(g) + 1] &&
        count - (k + 1) >= groups - (g + 1))
      p.GroupFirst[static_cast<size_t>(++g)] = k + 1;
  }
  const int32_t used = g + 1;
  p.GroupFirst[static_cast<size_t>(used)] = count;
  for (int32_t q = 0; q < used; ++q) {
    TParallelRender::TGroupCount& c = p.GroupMixed[static_cast<size_t>(q)];
    c.Mixed.store(0, std::memory_order_relaxed);
    c.Ended.store(0, std::memory_order_relaxed);
    c.EndsTaken = 0;
  }
  p.ChainRing = ring;
  p.ChainFrames = frames;
  p.ChainSends = sends;
  p.ChainPiece = std::clamp(ring / kChainPieces, 1, kMostChainPieceBlocks);
  p.ChainPieces = (p.SpanLength + p.ChainPiece - 1) / p.ChainPiece;
  p.ChainAhead = ring / p.ChainPiece;  // pieces a thread may render before it adds them
  p.ChainGroups = used;
  auto job = [](void* card, int32_t, int32_t worker) {
    static_cast<TMIDIMultiChannelSynth*>(card)->RunChainGroup(worker);
  };
  // With a few threads of the pool's own, they render the other groups while
  // this thread takes the span's blocks through the rest of the rack as they
  // come, rendering the first group on the way (Head); its speed then counts
  // the time the rest of the rack takes.
  if (used > 2) {
    p.GroupsTaken.store(1, std::memory_order_relaxed);
    StartChainGroup(p.Head, 0);
    p.Elsewhere = {};
    p.Launched = true;
    auto lead = [](void* card) { static_cast<TMIDIMultiChannelSynth*>(card)->FinishHeadGroup(); };
    p.Pool->Start(used - 1, job, this, lead, used);
    // Whoever else takes the audio lock before the span's last block (to
    // change what the voices read) first lets the run end.
    SetAudioLockSettle([](void* pool) { static_cast<TWorkerPool*>(pool)->Finish(); }, p.Pool);
  } else {
    p.GroupsTaken.store(0, std::memory_order_relaxed);
    p.Pool->Run(used, job, this, used);
  }
}

void TMIDIMultiChannelSynth::RunChainGroup(int32_t worker) {
  TParallelRender& p = *Parallel_;
  if (worker > 0) p.UseWorkerWork(worker);
  // The thread's own group when nobody took it yet, else the first one left
  // (a thread that came late, or one more than the groups).
  const int32_t used = p.ChainGroups;
  int32_t q = worker;
  uint64_t taken = p.GroupsTaken.load(std::memory_order_relaxed);
  for (;;) {
    if (q >= used || (taken >> q & 1u)) q = std::countr_one(taken);
    if (q >= used) return;  // cannot happen: a run has as many jobs as groups
    if (p.GroupsTaken.compare_exchange_weak(taken, taken | uint64_t{1} << q, std::memory_order_relaxed)) break;
  }
  TChainCursor c;
  StartChainGroup(c, q);
  while (c.Added < p.ChainPieces) {
    if (ChainStep(c)) continue;
    // Its ring is full: only the group before lets it on (the first waits for nobody).
    if (q == 0) continue;
    const std::atomic<int32_t>& before = p.GroupMixed[static_cast<size_t>(q) - 1].Mixed;
    const int32_t seen = before.load(std::memory_order_acquire);
    if (seen < std::min((c.Added + 1) * p.ChainPiece, p.SpanLength)) TWorkerPool::WaitWhile(before, seen);
  }
  UpdateThreadSpeed(worker, c.ZoneBlocks, std::chrono::duration<double>(c.Rendering).count());
}

void TMIDIMultiChannelSynth::UpdateThreadSpeed(int32_t worker, int64_t zoneBlocks, double seconds) {
  // The thread's speed moves a quarter of the way to this span's.
  if (seconds <= 0.0 || zoneBlocks <= 0) return;
  double& speed = Parallel_->ThreadSpeed[static_cast<size_t>(worker)];
  const double now = static_cast<double>(zoneBlocks) / seconds;
  speed = speed > 0.0 ? speed + 0.25 * (now - speed) : now;
}

void TMIDIMultiChannelSynth::StartChainGroup(TChainCursor& c, int32_t q) {
  TParallelRender& p = *Parallel_;
  c = TChainCursor{};
  c.Group = q;
  for (int32_t k = p.GroupFirst[static_cast<size_t>(q)]; k < p.GroupFirst[static_cast<size_t>(q) + 1]; ++k) {
    p.SpanBlocks[static_cast<size_t>(k)] = 0;
    p.SpanEnded[static_cast<size_t>(k)] = false;
  }
}

bool TMIDIMultiChannelSynth::ChainStep(TChainCursor& c) {
  // A group's thread renders its voices a piece of blocks at a time, each
  // voice through the piece (its state stays in the cache), into each voice's
  // ring; it adds a piece onto the sum of the groups before it once the group
  // before has added its own. So every sum is made in the one-thread order,
  // each voice's blocks are read from the cache of the thread that wrote
  // them, and only the sums pass from thread to thread.
  TParallelRender& p = *Parallel_;
  const int32_t q = c.Group;
  const int32_t blocks = p.SpanLength, frames = p.ChainFrames, ring = p.ChainRing, piece = p.ChainPiece;
  const size_t block = 2 * static_cast<size_t>(frames);
  const int32_t first = p.GroupFirst[static_cast<size_t>(q)], end = p.GroupFirst[static_cast<size_t>(q) + 1];
  auto slot = [&](int32_t k, int32_t b) {
    return p.SpanStore.data() + static_cast<size_t>(k) * p.SpanStride + static_cast<size_t>(b % ring) * block;
  };
  const int32_t from = c.Added * piece, to = std::min(from + piece, blocks);
  if (c.Added < c.Rendered &&
      (q == 0 || p.GroupMixed[static_cast<size_t>(q) - 1].Mixed.load(std::memory_order_acquire) >= to)) {
    for (int32_t b = from; b < to; ++b) {
      const TMixTargets t = SpanMix(b, q == 0, frames);
      uint32_t touched = 0;
      bool sounding = false;
      for (int32_t k = first; k < end; ++k) {
        const int32_t sounded = p.SpanBlocks[static_cast<size_t>(k)];
        if (b >= sounded) continue;  // it ended in an earlier block
        touched |= AddVoice(p.SpanMixOf[static_cast<size_t>(k)], slot(k, b), frames, p.ChainSends, t);
        sounding = true;
        if (b + 1 == sounded && p.SpanEnded[static_cast<size_t>(k)])
          p.GroupEnds[static_cast<size_t>(first + c.Ended++)] = k;
      }
      p.Touched[static_cast<size_t>(b)] |= touched;
      p.Sounding[static_cast<size_t>(b)] |= static_cast<uint8_t>(sounding);
    }
    ++c.Added;
    TParallelRender::TGroupCount& mine = p.GroupMixed[static_cast<size_t>(q)];
    mine.Ended.store(c.Ended, std::memory_order_release);
    mine.Mixed.store(to, std::memory_order_release);
    TWorkerPool::Wake(mine.Mixed);
    return true;
  }
  if (c.Rendered >= p.ChainPieces || c.Rendered >= c.Added + p.ChainAhead) return false;
  const int32_t start = c.Rendered * piece, stop = std::min(start + piece, blocks);
  const auto since = std::chrono::steady_clock::now();
  for (int32_t k = first; k < end; ++k) {
    if (p.SpanEnded[static_cast<size_t>(k)]) continue;
    TSamplerCardVoice& v = *CardVoice(p.Busy[static_cast<size_t>(k)]);
    const int32_t zones = std::max(v.Sampler.SoundingCount(), 1);
    for (int32_t b = start; b < stop; ++b) {
      if (b > start) v.Sampler.StateInCache();
      if (b + 1 < stop) v.Sampler.NextBlockFollows();
      RenderVoice(v, v.Age + b * frames, slot(k, b));
      c.ZoneBlocks += zones;
      p.SpanBlocks[static_cast<size_t>(k)] = b + 1;
      if (v.Sampler.NoteState == kSamplerFinished) {
        p.SpanEnded[static_cast<size_t>(k)] = true;
        break;
      }
    }
  }
  c.Rendering += std::chrono::steady_clock::now() - since;
  ++c.Rendered;
  return true;
}

void TMIDIMultiChannelSynth::FinishHeadGroup() {
  // The first group waits for nobody: the others end once it has.
  TParallelRender& p = *Parallel_;
  while (p.Head.Added < p.ChainPieces) ChainStep(p.Head);
}

void TMIDIMultiChannelSynth::FinishSpanRun() {
  if (!Parallel_ || !Parallel_->Launched) return;
  TParallelRender& p = *Parallel_;
  p.Pool->Finish();
  ClearAudioLockSettle(p.Pool);
  p.Launched = false;
  UpdateThreadSpeed(0, p.Head.ZoneBlocks, std::chrono::duration<double>(p.Head.Rendering + p.Elsewhere).count());
  // Blocks still to come are taken as those of a span rendered at once.
  if (p.SpanNext < p.SpanLength) ListSpanEnds();
}

TMIDIMultiChannelSynth::TMixTargets TMIDIMultiChannelSynth::SpanMix(int32_t b, bool first, int32_t frames) {
  TParallelRender& p = *Parallel_;
  const size_t mixed = p.MixPerFrame * static_cast<size_t>(frames);
  double* m = p.MixStore.data() + static_cast<size_t>(b) * mixed;
  if (first) {
    std::memset(m, 0, mixed * sizeof(double));
    p.Touched[static_cast<size_t>(b)] = 0;
    p.Sounding[static_cast<size_t>(b)] = 0;
  }
  return SpanTargets(m, frames, p.MixPairs, p.MixSends);
}

TMIDIMultiChannelSynth::TMixTargets TMIDIMultiChannelSynth::SpanTargets(double* m, int32_t n, bool pairs, bool sends) {
  // The main pair, five interleaved pairs, six send pairs (each group when asked for).
  TMixTargets t;
  t.Left = m;
  t.Right = m + n;
  double* next = m + 2 * n;
  if (pairs)
    for (size_t q = 1; q < static_cast<size_t>(kMultiOutputPairs); ++q, next += 2 * n) t.Pairs[q] = next;
  if (sends)
    for (size_t k = 0; k < 6; ++k, next += 2 * n) {
      t.SendLeft[k] = next;
      t.SendRight[k] = next + n;
    }
  return t;
}

bool TMIDIMultiChannelSynth::MixSpanBlock(int32_t frames, bool sends) {
  (void)sends;  // the span's mix read it
  TParallelRender& p = *Parallel_;
  if (p.SpanNext >= p.SpanLength) {
    if (!StartSpan(frames)) return false;
    if (!p.Launched) ListSpanEnds();
  }
  if (p.Launched) return MixLaunchedBlock(frames);
  const int32_t b = p.SpanNext++;
  CopySpanMix(b, frames);
  if (b < p.SpanSounding) BlockHasSound = true;
  // The voices that end in this block, in the order one thread frees them.
  for (; p.EndNext < p.Ends.size() && p.SpanBlocks[static_cast<size_t>(p.Ends[p.EndNext])] == b + 1; ++p.EndNext)
    VoiceBlockDone(*CardVoice(p.Busy[static_cast<size_t>(p.Ends[p.EndNext])]), (b + 1) * frames, true);
  if (b == p.SpanLength - 1) {
    AdvanceSpanVoices();
    SpanTaken();
  }
  return true;
}

bool TMIDIMultiChannelSynth::MixLaunchedBlock(int32_t frames) {
  TParallelRender& p = *Parallel_;
  const auto came = std::chrono::steady_clock::now();
  if (p.SpanNext > 0) p.Elsewhere += came - p.LeftAt;
  const int32_t b = p.SpanNext++;
  // This thread's group keeps a few pieces ahead of the blocks it takes, so
  // the threads after it have work while it is away in the rest of the rack;
  // it renders on while it waits for the block.
  const TParallelRender::TGroupCount& head = p.GroupMixed[0];
  const TParallelRender::TGroupCount& last = p.GroupMixed[static_cast<size_t>(p.ChainGroups) - 1];
  const int32_t lead = std::min(p.SpanLength, b + 1 + kHeadLeadPieces * p.ChainPiece);
  while (head.Mixed.load(std::memory_order_relaxed) < lead || last.Mixed.load(std::memory_order_acquire) <= b) {
    if (p.Head.Added < p.ChainPieces && ChainStep(p.Head)) continue;
    // Its own group done, it waits for the last one; a group nobody took yet
    // (its thread lost its core, or is slow to wake) this thread renders.
    p.Pool->TakeOpenJobs();
    const int32_t seen = last.Mixed.load(std::memory_order_acquire);
    if (seen <= b) TWorkerPool::WaitWhile(last.Mixed, seen);
  }
  CopySpanMix(b, frames);
  if (p.Sounding[static_cast<size_t>(b)]) BlockHasSound = true;
  // The voices that end in this block, in the order one thread frees them:
  // the groups hold neighbouring voices, in order.
  for (int32_t q = 0; q < p.ChainGroups; ++q) {
    TParallelRender::TGroupCount& c = p.GroupMixed[static_cast<size_t>(q)];
    const int32_t ended = c.Ended.load(std::memory_order_acquire);
    const size_t first = static_cast<size_t>(p.GroupFirst[static_cast<size_t>(q)]);
    for (; c.EndsTaken < ended; ++c.EndsTaken) {
      const int32_t k = p.GroupEnds[first + static_cast<size_t>(c.EndsTaken)];
      if (p.SpanBlocks[static_cast<size_t>(k)] != b + 1) break;
      VoiceBlockDone(*CardVoice(p.Busy[static_cast<size_t>(k)]), (b + 1) * frames, true);
    }
  }
  if (b == p.SpanLength - 1) {
    FinishSpanRun();
    AdvanceSpanVoices();
    SpanTaken();
  }
  p.LeftAt = std::chrono::steady_clock::now();
  return true;
}

void TMIDIMultiChannelSynth::ListSpanEnds() {
  TParallelRender& p = *Parallel_;
  p.Ends.clear();
  p.EndNext = 0;
  p.SpanSounding = 0;
  for (int32_t k = 0; k < p.SpanCount; ++k) {
    const int32_t blocks = p.SpanBlocks[static_cast<size_t>(k)];
    p.SpanSounding = std::max(p.SpanSounding, blocks);
    // One that ended in a block already taken was freed then.
    if (p.SpanEnded[static_cast<size_t>(k)] && blocks > p.SpanNext) p.Ends.push_back(k);
  }
  std::sort(p.Ends.begin(), p.Ends.end(), [&](int32_t x, int32_t y) {
    const int32_t bx = p.SpanBlocks[static_cast<size_t>(x)], by = p.SpanBlocks[static_cast<size_t>(y)];
    return bx < by || (bx == by && x < y);
  });
}

void TMIDIMultiChannelSynth::AdvanceSpanVoices() {
  TParallelRender& p = *Parallel_;
  for (int32_t k = 0; k < p.SpanCount; ++k)
    if (!p.SpanEnded[static_cast<size_t>(k)]) AdvanceVoice(*CardVoice(p.Busy[static_cast<size_t>(k)]), p.SpanLength * BlockFrames());
}

void TMIDIMultiChannelSynth::CopySpanMix(int32_t b, int32_t frames) {
  TParallelRender& p = *Parallel_;
  const size_t n = static_cast<size_t>(frames);
  const TMixTargets m =
      SpanTargets(p.MixStore.data() + static_cast<size_t>(b) * p.MixPerFrame * n, frames, p.MixPairs, p.MixSends);
  const uint32_t touched = p.Touched[static_cast<size_t>(b)];
  // What no voice touched stays as cleared.
  if (touched & 1u) {
    std::memcpy(Live_.Left, m.Left, n * sizeof(double));
    std::memcpy(Live_.Right, m.Right, n * sizeof(double));
  }
  for (size_t q = 1; q < static_cast<size_t>(kMultiOutputPairs); ++q)
    if (touched & (1u << q)) std::memcpy(Live_.Pairs[q], m.Pairs[q], 2 * n * sizeof(double));
  for (size_t k = 0; k < 6; ++k)
    if (touched & (1u << (8 + k))) {
      std::memcpy(Live_.SendLeft[k], m.SendLeft[k], n * sizeof(double));
      std::memcpy(Live_.SendRight[k], m.SendRight[k], n * sizeof(double));
    }
}

void TMIDIMultiChannelSynth::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  if (PolyphonyChanged || NeedsVoiceRebuild()) {  // the voices may be made anew
    StartPendingNotes();
    FinishSpanRun();
  }
  UpdateVoiceCount();
  const int32_t n = BlockFrames();
  for (int32_t i = 0; i < n; ++i) WorkLeft[i] = WorkRight[i] = 0.0;
  for (size_t p = 1; p < AudioOutputs.size(); ++p) {
    double* out = AudioOutputs[p]->OutputSum->OutputBlock();
    for (int32_t i = 0; i < 2 * n; ++i) out[i] = 0.0;
  }
  const bool sends = ChanFXMode > 1;
  if (sends) ClearSendBuffers();
  BlockHasSound = false;
  Live_.Left = WorkLeft;
  Live_.Right = WorkRight;
  for (size_t p = 1; p < AudioOutputs.size() && p < static_cast<size_t>(kMultiOutputPairs); ++p)
    Live_.Pairs[p] = AudioOutputs[p]->OutputSum->OutputBlock();
  Live_.SendLeft = SendLeft;
  Live_.SendRight = SendRight;
  MeterChannels_ = MetersOn;
  if (MeterChannels_) {
    ChannelSquaresLeft_.fill(0.0);
    ChannelSquaresRight_.fill(0.0);
  }
  // A chord's starts left for this block go through the walk in order.
  bool spanned = false;
  if (!Parallel_ || !Parallel_->Pending.empty() ||
      !((spanned = MixSpanBlock(n, sends)) || RenderAndMixOnPool(n, sends)))
    RenderAndMixInOrder(n, sends);
  // A block without a word from the render counts down what it last said.
  if (Parallel_ && Parallel_->Quiet > 0) --Parallel_->Quiet;
  RenderBlock();
  // A span's blocks are mixed ahead, voice by voice on other threads: its
  // channels go unmetered (the strips read the card meanwhile).
  if (MeterChannels_ && !spanned) PublishChannelLevels(n);
  MeterChannels_ = false;
  RenderOutputStage();
}

void TMIDIMultiChannelSynth::PublishChannelLevels(int32_t frames) {
  static_assert(kMultiChannels == kCardLevelChannels);
  PublishCardChannelSquares(RackId, ChannelSquaresLeft_.data(), ChannelSquaresRight_.data(),
                            OutGainOn || LimiterOn ? OutGain : 1.0, frames);
}
