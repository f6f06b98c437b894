/*
 * Turns the top note, row height and control size into row edges, key rectangles and the pitch
 * under a pixel, and picks the texts and fonts for the rows. These are plain calculations that
 * keep nothing between calls. Two things do hold state: TLegendAudition remembers the key a press
 * sounded until the release, and g_names points at the names provider in use. RowLookFor asks that
 * provider when it chooses between keyboard, note names and note numbers.
 */
#include "views/NotationLegendModel.h"

#include <algorithm>
#include <cmath>

#include "base/MidiStatus.h"
#include "song/EventRecord.h"
#include "song/MidiHelpers.h"
#include "song/RackLinks.h"
#include "song/SequencerTrack.h"
#include "ui/xsMusic.h"

namespace legend {

namespace {
// Round half to even, as the note area rounds.
int32_t RoundEven(double v) {
  if (!std::isfinite(v)) return 0;
  // Clamped before the cast, since converting a double beyond the int32 range is undefined.
  v = std::clamp(v, -1.0e9, 1.0e9);
  return static_cast<int32_t>(std::nearbyint(v));
}
}  // namespace

// % keeps the sign of the dividend, so the second step lifts negatives: -1 gives -1, then 11,
// which is a B.
int32_t PitchClass(int32_t note) { return ((note % 12) + 12) % 12; }

bool IsBlackKey(int32_t note) {
  switch (PitchClass(note)) {
    case 1: case 3: case 6: case 8: case 10: return true;
    default: return false;
  }
}

TKeyRowKind KeyRowKind(int32_t note) {
  if (IsBlackKey(note)) return TKeyRowKind::Black;
  switch (PitchClass(note)) {
    case 4: return TKeyRowKind::E;
    case 11: return TKeyRowKind::B;
    default: return TKeyRowKind::Plain;
  }
}

// On a B row note + 1 is a multiple of 12, so the division is exact even below 0: 59 gives C5 and
// -13 gives C-1.
std::string OctaveLabel(int32_t note) { return "C" + std::to_string((note + 1) / 12); }

int32_t TLegendGeometry::BottomNote() const {
  const double h = RowHeight > 0 ? RowHeight : 1.0;
  const double visible = Height / h;
  // With top note 127, height 84 and row height 8, 10.5 rows fit and 116.5 rounds to the even 116.
  return std::max(kBottomNote, RoundEven(TopNote - visible));
}

// Halves round up here, as the note area rounds its rows.
int32_t TLegendGeometry::RowTop(int32_t note) const {
  return static_cast<int32_t>(std::floor(std::clamp((TopNote - note) * RowHeight, -1.0e7, 1.0e7) + 0.5));
}

// The next row's top, so rows tile without gaps at fractional heights.
int32_t TLegendGeometry::RowBottom(int32_t note) const { return RowTop(note - 1); }

int32_t TLegendGeometry::PitchAtY(int32_t y) const {
  // The row drawn over the pixel: rows start at their rounded tops.
  const double h = RowHeight > 0 ? RowHeight : 1.0;
  // Tests the pixel's centre. At row height 7.5 row 1 starts at pixel 8: y 7 gives 7.5 / 7.5 = 1,
  // so row 0, and y 8 gives 1.13, rounded up to 2, so row 1.
  const double row = std::ceil(std::clamp((y + 0.5) / h, -1.0e6, 1.0e6)) - 1;
  return std::clamp(TopNote - static_cast<int32_t>(row), kBottomNote, kTopNote);
}

TRect TLegendGeometry::BlackKeyRect(int32_t note) const {
  if (RowHeight <= 5 || !IsBlackKey(note)) return {};
  const int32_t top = RowTop(note), bottom = RowBottom(note);
  const int32_t inset = (bottom - top) / 12;
  return {0, top + inset, Width * 3 / 4, bottom - inset};
}

TRect TLegendGeometry::MarkerRect(int32_t note) const {
  return {RoundEven(0.75 * Width), RowTop(note), Width, RowBottom(note)};
}

int32_t TopNoteOfRow(int32_t topRow) { return std::clamp(kTopNote - topRow, kBottomNote, kTopNote); }

TLegendFont LegendFontFor(double rowHeight) {
  const double half = rowHeight / 2;
  if (half <= 4) return {"Small Fonts", 7};
  if (half <= 8) return {"Ms Sans Serif", 8};
  return {"Arial", 9};
}

int32_t MarkedKey(bool hasNoteArea, int32_t pitchUnderMouse) {
  return hasNoteArea ? std::clamp(pitchUnderMouse, kBottomNote, kTopNote) : kDefaultMarkedKey;
}

int32_t TLegendAudition::Press(bool leftButton, int32_t pitch, bool hasTrack) {
  if (!leftButton || Key_ != kNoKey) return kNoKey;  // a second button never sounds another key
  // A refused pitch or a missing track stores kNoKey, so the matching release has nothing to
  // silence.
  Key_ = (hasTrack && pitch >= 0 && pitch <= 127) ? pitch : kNoKey;
  return Key_;
}

int32_t TLegendAudition::Release(bool leftButton, bool hasTrack) {
  if (!leftButton) return kNoKey;
  const int32_t key = Key_;
  // Cleared even when the track has gone, otherwise Press would refuse the next key.
  Key_ = kNoKey;
  return hasTrack ? key : kNoKey;
}

}  // namespace legend

// ---- track output names -----------------------------------------------------------

namespace {
TTrackOutputNames g_builtinNames;
TTrackOutputNames* g_names = &g_builtinNames;

std::vector<std::string> Numbered(int32_t count, std::string (*name)(int)) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(count));
  for (int32_t n = 0; n < count; ++n) out.push_back(std::to_string(n) + "=" + name(n));
  return out;
}
std::string NoteText(int n) { return NoteNumberToName(n); }
}  // namespace

TTrackOutputNames& TrackOutputNames() { return *g_names; }
// The pointer is kept, not owned: the caller must keep the object alive until another is
// installed.
void SetTrackOutputNames(TTrackOutputNames* names) { g_names = names ? names : &g_builtinNames; }

std::vector<std::string> TTrackOutputNames::NoteNames(TSequencerTrack& track) {
  TNameList list;
  if (track.TrackType == ttSynth && track.OutputCard) track.OutputCard->FillNoteNames(list);
  return list;
}

bool TTrackOutputNames::AudioTrackShowsKeyboard(TSequencerTrack& track) {
  (void)track;
  return false;
}

std::vector<std::string> TTrackOutputNames::KnownControllers(TSequencerTrack& track, int32_t eventType) {
  TNameList list;
  const bool card = track.TrackType == ttSynth && track.OutputCard;
  switch (eventType) {
    case midi::kControlChange:
      if (card) track.OutputCard->AppendControllerNames(eventType, list);
      // Also reached when a card is present but appended nothing. RPN and NRPN have no such
      // fallback and may stay empty.
      if (list.empty()) list = Numbered(128, ControllerName);
      break;
    case kEventRpn:
    case kEventNrpn:
      if (card) track.OutputCard->AppendControllerNames(eventType, list);
      break;
    case midi::kKeyPressure: list = Numbered(128, NoteText); break;
    case midi::kNoteOn: list = {"0=Velocity"}; break;
    case midi::kPitchBend: list = {"0=Pitchbend"}; break;
    case midi::kChannelPressure: list = {"0=ChanAft"}; break;
    default: break;  // program change: the bank is typed
  }
  return list;
}

legend::TRowLook RowLookFor(TSequencerTrack* track, bool hasEvents) {
  if (!track || !hasEvents) return legend::TRowLook::Keyboard;
  // Audio tracks are decided first, so NoteNames is not asked about them.
  if (track->IsAudioTrack())
    return TrackOutputNames().AudioTrackShowsKeyboard(*track) ? legend::TRowLook::Keyboard : legend::TRowLook::NoteNumbers;
  if (!TrackOutputNames().NoteNames(*track).empty()) return legend::TRowLook::NoteNames;
  return legend::TRowLook::Keyboard;
}
