#pragma once
// TMonoSynthVEBase: the mono-synth base for cards whose volume envelope has
// parameters of its own (54-60: attack, hold, decay, sustain, release, speed
// and curve) and a "Volume Envelope" page. Its volume release no longer
// follows the modulation envelope's release.
//
// Threads: as TMonoSynthModBase.

#include <cstdint>
#include <string>
#include <vector>

#include "cards/voices/MonoSynthBase.h"
#include "plugin/ParamRow.h"

enum TMonoVEParam : int32_t {
  kVeAttack = 54, kVeHold, kVeDecay, kVeSustain, kVeRelease, kVeSpeed, kVeCurve,
  kVeFirstCardParam = 61,
};

class TMonoSynthVEBase : public TMonoSynthModBase {
 public:
  TMonoSynthVEBase();
  const char* ClassName() const override { return "TMonoSynthVEBase"; }

  void AddLevelPages(TEffectEditorLayout& layout) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;

  // How the FM cards' random patches start: the style (0 none, 1 mild, 2
  // wild) from the entry or the FM style, the section kind, then both
  // envelopes randomized or reset. Returns the style.
  int32_t StartFMRandomProfile(TRandomProfile& p);

  int32_t VolEnvPage = -1;

  // The card's oscillator pages ("Oscillator1" ..), OscillatorPageCount of
  // them, added after the level's pages.
  void CreatePages(TEffectEditorLayout& layout) override;
  int32_t OscillatorPageCount = 0;
  std::vector<int32_t> OscPages;
  // Page k of them; -1 before the pages are made.
  int32_t OscPage(int32_t k) const {
    return k >= 0 && static_cast<size_t>(k) < OscPages.size() ? OscPages[static_cast<size_t>(k)] : -1;
  }
  // Oscillator k's rows ("Osc<k+1>Coarse", "..Fine", "..Wave", "..Amp",
  // "..Bank") on its page.
  struct TOscillatorRows {
    int32_t Coarse, Fine, Wave, Amp, Bank;
    int32_t WaveDefault, AmpDefault;
    const char* WaveDescription;
  };
  void DeclareOscillatorRows(int32_t k, const TOscillatorRows& rows);
  // The oscillators declared so; with any, a random patch randomizes both
  // envelopes, then each oscillator.
  std::vector<TOscillatorRows> Oscillators;
  void ApplyRandomProfile(TRandomProfile& profile) override;
  // A wave bank selector at (x, y) of page.
  static TParamRow WaveBankRow(int32_t index, const char* name, int32_t page, int32_t x, int32_t y);
  // ArrangePages for a card whose LFO page's bottom row sits under its
  // column: the editor grows by the taller row of pages (kLfoTallPage), and
  // the first oscillator page, oscWidth wide, goes under "Main". Returns it.
  TEditorPanel ArrangeTallRowUnderMain(TEffectEditorLayout& layout, int32_t oscWidth);
  // The bottom row of pages: the volume envelope's at (left, top), the
  // modulation envelope's right of it up to the LFO page's right edge.
  void ArrangeEnvelopeRow(TEffectEditorLayout& layout, int32_t left, int32_t top, int32_t height);
};
