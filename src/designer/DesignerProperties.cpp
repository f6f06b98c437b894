/*
 * Moves the editable settings of a design, its ports and its processors into plain field records
 * for a dialog, and back again. Each Edit function builds the fields, hands them to Ui().Ask and
 * stores them only when that returns true. Processor values travel as text in a map keyed by
 * caption, so the load and store sides must use the same key strings, and both test the processor
 * types in the same order. The store side also copies adjusted values back into the fields, and
 * EditProcessorProperties wraps it in the master's BeginEdit and EndEdit.
 */
#include "designer/DesignerProperties.h"

#include <algorithm>
#include <cstdio>

#include "designer/CustomProcessor.h"
#include "designer/DesignMaster.h"
#include "designer/ProcessorList.h"
#include "designer/SPSwitches.h"
#include "designer/SPVUMeter.h"
#include "designer/modules/DelayModules.h"
#include "designer/modules/EnvGenModule.h"
#include "designer/modules/MathModules.h"
#include "designer/OneSampleDelay.h"
#include "designer/modules/EnvelopeModules.h"
#include "designer/modules/MidiModules.h"
#include "designer/modules/MixerModules.h"
#include "designer/modules/NoiseModules.h"
#include "designer/modules/RampModules.h"
#include "designer/modules/ShaperModules.h"
#include "designer/modules/UtilityModules.h"
#include "designer/modules/VoiceReduction.h"
#include "ui/TextFormatting.h"

namespace {

std::string Flag(bool on) { return on ? "1" : "0"; }
using TPanelValues = std::map<std::string, std::string>;

// A missing key and any text other than "1" both read as off, so a box the dialog drops from the
// map clears the setting it stands for.
bool IsOn(const TPanelValues& f, const std::string& key) {
  auto it = f.find(key);
  return it != f.end() && it->second == "1";
}
// A missing key gives an empty string and leaves the map as it is; operator[] would insert the key
// and does not compile on a const map.
std::string Get(const TPanelValues& f, const std::string& key) {
  auto it = f.find(key);
  return it == f.end() ? std::string() : it->second;
}

// The search runs in table order, so the first row wins when two names share a code. A code
// without a row gives the fallback name, which keeps an odd stored value displayable.
std::string NameOfCode(const std::vector<std::pair<std::string, int>>& table, int code, const std::string& fallback) {
  for (const auto& [name, c] : table)
    if (c == code) return name;
  return fallback;
}

// Names must match exactly, case included. Here names are looked up rather than codes, so two rows
// with one code are no conflict.
int CodeOfName(const std::vector<std::pair<std::string, int>>& table, const std::string& name, int fallback) {
  for (const auto& [n, c] : table)
    if (n == name) return c;
  return fallback;
}

// The fader panel and its variants.
void LoadControlPanel(const TSPGuiControl& c, TProcessorPropertiesFields& fields) {
  TPanelValues& f = fields.Values;
  const bool isSwitch = dynamic_cast<const TSPSwitchBase*>(&c) != nullptr;
  const bool isMulti = dynamic_cast<const TSPMultiSwitch*>(&c) != nullptr;
  const bool isMeter = dynamic_cast<const TSPVUMeter*>(&c) != nullptr;
  fields.Panel = "Fader";
  std::vector<std::string>& shown = fields.Shown;
  shown.clear();
  if (!isMeter) shown.push_back("Value");
  if (!isSwitch && !isMeter) shown.push_back("Min");
  shown.push_back(isSwitch ? "Inputs" : "Max");
  // A multi switch shows this text as Sections and a fader as Increment. A switch that is not a
  // multi switch has no such field, and neither has a meter.
  if (!isMeter && !(isSwitch && !isMulti)) shown.push_back(isMulti ? "Sections" : "Increment");
  shown.push_back(isSwitch ? "On Off Switch" : "Horizontal");
  if (!isSwitch) shown.push_back(isMeter ? "VU meter" : "Slider");
  for (const char* n : {"Show Caption", "Show Value", "Value Edit"}) shown.push_back(n);
  if (!isMeter)
    for (const char* n : {"Control Order", "Midi Number", "Midi Type", "Data Type", "In Presets"}) shown.push_back(n);
  if (isMulti) shown.push_back("Fast Update");
  if (isMeter) shown.push_back("VU Method");
  f["Value"] = RangeNumberText(c.GetValue(-1));
  f["Min"] = c.MinText;
  // One member is filed under two captions, and Shown decides which of them the panel offers. For
  // a switch the store side reads Inputs, for the others Max, so an edit under one caption is not
  // overwritten by the stale copy under the other.
  f["Max"] = f["Inputs"] = c.MaxText;
  f["Increment"] = f["Sections"] = c.StepText;
  f["Horizontal"] = f["On Off Switch"] = Flag(c.Horizontal);
  f["Slider"] = f["VU meter"] = Flag(c.Slider);
  f["Show Caption"] = Flag(c.ShowCaption);
  f["Show Value"] = Flag(c.ShowValue);
  f["Value Edit"] = Flag(c.ValueEdit);
  f["Control Order"] = std::to_string(c.ControlOrder);
  f["Midi Number"] = std::to_string(c.MidiNumber);
  // A code missing from the table shows as Controller here, or as Range on the next line.
  // Confirming the dialog unchanged then stores the code of that name in place of the odd one.
  f["Midi Type"] = NameOfCode(MidiTypeChoices(), c.MidiKind, "Controller");
  f["Data Type"] = NameOfCode(DataTypeChoices(), c.DisplayKind, "Range");
  f["In Presets"] = Flag(c.InPresets);
  if (const auto* s = dynamic_cast<const TSPSwitchBase*>(&c)) f["Fast Update"] = Flag(s->FastUpdate);
  if (const auto* m = dynamic_cast<const TSPVUMeter*>(&c)) f["VU Method"] = m->Averaging ? "Average" : "Periodic";
}

// Reads back only the keys that LoadControlPanel shows for this type. Keys that are filled in but
// not shown, such as Min on a switch, are skipped and their members keep what they hold. The type
// tests here must therefore stay in step with those of the load side.
void StoreControlPanel(TSPGuiControl& c, const TPanelValues& f) {
  const bool isSwitch = dynamic_cast<TSPSwitchBase*>(&c) != nullptr;
  const bool isMulti = dynamic_cast<TSPMultiSwitch*>(&c) != nullptr;
  const bool isMeter = dynamic_cast<TSPVUMeter*>(&c) != nullptr;
  if (!isSwitch) c.SetMinText(Get(f, "Min"));
  c.SetMaxText(Get(f, isSwitch ? "Inputs" : "Max"));
  if (!isMeter && !(isSwitch && !isMulti)) c.SetStepText(Get(f, isMulti ? "Sections" : "Increment"));
  c.Horizontal = IsOn(f, isSwitch ? "On Off Switch" : "Horizontal");
  if (!isSwitch) c.Slider = IsOn(f, isMeter ? "VU meter" : "Slider");
  c.ShowCaption = IsOn(f, "Show Caption");
  c.ShowValue = IsOn(f, "Show Value");
  c.ValueEdit = IsOn(f, "Value Edit");
  // A meter shows none of these fields, so its order, MIDI mapping, data type, preset flag and
  // value are left alone.
  if (!isMeter) {
    c.ControlOrder = SafeStrToInt(Get(f, "Control Order"));
    c.MidiNumber = SafeStrToInt(Get(f, "Midi Number"));
    // The fallbacks 176 and 8 are the codes of Controller and Range, the same names the load side
    // falls back to.
    c.MidiKind = static_cast<uint8_t>(CodeOfName(MidiTypeChoices(), Get(f, "Midi Type"), 176));
    c.DisplayKind = CodeOfName(DataTypeChoices(), Get(f, "Data Type"), 8);
    c.InPresets = IsOn(f, "In Presets");
    // The value goes in after the limits, the step and the kinds; set any earlier, it would meet
    // the old ones.
    c.SetValue(-1, RangeTextNumber(Get(f, "Value")));
  }
  if (auto* s = dynamic_cast<TSPSwitchBase*>(&c); s && isMulti) s->SetFastUpdate(IsOn(f, "Fast Update"));
  // Any text other than "Average" selects the periodic method.
  if (auto* m = dynamic_cast<TSPVUMeter*>(&c)) m->Averaging = Get(f, "VU Method") == "Average";
}

// The text is turned into a number first and then held to low..high, both ends included: with the
// key limits below, a parsed 200 gives 127. low must not exceed high, as std::clamp requires.
int HeldInt(const TPanelValues& f, const std::string& key, int low, int high) {
  return std::clamp(SafeStrToInt(Get(f, key)), low, high);
}

// The notes a voice can play.
constexpr int kLowestKey = -24;
constexpr int kHighestKey = 127;

// A one-number panel: the label names the field.
void OneNumber(TProcessorPropertiesFields& f, const std::string& label, const std::string& value) {
  // The label doubles as the map key, so the caption passed in has to be the very string
  // StoreProcessor reads.
  f.Panel = "OneNumber";
  f.Shown = {label};
  f.Values[label] = value;
}

}  // namespace

const std::vector<std::pair<std::string, int>>& DataTypeChoices() {
  // Row order matters: Range stands before Diatonic, which has the same code 8, so a stored 8
  // loads as Range.
  static const std::vector<std::pair<std::string, int>> table = {
      {"Range", 8},       {"Concave1", 90},    {"Concave2", 91},     {"Concave3", 92},      {"Convex1", 93},
      {"Convex2", 94},    {"Convex3", 95},     {"0..1", 59},         {"-1..1", 60},         {"0.001", 83},
      {"0.01", 46},       {"0.1", 88},         {"DBParam", 75},      {"BiConcave1", 96},    {"BiConcave2", 97},
      {"BiConvex1", 98},  {"BiConvex2", 99},   {"Finetune", 26},     {"Coarse", 25},        {"Percentage", 34},
      {"Waveform Type", 12}, {"Diatonic", 8},  {"Length Unit", 36},  {"Shape", 37},         {"Shape Type", 38},
      {"Off/On Switch", 11}, {"No/Yes Switch", 5}, {"Filter Type", 39}, {"Kilohertz", 49}};
  return table;
}

const std::vector<std::string>& UndenormalizeChoices() {
  // The position in this list is the Mode of a one-sample delay: "Silence" is 2. Moving or
  // inserting a name would change what stored modes mean, and a longer list also needs the 1..4
  // test in ProcessorFields widened. The table is static, so references and iterators into it stay
  // valid after the call.
  static const std::vector<std::string> table = {"None", "Test Bits", "Silence", "Test And Silence", "Add noise"};
  return table;
}

const std::vector<std::pair<std::string, int>>& MidiTypeChoices() {
  static const std::vector<std::pair<std::string, int>> table = {
      {"Controller", 176},     {"RPN", 20},           {"NRPN", 21},
      {"Pitchbend Wheel", 224}, {"Key Aftertouch", 160}, {"Channel Aftertouch", 208}};
  return table;
}

// ---- design information ---------------------------------------------------------------------------

TDesignInfoFields DesignInfoFields(const TSPList& list) {
  // The values are matched by position. Author, mail, site, caption and info are texts alike, so
  // reordering them in the struct would mix them up without a compile error.
  TDesignInfoFields f{list.Author, list.EMail, list.WebSite, list.CaptionText, list.Info, list.IsTopLevel(), ""};
  // Only a top-level list passes its id on; for a nested one StoreDesignInfo returns before it
  // touches PluginId.
  if (list.IsTopLevel()) f.VstId = list.PluginId;
  return f;
}

void StoreDesignInfo(TSPList& list, const TDesignInfoFields& f, std::mt19937& rng) {
  // The limit counts bytes, and substr leaves shorter texts whole. Info below is kept at full
  // length.
  list.Author = f.Author.substr(0, 255);
  list.EMail = f.EMail.substr(0, 255);
  list.WebSite = f.Website.substr(0, 255);
  list.CaptionText = f.Caption.substr(0, 255);
  list.Info = f.Info;
  if (!list.IsTopLevel()) return;
  const std::string& id = f.VstId;
  // The id is four bytes in the card and the export: a shorter or unprintable one gets a new id.
  const bool usable = id.size() >= 4 && std::all_of(id.begin(), id.begin() + 4, [](char ch) { return ch >= 32 && ch < 127; });
  // "Ab1!x" is cut to "Ab1!", while "Ab1" is too short and draws a new id from rng. The size test
  // above runs first, which keeps begin() + 4 inside the string.
  list.PluginId = usable ? id.substr(0, 4) : TSPList::NewPluginId(rng);
}

bool EditDesignInfo(TSPList& list) {
  TDesignInfoFields f = DesignInfoFields(list);
  if (!Ui().Ask(f)) return false;
  // Static, so it is seeded once and later ids continue the same random sequence.
  static std::mt19937 rng{std::random_device{}()};
  StoreDesignInfo(list, f, rng);
  // The edited list may be nested, so the change is marked on the master of its top list. A list
  // without a master has nothing to mark.
  if (TSPMaster* m = list.TopList()->Master) m->Modified = true;
  return true;
}

// ---- design settings ------------------------------------------------------------------------------

TDesignSettingsFields DesignSettingsFields(const TSPMaster& master) {
  // The fields know just 0 and 1, so every non-zero method shows as 1. A stored 3 becomes 1 once
  // the dialog is confirmed unchanged.
  return {master.FeedbackMethod != 0 ? 1 : 0, master.UndenormalizationMethod != 0 ? 1 : 0};
}

void StoreDesignSettings(TSPMaster& master, const TDesignSettingsFields& f) {
  master.FeedbackMethod = f.Feedback == 1 ? 1 : 0;
  master.UndenormalizationMethod = f.Undenormalization == 1 ? 1 : 0;
}

bool EditDesignSettings(TSPMaster& master) {
  TDesignSettingsFields f = DesignSettingsFields(master);
  if (!Ui().Ask(f)) return false;
  StoreDesignSettings(master, f);
  return true;
}

// ---- ports ----------------------------------------------------------------------------------------

TPortPropertiesFields PortFields(const TSPIOPort& port) {
  // The last text only tells the direction. StorePort does not read it back, so an edit cannot
  // turn an input into an output.
  return {port.Name, port.Label, port.Description, port.IsInput ? "Audio Processor Input" : "Audio Processor Output"};
}

void StorePort(TSPIOPort& port, const TPortPropertiesFields& f) {
  port.Name = f.Name.substr(0, 32);
  port.Label = f.Label.substr(0, 32);
  port.Description = f.Description;
}

bool EditPortProperties(TSPIOPort& port) {
  TPortPropertiesFields f = PortFields(port);
  if (!Ui().Ask(f)) return false;
  StorePort(port, f);
  return true;
}

// ---- processors -----------------------------------------------------------------------------------

TProcessorPropertiesFields ProcessorFields(const TSPBase& p) {
  // Panel and Shown start empty and stay so for a processor that none of the casts below matches;
  // its name, caption and description can still be edited. The first matching branch wins, so a
  // class derived from another one in this chain has to be tested before its base.
  TProcessorPropertiesFields f{p.TypeLabel, p.Caption, p.Description, "", {}, "", {}};
  if (const auto* c = dynamic_cast<const TSPGuiControl*>(&p);
      c && (dynamic_cast<const TSPGuiController*>(c) || dynamic_cast<const TSPVUMeter*>(c))) {
    // Being a GUI control is not enough to get here: it must also be a controller or a meter.
    // Other GUI controls go on to the casts below.
    LoadControlPanel(*c, f);
  } else if (const auto* pic = dynamic_cast<const TSPPicture*>(&p)) {
    f.Panel = "Picture";
    f.Shown = {"Draw Style", "Picture Transparent"};
    const char* styles[] = {"Normal", "Tile", "Stretch"};
    // Holding the mode to 0..2 keeps the index inside the array: a stored 7 shows as Stretch.
    f.Values["Draw Style"] = styles[std::clamp<int>(pic->DrawMode, 0, 2)];
    f.Values["Picture Transparent"] = Flag(pic->Transparent);
  } else if (const auto* vm = dynamic_cast<const TSPVoicedMidiProcessor*>(&p)) {
    f.Panel = "KeyRange";
    std::vector<std::string> shown = {"Minimum Key Value", "Maximum Key Value"};
    f.Values["Minimum Key Value"] = std::to_string(vm->LowKey);
    f.Values["Maximum Key Value"] = std::to_string(vm->HighKey);
    // Gates and note velocities share the key range panel and add their own boxes after the two
    // keys.
    if (const auto* g = dynamic_cast<const TSPGate*>(vm)) {
      shown.push_back(kGateVelocityCaption);
      f.Values[kGateVelocityCaption] = Flag(g->UseVelocity != 0);
    } else if (const auto* nv = dynamic_cast<const TSPNoteVelocity*>(vm)) {
      for (const char* c : kNoteVelocityCaptions) shown.push_back(c);
      // The array index ties a caption to its flag: 0 for note-on, 1 for note-off, 2 for using the
      // on velocity at note-off. StoreProcessor uses the same indices, so both places have to
      // change together.
      f.Values[kNoteVelocityCaptions[0]] = Flag(nv->RespondToNoteOn != 0);
      f.Values[kNoteVelocityCaptions[1]] = Flag(nv->RespondToNoteOff != 0);
      f.Values[kNoteVelocityCaptions[2]] = Flag(nv->UseOnVelocityForOff != 0);
    }
    f.Shown = shown;
  } else if (const auto* mc = dynamic_cast<const TSPMidiControllerBase*>(&p)) {
    f.Panel = "Controller";
    f.Shown = {"Controller Number", "Controller Min", "Controller Max"};
    const bool bend = mc->TypeCode == mcPitchBend;
    // Pitch bend listens to no number: the box shows a fixed text and stays disabled.
    f.Values["Controller Number"] = bend ? kNoControllerNumber : std::to_string(mc->ControllerNumber);
    f.Disabled = bend ? "Controller Number" : "";
    f.Values["Controller Min"] = mc->MinText;
    f.Values["Controller Max"] = mc->MaxText;
  } else if (const auto* hv = dynamic_cast<const TSPHostValue*>(&p); hv && hv->TypeCode == mcTempo) {
    // Reached only by the tempo value; a host value with another type code goes on to the casts
    // below.
    f.Panel = "Tempo";
    f.Shown = {kTempoPercentCaption};
    f.Values[kTempoPercentCaption] = Flag(hv->IncludeTempoPercent != 0);
  } else if (const auto* k = dynamic_cast<const TSPConstant*>(&p)) {
    OneNumber(f, "Constant Value", k->ValueText);
  } else if (const auto* sd = dynamic_cast<const TSPSetDelay*>(&p)) {
    OneNumber(f, "Initial Value", sd->InitialText);
  } else if (const auto* od = dynamic_cast<const TSPOneSampleDelay*>(&p)) {
    f.Panel = "OneSampleDelay";
    f.Shown = {"Initial Value", "Reset for note on", "Undenormalize"};
    f.Values["Initial Value"] = od->InitialValueText;
    f.Values["Reset for note on"] = Flag(od->ResetOnNoteOn);
    // A stored mode outside the list plays as the plain delay, which "None" names.
    f.Values["Undenormalize"] = UndenormalizeChoices()[od->Mode >= 1 && od->Mode <= 4 ? static_cast<size_t>(od->Mode) : 0];
  } else if (const auto* wn = dynamic_cast<const TSPWhiteNoiseOscillator*>(&p)) {
    f.Panel = "Noise";
    f.Shown = {"Noise Average", "Random Seed", "Reset for note on"};
    f.Values["Noise Average"] = std::to_string(wn->NoiseAverage);
    f.Values["Random Seed"] = std::to_string(wn->RandomSeed);
    // This caption stands for PureRandom here, while the one-sample delay uses the same text for
    // ResetOnNoteOn. The two do not clash, as each field record serves a single processor.
    f.Values["Reset for note on"] = Flag(wn->PureRandom);
  } else if (const auto* aa = dynamic_cast<const TSPAAOscillator*>(&p)) {
    f.Panel = "Oscillator";
    f.Shown = {"Nyquist Attenuation", "Integrator Cutoff"};
    f.Values["Nyquist Attenuation"] = aa->NyquistText;
    f.Values["Integrator Cutoff"] = aa->CutoffText;
  } else if (const auto* m = dynamic_cast<const TSPMultiOp*>(&p)) {
    OneNumber(f, "Input count...", std::to_string(m->InputCountProperty));
  } else if (const auto* x = dynamic_cast<const TSPMixer*>(&p)) {
    OneNumber(f, "Mixer Input Count", std::to_string(x->PairCount));
  } else if (const auto* e = dynamic_cast<const TSPEnvGen*>(&p)) {
    f.Panel = "EnvGen";
    f.Shown = {"On Sections", "Release Sections"};
    f.Values["On Sections"] = std::to_string(e->OnSectionCount);
    f.Values["Release Sections"] = std::to_string(e->ReleaseSectionCount);
  } else if (const auto* d = dynamic_cast<const TSPDelay*>(&p)) {
    f.Panel = "Delay";
    f.Shown = {"Max Delay", "Time Unit", "Loop", "Interpolate"};
    f.Values["Max Delay"] = std::to_string(d->MaxDelayMs);
    // TimeUnit 1 means seconds and every other value shows as milliseconds. Storing turns the
    // choice back into 1 or 0.
    f.Values["Time Unit"] = d->TimeUnit == 1 ? "Seconds" : "Milliseconds";
    f.Values["Loop"] = Flag(d->Loop != 0);
    f.Values["Interpolate"] = Flag(d->Interpolate != 0);
  } else if (const auto* sr = dynamic_cast<const TSPSchroederReverb*>(&p)) {
    // The reverb borrows the Delay panel but shows only two of its fields. The panel name
    // therefore does not tell the class, and StoreProcessor has to find this branch by type.
    f.Panel = "Delay";
    f.Shown = {"Max Delay", "Time Unit"};
    f.Values["Max Delay"] = std::to_string(sr->MaxDelayMs);
    f.Values["Time Unit"] = sr->TimeUnit == 1 ? "Seconds" : "Milliseconds";
  } else if (const auto* en = dynamic_cast<const TSPEnvelope*>(&p)) {
    f.Panel = "Envelope";
    f.Shown = {kLogarithmicCaption};
    f.Values[kLogarithmicCaption] = Flag(en->IsLogarithmic());
  } else if (const auto* ro = dynamic_cast<const TSPRampOsc*>(&p)) {
    f.Panel = "RampOsc";
    f.Shown = {"Ramp Count", "BWLT Length", "Oversample", "Bandlimited", "Blend"};
    f.Values["Ramp Count"] = std::to_string(ro->RampCount);
    f.Values["BWLT Length"] = std::to_string(ro->TableLength);
    f.Values["Oversample"] = ro->OversampleText;
    f.Values["Bandlimited"] = Flag(ro->Bandlimited);
    f.Values["Blend"] = Flag(ro->Blend);
  } else if (const auto* v = dynamic_cast<const TSPVoiceReduction*>(&p)) {
    f.Panel = "VoiceReduction";
    f.Shown = {"Voice Timeout"};
    f.Values["Voice Timeout"] = std::to_string(v->VoiceTimeout);
  } else if (const auto* cp = dynamic_cast<const TSignalProcessorContainer*>(&p)) {
    f.Panel = "Custom";
    f.Shown = {"In Parent Panel", "Icon Transparent"};
    f.Values["In Parent Panel"] = Flag(cp->InParentPanel);
    f.Values["Icon Transparent"] = Flag(cp->IconTransparent);
  } else if (const auto* mr = dynamic_cast<const TSPMultiRelay*>(&p)) {
    f.Panel = "MultiRelay";
    f.Shown = {"Section Count", "Sync"};
    f.Values["Section Count"] = std::to_string(mr->SectionCount);
    f.Values["Sync"] = Flag(mr->Sync != 0);
  }
  return f;
}

// Writes the fields into the processor and copies many of the resulting values back into f, so f
// then holds what was kept rather than what was typed. f must come from ProcessorFields for this
// same processor.
void StoreProcessor(TSPBase& p, TProcessorPropertiesFields& f) {
  // Branches that copy back nothing that depends on a refresh set this flag and get one at the
  // end. The oscillators and the multi relay call ForwardRefresh themselves, because the values
  // they copy back have to be read after it.
  bool refresh = false;
  p.TypeLabel = f.Name.substr(0, 255);
  p.Caption = f.Caption.substr(0, 255);
  p.Description = f.Description;
  if (f.Panel == "Fader") {
    // static_cast checks nothing at run time. It holds because ProcessorFields sets "Fader" only
    // after its own cast to TSPGuiControl succeeded.
    StoreControlPanel(static_cast<TSPGuiControl&>(p), f.Values);
  } else if (auto* pic = dynamic_cast<TSPPicture*>(&p)) {
    const std::string style = Get(f.Values, "Draw Style");
    // Any other text, a missing one included, gives 0, which the load side shows as Normal.
    pic->DrawMode = style == "Tile" ? 1 : style == "Stretch" ? 2 : 0;
    pic->Transparent = IsOn(f.Values, "Picture Transparent");
  } else if (auto* vm = dynamic_cast<TSPVoicedMidiProcessor*>(&p)) {
    // The clamp comes before the cast, so no number wraps in the 16-bit field: 70000 is stored as
    // 127, where the bare cast would give 4464.
    vm->LowKey = static_cast<int16_t>(HeldInt(f.Values, "Minimum Key Value", kLowestKey, kHighestKey));
    vm->HighKey = static_cast<int16_t>(HeldInt(f.Values, "Maximum Key Value", kLowestKey, kHighestKey));
    f.Values["Minimum Key Value"] = std::to_string(vm->LowKey);
    f.Values["Maximum Key Value"] = std::to_string(vm->HighKey);
    if (auto* g = dynamic_cast<TSPGate*>(vm)) g->UseVelocity = IsOn(f.Values, kGateVelocityCaption) ? 1 : 0;
    if (auto* nv = dynamic_cast<TSPNoteVelocity*>(vm)) {
      nv->RespondToNoteOn = IsOn(f.Values, kNoteVelocityCaptions[0]) ? 1 : 0;
      nv->RespondToNoteOff = IsOn(f.Values, kNoteVelocityCaptions[1]) ? 1 : 0;
      nv->UseOnVelocityForOff = IsOn(f.Values, kNoteVelocityCaptions[2]) ? 1 : 0;
    }
  } else if (auto* mc = dynamic_cast<TSPMidiControllerBase*>(&p)) {
    // The pitch bend box holds a fixed text instead of a number, so parsing it would overwrite
    // ControllerNumber with a value nobody entered.
    if (mc->TypeCode != mcPitchBend) {
      mc->ControllerNumber = HeldInt(f.Values, "Controller Number", 0, mc->HighestNumber());
      f.Values["Controller Number"] = std::to_string(mc->ControllerNumber);
    }
    mc->SetMinText(Get(f.Values, "Controller Min"));
    mc->SetMaxText(Get(f.Values, "Controller Max"));
    refresh = true;
  } else if (auto* hv = dynamic_cast<TSPHostValue*>(&p); hv && hv->TypeCode == mcTempo) {
    hv->IncludeTempoPercent = IsOn(f.Values, kTempoPercentCaption) ? 1 : 0;
  } else if (auto* k = dynamic_cast<TSPConstant*>(&p)) {
    k->SetValueText(Get(f.Values, "Constant Value"));
    // The field is refilled from the member, so it holds the text the setter kept.
    f.Values["Constant Value"] = k->ValueText;
  } else if (auto* sd = dynamic_cast<TSPSetDelay*>(&p)) {
    sd->SetInitialText(Get(f.Values, "Initial Value"));
    f.Values["Initial Value"] = sd->InitialText;
  } else if (auto* od = dynamic_cast<TSPOneSampleDelay*>(&p)) {
    od->SetInitialValueText(Get(f.Values, "Initial Value"));
    od->SetResetOnNoteOn(IsOn(f.Values, "Reset for note on"));
    const auto& modes = UndenormalizeChoices();
    const auto at = std::find(modes.begin(), modes.end(), Get(f.Values, "Undenormalize"));
    // The distance from the start of the list is the mode: "Add noise" gives 4. A name not found
    // gives 0, the plain delay.
    od->SetMode(static_cast<int16_t>(at == modes.end() ? 0 : at - modes.begin()));
    f.Values["Initial Value"] = od->InitialValueText;
  } else if (auto* wn = dynamic_cast<TSPWhiteNoiseOscillator*>(&p)) {
    // Below 1 plays as 1 and is kept as typed; above the cap only slows the table down.
    wn->NoiseAverage = std::min(SafeStrToInt(Get(f.Values, "Noise Average")), TSPWhiteNoiseOscillator::kMaxNoiseAverage);
    wn->RandomSeed = SafeStrToInt(Get(f.Values, "Random Seed"));
    wn->PureRandom = IsOn(f.Values, "Reset for note on");
    f.Values["Noise Average"] = std::to_string(wn->NoiseAverage);
    refresh = true;
  } else if (auto* aa = dynamic_cast<TSPAAOscillator*>(&p)) {
    aa->SetNyquistText(Get(f.Values, "Nyquist Attenuation"));
    aa->SetCutoffText(Get(f.Values, "Integrator Cutoff"));
    aa->ForwardRefresh();  // holds both values to the kernel's range
    f.Values["Nyquist Attenuation"] = aa->NyquistText;
    f.Values["Integrator Cutoff"] = aa->CutoffText;
  } else if (auto* m = dynamic_cast<TSPMultiOp*>(&p)) {
    m->SetInputCountProperty(SafeStrToInt(Get(f.Values, "Input count...")));
    f.Values["Input count..."] = std::to_string(m->InputCountProperty);
  } else if (auto* x = dynamic_cast<TSPMixer*>(&p)) {
    // Held to the pairs the mixer builds.
    x->SetPairCount(static_cast<int16_t>(std::clamp(SafeStrToInt(Get(f.Values, "Mixer Input Count")), 2,
                                                    static_cast<int>(TSPMixer::kMaxPairs))));
    f.Values["Mixer Input Count"] = std::to_string(x->PairCount);
  } else if (auto* e = dynamic_cast<TSPEnvGen*>(&p)) {
    e->SetOnSectionCount(SafeStrToInt(Get(f.Values, "On Sections")));
    e->SetReleaseSectionCount(SafeStrToInt(Get(f.Values, "Release Sections")));
    // The ports are rebuilt once, after both counts are in; a rebuild between the setters would
    // combine a new count with an old one.
    e->RebuildPorts();
    f.Values["On Sections"] = std::to_string(e->OnSectionCount);
    f.Values["Release Sections"] = std::to_string(e->ReleaseSectionCount);
  } else if (auto* d = dynamic_cast<TSPDelay*>(&p)) {
    d->SetMaxDelayMs(SafeStrToInt(Get(f.Values, "Max Delay")));
    d->SetTimeUnit(Get(f.Values, "Time Unit") == "Seconds" ? 1 : 0);
    d->SetLoop(IsOn(f.Values, "Loop"));
    d->SetInterpolate(IsOn(f.Values, "Interpolate"));
    f.Values["Max Delay"] = std::to_string(d->MaxDelayMs);
  } else if (auto* sr = dynamic_cast<TSPSchroederReverb*>(&p)) {
    // The reverb's new length and unit take effect at the next compile.
    sr->SetMaxDelayMs(SafeStrToInt(Get(f.Values, "Max Delay")));
    sr->SetTimeUnit(Get(f.Values, "Time Unit") == "Seconds" ? 1 : 0);
    f.Values["Max Delay"] = std::to_string(sr->MaxDelayMs);
  } else if (auto* en = dynamic_cast<TSPEnvelope*>(&p)) {
    en->SetLogarithmic(IsOn(f.Values, kLogarithmicCaption));
  } else if (auto* ro = dynamic_cast<TSPRampOsc*>(&p)) {
    ro->SetRampCount(SafeStrToInt(Get(f.Values, "Ramp Count")));
    ro->SetTableLength(SafeStrToInt(Get(f.Values, "BWLT Length")));
    ro->SetOversampleText(Get(f.Values, "Oversample"));
    ro->SetBandlimited(IsOn(f.Values, "Bandlimited"));
    ro->SetBlend(IsOn(f.Values, "Blend"));
    ro->ForwardRefresh();  // holds the counts and rebuilds the ramp inputs
    f.Values["Ramp Count"] = std::to_string(ro->RampCount);
    f.Values["BWLT Length"] = std::to_string(ro->TableLength);
    f.Values["Oversample"] = ro->OversampleText;
  } else if (auto* v = dynamic_cast<TSPVoiceReduction*>(&p)) {
    v->SetVoiceTimeout(std::clamp(SafeStrToInt(Get(f.Values, "Voice Timeout")), TSPVoiceReduction::kMinTimeout,
                                  TSPVoiceReduction::kMaxTimeout));
    f.Values["Voice Timeout"] = std::to_string(v->VoiceTimeout);
  } else if (auto* cp = dynamic_cast<TSignalProcessorContainer*>(&p)) {
    cp->InParentPanel = IsOn(f.Values, "In Parent Panel");
    cp->IconTransparent = IsOn(f.Values, "Icon Transparent");
  } else if (auto* mr = dynamic_cast<TSPMultiRelay*>(&p)) {
    // The count is assigned to the member directly, so it is clamped first; the refresh below then
    // works from the held number.
    mr->SectionCount = TSPMultiRelay::ClampSections(SafeStrToInt(Get(f.Values, "Section Count")));
    mr->Sync = IsOn(f.Values, "Sync") ? 1 : 0;
    mr->ForwardRefresh();  // adds or drops the section ports
    f.Values["Section Count"] = std::to_string(mr->SectionCount);
  }
  if (refresh) p.ForwardRefresh();
}

// True means the dialog was confirmed, whether or not a value changed. The dialog works on a copy
// of the settings, so a cancelled one leaves the processor as it was.
bool EditProcessorProperties(TSPBase& p) {
  TProcessorPropertiesFields f = ProcessorFields(p);
  // The dialog waits for the user: the audio side keeps playing meanwhile.
  if (!Ui().Ask(f)) return false;
  TSPMaster* master = p.Master;
  // A processor without a master is edited all the same, just without an edit bracket or a
  // modified mark.
  if (master) master->BeginEdit();
  try {
    StoreProcessor(p, f);
    // The check follows the store because the control's MIDI number and kind may just have
    // changed.
    if (auto* c = dynamic_cast<TSPGuiControl*>(&p)) c->CheckMidiMapping();
    if (master) master->Modified = true;
  } catch (...) {
    // Each BeginEdit needs its EndEdit, so a store that throws closes the edit here before the
    // exception travels on.
    if (master) master->EndEdit();
    throw;
  }
  if (master) master->EndEdit();  // the last edit compiles
  return true;
}
