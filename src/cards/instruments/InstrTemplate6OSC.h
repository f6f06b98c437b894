/*
 * Extends the three-oscillator card to six by resetting inherited fields, adding a lower output
 * trim and its own identity and factory.
 */
#pragma once
// "VOROzize6": the template ladder's six-oscillator rung (parameters 10..187).

#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/InstrTemplate3OSC.h"
#include "cards/voices/PooledCardMaker.h"

namespace InstrTemplate6OSC {

class TInstrTemplate6OSC : public TIdentifiedCard<TInstrTemplate6OSC, InstrTemplate3OSC::TInstrTemplate3OSC> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrTemplate6OSC", .ClassName = "InstrTemplate6OSC.TSCInstr6Osc", .Kind = TCardKind::Instrument, .DisplayName = "VOROzize6",
      .Description = "Subtractive Synthesis using multiple Oscillators , 2 Filters , Wave Shaping ,Pitch Glide and two Envelopes . Modulation and routing options are included . ",
      .ParamCount = 188,
      .EditorWidth = templateladder::kEditorWidth, .EditorHeight = templateladder::kEditorHeight};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context) { return MakePooledCard<TInstrTemplate6OSC>(context); }
  // Runs last in the chain of rung constructors, so its values replace theirs. The highest index,
  // 187, must stay one below ParamCount. A derived card inherits the trim too and has to set its
  // own if its level differs.
  TInstrTemplate6OSC() {
    Oscs = 6;
    FirstIndex = 10;
    LevelNumber = 6;
    OutputTrim = 0.22;  // six oscillators at full level: a chord went far past full scale
  }
};

}  // namespace InstrTemplate6OSC
