#pragma once
// Song windows: attach to one sequencer and turn its posted song messages into
// virtual calls on the GUI thread. Song windows are top-level windows owned by
// the main window; shortcuts they do not handle go to the owner's menu.

#include <QWidget>

#include "sequencer/Sequencer.h"

class QKeySequence;
class TSynthRackLink;
class TSamplerEngineLink;

class TSequencerForm : public QWidget, public TSequencerView {
  Q_OBJECT
 public:
  explicit TSequencerForm(QWidget* owner = nullptr);
  ~TSequencerForm() override;

  TSequencer* Sequencer() const { return Sequencer_; }
  int32_t UpdateCounter() const { return UpdateCounter_; }

  virtual void SetSequencer(TSequencer* s);
  virtual void DataChanged() {}
  virtual void TracksChanged() {}
  virtual void PositionChanged() {}
  virtual void LoopChanged() {}
  virtual void TransportChanged() {}
  virtual void SettingsChanged();
  virtual void Refresh();
  virtual void SongLoaded() {}
  virtual void InitWindow();
  virtual void UpdateControls() {}
  // Cut (0x300), copy (0x301), paste (0x302) or delete (0x61B) offered to the front window;
  // true when the window performed it (then the song does not).
  virtual bool handleEditCommand(int32_t message) { (void)message; return false; }
  // The song was cleared: the base closes the window.
  virtual void SongCleared();

  void BeginUpdate() { ++UpdateCounter_; }
  void EndUpdate();
  bool IsUpdating() const { return UpdateCounter_ != 0; }

  // TSequencerView: one song message becomes one call.
  void SequencerMessage(int32_t message, int32_t lParam) override;
  bool AcceptsMessages() const override { return !Destroying_; }

 protected:
  // Leaves the sequencer's list; descendants call it first in their destructors.
  void DetachFromSequencer();
  bool Destroying_ = false;
  TSynthRackLink* Synth_ = nullptr;
  TSamplerEngineLink* SamplerEngine_ = nullptr;

 private:
  TSequencer* Sequencer_ = nullptr;
  int32_t UpdateCounter_ = 0;
};

// The base of the song's child windows: placed once on first show, then remembered;
// unhandled shortcuts go to the owner's menu bar.
class TSequencerMDIForm : public TSequencerForm {
  Q_OBJECT
 public:
  explicit TSequencerMDIForm(QWidget* owner = nullptr);
  enum TPosition { poDesigned, poScreenCenter, poDesktopCenter, poOwnerFormCenter };
  TPosition Position = poOwnerFormCenter;

 protected:
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;  // a key press nobody here took goes to the owner's menu
};

// Triggers the enabled action of the owner window's menu bar with this shortcut; false when none has it.
bool OfferShortcutToOwner(QWidget* owner, const QKeySequence& key);

// The floating window a sequencer control is dragged out into: stays on top, sizeable, freed on close.
class TSequencerDockForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSequencerDockForm(QWidget* owner = nullptr);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool Placed_ = false;
};
