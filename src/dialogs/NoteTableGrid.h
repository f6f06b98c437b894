#pragma once
// The note table dialog without widgets: a box per note -24..127, an octave a
// row (the last row holds 120..127), and the "All Notes" / "No Notes" tables.

#include <cstdint>
#include <string>
#include <vector>

#include "sequencer/EventRange.h"

struct TNoteBox {
  int Note;
  int Row, Column;         // from 0
  int Left, Top, Width;    // form coordinates
  std::string Caption;     // pitch class and octave: "C -2", "C 0", "C 5"
};

constexpr int kNoteGridColumns = 12;
constexpr int kNoteGridRows = 13;
constexpr int kNoteGridTop = 40;  // the first row's top; the preset row sits above

// The 152 boxes in note order.
std::vector<TNoteBox> NoteTableBoxes();

// Notes 0..127 on, the negative notes off.
void AllNotesTable(uint8_t (&table)[kNoteTableSize]);
// Every note off.
void NoNotesTable(uint8_t (&table)[kNoteTableSize]);
