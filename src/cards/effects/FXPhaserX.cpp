/*
 * Translates the card's parameters into settings of a TPhaser block and leaves the sound to that
 * block. The constructor creates it, keeps a plain pointer for the setters and passes ownership to
 * the base. CtrlChanged scales a changed value and calls the matching setter. ChannelMode can make
 * the right side use the left side's values, so in mode 1 a left change also runs the case of its
 * right partner, and a change of mode sends the parameters from kWet to kDry again.
 */
#include "cards/effects/FXPhaserX.h"

#include <algorithm>
#include <iterator>

namespace FXPhaserX {

TFXPhaserX::TFXPhaserX() {
  auto block = std::make_unique<TPhaser>();
  // Taken before the move, which leaves block empty. Phaser does not own the object, so it must
  // not be deleted here and is valid only while the adopted block lives.
  Phaser = block.get();
  AdoptEffect(std::move(block));
}

void TFXPhaserX::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  // Points to a string literal, which outlives this function, so both waveform rows can share it.
  const char* wave = "Selects which Waveform to generate.";
  // Wet and Dry default to +6 dB: the balance's centre halves each, so both
  // pass whole there (at 0 dB the card came out 6 to 9 dB below its input).
  const TParamRow rows[] = {
      {.Index = kWet, .Name = "PhsWetGain", .Description = "Phaser wet gain amount",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1100,
       .Control = kControlValueBox, .Panel = p, .X = 176, .Y = 2, .Caption = "Wet", .Options = kTextLeftMiddle},
      {.Index = kPan, .Name = "PhsPan", .Description = "Phaser Pan",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 200, .Default = 100,
       .Control = kControlValueBox, .Panel = p, .X = 356, .Y = 2, .Caption = "Pan", .Options = kTextLeftMiddle},
      {.Index = kMix, .Name = "PhsMix", .Description = "Phaser Dry/Wet Balance",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 200, .Default = 100,
       .Control = kControlValueBox, .Panel = p, .X = 86, .Y = 2, .Caption = "Mix", .Options = kTextLeftMiddle},
      {.Index = kInvL, .Name = "PhsInvL", .Description = "Phaser Invert left channel",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 446, .Y = 2, .Caption = "InvL", .Options = kTextLeftMiddle},
      {.Index = kInvR, .Name = "PhsInvR", .Description = "Phaser Invert right channel",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 536, .Y = 2, .Caption = "InvR", .Options = kTextLeftMiddle},
      {.Index = kPhaseL, .Name = "PhsL", .Description = "Left Phase",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 900,
       .Control = kControlKnob, .Panel = p, .X = 198, .Y = 54, .Caption = "PhsL"},
      {.Index = kPhaseR, .Name = "PhsR", .Description = "Right Phase",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 910,
       .Control = kControlKnob, .Panel = p, .X = 510, .Y = 54, .Caption = "PhsR"},
      {.Index = kDepthL, .Name = "PhsDpthL", .Description = "Left Depth",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 900,
       .Control = kControlKnob, .Panel = p, .X = 237, .Y = 54, .Caption = "DpthL"},
      {.Index = kDepthR, .Name = "PhsPpthR", .Description = "Right Depth",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 904,
       .Control = kControlKnob, .Panel = p, .X = 549, .Y = 54, .Caption = "DpthR"},
      {.Index = kFbL, .Name = "PhsFBL", .Description = "Left feedback",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -200, .Max = 200, .Default = 95,
       .Control = kControlKnob, .Panel = p, .X = 276, .Y = 54, .Caption = "FBL"},
      {.Index = kFbR, .Name = "PhsFBR", .Description = "Right feedback",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -200, .Max = 200, .Default = 95,
       .Control = kControlKnob, .Panel = p, .X = 588, .Y = 54, .Caption = "FBR"},
      {.Index = kLR, .Name = "PhsLR", .Description = "Left Right",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -200, .Max = 200, .Default = 45,
       .Control = kControlKnob, .Panel = p, .X = 315, .Y = 54, .Caption = "LR"},
      {.Index = kRL, .Name = "PhsRL", .Description = "Right Left",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -200, .Max = 200, .Default = 45,
       .Control = kControlKnob, .Panel = p, .X = 627, .Y = 54, .Caption = "RL"},
      {.Index = kWaveL, .Name = "PhsLWave", .Description = wave,
       .Kind = TParamKind::Waveform, .Unit = TParamUnit::Choice, .Min = 0, .Max = 127, .Default = 30,
       .Control = kControlValueList, .Panel = p, .X = 4, .Y = 34, .Caption = "WaveL", .Options = kTextRightMiddle},
      {.Index = kWaveR, .Name = "PhsRWave", .Description = wave,
       .Kind = TParamKind::Waveform, .Unit = TParamUnit::Choice, .Min = 0, .Max = 127, .Default = 30,
       .Control = kControlValueList, .Panel = p, .X = 4, .Y = 52, .Caption = "WaveR", .Options = kTextRightMiddle},
      {.Index = kAmpL, .Name = "PhsModLAmp",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1000,
       .Control = kControlKnob, .Panel = p, .X = 159, .Y = 54, .Caption = "AmpL"},
      {.Index = kAmpR, .Name = "PhsModRAmp",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1000,
       .Control = kControlKnob, .Panel = p, .X = 471, .Y = 54, .Caption = "AmpR"},
      {.Index = kFrqL, .Name = "PhsModLFrq", .Description = "Frequency of the LFO",
       .Kind = TParamKind::LfoNote, .Unit = TParamUnit::Note, .Min = -128, .Max = 60, .Default = -90,
       .OwnValueRange = true, .ValueMin = -128.0f, .ValueMax = 60.0f, .Step = 0.1f,
       .Control = kControlKnob, .Panel = p, .X = 120, .Y = 54, .Caption = "FrqL"},
      {.Index = kFrqR, .Name = "PhsModRFrq", .Description = "Frequency of the LFO",
       .Kind = TParamKind::LfoNote, .Unit = TParamUnit::Note, .Min = -128, .Max = 60, .Default = -87,
       .OwnValueRange = true, .ValueMin = -128.0f, .ValueMax = 60.0f, .Step = 0.1f,
       .Control = kControlKnob, .Panel = p, .X = 432, .Y = 54, .Caption = "FrqR"},
      {.Index = kStagesL, .Name = "PhsStrL", .Description = "StrengthL",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 1, .Max = 100, .Default = 6,
       .Control = kControlKnob, .Panel = p, .X = 354, .Y = 54, .Caption = "StrL"},
      {.Index = kStagesR, .Name = "PhsStrR", .Description = "StrengthR",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 1, .Max = 100, .Default = 6,
       .Control = kControlKnob, .Panel = p, .X = 666, .Y = 54, .Caption = "StrR"},
      {.Index = kShift, .Name = "PhsRShft", .Description = "Shift",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = -2550, .Max = 2550, .Default = 0,
       .Control = kControlValueBox, .Panel = p, .X = 120, .Y = 110, .Caption = "Shift", .Options = kTextLeftMiddle},
      {.Index = kChannelMode, .Name = "PhsChnMode",
       .Description = "Phaser channel mode. Left uses left channel settings for right channel.",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 0, .Max = 7, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 626, .Y = 2, .Caption = "Chn", .Options = kTextLeftMiddle},
      {.Index = kDry, .Name = "PhsDryGain", .Description = "Phaser dry gain amount",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1100,
       .Control = kControlValueBox, .Panel = p, .X = 266, .Y = 2, .Caption = "Dry", .Options = kTextLeftMiddle},
      {.Index = kInputAmount, .Name = "Phaser In Amt", .Description = "Input amount of effect",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = 0, .Max = 1502, .Default = 1000,
       .Control = kControlValueBox, .Panel = p, .X = 220, .Y = 110, .Caption = "Input Vol", .Options = kTextRightMiddle},
  };
  DeclareParamRows(rows, std::size(rows));
  // Comes after the rows are declared, because they carry the defaults.
  LoadDefaults();
}

void TFXPhaserX::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  // The base call has handled its own indices, and anything that is not a parameter of this card
  // stops here.
  if (index < kBaseParamCount || !IsParamIndex(index)) return;
  TPhaser& ph = *Phaser;
  auto value = [this](int32_t i) { return static_cast<float>(GetParamValue(i)); };
  // Runs CtrlChanged again for the right-hand partner. The right-hand cases never call follow
  // themselves, so the recursion ends there.
  auto follow = [this](int32_t right) {
    if (ChannelMode == 1) CtrlChanged(right);
  };
  // Phase, depth and feedback follow the left side in any mode but 0; the
  // LFO and the stage count only in mode 1.
  auto anyMode = [this](int32_t right, int32_t left) { return ChannelMode != 0 ? left : right; };
  // In mode 2, for example, the right phase is taken from kPhaseL while the right wave still comes
  // from kWaveR; in mode 1 both come from the left.
  auto modeOne = [this](int32_t right, int32_t left) { return ChannelMode == 1 ? left : right; };
  // An oscillator that already has the wave is left alone, as happens when a mode change sends
  // unchanged parameters again. The number is clamped for the comparison, so an out-of-range value
  // is matched against the nearest valid wave.
  auto wave = [this](TDSPOscillator& lfo, int32_t i) {
    const int32_t w = GetParamInt(i);
    if (lfo.WaveNumber() != std::clamp(w, 0, 127)) lfo.SetWave(w);
  };
  // Clamped before the cast, since uint8_t wraps: 256 would become 0. The rows themselves allow 1
  // to 100.
  auto stages = [this](int32_t i) { return static_cast<uint8_t>(std::clamp(GetParamInt(i), 0, 255)); };
  // Uses the parameter's value, not GetParamInt, because the frequency rows move in steps of 0.1
  // note and whole numbers would lose them.
  auto rate = [this](int32_t i) { return NoteToFreq(GetParamValue(i)) * 10.0; };
  switch (index) {
    case kWet: ph.SetWetGain(Fader(kWet)); break;
    // Steps 0 to 200 become 0 to 1, so the default 100 is the middle, 0.5. The mix below uses the
    // same scale.
    case kPan: ph.SetPan(value(kPan) * 0.005); break;
    case kMix: ph.SetMix(value(kMix) * 0.005); break;
    case kInvL: ph.SetInvertLeft(On(kInvL)); break;
    case kInvR: ph.SetInvertRight(On(kInvR)); break;
    // Steps 0 to 1000 become 0 to 1. In mode 1 the default 900 sets the left phase to 0.9, and the
    // followed right case reads the same parameter and also gets 0.9 instead of 0.91 from its own
    // 910.
    case kPhaseL: ph.SetPhaseLeft(value(kPhaseL) * 0.001f); follow(kPhaseR); break;
    case kPhaseR: ph.SetPhaseRight(value(anyMode(kPhaseR, kPhaseL)) * 0.001f); break;
    case kDepthL: ph.SetDepthLeft(value(kDepthL) * 0.001f); follow(kDepthR); break;
    case kDepthR: ph.SetDepthRight(value(anyMode(kDepthR, kDepthL)) * 0.001f); break;
    // Steps -200 to 200 become -1 to 1: the default 95 gives 0.475.
    case kFbL: ph.SetFeedbackLeft(value(kFbL) * 0.005f); follow(kFbR); break;
    case kFbR: ph.SetFeedbackRight(value(anyMode(kFbR, kFbL)) * 0.005f); break;
    // The two cross amounts neither follow nor look at the channel mode: both keep their own
    // parameter in every mode. The default 45 gives 0.225.
    case kLR: ph.SetCrossLeftRight(value(kLR) * 0.005f); break;
    case kRL: ph.SetCrossRightLeft(value(kRL) * 0.005f); break;
    case kWaveL: wave(ph.LfoLeft(), kWaveL); follow(kWaveR); break;
    case kWaveR: wave(ph.LfoRight(), modeOne(kWaveR, kWaveL)); break;
    // The left LFO is set before the right one follows. The right case reads the left parameter
    // again, not the value just set, so the order of the two calls does not affect the result.
    case kAmpL: ph.LfoLeft().SetAmplitude(Fader(kAmpL)); follow(kAmpR); break;
    case kAmpR: ph.LfoRight().SetAmplitude(Fader(modeOne(kAmpR, kAmpL))); break;
    case kFrqL: ph.LfoLeft().SetFrequency(rate(kFrqL)); follow(kFrqR); break;
    case kFrqR: ph.LfoRight().SetFrequency(rate(modeOne(kFrqR, kFrqL))); break;
    case kStagesL: ph.SetStagesLeft(stages(kStagesL)); follow(kStagesR); break;
    case kStagesR: ph.SetStagesRight(stages(modeOne(kStagesR, kStagesL))); break;
    // The range of -2550 to 2550 becomes -255 to 255.
    case kShift: ph.SetRightShift(value(kShift) * 0.1f); break;
    case kChannelMode:
      // Stored before the loop, because the cases it runs choose their source by ChannelMode.
      ChannelMode = GetParamInt(kChannelMode);
      // The right-hand setters may now need the other side's value, in either direction, so the
      // parameters are sent again. A case that depends on the mode has to have its index between
      // kWet and kDry to be reached. Skipping kChannelMode keeps this case from calling itself
      // without end.
      for (int32_t i = kWet; i <= kDry; ++i)
        if (i != kChannelMode) CtrlChanged(i);
      break;
    case kDry: ph.SetDryGain(Fader(kDry)); break;
    // Thousandths of a fader position are turned into a gain: the default 1000 is position 1.0.
    case kInputAmount: ph.SetInputAmount(FaderToGain(GetParamInt(kInputAmount) * 0.001)); break;
    default: break;
  }
}

bool TFXPhaserX::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  // Passes the request on together with the index of the mode parameter; the return value is the
  // helper's own.
  return ChannelModeDisplay(type, number, value, text, kChannelMode);
}

}  // namespace FXPhaserX
