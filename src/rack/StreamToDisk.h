#pragma once
// Streams one synth card output into a 16-bit stereo wave file. The audio
// thread (an audio tap of the rack) only converts each block into a buffer
// allocated before the stream starts and hands full buffers to the take
// writer's ring; the writer thread writes the file (refreshing the header's
// sizes about once a second, so a stream cut off by a crash is a readable
// file) or, for a stream kept in memory, collects fixed-size blocks that are
// written when the stream stops. Failures, peaks and counts reach the GUI
// through atomics and a post; nothing here shows anything.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/WaveFormat.h"
#include "engine/AudioLock.h"

class TSynth;
class TWaveTakeWriter;
struct TSynthTapBlock;

// Event bits of TStreamToDisk::TakeEvents.
constexpr uint32_t kStreamWriteFailed = 1, kStreamMemoryFull = 2, kStreamLimitReached = 4;
// The message id of the stream's posts.
constexpr int32_t kStreamRefreshMessage = 10012;
// The largest data a wave file's 32-bit sizes can describe, in whole 16-bit stereo frames.
constexpr uint64_t kStreamDataLimit = (0xFFFFFFFFull - 36) / 4 * 4;
constexpr size_t kStreamRamBlockBytes = 200000;

class TStreamToDisk {
 public:
  TStreamToDisk();
  ~TStreamToDisk();
  TStreamToDisk(const TStreamToDisk&) = delete;
  TStreamToDisk& operator=(const TStreamToDisk&) = delete;

  // ---- set-up (GUI thread, not while streaming) ----
  void SetFileName(const std::string& name) { FileName_ = name; }
  const std::string& FileName() const { return FileName_; }
  void SetOverwrite(bool on) { Overwrite_ = on; }
  void SetRamStream(bool on) { Ram_ = on; }
  bool RamStream() const { return Ram_; }
  void SetCueToProject(bool on) { Cue_ = on; }
  // Values collected before a hand-over; clamped to 64..100000.
  void SetBufferValues(int64_t values);
  int32_t BufferValues() const { return Threshold_; }
  void SetSampleRate(uint32_t rate);
  uint32_t SampleRate() const { return Format_.SamplesPerSec; }
  // The largest block the source hands over at once (values); longer ones are taken in parts.
  void SetMaxBlockValues(int32_t values);
  // What "the song plays" means for cue to project; called on the audio thread.
  void SetPlayingSource(bool (*playing)(void*), void* context);
  // Posted with kStreamRefreshMessage (peaks in the two values) every 200 ms of
  // streamed audio and at every event.
  void SetPostHandler(TPostHandler handler) { Post_ = handler; }
  // The device output is silent while this stream runs (any time).
  void SetSilent(bool on);
  bool Silent() const { return Silent_; }
  // Peaks for the meters (any time).
  void SetVuOn(bool on) { VuOn_.store(on, std::memory_order_relaxed); }
  bool VuOn() const { return VuOn_.load(std::memory_order_relaxed); }
  // Tests: where the file's data stops growing, the header refresh, the memory blocks.
  void SetDataLimit(uint64_t bytes) { Limit_ = bytes / 4 * 4; }
  void SetRefreshInterval(double seconds) { RefreshSeconds_ = seconds; }
  void SetRamBlockLimit(size_t blocks) { RamBlockLimit_ = blocks; }

  // ---- the rack ----
  // Registers the tap on a record source; the rate and block size come from the rack.
  bool Attach(TSynth& synth, int32_t source);
  void Detach();
  int32_t Source() const { return Source_; }
  static void Tap(void* context, const TSynthTapBlock& block);

  // ---- GUI thread ----
  // Creates (or, without overwrite, appends to) the file and starts the writer.
  // False with the reason in *error; nothing streams then.
  bool Start(std::string* error = nullptr);
  // Hands over what is collected and ends the writer; a memory stream's blocks are
  // written then, progress(done, count) after each. False with the reason when a write failed.
  bool Stop(const std::function<void(int done, int count)>& progress = {}, std::string* error = nullptr);
  bool Active() const { return Active_; }
  // kStream* bits raised since the last call.
  uint32_t TakeEvents() { return Events_.exchange(0); }
  // Why the stream ended itself ("" when it did not).
  std::string FailureMessage() const;

  // ---- any thread ----
  bool Collecting() const { return Collecting_.load(std::memory_order_relaxed); }
  // Data bytes of the file, appended data included.
  uint64_t DataBytes() const { return DataBytes_.load(std::memory_order_relaxed); }
  uint64_t ValuesStreamed() const { return Streamed_.load(std::memory_order_relaxed); }
  uint32_t Clipped() const { return Clipped_.load(std::memory_order_relaxed); }
  // Values lost: a full ring, or memory blocks that could not be had.
  uint64_t Dropped() const { return Dropped_.load(std::memory_order_relaxed); }
  // The highest levels (0..1) since the last call.
  void TakePeaks(float& left, float& right);
  size_t RamBlockCount() const { return RamBlocksUsed_.load(); }

  // ---- audio thread ----
  void StreamBlock(const float* values, int32_t count);

 private:
  struct TRamBlock {
    std::unique_ptr<uint8_t[]> Data;
    size_t Used = 0;
  };
  void Flush();
  void Raise(uint32_t event);
  void RamAppend(const uint8_t* data, size_t bytes);
  bool AddRamBlock();

  std::string FileName_;
  bool Overwrite_ = true, Ram_ = false, Cue_ = false, Silent_ = false;
  int32_t Threshold_ = 512, MaxBlock_ = 2 * 48;
  TWaveFormatEx Format_{};
  bool (*Playing_)(void*) = nullptr;
  void* PlayingContext_ = nullptr;
  TPostHandler Post_{};
  uint64_t Limit_ = kStreamDataLimit;
  double RefreshSeconds_ = 1.0;
  size_t RamBlockLimit_ = SIZE_MAX;
  TSynth* Synth_ = nullptr;
  int32_t TapId_ = 0, Source_ = -1;
  bool Active_ = false;

  std::unique_ptr<TWaveTakeWriter> Writer_;
  std::vector<TRamBlock> Blocks_;  // writer thread while running, GUI after
  std::atomic<size_t> RamBlocksUsed_{0};

  // Audio side.
  std::vector<int16_t> Buffer_;
  int32_t Fill_ = 0;
  bool WasPlaying_ = false;
  int64_t FramesSincePost_ = 0;
  std::atomic<bool> Armed_{false}, Collecting_{false}, VuOn_{true};
  std::atomic<uint64_t> DataBytes_{0}, Streamed_{0}, Dropped_{0};
  std::atomic<uint32_t> Clipped_{0}, Events_{0}, Ended_{0};
  std::atomic<float> PeakL_{0.0f}, PeakR_{0.0f};
};
