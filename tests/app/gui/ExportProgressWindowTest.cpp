// The export's progress window: what it shows, that nothing but Stop can be
// reached while it renders, that Stop keeps the target as it was, and that a close
// asked meanwhile waits for the export's end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <vector>

#include "app/gui/ExportProgressWindow.h"
#include "audio/CodecLibraries.h"
#include "sequencer/AudioExport.h"
#include "sequencer/ExportTestSupport.h"
#include "ui/gui/AnimControls.h"

namespace {

// A click as the window system delivers it: a window a modal one blocks does not get it.
void SystemClick(QWidget* w) {
  QWidget* top = w->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}

TEST(ExportProgressWindow, ShowsGroupedBytesAndClosesOnlyAfterStop) {
  TAForm_ExportProgress w("PCM Audio 44100 hz , 16 bit , Stereo .");
  EXPECT_EQ(w.lblFormatStr->text(), ": PCM Audio 44100 hz , 16 bit , Stereo .");
  EXPECT_TRUE(w.isModal());
  struct TCase {
    int64_t Bytes;
    float Fraction;
    const char* Shown;
    int Bar;
  } cases[] = {{1234567, 0.0004f, ": 1,234,567", 0},
               {3000000000LL, 0.9996f, ": 3,000,000,000", 1000},
               {(1LL << 31) + 5, 0.5f, ": 2,147,483,653", 500}};
  for (const TCase& c : cases) {
    w.BytesDone = c.Bytes;
    w.Fraction = c.Fraction;
    w.SongTimeMs = 61500;
    w.UpdateExportProgress();
    EXPECT_EQ(w.lblBytesDone->text().toStdString(), c.Shown);
    EXPECT_EQ(w.ProgressBar1->Position(), c.Bar);
  }
  EXPECT_EQ(w.lblTimeDone->text(), ": 0:01:01.50");
  w.show();
  w.close();
  EXPECT_TRUE(w.isVisible());
  w.btnCancel->click();
  EXPECT_TRUE(w.Stopped());
  w.BytesDone = 1;
  w.UpdateExportProgress();
  EXPECT_EQ(w.lblBytesDone->text().toStdString(), ": 2,147,483,653");
  w.close();
  EXPECT_FALSE(w.isVisible());
}

// Every line is shown whole, the format's description among them, also once
// the figures have grown.
TEST(ExportProgressWindow, ShowsEveryLineWhole) {
  TAForm_ExportProgress w("Ogg Vorbis 0.40 quality 44100 hz , Stereo");
  w.show();
  QApplication::processEvents();
  w.BytesDone = 3000000000LL;
  w.SongTimeMs = 36000000;
  w.ElapsedMs = 36000000;
  w.UpdateExportProgress();
  QApplication::processEvents();
  for (QLabel* l : w.findChildren<QLabel*>()) {
    SCOPED_TRACE(l->text().toStdString());
    EXPECT_GE(l->width(), l->sizeHint().width());
    EXPECT_GE(l->height(), l->sizeHint().height());
    EXPECT_TRUE(w.rect().contains(QRect(l->mapTo(&w, QPoint(0, 0)), l->size())));
  }
  w.btnCancel->click();
  w.close();
}

TEST(ExportProgressWindow, WhileItRendersOnlyStopIsReachable) {
  InitCodecLibraries();
  if (!SndFileLoaded()) GTEST_SKIP() << "libsndfile is not installed";
  TExportHarness h;
  h.Tones.AddToneCard(1, TToneCard::TSound::Sine);
  // A minute of sine (120 BPM, 120 TPQN).
  h.AddClip(h.AddTrack(ttSynth, 1, 0), 0, {{0, 60, 100, 240 * 60}});

  // The main window stands for every window of the program.
  QWidget main;
  auto* layout = new QVBoxLayout(&main);
  auto* other = new QPushButton("Undo", &main);
  layout->addWidget(other);
  int otherClicks = 0;
  QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  InstallExportProgressWindow();
  int quits = 0;
  SetExportQuitAgain([&] { ++quits; });
  int updates = 0;
  bool checked = false;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    TAForm_ExportProgress* w = ExportProgressWindow();
    if (!w || checked || ++updates < 3) return;
    checked = true;
    EXPECT_EQ(QApplication::activeModalWidget(), w);
    SystemClick(other);
    EXPECT_EQ(otherClicks, 0) << "the main window took a click during the export";
    // A request to quit stops the export first.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    EXPECT_TRUE(w->Stopped());
    EXPECT_TRUE(w->QuitRequested());
    main.close();  // waits for the export's end
    EXPECT_TRUE(main.isVisible());
    // Stop is within reach.
    int stops = 0;
    QObject::connect(w->btnCancel, &QPushButton::clicked, [&] { ++stops; });
    SystemClick(w->btnCancel);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(w->lblBytesDone->text().isEmpty());
  });
  poll.start();

  TExportSettings s;
  s.FileName = h.Path("stopped.wav");
  s.Format = std::make_shared<TAudioFormat>();
  s.EndTick = 240 * 60;
  EXPECT_FALSE(ExportSequencerAudio(*h.Seq, s));  // stopped
  poll.stop();
  SetExportProgressView(nullptr);
  EXPECT_TRUE(checked);
  EXPECT_EQ(ExportProgressWindow(), nullptr);

  // Stopped: nothing was written in place of the target, and the user is told.
  EXPECT_FALSE(std::filesystem::exists(s.FileName));
  const auto infos = h.Ui->Texts(HeadlessUiServices::TCallKind::Info);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_NE(infos[0].find("was stopped"), std::string::npos) << infos[0];

  // The quit and the close asked during the export happen now.
  QApplication::processEvents();
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(quits, 1);
  SetExportQuitAgain(nullptr);
}

// While a minute of song renders the window shows the bytes done growing from
// the first seconds on, with Normalise (the render is held aside until its
// peak is known) and without.
TEST(ExportProgressWindow, BytesDoneGrowFromTheFirstSecondsOfTheRender) {
  InitCodecLibraries();
  if (!SndFileLoaded()) GTEST_SKIP() << "libsndfile is not installed";
  for (const bool normalise : {false, true}) {
    SCOPED_TRACE(normalise ? "normalised" : "streamed");
    TExportHarness h;
    h.Tones.AddToneCard(1, TToneCard::TSound::Sine);
    h.AddClip(h.AddTrack(ttSynth, 1, 0), 0, {{0, 60, 100, 240 * 60}});
    InstallExportProgressWindow();
    std::vector<int64_t> shown;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      TAForm_ExportProgress* w = ExportProgressWindow();
      if (!w) return;
      // From two seconds of song on, in the render and in the encode that follows it.
      const QString t = w->lblBytesDone->text();
      if (t.startsWith(": ") && w->SongTimeMs >= 2000) shown.push_back(QString(t.mid(2)).remove(',').toLongLong());
    });
    poll.start();
    TExportSettings s;
    s.FileName = h.Path("minute.wav");
    s.Format = std::make_shared<TAudioFormat>();
    s.Format->SetKind(akPcm);
    s.Normalise = normalise;
    s.EndTick = 240 * 60;
    EXPECT_TRUE(ExportSequencerAudio(*h.Seq, s));
    poll.stop();
    SetExportProgressView(nullptr);
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(s.FileName));
    ASSERT_GE(shown.size(), 10u);
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_GT(shown[i], 0) << "update " << i;
      EXPECT_LE(shown[i], size) << "update " << i;
      if (i > 0) {
        EXPECT_GE(shown[i], shown[i - 1]) << "update " << i;
      }
    }
  }
}

}  // namespace
