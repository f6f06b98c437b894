/*
 * Collects interleaved stereo values from a synth tap and hands finished frames to a reader
 * without a lock, next to the settings and the arithmetic for drawing them. Configure only leaves
 * pending values and raises Generation_; the next Feed applies them, so the working state is
 * changed on the feeding side alone. Feed fills the back frame, Publish swaps it with the middle
 * one, and LatestFrame swaps the middle with the front. This exchange relies on a single feeder
 * and a single reader, each owning its own index.
 */
#include "views/ScopeCapture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "audio/Recorders.h"
#include "base/DataFolderTree.h"
#include "base/IniFile.h"
#include "dsp/FourierTransform.h"
#include "rack/Synth.h"

namespace {
// This bit sits above the two bits of the frame index in Middle_: back frame 2 is published as 6,
// and masking with 3 gives the 2 back.
constexpr int32_t kFresh = 4;
const char* const kSection = "SCOPE";

// A missing key and an unacceptable value both end as def. The test is a plain function pointer,
// so lambdas passed here cannot capture.
int32_t Checked(const TIniFile& ini, const char* key, int32_t def, bool (*ok)(int32_t)) {
  const int32_t v = ini.ReadInteger(kSection, key, def);
  return ok(v) ? v : def;
}
}  // namespace

// ---- settings ----------------------------------------------------------------------------------

bool ScopeFrameSizeOffered(int32_t n) { return n >= 128 && n <= kScopeMaxFrameSize && (n & (n - 1)) == 0; }

bool ScopeBandsOffered(int32_t n) { return n == 4 || n == 8 || n == 16 || n == 32 || n == 48 || n == 64; }

TScopeSettings ReadScopeSettings(const TIniFile& ini) {
  TScopeSettings s;
  s.Scale = Checked(ini, "SCALE", 100, [](int32_t v) { return v >= 1 && v <= 1000; });
  s.FrameSize = Checked(ini, "FFTSIZE", 512, &ScopeFrameSizeOffered);
  s.Fps = Checked(ini, "FPS", 5, [](int32_t v) { return v >= 1 && v <= 15; });
  s.Mode = Checked(ini, "TYPE", kScopeAmplitude, [](int32_t v) { return v >= kScopeAmplitude && v <= kScopeBands; });
  s.FrequencyRange = Checked(ini, "FRQSCALE", 50, [](int32_t v) { return v >= 10 && v <= 100 && v % 10 == 0; });
  s.Bands = Checked(ini, "EQBANDS", 16, &ScopeBandsOffered);
  s.Fading = ini.ReadBool(kSection, "DOFADING", false);
  const char* const place[] = {"LEFT", "TOP", "WIDTH", "HEIGHT"};
  int32_t v[4] = {};
  // The window place counts only as a whole: all four keys must exist and the size must be 1 to
  // 100000. Left and Top may be negative.
  bool all = true;
  for (int i = 0; i < 4; ++i) {
    all = all && ini.ValueExists(kSection, place[i]);
    v[i] = ini.ReadInteger(kSection, place[i], -1);
  }
  if (all && v[2] >= 1 && v[3] >= 1 && v[2] <= 100000 && v[3] <= 100000) {
    s.HasPlace = true;
    s.Left = v[0];
    s.Top = v[1];
    s.Width = v[2];
    s.Height = v[3];
  }
  return s;
}

void WriteScopeSettings(const TScopeSettings& s, TIniFile& ini) {
  ini.WriteInteger(kSection, "SCALE", s.Scale);
  ini.WriteInteger(kSection, "FFTSIZE", s.FrameSize);
  ini.WriteInteger(kSection, "FPS", s.Fps);
  ini.WriteInteger(kSection, "TYPE", s.Mode);
  ini.WriteInteger(kSection, "FRQSCALE", s.FrequencyRange);
  ini.WriteInteger(kSection, "EQBANDS", s.Bands);
  ini.WriteBool(kSection, "DOFADING", s.Fading);
  // Without a place the four keys are left alone, so those already in the file stay there.
  if (!s.HasPlace) return;
  ini.WriteInteger(kSection, "LEFT", s.Left);
  ini.WriteInteger(kSection, "TOP", s.Top);
  ini.WriteInteger(kSection, "WIDTH", s.Width);
  ini.WriteInteger(kSection, "HEIGHT", s.Height);
}

// The name is appended directly, so ConfigFolder has to end in its separator. No folder gives an
// empty name.
std::string ScopeSettingsFileName() {
  const std::string& folder = DataFolders().ConfigFolder;
  return folder.empty() ? "" : folder + "envScopeSettings.env";
}

// Settings may hold up to 15, but capture stops at 10, so the interval is 400 ms for 5 and 200 ms
// for both 10 and 15.
int32_t ScopeCaptureFps(int32_t fps) { return fps < 1 ? 5 : std::min(fps, 10); }

double ScopeFrameIntervalMs(int32_t fps) { return 2000.0 / ScopeCaptureFps(fps); }

int32_t ScopeAmplitudeThreshold(int32_t blockLength, double intervalMs) {
  const double wanted = static_cast<double>(blockLength) * intervalMs;
  // Stopping one block short of capacity keeps the threshold reachable: below it another block of
  // this length still fits, whereas Feed refuses one that does not.
  const double reachable = static_cast<double>(kScopeCaptureCapacity - blockLength);
  return static_cast<int32_t>(std::max(0.0, std::min(wanted, reachable)));
}

// ---- capture -----------------------------------------------------------------------------------

TScopeCapture::TScopeCapture() {
  // Buffers get their largest size here, so Feed can change frame size without resizing them.
  for (auto& f : Frames_) {
    f.Values.assign(kScopeCaptureCapacity, 0.0f);
    for (auto& m : f.Magnitude) m.assign(kScopeMaxFrameSize, 0.0f);
  }
  for (auto* a : {&ReIn_, &ImIn_, &ReOut_, &ImOut_})
    for (auto& v : *a) v.assign(kScopeMaxFrameSize, 0.0);
}

void TScopeCapture::Configure(int32_t mode, int32_t frameSize, int32_t fps) {
  PendingMode_.store(mode, std::memory_order_relaxed);
  PendingFrameSize_.store(frameSize, std::memory_order_relaxed);
  PendingFps_.store(fps, std::memory_order_relaxed);
  // The release increment comes last and pairs with the acquire load in Feed, so a feeder that
  // sees the new generation also sees the three values stored before it.
  Generation_.fetch_add(1, std::memory_order_release);
}

// Pending values are checked again here because Configure takes them as given. Values collected so
// far are dropped, and clearing Started_ makes the interval begin afresh.
void TScopeCapture::ApplySettings() {
  const int32_t mode = PendingMode_.load(std::memory_order_relaxed);
  const int32_t size = PendingFrameSize_.load(std::memory_order_relaxed);
  Mode_ = mode >= kScopeAmplitude && mode <= kScopeBands ? mode : kScopeAmplitude;
  FrameSize_ = ScopeFrameSizeOffered(size) ? size : 512;
  IntervalMs_ = ScopeFrameIntervalMs(PendingFps_.load(std::memory_order_relaxed));
  WriteIndex_ = 0;
  SavedCount_ = 0;
  Triggered_ = false;
  Started_ = false;
}

void TScopeCapture::Publish() {
  TScopeFrame& f = Frames_[static_cast<size_t>(Back_)];
  f.Mode = Mode_;
  f.FrameSize = FrameSize_;
  f.SampleRate = SampleRate_.load(std::memory_order_relaxed);
  f.Number = Published_.load(std::memory_order_relaxed) + 1;
  // The frame must be complete before this swap, since the reader may take it at once. If the
  // reader has not fetched the previous frame, that one comes back as the new back buffer and is
  // overwritten.
  Back_ = Middle_.exchange(Back_ | kFresh, std::memory_order_acq_rel) & 3;
  Published_.store(f.Number, std::memory_order_release);
  if (Handler_.Routine) PostToGui(Handler_, kScopeFrameReadyMessage, nullptr, 0.0f, 0.0f);
}

void TScopeCapture::Feed(const float* values, int32_t count, int64_t nowMs) {
  const uint32_t gen = Generation_.load(std::memory_order_acquire);
  if (gen != SeenGeneration_) {
    SeenGeneration_ = gen;
    ApplySettings();
  }
  TScopeFrame& f = Frames_[static_cast<size_t>(Back_)];
  // A block that does not fit is dropped whole, never split, so the interleaving of left and right
  // stays intact.
  if (values && count > 0 && WriteIndex_ + count <= kScopeCaptureCapacity) {
    float* out = f.Values.data() + WriteIndex_;
    // A non-finite value would poison the transform and the trace's rounding.
    for (int32_t k = 0; k < count; ++k) out[k] = std::isfinite(values[k]) ? values[k] : 0.0f;
    WriteIndex_ += count;
  }
  if (Mode_ == kScopeAmplitude) {
    // Blocks keep accumulating until both the time trigger and the fill threshold are met.
    if (Triggered_ && count > 0 && WriteIndex_ >= ScopeAmplitudeThreshold(count, IntervalMs_)) {
      SavedCount_ = WriteIndex_;
      f.Count = WriteIndex_;
      WriteIndex_ = 0;
      Triggered_ = false;
      Publish();
    }
  } else if (WriteIndex_ > 2 * FrameSize_) {
    // Splits left and right: a frame size of 512 takes the first 1024 values.
    for (int32_t k = 0; k < FrameSize_; ++k) {
      ReIn_[0][static_cast<size_t>(k)] = f.Values[static_cast<size_t>(2 * k)];
      ReIn_[1][static_cast<size_t>(k)] = f.Values[static_cast<size_t>(2 * k + 1)];
    }
    SavedCount_ = WriteIndex_;
    WriteIndex_ = 0;
    // Without a trigger the collected values are discarded and collection starts over, which saves
    // the transform.
    if (Triggered_) {
      for (size_t c = 0; c < 2; ++c) {
        // The signal is real, so the imaginary input is cleared before the transform.
        std::fill_n(ImIn_[c].begin(), FrameSize_, 0.0);
        ForwardFFT(FrameSize_, ReIn_[c].data(), ImIn_[c].data(), ReOut_[c].data(), ImOut_[c].data());
        // The limit of 3.0e38 keeps the double within float range when it is narrowed.
        for (size_t k = 0; k < static_cast<size_t>(FrameSize_); ++k)
          f.Magnitude[c][k] = static_cast<float>(std::min(3.0e38, std::hypot(ReOut_[c][k], ImOut_[c][k])));
      }
      f.Count = SavedCount_;
      Triggered_ = false;
      Publish();
    }
  }
  // The first call after a settings change sets the time base, so the first trigger comes only
  // after more than a full interval.
  if (!Started_) {
    Started_ = true;
    LastTrigger_ = nowMs;
  }
  // This runs after the buffer handling, so a trigger raised here takes effect on the next call at
  // the earliest.
  if (static_cast<double>(nowMs - LastTrigger_) > IntervalMs_) {
    LastTrigger_ = nowMs;
    Triggered_ = true;
  }
}

// context must be the TScopeCapture registered with the tap. Clock_, when set, replaces the steady
// clock.
void TScopeCapture::Tap(void* context, const TSynthTapBlock& block) {
  auto* self = static_cast<TScopeCapture*>(context);
  self->Feed(block.Data, block.ValueCount, self->Clock_ ? self->Clock_() : ScopeClockMs());
}

const TScopeFrame* TScopeCapture::LatestFrame() {
  if (Middle_.load(std::memory_order_acquire) & kFresh) {
    // Front_ goes back without the fresh bit, so a repeated call returns the same frame until
    // another is published. The frame returned earlier may be refilled after this swap, so its
    // pointer must not be kept.
    Front_ = Middle_.exchange(Front_, std::memory_order_acq_rel) & 3;
    HaveFront_ = true;
  }
  return HaveFront_ ? &Frames_[static_cast<size_t>(Front_)] : nullptr;
}

int32_t ScopeMasterSource(TSynth& synth) {
  // The lock is held across the rebuild and the search, so both see the same list. The answer is a
  // position in that list and holds only until the list changes.
  TAudioLockGuard lock;
  synth.RebuildOutputList();
  const auto& outputs = synth.OutputList();
  for (size_t k = 0; k < outputs.size(); ++k)
    if (synth.MasterSlot && outputs[k].first < synth.CardCount() && outputs[k].second == 0 &&
        &synth.SlotAt(outputs[k].first) == synth.MasterSlot)
      return static_cast<int32_t>(k);
  return -1;
}

int64_t ScopeClockMs() {
  using namespace std::chrono;
  // steady_clock never runs backwards, so setting the system time cannot upset the trigger
  // interval.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---- drawing arithmetic ------------------------------------------------------------------------

int32_t ScopeFramesPerPixel(int32_t savedCount, int32_t width) {
  if (width <= 0) return 1;
  // The factor 0.5 turns interleaved values into frames: 8192 values over 400 pixels give 10.24,
  // cut to 10.
  return std::max(1, static_cast<int32_t>(savedCount * (1.0 / width) * 0.5));
}

double ScopeBinsPerPixel(int32_t frameSize, int32_t rangePercent, int32_t width) {
  if (width <= 0) return 0.0;
  // Only the lower half of the bins is used: size 512 at 50 percent over 256 pixels gives 0.5 bins
  // per pixel.
  return (frameSize / 2) * (rangePercent / 100.0) / width;
}

int32_t ScopeSpectrumY(const float* mag, int32_t count, double m, int32_t base, double scale) {
  if (count <= 0) return base;
  const int32_t k0 = std::clamp(static_cast<int32_t>(m), 0, count - 1);
  const int32_t k1 = std::clamp(static_cast<int32_t>(m + 1), 0, count - 1);
  const double f = m - static_cast<int32_t>(m);
  // A non-finite magnitude reads as off the top rather than poisoning the rounding.
  auto at = [mag](int32_t k) { return std::isfinite(mag[k]) ? static_cast<double>(mag[k]) : 1.0e12; };
  const double y = (base - at(k0) * scale) * f + (base - at(k1) * scale) * (1.0 - f);
  // The clamp keeps the result well inside the 32-bit range whatever the scale.
  return static_cast<int32_t>(std::lround(std::clamp(y, -1.0e6, 1.0e6)));
}

int32_t ScopeBandBins(int32_t frameSize, int32_t rangePercent) {
  return static_cast<int32_t>(std::lround((frameSize / 2) * (rangePercent / 100.0)));
}

// 128 bins in 16 bands give 8 each; with at least as many bands as bins, each band gets one.
int32_t ScopeBinsPerBand(int32_t bins, int32_t bands) {
  if (bands < 1) return 1;
  return bands < bins ? bins / bands : 1;
}

std::vector<double> ScopeBandLevels(const float* mag, int32_t frameSize, int32_t rangePercent, int32_t bands,
                                    double scale) {
  std::vector<double> levels(static_cast<size_t>(std::max(0, bands)), 0.0);
  // Limiting to frameSize keeps the sum below from reading past the magnitudes.
  const int32_t bins = std::min(ScopeBandBins(frameSize, rangePercent), frameSize);
  const int32_t per = ScopeBinsPerBand(bins, bands);
  for (int32_t g = 0; g < bands; ++g) {
    double sum = 0.0;
    // With more bands than bins, the bands past the last bin sum nothing and stay at 0.
    for (int32_t k = g * per; k < (g + 1) * per && k < bins; ++k) sum += mag[k];
    levels[static_cast<size_t>(g)] = sum / per * scale;
  }
  return levels;
}

std::string ScopeFrequencyLabel(int32_t sampleRate, int32_t frameSize, double m) {
  char text[32];
  // Bin 128 of a 512 frame at 44100 Hz is 11025 Hz, shown as "11.0khz"; a frame size of 0 shows
  // "0.0khz" instead of dividing by it.
  std::snprintf(text, sizeof text, "%.1fkhz", frameSize > 0 ? sampleRate / static_cast<double>(frameSize) * m * 0.001 : 0.0);
  return text;
}
