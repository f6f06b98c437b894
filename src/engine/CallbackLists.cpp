/*
 * Runs registered callbacks under the audio lock and mixes the audio sources' slices into the
 * output block, with gain, test tone and meter levels. DispatchValue is the way in: it try-locks
 * and calls the list's own Dispatch, which for the audio sources is MixSources, or DispatchBusy
 * when the lock is taken. MixSources has RenderEntry add the enabled sources into the block, then
 * stores the levels in shared atomics and posts a notice that DeliverLevels passes to the receiver
 * on the GUI thread.
 */
#include "engine/CallbackLists.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

std::atomic<float> OutputLevelLeft{0.0f};
std::atomic<float> OutputLevelRight{0.0f};
std::atomic<float> OutputPeakLeft{0.0f};
std::atomic<float> OutputPeakRight{0.0f};
std::atomic<float> MasterGain{1.0f};

namespace {

std::mt19937& IdRandom() {
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}

// Coalesced posting of the level message: one pending at a time.
std::atomic<bool> g_levelPostPending{false};
TPostHandler g_levelReceiver;  // written on the GUI thread while no driver runs
std::atomic<bool> g_hasLevelReceiver{false};

void DeliverLevels(void*, const TPostBackRecord* record) {
  // Cleared before the receiver runs, so a mix that ends while it is still reading the levels can
  // post again.
  g_levelPostPending.store(false, std::memory_order_release);
  if (g_levelReceiver.Routine) g_levelReceiver.Routine(g_levelReceiver.Object, record);
}

// A meter shows a level a tick (20 ms or more): a post every few milliseconds
// of sound feeds it as well as one every 1-ms slice, and spares the GUI most
// of its wake-ups and the audio thread as many system calls.
constexpr int32_t kLevelPostFrames = 256;
std::atomic<int32_t> g_framesSinceLevelPost{kLevelPostFrames};

// Counts frames up to the mark and posts on reaching it. With 48-frame mixes after a post the
// count goes 48, 96, 144, 192, 240, then 256 (288 cut down), so the sixth mix posts.
void PostLevels(int32_t frames) {
  if (!g_hasLevelReceiver.load(std::memory_order_acquire)) return;
  // Held at the mark while a post waits: a GUI that stops delivering must not overflow it.
  const int32_t since = std::min(g_framesSinceLevelPost.load(std::memory_order_relaxed) + frames, kLevelPostFrames);
  g_framesSinceLevelPost.store(since, std::memory_order_relaxed);
  if (since < kLevelPostFrames) return;
  // If a post is still pending, the count stays at the mark and the first mix after its delivery
  // posts at once. The levels travel in the atomics, not in the record.
  if (g_levelPostPending.exchange(true, std::memory_order_acq_rel)) return;
  g_framesSinceLevelPost.store(0, std::memory_order_relaxed);
  PostToGui(TPostHandler{&DeliverLevels, nullptr}, kMsgOutputLevels, nullptr, 1000.0f, 0.0f);
}

// A failed exchange reloads old, so the loop ends when this level is stored or another thread has
// stored one at least as high.
void RaisePeak(std::atomic<float>& peak, float level) {
  float old = peak.load(std::memory_order_relaxed);
  while (level > old && !peak.compare_exchange_weak(old, level, std::memory_order_relaxed)) {
  }
}

}  // namespace

void SetOutputLevelReceiver(TPostHandler handler) {
  // Off first, so mixes stop posting before the pending post is cancelled; it goes back on only
  // after the handler is written in full.
  g_hasLevelReceiver.store(false, std::memory_order_release);
  CancelPostsOf(TPostHandler{&DeliverLevels, nullptr});
  // A cancelled post never reaches DeliverLevels, so the flag has to be cleared here or it would
  // hold back later posts.
  g_levelPostPending.store(false);
  g_framesSinceLevelPost.store(kLevelPostFrames, std::memory_order_relaxed);
  g_levelReceiver = handler;
  g_hasLevelReceiver.store(handler.Routine != nullptr, std::memory_order_release);
}

void ResetOutputLevels() {
  OutputLevelLeft.store(0.0f);
  OutputLevelRight.store(0.0f);
}

// Ten steps make one decibel. The mixer passes RMS times 65536: an RMS of 0.5 gives x = 32768,
// then 200 * log10(65536) = 963.3, so 963.
float ToMeter(double x) {
  if (x <= 0.0) return 0.0f;
  return static_cast<float>(std::nearbyint(200.0 * std::log10(2.0 * x)));
}

// Undoes ToMeter's doubling and the mixer's factor of 65536. 963 comes back as about 0.498 rather
// than 0.5, because the level was rounded.
double MeterLevelToAmplitude(double level) {
  if (level <= 0.0) return 0.0;
  return std::pow(10.0, level / 200.0) / 2.0 / 65536.0;
}

// Tenths relative to 960: 963 gives "0,3" and 900 gives "-6,0".
std::string MeterValueToText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", (value - 960.0) / 10.0);
  std::string s(text);
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

// ---- TSPCallbackList ----------------------------------------------------------

const TSPCallbackdata* TSPCallbackList::FindById(int32_t id) const {
  for (const auto& e : Items)
    if (e.Id == id) return &e;
  return nullptr;
}

void TSPCallbackList::SwapIn(std::vector<TSPCallbackdata>& fresh) {
  {
    TAudioLockGuard lock;
    // The swap only exchanges the arrays' pointers, so the lock is held equally briefly however
    // long the list is.
    Items.swap(fresh);
    Shared_.store(static_cast<int32_t>(Items.size()), std::memory_order_release);
  }
  fresh.clear();  // the old array; freed here, outside the lock
  fresh.shrink_to_fit();
}

int32_t TSPCallbackList::Add(int32_t owner, TSPCallbackRoutine routine, void* context) {
  // A repeated routine and context changes nothing: the entry keeps its first owner and its
  // DisableCount.
  for (const auto& e : Items)
    if (e.Routine == routine && e.Context == context) return e.Id;
  std::uniform_int_distribution<int32_t> draw(10, 65009);
  int32_t id;
  do {
    id = draw(IdRandom());
  } while (FindById(id));
  std::vector<TSPCallbackdata> fresh;
  // Reserving the extra place first lets the copy and the push_back share one allocation.
  fresh.reserve(Items.size() + 1);
  fresh = Items;
  fresh.push_back(TSPCallbackdata{id, routine, context, 0, owner});
  SwapIn(fresh);
  Changed();
  return id;
}

int32_t TSPCallbackList::Remove(int32_t /*owner*/, int32_t id) {
  std::vector<TSPCallbackdata> fresh;
  fresh.reserve(Items.size());
  bool found = false;
  for (const auto& e : Items) {
    if (!found && e.Id == id) {
      found = true;
      continue;
    }
    fresh.push_back(e);
  }
  if (found) SwapIn(fresh);
  Changed();
  return found ? 0 : 1;
}

// Must pair with Disable: the mixer plays an entry only when its count is exactly 0, so an
// unmatched Enable, leaving -1, mutes it as well.
void TSPCallbackList::Enable(int32_t owner) {
  TAudioLockGuard lock;
  for (auto& e : Items)
    if (e.Owner == owner) --e.DisableCount;
}

void TSPCallbackList::Disable(int32_t owner) {
  TAudioLockGuard lock;
  for (auto& e : Items)
    if (e.Owner == owner) ++e.DisableCount;
}

void TSPCallbackList::Clear() {
  std::vector<TSPCallbackdata> fresh;
  SwapIn(fresh);
}

bool TSPCallbackList::DispatchValue(void* value) {
  if (!TryEnterAudioLock()) {
    BusyCount.fetch_add(1, std::memory_order_relaxed);
    // Runs without the lock, so an override must not walk Items or touch the scratch.
    DispatchBusy(value);
    return false;
  }
  try {
    Dispatch(value);
  } catch (...) {
    // A throwing callback must not leave the lock held or end the thread.
  }
  LeaveAudioLock();
  return true;
}

// Calls the first entry only, unlike Dispatch.
void TSPCallbackList::DispatchWith(void* value) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  if (Items.empty()) return;
  TSPCallbackArg arg{Items[0].Context, value};
  Items[0].Routine(&arg);
}

// Hands over the bare context and drops the value, while the overrides pass a TSPCallbackArg, so a
// routine must suit the kind of list it is added to. It must not edit this list: the swap would
// free the array being walked.
void TSPCallbackList::Dispatch(void*) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  for (const auto& e : Items) e.Routine(e.Context);
}

void TSPTimerCallbacks::Dispatch(void* value) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  for (const auto& e : Items) {
    TSPCallbackArg arg{e.Context, value};
    e.Routine(&arg);
  }
}

void TSPMidiDestinations::Dispatch(void* value) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  for (const auto& e : Items) {
    TSPCallbackArg arg{e.Context, value};
    e.Routine(&arg);
  }
}

// ---- test tone ------------------------------------------------------------------

float TTestToneGenerator::NextSample() {
  // The phase is worked out afresh from the whole-number counter, so rounding errors do not build
  // up. Sample 1 is sin(0.14205) * 0.66, about 0.0934.
  const double n = static_cast<double>(SampleCounter++);
  CurrentSample = std::sin(n * AngularFrequency / 44100.0) * 0.66;
  return static_cast<float>(CurrentSample);
}

// Shares the counter with NextSample but leaves out the 0.66, so sample 1 is 4639 and the peaks
// stay within 32767.
int16_t TTestToneGenerator::NextSample16() {
  const double n = static_cast<double>(SampleCounter++);
  CurrentSample = std::sin(n * AngularFrequency / 44100.0);
  return static_cast<int16_t>(std::nearbyint(CurrentSample * 32767.0));
}

// An odd count ends on a left value alone: 5 values hold samples a, a, b, b, c.
void TTestToneGenerator::FillStereoSingles(float* values, int32_t count) {
  float s = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    if ((i & 1) == 0) s = NextSample();
    values[i] = s;
  }
}

void TTestToneGenerator::FillStereoDoubles(double* values, int32_t count) {
  double s = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    if ((i & 1) == 0) s = NextSample();
    values[i] = s;
  }
}

void TTestToneGenerator::FillPair(double* left, double* right, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) {
    const double s = NextSample();
    left[i] = s;
    right[i] = s;
  }
}

// ---- audio lists -----------------------------------------------------------------

void TSPAudioCallbacks::SetScratchSize(int32_t n) {
  // Rendering writes into this array under the lock, so it may only be reallocated under it too.
  TAudioLockGuard lock;
  Scratch.assign(static_cast<size_t>(n < 0 ? 0 : n), 0);
}

TSPAudioSources::TSPAudioSources() { SetScratchSize(32768); }

bool TSPAudioSources::RenderEntry(const TSPCallbackdata& entry, TSPOutputRequest& request) {
  // Each value is given 8 bytes of scratch, so 96 values need 768; only the first 96 floats are
  // mixed back.
  const int32_t vps = ValuesPerSlice;
  // A request larger than the scratch is refused rather than overrun.
  if (static_cast<size_t>(vps) * 8 > Scratch.size() * sizeof(uintptr_t)) return false;
  float* scratch = ScratchFloats();
  TSPSliceRecord slice{scratch, vps, vps * 8, request.Format};
  // Keeps the slice numbers inside the period: PeriodSlice 2 with SliceCount 3 numbers the slices
  // 2, 3 and 4 and raises PeriodSlices to at least 5.
  const int32_t first = std::max(request.PeriodSlice, 0);
  slice.PeriodSlices = std::max(request.PeriodSlices, first + SliceCount);
  TSPCallbackArg arg{entry.Context, &slice};
  for (int32_t s = 0; s < SliceCount; ++s) {
    slice.PeriodSlice = first + s;
    // Cleared for every slice, so a routine that writes nothing adds silence instead of the
    // previous slice. The sum below adds to the buffer, which the caller must have cleared.
    std::memset(scratch, 0, static_cast<size_t>(vps) * 8);
    entry.Routine(&arg);
    float* out = request.Buffer + static_cast<size_t>(s) * vps;
    for (int32_t k = 0; k < vps; ++k) out[k] += scratch[k];
  }
  return true;
}

// Takes its sizes from the request, not from the members, which the lock holder may be using.
void TSPAudioSources::DispatchBusy(void* value) {
  auto* request = static_cast<TSPOutputRequest*>(value);
  if (request && request->Buffer && request->ValuesPerSlice > 0 && request->SliceCount > 0)
    std::memset(request->Buffer, 0,
                static_cast<size_t>(request->ValuesPerSlice) * static_cast<size_t>(request->SliceCount) * sizeof(float));
  DropoutCount.fetch_add(1, std::memory_order_relaxed);
}

// Renders the first source alone, without tone, gain or meter levels.
void TSPAudioSources::DispatchWith(void* value) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  auto* request = static_cast<TSPOutputRequest*>(value);
  if (!request || !request->Buffer) return;
  ValuesPerSlice = request->ValuesPerSlice;
  SliceCount = request->SliceCount;
  const int32_t n = ValuesPerSlice * SliceCount;
  if (n <= 0) return;
  std::memset(request->Buffer, 0, static_cast<size_t>(n) * sizeof(float));
  if (!Items.empty() && Items[0].DisableCount == 0) RenderEntry(Items[0], *request);
}

void TSPAudioSources::MixSources(TSPOutputRequest* request) {
  ZARVO_REALTIME_SCOPE();
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  if (!request) return;
  ValuesPerSlice = request->ValuesPerSlice < 0 ? 0 : request->ValuesPerSlice;
  SliceCount = request->SliceCount < 0 ? 0 : request->SliceCount;
  const int32_t n = request->Buffer ? ValuesPerSlice * SliceCount : 0;
  if (n > 0) std::memset(request->Buffer, 0, static_cast<size_t>(n) * sizeof(float));

  // The tone, when on, replaces the mix once per block (not once per source).
  const bool tone = TestTone.ToneOnOutput.load(std::memory_order_relaxed);
  // The tone needs at least one enabled source; with none the block stays silent.
  bool anySource = false;
  for (const auto& e : Items) {
    if (n <= 0) break;
    if (e.DisableCount != 0) continue;
    anySource = true;
    RenderEntry(e, *request);
  }
  if (tone && anySource && n > 0) {
    for (int32_t k = 0; k < n; ++k) {
      if ((k & 1) == 0) HeldToneSample = TestTone.NextSample();
      request->Buffer[k] = static_cast<float>(HeldToneSample);
    }
  }

  // Nothing to measure: the levels halve on each such call, 800 to 400 to 200, while the peaks
  // stay and no post goes out.
  if (n <= 0) {
    OutputLevelLeft.store(OutputLevelLeft.load() * 0.5f);
    OutputLevelRight.store(OutputLevelRight.load() * 0.5f);
    return;
  }
  // Read once, so one gain covers the whole block. The sums are taken after it, so the meters
  // follow what is sent out.
  const float gain = MasterGain.load(std::memory_order_relaxed);
  double sumL = 0.0, sumR = 0.0;
  float* b = request->Buffer;
  for (int32_t k = 0; k + 1 < n; k += 2) {
    const double l = b[k] * gain;
    const double r = b[k + 1] * gain;
    b[k] = static_cast<float>(l);
    b[k + 1] = static_cast<float>(r);
    sumL += l * l;
    sumR += r * r;
  }
  // An odd last value belongs to the left channel, which the pair loop above leaves out.
  if (n & 1) {
    const double l = b[n - 1] * gain;
    b[n - 1] = static_cast<float>(l);
    sumL += l * l;
  }
  // Each channel's RMS over that channel's own frames.
  const double frames = n / 2 > 0 ? n / 2 : 1;
  // A full-scale sine has an RMS of 0.7071, which becomes 46341 and then level 993. An RMS too
  // small to round up to 1 shows as 0.
  const float levelL = ToMeter(std::nearbyint(std::sqrt(sumL / frames) * 65536.0));
  const float levelR = ToMeter(std::nearbyint(std::sqrt(sumR / frames) * 65536.0));
  OutputLevelLeft.store(levelL, std::memory_order_relaxed);
  OutputLevelRight.store(levelR, std::memory_order_relaxed);
  RaisePeak(OutputPeakLeft, levelL);
  RaisePeak(OutputPeakRight, levelR);
  PostLevels(n / 2);
}

TSPAudioDestinations::TSPAudioDestinations() { SetScratchSize(0); }

void TSPAudioDestinations::DispatchWith(void* value) { TSPCallbackList::DispatchWith(value); }

void TSPAudioDestinations::Dispatch(void* value) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  for (const auto& e : Items) {
    TSPCallbackArg arg{e.Context, value};
    e.Routine(&arg);
  }
}
