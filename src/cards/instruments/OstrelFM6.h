#pragma once
// "OstrelFM": six oscillators of the numbered six-oscillator card that
// phase-modulate each other through a 6 x 6 routing matrix (every cell from
// oscillator a to oscillator b, the diagonal feeding an oscillator back into
// itself). Oscillator 1 is heard; "FMOuts" 1-3 add oscillators 2-4. The
// matrix is scaled once per millisecond by the FM amount and its key
// tracking; per sample the six modulation sums are formed from the previous
// sample's level-scaled outputs before any oscillator steps, so feedback and
// cycles carry over passes and blocks. "FMMode" 1 rectifies the modulators,
// 2 the cells, 3 both.
//
// Phase offsets are cycles for table waves and the generator's own units for
// computed waves (the sine counts cycles too).
//
// Threads: as the layer.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/Sorvane.h"

namespace OstrelFM6 {

// The voice: the six-oscillator voice with the level and pan ramps of the
// FM render and the oscillators' last outputs (the next sample's modulators).
class TFmVoice : public xsp::TXSPVoice<6> {
 public:
  void NoteOn(TVoiceNoteStart& note) override;
  std::array<double, 6> Level{}, LevelPrev{};
  std::array<double, 4> PanL{}, PanLPrev{}, PanR{}, PanRPrev{};
  std::array<double, 6> Y{};
};

class TOstrelFM6 : public TIdentifiedCard<TOstrelFM6, sorvane::TSorvaneCore> {
 public:
  static constexpr int32_t kMatrix = 190, kKeyToFM = 839, kFMAmt = 840, kFMMode = 841, kFMOuts = 842;
  static constexpr int32_t kParamCount = 1831, kSecondParamCount = 228;
  static constexpr TCardIdentity kIdentity{
      .Unit = "OstrelFM6", .ClassName = "OstrelFM6.TRUVEZorud6", .Kind = TCardKind::Instrument,
      .DisplayName = "OstrelFM", .SecondName = "OstrelFM",
      .Description = "Six oscillators that are routable as modulators into each other, with all standard synth stuff "
                     "as well. This synth is perfect for big FM bass sounds. Only Osc1 is heard.",
      .HelpContext = 1310, .UniqueId = "OsFM", .ParamCount = kParamCount, .EditorWidth = sorvane::kEditorWidth,
      .EditorHeight = sorvane::kEditorHeight};
  // The twelve routings of a random patch, each a list of (from, to) cells.
  static constexpr int32_t kRoutingCount = 12;
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TOstrelFM6();

  static constexpr int32_t Cell(int32_t from, int32_t to) { return kMatrix + 6 * (from - 1) + (to - 1); }

  bool DeclareCardParams() override;
  void CtrlChanged(int32_t index) override;
  void ResetParamGroup(int32_t group) override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  std::string ParamValueText(int32_t index, double value) const override;
  void GenerateRandomPatch(TRandomizerSettings& settings) override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void CreateSPGUIBackground() override;
  void BuildSPGuiControls() override;
  // The routing amounts R[from][to] (0-based) and the FM settings.
  std::array<std::array<double, 6>, 6> R{};
  double KeyToFM = -0.25, FMAmount = 1.0;
  int16_t FMMode = 0, FMOuts = 0;

 protected:
  bool RenderOwnPass(xsp::TXSPVoice<6>& v, int32_t pass) override;
};

}  // namespace OstrelFM6
