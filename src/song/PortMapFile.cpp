/*
 * Fills a 16 by 16 table of instrument names, by MIDI channel and port, from the PORTMAP section
 * of an ini file. Load first writes a default file if there is none, then reads each entry;
 * lookups use the table alone.
 */
#include "song/PortMapFile.h"

#include <sys/stat.h>

#include "base/IniFile.h"
#include "song/xsStreamUtils.h"

namespace {
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}
std::string FolderOf(const std::string& path) {
  size_t p = path.find_last_of('/');
  return p == std::string::npos ? std::string(".") : path.substr(0, p);
}
// Channel 3 on port 2 gives "3/2".
std::string Key(int channel, int port) { return std::to_string(channel) + "/" + std::to_string(port); }
}  // namespace

void TPortMapFile::LoadFromFile(const std::string& fileName) {
  FileName = fileName;
  Load();
}

void TPortMapFile::WriteDefaultFile() {
  // Without the folder no defaults are written, and Load then fills the table with empty names.
  if (!Exists(FolderOf(FileName))) return;
  TIniFile ini(FileName);
  for (int c = 1; c <= 16; ++c)
    for (int p = 1; p <= 16; ++p) ini.WriteString("PORTMAP", Key(c, p), "General Midi");
  ini.UpdateFile();
}

void TPortMapFile::Load() {
  if (!Exists(FileName)) WriteDefaultFile();
  TIniFile ini(FileName);
  for (int c = 1; c <= 16; ++c)
    for (int p = 1; p <= 16; ++p) {
      TPortMapEntry& e = Map[static_cast<size_t>(c - 1)][static_cast<size_t>(p - 1)];
      e.Channel = static_cast<int16_t>(c);
      e.Port = static_cast<uint8_t>(p);
      e.InstrumentName = CutTo8BitLength(ini.ReadString("PORTMAP", Key(c, p), ""), 128);
    }
  // Skipped when the file could not be made, so reading does not try to create it again.
  if (Exists(FileName)) ini.UpdateFile();
}

std::string TPortMapFile::InstrumentName(int channel, int port) const {
  if (channel < 1 || channel > 16 || port < 1 || port > 16) return {};
  return Map[static_cast<size_t>(channel - 1)][static_cast<size_t>(port - 1)].InstrumentName;
}
