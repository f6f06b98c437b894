// The stream-to-disk window on a rack whose sine card plays into the master.
#include "views/gui/StreamToDiskWindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <thread>

#include "base/UiServices.h"
#include "rack/DeviceOutputMute.h"
#include "rack/SynthTestSupport.h"
#include "sequencer/SeqTestSupport.h"
#include "song/SongAudioPool.h"
#include "support/FileFaults.h"
#include "ui/TextFormatting.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/AudioMeters.h"

namespace {

// Creates the folder on each call, which does no harm if it exists, so a save cannot fail for want
// of it.
QString StreamToDiskOutputPath(const char* name) {
  QDir().mkpath(ZARVO_TEST_OUTPUT);
  return QString(ZARVO_TEST_OUTPUT) + "/" + name;
}

// A test starts with an idle, visible window that is set to stream rack output 0 to out.wav in a
// scratch folder. ControlClick both starts and stops the stream.
class StreamToDiskWindowTest : public RackTest {
 protected:
  void SetUp() override {
    RackTest::SetUp();
    const int32_t s = Add(kSineCardId);
    Wire(s, MasterId());
    Window = new TAForm_StreamToDisk;
    // Set before InitWindow so that the window starts from this file, which does not exist yet,
    // and therefore from the defaults.
    Window->SetSettingsPath(Dir / "envStreamToDisk.env");
    Window->InitWindow();
    ASSERT_TRUE(Window->SetSource(*Rack, 0));
    Window->FileEdit()->setText(QString::fromStdString(Dir / "out.wav"));
    Window->show();
  }
  void TearDown() override {
    // A test may end with its stream still running, so it is stopped before the window is deleted.
    // The pointer is null if the test deleted the window itself.
    if (Window && Window->Streaming()) Window->ControlClick();
    delete Window;
    DeliverPostsToGui();
    RackTest::TearDown();
  }
  // Renders ms of audio and runs the posts the stream made meanwhile.
  void Play(int ms) {
    Render(ms);
    DeliverPostsToGui();
  }
  filefaults::TScratchDir Dir;
  TAForm_StreamToDisk* Window = nullptr;
};

TEST_F(StreamToDiskWindowTest, StartShowStopAndClose) {
  EXPECT_EQ(Window->windowTitle(), "Stream To Disk - Master FX , Master Output");
  EXPECT_EQ(Window->BufferEdit()->Value(), 512) << "no stored settings: the defaults";
  EXPECT_TRUE(Window->OverwriteBox()->isChecked());
  Window->ControlClick();
  ASSERT_TRUE(Window->Streaming());
  EXPECT_EQ(Window->ControlButton()->text(), "Stop Streaming");
  EXPECT_FALSE(Window->FileEdit()->isEnabled());
  EXPECT_FALSE(Window->BufferEdit()->isEnabled());
  EXPECT_TRUE(Window->AutoImportBox()->isEnabled());
  Play(1200);
  // The stream counts single sample values, and a stereo frame has two of them.
  const uint64_t frames = Window->Stream().ValuesStreamed() / 2;
  // The 1200 ms come to 52,800 frames at 44 per millisecond; the bound of 52,360 leaves a little
  // room.
  EXPECT_GT(frames, 1190u * 44);
  EXPECT_EQ(Window->SamplesLabel()->text().toStdString(), IntToGroupedText(static_cast<int64_t>(frames)));
  EXPECT_EQ(Window->TimeDoneLabel()->text(), "0:00:01");
  EXPECT_EQ(Window->ClippedLabel()->text(), "0");
  EXPECT_NE(Window->TimeLeftLabel()->text(), "-") << "the disk's free space is known";
  EXPECT_GT(Window->LeftMeter()->HeldPeak(), 0.3 * kVUFullScale);
  EXPECT_GT(Window->RightMeter()->HeldPeak(), 0.3 * kVUFullScale);
  Window->grab().save(StreamToDiskOutputPath("views-stream-to-disk.png"));

  // No closing while it runs.
  Window->close();
  EXPECT_TRUE(Window->isVisible());
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Error).back(), "Not during streaming!");

  Window->ControlClick();
  EXPECT_FALSE(Window->Streaming());
  EXPECT_EQ(Window->ControlButton()->text(), "Start Streaming");
  EXPECT_TRUE(Window->FileEdit()->isEnabled());
  // A 44-byte header plus 1200 ms of 44 frames at 4 bytes each gives 211,244 bytes, so stopping
  // must have written out everything still buffered.
  EXPECT_EQ(std::filesystem::file_size(Dir / "out.wav"), 44u + 1200 * 176);
  Window->close();
  EXPECT_FALSE(Window->isVisible());
  // Closing the idle window is what stores its settings; they are read back from disk here.
  const TStreamToDiskSettings saved = LoadStreamSettings(Dir / "envStreamToDisk.env");
  EXPECT_EQ(saved.FileName, Dir / "out.wav");
}

TEST_F(StreamToDiskWindowTest, RackRefusesASecondStreamWhileOneRuns) {
  // This call opens a window of its own, apart from the fixture's, and RackStreamWindow gives
  // access to it.
  ASSERT_TRUE(StreamRackOutputToDisk(*Rack, 0, nullptr));
  TAForm_StreamToDisk* w = RackStreamWindow();
  ASSERT_NE(w, nullptr);
  w->SetSettingsPath(Dir / "envStreamToDisk.env");  // no program folder here: keep its settings in the scratch folder
  w->FileEdit()->setText(QString::fromStdString(Dir / "rack.wav"));
  w->ControlClick();
  ASSERT_TRUE(w->Streaming());
  EXPECT_FALSE(StreamRackOutputToDisk(*Rack, 1, nullptr));
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info).back(), "Cannot start streaming during streaming !");
  EXPECT_EQ(w->Stream().Source(), 0) << "the running stream is left alone";
  w->ControlClick();
  // Once the stream has stopped, the same call succeeds and turns the open window to output 1
  // instead of making another.
  EXPECT_TRUE(StreamRackOutputToDisk(*Rack, 1, nullptr));
  EXPECT_EQ(RackStreamWindow(), w) << "one window per rack";
  EXPECT_EQ(w->windowTitle(), "Stream To Disk - Sine , Output channel 1");
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(RackStreamWindow(), nullptr) << "closed windows are freed";
}

TEST_F(StreamToDiskWindowTest, SilentStreamAndVuButton) {
  Window->SilentBox()->setChecked(true);
  Window->VuButton()->click();
  // The click switched the meters off, and the caption now offers to switch them on again.
  EXPECT_EQ(Window->VuButton()->text(), "VU On");
  Window->ControlClick();
  // The device is muted only between start and stop; the check after the second click shows that
  // the mute is lifted.
  EXPECT_TRUE(DeviceOutputMuted());
  Play(300);
  EXPECT_EQ(Window->LeftMeter()->HeldPeak(), 0.0) << "meters rest while the VU is off";
  Window->ControlClick();
  EXPECT_FALSE(DeviceOutputMuted());
}

TEST_F(StreamToDiskWindowTest, RamStreamShowsItsProgressWhileSaving) {
  Window->RamBox()->setChecked(true);
  Window->ControlClick();
  ASSERT_TRUE(Window->Streaming());
  Play(2600);  // 457,600 bytes: three blocks
  // Stopping is what writes the audio held in memory to disk, so all the progress calls come from
  // this one click, one for each block.
  Window->ControlClick();
  const auto progress = Ui->Texts(HeadlessUiServices::TCallKind::SetProgress);
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_NE(progress.back().find("Buffers done : 3"), std::string::npos) << progress.back();
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::HideProgress), 1u);
  EXPECT_EQ(std::filesystem::file_size(Dir / "out.wav"), 44u + 2600 * 176);
}

TEST_F(StreamToDiskWindowTest, ShortWriteResetsTheWindow) {
  Window->ControlClick();
  ASSERT_TRUE(Window->Streaming());
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // A write beyond the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write fail with an error instead, so this has to come before the limit is lowered.
  const auto previous = ::signal(SIGXFSZ, SIG_IGN);
  // Leaves room for the header and 20,000 bytes of audio, about 114 ms. Only the soft limit drops;
  // the hard limit stays, so the old value can be restored.
  rlimit small{44 + 20000, old.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &small);
  // The failure arises on the writer thread and reaches the window through the posts that Play
  // delivers, so the loop renders in small steps until the window has noticed, with an upper bound
  // in case it never does.
  for (int i = 0; i < 3000 && Window->Streaming(); ++i) {
    Play(10);
    std::this_thread::yield();  // the writer thread meets the limit meanwhile
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
  EXPECT_FALSE(Window->Streaming());
  EXPECT_EQ(Window->ControlButton()->text(), "Start Streaming");
  EXPECT_TRUE(Window->FileEdit()->isEnabled());
  const auto errors = Ui->Texts(HeadlessUiServices::TCallKind::Error);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().find("disk is full"), std::string::npos) << errors.back();
  // What fitted under the limit stays in the file.
  EXPECT_EQ(std::filesystem::file_size(Dir / "out.wav"), 44u + 20000);
}

TEST_F(StreamToDiskWindowTest, RefusedAppendSaysWhyAndStaysIdle) {
  // A hundred letters are no audio file, so there is nothing a stream could be appended to.
  filefaults::Spit(Dir / "out.wav", std::string(100, 'q'));
  Window->OverwriteBox()->setChecked(false);
  Window->ControlClick();
  EXPECT_FALSE(Window->Streaming());
  const auto errors = Ui->Texts(HeadlessUiServices::TCallKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot be added to"), std::string::npos) << errors[0];
  // The refusal must come before anything is written: the file is still the same byte for byte.
  EXPECT_EQ(filefaults::Slurp(Dir / "out.wav"), std::string(100, 'q'));
}

TEST_F(StreamToDiskWindowTest, ExistingFileAsksBeforeItIsReplaced) {
  filefaults::Spit(Dir / "out.wav", std::string(100, 'q'));
  // The answers are queued ahead of the question. No leaves the window idle; Yes, on the second
  // click, starts the stream, which tear-down then stops.
  Ui->QueueYesNo(false);
  Window->ControlClick();
  EXPECT_FALSE(Window->Streaming());
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Confirm), 1u);
  Ui->QueueYesNo(true);
  Window->ControlClick();
  EXPECT_TRUE(Window->Streaming());
}

TEST_F(StreamToDiskWindowTest, StoppedStreamGoesIntoTheSongsAudioFilesWhenAsked) {
  // Local to the test body, so it is destroyed before TearDown runs; the window that points to it
  // has to go earlier still.
  TSongHarness song;
  Window->SetSequencer(song.Seq.get());
  Window->AutoImportBox()->setChecked(true);
  Window->ControlClick();
  Play(100);
  Window->ControlClick();
  EXPECT_GT(song.Seq->AudioFiles->FindFile(Dir / "out.wav"), 0);
  delete Window;  // before the song goes
  // Keeps tear-down from using or deleting the window a second time.
  Window = nullptr;
}

}  // namespace
