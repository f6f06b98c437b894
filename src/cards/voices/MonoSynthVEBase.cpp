/*
 * Gives the mono-synth family a volume envelope of its own, a set of oscillator pages in one
 * common layout, and random patches covering both. The pages have to be added first, because the
 * parameter rows carry the panel indices stored at that point. Later parameter changes are written
 * straight into the envelope of each voice. The oscillator rows a card declares are also
 * remembered here, and the random patch walks that list to find which parameters to change.
 */
#include "cards/voices/MonoSynthVEBase.h"

#include <cmath>

#include "base/NumberHelpers.h"
#include "plugin/ParamRandomizers.h"
#include "plugin/ParamRow.h"

TMonoSynthVEBase::TMonoSynthVEBase() { SeparateVolumeEnvelope = true; }

void TMonoSynthVEBase::AddLevelPages(TEffectEditorLayout& layout) {
  VolEnvPage = layout.AddPanel("Volume Envelope", PageContainer);
}

// OscillatorPageCount has to be set before this runs. Page numbers count from 0 in code but from 1
// in the titles, so OscPage(0) is "Oscillator1". Clearing first keeps a second call from leaving
// old panel indices in front.
void TMonoSynthVEBase::CreatePages(TEffectEditorLayout& layout) {
  OscPages.clear();
  for (int32_t k = 0; k < OscillatorPageCount; ++k)
    OscPages.push_back(layout.AddPanel("Oscillator" + std::to_string(k + 1), PageContainer));
}

// Each call adds 108 - 92 = 16 to the layout height, so call it once per layout. The new height
// goes in before the base arranges its pages, and the first oscillator page can only be placed
// afterwards, since it hangs 2 below the main page. The returned rectangle lets a card place
// further pages beside it.
TEditorPanel TMonoSynthVEBase::ArrangeTallRowUnderMain(TEffectEditorLayout& l, int32_t oscWidth) {
  l.Height += kLfoTallPage - 92;
  l.Panels[0].Height = l.Height;
  TMonoSynthModBase::ArrangePages(l);
  const TEditorPanel main = l.Panel(MainPage);
  l.SetPanelRect(OscPage(0), main.Left, main.Bottom() + 2, oscWidth, kLfoTallPage);
  return l.Panel(OscPage(0));
}

// The LFO page must already be placed, as its right edge decides how wide the modulation envelope
// becomes. With left 0 and an LFO page ending at 500, the volume envelope ends at 244 and the
// other starts at 246 with width 500 - 244 - 2 = 254.
void TMonoSynthVEBase::ArrangeEnvelopeRow(TEffectEditorLayout& l, int32_t left, int32_t top, int32_t height) {
  l.SetPanelRect(VolEnvPage, left, top, 244, height);
  const TEditorPanel ve = l.Panel(VolEnvPage);
  l.SetPanelRect(ModEnvPage, ve.Right() + 2, ve.Top, l.Panel(LfoPage).Right() - ve.Right() - 2, height);
}

TParamRow TMonoSynthVEBase::WaveBankRow(int32_t index, const char* name, int32_t page, int32_t x, int32_t y) {
  return {.Index = index, .Name = name, .Description = "Osc wavebank select.", .Kind = TParamKind::InstrumentClass,
          .Unit = TParamUnit::Choice, .Min = 0, .Max = 256, .Default = 0, .Control = kControlValueList, .Panel = page, .X = x, .Y = y,
          .Caption = ""};
}

void TMonoSynthVEBase::DeclareOscillatorRows(int32_t k, const TOscillatorRows& o) {
  // Slots are addressed by k, so declaring the same oscillator again replaces its entry instead of
  // adding a second one for the random patch to visit.
  if (Oscillators.size() <= static_cast<size_t>(k)) Oscillators.resize(static_cast<size_t>(k) + 1);
  Oscillators[static_cast<size_t>(k)] = o;
  const std::string n = "Osc" + std::to_string(k + 1);
  // These strings are named locals because the rows below take their c_str() pointers, which must
  // stay valid until DeclareParamRows has run.
  const std::string coarse = n + "Coarse", fine = n + "Fine", wave = n + "Wave", amp = n + "Amp", bank = n + "Bank";
  const int32_t page = OscPage(k);
  const TParamRow rows[] = {
      {.Index = o.Coarse, .Name = coarse.c_str(), .Description = "Coarse tuning in semitones",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Semitones, .Min = -60, .Max = 60, .Default = 0, .Control = kControlKnob,
       .Panel = page, .X = 46, .Y = 50, .Caption = "Crs"},
      {.Index = o.Fine, .Name = fine.c_str(), .Description = "Fine tune in cents", .Kind = TParamKind::Number,
       .Unit = TParamUnit::Cents, .Min = -100, .Max = 100, .Default = 0, .Control = kControlKnob, .Panel = page, .X = 88,
       .Y = 50, .Caption = "Fine"},
      {.Index = o.Wave, .Name = wave.c_str(), .Description = o.WaveDescription, .Kind = TParamKind::XspWaveform,
       .Unit = TParamUnit::Choice, .Min = 0, .Max = 255, .Default = o.WaveDefault, .Control = kControlValueList, .Panel = page,
       .X = 74, .Y = 2, .Caption = ""},
      {.Index = o.Amp, .Name = amp.c_str(), .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille,
       .Min = -2000, .Max = 2000, .Default = o.AmpDefault, .Control = kControlKnob, .Panel = page, .X = 4, .Y = 50,
       .Caption = "Amp"},
      WaveBankRow(o.Bank, bank.c_str(), page, 74, 19),
  };
  DeclareParamRows(*this, rows);
}

void TMonoSynthVEBase::DeclareParams() {
  TMonoSynthModBase::DeclareParams();
  // The group's last index stands for the whole group: a card whose parameter range stops short of
  // it gets no volume envelope rows at all.
  if (!IsParamIndex(kVeCurve)) return;
  // Times are in timecents, where 0 is one second and 1200 more doubles it: 12000 is 1024 seconds
  // and -13160 about half a millisecond.
  const TParamRow rows[] = {
      {.Index = kVeAttack, .Name = "VolEnvAttack", .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
       .Min = -13160, .Max = 12000, .Default = RoundMsToTimecents(3), .Control = kControlKnob, .Panel = VolEnvPage, .X = 6,
       .Y = 36, .Caption = "A"},
      {.Index = kVeHold, .Name = "VolEnvHold", .Kind = TParamKind::Timecents, .Unit = TParamUnit::None, .Min = -13160,
       .Max = 12000, .Default = RoundMsToTimecents(0), .Control = kControlKnob, .Panel = VolEnvPage, .X = 46, .Y = 36,
       .Caption = "H"},
      {.Index = kVeDecay, .Name = "VolEnvDecay", .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
       .Min = -13160, .Max = 12000, .Default = RoundMsToTimecents(1000), .Control = kControlKnob, .Panel = VolEnvPage, .X = 86,
       .Y = 36, .Caption = "D"},
      {.Index = kVeSustain, .Name = "VolEnvSustain", .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps,
       .Min = 0, .Max = 127, .Default = 127, .Control = kControlKnob, .Panel = VolEnvPage, .X = 126, .Y = 36, .Caption = "S"},
      {.Index = kVeRelease, .Name = "VolEnvRelease", .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
       .Min = -13160, .Max = 12000, .Default = RoundMsToTimecents(256), .Control = kControlKnob, .Panel = VolEnvPage, .X = 166,
       .Y = 36, .Caption = "R"},
      {.Index = kVeSpeed, .Name = "VolEnvSpeed", .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = 0,
       .Max = 1502, .Default = 1000, .Control = kControlKnob, .Panel = VolEnvPage, .X = 206, .Y = 36, .Caption = "Spd"},
      {.Index = kVeCurve, .Name = "VolEnvCrv", .Description = "Selects envelope curve amount - linear is no curve",
       .Kind = TParamKind::Number, .Unit = TParamUnit::None, .Min = 0, .Max = 10, .Default = 1, .Control = kControlValueList,
       .Panel = VolEnvPage, .X = 132, .Y = 3, .Caption = "Crv", .Options = kTextLeftMiddle},
  };
  DeclareParamRows(*this, rows);
}

void TMonoSynthVEBase::CtrlChanged(int32_t index) {
  TMonoSynthModBase::CtrlChanged(index);
  if (index < kVeAttack || index > kVeCurve) return;
  // Every pool voice is updated, sounding or not, so a note started later finds the current
  // settings.
  for (auto& p : Voices) {
    auto* v = dynamic_cast<TDSPMonoSynthVoice*>(p.get());
    if (!v) continue;
    const int32_t x = GetParamInt(index);
    TEnvStages& e = v->AmpEnv;
    switch (index) {
      case kVeAttack: e.Stage(1).SetLength(RoundTimecentsToMs(static_cast<float>(x))); break;
      case kVeHold: e.Stage(2).SetLength(RoundTimecentsToMs(static_cast<float>(x))); break;
      case kVeDecay: e.Stage(3).SetLength(RoundTimecentsToMs(static_cast<float>(x))); break;
      // Sustain is a level, not a length: 127 steps scale to 1.0 and 64 to about 0.504.
      case kVeSustain: e.SetLevelScale(x * 0.007874016f); break;
      case kVeRelease: e.Stage(5).SetLength(RoundTimecentsToMs(static_cast<float>(x))); break;
      // The factor is 0.001 in single precision, so the default 1000 becomes fader position 1.0.
      // The gain is kept on the voice, outside the envelope's stages.
      case kVeSpeed: v->AmpEnvScale = static_cast<float>(FaderToGain(x * 0.0010000000474974513)); break;
      case kVeCurve: e.SetStageMode(x); break;
      default: break;
    }
    e.Recalculate();
  }
}

bool TMonoSynthVEBase::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = 0;
  double v = 0;
  if (LookupControllerParam(type, number, value, index, v) && index == kVeCurve) {
    // Rounds to the nearest curve, since a plain cast would turn 2.999 into curve 2.
    text = EnvCurveName(static_cast<int32_t>(std::nearbyint(v)));
    return true;
  }
  return TMonoSynthModBase::GetParamDisplay(type, number, value, text);
}

// With no oscillator declared nothing changes, envelopes included. Note the argument order of
// RandomizeEnvelopeOf: release comes before sustain, unlike the order of the parameters.
void TMonoSynthVEBase::ApplyRandomProfile(TRandomProfile& p) {
  if (Oscillators.empty()) return;
  RandomizeEnvelopeOf(p, p.ModEnvKind, kMsModEnvAttack, kMsModEnvDecay, kMsModEnvRelease, kMsModEnvSustain);
  RandomizeEnvelopeOf(p, p.VolEnvKind, kVeAttack, kVeDecay, kVeRelease, kVeSustain);
  for (const TOscillatorRows& o : Oscillators)
    RandomizeOscillator(*this, o.Amp, -1, o.Fine, o.Coarse, o.Bank, o.Wave, p.Settings, 0);
}

// Returns the FM style chosen for the card: 1, 2, or 0 for none. Entries 0 and 2 give 2, entries 1
// and 3 give 1, and others follow FMStyle. A preset of type 38, for instance, arrives with FMStyle
// 0 and returns 1.
int32_t TMonoSynthVEBase::StartFMRandomProfile(TRandomProfile& p) {
  int32_t s = 0;
  // Stays true outside entries 0 to 3, so those requests always take the randomizing branch.
  bool e = true;
  if (p.Entry == 0 || p.Entry == 2) {
    s = 2;
    e = RandomUnit() < 0.5;
  } else if (p.Entry == 1 || p.Entry == 3) {
    s = 1;
    e = RandomUnit() < 0.5;
  } else {
    s = p.FMStyle == 0 ? 1 : p.FMStyle == 1 ? 2 : 0;
  }
  if (s != 0) {
    // Draws 0 and 1 select 12 and 13, draws 2 and 3 both select 14, and any other leaves
    // SectionKind as requested. This precedes the envelopes, which are handed the same profile.
    const int32_t r = RandomInt(7);
    if (r == 0) p.Settings.SectionKind = 12;
    else if (r == 1) p.Settings.SectionKind = 13;
    else if (r == 2 || r == 3) p.Settings.SectionKind = 14;
  }
  if (e) {
    RandomizeEnvelopeOf(p, p.VolEnvKind, kVeAttack, kVeDecay, kVeRelease, kVeSustain);
    RandomizeEnvelopeOf(p, p.ModEnvKind, kMsModEnvAttack, kMsModEnvDecay, kMsModEnvRelease, kMsModEnvSustain);
  } else {
    // A kind of -1 leaves that envelope's present settings alone instead of resetting them.
    if (p.VolEnvKind != -1)
      for (int32_t i : {kVeAttack, kVeDecay, kVeSustain, kVeRelease}) ResetParam(i);
    if (p.ModEnvKind != -1)
      for (int32_t i : {kMsModEnvAttack, kMsModEnvDecay, kMsModEnvSustain, kMsModEnvRelease}) ResetParam(i);
  }
  return s;
}
