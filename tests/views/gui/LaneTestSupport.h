#pragma once
// Mouse gestures and whole-song bytes for the controller lane and tempo editor tests.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "arrangement/EditGuard.h"
#include "arrangement/WholeSequence.h"
#include "base/Streams.h"
#include "base/UndoManager.h"
#include "sequencer/SeqTestSupport.h"

struct TMouseStep {
  enum TKind { Press, Move, Release } Kind;
  int X, Y;
};

// Sends the steps of a one-button gesture (moves carry the held button).
inline void RunGesture(QWidget& w, const std::vector<TMouseStep>& steps, Qt::MouseButton button = Qt::LeftButton,
                       Qt::KeyboardModifiers mods = {}) {
  for (const TMouseStep& s : steps) {
    const QPointF p(s.X, s.Y);
    const QPointF g = w.mapToGlobal(p);
    QEvent::Type t = s.Kind == TMouseStep::Press     ? QEvent::MouseButtonPress
                     : s.Kind == TMouseStep::Release ? QEvent::MouseButtonRelease
                                                     : QEvent::MouseMove;
    Qt::MouseButton b = s.Kind == TMouseStep::Move ? Qt::NoButton : button;
    Qt::MouseButtons held = s.Kind == TMouseStep::Release ? Qt::MouseButtons{} : Qt::MouseButtons{button};
    QMouseEvent e(t, p, g, b, held, mods);
    QCoreApplication::sendEvent(&w, &e);
  }
}

// A song for the lanes: undo steps in a folder of their own.
class TLaneSong {
 public:
  TSongHarness Song;
  std::string Dir;
  TLaneSong() {
    char tmpl[] = "/tmp/zarvo-lanes-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    Song.Seq->UndoManager->SetFolder(Dir);
    // The loop out of every view the tests paint.
    Song.Seq->LoopStart = 100000;
    Song.Seq->LoopEnd = 100100;
  }
  ~TLaneSong() {
    Song.Seq->UndoManager->Clear();
    std::filesystem::remove_all(Dir);
  }
  std::vector<uint8_t> Bytes() {
    TMemoryStream m;
    SaveWholeSequence(*Song.Seq->TrackMaster, *Song.Seq, m);
    return m.Bytes();
  }
  int Steps() { return Song.Seq->UndoManager->Count(); }
  std::string LastCaption() {
    int n = Steps();
    return n ? Song.Seq->UndoManager->GetStep(n - 1)->Caption : std::string();
  }
  int EditNest() { return Song.Seq->EditGuard->NestCount(); }
};

// Keeps a rendering in the test output folder for a look by eye.
inline void SaveShot(const QImage& img, const char* name) {
  QDir().mkpath(ZARVO_TEST_OUTPUT);
  img.save(QString(ZARVO_TEST_OUTPUT) + "/" + name);
}
