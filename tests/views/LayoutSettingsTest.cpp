// Stored layout values: float texts, range checks and the "Remember Layout" gate.
#include "views/LayoutSettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "base/GlobalSettings.h"

// Checks how stored layout values are turned back into usable ones: text becomes a number, and a
// number must pass its range check, or the caller's default stands. The later tests go through a
// temporary settings file and a replaceable source of layout options, both of them global, so
// their fixture resets both after each test.
TEST(LayoutSettings, ParsesFloatTextsAndRejectsTheRest) {
  struct Case {
    const char* Text;
    bool Ok;
    double Value;
  };
  for (const Case& c : {Case{"1", true, 1.0}, Case{"1.05", true, 1.05}, Case{"0,5", true, 0.5},
                        Case{" 2.5 ", true, 2.5}, Case{"+3", true, 3.0}, Case{"-1", true, -1.0},
                        Case{"", false, 0}, Case{"abc", false, 0}, Case{"1.5x", false, 0},
                        Case{"nan", false, 0}, Case{"inf", false, 0}, Case{"1e999", false, 0}}) {
    // A value no case expects, so a write on a failed parse shows up.
    double v = -77;
    EXPECT_EQ(ParseLayoutFloat(c.Text, v), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_DOUBLE_EQ(v, c.Value) << c.Text;
    }
    else EXPECT_EQ(v, -77) << c.Text;  // untouched
  }
}

// The comparison is exact, not within a tolerance. Values such as 2.0 / 3.0 have no finite decimal
// form, so the text must carry enough digits to give the same double again.
TEST(LayoutSettings, FloatTextsReadBackExactly) {
  for (double z : {1.0, 1.05, 10.0, 0.05, 1.05 * 1.05 * 1.05, 2.0 / 3.0}) {
    double back = 0;
    ASSERT_TRUE(ParseLayoutFloat(LayoutFloatText(z), back)) << LayoutFloatText(z);
    EXPECT_EQ(back, z);
  }
}

TEST(LayoutSettings, StoredWindowStatesOutsideTheFourAreNormal) {
  struct Case {
    int32_t Stored;
    TStoredWindowState State;
  };
  for (const Case& c : {Case{0, wsNormal}, Case{1, wsMinimized}, Case{2, wsMaximized}, Case{3, wsFullScreen},
                        Case{4, wsNormal}, Case{-1, wsNormal}, Case{INT32_MAX, wsNormal}})
    EXPECT_EQ(CheckedWindowState(c.Stored), c.State) << c.Stored;
}

class LayoutSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-layout-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    OpenGlobalIni(Dir + "/Zarvo_L.ini");
  }
  void TearDown() override {
    // The source outlives the test that set it; left in place, it would break the check that
    // expects no application.
    SetLayoutOptionsSource(nullptr);
    CloseGlobalIni();
    std::filesystem::remove_all(Dir);
  }
  std::string Dir;
};

// A zoom outside 0.05 to 64 is replaced by the default, not clamped: 99 gives 7, not 64. The upper
// limit itself is accepted, here and for the integer 151.
TEST_F(LayoutSettingsFile, StoredZoomsOutsideTheirRangeOrUnreadableKeepTheDefault) {
  struct Case {
    const char* Stored;
    double Expected;
  };
  for (const Case& c : {Case{"2.5", 2.5}, Case{"abc", 7.0}, Case{"0.01", 7.0}, Case{"99", 7.0}, Case{"", 7.0},
                        Case{"64", 64.0}}) {
    WriteGlobalString("S", "Z", c.Stored);
    EXPECT_DOUBLE_EQ(ReadLayoutZoom("S", "Z", 7.0, 0.05, 64.0), c.Expected) << c.Stored;
  }
  EXPECT_DOUBLE_EQ(ReadLayoutZoom("S", "Missing", 7.0, 0.05, 64.0), 7.0);
  WriteGlobalInt("S", "I", 500);
  EXPECT_EQ(ReadLayoutInt("S", "I", 3, 0, 151), 3);
  WriteGlobalInt("S", "I", 151);
  EXPECT_EQ(ReadLayoutInt("S", "I", 3, 0, 151), 151);
}

TEST_F(LayoutSettingsFile, KeysAreInUseOnlyWithTheApplicationAndRememberLayout) {
  EXPECT_FALSE(LayoutKeysInUse());  // no application
  for (bool app : {false, true})
    for (bool remember : {false, true}) {
      // The flags are captured by value because the source is called later, when LayoutKeysInUse
      // asks for the options.
      SetLayoutOptionsSource([=] { return TLayoutOptions{app, remember}; });
      EXPECT_EQ(LayoutKeysInUse(), app && remember) << app << remember;
    }
}
