// The universal card's oscillator block: one table of 759 rows, made into
// eight blocks that differ only where a block must (power default, numbered
// descriptions, the mix-page column), with the names, ranges and places
// automation lists and editors rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "cards/universal/UniversalOscBlock.h"
#include "plugin/ParamDescriptor.h"

namespace {

using universal::TOscPage;
using universal::TOscParam;
using universal::TOscRow;
using universal::UniversalOscBlockRows;
using universal::UniversalOscParam;

// Swaps the first "Osc1" for the wanted number, so oscillator 1's text can serve as the expected
// text of another block: "Osc1 Func1" with osc 2 gives "Osc2 Func1". Text without "Osc1" comes
// back as it was, and a second occurrence would be left alone.
std::string Renumbered(std::string text, int32_t osc) {
  const auto at = text.find("Osc1");
  if (at != std::string::npos) text.replace(at, 4, "Osc" + std::to_string(osc));
  return text;
}

// The float-form locals are listed here by hand, apart from the table. A FloatForm set or lost by
// mistake in a row then shows up as a mismatch instead of being accepted.
bool IsFloatForm(int32_t local) { return (local >= 180 && local <= 182) || local == 187 || (local >= 189 && local <= 192); }

// The bounds, the row count and the uniqueness work together: 932 - 174 + 1 = 759, so 759
// different locals inside those bounds leave no gap in the block.
TEST(UniversalOscBlock, TableHas759RowsWithUniqueLocalsInTheBlock) {
  const auto& rows = UniversalOscBlockRows();
  ASSERT_EQ(rows.size(), 759u);
  std::set<int32_t> locals;
  for (const TOscRow& r : rows) {
    EXPECT_GE(r.Local, 174);
    EXPECT_LE(r.Local, 932);
    EXPECT_TRUE(locals.insert(r.Local).second) << "local " << r.Local << " twice";
    // This compares addresses, not contents. The lookup has to hand out the very row the table
    // holds, so pointers taken either way can be compared and kept side by side.
    EXPECT_EQ(universal::UniversalOscRowAt(r.Local), &r);
  }
  // One local below and one above the block must give null, which pins both edges of the lookup.
  EXPECT_EQ(universal::UniversalOscRowAt(173), nullptr);
  EXPECT_EQ(universal::UniversalOscRowAt(933), nullptr);
}

TEST(UniversalOscBlock, RangesDefaultsAndFloatFormsAreConsistent) {
  for (const TOscRow& r : UniversalOscBlockRows()) {
    SCOPED_TRACE("local " + std::to_string(r.Local) + " " + r.Suffix);
    EXPECT_LT(r.Min, r.Max);
    EXPECT_EQ(r.FloatForm != 0, IsFloatForm(r.Local));
    // Comparing two conditions for equality tests both directions: these three locals must have a
    // step other than 1, and a step other than 1 anywhere else fails as well.
    EXPECT_EQ(r.Step != 1.0f, r.Local == 185 || r.Local == 186 || r.Local == 188);
    EXPECT_TRUE(r.Flags == 0 || r.Flags == 1);
    // Oscillator 1 is used here because its defaults are the row's own. For the other blocks the
    // power row's default differs, and the formulas below would not fit it.
    const TOscParam p = UniversalOscParam(1, r);
    if (r.FloatForm != 0) {
      EXPECT_TRUE(r.FloatForm == 1 || r.FloatForm == 3);
      // A float-form row gives its default in the units of FloatMin and FloatMax, so Min and Max
      // are not the right bounds for it.
      EXPECT_GE(r.Default, r.FloatMin);
      EXPECT_LE(r.Default, r.FloatMax);
      // The default's place within the float range. For local 180, whose range runs from -1502 to
      // 1502, a default of 0 gives 1502 / 3004 = 0.5. The casts come before the subtraction,
      // because float rounding would not stay within 1e-12.
      EXPECT_NEAR(p.DefaultNorm, (r.Default - double(r.FloatMin)) / (double(r.FloatMax) - r.FloatMin), 1e-12);
    } else {
      EXPECT_GE(r.Default, r.Min);
      EXPECT_LE(r.Default, r.Max);
      EXPECT_NEAR(p.DefaultNorm, double(r.Default - r.Min) / double(r.Max - r.Min), 1e-12);
    }
    // A negative ControlKind marks a row that has no control. A row that does have one needs a
    // page to put it on.
    if (r.ControlKind >= 0) {
      EXPECT_NE(r.Page, TOscPage::None);
    }
  }
  // No modulation at the LFO amounts' default; about 100 ms for the pitch times.
  EXPECT_DOUBLE_EQ(UniversalOscParam(1, 180).DefaultNorm, 0.5);
  EXPECT_DOUBLE_EQ(UniversalOscParam(1, 191).DefaultNorm, 0.5);
  EXPECT_NEAR(UniversalOscParam(1, 187).DefaultNorm, 0.3646, 1e-4);
  EXPECT_NEAR(UniversalOscParam(1, 189).DefaultNorm, 0.3646, 1e-4);
}

TEST(UniversalOscBlock, NamesAreCutAt24AndEqualStoredNamesAreKept) {
  for (int32_t osc = 1; osc <= 8; ++osc)
    for (const TOscRow& r : UniversalOscBlockRows()) {
      // Oscillators are numbered from 1 in these calls, and the number goes straight into the
      // name, with the row's suffix behind it. A space between the two therefore has to come from
      // the suffix.
      const TOscParam p = UniversalOscParam(osc, r);
      EXPECT_EQ(p.Name, "Osc" + std::to_string(osc) + r.Suffix);
      EXPECT_LE(p.ShortName.size(), 24u);
      EXPECT_EQ(p.ShortName, p.Name.substr(0, 24));
      EXPECT_LE(p.Description.size(), 96u);
      EXPECT_LE(p.Caption.size(), 32u);
    }
  // Only two descriptions are longer than their field.
  std::set<int32_t> cutTexts;
  // The raw row text is measured here, because the parameter's own description has already been
  // cut to 96 and could no longer show which texts were too long.
  for (const TOscRow& r : UniversalOscBlockRows())
    if (r.Description.size() > 96) cutTexts.insert(r.Local);
  EXPECT_EQ(cutTexts, (std::set<int32_t>{179, 620}));

  struct TCase {
    int32_t Osc, Local;
    const char* ShortName;
  };
  // Names written out in full, so a wrong suffix in the table is caught, which the computed
  // comparison above cannot do. Locals 768 and 769, 307 and 308, and 724 and 728 share a short
  // name after the cut or from the start, so a short name alone does not identify a parameter.
  const TCase cases[] = {
      {1, 620, "Osc1 PAM Update frequenc"}, {1, 768, "Osc1PitchEnv 2 Track Spd"}, {1, 769, "Osc1PitchEnv 2 Track Spd"},
      {1, 185, "Osc1.PATT START"},          {1, 358, "Osc1 Source."},             {1, 621, "Osc1PAM Func"},
      {1, 193, "Osc1ScaleTune"},            {1, 307, "Osc1 FFT Base"},            {1, 308, "Osc1 FFT Base"},
      {1, 724, "Osc1Formant1 Phase"},       {1, 728, "Osc1Formant1 Phase"},       {1, 260, "Osc1VocodeBand1Frq"},
      {3, 237, "Osc3VocodeBand1Amp"},       {1, 738, "Osc1AmpEnv 1 Power"},       {8, 932, "Osc8PluckEnv 19 Track Am"},
      {1, 414, "Osc1 Harmonics AmpLog"},    {1, 497, "Osc1 GlideAmt"},            {1, 593, "Osc1PipeInFlt1 Trk2Amt"},
  };
  for (const TCase& c : cases) EXPECT_EQ(UniversalOscParam(c.Osc, c.Local).ShortName, c.ShortName) << c.Local;
}

TEST(UniversalOscBlock, BlocksDifferOnlyWhereListed) {
  for (int32_t osc = 2; osc <= 8; ++osc)
    for (const TOscRow& r : UniversalOscBlockRows()) {
      SCOPED_TRACE("osc " + std::to_string(osc) + " local " + std::to_string(r.Local));
      const TOscParam first = UniversalOscParam(1, r);
      const TOscParam p = UniversalOscParam(osc, r);
      // Blocks follow each other without gaps. Oscillator 3's local 177 lands at 177 + 759 * 2 =
      // 1695.
      EXPECT_EQ(p.Index, r.Local + 759 * (osc - 1));
      // This demands a difference as well as allowing one: the power row must change its default
      // from oscillator 1 to the others, and each remaining row must keep it.
      EXPECT_EQ(p.Default == first.Default, r.Local != 176);
      const bool numbered = r.Local == 194 || r.Local == 261 || r.Local == 262;
      EXPECT_EQ(p.Description == first.Description, !numbered);
      if (numbered) {
        EXPECT_EQ(p.Description, Renumbered(first.Description, osc));
      }
      const bool mix = r.Page == TOscPage::OscMix;
      // The mix page is shared, so each oscillator gets a column there, 48 further right than the
      // one before. Other pages exist per oscillator and keep the same positions.
      EXPECT_EQ(p.Left == first.Left, !mix);
      if (mix) {
        EXPECT_EQ(p.Left, first.Left + 48 * (osc - 1));
      }
      // On the mix page a caption present at oscillator 1 has to change in the other columns,
      // while an empty one stays empty. "Vol", for example, stands at the first column and is
      // blank at the fifth.
      EXPECT_EQ(p.Caption == first.Caption, !mix || first.Caption.empty());
      EXPECT_EQ(p.DefaultNorm == first.DefaultNorm, r.Local != 176);
    }
  EXPECT_EQ(UniversalOscParam(1, 176).Default, 1);
  for (int32_t osc = 2; osc <= 8; ++osc) EXPECT_EQ(UniversalOscParam(osc, 176).Default, 0);
  EXPECT_EQ(UniversalOscParam(1, 194).Description, "Osc1  Root Key");
  EXPECT_EQ(UniversalOscParam(2, 261).Description, "Osc2 Func1");
  EXPECT_EQ(UniversalOscParam(7, 262).Description, "Osc7 Func2");
}

TEST(UniversalOscBlock, ParametersSitWhereListsAndEditorsFindThem) {
  struct TCase {
    int32_t Osc, Local, Index;
    const char* Name;
  };
  // Indices are written out as numbers rather than computed, because stored automation refers to
  // them. The last case closes the final block: 932 + 759 * 7 = 6245.
  const TCase cases[] = {
      {3, 177, 1695, "Osc3 Tune"},      {2, 177, 936, "Osc2 Tune"},      {3, 303, 1821, "Osc3 FFT Cutoff"},
      {2, 174, 933, "Osc2 Volume"},     {3, 176, 1694, "Osc3 Enabled"},  {2, 643, 1402, "Osc2PAM1 Wave"},
      {2, 283, 1042, "Osc2Flt3 Cutoff"}, {8, 932, 6245, "Osc8PluckEnv 19 Track Amp Amt"},
  };
  for (const TCase& c : cases) {
    const TOscParam p = UniversalOscParam(c.Osc, c.Local);
    EXPECT_EQ(p.Index, c.Index);
    EXPECT_EQ(p.Name, c.Name);
    // The two reverse lookups must undo the index calculation, giving back the oscillator and the
    // local it was made from.
    EXPECT_EQ(universal::OscOfIndex(c.Index), c.Osc);
    EXPECT_EQ(universal::OscLocalOfIndex(c.Index), c.Local);
  }
  // Oscillator 0 is the answer for an index that belongs to no oscillator, tested directly before
  // the first block and directly after the last.
  EXPECT_EQ(universal::OscOfIndex(173), 0);
  EXPECT_EQ(universal::OscOfIndex(6246), 0);

  const TOscParam power3 = UniversalOscParam(3, 176);
  EXPECT_EQ(power3.Caption, "3");
  EXPECT_EQ(power3.Row->Top, 16);
  // Column three of the mix page: oscillator 1's 64 plus 2 * 48. The volume of oscillator 5 below
  // follows the same rule, 64 + 4 * 48 = 256.
  EXPECT_EQ(power3.Left, 160);
  EXPECT_EQ(power3.Default, 0);
  const TOscParam vol5 = UniversalOscParam(5, 174);
  EXPECT_EQ(vol5.Left, 256);
  EXPECT_EQ(vol5.Caption, "");
  EXPECT_EQ(UniversalOscParam(1, 174).Caption, "Vol");

  int32_t kind24 = 0;
  for (const TOscRow& r : UniversalOscBlockRows())
    if (r.ControlKind == 24) {
      ++kind24;
      EXPECT_EQ(r.Local, 179);
    }
  EXPECT_EQ(kind24, 1);

  EXPECT_EQ(UniversalOscParam(1, 260).Default, 844);  // the twelfth vocoder band
  for (int32_t local : {567, 576, 585}) EXPECT_EQ(UniversalOscParam(1, local).Default, 1);
  for (int32_t local : {263, 272, 281, 290, 402, 528, 537}) EXPECT_EQ(UniversalOscParam(1, local).Default, 0);
  EXPECT_EQ(universal::UniversalOscRowAt(507)->Kind, TParamKind::YesNo);
  EXPECT_EQ(universal::UniversalOscRowAt(546)->Kind, TParamKind::YesNo);
  EXPECT_EQ(UniversalOscParam(1, 508).Default, 256);
  EXPECT_EQ(UniversalOscParam(1, 618).Default, 4);
  EXPECT_EQ(UniversalOscParam(1, 373).Default, 700);
  EXPECT_EQ(universal::UniversalOscRowAt(401)->Caption, "Func2 Order");
  EXPECT_EQ(universal::UniversalOscRowAt(401)->Top, 200);
  for (int32_t local : {752, 754, 929, 931}) EXPECT_EQ(UniversalOscParam(1, local).Default, 0);  // tracking amounts
}

TEST(UniversalOscBlock, DeclaringEightBlocksFillsExactlyTheirIndices) {
  std::vector<TParamDescriptor> table(10050);
  for (TParamDescriptor& d : table) ClearParamDescriptor(d);
  PlaceControl(table[500], 23, 7, 10, 10, 0, "Stale", 34);  // an earlier placement the block replaces
  // Access goes through at(), so an index outside the table throws and fails the test instead of
  // writing past the end.
  auto descriptor = [&](int32_t i) -> TParamDescriptor& { return table.at(static_cast<size_t>(i)); };
  // Oscillator mix controls share page 1. Other pages get a number of their own per oscillator,
  // 100 * osc plus the page, so two oscillators' editors do not land on the same page.
  auto pageId = [](int32_t osc, TOscPage page) {
    return page == TOscPage::OscMix ? 1 : 100 * osc + static_cast<int32_t>(page);
  };
  for (int32_t osc = 1; osc <= 8; ++osc) universal::DeclareUniversalOscBlock(osc, descriptor, pageId);

  for (int32_t i = 0; i < 10050; ++i) {
    // Eight blocks of 759 are 6072 entries, from 174 to 6245. An entry outside that span must
    // still have the empty short name it was cleared to.
    const bool inBlock = i >= 174 && i <= 6245;
    EXPECT_EQ(!table[static_cast<size_t>(i)].ShortName.empty(), inBlock) << i;
  }
  for (int32_t osc = 1; osc <= 8; ++osc)
    for (const TOscRow& r : UniversalOscBlockRows()) {
      const TOscParam p = UniversalOscParam(osc, r);
      const TParamDescriptor& d = table[static_cast<size_t>(p.Index)];
      // Fatal checks are used in this loop, so one wrong rule stops at its first row instead of
      // reporting thousands.
      ASSERT_EQ(d.ShortName, p.ShortName);
      ASSERT_EQ(d.Kind, KindNumber(r.Kind));
      ASSERT_EQ(d.Flags, r.Flags);
      ASSERT_NEAR(d.DefaultNorm, p.DefaultNorm, 1e-6) << p.Index;
      ASSERT_EQ(d.LegacyConversion, r.FloatForm);
      ASSERT_EQ(d.ControlKind, r.ControlKind);
      if (r.ControlKind >= 0) {
        ASSERT_EQ(d.Page, r.Page == TOscPage::OscMix ? 1 : 100 * osc + static_cast<int32_t>(r.Page));
        ASSERT_EQ(d.Left, p.Left);
        ASSERT_EQ(d.Top, r.Top);
        ASSERT_EQ(d.Caption, p.Caption);
        ASSERT_EQ(d.GuiFlags, r.Options);
        ASSERT_EQ(d.StyleIndex, r.StyleIndex);
      } else {
        // A row without a control must also take away whatever placement the descriptor had
        // before, as the one put at index 500 above.
        ASSERT_EQ(d.Page, -1);
      }
    }
  const TParamDescriptor& lfo = table[180];
  // For a float-form parameter the integer range stays 0 to 100 while MinValue and MaxValue carry
  // the real one, so the two ranges must not be mixed up.
  EXPECT_EQ(lfo.IntMin, 0);
  EXPECT_EQ(lfo.IntMax, 100);
  EXPECT_FLOAT_EQ(lfo.MinValue, -1502.0f);
  EXPECT_FLOAT_EQ(lfo.MaxValue, 1502.0f);
  EXPECT_FLOAT_EQ(table[185 + 759].Step, 0.1f);
  EXPECT_EQ(table[500].ControlKind, -1);  // reserved rows are not placed
  EXPECT_EQ(table[179].Description.size(), 96u);
}

}  // namespace
