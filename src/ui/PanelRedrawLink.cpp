/*
 * Three atomic function pointers connect posting threads to the GUI side, and a null pointer turns
 * the matching call into a no-op.
 */
#include "ui/PanelRedrawLink.h"

#include <atomic>

namespace {
std::atomic<bool (*)(void*, int32_t, float, float)> gPost{nullptr};
std::atomic<void (*)(void*)> gWithdraw{nullptr};
std::atomic<TPanelRedrawReceiver> gReceiver{nullptr};
}  // namespace

void InstallPanelRedrawLink(const TPanelRedrawLink& link) {
  // Withdraw goes in first, so a thread that sees the new Post can already rely on its
  // counterpart.
  gWithdraw.store(link.Withdraw);
  gPost.store(link.Post);
}

bool PostPanelRedraw(void* control, int32_t messageId, float value1, float value2) noexcept {
  auto post = gPost.load(std::memory_order_acquire);
  if (!post) return false;
  return post(control, messageId, value1, value2);
}

void WithdrawPanelRedraws(void* control) {
  if (auto withdraw = gWithdraw.load()) withdraw(control);
}

void SetPanelRedrawReceiver(TPanelRedrawReceiver receiver) { gReceiver.store(receiver); }

TPanelRedrawReceiver PanelRedrawReceiver() { return gReceiver.load(); }
