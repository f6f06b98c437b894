#pragma once
// All wave objects alive at one time play through one shared player and get
// their position updates from one 25 ms timer. The manager keeps them by
// reference: their owners (the audio pool, editor windows) free them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/Recorders.h"

// The wave objects' position message: the same number as the song's
// (WM_SEQ_POSITION), under its own name so both headers can meet in one file.
constexpr uint32_t WM_WAVE_POSITION = 0x616;

// What the manager needs of a wave object.
class IManagedWave {
 public:
  virtual ~IManagedWave() = default;
  virtual bool Playing() const = 0;
  virtual bool Recording() const = 0;
  // Audio thread, audio lock held: adds this object's playback into the
  // interleaved stereo block.
  virtual void MixPlayback(float* block, int32_t valueCount) = 0;
  virtual void NotifyObservers(uint32_t message) = 0;
};

class TWaveFilesManager {
 public:
  // client: the engine client the player registers through (null: no player).
  explicit TWaveFilesManager(TSoundEngineClient* client);
  ~TWaveFilesManager();
  TWaveFilesManager(const TWaveFilesManager&) = delete;
  TWaveFilesManager& operator=(const TWaveFilesManager&) = delete;

  // GUI thread. The list changes under the audio lock.
  void Register(IManagedWave* file);
  void Unregister(IManagedWave* file);
  void FileChanged(IManagedWave* file);
  // Forgets every object (frees none).
  void Clear();
  void UpdateState();

  bool AnyFilePlaying() const { return AnyFilePlaying_.load(std::memory_order_relaxed); }
  bool TimerEnabled() const { return TimerEnabled_; }
  int Count() const { return static_cast<int>(Files_.size()); }
  bool AnyPlaying() const;
  bool AnyRecording() const;
  TDSEAudioPlayer& Player() { return *Player_; }

  // The 25 ms tick; the GUI's timer (or a test pump) calls it while TimerEnabled().
  void TimerTick();
  static constexpr int kTimerIntervalMs = 25;

  // The player's handler: audio thread, audio lock held.
  void FillAudio(float* block, int32_t valueCount);

  std::function<void(IManagedWave*)> OnFileChange;

 private:
  std::atomic<bool> AnyFilePlaying_{false};
  bool TimerEnabled_ = false;
  std::vector<IManagedWave*> Files_;
  std::unique_ptr<TDSEAudioPlayer> Player_;
};

// The program's one manager (null before start-up and after shut-down).
extern TWaveFilesManager* WaveFilesManager;
void SetWaveFilesManager(bool active, TSoundEngineClient* client = nullptr);
