#pragma once
// "RUVEZorud6": the six-oscillator rung with a 6 x 6 routing matrix through
// which every oscillator phase-modulates every oscillator (itself included)
// sample by sample, linear amounts -10..10; only oscillator 1 is heard,
// through the amplitude-to-envelope output stage and the voice's own gain.

#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/InstrTemplate6OSC.h"
#include "cards/voices/PooledCardMaker.h"

namespace InstrRUVEZorud6 {

class TInstrRUVEZorud6 : public TIdentifiedCard<TInstrRUVEZorud6, InstrTemplate6OSC::TInstrTemplate6OSC> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrRUVEZorud6", .ClassName = "InstrRUVEZorud6.TRUVEZorud6", .Kind = TCardKind::Instrument,
      .DisplayName = "RUVEZorud6",
      .Description = "Six oscillators that are routable as modulators into each other , with all standard synth "
                     "stuff as well . This synth is perfect for big FM bass sounds . Only Osc1 is heard .",
      .HelpContext = 1310, .UniqueId = "SFm6", .ParamCount = 228,
      .EditorWidth = templateladder::kEditorWidth, .EditorHeight = templateladder::kEditorHeight};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context) { return MakePooledCard<TInstrRUVEZorud6>(context); }
  TInstrRUVEZorud6() {
    Thin.On = true;
    Thin.Routed = true;
    // Only oscillator 1 is heard: a held note sat near -50 dBFS at the base's trim.
    OutputTrim = 4.5;
    OutputKnee = true;
  }
};

}  // namespace InstrRUVEZorud6
