#pragma once
// Zone evaluation: the block a voice plays for one preset zone and one zone of
// its instrument. The instrument zone's absolute values are modified by every
// field the preset zone sets (differs from the not-set block): times scale by
// thousandths, cutoffs move by cents, LFO rates by semitones, volumes move
// along the volume curve, ranges intersect, the rest adds and clamps.
//
// A note start (the audio thread) combines the pairs it sounds into the
// voice's own block: nothing is kept per pair, nothing is allocated.

#include "sampler/SamplerBank.h"

// The combination itself: result := the instrument zone's block modified by preset.
void CombineGenerators(const TSBZoneGenerators& preset, const TSBZoneGenerators& instrument, bool doubleVolume,
                       TSBZoneGenerators& result);
// Builds what the combination reads (the volume curve) off the audio thread.
void PrepareZoneEvaluation();
// Combines the preset zone with zone `index` of its instrument into `out` for
// a note; false when the pair is skipped (no such zone, key or velocity
// outside the preset zone's or the combined range; `out` may then hold
// anything).
bool CombineForNote(const TSBPresetZone& zone, int index, int key, int velocity, TSBZoneGenerators& out);
// The same with the pair's record of its preset's key table (or null): the
// record's combination is copied while it holds the pair's blocks.
bool CombineForNote(const TSBPresetZone& zone, int index, int key, int velocity,
                    const TPresetKeyTable::TRecord* record, TSBZoneGenerators& out);
// The record of a pair made from the copies of its blocks (off the audio thread).
TPresetKeyTable::TRecord MakePairRecord(const TSBZoneGenerators& preset, const TSBZoneGenerators& instrument,
                                        bool doubleVolume);

// ---- SoundFont modulators at note start ----------------------------------------------
// The value of a modulator source for a note: 0..1 (unipolar) or -1..1
// (bipolar) after direction and curve. Only the note's own sources are read
// here (velocity, key); false for controllers, which the cards apply live, for
// a missing source ("no controller" as a primary source contributes nothing)
// and for unknown curves.
bool NoteModulatorSource(uint16_t source, int key, int velocity, double& value);
// The modulators of one sounding zone applied to its values for a note.
// Instrument modulators replace the default ones they match (the velocity to
// attenuation curve the cards apply as the velocity's square: only the
// difference is applied here); preset modulators add to the result.
// Destinations are generator numbers in the file's units, converted into the
// block's, except attenuation, which comes back as `gain` (1 when none). Writes
// `out` and answers true only when another value changed; never allocates
// (audio thread).
bool ApplyNoteModulators(const TSBZoneGenerators& values, const std::vector<TSBModulator>& instrument,
                         const std::vector<TSBModulator>* preset, int key, int velocity, TSBZoneGenerators& out,
                         float& gain);
