/*
 * Fills field structs for the model dialogs, asks through Ui(), and takes answers over only when
 * accepted, so a cancelled dialog changes no bank.
 */
#include "sampler/SamplerDialogs.h"

#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"

std::string MidiBankRowText(const TSBGlobalMIDIBanks& map, int n) {
  const TSBMidiBank* m = map.FindByGlobalNumber(n);
  return m ? std::to_string(n) + " - " + m->GetBankName() : std::to_string(n) + " -";
}

TMidiBankFields MidiBankDialogFields(const TSBGlobalMIDIBanks& map) {
  TMidiBankFields fields;
  for (int i = 0; i < map.Count(); ++i)
    if (const TSBMidiBank* m = map.Get(i)) fields.Entries.emplace_back(m->GlobalNumber, m->GetBankName());
  return fields;
}

int SelectMidiBankNumber(const TSamplerBanks& banks) {
  TMidiBankFields fields = MidiBankDialogFields(banks.GlobalBanks);
  if (!Ui().Ask(fields)) return -1;
  // An accepted number outside the range, such as 16384, also becomes -1, so callers need a single
  // test.
  return fields.Bank >= 0 && fields.Bank < kMidiBankRows ? fields.Bank : -1;
}

bool TSamplerBank::EditInfo() {
  TSoundFontInfoFields fields{BankName, Author, Copyright, Comments};
  if (!Ui().Ask(fields)) return false;
  // The length counts bytes, not letters, so a multi-byte character at the limit can be split.
  BankName = fields.BankName.substr(0, kBankInfoTextLength);
  Author = fields.Author.substr(0, kBankInfoTextLength);
  Copyright = fields.Copyright.substr(0, kBankInfoTextLength);
  Comments = fields.Comments;
  Modified = true;
  return true;
}
