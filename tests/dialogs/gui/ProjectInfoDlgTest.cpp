// The project information dialog driven offscreen.
#include <QDir>

#include "ClipDialogsTestSupport.h"
#include "dialogs/gui/ProjectInfoDlg.h"

namespace {

using ProjectInfoDialog = ClipDialogsTest;

// A project with a title, a country and two lines of statistics. The notes stay empty, which the
// first test relies on.
TProjectInfoFields Start() {
  TProjectInfoFields f;
  f.Info[0] = "Night Drive";
  f.Info[6] = "Norway";
  f.Stats = "Number of Tracks = 2\nNumber Of Events = 1000 : 48000 bytes\n";
  return f;
}

// The fields show the project's values; OK gives back the edits, Cancel nothing.
TEST_F(ProjectInfoDialog, OkGivesBackTheFieldsCancelNothing) {
  TProjectInfoFields f = Start();
  Driver.Then([](TSeqDialog& d) {
    auto& w = As<TAForm_ProjectInfo>(d);
    EXPECT_EQ(w.Edits[0]->text(), "Night Drive");
    EXPECT_EQ(w.edtCountry->currentText(), "Norway");
    EXPECT_EQ(w.edtCountry->count(), 22);
    EXPECT_TRUE(w.moInfo->toPlainText().isEmpty());
    // The statistics end in a line break, yet there are two labels: the break adds no empty third
    // one. The ASSERT guards the index used on the next line.
    ASSERT_EQ(w.StatLabels.size(), 2u);
    EXPECT_EQ(w.StatLabels[1]->text(), "Number Of Events = 1000 : 48000 bytes");
    w.Edits[0]->setText("Changed");
  }, false);
  ASSERT_FALSE(ExecProjectInfoDlg(f, Song.Seq.get()));
  EXPECT_EQ(f.Info[0], "Night Drive");

  // Starts from the same f, which the cancelled run left as it was.
  Driver.Then([](TSeqDialog& d) {
    auto& w = As<TAForm_ProjectInfo>(d);
    w.Edits[1]->setText("2");
    // The two escaped bytes are the UTF-8 form of an accented a. They must come back as the same
    // two bytes after passing through Qt's UTF-16 text.
    w.moInfo->setPlainText("Bridge \xC3\xA0 la fin");
    w.cbxShow->setChecked(true);
    const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(w.grab().toImage().save(dir + "/project-info.png"));
  });
  ASSERT_TRUE(ExecProjectInfoDlg(f, Song.Seq.get()));
  EXPECT_EQ(f.Info[1], "2");
  EXPECT_EQ(f.Notes, "Bridge \xC3\xA0 la fin");
  EXPECT_TRUE(f.ShowOnLoad);
}

// "Browse" opens only a web or mail address; "Never show" is written at once;
// "Open Notes" asks before replacing text and refuses a file too large.
TEST_F(ProjectInfoDialog, BrowseNeverShowAndOpenNotes) {
  const std::string big = Dir + "/big.txt";
  {
    // The inner block closes the stream, so the whole 2 MiB are on disk before the dialog tries to
    // read them.
    std::ofstream out(big, std::ios::binary);
    out << std::string(2 * 1024 * 1024, 'x');
  }
  TProjectInfoFields f = Start();
  Driver.Then([&](TSeqDialog& d) {
    auto& w = As<TAForm_ProjectInfo>(d);
    w.Button4->click();  // blank: nothing
    // Refused without a message: the error list at the end holds nothing but the one for the large
    // file.
    w.Edits[11]->setText("file:///etc/passwd");
    w.Button4->click();
    w.Edits[11]->setText("example.com");
    w.Button4->click();
    // The dialog ends with Cancel, so finding the setting afterwards shows that the click itself
    // wrote it.
    w.cbxNeverShow->click();
    w.moInfo->setPlainText("mine");
    // With No, the file chooser does not open at all, which is why one OpenFile call is counted
    // for two clicks. The second time, Yes lets the chooser open and the queued text answers it
    // with the large file.
    Song.Ui->QueueYesNo(false);
    w.SpeedButtonOpenNotes->click();
    Song.Ui->QueueYesNo(true);
    Song.Ui->QueueText(big);
    w.SpeedButtonOpenNotes->click();
    EXPECT_EQ(w.moInfo->toPlainText(), "mine");
  }, false);
  ASSERT_FALSE(ExecProjectInfoDlg(f, Song.Seq.get()));
  EXPECT_EQ(Song.Ui->Texts(HeadlessUiServices::TCallKind::Url), std::vector<std::string>{"https://example.com"});
  EXPECT_TRUE(ReadGlobalBool("SEQ", "NEVERSHOWPROJINFO", false));
  EXPECT_EQ(Song.Ui->Count(HeadlessUiServices::TCallKind::OpenFile), 1u);
  ASSERT_EQ(Song.Ui->Texts(HeadlessUiServices::TCallKind::Error).size(), 1u);
  // Looks for the file name only, so the rest of the message can be reworded without breaking the
  // test.
  EXPECT_NE(Song.Ui->Texts(HeadlessUiServices::TCallKind::Error)[0].find("big.txt"), std::string::npos);
}

}  // namespace
