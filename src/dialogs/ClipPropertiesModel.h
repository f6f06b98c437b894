#pragma once
// What the clip properties dialog shows and does, without widgets: the two
// sliders (visible length and start offset) move the clip at once, OK applies
// the typed values, Cancel puts the placement back as it was at opening.
// Typed and dragged values are held inside the pattern: the offset in
// 0..length - 1, the visible length in 0..length - offset (0 = all of it).

#include <cstdint>
#include <string>

class TTrackClip;

class TClipPropertiesModel {
 public:
  // Remembers the clip's placement for Cancel.
  explicit TClipPropertiesModel(TTrackClip& clip);

  TTrackClip& Clip() const { return Clip_; }
  bool HasPattern() const;
  // The sliders move nothing in a clip without a pattern or with an empty one.
  bool SlidersEnabled() const;
  int32_t PatternLength() const;

  // Visible-length slider: 1..pattern length; a clip showing it all stands at the end.
  int32_t LengthSliderMin() const { return 1; }
  int32_t LengthSliderMax() const;
  int32_t LengthSliderPosition() const;
  // Start-offset slider: 0..pattern length - visible length, 0 while the whole pattern shows.
  int32_t OffsetSliderMax() const;
  int32_t OffsetSliderPosition() const { return OffsetPos_; }

  // Slider moves: the clip changes at once.
  void LengthSliderMoved(int32_t position);
  void OffsetSliderMoved(int32_t position);

  // OK: the position (visible start, ticks) with the offset in force, then the typed
  // offset and length (texts; a bad text reads as 0), the name and the two flags.
  void Apply(int64_t positionTicks, const std::string& offsetText, const std::string& lengthText,
             const std::string& name, bool ownColours, bool showName);
  // Cancel: placement, offset and length as at opening.
  void Restore();

  // The holds, for any pattern length (at least 1).
  static int32_t HeldOffset(int32_t offset, int32_t patternLength);
  static int32_t HeldLength(int32_t length, int32_t offset, int32_t patternLength);

 private:
  // Inside the track's and the clip's update: the clip recomputes once at the end.
  template <class F>
  void Update(F&& change);
  void MoveOffset(int32_t offset);

  TTrackClip& Clip_;
  int64_t SavedPatternStart_ = 0;
  int32_t SavedOffset_ = 0, SavedDuration_ = 0;
  int32_t OffsetPos_ = 0;
};
