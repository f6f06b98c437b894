#pragma once
// The song windows the program keeps: one sequencer window per sequencer and
// one clip editor per open clip. The main window installs it as the song's
// window link at start-up; it also answers which song window is in front.

#include <QObject>
#include <QPointer>

#include <vector>

#include "song/SongWindowLinks.h"

class QMenu;
class QWidget;
class TSequencer;
class TSequencerForm;
class TAForm_Sequencer;
class TAForm_ClipEditor;

class TSongWindows : public QObject, public TSongWindowLink {
  Q_OBJECT
 public:
  // owner: the main window, owner of every song window it makes.
  explicit TSongWindows(QWidget* owner);
  ~TSongWindows() override;

  // TSongWindowLink.
  void ShowSequencerWindow(TSequencer& seq) override;
  bool OpenClipEditor(TSequencer& seq, int32_t clipId) override;
  TTrackClip* FrontClipEditorClip() override;
  void SequencerGoing(TSequencer& seq) override;

  // The sequencer window of the song (made on the first call).
  TAForm_Sequencer* SequencerWindow(TSequencer& seq);
  // The open clip editor of the clip, or null.
  TAForm_ClipEditor* FindClipEditor(TSequencer& seq, int32_t clipId) const;
  const std::vector<QPointer<TAForm_ClipEditor>>& ClipEditors() const { return ClipEditors_; }
  // The active song window, else the song window last activated that is still shown; null when none.
  TSequencerForm* FrontSongWindow() const;
  // The front song window's answer to an edit message (cut, copy, paste, delete): 1 when it did the work.
  int FrontEditMessage(int32_t message);
  // The "Clips" popup: one item per open clip editor of the song (a click shows it),
  // or a single disabled hint when there is none. The caller owns the menu.
  QMenu* BuildClipEditorsMenu(TSequencer* seq, QWidget* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Watch(TSequencerForm* form);
  QWidget* Owner_;
  std::vector<QPointer<TAForm_Sequencer>> SequencerWindows_;
  std::vector<QPointer<TAForm_ClipEditor>> ClipEditors_;
  QPointer<TSequencerForm> LastActive_;
};
