/*
 * Computes the parameter block a voice plays from a preset zone and an instrument zone, and bends
 * such a block by SoundFont modulators for one note. CombineForNote tests key and velocity, then
 * copies a prebuilt record that still matches or runs CombineGenerators, which starts from the
 * instrument's block and changes only what the preset sets. Fields are reached by byte offset, so
 * a few helpers driven by tables cover most of them. ApplyNoteModulators sums all contributions
 * per destination first and converts units once at the end.
 */
#include "sampler/ZoneEval.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/NumberHelpers.h"
#include "dsp/DSPCurves.h"
#include "sampler/SoundFont2.h"

namespace {

// Just over 17 minutes. Times that get scaled here end between 1 ms and this.
constexpr double kMaxTimeMs = 1024000.0;

template <class T>
T Get(const TSBZoneGenerators& g, size_t offset) {
  // T has to be the field's real type: the bytes are copied as they stand, so a float field read
  // as int32_t would give its bit pattern, not its value.
  T v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&g) + offset, sizeof v);
  return v;
}

template <class T>
void Put(TSBZoneGenerators& g, size_t offset, T v) {
  std::memcpy(reinterpret_cast<uint8_t*>(&g) + offset, &v, sizeof v);
}

// A field is set when its bytes differ from the not-set block; a NaN float always differs.
bool IsSet(const TSBZoneGenerators& p, size_t offset, size_t size) {
  const TSBZoneGenerators& c = NotSetGenerators();
  return std::memcmp(reinterpret_cast<const uint8_t*>(&p) + offset, reinterpret_cast<const uint8_t*>(&c) + offset,
                     size) != 0;
}

// Compares as numbers, so 0 and -0 count as equal, which a comparison of bytes would tell apart. A
// NaN counts as set.
bool FloatSet(const TSBZoneGenerators& p, size_t offset) {
  float a = Get<float>(p, offset);
  float c = Get<float>(NotSetGenerators(), offset);
  return std::isnan(a) || a != c;
}

// A field the preset leaves unset keeps the instrument's value, even one outside the limits. A set
// Pan of 0.75 on an instrument's 0.5 gives 1.25 and is stored as 1.
void AddClamp(const TSBZoneGenerators& p, TSBZoneGenerators& r, size_t offset, float lo, float hi) {
  if (!FloatSet(p, offset)) return;
  float v = Get<float>(p, offset) + Get<float>(r, offset);
  // NaN fails both comparisons: it ends at the low bound.
  v = v >= lo ? (v <= hi ? v : hi) : lo;
  Put(r, offset, v);
}

// Written with >= so that a NaN, which fails the test, comes out as 1.
double ClampTime(double v) { return v >= 1 ? (v <= kMaxTimeMs ? v : kMaxTimeMs) : 1; }

void ScaleTimeInt(const TSBZoneGenerators& p, TSBZoneGenerators& r, size_t offset) {
  if (!IsSet(p, offset, 4)) return;
  // The preset's value is a factor in thousandths: 1500 on 200 ms gives 300 ms. Multiplying by
  // 0.001 first makes the product a double, so two large integers cannot overflow, and the clamp
  // before rounding keeps the result well inside an int32_t.
  double v = ClampTime(Get<int32_t>(p, offset) * 0.001 * Get<int32_t>(r, offset));
  Put(r, offset, static_cast<int32_t>(ClampTime(RoundToInt(v))));
}

// For float fields that hold whole milliseconds: the same scaling, rounded, but stored back as a
// float.
void ScaleTimeFloatAsInt(const TSBZoneGenerators& p, TSBZoneGenerators& r, size_t offset) {
  if (!FloatSet(p, offset)) return;
  double v = ClampTime(Get<float>(p, offset) * 0.001 * Get<float>(r, offset));
  Put(r, offset, static_cast<float>(ClampTime(RoundToInt(v))));
}

void ScaleTimeFloat(const TSBZoneGenerators& p, TSBZoneGenerators& r, size_t offset) {
  if (!FloatSet(p, offset)) return;
  Put(r, offset, static_cast<float>(ClampTime(Get<float>(p, offset) * 0.001 * Get<float>(r, offset))));
}

void Cutoff(const TSBZoneGenerators& p, TSBZoneGenerators& r, size_t offset) {
  if (!FloatSet(p, offset)) return;
  // The preset's value is in cents, 1200 to the octave: 1200 on a 1000 Hz cutoff gives 2000 Hz.
  // The result is held to 20..20000, and a NaN ends at 20.
  double v = Get<float>(r, offset) * std::pow(2.0, Get<float>(p, offset) / 1200.0);
  v = v >= 20 ? (v <= 20000 ? v : 20000) : 20;
  Put(r, offset, static_cast<float>(v));
}

void Rate(const TSBZoneGenerators& p, TSBZoneGenerators& r, size_t offset) {
  if (!FloatSet(p, offset)) return;
  // The rate is stored as a note number while its limits are frequencies, so it is converted,
  // scaled, clamped and converted back. A preset value of 12 doubles the frequency.
  double f = NoteToFreqSingle(Get<float>(r, offset)) * std::pow(2.0, Get<float>(p, offset) / 12.0);
  f = f >= 0.001 ? (f <= 100 ? f : 100) : 0.001;
  Put(r, offset, FreqToNoteSingle(static_cast<float>(f)));
}

// Cuts the instrument's range down to the preset's, where 255 marks an open end. An instrument's
// 36..60 with a preset's 48..255 gives 48..60. With 72..96 nothing overlaps and both ends become
// 255, a range no key or velocity up to 127 falls into.
void Range(uint8_t pLow, uint8_t pHigh, uint8_t& rLow, uint8_t& rHigh) {
  bool lowSet = pLow != 255, highSet = pHigh != 255;
  if (!lowSet && !highSet) return;
  int lo = lowSet ? pLow : 0;
  int hi = highSet ? pHigh : 127;
  if (rLow > hi || rHigh < lo) {
    rLow = rHigh = 255;
  } else {
    rLow = static_cast<uint8_t>(std::max<int>(rLow, lo));
    rHigh = static_cast<uint8_t>(std::min<int>(rHigh, hi));
  }
}

#define OFS(f) offsetof(TSBZoneGenerators, f)

// One field that is combined by adding, with the limits its sum is held to.
struct TAddRow {
  size_t Offset;
  float Lo, Hi;
};
// Only float fields belong here, since AddClamp reads and writes each one as a float. CoarseTune
// is a single byte and is therefore added separately in CombineGenerators. Filter1Q stops just
// short of 1, the same limit ApplyNoteModulators uses.
constexpr TAddRow kAddRows[] = {
    {OFS(Lfo1ToVolume), -1, 1},        {OFS(Lfo2ToVolume), -1, 1},        {OFS(Lfo3ToVolume), -1, 1},
    {OFS(Pan), 0, 1},                  {OFS(Lfo1ToPan), -1, 1},           {OFS(Lfo2ToPan), -1, 1},
    {OFS(Lfo3ToPan), -1, 1},           {OFS(Lfo1ToPitch), -120, 120},     {OFS(Lfo2ToPitch), -120, 120},
    {OFS(Lfo3ToPitch), -120, 120},     {OFS(FineTune), -1, 1},            {OFS(Env1Sustain), 0, 1},
    {OFS(Env2Sustain), 0, 1},          {OFS(Filter1Q), 0, 0.999f},        {OFS(Filter2Q), 0, 1},
    {OFS(Filter1Bandwidth), 0, 1},     {OFS(Filter2Bandwidth), 0, 1},     {OFS(Filter1Lfo1ToCutoff), -120, 120},
    {OFS(Filter1Lfo2ToCutoff), -120, 120}, {OFS(Filter1Lfo3ToCutoff), -120, 120},
    {OFS(Filter1Env1ToCutoff), -120, 120}, {OFS(Filter1Env2ToCutoff), -120, 120},
    {OFS(Filter2Lfo1ToCutoff), -120, 120}, {OFS(Filter2Lfo2ToCutoff), -120, 120},
    {OFS(Filter2Lfo3ToCutoff), -120, 120}, {OFS(Filter2Env1ToCutoff), -120, 120},
    {OFS(Filter2Env2ToCutoff), -120, 120}, {OFS(Lfo1Amount), -10, 10}, {OFS(Lfo2Amount), -10, 10},
    {OFS(Lfo3Amount), -10, 10},        {OFS(Lfo1Env1ToAmount), -1, 1},    {OFS(Lfo1Env2ToAmount), -1, 1},
    {OFS(Lfo2Env1ToAmount), -1, 1},    {OFS(Lfo2Env2ToAmount), -1, 1},    {OFS(Lfo3Env1ToAmount), -1, 1},
    {OFS(Lfo3Env2ToAmount), -1, 1},    {OFS(DistPosClamp), -3, 3},        {OFS(DistNegClamp), -3, 3},
    {OFS(DistPosThreshold), -3, 3},    {OFS(DistNegThreshold), -3, 3},    {OFS(DistAmount), 0, 1},
    {OFS(Shape1Amount), 0, 1},         {OFS(Shape2Amount), 0, 1},         {OFS(PitchAttackStart), -120, 120},
    {OFS(PitchAttackEnd), -120, 120},  {OFS(PitchReleaseEnd), -120, 120}, {OFS(Env2ToVolume), 0, 2},
    {OFS(KeyToFilter1Cutoff), -120, 120}, {OFS(KeyToFilter2Cutoff), -120, 120},
    {OFS(KeyToEnv1Hold), -120, 120},   {OFS(KeyToEnv1Decay), -120, 120},  {OFS(KeyToEnv2Hold), -120, 120},
    {OFS(KeyToEnv2Decay), -120, 120},  {OFS(ChorusSend), -1, 1},          {OFS(ReverbSend), -1, 1},
    {OFS(Env1ToPitch), -120, 120},     {OFS(Env2ToPitch), -120, 120},
};

// These have to be int32_t fields: ScaleTimeInt copies four bytes as an integer. Times kept as
// floats go into one of the next two tables, by whether they are rounded.
constexpr size_t kIntTimes[] = {
    OFS(Env1Attack), OFS(Env1Decay), OFS(Env1Hold2), OFS(Env1Attack2), OFS(Env1Decay2), OFS(Env1Hold3),
    OFS(Env1Release), OFS(Env2Attack), OFS(Env2Decay), OFS(Env2Hold2), OFS(Env2Attack2), OFS(Env2Decay2),
    OFS(Env2Hold3), OFS(Env2Release), OFS(Env1Delay), OFS(Env2Delay), OFS(Env1Hold), OFS(Env2Hold),
};
constexpr size_t kFloatTimesRounded[] = {OFS(PitchAttackLength), OFS(PitchReleaseLength), OFS(GlideLength)};
constexpr size_t kFloatTimes[] = {OFS(Lfo1Delay), OFS(Lfo2Delay), OFS(Lfo3Delay)};
constexpr size_t kCutoffs[] = {OFS(Filter1Cutoff), OFS(Filter2Cutoff)};
constexpr size_t kRates[] = {OFS(Lfo1Rate), OFS(Lfo2Rate), OFS(Lfo3Rate)};

}  // namespace

// The value is thrown away. What counts is that the curve has been used once before a note start
// needs it.
void PrepareZoneEvaluation() { (void)ApplyCurve1(0.5); }

void CombineGenerators(const TSBZoneGenerators& p, const TSBZoneGenerators& instrument, bool doubleVolume,
                       TSBZoneGenerators& r) {
  // r must not be the preset's block: this assignment would overwrite the values still to be read
  // from p.
  r = instrument;
  if (FloatSet(p, OFS(Volume))) {
    // The preset's volume shifts the position along the curve, not the level itself, so the level
    // is turned into a position, moved and turned back. A level above 1 is cut to 1 first, but
    // only when the preset sets a volume.
    double v = r.Volume;
    v = v >= 0 ? (v <= 1 ? v : 1) : 0;
    v = InverseCurve1(v) + p.Volume;
    v = v >= 0 ? (v <= 1 ? v : 1) : 0;
    r.Volume = static_cast<float>(ApplyCurve1(v));
  }
  for (const auto& row : kAddRows) AddClamp(p, r, row.Offset, row.Lo, row.Hi);
  for (size_t o : kIntTimes) ScaleTimeInt(p, r, o);
  for (size_t o : kFloatTimesRounded) ScaleTimeFloatAsInt(p, r, o);
  for (size_t o : kFloatTimes) ScaleTimeFloat(p, r, o);
  for (size_t o : kCutoffs) Cutoff(p, r, o);
  for (size_t o : kRates) Rate(p, r, o);
  uint8_t kl = r.KeyLow, kh = r.KeyHigh, vl = r.VelocityLow, vh = r.VelocityHigh;
  Range(p.KeyLow, p.KeyHigh, kl, kh);
  Range(p.VelocityLow, p.VelocityHigh, vl, vh);
  r.KeyLow = kl;
  r.KeyHigh = kh;
  r.VelocityLow = vl;
  r.VelocityHigh = vh;
  // The sum is made in int and clamped before it is narrowed: 100 + 100 is 200, which does not fit
  // an int8_t, and ends at 120.
  if (IsSet(p, OFS(CoarseTune), 1)) r.CoarseTune = static_cast<int8_t>(std::clamp(p.CoarseTune + r.CoarseTune, -120, 120));
  // Done last, after the clamp to 1, so a doubled volume can reach 2.
  if (doubleVolume) r.Volume = r.Volume * 2;
}

// Compares contents, so an edit of either block after the record was made turns the record down
// and the pair is combined afresh. The flag takes part because the doubling is already inside
// Combined.
bool TPresetKeyTable::TRecord::Holds(const TSBZoneGenerators& preset, const TSBZoneGenerators& instrument,
                                     bool doubleVolume) const {
  return DoubleVolume == doubleVolume && std::memcmp(Preset, &preset, sizeof preset) == 0 &&
         std::memcmp(Instrument, &instrument, sizeof instrument) == 0;
}

TPresetKeyTable::TRecord MakePairRecord(const TSBZoneGenerators& preset, const TSBZoneGenerators& instrument,
                                        bool doubleVolume) {
  // The record keeps pointers to both blocks, so they must outlive it. They have to be copies:
  // with the live blocks Holds would compare them with themselves and miss every edit.
  TPresetKeyTable::TRecord r{{}, &preset, &instrument, doubleVolume};
  CombineGenerators(preset, instrument, doubleVolume, r.Combined);
  return r;
}

bool CombineForNote(const TSBPresetZone& zone, int index, int key, int velocity, TSBZoneGenerators& out) {
  return CombineForNote(zone, index, key, velocity, nullptr, out);
}

bool CombineForNote(const TSBPresetZone& zone, int index, int key, int velocity,
                    const TPresetKeyTable::TRecord* record, TSBZoneGenerators& out) {
  uint8_t kl = zone.Generators.KeyLow, kh = zone.Generators.KeyHigh;
  uint8_t vl = zone.Generators.VelocityLow, vh = zone.Generators.VelocityHigh;
  // An end of 255 is open: 255..59 in the preset zone accepts keys 0 to 59.
  if (key < (kl == 255 ? 0 : kl) || key > (kh == 255 ? 127 : kh)) return false;
  if (velocity < (vl == 255 ? 0 : vl) || velocity > (vh == 255 ? 127 : vh)) return false;
  const TSBInstrument* ins = zone.Instrument;
  if (!ins || index < 0 || index >= ins->Count()) return false;
  const TSBInstrumentZone* z = ins->Get(index);
  if (!z) return false;
  // The combined ranges lie inside the zone's own: most zones of a kit end here.
  const TSBZoneGenerators& g = z->Generators;
  // Here 255 has no such meaning: an instrument zone with a KeyLow of 255 takes no key.
  if (key < g.KeyLow || key > g.KeyHigh || velocity < g.VelocityLow || velocity > g.VelocityHigh) return false;
  const bool doubleVolume = ins->Bank && ins->Bank->DoubleVolume;
  if (record && record->Holds(zone.Generators, g, doubleVolume))
    out = record->Combined;
  else
    CombineGenerators(zone.Generators, g, doubleVolume, out);
  return key >= out.KeyLow && key <= out.KeyHigh && velocity >= out.VelocityLow && velocity <= out.VelocityHigh;
}

// ---- SoundFont modulators at note start ----------------------------------------------

namespace {

// Also the length of the sums in ApplyNoteModulators. Contribution turns away higher destinations,
// which keeps the indexing inside the array.
constexpr int kGeneratorCount = 61;

// The concave curve: the attenuation a velocity's square gives, as a share of 96 dB.
double Concave(double u) {
  // The ends are answered directly, as 1 would need the logarithm of 0. In between, 0.5 gives
  // about 0.125, which is 12 dB of the 96.
  if (u >= 1.0) return 1.0;
  if (u <= 0.0) return 0.0;
  return std::clamp(-(20.0 / 96.0) * std::log10((1.0 - u) * (1.0 - u)), 0.0, 1.0);
}
// The concave curve turned about its middle: 0.5 gives about 0.875.
double Convex(double u) { return 1.0 - Concave(1.0 - u); }

// What the cards apply themselves for every SoundFont voice: velocity to
// attenuation, 960 cB along the negative concave curve.
constexpr TSBModulator kVelocityToAttenuation{0x0502, 48, 960, 0, 0};

// Amount and Transform are left out on purpose of the match: a modulator with the same route but
// another amount still replaces the default one.
bool Same(const TSBModulator& a, const TSBModulator& b) {
  return a.Source == b.Source && a.Destination == b.Destination && a.AmountSource == b.AmountSource;
}

// Amount x sources x transform of one modulator; false when it does not act at note start.
bool Contribution(const TSBModulator& m, int key, int velocity, double& value) {
  // value stays untouched on every false answer, so callers set it to 0 beforehand.
  if (m.Destination >= kGeneratorCount || (m.Transform != 0 && m.Transform != 2)) return false;
  double primary = 0.0, secondary = 1.0;
  if (!NoteModulatorSource(m.Source, key, velocity, primary)) return false;
  // An amount source with index 0 and no controller bit means no second factor, and secondary
  // stays 1. A controller makes the call fail, and the whole modulator drops out for this note.
  if ((m.AmountSource & 0x7F) != 0 || (m.AmountSource & 0x80) != 0)
    if (!NoteModulatorSource(m.AmountSource, key, velocity, secondary)) return false;
  value = m.Amount * primary * secondary;
  if (m.Transform == 2) value = std::fabs(value);
  return true;
}

// 1200 doubles and -1200 halves. The filter cutoff uses the same factor.
double TimeFactor(double timecents) { return std::exp2(timecents / 1200.0); }

// 100 ms moved by 1200 gives 200 ms. A stored 0 comes out as 1, the lower limit of ClampTime.
int32_t ScaledMs(int32_t ms, double timecents) {
  return static_cast<int32_t>(ClampTime(std::nearbyint(ms * TimeFactor(timecents))));
}

}  // namespace

// The low seven bits of source pick the input, 0x80 marks a controller, 0x100 reverses the
// direction, 0x200 makes it bipolar and the bits from 10 up choose the curve. value is written
// only when the answer is true.
bool NoteModulatorSource(uint16_t source, int key, int velocity, double& value) {
  if (source & 0x80) return false;  // a MIDI controller
  int raw;
  switch (source & 0x7F) {
    case 2: raw = velocity; break;
    case 3: raw = key; break;
    default: return false;
  }
  raw = std::clamp(raw, 0, 127);
  const bool negative = (source & 0x100) != 0, bipolar = (source & 0x200) != 0;
  const int type = source >> 10;
  if (type > 3) return false;
  // Straight lines run over 128 steps, the curves end at 127.
  double x = type == 0 ? raw / 128.0 : raw / 127.0;
  if (negative) x = 1.0 - x;
  auto shape = [type](double u) {
    switch (type) {
      case 1: return Concave(u);
      case 2: return Convex(u);
      case 3: return u >= 0.5 ? 1.0 : 0.0;
      default: return u;
    }
  };
  // Bipolar curves run from the middle outwards. On a rising straight line key 96 has x 0.75 and
  // gives 0.5, while key 32 has 0.25 and gives -0.5. The switch has nothing in between and jumps
  // from -1 to 1.
  if (!bipolar)
    value = shape(x);
  else if (type == 3)
    value = x >= 0.5 ? 1.0 : -1.0;
  else
    value = x >= 0.5 ? shape(2.0 * x - 1.0) : -shape(1.0 - 2.0 * x);
  return true;
}

// When the answer is false, out has not been written and the caller goes on with values. gain is
// set in both cases and has to be read in both.
bool ApplyNoteModulators(const TSBZoneGenerators& values, const std::vector<TSBModulator>& instrument,
                         const std::vector<TSBModulator>* preset, int key, int velocity, TSBZoneGenerators& out,
                         float& gain) {
  gain = 1.0f;
  // Most zones have none: nothing to sum (what the sums below would give).
  if (instrument.empty() && (!preset || preset->empty())) return false;
  double sum[kGeneratorCount] = {};
  auto add = [&](const TSBModulator& m, double base) {
    double v = 0.0;
    if (!Contribution(m, key, velocity, v)) return;
    v -= base;
    // One infinite or NaN contribution would spoil the whole sum of its destination, so it is
    // dropped.
    if (v == 0.0 || !std::isfinite(v)) return;
    sum[m.Destination] += v;
  };
  for (const TSBModulator& m : instrument) {
    // The cards apply the default curve: an instrument's own replaces it.
    double base = 0.0;
    // Velocity 64 gives about 119 cB on the default curve. An instrument's own modulator with half
    // the amount gives about 60, so about -60 is added here, and alone it makes the gain nearly 2.
    if (Same(m, kVelocityToAttenuation)) Contribution(kVelocityToAttenuation, key, velocity, base);
    add(m, base);
  }
  if (preset)
    for (const TSBModulator& m : *preset) add(m, 0.0);
  // Modulators give true centibels, on the note's gain (the block's volume stops at 2).
  // Long lists may sum past any level: 144 dB either way is silence or the limit.
  auto at = [&](TSfGen gen) -> double& { return sum[static_cast<size_t>(gen)]; };
  if (at(TSfGen::Attenuation) != 0.0)
    gain = static_cast<float>(std::pow(10.0, -std::clamp(at(TSfGen::Attenuation), -1440.0, 1440.0) / 200.0));
  // Attenuation now lives in gain. Clearing it lets a note whose modulators change only the level
  // answer false, without a second block.
  at(TSfGen::Attenuation) = 0.0;
  if (std::all_of(std::begin(sum), std::end(sum), [](double x) { return x == 0.0; })) return false;
  out = values;
  TSBZoneGenerators& g = out;
  if (at(TSfGen::FilterCutoff) != 0.0)
    g.Filter1Cutoff =
        static_cast<float>(std::clamp(g.Filter1Cutoff * TimeFactor(at(TSfGen::FilterCutoff)), 20.0, 20000.0));
  // 960 units cover the whole range of Q, so a sum of 96 adds 0.1.
  if (at(TSfGen::FilterQ) != 0.0)
    g.Filter1Q = static_cast<float>(std::clamp(g.Filter1Q + at(TSfGen::FilterQ) / 960.0, 0.0, 0.999));
  if (at(TSfGen::Pan) != 0.0) g.Pan = static_cast<float>(std::clamp(g.Pan + at(TSfGen::Pan) / 1000.0, 0.0, 1.0));
  // Hundredths become whole units, 150 turning into 1.5. A sum of 0 adds nothing, so these lines
  // need no test, and their results are not clamped.
  g.Lfo1ToPitch += static_cast<float>(at(TSfGen::ModLfoToPitch) / 100.0);
  g.Lfo2ToPitch += static_cast<float>(at(TSfGen::VibLfoToPitch) / 100.0);
  g.Env2ToPitch += static_cast<float>(at(TSfGen::ModEnvToPitch) / 100.0);
  g.Filter1Lfo1ToCutoff += static_cast<float>(at(TSfGen::ModLfoToFilterCutoff) / 100.0);
  g.Filter1Env2ToCutoff += static_cast<float>(at(TSfGen::ModEnvToFilterCutoff) / 100.0);
  g.Lfo1ToVolume += static_cast<float>(at(TSfGen::ModLfoToVolume) / 120.0);
  g.FineTune += static_cast<float>(at(TSfGen::FineTune) / 100.0);
  if (at(TSfGen::CoarseTune) != 0.0)
    g.CoarseTune = static_cast<int8_t>(std::clamp(g.CoarseTune + std::lround(at(TSfGen::CoarseTune)), -120L, 120L));
  if (at(TSfGen::ScaleTuning) != 0.0)
    g.ScaleTuning = static_cast<int16_t>(std::clamp(g.ScaleTuning + std::lround(at(TSfGen::ScaleTuning)), 0L, 1200L));
  // Ties a generator to the time it stretches. The member pointer type admits int32_t fields only.
  struct TTime {
    TSfGen Generator;
    int32_t TSBZoneGenerators::*Field;
  };
  static constexpr TTime kTimes[] = {{TSfGen::ModEnvDelay, &TSBZoneGenerators::Env2Delay},
                                     {TSfGen::ModEnvAttack, &TSBZoneGenerators::Env2Attack},
                                     {TSfGen::ModEnvHold, &TSBZoneGenerators::Env2Hold},
                                     {TSfGen::ModEnvDecay, &TSBZoneGenerators::Env2Decay},
                                     {TSfGen::ModEnvRelease, &TSBZoneGenerators::Env2Release},
                                     {TSfGen::VolEnvDelay, &TSBZoneGenerators::Env1Delay},
                                     {TSfGen::VolEnvAttack, &TSBZoneGenerators::Env1Attack},
                                     {TSfGen::VolEnvHold, &TSBZoneGenerators::Env1Hold},
                                     {TSfGen::VolEnvDecay, &TSBZoneGenerators::Env1Decay},
                                     {TSfGen::VolEnvRelease, &TSBZoneGenerators::Env1Release}};
  // The test for 0 matters: ScaledMs would lift a stored time of 0 to 1 even without a modulator.
  for (const TTime& t : kTimes)
    if (at(t.Generator) != 0.0) g.*t.Field = ScaledMs(g.*t.Field, at(t.Generator));
  // Sustain is subtracted because the generator counts the drop below full level, in thousandths:
  // 250 lowers it by 0.25.
  if (at(TSfGen::VolEnvSustain) != 0.0)
    g.Env1Sustain = static_cast<float>(std::clamp(g.Env1Sustain - at(TSfGen::VolEnvSustain) / 1000.0, 0.0, 1.0));
  if (at(TSfGen::ModEnvSustain) != 0.0)
    g.Env2Sustain = static_cast<float>(std::clamp(g.Env2Sustain - at(TSfGen::ModEnvSustain) / 1000.0, 0.0, 1.0));
  return true;
}
