// The save / export audio file dialog and the Ogg tags dialog, driven through
// the launcher the wave file object runs.
#include "dialogs/gui/SaveAudioFileDlg.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

#include "../../base/ProgramHome.h"
#include "audio/CodecLibraries.h"
#include "audio/WaveFile.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "dialogs/gui/DialogDriver.h"
#include "ui/gui/QuickCtrls1.h"

namespace {

using HUi = HeadlessUiServices;

// Fixture with a program home of its own, holding the folders, the global settings file and the
// codec libraries. Both dialogs read remembered values from there, so one test's choices must not
// reach another.
class SaveAudioFileDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The paths come first, because the settings file on the next line is opened inside the system
    // folder they define.
    InitPaths();
    OpenGlobalIni(DataFolders().SystemFolder + "Zarvo_L.ini");
    InitCodecLibraries();
  }
  void TearDown() override {
    // Undone in reverse: the settings file is closed before the folder tree it lies in is given
    // up.
    CloseGlobalIni();
    DoneDataFolderTreeUnit();
  }
  static void Shot(QWidget& w, const char* name) {
    QDir().mkpath(QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots");
    EXPECT_TRUE(w.grab().save(QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots/" + name + ".png"));
  }
  // Picks a common format by its list text, as the user does.
  static void Pick(TAForm_SaveAudioFile& f, const QString& text) {
    const int i = f.cmbxCommonFormat->findText(text);
    // Entry 0 is the "Pick Format" prompt and findText gives -1 for an unknown text, so a real
    // format has an index above 0.
    ASSERT_GT(i, 0) << text.toStdString();
    f.cmbxCommonFormat->setCurrentIndex(i);
    // setCurrentIndex does not emit activated(), the signal of a user's pick, so the handler is
    // called here directly.
    f.CommonFormatChange();
  }
  std::string Folder() const { return Home.Path; }
  TProgramHome Home;
  ScopedHeadlessUi Ui;
};

}  // namespace

TEST_F(SaveAudioFileDlgTest, ExportNamesFollowTheFormatAndBlankNamesAreRefused) {
  if (!LameLoaded()) GTEST_SKIP() << "no MP3 encoder";
  TDialogDriver driver;
  const std::string existing = Folder() + "old.mp3";
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // dialog checks for an overwrite.
  std::ofstream(existing) << "x";
  driver.Raw([&](TSeqDialog& d) {
    auto& f = static_cast<TAForm_SaveAudioFile&>(d);
    EXPECT_EQ(f.Caption(), "Export Audio File");
    EXPECT_EQ(f.edtFilename->text().toStdString(), Folder() + "take.wav");
    EXPECT_EQ(f.lbFormat->item(0)->text(), "Export style :- PCM");
    // "Other..." opens the format dialog; cancelled, nothing changes and the list keeps "Other...".
    const int other = f.cmbxCommonFormat->count() - 1;
    f.cmbxCommonFormat->setCurrentIndex(other);
    f.CommonFormatChange();
    EXPECT_EQ(f.cmbxCommonFormat->currentIndex(), other);
    EXPECT_EQ(f.Format().Kind(), akPcm);
    Pick(f, "MP3 High Quality");
    EXPECT_EQ(f.cmbxCommonFormat->currentIndex(), 0) << "a preset puts the list back to Pick Format";
    // A new format replaces the extension and keeps the folder and base name.
    EXPECT_EQ(f.edtFilename->text().toStdString(), Folder() + "take.mp3");
    f.edtFilename->setText("  ");
    f.btnOK->click();
    EXPECT_TRUE(f.Running()) << "a blank name keeps the dialog open";
    EXPECT_EQ((*Ui).Texts(HUi::TCallKind::Error), std::vector<std::string>{"Must have a filename ..."});
    f.edtFilename->setText(QString::fromStdString(Folder() + "OLD.MP3"));
    // Refreshing puts the format's extension on the name. The check ignores case, so the name
    // becomes neither "OLD.mp3" nor "OLD.MP3.mp3".
    f.RefreshFormat();
    EXPECT_EQ(f.edtFilename->text().toStdString(), Folder() + "OLD.MP3") << "upper-case .MP3 is kept";
    f.edtFilename->setText(QString::fromStdString(existing));
    (*Ui).QueueYesNo(false);
    // The file exists, so OK asks first and takes the queued No. The same click further down meets
    // a Yes and closes the dialog.
    f.btnOK->click();
    EXPECT_TRUE(f.Running()) << "a refused overwrite keeps the dialog open";
    Shot(d, "save_audio_file");
    (*Ui).QueueYesNo(true);
    f.btnOK->click();
  });
  TWaveExportRequest r;
  r.FileName = Folder() + "take.wav";
  // The second argument is the save mode; false runs the dialog as an export.
  ASSERT_TRUE(RunWaveExportDialog(r, false));
  EXPECT_EQ(r.FileName, existing);
  EXPECT_EQ(r.Kind, akLame);
  EXPECT_TRUE(std::filesystem::exists(DataFolders().SystemFolder + kSaveAudioFileFormatFile))
      << "an export remembers its format";
}

TEST_F(SaveAudioFileDlgTest, SaveModeNeitherReadsNorWritesTheRememberedFormat) {
  if (!VorbisLoaded()) GTEST_SKIP() << "no Ogg Vorbis encoder";
  const std::string fmt = DataFolders().SystemFolder + kSaveAudioFileFormatFile;
  TAudioFormat vorbis;
  vorbis.ApplyPreset(19);
  ASSERT_TRUE(vorbis.SaveToFile(fmt));
  // The bytes of the remembered format, kept to show later that save mode left the file alone.
  const auto stored = vorbis.Bytes();
  // Save mode has to run first: the export pass overwrites the remembered format, and the
  // comparison with stored would then fail.
  for (bool saveMode : {true, false}) {
    TDialogDriver driver;
    int32_t kindShown = -1;
    driver.Then([&](TSeqDialog& d) {
      auto& f = static_cast<TAForm_SaveAudioFile&>(d);
      EXPECT_EQ(f.Caption(), saveMode ? "Save Audio File" : "Export Audio File");
      kindShown = f.Format().Kind();
      Pick(f, saveMode ? "Wav 16 Bit 22050hz Mono" : "Ogg Vorbis Low Quality");
    });
    // The second step is queued only for the export. In save mode a Wav format is picked, no tags
    // dialog appears, and a queued step would be left over.
    if (!saveMode) {
      // The Ogg tags follow an Ogg output: an empty title, today's short date.
      driver.Then([&](TSeqDialog& d) {
        auto& t = static_cast<TfrmOggVorbisTags&>(d);
        EXPECT_EQ(t.edtTitle->text(), "");
        EXPECT_EQ(t.edtDate->text().toStdString(), ShortDateToday());
        Shot(d, "ogg_vorbis_tags");
        t.edtTitle->setText("Name");
      });
    }
    TWaveExportRequest r;
    r.FileName = Folder() + "a.wav";
    ASSERT_TRUE(RunWaveExportDialog(r, saveMode));
    TAudioFormat now;
    ASSERT_TRUE(now.LoadFromFile(fmt));
    if (saveMode) {
      EXPECT_EQ(kindShown, akPcm) << "save mode does not read the remembered format";
      EXPECT_EQ(now.Bytes(), stored) << "save mode does not write it";
      EXPECT_EQ(r.Kind, akPcm);
    } else {
      // The export opens with the remembered Ogg format although the file name ends in .wav.
      EXPECT_EQ(kindShown, akVorbis);
      TAudioFormat low;
      low.ApplyPreset(23);
      EXPECT_EQ(now.Bytes(), low.Bytes()) << "an export writes the chosen format";
      EXPECT_EQ(r.FileName, Folder() + "a.ogg");
      // The title typed in the tags dialog travels in the request as a "KEY=value" comment, here
      // "TITLE=Name".
      EXPECT_NE(std::find(r.VorbisComments.begin(), r.VorbisComments.end(), "TITLE=Name"), r.VorbisComments.end());
    }
  }
}

TEST_F(SaveAudioFileDlgTest, SaveAsOfAnOggSourceStartsTheTagsWithItsTags) {
  if (!VorbisLoaded()) GTEST_SKIP() << "no Ogg Vorbis library";
  namespace fs = std::filesystem;
  // Puts the global wave folders and the static export hook back when the test ends, also when an
  // ASSERT returns early.
  struct TRestore {
    // Takes the current folders when restore is created, so the object must exist before
    // SetWaveFileFolders is called.
    TWaveFileFolders Folders = WaveFileFolders();
    ~TRestore() {
      SetWaveFileFolders(Folders);
      TWaveFileObject::ExportDialog = nullptr;
    }
  } restore;
  const std::string dir = Folder() + "waves/";
  fs::create_directories(dir + "temp");
  SetWaveFileFolders({dir, dir + "temp/", dir + "clipbfile.wav"});
  const std::string src = Folder() + "tagged.ogg";
  // Works on a copy, so the shared test data stays untouched.
  fs::copy_file(std::string(ZARVO_TEST_DATA) + "/audio/tagged.ogg", src);
  // Both remembered tags are set so the two sources can be told apart: the artist must give way to
  // the file's own, while the comment stays.
  WriteGlobalString("AUDIOTAGS", "ARTIST", "remembered artist");
  WriteGlobalString("AUDIOTAGS", "COMMENT", "remembered comment");
  TWaveFileObject w;
  ASSERT_TRUE(w.OpenFile(src));
  // Connects the dialog launcher to the wave file object, so that SaveAs below runs the real
  // dialogs.
  InstallWaveExportDialog();
  TDialogDriver driver;
  driver.Then([&](TSeqDialog& d) {
    auto& f = static_cast<TAForm_SaveAudioFile&>(d);
    // The proposal is in the wave folder with a .wav ending, although the source is an .ogg file
    // elsewhere.
    EXPECT_EQ(f.edtFilename->text().toStdString(), dir + "tagged.wav");
    Pick(f, "Ogg Vorbis Low Quality");
  });
  driver.Then([&](TSeqDialog& d) {
    auto& t = static_cast<TfrmOggVorbisTags&>(d);
    EXPECT_EQ(t.edtTitle->text(), "Harbour Lights");
    EXPECT_EQ(t.edtArtist->text(), "The Test Band");
    EXPECT_EQ(t.edtAlbum->text(), "Fixture Album");
    EXPECT_EQ(t.edtGenre->text(), "Ambient");
    EXPECT_EQ(t.edtComment->text(), "remembered comment") << "the source gives title, artist, album and genre only";
    t.edtAlbum->setText("Second Pressing");
  });
  (*Ui).QueueYesNo(false);  // not opened in the editor after saving
  ASSERT_TRUE(w.SaveAs());
  // Nothing left in the queue shows that both the file dialog and the tags dialog really appeared.
  EXPECT_EQ(driver.Pending(), 0u);
  TVorbisDecoder* decoder = nullptr;
  TVorbisInfo info;
  // Opens the written file with the decoder, so the tags are checked in the file itself: the title
  // came from the source and the album from the edit.
  ASSERT_EQ(vbDecOpen(decoder, info, (dir + "tagged.ogg").c_str()), 0);
  vbDecClose(decoder);
  EXPECT_EQ(info.Title, "Harbour Lights");
  EXPECT_EQ(info.Album, "Second Pressing");
}
