// scripts/check-layers over small source trees: a clean one passes, each kind
// of fault fails and is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/ScriptOverTree.h"

namespace fs = std::filesystem;

namespace {

using TFiles = std::vector<std::pair<std::string, std::vector<std::string>>>;  // file below src/, its includes

class CheckLayersTest : public TScriptOverTreeTest {
 protected:
  // Opening a file truncates it, so a second call laid over the first replaces files of the same
  // name and adds the rest. The fault cases build on this.
  void Write(const TFiles& files) {
    for (const auto& [name, includes] : files) {
      const fs::path p = Root / "src" / name;
      fs::create_directories(p.parent_path());
      std::ofstream f(p);
      // Each file also has a system include, which the script must not take for a layer.
      f << "#pragma once\n#include <vector>\n";
      for (const auto& inc : includes) f << "#include \"" << inc << "\"\n";
    }
  }

  TScriptRun Check() const { return RunScript("check-layers"); }
};

// Every arrow allowed: downward, one way inside a layer, wings upward-free.
const TFiles kClean = {
    {"base/Lists.h", {}},
    {"engine/Lock.h", {"base/Lists.h"}},
    {"dsp/Filter.h", {"engine/Lock.h", "dsp/Curve.h"}},
    {"dsp/Curve.h", {}},
    {"dsp/Filter.cpp", {"dsp/Filter.h", "dsp/Curve.h"}},
    {"song/Track.h", {"audio/Wave.h"}},
    {"audio/Wave.h", {"base/Lists.h"}},
    {"cards/base/EffectBase.h", {"plugin/Card.h"}},
    {"plugin/Card.h", {"song/Track.h"}},
    {"cards/voices/Voice.h", {"cards/base/EffectBase.h"}},
    {"cards/effects/Flanger.h", {"cards/voices/Voice.h"}},
    {"cards/instruments/Sampler.h", {"cards/voices/Voice.h"}},
    {"cards/hosts/Host.h", {"cards/effects/Flanger.h", "cards/instruments/Sampler.h"}},
    {"cards/registry/Cards.h", {"cards/hosts/Host.h"}},
    {"rack/Rack.h", {"cards/registry/Cards.h"}},
};

TEST_F(CheckLayersTest, CleanTreePasses) {
  Write(kClean);
  const TScriptRun r = Check();
  EXPECT_EQ(r.Code, 0) << r.Output;
  EXPECT_EQ(r.Output, "");
}

TEST_F(CheckLayersTest, EachFaultFails) {
  struct TCase {
    const char* Name;
    TFiles Extra;
    // A part of the script's output, not the whole of it.
    const char* Expected;
  } cases[] = {
      {"upward folder", {{"base/Lists.cpp", {"engine/Lock.h"}}}, "engine is above base"},
      {"upward wing", {{"cards/base/EffectBase.cpp", {"cards/registry/Cards.h"}}},
       "cards/registry is above cards/base"},
      {"effects to instruments", {{"cards/effects/Flanger.cpp", {"cards/instruments/Sampler.h"}}},
       "cards/effects and cards/instruments stand side by side"},
      {"tie inside a layer", {{"audio/Wave.cpp", {"song/Track.h"}}}, "two-way tie between audio and song"},
      {"cycle inside a folder", {{"dsp/Curve.h", {"dsp/sub/Table.h"}}, {"dsp/sub/Table.h", {"dsp/Filter.h"}}},
       "include cycle in dsp: dsp/Curve.h -> dsp/sub/Table.h -> dsp/Filter.h -> dsp/Curve.h"},
      {"cycle inside a wing", {{"cards/voices/Pool.h", {"cards/voices/Voice.h"}}, {"cards/voices/Voice.h", {"cards/voices/Pool.h"}}},
       "include cycle in cards/voices"},
  };
  // The tie case has no cycle between files: song/Track.h includes audio/Wave.h, while
  // audio/Wave.cpp includes song/Track.h. It must be found by comparing folders.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Without this, a file added by an earlier case, such as base/Lists.cpp, would still be there
    // and report its fault again.
    fs::remove_all(Root / "src");
    Write(kClean);
    // Must follow the clean tree, because dsp/Curve.h is in both. The version written here
    // includes dsp/sub/Table.h, which leads through dsp/Filter.h back to dsp/Curve.h and closes
    // the cycle.
    Write(c.Extra);
    const TScriptRun r = Check();
    // Asks for exactly 1, so that a script that could not be run (a shell gives 126 or 127) does
    // not pass for a found fault.
    EXPECT_EQ(r.Code, 1) << r.Output;
    EXPECT_NE(r.Output.find(c.Expected), std::string::npos) << r.Output;
  }
}

}  // namespace
