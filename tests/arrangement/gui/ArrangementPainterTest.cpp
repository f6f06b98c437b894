// The arrangement painter draws what the layout placed: clips in their boxes,
// bar lines at the grid, header boxes at their rectangles; the play cursor
// moves by two columns without a full repaint.
#include <QDir>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

#include "../ArrangerTestWindow.h"
#include "arrangement/TrackMasterTheme.h"
#include "arrangement/gui/ArrangementPainter.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/SongAudioPool.h"
#include "ui/SeqTheme.h"

namespace {

uint32_t Rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }
uint32_t Rgb(const QColor& c) { return c.rgb() & 0xFFFFFFu; }

class ArrangementPainter : public ArrangerFixture {
 protected:
  void SetUp() override {
    ArrangerFixture::SetUp();
    Painter = std::make_unique<TArrangementPainter>(*Tm);
  }
  void TearDown() override {
    Painter.reset();
    ArrangerFixture::TearDown();
  }
  void Save(const QImage& img, const char* name) {
    QDir().mkpath(ZARVO_TEST_OUTPUT);
    img.save(QString(ZARVO_TEST_OUTPUT) + "/" + name);
  }
  std::unique_ptr<TArrangementPainter> Painter;
};

TEST_F(ArrangementPainter, ClipsBarLinesAndHeaderBoxesAreWhereTheLayoutPutThem) {
  TSequencerTrack* a = Song.AddTrack(ttMidi, 0, 0);
  TSequencerTrack* b = Song.AddTrack(ttMidi, 0, 1);
  a->SetName("Drums");
  b->SetName("Bass");
  a->SetMute(true);
  std::vector<TTrackClip*> clips{Song.AddClip(a, 0, {{0, 36, 100, 60}, {900, 38, 100, 60}}),
                                 Song.AddClip(a, 1920, {{0, 40, 100, 100}}),
                                 Song.AddClip(b, 480, {{0, 60, 100, 400}, {1400, 64, 100, 200}})};
  clips[2]->Pattern->Name = "Line";
  clips[1]->SetSelected(true);
  DeliverPostsToGui();
  const QImage img = Painter->Render(1200, 700);
  Save(img, "arrangement.png");
  const TArrLayout& L = Tm->Lay;
  ASSERT_EQ(L.Clips.size(), clips.size());
  for (const TArrClipBox& box : L.Clips) {
    SCOPED_TRACE(box.ClipId);
    const TArrRow& row = L.Rows[static_cast<size_t>(box.RowIndex)];
    const bool odd = static_cast<TSequencerTrack*>(row.Obj)->TrackId() & 1;
    const QColor fill = box.Clip->Selected ? Painter->Palette.ClipSelected
                        : odd              ? Painter->Palette.ClipAlt
                                           : Painter->Palette.Clip;
    // Fill in the box's corners (past the label and the bevel), lane colour just outside.
    EXPECT_EQ(Rgb(img, box.Visible.Right - 3, box.Visible.Bottom - 3), Rgb(fill));
    EXPECT_EQ(Rgb(img, box.Visible.Left + 2, box.Visible.Bottom - 3), Rgb(fill));
    EXPECT_NE(Rgb(img, box.Full.Right + 1, box.Full.Bottom - 3), Rgb(fill));
    if (box.Full.Left > row.Lane.Left) {
      EXPECT_NE(Rgb(img, box.Full.Left - 1, box.Full.Bottom - 3), Rgb(fill));
    }
  }
  // Bar lines at the grid's x in an empty part of a lane.
  const TArrRow& rowB = Row(b);
  const int y = rowB.Lane.Bottom - 3;
  int checked = 0;
  for (const TArrGridLine& g : L.Grid) {
    if (g.X <= rowB.Lane.Left || g.X + 3 >= rowB.Lane.Right || g.Tick < 2400) continue;
    EXPECT_EQ(Rgb(img, g.X, y), Rgb(Painter->Palette.BarLine)) << g.Bar;
    EXPECT_NE(Rgb(img, g.X + 3, y), Rgb(Painter->Palette.BarLine)) << g.Bar;
    ++checked;
  }
  EXPECT_GT(checked, 3);
  // Header boxes: the muted track's mute box in the muted colour, the other's off.
  for (TSequencerTrack* t : {a, b}) {
    const TArrRow& r = Row(t);
    EXPECT_EQ(Rgb(img, r.Mute.Left + 1, r.Mute.Top + 1), Rgb(t->Mute ? Painter->Palette.Muted : Painter->Palette.BoxOff));
    EXPECT_EQ(Rgb(img, r.Solo.Left + 1, r.Solo.Top + 1), Rgb(Painter->Palette.BoxOff));
    EXPECT_EQ(Rgb(img, r.Solo.Right, r.Solo.Top + 1), Rgb(img, r.Header.Left + 1, r.Header.Bottom - 1));
  }
  // The hidden track list leaves no header drawn: the lane starts at the left edge.
  Tm->SetShowTrackList(0);
  DeliverPostsToGui();
  const QImage hidden = Painter->Render(1200, 700);
  Save(hidden, "arrangement-no-track-list.png");
  EXPECT_EQ(Rgb(hidden, Row(b).Lane.Left + 1, Row(b).Lane.Bottom - 3),
            Rgb((b->TrackId() & 1) ? Painter->Palette.LaneAlt : Painter->Palette.Lane));
}

TEST_F(ArrangementPainter, PlayCursorMovesByTwoColumnsAndPagesAtFourFifths) {
  Song.AddTrack(ttMidi, 0, 0);
  DeliverPostsToGui();
  Painter->Render(1200, 700);
  const int paints = Painter->FullPaints;
  const TArrRect c = Tm->Lay.ClipArea;
  auto move = Painter->UpdatePlayCursor(480, true);
  EXPECT_FALSE(move.Paged);
  ASSERT_EQ(move.Columns.size(), 1u);  // nothing drawn before
  const int x1 = Tm->TickToX(480);
  EXPECT_EQ(move.Columns[0], QRect(x1, c.Top, 1, c.Height()));
  move = Painter->UpdatePlayCursor(960, true);
  ASSERT_EQ(move.Columns.size(), 2u);
  EXPECT_EQ(move.Columns[0].left(), x1);
  EXPECT_EQ(move.Columns[1].left(), Tm->TickToX(960));
  EXPECT_EQ(move.Columns[1].width(), 1);
  EXPECT_EQ(Painter->FullPaints, paints);
  EXPECT_TRUE(Painter->UpdatePlayCursor(960, true).Columns.empty());  // same x while playing
  // The cursor is drawn over the buffer, never into it.
  const QImage shown = Painter->Composed();
  const int y = Tm->Lay.Rows[1].Lane.Bottom - 3;
  EXPECT_NE(Rgb(shown, Tm->CursorX, y), Rgb(Painter->BackBuffer(), Tm->CursorX, y));
  EXPECT_EQ(Rgb(shown, Tm->CursorX + 1, y), Rgb(Painter->BackBuffer(), Tm->CursorX + 1, y));
  // At four fifths of the view the view pages to the position.
  const int32_t page = Tm->XToTick((c.Left + c.Right) * 4 / 5 + 1);
  move = Painter->UpdatePlayCursor(page, true);
  EXPECT_TRUE(move.Paged);
  EXPECT_EQ(Tm->HScroll, page);
  Save(Painter->Composed(), "arrangement-cursor.png");
}

// A track's time selection is inverted, its outline drawn in the theme's pen
// mode and colour.
TEST_F(ArrangementPainter, TimeSelectionTakesTheThemesPenMode) {
  TSequencerTrack* a = Song.AddTrack(ttMidi, 0, 0);
  TTrackClip* clip = Song.AddClip(a, 1920, {{0, 36, 100, 60}});
  Tm->SetTimeSelection(0, 960);
  DeliverPostsToGui();
  const QImage plain = Painter->Render(1200, 700);
  const TArrRect sel = Row(a).Selection;
  ASSERT_FALSE(sel.IsEmpty());
  // A pixel on the outline's left edge (inverted first) and one inside.
  const int x = sel.Left, y = (sel.Top + sel.Bottom) / 2, inX = (sel.Left + sel.Right) / 2;
  const uint32_t under = Rgb(plain, x, y) ^ 0xFFFFFF, inside = Rgb(plain, inX, y) ^ 0xFFFFFF;
  constexpr uint32_t kPen = 0xCC6633;  // the theme's 0x3366CC, blue-green-red
  struct TCase {
    uint8_t Mode;
    uint32_t Expected;
  };
  const TCase cases[] = {
      {0, under ^ 0xFFFFFF}, {1, 0x000000},     {7, under ^ kPen}, {9, under & kPen},
      {11, under},           {13, kPen},        {15, under | kPen}, {16, 0xFFFFFF},
  };
  clip->SetSelected(true);
  TSeqTheme& theme = TrackMasterTheme(*Tm);
  theme.SelColor = 0x3366CC;
  for (const TCase& c : cases) {
    SCOPED_TRACE(RasterOpName(c.Mode));
    theme.SelMode = c.Mode;
    DeliverPostsToGui();
    const QImage img = Painter->Render(1200, 700);
    ASSERT_TRUE(Row(a).ShowSelection);
    EXPECT_EQ(Rgb(img, x, y), c.Expected);
    EXPECT_EQ(Rgb(img, inX, y), inside);
    if (c.Mode == 7) Save(img, "arrangement-selection-xor.png");
  }
}

}  // namespace

TEST_F(ArrangementPainter, AudioClipShowsItsWaveformInBothLanes) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  const std::string wav = std::string(Dir) + "/tone.wav";
  ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 3 sine 440 vol 0.8 2>&1").c_str()), 0);
  const int32_t id = Song.Seq->AudioFiles->AddFile(wav);
  ASSERT_GT(id, 0);
  TSequencerTrack* t = Song.AddTrack(ttMidi, 0, 0);
  TTrackClip* clip = t->AddTakeClip(0, id);
  ASSERT_NE(clip, nullptr);
  DeliverPostsToGui();
  const QImage img = Painter->Render(1200, 700);
  Save(img, "arrangement-audio-clip.png");
  ASSERT_EQ(Tm->Lay.Clips.size(), 1u);
  const TArrClipBox& box = Tm->Lay.Clips[0];
  // Fitted: a quarter of the height per full scale, lanes centred at a quarter and three quarters.
  const int top = box.Full.Top + 2, h = box.Full.Height() - 4, q = h / 4;
  const int peak = static_cast<int>(std::lrint(0.8 * h * 0.25));
  const uint32_t wave = Rgb(Painter->Palette.Events);
  int columns = 0;
  for (int x = box.Visible.Left + box.Visible.Width() / 2; x < box.Visible.Right - 4; x += 7, ++columns) {
    for (int centre : {top + q, top + 3 * q}) {
      SCOPED_TRACE(testing::Message() << "x " << x << " centre " << centre);
      EXPECT_EQ(Rgb(img, x, centre - peak + 1), wave);
      EXPECT_EQ(Rgb(img, x, centre + peak - 1), wave);
      EXPECT_NE(Rgb(img, x, centre - peak - 2), wave);
      EXPECT_NE(Rgb(img, x, centre + peak + 2), wave);
    }
  }
  EXPECT_GT(columns, 5);
}
