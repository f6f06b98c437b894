/*
 * Edits, numbers and rescales a song's track tree, schedules its repaints, and converts between
 * ticks, pixels and grid positions. Tree edits open a TUpdateBracket, change the children and set
 * a flag such as ChildrenChanged; Update reads those flags, drops the stale layout, renumbers if
 * needed and ends in RebuildClips or a plain repaint. Deferred repaints run from Refresh through
 * PostCall and posted message 12210 to DoRepaint, which lays out the rows and invalidates the
 * window. Tempo, meter, markers and the loop range are reached through Owner_, which may be null,
 * so methods check it before use.
 */
#include "arrangement/TrackMaster.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "base/GlobalSettings.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "arrangement/TrackMasterHost.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/SysXBanks.h"
#include "song/TempoList.h"
#include "song/SequencerTrack.h"
#include "song/SongCommon.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "arrangement/TrackMasterTheme.h"
#include "ui/SeqTheme.h"

namespace {
// Depth-first walk in child order that calls f on each sequencer track below obj, or on obj itself
// if it is one. Null children are skipped. The loop runs over the live child lists, so f must not
// insert or remove children.
template <class F>
void ForEachTrack(TTrackObject* obj, F&& f) {
  if (!obj) return;
  if (obj->IsFolder()) {
    auto* folder = static_cast<TTrackFolder*>(obj);
    for (void* p : folder->Children.Raw()) ForEachTrack(static_cast<TTrackObject*>(p), f);
  } else if (obj->IsSequencerTrack()) {
    f(*static_cast<TSequencerTrack*>(obj));
  }
}

// Appends the folders below folder in pre-order, a parent ahead of its subfolders. The starting
// folder itself is left out; FolderNames adds it by hand, and FolderByNumber relies on the same
// order.
void CollectFolders(TTrackFolder* folder, std::vector<TTrackFolder*>& out) {
  for (void* p : folder->Children.Raw()) {
    auto* c = static_cast<TTrackObject*>(p);
    if (c && c->IsFolder()) {
      out.push_back(static_cast<TTrackFolder*>(c));
      CollectFolders(static_cast<TTrackFolder*>(c), out);
    }
  }
}
}  // namespace

TTrackMaster::TTrackMaster(TTrackMasterHost* owner, TSequencerTrackList* tracks)
    : TArrangementRoot(tracks), Owner_(owner) {
  RegisterSequencerTrackFactory();
  Sequencer = owner;
  Arrangement = this;
  Name = "Master Track";
  RowHeight = 42;
  SetEventDefaults(DrawEvent);
  // New notes start one quarter long in the song's time base; without an owner the default of 120
  // ticks stays.
  if (owner) DrawNoteLength = owner->Tpqn();
  ReadSeqFlags();
}

void TTrackMaster::SetDrawLength(int32_t ticks) {
  if (ticks >= 1) DrawNoteLength = ticks;
}

namespace {
// Each track master's theme, made on first use and freed with its track master. GUI thread.
std::map<const TTrackMaster*, std::unique_ptr<TSeqTheme>>& Themes() {
  // Keyed by address, so the destructor has to remove the entry: a later track master allocated at
  // the same address would otherwise inherit the old theme.
  static std::map<const TTrackMaster*, std::unique_ptr<TSeqTheme>> themes;
  return themes;
}
}  // namespace

TTrackMaster::~TTrackMaster() {
  // Set before anything is torn down: from here Update returns at once and PostCall posts nothing,
  // so no new message can follow the cancellation on the next line.
  Destroying = true;
  CancelPostsOf(Handler());
  {
    TUpdateBracket<TTrackMaster> update(*this);
    TTrackFolder::Clear();
  }
  SelectedClips.Clear();
  // The theme goes with its track master (it keeps its state file as it goes).
  if (auto it = Themes().find(this); it != Themes().end()) {
    // Moved out first so that the map entry is already gone when the theme's destructor runs at
    // the end of this block.
    std::unique_ptr<TSeqTheme> theme = std::move(it->second);
    Themes().erase(it);
  }
}

// ---- colour theme ----------------------------------------------------------------------------

TSeqTheme& TrackMasterTheme(TTrackMaster& master) {
  std::unique_ptr<TSeqTheme>& theme = Themes()[&master];
  if (!theme) theme = std::make_unique<TSeqTheme>();
  return *theme;
}

// Uses count rather than operator[], so asking does not create an entry the way TrackMasterTheme
// does.
bool HasTrackMasterTheme(const TTrackMaster& master) { return Themes().count(&master) != 0; }

// One hook shared by all track masters, returned by reference so that the dialog's side can assign
// it. While it is empty, ShowTrackMasterColorsDialog does nothing.
std::function<void(TTrackMaster&)>& TrackMasterColorsDialogHook() {
  static std::function<void(TTrackMaster&)> hook;
  return hook;
}

void ShowTrackMasterColorsDialog(TTrackMaster& master) {
  if (TrackMasterColorsDialogHook()) TrackMasterColorsDialogHook()(master);
}

// ---- tree ------------------------------------------------------------------------------------

void TTrackMaster::Update() {
  if (Destroying) return;
  // Worked out before the base class's Update runs, so the choice at the end does not depend on
  // the state in which that call leaves the flags.
  bool structural = ChildrenChanged || ClipDataChanged || ClipListChanged || ActiveChanged || MuteChanged ||
                    OutputChanged;
  // The old rows may name freed objects: nothing is hit until the next layout.
  if (structural) Lay.Rows.clear(), Lay.Clips.clear();
  if (ChildrenChanged) {
    // Numbering starts at 1 and the counter is passed by reference through the whole tree. It goes
    // before the base update so that the track list is already sorted by the new ids.
    int32_t counter = 1;
    NumberTracks(counter);
  }
  TTrackFolder::Update();
  if (Owner_) Owner_->PostDataChanged();
  if (structural)
    RebuildClips();
  else
    Refresh(false);
}

void TTrackMaster::Clear() {
  // Mouse state and layout refer to tree objects, so they are dropped before the base Clear
  // empties the tree.
  ResetMouseState();
  Lay.Rows.clear();
  Lay.Clips.clear();
  TTrackFolder::Clear();
  ResetMenuTargets();
  // A track master without an owner stops here: its tree is emptied, but the pattern pool and the
  // clip selection stay as they were.
  if (Destroying || !Owner_) return;
  LinkToClipId = -1;
  {
    TUpdateBracket<TTrackMaster> update(*this);
    Patterns.Clear();
    Owner_->SongTempoList().Clear();
    Owner_->SongMeterKeys().Clear();
    Owner_->SongMarkers().Clear();
    Owner_->SongSysXBanks().Clear();
  }
  SelectedClips.Clear();
}

void TTrackMaster::RebuildClips() {
  ++RebuildCount;
  TTrackFolder::RebuildClips();
  if (!Destroying) Refresh(false);
}

void TTrackMaster::PreparePlayState() {
  ForEachTrack(this, [](TSequencerTrack& t) { t.PreparePlayState(); });
}

void TTrackMaster::ArmPreparedPlayState(bool armed) {
  ForEachTrack(this, [armed](TSequencerTrack& t) { t.ArmPreparedPlayState(armed); });
}

void TTrackMaster::DropPreparedPlayState() {
  ForEachTrack(this, [](TSequencerTrack& t) { t.DropPreparedPlayState(); });
}

void TTrackMaster::SetSolo(bool flag) {
  TUpdateBracket<TTrackMaster> update(*this);
  ForEachTrack(this, [&](TSequencerTrack& t) { t.SetSolo(flag); });
  SoloChanged = true;
}

void TTrackMaster::NumberTracks(int32_t& counter) {
  TTrackFolder::NumberTracks(counter);
  // Renumbering changes the ids, so the flat track list is sorted again to follow the tree's
  // order.
  if (Owner_ && Owner_->TrackList()) Owner_->TrackList()->SortById();
}

// Places the new track first in ref when ref is a folder, at ref's own index when it is a track
// with a parent, and otherwise first in the root. Returns null without an owner, whose track list
// the new track needs.
TSequencerTrack* TTrackMaster::InsertTrackAt(TTrackObject* ref) {
  if (!Owner_) return nullptr;
  TUpdateBracket<TTrackMaster> update(*this);
  auto* t = new TSequencerTrack(Owner_->TrackList());
  if (!ref || ref == this) {
    InsertChild(t, 0);
  } else if (ref->IsFolder()) {
    static_cast<TTrackFolder*>(ref)->InsertChild(t, 0);
  } else if (ref->Parent) {
    ref->Parent->InsertChild(t, ref->Parent->Children.IndexOf(ref));
  } else {
    InsertChild(t, 0);
  }
  ChildrenChanged = true;
  t->MarkAllDirty();
  return t;
}

// Chooses the place as InsertTrackAt does, but also works without an owner; the folder then gets a
// null track list.
TTrackFolder* TTrackMaster::InsertFolderAt(TTrackObject* ref) {
  TUpdateBracket<TTrackMaster> update(*this);
  auto* f = new TTrackFolder(Owner_ ? Owner_->TrackList() : nullptr);
  if (!ref || ref == this)
    InsertChild(f, 0);
  else if (ref->IsFolder())
    static_cast<TTrackFolder*>(ref)->InsertChild(f, 0);
  else if (ref->Parent)
    ref->Parent->InsertChild(f, ref->Parent->Children.IndexOf(ref));
  else
    InsertChild(f, 0);
  ChildrenChanged = true;
  return f;
}

// Deletes obj, so the caller's pointer is dangling afterwards. The root itself is refused.
void TTrackMaster::FreeTrackObject(TTrackObject* obj) {
  if (!obj || obj == this) return;
  TUpdateBracket<TTrackMaster> update(*this);
  {
    // The audio lock covers just the delete. Its block ends before the update bracket closes, so
    // the work done on closing does not run under this lock.
    TAudioLockGuard lock;
    delete obj;
  }
  ChildrenChanged = true;
}

// The root comes first as "1:", so the printed number is one above the index FolderByNumber
// expects: the entry "3:" is FolderByNumber(2), the second folder below the root.
void TTrackMaster::FolderNames(std::vector<std::string>& list) {
  list.clear();
  std::vector<TTrackFolder*> folders{this};
  CollectFolders(this, folders);
  for (size_t i = 0; i < folders.size(); ++i) list.push_back(std::to_string(i + 1) + ":" + folders[i]->Name);
}

TTrackFolder* TTrackMaster::FolderByNumber(int index) {
  // Zero, negative and too large indexes all give the root, so the result is never null.
  if (index <= 0) return this;
  std::vector<TTrackFolder*> folders;
  CollectFolders(this, folders);
  return index <= static_cast<int>(folders.size()) ? folders[static_cast<size_t>(index - 1)] : this;
}

TSequencerTrack* TTrackMaster::GetCurrentTrack() {
  TSequencerTrackList* tracks = Owner_ ? Owner_->TrackList() : nullptr;
  if (!tracks) return nullptr;
  // An unknown CurrentTrackId falls back to the first track of the list without changing the
  // stored id; null means there are no tracks.
  if (TSequencerTrack* t = tracks->FindById(CurrentTrackId)) return t;
  return tracks->Count() > 0 ? tracks->GetTrack(0) : nullptr;
}

// Latest clip end among the tracks that can be heard: muted tracks are left out, and so are
// unsoloed ones while any solo is on. TimeAdd is not counted, unlike in SongEndTick, which takes
// in all tracks.
int32_t TTrackMaster::MaxTrackValue() {
  int32_t m = 0;
  bool solo = AnySoloBelow;
  ForEachTrack(this, [&](TSequencerTrack& t) {
    if (!t.Mute && (!solo || t.Solo)) m = std::max(m, t.ClipsEndTime);
  });
  return m;
}

int32_t TTrackMaster::SongEndTick() {
  int32_t m = 0;
  ForEachTrack(this, [&](TSequencerTrack& t) { m = std::max(m, t.ClipsEndTime + t.TimeAdd); });
  return m;
}

void TTrackMaster::CollectSelectedClips(TTrackClipList& list) {
  list.Clear();
  // Reads the Selected flag of each clip in the tree rather than copying SelectedClips, so the
  // result comes in track order.
  ForEachTrack(this, [&](TSequencerTrack& t) {
    for (void* p : t.ClipList.Raw())
      if (p && static_cast<TTrackClip*>(p)->Selected) list.Add(p);
  });
}

void TTrackMaster::ChangeTPQN(int32_t oldTpqn, int32_t newTpqn) {
  if (!Owner_ || oldTpqn <= 0 || newTpqn <= 0 || oldTpqn == newTpqn) return;
  // The factor is a percentage held in a 32-bit float, as the stored songs were scaled.
  const float percent = static_cast<float>(newTpqn * 100.0 / oldTpqn);
  // Rounds to the nearest tick, with halves going to the even one in the default rounding mode.
  // From 480 to 120 the percentage is 25: tick 1000 becomes 250, and tick 250 gives 62.5 and
  // becomes 62.
  auto scale = [percent](int64_t v) {
    return static_cast<int64_t>(std::nearbyint(static_cast<double>(v) * percent / 100.0));
  };
  TUpdateBracket<TTrackMaster> update(*this);
  for (int i = 0; i < Patterns.Count(); ++i)
    if (TPattern* p = Patterns.GetPattern(i)) p->ScaleTimes(oldTpqn, newTpqn);
  ForEachTrack(this, [&](TSequencerTrack& t) {
    for (void* p : t.ClipList.Raw()) {
      auto* c = static_cast<TTrackClip*>(p);
      if (!c) continue;
      TUpdateBracket<TTrackClip> clipUpdate(*c);
      c->SetPatternStart(scale(c->PatternStart));
      c->SetStartOffset(static_cast<int32_t>(scale(c->StartOffset)));
      // A duration of 0 is kept as it is and never passed to the setter.
      if (c->Duration != 0) c->SetDuration(static_cast<int32_t>(scale(c->Duration)));
    }
  });
  Owner_->SetTpqn(static_cast<int16_t>(newTpqn));
  Owner_->SongTempoList().ScaleTimes(oldTpqn, newTpqn);
  TMarkers& markers = Owner_->SongMarkers();
  for (int i = 0; i < markers.Count(); ++i)
    if (TMarkerRecord* m = markers.GetMarker(i)) m->Time = static_cast<int32_t>(scale(m->Time));
  // The change notices come last, once the new time base, tempo list and marker times are all in
  // place.
  Owner_->SongMeterKeys().Changed();
  Owner_->SongTempoList().Changed();
  markers.Changed();
}

// ---- repaint and posted calls --------------------------------------------------------------------

void TTrackMaster::Refresh(bool immediate) {
  // An immediate refresh repaints inside this call. A deferred one is dropped while a hold is on,
  // because EndRepaintHold posts one itself when the last hold ends.
  if (immediate)
    DoRepaint();
  else if (RepaintHold == 0)
    PostCall(12210);
}

void TTrackMaster::DoRepaint() {
  // Painting keeps a repaint from starting inside another one, for instance when Layout leads back
  // here.
  if (RepaintHold != 0 || Painting) return;
  Painting = 1;
  ++RepaintCount;
  // Exceptions from Layout are swallowed so that Painting is always reset for them; left at 1 it
  // would block all later repaints.
  try {
    Layout();
  } catch (const std::exception&) {
  }
  Painting = 0;
  if (ArrangerWindow) ArrangerWindow->Invalidate({});
  if (OnRepaint) OnRepaint(this);
}

void TTrackMaster::EndRepaintHold() {
  // Holds nest: with two open, the first end posts nothing and the second posts a single repaint.
  // Each call must pair with one BeginRepaintHold.
  if (--RepaintHold == 0) Refresh(false);
}

void TTrackMaster::PostCall(int32_t id) {
  if (!Destroying) PostToGui(Handler(), id, nullptr, 0.0f, 0.0f);
}

void TTrackMaster::OnTrackPostBackMsg(const TPostBackRecord* record) {
  // Runs what PostCall queued: 12210 repaints, 12211 refreshes the hint, 12212 tells the owner a
  // loop wrap was handled and 12213 stops the song. Unknown ids are ignored.
  switch (record->MessageId) {
    case 12210:
      try {
        DoRepaint();
      } catch (const std::exception&) {
        ShowErrorMessage("Exception in TTrackMaster.OnTrackPostBackMsg() while DoRepaint");
      }
      break;
    case 12211:
      RefreshHint(true);
      break;
    case 12212:
      if (Owner_) Owner_->LoopWrapHandled();
      break;
    case 12213:
      if (Owner_) Owner_->Stop();
      break;
    default:
      break;
  }
}

// ---- view settings -----------------------------------------------------------------------------------

void TTrackMaster::SetHZoom(int32_t v) {
  // The lower limit of 1 keeps TicksPerPixel above zero, so its reciprocal is defined. The range
  // gives 0.02 to 2000 ticks per pixel; 256 gives 5.12. Larger values show more time.
  v = std::clamp(v, 1, 100000);
  if (v == HZoom) return;
  HZoom = v;
  TicksPerPixel = static_cast<float>(v * 0.02);
  TicksPerPixelK = TicksPerPixel / 2000.0f;
  PixelsPerTick = 1.0f / TicksPerPixel;
  CheckUpdate();
}

void TTrackMaster::SetVZoom(int32_t v) {
  v = std::clamp(v, 10, 2000);
  if (v == VZoom) return;
  VZoom = v;
  // VZoom is a percentage: 200 gives a factor of 2.0 and a step of 0.1.
  VZoomFactor = v / 100.0f;
  VZoomStep = VZoomFactor / 20.0f;
  CheckUpdate();
}

void TTrackMaster::SetHScroll(int32_t v) {
  // HScroll is in ticks, not pixels, as TickToX subtracts it before scaling. It has no upper limit
  // here.
  v = std::max(v, 0);
  if (v == HScroll) return;
  HScroll = v;
  CheckUpdate();
}

void TTrackMaster::SetVScroll(int32_t v) {
  v = std::max(v, 0);
  if (v == VScroll) return;
  VScroll = v;
  CheckUpdate();
}

int32_t TTrackMaster::TickToX(int32_t tick) const {
  // At 5.12 ticks per pixel, with HScroll 512 and ClipAreaLeft 100, tick 1024 lies 512 ticks into
  // the view, so x is 100 + 100 = 200. The subtraction is done in double, so it cannot overflow.
  return RoundToInt((static_cast<double>(tick) - HScroll) * PixelsPerTick + ClipAreaLeft);
}

int32_t TTrackMaster::XToTick(int32_t x) const {
  // Inverse of TickToX up to rounding: when zoomed out many ticks share a pixel, so a round trip
  // may not return the same tick. An x left of the clip area gives a tick before HScroll.
  return RoundToInt((static_cast<double>(x) - ClipAreaLeft) * TicksPerPixel + HScroll);
}

// ---- time selection and snapping -----------------------------------------------------------------------

int32_t TTrackMaster::GetSelectionStart() const {
  int32_t from = 0, to = 0;
  if (Owner_) Owner_->GetLoopRange(from, to);
  return from;
}

int32_t TTrackMaster::GetSelectionEnd() const {
  int32_t from = 0, to = 0;
  if (Owner_) Owner_->GetLoopRange(from, to);
  return to;
}

void TTrackMaster::SetTimeSelection(int32_t a, int32_t b) {
  if (!Owner_) return;
  // An empty range is widened to one quarter note; a reversed one is swapped on the next line.
  if (a == b) b = a + Owner_->Tpqn();
  if (b < a) std::swap(a, b);
  Owner_->SetLoopRange(a, b);
}

void TTrackMaster::SelectionFromClips() {
  bool any = false;
  int64_t from = 0, to = 0;
  for (void* p : SelectedClips.Raw()) {
    auto* c = static_cast<TTrackClip*>(p);
    if (!c) continue;
    // The first clip sets both ends. Starting the minimum from 0 instead would stretch the range
    // back to the song's start.
    if (!any) {
      from = c->Start;
      to = c->EndTime;
      any = true;
    } else {
      from = std::min<int64_t>(from, c->Start);
      to = std::max<int64_t>(to, c->EndTime);
    }
  }
  // With nothing selected the loop range is left alone.
  if (any && Owner_) Owner_->SetLoopRange(static_cast<int32_t>(from), static_cast<int32_t>(to));
}

int32_t TTrackMaster::GridStep(int32_t grid) const {
  // Note-length grids scale with the time base. At 120 ticks per quarter, -10 to -18 give 480,
  // 240, 120, 60, 40, 30, 20, 15 and 10; the divisions drop any remainder. Codes that name no
  // fixed step give 0, which SnapTime treats as no rounding.
  int32_t q = Owner_ ? Owner_->Tpqn() : 120;
  switch (grid) {
    case -10: return 4 * q;
    case -11: return 2 * q;
    case -12: return q;
    case -13: return q * 4 / 8;
    case -14: return q / 3;
    case -15: return q * 4 / 16;
    case -16: return q / 6;
    case -17: return q * 4 / 32;
    case -18: return q / 12;
    default: return grid >= 2 ? grid : 0;
  }
}

int64_t TTrackMaster::SnapTime(int64_t t, int32_t grid) {
  auto roundTo = [](int64_t v, int64_t step) -> int64_t {
    return step <= 0 ? v : static_cast<int64_t>(step * std::nearbyint(static_cast<double>(v) / step));
  };
  // Grid codes: 0 and 1 leave the time as it is, 2 and up are a step in ticks, -10 to -18 are note
  // lengths, -1 is the bar and -2 the beat. Bars and beats need the owner's meter.
  if (grid == 0 || grid == 1) return t;
  if (grid >= 2) return roundTo(t, grid);
  if (grid <= -10 && grid >= -18) return roundTo(t, GridStep(grid));
  if ((grid != -1 && grid != -2) || !Owner_) return t;
  TMeterKeys& meters = Owner_->SongMeterKeys();
  TBarRecord bar;
  if (t < 0) {
    meters.GetBarAtTime(0, bar);
    // The meter is not asked about times before 0; the bar or beat length at tick 0 is continued
    // backwards instead.
    return roundTo(t, grid == -1 ? bar.TicksPerBar : bar.TicksPerBeat);
  }
  // Clamped while still 64-bit, so that the narrowing to int32 cannot wrap.
  meters.GetBarAtTime(static_cast<int32_t>(std::min<int64_t>(t, kMaxSongTick)), bar);
  if (grid == -1) {
    // The exact middle goes to the later bar: in a bar from 0 to 480, 239 snaps to 0 and 240 to
    // 480.
    int64_t mid = bar.BarStart + (static_cast<int64_t>(bar.NextBarStart) - bar.BarStart) / 2;
    return t >= mid ? bar.NextBarStart : bar.BarStart;
  }
  if (bar.TicksPerBeat <= 0) return bar.NextBarStart;
  // Beats are counted from the bar's own start, since after a meter change bars need not begin at
  // a multiple of the beat. With beats of 120, 59 stays at the bar start and 60 moves to 120.
  int64_t beat = bar.BarStart;
  while (t >= beat + bar.TicksPerBeat / 2.0) beat += bar.TicksPerBeat;
  return beat;
}

int64_t TTrackMaster::NextBar(int64_t t) {
  if (!Owner_) return t;
  TBarRecord bar;
  if (t >= 0) {
    Owner_->SongMeterKeys().GetBarAtTime(static_cast<int32_t>(std::min<int64_t>(t, kMaxSongTick)), bar);
    return bar.NextBarStart;
  }
  Owner_->SongMeterKeys().GetBarAtTime(0, bar);
  // A missing bar length counts as 1 tick, which keeps the division below defined.
  int64_t len = bar.TicksPerBar > 0 ? bar.TicksPerBar : 1;
  int64_t r = static_cast<int64_t>(len * std::nearbyint(static_cast<double>(t) / len));
  if (t - r > len / 2) r += len;
  return r;
}

int64_t TTrackMaster::NextBeat(int64_t t) {
  if (!Owner_) return t;
  TBarRecord bar;
  if (t < 0) {
    Owner_->SongMeterKeys().GetBarAtTime(0, bar);
    int64_t len = bar.TicksPerBeat > 0 ? bar.TicksPerBeat : 1;
    int64_t r = static_cast<int64_t>(len * std::nearbyint(static_cast<double>(t) / len));
    if (t - r > len / 2) r += len;
    return r;
  }
  Owner_->SongMeterKeys().GetBarAtTime(static_cast<int32_t>(std::min<int64_t>(t, kMaxSongTick)), bar);
  if (bar.TicksPerBeat <= 0) return bar.NextBarStart;
  // Finds the first beat strictly after t, so a time already on a beat moves on: with beats of 120
  // in a bar from 0 to 480, 120 gives 240. Past the last beat, 400 gives the next bar's start,
  // 480.
  for (int64_t b = bar.BarStart; b < bar.NextBarStart; b += bar.TicksPerBeat)
    if (b > t) return b;
  return bar.NextBarStart;
}

void TTrackMaster::SnapRange(int64_t& a, int64_t& b, bool extendEmpty, int32_t grid) {
  // Ordered before snapping, so callers may pass the ends either way round; both are changed in
  // place.
  if (b < a) std::swap(a, b);
  a = SnapTime(a, grid);
  b = SnapTime(b, grid);
  // Both ends of a short range can snap to the same point. With bars of 480, 10 to 100 becomes 0
  // to 0, and extendEmpty then moves the end to 480. Grid 1 extends by one tick; grid 0 leaves the
  // range empty.
  if (!extendEmpty || a != b) return;
  if (grid == -1)
    b = NextBar(b);
  else if (grid == -2)
    b = NextBeat(b);
  else if (grid >= 1)
    b += grid;
  else if (grid <= -10 && grid >= -18)
    b += GridStep(grid);
}
