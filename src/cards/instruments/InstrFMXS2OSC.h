#pragma once
// "RIDUVazed2": an FM card on the two-oscillator rung that bends each
// oscillator's own running phase through three sine stages whose depths follow
// both envelopes and the three LFOs, then renders the oscillator at the bent
// phase; "MaxPhase" and "PhaseDiff" set where the phase is pulled back and by
// how much.

#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/InstrTemplate2OSC.h"
#include "cards/voices/PooledCardMaker.h"

namespace InstrFMXS2OSC {

class TInstrFMXS2OSC : public TIdentifiedCard<TInstrFMXS2OSC, InstrTemplate2OSC::TInstrTemplate2OSC> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrFMXS2OSC", .ClassName = "InstrFMXS2OSC.TSynthCardInstrument", .Kind = TCardKind::Instrument,
      .DisplayName = "RIDUVazed2",
      .Description = "Alternative FM algorhythm - use the random button on the parameters editor to create "
                     "distorted instruments with this .",
      .HelpContext = 1323, .UniqueId = "XsF2", .ParamCount = 138,
      .EditorWidth = templateladder::kEditorWidth, .EditorHeight = templateladder::kEditorHeight, .BandLimited = true};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context) {
    return MakePooledCard<TInstrFMXS2OSC>(context);
  }
  TInstrFMXS2OSC() {
    Thin.On = true;
    Thin.AlternativeFm = true;
    OutputDcBlock = true;  // the bent phases read the wave unevenly: an offset
    // With its depths held a held note sat near -43 dBFS; the knee holds a
    // full-velocity chord's attack, where the voices start in phase, below
    // full scale.
    OutputTrim = 2.5;
    OutputKnee = true;
  }
};

}  // namespace InstrFMXS2OSC
