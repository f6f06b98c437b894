/*
 * Edits a clip's placement live and can put it back. The constructor saves pattern start, offset
 * and duration; slider moves then change the clip directly, Apply writes the typed values, and
 * Restore returns to the saved ones. Changes to the clip go through Update, which brackets them in
 * the track's and the clip's update calls. A Duration of 0 or less means that the whole pattern
 * shows, and the slider ranges depend on that.
 */
#include "dialogs/ClipPropertiesModel.h"

#include <algorithm>

#include "song/Pattern.h"
#include "song/TrackClip.h"
#include "song/TrackObject.h"
#include "ui/TextFormatting.h"

namespace {

constexpr size_t kMaxNameBytes = 255;

// Strips control characters as well as spaces; the unsigned compare keeps UTF-8 bytes from 0x80
// up.
std::string Trimmed(const std::string& s) {
  const auto blank = [](unsigned char c) { return c <= ' '; };
  size_t a = 0, b = s.size();
  while (a < b && blank(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && blank(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// At most 255 bytes, never half a UTF-8 character.
std::string CutName(std::string s) {
  if (s.size() <= kMaxNameBytes) return s;
  // s[n] is the first byte to be dropped. If it continues a character, n steps back to that
  // character's lead byte: a two-byte character at 254 and 255 is cut at 254.
  size_t n = kMaxNameBytes;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
  return s;
}

}  // namespace

TClipPropertiesModel::TClipPropertiesModel(TTrackClip& clip) : Clip_(clip) {
  SavedPatternStart_ = clip.PatternStart;
  SavedOffset_ = clip.StartOffset;
  SavedDuration_ = clip.Duration;
  // Only the slider position is clamped here; the clip keeps its own offset until something is
  // moved.
  OffsetPos_ = std::clamp(clip.StartOffset, 0, OffsetSliderMax());
}

bool TClipPropertiesModel::HasPattern() const { return Clip_.Pattern != nullptr; }

bool TClipPropertiesModel::SlidersEnabled() const { return Clip_.Pattern && Clip_.Pattern->Count() > 0; }

// At least 1, so that the length slider's range and the clamps built on it never have their bounds
// reversed.
int32_t TClipPropertiesModel::PatternLength() const { return std::max(Clip_.PatternLength, 1); }

int32_t TClipPropertiesModel::LengthSliderMax() const { return PatternLength(); }

int32_t TClipPropertiesModel::LengthSliderPosition() const {
  if (Clip_.Duration <= 0) return PatternLength();
  return std::clamp(Clip_.Duration, 1, PatternLength());
}

int32_t TClipPropertiesModel::OffsetSliderMax() const {
  // Showing the whole pattern leaves no room to hide its head.
  if (Clip_.Duration <= 0) return 0;
  // With a pattern of 1920 and 480 visible, up to 1440 can be hidden.
  return std::max(PatternLength() - std::min(Clip_.Duration, PatternLength()), 0);
}

int32_t TClipPropertiesModel::HeldOffset(int32_t offset, int32_t patternLength) {
  return std::clamp(offset, 0, std::max(patternLength - 1, 0));
}

int32_t TClipPropertiesModel::HeldLength(int32_t length, int32_t offset, int32_t patternLength) {
  return std::clamp(length, 0, std::max(patternLength - offset, 0));
}

template <class F>
void TClipPropertiesModel::Update(F&& change) {
  // Read once, so that the begin and end calls reach the same track; a clip may have none.
  TSequencerTrackBase* track = Clip_.Track;
  if (track) track->BeginUpdate();
  Clip_.BeginUpdate();
  change();
  Clip_.EndUpdate();
  if (track) track->EndUpdate();
}

// With a pattern of 1920 and an offset of 960, a length of 1440 leaves an offset range of 0..480,
// so the offset is pulled back to 480.
void TClipPropertiesModel::LengthSliderMoved(int32_t position) {
  if (!SlidersEnabled()) return;
  const int32_t length = std::clamp(position, LengthSliderMin(), LengthSliderMax());
  Update([&] { Clip_.SetDuration(length); });
  // The offset slider's end moved below the offset: the offset follows it there.
  if (Clip_.StartOffset > OffsetSliderMax()) MoveOffset(OffsetSliderMax());
  // The slider position can differ from the clip's offset, so it needs its own limit.
  OffsetPos_ = std::min(OffsetPos_, OffsetSliderMax());
}

void TClipPropertiesModel::OffsetSliderMoved(int32_t position) {
  if (!SlidersEnabled()) return;
  // Nothing to hide while the whole pattern shows.
  if (Clip_.Duration <= 0 || Clip_.Duration >= PatternLength()) return;
  MoveOffset(std::clamp(position, 0, OffsetSliderMax()));
}

// Moves pattern start and offset against each other: with a saved start of 3840, an offset of 480
// puts the pattern start at 3360.
void TClipPropertiesModel::MoveOffset(int32_t offset) {
  OffsetPos_ = offset;
  // The visible part starts where the pattern started at opening.
  Update([&] {
    Clip_.SetStartOffset(offset);
    Clip_.SetPatternStart(SavedPatternStart_ - offset);
  });
}

void TClipPropertiesModel::Apply(int64_t positionTicks, const std::string& offsetText, const std::string& lengthText,
                                 const std::string& name, bool ownColours, bool showName) {
  if (!Clip_.Pattern) return;
  const int32_t patternLength = PatternLength();
  const int32_t offset = HeldOffset(SafeStrToInt(offsetText), patternLength);
  // Needs the offset already held: in a pattern of 1920, offset 1900 leaves at most 20 for the
  // length.
  const int32_t length = HeldLength(SafeStrToInt(lengthText), offset, patternLength);
  Update([&] {
    // Has to come before SetStartOffset, because it subtracts the offset the clip still has.
    Clip_.SetPatternStart(positionTicks - Clip_.StartOffset);
    Clip_.SetStartOffset(offset);
    Clip_.SetDuration(length);
    Clip_.Pattern->SetName(CutName(Trimmed(name)));
    Clip_.Pattern->SetUseColours(ownColours);
    Clip_.Pattern->SetShowName(showName);
  });
}

void TClipPropertiesModel::Restore() {
  Update([&] {
    Clip_.SetPatternStart(SavedPatternStart_);
    Clip_.SetDuration(SavedDuration_);
    Clip_.SetStartOffset(SavedOffset_);
  });
  // Computed last, since the slider's range depends on the restored duration.
  OffsetPos_ = std::clamp(Clip_.StartOffset, 0, OffsetSliderMax());
}
