/*
 * Holds program-wide state and the start-up and shut-down steps around it. InitApplicationGlobals
 * resolves the paths, derives the wave folders from the data root, checks the codecs and then
 * joins the shared audio-path lock; that order matters because joining may run
 * EmptyWaveTempFolder, which reads the folder texts set just before. Leaving the lock can run the
 * same clean-up, so it belongs before DoneApplicationGlobals, which blanks those texts. Two locks
 * are kept apart: an exclusive one tells whether another instance runs, a shared one tells when
 * the temp folder has no other user. Steps of other subsystems are reached through a hook table
 * and skipped when unset.
 */
#include "app/AppGlobals.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "app/DeltaApplication.h"
#include "app/HelpTopics.h"
#include "audio/WaveFile.h"
#include "audio/WaveTakeWriter.h"
#include "base/FileUtils.h"
#include "base/GlobalSettings.h"
#include "base/ProcessMutex.h"
#include "base/TextTrim.h"
#include "base/TraceLog.h"
#include "base/UiServices.h"
#include "base/DataFolderTree.h"
#include "base/FileSearch.h"

int32_t AudioClipBufferLength = 1024;
std::string ApplicationHelpFile;

namespace {

// Empty texts mean that the folders are not set up; EmptyWaveTempFolder then does nothing.
TWaveWorkFolders g_wave;
std::string g_keyboardMapFolder;
bool g_globalsDone = false;
// While this is null, CheckCodecLibraries takes all three libraries as present.
int (*g_codecProbe)() = nullptr;
TExclusiveProcessLock g_instanceLock;
TSharedProcessLock g_audioPathLock;
// The help component is this folder's own; the others are installed by their subsystems.
TAppGlobalsHooks MakeHooks() {
  TAppGlobalsHooks h;
  h.AcquireHelpComponent = &AcquireHelpComponent;
  h.ReleaseHelpComponent = &ReleaseHelpComponent;
  return h;
}
TAppGlobalsHooks g_hooks = MakeHooks();

// Resolves links and relative parts. An empty result means the path does not exist or cannot be
// resolved, so callers must test for it before comparing.
std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  if (!::realpath(p.c_str(), buf)) return "";
  return buf;
}

// Callback for joining and leaving the audio-path lock. It deletes files, so it first demands that
// the folder exists and passes IsOwnWaveTempFolder; a folder that fails the second test is left
// untouched and traced. The recovery must stay ahead of the deletion, since the takes it saves lie
// in the same folder.
void EmptyWaveTempFolder() {
  const std::string& temp = g_wave.TempFolder;
  if (temp.empty() || !IsExistingFolder(temp)) return;
  if (!IsOwnWaveTempFolder(temp)) {
    TraceLog("AUDIOPATH : TEMP FOLDER NOT EMPTIED, NOT THE PROGRAM'S OWN: " + temp);
    return;
  }
  // Takes a crash left behind are saved before the folder is emptied.
  const std::string message = RecoveredTakesMessage(RecoverTakes(temp, g_wave.WorkFolder + "Recordings/"));
  // An empty message means there is nothing to tell, so an ordinary start shows no box.
  if (!message.empty()) ShowInfoMessage(message);
  DeleteMatchingFiles(temp, "*.*");
}

}  // namespace

const TWaveWorkFolders& WaveWorkFolders() { return g_wave; }
const std::string& PCKeyboardMapFolder() { return g_keyboardMapFolder; }
TAppGlobalsHooks& AppGlobalsHooks() { return g_hooks; }


void CreateWaveFilesManager(bool flag) {
  if (g_hooks.CreateWaveFilesManager) g_hooks.CreateWaveFilesManager(flag);
}

// The hooks run in a fixed order: help component, application object, project list, first project.
// CreateProjects comes before NewDeltaProject so that the list is set up when the first project is
// made.
void InitStandalone() {
  ApplicationHelpFile = DataFolders().DataRoot + "help/Zarvo.chm";
  if (g_hooks.AcquireHelpComponent) g_hooks.AcquireHelpComponent();
  if (GlobalApp) GlobalApp->Initialize();
  // The current value doubles as the default, so a missing setting leaves the buffer length at
  // 1024.
  AudioClipBufferLength = ReadGlobalInt("GLOBAL", "AUDIOCLIPBUFLEN", AudioClipBufferLength);
  if (g_hooks.CreateProjects) g_hooks.CreateProjects();
  try {
    if (g_hooks.NewDeltaProject) g_hooks.NewDeltaProject();
  } catch (...) {
    // The program then runs without a project; the project list reports its own failures.
  }
}

int InitApplicationGlobals() {
  if (g_globalsDone) return -99;
  // Set before the work starts, so a call made while the set-up is still running also gets -99
  // instead of repeating it.
  g_globalsDone = true;
  InitPaths();
  SetupWaveWorkFolders();
  // Stays empty without a System folder; otherwise the text would become a relative path below the
  // current directory.
  g_keyboardMapFolder = DataFolders().SystemFolder.empty() ? "" : DataFolders().SystemFolder + "PCKeyboardMaps/";
  CheckCodecLibraries();
  AudioPathMutex(true);
  return 0;
}

// Resets only the once-flag and texts. Neither lock is released here, and after this call a new
// InitApplicationGlobals runs in full.
void DoneApplicationGlobals() {
  g_globalsDone = false;
  g_wave = TWaveWorkFolders{};
  SetWaveFileFolders({});
  g_keyboardMapFolder.clear();
}

void SetupWaveWorkFolders() {
  const std::string& root = DataFolders().DataRoot;
  // Without a data root the previous folder texts stay as they are and no folder is created.
  if (root.empty()) return;
  g_wave.WorkFolder = root + "Work/Wave/";
  g_wave.TempFolder = g_wave.WorkFolder + "temp/";
  g_wave.OfflineFolder = g_wave.WorkFolder + "offline/";
  g_wave.ClipboardFile = g_wave.WorkFolder + "clipbfile.wav";
  ForceFolderPath(g_wave.WorkFolder);
  ForceFolderPath(g_wave.TempFolder);
  ForceFolderPath(g_wave.OfflineFolder);
  // The wave editor's new files, work copies and clipboard stay in the user's
  // own program folder, not in a folder every user of the machine shares.
  SetWaveFileFolders({g_wave.WorkFolder, g_wave.TempFolder, g_wave.ClipboardFile});
}

// Guards the deletion in EmptyWaveTempFolder. The name must match exactly, including the closing
// slash, and then the place on disk must match too. A root of "" or "/" is refused by the length
// test.
bool IsOwnWaveTempFolder(const std::string& folder) {
  const std::string& root = DataFolders().DataRoot;
  if (root.size() < 2 || root[0] != '/' || folder != root + "Work/Wave/temp/") return false;
  // The folder itself must be a real folder, not a link leading elsewhere.
  struct stat st {};
  // The closing slash is cut off because lstat on a path ending in a slash follows a link, which
  // would make a linked folder look like a real one.
  if (::lstat(folder.substr(0, folder.size() - 1).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::string realRoot = RealPath(root), realTemp = RealPath(folder);
  // Catches links higher up in the path. With a real root of "/data/app", the temp folder must
  // resolve to "/data/app/Work/Wave/temp"; if "Work" were a link to "/mnt/x", it would resolve to
  // "/mnt/x/Wave/temp" and be refused.
  if (realRoot.empty() || realRoot == "/" || realTemp != realRoot + "/Work/Wave/temp") return false;
  return true;
}

void AudioPathMutex(bool flag) {
  if (flag) {
    g_audioPathLock.Join(kAudioPathMutexName, EmptyWaveTempFolder);
  } else if (g_audioPathLock.Held()) {
    g_audioPathLock.Leave(EmptyWaveTempFolder);
  }
}

void ChooseAudioPath() {
  std::string folder = g_wave.WorkFolder;
  // A cancelled choice keeps the previous folders.
  if (Ui().ChooseFolder("Audio Path", folder) && !folder.empty()) WriteAudioPath(folder);
}

void WriteAudioPath(const std::string& folder) {
  if (!GlobalIniIsOpen() || IsBatchRun())
    Ui().ShowErrorMessage("Failed to write AudioPath into Registry");
  else
    WriteGlobalString("REGISTRY", "AudioPath", folder);
  SetupWaveWorkFolders();
}

void SetCodecLibraryProbe(int (*probe)()) { g_codecProbe = probe; }

// The bits are tested one by one and the user sees a single message listing what is absent. A mask
// of 5 has bits 1 and 4 set, so only the OGG line is added; 7 shows nothing. The mask is returned
// unchanged either way.
int CheckCodecLibraries() {
  int mask = g_codecProbe ? g_codecProbe() : 7;
  std::string list;
  if (!(mask & 1)) list += "MpgLib.dll - For decoding MP3...\r\n";
  if (!(mask & 2)) list += "Vorbis.dll - For en/decoding OGG\r\n";
  if (!(mask & 4)) list += "Lame_Enc.dll - For encoding MP3\r\n";
  if (!list.empty())
    Ui().ShowInfoMessage(
        "This program plays and records MP3 and OGG compressed audio files. You need the dll files required for these "
        "audio formats to run the program properly.\r\n\r\nThe files needed are \r\n" +
        list + "\r\nYou can get the files by installing Varnex Zarvo.\r\n\r\nPut these files in the directory where "
               "ZARVO.EXE resides.\r\n\r\nYou will still be able to use PCM and ACM supported wave formats.");
  return mask;
}

// Not a pure query: when it answers false, this process has taken the lock and keeps it until
// CloseInstanceMutex.
bool IsAlreadyRunning(const std::string& name) {
  // Taking the lock is the test: no gap in which a second start could slip through.
  return !g_instanceLock.TryAcquire(name);
}

void CreateInstanceMutex(const std::string& name) { g_instanceLock.TryAcquire(name); }
void CloseInstanceMutex() { g_instanceLock.Release(); }
bool InstanceMutexHeld() { return g_instanceLock.Held(); }

std::string GetUserLanguageName() {
  static const struct {
    const char* Code;
    const char* Name;
  } kLanguages[] = {{"en", "English"},    {"de", "German"},     {"fr", "French"},    {"es", "Spanish"},
                    {"it", "Italian"},    {"nl", "Dutch"},      {"pt", "Portuguese"}, {"sv", "Swedish"},
                    {"da", "Danish"},     {"fi", "Finnish"},    {"nb", "Norwegian"}, {"no", "Norwegian"},
                    {"pl", "Polish"},     {"cs", "Czech"},      {"hu", "Hungarian"}, {"tr", "Turkish"},
                    {"ru", "Russian"},    {"ja", "Japanese"},   {"zh", "Chinese"},   {"el", "Greek"},
                    {"ko", "Korean"},     {"sl", "Slovenian"},  {"hr", "Croatian"},  {"ro", "Romanian"}};
  const char* lang = nullptr;
  // The first variable that is set and not empty wins, in the order of precedence POSIX gives for
  // messages. An empty LC_ALL therefore does not hide LANG.
  for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* e = std::getenv(v); e && *e) {
      lang = e;
      break;
    }
  if (!lang) return "English";
  // Only the first two characters count: "de_DE.UTF-8" gives "de" and so "German". "C" gives the
  // one-letter code "C", which matches no entry and falls back to English. The comparison is
  // case-sensitive.
  std::string code(lang, std::min<size_t>(2, std::char_traits<char>::length(lang)));
  for (auto& l : kLanguages)
    if (code == l.Code) return l.Name;
  return "English";
}

void OpenMailLink(const std::string& address) {
  // The cut to 255 characters comes before the trimming, so leading blanks use up part of that
  // length.
  std::string a = TrimText(address.substr(0, 255));
  if (a.empty()) {
    Ui().ShowErrorMessage("Bad e-mail address .");
    return;
  }
  Ui().OpenUrl("mailto:" + a);
}

void OpenWebLink(const std::string& url) {
  std::string u = TrimText(url);
  if (u.empty()) {
    Ui().ShowErrorMessage("Bad website address .");
    return;
  }
  std::string lower;
  for (char c : u.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) u = "http://" + u;
  Ui().OpenUrl(u);
}
