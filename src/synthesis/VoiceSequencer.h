#pragma once
// What a synth voice uses of a per-voice step sequencer, the clock records
// the sequencers count their steps by, and the block a synth card shares with
// its voices. Kept here (below the cards) so the sequencers in synthesis/
// implement the interface the voices in cards/ call.
//
// Threads: the clock routines and the generator run on the rendering thread
// (or under the audio lock) and never allocate.

#include <cstdint>

#include "dsp/envelopes/MultiPointEnvelope.h"
#include "engine/DSPBase.h"

// The song's clock as the sequencers read it: position in quarter notes,
// milliseconds per tick and ticks per millisecond (120 ticks a quarter note).
struct TSongClock {
  double SongPosition = 0.0;
  float MsPerTick = 500.0f / 120.0f;    // 120 BPM
  float TicksPerMs = 120.0f / 500.0f;
  uint8_t Running = 0;
};

// Sets both rates of a clock from a tempo in beats per minute (at least 1).
void SetSongClockTempo(TSongClock& clock, double bpm);
// The program-wide default clock (120 BPM, stopped) a sequencer reads until
// its voice gives it the card's.
TSongClock& DefaultSongClock();

// One sequencer's own count of ticks (or of milliseconds for unit code 0).
struct TStepClock {
  double StartPosition = 0.0;
  double LastPosition = 0.0;
  float Fraction = 0.0f;
  int32_t Ticks = 0;
  uint8_t Follow = 0;
};

// Tick count 0; follows the song when it runs, else counts on its own.
void InitStepClock(TStepClock& step, const TSongClock& song);
// One slice: unit 0 counts one millisecond; otherwise the song position
// while following, else speed x ticks per millisecond.
void AdvanceStepClock(TStepClock& step, const TSongClock& song, int32_t unit, double speed);

// A small seedable generator (xorshift64*): each sequencer and each compose
// owns one, so tests can inject the seed and the audio thread never touches
// a program-wide state.
class TSeqRandom {
 public:
  TSeqRandom() = default;
  explicit TSeqRandom(uint64_t seed) { Seed(seed); }
  void Seed(uint64_t seed) { State = seed ? seed : 0x9E3779B97F4A7C15ull; }
  // Uniform in [0, 1).
  double Next();
  // A seed from the steady clock, for the real program.
  static uint64_t ClockSeed();

 private:
  uint64_t State = 0x9E3779B97F4A7C15ull;
};

// Stores a setting; true when it changed (the setters mark the sequencer then).
template <class T>
bool StoreSetting(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}

// What a synth voice uses of a per-voice step sequencer. The sequencers are
// attached to the voice when the card builds it; a voice without them skips
// the calls.
class TVoiceSequencer {
 public:
  virtual ~TVoiceSequencer() = default;
  virtual void Restart() = 0;
  // Takes over the running position and state of another voice's sequencer.
  virtual void CopyStateFrom(const TVoiceSequencer& source) = 0;
  virtual void SetTempo(float bpm) = 0;
  virtual void SetPlayState(int32_t state) = 0;
  virtual void SetSharedData(void* data) = 0;
  virtual void SetRateContext(TDSPRateContext* context) = 0;
  virtual void Recalculate() = 0;

  bool Enabled = false;
  bool RetriggerOnNote = false;
  int32_t Note = 0;  // the voice's note, unclamped
};

// The block a synth card shares with its voices (SetSharedData): the
// multi-point envelope players step at its tempo record, the step sequencers
// count by its song clock. The card fills both.
struct TSynthVoiceShared {
  TMultiPointEnvTempo EnvTempo;
  TSongClock SongClock;
};

// The song clock of a voice's shared data, or the default one when null.
inline TSongClock* SharedSongClock(void* shared) {
  return shared ? &static_cast<TSynthVoiceShared*>(shared)->SongClock : &DefaultSongClock();
}
