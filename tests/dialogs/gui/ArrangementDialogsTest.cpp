// The arrangement's clip and track dialogs and the MIDI export question, run
// through their launchers: what they show, what they hand back on OK, what
// they remember, and a screenshot of each.
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>

#include "ClipDialogsTestSupport.h"
#include "base/GlobalSettings.h"
#include "dialogs/gui/AlignSelectionDlg.h"
#include "dialogs/gui/FreezeTracksDlg.h"
#include "dialogs/gui/LinkClipsDlg.h"
#include "dialogs/gui/NewClipDlg.h"
#include "dialogs/gui/NewPluginTrackDlg.h"
#include "sequencer/Sequencer.h"
#include "song/SongAudioPool.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/TimeEdit.h"

namespace {

// Runs the arrangement dialogs through their Exec launchers. A launcher returns only when its
// dialog has ended, so each test queues a script on Driver before calling it. The script checks
// and operates the widgets; Then afterwards ends the dialog with OK, or with Cancel if its second
// argument is false, while a Raw script ends it itself. After the call the test compares the
// fields handed back, the captions, the messages from Infos and the remembered settings. This
// helper saves a picture of the open dialog along the way.
void Screenshot(QWidget& w, const char* name) {
  const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
  // Saving does not create folders, so the path has to exist first.
  QDir().mkpath(dir);
  const QImage image = w.grab().toImage();
  // A failing ASSERT leaves only this helper; the script that called it goes on.
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(dir + "/" + name + ".png"));
}

using ArrangementDialogs = ClipDialogsTest;

// ---- new clip ---------------------------------------------------------------------------------

TEST_F(ArrangementDialogs, NewClipListsThePoolByNameOrUntitled) {
  struct TCase {
    // Full paths. The list shows the trimmed part after the last slash: "/songs/ b.wav " gives
    // "b.wav", while "/songs/ " leaves nothing and gives "Untitled".
    std::vector<std::string> Files;
    std::vector<std::string> Lines;
  } cases[] = {
      {{}, {}},
      {{"/songs/a.wav", "/songs/ b.wav ", "/songs/ "}, {"Untitled", "a.wav", "b.wav"}},
  };
  for (const TCase& c : cases) {
    TSongAudioPool pool;
    int32_t id = 1;
    for (const std::string& f : c.Files) {
      auto e = std::make_unique<TSongAudioFile>(pool);
      e->Id = id++;
      e->FileName = f;
      // The pool takes over ownership, so e is empty after this line.
      pool.Add(std::move(e));
    }
    std::vector<std::string> lines;
    for (const TNewClipWave& w : NewClipWaveList(&pool)) lines.push_back(w.Name);
    // Sorting makes the comparison independent of the order in which the pool is listed. Capitals
    // sort first, which puts "Untitled" before "a.wav".
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, c.Lines);
  }
}

TEST_F(ArrangementDialogs, NewClipWithoutAudioFilesRefusesTheAudioBox) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmNewClip>(d);
    EXPECT_EQ(f.edtTime->BarField()->IntValue(), 3);  // the song position, not the clip area's start
    // isHidden reports the widget's own state, whereas isVisible would also depend on its parents
    // being shown.
    EXPECT_TRUE(f.cmbxAudioFiles->isHidden());
    // A click takes the same path as a user's. The dialog answers with a message, takes the check
    // mark back and keeps the file list hidden.
    f.cbxAudioPattern->click();
    EXPECT_FALSE(f.cbxAudioPattern->isChecked());
    EXPECT_TRUE(f.cmbxAudioFiles->isHidden());
    EXPECT_EQ(f.GetAudioFileId(), -1);
    f.edtName->setText("  Verse ");
    Screenshot(f, "new-clip");
  });
  TNewClipFields fields{Bar(3), "", -1};
  ASSERT_TRUE(ExecNewClipDialog(Song.Seq.get(), Song.Seq->AudioFiles.get(), fields));
  EXPECT_EQ(Driver.Captions.front(), "New Clip...");
  // Comparing the whole list also proves that the message appeared just once.
  EXPECT_EQ(Infos(), std::vector<std::string>{
                         "Cannot make audio clip with no audio files. First import or record audio files into the song."});
  EXPECT_EQ(fields.Time, Bar(3));
  EXPECT_EQ(fields.Name, "  Verse ");  // the command trims it
  EXPECT_EQ(fields.Wave, -1);
}

// ---- link clips and insert audio clip ---------------------------------------------------------

TEST_F(ArrangementDialogs, LinkClipsNamesTheClipAndRemembersTheBoxes) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmLinkClips>(d);
    EXPECT_EQ(f.lblLinkClip->text().toStdString(), "Linking to clip:- Untitled Clip");
    // With nothing remembered yet, all three boxes start checked.
    EXPECT_TRUE(f.cbxDuplicateOffsets->isChecked());
    EXPECT_TRUE(f.cbxDuplicateDurations->isChecked());
    EXPECT_TRUE(f.cbxIgnoreLinked->isChecked());
    f.cbxIgnoreLinked->setChecked(false);
    Screenshot(f, "link-clips");
  });
  TLinkClipsFields fields;
  // A name of blanks counts as no name, so the label says "Untitled Clip".
  fields.LinkTo = "  ";
  ASSERT_TRUE(ExecLinkClipsDialog(fields));
  EXPECT_EQ(Driver.Captions.front(), "Link Clips...");
  EXPECT_TRUE(fields.SameOffsets);
  EXPECT_FALSE(fields.IgnoreLinked);
  // The default given here is the opposite of the expected value, so the check passes only if OK
  // really stored the setting.
  EXPECT_FALSE(ReadGlobalBool("LINKCLIPSDLG", "IGNORELINKED", true));

  // Cancel changes nothing remembered; the next run shows the stored state.
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmLinkClips>(d);
    EXPECT_EQ(f.lblLinkClip->text().toStdString(), "Linking to clip:- Chorus");
    EXPECT_FALSE(f.cbxIgnoreLinked->isChecked());
    f.cbxDuplicateOffsets->setChecked(false);
  }, false);
  // Fresh fields, so the unchecked box in the second run can only come from the remembered
  // settings.
  fields = TLinkClipsFields{};
  fields.LinkTo = " Chorus ";
  EXPECT_FALSE(ExecLinkClipsDialog(fields));
  // The box was unchecked before Cancel, yet the value stored by the first OK is still there.
  EXPECT_TRUE(ReadGlobalBool("LINKCLIPSDLG", "SAMEOFFSETS", false));
}

TEST_F(ArrangementDialogs, InsertAudioClipTrackSnapAndAdvance) {
  struct TCase {
    const char* Snap;
    bool Advance;
    int32_t Track;  // preselected number
    int32_t WantTrack;
    // Both a stored 0 and text that is no number come back as 1.
    int32_t WantSnap;
  } cases[] = {
      {"0", true, 0, 1, 1},      // 0 is no snapping; below 1 preselects the first track
      {"240", true, 9, 2, 240},  // past the list: the last track
      {"abc", false, 2, 2, 1},   // advance off: the snap controls hide
  };
  for (const TCase& c : cases) {
    // Written anew for each case, because the OK of the case before may have stored its own
    // values.
    WriteGlobalString("INSERTAUDIOCLIPDLG", "SNAPTO", c.Snap);
    WriteGlobalBool("INSERTAUDIOCLIPDLG", "ADVANCEPOSITION", c.Advance);
    Driver.Then([&](TSeqDialog& d) {
      auto& f = As<TfrmInsertAudioClip>(d);
      EXPECT_EQ(f.cmbxTracks->count(), 2);
      EXPECT_EQ(f.cmbxTracks->itemText(0).toStdString(), "1-Bass");
      EXPECT_EQ(f.edtSnapTo->isHidden(), !c.Advance) << c.Snap;
      EXPECT_EQ(f.btnSnapTo->isHidden(), !c.Advance) << c.Snap;
      if (!c.Advance) Screenshot(f, "insert-audio-clip");
    });
    TInsertAudioClipFields fields{{"1-Bass", "2-Keys"}, c.Track, Bar(2)};
    ASSERT_TRUE(ExecInsertAudioClipDialog(Song.Seq.get(), fields));
    // The script leaves the track list alone, so OK returns the preselection after it was held to
    // the list: of two tracks, 0 gives 1 and 9 gives 2.
    EXPECT_EQ(fields.Track, c.WantTrack) << c.Snap;
    EXPECT_EQ(fields.SnapTo, c.WantSnap) << c.Snap;
    EXPECT_EQ(fields.Time, Bar(2));
    EXPECT_EQ(fields.AdvancePosition, c.Advance);
  }
  EXPECT_EQ(Driver.Captions.front(), "Insert Wave Section As Clip...");
}

TEST_F(ArrangementDialogs, InsertAudioClipSnapButtonAsksTheSnapDialog) {
  // The answer for the inner snap dialog has to be queued before the button is clicked, since the
  // click opens that dialog while the outer one is still running.
  QueueSnap<TSnapFields>(480);
  Driver.Then([](TSeqDialog& d) { As<TfrmInsertAudioClip>(d).btnSnapTo->click(); });
  TInsertAudioClipFields fields{{"1-A"}, 1, 0};
  ASSERT_TRUE(ExecInsertAudioClipDialog(Song.Seq.get(), fields));
  ASSERT_EQ(Snapped.size(), 1u);
  // The snap dialog starts from the current snap value, which is 1 when none was stored.
  EXPECT_EQ(Snapped[0].Initial, 1);
  EXPECT_EQ(fields.SnapTo, 480);
  EXPECT_EQ(ReadGlobalInt("INSERTAUDIOCLIPDLG", "SNAPTO", 0), 480);
}

// ---- freeze tracks ----------------------------------------------------------------------------

TEST_F(ArrangementDialogs, FreezeTracksSelectionButtonsAndFormat) {
  // Raw leaves ending the dialog to the script. That is needed here because the first OK is
  // refused and the dialog must go on running.
  Driver.Raw([&](TSeqDialog& d) {
    auto& f = As<TfrmOfflineTracks>(d);
    EXPECT_EQ(f.lbTracks->count(), 3);
    EXPECT_EQ(f.lbTracks->item(2)->text().toStdString(), "");  // a blank name still has its line
    // The fields carry an index into the rate list, not the rate: index 5 is 192000.
    EXPECT_EQ(f.cmbxSampleRate->currentText().toStdString(), "192000");
    EXPECT_EQ(f.GetSampleRate(), 192000);
    EXPECT_TRUE(f.lbTracks->item(1)->isSelected());  // preselected
    f.QuickButton4->click();                         // solo: line 0 alone
    EXPECT_TRUE(f.lbTracks->item(0)->isSelected());
    EXPECT_FALSE(f.lbTracks->item(1)->isSelected());
    // Clears the selection, which sets up the refused OK below.
    f.QuickButton6->click();
    EXPECT_TRUE(f.lbTracks->selectedItems().isEmpty());
    f.SetModalResult(kModalOk);  // nothing chosen: refused, stays open
    EXPECT_TRUE(f.Running());
    // Selects all lines, the blank one included.
    f.QuickButton5->click();
    EXPECT_EQ(f.lbTracks->selectedItems().size(), 3);
    f.cmbxSampleRate->setCurrentIndex(3);
    f.cbxFloat->setChecked(true);
    Screenshot(f, "freeze-tracks");
    f.SetModalResult(kModalOk);
  });
  // In order: the track lines, the solo lines, the preselected lines, the sample rate index and
  // the float choice.
  TFreezeTracksFields fields{{"Drums ( Track is empty )", "Bass", ""}, {0}, {1}, 5, false};
  ASSERT_TRUE(ExecFreezeTracksDialog(fields));
  EXPECT_EQ(Driver.Captions.front(), "Freeze Tracks");
  EXPECT_EQ(Infos(), std::vector<std::string>{"Please choose at least one track..."});
  EXPECT_EQ(fields.Selected, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(fields.SampleRateIndex, 3);
  EXPECT_TRUE(fields.Float);
}

TEST_F(ArrangementDialogs, FreezeTracksWithoutSoloOrTracks) {
  Driver.Raw([](TSeqDialog& d) {
    auto& f = As<TfrmOfflineTracks>(d);
    EXPECT_EQ(f.lbTracks->count(), 0);
    EXPECT_EQ(f.cmbxSampleRate->currentText().toStdString(), "44100");  // nothing stored
    // With no solo line the button shows a message and selects nothing.
    f.QuickButton4->click();
    f.SetModalResult(kModalOk);
    EXPECT_TRUE(f.Running());
    // OK cannot succeed without a track, so the script has to cancel or the launcher would never
    // return.
    f.SetModalResult(kModalCancel);
  });
  TFreezeTracksFields fields;
  EXPECT_FALSE(ExecFreezeTracksDialog(fields));
  // The messages follow the actions: first the solo button, then the refused OK.
  EXPECT_EQ(Infos(), (std::vector<std::string>{"No tracks are set as SOLO in the song.",
                                               "Please choose at least one track..."}));
}

// ---- align selection, new plug-in track, MIDI export -------------------------------------------

TEST_F(ArrangementDialogs, AlignSelectionOpensWithTheLastChoices) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmSnapRange>(d);
    // The first run starts on the first line with both boxes checked.
    EXPECT_EQ(f.lbWhat->currentRow(), 0);
    EXPECT_TRUE(f.cbxStartToNearest->isChecked());
    EXPECT_TRUE(f.cbxEndToNearest->isChecked());
    f.lbWhat->setCurrentRow(1);
    f.cbxEndToNearest->setChecked(false);
    Screenshot(f, "align-selection");
  });
  TAlignSelectionFields fields;
  ASSERT_TRUE(ExecAlignSelectionDialog(fields));
  EXPECT_EQ(Driver.Captions.front(), "Align Selection...");
  EXPECT_EQ(fields.Mode, 1);
  EXPECT_TRUE(fields.StartToNearest);
  EXPECT_FALSE(fields.EndToNearest);
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmSnapRange>(d);
    EXPECT_EQ(f.lbWhat->currentRow(), 1);
    EXPECT_FALSE(f.cbxEndToNearest->isChecked());
  }, false);
  EXPECT_FALSE(ExecAlignSelectionDialog(fields));
}

TEST_F(ArrangementDialogs, NewPluginTrackOffersTheFolders) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmNewPluginTrack>(d);
    EXPECT_EQ(f.cmbxFolders->count(), 2);
    EXPECT_EQ(f.cmbxFolders->currentIndex(), 0);
    EXPECT_TRUE(f.cbxInsertAtEnd->isChecked());
    // The box for all 16 is shown disabled and unchecked with these fields.
    EXPECT_FALSE(f.cbxCreateAll16->isEnabled());
    EXPECT_FALSE(f.cbxCreateAll16->isChecked());
    EXPECT_TRUE(f.cbxShowEveryTime->isChecked());
    f.cmbxFolders->setCurrentIndex(1);
    f.cbxShowEveryTime->setChecked(false);
    Screenshot(f, "new-plugin-track");
  });
  // In order: the folder items, the preselected folder, insert at end and show every time.
  TNewPluginTrackFields fields{{"1:", "2:Strings"}, 0, true, true};
  ASSERT_TRUE(ExecNewPluginTrackDialog(fields));
  EXPECT_EQ(Driver.Captions.front(), "New Plugin Track...");
  // The folder is returned as its index in the list, so 1 stands for "2:Strings".
  EXPECT_EQ(fields.Folder, 1);
  EXPECT_TRUE(fields.InsertAtEnd);
  EXPECT_FALSE(fields.ShowEveryTime);
}

TEST_F(ArrangementDialogs, MidiExportQuestionShowsTheStoredAnswer) {
  // Stored 1 comes first because it proves the preselection; 0 could also be a combo box's plain
  // starting index.
  for (const int32_t stored : {1, 0}) {
    Driver.Then([&](TSeqDialog& d) {
      auto& f = As<TfrmExportMIDI>(d);
      EXPECT_EQ(f.cmbxExportTracks->currentIndex(), stored);
      if (stored == 1) Screenshot(f, "export-midi");
      // Choosing 0 in both passes shows that the field takes the new choice, not the stored 1.
      f.cmbxExportTracks->setCurrentIndex(0);
    });
    TExportMidiFields fields{stored};
    ASSERT_TRUE(ExecExportMidiDialog(fields));
    EXPECT_EQ(fields.ExportTracks, 0);
  }
  // This dialog has an empty caption.
  EXPECT_EQ(Driver.Captions.front(), "");
}

}  // namespace
