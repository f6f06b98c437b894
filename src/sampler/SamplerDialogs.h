#pragma once
// The small sampler dialogs as model dialogs (Ui().Ask): the bank
// information editor, the MIDI bank number chooser and the selection list of
// samples or instruments. The Qt program shows its windows for these structs;
// headless runs answer from queued values.

#include <string>
#include <utility>
#include <vector>

#include "base/UiServices.h"

class TSamplerBank;
class TSamplerBanks;
class TSBGlobalMIDIBanks;

// The bank's texts; the first three are cut to 64 characters when stored.
struct TSoundFontInfoFields {
  std::string BankName, Author, Copyright, Comments;
};
// Entries: one per used number (the number, the bank's name; the first of a
// number names it). Bank: the chosen number, 0..16383 (any other is no choice).
struct TMidiBankFields {
  std::vector<std::pair<int, std::string>> Entries;
  int Bank = 0;
};
// Caption: the window's own when empty. Selected: indexes into Items, in and out.
struct TSelectSamplesFields {
  std::string Caption;
  std::vector<std::string> Items;
  std::vector<int> Selected;
};
constexpr int kMidiBankRows = 16384;
constexpr size_t kBankInfoTextLength = 64;

// The chooser's line for MIDI bank n: "n - name" when a loaded bank uses it, else "n -".
std::string MidiBankRowText(const TSBGlobalMIDIBanks& map, int n);
TMidiBankFields MidiBankDialogFields(const TSBGlobalMIDIBanks& map);
// The chooser: the chosen number after OK, else -1.
int SelectMidiBankNumber(const TSamplerBanks& banks);
