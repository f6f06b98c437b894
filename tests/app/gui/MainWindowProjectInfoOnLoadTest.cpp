// A song whose settings ask for its project information shows it once it is
// opened in the running program, unless the user turned that off for all songs.
#include "MainWindowTestSupport.h"

#include "base/GlobalSettings.h"
#include "dialogs/ProjectInfoModel.h"
#include "dialogs/gui/ProjectInfoDlg.h"
#include "sequencer/SequencerSongFile.h"
#include "sequencer/SongFileData.h"

namespace {

class MainWindowProjectInfoOnLoad : public mainwindowtest::TMainWindowTest {};

}  // namespace

TEST_F(MainWindowProjectInfoOnLoad, OpeningASongShowsItsInfoWhenItAsks) {
  const struct {
    bool showOnLoad, neverShow, opens;
  } rows[] = {
      {true, false, true},
      {false, false, false},
      {true, true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "show " << r.showOnLoad << " never " << r.neverShow);
    const std::string song = Home.Path + "info.cmc";
    Seq->InfoTexts[0] = "Night Drive";
    Seq->ProjectSettings.SetByte(kShowInfoOnLoadByte, r.showOnLoad ? 1 : 0);
    TSongFileData kept;
    ASSERT_TRUE(SaveSequencerProjectCommand(*Seq, kept, song, true));
    Seq->InfoTexts[0].clear();  // what the dialog shows comes from the opened file
    Seq->ProjectSettings.SetByte(kShowInfoOnLoadByte, 0);
    Seq->Modified = 0;
    WriteGlobalBool("SEQ", "NEVERSHOWPROJINFO", r.neverShow);

    mainwindowtest::TAnswers answers;
    QString shown;
    if (r.opens)
      answers.Then([&](TSeqDialog& d) {
        auto* info = qobject_cast<TAForm_ProjectInfo*>(&d);
        ASSERT_NE(info, nullptr);
        shown = info->Edits[0]->text();
        d.SetModalResult(kModalCancel);
      });
    Window->OpenFileByExtension(song);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(Seq->FileName, song);
    EXPECT_TRUE(answers.Done()) << answers.Seen.join("; ").toStdString();
    EXPECT_TRUE(answers.Unexpected.isEmpty()) << answers.Unexpected.join("; ").toStdString();
    if (r.opens) {
      EXPECT_EQ(shown, "Night Drive");
    }
  }
}
