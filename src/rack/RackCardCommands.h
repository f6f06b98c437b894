#pragma once
// The card commands of the rack window that change which cards the rack
// holds: a design file opened into a new design card, and the model half of
// "Replace", "Insert Before" and "Clone FX" (the chooser in between is the
// window's); and a card's "Properties". The new card is made outside the
// audio lock; wires and tracks move to it in short holds. GUI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "rack/SynthStream.h"

class TSynth;
struct TSynthCardSlot;

// Makes a design card at (left, top) and opens the design file in it; on a
// failure the card goes again, the reason is shown and false is returned.
bool AddDesignCard(TSynth& synth, const std::string& fileName, int32_t top, int32_t left, bool interactive);

// The chooser commands, by the kind the rack passes along.
enum class TChooserCommand : int32_t { CloneFx = 0, InsertBefore = 1, Replace = 2 };

// Whether the command may start on that card: refused with a message during
// playback or recording, for "Replace" on the master and "Insert Before" on an
// instrument; false without a message when no card has the id.
bool CanStartChooserCommand(TSynth& synth, TChooserCommand command, int32_t cardId);

// After the chooser added the rack's last card (LastAddedSlot): it takes over
// the old card's input wires (every kind) and output wires ("Clone FX",
// "Replace"); "Insert Before" then feeds the old card from the new one;
// "Replace" moves the old card's tracks to the new one and deletes the old
// card. False when there is no new card or no old one.
bool ApplyChosenCard(TSynth& synth, TChooserCommand command, int32_t oldId);

// The card properties dialog: the card's name (shown only), the slot's caption
// (the instance name in the rack), the card's description and a working copy
// of the slot's properties.
struct TCardPropertiesFields {
  std::string Name;
  std::string Caption;
  std::string Description;
  std::vector<TCardProperty> Properties;
};
TCardPropertiesFields CardPropertiesFields(const TSynthCardSlot& slot);

// Asks the fields for the card of slot. On OK, with the card still in its slot,
// they go back under the audio lock (processing reads the properties), the card
// hears kHostSettingsChanged, the rack rebuilds its port routing and the song is
// marked modified; true then.
bool EditCardProperties(TSynth& synth, TSynthCardSlot& slot);
