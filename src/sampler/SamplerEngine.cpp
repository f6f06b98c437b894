/*
 * Keeps the registry of loaded sound banks and changes it in step with the audio thread. A bank
 * opened from a file is parsed first, then InstallBank puts it into Banks_ under the audio lock,
 * once the voices have been told to stop. GlobalBanks holds bare pointers into those banks, so
 * adding or removing a bank rebuilds or clears it before the lock is left. Queued
 * TBanksChangedWork entries run after that, outside the lock. Configurations and projects store
 * only bank numbers and file names, and loading them goes back through OpenBank, which reads the
 * bank files again.
 */
#include "sampler/SamplerEngine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "base/FileUtils.h"
#include "base/GlobalSettings.h"
#include "base/SafeFileWrite.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sampler/BankSearch.h"
#include "sampler/SamplerDialogs.h"
#include "song/xsStreamUtils.h"

namespace {

constexpr char kConfigTag[] = "WAVETABLEFILE";
// The tag is stored without its closing zero: 13 letters, then 4 version bytes, so the bank list
// of a configuration starts at offset 17.
constexpr size_t kConfigTagLength = 13;
constexpr char kConfigVersion[] = "3.03";

// A folder or device at the path does not count; only a regular file passes.
bool FileExists(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string LowerTrim(const std::string& text) {
  std::string s = TrimText(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes from 128 up become where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Cut(const std::string& text, size_t n) { return text.size() > n ? text.substr(0, n) : text; }

// Programs index tables of 128 presets, so 200 becomes 127 and -1 becomes 0 instead of reaching
// outside the table.
int32_t ClampProgram(int32_t program) { return std::clamp(program, 0, 127); }

// Set once the user declines to look for a missing bank. Nothing sets it back, so LocateBankFile
// does not ask again for the rest of the run.
bool gSkipMissingBanks = false;
TSamplerEngine* gProgramEngine = nullptr;

}  // namespace

// ---- bank lists ---------------------------------------------------------------------
void WriteBankReferenceList(TStream& s, const std::vector<TBankReference>& list) {
  // The layout is a 16-bit count, then a 16-bit number and a short string for each entry.
  // ReadBankReferenceList depends on this order.
  WriteInt16(s, static_cast<int16_t>(list.size()));
  for (const auto& r : list) {
    WriteInt16(s, r.Number);
    WriteShortStrToStream(s, TrimText(r.FileName));
  }
}

// Throws on a negative count or a cut list and returns nothing partial, which lets
// ReadConfiguration refuse a damaged file while the current banks are still loaded.
std::vector<TBankReference> ReadBankReferenceList(TStream& s) {
  if (s.Remaining() < 2) throw EStreamError("The bank list is cut short");
  int16_t count = ReadInt16(s);
  if (count < 0) throw EStreamError("The bank list has a negative count");
  // Each entry needs its number and the short text's count at least.
  CheckCount(s, count, 4, "bank list");
  std::vector<TBankReference> list;
  for (int16_t i = 0; i < count; ++i) {
    // The count was weighed against the smallest possible entries only. Long names can use up the
    // bytes sooner, so the room is tested again before each entry.
    if (s.Remaining() < 4) throw EStreamError("The bank list is cut short");
    TBankReference r;
    r.Number = ReadInt16(s);
    ReadShortStrFromStream(s, r.FileName);
    list.push_back(std::move(r));
  }
  return list;
}

// ---- global MIDI bank map -----------------------------------------------------------
TSBMidiBank* TSBGlobalMIDIBanks::FindByGlobalNumber(int32_t n) const {
  for (TSBMidiBank* m : Items_)
    if (m && m->GlobalNumber == n) return m;
  return nullptr;
}

// The first MIDI bank in registry order keeps a global number. If two banks both carry number 5,
// the one earlier in Banks_ is listed and the later one is left out until the earlier goes. The
// entries are borrowed, so this must run again whenever a bank joins or leaves.
void TSBGlobalMIDIBanks::Rebuild() {
  Items_.clear();
  if (!Owner) return;
  for (int i = 0; i < Owner->Count(); ++i) {
    TSamplerBank* bank = Owner->Get(i);
    if (!bank) continue;
    for (const auto& m : bank->MidiBanks)
      if (m && !Contains(m->GlobalNumber)) Items_.push_back(m.get());
  }
}

// ---- registry -------------------------------------------------------------------------
TSamplerBanks::TSamplerBanks(TSamplerEngine* engine) : Engine(engine) {
  OpenStream = [](const std::string& fileName) -> std::unique_ptr<TStream> {
    return std::make_unique<TFileStream>(fileName, TFileMode::OpenRead);
  };
}

TSamplerBanks::~TSamplerBanks() {
  // The map goes first because its pointers lead into the banks freed on the next line.
  GlobalBanks.Clear();
  Banks_.clear();
}

TSamplerBank* TSamplerBanks::Get(int index) const {
  return index >= 0 && index < Count() ? Banks_[static_cast<size_t>(index)].get() : nullptr;
}

// The number identifies a bank here, not its position. InstallBank replaces a bank of the same
// number, so an install never adds a second match.
TSamplerBank* TSamplerBanks::FindById(int32_t number) const {
  for (const auto& b : Banks_)
    if (b && b->BankNumber == number) return b.get();
  return nullptr;
}

int TSamplerBanks::IndexOf(const TSamplerBank* bank) const {
  for (size_t i = 0; i < Banks_.size(); ++i)
    if (Banks_[i].get() == bank) return static_cast<int>(i);
  return -1;
}

TSBMidiBank* TSamplerBanks::FindMidiBank(int32_t number, int32_t key) const {
  TSamplerBank* b = FindById(number);
  return b ? b->MidiBanks.FindByKey(key) : nullptr;
}

TSBInstrument* TSamplerBanks::GetInstrumentByIndex(int32_t number, int index) const {
  TSamplerBank* b = FindById(number);
  return b ? b->Instruments.Get(index) : nullptr;
}

TSBPreset* TSamplerBanks::GetPresetByIndex(int32_t number, int index) const {
  TSamplerBank* b = FindById(number);
  return b ? b->Presets.Get(index) : nullptr;
}

// Looks in the numbered bank first and widens the search only with fallback set. Without it the
// result is the exact slot or null, which is how GetPresetName avoids showing the name of a
// substitute.
TSBPreset* TSamplerBanks::FindPreset(int32_t number, int32_t midiBank, bool fallback, bool drum, int32_t program) const {
  program = ClampProgram(program);
  TSBPreset* p = nullptr;
  if (FindById(number)) {
    if (TSBMidiBank* m = FindMidiBank(number, midiBank)) {
      // Drum presets belong to the whole bank, not to one MIDI bank. A key of 128 or more selects
      // them even when drum is false.
      const auto& table = (midiBank >= 128 || drum) ? m->Bank->DrumPresets : m->Presets;
      p = table[static_cast<size_t>(program)];
      // If program 40 is empty, program 0 of the same table is taken.
      if (!p && fallback) p = table[0];
    }
    if (!p && fallback) {
      // Reached when the MIDI bank is absent or its program 0 is empty too. MIDI bank 0 then
      // supplies its program 0, not the requested program; for drums the drum table is tried
      // before the melodic one.
      if (TSBMidiBank* m0 = FindMidiBank(number, 0)) {
        if (drum) {
          p = m0->Bank->DrumPresets[0];
          if (!p) p = m0->Presets[0];
        } else {
          p = m0->Presets[0];
        }
      }
    }
  }
  // The last resort reads the same midiBank value as a global number, so the preset may come from
  // a different sampler bank.
  if (!p && fallback) p = FindPresetByGlobalBank(midiBank, program, true, drum);
  return p;
}

// Works like FindPreset but starts from the global map, so the caller needs no sampler bank
// number. Even with fallback the result can be null, for instance when no bank is loaded.
TSBPreset* TSamplerBanks::FindPresetByGlobalBank(int32_t globalNumber, int32_t program, bool fallback,
                                                 bool drum) const {
  program = ClampProgram(program);
  TSBPreset* p = nullptr;
  if (TSBMidiBank* g = FindGlobalMidiBank(globalNumber)) {
    if (drum) {
      p = g->Bank->DrumPresets[static_cast<size_t>(program)];
      if (!p && fallback) p = g->Bank->DrumPresets[0];
      if (!p && fallback) p = g->Presets[0];
    } else {
      p = g->Presets[static_cast<size_t>(program)];
      if (!p && fallback) {
        // Unlike FindPreset, this tries the requested program in MIDI bank 0 before settling for
        // program 0. With program 40 missing, the order is 40 in MIDI bank 0, then 0 there.
        if (TSBMidiBank* m0 = g->Bank->MidiBanks.FindByNumber(0)) {
          p = m0->Presets[static_cast<size_t>(program)];
          if (!p) p = m0->Presets[0];
        }
      }
    }
  }
  if (!p && fallback) {
    for (const auto& b : Banks_) {
      // The first bank that has any MIDI bank decides the result, even if its program 0 is empty;
      // later banks are not tried.
      if (b && b->MidiBanks.Count() > 0) return b->MidiBanks[0]->Presets[0];
    }
  }
  return p;
}

std::string TSamplerBanks::GetMidiBankText(int32_t number, int32_t key) const {
  return FindMidiBank(number, key) ? Cut(std::to_string(key), 20) : std::string();
}

std::string TSamplerBanks::GetPresetName(int32_t number, int32_t midiBank, bool drum, int32_t program) const {
  TSBPreset* p = FindPreset(number, midiBank, false, drum, program);
  return p ? Cut(TrimText(p->Name), 20) : std::string();
}

std::string TSamplerBanks::GetSampleName(int32_t number, int index) const {
  TSamplerBank* b = FindById(number);
  TSBSample* s = b ? b->Samples.Get(index) : nullptr;
  return s ? Cut(TrimText(s->Name()), 20) : std::string();
}

std::string TSamplerBanks::GetGlobalMidiBankName(int32_t globalNumber) const {
  TSBMidiBank* m = FindGlobalMidiBank(globalNumber);
  return m ? TrimText(m->GetBankName()) : std::string();
}

std::string TSamplerBanks::GetGlobalPresetName(int32_t globalNumber, int32_t program, bool drum) const {
  TSBPreset* p = FindPresetByGlobalBank(globalNumber, program, false, drum);
  return p ? TrimText(p->Name) : std::string();
}

// Takes a bank out of the registry without freeing it: the caller owns the result. Null comes back
// for a bank that is not registered, and then nothing has changed.
std::unique_ptr<TSamplerBank> TSamplerBanks::Detach(TSamplerBank* bank) {
  int i = IndexOf(bank);
  if (i < 0) return nullptr;
  std::unique_ptr<TSamplerBank> out;
  {
    TAudioLockGuard lock;
    // The voices stop before the bank leaves: none reads it after the lock is left.
    if (Engine) Engine->StopVoices();
    out = std::move(Banks_[static_cast<size_t>(i)]);
    Banks_.erase(Banks_.begin() + i);
    GlobalBanks.Rebuild();
  }
  // The bank must not keep a pointer to a registry it has left, since SaveToFile reaches the
  // engine through Owner.
  out->Owner = nullptr;
  if (Engine) Engine->RunBanksChangedWork();
  return out;
}

std::vector<std::unique_ptr<TSamplerBank>> TSamplerBanks::DetachAll() {
  std::vector<std::unique_ptr<TSamplerBank>> out;
  {
    TAudioLockGuard lock;
    if (Engine) Engine->StopVoices();
    // The swap empties the registry in one step and keeps the banks alive in out, so they are
    // freed by the caller after the lock is left, as Clear does by dropping the result.
    out.swap(Banks_);
    GlobalBanks.Clear();
  }
  for (auto& b : out)
    if (b) b->Owner = nullptr;
  if (Engine) Engine->RunBanksChangedWork();
  return out;
}

// Takes ownership and makes the bank visible to the audio thread. A registered bank with the same
// number is replaced and freed, so a pointer to it held by a caller is dead afterwards. The new
// bank goes to the end of the list, and the returned pointer stays owned by the registry.
TSamplerBank* TSamplerBanks::InstallBank(std::unique_ptr<TSamplerBank> bank) {
  if (!bank) return nullptr;
  // Caches and the MIDI bank table are built before the audio thread can see the bank.
  bank->Owner = nullptr;
  bank->Changed();
  // Kept because bank is empty once it has been moved into Banks_.
  TSamplerBank* raw = bank.get();
  std::unique_ptr<TSamplerBank> replaced;
  {
    TAudioLockGuard lock;
    if (Engine) Engine->StopVoices();
    int i = IndexOf(FindById(raw->BankNumber));
    if (i >= 0) {
      replaced = std::move(Banks_[static_cast<size_t>(i)]);
      Banks_.erase(Banks_.begin() + i);
    }
    raw->Owner = this;
    Banks_.push_back(std::move(bank));
    GlobalBanks.Rebuild();
  }
  // Freed with the lock left: no voice plays from it any more.
  replaced.reset();
  if (Engine) Engine->RunBanksChangedWork();
  return raw;
}

void TSamplerBanks::Clear() { DetachAll(); }

// A negative number asks the user for one. Going on with a number that another sampler bank holds
// makes InstallBank replace that bank.
TSamplerBank* TSamplerBanks::NewBank(int32_t number, int kind) {
  if (number < 0) number = SelectMidiBankNumber(*this);
  if (number < 0) return nullptr;
  if (IsBankNumberUsed(number)) {
    if (!ConfirmYesNo("That bank is already being used, would you like to continue anyway?")) return nullptr;
  }
  auto bank = std::make_unique<TSamplerBank>();
  bank->Author = "Yendrova";
  bank->Modified = false;
  bank->IsNew = true;
  bank->FileName = UniqueBankName("Untitled") + (kind == 1 ? ".sf2" : kind == 2 ? ".dls" : ".mf2");
  bank->BankNumber = number;
  // Installing sends the banks-changed message (under the audio lock).
  return InstallBank(std::move(bank));
}

std::string TSamplerBanks::UniqueBankName(const std::string& base) const {
  for (int n = 1;; ++n) {
    std::string candidate = base + std::to_string(n);
    std::string key = LowerTrim(candidate);
    bool used = false;
    for (const auto& b : Banks_)
      if (b && LowerTrim(b->FileName) == key) used = true;
    if (!used) return candidate;
  }
}

// Searches the MIDI bank numbers in the global map. With 0, 1 and 3 in use, a start of 0 gives 2.
int32_t TSamplerBanks::FirstFreeGlobalNumber(int32_t start) const {
  int32_t n = std::max(start, 0);
  while (GlobalBanks.Contains(n)) ++n;
  return n;
}

// Tries the name as given, then the configured sampler folder, then the user. An empty result
// means not found, and OpenBank turns that into its error text.
std::string TSamplerBanks::LocateBankFile(const std::string& fileName) {
  if (FileExists(fileName)) return fileName;
  std::string folder = ReadGlobalString("PATHS", "SAMPLER", "");
  if (!folder.empty()) {
    std::string found = LocateFile(fileName, folder);
    if (FileExists(found)) return found;
  }
  if (gSkipMissingBanks) return {};
  // With no separator find_last_of gives npos, and adding 1 wraps to 0, so the whole name is kept.
  // "banks/a.sf2" becomes "a.sf2".
  std::string name = fileName.substr(fileName.find_last_of("/\\") + 1);
  if (!Ui().ConfirmYesNo("The Samplerbank \"" + name + "\" cannot be found. Either you do not have it on your disk, "
                         "or it is not in a path specified in your Paths setup. Would you like to try to find it "
                         "yourself?")) {
    gSkipMissingBanks = true;
    return {};
  }
  std::string chosen;
  return BrowseBankFile(chosen) && FileExists(chosen) ? chosen : std::string();
}

// Builds a bank without touching the registry, so a failed load costs no loaded bank. Failures,
// exceptions included, come back as null with the text in error, which must not be null.
std::unique_ptr<TSamplerBank> TSamplerBanks::LoadBankFile(const std::string& fileName, int32_t number,
                                                          std::string* error) {
  auto bank = std::make_unique<TSamplerBank>();
  bank->BankNumber = number;
  try {
    std::unique_ptr<TStream> stream = OpenStream(fileName);
    int32_t n = bank->LoadFromStream(*stream, fileName);
    if (n < 1) {
      *error = bank->LastError.empty() ? "\"" + fileName + "\" is not a sound bank this program reads"
                                       : bank->LastError;
      return nullptr;
    }
  } catch (const std::exception& e) {
    *error = e.what();
    return nullptr;
  }
  // Cleared after loading, so that a bank just read from disk does not make QuerySaveChanges ask
  // about it.
  bank->IsNew = false;
  bank->Modified = false;
  return bank;
}

// Returns the number the bank was installed under, or -1. With askIfUsed false, a bank already
// holding that number is replaced without a question.
int32_t TSamplerBanks::OpenBank(const std::string& fileName, int32_t number, bool askIfUsed) {
  LastError.clear();
  if (number < 0) number = FirstFreeGlobalNumber(0);
  std::string path = LocateBankFile(fileName);
  if (path.empty()) {
    LastError = "The sound bank \"" + fileName + "\" cannot be found";
    return -1;
  }
  if (askIfUsed && IsBankNumberUsed(number) && !ConfirmYesNo("That root MIDI bank number is already used. Continue?"))
    return -1;
  // Parsed with the audio lock free; the registry changes only once the bank is whole.
  std::unique_ptr<TSamplerBank> bank = LoadBankFile(path, number, &LastError);
  if (!bank) return -1;
  InstallBank(std::move(bank));
  return number;
}

TSamplerBank* TSamplerBanks::OpenBankInteractive(const std::string& fileName, int32_t number) {
  if (number < 0) return nullptr;
  std::string name = TrimText(fileName);
  if (name.empty() || !FileExists(name)) {
    if (!BrowseBankFile(name) || name.empty()) return nullptr;
  }
  int32_t n = OpenBank(name, number, true);
  // LastError is empty when the user declined the number already in use, so that refusal shows no
  // message.
  if (n < 0) {
    if (!LastError.empty()) ShowErrorMessage(LastError);
    return nullptr;
  }
  return FindById(n);
}

// Pairs with ReleaseBank through UseCount. Two acquisitions sharing one bank give a count of 2:
// the first release leaves 1 and keeps the bank, the second reaches 0 and deletes it.
int32_t TSamplerBanks::AcquireBank(const std::string& fileName) {
  if (TrimText(fileName).empty()) return -1;
  // One file is one bank by its canonical path, letter case included. The
  // registry changes only on this thread, so the search (which asks the disk)
  // runs with the lock free.
  for (int i = 1; i < Count(); ++i) {
    TSamplerBank* b = Get(i);
    if (b && SameBankFile(b->FileName, fileName)) {
      TAudioLockGuard lock;
      ++b->UseCount;
      return b->BankNumber;
    }
  }
  int32_t n = OpenBank(TrimText(fileName), -1, false);
  if (n >= 0) {
    TAudioLockGuard lock;
    // Looked up again by number because OpenBank hands back only that, having given the bank to
    // the registry.
    if (TSamplerBank* b = FindById(n)) b->UseCount = 1;
  }
  return n;
}

// Returns true only when this call deleted the bank; false covers both an unknown number and a
// bank still in use.
bool TSamplerBanks::ReleaseBank(int32_t number) {
  TSamplerBank* b = nullptr;
  {
    TAudioLockGuard lock;
    b = FindById(number);
    if (!b) return false;
    if (--b->UseCount > 0) return false;
  }
  // Done with the lock left, because Detach afterwards calls RunBanksChangedWork, which does
  // nothing while this thread holds the lock.
  DeleteBank(b);
  return true;
}

bool TSamplerBanks::DeleteBank(TSamplerBank* bank) {
  if (!bank) return false;
  std::unique_ptr<TSamplerBank> gone = Detach(bank);
  gone.reset();
  return true;
}

void TSamplerBanks::DeleteBankById(int32_t number) { DeleteBank(FindById(number)); }

bool TSamplerBanks::HasUnsavedBanks() const {
  for (const auto& b : Banks_)
    if (b && (b->IsNewBank() || b->IsModifiedBank())) return true;
  return false;
}

// True means the caller may go on to replace or list the banks. A cancel or a failed save stops
// the walk, but banks already saved or deleted on the way stay so.
bool TSamplerBanks::QuerySaveChanges() {
  for (int i = 0; i < Count();) {
    TSamplerBank* b = Get(i);
    if (!b || !(b->IsNewBank() || b->IsModifiedBank())) {
      ++i;
      continue;
    }
    TUiAnswer a = Ui().AskYesNoCancel("Save changes to sampler bank " + std::to_string(i) + " : " + b->FileName + " ?");
    if (a == TUiAnswer::Cancel) return false;
    if (a == TUiAnswer::Yes) {
      if (b->SaveToFile(b->FileName) < 1) {
        ShowErrorMessage(b->LastError.empty() ? "The bank \"" + b->FileName + "\" could not be saved" : b->LastError);
        return false;
      }
      b->Modified = false;
      b->IsNew = false;
      ++i;
    } else if (b->IsNewBank()) {
      // A new bank the user does not want saved is dropped. The index stays put because the next
      // bank moves into this place: after deleting index 0, the former index 1 is the new 0.
      DeleteBank(b);
    } else {
      ++i;
    }
  }
  return true;
}

void TSamplerBanks::UpdateAll() {
  TAudioLockGuard lock;
  for (const auto& b : Banks_)
    if (b) b->Changed();
  // Comes after the loop because the map is built from the MIDI bank tables that Changed renews.
  GlobalBanks.Rebuild();
}

std::vector<TBankReference> TSamplerBanks::BankReferences() const {
  std::vector<TBankReference> list;
  for (const auto& b : Banks_)
    if (b) list.push_back({static_cast<int16_t>(b->BankNumber), TrimText(b->FileName)});
  return list;
}

int64_t TSamplerBanks::WriteBankReferences(TStream& s) const {
  int64_t start = s.GetPosition();
  WriteBankReferenceList(s, BankReferences());
  return s.GetPosition() - start;
}

// A file that fails to open does not stop the rest. True therefore means that the list had
// entries, not that they all loaded, and LastError tells only about the last one tried.
bool TSamplerBanks::OpenBankReferences(const std::vector<TBankReference>& list) {
  if (list.empty()) return false;
  for (const auto& r : list) OpenBank(r.FileName, r.Number, false);
  return true;
}

bool TSamplerBanks::ReadBankReferences(TStream& s) { return OpenBankReferences(ReadBankReferenceList(s)); }

bool TSamplerBanks::WriteConfiguration(const std::string& fileName) {
  // The file records names, not bank contents, so unsaved banks are settled before their names are
  // written.
  if (!QuerySaveChanges()) return false;
  TMemoryStream m;
  m.WriteBuffer(kConfigTag, kConfigTagLength);
  m.WriteBuffer(kConfigVersion, 4);
  WriteBankReferences(m);
  std::string error;
  std::string_view bytes(reinterpret_cast<const char*>(m.Bytes().data()), m.Bytes().size());
  if (!TryWriteFileSafely(fileName, bytes, &error)) {
    LastError = error;
    return false;
  }
  return true;
}

// Checks the file before replacing anything: unsaved banks are settled first, then the tag and the
// whole list are read, and only then are the loaded banks cleared. A sound file with an empty list
// still clears them and returns false.
bool TSamplerBanks::ReadConfiguration(const std::string& fileName) {
  LastError.clear();
  if (!QuerySaveChanges() || !FileExists(fileName)) return false;
  std::vector<TBankReference> list;
  try {
    TFileStream f(fileName, TFileMode::OpenRead);
    char tag[kConfigTagLength] = {};
    if (f.Read(tag, kConfigTagLength) != kConfigTagLength || std::memcmp(tag, kConfigTag, kConfigTagLength) != 0) {
      ShowErrorMessage("That is not a valid sampler fonts config file!");
      return false;
    }
    if (f.Remaining() < 4) throw EStreamError("the file ends after its header");
    f.Seek(4);
    list = ReadBankReferenceList(f);
  } catch (const EStreamError& e) {
    // A damaged list is refused before any bank is let go.
    LastError = "\"" + fileName + "\": " + e.what();
    ShowErrorMessage(LastError);
    return false;
  }
  Clear();
  return OpenBankReferences(list);
}

// Here the banks themselves lie in the stream, each as number, name and data, so loading one has
// to leave the stream at the next number. The old banks go before anything is read; an exception
// leaves only those installed so far.
bool TSamplerBanks::ReadBundleBanks(TStream& s) {
  Clear();
  if (s.Remaining() < 4) throw EStreamError("The bundle's bank list is cut short");
  int32_t count = ReadInt32(s);
  CheckCount(s, count, 4, "bundle bank");
  for (int32_t i = 0; i < count; ++i) {
    if (s.Remaining() < 2) throw EStreamError("The bundle's bank list is cut short");
    int16_t number = ReadInt16(s);
    std::string name;
    ReadShortStrFromStream(s, name);
    auto bank = std::make_unique<TSamplerBank>();
    bank->BankNumber = number;
    // A bank that does not load is freed here and the loop goes on, so true does not promise that
    // all were installed.
    if (bank->LoadFromStream(s, name) >= 1) InstallBank(std::move(bank));
  }
  return true;
}

// ---- bank files ---------------------------------------------------------------------------
int32_t TSamplerBank::LoadFromFile(const std::string& fileName) {
  try {
    TFileStream f(fileName, TFileMode::OpenRead);
    return LoadFromStream(f, fileName);
  } catch (const EStreamError& e) {
    LastError = e.what();
    return 0;
  }
}

// Returns 0 with LastError set on failure. Saving under a SoundFont name also changes the bank in
// memory, because stereo samples are split and volumes normalized before writing.
int TSamplerBank::SaveToFile(const std::string& fileName) {
  LastError.clear();
  {
    // The audio thread may be reading the lists and the sample data.
    TAudioLockGuard lock;
    if (BankKindOfFileName(fileName) == TSBBankKind::SoundFont) {
      // Splitting rewrites sample data in place: no voice may play it meanwhile.
      if (Owner && Owner->Engine) Owner->Engine->StopVoices();
      if (Samples.HasStereo()) Samples.SplitAllStereo(false);
      NormalizeVolumesForSoundFont();
    }
    Samples.Pack();
    Instruments.Pack();
    Presets.Pack();
  }
  // StopVoices ran under the lock, where queued work is held back, so it is run now that the lock
  // has been left.
  if (Owner && Owner->Engine) Owner->Engine->RunBanksChangedWork();
  int result = 0;
  try {
    // The old file stays until the new one is whole.
    WriteFileSafely(fileName, [&](TStream& s) {
      // The writer reports an unsupported kind by its result. Throwing turns that into a failure
      // WriteFileSafely can see, so the unfinished output does not take the place of the old file.
      result = SaveToStream(s, fileName);
      if (result < 1) throw EStreamError("\"" + fileName + "\": no writer for this kind of bank file");
    });
  } catch (const std::exception& e) {
    LastError = e.what();
    return 0;
  }
  return result;
}

// ---- engine ----------------------------------------------------------------------------------
TSamplerEngine::TSamplerEngine() = default;

TSamplerEngine::~TSamplerEngine() {
  EditorVisible = false;
  // Emptying the registry still sends the change message and runs queued work, so it comes before
  // the list is taken apart.
  Banks.Clear();
  // Work still queued outlives the engine. Clearing its link keeps a later Withdraw from reaching
  // into the freed list.
  for (TBanksChangedWork* w : LeftWork_) w->LeftWith_ = nullptr;
  LeftWork_.clear();
}

// Queues the work once at most. Leaving it again with the same engine keeps its place in line;
// leaving it with another engine first takes it off the old list.
void TBanksChangedWork::LeaveWith(TSamplerEngine& engine) {
  if (LeftWith_ == &engine) return;
  Withdraw();
  engine.LeftWork_.push_back(this);
  LeftWith_ = &engine;
}

// The engine's list holds bare pointers, so a queued work has to be withdrawn before it is freed.
// A work that is not queued is left as it is.
void TBanksChangedWork::Withdraw() {
  if (!LeftWith_) return;
  auto& list = LeftWith_->LeftWork_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  LeftWith_ = nullptr;
}

void TSamplerEngine::RunBanksChangedWork() {
  // Under a caller's hold the work waits for the cards' own posts.
  if (AudioLockHeldByThisThread()) return;
  // One at a time: a work that runs may withdraw another.
  while (!LeftWork_.empty()) {
    TBanksChangedWork* w = LeftWork_.front();
    // Taken off the list and unlinked before it runs, so the work can queue itself again. Anything
    // queued meanwhile is picked up before the loop ends.
    LeftWork_.erase(LeftWork_.begin());
    w->LeftWith_ = nullptr;
    if (w->Run_) w->Run_();
  }
}

std::vector<std::pair<int16_t, std::string>> TSamplerEngine::ProjectBankList() const {
  std::vector<std::pair<int16_t, std::string>> out;
  for (const auto& r : Banks.BankReferences()) out.emplace_back(r.Number, r.FileName);
  return out;
}

void TSamplerEngine::OpenProjectBankList(const std::vector<std::pair<int16_t, std::string>>& list) {
  std::vector<TBankReference> refs;
  for (const auto& [number, name] : list) refs.push_back({number, name});
  // The loaded banks go even when the project's list is empty, so a project without banks does not
  // inherit those of the previous one.
  Banks.Clear();
  Banks.OpenBankReferences(refs);
}

// Sends the message at once, even under the audio lock, but runs the queued work only without it.
// A caller holding the lock must therefore call RunBanksChangedWork after leaving it, as
// InstallBank and Detach do.
void TSamplerEngine::NotifyBanksChanged() {
  if (Synth) Synth->BroadcastHostMessage(kHostMessageBanksChanged, 0, 0, 0);
  if (!AudioLockHeldByThisThread()) RunBanksChangedWork();
}

void TSamplerEngine::StopVoices() {
  // The cards stop every voice on the banks-changed message; sent with the
  // audio lock held, it is also the registry's change notice.
  NotifyBanksChanged();
}

// Pads the list to 128 lines first, so 126 given lines gain "126-" and "127-". If no MIDI bank has
// the number, the lines already there keep their text; otherwise the first 128 are rewritten and
// an empty slot 5 reads "5-".
void TSamplerEngine::FillPresetNames(int32_t globalNumber, std::vector<std::string>* lines, bool drum) const {
  if (!lines) return;
  while (lines->size() < 128) lines->push_back(std::to_string(lines->size()) + "-");
  TSBMidiBank* m = Banks.FindGlobalMidiBank(globalNumber);
  if (!m) return;
  for (size_t p = 0; p < 128; ++p) {
    TSBPreset* preset = drum ? m->Bank->DrumPresets[p] : m->Presets[p];
    (*lines)[p] = std::to_string(p) + "-" + (preset ? preset->Name : std::string());
  }
}

void TSamplerEngine::FillMidiBankNames(std::vector<std::string>* lines) const {
  if (!lines) return;
  lines->clear();
  for (int i = 0; i < Banks.GlobalBanks.Count(); ++i) {
    TSBMidiBank* m = Banks.GlobalBanks.Get(i);
    lines->push_back(std::to_string(m->GlobalNumber) + "-" + (m->Bank ? m->Bank->DisplayName() : std::string()));
  }
}

void TSamplerEngine::ClearAllBanks() { Banks.Clear(); }

bool TSamplerEngine::SaveConfigurationAs() {
  std::string name;
  if (!Ui().SaveFileDialog("Save Sampler Configuration As ...", "wtf (*.wtf)", name) || name.empty()) return false;
  return Banks.WriteConfiguration(name);
}

bool TSamplerEngine::OpenConfiguration() {
  std::string name;
  if (!Ui().OpenFileDialog("Open Sampler Configuration...", "Sampler Configs (*.wtf)", name) || name.empty())
    return false;
  if (!Banks.ReadConfiguration(name)) return false;
  NotifyBanksChanged();
  return true;
}

void TSamplerEngine::LoadFactoryBank(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return;
  auto bank = std::make_unique<TSamplerBank>();
  TMemoryStream s(bytes);
  // Bytes that do not load leave the registry as it was, with no message.
  if (bank->LoadFromStream(s, "factory.mf2") < 1) return;
  // Must be set before the install, which uses the number to find the bank to replace.
  bank->BankNumber = 0;
  Banks.InstallBank(std::move(bank));
}

void InitSamplerEngine() {
  // A second call keeps the existing engine and its banks.
  if (!gProgramEngine) gProgramEngine = new TSamplerEngine();
}

void FreeSamplerEngine() {
  // The global pointer is cleared only after the destructor has finished, so work run while the
  // banks are cleared still gets the engine from ProgramSamplerEngine.
  delete gProgramEngine;
  gProgramEngine = nullptr;
}

TSamplerEngine* ProgramSamplerEngine() { return gProgramEngine; }

// The configured file wins if it exists; otherwise the first of the fixed system paths that does.
// An empty string means none was found.
std::string FindDefaultGMSoundFont() {
  std::string configured = TrimText(ReadGlobalString("SAMPLER", "GMFilePath", ""));
  if (FileExists(configured)) return configured;
  for (const char* name : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                           "/usr/share/sounds/sf2/TimGM6mb.sf2"})
    if (FileExists(name)) return name;
  return {};
}

bool BrowseBankFile(std::string& fileName) {
  // Cleared up front, so a cancelled dialog leaves the caller with an empty name and not its old
  // one.
  fileName.clear();
  std::string name;
  if (!Ui().OpenFileDialog("Load Sampler Bank...", "Sampler Fonts (*.sf2 *.dls *.mf2 *.wbf);;SoundFonts (*.sf2);;"
                           "MusicFonts (*.mf2 *.wbf)", name))
    return false;
  fileName = name;
  return !fileName.empty();
}
