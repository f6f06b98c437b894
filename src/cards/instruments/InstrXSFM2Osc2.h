#pragma once
// "DIRURedud": an FM card on the two-oscillator rung. Each voice keeps one
// carrier phase; three modulators, all reading oscillator 2's wave, bend it in
// one of four routings ("FM Route"), and oscillator 1's wave read at the bent
// phase is the voice's mono signal, through the amplitude-to-envelope stage.
// Phases are in cycles; a table wave's are scaled to its length.

#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/InstrTemplate2OSC.h"
#include "cards/voices/PooledCardMaker.h"

namespace InstrXSFM2Osc2 {

class TInstrXSFM2Osc2 : public TIdentifiedCard<TInstrXSFM2Osc2, InstrTemplate2OSC::TInstrTemplate2OSC> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrXSFM2Osc2", .ClassName = "InstrXSFM2Osc2.TSynthCardInstrument", .Kind = TCardKind::Instrument,
      .DisplayName = "DIRURedud", .Description = "Experimental FM type synthesis ...", .HelpContext = 1322,
      .UniqueId = "2Ofm", .ParamCount = 118,
      .EditorWidth = templateladder::kEditorWidth, .EditorHeight = templateladder::kEditorHeight, .BandLimited = true};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context) {
    return MakePooledCard<TInstrXSFM2Osc2>(context);
  }
  TInstrXSFM2Osc2() {
    Thin.On = true;
    Thin.ExperimentalFm = true;
    OutputTrim = 0.4;  // a chord at full velocity went past full scale
  }
};

}  // namespace InstrXSFM2Osc2
