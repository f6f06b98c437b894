#pragma once
// The file commands of the main window on the current project: new, open,
// MIDI and audio import and export, SoundFonts, a project made from a folder
// of WAV files, the song history's reopen list and opening any known file by
// its extension (the command line).
//
// Threads: GUI thread; the commands show their refusals and failures through
// the UI services and change nothing when they refuse or fail.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TCustomDeltaProject;
class TSequencer;

// What a file is opened as, from its extension in any letter case.
enum class TOpenKind { None, Project, MidiFile, AudioFile, SamplerBank, Design };
TOpenKind OpenKindOf(const std::string& fileName);

// The history entries the reopen list shows: existing .cmc and .cmw files
// (any letter case), in the history's order.
std::vector<std::string> ReopenableSongs(const std::vector<std::string>& history);

// The name Save As proposes for a song imported from sourceFile: the source's
// name with ".cmc" beside it, or in projectsFolder when the source's folder is
// not writable.
std::string ProposedSongFileName(const std::string& sourceFile, const std::string& projectsFolder);

// The state check a command runs first: Record refuses during sync or
// recording, Stopped also during playback.
enum class TFileGuard { Record, Stopped };

class TFileCommands {
 public:
  explicit TFileCommands(TCustomDeltaProject& project);

  TCustomDeltaProject& Project;
  TSequencer& Seq;
  // The wave editor for a pool id (not set: no editor).
  std::function<void(int32_t id)> ShowWave;
  // A design file made a synth card; false when the synth refuses it (not set: refused).
  std::function<bool(const std::string& fileName)> OpenDesign;

  // Shows the check's message when it refuses.
  bool Guard(TFileGuard guard);
  // Asks about unsaved changes before the song is replaced; false on Cancel
  // or when the save did not happen.
  bool QuerySave();

  // Each runs its guard first.
  bool NewSong();
  // The new-song dialog's choice: a blank song, or a copy of a file of "Templates/" named "Untitled".
  bool NewSongFromTemplate();
  bool OpenProjectDialog();
  bool Save();
  bool SaveAs();
  bool ImportMidiDialog();
  bool ExportMidiDialog();
  bool ImportAudioDialog();
  bool ExportAudio();
  bool LoadSoundFontDialog();
  // The clip editor's one-step MP3 export of the time selection: asks first,
  // then the guard; busy(true) and busy(false) bracket the export itself.
  bool ExportSelectionToMp3(const std::function<void(bool)>& busy = {});
  // Project from a chosen folder of WAV files: one audio-channel track and one
  // clip per file, each clip its own undo step. The number of clips made.
  int CreateProjectFromWavFolder(int windowHeight);

  // Without a guard (their callers check).
  bool OpenProject(const std::string& fileName);
  bool ImportMidiFile(const std::string& fileName);
  // The pool id of the imported file, or -1.
  int32_t ImportAudioFile(const std::string& fileName);
  bool OpenSamplerBank(const std::string& fileName);
  // Opens by extension; the kind it was taken for (None: nothing happened).
  TOpenKind OpenByExtension(const std::string& fileName);
};
