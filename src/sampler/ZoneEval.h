#pragma once
// Zone evaluation: the block a voice plays for one preset zone and one zone of
// its instrument. The instrument zone's absolute values are modified by every
// field the preset zone sets (differs from the not-set block): times scale by
// thousandths, cutoffs move by cents, LFO rates by semitones, volumes move
// along the volume curve, ranges intersect, the rest adds and clamps.
//
// Combine runs where a note starts (the audio thread): it only fills the block
// TSBPresetZone::Changed allocated, so it never allocates.

#include "sampler/SamplerBank.h"

// Brings Combined[index] of the preset zone up to date when its rebuild flag is set.
void Combine(TSBPresetZone& zone, int index);
// The combination itself: result := the instrument zone's block modified by preset.
void CombineGenerators(const TSBZoneGenerators& preset, const TSBZoneGenerators& instrument, bool doubleVolume,
                       TSBZoneGenerators& result);
// Builds what the combination reads (the volume curve) off the audio thread.
void PrepareZoneEvaluation();
// The combined block for a note, or null when the pair is skipped (no block,
// key or velocity outside the preset zone's or the combined range).
const TSBZoneGenerators* CombinedForNote(TSBPresetZone& zone, int index, int key, int velocity);
