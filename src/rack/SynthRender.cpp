// The rack's render road, taps, record sources and input port buffers.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "audio/Recorders.h"
#include "base/GlobalSettings.h"
#include "base/RealTime.h"
#include "base/WorkerPool.h"
#include "cards/voices/MIDIMultiChannelSynth.h"
#include "engine/AudioLock.h"
#include "engine/EngineClient.h"
#include "rack/DeviceOutputMute.h"
#include "rack/MasterCard.h"
#include "rack/Synth.h"
#include "rack/SynthRecordSources.h"
#include "sampler/SamplerThreadWork.h"
#include "song/xsStreamUtils.h"

namespace {
// The rack the recorders' tap hooks reach (the last one initialised).
TSynth* g_tapRack = nullptr;

int32_t HookAddTap(int32_t sourceId, TSynthTapRoutine routine, void* context) {
  return g_tapRack ? g_tapRack->AddAudioTap(routine, context, sourceId) : 0;
}
void HookRemoveTap(int32_t tapId, TSynthTapRoutine, void*) {
  if (g_tapRack) g_tapRack->RemoveAudioTap(tapId);
}
void ProvideRecordSources(TXRecordSources& sources, void* data) {
  ListRackRecordSources(*static_cast<const TSynth*>(data), sources);
}

// The worker pools of the racks rendering offline now, by rack (GUI thread).
std::vector<std::pair<const TSynth*, std::unique_ptr<TWorkerPool>>>& OfflinePools() {
  static std::vector<std::pair<const TSynth*, std::unique_ptr<TWorkerPool>>> pools;
  return pools;
}

template <class F>
void ForEachGMCard(const std::vector<std::unique_ptr<TSynthCardSlot>>& cards, F&& f) {
  for (const auto& slot : cards)
    if (auto* gm = dynamic_cast<TMIDIMultiChannelSynth*>(slot ? slot->Card() : nullptr)) f(*gm);
}
}  // namespace

void InstallTapHooksFor(TSynth* synth) {
  g_tapRack = synth;
  TSynthTapHooks hooks;
  hooks.AddInputListener = &HookAddTap;
  hooks.RemoveInputListener = &HookRemoveTap;
  SetSynthTapHooks(hooks);
}

void TSynth::InstallRackHooks() { AddRecordSourceProvider(&ProvideRecordSources, this); }

void TSynth::RemoveRackHooks() {
  if (g_tapRack == this) {
    g_tapRack = nullptr;
    ClearSynthTapHooks();
  }
  RemoveRecordSourceProvider(&ProvideRecordSources, this);
}

void TSynth::SetRates(int32_t projectRate, int32_t deviceRate) {
  if (projectRate < 1000) projectRate = 44100;
  if (deviceRate < 1000) deviceRate = projectRate;
  TAudioLockGuard lock;
  UpdateRateContext(Context_, projectRate, projectRate / 1000);
  DeviceRate_ = deviceRate;
  Resampling_ = projectRate != deviceRate;
  ReadStep_ = Resampling_ ? static_cast<double>(projectRate) / deviceRate : 1.0;
  RingFrames_ = 4 * Context_.SamplesPerMs;
  OutputRing_.assign(2 * static_cast<size_t>(RingFrames_), 0.0);
  FramesWritten_ = 0;
  ReadPos_ = 0.0;
  TapScratch_.assign(2 * static_cast<size_t>(Context_.SamplesPerMs) + 16, 0.0f);
  for (const auto& s : CardList)
    if (TDSPPLuginX* c = s->Card()) c->SetRateContext(&Context_);
  if (SamplerSlot && SamplerSlot->Card()) SamplerSlot->Card()->SetRateContext(&Context_);
  Diagnostics.CardFormat = CardWaveFormat(projectRate);
  Diagnostics.TapFormat = TapWaveFormat(projectRate);
  Click.SetRackRate(projectRate);
  ConfigureCpuGuard(CpuGuard, Context_, CpuGuardOptions);
}

void TSynth::ApplySampleRate() {
  const TSPWaveFormat* f = Client_ ? EngineOutputFormat(*Client_) : nullptr;
  const int32_t device = f ? static_cast<int32_t>(f->SamplesPerSec) : Context_.SampleRate;
  SetRates(Context_.SampleRate, device);
}

void TSynth::SetAudioSourceOn(bool on) {
  if (on == AudioSourceOn_ || !Client_ || !Client_->Engine) return;
  if (on) {
    AudioSourceId_ = Client_->AddAudioSource(&TSynth::RenderThunk, this);
    AudioSourceOn_ = AudioSourceId_ > 0;
  } else {
    Client_->RemoveAudioSource(AudioSourceId_);
    AudioSourceOn_ = false;
    AudioSourceId_ = 0;
  }
}

void TSynth::RenderThunk(void* arg) {
  auto* a = static_cast<TSPCallbackArg*>(arg);
  auto* slice = static_cast<TSPSliceRecord*>(a->Value);
  if (!slice) return;
  try {
    auto* synth = static_cast<TSynth*>(a->Context);
    synth->LivePeriodSlice(slice->PeriodSlice);
    synth->RenderAudio(slice->Buffer, slice->ValueCount);
    if (slice->PeriodSlice + 1 >= slice->PeriodSlices) synth->LivePeriodDone();
  } catch (...) {
    // The engine mixes whatever the slice holds.
  }
}

void TSynth::SetClockHook(TClockHook hook) {
  TAudioLockGuard lock;
  ClockHook_ = hook;
  ClockHookEnabled_ = true;
}

void TSynth::ClearClockHook() {
  TAudioLockGuard lock;
  ClockHookEnabled_ = false;
  ClockHook_ = {};
}

void TSynth::SuspendEngine() {
  if (Client_ && Client_->Engine) Client_->Suspend();
}
void TSynth::ResumeEngine() {
  if (Client_ && Client_->Engine) Client_->Resume();
}

void TSynth::RenderSlices() {
  // One slice of the master into the ring at the write position.
  const int32_t s = Context_.SamplesPerMs;
  InSlice_ = true;
  MasterCard->RenderSlice();
  InSlice_ = false;
  const double* slice = MasterCard->Slice();
  size_t w = static_cast<size_t>(FramesWritten_ % RingFrames_) * 2;
  for (int32_t k = 0; k < 2 * s; ++k) {
    OutputRing_[w] = slice[k];
    if (++w == OutputRing_.size()) w = 0;
  }
  FramesWritten_ += s;
  FeedAudioTaps(slice);
  // The click goes into the ring after the taps: recordings never hear it.
  const size_t start = static_cast<size_t>((FramesWritten_ - s) % RingFrames_) * 2;
  Click.Mix(OutputRing_.data() + start, s);
}

void TSynth::RenderAudio(float* values, int32_t count) {
  if (Destroying) return;
  // The audio thread comes here holding the lock (it try-locked it); only an
  // unmarked caller, an offline render, may wait for it. The render itself is
  // real-time either way.
  TAudioLockGuard lock;
  ZARVO_REALTIME_SCOPE();
  if (MasterCard && values && count > 0) {
    // The guard times whole master blocks.
    const bool measuring = MasterCard->BlockPosition == 0;
    if (measuring) CpuGuard.Start();
    if (RoutingDirty) {
      MasterCard->RebuildProcessList();
      RebuildOutputList();
      RoutingDirty = false;
    }
    if (ClockHookEnabled_ && ClockHook_)
      ClockHook_.Routine(ClockHook_.Object, static_cast<uint32_t>(Context_.SamplesPerMs),
                         static_cast<uint32_t>(Context_.SampleRate));
    const int32_t s = Context_.SamplesPerMs;
    if (!Resampling_) {
      if (!RenderPaused && !InSlice_) {
        FramesWritten_ = 0;  // one slice per call, always at the start of the ring
        RenderSlices();
      }
      const int32_t n = std::min(count, 2 * s);
      for (int32_t j = 0; j < n; ++j) values[j] = static_cast<float>(OutputRing_[static_cast<size_t>(j)]);
      for (int32_t j = n; j < count; ++j) values[j] = 0.0f;
    } else {
      // The read position runs on across calls; a slice is rendered whenever
      // the next output frame needs frames not rendered yet.
      const int32_t frames = count / 2;
      const double last = ReadPos_ + (frames - 1) * ReadStep_;
      const int64_t needed = static_cast<int64_t>(std::floor(last)) + 3;
      if (!RenderPaused && !InSlice_)
        for (int guard = 0; FramesWritten_ < needed && guard < 8; ++guard) RenderSlices();
      const double* r = OutputRing_.data();
      const int64_t ring = RingFrames_;
      for (int32_t j = 0; j < frames; ++j) {
        const int64_t i = static_cast<int64_t>(std::floor(ReadPos_));
        const double t = ReadPos_ - static_cast<double>(i);
        const size_t xm1 = static_cast<size_t>(((i - 1) % ring + ring) % ring) * 2;
        const size_t x0 = static_cast<size_t>((i % ring + ring) % ring) * 2;
        const size_t x1 = static_cast<size_t>(((i + 1) % ring + ring) % ring) * 2;
        const size_t x2 = static_cast<size_t>(((i + 2) % ring + ring) % ring) * 2;
        for (size_t c = 0; c < 2; ++c) {
          const double ym1 = r[xm1 + c], y0 = r[x0 + c], y1 = r[x1 + c], y2 = r[x2 + c];
          const double a = (3 * (y0 - y1) - ym1 + y2) / 2;
          const double b = 2 * y1 + ym1 - (5 * y0 + y2) / 2;
          const double cc = (y1 - ym1) / 2;
          values[2 * j + static_cast<int32_t>(c)] = static_cast<float>(((a * t + b) * t + cc) * t + y0);
        }
        ReadPos_ += ReadStep_;
      }
      for (int32_t j = 2 * frames; j < count; ++j) values[j] = 0.0f;
      // Keep both counters small; the ring index only needs them modulo the ring.
      while (ReadPos_ >= static_cast<double>(ring) && FramesWritten_ >= ring) {
        ReadPos_ -= static_cast<double>(ring);
        FramesWritten_ -= ring;
      }
    }
    if (DeviceOutputMuted()) std::fill(values, values + count, 0.0f);
    if (measuring) CpuGuard.Stop();
  }
  if (PortBuffers_) PortBuffers_->AdvanceAll(2 * Context_.BlockSize);
}

// ---- taps and record sources ----------------------------------------------------------------

int32_t TSynth::AddAudioTap(TSynthTapRoutine routine, void* context, int32_t source) {
  if (!routine) return 0;
  TAudioLockGuard lock;
  if (TapCount_ == static_cast<int32_t>(Taps_.size())) return 0;
  TAudioTap& t = Taps_[static_cast<size_t>(TapCount_++)];
  t.Routine = routine;
  t.Context = context;
  t.Source = source;
  t.Id = NextTapId_++;
  return t.Id;
}

void TSynth::RemoveAudioTap(int32_t tapId) {
  TAudioLockGuard lock;
  for (int32_t i = 0; i < TapCount_; ++i)
    if (Taps_[static_cast<size_t>(i)].Id == tapId) {
      for (int32_t k = i + 1; k < TapCount_; ++k) Taps_[static_cast<size_t>(k - 1)] = Taps_[static_cast<size_t>(k)];
      Taps_[static_cast<size_t>(--TapCount_)] = {};
      return;
    }
}

void TSynth::RebuildOutputList() {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  OutputList_.clear();
  for (size_t i = 0; i < CardList.size(); ++i) {
    const TDSPPLuginX* c = CardList[i]->Card();
    if (!c) continue;
    for (size_t p = 0; p < c->AudioOutputs.size(); ++p) {
      if (OutputList_.size() == OutputList_.capacity()) return;
      if (c->AudioOutputs[p]->Valid || (c == MasterCard && p == 0))
        OutputList_.emplace_back(static_cast<int32_t>(i), static_cast<int32_t>(p));
    }
  }
}

void TSynth::FeedAudioTaps(const double* slice) {
  const int32_t n = 2 * Context_.SamplesPerMs;
  for (int32_t k = 0; k < TapCount_; ++k) {
    const TAudioTap& tap = Taps_[static_cast<size_t>(k)];
    if (tap.Source < 0 || tap.Source >= static_cast<int32_t>(OutputList_.size())) continue;
    const auto [cardIndex, port] = OutputList_[static_cast<size_t>(tap.Source)];
    if (cardIndex >= static_cast<int32_t>(CardList.size())) continue;
    const TDSPPLuginX* c = CardList[static_cast<size_t>(cardIndex)]->Card();
    if (!c || port >= static_cast<int32_t>(c->AudioOutputs.size())) continue;
    const double* src = c == MasterCard ? slice : c->AudioOutputs[static_cast<size_t>(port)]->OutputSum->OutputBlock();
    for (int32_t j = 0; j < n; ++j) TapScratch_[static_cast<size_t>(j)] = static_cast<float>(src[j]);
    tap.Routine(tap.Context, TSynthTapBlock{TapScratch_.data(), n, tap.Id, tap.Source, Context_.SampleRate});
  }
}

void ListRackRecordSources(const TSynth& synth, TXRecordSources& sources) {
  bool leftRight = false;
  leftRight = ReadGlobalBool("AUDIORECORD", "SHOWLEFTRIGHT", false);
  TAudioLockGuard lock;
  const_cast<TSynth&>(synth).RebuildOutputList();
  const auto& outputs = synth.OutputList();
  for (size_t k = 0; k < outputs.size(); ++k) {
    const auto [cardIndex, port] = outputs[k];
    const TSynthCardSlot& s = synth.SlotAt(cardIndex);
    const TDSPPLuginX* c = s.Card();
    if (!c) continue;
    std::string base = TrimControl(s.Caption);
    if (base.empty()) base = c->GetName();
    if (base.empty()) base = "Plugin?";
    const std::string name = base + " - Out" + std::to_string(port + 1);
    const int32_t index = static_cast<int32_t>(k);
    if (!leftRight) {
      sources.push_back({index, CutRecordSourceName(name), 0, kRecordSourceSynthOut});
    } else {
      sources.push_back({index, CutRecordSourceName(name + " Stereo"), 0, kRecordSourceSynthOut});
      sources.push_back({index, CutRecordSourceName(name + " Left"), 1, kRecordSourceSynthOut});
      sources.push_back({index, CutRecordSourceName(name + " Right"), 2, kRecordSourceSynthOut});
    }
  }
}

// ---- input port buffers -------------------------------------------------------------------------

void TSynth::SetPortBuffersOn(bool on) {
  if (on == (PortBuffers_ != nullptr)) return;
  std::unique_ptr<TCustomPortBuffers> made;
  if (on) {
    made = std::make_unique<TInPortBuffers>(Client_);
    made->CreateBuffers();
  }
  TAudioLockGuard lock;
  PortBuffers_.swap(made);
}

void TSynth::WritePortBuffer(const TSPInputBlock& block) {
  if (Destroying) return;
  TAudioLockGuard lock;
  if (PortBuffers_) PortBuffers_->InputBlock(block);
}

std::string TSynth::InputPortName(int32_t port) const {
  const TCustomPortBuffers* pb = PortBuffers_.get();
  if (!pb || port < 0 || port >= pb->PortCount) return {};
  return "In " + std::to_string(port + 1);
}

void TSynth::ReadInputPort(const TSPPortReadRequest& request) {
  if (!request.Buffer || request.ValueCount <= 0) return;
  const size_t n = static_cast<size_t>(request.ValueCount);
  std::fill_n(request.Buffer, n, 0.0f);
  TCustomPortBuffers* pb = PortBuffers_.get();
  if (!pb || pb->PortCount <= 0) return;  // no ports: silence
  if (request.PortIndex > 0) {
    TSPPortReadRequest r = request;
    r.PortIndex = (request.PortIndex - 1) % pb->PortCount;
    pb->ReadPort(r);
    return;
  }
  const size_t m = std::min(n, PortScratch_.size());
  float* scratch = const_cast<float*>(PortScratch_.data());
  for (int32_t p = 0; p < pb->PortCount; ++p) {
    TSPPortReadRequest r{scratch, static_cast<int32_t>(m), static_cast<int32_t>(m * sizeof(float)), p};
    pb->ReadPort(r);
    for (size_t j = 0; j < m; ++j) request.Buffer[j] += scratch[j];
  }
}

void TSynth::BeginOfflineRender(int32_t rate) {
  if (OfflineDepth_++ > 0) return;
  SuspendEngine();
  CountOfflineRender(1);
  OfflineProjectRate_ = Context_.SampleRate;
  OfflineDeviceRate_ = DeviceRate_;
  {
    TAudioLockGuard lock;
    OfflineHookEnabled_ = ClockHookEnabled_;
    ClockHookEnabled_ = false;  // the render moves the song itself
    OfflineGuardSuspended_ = CpuGuard.Suspended;
    CpuGuard.SetSuspended(true);
  }
  SetRates(rate, rate);
  // The General MIDI cards' voices are independent of each other within a
  // block: they render on the threads the render asked for and mix in the
  // one-thread order. Every other card, and the cards' mix, stays on this
  // thread. On one thread the pool has no threads of its own: the card then
  // renders spans of quiet blocks voice by voice.
  bool gm = false;
  ForEachGMCard(CardList, [&](TMIDIMultiChannelSynth&) { gm = true; });
  if (const int32_t threads = TWorkerPool::ThreadsFor(OfflineRenderThreads()); gm) {
    auto pool = std::make_unique<TWorkerPool>(threads);
    ForEachGMCard(CardList, [&](TMIDIMultiChannelSynth& card) { card.SetRenderPool(pool.get()); });
    OfflinePools().emplace_back(this, std::move(pool));
  }
}

namespace {
// The work a live pool's thread must get to take part, in zones rendered a
// block: this little makes every thread take part in a block's note starts
// from the fourth on (a chord's dozens of starts, some ten microseconds each).
constexpr int32_t kLiveShareZoneBlocks = 16;
// Spans of quiet blocks are an offline render's: a live pool keeps no room for them.
constexpr size_t kLiveSpanStoreValues = 1;
// A chord's dozens of starts and a dense block's voices spread over them all;
// between periods they sleep (LivePeriodDone).
constexpr int32_t kMostLiveRenderThreads = 8;
// Workers 1..threads - 1 each have a work pair of their own.
static_assert(kMostLiveRenderThreads <= kMostLiveSamplerWorkers);
}  // namespace

int32_t TSynth::LiveRenderThreads() { return std::clamp(TWorkerPool::ThreadsFor(0) / 2, 1, kMostLiveRenderThreads); }

void TSynth::ExpectChord(double ms) {
  // The pool's threads spin until the chord's block has begun its starts
  // (then the card's own rousing keeps them a while longer).
  constexpr double kLongestMs = 10.0, kMarginMs = 0.5;
  if (!LivePool_ || !(ms >= 0.0)) return;
  const double spin = std::min(ms, kLongestMs) + kMarginMs;
  const std::chrono::microseconds us(static_cast<int64_t>(spin * 1000.0));
  ChordSpinUntil_ = std::max(ChordSpinUntil_, std::chrono::steady_clock::now() + us);
  LivePool_->Rouse(0, us);
}

void TSynth::LivePeriodSlice(int32_t slice) {
  if (Destroying) return;
  TAudioLockGuard lock;
  TWorkerPool* pool = LivePool_.get();
  if (!pool) return;
  if (slice == 0) {
    const auto now = std::chrono::steady_clock::now();
    if (PeriodStart_.time_since_epoch().count() != 0)
      PeriodGaps_[PeriodGapNext_++ % PeriodGaps_.size()] = now - PeriodStart_;
    PeriodStart_ = now;
    PeriodShared_ = false;
  }
  // An offline render's cards have its pool: they are left alone.
  ForEachGMCard(CardList, [&](TMIDIMultiChannelSynth& gm) {
    if (gm.RenderPool() == pool && gm.ShareLiveBlock(slice == 0)) PeriodShared_ = true;
  });
}

void TSynth::LivePeriodDone() {
  if (Destroying) return;
  TAudioLockGuard lock;
  if (!LivePool_) return;
  const auto now = std::chrono::steady_clock::now();
  // A sleeping thread takes tens of microseconds to get its core back, the
  // first of them at a period's start: when the blocks go to the pool, the
  // threads wake that much before the next period, foreseen by the shortest
  // of the last gaps (a late callback makes one longer). Past a device's
  // longest period the song has stopped or the device waits: no wake.
  constexpr auto kWakeLead = std::chrono::microseconds(60);
  constexpr auto kWakeSpin = std::chrono::microseconds(200);
  constexpr auto kLongestPeriod = std::chrono::milliseconds(20);
  const auto gap = *std::min_element(PeriodGaps_.begin(), PeriodGaps_.end());
  if (PeriodShared_ && gap > kWakeLead && gap <= kLongestPeriod) LivePool_->WakeAhead(PeriodStart_ + gap - kWakeLead, kWakeSpin);
  // The period's later slices were the reason for the spin: until the next
  // period the threads would only spin on a core someone else could use.
  LivePool_->Settle(std::max(now, ChordSpinUntil_));
}

void TSynth::ShareLivePool(TDSPPLuginX& card) {
  auto* gm = dynamic_cast<TMIDIMultiChannelSynth*>(&card);
  if (!gm || OfflineDepth_ > 0) return;
  if (!LivePool_) {
    const int32_t threads = LiveRenderThreads();
    if (threads < 2) return;
    LivePool_ = std::make_unique<TWorkerPool>(threads);
  }
  if (gm->RenderPool() != LivePool_.get()) gm->SetRenderPool(LivePool_.get(), kLiveSpanStoreValues, kLiveShareZoneBlocks, true);
}

void TSynth::SetOfflineQuietSlices(int32_t slices) {
  if (OfflineDepth_ == 0) return;
  TAudioLockGuard lock;
  ForEachGMCard(CardList, [&](TMIDIMultiChannelSynth& card) { card.SetQuietBlocks(slices); });
}

void TSynth::SetMasterPassThrough(bool on) {
  TAudioLockGuard lock;
  if (auto* master = MasterSlot ? dynamic_cast<TSynthCardMaster*>(MasterSlot->Card()) : nullptr)
    master->PassThrough = on;
}

void TSynth::EndOfflineRender() {
  if (OfflineDepth_ == 0 || --OfflineDepth_ > 0) return;
  CountOfflineRender(-1);
  auto& pools = OfflinePools();
  for (auto it = pools.begin(); it != pools.end(); ++it) {
    if (it->first != this) continue;
    ForEachGMCard(CardList, [&](TMIDIMultiChannelSynth& card) {
      if (card.RenderPool() == it->second.get()) card.SetRenderPool(nullptr);
    });
    pools.erase(it);
    break;
  }
  for (const auto& slot : CardList)
    if (TDSPPLuginX* card = slot ? slot->Card() : nullptr) ShareLivePool(*card);
  SetRates(OfflineProjectRate_, OfflineDeviceRate_);
  {
    TAudioLockGuard lock;
    ClockHookEnabled_ = OfflineHookEnabled_;
    CpuGuard.SetSuspended(OfflineGuardSuspended_);
  }
  ResumeEngine();
}
