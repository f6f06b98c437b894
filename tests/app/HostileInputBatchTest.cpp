// Files with values no edit could make, read through zarvo-batch as a user
// would: each value is held to its range or the file is refused with a reason
// that names the file once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../base/ProgramHome.h"
#include "support/BatchRun.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(ZARVO_TEST_DATA) / ".." / ".." / "fuzz" / "corpus";

struct THostileCase {
  const char* Fixture;  // below fuzz/corpus
  size_t Prefix;        // the fuzz target's leading mode bytes
  const char* Name;     // the file name the batch run reads
  const char* Verb;
  int Code;
  const char* Expected;   // in the output (exit 0) or the error line
  const char* Forbidden;  // what the run printed before the fix, if anything
};

TEST(HostileInputBatch, OutOfRangeValuesAreHeldOrRefused) {
  const THostileCase cases[] = {
      {"fuzz_envelope_files/hostile-range", 1, "Ramp.map", "info", 0, "range 1, step 0\nKeys 0-127", "-65535"},
      {"fuzz_envelope_files/hostile-modes", 1, "Env.mnv", "info", 0, "Length: 0 ticks\n", "release mode 250"},
      {"fuzz_envelope_files/hostile-modes", 1, "Env.mnv", "info", 0, "Mode: 0, release mode 0\n", "-1000"},
      {"fuzz_controller_map/hostile-internal-cc", 0, "Map.ccm", "info", 1,
       "1 entries with a target out of range skipped", "Internal CC -65407"},
      {"fuzz_controller_map/hostile-curve", 0, "Curve.ccm", "info", 0, "curve Linear 0..4000 amount 0 speed 4000",
       "32000"},
      {"fuzz_presets/hostile-opcode", 1, "Evil.pst", "preset", 0, "event limiter file, 1 preset\n0 Evil\n",
       "-65407"},
      {"fuzz_program_files/hostile-fxp-count", 1, "Prog.fxp", "info", 1, "negative program count", "-65407"},
      {"fuzz_program_files/hostile-spf-group", 1, "Group.spf", "info", 1, "sub-preset group id -128 is negative",
       "Group id: -128"},
      {"fuzz_envelope_files/map-default", 1, "NoMap.ccm", "info", 1, "not a controller map", nullptr},
  };
  TProgramHome home;
  for (const THostileCase& c : cases) {
    SCOPED_TRACE(c.Fixture);
    std::ifstream in(kCorpus / c.Fixture, std::ios::binary);
    ASSERT_TRUE(in) << (kCorpus / c.Fixture);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const fs::path file = fs::path(home.Path) / c.Name;
    std::ofstream(file, std::ios::binary) << bytes.substr(c.Prefix);
    const batchrun::TRun r = batchrun::Batch(home.Path, std::string(c.Verb) + " '" + file.string() + "'");
    EXPECT_EQ(r.Code, c.Code) << r.Out << r.Err;
    const std::string said = c.Code == 0 ? r.Out : r.Err;
    EXPECT_NE(said.find(c.Expected), std::string::npos) << said;
    if (c.Forbidden) {
      EXPECT_EQ((r.Out + r.Err).find(c.Forbidden), std::string::npos) << r.Out << r.Err;
    }
    if (c.Code != 0) {
      // One line that names the file once.
      const size_t first = r.Err.find(file.string());
      ASSERT_NE(first, std::string::npos) << r.Err;
      EXPECT_EQ(r.Err.find(file.string(), first + 1), std::string::npos) << r.Err;
    }
  }
}

}  // namespace
