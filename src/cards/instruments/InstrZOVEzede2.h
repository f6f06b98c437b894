#pragma once
// "ZOVEzede2": the two-oscillator rung with the amplitude-to-envelope output
// stage ("Amp->Env1/2" over the raw envelope levels through the "Env1DB" and
// "Env2DB" curves, times the voice's own gain) and six reserved parameters.

#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/InstrTemplate2OSC.h"
#include "cards/voices/PooledCardMaker.h"

namespace InstrZOVEzede2 {

class TInstrZOVEzede2 : public TIdentifiedCard<TInstrZOVEzede2, InstrTemplate2OSC::TInstrTemplate2OSC> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrZOVEzede2", .ClassName = "InstrZOVEzede2.TZOVEzede2", .Kind = TCardKind::Instrument, .DisplayName = "ZOVEzede2",
      .Description = "Subtractive Synthesis using multiple Oscillators , 2 Filters , Wave Shaping ,Pitch Glide and two Envelopes . Modulation and routing options are included . ",
      .HelpContext = 1263, .UniqueId = "XSp2", .ParamCount = 114,
      .EditorWidth = templateladder::kEditorWidth, .EditorHeight = templateladder::kEditorHeight};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context) { return MakePooledCard<TInstrZOVEzede2>(context); }
  TInstrZOVEzede2() {
    Thin.On = true;
    Thin.RawLevels = true;
    Thin.ControllerOffsets = false;
  }
};

}  // namespace InstrZOVEzede2
