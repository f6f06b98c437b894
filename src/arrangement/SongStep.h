#pragma once
// The edit bracket and one whole-song undo step over a host, as a scope: the
// step is dropped unless kept; a host that refuses the edit opens nothing.

#include <string>

#include "arrangement/TrackMasterHost.h"

class TSongStep {
 public:
  TSongStep(TTrackMasterHost* host, const std::string& caption, int kind) : Host_(host) {
    Allowed_ = Host_ && Host_->BeginEdit();
    if (Allowed_) Open_ = Host_->BeginUndo(caption, kind);
  }
  ~TSongStep() {
    if (!Allowed_) return;
    if (Open_) {
      if (Keep_)
        Host_->EndUndo();
      else
        Host_->CancelUndo();
    }
    Host_->EndEdit();
  }
  TSongStep(const TSongStep&) = delete;
  TSongStep& operator=(const TSongStep&) = delete;
  explicit operator bool() const { return Allowed_; }
  void Keep() { Keep_ = true; }

 private:
  TTrackMasterHost* Host_;
  bool Allowed_ = false, Open_ = false, Keep_ = false;
};
