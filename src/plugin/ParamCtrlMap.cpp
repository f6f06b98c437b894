/*
 * Holds the table that sends MIDI controllers to synth targets, and reads, writes, edits and
 * describes it. CC, RPN and NRPN each have a growable array indexed by controller number, while
 * channel pressure, key pressure and pitch wheel have one slot apiece; a slot carries a label and
 * a list of targets. The active lists and the float curve fields are derived data: RebuildIndex
 * refreshes them from the slots and tells the owner. An update depth postpones that work, so bulk
 * edits belong between BeginUpdate and EndUpdate. Reading a stream replaces the whole map and
 * leaves any complaint in ReadProblem_, and writing walks the active lists, which must therefore
 * be current.
 */
#include "plugin/ParamCtrlMap.h"

#include <algorithm>
#include <initializer_list>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "base/GlobalSettings.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"
#include "song/MidiHelpers.h"
#include "song/xsStreamUtils.h"

namespace {

constexpr char kTag[4] = {'P', 'c', 'M', 'p'};
constexpr uint16_t kVersion = 2;
constexpr size_t kLabelLength = 64;
// Arrays grow by this many slots, so their length can pass the highest legal number: reaching CC
// 127 gives 130 slots. Legal numbers are therefore tested against MaxNumber, not the length.
constexpr int32_t kListGrowStep = 10;

// The read stopped early for a reason the caller reports.
struct TReadStop {
  // Becomes ReadProblem_ word for word in ReadFromStream.
  std::string Why;
};

// The smallest stored entry and label, to test counts against the bytes left.
int64_t MinEntryBytes(uint16_t version) { return version >= 2 ? 16 : 15; }
constexpr int64_t kMinLabelBytes = 4;

// Rejects a count before anything is allocated or looped for it. Dividing the bytes left, instead
// of multiplying the count, cannot overflow: with 100 bytes left and 16 per entry, 6 passes and 7
// throws.
void CheckCount(TStream& s, int32_t count, int64_t each, const char* what) {
  if (count < 0) throw TReadStop{std::string("negative ") + what + " count"};
  if (static_cast<int64_t>(count) > s.Remaining() / each)
    throw TReadStop{std::string(what) + " count " + std::to_string(count) + " runs past the end"};
}

// ReadBody reads the fields in this same order, so the two change together. A plain entry takes
// 4+1+4+1+1+4+1 = 16 bytes, which is the version 2 minimum; an input target adds 4 and a curve of
// its own adds 8.
void WriteEntry(TStream& s, int32_t number, const TParamCtrl& t) {
  WriteInt32(s, number);
  WriteByte(s, t.TargetKind);
  WriteInt32(s, t.TargetIndex);
  WriteByte(s, t.DisplayMark);
  WriteByte(s, t.MapAsInteger);
  WriteInt32(s, t.SubIndex);
  if (t.TargetKind == kTargetInput) WriteInt32(s, t.Reserved);
  // The marker 255 stands for the default curve and ends the entry. Otherwise the curve kind takes
  // the marker's place, which works because valid kinds run from 1 to 10.
  if (t.HasDefaultCurve()) {
    WriteByte(s, 255);
    return;
  }
  WriteByte(s, t.CurveKind);
  WriteInt16(s, t.Minimum);
  WriteInt16(s, t.Maximum);
  WriteInt16(s, t.Amount);
  WriteInt16(s, t.Speed);
}

std::string Trimmed(const std::string& s) { return TrimControl(s); }

// Uses the same test as RebuildIndex: a negative target index means the target is kept in the slot
// but not active.
bool HasActiveTarget(const TCCMapping& slot) {
  for (const auto& t : slot.Targets)
    if (t.TargetIndex >= 0) return true;
  return false;
}

}  // namespace

// Turns the stored integers into fractions, 4000 being 1.0, so a Minimum of 1000 gives 0.25. After
// an integer field changes, the floats stay old until this runs again, normally through
// RebuildIndex.
void TParamCtrl::Derive() {
  MinF = Minimum / 4000.0;
  MaxF = Maximum / 4000.0;
  SpeedF = Speed / 4000.0;
  AmountF = Amount / 4000.0;
}

std::string TParamCtrlMapOwner::MapInputName(int32_t port, int32_t wire) const {
  return "Input " + std::to_string(port) + ":" + std::to_string(wire);
}

TParamCtrlMap::TParamCtrlMap(TParamCtrlMapOwner* owner) : Owner_(owner) {
  // The raised depth keeps Clear from calling the owner, which may still be under construction
  // itself.
  ++UpdateDepth_;
  Clear();
  UpdateDepth_ = 0;
}

TParamCtrlMap::~TParamCtrlMap() {
  // A depth this large keeps the final Clear from rebuilding or calling back into an owner that
  // may already be going away.
  UpdateDepth_ = 1 << 30;
  Clear();
}

bool TParamCtrlMap::IsControllerKind(int kind) {
  return IsListKind(kind) || kind == ctrlkind::kChannelPressure || kind == ctrlkind::kKeyPressure ||
         kind == ctrlkind::kPitchWheel;
}

// The highest legal number for a kind. The three single-slot kinds give 0, and -1 marks a kind
// that is no controller at all.
int32_t TParamCtrlMap::MaxNumber(int kind) {
  if (kind == ctrlkind::kCC) return 127;
  if (kind == ctrlkind::kRPN || kind == ctrlkind::kNRPN) return 16383;
  return IsControllerKind(kind) ? 0 : -1;
}

TParamCtrlMap::TSlots* TParamCtrlMap::Slots(int kind) {
  switch (kind) {
    case ctrlkind::kCC: return &CC_;
    case ctrlkind::kRPN: return &RPN_;
    case ctrlkind::kNRPN: return &NRPN_;
    default: return nullptr;
  }
}
// The const overloads borrow the non-const lookup, which only picks a member and changes nothing.
const TParamCtrlMap::TSlots* TParamCtrlMap::Slots(int kind) const {
  return const_cast<TParamCtrlMap*>(this)->Slots(kind);
}

std::unique_ptr<TCCMapping>* TParamCtrlMap::Single(int kind) {
  switch (kind) {
    case ctrlkind::kChannelPressure: return &ChannelPressure_;
    case ctrlkind::kKeyPressure: return &KeyPressure_;
    case ctrlkind::kPitchWheel: return &PitchWheel_;
    default: return nullptr;
  }
}
const std::unique_ptr<TCCMapping>* TParamCtrlMap::Single(int kind) const {
  return const_cast<TParamCtrlMap*>(this)->Single(kind);
}

// Finds the place of a slot without creating it. Null means no such place, while a place holding a
// null pointer means nothing is mapped there. Single-slot kinds ignore the number. The result
// points into the array, so growing that array invalidates it.
std::unique_ptr<TCCMapping>* TParamCtrlMap::SlotRef(int kind, int32_t number) {
  if (auto* single = Single(kind)) return single;
  TSlots* slots = Slots(kind);
  if (!slots || number < 0 || number >= static_cast<int32_t>(slots->size())) return nullptr;
  return &(*slots)[static_cast<size_t>(number)];
}

// Grows in whole steps until index n exists: from empty, n = 25 gives 10, 20, then 30 slots. New
// slots are null, and the array never shrinks here.
void TParamCtrlMap::EnsureIndex(TSlots& slots, int32_t n) {
  while (static_cast<int32_t>(slots.size()) <= n) slots.resize(slots.size() + kListGrowStep);
}

// Returns the slot, creating it if needed, or null for an unknown kind or a number out of range.
// The checks come first, so SlotRef cannot return null below.
TCCMapping* TParamCtrlMap::EnsureSlot(int kind, int32_t number) {
  if (!IsControllerKind(kind)) return nullptr;
  if (IsListKind(kind)) {
    if (number < 0 || number > MaxNumber(kind)) return nullptr;
    EnsureIndex(*Slots(kind), number);
  }
  auto* ref = SlotRef(kind, number);
  if (!*ref) *ref = std::make_unique<TCCMapping>();
  return ref->get();
}

// Drops the active lists together with the slots they index, then lets the owner know unless an
// update is open.
void TParamCtrlMap::Clear() {
  CC_.clear();
  RPN_.clear();
  NRPN_.clear();
  PitchWheel_.reset();
  ChannelPressure_.reset();
  KeyPressure_.reset();
  ActiveCC_.clear();
  ActiveRPN_.clear();
  ActiveNRPN_.clear();
  EnsureDefaults();
}

void TParamCtrlMap::EnsureDefaults() {
  if (UpdateDepth_ == 0) RebuildIndex(true);
}

// Only the outermost call rebuilds, so nested updates cost one rebuild and one notification. A
// call with no update open does nothing.
void TParamCtrlMap::EndUpdate() {
  if (UpdateDepth_ > 0 && --UpdateDepth_ == 0) RebuildIndex(true);
}

// Rebuilds the active lists in order of number, then of position within the slot, and refreshes
// the derived floats. While an update is open it returns at once, since EndUpdate will do the
// work.
void TParamCtrlMap::RebuildIndex(bool notify) {
  if (UpdateDepth_ > 0) return;
  auto build = [](TSlots& slots, std::vector<TUsedCCIndex>& active) {
    active.clear();
    for (size_t n = 0; n < slots.size(); ++n) {
      if (!slots[n]) continue;
      auto& targets = slots[n]->Targets;
      for (size_t p = 0; p < targets.size(); ++p) {
        // Inactive targets get no list entry, but the position still counts them: if target 0 is
        // inactive, target 1 is listed as position 1.
        if (targets[p].TargetIndex < 0) continue;
        targets[p].Derive();
        // Entries are index pairs, not pointers, so they survive reallocation of the arrays;
        // erasing or moving a target makes them stale.
        active.push_back({static_cast<int32_t>(n), static_cast<int32_t>(p)});
      }
    }
  };
  build(CC_, ActiveCC_);
  build(RPN_, ActiveRPN_);
  build(NRPN_, ActiveNRPN_);
  // Single-slot kinds have no active list, so only their floats need refreshing.
  for (auto* single : {&ChannelPressure_, &KeyPressure_, &PitchWheel_})
    if (*single)
      for (auto& t : (*single)->Targets)
        if (t.TargetIndex >= 0) t.Derive();
  if (notify && Owner_) {
    Owner_->ControllerMapChanged();
    Owner_->ControllerMapModified();
  }
}

// Returns the existing target when kind and index already match, so adding twice makes no
// duplicate. Null means the controller kind or number was refused. The pointer holds only until
// the slot's target list changes.
TParamCtrl* TParamCtrlMap::AddMapping(int kind, uint8_t targetKind, int32_t targetIndex, int32_t number) {
  TCCMapping* slot = EnsureSlot(kind, number);
  if (!slot) return nullptr;
  TParamCtrl* found = nullptr;
  for (auto& t : slot->Targets)
    if (t.TargetKind == targetKind && t.TargetIndex == targetIndex) {
      found = &t;
      break;
    }
  if (!found) {
    slot->Targets.emplace_back();
    found = &slot->Targets.back();
    found->TargetKind = targetKind;
    found->TargetIndex = targetIndex;
  }
  // The position is kept instead of the pointer, because EnsureDefaults may call the owner; the
  // address is taken again afterwards.
  const size_t at = static_cast<size_t>(found - slot->Targets.data());
  EnsureDefaults();
  return &slot->Targets[at];
}

// As AddMapping, but the sub-index is part of the match, so one controller can reach wires 0 and 1
// of the same input port as two targets. Works for the numbered kinds only.
TParamCtrl* TParamCtrlMap::AddMappingEx(int kind, uint8_t targetKind, int32_t targetIndex, int32_t subIndex,
                                        int32_t number) {
  if (!IsListKind(kind)) return nullptr;
  TCCMapping* slot = EnsureSlot(kind, number);
  if (!slot) return nullptr;
  size_t at = slot->Targets.size();
  for (size_t i = 0; i < slot->Targets.size(); ++i) {
    const auto& t = slot->Targets[i];
    if (t.TargetKind == targetKind && t.TargetIndex == targetIndex && t.SubIndex == subIndex) {
      at = i;
      break;
    }
  }
  if (at == slot->Targets.size()) {
    TParamCtrl fresh;
    fresh.TargetKind = targetKind;
    fresh.TargetIndex = targetIndex;
    fresh.SubIndex = subIndex;
    slot->Targets.push_back(fresh);
  }
  EnsureDefaults();
  return &slot->Targets[at];
}

const TCCMapping* TParamCtrlMap::GetMappings(int kind, int32_t number) const {
  return const_cast<TParamCtrlMap*>(this)->GetMappings(kind, number);
}
TCCMapping* TParamCtrlMap::GetMappings(int kind, int32_t number) {
  auto* ref = SlotRef(kind, number);
  return ref ? ref->get() : nullptr;
}

const TParamCtrl* TParamCtrlMap::GetMapping(int kind, int32_t number, int32_t position) const {
  const TCCMapping* slot = GetMappings(kind, number);
  if (!slot || position < 0 || position >= static_cast<int32_t>(slot->Targets.size())) return nullptr;
  return &slot->Targets[static_cast<size_t>(position)];
}

// Empties the slot but keeps its place in the array. The active lists are not rebuilt here, so a
// rebuild must follow before WriteToStream, which indexes through them unchecked.
void TParamCtrlMap::ClearMappings(int kind, int32_t number) {
  if (auto* ref = SlotRef(kind, number)) ref->reset();
}

// Later targets move down by one, so positions held by the caller or by the active lists need
// refreshing. A slot left without targets remains, along with its label.
void TParamCtrlMap::DeleteMapping(int kind, int32_t number, int32_t position) {
  TCCMapping* slot = GetMappings(kind, number);
  if (!slot || position < 0 || position >= static_cast<int32_t>(slot->Targets.size())) return;
  slot->Targets.erase(slot->Targets.begin() + position);
}

// Moves the whole slot, label included, and returns false if the source is empty, the destination
// is illegal or the same place, or the user declines to overwrite. As with the delete calls, the
// rebuild is left to the caller.
bool TParamCtrlMap::MoveMappings(int fromKind, int32_t fromNumber, int toKind, int32_t toNumber) {
  auto* from = SlotRef(fromKind, fromNumber);
  if (!from || !*from) return false;
  if (fromKind == toKind && (Single(fromKind) || fromNumber == toNumber)) return false;
  if (!IsControllerKind(toKind) || (IsListKind(toKind) && (toNumber < 0 || toNumber > MaxNumber(toKind))))
    return false;
  if (IsListKind(toKind)) EnsureIndex(*Slots(toKind), toNumber);
  from = SlotRef(fromKind, fromNumber);  // the array may have grown
  auto* to = SlotRef(toKind, toNumber);
  if (*to && !ConfirmYesNo("Moving mapping to already allocated mapping index, overwrite?")) return false;
  *to = std::move(*from);
  from->reset();
  return true;
}

// Finds the lowest unmapped number, or -1 when there is none. It maps nothing, so asking twice
// gives the same answer until the caller uses the number.
int32_t TParamCtrlMap::NextFreeNumber(int kind) {
  if (auto* single = Single(kind)) return *single ? -1 : 0;
  TSlots* slots = Slots(kind);
  if (!slots) return -1;
  int32_t result = -1;
  for (size_t i = 0; i < slots->size(); ++i)
    if (!(*slots)[i]) {
      result = static_cast<int32_t>(i);
      break;
    }
  if (result < 0) {
    const int32_t length = static_cast<int32_t>(slots->size());
    const bool room = kind == ctrlkind::kCC ? length + 1 < 128 : length + 12 < 16384;
    if (!room) return -1;
    // Makes room past the end when the array has no gap: with CC 0 to 9 all mapped, length 10
    // grows to 30 and the result is 10.
    EnsureIndex(*slots, length + 12);
    result = length;
  }
  // A gap may lie in the surplus slots, such as CC 128 in an array of 130, and that is no legal
  // number.
  return result > MaxNumber(kind) ? -1 : result;
}

namespace {
// A full array yields its length, which is the next number to append; unlike NextFreeNumber,
// nothing grows here.
int32_t FirstAbsent(const std::vector<std::unique_ptr<TCCMapping>>& slots) {
  for (size_t i = 0; i < slots.size(); ++i)
    if (!slots[i]) return static_cast<int32_t>(i);
  return static_cast<int32_t>(slots.size());
}
}  // namespace

int32_t TParamCtrlMap::AddAtFreeNrpn(uint8_t targetKind, int32_t targetIndex) {
  const int32_t n = FirstAbsent(NRPN_);
  if (n > 16383) return -1;
  if (TParamCtrl* t = AddMapping(ctrlkind::kNRPN, targetKind, targetIndex, n)) t->DisplayMark = 1;
  return n;
}

int32_t TParamCtrlMap::AddAtFreeRpn(uint8_t targetKind, int32_t targetIndex) {
  const int32_t n = FirstAbsent(RPN_);
  if (n > 16383) return -1;
  if (TParamCtrl* t = AddMapping(ctrlkind::kRPN, targetKind, targetIndex, n)) t->DisplayMark = 1;
  return n;
}

// Prefers the slot's own label, then a name made from its first target, then a fixed placeholder,
// so any existing slot gets a non-empty text. A null slot gives an empty string.
std::string TParamCtrlMap::GetSlotLabel(const TCCMapping* slot) const {
  if (!slot) return {};
  std::string label = Trimmed(slot->Label);
  if (label.empty() && !slot->Targets.empty()) {
    const TParamCtrl& t = slot->Targets.front();
    switch (t.TargetKind) {
      case kTargetParameter:
        if (Owner_) label = Owner_->MapParamName(t.TargetIndex);
        break;
      case kTargetInternal:
        label = t.TargetIndex >= 0 && t.TargetIndex < kControllerNameCount ? ControllerName(t.TargetIndex) : "";
        if (label.empty()) label = "CC " + std::to_string(t.TargetIndex);
        break;
      case kTargetAlias: label = "Alias"; break;
      case kTargetInput:
        // Without an owner a temporary base object supplies the plain form, such as "Input 2:3"
        // for port 2, wire 3.
        label = Owner_ ? Owner_->MapInputName(t.TargetIndex, t.SubIndex) : TParamCtrlMapOwner().MapInputName(t.TargetIndex, t.SubIndex);
        break;
      default: break;
    }
  }
  if (label.empty()) label = "NoTarget???";
  return label;
}

// A single-slot kind adds exactly one line, empty when unmapped. A numbered kind adds one
// "number=label" line for each slot that exists, active or not.
void TParamCtrlMap::ListLabels(int kind, std::vector<std::string>& list) const {
  if (const auto* single = Single(kind)) {
    list.push_back(*single ? GetSlotLabel(single->get()) : std::string());
    return;
  }
  const TSlots* slots = Slots(kind);
  if (!slots) return;
  for (size_t n = 0; n < slots->size(); ++n)
    if ((*slots)[n]) list.push_back(std::to_string(n) + "=" + GetSlotLabel((*slots)[n].get()));
}

const std::vector<TUsedCCIndex>& TParamCtrlMap::ActiveList(int kind) const {
  // Gives kinds without a list something lasting to refer to.
  static const std::vector<TUsedCCIndex> kNone;
  switch (kind) {
    case ctrlkind::kCC: return ActiveCC_;
    case ctrlkind::kRPN: return ActiveRPN_;
    case ctrlkind::kNRPN: return ActiveNRPN_;
    default: return kNone;
  }
}
int32_t TParamCtrlMap::ActiveCount(int kind) const { return static_cast<int32_t>(ActiveList(kind).size()); }
int32_t TParamCtrlMap::ArrayLength(int kind) const {
  const TSlots* slots = Slots(kind);
  return slots ? static_cast<int32_t>(slots->size()) : 0;
}

// Writes tag, version, the numbered entries, the single slots, then the labels in the same kind
// order, and returns the bytes written. Numbered entries come from the active lists, so no update
// may be pending.
int64_t TParamCtrlMap::WriteToStream(TStream& s) const {
  const int64_t start = s.GetPosition();
  s.WriteBuffer(kTag, 4);
  WriteInt16(s, static_cast<int16_t>(kVersion));
  for (int kind : {ctrlkind::kCC, ctrlkind::kRPN, ctrlkind::kNRPN}) {
    const auto& active = ActiveList(kind);
    const TSlots& slots = *Slots(kind);
    WriteInt32(s, static_cast<int32_t>(active.size()));
    for (const auto& a : active)
      WriteEntry(s, a.Number, slots[static_cast<size_t>(a.Number)]->Targets[static_cast<size_t>(a.Position)]);
  }
  for (int kind : {ctrlkind::kChannelPressure, ctrlkind::kKeyPressure, ctrlkind::kPitchWheel}) {
    const auto& slot = *Single(kind);
    if (!slot) {
      WriteByte(s, 0);
      continue;
    }
    // The kind itself serves as the "present" marker, with 0 for absent. The entry number is
    // unused for these slots and written as 0.
    WriteByte(s, static_cast<uint8_t>(kind));
    WriteInt32(s, static_cast<int32_t>(slot->Targets.size()));
    for (const auto& t : slot->Targets) WriteEntry(s, 0, t);
  }
  // Labels go only with slots the chunk brings back, so a saved map reads
  // back to the same bytes.
  for (int kind : {ctrlkind::kCC, ctrlkind::kRPN, ctrlkind::kNRPN}) {
    const TSlots& slots = *Slots(kind);
    std::vector<std::pair<uint16_t, std::string>> labels;
    for (size_t n = 0; n < slots.size(); ++n) {
      if (!slots[n] || !HasActiveTarget(*slots[n])) continue;
      std::string label = Trimmed(slots[n]->Label);
      if (!label.empty()) labels.emplace_back(static_cast<uint16_t>(n), label);
    }
    WriteInt32(s, static_cast<int32_t>(labels.size()));
    for (const auto& [number, label] : labels) {
      WriteInt16(s, static_cast<int16_t>(number));
      WriteShortStrToStream(s, label);
    }
  }
  for (int kind : {ctrlkind::kChannelPressure, ctrlkind::kKeyPressure, ctrlkind::kPitchWheel}) {
    const auto& slot = *Single(kind);
    std::string label = slot ? Trimmed(slot->Label) : std::string();
    if (label.empty()) {
      WriteByte(s, 0);
      continue;
    }
    WriteByte(s, static_cast<uint8_t>(kind));
    WriteShortStrToStream(s, label);
  }
  return s.GetPosition() - start;
}

// Expects an empty map and an open update, both arranged by ReadFromStream; otherwise each added
// entry would rebuild the index and notify the owner.
void TParamCtrlMap::ReadBody(TStream& s, uint16_t version) {
  const int64_t entryBytes = MinEntryBytes(version);
  auto readEntries = [&](int kind) {
    const int32_t count = ReadInt32(s);
    CheckCount(s, count, entryBytes, "entry");
    int32_t skipped = 0, badTargets = 0;
    for (int32_t i = 0; i < count; ++i) {
      TParamCtrl r;
      const int32_t number = ReadInt32(s);
      r.TargetKind = ReadByte(s);
      r.TargetIndex = ReadInt32(s);
      r.DisplayMark = ReadByte(s);
      r.MapAsInteger = version >= 2 ? ReadByte(s) : 0;
      r.SubIndex = ReadInt32(s);
      if (r.TargetKind == kTargetInput) r.Reserved = ReadInt32(s);
      // The whole entry is consumed before it is judged, so a refused one does not put the next
      // out of step.
      const uint8_t marker = ReadByte(s);
      if (marker != 255) {
        r.CurveKind = marker;
        r.Minimum = ReadInt16(s);
        r.Maximum = ReadInt16(s);
        r.Amount = ReadInt16(s);
        r.Speed = ReadInt16(s);
      }
      // Curve fields are held to their ranges; a target that cannot exist is refused.
      r.DisplayMark = r.DisplayMark ? 1 : 0;
      r.MapAsInteger = r.MapAsInteger ? 1 : 0;
      // Unknown kinds fall back to linear, and the values are held to 0..4000: a Maximum of 5000
      // becomes 4000, which derives to 1.0.
      if (r.CurveKind < 1 || r.CurveKind > 10) r.CurveKind = 1;
      for (int16_t* v : {&r.Minimum, &r.Maximum, &r.Amount, &r.Speed}) *v = std::clamp<int16_t>(*v, 0, 4000);
      // An alias shows its controller's number only; a fresh one holds -1.
      const bool badTarget = r.TargetKind > kTargetInput || r.TargetIndex < (r.TargetKind == kTargetAlias ? -1 : 0) ||
                             (r.TargetKind == kTargetInternal && r.TargetIndex > 16383) || r.SubIndex < 0;
      TParamCtrl* t = nullptr;
      if (badTarget) {
        ++badTargets;
        continue;
      }
      if (IsListKind(kind) && (number < 0 || number > MaxNumber(kind))) t = nullptr;
      else if (r.TargetKind == kTargetInput && IsListKind(kind))
        t = AddMappingEx(kind, r.TargetKind, r.TargetIndex, r.SubIndex, number);
      else t = AddMapping(kind, r.TargetKind, r.TargetIndex, number);
      if (!t) {
        ++skipped;
        continue;
      }
      *t = r;
    }
    // The first complaint is kept, so a later group of entries does not replace it.
    if (skipped > 0 && ReadProblem_.empty())
      ReadProblem_ = std::to_string(skipped) + " entries outside their controller's range skipped";
    if (badTargets > 0 && ReadProblem_.empty())
      ReadProblem_ = std::to_string(badTargets) + " entries with a target out of range skipped";
  };
  for (int kind : {ctrlkind::kCC, ctrlkind::kRPN, ctrlkind::kNRPN}) readEntries(kind);
  for (int i = 0; i < 3; ++i) {
    const uint8_t marker = ReadByte(s);
    if (marker == 0) continue;
    // Creates the slot even when its entry count is 0, so a label stored for it further on still
    // finds a home. An unknown marker creates nothing, and its entries are read and skipped.
    if (Single(marker)) EnsureSlot(marker, 0);
    readEntries(marker);
  }
  for (int kind : {ctrlkind::kCC, ctrlkind::kRPN, ctrlkind::kNRPN}) {
    const int32_t count = ReadInt32(s);
    CheckCount(s, count, kMinLabelBytes, "label");
    for (int32_t i = 0; i < count; ++i) {
      const int32_t number = static_cast<uint16_t>(ReadInt16(s));
      std::string label;
      ReadShortStrFromStream(s, label);
      // Labels never create slots; one whose slot is absent is read and dropped.
      if (TCCMapping* slot = GetMappings(kind, number)) slot->Label = CutTo8BitLength(label, kLabelLength);
    }
  }
  for (int kind : {ctrlkind::kChannelPressure, ctrlkind::kKeyPressure, ctrlkind::kPitchWheel}) {
    if (ReadByte(s) == 0) continue;
    std::string label;
    ReadShortStrFromStream(s, label);
    if (auto& slot = *Single(kind)) slot->Label = CutTo8BitLength(label, kLabelLength);
  }
}

// Returns the bytes consumed. A wrong tag puts the position back, returns 0 and leaves the map
// alone. Past the tag the old map is gone, and a read that stops early keeps the entries gathered
// so far, with the reason in ReadProblem_.
int64_t TParamCtrlMap::ReadFromStream(TStream& s) {
  ReadProblem_.clear();
  const int64_t start = s.GetPosition();
  char tag[4] = {};
  if (s.Read(tag, 4) != 4 || std::memcmp(tag, kTag, 4) != 0) {
    s.SetPosition(start);
    ReadProblem_ = "not a controller map";
    return 0;
  }
  BeginUpdate();
  Clear();
  try {
    const uint16_t version = static_cast<uint16_t>(ReadInt16(s));
    ReadBody(s, version);
  } catch (const TReadStop& stop) {
    ReadProblem_ = stop.Why;
  } catch (const EStreamError& e) {
    ReadProblem_ = std::string("controller map cut short: ") + e.what();
  } catch (const std::bad_alloc&) {
    ReadProblem_ = "controller map too large";
  }
  // Placed after the handlers so that a broken read also closes the update and indexes what was
  // read.
  EndUpdate();
  return s.GetPosition() - start;
}

int64_t TParamCtrlMap::SaveToFile(const std::string& path) const {
  int64_t written = 0;
  WriteFileSafely(path, [&](TStream& s) { written = WriteToStream(s); });
  return written;
}

// Turns a file that cannot be opened into a 0 and a ReadProblem_ instead of an exception, with the
// map unchanged.
int64_t TParamCtrlMap::LoadFromFile(const std::string& path) {
  try {
    TFileStream file(path, TFileMode::OpenRead);
    // The callers name the file; the problem does not repeat it.
    return ReadFromStream(file);
  } catch (const EStreamError& e) {
    // The stream's own text names the file already: only its reason is kept.
    std::string why = e.what();
    const std::string named = "cannot open \"" + path + "\": ";
    if (why.rfind(named, 0) == 0) why = "cannot open: " + why.substr(named.size());
    ReadProblem_ = why;
    return 0;
  }
}

namespace {
std::string g_defaultMapFolder;
}  // namespace

const std::string& DefaultControllerMapFolder() { return g_defaultMapFolder; }
void SetDefaultControllerMapFolder(const std::string& folder) { g_defaultMapFolder = folder; }

// Sets path only when it returns true. The chosen folder is remembered for the next dialog,
// whatever happens to the file afterwards; the default folder serves until one has been stored.
bool ChooseControllerMapFile(bool save, std::string& path) {
  std::string file = ReadGlobalString("CCMAPS", "CURRENTDIR", DefaultControllerMapFolder());
  const std::string filter = "CC Maps (*.ccm)";
  const bool ok = save ? Ui().SaveFileDialog("Save Controller Map...", filter, file)
                       : Ui().OpenFileDialog("Load Controller Map...", filter, file);
  if (!ok || file.empty()) return false;
  std::filesystem::path p(file);
  // Only a name without any extension gets one: "lead" becomes "lead.ccm", while "lead.txt" stays
  // as typed.
  if (save && p.extension().empty()) p += ".ccm";
  if (!save && !std::filesystem::exists(p)) return false;
  WriteGlobalString("CCMAPS", "CURRENTDIR", p.parent_path().string() + "/");
  path = p.string();
  return true;
}

bool TParamCtrlMap::LoadMapDialog() {
  std::string path;
  // A map that was read only in part still counts as loaded, since bytes were consumed;
  // ReadProblem_ tells the difference.
  return ChooseControllerMapFile(false, path) && LoadFromFile(path) > 0;
}

bool TParamCtrlMap::SaveMapDialog() {
  std::string path;
  if (!ChooseControllerMapFile(true, path)) return false;
  try {
    return SaveToFile(path) > 0;
  } catch (const EStreamError& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}

float MapCurveValue(uint8_t kind, float xs, float lo, float hi, float amount, float rate) {
  const double x = xs;
  // Without an amount there is no wobble (and no sine to compute per event).
  const double w = amount == 0.0f ? 0.0 : std::sin(2.0 * M_PI * 48.0 * static_cast<double>(rate) * x) * static_cast<double>(amount);
  // The two-part curves stretch each half to its own 0..1, s below the middle and m above it, and
  // both halves meet at 0.5.
  const double s = 2 * x, m = 2 * (x - 0.5);
  const bool low = x < 0.5;
  double c;
  switch (kind) {
    case 2: c = x * x; break;
    case 3: c = x * x * x; break;
    case 4: c = x * x * x * x; break;
    // Kinds 5 to 7 are steep around the middle: kind 5 takes 0.25 to 0.125 and 0.75 to 0.875.
    case 5: c = low ? 0.5 * s * s : 0.5 * m * (2 - m) + 0.5; break;
    case 6: c = low ? 0.5 * s * s * s : 0.5 * (1 - std::pow(1 - m, 3)) + 0.5; break;
    case 7: c = low ? 0.5 * std::pow(s, 4) : 0.5 * (1 - std::pow(1 - m, 4)) + 0.5; break;
    // Kinds 8 to 10 are flat around the middle: kind 8 takes 0.25 to 0.375 and 0.75 to 0.625.
    case 8: c = low ? 0.5 * s * (2 - s) : 0.5 * m * m + 0.5; break;
    case 9: c = low ? 0.5 * (1 - std::pow(1 - s, 3)) : 0.5 * m * m * m + 0.5; break;
    case 10: c = low ? 0.5 * (1 - std::pow(1 - s, 4)) : 0.5 * std::pow(m, 4) + 0.5; break;
    default: c = x; break;
  }
  // The wobble is added after scaling, so its depth does not depend on the lo..hi span, and it can
  // push the value past the limits that the clamp then restores.
  double r = w + lo + (static_cast<double>(hi) - lo) * c;
  if (r > 1) r = 1;
  else if (r < 0) r = 0;
  return static_cast<float>(r);
}

// Kinds count from 1, hence the offset. Anything outside 1 to 10 is named linear, matching the
// default case of MapCurveValue.
std::string CurveKindName(int kind) {
  static const char* const kNames[] = {"Linear",       "Log1",         "Log2",         "Log3",
                                       "Thin Center1", "Thin Center2", "Thin Center3", "Wide Center1",
                                       "Wide Center2", "Wide Center3"};
  return kind >= 1 && kind <= 10 ? kNames[kind - 1] : "Linear";
}

namespace {
const char* TargetKindName(uint8_t kind) {
  switch (kind) {
    case kTargetParameter: return "Parameter";
    case kTargetInternal: return "Internal CC";
    case kTargetAlias: return "Aliased CC";
    case kTargetInput: return "Input";
    default: return "Unknown";
  }
}

// One indented line per target, with extras only where they apply, as in "  7: Parameter 3
// (shown)". Curve numbers appear in their stored 0..4000 form.
std::string TargetLine(int32_t number, const TParamCtrl& t) {
  std::string line = "  " + std::to_string(number) + ": " + TargetKindName(t.TargetKind) + " " +
                     std::to_string(t.TargetIndex);
  if (t.TargetKind == kTargetInput) line += ":" + std::to_string(t.SubIndex);
  if (t.MapAsInteger) line += " (integer)";
  if (t.DisplayMark) line += " (shown)";
  if (!t.HasDefaultCurve())
    line += " curve " + CurveKindName(t.CurveKind) + " " + std::to_string(t.Minimum) + ".." +
            std::to_string(t.Maximum) + " amount " + std::to_string(t.Amount) + " speed " + std::to_string(t.Speed);
  return line + "\n";
}
}  // namespace

// Builds a plain text report of the map. Numbered kinds show active targets only, whereas the
// single slots count and list all their targets, inactive ones included.
std::string ControllerMapSummary(const TParamCtrlMap& map) {
  std::string out;
  const std::pair<int, const char*> lists[] = {{ctrlkind::kCC, "CC"}, {ctrlkind::kRPN, "RPN"}, {ctrlkind::kNRPN, "NRPN"}};
  for (const auto& [kind, name] : lists) {
    out += std::string(name) + ": " + std::to_string(map.ActiveCount(kind)) + " active\n";
    // GetMapping checks the slot and position, so a list entry whose target has since gone is
    // passed over.
    for (const auto& a : map.ActiveList(kind))
      if (const TParamCtrl* t = map.GetMapping(kind, a.Number, a.Position)) out += TargetLine(a.Number, *t);
  }
  const std::pair<int, const char*> singles[] = {
      {ctrlkind::kChannelPressure, "Channel pressure"}, {ctrlkind::kKeyPressure, "Key pressure"}, {ctrlkind::kPitchWheel, "Pitch wheel"}};
  for (const auto& [kind, name] : singles) {
    const TCCMapping* slot = map.GetMappings(kind, 0);
    out += std::string(name) + ": " + (slot ? std::to_string(slot->Targets.size()) + " targets" : "none") + "\n";
    if (slot)
      for (const auto& t : slot->Targets) out += TargetLine(0, t);
  }
  out += "Labels:\n";
  for (const auto& [kind, name] : lists) {
    std::vector<std::string> lines;
    map.ListLabels(kind, lines);
    for (const auto& l : lines) out += "  " + std::string(name) + " " + l + "\n";
  }
  // Asks for the slot directly instead of using ListLabels, so an unmapped single kind adds no
  // empty line.
  for (const auto& [kind, name] : singles)
    if (const TCCMapping* slot = map.GetMappings(kind, 0)) out += "  " + std::string(name) + "=" + map.GetSlotLabel(slot) + "\n";
  return out;
}
