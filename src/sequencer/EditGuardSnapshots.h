#pragma once
// The sequencer's side of the edit guard: what an undo step of each kind
// snapshots of the song and how it reads it back.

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
  void NotifyDataChanged() override;
  void DeferredRepaint() override;
  void WriteSnapshot(TStream& s, int16_t kind) override;
  void WriteClipSnapshot(TStream& s, TTrackClip* clip) override;
  void ReadSnapshot(TStream& s, int16_t kind, bool isUndo) override;

 private:
  TSequencer& Seq_;
};
