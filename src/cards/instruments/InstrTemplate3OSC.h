/*
 * Extends the two-oscillator card to three by resetting inherited fields, and supplies its own
 * identity and factory.
 */
#pragma once
// "DEDuzir3": the template ladder's three-oscillator rung (parameters 10..124).

#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/InstrTemplate2OSC.h"
#include "cards/voices/PooledCardMaker.h"

namespace InstrTemplate3OSC {

class TInstrTemplate3OSC : public TIdentifiedCard<TInstrTemplate3OSC, InstrTemplate2OSC::TInstrTemplate2OSC> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrTemplate3OSC", .ClassName = "InstrTemplate3OSC.TSCInstr3Osc", .Kind = TCardKind::Instrument, .DisplayName = "DEDuzir3",
      .Description = "Subtractive Synthesis using multiple Oscillators , 2 Filters , Wave Shaping ,Pitch Glide and two Envelopes . Modulation and routing options are included . ",
      .ParamCount = 125,
      .EditorWidth = templateladder::kEditorWidth, .EditorHeight = templateladder::kEditorHeight};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context) { return MakePooledCard<TInstrTemplate3OSC>(context); }
  // Runs after the one- and two-oscillator constructors and overrides their values. FirstIndex
  // repeats the inherited 10; the last index, 124, must stay one below ParamCount. Cards derived
  // from this one start from these settings.
  TInstrTemplate3OSC() {
    Oscs = 3;
    FirstIndex = 10;
    LevelNumber = 3;
  }
};

}  // namespace InstrTemplate3OSC
