#include "cards/effects/FXChorusX.h"

#include <iterator>

namespace FXChorusX {

TFXChorusX::TFXChorusX() {
  auto block = std::make_unique<TChorus>();
  Chorus = block.get();
  AdoptEffect(std::move(block));
}

void TFXChorusX::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  const char* wave = "Selects which Waveform to generate.";
  // The modulators' amplitude and rate knobs are drawn in the second style;
  // the rates move in tenths of a note.
  const auto lfoAmp = [p](int32_t index, const char* name, int32_t x, const char* caption) {
    return TParamRow{.Index = index, .Name = name,
                     .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502,
                     .Default = 1000, .Control = kControlKnob, .Panel = p, .X = x, .Y = 49, .Caption = caption, .Style = 2};
  };
  const auto lfoFrq = [p](int32_t index, const char* name, int32_t x, const char* caption) {
    TParamRow r = LfoFreqRow(index, name, "Frequency of the LFO", p, x, 49, -14, caption);
    r.OwnValueRange = true;
    r.ValueMin = static_cast<float>(r.Min);
    r.ValueMax = static_cast<float>(r.Max);
    r.Step = 0.1f;
    r.Style = 2;
    return r;
  };
  // Wet and Dry default to +6 dB: the balance's centre halves each, so both
  // pass whole there (at 0 dB the card came out 6 to 9 dB below its input).
  const TParamRow rows[] = {
      {.Index = kWet, .Name = "ChrsGain", .Description = "Chorus gain amount",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1100,
       .Control = kControlValueBox, .Panel = p, .X = 176, .Y = 2, .Caption = "Wet", .Options = kTextLeftMiddle},
      {.Index = kPan, .Name = "ChrsPan", .Description = "Pan",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 200, .Default = 100,
       .Control = kControlValueBox, .Panel = p, .X = 356, .Y = 2, .Caption = "Pan", .Options = kTextLeftMiddle},
      {.Index = kMix, .Name = "ChrsMix", .Description = "Dry Wet Balance",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 200, .Default = 100,
       .Control = kControlValueBox, .Panel = p, .X = 86, .Y = 2, .Caption = "Mix", .Options = kTextLeftMiddle},
      {.Index = kInvL, .Name = "ChrsInvL", .Description = "Invert left channel",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 446, .Y = 2, .Caption = "InvL", .Options = kTextLeftMiddle},
      {.Index = kInvR, .Name = "ChrsInvR", .Description = "Invert right channel",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 536, .Y = 2, .Caption = "InvR", .Options = kTextLeftMiddle},
      {.Index = kTimeUnit, .Name = "ChrsTimeUnit",
       .Description = "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick",
       .Kind = TParamKind::LengthUnit, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 320, .Y = 119, .Caption = "Unit", .Options = kTextLeftMiddle},
      {.Index = kLenL, .Name = "ChrsLenL",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 1, .Max = 1024, .Default = 100,
       .Control = kControlKnob, .Panel = p, .X = 122, .Y = 34, .Caption = "LenL"},
      {.Index = kLenR, .Name = "ChrsLenR",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 1, .Max = 1024, .Default = 100,
       .Control = kControlKnob, .Panel = p, .X = 122, .Y = 96, .Caption = "LenR"},
      {.Index = kFbL, .Name = "ChrsLFB", .Description = "Feedback for left channel",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -200, .Max = 200, .Default = 0,
       .Control = kControlKnob, .Panel = p, .X = 161, .Y = 34, .Caption = "FBL"},
      {.Index = kFbR, .Name = "ChrsRFB", .Description = "Feedback for right channel",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -200, .Max = 200, .Default = 0,
       .Control = kControlKnob, .Panel = p, .X = 161, .Y = 96, .Caption = "FBR"},
      {.Index = kLR, .Name = "ChrsLR", .Description = "Left to right amount",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -200, .Max = 200, .Default = 0,
       .Control = kControlKnob, .Panel = p, .X = 200, .Y = 34, .Caption = "LR"},
      {.Index = kRL, .Name = "ChrsRL", .Description = "Right to left amount",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -200, .Max = 200, .Default = 0,
       .Control = kControlKnob, .Panel = p, .X = 200, .Y = 96, .Caption = "RL"},
      LfoWaveRow(kWave1L, "ChrsMod1LWave", wave, p, 56, 20, 30, "M1LWave"),
      LfoWaveRow(kWave2L, "ChrsMod2LWave", wave, p, 56, 38, 30, "M2LWave"),
      LfoWaveRow(kWave1R, "ChrsMod1RWave", wave, p, 56, 56, 30, "M1RWave"),
      LfoWaveRow(kWave2R, "ChrsMod2RWave", wave, p, 56, 74, 30, "M2RWave"),
      lfoAmp(kAmp1L, "ChrsMod1LAmp", 346, "M1LAmp"),
      lfoAmp(kAmp2L, "ChrsMod2LAmp", 458, "M2LAmp"),
      lfoAmp(kAmp1R, "ChrsMod1RAmp", 570, "M1RAmp"),
      lfoAmp(kAmp2R, "ChrsMod2RAmp", 682, "M2RAmp"),
      lfoFrq(kFrq1L, "ChrsMod2LFrq", 290, "M1LFrq"),
      lfoFrq(kFrq2L, "ChrsMod2LFrq", 402, "M2LFrq"),
      lfoFrq(kFrq1R, "ChrsMod1RFrq", 514, "M1RFrq"),
      lfoFrq(kFrq2R, "ChrsMod2RFrq", 626, "M2RFrq"),
      {.Index = kSizeL, .Name = "ChrsSizeL", .Description = "Left size",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 0, .Max = 512, .Default = 6, .Step = 0.1f,
       .Control = kControlKnob, .Panel = p, .X = 239, .Y = 34, .Caption = "SizeL"},
      {.Index = kSizeR, .Name = "ChrsSizeR", .Description = "Right size",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 0, .Max = 512, .Default = 6, .Step = 0.1f,
       .Control = kControlKnob, .Panel = p, .X = 239, .Y = 96, .Caption = "SizeR"},
      {.Index = kChannelMode, .Name = "ChrsChnMode",
       .Description = "Channel mode for chorus. Left uses left channel settings for both channels.",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 0, .Max = 7, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 626, .Y = 2, .Caption = "Chn", .Options = kTextLeftMiddle},
      {.Index = kDry, .Name = "ChrsDry", .Description = "Chorus gain amount",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1100,
       .Control = kControlValueBox, .Panel = p, .X = 266, .Y = 2, .Caption = "Dry", .Options = kTextLeftMiddle},
      {.Index = kInputAmount, .Name = "Chorus In Amt", .Description = "Input amount of effect",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = 0, .Max = 1502, .Default = 1000,
       .Control = kControlValueBox, .Panel = p, .X = 420, .Y = 119, .Caption = "Input Vol", .Options = kTextRightMiddle},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXChorusX::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount || !IsParamIndex(index)) return;
  TChorus& c = *Chorus;
  auto value = [this](int32_t i) { return GetParamValue(i); };
  auto follow = [this](int32_t right) {
    if (Linked()) CtrlChanged(right);
  };
  auto wave = [this](TDSPOscillator& lfo, int32_t i) {
    // A re-apply of an unchanged wave keeps the oscillator and its phase.
    const int32_t w = GetParamInt(i);
    if (lfo.WaveNumber() != (w < 0 ? 0 : (w > 127 ? 127 : w))) lfo.SetWave(w);
  };
  auto rate = [this](int32_t i) { return NoteToFreq(GetParamValue(i)) * 10.0; };
  switch (index) {
    case kWet: c.SetWetGain(Fader(kWet)); break;
    case kPan: c.SetPan(value(kPan) * 0.005); break;
    case kMix: c.SetMix(value(kMix) * 0.005); break;
    case kInvL: c.SetInvertLeft(On(kInvL)); break;
    case kInvR: c.SetInvertRight(On(kInvR)); break;
    case kTimeUnit: c.SetTimeUnit(On(kTimeUnit) ? 1 : 0); break;
    case kLenL: c.SetLengthLeft(value(kLenL)); follow(kLenR); break;
    case kLenR: c.SetLengthRight(value(Source(kLenR, kLenL))); break;
    case kFbL: c.SetFeedbackLeft(static_cast<float>(value(kFbL) * 0.005)); follow(kFbR); break;
    case kFbR: c.SetFeedbackRight(static_cast<float>(value(Source(kFbR, kFbL)) * 0.005)); break;
    case kLR: c.SetCrossFeedbackLR(static_cast<float>(value(kLR) * 0.005)); break;
    case kRL: c.SetCrossFeedbackRL(static_cast<float>(value(kRL) * 0.005)); break;
    case kWave1L: wave(c.Lfo(0), kWave1L); follow(kWave1R); break;
    case kWave2L: wave(c.Lfo(1), kWave2L); follow(kWave2R); break;
    case kWave1R: wave(c.Lfo(2), Source(kWave1R, kWave1L)); break;
    case kWave2R: wave(c.Lfo(3), Source(kWave2R, kWave2L)); break;
    case kAmp1L: c.Lfo(0).SetAmplitude(Fader(kAmp1L)); follow(kAmp1R); break;
    case kAmp2L: c.Lfo(1).SetAmplitude(Fader(kAmp2L)); follow(kAmp2R); break;
    case kAmp1R: c.Lfo(2).SetAmplitude(Fader(Source(kAmp1R, kAmp1L))); break;
    case kAmp2R: c.Lfo(3).SetAmplitude(Fader(Source(kAmp2R, kAmp2L))); break;
    case kFrq1L: c.Lfo(0).SetFrequency(rate(kFrq1L)); follow(kFrq1R); break;
    case kFrq2L: c.Lfo(1).SetFrequency(rate(kFrq2L)); follow(kFrq2R); break;
    case kFrq1R: c.Lfo(2).SetFrequency(rate(Source(kFrq1R, kFrq1L))); break;
    case kFrq2R: c.Lfo(3).SetFrequency(rate(Source(kFrq2R, kFrq2L))); break;
    case kSizeL: c.SetSizeLeft(value(kSizeL)); follow(kSizeR); break;
    case kSizeR: c.SetSizeRight(value(Source(kSizeR, kSizeL))); break;
    case kChannelMode:
      ChannelMode = GetParamInt(kChannelMode);
      for (int32_t i = kWet; i <= kInputAmount; ++i)
        if (i != kChannelMode) CtrlChanged(i);
      break;
    case kDry: c.SetDryGain(Fader(kDry)); break;
    case kInputAmount: c.SetInputAmount(FaderToGain(GetParamInt(kInputAmount) * 0.001)); break;
    default: break;
  }
}

bool TFXChorusX::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  return ChannelModeDisplay(type, number, value, text, kChannelMode);
}

}  // namespace FXChorusX
