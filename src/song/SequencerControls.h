#pragma once
// The song's attached windows and view controls; the song posts its change messages to each.

#include <cstdint>

#include "song/SequencerList.h"

// A window or view control that receives the song's messages on the GUI thread.
class TSequencerControl {
 public:
  virtual ~TSequencerControl() = default;
  virtual bool IsDestroying() const { return false; }
  virtual bool IsLoading() const { return false; }
  // Queues the message for the control's GUI thread; never waits.
  virtual void PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
};

class TSequencerControls : public TCustomSequencerList {
 public:
  TSequencerControl* GetControl(int index) const { return static_cast<TSequencerControl*>(Get(index)); }
  void AddControl(TSequencerControl* control) { AddUnique(control); }
  void PostToAll(uint32_t message, intptr_t wParam, intptr_t lParam) {
    int n = Count();
    for (int i = 0; i < n && i < Count(); ++i) {
      TSequencerControl* c = GetControl(i);
      if (!c || c->IsDestroying() || c->IsLoading()) continue;
      c->PostMessage(message, wParam, lParam);
    }
  }
  void RemoveControl(TSequencerControl* control) { Remove(control); }
};
