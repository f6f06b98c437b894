/*
 * Extends the one-oscillator card to two oscillators purely by resetting the inherited layout
 * fields, with its own identity and factory.
 */
#pragma once
// "DAVudav2": the template ladder's two-oscillator rung (parameters 10..103), the first
// one whose own handler holds the card lock.

#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/InstrTemplate1Osc.h"
#include "cards/voices/PooledCardMaker.h"

namespace InstrTemplate2OSC {

class TInstrTemplate2OSC : public TIdentifiedCard<TInstrTemplate2OSC, InstrTemplate1Osc::TInstrTemplate1Osc> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrTemplate2OSC", .ClassName = "InstrTemplate2OSC.TSCInstr2Osc", .Kind = TCardKind::Instrument, .DisplayName = "DAVudav2",
      .Description = "Subtractive Synthesis using multiple Oscillators , 2 Filters , Wave Shaping ,Pitch Glide and two Envelopes . Modulation and routing options are included . ",
      .ParamCount = 104,
      .EditorWidth = templateladder::kEditorWidth, .EditorHeight = templateladder::kEditorHeight};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context) { return MakePooledCard<TInstrTemplate2OSC>(context); }
  // The base constructor has already set one oscillator and first index 4, so these assignments
  // must replace all three fields. Starting at 10, the table ends at 103, which ParamCount 104 has
  // to match.
  TInstrTemplate2OSC() {
    Oscs = 2;
    FirstIndex = 10;
    LevelNumber = 2;
  }
};

}  // namespace InstrTemplate2OSC
