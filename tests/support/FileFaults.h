#pragma once
// Real-filesystem fault helpers for tests: a scratch folder, and code run in a
// forked child under a file-size limit (a full disk as the writer sees it) or
// as an unprivileged user. The child's answer comes back as text.
#include <fcntl.h>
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
#include <vector>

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

}  // namespace filefaults
