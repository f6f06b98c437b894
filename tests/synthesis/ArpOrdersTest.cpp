/*
 * Checks the note and octave orders an arpeggiator steps through. A broad listing of modes and
 * sizes is compared with a stored file, while a smaller table of hand-written orders shows the
 * rules behind them. The remaining tests cover count limits, requests that build nothing, and mode
 * names. Both routes read an order only up to its Count.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "synthesis/ArpOrders.h"
#include "ui/xsMusic.h"

namespace {

// Count must lie within 0 and the array's size, since it bounds the copied range; entries past it
// are ignored.
std::vector<int> Entries(const TArpOrder& o) { return std::vector<int>(o.Entries.begin(), o.Entries.begin() + o.Count); }

std::vector<int> NoteOrder(std::vector<int8_t> notes, int mode) {
  TArpOrder o;
  BuildNoteOrderFrom(o, notes.data(), static_cast<int32_t>(notes.size()), mode);
  return Entries(o);
}

// The frozen listing: every arp mode on chords of 2..7 notes and every
// octave mode over the ranges 0..6, in the form the lines below print.
std::string Listing() {
  std::ostringstream s;
  const int8_t notes[7] = {0, 4, 7, 11, 14, 17, 21};
  for (int m = 1; m <= 45; ++m) {
    s << "mode " << m << "\n";
    for (int n = 2; n <= 7; ++n) {
      TArpOrder o;
      // A build that left Count alone would show as "c-5" with no entries, so the listing exposes
      // it.
      o.Count = -5;
      BuildNoteOrderFrom(o, notes, n, m);
      s << "  n" << n << " c" << o.Count << ":";
      for (int i = 0; i < o.Count; ++i) s << " " << o.Entries[static_cast<size_t>(i)];
      s << "\n";
    }
  }
  for (int m = 0; m <= 11; ++m) {
    s << "oct " << m << "\n";
    for (int r = 0; r <= 6; ++r) {
      TArpOrder o;
      BuildOctaveOrder(o, m, r);
      s << "  r" << r << " c" << o.Count << ":";
      for (int i = 0; i < o.Count; ++i) s << " " << o.Entries[static_cast<size_t>(i)];
      s << "\n";
    }
  }
  return s.str();
}

}  // namespace

// The comparison is one exact string, so a changed space or line break in Listing fails it just as
// a changed order does.
TEST(ArpOrders, EveryModeOnEveryChordSizeMatchesTheFrozenTables) {
  std::ifstream f(std::string(ZARVO_TEST_DATA) + "/synthesis/arp_orders.golden");
  ASSERT_TRUE(f.good());
  std::stringstream golden;
  golden << f.rdbuf();
  EXPECT_EQ(Listing(), golden.str());
}

TEST(ArpOrders, OrdersFromTheTableRules) {
  struct TCase {
    std::vector<int8_t> Notes;
    int Mode;
    std::vector<int> Want;
  };
  // In the patterns each sign is one step from the first note, and the step above the top note is
  // the first note an octave up. "+++---+" on 0 4 7 climbs to 4, 7, 12, falls to 7, 4, 0 and rises
  // to 4: eight entries. A "0" repeats the note, and "#" jumps back to the first.
  const std::vector<TCase> cases = {
      {{0, 4, 7}, 17, {0, 4, 7, 12, 7, 4, 0, 4}},            // "+++---+"
      {{0, 4, 7}, 19, {0, 0, 4, 4, 7, 7, 12, 12, 7, 7, 4, 4, 0, 0, 4, 4}},
      {{0, 4, 7}, 24, {0, 0, 4, 7}},                          // "0++"
      {{0, 4, 7}, 25, {0, 0, 0, 0, 4, 4, 7, 7}},
      {{0, 7}, 3, {0, 7, 7, 7}},                              // Up4x on two notes
      {{0, 7}, 5, {0, 7}},                                    // UpDown: the way back is empty
      {{0, 4, 7, 11}, 5, {0, 4, 7, 11, 7, 4}},
      {{0, 4, 7, 11}, 8, {0, 4, 7, 11, 0, 4, 7, 11, 7, 4, 0, 11, 7, 4}},
      {{0, 4, 7, 11}, 13, {11, 7, 4, 0, 4, 7}},
      {{0, 4, 7, 11}, 16, {11, 7, 4, 0, 11, 7, 4, 0, 4, 7, 11, 0, 4, 7}},
      {{0, 4, 7}, 11, {7, 7, 4, 0}},
      {{0, 4, 7}, 18, {0, 4, 7, 12, 0, 4, 7, 4}},             // "+++#++-"
  };
  for (const TCase& c : cases) EXPECT_EQ(NoteOrder(c.Notes, c.Mode), c.Want) << "mode " << c.Mode;
}

TEST(ArpOrders, CountsStayWithinTheirBounds) {
  const int8_t notes[7] = {0, 2, 4, 5, 7, 9, 11};
  for (int m = 1; m <= 45; ++m)
    for (int n = 2; n <= 7; ++n) {
      TArpOrder o;
      BuildNoteOrderFrom(o, notes, n, m);
      EXPECT_LE(o.Count, kArpOrderEntries);
      // The random mode is held only to the upper limit.
      if (m != kArpModeRandom) {
        EXPECT_GT(o.Count, 0) << m;
      }
    }
  for (int m = 0; m <= 11; ++m)
    for (int r = 0; r <= 6; ++r) {
      TArpOrder o;
      BuildOctaveOrder(o, m, r);
      // Up to four entries per octave: range 6 spans seven octaves, so at most 28.
      EXPECT_LE(o.Count, 4 * (r + 1)) << m << " " << r;
      EXPECT_GE(o.Count, 1);
    }
}

TEST(ArpOrders, NothingBuiltKeepsTheCountAndZeroesTheEntries) {
  // Must come first: the cases below read the table's size to get an index one past its end.
  BuildChordTable();
  for (auto [chord, mode] : {std::pair{0, 1}, {static_cast<int>(ChordTable.size()), 1}, {1, 0}, {1, 21}, {1, 46}}) {
    TArpOrder o;
    // Non-zero values beforehand tell a kept Count from a cleared one and show that the entries
    // really were zeroed.
    o.Count = 3;
    o.Entries.fill(9);
    BuildNoteOrder(o, chord, mode);
    EXPECT_EQ(o.Count, 3);
    for (int16_t e : o.Entries) EXPECT_EQ(e, 0);
  }
  TArpOrder o;
  BuildNoteOrder(o, 1, 1);
  EXPECT_EQ(o.Count, static_cast<int>(ChordTable[1].Offsets.size()));
}

TEST(ArpOrders, OctaveEdgeCasesAndNames) {
  // One order is reused throughout, so each build must replace the Count left by the one before.
  TArpOrder o;
  BuildOctaveOrder(o, 2, 1);
  EXPECT_EQ(Entries(o), (std::vector<int>{0, 1}));
  BuildOctaveOrder(o, 0, 0);
  EXPECT_EQ(Entries(o), (std::vector<int>{0}));
  BuildOctaveOrder(o, 1, 0);
  EXPECT_EQ(Entries(o), (std::vector<int>{0}));
  // An unknown mode still gives range + 1 entries, all octave 0.
  BuildOctaveOrder(o, 99, 2);
  EXPECT_EQ(Entries(o), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(ArpModeName(17), "UpDown-Var1");
  EXPECT_EQ(ArpModeName(46), "");
  EXPECT_EQ(OctaveModeName(5), "DwnUpDwn");
  EXPECT_EQ(OctaveModeName(11), "");
  EXPECT_EQ(OctaveModeName(-1), "");
}
