/*
 * Loads the instrument definitions and port map once and hands them to the song name services. The
 * installed names object triggers the load through Prepare.
 */
#include "app/SongNameTables.h"

#include "base/DataFolderTree.h"
#include "song/InstrFile.h"
#include "song/PortMapFile.h"
#include "song/TrackNameTables.h"
#include "views/InstrumentOutputNames.h"

namespace {

struct TProgramTables {
  TInstrFile Instruments;
  TPortMapFile PortMap;
  bool Read = false;
};

TProgramTables& Tables() {
  static TProgramTables t;
  return t;
}

class TProgramOutputNames : public TInstrumentOutputNames {
 protected:
  void Prepare() override { EnsureSongNameTables(); }
};

}  // namespace

void EnsureSongNameTables() {
  TProgramTables& t = Tables();
  if (t.Read) return;
  const std::string& folder = DataFolders().ConfigFolder;
  if (folder.empty()) return;
  // Set before loading, so a failed load isn't tried again; an empty folder returned earlier and
  // may be retried.
  t.Read = true;
  t.Instruments.LoadFromFile(folder + "envInstr.Ins");
  t.PortMap = TPortMapFile(folder + "envPortMap.env");
  t.PortMap.Load();
  // Changes a copy, keeping the other services. The pointers stay valid because the tables are
  // static.
  TSongNameServices services = SongNameServices();
  services.Instruments = &t.Instruments;
  services.PortMap = &t.PortMap;
  SetSongNameServices(services);
}

void InstallSongNameTables() {
  static TProgramOutputNames names;
  SetTrackOutputNames(&names);
}
