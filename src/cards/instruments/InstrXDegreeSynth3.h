#pragma once
// "REDazoz": the unit-circle card, the three-oscillator numbered card with
// oscillator 1 turned into an angle each sample: its cosine and sine offset
// the phases of oscillators 2 and 3 (sorvane::TSorvaneCore::RenderUnitCircle).
// Five parameters of its own set the offset's depth, its key tracking, the
// mode (which also makes oscillator 1 audible in modes 2 and 3) and the cross
// terms between oscillators 2 and 3.
//
// Threads: as the layer.

#include <cstdint>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/Sorvane.h"

namespace InstrXDegreeSynth3 {

class TInstrXDegreeSynth3 : public TIdentifiedCard<TInstrXDegreeSynth3, sorvane::TSorvaneCore> {
 public:
  static constexpr int32_t kKeyToUC = 724, kUCMode = 725, kUCAmt = 726, kUC2To3 = 727, kUC3To2 = 728;
  static constexpr int32_t kSecondParamCount = 129;
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrXDegreeSynth3", .ClassName = "InstrXDegreeSynth3.TVUZErizu3", .Kind = TCardKind::Instrument,
      .DisplayName = "REDazoz",
      .Description = "The output of osc1 is mapped to it's x,y co-ordinates in the unit circle, and the results are "
                     "used as the phases for Osc2 and Osc3. Use the osc-amt parameters to control the sound.",
      .HelpContext = 1321, .UniqueId = "UCsY", .ParamCount = sorvane::TLayout(3, true).ParamCount(),
      .EditorWidth = sorvane::kEditorWidth, .EditorHeight = sorvane::kEditorHeight};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrXDegreeSynth3();

  bool DeclareCardParams() override;
  void CtrlChanged(int32_t index) override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  // The unit-circle controls on oscillator 1's page, after the family's.
  void AddEditorItems(std::vector<TEditorItem>& items) override;
  double UnitCircleAmount() const { return UCAmount; }
  int32_t UnitCircleMode() const { return UCMode; }
};

}  // namespace InstrXDegreeSynth3
