// What the menu walks share: the answerer that cancels whatever dialog or popup
// an item opens, the song as an item may change it, and the items of a menu as
// the user reaches them (each menu on the way opened first).
#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/EngineLink.h"
#include "app/HelpTopics.h"
#include "app/MenuCommands.h"
#include "app/gui/MainWindow.h"
#include "dialogs/gui/DialogConventions.h"
#include "engine/SoundEngine.h"
#include "engine/gui/SoundSetupDialogs.h"
#include "base/UndoManager.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"

namespace menuwalk {

// The program's own dialogs and help, as its start installs them, on the silent device.
inline void InstallWalkProgramServices() {
  MainWindowHooks().RegisterEngineClient = [] {
    InstallSoundSetupDialogs();
    SetSequencerDialogHelp([](int context) { ShowHelpContext(context); });
    StartProgramServices(false);
  };
}
inline void RemoveWalkProgramServices() {
  MainWindowHooks().RegisterEngineClient = nullptr;
  SetSequencerDialogHelp(nullptr);
  // The engine's own set-up dialog would wait for a user in a later test.
  SetSoundSetupDialog(nullptr);
}

// Answers every modal dialog as "cancel" and every popup menu by closing it, recording what it closed.
class TDialogAnswerer : public QObject {
 public:
  TDialogAnswerer() {
    qApp->installEventFilter(this);
    Timer_.setInterval(0);
    connect(&Timer_, &QTimer::timeout, this, [this] { Answer(); });
    Timer_.start();
  }
  ~TDialogAnswerer() override { qApp->removeEventFilter(this); }
  QStringList Closed;
  int Shown = 0;  // dialogs and message boxes that appeared
  QStringList Captions;  // of every window that appeared
  // A window the walk walks from inside its own loop: left open (its own dialogs and popups are answered).
  QString Spared;
  // Questions answered on purpose, by their text, with the button named (the rest are cancelled).
  std::map<QString, QMessageBox::StandardButton> Replies;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && (qobject_cast<QDialog*>(w) || w->isModal())) ++Shown;
      if (w->isWindow() && !w->windowTitle().isEmpty()) Captions << w->windowTitle();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Answer() {
    QWidget* w = QApplication::activeModalWidget();
    if (w && !Spared.isEmpty() && w->metaObject()->className() == Spared) w = nullptr;
    if (!w) w = QApplication::activePopupWidget();
    if (!w || !w->isVisible()) return;
    Closed << QString(w->metaObject()->className()) + " \"" + w->windowTitle() + "\"";
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      const auto reply = Replies.find(box->text());
      if (QAbstractButton* chosen = reply == Replies.end() ? nullptr : box->button(reply->second)) {
        Closed.back() += " answered " + chosen->text().remove('&');
        chosen->click();
      } else if (QAbstractButton* b = box->escapeButton())
        b->click();
      else
        box->reject();
    } else if (auto* d = qobject_cast<QDialog*>(w)) {
      d->reject();
    } else {
      w->close();
    }
  }
  QTimer Timer_;
};

// A tip that says the command's window is missing: never true of the whole program.
inline bool SaysWindowMissing(const QString& tip) {
  return tip.contains("not available yet") || tip.contains("its window is missing here") ||
         tip.contains("this run does not have");
}

inline std::vector<TTrackClip*> AllClips(TSequencer& seq) {
  std::vector<TTrackClip*> clips;
  for (int i = 0; i < seq.Tracks->Count(); ++i)
    if (TSequencerTrack* t = seq.Tracks->GetTrack(i))
      for (int c = 0; c < t->Clips().Count(); ++c) clips.push_back(t->Clips().GetClip(c));
  return clips;
}

// The song as an action may change it.
inline std::string SongState(TSequencer& seq) {
  const TUndoMenuState u = UndoMenuState(seq.UndoManager.get());
  std::string s = u.Undo + "|" + u.Redo + "|" + u.Clear + "|tracks " + std::to_string(seq.Tracks->Count());
  for (TTrackClip* c : AllClips(seq))
    s += "|" + std::to_string(c->ClipId) + (c->Selected ? "*" : "") + "@" + std::to_string(c->Start);
  return s;
}

struct TWalkItem {
  QString Name;
  QStringList Path;  // the menu path; empty for a button
  std::function<void()> Click;
};

// Items the program keeps hidden by design whose tip is a hint rather than a reason, with the reason.
inline const std::map<QString, QString>& HiddenByDesign() {
  static const std::map<QString, QString> reasons = {
      {"Save All Presets", "never shown: Save Bank writes every preset of the card"},
      {"Write Controllers To Track", "never shown: the program writes no controller values into tracks from a card"},
  };
  return reasons;
}

// Every enabled leaf of the menu, each menu opened as the user opens it. A
// disabled or hidden leaf goes to off with its status tip (the reason shown).
inline void CollectActions(QMenu* menu, const QStringList& path, std::vector<TWalkItem>& out,
                           QStringList* off = nullptr) {
  emit menu->aboutToShow();
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    const QStringList here = path + QStringList{a->text()};
    if (!a->isVisible() || !a->isEnabled()) {
      const auto design = a->isVisible() ? HiddenByDesign().end() : HiddenByDesign().find(a->text());
      const QString reason = design == HiddenByDesign().end() ? a->statusTip() : design->second;
      if (off) *off << here.join('/') + (a->isVisible() ? " (disabled)" : " (hidden)") + ": " + reason;
      continue;
    }
    if (a->menu())
      CollectActions(a->menu(), here, out, off);
    else
      out.push_back({here.join('/'), here, {}});
  }
}

// The item along the captions from a level of actions, each menu on the way opened.
inline QAction* FindAlong(QList<QAction*> level, const QStringList& path) {
  QAction* found = nullptr;
  for (const QString& p : path) {
    found = nullptr;
    for (QAction* a : level)
      if (!a->isSeparator() && a->text() == p) {
        found = a;
        break;
      }
    if (!found) return nullptr;
    if (QMenu* m = found->menu()) {
      emit m->aboutToShow();
      level = m->actions();
    }
  }
  return found;
}

}  // namespace menuwalk
