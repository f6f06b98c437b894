/*
 * Translates between the sequencer's global MIDI values and what the globals window shows and
 * sends. The texts show the values as stored, while the slider positions are clamped, so a
 * velocity scale of 120 reads "120%" with its slider at 100. The Change functions clamp again
 * before narrowing to the sequencer's types.
 */
#include "views/SeqGlobalsModel.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "sequencer/MidiGlobals.h"
#include "sequencer/Sequencer.h"

namespace {
// The shortest decimal text: 2.5, -3, 0.
std::string DecimalText(double v) {
  std::ostringstream s;
  // Default stream formatting keeps six significant digits and drops trailing zeros.
  s << v;
  return s.str();
}
}  // namespace

TSeqGlobalsTexts SeqGlobalsTexts(const TSequencer& seq) {
  TSeqGlobalsTexts t;
  t.Velocity = std::to_string(seq.VelocityScale) + "%";
  t.TransposeHint = std::to_string(seq.GlobalTranspose);
  t.Transpose = t.TransposeHint + " semi-tones";
  t.MidiAdjust = DecimalText(MidiTimeAdjustOf(seq));
  return t;
}

TSeqGlobalsPositions SeqGlobalsPositions(const TSequencer& seq) {
  TSeqGlobalsPositions p;
  p.Velocity = std::clamp<int32_t>(seq.VelocityScale, kGlobalVelocityMin, kGlobalVelocityMax);
  p.Transpose = std::clamp<int32_t>(seq.GlobalTranspose, kGlobalTransposeMin, kGlobalTransposeMax);
  const double adjust = MidiTimeAdjustOf(seq);
  // Infinity and NaN are caught first, because NaN would pass through the clamp and its cast to an
  // integer is undefined.
  p.MidiAdjust = std::isfinite(adjust)
                     ? static_cast<int32_t>(std::clamp(std::nearbyint(adjust), double{kMidiAdjustMin}, double{kMidiAdjustMax}))
                     : 0;
  p.ExcludeDrums = seq.ExcludeDrumTracks != 0;
  return p;
}

void ChangeGlobalVelocity(TSequencer& seq, int32_t percent) {
  seq.SetVelocityScale(static_cast<int16_t>(std::clamp(percent, kGlobalVelocityMin, kGlobalVelocityMax)));
}

void ChangeGlobalTranspose(TSequencer& seq, int32_t semitones) {
  seq.SetGlobalTranspose(static_cast<int16_t>(std::clamp(semitones, kGlobalTransposeMin, kGlobalTransposeMax)));
  // The new transpose is set before the notes are switched off.
  if (seq.Playing) seq.AllNotesOff();
}

void ChangeExcludeDrums(TSequencer& seq, bool exclude) { SetExcludeDrumTracks(seq, exclude); }

void ChangeMidiTimeAdjust(TSequencer& seq, int32_t ticks, const std::function<void(float)>& storeOption) {
  const float v = static_cast<float>(std::clamp(ticks, kMidiAdjustMin, kMidiAdjustMax));
  // An empty storeOption is allowed; the option and the sequencer get the same clamped value.
  if (storeOption) storeOption(v);
  SetMidiTimeAdjust(seq, v);
}
