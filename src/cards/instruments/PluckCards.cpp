/*
 * Carries the settings of one plucked string from a card's parameters to its voices, and builds
 * the parameter rows that hold them. StringOf is the one way from a voice to its string:
 * SeedStrings and ApplyStringParam both go through it and skip voices that yield null.
 * ApplyStringParam reads the card's current value itself, so it must run after the parameter has
 * been stored, and its result tells the caller whether the index was handled here.
 */
#include "cards/instruments/PluckCards.h"

#include "base/NumberHelpers.h"
#include "plugin/ParamRow.h"

namespace pluck {

namespace {
// The single-precision 0.001 widened to double, so 990 becomes just over 0.99 and 1000 just over
// 1.
constexpr double k001 = 0.0010000000474974513;
}

// Only 1 selects the second string; any other number gives the first. The cast finds the voice's
// real type, and a voice of another type gives null, which callers must test.
TDSPPluckedString* StringOf(TVoiceBase& voice, int32_t string) {
  if (string == 1) {
    auto* v = dynamic_cast<TDSPMonoPluckVoice2*>(&voice);
    return v ? &v->PluckString2 : nullptr;
  }
  auto* v = dynamic_cast<TDSPMonoPluckVoice*>(&voice);
  return v ? &v->PluckString : nullptr;
}

// Numbers the strings 2 * index + s + 1, so no two strings of a card share a number: voice 0 gets
// 1 and 2, voice 3 gets 7 and 8. A voice without a second string just leaves its number unused.
void SeedStrings(TVoiceBase& voice, std::string_view unit, int32_t rackId, int32_t index) {
  for (int32_t s = 0; s < 2; ++s)
    if (TDSPPluckedString* string = StringOf(voice, s))
      string->SeedNoise(monocard::CardSeed(unit, rackId, static_cast<uint64_t>(2 * index + s) + 1));
}

bool ApplyStringParam(TMonoSynthModBase& card, const TStringParams& p, int32_t string, int32_t index) {
  const int32_t v = card.GetParamInt(index);
  if (index == p.Bank) {
    card.SetBankOnVoices([string](TVoiceBase& x) -> TDSPOscillator* {
      TDSPPluckedString* s = StringOf(x, string);
      return s ? &s->Exciter : nullptr;
    }, v);
    return true;
  }
  // Coarse, Fine and Detune are refused here and left to the caller. The closing else of the loop
  // relies on this test: what reaches it can only be Frq.
  if (index != p.Wave && index != p.Amp && index != p.Chance && index != p.WaveLen && index != p.Frq) return false;
  // The line length is given in samples at 44100 Hz and scaled to the running rate, so 256 becomes
  // 512 at 88200 Hz. A rate not yet set counts as 44100.
  const int32_t rate = card.Context->SampleRate > 0 ? card.Context->SampleRate : 44100;
  for (auto& voice : card.Voices) {
    TDSPPluckedString* s = StringOf(*voice, string);
    if (!s) continue;
    if (index == p.Wave) s->Exciter.SetWave(card.GetParamInt(index));
    else if (index == p.Amp) s->StringGain = card.GetParamInt(index) * k001;
    else if (index == p.Chance) s->Damping = card.GetParamInt(index) * k001;
    else if (index == p.WaveLen) s->RequestedLength = RoundToInt(card.GetParamInt(index) * (rate / 44100.0));
    else s->Exciter.SetFrequency(NoteToFreq(card.GetParamInt(index) * 0.1) * 10);
  }
  return true;
}

void DeclareString(TMonoSynthModBase& card, const TStringParams& p, const std::string& n, int32_t page) {
  // The knobs in a row, the wave's list above them; each name after the string's prefix.
  const int32_t y = 36;
  const TParamRow rows[] = {
      {.Index = p.Coarse, .Name = "Coarse", .Description = "Coarse tuning in semitones", .Kind = TParamKind::Number,
       .Unit = TParamUnit::Semitones, .Min = -60, .Max = 60, .Default = 0,
       .Control = kControlKnob, .Panel = page, .X = 44, .Y = y, .Caption = "Crs"},
      {.Index = p.Fine, .Name = "Fine", .Description = "Fine tune in cents", .Kind = TParamKind::Number,
       .Unit = TParamUnit::Cents, .Min = -100, .Max = 100, .Default = 0,
       .Control = kControlKnob, .Panel = page, .X = 84, .Y = y, .Caption = "Fine"},
      {.Index = p.Wave, .Name = "Wave", .Description = "Selects which Waveform to generate.",
       .Kind = TParamKind::XspWaveform, .Unit = TParamUnit::Choice, .Min = 0, .Max = 255, .Default = kWaveNoise,
       .Control = kControlValueList, .Panel = page, .X = 74, .Y = 3, .Caption = ""},
      {.Index = p.Amp, .Name = "Amp", .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille,
       .Min = -2000, .Max = 2000, .Default = 1000, .Control = kControlKnob, .Panel = page, .X = 4, .Y = y, .Caption = "Amp"},
      {.Index = p.Detune, .Name = "Detune", .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille,
       .Min = -1000, .Max = 1000, .Default = 0, .Control = kControlKnob, .Panel = page, .X = 204, .Y = y, .Caption = "DTune"},
      {.Index = p.Chance, .Name = "Chance", .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille,
       .Min = 0, .Max = 1000, .Default = 990, .Control = kControlKnob, .Panel = page, .X = 124, .Y = y, .Caption = "Chance"},
      {.Index = p.WaveLen, .Name = "WaveLen", .Kind = TParamKind::Number, .Min = 8, .Max = 1500, .Default = 256,
       .Control = kControlKnob, .Panel = page, .X = 164, .Y = y, .Caption = "Len"},
      {.Index = p.Frq, .Name = "Frq", .Kind = TParamKind::Number, .Min = -330, .Max = 1280, .Default = 120,
       .Control = kControlKnob, .Panel = page, .X = 244, .Y = y, .Caption = "Frq*"},
  };
  // Each row is copied because its Name is pointed at a string that lives for one pass only; the
  // table keeps the bare names.
  for (TParamRow r : rows) {
    const std::string name = n + r.Name;
    r.Name = name.c_str();
    DeclareParamRow(card.Descriptor(r.Index), r);
  }
}

}  // namespace pluck
