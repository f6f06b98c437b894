/*
 * Checks a colour scheme through its whole life: defaults on construction, loading from and saving
 * to bytes, copying, and the names and rows a dialog shows for it. Loading overwrites defaults
 * field by field, so a short file leaves the rest at their default values. The change callback is
 * counted to pin down which operations notify.
 */
#include <gtest/gtest.h>

#include <set>

#include "ui/DeltaColors.h"

namespace {

// Layout: 8 signature bytes, 4 bytes the loader ignores, then 4 bytes a colour, low byte first.
// With 25 colours that makes 12 + 100 = 112 bytes.
std::string SchemeFile(const int32_t (&colors)[kSchemeColorCount], const std::string& unread) {
  std::string b = "KVRMCLOR" + unread;
  for (int32_t c : colors)
    for (int k = 0; k < 4; ++k) b += static_cast<char>((static_cast<uint32_t>(c) >> (8 * k)) & 0xFF);
  return b;
}

}  // namespace

TEST(DeltaColors, NewSchemeHoldsTheDefaults) {
  TDeltaColors c;
  const struct {
    int Field;
    int32_t Value;
  } cases[] = {{0, 0x00FCF7F7}, {1, 0}, {2, 0x00F7CAD1}, {7, 0x00888888}, {11, 0x0000FF00},
               {16, static_cast<int32_t>(0x8000000F)}, {19, static_cast<int32_t>(0x8000000F)}, {21, 0x0000FFFF},
               {24, 0x00505050}};
  for (const auto& k : cases) EXPECT_EQ(c.Colors[k.Field], k.Value) << k.Field;
  EXPECT_EQ(c.Colors[3], c.Colors[1]);  // "Note Selected" is "Note"
  EXPECT_EQ(c.ViewValues[4], 0x00FFFFFF);
  EXPECT_EQ(c.ViewValues[5], 0x005A5A5A);
  EXPECT_EQ(c.ViewValues[0], 0);
}

TEST(DeltaColors, SchemeFileLoadsByItsSignature) {
  int32_t colors[kSchemeColorCount];
  // Multiples up to 25 never carry from one byte into the next (the last is 0x0019324B), so the
  // colours all differ and a swapped byte or field shows.
  for (int i = 0; i < kSchemeColorCount; ++i) colors[i] = 0x00010203 * (i + 1);
  const std::string full = SchemeFile(colors, "\xDE\xAD\xBE\xEF");
  // The cut file has 12 + 40 + 2 = 54 bytes: ten whole colours and half of another. The half is
  // dropped, and field 10 keeps its default.
  const struct {
    const char* Name;
    std::string Bytes;
    bool Result;
    int Loaded;  // colours taken from the bytes
  } cases[] = {
      {"112 bytes, any 4 unread bytes", full, true, 25},
      {"longer file", full + "tail", true, 25},
      {"ends inside colour 11", full.substr(0, 12 + 4 * 10 + 2), true, 10},
      {"signature only", full.substr(0, 8), true, 0},
      {"wrong signature", "KVRMCLOX" + full.substr(8), false, 0},
      {"short signature", "KVRM", false, 0},
      {"empty", "", false, 0},
  };
  for (const auto& k : cases) {
    TDeltaColors c;
    int changes = 0;
    c.OnChange = [&changes](TDeltaColors&) { ++changes; };
    EXPECT_EQ(c.LoadFromBytes(k.Bytes), k.Result) << k.Name;
    // A matching signature reports one change even when no colour follows it; a refused file
    // reports none.
    EXPECT_EQ(changes, k.Result ? 1 : 0) << k.Name;
    for (int i = 0; i < kSchemeColorCount; ++i)
      EXPECT_EQ(c.Colors[i], i < k.Loaded ? colors[i] : DefaultSchemeColor(i)) << k.Name << " " << i;
  }
  TDeltaColors c;
  EXPECT_FALSE(c.LoadFromFile("/nonexistent/envColor.ecl"));
  // What the scheme writes it reads back.
  TDeltaColors d;
  ASSERT_TRUE(d.LoadFromBytes(full));
  TDeltaColors e;
  ASSERT_TRUE(e.LoadFromBytes(d.SaveToBytes()));
  EXPECT_EQ(std::vector<int32_t>(e.Colors, e.Colors + 25), std::vector<int32_t>(colors, colors + 25));
}

TEST(DeltaColors, AssignCopiesTheColoursOnly) {
  TDeltaColors a, b;
  a.Colors[5] = 0x123456;
  a.ViewValues[5] = 7;
  int changes = 0;
  b.OnChange = [&changes](TDeltaColors&) { ++changes; };
  // Assign does not notify and leaves the view values of b at their defaults, whereas SetDefaults
  // below does notify.
  b.Assign(a);
  EXPECT_EQ(b.Colors[5], 0x123456);
  EXPECT_EQ(b.ViewValues[5], 0x005A5A5A);
  EXPECT_EQ(changes, 0);
  b.SetDefaults();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.Colors[5], 0x00686868);
}

TEST(DeltaColors, DialogRowsCoverEveryFieldOnce) {
  std::set<int> fields;
  for (int r = 0; r < kSchemeColorCount; ++r) fields.insert(ColorFacetOfRow(r).Field);
  // 25 distinct fields from 25 rows leave no room for a repeat.
  EXPECT_EQ(fields.size(), 25u);
  EXPECT_STREQ(ColorFacetOfRow(1).Label, "Selection");
  EXPECT_EQ(ColorFacetOfRow(1).Field, 7);
  EXPECT_STREQ(ColorFacetOfRow(2).Label, "Note");
  EXPECT_STREQ(ColorFacetOfRow(24).Label, "Scope Borders And Lines");
}

TEST(DeltaColors, ColourNamesAndTheirValues) {
  const struct {
    int32_t Value;
    const char* Name;
  } cases[] = {{0, "Black"}, {0x0000FF, "Red"}, {static_cast<int32_t>(0x8000000F), "System: Button"},
               {0x00FCF7F7, "$00FCF7F7"}, {static_cast<int32_t>(0x800000FF), "$800000FF"}};
  for (const auto& k : cases) {
    EXPECT_EQ(ColorToName(k.Value), k.Name);
    // No case has the value -1, so a call that returns true without writing its result is caught.
    int32_t back = -1;
    EXPECT_TRUE(NameToColor(k.Name, back)) << k.Name;
    EXPECT_EQ(back, k.Value) << k.Name;
  }
  std::set<std::string> names;
  for (const auto& n : NamedColors()) {
    EXPECT_TRUE(names.insert(n.Name).second) << n.Name;
    EXPECT_EQ(ColorToName(n.Value), n.Name);  // no value is named twice
  }
  int32_t v;
  // Refused are empty text, a prefix without digits, an unknown name, nine digits, and a letter
  // outside hex.
  for (const char* bad : {"", "$", "0x", "Chartreuse", "$123456789", "$12G4"}) EXPECT_FALSE(NameToColor(bad, v)) << bad;
}
