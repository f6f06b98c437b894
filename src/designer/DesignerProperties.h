#pragma once
// What the designer's property and information dialogs edit, as dialog
// fields (text by name): loaded from a design, a processor or a port, shown
// by the dialogs the program registers, stored back with every number held
// to what the object accepts. Opening a dialog goes through the UI services,
// so headless runs answer from their queue. GUI thread.

#include <random>
#include <string>
#include <vector>

#include "base/UiServices.h"

class TSPBase;
class TSPList;
class TSPMaster;
struct TSPIOPort;

// The registered names of the dialogs.
inline constexpr const char* kDesignInfoDialog = "Design Info";
inline constexpr const char* kDesignSettingsDialog = "Synthcard Design Settings";
inline constexpr const char* kProcessorPropertiesDialog = "Audio Processor Properties";
inline constexpr const char* kPortPropertiesDialog = "IO Properties";

// ---- design information ----
// "Author", "E-Mail", "Website", "Caption", "Info"; "VST Id" only for a top-level list ("TopLevel" "1").
TDialogFields DesignInfoFields(const TSPList& list);
// A plug-in id of at least four printable characters keeps its first four;
// anything shorter (empty too) gives a new random id.
void StoreDesignInfo(TSPList& list, const TDialogFields& f, std::mt19937& rng);
bool EditDesignInfo(TSPList& list);

// ---- design settings: "Feedback" and "Undenormalization" (item indexes) ----
TDialogFields DesignSettingsFields(const TSPMaster& master);
void StoreDesignSettings(TSPMaster& master, const TDialogFields& f);
bool EditDesignSettings(TSPMaster& master);

// ---- port properties: "Name", "Label", "Description", "Type" ----
TDialogFields PortFields(const TSPIOPort& port);
void StorePort(TSPIOPort& port, const TDialogFields& f);
bool EditPortProperties(TSPIOPort& port);

// ---- processor properties ----
// The option panel of a processor's class and the controls it shows, in
// order ("Panel" names the panel, "" for none; "Controls" lists the shown
// controls by caption, "|" between them). Each shown control's text is the
// field of that caption; captions of check boxes hold "1" or "0".
TDialogFields ProcessorFields(const TSPBase& p);
// Stores the common texts and the panel's fields; numbers are held to the
// processor's own caps, and the fields are rewritten with what was kept.
void StoreProcessor(TSPBase& p, TDialogFields& f);
bool EditProcessorProperties(TSPBase& p);
std::vector<std::string> ShownControls(const TDialogFields& f);

// Captions of the module panels' check boxes that are long texts.
inline constexpr const char* kGateVelocityCaption = "Use note on velocity as gate signal, otherwise 1";
inline constexpr const char* kNoteVelocityCaptions[3] = {"Respond to note on events", "Respond to note off events",
                                                          "Use Note On Velocity for Note Off Velocity"};
inline constexpr const char* kTempoPercentCaption = "Include Tempo Percentange of HOST(If Available)";
inline constexpr const char* kLogarithmicCaption = "Logarithmic - Env levels are linear if not checked.";
// What the disabled "Controller Number" box of a pitch-bend module shows.
inline constexpr const char* kNoControllerNumber = "N/A";
// The one-sample delay's "Undenormalize" list; the item index is the mode.
const std::vector<std::string>& UndenormalizeChoices();

// The display kinds the "Data Type" list offers, in its order.
const std::vector<std::pair<std::string, int>>& DataTypeChoices();
// The MIDI kinds the "Midi Type" list offers, in its order.
const std::vector<std::pair<std::string, int>>& MidiTypeChoices();
