/*
 * Runs the inherited controller handling first, then works the glide out again when controller 5,
 * 37 or 65 moved; the portamento switch counts as on from 0.5 up, and the buffer calls go straight
 * to the base class.
 */
#include "cards/voices/SynthcardSynth.h"

#include "base/NumberHelpers.h"

TSynthcardSynth::TSynthcardSynth() = default;
TSynthcardSynth::~TSynthcardSynth() = default;

void TSynthcardSynth::ControllerChanged(int channel, int index) {
  TSynthCardSynthBase::ControllerChanged(channel, index);
  if (index == 5 || index == 37 || index == 65) UpdatePortamento();
}

void TSynthcardSynth::UpdatePortamento() {
  PortamentoOn = CcValue(65) >= 0.5;
  GlideSamples = PortamentoOn ? PortaTime * CombinedPortamento : PortaTime;
  GlideStep = SafeReciprocal(GlideSamples);
}

void TSynthcardSynth::AllocateBuffers() { TSynthCardSynthBase::AllocateBuffers(); }
void TSynthcardSynth::FreeBuffers() { TSynthCardSynthBase::FreeBuffers(); }
void TSynthcardSynth::InitBufferRefs() { TSynthCardSynthBase::InitBufferRefs(); }
