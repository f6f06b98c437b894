/*
 * Carries out the arrangement menus' commands on one sequencer: most edits are forwarded to a set
 * of edit commands, while selecting all, freezing and settings work on the sequencer's own state.
 * The edit set is looked up again on each call, so it can change between two commands. Results
 * come back as a bool, false when nothing could be run. The sequencer is held by reference and
 * must outlive this object.
 */
#include "sequencer/ArrangerLink.h"

#include <algorithm>

#include "arrangement/ArrangementUi.h"
#include "arrangement/FrozenTrack.h"
#include "arrangement/SelectionClipboard.h"
#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "sequencer/EditCommands.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SnapDialogs.h"
#include "song/SequencerTrack.h"
#include "song/SongWindowLinks.h"
#include "song/TrackList.h"

TSequencerArrangerCommands::TSequencerArrangerCommands(TSequencer& seq) : Seq_(seq) {}
TSequencerArrangerCommands::~TSequencerArrangerCommands() = default;

TEditCommands* TSequencerArrangerCommands::Commands() {
  if (EditCommandsSource)
    if (TEditCommands* c = EditCommandsSource()) return c;
  // Reached when no source is set or the source answers null. The set is made on first need and
  // kept, so later fallbacks share its state.
  if (!Own_) Own_ = std::make_unique<TEditCommands>(Seq_);
  return Own_.get();
}

TEditGuard* TSequencerArrangerCommands::EditGuard() { return Seq_.EditGuard.get(); }

bool TSequencerArrangerCommands::Edit(TArrangerEdit what) {
  TEditCommands* c = Commands();
  if (!c || !Seq_.TrackMaster) return false;
  switch (what) {
    case TArrangerEdit::Cut: return c->CopyOrCut(true);
    case TArrangerEdit::Copy: return c->CopyOrCut(false);
    case TArrangerEdit::Paste: return c->DoPaste();
    case TArrangerEdit::Delete: return c->DeleteSelection();
    case TArrangerEdit::DeleteClips: {
      // This case calls the clipboard directly, so it asks for permission itself. True then means
      // the delete was run, not that a clip was found.
      if (!c->CanEdit()) return false;
      c->Clipboard().DeleteSelection(Seq_.LoopStart, Seq_.LoopEnd, kDeleteClips);
      return true;
    }
    case TArrangerEdit::SelectAll: {
      if (!Seq_.CheckRecord()) return false;
      TTrackMaster& m = *Seq_.TrackMaster;
      // An empty song still gets a range one tick long, 0 to 1, rather than an empty one.
      m.SetTimeSelection(0, std::max(m.SongEndTick(), 1));
      {
        // The inner block ends the bracket before the selected clips are collected below.
        TUpdateBracket<TTrackMaster> update(m);
        m.SelectAllClips(true);
      }
      m.CollectSelectedClips(m.SelectedClips);
      return true;
    }
    case TArrangerEdit::Transpose: return c->DoTranspose();
    case TArrangerEdit::ScaleVelocities: return c->DoScaleVelocities();
    case TArrangerEdit::Quantize: return c->DoQuantize();
    case TArrangerEdit::Randomize: return c->DoRandomize();
    case TArrangerEdit::ScaleLengths: return c->DoScaleLengths();
    case TArrangerEdit::FixedLengths: return c->DoFixedLengths();
    case TArrangerEdit::Interpolate: return c->DoInterpolate();
    case TArrangerEdit::Thin: return c->DoThin();
    case TArrangerEdit::ForceToKey: return c->DoForceToKey();
    case TArrangerEdit::Harmonize: return c->DoHarmonize();
    case TArrangerEdit::MidiDelay: return c->DoMidiDelay();
  }
  return false;
}

bool TSequencerArrangerCommands::ShiftX(int32_t ticks) {
  TEditCommands* c = Commands();
  return c && c->ShiftX(ticks);
}

bool TSequencerArrangerCommands::SnapDialog(TSnapDialogKind kind, int32_t initial, int32_t& value) {
  int32_t v = initial;
  bool ok = false;
  if (kind == TSnapDialogKind::Snap) {
    TSnapFields f{initial, v, Seq_.TPQN};
    ok = Ui().Ask(f);
    v = f.Resolution;
  } else {
    TSeqSnapFields f{initial, v, Seq_.TPQN};
    ok = Ui().Ask(f);
    v = f.Resolution;
  }
  // A cancelled dialog leaves the caller's value untouched; an accepted one is held within the
  // snap limits.
  if (ok) value = std::clamp(v, kMinSnapTicks, kMaxSnapTicks);
  return ok;
}

void TSequencerArrangerCommands::SnapGridChosen(int32_t tag) { Seq_.PostToAll(WM_SEQ_SETTINGS, tag); }

bool TSequencerArrangerCommands::OpenClipEditor(int32_t clipId) {
  TSongWindowLink* link = SongWindowLink();
  return link && link->OpenClipEditor(Seq_, clipId);
}

TOfflineTracks* TSequencerArrangerCommands::FrozenStore() {
  if (!Seq_.FrozenTracks) Seq_.FrozenTracks = std::make_shared<TOfflineTracks>();
  // Filled only while empty: a store that already has a folder keeps it when FreezeFolder changes
  // later.
  if (Seq_.FrozenTracks->OfflineFolder.empty()) Seq_.FrozenTracks->OfflineFolder = Seq_.FreezeFolder;
  return Seq_.FrozenTracks.get();
}

bool TSequencerArrangerCommands::RenderFrozen(TRenderResult& result) {
  try {
    return Seq_.FreezeTracks(result);
  } catch (const std::exception& e) {
    Ui().ShowErrorMessage(e.what());
    return false;
  }
}

bool TSequencerArrangerCommands::Unfreeze(TSequencerTrack* track) {
  if (!Seq_.FrozenTracks || !Seq_.Tracks) return false;
  std::vector<TFrozenTrackLink> links;
  // The links point into the tracks themselves, so they are good only while the tracks live; they
  // are used within this call alone.
  for (int i = 0; i < Seq_.Tracks->Count(); ++i)
    if (TSequencerTrack* t = Seq_.Tracks->GetTrack(i)) links.push_back({&t->OfflineTrackId, &t->OfflineTrack});
  // A null track means all of them. For a single track the links of the whole song go along too.
  bool done = track ? UnfreezeClickedTrack(*Seq_.FrozenTracks, {&track->OfflineTrackId, &track->OfflineTrack}, links)
                    : UnfreezeAll(*Seq_.FrozenTracks, links);
  if (done) Seq_.Tracks->ApplyOutputs();
  return done;
}

bool TSequencerArrangerCommands::SafeLoop() const { return Seq_.SafeLoop; }
void TSequencerArrangerCommands::SetSafeLoop(bool on) { Seq_.SafeLoop = on; }

void InstallArrangementMenus() {
  // Static because its address is handed on and must stay valid after the return; a second call
  // passes the same object.
  static TArrangementMenusUi ui([](TSequencer& seq) { return seq.TrackMaster.get(); });
  SetArrangementUi(&ui);
}
