#include "sequencer/MidiExportChoice.h"

#include <cstdlib>
#include <string>

#include "base/GlobalSettings.h"
#include "base/UiServices.h"

bool AskMidiExportLayout(TMidiExportLayout& layout) {
  int32_t kind = ReadGlobalInt("MIDIEXPORT", "EXPORT_TRACKS_TYPE", 1);
  if (kind != 0 && kind != 1) kind = 1;
  TDialogFields f{{"ExportTracks", std::to_string(kind)}};
  if (!Ui().ExecuteDialog(kExportMidiDialogName, f)) return false;
  kind = std::atoi(f["ExportTracks"].c_str()) == 0 ? 0 : 1;
  WriteGlobalInt("MIDIEXPORT", "EXPORT_TRACKS_TYPE", kind);
  layout = kind == 0 ? TMidiExportLayout::OneTrackPerChannel : TMidiExportLayout::TracksAsTheyAre;
  return true;
}
