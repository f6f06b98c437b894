#pragma once
// The voices of the MIDI cards that play patterns by their own clock.
// TDSPMidiVoice: an envelope voice with three oscillators (stepped with the
// voice, their values unused by the cards here). TDSPArpeggiatorVoice: the
// arpeggiator's voice: its clock in ticks, the next step's time, the step
// (0..7), and the notes it emitted that are not yet due, in a fixed ring
// reserved with the voice (TDelayEvent: Time holds the due time).
//
// Threads: NoteOn and the ring run on the audio thread under the audio lock,
// without allocating.

#include <array>
#include <cstdint>

#include "cards/voices/DSPStepSequencerVoice.h"
#include "dsp/oscillators/DSPOscillator.h"

class TDSPMidiVoice : public TDSPEnvVoice {
 public:
  void SetRateContext(TDSPRateContext* given) override;
  // One step of each oscillator.
  void StepOscillators();

  std::array<TDSPOscillator, 3> Oscillators;
};

class TDSPArpeggiatorVoice : public TDSPMidiVoice {
 public:
  static constexpr size_t kEventRing = 64;

  // A legato take-over (start kinds 6, 7, 8 with a source voice, or a legato
  // start on this very voice while it sounds) continues the clock, step and
  // releasing flag; any other start begins afresh.
  void NoteOn(TVoiceNoteStart& note) override;

  // The clock counts in doubles: at 0.24 ticks a millisecond a float would
  // lose the step grid within minutes.
  double Time = 0.0;          // ticks, 120 a quarter note
  double NextStepTime = 0.0;
  float Third = 0.0f;
  TDelayEventRing<kEventRing> Events;
  int32_t Step = 0;           // 0..7
  bool Releasing = false;     // starts no further steps
  int16_t TickCounter = -1;   // samples since the last arpeggio tick
};
