/*
 * Compares the texts made for parameter values with the expected strings, kind by kind. The first
 * test feeds one table of rows to FormatParamValue; the later ones cover kinds that depend on a
 * run-time table or a conversion helper, the length limit, and the name tables read directly. A
 * kind may write a text, write an empty one or leave the caller's string alone, and the rows keep
 * these outcomes apart. The chord table has to be built before kind 76 is read.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "base/NumberHelpers.h"
#include "dsp/ValueNames.h"
#include "plugin/ParamValueText.h"
#include "ui/xsMusic.h"

namespace {

struct TTextCase {
  int Kind;
  double Value, Min, Max;
  const char* Text;  // nullptr: the caller's text stays
};

// Put into the string before each call, so that an untouched string can be told from one cleared
// to empty: kind 11 with value 2 leaves it, kind 12 with value 120 clears it.
const char* const kKeep = "<kept>";

TEST(ParamValueTextTest, EveryKind) {
  // Several kinds work on the position p = (Value - Min) / (Max - Min). Kind 27 shows 200p
  // percent, so 5 of 10 gives 100.00%; kind 60 shows 2p - 1; kind 90 squares p, 0.25 * 10 = 2.5,
  // and kind 91 cubes it, 0.125 * 10 = 1.25. Others use the value itself: kind 56 rounds 2^7.4 =
  // 168.9 to 169, and kind 112 subtracts 26, from 30 to give 4 and from -1 to give -27.
  const TTextCase cases[] = {
      {5, 1, 0, 1, "Yes"}, {5, 0, 0, 1, "No"}, {5, 2, 0, 2, "No"},
      {8, 2.004, 0, 10, "2"}, {8, 2.5, 0, 10, "2.5"}, {8, -2.5, -10, 10, "-2"}, {8, 2.996, 0, 10, "3"},
      {10, 3.5, 0, 10, "4"}, {11, 0, 0, 1, "Off"}, {11, 1, 0, 1, "On"}, {11, 2, 0, 2, nullptr},
      {12, 37, 0, 119, "1/2 Wave"}, {12, 38, 0, 119, "Saw AA"}, {12, 120, 0, 200, ""},
      {13, 1, 0, 1, "HP"}, {13, 2, 0, 2, nullptr}, {14, 0, 0, 1, "VCF->LP/HP"}, {15, 0, 0, 9, nullptr},
      {15, 3, 0, 9, "BPF Skirt Gain"}, {15, 9, 0, 9, "High Shelf"}, {16, 1, 0, 1, "Tick"}, {17, 4, 0, 4, "Both"},
      {18, 2, 0, 2, "Auto"}, {19, 3, 0, 16, "-3/16"}, {20, 3, 0, 16, "3/16"}, {21, 125, 0, 1000, "12.50 ms"},
      {22, 4, 0, 4, "Notch"}, {22, 5, 0, 5, nullptr}, {23, 0, 0, 1, "Inertia Off"}, {23, 0.5, 0, 1, "0.50"},
      {25, 2.5, 0, 10, "2.5"}, {26, -3.4, -10, 10, "-3"}, {27, 5, 0, 10, "100.00%"}, {27, 10, 0, 10, "200.00%"},
      {28, 69, 0, 127, "440.00 Hz"}, {28, 0, 0, 127, "8.18 Hz"}, {29, 7, 0, 10, "7"},
      {30, 64, 0, 127, "0.01 L"}, {30, 0, 0, 127, "-1.00 L"}, {30, 127, 0, 127, "1.00 R"},
      {31, 32767, 0, 32767, "1.00 R"}, {32, 32, 0, 64, "50.00%"}, {34, 25, 0, 100, "25.00%"},
      {37, 1.234, 0, 2, "1.23"}, {38, 14, 0, 34, "PeakInv"}, {38, 26, 0, 34, "PeakInv"}, {38, 29, 0, 34, ""},
      {39, 8, 0, 50, "24DB LP2"}, {39, 51, 0, 60, ""}, {39, -1, -1, 50, ""}, {40, 2, 0, 5, "2"},
      {44, 2, -7, 7, "D"}, {45, 440, 0, 1000, "440.00 Hz"}, {46, 150, 0, 1000, "1.50"},
      {48, 2500, 0, 5000, "2.50 Hz"}, {49, 2500, 0, 5000, "2.50 khz"}, {50, 1, 0, 2, "Pitch"}, {50, 2, 0, 2, "???"},
      {51, 3, 0, 6, "Point3"}, {52, 7, 0, 7, "None"}, {52, 1, 0, 3, "O(M(M+M))"}, {53, -50, -100, 100, "-50.00%"},
      {54, 1, 0, 1, "Do Not Use"}, {55, 1, 0, 1, "Post-Filter"}, {55, 3, 0, 3, ""}, {56, 8, 0, 10, "256.00"},
      {56, 7.4, 0, 10, "169.00"}, {57, 2, 0, 5, "HP"}, {57, 5, 0, 5, "RND"}, {59, 90, 0, 127, "0.709"},
      {60, 0, 0, 127, "-1.000"}, {61, 127, 0, 127, "2.000"}, {62, 10, 0, 10, "RND"}, {62, 11, 0, 11, ""},
      {63, -64, -64, 64, "Off"}, {63, 64, -64, 64, "Tie"}, {63, 3, -64, 64, "3"}, {64, 2, 0, 3, "Lvl+Oct"},
      {65, 6, 0, 6, "Small"}, {66, 2, 0, 2, "Linear"}, {67, 0, 0, 15, ""}, {67, 15, 0, 15, "SynDist3"},
      {73, 32, 0, 32, "+Ripple"}, {74, 1, 0, 1, "To-1"}, {77, 1, 0, 45, "Up"}, {77, 46, 0, 46, ""},
      {78, -8, -8, 7, "Default"}, {78, 0, -8, 7, "C"}, {79, 2, 0, 3, "Global"}, {79, 5, 0, 5, ""},
      {80, 2, 0, 2, "F2"}, {81, 1, 0, 2, "Add"}, {82, 1, 0, 1, "MIDIKey"}, {83, 1500, 0, 2000, "1.500"},
      {86, 4, 4, 11, "16"}, {86, 11, 4, 11, "2048"}, {86, 3, 0, 11, ""}, {87, 3, 0, 4, "BR/Notch"},
      {88, 15, 0, 100, "1.500"}, {89, 1, 0, 1, "Default"}, {90, 5, 0, 10, "2.5"}, {91, 5, 0, 10, "1.25"},
      {92, 10, 0, 10, "10"}, {93, 5, 0, 10, "7.5"}, {95, 0, 0, 10, "0"}, {96, 0.5, 0, 2, "0.75"},
      {97, 0.5, 0, 2, "1.125"}, {97, 1.5, 0, 2, "1.125"}, {98, 2, 0, 2, "2"}, {99, 1, 0, 2, "1"},
      {100, 1000, 0, 1000, "Tie"}, {100, 504, 0, 1000, "1"}, {100, 9, 0, 1000, "0"}, {100, 4, 0, 1000, "x1.0"},
      {101, 8, 0, 8, "HalfMax2"}, {102, 3, 0, 3, "Alt2"}, {103, 4, 0, 4, "Param"}, {104, 9, 0, 9, "DownDownUpUp"},
      {105, 2, 0, 2, "Legacy"}, {106, 6, 0, 6, "Bend+Mod"}, {107, 4, 0, 4, "FX"}, {109, -1, -1, 10, "Off"},
      {109, 3, -1, 10, "3"}, {110, -100, -100, 100, "Off"}, {110, 99, -100, 100, "Over"}, {110, 100, -100, 100, "Tie"},
      {110, 5, -100, 100, "5"}, {111, 0, 0, 14, "None"}, {111, 14, 0, 14, "14"}, {111, 15, 0, 15, ""},
      {112, 26, 0, 30, "0"}, {112, 30, 0, 30, "4"}, {112, -1, -1, 30, "-27"}, {112, 4, 0, 30, "Inf.Decay"},
      {112, 5, 0, 30, "1.Atk"}, {112, 25, 0, 30, "32.Decay"}, {112, 13, 0, 30, "3.Decay"},
      {113, 3, 0, 3, "M3"}, {114, 0, 0, 3, "Default"}, {115, 3, 0, 3, "4"}, {116, 17, 0, 17, "Tick.4096"},
      {117, 4, 0, 4, "NoGtLcy"}, {118, 9, 0, 9, "Rls2"}, {119, 1, 0, 1, "On"}, {120, 2, 0, 2, "NoGtOut"},
      {121, 6, 0, 6, "Quarter"}, {122, -1000, -2000, 2000, "-1.000"}, {122, 500, -2000, 2000, "0.250"},
      {123, 3, 0, 3, "2Amp2x"}, {124, 7, 0, 7, "Alt 8"}, {125, 16, 0, 16, "PContXYZ"},
      {2, 1, 0, 1, nullptr}, {36, 1, 0, 1, nullptr}, {108, 1, 0, 1, nullptr}, {200, 1, 0, 1, nullptr},
      // Zero-width ranges read as position 0 in the normalised kinds.
      {59, 5, 5, 5, "0.000"}, {27, 5, 5, 5, "0.00%"}, {34, 5, 5, 5, "0.00%"}, {60, 5, 5, 5, "-1.000"},
      {90, 5, 5, 5, "5"}, {93, 5, 5, 5, "5"}, {96, 5, 5, 5, "5"},
  };
  for (const auto& c : cases) {
    std::string text = kKeep;
    FormatParamValue(c.Kind, text, c.Value, c.Min, c.Max);
    EXPECT_EQ(text, c.Text ? c.Text : kKeep) << "kind " << c.Kind << " value " << c.Value;
  }
}

TEST(ParamValueTextTest, NamedKindsReadTheirTables) {
  BuildChordTable();
  // An empty table would make the read of entry 0 below undefined, so the test stops here.
  ASSERT_FALSE(ChordTable.empty());
  std::string text;
  FormatParamValue(76, text, 0, 0, 10);
  EXPECT_EQ(text, ChordTable[0].Name);
  FormatParamValue(76, text, static_cast<double>(ChordTable.size()), 0, 1000);
  EXPECT_EQ(text, "");
  // Kind 72: timecents to seconds.
  FormatParamValue(72, text, 0, -12000, 8000);
  EXPECT_EQ(text, "1.000");
  FormatParamValue(72, text, 1200, -12000, 8000);
  // 1200 timecents are one doubling of a second, 2^(1200 / 1200) = 2; this longer time is shown
  // with one decimal instead of three.
  EXPECT_EQ(text, "2.0");
  // Kind 75: fader position to gain.
  std::string expected(16, '\0');
  // snprintf returns the length without the closing zero; cutting the buffer to it removes the
  // padding zeros, which would otherwise count in the std::string comparison.
  expected.resize(static_cast<size_t>(std::snprintf(expected.data(), 16, "%.3f", FaderToGain(1000 * 0.001f))));
  FormatParamValue(75, text, 1000, 0, 2000);
  EXPECT_EQ(text, expected);
}

TEST(ParamValueTextTest, TextsAreCutAtTwentyCharacters) {
  std::string text;
  FormatParamValue(12, text, 0, 0, 1);
  EXPECT_EQ(text, "Saw");
  // Written out this is 31 digits plus two decimals and the unit, 37 characters, cut to 20. The
  // value lies far above the maximum of 1, so this kind does not clamp.
  FormatParamValue(45, text, 1e30, 0, 1);
  EXPECT_EQ(text.size(), 20u);
  EXPECT_EQ(FormatTwoDecimalsTrimmed(2.5), "2.5");
  EXPECT_EQ(FormatTwoDecimalsTrimmed(10), "10");
  EXPECT_EQ(FormatTwoDecimalsTrimmed(0), "0");
}

TEST(ValueNameTablesTest, Cases) {
  using namespace valuenames;
  EXPECT_EQ(FilterTypeName(51), "");
  EXPECT_EQ(FilterTypeName(-1), "");
  EXPECT_EQ(FilterTypeName(8), "24DB LP2");
  EXPECT_EQ(WaveformName(0, 37), "1/2 Wave");
  EXPECT_EQ(WaveformName(0, 120), "");
  EXPECT_EQ(WaveformName(5, 0), "");
  // The waveform tables differ in length: index 120 is empty in table 0, while 124 still has a
  // name in table 1.
  EXPECT_EQ(WaveformName(1, 124), "TubularBells_C 5");
  EXPECT_EQ(WaveformName(4, 44), "");
  EXPECT_EQ(ShapeTypeName(29), "");
  EXPECT_EQ(FMAlgorithmName(7), "None");
  EXPECT_EQ(DistortionTypeName(0), "");
  // Kind 62 and kind 77 are two tables of one name.
  EXPECT_EQ(valuenames::ArpDirectionName(1), "Down");
  // The using directive makes the plain name ambiguous here, so both calls are qualified; the
  // leading :: picks the global table.
  EXPECT_EQ(::ArpDirectionName(1), "Up");
}

}  // namespace
