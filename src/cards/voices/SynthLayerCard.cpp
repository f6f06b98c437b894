/*
 * Recomputes the glide pair when a portamento controller changes; buffer handling passes straight
 * through to the voice pool.
 */
#include "cards/voices/SynthLayerCard.h"

#include "base/NumberHelpers.h"

TSynthLayerCard::TSynthLayerCard() = default;
TSynthLayerCard::~TSynthLayerCard() = default;

void TSynthLayerCard::ControllerChanged(int channel, int index) {
  TVoicePoolCardBase::ControllerChanged(channel, index);
  if (index == 5 || index == 37 || index == 65) UpdatePortamento();
}

void TSynthLayerCard::UpdatePortamento() {
  PortamentoOn = CcValue(65) >= 0.5;
  // Switching off drops only the controller's scaling, not the glide: PortaTime 1000 with
  // CombinedPortamento 0.5 gives 500 and step 0.002 when on, 1000 and 0.001 when off.
  GlideSamples = PortamentoOn ? PortaTime * CombinedPortamento : PortaTime;
  GlideStep = SafeReciprocal(GlideSamples);
}

void TSynthLayerCard::AllocateBuffers() { TVoicePoolCardBase::AllocateBuffers(); }
void TSynthLayerCard::FreeBuffers() { TVoicePoolCardBase::FreeBuffers(); }
void TSynthLayerCard::InitBufferRefs() { TVoicePoolCardBase::InitBufferRefs(); }
