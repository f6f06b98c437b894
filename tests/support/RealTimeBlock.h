#pragma once
// A block entered the way the audio thread enters one: marked real-time
// first, then the audio lock by try-lock, never by waiting. Inside it the
// checking build aborts on an allocation or on any blocking lock entry.

#include "base/RealTime.h"
#include "engine/AudioLock.h"

class TRealTimeBlock {
 public:
  explicit TRealTimeBlock(const char* routine = "test audio block") : Scope_(routine), Held_(TryEnterAudioLock()) {}
  ~TRealTimeBlock() {
    if (Held_) LeaveAudioLock();
  }
  TRealTimeBlock(const TRealTimeBlock&) = delete;
  TRealTimeBlock& operator=(const TRealTimeBlock&) = delete;
  // False when another thread holds the lock (the engine would render silence).
  bool Held() const { return Held_; }

 private:
  TRealTimeScope Scope_;
  bool Held_;
};
