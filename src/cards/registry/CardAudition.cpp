/*
 * Builds the MIDI test songs and the input sounds used to audition cards, then turns the rendered
 * audio into figures and fault texts. The note lists are shared by both halves: a song is written
 * from the same times its measuring function later reads, so a render must start at the song's
 * time zero and hold interleaved stereo floats at kRate. MeasureInstrument and MeasureEffect fill
 * a TFigures, Faults holds it against the limits and TableRow prints both. The range test runs
 * beside this: RangeSong and MeasureRange both call RangeNotes and must be given the same keyStep,
 * and RangeFaults condenses the findings.
 */
#include "cards/registry/CardAudition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>

#include "dsp/FourierTransform.h"
#include "sampler/SamplerBank.h"

namespace audition {

namespace {

// NaN means a figure could not be measured and prints as "-"; minus infinity is the level of pure
// silence. The limit tests rely on the difference, since NaN fails each comparison while minus
// infinity passes an upper limit.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The instrument song. A4 is held first, alone, so its window holds no other
// note's release.
constexpr TNote kHeldA4{0, 800, 69, 100};
constexpr TNote kLow{1100, 1500, 48, 100};
constexpr TNote kHigh{1800, 2200, 84, 100};
// Ordered from soft to loud: MeasureInstrument subtracts the level of entry 0 from that of entry
// 3, so a reordering changes what the velocity figure means.
constexpr TNote kVelocities[] = {{2500, 2800, 60, 32}, {3000, 3300, 60, 64}, {3500, 3800, 60, 96}, {4000, 4300, 60, 127}};
constexpr int32_t kChordOn = 4600, kChordOff = 5200;
constexpr int32_t kChord[] = {60, 64, 67, 72};
// The effect song: a chord, then two notes; the tail follows.
constexpr TNote kEffectNotes[] = {{0, 1000, 60, 100}, {0, 1000, 64, 100}, {0, 1000, 67, 100},
                                  {1000, 1500, 72, 100}, {1500, 2000, 76, 100}};
constexpr int32_t kEffectInputMs = 2500;  // the span whose level is compared

// Tick is absolute, counted from the start of the song; Smf turns it into the delta times the file
// needs.
struct TEvent {
  int32_t Tick;
  uint8_t Status, Data1, Data2;
};

// A format-0 file at 480 ticks per quarter and 120 bpm (0.96 ticks per ms).
std::vector<uint8_t> Smf(std::vector<TEvent> events, int32_t endMs) {
  // AddNote appends a note's on and off together, so the ticks arrive out of order, and the
  // unsigned deltas below need them ascending. Ties occur in the effect song: at 1000 ms the three
  // chord notes end on the tick where key 72 starts.
  std::stable_sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) {
    return a.Tick != b.Tick ? a.Tick < b.Tick : (a.Status & 0xF0) < (b.Status & 0xF0);  // offs first
  });
  std::vector<uint8_t> track;
  // Variable-length quantity: groups of seven bits, highest first, with the top bit set on all but
  // the last byte. The groups are collected lowest first and written backwards. 768 ticks (800 ms)
  // gives groups 0 and 6, written as 86 00 in hex. Zero still writes one byte because the loop
  // tests at its end, and five bytes hold any 32-bit value.
  auto delta = [&](uint32_t v) {
    uint8_t bytes[5];
    int n = 0;
    do {
      bytes[n++] = static_cast<uint8_t>(v & 0x7F);
      v >>= 7;
    } while (v);
    while (n--) track.push_back(static_cast<uint8_t>(bytes[n] | (n ? 0x80 : 0)));
  };
  delta(0);
  track.insert(track.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500000 us per quarter
  int32_t at = 0;
  for (const TEvent& e : events) {
    delta(static_cast<uint32_t>(e.Tick - at));
    at = e.Tick;
    track.insert(track.end(), {e.Status, e.Data1, e.Data2});
  }
  // The end-of-track event is placed at endMs, or right after the last event if that lies later,
  // so the delta can't go negative.
  delta(static_cast<uint32_t>(std::max(0, static_cast<int32_t>(std::lround(endMs * 0.96)) - at)));
  track.insert(track.end(), {0xFF, 0x2F, 0x00});
  // Header fields are big-endian: length 6, format 0, one track, and 01 E0 = 480 ticks per
  // quarter. The track's length follows, which is why the track is built first.
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  const auto size = static_cast<uint32_t>(track.size());
  for (int shift : {24, 16, 8, 0}) file.push_back(static_cast<uint8_t>(size >> shift));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

void AddNote(std::vector<TEvent>& events, const TNote& n) {
  auto tick = [](int32_t ms) { return static_cast<int32_t>(std::lround(ms * 0.96)); };
  events.push_back({tick(n.OnMs), 0x90, static_cast<uint8_t>(n.Key), static_cast<uint8_t>(n.Velocity)});
  events.push_back({tick(n.OffMs), 0x80, static_cast<uint8_t>(n.Key), 0});
}

size_t Frame(double ms) { return static_cast<size_t>(std::lround(ms * kRate / 1000.0)); }
size_t Frames(const std::vector<float>& s) { return s.size() / 2; }

// Zero gives minus infinity. NaN fails the comparison and gives minus infinity too, so broken
// samples have to be caught by AllFinite and not by a level.
double Db(double v) { return v > 0 ? 20 * std::log10(v) : -kInf; }

// RMS of both channels over frames [from, to).
double Rms(const std::vector<float>& s, size_t from, size_t to) {
  // The range is cut to the render's length. A window wholly past the end gives 0, which Db turns
  // into minus infinity, just as silence would.
  to = std::min(to, Frames(s));
  if (from >= to) return 0;
  double e = 0;
  for (size_t i = 2 * from; i < 2 * to; ++i) e += static_cast<double>(s[i]) * s[i];
  return std::sqrt(e / static_cast<double>(2 * (to - from)));
}
double Peak(const std::vector<float>& s, size_t from, size_t to) {
  to = std::min(to, Frames(s));
  double p = 0;
  for (size_t i = 2 * from; i < 2 * to; ++i) p = std::max(p, static_cast<double>(std::fabs(s[i])));
  return p;
}
// Averages the two channels. The result is shorter than asked for, or empty, when the render ends
// early, and the pitch and spectrum functions check its size for that reason.
std::vector<double> Mono(const std::vector<float>& s, size_t from, size_t to) {
  to = std::min(to, Frames(s));
  std::vector<double> m;
  for (size_t i = from; i < to; ++i) m.push_back(0.5 * (static_cast<double>(s[2 * i]) + s[2 * i + 1]));
  return m;
}

double KeyHz(int32_t key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

}  // namespace

// Energy above 16 kHz that lies off the harmonics of f0, against the whole
// (Hann window of 8192 samples), in dB. The pitch estimate is a hertz or two
// off at the top keys, which moves its tenth harmonic out of its bins: f0 is
// first taken again from the highest clear harmonic under 16 kHz.
double NonHarmonicHfDb(const std::vector<double>& x, double f0) {
  // Needs 8192 samples and some energy among them; otherwise the answer is NaN. Only the first
  // 8192 are used.
  constexpr size_t n = 8192;
  if (x.size() < n) return kNaN;
  std::vector<double> w(n), zero(n, 0.0), re(n), im(n);
  double total = 0;
  for (size_t i = 0; i < n; ++i) {
    w[i] = x[i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / n));
    total += w[i] * w[i];
  }
  if (total <= 0) return kNaN;
  ForwardFFT(static_cast<int32_t>(n), w.data(), zero.data(), re.data(), im.data());
  std::vector<double> power(n / 2);
  for (size_t k = 0; k < n / 2; ++k) power[k] = re[k] * re[k] + im[k] * im[k];
  const double binHz = static_cast<double>(kRate) / n;
  if (f0 > 0) {
    struct TPeak {
      int h;
      size_t k;
      double p;
    };
    std::vector<TPeak> peaks;
    double strongest = 0;
    // For each harmonic the strongest bin within three of the expected place is kept. The bounds
    // keep k-1 and k+1 inside the power array, which the interpolation further down reads without
    // checking.
    for (int h = 1; h * f0 < 16000.0; ++h) {
      const auto centre = static_cast<size_t>(std::lround(h * f0 / binHz));
      TPeak best{h, 0, 0};
      for (size_t k = centre > 3 ? centre - 3 : 1; k <= centre + 3 && k + 1 < n / 2; ++k)
        if (power[k] > best.p) best = {h, k, power[k]};
      if (best.k == 0) continue;
      peaks.push_back(best);
      strongest = std::max(strongest, best.p);
    }
    for (auto it = peaks.rbegin(); it != peaks.rend(); ++it) {
      // Starts from the highest harmonic, since an error in its bin is divided by h: half a bin at
      // the tenth harmonic moves f0 by a twentieth of a bin. Harmonics more than 30 dB under the
      // strongest are passed over, and so are bins that don't stand above both neighbours, as
      // their true peak may lie outside the searched bins. If none qualifies, the given f0 stays.
      if (it->p < 1e-3 * strongest || power[it->k - 1] >= it->p || power[it->k + 1] >= it->p) continue;
      // The peak between bins, from the log powers about it.
      const double a = std::log(std::max(power[it->k - 1], 1e-300)), b = std::log(it->p),
                   c = std::log(std::max(power[it->k + 1], 1e-300));
      // Vertex of the parabola through the three log powers. With equal neighbours the shift is 0;
      // a louder right neighbour (c > a) makes it positive, as the divisor is negative at a peak.
      const double shift = 0.5 * (a - c) / (a - 2 * b + c);
      f0 = (static_cast<double>(it->k) + std::clamp(shift, -0.5, 0.5)) * binHz / it->h;
      break;
    }
  }
  double off = 0;
  for (size_t k = static_cast<size_t>(std::ceil(16000.0 / binHz)); k < n / 2; ++k) {
    const double hz = static_cast<double>(k) * binHz;
    // Bins within three of a multiple of f0 count as harmonic, which leaves room for the Hann
    // window's main lobe and a small error in f0. Without a positive f0 nothing is excluded and
    // all energy above 16 kHz counts.
    if (f0 > 0 && std::fabs(hz - std::round(hz / f0) * f0) <= 3 * binHz) continue;
    off += 2 * power[k];  // both sides of the spectrum
  }
  // Parseval: the bins' powers sum to n times the window's energy.
  return 10 * std::log10(std::max(off / (static_cast<double>(n) * total), 1e-30));
}

namespace {

bool AllFinite(const std::vector<float>& s) {
  for (float v : s)
    if (!std::isfinite(v)) return false;
  return true;
}

std::string Number(double v) {
  if (std::isnan(v)) return "-";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

}  // namespace

// The fundamental of x in Hz by the cumulative-mean-normalised difference
// (autocorrelation's difference form), 30 Hz..4 kHz; NaN when nothing periodic.
double FundamentalHz(const std::vector<double>& raw) {
  // Lags are periods in samples, so the longest lag sets the lowest pitch. The input must hold the
  // comparison window of 4096 samples plus the longest lag and its neighbour.
  const size_t maxLag = kRate / 30, minLag = kRate / 4000, width = 4096;
  if (raw.size() < maxLag + width + 2) return kNaN;
  // Four one-pole low-passes at 3 kHz first: noise and the top octave would blur the period.
  std::vector<double> x = raw;
  const double k = 1 - std::exp(-2 * M_PI * 3000.0 / kRate);
  for (int pass = 0; pass < 4; ++pass) {
    double y = 0;
    for (double& v : x) {
      y += k * (v - y);
      v = y;
    }
  }
  std::vector<double> d(maxLag + 2, 0.0), dn(maxLag + 2, 1.0);
  // Runs one lag beyond maxLag so that the interpolation can read the right neighbour even when
  // the best lag is maxLag itself.
  for (size_t lag = 1; lag <= maxLag + 1; ++lag) {
    double sum = 0;
    for (size_t j = 0; j < width; ++j) {
      const double diff = x[j] - x[j + lag];
      sum += diff * diff;
    }
    d[lag] = sum;
  }
  double running = 0;
  for (size_t lag = 1; lag <= maxLag + 1; ++lag) {
    running += d[lag];
    // Each difference is divided by the mean of the differences up to its lag, so values near 1
    // mean no repetition and values near 0 a true period. Silence leaves the running sum at 0 and
    // reads as 1, which ends in NaN below.
    dn[lag] = running > 0 ? d[lag] * static_cast<double>(lag) / running : 1.0;
  }
  size_t best = 0;
  // Takes the first dip under 0.15 and follows it to its bottom, not the deepest dip overall: a
  // tone repeats just as well at two or three periods, and choosing one of those would report it
  // an octave or more too low.
  for (size_t lag = minLag; lag <= maxLag; ++lag)
    if (dn[lag] < 0.15) {
      while (lag + 1 <= maxLag && dn[lag + 1] < dn[lag]) ++lag;
      best = lag;
      break;
    }
  // No clear dip: the lowest point is accepted up to 0.5, which lets a noisy or decaying tone
  // through; above that there is no pitch.
  if (!best) {
    best = minLag;
    for (size_t lag = minLag; lag <= maxLag; ++lag)
      if (dn[lag] < dn[best]) best = lag;
    if (dn[best] > 0.5) return kNaN;
  }
  const double a = dn[best - 1], b = dn[best], c = dn[best + 1];
  const double bend = a - 2 * b + c;
  // A parabola through the neighbours places the period between whole samples. This matters at
  // high keys: at a lag of 40, one whole sample is about 43 cents, far over the 10-cent limit in
  // Faults.
  const double shift = bend > 0 ? 0.5 * (a - c) / bend : 0.0;
  return kRate / (static_cast<double>(best) + std::clamp(shift, -0.5, 0.5));
}

// Power-weighted mean frequency within 60 cents either side of the estimate, so it refines an
// estimate and can't find a pitch by itself. For 440 Hz the band is about 425 to 455.5 Hz, widened
// to whole bins. A NaN estimate fails the first test and comes back as NaN.
double StrikeToneHz(const std::vector<double>& x, double estimate) {
  if (!(estimate > 0) || x.size() < 4096) return kNaN;
  // The largest power of two that fits, up to 32768: a longer window gives narrower bins and a
  // finer mean.
  size_t n = 4096;
  while (n * 2 <= x.size() && n < 32768) n *= 2;
  std::vector<double> w(n), zero(n, 0.0), re(n), im(n);
  for (size_t i = 0; i < n; ++i) w[i] = x[i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / n));
  if (!ForwardFFT(static_cast<int32_t>(n), w.data(), zero.data(), re.data(), im.data())) return kNaN;
  const double binHz = static_cast<double>(kRate) / n, span = std::pow(2.0, 60.0 / 1200);
  const auto from = static_cast<size_t>(std::floor(estimate / span / binHz));
  const size_t to = std::min(n / 2 - 1, static_cast<size_t>(std::ceil(estimate * span / binHz)));
  double power = 0, moment = 0;
  for (size_t k = std::max<size_t>(from, 1); k <= to; ++k) {
    const double p = re[k] * re[k] + im[k] * im[k];
    power += p;
    moment += p * static_cast<double>(k);
  }
  return power > 0 ? moment / power * binHz : kNaN;
}

namespace {

// The pitch figure of a held note: the period that best repeats, or a bell's strike tone near it.
double PitchHz(const std::vector<double>& x, bool strikeTone) {
  const double hz = FundamentalHz(x);
  return strikeTone ? StrikeToneHz(x, hz) : hz;
}

}  // namespace

// The held A4, the low and the high note, four velocities of key 60, then the chord. Built once on
// the first call; callers share the same list.
const std::vector<TNote>& InstrumentNotes() {
  static const std::vector<TNote> notes = [] {
    std::vector<TNote> n = {kHeldA4, kLow, kHigh};
    n.insert(n.end(), std::begin(kVelocities), std::end(kVelocities));
    for (int32_t key : kChord) n.push_back({kChordOn, kChordOff, key, 127});
    return n;
  }();
  return notes;
}

const std::vector<TNote>& EffectNotes() {
  static const std::vector<TNote> notes(std::begin(kEffectNotes), std::end(kEffectNotes));
  return notes;
}

// Figures a measuring function doesn't set stay NaN and print as "-": LevelDb for an instrument;
// pitch, HF and velocity for an effect.
TFigures::TFigures()
    : PitchCents(kNaN), RmsDb(kNaN), PeakDb(kNaN), DcDb(kNaN), HfDb(kNaN), TailDb(kNaN), VelocityDb(kNaN), LevelDb(kNaN) {}

std::vector<uint8_t> InstrumentSong() {
  std::vector<TEvent> events;
  for (const TNote& n : InstrumentNotes()) AddNote(events, n);
  return Smf(events, kChordOff);
}

std::vector<uint8_t> EffectSong() {
  std::vector<TEvent> events;
  for (const TNote& n : EffectNotes()) AddNote(events, n);
  return Smf(events, kEffectNotes[4].OffMs);
}

// Two seconds of 16-bit stereo noise as a complete WAV file in memory. The seed is fixed, so each
// call gives the same bytes and renders can be compared.
std::vector<uint8_t> SideInputWave() {
  const uint32_t frames = 2 * kRate, bytes = frames * 4;
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  // Writes the low n bytes of v, lowest first, as RIFF wants its numbers.
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(36 + bytes, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4), put(1, 2), put(2, 2), put(kRate, 4), put(kRate * 4, 4), put(4, 2), put(16, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put(bytes, 4);
  uint32_t seed = 0x2545F491;
  for (uint32_t i = 0; i < 2 * frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits of the seed become a value from -1 up to 1. Uniform noise has an RMS of
    // 1/sqrt(3), so the factor sqrt(3) brings it to 0.25, with peaks near 0.433 that stay clear of
    // clipping.
    const double v = (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * 0.25 * std::sqrt(3.0);  // RMS 0.25
    put(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))), 2);
  }
  return b;
}

// Saves a bank of one sine sample, one instrument and one preset at program 0 in bank 0. Returns
// true only if SaveToFile gives 1.
bool WriteToneBank(const std::string& path) {
  // 100 samples a period at 26163 Hz: middle C within a tenth of a cent.
  constexpr uint32_t kPeriod = 100, kSampleRate = 26163;
  auto bank = std::make_unique<TSamplerBank>();
  bank->FileName = path;
  bank->SetDefaults();
  bank->BankName = "Tone";
  bank->SetBankNumber(0);
  TSBSample* s = bank->Samples.Add();
  const uint32_t length = 20 * kPeriod;
  s->Header.Length = length;
  s->Header.SampleId = 1;
  s->Header.Scale = kUnitySampleScale;
  s->Header.RootKey = 60;
  // The loop runs from sample 1000 to 2000, ten whole periods, and both ends lie at phase zero, so
  // the sine goes on across the join without a step.
  s->Header.LoopStart = 10 * kPeriod;
  s->Header.LoopEnd = length;
  s->Header.LoopType = 1;
  s->SetName("Tone");
  s->SetFormat(1, kSampleRate);
  s->AllocateData();
  for (uint32_t i = 0; i < length; ++i)
    s->Data[i] = static_cast<int16_t>(std::lround(8000.0 * std::sin(2 * M_PI * i / kPeriod)));
  TSBInstrument* instrument = bank->Instruments.Add();
  instrument->Name = "Tone";
  instrument->AddZoneForSample(s);
  TSBPreset* preset = bank->Presets.Add();
  preset->Name = "Tone";
  preset->Program = 0;
  preset->AddZone()->SetInstrument(instrument);
  bank->Changed();
  return bank->SaveToFile(path) == 1;
}

// Reads the render of InstrumentSong at that song's note times. It must reach 5 s past the chord's
// release: frames beyond its end count as silence and would make the tail figure minus infinity.
TFigures MeasureInstrument(const std::vector<float>& s, bool struck, bool strikeTone) {
  TFigures f;
  f.Finite = AllFinite(s);
  // The first 200 ms are left out so that the attack doesn't colour the level, DC and pitch of the
  // held part.
  const size_t heldFrom = Frame(kHeldA4.OnMs + 200), heldTo = Frame(kHeldA4.OffMs);
  // A struck note (a drum's, a bar's) dies away before the held part ends: its level is the whole note's.
  f.RmsDb = Db(Rms(s, struck ? 0 : heldFrom, heldTo));
  const std::vector<double> held = Mono(s, heldFrom, heldTo);
  double mean = 0;
  for (double v : held) mean += v;
  f.DcDb = held.empty() ? kNaN : Db(std::fabs(mean / static_cast<double>(held.size())));
  // The worst key; a key without a pitch makes it NaN.
  const double a4 = FundamentalHz(held);
  double worst = 0;
  for (const TNote& n : {kHeldA4, kLow, kHigh}) {
    // The A4 estimate is reused because the spectrum figure below needs it too. The other two keys
    // skip 150 ms of attack and stop at their note-off.
    const double hz = n.Key == kHeldA4.Key ? (strikeTone ? StrikeToneHz(held, a4) : a4)
                                           : PitchHz(Mono(s, Frame(n.OnMs + 150), Frame(n.OffMs)), strikeTone);
    const double cents = 1200 * std::log2(hz / KeyHz(n.Key));
    if (std::isnan(cents)) {
      worst = kNaN;
      break;
    }
    // Compares sizes but keeps the sign, so the fault text can tell sharp from flat.
    if (std::fabs(cents) > std::fabs(worst)) worst = cents;
  }
  f.PitchCents = worst;
  f.HfDb = NonHarmonicHfDb(held, std::isnan(a4) ? KeyHz(kHeldA4.Key) : a4);
  const auto velocityRms = [&](const TNote& n) { return Db(Rms(s, Frame(n.OnMs + 50), Frame(n.OffMs))); };
  f.VelocityDb = velocityRms(kVelocities[3]) - velocityRms(kVelocities[0]);
  // The window runs 500 ms past the chord's release, so a peak just after the note-offs is counted
  // as well.
  f.PeakDb = Db(Peak(s, Frame(kChordOn), Frame(kChordOff + 500)));
  f.TailDb = Db(Peak(s, Frame(kChordOff + 4900), Frame(kChordOff + 5000)));
  return f;
}

// Level and DC are taken from the first 2500 ms, which hold the 2000 ms of notes and the start of
// the tail; the peak and the comparison with the input use the full length.
TFigures MeasureEffect(const std::vector<float>& s, const std::vector<float>& input) {
  TFigures f;
  f.Finite = AllFinite(s);
  const size_t to = Frame(kEffectInputMs);
  const double rms = Rms(s, 0, to);
  f.RmsDb = Db(rms);
  f.PeakDb = Db(Peak(s, 0, Frames(s)));
  const std::vector<double> m = Mono(s, 0, to);
  double mean = 0;
  for (double v : m) mean += v;
  f.DcDb = m.empty() ? kNaN : Db(std::fabs(mean / static_cast<double>(m.size())));
  // Whole renders: a delay's echoes and a reverb's tail count as its output.
  f.LevelDb = Db(Rms(s, 0, Frames(s)) * std::sqrt(static_cast<double>(Frames(s)))) -
              Db(Rms(input, 0, Frames(input)) * std::sqrt(static_cast<double>(Frames(input))));
  // Where the output falls silent for good, and how loud it was just before.
  size_t last = Frames(s);
  while (last > 0 && s[2 * last - 2] == 0.0f && s[2 * last - 1] == 0.0f) --last;
  // Peak of the last 10 ms before the exact zeros begin. A tail cut off while still sounding shows
  // up as a high value; a fade to nothing gives a low one. A wholly silent output gives minus
  // infinity here and is reported by its RMS.
  f.TailDb = last == 0 ? -kInf : Db(Peak(s, last > Frame(10) ? last - Frame(10) : 0, last));
  return f;
}

// Most limits are written as a negated pass condition, so a NaN figure is a fault and doesn't slip
// through. Pitch is the exception: NaN has its own text, and the 10-cent test is false for it, so
// one cause isn't reported twice.
std::vector<std::string> Faults(const TCardIdentity& id, const TFigures& f) {
  std::vector<std::string> faults;
  auto say = [&](const char* format, double v) {
    char text[160];
    std::snprintf(text, sizeof text, format, v);
    faults.push_back(text);
  };
  if (!f.Finite) faults.push_back("output not finite");
  if (id.Kind == TCardKind::Effect) {
    // A silent effect gets this text alone, not a level difference as well. Cards marked
    // GainEffect may change the level by any amount.
    if (!(f.RmsDb > -60)) say("silent: output %.1f dBFS", f.RmsDb);
    else if (!id.GainEffect && !(std::fabs(f.LevelDb) <= 6)) say("level %+.1f dB against its input (limit 6)", f.LevelDb);
    if (!(f.TailDb <= -80)) say("its output ends at %.1f dBFS, not faded out (limit -80)", f.TailDb);
    return faults;
  }
  if (!(f.RmsDb >= -40 && f.RmsDb <= -6)) say("held note RMS %.1f dBFS (limits -40..-6)", f.RmsDb);
  if (!id.Unpitched && std::isnan(f.PitchCents)) faults.push_back("no pitch found at keys 48, 69 and 84");
  if (!id.Unpitched && std::fabs(f.PitchCents) > 10) say("pitch %+.0f cents (limit 10)", f.PitchCents);
  if (!(f.VelocityDb >= 1)) say("velocity 127 against 32: %+.1f dB (it must be louder)", f.VelocityDb);
  // The limit is the largest positive 16-bit sample, a hair under 0 dBFS.
  if (!(f.PeakDb < Db(32767.0 / 32768.0))) say("four-note chord at velocity 127 reaches full scale (%.2f dBFS)", f.PeakDb);
  if (!(f.DcDb < -50)) say("DC %.1f dBFS (limit -50)", f.DcDb);
  if (id.BandLimited && !(f.HfDb < -50)) say("non-harmonic energy above 16 kHz %.1f dB (limit -50)", f.HfDb);
  if (!(f.TailDb < -60)) say("level 5 s after the last note-off %.1f dBFS (limit -60)", f.TailDb);
  return faults;
}

namespace {

constexpr int32_t kRangeVelocities[] = {40, 64, 100, 127};
// Notes sound for 600 ms of a 1000 ms slot and chords for 800 of 1500; the rest is room for the
// release. MeasureRange reads whole slots, so a release longer than that runs into the next note's
// figures.
constexpr int32_t kSlotMs = 1000, kHoldMs = 600, kChordSlotMs = 1500, kChordHoldMs = 800;
constexpr int32_t kRangeChords[3][4] = {{36, 40, 43, 48}, {60, 64, 67, 72}, {84, 88, 91, 96}};

// The mean of x over the whole periods of hz it holds: a low key's last part period reads as no DC.
double DcOverPeriods(const std::vector<double>& x, double hz) {
  // Key 36 (65.4 Hz) has about 26.2 periods in a 400 ms window; averaging over 26 of them keeps
  // the odd part from looking like DC. If x is shorter than one period, all of it is used.
  size_t n = x.size();
  const double period = kRate / hz;
  if (static_cast<double>(n) > period) n = static_cast<size_t>(std::floor(std::floor(static_cast<double>(n) / period) * period));
  if (n == 0) return kNaN;
  double mean = 0;
  for (size_t i = 0; i < n; ++i) mean += x[i];
  return Db(std::fabs(mean / static_cast<double>(n)));
}

// A card that plays a bank's samples keeps the bank's own tuning.
bool FollowsBankTuning(const TCardIdentity& id) { return id.BankTuning; }

std::string Figure(const char* format, double v) {
  char text[160];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

// The order is one opening note, then each velocity over all keys, then the three chords.
// MeasureRange tells them apart by First and by Chord, which is -1 for single notes.
std::vector<TRangeNote> RangeNotes(int32_t keyStep) {
  keyStep = std::max<int32_t>(1, keyStep);
  std::vector<int32_t> keys;
  for (int32_t k = kRangeLowKey; k <= kRangeHighKey; k += keyStep) keys.push_back(k);
  // Each key an octave and a half or more from the one before: a step through the list coprime with its length.
  const auto n = static_cast<int32_t>(keys.size());
  // 18 semitones in list places, rounded up: a key step of 5 gives 22 / 5 = 4 places, or 20
  // semitones. If the list had 10 keys, 4, 5 and 6 share a factor with 10, so the jump becomes 7;
  // otherwise i * jump % n would repeat some keys and miss others.
  int32_t jump = std::max<int32_t>(1, (18 + keyStep - 1) / keyStep);
  while (n > 1 && std::gcd(jump, n) != 1) ++jump;
  std::vector<TRangeNote> notes;
  int32_t at = 0;
  // Key 60 at velocity 100 opens the song and is marked First, so a fault in the card's very first
  // note can be told from one in later notes. It is kept out of the velocity comparison.
  notes.push_back({{0, kHoldMs, 60, 100}, true, -1});
  at += kSlotMs;
  for (int32_t v : kRangeVelocities)
    for (int32_t i = 0; i < n; ++i) {
      notes.push_back({{at, at + kHoldMs, keys[static_cast<size_t>((i * jump) % n)], v}, false, -1});
      at += kSlotMs;
    }
  for (int32_t c = 0; c < 3; ++c) {
    for (int32_t key : kRangeChords[c]) notes.push_back({{at, at + kChordHoldMs, key, 127}, false, c});
    at += kChordSlotMs;
  }
  return notes;
}

std::vector<uint8_t> RangeSong(int32_t keyStep) {
  std::vector<TEvent> events;
  int32_t end = 0;
  for (const TRangeNote& n : RangeNotes(keyStep)) {
    AddNote(events, n.Note);
    end = std::max(end, n.Note.OffMs);
  }
  return Smf(events, end);
}

std::string TRangeFinding::Text() const {
  char where[96];
  if (Chord) std::snprintf(where, sizeof where, "chord from key %d velocity %d", Key, Velocity);
  else std::snprintf(where, sizeof where, "key %d velocity %d%s", Key, Velocity, First ? " (first note)" : "");
  return std::string(where) + ": " + What;
}

// Each check becomes a margin in its own unit, dB or cents: the distance to its limit, negative
// when broken. Worst holds the smallest margin even when nothing fails, so a card that passes
// still shows where it comes closest.
TRangeResult MeasureRange(const TCardIdentity& id, const std::vector<float>& s, int32_t keyStep) {
  TRangeResult r;
  r.Measured = true;
  r.Worst.Margin = kInf;
  auto find = [&](const TRangeNote& n, const std::string& what, double margin) {
    // An unmeasurable figure counts as the worst possible one, so NaN is reported as a fault.
    TRangeFinding f{n.Note.Key, n.Note.Velocity, n.First, n.Chord >= 0, what, std::isnan(margin) ? -kInf : margin};
    if (f.Margin < 0) r.Faults.push_back(f);
    if (f.Margin < r.Worst.Margin) r.Worst = f;
  };
  // Nothing else is measured on such a render: a single NaN or infinity would spoil the sums. The
  // finding is pinned to the opening note because no single key is to blame.
  if (!AllFinite(s)) {
    find(RangeNotes(keyStep).front(), "output not finite", -kInf);
    return r;
  }
  const bool struck = id.Unpitched || id.Struck;
  const double fullScale = Db(32767.0 / 32768.0);
  // The first half second of each key's note at each velocity, for the velocity figures.
  std::vector<std::array<double, 4>> attack(static_cast<size_t>(kRangeHighKey + 1), {kNaN, kNaN, kNaN, kNaN});
  std::vector<TRangeNote> notes = RangeNotes(keyStep);
  // These pointers lead into notes, so that list must not grow or be reordered once they are set.
  std::vector<const TRangeNote*> keyNote(static_cast<size_t>(kRangeHighKey + 1), nullptr);
  for (const TRangeNote& n : notes) {
    const TNote& t = n.Note;
    if (n.Chord >= 0) {
      // A chord's four notes share one window, so it is measured once, at its lowest note, which
      // is also the key the finding names.
      if (t.Key != kRangeChords[n.Chord][0]) continue;
      const double peak = Db(Peak(s, Frame(t.OnMs), Frame(t.OnMs + kChordSlotMs)));
      find(n, Figure("four-note chord reaches full scale (%.2f dBFS)", peak), fullScale - peak);
      continue;
    }
    const double peak = Db(Peak(s, Frame(t.OnMs), Frame(t.OnMs + kSlotMs)));
    find(n, Figure("reaches full scale (%.2f dBFS)", peak), fullScale - peak);
    const double first = Db(Rms(s, Frame(t.OnMs), Frame(t.OnMs + 500)));
    if (t.Velocity >= 64) find(n, Figure("first half second %.1f dBFS (limit -45)", first), first + 45);
    if (!n.First) {
      // The place of the velocity in kRangeVelocities (40, 64, 100, 127 give 0 to 3). It is always
      // found, because RangeNotes takes the velocities of these notes from the same table.
      const size_t vi = static_cast<size_t>(std::find(std::begin(kRangeVelocities), std::end(kRangeVelocities), t.Velocity) -
                                            std::begin(kRangeVelocities));
      attack[static_cast<size_t>(t.Key)][vi] = first;
      if (t.Velocity == 127) keyNote[static_cast<size_t>(t.Key)] = &n;
    }
    const std::vector<double> held = Mono(s, Frame(t.OnMs + 200), Frame(t.OffMs));
    if (t.Velocity == 100 && !n.First) {
      // A struck card is measured from the onset, as its sound may be nearly gone after 200 ms.
      const double rms = Db(Rms(s, Frame(struck ? t.OnMs : t.OnMs + 200), Frame(t.OffMs)));
      find(n, Figure("held note RMS %.1f dBFS (limit -6)", rms), -6 - rms);
      if (id.BandLimited) {
        const double hz = FundamentalHz(held);
        // Cuts exactly the 8192 samples NonHarmonicHfDb needs. A render that ends sooner gives NaN
        // and so a fault. Without a found pitch, the key's nominal one is used.
        const double hf = NonHarmonicHfDb(Mono(s, Frame(t.OnMs + 150), Frame(t.OnMs + 150) + 8192), std::isnan(hz) ? KeyHz(t.Key) : hz);
        find(n, Figure("non-harmonic energy above 16 kHz %.1f dB (limit -50)", hf), -50 - hf);
      }
    }
    const double dc = DcOverPeriods(held, KeyHz(t.Key));
    find(n, Figure("DC %.1f dBFS (limit -50)", dc), -50 - dc);
    if (!id.Unpitched && !FollowsBankTuning(id)) {
      const double cents =
          1200 * std::log2(PitchHz(Mono(s, Frame(t.OnMs + 150), Frame(t.OffMs)), id.StrikeTone) / KeyHz(t.Key));
      find(n, std::isnan(cents) ? std::string("no pitch found") : Figure("pitch %+.0f cents (limit 10)", cents),
           10 - std::fabs(cents));
    }
  }
  for (int32_t key = kRangeLowKey; key <= kRangeHighKey; ++key) {
    const TRangeNote* n = keyNote[static_cast<size_t>(key)];
    // Keys skipped by the key step have no note, and so no velocity figures.
    if (!n) continue;
    const std::array<double, 4>& a = attack[static_cast<size_t>(key)];
    // A copy with velocity 64, so the finding names the soft note that is too quiet and not the
    // loud one it is compared with.
    TRangeNote at64 = *n;
    at64.Note.Velocity = 64;
    find(at64, Figure("%.1f dB under velocity 127 (limit 24)", a[3] - a[1]), 24 - (a[3] - a[1]));
    // Velocity 127 has to be at least 1 dB above velocity 40: a difference of 0.4 dB gives a
    // margin of -0.6 and a fault.
    find(*n, Figure("%+.1f dB against velocity 40 (it must be louder)", a[3] - a[0]), a[3] - a[0] - 1);
  }
  return r;
}

// Writes one text per group, that of the smallest margin, with the number of findings when there
// is more than one. Groups keep the order in which they first appear.
std::vector<std::string> RangeFaults(const TRangeResult& r) {
  // Grouped by what failed (the text before its figure), worst first within each.
  std::vector<std::pair<std::string, std::vector<const TRangeFinding*>>> groups;
  for (const TRangeFinding& f : r.Faults) {
    // "held note RMS -3.2 dBFS (limit -6)" is cut to "held note RMS ", so the same failure on
    // other keys falls into one group. The wording ahead of the figure therefore decides the
    // grouping.
    std::string kind = f.What.substr(0, f.What.find_first_of("-+0123456789("));
    if (f.Chord) kind = "chord " + kind;
    auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == kind; });
    if (g == groups.end()) groups.push_back({kind, {&f}});
    else g->second.push_back(&f);
  }
  std::vector<std::string> texts;
  for (auto& [kind, list] : groups) {
    const TRangeFinding* worst = *std::min_element(list.begin(), list.end(), [](const auto* a, const auto* b) { return a->Margin < b->Margin; });
    std::string t = worst->Text();
    if (list.size() > 1) t += " (" + std::to_string(list.size()) + " notes)";
    texts.push_back(t);
  }
  return texts;
}

std::string TableHeader() {
  return "unit\tkind\tpitch_cents\trms_dbfs\tpeak_dbfs\tdc_dbfs\thf_db\ttail_dbfs\tvelocity_db\tlevel_db\trange_worst\tfaults";
}

// The eight figures must stay in the order of TableHeader's columns. Faults share the last column,
// parted by "; ", with "-" when there are none. No line end is added.
std::string TableRow(const std::string& unit, const std::string& kind, const TFigures& f,
                     const std::vector<std::string>& faults, const std::string& rangeWorst) {
  std::string row = unit + "\t" + kind;
  for (double v : {f.PitchCents, f.RmsDb, f.PeakDb, f.DcDb, f.HfDb, f.TailDb, f.VelocityDb, f.LevelDb})
    row += "\t" + Number(v);
  row += "\t" + rangeWorst + "\t";
  for (size_t i = 0; i < faults.size(); ++i) row += (i ? "; " : "") + faults[i];
  if (faults.empty()) row += "-";
  return row;
}

}  // namespace audition
