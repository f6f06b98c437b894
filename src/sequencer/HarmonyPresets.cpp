/*
 * Builds each added pitch from the note and one interval, dropping those out of range.
 */
#include "sequencer/HarmonyPresets.h"

#include <algorithm>

#include "ui/xsMusic.h"

std::vector<int> HarmonyPitches(int pitch, const THarmonyParams& params, int keySig) {
  std::vector<int> out;
  const int count = std::clamp<int>(params.Count, 0, 7);
  for (int k = 0; k < count; ++k) {
    int p = pitch + params.Intervals[k];
    // Tested before the snap, as only pitches in range are looked up, and again after it, as
    // moving up can pass 127.
    if (params.Diatonic && p >= -24 && p <= 127) p = SnapPitchUpToKey(keySig, static_cast<int16_t>(p));
    if (p < -24 || p > 127) continue;
    out.push_back(p);
  }
  return out;
}
