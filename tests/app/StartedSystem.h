#pragma once
#include "../base/ProgramHome.h"
#include "app/StartupSequence.h"

// Runs the headless start-up for a scope and shuts it down after.
struct TStartedSystem {
  bool Started;
  TStartedSystem() : Started(InitWholeSystemHeadless()) {}
  ~TStartedSystem() {
    if (Started) ShutdownWholeSystemHeadless();
  }
};
