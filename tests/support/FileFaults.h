#pragma once
// Real-filesystem fault helpers for tests: a scratch folder, and code run in a
// forked child under a file-size limit (a full disk as the writer sees it),
// as an unprivileged user, or killed at a safe write's rename. The child's
// answer comes back as text.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/SafeFileWrite.h"

namespace filefaults {

struct TScratchDir {
  std::string Path;  // no trailing "/"
  TScratchDir() {
    char tmpl[] = "/tmp/zarvo-files-XXXXXX";
    Path = ::mkdtemp(tmpl);
  }
  ~TScratchDir() {
    // Give every folder its write bit back so the removal can go through.
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(Path, ec))
      if (e.is_directory(ec) && !e.is_symlink(ec)) ::chmod(e.path().c_str(), 0755);
    ::chmod(Path.c_str(), 0755);
    std::filesystem::remove_all(Path, ec);
  }
  std::string operator/(const std::string& name) const { return Path + "/" + name; }
  // Names in the folder (not below).
  std::vector<std::string> Names() const {
    std::vector<std::string> r;
    for (auto& e : std::filesystem::directory_iterator(Path)) r.push_back(e.path().filename().string());
    return r;
  }
};

inline std::string Slurp(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
inline void Spit(const std::string& f, const std::string& s) { std::ofstream(f, std::ios::binary) << s; }

// Runs body in a forked child and answers what it returned ("<crashed>" when it did not finish).
inline std::string RunInChild(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "<no pipe>";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string answer = body();
    answer.insert(0, "=");
    ssize_t ignored = ::write(fds[1], answer.data(), answer.size());
    (void)ignored;
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (out.empty() || out[0] != '=') return "<crashed>";
  return out.substr(1);
}

// As RunInChild, with files limited to maxBytes: writes past it fail with EFBIG.
inline std::string RunWithFileSizeLimit(rlim_t maxBytes, const std::function<std::string()>& body) {
  return RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit r{maxBytes, maxBytes};
    ::setrlimit(RLIMIT_FSIZE, &r);
    return body();
  });
}

// As RunInChild, as the unprivileged user 65534 when the tests run as root.
inline std::string RunAsNobody(const std::function<std::string()>& body) {
  return RunInChild([&]() -> std::string {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return "<setuid failed>";
    return body();
  });
}

// The user a test plays when it runs as root (here and in CI), where
// permission bits never refuse: nobody's uid and gid.
constexpr uid_t kOrdinaryUser = 65534;
constexpr gid_t kOrdinaryGroup = 65534;
inline bool RunningAsRoot() { return ::geteuid() == 0; }

// Gives each path, and everything below a folder (links themselves, not what
// they name), to the ordinary user; does nothing when the tests are not root.
inline void GiveToOrdinaryUser(const std::vector<std::string>& paths) {
  if (!RunningAsRoot()) return;
  for (const std::string& p : paths) {
    ::lchown(p.c_str(), kOrdinaryUser, kOrdinaryGroup);
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(p, ec))) continue;
    for (auto& e : std::filesystem::recursive_directory_iterator(p, ec))
      ::lchown(e.path().c_str(), kOrdinaryUser, kOrdinaryGroup);
  }
}

// In a forked child: drops root for the ordinary user for good. False when that failed.
inline bool BecomeOrdinaryUser() {
  if (!RunningAsRoot()) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kOrdinaryGroup) == 0 && ::setuid(kOrdinaryUser) == 0 &&
         ::geteuid() == kOrdinaryUser;
}

// What a child ended with when a safe write in it reached its rename.
constexpr const char* kKilledAtRename = "<killed at the rename>";

// Runs a scenario, as an ordinary user or not, killed at the rename or not:
// as the ordinary user while the tests run as root, in a forked child that
// drops to that user; with killAtRenameIn (a folder), in a forked child that
// dies (SIGKILL) the moment a safe write into that folder is about to rename
// its finished temporary file over the target, and the answer is
// kKilledAtRename; otherwise in this process. The scenario's answer comes
// back as text ("<crashed>" when the child ended otherwise).
inline std::string RunScenario(const std::function<std::string()>& body, bool ordinaryUser,
                               const std::string& killAtRenameIn = "") {
  const bool killAtRename = !killAtRenameIn.empty();
  if (!killAtRename && !(ordinaryUser && RunningAsRoot())) return body();
  int fds[2];
  if (::pipe(fds) != 0) return "<no pipe>";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string answer = "=";
    if (ordinaryUser && !BecomeOrdinaryUser()) {
      answer += "<setuid failed>";
    } else {
      if (killAtRename)
        SetSafeWriteBeforeRenameHook([&](const std::string& temp) {
          if (std::filesystem::path(temp).parent_path() == std::filesystem::path(killAtRenameIn)) ::raise(SIGKILL);
        });
      answer += body();
    }
    ssize_t ignored = ::write(fds[1], answer.data(), answer.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (killAtRename && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return kKilledAtRename;
  if (out.empty() || out[0] != '=') return "<crashed>";
  return out.substr(1);
}

// Runs a scenario as an ordinary user after giving it the paths it works on
// (`owned`): when the tests run as root, in a forked child that drops to that
// user; otherwise in this process (or a child, to kill it at the rename).
inline std::string RunAsOrdinaryUser(const std::vector<std::string>& owned, const std::function<std::string()>& body,
                                     const std::string& killAtRenameIn = "") {
  GiveToOrdinaryUser(owned);
  return RunScenario(body, true, killAtRenameIn);
}

// The environment that makes a program of this build (zarvo-batch) die by
// SIGKILL when a safe write into folder is about to rename its finished
// temporary file: a preloaded library beside zarvo-batch stands in for
// rename() there. The sanitizer runtime is no longer the first library then;
// it works all the same.
inline std::vector<std::pair<std::string, std::string>> KillAtRenameEnvironment(const std::string& folder) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {{"LD_PRELOAD", (std::filesystem::path(ZARVO_BATCH_EXE).parent_path() / "zarvo_kill_at_rename.so").string()},
          {"ZARVO_TEST_KILL_AT_RENAME", folder},
          {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
}
// The same as assignments to put before a shell command.
inline std::string KillAtRenameShellPrefix(const std::string& folder) {
  std::string prefix;
  for (const auto& [name, value] : KillAtRenameEnvironment(folder)) prefix += name + "='" + value + "' ";
  return prefix;
}

}  // namespace filefaults
