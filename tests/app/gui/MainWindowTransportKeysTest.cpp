// The transport's keys as a musician presses them: Space plays and stops, Home
// stops and goes back to the start, from the transport window, the sequencer
// window and the piano roll, whatever has the focus there; typing in a field
// keeps its keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>

#include "app/gui/MainWindowTestSupport.h"
#include "arrangement/TrackMaster.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "ui/gui/AudioEdit.h"
#include "views/gui/SequencerWindows.h"
#include "views/gui/NotationWindow.h"
#include "views/gui/SequencerViewPort.h"
#include "views/gui/TrackEditor.h"

namespace mainwindowtest {
namespace {

// Builds a song with one MIDI track and a one-note clip, then sends key clicks to the focused
// widget and checks the sequencer's playing state and position. SetUp makes the clip that
// PianoRoll later opens. Front has to run before Press, because Press takes its target from the
// focus at that moment. The tests cover the song windows, a text field that keeps its keys, and
// the button hints and menu items.
class MainWindowTransportKeys : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // code below would go on to use an unready Seq.
    if (HasFatalFailure()) return;
    TSequencerTrack* t = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
    t->SetTrackType(ttMidi);
    t->SetPort(1);
    TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
    // A MIDI note-on (0x90) for middle C at velocity 100, one quarter note long.
    TEventRecord* e = NewEvent();
    e->EventType = 0x90;
    e->Data1 = 60;
    e->Data2 = 100;
    e->Length = Seq->TPQN;
    p->AddSorted(e);
    p->NotesChanged();
    Clip = t->AddClip();
    Clip->SetPattern(p);
  }
  void TearDown() override {
    // Seq can be null if the setup ended early. Playback stops before the base class takes its
    // fixture down.
    if (Seq) Seq->Stop();
    TMainWindowTest::TearDown();
  }
  // The key as the window system delivers it: to the widget with the focus.
  static void Press(Qt::Key key) {
    // With no focused widget the key goes to the active window. With neither, the assertion ends
    // only this helper, and the calling test carries on.
    QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(at, nullptr);
    QTest::keyClick(at, key);
    QApplication::processEvents();
  }
  static void Front(QWidget* w, QWidget* focus) {
    QWidget* top = w->window();
    top->show();
    top->raise();
    QApplication::setActiveWindow(top);
    if (auto* area = qobject_cast<QMdiArea*>(top))
      for (QMdiSubWindow* sub : area->subWindowList())
        if (sub->widget() == w || sub->isAncestorOf(w)) area->setActiveSubWindow(sub);
    if (focus) {
      focus->setFocusPolicy(Qt::StrongFocus);
      focus->setFocus(Qt::OtherFocusReason);
    }
    // Lets pending activation and focus events arrive before a caller reads the focus.
    QApplication::processEvents();
  }
  // Opens the fixture's clip and finds its visible editor by clip number. Returns null if opening
  // fails or no editor matches.
  TAForm_ClipEditor* PianoRoll() {
    if (!Seq->Tracks->OpenClipEditor(Clip->ClipId)) return nullptr;
    QApplication::processEvents();
    for (TAForm_ClipEditor* e : Window->findChildren<TAForm_ClipEditor*>())
      if (e->isVisible() && e->GetClipNumber() == Clip->ClipId) return e;
    return nullptr;
  }
  TTrackClip* Clip = nullptr;
};

TEST_F(MainWindowTransportKeys, SpacePlaysAndStopsAndHomeGoesBackToTheStartFromEveryWindow) {
  QWidget* arrangement = ShowArrangement();
  ASSERT_NE(arrangement, nullptr);
  TAForm_ClipEditor* roll = PianoRoll();
  ASSERT_NE(roll, nullptr);
  struct Case {
    const char* Name;
    QWidget* Window;
    QWidget* Focus;
  } cases[] = {
      {"the transport window, the song slider focused", Window.get(), Window->findChild<QScrollBar*>("SBSongPos")},
      {"the transport window, a button focused", Window.get(), TransportButton(*Window, "btnLoopOn")},
      {"the sequencer window", arrangement, arrangement},
      {"the piano roll", roll, dynamic_cast<TNotationWindow*>(roll->fEditor->NotationView()->Window())},
  };
  // Eight quarter notes in, 960 ticks at 120 per quarter, so a return to 0 can't be mistaken for
  // the starting position.
  const int32_t later = 8 * Seq->TPQN;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(c.Focus, nullptr);
    // The previous case leaves the song at 0, so each case sets its own stopped state and
    // position.
    Seq->Stop();
    Seq->SetPosition(false, later);
    Front(c.Window, c.Focus);
    ASSERT_EQ(QApplication::focusWidget(), c.Focus);
    Press(Qt::Key_Space);
    EXPECT_TRUE(Seq->Playing) << "Space plays";
    Press(Qt::Key_Space);
    EXPECT_FALSE(Seq->Playing) << "Space stops";
    // At least, not equal: the song may have advanced between the two presses, and stopping must
    // not rewind it.
    EXPECT_GE(Seq->SongPosition(), later);
    Press(Qt::Key_Home);
    EXPECT_EQ(Seq->SongPosition(), 0) << "Home goes back to the start";
    // Second round: Home pressed during playback has to stop and rewind in one press.
    Press(Qt::Key_Space);
    ASSERT_TRUE(Seq->Playing);
    Press(Qt::Key_Home);
    EXPECT_FALSE(Seq->Playing) << "Home stops";
    EXPECT_EQ(Seq->SongPosition(), 0);
  }
}

// In a field that takes text the keys are the field's: a space is typed, Home goes to its start.
TEST_F(MainWindowTransportKeys, AFieldTakingTextKeepsSpaceAndHome) {
  auto* tempo = Window->findChild<TAudioEdit*>("aeTempo");
  ASSERT_NE(tempo, nullptr);
  QLineEdit* field = tempo->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  // Away from 0, so a Home that reached the transport would show in the position.
  Seq->SetPosition(false, 4 * Seq->TPQN);
  Front(Window.get(), field);
  // The cursor starts at the end so that Home has somewhere to move it.
  field->setCursorPosition(field->text().size());
  Press(Qt::Key_Home);
  EXPECT_EQ(field->cursorPosition(), 0);
  EXPECT_EQ(Seq->SongPosition(), 4 * Seq->TPQN);
  Press(Qt::Key_Space);
  EXPECT_FALSE(Seq->Playing);
}

// The buttons' hints and the Transport menu name the keys; the menu's items run the transport.
TEST_F(MainWindowTransportKeys, HintsAndTheTransportMenuNameTheKeys) {
  // The first pair is spelled out so the list's element type can be deduced; the other braces
  // convert to it.
  for (auto [button, key] : {std::pair{"btnPlay", "Space"}, {"btnStop", "Space"}, {"btnFullRewind", "Home"}}) {
    QWidget* b = TransportButton(*Window, button);
    ASSERT_NE(b, nullptr) << button;
    EXPECT_TRUE(b->toolTip().contains(key)) << button << ": " << b->toolTip().toStdString();
  }
  Trigger("Transport/Play");
  EXPECT_TRUE(Seq->Playing);
  // The lookup path includes the key, so finding the item also checks its caption.
  QAction* stop = Window->FindAction("Transport/Stop (Space)");
  ASSERT_NE(stop, nullptr);
  EXPECT_FALSE(stop->isChecked());
  Trigger("Transport/Stop (Space)");
  EXPECT_FALSE(Seq->Playing);
  // The check mark follows the stopped state: off while playing, on again after the stop.
  EXPECT_TRUE(stop->isChecked());
}

}  // namespace
}  // namespace mainwindowtest
