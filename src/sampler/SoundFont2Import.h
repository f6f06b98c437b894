#pragma once
// SoundFont 2 import into the bank model: samples with their 16-bit data,
// instruments with zone blocks in the engine's units, presets whose zones
// point at instruments; every zone keeps its modulators (its global zone's
// merged in) for the voice to evaluate. Loader thread or GUI thread, on a
// bank nobody plays from yet.

#include <cstdint>

#include "base/Streams.h"

class TSamplerBank;
class TSBSample;
struct TSBZoneGenerators;
struct TsfGenList;

// Fills the bank (which the caller has set to its defaults) from the stream
// positioned at "RIFF". False, with the reason in bank.LastError and one
// message, when the file is no SoundFont 2 ("sfbk" with a hydra), when its
// hydra is broken, or when it holds compressed samples (SoundFont 3); the
// bank may then hold a partial import and the caller discards it.
bool ReadSF2(TSamplerBank& bank, TStream& stream);

// A program that loads a bank only to render a song with it (zarvo-batch)
// may leave each sample's values in the file until a note first plays it:
// a song plays a small part of a General MIDI bank, and reading the rest
// was most of the load. Only banks read from a file, and only while this is
// on (process-wide, for the scope's life). Such a bank is for playing alone:
// its unread samples are empty to anything else.
class TDeferredSampleLoading {
 public:
  explicit TDeferredSampleLoading(bool on = true);
  ~TDeferredSampleLoading();
  TDeferredSampleLoading(const TDeferredSampleLoading&) = delete;
  TDeferredSampleLoading& operator=(const TDeferredSampleLoading&) = delete;
};
// True while the sample's values wait in its bank's file.
bool SampleDeferred(const TSBSample& sample);
// Reads a deferred sample's values from its bank's file (nothing for a
// sample that has them). What the file no longer holds stays silent; false
// then. Threads may read samples at once, and the same one: it is read once.
bool LoadDeferredSample(TSBSample& sample);

// One generator of an instrument zone or a preset zone into its block, in
// the engine's units (address offsets, samples and instruments excluded).
// A preset zone's values are offsets: its filter cutoff stays in cents
// (limited to +-7973), where an instrument zone's becomes Hz.
void ApplyInstrumentGenerator(TSBZoneGenerators& g, const TsfGenList& gen);
void ApplyPresetGenerator(TSBZoneGenerators& g, const TsfGenList& gen);
