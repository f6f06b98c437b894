/*
 * Edits the song's meter/key and marker lists in place and works out which template a new song
 * starts from. The edit classes work directly on the live lists; the two that can undo copy the
 * records by value on opening and rebuild the list from those copies when the user backs out.
 * Meter/key changes are made and flushed under the audio lock, with heap work kept outside it
 * where possible. The template functions share one ordering: entry 0 is the blank song and entry i
 * is the name at i - 1.
 */
#include "sequencer/SongListEdits.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "base/DataFolderTree.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sequencer/Sequencer.h"
#include "sequencer/TempoTime.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/SongCommon.h"
#include "ui/TextFormatting.h"
#include "ui/xsMusic.h"

namespace fs = std::filesystem;

// The byte at maxBytes is the first one dropped, so a continuation byte there means the cut falls
// inside a character. With a limit of 255 and a two-byte character at bytes 254 and 255, n steps
// back to 254 and the whole character goes.
std::string CutNameBytes(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t n = maxBytes;
  // Back off over continuation bytes to the start of the character that would be split.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// ---- meter and key -------------------------------------------------------------

namespace {

const int kBeatValues[] = {1, 2, 4, 8, 16, 32};

// The entry in force at a measure: the last one starting in 1..measure.
const TMeterKeyEntry* EntryInForce(const TMeterKeys& list, int32_t measure) {
  // The scan keeps the last match in list order, so the list must be sorted by measure. Null means
  // that no entry starts at or before the measure.
  const TMeterKeyEntry* found = nullptr;
  for (int i = 0; i < list.Count(); ++i) {
    const TMeterKeyEntry* e = list.GetEntry(i);
    if (e && e->Bar >= 1 && e->Bar <= measure) found = e;
  }
  return found;
}

TMeterKeyEntry* EntryAt(const TMeterKeys& list, int32_t measure) {
  for (int i = 0; i < list.Count(); ++i)
    if (TMeterKeyEntry* e = list.GetEntry(i); e && e->Bar == measure) return e;
  return nullptr;
}

}  // namespace

std::string MeterKeyText(int key) {
  if (key < -7 || key > 7) return "Key " + std::to_string(key);
  std::string out;
  KeySignatureText(key, out);
  return out;
}

std::string MeterKeyLine(const TMeterKeyEntry& e) {
  return std::to_string(e.Bar) + " - " + std::to_string(e.Numerator) + "/" + std::to_string(e.Denominator) + "  " +
         MeterKeyText(e.Key);
}

TMeterKeyEdit::TMeterKeyEdit(TMeterKeys& list) : List_(list) {
  BeatValues_.assign(std::begin(kBeatValues), std::end(kBeatValues));
  for (int k = -7; k <= 7; ++k) Keys_.push_back(k);
}

// With no entry in force, the beats, beat value and key keep what they held before the call.
void TMeterKeyEdit::Load(int32_t measure) {
  List_.FlushChange();
  Measure = std::clamp<int32_t>(measure, 1, kMaxMeterMeasure);
  const TMeterKeyEntry* inForce = EntryInForce(List_, Measure);
  // Should two entries share a measure, EntryInForce gives the last and EntryAt the first. Looking
  // it up again shows the very entry that Apply would overwrite.
  const TMeterKeyEntry* shown = inForce ? EntryAt(List_, inForce->Bar) : nullptr;
  if (shown) {
    Beats = shown->Numerator;
    BeatValue = shown->Denominator;
    Key = shown->Key;
  }
  // Both choice lists are rebuilt on every load, so an unusual value added for one measure does
  // not linger at the next.
  BeatValues_.assign(std::begin(kBeatValues), std::end(kBeatValues));
  if (std::find(BeatValues_.begin(), BeatValues_.end(), BeatValue) == BeatValues_.end()) BeatValues_.push_back(BeatValue);
  Keys_.clear();
  for (int k = -7; k <= 7; ++k) Keys_.push_back(k);
  if (Key < -7 || Key > 7) Keys_.push_back(Key);
}

int32_t TMeterKeyEdit::MaxMeasure() const {
  List_.FlushChange();
  TBarRecord bar;
  // Preset to the limit, so the result is kMaxMeterMeasure if the read leaves the record
  // untouched.
  bar.BarNumber = kMaxMeterMeasure;
  List_.ReadBarAtTime(kMaxSongTick, bar);
  return std::clamp<int32_t>(bar.BarNumber, 1, kMaxMeterMeasure);
}

bool TMeterKeyEdit::Apply() {
  // A measure whose first tick lies past the song's range would be moved by the
  // list onto its last tick, off the bar lines: it is held to the last one.
  const int32_t measure = std::clamp<int32_t>(Measure, 1, MaxMeasure());
  const int beats = std::clamp(Beats, 1, kMaxMeterBeats);
  // The entry stores these as signed bytes. Beats up to 99 fit, while a beat value of 128 would
  // wrap to -128 and is refused by the next check, as is zero.
  const auto num = static_cast<int8_t>(beats), den = static_cast<int8_t>(BeatValue), key = static_cast<int8_t>(Key);
  if (den <= 0) return false;
  List_.FlushChange();
  TMeterKeyEntry* at = EntryAt(List_, measure);
  // A new entry that repeats the one in force would change nothing. With 4/4 in key 0 from measure
  // 1, applying the same at measure 5 adds no entry, while 3/4 does. An entry already at the
  // measure is rewritten even with equal values.
  if (!at) {
    const TMeterKeyEntry* inForce = EntryInForce(List_, measure);
    if (inForce && inForce->Numerator == num && inForce->Denominator == den && inForce->Key == key) return false;
  }
  // Allocated before the lock is taken, so the clock's thread does not wait on the heap.
  auto* added = at ? nullptr : new TMeterKeyEntry{measure, num, den, key, 0, 0, 0, 0};
  {
    TAudioLockGuard lock;
    if (at) {
      at->Numerator = num;
      at->Denominator = den;
      at->Key = key;
      List_.Changed();
    } else {
      List_.Add(added);  // the change re-sorts the list by measure
    }
    // Flushed while the lock is still held, so that the clock's thread does not meet a change that
    // is still pending.
    List_.FlushChange();
  }
  // Hands the clamped measure back, so the caller sees where the entry really went.
  Measure = measure;
  return true;
}

TMeterKeyListEdit::TMeterKeyListEdit(TMeterKeys& list) : List_(list) {
  List_.FlushChange();
  for (int i = 0; i < List_.Count(); ++i)
    if (const TMeterKeyEntry* e = List_.GetEntry(i)) Kept_.push_back(*e);
}

std::vector<std::string> TMeterKeyListEdit::Lines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < List_.Count(); ++i)
    if (const TMeterKeyEntry* e = List_.GetEntry(i)) lines.push_back(MeterKeyLine(*e));
  return lines;
}

int TMeterKeyListEdit::Count() const { return List_.Count(); }

int32_t TMeterKeyListEdit::MeasureOf(int index) const {
  // The 0 for an index outside the list is no real measure; TMeterKeyEdit::Load turns it into 1.
  const TMeterKeyEntry* e = index >= 0 && index < List_.Count() ? List_.GetEntry(index) : nullptr;
  return e ? e->Bar : 0;
}

bool TMeterKeyListEdit::Delete(int index) {
  if (index < 0 || index >= List_.Count()) return false;
  if (index == 0 && List_.Count() == 1) {
    Ui().ShowInfoMessage("Must have at least one Meter-Key ...");
    return false;
  }
  // Fetched first because removal takes the pointer out of the list; the record itself is freed
  // below, once the lock is released.
  TMeterKeyEntry* e = List_.GetEntry(index);
  {
    TAudioLockGuard lock;
    List_.Delete(index);
    List_.Changed();
    List_.FlushChange();
  }
  delete e;
  Changed_ = true;
  return true;
}

// Fresh copies are made before the lock and the old records freed after it, leaving just the
// pointer swap inside. Kept_ stays intact, so a later change can be undone as well.
void TMeterKeyListEdit::Restore() {
  if (!Changed_) return;
  std::vector<TMeterKeyEntry*> fresh;
  for (const TMeterKeyEntry& e : Kept_) fresh.push_back(new TMeterKeyEntry(e));
  std::vector<TMeterKeyEntry*> old;
  {
    TAudioLockGuard lock;
    // Declared after the lock and so destroyed before it: whatever the end of the bracket sets off
    // still runs under the lock.
    TUpdateBracket<TCustomSequencerList> b(List_);
    for (void* p : List_.Raw()) old.push_back(static_cast<TMeterKeyEntry*>(p));
    List_.Raw().clear();
    for (TMeterKeyEntry* e : fresh) List_.Raw().push_back(e);
    List_.Changed();
  }
  for (TMeterKeyEntry* e : old) delete e;
  Changed_ = false;
}

// ---- markers -------------------------------------------------------------------

int32_t HeldMarkerTime(int64_t ticks) { return static_cast<int32_t>(std::clamp<int64_t>(ticks, 0, kMaxSongTick)); }

namespace {
// Text made up of blanks alone lets a reach b and gives an empty string, which MarkerName relies
// on for its fallback.
std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}
std::atomic<int> g_markerRuns{0};
}  // namespace

std::string MarkerName(const std::string& text, int number) {
  std::string name = Trimmed(text);
  if (name.empty()) name = "Marker" + std::to_string(number);
  return CutNameBytes(name);
}

// Increments before returning, so the first run gets 1. The count is shared by the whole program
// and does not restart with a new song.
int NextMarkerNumber() { return ++g_markerRuns; }

// Text of blanks alone is shown as it is here; MarkerName replaces it later.
std::string InitialMarkerText(const std::string& text, int number) {
  return text.empty() ? "Marker" + std::to_string(number) : text;
}

TMarkersEdit::TMarkersEdit(TSequencer& sequencer) : Seq_(sequencer), List_(*sequencer.Markers) {
  for (int i = 0; i < List_.Count(); ++i)
    if (const TMarkerRecord* m = List_.GetMarker(i)) Kept_.push_back(*m);
}

int TMarkersEdit::Count() const { return List_.Count(); }
int TMarkersEdit::RowCount() const { return List_.Count() + 1; }
bool TMarkersEdit::HeadingFixed() const { return List_.Count() > 0; }

std::vector<std::string> TMarkersEdit::Headings() { return {"", "SMPTE", "Bar:Beat:Tick", "Song Marker"}; }

// Row 0 is the heading and gives null, which is how CellText, Edit and Remove turn it away.
const TMarkerRecord* TMarkersEdit::MarkerAtRow(int row) const {
  return row >= 1 && row <= List_.Count() ? List_.GetMarker(row - 1) : nullptr;
}

std::string TMarkersEdit::CellText(int row, int column) const {
  const TMarkerRecord* m = MarkerAtRow(row);
  if (!m) return "";
  switch (column) {
    case 0: return std::to_string(row);
    case 1: return MillisecondsToText(TicksToTempoTime(m->Time, Seq_));
    case 2: return TicksToBarBeatTickText(m->Time, Seq_);
    case 3: return m->Name;
    default: return "";
  }
}

void TMarkersEdit::Sort() { SortMarkers(List_); }

// Sorting can put the new marker in any row, so row numbers held by the caller are stale after
// this.
void TMarkersEdit::Add(int64_t time, const std::string& name) {
  List_.Add(new TMarkerRecord{CutNameBytes(name), HeldMarkerTime(time)});
  Sort();
  Modified_ = true;
}

bool TMarkersEdit::Edit(int row, int64_t time, const std::string& name) {
  auto* m = const_cast<TMarkerRecord*>(MarkerAtRow(row));
  if (!m) return false;
  m->Time = HeldMarkerTime(time);
  m->Name = CutNameBytes(name);
  // The new time may move the marker to another row.
  Sort();
  Modified_ = true;
  return true;
}

bool TMarkersEdit::Remove(int row) {
  TMarkerRecord* m = const_cast<TMarkerRecord*>(MarkerAtRow(row));
  if (!m) return false;
  // Grid rows count from 1 and list positions from 0. The others keep their order, so no sort
  // follows.
  List_.Delete(row - 1);
  delete m;
  List_.TrimCapacity();
  List_.Changed();
  Modified_ = true;
  return true;
}

void TMarkersEdit::Cancel() {
  if (!Modified_) return;
  {
    // Clearing and refilling count as one update. The list gets new records, so pointers taken
    // from MarkerAtRow earlier must not be used again.
    TUpdateBracket<TCustomSequencerList> b(List_);
    List_.Clear();
    for (const TMarkerRecord& m : Kept_) List_.Add(new TMarkerRecord(m));
  }
  Modified_ = false;
}

// ---- new song ------------------------------------------------------------------

namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

std::vector<std::string> SongTemplateNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const char* ext : {".cmc", ".cmw"}) {
    // A folder that is missing or cannot be read sets ec and ends the loop, giving no names rather
    // than an exception.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code fe;
      if (!it->is_regular_file(fe)) continue;
      const fs::path& p = it->path();
      if (Lower(p.extension().string()) == ext) names.push_back(p.filename().string());
    }
    ec.clear();
  }
  // Both extensions are mixed into one order regardless of letter case: "Ambient.cmc",
  // "blues.cmw", "Club.cmc". The exact comparison settles names that differ only in case, so the
  // order does not depend on the directory's.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = Lower(a), lb = Lower(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

// "Jazz.cmc" and "Jazz.cmw" both show as "Jazz", so a choice has to be resolved by position, not
// by text.
std::vector<std::string> SongTemplateEntries(const std::vector<std::string>& names) {
  std::vector<std::string> entries{kBlankSongEntry};
  for (const std::string& n : names) entries.push_back(fs::path(n).stem().string());
  return entries;
}

// Needs the same names, in the same order, that built the entries: entry 1 is names[0].
std::string SongTemplateChoice(const std::vector<std::string>& names, int entry) {
  if (entry == 0) return kBlankSongChoice;
  if (entry < 1 || entry > static_cast<int>(names.size())) return "";
  return names[static_cast<size_t>(entry - 1)];
}

std::string SongTemplatesFolder() { return DataFolders().DataRoot + "Templates/"; }

// The caller's choice is written only on success; a cancelled dialog or an empty answer leaves it
// as it was.
bool ChooseSongTemplate(const std::string& folder, std::string& choice) {
  TNewSongFields fields{folder, kBlankSongChoice};
  if (!Ui().Ask(fields)) return false;
  const std::string c = fields.Choice;
  if (c.empty()) return false;
  choice = c;
  return true;
}
