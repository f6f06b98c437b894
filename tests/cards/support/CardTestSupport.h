#pragma once
// Shared set-up of the instrument card tests: rate contexts, the GUI post
// queue, and block running under the audio lock.
#include <gtest/gtest.h>

#include <memory>

#include "engine/AudioLock.h"
#include "support/TestInstrument.h"

struct TCardRate {
  TDSPRateContext Context;
  explicit TCardRate(int32_t rate) { UpdateRateContext(Context, rate, rate / 1000); }
};

inline void InitCardTestServices() {
  InitAudioLocks();
  InitPostToGui();
}

// Runs n blocks as the rack does: under the audio lock.
inline void RunBlocks(TTestInstrument& card, int n) {
  for (int i = 0; i < n; ++i) {
    TAudioLockGuard lock;
    card.Process();
  }
}

// Sets a chain slot (or any parameter) and applies it as the framework does.
inline void SetParam(TInstrumentCardBase& card, int32_t index, double value) {
  TAudioLockGuard lock;
  card.SetParamValue(index, value);
  card.CtrlChanged(index);
}
inline void SetSlot(TTestInstrument& card, int32_t slot, double value) { SetParam(card, card.SlotIndex(slot), value); }
