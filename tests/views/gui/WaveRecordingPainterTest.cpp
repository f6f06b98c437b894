// The wave view while its file records: the recording picture instead of the wave.
#include "views/gui/WaveRecordingPainter.h"

#include <QDir>
#include <gtest/gtest.h>

#include "audio/WaveEditorOptions.h"
#include "audio/WaveFileTestSupport.h"
#include "audio/WavePlaybackState.h"
#include "views/gui/WaveEditorWindow.h"

// Grabs the wave panel repeatedly and compares the images: idle, recording twice, paused twice,
// then idle again. Each grab paints the panel synchronously, so consecutive grabs stand for
// consecutive repaints, and the painter's Last record tells where and what the latest one drew.
TEST(WaveRecordingPainterTest, ARecordingFileShowsTheBlinkingRecordingPicture) {
  wavetest::TWaveFixture fixture;
  auto w = fixture.Open16({10, 20, 30, 40}, 1);
  TWaveEditorPanel panel;
  panel.resize(400, 200);
  panel.SetWave(w.get());
  const QImage idle = panel.grab().toImage();
  auto& state = PlaybackStateOf(*w);
  state.SetRecording(true);
  ASSERT_TRUE(w->Recording());
  w->Recorder = std::make_unique<TDSEAudioRecorder>(nullptr);

  const QImage a = panel.grab().toImage();
  TWaveRecordingPainter* painter = TWaveRecordingPainter::Of(&panel);
  // Copied out now because the next grab overwrites Last through the same painter.
  const bool firstShown = painter->Last.FirstPicture;
  const QImage b = panel.grab().toImage();
  EXPECT_NE(painter->Last.FirstPicture, firstShown);
  EXPECT_NE(a, idle);
  // Only the trace and the blinker change between two repaints.
  const QRect blinker(138, painter->Last.PictureY, 32, 32);
  EXPECT_NE(a.copy(blinker), b.copy(blinker));
  // Stops two pixels above the picture: with PictureY at 60, rows 0 to 57 are compared.
  const int textRows = painter->Last.PictureY - 2;
  EXPECT_EQ(a.copy(0, 0, 400, textRows), b.copy(0, 0, 400, textRows)) << "the RECORDING line stays";
  EXPECT_EQ(TWaveRecordingPainter::Of(&panel), painter) << "one helper per view";
  // QImage::save creates no folders, so the path must exist first.
  QDir().mkpath(QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots");
  EXPECT_TRUE(b.save(QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots/wave_recording_display.png"));

  w->Paused = true;
  const QImage p1 = panel.grab().toImage();
  const QImage p2 = panel.grab().toImage();
  EXPECT_EQ(p1, p2) << "paused: nothing advances";
  w->Paused = false;
  state.SetRecording(false);
  // Equality with the grab taken before recording shows that no recording picture lingers.
  EXPECT_EQ(panel.grab().toImage(), idle);
  ReleasePlaybackState(w.get());
}
