#pragma once
// "VaviRorav": a one-oscillator card on the synthesizer layer with a
// threshold clipper in every voice, between the first stages (shaper and
// filter 1) and filter 2: a sample above the maximum becomes the maximum
// replacement, one below the minimum the minimum replacement (thresholds and
// replacements are fader positions, 1000 = 1.0, sign kept). It keeps the key
// scaling of the numbered cards but no wave bank, VModX, oscillator
// envelopes, Marp or 64-step sequencers.
//
// Threads: as the layer.

#include <cstdint>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/voices/XSPOscLevels.h"

namespace instrXSPSynthDist1 {

class TInstrXSPSynthDist1 : public TIdentifiedCard<TInstrXSPSynthDist1, xsp1osc::TXSPOneOscLevel>,
                            public TXSPDrawnEditor {
 public:
  static constexpr int32_t kDistortion = 85, kMin = 86, kMinRst = 87, kMax = 88, kMaxRst = 89;
  static constexpr int32_t kScaleTune = 97, kRootKey = 98, kChain = 343, kChainPair = 683;
  static constexpr int32_t kParamCount = 685, kSecondParamCount = 87;
  static constexpr TCardIdentity kIdentity{
      .Unit = "instrXSPSynthDist1", .ClassName = "instrXSPSynthDist1.TXROVizer1", .Kind = TCardKind::Instrument,
      .DisplayName = "VaviRorav", .Description = "Synthesizer with threshold clipping distortion per voice",
      .HelpContext = 1320, .UniqueId = "FuZZ", .ParamCount = kParamCount, .EditorWidth = 800, .EditorHeight = 591};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TInstrXSPSynthDist1();

  void AssignParamIndices() override;
  bool DeclareCardParams() override;
  void CtrlChanged(int32_t index) override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  void ProcessAudio() override;
  void UpdateVoice(TDSPSynthVoice& voice) override;
  // The clipper's five controls and the key scaling on the oscillator's page.
  void AddEditorItems(std::vector<TEditorItem>& items) override;

  // The clipper on one side's pass, in place.
  void Clip(double* x, int32_t n) const;

  bool ClipOn = true;
  double Min = -1.0, MinRst = -1.0, Max = 1.0, MaxRst = 1.0;

 private:
  double P = 0.5;  // the right gain of the voice being updated
};

}  // namespace instrXSPSynthDist1
