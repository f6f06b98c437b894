#pragma once
// The oscilloscope's capture and transform. An audio tap feeds Feed on the
// audio thread: values collect in a buffer made once, and when a frame is due
// the buffer (amplitude mode) or the spectrum of its first frame-size frames
// (spectrum and band modes) is handed to the GUI thread. The hand-off is a
// triple buffer: the audio thread fills the back frame and swaps it with the
// middle one, the GUI swaps the middle one with its front frame; neither side
// waits for the other, and a frame being drawn is never written. A post tells
// the GUI that a frame is ready.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/AudioLock.h"

class TIniFile;
class TSynth;
struct TSynthTapBlock;

constexpr int32_t kScopeAmplitude = 0, kScopeSpectrum = 1, kScopeBands = 2;
constexpr int32_t kScopeCaptureCapacity = 200000;  // values (interleaved left/right)
constexpr int32_t kScopeMaxFrameSize = 8192;
constexpr int32_t kScopeFrameReadyMessage = 10012;

// The stored settings ("Config/envScopeSettings.env", section "SCOPE").
struct TScopeSettings {
  int32_t Scale = 100;      // the "Amp" slider, 1..1000
  int32_t FrameSize = 512;  // 128..8192, a power of two
  int32_t Fps = 5;          // 1..15 as offered; the capture runs 1..10
  int32_t Mode = kScopeAmplitude;
  int32_t FrequencyRange = 50;  // percent, 10..100 in tens
  int32_t Bands = 16;           // 4, 8, 16, 32, 48 or 64
  bool Fading = false;
  // The window's place, when all four were stored and the size is usable.
  bool HasPlace = false;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TScopeSettings&) const = default;
};

// The values the menus offer.
bool ScopeFrameSizeOffered(int32_t n);
bool ScopeBandsOffered(int32_t n);
// Reads the section; every value outside what the menus offer takes its default.
TScopeSettings ReadScopeSettings(const TIniFile& ini);
void WriteScopeSettings(const TScopeSettings& s, TIniFile& ini);
std::string ScopeSettingsFileName();

// The frame rate the capture runs at: below 1 gives 5, above 10 gives 10.
int32_t ScopeCaptureFps(int32_t fps);
// Milliseconds between frames at a frame rate (as the capture runs it).
double ScopeFrameIntervalMs(int32_t fps);
// Values the amplitude mode collects before it draws: block length x frame
// interval, but never more than the buffer can reach.
int32_t ScopeAmplitudeThreshold(int32_t blockLength, double intervalMs);

// One frame as handed to the GUI.
struct TScopeFrame {
  int32_t Mode = kScopeAmplitude;
  int32_t FrameSize = 512;
  int32_t SampleRate = 44100;
  int32_t Count = 0;  // values captured (amplitude mode)
  uint64_t Number = 0;  // 1, 2, ... in publishing order
  std::vector<float> Values;  // kScopeCaptureCapacity, interleaved
  // |X[k]| of the left and right channels, k = 0 .. FrameSize - 1.
  std::array<std::vector<float>, 2> Magnitude;
};

class TScopeCapture {
 public:
  TScopeCapture();
  TScopeCapture(const TScopeCapture&) = delete;
  TScopeCapture& operator=(const TScopeCapture&) = delete;

  // GUI thread; the audio thread takes them at its next block and starts a fresh frame.
  void Configure(int32_t mode, int32_t frameSize, int32_t fps);
  void SetSampleRate(int32_t rate) { SampleRate_.store(rate, std::memory_order_relaxed); }
  // Before the tap is added: where FrameReady posts go (none when unset).
  void SetFrameReadyHandler(TPostHandler handler) { Handler_ = handler; }
  // The clock the tap reads (milliseconds, monotonic); tests give their own.
  void SetClock(int64_t (*clock)()) { Clock_ = clock; }

  // Audio thread: one block of interleaved stereo values at time nowMs.
  void Feed(const float* values, int32_t count, int64_t nowMs);
  // The tap routine (context: the capture).
  static void Tap(void* context, const TSynthTapBlock& block);

  // GUI thread: the newest published frame (kept until a newer one is
  // published), or null before the first.
  const TScopeFrame* LatestFrame();
  uint64_t PublishedCount() const { return Published_.load(std::memory_order_acquire); }

 private:
  void ApplySettings();
  void Publish();

  std::array<TScopeFrame, 3> Frames_;
  int32_t Back_ = 0, Front_ = 1;
  std::atomic<int32_t> Middle_{2};  // index | kFresh
  std::atomic<uint64_t> Published_{0};
  bool HaveFront_ = false;

  std::atomic<int32_t> PendingMode_{kScopeAmplitude}, PendingFrameSize_{512}, PendingFps_{5};
  std::atomic<uint32_t> Generation_{1};
  std::atomic<int32_t> SampleRate_{44100};
  uint32_t SeenGeneration_ = 0;
  TPostHandler Handler_;
  int64_t (*Clock_)() = nullptr;

  // Audio thread only.
  int32_t Mode_ = kScopeAmplitude, FrameSize_ = 512;
  double IntervalMs_ = 400.0;
  int32_t WriteIndex_ = 0, SavedCount_ = 0;
  int64_t LastTrigger_ = 0;
  bool Started_ = false, Triggered_ = false;
  std::array<std::vector<double>, 2> ReIn_, ImIn_, ReOut_, ImOut_;
};

// The output index of the master card's own output among the rack's tap
// sources, or -1.
int32_t ScopeMasterSource(TSynth& synth);
// The engine's monotonic clock in milliseconds.
int64_t ScopeClockMs();

// ---- what the window draws ----------------------------------------------
// Frames per pixel of the amplitude trace.
int32_t ScopeFramesPerPixel(int32_t savedCount, int32_t width);
// Spectrum bins per pixel.
double ScopeBinsPerPixel(int32_t frameSize, int32_t rangePercent, int32_t width);
// The spectrum's y at bin position m (magnitudes mag, base line, scale).
int32_t ScopeSpectrumY(const float* mag, int32_t count, double m, int32_t base, double scale);
// Bins shown in band mode, and bins per band.
int32_t ScopeBandBins(int32_t frameSize, int32_t rangePercent);
int32_t ScopeBinsPerBand(int32_t bins, int32_t bands);
// The band levels: the mean magnitude of each band's bins times the scale.
std::vector<double> ScopeBandLevels(const float* mag, int32_t frameSize, int32_t rangePercent, int32_t bands,
                                    double scale);
// The label of bin position m: kHz with one decimal ("1.3khz").
std::string ScopeFrequencyLabel(int32_t sampleRate, int32_t frameSize, double m);
