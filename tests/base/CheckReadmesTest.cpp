// scripts/check-readmes over small source trees: a tree whose READMEs name
// every file passes, a file without a line and a line without a file fail
// and are named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/ScriptOverTree.h"

namespace fs = std::filesystem;

namespace checkreadmes {
namespace {

using TTree = std::vector<std::pair<std::string, std::string>>;  // file below src/, its text

class CheckReadmesTest : public TScriptOverTreeTest {
 protected:
  void Write(const TTree& tree) {
    for (const auto& [name, text] : tree) {
      const fs::path p = Root / "src" / name;
      fs::create_directories(p.parent_path());
      std::ofstream(p) << text;
    }
  }

  TScriptRun Check() const { return RunScript("check-readmes"); }
};

// Every way a file is named: a stem, a header name, a gui/ name in the
// parent's list, a section of its own; helpers listed after a paragraph.
const TTree kClean = {
    {"app/README.md",
     "# app\n\nIntro text.\n\n- `Project` — a project.\n- `main.cpp` — the program.\n"
     "- `gui/Painter` — paints.\n\nHelpers:\n- `NoSuchHelper` — a function, not a file.\n"
     "\n## dock/\n\n- `DockWindow.h` — the dock.\n"},
    {"app/Project.h", ""},
    {"app/Project.cpp", ""},
    {"app/main.cpp", ""},
    {"app/gui/Painter.h", ""},
    {"app/dock/DockWindow.h", ""},
    {"app/dock/DockWindow.cpp", ""},
    {"cards/base/README.md", "# base\n\n- `Card.h/.cpp` — a card.\n"},
    {"cards/base/Card.h", ""},
    {"cards/base/Card.cpp", ""},
};

TEST_F(CheckReadmesTest, TreeWhoseReadmesNameEveryFilePasses) {
  Write(kClean);
  const TScriptRun r = Check();
  EXPECT_EQ(r.Code, 0) << r.Output;
  EXPECT_EQ(r.Output, "");
}

TEST_F(CheckReadmesTest, EachFaultFailsAndIsNamed) {
  struct TCase {
    TTree Extra;
    std::string Expected;
  };
  const std::vector<TCase> cases = {
      {{{"app/Unlisted.cpp", ""}}, "src/app/Unlisted.cpp: no line in src/app/README.md"},
      {{{"app/dock/Other.h", ""}}, "src/app/dock/Other.h: no line in src/app/README.md"},
      {{{"song/Song.h", ""}}, "src/song/: no README.md"},
      // A line under the subfolder's heading for a file of the folder above.
      {{{"app/README.md",
         "# app\n\n- `Project` — a project.\n- `main.cpp` — the program.\n- `gui/Painter` — paints.\n"
         "\n## dock/\n\n- `DockWindow.h` — the dock.\n- `Gone` — removed long ago.\n"}},
       "src/app/README.md:10: `Gone` names no file in src/app/dock/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    fs::remove_all(Root / "src");
    Write(kClean);
    Write(c.Extra);
    const TScriptRun r = Check();
    EXPECT_EQ(r.Code, 1) << r.Output;
    EXPECT_NE(r.Output.find(c.Expected), std::string::npos) << r.Output;
  }
}

}  // namespace
}  // namespace checkreadmes
