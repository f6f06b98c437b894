#pragma once
// The audition of a registered card: a short song an instrument card plays
// (held notes across its range, a velocity ramp, a four-note chord) or that
// the General MIDI card plays into an effect, the figures measured on the
// rendered file, and the limits a card of its kind keeps. zarvo-batch
// audition prints the figures of every card; the audition test holds every
// card to the limits.

#include <cstdint>
#include <string>
#include <vector>

#include "cards/base/CardIdentity.h"

namespace audition {

constexpr int32_t kRate = 44100;
// --tail of an instrument's render: the song ends at its last note-off, and the
// level 5 s later is measured.
constexpr int32_t kInstrumentTailMs = 5200;

struct TNote {
  int32_t OnMs, OffMs, Key, Velocity;
};
// The notes of the songs: an instrument's, in the order played (the chord's
// four last), and those the General MIDI card plays into an effect.
const std::vector<TNote>& InstrumentNotes();
const std::vector<TNote>& EffectNotes();

// The songs as standard MIDI files (format 0, 120 bpm).
std::vector<uint8_t> InstrumentSong();
std::vector<uint8_t> EffectSong();
// Two seconds of noise at -12 dBFS, 16-bit stereo at kRate: the second input of
// the cards that need one.
std::vector<uint8_t> SideInputWave();
// Writes a bank of one looped sine at middle C (program 0) for the cards that
// play a bank of their own; false when it could not be written.
bool WriteToneBank(const std::string& path);

// The fundamental of mono samples at kRate in Hz, as the pitch figure reads
// it (30 Hz..4 kHz; a weak fundamental reads an octave up); NaN when nothing
// periodic. Takes 5568 samples or more.
double FundamentalHz(const std::vector<double>& samples);
// A bell's strike tone in Hz: the centre, by power, of the partials within 60
// cents of the period's estimate (Hann window, up to 32768 samples): two
// carriers either side of the key read between them, sidebands a fourth or
// more away are left out. NaN without an estimate or with silence there.
double StrikeToneHz(const std::vector<double>& samples, double estimate);
// Energy above 16 kHz off the harmonics of about f0 (read again from the
// highest clear harmonic), against the whole, in dB: the first 8192 samples at
// kRate under a Hann window; NaN for fewer or silence.
double NonHarmonicHfDb(const std::vector<double>& samples, double f0);

// A figure that was not measured is NaN; one below every sound is -inf.
struct TFigures {
  bool Finite = true;
  double PitchCents;   // the worst of the held keys 48, 69 and 84
  double RmsDb;        // a held A4 at velocity 100 after its attack; an effect: its output
  double PeakDb;       // the four-note chord at velocity 127; an effect: its output
  double DcDb;         // the held A4; an effect: its output
  double HfDb;         // non-harmonic energy above 16 kHz against the whole, held A4
  double TailDb;       // the peak 5 s after the last note-off; an effect: the last 10 ms before its tail ends
  double VelocityDb;   // middle C at velocity 127 against velocity 32
  double LevelDb;      // an effect's output against its input (the energy of the whole renders)
  TFigures();
};

// Figures of renders: stereo interleaved frames at kRate. A struck card
// (percussion, drums, a struck bar) is measured over the whole held note, not after its attack.
TFigures MeasureInstrument(const std::vector<float>& frames, bool struck, bool strikeTone = false);
TFigures MeasureEffect(const std::vector<float>& frames, const std::vector<float>& input);

// The figures outside the card's limits, one text each ("pitch +2156 cents (limit 10)").
std::vector<std::string> Faults(const TCardIdentity& id, const TFigures& f);

// The range: a new card's first note (middle C at velocity 100), then, at each
// of velocities 40, 64, 100 and 127, a held note on every keyStep-th key from
// C2 to C7, each after one at another key (the keys taken an octave and a half
// or more apart), then four-note chords at velocity 127 low, in the middle and
// high. Each note is held 600 ms in a slot of 1 s, a chord 800 ms in 1.5 s.
constexpr int32_t kRangeLowKey = 36, kRangeHighKey = 96;
struct TRangeNote {
  TNote Note;
  bool First = false;  // the card's first note
  int32_t Chord = -1;  // the chord's index (its notes share it), -1 a single note
};
std::vector<TRangeNote> RangeNotes(int32_t keyStep);
std::vector<uint8_t> RangeSong(int32_t keyStep);

// One figure of the range outside (or nearest) its limit: where, what, and the
// margin to the limit (negative: a fault).
struct TRangeFinding {
  int32_t Key = 0, Velocity = 0;
  bool First = false, Chord = false;
  std::string What;  // "first half second -52.3 dBFS (limit -45)"
  double Margin = 0;
  std::string Text() const;  // "key 36 velocity 64: first half second ..."
};
struct TRangeResult {
  std::vector<TRangeFinding> Faults;  // every figure outside its limit
  TRangeFinding Worst;                // the figure nearest its limit, or furthest past it
  bool Measured = false;
};
// The range's render measured: at every velocity of 64 and up the note's
// first half second above -45 dBFS; velocity 64 within 24 dB of velocity 127
// and velocity 127 louder than 40, key by key; at velocity 100 the held part
// under -6 dBFS (a struck card's whole note); every note in tune within
// 10 cents (a pitched card that does not follow a bank's tuning), without DC
// (-50 dBFS) and under full scale, the chords too.
TRangeResult MeasureRange(const TCardIdentity& id, const std::vector<float>& frames, int32_t keyStep);
// The faults one text each, the worst of each kind with how many notes share it.
std::vector<std::string> RangeFaults(const TRangeResult& r);

// The table: a header line and one line per card, tab-separated.
std::string TableHeader();
std::string TableRow(const std::string& unit, const std::string& kind, const TFigures& f,
                     const std::vector<std::string>& faults, const std::string& rangeWorst = "-");

}  // namespace audition
