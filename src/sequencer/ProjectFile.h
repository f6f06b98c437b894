#pragma once
// The project file (.cmc, legacy bundle .cmw): "KVRMSONG", version text, flag
// byte and a zlib-compressed body holding the header, info strings, notes,
// project settings and the song's sections.

#include <exception>
#include <memory>
#include <string>

#include "sequencer/SongFileData.h"
#include "base/Streams.h"

constexpr const char* kProjectFileVersion = "3.03";

// The whole-sequence chunk "TMst" (tempo, meter/keys, markers, patterns and the
// track tree) of the arrangement. A sequencer's save and open install theirs;
// without one, the song's lists and tracks go through a scratch arrangement,
// so every file has the arrangement's own chunk.
class TProjectSequenceChunk {
 public:
  virtual ~TProjectSequenceChunk() = default;
  virtual void Save(TStream& s, const TSongFileData& song) = 0;
  // Throws EStreamError on a chunk it cannot read.
  virtual void Load(TStream& s, TSongFileData& song) = 0;
  // After the chunk and the SysEx banks are read: clips of older files (all)
  // get new ids, else only clips whose id another clip holds. The song-file
  // form keeps no clip ids.
  virtual void RenewClipIds(bool all) { (void)all; }
};
// nullptr restores the built-in one.
void SetProjectSequenceChunk(TProjectSequenceChunk* chunk);

class TOfflineTracks;

// For its lifetime, tracks read from a stream resolve their frozen-track ids
// in store (null: no frozen track exists).
class TScopedFrozenTrackStore {
 public:
  explicit TScopedFrozenTrackStore(TOfflineTracks* store);
  ~TScopedFrozenTrackStore();
  TScopedFrozenTrackStore(const TScopedFrozenTrackStore&) = delete;
  TScopedFrozenTrackStore& operator=(const TScopedFrozenTrackStore&) = delete;

 private:
  class TLookup;
  std::unique_ptr<TLookup> Lookup_;
};

// Date-time as days since 30 December 1899, local time.
double NowAsDateTime();

// Builds the uncompressed body (header, strings, sections).
void WriteProjectBody(TStream& s, TSongFileData& song, double now);
// Writes the file (temporary file, rename). The commit flag (save, save as;
// not the autosave copy) makes the song take the editing time, open and save
// time and the file name. Throws on failure with the file name.
void SaveProjectFile(TSongFileData& song, const std::string& fileName, bool commit);
// Reads the file into song; on failure throws with the file name and the
// reason and leaves song as it was. Asks before reading a newer version.
void LoadProjectFile(const std::string& fileName, TSongFileData& song);

// The message for a failed save: the write-protected case keeps its old
// wording; every message names the file and the reason.
std::string ProjectSaveErrorText(const std::string& fileName, const std::exception& e);
// The name "Save As" writes: a ".mid"/".midi" name sets toMidi (a MIDI export,
// name unchanged); ".cmc" (any case) stays; ".cmw" becomes ".cmc"; any other
// name, extension or not ("Live 2.0"), gets ".cmc" added.
void SaveAsProjectName(std::string& name, bool& toMidi);

// The program's commands: report failures through the UI services.
bool SaveProject(TSongFileData& song, const std::string& fileName, bool commit);
bool LoadProject(const std::string& fileName, TSongFileData& song);
