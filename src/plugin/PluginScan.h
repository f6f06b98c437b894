#pragma once
// Plug-in file kinds and the plug-in information cache. Unknown libraries are
// never loaded into this process: a child (zarvo-batch probe-plugin) loads one,
// answers one line on a pipe and is killed when it takes too long.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TPluginFileKind {
  bool Recognised = false;
  uint8_t Kind = 255;  // 0 native card library, 1 VST 2 plug-in, 5 design (.scd)
  uint8_t IsSynth = 0; // kind 1 only
};

struct TVSTDllInfo {
  bool IsVST = false;
  bool IsSynth = false;
  std::string Name;  // set only when IsVST
  // The probe crashed or hung: kept as "PROBEFAULT=1" so that the library is
  // not run again (nor checked for a card entry) until the file changes.
  bool ProbeFault = false;
};

// What a cache entry must match to stand for a library without a probe: a
// library is only ever loaded here after the probe of these very bytes.
struct TPluginFileIdentity {
  uint64_t Size = 0;
  int64_t ModifiedNs = 0;  // modification time, ns since the epoch
  std::string Sha256;      // 64 lowercase hex digits of the content
  bool operator==(const TPluginFileIdentity&) const = default;
};

// Size, modification time and content hash of a file, from one open; false
// when it cannot be read.
bool MeasurePluginFile(const std::string& fileName, TPluginFileIdentity& identity);

// What the child found in one library.
struct TPluginProbeAnswer {
  bool Loaded = false;     // dlopen gave a handle
  bool IsVST = false;      // entry answered an effect with the right magic
  bool IsSynth = false;    // flag bit 8
  bool CardEntry = false;  // exports "issynthcard" (card mode only)
  std::string Name;
};

enum class TProbeOutcome { Answered, Crashed, TimedOut, NotStarted };

struct TPluginProbeResult {
  TProbeOutcome Outcome = TProbeOutcome::NotStarted;
  TPluginProbeAnswer Answer;
  std::string Problem;  // for anything but Answered
};

enum class TProbeMode { Vst, Card };

// The child's answer line (no line end inside the name) and its reader, which
// takes the bytes of a child that ran unknown code: anything malformed is refused.
std::string FormatProbeAnswer(const TPluginProbeAnswer& answer);
bool ParseProbeAnswer(std::string_view text, TPluginProbeAnswer& answer);

// Starts the child on one library and waits for its answer or the timeout.
TPluginProbeResult ProbePluginInChild(const std::string& fileName, TProbeMode mode);

// Children started so far by ProbePluginInChild (tests check the cache by it).
int PluginProbeCount();

// The probe program (default: zarvo-batch beside this executable or one folder up),
// the child's time limit in ms (default 10000) and the cache folder (default the
// system folder's "FXPlugFilesInfo/"); empty or 0 restores the default.
void SetPluginProbeProgram(const std::string& path);
void SetPluginProbeTimeout(int milliseconds);
void SetPluginInfoFolder(const std::string& folder);
std::string PluginInfoFolder();

// Cache file of a plug-in file: the folder + file title + ".pli".
std::string PluginInfoCachePath(const std::string& fileName);

// Reads a cache text; true when its OLDSIZE, MODIFIED and SHA256 match the
// identity (then info is filled). An entry without them is stale.
bool ReadPluginInfoText(const std::string& text, const TPluginFileIdentity& identity, TVSTDllInfo& info);
// The same from a cache file (at most 64 KiB read; a larger file counts as stale).
bool ReadPluginInfoFile(const std::string& cachePath, const TPluginFileIdentity& identity, TVSTDllInfo& info);
std::string WritePluginInfoText(const TVSTDllInfo& info, const TPluginFileIdentity& identity);

// The cached or freshly probed facts about a library. GUI thread. A probe that
// crashes, hangs or cannot run is shown as an error, or with `fault` given,
// said there instead (as the end of a sentence naming the file).
TVSTDllInfo GetVSTDllInfo(const std::string& fileName, std::string* fault = nullptr);
// What a file is for card creation. GUI thread. With `refusal` given, nothing is
// shown: why an existing file is no plug-in ("it ...") is said there.
TPluginFileKind ClassifyPluginFile(const std::string& fileName, std::string* refusal = nullptr);

// The existing folders of $VST_PATH (colon-separated), ~/.vst, ~/.lxvst,
// /usr/local/lib/{vst,lxvst}, /usr/lib/{vst,lxvst}, each with trailing "/", no duplicates.
std::vector<std::string> VstPathList();

// Shared libraries (.so) below a folder, sorted, or the path itself when it is a file.
std::vector<std::string> PluginLibrariesUnder(const std::string& path);

// One stable line describing a probe result, as `zarvo-batch plugins` prints it.
std::string DescribeProbe(const std::string& fileName, const TPluginProbeResult& vst,
                          const TPluginProbeResult* card);
