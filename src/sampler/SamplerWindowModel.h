#pragma once
// The sampler window without its widgets: the selection and what follows from
// it, the enabled and shown states of the window's controls, the texts of its
// lists and panels, the sample panel's edits and the zone list's commands.
//
// Threads: GUI thread only. The bank model changes only here, so reading it
// for display takes no lock; every write runs inside TSamplerEditBracket (the
// audio lock), which stays as short as the write itself.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sampler/SamplerBank.h"

class TSamplerEngine;
class TSampleWaveEditor;

// The wave editor the sample commands Edit and New open (over the wave file object).
std::unique_ptr<TSampleWaveEditor> NewSampleWaveEditor();

// The audio lock around one model write; with stopVoices every voice that may
// read the bank stops first (deleting or replacing what they play).
class TSamplerEditBracket {
 public:
  explicit TSamplerEditBracket(TSamplerEngine* engine, bool stopVoices = false);
  ~TSamplerEditBracket();
  TSamplerEditBracket(const TSamplerEditBracket&) = delete;
  TSamplerEditBracket& operator=(const TSamplerEditBracket&) = delete;
  // The longest time a bracket held the lock since the last reset, in
  // nanoseconds, and how many brackets ran (GUI thread; for measurements).
  static int64_t LongestHoldNs();
  static int64_t Count();
  static void ResetStatistics();

 private:
  int64_t Start_;
};

// What the window has chosen; indexes as in its lists, -1 for none.
struct TSamplerSelection {
  int Bank = -1;
  bool Presets = false;     // zone level: presets, else instruments
  int Owner = -1;           // instrument or preset of the level
  int Zone = -1;            // the current zone
  std::vector<int> Zones;   // the selected zones, ascending
  int Sample = -1;
};

// The sample panel's values for one sample (or its switched-off state).
struct TSamplePanelValues {
  bool On = false;
  std::string Name;
  int RootKey = 0;
  int LoopType = -1;  // -1: no item
  int64_t LoopStart = 0, LoopEnd = 0, LoopMax = 0;  // frames
  int ScalePosition = 0;
  std::string ScaleText, RateText, BitsText, ChannelsText, AlignText, SizeText, LengthText;
};

// Enabled (and shown) states of the window's controls for the selection.
struct TSamplerControlStates {
  bool Pages = false;  // the page control (else the no-bank notice)
  bool ReadOnly = false;
  // bank page and the bank menu
  bool Comments = false, SaveBank = false, SaveBankAs = false, ClearBank = false;
  // samples page
  bool Import = false, Export = false, Delete = false, Purge = false, Edit = false, New = false;
  bool SampleList = false, WaveView = false, SampleMenu = false, SamplePanel = false, PlayBar = false;
  // zone list
  bool OwnerCombo = false, AddZone = false, RemoveZone = false, DuplicateZone = false, MoveZones = false,
       ZoneList = false;
  // zone panel
  bool HasZone = false, ZonePages = false, ReadOnlyNotice = false, ExtendedZoneControls = false,
       ZoneLoopGroup = false, PresetNumberFields = false, ZoneMenu = false;
};

// The "Sampler Menu" and the command menu's states.
struct TSamplerMenuStates {
  bool BankCommands = false;  // sorts, renumber, normalise
  bool NewItem = false, DeleteItem = false, RenameItem = false, RetuneItem = false, CopyItem = false;
  bool PasteInto = false, PasteNew = false;
  std::string Word;  // "Preset" or "Instrument"
};

class TSamplerWindowModel {
 public:
  explicit TSamplerWindowModel(TSamplerEngine* engine) : Engine(engine) {}
  TSamplerEngine* Engine;
  TSamplerSelection Sel;

  // ---- the selection ----------------------------------------------------------------
  TSamplerBank* CurrentBank() const;
  bool HasBank() const { return CurrentBank() != nullptr; }
  bool IsPresetLevel() const { return Sel.Presets; }
  TSBInstrument* CurrentInstrument() const;
  TSBPreset* CurrentPreset() const;
  bool HasInstrument() const { return CurrentInstrument() != nullptr; }
  bool HasPreset() const { return CurrentPreset() != nullptr; }
  bool HasZoneOwner() const { return Sel.Presets ? HasPreset() : HasInstrument(); }
  bool HasSelectedZone() const { return CurrentZone() != nullptr; }
  TSBSample* CurrentSample() const;
  bool HasSample() const { return CurrentSample() != nullptr; }
  bool IsSoundFontBank() const;
  bool IsReadOnly() const;
  int ZoneCount() const;
  TSBZone* ZoneAt(int index) const;
  // The current zone; null without an owner or outside its zones.
  TSBZone* CurrentZone() const { return ZoneAt(Sel.Zone); }
  // The selected zones that exist, in index order.
  std::vector<int> SelectedZoneIndexes() const;

  // ---- list texts -------------------------------------------------------------------
  std::vector<std::string> BankItems() const;   // "2-Strings [Read Only]"
  std::vector<std::string> OwnerItems() const;  // "000-005 Piano" or "3-Strings"
  std::vector<std::string> ZoneItems() const;   // "Untitled Zone" for a zone without a name
  std::vector<std::string> SampleItems() const;
  // Author, name, copyright, date, editor, version and engine labels.
  std::vector<std::string> BankTexts() const;

  // ---- what the window shows -------------------------------------------------------
  TSamplerControlStates States() const;
  TSamplerMenuStates MenuStates(const void* copiedItem, bool copiedIsPreset) const;
  TSamplePanelValues SamplePanel() const;

  // ---- keeping the selection in range after a refresh ------------------------------
  // The chosen bank kept when it still exists, else the first.
  void ClampBank();
  // The former sample index kept, the last when it is beyond the end.
  void ClampSample();
  // The owner remembered by the bank for the level, else the first.
  void RestoreOwner();
  // Chooses an owner and lets the bank remember it for the level.
  void ChooseOwner(int index);
  void SetLevel(bool presets);
  // The zone kept, the last when beyond the list; the selection kept inside the list.
  void ClampZone();

  // ---- sample panel edits (each a model write under the bracket) -------------------
  // Stored values; the loop stays inside the sample's frames and ordered.
  int64_t SetLoopStart(int64_t value);
  int64_t SetLoopEnd(int64_t value);
  int SetRootKey(int key);
  void SetLoopType(int type);
  // Scale from the track bar's position (clamped to its range).
  void SetScalePosition(int position);
  // The trimmed name cut to 32 characters; nullopt (nothing changed) when blank.
  std::optional<std::string> RenameSample(const std::string& text);
};

// The scale track bar: its range, the position a stored scale shows at (the
// nearest end for one out of range, the maximum for 0) and its label.
constexpr int kScaleTrackMin = 1000, kScaleTrackMax = 32768;
int ScaleTrackPosition(float scale);
std::string ScaleTrackText(int position);

// ---- zone commands ------------------------------------------------------------------
// Each works on the zones given (indexes of the owner) and answers whether it
// changed anything; the caller runs it inside the bracket.
template <class Owner>
bool MoveZones(Owner& owner, const std::vector<int>& selected, bool up);
template <class Owner>
bool DuplicateZones(Owner& owner, const std::vector<int>& selected);
template <class Owner>
bool PutGlobalZone(Owner& owner);

bool RetuneZones(TSBInstrument& instrument, int semitones);  // every zone
bool TuneZones(const std::vector<TSBZone*>& zones, int semitones);
bool TuneZonesSequentially(const std::vector<TSBZone*>& zones, int start, int increment);
// Keys clamped to 0..127, each range ordered low to high.
bool NumberZonesSequentially(const std::vector<TSBZone*>& zones, int startKey, int increment);
bool ScaleZoneVolumes(const std::vector<TSBZone*>& zones, double percent, bool soundFontBank);
bool AdjustZoneFinetune(const std::vector<TSBZone*>& zones, int cents);
// The whole block to the default of the level and bank kind; name, global flag and target stay.
bool DefaultZoneValues(const std::vector<TSBZone*>& zones, bool presetLevel, bool soundFontBank);
// Zones with a sample take it and its loop points; zones without (a global zone) stay.
bool ChangeZoneSample(const std::vector<TSBInstrumentZone*>& zones, TSBSample* sample);

// Input checks of the commands: the message to show, empty when accepted.
std::string CheckStartKey(int key);        // "Valid range is 0 .. 127"
std::string CheckIncrement(int increment);  // "Increment invalid"
bool RetuneNeedsConfirmation(int semitones);
std::string RetuneConfirmationText(int semitones);
