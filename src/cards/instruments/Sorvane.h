#pragma once
// "Sorvane1", "Sorvane2", "Sorvane3", "Sorvane6": the numbered subtractive
// cards on the synthesizer layer's oscillator levels (one, two, three and six
// oscillators). Each places every block of its layers in its own parameter
// list (the formulas below give the first index of each block from the
// oscillator count N), adds per oscillator a key scaling (ScaleTune pivots
// the pitch on note 60, RootKey is where note 60 sounds), a sampled-wave bank
// and the base of the amplitude's voice modulation, and renders its voices
// block by block: one voice update per millisecond (amplitude, pan and pitch
// of each oscillator from the LFOs, envelopes, oscillator envelopes and the
// modulation sums), then per pass the envelopes, the oscillators, the filters
// and the mix into the block at the pass's offset, so blocks of several
// milliseconds sound as 1-ms blocks do.
//
// A bank change made on the audio thread (automation, the MIDI queue) is
// handed to the GUI thread, which swaps every voice's oscillator under the
// audio lock between blocks; the waveform controls are refreshed there too.
//
// Threads: as the layer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "cards/base/CardIdentity.h"
#include "cards/voices/XSPOscLevels.h"

namespace sorvane {

constexpr int32_t kEditorWidth = 800, kEditorHeight = 591;

// The family's block layout for N oscillators.
struct TLayout {
  // The unit-circle card keeps five parameters of its own before "XFade",
  // places no oscillator-envelope entries 0-1 and has one 64-step sequencer.
  // The routable FM card keeps its 36 matrix cells behind the envelopes'
  // amplitude depths and four FM settings behind the chain's last pair; it
  // too places no oscillator-envelope entries 0-1 and has one 64-step sequencer.
  explicit constexpr TLayout(int32_t n, bool unitCircle = false, bool routableFm = false)
      : N(n), UnitCircle(unitCircle), RoutableFm(routableFm) {}
  int32_t N;
  bool UnitCircle;
  bool RoutableFm;
  constexpr int32_t MatrixGap() const { return RoutableFm ? 36 : 0; }
  constexpr int32_t FmGap() const { return RoutableFm ? 4 : 0; }
  constexpr int32_t OscBlock() const { return 25; }
  constexpr int32_t Filter1() const { return 25 + 6 * N; }
  constexpr int32_t Filter2() const { return Filter1() + 10; }
  constexpr int32_t Lfo() const { return Filter2() + 10; }
  constexpr int32_t PmMethod() const { return Lfo() + 16; }
  constexpr int32_t ModBlock() const { return PmMethod() + 1; }
  constexpr int32_t EnvExtras() const { return ModBlock() + 15 * N; }
  // Envelope extra i (0 "Amp->Env1" .. 8 envelope 2's scale-to).
  constexpr int32_t EnvExtra(int32_t i) const { return EnvExtras() + i + (i >= 2 ? MatrixGap() : 0); }
  constexpr int32_t FmMatrix() const { return RoutableFm ? EnvExtras() + 2 : -1; }
  constexpr int32_t ScaleTune() const { return EnvExtras() + 9 + MatrixGap(); }
  constexpr int32_t LfoExtras() const { return ScaleTune() + 2 * N; }
  constexpr int32_t FilterPages() const { return LfoExtras() + 15; }
  constexpr int32_t ShaperPage() const { return FilterPages() + 20; }
  constexpr int32_t Matrix() const { return ShaperPage() + 4; }
  constexpr int32_t Seq() const { return Matrix() + 67; }
  constexpr int32_t Chain() const { return Seq() + 138; }
  constexpr int32_t EnvSpeeds() const { return Chain() + 292; }
  constexpr int32_t SeqExtras() const { return EnvSpeeds() + 2; }
  constexpr int32_t ChainTail() const { return Chain() + 314; }
  constexpr int32_t KeyVel() const { return ChainTail() + 23; }
  constexpr int32_t UnitCircleParams() const { return UnitCircle ? KeyVel() + 3 : -1; }
  constexpr int32_t Own() const { return UnitCircle ? 5 : 0; }
  constexpr int32_t XFade() const { return N > 1 ? KeyVel() + 3 + Own() : -1; }
  constexpr int32_t WaveBank() const { return KeyVel() + (N > 1 ? 4 : 3) + Own(); }
  constexpr int32_t Role101() const { return WaveBank() + N; }
  constexpr int32_t FmSettings() const { return RoutableFm ? Role101() + 3 : -1; }
  constexpr int32_t Options() const { return Role101() + 3 + FmGap(); }  // roles 102-108, F of the conversions
  constexpr bool NoOscEnv01() const { return UnitCircle || RoutableFm; }
  constexpr int32_t OscEnv01() const { return NoOscEnv01() ? -1 : Options() + 7; }
  constexpr int32_t VModX() const { return Options() + (NoOscEnv01() ? 7 : 9); }
  constexpr int32_t OscEnv23() const {
    return RoutableFm ? 883 : UnitCircle ? 776 : N == 1 ? 722 : N == 2 ? 747 : N == 3 ? 771 : 844;
  }
  constexpr int32_t VModBlocks() const { return OscEnv23() + 2; }
  constexpr int32_t Marp() const { return VModBlocks() + 15 * N; }
  constexpr int32_t Seq64() const { return Marp() + 487; }
  constexpr int32_t Seq64Count() const { return NoOscEnv01() ? 1 : N == 6 ? 4 : N; }
  constexpr int32_t ParamCount() const { return Seq64() + 369 * Seq64Count(); }
};

// Where a subtractive card keeps the parameters its modulation targets name.
struct TTargetPlaces {
  int32_t Oscs, OscBlock, Scale, Filter1, Filter1R, Filter2, Filter2R, Lfo, ShaperR, Seq;
  int32_t Env1ScaleTo, Env2ScaleTo, Env2Delay, EnvSpeeds, XFade;
};
// Registers the subtractive cards' targets in their order: "Tune", each
// oscillator's pitch, pan, amount and scale, the filters' pages, the
// shapers, the LFOs, the step sequencers, the envelopes and "XFade".
void AddSubtractiveTargets(TSynthCardXSPSynth& card, const TTargetPlaces& p);
// The effect chain of a subtractive card: slots 0-291 from first, 292-314
// from first + 314 (behind what the card keeps between), 315-316 from lastPair.
void MapSubtractiveChain(TInstrumentCardBase& card, int32_t first, int32_t lastPair);

// The family's body; each card is this class with its count and identity.
class TSorvaneCore : public xsp6osc::TXSPSixOscLevel, public TXSPDrawnEditor {
 public:
  static constexpr int32_t kNamesPost = 23074, kBankPost = 23075;
  explicit TSorvaneCore(int32_t oscillators, bool unitCircle = false, bool routableFm = false);
  ~TSorvaneCore() override;

  // ---- parameters ----
  void AssignParamIndices() override;
  bool DeclareCardParams() override;
  void CtrlChanged(int32_t index) override;
  void ResetParamGroup(int32_t group) override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  std::string ParamValueText(int32_t index, double value) const override;
  void GenerateRandomPatch(TRandomizerSettings& settings) override;
  // Each oscillator's "Scale", "RootKey", "Bank" and "VMod+" on its page.
  void AddEditorItems(std::vector<TEditorItem>& items) override;
  // The waveform name of a waveform parameter by its oscillator's bank;
  // "Undefined!" for any other index.
  std::string WaveformText(int32_t index, int32_t value) const;
  int32_t WaveParam(int32_t n) const { return OscField(n, 2); }
  int32_t ScaleParam(int32_t n) const { return L.ScaleTune() + 2 * (n - 1); }
  int32_t RootParam(int32_t n) const { return ScaleParam(n) + 1; }
  int32_t BankParam(int32_t n) const { return L.WaveBank() + n - 1; }
  int32_t VModXParam(int32_t n) const { return L.VModX() + n - 1; }

  // ---- render ----
  void ProcessAudio() override;
  void UpdateVoice(TDSPSynthVoice& voice) override;
  // An angle in degrees less its whole turns (counted from the angle rounded
  // to a whole degree, toward zero); 0 for a value that is no number.
  static double ReduceDegrees(double a);
  // Waveform controls waiting for a refresh (set by a bank change).
  bool WaveNamesPending() const { return WaveNames_.load(); }

  const TLayout L;

 protected:
  // A card's own oscillator pass of a six-oscillator voice; false: the family's.
  virtual bool RenderOwnPass(xsp::TXSPVoice<6>& v, int32_t pass) {
    (void)v;
    (void)pass;
    return false;
  }
  // The levels and pans of the voice being updated (its last control update).
  std::array<double, xsp::kMaxOscs> A{}, P{};

 private:
  template <int32_t N>
  void Render();
  template <int32_t N>
  void Update(xsp::TXSPVoice<N>& v);
  template <int32_t N>
  void RenderOscillators(xsp::TXSPVoice<N>& v, int32_t pass);
  // The unit-circle card's pass: oscillator 1's level-scaled output as an
  // angle whose cosine and sine offset the phases of oscillators 2 and 3.
  void RenderUnitCircle(xsp::TXSPVoice<3>& v, int32_t pass);

 protected:
  // The unit-circle settings (the card's five parameters).
  double UCAmount = 1.0, KeyToUC = 0.0, UC3To2 = 0.0, UC2To3 = 0.0;
  int32_t UCMode = 0;

 private:
  void ApplyBank(int32_t n);
  void OnBankPost(const TPostBackRecord* record);
  void OnNamesPost(const TPostBackRecord* record);
  std::atomic<bool> WaveNames_{false}, NamesPostQueued_{false}, BankPostQueued_{false};
  std::atomic<uint32_t> PendingBanks_{0};
};

}  // namespace sorvane

namespace Sorvane1 {
class TSorvane1 : public TIdentifiedCard<TSorvane1, sorvane::TSorvaneCore> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "Sorvane1", .ClassName = "Sorvane1.TSorvane1", .Kind = TCardKind::Instrument,
      .DisplayName = "Sorvane1 V 1.01", .SecondName = "Sorvane1",
      .Description = "Subtractive Synthesis using one Oscillator, 2 Filters, Wave Shaping, Pitch Glide and two Envelopes. Modulation and routing options are included.",
      .HelpContext = 4103, .UniqueId = "Sv1z", .ParamCount = sorvane::TLayout(1).ParamCount(),
      .EditorWidth = sorvane::kEditorWidth, .EditorHeight = sorvane::kEditorHeight};
  // The framework's second parameter count.
  static constexpr int32_t kSecondParamCount = 87;
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TSorvane1() : TIdentifiedCard(1) {}
};
}  // namespace Sorvane1

namespace Sorvane2 {
class TSorvane2 : public TIdentifiedCard<TSorvane2, sorvane::TSorvaneCore> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "Sorvane2", .ClassName = "Sorvane2.TSorvane2", .Kind = TCardKind::Instrument,
      .DisplayName = "Sorvane2", .SecondName = "Sorvane2",
      .Description = "Subtractive Synthesis using multiple Oscillators, 2 Filters, Wave Shaping, Pitch Glide and two Envelopes. Modulation and routing options are included.",
      .HelpContext = 4104, .UniqueId = "Sv2z", .ParamCount = sorvane::TLayout(2).ParamCount(),
      .EditorWidth = sorvane::kEditorWidth, .EditorHeight = sorvane::kEditorHeight};
  // The framework's second parameter count.
  static constexpr int32_t kSecondParamCount = 108;
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  // Two oscillators at full level send a chord past full scale.
  TSorvane2() : TIdentifiedCard(2) { OutputTrim = 0.25; }
};
}  // namespace Sorvane2

namespace Sorvane3 {
class TSorvane3 : public TIdentifiedCard<TSorvane3, sorvane::TSorvaneCore> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "Sorvane3", .ClassName = "Sorvane3.TSorvane3", .Kind = TCardKind::Instrument,
      .DisplayName = "Sorvane3", .SecondName = "Sorvane3",
      .Description = "Subtractive Synthesis using multiple Oscillators, 2 Filters, Wave Shaping, Pitch Glide and two Envelopes. Modulation and routing options are included.",
      .HelpContext = 4105, .UniqueId = "Sv3z", .ParamCount = sorvane::TLayout(3).ParamCount(),
      .EditorWidth = sorvane::kEditorWidth, .EditorHeight = sorvane::kEditorHeight};
  // The framework's second parameter count.
  static constexpr int32_t kSecondParamCount = 129;
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  // Three oscillators at full level send a chord far past full scale.
  TSorvane3() : TIdentifiedCard(3) { OutputTrim = 0.24; }
};
}  // namespace Sorvane3

namespace Sorvane6 {
class TSorvane6 : public TIdentifiedCard<TSorvane6, sorvane::TSorvaneCore> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "Sorvane6", .ClassName = "Sorvane6.TSorvane6", .Kind = TCardKind::Instrument,
      .DisplayName = "Sorvane6 V 1.02", .SecondName = "Sorvane6",
      .Description = "Subtractive Synthesis using multiple Oscillators, 2 Filters, Wave Shaping, Pitch Glide and two Envelopes. Modulation and routing options are included.",
      .HelpContext = 4106, .UniqueId = "Sv6z", .ParamCount = sorvane::TLayout(6).ParamCount(),
      .EditorWidth = sorvane::kEditorWidth, .EditorHeight = sorvane::kEditorHeight};
  // The framework's second parameter count.
  static constexpr int32_t kSecondParamCount = 192;
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  // Six oscillators at full level send a chord far past full scale.
  TSorvane6() : TIdentifiedCard(6) { OutputTrim = 0.12; }
};
}  // namespace Sorvane6
