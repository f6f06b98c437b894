#pragma once
// The song's tempo track window: one tempo view over the whole client area, in
// a floating window of its own (a task-bar button), owned by the main window.
// One window per song: the command shows it again while it is open.

#include "views/gui/SequencerForm.h"

class TTempoView;

class TAForm_TempoTrackEditor : public TSequencerMDIForm {
  Q_OBJECT
 public:
  explicit TAForm_TempoTrackEditor(QWidget* owner = nullptr);
  ~TAForm_TempoTrackEditor() override;

  // Attaches the view to the same song and restores the view's stored zoom.
  void SetSequencer(TSequencer* s) override;
  void SequencerMessage(int32_t message, int32_t lParam) override;

  TTempoView* TempoView1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows the song's tempo window, making it (owned by owner) when there is none.
TAForm_TempoTrackEditor* ShowTempoTrackEditor(TSequencer& seq, QWidget* owner);
// The song's open tempo window, or null.
TAForm_TempoTrackEditor* FindTempoTrackEditor(const TSequencer& seq);
