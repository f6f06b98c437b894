#pragma once
// Objects built aside: while a thread builds objects no other thread can
// reach yet (a preparation made aside, swapped in later under the audio
// lock), their own changes of themselves need not take the lock.
// TBuildingAside marks that span on the calling thread (it nests), and
// TAudioLockUnlessAside, in an object's routine that changes only that
// object, takes the lock unless the span is marked.

#include "engine/AudioLock.h"

class TBuildingAside {
 public:
  TBuildingAside();
  ~TBuildingAside();
  TBuildingAside(const TBuildingAside&) = delete;
  TBuildingAside& operator=(const TBuildingAside&) = delete;
};
bool BuildingAside();

class TAudioLockUnlessAside {
 public:
  TAudioLockUnlessAside() : Held_(!BuildingAside()) {
    if (Held_) EnterAudioLock();
  }
  ~TAudioLockUnlessAside() {
    if (Held_) LeaveAudioLock();
  }
  TAudioLockUnlessAside(const TAudioLockUnlessAside&) = delete;
  TAudioLockUnlessAside& operator=(const TAudioLockUnlessAside&) = delete;

 private:
  bool Held_;
};
