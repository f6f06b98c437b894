/*
 * Checks the key legend beside the note area: which row a pitch falls on, how that row is drawn,
 * and which key a mouse press sounds. Pitches run from 127 in row 0 down to -24, so the arithmetic
 * must hold below zero too. The last tests choose between keyboard, note names and note numbers
 * from a track's output, going through a global names service that a test may replace and must put
 * back.
 */
#include "views/NotationLegendModel.h"

#include <gtest/gtest.h>

#include "sequencer/SeqTestSupport.h"
#include "ui/xsMusic.h"

using namespace legend;

// The kind depends on the note within its octave, counted upwards even below zero: -1 is a B and
// -20 an E. A plain C++ remainder would be negative there. The label on a B row names the C just
// above it, so 71 reads "C6" because 72 / 12 is 6.
TEST(NotationLegendModel, RowKindsAndOctaveLabels) {
  struct TCase { int32_t Note; TKeyRowKind Kind; };
  for (const TCase c : {TCase{60, TKeyRowKind::Plain}, TCase{61, TKeyRowKind::Black}, TCase{63, TKeyRowKind::Black},
                        TCase{64, TKeyRowKind::E}, TCase{65, TKeyRowKind::Plain}, TCase{66, TKeyRowKind::Black},
                        TCase{70, TKeyRowKind::Black}, TCase{71, TKeyRowKind::B}, TCase{127, TKeyRowKind::Plain},
                        TCase{-1, TKeyRowKind::B}, TCase{-23, TKeyRowKind::Black}, TCase{-20, TKeyRowKind::E},
                        TCase{-24, TKeyRowKind::Plain}})
    EXPECT_EQ(KeyRowKind(c.Note), c.Kind) << c.Note;
  struct TLabel { int32_t Note; const char* Text; };
  for (const TLabel c : {TLabel{71, "C6"}, TLabel{59, "C5"}, TLabel{11, "C1"}, TLabel{-1, "C0"}, TLabel{-13, "C-1"}})
    EXPECT_EQ(OctaveLabel(c.Note), c.Text) << c.Note;
}

TEST(NotationLegendModel, PitchUnderYAndBottomNote) {
  // Top note, row height, height and width. 400 / 8 is 50 rows, so the bottom note is 127 - 50 =
  // 77; y 399 is in row 49, which is note 78.
  TLegendGeometry g{127, 8.0, 400, 40};
  EXPECT_EQ(g.BottomNote(), 77);
  struct TCase { int32_t Y, Pitch; };
  for (const TCase c : {TCase{0, 127}, TCase{7, 127}, TCase{8, 126}, TCase{399, 78}, TCase{-30, 127}})
    EXPECT_EQ(g.PitchAtY(c.Y), c.Pitch) << c.Y;
  // Scrolled to the lowest row: the content ends at note -24 and nothing reads below it.
  g.TopNote = TopNoteOfRow(140);
  // Row 140 is note 127 - 140 = -13. Fifty rows further down would be -63, so the bottom is held
  // at -24.
  EXPECT_EQ(g.TopNote, -13);
  EXPECT_EQ(g.BottomNote(), -24);
  EXPECT_EQ(g.PitchAtY(5000), -24);
  EXPECT_EQ(TopNoteOfRow(-5), 127);
  // A zero row height never divides by zero.
  EXPECT_EQ((TLegendGeometry{127, 0.0, 100, 40}.PitchAtY(3)), 124);
}

TEST(NotationLegendModel, RowsBlackKeysAndMarkerMatchTheNoteArea) {
  const TLegendGeometry g{127, 12.0, 600, 40};
  EXPECT_EQ(g.RowTop(126), 12);
  EXPECT_EQ(g.RowBottom(126), 24);
  // The key covers three quarters of the width, 30 of 40 pixels.
  EXPECT_EQ(g.BlackKeyRect(126), (TRect{0, 13, 30, 23}));  // F#: inset by a twelfth of the row
  EXPECT_EQ(g.BlackKeyRect(127), TRect{});                  // G is white
  EXPECT_EQ((TLegendGeometry{127, 5.0, 600, 40}.BlackKeyRect(126)), TRect{});  // too low for keys
  // The marker takes the right quarter, its left edge rounded half to even.
  struct TCase { int32_t Width, Left; };
  // Three quarters of 42 is 31.5 and goes up to 32, while 38 gives 28.5 and goes down to 28.
  // Rounding halves upwards would fail the second.
  for (const TCase c : {TCase{41, 31}, TCase{42, 32}, TCase{38, 28}, TCase{40, 30}}) {
    const TLegendGeometry m{127, 12.0, 600, c.Width};
    EXPECT_EQ(m.MarkerRect(60), (TRect{c.Left, m.RowTop(60), c.Width, m.RowBottom(60)})) << c.Width;
  }
  // Fractional heights: a row's bottom is the next row's top, so no gaps or overlaps.
  const TLegendGeometry f{100, 7.4, 600, 40};
  for (int32_t n = 99; n > 20; --n) EXPECT_EQ(f.RowBottom(n + 1), f.RowTop(n)) << n;
}

// The limits belong to the smaller font: a height of exactly 8 or 16 still gets it, and half a
// pixel more moves on to the next.
TEST(NotationLegendModel, FontByHalfRowHeight) {
  struct TCase { double Height; TLegendFont Font; };
  for (const TCase& c : {TCase{8.0, {"Small Fonts", 7}}, TCase{8.5, {"Ms Sans Serif", 8}},
                         TCase{16.0, {"Ms Sans Serif", 8}}, TCase{16.5, {"Arial", 9}}})
    EXPECT_EQ(LegendFontFor(c.Height), c.Font) << c.Height;
}

// With false the given key is ignored and 60 comes back; with true the key is held within -24 to
// 127.
TEST(NotationLegendModel, MarkedKey) {
  EXPECT_EQ(MarkedKey(false, 10), 60);
  EXPECT_EQ(MarkedKey(true, 10), 10);
  EXPECT_EQ(MarkedKey(true, 200), 127);
  EXPECT_EQ(MarkedKey(true, -30), -24);
}

// Press answers the key to sound and Release the key to silence, or kNoKey for nothing to do.
// Release takes no pitch: it must silence the key that was started, wherever the mouse is by then.
// Key 0 is a real key, so it cannot stand for none.
TEST(NotationLegendModel, AuditionSoundsOneKeyUntilRelease) {
  struct TStep { bool Press, Left; int32_t Pitch; bool Track; int32_t Answer; };
  struct TCase { const char* Name; std::vector<TStep> Steps; };
  const TCase cases[] = {
      {"left press and release", {{true, true, 60, true, 60}, {false, true, 0, true, 60}}},
      {"right button sounds nothing", {{true, false, 60, true, kNoKey}, {false, false, 0, true, kNoKey}}},
      {"a held key stays the one silenced",
       {{true, true, 60, true, 60}, {true, true, 62, true, kNoKey}, {false, true, 0, true, 60}}},
      // Rows below note 0 never reach the track, so the release names no other key.
      {"below note 0", {{true, true, -1, true, kNoKey}, {false, true, 0, true, kNoKey}}},
      {"without a track", {{true, true, 60, false, kNoKey}, {false, true, 0, false, kNoKey}}},
      {"release twice", {{true, true, 0, true, 0}, {false, true, 0, true, 0}, {false, true, 0, true, kNoKey}}},
  };
  for (const TCase& c : cases) {
    TLegendAudition a;
    for (const TStep& s : c.Steps) {
      const int32_t got = s.Press ? a.Press(s.Left, s.Pitch, s.Track) : a.Release(s.Left, s.Track);
      EXPECT_EQ(got, s.Answer) << c.Name;
    }
    // Each sequence must end with nothing held, or a note would hang.
    EXPECT_EQ(a.SoundingKey(), kNoKey) << c.Name;
  }
}

namespace {
// A card whose note names the test can change between checks.
class TNamedCard : public TRecordingCard {
 public:
  using TRecordingCard::TRecordingCard;
  TNameList Notes;
  void FillNoteNames(TNameList& list) override { list = Notes; }
};
class TKeyboardNames : public TTrackOutputNames {
 public:
  bool AudioTrackShowsKeyboard(TSequencerTrack&) override { return true; }
};
}  // namespace

// Each step changes one thing and keeps the rest. An empty name list leaves the keyboard, one real
// name is enough for names, an audio card then shows numbers although the names are still there,
// and the names service can turn that back into a keyboard.
TEST(NotationLegendModel, RowLookFollowsTheTrackOutput) {
  TSongHarness h;
  TNamedCard card(7);
  TSequencerTrack* midiTrack = h.AddTrack(ttMidi, 1, 0);
  TSequencerTrack* synthTrack = h.AddTrack(ttMidi, 1, 0);
  synthTrack->TrackType = ttSynth;
  synthTrack->OutputCard = &card;
  EXPECT_EQ(RowLookFor(nullptr, true), TRowLook::Keyboard);
  EXPECT_EQ(RowLookFor(midiTrack, false), TRowLook::Keyboard);
  EXPECT_EQ(RowLookFor(midiTrack, true), TRowLook::Keyboard);
  EXPECT_EQ(RowLookFor(synthTrack, true), TRowLook::Keyboard);
  card.Notes = {"", "Kick"};
  EXPECT_EQ(RowLookFor(synthTrack, true), TRowLook::NoteNames);
  card.AudioCard = true;
  EXPECT_EQ(RowLookFor(synthTrack, true), TRowLook::NoteNumbers);
  TKeyboardNames names;
  SetTrackOutputNames(&names);
  EXPECT_EQ(RowLookFor(synthTrack, true), TRowLook::Keyboard);
  // The service and the card are locals that are destroyed before the harness, so both pointers to
  // them are cleared first.
  SetTrackOutputNames(nullptr);
  synthTrack->OutputCard = nullptr;
}

// The list's index is the controller or note number, and each text starts with that number. A
// note-on has a single entry, and 20, which is no status byte, has none.
TEST(NotationLegendModel, KnownControllersPerType) {
  TSongHarness h;
  TSequencerTrack* t = h.AddTrack(ttMidi, 1, 0);
  TTrackOutputNames& n = TrackOutputNames();
  const auto cc = n.KnownControllers(*t, 0xB0);
  ASSERT_EQ(cc.size(), 128u);
  EXPECT_EQ(cc[7].substr(0, 2), "7=");
  EXPECT_EQ(n.KnownControllers(*t, 0xA0)[60], "60=" + NoteNumberToName(60));
  EXPECT_EQ(n.KnownControllerCount(*t, 0x90), 1);
  EXPECT_EQ(n.KnownControllerCount(*t, 20), 0);
}
