#include "engine/AudioLock.h"

#include <array>
#include <cstdlib>
#include <atomic>
#include <memory>

namespace {

std::mutex g_lockCreation;
std::atomic<std::recursive_mutex*> g_audioLock{nullptr};
std::atomic<std::recursive_mutex*> g_pluginNotifyLock{nullptr};

std::recursive_mutex& AudioLock() {
  std::recursive_mutex* l = g_audioLock.load(std::memory_order_acquire);
  if (!l) {
    InitAudioLocks();
    l = g_audioLock.load(std::memory_order_acquire);
  }
  return *l;
}

// Pending posts: a fixed ring; cancelled entries keep their slot with a cleared handler.
struct TPostQueue {
  std::mutex Lock;
  std::array<TPostBackRecord, kPostQueueCapacity> Ring;
  int Head = 0;   // oldest
  int Count = 0;
  bool Closing = false;
  bool Created = false;
};
TPostQueue g_posts;
std::atomic<void (*)()> g_wakeup{nullptr};
std::atomic<uint64_t> g_dropped{0};

}  // namespace

void InitAudioLocks() {
  std::lock_guard<std::mutex> g(g_lockCreation);
  if (g_audioLock.load()) return;
  g_audioLock.store(new std::recursive_mutex());
  g_pluginNotifyLock.store(new std::recursive_mutex());
}

void FreeAudioLocks() {
  std::lock_guard<std::mutex> g(g_lockCreation);
  delete g_audioLock.exchange(nullptr);
  delete g_pluginNotifyLock.exchange(nullptr);
}

bool AudioLocksExist() { return g_audioLock.load() != nullptr; }
void EnterAudioLock() { AudioLock().lock(); }
void LeaveAudioLock() { AudioLock().unlock(); }
bool TryEnterAudioLock() { return AudioLock().try_lock(); }

void EnterPluginNotifyLock() {
  if (!g_pluginNotifyLock.load()) InitAudioLocks();
  g_pluginNotifyLock.load()->lock();
}
void LeavePluginNotifyLock() { g_pluginNotifyLock.load()->unlock(); }

void InitPostToGui() {
  std::lock_guard<std::mutex> g(g_posts.Lock);
  g_posts.Closing = false;
  if (!g_posts.Created) {
    g_posts.Head = 0;
    g_posts.Count = 0;
    g_posts.Created = true;
  }
}

void FreePostToGui() {
  std::lock_guard<std::mutex> g(g_posts.Lock);
  g_posts.Closing = true;
  // Heap blocks of undelivered posts belong to nobody else now.
  for (int i = 0; i < g_posts.Count; ++i) {
    TPostBackRecord& r = g_posts.Ring[(g_posts.Head + i) % kPostQueueCapacity];
    if (r.Handler.Routine) std::free(r.Data);
    r = TPostBackRecord{};
  }
  g_posts.Head = 0;
  g_posts.Count = 0;
  g_posts.Created = false;
}

void PostToGui(TPostHandler handler, int32_t messageId, void* data, float value1, float value2) {
  {
    std::lock_guard<std::mutex> g(g_posts.Lock);
    if (g_posts.Closing || !g_posts.Created || g_posts.Count == kPostQueueCapacity) {
      g_dropped.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    TPostBackRecord& r = g_posts.Ring[(g_posts.Head + g_posts.Count) % kPostQueueCapacity];
    r.Handler = handler;
    r.MessageId = messageId;
    r.Value1 = value1;
    r.Value2 = value2;
    r.Data = data;
    ++g_posts.Count;
  }
  if (auto w = g_wakeup.load(std::memory_order_acquire)) w();
}

void CancelPostsOf(TPostHandler handler) {
  std::lock_guard<std::mutex> g(g_posts.Lock);
  for (int i = 0; i < g_posts.Count; ++i) {
    TPostBackRecord& r = g_posts.Ring[(g_posts.Head + i) % kPostQueueCapacity];
    if (r.Handler.Routine && r.Handler == handler) {
      std::free(r.Data);
      r.Handler = TPostHandler{};
      r.Data = nullptr;
    }
  }
}

int DeliverPostsToGui() {
  int delivered = 0;
  for (;;) {
    TPostBackRecord copy;
    {
      std::lock_guard<std::mutex> g(g_posts.Lock);
      if (g_posts.Count == 0) break;
      TPostBackRecord& r = g_posts.Ring[g_posts.Head];
      copy = r;
      r = TPostBackRecord{};
      g_posts.Head = (g_posts.Head + 1) % kPostQueueCapacity;
      --g_posts.Count;
    }
    // Handlers run outside the post lock and see a copy.
    if (copy.Handler.Routine) {
      copy.Handler.Routine(copy.Handler.Object, &copy);
      ++delivered;
    }
  }
  return delivered;
}

void SetPostToGuiWakeup(void (*wakeup)()) { g_wakeup.store(wakeup, std::memory_order_release); }
uint64_t DroppedPostCount() { return g_dropped.load(); }

int PendingPostCount() {
  std::lock_guard<std::mutex> g(g_posts.Lock);
  return g_posts.Count;
}
