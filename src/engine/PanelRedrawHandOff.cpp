#include "engine/PanelRedrawHandOff.h"

#include "engine/AudioLock.h"
#include "ui/PanelRedrawLink.h"

namespace {

void Deliver(void* control, const TPostBackRecord* record) {
  if (TPanelRedrawReceiver receive = PanelRedrawReceiver())
    receive(control, record->MessageId, record->Value1, record->Value2);
}

// A drop by another thread at the same moment also answers false: the
// caller then only posts once more than needed.
bool Post(void* control, int32_t messageId, float value1, float value2) {
  const uint64_t dropped = DroppedPostCount();
  PostToGui(TPostHandler{&Deliver, control}, messageId, nullptr, value1, value2);
  return DroppedPostCount() == dropped;
}

void Withdraw(void* control) { CancelPostsOf(TPostHandler{&Deliver, control}); }

}  // namespace

void InstallPanelRedrawHandOff() { InstallPanelRedrawLink(TPanelRedrawLink{&Post, &Withdraw}); }
