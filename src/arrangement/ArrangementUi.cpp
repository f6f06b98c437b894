/*
 * Opens the arrangement's menus and note dialog for other song windows. Each method finds the
 * sequencer's track master through MasterOf_, does nothing or returns false without one, and
 * leaves the work to that master.
 */
#include "arrangement/ArrangementUi.h"

#include "arrangement/TrackMaster.h"

namespace {
// The window's client point of a screen point (popups are placed by client points).
TArrPoint ClientPoint(TArrangerWindow& window, int32_t screenX, int32_t screenY) {
  // With the client origin at screen X 120, screen X 500 becomes 380.
  const TArrPoint origin = window.ClientToScreen({0, 0});
  return {screenX - origin.X, screenY - origin.Y};
}
}  // namespace

bool TArrangementMenusUi::ShowSnapMenu(TSequencer& seq, int32_t screenX, int32_t screenY) {
  TTrackMaster* m = MasterOf_ ? MasterOf_(seq) : nullptr;
  if (!m || !m->ArrangerWindow) return false;
  m->BuildPopupMenu({}, kPopupSnap);
  const int32_t tag = m->ShowPopupAt(ClientPoint(*m->ArrangerWindow, screenX, screenY));
  // A tag without an action, or one with another handler, counts as no grid chosen.
  const TMenuAction* a = m->PopupMenu.ActionOf(tag);
  return a && a->Handler == TMenuHandler::SnapGrid;
}

void TArrangementMenusUi::ShowClipPopupMenu(TSequencer& seq, TTrackClip& clip, int32_t screenX, int32_t screenY) {
  TTrackMaster* m = MasterOf_ ? MasterOf_(seq) : nullptr;
  if (!m || !m->ArrangerWindow) return;
  m->BuildClipContextMenu(clip, false);
  m->ShowPopupAt(ClientPoint(*m->ArrangerWindow, screenX, screenY));
}

bool TArrangementMenusUi::ModifyNote(TSequencer& seq, TTrackClip& clip, TEventRecord& note) {
  TTrackMaster* m = MasterOf_ ? MasterOf_(seq) : nullptr;
  // Needs no ArrangerWindow, since no point is converted here.
  return m && m->ModifyNote(clip, note);
}
