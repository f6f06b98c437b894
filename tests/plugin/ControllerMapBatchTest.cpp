/*
 * Saves controller maps to .ccm files, runs the batch program's info command on them and checks
 * its exit code and output. A good map must be listed with its targets, curve names and labels; a
 * damaged or foreign file must give a non-zero exit and a single error line.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugin/ParamCtrlMap.h"
#include "support/BatchRun.h"

namespace fs = std::filesystem;

namespace {

using batchrun::Batch;
using batchrun::TRun;

TEST(ControllerMapBatchTest, InfoListsTargetsAndLabelsAndRefusesABadFile) {
  const fs::path dir = fs::temp_directory_path() / ("zarvo_ccm_batch_" + std::to_string(::getpid()));
  fs::create_directories(dir / "home");
  TParamCtrlMap map;
  // The arguments are controller kind, target kind, target and controller number, so this puts
  // parameter 12 on CC 5.
  map.AddMapping(176, kTargetParameter, 12, 5)->MapAsInteger = 1;
  map.GetMappings(176, 5)->Label = "Filter sweep";
  map.AddMapping(21, kTargetInternal, 74, 300)->CurveKind = 8;
  map.AddMapping(224, kTargetInternal, 130, 0);
  const std::string good = (dir / "good.ccm").string();
  map.SaveToFile(good);
  TRun r = Batch(dir, "info '" + good + "'");
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("CC: 1 active"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("  5: Parameter 12 (integer)"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("  300: Internal CC 74 curve Wide Center1"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("Pitch wheel: 1 targets"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("  CC 5=Filter sweep"), std::string::npos) << r.Out;

  // A file cut short: non-zero exit, one line on stderr.
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::string bad = (dir / "bad.ccm").string();
  // Twenty bytes hold the signature, version, CC count and the first entry up to its mark byte, so
  // the file is recognised and then breaks off inside an entry.
  std::ofstream(bad, std::ios::binary) << bytes.substr(0, 20);
  r = Batch(dir, "info '" + bad + "'");
  EXPECT_NE(r.Code, 0);
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  // Not a controller map at all.
  const std::string other = (dir / "other.ccm").string();
  std::ofstream(other, std::ios::binary) << "CGV1 something else";
  r = Batch(dir, "info '" + other + "'");
  EXPECT_NE(r.Code, 0);
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  fs::remove_all(dir);
}

}  // namespace
