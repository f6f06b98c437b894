/*
 * Edits clips in place across the arrangement's folder tree. A command that changes clips enters
 * the edit guard, walks the tracks through ForEachTrack or works on one clip, and records the
 * change in a TUndoOnce step that Finish keeps. The arithmetic rests on three clip values:
 * PatternStart is the song tick of the pattern's tick 0, StartOffset is how far into the pattern
 * the visible window begins, and Duration is the window's length, with 0 for none set. A clip's
 * start is therefore PatternStart plus StartOffset. Several clips can share one pattern, so
 * trimming or merging into it reaches the others too.
 */
#include "arrangement/ClipOperations.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/UiServices.h"
#include "arrangement/ArrangerDialogs.h"
#include "arrangement/EditGuard.h"
#include "song/Pattern.h"
#include "song/SequencerList.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackClipList.h"
#include "song/TrackObject.h"

namespace {

// Goes depth first in child order. A folder is not passed to visit itself, only the tracks below
// it, and empty slots are skipped.
void Walk(TTrackFolder& folder, const std::function<void(TSequencerTrackBase&)>& visit) {
  for (int i = 0; i < folder.Children.Count(); ++i) {
    TTrackObject* node = folder.GetChild(i);
    if (!node) continue;
    if (node->IsFolder())
      Walk(*static_cast<TTrackFolder*>(node), visit);
    else if (node->IsSequencerTrack())
      visit(*static_cast<TSequencerTrackBase*>(node));
  }
}

bool IsAudioClip(const TTrackClip& c) { return c.Pattern && c.Pattern->IsAudioPattern(); }

int64_t ClipEnd(const TTrackClip& c) { return c.GetEndTime(); }

// Audio plays only on an audio channel's track, MIDI only elsewhere.
bool TrackPlays(const TSequencerTrackBase& track, bool audio) {
  // A track that is not a TSequencerTrack gives null here and so counts as one that plays MIDI.
  const auto* t = dynamic_cast<const TSequencerTrack*>(&track);
  return (t && t->IsAudioChannelTrack()) == audio;
}

// The "Link Clips..." dialog as a record, when no dialog is installed.
bool AskLinkOptions(const TTrackClip& linkTo, TLinkClipsOptions& o) {
  TLinkClipsFields f;
  f.LinkTo = linkTo.Pattern ? linkTo.Pattern->GetName() : std::string();
  if (!Ui().Ask(f)) return false;
  o.DuplicateStartOffsets = f.SameOffsets;
  o.DuplicateDurations = f.SameDurations;
  o.IgnoreIfLinked = f.IgnoreLinked;
  return true;
}

// Leaves value untouched unless the whole text is a number: "12x" stops after two of three
// characters and is refused, and an empty or too large text makes stol throw, which also ends in
// false.
bool AskInt(const std::string& caption, const std::string& prompt, int32_t& value) {
  std::string text = std::to_string(value);
  if (!Ui().InputQuery(caption, prompt, text)) return false;
  try {
    size_t used = 0;
    long v = std::stol(text, &used);
    if (used != text.size()) return false;
    value = static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// Needs a clip with a pattern. All ranges are in pattern ticks, so the shift must come last. With
// StartOffset 480, a window of 960 and a last event at 1920, it deletes 1440 to 1920, then 0 to
// 480, and moves the rest back by 480.
void TrimPatternToClip(TTrackClip& c) {
  TPattern& p = *c.Pattern;
  TUpdateBracket<TPattern> update(p);
  if (c.Duration != 0) {
    int64_t a = c.StartOffset + (ClipEnd(c) - c.GetStart()), b = p.LastStartTime;
    if (a > b) std::swap(a, b);
    p.DeleteTimeRange(static_cast<int32_t>(a), static_cast<int32_t>(b));
  }
  if (c.StartOffset > 0) p.DeleteTimeRange(0, c.StartOffset);
  p.ShiftTimes(-c.StartOffset);
}

void TClipOperations::ForEachTrack(const std::function<void(TSequencerTrackBase&)>& visit) { Walk(Root_, visit); }

// The new clip gets its own id but the source's pattern, by id when the source holds no pattern
// object. Offset and duration are left to shape, and clip.Track must not be null.
TTrackClip* TClipOperations::NewClipLike(TTrackClip& clip, const std::function<void(TTrackClip&)>& shape) {
  auto* c = new TTrackClip(clip.Track);
  c->ClipId = Root_.NewClipId();
  clip.Track->Clips().Add(c);
  TUpdateBracket<TTrackClip> update(*c);
  if (clip.Pattern)
    c->SetPattern(clip.Pattern);
  else
    c->SetPatternById(clip.PatternId);
  c->SetPatternStart(clip.PatternStart);
  shape(*c);
  return c;
}

void TClipOperations::RemoveClipOffsets() {
  TEditScope edit(Guard_);
  if (!edit) return;
  std::vector<int32_t> done;
  // Declared after the edit scope and so destroyed before it: a rollback after an exception still
  // runs inside the open edit.
  TUndoOnce undo(Guard_, "Remove Offsets", ukRemoveOffsets);
  ForEachTrack([&](TSequencerTrackBase& track) {
    TUpdateBracket<TSequencerTrackBase> trackUpdate(track);
    TTrackClipList& clips = track.Clips();
    TUpdateBracket<TTrackClipList> clipsUpdate(clips);
    for (int i = 0; i < clips.Count(); ++i) {
      TTrackClip* c = clips.GetClip(i);
      if (!c || !c->Selected || !c->Pattern || IsAudioClip(*c) || (c->StartOffset == 0 && c->Duration == 0)) continue;
      // The snapshot must be taken before the first change. Later calls find the step open and do
      // nothing.
      undo.Open();
      TUpdateBracket<TTrackClip> clipUpdate(*c);
      // A pattern shared by several selected clips is trimmed once, by the window of the first one
      // met. A second pass would cut and shift events that have already moved.
      if (std::find(done.begin(), done.end(), c->PatternId) == done.end()) {
        done.push_back(c->PatternId);
        TrimPatternToClip(*c);
      }
      // Must follow the trim, which reads the old offset, and precede clearing the offset, which
      // GetStart depends on. A clip with PatternStart 1000 and offset 480 ends up with
      // PatternStart 1480 and offset 0, so it still starts at 1480.
      c->SetPatternStart(c->GetStart());
      c->SetStartOffset(0);
      c->SetDuration(0);
    }
  });
  if (!undo.IsOpen())
    ShowInfoMessage("No clips with offsets in selection.");
  else
    undo.Finish();
}

// Folds the chosen clips of a track into the first one. That is firstGiven or else the first match
// in list order, where a match is a marked clip after a paste and a selected one otherwise. Audio
// clips and clips without a pattern are passed over.
void TClipOperations::MergeSelectedClips(bool withUndo, bool justPasted, bool intoNewPattern, TTrackClip* firstGiven) {
  TEditScope edit(Guard_);
  if (!edit) return;
  TUndoOnce undo(Guard_, "Merge Clips", ukMergeClips);
  ForEachTrack([&](TSequencerTrackBase& track) {
    TUpdateBracket<TSequencerTrackBase> trackUpdate(track);
    TTrackClipList& clips = track.Clips();
    TUpdateBracket<TTrackClipList> clipsUpdate(clips);
    TTrackClip* first = firstGiven;
    TPattern* target = nullptr;
    bool merged = false, firstRewritten = false;
    for (int i = 0; i < clips.Count(); ++i) {
      TTrackClip* c = clips.GetClip(i);
      if (!c || !(justPasted ? c->Marked : c->Selected) || !c->Pattern || IsAudioClip(*c)) continue;
      if (!first) {
        first = c;
        continue;
      }
      if (c == first) continue;
      if (withUndo) undo.Open();
      if (!target) target = intoNewPattern ? Patterns_.NewPattern(-1) : first->Pattern;
      {
        TUpdateBracket<TPattern> targetUpdate(*target);
        // A new pattern starts empty, so the first clip's own visible events are copied in before
        // those of the clip being merged.
        if (intoNewPattern && target->Count() == 0) {
          for (int k = 0; k < first->Pattern->Count(); ++k) {
            const TEventRecord* e = first->Pattern->GetEvent(k);
            int64_t songTime = e->Time + first->PatternStart;
            if (songTime < first->GetStart() || songTime >= ClipEnd(*first)) continue;
            TEventRecord* n = CloneEvent(*e);
            n->Time = static_cast<int32_t>(e->Time + first->PatternStart - first->GetStart());
            target->Add(n);
          }
        }
        for (int k = 0; k < c->Pattern->Count(); ++k) {
          const TEventRecord* e = c->Pattern->GetEvent(k);
          int64_t songTime = e->Time + c->PatternStart;
          // Only events inside the clip's window are taken; the end is exclusive, so an event
          // exactly on it is left out.
          if (songTime < c->GetStart() || songTime >= ClipEnd(*c)) continue;
          TEventRecord* n = CloneEvent(*e);
          // Rebases the event to the first clip's start: tick 100 of a pattern placed at 1920
          // becomes 1060 when the first clip starts at 960.
          n->Time = static_cast<int32_t>(e->Time + c->PatternStart - first->GetStart());
          target->Add(n);
        }
        target->Sort();
        target->NotesChanged();
      }
      merged = true;
      // Done once, and only after the copying above, which still needs the first clip's old window
      // and pattern.
      if (target->Count() > 0 && !firstRewritten) {
        firstRewritten = true;
        TUpdateBracket<TTrackClip> firstUpdate(*first);
        int64_t start = first->GetStart();
        first->SetStartOffset(0);
        first->SetPatternStart(start);
        first->SetDuration(0);
        if (target != first->Pattern) first->SetPattern(target);
      }
      // The slot is emptied instead of removed so that the loop index stays valid; PackNil closes
      // the gaps after the loop.
      clips.SetClip(i, nullptr);
      delete c;
    }
    if (!merged && intoNewPattern && target) {
      Patterns_.Remove(target);
      delete target;
    }
    clips.PackNil();
  });
  if (undo.IsOpen())
    undo.Finish();
  else if (!justPasted)
    ShowInfoMessage("No clips selected for merging. Select two or more clips per track where clips must be merged");
}

void TClipOperations::UnlinkClips() {
  TEditScope edit(Guard_);
  if (!edit) return;
  TUndoOnce undo(Guard_, "Unlink Clips", ukUnlinkClips);
  // Opened before it is known whether a linked clip is selected. If none is, Finish is not called
  // and the step is dropped on return.
  undo.Open();
  bool asked = false, adjusted = false, any = false;
  ForEachTrack([&](TSequencerTrackBase& track) {
    TTrackClipList& clips = track.Clips();
    for (int i = 0; i < clips.Count(); ++i) {
      TTrackClip* c = clips.GetClip(i);
      if (!c || !c->Selected || !c->IsLinked()) continue;
      // Asked at the first linked clip only; the answer then holds for the rest of the selection.
      if (!asked) {
        asked = true;
        adjusted = ConfirmYesNo("Unlink with adjusted times?");
      }
      c->Unlink(adjusted);
      any = true;
    }
  });
  if (any) undo.Finish();
}

void TClipOperations::SetLinkToClip() {
  if (!ClickedClip) return;
  // The id is kept, not the pointer, so a clip deleted in the meantime is simply not found by
  // LinkClips.
  LinkToClipId = ClickedClip->ClipId;
  ShowInfoMessage(
      "The clip is set as the link to clip. Select some other clips and execute the LINK command to link to this "
      "clip.");
}

void TClipOperations::LinkClips() {
  TTrackClip* linkTo = nullptr;
  if (LinkToClipId >= 1)
    ForEachTrack([&](TSequencerTrackBase& track) {
      if (!linkTo) linkTo = track.Clips().FindById(LinkToClipId);
    });
  // No remembered clip, or one that no longer exists: this call only records the clicked clip, and
  // the next one does the linking.
  if (!linkTo) {
    LinkToClipId = ClickedClip ? ClickedClip->ClipId : -1;
    ShowInfoMessage(
        "The clip is selected as the 'LINK TO' clip. Select some clips and repeat the command to link those clips to "
        "the current clip...\r\n\r\nHINT: This is always a two step process. First select the link to clip, then "
        "repeat the command and all clips in the selection are linked to it.");
    return;
  }
  TLinkClipsOptions options;
  // Asked before the edit begins, so the clock is not held while the dialog is open.
  const bool ok = LinkDialog ? LinkDialog(*linkTo, options) : AskLinkOptions(*linkTo, options);
  if (!ok) return;
  const bool audio = IsAudioClip(*linkTo);
  TEditScope edit(Guard_);
  if (!edit) return;
  TUndoOnce undo(Guard_, "Link Clips", ukLinkClips);
  ForEachTrack([&](TSequencerTrackBase& track) {
    if (!TrackPlays(track, audio)) return;  // its clips are not linked
    TTrackClipList& clips = track.Clips();
    for (int i = 0; i < clips.Count(); ++i) {
      TTrackClip* c = clips.GetClip(i);
      if (!c || c == linkTo || !c->Selected) continue;
      if (options.IgnoreIfLinked && c->PatternId == linkTo->PatternId) continue;
      undo.Open();
      int64_t s = c->GetStart();
      TUpdateBracket<TTrackClip> clipUpdate(*c);
      if (linkTo->Pattern)
        c->SetPattern(linkTo->Pattern);
      else
        c->SetPatternById(linkTo->PatternId);
      if (options.DuplicateStartOffsets) {
        // Keeps the clip's start where it was: with a start of 1920 and a copied offset of 480,
        // PatternStart becomes 1440.
        c->SetPatternStart(s - linkTo->StartOffset);
        c->SetStartOffset(linkTo->StartOffset);
      }
      if (options.DuplicateDurations) c->SetDuration(linkTo->Duration);
    }
    clips.PackNil();
  });
  if (!undo.IsOpen())
    ShowInfoMessage("No clips selected for linking. Select one or more clips");
  else
    undo.Finish();
}

void TClipOperations::SplitClip(TTrackClip* clip, int64_t t) {
  // The cut must fall strictly inside the clip, otherwise one half would be empty.
  if (!clip || !clip->Track || t <= clip->GetStart() || t >= ClipEnd(*clip)) return;
  TUndoOnce undo(Guard_, "Split Clip", ukSplitClip);
  undo.Open();
  TEditScope edit(Guard_);
  if (!edit) return;
  {
    const int64_t end = ClipEnd(*clip), start = clip->GetStart();
    // The right half is made before the left is shortened, because its shape reads the old
    // Duration. A clip at 1000 lasting 960, cut at 1400, gives a right half with offset 400 and
    // duration 560 and a left half of 400. The right half keeps PatternStart, so its notes stay at
    // their song ticks.
    NewClipLike(*clip, [&](TTrackClip& right) {
      right.SetStartOffset(static_cast<int32_t>(t - clip->PatternStart));
      right.SetDuration(clip->Duration != 0 ? static_cast<int32_t>(end - t) : 0);
    });
    clip->SetDuration(static_cast<int32_t>(t - start));
  }
  undo.Finish();
}

void TClipOperations::AutoChop(TTrackClip* clip) {
  if (!clip || !clip->Track) return;
  TChopOptions o;
  o.StepLength = 0;
  o.From = static_cast<int32_t>(clip->GetStart());
  o.To = static_cast<int32_t>(ClipEnd(*clip));
  bool ok = ChopDialog ? ChopDialog(*clip, o)
                       : AskInt("Chop", "Step Length", o.StepLength) && AskInt("Chop", "From", o.From) &&
                             AskInt("Chop", "Chop To Time", o.To);
  if (!ok) return;
  // Also keeps the loop below finite, since it advances by twice the step length.
  if (o.StepLength < 1) {
    ShowErrorMessage("The step length must be at least one tick.");
    return;
  }
  TUndoOnce undo(Guard_, "Auto Chop", ukAutoChop);
  undo.Open();
  TEditScope edit(Guard_);
  if (!edit) return;
  {
    const int64_t b = o.StepLength;
    TTrackClip* prev = clip;
    for (int64_t t = o.From; t < o.To; t += 2 * b) {
      // While the shape runs, prev is still the preceding piece, as it is assigned only after
      // NewClipLike returns. With a step of 240 and a clip offset of 0 the offsets run 480, 960,
      // 1440.
      prev = NewClipLike(*clip, [&](TTrackClip& piece) {
        piece.SetStartOffset(static_cast<int32_t>(prev->StartOffset + 2 * b));
        piece.SetDuration(static_cast<int32_t>(b / 2));
      });
    }
    clip->SetDuration(static_cast<int32_t>(b / 2));
  }
  undo.Finish();
}

void TClipOperations::SnapClipStart(int32_t grid) {
  TTrackClip* c = ClickedClip;
  if (!c) return;
  TEditScope edit(Guard_);
  if (!edit) return;
  auto snap = [&](int64_t t) -> int64_t {
    if (SnapTime) return SnapTime(t, grid);
    if (grid < 2) return t;
    // Rounds to the nearest grid line, halves away from zero. Division truncates toward zero,
    // hence the sign test: with a grid of 480, 700 gives 480, 720 gives 960 and -300 gives -480.
    int64_t q = (t >= 0 ? t + grid / 2 : t - grid / 2) / grid;
    return q * grid;
  };
  TUndoOnce undo(Guard_, "Snap Clip Start", ukSnapClipStart);
  undo.Open();
  {
    TUpdateBracket<TTrackClip> clipUpdate(*c);
    // Without an offset the whole pattern moves. With one, the notes stay in place and only the
    // window's start moves.
    if (c->StartOffset < 1) {
      c->SetPatternStart(snap(c->PatternStart));
    } else {
      int64_t s = snap(c->GetStart());
      // The snapped start lies before the pattern, which would need a negative offset, so the
      // pattern is moved there instead. PatternStart 1000 with offset 100 on a grid of 480 snaps
      // to 960 with offset 0.
      if (s < c->PatternStart) {
        c->SetPatternStart(s);
        c->SetStartOffset(0);
      } else {
        c->SetStartOffset(static_cast<int32_t>(s - c->PatternStart));
      }
    }
  }
  undo.Finish();
}
