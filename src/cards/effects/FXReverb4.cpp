/*
 * Swings four delay-line taps behind moving base positions. Knob changes store fractions, phase
 * increments and depths; PlaceTaps turns the fractions into Base, and ControlUpdate derives Read
 * from Base, Phase and Amount before advancing phases and bases. LoadReadIndices hands out Read,
 * which is recomputed from Base and so needs no storing back. After a new placement, ControlUpdate
 * has to run before Read reflects it.
 */
#include "cards/effects/FXReverb4.h"

#include <cmath>
#include <string>

#include "cards/base/ModLfo.h"

namespace FXReverb4 {

TFXReverb4::TFXReverb4() {
  // The cutoff phase starts at the same 0.001 as the four tap phases.
  CutPhase = 0.001;
}

void TFXReverb4::DeclareParams() {
  TModTapReverb::DeclareParams();
  const int32_t basic = 2, filter = 3, oam = 4;
  DeclareCommonRows(basic, filter, "Len Unit", TParamKind::SignedPercentOfMax, TParamKind::PercentOfRange);
  const TParamRow rows[] = {
      {.Index = kModAmt, .Name = "ModAmt", .Description = "Cutoff Modulation Amount",
       .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlKnob, .Panel = oam, .X = 222, .Y = 36, .Caption = "Mod+"},
      {.Index = kModSpd, .Name = "ModSpd", .Description = "Cutoff Modulation Speed",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 212, .Default = 176,
       .Control = kControlKnob, .Panel = oam, .X = 270, .Y = 36, .Caption = "Mod*"},
  };
  DeclareParamRows(rows, std::size(rows));
  static const char* const kOffsets[kModTapCount] = {"Offset1", "Offset2", "Offset3", "Offset4"};
  static const char* const kPos[kModTapCount] = {"Pos1", "Pos2", "Pos3", "Pos4"};
  static const char* const kSpd[kModTapCount] = {"Pos1Spd", "Pos2Spd", "Pos3Spd", "Pos4Spd"};
  static const char* const kAmt[kModTapCount] = {"Pos1Amt", "Pos2Amt", "Pos3Amt", "Pos4Amt"};
  // The tap phases start equal, so different default speeds are what keeps the four swings from
  // moving in step.
  static const int32_t kSpeeds[kModTapCount] = {136, 126, 116, 106};
  static const int32_t kAmounts[kModTapCount] = {40, 80, 100, 120};
  for (int32_t k = 0; k < kModTapCount; ++k) {
    const TParamRow tap[] = {
        {.Index = kOffset1 + k, .Name = kOffsets[k],
         .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 999, .Default = 200 * (k + 1),
         .Randomisable = true,
         .Control = kControlKnob, .Panel = oam, .X = 30 + 48 * k, .Y = 36, .Caption = kPos[k]},
        {.Index = kPosSpd1 + k, .Name = kSpd[k], .Description = "Offset modulation Speed",
         .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 212, .Default = kSpeeds[k],
         .Control = kControlKnob, .Panel = oam, .X = 238 + 52 * k, .Y = 98, .Caption = kSpd[k]},
        {.Index = kPosAmt1 + k, .Name = kAmt[k], .Description = "Delay offset modulation amount",
         .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = 0, .Max = 1000, .Default = kAmounts[k],
         .Control = kControlKnob, .Panel = oam, .X = 30 + 52 * k, .Y = 98, .Caption = kAmt[k]},
    };
    DeclareParamRows(tap, std::size(tap));
  }
  LoadDefaults();
}

void TFXReverb4::CtrlChanged(int32_t index) {
  TModTapReverb::CtrlChanged(index);
  const int32_t v = GetParamInt(index);
  if (index == kModAmt) {
    CutDepth = v * 3.0;
  } else if (index == kModSpd) {
    CutInc = ModTapSpeedIncrement(v);
  } else if (index >= kOffset1 && index < kOffset1 + kModTapCount) {
    // Offsets, speeds and amounts each occupy consecutive indices, so subtracting the first index
    // gives the tap: index 22 is offset 2, counted from zero.
    Fractions[index - kOffset1] = v * 0.001;
    ResizedFlag.store(true);
  } else if (index >= kPosSpd1 && index < kPosSpd1 + kModTapCount) {
    Inc[index - kPosSpd1] = ModTapSpeedIncrement(v);
  } else if (index >= kPosAmt1 && index < kPosAmt1 + kModTapCount) {
    // Stored unscaled; ControlUpdate multiplies by the current samples per millisecond, so a rate
    // change needs no recalculation here.
    Amount[index - kPosAmt1] = v;
  }
}

void TFXReverb4::ArrangeEditor(TEffectEditorLayout& layout) {
  const int32_t basic = ArrangeWithFilterPanel(layout, "Basic", 92, 246, 80);
  const TEditorPanel b = layout.Panel(basic);
  const int32_t oam = layout.AddPanel("Offsets And Modulation");
  layout.SetPanelRect(oam, b.Left, b.Bottom() + 1, b.Width, 160);
}

// Each tap sits between its base and twice its depth behind it; the bases
// advance by the millisecond of samples the loop has written since.
bool TFXReverb4::ControlUpdate() {
  UpdateFilter();
  const int64_t n = Lines.Line(0).N;
  // An empty line has no index to wrap to, so phases and bases stay as they are; the filter has
  // already been updated.
  if (n == 0) return false;
  const int32_t spm = Context->SamplesPerMs;
  for (int k = 0; k < kModTapCount; ++k) {
    // Amount 40 at 48 samples per millisecond gives a depth of 19.2. The tap then lies at the base
    // when the sine is -1, 19.2 samples behind at 0 and 38.4 behind at 1. Near the start of the
    // line the difference is negative, and WrapIndex has to bring it back into range.
    const double depth = Amount[k] * spm * 0.01;
    Read[k] = WrapIndex(std::llround(static_cast<double>(Base[k]) - depth * (1.0 + std::sin(Phase[k]))), n);
  }
  for (int k = 0; k < kModTapCount; ++k) Phase[k] = AdvanceSinePhase(Phase[k], Inc[k]);
  // Bases move after Read is computed, so the first update after PlaceTaps uses the placed
  // positions themselves.
  for (int64_t& b : Base) b = WrapIndex(b + spm, n);
  return true;
}

void TFXReverb4::PlaceTaps(int64_t n) {
  for (int k = 0; k < kModTapCount; ++k) Base[k] = WrapIndex(std::llround(static_cast<double>(n) * Fractions[k]), n);
}

void TFXReverb4::LoadReadIndices(int64_t* read) {
  for (int k = 0; k < kModTapCount; ++k) read[k] = Read[k];
}

}  // namespace FXReverb4
