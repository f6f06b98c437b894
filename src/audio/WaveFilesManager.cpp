/*
 * Mixes the registered waves into the sound engine's output and sends position updates for those
 * that play or record. Changes to Files_ are made under the audio lock, because FillAudio walks
 * the same list from the player's callback. After each change UpdateState works out afresh whether
 * anything plays, and FillAudio and TimerTick use that result to return early. The list holds
 * plain pointers and does not own the waves, so each must be unregistered before it is destroyed.
 */
#include "audio/WaveFilesManager.h"

#include <algorithm>
#include <cstring>

#include "audio/WavePlaybackState.h"
#include "base/RealTime.h"
#include "engine/AudioLock.h"
#include "engine/AudioLockIfAny.h"
#include "engine/SPDriver.h"

TWaveFilesManager* WaveFilesManager = nullptr;

TWaveFilesManager::TWaveFilesManager(TSoundEngineClient* client)
    : Player_(std::make_unique<TDSEAudioPlayer>(client)) {
  Files_.reserve(64);
  // Set before the player is activated, since data may be requested from then on.
  Player_->OnData = [this](TSPSliceRecord& slice) {
    if (slice.Format && slice.Format->SamplesPerSec > 0)
      WaveOutputRate().store(static_cast<double>(slice.Format->SamplesPerSec), std::memory_order_relaxed);
    FillAudio(slice.Buffer, slice.ValueCount);
  };
  Player_->SetActive(true);
}

TWaveFilesManager::~TWaveFilesManager() {
  Player_->SetActive(false);  // no FillAudio runs past here
  Clear();
}

void TWaveFilesManager::Register(IManagedWave* file) {
  if (!file) return;
  // A wave already in the list is not added twice, but the state update and the notification still
  // happen.
  if (std::find(Files_.begin(), Files_.end(), file) == Files_.end()) {
    // Grow outside the lock so the audio thread never waits on an allocation.
    if (Files_.size() == Files_.capacity()) {
      std::vector<IManagedWave*> bigger;
      bigger.reserve(Files_.capacity() * 2 + 8);
      bigger = Files_;
      bigger.reserve(Files_.capacity() * 2 + 8);
      // Declared after bigger, so the lock is released before the old storage is freed. Under it
      // there is only a swap and a push_back that already has room: a full list of 64 grows to a
      // capacity of 136.
      TAudioLockIfAny lock;
      Files_.swap(bigger);
      Files_.push_back(file);
    } else {
      TAudioLockIfAny lock;
      Files_.push_back(file);
    }
  }
  FileChanged(file);
}

void TWaveFilesManager::Unregister(IManagedWave* file) {
  {
    TAudioLockIfAny lock;
    auto it = std::find(Files_.begin(), Files_.end(), file);
    if (it != Files_.end()) Files_.erase(it);
  }
  // Runs after the lock is released and passes the pointer on, so the wave must still exist here.
  FileChanged(file);
}

void TWaveFilesManager::FileChanged(IManagedWave* file) {
  UpdateState();
  if (OnFileChange) OnFileChange(file);
}

void TWaveFilesManager::Clear() {
  {
    TAudioLockIfAny lock;
    Files_.clear();
  }
  UpdateState();
}

bool TWaveFilesManager::AnyPlaying() const {
  return std::any_of(Files_.begin(), Files_.end(), [](IManagedWave* f) { return f->Playing(); });
}

bool TWaveFilesManager::AnyRecording() const {
  return std::any_of(Files_.begin(), Files_.end(), [](IManagedWave* f) { return f->Recording(); });
}

void TWaveFilesManager::UpdateState() {
  if (!Player_->Active()) Player_->SetActive(true);
  AnyFilePlaying_.store(AnyPlaying(), std::memory_order_relaxed);
  // Recording needs position updates too, though it gives FillAudio nothing to mix.
  TimerEnabled_ = AnyFilePlaying_ || AnyRecording();
}

void TWaveFilesManager::TimerTick() {
  if (!TimerEnabled_) return;
  // The index is checked against the current size on each pass, so an observer that registers or
  // unregisters a wave does not invalidate the loop.
  for (size_t i = 0; i < Files_.size(); ++i) {
    IManagedWave* f = Files_[i];
    if (f->Playing() || f->Recording()) f->NotifyObservers(WM_WAVE_POSITION);
  }
}

void TWaveFilesManager::FillAudio(float* block, int32_t valueCount) {
  ZARVO_REALTIME_SCOPE();
  // With nothing playing, the block is left exactly as it came, not silenced.
  if (!AnyFilePlaying_.load(std::memory_order_relaxed) || !block || valueCount <= 0) return;
  std::memset(block, 0, static_cast<size_t>(valueCount) * sizeof(float));
  for (IManagedWave* f : Files_) f->MixPlayback(block, valueCount);
}

// Repeating either call is harmless: a second activation keeps the existing manager and ignores
// client, and deleting null does nothing.
void SetWaveFilesManager(bool active, TSoundEngineClient* client) {
  if (active && !WaveFilesManager) WaveFilesManager = new TWaveFilesManager(client);
  if (!active) {
    delete WaveFilesManager;
    WaveFilesManager = nullptr;
  }
}
