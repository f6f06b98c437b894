#include "views/gui/NotationLegend.h"

#include <QImage>
#include <QPainter>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "sequencer/SeqTestSupport.h"

namespace {
// A legend over a song with one clip, rows 12 pixels high from note 127 down.
class NotationLegendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Track = H.AddTrack(ttMidi, 1, 0);
    Clip = H.AddClip(Track, 0, {{0, 60, 100, 120}});
    Legend.resize(60, 240);
    Legend.SetSequencer(H.Seq.get());
    Legend.SetClipNumber(Clip->ClipId);
    Legend.SetZoomY(12.0);
    Legend.SetTopRow(0);
    H.Engine.Sent.clear();
  }
  void UseCard() {
    Card = H.Synth.AddCard(7);
    Track->SetTrackType(ttSynth);
    Track->OutputCard = Card;
  }
  // Y in the middle of a note's row.
  int RowY(int note) const { return Legend.LegendGeometry().RowTop(note) + 6; }
  std::vector<std::pair<int, int>> NotesSent() const {
    std::vector<std::pair<int, int>> out;
    for (const TSentMidi& m : H.Engine.Sent)
      if (m.Status() == 0x90 || m.Status() == 0x80) out.emplace_back(m.Status(), m.Data1());
    return out;
  }
  QImage Render() {
    QImage img(Legend.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    Legend.render(&img);
    return img;
  }

  TSongHarness H;
  TSequencerTrack* Track = nullptr;
  TTrackClip* Clip = nullptr;
  TRecordingCard* Card = nullptr;
  TNotationLegend Legend;
};
}  // namespace

TEST_F(NotationLegendTest, LeftPressSoundsTheKeyUntilReleaseWhateverTheMouseCrosses) {
  QTest::mousePress(&Legend, Qt::LeftButton, {}, QPoint(10, RowY(126)));
  EXPECT_EQ(Legend.SoundingKey(), 126);
  QTest::mouseMove(&Legend, QPoint(10, RowY(120)));
  EXPECT_EQ(Legend.PitchUnderMouse(), 120);
  QTest::mouseRelease(&Legend, Qt::LeftButton, {}, QPoint(10, RowY(120)));
  const std::vector<std::pair<int, int>> expected = {{0x90, 126}, {0x80, 126}};
  EXPECT_EQ(NotesSent(), expected);
  EXPECT_EQ(Legend.SoundingKey(), legend::kNoKey);
}

TEST_F(NotationLegendTest, RightButtonSoundsNothing) {
  QTest::mousePress(&Legend, Qt::RightButton, {}, QPoint(10, RowY(126)));
  QTest::mouseRelease(&Legend, Qt::RightButton, {}, QPoint(10, RowY(126)));
  EXPECT_TRUE(NotesSent().empty());
}

TEST_F(NotationLegendTest, RowsBelowNoteZeroNeverReachTheCard) {
  UseCard();
  Legend.SetTopRow(120);  // note 7 at the top
  ASSERT_EQ(Legend.LegendGeometry().TopNote, 7);
  QTest::mousePress(&Legend, Qt::LeftButton, {}, QPoint(10, RowY(-5)));
  EXPECT_EQ(Legend.PitchUnderMouse(), -5);
  QTest::mouseRelease(&Legend, Qt::LeftButton, {}, QPoint(10, RowY(-5)));
  EXPECT_TRUE(Card->Events.empty());
  // A key at 0 still sounds and is silenced on the card.
  QTest::mousePress(&Legend, Qt::LeftButton, {}, QPoint(10, RowY(0)));
  QTest::mouseRelease(&Legend, Qt::LeftButton, {}, QPoint(10, RowY(0)));
  ASSERT_EQ(Card->Events.size(), 2u);
  EXPECT_EQ(Card->Events[0].Data1, 0);
  EXPECT_EQ(Card->Events[1].Data1, 0);
  Track->OutputCard = nullptr;
}

TEST_F(NotationLegendTest, ReleaseAfterTheTrackWentSendsNothingAndCancelSilences) {
  QTest::mousePress(&Legend, Qt::LeftButton, {}, QPoint(10, RowY(126)));
  const int32_t id = Track->TrackId();
  Track->SetTrackId(id + 1000);  // the sounding track can no longer be found under its id
  QTest::mouseRelease(&Legend, Qt::LeftButton, {}, QPoint(10, RowY(126)));
  EXPECT_EQ(NotesSent().size(), 1u);
  EXPECT_EQ(Legend.SoundingKey(), legend::kNoKey);
  Track->SetTrackId(id);
  QTest::mousePress(&Legend, Qt::LeftButton, {}, QPoint(10, RowY(125)));
  Legend.CancelGesture();
  const auto sent = NotesSent();
  ASSERT_GE(sent.size(), 2u);
  const std::vector<std::pair<int, int>> tail(sent.end() - 2, sent.end());
  EXPECT_EQ(tail, (std::vector<std::pair<int, int>>{{0x90, 125}, {0x80, 125}}));
}

TEST_F(NotationLegendTest, MouseMovePassesThePitchToTheNoteArea) {
  int32_t noteArea = 0;
  Legend.SetNoteAreaPitch = [&](int32_t p) { noteArea = p; };
  Legend.NoteAreaPitch = [&] { return noteArea; };
  // Sent straight to the legend: QTest's synthetic move is dropped while the window has no cursor history.
  const QPoint at(10, RowY(110));
  QMouseEvent move(QEvent::MouseMove, at, Legend.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&Legend, &move);
  EXPECT_EQ(noteArea, 110);
  EXPECT_EQ(Legend.MarkedKey(), 110);
}

TEST_F(NotationLegendTest, PaintsKeysAndTheMarkedRow) {
  int32_t noteArea = 125;
  Legend.NoteAreaPitch = [&] { return noteArea; };
  const QImage img = Render();
  const QColor white(0xF0, 0xF0, 0xF0), yellow(240, 240, 0);
  // F#7 is black up to three quarters of the width; F7 stays white.
  EXPECT_EQ(img.pixelColor(10, RowY(126)), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(50, RowY(126)), white);
  EXPECT_EQ(img.pixelColor(10, RowY(125)), white);
  // The marked key: yellow inside its right quarter, framed in the key colour.
  EXPECT_EQ(img.pixelColor(52, RowY(125)), yellow);
  EXPECT_NE(img.pixelColor(52, RowY(124)), yellow);
  EXPECT_NE(img.pixelColor(40, RowY(125)), yellow);
  EXPECT_EQ(img.pixelColor(59, Legend.LegendGeometry().RowTop(125)), QColor(Qt::black));
  // No pixel is left unpainted.
  for (int y = 0; y < img.height(); y += 7)
    for (int x = 0; x < img.width(); x += 5) ASSERT_NE(img.pixelColor(x, y), QColor(Qt::magenta)) << x << "," << y;
  // Without a note area the mark sits on middle C, outside these rows.
  Legend.NoteAreaPitch = nullptr;
  const QImage plain = Render();
  for (int y = 0; y < plain.height(); ++y) ASSERT_NE(plain.pixelColor(52, y), yellow) << y;
}

TEST_F(NotationLegendTest, AudioTrackRowsShowNoteNumbers) {
  UseCard();
  Card->AudioCard = true;
  Legend.resize(60, 240);
  Legend.SetZoomY(20.0);
  const QImage numbers = Render();
  Card->AudioCard = false;
  const QImage keys = Render();
  // The black key of F#7 is gone: the rows only carry their numbers.
  const int y = Legend.LegendGeometry().RowTop(126) + 10;
  EXPECT_EQ(keys.pixelColor(30, y), QColor(Qt::black));
  EXPECT_NE(numbers.pixelColor(30, y), QColor(Qt::black));
  int dark = 0;
  for (int x = 0; x < 20; ++x)
    for (int yy = Legend.LegendGeometry().RowTop(126); yy < y; ++yy) dark += numbers.pixelColor(x, yy).lightness() < 128;
  EXPECT_GT(dark, 0);
  Track->OutputCard = nullptr;
}
