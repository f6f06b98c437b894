#include "cards/instruments/PluckCards.h"

#include "base/NumberHelpers.h"

namespace pluck {

namespace {
constexpr double k001 = 0.0010000000474974513;
}

TDSPPluckedString* StringOf(TVoiceBase& voice, int32_t string) {
  if (string == 1) {
    auto* v = dynamic_cast<TDSPMonoPluckVoice2*>(&voice);
    return v ? &v->PluckString2 : nullptr;
  }
  auto* v = dynamic_cast<TDSPMonoPluckVoice*>(&voice);
  return v ? &v->PluckString : nullptr;
}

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
  if (index != p.Wave && index != p.Amp && index != p.Chance && index != p.WaveLen && index != p.Frq) return false;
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
  auto d = [&card](int32_t i) -> TParamDescriptor& { return card.Descriptor(i); };
  DeclareParam(8, d(p.Coarse), n + "Coarse", 0, 0, -60, 60, "Coarse tuning in semitones");
  DeclareParam(8, d(p.Fine), n + "Fine", 0, 0, -100, 100, "Fine tune in cents");
  DeclareParam(108, d(p.Wave), n + "Wave", 0, kWaveNoise, 0, 255, "Selects which Waveform to generate.");
  DeclareParam(83, d(p.Amp), n + "Amp", 0, 1000, -2000, 2000, "");
  DeclareParam(83, d(p.Detune), n + "Detune", 0, 0, -1000, 1000, "");
  DeclareParam(83, d(p.Chance), n + "Chance", 0, 990, 0, 1000, "");
  DeclareParam(8, d(p.WaveLen), n + "WaveLen", 0, 256, 8, 1500, "");
  DeclareParam(8, d(p.Frq), n + "Frq", 0, 120, -330, 1280, "");
  const struct {
    int32_t Index;
    const char* Caption;
  } kKnobs[] = {{p.Amp, "Amp"},     {p.Coarse, "Crs"},  {p.Fine, "Fine"},   {p.Chance, "Chance"},
                {p.WaveLen, "Len"}, {p.Detune, "DTune"}, {p.Frq, "Frq*"}};
  for (int32_t i = 0; i < 7; ++i) PlaceControl(d(kKnobs[i].Index), 1, page, 4 + 40 * i, 36, 1, kKnobs[i].Caption, 0);
  PlaceControl(d(p.Wave), 25, page, 74, 3, 1, "", 0);
}

}  // namespace pluck
