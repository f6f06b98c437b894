// The universal card's parameter space: identity and target lists, which
// layer owns each index, the eight oscillator blocks, defaults, names and
// pages, the layers' placement, value texts, the amplitude tracking of a new
// card, the default bank's refusal, and programs that come back byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"
#include "cards/voices/XSPKinds.h"
#include "plugin/ParamDescriptor.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"
#include "ui/xsMusic.h"

namespace {

using namespace universal;

// Makes a card that has only run Initialize: it has no rate context and no voice pool. That is
// enough for descriptors, value texts, programs and layout, and nothing below calls Process.
// Ownership goes to the caller, so a test that changes values can use a card of its own.
std::unique_ptr<TPAMSynth2> NewCard() {
  auto c = std::make_unique<TPAMSynth2>();
  c->Initialize();
  return c;
}

// Shares one card among the tests that only read it, so that the 10050 descriptors are built once.
// Tests that set parameters, load a bank or repeat the layout pass make their own card with
// NewCard. A test that wrote to Card would change what later tests see.
class UniversalCard : public ::testing::Test {
 protected:
  // The static pointer takes over ownership here, and TearDownTestSuite gives it back with delete.
  static void SetUpTestSuite() { Card = NewCard().release(); }
  static void TearDownTestSuite() {
    delete Card;
    Card = nullptr;
  }
  static TPAMSynth2* Card;
  const TParamDescriptor& D(int32_t i) const { return Card->Descriptor(i); }
  // Returns the text shown for a plain value, not a normalised one. The value is passed in, so the
  // parameter itself stays unchanged. The first argument, 2, asks for a parameter; with 0 the
  // index is taken as a controller number, as the end of ValueTexts shows.
  std::string Text(int32_t index, double value) const {
    std::string t;
    Card->GetParamDisplay(2, index, value, t);
    return t;
  }
};
TPAMSynth2* UniversalCard::Card = nullptr;

TEST_F(UniversalCard, IdentityAndTargetLists) {
  EXPECT_EQ(Card->ParamCount(), 10050);
  EXPECT_EQ(Card->UniqueId, 0x55763838);
  EXPECT_EQ(Card->DisplayName, "Ririrurid Erara Z 1.02");
  EXPECT_EQ(Card->Version, 1);
  EXPECT_EQ(TPAMSynth2::kIdentity.EditorHeight, 591);
  ASSERT_EQ(Card->VMod.size(), 125u);
  ASSERT_EQ(Card->VMod2.size(), 1080u);
  // Both lists must open with the "no target" entry, whose index -1 can't be mistaken for a
  // parameter.
  for (const auto* list : {&Card->VMod, &Card->VMod2}) {
    EXPECT_EQ(list->front().Name, "---");
    EXPECT_EQ(list->front().Index, -1);
  }
  // A missing name gives -2, because -1 is already the index of "---". A failed lookup therefore
  // never looks like "no target".
  const auto find = [](const std::vector<TSynthCardXSPSynth::TModTarget>& l, const std::string& name) {
    for (const auto& t : l)
      if (t.Name == name) return t.Index;
    return -2;
  };
  // Targets inside an oscillator follow the block distance of 759. Pitch has local index 177, so
  // oscillator 3 has 177 + 2 * 759 = 1695 and oscillator 2, in the other list, has 177 + 759 =
  // 936.
  EXPECT_EQ(find(Card->VMod2, "O3Pitch"), 1695);
  EXPECT_EQ(find(Card->VMod2, "O3-FFTCutoff"), 1821);
  EXPECT_EQ(find(Card->VMod, "Osc2Pitch"), 936);
  EXPECT_EQ(find(Card->VMod2, "Osc1AmpEnv-Amp"), 739);
  EXPECT_EQ(find(Card->VMod2, "O1Flt2Env-Amp"), 790);
  EXPECT_EQ(find(Card->VMod2, "ADY3"), 7221);
  EXPECT_EQ(Card->VMod2.back().Name, "O8PluckEnv-Spd");
  // This is 6239, local index 926 of the eighth block: 791 + 135 + 5313.
  EXPECT_EQ(Card->VMod2.back().Index, 791 + 9 * 15 + 7 * 759);
}

// Which layer declares an index: the synthesizer layer, the chain, the gate
// sequencers, the 64-step layer, none of them (the plug-in base or the card).
enum TOwner { kOwn, kXsp, kChain, kSeq, kSeq64, kNone };

// Asks each layer in turn whether it claims index i and counts the claims in owners. With two
// claims the last one asked wins the return value, so the caller must check the count as well to
// notice an overlap. An index that no layer claims is the card's or the base's if it has a name,
// and kNone if its name is empty.
TOwner OwnerOf(const TPAMSynth2& c, int32_t i, int32_t* owners) {
  *owners = 0;
  TOwner o = kOwn;
  const auto mark = [&](bool hit, TOwner who) {
    if (!hit) return;
    ++*owners;
    o = who;
  };
  mark(c.XspKind(i) >= 0, kXsp);
  // The bound comes first because the slot table may be shorter than the parameter list; an index
  // past its end counts as not in the chain.
  mark(i < static_cast<int32_t>(c.ParamToChainSlot.size()) && c.ParamToChainSlot[static_cast<size_t>(i)] >= 0, kChain);
  mark(c.SeqKindOf(i) >= 0, kSeq);
  mark(c.ParamKind(i) >= 0, kSeq64);
  // The empty name alone separates kNone from kOwn. Index 168, "Reserved1", has no control but
  // does have a name, so it counts as kOwn.
  if (*owners == 0 && c.Descriptor(i).ShortName.empty()) o = kNone;
  return o;
}

// Walks a hand-written map of the whole index space and compares it with what the layers report.
// Both ends of a row are inclusive, and each row starts one past the end of the row before. Moving
// a layer by a single index fails at the borders of its range, and the message gives the index.
TEST_F(UniversalCard, EveryIndexIsDeclaredByTheLayerThatOwnsItsRange) {
  struct TRange {
    int32_t First, Last;
    TOwner Owner;
  };
  static const TRange kRanges[] = {
      {0, 9, kOwn},          {10, 53, kXsp},        {54, 133, kOwn},       {134, 150, kXsp},
      {151, 6283, kOwn},     {6284, 6284, kNone},   {6285, 6476, kOwn},    {6477, 6715, kXsp},
      {6716, 6853, kSeq},    {6854, 7145, kChain},  {7146, 7147, kXsp},    {7148, 7167, kSeq},
      {7168, 7178, kChain},  {7179, 8028, kXsp},    {8029, 8040, kChain},  {8041, 8043, kXsp},
      {8044, 8045, kChain},  {8046, 8053, kXsp},    {8054, 8058, kOwn},    {8059, 8086, kNone},
      {8087, 10049, kSeq64},
  };
  int32_t covered = 0;
  // covered grows once for each index visited, so at the end it is the sum of the row lengths. A
  // row left out or cut short shows up there even when every visited index is right.
  for (const TRange& r : kRanges)
    for (int32_t i = r.First; i <= r.Last; ++i, ++covered) {
      int32_t owners = 0;
      EXPECT_EQ(OwnerOf(*Card, i, &owners), r.Owner) << i;
      EXPECT_LE(owners, 1) << i;
      // Unowned indices must have no control, while every other index must at least have a name.
      if (r.Owner == kNone) {
        EXPECT_EQ(D(i).ControlKind, -1) << i;
      } else {
        EXPECT_FALSE(D(i).ShortName.empty()) << i;
      }
    }
  EXPECT_EQ(covered, 10050);
  // The three layer parameters the card declares again keep the layer's kind.
  EXPECT_EQ(D(15).ShortName, "Glide Time");
  EXPECT_EQ(D(19).ShortName, "ENV1 Sustain");
  EXPECT_EQ(D(23).ShortName, "Env1ScaleBy");
  EXPECT_EQ(Card->XspKind(23), xsp::kEnv1ScaleBy);
}

// Compares oscillators 2 to 8 with oscillator 1, field by field. OscParamIndex(n, local) moves a
// local index by 759 per oscillator: local 176 of oscillator 3 is 176 + 1518 = 1694. A field that
// may differ between blocks is left out below by its local index or by its page.
TEST_F(UniversalCard, TheEightBlocksAreOneTableMoved) {
  for (int32_t n = 2; n <= kOscCount; ++n)
    for (int32_t local = kOscBlockFirst; local <= kOscBlockLast; ++local) {
      const TParamDescriptor& a = D(local);
      const TParamDescriptor& b = D(OscParamIndex(n, local));
      const TOscParam expected = UniversalOscParam(n, local);
      SCOPED_TRACE(std::to_string(n) + " " + std::to_string(local));
      EXPECT_EQ(b.ShortName, expected.ShortName);
      EXPECT_EQ(b.Kind, a.Kind);
      EXPECT_EQ(b.MinValue, a.MinValue);
      EXPECT_EQ(b.MaxValue, a.MaxValue);
      EXPECT_EQ(b.Step, a.Step);
      EXPECT_EQ(b.Flags, a.Flags);
      EXPECT_EQ(b.ControlKind, a.ControlKind);
      EXPECT_EQ(b.Top, a.Top);
      EXPECT_EQ(b.StyleIndex, a.StyleIndex);
      // Local 176 is the "Enabled" switch: on by default for oscillator 1 and off for the others.
      // The two checks after the loop cover it.
      if (local != 176) {
        EXPECT_FLOAT_EQ(b.DefaultNorm, a.DefaultNorm);
      }
      if (local != 194 && local != 261 && local != 262) {
        EXPECT_EQ(b.Description, a.Description);
      }
      // All oscillators share the one mixer page, side by side in columns 48 apart. "Enabled" is
      // at 64 for oscillator 1 and at 64 + 2 * 48 = 160 for oscillator 3. Captions aren't compared
      // here because they can carry the oscillator's number.
      if (a.Page == kPageOscMix) {
        EXPECT_EQ(b.Page, kPageOscMix);
        EXPECT_EQ(b.Left, a.Left + 48 * (n - 1));
      } else {
        EXPECT_EQ(b.Left, a.Left);
        EXPECT_EQ(b.Caption, a.Caption);
        // A negative page means the parameter is on no page, so it must not be moved by the page
        // stride. On the other pages a control keeps its place, and only the page id changes with
        // the oscillator.
        if (a.Page >= 0) {
          EXPECT_EQ(b.Page, a.Page + kOscPageStride * (n - 1));
        }
      }
    }
  EXPECT_FLOAT_EQ(D(176).DefaultNorm, 1.0f);
  for (int32_t n = 2; n <= kOscCount; ++n) EXPECT_FLOAT_EQ(D(OscParamIndex(n, 176)).DefaultNorm, 0.0f) << n;
}

// Checks every descriptor against the longest name, description and caption allowed, and its
// default against 0..1. A parameter with no control needs no valid page, so the loop skips the
// page test for it.
TEST_F(UniversalCard, NamesDescriptionsCaptionsAndPagesStayInTheirBounds) {
  for (int32_t i = 0; i < Card->ParamCount(); ++i) {
    const TParamDescriptor& d = D(i);
    EXPECT_LE(d.ShortName.size(), 24u) << i;
    EXPECT_LE(d.Description.size(), 96u) << i;
    EXPECT_LE(d.Caption.size(), 32u) << i;
    EXPECT_GE(d.DefaultNorm, 0.0f) << i;
    EXPECT_LE(d.DefaultNorm, 1.0f) << i;
    if (d.ControlKind < 0) continue;
    int32_t owners = 0;
    // Only the card's own parameters from 10 on may use the card's page ids. The first ten and
    // those of the layers must stay below kCardPageFirst, or they would land on a card page.
    if (OwnerOf(*Card, i, &owners) == kOwn && i >= 10)
      EXPECT_TRUE(IsPageId(d.Page)) << i << " page " << d.Page;
    else
      EXPECT_LT(d.Page, kCardPageFirst) << i;
  }
}

// DefaultNorm must be (default - min) / (max - min) in the declared range. Index 89 with default 8
// in 4..16 gives 4 / 12 = 0.333, and index 6250 with -1000 in -1502..1502 gives 502 / 3004 =
// 0.167.
TEST_F(UniversalCard, NormalisedDefaultsFollowTheDeclaredRanges) {
  struct TCase {
    int32_t Index;
    double Default, Min, Max;
  };
  static const TCase kCases[] = {
      {15, -13160, -13160, 12000}, {19, 127, 0, 127},     {23, 1, 0, 9},          {54, 1, 0, 8},
      {89, 8, 4, 16},              {103, 1000, 0, 1000},  {101, 0, 0, 1000},      {6249, 1, 0, 2048},
      {6250, -1000, -1502, 1502},  {6274, 1000, -2000, 2000}, {6287, 0, -1502, 1502}, {8054, 0, 0, 1502},
      {173, 10, 0, 16},            {7180, 500, 0, 1000},  {6583, 0, 0, 1},        {14, 12, 1, 64},
  };
  for (const TCase& c : kCases) {
    EXPECT_FLOAT_EQ(D(c.Index).DefaultNorm, static_cast<float>((c.Default - c.Min) / (c.Max - c.Min))) << c.Index;
    EXPECT_FLOAT_EQ(D(c.Index).MinValue, static_cast<float>(c.Min)) << c.Index;
    EXPECT_FLOAT_EQ(D(c.Index).MaxValue, static_cast<float>(c.Max)) << c.Index;
  }
  // The float-form rows take their default against the float range.
  for (int32_t local : {180, 181, 182, 187, 189, 190, 191, 192}) {
    const TOscRow* r = UniversalOscRowAt(local);
    // Locals with no row or no float form are passed over, so this loop tests only the rows that
    // have a second, float range.
    if (!r || r->FloatForm == kFloatFormNone) continue;
    EXPECT_FLOAT_EQ(D(local).DefaultNorm, (r->Default - r->FloatMin) / (r->FloatMax - r->FloatMin)) << local;
  }
}

TEST_F(UniversalCard, GlobalAndCrossModulationCases) {
  struct TCase {
    int32_t Index;
    const char* Name;
    int32_t Control, Page, Top, Left;
    const char* Caption;
  };
  // The matrix cells form a grid: 15 down per modulator and 49 across per carrier, starting at top
  // 38, left 170. "Synch 8->8" is therefore at 38 + 7 * 15 = 143 and 170 + 7 * 49 = 513. The
  // modulator runs fastest in the index: "RM 1->2" is 6357, eight after "RM 1->1".
  static const TCase kCases[] = {
      {933, "Osc2 Volume", -2, -2, -2, -2, nullptr},
      {6287, "FM 3->1", 23, kPageFM, 68, 170, "3"},
      {6285, "FM 1->1", 23, kPageFM, 38, 170, "1"},
      {6350, "RM 2->1", 23, kPageRM, 53, 170, "2"},
      {6357, "RM 1->2", 23, kPageRM, 38, 219, "2"},
      {6476, "Synch 8->8", 23, kPageSynch, 143, 513, ""},
      {1694, "Osc3 Enabled", 25, kPageOscMix, 16, 160, "3"},
      {6277, "RM Clip", 23, kPageRM, 146, 66, "Clip"},
      {6278, "RM Clip To", 23, kPageRM, 130, 66, "ClipTo"},
      {6249, "Amp Track Src", 25, kPageTracking, 20, 60, "Amp Trk"},
      {56, "Flt3 Type", 25, kPageFlt3L, 5, 152, "Type"},
      {64, "Flt3R C", 1, kPageFlt3R, 45, 14, "Cutoff"},
      {69, "Flt4 Channel Mode", 25, kPageVoiceFilters, 4, 250, "Flt4 Channel Mode"},
      {104, "FFT Base", 1, kPageFftRight, 62, 270, "Range"},
      {114, "FFT Band5R", 1, kPageFftRight, 122, 220, "EQ5"},
      {133, "PitchShift ShiftFrq R", 1, kPagePitchShiftRight, 40, 158, "ShiftSpd"},
      {156, " Dist Clip", 1, kPageVoiceDistortion, 45, 184, "Clip"},
      {168, "Reserved1", -1, -1, -1, -1, ""},
      {8058, "MPEcMDW", 23, kPageOscMix, 93, 640, "MPEcMDW"},
  };
  for (const TCase& c : kCases) {
    const TParamDescriptor& d = D(c.Index);
    EXPECT_EQ(d.ShortName, c.Name) << c.Index;
    // A control of -2 marks a row that checks the name only. Leaving here also keeps its null
    // caption out of the string comparison below, which must not get a null pointer.
    if (c.Control == -2) continue;
    EXPECT_EQ(d.ControlKind, c.Control) << c.Index;
    EXPECT_EQ(d.Page, c.Page) << c.Index;
    EXPECT_EQ(d.Top, c.Top) << c.Index;
    EXPECT_EQ(d.Left, c.Left) << c.Index;
    EXPECT_EQ(d.Caption, c.Caption) << c.Index;
  }
  EXPECT_EQ(D(6350).Description, "RM Modulation of 2->1");
  EXPECT_EQ(D(6290).GuiFlags, 34u);  // carrier 1's row label
  EXPECT_EQ(D(6293).GuiFlags, 0u);   // a column label
  // The last index of the eight blocks is 174 + 8 * 759 - 1 = 6245. Past it the answer is 0, "no
  // oscillator".
  EXPECT_EQ(OscOfIndex(6245), 8);
  EXPECT_EQ(OscOfIndex(6246), 0);
  // "Tune Diatonic" is the one switch of kind 24.
  int32_t switches = 0;
  // The count and the local index together prove one such switch per oscillator; either check
  // alone would accept a duplicate or a stray one.
  for (int32_t i = 0; i < Card->ParamCount(); ++i)
    if (D(i).ControlKind == 24) {
      ++switches;
      EXPECT_EQ(OscLocalOfIndex(i), 179) << i;
    }
  EXPECT_EQ(switches, kOscCount);
  EXPECT_EQ(D(OscParamIndex(4, 507)).Kind, 5);
  // The name ends in mid-word because it fills the limit of 24 characters exactly.
  EXPECT_EQ(D(620).ShortName, "Osc1 PAM Update frequenc");
  EXPECT_EQ(D(OscParamIndex(5, 174)).Left, 256);
  EXPECT_EQ(D(OscParamIndex(5, 174)).Caption, "");
}

TEST_F(UniversalCard, TheLayersLandWhereTheCardPlacesThem) {
  EXPECT_EQ(Card->XspParam(xsp::kEnv1Attack), 17);
  EXPECT_EQ(Card->XspParam(xsp::kMatrix2), 6583);
  EXPECT_EQ(Card->XspParam(xsp::kEnv2Delay), 25);
  EXPECT_EQ(Card->XspParam(xsp::kXnn), 8046);
  EXPECT_EQ(Card->XspParam(xsp::kVoiceEnv), 7224);
  // The last modulation envelope entry, 7988, must end right before "Map1 Src" at 7989.
  EXPECT_EQ(Card->XspParam(xsp::kModEnv + xsp::kModEnvs * xsp::kEnvEntries - 1), 7988);
  EXPECT_EQ(D(7180).ShortName, "X1");
  EXPECT_EQ(D(7205).ShortName, "ADY1");
  EXPECT_EQ(D(7224).ShortName, "VEnv1 On");
  EXPECT_EQ(D(7226).ShortName, "VEnv1 Attack");
  EXPECT_EQ(D(7989).ShortName, "Map1 Src");
  EXPECT_EQ(D(8053).ShortName, "LegatoMode");
  // The four sequencers follow each other 369 indices apart, and the last one ends the list: 9681
  // + 369 - 1 = 10049.
  const int32_t starts[] = {8574, 8943, 9312, 9681};
  for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(Card->KindParam(stepseq::kMarpKinds + stepseq::kSeq64Kinds * s), starts[s]);
  EXPECT_EQ(Card->KindParam(stepseq::kMarpKinds + 4 * stepseq::kSeq64Kinds - 1), 10049);
  EXPECT_EQ(Card->ChainParam(0), 6854);

  // A second layout pass changes nothing.
  auto c = NewCard();
  std::vector<int32_t> before(10050);
  // Packs two facts into one number: the layer kind times 4, plus 1 if a gate sequencer owns the
  // index. A kind of -1 gives -4 or -3, so no two cases share a value.
  for (int32_t i = 0; i < 10050; ++i) before[static_cast<size_t>(i)] = c->XspKind(i) * 4 + (c->SeqKindOf(i) >= 0);
  // Runs on a separate card, because a pass that did move something would spoil the shared one.
  c->AssignParamIndices();
  for (int32_t i = 0; i < 10050; ++i)
    EXPECT_EQ(c->XspKind(i) * 4 + (c->SeqKindOf(i) >= 0), before[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(c->ChainParam(0), 6854);
}

// Index 89 shows a power of two: 4 gives "16" and 12 gives "4096". Index 198 reads "Off" at -37,
// one below its lowest number, -36. A value past the end of a name list gives an empty text, as
// with 130 at 2 and 236 at 13.
TEST_F(UniversalCard, ValueTexts) {
  struct TCase {
    int32_t Index;
    double Value;
    const char* Text;
  };
  static const TCase kCases[] = {
      {1876, 8, "Samplerbank"},  {358, 0, "X-Static"},  {126, 2, "EvenChn"},   {130, 2, ""},
      {130, 1, "OddChn"},        {54, 0, "Left/Right"}, {84, 1, "Left"},        {152, 4, "Dist4"},
      {6270, 3, "*Signed"},      {6273, 2, "x*(x*y)"},  {6281, 1, "x*Abs(x)"},  {6281, 2, ""},
      {198, -37, "Off"},         {198, -36, "-36"},     {200 + 759, -37, "Off"}, {390, 0, "1st"},
      {401, 11, "12th"},         {236, 12, "12"},       {236, 13, ""},          {620, 0, "Static"},
      {620, 5, "5"},             {365, 128, "Percussion"}, {89, 4, "16"},        {89, 11, "2048"},
      {89, 12, "4096"},          {90, 16, "4096"},      {6249, 1, "KeyScale"},  {6249, 0, "None"},
      {6249, 2, "Velocity"},     {623 + 759 * 7, 7, "All"}, {725, 3, "Saw"},
  };
  for (const TCase& c : kCases) EXPECT_EQ(Text(c.Index, c.Value), c.Text) << c.Index << " = " << c.Value;
  EXPECT_EQ(Text(386, 60), NoteNumberToName(60));
  // The layer's own route (by display kind) gives the same texts.
  EXPECT_EQ(Card->ParamValueText(6517, 1), "LFO1");  // a "VMod" source keeps the layer's numbering
  std::string t;
  Card->GetParamDisplay(0, 77, 64, t);  // a controller nothing listens to
  EXPECT_EQ(t, "---");
}

// " Bank" and " Patch" name the card's bank: a small bank with a melodic and a
// percussion preset under the same program number.
TEST_F(UniversalCard, BankAndPatchTextsNameTheCardsBank) {
  // The engine is program-wide and another test may have made it already. It must exist before the
  // card is made, since the card's Engine is checked right after, and only the test that made it
  // frees it.
  const bool made = ProgramSamplerEngine() == nullptr;
  if (made) InitSamplerEngine();
  auto c = NewCard();
  ASSERT_NE(c->Engine, nullptr);
  auto bank = std::make_unique<TSamplerBank>();
  bank->SetDefaults();
  bank->SetBankNumber(16377);
  const auto add = [&](int16_t midiBank, uint16_t program, const char* name) {
    TSBPreset* p = bank->Presets.Add();
    p->MidiBank = midiBank;
    p->Program = program;
    p->Name = name;
  };
  add(0, 2, "Grand");
  add(128, 2, "Kit Two");
  add(0, 5, "Empty");
  bank->Changed();
  c->Engine->Banks.InstallBank(std::move(bank));
  // The card finds the bank by its number, so this must equal the number set on the bank above.
  c->LoadedBank = 16377;
  const int32_t bankParam = OscParamIndex(2, 365), patchParam = OscParamIndex(2, 366);
  std::string t;
  // The patch text depends on the bank parameter's current value, so that is set first: program 2
  // reads "Kit Two" under 128 and "Grand" under 0.
  c->SetParamValue(bankParam, 128);
  c->GetParamDisplay(2, bankParam, 128, t);
  EXPECT_EQ(t, "Percussion");
  c->GetParamDisplay(2, patchParam, 2, t);
  EXPECT_EQ(t, "Kit Two");
  c->SetParamValue(bankParam, 0);
  c->GetParamDisplay(2, patchParam, 2, t);
  EXPECT_EQ(t, "Grand");
  c->GetParamDisplay(2, patchParam, 5, t);
  EXPECT_EQ(t, "");  // a preset named "Empty"
  // The order matters: the bank is removed through the card's engine pointer, then the card goes,
  // and the engine goes last.
  c->Engine->Banks.DeleteBankById(16377);
  c.reset();
  if (made) FreeSamplerEngine();
}

TEST_F(UniversalCard, ANewCardStaysAudibleAcrossKeysAndVelocities) {
  auto c = NewCard();
  for (int32_t velocity : {1, 64, 127})
    for (int32_t key : {24, 60, 108})
      EXPECT_GT(c->AmpTrackFactor(key, velocity), 0.1) << key << " " << velocity;
}

TEST_F(UniversalCard, TheDefaultBankCannotBeCleared) {
  HeadlessUiServices ui;
  InstallUiServices(&ui);
  auto c = NewCard();
  c->ClearLoadedBank();
  // Uninstalled before the checks, because ui lives on this stack frame and a failing ASSERT
  // returns at once, which would leave the program pointing at a dead object.
  InstallUiServices(nullptr);
  ASSERT_EQ(ui.Texts(HeadlessUiServices::TCallKind::Info).size(), 1u);
  EXPECT_EQ(ui.Texts(HeadlessUiServices::TCallKind::Info)[0], "Cannot clear default bank.");
  EXPECT_EQ(ui.Count(HeadlessUiServices::TCallKind::Confirm), 0u);
  EXPECT_EQ(c->LoadedBank, 0);
}

std::vector<uint8_t> StreamBytes(TMemoryStream& s) { return s.Bytes(); }

// Fills 128 * 10050 values from a fixed seed, saves, loads into a new card and saves again. The
// seed makes a failure repeatable.
TEST_F(UniversalCard, ABankOf128ProgramsWithEveryValueChangedComesBackByteForByte) {
  auto a = NewCard();
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int32_t p = 0; p < 128; ++p) {
    a->Programs[static_cast<size_t>(p)].Name = "Program " + std::to_string(p);
    for (int32_t i = 0; i < 10050; ++i) {
      const TParamDescriptor& d = a->Descriptor(i);
      a->SetProgramParamValue(p, i, d.MinValue + u(rng) * (d.MaxValue - d.MinValue));
    }
  }
  TMemoryStream bank;
  a->SaveBank(bank);
  auto b = NewCard();
  bank.SetPosition(0);
  b->LoadBank(bank);
  TMemoryStream again;
  b->SaveBank(again);
  EXPECT_EQ(StreamBytes(bank), StreamBytes(again));
  // Equal bytes alone would also result if both saves dropped the same value, so some values are
  // compared directly. The indices include both ends of the oscillator blocks and of the 64-step
  // layer.
  for (int32_t p : {0, 77, 127})
    for (int32_t i : {0, 174, 6245, 6583, 7224, 8053, 8087, 10049})
      EXPECT_EQ(b->GetProgramParamNormalized(p, i), a->GetProgramParamNormalized(p, i)) << p << " " << i;
}

}  // namespace
