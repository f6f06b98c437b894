#pragma once
// "VUZErizu3": the three-oscillator rung with the amplitude-to-envelope output
// stage over the envelope outputs; the pitch depths of LFO 1 and 2 take the
// controller offsets.

#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/InstrTemplate3OSC.h"
#include "cards/voices/PooledCardMaker.h"

namespace InstrVUZErizu3 {

class TInstrVUZErizu3 : public TIdentifiedCard<TInstrVUZErizu3, InstrTemplate3OSC::TInstrTemplate3OSC> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrVUZErizu3", .ClassName = "InstrVUZErizu3.TVUZErizu3", .Kind = TCardKind::Instrument, .DisplayName = "VUZErizu3",
      .Description = "Subtractive Synthesis using multiple Oscillators , 2 Filters , Wave Shaping ,Pitch Glide and two Envelopes . Modulation and routing options are included . ",
      .HelpContext = 1263, .UniqueId = "Xsp3", .ParamCount = 135,
      .EditorWidth = templateladder::kEditorWidth, .EditorHeight = templateladder::kEditorHeight};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context) { return MakePooledCard<TInstrVUZErizu3>(context); }
  TInstrVUZErizu3() {
    Thin.On = true;
    Thin.RawLevels = false;
    Thin.ControllerOffsets = true;
    OutputTrim = 1.2;  // a held note at velocity 100 sat just below -40 dBFS
    OutputKnee = true;
  }
};

}  // namespace InstrVUZErizu3
