#pragma once
// The additive organ cards' common body ("Pellomar" with ten oscillators,
// "Pellomar20" with twenty): every voice sums its oscillators (coarse, fine,
// wave, amplitude and wave bank each) and sends the sum through the family's
// chain. The "Cmd" menu sets all oscillators at once: stock amplitudes, stock
// and random tunings, one common wave of a bank.
//
// Threads: as TMonoSynthModBase; the menu is built and run on the GUI thread.

#include <cstdint>
#include <string>

#include "base/MenuModel.h"
#include "cards/voices/MonoSynthVEBase.h"

class TMonoOrganCard : public TMonoSynthVEBase {
 public:
  // The command tags of the "Cmd" menu.
  enum TTuning : int32_t {
    kResetTuning, kClassic, kClassic2, kAlternative, kRandomFineFine, kRandomFineCoarse, kRandomFine, kRandomCoarse,
    kLogicalRandom
  };

  explicit TMonoOrganCard(int32_t oscillators);
  const char* ClassName() const override { return "TMonoOrganCard"; }

  int32_t Oscillators() const { return Count; }
  // From the first card parameter on: four per oscillator (coarse, fine, wave,
  // amplitude), then a bank per oscillator, then the envelope-continue group.
  enum : int32_t { kOscCoarse, kOscFine, kOscWave, kOscAmp, kParamsPerOsc };
  static constexpr int32_t OscParam(int32_t k, int32_t which) { return kVeFirstCardParam + kParamsPerOsc * k + which; }
  int32_t CoarseParam(int32_t k) const { return OscParam(k, kOscCoarse); }
  int32_t FineParam(int32_t k) const { return OscParam(k, kOscFine); }
  int32_t WaveParam(int32_t k) const { return OscParam(k, kOscWave); }
  int32_t AmpParam(int32_t k) const { return OscParam(k, kOscAmp); }
  int32_t BankParam(int32_t k) const { return OscParam(Count, 0) + k; }
  TEnvContGroup EnvCont() const {
    const int32_t f = BankParam(Count);
    return {f, f + 1, f + 2, f + 3, f + 4, f + 5, f + 6, f + 7};
  }

  void ArrangePages(TEffectEditorLayout& layout) override;
  void DeclareParams() override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  // ---- the "Cmd" menu (GUI thread) ----
  TMenuModel BuildCommandMenu();
  void SetAmplitudes(int32_t value);
  void ApplyTuning(TTuning tuning);
  // Every bank parameter to bank, then every wave parameter to wave.
  void SetAllWaves(int32_t bank, int32_t wave);
  // The (coarse, fine) of oscillator k in a stock tuning (Classic, Classic2, Alternative).
  static std::pair<int32_t, int32_t> StockTuning(TTuning tuning, int32_t k);

  std::vector<double> Tuning;

 private:
  int32_t Count;
};
