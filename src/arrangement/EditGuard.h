#pragma once
// The edit guard and the undo steps of the song. Every song edit runs between
// BeginEdit and EndEdit (safe while playing: the clock is held) and snapshots
// what it touches into one undo step. The sequencer owns one guard and answers
// its host calls; the snapshot layouts by kind belong to the host.

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/UndoManager.h"

class TTrackClip;

// Raised in place of any failure while undoing or redoing.
class EUndoRestoreError : public std::runtime_error {
 public:
  EUndoRestoreError();
};

class TEditGuardHost {
 public:
  virtual ~TEditGuardHost() = default;
  virtual bool IsPlaying() const = 0;
  virtual bool IsRecording() const = 0;
  // Called with the audio lock held.
  virtual void SetHoldClock(uint8_t value) = 0;
  virtual void WaitTimerStopped() {}
  virtual void SendControllerToAll(int controller) = 0;
  virtual void BeginArrangementUpdate() {}
  virtual void EndArrangementUpdate() {}
  virtual void RaiseOnBeginEdit() {}
  virtual void ResetControllers() {}
  virtual void SetModified() {}
  virtual void ReseekTracks() {}
  // What the end of an edit made while playing rebuilds, worked out before
  // its hold without the lock, armed for the hold (lock held) and dropped after it.
  virtual void PrepareReseek() {}
  virtual void ArmPreparedReseek(bool armed) { (void)armed; }
  virtual void DropPreparedReseek() {}
  virtual void NotifyDataChanged() {}
  virtual void DeferredRepaint() {}
  virtual void PostEditRefresh() {}
  // The snapshot of a kind (after the kind itself), and its restore.
  virtual void WriteSnapshot(TStream& s, int16_t kind) = 0;
  virtual void WriteClipSnapshot(TStream& s, TTrackClip* clip) = 0;
  virtual void ReadSnapshot(TStream& s, int16_t kind, bool isUndo) = 0;
};

class TEditGuard {
 public:
  TEditGuard(TEditGuardHost& host, TUndoManager& manager) : Host_(host), Manager_(manager) {}

  bool BeginEdit();
  bool EndEdit();
  TUndoRedo* BeginUndo(const std::string& caption, int16_t kind, bool memoryOnly = false);
  void EndUndo(TUndoRedo* step);
  // For a step begun but not ended (nothing changed, or the edit failed).
  void FreeUndoStep(TUndoRedo*& step);
  TUndoRedo* BeginTrackUndo(const std::string& caption, int16_t kind, TTrackClip* clip);
  void EndTrackUndo(TUndoRedo* step, TTrackClip* clip);
  void RestoreUndoStep(TUndoRedo& step, bool isUndo);
  bool Undo();
  bool Redo();

  int16_t NestCount() const { return Nest_; }
  TUndoManager& Manager() { return Manager_; }

 private:
  bool ApplyStep(bool undo);
  TEditGuardHost& Host_;
  TUndoManager& Manager_;
  int16_t Nest_ = 0;
};

// Runs BeginEdit, and EndEdit on leaving scope when BeginEdit allowed the edit.
class TEditScope {
 public:
  explicit TEditScope(TEditGuard& guard) : Guard_(guard), Allowed_(guard.BeginEdit()) {}
  ~TEditScope() {
    if (Allowed_) Guard_.EndEdit();
  }
  TEditScope(const TEditScope&) = delete;
  TEditScope& operator=(const TEditScope&) = delete;
  explicit operator bool() const { return Allowed_; }

 private:
  TEditGuard& Guard_;
  bool Allowed_;
};

// One undo step for a command, begun at its first change (Open) and kept by
// Finish. A command that throws half-way puts the song back as it was before
// its first change (inside the edit guard) and leaves no step; one that ends
// without Finish leaves no step either.
class TUndoOnce {
 public:
  TUndoOnce(TEditGuard& guard, std::string caption, int16_t kind)
      : Guard_(guard), Caption_(std::move(caption)), Kind_(kind) {}
  ~TUndoOnce() {
    if (!Step_) return;
    if (std::uncaught_exceptions() > Exceptions_) {
      try {
        TEditScope edit(Guard_);
        if (edit) Guard_.RestoreUndoStep(*Step_, true);
      } catch (...) {
      }
    }
    Guard_.FreeUndoStep(Step_);
  }
  TUndoOnce(const TUndoOnce&) = delete;
  TUndoOnce& operator=(const TUndoOnce&) = delete;

  void Open() {
    if (!Step_) Step_ = Guard_.BeginUndo(Caption_, Kind_);
  }
  bool IsOpen() const { return Step_ != nullptr; }
  void Finish() {
    if (Step_) Guard_.EndUndo(std::exchange(Step_, nullptr));
  }

 private:
  TEditGuard& Guard_;
  std::string Caption_;
  int16_t Kind_;
  TUndoRedo* Step_ = nullptr;
  int Exceptions_ = std::uncaught_exceptions();
};
