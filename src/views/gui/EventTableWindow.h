#pragma once
// The event list window of one clip: an event grid and its pop-up menu
// (insert event, program change, SysEx event, edit and delete). One window
// per clip; closing it frees it and tells the clip.

#include "views/gui/SequencerForm.h"

class QAction;
class QMenu;
class TSeqEventGrid;
class TTrackClip;

class TAForm_EventTable : public TSequencerMDIForm {
  Q_OBJECT
 public:
  explicit TAForm_EventTable(QWidget* owner = nullptr);
  ~TAForm_EventTable() override;

  // The listed clip by id (fixed for the window's life; set before InitWindow).
  void SetClipNumber(int32_t id) { ClipNumber_ = id; }
  int32_t ClipNumber() const { return ClipNumber_; }

  void SetSequencer(TSequencer* s) override;
  void SettingsChanged() override;
  void InitWindow() override;

  // Enables the menu items for the grid's current row.
  void UpdateMenu();

  TSeqEventGrid* SG_Events = nullptr;
  QMenu* pmEventTable = nullptr;
  QAction* InsertNewEvent1 = nullptr;
  QAction* InsertProgramChange1 = nullptr;
  QAction* miInsertSysXEvent1 = nullptr;
  QAction* EditEvent1 = nullptr;
  QAction* miDeleteEvent1 = nullptr;
  QAction* Help1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  int32_t ClipNumber_ = 0;
};

// Shows the clip's event window, making it when the clip has none and holds
// events; null when no window opened (no events). The window is owned by owner.
TAForm_EventTable* ShowClipEventTable(TSequencer& seq, TTrackClip& clip, QWidget* owner = nullptr);
// Closes the clip's event window, if one is open.
void CloseClipEventTable(TSequencer& seq, int32_t clipId);
// The clip's open event window, or null.
TAForm_EventTable* FindClipEventTable(TSequencer& seq, int32_t clipId);
