#pragma once
// "Keltrid V 1.02": the phase-distortion card on the synthesizer layer's
// two-oscillator level. Before each oscillator reads its wave, the
// oscillator's own phase (in cycles) passes through three sine stages,
// w := w * sin(2 pi w) * k, whose depths k follow the envelopes and LFOs once
// per millisecond. The phase wraps at W = MaxPhase x (1 + m) by whole
// multiples of Q = PhaseDiff x (1 + m); both are held at 0.001 or above, so a
// modulation at or below -1 (or a step longer than Q) can neither stop the
// wrap nor let the phase grow without bound. The oscillators do not modulate
// each other.
//
// The bent phases can run far steeper than the plain one, so the waves they
// read would sound partials well past half the rate, folded back between the
// harmonics: the stages run at twice the rate, and each chain's three depths
// are held by one factor so that the fastest partial stays within the band
// (synthesis/PhaseStageLimit.h).
//
// The card places every block of its layers at its own indices (the
// modulator block 106-135 sits inside the envelope extras), renders each
// voice pass by pass at the pass's offset in the block, and draws its random
// patches from its own generator.
//
// Threads: as the layer.

#include <array>
#include <cstdint>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/TwoOscFMShared.h"
#include "cards/voices/XSPOscLevels.h"
#include "synthesis/PhaseStageLimit.h"

namespace KeltridA {

// The voice: the layer's two-oscillator voice with the card's phases.
class TKeltridVoice : public xsp::TXSPVoice<2> {
 public:
  void NoteOn(TVoiceNoteStart& note) override {
    xsp::TXSPVoice<2>::NoteOn(note);
    OscPhase = {0.0, 0.0};
    for (stagelimit::TTwiceRate& t : Twice) t.Reset();
  }
  std::array<double, 2> OscPhase{}, OscPhaseStep{};  // cycles, cycles per sample
  std::array<double, 6> ModulatorDepth{};             // 1.1, 1.2, 1.3, 2.1, 2.2, 2.3
  std::array<double, 2> Gain{}, Pan{};                // G1, G2 and the pans of the last update
  double WrapAt = 1.0, WrapBy = 1.0;                  // W and Q of the last update
  std::array<stagelimit::TTwiceRate, 2> Twice;        // each oscillator's bent wave back to the rate
};

class TKeltridA : public twooscfm::TTwoOscFMCard<TKeltridA, TKeltridVoice> {
 public:
  static constexpr int32_t kParamCount = 1665;
  static constexpr TCardIdentity kIdentity{
      .Unit = "KeltridA", .ClassName = "KeltridA.TSynthCardInstrument", .Kind = TCardKind::Instrument,
      .DisplayName = "Keltrid V 1.02", .SecondName = "Keltrid",
      .Description = "Alternative FM algorithm - use the random button on the parameters editor to create distorted "
                     "instruments with this.",
      .HelpContext = 4107, .UniqueId = "Kl2z", .ParamCount = kParamCount, .EditorWidth = 800, .EditorHeight = 591, .BandLimited = true};

  // The card's own parameters.
  static constexpr int32_t kOscBlock = 25;
  static constexpr int32_t kModAmt = 106;      // 106-111: Mod1.1, Mod2.1, Mod1.2, Mod2.2, Mod1.3, Mod2.3
  static constexpr int32_t kModEnv1 = 112;     // 112-114 chain 1 env 1, 115-117 chain 1 env 2
  static constexpr int32_t kMod2Env1 = 118;    // 118-120 chain 2 env 1, 121-123 chain 2 env 2
  static constexpr int32_t kModLfo = 124;      // 124-129: Mod1LFO1, Mod2LFO1, Mod1LFO2, ...
  static constexpr int32_t kAbs1 = 130, kAbs2 = 131, kLfoAbs1 = 132, kLfoAbs2 = 133;
  static constexpr int32_t kMaxPhase = 134, kPhaseDiff = 135;
  static constexpr int32_t kScale1 = 143, kRoot1 = 144, kScale2 = 145, kRoot2 = 146;
  static constexpr int32_t kKeyToFM = 735, kFMAmt = 736, kVModX1 = 744, kVModX2 = 745;
  static constexpr int32_t kMarp = 809, kSeq64 = 1296;
  // Single-precision pi and two pi, the limits of MaxPhase and PhaseDiff.
  static constexpr double kPi = 3.1415927410125732, kTwoPi = 6.2831854820251465;
  static constexpr double kMinWrap = 0.001;

  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TKeltridA();

  // ---- parameters ----
  void AssignParamIndices() override;
  bool DeclareCardParams() override;
  void ResetParamGroup(int32_t group) override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  void GenerateRandomPatch(TRandomizerSettings& settings) override;

  // ---- render ----
  void ProcessAudio() override;
  void UpdateVoice(TDSPSynthVoice& voice) override;
  // One phase step and its wrap: at or above w the phase drops by whole
  // multiples of q until it is below w (w and q held at kMinWrap or above).
  static double AdvancePhase(double phase, double step, double w, double q);
  // The three sine stages of one chain.
  static double DistortPhase(double w, const double* k, bool absolute);
  // The FM index factor of a key: 1 + (key - 60) / 60 x KeyToFM.
  double KeyFactor(int32_t key) const { return 1.0 + (key - 60) / 60.0 * KeyToFM; }

  // ---- working values (read by the render) ----
  std::array<std::array<double, 3>, 2> ModAmt{}, ModEnv1{}, ModEnv2{}, ModLfo{};  // [chain][stage]
  std::array<bool, 2> ModAbs{true, true}, LfoAbs{true, true};
  double MaxPhase = 1.0, PhaseDiff = 1.0, KeyToFM = -0.25, FMAmt = 1.0;

  // ---- editor data ----
  void CreateSPGUIBackground() override;
  void BuildSPGuiControls() override;

 private:
  friend twooscfm::TTwoOscFMCard<TKeltridA, TKeltridVoice>;
  void CardParamChanged(int32_t index);
  void RenderFMVoice(TKeltridVoice& v, int32_t pass);
};

}  // namespace KeltridA
