// "Export To Audio File" and the audio format dialogs, driven through their widgets.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <climits>
#include <filesystem>
#include <fstream>

#include "audio/CodecLibraries.h"
#include "base/GlobalSettings.h"
#include "dialogs/gui/AudioFormatDialogs.h"
#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/ExportToAudioDlg.h"
#include "sequencer/SeqTestSupport.h"
#include "ui/FormatDialogs.h"

namespace {

using TKind = HeadlessUiServices::TCallKind;

// Gives each test its own temporary folder and settings file, and installs the Qt format dialogs
// that TAudioFormat::EditFormat opens. The driver member hooks every dialog opened during the
// test.
class ExportToAudioDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-exportdlg-XXXXXX";
    // mkdtemp fills in the X characters and creates the folder. The trailing slash lets the tests
    // append plain file names.
    Dir = std::string(::mkdtemp(tmpl)) + "/";
    OpenGlobalIni(Dir + "Zarvo_L.ini");
    InstallQtFormatDialogs();
  }
  void TearDown() override {
    InstallFormatDialogs(nullptr);
    CloseGlobalIni();
    std::filesystem::remove_all(Dir);
  }
  // A selection from tick 480 to 960, which is quarter notes 4 to 8 at 120 ticks each, so a test
  // can tell whether the export range replaced it.
  TExportAudioFields Record(const std::string& file, int32_t songEnd) {
    TExportAudioFields f;
    f.Settings.FileName = file;
    f.Settings.Format = std::make_shared<TAudioFormat>();
    f.Settings.StartTick = 480;
    f.Settings.EndTick = 960;
    f.Tpqn = 120;
    f.SongEndTick = songEnd;
    return f;
  }
  TSongHarness Song;
  TDialogDriver Driver;
  std::string Dir;
};

template <class T>
T& AsForm(TSeqDialog& d) {
  // A cast to a reference throws when another dialog has opened, so a mix-up ends the test at
  // once.
  return dynamic_cast<T&>(d);
}

TEST_F(ExportToAudioDlgTest, AWholeSongWithAHugeTailInAChosenFormat) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = AsForm<TModalForm_ExportToAudioFile>(d);
    EXPECT_EQ(f.Caption(), DialogCaption("044", "Export To Audio File"));
    // "Open in editor after import" follows the import box: it opens the imported file.
    for (int click = 0; click < 2; ++click) {
      // Two clicks visit both states of the import box and bring it back to where it began,
      // whichever state that was.
      EXPECT_EQ(f.cbxAutoEditFile->isEnabled(), f.cbxAutoImportFile->isChecked());
      f.cbxAutoImportFile->click();
    }
    EXPECT_EQ(f.cbxAutoEditFile->isEnabled(), f.cbxAutoImportFile->isChecked());
    EXPECT_FALSE(f.cbxAutoEditFile->toolTip().contains("not available", Qt::CaseInsensitive));
    f.cmbxExportType->setCurrentIndex(ewWholeSong);
    EXPECT_FALSE(f.gbLoop->isEnabled());
    EXPECT_FALSE(f.gbSample->isEnabled());
    // "Wav 16 Bit 22050hz Mono": the list returns to "Pick Format".
    f.cmbxCommonFormat->setCurrentIndex(4);
    // Setting the index from code does not emit activated, so the signal is sent by hand. The same
    // goes for editingFinished below.
    emit f.cmbxCommonFormat->activated(4);
    EXPECT_EQ(f.cmbxCommonFormat->currentIndex(), 0);
    EXPECT_EQ(f.lbFormat->item(0)->text(), "Export style :- PCM");
    EXPECT_EQ(f.lbFormat->item(3)->text(), "Channels :- Mono = 1");
    // The format is PCM, so the foreign extension is turned back into .wav once editing finishes.
    f.edtFilename->setText(f.edtFilename->text().replace(".wav", ".aiff"));
    emit f.edtFilename->editingFinished();
    EXPECT_TRUE(f.edtFilename->text().endsWith("/tune.wav")) << f.edtFilename->text().toStdString();
    // 3000000 seconds would be 3000000000 ms, more than a 32-bit int holds. The tail is cut to
    // 2147483 whole seconds, stored as 2147483000 ms.
    f.edtTailSize->setText("3000000");
    EXPECT_EQ(f.lblTailSize->text(), "2147483 secs");
  });
  // The song ends 10 ticks below INT_MAX, so adding a bar or a beat to the end would overflow.
  TExportAudioFields f = Record(Dir + "tune.wav", INT_MAX - 10);
  ASSERT_TRUE(ExecExportToAudioDialog(Song.Seq.get(), f));
  const TExportSettings& s = f.Settings;
  ASSERT_TRUE(s.Format);
  EXPECT_EQ(s.FileName, Dir + "tune.wav");
  EXPECT_EQ(s.StartTick, 0);
  EXPECT_EQ(s.EndTick, INT_MAX - 10);  // the whole song ends at its last tick
  EXPECT_EQ(s.Tail, 2147483000);
  EXPECT_EQ(s.Format->PCMFormat.Channels, 1);
  EXPECT_EQ(s.Format->PCMFormat.SamplesPerSec, 22050u);
  // The settings keep the tail in seconds and after the cut, not the 3000000 that was typed.
  EXPECT_EQ(ReadGlobalInt(kExportDialogSection, "EXPORTTAILSIZE", 0), 2147483);
}

// OK's refusals keep the dialog open with its input; an overwrite answered
// Yes does not let an MP3 into the sampler.
TEST_F(ExportToAudioDlgTest, OverwriteDoesNotSkipTheSamplerChecks) {
  InitCodecLibraries();
  if (!LameLoaded()) GTEST_SKIP() << "libmp3lame is not installed";
  const std::string existing = Dir + "take.mp3";
  // The file has to exist so that OK asks about overwriting it.
  std::ofstream(existing) << "old";
  Driver.Raw([&](TSeqDialog& d) {
    auto& f = AsForm<TModalForm_ExportToAudioFile>(d);
    f.cmbxExportType->setCurrentIndex(ewSampleSelection);
    EXPECT_TRUE(f.gbSample->isEnabled());
    f.cmbxSamplerBank->setCurrentIndex(1);
    f.cmbxCommonFormat->setCurrentIndex(16);  // "MP3 Normal Quality"
    emit f.cmbxCommonFormat->activated(16);
    f.edtFilename->setText(QString::fromStdString(existing));
    // Queued before OK is pressed, since the question comes up during that call.
    Song.Ui->QueueYesNo(true);
    f.SetModalResult(kModalOk);
    // The overwrite was agreed to, and the sampler check that follows still refuses the MP3 and
    // leaves the dialog running.
    EXPECT_TRUE(f.Running());
    EXPECT_EQ(Song.Ui->Texts(TKind::Info),
              std::vector<std::string>{"Can only import PCM waves into the sampler. Change the format to PCM."});
    f.cmbxCommonFormat->setCurrentIndex(1);  // back to PCM
    emit f.cmbxCommonFormat->activated(1);
    // Picking PCM also changes the extension. take.wav does not exist, so the second OK needs no
    // further answer.
    EXPECT_EQ(f.edtFilename->text().toStdString(), Dir + "take.wav");
    f.SetModalResult(kModalOk);
  });
  TExportAudioFields f = Record(Dir + "x.wav", 0);
  ASSERT_TRUE(ExecExportToAudioDialog(Song.Seq.get(), f));
  EXPECT_TRUE(f.Settings.SampleMode);
  EXPECT_EQ(f.Settings.SamplerBank, 1);
  EXPECT_EQ(f.Settings.FileName, Dir + "take.wav");
}

TEST_F(ExportToAudioDlgTest, TheSampleFormatDialog) {
  struct TCase {
    const char* Name;
    uint16_t Tag, Channels;
    uint32_t Rate;
    uint16_t Bits;
    // What the dialog must show for the wave format given above, followed by the tag and channel
    // count it must store on OK.
    QString RateShown, ChannelsShown;
    bool FloatTicked, FloatEnabled;
    uint16_t StoredTag, StoredChannels;
  } cases[] = {
      {"six channels", 1, 6, 48000, 16, "48000", "Stereo", false, false, 1, 2},
      {"no channels", 1, 0, 44100, 16, "44100", "Mono", false, false, 1, 1},
      {"12000 Hz", 1, 2, 12000, 16, "44100", "Stereo", false, false, 1, 2},
      {"16-bit float", 3, 2, 44100, 16, "44100", "Stereo", true, false, 1, 2},
      {"32-bit float", 3, 1, 96000, 32, "96000", "Mono", true, true, 3, 1},
  };
  for (const TCase& c : cases) {
    TWaveFormatEx w;
    MakeWaveFormat(1, c.Channels, c.Rate, c.Bits, w);
    // Set afterwards so that a row can pair the float tag with 16 bits, which the dialog shows as
    // ticked but disabled and stores as PCM.
    w.FormatTag = c.Tag;
    // Nothing is changed before OK, so any difference in w comes from loading and storing alone.
    Driver.Then([&](TSeqDialog& d) {
      auto& f = AsForm<TAForm_GetFormatEx>(d);
      EXPECT_EQ(f.cbSamplerate->currentText(), c.RateShown) << c.Name;
      EXPECT_EQ(f.cbChannels->currentText(), c.ChannelsShown) << c.Name;
      EXPECT_EQ(f.cbxFloat->isChecked(), c.FloatTicked) << c.Name;
      EXPECT_EQ(f.cbxFloat->isEnabled(), c.FloatEnabled) << c.Name;
    });
    ASSERT_TRUE(ExecGetFormatDlg(w, 0)) << c.Name;
    EXPECT_EQ(w.FormatTag, c.StoredTag) << c.Name;
    EXPECT_EQ(w.Channels, c.StoredChannels) << c.Name;
    // The block size has to follow the stored channels, not the given ones: six channels at 16
    // bits become two, and 2 * 16 / 8 is 4 instead of 12.
    EXPECT_EQ(w.BlockAlign, c.StoredChannels * c.Bits / 8) << c.Name;
  }
  // 32 bits enables the float box; 24 disables it without clearing it.
  TAForm_GetFormatEx f;
  f.cbBitsize->setCurrentIndex(3);
  EXPECT_TRUE(f.cbxFloat->isEnabled());
  f.cbxFloat->setChecked(true);
  f.cbBitsize->setCurrentIndex(2);
  EXPECT_FALSE(f.cbxFloat->isEnabled());
  EXPECT_TRUE(f.cbxFloat->isChecked());
}

// The conversion dialog keeps showing the file's own format while the target changes.
TEST_F(ExportToAudioDlgTest, TheConversionTargetBesideTheFilesFormat) {
  TWaveFormatEx w;
  // Neither six channels nor 12000 Hz can be chosen as a target, so the boxes fall back to Stereo
  // and 44100 while the label keeps the real values.
  MakeWaveFormat(1, 6, 12000, 16, w);
  Driver.Then([](TSeqDialog& d) {
    auto& f = AsForm<TAForm_ConvertFormat>(d);
    EXPECT_EQ(f.lblFromFormat->text(), "12000 khz , 6 channels , at 16 bps");
    EXPECT_EQ(f.cbChannels->currentText(), "Stereo");
    EXPECT_EQ(f.cbSamplerate->currentText(), "44100");
    f.cbBitsize->setCurrentIndex(3);
    f.cbxFloat->setChecked(true);
    f.cbChannels->setCurrentIndex(0);
    EXPECT_EQ(f.lblFromFormat->text(), "12000 khz , 6 channels , at 16 bps");
  });
  ASSERT_TRUE(ExecConvertFormatDlg(w));
  EXPECT_EQ(w.FormatTag, kWaveFormatFloat);
  EXPECT_EQ(w.Channels, 1);
  EXPECT_EQ(w.BitsPerSample, 32);
  // The rate was never touched, so this is the fallback shown in the box and not the file's 12000.
  EXPECT_EQ(w.SamplesPerSec, 44100u);
}

// A kind whose library is missing is refused with its message and PCM stays chosen.
TEST_F(ExportToAudioDlgTest, TheExportFormatDialogRefusesAMissingEncoder) {
  InitCodecLibraries();
  // Makes the encoder count as missing even where it is installed. It is enabled again and the
  // libraries are set up anew below, so that later code is not affected.
  SetCodecLibraryEnabled(TCodecLibrary::Lame, false);
  Driver.Then([&](TSeqDialog& d) {
    auto& f = AsForm<TAForm_ExportFormat>(d);
    EXPECT_EQ(f.Caption(), DialogCaption("041", "Audio Export Format"));
    f.cbStyle->setCurrentIndex(f.cbStyle->findText("LAME MP3"));
    EXPECT_EQ(f.cbStyle->currentText(), "PCM");
    EXPECT_EQ(f.lbFormat->item(0)->text(), "Format :- PCM Audio");
  });
  TAudioFormat format;
  // Refusing the encoder does not fail the dialog: OK still succeeds with PCM.
  EXPECT_TRUE(format.EditFormat());
  SetCodecLibraryEnabled(TCodecLibrary::Lame, true);
  InitCodecLibraries();
  EXPECT_EQ(format.Kind(), akPcm);
  ASSERT_EQ(Song.Ui->Count(TKind::Info), 1u);

  // The options page of an encoder stores its choices.
  if (!VorbisLoaded()) GTEST_SKIP() << "libvorbis is not installed";
  Driver.Raw([&](TSeqDialog& d) {
    auto& f = AsForm<TAForm_ExportFormat>(d);
    f.cbStyle->setCurrentIndex(f.cbStyle->findText("OGG VORBIS"));
    // Queued from inside the running action, when the queue is empty, so the options page opened
    // by the button below is the dialog that takes it.
    Driver.Then([](TSeqDialog& page) {
      auto& o = AsForm<TAForm_FormatOptions>(page);
      o.cbChannels->setCurrentIndex(0);
      o.cbRate->setCurrentIndex(o.cbRate->findText("22050"));
      o.edQuality->setValue(0.7);
    });
    f.ButtonOptions->click();
    // The list is refreshed when the options page closes, before the export dialog itself is
    // accepted.
    EXPECT_EQ(f.lbFormat->item(2)->text(), "Channels :- Mono");
    f.SetModalResult(kModalOk);
  });
  ASSERT_TRUE(format.EditFormat());
  EXPECT_EQ(format.Kind(), akVorbis);
  // The quality of 0.7 set on the page appears with two decimals.
  EXPECT_EQ(format.FormatSummary(), "Ogg Vorbis 0.70 quality 22050 hz , Mono");
}

}  // namespace
