#pragma once
// At most one post to the GUI thread waiting for a card's pending work.

#include <atomic>
#include <cstdint>

#include "engine/AudioLock.h"

// Posts handler unless queued is set (the handler clears it when it runs); a
// post the queue drops clears it again, so a later call retries. Any thread.
inline void PostToGuiOnce(std::atomic<bool>& queued, TPostHandler handler, int32_t messageId) {
  if (queued.exchange(true)) return;
  const uint64_t dropped = DroppedPostCount();
  PostToGui(handler, messageId, nullptr, 0, 0);
  if (DroppedPostCount() != dropped) queued.store(false);
}
