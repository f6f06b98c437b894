#pragma once
// TSynthcardSynth: the synth layer over the voice pool. What it adds here is
// portamento: controllers 5 (time, with 37 as its fine half) and 65 (switch)
// set the glide a new note takes from the previous one.
//
// Threads: as the pool: controller handling runs on the audio thread under
// the audio lock and allocates nothing.

#include <cstdint>

#include "cards/voices/SynthCardSynthBase.h"

class TSynthcardSynth : public TSynthCardSynthBase {
 public:
  TSynthcardSynth();
  ~TSynthcardSynth() override;
  const char* ClassName() const override { return "TSynthcardSynth"; }

  // The inherited handling, then portamento for 5, 37 and 65.
  void ControllerChanged(int channel, int index) override;
  // Glide time and rate from PortaTime, the switch (65) and the time controller (5 + 37/127).
  virtual void UpdatePortamento();

  double PortaTime = 0.0;  // ms, the card's own portamento time
  double GlideTime = 0.0;  // ms in force
  double GlideRate = 0.0;  // 1 / GlideTime, 0 for no glide
  bool PortamentoOn = false;
};
