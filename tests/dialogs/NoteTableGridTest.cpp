// The note table grid and its "All Notes" / "No Notes" tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/NoteTableGrid.h"

// Checks the two fills of the note table and the layout of the boxes drawn for it. The fills are
// checked by note - kNoteTableLow and the boxes by note + 24, so a box's place in the list tells
// its note.
TEST(NoteTableGrid, AllNotesLeavesTheNegativeNotesOffNoNotesClearsEverything) {
  struct Row {
    const char* what;
    void (*fill)(uint8_t (&)[kNoteTableSize]);
    uint8_t start;
    int onFrom, onTo;  // the notes on afterwards, inclusive; onFrom > onTo: none
  };
  // Starting from both 0 and 1 shows that a fill writes each entry itself and does not rely on
  // what the table held.
  const Row rows[] = {{"all from none", AllNotesTable, 0, 0, 127},
                      {"all from every", AllNotesTable, 1, 0, 127},
                      {"none from every", NoNotesTable, 1, 1, 0}};
  for (const Row& r : rows) {
    uint8_t t[kNoteTableSize];
    std::fill(std::begin(t), std::end(t), r.start);
    r.fill(t);
    for (int note = kNoteTableLow; note <= 127; ++note)
      EXPECT_EQ(t[note - kNoteTableLow], note >= r.onFrom && note <= r.onTo ? 1 : 0) << r.what << " note " << note;
  }
  uint8_t t[kNoteTableSize] = {};
  AllNotesTable(t);
  // The count covers the whole array, so an entry switched on outside the loop above would show
  // here.
  EXPECT_EQ(std::count(std::begin(t), std::end(t), 1), 128);
}

TEST(NoteTableGrid, AnOctaveARowWithTheLastRowShort) {
  const std::vector<TNoteBox> boxes = NoteTableBoxes();
  ASSERT_EQ(boxes.size(), 152u);
  struct Row {
    int note, row, column, left, top;
    const char* caption;
  };
  // Note 61 has index 85: row 85 / 12 = 7, column 1, left 2 + 1 * 46 = 48, top 40 + 7 * 23 = 201.
  const Row rows[] = {{-24, 0, 0, 2, 40, "C -2"}, {-13, 0, 11, 508, 40, "B -2"}, {0, 2, 0, 2, 86, "C 0"},
                      {60, 7, 0, 2, 201, "C 5"},   {61, 7, 1, 48, 201, "C#5"},   {127, 12, 7, 324, 316, "G 10"}};
  for (const Row& r : rows) {
    const TNoteBox& b = boxes[static_cast<size_t>(r.note + 24)];
    EXPECT_EQ(b.Note, r.note);
    EXPECT_EQ(b.Row, r.row) << r.note;
    EXPECT_EQ(b.Column, r.column) << r.note;
    EXPECT_EQ(b.Left, r.left) << r.note;
    EXPECT_EQ(b.Top, r.top) << r.note;
    EXPECT_EQ(b.Width, 45);
    EXPECT_EQ(b.Caption, r.caption) << r.note;
  }
  // 152 boxes fill twelve rows of 12, which leaves 8 for row 12.
  EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [](const TNoteBox& b) { return b.Row == 12; }), 8);
}
