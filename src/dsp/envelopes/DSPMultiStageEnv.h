#pragma once
// The multi-stage amplitude envelope of the sampler and mono-synth voices: a
// list of stages run one after another, ticked once per millisecond, whose
// linear level is shaped through a shared power-curve table into a gain.
//
// Threads: the owner builds and configures it on the GUI thread (SetStageCount
// allocates); the process routines and note operations run on the audio
// thread and neither allocate nor block. Setting changes only mark dirty flags
// that the owner's next Recalculate applies.
// Stage lengths are whole ms; every process routine call is one ms.

#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "dsp/VoiceNoteStart.h"
#include "engine/DSPBase.h"

constexpr int32_t kEnvCurveLength = 4096;
constexpr int32_t kEnvCurveMaxOrder = 8;

// Builds the 2 x 9 shared curve tables (GUI thread, start-up). Idempotent.
void InitEnvCurveTables();
void FreeEnvCurveTables();
bool EnvCurveTablesReady();
// The table of (bent, order); order clamped to 0..8. Builds the tables when
// start-up has not (tests, tools); the program builds them at start-up.
const double* GetEnvCurveTable(bool bent, int32_t order);
// Fills t with kEnvCurveLength values of one curve, as the start-up computes them.
void ComputeEnvCurve(bool bent, int32_t order, double* t);

class TEnvStages;
using TEnvMonoRoutine = void (TEnvStages::*)(double* buffer);
using TEnvStereoRoutine = void (TEnvStages::*)(double* left, double* right);

enum TEnvStageKind : uint8_t {
  eskLevel = 0,
  eskSustain = 2,
  eskLinearRamp = 3,
  eskAttackCurve = 4,
};

class TEnvStage {
 public:
  explicit TEnvStage(TEnvStages* owner);

  void Setup(uint8_t kind, bool takesLevel, bool inverted, float startLevel, float endLevel, int16_t minimumCount);
  void SetEnabled(bool on);
  void SetLength(int32_t ms);
  void SetTimeScale(float scale);
  void SetForcePerMs(bool on);
  void Recalculate();
  void ResetCounter() { Counter = 0; }

  bool Dirty = true;
  bool Enabled = true;
  int32_t Length = 0;  // ms
  int32_t Count = 0;   // ms
  float Step = 0.0f;
  bool Active = false;
  float TimeScale = 1.0f;
  bool ForcePerMs = false;
  uint8_t Kind = 0;
  bool TakesLevel = false;
  bool Inverted = false;
  int16_t MinimumCount = 0;
  TEnvStages* Owner;
  bool PerSampleRamp = false;
  float Increment = 0.0f;  // linear level per ms
  float StartLevel = 0.0f, EndLevel = 0.0f, LinearLevel = 0.0f;
  int32_t Counter = 0;  // ms spent in the stage
  int32_t Next = -1;
  TEnvMonoRoutine MonoRoutine;
  TEnvStereoRoutine StereoRoutine;

 private:
  void Changed();
};

// Stages are dropped without their destructor.
static_assert(std::is_trivially_destructible_v<TEnvStage>);

class TEnvStages {
 public:
  enum TState : int32_t { esRunning = 0, esReleasing = 1, esIdle = 2 };

  TEnvStages();
  ~TEnvStages();
  TEnvStages(const TEnvStages&) = delete;
  TEnvStages& operator=(const TEnvStages&) = delete;

  void SetRateContext(TDSPRateContext* context) { Context = context; }
  // n stages in one block of their own.
  void SetStageCount(int32_t n);
  // n stages built in `storage` (StageBytes(n), aligned for a stage), which
  // the caller keeps for as long as the envelope: the voices' state lies together.
  void SetStageCount(int32_t n, void* storage);
  static constexpr size_t StageBytes(int32_t n) { return static_cast<size_t>(n) * sizeof(TEnvStage); }
  TEnvStage& Stage(int32_t i) { return Stages[static_cast<size_t>(i)]; }
  std::span<TEnvStage> StageList() { return {Stages, static_cast<size_t>(StageCount)}; }
  void SetReleaseStage(int32_t index);
  void SetSustainStage(int32_t index);
  void SetStageMode(int32_t mode);
  void SetLevelScale(float scale);
  void SetSpareFlag(uint8_t flag);
  void SetForcePerMs(bool on);
  void Recalculate();
  void Trigger();
  void Release();
  void Idle();
  void FadeOut();
  void SetFullOn();
  void GoToStage(int32_t n);
  void SetPosition(int32_t ms);
  void CopyStateFrom(TEnvStages* source, int32_t positionMs, const TVoiceNoteStart& note);
  void CopyLevelsFrom(TEnvStages* source, int32_t positionMs, const TVoiceNoteStart& note);
  void ApplyPendingStart();
  float CurveLookup(float level) const;
  void MarkDirty() { Dirty = true; }
  void MarkListDirty() { ListDirty = true; }

  // One millisecond: the owner then multiplies the ms by BlockGain.
  void ProcessMono(double* buffer) { (this->*MonoRoutine)(buffer); }
  void ProcessStereo(double* left, double* right) { (this->*StereoRoutine)(left, right); }

  // What every millisecond reads comes first: the first two lines.
  TEnvMonoRoutine MonoRoutine;
  TEnvStereoRoutine StereoRoutine;
  TEnvStage* Stages = nullptr;  // StageCount of them, side by side
  double Gain = 0.0;
  double LinearLevel = 0.0;
  double BlockGain = 0.0;
  int32_t CurrentStage = -1;
  int32_t State = esIdle;
  int32_t DeclickCounter = -1, GlideCounter = -1;  // ms
  double Position = 0.0;
  const double* CurveTable = nullptr;
  TDSPRateContext* Context;
  bool Bent = false;
  int32_t CurveOrder = 0;
  uint8_t SpareFlag = 0;
  float LevelScale = 0.0f;
  int32_t ReleaseStage = -1;
  // Beside the current stage: what a block asks for ahead of the next one
  // reads the two (the sustain stage is read only where a note starts).
  int32_t StageCount = 0;
  float FadeGainStep = 0.0f, FadeLinearStep = 0.0f;
  bool ForcePerMs = false;
  bool LevelsDirty = false, ListDirty = false, Dirty = true;
  double DeclickStartLinear = 0.0, DeclickStartGain = 0.0, DeclickStep = 0.0;
  double GlideSourceLinear = 0.0, GlideSourceGain = 0.0, StartFactor = 0.0, GlideFactor = 0.0;
  double GlideStep = 0.0, GlideStartLinear = 0.0, GlideStartGain = 0.0;
  int16_t FirstSpanStage = -1, SecondSpanStage = -1;
  int32_t DeclickLength = 6;  // ms
  int32_t GlideLength = 0;    // ms
  int32_t FirstActiveStage = -1;
  int32_t SustainStage = -1;
  bool PendingRestart = false, PendingGlide = false;

  // Routines a stage or the envelope installs.
  void IdleMono(double*);
  void IdleStereo(double*, double*);
  void FullOnMono(double*);
  void FullOnStereo(double*, double*);
  template <int Kind, bool Ramp>
  void StageMono(double* b) { RunStage<Kind, Ramp>(b, nullptr); }
  template <int Kind, bool Ramp>
  void StageStereo(double* l, double* r) { RunStage<Kind, Ramp>(l, r); }
  void FadeMono(double* b) { RunFade(b, nullptr); }
  void FadeStereo(double* l, double* r) { RunFade(l, r); }

 private:
  struct TStageRelease {
    void operator()(TEnvStage* p) const { ::operator delete(p); }
  };
  void BuildStages(int32_t n, TEnvStage* storage);
  std::unique_ptr<TEnvStage, TStageRelease> OwnStages_;

  template <int Kind, bool Ramp>
  void RunStage(double* left, double* right);
  void RunFade(double* left, double* right);
  void GlideAndDeclick();
  void Ramp(double* left, double* right, double from, double to) const;
  double CurveOf(double level) const;
};
