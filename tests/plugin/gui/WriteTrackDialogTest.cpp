/*
 * Takes a card's parameters through the modal track dialog into a recording link, with neither a
 * user nor a sequencer. TRecordingSong supplies the track captions and keeps whatever is written,
 * while a queued callback answers the dialog during the call to WriteCardToTrack. The link is a
 * global slot, so the tests set it and the teardown clears it.
 */
#include "plugin/gui/WriteTrackDialog.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "../TestCard.h"
#include "base/UiServices.h"
#include "plugin/WriteTrackLink.h"

namespace {

// Track stays at -1 until WriteParams runs, which is how a test tells that nothing was written.
struct TRecordingSong : TWriteTrackLink {
  std::vector<std::string> TracksPlaying(const TDSPPLuginX&) override { return Tracks; }
  bool WriteParams(const TDSPPLuginX&, int track, const std::vector<std::pair<int32_t, float>>& values) override {
    Track = track;
    Values = values;
    return true;
  }
  std::vector<std::string> Tracks;
  int Track = -1;
  std::vector<std::pair<int32_t, float>> Values;
};

// Answers the next modal dialog: picks a row and presses the button with this caption.
void AnswerDialog(int row, const QString& button) {
  // The zero timer fires only when an event loop runs, here the dialog's own, so the answer has to
  // be queued before the command that opens the dialog.
  QTimer::singleShot(0, [row, button] {
    auto* dialog = qobject_cast<TAForm_WriteTrack*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Write To Track"));
    dialog->lbTracks->setCurrentRow(row);
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == button) b->click();
  });
}

class WriteTrackTest : public ::testing::Test {
 protected:
  void SetUp() override { InitAudioLocks(); }
  // Song dies with the fixture, so the global must not keep pointing at it.
  void TearDown() override { WriteTrackLink() = nullptr; }
  ScopedHeadlessUi Ui;
  TTestCard Card;
  TRecordingSong Song;
};

TEST_F(WriteTrackTest, OkWritesEveryParameterIntoTheChosenTrackAndCancelWritesNothing) {
  WriteTrackLink() = &Song;
  Song.Tracks = {"1 Bass", "2 Pad"};
  Card.SetParamNormalized(TTestCard::kCutoff, 0.25);
  AnswerDialog(1, QStringLiteral("&Cancel"));
  EXPECT_FALSE(WriteCardToTrack(Card));
  EXPECT_EQ(Song.Track, -1);
  AnswerDialog(1, QStringLiteral("&Ok"));
  EXPECT_TRUE(WriteCardToTrack(Card));
  EXPECT_EQ(Song.Track, 1);
  ASSERT_EQ(Song.Values.size(), static_cast<size_t>(TTestCard::kParamCount));
  EXPECT_EQ(Song.Values[TTestCard::kCutoff].first, TTestCard::kCutoff);
  EXPECT_FLOAT_EQ(Song.Values[TTestCard::kCutoff].second, 0.25f);
}

TEST_F(WriteTrackTest, WithoutASongLinkOrAPlayingTrackTheCommandSaysSo) {
  // First there is no link, then a link with an empty track list: two refusals with one message
  // each, in this order.
  EXPECT_FALSE(WriteCardToTrack(Card));
  WriteTrackLink() = &Song;
  EXPECT_FALSE(WriteCardToTrack(Card));
  const auto said = Ui->Texts(HeadlessUiServices::TCallKind::Info);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[0].find("not available"), std::string::npos);
  EXPECT_EQ(said[1], "No track plays this card.");
}

}  // namespace
