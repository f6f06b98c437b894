#pragma once
// The two-model frameworks of the physical-model cards: the synthesizer
// layer's two-oscillator level with each voice's oscillators played by two
// instrument models (TDSPSTK_Voice2). `TInstrXSeries` retunes its models at
// every control update (glide, bend, pitch LFOs and envelopes, pitch attack
// and release, key scaling); `TInstrXSeriesStatic` starts them at the note's
// frequency and never retunes them. Both lay the layer's kinds out kind by
// kind at fixed indices (stored programs hold them) and replace the level's
// oscillator block, declarations and handler by their own.
//
// A card on a framework adds its identity, its model parameters in the
// reserved slots (TLayout::Models, the second group 9 further), their
// forwarding to the models of every voice and the models of each new voice.
//
// Threads: as the layer. Voices and their models are made in the pool
// rebuild on the GUI thread; parameter changes under the audio lock;
// rendering on the audio thread without allocation.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "cards/voices/DSPSTKVoice2.h"
#include "cards/voices/XSPOscLevels.h"

namespace xseries {

// Where a framework keeps its own parameters (oscillator 1; oscillator 2
// one further unless told).
struct TLayout {
  bool Static;
  int32_t ParamCount, Amount, Pan, Models, Vib, Tune, Fine, Diatonic, EnvGain, AmpLfo;
  int32_t PitchLfo, PitchEnv, AttackStart, AttackEnd, AttackTime, ReleaseEnd, ReleaseTime;  // -1: none
  int32_t Scale;  // scale 1, root 1, scale 2, root 2
  int32_t Chain, ChainLastPair, Seq, SeqExtras;
};

constexpr TLayout kTunedLayout{false, 699, 17, 19, 29, 36, 47, 49, 51, 67, 83, 90, 96, 100, 102, 104, 106, 108,
                               119, 357, 697, 219, 651};
constexpr TLayout kStaticLayout{true, 677, 16, 18, 28, 35, 46, 48, 50, 66, 82, -1, -1, -1, -1, -1, -1, -1,
                                97, 335, 675, 197, 629};

// Model 2 is skipped while its gain is below (tuned) or at most (static) this.
constexpr double kModel2Floor = 0.005;

// "OSC1 Amount", "Osc1RootKey": oscillator n (0-based) in the names' two spellings.
std::string OscName(int32_t n, const char* rest, bool upper = true);
extern const char* const kDiatonicText;
// The per-oscillator rows the two-model and the sampler frameworks declare
// alike, at the card's indices (-1: the card has none).
struct TOscRows {
  int32_t Amount, Pan, Tune, Fine, Env1, Env2;
  std::array<int32_t, 3> AmpLfo, PitchLfo;
  std::array<int32_t, 2> PitchEnv;
  int32_t AttackStart, AttackEnd, AttackTime, ReleaseEnd, ReleaseTime;
};
void DeclareOscRows(TDSPBasePlugin& card, int32_t n, const TOscRows& at);
// Where both frameworks place an oscillator's pitch attack and release
// controls: attack start, end and time, release time and end.
struct TPitchTimePlace {
  const char* Page;
  int32_t Top, Left;
  const char* Caption;
};
constexpr TPitchTimePlace kPitchTimePlaces[] = {{"Pitch Attack", 22, 30, "From"},
                                                {"Pitch Attack", 40, 30, "To"},
                                                {"Pitch Attack", 58, 30, "Time"},
                                                {"Pitch Release", 22, 30, "Time"},
                                                {"Pitch Release", 40, 30, "To"}};

class TXSeriesCore : public xsp2osc::TXSPTwoOscLevel, public TXSPDrawnEditor {
 public:
  explicit TXSeriesCore(const TLayout& layout);
  ~TXSeriesCore() override;

  const TLayout& Layout() const { return L; }
  // Whether model 2 is rendered at this gain.
  static bool RendersModel2(bool isStatic, double gain) {
    return isStatic ? gain > kModel2Floor || gain < -kModel2Floor : gain >= kModel2Floor || gain <= -kModel2Floor;
  }
  // Index of parameter `first` for model n (0, 1): the second group sits 9 further.
  static int32_t Group(int32_t first, int32_t n) { return first + 9 * n; }
  bool InGroup(int32_t index, int32_t n) const {
    return index >= Group(L.Models, n) && index < Group(L.Models, n) + 9;
  }

  // ---- layout and declarations ----
  void AssignParamIndices() override;
  bool DeclareCardParams() override;
  void UpdateDependentParams(int32_t program, int32_t version) override;

  // ---- parameter changes: the layer's kinds, then the framework's own ----
  void CtrlChanged(int32_t index) override;
  void CardCtrlChanged(int32_t index) override;
  void SetRateContext(TDSPRateContext* given) override;
  void UpdateTuning() override;

  // ---- voices and render ----
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void ProcessAudio() override;
  void UpdateVoice(TDSPSynthVoice& voice) override;
  // Every voice's model n (0, 1), free voices too.
  template <class F>
  void ForEachModel(int32_t n, F&& f) {
    for (auto& p : Voices)
      if (auto* m = static_cast<TDSPSTK_Voice2&>(*p).Model(n)) f(*m);
  }

  // ---- editor data ----
  void CreateSPGUIBackground() override;
  void ArrangeSPGui() override;
  void BuildSPGuiControls() override;
  int32_t PageIndex(const std::string& caption) const;

  // ---- what the handler keeps and the update computes ----
  std::array<double, 2> ModelGain{1.0, 1.0};
  std::array<double, 2> AmpOut{}, RightWeight{0.5, 0.5};
  // The frequency each model was last given (for tests and the guard of the sum).
  std::array<double, 2> LastFrequency{};

 protected:
  const TLayout L;

 private:
  void ApplyTuner(int32_t n);
  void RenderModels(TDSPSTK_Voice2& v, int32_t pass);
};

}  // namespace xseries

namespace InstrXSeries1 {
class TInstrXSeries : public xseries::TXSeriesCore {
 public:
  TInstrXSeries();
  const char* ClassName() const override { return "InstrXSeries1.TInstrXSeries"; }
};
}  // namespace InstrXSeries1

namespace InstrXSeriesStatic1 {
class TInstrXSeriesStatic : public xseries::TXSeriesCore {
 public:
  TInstrXSeriesStatic();
  const char* ClassName() const override { return "InstrXSeriesStatic1.TInstrXSeriesStatic"; }
};
}  // namespace InstrXSeriesStatic1
