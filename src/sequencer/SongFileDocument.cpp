/*
 * Carries out the New, Open, Save, Autosave, Import and Export commands on the one song the
 * document holds. Commands that replace the song first go through QuerySave, and a false result
 * from it ends the command with the song kept. After a project or MIDI file is loaded, SongLoaded
 * resets the Modified and Untitled flags and raises the callback, so callers that want other flag
 * values set them afterwards. Untitled decides whether a save asks for a file name.
 */
#include "sequencer/SongFileDocument.h"

#include <filesystem>

#include "base/UiServices.h"
#include "sequencer/MidiFileExport.h"
#include "sequencer/MidiFileImport.h"
#include "sequencer/ProjectFile.h"
#include "sequencer/SongListEdits.h"

namespace fs = std::filesystem;

namespace {

// With no CheckStopped callback set, the document counts as stopped and the commands go ahead.
bool Stopped(const TSongFileDocument& d) { return !d.CheckStopped || d.CheckStopped(); }

void Raise(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

void TSongFileDocument::ClearSong() {
  // The 6th and 10th info texts survive a clear.
  std::string keep5 = Song.Project.Info[5], keep9 = Song.Project.Info[9];
  // Song.Clear puts a fresh TProjectFileState in place, so what has to outlive it is copied out
  // before and put back after.
  TProjectSettings settings = Song.Project.Settings;
  Song.Clear();
  Song.Project.Info[5] = keep5;
  Song.Project.Info[9] = keep9;
  Song.Project.Settings = settings;
}

void TSongFileDocument::ResetSongDefaults() {
  Song.LoopStart = 0;
  // The loop end is the last tick of one 4/4 bar, 479 at 120 ticks per quarter, so Tpqn must be
  // set before this runs.
  Song.LoopEnd = 4 * Song.Tpqn - 1;
  Song.TempoScale = 100;
  Song.LoopOn = false;
  Song.GlobalTranspose = 0;
  Song.ExcludeDrumsFromTranspose = true;
  Song.VelocityScale = 100;
}

void TSongFileDocument::InitNewSong() {
  ClearSong();
  Song.Tpqn = 120;
  Song.MeterKeys.EnsureDefault();
  Song.MeterKeys.Changed();
  auto* t = NewEvent();
  t->EventType = kEventTempo;
  // Hundredths of a BPM: the new song starts at 100.00.
  t->Data1 = 10000;
  t->Length = 0;
  Song.Tempos.Raw().push_back(t);
  Song.Tempos.Normalize();
  Song.FileName = "Untitled";
  ResetSongDefaults();
  double now = NowAsDateTime();
  Song.Project.CreationTime = Song.Project.SaveTime = Song.Project.OpenTime = now;
  Song.Project.EditingTime = 0;
  // Drops the two info texts that ClearSong carried over as well; the project settings stay as
  // they were in the previous song.
  Song.Project.Info = {};
  Song.Modified = false;
  Untitled = true;
}

bool TSongFileDocument::NewSong(bool fromTemplate) {
  if (!QuerySave()) return false;
  bool ok = true;
  if (!fromTemplate) {
    InitNewSong();
  } else {
    const std::string folder = DataFolder + "Templates/";
    std::string choice;
    if (!ChooseSongTemplate(folder, choice)) return false;
    if (choice == kBlankSongChoice) {
      InitNewSong();
    } else {
      // The flag is up for the whole OpenProject call, so OnSongLoaded handlers run by it can tell
      // a template from an ordinary open.
      LoadingFromTemplateOrImport = true;
      ok = OpenProject(folder + choice);
      LoadingFromTemplateOrImport = false;
      if (ok) {
        // OpenProject has just marked the song as titled. Making it untitled again lets the next
        // Save ask for a name instead of writing over the template, and the times restart as for a
        // song created now.
        Song.FileName = "Untitled";
        Untitled = true;
        Song.Project.EditingTime = 0;
        Song.Project.CreationTime = Song.Project.SaveTime = Song.Project.OpenTime = NowAsDateTime();
      }
    }
  }
  if (ok) Raise(OnNewSong);
  return ok;
}

bool TSongFileDocument::OpenProject(const std::string& fileName) {
  std::error_code ec;
  if (!fs::is_regular_file(fileName, ec)) {
    ShowErrorMessage("Cannot open \"" + fileName + "\": " + (fs::exists(fileName, ec) ? "it is not a file" : "no such file"));
    return false;
  }
  if (!Stopped(*this) || !QuerySave()) return false;
  // The old song stays when the file is refused.
  if (!LoadProject(fileName, Song)) return false;
  SongLoaded();
  return true;
}

bool TSongFileDocument::OpenProjectDialog() {
  if (!Stopped(*this)) return false;
  std::string name = "*.cm*";
  if (!QuerySave() || !Ui().OpenFileDialog("Open Project", "Zarvo Files (*.cmc);;Legacy Bundles (*.cmw)", name))
    return false;
  if (!LoadProject(name, Song)) return false;
  SongLoaded();
  return true;
}

void TSongFileDocument::SongLoaded() {
  Song.Modified = false;
  Untitled = false;
  Raise(OnSongLoaded);
}

bool TSongFileDocument::Save() { return SaveTo(Untitled ? 1 : 0); }

// Mode 1 asks for a name, other values write to Song.FileName. False comes back on cancel, on
// failure and after a MIDI export; QuerySave passes it on, so the command that asked then stops.
bool TSongFileDocument::SaveTo(int mode) {
  std::string name = Song.FileName;
  if (mode == 1) {
    if (!Ui().SaveFileDialog("Save As ...", "Zarvo Song (*.cmc)", name)) return false;
    bool toMidi = false;
    SaveAsProjectName(name, toMidi);
    // An export is no save: the song keeps its name and stays modified.
    if (toMidi) {
      ExportMidiFile(Song, name);
      return false;
    }
  }
  if (!SaveProject(Song, name, true)) return false;  // the song stays modified
  Song.Modified = false;
  Untitled = false;
  Raise(OnSongSaved);
  return true;
}

// True means the caller may go on and replace the song: nothing was unsaved, the save succeeded,
// or the user declined to save.
bool TSongFileDocument::QuerySave() {
  bool needs = Song.Modified || (HasOtherUnsavedChanges && HasOtherUnsavedChanges());
  if (!needs) return true;
  switch (Ui().AskYesNoCancel("Save changes to project - \"" + Song.FileName + "\" ?")) {
    case TUiAnswer::Cancel:
      return false;
    case TUiAnswer::Yes:
      return SaveTo(Untitled ? 1 : 0);
    case TUiAnswer::No:
    default:
      // The flags stay until what follows (an open, a new song) has replaced the song.
      return true;
  }
}

bool TSongFileDocument::Autosave(bool besideSong) {
  std::string folder = DataFolder + "Autosave/";
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Autosaves leave Modified and Untitled alone and do not raise OnSongSaved, so the user is still
  // asked to save later.
  SaveProject(Song, folder + "autosave.cmc", false);
  if (besideSong) {
    std::string name;
    if (Untitled) {
      name = folder + "Autosave Untitled.cmc";
    } else {
      fs::path p(Song.FileName);
      // The copy sits in the song's own folder: "songs/a.cmc" gives "songs/Autosave a.cmc".
      name = (p.parent_path() / ("Autosave " + p.filename().string())).string();
    }
    SaveProject(Song, name, false);
  }
  return true;
}

bool TSongFileDocument::ImportMidiDialog() {
  if (!Stopped(*this)) return false;
  LoadingFromTemplateOrImport = true;
  bool result = false;
  std::string name;
  if (QuerySave() && Ui().OpenFileDialog("Import Midi File", "Midi Files (*.mid);;RMI files (*.RMI);;Riff Files (*.RIFF)", name)) {
    // LoadMidiFile reports failure by throwing, unlike LoadProject with its bool. Catching it here
    // lets the loading flag below be reset on failure too.
    try {
      LoadMidiFile(name, Song);
      result = true;
    } catch (const std::exception& e) {
      ShowErrorMessage(std::string("Error opening midi file!\n") + e.what());
    }
  }
  LoadingFromTemplateOrImport = false;
  if (result) {
    SongLoaded();
    // Must follow SongLoaded, which clears both flags. An import has no project file yet, so it
    // counts as unsaved and Save asks for a name.
    Untitled = true;
    Song.Modified = true;
  }
  return result;
}

bool TSongFileDocument::ExportMidiDialog() {
  std::string name;
  if (!Ui().SaveFileDialog("Export Midi File", "Midi Files (*.mid)", name)) return false;
  // An extension the user typed is kept, so "take" becomes "take.mid" but "take.v2" stays as it
  // is.
  if (fs::path(name).extension().empty()) name += ".mid";
  return ExportMidiFile(Song, name);
}
