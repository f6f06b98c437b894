#pragma once
// "VAZOzevo6": the six-oscillator rung with the amplitude-to-envelope output
// stage over the envelope outputs.

#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/InstrTemplate6OSC.h"
#include "cards/voices/PooledCardMaker.h"

namespace InstrVAZOzevo6 {

class TInstrVAZOzevo6 : public TIdentifiedCard<TInstrVAZOzevo6, InstrTemplate6OSC::TInstrTemplate6OSC> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrVAZOzevo6", .ClassName = "InstrVAZOzevo6.TVAZOzevo6", .Kind = TCardKind::Instrument, .DisplayName = "VAZOzevo6",
      .Description = "Subtractive Synthesis using multiple Oscillators , 2 Filters , Wave Shaping ,Pitch Glide and two Envelopes . Modulation and routing options are included . ",
      .HelpContext = 1263, .UniqueId = "Xsp6", .ParamCount = 198,
      .EditorWidth = templateladder::kEditorWidth, .EditorHeight = templateladder::kEditorHeight};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context) { return MakePooledCard<TInstrVAZOzevo6>(context); }
  TInstrVAZOzevo6() {
    Thin.On = true;
    Thin.RawLevels = false;
    Thin.ControllerOffsets = false;
    OutputTrim = 0.7;  // the base card's trim was set for that card's level alone
    OutputKnee = true;
  }
};

}  // namespace InstrVAZOzevo6
