/*
 * Keeps what the sampler editing window has selected and turns it into list texts, control states
 * and edits. The selection is held as indexes in Sel, and the Current... methods look the objects
 * up again on each call, so the clamp and restore methods have to bring the indexes back in range
 * after lists change. Edits to the current sample run inside a TSamplerEditBracket, which holds
 * the audio lock, and mark the bank modified. The zone functions at the end work on the owner or
 * zones they are handed, open no bracket themselves, and report whether there was work to do.
 */
#include "sampler/SamplerWindowModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/TextTrim.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerEngine.h"
#include "sampler/WaveEditorAdapter.h"

std::unique_ptr<TSampleWaveEditor> NewSampleWaveEditor() { return std::make_unique<TWaveEditorAdapter>(); }

namespace {
// Uses the steady clock, so a change of the system time cannot distort a measured hold.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// Statistics shared by all brackets; the destructor updates them before it lets the lock go.
int64_t LongestHold = 0, Brackets = 0;
}  // namespace

// The clock starts once the lock is held, so time spent waiting for it does not count as hold
// time. Voices are stopped under the lock, before the caller's edit begins.
TSamplerEditBracket::TSamplerEditBracket(TSamplerEngine* engine, bool stopVoices) {
  EnterAudioLock();
  Start_ = NowNs();
  if (stopVoices && engine) engine->StopVoices();
}

TSamplerEditBracket::~TSamplerEditBracket() {
  LongestHold = std::max(LongestHold, NowNs() - Start_);
  ++Brackets;
  LeaveAudioLock();
}

int64_t TSamplerEditBracket::LongestHoldNs() { return LongestHold; }
int64_t TSamplerEditBracket::Count() { return Brackets; }
void TSamplerEditBracket::ResetStatistics() { LongestHold = Brackets = 0; }

namespace {

// Text beyond 159 characters is cut off, so this suits short numeric formats; names of free length
// are appended outside it.
std::string Printf(const char* format, auto... args) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

// Drops the folder and the last extension: "/banks/Piano.v2.sf2" gives "Piano.v2". A name whose
// only dot comes first, such as ".bank", stays whole.
std::string FileTitle(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

int ClampKey(int key) { return std::clamp(key, 0, 127); }
// Without the clamp the cast would wrap, turning 130 into -126.
int8_t ClampTune(int tune) { return static_cast<int8_t>(std::clamp(tune, -128, 127)); }

}  // namespace

// ---- the selection ------------------------------------------------------------------

TSamplerBank* TSamplerWindowModel::CurrentBank() const {
  return Engine ? Engine->Banks.Get(Sel.Bank) : nullptr;
}

// Null while the preset level is shown, as CurrentPreset is on the instrument level. At most one
// of the two is set, which is what lets ZoneCount and ZoneAt try them in turn.
TSBInstrument* TSamplerWindowModel::CurrentInstrument() const {
  TSamplerBank* b = CurrentBank();
  return b && !Sel.Presets ? b->Instruments.Get(Sel.Owner) : nullptr;
}

TSBPreset* TSamplerWindowModel::CurrentPreset() const {
  TSamplerBank* b = CurrentBank();
  return b && Sel.Presets ? b->Presets.Get(Sel.Owner) : nullptr;
}

TSBSample* TSamplerWindowModel::CurrentSample() const {
  TSamplerBank* b = CurrentBank();
  return b ? b->Samples.Get(Sel.Sample) : nullptr;
}

bool TSamplerWindowModel::IsSoundFontBank() const {
  TSamplerBank* b = CurrentBank();
  return b && b->GetKind() == TSBBankKind::SoundFont;
}

bool TSamplerWindowModel::IsReadOnly() const {
  TSamplerBank* b = CurrentBank();
  return b && b->IsReadOnly();
}

int TSamplerWindowModel::ZoneCount() const {
  if (TSBPreset* p = CurrentPreset()) return p->Count();
  if (TSBInstrument* i = CurrentInstrument()) return i->Count();
  return 0;
}

TSBZone* TSamplerWindowModel::ZoneAt(int index) const {
  if (TSBPreset* p = CurrentPreset()) return p->Get(index);
  if (TSBInstrument* i = CurrentInstrument()) return i->Get(index);
  return nullptr;
}

// Returns the chosen indexes sorted, without repeats and without any that no longer exist. With
// four zones, a selection of 5, 2, 2, -1 comes back as just 2.
std::vector<int> TSamplerWindowModel::SelectedZoneIndexes() const {
  std::vector<int> out;
  const int n = ZoneCount();
  for (int i : Sel.Zones)
    if (i >= 0 && i < n) out.push_back(i);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// ---- list texts ---------------------------------------------------------------------

std::vector<std::string> TSamplerWindowModel::BankItems() const {
  std::vector<std::string> out;
  if (!Engine) return out;
  for (int i = 0; i < Engine->Banks.Count(); ++i) {
    const TSamplerBank* b = Engine->Banks.Get(i);
    std::string item = std::to_string(b->BankNumber) + "-" + FileTitle(b->FileName);
    if (b->IsReadOnly()) item += " [Read Only]";
    out.push_back(std::move(item));
  }
  return out;
}

std::vector<std::string> TSamplerWindowModel::OwnerItems() const {
  std::vector<std::string> out;
  TSamplerBank* b = CurrentBank();
  if (!b) return out;
  if (Sel.Presets) {
    // The precision pads both numbers to three digits, so bank 0, program 5 reads "000-005 "
    // before the name.
    for (const auto& p : b->Presets)
      out.push_back(Printf("%.3d-%.3d ", static_cast<int>(p->MidiBank), static_cast<int>(p->Program)) + p->Name);
  } else {
    for (int i = 0; i < b->Instruments.Count(); ++i) out.push_back(std::to_string(i) + "-" + b->Instruments[i]->Name);
  }
  return out;
}

std::vector<std::string> TSamplerWindowModel::ZoneItems() const {
  std::vector<std::string> out;
  for (int i = 0; i < ZoneCount(); ++i) {
    const TSBZone* z = ZoneAt(i);
    // Each zone adds exactly one line, named or not, so a line's place in the list is the zone's
    // index.
    out.push_back(z && !z->Name.empty() ? z->Name : "Untitled Zone");
  }
  return out;
}

std::vector<std::string> TSamplerWindowModel::SampleItems() const {
  std::vector<std::string> out;
  if (TSamplerBank* b = CurrentBank())
    for (const auto& s : b->Samples) out.push_back(s->Name());
  return out;
}

std::vector<std::string> TSamplerWindowModel::BankTexts() const {
  TSamplerBank* b = CurrentBank();
  if (!b) return {};
  return {"Author - " + b->Author,           "Name - " + b->BankName,          "Copyright - " + b->Copyright,
          "Date Created - " + b->CreationDate, "Editor - " + b->Editor,          "File Version - " + b->VersionText(),
          "Sound Engine - " + b->SoundEngine};
}

// ---- what the window shows ----------------------------------------------------------

TSamplerControlStates TSamplerWindowModel::States() const {
  TSamplerControlStates s;
  // Without a bank the defaults of the state struct stand; everything below may rely on
  // CurrentBank being set.
  if (!HasBank()) return s;
  const bool rw = !IsReadOnly();
  s.Pages = true;
  s.ReadOnly = !rw;
  s.Comments = s.SaveBankAs = s.ClearBank = true;
  s.SaveBank = rw;
  const bool sample = HasSample();
  s.SampleList = s.WaveView = true;
  s.Export = sample;
  s.Import = s.Purge = s.Edit = s.New = s.SampleMenu = rw;
  s.Delete = rw && sample;
  s.SamplePanel = s.PlayBar = sample;
  s.OwnerCombo = true;
  const bool owner = HasZoneOwner();
  const bool zones = owner && ZoneCount() > 0;
  // Adding a zone needs a sample in the bank as well as an owner, on the preset level too.
  s.AddZone = rw && owner && CurrentBank()->Samples.Count() > 0;
  s.RemoveZone = s.DuplicateZone = rw && zones;
  s.MoveZones = rw && zones;
  s.ZoneList = rw && zones;
  s.HasZone = zones && HasSelectedZone();
  s.ZoneMenu = s.HasZone;
  s.ZonePages = rw;
  s.ReadOnlyNotice = !rw;
  s.ExtendedZoneControls = !IsSoundFontBank();
  s.ZoneLoopGroup = !Sel.Presets;
  s.PresetNumberFields = Sel.Presets;
  return s;
}

TSamplerMenuStates TSamplerWindowModel::MenuStates(const void* copiedItem, bool copiedIsPreset) const {
  TSamplerMenuStates m;
  const bool bank = HasBank();
  m.Word = Sel.Presets ? "Preset" : "Instrument";
  m.BankCommands = bank;
  m.NewItem = bank;
  m.DeleteItem = m.RenameItem = m.CopyItem = HasZoneOwner();
  m.RetuneItem = HasInstrument();
  // An instrument can be pasted on either level, but a preset only on the preset level. The copied
  // item is tested for null and never read here.
  const bool pastable = copiedItem && !(copiedIsPreset && !Sel.Presets);
  m.PasteInto = pastable && HasZoneOwner();
  m.PasteNew = pastable && bank;
  return m;
}

int ScaleTrackPosition(float scale) {
  // The position is the rounded inverse of the scale, so a scale of zero, which has no inverse,
  // goes to the top of the track, as do infinity and NaN. The sign is dropped.
  if (!std::isfinite(scale) || scale == 0.0f) return kScaleTrackMax;
  const double inverse = 1.0 / std::fabs(static_cast<double>(scale));
  // Tested before rounding, so the inverse of a tiny scale never reaches the integer conversion.
  if (!(inverse < kScaleTrackMax)) return kScaleTrackMax;
  return std::clamp(static_cast<int>(std::lround(inverse)), kScaleTrackMin, kScaleTrackMax);
}

std::string ScaleTrackText(int position) {
  position = std::clamp(position, kScaleTrackMin, kScaleTrackMax);
  // The text shows the scale relative to 1/32768: position 16384 reads as 2.00.
  return Printf("Scale - %.2f", 32768.0 / position);
}

TSamplePanelValues TSamplerWindowModel::SamplePanel() const {
  TSamplePanelValues v;
  const TSBSample* s = CurrentSample();
  if (!s) return v;
  v.On = true;
  v.Name = s->Name();
  v.RootKey = s->Header.RootKey;
  // A loop type above 3 is shown as 0; the header keeps its value.
  v.LoopType = s->Header.LoopType <= 3 ? s->Header.LoopType : 0;
  v.LoopMax = s->Frames();
  // Loop points past the last frame are capped for display only. The header is not changed until
  // the user edits a point.
  v.LoopStart = std::min<int64_t>(s->Header.LoopStart, v.LoopMax);
  v.LoopEnd = std::min<int64_t>(s->Header.LoopEnd, v.LoopMax);
  v.ScalePosition = ScaleTrackPosition(s->Header.Scale);
  v.ScaleText = ScaleTrackText(v.ScalePosition);
  v.RateText = "Samplerate: " + std::to_string(s->SampleRate()) + "Hz";
  // The canonical header: block alignment at byte 32, bits per sample at 34.
  const auto& h = s->WaveHeader;
  // Both header fields are 16 bits, low byte first: bytes 16 and 0 read as 16.
  v.BitsText = "Bits: " + std::to_string(h[34] | h[35] << 8);
  v.ChannelsText = "Channels: " + std::to_string(s->Channels());
  v.AlignText = "Align: " + std::to_string(h[32] | h[33] << 8);
  // Each value takes two bytes, and Length counts the values of both channels: 1000 stereo frames
  // are 2000 values and 4000 bytes. The 64-bit factor keeps the product of a large Length from
  // wrapping.
  v.SizeText = "Size: " + std::to_string(uint64_t{2} * s->Header.Length) + " bytes";
  v.LengthText = "Length: " + std::to_string(s->Header.Length) + " samples";
  return v;
}

// ---- keeping the selection in range -------------------------------------------------

void TSamplerWindowModel::ClampBank() {
  const int n = Engine ? Engine->Banks.Count() : 0;
  // An index out of range goes back to the first bank, not to the nearest one; -1 stands for no
  // bank.
  if (Sel.Bank < 0 || Sel.Bank >= n) Sel.Bank = n > 0 ? 0 : -1;
}

// Moves to the nearest sample that exists, so deleting the last one selects the new last.
void TSamplerWindowModel::ClampSample() {
  TSamplerBank* b = CurrentBank();
  const int n = b ? b->Samples.Count() : 0;
  if (n == 0) Sel.Sample = -1;
  else if (Sel.Sample < 0) Sel.Sample = 0;
  else if (Sel.Sample >= n) Sel.Sample = n - 1;
}

// Each bank remembers one owner index per level, so changing bank or level returns to the item
// last chosen there. A remembered index that no longer fits becomes the first item. When the list
// is empty the selection becomes -1, but the remembered index is left alone.
void TSamplerWindowModel::RestoreOwner() {
  TSamplerBank* b = CurrentBank();
  if (!b) {
    Sel.Owner = -1;
    return;
  }
  const int n = Sel.Presets ? b->Presets.Count() : b->Instruments.Count();
  int remembered = Sel.Presets ? b->EditorPresetIndex : b->EditorInstrumentIndex;
  if (remembered < 0 || remembered >= n) remembered = n > 0 ? 0 : -1;
  Sel.Owner = remembered;
  if (remembered >= 0) (Sel.Presets ? b->EditorPresetIndex : b->EditorInstrumentIndex) = remembered;
}

// The index is taken as given, without a range check. A negative one clears the selection and is
// not remembered by the bank.
void TSamplerWindowModel::ChooseOwner(int index) {
  Sel.Owner = index;
  if (TSamplerBank* b = CurrentBank(); b && index >= 0)
    (Sel.Presets ? b->EditorPresetIndex : b->EditorInstrumentIndex) = index;
  Sel.Zone = ZoneCount() > 0 ? 0 : -1;
  // Fills the multiple selection with one entry, zone 0, or leaves it empty when the owner has no
  // zones.
  Sel.Zones.assign(Sel.Zone >= 0 ? 1 : 0, 0);
}

void TSamplerWindowModel::SetLevel(bool presets) {
  // The level has to be set first, because RestoreOwner and ZoneCount both read it.
  Sel.Presets = presets;
  RestoreOwner();
  Sel.Zone = ZoneCount() > 0 ? 0 : -1;
  Sel.Zones.assign(Sel.Zone >= 0 ? 1 : 0, 0);
}

void TSamplerWindowModel::ClampZone() {
  const int n = ZoneCount();
  if (n == 0) Sel.Zone = -1;
  else if (Sel.Zone < 0) Sel.Zone = 0;
  else if (Sel.Zone >= n) Sel.Zone = n - 1;
  // Stale indexes go first; if nothing is left, the focused zone becomes the selection, so an
  // owner with zones has at least one selected.
  Sel.Zones = SelectedZoneIndexes();
  if (Sel.Zones.empty() && Sel.Zone >= 0) Sel.Zones.push_back(Sel.Zone);
}

// ---- sample panel edits -------------------------------------------------------------

int64_t TSamplerWindowModel::SetLoopStart(int64_t value) {
  TSBSample* s = CurrentSample();
  if (!s) return 0;
  const int64_t frames = s->Frames();
  const int64_t end = std::min<int64_t>(s->Header.LoopEnd, frames);
  value = std::clamp<int64_t>(value, 0, frames);
  // The start stays at least one frame before the end: with the end at 500, a request for 600
  // gives 499. An end of 0 leaves only 0.
  if (value >= end) value = end < 1 ? 0 : end - 1;
  {
    // The value is settled before this block opens, so the lock is held just for the write and is
    // free again before the return.
    TSamplerEditBracket edit(Engine);
    s->Header.LoopStart = static_cast<uint32_t>(value);
    if (TSamplerBank* b = CurrentBank()) b->SetModified(true);
  }
  return value;
}

int64_t TSamplerWindowModel::SetLoopEnd(int64_t value) {
  TSBSample* s = CurrentSample();
  if (!s) return 0;
  const int64_t frames = s->Frames();
  const int64_t start = std::min<int64_t>(s->Header.LoopStart, frames);
  value = std::clamp<int64_t>(value, 0, frames);
  // Mirrors SetLoopStart: with the start at 500, a request for 300 gives 501. If the start already
  // lies at the last possible position, the end can only equal it.
  if (value <= start) value = std::min<int64_t>(start + 1, frames);
  {
    TSamplerEditBracket edit(Engine);
    s->Header.LoopEnd = static_cast<uint32_t>(value);
    if (TSamplerBank* b = CurrentBank()) b->SetModified(true);
  }
  return value;
}

// Returns the key actually stored, clamped to 0..127, so the caller can show it; 0 without a
// sample.
int TSamplerWindowModel::SetRootKey(int key) {
  TSBSample* s = CurrentSample();
  if (!s) return 0;
  key = ClampKey(key);
  TSamplerEditBracket edit(Engine);
  s->Header.RootKey = static_cast<uint8_t>(key);
  // The bank needs no null check here, since the current sample was found through it.
  CurrentBank()->SetModified(true);
  return key;
}

void TSamplerWindowModel::SetLoopType(int type) {
  TSBSample* s = CurrentSample();
  // An unknown type is ignored, not clamped, because the nearest number would be a different kind
  // of loop.
  if (!s || type < 0 || type > 3) return;
  TSamplerEditBracket edit(Engine);
  s->Header.LoopType = static_cast<uint8_t>(type);
  CurrentBank()->SetModified(true);
}

void TSamplerWindowModel::SetScalePosition(int position) {
  TSBSample* s = CurrentSample();
  if (!s) return;
  position = std::clamp(position, kScaleTrackMin, kScaleTrackMax);
  TSamplerEditBracket edit(Engine);
  // The inverse of ScaleTrackPosition, so the stored scale leads back to the same position. It is
  // always written positive, whatever the sign was before.
  s->Header.Scale = 1.0f / static_cast<float>(position);
  CurrentBank()->SetModified(true);
}

std::optional<std::string> TSamplerWindowModel::RenameSample(const std::string& text) {
  TSBSample* s = CurrentSample();
  std::string name = TrimText(text);
  // Blank text counts as no name: the sample keeps its old one and the caller gets nullopt.
  if (!s || name.empty()) return std::nullopt;
  {
    TSamplerEditBracket edit(Engine);
    s->SetName(name);
    CurrentBank()->SetModified(true);
  }
  // Read back from the sample, so the caller shows the name as it is held there, not as it was
  // typed.
  return s->Name();
}

// ---- zone commands ------------------------------------------------------------------

template <class Owner>
bool MoveZones(Owner& owner, const std::vector<int>& selected, bool up) {
  // Flags in place of the index list make repeated entries harmless and let the loop below track
  // zones as they move. The caller's list is not updated and still holds the old places
  // afterwards.
  std::vector<bool> chosen(static_cast<size_t>(owner.Count()), false);
  for (int i : selected)
    if (i >= 0 && i < owner.Count()) chosen[static_cast<size_t>(i)] = true;
  bool moved = false;
  const int n = owner.Count();
  // A selected zone blocked at the edge blocks the selected zones behind it,
  // so the selection keeps its order.
  auto step = [&](int i) {
    if (!chosen[static_cast<size_t>(i)]) return;
    const int other = up ? i - 1 : i + 1;
    // Moving up with 0, 1 and 3 selected, 0 is at the edge, 1 is stopped by 0, and 3 changes
    // places with 2.
    if (other < 0 || other >= n || chosen[static_cast<size_t>(other)]) return;
    owner.MoveZone(i, up ? 1 : -1);
    chosen[static_cast<size_t>(i)] = false;
    chosen[static_cast<size_t>(other)] = true;
    moved = true;
  };
  // The walk starts at the edge the zones move towards. With 1 and 2 selected, 1 moves to 0 first
  // and leaves place 1 free for 2; in the other order 2 would find it taken.
  if (up)
    for (int i = 0; i < n; ++i) step(i);
  else
    for (int i = n - 1; i >= 0; --i) step(i);
  if (moved) owner.ZonesChanged();
  return moved;
}

template <class Owner>
bool DuplicateZones(Owner& owner, const std::vector<int>& selected) {
  std::vector<int> order(selected);
  std::sort(order.begin(), order.end());
  // A repeated index would otherwise be duplicated twice.
  order.erase(std::unique(order.begin(), order.end()), order.end());
  int inserted = 0;
  for (int i : order)
    if (owner.DuplicateZone(i + inserted)) ++inserted;
  if (inserted) owner.ZonesChanged();
  return inserted > 0;
}

template <class Owner>
bool PutGlobalZone(Owner& owner) {
  // An owner gets one global zone at most; a second request changes nothing and returns false.
  if (owner.HasGlobalZone()) return false;
  auto* z = owner.AddZone();
  z->SetIsGlobal(true);
  z->SetName("Global");
  owner.GlobalZoneFirst();
  owner.ZonesChanged();
  return true;
}

// The template bodies exist only in this source, so other sources can link just the owner types
// listed here. A new owner type needs its own three lines.
template bool MoveZones(TSBInstrument&, const std::vector<int>&, bool);
template bool MoveZones(TSBPreset&, const std::vector<int>&, bool);
template bool DuplicateZones(TSBInstrument&, const std::vector<int>&);
template bool DuplicateZones(TSBPreset&, const std::vector<int>&);
template bool PutGlobalZone(TSBInstrument&);
template bool PutGlobalZone(TSBPreset&);

// Each zone is clamped by itself, so a large retune cannot always be undone: 120 up by 24 stops at
// 127, and down by 24 again gives 103. True means there were zones, even if all were already at
// the limit.
bool RetuneZones(TSBInstrument& instrument, int semitones) {
  if (semitones == 0) return false;
  for (auto& z : instrument) z->Generators.CoarseTune = ClampTune(z->Generators.CoarseTune + semitones);
  return instrument.Count() > 0;
}

bool TuneZones(const std::vector<TSBZone*>& zones, int semitones) {
  if (semitones == 0) return false;
  for (TSBZone* z : zones) z->Generators.CoarseTune = ClampTune(z->Generators.CoarseTune + semitones);
  return !zones.empty();
}

bool TuneZonesSequentially(const std::vector<TSBZone*>& zones, int start, int increment) {
  if (increment == 0) return false;
  int64_t k = start;
  // Sets values instead of shifting them, in the order of the list: start -2 with increment 2
  // gives -2, 0, 2. The 64-bit counter keeps a large increment from overflowing.
  for (TSBZone* z : zones) {
    z->Generators.CoarseTune = ClampTune(static_cast<int>(std::clamp<int64_t>(k, -128, 127)));
    k += increment;
  }
  return !zones.empty();
}

bool NumberZonesSequentially(const std::vector<TSBZone*>& zones, int startKey, int increment) {
  if (increment == 0 || startKey < 0 || startKey > 127) return false;
  // The correction makes neighbouring ranges meet without overlap. Start 60 with increment 12
  // gives 60..71, then 72..83; increment -12 gives 49..60, then 37..48.
  const int d = increment < 1 ? 1 : -1;
  int64_t k = startKey;
  for (TSBZone* z : zones) {
    // Cutting to -1..128 first makes the cast to int lossless. Zones that run off the keyboard all
    // collapse onto key 0 or 127.
    int low = ClampKey(static_cast<int>(std::clamp<int64_t>(k, -1, 128)));
    int high = ClampKey(static_cast<int>(std::clamp<int64_t>(k + increment + d, -1, 128)));
    if (high < low) std::swap(low, high);
    z->Generators.KeyLow = static_cast<uint8_t>(low);
    z->Generators.KeyHigh = static_cast<uint8_t>(high);
    k += increment;
  }
  return !zones.empty();
}

bool ScaleZoneVolumes(const std::vector<TSBZone*>& zones, double percent, bool soundFontBank) {
  // Written as a negated test so that NaN is refused along with zero and negative values.
  if (!(percent > 0) || percent == 100) return false;
  // A SoundFont bank allows no gain above 1: volume 0.8 at 150 percent would be 1.2 and is stored
  // as 1.0, while other banks keep 1.2.
  const double limit = soundFontBank ? 1.0 : 2.0;
  for (TSBZone* z : zones)
    z->Generators.Volume = static_cast<float>(std::clamp(percent / 100.0 * z->Generators.Volume, 0.0, limit));
  return !zones.empty();
}

bool AdjustZoneFinetune(const std::vector<TSBZone*>& zones, int cents) {
  if (cents == 0) return false;
  for (TSBZone* z : zones) {
    // FineTune is held in semitones, so it is rounded to whole cents before adding: 0.25 plus 10
    // cents gives 0.35. The sum stops at one semitone either way and does not carry into
    // CoarseTune.
    const double c = std::clamp(std::round(z->Generators.FineTune * 100.0) + cents, -100.0, 100.0);
    z->Generators.FineTune = static_cast<float>(c / 100.0);
  }
  return !zones.empty();
}

bool DefaultZoneValues(const std::vector<TSBZone*>& zones, bool presetLevel, bool soundFontBank) {
  const TSBZoneGenerators& block = presetLevel      ? NotSetGenerators()
                                   : soundFontBank ? SoundFontDefaultGenerators()
                                                   : InstrumentDefaultGenerators();
  for (TSBZone* z : zones) {
    const int32_t sampleId = z->Generators.ZoneSampleId;
    z->Generators = block;
    // The whole block is replaced, including key range and tuning, so the link to the sample has
    // to be put back. On the preset level it takes the block's value instead.
    if (!presetLevel) z->Generators.ZoneSampleId = sampleId;
  }
  return !zones.empty();
}

bool ChangeZoneSample(const std::vector<TSBInstrumentZone*>& zones, TSBSample* sample) {
  if (!sample) return false;
  bool changed = false;
  for (TSBInstrumentZone* z : zones) {
    // Zones that have no sample stay without one and do not count as changed.
    if (!z->GetSample()) continue;
    z->SetSample(sample);
    // The zone's old loop points belonged to the previous sample, so the new sample's points
    // replace them, capped to fit a signed value.
    z->Generators.ZoneLoopStart = static_cast<int32_t>(std::min<uint32_t>(sample->Header.LoopStart, INT32_MAX));
    z->Generators.ZoneLoopEnd = static_cast<int32_t>(std::min<uint32_t>(sample->Header.LoopEnd, INT32_MAX));
    changed = true;
  }
  return changed;
}

// An empty text means the key is accepted; the range is the one NumberZonesSequentially enforces.
std::string CheckStartKey(int key) { return key < 0 || key > 127 ? "Valid range is 0 .. 127" : std::string(); }
std::string CheckIncrement(int increment) { return increment == 0 ? "Increment invalid" : std::string(); }
// Counts in both directions: 36 semitones pass without a question, 37 or -37 ask first.
bool RetuneNeedsConfirmation(int semitones) { return std::abs(semitones) > 36; }
std::string RetuneConfirmationText(int semitones) {
  return std::to_string(semitones) +
         " is a lot of semi-tones to retune this instrument by, it may not sound proper after tuning. \r\n"
         "Continue anyway?";
}
