/*
 * Runs a step sequencer that turns a pattern of steps into per-slice gate, pitch and level values
 * plus a buffer of gain samples, one slice being one ms of audio. Setters store values and mostly
 * just raise Changed; Recalculate later turns settings and modulation into step lengths, ties and
 * note orders. Restart prepares a new note. ProcessSample then picks the current step's targets,
 * fills the slice by gliding from the last slice's targets, and only afterwards moves the envelope
 * and step clocks on. Two kinds share the base class and differ by SixtyFour: one ties steps
 * through length codes, the other through pitch codes.
 */
#include "synthesis/DSPSequencer.h"

#include <algorithm>
#include <cmath>

#include "ui/xsMusic.h"

namespace {
// Lies below any position SampleCounter reaches, as that starts at 0 and only grows, so it can't
// be mistaken for a real marker.
constexpr int32_t kMarkerUnset = -1016;
// Negative for the same reason: DelayCounter counts up from 0, so this value can only mean that
// the start delay is spent.
constexpr int32_t kDelayDone = -1000;
constexpr int32_t kTieCode = 1000;

}  // namespace

double StepEnvelopeCurve(double x, double h) {
  double r;
  if (h < 0.5) {
    const double c = 2.0 * h;
    // Fades the sixth-power term out once c falls under 1/16, so the curve sinks smoothly to a
    // flat 0 at h = 0 instead of stopping at x^6. The other branch does the same towards a flat 1
    // at h = 1.
    const double f = std::min(16.0 * c, 1.0);
    const double x2 = x * x, x6 = x2 * x2 * x2;
    r = (1.0 - c) * x6 * f + c * x;
  } else {
    const double c = 1.0 - (h - 0.5) * 2.0;
    const double f = std::min(16.0 * c, 1.0);
    const double y = 1.0 - x;
    const double y2 = y * y, y6 = y2 * y2 * y2;
    r = 1.0 - ((1.0 - c) * y6 * f + c * y);
  }
  return std::clamp(r, 0.0, 1.0);
}

// Codes 1 to 8 are quarters of the gate length. From 9 up the factor runs linearly from 0: code
// 504 gives 495 / 990 * 2 = 1.0 and code 999 gives 2.0. Code 0 and the tie code are neutral,
// because Recalculate gives such steps their whole length anyway.
double LengthCodeFactor(int32_t code) {
  switch (code) {
    case 0: case 4: case kTieCode: return 1.0;
    case 1: return 0.25;
    case 2: return 0.5;
    case 3: return 0.75;
    case 5: return 1.25;
    case 6: return 1.5;
    case 7: return 1.75;
    case 8: return 2.0;
    default: return (code - 9) / 990.0 * 2.0;
  }
}

double SwingGateLength(bool even, double d, double lenf, double swing) {
  if (lenf >= 0.999) return d;
  const double t0 = lenf * d;
  if (even) return swing < 0.5 ? t0 - (0.5 - swing) * t0 : t0 + (swing - 0.5) * t0;
  return swing < 0.5 ? t0 + (0.5 - swing) * t0 : t0 - (swing - 0.5) * t0;
}

// Codes 2 to 8 are the factor itself, codes 9 to 17 are powers of two from 16 (1 << 4) to 4096 (1
// << 12), and other codes run at normal speed.
double UnitSpeedFactor(int32_t code) {
  if (code >= 2 && code <= 8) return code;
  if (code >= 9 && code <= 17) return static_cast<double>(1 << (code - 5));
  return 1.0;
}

TDSPSequencerBase::TDSPSequencerBase(int32_t capacity, bool sixtyFour) : Capacity(capacity), SixtyFour(sixtyFour) {
  // Mixing in the object's address gives sequencers built at the same clock reading different
  // seeds.
  Random.Seed(TSeqRandom::ClockSeed() ^ reinterpret_cast<uintptr_t>(this));
  for (TSeqStep& s : Steps) {
    s.GateOnLevel = 1.0f;
    s.GateOffLevel = 0.0f;
    s.GateLength = s.StepLength = 30.0f;
  }
  Enabled = true;  // power 1 and reset on new note by default
  // A slice is one ms of the voice's rate: the voice reads that many samples.
  ShareRateContext();
  // At least 1, because the slice loops divide by it; the upper bound limits how far they write
  // into Buffer.
  SliceSamples = std::clamp(Context->SamplesPerMs, 1, kMaxSliceSamples);
  // The envelope type may change on the audio thread, where no table may be built.
  PrepareCurveTables();
  GetCurveRoutine(0, CurveRoutine);
}

TDSPSequencerBase::~TDSPSequencerBase() = default;

TDSPSequencer64::TDSPSequencer64() : TDSPSequencerBase(kMaxSteps, true) {}
TDSPSequencer::TDSPSequencer() : TDSPSequencerBase(kSteps, false) {}

void TDSPSequencerBase::SetRateContext(TDSPRateContext* context) {
  TDSPControl::SetRateContext(context);
  SliceSamples = std::clamp(Context->SamplesPerMs, 1, kMaxSliceSamples);
}

// Cycles == 0 means no limit. With Cycles = 2 it runs while CyclesDone is 0 or 1, and
// AdvanceEnvelope's second increment stops it.
bool TDSPSequencerBase::IsRunning() const { return Power != 0 && (Cycles == 0 || Cycles > CyclesDone); }

// ---- setters ----
void TDSPSequencerBase::SetPower(int32_t power) {
  Power = static_cast<int16_t>(power);
  Enabled = Power != 0 && ResetOnNote;
}
void TDSPSequencerBase::SetResetOnNote(bool on) {
  ResetOnNote = on;
  Enabled = Power != 0 && ResetOnNote;
}
void TDSPSequencerBase::SetRetrigger(bool on) {
  Retrigger = on;
  RetriggerOnNote = on;
}
// Raising Changed, here and in the setters below, puts the work off to the next running slice, so
// several settings changed together cost one Recalculate.
void TDSPSequencerBase::SetSteps(int32_t count) {
  if (StoreSetting(StepCount, static_cast<int16_t>(std::clamp(count, 1, Capacity)))) Changed = 1;
}
void TDSPSequencerBase::SetStepLength(float ticks) {
  const float v = std::max(0.1f, std::round(ticks * 10.0f) / 10.0f);
  if (StoreSetting(Len, v)) Changed = 1;
}
void TDSPSequencerBase::SetLengthFactor(float fraction) {
  if (StoreSetting(LenF, std::round(fraction * 1000.0f) / 1000.0f)) Changed = 1;
}
void TDSPSequencerBase::SetSwing(double swing) {
  if (StoreSetting(Swing, std::round(swing * 100.0) / 100.0)) Changed = 1;
}
void TDSPSequencerBase::SetGateOnLevel(double level) {
  if (StoreSetting(GateOnSetting, level)) Changed = 1;
}
void TDSPSequencerBase::SetGateOffLevel(double level) {
  if (StoreSetting(GateOffSetting, level)) Changed = 1;
}
void TDSPSequencerBase::SetOctaveMode(int32_t mode) {
  if (StoreSetting(OctaveMode, static_cast<int16_t>(mode))) Changed = 1;
}
void TDSPSequencerBase::SetOctaveRange(int32_t range) {
  if (StoreSetting(OctaveRange, static_cast<int16_t>(std::clamp(range, 0, kOctaveRangeMax)))) Changed = 1;
}
void TDSPSequencerBase::SetGlideFactor(double factor) {
  if (StoreSetting(GlideFactor, factor)) Changed = 1;
}
// PtchM and LevlM are read when a step begins (ComputePitchValues), so a new mode is heard from
// the next step on and needs no Recalculate.
void TDSPSequencerBase::SetPitchMode(int32_t mode) { PtchM = static_cast<uint8_t>(std::clamp(mode, 0, 255)); }
void TDSPSequencerBase::SetLevelMode(int32_t mode) { LevlM = static_cast<uint8_t>(std::clamp(mode, 0, 255)); }
void TDSPSequencerBase::SetGateAmount(double amount) { GateAmt = amount; }
void TDSPSequencerBase::SetLevelAmount(double amount) { LvlAmt = amount; }
void TDSPSequencerBase::SetStepOffGate(double level) { StepOffGate = level; }
void TDSPSequencerBase::SetUnit(int32_t code) {
  if (StoreSetting(UnitCode, static_cast<uint8_t>(std::clamp(code, 0, 255)))) Changed = 1;
}
void TDSPSequencerBase::SetArpChord(int32_t chord) {
  if (StoreSetting(ArpChord, static_cast<int16_t>(std::clamp(chord, -1, 32767)))) {
    Changed = 1;
    // Rebuilds the chord order at once; with Changed alone it would wait until the sequencer is
    // running.
    if (!SixtyFour) Recalculate();
  }
}
void TDSPSequencerBase::SetArpMode(int32_t mode) {
  if (StoreSetting(ArpMode, static_cast<int16_t>(std::clamp(mode, -1, 32767)))) Changed = 1;
}
void TDSPSequencerBase::SetArpChance(double chance) { ArpChance = static_cast<float>(chance); }
void TDSPSequencerBase::SetDiatonic(bool on) { Diatonic = on; }
void TDSPSequencerBase::SetDiatChance(double chance) { DiatChance = static_cast<float>(chance); }
void TDSPSequencerBase::SetKeySig(int32_t key) {
  // -8 is not a key: ModeValue then takes HostKey instead.
  KeySig = static_cast<int16_t>(std::clamp(key, -8, 7));
  if (!SixtyFour) Changed = 1;
}
void TDSPSequencerBase::SetHostKey(int16_t key) {
  HostKey = key;
  Changed = 1;
}
void TDSPSequencerBase::SetStartDelay(double ticks) { StartDelay = std::max(0.0, ticks); }
void TDSPSequencerBase::SetAttack(double ticks) { Attack = std::max(0.0, ticks); }
void TDSPSequencerBase::SetSpace(double ticks) { Space = std::max(0.0, ticks); }
void TDSPSequencerBase::SetSpaceRandom(bool on) { SpaceRandom = on; }
void TDSPSequencerBase::SetCycles(int32_t cycles) { Cycles = std::max(0, cycles); }
void TDSPSequencerBase::SetPeak(double ticks) { Peak = std::max(0.0, ticks); }
void TDSPSequencerBase::SetRelease(double ticks) { Release = std::max(0.0, ticks); }
void TDSPSequencerBase::SetEnvType(int32_t type) {
  EnvType = static_cast<int16_t>(type);
  GetCurveRoutine(type, CurveRoutine);
}
// The envelope e enters as e * amount + base. A negative amount turns it over: amount -1 with base
// 1 falls from 1 to 0 as e rises.
void TDSPSequencerBase::SetGateEnvAmount(double v) { GtEnvAmt = std::clamp(v, -4.0, 4.0); }
void TDSPSequencerBase::SetGateEnvBase(double v) { GtEnvBase = std::clamp(v, -2.0, 2.0); }
void TDSPSequencerBase::SetLevelEnvAmount(double v) { LvlEAmt = std::clamp(v, -4.0, 4.0); }
void TDSPSequencerBase::SetLevelEnvBase(double v) { LvlEBase = std::clamp(v, -2.0, 2.0); }
void TDSPSequencerBase::SetPitchEnvAmount(double v) { PtchEAmt = std::clamp(v, -4.0, 4.0); }
void TDSPSequencerBase::SetPitchEnvBase(double v) { PtchEBase = std::clamp(v, -2.0, 2.0); }
void TDSPSequencerBase::SetStepPitch(int32_t step, int32_t value) {
  if (step < 0 || step >= Capacity) return;
  // In the plain sequencer this same value also carries the kOff and kTie codes, which Recalculate
  // and UpdateTargets test for.
  const int32_t limit = SixtyFour ? 128 : 64;
  if (StoreSetting(Steps[static_cast<size_t>(step)].PitchOffset, static_cast<int16_t>(std::clamp(value, -limit, limit))))
    Changed = 1;
}
void TDSPSequencerBase::SetTempo(float bpm) {
  Tempo = bpm;
  // Recalculate takes MsPerTick from SongClock and not from Tempo, so the clock must hold the new
  // tempo before this call.
  Recalculate();
}

void TDSPSequencer64::SetXMode(int32_t mode) { XMode = static_cast<uint8_t>(std::clamp(mode, 0, 255)); }
void TDSPSequencer64::SetStepLengthCode(int32_t step, int32_t code) {
  if (step < 0 || step >= kMaxSteps) return;
  if (StoreSetting(Steps[static_cast<size_t>(step)].LengthCode, code)) Changed = 1;
}
// Curve and Amplitude are read afresh by StepTargets in each slice, so they need no Changed.
// Centre does, since it is worked into EnvRise and EnvFall.
void TDSPSequencer64::SetStepCurve(int32_t step, double curve) {
  if (step >= 0 && step < kMaxSteps) Steps[static_cast<size_t>(step)].Curve = static_cast<float>(curve);
}
void TDSPSequencer64::SetStepCenter(int32_t step, double centre) {
  if (step < 0 || step >= kMaxSteps) return;
  if (StoreSetting(Steps[static_cast<size_t>(step)].Centre, static_cast<float>(centre))) Changed = 1;
}
void TDSPSequencer64::SetStepAmp(int32_t step, double amplitude) {
  if (step >= 0 && step < kMaxSteps) Steps[static_cast<size_t>(step)].Amplitude = static_cast<float>(amplitude);
}
void TDSPSequencer64::SetStepEnvToGate(double depth) { SeToGate = std::clamp(depth, 0.0, 1.0); }
void TDSPSequencer64::SetStepEnvToPitch(double depth) { SeToPitch = std::clamp(depth, 0.0, 1.0); }
void TDSPSequencer64::SetStepEnvToLevel(double depth) { SeToLevel = std::clamp(depth, 0.0, 1.0); }
void TDSPSequencer64::SetStepEnvPitchAdd(double v) { SePitchAdd = v; }
void TDSPSequencer64::SetStepEnvLenMode(int32_t mode) {
  if (StoreSetting(SeLenMode, static_cast<int16_t>(mode))) Changed = 1;
}
void TDSPSequencer64::SetStepEnvLenMul(double v) {
  if (StoreSetting(SeLenMul, v)) Changed = 1;
}
void TDSPSequencer64::SetStepEnvCurveMul(double v) {
  if (StoreSetting(SeCurveMul, v)) Changed = 1;
}
void TDSPSequencer64::SetStepEnvCenterMul(double v) {
  if (StoreSetting(SeCentreMul, v)) Changed = 1;
}
void TDSPSequencer64::SetStepEnvAmpMul(double v) {
  if (StoreSetting(SeAmpMul, v)) Changed = 1;
}

// ---- timing ----
bool TDSPSequencerBase::TiedOnward(int32_t step) const {
  // Over Off steps to the first other one; bounded by the step count, so a
  // pattern of nothing but Off steps ends the walk.
  for (int32_t k = 1; k <= StepCount; ++k) {
    // At k == StepCount the walk is back at the step itself, so a pattern with a single step can
    // tie to itself. For note, Off, Tie the note at step 0 skips the Off and finds the tie.
    const int32_t v = Steps[static_cast<size_t>((step + k) % StepCount)].PitchOffset;
    if (v != TDSPSequencer::kOff) return v == TDSPSequencer::kTie;
  }
  return false;
}

// Works out each used step from the settings times their modulation factors, whose neutral value
// is 1.0. Ties come first, since the length pass needs them to decide whether a gate may close. It
// overwrites the derived fields of the steps but leaves the playing position alone.
void TDSPSequencerBase::Recalculate() {
  Changed = 0;
  const int32_t count = std::clamp<int32_t>(StepCount, 1, Capacity);
  const double mpt = SongClock->MsPerTick;
  if (SixtyFour) {
    const double factor = UnitSpeedFactor(UnitCode);
    Speed = static_cast<float>(UnitCode != 0 ? factor : 1.0);
    MsScale = UnitCode != 0 ? factor * mpt : 1.0;
  } else {
    Speed = 1.0f;
    MsScale = UnitCode == 1 ? mpt : 1.0;
  }
  const double glide = std::max(0.0, ModGlide * GlideFactor);
  const double swing = std::clamp(ModSwing * Swing, 0.0, 1.0);
  const double len = Len * ModLength;
  const double lenf = LenF * ModGateFraction;

  // The pattern is a ring, so the step before the first is the last one in use.
  int32_t prevCode = Steps[static_cast<size_t>(count - 1)].LengthCode;
  for (int32_t i = 0; i < count; ++i) {
    TSeqStep& s = Steps[static_cast<size_t>(i)];
    if (SixtyFour) {
      s.TiedFromPrevious = prevCode == kTieCode;
      s.StepOff = s.LengthCode == 0;
      // Here a step's own length code ties it to the next, whereas the plain sequencer looks ahead
      // for a kTie pitch.
      s.TiedOnward = s.LengthCode == kTieCode;
      prevCode = s.LengthCode;
      s.Pitch = s.PitchOffset;
      if (!s.StepOff && !s.TiedFromPrevious)
        s.Pitch = std::clamp(static_cast<int32_t>(std::nearbyint(s.PitchOffset * ModPitch)), -128, 128);
    } else {
      s.StepOff = s.PitchOffset == TDSPSequencer::kOff;
      s.TiedOnward = !s.StepOff && TiedOnward(i);
      s.TiedFromPrevious = 0;
      s.Pitch = s.PitchOffset;
      // kOff and kTie are codes, not notes: scaling them by the pitch modulation would turn them
      // into other values.
      if (s.PitchOffset != TDSPSequencer::kOff && s.PitchOffset != TDSPSequencer::kTie)
        s.Pitch = std::clamp(static_cast<int32_t>(std::nearbyint(s.PitchOffset * ModPitch)), -64, 64);
    }
  }
  // Needs its own pass: step 0 looks at the last step, whose TiedOnward is not known until the
  // first pass has ended.
  if (!SixtyFour) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t prev = (i + count - 1) % count;
      Steps[static_cast<size_t>(i)].TiedFromPrevious = Steps[static_cast<size_t>(prev)].TiedOnward;
    }
  }
  PairLength = len * 2.0;
  for (int32_t i = 0; i < count; ++i) {
    TSeqStep& s = Steps[static_cast<size_t>(i)];
    s.GateOffLevel = static_cast<float>(ModGateOff * GateOffSetting);
    s.GateOnLevel = static_cast<float>(ModGateOn * GateOnSetting);
    const bool even = (i & 1) == 0;
    // Swing moves the border inside a pair of steps and keeps the pair's length. With len = 30 and
    // swing = 0.6 the even step lasts 36 ticks and the odd one 24, together the 60 of PairLength.
    const double d = even ? swing * 2.0 * len : (1.0 - swing) * 2.0 * len;
    s.GlideTime = static_cast<float>(d * glide);
    double t = SwingGateLength(even, d, lenf, swing);
    if (SixtyFour) t = t * SeLenMul * LengthCodeFactor(s.LengthCode);
    t = t < 0.001 ? 0.001 : std::min(t, d);
    if (s.StepOff) {
      s.GateLength = s.StepLength = static_cast<float>(d);
    } else if (s.TiedOnward) {
      s.GateLength = s.StepLength = static_cast<float>(d);
      // With both levels equal, a tied step's gate can't dip where GateOpen drops at the step's
      // end.
      s.GateOffLevel = s.GateOnLevel;
    } else {
      s.GateLength = static_cast<float>(t);
      s.StepLength = static_cast<float>(d);
    }
    if (SixtyFour) {
      double m;
      // Chooses the time m that the step envelope's rise and fall share. Modes 1 and 6 use the
      // plain Len setting and so ignore length modulation; modes 5 to 8 are half of the gate,
      // setting, swung and modulated lengths.
      switch (SeLenMode) {
        case 1: m = Len; break;
        case 2: m = d; break;
        case 3: m = len; break;
        case 4: m = s.GlideTime; break;
        case 5: m = s.GateLength * 0.5; break;
        case 6: m = Len * 0.5; break;
        case 7: m = d * 0.5; break;
        case 8: m = len * 0.5; break;
        default: m = s.GateLength; break;
      }
      // With m = 24 and a centre of 0.25 the envelope rises for 6 ticks and falls for 18. A centre
      // product above 1 makes the fall negative; the floors of 0.001 keep StepTargets from
      // dividing by zero or a negative time.
      double rise = s.Centre * SeCentreMul * m;
      double fall = m - rise;
      s.EnvRise = static_cast<float>(std::max(rise, 0.001));
      s.EnvFall = static_cast<float>(std::max(fall, 0.001));
    }
  }
  BuildOctaveOrder(OctaveOrder, OctaveMode, OctaveRange);
  BuildNoteOrder(ChordOrder, ArpChord, ArpMode);
}

int32_t TDSPSequencerBase::ModeValue(int32_t mode, bool snap) {
  const TSeqStep& s = Steps[static_cast<size_t>(CurrentStep)];
  int32_t v;
  switch (mode) {
    case 0: v = s.Pitch; break;
    case 1: v = OctaveOffset + ChordOffset; break;
    case 2: v = OctaveOffset + ChordOffset + s.Pitch; break;
    default: v = 0; break;
  }
  // The random draw comes last, so numbers are used up only when snapping is on. Level values are
  // not snapped.
  if (snap && Diatonic && Random.Next() < DiatChance) {
    const int32_t key = KeySig < -7 ? std::clamp<int32_t>(HostKey, -7, 7) : KeySig;
    // In mode 0, whole octaves (v a multiple of 12, also negative) stay as they are. The root is
    // added before the snap because the key applies to absolute pitches, and taken off again to
    // return an offset.
    if (DiatonicMode != 0 || v % 12 != 0)
      v = SnapPitchUpToKey(key, static_cast<int16_t>(v + RootPitch)) - RootPitch;
  }
  return v;
}

void TDSPSequencerBase::ComputePitchValues() {
  PitchModeValue = ModeValue(PtchM, true);
  LevelModeValue = ModeValue(LevlM, false);
}

void TDSPSequencerBase::NextArpNote() {
  PickArpOffsets(OctaveOrder, ChordOrder, OctaveMode, OctaveRange, ArpChord, ArpMode, ArpChance, Random, OctaveOffset,
                 ChordOffset);
}

void TDSPSequencerBase::PickSpace() {
  // Drawn once per cycle and kept, because AdvanceEnvelope compares the envelope time with it in
  // every slice; a fresh draw there would move the cycle's end about.
  CurrentSpace = Space > 0.001 ? Space * (SpaceRandom ? Random.Next() + 0.25 : 1.0) : 0.0;
}

void TDSPSequencerBase::Restart() {
  Changed = 1;
  // Must precede NextArpNote, which picks from the orders built here, and ComputePitchValues in
  // turn needs the offsets that it picks.
  Recalculate();
  PickSpace();
  DelayCounter = 0;
  LastGate = 1.0;
  ReleaseMarker = SpaceMarker = kMarkerUnset;
  CyclesDone = 0;
  SampleCounter = 0;
  EnvTime = 0.0f;
  IdleSlices = 0;
  OctaveOrder.Position = ChordOrder.Position = 0;
  NextArpNote();
  InitStepClock(Clock, *SongClock);
  StepStart = PairStart = 0.0f;
  CurrentStep = 0;
  PrevLevelOut = PrevPitchOut = Steps[0].Pitch;
  // From 0, so the first slice ramps the gate up to its target rather than jumping to it.
  PrevGateTarget = 0.0;
  PrevLevelTwice = 0.0;
  Steps[0].GateOpen = 1;
  ComputePitchValues();
  ModPitch = 1.0;
  ModValues.fill(1.0);
}

void TDSPSequencerBase::CopyStateFrom(const TVoiceSequencer& source) {
  const auto* o = dynamic_cast<const TDSPSequencerBase*>(&source);
  // Also covers a source of another class, for which the cast gives null. The kinds must match, as
  // their steps and codes mean different things. Playing state is taken over while settings such
  // as the step count stay this object's own.
  if (!o || o == this || o->SixtyFour != SixtyFour) return;
  DelayCounter = o->DelayCounter;
  LastGate = o->LastGate;
  ReleaseMarker = o->ReleaseMarker;
  SpaceMarker = o->SpaceMarker;
  CyclesDone = o->CyclesDone;
  SampleCounter = o->SampleCounter;
  EnvTime = o->EnvTime;
  OctaveOrder = o->OctaveOrder;
  ChordOrder = o->ChordOrder;
  Clock = o->Clock;
  StepStart = o->StepStart;
  PairStart = o->PairStart;
  // Used as an index into Steps, hence kept within this object's capacity; ProcessSample further
  // wraps it to the step count.
  CurrentStep = static_cast<int16_t>(std::clamp<int32_t>(o->CurrentStep, 0, Capacity - 1));
  GateTarget = o->GateTarget;
  PrevGateTarget = o->PrevGateTarget;
  LevelOut = o->LevelOut;
  PrevLevelOut = o->PrevLevelOut;
  PitchOut = o->PitchOut;
  PrevPitchOut = o->PrevPitchOut;
  LevelDiv = o->LevelDiv;
  LevelPlusOne = o->LevelPlusOne;
  LevelTwice = o->LevelTwice;
  PrevLevelTwice = o->PrevLevelTwice;
  SliceGate = o->SliceGate;
  SlicePitch = o->SlicePitch;
  SliceLevel = o->SliceLevel;
  SliceLevelDiv = o->SliceLevelDiv;
  SliceLevelPlusOne = o->SliceLevelPlusOne;
  SliceLevelTwice = o->SliceLevelTwice;
  CurrentSpace = o->CurrentSpace;
  ModPitch = o->ModPitch;
  ModValues = o->ModValues;
  PitchModeValue = o->PitchModeValue;
  LevelModeValue = o->LevelModeValue;
  OctaveOffset = o->OctaveOffset;
  ChordOffset = o->ChordOffset;
  for (int32_t i = 0; i < Capacity; ++i) Steps[static_cast<size_t>(i)].GateOpen = o->Steps[static_cast<size_t>(i)].GateOpen;
}

// ---- one slice ----
// Fills the slice with the gate envelope, or with full false only its first
// sample (the rest is not needed when the envelope amounts are 0); the phase
// state advances the same either way. Answers the first sample.
double TDSPSequencerBase::GateEnvelope(double d, bool full) {
  const int32_t n = SliceSamples;
  const double invN = 1.0 / n;
  double* out = Buffer.data();
  const int32_t count = full ? n : 1;
  // The phase is chosen by time (d), but ramps inside it are counted in samples. This factor
  // converts: with n = 48 and MsScale = 2, an attack of 10 lasts 960 samples, so its third slice
  // starts at 96 / 960 = 0.1.
  const double toSamples = n * MsScale;
  if (EnvTime < StartDelay && DelayCounter != kDelayDone) {
    const int32_t c0 = DelayCounter;
    auto at = [&](int32_t s) {
      const double g = s * invN;
      return c0 + s < n - 1 ? g + (1.0 - g) * LastGate : 0.0;
    };
    // Taken from the function and not from out, which holds just one sample when full is false.
    const double first = at(0), last = at(n - 1);
    for (int32_t s = 0; s < count; ++s) out[s] = at(s);
    DelayCounter += n;
    SampleCounter += n;
    LastGate = last;
    return first;
  }
  // With Attack at 0 this test fails, so the division by it is not reached; the release branch is
  // guarded in the same way.
  if (d >= 0.0 && d < Attack) {
    // The counter also holds the start delay's samples: kept within 0..1.
    const double inv = 1.0 / (Attack * toSamples);
    for (int32_t s = 0; s < count; ++s) out[s] = std::min(1.0, (SampleCounter + s) * inv);
    const double first = std::min(1.0, SampleCounter * inv);
    SampleCounter += n;
    LastGate = 1.0;
    return first;
  }
  // A Peak under 0.005 means hold without end: the release is then not reached, and
  // AdvanceEnvelope does not finish the cycle.
  if (d >= 0.0 && (Peak < 0.005 || d < Attack + Peak)) {
    for (int32_t s = 0; s < count; ++s) out[s] = 1.0;
    SampleCounter += n;
    LastGate = 1.0;
    return 1.0;
  }
  if (d >= 0.0 && d < Attack + Peak + Release) {
    // Caught in the first release slice, so the fall starts at exactly 1 even though the phase
    // changed at a time that is no exact sample count.
    if (ReleaseMarker == kMarkerUnset) ReleaseMarker = SampleCounter;
    const double inv = 1.0 / (Release * toSamples);
    const int32_t from = SampleCounter - ReleaseMarker;
    for (int32_t s = 0; s < count; ++s) out[s] = std::clamp(1.0 - (from + s) * inv, 0.0, 1.0);
    const double first = std::clamp(1.0 - from * inv, 0.0, 1.0);
    SampleCounter += n;
    LastGate = 0.0;
    return first;
  }
  double first = 0.0;
  if (CurrentSpace > 0.0) {
    if (SpaceMarker == kMarkerUnset) SpaceMarker = SampleCounter;
    const int32_t from = SampleCounter - SpaceMarker;
    auto at = [&](int32_t s) {
      const double g = s * invN;
      return from + s < n ? g + (1.0 - g) * LastGate : 0.0;
    };
    for (int32_t s = 0; s < count; ++s) out[s] = at(s);
    first = at(0);
  } else {
    for (int32_t s = 0; s < count; ++s) out[s] = 0.0;
  }
  SampleCounter += n;
  LastGate = 0.0;
  return first;
}

// A stopped sequencer: the gate eases to its "on" setting, the level to none.
void TDSPSequencerBase::IdleSlice() {
  const int32_t n = SliceSamples;
  const double invN = 1.0 / n;
  double* out = Buffer.data();
  ++IdleSlices;
  GateTarget = GateOnSetting;
  LevelTwice = 0.0;
  // The finite test matters for infinity, which equals itself: the interpolation below would
  // compute infinity minus infinity and give NaN, not one steady value.
  if (GateTarget == PrevGateTarget && LevelTwice == PrevLevelTwice && std::isfinite(PrevGateTarget)) {
    // Nothing moves: each sample below would be this one value.
    const double v = (1.0 - (1.0 - PrevGateTarget) * GateAmt) * (1.0 + PrevLevelTwice * LvlAmt);
    for (int32_t s = 0; s < n; ++s) out[s] = v;
  } else {
    for (int32_t s = 0; s < n; ++s) {
      // g stops one step short of 1; the target itself is the first sample of the next slice, so
      // no value is repeated at the seam.
      const double g = s * invN;
      const double gt = PrevGateTarget + (GateTarget - PrevGateTarget) * g;
      const double lv = PrevLevelTwice + (LevelTwice - PrevLevelTwice) * g;
      out[s] = (1.0 - (1.0 - gt) * GateAmt) * (1.0 + lv * LvlAmt);
    }
  }
  PrevGateTarget = GateTarget;
  PrevLevelTwice = LevelTwice;
  if (IdleSlices <= 10) {
    PitchOut = LevelOut = PrevPitchOut = PrevLevelOut = 0.0;
    LevelDiv = 0.0;
    LevelPlusOne = 1.0;
    LevelTwice = 0.0;
  }
  SliceGate = GateOnSetting;
}

// The step's level, pitch and gate targets at position (ticks into the step), gliding from the last step's.
void TDSPSequencerBase::StepTargets(const TSeqStep& step, double position) {
  const double levelScale = SixtyFour ? 1.0 / 128.0 : 1.0 / 63.0;
  double levelTarget, pitchTarget, gateFactor = 1.0;
  if (SixtyFour) {
    const double curveH = step.Curve * SeCurveMul;
    double e;
    // A tied chain shares one envelope: a step tied from the one before skips the rise and a step
    // with the tie code skips the fall, both staying at 1. Of two tied steps the first rises and
    // the second falls.
    if (step.EnvRise > position)
      e = step.TiedFromPrevious ? 1.0 : StepEnvelopeCurve(position / step.EnvRise, curveH);
    else
      e = step.LengthCode == kTieCode ? 1.0 : StepEnvelopeCurve(1.0 - (position - step.EnvRise) / step.EnvFall, curveH);
    const double ea = step.Amplitude * SeAmpMul * e;
    // e is the bare envelope and ea the one scaled by the step's amplitude. Mode 3 frees the gate
    // from the amplitude, modes 2 and 3 the pitch; the level follows it in every mode.
    gateFactor = XMode == 3 ? e : ea;
    const double pf = (XMode == 2 || XMode == 3) ? e : ea;
    const double l = LevelModeValue, p = PitchModeValue;
    // The depth fades between the plain value and the enveloped one: l = 64, ea = 0.5 and depth
    // 0.5 give 16 + 32 = 48. SePitchAdd stands outside that blend and works at depth 0 too.
    levelTarget = l * ea * SeToLevel + (1.0 - SeToLevel) * l;
    pitchTarget = p * pf * SeToPitch + (1.0 - SeToPitch) * p + pf * SePitchAdd;
  } else {
    levelTarget = LevelModeValue;
    pitchTarget = PitchModeValue;
  }
  // The comparison also rules out a GlideTime of 0 as divisor, since position is not negative. A
  // glide time longer than the step leaves the glide unfinished, and the next step goes on from
  // where it got to.
  if (step.GlideTime > position && GlideFactor > 0.0) {
    const double f = position / step.GlideTime;
    LevelOut = PrevLevelOut + (levelTarget - PrevLevelOut) * f;
    PitchOut = PrevPitchOut + (pitchTarget - PrevPitchOut) * f;
  } else {
    LevelOut = levelTarget;
    PitchOut = pitchTarget;
  }
  LevelDiv = LevelOut * levelScale;
  LevelPlusOne = 1.0 + LevelDiv;
  // The slice gain is 1 + LevelTwice * LvlAmt, so at an amount of 0.5 a LevelDiv of -1 to 1 spans
  // gains of 0 to 2.
  LevelTwice = 2.0 * LevelDiv;
  GateTarget = step.GateOpen ? step.GateOnLevel : step.GateOffLevel;
  GateTarget = (1.0 - SeToGate) * GateTarget + SeToGate * GateTarget * gateFactor;
}

// The gate target of a step off or a tie, or the step's own targets.
void TDSPSequencerBase::UpdateTargets(const TSeqStep& step, double position) {
  // An Off step changes the gate alone: pitch and level keep the last step's values, so a release
  // still sounding does not jump in pitch.
  if (step.StepOff) {
    GateTarget = StepOffGate;
  } else if (!SixtyFour && step.PitchOffset == TDSPSequencer::kTie) {
    // In these two power modes a tie inside a chain leaves GateTarget untouched, and the chain's
    // last tie drops it to the off level; otherwise a tie holds the gate at its on level.
    if (Power == 2 || Power == 4) {
      if (!step.TiedOnward) GateTarget = step.GateOffLevel;
    } else {
      GateTarget = step.GateOnLevel;
    }
  } else {
    const bool compute = XMode == 0 || XMode == 2 || ((XMode == 1 || XMode == 3) && !step.TiedFromPrevious);
    if (compute)
      StepTargets(step, position);
    else if (step.LengthCode != kTieCode)
      GateTarget = step.GateOffLevel;
  }
}

// The slice's samples and outputs: gate envelope, then the curve and the master-gain formula.
void TDSPSequencerBase::FillSlice() {
  const int32_t n = SliceSamples;
  const double invN = 1.0 / n;
  double* out = Buffer.data();
  // The pitch envelope amount is not asked about, because pitch is given once per slice and needs
  // only the first envelope sample.
  const bool shaped = GtEnvAmt != 0.0 || LvlEAmt != 0.0;
  double e0 = GateEnvelope(EnvTime - StartDelay, shaped);
  CurveRoutine(e0);
  const double gPrev = PrevGateTarget, gDelta = GateTarget - PrevGateTarget;
  const double lPrev = PrevLevelTwice, lDelta = LevelTwice - PrevLevelTwice;
  if (!shaped) {
    // Without envelope amounts each sample is the interpolated targets alone:
    // (A + B s)(C + D s).
    const double gb = GtEnvBase, lb = LvlEBase;
    // Example: a gate going from 0 to 1 with base 1 and GateAmt 0.5 has a = 0.5 and b = 0.5 / n,
    // so the gain climbs from a half to full. GateAmt 0 gives a = 1 and b = 0, which takes the
    // gate out altogether.
    const double a = 1.0 - (1.0 - gPrev * gb) * GateAmt, b = gDelta * gb * GateAmt * invN;
    const double c = 1.0 + lPrev * lb * LvlAmt, dd = lDelta * lb * LvlAmt * invN;
    double* __restrict o = out;
    for (int32_t k = 0; k < n; ++k) {
      const double x = static_cast<double>(k);
      o[k] = (a + b * x) * (c + dd * x);
    }
  } else {
    for (int32_t k = 0; k < n; ++k) {
      double x = out[k];
      // out still holds the raw ramp from GateEnvelope; it is shaped and then overwritten in place
      // by the gain.
      CurveRoutine(x);
      const double g = k * invN;
      const double gt = (gPrev + gDelta * g) * (x * GtEnvAmt + GtEnvBase);
      const double lv = (lPrev + lDelta * g) * (x * LvlEAmt + LvlEBase);
      out[k] = (1.0 - (1.0 - gt) * GateAmt) * (1.0 + lv * LvlAmt);
    }
  }
  // These outputs hold one value per slice, made from the envelope's first sample and the slice's
  // targets, not from the interpolated ones.
  SliceGate = (e0 * GtEnvAmt + GtEnvBase) * GateTarget;
  SlicePitch = (e0 * PtchEAmt + PtchEBase) * PitchOut;
  const double q = e0 * LvlEAmt + LvlEBase;
  SliceLevel = q * LevelOut;
  SliceLevelDiv = q * LevelDiv;
  SliceLevelPlusOne = q * LevelPlusOne;
  SliceLevelTwice = q * LevelTwice;
  // Stored only after the loops have used the old values: the next slice starts where this one
  // ended, which keeps the gain free of steps.
  PrevGateTarget = GateTarget;
  PrevLevelTwice = LevelTwice;
}

// The gate envelope's clock; a finished cycle starts the next after a new space.
void TDSPSequencerBase::AdvanceEnvelope() {
  EnvTime += static_cast<float>(Speed * SongClock->TicksPerMs);
  // Speed scales this clock as it does the step clock. A cycle includes its trailing space, and
  // counting it in CyclesDone may stop the sequencer from the next slice on.
  if (EnvTime - StartDelay >= Attack + Peak + Release + CurrentSpace && Peak >= 0.005) {
    EnvTime = 0.0f;
    SampleCounter = 0;
    ReleaseMarker = SpaceMarker = kMarkerUnset;
    ++CyclesDone;
    PickSpace();
    // Keeps GateEnvelope out of its start delay branch in later cycles, until Restart sets the
    // counter back to 0.
    DelayCounter = kDelayDone;
  }
}

// The step clock on by a slice: the gate closes at the gate length, the next step starts at the step's end.
void TDSPSequencerBase::AdvanceStep(TSeqStep& step) {
  AdvanceStepClock(Clock, *SongClock, UnitCode, Speed);
  const double ticks = Clock.Ticks;
  if (!step.StepOff && ticks - StepStart >= step.GateLength) step.GateOpen = 0;

  const bool odd = (CurrentStep & 1) != 0;
  // A step ends on a slice boundary, often a little late. An odd step is therefore timed from the
  // start of its pair: if the even one ends at 30.4 instead of 30, the odd one still aims at 60
  // and takes up the delay.
  const double reference = odd ? PairStart : StepStart;
  const double length = odd ? PairLength : step.StepLength;
  if (ticks - reference < length) return;
  // The glide of the next step starts from these, so they must be saved before its targets replace
  // LevelOut and PitchOut.
  PrevLevelOut = LevelOut;
  PrevPitchOut = PitchOut;
  step.GateOpen = 0;
  StepStart = static_cast<float>(ticks);
  if (odd) PairStart = static_cast<float>(ticks);
  CurrentStep = static_cast<int16_t>((CurrentStep + 1) % std::max<int16_t>(StepCount, 1));
  Steps[static_cast<size_t>(CurrentStep)].GateOpen = 1;
  // An empty order is skipped, as a remainder by zero is undefined.
  if (OctaveOrder.Count > 0) OctaveOrder.Position = static_cast<int16_t>((OctaveOrder.Position + 1) % OctaveOrder.Count);
  if (ChordOrder.Count > 0) ChordOrder.Position = static_cast<int16_t>((ChordOrder.Position + 1) % ChordOrder.Count);
  // Modulation is worked in only where a pair begins, so that it does not shift the border between
  // two steps of a pair already under way.
  if ((CurrentStep & 1) == 0) {
    const bool modulated = ModGlide != 1.0 || ModLength != 1.0 || ModGateFraction != 1.0 || ModSwing != 1.0 ||
                           ModGateOn != 1.0 || ModGateOff != 1.0 || ModPitch != 1.0;
    if (modulated) {
      ++ModRecalcCount;
      Recalculate();
    } else if (ModRecalcCount > 0) {
      ModRecalcCount = 0;
      Recalculate();
    }
  }
  NextArpNote();
  ComputePitchValues();
}

void TDSPSequencerBase::ProcessSample() {
  // The shared rate record may be rewritten in place (a new sample rate).
  SliceSamples = std::clamp(Context->SamplesPerMs, 1, kMaxSliceSamples);
  // Changed is left standing while idle, so settings made meanwhile take effect in the first
  // running slice.
  if (!IsRunning()) {
    IdleSlice();
    return;
  }
  IdleSlices = 0;

  if (Changed) Recalculate();
  // The step count may have been lowered below the current step since the last slice.
  if (CurrentStep >= StepCount) CurrentStep = 0;
  TSeqStep& step = Steps[static_cast<size_t>(CurrentStep)];
  GateActive = Power != 0 && !step.StepOff;
  UpdateTargets(step, Clock.Ticks - StepStart);
  FillSlice();
  AdvanceEnvelope();
  // Comes last, since it moves CurrentStep on: the slice just filled belongs to the old step, and
  // a gate closed here is heard from the next slice.
  AdvanceStep(step);
}
