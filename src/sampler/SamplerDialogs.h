#pragma once
// The small sampler dialogs as model dialogs (Ui().ExecuteDialog): the bank
// information editor and the MIDI bank number chooser. The Qt program shows
// its windows for these names; headless runs answer from queued values.

#include <string>

#include "base/UiServices.h"

class TSamplerBank;
class TSamplerBanks;
class TSBGlobalMIDIBanks;

// Fields "BankName", "Author", "Copyright" (at most 64 characters each) and "Comments".
inline constexpr const char* kSoundFontInfoDialogName = "Soundfont Info";
// Fields "Entries" (one line per used number: the number, a tab, the bank's name)
// and "Bank" (the chosen number 0..16383).
inline constexpr const char* kMidiBankDialogName = "Select Midi Bank Number";
// Fields "Caption", "Items" (one per line) and "Selected" (indexes, comma-separated).
inline constexpr const char* kSelectSamplesDialogName = "Select Samples";
constexpr int kMidiBankRows = 16384;
constexpr size_t kBankInfoTextLength = 64;

// The chooser's line for MIDI bank n: "n - name" when a loaded bank uses it, else "n -".
std::string MidiBankRowText(const TSBGlobalMIDIBanks& map, int n);
TDialogFields MidiBankDialogFields(const TSBGlobalMIDIBanks& map);
// The chooser: the chosen number after OK, else -1.
int SelectMidiBankNumber(const TSamplerBanks& banks);
