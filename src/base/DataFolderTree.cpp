/*
 * Works out where the program keeps its data, holds the resulting folder texts in one shared
 * record, and creates and searches those folders. InitPaths fills the record from the environment
 * and must run before ForceMediaFolders or FindMediaFile can use the data root. FindMediaFile also
 * takes in the global search paths, which exist between the unit's start-up and shut-down calls.
 * Shut-down empties the record and clears the flag that lets InitPaths work only once.
 */
#include "base/DataFolderTree.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "base/FileUtils.h"
#include "base/Paths.h"
#include "base/UiServices.h"
#include "base/FileSearch.h"

namespace {

TDataFolders g_folders;
bool g_pathsDone = false;

std::string WithSlash(std::string s) {
  // An empty text stays empty; otherwise an unknown folder would turn into "/", the root of the
  // file system.
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

// ForceMediaFolders walks this list in order, so a new subfolder belongs after its parent.
const char* const kMediaTree[] = {
    "Images", "Images/BackGround", "Images/ZIV", "Midi", "Plugins", "Projects", "SamplerBanks", "SamplerConfig",
    "SeqPresets", "SeqPresets/NoteTable", "SeqPresets/Quantize", "SeqPresets/RhythmQuantize", "SeqPresets/Transpose",
    "SeqPresets/Random", "SeqPresets/Chords", "SeqPresets/EventFilter", "SeqPresets/Harmony", "SeqPresets/SeqTheme",
    "Synth", "Synth/Designs", "Synth/Designs/Instr", "Synth/Designs/Instr/Drums", "Synth/Designs/Instr/FM",
    "Synth/Designs/Instr/Organs", "Synth/Designs/Instr/Other", "Synth/Designs/Instr/Physical Models",
    "Synth/Designs/Instr/Synths", "Synth/Designs/FX", "Synth/Designs/FX/Chorus", "Synth/Designs/FX/Delay",
    "Synth/Designs/FX/Dynamics", "Synth/Designs/FX/Filter", "Synth/Designs/FX/Multi", "Synth/Designs/FX/Other",
    "Synth/Designs/FX/Shaping", "Synth/Designs/FX/Pan", "Synth/Designs/FX/Reverb", "Synth/Designs/Gen",
    "Synth/Designs/Gen/Envelope", "Synth/Designs/Gen/LFO", "Synth/Designs/Gen/Oscillator",
    "Synth/Designs/Gen/Waveguide", "Synth/Designs/Math", "Synth/Designs/Util", "SynthConfig", "Templates", "Waves",
    "Waves/Drums", "Waves/Drums/Percussion", "Waves/Drums/Kick", "Waves/Drums/Snare", "Waves/Drums/Hats",
    "Waves/Drums/Cymbals", "Waves/Bass", "Waves/Keyboard", "Waves/Synth", "Waves/Strings", "Waves/Wind", "Waves/FX",
    "Work"};

}  // namespace

// The reference stays valid for the whole run, but its texts are empty before InitPaths and after
// shut-down.
const TDataFolders& DataFolders() { return g_folders; }

std::string ProgramFolderFromEnvironment() {
  if (const char* z = std::getenv("ZARVO_HOME"); z && *z) {
    std::string folder = z;
    if (folder[0] != '/') {
      // A relative folder is taken from where the program was started.
      char cwd[4096];
      // Started in /home/u, the value "data" gives "/home/u/data/". If the current folder cannot
      // be read, the text stays relative.
      if (::getcwd(cwd, sizeof cwd)) folder = WithSlash(cwd) + folder;
    }
    return WithSlash(folder);
  }
  // A relative XDG_DATA_HOME is ignored and the search goes on to the home folder.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && x[0] == '/') return WithSlash(x) + "zarvo/";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    // Without HOME, the user's entry in the password database supplies the home folder.
    if (passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
  }
  if (!home || !*home) return "";
  return WithSlash(home) + ".local/share/zarvo/";
}

bool InitPaths() {
  if (g_pathsDone) return false;
  // The texts are built in a local record and published at the end, so an exception on the way
  // leaves the shared record untouched and a later call can try again.
  TDataFolders f;
  f.WindowsFolder = GetWindowsFolder();
  f.ProgramFolder = ProgramFolderFromEnvironment();
  if (!f.ProgramFolder.empty()) {
    f.DataRoot = f.ProgramFolder;
    f.SystemFolder = f.DataRoot + "System/";
    f.ConfigFolder = f.SystemFolder + "Config/";
    ForceFolderPath(f.SystemFolder);
    ForceFolderPath(f.ConfigFolder);
  }
  // With no program folder this is empty: nothing is created, and the texts below become relative,
  // such as "Midi".
  const std::string& r = f.DataRoot;
  f.MidiFolder = r + "Midi";
  f.ImagesFolder = r + "Images";
  f.PresetsFolder = r + "Presets";
  f.ProjectsFolder = r + "Projects";
  f.SamplerConfigFolder = r + "SamplerConfig";
  f.SamplerBanksFolder = r + "SamplerBanks";
  f.DesignsFolder = r + "Synth/Designs";
  f.DesignsFolder2 = f.DesignsFolder;
  f.MediaRoot = r;
  f.SynthConfigFolder = r + "SynthConfig";
  f.PluginsFolder = r + "Plugins";
  f.WavesFolder = r + "Waves";
  if (!r.empty()) ForceFolderPath(r + "SynthConfig/");
  f.VstFxHistoryFile = r + "SynthConfig/vstFXHistory.txt";
  f.VstHistoryFile = r + "SynthConfig/vstHistory.txt";
  f.FactoryGmBank = f.SamplerBanksFolder + "/ZarvoGM1.sf2";
  f.SecondGmBank = f.SamplerBanksFolder + "/DizoDuvarGM1.sf2";
  g_folders = f;
  g_pathsDone = true;
  return true;
}

void ForceMediaFolders() {
  const std::string& root = g_folders.DataRoot;
  if (root.empty()) {
    Ui().ShowInfoMessage("function ForceQARNMediaDirs\r\rForceDirectories - path string is empty");
    return;
  }
  ForceFolderPath(root);
  for (const char* sub : kMediaTree) ForceFolderPath(root + sub);
}

bool FindMediaFile(const std::string& name, std::string& found) {
  // The order is the search order handed on: program folder, data root, then the user's paths.
  // Without a global path object the first two still serve.
  std::vector<std::string> folders{g_folders.ProgramFolder, g_folders.DataRoot};
  if (TPaths* paths = GlobalPaths())
    for (int k = 0; k < kPathKindCount; ++k)
      for (const auto& f : *paths->GetList(k)) folders.push_back(WithSlash(f));
  found = LocateMissingFile(name, &folders, true);
  return !found.empty();
}

void InitDataFolderTreeUnit() { CreateGlobalPaths(); }

void DoneDataFolderTreeUnit() {
  FreeGlobalPaths();
  g_folders = TDataFolders{};
  g_pathsDone = false;
}
