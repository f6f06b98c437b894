#pragma once
// "ROVizer1": the template ladder's one-oscillator rung. Its 77-parameter
// table starts at index 4 ("Gain" in place of "Bypass"). It plays oscillator 1
// through the ladder's render, the second oscillator absent.

#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/TemplateLadderCore.h"
#include "cards/voices/PooledCardMaker.h"

namespace InstrTemplate1Osc {

class TInstrTemplate1Osc : public TIdentifiedCard<TInstrTemplate1Osc, templateladder::TTemplateSynthCore> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrTemplate1Osc", .ClassName = "InstrTemplate1Osc.TSCInstr1Osc", .Kind = TCardKind::Instrument,
      .DisplayName = "ROVizer1",
      .Description = "Subtractive Synthesis using one Oscillator , 2 Filters , Wave Shaping ,Pitch Glide and two Envelopes . Modulation and routing options are included . ",
      .ParamCount = 77,
      .EditorWidth = templateladder::kEditorWidth, .EditorHeight = templateladder::kEditorHeight};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context) { return MakePooledCard<TInstrTemplate1Osc>(context); }
  TInstrTemplate1Osc() {
    Oscs = 1;
    FirstIndex = 4;
    LevelNumber = 1;
  }
};

}  // namespace InstrTemplate1Osc
