#include "plugin/PluginScan.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "base/DataFolderTree.h"
#include "base/FileSearch.h"
#include "base/FileUtils.h"
#include "base/IniFile.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultTimeoutMs = 10000;
constexpr size_t kMaxAnswerBytes = 4096;
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxCacheBytes = 65536;
constexpr const char* kAnswerTag = "ZARVO-PROBE";
constexpr const char* kSection = "PLUGINFO";

std::mutex gSettingsLock;
std::string gProbeProgram;
std::string gInfoFolder;
int gTimeoutMs = kDefaultTimeoutMs;
std::atomic<int> gProbeCount{0};

std::string ProbeProgram() {
  {
    std::lock_guard<std::mutex> lock(gSettingsLock);
    if (!gProbeProgram.empty()) return gProbeProgram;
  }
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const fs::path& dir : {self.parent_path(), self.parent_path().parent_path(),
                                self.parent_path().parent_path().parent_path()}) {
      const fs::path candidate = dir / "zarvo-batch";
      if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
  }
  return "zarvo-batch";
}

int TimeoutMs() {
  std::lock_guard<std::mutex> lock(gSettingsLock);
  return gTimeoutMs;
}

bool ParseFlag(std::string_view& text, bool& flag) {
  if (text.size() < 2 || (text[0] != '0' && text[0] != '1') || text[1] != ' ') return false;
  flag = text[0] == '1';
  text.remove_prefix(2);
  return true;
}

uint32_t MeasureFile(const std::string& fileName) {
  std::error_code ec;
  const auto size = fs::file_size(fileName, ec);
  return ec ? 0u : static_cast<uint32_t>(size);
}

bool HasExtension(const std::string& fileName, std::string_view ext) {
  std::string e = fs::path(fileName).extension().string();
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
  return e == ext;
}

// A cache file is a few lines; anything far larger is not ours.
bool ReadCacheText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.resize(kMaxCacheBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text.size() <= kMaxCacheBytes;
}

void ReportProbeFault(const std::string& fileName) {
  Ui().ShowErrorMessage("Exception on testing VST Plugin " + fileName);
}

}  // namespace

std::string FormatProbeAnswer(const TPluginProbeAnswer& a) {
  std::string name = a.Name.substr(0, kMaxNameBytes);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  std::string line = kAnswerTag;
  line += ' ';
  for (bool f : {a.Loaded, a.IsVST, a.IsSynth, a.CardEntry}) {
    line += f ? '1' : '0';
    line += ' ';
  }
  return line + name + '\n';
}

bool ParseProbeAnswer(std::string_view text, TPluginProbeAnswer& answer) {
  const std::string_view tag = kAnswerTag;
  if (text.size() > kMaxAnswerBytes || text.substr(0, tag.size()) != tag) return false;
  text.remove_prefix(tag.size());
  if (text.empty() || text[0] != ' ') return false;
  text.remove_prefix(1);
  TPluginProbeAnswer a;
  if (!ParseFlag(text, a.Loaded) || !ParseFlag(text, a.IsVST) || !ParseFlag(text, a.IsSynth) ||
      !ParseFlag(text, a.CardEntry))
    return false;
  const size_t end = text.find('\n');
  if (end == std::string_view::npos || end + 1 != text.size()) return false;
  text = text.substr(0, end);
  if (text.size() > kMaxNameBytes) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  // A name only makes sense for a plug-in; a library that failed to load has no other flag.
  if ((!a.IsVST && !text.empty()) || (!a.Loaded && (a.IsVST || a.CardEntry)) || (a.IsSynth && !a.IsVST))
    return false;
  a.Name = std::string(text);
  answer = std::move(a);
  return true;
}

TPluginProbeResult ProbePluginInChild(const std::string& fileName, TProbeMode mode) {
  TPluginProbeResult result;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    result.Problem = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  const std::string program = ProbeProgram();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Own process group, so that whatever the plug-in starts is killed with it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  std::string modeArg = mode == TProbeMode::Card ? "card" : "vst";
  std::string command = "probe-plugin";
  std::vector<char*> argv = {program.data() ? const_cast<char*>(program.c_str()) : nullptr,
                             command.data(), modeArg.data(), const_cast<char*>(fileName.c_str()), nullptr};
  // The child's reports go nowhere: a checking build need not symbolise a plug-in's crash.
  std::vector<std::string> envText;
  bool hadAsan = false;
  for (char** e = environ; *e; ++e) {
    envText.emplace_back(*e);
    if (envText.back().rfind("ASAN_OPTIONS=", 0) == 0) {
      envText.back() += ":symbolize=0";
      hadAsan = true;
    }
  }
  if (!hadAsan) envText.emplace_back("ASAN_OPTIONS=symbolize=0");
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    result.Problem = "cannot start " + program + ": " + std::strerror(rc);
    return result;
  }
  ++gProbeCount;

  std::string received;
  bool timedOut = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs());
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      timedOut = n == 0;
      break;
    }
    char buffer[512];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the child closed its end
    received.append(buffer, static_cast<size_t>(got));
    if (received.size() > kMaxAnswerBytes) break;
  }
  close(fds[0]);
  if (timedOut) kill(-pid, SIGKILL);
  int status = 0;
  // A child that closed its pipe but lingers is killed too.
  for (int i = 0; i < 200; ++i) {
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid || (w < 0 && errno != EINTR)) break;
    if (i == 199 || (i == 50 && !timedOut)) kill(-pid, SIGKILL);
    usleep(10000);
  }
  waitpid(pid, &status, WNOHANG);

  if (timedOut) {
    result.Outcome = TProbeOutcome::TimedOut;
    result.Problem = "no answer within " + std::to_string(TimeoutMs()) + " ms";
  } else if (ParseProbeAnswer(received, result.Answer)) {
    result.Outcome = TProbeOutcome::Answered;
  } else {
    result.Outcome = TProbeOutcome::Crashed;
    result.Answer = {};
    if (WIFSIGNALED(status))
      result.Problem = std::string("ended by signal ") + strsignal(WTERMSIG(status));
    else
      result.Problem = "ended without an answer";
  }
  return result;
}

int PluginProbeCount() { return gProbeCount.load(); }

void SetPluginProbeProgram(const std::string& path) {
  std::lock_guard<std::mutex> lock(gSettingsLock);
  gProbeProgram = path;
}

void SetPluginProbeTimeout(int milliseconds) {
  std::lock_guard<std::mutex> lock(gSettingsLock);
  gTimeoutMs = milliseconds > 0 ? milliseconds : kDefaultTimeoutMs;
}

void SetPluginInfoFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gSettingsLock);
  gInfoFolder = folder;
  if (!gInfoFolder.empty() && gInfoFolder.back() != '/') gInfoFolder += '/';
}

std::string PluginInfoFolder() {
  {
    std::lock_guard<std::mutex> lock(gSettingsLock);
    if (!gInfoFolder.empty()) return gInfoFolder;
  }
  return DataFolders().SystemFolder + "FXPlugFilesInfo/";
}

std::string PluginInfoCachePath(const std::string& fileName) {
  return PluginInfoFolder() + ExtractFileTitle(fileName) + ".pli";
}

bool ReadPluginInfoText(const std::string& text, uint32_t size, TVSTDllInfo& info) {
  TIniFile ini;
  ini.LoadFromText(text);
  if (static_cast<uint32_t>(ini.ReadInteger(kSection, "OLDSIZE", 0)) != size) return false;
  info.IsVST = ini.ReadBool(kSection, "ISVST", false);
  info.IsSynth = ini.ReadBool(kSection, "ISSYNTH", false);
  info.Name = ini.ReadString(kSection, "NAME", "XPlugin");
  info.ProbeFault = ini.ReadBool(kSection, "PROBEFAULT", false);
  return true;
}

bool ReadPluginInfoFile(const std::string& cachePath, uint32_t size, TVSTDllInfo& info) {
  std::error_code ec;
  if (!fs::is_regular_file(cachePath, ec)) return false;
  std::string text;
  return ReadCacheText(cachePath, text) && ReadPluginInfoText(text, size, info);
}

std::string WritePluginInfoText(const TVSTDllInfo& info, uint32_t size) {
  TIniFile ini;
  ini.WriteBool(kSection, "ISVST", info.IsVST);
  ini.WriteBool(kSection, "ISSYNTH", info.IsSynth);
  ini.WriteString(kSection, "NAME", info.IsVST ? info.Name : std::string());
  ini.WriteInteger(kSection, "OLDSIZE", static_cast<int32_t>(size));
  if (info.ProbeFault) ini.WriteBool(kSection, "PROBEFAULT", true);
  return ini.SaveToText();
}

TVSTDllInfo GetVSTDllInfo(const std::string& fileName) {
  TVSTDllInfo info;
  const std::string cachePath = PluginInfoCachePath(fileName);
  const uint32_t size = MeasureFile(fileName);
  if (ReadPluginInfoFile(cachePath, size, info)) return info;
  info = {};
  const TPluginProbeResult probe = ProbePluginInChild(fileName, TProbeMode::Vst);
  if (probe.Outcome == TProbeOutcome::Answered) {
    info.IsVST = probe.Answer.IsVST;
    info.IsSynth = probe.Answer.IsVST && probe.Answer.IsSynth;
    info.Name = probe.Answer.IsVST ? probe.Answer.Name : std::string();
  } else if (probe.Outcome == TProbeOutcome::NotStarted) {
    // Our own failure, not the plug-in's: say so and keep no answer.
    Ui().ShowErrorMessage("Cannot test VST Plugin " + fileName + ": " + probe.Problem);
    return info;
  } else {
    ReportProbeFault(fileName);
    info.ProbeFault = true;
  }
  ForceFolderPath(PluginInfoFolder());
  std::string problem;
  if (!TryWriteFileSafely(cachePath, WritePluginInfoText(info, size), &problem))
    Ui().ShowErrorMessage("Cannot write " + cachePath + ": " + problem);
  return info;
}

TPluginFileKind ClassifyPluginFile(const std::string& fileName) {
  TPluginFileKind kind;
  std::error_code ec;
  if (!fs::is_regular_file(fileName, ec)) return kind;
  if (HasExtension(fileName, ".scd")) {
    kind.Recognised = true;
    kind.Kind = 5;
    return kind;
  }
  const TVSTDllInfo info = GetVSTDllInfo(fileName);
  if (info.IsVST) {
    kind.Recognised = true;
    kind.Kind = 1;
    kind.IsSynth = info.IsSynth ? 1 : 0;
    return kind;
  }
  if (info.ProbeFault) return kind;
  const TPluginProbeResult card = ProbePluginInChild(fileName, TProbeMode::Card);
  if (card.Outcome == TProbeOutcome::Answered && card.Answer.CardEntry) {
    kind.Recognised = true;
    kind.Kind = 0;
  } else if (card.Outcome == TProbeOutcome::Crashed || card.Outcome == TProbeOutcome::TimedOut) {
    ReportProbeFault(fileName);
  }
  return kind;
}

std::vector<std::string> VstPathList() {
  std::vector<std::string> candidates;
  if (const char* env = std::getenv("VST_PATH")) {
    std::string_view list = env;
    while (!list.empty()) {
      const size_t colon = list.find(':');
      candidates.emplace_back(list.substr(0, colon));
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    candidates.push_back(std::string(home) + "/.vst");
    candidates.push_back(std::string(home) + "/.lxvst");
  }
  for (const char* dir : {"/usr/local/lib/vst", "/usr/local/lib/lxvst", "/usr/lib/vst", "/usr/lib/lxvst"})
    candidates.emplace_back(dir);
  std::vector<std::string> result;
  for (std::string dir : candidates) {
    if (dir.empty()) continue;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    if (dir.back() != '/') dir += '/';
    if (std::find(result.begin(), result.end(), dir) == result.end()) result.push_back(dir);
  }
  return result;
}

std::vector<std::string> PluginLibrariesUnder(const std::string& path) {
  std::vector<std::string> result;
  std::error_code ec;
  if (!fs::is_directory(path, ec)) {
    result.push_back(path);
    return result;
  }
  for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".so") result.push_back(it->path().string());
  }
  std::sort(result.begin(), result.end());
  return result;
}

std::string DescribeProbe(const std::string& fileName, const TPluginProbeResult& vst,
                          const TPluginProbeResult* card) {
  std::string line = fileName + "\t";
  auto fault = [](const TPluginProbeResult& r) {
    return r.Outcome == TProbeOutcome::TimedOut ? std::string("not recognised (timed out)")
           : r.Outcome == TProbeOutcome::Crashed ? std::string("not recognised (crashed)")
                                                 : "not tested (" + r.Problem + ")";
  };
  if (vst.Outcome != TProbeOutcome::Answered) return line + fault(vst);
  if (!vst.Answer.Loaded) return line + "not recognised (does not load)";
  if (vst.Answer.IsVST)
    return line + "kind 1\t" + (vst.Answer.IsSynth ? "instrument" : "effect") + "\t" + vst.Answer.Name;
  if (card && card->Outcome != TProbeOutcome::Answered) return line + fault(*card);
  if (card && card->Answer.CardEntry) return line + "kind 0\tcard library";
  return line + "not recognised";
}
