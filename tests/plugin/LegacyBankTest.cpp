/*
 * Builds legacy .pch files byte by byte and checks how they are read, refused, converted and
 * imported. TSynthCardFile turns the bytes into presets or a problem text, LegacyToNormalised maps
 * stored integers to parameter values, and LoadBankFile joins both steps and writes an .fxb bank
 * beside the legacy file. The damaged cases use headers whose counts disagree with the data that
 * follows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ProgramTestCard.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "plugin/SynthCardFile.h"

namespace fs = std::filesystem;

namespace {

// Writes the low byte first: 250 becomes FA 00 00 00. The cast to unsigned keeps the shifts well
// defined for negative values, so -1 gives four FF bytes.
void Le32(std::vector<uint8_t>& b, int32_t v) {
  for (int s = 0; s <= 24; s += 8) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> s));
}
// A length byte is followed by exactly width bytes, padded with zeros: "Old Card" at width 64
// takes 65 bytes. The text must fit the width, because resize would cut it while the length byte
// kept the full size.
void Fixed(std::vector<uint8_t>& b, const std::string& text, size_t width) {
  b.push_back(static_cast<uint8_t>(text.size()));
  std::string t = text;
  t.resize(width, '\0');
  b.insert(b.end(), t.begin(), t.end());
}

struct TLegacyPreset {
  std::string Name;
  std::vector<int32_t> Values;  // the whole row, skipped values included
};

// A non-negative n replaces the true preset count in the header, which lets a test claim more
// presets than follow. The value count m also sets how many values are written per preset: short
// rows are filled with 0, longer ones cut, and a negative m writes none.
std::vector<uint8_t> Pch(bool newStyle, const std::vector<TLegacyPreset>& presets, int32_t m, int32_t n = -1) {
  std::vector<uint8_t> b;
  const char* sig = "KVRMSCPR";
  b.insert(b.end(), sig, sig + 8);
  if (newStyle) {
    const char* marker = "newstyle2.00";
    b.insert(b.end(), marker, marker + 12);
  }
  Fixed(b, "Old Card", 64);
  Le32(b, n >= 0 ? n : static_cast<int32_t>(presets.size()));
  Le32(b, m);
  for (const auto& p : presets) {
    Fixed(b, p.Name, 128);
    for (int32_t j = 0; j < m; ++j) Le32(b, j < static_cast<int32_t>(p.Values.size()) ? p.Values[static_cast<size_t>(j)] : 0);
  }
  return b;
}

std::vector<TLegacyPreset> Presets() {
  // Four skipped values, then values for parameters 10 (cutoff) and 11 (time).
  return {{"Lead", {9, 9, 9, 9, 100, 250}}, {"  ", {9, 9, 9, 9, 1, 1}}, {"!e", {9, 9, 9, 9, 1, 1}},
          {"Bass", {9, 9, 9, 9, 0, 1000}}};
}

TSynthCardFile ReadBytes(const std::vector<uint8_t>& bytes, int32_t skip) {
  TSynthCardFile f;
  // The number of skipped values has to be set before reading, as the file itself does not hold
  // it.
  f.SkipValues = skip;
  TMemoryStream m(bytes);
  f.ReadFrom(m);
  return f;
}

TEST(LegacyBankTest, OldAndNewStyleFilesGiveTheSamePresets) {
  const TSynthCardFile older = ReadBytes(Pch(false, Presets(), 6), 4);
  const TSynthCardFile newer = ReadBytes(Pch(true, Presets(), 6), 4);
  ASSERT_EQ(older.Presets.size(), 4u);
  ASSERT_EQ(newer.Presets.size(), 4u);
  // The old style carries no version text; a missing marker is what yields 1.52.
  EXPECT_EQ(older.Version, "1.52");
  EXPECT_EQ(newer.Version, "2.00");
  EXPECT_EQ(older.CardName, "Old Card");
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(older.Presets[i].Name, newer.Presets[i].Name);
    EXPECT_EQ(older.Presets[i].Values, newer.Presets[i].Values);
  }
  // Six values are stored per preset and the first four are skipped, which leaves 100 and 250.
  EXPECT_EQ(older.Presets[0].Values, (std::vector<int32_t>{100, 250}));
}

TEST(LegacyBankTest, DamagedFilesAreRefusedWithoutReadingPastTheirEnd) {
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool Ok;
  };
  auto shortFile = Pch(false, Presets(), 6);
  // The header takes 8 + 65 + 4 + 4 = 81 bytes and each preset 129 + 24 = 153, 693 in all. Cutting
  // 3 bytes breaks the last value of the last preset.
  shortFile.resize(shortFile.size() - 3);
  const std::vector<TCase> cases = {
      {"M below the skipped values", Pch(false, Presets(), 3), false},
      {"N past the end", Pch(false, Presets(), 6, 5), false},
      {"N of 0x7FFFFFFF", Pch(true, Presets(), 6, 0x7FFFFFFF), false},
      {"negative M", Pch(false, {}, -1), false},
      {"file shorter than its counts", shortFile, false},
      {"foreign signature", {'K', 'V', 'R', 'X', 0, 0, 0, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSynthCardFile f = ReadBytes(c.Bytes, 4);
    EXPECT_TRUE(f.Presets.empty());
    // Ok means that no problem is reported, not that presets were found: a foreign signature gives
    // an empty result without complaint.
    EXPECT_EQ(f.Problem.empty(), c.Ok);
  }
}

// The legacy conversion kinds, each through a descriptor made for it.
TEST(LegacyBankTest, ConversionKindsGiveNormalisedValues) {
  auto desc = [](uint8_t kind, int32_t imin, int32_t imax, float fmin, float fmax) {
    TParamDescriptor d;
    d.LegacyConversion = kind;
    d.IntMin = imin;
    d.IntMax = imax;
    d.MinValue = fmin;
    d.MaxValue = fmax;
    // The unusual default of 0.375 makes it plain when a result came from the fallback and not
    // from the conversion.
    d.DefaultNorm = 0.375f;
    return d;
  };
  // Puts -60 dB at 0 and 0 dB at 1000, the scale on which the amplitude kinds are expected.
  auto db = [](double y) { return ((AmpToDbSingle(static_cast<float>(y)) + 60.0) / 60.0) * 1000.0; };
  struct TCase {
    TParamDescriptor D;
    int32_t V;
    double Expected;
  };
  // Kinds 3, 4 and 5 reach the same amplitude 0.5 from 50, 32 and 500. Kind 7 is signed: -1 gives
  // the negated level of amplitude 2.0, shifted into the range -2000 to 2000.
  const std::vector<TCase> cases = {
      {desc(0, 0, 127, 0, 127), 64, 64.0 / 127},
      {desc(0, 5, 5, 5, 5), 5, 0.375},  // zero-width integer range: the default
      {desc(0, 0, 10, 0, 10), 50, 1.0},  // clamped
      {desc(1, 0, 0, -13160, 12000), 1000, (MsToTimecents(1000) + 13160.0) / 25160.0},
      {desc(2, 0, 0, 20, 20000), 10010, (10010 - 20.0) / 19980.0},
      {desc(3, 0, 0, 0, 2000), 50, db(0.5) / 2000},
      {desc(4, 0, 0, 0, 2000), 32, db(0.5) / 2000},
      {desc(5, 0, 0, 0, 2000), 500, db(0.5) / 2000},
      {desc(6, 0, 0, 0, 2000), 127, db(1.0) / 2000},
      {desc(7, 0, 0, 0, 2000), 0, 0.0},
      {desc(7, 0, 0, -2000, 2000), -1, (-db(2.0) + 2000) / 4000},
      {desc(8, 0, 100, 0, 1), 25, 0.25},  // above 7 counts as 0
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(LegacyToNormalised(cases[i].D, cases[i].V), cases[i].Expected, 1e-5);
  }
}

TEST(LegacyBankTest, LoadBankFileImportsLegacyFilesAndKeepsThem) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  const fs::path dir = folder.Root / "banks";
  fs::create_directories(dir);
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // disk before a card loads it.
  auto write = [](const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
  };
  // 1. A missing .fxb beside a .pch of the same name: imported, the .fxb written, the .pch kept.
  write(dir / "Old.pch", Pch(true, Presets(), 6));
  {
    TProgramTestCard card;
    ASSERT_TRUE(card.LoadBankFile((dir / "Old.fxb").string(), false));
    EXPECT_EQ(card.GetProgramName(0), "Lead");
    EXPECT_EQ(card.GetProgramName(1), "");  // blank: skipped
    EXPECT_EQ(card.GetProgramName(2), "");  // "!e": skipped
    EXPECT_EQ(card.GetProgramName(3), "Bass");
    // The imported row is 9, 9, 9, 9, 100, 250, so the first value after the skipped ones is the
    // cutoff, scaled by its range of 127.
    EXPECT_FLOAT_EQ(card.GetProgramParamNormalized(0, TProgramTestCard::kCutoff), 100.0f / 127);
    EXPECT_TRUE(fs::exists(dir / "Old.fxb"));
    EXPECT_TRUE(fs::exists(dir / "Old.pch"));
    // The bank beside it is found first next time.
    TProgramTestCard again;
    ASSERT_TRUE(again.LoadBankFile((dir / "Old.fxb").string(), false));
    EXPECT_EQ(StateOf(again).Names, StateOf(card).Names);
  }
  // 2. A .pch chosen directly: imported, a bank of the same name written.
  write(dir / "Direct.pch", Pch(false, Presets(), 6));
  {
    TProgramTestCard card;
    ASSERT_TRUE(card.LoadBankFile((dir / "Direct.pch").string(), false));
    EXPECT_EQ(card.GetProgramName(3), "Bass");
    EXPECT_TRUE(fs::exists(dir / "Direct.fxb"));
    EXPECT_TRUE(fs::exists(dir / "Direct.pch"));
  }
  // 3. A missing .fxb without a legacy file: written from the current programs.
  {
    TProgramTestCard card;
    card.Fill();
    // Loading a bank that does not exist still succeeds here, because the card saves its own
    // programs under that name. The second card then proves that the file can be read.
    ASSERT_TRUE(card.LoadBankFile((dir / "New.fxb").string(), false));
    TProgramTestCard other;
    ASSERT_TRUE(other.LoadBankFile((dir / "New.fxb").string(), false));
    EXPECT_EQ(StateOf(other).Names, StateOf(card).Names);
  }
  // A damaged .pch is reported by name and changes nothing.
  write(dir / "Bad.pch", Pch(false, Presets(), 2));
  {
    TProgramTestCard card;
    card.Fill();
    const TProgramState before = StateOf(card);
    EXPECT_FALSE(card.LoadBankFile((dir / "Bad.pch").string(), false));
    // With two values per preset and four to skip the file is refused before any program is
    // touched, and no bank is written from it.
    EXPECT_EQ(StateOf(card), before);
    EXPECT_FALSE(fs::exists(dir / "Bad.fxb"));
    // The headless UI serves the whole test, so a count of 1 also shows that the successful loads
    // above raised no error.
    ASSERT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
    EXPECT_NE(ui->Texts(HeadlessUiServices::TCallKind::Error)[0].find("Bad.pch"), std::string::npos);
  }
}

}  // namespace
