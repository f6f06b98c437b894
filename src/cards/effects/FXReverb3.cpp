#include "cards/effects/FXReverb3.h"

#include <cmath>

#include "cards/base/ModLfo.h"

namespace FXReverb3 {

void TSCReverb3::DeclareParams() {
  TModTapReverb::DeclareParams();
  const int32_t p = 2, f = 3;
  DeclareCommonRows(p, f, "Unit", 60, 59);
  static const char* const kNames[kModTapCount] = {"Pos1", "Pos2", "Pos3", "Pos4"};
  for (int32_t k = 0; k < kModTapCount; ++k) {
    const TEffectParamRow row{kPos1 + k, kNames[k], "", 59, 1, 999, 200 * (k + 1), 1, 1, p, 30 + 46 * k, 108,
                              kNames[k], 0};
    DeclareParamRows(&row, 1);
  }
  const TEffectParamRow rows[] = {
      {kModAmt, "ModAmt", "Cutoff Modulation Amount", 83, -1000, 1000, 0, 0, 1, p, 214, 108, "Mod+", 0},
      {kModSpd, "ModSpd", "Cutoff Modulation Speed", 59, 0, 212, 176, 0, 1, p, 260, 108, "Mod*", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSCReverb3::CtrlChanged(int32_t index) {
  TModTapReverb::CtrlChanged(index);
  const int32_t v = GetParamInt(index);
  if (index >= kPos1 && index < kPos1 + kModTapCount) {
    Fractions[index - kPos1] = v * 0.001;
    ResizedFlag.store(true);
  } else if (index == kModAmt) {
    CutDepth = v * 3.0;
  } else if (index == kModSpd) {
    CutInc = ModTapSpeedIncrement(v);
  }
}

void TSCReverb3::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithFilterPanel(layout, "XVerb", 160, 288, 80);
}

bool TSCReverb3::ControlUpdate() {
  UpdateFilter();
  return false;
}

// round(L × fraction) is L itself for short lines: one modulo keeps each tap inside.
void TSCReverb3::PlaceTaps(int64_t n) {
  for (int k = 0; k < kModTapCount; ++k) Taps[k] = WrapIndex(std::llround(static_cast<double>(n) * Fractions[k]), n);
}

void TSCReverb3::LoadReadIndices(int64_t* read) {
  for (int k = 0; k < kModTapCount; ++k) read[k] = Taps[k];
}

void TSCReverb3::StoreReadIndices(const int64_t* read) {
  for (int k = 0; k < kModTapCount; ++k) Taps[k] = read[k];
}

}  // namespace FXReverb3
