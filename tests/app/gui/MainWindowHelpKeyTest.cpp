// F1 in the song's windows of the running program: the sequencer window, the
// piano roll and the Track settings dialog open their own pages; the help
// window opened from the modal dialog can be used (its links followed) while
// the dialog is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "MainWindowTestSupport.h"
#include "app/gui/HelpWindow.h"
#include "arrangement/TrackMaster.h"
#include "dialogs/gui/TrackParametersDlg.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "views/gui/SequencerWindows.h"

namespace {

// Gives the page's file name without folder and suffix, so "help/Tracks.html" reads "Tracks". The
// result is empty when there is no help window or it is hidden, which then fails any comparison
// with a page name.
QString ShownPage() {
  THelpWindow* h = HelpWindow();
  return h && h->isVisible() ? QFileInfo(h->PageFile()).completeBaseName() : QString();
}

void PressF1(QWidget* window) {
  QApplication::setActiveWindow(window->window());
  QApplication::processEvents();
  // The key goes to the focused control when it lies inside this window, as real typing would, and
  // otherwise to the window itself. Focus in another window, such as an open help window, must not
  // receive it.
  QWidget* at = QApplication::focusWidget() && window->window()->isAncestorOf(QApplication::focusWidget())
                    ? QApplication::focusWidget()
                    : window;
  QTest::keyClick(at, Qt::Key_F1);
  QApplication::processEvents();
}

// Clicks the help page's link with this text, as the mouse does.
void ClickLink(THelpWindow& help, const QString& text) {
  QTextBrowser* b = help.Browser();
  QTextCursor c = b->document()->find(text);
  ASSERT_FALSE(c.isNull()) << text.toStdString();
  // One character into the link, so that the click lands on its text and not on the edge before
  // it.
  c.setPosition(c.selectionStart() + 1);
  const QPoint at = b->cursorRect(c).center();
  // cursorRect gives viewport coordinates, so the click has to go to the viewport and not to the
  // browser around it.
  QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, at);
  QApplication::processEvents();
}

class MainWindowHelpKey : public mainwindowtest::TMainWindowTest {
 protected:
  void SetUp() override {
    mainwindowtest::TMainWindowTest::SetUp();
    // A failed ASSERT in the base class leaves only its own SetUp. Without this check the lines
    // below would use a song that may not be there.
    if (HasFatalFailure()) return;
    Track = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
    Track->SetTrackType(ttMidi);
    Track->SetPort(1);
    TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
    TEventRecord* e = NewEvent();
    e->EventType = 0x90;
    e->Data1 = 60;
    e->Data2 = 100;
    e->Length = 120;
    p->AddSorted(e);
    p->NotesChanged();
    Clip = Track->AddClip();
    Clip->SetPattern(p);
  }
  void TearDown() override {
    // The help window can stand without a parent, so closing the main window would not take it
    // along. It is closed first, while the program is still up, and a test that never opened it
    // gets null here.
    if (THelpWindow* h = HelpWindow()) h->close();
    mainwindowtest::TMainWindowTest::TearDown();
  }
  TSequencerTrack* Track = nullptr;
  TTrackClip* Clip = nullptr;
};

}  // namespace

TEST_F(MainWindowHelpKey, F1InTheSongWindowsOpensTheirPages) {
  QWidget* area = ShowArrangement();
  ASSERT_NE(area, nullptr);
  PressF1(area);
  EXPECT_EQ(ShownPage(), "EditArranging");

  // The help window is still open on the arrangement's page here, so the second F1 also has to
  // change the page shown.
  ASSERT_TRUE(Seq->Tracks->OpenClipEditor(Clip->ClipId));
  QApplication::processEvents();
  TAForm_ClipEditor* roll = nullptr;
  // Hidden editors are passed over, and roll stays null when none is showing.
  for (TAForm_ClipEditor* e : Window->findChildren<TAForm_ClipEditor*>())
    if (e->isVisible()) roll = e;
  ASSERT_NE(roll, nullptr);
  PressF1(roll);
  EXPECT_EQ(ShownPage(), "TracksEditor");
}

TEST_F(MainWindowHelpKey, HelpFromTheTrackSettingsDialogOpensItsPageAndCanBeUsed) {
  QWidget* area = ShowArrangement();
  ASSERT_NE(area, nullptr);
  TTrackMaster& tm = *Seq->TrackMaster;
  tm.Layout();
  const TArrRow* row = tm.RowOf(Track);
  ASSERT_NE(row, nullptr);
  QString page, followed;
  // Tells a dialog that never opened from one that showed the wrong page, as the page would be
  // empty in the first case.
  bool hookRan = false;
  // The dialog is modal, so the help window has to be tried from inside this hook, while the
  // dialog is open. The results are kept in locals and checked after it has closed.
  SetDialogOpenedHook([&](TSeqDialog& d) {
    hookRan = true;
    if (dynamic_cast<TModalForm_TrackOptions*>(&d)) {
      PressF1(&d);
      page = ShownPage();
      if (THelpWindow* h = HelpWindow()) {
        ClickLink(*h, "Contents");
        followed = QFileInfo(h->Browser()->source().toLocalFile()).completeBaseName();
      }
    }
    // Set for whichever dialog opens, so that an unexpected one cannot keep the test waiting.
    // Cancel leaves the track's settings alone.
    d.SetModalResult(kModalCancel);
  });
  // The middle of the track's name cell, where a left click opens the settings: Left 0 and Right
  // 100 give x = 50.
  const QPoint name((row->Name.Left + row->Name.Right) / 2, (row->Name.Top + row->Name.Bottom) / 2);
  QTest::mouseMove(area, name);
  QTest::mouseClick(area, Qt::LeftButton, {}, name);
  QApplication::processEvents();
  ASSERT_TRUE(hookRan);
  EXPECT_EQ(page, "Tracks");
  EXPECT_EQ(followed, "Contents") << "the help window's link works while the dialog is open";
  // The dialog closed: the help window stays, on its own.
  THelpWindow* h = HelpWindow();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->isVisible());
  // A Qt parent deletes its children with itself, so without one the help window no longer depends
  // on the dialog it was opened from.
  EXPECT_EQ(h->parentWidget(), nullptr);
}
