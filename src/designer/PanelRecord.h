#pragma once
// The "PcCk" panel-state record: the values of a design's panel controls, as
// panel presets store them and as the card that runs a design stores them
// with each program. Writer, checked reader, apply. GUI thread, or under the
// audio lock on the card's program paths.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "designer/SPFader.h"

class TSPList;

// ---- "PcCk" panel-state record ----
constexpr int16_t kPanelRecordVersion = 2;

struct TPanelRecordEntry {
  int32_t Id = 0;
  bool HasValue = false;  // data held at least 4 bytes
  float Value = 0.0f;
};

struct TPanelRecord {
  int16_t Version = kPanelRecordVersion;
  bool HasName = false;
  std::string Name;
  std::vector<TPanelRecordEntry> Entries;
};

// The control entries: every panel control of the tree in list order, its
// value for the program when InPresets, else no data.
void WriteControlData(const TSPList& list, TStream& s, int32_t program);
// Writes one record: tag, version 2, the name when given, an entry per
// control (its value for the program when InPresets, else no data), the end
// marker. Answers the bytes written.
int64_t WritePanelRecord(const TSPList& list, TStream& s, int32_t program, const std::string* name);
// Reads one record aside. False, with the stream where it was, when the tag
// is not "PcCk". Throws EStreamError when a name or entry length is negative
// or runs past the bytes left, or the end marker is missing; nothing is
// applied then.
bool ParsePanelRecord(TStream& s, TPanelRecord& record, bool withName);
// Sets every listed control found in the design tree to its stored value for
// the program, under the master's compile lock; answers how many were set.
int32_t ApplyPanelRecord(TSPList& list, const TPanelRecord& record, int32_t program);
