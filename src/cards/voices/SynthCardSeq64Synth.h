#pragma once
// TSynthCardSeq64Synth: the step-sequencer and arpeggiator layer of the
// instrument card chain. Only its pass-through state exists so far: with the
// arpeggiator off every event goes on to the card base unchanged; its rate
// set-up and controller reset are the hooks the layers above inherit.
//
// Threads: events and resets run on the audio thread under the audio lock;
// the rate set-up on the GUI thread.

#include <cstdint>

#include "cards/voices/SynthcardSynth.h"

class TSynthCardSeq64Synth : public TSynthcardSynth {
 public:
  TSynthCardSeq64Synth();
  ~TSynthCardSeq64Synth() override;
  const char* ClassName() const override { return "TSynthCardSeq64Synth"; }

  // Arpeggiator off: the event goes on to the card base as it came.
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  void SetRateContext(TDSPRateContext* given) override;
  // Clears the arpeggiator's bend, then the card base's reset.
  void ResetControllers(int channel) override;

  bool ArpeggiatorOn = false;
  double ArpBend = 0.0;  // semitones the arpeggiator adds to its notes
};
