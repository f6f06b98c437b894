#pragma once
// How the card editors' drawn controls ask the GUI thread for a redraw from
// any thread. The queue belongs to the engine, which sits beside ui and so
// installs the posting side at start-up (engine/PanelRedrawHandOff.h); the
// controls' unit installs the receiving side when its first control is made.
// Without a posting side installed, requests are dropped.

#include <cstdint>

// Runs on the GUI thread for each delivered request.
using TPanelRedrawReceiver = void (*)(void* control, int32_t messageId, float value1, float value2);

struct TPanelRedrawLink {
  // Any thread; never allocates, never waits for the GUI. False when the
  // request may have been dropped (a full queue).
  bool (*Post)(void* control, int32_t messageId, float value1, float value2) = nullptr;
  // GUI thread: drops every request of this control still waiting.
  void (*Withdraw)(void* control) = nullptr;
};

// Before other threads post; a link with null members uninstalls.
void InstallPanelRedrawLink(const TPanelRedrawLink& link);
// Any thread. False when nothing was posted (no link, or the queue was full).
bool PostPanelRedraw(void* control, int32_t messageId, float value1, float value2) noexcept;
// GUI thread.
void WithdrawPanelRedraws(void* control);

// GUI thread, once per program is enough.
void SetPanelRedrawReceiver(TPanelRedrawReceiver receiver);
TPanelRedrawReceiver PanelRedrawReceiver();
