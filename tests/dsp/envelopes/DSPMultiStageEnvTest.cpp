#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "base/RealTime.h"
#include "dsp/DSPCurves.h"
#include "dsp/envelopes/DSPMultiStageEnv.h"

namespace {

// The voices' layout: delay, attack curve, hold, decay, level, rise, decay,
// level, sustain, release, and one spare stage left off.
struct TVoiceEnv {
  TDSPRateContext Ctx;
  TEnvStages E;
  // Stages in `storage` when given, else in the envelope's own block.
  explicit TVoiceEnv(float levelScale = 0.5f, int32_t mode = 0, void* storage = nullptr) {
    UpdateRateContext(Ctx, 44100, 44);
    E.SetRateContext(&Ctx);
    if (storage)
      E.SetStageCount(11, storage);
    else
      E.SetStageCount(11);
    E.Stage(0).Setup(eskLevel, false, false, 0.0f, 0.0f, 0);
    E.Stage(1).Setup(eskAttackCurve, false, false, 0.0f, 1.0f, 0);
    E.Stage(2).Setup(eskLevel, false, false, 1.0f, 1.0f, 0);
    E.Stage(3).Setup(eskLinearRamp, true, true, 1.0f, 0.0f, 0);
    E.Stage(4).Setup(eskLevel, true, false, 0.0f, 0.0f, 0);
    E.Stage(5).Setup(eskLinearRamp, true, false, 0.0f, 1.0f, 0);
    E.Stage(6).Setup(eskLinearRamp, true, true, 1.0f, 0.0f, 0);
    E.Stage(7).Setup(eskLevel, true, false, 0.0f, 0.0f, 0);
    E.Stage(8).Setup(eskSustain, true, false, 0.0f, 0.0f, 0);
    E.Stage(9).Setup(eskLinearRamp, false, false, 0.0f, 0.0f, 0);
    E.Stage(10).Setup(1, false, false, 0.0f, 0.0f, 0);
    const int32_t lengths[] = {2, 4, 3, 4, 2, 2, 2, 1, 0, 5, 0};
    for (int i = 0; i < 11; ++i) E.Stage(i).SetLength(lengths[i]);
    E.SetReleaseStage(9);
    E.SetSustainStage(8);
    E.SetStageMode(mode);
    E.SetLevelScale(levelScale);
    E.Recalculate();
  }
};

struct TMs {
  int32_t Stage;
  double Linear;
};

}  // namespace

TEST(MultiStageEnv, VoiceLayoutStageLengthsAndLevels) {
  TVoiceEnv v;
  v.E.Trigger();
  std::vector<double> buf(44, 1.0);
  // Stage entered before each ms and the linear level after it.
  const TMs expected[] = {{0, 0.0},    {0, 0.0},   {1, 0.4375}, {1, 0.75}, {1, 0.9375}, {1, 1.0}, {2, 1.0},
                          {2, 1.0},    {2, 1.0},   {3, 0.875},  {3, 0.75}, {3, 0.625},  {3, 0.5}, {4, 0.5},
                          {4, 0.5},    {5, 0.75},  {5, 1.0},    {6, 0.75}, {6, 0.5},    {7, 0.5}, {8, 0.5},
                          {8, 0.5},    {8, 0.5}};
  for (const TMs& ms : expected) {
    EXPECT_EQ(v.E.CurrentStage, ms.Stage);
    v.E.ProcessMono(buf.data());
    EXPECT_NEAR(v.E.LinearLevel, ms.Linear, 1e-6);
    // Mode 0: the gain is the level to the table's resolution.
    EXPECT_NEAR(v.E.Gain, ms.Linear, 1.0 / 4096 + 1e-9);
  }
  EXPECT_EQ(v.E.State, TEnvStages::esRunning);
  // Release ramps down over 5 ms, then the envelope idles.
  v.E.Release();
  EXPECT_EQ(v.E.State, TEnvStages::esReleasing);
  for (int ms = 0; ms < 5; ++ms) v.E.ProcessMono(buf.data());
  EXPECT_EQ(v.E.State, TEnvStages::esIdle);
  EXPECT_EQ(v.E.Gain, 0.0);
}

TEST(MultiStageEnv, PerSampleRampFoldsTheGainIntoTheBuffer) {
  TVoiceEnv v;
  v.E.Trigger();
  std::vector<double> buf(44, 1.0);
  v.E.ProcessMono(buf.data());  // the delay: level routine, no ramp
  EXPECT_EQ(v.E.BlockGain, 0.0);
  v.E.ProcessMono(buf.data());
  std::fill(buf.begin(), buf.end(), 1.0);
  const double before = v.E.Gain;
  v.E.ProcessMono(buf.data());  // first attack ms ramps
  EXPECT_EQ(v.E.BlockGain, 1.0);
  EXPECT_NEAR(buf[0], before, 1e-12);
  const double step = (v.E.Gain - before) / 44;
  EXPECT_NEAR(buf[43], before + 43 * step, 1e-12);
  for (int i = 1; i < 44; ++i) EXPECT_GE(buf[static_cast<size_t>(i)], buf[static_cast<size_t>(i) - 1]);
  // Stereo: both channels the same ramp.
  std::vector<double> l(44, 1.0), r(44, 2.0);
  v.E.ProcessStereo(l.data(), r.data());
  for (int i = 0; i < 44; ++i) EXPECT_NEAR(r[static_cast<size_t>(i)], 2 * l[static_cast<size_t>(i)], 1e-12);
}

// Every sample of the ms takes its share of the ramp, also when the ms is no
// whole number of fours (11 and 22 samples, 45 at 45.1 kHz), in mono and stereo.
TEST(MultiStageEnv, PerSampleRampCoversEveryLengthOfMillisecond) {
  for (int32_t rate : {11025, 22050, 45100}) {
    for (bool stereo : {false, true}) {
      SCOPED_TRACE(std::to_string(rate) + (stereo ? " stereo" : " mono"));
      TVoiceEnv v;
      UpdateRateContext(v.Ctx, rate, rate / 1000);
      const size_t n = static_cast<size_t>(rate / 1000);
      std::vector<double> l(n, 1.0), r(n, -3.0);
      v.E.Trigger();
      for (int ms = 0; ms < 3; ++ms) v.E.ProcessMono(l.data());  // the delay, then into the attack
      std::fill(l.begin(), l.end(), 1.0);
      const double before = v.E.Gain;
      if (stereo)
        v.E.ProcessStereo(l.data(), r.data());
      else
        v.E.ProcessMono(l.data());
      ASSERT_GT(v.E.Gain, before);
      const double step = (v.E.Gain - before) / static_cast<double>(n);
      for (size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(l[i], before + static_cast<double>(i) * step, 1e-12) << i;
        if (stereo) {
          EXPECT_NEAR(r[i], -3.0 * l[i], 1e-12) << i;
        }
      }
    }
  }
}

TEST(MultiStageEnv, FadeOutTakes36Milliseconds) {
  TVoiceEnv v;
  v.E.Trigger();
  std::vector<double> buf(44, 1.0);
  for (int ms = 0; ms < 20; ++ms) v.E.ProcessMono(buf.data());  // into the sustain
  v.E.Gain = 0.9;
  v.E.LinearLevel = 0.9;
  v.E.FadeOut();
  int ms = 0;
  while (v.E.State != TEnvStages::esIdle && ms < 100) {
    v.E.ProcessMono(buf.data());
    ++ms;
  }
  EXPECT_GE(ms, 36);
  EXPECT_LE(ms, 37);
  EXPECT_EQ(v.E.Gain, 0.0);
}

TEST(MultiStageEnv, SetPositionTable) {
  struct TCase {
    int32_t Ms;
    int32_t Stage;
    double Linear;
  };
  // Stage starts: 0 delay 0, attack 2, hold 6, decay 9, level 13, rise 15, decay 17, level 19, sustain 20.
  const TCase cases[] = {{1, 0, 0.0}, {4, 1, 0.75}, {7, 2, 1.0}, {11, 3, 0.75}, {14, 4, 0.5},
                         {16, 5, 0.75}, {18, 6, 0.75}, {19, 7, 0.5}, {25, 8, 0.5}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Ms);
    TVoiceEnv v;
    v.E.Trigger();
    v.E.SetPosition(c.Ms);
    EXPECT_EQ(v.E.CurrentStage, c.Stage);
    EXPECT_NEAR(v.E.LinearLevel, c.Linear, 1e-9);
  }
  // The decay continues from the position it was set to.
  TVoiceEnv v;
  v.E.Trigger();
  v.E.SetPosition(11);
  std::vector<double> buf(44, 1.0);
  v.E.ProcessMono(buf.data());
  EXPECT_NEAR(v.E.LinearLevel, 0.625, 1e-6);
}

TEST(MultiStageEnv, LegatoHandOver) {
  TVoiceEnv source, target;
  source.E.Trigger();
  std::vector<double> buf(44, 1.0);
  for (int ms = 0; ms < 12; ++ms) source.E.ProcessMono(buf.data());
  TVoiceNoteStart note;
  note.ContinueLevel = 1.0f;
  note.EnvContXFadeLen = 0.0f;
  // A pending legato glide with no span: no declick, a 6 ms glide from the source's level.
  target.E.CopyLevelsFrom(&source.E, 12, note);
  EXPECT_TRUE(target.E.PendingGlide);
  target.E.Trigger();
  target.E.ApplyPendingStart();
  EXPECT_EQ(target.E.DeclickCounter, -1);
  EXPECT_EQ(target.E.GlideLength, 6);
  EXPECT_EQ(target.E.GlideCounter, 6);
  EXPECT_NEAR(target.E.GlideStartLinear, source.E.LinearLevel, 1e-12);
  // CopyStateFrom a running source continues at its time position.
  TVoiceEnv copy;
  copy.E.CopyStateFrom(&source.E, 11, note);
  EXPECT_EQ(copy.E.CurrentStage, 3);
  EXPECT_EQ(copy.E.DeclickCounter, 8);
  // A releasing source behaves like CopyLevelsFrom.
  source.E.Release();
  TVoiceEnv late;
  late.E.CopyStateFrom(&source.E, 11, note);
  EXPECT_TRUE(late.E.PendingGlide);
}

// Owners that set no release stage, or build no active stage, get an idle
// envelope instead of an index of -1.
TEST(MultiStageEnv, NoReleaseStageOrNoActiveStageStaysIdle) {
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, 44);
  TEnvStages empty;
  empty.SetRateContext(&ctx);
  empty.SetStageCount(3);  // every stage length 0: none active
  empty.Recalculate();
  empty.Trigger();
  EXPECT_EQ(empty.State, TEnvStages::esIdle);
  std::vector<double> buf(44, 1.0);
  empty.ProcessMono(buf.data());
  EXPECT_EQ(empty.Gain, 0.0);

  TEnvStages noRelease;
  noRelease.SetRateContext(&ctx);
  noRelease.SetStageCount(2);
  noRelease.Stage(0).Setup(eskLevel, false, false, 1.0f, 1.0f, 0);
  noRelease.Stage(0).SetLength(3);
  noRelease.Stage(1).Setup(eskLevel, false, false, 0.5f, 0.5f, 0);
  noRelease.Stage(1).SetLength(2);
  noRelease.Recalculate();
  noRelease.Trigger();
  for (int ms = 0; ms < 3; ++ms) noRelease.ProcessMono(buf.data());
  EXPECT_EQ(noRelease.CurrentStage, 1);
  for (int ms = 0; ms < 2; ++ms) noRelease.ProcessMono(buf.data());
  EXPECT_EQ(noRelease.State, TEnvStages::esIdle);
  noRelease.Release();
  EXPECT_EQ(noRelease.State, TEnvStages::esIdle);
}

TEST(MultiStageEnv, StageCountsAndReleaseFromSilence) {
  TVoiceEnv v;
  TEnvStage& s = v.E.Stage(2);
  s.SetLength(3);
  s.SetTimeScale(1.5f);
  s.Recalculate();
  EXPECT_EQ(s.Count, 4);  // 4.5 rounds to even
  s.MinimumCount = 5;
  s.Dirty = true;
  s.Recalculate();
  EXPECT_EQ(s.Count, 5);
  v.E.Trigger();  // the delay stage: gain 0
  v.E.Release();
  EXPECT_EQ(v.E.State, TEnvStages::esIdle);
}

// Built at start-up, shared, read-only; no entry is a denormal.
TEST(MultiStageEnv, CurveTablesBuiltAtStartUpWithoutDenormals) {
  InitSharedDspTables();
  EXPECT_TRUE(EnvCurveTablesReady());
  for (int bent = 0; bent < 2; ++bent) {
    for (int order = 0; order <= 8; ++order) {
      const double* t = GetEnvCurveTable(bent != 0, order);
      for (int i = 0; i < kEnvCurveLength; ++i) {
        const double x = t[i];
        ASSERT_TRUE(x == 0.0 || std::fpclassify(x) == FP_NORMAL) << bent << " " << order << " " << i;
        ASSERT_TRUE(x == 0.0 || x >= std::ldexp(1.0, -1015));
      }
    }
  }
  // Mode 2 squares, modes 9 and above take the 256th power; level 1 reads entry 4095.
  const double* sq = GetEnvCurveTable(false, 1);
  EXPECT_DOUBLE_EQ(sq[2048], 0.25);
  EXPECT_EQ(GetEnvCurveTable(false, 12), GetEnvCurveTable(false, 8));
  TVoiceEnv v(0.5f, 9);
  EXPECT_FLOAT_EQ(v.E.CurveLookup(1.0f), static_cast<float>(std::pow(4095.0 / 4096.0, 256)));
  EXPECT_EQ(v.E.CurveTable, GetEnvCurveTable(false, 8));
}

TEST(MultiStageEnv, MillisecondRoutinesAllocateNothing) {
  TVoiceEnv v;
  v.E.Trigger();
  std::vector<double> l(44, 1.0), r(44, 1.0);
  const uint64_t before = ThreadAllocationCount();
  {
    ZARVO_REALTIME_SCOPE();
    for (int ms = 0; ms < 30; ++ms) v.E.ProcessStereo(l.data(), r.data());
    v.E.Release();
    for (int ms = 0; ms < 10; ++ms) v.E.ProcessMono(l.data());
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
}

TEST(MultiStageEnv, StagesInGivenStorageRunAsTheirOwn) {
  std::vector<std::max_align_t> room(TEnvStages::StageBytes(11) / sizeof(std::max_align_t) + 1);
  auto* first = reinterpret_cast<TEnvStage*>(room.data());
  TVoiceEnv own(0.4f, 1), given(0.4f, 1, room.data());
  EXPECT_EQ(&given.E.Stage(0), first);
  EXPECT_EQ(&given.E.Stage(10), first + 10);
  given.E.SetStageCount(11);  // the same count keeps them where they are
  EXPECT_EQ(&given.E.Stage(0), first);
  own.E.Trigger();
  given.E.Trigger();
  for (int ms = 0; ms < 40; ++ms) {
    if (ms == 25) {
      own.E.Release();
      given.E.Release();
    }
    std::vector<double> a(44, 1.0), b(44, 1.0);
    own.E.ProcessMono(a.data());
    given.E.ProcessMono(b.data());
    ASSERT_EQ(own.E.CurrentStage, given.E.CurrentStage) << ms;
    ASSERT_EQ(own.E.BlockGain, given.E.BlockGain) << ms;
    ASSERT_EQ(a, b) << ms;
  }
}
