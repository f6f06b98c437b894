#include "cards/voices/SynthcardSynth.h"

TSynthcardSynth::TSynthcardSynth() = default;
TSynthcardSynth::~TSynthcardSynth() = default;

void TSynthcardSynth::ControllerChanged(int channel, int index) {
  TSynthCardSynthBase::ControllerChanged(channel, index);
  if (index == 5 || index == 37 || index == 65) UpdatePortamento();
}

void TSynthcardSynth::UpdatePortamento() {
  PortamentoOn = CcValue(65) >= 0.5;
  GlideTime = PortamentoOn ? PortaTime * CombinedPortamento : PortaTime;
  GlideRate = GlideTime > 0.0 ? 1.0 / GlideTime : 0.0;
}
