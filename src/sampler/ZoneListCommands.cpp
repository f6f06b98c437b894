/*
 * Carries out the editor's commands on a bank's zones, instruments, presets and samples. Functions
 * with Ask in their name put questions to the user and then make the change or pass it to a plain
 * counterpart. Dialogs are shown before the audio lock is taken, so it is not held while a user
 * decides. Where something that may be sounding is removed or replaced, the voices are stopped
 * first. Commands that change nothing leave the bank unmarked, and most others end in Edited or
 * BankEdited.
 */
#include "sampler/ZoneListCommands.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sampler/BankFileKinds.h"
#include "sampler/SamplerDialogs.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerWindowModel.h"

namespace zonecmd {

namespace {

// Gives the selection in ascending order, without duplicates or indexes outside the list: 3, 1, 3,
// 9 of five zones gives 1, 3. Deleting, moving and duplicating all rely on this order, as their
// index arithmetic would hit the wrong zones without it.
std::vector<int> SelectedZones(const TZoneSelection& sel) {
  std::vector<int> zones;
  const int count = sel.ZoneCount();
  for (int i : sel.Selected)
    if (i >= 0 && i < count) zones.push_back(i);
  std::sort(zones.begin(), zones.end());
  zones.erase(std::unique(zones.begin(), zones.end()), zones.end());
  return zones;
}

// The zone arithmetic itself is shared with the window model's zone commands.
std::vector<TSBZone*> SelectedZonePointers(const TZoneSelection& sel) {
  std::vector<TSBZone*> zones;
  for (int i : SelectedZones(sel)) zones.push_back(sel.Zone(i));
  return zones;
}

// Does nothing for a bank that is not tied to an engine. Callers hold the audio lock across this
// call and the change after it, so that no new note starts in between.
void StopVoices(const TSamplerBank* bank) {
  if (bank && bank->Owner && bank->Owner->Engine) bank->Owner->Engine->StopVoices();
}

// Ends each zone command, still under the lock. An instrument's change is reported to the presets
// as well, because their zones refer to instruments. sel.Bank must not be null.
void Edited(const TZoneSelection& sel) {
  if (auto* i = sel.Instrument()) sel.Bank->Presets.InstrumentChanged(i);
  if (auto* p = sel.Preset()) p->ItemsChanged();
  sel.Bank->SetModified(true);
}

// Takes the whole text or fails: "12 " is 12, "12x" is refused. Empty text and numbers too large
// for an int make stoi throw and also answer false. value may have been overwritten even then, as
// with "12x".
bool ParseInt(const std::string& text, int& value) {
  try {
    size_t used = 0;
    value = std::stoi(text, &used);
    return used == text.size() || text.find_first_not_of(" \t", used) == std::string::npos;
  } catch (...) {
    return false;
  }
}

// The selection list: the indexes chosen, in the list's order; empty when cancelled.
std::vector<int> ChooseFromList(const std::string& caption, std::vector<std::string> items) {
  TSelectSamplesFields fields{caption, std::move(items), {0}};
  if (!Ui().Ask(fields)) return {};
  return fields.Selected;
}

// Under the lock, after a change of the bank's lists: its MIDI bank tables
// (which the audio thread looks presets up in) never keep a freed preset.
void BankEdited(TSamplerBank& bank) {
  bank.Changed();
  bank.SetModified(true);
}

}  // namespace

bool DeleteZones(const TZoneSelection& sel) {
  const std::vector<int> zones = SelectedZones(sel);
  if (zones.empty()) return false;
  {
    TAudioLockGuard lock;
    StopVoices(sel.Bank);
    // By index, from the highest down: the zones' own values never decide what goes.
    for (auto it = zones.rbegin(); it != zones.rend(); ++it) {
      // With 1 and 3 selected, 3 goes first and 1 keeps its place. The other way round, the zone
      // wanted at 3 would already have moved to 2.
      if (auto* i = sel.Instrument()) i->DeleteZone(*it);
      if (auto* p = sel.Preset()) p->Delete(*it);
    }
    Edited(sel);
  }
  return true;
}

bool AskDeleteZones(const TZoneSelection& sel) {
  if (sel.ZoneCount() == 0 || !Ui().ConfirmYesNo("Delete zone/s?")) return false;
  return DeleteZones(sel);
}

bool AddZones(const TZoneSelection& sel) {
  if (!sel.Bank || (!sel.Instrument() && !sel.Preset()) || sel.Bank->Samples.Empty()) return false;
  // A missing object still gets an empty line, so that a position in the dialog stays the index in
  // the bank's list.
  std::vector<std::string> items;
  if (sel.PresetLevel)
    for (const auto& i : sel.Bank->Instruments) items.push_back(i ? i->Name : std::string());
  else
    for (const auto& s : sel.Bank->Samples) items.push_back(s ? s->Name() : std::string());
  const char* caption = sel.PresetLevel ? "Select Instruments" : "Select Samples";
  const std::vector<int> chosen = ChooseFromList(caption, std::move(items));
  if (chosen.empty()) return false;
  TAudioLockGuard lock;
  // Counts what was really added. A chosen index without an object behind it is passed over, and
  // if nothing was added the bank is not marked as edited.
  int added = 0;
  for (int i : chosen) {
    if (auto* p = sel.Preset()) {
      if (TSBInstrument* ins = sel.Bank->Instruments.Get(i)) {
        TSBPresetZone* z = p->AddZone();
        z->SetInstrument(ins);
        z->SetName(ins->Name);
        ++added;
      }
    } else if (TSBSample* s = sel.Bank->Samples.Get(i)) {
      sel.Instrument()->AddZoneForSample(s);
      ++added;
    }
  }
  if (added) Edited(sel);
  return added > 0;
}

// Answers the row to make current after the move, or -1 when nothing moved.
int MoveZones(const TZoneSelection& sel, bool up) {
  const std::vector<int> zones = SelectedZones(sel);
  if (zones.empty()) return -1;
  // The order before the move, kept as pointers. Comparing it afterwards shows whether any zone
  // changed place, which may not be so for a selection already at the end of the list.
  std::vector<const TSBZone*> before;
  for (int i = 0; i < sel.ZoneCount(); ++i) before.push_back(sel.Zone(i));
  {
    TAudioLockGuard lock;
    auto move = [&](int index) {
      if (auto* i = sel.Instrument()) i->MoveZone(index, up ? 1 : -1);
      if (auto* p = sel.Preset()) p->MoveZone(index, up ? 1 : -1);
    };
    // The zone nearest the goal goes first, so that selected neighbours do not swap with each
    // other. Moving B and C up in A B C D gives B A C D, then B C A D. Starting with C would give
    // A C B D, then C A B D, and B would be back where it began.
    if (up)
      for (int z : zones) move(z);
    else
      for (auto it = zones.rbegin(); it != zones.rend(); ++it) move(*it);
    bool moved = false;
    for (int i = 0; i < sel.ZoneCount(); ++i) moved |= sel.Zone(i) != before[static_cast<size_t>(i)];
    if (!moved) return -1;
    Edited(sel);
  }
  // The current row follows its zone by one step and stays where it is when that step would leave
  // the list.
  const int next = sel.Current + (up ? -1 : 1);
  return next >= 0 && next < sel.ZoneCount() ? next : sel.Current;
}

bool DuplicateZones(const TZoneSelection& sel) {
  const std::vector<int> zones = SelectedZones(sel);
  if (zones.empty()) return false;
  TAudioLockGuard lock;
  int inserted = 0;
  for (int z : zones) {
    // Each copy made so far has pushed the later zones up by one: zones 1 and 3 are duplicated at
    // 1 and 4.
    const int at = z + inserted;
    if (auto* i = sel.Instrument()) inserted += i->DuplicateZone(at) ? 1 : 0;
    if (auto* p = sel.Preset()) inserted += p->DuplicateZone(at) ? 1 : 0;
  }
  if (inserted) Edited(sel);
  return inserted > 0;
}

bool TuneZones(const TZoneSelection& sel, int semitones) {
  const std::vector<TSBZone*> zones = SelectedZonePointers(sel);
  // Only instrument zones can be tuned. The checks come before the lock, and the work is done by
  // the global function of the same name.
  if (!sel.Instrument() || zones.empty() || semitones == 0) return false;
  TAudioLockGuard lock;
  ::TuneZones(zones, semitones);
  Edited(sel);
  return true;
}

bool ScaleZoneVolumes(const TZoneSelection& sel, double percent) {
  const std::vector<TSBZone*> zones = SelectedZonePointers(sel);
  // Written as !(percent > 0) so that a NaN is refused too. 100 would change nothing.
  if (!sel.Instrument() || zones.empty() || !(percent > 0) || percent == 100) return false;
  TAudioLockGuard lock;
  ::ScaleZoneVolumes(zones, percent, sel.Bank->GetKind() == TSBBankKind::SoundFont);
  Edited(sel);
  return true;
}

// The zones are numbered in list order, whatever order they were selected in. A negative increment
// is allowed and counts down.
bool NumberZonesSequentially(const TZoneSelection& sel, int start, int increment) {
  const std::vector<TSBZone*> zones = SelectedZonePointers(sel);
  if (!sel.Instrument() || zones.empty() || start < 0 || start > 127 || increment == 0) return false;
  TAudioLockGuard lock;
  ::NumberZonesSequentially(zones, start, increment);
  Edited(sel);
  return true;
}

bool AskNumberZonesSequentially(const TZoneSelection& sel) {
  if (!sel.Instrument()) return false;
  std::string text = "60";
  int start = 0, increment = 0;
  if (!Ui().InputQuery("Start Pitch/Key", "60 = C5", text)) return false;
  // NumberZonesSequentially makes the same checks but refuses silently. They are repeated here so
  // that the user gets a message.
  if (!ParseInt(text, start) || start < 0 || start > 127) {
    Ui().ShowInfoMessage("Valid range is 0 .. 127");
    return false;
  }
  std::string step("1");
  if (!Ui().InputQuery("Increment", "Default=1", step)) return false;
  if (!ParseInt(step, increment) || increment == 0) {
    Ui().ShowInfoMessage("Increment invalid");
    return false;
  }
  return NumberZonesSequentially(sel, start, increment);
}

// Answers the index of the new item, which also becomes the editor's current one, or -1 when a
// preset is asked for in a bank without instruments.
int NewInstrumentOrPreset(TSamplerBank& bank, bool presetLevel, const std::string& name) {
  if (presetLevel && bank.Instruments.Empty()) {
    Ui().ShowInfoMessage("Create instruments before presets!");
    return -1;
  }
  std::string n = name.empty() ? (presetLevel ? "PresetX" : "InstrX") : name;
  n = n.substr(0, kItemNameLength);
  TAudioLockGuard lock;
  int index;
  if (presetLevel) {
    TSBPreset* p = bank.Presets.Add();
    p->SetName(n);
    // The position is looked up, so nothing here depends on where Add puts the preset.
    index = bank.Presets.IndexOf(p);
    bank.EditorPresetIndex = index;
  } else {
    TSBInstrument* i = bank.Instruments.Add();
    i->SetName(n);
    index = bank.Instruments.IndexOf(i);
    bank.EditorInstrumentIndex = index;
  }
  bank.Changed();
  bank.SetModified(true);
  return index;
}

int AskNewInstrumentOrPreset(TSamplerBank& bank, bool presetLevel) {
  // Goes straight on to get the message about missing instruments, before the user has typed a
  // name for nothing.
  if (presetLevel && bank.Instruments.Empty()) return NewInstrumentOrPreset(bank, true, {});
  std::string name = presetLevel ? "PresetX" : "InstrX";
  if (!Ui().InputQuery(presetLevel ? "New preset" : "New instrument",
                       presetLevel ? "Enter name for new preset..." : "Enter name for new instrument ...", name))
    return -1;
  return NewInstrumentOrPreset(bank, presetLevel, name);
}

bool RenameInstrumentOrPreset(TSamplerBank& bank, bool presetLevel, int index, const std::string& name) {
  if (name.empty()) return false;
  TAudioLockGuard lock;
  if (presetLevel) {
    TSBPreset* p = bank.Presets.Get(index);
    if (!p) return false;
    p->SetName(name);
  } else {
    TSBInstrument* i = bank.Instruments.Get(index);
    if (!i) return false;
    i->SetName(name);
  }
  // The lists keep their members under a new name, so the modified mark is enough and Changed is
  // not called.
  bank.SetModified(true);
  return true;
}

// A preset wins when both sources are given. With neither, at stays -1 and the bank is left
// unmarked.
int PasteInsert(TSamplerBank& bank, const TSBInstrument* instrument, const TSBPreset* preset, int index) {
  TAudioLockGuard lock;
  int at = -1;
  if (preset) {
    TSBPreset* p = bank.Presets.InsertCopy(preset, index);
    at = bank.Presets.IndexOf(p);
    bank.EditorPresetIndex = at;
  } else if (instrument) {
    TSBInstrument* i = bank.Instruments.InsertCopy(instrument, index);
    at = bank.Instruments.IndexOf(i);
    bank.EditorInstrumentIndex = at;
  }
  if (at < 0) return -1;
  bank.Changed();
  bank.SetModified(true);
  return at;
}

namespace {
template <class Item>
bool PasteItemInto(TSamplerBank& bank, Item& target, const auto* source, bool replace) {
  // A copy of the item's own zones first: it cannot read the list it appends to.
  std::unique_ptr<Item> own;
  // The source may be of another type than the target, an instrument pasted into a preset, so the
  // two are compared as plain addresses. Replacing an item by itself is refused.
  if (static_cast<const void*>(source) == &target) {
    if (replace) return false;
    own = std::make_unique<Item>(&bank);
    own->CopyFrom(&target, true);
  }
  // The temporary copy was declared before the guard and is therefore destroyed after it: its
  // memory is freed with the lock left.
  TAudioLockGuard lock;
  if (replace) StopVoices(&bank);  // the replaced zones may be sounding
  if (own)
    target.CopyFrom(own.get(), false);
  else
    target.CopyFrom(source, replace);
  BankEdited(bank);
  return true;
}
}  // namespace

// A preset accepts the zones of another preset or an instrument as a zone source, with the preset
// preferred when both are given. An instrument accepts only an instrument.
bool PasteInto(TSamplerBank& bank, bool presetLevel, int index, const TSBInstrument* instrument,
               const TSBPreset* preset, bool replace) {
  if (presetLevel) {
    TSBPreset* target = bank.Presets.Get(index);
    if (!target) return false;
    if (preset) return PasteItemInto(bank, *target, preset, replace);
    return instrument && PasteItemInto(bank, *target, instrument, replace);
  }
  TSBInstrument* target = bank.Instruments.Get(index);
  return target && instrument && !preset && PasteItemInto(bank, *target, instrument, replace);
}

bool DeleteInstrumentOrPreset(TSamplerBank& bank, bool presetLevel, int index) {
  // At most one of the two pointers is set, by level, and the rest of the function goes by which
  // one it is.
  TSBInstrument* instrument = presetLevel ? nullptr : bank.Instruments.Get(index);
  TSBPreset* preset = presetLevel ? bank.Presets.Get(index) : nullptr;
  if (!instrument && !preset) return false;
  TAudioLockGuard lock;
  StopVoices(&bank);
  if (instrument)
    bank.Instruments.DeleteInstrument(instrument);
  else
    bank.Presets.DeletePreset(preset);
  BankEdited(bank);
  return true;
}

bool AskDeleteInstrumentOrPreset(TSamplerBank& bank, bool presetLevel, int index) {
  // An index with nothing behind it ends here, before the user is asked to confirm.
  if (!(presetLevel ? bank.Presets.Get(index) != nullptr : bank.Instruments.Get(index) != nullptr)) return false;
  if (!Ui().ConfirmYesNo(presetLevel ? "Delete preset?" : "Delete instrument?")) return false;
  return DeleteInstrumentOrPreset(bank, presetLevel, index);
}

bool AskNormalizeVolumes(TSamplerBank& bank) {
  if (!Ui().ConfirmYesNo("Normalize the volume levels?")) return false;
  TAudioLockGuard lock;
  if (!bank.NormalizeVolumesForSoundFont()) return false;
  BankEdited(bank);
  return true;
}

bool AskRenumberPresets(TSamplerBank& bank) {
  if (!Ui().ConfirmYesNo(kRenumberQuestion)) return false;
  // A No here only skips the sorting. The renumbering has been agreed to and still takes place.
  const bool resort = Ui().ConfirmYesNo("Re-sort by bank and program after?");
  TAudioLockGuard lock;
  bank.Presets.Renumber(resort);
  BankEdited(bank);
  return true;
}

bool CreatePresetsForInstruments(TSamplerBank& bank) {
  TAudioLockGuard lock;
  StopVoices(&bank);  // every preset a card plays goes
  CreatePresetsFromInstruments(bank);
  BankEdited(bank);
  return true;
}

bool CreateInstrumentsForSamples(TSamplerBank& bank) {
  if (bank.Samples.Empty()) return false;
  std::vector<std::string> items;
  for (const auto& s : bank.Samples) items.push_back(s ? s->Name() : std::string());
  const std::vector<int> chosen = ChooseFromList("Create Instruments For Sample/s", std::move(items));
  if (chosen.empty()) return false;
  TAudioLockGuard lock;
  int made = 0;
  for (int i : chosen) {
    TSBSample* s = bank.Samples.Get(i);
    if (!s) continue;
    TSBInstrument* ins = bank.Instruments.Add();
    TSBInstrumentZone* z = ins->AddZoneForSample(s);
    // The instrument borrows the name of its zone, so the zone has to be added first.
    ins->SetName(z->Name);
    TSBZoneGenerators& g = z->Generators;
    // Gives each new zone the same starting envelope, with a release of 500 ms, and then the loop
    // type of its sample, narrowed to the block's single byte.
    g.Env1Attack = 4;
    g.Env1Hold = 4;
    g.Env1Decay = 12;
    g.Env1Release = 500;
    g.OwnLoopType = 1;
    g.ZoneLoopType = static_cast<uint8_t>(s->Header.LoopType);
    ++made;
  }
  if (made) BankEdited(bank);
  return made > 0;
}

bool CreatePresetsForChosenInstruments(TSamplerBank& bank) {
  if (bank.Samples.Empty() || bank.Instruments.Empty()) return false;
  std::vector<std::string> items;
  for (const auto& i : bank.Instruments) items.push_back(i ? i->Name : std::string());
  const std::vector<int> chosen = ChooseFromList("Select Instruments", std::move(items));
  if (chosen.empty()) return false;
  TAudioLockGuard lock;
  int made = 0;
  for (int i : chosen) {
    TSBInstrument* ins = bank.Instruments.Get(i);
    if (!ins) continue;
    TSBPreset* p = bank.Presets.Add();
    // Every preset made here starts at bank 0, program 0, however many are chosen at once.
    p->MidiBank = 0;
    p->Program = 0;
    TSBPresetZone* z = p->AddZone();
    z->SetInstrument(ins);
    z->SetName(ins->Name);
    p->SetName(ins->Name);
    ++made;
  }
  if (made) BankEdited(bank);
  return made > 0;
}

bool AskPurgeUnusedInstruments(TSamplerBank* bank) {
  if (!Ui().ConfirmYesNo("Purge unused instruments?")) return false;
  // The bank may be null, which is reported only after the question has been answered with Yes.
  if (!bank) {
    Ui().ShowInfoMessage("No Soundfont active...");
    return false;
  }
  TAudioLockGuard lock;
  StopVoices(bank);
  // When nothing was unused the voices have been stopped all the same, but the bank is not marked.
  if (!bank->PurgeUnusedInstruments()) return false;
  BankEdited(*bank);
  return true;
}

bool DeleteSample(TSamplerBank& bank, int sampleIndex) {
  TSBSample* sample = bank.Samples.Get(sampleIndex);
  if (!sample) return false;
  // Declared outside the locked block so that it outlives the guard.
  std::unique_ptr<TSBSample> gone;
  {
    TAudioLockGuard lock;
    // Any sampler card of the rack may be playing it, not only the window's preview.
    StopVoices(&bank);
    // The zones that play the sample go before the sample itself, so none is left pointing at it.
    // Extract then hands over ownership without freeing anything under the lock.
    bank.Instruments.RemoveSampleZones(sample);
    gone = bank.Samples.Extract(sampleIndex);
    bank.Changed();
    bank.SetModified(true);
  }
  return true;  // the data is freed here, with the lock left
}

bool ClearBank(TSamplerBanks& banks, TSamplerBank* bank) {
  // A bank that is not in this list is refused, so DeleteBank is reached only with a member of it.
  if (!bank || banks.IndexOf(bank) < 0) return false;
  banks.DeleteBank(bank);  // stops the voices and frees the bank with the lock left
  // The pointer is dead from here on. Only the banks that remain are visited, each to bring its
  // tables up to date.
  TAudioLockGuard lock;
  for (int i = 0; i < banks.Count(); ++i)
    if (TSamplerBank* b = banks.Get(i)) b->Changed();
  return true;
}

std::string ClearBankQuestion(const TSamplerBank& bank) {
  return bank.IsModifiedBank() ? "The bank has been edited. Changes will be lost. Continue?" : "Clear Bank, continue?";
}

}  // namespace zonecmd
