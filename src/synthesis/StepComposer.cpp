/*
 * Composes 64 steps of lane values for two sequencers, Marp and Seq64, and stores the settings for
 * it as small binary presets. MarpCompose and Seq64Compose share one path: BuildRiffs fills up to
 * 16 short riffs from the lane settings, then LayRiffs copies them across the steps, where
 * chances, variation and misses decide what is written. A TComposerLayout holds what differs
 * between the two, so the shared templates have no branches per composer. MarpLegacyCompose draws
 * its steps directly, without riffs. Both stages draw from one seeded generator, so the order and
 * number of draws are part of the result. Preset bytes pass through Encode and Decode, and parsed
 * settings are clamped before they are handed out.
 */
#include "synthesis/StepComposer.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/RegularFile.h"
#include "base/SafeFileWrite.h"
#include "base/Streams.h"
#include "synthesis/VoiceSequencer.h"
#include "ui/xsMusic.h"

namespace {

// Marks "no value yet" or "no code chosen". It lies below every lane's parameter range, the lowest
// of which starts at -1502.
constexpr int32_t kEmpty = -10000;

int32_t Round(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// What differs between the two composers.
struct TLaneRule {
  int32_t RandomKind;   // 0 plain, 1 /100 x 64, 2 /100 x 500 + 500, 3 /100 x 1000, 4 /1000 x 1502
  // LimitMin and LimitMax count only while this is set; otherwise a drawn value is first bounded
  // by the lane parameter range when LayRiffs writes it.
  bool Limited;
  int32_t LimitMin, LimitMax;
  // Largest shift a variation can make, in parameter units, reached when the lane's Vary is 100.
  double VaryAmp;
  int32_t MissLaneKind, MissStepKind;  // random columns, see MissValue
  double MissLaneScale, MissStepScale;
};
// Miss kinds: 0 r x scale, 1 (2r - 1) x scale.

struct TComposerLayout {
  int32_t Lanes;
  int32_t LenLane, PitchLane;
  // Values of the length lane that mean off and tie instead of a length. They share the lane with
  // real lengths, so code that compares against them must use the layout's own pair.
  int32_t OffCode, TieCode;
  int32_t PitchLimit;
  // Order in which LayRiffs visits the lanes. The draws follow it, so another order gives other
  // steps for the same seed.
  std::array<int32_t, kMarpLanes> PassOrder;
  std::array<TLaneRule, kMarpLanes> Rules;
  const TComposeLaneParam* Params;
};

const TComposeLaneParam kMarpParams[kMarpLanes] = {{-64, 64, 0},   {-64, 64, 0},   {-100, 100, 0}, {-100, 100, 0},
                                                   {-100, 100, 0}, {-1, 1000, -1}, {-1, 1000, -1}};
const TComposeLaneParam kSeq64Params[kSeq64Lanes] = {
    {-128, 128, 0}, {0, 1000, 4}, {0, 1000, 500}, {0, 1000, 500}, {-1502, 1502, 1000}};

const TComposerLayout kMarpLayout = {
    kMarpLanes, kMarpLenX, kMarpPitch, -100, 100, 64, {1, 2, 0, 3, 4, 5, 6},
    {{
        {1, true, -64, 64, 12, 0, 1, 10, 64},        // Level
        {0, true, -64, 64, 24, 1, 1, 64, 128},       // Pitch
        {0, false, 0, 0, 50, 0, 0, 1000, 1000},      // LenX
        {0, true, -100, 100, 50, 1, 1, 50, 100},     // Glide
        {0, true, -100, 100, 50, 1, 1, 50, 100},     // Bend
        {2, true, -1, 1000, 400, 0, 0, 999, 1000},   // Mod1
        {2, true, -1, 1000, 400, 0, 0, 999, 1000},   // Mod2
    }},
    kMarpParams};

// The lane tables are sized for Marp's seven lanes. The two empty rules and the last two zeros of
// the pass order are padding, not reached because the loops stop at Lanes.
const TComposerLayout kSeq64Layout = {
    kSeq64Lanes, kSeq64LenX, kSeq64Offset, 0, 1000, 128, {0, 1, 2, 3, 4, 0, 0},
    {{
        {0, true, -128, 128, 24, 1, 1, 128, 128},    // Offset
        {0, false, 0, 0, 500, 0, 0, 1000, 1000},     // LenX
        {3, false, 0, 0, 500, 0, 0, 1000, 1000},     // Curve
        {3, false, 0, 0, 500, 0, 0, 1000, 1000},     // Center
        {4, false, 0, 0, 500, 1, 1, 1100, 1100},     // Amp
        {},
        {},
    }},
    kSeq64Params};

// Picks a point between the lane's Min and Max and converts it from the settings' unit to the
// parameter's. Kind 2 maps -100..100 to 0..1000, so -50 becomes 250; kind 1 turns 50 into 32; kind
// 4 turns 600 into 901.2. A Min above Max works too: the range is then walked downwards.
double LaneRandom(const TLaneRule& rule, const TStepComposeLane& lane, double r) {
  const double v = lane.Min + r * (lane.Max - lane.Min);
  switch (rule.RandomKind) {
    case 1: return v / 100.0 * 64.0;
    case 2: return v / 100.0 * 500.0 + 500.0;
    case 3: return v / 100.0 * 1000.0;
    case 4: return v / 1000.0 * 1502.0;
    default: return v;
  }
}

int32_t LimitTo(const TLaneRule& rule, int32_t v) {
  return rule.Limited ? std::clamp(v, rule.LimitMin, rule.LimitMax) : v;
}

// Entry 0 means no chord. The upper test is needed because ClampCommon lets chord numbers up to
// 255 through whatever the table's size.
bool IsChord(int32_t chord) { return chord >= 1 && chord < static_cast<int32_t>(ChordTable.size()); }

// A pitch drawn from the lane, forced onto the chord (root 60) when the test passes.
int32_t ChordPitch(const TStepComposeLane& lane, int32_t limit, int32_t chord, bool force, double r) {
  // Clamping before the shift to root 60 keeps the note within limit of the root: with limit 64 it
  // lies in -4..124, which is why the searches below bound their start to 0..127.
  const double v = std::clamp(lane.Min + r * (lane.Max - lane.Min), -static_cast<double>(limit),
                              static_cast<double>(limit));
  int32_t p = Round(v + 60.0);
  if (force) {
    // The search goes up first and turns down only when nothing up to 127 fits. If 60 and 64
    // belong to the chord and 61 to 63 do not, a drawn 61 becomes 64, not the nearer 60. With no
    // match at all the drawn pitch stays.
    int32_t found = -1;
    for (int32_t q = std::max(p, 0); q <= 127 && found < 0; ++q)
      if (PitchInScale(chord, q, 60) >= 0) found = q;
    for (int32_t q = std::min(p, 127); q >= 0 && found < 0; --q)
      if (PitchInScale(chord, q, 60) >= 0) found = q;
    if (found >= 0) p = found;
  }
  return std::clamp(p - 60, -limit, limit);
}

using TRow = std::array<char, 33>;
// The rhythm rows: v on, o off, t tie.
const char* const kBeatRows[18] = {
    "voovvovo", "vovvvovo", "voovoovo", "oovo", "oovooovo", "vooovooo", "vvov",
    "voovvovovoovvovovoovvovovovvvovo", "ttvoootvootvootv", "ootvootvootvootv", "tvovvotvootvvovo",
    "vvvvvvvv", "vvvv", "vovovovo", "vovo", "vovovovovvvvvovo", "vovovvvv", "voovvovo"};

// Writes only the length lane and sets Count to the row's length; the other lanes are filled later
// by BuildRiffs. `on` is called once per v step and not for o or t, so a drawing callback uses as
// many random numbers as the row has v's.
void FillRow(TComposeRiff& riff, int32_t lenLane, int32_t row, int32_t offCode, int32_t tieCode,
             const std::function<int32_t()>& on) {
  const char* p = kBeatRows[row];
  riff.Count = 0;
  for (int32_t i = 0; p[i] && i < 64; ++i) {
    const int32_t v = p[i] == 'v' ? on() : p[i] == 't' ? tieCode : offCode;
    riff.Steps[static_cast<size_t>(i)][static_cast<size_t>(lenLane)] = v;
    riff.Count = i + 1;
  }
}

// Only the first Count riffs are filled; BuildRiffs keeps Count in 1..16, which LayRiffs relies on
// for its modulo.
struct TRiffs {
  std::array<TComposeRiff, 16> Riff{};
  int32_t Count = 0;
};

// Works in two loops: the first settles each riff's length and rhythm, the second fills the steps.
// Moving a draw between them, or adding one, shifts all later draws and changes what a seed
// produces.
template <class TSettings>
void BuildRiffs(const TComposerLayout& layout, const TSettings& st, TSeqRandom& rnd, TRiffs& riffs) {
  const TComposeCommon& c = st.Common;
  auto r = [&] { return rnd.Next(); };
  for (TComposeRiff& f : riffs.Riff) {
    f = TComposeRiff{};
    // With draws in 0..1 a chance of 2 makes every freshly filled step draw its length. Patterns
    // lower it below: -1 keeps the rhythm from being redrawn, a value in between redraws some
    // steps.
    f.LengthChance = 2.0f;
  }
  // Rounding gives the two end counts half the share of the inner ones: for 1..4 the value 1 + 3r
  // rounds to 1 for r below 1/6, but to 2 for r from 1/6 to 1/2.
  riffs.Count = std::clamp(Round(c.MinRiffs + r() * (c.MaxRiffs - c.MinRiffs)), 1, 16);
  const TStepComposeLane& len = st.Lanes[static_cast<size_t>(layout.LenLane)];
  // The length range as middle and half width, for RandomBeatRiffPattern: -50..50 gives centre 0
  // and spread 50.
  const int32_t centre = Round(len.Min + (len.Max - len.Min) * 0.5);
  const int32_t spread = Round((len.Max - len.Min) * 0.5);
  for (int32_t i = 0; i < riffs.Count; ++i) {
    TComposeRiff& f = riffs.Riff[static_cast<size_t>(i)];
    bool pattern = false;
    switch (c.RiffType) {
      case kRiffBeats1: pattern = true; f.LengthChance = -1.0f; break;
      case kRiffMixed:
        if (r() < 0.5) {
          pattern = true;
          f.LengthChance = static_cast<float>(r() * 0.25);
        }
        break;
      case kRiffAdjustBeats: pattern = true; f.LengthChance = static_cast<float>(r() * 0.75); break;
      default: break;
    }
    if (pattern) {
      if (r() < 0.5) BeatRiffPattern(f, layout.LenLane, centre, layout.OffCode, layout.TieCode, rnd);
      else RandomBeatRiffPattern(f, layout.LenLane, centre, spread, layout.OffCode, layout.TieCode, rnd);
    } else {
      int32_t n = Round(c.MinRiffLen + r() * (c.MaxRiffLen - c.MinRiffLen));
      // About half of the odd lengths are raised to the next even one, such as 7 to 8. The coin is
      // drawn for even lengths too, so the number of draws does not depend on the length.
      if (r() < 0.5 && n % 2 != 0) ++n;
      f.Count = std::clamp(n, 1, 64);
    }
  }

  for (int32_t i = 0; i < riffs.Count; ++i) {
    TComposeRiff& f = riffs.Riff[static_cast<size_t>(i)];
    // One coin per riff: it decides whether tie and off are tested against one shared draw or
    // against separate draws in all of its steps.
    const bool coin = r() < 0.5;
    std::array<int32_t, kMarpLanes> prev;
    prev.fill(kEmpty);
    for (int32_t k = 0; k < f.Count; ++k) {
      auto& step = f.Steps[static_cast<size_t>(k)];
      // Repeats the whole step before. After an off step a second coin must also pass, so at
      // RepeatPct 50 an off is copied a quarter of the time. The copy includes the length lane and
      // so replaces a pattern's rhythm at this step; prev can stay as it is because the other
      // lanes' values are the same.
      if (k > 0 && r() < c.RepeatPct / 100.0) {
        const auto& before = f.Steps[static_cast<size_t>(k - 1)];
        if (before[static_cast<size_t>(layout.LenLane)] != layout.OffCode || r() < 0.5) {
          step = before;
          continue;
        }
      }
      const size_t L = static_cast<size_t>(layout.LenLane);
      if (r() < f.LengthChance) {
        int32_t v;
        // The remembered value may be a tie or off code, so the lane's repeat can lengthen a run
        // of ties or offs. Lengths that came from a pattern are not remembered here.
        if (prev[L] != kEmpty && r() < len.RepeatPct / 100.0) {
          v = prev[L];
        } else {
          // Scaled by 0.75, so even a chance of 100 leaves room for notes. Take TieChance 40 and
          // OffChance 60, thresholds 0.30 and 0.45, tie tested first: with one shared draw tie
          // gets 30% and off only the 15% between them; with separate draws off gets 45% of the
          // remaining 70%, about 31%.
          const double tieAt = c.TieChance / 100.0 * 0.75, offAt = c.OffChance / 100.0 * 0.75;
          int32_t chosen = kEmpty;
          if (coin) {
            const double x = r();
            if (r() < 0.5) chosen = x < tieAt ? layout.TieCode : x < offAt ? layout.OffCode : kEmpty;
            else chosen = x < offAt ? layout.OffCode : x < tieAt ? layout.TieCode : kEmpty;
          } else if (r() < 0.5) {
            if (r() < tieAt) chosen = layout.TieCode;
            else if (r() < offAt) chosen = layout.OffCode;
          } else {
            if (r() < offAt) chosen = layout.OffCode;
            else if (r() < tieAt) chosen = layout.TieCode;
          }
          v = chosen != kEmpty ? chosen : Round(len.Min + r() * (len.Max - len.Min));
        }
        step[L] = v;
        prev[L] = v;
      }
      // The pitch is filled on off and tie steps as well; Seq64Compose depends on that when it
      // evens out the offsets of ties.
      const size_t P = static_cast<size_t>(layout.PitchLane);
      const TStepComposeLane& pl = st.Lanes[P];
      if (prev[P] != kEmpty && r() < pl.RepeatPct / 100.0) {
        step[P] = prev[P];
      } else if (IsChord(c.Chord)) {
        // Drawn into a variable first because C++ leaves the order of argument evaluation open;
        // two draws inside the call could swap between compilers.
        const double rv = r();
        step[P] = ChordPitch(pl, layout.PitchLimit, c.Chord, r() <= c.ChordChance / 100.0, rv);
      } else {
        step[P] = std::clamp(Round(std::clamp(pl.Min + r() * (pl.Max - pl.Min), -static_cast<double>(layout.PitchLimit),
                                              static_cast<double>(layout.PitchLimit))),
                             -layout.PitchLimit, layout.PitchLimit);
      }
      prev[P] = step[P];
      for (int32_t lane = 0; lane < layout.Lanes; ++lane) {
        const size_t l = static_cast<size_t>(lane);
        // These two lanes were settled above and follow their own rules, so the general lane draw
        // must not overwrite them.
        if (lane == layout.LenLane || lane == layout.PitchLane) continue;
        const TStepComposeLane& sl = st.Lanes[l];
        if (prev[l] != kEmpty && r() < sl.RepeatPct / 100.0) step[l] = prev[l];
        else step[l] = LimitTo(layout.Rules[l], Round(LaneRandom(layout.Rules[l], sl, r())));
        prev[l] = step[l];
      }
    }
  }
}

// A lane missed alone and a whole missed step have their own kind and scale. For Marp's Level r =
// 0.9 gives 0.8 x 10 = 8 for a lane miss and 0.8 x 64 = 51 for a step miss. Results may pass the
// lane's range, as Marp's Pitch does with scale 128; the caller's write clamps them.
int32_t MissValue(const TLaneRule& rule, bool stepMissed, double r) {
  const int32_t kind = stepMissed ? rule.MissStepKind : rule.MissLaneKind;
  const double scale = stepMissed ? rule.MissStepScale : rule.MissLaneScale;
  return Round(kind == 0 ? r * scale : (2.0 * r - 1.0) * scale);
}

// Walks the 64 target steps once for all lanes together, or once per lane when riffs are applied
// separately; each lane then follows its own sequence of riffs. The riff count must be at least 1.
template <class TSettings>
void LayRiffs(const TComposerLayout& layout, const TSettings& st, TSeqRandom& rnd, const TRiffs& riffs,
              TComposeSteps& out) {
  const TComposeCommon& c = st.Common;
  auto r = [&] { return rnd.Next(); };
  const int32_t n = riffs.Count;
  // The single way into the output: the value is held in the lane's parameter range and the cell
  // is marked written, so the two cannot get out of step.
  auto write = [&](int32_t step, int32_t lane, int32_t v) {
    const TComposeLaneParam& p = layout.Params[lane];
    out.Value[static_cast<size_t>(step)][static_cast<size_t>(lane)] = std::clamp(v, p.Min, p.Max);
    out.Written[static_cast<size_t>(step)][static_cast<size_t>(lane)] = true;
  };
  // A miss mode other than the three handled here writes nothing, and the cell's Written flag
  // stays false. Only the random mode uses up a draw.
  auto miss = [&](int32_t step, int32_t lane, bool stepMissed) {
    switch (c.Misses) {
      case kMissDefault: write(step, lane, layout.Params[lane].Default); break;
      case kMissZero: write(step, lane, 0); break;
      case kMissRandom: write(step, lane, MissValue(layout.Rules[static_cast<size_t>(lane)], stepMissed, r())); break;
      default: break;
    }
  };
  // In random order the first and last riff come up half as often as the inner ones, because r x
  // (n - 1) is rounded. Every other order value cycles from riff 0.
  int32_t riff = c.RiffOrder == kRiffOrderRandom ? Round(r() * (n - 1)) : 0;
  const int32_t passes = c.RiffApply == kRiffApplySeparate ? layout.Lanes : 1;
  for (int32_t pass = 0; pass < passes; ++pass) {
    int32_t first = 0, last = layout.Lanes;  // positions in the pass order
    if (passes > 1) {
      first = pass;
      last = pass + 1;
    }
    int32_t pos = 0;
    for (int32_t target = 0; target < 64; ++target) {
      const TComposeRiff& f = riffs.Riff[static_cast<size_t>(std::clamp(riff, 0, 15))];
      const auto& src = f.Steps[static_cast<size_t>(std::min(pos, 63))];
      // Drawn before the step chance and for every target, even for steps that are then missed.
      const bool varies = r() < c.VaryChance / 100.0;
      if (r() < c.StepChance / 100.0) {
        for (int32_t o = first; o < last; ++o) {
          const int32_t lane = layout.PassOrder[static_cast<size_t>(o)];
          const TStepComposeLane& sl = st.Lanes[static_cast<size_t>(lane)];
          if (r() < sl.Chance / 100.0) {
            int32_t v = src[static_cast<size_t>(lane)];
            // The shift is a signed share of VaryAmp. For Marp's Pitch with Vary 50, a draw of
            // 0.75 gives 0.5 x 0.5 x 24 = 6, so 5 becomes 11.
            if (varies && r() < sl.VaryPct / 100.0)
              v = Round(v + (2.0 * r() - 1.0) * sl.Vary / 100.0 * layout.Rules[static_cast<size_t>(lane)].VaryAmp);
            write(target, lane, v);
          } else {
            miss(target, lane, false);
          }
        }
      } else {
        for (int32_t o = first; o < last; ++o) miss(target, layout.PassOrder[static_cast<size_t>(o)], true);
      }
      ++pos;
      // The last target closes a riff even in its middle, so with separate passes the next lane
      // starts at the first step of a newly chosen riff. Only pos is reset per pass; riff carries
      // over.
      if (pos >= f.Count || target == 63) {
        pos = 0;
        riff = c.RiffOrder == kRiffOrderRandom ? Round(r() * (n - 1)) : (riff + 1) % n;
      }
    }
  }
}

// ---- files ----
constexpr char kMarpMagic[4] = {'Z', 'M', 'R', 'P'};
// The marks differ per composer, so Decode refuses a preset of the other kind even before it looks
// at the settings count.
constexpr char kSeq64Magic[4] = {'Z', 'S', '6', '4'};
constexpr uint16_t kComposeFileVersion = 1;

// The order written here and in PutCommon is the file format. TFieldReader reads by position
// alone, so both sides must change together, along with the version.
void PutLane(std::vector<int16_t>& v, const TStepComposeLane& l) {
  v.insert(v.end(), {l.Chance, l.Min, l.Max, l.Vary, l.VaryPct, l.RepeatPct});
}
void PutCommon(std::vector<int16_t>& v, const TComposeCommon& c) {
  v.insert(v.end(), {c.MinRiffLen, c.MaxRiffLen, c.MinRiffs, c.MaxRiffs, c.RiffType, c.RiffOrder, c.RiffApply,
                     c.Misses, c.StepChance, c.VaryChance, c.ChordChance, c.RepeatPct, c.Alter, c.TieChance,
                     c.OffChance, c.Chord});
}
// Lanes first, then the shared settings, then the composer's one extra value; ParseRecord reads
// them back in the same order.
template <size_t N>
std::vector<int16_t> Fields(const std::array<TStepComposeLane, N>& lanes, const TComposeCommon& c, int16_t extra) {
  std::vector<int16_t> v;
  for (const TStepComposeLane& l : lanes) PutLane(v, l);
  PutCommon(v, c);
  v.push_back(extra);
  return v;
}
// Reads fields in turn without checking the end, so the vector must already hold the full count
// that Decode verified. It keeps a reference, and the vector must outlive it.
struct TFieldReader {
  const std::vector<int16_t>& V;
  size_t I = 0;
  int16_t Next() { return V[I++]; }
  void Lane(TStepComposeLane& l) {
    l.Chance = Next();
    l.Min = Next();
    l.Max = Next();
    l.Vary = Next();
    l.VaryPct = Next();
    l.RepeatPct = Next();
  }
  void Common(TComposeCommon& c) {
    for (int16_t* f : {&c.MinRiffLen, &c.MaxRiffLen, &c.MinRiffs, &c.MaxRiffs, &c.RiffType, &c.RiffOrder,
                       &c.RiffApply, &c.Misses, &c.StepChance, &c.VaryChance, &c.ChordChance, &c.RepeatPct,
                       &c.Alter, &c.TieChance, &c.OffChance, &c.Chord})
      *f = Next();
  }
};

// Layout: four mark bytes, version, field count, then the fields, each number as 16 bits with the
// low byte first whatever the machine. Negative values go out in two's complement: -50 is stored
// as CE FF. A Marp preset has 7 x 6 + 17 = 59 fields and so 126 bytes.
std::string Encode(const char (&magic)[4], const std::vector<int16_t>& fields) {
  std::string out(magic, 4);
  auto put16 = [&](uint16_t x) {
    out.push_back(static_cast<char>(x & 0xFF));
    out.push_back(static_cast<char>(x >> 8));
  };
  put16(kComposeFileVersion);
  put16(static_cast<uint16_t>(fields.size()));
  for (int16_t f : fields) put16(static_cast<uint16_t>(f));
  return out;
}

bool Decode(const char (&magic)[4], const char* kind, size_t expected, const uint8_t* data, size_t size,
            std::vector<int16_t>& fields, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = std::string("Not a ") + kind + " compose preset: " + why;
    return false;
  };
  // Must come first: the reads of version and count below touch bytes 4 to 7.
  if (!data || size < 8) return fail("the file is too short.");
  if (!std::equal(magic, magic + 4, data)) return fail("the file does not start with its mark.");
  const auto get16 = [&](size_t at) { return static_cast<uint16_t>(data[at] | (data[at + 1] << 8)); };
  const uint16_t version = get16(4);
  if (version < 1 || version > kComposeFileVersion)
    return fail("it was written by a newer version of the program (format " + std::to_string(version) + ").");
  const uint16_t count = get16(6);
  if (count != expected) return fail("it holds " + std::to_string(count) + " settings instead of " +
                                     std::to_string(expected) + ".");
  // The length must match exactly, so cut files and files with extra bytes are both refused, and
  // the loop below stays inside the data. `fields` is left alone until every check has passed.
  if (size != 8 + 2 * static_cast<size_t>(count)) return fail("its length does not match its settings.");
  fields.resize(count);
  for (size_t i = 0; i < count; ++i) fields[i] = static_cast<int16_t>(get16(8 + 2 * i));
  return true;
}

// Min and Max are clamped one by one and may stay in reverse order, which the draws accept. The
// limits are in the settings' unit, which LaneRandom converts later.
void ClampLane(TStepComposeLane& l, int32_t lo, int32_t hi) {
  auto pct = [](int16_t& v) { v = static_cast<int16_t>(std::clamp<int32_t>(v, 0, 100)); };
  pct(l.Chance);
  pct(l.Vary);
  pct(l.VaryPct);
  pct(l.RepeatPct);
  l.Min = static_cast<int16_t>(std::clamp<int32_t>(l.Min, lo, hi));
  l.Max = static_cast<int16_t>(std::clamp<int32_t>(l.Max, lo, hi));
}

// Keeps riff lengths within the 64 steps of a riff and riff counts within the 16 slots. Min may
// stay above Max here as well.
void ClampCommon(TComposeCommon& c) {
  auto in = [](int16_t& v, int32_t lo, int32_t hi) { v = static_cast<int16_t>(std::clamp<int32_t>(v, lo, hi)); };
  in(c.MinRiffLen, 1, 64);
  in(c.MaxRiffLen, 1, 64);
  in(c.MinRiffs, 1, 16);
  in(c.MaxRiffs, 1, 16);
  in(c.RiffType, 0, 3);
  in(c.RiffOrder, 0, 2);
  in(c.RiffApply, 0, 1);
  in(c.Misses, 0, 3);
  for (int16_t* p : {&c.StepChance, &c.VaryChance, &c.ChordChance, &c.RepeatPct, &c.Alter, &c.TieChance, &c.OffChance})
    in(*p, 0, 100);
  in(c.Chord, 0, 255);
}

// Turns a stream error into false and a message; other exceptions pass through to the caller.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& data, std::string* error) {
  try {
    data = ReadRegularFile(path);
    return true;
  } catch (const EStreamError& e) {
    if (error) *error = e.what();
    return false;
  }
}

}  // namespace

// ---- defaults and ranges ----
const TComposeLaneParam& MarpLaneParam(int32_t lane) { return kMarpParams[std::clamp(lane, 0, kMarpLanes - 1)]; }
// A lane number outside the table answers the nearest valid lane's entry instead of reading past
// the table.
const TComposeLaneParam& Seq64LaneParam(int32_t lane) {
  return kSeq64Params[std::clamp(lane, 0, kSeq64Lanes - 1)];
}

// Sets the lanes alone; the shared settings and the extra field keep the values the type itself
// starts with. The same goes for the Seq64 defaults.
TMarpComposeSettings DefaultMarpComposePreset() {
  TMarpComposeSettings s;
  s.Lanes[kMarpLevel] = {100, -50, 50, 50, 50, 10};
  s.Lanes[kMarpPitch] = {100, -12, 12, 50, 25, 20};
  s.Lanes[kMarpLenX] = {100, -50, 50, 50, 25, 20};
  s.Lanes[kMarpGlide] = {20, 0, 50, 50, 25, 10};
  s.Lanes[kMarpBend] = {0, -20, 20, 50, 25, 10};
  s.Lanes[kMarpMod1] = {0, 0, 100, 50, 25, 10};
  s.Lanes[kMarpMod2] = {0, 0, 100, 50, 25, 10};
  return s;
}

TSeq64ComposeSettings DefaultSeq64ComposePreset() {
  TSeq64ComposeSettings s;
  s.Lanes[kSeq64Offset] = {100, -12, 12, 50, 25, 20};
  s.Lanes[kSeq64LenX] = {100, 1, 8, 50, 25, 20};
  s.Lanes[kSeq64Curve] = {50, 20, 80, 50, 25, 10};
  s.Lanes[kSeq64Center] = {50, 20, 80, 50, 25, 10};
  s.Lanes[kSeq64Amp] = {50, 600, 1000, 50, 25, 10};
  return s;
}

void ClampComposeSettings(TMarpComposeSettings& s) {
  ClampLane(s.Lanes[kMarpLevel], -100, 100);
  ClampLane(s.Lanes[kMarpPitch], -64, 64);
  for (int32_t l : {kMarpLenX, kMarpGlide, kMarpBend, kMarpMod1, kMarpMod2})
    ClampLane(s.Lanes[static_cast<size_t>(l)], -100, 100);
  ClampCommon(s.Common);
  s.JoinChance = static_cast<int16_t>(std::clamp<int32_t>(s.JoinChance, 0, 100));
}

// Curve and Center are percentages and Amp is in thousandths, not parameter values: LaneRandom
// turns a Curve of 80 into 800 and an Amp of 1000 into 1502.
void ClampComposeSettings(TSeq64ComposeSettings& s) {
  ClampLane(s.Lanes[kSeq64Offset], -128, 128);
  ClampLane(s.Lanes[kSeq64LenX], 0, 1000);
  ClampLane(s.Lanes[kSeq64Curve], 0, 100);
  ClampLane(s.Lanes[kSeq64Center], 0, 100);
  ClampLane(s.Lanes[kSeq64Amp], -1000, 1000);
  ClampCommon(s.Common);
  s.NormTies = static_cast<int16_t>(std::clamp<int32_t>(s.NormTies, 0, 100));
}

// ---- files ----
std::string MarpComposeBytes(const TMarpComposeSettings& r) {
  return Encode(kMarpMagic, Fields(r.Lanes, r.Common, r.JoinChance));
}
std::string Seq64ComposeBytes(const TSeq64ComposeSettings& r) {
  return Encode(kSeq64Magic, Fields(r.Lanes, r.Common, r.NormTies));
}

namespace {
// Reads one record: its lanes, the shared settings and its one extra field.
template <class TSettings>
bool ParseRecord(TSettings& record, int16_t TSettings::*extra, const char (&magic)[4], const char* kind,
                 const uint8_t* data, size_t size, std::string* error) {
  std::vector<int16_t> f;
  // Six fields per lane, plus 16 shared settings and the one extra.
  if (!Decode(magic, kind, record.Lanes.size() * 6 + 17, data, size, f, error)) return false;
  // Parsed into a local copy, so a refused file leaves the caller's record unchanged. Values out
  // of range do not refuse the file; they are clamped before the copy is handed over.
  TSettings s;
  TFieldReader rd{f};
  for (TStepComposeLane& l : s.Lanes) rd.Lane(l);
  rd.Common(s.Common);
  s.*extra = rd.Next();
  ClampComposeSettings(s);
  record = s;
  return true;
}
}  // namespace

bool ParseMarpComposeBytes(TMarpComposeSettings& record, const uint8_t* data, size_t size, std::string* error) {
  return ParseRecord(record, &TMarpComposeSettings::JoinChance, kMarpMagic, "Marp", data, size, error);
}

bool ParseSeq64ComposeBytes(TSeq64ComposeSettings& record, const uint8_t* data, size_t size, std::string* error) {
  return ParseRecord(record, &TSeq64ComposeSettings::NormTies, kSeq64Magic, "Seq64", data, size, error);
}

bool ReadMarpComposePreset(TMarpComposeSettings& record, const std::string& path, std::string* error) {
  std::vector<uint8_t> d;
  // The && stops at a failed read, so its message is not replaced by one from the parser. An empty
  // file goes on to the parser, which answers that it is too short.
  return ReadFileBytes(path, d, error) && ParseMarpComposeBytes(record, d.data(), d.size(), error);
}
bool ReadSeq64ComposePreset(TSeq64ComposeSettings& record, const std::string& path, std::string* error) {
  std::vector<uint8_t> d;
  return ReadFileBytes(path, d, error) && ParseSeq64ComposeBytes(record, d.data(), d.size(), error);
}
bool WriteMarpComposePreset(const TMarpComposeSettings& record, const std::string& path, std::string* error) {
  return TryWriteFileSafely(path, MarpComposeBytes(record), error);
}
bool WriteSeq64ComposePreset(const TSeq64ComposeSettings& record, const std::string& path, std::string* error) {
  return TryWriteFileSafely(path, Seq64ComposeBytes(record), error);
}

// ---- rhythm tables ----
void BeatRiffPattern(TComposeRiff& riff, int32_t lenLane, int32_t value, int32_t offCode, int32_t tieCode,
                     TSeqRandom& random) {
  // Rounding r x 19 gives 0..19, and 18 and 19 fall back to row 0. Row 0 therefore gets about 2/19
  // of the picks and each other row 1/19.
  int32_t k = Round(random.Next() * 19);
  if (k >= 18) k = 0;
  FillRow(riff, lenLane, k, offCode, tieCode, [value] { return value; });
}

void RandomBeatRiffPattern(TComposeRiff& riff, int32_t lenLane, int32_t centre, int32_t spread, int32_t offCode,
                           int32_t tieCode, TSeqRandom& random) {
  // Uses the first eight rows only, none of which holds a tie; row 0 gets about 2/9 of the picks.
  // Each v step draws its own length: centre 0 and spread 50 with r = 0.75 give 25.
  int32_t k = Round(random.Next() * 9);
  if (k >= 8) k = 0;
  FillRow(riff, lenLane, k, offCode, tieCode,
          [&] { return Round(centre + spread * (2.0 * random.Next() - 1.0)); });
}

// ---- composing ----
int32_t TComposeSteps::WrittenCount() const {
  int32_t n = 0;
  for (const auto& row : Written)
    for (bool w : row) n += w ? 1 : 0;
  return n;
}

TComposeSteps MarpCompose(const TMarpComposeSettings& settings, uint64_t seed) {
  TSeqRandom rnd(seed);
  TRiffs riffs;
  TComposeSteps out;
  out.Lanes = kMarpLanes;
  BuildRiffs(kMarpLayout, settings, rnd, riffs);
  LayRiffs(kMarpLayout, settings, rnd, riffs, out);
  return out;
}

TComposeSteps Seq64Compose(const TSeq64ComposeSettings& settings, uint64_t seed) {
  TSeqRandom rnd(seed);
  TRiffs riffs;
  TComposeSteps out;
  out.Lanes = kSeq64Lanes;
  BuildRiffs(kSeq64Layout, settings, rnd, riffs);
  // Has to run between the two stages: it needs finished riffs and must change them before they
  // are copied. The draw is made even when NormTies is 0, so the later draws do not depend on the
  // setting.
  if (rnd.Next() < settings.NormTies / 100.0) {
    for (int32_t i = 0; i < riffs.Count; ++i) {
      TComposeRiff& f = riffs.Riff[static_cast<size_t>(i)];
      for (int32_t k = 0; k < f.Count;) {
        if (f.Steps[static_cast<size_t>(k)][kSeq64LenX] != kSeq64Layout.TieCode) {
          ++k;
          continue;
        }
        // Each run of ties takes the offset of its first tie step, not of the note before it: ties
        // with offsets 5 and 7 followed by a note with 2 become 5, 5, 2. A run ends with its riff.
        // The inner loop moves k on, which is why the outer loop has no step of its own.
        const int32_t offset = f.Steps[static_cast<size_t>(k)][kSeq64Offset];
        while (k < f.Count && f.Steps[static_cast<size_t>(k)][kSeq64LenX] == kSeq64Layout.TieCode)
          f.Steps[static_cast<size_t>(k++)][kSeq64Offset] = offset;
      }
    }
  }
  LayRiffs(kSeq64Layout, settings, rnd, riffs, out);
  return out;
}

// Every step is drawn on its own: riffs, repeats, variation and the miss modes play no part, and
// what fails its chance stays unwritten.
TComposeSteps MarpLegacyCompose(const TMarpComposeSettings& st, uint64_t seed) {
  TSeqRandom rnd(seed);
  auto r = [&] { return rnd.Next(); };
  TComposeSteps out;
  out.Lanes = kMarpLanes;
  const TComposeCommon& c = st.Common;
  auto write = [&](int32_t step, int32_t lane, int32_t v) {
    const TComposeLaneParam& p = kMarpParams[lane];
    out.Value[static_cast<size_t>(step)][static_cast<size_t>(lane)] = std::clamp(v, p.Min, p.Max);
    out.Written[static_cast<size_t>(step)][static_cast<size_t>(lane)] = true;
  };
  // A normalised value as the parameter maps it: min + x (max - min).
  auto normalised = [&](int32_t step, int32_t lane) {
    const TStepComposeLane& l = st.Lanes[static_cast<size_t>(lane)];
    // Takes Min and Max as percentages from -100 to 100 and maps them over the whole parameter
    // range. For Level, 50 gives n = 0.75 and -64 + 0.75 x 128 = 32; for Mod1, 0 gives n = 0.5 and
    // 499.5, rounded to 500.
    const double x = l.Min / 100.0 + r() * (l.Max - l.Min) / 100.0;
    const double n = std::clamp(x * 0.5 + 0.5, 0.0, 1.0);
    const TComposeLaneParam& p = kMarpParams[lane];
    write(step, lane, Round(p.Min + n * (p.Max - p.Min)));
  };
  auto chance = [&](int32_t lane) { return r() < st.Lanes[static_cast<size_t>(lane)].Chance / 100.0; };
  for (int32_t step = 0; step < 64; ++step) {
    if (!(r() < c.StepChance / 100.0)) continue;
    if (chance(kMarpLevel)) normalised(step, kMarpLevel);
    if (chance(kMarpPitch)) {
      const TStepComposeLane& pl = st.Lanes[kMarpPitch];
      if (IsChord(c.Chord)) {
        const double rv = r();
        write(step, kMarpPitch, ChordPitch(pl, 64, c.Chord, r() < c.ChordChance / 100.0, rv));
      } else {
        write(step, kMarpPitch, std::clamp(Round(pl.Min + r() * (pl.Max - pl.Min)), -64, 64));
      }
    }
    if (chance(kMarpLenX)) {
      // The plain length is written first and stays unless a code is chosen below, which then
      // overwrites it.
      normalised(step, kMarpLenX);
      int32_t code = kEmpty;
      // Codes are 100 for tie, -100 for off and 99 for join, and the first test that passes wins.
      // Two orders, picked by a coin, balance tie and off: with both at 50 and join at 0, each
      // comes first half the time and ends at 37.5%.
      if (r() <= 0.5) {
        if (r() < c.TieChance / 100.0) code = 100;
        else if (r() < c.OffChance / 100.0) code = -100;
        else if (r() < st.JoinChance / 100.0) code = 99;
      } else {
        if (r() < c.OffChance / 100.0) code = -100;
        else if (r() < st.JoinChance / 100.0) code = 99;
        else if (r() < c.TieChance / 100.0) code = 100;
      }
      if (code != kEmpty) write(step, kMarpLenX, code);
    }
    for (int32_t lane : {kMarpBend, kMarpMod1, kMarpMod2, kMarpGlide})
      if (chance(lane)) normalised(step, lane);
  }
  return out;
}

// Works on a copy in which bit k of the mask picks lane k's chance: mask 5 gives lanes 0 and 2
// onChance and the others offChance. Higher bits are ignored.
TSeq64ComposeSettings Seq64SettingsWithLanes(const TSeq64ComposeSettings& settings, uint32_t laneMask,
                                             int16_t offChance, int16_t onChance) {
  TSeq64ComposeSettings s = settings;
  for (int32_t k = 0; k < kSeq64Lanes; ++k)
    s.Lanes[static_cast<size_t>(k)].Chance = (laneMask >> k) & 1u ? onChance : offChance;
  return s;
}

// Changes only the fields set below, so the other lanes and shared settings stay as the user had
// them. An unknown number answers false and leaves s untouched.
bool Seq64SpeedPreset(TSeq64ComposeSettings& s, int32_t preset) {
  struct TRow {
    int32_t Preset;
    int16_t D, Min, Max;
  };
  static const TRow kRows[] = {{14, 0, -3, 3}, {15, 0, 0, 12},  {16, 25, -3, 3},
                               {17, 25, 0, 12}, {18, 58, -7, 7}, {19, 58, -24, 24}};
  for (const TRow& row : kRows) {
    if (row.Preset != preset) continue;
    s.Common.StepChance = 100;
    s.Lanes[kSeq64Offset].Chance = 100;
    s.Lanes[kSeq64LenX].Chance = 100;
    s.Common.Alter = 7;
    // Tie and off get the same chance. For D = 58 the threshold in BuildRiffs is 0.435: with
    // separate draws about 68% of freshly drawn lengths become ties or offs, while with one shared
    // draw only the kind tested first can occur, at 43.5%.
    s.Common.TieChance = row.D;
    s.Common.OffChance = row.D;
    s.Lanes[kSeq64Offset].Min = row.Min;
    s.Lanes[kSeq64Offset].Max = row.Max;
    return true;
  }
  return false;
}

// Unknown numbers answer an empty string, not null, so the result can be shown without a test.
const char* Seq64SpeedPresetCaption(int32_t preset) {
  switch (preset) {
    case 14: return "Constant beat fine";
    case 15: return "Constant beat coarse";
    case 16: return "Groove Fine";
    case 17: return "Groove Coarse";
    case 18: return "Expression Fine";
    case 19: return "Expression Coarse";
    case 29: return "Whats this?";
    default: return "";
  }
}

const char* const kSeq64SpeedPresetInfo =
    "Speed settings for the compose function. Constant is every beat, groove is most beats with ties and offs, "
    "and expression is mostly ties and offs.";
