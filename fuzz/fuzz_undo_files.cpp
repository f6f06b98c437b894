// Undo work files: the input is the undo snapshot file of a step (its kind,
// then the snapshot), put on disk by the undo history's own writer and read
// back by an undo of a small song, then redone. Whatever the undo leaves
// must be a song that writes, reads and writes again to the same bytes.
#include <cstring>

#include "FuzzSupport.h"
#include "arrangement/EditGuard.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/WholeSequence.h"
#include "base/UndoManager.h"
#include "sequencer/Sequencer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  TFuzzSong song;
  song.FillSmallSong();
  TEditGuard& guard = *song->EditGuard;
  int16_t kind;
  std::memcpy(&kind, data, 2);
  TUndoRedo* step = guard.BeginUndo("Fuzz", kind);
  step->UndoStream->SetSize(0);
  step->UndoStream->SetPosition(0);
  step->UndoStream->WriteBuffer(data, size);
  guard.EndUndo(step);
  try {
    song->Undo();
    song->Redo();
  } catch (const EUndoRestoreError&) {
  }
  TFuzzBytes first = song.Sequence();
  TFuzzSong again;
  TMemoryStream s(first);
  if (LoadWholeSequence(*again->TrackMaster, *again, s) != static_cast<int64_t>(first.size()))
    FuzzOwnOutputRefused("song after undo", "not all of it was read");
  FuzzExpectSameBytes("song after undo", first, again.Sequence());
  return 0;
}
