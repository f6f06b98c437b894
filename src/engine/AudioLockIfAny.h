#pragma once
// The audio lock for one scope when it exists: before the engine is set up
// (and in headless runs without it) there is no audio thread to keep out.

#include "engine/AudioLock.h"

class TAudioLockIfAny {
 public:
  TAudioLockIfAny() : Held_(AudioLocksExist()) {
    if (Held_) EnterAudioLock();
  }
  ~TAudioLockIfAny() {
    if (Held_) LeaveAudioLock();
  }
  TAudioLockIfAny(const TAudioLockIfAny&) = delete;
  TAudioLockIfAny& operator=(const TAudioLockIfAny&) = delete;

 private:
  bool Held_;
};
