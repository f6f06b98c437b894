#pragma once
// What the universal card's parameter handlers keep beside the play values
// (UniversalPlay.h): per oscillator the values no voice reads every chunk
// (tuning, the glide factor, the image source's settings the oscillator does
// not keep), and per oscillator and envelope slot the settings record
// attached to the slot's envelope.
//
// Threads: written by the handlers on the thread that changes a parameter;
// plain values, read on the audio thread without a lock.

#include <array>
#include <cstdint>

#include "dsp/envelopes/MultiPointEnvelope.h"
#include "synthesis/DSPMultiSynthOsc.h"

namespace universal {

// Per oscillator: the image source's settings the oscillator does not keep.
struct TOscImage {
  int16_t Mode = 0, Func = 0;
  int32_t SpeedCoarse = 0, ReadSpeedCoarse = 0;
  double SpeedFine = 0.0, ReadSpeedFine = 0.0;
  double Red = 0.0, Green = 0.0, Blue = 0.0;
};

struct TOscParams {
  int32_t Tune = 0;   // semitones
  double Fine = 0.0;  // semitones
  bool Diatonic = false;
  double GlideFactor = 1.0;  // "GlideAmt"
  int16_t RMConvMode = 0;
  TOscImage Image{};
};

// Per oscillator and envelope slot (0..2 the oscillator envelopes, 3..18 the
// modulation envelopes; 19..22, the drawn waves, have no parameters).
struct TOscEnvSlot {
  uint8_t ResetMode2 = 0;  // "New Note Reset" is 2
  // Attached to the slot's envelope: power, the time scales of speed,
  // attack, decay and release, the sustain as the level scale, the reset
  // mode and the LFO adjustments.
  TMultiPointEnvSettings Settings = [] {
    TMultiPointEnvSettings s;
    InitMultiPointEnvelopeSettings(s);
    return s;
  }();
};

// One of a filter group's nine parameters (On, Type, Cutoff, Q, Bandwidth,
// two tracking pairs) into its settings.
void StoreFilterField(TPAMFilterSettings& f, int32_t field, int32_t value);

}  // namespace universal
