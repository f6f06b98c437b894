/*
 * Walks a row of up to 64 steps in song ticks and reports, block by block, when a note starts,
 * ends or replaces another, along with gliding bend and modulation values. Setters store the
 * settings, and a raised Changed makes the next ProcessSample run Recalculate, which derives step,
 * gate and glide lengths and both arp orders. ProcessSample then advances the step clock, closes
 * the gate when it is due and moves CurrentStep on; StartStep picks the pitch and the glide
 * targets, and Glides moves the outputs toward them. Restart returns to step 0, while
 * CopyStateFrom takes over another voice's position without its sounding note.
 */
#include "synthesis/DSPMIDIStepSequencer.h"

#include <algorithm>
#include <cmath>

#include "synthesis/DSPSequencer.h"
#include "ui/xsMusic.h"


TDSPMIDIStepSequencer::TDSPMIDIStepSequencer() {
  // Follows its owner's rate record; a record of its own would be the process-wide one.
  ShareRateContext();
  // The object's address is mixed in so that voices built at the same clock reading still draw
  // different random sequences.
  Random.Seed(TSeqRandom::ClockSeed() ^ reinterpret_cast<uintptr_t>(this));
}

// ---- setters ----
void TDSPMIDIStepSequencer::SetEnabled(bool on) {
  if (StoreSetting(Enabled, on)) Changed = 1;
}
void TDSPMIDIStepSequencer::SetSteps(int32_t n) {
  if (StoreSetting(StepCount, static_cast<int16_t>(std::clamp(n, 1, kSteps)))) Changed = 1;
}
void TDSPMIDIStepSequencer::SetStepLength(double ticks) {
  // Rounding comes before the comparison, so 30.04 is stored as 30.0 and causes no recalculation
  // if 30.0 was already set. The floor of 0.1 keeps the step length positive.
  if (StoreSetting(StepLength, std::max(0.1, std::round(ticks * 10.0) / 10.0))) Changed = 1;
}
void TDSPMIDIStepSequencer::SetLengthFine(double factor) {
  if (StoreSetting(LengthFine, std::round(factor * 1000.0) / 1000.0)) Changed = 1;
}
void TDSPMIDIStepSequencer::SetSwing(double amount) {
  if (StoreSetting(Swing, std::round(amount * 100.0) / 100.0)) Changed = 1;
}
void TDSPMIDIStepSequencer::SetGlide(double amount) {
  if (StoreSetting(Glide, amount)) Changed = 1;
}
void TDSPMIDIStepSequencer::SetOctaves(int32_t n) {
  if (StoreSetting(Octaves, static_cast<int16_t>(std::clamp(n, 0, kOctaveRangeMax)))) Changed = 1;
}
void TDSPMIDIStepSequencer::SetLengthUnit(int32_t unit) {
  // Recalculates at once instead of raising Changed, which also brings in any other settings still
  // waiting and clears the flag.
  if (StoreSetting(LengthUnit, static_cast<uint8_t>(std::clamp(unit, 0, 255)))) Recalculate();
}
void TDSPMIDIStepSequencer::SetMode(int32_t mode) {
  if (StoreSetting(OctaveMode, static_cast<int16_t>(mode))) Changed = 1;
}
void TDSPMIDIStepSequencer::SetPitchMode(int32_t mode) {
  if (StoreSetting(PitchMode, static_cast<int16_t>(mode))) Changed = 1;
}
void TDSPMIDIStepSequencer::SetOverlapMode(int32_t mode) {
  if (StoreSetting(OverlapMode, static_cast<int16_t>(mode))) Changed = 1;
}
void TDSPMIDIStepSequencer::SetArpChord(int32_t chord) {
  if (StoreSetting(ArpChord, static_cast<int16_t>(std::clamp(chord, -1, 32767)))) Changed = 1;
}
void TDSPMIDIStepSequencer::SetArpMode(int32_t mode) {
  if (StoreSetting(ArpMode, static_cast<int16_t>(std::clamp(mode, -1, 32767)))) Changed = 1;
}
void TDSPMIDIStepSequencer::SetArpChance(double chance) {
  if (StoreSetting(ArpChance, static_cast<float>(chance))) Changed = 1;
}
void TDSPMIDIStepSequencer::SetDiatonic(bool on) {
  if (StoreSetting(Diatonic, static_cast<uint8_t>(on))) Changed = 1;
}
void TDSPMIDIStepSequencer::SetDiatonicChance(double chance) {
  if (StoreSetting(DiatonicChance, static_cast<float>(chance))) Changed = 1;
}
// These three do not raise Changed because nothing derived depends on them: the key and the
// diatonic mode are read in StepPitch for each new note, and ArpOffset is read only by Restart, so
// a new offset waits until then.
void TDSPMIDIStepSequencer::SetKeySignature(int32_t key) { KeySignature = static_cast<int16_t>(std::clamp(key, -8, 7)); }
void TDSPMIDIStepSequencer::SetArpOffset(int32_t steps) { ArpOffset = std::max(0, steps); }
void TDSPMIDIStepSequencer::SetDiatonicMode(int32_t mode) { DiatonicMode = static_cast<uint8_t>(std::clamp(mode, 0, 255)); }

void TDSPMIDIStepSequencer::SetLane(int32_t lane, int32_t step, int32_t value) {
  if (step < 0 || step >= kSteps) return;
  TMIDIStep& s = Steps[static_cast<size_t>(step)];
  switch (lane) {
    case 0: s.Level = static_cast<int16_t>(std::clamp(value, -64, 64)); break;
    case 1: s.Pitch = static_cast<int16_t>(std::clamp(value, -64, 64)); break;
    case 2:
      // Only the length and glide scales feed values that Recalculate derives, so only they raise
      // Changed. The other lanes are read directly when their step begins.
      if (StoreSetting(s.LenScale, static_cast<int16_t>(std::clamp(value, -100, 100)))) Changed = 1;
      break;
    case 3:
      if (StoreSetting(s.GlideScale, static_cast<int16_t>(std::clamp(value, -100, 100)))) Changed = 1;
      break;
    case 4: s.Bend = std::clamp(value, -8192, 8191); break;
    case 5: s.Mod1 = static_cast<int16_t>(std::clamp(value, -1, 1000)); break;
    case 6: s.Mod2 = static_cast<int16_t>(std::clamp(value, -1, 1000)); break;
    case 7: s.Mod3 = static_cast<int16_t>(std::clamp(value, -1, 1000)); break;
    default: break;
  }
}
void TDSPMIDIStepSequencer::SetStepLevel(int32_t step, int32_t value) { SetLane(0, step, value); }
void TDSPMIDIStepSequencer::SetStepPitch(int32_t step, int32_t value) { SetLane(1, step, value); }
void TDSPMIDIStepSequencer::SetStepLenScale(int32_t step, int32_t value) { SetLane(2, step, value); }
void TDSPMIDIStepSequencer::SetStepGlideScale(int32_t step, int32_t value) { SetLane(3, step, value); }
void TDSPMIDIStepSequencer::SetStepBend(int32_t step, int32_t value) { SetLane(4, step, value); }
void TDSPMIDIStepSequencer::SetStepMod1(int32_t step, int32_t value) { SetLane(5, step, value); }
void TDSPMIDIStepSequencer::SetStepMod2(int32_t step, int32_t value) { SetLane(6, step, value); }
void TDSPMIDIStepSequencer::SetStepMod3(int32_t step, int32_t value) { SetLane(7, step, value); }

// ---- timing ----
void TDSPMIDIStepSequencer::Recalculate() {
  Changed = 0;
  Speed = LengthUnit != 0 ? UnitSpeedFactor(LengthUnit) : 1.0;
  const double swing = std::clamp(Swing, 0.0, 1.0);
  const double len = StepLength;
  PairLength = 2.0 * len;
  for (int32_t i = 0; i < kSteps; ++i) {
    TMIDIStep& s = Steps[static_cast<size_t>(i)];
    const bool even = (i & 1) == 0;
    // Swing splits a pair of steps without changing its total. With a length of 30 and a swing of
    // 0.6 the even step gets 36 ticks and the odd one 24, together the 60 of PairLength.
    const double d = even ? swing * 2.0 * len : (1.0 - swing) * 2.0 * len;
    double t = SwingGateLength(even, d, LengthFine, swing);
    // The codes -100, 99 and 100 are not percentages and leave the gate unscaled. A scale of 50
    // turns a gate of 22.5 ticks into 33.75, which the next lines cut to the step's own 30.
    if (s.LenScale > kMIDIStepOff && s.LenScale < kMIDIStepOver) t *= 1.0 + s.LenScale / 100.0;
    s.StepLength = static_cast<float>(d);
    s.GateLength = static_cast<float>(t < 0.001 ? 0.001 : std::min(t, d));
    // A glide scale of -100 gives no glide and 100 doubles it: 30 ticks with Glide 0.5 and scale
    // 100 glide for the full 30. The lower bound keeps a negative Glide from producing a negative
    // time.
    s.GlideTime = static_cast<float>(std::max(0.0, d * Glide * (1.0 + s.GlideScale / 100.0)));
  }
  BuildOctaveOrder(OctaveOrder, OctaveMode, Octaves);
  BuildNoteOrder(ChordOrder, ArpChord, ArpMode);
}

void TDSPMIDIStepSequencer::NextArpNote() {
  PickArpOffsets(OctaveOrder, ChordOrder, OctaveMode, Octaves, ArpChord, ArpMode, ArpChance, Random, OctaveOffset,
                 ChordOffset);
}

// Returns semitones relative to SoundingKey, not a key number. The arp modes use the offsets
// NextArpNote has just picked, so StartStep calls that first.
int32_t TDSPMIDIStepSequencer::StepPitch(const TMIDIStep& s) {
  int32_t v;
  switch (PitchMode) {
    case 0: v = s.Pitch; break;
    case 1: v = OctaveOffset + ChordOffset; break;
    case 2: v = OctaveOffset + ChordOffset + s.Pitch; break;
    default: v = 0; break;
  }
  if (Diatonic && Random.Next() < DiatonicChance) {
    // A stored key of -8 means the host's key signature, limited to -7..7; other values are used
    // as they are.
    const int32_t key = KeySignature < -7 ? std::clamp<int32_t>(HostKeySignature, -7, 7) : KeySignature;
    // "Loose" and "Legacy" leave whole octaves of the played key alone.
    if (DiatonicMode == 1 || v % 12 != 0) {
      const int32_t root = SoundingKey;
      // Snapping needs an absolute key, so the root is added first and taken off again afterwards.
      // The sum is held to 0..127: an offset of 12 over key 120 is looked up as 127, not 132.
      v = SnapPitchUpToKey(key, static_cast<int16_t>(std::clamp(v + root, 0, 127))) - root;
    }
  }
  return v;
}

void TDSPMIDIStepSequencer::EndGate() {
  // With no open gate GateEnd stays -1, so a disabled sequencer that calls this every block
  // reports the end once.
  if (!GateOpen) return;
  GateOpen = false;
  HoldNext = OverNext = false;
  GateEnd = 0;
}

// The step at CurrentStep begins: its note starts unless it is off or the
// previous step tied into it.
void TDSPMIDIStepSequencer::StartStep() {
  const TMIDIStep& s = Steps[static_cast<size_t>(CurrentStep)];
  // Runs before the early returns, so Off and tied steps pick new arp offsets too.
  NextArpNote();
  // Each glide starts from the value reached so far, so a step that cuts a glide short causes no
  // jump.
  BendFrom = StepBend;
  Mod1From = Mod1;
  Mod2From = Mod2;
  Mod3From = Mod3;
  BendTo = s.Bend;
  // Lane values 0..1000 become 0..1. An Off lane (-1) keeps the earlier target, and ModOff tells
  // the card to send nothing for it.
  if (s.Mod1 >= 0) Mod1To = s.Mod1 * 0.001;
  if (s.Mod2 >= 0) Mod2To = s.Mod2 * 0.001;
  if (s.Mod3 >= 0) Mod3To = s.Mod3 * 0.001;
  ModOff = {s.Mod1 < 0, s.Mod2 < 0, s.Mod3 < 0};
  LevelOffset = s.Level;
  if (HoldNext && GateOpen) {
    // Tied: the running note goes on; this step's gate ends it.
    HoldNext = s.LenScale == kMIDIStepTie;
    // The gate is now measured from this step's start, so a tied note sounds through the earlier
    // step plus this step's gate.
    GateLength = s.GateLength;
    if (s.LenScale == kMIDIStepOff) EndGate();
    return;
  }
  if (s.LenScale == kMIDIStepOff) {
    // An Off step ends a note held over into it.
    if (GateOpen) EndGate();
    return;
  }
  const int32_t pitch = StepPitch(s);
  if (GateOpen) Cut = 0;  // the new note replaces the one still sounding
  // A glide is marked only if there is a previous note and the absolute key differs: offset 4 over
  // key 60 after a LastNote of 64 marks none.
  GlideMark = (s.GlideTime > 0.0f && LastNote >= 0 && pitch + SoundingKey != LastNote) ? 0 : -1;
  NoteStarted = true;
  NoteValue = static_cast<int16_t>(pitch);
  CurrentPitch = pitch;
  // The first note after Restart leaves the counter at 0; the second makes it 1.
  if (!FirstNote) ++StepCounter;
  FirstNote = false;
  GateOpen = true;
  GateLength = s.GateLength;
  HoldNext = s.LenScale == kMIDIStepTie;
  OverNext = s.LenScale == kMIDIStepOver || OverlapMode > 0;
}

void TDSPMIDIStepSequencer::Glides(double position) {
  const TMIDIStep& s = Steps[static_cast<size_t>(CurrentStep)];
  // Linear in ticks since the step began: from bend 0 to 4096 with a glide time of 10, position
  // 2.5 gives 1024. Without a glide time the factor is 1 and the target is reached at once.
  const double f = s.GlideTime > 0.0f ? std::clamp(position / s.GlideTime, 0.0, 1.0) : 1.0;
  StepBend = std::clamp(static_cast<int32_t>(std::nearbyint(BendFrom + (BendTo - BendFrom) * f)), -8192, 8191);
  Mod1 = Mod1From + (Mod1To - Mod1From) * f;
  Mod2 = Mod2From + (Mod2To - Mod2From) * f;
  Mod3 = Mod3From + (Mod3To - Mod3From) * f;
}

void TDSPMIDIStepSequencer::Restart() {
  Changed = 1;
  // Must come before the order positions are set, because ChordOrder.Count has to match the
  // current chord when ArpOffset is wrapped by it; an offset of 5 over 3 notes starts at position
  // 2.
  Recalculate();
  InitStepClock(Clock, *SongClock);
  TickPosition = 0;
  CurrentStep = 0;
  StepStart = PairStart = 0.0f;
  OctaveOrder.Position = 0;
  ChordOrder.Position = static_cast<int16_t>(ChordOrder.Count > 0 ? ArpOffset % ChordOrder.Count : 0);
  StepCounter = 0;
  FirstNote = true;
  GateOpen = HoldNext = OverNext = false;
  ModOff = {true, true, true};
  StartPending = true;
  EngineClock = 0;
}

void TDSPMIDIStepSequencer::CopyStateFrom(const TDSPMIDIStepSequencer& o) {
  // Without this check, copying from itself would drop the voice's own open gate and pending
  // start.
  if (&o == this) return;
  Clock = o.Clock;
  TickPosition = o.TickPosition;
  CurrentStep = o.CurrentStep;
  StepStart = o.StepStart;
  PairStart = o.PairStart;
  OctaveOrder = o.OctaveOrder;
  ChordOrder = o.ChordOrder;
  OctaveOffset = o.OctaveOffset;
  ChordOffset = o.ChordOffset;
  StepCounter = o.StepCounter;
  FirstNote = o.FirstNote;
  CurrentPitch = o.CurrentPitch;
  StepBend = o.StepBend;
  Mod1 = o.Mod1;
  Mod2 = o.Mod2;
  Mod3 = o.Mod3;
  ModOff = o.ModOff;
  BendFrom = o.BendFrom;
  BendTo = o.BendTo;
  Mod1From = o.Mod1From;
  Mod1To = o.Mod1To;
  Mod2From = o.Mod2From;
  Mod2To = o.Mod2To;
  Mod3From = o.Mod3From;
  Mod3To = o.Mod3To;
  LevelOffset = o.LevelOffset;
  GateLength = o.GateLength;
  // The notes of the other voice stay with it: this one starts at its next step.
  GateOpen = HoldNext = OverNext = false;
  StartPending = false;
}

void TDSPMIDIStepSequencer::ProcessSample() {
  NoteStarted = false;
  NoteValue = GateEnd = Cut = GlideMark = -1;
  // Both counters run before the Enabled test, so they keep time while the sequencer is off.
  --CtrlCountdown;
  ++EngineClock;
  if (Changed) Recalculate();
  if (!Enabled) {
    EndGate();
    return;
  }
  // A reduced step count can leave CurrentStep past the end, so it goes back to the first step.
  if (CurrentStep >= StepCount) CurrentStep = 0;
  if (StartPending) {
    StartPending = false;
    StartStep();
  }
  AdvanceStepClock(Clock, *SongClock, LengthUnit, Speed);
  TickPosition = Clock.Ticks;
  const double ticks = Clock.Ticks;
  Glides(ticks - StepStart);

  // The gate ends first; a note that would start in the same block waits
  // for the next one, so a card never sees both for one note.
  bool ended = false;
  if (GateOpen && !HoldNext && !OverNext && ticks - StepStart >= GateLength) {
    EndGate();
    ended = true;
  }
  // An odd step is timed from PairStart against the whole pair, so the delay in noticing the even
  // step's end is not added on: if a 36-tick even step is seen to end at 37, the odd one still
  // ends at 60.
  const bool odd = (CurrentStep & 1) != 0;
  const double reference = odd ? PairStart : StepStart;
  const double length = odd ? PairLength : Steps[static_cast<size_t>(CurrentStep)].StepLength;
  if (ticks - reference >= length) {
    StepStart = static_cast<float>(ticks);
    if (odd) PairStart = static_cast<float>(ticks);
    CurrentStep = static_cast<int16_t>((CurrentStep + 1) % std::max<int16_t>(StepCount, 1));
    // The orders advance on every step, Off and tied ones included, and wrap at their own lengths:
    // 3 chord positions over 8 steps line up again after 24 steps.
    if (OctaveOrder.Count > 0) OctaveOrder.Position = static_cast<int16_t>((OctaveOrder.Position + 1) % OctaveOrder.Count);
    if (ChordOrder.Count > 0) ChordOrder.Position = static_cast<int16_t>((ChordOrder.Position + 1) % ChordOrder.Count);
    // NoteStarted can already be set here when a pending note began in this same block, and one
    // block can report only one start.
    if (ended || NoteStarted) StartPending = true;
    else StartStep();
  }
}
