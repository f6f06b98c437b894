#pragma once
// Per-voice step sequencers: TDSPSequencer64 (64 steps, five lanes a step,
// the card's Seq64x blocks) and TDSPSequencer (32 steps of one value, the
// card's Seq1 and Seq2). Once per 1-ms slice the voice calls ProcessSample:
// the sequencer advances its step clock in song ticks and fills its output
// buffer with a gain curve for the slice, and sets the slice values the
// voice reads as modulation sources (gate, pitch, level and three level
// forms).
//
// Threads: setters run under the audio lock (card parameter changes) and only
// store; ProcessSample, Recalculate and Restart run on the rendering thread
// and never allocate. Each object owns its random generator (SeedRandom).

#include <array>
#include <cstdint>

#include "dsp/DSPCurves.h"
#include "engine/DSPBase.h"
#include "synthesis/ArpOrders.h"
#include "synthesis/VoiceSequencer.h"

// One step. TDSPSequencer uses the first 32 and the fields marked "both".
struct TSeqStep {
  float GateOnLevel = 1.0f;   // both (derived)
  float GateOffLevel = 0.0f;  // both (derived)
  float GateLength = 30.0f;   // both (derived)
  float StepLength = 30.0f;   // both (derived)
  float GlideTime = 0.0f;     // both (derived)
  float EnvRise = 0.0f;       // derived
  float EnvFall = 0.0f;       // derived
  float Curve = 0.5f;         // lane "Curve" / 1000
  float Centre = 0.5f;        // lane "Center" / 1000
  float Amplitude = 1.0f;     // lane "Amp" (fader gain)
  int32_t LengthCode = 4;     // lane "Len"
  int32_t Pitch = 0;          // both: derived offset after modulation
  int16_t PitchOffset = 0;    // lane "Step" (Seq: the step value -64..64)
  uint8_t GateOpen = 0;       // both
  uint8_t StepOff = 0;        // both (derived)
  uint8_t TiedFromPrevious = 0;  // both (derived)
  uint8_t TiedOnward = 0;        // derived: the gate holds into the next step
};

// The step-envelope curve: h 0.5 is a straight line; result in 0..1.
double StepEnvelopeCurve(double x, double h);
// The length factor of a length code (0, 4 and 1000 give 1).
double LengthCodeFactor(int32_t code);
// The gate of a step of d ticks: the fraction lenf of it, lengthened on even
// steps and shortened on odd ones by the swing; the whole step from 0.999 on.
double SwingGateLength(bool even, double d, double lenf, double swing);
// The speed factor of a unit code (0 and 1 give 1, 9 gives 16 ... 17 gives 4096).
double UnitSpeedFactor(int32_t code);

class TDSPSequencerBase : public TDSPControl, public TVoiceSequencer {
 public:
  static constexpr int32_t kMaxSteps = 64;

  ~TDSPSequencerBase() override;

  // One 1-ms slice: fills OutputBuffer (SliceSamples values) and the slice outputs.
  void ProcessSample() override;
  // Rebuilds derived step fields, timing and the two orders; clears Changed.
  void Recalculate() override;
  void Restart() override;
  void CopyStateFrom(const TVoiceSequencer& source) override;
  void SetTempo(float bpm) override;
  // The voice passes the host key signature through the play state.
  void SetPlayState(int32_t state) override { SetHostKey(static_cast<int16_t>(state)); }
  void SetSharedData(void* data) override { SetSongClock(SharedSongClock(data)); }
  void SetRateContext(TDSPRateContext* context) override;

  void SetSongClock(TSongClock* clock) { SongClock = clock ? clock : &DefaultSongClock(); }
  void SetHostKey(int16_t key);
  void SeedRandom(uint64_t seed) { Random.Seed(seed); }

  // Settings (see the card's parameter changes for the scaling).
  void SetPower(int32_t power);
  void SetSteps(int32_t count);           // kept in 1..MaxSteps
  void SetStepLength(float ticks);        // at least 0.1, rounded to 0.1
  void SetLengthFactor(float fraction);   // rounded to 0.001
  void SetSwing(double swing);            // rounded to 0.01
  void SetGateOnLevel(double level);
  void SetGateOffLevel(double level);
  void SetOctaveMode(int32_t mode);
  void SetOctaveRange(int32_t range);
  void SetGlideFactor(double factor);
  void SetPitchMode(int32_t mode);
  void SetLevelMode(int32_t mode);
  void SetGateAmount(double amount);
  void SetLevelAmount(double amount);
  void SetStepOffGate(double level);
  void SetResetOnNote(bool on);
  void SetRetrigger(bool on);
  void SetUnit(int32_t code);
  void SetArpChord(int32_t chord);
  void SetArpMode(int32_t mode);
  void SetArpChance(double chance);
  void SetDiatonic(bool on);
  void SetDiatChance(double chance);
  void SetKeySig(int32_t key);
  void SetStartDelay(double ticks);
  void SetAttack(double ticks);
  void SetSpace(double ticks);
  void SetSpaceRandom(bool on);
  void SetCycles(int32_t cycles);
  void SetPeak(double ticks);
  void SetRelease(double ticks);
  void SetEnvType(int32_t type);
  void SetGateEnvAmount(double v);   // clamped -4..4
  void SetGateEnvBase(double v);     // clamped -2..2
  void SetLevelEnvAmount(double v);
  void SetLevelEnvBase(double v);
  void SetPitchEnvAmount(double v);
  void SetPitchEnvBase(double v);
  // Step index 0..StepCapacity()-1 (others ignored). Seq: the value -64..64.
  void SetStepPitch(int32_t step, int32_t value);

  int32_t StepCapacity() const { return Capacity; }
  bool IsRunning() const;

  // ---- settings (read by the card's tests) ----
  std::array<TSeqStep, kMaxSteps> Steps{};
  float Len = 30.0f;
  float LenF = 0.75f;
  double Swing = 0.5;
  double GlideFactor = 0.01;
  double StartDelay = 0.0, Attack = 0.0, Peak = 0.0, Release = 0.0, Space = 0.0;
  uint8_t SpaceRandom = 0;
  int32_t Cycles = 0;
  double StepOffGate = 0.0;
  double GateOnSetting = 1.0, GateOffSetting = 0.0;
  double GateAmt = 0.0, LvlAmt = 0.0;
  double GtEnvAmt = 0.0, GtEnvBase = 1.0, LvlEAmt = 0.0, LvlEBase = 1.0, PtchEAmt = 0.0, PtchEBase = 1.0;
  int16_t EnvType = 0;
  TCurveRoutine CurveRoutine = &CurveIdentity;
  uint8_t UnitCode = 1;
  float Speed = 1.0f;
  int16_t StepCount = 2;
  int16_t SeLenMode = 0;
  double SeToGate = 0.0, SeToPitch = 0.0, SeToLevel = 0.0, SePitchAdd = 0.0;
  double SeLenMul = 1.0, SeCurveMul = 1.0, SeCentreMul = 1.0, SeAmpMul = 1.0;
  // Set by the voice's modulation routing; 1.0 = no modulation.
  double ModGlide = 1.0, ModLength = 1.0, ModGateFraction = 1.0, ModSwing = 1.0, ModGateOn = 1.0,
         ModGateOff = 1.0, ModPitch = 1.0;
  std::array<double, 11> ModValues{};
  float Tempo = 2.0f;
  int16_t Power = 1;
  uint8_t ResetOnNote = 1, Retrigger = 0, XMode = 0;
  uint8_t PtchM = 0, LevlM = 0;
  int16_t ArpChord = 0, ArpMode = 0;
  float ArpChance = 1.0f;
  uint8_t Diatonic = 0;
  float DiatChance = 1.0f;
  uint8_t DiatonicMode = 0;
  int16_t KeySig = -8;
  int16_t HostKey = 0;
  int16_t OctaveMode = 0, OctaveRange = 1;
  int32_t RootPitch = 60;
  TSongClock* SongClock = &DefaultSongClock();

  // ---- running state ----
  uint8_t Changed = 1;
  int16_t CurrentStep = 0;
  float StepStart = 0.0f, PairStart = 0.0f;
  TStepClock Clock;
  float EnvTime = 0.0f;         // ticks
  int32_t SampleCounter = 0;
  int32_t ReleaseMarker = -1016, SpaceMarker = -1016;
  int32_t DelayCounter = -1000;
  int32_t CyclesDone = 0;
  double CurrentSpace = 0.0;
  double LastGate = 0.0;
  int32_t IdleSlices = 0;
  int32_t ModRecalcCount = 0;
  TArpOrder ChordOrder, OctaveOrder;
  int16_t OctaveOffset = 0, ChordOffset = 0;
  int32_t PitchModeValue = 0, LevelModeValue = 0;

  // ---- outputs ----
  double GateTarget = 0.0, PrevGateTarget = 0.0;
  double LevelOut = 0.0, PrevLevelOut = 0.0;
  double PitchOut = 0.0, PrevPitchOut = 0.0;
  double LevelDiv = 0.0, LevelPlusOne = 1.0, LevelTwice = 0.0, PrevLevelTwice = 0.0;
  double SliceGate = 0.0, SlicePitch = 0.0, SliceLevel = 0.0;
  double SliceLevelDiv = 0.0, SliceLevelPlusOne = 1.0, SliceLevelTwice = 0.0;
  bool GateActive = false;
  // One value per sample of the slice (SliceSamples of them).
  static constexpr int32_t kMaxSliceSamples = 512;
  std::array<double, kMaxSliceSamples> Buffer{};
  int32_t SliceSamples = 44;

 protected:
  TDSPSequencerBase(int32_t capacity, bool sixtyFour);
  TSeqRandom Random;

 private:
  double PairLength = 60.0;
  double MsScale = 1.0;
  void ComputePitchValues();
  int32_t ModeValue(int32_t mode, bool snap);
  void NextArpNote();
  void PickSpace();
  double GateEnvelope(double d, bool full);
  bool TiedOnward(int32_t step) const;
  // The stages of a slice.
  void IdleSlice();
  void UpdateTargets(const TSeqStep& step, double position);
  void StepTargets(const TSeqStep& step, double position);
  void FillSlice();
  void AdvanceEnvelope();
  void AdvanceStep(TSeqStep& step);

  const int32_t Capacity;
  const bool SixtyFour;
};

class TDSPSequencer64 : public TDSPSequencerBase {
 public:
  TDSPSequencer64();
  void SetXMode(int32_t mode);
  void SetStepLengthCode(int32_t step, int32_t code);
  void SetStepCurve(int32_t step, double curve);    // takes effect at once
  void SetStepCenter(int32_t step, double centre);  // marks changed
  void SetStepAmp(int32_t step, double amplitude);  // takes effect at once
  void SetStepEnvToGate(double depth);   // clamped 0..1
  void SetStepEnvToPitch(double depth);
  void SetStepEnvToLevel(double depth);
  void SetStepEnvPitchAdd(double v);
  void SetStepEnvLenMode(int32_t mode);
  void SetStepEnvLenMul(double v);
  void SetStepEnvCurveMul(double v);
  void SetStepEnvCenterMul(double v);
  void SetStepEnvAmpMul(double v);
};

class TDSPSequencer : public TDSPSequencerBase {
 public:
  static constexpr int32_t kSteps = 32;
  static constexpr int32_t kOff = -64;
  static constexpr int32_t kTie = 64;
  TDSPSequencer();
};
