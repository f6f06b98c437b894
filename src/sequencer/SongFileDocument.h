#pragma once
// The song-level file commands: clear, new, open, save, save as, the save
// question, autosave copies, MIDI import and export through their dialogs.
// The sequencer owns one document; until it lands the document owns the song.

#include <functional>
#include <string>

#include "sequencer/SongFileData.h"

class TSongFileDocument {
 public:
  TSongFileData Song;
  bool Untitled = true;
  bool LoadingFromTemplateOrImport = false;
  // Data folder with trailing "/" ("Autosave/" and "Templates/" below it).
  std::string DataFolder;
  // Other unsaved state (rack, sampler banks, pool waves) the save question asks about.
  std::function<bool()> HasOtherUnsavedChanges;
  // Asked before stopping playback for a load; false refuses.
  std::function<bool()> CheckStopped;
  std::function<void()> OnSongLoaded, OnSongSaved, OnNewSong;

  void ClearSong();
  void ResetSongDefaults();
  void InitNewSong();
  // With a template: the new-song dialog lists "Templates/"; its blank entry is the empty song.
  bool NewSong(bool fromTemplate);
  // A missing file is reported; the song and its flags change only when the open succeeds.
  bool OpenProject(const std::string& fileName);
  bool OpenProjectDialog();
  void SongLoaded();
  bool Save();
  // 0: save under the file name; 1: "Save As ..." (the name as SaveAsProjectName
  // gives it; a .mid name exports MIDI and answers false, the song not being saved).
  bool SaveTo(int mode);
  bool QuerySave();
  bool Autosave(bool besideSong);
  bool ImportMidiDialog();
  bool ExportMidiDialog();
};

