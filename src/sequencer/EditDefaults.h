#pragma once
// Default values of the edit commands' parameter records. The quantize and
// harmony records keep their defaults as member initialisers (EditRecords.h);
// the routines here only reset to them. The three other records are plain
// values kept for their commands.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sequencer/EditRecords.h"

// The between-times edit values (16 bytes). What each field means belongs to
// the command that reads it; only the defaults are fixed here.
struct TBetweenTimesParams {
  int16_t Resolution = 30;  // ticks
  uint8_t Mode = 0;
  uint8_t Amounts[4] = {100, 100, 100, 100};  // per cent
  uint8_t Filler7 = 0;
  int32_t Reserved8 = 0;
  int32_t Reserved12 = 0;  // an empty reference in the stored form
};
static_assert(sizeof(TBetweenTimesParams) == 16);

// The rhythm quantize pattern: grid positions, empty by default.
struct TRhythmQuantizeParams {
  std::vector<int32_t> Pattern;
};

// One randomize step: on/off and its amount.
struct TRandomizeStep {
  uint8_t On = 1;
  uint8_t Amount = 0;
};

// The randomize command's request; the bytes before Rhythm are its stored part.
struct TRandomizerStruct {
  TRandomizeStep Steps[64];
  int16_t StepCount = 8;
  int16_t Resolution = 30;  // ticks
  uint8_t Mode = 0;
  uint8_t Target = 0;
  uint8_t Filler134[2] = {};
  int32_t Seed = 0;
  int16_t MinLength = 30;   // ticks
  int16_t MaxLength = 120;  // ticks
  uint8_t Velocity = 90;
  uint8_t Reserved[3] = {};
  TRhythmQuantizeParams Rhythm;
};
// The stored part ends where the rhythm pattern starts.
constexpr size_t kRandomizerStoredBytes = 148;

// The insert-controller values (10 bytes).
struct TInsertControllerParams {
  int16_t Kind = 176;  // controller
  int16_t Number = 10;
  int16_t MinValue = 0;
  int16_t MaxValue = 127;
  uint8_t Smooth = 1;
  uint8_t Limited = 0;
};
static_assert(sizeof(TInsertControllerParams) == 10);

void SetQuantizeDefaults(TQuantizeSettings& r);
void SetBetweenTimesDefaults(TBetweenTimesParams& r);
void SetHarmonyDefaults(THarmonyParams& r);
void SetRandomizerDefaults(TRandomizerStruct& r);  // empties the rhythm pattern
void SetInsertControllerDefaults(TInsertControllerParams& r);
