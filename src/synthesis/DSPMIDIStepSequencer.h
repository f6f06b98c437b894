#pragma once
// TDSPMIDIStepSequencer: the MIDI step sequencer of one arpeggiator voice.
// Reconstructed: only its setters, inputs and outputs are known; the inner
// working follows the per-voice step sequencers (step clock in song ticks,
// swing, glide, arpeggio and octave orders, diatonic snap) with eight lanes
// a step (velocity offset, pitch, length scale, glide scale, bend, three
// modulations).
//
// Once per block (one millisecond) the card writes SoundingKey and calls
// ProcessSample, then reads the outputs: NoteStarted and NoteValue (offset
// from the sounding key of a note that starts in this block; -1 when none,
// but an offset of -1 is a real note: test NoteStarted), GateEnd (-1
// unless the running note's gate ended in this block), Cut (-1 unless the
// new note replaces notes still sounding), GlideMark, StepBend, Mod1/Mod2/
// Mod3 (ModOff[k] while the running step's lane k is "Off", -1: a card
// sends nothing for it), LevelOffset, TickPosition, StepCounter (one count per started note;
// the card may reset it), CtrlCountdown (the engine subtracts 1 per block;
// the card adds its period when it goes below 0).
//
// Length lane codes: -100 "Off" (no note), 100 "Tie" (the note holds
// through the next step, which starts no note), 99 "Over" (the note holds
// until the next note starts, which then reports Cut), other values scale
// the gate length by 1 + value / 100.
//
// Threads: setters under the audio lock; ProcessSample, Recalculate and
// Restart on the rendering thread, no allocation.

#include <array>
#include <cstdint>

#include "engine/DSPBase.h"
#include "synthesis/ArpOrders.h"
#include "synthesis/VoiceSequencer.h"

struct TMIDIStep {
  int16_t Level = 0;      // velocity offset -64..64
  int16_t Pitch = 0;      // semitones -64..64
  int16_t LenScale = 0;   // -100 Off, 99 Over, 100 Tie, else percent
  int16_t GlideScale = 0; // percent -100..100
  int32_t Bend = 0;       // -8192..8191
  int16_t Mod1 = -1;      // -1 off, else 0..1000
  int16_t Mod2 = -1;
  int16_t Mod3 = -1;
  // derived by Recalculate
  float StepLength = 30.0f;
  float GateLength = 22.5f;
  float GlideTime = 0.0f;
};

inline constexpr int32_t kMIDIStepOff = -100;
inline constexpr int32_t kMIDIStepOver = 99;
inline constexpr int32_t kMIDIStepTie = 100;

class TDSPMIDIStepSequencer : public TDSPControl {
 public:
  static constexpr int32_t kSteps = 64;
  static constexpr int32_t kLanes = 8;

  TDSPMIDIStepSequencer();

  // One block: advances the clock and sets the outputs.
  void ProcessSample() override;
  void Recalculate() override;
  void Restart();
  void CopyStateFrom(const TDSPMIDIStepSequencer& source);
  void SetTempo(float bpm) { Tempo = bpm; }
  void SetPlayState(int32_t state) { HostKeySignature = static_cast<int8_t>(state); }
  void SetSharedData(void* data) { SongClock = SharedSongClock(data); }
  void SetSongClock(TSongClock* clock) { SongClock = clock ? clock : &DefaultSongClock(); }
  void SeedRandom(uint64_t seed) { Random.Seed(seed); }

  // Setters that mark the sequencer changed when the value differs.
  void SetEnabled(bool on);
  void SetSteps(int32_t n);               // 1..64
  void SetStepLength(double ticks);       // at least 0.1, rounded to 0.1
  void SetLengthFine(double factor);      // rounded to 0.001
  void SetSwing(double amount);           // rounded to 0.01
  void SetGlide(double amount);
  void SetOctaves(int32_t n);
  void SetLengthUnit(int32_t unit);       // recalculates when it changes
  void SetMode(int32_t mode);             // octave mode
  void SetPitchMode(int32_t mode);        // 0 "Lvl", 1 "Oct", 2 "Lvl+Oct", 3 "None"
  void SetOverlapMode(int32_t mode);      // 0 none; above 0 every note holds to the next
  void SetArpChord(int32_t chord);
  void SetArpMode(int32_t mode);
  void SetArpChance(double chance);
  void SetDiatonic(bool on);
  void SetDiatonicChance(double chance);
  // Setters that only store.
  void SetKeySignature(int32_t key);      // -8..7; below -7 the host key
  void SetArpOffset(int32_t steps);
  void SetDiatonicMode(int32_t mode);
  // Lanes (step 0..63; others ignored). Bend in -8192..8191.
  void SetStepLevel(int32_t step, int32_t value);
  void SetStepPitch(int32_t step, int32_t value);
  void SetStepLenScale(int32_t step, int32_t value);
  void SetStepGlideScale(int32_t step, int32_t value);
  void SetStepBend(int32_t step, int32_t value);
  void SetStepMod1(int32_t step, int32_t value);
  void SetStepMod2(int32_t step, int32_t value);
  void SetStepMod3(int32_t step, int32_t value);
  // lane 0..7 in the order above.
  void SetLane(int32_t lane, int32_t step, int32_t value);

  // ---- settings ----
  std::array<TMIDIStep, kSteps> Steps{};
  bool Enabled = false;
  bool RetriggerOnNote = false;
  int16_t StepCount = 8;
  double StepLength = 30.0;
  double LengthFine = 0.75;
  double Swing = 0.5;
  double Glide = 0.0;
  int16_t Octaves = 0;
  uint8_t LengthUnit = 1;
  int16_t OctaveMode = 0;
  int16_t PitchMode = 0;
  int16_t OverlapMode = 0;
  int16_t ArpChord = 0, ArpMode = 0;
  float ArpChance = 1.0f;
  int32_t ArpOffset = 0;
  uint8_t Diatonic = 0;
  float DiatonicChance = 1.0f;
  uint8_t DiatonicMode = 0;
  int16_t KeySignature = -8;
  int8_t HostKeySignature = 0;
  float Tempo = 2.0f;
  TSongClock* SongClock = &DefaultSongClock();
  uint8_t Changed = 1;

  // ---- inputs the card writes ----
  int16_t SoundingKey = 60;
  int16_t LastNote = -1;

  // ---- outputs ----
  int32_t TickPosition = 0;
  int16_t NoteValue = -1;
  bool NoteStarted = false;
  int16_t GateEnd = -1;
  int16_t Cut = -1;
  int16_t GlideMark = -1;
  int32_t StepCounter = 0;
  int32_t StepBend = 0;
  double Mod1 = 0.0, Mod2 = 0.0, Mod3 = 0.0;
  std::array<bool, 3> ModOff{true, true, true};
  double LevelOffset = 0.0;
  int32_t CtrlCountdown = 0;
  int32_t EngineClock = 0;

  // ---- running state ----
  TStepClock Clock;
  int16_t CurrentStep = 0;
  float StepStart = 0.0f, PairStart = 0.0f;
  bool GateOpen = false;     // a note of ours is sounding
  bool HoldNext = false;     // the running note ties into the next step
  bool OverNext = false;     // the running note holds until the next note
  bool StartPending = false; // the step's note starts in the next block
  bool FirstNote = true;
  double GateLength = 22.5;  // of the running note, ticks from StepStart
  double PairLength = 60.0;
  double Speed = 1.0;
  TArpOrder ChordOrder, OctaveOrder;
  int16_t OctaveOffset = 0, ChordOffset = 0;
  int32_t CurrentPitch = 0;  // offset of the running note
  double BendFrom = 0.0, BendTo = 0.0;
  double Mod1From = 0.0, Mod1To = 0.0, Mod2From = 0.0, Mod2To = 0.0, Mod3From = 0.0, Mod3To = 0.0;

 private:
  void StartStep();
  void NextArpNote();
  int32_t StepPitch(const TMIDIStep& s);
  void Glides(double position);
  void EndGate();

  TSeqRandom Random;
};
