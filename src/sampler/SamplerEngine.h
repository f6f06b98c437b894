#pragma once
// The sampler engine and its registry of loaded banks. Each project has one
// engine; one more, program-wide, holds the banks sampler cards load for
// themselves. Banks are addressed by their bank number; the global MIDI bank
// map tells which bank answers a MIDI bank number.
//
// Threads: everything here runs on the GUI thread; the audio thread reads the
// banks under the audio lock. A bank file is parsed with the lock free; only
// the swap into the registry (after the voices stopped) happens under it, and
// a replaced bank is freed after the lock is left.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Streams.h"
#include "sampler/SamplerBank.h"
#include "sampler/SoundFontList.h"
#include "song/RackLinks.h"

class TSamplerEngine;

// The global MIDI bank map: references to MIDI banks the banks own.
class TSBGlobalMIDIBanks {
 public:
  explicit TSBGlobalMIDIBanks(TSamplerBanks* owner) : Owner(owner) {}
  TSamplerBanks* Owner;
  int Count() const { return static_cast<int>(Items_.size()); }
  TSBMidiBank* Get(int index) const {
    return index >= 0 && index < Count() ? Items_[static_cast<size_t>(index)] : nullptr;
  }
  TSBMidiBank* FindByGlobalNumber(int32_t n) const;
  bool Contains(int32_t n) const { return FindByGlobalNumber(n) != nullptr; }
  void Clear() { Items_.clear(); }
  // One entry per global number: the MIDI bank of the first bank in registry order.
  void Rebuild();

 private:
  std::vector<TSBMidiBank*> Items_;
};

// One entry of a bank list (configuration file, project file).
struct TBankReference {
  int16_t Number = 0;
  std::string FileName;
  bool operator==(const TBankReference&) const = default;
};
// The list as stored: 16-bit count, then per entry a 16-bit number and a short
// text (16-bit count = length + 1, length byte, characters). Throws EStreamError
// for a damaged list.
void WriteBankReferenceList(TStream& stream, const std::vector<TBankReference>& list);
std::vector<TBankReference> ReadBankReferenceList(TStream& stream);

class TSamplerBanks {
 public:
  explicit TSamplerBanks(TSamplerEngine* engine = nullptr);
  ~TSamplerBanks();
  TSamplerBanks(const TSamplerBanks&) = delete;
  TSamplerBanks& operator=(const TSamplerBanks&) = delete;

  TSamplerEngine* Engine;
  TSBGlobalMIDIBanks GlobalBanks{this};

  int Count() const { return static_cast<int>(Banks_.size()); }
  TSamplerBank* Get(int index) const;
  TSamplerBank* FindById(int32_t number) const;
  bool IsBankNumberUsed(int32_t number) const { return FindById(number) != nullptr; }
  int IndexOf(const TSamplerBank* bank) const;
  TSBMidiBank* FindMidiBank(int32_t number, int32_t key) const;
  TSBInstrument* GetInstrumentByIndex(int32_t number, int index) const;
  TSBPreset* GetPresetByIndex(int32_t number, int index) const;
  TSBPreset* FindPreset(int32_t number, int32_t midiBank, bool fallback, bool drum, int32_t program) const;
  TSBPreset* FindPresetByGlobalBank(int32_t globalNumber, int32_t program, bool fallback, bool drum) const;
  TSBMidiBank* FindGlobalMidiBank(int32_t globalNumber) const { return GlobalBanks.FindByGlobalNumber(globalNumber); }

  std::string GetMidiBankText(int32_t number, int32_t key) const;
  std::string GetPresetName(int32_t number, int32_t midiBank, bool drum, int32_t program) const;
  std::string GetSampleName(int32_t number, int index) const;
  std::string GetGlobalMidiBankName(int32_t globalNumber) const;
  std::string GetGlobalPresetName(int32_t globalNumber, int32_t program, bool drum) const;

  // A new empty bank under the number (-1: ask for one); null when refused.
  TSamplerBank* NewBank(int32_t number, int kind);
  // Loads a bank file under the number (-1: the first free one); the number or -1.
  // The file is parsed before anything in the registry changes: a bank that
  // fails to load leaves the registry as it was.
  int32_t OpenBank(const std::string& fileName, int32_t number, bool askIfUsed);
  TSamplerBank* OpenBankInteractive(const std::string& fileName, int32_t number);
  // Shared banks of the sampler cards, counted by UseCount.
  int32_t AcquireBank(const std::string& fileName);
  bool ReleaseBank(int32_t number);
  bool DeleteBank(TSamplerBank* bank);
  void DeleteBankById(int32_t number);
  // Puts a loaded bank into the registry under its BankNumber, replacing a bank
  // of that number: voices stopped and swap under the audio lock, the replaced
  // bank freed after it. Answers the bank.
  TSamplerBank* InstallBank(std::unique_ptr<TSamplerBank> bank);
  void Clear();

  bool HasUnsavedBanks() const;
  bool QuerySaveChanges();
  // Changed of every bank, then the global map.
  void UpdateAll();
  void RebuildGlobalMidiBanks() { GlobalBanks.Rebuild(); }
  std::string UniqueBankName(const std::string& base) const;
  int32_t FirstFreeGlobalNumber(int32_t start) const;

  bool WriteConfiguration(const std::string& fileName);
  bool ReadConfiguration(const std::string& fileName);
  int64_t WriteBankReferences(TStream& stream) const;
  bool ReadBankReferences(TStream& stream);
  // The list as entries, for the project file.
  std::vector<TBankReference> BankReferences() const;
  bool OpenBankReferences(const std::vector<TBankReference>& list);
  bool ReadBundleBanks(TStream& stream);

  // Opens a bank file for parsing (a read-only file stream; tests wrap it).
  std::function<std::unique_ptr<TStream>(const std::string& fileName)> OpenStream;
  // The reason the last open, acquire or configuration read failed.
  std::string LastError;

 private:
  friend class TSamplerBank;
  // Takes the bank out of the list under the audio lock; the caller frees it.
  std::unique_ptr<TSamplerBank> Detach(TSamplerBank* bank);
  // Parses a file into a new bank with the lock free; null (error in *error) on failure.
  std::unique_ptr<TSamplerBank> LoadBankFile(const std::string& fileName, int32_t number, std::string* error);
  // Under the audio lock: takes every bank out with the voices stopped.
  std::vector<std::unique_ptr<TSamplerBank>> DetachAll();
  std::string LocateBankFile(const std::string& fileName);
  std::vector<std::unique_ptr<TSamplerBank>> Banks_;
};

// What a card does once the banks it was told of have changed: a notice sent
// under the audio lock before the change (StopVoices in a bank routine) can
// only stop the voices; their players are prepared for the new banks after
// the routine has changed them and left the lock. The work is left with the
// engine, which runs it then; GUI thread. It leaves the engine's list when it
// runs and when it is destroyed.
class TBanksChangedWork {
 public:
  explicit TBanksChangedWork(std::function<void()> run) : Run_(std::move(run)) {}
  ~TBanksChangedWork() { Withdraw(); }
  TBanksChangedWork(const TBanksChangedWork&) = delete;
  TBanksChangedWork& operator=(const TBanksChangedWork&) = delete;
  // Left with `engine` once, however often it is left there.
  void LeaveWith(TSamplerEngine& engine);
  void Withdraw();
  bool Left() const { return LeftWith_ != nullptr; }

 private:
  friend class TSamplerEngine;
  std::function<void()> Run_;
  TSamplerEngine* LeftWith_ = nullptr;
};

class TSamplerEngine : public TSamplerEngineLink {
 public:
  TSamplerEngine();
  ~TSamplerEngine() override;

 private:
  friend class TBanksChangedWork;
  // Destroyed after Banks, whose teardown may still leave work.
  std::vector<TBanksChangedWork*> LeftWork_;

 public:
  TSamplerBanks Banks{this};
  TSynthRackLink* Synth = nullptr;
  bool EditorVisible = false;

  bool QuerySaveChanges() override { return Banks.QuerySaveChanges(); }
  void SetSynth(TSynthRackLink* synth) override { Synth = synth; }
  std::vector<std::pair<int16_t, std::string>> ProjectBankList() const override;
  void OpenProjectBankList(const std::vector<std::pair<int16_t, std::string>>& list) override;
  // ExportedSamples.cpp.
  bool AddExportedSample(int32_t bank, const std::string& file, int32_t low, int32_t high, bool first) override;
  // The song's SoundFont list, read whole before it replaces the one in use.
  TSoundFonts SoundFonts;
  bool KeepsSoundFontList() const override { return true; }
  void LoadSoundFontList(TStream& s) override {
    TSoundFonts read;
    read.LoadFromStream(s);
    SoundFonts = std::move(read);
  }
  void SaveSoundFontList(TStream& s) const override { SoundFonts.SaveToStream(s); }

  // The sampler window's MIDI input, set by the window while it exists.
  std::function<void(int32_t status, int32_t data1, int32_t data2)> EditorMidi;
  // A MIDI event (bare status) for the window's preview card; nothing without a window.
  void NotifyEditor(int32_t status, int32_t data1, int32_t data2) {
    if (EditorMidi) EditorMidi(status, data1, data2);
  }
  // Host message 2046 to every card: the banks changed, voices stop. Sent
  // with the audio lock free, the cards' work for the new banks is done too.
  void NotifyBanksChanged();
  // Runs the work the cards left with this engine (TBanksChangedWork): the
  // bank routines call it once they have changed the banks and left the
  // audio lock. GUI thread; never with the lock held.
  void RunBanksChangedWork();
  int LeftBanksChangedWork() const { return static_cast<int>(LeftWork_.size()); }
  // The audition of a bank sample (kind 1), instrument (kind 2) or preset
  // (kind 2 with presets) through the rack's sampler card; the notes the
  // window's keyboard plays; all its voices off. GUI thread; false without a rack.
  bool Audition(int32_t kind, int32_t bank, bool presets, int32_t index) {
    return Synth && Synth->SetAuditionTarget(kind, bank, presets, index);
  }
  void AuditionNote(int16_t key, int16_t velocity) {
    if (Synth) Synth->AuditionNote(key, velocity);
  }
  void ResetPreviewCard() {
    if (Synth) Synth->ResetAuditionCard();
  }
  // Stops every voice that may read a bank (the rack's reset); under the audio lock.
  void StopVoices();
  void FillPresetNames(int32_t globalNumber, std::vector<std::string>* lines, bool drum) const;
  void FillMidiBankNames(std::vector<std::string>* lines) const;
  void ClearAllBanks();
  void LockSynth() {}
  void UnlockSynth() {}
  bool SaveConfigurationAs();
  bool OpenConfiguration();
  // An own bank file kept in memory (the factory bank), loaded as bank 0.
  void LoadFactoryBank(const std::vector<uint8_t>& bytes);
};

constexpr int32_t kHostMessageBanksChanged = 2046;

// The program-wide engine: created on first use, freed at shut-down.
void InitSamplerEngine();
void FreeSamplerEngine();
TSamplerEngine* ProgramSamplerEngine();

// The default General MIDI SoundFont: the settings key SAMPLER/GMFilePath when
// it names a file, else the first of the system SoundFonts that exists; empty
// when there is none.
std::string FindDefaultGMSoundFont();
bool BrowseBankFile(std::string& fileName);
