/*
 * Builds an organ-like sound by summing Count separately tuned oscillators per voice, and supplies
 * the editor layout and a command menu that sets all oscillators at once. CtrlChanged sorts each
 * parameter by its index: tunings are kept on the card, while waves, banks and amplitudes go
 * straight to the oscillators of the voices. ProcessAudio adds the card's tunings to the voice
 * pitch for each block. The menu commands work by setting parameter values.
 */
#include "cards/instruments/MonoOrgan.h"

#include <algorithm>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "dsp/ValueNames.h"

namespace {
constexpr double k001 = 0.0010000000474974513;

// Gives null for a null pointer or another voice type, so callers test the result.
TDSPMonoSynthVoiceXOsc* OrganVoice(TVoiceBase* v) { return dynamic_cast<TDSPMonoSynthVoiceXOsc*>(v); }

// Coarse and fine per oscillator of the stock tunings; rows 10-19 double rows 0-9 a few cents away.
constexpr int32_t kStock[3][20][2] = {
    {{0, 0}, {0, -8}, {0, 7}, {0, -18}, {0, 24}, {7, -12}, {7, -17}, {12, 0}, {12, -16}, {12, 20},
     {0, 1}, {0, -9}, {0, 9}, {0, -19}, {0, 26}, {7, -14}, {7, -19}, {12, 2}, {12, -18}, {12, 22}},
    {{0, 0}, {0, -10}, {0, 9}, {12, 0}, {12, -7}, {12, 12}, {24, 0}, {24, -4}, {24, 6}, {36, 0},
     {0, 1}, {0, -12}, {0, 11}, {12, 1}, {12, -9}, {12, 14}, {24, 1}, {24, -5}, {24, 7}, {36, -1}},
    {{0, 18}, {0, -20}, {7, 9}, {7, -4}, {12, -7}, {12, 6}, {19, -18}, {19, 20}, {24, 6}, {24, -8},
     {0, 19}, {0, -21}, {7, 19}, {7, -14}, {12, -17}, {12, 16}, {19, -19}, {19, 10}, {24, 16}, {24, -18}},
};
constexpr int32_t kLogicalCoarse[9] = {0, 7, 12, 19, 24, -5, -12, -17, -24};

// Spreads evenly around zero: a RandomUnit of 0.75 with an amount of 50 gives (1.5 - 1) * 50 = 25.
int32_t RandomSpread(double amount) { return RoundToInt((2 * RandomUnit() - 1) * amount); }
}  // namespace

TMonoOrganCard::TMonoOrganCard(int32_t oscillators) : Count(oscillators) {
  OscillatorPageCount = Count;
  // Sized once for the card's lifetime; CtrlChanged and ProcessAudio index it by oscillator
  // without a range check.
  Tuning.assign(static_cast<size_t>(Count), 0.0);
  for (int32_t k = 0; k < Count; ++k) WavePairs.emplace_back(WaveParam(k), BankParam(k));
}

std::pair<int32_t, int32_t> TMonoOrganCard::StockTuning(TTuning tuning, int32_t k) {
  const int32_t row = tuning == kClassic ? 0 : tuning == kClassic2 ? 1 : 2;
  // Oscillators past the twentieth repeat the last row. For example, kClassic with k = 5 gives 7
  // semitones and -12 cents.
  const auto& e = kStock[row][std::clamp(k, 0, 19)];
  return {e[0], e[1]};
}

void TMonoOrganCard::ArrangePages(TEffectEditorLayout& l) {
  TMonoSynthModBase::ArrangePages(l);
  TEditorPanel& container = l.Panels.at(static_cast<size_t>(PageContainer));
  container.Height = 471;
  const TEditorPanel main = l.Panel(MainPage);
  int32_t top = main.Bottom() + 2;
  // Five pages to a row, each placed from the one before it, so the loop must run in order. Page 5
  // starts the second row: it returns to the main page's left edge, 2 px below page 4.
  for (int32_t k = 0; k < Count; ++k) {
    const int32_t col = k % 5;
    if (col == 0 && k > 0) top = l.Panel(OscPages[static_cast<size_t>(k - 1)]).Bottom() + 2;
    const int32_t left = col == 0 ? main.Left : l.Panel(OscPages[static_cast<size_t>(k - 1)]).Right() + 2;
    l.SetPanelRect(OscPages[static_cast<size_t>(k)], left, top, 138, 92);
  }
  const TEditorPanel first = l.Panel(OscPages.front());
  const TEditorPanel last = l.Panel(OscPages.back());
  ArrangeFilterAndLfo(l, first.Left + 2, last.Bottom() + 2, 92, 506);
  const TEditorPanel filter = l.Panel(FilterPage);
  ArrangeEnvelopeRow(l, filter.Left, filter.Bottom() + 2, 90);
  const TEditorPanel ve = l.Panel(VolEnvPage);
  // More oscillator rows than the standard four: the container grows to hold the pages below them.
  TEditorPanel& box = l.Panels.at(static_cast<size_t>(PageContainer));
  // Only ever grows the container, so a card with few oscillators keeps the height set above.
  box.Height = std::max(box.Height, ve.Bottom() + 2 - box.Top);
  // The selector stays inside the 444-px main page, right of the key column
  // and above the bottom row's "EXF".
  l.Selectors.push_back({"Cmd", MainPage, 384, 56, {}, {}, {}, [this] { return BuildCommandMenu(); }});
}

void TMonoOrganCard::DeclareParams() {
  TMonoSynthVEBase::DeclareParams();
  // The oscillator rows and the envelope group are declared together or not at all.
  if (!IsParamIndex(EnvCont().XNN)) return;
  for (int32_t k = 0; k < Count; ++k)
    DeclareOscillatorRows(k, {.Coarse = CoarseParam(k), .Fine = FineParam(k), .Wave = WaveParam(k), .Amp = AmpParam(k),
                              .Bank = BankParam(k), .WaveDefault = kWaveSineComputed, .AmpDefault = 200,
                              .WaveDescription = ""});
  DeclareEnvContGroup(EnvCont());
}

std::unique_ptr<TVoiceBase> TMonoOrganCard::CreateVoice(int16_t) {
  auto v = std::make_unique<TDSPMonoSynthVoiceXOsc>();
  v->SetOscillatorCount(Count);
  return v;
}

void TMonoOrganCard::CtrlChanged(int32_t index) {
  TMonoSynthVEBase::CtrlChanged(index);
  if (index < kVeFirstCardParam || !IsParamIndex(index)) return;
  // The group has to be tried before the index arithmetic below, which would otherwise read its
  // indices as oscillator or bank parameters.
  if (ApplyEnvContGroup(EnvCont(), index)) return;
  const int32_t v = GetParamInt(index);
  if (index >= BankParam(0) && index < BankParam(Count)) {
    const size_t k = static_cast<size_t>(index - BankParam(0));
    // Each oscillator swaps its wave under the audio lock itself: no lock across the loop.
    SetBankOnVoices([k](TVoiceBase& x) -> TDSPOscillator* {
      // Null tells the caller that this voice has no oscillator k.
      auto* o = OrganVoice(&x);
      return o && k < static_cast<size_t>(o->OscCount) ? o->Oscillators[k].get() : nullptr;
    }, v);
    return;
  }
  if (index >= BankParam(0)) return;
  // The oscillator parameters lie in equal blocks, so the quotient is the oscillator and the
  // remainder the parameter within its block. This holds only below BankParam(0), hence the return
  // above.
  const int32_t k = (index - kVeFirstCardParam) / kParamsPerOsc, r = (index - kVeFirstCardParam) % kParamsPerOsc;
  if (r == kOscCoarse || r == kOscFine) {
    // Either knob recomputes the sum from both: coarse 7 and fine -12 give 6.88 semitones.
    // Sounding notes follow, because the render reads this value in every block.
    Tuning[static_cast<size_t>(k)] = GetParamInt(FineParam(k)) * 0.01 + GetParamInt(CoarseParam(k));
    return;
  }
  // Goes to the whole pool, not just sounding voices, so that a voice started later already has
  // the setting.
  for (auto& p : Voices) {
    auto* x = OrganVoice(p.get());
    if (!x || k >= x->OscCount) continue;
    TDSPOscillator& o = *x->Oscillators[static_cast<size_t>(k)];
    if (r == kOscWave) o.SetWave(v);
    else o.SetAmplitude(v * k001);
  }
}

void TMonoOrganCard::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  RenderVoices<TDSPMonoSynthVoiceXOsc>([this](TDSPMonoSynthVoiceXOsc& v) {
    UpdateModEnvelope(v);
    double* sum = Scratch(0);
    double* one = Scratch(1);
    const int32_t n = std::min(Count, v.OscCount);
    for (int32_t k = 0; k < n; ++k) {
      TDSPOscillator& o = *v.Oscillators[static_cast<size_t>(k)];
      // The limit applies to the sum, so a voice pitch of 110 with a tuning of 24 plays at 120.
      o.SetPitch(std::clamp(VoicePitch + Tuning[static_cast<size_t>(k)], 0.0, 120.0));
      // The first oscillator overwrites the sum buffer, which therefore needs no clearing; the
      // others render aside and are mixed in.
      o.ProcessBuffer(k == 0 ? sum : one);
      if (k > 0) MixBlock(one, sum);
    }
    return sum;
  });
}

// ---- the "Cmd" menu -----------------------------------------------------------------------

void TMonoOrganCard::SetAmplitudes(int32_t value) {
  // In thousandths, as CtrlChanged expects: 200 becomes an amplitude of 0.2.
  for (int32_t k = 0; k < Count; ++k) SetParamValue(AmpParam(k), value);
}

void TMonoOrganCard::ApplyTuning(TTuning t) {
  for (int32_t k = 0; k < Count; ++k) {
    const int32_t c = CoarseParam(k), f = FineParam(k);
    switch (t) {
      case kResetTuning:
        SetParamValue(c, 0);
        SetParamValue(f, 0);
        break;
      case kClassic: case kClassic2: case kAlternative: {
        const auto [coarse, fine] = StockTuning(t, k);
        SetParamValue(c, coarse);
        SetParamValue(f, fine);
        break;
      }
      // This case and the next leave the coarse tuning as it is, so a chord already set up is only
      // detuned.
      case kRandomFineFine: SetParamValue(f, RandomSpread(50)); break;
      case kRandomFineCoarse: SetParamValue(f, RandomSpread(100)); break;
      // The wider of the two full random tunings, up to 36 semitones and 100 cents either way,
      // against 24 and 50 for kRandomCoarse.
      case kRandomFine:
        SetParamValue(c, RandomSpread(36));
        SetParamValue(f, RandomSpread(100));
        break;
      case kRandomCoarse:
        SetParamValue(c, RandomSpread(24));
        SetParamValue(f, RandomSpread(50));
        break;
      case kLogicalRandom:
        // A RandomUnit of 0.5 picks entry 4, two octaves up. Because of the rounding, the first
        // and last entries cover half as wide a span of RandomUnit as the others.
        SetParamValue(c, kLogicalCoarse[std::clamp(RoundToInt(8 * RandomUnit()), 0, 8)]);
        SetParamValue(f, RandomSpread(25));
        break;
    }
  }
}

void TMonoOrganCard::SetAllWaves(int32_t bank, int32_t wave) {
  for (int32_t k = 0; k < Count; ++k) {
    // The bank goes first, so that the wave number is set with its bank already in place.
    SetParamValue(BankParam(k), bank);
    SetParamValue(WaveParam(k), wave);
  }
}

TMenuModel TMonoOrganCard::BuildCommandMenu() {
  TMenuModel m;
  for (int32_t a : {200, 500, 1000}) {
    const std::string caption = a == 200 ? "0.2" : a == 500 ? "0.5" : "1.0";
    m.Add("Reset Osc Amplitudes - " + caption, [this, a] { SetAmplitudes(a); });
  }
  m.AddSeparator();
  // The position in this list is cast to TTuning below, so the captions must keep the order of
  // that enum.
  static const char* const kTunings[] = {"Reset Osc Tuning",         "Classic Tuning",
                                         "Classic2 Tuning",          "Alternative Tuning",
                                         "Random Fine Tuning - Fine", "Random Fine Tuning - Coarse",
                                         "Random Tuning - Fine",     "Random Tuning - Coarse",
                                         "Logical Random Tuning"};
  for (int32_t t = 0; t <= kLogicalRandom; ++t)
    m.Add(kTunings[t], [this, t] { ApplyTuning(static_cast<TTuning>(t)); });
  m.AddSeparator();
  static const char* const kBanks[] = {"Reset Wave", "Instr1", "Instr2", "Perc", "FX"};
  for (int32_t bank = 0; bank < 5; ++bank) {
    TMenuModel sub;
    const int32_t last = bank == 1 ? 120 : 119;
    for (int32_t wave = 0; wave <= last; ++wave) {
      const std::string name = valuenames::WaveformName(bank, wave);
      // Unnamed waves are left out, but each entry captures its own wave number, so gaps do not
      // shift the later ones.
      if (name.empty()) continue;
      // Bank and wave are captured by value because the entry runs after these loops have ended;
      // the card itself must outlive the menu.
      sub.Add(name, [this, bank, wave] { SetAllWaves(bank, wave); });
    }
    m.AddSub(kBanks[bank], std::move(sub));
  }
  return m;
}
