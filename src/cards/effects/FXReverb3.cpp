/*
 * Keeps four read indices into a filtered delay line and derives them from knob values. A position
 * knob stores a fraction of the length and raises ResizedFlag; PlaceTaps turns the fractions into
 * sample indices for a given length. LoadReadIndices then hands the indices out and
 * StoreReadIndices takes them back, so Taps carries the read positions from one pass to the next.
 */
#include "cards/effects/FXReverb3.h"

#include <cmath>

#include "cards/base/ModLfo.h"

namespace FXReverb3 {

void TFXReverb3::DeclareParams() {
  TModTapReverb::DeclareParams();
  const int32_t p = 2, f = 3;
  DeclareCommonRows(p, f, "Unit", TParamKind::Bipolar, TParamKind::Normalised);
  static const char* const kNames[kModTapCount] = {"Pos1", "Pos2", "Pos3", "Pos4"};
  for (int32_t k = 0; k < kModTapCount; ++k) {
    const TParamRow row{.Index = kPos1 + k, .Name = kNames[k],
                              .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 999,
                              .Default = 200 * (k + 1), .Randomisable = true,
                              .Control = kControlKnob, .Panel = p, .X = 30 + 46 * k, .Y = 108, .Caption = kNames[k]};
    DeclareParamRows(&row, 1);
  }
  const TParamRow rows[] = {
      {.Index = kModAmt, .Name = "ModAmt", .Description = "Cutoff Modulation Amount",
       .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlKnob, .Panel = p, .X = 214, .Y = 108, .Caption = "Mod+"},
      {.Index = kModSpd, .Name = "ModSpd", .Description = "Cutoff Modulation Speed",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 212, .Default = 176,
       .Control = kControlKnob, .Panel = p, .X = 260, .Y = 108, .Caption = "Mod*"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXReverb3::CtrlChanged(int32_t index) {
  TModTapReverb::CtrlChanged(index);
  const int32_t v = GetParamInt(index);
  if (index >= kPos1 && index < kPos1 + kModTapCount) {
    // Position 200 becomes 0.2, which is index 200 in a line of 1000 samples. The fraction is
    // written before the flag, so code that sees the flag finds the new value.
    Fractions[index - kPos1] = v * 0.001;
    ResizedFlag.store(true);
  } else if (index == kModAmt) {
    CutDepth = v * 3.0;
  } else if (index == kModSpd) {
    CutInc = ModTapSpeedIncrement(v);
  }
}

void TFXReverb3::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithFilterPanel(layout, "XVerb", 160, 288, 80);
}

// No read index changes here: the filter is the whole of the work, and the result is false.
bool TFXReverb3::ControlUpdate() {
  UpdateFilter();
  return false;
}

// round(L × fraction) is L itself for short lines: one modulo keeps each tap inside.
void TFXReverb3::PlaceTaps(int64_t n) {
  // With n = 100 and a fraction of 0.999, 99.9 rounds to 100 and wraps to 0.
  for (int k = 0; k < kModTapCount; ++k) Taps[k] = WrapIndex(std::llround(static_cast<double>(n) * Fractions[k]), n);
}

void TFXReverb3::LoadReadIndices(int64_t* read) {
  for (int k = 0; k < kModTapCount; ++k) read[k] = Taps[k];
}

void TFXReverb3::StoreReadIndices(const int64_t* read) {
  for (int k = 0; k < kModTapCount; ++k) Taps[k] = read[k];
}

}  // namespace FXReverb3
