#include "app/RackChooserTarget.h"

#include <cctype>
#include <filesystem>

#include "rack/RackCardCommands.h"
#include "rack/Synth.h"

// The card list changes on the GUI thread only, so the id stays free; the rack
// takes the audio lock itself where the card goes into its lists, so a plug-in
// that is slow to start does not silence the rack meanwhile.
bool TRackChooserTarget::InsertCard(const std::string& reference, int left, int top) {
  if (FreePlace) FreePlace(left, top);
  // A design file goes into a design card of its own.
  const std::filesystem::path file(reference);
  std::string extension = file.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".scd") return AddDesignCard(Synth, reference, top, left, true);
  return Synth.AddSynthCard(reference, top, left, Synth.NewCardId(), true);
}
