/*
 * Turns posts from other threads into a read notification on the Qt loop; wake-ups add to one
 * shared eventfd counter, so several of them before the loop runs end in a single delivery.
 */
#include "app/gui/GuiHandOff.h"

#include <QSocketNotifier>
#include <atomic>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

#include "engine/AudioLock.h"

namespace {

std::atomic<int> g_eventFd{-1};

void WakeGui() {
  int fd = g_eventFd.load(std::memory_order_acquire);
  if (fd < 0) return;
  uint64_t one = 1;
  // Non-blocking; a full counter already means "wake up".
  ssize_t r = ::write(fd, &one, sizeof one);
  (void)r;
}

}  // namespace

TGuiPostPump::TGuiPostPump() {
  int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return;
  g_eventFd.store(fd, std::memory_order_release);
  Notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(Notifier_, &QSocketNotifier::activated, this, &TGuiPostPump::Deliver);
  SetPostToGuiWakeup(WakeGui);
  // Posts made before the pump existed.
  if (PendingPostCount() > 0) WakeGui();
}

TGuiPostPump::~TGuiPostPump() {
  SetPostToGuiWakeup(nullptr);
  int fd = g_eventFd.exchange(-1);
  delete Notifier_;
  Notifier_ = nullptr;
  if (fd >= 0) ::close(fd);
}

void TGuiPostPump::Deliver() {
  int fd = g_eventFd.load(std::memory_order_acquire);
  uint64_t count = 0;
  if (fd >= 0) {
    // The read sets the counter back to zero before the posts are delivered, so a post made during
    // delivery makes the descriptor readable again. In the other order its wake-up could be
    // swallowed.
    ssize_t r = ::read(fd, &count, sizeof count);
    (void)r;
  }
  DeliverPostsToGui();
}
