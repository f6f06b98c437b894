// The arrangement's command dispatcher and the track, clip-file, new-clip and
// note commands it runs. Each command that changes the song runs inside the
// edit guard as one undo step; a step that changed nothing is dropped.

#include <algorithm>
#include <filesystem>
#include <utility>

#include "arrangement/ArrangerDialogs.h"
#include "arrangement/ClipOperations.h"
#include "arrangement/EditGuard.h"
#include "arrangement/FrozenTrack.h"
#include "arrangement/SongStep.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/TrackMasterHost.h"
#include "base/GlobalSettings.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "song/EventList.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/SongCommon.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackClipList.h"
#include "song/TrackList.h"
#include "song/xsStreamUtils.h"

namespace {
// The refusal message in InsertTracksCommand spells out 50 in its text, so change the two
// together.
constexpr int kMaxInsertTracks = 50;

// Pairs a menu command number with the song edit it runs; BuildCommandMenu puts the same numbers
// on its items, such as 33 for Transpose. TrackCommand searches this table before its switch, so a
// number listed here never reaches a case there.
const std::pair<int, TArrangerEdit> kEditCommands[] = {
    {33, TArrangerEdit::Transpose},   {34, TArrangerEdit::ScaleVelocities}, {35, TArrangerEdit::Quantize},
    {36, TArrangerEdit::Randomize},   {37, TArrangerEdit::ScaleLengths},    {38, TArrangerEdit::FixedLengths},
    {39, TArrangerEdit::Interpolate}, {40, TArrangerEdit::Thin},            {41, TArrangerEdit::ForceToKey},
    {42, TArrangerEdit::Cut},         {43, TArrangerEdit::Copy},            {44, TArrangerEdit::Paste},
    {45, TArrangerEdit::Delete},      {46, TArrangerEdit::SelectAll},       {52, TArrangerEdit::DeleteClips},
    {55, TArrangerEdit::Harmonize},   {57, TArrangerEdit::MidiDelay}};
}  // namespace

// Runs one numbered command and returns false when it could not run. Edit numbers go straight to
// Commands. The rest work on the clicked clip and track, read once below, and the cases that need
// one of them test it first, so a click on empty space gives false.
bool TTrackMaster::TrackCommand(int32_t command) {
  for (auto [number, edit] : kEditCommands)
    if (number == command) return Commands && Commands->Edit(edit);

  TTrackClip* clip = ClickedClip();
  TTrackObject* track = ClickedTrack();
  // Builds a TClipOperations for a single command, hands it the clicked clip, the snap function
  // and the remembered link target, and runs the given step on it. It returns false only without
  // an edit guard; true means the step ran, not that it changed something.
  auto clipOps = [&](auto&& run) {
    TEditGuard* guard = Commands ? Commands->EditGuard() : nullptr;
    if (!guard) return false;
    TClipOperations ops(*this, Patterns, *guard);
    ops.ClickedClip = clip;
    ops.LinkToClipId = LinkToClipId;
    ops.SnapTime = [this](int64_t t, int32_t g) { return SnapTime(t, g); };
    run(ops);
    // ops dies with this call, so a link target that run has set would be lost without the copy
    // back. That is how the choice made by command 47 is still there when command 32 runs later.
    LinkToClipId = ops.LinkToClipId;
    return true;
  };

  switch (command) {
    case 1: return InsertTracksCommand();
    case 2: return track && InsertFolderCommand();
    case 3: return track && DeleteTrackCommand();
    case 4: return track && DuplicateTrackCommand();
    case 5: return clip && Commands && Commands->OpenClipEditor(clip->ClipId);
    case 6: {
      if (!clip) return false;
      auto* owner = static_cast<TSequencerTrack*>(clip->Track);
      if (!owner) return false;
      // The pattern the cases with a TSongStep follow: open the step, leave if it did not open,
      // change the song, then Keep. A return before Keep leaves no undo entry.
      TSongStep step(Owner_, "Delete Clip", ukDeleteClip);
      if (!step) return false;
      owner->RemoveClip(clip);
      step.Keep();
      return true;
    }
    case 7: return clip && clipOps([&](TClipOperations& ops) { ops.SplitClip(clip, Owner_ ? Owner_->SongPosition() : 0); });
    case 8: return clip && clip->SaveClipFileAs();
    case 10: SetShowTrackList(ShowTrackList ? 0 : 1); return true;
    case 11: return NewClipDialog();
    case 13: {
      if (!clip || !Owner_) return false;
      // Playback reads the clip: change it inside the edit guard, and keep no step for a cancelled dialog.
      TSongStep step(Owner_, "Edit Clip Properties", ukClipProperties);
      if (!step) return false;
      // The struct carries the clip itself and nothing is copied back after OK, unlike the note
      // dialog in ModifyNote. So the step has to be open before the dialog is asked.
      TClipEditFields fields{clip};
      if (!Ui().Ask(fields)) return false;
      step.Keep();
      return true;
    }
    case 14:
    case 15: {
      if (!Owner_) return false;
      // Through the lists' own undo steps, as the main window's View menu opens them.
      const bool ok = command == 14 ? Owner_->SongMarkers().EditWithUndo() : Owner_->SongMeterKeys().EditWithUndo();
      // Posted whether or not the edit went through; ok decides only the return value.
      Owner_->PostDataChanged();
      return ok;
    }
    case 16:
      if (!track || track->IsFolder() || !track->IsSequencerTrack()) return false;
      track->ShowPlugin();
      return true;
    case 17: return track && LoadClipFileDialog();
    case 18: return track && clipOps([](TClipOperations& ops) { ops.MergeSelectedClips(true, false, false, nullptr); });
    case 19: {
      if (!clip) return false;
      TSongStep step(Owner_, "Reset Clip Offsets", ukResetClipOffsets);
      if (!step) return false;
      // The bracket makes the offset and the duration change as one update, so nothing reacts to
      // the clip with only one of them reset.
      clip->BeginUpdate();
      clip->SetStartOffset(0);
      clip->SetDuration(0);
      clip->EndUpdate();
      step.Keep();
      return true;
    }
    case 20: {
      if (!clip) return false;
      TSongStep step(Owner_, "Unlink Clip", ukUnlinkClip);
      if (!step) return false;
      // Tested with the step already open; an unlinked clip returns before Keep and so leaves no
      // undo entry.
      if (!clip->IsLinked()) return false;
      clip->UnlinkAsk();
      step.Keep();
      return true;
    }
    case 21: SetAdjustOffsetsMode(AdjustOffsetsMode ? 0 : 1); return true;
    case 23:
      if (!clip || !clip->Pattern || !clip->Pattern->IsAudioPattern()) return false;
      clip->ShowAudioFile();
      return true;
    case 24:
      if (!track) return false;
      track->SetActive(!track->Active);
      return true;
    case 25: return clip && clip->ShowEventTable();
    case 26: SnapSelection(); return true;
    case 27: SnapSelectionStart(); return true;
    case 28: SnapSelectionEnd(); return true;
    case 29: return AlignSelectionDialog();
    case 30: return clip && clipOps([](TClipOperations& ops) { ops.RemoveClipOffsets(); });
    case 31: {
      if (!Commands) return false;
      // Reads the present state, sets the opposite and stores it as 1 or 0 in the global settings.
      // With the safe loop off, on becomes true and 1 is written.
      const bool on = !Commands->SafeLoop();
      Commands->SetSafeLoop(on);
      WriteGlobalInt("SEQX", "SAFELOOP", on ? 1 : 0);
      return true;
    }
    case 32: return track && clipOps([](TClipOperations& ops) { ops.LinkClips(); });
    case 47: return track && clip && clipOps([](TClipOperations& ops) { ops.SetLinkToClip(); });
    case 48: return clipOps([](TClipOperations& ops) { ops.UnlinkClips(); });
    case 49: return FreezeTracks();
    case 50:
      // These tests make the static_cast below valid. They also keep a null track from being
      // passed on, because Unfreeze takes null to mean every frozen track, which is command 51.
      if (!track || track->IsFolder() || !track->IsSequencerTrack() || !Commands) return false;
      return Commands->Unfreeze(static_cast<TSequencerTrack*>(track));
    case 51: return Commands && Commands->Unfreeze(nullptr);
    case 53:
      if (!clip) return false;
      ComposeClip(*clip);
      return true;
    case 54:
    case 56:
      // ComposeAgain makes the same test but returns nothing, so it is repeated here to give the
      // caller a false result when no composer is open.
      if (!clip || !ComposerShowing || !ComposerShowing()) return false;
      ComposeAgain(*clip, command == 54 ? "" : "last");
      return true;
    default: return false;
  }
}

// ---- freezing ----------------------------------------------------------------------------------

namespace {
// The dialog and the stored setting hold an index into this list, not the rate, so reordering it
// would change what a saved setting means. Index 2, the default, is 44100, and TFreezeTracksFields
// starts at the same index.
constexpr int32_t kFreezeRates[] = {11025, 22050, 44100, 48000, 96000, 192000};
// The count bounds the index checks in FreezeTracks and must equal the length of the list above,
// or a valid rate is refused or the array is read past its end.
constexpr int32_t kFreezeRateCount = 6, kDefaultFreezeRate = 2;

// Every track's solo state comes back on every way out of the command.
class TSoloRestore {
 public:
  // Stores one flag per list position, with false for an empty slot, so that flag i belongs to
  // track i.
  explicit TSoloRestore(TSequencerTrackList& tracks) : Tracks_(tracks) {
    for (int i = 0; i < tracks.Count(); ++i) Saved_.push_back(tracks.GetTrack(i) && tracks.GetTrack(i)->Solo);
  }
  ~TSoloRestore() {
    // Restores by position, so the tracks must keep their order while this object lives. Testing
    // both counts keeps the loop inside the saved flags if the list has grown and inside the list
    // if it has shrunk.
    for (int i = 0; i < Tracks_.Count() && i < static_cast<int>(Saved_.size()); ++i)
      if (TSequencerTrack* t = Tracks_.GetTrack(i)) t->SetSolo(Saved_[static_cast<size_t>(i)]);
  }
  TSoloRestore(const TSoloRestore&) = delete;
  TSoloRestore& operator=(const TSoloRestore&) = delete;

 private:
  TSequencerTrackList& Tracks_;
  std::vector<bool> Saved_;
};
}  // namespace

// Uses the solo flags as the selection for the renderer: the tracks that qualify are soloed, the
// others are not, and RenderFrozen renders what is soloed. The result becomes one TOfflineTrack
// that the rendered tracks all point to, and TSoloRestore then puts the user's solos back.
bool TTrackMaster::FreezeTracks() {
  if (Owner_ && Owner_->IsPlaying()) {
    Ui().ShowInfoMessage("Cannot freeze tracks during playback. Stop playback.");
    return false;
  }
  TSequencerTrackList* tracks = Owner_ ? Owner_->TrackList() : nullptr;
  TOfflineTracks* store = Commands ? Commands->FrozenStore() : nullptr;
  if (!tracks || !store) return false;

  // The dialog's record: the stored format, one line per track, the solo
  // tracks for its "Select Solo Tracks" and the clicked track preselected.
  int32_t rateIndex = ReadGlobalInt("OFFLINETRACKSDLG", "SAMPLERATE", kDefaultFreezeRate);
  // A stored index outside the list falls back to the default: 9 becomes 2, which is 44100.
  if (rateIndex < 0 || rateIndex >= kFreezeRateCount) rateIndex = kDefaultFreezeRate;
  TFreezeTracksFields f;
  f.SampleRateIndex = rateIndex;
  f.Float = ReadGlobalBool("OFFLINETRACKSDLG", "FLOAT", false);
  TTrackObject* clicked = ClickedTrack();
  for (int i = 0; i < tracks->Count(); ++i) {
    TSequencerTrack* t = tracks->GetTrack(i);
    // A missing track still gets an empty line, because the dialog returns line numbers that are
    // used as track indexes below.
    std::string line = t ? TrimControl(t->GetName()) : std::string();
    if (t && t->OfflineTrack) line += " ( Already Frozen )";
    if (t && t->ClipList.Count() == 0) line += " ( Track is empty )";
    f.Tracks.push_back(line);
    if (t && t->Solo) f.SoloTracks.push_back(i);
    if (t && clicked == t) f.Selected.push_back(i);
  }
  if (!Ui().Ask(f)) return false;
  // Turns the chosen lines into one flag per track. Duplicates collapse and numbers outside the
  // list are ignored: with 5 tracks, a choice of 1, 1 and 9 sets only flag 1.
  std::vector<bool> selected(static_cast<size_t>(tracks->Count()), false);
  bool any = false;
  for (int32_t i : f.Selected)
    if (i >= 0 && i < tracks->Count()) any = selected[static_cast<size_t>(i)] = true;
  if (!any) {
    Ui().ShowInfoMessage("Please choose at least one track...");
    return false;
  }
  rateIndex = f.SampleRateIndex;
  // Checked again because the dialog may have changed the index, and it picks from kFreezeRates
  // below.
  if (rateIndex < 0 || rateIndex >= kFreezeRateCount) rateIndex = kDefaultFreezeRate;
  const bool asFloat = f.Float;
  // Written before the render, so the chosen format is remembered even if nothing qualifies or the
  // render fails.
  WriteGlobalInt("OFFLINETRACKSDLG", "SAMPLERATE", rateIndex);
  WriteGlobalBool("OFFLINETRACKSDLG", "FLOAT", asFloat);

  TSongStep step(Owner_, "Freeze Track/s", ukFreezeTracks);
  if (!step) return false;
  // Declared after step and therefore destroyed before it, so the solos are back in place while
  // the undo step is still open.
  TSoloRestore restore(*tracks);
  // Only audible, unfrozen tracks with clips whose output is a card render.
  bool qualified = false;
  for (int i = 0; i < tracks->Count(); ++i) {
    TSequencerTrack* t = tracks->GetTrack(i);
    if (!t) continue;
    const bool render = selected[static_cast<size_t>(i)] && !t->OfflineTrack && t->IsAudible() &&
                        t->TrackType != ttMidi && t->ClipList.Count() > 0;
    // Also clears the solo of each track that is not rendered; otherwise a track the user had
    // soloed would be mixed into the result. The flag marks the rendered tracks again when the
    // links are set below.
    t->SetSolo(render);
    qualified = qualified || render;
  }
  if (!qualified) {
    Ui().ShowInfoMessage(
        "All the tracks selected to be frozen were either empty, MIDI tracks or disabled. Choose tracks with events or "
        "audio and try again.");
    return false;
  }
  {
    // The tree holds its updates while the step is open; the render's dispatch
    // must play the chosen tracks alone now.
    TAudioLockGuard lock;
    AnySoloBelow = AnySoloBelowNow();
  }
  TRenderResult result;
  // The tag and the sample width belong together: 3 with 32 bits for float, 1 with 16 bits
  // otherwise.
  result.FormatTag = asFloat ? 3 : 1;
  result.BitsPerSample = asFloat ? 32 : 16;
  result.Channels = 2;
  result.SampleRate = kFreezeRates[rateIndex];
  result.Folder = store->OfflineFolder;
  if (!Commands->RenderFrozen(result) || result.Entries.empty()) return false;
  // Frozen tracks play on an audio-channel card; a rack without one gets one.
  if (TSynthRackLink* rack = Owner_->SynthRack(); rack && MakeFrozenAudioCardHook() && !MakeFrozenAudioCardHook()(*rack))
    Ui().ShowErrorMessage("The frozen tracks have no card to play on: an Audio Channel card could not be added.");

  // Added only once the render has delivered entries, so a failed render leaves no empty frozen
  // track in the store.
  TOfflineTrack* frozen = store->AddTrack();
  frozen->Unsaved = 1;
  for (const TRenderResultEntry& e : result.Entries) frozen->AddClip(e);
  {
    TAudioLockGuard lock;  // the clock reads the links
    for (int i = 0; i < tracks->Count(); ++i)
      if (TSequencerTrack* t = tracks->GetTrack(i); t && t->Solo && t->IsAudible()) {
        // The pointer and the id are set together under the lock, so they name the same frozen
        // track whenever the lock is free.
        t->OfflineTrack = frozen;
        t->OfflineTrackId = frozen->Id;
      }
  }
  tracks->ApplyOutputs();
  step.Keep();
  return true;
}

// ---- track and folder commands ----------------------------------------------------------------

bool TTrackMaster::InsertTracksCommand() {
  TTrackObject* target = ClickedTrack();
  // With no track clicked, the root itself is the target, so the command also works on an empty
  // arrangement.
  if (!target) target = this;
  std::string text = "1";
  if (!Ui().InputQuery("Insert Track/s", "Enter number of tracks...", text)) return false;
  // MenuNumber gives 0 for text that is no number, and the lower bound turns that into one track:
  // "abc" and "-3" insert 1, "12" inserts 12.
  const int32_t n = std::max(MenuNumber(text), 1);
  if (n > kMaxInsertTracks) {
    Ui().ShowInfoMessage("Max 50 tracks can be inserted at one time");
    return false;
  }
  TSongStep step(Owner_, "Insert Track/s", ukInsertTracks);
  if (!step) return false;
  // Kept ahead of the inserts because nothing after this point can turn the command down.
  step.Keep();
  for (int32_t i = 0; i < n; ++i) InsertTrackAt(target);
  return true;
}

bool TTrackMaster::InsertFolderCommand() {
  TTrackObject* target = ClickedTrack();
  if (!target) return false;
  TSongStep step(Owner_, "Insert Folder", ukInsertFolder);
  if (!step) return false;
  step.Keep();
  InsertFolderAt(target);
  return true;
}

bool TTrackMaster::DeleteTrackCommand() {
  TTrackObject* target = ClickedTrack();
  // The root is a track object too, but it holds all the others and must not be deleted.
  if (!target || target == this) return false;
  TSongStep step(Owner_, "Delete Track", ukDeleteTrack);
  if (!step) return false;
  step.Keep();
  // The track to free is already held in target, so clearing the menu's targets does not affect
  // which one is freed.
  ResetMenuTargets();
  if (ClickedClipId >= 0 && !GetClipById(ClickedClipId)) ClickedClipId = -1;
  FreeTrackObject(target);
  return true;
}

bool TTrackMaster::DuplicateTrackCommand() {
  TTrackObject* target = ClickedTrack();
  if (!target || target->IsFolder() || !target->IsSequencerTrack()) return false;
  TSongStep step(Owner_, "Duplicate Track", ukDuplicateTrack);
  if (!step) return false;
  // No is an answer here, not a cancel: the track is still duplicated, without its clips and
  // events.
  const bool withClips = Ui().ConfirmYesNo("With clips and events?");
  if (!DuplicateTrack(static_cast<TSequencerTrack*>(target), withClips)) return false;
  step.Keep();
  return true;
}

// Copies a track by saving the source to memory and loading that into a new track placed right
// after it, so whatever the stream format covers is copied without a list of fields here. It opens
// no undo step; DuplicateTrackCommand does that around the call. Returns null when the source has
// no parent folder to insert into.
TSequencerTrack* TTrackMaster::DuplicateTrack(TSequencerTrack* source, bool withClips) {
  if (!source || !Owner_ || !source->Parent) return nullptr;
  TMemoryStream m;
  source->SaveToStream(m);
  TUpdateBracket<TTrackMaster> update(*this);
  auto* copy = new TSequencerTrack(Owner_->TrackList());
  TTrackFolder* parent = source->Parent;
  // A source at index 2 of its folder gets its copy at index 3.
  parent->InsertChild(copy, parent->Children.IndexOf(source) + 1);
  // Saving left the position at the end of the data, so loading must start again from 0.
  m.SetPosition(0);
  copy->LoadFromStream(m);
  // Clips are looked up by id, so the copies need ids of their own; a shared id would make
  // GetClipById ambiguous.
  for (void* p : copy->ClipList.Raw())
    if (p) static_cast<TTrackClip*>(p)->ClipId = NewClipId();
  // The clips are loaded first and then removed, which keeps the track's other saved settings.
  // Each removal takes the first clip until the list is empty.
  if (!withClips) {
    TUpdateBracket<TSequencerTrack> trackUpdate(*copy);
    while (copy->ClipList.Count() > 0) copy->RemoveClip(static_cast<TTrackClip*>(copy->ClipList.Get(0)));
    copy->Events.Clear();
  }
  ChildrenChanged = true;
  copy->MarkAllDirty();
  return copy;
}

// ---- clip files ---------------------------------------------------------------------------------

bool TTrackMaster::LoadClipFile(const std::string& fileNameIn, int64_t time) {
  // Loads into the clicked track; InsertNewClipAtCurrentTrack uses the current one instead.
  TTrackObject* target = ClickedTrack();
  if (!target || target->IsFolder() || !target->IsSequencerTrack()) return false;
  auto* track = static_cast<TSequencerTrack*>(target);
  std::string fileName = fileNameIn;
  // Serves only to see whether a name was given. The name itself is used as it came, so leading or
  // trailing blanks that belong to a real file name survive.
  auto trimmed = [](const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  // Ask for the file before anything changes: a cancelled dialog leaves no step.
  if (trimmed(fileName).empty()) {
    // A clip with no track, made just to reach the file dialog; it joins no list and ends with
    // this block.
    TTrackClip probe(nullptr);
    if (!probe.BrowseClipFile(fileName)) return false;
  }
  // With the error code, an unreadable path gives false instead of an exception. A missing file or
  // a folder is turned away before the undo step opens.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return false;
  TSongStep step(Owner_, "Load Clip", ukLoadClip);
  if (!step) return false;
  // The pointer owns the clip until it has loaded, so a failed load frees it and the track is
  // never touched.
  auto clip = std::make_unique<TTrackClip>(track);
  // The time is limited as a 64-bit value before it is narrowed, so an oversized one cannot wrap
  // to a negative tick; -480 becomes 0.
  if (!clip->LoadFromClipFile(fileName, static_cast<int32_t>(std::clamp<int64_t>(time, 0, kMaxSongTick)))) return false;
  {
    TUpdateBracket<TSequencerTrack> update(*track);
    // Release hands the clip over to the track's list.
    track->ClipList.Add(clip.release());
  }
  step.Keep();
  return true;
}

bool TTrackMaster::LoadClipFileDialog() { return LoadClipFile("", Owner_ ? Owner_->SongPosition() : 0); }

// ---- new clips and the composer -----------------------------------------------------------------

bool TTrackMaster::InsertNewClipAtCurrentTrack(int64_t time) {
  TSequencerTrack* track = GetCurrentTrack();
  if (!track) {
    Ui().ShowInfoMessage("No track is active. Click on a track to make it active.");
    return false;
  }
  if (Owner_ && Owner_->IsPlaying()) {
    Ui().ShowInfoMessage("Not while recording or playing");
    return false;
  }
  TSongStep step(Owner_, "Insert New Clip", ukInsertNewClip);
  if (!step) return false;
  // Destroyed before step, so the update ends while the undo step is still open.
  TUpdateBracket<TTrackMaster> update(*this);
  // A time before the song start becomes 0, and -1 asks for a clip that plays no pool wave.
  TTrackClip* clip = track->AddTakeClip(std::max<int64_t>(time, 0), -1);
  if (!clip) return false;
  if (clip->Pattern) clip->Pattern->SetName("");
  step.Keep();
  return true;
}

bool TTrackMaster::NewClipDialog() {
  TTrackObject* target = ClickedTrack();
  if (!target || target->IsFolder() || !target->IsSequencerTrack()) return false;
  auto* track = static_cast<TSequencerTrack*>(target);
  TNewClipFields f;
  f.Time = static_cast<int32_t>(Owner_ ? Owner_->SongPosition() : 0);
  if (!Ui().Ask(f)) return false;
  const int32_t wave = f.Wave;
  // The default of -1 means an empty MIDI clip and skips the pool check. A chosen wave must exist
  // in the pool before the undo step opens.
  if (wave >= 0) {
    TAudioPool* pool = Owner_ ? Owner_->AudioPool() : nullptr;
    if (!pool || !pool->WaveByID(wave)) {
      Ui().ShowInfoMessage(
          "The selected Wave is not assigned! Something is very wrong. Save the song and try again with another wave.");
      return false;
    }
  }
  TSongStep step(Owner_, "Insert New Clip", ukInsertNewClip);
  if (!step) return false;
  TUpdateBracket<TTrackMaster> update(*this);
  TTrackClip* clip = track->AddTakeClip(std::max(f.Time, 0), wave);
  if (!clip) return false;
  std::string name = f.Name;
  // Strips spaces only, not tabs. For "  Intro " a is 2 and b is 6, which leaves the five letters;
  // a name of spaces alone becomes empty.
  const size_t a = name.find_first_not_of(' '), b = name.find_last_not_of(' ');
  name = a == std::string::npos ? std::string() : name.substr(a, b - a + 1);
  if (clip->Pattern) clip->Pattern->SetName(name);
  step.Keep();
  return true;
}

// Refuses audio clips with a message, but lets a clip without a pattern through. It replaces the
// clip selection before it opens the composer.
void TTrackMaster::ComposeClip(TTrackClip& clip) {
  if (clip.Pattern && clip.Pattern->IsAudioPattern()) {
    Ui().ShowInfoMessage("Cannot compose for audio clips");
    return;
  }
  Ui().SetBusyCursor(true);
  // Must come before SelectClips, or it would undo the selection made there.
  SelectAllClips(false);
  if (clip.Track) clip.Track->SelectClips(GetSelectionStart(), GetSelectionEnd(), 0, true);
  if (ShowComposer) ShowComposer(clip, "", false);
  Ui().SetBusyCursor(false);
}

void TTrackMaster::ComposeAgain(TTrackClip& clip, const std::string& preset) {
  // The quiet counterpart of ComposeClip: it needs a composer that is already open, leaves the
  // selection alone and shows no message when it declines.
  if (!ComposerShowing || !ComposerShowing() || !ShowComposer) return;
  if (clip.Pattern && clip.Pattern->IsAudioPattern()) return;
  ShowComposer(clip, preset, true);
}

// ---- the note dialog ------------------------------------------------------------------------------

bool TTrackMaster::ModifyNote(TTrackClip& clip, TEventRecord& note) {
  TPattern* pattern = clip.Pattern;
  // Compares by address, so note must be the record inside the clip's own pattern; a copy with
  // equal values is refused.
  if (!pattern || pattern->IndexOf(&note) < 0) return false;
  // The dialog shows song time while the note stores time from the pattern start. With
  // PatternStart 1920 and a note at 240 it shows 2160; entering 2400 stores 480. The sum is made
  // in 64 bits so it cannot overflow.
  TNoteValuesFields f{static_cast<int64_t>(clip.PatternStart) + note.Time, note.Data1, note.Data2, note.Length,
                      note.Channel};
  if (!Ui().Ask(f)) return false;
  // Fetched after the dialog, so the guard is not held while the user is typing and a cancel
  // leaves nothing to close.
  TEditGuard* guard = Commands ? Commands->EditGuard() : nullptr;
  if (!guard) return false;
  TEditScope edit(*guard);
  if (!edit) return false;
  // From here to EndTrackUndo there must be no early return, or the undo step would stay open.
  TUndoRedo* step = guard->BeginTrackUndo("Modify note", ukNoteChange, &clip);
  // The list is re-sorted and its note-offs rebuilt, or playback skips or hangs notes.
  {
    TUpdateBracket<TPattern> update(*pattern);
    // A time before the pattern start would be negative and is moved to 0: with PatternStart 1920,
    // entering 1000 gives -920 and stores 0.
    note.Time = static_cast<int32_t>(std::clamp<int64_t>(f.Time - clip.PatternStart, 0, kMaxSongTick));
    note.Data1 = std::clamp(f.Pitch, 0, 127);
    note.Data2 = std::clamp(f.Velocity, 0, 127);
    note.Length = std::max(f.Duration, 1);  // a note of no length would never sound
    note.Channel = static_cast<int16_t>(std::clamp(f.Channel, 0, 15));
    // Called after all five fields are set and inside the bracket, so the list is rebuilt once
    // from the final values.
    pattern->NotesChanged();
  }
  clip.Changed();
  guard->EndTrackUndo(step, &clip);
  return true;
}
