#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/UiServices.h"
#include "dsp/envelopes/MultiPointEnvelope.h"

namespace {

struct TEdit {
  TMultiPointEnvSettings Settings;
  TMultiPointEnvelopeData E;
  TEdit() {
    InitMultiPointEnvelopeSettings(Settings);
    E.SetSettings(&Settings);
  }
};

}  // namespace

TEST(MultiPointEnvEditing, SnapIsComputedDirectly) {
  struct TCase {
    int32_t Snap, X, Expected;
  };
  const TCase cases[] = {
      {120, 179, 120},      {120, 181, 240},      {120, 180, 120},           {120, 240, 240},
      {120, -10, -120},     {120, -130, -240},    {0, 77, 77},               {INT32_MAX, 5, 0},
      {INT32_MAX, INT32_MAX - 1, INT32_MAX},      {INT32_MAX, -5, -INT32_MAX}, {1000, INT32_MAX, 2147483000},
      {7, INT32_MIN, INT32_MIN + 2},
  };
  for (const TCase& c : cases) {
    TEdit t;
    t.E.Snap = c.Snap;
    EXPECT_EQ(t.E.SnapX(c.X), c.Expected) << c.Snap << " " << c.X;
  }
  // Through the editor: a stored huge grid neither hangs nor overflows.
  TEdit t;
  t.E.Snap = INT32_MAX;
  TMultiPointBreakPoint* p = t.E.AddPoint(1.0e9f, 0.5f);
  EXPECT_EQ(p->X, 0);
  t.E.MovePoint(t.E.GetPoint(1), 1500000000, 0.5f);
  EXPECT_EQ(t.E.GetPoint(1)->X, INT32_MAX);
  TEdit s;
  s.E.Snap = 120;
  EXPECT_EQ(s.E.AddPoint(179, 0.5f)->X, 120);
}

TEST(MultiPointEnvEditing, MovingPoints) {
  TEdit t;
  t.E.AddPoint(100, 0.5f);
  t.E.AddPoint(200, 0.5f);
  t.E.AddPoint(300, 0.5f);  // 0, 100, 200, 300, 1000
  // The first point keeps its time and takes the level.
  t.E.MovePoint(t.E.GetPoint(0), 500, 0.25f);
  EXPECT_EQ(t.E.GetPoint(0)->X, 0);
  EXPECT_EQ(t.E.GetPoint(0)->Y, 0.25f);
  // Sliding moves every later point along.
  t.E.MovePoint(t.E.GetPoint(2), 300, 0.5f);
  EXPECT_EQ(t.E.GetPoint(3)->X, 400);
  EXPECT_EQ(t.E.GetPoint(4)->X, 1100);
  // Without sliding a point cannot pass its neighbour.
  t.E.SlidePoints = 0;
  t.E.MovePoint(t.E.GetPoint(2), 900, 0.5f);
  EXPECT_EQ(t.E.GetPoint(2)->X, 400);
  // Not before the previous one either, and never below 0.
  t.E.MovePoint(t.E.GetPoint(1), -50, 0.5f);
  EXPECT_EQ(t.E.GetPoint(1)->X, 0);
  // Deleting and its rule.
  EXPECT_FALSE(t.E.CanDeletePoint(0));
  EXPECT_TRUE(t.E.CanDeletePoint(2));
  t.E.DeletePoint(2);
  t.E.DeletePoint(99);
  EXPECT_EQ(t.E.Count(), 4);
  EXPECT_EQ(t.E.NextPoint(nullptr), t.E.GetPoint(0));
  EXPECT_EQ(t.E.NextPoint(t.E.GetPoint(3)), nullptr);
}

TEST(MultiPointEnvEditing, MarkerRules) {
  TEdit t;
  t.E.AddPoint(100, 0.5f);
  t.E.AddPoint(200, 0.5f);  // 0, 100, 200, 1000
  t.E.ToggleSustainPoint(0);
  EXPECT_EQ(t.Settings.SustainIndex, -1);
  t.E.ToggleDecayPoint(2);
  t.E.ToggleSustainPoint(1);  // before the decay point: refused
  EXPECT_EQ(t.Settings.SustainIndex, -1);
  t.E.ToggleSustainPoint(3);
  EXPECT_EQ(t.Settings.SustainIndex, 3);
  t.E.ToggleSustainPoint(3);
  EXPECT_EQ(t.Settings.SustainIndex, -1);
  EXPECT_FALSE(t.E.CanBeLoopStart(3));
  t.E.ToggleLoopStart(1);
  t.E.ToggleLoopStart(2);  // moves the marker
  EXPECT_EQ(t.Settings.LoopStartIndex, 2);
  EXPECT_EQ(t.E.GetPoint(1)->LoopStart, 0);
}

TEST(MultiPointEnvEditing, BatchEdits) {
  TEdit t;
  t.E.AddPoint(100, 0.2f);
  t.E.SetAllCurveAmounts(1.0f);
  EXPECT_EQ(t.E.GetPoint(0)->CurveAmount, 0.0f);  // falling segment
  EXPECT_EQ(t.E.GetPoint(1)->CurveAmount, 1.0f);  // rising segment
  t.E.ScaleLevels(3.0f);
  EXPECT_EQ(t.E.GetPoint(0)->Y, 1.0f);
  EXPECT_FLOAT_EQ(t.E.GetPoint(1)->Y, 0.6f);
  t.E.ScaleTimes(0.5f);
  EXPECT_EQ(t.E.GetPoint(2)->X, 500);
  t.E.ScaleTimes(-1.0f);
  EXPECT_EQ(t.E.GetPoint(2)->X, 0);
  t.E.SetAllCurveKinds(2);
  EXPECT_EQ(t.E.GetPoint(1)->EffectiveCurve, 2);
  // No grid: Randomize makes no point.
  t.E.ZoomResolution = 0;
  t.E.Randomize(1, 3);
  EXPECT_EQ(t.E.Count(), 0);
  std::vector<double> out(8, 9.0);
  t.E.RenderToArray(8, out.data());
  EXPECT_EQ(out[3], 0.0);
  t.E.ZoomResolution = 250;
  t.E.Randomize(1, 3);
  EXPECT_GE(t.E.Count(), 7);
  for (int i = 1; i < t.E.Count(); ++i) EXPECT_GE(t.E.GetPoint(i)->X, t.E.GetPoint(i - 1)->X);
}

namespace {
TMultiPointRiffSettings PlainRiff(int beats) {
  TMultiPointRiffSettings s;
  s.Beats = beats;
  s.BeatLength = 120;
  return s;
}
}  // namespace

TEST(MultiPointEnvEditing, FourBeatRiffHasThirteenPointsAndLoops) {
  TEdit t;
  int begin = 0, end = 0;
  t.E.OnBeginChange = [&](TMultiPointEnvelopeData*) { ++begin; };
  t.E.OnEndChange = [&](TMultiPointEnvelopeData*) { ++end; };
  t.E.GenerateRiff(PlainRiff(4), 17);
  EXPECT_EQ(begin, 1);
  EXPECT_EQ(end, 1);
  ASSERT_EQ(t.E.Count(), 13);
  EXPECT_EQ(t.E.GetPoint(0)->LoopStart, 1);
  EXPECT_EQ(t.E.GetPoint(12)->SustainPoint, 1);
  EXPECT_EQ(t.E.GetPoint(12)->X, 480);
  EXPECT_EQ(t.Settings.Kind, 3);
  // Beat 1: base at 120, peak after 20 % (24 ticks), decay end 20 % before the next beat.
  EXPECT_EQ(t.E.GetPoint(3)->X, 120);
  EXPECT_EQ(t.E.GetPoint(4)->X, 144);
  EXPECT_EQ(t.E.GetPoint(5)->X, 216);
  EXPECT_EQ(t.E.GetPoint(4)->Y, 1.0f);
  EXPECT_EQ(t.E.GetPoint(3)->Y, 0.0f);
  // The same seed builds the same riff.
  TEdit again;
  again.E.GenerateRiff(PlainRiff(4), 17);
  TMemoryStream a, b;
  t.E.SaveToStream(a);
  again.E.SaveToStream(b);
  EXPECT_EQ(a.Bytes(), b.Bytes());
  // An off beat writes only its base point, at the silence level.
  TMultiPointRiffSettings off = PlainRiff(4);
  off.OffChance = 100;
  off.Signed = true;
  TEdit o;
  o.E.GenerateRiff(off, 5);
  EXPECT_EQ(o.E.Count(), 3 + 3 + 1);  // beats 0..2 off (base only), beat 3 plays, closing base
  EXPECT_EQ(o.E.GetPoint(1)->Y, 0.5f);
}

// Values out of their controls' ranges, as a stored preset may hold them.
TEST(MultiPointEnvEditing, OutOfRangeRiffSettingsAreSafe) {
  const int32_t extremes[] = {INT32_MIN, -1, 0, 1, 100, 4097, INT32_MAX};
  for (int32_t v : extremes) {
    SCOPED_TRACE(v);
    TMultiPointRiffSettings s;
    s.Emphasize = v;
    s.EmphasizeOffset = v;
    s.EmphasizeAmt = v;
    s.EmphasizeRnd = v;
    s.Beats = v;
    s.BeatLength = v;
    s.LengthRnd = v;
    s.BeatVary = v;
    s.Range = v;
    s.Attack = v;
    s.Decay = v;
    s.TieChance = v;
    TEdit t;
    t.E.GenerateRiff(s, 11);
    EXPECT_GE(t.E.Count(), 2);
    EXPECT_GE(t.E.Range, 1);
    EXPECT_LE(t.E.Range, 32);
    for (int i = 0; i < t.E.Count(); ++i) {
      EXPECT_GE(t.E.GetPoint(i)->Y, 0.0f);
      EXPECT_LE(t.E.GetPoint(i)->Y, 1.0f);
    }
  }
  TMultiPointRiffSettings c;
  c.Emphasize = -1;  // no item selected
  ClampRiffSettings(c);
  EXPECT_EQ(c.Emphasize, 0);
}

// Each run asks the riff settings once, from the defaults; Cancel composes nothing.
TEST(MultiPointEnvEditing, ComposeRiffAsksTheRiffSettings) {
  ScopedHeadlessUi ui;
  TEdit t;
  const int before = t.E.Count();
  ui->QueueDialogCancel<TMultiPointRiffSettings>();
  EXPECT_FALSE(t.E.ComposeRiff());
  EXPECT_EQ(ui->Asked<TMultiPointRiffSettings>(), 1u);
  EXPECT_EQ(t.E.Count(), before);
  ui->QueueDialogEdit<TMultiPointRiffSettings>([](TMultiPointRiffSettings& s) {
    EXPECT_EQ(s.Beats, TMultiPointRiffSettings{}.Beats);
    s = PlainRiff(2);
  });
  EXPECT_TRUE(t.E.ComposeRiff());
  EXPECT_EQ(ui->Asked<TMultiPointRiffSettings>(), 2u);
  EXPECT_EQ(t.E.Count(), 7);
}
