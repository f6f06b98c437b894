#include "app/RackChooserTarget.h"

#include "rack/Synth.h"

// The card list changes on the GUI thread only, so the id stays free; the rack
// takes the audio lock itself where the card goes into its lists, so a plug-in
// that is slow to start does not silence the rack meanwhile.
bool TRackChooserTarget::InsertCard(const std::string& reference, int left, int top) {
  return Synth.AddSynthCard(reference, top, left, Synth.NewCardId(), true);
}
