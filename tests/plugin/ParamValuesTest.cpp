/*
 * Declares parameters in descriptors, reads and writes them through test cards, and follows the
 * descriptor table that cards with the same key share. A value is kept as a normalized position:
 * setters clamp it, readers scale it back to the declared range, and a rejected write leaves the
 * card's CtrlCalls log empty, which is why tests clear that log first. Global parameters have one
 * value for all programs, others one per program. A manager finds the tables by key and counts
 * their users, so a test has to mind which cards are alive.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <cmath>
#include <limits>

#include "TestCard.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamsInfoManager.h"

namespace {

// Ordered comparisons with NaN are false, so a clamp made of them can let it pass.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ParamDescriptorTest, DeclarationCases) {
  struct TCase {
    const char* Name;
    std::function<void(TParamDescriptor&)> Declare;
    float Min, Max, DefaultNorm, Step;
    uint8_t Legacy;
  };
  // The default is stored as a position: 64 in -127 to 127 gives (64 + 127) / 254 = 191 / 254. In
  // the gain row the float limits win over the integer ones, so 1000 is divided by 1502 and not by
  // 2000. The zero-width rows would divide 0 by 0; the position must come out as 0, not NaN.
  const TCase cases[] = {
      {"integer 1..1000", [](TParamDescriptor& d) { DeclareParam(59, d, "Q", 0, 1, 1, 1000, "q"); }, 1, 1000, 0, 1, 0},
      {"default 64 in -127..127", [](TParamDescriptor& d) { DeclareParam(10, d, "B", 0, 64, -127, 127, ""); }, -127,
       127, 191.0f / 254.0f, 1, 0},
      {"stepped", [](TParamDescriptor& d) { DeclareParamStepped(10, d, "S", 0, 5, 0, 10, 0.5f, ""); }, 0, 10, 0.5f,
       0.5f, 0},
      {"float master gain", [](TParamDescriptor& d) {
         DeclareParamFloat(75, d, "Gain", 0, 1000, 0, 2000, 0.0f, 1502.0f, 1.0f, 3, "");
       }, 0, 1502, 1000.0f / 1502.0f, 1, 3},
      {"zero-width integer range", [](TParamDescriptor& d) { DeclareParam(59, d, "Z", 0, 3, 3, 3, ""); }, 3, 3, 0, 1,
       0},
      {"zero-width float range", [](TParamDescriptor& d) {
         DeclareParamFloat(59, d, "Z", 0, 2, 0, 0, 2.0f, 2.0f, 1.0f, 0, "");
       }, 2, 2, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TParamDescriptor d;
    ClearParamDescriptor(d);
    c.Declare(d);
    EXPECT_EQ(d.MinValue, c.Min);
    EXPECT_EQ(d.MaxValue, c.Max);
    EXPECT_FLOAT_EQ(d.DefaultNorm, c.DefaultNorm);
    EXPECT_FALSE(std::isnan(d.DefaultNorm));
    EXPECT_EQ(d.Step, c.Step);
    EXPECT_EQ(d.Scale, 1.0f);
    EXPECT_EQ(d.LegacyConversion, c.Legacy);
  }
}

TEST(ParamDescriptorTest, ControlSideAndValueSideStayApart) {
  TParamDescriptor d;
  ClearParamDescriptor(d);
  PlaceControl(d, 1, 0, 10, 20, 2, std::string(40, 'c'), 0x06);
  DeclareParam(59, d, std::string(30, 'n'), 1, 0, 0, 10, std::string(100, 'd'));
  EXPECT_EQ(d.ControlKind, 1);
  EXPECT_EQ(d.Left, 10);
  EXPECT_EQ(d.Top, 20);
  EXPECT_EQ(d.Caption.size(), 32u);
  EXPECT_EQ(d.ShortName.size(), 24u);
  EXPECT_EQ(d.Description.size(), 96u);
  EXPECT_EQ(HorizontalAlignment(d.GuiFlags), THorzAlign::Left);
  // Placing a control again must leave the declared value range alone, just as DeclareParam above
  // kept the kind and place of the control.
  const float before = d.MaxValue;
  PlaceControl(d, 4, 1, 0, 0, 0, "x", 0x80);
  EXPECT_EQ(d.MaxValue, before);
  EXPECT_FALSE(ShowsValueText(d.GuiFlags));
  for (int kind : {2, 3, 5, 99, -1}) {
    d.ControlKind = kind;
    EXPECT_EQ(ControlClassOf(d, 4), TControlClass::None) << kind;
  }
  d.ControlKind = 1;
  d.Page = -1;
  EXPECT_EQ(ControlClassOf(d, 4), TControlClass::None);
  d.Page = 4;
  EXPECT_EQ(ControlClassOf(d, 4), TControlClass::None);
  d.Page = 3;
  EXPECT_EQ(ControlClassOf(d, 4), TControlClass::Fader);
}

TEST(ParamDescriptorTest, ValueListsAndPlaceholderNames) {
  // Entries are spread evenly over 0 to 1: of five, position 0.6 falls at 0.6 * 4 = 2.4 and marks
  // entry 2, and entry 3 sits at 3 / 4. A single entry would divide by 0 and is placed at 0.
  EXPECT_EQ(ValueListMarkedEntry(5, 0.6), 2);
  EXPECT_DOUBLE_EQ(ValueListChoice(5, 3), 0.75);
  EXPECT_DOUBLE_EQ(ValueListChoice(1, 0), 0.0);
  std::vector<std::string> list = {"a", "b", "c"};
  FillPlaceholderProgramNames(&list);
  ASSERT_EQ(list.size(), 131u);
  EXPECT_EQ(list.back(), "127-empty");
  FillPlaceholderProgramNames(nullptr);
}

TEST(ParamValuesTest, NewCardHasTheStandardParameters) {
  TTestCard instrument(kCategoryInstrument);
  EXPECT_EQ(instrument.ParamCount(), TTestCard::kParamCount);
  EXPECT_EQ(instrument.GetParamInt(0), 90);
  EXPECT_FLOAT_EQ(instrument.GetParamNormalized(1), 0.5f);
  for (int i : {2, 3, 4}) EXPECT_EQ(instrument.GetParamInt(i), 0);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(instrument.Descriptor(i).IsGlobal) << i;
  // The instrument has to be checked before the effect is built, because that rewrites the shared
  // entry and turns this -1 into 23.
  EXPECT_EQ(instrument.Descriptor(4).ControlKind, -1);
  EXPECT_EQ(instrument.Descriptor(0).Caption, "VOL");
  TTestCard effect(kCategoryEffect, 2);
  // The two share one table: the effect declared last.
  EXPECT_EQ(effect.Descriptor(4).ControlKind, 23);
  EXPECT_EQ(effect.Descriptor(4).Left, 208);
}

TEST(ParamValuesTest, ValueLaws) {
  TTestCard card;
  card.SetParamNormalized(TTestCard::kCutoff, 0.5);
  EXPECT_FLOAT_EQ(card.GetParamValue(TTestCard::kCutoff), 63.5f);
  EXPECT_EQ(card.GetParamInt(TTestCard::kCutoff), 64);  // ties to even
  card.SetParamNormalized(TTestCard::kCutoff, 0.496063);
  EXPECT_EQ(card.GetParamInt(TTestCard::kCutoff), 63);
  card.SetParamValue(TTestCard::kCutoff, 500);
  EXPECT_EQ(card.GetParamNormalized(TTestCard::kCutoff), 1.0f);
  card.SetParamNormalized(TTestCard::kCutoff, -0.2);
  EXPECT_EQ(card.GetParamNormalized(TTestCard::kCutoff), 0.0f);
  card.CtrlCalls.clear();
  card.SetParamNormalized(card.ParamCount(), 0.5);
  EXPECT_TRUE(card.CtrlCalls.empty());
}

TEST(ParamValuesTest, GlobalParametersLiveOutsideThePrograms) {
  TTestCard card;
  card.ProgramCount = 4;
  card.SetProgramCount(true);
  card.SetParamNormalized(0, 0.25);
  card.SetParamNormalized(TTestCard::kCutoff, 0.75);
  card.SetProgram(2);
  EXPECT_FLOAT_EQ(card.GetParamNormalized(0), 0.25f);
  EXPECT_FLOAT_EQ(card.GetParamNormalized(TTestCard::kCutoff), 64.0f / 127.0f);
  for (int p = 0; p < 4; ++p) EXPECT_FLOAT_EQ(card.GetProgramParamNormalized(p, 0), 0.25f);
  // A current program outside the table reads 0 and stores nothing.
  card.CurrentProgram = 9;
  EXPECT_EQ(card.GetParamNormalized(TTestCard::kCutoff), 0.0f);
  card.CtrlCalls.clear();
  card.SetParamNormalized(TTestCard::kCutoff, 0.3);
  EXPECT_TRUE(card.CtrlCalls.empty());
}

TEST(ParamValuesTest, MillisecondsToSamples) {
  TTestCard card;
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, 44);
  card.SetRateContext(&ctx);
  card.SetParamValue(TTestCard::kCutoff, 10);
  // The count uses 44 whole samples per millisecond, not 44.1, so 10 ms give 440. With sync on,
  // the tempo factor comes in as well: 10 * 5 * 44 = 2200.
  EXPECT_EQ(card.ParamMsToSamples(TTestCard::kCutoff, 2), 440);
  card.SetParamValue(2, 1);  // Mute reads 1: the sync switch
  card.TempoFactor = 5.0;
  EXPECT_EQ(card.ParamMsToSamples(TTestCard::kCutoff, 2), 2200);
  // ctx was declared after card and is destroyed first, so the card must not be left with its
  // address.
  card.SetRateContext(CardRateContext);
}

TEST(ParamValuesTest, RefreshNeverTouchesMuteAndSolo) {
  TTestCard card;
  card.CtrlCalls.clear();
  card.RefreshAllParams();
  // Without a recorded call the loop below would pass without checking anything.
  EXPECT_FALSE(card.CtrlCalls.empty());
  for (int32_t i : card.CtrlCalls) EXPECT_TRUE(i != 2 && i != 3) << i;
  TDSPBasePlugin plain;
  EXPECT_EQ(plain.GetInputName(2, 5), "Input 2:5");
}

// Wild indices, a program change past the table, NaN and zero-width ranges
// change nothing and read nothing outside the tables.
TEST(ParamValuesTest, HostileValuesChangeNothing) {
  TTestCard card;
  card.ProgramCount = 8;
  card.SetProgramCount(true);
  const float cutoff = card.GetParamNormalized(TTestCard::kCutoff);
  const int16_t program = card.CurrentProgram;
  card.CtrlCalls.clear();
  // Besides the first index past either end, these are values that break index arithmetic: cut to
  // 16 bits, 1 << 30 reads as 0 and would pass for the first program.
  for (int32_t i : {-1, TTestCard::kParamCount, 1 << 30, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(card.GetParamValue(i), 0.0f);
    EXPECT_EQ(card.GetParamInt(i), 0);
    EXPECT_EQ(card.GetParamNormalized(i), 0.0f);
    EXPECT_EQ(card.GetParamKind(i), 0);
    EXPECT_EQ(card.GetProgramParamNormalized(0, i), 0.0f);
    card.SetParamValue(i, 1);
    card.SetParamNormalized(i, 1);
    card.SetProgramParamValue(0, i, 1);
    card.AddToProgramParam(0, i, 1);
    card.SetProgram(i);
  }
  for (int32_t p : {-1, 8, 200, INT_MAX}) {
    EXPECT_EQ(card.GetProgramParamNormalized(p, TTestCard::kCutoff), 0.0f);
    card.SetProgramParamValue(p, TTestCard::kCutoff, 3);
  }
  EXPECT_TRUE(card.CtrlCalls.empty());
  // A program change to 200 from MIDI.
  card.MidiIn(Ev(192, 0, 200));
  // Running a block gives the card the chance to act on the event; without it the check below
  // could pass untested.
  RunBlock(card);
  EXPECT_EQ(card.CurrentProgram, program);
  card.SetParamNormalized(TTestCard::kCutoff, kNaN);
  card.SetParamValue(TTestCard::kCutoff, kNaN);
  card.SetProgramParamValue(0, TTestCard::kCutoff, kNaN);
  EXPECT_EQ(card.GetParamNormalized(TTestCard::kCutoff), cutoff);
  EXPECT_EQ(card.GetProgramParamNormalized(0, TTestCard::kCutoff), cutoff);
  // A zero-width range stores position 0.
  card.SetParamValue(TTestCard::kFlat, 5);
  EXPECT_EQ(card.GetParamNormalized(TTestCard::kFlat), 0.0f);
  EXPECT_EQ(card.GetParamValue(TTestCard::kFlat), 5.0f);
  card.SetParamValue(TTestCard::kFlat, 9);
  EXPECT_FALSE(std::isnan(card.GetParamNormalized(TTestCard::kFlat)));
}

TEST(ParamsInfoManagerTest, TwoCardsShareOneTableThroughResizeAndDestruction) {
  // The probe is destroyed before the caller gets the key, so its table is released again and the
  // lookup after this finds nothing.
  const std::string key = [] {
    TTestCard probe;
    return probe.TableKey;
  }();
  EXPECT_EQ(ParamsInfoManager().IndexOf(key), -1);
  auto first = std::make_unique<TTestCard>(kCategoryEffect, 1);
  auto second = std::make_unique<TTestCard>(kCategoryEffect, 2);
  ASSERT_EQ(first->SharedTable(), second->SharedTable());
  EXPECT_EQ(first->SharedTable()->UserCount, 2);
  // The second grows the shared table: the first still reads through the item.
  second->SetParameterCount(200);
  second->SetParamInfoCount(200);
  EXPECT_EQ(first->SharedTable()->Count(), 200);
  // Growing may move the entries, so a reference to a descriptor must not be kept across a resize.
  EXPECT_EQ(first->Descriptor(TTestCard::kCutoff).ShortName, "Cutoff");
  first.reset();
  EXPECT_EQ(second->Descriptor(TTestCard::kCutoff).ShortName, "Cutoff");
  EXPECT_EQ(second->SharedTable()->UserCount, 1);
  second.reset();
  EXPECT_EQ(ParamsInfoManager().IndexOf(key), -1);
}

TEST(ParamsInfoManagerTest, UsersAndClear) {
  TParamsInfoManager m;
  TParamsInfoManItem* a = m.Acquire("k", 3, true);
  // Passing false looks the table up without counting a user, so the count stays 1; the two calls
  // with true after it make 3.
  EXPECT_EQ(m.Acquire("k", 3, false), a);
  EXPECT_EQ(a->UserCount, 1);
  m.Acquire("k", 3, true);
  m.Acquire("k", 3, true);
  EXPECT_EQ(a->UserCount, 3);
  EXPECT_EQ(m.Acquire("other", -5, true)->Count(), 0);
  // Clear drops tables even while users are counted, so the pointer taken above must not be used
  // after it.
  m.Clear();
  EXPECT_EQ(m.Count(), 0);
  m.Release("missing");
}

// A card declaring fewer entries leaves a shared table whole: the other card
// still reads its own entries; a card alone with its table sets its size.
TEST(ParamsInfoManagerTest, ASharedTableNeverShrinks) {
  TParamsInfoManager m;
  TParamsInfoManItem* a = m.Acquire("k", 4, true);
  // A text this long does not fit the inline buffer of common std::string implementations, so it
  // owns heap memory that a dropped entry would lose.
  a->Table[3].Caption = "a caption longer than a short string";
  m.Acquire("k", 2, true);
  ASSERT_EQ(a->Count(), 4);
  EXPECT_EQ(a->Table[3].Caption, "a caption longer than a short string");
  m.Acquire("k", 6, false);
  EXPECT_EQ(a->Count(), 6);
  // One of the two counted users leaves; with a single one left the next call may shrink the table
  // from 6 to 3.
  m.Release("k");
  m.Acquire("k", 3, false);
  EXPECT_EQ(a->Count(), 3);
}

}  // namespace
