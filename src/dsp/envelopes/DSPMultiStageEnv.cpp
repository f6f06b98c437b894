/*
 * Shapes the gain of a voice with a chain of stages, one routine call for each millisecond of
 * audio. Setters store a value and mark it dirty; Recalculate then refreshes the curve table, the
 * stage levels, counts and routines, and the links between active stages. Trigger, Release and
 * SetPosition enter a stage through GoToStage, which installs that stage's mono and stereo
 * routines as the current ones. Each step keeps two values side by side: LinearLevel before the
 * curve and Gain after it. The result either multiplies the samples as a ramp or is left in
 * BlockGain, so Recalculate has to run before a start for counts and links to be current.
 */
#include "dsp/envelopes/DSPMultiStageEnv.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

#include "base/RealTime.h"
#include "dsp/DSPCurves.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/PrebuiltDspTables.h"
#include "dsp/SignalTables.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include "base/CpuFeatures.h"
#define ZARVO_HAVE_AVX2_RAMP 1
#endif

namespace {

#if defined(ZARVO_HAVE_AVX2_RAMP)
// Ramp four samples at a time. Lane k scales by g + k d as the scalar loop
// computes it (lane 0 by g itself), so the products are the same to the bit.
// Answers the samples done; g moves on by 4 d per four.
template <bool Stereo>
__attribute__((target("avx2"))) int32_t Ramp4(double* left, double* right, int32_t n, double& g, double d) {
  // The intrinsic takes its lanes from highest to lowest, so lane 0 gets 0.0 and lane 3 gets 3 d.
  const __m256d steps = _mm256_set_pd(3 * d, 2 * d, d, 0.0);
  double x = g;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d base = _mm256_set1_pd(x);
    // Mask 1 takes lane 0 from base unadded: adding 0.0 would turn a gain of -0.0 into +0.0 and
    // change the sign of a zero product.
    const __m256d gains = _mm256_blend_pd(_mm256_add_pd(base, steps), base, 1);
    _mm256_storeu_pd(left + i, _mm256_mul_pd(_mm256_loadu_pd(left + i), gains));
    if constexpr (Stereo) _mm256_storeu_pd(right + i, _mm256_mul_pd(_mm256_loadu_pd(right + i), gains));
    // The same step as the scalar loop's, so the tail loop in Ramp goes on from an identical gain.
    x += 4 * d;
  }
  g = x;
  return i;
}
#endif

// Static storage: the tables never allocate once the program runs. Used only
// when the program carries no prebuilt tables.
double gEnvCurves[2][kEnvCurveMaxOrder + 1][kEnvCurveLength];
// What lookups read: each entry points into the prebuilt tables or into gEnvCurves, so callers
// need not know which source is in use.
const double* gEnvCurveTables[2][kEnvCurveMaxOrder + 1] = {};
std::once_flag gEnvCurvesOnce;
bool gEnvCurvesReady = false;

// Below this an entry would soon turn denormal in the voices' products.
const double kEnvCurveFloor = std::ldexp(1.0, -1015);

// Prebuilt tables lie end to end, the unbent orders first and then the bent ones, so bent order 0
// begins kEnvCurveMaxOrder + 1 tables in. The ready flag is set last, after the pointers are
// filled.
void BuildEnvCurves() {
  const TPrebuiltDspTables* prebuilt = PrebuiltDspTables();
  for (int bent = 0; bent < 2; ++bent) {
    for (int order = 0; order <= kEnvCurveMaxOrder; ++order) {
      if (prebuilt) {
        gEnvCurveTables[bent][order] =
            prebuilt->EnvCurves + static_cast<size_t>(bent * (kEnvCurveMaxOrder + 1) + order) * kEnvCurveLength;
      } else {
        ComputeEnvCurve(bent != 0, order, gEnvCurves[bent][order]);
        gEnvCurveTables[bent][order] = gEnvCurves[bent][order];
      }
    }
  }
  gEnvCurvesReady = true;
}

}  // namespace

void ComputeEnvCurve(bool bent, int32_t order, double* t) {
  for (int32_t i = 0; i < kEnvCurveLength; ++i) {
    double x = i / 4096.0;
    if (bent) x = ApplyCurve1(x);
    for (int k = 0; k < order; ++k) {
      x *= x;
      // Cutting to zero inside the loop keeps the next squaring from working on a tiny value; the
      // check on storing also covers order 0, where the loop does not run.
      if (x < kEnvCurveFloor) x = 0.0;
    }
    t[i] = x < kEnvCurveFloor ? 0.0 : x;
  }
}

void InitEnvCurveTables() { std::call_once(gEnvCurvesOnce, BuildEnvCurves); }

void FreeEnvCurveTables() {}  // static storage: nothing to free

bool EnvCurveTablesReady() { return gEnvCurvesReady; }

// Builds the tables on first use, so calling InitEnvCurveTables beforehand keeps that work out of
// this call. An order out of range is clamped, not refused.
const double* GetEnvCurveTable(bool bent, int32_t order) {
  if (!gEnvCurvesReady) InitEnvCurveTables();
  order = std::clamp(order, 0, kEnvCurveMaxOrder);
  return gEnvCurveTables[bent ? 1 : 0][order];
}

// ---- TEnvStage -------------------------------------------------------------

TEnvStage::TEnvStage(TEnvStages* owner)
    : Owner(owner), MonoRoutine(&TEnvStages::IdleMono), StereoRoutine(&TEnvStages::IdleStereo) {}

// The owner must be marked too, because its Recalculate returns at once while its own flag is
// clear and would not reach this stage.
void TEnvStage::Changed() {
  Dirty = true;
  if (Owner) Owner->Dirty = true;
}

// With takesLevel the levels given here last until the owner's next Recalculate, which replaces
// them with values made from LevelScale.
void TEnvStage::Setup(uint8_t kind, bool takesLevel, bool inverted, float startLevel, float endLevel,
                      int16_t minimumCount) {
  Kind = kind;
  TakesLevel = takesLevel;
  Inverted = inverted;
  StartLevel = startLevel;
  EndLevel = endLevel;
  LinearLevel = startLevel;
  MinimumCount = minimumCount;
  Changed();
  if (Owner && takesLevel) Owner->LevelsDirty = true;
}

void TEnvStage::SetEnabled(bool on) {
  if (on != Enabled) {
    Enabled = on;
    Changed();
  }
}

void TEnvStage::SetLength(int32_t ms) {
  if (ms != Length) {
    Length = ms;
    Changed();
  }
}

void TEnvStage::SetTimeScale(float scale) {
  if (scale != TimeScale) {
    TimeScale = scale;
    Changed();
  }
}

void TEnvStage::SetForcePerMs(bool on) {
  if (on != ForcePerMs) {
    ForcePerMs = on;
    Changed();
  }
}

// Turns the settings into a count, steps and a pair of routines. A count is in milliseconds, as
// each routine call advances the counter by one.
void TEnvStage::Recalculate() {
  if (!Dirty) return;
  PerSampleRamp = false;
  Dirty = false;
  // A sustain stage has no end, so it is active without a length; the other kinds need at least 1
  // ms.
  const bool active = Enabled && (Kind == eskSustain || Length > 0);
  // A stage that comes or goes changes the chain, so the owner has to link it again.
  if (active != Active && Owner) Owner->ListDirty = true;
  Active = active;
  Step = 0.0f;
  if (!Active) {
    MonoRoutine = &TEnvStages::IdleMono;
    StereoRoutine = &TEnvStages::IdleStereo;
    return;
  }
  // Length 100 at time scale 0.5 gives 50. MinimumCount then acts as a lower bound, and a count of
  // 0 leaves both steps at 0 to avoid dividing by zero.
  Count = TimeScale == 1.0f ? Length : dsp::RoundToInt(static_cast<double>(Length) * TimeScale);
  if (MinimumCount > Count) Count = MinimumCount;
  Step = Count > 0 ? 1.0f / static_cast<float>(Count) : 0.0f;
  Increment = Count > 0 ? (EndLevel - StartLevel) / static_cast<float>(Count) : 0.0f;
  // The limit is tested on the unscaled Length. Long stages change so little per millisecond that
  // they use one gain for the block instead of a ramp.
  const bool perMs = Length > 2000 || ForcePerMs;
  switch (Kind) {
    case eskLevel:
      MonoRoutine = &TEnvStages::StageMono<eskLevel, false>;
      StereoRoutine = &TEnvStages::StageStereo<eskLevel, false>;
      break;
    case eskSustain:
      MonoRoutine = &TEnvStages::StageMono<eskSustain, false>;
      StereoRoutine = &TEnvStages::StageStereo<eskSustain, false>;
      break;
    case eskLinearRamp:
      PerSampleRamp = !perMs;
      MonoRoutine = perMs ? &TEnvStages::StageMono<eskLinearRamp, false> : &TEnvStages::StageMono<eskLinearRamp, true>;
      StereoRoutine =
          perMs ? &TEnvStages::StageStereo<eskLinearRamp, false> : &TEnvStages::StageStereo<eskLinearRamp, true>;
      break;
    case eskAttackCurve:
      PerSampleRamp = !perMs;
      MonoRoutine = perMs ? &TEnvStages::StageMono<eskAttackCurve, false> : &TEnvStages::StageMono<eskAttackCurve, true>;
      StereoRoutine =
          perMs ? &TEnvStages::StageStereo<eskAttackCurve, false> : &TEnvStages::StageStereo<eskAttackCurve, true>;
      break;
    default:
      MonoRoutine = &TEnvStages::IdleMono;
      StereoRoutine = &TEnvStages::IdleStereo;
      break;
  }
}

// ---- TEnvStages ------------------------------------------------------------

TEnvStages::TEnvStages()
    : MonoRoutine(&TEnvStages::IdleMono), StereoRoutine(&TEnvStages::IdleStereo), Context(AudioRateContext) {}

TEnvStages::~TEnvStages() = default;

// An unchanged count keeps the present stages and their settings; a new count replaces them with
// freshly constructed ones.
void TEnvStages::SetStageCount(int32_t n) {
  n = std::max(n, 0);
  if (n == StageCount) return;
  // This is raw memory; BuildStages constructs the stages in it.
  OwnStages_.reset(n ? static_cast<TEnvStage*>(::operator new(StageBytes(n))) : nullptr);
  BuildStages(n, OwnStages_.get());
}

// The caller keeps ownership of storage, which must have room for n stages and outlive their use.
// Unlike the other overload, this one rebuilds even when the count is the same.
void TEnvStages::SetStageCount(int32_t n, void* storage) {
  OwnStages_.reset();
  BuildStages(std::max(n, 0), static_cast<TEnvStage*>(storage));
}

void TEnvStages::BuildStages(int32_t n, TEnvStage* storage) {
  Stages = n ? storage : nullptr;
  for (int32_t i = 0; i < n; ++i) new (Stages + i) TEnvStage(this);
  for (TEnvStage& s : StageList()) s.ForcePerMs = ForcePerMs;
  StageCount = n;
  CurrentStage = -1;
  FirstActiveStage = -1;
  ListDirty = true;
  Dirty = true;
}

// The chain is cut after the release stage, so moving that stage needs new links, which moving the
// sustain stage does not.
void TEnvStages::SetReleaseStage(int32_t index) {
  if (index != ReleaseStage) {
    ReleaseStage = index;
    Dirty = true;
    ListDirty = true;
  }
}

void TEnvStages::SetSustainStage(int32_t index) {
  if (index != SustainStage) {
    SustainStage = index;
    Dirty = true;
  }
}

// Mode 0 or below is the plain curve, 1 the bent one, and from 2 up the order is mode - 1: mode 3
// gives order 2, the fourth power. Levels are marked because held stages store a gain already
// taken through the curve.
void TEnvStages::SetStageMode(int32_t mode) {
  const bool bent = mode == 1;
  const int32_t order = mode >= 2 ? mode - 1 : 0;
  if (bent != Bent) {
    Bent = bent;
    LevelsDirty = true;
    Dirty = true;
  }
  if (order != CurveOrder) {
    CurveOrder = order;
    LevelsDirty = true;
    Dirty = true;
  }
}

void TEnvStages::SetLevelScale(float scale) {
  if (scale != LevelScale) {
    LevelScale = scale;
    LevelsDirty = true;
    Dirty = true;
  }
}

void TEnvStages::SetSpareFlag(uint8_t flag) {
  if (flag != SpareFlag) {
    SpareFlag = flag;
    Dirty = true;
  }
}

// The flag is also kept here so that stages built later by BuildStages start with it.
void TEnvStages::SetForcePerMs(bool on) {
  ForcePerMs = on;
  for (TEnvStage& s : StageList()) s.SetForcePerMs(on);
}

float TEnvStages::CurveLookup(float level) const { return static_cast<float>(CurveOf(level)); }

// Takes the nearest entry without interpolating: level 0.5 reads index 2048, which is 0.25 at
// order 1 unbent. Levels outside the table use its first or last entry, and before the first
// Recalculate the level passes through unchanged.
double TEnvStages::CurveOf(double level) const {
  if (!CurveTable) return level;
  int32_t i = dsp::RoundToInt(level * 4096.0);
  i = i < 0 ? 0 : (i > kEnvCurveLength - 1 ? kEnvCurveLength - 1 : i);
  return CurveTable[i];
}

void TEnvStages::Recalculate() {
  if (!Dirty) return;
  // Must come before the levels, since CurveLookup below reads this table.
  CurveTable = GetEnvCurveTable(Bent, CurveOrder);
  if (LevelsDirty) {
    LevelsDirty = false;
    for (TEnvStage& s : StageList()) {
      if (!s.TakesLevel) continue;
      // Ramps keep linear end points because RunStage applies the curve at each step. Other kinds
      // are copied straight to Gain, so their StartLevel is curved here: LevelScale 0.5 at order 1
      // unbent stores LinearLevel 0.5 and StartLevel 0.25.
      if (s.Kind == eskLinearRamp || s.Kind == eskAttackCurve) {
        if (!s.Inverted) {
          s.StartLevel = LevelScale;
          s.EndLevel = 1.0f;
          s.LinearLevel = LevelScale;
        } else {
          s.StartLevel = 1.0f;
          s.EndLevel = LevelScale;
          s.LinearLevel = 1.0f;
        }
      } else {
        s.LinearLevel = LevelScale;
        s.StartLevel = s.EndLevel = CurveLookup(LevelScale);
      }
      s.Dirty = true;
    }
  }
  // Runs before the list check, as a stage that changes its Active state sets ListDirty here.
  for (TEnvStage& s : StageList()) s.Recalculate();
  Dirty = false;
  // Links each active stage to the next active one: with 0 and 2 active and 1 not, stage 0 gets
  // Next = 2. The release stage's link is cut so that the envelope goes idle after it.
  if (ListDirty) {
    ListDirty = false;
    FirstActiveStage = -1;
    int32_t previous = -1;
    for (int32_t i = 0; i < StageCount; ++i) {
      TEnvStage& s = Stages[static_cast<size_t>(i)];
      s.Next = -1;
      if (!s.Active) continue;
      if (previous >= 0)
        Stages[static_cast<size_t>(previous)].Next = i;
      else
        FirstActiveStage = i;
      previous = i;
    }
    // Without a release stage the chain end stays as linked.
    if (ReleaseStage >= 0 && ReleaseStage < StageCount) Stages[static_cast<size_t>(ReleaseStage)].Next = -1;
  }
}

void TEnvStages::Idle() {
  MonoRoutine = &TEnvStages::IdleMono;
  StereoRoutine = &TEnvStages::IdleStereo;
  State = esIdle;
  Gain = 0.0;
  LinearLevel = 0.0;
  Position = 0.0;
  BlockGain = 0.0;
}

// The samples are left as they are; BlockGain 0 carries the silence. State is not touched, unlike
// in Idle.
void TEnvStages::IdleMono(double*) {
  Gain = 0.0;
  LinearLevel = 0.0;
  BlockGain = 0.0;
}
void TEnvStages::IdleStereo(double*, double*) { IdleMono(nullptr); }

void TEnvStages::FullOnMono(double*) {
  Gain = 1.0;
  LinearLevel = 1.0;
  BlockGain = 1.0;
}
void TEnvStages::FullOnStereo(double*, double*) { FullOnMono(nullptr); }

void TEnvStages::SetFullOn() {
  Gain = LinearLevel = BlockGain = 1.0;
  MonoRoutine = &TEnvStages::FullOnMono;
  StereoRoutine = &TEnvStages::FullOnStereo;
}

// Enters stage n or, when that is inactive, the next active one after it; a negative index or
// running off the end goes idle. A release from linear level 0 has nothing to fade and goes idle
// too.
void TEnvStages::GoToStage(int32_t n) {
  CurrentStage = n;
  if (n < 0) {
    Idle();
    return;
  }
  if (n == ReleaseStage && LinearLevel == 0.0) {
    Idle();
    return;
  }
  while (n < StageCount && !Stages[static_cast<size_t>(n)].Active) ++n;
  if (n >= StageCount) {
    Idle();
    return;
  }
  CurrentStage = n;
  TEnvStage& s = Stages[static_cast<size_t>(n)];
  s.Counter = 0;
  MonoRoutine = s.MonoRoutine;
  StereoRoutine = s.StereoRoutine;
  // The release falls from wherever the envelope stands, so its increment is worked out afresh:
  // from 0.6 over 300 ms it is -0.002 per call. Recalculate may choose other routines, hence the
  // second copy of the pointers.
  if (n == ReleaseStage) {
    State = esReleasing;
    s.StartLevel = static_cast<float>(LinearLevel);
    s.LinearLevel = static_cast<float>(LinearLevel);
    s.EndLevel = 0.0f;
    s.Dirty = true;
    s.Recalculate();
    MonoRoutine = s.MonoRoutine;
    StereoRoutine = s.StereoRoutine;
    Gain = CurveLookup(static_cast<float>(LinearLevel));
  } else {
    Gain = s.StartLevel;
    LinearLevel = s.LinearLevel;
  }
  Position = LinearLevel;
  // A per-sample ramp multiplies the samples itself, so BlockGain stays 1 to keep the gain from
  // counting twice.
  BlockGain = s.PerSampleRamp ? 1.0 : Gain;
}

void TEnvStages::Trigger() {
  if (FirstActiveStage < 0) {
    Idle();  // nothing to run
    return;
  }
  GoToStage(FirstActiveStage);
  // GoToStage sets State just for release and idle, so running is set here, after it.
  State = esRunning;
}

// Both blends are cancelled first, so the release is not pulled towards an old start level.
// Without an active release stage, or at zero level, the envelope stops at once.
void TEnvStages::Release() {
  DeclickCounter = -1;
  GlideCounter = -1;
  const bool releaseActive =
      ReleaseStage >= 0 && ReleaseStage < StageCount && Stages[static_cast<size_t>(ReleaseStage)].Active;
  if (Gain != 0.0 && LinearLevel != 0.0 && releaseActive)
    GoToStage(ReleaseStage);
  else
    Idle();
}

// Fades in 36 equal steps, one per call, whatever stage was running: from Gain 0.9 each step is
// -0.025. The near-zero check comes last so that Idle replaces the fade routines just installed.
void TEnvStages::FadeOut() {
  if (State == esIdle) return;
  MonoRoutine = &TEnvStages::FadeMono;
  StereoRoutine = &TEnvStages::FadeStereo;
  FadeGainStep = static_cast<float>(-Gain / 36.0);
  FadeLinearStep = static_cast<float>(-LinearLevel / 36.0);
  BlockGain = 1.0;
  if (Gain <= 0.0 || Gain < 0.000001 || LinearLevel < 0.000001) Idle();
}

// Blends from a stored start towards the stage's own moving value. With length 8, k runs 0, 1/8 up
// to 7/8, and after that the stage value stands alone. The declick works on the result of the
// glide, so their order matters; a counter of 0 or below means off.
void TEnvStages::GlideAndDeclick() {
  if (GlideCounter > 0) {
    const double k = (GlideLength - GlideCounter) * GlideStep;
    LinearLevel = GlideStartLinear + k * (LinearLevel - GlideStartLinear);
    Gain = GlideStartGain + k * (Gain - GlideStartGain);
    --GlideCounter;
  }
  if (DeclickCounter > 0) {
    const double k = (DeclickLength - DeclickCounter) * DeclickStep;
    LinearLevel = DeclickStartLinear + k * (LinearLevel - DeclickStartLinear);
    Gain = DeclickStartGain + k * (Gain - DeclickStartGain);
    --DeclickCounter;
  }
}

// The first sample gets from and the last stops one step short of to, where the next ramp begins:
// 0 to 1 over 4 samples gives 0, 0.25, 0.5, 0.75. A null right means mono; without a context or a
// left buffer nothing is changed.
void TEnvStages::Ramp(double* left, double* right, double from, double to) const {
  if (!Context || !left) return;
  const int32_t n = Context->SamplesPerMs;
  if (n <= 0) return;
  const double d = (to - from) / n;
  int32_t i = 0;
  double g = from;
#if defined(ZARVO_HAVE_AVX2_RAMP)
  // Ramp4 does the whole groups of four and hands back index and gain, leaving the scalar tail at
  // most three samples.
  if (CpuHasAvx2()) i = right ? Ramp4<true>(left, right, n, g, d) : Ramp4<false>(left, nullptr, n, g, d);
#endif
  if (right) {
    for (; i + 4 <= n; i += 4) {
      // The gains are formed as g + k d, not by repeated adding, to match Ramp4 bit for bit;
      // changing one form alone would make results depend on the processor.
      const double g0 = g, g1 = g + d, g2 = g + 2 * d, g3 = g + 3 * d;
      left[i] *= g0, left[i + 1] *= g1, left[i + 2] *= g2, left[i + 3] *= g3;
      right[i] *= g0, right[i + 1] *= g1, right[i + 2] *= g2, right[i + 3] *= g3;
      g += 4 * d;
    }
    for (; i < n; ++i, g += d) {
      left[i] *= g;
      right[i] *= g;
    }
  } else {
    for (; i + 4 <= n; i += 4) {
      left[i] *= g, left[i + 1] *= g + d, left[i + 2] *= g + 2 * d, left[i + 3] *= g + 3 * d;
      g += 4 * d;
    }
    for (; i < n; ++i, g += d) left[i] *= g;
  }
}

template <int Kind, bool RampOn>
void TEnvStages::RunStage(double* left, double* right) {
  ZARVO_REALTIME_INNER_SCOPE();
  TEnvStage& s = Stages[static_cast<size_t>(CurrentStage)];
  // Taken before Gain is overwritten, as the ramp has to start where the last call ended.
  const double previous = Gain;
  if constexpr (Kind == eskLevel || Kind == eskSustain) {
    Gain = s.StartLevel;
    LinearLevel = s.LinearLevel;
    if constexpr (Kind == eskLevel) ++s.Counter;
  } else if constexpr (Kind == eskLinearRamp) {
    // Position is kept apart from LinearLevel so that the glide and declick below do not feed back
    // into the next step.
    Position += s.Increment;
    LinearLevel = Position;
    Gain = CurveOf(Position);
    ++s.Counter;
  } else {
    ++s.Counter;
    // A parabola that rises fast and flattens out: with Count 4 the linear level goes 0.4375,
    // 0.75, 0.9375, 1.
    const double u = 1.0 - s.Counter * static_cast<double>(s.Step);
    LinearLevel = 1.0 - u * u;
    Gain = CurveOf(LinearLevel);
  }
  GlideAndDeclick();
  if constexpr (RampOn) {
    BlockGain = 1.0;
    Ramp(left, right, previous, Gain);
  } else {
    BlockGain = Gain;
  }
  if constexpr (Kind != eskSustain) {
    // Tested after the step, so a stage whose count rounds to 0 still runs for one call.
    if (s.Counter >= s.Count) {
      // Links point forward, so index 0 cannot be a successor and -1 marks the end of the chain.
      if (s.Next > 0)
        GoToStage(s.Next);
      else
        Idle();
    }
  }
}

void TEnvStages::RunFade(double* left, double* right) {
  ZARVO_REALTIME_INNER_SCOPE();
  const double previous = Gain;
  LinearLevel += FadeLinearStep;
  Gain += FadeGainStep;
  // Clamped before the ramp, so an overshoot on the last step cannot flip the sign of the samples.
  // The end is judged by Gain, not by a number of calls.
  if (Gain < 0.0) Gain = 0.0;
  GlideAndDeclick();
  BlockGain = 1.0;
  Ramp(left, right, previous, Gain);
  if (Gain <= 0.0) Idle();
}

// Finds the stage that holds ms by adding up the active counts: with 10, 20 and 30, ms 25 falls in
// the second with Counter 15 and f 0.75. An active sustain stage reached on the way ends the
// search, however large ms is. Past the last stage nothing changes.
void TEnvStages::SetPosition(int32_t ms) {
  int32_t sum = 0;
  for (int32_t i = 0; i < StageCount; ++i) {
    TEnvStage& s = Stages[static_cast<size_t>(i)];
    if (!s.Active) continue;
    if (i == SustainStage) {
      GoToStage(SustainStage);
      return;
    }
    if (ms >= sum && ms < sum + s.Count) {
      GoToStage(i);
      // Set after GoToStage, which clears the counter.
      s.Counter = ms - sum;
      const double f = static_cast<double>(ms - sum) / s.Count;
      const double ls = LevelScale;
      auto set = [&](double linear) {
        LinearLevel = linear;
        Gain = CurveOf(linear);
      };
      // Levels follow from the stage index, not its Kind, so this holds for one fixed stage order.
      // Stages 3 and 6 fall from 1 to LevelScale: f 0.25 with LevelScale 0.6 gives 0.9. Higher
      // indexes keep the levels GoToStage set.
      switch (i) {
        case 0:
          LinearLevel = 0.0;
          Gain = 0.0;
          break;
        case 1:
          set(1.0 - (1.0 - f) * (1.0 - f));
          break;
        case 2:
          LinearLevel = 1.0;
          Gain = 1.0;
          break;
        case 3:
        case 6:
          set(1.0 - f * (1.0 - ls));
          break;
        case 4:
        case 7:
          set(ls);
          break;
        case 5:
          set(ls + f * (1.0 - ls));
          break;
        default:
          break;
      }
      // A linear ramp goes on from Position, so without this it would resume at the stage's start
      // level.
      Position = LinearLevel;
      BlockGain = s.PerSampleRamp ? 1.0 : Gain;
      return;
    }
    sum += s.Count;
  }
}

// A running source is joined at positionMs straight away; in other states its levels are just
// noted for ApplyPendingStart. Passing the envelope itself clears pending starts and leaves the
// rest alone.
void TEnvStages::CopyStateFrom(TEnvStages* source, int32_t positionMs, const TVoiceNoteStart& note) {
  if (!source) return;
  if (source->State != esRunning) {
    CopyLevelsFrom(source, positionMs, note);
    return;
  }
  PendingRestart = false;
  PendingGlide = false;
  if (source == this) return;
  GlideCounter = -1;
  DeclickLength = 8;
  DeclickCounter = 8;
  DeclickStep = 1.0 / 8.0;
  // This envelope's own levels are saved before Idle zeroes them, so the 8 ms blend starts from
  // what was last heard.
  DeclickStartLinear = LinearLevel;
  DeclickStartGain = Gain;
  Idle();
  // Trigger puts State on running, which SetPosition does not do, and Recalculate brings the
  // counts up to date before SetPosition adds them.
  Trigger();
  Recalculate();
  SetPosition(positionMs);
}

// Nothing audible changes here: the values wait for ApplyPendingStart. An idle or null source asks
// for a plain restart instead.
void TEnvStages::CopyLevelsFrom(TEnvStages* source, int32_t, const TVoiceNoteStart& note) {
  if (!source || source->State == esIdle) {
    PendingRestart = true;
    PendingGlide = false;
    return;
  }
  GlideFactor = note.EnvContXFadeLen;
  StartFactor = note.ContinueLevel;
  GlideSourceLinear = source->LinearLevel;
  GlideSourceGain = source->Gain;
  PendingGlide = true;
  PendingRestart = false;
}

// Sets up the blends noted by CopyLevelsFrom. The span uses stage counts, so Recalculate must have
// run, and a later GoToStage would overwrite the levels set here.
void TEnvStages::ApplyPendingStart() {
  if (PendingGlide) {
    int32_t span = 0;
    if (FirstSpanStage >= 0 && FirstSpanStage < StageCount) span += Stages[static_cast<size_t>(FirstSpanStage)].Count;
    if (SecondSpanStage >= 0 && SecondSpanStage < StageCount)
      span += Stages[static_cast<size_t>(SecondSpanStage)].Count;
    DeclickStartLinear = GlideSourceLinear;
    DeclickStartGain = GlideSourceGain;
    DeclickLength = SegmentSampleCount(6, static_cast<float>(GlideFactor), static_cast<float>(span));
    // A length of 0 turns the declick off and avoids dividing by zero.
    if (DeclickLength != 0) {
      DeclickCounter = DeclickLength;
      DeclickStep = 1.0 / DeclickLength;
    } else {
      DeclickCounter = -1;
      DeclickStep = 0.0;
    }
    // The glide lasts as long as the two span stages together, but at least 6 ms: a span of 40
    // gives a step of 0.025.
    GlideLength = std::max(span, 6);
    GlideCounter = GlideLength;
    GlideStep = 1.0 / GlideLength;
    // The scaled start is held within 0..1: factor 1.5 on a level of 0.8 gives 1.2, which becomes
    // 1.
    GlideStartLinear = std::clamp(StartFactor * GlideSourceLinear, 0.0, 1.0);
    GlideStartGain = std::clamp(StartFactor * GlideSourceGain, 0.0, 1.0);
    // RunStage takes Gain as the start of its next ramp, so the first block begins at the source's
    // level without a jump.
    Gain = GlideSourceGain;
    LinearLevel = GlideSourceLinear;
  } else if (PendingRestart) {
    DeclickStartLinear = 0.0;
    DeclickStartGain = 0.0;
    DeclickCounter = -1;
    GlideCounter = -1;
  }
  PendingGlide = false;
  PendingRestart = false;
}
