/*
 * Copies, cuts, deletes and pastes the selected clips of a song through one binary stream layout:
 * a header, pattern records, clip records, then optional tempo, meter/key and marker blocks.
 * CopyRangeToStream writes that layout and makes the cuts in the same pass, so a delete is a copy
 * into a scratch stream. PasteRange reads it back: patterns once, then the clip records and extra
 * blocks again for each repetition, with the shared state held in a TPasteRun. Writer and reader
 * must agree on the order and size of the fields. Changes to the song run inside an edit scope,
 * one undo step and update brackets, and the pattern list's bracket is closed before the undo step
 * is finished.
 */
#include "arrangement/SelectionClipboard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <memory>
#include <vector>

#include "arrangement/ClipOperations.h"
#include "arrangement/EditGuard.h"
#include "base/DataFolderTree.h"
#include "base/SafeFileWrite.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/Pattern.h"
#include "song/SequencerList.h"
#include "song/SongCommon.h"
#include "song/SongServices.h"
#include "song/TempoList.h"
#include "song/TrackClip.h"
#include "song/TrackClipList.h"
#include "song/TrackObject.h"
#include "song/xsStreamUtils.h"

namespace {

// Becomes the tail of the work file names, as in "seqClipboard3.03". With another value here, a
// clipboard file written under the old name is no longer found.
const char* kFileVersion = "3.03";

// Walks the folders depth first, so the result is in tree order. A track's index here plus 1 is
// the track number that the clip records and StartTrack count in; copy and paste both use this
// walk and so number the tracks alike.
void CollectTracks(TTrackFolder& folder, std::vector<TSequencerTrackBase*>& out) {
  for (int i = 0; i < folder.Children.Count(); ++i) {
    TTrackObject* node = folder.GetChild(i);
    if (!node) continue;
    if (node->IsFolder())
      CollectTracks(*static_cast<TTrackFolder*>(node), out);
    else if (node->IsSequencerTrack())
      out.push_back(static_cast<TSequencerTrackBase*>(node));
  }
}

// Where the clip's material ends: the clip's end or the pattern's, whichever comes first. A clip
// drawn longer than its pattern therefore counts as inside a range that covers just the pattern.
int64_t DataEnd(const TTrackClip& c) {
  return std::min<int64_t>(c.GetEndTime(), c.PatternStart + c.PatternLength);
}

// A pasted time as the song file can hold it: repetitions far along the time
// line stop at the song's end instead of wrapping to a negative time in the
// saved song.
int32_t PastePlace(int64_t position) {
  return static_cast<int32_t>(std::clamp<int64_t>(position, INT32_MIN, kMaxSongTick));
}

// Converts ticks between resolutions: 240 stored at 120 per quarter becomes 960 at 480. A stored
// resolution of 0 or less leaves the value as it is. The product is formed in double, so it can't
// overflow an integer before the clamp.
int32_t Scale(int64_t v, int32_t stored, int32_t current) {
  if (stored <= 0 || stored == current) return static_cast<int32_t>(v);
  // A damaged file's times may scale beyond the tick range: they stop at its ends.
  const double r = std::nearbyint(static_cast<double>(v) * current / stored);
  return static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

// Cuts events out of a pattern by predicate and frees them.
template <class P>
bool RemoveEvents(TPattern& p, P pred) {
  // Removed events leave a null in their slot, so the indexes stay valid during the loop; PackNil
  // closes the gaps afterwards. The pattern is told of a change only if something went.
  bool any = false;
  for (int i = 0; i < p.Count(); ++i) {
    TEventRecord* e = p.GetEvent(i);
    if (e && pred(*e)) {
      p.PutEvent(i, nullptr);
      FreeEvent(e);
      any = true;
    }
  }
  if (any) {
    p.PackNil();
    p.NotesChanged();
    p.Changed();
  }
  return any;
}

// Builds a path such as "/data/Work/seqClipboard3.03" from the root "/data". The program folder
// stands in when no data root is set; with neither, the path is relative to the current directory.
std::string WorkFile(const char* name) {
  std::string root = DataFolders().DataRoot;
  if (root.empty()) root = ProgramFolderFromEnvironment();
  if (!root.empty() && root.back() != '/') root += '/';
  return root + "Work/" + name + kFileVersion;
}

}  // namespace

// Admits the MIDI note-on (0x90) and note-off (0x80) types. The type is compared whole, so a value
// with channel bits in it would not match.
TClipboardFilter TClipboardFilter::NotesOnly() {
  TClipboardFilter f;
  f.Admits = [](const TEventRecord& e) { return e.EventType == 0x90 || e.EventType == 0x80; };
  return f;
}

TSelectionClipboard::TSelectionClipboard(TClipboardSong song)
    : ClipboardFile(WorkFile("seqClipboard")), DeleteTempFile(WorkFile("deltmp")), Song_(std::move(song)) {}

bool TSelectionClipboard::ClipboardExists() const { return ::access(ClipboardFile.c_str(), F_OK) == 0; }

// Rounds to the closer bar line; a time exactly midway goes to the later one. In a bar from 480 to
// 960, 719 gives 480 and 720 gives 960. Without a meter list, or with a bar of no length, the time
// comes back unchanged.
int64_t TSelectionClipboard::NearestBar(int64_t t) {
  if (!Song_.Meter) return t;
  TBarRecord r;
  Song_.Meter->GetBarAtTime(static_cast<int32_t>(std::max<int64_t>(t, 0)), r);
  if (r.NextBarStart <= r.BarStart) return t;
  return (t - r.BarStart < r.NextBarStart - t) ? r.BarStart : r.NextBarStart;
}

// Rounds up to a bar line: a time already on one stays, while 481 in a bar from 480 to 960 gives
// 960.
int64_t TSelectionClipboard::NextBar(int64_t t) {
  if (!Song_.Meter) return t;
  TBarRecord r;
  Song_.Meter->GetBarAtTime(static_cast<int32_t>(std::max<int64_t>(t, 0)), r);
  if (r.NextBarStart <= r.BarStart || t == r.BarStart) return t;
  return r.NextBarStart;
}

// Writes the selected clips and their patterns to the stream and, as the options ask, cuts them
// from the song on the way. Counts aren't known in advance, so each is written as 0 and filled in
// later by seeking back. Returns the number of bytes written. undo.Open() stands before each group
// of changes, so a plain copy never reaches it.
int64_t TSelectionClipboard::CopyRangeToStream(TStream& s, int32_t start, int32_t end,
                                               const TCopyRangeOptions& options) {
  const bool cutEvents = options.CutEvents, cutClipSections = options.CutClipSections,
             deleteSpace = options.DeleteSpace, withExtras = options.WithExtras;
  const TClipboardFilter* filter = options.Filter;
  const int64_t begin = s.GetPosition();
  const int32_t L = end - start;
  TUndoOnce undo(*Song_.Guard, options.Caption.empty() ? "Cut" : options.Caption, ukCut);
  WriteInt32(s, start);
  WriteInt32(s, end);
  WriteInt32(s, Song_.Tpqn ? Song_.Tpqn() : 120);
  // Holds the 1-based number of the first track with a selected clip. The 1 written here is a
  // placeholder until the clip section has been worked out.
  const int64_t firstTrackAt = s.GetPosition();
  WriteInt32(s, 1);
  const int64_t patternCountAt = s.GetPosition();
  WriteInt32(s, 0);

  std::vector<TSequencerTrackBase*> tracks;
  CollectTracks(*Song_.Root, tracks);
  // Closed before the step ends: the after-state must hold the rebuilt note-offs.
  std::optional<TUpdateBracket<TPatternList>> patternsUpdate(std::in_place, *Song_.Patterns);

  // Patterns, each once.
  std::vector<int32_t> written;
  int32_t n = 0;
  for (TSequencerTrackBase* track : tracks) {
    TTrackClipList& clips = track->Clips();
    for (int i = 0; i < clips.Count(); ++i) {
      TTrackClip* c = clips.GetClip(i);
      if (!c || !c->Selected || !c->Pattern) continue;
      // Clips may share a pattern, which is stored once; the clip records refer to it by id.
      if (std::find(written.begin(), written.end(), c->PatternId) != written.end()) continue;
      written.push_back(c->PatternId);
      TPattern& p = *c->Pattern;
      WriteInt32(s, c->PatternId);
      if (p.IsAudioPattern()) {
        auto& a = static_cast<TAudioPattern&>(p);
        WriteByte(s, 1);
        WriteInt32(s, a.AudioFileId);
        std::string path;
        if (TAudioPoolEntry* e = Song_.Pool ? Song_.Pool->WaveByID(a.AudioFileId) : nullptr) path = e->FileName;
        WriteAnsiStrToStream(s, path);
      } else {
        WriteByte(s, 0);
      }
      // The pattern's own chunk is written without events, because the events follow separately
      // behind their own count, where the filter can drop some. ReadPastedPattern switches
      // WithEvents off in the same way, and the pattern's own setting is put back afterwards.
      const bool withEvents = p.WithEvents;
      p.WithEvents = false;
      p.SaveToStream(s);
      p.WithEvents = withEvents;
      const int64_t countAt = s.GetPosition();
      WriteInt32(s, 0);
      int32_t k = 0;
      bool cutAny = false;
      for (int j = 0; j < p.Count(); ++j) {
        TEventRecord* e = p.GetEvent(j);
        // The filter decides both what is stored and what can be cut: an event it refuses is
        // neither written nor marked. Events outside the range are stored too, since the clip
        // record's offset and length limit what is heard.
        if (!e || (filter && filter->Admits && !filter->Admits(*e))) continue;
        WriteEvent(s, *e);
        ++k;
        // Event times count from the pattern's start, so the clip's PatternStart is added before
        // comparing with the range. Both ends of the range are included.
        int64_t songTime = e->Time + c->PatternStart;
        if (cutEvents && songTime >= start && songTime <= end) {
          e->Marked = true;
          cutAny = true;
        }
      }
      const int64_t after = s.GetPosition();
      s.SetPosition(countAt);
      WriteInt32(s, k);
      s.SetPosition(after);
      // The marked events are freed only after they have been written and the count is filled in.
      if (cutAny) {
        undo.Open();
        RemoveEvents(p, [](const TEventRecord& e) { return e.Marked; });
      }
      ++n;
    }
  }
  int64_t here = s.GetPosition();
  s.SetPosition(patternCountAt);
  WriteInt32(s, n);
  s.SetPosition(here);

  // Clips.
  int32_t firstTrack = 0;
  // Finds the first track with a selected clip. With selected clips on tracks 3 and 5, firstTrack
  // is 3 and the records carry the offsets 0 and 2, so a paste at track 2 fills tracks 2 and 4.
  for (size_t ti = 0; ti < tracks.size() && !firstTrack; ++ti)
    for (int i = 0; i < tracks[ti]->Clips().Count(); ++i) {
      TTrackClip* c = tracks[ti]->Clips().GetClip(i);
      if (c && c->Selected && c->Pattern) {
        firstTrack = static_cast<int32_t>(ti) + 1;
        break;
      }
    }
  const int64_t clipCountAt = s.GetPosition();
  WriteInt32(s, 0);
  int32_t m = 0;
  for (size_t ti = 0; ti < tracks.size(); ++ti) {
    TSequencerTrackBase& track = *tracks[ti];
    TTrackClipList& clips = track.Clips();
    // Read before the loop: right-hand parts added while cutting don't lengthen it. Removed clips
    // leave a null until PackNil, which keeps the indexes steady.
    const int count = clips.Count();
    bool removed = false;
    for (int i = 0; i < count; ++i) {
      TTrackClip* c = clips.GetClip(i);
      if (!c || !c->Selected || !c->Pattern) continue;
      // These are taken before any cut, because the setters below change what the getters return
      // while the record still needs the old extent.
      const int64_t cs = c->GetStart(), ce = c->GetEndTime(), de = DataEnd(*c), pos = c->PatternStart;
      int64_t off, len;
      WriteInt32(s, static_cast<int32_t>(ti) + 1 - firstTrack);
      WriteInt32(s, c->PatternId);
      WriteInt32(s, static_cast<int32_t>(pos));
      // The material lies wholly inside the range: the record takes the clip as it is, and a cut
      // removes the clip.
      if (cs >= start && de <= end) {
        off = c->StartOffset, len = c->Duration;
        if (cutClipSections) {
          undo.Open();
          clips.SetClip(i, nullptr);
          delete c;
          removed = true;
        }
      } else if (cs >= start) {
        // The clip starts in the range and runs past its end: the record gets the front, and the
        // clip keeps what lies behind the end. A Duration of 0 stays 0 instead of becoming a fixed
        // length.
        off = c->StartOffset, len = end - cs;
        if (cutClipSections) {
          undo.Open();
          TUpdateBracket<TTrackClip> clipUpdate(*c);
          c->SetStartOffset(static_cast<int32_t>(end - pos));
          if (c->Duration != 0) c->SetDuration(static_cast<int32_t>(ce - end));
        }
      } else if (de < end) {
        // The clip starts before the range and its material ends within it: the record gets the
        // tail, and the clip is shortened to end at the range's start.
        off = start - pos, len = ce - start;
        if (cutClipSections) {
          undo.Open();
          c->SetDuration(static_cast<int32_t>(start - cs));
        }
      } else {
        // The clip spans the range, so a cut leaves two clips on the same pattern. For the range
        // 480..960 and a clip from 240 to 1200 with PatternStart 240, the record gets offset 240
        // and length 480, the left part keeps 240 ticks, and the right part gets start offset 720
        // and duration 240.
        off = start - pos, len = end - start;
        if (cutClipSections) {
          undo.Open();
          auto* right = new TTrackClip(&track);
          right->ClipId = Song_.Root->NewClipId();
          clips.Add(right);
          {
            TUpdateBracket<TTrackClip> rightUpdate(*right);
            right->SetPattern(c->Pattern);
            right->SetPatternStart(pos);
            right->SetStartOffset(static_cast<int32_t>(end - pos));
            right->SetDuration(c->Duration != 0 ? static_cast<int32_t>(ce - end) : 0);
          }
          c->SetDuration(static_cast<int32_t>(start - cs));
        }
      }
      WriteInt32(s, static_cast<int32_t>(off));
      WriteInt32(s, static_cast<int32_t>(len));
      ++m;
    }
    if (removed) clips.PackNil();
  }
  here = s.GetPosition();
  s.SetPosition(clipCountAt);
  WriteInt32(s, m);
  s.SetPosition(firstTrackAt);
  WriteInt32(s, firstTrack ? firstTrack : 1);
  s.SetPosition(here);

  // Closes the gap by pulling later material L ticks earlier. Clips whose material ends before the
  // range stay put; the others fall into the cases below.
  if (deleteSpace && L > 0) {
    for (TSequencerTrackBase* track : tracks) {
      TTrackClipList& clips = track->Clips();
      for (int i = 0; i < clips.Count(); ++i) {
        TTrackClip* c = clips.GetClip(i);
        if (!c || !c->Pattern || DataEnd(*c) < start) continue;
        const int64_t cs = c->GetStart();
        undo.Open();
        TUpdateBracket<TTrackClip> clipUpdate(*c);
        if (cs >= end) {
          c->SetPatternStart(std::max<int64_t>(0, c->PatternStart - L));
        } else if (cs < start && DataEnd(*c) > end) {
          // The clip spans the range and stays in place; its events from the range's start on move
          // earlier inside the pattern. Changing Time directly can upset the order, so the pattern
          // is sorted before it reports the change.
          TPattern& p = *c->Pattern;
          for (void* e : p.Raw())
            if (e && static_cast<TEventRecord*>(e)->Time + c->PatternStart >= start)
              static_cast<TEventRecord*>(e)->Time = std::max(0, static_cast<TEventRecord*>(e)->Time - L);
          p.Sort();
          p.NotesChanged();
          p.Changed();
        } else if (cs >= start) {
          TPattern& p = *c->Pattern;
          // The clip starts inside the range, so the gap is closed in two moves: the events move
          // back by the part of the range behind the clip's start, the pattern by the part before
          // it. For the range 480..960 and a pattern and clip starting at 720, an event at song
          // time 960 has Time 240; it goes to 0, the pattern goes to 480, and the event sounds at
          // 480.
          const int32_t by = static_cast<int32_t>(end - cs);
          for (void* e : p.Raw())
            if (e && static_cast<TEventRecord*>(e)->Time + c->PatternStart >= cs)
              static_cast<TEventRecord*>(e)->Time = std::max(0, static_cast<TEventRecord*>(e)->Time - by);
          p.Sort();
          p.NotesChanged();
          p.Changed();
          c->SetPatternStart(c->PatternStart - (cs - start));
        }
      }
    }
  }

  // The optional blocks. Each is led by its tag, and PasteExtras looks for the tags in this same
  // order, so a block may be absent but must not change places. Each block is written before its
  // range is deleted, or the copy would miss what was cut.
  if (filter || withExtras) {
    if ((withExtras || (filter && filter->Tempo)) && Song_.Tempo) {
      WriteTag(s, "Tmpo");
      Song_.Tempo->WriteEventBlock(s, -1, start, end);
      if (cutEvents) {
        undo.Open();
        Song_.Tempo->DeleteTimeRange(start, end);
        if (deleteSpace) Song_.Tempo->ShiftTimesAfter(start, -L);
      }
    }
    if ((withExtras || (filter && filter->Meter)) && Song_.Meter) {
      WriteTag(s, "MtKy");
      Song_.Meter->SaveToStream(s, start, end);
      if (cutEvents) {
        undo.Open();
        DeleteMeterKeysInRange(start, end, *Song_.Meter);
        if (deleteSpace) MoveMeterKeys(end, INT32_MAX / 2, -L, *Song_.Meter);
      }
    }
    if ((withExtras || (filter && filter->Markers)) && Song_.Markers) {
      WriteTag(s, "MrKr");
      Song_.Markers->SaveToStream(s, start, end);
      if (cutEvents) {
        undo.Open();
        Song_.Markers->DeleteRange(start, end);
        if (deleteSpace) Song_.Markers->ShiftAfter(start, -L);
      }
    }
  }
  patternsUpdate.reset();
  undo.Finish();
  return s.GetPosition() - begin;
}

// Writes the selection to the clipboard file and, for a cut, runs the same range a second time
// with cutting switched on. The cut takes events out of the patterns and leaves the clips
// standing, as CutClipSections is not set. The selection's ends may come in either order.
void TSelectionClipboard::CopySelection(int32_t selStart, int32_t selEnd, int mode, bool cut) {
  TEditScope edit(*Song_.Guard);
  if (!edit) return;
  if (selStart > selEnd) std::swap(selStart, selEnd);
  // The options hold just a pointer to this filter, so it has to live until both passes are done.
  TClipboardFilter notes = TClipboardFilter::NotesOnly();
  TCopyRangeOptions copy;
  copy.Caption = "Copy";
  copy.Filter = mode == 2 || mode == 3 ? &notes : nullptr;
  TMemoryStream m;
  CopyRangeToStream(m, selStart, selEnd, copy);
  // The clipboard is on disk before anything is cut: a failed write loses nothing.
  std::string folder = ClipboardFile.substr(0, ClipboardFile.rfind('/') + 1);
  ::mkdir(folder.c_str(), 0755);
  WriteFileSafely(ClipboardFile, std::string_view(reinterpret_cast<const char*>(m.Bytes().data()), m.Bytes().size()));
  if (!cut) return;
  TCopyRangeOptions cutting = copy;
  cutting.CutEvents = true;
  cutting.Caption = "Cut";
  TMemoryStream scratch;  // the same bytes again; only the cut matters
  CopyRangeToStream(scratch, selStart, selEnd, cutting);
}

// Runs the copy pass for its cutting side effect. Each mode sets which parts go: events, clip
// sections or both, or with the notes filter just the note events. An unknown mode acts like
// kDeleteClips.
void TSelectionClipboard::DeleteSelection(int32_t selStart, int32_t selEnd, TDeleteMode mode) {
  TEditScope edit(*Song_.Guard);
  if (!edit) return;
  if (selStart > selEnd) std::swap(selStart, selEnd);
  // The scratch copy is never read back: keep it in memory.
  TMemoryStream scratch;
  TClipboardFilter notes = TClipboardFilter::NotesOnly();
  TCopyRangeOptions o;
  o.Caption = "Delete";
  switch (mode) {
    case kDeleteEvents: o.CutEvents = true; break;
    case kDeleteEventsAndClips: o.CutEvents = o.CutClipSections = true; break;
    case kDeleteNotes:
      o.CutEvents = true;
      o.Caption = "Delete Notes";
      o.Filter = &notes;
      break;
    case kDeleteClips:
    default: o.CutClipSections = true; break;
  }
  CopyRangeToStream(scratch, selStart, selEnd, o);
}

// False when there is no clipboard file or the edit scope is refused. The whole file is read into
// memory before PasteRange touches the song.
bool TSelectionClipboard::PasteFromClipboard(const TPasteOptions& options) {
  if (!ClipboardExists()) return false;
  TEditScope edit(*Song_.Guard);
  if (!edit) return false;
  TFileStream f(ClipboardFile, TFileMode::OpenRead);
  std::vector<uint8_t> bytes(static_cast<size_t>(f.GetSize()));
  f.ReadBuffer(bytes.data(), bytes.size());
  TMemoryStream m(std::move(bytes));
  PasteRange(m, options);
  return true;
}

// What one paste reads from the clipboard and works out before it places anything.
struct TSelectionClipboard::TPasteRun {
  TPasteOptions O;
  std::vector<TSequencerTrackBase*> Tracks;
  int32_t Start = 0, End = 0;  // the copied range, in the song's ticks
  int32_t Stored = 0;          // the clipboard's ticks per quarter
  int32_t Current = 0;         // the song's
  int64_t Length = 0;
  int32_t Repetitions = 1;
  int64_t RegionStart = 0, RegionEnd = 0;
  std::map<int32_t, int32_t> IdMap;  // clipboard pattern id -> the new pattern's
  // One flag per track, kept across the repetitions: the region spans all of them, so clearing it
  // again would delete clips that an earlier repetition pasted. The three flags for tempo, meter
  // and markers serve the same end.
  std::vector<bool> Cleared;         // tracks whose region an overwrite has cleared
  // Repetitions and clips can share a pattern; listing it here keeps it from being trimmed a
  // second time.
  std::vector<int32_t> Trimmed;      // patterns cut to their clip already
  bool TempoCleared = false, MeterCleared = false, MarkersCleared = false;
  // Points at the undo step in PasteRange's frame, and is set before the first helper that opens
  // it.
  TUndoOnce* Undo = nullptr;

  bool Rescaled() const { return Stored > 0 && Stored != Current; }
};

namespace {

void ClearClipMarks(const std::vector<TSequencerTrackBase*>& tracks) {
  for (TSequencerTrackBase* t : tracks)
    for (int i = 0; i < t->Clips().Count(); ++i)
      if (TTrackClip* c = t->Clips().GetClip(i)) c->Marked = 0;
}

}  // namespace

// Where the repetition after the one at pos begins.
int64_t TSelectionClipboard::NextPastePosition(const TPasteRun& r, int64_t pos) {
  const TPasteOptions& o = r.O;
  switch (o.RepeatType) {
    case kPasteSnapToNearest:
      // Takes the multiple of Spacing nearest to the end of this repetition: with Spacing 480, pos
      // 0 and length 500 the next one starts at 480. A Spacing of 0 is answered first, as it would
      // divide by zero.
      return o.Spacing == 0 ? 0
                            : static_cast<int64_t>(o.Spacing) * std::llrint(static_cast<double>(pos + r.Length) / o.Spacing);
    case kPasteFixedSpacing: return pos + o.Spacing;
    case kPasteNearestBar: return NearestBar(pos + r.Length);
    case kPasteNearestBarWithOffset:
    // The second term is the lead, the distance from the copied start to its nearest bar line, and
    // keeps the material's place against the bar. With bars of 480, a copied start of 420, pos 420
    // and length 480: NearestBar(900) is 960, less 60 gives 900.
    case kPasteLogical: return NearestBar(pos + r.Length) - (NearestBar(r.Start) - r.Start);
    case kPasteLogicalToNextBar: return NextBar(pos + r.Length) - (NearestBar(r.Start) - r.Start);
    default: return pos + o.Spacing;
  }
}

// The span the repetitions cover, from the first one's start.
void TSelectionClipboard::PlacePasteRegion(TPasteRun& r) {
  const TPasteOptions& o = r.O;
  r.RegionStart = o.To;
  if (o.RepeatType == kPasteLogical || o.RepeatType == kPasteLogicalToNextBar) {
    // Material from a bar's second half keeps its place before the bar line;
    // near the song's start that place lies before 0: take the bar after.
    const int64_t lead = NearestBar(r.Start) - r.Start;
    // The lead is negative when the copied start lies just behind a bar line; subtracting it then
    // puts the paste the same distance behind the target bar.
    int64_t bar = NearestBar(o.To);
    r.RegionStart = bar - lead;
    if (r.RegionStart < 0 && Song_.Meter) {
      // Far from the start (a clip far into the song): go to the bar line at
      // the lead at once instead of walking there a bar at a time.
      TBarRecord b;
      Song_.Meter->GetBarAtTime(static_cast<int32_t>(std::clamp<int64_t>(lead, 0, kMaxSongTick)), b);
      if (b.TicksPerBar > 0 && b.BarStart > bar) {
        bar = b.BarStart;
        r.RegionStart = bar - lead;
      }
    }
    // Steps on bar by bar until the start is no longer negative. With bars of 480, a lead of 60
    // and a target at 0, the start is first -60, then 480 - 60 = 420. The loop also ends when the
    // meter offers no later bar.
    while (r.RegionStart < 0 && Song_.Meter) {
      TBarRecord b;
      Song_.Meter->GetBarAtTime(static_cast<int32_t>(std::clamp<int64_t>(bar, 0, INT32_MAX)), b);
      if (b.NextBarStart <= bar) break;
      bar = b.NextBarStart;
      r.RegionStart = bar - lead;
    }
  }
  // Steps through the same positions the paste will use, then adds the last repetition's length.
  // From 0 with length 480, a fixed spacing of 960 and three repetitions: 0, 960, 1920, so the
  // region ends at 2400. The gaps between repetitions belong to it.
  r.RegionEnd = r.RegionStart;
  for (int32_t k = 0; k + 1 < r.Repetitions; ++k) r.RegionEnd = NextPastePosition(r, r.RegionEnd);
  r.RegionEnd += r.Length;
}

// One pattern record: its kind (an audio pattern's file joins the pool), its chunk and its events.
std::unique_ptr<TPattern> TSelectionClipboard::ReadPastedPattern(TStream& s, TPasteRun& r) {
  const uint8_t kind = ReadByte(s);
  std::unique_ptr<TPattern> p;
  int32_t waveId = -1;
  if (kind == 1) {
    waveId = ReadInt32(s);
    std::string path;
    ReadAnsiStrFromStream(s, path);
    if (Song_.Pool && !path.empty()) {
      int32_t found = Song_.Pool->FindFile(path);
      TAudioPoolEntry* byId = Song_.Pool->WaveByID(waveId);
      auto lower = [](std::string t) {
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char ch) { return std::tolower(ch); });
        return t;
      };
      // A stored id can belong to a different file in this song's pool. It is dropped for the id
      // from AddFile when the path is not in the pool or when the entry under that id names
      // another file; upper and lower case count as equal.
      if (found < 0 || (byId && lower(byId->FileName) != lower(path))) {
        r.Undo->Open();
        waveId = Song_.Pool->AddFile(path);
      }
    }
    p = std::make_unique<TAudioPattern>();
  } else if (kind == 0) {
    p = std::make_unique<TPattern>();
  } else {
    throw EStreamError("unknown pattern kind " + std::to_string(kind) + " in the clipboard");
  }
  // Matches the writer: the chunk comes without events, which follow behind a count of their own.
  // WithEvents is switched on again for the pattern's later life in the song.
  p->WithEvents = false;
  if (p->LoadFromStream(s) == 0) throw EStreamError("pattern chunk missing in the clipboard");
  p->WithEvents = true;
  if (kind == 1) static_cast<TAudioPattern*>(p.get())->AudioFileId = waveId;
  const int32_t nEvents = ReadInt32(s);
  CheckCount(s, nEvents, 4, "event count");
  TUpdateBracket<TPattern> patternUpdate(*p);
  for (int32_t k = 0; k < nEvents; ++k) {
    TEventRecord* e = NewEvent();
    // Until it is appended to the pattern, the event belongs to this loop, which has to free it
    // when the read fails.
    try {
      ReadEvent(s, *e);
    } catch (...) {
      FreeEvent(e);
      throw;
    }
    // A refused event has still been read in full, so the stream stands at the next one.
    if (r.O.Filter && r.O.Filter->Admits && !r.O.Filter->Admits(*e))
      FreeEvent(e);
    else
      p->Raw().push_back(e);
  }
  // Appending to the raw list keeps no order, so the events are sorted here; their times are then
  // brought to the song's resolution before the pattern reports its change.
  p->Sort();
  if (r.Rescaled()) p->ScaleTimes(r.Stored, r.Current);
  p->NotesChanged();
  p->Changed();
  return p;
}

// The pattern records: a pattern the song holds the same stays, any other joins the song (a new id when taken).
void TSelectionClipboard::PastePatterns(TStream& s, TPasteRun& r) {
  const int32_t nPatterns = ReadInt32(s);
  // The smallest record size is summed in the order of the record: id, kind byte, pattern chunk,
  // event count.
  CheckCount(s, nPatterns, 4 + 1 + 6 + 4, "pattern record count");
  for (int32_t i = 0; i < nPatterns; ++i) {
    const int32_t id = ReadInt32(s);
    TPattern* existing = r.O.Unlink ? nullptr : Song_.Patterns->FindById(id);
    // The record is read even when the song already has the pattern: it is needed for the
    // comparison, and reading it moves the stream to the next record.
    std::unique_ptr<TPattern> p = ReadPastedPattern(s, r);
    if (existing) {
      existing->Sort();
      existing->NotesChanged();
      // Equal content under the same id: the copy just read is dropped and the clips use the
      // song's own pattern. No IdMap entry is needed, since PasteClips takes an id that is not in
      // the map as it stands.
      if (existing->SameAs(p.get())) continue;
      r.Undo->Open();
      p->SetPatternId(Song_.Patterns->NewPatternId());
      r.IdMap[id] = p->PatternId;
    } else {
      r.Undo->Open();
      // With Unlink each pasted pattern gets a new id, so later edits to it don't reach the clips
      // it was copied from. Otherwise the stored id is free in this song and is kept.
      if (r.O.Unlink) {
        p->SetPatternId(Song_.Patterns->NewPatternId());
        r.IdMap[id] = p->PatternId;
      } else {
        p->SetPatternId(id);
      }
    }
    Song_.Patterns->Add(p.release());
  }
}

// An overwrite's room on a track: clips inside the region go, clips across its edges are cut there.
void TSelectionClipboard::ClearPasteRegion(TPasteRun& r, TSequencerTrackBase& track) {
  const TPasteOptions& o = r.O;
  const int64_t regionStart = r.RegionStart, regionEnd = r.RegionEnd;
  TTrackClipList& clips = track.Clips();
  const int count = clips.Count();
  for (int k = 0; k < count; ++k) {
    TTrackClip* c = clips.GetClip(k);
    // The target clip, and clips that play its pattern, are left alone: PasteRange clears the
    // range inside the target's pattern itself and then merges into it.
    if (!c || c == o.TargetClip || (o.TargetClip && c->PatternId == o.TargetClip->PatternId)) continue;
    const int64_t cs = c->GetStart(), ce = c->GetEndTime(), de = DataEnd(*c);
    if (cs > regionEnd || de < regionStart) continue;
    if (cs >= regionStart && de <= regionEnd) {
      clips.SetClip(k, nullptr);
      delete c;
    } else if (cs >= regionStart) {
      // The clip runs out of the region's end and keeps the part behind it. For the region
      // 480..960 and a clip from 720 to 1200 with PatternStart 720, the start offset becomes 240
      // and the duration 240.
      TUpdateBracket<TTrackClip> clipUpdate(*c);
      c->SetStartOffset(static_cast<int32_t>(regionEnd - c->PatternStart));
      if (c->Duration != 0) c->SetDuration(static_cast<int32_t>(ce - regionEnd));
    } else if (de <= regionEnd) {
      c->SetDuration(static_cast<int32_t>(regionStart - cs));
    } else {
      // The clip covers the region: a second clip on the same pattern carries on behind it, and
      // the first is shortened to end at the region's start.
      auto* right = new TTrackClip(&track);
      right->ClipId = Song_.Root->NewClipId();
      clips.Add(right);
      {
        TUpdateBracket<TTrackClip> rightUpdate(*right);
        right->SetPattern(c->Pattern);
        right->SetPatternStart(c->PatternStart);
        right->SetStartOffset(static_cast<int32_t>(regionEnd - c->PatternStart));
        right->SetDuration(c->Duration != 0 ? static_cast<int32_t>(ce - regionEnd) : 0);
      }
      c->SetDuration(static_cast<int32_t>(regionStart - cs));
    }
  }
  clips.PackNil();
}

// One repetition's clip records, moved by delta onto their tracks.
void TSelectionClipboard::PasteClips(TStream& s, TPasteRun& r, int64_t delta) {
  const TPasteOptions& o = r.O;
  const int32_t nClips = ReadInt32(s);
  CheckCount(s, nClips, 20, "clip record count");
  for (int32_t i = 0; i < nClips; ++i) {
    // Five 32-bit fields, 20 bytes, in the writer's order: track offset, pattern id, pattern
    // start, start offset, length.
    const int32_t off = ReadInt32(s), pid = ReadInt32(s), ppos = ReadInt32(s), soff = ReadInt32(s),
                  vlen = ReadInt32(s);
    // A song without tracks takes no clips, but the records are still read so that the stream
    // reaches the extra blocks.
    if (r.Tracks.empty()) continue;
    int64_t t = o.ToOneTrack ? o.StartTrack : static_cast<int64_t>(o.StartTrack) + off;
    // Clips that would fall beyond the tracks land on the first or last one: StartTrack 3 with
    // offset 2 in a song of four tracks gives 5, which becomes 4.
    t = std::clamp<int64_t>(t, 1, static_cast<int64_t>(r.Tracks.size()));
    TSequencerTrackBase& track = *r.Tracks[static_cast<size_t>(t - 1)];
    if (o.Overwrite && !r.Cleared[static_cast<size_t>(t - 1)]) {
      r.Cleared[static_cast<size_t>(t - 1)] = true;
      ClearPasteRegion(r, track);
    }
    auto mapped = r.IdMap.find(pid);
    const int32_t patternId = mapped != r.IdMap.end() ? mapped->second : pid;
    auto* c = new TTrackClip(&track);
    c->ClipId = Song_.Root->NewClipId();
    // Sets the pasted clips apart from the rest. PasteRange clears all marks beforehand and again
    // after the merge into a target clip.
    c->Marked = 1;
    track.Clips().Add(c);
    {
      TUpdateBracket<TTrackClip> clipUpdate(*c);
      if (TPattern* p = Song_.Patterns->FindById(patternId))
        c->SetPattern(p);
      else
        c->SetPatternById(patternId);
      int64_t position = ppos + delta, so = soff, vl = vlen;
      if (r.Rescaled()) {
        // delta is already in the song's ticks, so the stored position is scaled before it is
        // added. From 120 to 480 per quarter, with a copied start of 120 (now 480) and a paste at
        // 1920, delta is 1440; a pattern stored at 240 becomes 960 and lands at 2400.
        position = Scale(ppos, r.Stored, r.Current) + delta;
        if (so > 0) so = Scale(so, r.Stored, r.Current);
        if (vl > 0) vl = Scale(vl, r.Stored, r.Current);
      }
      c->SetPatternStart(PastePlace(position));
      c->SetStartOffset(static_cast<int32_t>(so));
      // A record of a clip outside the copied range may carry a negative
      // length; a stored clip reads one as 0, so the pasted clip takes 0 too.
      c->SetDuration(static_cast<int32_t>(std::clamp<int64_t>(vl, 0, INT32_MAX)));
    }
    // Cuts a pasted note pattern down to what its clip shows, so that the clip needs neither
    // offset nor length. Audio patterns keep theirs.
    if (o.RemoveOffsets && c->Pattern && !c->Pattern->IsAudioPattern() && (c->Duration > 0 || c->StartOffset > 0)) {
      TUpdateBracket<TTrackClip> clipUpdate(*c);
      if (std::find(r.Trimmed.begin(), r.Trimmed.end(), c->PatternId) == r.Trimmed.end()) {
        r.Trimmed.push_back(c->PatternId);
        TrimPatternToClip(*c);
      }
      // The clip's start is read before the fields it depends on are changed; it then becomes the
      // pattern's start, with offset and duration 0.
      int64_t st = c->GetStart();
      c->SetPatternStart(PastePlace(st));
      c->SetStartOffset(0);
      c->SetDuration(0);
    }
  }
}

// The optional tempo, meter/key and marker blocks of one repetition at pos.
void TSelectionClipboard::PasteExtras(TStream& s, TPasteRun& r, int64_t pos) {
  const TPasteOptions& o = r.O;
  const int64_t delta = pos - r.Start;
  const int32_t regionStart = static_cast<int32_t>(r.RegionStart), regionEnd = static_cast<int32_t>(r.RegionEnd);
  if (ReadTag(s, "Tmpo")) {
    TEventList tmp;
    tmp.ReadEventBlock(s);
    if ((!o.Filter || o.Filter->Tempo) && Song_.Tempo) {
      if (r.Rescaled()) tmp.ScaleTimes(r.Stored, r.Current);
      TUpdateBracket<TCustomSequencerList> tempoUpdate(*Song_.Tempo);
      if (o.Overwrite && !r.TempoCleared) {
        r.TempoCleared = true;
        Song_.Tempo->DeleteTimeRange(regionStart, regionEnd);
      }
      for (int k = 0; k < tmp.Count(); ++k) {
        // Clones go into the song's list, and the originals stay with tmp.
        TEventRecord* e = CloneEvent(*tmp.GetEvent(k));
        e->Time = PastePlace(int64_t{e->Time} + delta);
        Song_.Tempo->Raw().push_back(e);
      }
      Song_.Tempo->Sort();
      Song_.Tempo->Changed();
    }
  }
  if (ReadTag(s, "MtKy")) {
    TMeterKeys tmp;
    tmp.LoadFromStream(s);
    if ((!o.Filter || o.Filter->Meter) && Song_.Meter) {
      // Meter and key entries are placed by bar number, not by tick, so they need no rescaling.
      // Both bar numbers are read before the overwrite deletes entries, because that can change
      // how the bars are counted.
      TBarRecord a, b;
      Song_.Meter->GetBarAtTime(r.Start, a);
      Song_.Meter->GetBarAtTime(static_cast<int32_t>(pos), b);
      if (o.Overwrite && !r.MeterCleared) {
        r.MeterCleared = true;
        DeleteMeterKeysInRange(regionStart, regionEnd, *Song_.Meter);
      }
      TUpdateBracket<TCustomSequencerList> meterUpdate(*Song_.Meter);
      for (void* p : tmp.Raw()) {
        auto* e = static_cast<TMeterKeyEntry*>(p);
        if (!e) continue;
        // Moves the entry by the distance in bars: copied from bar 3 and pasted at bar 7, an entry
        // at bar 4 goes to bar 8. Bar 1 is the lowest.
        e->Bar = std::max(1, e->Bar - a.BarNumber + b.BarNumber);
        Song_.Meter->Add(e);
      }
      // The song's list now holds these entries; emptying tmp keeps it from holding them as well
      // when it goes out of scope.
      tmp.Raw().clear();
      Song_.Meter->Changed();
    }
  }
  if (ReadTag(s, "MrKr")) {
    TMarkers tmp;
    tmp.LoadFromStream(s);
    if ((!o.Filter || o.Filter->Markers) && Song_.Markers) {
      if (r.Rescaled()) RescaleMarkerTimes(tmp, r.Stored, r.Current);
      if (o.Overwrite && !r.MarkersCleared) {
        r.MarkersCleared = true;
        Song_.Markers->DeleteRange(regionStart, regionEnd);
      }
      TUpdateBracket<TCustomSequencerList> markersUpdate(*Song_.Markers);
      for (void* p : tmp.Raw()) {
        auto* mk = static_cast<TMarkerRecord*>(p);
        if (!mk) continue;
        mk->Time = PastePlace(int64_t{mk->Time} + delta);
        Song_.Markers->Add(mk);
      }
      // As with the meter keys, the records have passed to the song's list.
      tmp.Raw().clear();
      Song_.Markers->Changed();
    }
  }
}

// Runs a whole paste as one undo step and returns the number of bytes read from the stream. The
// order matters: header, region, patterns, then the repetitions, as each stage uses what the one
// before put into the TPasteRun.
int64_t TSelectionClipboard::PasteRange(TStream& s, const TPasteOptions& given) {
  TPasteRun r;
  r.O = given;
  TPasteOptions& o = r.O;
  TChunkReadScope nested;  // chunk readers below report nothing and fail the whole paste
  CollectTracks(*Song_.Root, r.Tracks);
  if (o.TargetClip) {
    // Pasting into a clip puts everything on that clip's track and gives the material patterns of
    // its own, so the merge works on copies and not on patterns that other clips use.
    o.ToOneTrack = o.Unlink = true;
    for (size_t i = 0; i < r.Tracks.size(); ++i)
      if (r.Tracks[i] == o.TargetClip->Track) o.StartTrack = static_cast<int32_t>(i) + 1;
  }
  ClearClipMarks(r.Tracks);

  const int64_t begin = s.GetPosition();
  r.Current = Song_.Tpqn ? Song_.Tpqn() : 120;
  r.Start = ReadInt32(s);
  r.End = ReadInt32(s);
  r.Stored = ReadInt32(s);
  (void)ReadInt32(s);  // first track number: the clip records carry offsets from it
  // From here on Start, End and Length are in the song's ticks; the stored times in the records
  // are still scaled one by one.
  r.Start = Scale(r.Start, r.Stored, r.Current);
  r.End = Scale(r.End, r.Stored, r.Current);
  r.Length = static_cast<int64_t>(r.End) - r.Start;
  r.Repetitions = std::max(1, o.Repetitions);
  PlacePasteRegion(r);

  TUndoOnce undo(*Song_.Guard, "Paste", ukPaste);
  r.Undo = &undo;
  // A paste always adds clips. The before-state is taken now: comparing with an
  // existing pattern drops its note-offs until the bracket below closes.
  undo.Open();
  std::optional<TUpdateBracket<TPatternList>> patternsUpdate(std::in_place, *Song_.Patterns);
  PastePatterns(s, r);

  // The clip section is read again from here for each repetition. The patterns before it are
  // pasted once, so the repetitions share them.
  const int64_t clipSection = s.GetPosition();
  r.Cleared.assign(r.Tracks.size(), false);
  int64_t pos = r.RegionStart;
  for (int32_t k = 0; k < r.Repetitions; ++k) {
    s.SetPosition(clipSection);
    undo.Open();
    PasteClips(s, r, pos - r.Start);
    PasteExtras(s, r, pos);
    pos = NextPastePosition(r, pos);
  }
  // The last repetition has left the stream behind the final block, so this covers the whole
  // clipboard content.
  const int64_t consumed = s.GetPosition() - begin;

  if (o.TargetClip) {
    TTrackClip& target = *o.TargetClip;
    // The region is turned into the pattern's own time and emptied before the merge, which would
    // otherwise mix the old events with the pasted ones.
    if (o.Overwrite && target.Pattern)
      target.Pattern->DeleteTimeRange(static_cast<int32_t>(r.RegionStart - target.PatternStart),
                                      static_cast<int32_t>(r.RegionEnd - target.PatternStart));
    TClipOperations ops(*Song_.Root, *Song_.Patterns, *Song_.Guard);
    ops.MergeSelectedClips(false, true, false, &target);
  }
  // Must come after the merge, as the marks tell the pasted clips from the others until then.
  ClearClipMarks(r.Tracks);
  patternsUpdate.reset();
  undo.Finish();
  return consumed;
}
