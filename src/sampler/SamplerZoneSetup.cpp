#include "sampler/SamplerPlayback.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "dsp/DSPShaper.h"
#include "dsp/FilterTypeIndex.h"
#include "dsp/filters/ButterworthFilters.h"
#include "dsp/effects/Saturators.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlaybackInternal.h"
#include "sampler/SoundFont2Import.h"
#include "sampler/ZoneEval.h"

void TDSPSamplerInstr::PrefetchSlotStart(int32_t i) const {
  const char* base = SlotBase(i);
  for (int32_t r = 0; r < StartRunCount_; ++r) {
    const TSlotRun& run = StartRuns_[static_cast<size_t>(r)];
    const char* p = base + run.Offset;
    for (uint32_t k = 0; k < run.Lines; ++k) __builtin_prefetch(p + 64 * k, 1, 3);
  }
}

namespace {

// The zone's envelope-time-scaling flag: the bank keeps it in the byte the
// legacy files named only as a flag (on by default and for imported banks).
inline bool EnvelopeTimeScaling(const TSBZoneGenerators& v) { return v.LegacyFlag != 0; }

// Stage times and factors from banks and cards may be anything: a stage
// stays below 2^30 ms so that the envelope's own count cannot overflow.
constexpr int32_t kLongestStageMs = 1 << 24;
void SetStageLength(TEnvStage& stage, int32_t ms) { stage.SetLength(std::clamp(ms, 0, kLongestStageMs)); }
float ScaledTime(int32_t length, double scale) {
  if (!(scale >= 0.0)) scale = 0.0;
  const double most = static_cast<double>(1 << 30) / std::max(length, 1);
  return static_cast<float>(std::min(scale, most));
}
void ScaleStage(TEnvStage& stage, double scale) { stage.SetTimeScale(ScaledTime(stage.Length, scale)); }

// The preset's key table when it serves the key.
const TPresetKeyTable* KeyTableFor(const TSBPreset* preset, int32_t key) {
  const TPresetKeyTable* table = preset ? preset->KeyTable.get() : nullptr;
  return table && key >= 0 && key <= 127 && table->ZoneCount == preset->Count() ? table : nullptr;
}

}  // namespace

int32_t TDSPSamplerInstr::PairsOfKey(const TSBPreset* preset, int32_t key) {
  const TPresetKeyTable* table = KeyTableFor(preset, key);
  if (!table) return -1;
  const auto k = static_cast<size_t>(key);
  return table->First[k + 1] - table->First[k];
}

template <class F>
void TDSPSamplerInstr::ForEachZonePairOfKey(TSBPreset* preset, int32_t key, F&& f) {
  // Only the pairs whose ranges hold the key, in the same order as below.
  const TPresetKeyTable* table = KeyTableFor(preset, key);
  if (!table) return ForEachZonePair(preset, nullptr, f);
  const auto k = static_cast<size_t>(key);
  // What the pairs after this one read is asked for while this one is set
  // up, a step of the chain at a time: the preset zone and the record two
  // pairs ahead, the instrument zone (through the preset zone asked for
  // before) one ahead. One pointer after another, their misses would come
  // one after another.
  auto askPreset = [&](size_t n) {
    const TPresetKeyTable::TPair pair = table->Pairs[n];
    if (const TSBPresetZone* pz = preset->Get(pair.PresetZone)) {
      __builtin_prefetch(&pz->Instrument);
      __builtin_prefetch(&pz->Generators.KeyLow);
      __builtin_prefetch(&pz->Generators.VelocityLow);
    }
    const char* r = reinterpret_cast<const char*>(&table->Records[pair.Record]);
    for (size_t b = 0; b < sizeof(TPresetKeyTable::TRecord); b += 64) __builtin_prefetch(r + b);
  };
  auto askInstrument = [&](size_t n) {
    const TPresetKeyTable::TPair pair = table->Pairs[n];
    const TSBPresetZone* pz = preset->Get(pair.PresetZone);
    if (!pz || !pz->Instrument) return;
    if (const TSBInstrumentZone* iz = pz->Instrument->Get(pair.InstrumentZone)) {
      __builtin_prefetch(&iz->Sample);
      __builtin_prefetch(&iz->Generators.KeyLow);
      __builtin_prefetch(&iz->Generators.VelocityLow);
    }
  };
  const size_t end = table->First[k + 1];
  for (size_t n = table->First[k]; n < std::min(end, table->First[k] + size_t{2}); ++n) askPreset(n);
  for (size_t n = table->First[k]; n < end; ++n) {
    if (n + 2 < end) askPreset(n + 2);
    if (n + 1 < end) askInstrument(n + 1);
    const TPresetKeyTable::TPair pair = table->Pairs[n];
    TSBPresetZone* pz = preset->Get(pair.PresetZone);
    if (!pz || !pz->Instrument) continue;
    TSBInstrumentZone* iz = pz->Instrument->Get(pair.InstrumentZone);
    if (iz && iz->Sample && !f(pz, iz, int{pair.InstrumentZone}, &table->Records[pair.Record])) return;
  }
}

template <class F>
void TDSPSamplerInstr::ForEachZonePair(TSBPreset* preset, TSBInstrument* instrument, F&& f) {
  // f(preset zone or null, instrument zone, its index) for every pair with a
  // sample, in zone order, until f answers false.
  if (preset) {
    for (int i = 0; i < preset->Count(); ++i) {
      TSBPresetZone* pz = preset->Get(i);
      if (!pz || !pz->Instrument) continue;
      for (int j = 0; j < pz->Instrument->Count(); ++j) {
        TSBInstrumentZone* iz = pz->Instrument->Get(j);
        if (iz && iz->Sample && !f(pz, iz, j, nullptr)) return;
      }
    }
  } else if (instrument) {
    for (int j = 0; j < instrument->Count(); ++j) {
      TSBInstrumentZone* iz = instrument->Get(j);
      if (iz && iz->Sample && !f(nullptr, iz, j, nullptr)) return;
    }
  }
}

void TDSPSamplerInstr::SelectProgram(int32_t bank, int32_t program) {
  if (!Engine) return;
  SelectedBank = bank;
  SelectedProgram = program;
  HasZones = false;
  ClearZones();
  CurrentPreset = nullptr;
  CurrentInstrument = nullptr;
  TSamplerBanks& banks = Engine->Banks;
  auto add = [&](TSBPresetZone*, TSBInstrumentZone*, int, const TPresetKeyTable::TRecord*) {
    HasZones = true;
    return false;
  };
  if (UsePresets) {
    TSBPreset* preset;
    if (BankId >= 0)
      preset = banks.FindPreset(BankId, bank, true, Percussion || bank >= 128, program);
    else if (ByPresetIndex)
      preset = banks.GetPresetByIndex(bank, program);
    else
      preset = banks.FindPresetByGlobalBank(bank, program, true, Percussion);
    if (!preset) return;
    CurrentPreset = preset;
    ForEachZonePair(preset, nullptr, add);
  } else {
    TSBInstrument* inst = banks.GetInstrumentByIndex(bank, program);
    if (!inst) return;
    CurrentInstrument = inst;
    ForEachZonePair(nullptr, inst, add);
  }
}

namespace {

// A sample of a bank loaded for one render is read when a note first plays
// it, there and then: an offline render has no audio deadline. A live audio
// thread never reads a file; the zone then stays silent.
void ReadSampleForNote(TSBSample& sample) {
  if (!OfflineRenderRunning()) return;
  TRealTimeAllocationPermit permit;
  LoadDeferredSample(sample);
}

}  // namespace

void TDSPSamplerInstr::StartNote() {
  ZARVO_REALTIME_SCOPE();
  ApplyPendingProgram();
  // A zone glide starts at the pitch the previous note ended on: the voice
  // taken over in a legato start, else this player's own last note.
  GlideStart = HaveLegatoPitch_ ? LegatoPitch_ : HavePitch_ ? Note : static_cast<double>(Key);
  HaveLegatoPitch_ = false;
  TDSPSamplerControl::StartNote();
  SoundingZones.clear();
  // Slots keep their place (the zones' pointers into them stay good) and are
  // taken in the order the zones sound, each with its own objects.
  // A preset zone's pair is combined for the note into the slot's own block
  // (by way of this one when note modulators then change it).
  TSBZoneGenerators combined;
  // The slots the note can take are asked for at once, the first two now
  // (most notes sound one or two zones), each further one when the slot
  // before it is taken.
  const bool byKey = UsePresets || !CurrentInstrument;
  const int32_t pairs = byKey ? PairsOfKey(CurrentPreset, Key) : SlotCount_;
  const int32_t reach = std::min(pairs < 0 ? SlotCount_ : pairs, SlotCount_);
  int32_t asked = std::min(reach, kNearSlots);
  for (int32_t i = 0; i < asked; ++i) PrefetchSlotStart(i);
  auto take = [&](TSBPresetZone* pz, TSBInstrumentZone* iz, int index, const TPresetKeyTable::TRecord* record) {
    const bool soundFont = iz->Instrument && iz->Instrument->Bank && iz->Instrument->Bank->SoundFontRules;
    const auto at = static_cast<int32_t>(SoundingZones.size());
    const TSBZoneGenerators* v = nullptr;
    if (pz) {
      TSBZoneGenerators& into = soundFont || at >= SlotCount_ ? combined : Slot(at).NoteValues;
      if (CombineForNote(*pz, index, Key, Velocity, record, into)) v = &into;
    } else {
      const auto& g = iz->Generators;
      if (Key >= g.KeyLow && Key <= g.KeyHigh && Velocity >= g.VelocityLow && Velocity <= g.VelocityHigh) v = &g;
    }
    if (!v) return true;
    if (at >= SlotCount_) return false;  // more layers than the banks were sized for: the rest stay silent
    if (at + 1 == asked && asked < reach) PrefetchSlotStart(asked++);
    if (iz->Sample && SampleDeferred(*iz->Sample)) ReadSampleForNote(*iz->Sample);
    TInstrXSampleData& c = Slot(at);
    c.PresetZone = pz;
    c.InstrumentZone = iz;
    c.Sample = iz->Sample;
    c.ZoneIndex = index;
    c.SoundFontRules = soundFont;
    c.NoteGain = 1.0f;
    c.Twinned = 0;
    c.Follows = false;
    if (c.SoundFontRules &&
        ApplyNoteModulators(*v, c.InstrumentZone->Modulators, c.PresetZone ? &c.PresetZone->Modulators : nullptr, Key,
                            Velocity, c.NoteValues, c.NoteGain))
      v = &c.NoteValues;
    else if (v == &combined)
      v = &(c.NoteValues = combined);
    c.Values = v;
    SetupZone(c, ZoneObjects(at), *v);
    // A fresh note's envelopes are set up once its zones are paired (a twin's never run).
    if (Playing) SetupEnvelopes(c, ZoneObjects(at), *v);
    // Where the note's first block reads, asked for now: a sample a note
    // starts seldom has its lines in the cache, and the reader would stall
    // on each in turn. Four lines a channel hold a 1-ms block's frames up to
    // about an octave and a half above the sample's rate.
    const int16_t* first = c.Sample->Values();
    if (first) {
      first += static_cast<ptrdiff_t>(c.Position) * c.Channels;
      const char* line = reinterpret_cast<const char*>(first);
      for (int k = 0; k < 4 * c.Channels; ++k) __builtin_prefetch(line + 64 * k);
    }
    if (SoundingZones.size() < static_cast<size_t>(kHotZones))
      Hot_[SoundingZones.size()] =
          THotZone{&c,
                   c.Kernel1[0],
                   v,
                   first,
                   {nullptr, nullptr},
                   c.Kernel1[0] ? static_cast<uint32_t>(FilterBytesOfType(c.Filter1[0]->FilterType)) : 0u,
                   false,
                   c.ModEnvOn()};
    SoundingZones.push_back(&c);
    return true;
  };
  if (byKey)
    ForEachZonePairOfKey(CurrentPreset, Key, take);
  else
    ForEachZonePair(nullptr, CurrentInstrument, take);
  // A note that continues a playing one keeps its zones' running state (LFO
  // phases among it), which two zones need not share: only fresh notes pair.
  if (!Playing) {
    PairTwins();
    for (TInstrXSampleData* z : SoundingZones)
      if (!z->Follows) SetupEnvelopes(*z, *z->Objects, *z->Values);
    StartZones();
  }
}

namespace {

bool SameFilterKind(const TDSPMultiFilter* a, const TDSPMultiFilter* b) {
  return a && b ? a->FilterType == b->FilterType : a == b;
}

// Two zones set up for a note run as one when everything their updates and
// renders compute is the same to the bit but the pan and the sample values
// read: the same generator values, sample rate, pitch, loop and length, and
// what the setup made of them. Their LFOs must start at the same phase and be
// of a wave without chance; shapers and distortion keep state of their own.
bool ZonesAreTwins(const TInstrXSampleData& a, const TInstrXSampleData& b) {
  if (!a.SoundFontRules || !b.SoundFontRules || !a.OwnValues() || !b.OwnValues()) return false;
  if (a.Channels != 1 || b.Channels != 1 || !a.Objects || !b.Objects || !a.Sample || !b.Sample) return false;
  if (!a.InstrumentZone || !b.InstrumentZone) return false;
  // The few values that differ most often first: most pairs end there,
  // before the blocks are compared.
  if (a.Frames != b.Frames || a.RootKey != b.RootKey || a.InsertMask != b.InsertMask ||
      a.Interpolation != b.Interpolation)
    return false;
  // The values that pick the sample, place its loop and bounds, and give its
  // root key and scale may differ: what the setup made of them is compared below.
  auto neutral = [](TSBZoneGenerators v) {
    v.Pan = 0.0f;
    v.ZoneSampleId = 0;
    v.KeyLow = v.KeyHigh = v.VelocityLow = v.VelocityHigh = 0;
    v.OwnLoopPoints = v.OwnLoopType = v.OwnSampleOffsets = v.OwnRootKey = v.OwnSampleScale = 0;
    v.ZoneLoopStart = v.ZoneLoopEnd = v.SampleStartOffset = v.SampleEndOffset = 0;
    v.ZoneLoopType = v.ZoneRootKey = 0;
    v.ZoneSampleScale = 0.0f;
    return v;
  };
  const TSBZoneGenerators va = neutral(a.NoteValues), vb = neutral(b.NoteValues);
  if (std::memcmp(&va, &vb, sizeof va) != 0) return false;
  if (a.Sample->SampleRate() != b.Sample->SampleRate() ||
      a.Sample->Header.PitchCorrection != b.Sample->Header.PitchCorrection)
    return false;
  const TSampleBounds& ba = a.Bounds;
  const TSampleBounds& bb = b.Bounds;
  if (a.Frames != b.Frames || ba.Start != bb.Start || ba.End != bb.End || ba.LoopStart != bb.LoopStart ||
      ba.LoopEnd != bb.LoopEnd || ba.LoopMode != bb.LoopMode)
    return false;
  if (std::bit_cast<uint32_t>(a.Position) != std::bit_cast<uint32_t>(b.Position) ||
      a.Reader.Position != b.Reader.Position || a.Reader.Direction != b.Reader.Direction ||
      a.Reader.Ended != b.Reader.Ended)
    return false;
  if (a.InsertMask != b.InsertMask || (a.InsertMask & ~(kInsertFilter1 | kInsertFilter2)) != 0 ||
      a.Simple != b.Simple || a.Interpolation != b.Interpolation || a.MonoRead != b.MonoRead)
    return false;
  for (int c = 0; c < 2; ++c)
    if (!SameFilterKind(a.Filter1[c], b.Filter1[c]) || !SameFilterKind(a.Filter2[c], b.Filter2[c]) ||
        (a.Kernel1[c] == nullptr) != (b.Kernel1[c] == nullptr) ||
        (a.Kernel2[c] == nullptr) != (b.Kernel2[c] == nullptr))
      return false;
  auto floats = [](const TInstrXSampleData& z) {
    return std::array<float, 17>{z.SampleGain,          z.NoteGain,           z.KeyAmplitude,
                                 z.RateRatio,           z.Transpose,          z.KeyScale,
                                 z.VelocityCutoffFactor, z.LfoFrequencyFactor, z.GlideRate,
                                 z.PitchRampRate,       z.ReleasePitchRate,   z.Filter1LfoAmount[0],
                                 z.Filter1LfoAmount[1], z.Filter1LfoAmount[2], z.Filter2LfoAmount[0],
                                 z.Filter2LfoAmount[1], z.Filter2LfoAmount[2]};
  };
  const auto fa = floats(a), fb = floats(b);
  if (std::memcmp(fa.data(), fb.data(), sizeof fa) != 0) return false;
  if (a.RootKey != b.RootKey || a.ModLfoDelay != b.ModLfoDelay ||
      std::bit_cast<uint64_t>(a.Filter1BaseNote) != std::bit_cast<uint64_t>(b.Filter1BaseNote))
    return false;
  const TSBZoneGenerators& v = a.NoteValues;
  const uint8_t on[3] = {v.Lfo1On, v.Lfo2On, v.Lfo3On};
  const uint8_t reset[3] = {v.Lfo1Reset, v.Lfo2Reset, v.Lfo3Reset};
  const uint8_t wave[3] = {v.Lfo1Wave, v.Lfo2Wave, v.Lfo3Wave};
  for (int k = 0; k < 3; ++k) {
    if ((a.Objects->Lfo[k] == nullptr) != (b.Objects->Lfo[k] == nullptr)) return false;
    if (on[k] && a.Objects->Lfo[k] && (!reset[k] || wave[k] != kWaveTriangle)) return false;
  }
  return true;
}

// Two filters of one kind whose block pass runs over two buffers at once.
bool OnePassBiquad(TDSPCustomFilter* a, TDSPCustomFilter* b) {
  if (!a || !b) return false;
  const std::type_info& type = typeid(*a);
  if (&type != &typeid(*b))
    return type == typeid(*b) && dynamic_cast<TCustomButterworthFilter*>(a) != nullptr;
  // One class: whether it is of the family is kept per class, so that a chord's
  // starts do not walk the class tree (comparing names) for every pair of twins.
  struct TKnown {
    const std::type_info* Type;
    bool Biquad;
  };
  thread_local std::array<TKnown, 8> known{};
  for (const TKnown& k : known)
    if (k.Type == &type) return k.Biquad;
  const bool biquad = dynamic_cast<TCustomButterworthFilter*>(a) != nullptr;
  for (TKnown& k : known)
    if (!k.Type) {
      k = {&type, biquad};
      break;
    }
  return biquad;
}

}  // namespace

void TDSPSamplerInstr::PairTwins() {
  for (size_t i = 0; i + 1 < SoundingZones.size(); ++i) {
    TInstrXSampleData& a = *SoundingZones[i];
    TInstrXSampleData& b = *SoundingZones[i + 1];
    if (!ZonesAreTwins(a, b)) continue;
    a.Twinned = kTwinned;
    if (OnePassBiquad(a.Kernel1[0], b.Kernel1[0])) a.Twinned |= kTwinFilter1Pass;
    if (OnePassBiquad(a.Kernel2[0], b.Kernel2[0])) a.Twinned |= kTwinFilter2Pass;
    b.Follows = true;
    ++i;
  }
}

// A note's zone set up in stages, in the order the values were always written.
namespace {

void SetUpZoneFilters(TInstrXSampleData& z, TZoneObject& o, const TSBZoneGenerators& v, const TVoiceParams& a,
                      int32_t channels) {
  const int override1 = FilterTypeOverride(a);
  const int type1 = override1 >= 1 ? override1 - 1 : v.Filter1Type;
  // A filter no zone switches on was not built: the pointers stay null.
  auto setUp = [](TDSPMultiFilter* m, float q, float bandwidth) -> TDSPCustomFilter* {
    if (!m) return nullptr;
    TDSPCustomFilter* f = m->GetFilter();
    if (f) {
      f->SetResonance(q);
      f->SetBandwidth(bandwidth);
    }
    m->ClearBuffers();
    return f;
  };
  // A mono zone runs its left filters only: the right ones are not set up
  // (a stereo note sets them up before it reads them).
  for (int c = 0; c < 2; ++c) {
    z.Filter1[c] = o.Filter1For(type1, c);
    z.Filter2[c] = o.Filter2For(v.Filter2Type, c);
    z.Kernel1[c] = c < channels ? setUp(z.Filter1[c], v.Filter1Q, v.Filter1Bandwidth) : nullptr;
    z.Kernel2[c] = c < channels ? setUp(z.Filter2[c], v.Filter2Q, v.Filter2Bandwidth) : nullptr;
  }
}

void SetUpZoneLfos(TInstrXSampleData& z, TZoneObject& o, const TSBZoneGenerators& v, const TVoiceParams& a) {
  const float a21 = a.ModLfoDelayFactor, a22 = a.ModLfoFrequencyFactor;
  const double d = v.Lfo1Delay;
  const double delay = a21 == 1.0f ? d : std::min(std::max(d, 1.0) * a21, 1024000.0);
  z.ModLfoDelay = static_cast<int32_t>(std::nearbyint(std::isfinite(delay) ? std::clamp(delay, 0.0, 1e9) : 0.0));
  z.LfoFrequencyFactor = a22;
  const float rates[3] = {v.Lfo1Rate, v.Lfo2Rate, v.Lfo3Rate};
  const float amounts[3] = {v.Lfo1Amount, v.Lfo2Amount, v.Lfo3Amount};
  const uint8_t waves[3] = {v.Lfo1Wave, v.Lfo2Wave, v.Lfo3Wave};
  for (int k = 0; k < 3; ++k) {
    TDSPOscillator* lfo = o.Lfo[k];
    if (!lfo) continue;
    double hz = NoteToFreq(rates[k]);
    if (k == 0) hz = std::clamp(hz * a22, 0.001, 100.0);
    if (!std::isfinite(hz)) hz = 1.0;
    if (lfo->WaveNumber() != waves[k]) lfo->SetWave(waves[k]);
    lfo->SetFrequency(hz * 10.0);
    lfo->SetAmplitude(amounts[k]);
  }
}

void SetUpZoneInserts(TZoneObject& o, const TSBZoneGenerators& v) {
  for (int c = 0; c < 2; ++c) {
    if (TDSPDistortion1* dist = o.Distortion[c].get()) {
      dist->SetGain(v.DistAmount);
      dist->SetPositiveThreshold(v.DistPosThreshold);
      dist->SetNegativeThreshold(v.DistNegThreshold);
      dist->SetPositiveClamp(v.DistPosClamp);
      dist->SetNegativeClamp(v.DistNegClamp);
    }
    if (v.Shape1On && o.Shaper1[c]) {
      o.Shaper1[c]->SetShape(v.Shape1Amount);
      o.Shaper1[c]->SetType(v.Shape1Type);
    }
    if (v.Shape2On && o.Shaper2[c]) {
      o.Shaper2[c]->SetType(v.Shape2Type);
      o.Shaper2[c]->SetShape(v.Shape2Amount);
    }
  }
}

void SetUpZoneModulation(TInstrXSampleData& z, const TSBZoneGenerators& v, int32_t velocity) {
  const float f1 = v.Filter1ModMode ? 100.0f : 1.0f, f2 = v.Filter2ModMode ? 100.0f : 1.0f;
  z.Filter1LfoAmount[0] = f1 * v.Filter1Lfo1ToCutoff;
  z.Filter1LfoAmount[1] = f1 * v.Filter1Lfo2ToCutoff;
  z.Filter1LfoAmount[2] = f1 * v.Filter1Lfo3ToCutoff;
  z.Filter2LfoAmount[0] = f2 * v.Filter2Lfo1ToCutoff;
  z.Filter2LfoAmount[1] = f2 * v.Filter2Lfo2ToCutoff;
  z.Filter2LfoAmount[2] = f2 * v.Filter2Lfo3ToCutoff;
  // Velocity to cutoff: 2^(cents / 1200) / 6.875.
  // SoundFonts leave the cutoff to their own generators, as sound modules play them.
  double cents = z.SoundFontRules ? 0.0 : (velocity - 64) * 0.015625 * 2000.0;
  if (cents > 0) cents *= 0.125;
  z.VelocityCutoffFactor = static_cast<float>(std::exp2(cents / 1200.0) / 6.875);
}

// Loop and bounds, clamped to the data.
void SetUpZoneBounds(TInstrXSampleData& z, const TSBZoneGenerators& v, const TSBSample& sample, int32_t channels,
                     double contextRate) {
  z.Channels = channels;
  const int32_t frames = ReadableFrames(sample, channels);
  z.Frames = frames;
  TSampleBounds b;
  b.LoopMode = v.OwnLoopType ? v.ZoneLoopType : sample.Header.LoopType;
  z.ReleasePitchRate = static_cast<float>(SafeReciprocal(v.PitchReleaseLength));
  z.RootKey = v.OwnRootKey ? v.ZoneRootKey : sample.Header.RootKey;
  const double outRate = contextRate > 0 ? contextRate : 44100.0;
  z.RateRatio = static_cast<float>(sample.SampleRate() * (1.0 / outRate));
  b.Start = 0;
  b.End = frames;
  if (v.OwnSampleOffsets) {
    b.Start = v.SampleStartOffset;
    b.End = static_cast<int32_t>(std::clamp<int64_t>(int64_t(frames) - v.SampleEndOffset, INT32_MIN, INT32_MAX));
  }
  if (b.LoopMode != lmNone) {
    b.LoopStart = v.OwnLoopPoints ? v.ZoneLoopStart : static_cast<int32_t>(std::min<uint32_t>(sample.Header.LoopStart, INT32_MAX));
    b.LoopEnd = v.OwnLoopPoints ? v.ZoneLoopEnd : static_cast<int32_t>(std::min<uint32_t>(sample.Header.LoopEnd, INT32_MAX));
    if (b.LoopEnd >= frames) b.LoopEnd = frames;
  }
  z.Bounds = PrepareBounds(b, frames);
}

// A reader chosen by features and quality, then the inserts.
void ChooseZoneKernel(TInstrXSampleData& z, TZoneObject& o, const TSBZoneGenerators& v, int32_t channels,
                      int32_t q) {
  uint8_t mask = 0;
  if (v.Filter1On) mask |= kInsertFilter1;
  // An insert the banks' scan did not find was not built: it passes the signal.
  if (v.Shape1On && o.Shaper1[0]) mask |= kInsertShaper1;
  if (v.DistOn && o.Distortion[0]) mask |= kInsertDistortion;
  if (v.Filter2On) mask |= kInsertFilter2;
  if (v.Shape2On && o.Shaper2[0]) mask |= kInsertShaper2;
  z.InsertMask = mask;
  z.Simple = ZoneFitsSimpleUpdate(v, channels);
  const bool mono = channels == 1;
  const int32_t mode = z.Bounds.LoopMode;
  TInterpolation kind = TInterpolation::Linear;
  if (mono && !v.Env2On && mode == lmLoop && (mask == 0 || mask == kInsertFilter1)) {
    if (q >= sqPoint3) kind = TInterpolation::CatmullRom;
  } else if (mono && v.Env2On && z.Simple && mode == lmNone) {
    kind = q == sqPoint6 ? TInterpolation::Osculating6 : q >= sqPoint3 ? TInterpolation::CatmullRom : kind;
  } else if (mono && v.Env2On && z.Simple && mode == lmLoop) {
    static constexpr TInterpolation kLoop[7] = {TInterpolation::Linear,     TInterpolation::Linear,
                                                TInterpolation::Linear,     TInterpolation::Hermite4,
                                                TInterpolation::CatmullRom, TInterpolation::Osculating4,
                                                TInterpolation::Osculating6};
    kind = kLoop[q];
  }
  z.Interpolation = kind;
  z.MonoRead = SelectMonoReader(kind, mode);
  z.StereoRead = SelectStereoReader(kind, mode);
}

}  // namespace

void TDSPSamplerInstr::SetupZone(TInstrXSampleData& z, TZoneObject& o, const TSBZoneGenerators& v) {
  const TVoiceParams& a = *AdjustRecord;
  const TSBSample& sample = *z.Sample;
  z.Objects = &o;
  z.Steady = false;
  z.BlockValues = TZoneBlockValues::From(v);
  z.OwnEnv2On = v.Env2On;
  const int32_t channels = SampleChannels(sample);
  SetUpZoneFilters(z, o, v, a, channels);
  SetUpZoneLfos(z, o, v, a);
  // Pitch constants.
  z.GlideRate = static_cast<float>(SafeReciprocal(v.GlideLength));
  z.KeyScale = v.ScaleTuning * 0.01f;
  z.PitchRampRate = static_cast<float>(SafeReciprocal(v.PitchAttackLength));
  z.Transpose = v.CoarseTune + v.FineTune + sample.Header.PitchCorrection * 0.01f;
  SetUpZoneInserts(o, v);
  SetUpZoneModulation(z, v, Velocity);
  SetUpZoneBounds(z, v, sample, channels, Context->SampleRate);
  ChooseZoneKernel(z, o, v, channels, EffectiveQuality(Quality));
  // Gains.
  z.SampleGain = v.OwnSampleScale ? v.ZoneSampleScale : sample.Header.Scale;
  z.KeyAmplitude = (KeyOffset * 0.01666666753590107f) * v.KeyToVolume + 1.0f;
  // Start position.
  const float a20 = a.SampleStart;
  double start = z.Bounds.Start;
  if (a20 > 0.0f)
    start = std::clamp(z.Bounds.Start + a20 * static_cast<double>(z.Bounds.LoopEnd - z.Bounds.Start), 0.0,
                       static_cast<double>(z.Bounds.LoopEnd));
  z.Filter1Cutoff = z.Filter1Resonance = z.Filter2Cutoff = -1.0;
  z.LastPitch = -1e300;
  z.LastFilterNote = -1e300;
  z.Filter1BaseNote = FilterBaseNote(v.Filter1Cutoff, z.VelocityCutoffFactor);
  z.Reader = TReaderState{start, 1, false};
  z.Position = static_cast<float>(start);
  z.ZoneState = 0;
}

void TDSPSamplerInstr::SetupEnvelopes(TInstrXSampleData& z, TZoneObject& o, const TSBZoneGenerators& v) {
  const TVoiceParams& a = *AdjustRecord;
  TEnvStages& ve = o.VolumeEnv;
  const TDbVolumeEnvelope db = SoundFontVolumeEnvelope(v.Env1Decay, v.Env1Release, v.Env1Sustain);
  TEnvStages& me = o.ModEnv;
  const bool modOn = !IgnoreEnvelopes && v.Env2On;
  auto times = [](TEnvStages& e, int32_t delay, int32_t attack, int32_t hold, int32_t decay, int32_t s4, int32_t s5,
                  int32_t s6, int32_t s7, int32_t release) {
    const int32_t t[10] = {delay, attack, hold, decay, s4, s5, s6, s7, 0, release};
    for (int i = 0; i < 10; ++i) {
      if (i == kEnvSustainStage) continue;
      SetStageLength(e.Stage(i), t[i]);
      e.Stage(i).SetTimeScale(1.0f);
    }
  };
  const bool timeScaling = !IgnoreEnvelopes && EnvelopeTimeScaling(v);
  if (IgnoreEnvelopes) {
    times(ve, 0, 1, 0, 1, 0, 0, 0, 0, 1024000);
    ve.SetLevelScale(1.0f);
    times(me, 0, me.Stage(1).Length, 0, me.Stage(3).Length, 0, 0, 0, 0, me.Stage(9).Length);
    o.TimesKnown[0] = o.TimesKnown[1] = false;
  } else {
    // Each stage's length and time scale (1 unless scaled), set where they
    // differ from what the stage holds; the release stage always (a release
    // scales it anew).
    struct TPlan {
      int32_t Length[10];
      double Scale[10];
      bool Scaled[10];
    };
    auto lengths = [](TPlan& p, std::initializer_list<int32_t> t) {
      int i = 0;
      for (int32_t ms : t) {
        p.Length[i] = std::clamp(ms, 0, kLongestStageMs);
        p.Scaled[i++] = false;
      }
    };
    TPlan pv, pm;
    lengths(pv, {v.Env1Delay, v.Env1Attack, v.Env1Hold, z.SoundFontRules ? db.DecayMs : v.Env1Decay, v.Env1Hold2,
                 v.Env1Attack2, v.Env1Decay2, v.Env1Hold3, 0, z.SoundFontRules ? db.ReleaseMs : v.Env1Release});
    lengths(pm, {v.Env2Delay, v.Env2Attack, v.Env2Hold, v.Env2Decay, v.Env2Hold2, v.Env2Attack2, v.Env2Decay2,
                 v.Env2Hold3, 0, v.Env2Release});
    if (timeScaling) {
      // Time scaling by velocity, key and the card's adjustments.
      const float s = *VelocityScale;
      const float k = static_cast<float>(KeyOffset);
      auto scale = [](TPlan& p, int i, double by) {
        p.Scale[i] = by;
        p.Scaled[i] = true;
      };
      scale(pv, 0, s);
      scale(pv, 1, s * a.AttackFactor);
      scale(pv, 2, CurveValue(k, v.KeyToEnv1Hold));
      scale(pv, 3, CurveValue(k, v.KeyToEnv1Decay) * a.DecayFactor * s);
      for (int i = 4; i <= 7; ++i) scale(pv, i, s);
      scale(pv, 9, s * a.ReleaseFactor);
      scale(pm, 1, a.ModEnvAttackFactor);
      scale(pm, 2, CurveValue(k, v.KeyToEnv2Hold));
      scale(pm, 3, CurveValue(k, v.KeyToEnv2Decay) * a.ModEnvDecayFactor);
      scale(pm, 9, a.ModEnvReleaseFactor);
    }
    auto apply = [&o](TEnvStages& e, int which, const TPlan& p, bool sustainOn) {
      TZoneObject::TStageTimes& known = o.Times[which];
      const bool kept = o.TimesKnown[which];
      for (int i = 0; i < 10; ++i) {
        if (i == kEnvSustainStage) continue;
        const float scale = p.Scaled[i] ? ScaledTime(p.Length[i], p.Scale[i]) : 1.0f;
        if (i < TZoneObject::kKeptStages && kept && known.Length[i] == p.Length[i] && known.Scale[i] == scale)
          continue;
        TEnvStage& stage = e.Stage(i);
        stage.SetLength(p.Length[i]);
        stage.SetTimeScale(1.0f);
        if (p.Scaled[i]) stage.SetTimeScale(scale);
        if (i < TZoneObject::kKeptStages) {
          known.Length[i] = stage.Length;
          known.Scale[i] = stage.TimeScale;
        }
      }
      if (!kept || o.SustainOn[which] != sustainOn) {
        e.Stage(kEnvSustainStage).SetEnabled(sustainOn);
        o.SustainOn[which] = sustainOn;
      }
      o.TimesKnown[which] = true;
    };
    apply(ve, 0, pv, v.Env1SustainOn != 0);
    apply(me, 1, pm, v.Env2SustainOn != 0);
  }
  const float sustain = z.SoundFontRules ? db.Sustain : v.Env1Sustain;
  // The card's sustain offsets belong to the zone's time scaling too.
  const float volumeOffset = timeScaling ? a.SustainOffset : 0.0f;
  const float modOffset = timeScaling ? a.ModEnvSustainOffset : 0.0f;
  ve.SetLevelScale(IgnoreEnvelopes ? 1.0f : std::clamp(sustain + volumeOffset, 0.0f, 1.0f));
  me.SetLevelScale(std::clamp(v.Env2Sustain + modOffset, 0.0f, 1.0f));
  // A SoundFont's volume envelope falls in dB; its modulation envelope is linear.
  ve.SetStageMode(z.SoundFontRules ? 1 : v.Env1DbLog ? v.Env1LogAmount : 0);
  me.SetStageMode(z.SoundFontRules ? 0 : v.Env2DbLog ? v.Env2LogAmount : 1);
  ve.Recalculate();
  me.Recalculate();
  // Legato: the envelopes continue where the chain's first note would be.
  if (Playing && BlocksAlive >= 1) {
    const int32_t ms = static_cast<int32_t>(BlocksAlive * Context->MsPerBlock);
    ve.Trigger();
    ve.SetPosition(ms);
    ve.State = TEnvStages::esRunning;
    if (modOn) {
      me.Trigger();
      me.SetPosition(ms);
      me.State = TEnvStages::esRunning;
    }
  }
  if (IgnoreEnvelopes) {
    ve.SetFullOn();
    ve.State = TEnvStages::esRunning;
    me.SetFullOn();
  }
}

void TDSPSamplerInstr::StartZones() {
  Playing = true;
  if (!HasZones) return;
  for (TInstrXSampleData* z : SoundingZones) {
    TZoneObject& o = *z->Objects;
    const TSBZoneGenerators& v = *z->Values;
    z->ZoneState = 0;
    z->Steady = false;
    z->Reader.Direction = 1;
    // A twin's envelopes were not set up: they do not run, its zone's serve both.
    if (!IgnoreEnvelopes && !z->Follows) {
      o.VolumeEnv.Trigger();
      if (v.Env2On)
        o.ModEnv.Trigger();
      else
        o.ModEnv.Idle();
    }
    const uint8_t sync[3] = {v.Lfo1Reset, v.Lfo2Reset, v.Lfo3Reset};
    for (int k = 0; k < 3; ++k)
      if (sync[k] && o.Lfo[k]) o.Lfo[k]->ResetPhase();
  }
}

void TDSPSamplerInstr::ReleaseZones() {
  const TVoiceParams& a = *AdjustRecord;
  const bool scale = !IgnoreEnvelopes && ParamValue(kReleaseScalingParam) >= 0.5;
  for (TInstrXSampleData* z : SoundingZones) {
    // A twin's envelopes do not run; it takes its zone's state.
    if (z->ZoneState != 0 || z->Follows) continue;
    z->ZoneState = 1;
    TZoneObject& o = *z->Objects;
    const bool modOn = z->Values && z->Values->Env2On && !IgnoreEnvelopes;
    if (scale && z->Values && EnvelopeTimeScaling(*z->Values)) {
      const int32_t ms = z->Values->Env1Release;
      double t = ms > 0 ? 1000.0 / ms : 500.0;
      t += 1.0;
      const float s = *VelocityScale;
      ScaleStage(o.VolumeEnv.Stage(kEnvReleaseStage), static_cast<float>(s * a.ReleaseFactor * t));
      o.VolumeEnv.Recalculate();
      ScaleStage(o.ModEnv.Stage(kEnvReleaseStage), static_cast<float>(s * a.ModEnvReleaseFactor * t));
      o.ModEnv.Recalculate();
    }
    if (z->SoundFontRules && !IgnoreEnvelopes) {
      // The fall runs at the file's dB rate: from a lower level it ends sooner.
      TEnvStage& r = o.VolumeEnv.Stage(kEnvReleaseStage);
      ScaleStage(r, r.TimeScale * std::clamp(o.VolumeEnv.LinearLevel, 0.0, 1.0));
      o.VolumeEnv.Recalculate();
    }
    o.VolumeEnv.Release();
    if (modOn) o.ModEnv.Release();
  }
  ReleaseHandled = true;
  BlocksReleased = 0;
}
