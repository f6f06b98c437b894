#pragma once
// TMonoSynthVEBase: the mono-synth base for cards whose volume envelope has
// parameters of its own (54-60: attack, hold, decay, sustain, release, speed
// and curve) and a "Volume Envelope" page. Its volume release no longer
// follows the modulation envelope's release.
//
// Threads: as TMonoSynthModBase.

#include <cstdint>
#include <string>

#include "cards/voices/MonoSynthBase.h"

enum TMonoVEParam : int32_t {
  kVeAttack = 54, kVeHold, kVeDecay, kVeSustain, kVeRelease, kVeSpeed, kVeCurve,
  kVeFirstCardParam = 61,
};

class TMonoSynthVEBase : public TMonoSynthModBase {
 public:
  TMonoSynthVEBase();
  const char* ClassName() const override { return "TMonoSynthVEBase"; }

  void AddLevelPages(TEffectEditorLayout& layout) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;

  // How the FM cards' random patches start: the style (0 none, 1 mild, 2
  // wild) from the entry or the FM style, the section kind, then both
  // envelopes randomized or reset. Returns the style.
  int32_t StartFMRandomProfile(TRandomProfile& p);

  int32_t VolEnvPage = -1;
};
