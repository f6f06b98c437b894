#pragma once
// The value records the edit dialogs fill and the edit commands read. Plain
// bytes where a record is stored (quantize settings live in preset files).

#include <cstddef>
#include <cstdint>

#include "sequencer/EventRange.h"

// The quantize settings (30 bytes).
struct TQuantizeSettings {
  int16_t Resolution = 30;  // grid step in ticks
  int8_t Strength = 100;    // per cent
  int8_t Swing = 50;        // per cent
  int8_t Sensitivity = 100; // per cent
  uint8_t Filler5 = 0;
  int16_t Offset = 0;       // ticks
  uint8_t StartTimes = 1;
  uint8_t Durations = 1;
  uint8_t Limited = 0;      // use the event limiter
  uint8_t Reserved[19] = {};
};
static_assert(sizeof(TQuantizeSettings) == 30);
static_assert(offsetof(TQuantizeSettings, Offset) == 6);
static_assert(offsetof(TQuantizeSettings, Limited) == 10);

// The largest grid step a quantize accepts (ticks).
constexpr int32_t kMaxQuantizeResolution = 32767;

// A named quantize preset (128 bytes).
struct TQuantizePresetRecord {
  TShortName64 Name;
  uint8_t Filler65 = 0;
  TQuantizeSettings Settings;
  uint8_t Reserved[32] = {};
};
static_assert(sizeof(TQuantizePresetRecord) == 128);
static_assert(offsetof(TQuantizePresetRecord, Settings) == 66);

// A named chord sequence (2,632 bytes).
struct TChordPresetRecord {
  TShortName64 Name;
  uint8_t Filler65[3] = {};
  TChordSequence Chords;
};
static_assert(sizeof(TChordPresetRecord) == 2632);
static_assert(offsetof(TChordPresetRecord, Chords) == 68);

// The values of the simple edit dialogs (kept in the edit parameters between runs).
struct TScaleVelocityValues {
  int32_t Start = 100, End = 100;  // velocities, or per cent with Percentages
  bool Limit = false, Percentages = false, Random = false;
};
struct TLengthPercentValues {
  int32_t Percent = 100;
  bool Limit = false, Durations = true, StartTimes = false;
};
struct TFixedLengthValues {
  int32_t Length = 120;  // ticks
  bool Limit = false;
};
struct TTimeShiftValues {
  int32_t Ticks = 0;
  bool Limit = false;
};
struct TTransposeValues {
  int32_t Amount = 0;  // semitones, or scale steps with ToKeySignature
  bool Limit = false, ToKeySignature = false;
};

// The harmonizer's parameters.
struct THarmonyParams {
  int8_t Count = 1;  // harmonies, 0..7
  uint8_t Diatonic = 1;
  uint8_t Limited = 0;
  int8_t Intervals[7] = {3, 5, 7, 8, 10, 12, 15};  // semitones
};

// The MIDI delay dialog's values.
struct TMidiDelayValues {
  int32_t StartLevel = 100;  // per cent of the note's velocity, 0..100
  int32_t EndLevel = 0;
  int32_t Length = 120;      // ticks between echoes
  int32_t Count = 3;         // echoes
  int32_t OctaveMode = 0;    // 0..9
};

// The edit event dialog: a new event (insert) or the values of one (edit).
struct TEditEventValues {
  bool Insert = true;
  int64_t Time = 0;  // song ticks
  uint8_t Kind = 0x90;
  int32_t Data1 = 60, Data2 = 100, Length = 120;
};

// The cut/copy and delete dialogs: an easy command (>= 0 for cut/copy, > 0
// for delete), or the full range copy with its switches.
struct TCutCopyValues {
  int32_t EasyCommand = 0;  // -1: the full form below
  bool CutEvents = true, CutClipSections = false, DeleteSpace = false, Extras = false, Limit = false;
  // The full form's range (song ticks, in either order); -1: the selection's bound.
  int32_t From = -1, To = -1;
};
struct TDeleteValues {
  int32_t EasyCommand = 1;  // 0: the full form below
  bool CutEvents = true, CutClipSections = true, DeleteSpace = false, Extras = false, Limit = false;
  int32_t From = -1, To = -1;  // as TCutCopyValues
};

// The paste dialog: where and how often the clipboard goes.
struct TPasteDialogValues {
  int32_t CopyStart = 0, CopyEnd = 0, SourceTrack = 1;  // shown, not edited
  bool IntoEditedClip = false;                          // shown, not edited: the clip editor's clip is the target
  int32_t To = 0;                                       // song ticks
  int32_t StartTrack = 1;                               // 1-based
  int32_t Repetitions = 1;
  int32_t RepeatType = 4;  // logical paste
  int32_t Spacing = 0;     // ticks
  bool Overwrite = false, ToOneTrack = false, Unlink = false, RemoveOffsets = false, Limit = false;
};

// The program change dialog: where (song ticks) and which bank and program.
struct TProgramChangeValues {
  int64_t Time = 0;
  int32_t Bank = 0, Program = 0;
};
