#pragma once
// Runs this build's zarvo-batch as a user would from a shell, with its own
// home folder, and catches its exit code, standard output and error output.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace batchrun {

struct TRun {
  int Code = -1;
  std::string Out, Err;
};

// zarvo-batch ARGS with ZARVO_HOME at WORK/home; the error output goes
// through a file in WORK.
inline TRun Batch(const std::filesystem::path& work, const std::string& args) {
  const std::string errFile = (work / "batch-stderr.txt").string();
  const std::string cmd = "ZARVO_HOME='" + (work / "home").string() + "' " + ZARVO_BATCH_EXE + " " + args + " 2>'" +
                          errFile + "'";
  TRun r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  const int status = ::pclose(p);
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  r.Err.assign(std::istreambuf_iterator<char>(err), {});
  return r;
}

}  // namespace batchrun
