#pragma once
// The clip composer's model: an ordered list of compose parts with five
// globals, the groove of a composition, and their files (".ccm" presets and
// "CurrentState.fx1" hold one "Prts" chunk; ".cgv" grooves and
// "lastgroove.tmp" one "CGrv" chunk). Composition itself is in
// ClipComposition.h. GUI thread only.
//
// Ticks count the song's ticks per quarter note. Chances are percent 0..100.
// Readers keep stored values as they are (within their widths); only the
// setters limit values, and composition bounds what it uses.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TStream;
class TMenuModel;
class TComposeParts;

// One controller lane of a part (22 bytes in a part chunk from version 7).
struct TComposeLane {
  uint8_t CCChance = 100;      // percent: the lane draws a curve, else writes its centre once
  uint8_t CCKind = 0;          // 0 none, 1 pitch bend, 2 channel pressure, 3 controller, 4 NRPN, 5 RPN
  uint8_t CCMode = 0;          // 0 any, 1 fixed, 2 curves, 3 +curves, 4 -curves, 5 double curves
  uint8_t StepMode = 1;        // 0 each step, 1 whole note
  int16_t CCNumber = 0;        // controller / RPN / NRPN number, 0..16383
  int16_t Center = 0;          // percent -100..100 of the half range
  int16_t MaxLevel = 50;       // percent above the centre
  int16_t MinLevel = -50;      // percent below the centre
  int16_t ModSpeed = 50;       // 1..200
  uint8_t ModChance = 0;       // percent
  uint8_t ModKind = 0;         // stored and copied; composition does not read it
  uint8_t ModPhase = 0;        // percent of a cycle
  uint8_t ModSpeedRange = 100; // 0..200
  uint8_t LenAmount = 30;      // percent of the span
  uint8_t LenRange = 70;       // percent
  bool ResetToCenter = true;   // stored and copied; composition does not read it
  bool AllowOffs = false;      // the lane also writes on silent steps

  bool operator==(const TComposeLane&) const = default;
};

constexpr int kComposeLaneCount = 6;
// Step length codes (TComposePart::StepLength).
constexpr int kComposeStepLengthCodes = 9;
// The names of codes 0..8 as the window lists them.
extern const std::array<const char*, kComposeStepLengthCodes> kComposeStepLengthNames;
// Ticks of one step: (4 x tpqn) div N for the code; 8 and any other value give N = 48.
int32_t ComposeStepLengthTicks(int code, int32_t tpqn);

class TComposePart {
 public:
  // Parts are made by their list (TComposeParts::AddPart and friends).
  explicit TComposePart(TComposeParts* owner);

  TComposeParts* Owner;
  uint8_t TieChance;
  uint8_t ChordChance;
  uint8_t OffChance;
  int8_t VelRange;
  int8_t RootKey;
  int8_t RootVel;
  int8_t KeyRange;
  int16_t ChordIndex;        // entry of the chord table; 0 = no chord forcing
  int32_t StepCount;
  uint8_t DiatonicChance;
  bool Diatonic;
  uint8_t StepLength;        // code, see ComposeStepLengthTicks
  uint8_t LenRange;          // percent of the step span
  uint8_t LenPercent;        // percent of the step span
  bool AllowOverlap;
  int16_t FollowSkip;
  int16_t FollowFromStep;
  int16_t FollowForSteps;
  uint8_t FollowChance;
  uint8_t FollowCCChance;
  uint8_t FollowPitchChance;
  uint8_t FollowHumanizeChance;
  uint8_t FollowVelChance;
  uint8_t FollowOffTieChance;
  uint8_t FollowLenChance;
  bool FollowAll;
  uint8_t HumanizeRange;     // percent of the step length
  uint8_t HumanizeChance;
  uint8_t HumanizeMode;      // 0 dual, 1 before, 2 after
  uint8_t FollowStrumChance;
  uint8_t StrumDiatonicChance;
  uint8_t StrumDownChance;
  uint8_t StrumChord;        // 0 none, 1 random, n >= 2 chord table entry n - 1
  uint8_t StrumChance;
  uint8_t StrumItems;
  uint8_t StrumItemsRange;
  int16_t StrumSpace;        // ticks
  int16_t StrumSpaceRange;   // ticks
  std::array<TComposeLane, kComposeLaneCount> Lanes;

  // The window's setters: values are limited as the window edits them.
  void SetTieChance(int v);       // above 100 -> 100 (below 0 -> 0)
  void SetChordChance(int v);
  void SetOffChance(int v);
  void SetVelRange(int v);        // outside 0..127 -> 0
  void SetRootKey(int v);
  void SetRootVel(int v);
  void SetKeyRange(int v);        // unchanged (8-bit)
  void SetChordIndex(int v);      // negative -> 0
  void SetStepCount(int v);       // negative -> 0
  void SetDiatonicChance(int v);  // above 100 -> 100
  void SetDiatonic(bool v);
  void SetStepLength(int v);      // unchanged (8-bit)
  void SetLenRange(int v);        // above 100 -> 100
  void SetLenPercent(int v);
  void SetAllowOverlap(bool v);

  void SetDefaults();
  // Every field except Owner, lanes included.
  void Assign(const TComposePart& source);
  // Exchange with the neighbour in the owner list; nothing at the first (last) place.
  void MoveUp();
  void MoveDown();
  // A copy inserted right after this part; the others keep their order. Returns the copy.
  TComposePart* Duplicate();

  // The "CPrt" chunk (version 10, 185 bytes). A foreign tag: position restored,
  // defaults kept, 0 answered. A chunk cut short throws EStreamError with the
  // position restored. Answers the bytes read or written.
  int64_t LoadFromStream(TStream& s);
  int64_t SaveToStream(TStream& s) const;
  // Bytes of a part chunk of that version (versions above 10 read as 10).
  static int64_t ChunkSize(int version);
  // Every stored field, Owner excepted.
  bool SameValues(const TComposePart& other) const;
};

struct TComposeGrooveItem {
  bool IsOff = false;
  bool IsTie = false;
  float LengthRatio = 0;  // note length / (step end - note start)
  float Offset = 0;       // (note start - step start) / TPQN
  int16_t Velocity = 0;
  int16_t Pitch = 0;      // pitch minus the part's root

  bool operator==(const TComposeGrooveItem&) const = default;
};

class TComposeGroove {
 public:
  std::vector<TComposeGrooveItem> Items;

  void Clear() { Items.clear(); }
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  // New items are zeroed; negative counts give 0.
  void SetCount(int32_t n);
  void Assign(const TComposeGroove& source) { Items = source.Items; }

  // The "CGrv" chunk. A foreign tag: position restored, groove unchanged,
  // 0 answered. A count beyond the bytes left reads the whole items there are.
  int64_t LoadFromStream(TStream& s);
  int64_t SaveToStream(TStream& s) const;
  // False (groove unchanged) when the file does not exist; opened read-only;
  // throws EStreamError when it exists but cannot be opened.
  bool LoadFromFile(const std::string& path);
  // Written anew through the safe file write; throws EStreamError on failure.
  void SaveToFile(const std::string& path) const;
  // "Save Compose Groove" (".cgv"), starting in the remembered compose folder;
  // true when saved. Errors are reported to the user.
  bool SaveDialog() const;
};

class TComposeParts {
 public:
  // folder: the compose folder ("" = none: no groove or state file is touched).
  // Reads the globals from the settings file and "lastgroove.tmp" from the folder.
  explicit TComposeParts(std::string folder = ComposeFolder());
  // Writes the globals and "lastgroove.tmp" (also when the groove is empty).
  ~TComposeParts();
  TComposeParts(const TComposeParts&) = delete;
  TComposeParts& operator=(const TComposeParts&) = delete;

  // Called after a preset was loaded from the presets menu.
  std::function<void()> OnChange;
  int8_t KeyAdd = 0;           // "KEYADD", -120..120
  int16_t Repeats = 1;         // "GREPEAT", 1..128
  uint8_t KeySignature = 0;    // "GKEYSIG": 0 the song's key, n the key with n - 8 sharps
  uint8_t CCPrecision = 4;     // "GCCPRECISION": ticks between controller events, 1..24
  uint8_t GrooveChance = 100;  // "GGROOVECHANCE", percent
  TComposeGroove LastGroove;   // the rhythm of the latest composition

  int32_t Count() const { return static_cast<int32_t>(Parts_.size()); }
  // nullptr outside 0..Count()-1.
  TComposePart* Part(int32_t index) const;
  TComposePart* operator[](int32_t index) const { return Part(index); }
  int32_t IndexOf(const TComposePart* part) const;  // -1 when not in the list
  // A new default part at the end (at index, clamped into 0..Count()).
  TComposePart* AddPart();
  TComposePart* InsertPart(int32_t index);
  // Frees the part (at index); nothing when absent.
  void Delete(int32_t index);
  void Remove(TComposePart* part);
  void Exchange(int32_t a, int32_t b);
  // Frees every part.
  void Clear();
  // Parts copied and globals taken from source (groove and folder stay).
  void Assign(const TComposeParts& source);

  void ResetAllParts();
  void ResetGlobals();
  // Section "SEQUENCERCOMPOSE" of the global settings file.
  void ReadGlobals();
  void WriteGlobals() const;

  // The "Prts" chunk. Reading first frees all parts; a foreign tag leaves the
  // list empty (position restored, 0 answered). The stored count is checked
  // against the bytes left; a part chunk cut short ends the list, and so does
  // a part of a foreign tag (kept with its defaults).
  int64_t LoadFromStream(TStream& s);
  int64_t SaveToStream(TStream& s) const;
  // False (list unchanged) when the file does not exist; opened read-only;
  // throws EStreamError when it exists but cannot be opened.
  bool LoadFromFile(const std::string& path);
  // Safe file write; throws EStreamError on failure.
  void SaveToFile(const std::string& path) const;

  // "Open Preset" / "Save Preset" (".ccm") starting in the folder remembered
  // under "SEQUENCER"/"CLIPCOMPOSEXDIR" (default the compose folder); the chosen
  // folder is remembered. True on OK (and the file read or written); errors are
  // reported to the user.
  bool OpenPresetDialog();
  bool SavePresetDialog() const;
  // Adds the ".ccm" presets of the compose folder tree and the shipped ones;
  // an item loads its preset into the list and calls OnChange.
  void BuildPresetMenu(TMenuModel& menu);
  // Loads one preset file (the menu's and the open dialog's action). A file
  // that is missing, unreadable or no part list is reported and the parts stay
  // as they were (false); a list without parts gets one default part.
  bool LoadPreset(const std::string& path);

  // The window's state: "CurrentState.fx1" of the folder. LoadState creates the
  // folder, reads the file and adds one default part when the list is empty
  // afterwards. SaveState writes it (errors reported).
  void LoadState();
  void SaveState() const;

  const std::string& Folder() const { return Folder_; }
  std::string StateFile() const;       // Folder + "CurrentState.fx1" ("" without a folder)
  std::string LastGrooveFile() const;  // Folder + "lastgroove.tmp"

  // The user's compose folder: the data root's "SeqPresets/compose/" ("" before the paths exist).
  static std::string ComposeFolder();

 private:
  std::string Folder_;
  std::vector<std::unique_ptr<TComposePart>> Parts_;
};

// Read-only folders of presets and grooves shipped with the program (each with
// a trailing "/"): the install prefix's share/zarvo/SeqPresets/compose/. Tests may set them.
const std::vector<std::string>& ShippedComposeFolders();
void SetShippedComposeFolders(std::vector<std::string> folders);

// The menu walk: for each visible subfolder (by name) a submenu kept only
// when it ends with items, then an item per file whose lower-case extension is
// ext (".ccm", ".cgv"), captioned with its name without the extension; clicking
// calls onClick with the full path. Folders after the first add only the files
// whose path below their folder the earlier ones lack.
void AddComposeFileItems(TMenuModel& menu, const std::vector<std::string>& folders, const std::string& ext,
                         const std::function<void(const std::string& path)>& onClick);
// The user's compose folder followed by the shipped ones.
std::vector<std::string> ComposeFileFolders();

// Texts used by the file dialogs.
extern const char* const kComposePresetFilter;  // "Clip Compose Files (*.ccm)"
extern const char* const kComposeGrooveFilter;  // "Clip Composer Groove Files (*.cgv)"
