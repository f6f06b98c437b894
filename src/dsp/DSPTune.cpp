/*
 * Transposes a pitch by Steps plus Fine, with Steps counted in semitones or, in diatonic mode, in
 * notes of the major scale chosen by Key.
 */
#include "dsp/DSPTune.h"

#include <cmath>

namespace {

constexpr int32_t kMajorSteps[7] = {0, 2, 4, 5, 7, 9, 11};

int32_t KeyRoot(int32_t key) {
  // Indexed by the number of sharps, each a fifth (7 semitones) further: key 2 gives pitch class
  // 2.
  static const int32_t kSharp[8] = {0, 7, 2, 9, 4, 11, 6, 1};
  static const int32_t kFlat[7] = {5, 10, 3, 8, 1, 6, 11};
  if (key >= 0 && key <= 7) return kSharp[key];
  if (key >= -7 && key <= -1) return kFlat[-key - 1];
  return 0;
}

bool InKey(int32_t pitch, int32_t root) {
  // The second modulo lifts negative remainders into 0..11.
  const int32_t pc = ((pitch - root) % 12 + 12) % 12;
  for (int32_t s : kMajorSteps)
    if (s == pc) return true;
  return false;
}

// Integer nearest x, ties to even, held inside +-limit (NaN gives 0).
int32_t NearestClamped(double x, double limit) {
  if (!(x == x)) return 0;
  x = x < -limit ? -limit : (x > limit ? limit : x);
  return static_cast<int32_t>(std::nearbyint(x));
}

}  // namespace

int32_t ShiftPitchInMajorKey(int32_t keySignature, int32_t steps, int32_t pitch) {
  if (steps == 0) return 0;
  const int32_t root = KeyRoot(keySignature);
  const int32_t dir = steps > 0 ? 1 : -1;
  int32_t want = steps > 0 ? steps : -steps;
  // Seven scale steps are one octave from any pitch.
  const int32_t octaves = (want - 1) / 7;
  // Using want - 1 leaves 1 to 7 steps for the loop, so it ends on a scale note even from a pitch
  // outside the key. Eight steps up from 60 in key 0 jump to 72, then walk to 74, and 14 is
  // returned.
  int32_t p = pitch + dir * 12 * octaves;
  want -= 7 * octaves;
  int32_t found = 0;
  while (found < want) {
    p += dir;
    if (InKey(p, root)) ++found;
  }
  return p - pitch;
}

void TDSPDiatonicTune1::ProcessSample() {
  const double x = Input;
  if (Diatonic) {
    const int32_t steps = NearestClamped(Steps, 1000.0);
    // The rounded pitch serves the scale lookup; x keeps its fraction in Output.
    const int32_t pitch = NearestClamped(x, 1.0e6);
    const auto o = static_cast<int8_t>(ShiftPitchInMajorKey(Key, steps, pitch));
    Output = x + o + Fine;
  } else {
    Output = x + Steps + Fine;
  }
}

void TDSPDiatonicTune1::SetSteps(double x) {
  if (x != Steps) Steps = x;
}

void TDSPDiatonicTune1::SetKey(double x) {
  if (x == KeyValue || x != x) return;
  KeyValue = x < -7.0 ? -7.0 : (x > 7.0 ? 7.0 : x);
  Key = static_cast<int8_t>(std::nearbyint(KeyValue));
}

void TDSPDiatonicTune1::SetDiatonic(double x) {
  if (x == ModeValue) return;
  ModeValue = x;
  Diatonic = x > 0.0;
}

void TDSPDiatonicTune1::SetFineTune(double x) {
  if (x != Fine) Fine = x;
}
