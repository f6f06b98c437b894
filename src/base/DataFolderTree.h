#pragma once
// The program's data folders below one data root (the program folder), the
// creation of the standard folder tree, and the media-file search.
//
// The program folder is $ZARVO_HOME, else $XDG_DATA_HOME/zarvo, else
// ~/.local/share/zarvo. Folder texts end with "/" where noted.

#include <string>

struct TDataFolders {
  std::string WindowsFolder;        // none on this system: empty
  std::string ProgramFolder;        // with trailing "/"
  std::string DataRoot;             // the program folder
  std::string SystemFolder;         // DataRoot + "System/"
  std::string ConfigFolder;         // SystemFolder + "Config/"
  std::string MidiFolder;           // DataRoot + "Midi"
  std::string ImagesFolder;         // DataRoot + "Images"
  std::string PresetsFolder;        // DataRoot + "Presets"
  std::string ProjectsFolder;       // DataRoot + "Projects"
  std::string SamplerConfigFolder;  // DataRoot + "SamplerConfig"
  std::string SamplerBanksFolder;   // DataRoot + "SamplerBanks"
  std::string DesignsFolder;        // DataRoot + "Synth/Designs"
  std::string DesignsFolder2;       // the same; a second global of the designer
  std::string MediaRoot;            // the data root
  std::string SynthConfigFolder;    // DataRoot + "SynthConfig"
  std::string PluginsFolder;        // DataRoot + "Plugins"
  std::string WavesFolder;          // DataRoot + "Waves"
  std::string VstFxHistoryFile;     // DataRoot + "SynthConfig/vstFXHistory.txt"
  std::string VstHistoryFile;       // DataRoot + "SynthConfig/vstHistory.txt"
  std::string FactoryGmBank;        // SamplerBanksFolder + "/ZarvoGM1.sf2"
  std::string SecondGmBank;         // SamplerBanksFolder + "/DizoDuvarGM1.sf2"
};

const TDataFolders& DataFolders();

// The program folder the environment names, with trailing "/"; empty when
// no variable and no home folder is known.
std::string ProgramFolderFromEnvironment();

// Sets the folder texts once and creates the System and Config folders and
// SynthConfig. True on the first call, false afterwards.
bool InitPaths();
// Creates the standard folder tree under the data root, parents first.
void ForceMediaFolders();
// Looks for a media file in the program folder, the data root and the
// search paths (the missing-file search, which may ask the user).
bool FindMediaFile(const std::string& name, std::string& found);

// Unit start-up: a fresh global search-path object, loaded. Shut-down: frees
// it and clears every folder text (InitPaths may then run again).
void InitDataFolderTreeUnit();
void DoneDataFolderTreeUnit();
