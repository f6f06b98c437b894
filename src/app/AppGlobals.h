#pragma once
// Program-wide routines around the application object: the one-time global
// set-up, the single-instance lock, the wave work folders and the shared
// audio-path lock, the codec check, links, and the user's language.

#include <cstdint>
#include <string>

// The single-instance identifier (a fixed 30-character text) and the program's name.
constexpr const char* kInstanceIdentifier = "ZARVO_SINGLE_INSTANCE_A7Q2X9K4";
constexpr const char* kProgramName = "ZarvoNew";
constexpr const char* kAudioPathMutexName = "AUDIOPATH_UNIQUE_XID_665112331_QARN";

struct TWaveWorkFolders {
  std::string WorkFolder;     // data root + "Work/Wave/"
  std::string TempFolder;     // WorkFolder + "temp/"
  std::string OfflineFolder;  // WorkFolder + "offline/"
  std::string ClipboardFile;  // WorkFolder + "clipbfile.wav"
};
const TWaveWorkFolders& WaveWorkFolders();
// The PC-keyboard-map folder: System folder + "PCKeyboardMaps/".
const std::string& PCKeyboardMapFolder();

// Frames per audio-clip read buffer; setting "GLOBAL"/"AUDIOCLIPBUFLEN".
extern int32_t AudioClipBufferLength;

// The help file the program opens (data root + "help/Zarvo.chm" style path).
extern std::string ApplicationHelpFile;

// The stand-alone start-up step run by the main window after the application object exists.
void InitStandalone();
// Runs once: folders, wave work folders, keyboard-map folder, codec check,
// audio-path lock. Answers 0, or -99 on a second call.
int InitApplicationGlobals();
// Clears the once-flag and the folder texts (shut-down, tests).
void DoneApplicationGlobals();
void SetupWaveWorkFolders();
// True when folder is this program's own wave temp folder (nothing else is ever emptied).
bool IsOwnWaveTempFolder(const std::string& folder);
// True at start-up: join the shared audio-path lock, emptying the temp folder
// when no other instance holds it. False at shut-down: leave it, emptying the
// temp folder when no other instance holds it any more.
void AudioPathMutex(bool flag);
void ChooseAudioPath();
void WriteAudioPath(const std::string& folder);
// Bit mask: 1 MP3 decoder, 2 Ogg Vorbis, 4 MP3 encoder. Tells the user about missing ones.
int CheckCodecLibraries();
// The audio-file code installs the probe of its codec bindings; without one
// every library counts as present (they are linked into the program).
void SetCodecLibraryProbe(int (*probe)());

// Single instance: true when another instance holds the lock (this process then holds nothing).
bool IsAlreadyRunning(const std::string& name);
void CreateInstanceMutex(const std::string& name);
void CloseInstanceMutex();
bool InstanceMutexHeld();

std::string GetUserLanguageName();
void OpenMailLink(const std::string& address);
void OpenWebLink(const std::string& url);


// Hooks of subsystems that live elsewhere; the start-up calls them when set.
struct TAppGlobalsHooks {
  void (*CreateWaveFilesManager)(bool create) = nullptr;
  void (*AcquireHelpComponent)() = nullptr;
  void (*ReleaseHelpComponent)() = nullptr;
  void (*CreateProjects)() = nullptr;   // GlobalProjects
  void (*NewDeltaProject)() = nullptr;  // the first project
};
TAppGlobalsHooks& AppGlobalsHooks();
void CreateWaveFilesManager(bool flag);
