/*
 * Resets an edit command's parameter record by assigning a newly built one, so the member
 * initialisers stay the one source of the defaults. Compile-time checks pin the field offsets of
 * the randomizer's stored part.
 */
#include "sequencer/EditDefaults.h"

#include <cstddef>

static_assert(offsetof(TRandomizerStruct, StepCount) == 128);
static_assert(offsetof(TRandomizerStruct, Seed) == 136);
static_assert(offsetof(TRandomizerStruct, Velocity) == 144);
static_assert(offsetof(TRandomizerStruct, Rhythm) >= kRandomizerStoredBytes);

void SetQuantizeDefaults(TQuantizeSettings& r) { r = TQuantizeSettings{}; }
void SetBetweenTimesDefaults(TBetweenTimesParams& r) { r = TBetweenTimesParams{}; }
void SetHarmonyDefaults(THarmonyParams& r) { r = THarmonyParams{}; }
void SetRandomizerDefaults(TRandomizerStruct& r) { r = TRandomizerStruct{}; }
void SetInsertControllerDefaults(TInsertControllerParams& r) { r = TInsertControllerParams{}; }
