/*
 * Turns toolbar input and stored settings into checked values, and song objects into menu entries,
 * titles, ticks and rectangles. A type index picks a row of the lane table, and that row supplies
 * the event type, the number limit and the settings key used by the parsing and by the remembered
 * numbers. Key-record options travel from the settings through TKeyRecordOptions into
 * StepInputSettings(), where CurrentKeyRecordOptions reads them back. A menu tag applied with
 * ApplyKeyRecordItem changes only the caller's copy, so SaveKeyRecordOptions has to follow.
 * Precision goes through a link held in this namespace, with a local value behind it.
 */
#include "views/NotationToolBarModel.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "base/GlobalSettings.h"
#include "base/MidiStatus.h"
#include "base/TextTrim.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/SongServices.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "ui/TextFormatting.h"

namespace notebar {

// A row's position is the index saved under CTRLTYPEIDX and the slot in Numbers_, so moving a row
// changes what existing settings mean.
const std::array<TLaneType, kTypeCount> kLaneTypes = {{
    {"Controller", midi::kControlChange, 127, "CTRLIDX"},
    {"Pitchbend", midi::kPitchBend, 0, "PITCHBENDIDX"},
    {"ChanAft", midi::kChannelPressure, 0, "CHANAFTIDX"},
    {"KeyAft", midi::kKeyPressure, 127, "KEYAFTIDX"},
    {"RPN", kEventRpn, 16383, "RPNIDX"},
    {"NRPN", kEventNrpn, 16383, "NRPNIDX"},
    {"ProgChange", midi::kProgramChange, 16383, "PROGCHANGEIDX"},
    {"Velocity", midi::kNoteOn, 0, "NOTEIDX"},
}};

// The range test comes before the cast, because an index of -1 cast to size_t would become a huge
// subscript.
const TLaneType& LaneTypeOfIndex(int32_t index) {
  return (index >= 0 && index < kTypeCount) ? kLaneTypes[static_cast<size_t>(index)] : kLaneTypes[0];
}

int32_t EventTypeOfIndex(int32_t index) { return LaneTypeOfIndex(index).EventType; }

// For the Controller row "7=Volume" gives 7, "200=x" gives the limit 127, and "-5=x" or "Volume"
// gives 0. Text without "=" is scanned whole, so "12 abc" gives 12.
int32_t ControllerNumberOf(int32_t typeIndex, const std::string& listText) {
  const TLaneType& t = LaneTypeOfIndex(typeIndex);
  if (t.MaxNumber == 0) return 0;
  // The integer before the first "=": optional blanks and sign, then digits; a
  // number too long for any type still reads as the largest.
  const std::string head = listText.substr(0, listText.find('='));
  // Blank text, or nothing but blanks before the "=", has no character to inspect, so it must
  // leave before head[i] is read.
  size_t i = head.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  bool negative = false;
  // The postfix increment steps over the sign while still yielding it for the comparison, so the
  // digit loop starts just behind it.
  if (head[i] == '-' || head[i] == '+') negative = head[i++] == '-';
  int64_t n = 0;
  bool any = false;
  for (; i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i) {
    any = true;
    // Limiting after each digit, not once at the end, keeps n * 10 from overflowing on long input.
    // With a limit of 127, "9999" runs 9, 99, 127, 127.
    n = std::min<int64_t>(n * 10 + (head[i] - '0'), t.MaxNumber);
  }
  if (!any || negative) return 0;
  return static_cast<int32_t>(n);
}

// Values are kept exactly as read; Get applies the range, so the array itself may hold numbers
// beyond a type's limit.
void TRememberedNumbers::Load() {
  for (int32_t i = 0; i < kTypeCount; ++i)
    Numbers_[static_cast<size_t>(i)] = ReadGlobalInt(kCcSection, kLaneTypes[static_cast<size_t>(i)].NumberKey, 0);
}

int32_t TRememberedNumbers::Get(int32_t typeIndex) const {
  if (typeIndex < 0 || typeIndex >= kTypeCount) typeIndex = 0;
  // A stored value out of range reads as the nearest valid number.
  return std::clamp(Numbers_[static_cast<size_t>(typeIndex)], 0, LaneTypeOfIndex(typeIndex).MaxNumber);
}

// An index outside the table writes to the Controller slot and its key. The number is stored
// unclamped: Set(1, 5) saves 5 for Pitchbend, yet Get(1) answers 0 because that row's limit is 0.
void TRememberedNumbers::Set(int32_t typeIndex, int32_t number) {
  if (typeIndex < 0 || typeIndex >= kTypeCount) typeIndex = 0;
  Numbers_[static_cast<size_t>(typeIndex)] = number;
  WriteGlobalInt(kCcSection, LaneTypeOfIndex(typeIndex).NumberKey, number);
}

int32_t LoadTypeIndex() {
  const int32_t i = ReadGlobalInt(kCcSection, kTypeIndexKey, 0);
  return (i >= 0 && i < kTypeCount) ? i : 0;
}

// The index is written unchecked; LoadTypeIndex turns one outside the table into 0 on the way
// back.
void SaveTypeIndex(int32_t index) { WriteGlobalInt(kCcSection, kTypeIndexKey, index); }

// ---- key recording -------------------------------------------------------------------

namespace {
// These percentages must match kLengthItems, otherwise a loaded value could leave the menu with no
// length ticked.
bool ValidPercent(int32_t p) { return p == 100 || p == 90 || p == 75 || p == 50 || p == 25; }

// Loading and saving both end here, which keeps the song's step input in agreement with the
// settings.
void ToSong(const TKeyRecordOptions& o) {
  TStepInputSettings& s = StepInputSettings();
  s.Enabled = o.Enabled;
  s.AutoStep = o.AutoStep;
  s.UseDrawLength = o.UseDrawLength;
  s.LengthPercent = o.LengthPercent;
}
}  // namespace

// The struct's initialisers serve as the fallback for each missing key, so a default is changed in
// TKeyRecordOptions and not here.
TKeyRecordOptions LoadKeyRecordOptions() {
  TKeyRecordOptions o;
  o.Enabled = ReadGlobalBool(kSeqSection, "KEYRECORDENABLED", o.Enabled);
  o.AutoStep = ReadGlobalBool(kSeqSection, "KEYRECORDAUTOSTEP", o.AutoStep);
  o.UseDrawLength = ReadGlobalBool(kSeqSection, "KEYRECORDUSEDRAWLEN", o.UseDrawLength);
  const int32_t p = ReadGlobalInt(kSeqSection, "KEYRECORDADJUSTLEN", o.LengthPercent);
  o.LengthPercent = ValidPercent(p) ? p : 100;  // a stored value off the menu keeps the default
  ToSong(o);
  return o;
}

// The percentage is saved without a check. A value such as 60 would reach the step input at once
// but come back as 100 at the next load.
void SaveKeyRecordOptions(const TKeyRecordOptions& o) {
  WriteGlobalBool(kSeqSection, "KEYRECORDENABLED", o.Enabled);
  WriteGlobalBool(kSeqSection, "KEYRECORDAUTOSTEP", o.AutoStep);
  WriteGlobalBool(kSeqSection, "KEYRECORDUSEDRAWLEN", o.UseDrawLength);
  WriteGlobalInt(kSeqSection, "KEYRECORDADJUSTLEN", o.LengthPercent);
  ToSong(o);
}

TKeyRecordOptions CurrentKeyRecordOptions() {
  const TStepInputSettings& s = StepInputSettings();
  // The values are matched by position. The three flags are all bool, so reordering the members of
  // TKeyRecordOptions would still compile and swap their meaning.
  return {s.Enabled, s.AutoStep, s.UseDrawLength, s.LengthPercent};
}

namespace {
// Both the menu and ApplyKeyRecordItem walk this one list, so a new length needs an entry here, a
// tag and a place in ValidPercent.
constexpr std::array<std::pair<int32_t, int32_t>, 5> kLengthItems = {
    {{krLength100, 100}, {krLength90, 90}, {krLength75, 75}, {krLength50, 50}, {krLength25, 25}}};
}

const char* const kKeyRecordHelpText =
    "If Key Record is enabled you can enter notes into the piano roll using the PC Keyboard or external MIDI "
    "keyboard. TAB and ENTER step forward, BACKSPACE steps back. See PC Key Map for note keys...";

// The two length-source items show opposite states of the same flag, so exactly one of them is
// ticked. Separators carry the tag -1, which ApplyKeyRecordItem does not recognise.
std::vector<TMenuItem> KeyRecordMenu(const TKeyRecordOptions& o) {
  std::vector<TMenuItem> m = {
      {"Key Record Enabled", krEnabled, o.Enabled},
      {"Key Record Auto Advance", krAutoAdvance, o.AutoStep},
      {"Key Record MIDI Control Keys...", krControlKeys, false},
      {"-", krSeparator, false},
      {"Use The Current Draw Length", krUseDrawLength, o.UseDrawLength},
      {"Use The Snap To Length", krUseSnapLength, !o.UseDrawLength},
      {"-", krSeparator, false},
  };
  for (const auto& [tag, percent] : kLengthItems)
    m.push_back({"Make Length " + std::to_string(percent) + "% Of Used Length", tag, o.LengthPercent == percent});
  m.push_back({"-", krSeparator, false});
  m.push_back({"Reset PC Keyboard Transpose", krResetTranspose, false});
  m.push_back({"Whats Key Record?", krWhatIs, false});
  return m;
}

// A recognised tag answers true even if the value stays the same, as when 75% is picked while 75
// is set. Tags that stand for commands, such as krControlKeys or krResetTranspose, answer false
// and leave o untouched.
bool ApplyKeyRecordItem(int32_t tag, TKeyRecordOptions& o) {
  switch (tag) {
    case krEnabled: o.Enabled = !o.Enabled; return true;
    case krAutoAdvance: o.AutoStep = !o.AutoStep; return true;
    case krUseDrawLength: o.UseDrawLength = true; return true;
    case krUseSnapLength: o.UseDrawLength = false; return true;
    default: break;
  }
  for (const auto& [t, percent] : kLengthItems)
    if (t == tag) {
      o.LengthPercent = percent;
      return true;
    }
  return false;
}

// ---- precision -----------------------------------------------------------------------

int32_t ParsePrecision(const std::string& text, int32_t current) {
  // b and e close in from both ends; text of blanks only leaves them equal, and the empty result
  // keeps the current value.
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  const std::string t = text.substr(b, e - b);
  // std::from_chars accepts a minus sign but no plus, so a leading plus is stepped over by hand.
  const char* first = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
  long long v = 0;
  // end shows where the parse stopped. It must be the end of the text, so "12ms" keeps the current
  // value instead of reading as 12.
  const auto [end, err] = std::from_chars(first, t.data() + t.size(), v);
  // Like the 32-bit integer parse: a number beyond its range is a parse error.
  if (t.empty() || err != std::errc() || end != t.data() + t.size() || v < INT32_MIN || v > INT32_MAX) return std::clamp(current, kMinPrecision, kMaxPrecision);
  // Numbers that parse but lie outside the limits are pulled in: "0" gives 1 and "5000" gives
  // 1024.
  return static_cast<int32_t>(std::clamp<long long>(v, kMinPrecision, kMaxPrecision));
}

namespace {
// Get and Set are tested separately where they are used, so a link may supply just one of them.
TPrecisionLink g_precisionLink;
int32_t g_precision = 4;  // without a link: the program option's default
}  // namespace

void SetControllerPrecisionLink(TPrecisionLink link) { g_precisionLink = std::move(link); }

// The linked value is clamped too, so callers get at least 1 whatever the option holds.
int32_t ControllerPrecision() {
  const int32_t v = g_precisionLink.Get ? g_precisionLink.Get() : g_precision;
  return std::clamp(v, kMinPrecision, kMaxPrecision);
}

// The local copy is updated even when a link is present, so replacing the link with an empty one
// leaves the last value stored here in force.
void StoreControllerPrecision(int32_t value) {
  value = std::clamp(value, kMinPrecision, kMaxPrecision);
  // The lanes read it back through ControllerPrecision().
  g_precision = value;
  if (g_precisionLink.Set) g_precisionLink.Set(value);
}

// ---- controller list refill -----------------------------------------------------------

TOutputIdentity OutputIdentityOf(const TSequencerTrack& t) {
  // These fields are what TControllerListCache compares. Card is compared by address, so a
  // different card object counts as a change even if its contents are equal.
  TOutputIdentity id;
  id.TrackId = t.TrackIdValue;
  id.Port = {t.Port, t.Bank, t.Patch};
  id.Channel = t.MIDIChannel;
  id.OutputKind = t.TrackType;
  id.Card = t.OutputCard;
  return id;
}

bool TControllerListCache::NeedsRefill(const TOutputIdentity& track, int32_t eventType, int32_t knownCount,
                                       int32_t listCount) {
  // A count mismatch only raises the flag, so the code below stays the single place that takes the
  // identity and clears the flag. Program change is exempt from the count test.
  if (!Refill_ && eventType != midi::kProgramChange && knownCount != listCount) Refill_ = true;
  if (!Refill_ && track == Cache_) return false;
  // A true answer uses up the request: asked again with the same track and equal counts, the cache
  // answers false. The caller therefore has to refill whenever it gets true.
  Cache_ = track;
  Refill_ = false;
  return true;
}

// ---- clip menu, title, locate ----------------------------------------------------------

namespace {
// clip must not be null, but its pattern may be; a missing pattern and a blank name share the same
// fallback.
std::string ClipName(TTrackClip* clip) {
  const std::string n = clip->Pattern ? TrimText(clip->Pattern->GetName()) : std::string();
  return n.empty() ? "Untitled Clip" : n;
}
TPattern* EventsOf(TTrackClip* clip) { return clip ? clip->Pattern : nullptr; }
}  // namespace

std::vector<TClipMenuTrack> ClipMenu(TSequencer* seq, int32_t currentClip) {
  std::vector<TClipMenuTrack> out;
  if (!seq || !seq->Tracks) return out;
  for (int i = 0; i < seq->Tracks->Count(); ++i) {
    TSequencerTrack* t = seq->Tracks->GetTrack(i);
    // Null tracks are skipped, so a position in the result need not equal the track's index in the
    // song.
    if (!t) continue;
    TClipMenuTrack item;
    item.Caption = TrimText(t->GetName());
    if (item.Caption.empty()) item.Caption = "Untitled";
    for (int c = 0; c < t->ClipList.Count(); ++c) {
      TTrackClip* clip = t->ClipList.GetClip(c);
      if (!clip) continue;
      const bool checked = clip->ClipId == currentClip;
      item.Clips.push_back({ClipName(clip), clip->ClipId, checked});
      // A track is ticked as soon as one of its clips is the current one, and later clips cannot
      // clear that.
      item.Checked = item.Checked || checked;
    }
    // A track without clips still gets its entry, with an empty Clips list.
    out.push_back(std::move(item));
  }
  return out;
}

std::string ClipEditorTitle(TTrackClip* clip) {
  TPattern* events = EventsOf(clip);
  if (!clip || !clip->Track || !events) return "Clip Editor - No Track Or Clip";
  return "Piano Roll Editor: " + ClipName(clip) + " [ TRACK- " + clip->Track->GetName() + "]";
}

int32_t LocateTick(TSequencer* seq, TTrackClip* clip, int32_t command) {
  TPattern* events = EventsOf(clip);
  // A clip with a pattern is required for every command, including the song position and the
  // selection ends, which do not read the clip.
  if (!seq || !events) return -1;
  // Starting at -1 lets an empty pattern, an unknown command and a negative position share one
  // answer below.
  int64_t tick = -1;
  switch (command) {
    case lcFirstEvent:
      // Event times count from the clip's start: a clip at 1920 whose first event is at 240 gives
      // 2160.
      if (events->Count() > 0) tick = clip->GetStart() + events->GetEvent(0)->Time;
      break;
    case lcLastEvent:
      if (events->Count() > 0) tick = clip->GetStart() + events->LastStartTime;  // note-offs do not count
      break;
    case lcSongPosition: tick = seq->SongPosition(); break;
    case lcSelStart: tick = seq->LoopStart; break;
    case lcSelEnd: tick = seq->LoopEnd; break;
    default: break;
  }
  if (tick < 0) return -1;
  return static_cast<int32_t>(std::min<int64_t>(tick, INT32_MAX));
}

// ---- controls: table, layout and enabling ---------------------------------------------

// Key record, the locate buttons and select whole clip have no caption: the window draws their symbols.
const std::array<TControlInfo, tcCount>& ControlTable() {
  // Rows must stay in the order of TControl, because ControlInfo uses the enum value as the
  // subscript.
  static const std::array<TControlInfo, tcCount> table = {{
      {tcKeyRecord, "Key Recording - Enter notes into piano roll using PC keyboard or MIDI keyboard", ""},
      {tcSnap, "Change resolution - The snap to or grid item width of note events.", "Snap"},
      {tcPrecision, "Controller precision - The gap between controllers when drawing lines.", "Cp"},
      {tcType, "Controller type", ""},
      {tcList, "List of known controllers for selected controller type.", ""},
      {tcPlugin, "Shows the tracks plugin editor if track is connected to a plugin", "~"},
      {tcSelStart, "Locate time of selection start", ""},
      {tcFirstEvent, "Locate time of first event in clip", ""},
      {tcSongPos, "Locate song position", ""},
      {tcLastEvent, "Locate time of last event in clip", ""},
      {tcSelEnd, "Locate time of selection end", ""},
      {tcSelectClip, "Select whole clip", ""},
      {tcControllerMap, "Edit Controller Map for tracks output destination or plugin", "CC"},
      {tcClipChooser, "Change current clip", "Clip"},
  }};
  return table;
}

const TControlInfo& ControlInfo(TControl c) {
  return ControlTable()[static_cast<size_t>(c >= 0 && c < tcCount ? c : tcKeyRecord)];
}

// Each left edge comes from the right edge of the control before it, so changing one width shifts
// all that follow. With a key button at 0 of width 24, Snap spans 24 to 64, precision 64 to 90,
// the type box starts at 95 and the list ends at 313.
std::array<TControlRect, tcCount> ArrangeControls(const TControlRect& key) {
  std::array<TControlRect, tcCount> r{};
  auto at = [&](TControl c) -> TControlRect& { return r[static_cast<size_t>(c)]; };
  auto button = [&](int32_t left, int32_t width) { return TControlRect{left, key.Top, width, key.Height}; };
  // The combo boxes are 4 pixels lower than the buttons but at least 16: a height of 24 gives 20,
  // and 18 gives 16.
  const int32_t comboHeight = std::max(16, key.Height - 4);
  at(tcKeyRecord) = key;
  at(tcSnap) = button(key.Right(), 40);
  at(tcPrecision) = button(at(tcSnap).Right(), 26);
  at(tcType) = {at(tcPrecision).Right() + 5, 2, 80, comboHeight};
  at(tcList) = {at(tcType).Right() + 4, 2, 134, comboHeight};
  int32_t x = at(tcList).Right();
  const std::pair<TControl, int32_t> spaced[] = {{tcPlugin, 22},   {tcSelStart, 22},  {tcFirstEvent, 20},
                                                 {tcSongPos, 20},  {tcLastEvent, 20}, {tcSelEnd, 22},
                                                 {tcSelectClip, 24}, {tcControllerMap, 24}};
  // The order of this list is the order on screen, with 2 pixels before each button. Continuing
  // from 313, the plugin button spans 315 to 337 and the next one starts at 339.
  for (const auto& [c, w] : spaced) {
    at(c) = button(x + 2, w);
    x = at(c).Right();
  }
  at(tcClipChooser) = button(at(tcControllerMap).Right(), 36);
  return r;
}

bool ControlEnabled(TControl c, bool hasClip) { return c == tcKeyRecord || c == tcPrecision || hasClip; }

}  // namespace notebar
