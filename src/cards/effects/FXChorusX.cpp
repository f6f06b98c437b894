#include "cards/effects/FXChorusX.h"

#include <iterator>

namespace FXChorusX {

TChorusX::TChorusX() {
  auto block = std::make_unique<TQARNChorus>();
  Chorus = block.get();
  AdoptEffect(std::move(block));
}

void TChorusX::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  const char* wave = "Selects which Waveform to generate.";
  const TEffectParamRow rows[] = {
      {kWet, "ChrsGain", "Chorus gain amount", 75, -1502, 1502, 1000, 0, 23, p, 176, 2, "Wet", 34},
      {kPan, "ChrsPan", "Pan", 59, 0, 200, 100, 0, 23, p, 356, 2, "Pan", 34},
      {kMix, "ChrsMix", "Dry Wet Balance", 59, 0, 200, 100, 0, 23, p, 86, 2, "Mix", 34},
      {kInvL, "ChrsInvL", "Invert left channel", 11, 0, 1, 0, 0, 25, p, 446, 2, "InvL", 34},
      {kInvR, "ChrsInvR", "Invert right channel", 11, 0, 1, 0, 0, 25, p, 536, 2, "InvR", 34},
      {kTimeUnit, "ChrsTimeUnit",
       "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick", 16, 0, 1,
       0, 0, 25, p, 320, 119, "Unit", 34},
      {kLenL, "ChrsLenL", "", 8, 1, 1024, 100, 0, 1, p, 122, 34, "LenL", 0},
      {kLenR, "ChrsLenR", "", 8, 1, 1024, 100, 0, 1, p, 122, 96, "LenR", 0},
      {kFbL, "ChrsLFB", "Feedback for left channel", 60, -200, 200, 0, 0, 1, p, 161, 34, "FBL", 0},
      {kFbR, "ChrsRFB", "Feedback for right channel", 60, -200, 200, 0, 0, 1, p, 161, 96, "FBR", 0},
      {kLR, "ChrsLR", "Left to right amount", 60, -200, 200, 0, 0, 1, p, 200, 34, "LR", 0},
      {kRL, "ChrsRL", "Right to left amount", 60, -200, 200, 0, 0, 1, p, 200, 96, "RL", 0},
      {kWave1L, "ChrsMod1LWave", wave, 12, 0, 127, 30, 0, 25, p, 56, 2, "M1LWave", 34},
      {kWave2L, "ChrsMod2LWave", wave, 12, 0, 127, 30, 0, 25, p, 56, 20, "M2LWave", 34},
      {kWave1R, "ChrsMod1RWave", wave, 12, 0, 127, 30, 0, 25, p, 56, 38, "M1RWave", 34},
      {kWave2R, "ChrsMod2RWave", wave, 12, 0, 127, 30, 0, 25, p, 56, 56, "M2RWave", 34},
      {kAmp1L, "ChrsMod1LAmp", "", 75, -1502, 1502, 1000, 0, 1, p, 346, 49, "M1LAmp", 0},
      {kAmp2L, "ChrsMod2LAmp", "", 75, -1502, 1502, 1000, 0, 1, p, 458, 49, "M2LAmp", 0},
      {kAmp1R, "ChrsMod1RAmp", "", 75, -1502, 1502, 1000, 0, 1, p, 570, 49, "M1RAmp", 0},
      {kAmp2R, "ChrsMod2RAmp", "", 75, -1502, 1502, 1000, 0, 1, p, 682, 49, "M2RAmp", 0},
      {kFrq1L, "ChrsMod2LFrq", "Frequency of the LFO", 28, -128, 60, -14, 0, 1, p, 290, 49, "M1LFrq", 0},
      {kFrq2L, "ChrsMod2LFrq", "Frequency of the LFO", 28, -128, 60, -14, 0, 1, p, 402, 49, "M2LFrq", 0},
      {kFrq1R, "ChrsMod1RFrq", "Frequency of the LFO", 28, -128, 60, -14, 0, 1, p, 514, 49, "M1RFrq", 0},
      {kFrq2R, "ChrsMod2RFrq", "Frequency of the LFO", 28, -128, 60, -14, 0, 1, p, 626, 49, "M2RFrq", 0},
      {kSizeL, "ChrsSizeL", "Left size", 8, 0, 512, 6, 0, 1, p, 239, 34, "SizeL", 0},
      {kSizeR, "ChrsSizeR", "Right size", 8, 0, 512, 6, 0, 1, p, 239, 96, "SizeR", 0},
      {kChannelMode, "ChrsChnMode",
       "Channel mode for chorus. Left uses left channel settings for both channels.", 8, 0, 7, 0, 0, 25, p, 626, 2,
       "Chn", 34},
      {kDry, "ChrsDry", "Chorus gain amount", 75, -1502, 1502, 1000, 0, 23, p, 266, 2, "Dry", 34},
      {kInputAmount, "Chorus In Amt", "Input amount of effect", 75, 0, 1502, 1000, 0, 23, p, 420, 119, "Input Vol",
       36},
  };
  DeclareParamRows(rows, std::size(rows));
  for (const TEffectParamRow& r : rows) {
    if (!IsParamIndex(r.Index)) continue;
    TParamDescriptor& d = Descriptor(r.Index);
    if (r.Index >= kFrq1L && r.Index <= kFrq2R)
      DeclareParamFloat(r.Kind, d, r.Name, r.Flags, r.Default, r.Min, r.Max, r.Min, r.Max, 0.1f, 0, r.Description);
    else if (r.Index == kSizeL || r.Index == kSizeR)
      DeclareParamStepped(r.Kind, d, r.Name, r.Flags, r.Default, r.Min, r.Max, 0.1f, r.Description);
    // The LFO knobs are drawn in the second style.
    if (r.Index >= kAmp1L && r.Index <= kFrq2R) d.StyleIndex = 2;
  }
  LoadDefaults();
}

void TChorusX::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount || !IsParamIndex(index)) return;
  TQARNChorus& c = *Chorus;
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

bool TChorusX::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  return ChannelModeDisplay(type, number, value, text, kChannelMode);
}

}  // namespace FXChorusX
