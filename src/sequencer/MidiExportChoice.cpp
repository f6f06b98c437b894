/*
 * Asks how tracks go into a MIDI file, offering the last answer first; a stored value other than 0
 * or 1 counts as 1.
 */
#include "sequencer/MidiExportChoice.h"

#include "base/GlobalSettings.h"
#include "base/UiServices.h"

bool AskMidiExportLayout(TMidiExportLayout& layout) {
  int32_t kind = ReadGlobalInt("MIDIEXPORT", "EXPORT_TRACKS_TYPE", 1);
  if (kind != 0 && kind != 1) kind = 1;
  TExportMidiFields f{kind};
  // On cancel neither layout nor the remembered choice changes.
  if (!Ui().Ask(f)) return false;
  kind = f.ExportTracks == 0 ? 0 : 1;
  WriteGlobalInt("MIDIEXPORT", "EXPORT_TRACKS_TYPE", kind);
  layout = kind == 0 ? TMidiExportLayout::OneTrackPerChannel : TMidiExportLayout::TracksAsTheyAre;
  return true;
}
