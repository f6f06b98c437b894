#pragma once
// The sampler window's commands on the zone list, on instruments and presets
// and on whole samples and banks, as model code the window calls and tests
// drive headless. Every change is made under the audio lock; a command that
// frees what a voice may be playing (zones, a sample, a bank) first stops the
// engine's voices inside that same hold. Questions go through Ui().

#include <string>

#include "sampler/ZonePanelModel.h"

class TSamplerBanks;

namespace zonecmd {

constexpr size_t kItemNameLength = 48;

// The selected zones, whatever their values: from the highest index down.
bool DeleteZones(const TZoneSelection& selection);
// "Delete zone/s?" first.
bool AskDeleteZones(const TZoneSelection& selection);
// Zones for samples (instrument level) or instruments (preset level) the user
// picks in the selection list; no list when the bank has no samples.
bool AddZones(const TZoneSelection& selection);
// Each selected zone one place up (front) or down; answers the new current index, -1 when nothing moved.
int MoveZones(const TZoneSelection& selection, bool up);
// Each selected zone once, the copy before it.
bool DuplicateZones(const TZoneSelection& selection);

// Instrument level, selected zones.
bool TuneZones(const TZoneSelection& selection, int semitones);          // clamped to -128..127
bool ScaleZoneVolumes(const TZoneSelection& selection, double percent);  // 0..1 SoundFont, 0..2 else
// Key splits from `start` by `increment`; keys stay in 0..127 and each range low..high.
bool NumberZonesSequentially(const TZoneSelection& selection, int start, int increment);
// The two input boxes ("Start Pitch/Key", "Increment") and their messages.
bool AskNumberZonesSequentially(const TZoneSelection& selection);

// A new instrument or preset named `name` (cut to 48, empty: "InstrX"/"PresetX");
// its index, or -1 (a preset needs an instrument: "Create instruments before presets!").
int NewInstrumentOrPreset(TSamplerBank& bank, bool presetLevel, const std::string& name);
// The input box first; -1 when cancelled.
int AskNewInstrumentOrPreset(TSamplerBank& bank, bool presetLevel);
// Renames without cutting; false for an empty name or no item.
bool RenameInstrumentOrPreset(TSamplerBank& bank, bool presetLevel, int index, const std::string& name);
// A copy of an instrument or preset inserted at `index` (-1: at the end); its index, -1 for none.
int PasteInsert(TSamplerBank& bank, const TSBInstrument* instrument, const TSBPreset* preset, int index);

// Paste New (index -1) and Paste Insert share PasteInsert. Paste Mix and
// Paste Replace: the copied item's zones appended to (mix) or put in place of
// (replace) the zones of the item at `index`; an instrument takes only an
// instrument, a preset either. An item pasted into itself mixes a copy of its
// own zones; replacing it with itself changes nothing.
bool PasteInto(TSamplerBank& bank, bool presetLevel, int index, const TSBInstrument* instrument,
               const TSBPreset* preset, bool replace);
// Frees the instrument (and the preset zones that play it) or the preset, voices stopped first.
bool DeleteInstrumentOrPreset(TSamplerBank& bank, bool presetLevel, int index);
// "Delete instrument?" / "Delete preset?" first.
bool AskDeleteInstrumentOrPreset(TSamplerBank& bank, bool presetLevel, int index);

// Bank-wide commands of the command menu; each answers whether the bank changed.
// "Normalize the volume levels?" first.
bool AskNormalizeVolumes(TSamplerBank& bank);
inline constexpr const char* kRenumberQuestion = "Renumber the bank and program numbers of every preset?";
// kRenumberQuestion, then "Re-sort by bank and program after?" (the re-sort).
bool AskRenumberPresets(TSamplerBank& bank);
// The presets emptied (voices stopped), then one preset per instrument: bank 0, program i.
bool CreatePresetsForInstruments(TSamplerBank& bank);
// Instrument level: an instrument per sample chosen in the list ("Create
// Instruments For Sample/s"), named after it, one zone on it with a short
// envelope and the sample's own loop. No list for a bank without samples.
bool CreateInstrumentsForSamples(TSamplerBank& bank);
// Preset level: a preset (bank 0, program 0) per instrument chosen in the list,
// named after it, one zone on it. No list without samples or instruments.
bool CreatePresetsForChosenInstruments(TSamplerBank& bank);
// "Purge unused instruments?" first, then "No Soundfont active..." without a
// bank; instruments no preset plays go, voices stopped first.
bool AskPurgeUnusedInstruments(TSamplerBank* bank);

// Frees the sample (and the zones that play it) with the voices stopped.
bool DeleteSample(TSamplerBank& bank, int sampleIndex);
// Removes the bank from the registry and frees it with the voices stopped; the other banks are told.
bool ClearBank(TSamplerBanks& banks, TSamplerBank* bank);
// The confirmation the window asks before ClearBank.
std::string ClearBankQuestion(const TSamplerBank& bank);

}  // namespace zonecmd
