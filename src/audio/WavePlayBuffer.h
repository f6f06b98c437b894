#pragma once
// Playing a wave at any speed ratio from the audio thread without touching the
// disk there. A reader thread keeps stereo float windows of the wave ready a
// few windows ahead of the play position, in the direction of travel; the
// audio thread looks a window up and interpolates, and when the one it needs
// is not ready it plays silence for that frame and counts an underrun. Past
// the data the windows hold zeros.
//
// TWavePlayBuffer renders a song's audio clip one engine block at a time and
// feeds the offline rate converter.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What the reader thread reads. Never called on the audio thread.
class IStereoSource {
 public:
  virtual ~IStereoSource() = default;
  virtual uint64_t SourceFrames() const = 0;
  virtual uint32_t SourceRate() const = 0;
  // Frames start ... start + count - 1 as interleaved left/right floats; a
  // mono wave gives both channels equal; frames past the end are zero.
  virtual void ReadStereo(float* destination, uint32_t count, uint64_t start) = 0;
};

// The windows and their reader thread. Window k holds frames
// k * Length - kHistory ... (k + 1) * Length + kFuture - 1, so every
// interpolation point of a position inside [k * Length, (k + 1) * Length)
// lies in it; frames before 0 repeat frame 0.
class TStereoWindowCache {
 public:
  static constexpr uint32_t kHistory = 8;
  static constexpr uint32_t kFuture = 24;
  static constexpr int kAhead = 3;      // windows read ahead of the current one
  static constexpr int kJumpAhead = 1;  // windows read after a jump target
  static constexpr int kSlots = kAhead + 1 + kJumpAhead + 1 + 1;

  // length: frames per window. The source must outlive the cache.
  TStereoWindowCache(IStereoSource& source, uint32_t length);
  ~TStereoWindowCache();
  TStereoWindowCache(const TStereoWindowCache&) = delete;
  TStereoWindowCache& operator=(const TStereoWindowCache&) = delete;

  uint32_t Length() const { return Length_; }
  // Starts the reader thread (once). Without it, ServicePending does its work.
  void StartThread();
  void StopThread();

  // Audio thread: the window holding frame `frame` (its first float is the
  // frame Start(frame)), or null when it is not ready. Asks the reader to keep
  // it and the windows after it (direction > 0) or before it ready.
  const float* Find(double frame, int direction);
  static int64_t WindowOf(double frame, uint32_t length);
  int64_t WindowStartFrame(int64_t window) const { return window * Length_ - kHistory; }

  // Any thread, lock-free: where playback will jump next (a loop start, a
  // ping-pong turn). Its window and the next one in `direction` are kept
  // ready too, so the jump finds them. ClearJumpTarget when there is none.
  void SetJumpTarget(double frame, int direction);
  void ClearJumpTarget();

  // Any thread but the audio thread: reads what the last Find asked for.
  // Answers true when it read something.
  bool ServicePending();
  // GUI thread, before playing from frame: reads its windows now.
  void Prime(double frame, int direction);
  // The data changed: every window is read again.
  void Invalidate();
  // Any thread but the audio thread: no window is read while the lock is held
  // (an edit of the source in progress). Invalidate after it.
  std::unique_lock<std::mutex> HoldReads() { return std::unique_lock<std::mutex>(ServiceMutex_); }
  // Waits until the reader thread has nothing left to read (tests, export).
  void WaitIdle();

  uint64_t Underruns() const { return Underruns_.load(std::memory_order_relaxed); }
  void CountUnderrun() { Underruns_.fetch_add(1, std::memory_order_relaxed); }
  uint64_t WindowsRead() const { return WindowsRead_.load(std::memory_order_relaxed); }

 private:
  void ReadWindow(int slot, int64_t window);
  void ReaderLoop();

  IStereoSource& Source_;
  const uint32_t Length_;
  const size_t SlotFloats_;
  std::vector<float> Memory_;
  // Per slot: the window it holds, or -1 while empty or being read.
  std::array<std::atomic<int64_t>, kSlots> Tags_;
  std::atomic<int> Pinned_{-1};  // the slot the audio thread reads from
  std::atomic<int64_t> WantedWindow_{0};
  std::atomic<int> WantedDirection_{1};
  std::atomic<int64_t> JumpWindow_{-1};
  std::atomic<int> JumpDirection_{1};
  std::atomic<uint32_t> Requests_{0};
  std::atomic<uint32_t> Generation_{0};
  std::atomic<uint64_t> Underruns_{0};
  std::atomic<uint64_t> WindowsRead_{0};
  std::mutex ServiceMutex_;  // one reader at a time (never the audio thread)
  std::mutex IdleMutex_;
  std::condition_variable IdleChanged_;
  bool Busy_ = false;
  std::atomic<bool> Stop_{false};
  std::thread Thread_;
};

// Interpolations of the audio-clip quality setting.
enum TClipQuality : int { cqLinear = 0, cqCubic = 1, cqSpline = 2 };

// The program's audio-clip quality in memory ("GLOBAL"/"AUDIOCLIPINTERPX" as
// read at start-up or chosen in the menu, which write the file themselves).
// An export raises it around each slice it renders and puts it back; nothing
// here touches the settings file. Any thread (relaxed atomic).
TClipQuality AudioClipQuality();
void SetAudioClipQuality(int32_t quality);  // outside 0..2: linear
// Raises the quality (and the offline-render count) for its lifetime.
class TOfflineClipQualityScope {
 public:
  explicit TOfflineClipQualityScope(TClipQuality quality = cqSpline);
  ~TOfflineClipQualityScope();
  TOfflineClipQualityScope(const TOfflineClipQualityScope&) = delete;
  TOfflineClipQualityScope& operator=(const TOfflineClipQualityScope&) = delete;

 private:
  TClipQuality Saved_;
};
// Slices being rendered offline now (nested scopes count each).
int32_t OfflineRenderCount();

// The six-point fifth-order interpolation shared by clip and editor playback.
inline double SplineAt(double x, double ym2, double ym1, double y0, double y1, double y2, double y3) {
  return y0 + 0.04166666666 * x *
                  ((y1 - ym1) * 16 + (ym2 - y2) * 2 +
                   x * ((y1 + ym1) * 16 - ym2 - 30 * y0 - y2 +
                        x * (66 * y1 - 70 * y0 - 33 * y2 + 39 * ym1 + 7 * y3 - 9 * ym2 +
                             x * (126 * y0 - 124 * y1 + 61 * y2 - 64 * ym1 - 12 * y3 + 13 * ym2 +
                                  x * ((y1 - y0) * 50 + (ym1 - y2) * 25 + (y3 - ym2) * 5)))));
}

class TWavePlayBuffer {
 public:
  // windowLength: the audio-clip window length (frames). threaded: start the
  // reader thread (tests and the converter may service it themselves).
  TWavePlayBuffer(IStereoSource& wave, uint32_t windowLength, bool threaded = true);
  ~TWavePlayBuffer();

  // GUI thread.
  void SetOutputRate(int32_t rate);
  void SetSpeed(double speed);
  // Moves the play position and reads its windows before the next render.
  void SetPosition(double frames);
  // Audio thread: moves the play position; the reader thread fetches its windows.
  void MoveTo(double frames) { Position_.store(frames, std::memory_order_relaxed); }
  bool AtEnd() const { return Position() >= static_cast<double>(Wave_.SourceFrames()); }
  double Position() const { return Position_.load(std::memory_order_relaxed); }
  double Step() const { return Step_; }
  void SetStep(double step) { Step_ = step; }

  float Gain = 1.0f, GainLeft = 1.0f, GainRight = 1.0f;
  TClipQuality Quality = cqLinear;
  // Renders with the program's audio-clip quality instead of Quality.
  bool FollowsClipQuality = false;

  // Audio thread: count output frames added to (MixInto) or stored in
  // (RenderInto) the arrays. The position moves by count x Step.
  void MixInto(double* left, double* right, int32_t count);
  void RenderInto(double* left, double* right, int32_t count);
  // Rate converter (worker thread): count interleaved floats (count / 2 frames).
  void ReadResampled(float* out, int32_t count);

  TStereoWindowCache& Cache() { return Cache_; }

 private:
  template <bool Add>
  void Render(double* left, double* right, int32_t count);

  IStereoSource& Wave_;
  TStereoWindowCache Cache_;
  std::atomic<double> Position_{0};
  double Step_ = 1.0;
  double Speed_ = 1.0;
  int32_t OutputRate_ = 0;
};

// One interpolated stereo frame at `frame` from the cache; false (and zeros)
// when its window is not ready.
bool InterpolateFrame(TStereoWindowCache& cache, double frame, int direction, TClipQuality quality, double& left,
                      double& right);
