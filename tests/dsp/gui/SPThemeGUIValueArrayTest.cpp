#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/UiServices.h"
#include "dsp/gui/SPThemeGUIValueArray.h"
#include "ui/gui/SPThemeGUITestKit.h"
#include "ui/xsMusic.h"

namespace fs = std::filesystem;

namespace {

// A program folder of its own (the map clipboard lives there).
struct TSPThemeGUIValueArrayScratchHome {
  std::string Path, Old;
  bool Had = false;
  TSPThemeGUIValueArrayScratchHome() {
    char tmpl[] = "/tmp/zarvo-vae-XXXXXX";
    Path = ::mkdtemp(tmpl);
    const char* old = std::getenv("ZARVO_HOME");
    Had = old != nullptr;
    if (old) Old = old;
    ::setenv("ZARVO_HOME", Path.c_str(), 1);
  }
  ~TSPThemeGUIValueArrayScratchHome() {
    if (Had)
      ::setenv("ZARVO_HOME", Old.c_str(), 1);
    else
      ::unsetenv("ZARVO_HOME");
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
};

struct TMapState {
  std::vector<float> Values;
  int Signed, Interpolate, Range, Step, Func, Mode, ScaleHigh, KeyMin, KeyMax, VelMin, VelMax;
  std::string Caption;
  bool operator==(const TMapState&) const = default;
};
TMapState StateOf(const TValueMap& m) {
  return {m.Values,  m.Signed, m.Interpolate, m.Range,  m.Step,   m.HarmonicFunc, m.HarmonicMode,
          m.HarmonicScaleHigh, m.KeyMin, m.KeyMax, m.VelMin, m.VelMax, m.Caption};
}

// An owner with one map: counts the lock brackets and checks that every
// change of the map happens inside one.
struct TMapOwner {
  std::unique_ptr<TValueMap> Map;
  int Begins = 0, Ends = 0, Changes = 0, Creates = 0;
  bool Held = false;
  bool ChangedOutside = false;
  TMapState AtBegin, AtEnd;
  bool Touched = false;  // the map changed inside a bracket

  void Bind(TSPThemeGUIValueArrayEditor& e) {
    e.OnGetMap = [this](TSPThemeGUIControl*, bool create) -> TValueMap* {
      if (!Map && create) {
        Map = std::make_unique<TUnsignedValueMap>();
        ++Creates;
      }
      return Map.get();
    };
    e.OnBeginEdit = [this] {
      ++Begins;
      Held = true;
      if (Map) {
        if (Ends > 0 && !(StateOf(*Map) == AtEnd)) ChangedOutside = true;
        AtBegin = StateOf(*Map);
      }
    };
    e.OnEndEdit = [this] {
      ++Ends;
      Held = false;
      if (Map) {
        AtEnd = StateOf(*Map);
        if (!(AtEnd == AtBegin)) Touched = true;
      }
    };
    e.OnChange = [this](TSPThemeGUIControl*) { ++Changes; };
  }
};

struct TVaeKit {
  TPanelKit Kit;
  TMapOwner Owner;
  TSPThemeGUIValueArrayEditor* E;
  // count bars over a 256-pixel graph, 101 pixels high (graph 99).
  explicit TVaeKit(int count = 128, int height = 101) {
    Kit.Body->Width = 420;
    Kit.Body->Height = 300;
    Kit.Host.resize(420, 300);
    E = Kit.Add<TSPThemeGUIValueArrayEditor>(Kit.Body.get(), 60, 20, 256 + 51, height);
    Owner.Map = std::make_unique<TUnsignedValueMap>();
    Owner.Map->Values.assign(static_cast<size_t>(count), 0.0f);
    Owner.Map->Count = count;
    Owner.Bind(*E);
  }
  int GL() const { return E->GraphRect.L; }
  void Click(int x, int y) {
    Kit.Press(x, y);
    Kit.Release(x, y);
  }
  void MoveTo(int x, int y) {
    bool handled = false;
    Kit.Body->MouseMove(Qt::NoModifier, x, y, handled);
  }
  // The menu of a right press, as shown.
  TMenuModel Menu() {
    TMenuModel shown;
    Kit.OnMenu = [&](TMenuModel& m) { shown = m; };
    Kit.Press(E->Left + 20, E->Top + 20, Qt::RightButton);
    Kit.Release(E->Left + 20, E->Top + 20, Qt::RightButton);
    Kit.OnMenu = nullptr;
    return shown;
  }
};

QColor SPThemeGUIValueArrayAt(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

}  // namespace

// The column index is rounded: the right half of a bar sets the next one,
// and right of the last bar's middle nothing is set.
TEST(SPThemeGUIValueArray, ClickSetsTheRoundedColumn) {
  struct {
    int Offset;  // from the graph's left edge; 16 pixels a bar
    int Index;   // -1: nothing set
  } cases[] = {{3 * 16 + 4, 3}, {3 * 16 + 10, 4}, {15 * 16 + 7, 15}, {15 * 16 + 9, -1}, {-1, 0}};
  for (const auto& c : cases) {
    TVaeKit k(16);
    const int y = k.E->GraphRect.T + 33;  // a third down: 66 of 99
    k.Click(k.GL() + c.Offset, y);
    for (int i = 0; i < 16; ++i)
      EXPECT_FLOAT_EQ(k.Owner.Map->Values[static_cast<size_t>(i)], i == c.Index ? 66.0f / 99.0f : 0.0f)
          << "offset " << c.Offset << " bar " << i;
    EXPECT_EQ(k.Owner.Begins, k.Owner.Ends);
    EXPECT_FALSE(k.Owner.ChangedOutside);
    EXPECT_EQ(k.Owner.Changes, c.Index >= 0 ? 1 : 0);
  }
}

// One move from x 10 to x 50 sets every bar between them on the straight
// line; heights outside the graph are clamped.
TEST(SPThemeGUIValueArray, DragSetsTheStraightLine) {
  TVaeKit k(128);
  const int gt = k.E->GraphRect.T, gh = k.E->GraphHeight;
  const int x0 = k.GL() + 10, x1 = k.GL() + 50, y0 = gt + 80, y1 = gt + 20;
  k.Kit.Press(x0, y0);
  k.MoveTo(x1, y1);
  k.Kit.Release(x1, y1);
  for (int i = 0; i < 128; ++i) {
    const float v = k.Owner.Map->Values[static_cast<size_t>(i)];
    if (i < 5 || i > 25) {
      EXPECT_EQ(v, 0.0f) << i;
      continue;
    }
    // Two pixels a bar: the bar holds the line's height at one of its pixels.
    const double slope = static_cast<double>(y1 - y0) / (x1 - x0);
    const double yLine = y0 + slope * (k.GL() + 2 * i - x0) - gt;
    EXPECT_NEAR(v, (gh - yLine) / gh, (std::abs(slope) * 1.5 + 1.0) / gh) << i;
  }
  EXPECT_FALSE(k.Owner.ChangedOutside);
  EXPECT_EQ(k.Owner.Begins, k.Owner.Ends);
  // Dragging above the graph gives the top.
  k.Kit.Press(k.GL() + 100, gt + 50);
  k.MoveTo(k.GL() + 100, gt - 40);
  k.Kit.Release(k.GL() + 100, gt - 40);
  EXPECT_FLOAT_EQ(k.Owner.Map->Values[50], 1.0f);
}

// Drawing bars takes none of the owner's lock brackets (the card's audio
// lock), so a block that starts during the drag is never kept out.
TEST(SPThemeGUIValueArray, DrawingBarsTakesNoLock) {
  TVaeKit k(128);
  const int gt = k.E->GraphRect.T;
  k.Kit.Press(k.GL() + 10, gt + 80);
  for (int x = 12; x <= 200; x += 4) k.MoveTo(k.GL() + x, gt + 20);
  k.Kit.Release(k.GL() + 200, gt + 20);
  EXPECT_EQ(k.Owner.Begins, 0);
  EXPECT_GT(k.Owner.Changes, 0);
  EXPECT_FLOAT_EQ(k.Owner.Map->Values[60], 79.0f / 99.0f);
}

// 128 values in octave mode: double lines at octave starts, single lines at
// half octaves.
TEST(SPThemeGUIValueArray, OctaveGrid) {
  TVaeKit k(128);
  k.E->SetGridMode(1);
  const QImage img = k.Kit.Shown();
  const int y = k.E->GraphRect.T + 5;
  const QColor line(0x22, 0x22, 0x22);
  auto x = [&](int i) { return k.GL() + 2 * i; };
  for (int octave : {0, 12, 24, 120}) {
    EXPECT_EQ(SPThemeGUIValueArrayAt(img, x(octave), y), line) << octave;
    EXPECT_EQ(SPThemeGUIValueArrayAt(img, x(octave) + 1, y), line) << octave;
  }
  for (int half : {6, 18, 114}) {
    EXPECT_EQ(SPThemeGUIValueArrayAt(img, x(half) + 1, y), line) << half;
    EXPECT_NE(SPThemeGUIValueArrayAt(img, x(half), y), line) << half;
  }
  EXPECT_NE(SPThemeGUIValueArrayAt(img, x(3), y), line);
  EXPECT_NE(SPThemeGUIValueArrayAt(img, x(3) + 1, y), line);
}

// A signed map of 0.5 everywhere shows only a dot on the middle line.
TEST(SPThemeGUIValueArray, SignedHalfDrawsDots) {
  TVaeKit k(128);
  k.Owner.Map->Signed = 1;
  std::fill(k.Owner.Map->Values.begin(), k.Owner.Map->Values.end(), 0.5f);
  const QImage img = k.Kit.Shown();
  const int m = static_cast<int>(std::nearbyint(k.E->GraphRect.T + k.E->GraphHeight * 0.5));  // halves to even
  for (int i : {1, 40, 127}) {
    const int x = k.GL() + 2 * i;
    EXPECT_EQ(SPThemeGUIValueArrayAt(img, x, m), QColor(Qt::white)) << i;
    EXPECT_NE(SPThemeGUIValueArrayAt(img, x, m - 1), QColor(Qt::white)) << i;
    EXPECT_NE(SPThemeGUIValueArrayAt(img, x, m + 1), QColor(Qt::white)) << i;
  }
}

// Nothing to divide by: a map without values, or a graph without height,
// draws the empty state and takes no edits.
TEST(SPThemeGUIValueArray, EmptyMapsAndFlatGraphsTakeNoEdits) {
  struct {
    int Count, Height;
  } cases[] = {{0, 101}, {16, 2}, {16, 1}};
  for (const auto& c : cases) {
    TVaeKit k(c.Count, c.Height);
    const QImage img = k.Kit.Shown();
    // The empty state's shade: the graph's top row in full colour.
    if (c.Height > 2) {
      EXPECT_EQ(SPThemeGUIValueArrayAt(img, k.GL() + 30, k.E->GraphRect.T), QColor(0x44, 0x77, 0x77));
    }
    const std::vector<float> before = k.Owner.Map->Values;
    k.Click(k.GL() + 5, k.E->Top + 1);
    k.Kit.Press(k.GL() + 5, k.E->Top + 1);
    k.MoveTo(k.GL() + 60, k.E->Top);
    k.Kit.Release(k.GL() + 60, k.E->Top);
    EXPECT_EQ(k.Owner.Map->Values, before) << c.Count << " " << c.Height;
    EXPECT_EQ(k.Owner.Changes, 0);
  }
}

// Without a map the first press lets the owner make one; painting never does.
TEST(SPThemeGUIValueArray, PaintNeverMakesTheMap) {
  TVaeKit k(16);
  k.Owner.Map.reset();
  k.Kit.Shown();
  EXPECT_EQ(k.Owner.Creates, 0);
  k.Kit.Press(k.GL() + 5, k.E->GraphRect.T + 5);
  k.Kit.Release(k.GL() + 5, k.E->GraphRect.T + 5);
  EXPECT_EQ(k.Owner.Creates, 1);
}

// "Paste" is greyed while the map clipboard is empty.
TEST(SPThemeGUIValueArray, PasteNeedsAClipboard) {
  TSPThemeGUIValueArrayScratchHome home;
  TVaeKit k(128);
  const TMenuModel before = k.Menu();
  ASSERT_NE(before.Find({"Paste"}), nullptr);
  EXPECT_FALSE(before.Find({"Paste"})->Enabled);
  TUnsignedValueMap other;
  other.Values[7] = 0.75f;
  other.Caption = "Clip";
  ASSERT_TRUE(other.CopyToClipboard());
  const TMenuModel after = k.Menu();
  EXPECT_TRUE(after.Find({"Paste"})->Enabled);
  after.Trigger({"Paste"});
  EXPECT_FLOAT_EQ(k.Owner.Map->Values[7], 0.75f);
  EXPECT_EQ(k.Owner.Map->Caption, "Clip");
  EXPECT_TRUE(k.Owner.Touched);
  EXPECT_FALSE(k.Owner.ChangedOutside);
}

// Every command changes the map as the map's own operation does, inside
// one lock bracket, and reports the change.
TEST(SPThemeGUIValueArray, MenuCommandsEditUnderTheLock) {
  TSPThemeGUIValueArrayScratchHome home;
  struct TRow {
    std::vector<std::string> Path;
    std::function<void(TValueMap&)> Expect;
  };
  const std::vector<TRow> rows = {
      {{"Signed"}, [](TValueMap& m) { m.Signed = !m.Signed; }},
      {{"Interpolated"}, [](TValueMap& m) { m.Interpolate = !m.Interpolate; }},
      {{"Interpret Range", "5"}, [](TValueMap& m) { m.Range = 5; }},
      {{"Use", "Every 4"}, [](TValueMap& m) { m.Step = 4; }},
      {{"Func", "x*x*x"}, [](TValueMap& m) { m.HarmonicFunc = 5; }},
      {{"Mode", "0-3-7"}, [](TValueMap& m) { m.HarmonicMode = 6; }},
      {{"Scale High", "Full Linear"}, [](TValueMap& m) { m.HarmonicScaleHigh = 2; }},
      {{"Split", "Key Min", NoteNumberToName(61) + " - 61"}, [](TValueMap& m) { m.KeyMin = 61; }},
      {{"Split", "Vel Max", "100"}, [](TValueMap& m) { m.VelMax = 100; }},
      {{"Reset"}, [](TValueMap& m) { m.Clear(); }},
      {{"Smooth"}, [](TValueMap& m) { m.Smooth(0, 1); }},
      {{"Compose", "Linear Down"}, [](TValueMap& m) { m.ApplyShape(5); }},
  };
  for (const TRow& row : rows) {
    TVaeKit k(128);
    auto make = [] {
      auto m = std::make_unique<THarmonicsValueMap>();
      std::mt19937 g(3);
      for (float& v : m->Values) v = static_cast<float>(g() % 1000) / 1000.0f;
      m->KeyMax = 90;
      return m;
    };
    k.Owner.Map = make();
    auto expected = make();
    row.Expect(*expected);
    const TMenuModel menu = k.Menu();
    ASSERT_TRUE(menu.Trigger(row.Path)) << row.Path.back();
    EXPECT_TRUE(StateOf(*k.Owner.Map) == StateOf(*expected)) << row.Path.back();
    EXPECT_TRUE(k.Owner.Touched) << row.Path.back();
    EXPECT_FALSE(k.Owner.ChangedOutside) << row.Path.back();
    EXPECT_EQ(k.Owner.Begins, k.Owner.Ends);
    EXPECT_GE(k.Owner.Changes, 1);
  }
  // A plain map has no harmonics items; a cancelled caption box changes nothing.
  TVaeKit k(128);
  const TMenuModel menu = k.Menu();
  EXPECT_EQ(menu.Find({"Use"}), nullptr);
  ScopedHeadlessUi ui;
  ui->QueueText("");
  menu.Trigger({"Caption"});
  EXPECT_EQ(k.Owner.Map->Caption, "");
  ui->QueueText("  Bright  ");
  menu.Trigger({"Caption"});
  EXPECT_EQ(k.Owner.Map->Caption, "Bright");
  EXPECT_EQ(k.Owner.Begins, k.Owner.Ends);
}
