/*
 * Lays out the note boxes from their index alone and fills the two preset tables, where entry i
 * stands for note kNoteTableLow + i.
 */
#include "dialogs/NoteTableGrid.h"

#include "ui/xsMusic.h"

std::vector<TNoteBox> NoteTableBoxes() {
  std::vector<TNoteBox> boxes;
  boxes.reserve(kNoteTableSize);
  for (int i = 0; i < kNoteTableSize; ++i) {
    TNoteBox b;
    b.Note = kNoteTableLow + i;
    b.Row = i / kNoteGridColumns;
    b.Column = i % kNoteGridColumns;
    // Index 30 falls in row 2, column 6: left 278, top 86.
    b.Left = 2 + 46 * b.Column;
    b.Top = kNoteGridTop + 23 * b.Row;
    b.Width = 45;
    b.Caption = NoteNumberToName(b.Note);
    boxes.push_back(std::move(b));
  }
  return boxes;
}

void AllNotesTable(uint8_t (&table)[kNoteTableSize]) {
  for (int i = 0; i < kNoteTableSize; ++i) table[i] = kNoteTableLow + i >= 0 ? 1 : 0;
}

void NoNotesTable(uint8_t (&table)[kNoteTableSize]) { FillNoteTable(false, table); }
