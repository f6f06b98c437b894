#include "sampler/SamplerDialogs.h"

#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"

std::string MidiBankRowText(const TSBGlobalMIDIBanks& map, int n) {
  const TSBMidiBank* m = map.FindByGlobalNumber(n);
  return m ? std::to_string(n) + " - " + m->GetBankName() : std::to_string(n) + " -";
}

TDialogFields MidiBankDialogFields(const TSBGlobalMIDIBanks& map) {
  std::string entries;
  for (int i = 0; i < map.Count(); ++i)
    if (const TSBMidiBank* m = map.Get(i))
      entries += std::to_string(m->GlobalNumber) + "\t" + m->GetBankName() + "\n";
  return {{"Entries", entries}, {"Bank", "0"}};
}

int SelectMidiBankNumber(const TSamplerBanks& banks) {
  TDialogFields fields = MidiBankDialogFields(banks.GlobalBanks);
  if (!Ui().ExecuteDialog(kMidiBankDialogName, fields)) return -1;
  try {
    size_t used = 0;
    const int n = std::stoi(fields["Bank"], &used);
    return used == fields["Bank"].size() && n >= 0 && n < kMidiBankRows ? n : -1;
  } catch (...) {
    return -1;
  }
}

bool TSamplerBank::EditInfo() {
  TDialogFields fields{{"BankName", BankName}, {"Author", Author}, {"Copyright", Copyright}, {"Comments", Comments}};
  if (!Ui().ExecuteDialog(kSoundFontInfoDialogName, fields)) return false;
  BankName = fields["BankName"].substr(0, kBankInfoTextLength);
  Author = fields["Author"].substr(0, kBankInfoTextLength);
  Copyright = fields["Copyright"].substr(0, kBankInfoTextLength);
  Comments = fields["Comments"];
  Modified = true;
  return true;
}
