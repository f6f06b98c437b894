#include "cards/effects/FXPhaserX.h"

#include <algorithm>
#include <iterator>

namespace FXPhaserX {

TPhaserX::TPhaserX() {
  auto block = std::make_unique<TQARNPhaser>();
  Phaser = block.get();
  AdoptEffect(std::move(block));
}

void TPhaserX::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  const char* wave = "Selects which Waveform to generate.";
  const TEffectParamRow rows[] = {
      {kWet, "PhsWetGain", "Phaser wet gain amount", 75, -1502, 1502, 1000, 0, 23, p, 176, 2, "Wet", 34},
      {kPan, "PhsPan", "Phaser Pan", 59, 0, 200, 100, 0, 23, p, 356, 2, "Pan", 34},
      {kMix, "PhsMix", "Phaser Dry/Wet Balance", 59, 0, 200, 100, 0, 23, p, 86, 2, "Mix", 34},
      {kInvL, "PhsInvL", "Phaser Invert left channel", 11, 0, 1, 0, 0, 25, p, 446, 2, "InvL", 34},
      {kInvR, "PhsInvR", "Phaser Invert right channel", 11, 0, 1, 0, 0, 25, p, 536, 2, "InvR", 34},
      {kPhaseL, "PhsL", "Left Phase", 59, 0, 1000, 900, 0, 1, p, 198, 54, "PhsL", 0},
      {kPhaseR, "PhsR", "Right Phase", 59, 0, 1000, 910, 0, 1, p, 510, 54, "PhsR", 0},
      {kDepthL, "PhsDpthL", "Left Depth", 59, 0, 1000, 900, 0, 1, p, 237, 54, "DpthL", 0},
      {kDepthR, "PhsPpthR", "Right Depth", 59, 0, 1000, 904, 0, 1, p, 549, 54, "DpthR", 0},
      {kFbL, "PhsFBL", "Left feedback", 60, -200, 200, 95, 0, 1, p, 276, 54, "FBL", 0},
      {kFbR, "PhsFBR", "Right feedback", 60, -200, 200, 95, 0, 1, p, 588, 54, "FBR", 0},
      {kLR, "PhsLR", "Left Right", 60, -200, 200, 45, 0, 1, p, 315, 54, "LR", 0},
      {kRL, "PhsRL", "Right Left", 60, -200, 200, 45, 0, 1, p, 627, 54, "RL", 0},
      {kWaveL, "PhsLWave", wave, 12, 0, 127, 30, 0, 25, p, 4, 34, "WaveL", 36},
      {kWaveR, "PhsRWave", wave, 12, 0, 127, 30, 0, 25, p, 4, 52, "WaveR", 36},
      {kAmpL, "PhsModLAmp", "", 75, -1502, 1502, 1000, 0, 1, p, 159, 54, "AmpL", 0},
      {kAmpR, "PhsModRAmp", "", 75, -1502, 1502, 1000, 0, 1, p, 471, 54, "AmpR", 0},
      {kFrqL, "PhsModLFrq", "Frequency of the LFO", 28, -128, 60, -90, 0, 1, p, 120, 54, "FrqL", 0},
      {kFrqR, "PhsModRFrq", "Frequency of the LFO", 28, -128, 60, -87, 0, 1, p, 432, 54, "FrqR", 0},
      {kStagesL, "PhsStrL", "StrengthL", 8, 1, 100, 6, 0, 1, p, 354, 54, "StrL", 0},
      {kStagesR, "PhsStrR", "StrengthR", 8, 1, 100, 6, 0, 1, p, 666, 54, "StrR", 0},
      {kShift, "PhsRShft", "Shift", 46, -2550, 2550, 0, 0, 23, p, 120, 110, "Shift", 34},
      {kChannelMode, "PhsChnMode",
       "Phaser channel mode. Left uses left channel settings for right channel.", 8, 0, 7, 0, 0, 25, p, 626, 2,
       "Chn", 34},
      {kDry, "PhsDryGain", "Phaser dry gain amount", 75, -1502, 1502, 1000, 0, 23, p, 266, 2, "Dry", 34},
      {kInputAmount, "Phaser In Amt", "Input amount of effect", 75, 0, 1502, 1000, 0, 23, p, 220, 110, "Input Vol",
       36},
  };
  DeclareParamRows(rows, std::size(rows));
  for (int32_t i : {kFrqL, kFrqR}) {
    if (!IsParamIndex(i)) continue;
    const TEffectParamRow& r = rows[i - kWet];
    DeclareParamFloat(r.Kind, Descriptor(i), r.Name, r.Flags, r.Default, r.Min, r.Max, r.Min, r.Max, 0.1f, 0,
                      r.Description);
  }
  LoadDefaults();
}

void TPhaserX::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount || !IsParamIndex(index)) return;
  TQARNPhaser& ph = *Phaser;
  auto value = [this](int32_t i) { return static_cast<float>(GetParamValue(i)); };
  auto follow = [this](int32_t right) {
    if (ChannelMode == 1) CtrlChanged(right);
  };
  // Phase, depth and feedback follow the left side in any mode but 0; the
  // LFO and the stage count only in mode 1.
  auto anyMode = [this](int32_t right, int32_t left) { return ChannelMode != 0 ? left : right; };
  auto modeOne = [this](int32_t right, int32_t left) { return ChannelMode == 1 ? left : right; };
  auto wave = [this](TDSPOscillator& lfo, int32_t i) {
    const int32_t w = GetParamInt(i);
    if (lfo.WaveNumber() != std::clamp(w, 0, 127)) lfo.SetWave(w);
  };
  auto stages = [this](int32_t i) { return static_cast<uint8_t>(std::clamp(GetParamInt(i), 0, 255)); };
  auto rate = [this](int32_t i) { return NoteToFreq(GetParamValue(i)) * 10.0; };
  switch (index) {
    case kWet: ph.SetWetGain(Fader(kWet)); break;
    case kPan: ph.SetPan(value(kPan) * 0.005); break;
    case kMix: ph.SetMix(value(kMix) * 0.005); break;
    case kInvL: ph.SetInvertLeft(On(kInvL)); break;
    case kInvR: ph.SetInvertRight(On(kInvR)); break;
    case kPhaseL: ph.SetPhaseLeft(value(kPhaseL) * 0.001f); follow(kPhaseR); break;
    case kPhaseR: ph.SetPhaseRight(value(anyMode(kPhaseR, kPhaseL)) * 0.001f); break;
    case kDepthL: ph.SetDepthLeft(value(kDepthL) * 0.001f); follow(kDepthR); break;
    case kDepthR: ph.SetDepthRight(value(anyMode(kDepthR, kDepthL)) * 0.001f); break;
    case kFbL: ph.SetFeedbackLeft(value(kFbL) * 0.005f); follow(kFbR); break;
    case kFbR: ph.SetFeedbackRight(value(anyMode(kFbR, kFbL)) * 0.005f); break;
    case kLR: ph.SetCrossLeftRight(value(kLR) * 0.005f); break;
    case kRL: ph.SetCrossRightLeft(value(kRL) * 0.005f); break;
    case kWaveL: wave(ph.LfoLeft(), kWaveL); follow(kWaveR); break;
    case kWaveR: wave(ph.LfoRight(), modeOne(kWaveR, kWaveL)); break;
    case kAmpL: ph.LfoLeft().SetAmplitude(Fader(kAmpL)); follow(kAmpR); break;
    case kAmpR: ph.LfoRight().SetAmplitude(Fader(modeOne(kAmpR, kAmpL))); break;
    case kFrqL: ph.LfoLeft().SetFrequency(rate(kFrqL)); follow(kFrqR); break;
    case kFrqR: ph.LfoRight().SetFrequency(rate(modeOne(kFrqR, kFrqL))); break;
    case kStagesL: ph.SetStagesLeft(stages(kStagesL)); follow(kStagesR); break;
    case kStagesR: ph.SetStagesRight(stages(modeOne(kStagesR, kStagesL))); break;
    case kShift: ph.SetRightShift(value(kShift) * 0.1f); break;
    case kChannelMode:
      ChannelMode = GetParamInt(kChannelMode);
      for (int32_t i = kWet; i <= kDry; ++i)
        if (i != kChannelMode) CtrlChanged(i);
      break;
    case kDry: ph.SetDryGain(Fader(kDry)); break;
    case kInputAmount: ph.SetInputAmount(FaderToGain(GetParamInt(kInputAmount) * 0.001)); break;
    default: break;
  }
}

bool TPhaserX::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  return ChannelModeDisplay(type, number, value, text, kChannelMode);
}

}  // namespace FXPhaserX
