// Every registered effect card through the same cases: at three rates and in
// 1-ms blocks (through the rack) and 4-ms blocks (directly).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "base/Streams.h"
#include "cards/support/EffectCardHarness.h"

namespace {

using TSuiteParam = std::tuple<size_t, int32_t, int32_t>;  // table row, rate, block ms

// The parameter holds a row number, not a pointer into the table. Every test here builds its own
// rig with MakeRig, so no card state or source mode carries over from one case to another.
class EffectCardSuite : public ::testing::TestWithParam<TSuiteParam> {
 protected:
  const TEffectCardInfo& Info() const { return EffectCardTable()[std::get<0>(GetParam())]; }
  // The rig differs from the card's defaults in parameter 0 alone, so tests that compare output
  // with input need no gain correction.
  std::unique_ptr<TFxRig> MakeRig() const {
    auto rig = std::make_unique<TFxRig>(Info(), std::get<1>(GetParam()), std::get<2>(GetParam()));
    rig->Set(0, 127);  // Volume 127: output gain 1
    return rig;
  }
};

// Lengths to one millisecond (unit ms, length-like parameters at 1), so
// the extremes of other parameters do not make second-long lines.
void ShortLengths(TFxRig& rig) {
  TDSPPLuginX& c = *rig.Card;
  // Starts past the base parameters, so the volume MakeRig set stays as it is.
  for (int32_t i = kBaseParamCount; i < c.ParamCount(); ++i) {
    const std::string name = c.Descriptor(i).ShortName;
    // This name also begins with "Length", so it has to be tested first; in the branch below it
    // would get 1 instead of 0. A tap parameter must match both parts: "Tap1 Dly" would be
    // shortened, "Tap1 Vol" would not.
    if (name == "Length Unit") rig.Set(i, 0);
    else if (name.rfind("Length", 0) == 0 || (name.rfind("Tap", 0) == 0 && name.find("Dly") != std::string::npos))
      rig.Set(i, 1);
  }
}

TEST_P(EffectCardSuite, NoiseAndSilenceGiveFiniteOutput) {
  auto rig = MakeRig();
  std::vector<double> out;
  rig->RunMs(400, nullptr, &out);
  rig->Src->Mode = TFxTestSource::TMode::Silence;
  rig->RunMs(400, nullptr, &out);
  EXPECT_TRUE(AllFinite(out));
  // Both runs last 400 ms and share one vector, so the first half is the output from before the
  // switch to silence. Finite zeros alone would pass the check above; this one demands sound.
  EXPECT_GT(Energy(out, 0, out.size() / 2), 0.0) << "the card passes nothing at defaults";
}

TEST_P(EffectCardSuite, OutputDecaysAfterInputStops) {
  auto rig = MakeRig();
  // This output is not recorded, so the vector below holds only what comes after the input
  // stopped.
  rig->RunMs(300);
  rig->Src->Mode = TFxTestSource::TMode::Off;
  std::vector<double> out;
  // ReverbX's default room sends its first echoes back after about a second:
  // its tail is watched for longer.
  rig->RunMs(std::string(Info().Unit) == "FXReverbX" ? 8000 : 2000, nullptr, &out);
  // Must stop the test here: std::max below keeps its first argument when the second is NaN, so a
  // NaN would not show in the peak.
  ASSERT_TRUE(AllFinite(out));
  const size_t half = out.size() / 2;
  // The small allowance lets a card that is practically silent in both halves pass despite a tiny
  // residue.
  EXPECT_LE(Energy(out, half, out.size()), Energy(out, 0, half) + 1e-9);
  double tail = 0;
  // Peak of the last eighth: the final 250 ms of a 2000 ms run, the final second of an 8000 ms
  // one. The limit below catches a runaway feedback loop and does not ask for silence.
  for (size_t i = out.size() - out.size() / 8; i < out.size(); ++i) tail = std::max(tail, std::abs(out[i]));
  EXPECT_LT(tail, 4.0);
}

TEST_P(EffectCardSuite, BypassPassesInputBitExact) {
  auto rig = MakeRig();
  rig->Set(1, 0);  // pan and volume must not touch a bypassed card
  rig->Set(4, 1);
  std::vector<double> in, out;
  rig->RunMs(200, &in, &out);
  ASSERT_EQ(in.size(), out.size());
  // The comparison has no tolerance, so even a multiplication by a gain slightly off 1 would fail
  // it. A NaN fails too, as it never equals itself.
  EXPECT_TRUE(in == out);
}

TEST_P(EffectCardSuite, EachParameterAtItsExtremesStaysFinite) {
  auto rig = MakeRig();
  ShortLengths(*rig);
  TDSPPLuginX& c = *rig->Card;
  std::vector<double> out;
  // Lets the shortened lengths take effect before the first extreme; this output is dropped by the
  // clear in the loop.
  rig->RunMs(20, nullptr, &out);
  for (int32_t i = kBaseParamCount; i < c.ParamCount(); ++i) {
    const TParamDescriptor d = c.Descriptor(i);
    // Put back at the end of the round, so parameters are tried one at a time against the same
    // settings. The card itself is not rebuilt, and its signal state runs on from one parameter to
    // the next.
    const float before = c.GetParamValue(i);
    out.clear();
    rig->Set(i, d.MinValue);
    rig->RunMs(60, nullptr, &out);
    rig->Set(i, d.MaxValue);
    rig->RunMs(60, nullptr, &out);
    // Work the card posted during the two extremes is delivered now, and the short run after it
    // puts any effect on the sound under the same check.
    DeliverPostsToGui();
    rig->RunMs(20, nullptr, &out);
    // Stops at the first bad parameter: a NaN caught in a card's feedback could spoil all later
    // rounds and put the blame on the wrong names.
    ASSERT_TRUE(AllFinite(out)) << d.ShortName;
    rig->Set(i, before);
  }
}

// The byte image of the current program, used both as the data to load and as the value to compare
// after the reload.
std::vector<uint8_t> SaveCurrent(TDSPPLuginX& c) {
  TMemoryStream s;
  c.SaveProgram(s, true);
  return s.Bytes();
}

// Two checks in one: the reloaded card must save the same bytes again, and both cards must then
// turn equal input into equal output. The second catches a value that is stored correctly but does
// not reach the signal path.
TEST_P(EffectCardSuite, SavedProgramReloadsIntoFreshCardIdentically) {
  auto a = MakeRig();
  ShortLengths(*a);
  TDSPPLuginX& ca = *a->Card;
  // A setting away from the defaults: every own parameter a little above its minimum.
  for (int32_t i = kBaseParamCount; i < ca.ParamCount(); ++i) {
    const TParamDescriptor& d = ca.Descriptor(i);
    const std::string name = d.ShortName;
    // Leaves what ShortLengths set, including the length unit; 30 % of a length's range could
    // bring the long delays back.
    if (name.rfind("Length", 0) == 0 || name.find("Dly") != std::string::npos) continue;
    // A range of -100 to 100 gives -40, one of 0 to 100 gives 30.
    a->Set(i, d.MinValue + 0.3 * (d.MaxValue - d.MinValue));
  }
  ca.SetProgramName(ca.GetCurrentProgram(), "Suite");
  const std::vector<uint8_t> bytes = SaveCurrent(ca);
  // Requires more than four bytes per parameter, so over 96 for a card with 24. Without it, two
  // empty saves would compare equal below.
  ASSERT_GT(bytes.size(), static_cast<size_t>(4 * ca.ParamCount()));
  auto b = MakeRig();
  {
    TMemoryStream s(bytes);
    b->Card->LoadProgram(s, true);
  }
  // Posts left by the load are delivered before the card is saved again and before it runs.
  DeliverPostsToGui();
  EXPECT_EQ(SaveCurrent(*b->Card), bytes);
  std::vector<double> outA, outB;
  // Both cards take the same unrecorded first step and then have their posts delivered, so the
  // recorded runs start from matching points.
  a->RunMs(1, nullptr, nullptr);
  b->RunMs(1, nullptr, nullptr);
  DeliverPostsToGui();
  std::vector<double> inA, inB;
  a->RunMs(300, &inA, &outA);
  b->RunMs(300, &inB, &outB);
  // Unless the sources are in step, a difference in the outputs would say nothing about the cards.
  ASSERT_TRUE(inA == inB);
  ASSERT_TRUE(AllFinite(outA));
  ASSERT_EQ(outA.size(), outB.size());
  // The size stands for "no difference"; the loop ends as soon as a real index replaces it.
  size_t firstDiff = outA.size();
  for (size_t i = 0; i < outA.size() && firstDiff == outA.size(); ++i)
    if (outA[i] != outB[i]) firstDiff = i;
  // The message is evaluated only on failure, when firstDiff is a valid index, so the size value
  // is never used to read a sample.
  EXPECT_EQ(firstDiff, outA.size()) << outA[firstDiff] << " vs " << outB[firstDiff];
}

// Gives names such as FXReverb_48000_4ms. Test names must be unique and free of spaces and
// punctuation, so a row's Unit has to be too.
std::string SuiteName(const ::testing::TestParamInfo<TSuiteParam>& p) {
  return std::string(EffectCardTable()[std::get<0>(p.param)].Unit) + "_" + std::to_string(std::get<1>(p.param)) +
         "_" + std::to_string(std::get<2>(p.param)) + "ms";
}

// Row numbers taken from the table's size, so a card added to the table is tested without a change
// here.
std::vector<size_t> AllRows() {
  std::vector<size_t> r;
  for (size_t i = 0; i < EffectCardTable().size(); ++i) r.push_back(i);
  return r;
}

// Six cases per card: three rates times two block lengths.
INSTANTIATE_TEST_SUITE_P(Cards, EffectCardSuite,
                         ::testing::Combine(::testing::ValuesIn(AllRows()), ::testing::Values(44100, 48000, 96000),
                                            ::testing::Values(1, 4)),
                         SuiteName);

// ---- identity and editor, once per card --------------------------------------------------------

class EffectCardIdentity : public ::testing::TestWithParam<size_t> {};

// The identities the cards are known by (the cards take theirs from the
// table, so the table is checked against these).
struct TKnownIdentity {
  // The lookup key. The other fields cannot serve: 1046 is the NumericId of several rows, and
  // "rzFL" belongs to two.
  const char* Unit;
  const char* DisplayName;
  int32_t NumericId;
  // Compared with case: "stKp" and "stKP" are two different cards.
  const char* UniqueId;
  // Rows are filled by position, so swapping integer fields here would still compile and shift
  // their meaning. 24, 467, 186 is 24 parameters in an editor 467 wide and 186 high.
  int32_t ParamCount, EditorWidth, EditorHeight;
  // Has to stay last, as most rows leave it out and get 1.
  int32_t Version = 1;
};
const TKnownIdentity kKnownIdentities[] = {
    {"UniversalFX1", "Universal FX V 1.02", 4102, "UVFX", 327, 772, 314},
    {"FXEchoDelay1", "EchoDelay", 1269, "eCDl", 24, 467, 186},
    {"FXMultiDelay1", "MultiDelay", 1268, "MdlY", 65, 667, 416},
    {"FXDelay1", "UniversalDelay", 1215, "DlY2", 20, 467, 140},
    {"FXSurround1", "Surround", 1046, "sTkS", 16, 467, 116},
    {"FXDelay2", "Delay", 1238, "DlY1", 15, 467, 116},
    {"FXDelay4Tap1", "4TapDelay", 1239, "DlY4", 23, 467, 186},
    {"FXShift1", "Shift", 1046, "sHFt", 14, 467, 116},
    {"FXFreeverb1", "FreeVerb", 1270, "frVb", 22, 540, 130},
    {"FXSTKPRCRev", "PRCRev", 1330, "stKp", 12, 467, 116},
    {"FXReverb", "Reverb", 1246, "rvTr", 28, 510, 200},
    {"FXReverb2", "Reverb2", 1245, "rvb2", 26, 510, 200},
    {"FXReverb3", "XVerb", 1244, "xvbr", 24, 510, 200},
    {"FXReverb4", "ModVerb", 1259, "MVBR", 32, 540, 294},
    {"FXXSReverb1", "XSReverb", 1240, "xsRv", 21, 540, 116},
    {"FXSTKNrev", "NRev", 1212, "stKR", 12, 467, 116},
    {"FXFlanger1", "Flanger", 1241, "flnG", 19, 467, 116},
    {"FXFlanger2", "Flanger2", 1242, "fln2", 23, 467, 200},
    {"FXChlanger1", "Flanger3", 1257, "ChlN", 19, 467, 116},
    {"FXChorus1", "Chorus", 1311, "CHrS", 28, 467, 200},
    {"FXPan1", "PanMod", 1214, "pMOd", 14, 467, 116},
    {"FXAmpMod1", "AmpMod", 1213, "AmOd", 14, 467, 116},
    {"FXChorus3", "Chorus3", 1256, "Chr3", 19, 467, 116},
    {"FXSTKChorus", "Chorus2", 1248, "stKC", 13, 467, 116},
    {"FXFFT16BandEQ1", "16BandEQ", 1267, "16Eq", 71, 726, 370},
    {"FXFFTFilter1", "Universal FFT V 1.02", 1267, "FFTL", 31, 522, 229},
    {"FXFFTVocoder1", "FFTVocoder", 1266, "FfVc", 31, 467, 198},
    {"FXConvolver1", "Convolution", 1252, "ConV", 14, 467, 116},
    {"FXDlyPitchScale11", "PitchShift", 1312, "pCHs", 15, 467, 116},
    {"FXSTKPitShift", "PitchShift2", 1249, "stKP", 13, 467, 116},
    {"FXMultiFilter1", "MultiFilter", 1243, "MflT", 16, 467, 116},
    {"FXMultiShaper1", "MultiShaper", 1250, "MshP", 14, 467, 116},
    {"FXDistortion1", "Distortion", 1258, "Dsto", 17, 467, 116},
    {"FXDistortionFilterClip", "Distortion2", 1251, "DsFL", 27, 467, 196},
    {"FXRKFilter1", "AnalogFilter", 1046, "rkfl", 22, 577, 116, 2},
    {"FXEqualizer1", "3BandEQ", 1216, "Eqlz", 17, 467, 126},
    {"FX5BandGraphicEQ1", "5BandEQ", 1247, "5bEq", 17, 467, 116},
    {"FXButterworthFilter1", "BWFilter", 1237, "BwfL", 17, 467, 116},
    {"FXVuskFilter1", "RezFilter", 1046, "rzFL", 16, 467, 100},
    {"FXVuskFilter2", "RezFilter2", 1046, "rzFL", 20, 467, 100},
    {"FXXScreamer1", "ScreamFilter", 1046, "", 16, 467, 100},
    {"FXCompressor1", "CDistortion", 1255, "CDSt", 20, 487, 116},
    {"FXPitchscale3", "PitchScale", 1213, "pch3", 11, 467, 100},
    {"FXReverbX", "ReverbX", 4121, "RvBX", 35, 772, 188, 1100},
    {"FXChorusX", "ChorusX", 4122, "CrSX", 39, 772, 188, 1100},
    {"FXPhaserX", "PhaserX", 4123, "PhrX", 35, 772, 188, 1100},
    {"FXPhaser1", "Phaser", 1253, "pHsr", 29, 467, 186},
    {"FXMultiPlexer1", "MultiPlexer", 1217, "MplX", 10, 467, 116},
    {"FX16BandVocoder1", "Vocoder16", 1046, "16BE", 33, 467, 100},
    {"FXEQVocoder1", "Vocoder", 1046, "Voco", 28, 467, 100},
};

// Compares text, not pointers, and returns the first match, or null for an unlisted unit; the
// caller must check before using it.
const TKnownIdentity* KnownIdentity(const std::string& unit) {
  for (const TKnownIdentity& k : kKnownIdentities)
    if (unit == k.Unit) return &k;
  return nullptr;
}

TEST_P(EffectCardIdentity, MatchesTheCardTable) {
  const TEffectCardInfo& info = EffectCardTable()[GetParam()];
  const TKnownIdentity* known = KnownIdentity(info.Unit);
  // A card added to the table fails here until it has a row in kKnownIdentities.
  ASSERT_NE(known, nullptr) << info.Unit << " has no known identity";
  EXPECT_STREQ(info.DisplayName, known->DisplayName);
  EXPECT_EQ(info.NumericId, known->NumericId);
  EXPECT_STREQ(info.UniqueId, known->UniqueId);
  EXPECT_EQ(info.ParamCount, known->ParamCount);
  EXPECT_EQ(info.EditorWidth, known->EditorWidth);
  EXPECT_EQ(info.EditorHeight, known->EditorHeight);
  TFxRig rig(info, 44100, 1);
  TDSPPLuginX& c = *rig.Card;
  EXPECT_EQ(c.GetDisplayName(), info.DisplayName);
  EXPECT_EQ(c.HelpContext, info.NumericId);
  // A card without a 4-character id keeps the zeros.
  const std::string id = *info.UniqueId ? info.UniqueId : std::string(4, '\0');
  // The explicit length keeps zero characters; without it the string would end at the first one.
  EXPECT_EQ(std::string(c.IdChars.data(), 4), id);
  EXPECT_EQ(c.ParamCount(), info.ParamCount);
  EXPECT_EQ(c.GetCategory(), kCategoryEffect);
  EXPECT_EQ(c.Author, "Tallowmarsh");
  // Taken from the known identity, unlike the neighbouring checks, which hold the built card
  // against the table.
  EXPECT_EQ(c.Version, known->Version);
  ASSERT_NE(rig.Editor, nullptr);
  EXPECT_EQ(rig.Editor->HasEditor, info.EditorWidth > 0);
  EXPECT_EQ(rig.Editor->EditorWidth, info.EditorWidth);
  EXPECT_EQ(rig.Editor->EditorHeight, info.EditorHeight);
}

TEST_P(EffectCardIdentity, PanelsNestAndControlsLieInsideTheirPanels) {
  const TEffectCardInfo& info = EffectCardTable()[GetParam()];
  TFxRig rig(info, 44100, 1);
  TDSPPLuginX& c = *rig.Card;
  ASSERT_NE(rig.Editor, nullptr);
  const TEffectEditorLayout layout = rig.Editor->BuildEditorLayout();
  if (info.EditorWidth == 0) {
    // No editor: body and title only, and no parameter asks for a control.
    EXPECT_EQ(layout.Panels.size(), 2u);
    for (int32_t i = kBaseParamCount; i < c.ParamCount(); ++i) EXPECT_EQ(c.Descriptor(i).ControlKind, -1) << i;
    return;
  }
  ASSERT_GE(layout.Panels.size(), 3u);
  // Panels inside panels lie within them (the body may scroll).
  for (size_t p = 1; p < layout.Panels.size(); ++p) {
    const TEditorPanel& panel = layout.Panels[p];
    // Panels directly on the body, or without a parent, are left out.
    if (panel.Parent < 1) continue;
    const TEditorPanel& parent = layout.Panel(panel.Parent);
    // Both sides use the same origin, so panel positions are not relative to the parent. Control
    // positions further down are, as they are held against 0 and the panel's width and height.
    EXPECT_GE(panel.Left, parent.Left) << panel.Caption;
    EXPECT_GE(panel.Top, parent.Top) << panel.Caption;
    EXPECT_LE(panel.Right(), parent.Right()) << panel.Caption;
    EXPECT_LE(panel.Bottom(), parent.Bottom()) << panel.Caption;
  }
  int placed = 0;
  for (int32_t i = 0; i < c.ParamCount(); ++i) {
    const TParamDescriptor& d = c.Descriptor(i);
    if (d.ControlKind == -1) continue;
    ++placed;
    // Page is a panel index and 0 is the body, so a control may not sit directly on it. Both
    // asserts come before the lookup that uses the index.
    ASSERT_GE(d.Page, 1) << d.ShortName;
    ASSERT_LT(d.Page, static_cast<int32_t>(layout.Panels.size())) << d.ShortName;
    const TEditorPanel& panel = layout.Panel(d.Page);
    EXPECT_GE(d.Left, 0) << d.ShortName;
    EXPECT_GE(d.Top, 0) << d.ShortName;
    EXPECT_LT(d.Left, panel.Width) << d.ShortName;
    EXPECT_LT(d.Top, panel.Height) << d.ShortName;
  }
  // The five base controls, and more on a card with parameters of its own.
  EXPECT_GT(placed, c.ParamCount() > kBaseParamCount ? 5 : 4);
  for (const TEditorSelector& s : layout.Selectors) {
    const TEditorPanel& panel = layout.Panel(s.Panel);
    EXPECT_LT(s.Left, panel.Width);
    EXPECT_LT(s.Top, panel.Height);
  }
  // Page buttons show panels of the layout and sit on the body, above their area.
  for (const TEditorPageButton& b : layout.PageButtons) {
    // Panels 0 and 1 are the body and the title, which no button may show.
    ASSERT_GE(b.Panel, 2) << b.Caption;
    ASSERT_LT(b.Panel, static_cast<int32_t>(layout.Panels.size())) << b.Caption;
    // The main row names its pages (an uncaptioned page, like the chain's
    // output page, by the button's own name); a sub-page row (the output
    // page's "FX" and "FXMod") has its own names. No button is blank.
    EXPECT_FALSE(b.Caption.empty()) << b.Panel;
    // The first button's group marks the main row; front() is valid because this loop runs only
    // when there are buttons.
    if (b.Group == layout.PageButtons.front().Group && !layout.Panel(b.Panel).Caption.empty()) {
      EXPECT_EQ(b.Caption, layout.Panel(b.Panel).Caption);
    }
    EXPECT_GE(b.Left, 0);
    // In a layout 467 wide, Left may be at most 406.
    EXPECT_LT(b.Left + 60, layout.Width) << b.Caption;
    EXPECT_LT(b.Top, layout.Height) << b.Caption;
  }
  for (const TEditorArea& a : layout.Areas) {
    EXPECT_LT(a.Left, a.Right);
    // Right and bottom edges may coincide with the layout's, while the checks on Left and Top of
    // controls are strict.
    EXPECT_LE(a.Right, layout.Width);
    EXPECT_LE(a.Bottom, layout.Height);
    EXPECT_LT(a.Top, a.Bottom);
  }
}

TEST_P(EffectCardIdentity, RackTableMakesTheCard) {
  const TEffectCardInfo& info = EffectCardTable()[GetParam()];
  TFxRig rig(info, 48000, 1);
  ASSERT_NE(rig.Card, nullptr);
  EXPECT_EQ(rig.Card->GetDisplayName(), info.DisplayName);
}

// Rate and block length are not part of this parameter, so each card runs once and its Unit alone
// makes a unique name.
INSTANTIATE_TEST_SUITE_P(Cards, EffectCardIdentity, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                           return std::string(EffectCardTable()[p.param].Unit);
                         });

}  // namespace
