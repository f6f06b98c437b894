// The clip composer reached in the running program: the arrangement's clip
// menu "Select In Composer" opens the compose window on the clicked clip;
// while it shows, "Compose With New Groove" and "Compose With Previous Groove"
// appear in the menu and compose the clip, one undo step each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "MainWindowTestSupport.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "arrangement/TrackMaster.h"
#include "base/UndoManager.h"
#include "dialogs/gui/ComposeClipDlg.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "views/gui/SequencerWindows.h"

namespace {

class TMainWindowComposeClipTestQtUi : public QtUiServices {
 public:
  void ShowInfoMessage(const std::string& text) override { Infos.push_back(text); }
  std::vector<std::string> Infos;
};

class MainWindowComposeClip : public mainwindowtest::TMainWindowTestOf<TMainWindowComposeClipTestQtUi> {
 protected:
  // A MIDI track with one clip of one note over the first bar.
  TTrackClip* AddMidiClip() {
    TSequencerTrack* t = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
    t->SetTrackType(ttMidi);
    t->SetPort(1);
    TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
    TEventRecord* e = NewEvent();
    e->EventType = 0x90;
    e->Data1 = 60;
    e->Data2 = 100;
    e->Length = 4 * Seq->TPQN;
    p->AddSorted(e);
    p->NotesChanged();
    p->SetName("Riff");
    TTrackClip* c = t->AddClip();
    c->SetPattern(p);
    c->SetPatternStart(0);
    c->SetDuration(4 * Seq->TPQN);
    Track = t;
    return c;
  }
  // Right-clicks at the point and chooses the item by keyboard; false (with
  // the captions seen) when it is missing or disabled.
  bool ChooseFromPopup(QWidget* area, QPoint at, const QString& caption, QString& seen) {
    int tries = 0;
    bool chosen = false;
    std::function<void()> choose = [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) {
        if (++tries < 2000) QTimer::singleShot(1, choose);
        return;
      }
      QAction* item = nullptr;
      for (QAction* a : menu->actions()) {
        seen += a->text() + (a->isEnabled() ? "" : " (off)") + ", ";
        if (a->text() == caption && a->isEnabled()) item = a;
      }
      if (!item) {
        menu->close();
        return;
      }
      menu->setActiveAction(item);
      chosen = true;
      QTest::keyClick(menu, Qt::Key_Return);
    };
    QTimer::singleShot(0, choose);
    QTest::mouseMove(area, at);
    QTest::mouseClick(area, Qt::RightButton, {}, at);
    QApplication::processEvents();
    return chosen;
  }
  std::vector<int32_t> NoteOnTicks(TTrackClip* clip) const {
    std::vector<int32_t> ticks;
    for (int i = 0; i < clip->Pattern->Count(); ++i)
      if (clip->Pattern->GetEvent(i)->EventType == 0x90) ticks.push_back(clip->Pattern->GetEvent(i)->Time);
    return ticks;
  }
  TSequencerTrack* Track = nullptr;
};

}  // namespace

TEST_F(MainWindowComposeClip, TheClipMenuOpensTheComposerAndComposes) {
  ASSERT_TRUE(static_cast<bool>(Seq->TrackMaster->ShowComposer)) << "the program gives each song its composer";
  TTrackClip* clip = AddMidiClip();
  QWidget* area = ShowArrangement();
  ASSERT_NE(area, nullptr);
  TTrackMaster& tm = *Seq->TrackMaster;
  const TArrRow* row = tm.RowOf(Track);
  ASSERT_NE(row, nullptr);
  const QPoint overClip(tm.TickToX(2 * Seq->TPQN), (row->Lane.Top + row->Lane.Bottom) / 2);
  const int clipId = clip->ClipId;

  // Before the composer shows, the menu offers only to open it.
  QString seen;
  ASSERT_TRUE(ChooseFromPopup(area, overClip, "Select In Composer", seen)) << seen.toStdString();
  EXPECT_FALSE(seen.contains("Compose With New Groove")) << seen.toStdString();
  TAForm_ComposeClip* w = ComposeClipWindowOf(tm);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->Clip, clip);
  EXPECT_TRUE(w->windowTitle().startsWith("Compose Clip - Riff [ TRACK#")) << w->windowTitle().toStdString();
  EXPECT_TRUE(Window->screen()->availableGeometry().contains(w->frameGeometry()));

  // Then the menu composes: a new groove, then the same rhythm again.
  const int steps = Seq->UndoManager->Count();
  seen.clear();
  ASSERT_TRUE(ChooseFromPopup(area, overClip, "Compose With New Groove", seen)) << seen.toStdString();
  EXPECT_TRUE(seen.contains("Compose With Previous Groove")) << seen.toStdString();
  clip = tm.GetClipById(clipId);
  ASSERT_NE(clip, nullptr);
  const std::vector<int32_t> rhythm = NoteOnTicks(clip);
  EXPECT_GT(rhythm.size(), 1u) << "the one note was replaced";
  EXPECT_EQ(Seq->UndoManager->Count(), steps + 1);
  EXPECT_EQ(LastStep(), "Compose Clip");
  EXPECT_EQ(w->Parts->LastGroove.Count(), 16);

  seen.clear();
  ASSERT_TRUE(ChooseFromPopup(area, overClip, "Compose With Previous Groove", seen)) << seen.toStdString();
  clip = tm.GetClipById(clipId);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(Seq->UndoManager->Count(), steps + 2);
  EXPECT_EQ(LastStep(), "Compose Clip");
  EXPECT_EQ(NoteOnTicks(clip), rhythm) << "the groove's rhythm";
  EXPECT_TRUE(QtUi.Infos.empty()) << QtUi.Infos.front();

  // Closed, the composer leaves the menu again.
  w->Close1Click();
  seen.clear();
  EXPECT_FALSE(ChooseFromPopup(area, overClip, "Compose With New Groove", seen));
  EXPECT_TRUE(seen.contains("Select In Composer")) << seen.toStdString();
}
