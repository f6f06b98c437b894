#pragma once
// "Brunox": a four-operator FM card on the synthesizer layer's two-oscillator
// level. Oscillator 1 is the carrier; three modulators read oscillator 2's
// wave (without its amplitude) at phases taken from the carrier's own phase,
// so they run at the carrier's frequency, and "FM Route" chains them one of
// four ways (4: no modulation). Each modulator's index follows the two
// amplitude envelopes and a static depth scaled by oscillator 2's amplitude,
// times the FM amount and its key tracking, once per millisecond; modulator
// k also follows the card's modulation envelope k + 2 (the voice-modulation
// blocks 3-5, which the level runs beside the two oscillators' envelopes).
//
// Oscillator 2's pitch settings do not change the sound; its pan places the
// carrier. "OSC1 Pan" and the oscillator-to-envelope gains are declared and
// stored but have no part in the sound. The carrier phase (cycles) stays in
// 0..1 after every sample, also for steps of a cycle or more.
//
// A bank change on the audio thread is handed to the GUI thread, which swaps
// every voice's oscillator under the audio lock between blocks; the waveform
// controls are refreshed there too.
//
// Threads: as the layer.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/TwoOscFMShared.h"
#include "cards/voices/XSPOscLevels.h"
#include "synthesis/FMIndexLimit.h"

namespace Brunox {

class TBrunoxVoice : public xsp::TXSPVoice<2> {
 public:
  void NoteOn(TVoiceNoteStart& note) override;
  double Phase = 0.0, PhaseStep = 0.0;  // the carrier's, cycles and cycles per sample
  double G1 = 0.0, G2 = 0.0, Pan2 = 0.5;
  // Ramps of the left and right carrier gains and the three indices: current and ramp start.
  std::array<double, 5> Ramp{}, RampFrom{};
  // Modulation envelopes 3-5 on the three indices: 1 - depth + scale x envelope.
  std::array<double, 3> ModEnvFactor{1.0, 1.0, 1.0};
  fmlimit::TSpeakingHold Hold;  // the held indices' further hold near the top
};

class TBrunox : public twooscfm::TTwoOscFMCard<TBrunox, TBrunoxVoice> {
 public:
  static constexpr int32_t kParamCount = 1692;
  static constexpr int32_t kRoute = 104, kModDepth = 105, kModEnv1 = 108, kModEnv2 = 111;
  static constexpr int32_t kScale1 = 123, kRoot1 = 124, kScale2 = 125, kRoot2 = 126;
  static constexpr int32_t kBank1 = 712, kBank2 = 713, kKeyToFM = 717, kFMAmt = 718, kVModX1 = 726, kVModX2 = 727;
  static constexpr int32_t kReservedFirst = 728, kOscEnv23 = 759, kVModBlocks = 761, kMarp = 836, kSeq64 = 1323;
  static constexpr int32_t kNamesPost = 23076, kBankPost = 23077;
  static constexpr TCardIdentity kIdentity{
      .Unit = "Brunox", .ClassName = "Brunox.TSynthCardInstrument", .Kind = TCardKind::Instrument,
      .DisplayName = "Brunox", .SecondName = "Brunox", .Description = "Experimental FM type synthesis.",
      .HelpContext = 1322, .UniqueId = "Brnx", .ParamCount = kParamCount, .EditorWidth = 800, .EditorHeight = 591, .BandLimited = true};

  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TBrunox();
  ~TBrunox() override;

  // ---- parameters ----
  void AssignParamIndices() override;
  bool DeclareCardParams() override;
  void ResetParamGroup(int32_t group) override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  void GenerateRandomPatch(TRandomizerSettings& settings) override;
  std::string ParamValueText(int32_t index, double value) const override;
  // The waveform name of 29 (30) by the bank of 712 (713); "Undefined!" for any other index.
  std::string WaveformText(int32_t index, int32_t value) const;
  bool WaveNamesPending() const { return WaveNames_.load(); }

  // ---- render ----
  void ProcessAudio() override;
  void UpdateVoice(TDSPSynthVoice& voice) override;
  // The carrier phase of one sample for route r, phase phi and indices x1..x3,
  // with w the modulators' wave (oscillator 2 without amplitude).
  template <class TWave>
  static double CarrierPhase(int32_t route, double phi, double x1, double x2, double x3, TWave&& w) {
    switch (route) {
      case 0: return phi + x1 * w(phi + x2 * w(phi + x3 * w(phi)));
      case 1: return phi + x1 * w(phi + x3 * w(phi) + x2 * w(phi));
      case 2: return phi + x3 * w(phi) + x2 * w(phi) + x1 * w(phi);
      case 3: return phi + x2 * w(phi + x3 * w(phi)) + x1 * w(phi);
      default: return phi;
    }
  }
  // One carrier step: the phase less its whole cycles, in 0..1.
  static double AdvancePhase(double phase, double step);

  // ---- working values ----
  int32_t Route = 0;
  std::array<double, 3> Depth{}, EnvAmt1{}, EnvAmt2{};
  double KeyToFM = -0.25, FMAmt = 1.0;

  // ---- editor data ----
  void CreateSPGUIBackground() override;
  void BuildSPGuiControls() override;

 private:
  friend twooscfm::TTwoOscFMCard<TBrunox, TBrunoxVoice>;
  void CardParamChanged(int32_t index);
  void RenderFMVoice(TBrunoxVoice& v, int32_t pass);
  void ApplyBank(int32_t n);
  void OnBankPost(const TPostBackRecord* record);
  void OnNamesPost(const TPostBackRecord* record);
  std::atomic<bool> WaveNames_{false}, NamesPostQueued_{false}, BankPostQueued_{false};
  std::atomic<uint32_t> PendingBanks_{0};
};

}  // namespace Brunox
