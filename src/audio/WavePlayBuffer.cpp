/*
 * Plays a stereo source at a settable speed, reading fractional positions out of preloaded windows
 * so that the mixing path does not read the source itself. Playback asks the cache for the window
 * under its position: a hit pins that slot, a miss gives silence, and a changed request wakes the
 * reader thread. That thread, or a caller of Prime that can afford to block, fills slots and
 * publishes each one by storing its window number in the slot's tag. Tags, pin and request counter
 * are shared between the threads, and the order of their loads and stores replaces a lock on the
 * playback side.
 */
#include "audio/WavePlayBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/RealTime.h"

// ---- the window cache ---------------------------------------------------------------

TStereoWindowCache::TStereoWindowCache(IStereoSource& source, uint32_t length)
    : Source_(source), Length_(std::max<uint32_t>(length, 64)), SlotFloats_(2 * (size_t{Length_} + kHistory + kFuture)) {
  // All slots are allocated once here and only overwritten later. A tag of -1 marks a slot as
  // empty.
  Memory_.assign(SlotFloats_ * kSlots, 0.0f);
  for (auto& t : Tags_) t.store(-1);
}

TStereoWindowCache::~TStereoWindowCache() { StopThread(); }

void TStereoWindowCache::StartThread() {
  if (Thread_.joinable()) return;
  Stop_.store(false);
  Thread_ = std::thread([this] { ReaderLoop(); });
}

void TStereoWindowCache::StopThread() {
  if (!Thread_.joinable()) return;
  Stop_.store(true);
  // The counter must change as well as the flag: the reader sleeps until the value differs from
  // the one it last saw, so a notify alone would send it back to sleep.
  Requests_.fetch_add(1);
  Requests_.notify_one();
  Thread_.join();
}

int64_t TStereoWindowCache::WindowOf(double frame, uint32_t length) {
  // The negated test also sends NaN to window 0, along with zero and negative positions. With
  // length 256, frame 1000.5 gives window 3.
  if (!(frame > 0)) return 0;
  return static_cast<int64_t>(std::floor(frame / length));
}

// Returns the slot holding the frame's window, or null if it is not loaded. There is one pin for
// the whole cache, so the pointer holds only until the next Find, which may pin another slot and
// free this one for refilling.
const float* TStereoWindowCache::Find(double frame, int direction) {
  const int64_t window = WindowOf(frame, Length_);
  const int dir = direction < 0 ? -1 : 1;
  if (WantedWindow_.load(std::memory_order_relaxed) != window ||
      WantedDirection_.load(std::memory_order_relaxed) != dir) {
    WantedWindow_.store(window);
    WantedDirection_.store(dir);
    // A futex wake: no lock, no allocation.
    Requests_.fetch_add(1);
    Requests_.notify_one();
  }
  for (int s = 0; s < kSlots; ++s) {
    if (Tags_[static_cast<size_t>(s)].load(std::memory_order_acquire) != window) continue;
    // Pin, then check again: the reader never refills a pinned slot.
    Pinned_.store(s);
    if (Tags_[static_cast<size_t>(s)].load() == window) return Memory_.data() + SlotFloats_ * static_cast<size_t>(s);
    Pinned_.store(-1);
  }
  return nullptr;
}

void TStereoWindowCache::SetJumpTarget(double frame, int direction) {
  const int64_t window = WindowOf(frame, Length_);
  const int dir = direction < 0 ? -1 : 1;
  if (JumpWindow_.load(std::memory_order_relaxed) == window && JumpDirection_.load(std::memory_order_relaxed) == dir)
    return;
  // Direction is stored before the window because ServicePending loads them the other way round:
  // once it sees the new window, it also sees the direction that belongs to it.
  JumpDirection_.store(dir);
  JumpWindow_.store(window);
  Requests_.fetch_add(1);
  Requests_.notify_one();
}

void TStereoWindowCache::ClearJumpTarget() { JumpWindow_.store(-1); }

void TStereoWindowCache::ReadWindow(int slot, int64_t window) {
  float* dst = Memory_.data() + SlotFloats_ * static_cast<size_t>(slot);
  const uint32_t total = Length_ + kHistory + kFuture;
  const int64_t start = WindowStartFrame(window);
  if (start >= 0) {
    Source_.ReadStereo(dst, total, static_cast<uint64_t>(start));
  } else {
    // The window's history reaches back before the source's first frame. With start at -2, the
    // read begins at slot frame 2, and frames 0 and 1 become copies of it, so interpolation near
    // the start has neighbours to use.
    const uint32_t before = static_cast<uint32_t>(-start);
    Source_.ReadStereo(dst + 2 * size_t{before}, total - before, 0);
    for (uint32_t i = 0; i < before; ++i) {
      dst[2 * i] = dst[2 * before];
      dst[2 * i + 1] = dst[2 * before + 1];
    }
  }
  WindowsRead_.fetch_add(1, std::memory_order_relaxed);
}

// Reads missing windows one at a time until all desired ones are present or no slot can be freed.
// Each pass loads the request again, so a position that moved during a slow read takes effect at
// the next window. The mutex keeps the reader thread and a blocking caller from filling the same
// slot.
bool TStereoWindowCache::ServicePending() {
  std::lock_guard<std::mutex> serial(ServiceMutex_);
  bool didRead = false;
  for (;;) {
    const uint32_t generation = Generation_.load();
    const int64_t wanted = WantedWindow_.load();
    const int dir = WantedDirection_.load();
    std::array<int64_t, kAhead + 1 + kJumpAhead + 1> desired{};
    int desiredCount = 0;
    auto isDesired = [&](int64_t w) {
      return std::find(desired.begin(), desired.begin() + desiredCount, w) != desired.begin() + desiredCount;
    };
    auto want = [&](int64_t w) {
      if (w >= 0 && !isDesired(w)) desired[static_cast<size_t>(desiredCount++)] = w;
    };
    // The order is the priority, with the window being played first. At window 0 going backwards,
    // the windows ahead are negative and want() drops them.
    for (int a = 0; a <= kAhead; ++a) want(wanted + a * dir);
    // The window a loop jumps to, so the jump never plays a late window.
    if (const int64_t jump = JumpWindow_.load(); jump >= 0) {
      const int jumpDir = JumpDirection_.load();
      for (int a = 0; a <= kJumpAhead; ++a) want(jump + a * jumpDir);
    }
    auto present = [&](int64_t w) {
      for (auto& t : Tags_)
        if (t.load() == w) return true;
      return false;
    };
    int64_t missing = -1;
    for (int i = 0; i < desiredCount && missing < 0; ++i)
      if (!present(desired[static_cast<size_t>(i)])) missing = desired[static_cast<size_t>(i)];
    if (missing < 0) return didRead;

    // Victim: an empty slot, else one no longer wanted and not being read from.
    int victim = -1;
    for (int s = 0; s < kSlots && victim < 0; ++s)
      if (Tags_[static_cast<size_t>(s)].load() < 0 && Pinned_.load() != s) victim = s;
    for (int s = 0; s < kSlots && victim < 0; ++s) {
      auto& tag = Tags_[static_cast<size_t>(s)];
      const int64_t old = tag.load();
      if (isDesired(old)) continue;
      // The tag is cleared before the pin is checked, while Find pins before it checks the tag
      // again. Whichever side comes second sees the other's store: either the pin is noticed here
      // and the tag put back, or Find sees -1 and gives the slot up.
      tag.store(-1);
      if (Pinned_.load() == s) {
        tag.store(old);
        continue;
      }
      victim = s;
    }
    if (victim < 0) return didRead;  // every slot in use: try again on the next request
    ReadWindow(victim, missing);
    didRead = true;
    // If Invalidate ran during the read, the data may be stale, so the slot stays empty and the
    // next pass reads the window again.
    if (Generation_.load() == generation) Tags_[static_cast<size_t>(victim)].store(missing, std::memory_order_release);
  }
}

// Does the reading on the calling thread and may block on the source or on ServiceMutex_, so it
// does not belong in the mixing path.
void TStereoWindowCache::Prime(double frame, int direction) {
  WantedWindow_.store(WindowOf(frame, Length_));
  WantedDirection_.store(direction < 0 ? -1 : 1);
  ServicePending();
  Requests_.fetch_add(1);
  Requests_.notify_one();
}

void TStereoWindowCache::Invalidate() {
  // The generation moves before the tags are cleared. The other way round, a read finishing in
  // between would still match the old generation and publish old data.
  Generation_.fetch_add(1);
  for (auto& t : Tags_) t.store(-1);
  Requests_.fetch_add(1);
  Requests_.notify_one();
}

void TStereoWindowCache::ReaderLoop() {
  uint32_t seen = Requests_.load();
  while (!Stop_.load()) {
    {
      std::lock_guard<std::mutex> lock(IdleMutex_);
      Busy_ = true;
    }
    ServicePending();
    {
      std::lock_guard<std::mutex> lock(IdleMutex_);
      Busy_ = false;
    }
    IdleChanged_.notify_all();
    Requests_.wait(seen);
    // Loaded before the next service pass, so a request arriving during that pass makes the
    // following wait return at once instead of being lost.
    seen = Requests_.load();
  }
}

void TStereoWindowCache::WaitIdle() {
  if (!Thread_.joinable()) {
    ServicePending();
    return;
  }
  // Whatever was asked before this call has been read once this returns.
  ServicePending();
  std::unique_lock<std::mutex> lock(IdleMutex_);
  IdleChanged_.wait(lock, [this] { return !Busy_; });
}

// ---- interpolation -------------------------------------------------------------------

namespace {
// Both channels of a frame at once: SplineAt's expression, term for term, on pairs.
using TPair = double __attribute__((vector_size(16)));
// A fifth-order polynomial in x, with 0.04166666666 standing for 1/24. At x = 0 it gives y0; at x
// = 1 the other terms cancel and leave y1 (to rounding), so neighbouring segments join without a
// step.
inline TPair SplinePair(double x, TPair ym2, TPair ym1, TPair y0, TPair y1, TPair y2, TPair y3) {
  return y0 + 0.04166666666 * x *
                  ((y1 - ym1) * 16.0 + (ym2 - y2) * 2.0 +
                   x * ((y1 + ym1) * 16.0 - ym2 - 30.0 * y0 - y2 +
                        x * (66.0 * y1 - 70.0 * y0 - 33.0 * y2 + 39.0 * ym1 + 7.0 * y3 - 9.0 * ym2 +
                             x * (126.0 * y0 - 124.0 * y1 + 61.0 * y2 - 64.0 * ym1 - 12.0 * y3 + 13.0 * ym2 +
                                  x * ((y1 - y0) * 50.0 + (ym1 - y2) * 25.0 + (y3 - ym2) * 5.0)))));
}

// One frame from window w, d frames after the window's first frame.
inline void InterpolateInWindow(const float* w, double d, TClipQuality quality, double& left, double& right) {
  // Here d counts from the slot's first frame, history included. The spline reads from g - 2 to g
  // + 3, so a slot needs at least two frames of history and three of future around its window.
  const double gf = std::floor(d);
  const double x = d - gf;
  const size_t g = static_cast<size_t>(gf);
  auto at = [&](size_t i, int ch) { return static_cast<double>(w[2 * i + static_cast<size_t>(ch)]); };
  if (x == 0.0) {  // on a sample: every interpolation gives the sample itself
    left = at(g, 0);
    right = at(g, 1);
    return;
  }
  if (quality == cqSpline) {
    auto pair = [&](size_t i) { return TPair{at(i, 0), at(i, 1)}; };
    const TPair v = SplinePair(x, pair(g - 2), pair(g - 1), pair(g), pair(g + 1), pair(g + 2), pair(g + 3));
    left = v[0];
    right = v[1];
    return;
  }
  double out[2];
  for (int ch = 0; ch < 2; ++ch) {
    switch (quality) {
      case cqCubic: {
        const double ym1 = at(g - 1, ch), y0 = at(g, ch), y1 = at(g + 1, ch), y2 = at(g + 2, ch);
        // c is the slope at y0, taken from its two neighbours. For samples 0, 0, 1, 1 and x = 0.5:
        // c = 0.5, v = -1, a = -0.5, b = -1, and the result is 0.5.
        const double c = (y1 - ym1) * 0.5;
        const double v = y0 - y1;
        const double a = v + c;
        const double b = (y2 - y0) * 0.5 + v + a;
        out[ch] = (((b * x) - (b + a)) * x + c) * x + y0;
        break;
      }
      case cqSpline:
        out[ch] = SplineAt(x, at(g - 2, ch), at(g - 1, ch), at(g, ch), at(g + 1, ch), at(g + 2, ch), at(g + 3, ch));
        break;
      default: {
        const double y0 = at(g, ch);
        out[ch] = y0 + (at(g + 1, ch) - y0) * x;
      }
    }
  }
  left = out[0];
  right = out[1];
}
}  // namespace

// On a miss the outputs are zeroed and false is returned; Find has by then recorded the window as
// wanted, so a later call can succeed.
bool InterpolateFrame(TStereoWindowCache& cache, double frame, int direction, TClipQuality quality, double& left,
                      double& right) {
  if (!(frame > 0)) frame = 0;
  const float* w = cache.Find(frame, direction);
  if (!w) {
    left = right = 0;
    return false;
  }
  const int64_t window = TStereoWindowCache::WindowOf(frame, cache.Length());
  InterpolateInWindow(w, frame - static_cast<double>(cache.WindowStartFrame(window)), quality, left, right);
  return true;
}

// ---- the clip play buffer ------------------------------------------------------------

TWavePlayBuffer::TWavePlayBuffer(IStereoSource& wave, uint32_t windowLength, bool threaded)
    : Wave_(wave), Cache_(wave, windowLength) {
  if (threaded) Cache_.StartThread();
}

TWavePlayBuffer::~TWavePlayBuffer() { Cache_.StopThread(); }

void TWavePlayBuffer::SetOutputRate(int32_t rate) {
  OutputRate_ = rate;
  // Source frames advanced per output frame: 44100 Hz played at 48000 Hz and speed 1 gives
  // 0.91875. A rate of zero or less leaves the old step in place, and a speed set meanwhile
  // applies once a positive rate arrives.
  if (rate > 0) Step_ = static_cast<double>(Wave_.SourceRate()) / rate * Speed_;
}

void TWavePlayBuffer::SetSpeed(double speed) {
  Speed_ = speed;
  SetOutputRate(OutputRate_);
}

void TWavePlayBuffer::SetPosition(double frames) {
  // An unchanged position skips the blocking read that Prime may do.
  if (frames == Position()) return;
  Position_.store(frames, std::memory_order_relaxed);
  Cache_.Prime(frames, Step_ < 0 ? -1 : 1);
}

namespace {
std::atomic<int32_t> gClipQuality{cqLinear};
std::atomic<int32_t> gOfflineRenders{0};
}  // namespace

TClipQuality AudioClipQuality() { return static_cast<TClipQuality>(gClipQuality.load(std::memory_order_relaxed)); }
void SetAudioClipQuality(int32_t quality) {
  gClipQuality.store(quality >= cqLinear && quality <= cqSpline ? quality : cqLinear, std::memory_order_relaxed);
}
// Changes the quality for the whole process, so it also reaches other buffers that follow the
// global setting. Nested scopes must end in reverse order for each to restore the right value.
TOfflineClipQualityScope::TOfflineClipQualityScope(TClipQuality quality) : Saved_(AudioClipQuality()) {
  SetAudioClipQuality(quality);
  gOfflineRenders.fetch_add(1, std::memory_order_relaxed);
}
TOfflineClipQualityScope::~TOfflineClipQualityScope() {
  gOfflineRenders.fetch_sub(1, std::memory_order_relaxed);
  SetAudioClipQuality(Saved_);
}
int32_t OfflineRenderCount() { return gOfflineRenders.load(std::memory_order_relaxed); }

template <bool Add>
void TWavePlayBuffer::Render(double* left, double* right, int32_t count) {
  const TClipQuality quality = FollowsClipQuality ? AudioClipQuality() : Quality;
  const double effLeft = static_cast<double>(Gain) * GainLeft;
  const double effRight = static_cast<double>(Gain) * GainRight;
  const double start = Position();
  const double step = Step_;
  const int dir = step < 0 ? -1 : 1;
  bool short_ = false;
  // A block inside one window looks the window up once (it stays pinned).
  const double last = start + static_cast<double>(count - 1) * step;
  const double lo = std::max(0.0, std::min(start, last)), hi = std::max(0.0, std::max(start, last));
  const int64_t window = TStereoWindowCache::WindowOf(lo, Cache_.Length());
  const float* w = count > 0 && window == TStereoWindowCache::WindowOf(hi, Cache_.Length())
                       ? Cache_.Find(std::max(0.0, start), dir)
                       : nullptr;
  if (w) {
    const double base = static_cast<double>(Cache_.WindowStartFrame(window));
    for (int32_t i = 0; i < count; ++i) {
      const double p = start + static_cast<double>(i) * step;
      double l, r;
      InterpolateInWindow(w, (p > 0 ? p : 0.0) - base, quality, l, r);
      if constexpr (Add) {
        left[i] += l * effLeft;
        right[i] += r * effRight;
      } else {
        left[i] = l * effLeft;
        right[i] = r * effRight;
      }
    }
    Position_.store(start + static_cast<double>(count) * step, std::memory_order_relaxed);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    // From the block's start each time: no drift from summing the steps.
    const double p = start + static_cast<double>(i) * step;
    double l, r;
    if (!InterpolateFrame(Cache_, p, dir, quality, l, r)) short_ = true;
    if constexpr (Add) {
      left[i] += l * effLeft;
      right[i] += r * effRight;
    } else {
      left[i] = l * effLeft;
      right[i] = r * effRight;
    }
  }
  // Counted once per block, however many frames were silent. The position still advances by the
  // full block, so playback keeps its timing and skips the missing part.
  if (short_) Cache_.CountUnderrun();
  Position_.store(start + static_cast<double>(count) * step, std::memory_order_relaxed);
}

// Adds to what the buffers already hold, so they must be initialised; RenderInto overwrites them,
// with zeros where a window is missing.
void TWavePlayBuffer::MixInto(double* left, double* right, int32_t count) {
  ZARVO_REALTIME_SCOPE();
  Render<true>(left, right, count);
}

void TWavePlayBuffer::RenderInto(double* left, double* right, int32_t count) {
  ZARVO_REALTIME_SCOPE();
  Render<false>(left, right, count);
}

// Here count is in floats, not frames: output is interleaved, and an odd last float is left
// untouched. It uses the spline whatever Quality says, and applies Gain but not GainLeft or
// GainRight.
void TWavePlayBuffer::ReadResampled(float* out, int32_t count) {
  double p = Position();
  for (int32_t i = 0; i + 1 < count; i += 2) {
    double l, r;
    // Not the audio thread: a window not yet there is read here and now.
    if (!InterpolateFrame(Cache_, p, 1, cqSpline, l, r)) {
      Cache_.Prime(p, 1);
      // If this second try misses too, l and r are 0 and the frame is silent.
      InterpolateFrame(Cache_, p, 1, cqSpline, l, r);
    }
    out[i] = static_cast<float>(Gain * l);
    out[i + 1] = static_cast<float>(Gain * r);
    p += Step_;
  }
  Position_.store(p, std::memory_order_relaxed);
}
