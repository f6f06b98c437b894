// Instrument definition files as the program loads them, then answered by
// every query the track and event editors make, for each list header the
// file names.
#include "FuzzSupport.h"
#include "song/InstrFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("instruments.ins");
  FuzzWriteFile(file, data, size);
  TInstrFile f;
  f.LoadFromFile(file);
  std::vector<std::string> names;
  // A line such as "[Drums]" gives "Drums" and "[]" gives an empty name. The first eight matches
  // are taken in line order, repeats included.
  for (const std::string& l : f.Lines)
    if (l.size() >= 2 && l.front() == '[' && l.back() == ']' && names.size() < 8) names.push_back(l.substr(1, l.size() - 2));
  // Added after the cap of eight, so a file without any header still gets one round of queries,
  // and there are at most nine names.
  names.push_back("General MIDI");
  TStringLines banks, out;
  for (const std::string& name : names) {
    f.GetBankList(name, banks);
    banks.push_back("0");
    banks.push_back("ALL");
    // Keeps the work bounded: nine names with six banks each make at most 54 inner rounds. The cut
    // is from the end, so with five banks listed "0" stays and "ALL" goes.
    if (banks.size() > 6) banks.resize(6);
    for (const std::string& bank : banks) {
      std::string list = f.GetPatchListName(name, bank);
      f.GetPatchNames(list, out);
      (void)f.GetPatchName(list, "0");
      (void)f.GetPatchName(name, "127");
      (void)f.GetNoteListName(name, bank, "0", true);
      (void)f.GetNoteListName(name, bank, "ALL", false);
    }
    f.GetNames(".Note Names", name, out);
    f.GetNames(".Controller Names", name, out);
    (void)f.HasKey(name, "Drum[*,*]");
    (void)f.GetInstrumentValue(name, "BankSelMethod");
    (void)f.GetBankSelMethod(name);
    (void)f.HasList(".Patch Names", name);
  }
  return 0;
}
