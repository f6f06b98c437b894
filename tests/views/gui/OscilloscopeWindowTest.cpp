// The oscilloscope window: a sine through its capture drawn in the three modes,
// pause and "Save As...", its stored settings, and its tap on a real rack.
#include "views/gui/OscilloscopeWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "../../base/ProgramHome.h"
#include "audio/Recorders.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/IniFile.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "engine/DSPBase.h"
#include "rack/Synth.h"
#include "ui/DeltaColors.h"
#include "ui/gui/SchemeColors.h"

namespace {

int64_t g_nowMs = 1000;
int64_t TestClock() { return g_nowMs; }

class OscilloscopeWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitAudioLocks();
    InitPostToGui();
    InitRateContexts();
  }
  void SetUp() override {
    InitPaths();
    OpenGlobalIni(DataFolders().SystemFolder + "Zarvo_L.ini");
    QDir().mkpath(QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots");
  }
  void TearDown() override {
    if (OscilloscopeWindow()) delete OscilloscopeWindow();
    delete Owned.data();
    DeliverPostsToGui();
    CloseGlobalIni();
    DoneDataFolderTreeUnit();
  }
  static void Shot(QWidget& w, const char* name) {
    EXPECT_TRUE(w.grab().save(QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots/" + name + ".png"));
  }
  static QAction* Item(TAAForm_Oscilloscope& w, const QString& path) {
    QList<QAction*> actions = w.MenuBar()->actions();
    QAction* found = nullptr;
    for (const QString& part : path.split('/')) {
      found = nullptr;
      for (QAction* a : actions)
        if (a->text().remove(QLatin1Char('&')) == part) found = a;
      if (!found) return nullptr;
      if (found->menu()) actions = found->menu()->actions();
    }
    return found;
  }
  // Feeds ms of a 1 kHz sine (left) and its inverse (right) through the tap in 1-ms slices.
  void Sine(TScopeCapture& c, int ms) {
    c.SetClock(&TestClock);
    std::vector<float> block(88);
    for (int i = 0; i < ms; ++i) {
      for (size_t k = 0; k < block.size(); k += 2, ++T_) {
        block[k] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * T_ / 44100.0));
        block[k + 1] = -block[k];
      }
      ++g_nowMs;
      TScopeCapture::Tap(&c, TSynthTapBlock{block.data(), 88, 1, 0});
    }
  }
  // Rows in [top, bottom) of column x that are not the background.
  static int LitRows(const QImage& img, int x, int top, int bottom) {
    const QRgb bg = img.pixel(img.width() - 1, bottom - 1);
    int n = 0;
    for (int y = top; y < bottom; ++y) n += img.pixel(x, y) != bg;
    return n;
  }
  // The topmost row in [top, bottom) of column x in the trace colour, or bottom.
  static int TopOf(const QImage& img, int x, int top, int bottom, QRgb colour) {
    for (int y = top; y < bottom; ++y)
      if (img.pixel(x, y) == colour) return y;
    return bottom;
  }

  TProgramHome Home;
  ScopedHeadlessUi Ui;
  QPointer<TAAForm_Oscilloscope> Owned;  // a window made by the test, freed after it
  int64_t T_ = 0;
};

}  // namespace

TEST_F(OscilloscopeWindowTest, ASineDrawsInEachModeWithItsSpectrumPeakInPlace) {
  auto* w = new TAAForm_Oscilloscope;
  Owned = w;
  w->InitWindow();
  w->setGeometry(100, 100, 512, 300);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));

  Item(*w, "Settings/Amplitude Scope")->trigger();
  Item(*w, "Settings/Frames Per Second/1")->trigger();  // several cycles of the sine per pixel
  Sine(w->Capture(), 3000);
  w->DrawFrame();
  QImage img = w->FrameImage();
  const int h = img.height();
  // The trace reaches 0.5 x Amp (100) about the upper centre line: 50 pixels each side.
  EXPECT_NEAR(LitRows(img, 200, 0, h / 2), 101, 3);
  EXPECT_NEAR(LitRows(img, 200, h / 2 + 1, h), 101, 3);
  Shot(*w, "oscilloscope-amplitude");

  Item(*w, "Settings/FFT FrameSize/1024")->trigger();
  Item(*w, "Settings/FFT Frequencies/50 %")->trigger();
  Item(*w, "Settings/FFT Spectrum Mode")->trigger();
  Item(*w, "Settings/Frames Per Second/10")->trigger();
  w->ScaleBar()->setValue(20);  // the peak stays inside its half
  Sine(w->Capture(), 1000);
  w->DrawFrame();
  img = w->FrameImage();
  // 256 bins over 512 pixels: bin 23 near x = 46; the peak is the highest point of each half.
  const TDeltaColors* scheme = GlobalColors();
  const QRgb trace = SchemeColorToQColor(scheme ? scheme->Colors[21] : DefaultSchemeColor(21)).rgb();
  for (int half = 0; half < 2; ++half) {
    const int top = half == 0 ? 20 : h / 2 + 20, bottom = half == 0 ? h / 2 - 20 : h - 20;
    int best = 0;
    for (int x = 1; x < img.width(); ++x)
      if (TopOf(img, x, top, bottom, trace) < TopOf(img, best, top, bottom, trace)) best = x;
    EXPECT_NEAR(best, 46, 4) << "half " << half;
  }
  Shot(*w, "oscilloscope-spectrum");

  Item(*w, "Settings/Bands/32")->trigger();
  Item(*w, "Settings/EQ Mode")->trigger();
  Sine(w->Capture(), 1000);
  w->DrawFrame();
  img = w->FrameImage();
  // 256 bins in 32 bands of 8: bin 23 is in band 2 (x 32..47), the tall bar.
  EXPECT_GT(LitRows(img, 40, 30, h / 2 - 5), 3 * LitRows(img, 200, 30, h / 2 - 5) + 10);
  Shot(*w, "oscilloscope-bands");
  EXPECT_TRUE(Item(*w, "Settings/EQ Mode")->isChecked());
  EXPECT_FALSE(Item(*w, "Settings/Amplitude Scope")->isChecked());
  EXPECT_TRUE(Item(*w, "Settings/Bands/32")->isChecked());
}

TEST_F(OscilloscopeWindowTest, PauseKeepsTheFrameAndOnlyThenSavesIt) {
  auto* w = new TAAForm_Oscilloscope;
  Owned = w;
  w->InitWindow();
  w->resize(400, 260);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  Sine(w->Capture(), 1000);
  w->repaint();
  QAction* pause = Item(*w, "Pause");
  QAction* save = Item(*w, "File/Save As...");
  ASSERT_TRUE(pause && save);
  EXPECT_FALSE(save->isEnabled());
  pause->trigger();
  EXPECT_FALSE(w->Running());
  EXPECT_EQ(pause->text(), "Continue");
  EXPECT_TRUE(save->isEnabled());
  const QImage shown = w->FrameImage();
  Sine(w->Capture(), 1000);  // capture goes on; the picture stays
  w->repaint();
  EXPECT_EQ(w->FrameImage(), shown);

  Ui->QueueText(Home.Path + "scope");
  save->trigger();
  QImage back(QString::fromStdString(Home.Path + "scope.bmp"));
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
  // A folder that does not exist: a message naming the file, no crash.
  EXPECT_FALSE(w->SaveFrameAs(QString::fromStdString(Home.Path + "no/such/scope.bmp")));
  const auto errors = Ui->Texts(HeadlessUiServices::TCallKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors.back().find("no/such/scope.bmp"), std::string::npos);
}

TEST_F(OscilloscopeWindowTest, StoredSettingsAreCheckedAndAPlaceOffScreenOpensAtTheCorner) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  Home.Write("System/Config/envScopeSettings.env",
             "[SCOPE]\nFFTSIZE=16384\nEQBANDS=0\nFPS=12\nTYPE=1\nSCALE=250\nLEFT=" +
                 std::to_string(screen.width() + 50) + "\nTOP=10\nWIDTH=300\nHEIGHT=200\n");
  QPointer<TAAForm_Oscilloscope> w = new TAAForm_Oscilloscope;
  Owned = w;
  w->InitWindow();
  EXPECT_EQ(w->Settings().FrameSize, 512);
  EXPECT_EQ(w->Settings().Bands, 16);
  EXPECT_EQ(w->Settings().Fps, 12);
  EXPECT_EQ(w->Settings().Mode, kScopeSpectrum);
  EXPECT_EQ(w->ScaleBar()->value(), 250);
  EXPECT_EQ(w->geometry().topLeft(), QPoint(0, 0));
  EXPECT_EQ(w->geometry().size(), QSize(300, 200));
  EXPECT_TRUE(Item(*w, "Settings/FFT FrameSize/512")->isChecked());
  EXPECT_TRUE(Item(*w, "Settings/Frames Per Second/12")->isChecked());

  Item(*w, "Settings/Bands/64")->trigger();
  w->ScaleBar()->setValue(400);
  w->show();
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  TIniFile ini(DataFolders().ConfigFolder + "envScopeSettings.env");
  const TScopeSettings stored = ReadScopeSettings(ini);
  EXPECT_EQ(stored.Bands, 64);
  EXPECT_EQ(stored.Scale, 400);
  EXPECT_EQ(stored.FrameSize, 512);
  EXPECT_TRUE(stored.HasPlace);
}

TEST_F(OscilloscopeWindowTest, WatchesTheMasterOutputOfARackUntilClosed) {
  auto rack = std::make_unique<TSynth>();
  rack->Init();
  ASSERT_NE(rack->MasterSlot, nullptr);
  rack->MasterSlot->Caption = "Master";
  QPointer<TAAForm_Oscilloscope> w = ShowMasterOscilloscope(nullptr, *rack);
  ASSERT_FALSE(w.isNull());
  EXPECT_TRUE(w->Attached());
  EXPECT_TRUE(OscilloscopeWindowOpen());
  EXPECT_EQ(w->windowTitle(), "Oscilloscope - Master , Master Output");
  EXPECT_EQ(ShowMasterOscilloscope(nullptr, *rack), w.data()) << "one scope";

  w->Capture().SetClock(&TestClock);
  std::vector<float> slice(88);
  auto render = [&](int ms) {
    for (int i = 0; i < ms; ++i, ++g_nowMs) {
      TAudioLockGuard lock;
      rack->RenderAudio(slice.data(), static_cast<int32_t>(slice.size()));
    }
  };
  render(1000);
  EXPECT_GE(w->Capture().PublishedCount(), 2u);
  // The frame-ready posts reach the window on the GUI thread.
  EXPECT_GE(DeliverPostsToGui(), 1);

  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  EXPECT_FALSE(OscilloscopeWindowOpen());
  render(500);  // the tap went with the window: nothing reaches freed memory
  EXPECT_EQ(DeliverPostsToGui(), 0);
  rack.reset();
}
