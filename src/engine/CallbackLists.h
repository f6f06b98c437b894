#pragma once
// The engine's four callback lists and the output mixer.
//
// The lists are walked on the timer, driver and MIDI-input threads and edited
// on the GUI thread. Every edit builds the new entry array first and swaps it
// in under the audio lock; the dispatching threads walk a list only while they
// hold the audio lock (try-locked, so a real-time thread never waits). The old
// array is freed after the lock is released.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/AudioLock.h"

// Every dispatch passes its routine one pointer. The plain list passes the
// entry's context; the others a pointer to this pair.
struct TSPCallbackArg {
  void* Context = nullptr;
  void* Value = nullptr;
};
using TSPCallbackRoutine = void (*)(void* arg);

struct TSPCallbackdata {
  int32_t Id = 0;
  TSPCallbackRoutine Routine = nullptr;
  void* Context = nullptr;
  int32_t DisableCount = 0;
  int32_t Owner = 0;
};

class TSPCallbackList {
 public:
  TSPCallbackList() = default;
  virtual ~TSPCallbackList() = default;
  TSPCallbackList(const TSPCallbackList&) = delete;
  TSPCallbackList& operator=(const TSPCallbackList&) = delete;

  // GUI thread. Answers the new id, or the id of the same routine and context.
  int32_t Add(int32_t owner, TSPCallbackRoutine routine, void* context);
  // 0 when removed, 1 when no entry has that id (the owner is not compared).
  int32_t Remove(int32_t owner, int32_t id);
  void Enable(int32_t owner);
  void Disable(int32_t owner);
  void Clear();

  // Dispatching threads: walks the list with this value under the audio lock
  // (try-locked). Answers false when the lock was busy and nothing was called.
  // The value travels with the call: two threads may dispatch at once.
  bool DispatchValue(void* value);
  // Called with the audio lock held.
  virtual void DispatchWith(void* value);
  virtual void Dispatch(void* value);
  virtual void Changed() {}
  // Called instead of Dispatch when the audio lock was busy (lock not held).
  virtual void DispatchBusy(void* /*value*/) {}

  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  // Count() for any thread, without the lock: a dispatching thread with
  // nothing to call need not take it.
  int32_t SharedCount() const { return Shared_.load(std::memory_order_acquire); }
  const std::vector<TSPCallbackdata>& Entries() const { return Items; }
  const TSPCallbackdata* FindById(int32_t id) const;

  // Walks that found the audio lock busy.
  std::atomic<uint64_t> BusyCount{0};

 protected:
  // Swaps a prepared array in under the audio lock; the old one dies outside it.
  void SwapIn(std::vector<TSPCallbackdata>& fresh);
  std::vector<TSPCallbackdata> Items;
  std::atomic<int32_t> Shared_{0};
};

class TSPTimerCallbacks : public TSPCallbackList {
 public:
  void Dispatch(void* value) override;
};

class TSPMidiCallbacks : public TSPCallbackList {};

class TSPMidiDestinations : public TSPCallbackList {
 public:
  void DispatchWith(void*) override {}
  void Dispatch(void* value) override;
};

// The 997 Hz test tone (computed at 44100 whatever the device rate).
class TCustomTestToneGenerator {
 public:
  virtual ~TCustomTestToneGenerator() = default;
};

class TTestToneGenerator : public TCustomTestToneGenerator {
 public:
  float NextSample();
  int16_t NextSample16();
  // A new sample at every even index, repeated at the following odd index.
  void FillStereoSingles(float* values, int32_t count);
  void FillStereoDoubles(double* values, int32_t count);
  void FillPair(double* left, double* right, int32_t frames);

  double CurrentSample = 0.0;
  uint64_t SampleCounter = 0;
  float AngularFrequency = 6264.3359f;  // 2 pi * 997
  std::atomic<bool> ToneOnOutput{false};
  std::atomic<bool> ToneOnInput{false};
};

// The driver's output request.
struct TSPWaveFormat;
struct TSPOutputRequest {
  float* Buffer = nullptr;      // interleaved stereo 32-bit floats
  int32_t ValuesPerSlice = 0;   // both channels counted: 2 * (rate div 1000)
  int32_t SliceCount = 0;
  const TSPWaveFormat* Format = nullptr;
  // Where the request's first slice lies among those the device renders for
  // one period, and how many those are: a source may wake other threads at
  // a period's first slice to share the period's work.
  int32_t PeriodSlice = 0;
  int32_t PeriodSlices = 1;
};

// The slices of `sliceFrames` a device renders to cover `pending` frames (at least 1).
inline int32_t PeriodSlicesFor(int64_t pending, int64_t sliceFrames) {
  if (sliceFrames <= 0 || pending <= sliceFrames) return 1;
  return static_cast<int32_t>((pending + sliceFrames - 1) / sliceFrames);
}

// What each audio source gets for one 1-ms slice.
struct TSPSliceRecord {
  float* Buffer = nullptr;
  int32_t ValueCount = 0;
  int32_t ByteCount = 0;
  const TSPWaveFormat* Format = nullptr;
  int32_t PeriodSlice = 0;   // this slice's place among the period's (TSPOutputRequest)
  int32_t PeriodSlices = 1;
};

class TSPAudioCallbacks : public TSPCallbackList {
 public:
  // n pointer-sized cells; GUI thread, before the driver runs.
  void SetScratchSize(int32_t n);
  int32_t ScratchCells() const { return static_cast<int32_t>(Scratch.size()); }

  double HeldToneSample = 0.0;
  TTestToneGenerator TestTone;
  int32_t ValuesPerSlice = 0;
  int32_t SliceCount = 0;

 protected:
  float* ScratchFloats() { return reinterpret_cast<float*>(Scratch.data()); }
  std::vector<uintptr_t> Scratch;
};

// The output mixer: one routine call per enabled source and slice, summed,
// master gain, levels for the meters.
class TSPAudioSources : public TSPAudioCallbacks {
 public:
  TSPAudioSources();
  void DispatchWith(void* value) override;
  void Dispatch(void* value) override { MixSources(static_cast<TSPOutputRequest*>(value)); }
  // The mix of one request; called with the audio lock held.
  void MixSources(TSPOutputRequest* request);
  void DispatchBusy(void* value) override;
  // Requests rendered as silence because the audio lock was busy.
  std::atomic<uint64_t> DropoutCount{0};

 private:
  bool RenderEntry(const TSPCallbackdata& entry, TSPOutputRequest& request);
};

class TSPAudioDestinations : public TSPAudioCallbacks {
 public:
  TSPAudioDestinations();
  void DispatchWith(void* value) override;
  void Dispatch(void* value) override;
};

// ---- output meters ----------------------------------------------------------
extern std::atomic<float> OutputLevelLeft;
extern std::atomic<float> OutputLevelRight;
extern std::atomic<float> OutputPeakLeft;
extern std::atomic<float> OutputPeakRight;
extern std::atomic<float> MasterGain;

// Resets both levels to 0 (the peaks are held).
void ResetOutputLevels();
// round(200 * log10(2x)) for x > 0, else 0.
float ToMeter(double x);
// The amplitude whose RMS gives this meter level (inverse of the meter scale).
double MeterLevelToAmplitude(double level);
// "0,0" at 960; one decimal, comma, with sign.
std::string MeterValueToText(double value);

// The main window's receiver of message 2034 (new output levels). Posts are
// coalesced: at most one is pending at a time, and one goes after 256 frames
// mixed or more (the first mix after the receiver is set posts at once).
constexpr int32_t kMsgOutputLevels = 2034;
void SetOutputLevelReceiver(TPostHandler handler);
