/*
 * Checks what the controller lanes of a composed clip write, first case by case and then over
 * random settings. A row of the case table sets up a composer, one parameterized test runs it with
 * a fixed seed, and the row's check reads the resulting events. Another test hooks into the follow
 * copies and compares one part's events with those of the part after it. The property tests draw
 * settings from a seeded generator and check value ranges, note-off pairing and repeatability. In
 * the lane cases a step lasts 30 ticks, so 16 steps fill 480.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <type_traits>

#include "ClipCompositionTestSupport.h"

namespace {

// ---- lanes --------------------------------------------------------------------------------

struct TLaneCase {
  // Becomes the gtest parameter name, so it must be unique in the table and made of letters and
  // digits.
  const char* Name;
  std::function<void(TComposer&)> Setup;
  std::function<void(const std::vector<TEv>& events)> Check;
};

// Lane 1 of the first part: a controller lane drawing on every step.
TComposeLane& EachStepLane(TComposer& c, int kind = 3) {
  TComposeLane& l = c.Lane(0);
  l.CCKind = static_cast<uint8_t>(kind);
  l.CCNumber = 7;
  l.StepMode = 0;
  return l;
}

// A CCChance of 0 leaves just the centre value in the events. Lane(1) is copied after the centre
// is set, so both lanes share it and differ only in kind: 3 gives control changes, 1 gives pitch
// bends.
void CentreOnly(TComposer& c, int16_t centre) {
  EachStepLane(c).CCChance = 0;
  c.Lane(0).Center = centre;
  TComposeLane& bend = c.Lane(1);
  bend = c.Lane(0);
  bend.CCKind = 1;
}

// Expects one event per step from both lanes. A centre of 100 becomes 127 and 8191, but -100
// becomes 0 and -8192, as the bend range reaches one further below zero. A failed count leaves
// only this helper.
void ExpectValues(const std::vector<TEv>& events, int cc, int bend) {
  const auto ccs = OfType(events, midi::kControlChange), bends = OfType(events, midi::kPitchBend);
  ASSERT_EQ(ccs.size(), 16u);
  ASSERT_EQ(bends.size(), 16u);
  for (const TEv& e : ccs) EXPECT_EQ(e.Data2, cc);
  for (const TEv& e : bends) EXPECT_EQ(e.Data2, bend);
}

std::vector<int32_t> Times(const std::vector<TEv>& events) {
  std::vector<int32_t> t;
  for (const TEv& e : events) t.push_back(e.Time);
  return t;
}

// Steps of a groove: plain, tied, plain, plain (repeated over the 16 steps).
void TiedSecondStep(TComposer& c) {
  c.UseGroove = true;
  // The four items repeat, so steps 1, 5, 9 and 13 are ties, and the notes they prolong start at
  // ticks 0, 120, 240 and 360.
  c.Groove.Items = {GrooveItem(false, false, 0.5f, 0, 100), GrooveItem(false, true, 0.5f, 0, 100),
                    GrooveItem(false, false, 0.5f, 0, 100), GrooveItem(false, false, 0.5f, 0, 100)};
}

const TLaneCase kLaneCases[] = {
    {"CentreZeroWrites64AndBendZero", [](TComposer& c) { CentreOnly(c, 0); },
     [](const std::vector<TEv>& e) { ExpectValues(e, 64, 0); }},
    {"CentrePlus100Writes127And8191", [](TComposer& c) { CentreOnly(c, 100); },
     [](const std::vector<TEv>& e) { ExpectValues(e, 127, 8191); }},
    {"CentreMinus100Writes0AndMinus8192", [](TComposer& c) { CentreOnly(c, -100); },
     [](const std::vector<TEv>& e) { ExpectValues(e, 0, -8192); }},
    {"FixedWritesOneEventAtEachNoteStart", [](TComposer& c) { EachStepLane(c).CCMode = 1; },
     [](const std::vector<TEv>& e) {
       EXPECT_EQ(Times(OfType(e, midi::kControlChange)), Times(OfType(e, midi::kNoteOn)));
     }},
    {"PlusCurveOverThirtyTicksWritesAt0And4And8",
     [](TComposer& c) {
       c.Part().LenPercent = 100, c.Part().LenRange = 0, c.Part().AllowOverlap = true;
       TComposeLane& l = EachStepLane(c);
       // The expected times fit a curve over 30 percent of the note: 9 of its 30 ticks. Writes 4
       // ticks apart then land on 0, 4 and 8, and 12 is past the end.
       l.CCMode = 3, l.LenAmount = 30, l.LenRange = 0;
     },
     [](const std::vector<TEv>& e) {
       std::vector<int32_t> want;
       for (int32_t n = 0; n < 16; ++n)
         for (int32_t t : {0, 4, 8}) want.push_back(30 * n + t);
       EXPECT_EQ(Times(OfType(e, midi::kControlChange)), want);
     }},
    {"ControllerNumber300Writes127",
     [](TComposer& c) { EachStepLane(c).CCNumber = 300; },
     [](const std::vector<TEv>& e) {
       const auto cc = OfType(e, midi::kControlChange);
       // With an empty list the loop below would pass without checking a value.
       ASSERT_FALSE(cc.empty());
       for (const TEv& x : cc) EXPECT_EQ(x.Data1, 127);
     }},
    {"WholeNoteLaneWritesOverTiedNotes",
     [](TComposer& c) {
       TiedSecondStep(c);
       EachStepLane(c).StepMode = 1;
       c.Lane(0).CCMode = 1;
     },
     [](const std::vector<TEv>& e) {
       // Only the four tied notes get an event; the plain ones at 60, 90 and so on get none.
       EXPECT_EQ(Times(OfType(e, midi::kControlChange)), (std::vector<int32_t>{0, 120, 240, 360}));
     }},
    {"WholeNoteLaneIsQuietWithoutTiesOrRests",
     [](TComposer& c) {
       EachStepLane(c).StepMode = 1;
       c.Lane(0).CCMode = 1;
     },
     [](const std::vector<TEv>& e) { EXPECT_TRUE(OfType(e, midi::kControlChange).empty()); }},
    {"RestsWriteNothingWithoutAllowOffs",
     [](TComposer& c) {
       c.Part().OffChance = 100;
       EachStepLane(c);
     },
     [](const std::vector<TEv>& e) {
       EXPECT_TRUE(OfType(e, midi::kNoteOn).empty());
       EXPECT_TRUE(OfType(e, midi::kControlChange).empty());
     }},
    {"RestsWithAllowOffsWriteTheCentreAtEachStep",
     [](TComposer& c) {
       c.Part().OffChance = 100;
       // All steps are rests, so there is no note to draw a curve over. AllowOffs still makes the
       // lane write, and a centre of 0 comes out as 64.
       EachStepLane(c).AllowOffs = true;
     },
     [](const std::vector<TEv>& e) {
       const auto cc = OfType(e, midi::kControlChange);
       std::vector<int32_t> want;
       for (int32_t n = 0; n < 16; ++n) want.push_back(30 * n);
       EXPECT_EQ(Times(cc), want);
       for (const TEv& x : cc) EXPECT_EQ(x.Data2, 64);
     }},
};

class LaneCases : public ::testing::TestWithParam<TLaneCase> {};

TEST_P(LaneCases, WithAFixedSeed) {
  TComposer c;
  GetParam().Setup(c);
  GetParam().Check(c.Run(321));
}

INSTANTIATE_TEST_SUITE_P(Lanes, LaneCases, ::testing::ValuesIn(kLaneCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Two controller lanes (CC 1 and CC 74) followed by a second part: each event
// of the model step is copied once, to the same place in the following step.
TEST(LanesFollow, EachModelEventIsCopiedOncePerStep) {
  TComposer c;
  TComposePart& first = c.Part();
  first.OffChance = 30;  // rests: a whole-note pass and an each-step pass in one step
  for (int l = 0; l < 2; ++l) {
    TComposeLane& lane = c.Lane(l);
    lane.CCKind = 3, lane.CCNumber = l == 0 ? 1 : 74, lane.StepMode = 0, lane.CCChance = 100, lane.AllowOffs = true;
  }
  TComposePart& second = *c.Parts.AddPart();
  // Copies the first part's settings, lanes included, so the follower's own values must be set
  // after it.
  second.Assign(first);
  second.FollowChance = second.FollowCCChance = 100;
  second.FollowFromStep = 0;
  second.Lanes[0].CCKind = second.Lanes[1].CCKind = 0;  // only the copies write
  int copies = 0;
  c.Options.OnFollowCopy = [&](int32_t step, const TComposeOptions::TCopies& pairs) {
    ++copies;
    // The key holds time, type and controller number, so CC 1 and CC 74 on one tick count as two
    // events, while a copy made by both passes over a step is found.
    std::set<std::tuple<int32_t, int, int32_t>> seen;
    for (const auto& [source, copy] : pairs) {
      EXPECT_TRUE(seen.insert({copy->Time, copy->EventType, copy->Data1}).second) << "step " << step;
      EXPECT_EQ(copy->Time - source->Time, 480) << "the model step lies one part earlier";
    }
  };
  const auto cc = OfType(c.Run(55), midi::kControlChange);
  // Without this the checks inside the callback could pass by never running.
  EXPECT_GT(copies, 0);
  // Times are folded onto one part: a copy at 510 must match a model event at 30 with the same
  // controller and value. Multisets keep count, so a doubled or lost copy shows.
  std::multiset<std::tuple<int32_t, int32_t, int32_t>> model, copied;
  for (const TEv& e : cc) (e.Time < 480 ? model : copied).insert({e.Time % 480, e.Data1, e.Data2});
  EXPECT_EQ(copied, model);
}

// ---- properties over random settings and seeds ---------------------------------------------

void RandomPart(TComposePart& p, std::mt19937& g) {
  auto pct = [&] { return static_cast<uint8_t>(g() % 101); };
  // Both ends are included: in(-24, 127) takes the remainder by 152 and adds -24.
  auto in = [&](int lo, int hi) { return lo + static_cast<int>(g() % static_cast<unsigned>(hi - lo + 1)); };
  p.TieChance = pct(), p.ChordChance = pct(), p.OffChance = pct();
  p.SetVelRange(in(0, 127)), p.SetRootKey(in(-24, 127)), p.SetRootVel(in(0, 127));
  p.KeyRange = static_cast<int8_t>(in(0, 127));
  p.ChordIndex = static_cast<int16_t>(g() % 2 ? 0 : in(0, static_cast<int>(ChordTable.size()) - 1));
  p.StepCount = in(0, 24);
  p.DiatonicChance = pct(), p.Diatonic = g() % 2;
  p.StepLength = static_cast<uint8_t>(in(0, 8));
  p.LenRange = pct(), p.LenPercent = pct(), p.AllowOverlap = g() % 2;
  p.FollowSkip = static_cast<int16_t>(in(0, 8)), p.FollowFromStep = static_cast<int16_t>(in(0, 40));
  p.FollowForSteps = static_cast<int16_t>(in(0, 24));
  p.FollowChance = pct(), p.FollowCCChance = pct(), p.FollowPitchChance = pct(), p.FollowHumanizeChance = pct();
  p.FollowVelChance = pct(), p.FollowOffTieChance = pct(), p.FollowLenChance = pct(), p.FollowAll = g() % 2;
  p.HumanizeRange = pct(), p.HumanizeChance = pct(), p.HumanizeMode = static_cast<uint8_t>(in(0, 2));
  p.FollowStrumChance = pct(), p.StrumDiatonicChance = pct(), p.StrumDownChance = pct();
  // 0 means no strum chord and table entries count from 1. Two draws out of three give 0.
  p.StrumChord = static_cast<uint8_t>(g() % 3 ? 0 : in(1, static_cast<int>(ChordTable.size())));
  p.StrumChance = pct(), p.StrumItems = static_cast<uint8_t>(in(0, 6)), p.StrumItemsRange = static_cast<uint8_t>(in(0, 4));
  p.StrumSpace = static_cast<int16_t>(in(0, 100)), p.StrumSpaceRange = static_cast<int16_t>(in(0, 100));
  for (TComposeLane& l : p.Lanes) {
    l.CCChance = pct(), l.CCKind = static_cast<uint8_t>(in(0, 5)), l.CCMode = static_cast<uint8_t>(in(0, 5));
    l.StepMode = static_cast<uint8_t>(in(0, 1)), l.CCNumber = static_cast<int16_t>(in(0, 16383));
    l.Center = static_cast<int16_t>(in(-100, 100)), l.MaxLevel = static_cast<int16_t>(in(-100, 100));
    l.MinLevel = static_cast<int16_t>(in(-100, 100)), l.ModSpeed = static_cast<int16_t>(in(1, 200));
    l.ModChance = pct(), l.ModPhase = pct(), l.ModSpeedRange = static_cast<uint8_t>(in(0, 200));
    l.LenAmount = pct(), l.LenRange = pct(), l.AllowOffs = g() % 2;
  }
}

TEST(ComposeProperties, RandomSettingsAndSeeds) {
  std::mt19937 g(20261215);
  for (int run = 0; run < 1000; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    TComposer c;
    c.Parts.Clear();
    const int parts = 1 + static_cast<int>(g() % 3);
    // Strummed notes may reach 127 while other pitches stop at 120, so the limit checked below
    // depends on this.
    bool strums = false;
    for (int k = 0; k < parts; ++k) {
      RandomPart(*c.Parts.AddPart(), g);
      strums = strums || c.Part(k).StrumChord > 0;
    }
    // The remainder becomes an int before 24 is taken off, as an unsigned value would wrap. The
    // result is -24 to 24.
    c.Parts.KeyAdd = static_cast<int8_t>(static_cast<int>(g() % 49) - 24);
    c.Parts.Repeats = static_cast<int16_t>(1 + g() % 3);
    c.Parts.KeySignature = static_cast<uint8_t>(g() % 16);
    c.Parts.CCPrecision = static_cast<uint8_t>(1 + g() % 24);
    c.Parts.GrooveChance = static_cast<uint8_t>(g() % 101);
    c.Options.Tpqn = g() % 2 ? 120 : 96;
    // In about a third of the runs a first composition supplies the groove for the one under test.
    // It runs before the follow hook is set, so its copies are not checked.
    if (g() % 3 == 0) {
      c.UseGroove = true;
      ComposeIntoPattern(c.Parts, c.Pattern, 0, 0, nullptr, c.Options);
      c.Groove = c.Parts.LastGroove;
    }
    // One follow copies each model event once, all by the same distance.
    c.Options.OnFollowCopy = [](int32_t step, const TComposeOptions::TCopies& pairs) {
      std::set<const TEventRecord*> sources;
      for (const auto& [source, copy] : pairs) {
        ASSERT_TRUE(sources.insert(source).second) << "step " << step;
        ASSERT_EQ(copy->Time - source->Time, pairs[0].second->Time - pairs[0].first->Time);
        ASSERT_EQ(std::tie(copy->EventType, copy->Data1, copy->Data2),
                  std::tie(source->EventType, source->Data1, source->Data2));
      }
    };
    const uint32_t seed = g();
    const std::vector<TEv> events = c.Run(seed);

    // A note-on at tick 30 with length 20 needs a note-off of the same pitch at 50. In multisets,
    // two notes with equal pitch and end need two note-offs.
    std::multiset<std::pair<int32_t, int32_t>> ends, offs;
    for (const TEv& e : events) {
      ASSERT_GE(e.Time, 0);
      switch (e.Type) {
        case midi::kNoteOn:
          ASSERT_GE(e.Length, 0);
          ASSERT_GE(e.Data1, 0);
          ASSERT_LE(e.Data1, strums ? 127 : 120);
          ASSERT_GE(e.Data2, 0);
          ASSERT_LE(e.Data2, 127);
          ends.insert({e.Data1, e.Time + e.Length});
          break;
        case midi::kNoteOff: offs.insert({e.Data1, e.Time}); break;
        case midi::kControlChange:
          ASSERT_TRUE(e.Data1 >= 0 && e.Data1 <= 127 && e.Data2 >= 0 && e.Data2 <= 127);
          break;
        // Pressure carries its value in Data1 and pitch bend in Data2, so the other field has to
        // be 0.
        case midi::kChannelPressure: ASSERT_TRUE(e.Data1 >= 0 && e.Data1 <= 127 && e.Data2 == 0); break;
        case midi::kPitchBend: ASSERT_TRUE(e.Data1 == 0 && e.Data2 >= -8192 && e.Data2 <= 8191); break;
        case kEventRpn:
        case kEventNrpn: ASSERT_TRUE(e.Data1 >= 0 && e.Data1 <= 16383 && e.Data2 >= 0 && e.Data2 <= 16383); break;
        default: FAIL() << "event type " << e.Type;
      }
    }
    // Every note-on has its note-off at its own end.
    ASSERT_EQ(ends, offs);
    // The same seed composes the same events.
    if (run % 50 == 0) {
      ASSERT_EQ(c.Run(seed), events);
    }
  }
}

// Stored values of any width (the readers keep them as read): composition
// finishes, writes no tick before 0 and only values its events can carry.
TEST(ComposeProperties, StoredValuesOfAnyWidth) {
  std::mt19937 g(7);
  // Cuts a 32-bit draw down to the field's own type, so a percentage can come out as 200 and a
  // signed spacing as negative.
  auto any = [&](auto& field) { field = static_cast<std::remove_reference_t<decltype(field)>>(g()); };
  for (int run = 0; run < 300; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    TComposer c;
    TComposePart& p = c.Part();
    any(p.TieChance), any(p.ChordChance), any(p.OffChance), any(p.VelRange), any(p.RootKey), any(p.RootVel);
    any(p.KeyRange), any(p.ChordIndex), any(p.DiatonicChance), any(p.StepLength), any(p.LenRange);
    any(p.LenPercent), any(p.FollowSkip), any(p.FollowFromStep), any(p.FollowForSteps), any(p.FollowChance);
    any(p.FollowCCChance), any(p.FollowPitchChance), any(p.FollowHumanizeChance), any(p.FollowVelChance);
    any(p.FollowOffTieChance), any(p.FollowLenChance), any(p.HumanizeRange), any(p.HumanizeChance);
    any(p.HumanizeMode), any(p.FollowStrumChance), any(p.StrumDiatonicChance), any(p.StrumDownChance);
    any(p.StrumChord), any(p.StrumChance), any(p.StrumItems), any(p.StrumItemsRange), any(p.StrumSpace);
    any(p.StrumSpaceRange);
    p.Diatonic = g() % 2, p.AllowOverlap = g() % 2, p.FollowAll = g() % 2;
    // Kept to 0 to 32 steps, since a count of any width can compose thousands of steps in each of
    // the 300 runs.
    p.StepCount = static_cast<int32_t>(g() % 33);
    for (TComposeLane& l : p.Lanes) {
      any(l.CCChance), any(l.CCKind), any(l.CCMode), any(l.StepMode), any(l.CCNumber), any(l.Center);
      any(l.MaxLevel), any(l.MinLevel), any(l.ModSpeed), any(l.ModChance), any(l.ModPhase);
      any(l.ModSpeedRange), any(l.LenAmount), any(l.LenRange);
      l.StepMode %= 2, l.AllowOffs = g() % 2;
    }
    any(c.Parts.KeyAdd), any(c.Parts.KeySignature), any(c.Parts.CCPrecision), any(c.Parts.GrooveChance);
    c.Parts.Repeats = static_cast<int16_t>(g() % 2 ? 1 : -5);
    for (const TEv& e : c.Run(g())) {
      ASSERT_GE(e.Time, 0);
      // Any run may have a strum chord, so the limit is 127 here and not 120.
      if (e.Type == midi::kNoteOn || e.Type == midi::kNoteOff) {
        ASSERT_GE(e.Data1, 0);
        ASSERT_LE(e.Data1, 127);
      }
      if (e.Type == midi::kNoteOn) {
        ASSERT_GE(e.Length, 0);
      }
      if (e.Type == midi::kControlChange) {
        ASSERT_TRUE(e.Data1 >= 0 && e.Data1 <= 127);
      }
      if (e.Type == kEventRpn || e.Type == kEventNrpn) {
        ASSERT_TRUE(e.Data1 >= 0 && e.Data1 <= 16383);
      }
    }
  }
}

}  // namespace
