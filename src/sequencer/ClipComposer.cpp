/*
 * Holds the clip composer's parts and groove, keeps them on disk and offers preset files in menus.
 * The list owns its parts, and each part points back to it to move or duplicate itself. Parts,
 * list and groove each write a tagged, versioned chunk; the list's chunk wraps those of its parts,
 * and loading bounds the stored counts by the bytes left. Constructing the list brings back the
 * last groove and the global settings, and destroying it writes them; the parts go through
 * LoadState and SaveState, which neither of these calls.
 */
#include "sequencer/ClipComposer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/MenuModel.h"
#include "base/SafeFileWrite.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "song/xsStreamUtils.h"

namespace fs = std::filesystem;

// Indexed by step length code, in the same order as kDivisors in ComposeStepLengthTicks; the two
// tables have to change together. SetDefaults picks code 5, "Sixteenth".
const std::array<const char*, kComposeStepLengthCodes> kComposeStepLengthNames = {
    "Whole", "Half", "Quarter", "Eighth", "Eight Triplet", "Sixteenth", "Sixteenth Triplet", "Thirty Second",
    "Thirty Second Triplet"};

const char* const kComposePresetFilter = "Clip Compose Files (*.ccm)";
const char* const kComposeGrooveFilter = "Clip Composer Groove Files (*.cgv)";

namespace {

constexpr const char* kSettingsSection = "SEQUENCERCOMPOSE";
constexpr const char* kFolderSection = "SEQUENCER";
constexpr const char* kFolderKey = "CLIPCOMPOSEXDIR";
// Written into each part chunk. A new field needs a higher number here, its bytes in ChunkSize
// under that version, and matching lines in SaveToStream and LoadFromStream.
constexpr int16_t kPartVersion = 10;
constexpr int16_t kListVersion = 1;
// Bytes of one saved groove item: two flags, two 4-byte floats and two 16-bit values, 1 + 1 + 4 +
// 4 + 2 + 2.
constexpr int64_t kGrooveItemSize = 14;
// Tag (4), version (2) and count (4).
constexpr int64_t kListHeaderSize = 10;

// Out-of-range values are pulled to the nearest end: 130 becomes 100, -5 becomes 0.
uint8_t Chance(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 100)); }
// Unlike Chance, a value outside 0..127 falls back to 0 and not to the nearer end: 130 gives 0.
int8_t Note(int v) { return static_cast<int8_t>(v < 0 || v > 127 ? 0 : v); }

void WriteBool(TStream& s, bool v) { WriteByte(s, v ? 1 : 0); }
bool ReadBool(TStream& s) { return ReadByte(s) != 0; }
// The float's bits travel unchanged inside a 32-bit integer, so a value reads back exactly; memcpy
// does this without breaking the aliasing rules.
void WriteFloat(TStream& s, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  WriteInt32(s, static_cast<int32_t>(u));
}
float ReadFloat(TStream& s) {
  const uint32_t u = static_cast<uint32_t>(ReadInt32(s));
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

// Has to match the bytes ReadLane takes. Version 7 added the last one, ModSpeedRange.
int64_t LaneSize(int version) { return version >= 7 ? 22 : 21; }

void WriteLane(TStream& s, const TComposeLane& l) {
  WriteByte(s, l.CCChance);
  WriteByte(s, l.CCKind);
  WriteByte(s, l.CCMode);
  WriteByte(s, l.StepMode);
  WriteInt16(s, l.CCNumber);
  WriteInt16(s, l.Center);
  WriteInt16(s, l.MaxLevel);
  WriteInt16(s, l.MinLevel);
  WriteByte(s, l.ModChance);
  WriteInt16(s, l.ModSpeed);
  WriteByte(s, l.ModKind);
  WriteByte(s, l.ModPhase);
  WriteBool(s, l.ResetToCenter);
  WriteBool(s, l.AllowOffs);
  WriteByte(s, l.LenAmount);
  WriteByte(s, l.LenRange);
  WriteByte(s, l.ModSpeedRange);
}

// Fields a version doesn't hold are left untouched, so the caller sets the defaults first.
void ReadLane(TStream& s, TComposeLane& l, int version) {
  l.CCChance = ReadByte(s);
  l.CCKind = ReadByte(s);
  l.CCMode = ReadByte(s);
  l.StepMode = ReadByte(s);
  l.CCNumber = ReadInt16(s);
  l.Center = ReadInt16(s);
  l.MaxLevel = ReadInt16(s);
  l.MinLevel = ReadInt16(s);
  l.ModChance = ReadByte(s);
  l.ModSpeed = ReadInt16(s);
  l.ModKind = ReadByte(s);
  l.ModPhase = ReadByte(s);
  l.ResetToCenter = ReadBool(s);
  l.AllowOffs = ReadBool(s);
  l.LenAmount = ReadByte(s);
  l.LenRange = ReadByte(s);
  if (version >= 7) l.ModSpeedRange = ReadByte(s);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Changes ASCII letters only; the bytes of UTF-8 names pass through as they are.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The error is dropped on purpose: a folder that can't be made shows up when the file is written
// into it.
void EnsureFolder(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  fs::create_directories(folder, ec);
}

// Where the preset and groove dialogs start: the remembered folder when it
// still exists, else the compose folder.
std::string DialogFolder() {
  const std::string def = TComposeParts::ComposeFolder();
  std::string folder = ReadGlobalString(kFolderSection, kFolderKey, def);
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) folder = def;
  return WithSlash(folder);
}

// A bare file name has no folder to remember, so the stored one stays.
void RememberDialogFolder(const std::string& file) {
  const fs::path p(file);
  if (p.has_parent_path()) WriteGlobalString(kFolderSection, kFolderKey, WithSlash(p.parent_path().string()));
}

// Any extension counts, not just ext: "walk" becomes "walk.cgv", while "walk.txt" is kept.
std::string WithExtension(const std::string& file, const char* ext) {
  return fs::path(file).has_extension() ? file : file + ext;
}

}  // namespace

// A whole note is 4 * tpqn ticks, divided by the code's share of it. With 120 ticks per quarter,
// code 5 gives 480 / 16 = 30 and code 4, a triplet, 480 / 12 = 40. A code outside the table is
// taken as the shortest step, 1/48, and the division drops any remainder.
int32_t ComposeStepLengthTicks(int code, int32_t tpqn) {
  static constexpr int32_t kDivisors[kComposeStepLengthCodes] = {1, 2, 4, 8, 12, 16, 24, 32, 48};
  const int32_t n = code >= 0 && code < kComposeStepLengthCodes ? kDivisors[code] : 48;
  return 4 * tpqn / n;
}

// ---- TComposePart ----------------------------------------------------------------

TComposePart::TComposePart(TComposeParts* owner) : Owner(owner) { SetDefaults(); }

void TComposePart::SetTieChance(int v) { TieChance = Chance(v); }
void TComposePart::SetChordChance(int v) { ChordChance = Chance(v); }
void TComposePart::SetOffChance(int v) { OffChance = Chance(v); }
void TComposePart::SetVelRange(int v) { VelRange = Note(v); }
void TComposePart::SetRootKey(int v) { RootKey = Note(v); }
void TComposePart::SetRootVel(int v) { RootVel = Note(v); }
void TComposePart::SetKeyRange(int v) { KeyRange = static_cast<int8_t>(v); }
void TComposePart::SetChordIndex(int v) { ChordIndex = static_cast<int16_t>(std::max(v, 0)); }
void TComposePart::SetStepCount(int v) { StepCount = std::max(v, 0); }
void TComposePart::SetDiatonicChance(int v) { DiatonicChance = Chance(v); }
void TComposePart::SetDiatonic(bool v) { Diatonic = v; }
void TComposePart::SetStepLength(int v) { StepLength = static_cast<uint8_t>(v); }
void TComposePart::SetLenRange(int v) { LenRange = Chance(v); }
void TComposePart::SetLenPercent(int v) { LenPercent = Chance(v); }
void TComposePart::SetAllowOverlap(bool v) { AllowOverlap = v; }

// Also the base for loading: LoadFromStream starts from these values, so fields that an older
// chunk lacks end up with them. Changing a default therefore changes how old files load.
void TComposePart::SetDefaults() {
  TieChance = 0;
  ChordChance = 100;
  OffChance = 0;
  VelRange = 0;
  RootKey = 60;
  RootVel = 100;
  KeyRange = 12;
  ChordIndex = 0;
  StepCount = 16;
  DiatonicChance = 100;
  Diatonic = true;
  StepLength = 5;
  LenRange = 40;
  LenPercent = 50;
  AllowOverlap = false;
  FollowSkip = 0;
  FollowFromStep = 0;
  FollowForSteps = 16;
  FollowChance = 0;
  FollowCCChance = 50;
  FollowPitchChance = 100;
  FollowHumanizeChance = 80;
  FollowVelChance = 100;
  FollowOffTieChance = 100;
  FollowLenChance = 100;
  FollowAll = true;
  HumanizeRange = 10;
  HumanizeChance = 0;
  HumanizeMode = 0;
  FollowStrumChance = 100;
  StrumDiatonicChance = 100;
  StrumDownChance = 0;
  StrumChord = 0;
  StrumChance = 100;
  StrumItems = 2;
  StrumItemsRange = 0;
  StrumSpace = 0;
  StrumSpaceRange = 2;
  Lanes.fill(TComposeLane{});
}

void TComposePart::Assign(const TComposePart& source) {
  if (&source == this) return;
  // The plain copy below takes the source's owner along; without putting this one back, MoveUp and
  // Duplicate would look for the part in the wrong list.
  TComposeParts* owner = Owner;
  *this = source;
  Owner = owner;
}

// Compares the saved bytes, so the owner plays no part, and a field missing from SaveToStream
// would go unnoticed here.
bool TComposePart::SameValues(const TComposePart& o) const {
  TMemoryStream a, b;
  SaveToStream(a);
  o.SaveToStream(b);
  return a.Bytes() == b.Bytes();
}

// Swaps with the part before it; the first part stays where it is, and so does a part without an
// owner. Positions change but the objects don't move, so pointers to either part stay valid.
void TComposePart::MoveUp() {
  if (!Owner) return;
  const int32_t i = Owner->IndexOf(this);
  if (i > 0) Owner->Exchange(i, i - 1);
}

void TComposePart::MoveDown() {
  if (!Owner) return;
  const int32_t i = Owner->IndexOf(this);
  if (i >= 0 && i + 1 < Owner->Count()) Owner->Exchange(i, i + 1);
}

TComposePart* TComposePart::Duplicate() {
  if (!Owner) return nullptr;
  const int32_t i = Owner->IndexOf(this);
  if (i < 0) return nullptr;
  // Inserting may regrow the list, but that moves only the owning pointers, so this part is still
  // there to copy from. The list owns the copy; callers just borrow it.
  TComposePart* copy = Owner->InsertPart(i + 1);
  copy->Assign(*this);
  return copy;
}

// Size in bytes of a whole chunk of the given version, used to refuse a short one before reading
// it. Version 0 needs 22 bytes and version 3 needs 22 + 2 + 1 = 25; from version 4 on the lanes
// come on top. The sums have to agree with the reads in LoadFromStream.
int64_t TComposePart::ChunkSize(int version) {
  int64_t n = 6 + 16;  // tag, version and the fields every version holds
  if (version >= 2) n += 2;
  if (version >= 3) n += 1;
  if (version >= 5) n += 11;
  if (version >= 6) n += 2;
  if (version >= 8) n += 4;
  if (version >= 9) n += 9;
  if (version >= 10) n += 2;
  if (version >= 4) n += kComposeLaneCount * LaneSize(version);
  return n;
}

// Always writes the current version in full. The order of the fields is the file format:
// LoadFromStream reads them back one by one, with nothing in between to find its place again.
// Returns the bytes written.
int64_t TComposePart::SaveToStream(TStream& s) const {
  const int64_t start = s.GetPosition();
  WriteTag(s, "CPrt");
  WriteInt16(s, kPartVersion);
  WriteByte(s, TieChance);
  WriteByte(s, ChordChance);
  WriteByte(s, OffChance);
  WriteByte(s, static_cast<uint8_t>(VelRange));
  WriteByte(s, static_cast<uint8_t>(RootKey));
  WriteByte(s, static_cast<uint8_t>(RootVel));
  WriteByte(s, static_cast<uint8_t>(KeyRange));
  WriteInt16(s, ChordIndex);
  WriteInt32(s, StepCount);
  WriteBool(s, Diatonic);
  WriteByte(s, DiatonicChance);
  WriteByte(s, StepLength);
  WriteByte(s, LenRange);
  WriteByte(s, LenPercent);
  WriteBool(s, AllowOverlap);
  WriteInt16(s, FollowFromStep);
  WriteInt16(s, FollowForSteps);
  WriteByte(s, FollowChance);
  WriteByte(s, FollowPitchChance);
  WriteByte(s, FollowCCChance);
  WriteByte(s, FollowVelChance);
  WriteByte(s, FollowOffTieChance);
  WriteByte(s, FollowLenChance);
  WriteBool(s, FollowAll);
  WriteInt16(s, FollowSkip);
  WriteByte(s, FollowHumanizeChance);
  WriteByte(s, HumanizeRange);
  WriteByte(s, HumanizeChance);
  WriteByte(s, HumanizeMode);
  WriteByte(s, FollowStrumChance);
  WriteByte(s, StrumChord);
  WriteByte(s, StrumChance);
  WriteByte(s, StrumItems);
  WriteByte(s, StrumItemsRange);
  WriteInt16(s, StrumSpace);
  WriteInt16(s, StrumSpaceRange);
  WriteByte(s, StrumDiatonicChance);
  WriteByte(s, StrumDownChance);
  for (const TComposeLane& l : Lanes) WriteLane(s, l);
  return s.GetPosition() - start;
}

// Returns the bytes read, or 0 when the tag is another one. A chunk that is too short throws with
// the position back at its start. In both cases the part still holds its former values, because
// the defaults are set only after the size check.
int64_t TComposePart::LoadFromStream(TStream& s) {
  const int64_t start = s.GetPosition();
  if (!ReadTag(s, "CPrt")) return 0;
  if (s.Remaining() < 2) {
    s.SetPosition(start);
    throw EStreamError("compose part cut short");
  }
  const int version = ReadInt16(s);
  // Known sizes: a chunk that cannot hold its version's fields is refused whole.
  if (s.GetSize() - start < ChunkSize(version)) {
    s.SetPosition(start);
    throw EStreamError("compose part cut short");
  }
  SetDefaults();
  TieChance = ReadByte(s);
  ChordChance = ReadByte(s);
  OffChance = ReadByte(s);
  VelRange = static_cast<int8_t>(ReadByte(s));
  RootKey = static_cast<int8_t>(ReadByte(s));
  RootVel = static_cast<int8_t>(ReadByte(s));
  KeyRange = static_cast<int8_t>(ReadByte(s));
  ChordIndex = ReadInt16(s);
  StepCount = ReadInt32(s);
  Diatonic = ReadBool(s);
  DiatonicChance = ReadByte(s);
  StepLength = ReadByte(s);
  if (version >= 2) {
    LenRange = ReadByte(s);
    LenPercent = ReadByte(s);
  }
  if (version >= 3) AllowOverlap = ReadBool(s);
  if (version >= 5) {
    FollowFromStep = ReadInt16(s);
    FollowForSteps = ReadInt16(s);
    FollowChance = ReadByte(s);
    FollowPitchChance = ReadByte(s);
    FollowCCChance = ReadByte(s);
    FollowVelChance = ReadByte(s);
    FollowOffTieChance = ReadByte(s);
    FollowLenChance = ReadByte(s);
    FollowAll = ReadBool(s);
  }
  if (version >= 6) FollowSkip = ReadInt16(s);
  if (version >= 8) {
    FollowHumanizeChance = ReadByte(s);
    HumanizeRange = ReadByte(s);
    HumanizeChance = ReadByte(s);
    HumanizeMode = ReadByte(s);
  }
  if (version >= 9) {
    FollowStrumChance = ReadByte(s);
    StrumChord = ReadByte(s);
    StrumChance = ReadByte(s);
    StrumItems = ReadByte(s);
    StrumItemsRange = ReadByte(s);
    StrumSpace = ReadInt16(s);
    StrumSpaceRange = ReadInt16(s);
  }
  if (version >= 10) {
    StrumDiatonicChance = ReadByte(s);
    StrumDownChance = ReadByte(s);
  }
  // Lanes arrived with version 4, yet they sit behind the fields of every later version, so they
  // have to be read last whatever the version.
  if (version >= 4)
    for (TComposeLane& l : Lanes) ReadLane(s, l, version);
  return s.GetPosition() - start;
}

// ---- TComposeGroove --------------------------------------------------------------

void TComposeGroove::SetCount(int32_t n) { Items.resize(static_cast<size_t>(std::max(n, 0))); }

// Ten bytes of header and 14 per item, so a groove of three items takes 52. Returns the bytes
// written.
int64_t TComposeGroove::SaveToStream(TStream& s) const {
  const int64_t start = s.GetPosition();
  WriteTag(s, "CGrv");
  WriteInt16(s, kListVersion);
  WriteInt32(s, Count());
  for (const TComposeGrooveItem& it : Items) {
    WriteBool(s, it.IsOff);
    WriteBool(s, it.IsTie);
    WriteFloat(s, it.LengthRatio);
    WriteFloat(s, it.Offset);
    WriteInt16(s, it.Velocity);
    WriteInt16(s, it.Pitch);
  }
  return s.GetPosition() - start;
}

// Returns the bytes read, or 0 for a foreign tag, which leaves the items as they were.
int64_t TComposeGroove::LoadFromStream(TStream& s) {
  const int64_t start = s.GetPosition();
  if (!ReadTag(s, "CGrv")) return 0;
  if (s.Remaining() < 6) {
    // A header cut short: an empty groove, everything consumed.
    Items.clear();
    s.SetPosition(s.GetSize());
    return s.GetPosition() - start;
  }
  ReadInt16(s);  // version, not used
  const int64_t stored = ReadInt32(s);
  // A damaged count can neither ask for a huge allocation nor run past the end: with 1000 stored
  // and 30 bytes left, 30 / 14 gives 2 items. A negative count gives none.
  const int64_t n = std::clamp<int64_t>(stored, 0, s.Remaining() / kGrooveItemSize);
  Items.assign(static_cast<size_t>(n), TComposeGrooveItem{});
  for (TComposeGrooveItem& it : Items) {
    it.IsOff = ReadBool(s);
    it.IsTie = ReadBool(s);
    it.LengthRatio = ReadFloat(s);
    it.Offset = ReadFloat(s);
    it.Velocity = ReadInt16(s);
    it.Pitch = ReadInt16(s);
  }
  return s.GetPosition() - start;
}

// The result tells whether the file was there, not whether it held a groove. A file that can't be
// opened or read may throw, so callers catch.
bool TComposeGroove::LoadFromFile(const std::string& path) {
  if (!FileExists(path)) return false;
  TFileStream f(path, TFileMode::OpenRead);
  LoadFromStream(f);
  return true;
}

void TComposeGroove::SaveToFile(const std::string& path) const {
  WriteFileSafely(path, [this](TStream& s) { SaveToStream(s); });
}

bool TComposeGroove::SaveDialog() const {
  // The dialog starts from this folder and hands back the chosen file in the same string.
  std::string file = DialogFolder();
  if (!Ui().SaveFileDialog("Save Compose Groove", kComposeGrooveFilter, file) || file.empty()) return false;
  file = WithExtension(file, ".cgv");
  // Done before the write, so the next dialog opens here even if saving fails.
  RememberDialogFolder(file);
  try {
    SaveToFile(file);
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return false;
  }
  return true;
}

// ---- TComposeParts ---------------------------------------------------------------

std::string TComposeParts::ComposeFolder() {
  // Without a data root the answer is empty. StateFile and LastGrooveFile pass an empty folder on
  // as an empty path, which turns loading and saving off.
  const std::string& root = DataFolders().DataRoot;
  return root.empty() ? std::string() : WithSlash(root) + "SeqPresets/compose/";
}

TComposeParts::TComposeParts(std::string folder) : Folder_(WithSlash(std::move(folder))) {
  try {
    LastGroove.LoadFromFile(LastGrooveFile());
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  }
  // The order matters: ReadGlobals uses the current members as its fallback values, so they have
  // to hold the defaults before it runs.
  ResetGlobals();
  ReadGlobals();
}

TComposeParts::~TComposeParts() {
  WriteGlobals();
  const std::string file = LastGrooveFile();
  if (!file.empty()) {
    // An exception leaving a destructor would end the program, so a failed groove write is
    // reported instead.
    try {
      EnsureFolder(Folder_);
      LastGroove.SaveToFile(file);
    } catch (const std::exception& e) {
      ReportSettingsWriteError(e.what());
    }
  }
}

// Empty when there is no folder; FileExists and SaveState both treat that as nothing to do.
std::string TComposeParts::StateFile() const { return Folder_.empty() ? std::string() : Folder_ + "CurrentState.fx1"; }
std::string TComposeParts::LastGrooveFile() const {
  return Folder_.empty() ? std::string() : Folder_ + "lastgroove.tmp";
}

TComposePart* TComposeParts::Part(int32_t index) const {
  return index >= 0 && index < Count() ? Parts_[static_cast<size_t>(index)].get() : nullptr;
}

// Goes by address, not by content. A null or unknown part gives -1, which Delete and the move
// methods ignore.
int32_t TComposeParts::IndexOf(const TComposePart* part) const {
  for (size_t i = 0; i < Parts_.size(); ++i)
    if (Parts_[i].get() == part) return static_cast<int32_t>(i);
  return -1;
}

TComposePart* TComposeParts::AddPart() { return InsertPart(Count()); }

// An index outside the list is pulled to its nearer end: with three parts, 9 appends and -1
// inserts at the front. The new part starts on the defaults and belongs to the list.
TComposePart* TComposeParts::InsertPart(int32_t index) {
  index = std::clamp(index, 0, Count());
  auto it = Parts_.insert(Parts_.begin() + index, std::make_unique<TComposePart>(this));
  return it->get();
}

void TComposeParts::Delete(int32_t index) {
  if (index >= 0 && index < Count()) Parts_.erase(Parts_.begin() + index);
}

// Destroys the part, so pointers to it are dead afterwards; a part that isn't in the list is
// ignored.
void TComposeParts::Remove(TComposePart* part) { Delete(IndexOf(part)); }

// Swaps the owning pointers only. Nothing happens when either index is out of range.
void TComposeParts::Exchange(int32_t a, int32_t b) {
  if (a < 0 || b < 0 || a >= Count() || b >= Count()) return;
  std::swap(Parts_[static_cast<size_t>(a)], Parts_[static_cast<size_t>(b)]);
}

void TComposeParts::Clear() { Parts_.clear(); }

// Builds new parts that belong to this list and copies the values into them, so pointers to the
// old parts end here. The folder, the last groove and OnChange are not copied.
void TComposeParts::Assign(const TComposeParts& source) {
  if (&source == this) return;
  Clear();
  for (const auto& p : source.Parts_) AddPart()->Assign(*p);
  KeyAdd = source.KeyAdd;
  Repeats = source.Repeats;
  KeySignature = source.KeySignature;
  CCPrecision = source.CCPrecision;
  GrooveChance = source.GrooveChance;
}

void TComposeParts::ResetAllParts() {
  for (auto& p : Parts_) p->SetDefaults();
}

void TComposeParts::ResetGlobals() {
  KeyAdd = 0;
  Repeats = 1;
  KeySignature = 0;
  CCPrecision = 4;
  GrooveChance = 100;
}

// A setting that isn't stored keeps the member's current value, which is why it is passed as the
// default.
void TComposeParts::ReadGlobals() {
  KeyAdd = static_cast<int8_t>(ReadGlobalInt(kSettingsSection, "KEYADD", KeyAdd));
  Repeats = static_cast<int16_t>(ReadGlobalInt(kSettingsSection, "GREPEAT", Repeats));
  KeySignature = static_cast<uint8_t>(ReadGlobalInt(kSettingsSection, "GKEYSIG", KeySignature));
  CCPrecision = static_cast<uint8_t>(ReadGlobalInt(kSettingsSection, "GCCPRECISION", CCPrecision));
  GrooveChance = static_cast<uint8_t>(ReadGlobalInt(kSettingsSection, "GGROOVECHANCE", GrooveChance));
}

void TComposeParts::WriteGlobals() const {
  WriteGlobalInt(kSettingsSection, "KEYADD", KeyAdd);
  WriteGlobalInt(kSettingsSection, "GREPEAT", Repeats);
  WriteGlobalInt(kSettingsSection, "GKEYSIG", KeySignature);
  WriteGlobalInt(kSettingsSection, "GCCPRECISION", CCPrecision);
  WriteGlobalInt(kSettingsSection, "GGROOVECHANCE", GrooveChance);
}

int64_t TComposeParts::SaveToStream(TStream& s) const {
  const int64_t start = s.GetPosition();
  WriteTag(s, "Prts");
  WriteInt16(s, kListVersion);
  WriteInt32(s, Count());
  for (const auto& p : Parts_) p->SaveToStream(s);
  return s.GetPosition() - start;
}

// The list is emptied before the tag is checked, so even a foreign stream, answered with 0, costs
// the parts held so far. LoadPreset relies on both: it sets the parts aside first and takes 0 as
// "not a part list".
int64_t TComposeParts::LoadFromStream(TStream& s) {
  Clear();
  const int64_t start = s.GetPosition();
  if (!ReadTag(s, "Prts")) return 0;
  if (s.Remaining() < kListHeaderSize - 4) {
    s.SetPosition(s.GetSize());
    return s.GetPosition() - start;
  }
  ReadInt16(s);  // version, not used
  const int64_t stored = ReadInt32(s);
  // No more parts than the bytes left could hold at their smallest.
  const int64_t n = std::clamp<int64_t>(stored, 0, s.Remaining() / TComposePart::ChunkSize(0));
  for (int64_t i = 0; i < n; ++i) {
    // A part cut short ends the list; the parts before it stay.
    if (s.Remaining() < 6) {
      s.SetPosition(s.GetSize());
      break;
    }
    TComposePart* part = AddPart();
    try {
      // A foreign tag keeps this part's defaults; every later part would read
      // the same bytes again, so the list ends with it.
      if (part->LoadFromStream(s) == 0) break;
    } catch (const EStreamError&) {
      // The part was added before it was read; left in, it would stand in the list with defaults
      // that no file gave it. The position then goes to the end because the failed read rewound to
      // the part's start.
      Remove(part);
      s.SetPosition(s.GetSize());
      break;
    }
  }
  return s.GetPosition() - start;
}

bool TComposeParts::LoadFromFile(const std::string& path) {
  if (!FileExists(path)) return false;
  TFileStream f(path, TFileMode::OpenRead);
  LoadFromStream(f);
  return true;
}

void TComposeParts::SaveToFile(const std::string& path) const {
  WriteFileSafely(path, [this](TStream& s) { SaveToStream(s); });
}

bool TComposeParts::LoadPreset(const std::string& path) {
  if (!FileExists(path)) {
    ShowErrorMessage("File not found: " + path);
    return false;
  }
  // Kept aside: a file that is no part list must not wipe the parts in use.
  std::vector<std::unique_ptr<TComposePart>> before = std::move(Parts_);
  Parts_.clear();
  std::string error;
  try {
    TFileStream f(path, TFileMode::OpenRead);
    // Only a foreign tag gives 0. A valid list without parts returns its header's size, so it
    // loads and gets one default part below.
    if (LoadFromStream(f) == 0) error = "Not a clip compose file: " + path;
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!error.empty()) {
    // Moves the same objects back, so pointers held to the parts remain valid after a failed load.
    // After a successful one they don't, as the old parts are freed on return.
    Parts_ = std::move(before);
    ShowErrorMessage(error);
    return false;
  }
  // The window edits through a current part: never leave it without one.
  if (Count() == 0) AddPart();
  return true;
}

// Doesn't call OnChange, unlike a click in the preset menu; the caller has to refresh on true.
bool TComposeParts::OpenPresetDialog() {
  std::string file = DialogFolder();
  if (!Ui().OpenFileDialog("Open Preset", kComposePresetFilter, file) || file.empty()) return false;
  RememberDialogFolder(file);
  return LoadPreset(file);
}

bool TComposeParts::SavePresetDialog() const {
  std::string file = DialogFolder();
  if (!Ui().SaveFileDialog("Save Preset", kComposePresetFilter, file) || file.empty()) return false;
  file = WithExtension(file, ".ccm");
  RememberDialogFolder(file);
  try {
    SaveToFile(file);
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return false;
  }
  return true;
}

void TComposeParts::BuildPresetMenu(TMenuModel& menu) {
  // The handler keeps a pointer to this list, so the menu must not outlive it. OnChange is looked
  // up at the click, and called only when the preset has loaded.
  AddComposeFileItems(menu, ComposeFileFolders(), ".ccm", [this](const std::string& path) {
    if (LoadPreset(path) && OnChange) OnChange();
  });
}

void TComposeParts::LoadState() {
  EnsureFolder(Folder_);
  // A missing state file is no error: LoadFromFile answers false and the list gets its default
  // part below.
  try {
    LoadFromFile(StateFile());
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  }
  // The window edits through a current part: never leave it without one.
  if (Count() == 0) AddPart();
}

void TComposeParts::SaveState() const {
  const std::string file = StateFile();
  if (file.empty()) return;
  try {
    EnsureFolder(Folder_);
    SaveToFile(file);
  } catch (const std::exception& e) {
    ReportSettingsWriteError(e.what());
  }
}

// ---- folders and menus -----------------------------------------------------------

namespace {

std::vector<std::string> DefaultShippedFolders() {
  std::vector<std::string> folders;
  std::error_code ec;
  // Finds the shared folder relative to the running program: for /usr/bin/x it is
  // /usr/share/zarvo/SeqPresets/compose/. If the link can't be read, this folder is left out.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path())
    folders.push_back((exe.parent_path().parent_path() / "share/zarvo/SeqPresets/compose").string() + "/");
#ifdef ZARVO_COMPOSE_INSTALL_DIR
  folders.push_back(ZARVO_COMPOSE_INSTALL_DIR "/");
#endif
#ifdef ZARVO_COMPOSE_SOURCE_DIR
  folders.push_back(ZARVO_COMPOSE_SOURCE_DIR "/");
#endif
  // Drops repeats but keeps the order, since earlier folders win when two hold the same file.
  std::vector<std::string> unique;
  for (auto& f : folders)
    if (std::find(unique.begin(), unique.end(), f) == unique.end()) unique.push_back(f);
  return unique;
}

std::vector<std::string>& Shipped() {
  // Worked out on first use; the reference handed out lets SetShippedComposeFolders replace the
  // list.
  static std::vector<std::string> folders = DefaultShippedFolders();
  return folders;
}

// What one AddComposeFileItems call carries through its folders. Seen has to last across them, as
// it is how a later folder knows which files an earlier one already gave.
struct TWalk {
  std::string Ext;
  std::function<void(const std::string&)> OnClick;
  std::set<std::string> Seen;  // paths below their folder, lower case
};

// Adds the items of one folder (and below) into items; answers whether any was added.
bool WalkFolder(std::vector<TMenuModelItem>& items, const fs::path& folder, const std::string& rel, TWalk& w,
                bool first) {
  // Sorts out subfolders and matching files, then adds the subfolders as submenus, followed by the
  // files. A folder that can't be read just ends the listing early.
  std::error_code ec;
  std::vector<fs::path> dirs, files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code e2;
    if (it->is_directory(e2))
      dirs.push_back(it->path());
    else if (it->is_regular_file(e2) && Lower(it->path().extension().string()) == w.Ext)
      files.push_back(it->path());
  }
  // Directory iteration has no fixed order; sorting keeps the menu the same each time.
  std::sort(dirs.begin(), dirs.end());
  std::sort(files.begin(), files.end());
  bool added = false;
  for (const fs::path& d : dirs) {
    const std::string caption = d.filename().string();
    // A submenu of the same name, from a folder walked earlier, is extended, so "Bass" in two
    // folders becomes one submenu.
    auto existing = std::find_if(items.begin(), items.end(),
                                 [&](const TMenuModelItem& m) { return m.IsSubmenu() && m.Caption == caption; });
    // Works on a copy, which is stored only if the walk added something; a folder without matching
    // files thus leaves no empty submenu.
    std::vector<TMenuModelItem> sub = existing != items.end() ? existing->SubItems : std::vector<TMenuModelItem>{};
    if (!WalkFolder(sub, d, rel + caption + "/", w, first)) continue;
    added = true;
    if (existing != items.end()) {
      existing->SubItems = std::move(sub);
    } else {
      TMenuModelItem m;
      m.Caption = caption;
      m.SubItems = std::move(sub);
      items.push_back(std::move(m));
    }
  }
  for (const fs::path& f : files) {
    // The key is the path below the walked folder, so "Bass/Walk.ccm" becomes "bass/walk.ccm". A
    // file in a later folder with the same key is hidden by the earlier one, while the same name
    // in another subfolder still shows.
    const std::string key = Lower(rel + f.filename().string());
    // In the first folder files that differ only in case are all shown; from the second folder on,
    // a key already seen is skipped.
    if (!first && w.Seen.count(key)) continue;
    w.Seen.insert(key);
    TMenuModelItem m;
    m.Caption = f.stem().string();
    m.Hint = f.string();
    const std::string path = f.string();
    // Copies the callback because w is gone by the time the item is clicked.
    auto onClick = w.OnClick;
    m.OnClick = [onClick, path] { onClick(path); };
    items.push_back(std::move(m));
    added = true;
  }
  return added;
}

}  // namespace

const std::vector<std::string>& ShippedComposeFolders() { return Shipped(); }
void SetShippedComposeFolders(std::vector<std::string> folders) {
  // The trailing slash lets ComposeFileFolders recognise equal folders by comparing text.
  for (auto& f : folders) f = WithSlash(f);
  Shipped() = std::move(folders);
}

std::vector<std::string> ComposeFileFolders() {
  std::vector<std::string> folders;
  // The user's folder goes first, so a user file takes the place of a shipped one with the same
  // relative path.
  const std::string user = TComposeParts::ComposeFolder();
  if (!user.empty()) folders.push_back(user);
  for (const auto& f : ShippedComposeFolders())
    if (std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
  return folders;
}

void AddComposeFileItems(TMenuModel& menu, const std::vector<std::string>& folders, const std::string& ext,
                         const std::function<void(const std::string& path)>& onClick) {
  // The extension includes its dot and is lowered here because WalkFolder compares it with lowered
  // file extensions.
  TWalk w{Lower(ext), onClick, {}};
  bool first = true;
  for (const std::string& folder : folders) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) continue;
    WalkFolder(menu.Items, fs::path(folder), "", w, first);
    // Reached only after a folder was really walked: if the user's folder doesn't exist, the first
    // shipped one that does is treated as the first.
    first = false;
  }
}
