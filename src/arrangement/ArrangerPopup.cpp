// The arrangement's context menu, the clip editor's clip menu, the track
// header menus, the snap handlers and the command dispatcher.

#include <algorithm>

#include "arrangement/ArrangerDialogs.h"
#include "arrangement/ClipOperations.h"
#include "arrangement/EditGuard.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/TrackMasterHost.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/RecordSources.h"
#include "song/MeterKeys.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackClipList.h"
#include "song/TrackList.h"

namespace {
const char* const kSnapGridInfo = "The resolution/snap/grid size to use when selecting ranges and dragging clips.";
const char* const kClipOffsetSnapInfo =
    "When you adjust the length of a clip using the mouse, the length is \"snapped to\" the snap to value. It is "
    "also for adjusting the start offset of a clip.";

bool IsAudioClip(const TTrackClip* c) { return c && c->Pattern && c->Pattern->IsAudioPattern(); }

bool AudioFilePresent(const TTrackClip* c) {
  return IsAudioClip(c) && static_cast<const TAudioPattern*>(c->Pattern)->AudioFileId >= 0;
}

TMenuItem Cmd(TMenuBuild& b, std::string caption, int32_t command, bool enabled = true, bool checked = false) {
  return b.Item(std::move(caption), TMenuHandler::Command, command, enabled, checked);
}

std::string PopupText(const char* key, const char* def) { return MenuText("SeqPopupMenu", key, def); }
}  // namespace

// ---- clicked targets -----------------------------------------------------------------------

TTrackClip* TTrackMaster::ClickedClip() { return ClickedClipId >= 0 ? GetClipById(ClickedClipId) : nullptr; }

TTrackObject* TTrackMaster::ClickedTrack() {
  if (!HasClickedTrack) return nullptr;
  TTrackObject* obj = this;
  for (int32_t index : ClickedTrackPath) {
    if (!obj->IsFolder()) return nullptr;
    auto* folder = static_cast<TTrackFolder*>(obj);
    if (index < 0 || index >= folder->Children.Count()) return nullptr;
    obj = folder->GetChild(index);
  }
  return obj;
}

void TTrackMaster::SetClickedClip(TTrackClip* clip) { ClickedClipId = clip ? clip->ClipId : -1; }

void TTrackMaster::SetClickedTrack(TTrackObject* obj) {
  ClickedTrackPath.clear();
  HasClickedTrack = false;
  if (!obj) return;
  for (TTrackObject* o = obj; o != this; o = o->Parent) {
    if (!o->Parent) return;  // not in this tree
    ClickedTrackPath.push_back(o->Parent->Children.IndexOf(o));
  }
  std::reverse(ClickedTrackPath.begin(), ClickedTrackPath.end());
  HasClickedTrack = true;
}

void TTrackMaster::ResetMenuTargets() {
  ClickedClipId = -1;
  ClickedTrackPath.clear();
  HasClickedTrack = false;
}

// ---- the context menu ------------------------------------------------------------------------

std::vector<TMenuItem> TTrackMaster::BuildClipSnapMenu(TTrackClip* clip, bool withSelectItem, bool parentEnabled) {
  const int32_t id = clip ? clip->ClipId : -1;
  const int32_t q = Owner_ ? Owner_->Tpqn() : 120;
  std::vector<TMenuItem> below;
  if (parentEnabled && (!withSelectItem || clip)) {
    below.push_back(PopupMenu.Item("Whole", TMenuHandler::SelectClipWhole, id));
    below.push_back(PopupMenu.Item("Logical", TMenuHandler::SelectClipLogical, id));
    below.push_back(PopupMenu.Item("Bars or Beats", TMenuHandler::SelectClipBarsOrBeats, id));
    below.push_back(PopupMenu.Item("Aligned", TMenuHandler::SelectClipAligned, id));
  }
  std::vector<TMenuItem> items;
  auto snap = TMenuItem::Sub("Snap Clip To",
                             BuildSnapMenu(PopupMenu, TMenuHandler::SnapClipStart, 0, true, "", -1000, q), clip != nullptr);
  if (withSelectItem) {
    items.push_back(TMenuItem::Sub("Select Clip", std::move(below), clip != nullptr));
    if (items.back().SubItems.empty()) items.back() = TMenuItem::Item("Select Clip", -1, false);
  } else {
    items = std::move(below);
  }
  items.push_back(std::move(snap));
  return items;
}

void TTrackMaster::BuildPopupMenu(const TPopupTarget& target, int variant) {
  PopupMenu.Reset();
  auto& m = PopupMenu.Menu.Items;
  const int32_t q = Owner_ ? Owner_->Tpqn() : 120;
  if (variant == kPopupSnap) {
    m = BuildSnapMenu(PopupMenu, TMenuHandler::SnapGrid, 6, true, "Snap To", SnapGrid, q);
    m.push_back(PopupMenu.Item("Whats this?", TMenuHandler::ExplainSnapGrid, 0));
    return;
  }
  if (variant != kPopupFull) return;
  TTrackObject* track = target.OverTrack ? target.HoverTrack : nullptr;
  TTrackClip* clip = target.OverClip ? target.HoverClip : nullptr;
  const bool overTrack = track != nullptr;
  const bool root = track == this;
  const bool seqTrack = track && !track->IsFolder() && track->IsSequencerTrack();
  const bool overClip = clip != nullptr;
  const bool audio = IsAudioClip(clip);
  const bool audioFile = AudioFilePresent(clip);
  const bool linked = clip && clip->IsLinked();

  if (target.OnTimeline) {
    m.push_back(Cmd(PopupMenu, "Markers", 14));
    m.push_back(Cmd(PopupMenu, "Meter Keys", 15));
    m.push_back(TMenuItem::Line());
  }
  m.push_back(Cmd(PopupMenu, PopupText("STR_NewClip", "New Clip ..."), 11, seqTrack));
  const bool composer = ComposerShowing && ComposerShowing();
  if (overClip) {
    m.push_back(Cmd(PopupMenu, PopupText("STR_EditClip", "Edit Clip ..."), 5));
    if (audioFile) m.push_back(Cmd(PopupMenu, "Edit Audio...", 23));
    m.push_back(Cmd(PopupMenu, PopupText("STR_EventsList", "Events List ..."), 25));
    m.push_back(Cmd(PopupMenu, PopupText("STR_ClipProperties", "Clip Properties ..."), 13));
    m.push_back(Cmd(PopupMenu, "Select In Composer", 53, !audio));
    if (!audio && composer) {
      m.push_back(Cmd(PopupMenu, "Compose With New Groove", 54));
      m.push_back(Cmd(PopupMenu, "Compose With Previous Groove", 56));
    }
    m.push_back(TMenuItem::Line());
    m.push_back(Cmd(PopupMenu, PopupText("STR_DeleteClip", "Delete Clip ..."), 6));
    m.push_back(Cmd(PopupMenu, "Merge Clips", 18));
    m.push_back(Cmd(PopupMenu, "Unlink Clip", 20, linked));
    m.push_back(TMenuItem::Line());
  }

  // The "Clip" submenu.
  SetClickedClip(clip);
  const int32_t pos = Owner_ ? Owner_->SongPosition() : 0;
  const bool split = overClip && clip->Start < pos && clip->EndTime > pos;
  std::vector<TMenuItem> sub{Cmd(PopupMenu, "Edit Events...", 5, overClip),
                             Cmd(PopupMenu, "Edit Audio...", 23, audioFile),
                             Cmd(PopupMenu, "Events List...", 25, overClip),
                             Cmd(PopupMenu, "Properties...", 13, overClip),
                             TMenuItem::Line(),
                             Cmd(PopupMenu, "Delete", 6, overClip),
                             Cmd(PopupMenu, "Link...", 32, overClip),
                             Cmd(PopupMenu, "Link To This Clip", 47, overClip),
                             Cmd(PopupMenu, "Merge...", 18, seqTrack),
                             Cmd(PopupMenu, "Reset Start Offset And Duration", 19, overClip),
                             Cmd(PopupMenu, "Remove Start Offset And Duration", 30, overClip),
                             TMenuItem::Sub("Snap Clip To",
                                            BuildSnapMenu(PopupMenu, TMenuHandler::SnapClipStart, 0, true, "", -1000, q),
                                            overClip),
                             Cmd(PopupMenu, "Split", 7, split),
                             Cmd(PopupMenu, "Unlink", 20, linked),
                             TMenuItem::Line(),
                             Cmd(PopupMenu, "New...", 11, seqTrack),
                             Cmd(PopupMenu, "Load...", 17, seqTrack)};
  sub.push_back(Cmd(PopupMenu, "Save As...", 8, overClip));
  std::vector<TMenuItem> library = BuildClipFileMenu(PopupMenu, ClipFileFolder());
  if (library.empty()) library.push_back(TMenuItem::Item("(empty)", -1, false));
  sub.push_back(TMenuItem::Sub("Library", std::move(library), seqTrack));
  m.push_back(TMenuItem::Sub("Clip", std::move(sub)));

  if (overClip)
    for (TMenuItem& it : BuildClipSnapMenu(clip, true)) m.push_back(std::move(it));

  // The "Track" submenu.
  SetClickedTrack(track);
  auto* st = seqTrack ? static_cast<TSequencerTrack*>(track) : nullptr;
  const bool frozen = st && st->OfflineTrackId >= 0;
  const bool anyFrozen = Owner_ && Owner_->TrackList() && Owner_->TrackList()->AnyFrozen();
  const bool plugin = st && st->TrackType == ttSynth && st->OutputCard != nullptr;
  std::vector<TMenuItem> trackItems{Cmd(PopupMenu, "Insert Track", 1),
                                    Cmd(PopupMenu, "Insert Folder", 2, overTrack),
                                    Cmd(PopupMenu, "Delete", 3, overTrack && !root),
                                    Cmd(PopupMenu, "Duplicate", 4, seqTrack),
                                    TMenuItem::Line(),
                                    Cmd(PopupMenu, "Freeze Track/s...", 49, seqTrack && !frozen),
                                    Cmd(PopupMenu, "Unfreeze Track/s...", 50, seqTrack && frozen),
                                    Cmd(PopupMenu, "Unfreeze All Frozen Tracks...", 51, anyFrozen),
                                    TMenuItem::Line(),
                                    Cmd(PopupMenu, "Enabled", 24, overTrack, track && track->Active),
                                    TMenuItem::Line(),
                                    Cmd(PopupMenu, "Plugin Editor", 16, plugin)};
  const int32_t flat = st ? st->SongIndex() : -1;
  auto listItems = [&](TMenuHandler h, const std::vector<std::string>& names, int32_t current) {
    std::vector<TMenuItem> items;
    for (size_t i = 0; i < names.size(); ++i) {
      items.push_back(TMenuItem::Item(names[i], PopupMenu.Tag(h, static_cast<int32_t>(i), flat),
                                      true, static_cast<int32_t>(i) == current));
      items.back().RadioItem = true;
    }
    if (items.empty()) items.push_back(TMenuItem::Item("(none)", -1, false));
    return items;
  };
  std::vector<std::string> outputs, inputs;
  if (st) {
    st->ListOutputs(outputs);
    st->ListInputs(inputs);
  }
  trackItems.push_back(TMenuItem::Sub("Output", listItems(TMenuHandler::Output, outputs, st ? st->GetOutputIndex() : -1),
                                      seqTrack));
  trackItems.push_back(TMenuItem::Sub("Input", listItems(TMenuHandler::Input, inputs, st ? st->GetInPort() : -1),
                                      seqTrack));
  m.push_back(TMenuItem::Line());
  m.push_back(TMenuItem::Sub("Track", std::move(trackItems)));

  m.push_back(TMenuItem::Line());
  m.push_back(TMenuItem::Sub("Align Selection", BuildAlignSelectionMenu(PopupMenu)));
  std::vector<TMenuItem> seqSnap =
      BuildSnapMenu(PopupMenu, TMenuHandler::SnapGrid, 6, true, "Sequencer Snap To", SnapGrid, q);
  seqSnap.push_back(PopupMenu.Item("What's this snap to ?", TMenuHandler::ExplainSnapGrid, 0));
  m.push_back(TMenuItem::Sub("Sequencer Snap", std::move(seqSnap)));
  m.push_back(TMenuItem::Sub("Edit", BuildCommandMenu(PopupMenu, q)));

  m.push_back(TMenuItem::Line());
  m.push_back(PopupMenu.Item("Select Clips Mode", TMenuHandler::ToggleSelectMode, 0, true, SelectMode == 1));
  m.push_back(Cmd(PopupMenu, "Adjust Clip Offsets Mode", 21, true, AdjustOffsetsMode != 0));
  std::vector<TMenuItem> offsetSnap =
      BuildSnapMenu(PopupMenu, TMenuHandler::ClipOffsetSnap, 0, true, "Clip Offsets Snap", ClipOffsetSnap, q);
  offsetSnap.push_back(
      PopupMenu.Item("Whats this \"Offsets Snap To\"?", TMenuHandler::ExplainClipOffsetSnap, 0));
  m.push_back(TMenuItem::Sub("Adjust Clip Offsets Snap", std::move(offsetSnap)));
  m.push_back(PopupMenu.Item("Snap Position To Beats", TMenuHandler::ToggleSnapPosToBeats, 0, true,
                             SnapPosToBeats != 0));
  m.push_back(TMenuItem::Line());
  m.push_back(Cmd(PopupMenu, "Safe Loop", 31, true, Commands && Commands->SafeLoop()));
  m.push_back(Cmd(PopupMenu, "View Tracks Cmd", 10, true, ShowTrackList != 0));
}

void TTrackMaster::BuildClipContextMenu(TTrackClip& clip, bool withLocate) {
  PopupMenu.Reset();
  auto& m = PopupMenu.Menu.Items;
  const int32_t q = Owner_ ? Owner_->Tpqn() : 120;
  std::vector<TMenuItem> draw;
  static const char* const kNotes[] = {"Whole",         "Half",      "Quarter",           "Eighth",
                                       "Eight Triplet", "Sixteenth", "Sixteenth Triplet", "Thirty Second",
                                       "Thirty Second Triplet"};
  for (int32_t tag = 0; tag <= 8; ++tag) {
    draw.push_back(PopupMenu.Item(kNotes[tag], TMenuHandler::DrawLength, tag, true,
                                  SnapTagValue(tag, q) == DrawNoteLength));
    draw.back().RadioItem = true;
  }
  draw.push_back(TMenuItem::Line());
  draw.push_back(PopupMenu.Item("Auto Adjust Length when Drawing", TMenuHandler::ToggleAdjustDrawNoteLen, 0, true,
                                AdjustDrawNoteLen != 0));
  draw.push_back(PopupMenu.Item("Auto Adjust Length To \"Snap To\" Setting",
                                TMenuHandler::ToggleAdjustDrawNoteLenSnap, 0, true, AdjustDrawNoteLenSnap != 0));
  draw.push_back(TMenuItem::Line());
  draw.push_back(PopupMenu.Item("Reset \"Draw Note Length\"", TMenuHandler::SixteenthDrawing, 0));
  m.push_back(TMenuItem::Sub("Draw Note Length", std::move(draw)));
  m.push_back(PopupMenu.Item("Draw Note Vel (" + std::to_string(DrawVelocity) + ")", TMenuHandler::AskDrawVelocity, 0));
  m.push_back(TMenuItem::Line());
  m.push_back(Cmd(PopupMenu, "Events list", 25));
  SetClickedClip(&clip);
  SetClickedTrack(clip.Track);
  if (clip.Track) {
    m.push_back(PopupMenu.Item("Track Settings", TMenuHandler::TrackSettings, 0));
    m.push_back(PopupMenu.Item("Solo this track only", TMenuHandler::SoloTrackOnly, 0));
    m.push_back(PopupMenu.Item("Solo no tracks", TMenuHandler::SoloNoTracks, 0));
  }
  m.push_back(Cmd(PopupMenu, "Select In Composer", 53));
  if (withLocate) {
    m.push_back(TMenuItem::Line());
    int32_t tag = 0;
    for (const char* caption : {"Locate left event time", "Locate right event time", "Locate song position time",
                                "Locate selection start", "Locate selection end"})
      m.push_back(PopupMenu.Item(caption, TMenuHandler::LocateEvent, tag++));
  }
  m.push_back(TMenuItem::Line());
  for (TMenuItem& it : BuildClipSnapMenu(&clip, true)) m.push_back(std::move(it));
  m.push_back(TMenuItem::Sub("Align Selection", BuildAlignSelectionMenu(PopupMenu)));
  m.push_back(TMenuItem::Sub("Edit", BuildCommandMenu(PopupMenu, q)));
}

void TTrackMaster::BuildCommandPopup() {
  PopupMenu.Reset();
  PopupMenu.Menu.Items = BuildCommandMenu(PopupMenu, Owner_ ? Owner_->Tpqn() : 120);
}
void TTrackMaster::BuildZoomPopup() {
  PopupMenu.Reset();
  PopupMenu.Menu.Items = BuildZoomMenu(PopupMenu);
}
void TTrackMaster::BuildHZoomPopup() {
  PopupMenu.Reset();
  PopupMenu.Menu.Items = BuildHZoomMenu(PopupMenu);
}
void TTrackMaster::BuildLocatePopup() {
  PopupMenu.Reset();
  PopupMenu.Menu.Items = BuildLocateMenu(PopupMenu);
}
void TTrackMaster::BuildHelpPopup() {
  PopupMenu.Reset();
  PopupMenu.Menu.Items = BuildHelpMenu(PopupMenu);
}

int32_t TTrackMaster::ShowPopupAt(TArrPoint clientPoint) {
  if (!ArrangerWindow || PopupMenu.Menu.Empty()) return -1;
  const int32_t tag = ArrangerWindow->PopupMenu(PopupMenu.Menu, clientPoint);
  if (tag >= 0) MenuClick(tag);
  return tag;
}

// ---- track header menus -----------------------------------------------------------------------

namespace {
TSequencerTrack* TrackAtIndex(TTrackMasterHost* host, int32_t index) {
  TSequencerTrackList* list = host ? host->TrackList() : nullptr;
  return list && index >= 0 && index < list->Count() ? list->GetTrack(index) : nullptr;
}
}  // namespace

void TTrackMaster::BuildChannelMenu(int32_t trackIndex) {
  PopupMenu.Reset();
  TSequencerTrack* t = TrackAtIndex(Owner_, trackIndex);
  const int32_t tag = t ? trackIndex : -1;
  for (int32_t n = 1; n <= 16; ++n) {
    const std::string text = std::to_string(n);
    PopupMenu.Menu.Items.push_back(TMenuItem::Item(text, PopupMenu.Tag(TMenuHandler::Channel, 0, tag, text), true,
                                                   t && t->MIDIChannel + 1 == n));
  }
}

void TTrackMaster::BuildInChannelMenu(int32_t trackIndex) {
  PopupMenu.Reset();
  TSequencerTrack* t = TrackAtIndex(Owner_, trackIndex);
  const int32_t tag = t ? trackIndex : -1;
  for (int32_t n = 0; n <= 16; ++n) {
    const std::string text = n == 0 ? "* (Any MIDI Input Channel)" : std::to_string(n);
    PopupMenu.Menu.Items.push_back(TMenuItem::Item(
        text, PopupMenu.Tag(TMenuHandler::InChannel, 0, tag, n == 0 ? "0" : text), true, t && t->InChannel == n));
  }
}

void TTrackMaster::BuildOutputMenu(int32_t trackIndex) {
  PopupMenu.Reset();
  TSequencerTrack* t = TrackAtIndex(Owner_, trackIndex);
  if (!t) return;
  std::vector<std::string> names;
  t->ListOutputs(names);
  const int32_t current = t->GetOutputIndex();
  for (size_t i = 0; i < names.size(); ++i)
    PopupMenu.Menu.Items.push_back(TMenuItem::Item(
        names[i], PopupMenu.Tag(TMenuHandler::Output, 0, trackIndex, std::to_string(i)), true,
        current == static_cast<int32_t>(i)));
}

void TTrackMaster::BuildInputMenu(int32_t trackIndex) {
  PopupMenu.Reset();
  TSequencerTrack* t = TrackAtIndex(Owner_, trackIndex);
  if (!t) return;
  std::vector<std::string> names;
  t->ListInputs(names);
  const int32_t current = t->GetInPort();
  for (size_t i = 0; i < names.size(); ++i)
    PopupMenu.Menu.Items.push_back(TMenuItem::Item(
        names[i], PopupMenu.Tag(TMenuHandler::Input, 0, trackIndex, std::to_string(i)), true,
        current == static_cast<int32_t>(i)));
}

bool TTrackMaster::BuildRecordSourceMenu(int32_t trackIndex) {
  PopupMenu.Reset();
  TSequencerTrack* t = TrackAtIndex(Owner_, trackIndex);
  if (!t) return false;
  if (!t->IsAudioChannelTrack()) {
    PopupMenu.Message =
        "Can only record audio to tracks connected to \"Audio Channel\" or \"Audio Thrummer\" plugins!";
    Ui().ShowInfoMessage(PopupMenu.Message);
    return false;
  }
  RefreshRecordSources();
  auto add = [&](const std::string& caption, int32_t n) {
    PopupMenu.Menu.Items.push_back(TMenuItem::Item(
        caption, PopupMenu.Tag(TMenuHandler::RecordSource, 0, trackIndex, std::to_string(n)), true,
        t->InputSourceIndex == n));
  };
  add("Default Audio Record Source", 0);
  const TXRecordSources& sources = RecordSources();
  for (size_t i = 0; i < sources.size(); ++i) add(sources[i].Name, static_cast<int32_t>(i + 1));
  return true;
}

// ---- item handlers ------------------------------------------------------------------------------

bool TTrackMaster::MenuClick(int32_t tag) {
  const TMenuAction* found = PopupMenu.ActionOf(tag);
  if (!found) return false;
  const TMenuAction a = *found;  // the handler may rebuild the menu
  auto headerTrack = [&]() -> TSequencerTrack* { return TrackAtIndex(Owner_, a.Track); };
  auto setTrackValue = [&](int32_t current, int32_t value, auto&& set) {
    if (value == current) return;
    if (Owner_) Owner_->SetModified();
    set(value);
  };
  switch (a.Handler) {
    case TMenuHandler::Command:
      return TrackCommand(a.Value);
    case TMenuHandler::SnapGrid:
    case TMenuHandler::ClipOffsetSnap:
    case TMenuHandler::DrawLength:
    case TMenuHandler::SnapClipStart:
    case TMenuHandler::ShiftLeft:
    case TMenuHandler::ShiftRight:
      OnSnapItem(a.Handler, a.Value);
      return true;
    case TMenuHandler::SelectClipWhole: SelectClipWhole(a.Value); return true;
    case TMenuHandler::SelectClipLogical: SelectClipLogical(a.Value); return true;
    case TMenuHandler::SelectClipBarsOrBeats: SelectClipBarsOrBeats(a.Value); return true;
    case TMenuHandler::SelectClipAligned: SelectClipAligned(a.Value); return true;
    case TMenuHandler::VZoom: SetVZoom(a.Value); return true;
    case TMenuHandler::HZoom: SetHZoom(a.Value); return true;
    case TMenuHandler::Locate: {
      const int32_t t = a.Value == 2 ? GetSelectionEnd() : a.Value == 1 ? GetSelectionStart()
                                                                        : (Owner_ ? Owner_->SongPosition() : 0);
      SetHScroll(t);
      return true;
    }
    case TMenuHandler::Help:
      if (Commands) Commands->ShowHelp(a.Value);
      return true;
    case TMenuHandler::Channel:
      if (TSequencerTrack* t = headerTrack())
        setTrackValue(t->MIDIChannel, std::clamp(MenuNumber(a.Text) - 1, 0, 15),
                      [t](int32_t v) { t->SetMIDIChannel(static_cast<int16_t>(v)); });
      return true;
    case TMenuHandler::InChannel:
      if (TSequencerTrack* t = headerTrack())
        setTrackValue(t->InChannel, std::clamp(MenuNumber(a.Text), 0, 16),
                      [t](int32_t v) { t->SetInChannel(static_cast<int16_t>(v)); });
      return true;
    case TMenuHandler::Output:
      if (TSequencerTrack* t = headerTrack())
        setTrackValue(t->GetOutputIndex(), a.Text.empty() ? a.Value : MenuNumber(a.Text),
                      [t](int32_t v) { t->SetOutputIndex(v); });
      return true;
    case TMenuHandler::Input:
      if (TSequencerTrack* t = headerTrack())
        setTrackValue(t->GetInPort(), a.Text.empty() ? a.Value : MenuNumber(a.Text),
                      [t](int32_t v) { t->SetInputIndex(v); });
      return true;
    case TMenuHandler::RecordSource:
      if (TSequencerTrack* t = headerTrack())
        setTrackValue(t->InputSourceIndex, std::max(MenuNumber(a.Text), 0),
                      [t](int32_t v) { t->SetInputSource(static_cast<int16_t>(v)); });
      return true;
    case TMenuHandler::ClipFile:
      return LoadClipFile(a.Text, Owner_ ? Owner_->SongPosition() : 0);
    case TMenuHandler::ToggleSelectMode: SetSelectMode(SelectMode == 1 ? 0 : 1); return true;
    case TMenuHandler::ToggleSnapPosToBeats: SetSnapPosToBeats(!SnapPosToBeats); return true;
    case TMenuHandler::ExplainSnapGrid: Ui().ShowInfoMessage(kSnapGridInfo); return true;
    case TMenuHandler::ExplainClipOffsetSnap: Ui().ShowInfoMessage(kClipOffsetSnapInfo); return true;
    case TMenuHandler::ToggleAdjustDrawNoteLen: SetAdjustDrawNoteLen(!AdjustDrawNoteLen); return true;
    case TMenuHandler::ToggleAdjustDrawNoteLenSnap:
      SetAdjustDrawNoteLenSnap(!AdjustDrawNoteLenSnap);
      Refresh(false);
      return true;
    case TMenuHandler::SixteenthDrawing:
      SetAdjustDrawNoteLen(1);
      SetAdjustDrawNoteLenSnap(1);
      SetDrawNoteLength((Owner_ ? Owner_->Tpqn() : 120) / 4);
      return true;
    case TMenuHandler::AskDrawVelocity: AskDrawVelocity(); return true;
    case TMenuHandler::TrackSettings:
      if (TTrackObject* t = ClickedTrack()) return t->EditSettings();
      return false;
    case TMenuHandler::SoloTrackOnly:
      if (TTrackObject* t = ClickedTrack()) t->SoloExclusive();
      return true;
    case TMenuHandler::SoloNoTracks:
      if (TTrackObject* t = ClickedTrack()) t->UnsoloAll();
      return true;
    case TMenuHandler::LocateEvent:
      if (OnLocateEvent) OnLocateEvent(a.Value);
      return true;
  }
  return false;
}

void TTrackMaster::OnSnapItem(TMenuHandler handler, int32_t tag) {
  const int32_t q = Owner_ ? Owner_->Tpqn() : 120;
  const bool known = (tag >= 0 && tag <= 8) || tag > 50000 || tag == -1 || tag == -2;
  const bool nearest = tag == -1 || tag == -2;
  auto dialog = [&](TSnapDialogKind kind, int32_t initial, int32_t& value) {
    return Commands && Commands->SnapDialog(kind, initial, value);
  };
  int32_t value = SnapTagValue(tag, q);
  switch (handler) {
    case TMenuHandler::SnapGrid:
      if (!known && !dialog(TSnapDialogKind::SequencerSnap, SnapGrid, value)) return;
      if (Commands) Commands->SnapGridChosen(tag);
      SetSnapGrid(value);
      return;
    case TMenuHandler::ClipOffsetSnap:
      if (tag >= 0 && tag <= 8)
        value = -10 - tag;
      else if (!known && !dialog(TSnapDialogKind::SequencerSnap, ClipOffsetSnap, value))
        return;
      ClipOffsetSnap = value;
      return;
    case TMenuHandler::DrawLength:
      if ((!known || nearest) && !dialog(TSnapDialogKind::Snap, DrawNoteLength, value)) return;
      SetDrawNoteLength(value);
      return;
    case TMenuHandler::SnapClipStart: {
      if (!known && !dialog(TSnapDialogKind::SequencerSnap, 4 * q, value)) return;
      TEditGuard* guard = Commands ? Commands->EditGuard() : nullptr;
      if (!guard) return;
      TClipOperations ops(*this, Patterns, *guard);
      ops.ClickedClip = ClickedClip();
      ops.SnapTime = [this](int64_t t, int32_t g) { return SnapTime(t, g); };
      ops.SnapClipStart(value);
      return;
    }
    case TMenuHandler::ShiftLeft:
    case TMenuHandler::ShiftRight:
      if ((!known || nearest) && !dialog(TSnapDialogKind::Snap, q, value)) return;
      if (Commands) Commands->ShiftX(handler == TMenuHandler::ShiftLeft ? -value : value);
      return;
    default:
      return;
  }
}

// ---- selection snaps ---------------------------------------------------------------------------

namespace {
int32_t SnapSelectionValue(TTrackMasterHost* host) {
  const int32_t q = host ? host->Tpqn() : 120;
  return ReadGlobalInt("TMASTER", "SNAPSELX", q);
}
}  // namespace

void TTrackMaster::SnapSelectionStart() {
  int32_t v = SnapSelectionValue(Owner_);
  if (!Commands || !Commands->SnapDialog(TSnapDialogKind::SequencerSnap, v, v)) return;
  WriteGlobalInt("TMASTER", "SNAPSELX", v);
  SetTimeSelection(static_cast<int32_t>(SnapTime(GetSelectionStart(), v)), GetSelectionEnd());
  Refresh(false);
}

void TTrackMaster::SnapSelectionEnd() {
  int32_t v = SnapSelectionValue(Owner_);
  if (!Commands || !Commands->SnapDialog(TSnapDialogKind::SequencerSnap, v, v)) return;
  WriteGlobalInt("TMASTER", "SNAPSELX", v);
  SetTimeSelection(GetSelectionStart(), static_cast<int32_t>(SnapTime(GetSelectionEnd(), v)));
  Refresh(false);
}

void TTrackMaster::SnapSelection() {
  int32_t v = SnapSelectionValue(Owner_);
  if (!Commands || !Commands->SnapDialog(TSnapDialogKind::SequencerSnap, v, v)) return;
  WriteGlobalInt("TMASTER", "SNAPSELX", v);
  int64_t a = GetSelectionStart(), b = GetSelectionEnd();
  SnapRange(a, b, true, v);
  SetTimeSelection(static_cast<int32_t>(a), static_cast<int32_t>(b));
  Refresh(false);
}

bool TTrackMaster::AlignSelectionDialog() {
  TAlignSelectionFields f;
  if (!Ui().Ask(f)) return false;
  AlignSelection(f.Mode, f.StartToNearest, f.EndToNearest);
  return true;
}

void TTrackMaster::AlignSelection(int mode, bool startToNearest, bool endToNearest) {
  if (!Owner_) return;
  int32_t start = GetSelectionStart(), end = GetSelectionEnd();
  TMeterKeys& meters = Owner_->SongMeterKeys();
  TBarRecord a, b;
  meters.GetBarAtTime(std::max(start, 0), a);
  meters.GetBarAtTime(std::max(end, 0), b);
  auto middle = [](const TBarRecord& r) { return r.BarStart + (r.NextBarStart - r.BarStart) / 2; };
  if (mode == 0) {
    const int32_t newStart = startToNearest && start < middle(a) ? a.BarStart : a.NextBarStart;
    int32_t newEnd = b.NextBarStart;
    if (endToNearest && b.BarStart != a.BarStart && end < middle(b)) newEnd = b.BarStart;
    start = newStart;
    end = newEnd;
  } else if (mode == 1) {
    // The beat line at or after t; to the nearest: the nearer of the lines around t, half-way the later.
    auto beatLine = [](const TBarRecord& r, int32_t t, bool nearest) {
      if (r.TicksPerBeat <= 0) return r.NextBarStart;
      int32_t beat = r.BarStart;
      while (beat < t) beat += r.TicksPerBeat;
      const int32_t before = beat - r.TicksPerBeat;
      if (nearest && beat != t && before >= r.BarStart && t - before < beat - t) return before;
      return beat;
    };
    start = beatLine(a, start, startToNearest);
    end = beatLine(b, end, endToNearest);
  } else {
    return;
  }
  SetTimeSelection(start, end);
  Refresh(true);
}

void TTrackMaster::SelectClipWhole(int32_t id) {
  TTrackClip* c = GetClipById(id);
  if (!c) return;
  SelectAllClips(false);
  c->SetSelected(true);
  CollectSelectedClips(SelectedClips);
  SelectionFromClips();
}

void TTrackMaster::SelectClipLogical(int32_t id) {
  TTrackClip* c = GetClipById(id);
  if (!c || !Owner_) return;
  SelectAllClips(false);
  c->SetSelected(true);
  CollectSelectedClips(SelectedClips);
  SetTimeSelection(static_cast<int32_t>(BarStartAtOrBefore(c->Start)), static_cast<int32_t>(SnapTime(c->EndTime, -1)));
}

void TTrackMaster::SelectClipBarsOrBeats(int32_t id) {
  if (!GetClipById(id)) return;
  SelectClipWhole(id);
  AlignSelectionDialog();
}

void TTrackMaster::SelectClipAligned(int32_t id) {
  if (!GetClipById(id)) return;
  SelectClipWhole(id);
  SnapSelection();
}

void TTrackMaster::AskDrawVelocity() {
  std::string text = std::to_string(DrawVelocity);
  if (!Ui().InputQuery("Draw Note Velocity...", "Enter velocity between 0..127", text)) return;
  SetDrawVelocity(std::clamp(MenuNumber(text), 1, 127));
}

// ---- the window's hooks ------------------------------------------------------------------------

void TTrackMaster::InstallMenuHandlers() {
  OnContextPopup = [this](int32_t x, int32_t y) {
    TPopupTarget t;
    t.HoverTrack = HoverTrack();
    t.OverTrack = OverTrack && t.HoverTrack;
    t.HoverClip = HoverClip();
    t.OverClip = OverClip && t.HoverClip;
    t.OnTimeline = Lay.TimelineRow.Contains(x, y);
    BuildPopupMenu(t, kPopupFull);
    ShowPopupAt({x, y});
  };
  OnAreaMenu = [this](int32_t area) {
    switch (area) {
      case arEventEdit: BuildCommandPopup(); break;
      case arSnap: BuildPopupMenu({}, kPopupSnap); break;
      case arHelp: BuildHelpPopup(); break;
      case arZoomMenu: BuildLocatePopup(); break;
      case arHMenu: BuildHZoomPopup(); break;
      case arVMenu: BuildZoomPopup(); break;
      default: return;
    }
    const TArrRect& r = Lay.Areas[static_cast<size_t>(area)];
    ShowPopupAt({r.Left, r.Top});
  };
  OnAreaCommand = [this](int32_t area) {
    TEditGuard* guard = Commands ? Commands->EditGuard() : nullptr;
    switch (area) {
      case arTrackControls: TrackCommand(10); break;
      case arCopy: TrackCommand(43); break;
      case arPaste: TrackCommand(44); break;
      case arDelete: TrackCommand(45); break;
      case arUndo:
        if (guard) guard->Undo();
        break;
      case arRedo:
        if (guard) guard->Redo();
        break;
      default: break;
    }
  };
  OnHeaderMenu = [this](TSequencerTrack& track, int32_t subArea, TArrPoint at) {
    const int32_t index = track.SongIndex();
    switch (subArea) {
      case saOutChannel: BuildChannelMenu(index); break;
      case saOutPort: BuildOutputMenu(index); break;
      case saInPort: BuildInputMenu(index); break;
      case saRecSource:
        if (!BuildRecordSourceMenu(index)) return;
        break;
      case saInChannel: BuildInChannelMenu(index); break;
      default: return;
    }
    ShowPopupAt(at);
  };
}
