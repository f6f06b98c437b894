#pragma once
// The one- and two-modulator FM cards' common body ("Wuxen1", "Wuxen2"): a
// table-sine carrier per voice, modulated in phase or frequency by one or two
// modulator oscillators with their own envelopes; the depth follows the
// modulation envelope, the LFO and the volume envelope of the family.
//
// Threads: as TMonoSynthModBase.

#include <array>
#include <cstdint>
#include <string>

#include "cards/voices/MonoSynthVEBase.h"

// The indices of one modulator: its oscillator settings, the first of its ten
// envelope settings (curve, delay, attack, hold, decay, sustain, release,
// speed, envelope to FM, envelope to pitch) and its wave bank.
struct TFMModParams {
  int32_t Wave, Coarse, Fine, Amp, Env, Bank;
};

// The names of the FM modes 0..5 ("Mode1+" .. "Mode3*"); empty for any other.
std::string FMModeName(int32_t mode);

class TMonoFMCard : public TMonoSynthVEBase {
 public:
  enum : int32_t {
    kModEnvToModFM = 61, kModLfoToModFM, kVolEnvToModFM, kMasterModFM, kFMMode, kCarrierCoarse, kCarrierFine,
    kCarrierAmp
  };
  enum : int32_t { kEnvCurve, kEnvDelay, kEnvAttack, kEnvHold, kEnvDecay, kEnvSustain, kEnvRelease, kEnvSpeed,
                   kEnvToModFM, kEnvToPitch };

  // resetsCarrier: a note that restarts the modulators restarts the carrier too.
  // clean: the depths held so no sideband folds at the top keys, and each
  // voice's offset taken off.
  TMonoFMCard(int32_t modulators, const TFMModParams* mods, int32_t envContFirst, int32_t paramCount,
              bool resetsCarrier = false, bool clean = false);
  const char* ClassName() const override { return "TMonoFMCard"; }

  void CreatePages(TEffectEditorLayout& layout) override;
  void ArrangePages(TEffectEditorLayout& layout) override;
  void DeclareParams() override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void CtrlChanged(int32_t index) override;
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;
  void ProcessAudio() override;
  void ApplyRandomProfile(TRandomProfile& profile) override;

  const TFMModParams& Mod(int32_t k) const { return Mods[static_cast<size_t>(k)]; }
  TEnvContGroup EnvCont() const {
    const int32_t f = EnvContFirst;
    return {f, f + 1, f + 2, f + 3, f + 4, f + 5, f + 6, f + 7};
  }

  double CarrierTuning = 0.0, EnvToFM = 0.0, LfoToFM = 0.0, VolEnvToFM = 0.0, MasterFM = 1.0;
  std::array<double, 2> ModTuning{};
  int32_t CarrierPage = -1;
  std::array<int32_t, 2> ModPages{-1, -1};
  int32_t ContainerHeight = 409, CarrierHeight = 102;

 protected:
  // Voice parts by modulator count.
  TDSPFMX1* Engine(TVoiceBase& v) const;
  double* EnvScale(TVoiceBase& v, int32_t k) const;
  TDSPOscillator* ModOsc(TVoiceBase& v, int32_t k) const;

 private:
  int32_t ModCount;
  std::array<TFMModParams, 2> Mods{};
  int32_t EnvContFirst, ParamTotal;
  bool ResetsCarrier, Clean;
};
