/*
 * Runs the batch program as a child process through the shell and checks its exit code and output.
 * RunBatch collects both; the tests compare them with fixed texts and look at the files left
 * behind.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "StartedSystem.h"

namespace {
struct TRun {
  int Code;
  std::string Out;
};
TRun RunBatch(const std::string& env, const std::string& args) {
  // Standard error joins the output, so one string holds the messages of both.
  std::string cmd = env + " " + ZARVO_BATCH_EXE + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  TRun r{-1, ""};
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  int status = pclose(p);
  // -1 stands for a run that did not exit normally as well as for a failed popen.
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}
}  // namespace

TEST(Batch, InfoRunsTheStartupUnitsHeadless) {
  TProgramHome home;
  TRun r = RunBatch("ZARVO_HOME='" + home.Path + "'", "info");
  EXPECT_EQ(r.Code, 0) << r.Out;
  EXPECT_NE(r.Out.find("Program folder: " + home.Path), std::string::npos);
  EXPECT_NE(r.Out.find("10 InitApplicationGlobals             ready"), std::string::npos);
  EXPECT_TRUE(home.Exists("Work/Wave/temp"));
  EXPECT_FALSE(home.Exists("System/Zarvo_L.ini"));  // a batch run writes no settings
}

TEST(Batch, FailuresExitNonZeroWithOneLine) {
  // No folder can be made below /proc, not even by root.
  TRun bad = RunBatch("ZARVO_HOME=/proc/no-such-place", "info");
  EXPECT_EQ(bad.Code, 1);
  EXPECT_EQ(bad.Out, "zarvo-batch: cannot create the program folder '/proc/no-such-place/'\n");
  TRun unknown = RunBatch("", "frobnicate");
  EXPECT_EQ(unknown.Code, 2);
  EXPECT_EQ(unknown.Out, "zarvo-batch: unknown command 'frobnicate' (see --help)\n");
}
