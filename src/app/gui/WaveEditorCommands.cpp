// The main window's command that makes a new audio file in the song's pool
// (kept apart from the wave object's header, which the sequencer's clashes with).
#include "app/gui/WaveEditorLink.h"
#include "sequencer/Sequencer.h"
#include "song/SongAudioPool.h"

bool NewAudioFileInWaveEditor(TSequencer* seq) {
  if (!seq || !seq->AudioFiles) return false;
  return seq->AudioFiles->EditSelected() != nullptr;
}
