/*
 * Routes error texts to the GUI thread. A call on that thread shows its box at once; a call
 * elsewhere claims a slot by flipping its busy flag, copies the text in and posts the slot's
 * index. The GUI side then takes the text out and frees the slot.
 */
#include "engine/EngineMessages.h"

#include <array>
#include <atomic>
#include <cstring>
#include <thread>

#include "base/UiServices.h"
#include "engine/AudioLock.h"

namespace {

std::atomic<bool> g_guiMarked{false};
std::thread::id g_guiThread;

constexpr int kSlotCount = 16;
constexpr size_t kSlotText = 1024;

struct TTextSlot {
  std::atomic<bool> Busy{false};
  char Text[kSlotText] = {};
};
std::array<TTextSlot, kSlotCount> g_slots;

void DeliverSlot(void*, const TPostBackRecord* record) {
  // The index travels as a float, which holds 0 to 15 exactly.
  const int i = static_cast<int>(record->Value1);
  if (i < 0 || i >= kSlotCount) return;
  std::string text(g_slots[static_cast<size_t>(i)].Text);
  // Freed only after the copy, since another thread may overwrite the text from here on.
  g_slots[static_cast<size_t>(i)].Busy.store(false, std::memory_order_release);
  ShowErrorMessage(text);
}

}  // namespace

void MarkGuiThread() {
  g_guiThread = std::this_thread::get_id();
  // Stored after the id, so a thread that sees the flag set also sees the id.
  g_guiMarked.store(true, std::memory_order_release);
}

bool IsGuiThread() {
  return !g_guiMarked.load(std::memory_order_acquire) || g_guiThread == std::this_thread::get_id();
}

void ShowErrorFromAnyThread(const char* text) {
  if (IsGuiThread()) {
    ShowErrorMessage(text ? text : "");
    return;
  }
  for (int i = 0; i < kSlotCount; ++i) {
    TTextSlot& slot = g_slots[static_cast<size_t>(i)];
    bool expected = false;
    if (!slot.Busy.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) continue;
    // A text longer than 1023 bytes is cut.
    std::strncpy(slot.Text, text ? text : "", kSlotText - 1);
    slot.Text[kSlotText - 1] = '\0';
    const uint64_t dropped = DroppedPostCount();
    PostToGui(TPostHandler{&DeliverSlot, nullptr}, 0, nullptr, static_cast<float>(i), 0.0f);
    // A refused post would hold its slot forever.
    if (DroppedPostCount() != dropped) slot.Busy.store(false, std::memory_order_release);
    return;
  }
}

void ShowErrorFromAnyThread(const std::string& text) { ShowErrorFromAnyThread(text.c_str()); }
