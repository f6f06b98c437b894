// The arrangement's dialogs and the MIDI export question reached in the
// running program: the arrangement popup's "New Clip ...", "Track" >
// "Freeze Track/s...", "Align Selection" > "Bars/Beats" and "Clip" >
// "Link..." open their dialogs, and File › Export MIDI asks how to write
// the tracks before it writes the file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "MainWindowTestSupport.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "arrangement/TrackMaster.h"
#include "base/UndoManager.h"
#include "dialogs/gui/AlignSelectionDlg.h"
#include "dialogs/gui/FreezeTracksDlg.h"
#include "dialogs/gui/LinkClipsDlg.h"
#include "dialogs/gui/NewClipDlg.h"
#include "dialogs/gui/NewPluginTrackDlg.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "views/gui/SequencerWindows.h"

namespace fs = std::filesystem;

namespace {

// The program's windowed services, with the file name and the messages answered here.
class TTestQtUi : public QtUiServices {
 public:
  bool SaveFileDialog(const std::string&, const std::string&, std::string& fileName) override {
    fileName = SaveName;
    return !SaveName.empty();
  }
  void ShowInfoMessage(const std::string& text) override { Infos.push_back(text); }
  std::string SaveName;
  std::vector<std::string> Infos;
};

class MainWindowArrangementDialogs : public mainwindowtest::TMainWindowTestOf<TTestQtUi> {
 protected:
  // A MIDI track with two clips of one note each, at bar 1 and bar 3.
  TSequencerTrack* AddMidiTrack() {
    TSequencerTrack* t = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
    t->SetTrackType(ttMidi);
    t->SetPort(1);
    for (int64_t at : {int64_t{0}, int64_t{8} * Seq->TPQN}) {
      TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
      TEventRecord* e = NewEvent();
      e->EventType = 0x90;
      e->Data1 = 60;
      e->Data2 = 100;
      e->Length = 4 * Seq->TPQN;
      p->AddSorted(e);
      p->NotesChanged();
      TTrackClip* c = t->AddClip();
      c->SetPattern(p);
      c->SetPatternStart(at);
      c->SetDuration(4 * Seq->TPQN);
      Clips.push_back(c);
    }
    return t;
  }
  bool ChooseFromPopup(QWidget* area, QPoint at, const QStringList& path, QString& seen) {
    return mainwindowtest::ChooseFromPopup(area, at, path, seen);
  }
  int LastStepCount() const { return Seq->UndoManager->Count(); }
  std::vector<TTrackClip*> Clips;
};

}  // namespace

TEST_F(MainWindowArrangementDialogs, ThePopupOpensNewClipFreezeAlignAndLink) {
  TSequencerTrack* track = AddMidiTrack();
  QWidget* area = ShowArrangement();
  ASSERT_NE(area, nullptr);
  TTrackMaster& tm = *Seq->TrackMaster;
  const TArrRow* row = tm.RowOf(track);
  ASSERT_NE(row, nullptr);
  const int y = (row->Lane.Top + row->Lane.Bottom) / 2;
  const QPoint overSecond(tm.TickToX(9 * Seq->TPQN), y), empty(tm.TickToX(6 * Seq->TPQN), y);

  std::vector<std::string> opened;
  std::function<void(TSeqDialog&)> answer;
  SetDialogOpenedHook([&](TSeqDialog& d) {
    opened.push_back(d.Caption());
    if (answer) answer(d);
    if (d.Running()) d.SetModalResult(kModalOk);
  });
  QString seen;

  // New clip: named, one undo step.
  answer = [](TSeqDialog& d) {
    if (auto* f = dynamic_cast<TfrmNewClip*>(&d)) f->edtName->setText("Bridge");
  };
  const int clipsBefore = track->ClipList.Count();
  ASSERT_TRUE(ChooseFromPopup(area, empty, {"New Clip ..."}, seen)) << seen.toStdString();
  EXPECT_EQ(track->ClipList.Count(), clipsBefore + 1);
  EXPECT_EQ(LastStep(), "Insert New Clip");

  // Freeze: the dialog opens; Cancel freezes nothing.
  answer = [](TSeqDialog& d) { d.SetModalResult(kModalCancel); };
  const int steps = LastStepCount();
  seen.clear();
  ASSERT_TRUE(ChooseFromPopup(area, empty, {"Track", "Freeze Track/s..."}, seen)) << seen.toStdString();
  EXPECT_EQ(LastStepCount(), steps);

  // Align selection to bars: the selection grows to whole bars.
  answer = [](TSeqDialog& d) {
    if (auto* f = dynamic_cast<TfrmSnapRange*>(&d)) {
      f->lbWhat->setCurrentRow(0);
      f->cbxStartToNearest->setChecked(true);
      f->cbxEndToNearest->setChecked(false);
    }
  };
  tm.SetTimeSelection(Seq->TPQN, 5 * Seq->TPQN);
  seen.clear();
  ASSERT_TRUE(ChooseFromPopup(area, empty, {"Align Selection", "Bars/Beats"}, seen)) << seen.toStdString();
  EXPECT_EQ(tm.GetSelectionStart(), 0);
  EXPECT_EQ(tm.GetSelectionEnd(), 8 * Seq->TPQN);

  // Link: the first clip is the link clip; the second, selected, takes its pattern.
  answer = nullptr;
  tm.LinkToClipId = Clips[0]->ClipId;
  Clips[1]->SetSelected(true);
  seen.clear();
  ASSERT_TRUE(ChooseFromPopup(area, overSecond, {"Clip", "Link..."}, seen)) << seen.toStdString();
  EXPECT_EQ(Clips[1]->Pattern, Clips[0]->Pattern);
  EXPECT_EQ(LastStep(), "Link Clips");

  EXPECT_EQ(opened, (std::vector<std::string>{"New Clip...", "Freeze Tracks", "Align Selection...", "Link Clips..."}));
}

TEST_F(MainWindowArrangementDialogs, ExportMidiAsksHowToWriteTheTracks) {
  AddMidiTrack();
  std::vector<std::string> opened;
  SetDialogOpenedHook([&](TSeqDialog& d) {
    opened.push_back(d.Caption());
    if (auto* f = dynamic_cast<TfrmExportMIDI*>(&d)) f->cmbxExportTracks->setCurrentIndex(0);
    if (d.Running()) d.SetModalResult(kModalOk);
  });
  QtUi.SaveName = Home.Path + "perchannel.mid";
  QAction* a = Window->FindAction("File/Export MIDI...");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->isEnabled());
  a->trigger();
  QApplication::processEvents();
  EXPECT_EQ(opened, std::vector<std::string>{""});
  ASSERT_TRUE(fs::exists(QtUi.SaveName));
  EXPECT_GT(fs::file_size(QtUi.SaveName), 16 * 8u);  // a header and a track per channel at least
}
