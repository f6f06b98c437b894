#include "engine/PanelRedrawHandOff.h"

#include "engine/AudioLock.h"
#include "ui/PanelRedrawLink.h"

namespace {

void Deliver(void* control, const TPostBackRecord* record) {
  if (TPanelRedrawReceiver receive = PanelRedrawReceiver())
    receive(control, record->MessageId, record->Value1, record->Value2);
}

void Post(void* control, int32_t messageId, float value1, float value2) {
  PostToGui(TPostHandler{&Deliver, control}, messageId, nullptr, value1, value2);
}

void Withdraw(void* control) { CancelPostsOf(TPostHandler{&Deliver, control}); }

}  // namespace

void InstallPanelRedrawHandOff() { InstallPanelRedrawLink(TPanelRedrawLink{&Post, &Withdraw}); }
