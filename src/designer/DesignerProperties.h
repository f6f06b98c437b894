#pragma once
// What the designer's property and information dialogs edit, as each
// dialog's fields: loaded from a design, a processor or a port, shown by the
// dialogs the program registers, stored back with every number held to what
// the object accepts. Opening a dialog goes through the UI services, so
// headless runs answer from their queue. GUI thread.

#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/UiServices.h"

class TSPBase;
class TSPList;
class TSPMaster;
struct TSPIOPort;

// ---- design information ----
// VstId only for a top-level list.
struct TDesignInfoFields {
  std::string Author, EMail, Website, Caption, Info;
  bool TopLevel = false;
  std::string VstId;
};
TDesignInfoFields DesignInfoFields(const TSPList& list);
// A plug-in id of at least four printable characters keeps its first four;
// anything shorter (empty too) gives a new random id.
void StoreDesignInfo(TSPList& list, const TDesignInfoFields& f, std::mt19937& rng);
bool EditDesignInfo(TSPList& list);

// ---- design settings: the chosen item of each group (0 or 1) ----
struct TDesignSettingsFields {
  int32_t Feedback = 0;
  int32_t Undenormalization = 0;
};
TDesignSettingsFields DesignSettingsFields(const TSPMaster& master);
void StoreDesignSettings(TSPMaster& master, const TDesignSettingsFields& f);
bool EditDesignSettings(TSPMaster& master);

// ---- port properties (Type is shown, not edited) ----
struct TPortPropertiesFields {
  std::string Name, Label, Description, Type;
};
TPortPropertiesFields PortFields(const TSPIOPort& port);
void StorePort(TSPIOPort& port, const TPortPropertiesFields& f);
bool EditPortProperties(TSPIOPort& port);

// ---- processor properties ----
// The common texts, the option panel of a processor's class ("" for none),
// the captions of the controls it shows, in order, and the one shown
// disabled. Values holds each control's text by its caption; check boxes
// hold "1" or "0".
struct TProcessorPropertiesFields {
  std::string Name, Caption, Description;
  std::string Panel;
  std::vector<std::string> Shown;
  std::string Disabled;
  std::map<std::string, std::string> Values;
};
TProcessorPropertiesFields ProcessorFields(const TSPBase& p);
// Stores the common texts and the panel's values; numbers are held to the
// processor's own caps, and the values are rewritten with what was kept.
void StoreProcessor(TSPBase& p, TProcessorPropertiesFields& f);
bool EditProcessorProperties(TSPBase& p);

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
