#include "arrangement/EditGuard.h"

#include <optional>

#include "base/MidiStatus.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "song/DeferredCardResets.h"
#include "song/xsStreamUtils.h"

EUndoRestoreError::EUndoRestoreError()
    : std::runtime_error("A formatting error occurred. Sorry for the inconvenience. You may need to save and restart.") {}

bool TEditGuard::BeginEdit() {
  const bool playing = Nest_ <= 0 && Host_.IsPlaying();
  if (playing && Host_.IsRecording()) {
    ShowErrorMessage("Editing functions not available during recording !");
    return false;
  }
  {
    // While the song plays, every GUI-thread hold of the audio lock may
    // silence a slice: the clock's stop, the sound off and the tick's keep-out
    // are one hold, each step's own entry a re-entry; the cards' resets are
    // left to the next holder, the audio callback before its next block.
    std::optional<TAudioLockGuard> lock;
    if (playing) {
      lock.emplace();
      Host_.SetHoldClock(1);
      TDeferCardResets resets;
      Host_.SendControllerToAll(midi::kCcAllSoundOff);
    }
    ++Nest_;
    if (Nest_ == 1) Host_.BeginArrangementUpdate();
  }
  // The tick runs under the lock, so the hold was the wait; a clock of another kind is waited for here.
  if (playing) Host_.WaitTimerStopped();
  if (Nest_ == 1) Host_.RaiseOnBeginEdit();
  return true;
}

bool TEditGuard::EndEdit() {
  if (Nest_ > 0) --Nest_;
  if (Nest_ != 0) return false;
  const bool playing = Host_.IsPlaying();
  {
    // The outputs, controllers, update and re-seek in one hold, the clock
    // running on at its end; the displays hear of it after. While the song
    // plays, the cards' resets are done by the next holder (as above), the
    // start's with the end's. The playing clips' new lists and cursors and
    // the outputs are worked out first, the clock still held, so that the
    // hold only swaps them in.
    if (playing) Host_.PrepareReseek();
    std::optional<TKeepCardResetsWaiting> waiting;
    if (playing) waiting.emplace();
    TAudioLockGuard lock;
    waiting.reset();
    // Disarmed before the lock is left, also when the update throws.
    struct TArmed {
      TEditGuardHost& Host;
      const bool On;
      ~TArmed() {
        if (On) Host.ArmPreparedReseek(false);
      }
    } armed{Host_, playing};
    if (playing) Host_.ArmPreparedReseek(true);
    std::optional<TDeferCardResets> resets;
    if (playing) resets.emplace();
    Host_.ResetControllers();
    Host_.SetModified();
    Host_.EndArrangementUpdate();
    if (Host_.IsPlaying()) Host_.ReseekTracks();
    resets.reset();
    Host_.SetHoldClock(0);
  }
  // The lists the hold replaced are freed here.
  if (playing) Host_.DropPreparedReseek();
  Host_.NotifyDataChanged();
  return true;
}

TUndoRedo* TEditGuard::BeginUndo(const std::string& caption, int16_t kind, bool memoryOnly) {
  auto restore = [this](TUndoRedo& step, bool isUndo) { RestoreUndoStep(step, isUndo); };
  TUndoRedo* step = memoryOnly ? NewMemUndoStep(&Manager_, caption, kind, restore, this)
                               : NewUndoStep(&Manager_, caption, kind, restore, this);
  try {
    WriteInt16(*step->UndoStream, kind);
    Host_.WriteSnapshot(*step->UndoStream, kind);
    WriteInt16(*step->RedoStream, kind);
  } catch (...) {
    delete step;
    throw;
  }
  return step;
}

void TEditGuard::EndUndo(TUndoRedo* step) {
  if (!step) return;
  try {
    Host_.WriteSnapshot(*step->RedoStream, step->Kind);
  } catch (...) {
    delete step;
    throw;
  }
  Host_.SetModified();
  Manager_.AddStep(step);
  Host_.NotifyDataChanged();
  Host_.DeferredRepaint();
  Host_.PostEditRefresh();
}

void TEditGuard::FreeUndoStep(TUndoRedo*& step) {
  delete step;
  step = nullptr;
}

TUndoRedo* TEditGuard::BeginTrackUndo(const std::string& caption, int16_t kind, TTrackClip* clip) {
  if (!clip) return nullptr;
  TUndoRedo* step = NewMemUndoStep(&Manager_, caption, kind,
                                   [this](TUndoRedo& s, bool isUndo) { RestoreUndoStep(s, isUndo); }, this);
  try {
    WriteInt16(*step->UndoStream, kind);
    WriteInt16(*step->RedoStream, kind);
    Host_.WriteClipSnapshot(*step->UndoStream, clip);
  } catch (...) {
    delete step;
    throw;
  }
  return step;
}

void TEditGuard::EndTrackUndo(TUndoRedo* step, TTrackClip* clip) {
  if (!step) return;
  try {
    Host_.WriteClipSnapshot(*step->RedoStream, clip);
  } catch (...) {
    delete step;
    throw;
  }
  Manager_.AddStep(step);
  Host_.NotifyDataChanged();
}

void TEditGuard::RestoreUndoStep(TUndoRedo& step, bool isUndo) {
  TStream* s = isUndo ? static_cast<TStream*>(step.UndoStream.get()) : step.RedoStream.get();
  if (!s) throw EStreamError("undo step without its snapshot");
  s->SetPosition(0);
  int16_t kind = ReadInt16(*s);
  Host_.ReadSnapshot(*s, kind, isUndo);
}

bool TEditGuard::ApplyStep(bool undo) {
  if (undo ? !Manager_.CanUndo() : !Manager_.CanRedo()) {
    ShowInfoMessage(undo ? "Nothing to undo" : "Nothing to redo");
    return false;
  }
  bool entered = false;
  try {
    entered = BeginEdit();
    if (!entered) return false;
    bool result = undo ? Manager_.Undo() : Manager_.Redo();
    entered = false;
    EndEdit();
    return result;
  } catch (...) {
    if (entered) {
      try {
        EndEdit();
      } catch (...) {
      }
    }
    throw EUndoRestoreError();
  }
}

bool TEditGuard::Undo() { return ApplyStep(true); }
bool TEditGuard::Redo() { return ApplyStep(false); }
