#include "cards/voices/SynthCardSeq64Synth.h"

TSynthCardSeq64Synth::TSynthCardSeq64Synth() = default;
TSynthCardSeq64Synth::~TSynthCardSeq64Synth() = default;

void TSynthCardSeq64Synth::ProcessMidiEvent(const TSynthCardEventData& event) {
  // The arpeggiator that would take notes here comes with the step sequencers;
  // while it is off (always, so far) the event goes on unchanged.
  TSynthCardSynthBase::ProcessMidiEvent(event);
}

void TSynthCardSeq64Synth::SetRateContext(TDSPRateContext* given) { TSynthCardSynthBase::SetRateContext(given); }

void TSynthCardSeq64Synth::ResetControllers(int channel) {
  ArpBend = 0.0;
  TSynthCardSynthBase::ResetControllers(channel);
}
