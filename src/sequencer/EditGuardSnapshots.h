#pragma once
// The sequencer's side of the edit guard: what an undo step of each kind
// snapshots of the song and how it reads it back.

#include <string>
#include <vector>

#include "arrangement/EditGuard.h"

class TSequencer;

class TSequencerEditHost : public TEditGuardHost {
 public:
  explicit TSequencerEditHost(TSequencer& seq) : Seq_(seq) {}
  bool IsPlaying() const override;
  bool IsRecording() const override;
  void SetHoldClock(uint8_t value) override;
  void WaitTimerStopped() override;
  void SendControllerToAll(int controller) override;
  void BeginArrangementUpdate() override;
  void EndArrangementUpdate() override;
  void RaiseOnBeginEdit() override;
  void ResetControllers() override;
  void SetModified() override;
  void ReseekTracks() override;
  void PrepareReseek() override;
  void ArmPreparedReseek(bool armed) override;
  void DropPreparedReseek() override;
  void NotifyDataChanged() override;
  void DeferredRepaint() override;
  void WriteSnapshot(TStream& s, int16_t kind) override;
  void WriteClipSnapshot(TStream& s, TTrackClip* clip) override;
  void ReadSnapshot(TStream& s, int16_t kind, bool isUndo) override;

 private:
  TSequencer& Seq_;
  bool RebuiltByUpdate_ = false;  // the last EndArrangementUpdate rebuilt the playing clips
};

// The kind of a history step that holds no song: one program of a rack card,
// written and read back by the application (after the kind: the card's
// serial, the program, the program's bytes).
constexpr int16_t kUndoKindCardProgram = 71;

class TSongAudioPool;
class TUndoManager;
// The pool files every undo and redo step of the manager names in its
// snapshot (steps that cannot be read name none).
std::vector<std::string> PoolFilesOfUndoSteps(TUndoManager& manager, TSongAudioPool& pool);
