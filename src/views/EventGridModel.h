#pragma once
// The event list of one clip as a grid: a header row and one row per event
// of the clip's pattern (track id, SMPTE and bar:beat:tick of its song time,
// channel 1..16, kind and three value texts), the insert positions and the
// delete command. The clip is held by id and re-found, so an undo that frees
// it leaves the grid empty instead of dangling.

#include <array>
#include <cstdint>
#include <string>

#include "views/ClipViewLink.h"

class TSequencer;
class TTrackClip;
struct TEventRecord;

constexpr int kEventGridColumnCount = 8;
using TEventRowTexts = std::array<std::string, kEventGridColumnCount>;

// The header of a column, empty outside 0..7.
const char* EventGridHeader(int column);

// The texts of one event of clip at its song time (event tick + pattern
// start). The event is only read.
TEventRowTexts EventRowTexts(TSequencer& seq, TTrackClip& clip, const TEventRecord& event);

class TEventGridModel {
 public:
  TClipViewLink Link;

  void SetSequencer(TSequencer* seq) { Link.Sequencer = seq; }
  void SetClipNumber(int32_t id) { Link.ClipNumber = id; }
  // The listed clip, null without a sequencer or when it is gone.
  TTrackClip* Clip() { return Link.Sequencer ? Link.GetCurrentClip() : nullptr; }
  bool HasPattern();

  // Event count + 1 when the clip has events, else 1 (the header alone).
  int32_t RowCount();
  // The event at index of the pattern, null outside 0..count-1 or without a pattern.
  TEventRecord* GetEvent(int32_t index);
  // The text of a cell; row 0 is the header, a row without an event is empty.
  std::string CellText(int32_t column, int32_t row);
  // Where an insert goes: the song time of the event in row (1-based), or
  // the clip start when that row has no event; -1 without a pattern.
  int64_t InsertPosition(int32_t row);
  // Deletes the event at index as one undo step "Delete Event"; false when
  // there is no such event or the sequencer refuses the edit (recording).
  bool DeleteEvent(int32_t index);
};
