/*
 * Saves a small envelope and a value map into a scratch directory, runs the batch command's info
 * on each, and checks the exit code and the summary text. The same command then gets truncated
 * copies and a missing path, which have to fail with a nonzero code.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "dsp/envelopes/MultiPointEnvelope.h"
#include "dsp/envelopes/ValueMap.h"
#include "support/FileFaults.h"
#include "support/BatchRun.h"

namespace {

using batchrun::TRun;

TRun Batch(const filefaults::TScratchDir& dir, const std::string& file) {
  return batchrun::Batch(dir.Path, "info '" + file + "'");
}

}  // namespace

TEST(EnvelopeBatchInfo, SummarisesGoodFilesAndRefusesBadOnesInOneLine) {
  filefaults::TScratchDir dir;
  TMultiPointEnvelopeData e;
  e.AddPoint(200, 0.5f);
  e.ToggleSustainPoint(1);
  e.SaveToFile(dir / "a.mnv");
  TValueMap m;
  m.Values[3] = 0.5f;
  m.SaveToFile(dir / "a.map");

  TRun env = Batch(dir, dir / "a.mnv");
  EXPECT_EQ(env.Code, 0) << env.Err;
  EXPECT_NE(env.Out.find("version 7"), std::string::npos) << env.Out;
  // A new envelope already holds two points, so the one added at 200 makes three.
  EXPECT_NE(env.Out.find("Points: 3"), std::string::npos) << env.Out;
  TRun map = Batch(dir, dir / "a.map");
  EXPECT_EQ(map.Code, 0) << map.Err;
  EXPECT_NE(map.Out.find("Values set: 4 of 128"), std::string::npos) << map.Out;

  for (const char* bad : {"cut.mnv", "cut.map", "none.mnv"}) {
    SCOPED_TRACE(bad);
    const std::string whole = filefaults::Slurp(std::string(bad).find(".map") != std::string::npos ? dir / "a.map" : dir / "a.mnv");
    // The cut files lose their last three bytes; none.mnv is never written, so it tests a missing
    // file.
    if (std::string(bad) != "none.mnv") filefaults::Spit(dir / bad, whole.substr(0, whole.size() - 3));
    TRun r = Batch(dir, dir / bad);
    EXPECT_NE(r.Code, 0);
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  }
}
