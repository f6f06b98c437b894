#pragma once
// The harmonizer's and the note table's named presets (the records their
// preset files hold) and the notes the harmonize command adds to a note.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sequencer/EditRecords.h"

// A named harmonizer setting (99 bytes). The sequencer keeps only the used
// part of the parameter block; its reserved tail is written as zeros.
struct THarmonyPresetRecord {
  TShortName64 Name;
  THarmonyParams Params;
  uint8_t ParamsReserved[12] = {};
  uint8_t Reserved[12] = {};
};
static_assert(sizeof(THarmonyParams) == 10);
static_assert(sizeof(THarmonyPresetRecord) == 99);
static_assert(offsetof(THarmonyPresetRecord, Params) == 65);
static_assert(offsetof(THarmonyPresetRecord, Reserved) == 87);

// A named note table (217 bytes): the flag of note n at Table[n + 24].
struct TNoteTablePresetRecord {
  TShortName64 Name;
  uint8_t Table[kNoteTableSize] = {};
};
static_assert(sizeof(TNoteTablePresetRecord) == 217);
static_assert(offsetof(TNoteTablePresetRecord, Table) == 65);

// The pitches harmonize adds to a note of this pitch: one per interval (at
// most seven), moved up into the key when diatonic; pitches that end outside
// -24..127 are left out.
std::vector<int> HarmonyPitches(int pitch, const THarmonyParams& params, int keySig);
