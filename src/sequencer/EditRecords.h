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
