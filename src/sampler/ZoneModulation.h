#pragma once
// The per-block modulation of one sounding zone of a sampler instrument: the
// note's pitch, the zone's values, its envelopes and LFOs and the card's
// real-time adjustments become the zone's step, left and right gain and the
// cutoffs of its filters. Runs once per block and zone on the audio thread;
// allocates nothing.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "dsp/MultiModeFilter.h"
#include "dsp/envelopes/DSPMultiStageEnv.h"
#include "dsp/oscillators/DSPOscillator.h"
#include "sampler/SamplerBank.h"
#include "song/MidiHelpers.h"
#include "synthesis/SampleReaders.h"

class TDSPDistortion1;
class TDSPMultiShaper1;

// What the zone objects of a player are built for: the filter types the
// banks' zones name (sorted; empty when no zone switches that filter on) and
// the inserts and LFOs some zone switches on. Objects a zone can never use are
// not built.
struct TZoneObjectShape {
  std::vector<int16_t> Filter1Types, Filter2Types;
  bool Shaper1 = false, Shaper2 = false, Distortion = false;
  bool Lfo[3] = {false, false, false};
  // The wave each LFO is built with: the one most of the banks' sounding
  // zones name, so that a note start seldom has to rebuild it.
  uint8_t LfoWave[3] = {0, 0, 0};
  bool operator==(const TZoneObjectShape&) const = default;
};

// The DSP objects of one sounding zone, built together on the GUI thread and
// reused from note to note. A filter type change would build a new filter, so
// the object holds a left and right filter for every type the banks use.
// Built in room its owner keeps (Bytes of the shape), which also holds the
// envelopes' stages and the filters, so that a voice's state lies together.
struct TZoneObject {
  static constexpr int32_t kEnvStages = 11;
  TZoneObject(const TZoneObjectShape& shape, char* room, TDSPRateContext* context);
  ~TZoneObject();
  TZoneObject(const TZoneObject&) = delete;
  TZoneObject& operator=(const TZoneObject&) = delete;
  // The room an object of the shape needs after itself (whole lines).
  static size_t RoomBytes(const TZoneObjectShape& shape);
  // GUI thread.
  void SetRateContext(TDSPRateContext* context);
  // The prepared filter of the type for channel 0 (left) or 1 (right); the
  // first prepared type when that type was not prepared; null when the shape
  // has no filter there.
  TDSPMultiFilter* Filter1For(int32_t type, int32_t channel) const;
  TDSPMultiFilter* Filter2For(int32_t type, int32_t channel) const;

  // What a block reads comes first, each envelope's hot part on a line of its own.
  alignas(64) TEnvStages VolumeEnv;
  alignas(64) TEnvStages ModEnv;
  // In the room; null unless some zone of the banks switches that LFO on
  // (a SoundFont zone has the first two).
  TDSPOscillator* Lfo[3] = {nullptr, nullptr, nullptr};
  // Null unless some zone of the banks switches the insert on.
  std::unique_ptr<TDSPDistortion1> Distortion[2];
  std::unique_ptr<TDSPMultiShaper1> Shaper1[2], Shaper2[2];

  // What the stages before the sustain of each envelope (volume, then
  // modulation) hold, and whether its sustain stage runs, as the owner's
  // last note start left them (Known): a start that gives a stage the same
  // leaves its lines alone. The owner clears Known when it sets stages otherwise.
  static constexpr int32_t kKeptStages = 8;
  struct TStageTimes {
    int32_t Length[kKeptStages];
    float Scale[kKeptStages];
  };
  TStageTimes Times[2] = {};
  bool TimesKnown[2] = {false, false};
  bool SustainOn[2] = {false, false};

 private:
  struct TFilterSet {
    const int16_t* Types = nullptr;
    TDSPMultiFilter** Filters = nullptr;  // left, right per type
    int32_t Count = 0;
  };
  TFilterSet Set1_, Set2_;
};

// The values of a zone's generator block that its per-block update reads,
// side by side: three lines instead of the seven of the whole block, which
// at hundreds of voices no longer fit the cache beside the rest of their
// state. The names and types are the block's own.
#define ZARVO_ZONE_BLOCK_VALUES(X)                                                                         \
  X(Volume) X(Pan) X(Env1ToPitch) X(Env2ToPitch) X(Env2ToVolume) X(Filter1Cutoff) X(Filter1Q)                \
  X(KeyToFilter1Cutoff) X(Filter1Env1ToCutoff) X(Filter1Env2ToCutoff) X(Env2On) X(Filter1On) X(Filter1ModMode) \
  X(Filter2On) X(Filter2ModMode) X(GlideOn) X(PitchAttackOn) X(PitchReleaseOn) X(Lfo1On) X(Lfo2On) X(Lfo3On)   \
  X(Lfo1PitchMode) X(Lfo2PitchMode) X(Lfo3PitchMode) X(Lfo1ToPitch) X(Lfo2ToPitch) X(Lfo3ToPitch) X(Lfo1ToPan) \
  X(Lfo2ToPan) X(Lfo3ToPan) X(Lfo1ToVolume) X(Lfo2ToVolume) X(Lfo3ToVolume) X(Lfo2Delay) X(Lfo3Delay)          \
  X(Lfo1Env1ToAmount) X(Lfo2Env1ToAmount) X(Lfo3Env1ToAmount) X(Lfo1Env2ToAmount) X(Lfo2Env2ToAmount)         \
  X(Lfo3Env2ToAmount) X(Filter2Cutoff) X(Filter2Env1ToCutoff) X(Filter2Env2ToCutoff) X(Lfo1Rate)             \
  X(GlideLength) X(PitchAttackStart) X(PitchAttackEnd) X(PitchAttackLength) X(PitchReleaseEnd)                \
  X(PitchReleaseLength)
struct TZoneBlockValues {
#define ZARVO_ZONE_BLOCK_VALUE(name) decltype(TSBZoneGenerators::name) name;
  ZARVO_ZONE_BLOCK_VALUES(ZARVO_ZONE_BLOCK_VALUE)
#undef ZARVO_ZONE_BLOCK_VALUE
  static TZoneBlockValues From(const TSBZoneGenerators& v);
};

// One candidate zone of the selection, and its player while it sounds.
struct TInstrXSampleData {
  // What every block reads, on the first three lines: a held zone's block
  // whose update is skipped reads no more of it.
  float Position = 0.0f;  // frames; kept as a single between blocks (Reader holds it within one)
  float LeftGain = 0.0f, RightGain = 0.0f;
  float Step = 1.0f;
  TZoneObject* Objects = nullptr;  // from the pool while sounding
  // The concrete filters (type fixed for the note; null passes the signal).
  TDSPCustomFilter* Kernel1[2] = {nullptr, nullptr};
  TDSPCustomFilter* Kernel2[2] = {nullptr, nullptr};
  // The block kernel chosen at note start: a reader, then the inserts in InsertMask.
  TMonoReader MonoRead = nullptr;
  TStereoReader StereoRead = nullptr;
  TSBInstrumentZone* InstrumentZone = nullptr;
  TSBSample* Sample = nullptr;
  const TSBZoneGenerators* Values = nullptr;
  TReaderState Reader;
  TSampleBounds Bounds;  // clamped to the sample's data
  float SampleGain = 1.0f;
  int32_t Channels = 1;
  int32_t ZoneState = 0;  // 0 sounding, 1 released, 2 finished
  uint8_t InsertMask = 0;       // kInsert* bits
  bool Simple = false;          // the reduced update applies
  bool SoundFontRules = false;  // the zone's bank follows SoundFont rules (envelopes, pan, resonance)
  uint8_t OwnEnv2On = 0;        // the note's own values switch the modulation envelope on
  // The last update's step, gains and filters hold while what it read holds:
  // set by the update when no LFO, glide or pitch ramp moves them and the
  // values are the note's own. Then the envelope values it multiplied by more
  // than zero (kUses* bits), their bits, and the envelopes' states (a gate),
  // and the block count from which it holds no more (an LFO's delay ends there).
  bool Steady = false;
  uint8_t SteadyUses = 0;
  // The two sides of a stereo sample, or any two zones of a note that differ
  // only in their sample and pan, run as one: the first (Twinned, kTwin*
  // bits) updates and renders both, the next one (Follows) is skipped. Set
  // at note start.
  uint8_t Twinned = 0;
  bool Follows = false;
  int32_t SteadyStates = 0;
  int32_t SteadyUntil = 0;
  uint64_t SteadyEnv[4] = {0, 0, 0, 0};

  // What the update reads and writes besides.
  TDSPMultiFilter* Filter1[2] = {nullptr, nullptr};
  TDSPMultiFilter* Filter2[2] = {nullptr, nullptr};
  // Values last given to the filters and the pitch last turned into a ratio
  // (a held note leaves them unchanged; coefficients are not recomputed).
  double Filter1Cutoff = -1.0, Filter1Resonance = -1.0, Filter2Cutoff = -1.0;
  double LastPitch = -1e300, LastRatio = 1.0;
  double Filter1BaseNote = 0.0;  // note-mode cutoff of the zone and velocity, as a note number
  double LastFilterNote = -1e300, LastFilterHz = 0.0;
  double LastPan = -1.0, PanLeft = 0.5, PanRight = 0.5;  // equal-power pan of SoundFont zones
  TSBPresetZone* PresetZone = nullptr;
  float NoteGain = 1.0f;  // the modulators' attenuation for this note
  int32_t ZoneIndex = 0;
  float LastQ = 0.0f, QGain = 1.0f;  // SoundFont resonance last seen and the level it takes off
  double QResonance = 0.0;           // and the filter's resonance for it
  float GlideRate = 0.0f, PitchRampRate = 0.0f, ReleasePitchRate = 0.0f;
  int32_t ModLfoDelay = 0;  // blocks
  int32_t Frames = 0;       // readable frames of the sample
  float VelocityCutoffFactor = 1.0f;
  float Filter1LfoAmount[3] = {0, 0, 0}, Filter2LfoAmount[3] = {0, 0, 0};
  int32_t RootKey = 60;
  float KeyScale = 1.0f, RateRatio = 1.0f, KeyAmplitude = 1.0f, Transpose = 0.0f;
  float LfoFrequencyFactor = 1.0f;
  TInterpolation Interpolation = TInterpolation::Linear;
  // What the update reads of NoteValues, copied at the note's start.
  TZoneBlockValues BlockValues{};
  // Last, after every field a block reads: the values of this note when the
  // zone's modulators changed them or its preset zone's were added (Values
  // then points here; a block reads BlockValues instead).
  TSBZoneGenerators NoteValues{};
  bool OwnValues() const { return Values == &NoteValues; }
  // The modulation envelope runs.
  bool ModEnvOn() const { return OwnValues() ? OwnEnv2On != 0 : Values->Env2On != 0; }
};
// The part a block reads when it skips the update.
constexpr size_t kZoneSteadyBytes = offsetof(TInstrXSampleData, Filter1);
static_assert(kZoneSteadyBytes <= 192);

// The envelope values a zone update multiplied by more than zero, in the
// order of TInstrXSampleData::SteadyEnv.
constexpr uint8_t kUsesVolumeLevel = 1, kUsesVolumeLinear = 2, kUsesModLevel = 4, kUsesModLinear = 8;
// SteadyUntil of a steady zone that no delay holds back.
constexpr int32_t kSteadyAlways = INT32_MAX;

constexpr uint8_t kInsertFilter1 = 1, kInsertShaper1 = 2, kInsertDistortion = 4, kInsertFilter2 = 8,
                  kInsertShaper2 = 16;
// Twinned: the pair, and which of its filters run as one pass over both.
constexpr uint8_t kTwinned = 1, kTwinFilter1Pass = 2, kTwinFilter2Pass = 4;

// The card's values that the zone update reads.
inline constexpr float TVoiceParams::* kZoneUpdateAdjust[] = {
    &TVoiceParams::ModCutoff,    &TVoiceParams::ModPitch, &TVoiceParams::ModVolume, &TVoiceParams::ModPan,
    &TVoiceParams::FilterEnvAmount, &TVoiceParams::Volume, &TVoiceParams::CutoffFactor, &TVoiceParams::QOffset,
    &TVoiceParams::LeftGain,     &TVoiceParams::RightGain, &TVoiceParams::ModLfoFrequencyFactor,
    &TVoiceParams::PitchFactor};
constexpr size_t kZoneUpdateAdjustCount = std::size(kZoneUpdateAdjust);

// What the update reads of the playback object.
struct TZoneUpdateInputs {
  double Note = 60.0;
  double GlideStart = 60.0;
  int32_t BlocksPlayed = 0;
  int32_t BlocksReleased = 0;
  int32_t NoteState = 0;
  int32_t KeyOffset = 0;
  double Amplitude = 1.0;
  bool MonoOutput = false;
  const TVoiceParams* Adjust = nullptr;  // never null when the update runs
};

// True when the reduced update gives the same result for the zone's values
// and sample channels.
bool ZoneFitsSimpleUpdate(const TSBZoneGenerators& v, int32_t channels);
// The full update: step, gains and filter settings of the zone for this block,
// and of its twin (the zone it renders with) when it has one.
void UpdateZoneFull(const TZoneUpdateInputs& in, TInstrXSampleData& zone, TInstrXSampleData* twin = nullptr);
// log base 2^(1/12) of cutoff x velocity factor, less 3: the note whose
// frequency is that cutoff (set once per note).
double FilterBaseNote(float cutoff, float velocityFactor);
// A SoundFont volume envelope as the player's stages run it. The file's decay
// time is for a 100 dB fall and its sustain an attenuation of up to 100 dB
// (Env1Sustain keeps 1 - cB / 1000); the player's dB curve spans 60 dB, so the
// level becomes a point on that curve, the decay the time to reach it at the
// file's slope and the release the time for 60 dB from full level.
struct TDbVolumeEnvelope {
  int32_t DecayMs = 0;
  int32_t ReleaseMs = 0;
  float Sustain = 1.0f;
};
TDbVolumeEnvelope SoundFontVolumeEnvelope(int32_t decayMs, int32_t releaseMs, float sustain);

// A SoundFont zone's resonance (Filter1Q holds initialFilterQ / 960, a peak
// of up to 96 dB above the pass band) as the low-pass filter's resonance
// value, and the gain that lowers the pass band by half the peak, so that the
// peak stands that far above it and the loudness stays about level.
double SoundFontResonance(float filterQ);
double SoundFontResonanceGain(float filterQ);

// The update of a steady zone whose modulation envelope's linear value alone
// moved since its last update: that value reaches filter 1's cutoff only (in
// note mode), so only the cutoff is worked out again; the same as the full update.
void UpdateZoneCutoff(const TZoneUpdateInputs& in, TInstrXSampleData& zone, TInstrXSampleData* twin = nullptr);

// The reduced update for zones ZoneFitsSimpleUpdate accepts.
void UpdateZoneSimple(const TZoneUpdateInputs& in, TInstrXSampleData& zone, TInstrXSampleData* twin = nullptr);
