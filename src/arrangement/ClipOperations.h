#pragma once
// Commands of the arrangement that change clips as a whole: remove offsets,
// merge, link and unlink, split, auto chop and snap a clip's start. Each runs
// inside the edit guard and leaves at most one undo step; the track master
// owns one of these and forwards its commands.

#include <cstdint>
#include <functional>

class TTrackFolder;
class TTrackClip;
class TPatternList;
class TEditGuard;
class TSequencerTrackBase;

struct TLinkClipsOptions {
  bool DuplicateStartOffsets = false;
  bool DuplicateDurations = false;
  bool IgnoreIfLinked = false;
};

struct TChopOptions {
  int32_t StepLength = 0;
  int32_t From = 0;
  int32_t To = 0;
};

// Cuts a clip's pattern down to the clip's visible window and moves it to
// start there (removing offsets, pasting without offsets).
void TrimPatternToClip(TTrackClip& clip);

class TClipOperations {
 public:
  TClipOperations(TTrackFolder& root, TPatternList& patterns, TEditGuard& guard)
      : Root_(root), Patterns_(patterns), Guard_(guard) {}

  int32_t LinkToClipId = -1;
  TTrackClip* ClickedClip = nullptr;
  // The "Link Clips..." and "Chop" dialogs; false = cancelled. Defaults ask
  // through the UI services.
  std::function<bool(TTrackClip& linkTo, TLinkClipsOptions& options)> LinkDialog;
  std::function<bool(TTrackClip& clip, TChopOptions& options)> ChopDialog;
  // Grid of a snap menu tag in ticks (bars and beats resolved by the caller).
  std::function<int64_t(int64_t tick, int32_t grid)> SnapTime;

  void RemoveClipOffsets();
  void MergeSelectedClips(bool withUndo, bool justPasted, bool intoNewPattern, TTrackClip* first);
  void UnlinkClips();
  void SetLinkToClip();
  void LinkClips();
  void SplitClip(TTrackClip* clip, int64_t time);
  void AutoChop(TTrackClip* clip);
  void SnapClipStart(int32_t grid);

 private:
  void ForEachTrack(const std::function<void(TSequencerTrackBase&)>& visit);
  // A new clip on clip's track with its pattern and position, shaped inside one update.
  TTrackClip* NewClipLike(TTrackClip& clip, const std::function<void(TTrackClip&)>& shape);
  TTrackFolder& Root_;
  TPatternList& Patterns_;
  TEditGuard& Guard_;
};
