/*
 * Places a pattern on a track as a clip, works out its times and audio sample range, and handles
 * its editing, playing and storage. PatternStart, StartOffset and Duration are the inputs; Recalc
 * derives Start, EndTime, LastEventTime and the audio fields from them and then tells the track.
 * Setters go through Touch, which recalculates at once or leaves that to the outermost EndUpdate.
 * A clip is listed by its pattern and by its track, and those lists must change together with its
 * pointers. The play buffer is shared with the audio thread, so it is swapped or dropped under the
 * audio lock.
 */
#include "song/TrackClip.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/GlobalSettings.h"
#include "base/MidiStatus.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "engine/AudioLock.h"
#include "song/Pattern.h"
#include "song/RackLinks.h"
#include "song/SongCommon.h"
#include "song/TrackClipList.h"
#include "song/xsStreamUtils.h"

namespace {

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

std::string FileNameOnly(const std::string& path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

bool SameTextNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The casts to unsigned char matter: tolower is undefined for negative values, which plain chars
  // above 127 may have.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

TStepInputSettings g_stepSettings;
std::string g_clipFolder;
const char* kClipFilter = "Clip Files (*.xclip)";

std::string FolderOfPath(const std::string& path) {
  size_t p = path.find_last_of('/');
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

}  // namespace

void SetClipFileFolder(const std::string& folder) { g_clipFolder = folder; }
const std::string& ClipFileFolder() { return g_clipFolder; }

bool TTrackClip::BrowseClipFile(std::string& path) {
  // The string goes in as the starting folder and comes back as the chosen file; path is left
  // alone on Cancel.
  std::string name = ReadGlobalString("CLIPDLG", "BROWSEDIR", g_clipFolder);
  if (!Ui().OpenFileDialog("Load Clip", kClipFilter, name) || name.empty()) return false;
  WriteGlobalString("CLIPDLG", "BROWSEDIR", FolderOfPath(name));
  path = name;
  return true;
}

bool TTrackClip::SaveClipFileAs() {
  std::string name = ReadGlobalString("CLIPDLG", "BROWSEDIR", g_clipFolder);
  if (!Ui().SaveFileDialog("Save Clip", kClipFilter, name) || name.empty()) return false;
  WriteGlobalString("CLIPDLG", "BROWSEDIR", FolderOfPath(name));
  size_t slash = name.find_last_of('/');
  // The dot is looked for after the last slash, so one in a folder name does not count:
  // "/my.songs/intro" becomes "/my.songs/intro.xclip".
  if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) name += ".xclip";
  return SaveToClipFile(name);
}

int32_t PendingStepKey = -1000;
int32_t PendingStepTime = 0;
TStepInputSettings& StepInputSettings() { return g_stepSettings; }

TTrackClip::TTrackClip(TSequencerTrackBase* track) : Track(track) {
  if (track) {
    TArrangementRoot* root = track->Arrangement;
    if (!root && CurrentSongContext()) root = CurrentSongContext()->Arrangement();
    // Without an arrangement to hand out ids, a random one from 1 to 20000000 is used. The
    // constructor does not enter the clip in the track's list.
    ClipId = root ? root->NewClipId() : 1 + std::rand() % 20000000;
  }
}

// Call with the audio lock held and before the buffer is freed, since a card may still be
// rendering its player. Card is cleared as it is taken, so a second call does nothing.
void TTrackClip::StopAudioPlayer() {
  if (!PlayBuffer || !PlayBuffer->Card) return;
  TSynthCardLink* card = std::exchange(PlayBuffer->Card, nullptr);
  TSongContext* song = Song();
  TSynthRackLink* rack = song ? song->SynthRack() : nullptr;
  // A card the rack no longer has took its players with it.
  if (!rack || rack->HasCard(card)) card->StopClipPlayer(PlayBuffer->Player());
}

TTrackClip::~TTrackClip() {
  // Set first, so that a Recalc or Locate reached through the calls below returns at once. Track
  // and Pattern are cleared last because Song and the list removals still need them. The pattern
  // itself is not freed here.
  Destroying = 1;
  if (PlayBuffer) {
    TAudioLockGuard lock;
    StopAudioPlayer();
    PlayBuffer.reset();
  }
  TSongContext* song = Song();
  TArrangementRoot* root = Track && Track->Arrangement ? Track->Arrangement : (song ? song->Arrangement() : nullptr);
  if (root) {
    root->RemoveSelectedClip(this);
    root->ForgetComposerClip(this);
  }
  if (Pattern && Pattern->Clips) Pattern->Clips->Extract(this);
  if (Track) {
    Track->Clips().Extract(this);
    Track->RemovePlayClip(this);
  }
  FreeEventTable();
  Track = nullptr;
  Pattern = nullptr;
  ClipId = -1;
  PatternId = -1;
}

TSongContext* TTrackClip::Song() const {
  if (Track && Track->Sequencer) return Track->Sequencer;
  return CurrentSongContext();
}

// Marks the derived times stale and refreshes them now, unless an update bracket is open.
void TTrackClip::Touch() {
  Dirty = 1;
  if (UpdateCount == 0) Recalc();
}

void TTrackClip::Changed() { Touch(); }

void TTrackClip::PatternChanged() {
  Touch();
  // Also reached while a bracket holds Recalc back, so the track hears of pattern edits right
  // away.
  if (Track) Track->NotifyClipDataChanged();
}

// Brackets nest: the recalculation waits for the outermost end, and a surplus call cannot push the
// count below 0.
void TTrackClip::EndUpdate() {
  if (UpdateCount > 0) --UpdateCount;
  if (UpdateCount == 0 && Dirty) Recalc();
}

// Derives the clip's edges from its inputs. With PatternStart 480, StartOffset 120 and
// PatternLength 1920, Start is 600; Duration 0 means up to the pattern's end, so EndTime is 2400,
// while Duration 240 gives 840. An offset past the pattern's end leaves a clip of one tick.
void TTrackClip::Extent(int32_t lastStart) {
  Start = PatternStart + StartOffset;
  if (Duration == 0) {
    int64_t end = PatternStart + PatternLength;
    if (end < Start) end = Start + 1;
    EndTime = Clamp32(end);
    LastEventTime = Clamp32(PatternStart + lastStart);
  } else {
    EndTime = Clamp32(Start + Duration);
    LastEventTime = Clamp32(Start + lastStart);
  }
  if (LastEventTime > EndTime) LastEventTime = EndTime;
}

// The order matters: the play buffer follows the pattern's file first, then the length is found,
// then the edges, then the audio range that depends on them. The track is told last, when the
// values agree.
void TTrackClip::Recalc() {
  if (Destroying) return;
  Dirty = 0;
  FollowAudioFile();
  AudioEndSample = AudioStartSample = AudioStartTick = AudioEndTick = 0;
  int32_t ls;
  auto* audio = Pattern && Pattern->IsAudioPattern() ? static_cast<TAudioPattern*>(Pattern) : nullptr;
  if (!Pattern) {
    PatternLength = 1;
    ls = 1;
  } else if (Pattern->Count() == 0) {
    TSongContext* song = Song();
    // An empty note pattern gets 16 quarter notes, 1920 ticks at a TPQN of 120. An empty audio
    // pattern starts at 1 and is widened to its audio further down.
    PatternLength = audio ? 1 : 16 * (song ? song->Tpqn() : CurrentTpqn());
    ls = PatternLength;
  } else {
    // The saturating add keeps an EndTime at the 32-bit limit from wrapping to a negative length.
    PatternLength = SatAdd(Pattern->EndTime, 1);
    ls = Pattern->LastStartTime;
  }
  Extent(ls);
  // For a length of 100, no offset and PatternStart -350, the clip ends at -250. That takes 3
  // steps of 100, so the pattern moves to -50 and ends at 50.
  const int64_t step = static_cast<int64_t>(PatternLength) + StartOffset;
  if (Start + PatternLength < 0 && step > 0) {
    // As many steps as it takes to end after 0: after one step a clip lying
    // far before 0 would still be there and move again on every load (and a
    // step that is no step forward would move it further back each time).
    PatternStart += std::max<int64_t>(1, (-(Start + PatternLength) + step - 1) / step) * step;
    Extent(ls);
  }
  if (audio) {
    int64_t al = std::max<int64_t>(audio->AudioLengthTicks(PatternStart), 1);
    int64_t audioEnd = PatternStart + al;
    if (PatternLength < al) {
      PatternLength = Clamp32(al);
      // The wider pattern moves EndTime when Duration is 0, so the edges are derived once more.
      Extent(ls);
    }
    // The offset has passed the end of the audio: the message is shown and the four audio fields
    // keep the zeros set above.
    if (audioEnd <= Start) {
      ShowErrorMessage("audio out of range for clip");
    } else {
      AudioEndTick = Clamp32(std::min<int64_t>(audioEnd, EndTime));
      AudioStartTick = Clamp32(Start);
      // The sample position counts from the file's start, so the range start is added: 22050
      // frames into a range that begins at 1000 gives 23050. The end is kept at least one sample
      // later, before the 32-bit clamp.
      int64_t startSample = audio->FramesBetween(PatternStart, Start) + (audio->UseRange ? audio->RangeStart : 0);
      AudioStartSample = Clamp32(startSample);
      int64_t span = std::llabs(audio->FramesBetween(AudioStartTick, AudioEndTick));
      AudioEndSample = Clamp32(std::max<int64_t>(startSample + span, startSample + 1));
    }
  }
  if (Track) Track->NotifyClipDataChanged();
}

void TTrackClip::SetPattern(TPattern* pattern) {
  if (pattern == Pattern) return;
  // The old pattern must drop the clip while the pointer still leads to it. A pattern left without
  // clips is not freed here.
  if (Pattern && Pattern->Clips) Pattern->Clips->Extract(this);
  Pattern = pattern;
  if (Pattern && Pattern->Clips) Pattern->Clips->AddUnique(this);
  PatternId = Pattern ? Pattern->PatternId : -1;
  Touch();
}

void TTrackClip::SetPatternById(int32_t id) {
  if (id == PatternId && Pattern && Pattern->PatternId == id) return;
  // The id is kept even if no such pattern is found, so it is saved again unchanged. Since Pattern
  // is then null, a later call with the same id searches again.
  PatternId = id;
  if (!Pattern || Pattern->PatternId != id) {
    if (Pattern && Pattern->Clips) Pattern->Clips->Extract(this);
    Pattern = nullptr;
    TSongContext* song = Song();
    TPatternList* list = song ? song->Patterns() : nullptr;
    if (TPattern* p = list ? list->FindById(id) : nullptr) {
      Pattern = p;
      p->Clips->AddUnique(this);
    }
  }
  Touch();
}

void TTrackClip::SetPatternStart(int64_t ticks) {
  if (ticks == PatternStart) return;
  PatternStart = ticks;
  Touch();
}

void TTrackClip::SetStartOffset(int32_t ticks) {
  if (ticks == StartOffset) return;
  StartOffset = ticks;
  Touch();
}

void TTrackClip::SetDuration(int32_t ticks) {
  if (ticks == Duration) return;
  Duration = ticks;
  Touch();
}

void TTrackClip::SetSelected(bool flag) {
  if ((Selected != 0) == flag) return;
  Selected = flag ? 1 : 0;
  if (Track) Track->ClipSelectionChanged();
}

void TTrackClip::UpdateHighlight(bool force) {
  // Without force a highlight can be cleared here but not newly set.
  if (!HasSelectedEvents && !force) return;
  HasSelectedEvents = Pattern && Pattern->HasSelection() ? 1 : 0;
}

void TTrackClip::SetTrack(TSequencerTrackBase* track) {
  if (track == Track) return;
  if (Track) {
    Track->Clips().Extract(this);
    Track->RemovePlayClip(this);
  }
  Track = track;
  if (Track) Track->Clips().AddUnique(this);
}

void TTrackClip::Assign(const TTrackClip& src) {
  BeginUpdate();
  // The bracket holds back recalculation until the fields are copied; EndUpdate then derives the
  // times afresh. ClipId is not copied, so the clip keeps its own identity.
  SetPatternById(src.PatternId);
  PatternStart = src.PatternStart;
  StartOffset = src.StartOffset;
  Duration = src.Duration;
  Start = src.Start;
  EndTime = src.EndTime;
  LastEventTime = src.LastEventTime;
  Selected = src.Selected;
  SetTrack(src.Track);
  Dirty = 1;
  EndUpdate();
}

void TTrackClip::Locate(int32_t tick) {
  if (Destroying) return;
  TAudioLockGuard lock;
  LocateAt(LocateIndex(tick));
}

int32_t TTrackClip::LocateIndex(int32_t tick) const {
  // Turns the song tick into pattern time less one: with PatternStart 480, tick 600 searches from
  // 119. A clip without a pattern answers 0.
  return Pattern ? FindEventIndexFrom(Pattern, Clamp32(static_cast<int64_t>(tick) - PatternStart - 1)) : 0;
}

// Needs the audio lock, as it resets the note counts and play index that belong to playing. The
// audio player is not moved here; AudioLocatePending leaves that for later.
void TTrackClip::LocateAt(int32_t index) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  if (Destroying) return;
  if (!Pattern) {
    PlayIndex = 0;
    return;
  }
  NoteCounts.fill(0);
  PlayIndex = index;
  if (PlayBuffer) {
    TSongContext* song = Song();
    PlayBuffer->Retarget(song ? song->RateContextValue() : 0);
    AudioLocatePending = 1;
  }
}

void TTrackClip::FollowAudioFile() {
  auto* audio = Pattern && Pattern->IsAudioPattern() ? static_cast<TAudioPattern*>(Pattern) : nullptr;
  TAudioPoolEntry* want = audio ? audio->AudioFile : nullptr;
  // Nothing to do while the buffer matches the wanted file. If no buffer could be made, the entry
  // stays null and so the next Recalc tries again.
  if (want == PlayBufferEntry && (PlayBuffer != nullptr) == (want != nullptr)) return;
  TSongContext* song = Song();
  TAudioPool* pool = song ? song->AudioPool() : nullptr;
  // Made outside the audio lock (it reads the file's first window), swapped in under it.
  std::unique_ptr<TAudioPlayBuffer> fresh = want && pool ? pool->CreatePlayBuffer(*want) : nullptr;
  {
    TAudioLockGuard lock;
    StopAudioPlayer();
    // After the swap the old buffer sits in the local pointer and is freed on return, outside the
    // lock.
    std::swap(PlayBuffer, fresh);
    PlayBufferEntry = PlayBuffer ? want : nullptr;
    AudioLocatePending = 1;
  }
}

// Unlike FollowAudioFile, this resolves the file again and replaces the buffer even when the entry
// is the same. The Recalc at the end runs after the lock is released, finds a matching entry and
// keeps the new buffer.
void TTrackClip::RefreshAudio() {
  if (Destroying) return;
  {
    TAudioLockGuard lock;
    StopAudioPlayer();
    PlayBuffer.reset();
    PlayBufferEntry = nullptr;
    if (Pattern && Pattern->IsAudioPattern()) {
      auto* a = static_cast<TAudioPattern*>(Pattern);
      a->ResolveAudioFile();
      TSongContext* song = Song();
      if (a->AudioFile && song && song->AudioPool()) PlayBuffer = song->AudioPool()->CreatePlayBuffer(*a->AudioFile);
      if (PlayBuffer) PlayBufferEntry = a->AudioFile;
    }
  }
  Recalc();
}

void TTrackClip::AudioFileEdited() {
  if (Destroying) return;
  {
    TAudioLockGuard lock;
    if (PlayBuffer) {
      PlayBuffer->SourceChanged();
      AudioLocatePending = 1;
    }
  }
  // The length may have changed with the edit.
  Recalc();
}

bool TTrackClip::IsLinked() const { return Pattern && Pattern->Clips && Pattern->Clips->Count() > 1; }

// The range includes from and excludes to, and the clip counts up to its last event, not to
// EndTime. A clip starting at 0 whose last event is at 960 overlaps 100 to 200, but not 1000 to
// 1200, even if it ends at 1920.
bool TTrackClip::Overlaps(int64_t from, int64_t to) const {
  return (from <= Start && Start < to) || (from <= LastEventTime && LastEventTime < to) ||
         (Start <= from && LastEventTime >= to);
}

void TTrackClip::SnapStart(int mode) {
  TSongContext* song = Song();
  TArrangementRoot* root = song ? song->Arrangement() : nullptr;
  auto snap = [&](int64_t t) { return root ? root->SnapClipTime(t, mode) : t; };
  BeginUpdate();
  // Without a positive offset the whole pattern moves. With one, just the left edge moves and the
  // notes keep their song times: PatternStart 480 and offset 100 put Start at 580, and a snap to
  // 600 makes the offset 120. An edge snapped to before the pattern stops at PatternStart.
  if (StartOffset < 1) {
    SetPatternStart(snap(PatternStart));
  } else {
    int64_t v = snap(Start);
    if (v < PatternStart) {
      SetPatternStart(PatternStart);
      SetStartOffset(0);
    } else {
      SetStartOffset(Clamp32(v - PatternStart));
    }
  }
  EndUpdate();
}

// Gives the clip a pattern of its own with cloned events; the old pattern stays with its other
// clips. When adjusted, events outside Start to EndTime (both included) are dropped and the rest
// count from Start: with PatternStart 480 and Start 600, an event at 200 moves to 80 and still
// sounds at 680. No undo step is opened here.
void TTrackClip::Unlink(bool adjusted) {
  TSongContext* song = Song();
  TPatternList* list = song ? song->Patterns() : nullptr;
  if (!list || !Pattern) return;
  TPattern* old = Pattern;
  TPattern* fresh;
  if (old->IsAudioPattern()) {
    auto* oa = static_cast<TAudioPattern*>(old);
    TAudioPattern* na = oa->AudioFile ? static_cast<TAudioPattern*>(list->NewPattern(oa->AudioFile->Id))
                                      : list->NewAudioPattern();
    na->SetUseRange(oa->UseRange != 0);
    na->SetRange(oa->RangeStart, oa->RangeEnd);
    fresh = na;
  } else {
    fresh = list->NewPattern(-1);
  }
  fresh->SetName(old->Name);
  {
    TUpdateBracket<TCustomSequencerList> b(*fresh);
    for (int i = 0; i < old->Count(); ++i) {
      TEventRecord* e = old->GetEvent(i);
      if (!e) continue;
      if (adjusted) {
        int64_t songTime = e->Time + PatternStart;
        if (songTime < Start || songTime > EndTime) continue;
        TEventRecord* c = CloneEvent(*e);
        c->Time = Clamp32(songTime - Start);
        fresh->Add(c);
      } else {
        fresh->Add(CloneEvent(*e));
      }
    }
    fresh->NotesChanged();
  }
  // Saved now because SetPattern recalculates, which may change Start.
  int64_t oldStart = Start;
  SetPattern(fresh);
  if (adjusted) {
    BeginUpdate();
    SetStartOffset(0);
    SetDuration(0);
    SetPatternStart(oldStart);
    EndUpdate();
  }
}

void TTrackClip::UnlinkAsk() {
  bool adjusted = false;
  // The question is asked when the clip has both an offset and a fixed duration; otherwise the
  // pattern is copied in full.
  if (StartOffset != 0 && Duration != 0) adjusted = ConfirmYesNo("Unlink with adjusted times?");
  Unlink(adjusted);
}

// The same condition as UnlinkAsk, for a caller that already has the answer.
void TTrackClip::UnlinkIf(bool adjusted) { Unlink(StartOffset != 0 && Duration != 0 ? adjusted : false); }

void TTrackClip::SelectOnly() {
  if (Pattern) Pattern->SetAllSelected(false);
  HasSelectedEvents = 0;
  if (!Track) return;
  TSongContext* song = Song();
  // This deselects the arrangement's clips, this one among them, so selecting it must come after.
  if (TArrangementRoot* root = song ? song->Arrangement() : nullptr) root->SelectAllClips(false);
  SetSelected(true);
}

void TTrackClip::SelectOnlyWidenLoop() {
  if (!Track || !HasSelectedEvents || !Pattern) return;
  TSongContext* song = Song();
  if (!song) return;
  int32_t from, to;
  song->GetLoopRange(from, to);
  // The loop is compared in pattern time and is widened, not narrowed. With PatternStart 480 and a
  // loop of 480 to 960, a selected note at 400 of length 200 ends at 600, so the loop becomes 480
  // to 1080.
  int64_t s = from - PatternStart, e = to - PatternStart;
  bool changed = false;
  for (int i = 0; i < Pattern->Count(); ++i) {
    TEventRecord* ev = Pattern->GetEvent(i);
    if (!ev || !ev->Selected) continue;
    if (ev->EventType == midi::kNoteOn) {
      if (ev->Time < s) s = ev->Time, changed = true;
      else if (static_cast<int64_t>(ev->Time) + ev->Length > e) e = static_cast<int64_t>(ev->Time) + ev->Length, changed = true;
    } else {
      if (ev->Time < s) s = ev->Time, changed = true;
      else if (ev->Time > e) e = ev->Time, changed = true;
    }
  }
  if (changed) song->SetLoopRange(Clamp32(s + PatternStart), Clamp32(e + PatternStart));
  if (TArrangementRoot* root = song->Arrangement()) root->SelectAllClips(false);
  SetSelected(true);
}

void TTrackClip::StepInput(int32_t key, int32_t velocity) {
  const TStepInputSettings& set = StepInputSettings();
  TSongContext* song = Song();
  // These checks come before BeginEdit, so leaving here needs no EndEdit. A velocity of 0 or less
  // enters no note.
  if (!set.Enabled || !Track || !Pattern || !song || song->IsPlaying() || velocity <= 0) return;
  if (!song->BeginEdit()) return;
  int32_t step;
  {
    song->BeginUndo("Key Record", ukEditEvent);
    HasSelectedEvents = 0;
    TEventRecord* e = NewEvent();
    e->Time = song->SnapTicks(Clamp32(song->SongPosition() - PatternStart));
    e->EventType = midi::kNoteOn;
    e->Data1 = key;
    e->Data2 = velocity;
    e->Channel = Track->MidiChannel();
    // The note is one tick shorter than its grid value. The step is taken before the percentage,
    // so a shorter note does not shorten the advance: a grid of 30 gives 29 for both, and at 50
    // percent the note becomes 14 (14.5 rounds to even) while step stays 29.
    int32_t len = (set.UseDrawLength ? song->DrawNoteLength() : song->SnapValue()) - 1;
    step = std::max(len, 1);
    if (set.LengthPercent != 100) len = SongRoundToInt(set.LengthPercent * 0.01 * len);
    e->Length = std::max(len, 1);
    PendingStepKey = key;
    // Kept in song time, unlike the event's own time, which counts from PatternStart.
    PendingStepTime = Clamp32(e->Time + PatternStart);
    {
      TUpdateBracket<TCustomSequencerList> b(*Pattern);
      Pattern->Add(e);
      Pattern->NotesChanged();
    }
    song->EndUndo();
  }
  if (set.AutoStep) song->SetSongPosition(song->SongPosition() + song->SnapLength(step));
  song->EndEdit();
}

bool TTrackClip::EditProperties() {
  TSongContext* song = Song();
  if (!song) return false;
  try {
    TClipEditFields fields{this};
    return Ui().Ask(fields);
  } catch (...) {
    ShowErrorMessage("Exception");
    return false;
  }
}

bool TTrackClip::ShowEventTable() {
  TSongContext* song = Song();
  // A clip without a track can bring back a table that is already open, but cannot open one.
  if (!EventTableOpen && !Track) return false;
  if (!song || !song->WindowOpeners()) return false;
  EventTableOpen = song->WindowOpeners()->ShowClipEventTable(*this);
  return EventTableOpen;
}

void TTrackClip::FreeEventTable() {
  if (!EventTableOpen) return;
  // Cleared before the call, so a FreeEventTable reached again while the table closes does
  // nothing.
  EventTableOpen = false;
  TSongContext* song = Song();
  if (song && song->WindowOpeners()) song->WindowOpeners()->CloseClipEventTable(*this);
}

void TTrackClip::ShowAudioFile() {
  if (!Pattern || !Pattern->IsAudioPattern()) return;
  auto* a = static_cast<TAudioPattern*>(Pattern);
  TSongContext* song = Song();
  if (a->AudioFile && song && song->AudioPool()) song->AudioPool()->ShowInEditor(*a->AudioFile);
}

// ---- chunks ----------------------------------------------------------------------------

int64_t TTrackClip::SaveToStream(TStream& s) {
  int64_t start = s.GetPosition();
  WriteTag(s, "CliP");
  // Version 2 is the layout with LastEventTime at the end. The order and widths here must match
  // LoadFromStream; the two 64-bit times are stored as 32 bits.
  WriteInt16(s, 2);
  WriteInt32(s, ClipId);
  WriteInt32(s, PatternId);
  WriteInt32(s, static_cast<int32_t>(PatternStart));
  WriteInt32(s, StartOffset);
  WriteInt32(s, Duration);
  WriteInt32(s, static_cast<int32_t>(Start));
  WriteInt32(s, EndTime);
  WriteByte(s, Selected);
  WriteInt32(s, LastEventTime);
  return s.GetPosition() - start;
}

int64_t TTrackClip::LoadFromStream(TStream& s) {
  return GuardedChunkRead(s, "TTrackClip.LoadFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    if (!ReadTag(s, "CliP")) return 0;
    // The part shared by the versions is 31 bytes: 2 for the version, 28 for seven integers and 1
    // for the selection. LastEventTime follows it in the stream, so it is read from s and not from
    // m.
    uint8_t b[31];
    s.ReadBuffer(b, sizeof b);
    TMemoryStream m(std::vector<uint8_t>(b, b + sizeof b));
    int version = static_cast<uint16_t>(ReadInt16(m));
    int32_t id = ReadInt32(m), patternId = ReadInt32(m), patternStart = ReadInt32(m), offset = ReadInt32(m),
            duration = ReadInt32(m), st = ReadInt32(m), end = ReadInt32(m);
    uint8_t selected = ReadByte(m);
    int32_t last = LastEventTime;
    if (version > 1) last = ReadInt32(s);
    BeginUpdate();
    ClipId = id;
    SetPatternById(patternId);
    PatternStart = patternStart;
    StartOffset = offset;
    Duration = std::max(duration, 0);
    // The stored Start, EndTime and LastEventTime hold until EndUpdate closes the outermost
    // bracket, which derives them again from the inputs.
    Start = st;
    EndTime = end;
    Selected = selected;
    LastEventTime = last;
    DragStart = DragLength = DragTrack = -1;
    Dirty = 1;
    EndUpdate();
    return s.GetPosition() - start;
  });
}

// Writes the pattern with its tick resolution and, for audio, the file's id and full path. The
// clip's position, offset and duration are not stored; ReadClipFile takes the position from its
// caller. The tag differs from the song chunk's "CliP" in letter case alone.
int64_t TTrackClip::WriteClipFile(TStream& s) {
  int64_t start = s.GetPosition();
  WriteTag(s, "CLiP");
  WriteInt16(s, 1);
  WriteInt32(s, Song() ? Song()->Tpqn() : CurrentTpqn());
  bool audio = Pattern && Pattern->IsAudioPattern();
  WriteByte(s, audio ? 1 : 0);
  if (audio) {
    auto* a = static_cast<TAudioPattern*>(Pattern);
    WriteInt32(s, a->AudioFile ? a->AudioFile->Id : -1);
    WriteAnsiStrToStream(s, a->AudioFile ? a->AudioFile->FileName : std::string());
  }
  if (Pattern) Pattern->SaveToStream(s);
  return s.GetPosition() - start;
}

int64_t TTrackClip::ReadClipFile(TStream& s, int32_t tick) {
  return GuardedChunkRead(s, "TTrackClip.ReadClipFile", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    if (!ReadTag(s, "CLiP")) return 0;
    ReadInt16(s);
    int32_t fileTpqn = ReadInt32(s);
    uint8_t kind = ReadByte(s);
    TSongContext* song = Song();
    TPatternList* list = song ? song->Patterns() : nullptr;
    if (!list) throw EStreamError("no song to read the clip into");
    int32_t overrideId = -1;
    if (kind != 0) {
      int32_t storedId = ReadInt32(s);
      std::string path;
      ReadAnsiStrFromStream(s, path);
      overrideId = storedId;
      if (TAudioPool* pool = song->AudioPool()) {
        int32_t found = pool->FindFile(path);
        // A pool id means something just within its own song, so the stored one is checked against
        // this pool. If the path is unknown or the id is below 1, the file is added.
        if (found < 0 || storedId < 1) {
          overrideId = pool->AddFile(path);
        } else if (TAudioPoolEntry* e = pool->WaveByID(storedId)) {
          // The path is in the pool, but the id may belong to another file. Names are compared
          // without folder or case; on a mismatch AddFile answers the id of the entry already
          // there.
          if (!SameTextNoCase(FileNameOnly(e->FileName), FileNameOnly(path))) overrideId = pool->AddFile(path);
        }
      }
    }
    // Read into a pattern of our own first, so that a bad file leaves the song as it was.
    std::unique_ptr<TPattern> fresh(kind != 0 ? static_cast<TPattern*>(new TAudioPattern()) : new TPattern());
    // These two settings apply to this one load and are put back before the pattern joins the
    // song.
    fresh->KeepStoredId = false;
    fresh->AudioFileIdOverride = overrideId;
    int64_t n = fresh->LoadFromStream(s);
    if (n == 0) throw EStreamError("clip pattern missing");
    int32_t tpqn = song->Tpqn();
    // Times in the file count in its own resolution: from 480 to a song at 120, tick 960 becomes
    // 240.
    if (fileTpqn != tpqn && fileTpqn > 0) fresh->ScaleTimes(fileTpqn, tpqn);
    fresh->KeepStoredId = true;
    fresh->AudioFileIdOverride = -1;
    // The pattern gets a new id from the song's list, so it cannot be taken for a pattern that
    // already has the stored one.
    fresh->PatternId = list->NewPatternId();
    TPattern* p = fresh.release();
    list->AddUnique(p);
    BeginUpdate();
    SetPattern(p);
    // With an offset the pattern starts earlier, so that the audible edge falls on tick: tick 1000
    // and offset 200 give PatternStart 800. It is not put before 0, so tick 100 gives 0 and the
    // edge lies at 200.
    if (StartOffset < 1) SetPatternStart(tick);
    else SetPatternStart(std::max<int64_t>(static_cast<int64_t>(tick) - StartOffset, 0));
    EndUpdate();
    return s.GetPosition() - start;
  });
}

bool TTrackClip::LoadFromClipFile(const std::string& path, int32_t tick) {
  try {
    TFileStream f(path, TFileMode::OpenRead);
    // A result of 0 bytes, as for a missing tag, counts as not loaded.
    return ReadClipFile(f, tick) > 0;
  } catch (const std::exception& e) {
    ShowErrorMessage("Cannot read \"" + path + "\": " + e.what());
    return false;
  }
}

// Failures end here as a message and false, so callers need not catch standard exceptions.
bool TTrackClip::SaveToClipFile(const std::string& path) {
  try {
    WriteFileSafely(path, [this](TStream& f) { WriteClipFile(f); });
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}
