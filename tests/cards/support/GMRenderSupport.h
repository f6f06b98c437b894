#pragma once
// General MIDI files for the GM card tests: made from CSV text with csvmidi
// (package midicsv), read back into timed card events, rendered through the
// rack harness and, for comparison, by fluidsynth from the same file and
// SoundFont; plus the per-second measures the comparison uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "song/RackLinks.h"
#include "support/LoudnessCompare.h"

// A folder under /tmp removed with its files.
class TGMTempDir {
 public:
  TGMTempDir() {
    char pattern[] = "/tmp/zarvo-gm-XXXXXX";
    const char* made = mkdtemp(pattern);
    Root_ = made ? made : "/tmp";
  }
  ~TGMTempDir() {
    std::error_code ec;
    if (Root_ != "/tmp") std::filesystem::remove_all(Root_, ec);
  }
  std::string Path(const std::string& name) const { return Root_ + "/" + name; }

 private:
  std::string Root_;
};

inline const char* const kTimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct TTimedEvent {
  double Ms = 0;
  TSynthCardEventData Event;
};

// Writes the CSV and turns it into a MIDI file; false when csvmidi failed.
inline bool MakeMidiFile(const std::string& csv, const std::string& mid) {
  const std::string csvPath = mid + ".csv";
  {
    std::ofstream out(csvPath);
    out << csv;
  }
  return std::system(("csvmidi '" + csvPath + "' '" + mid + "' 2>/dev/null").c_str()) == 0;
}

// The events of a standard MIDI file (format 0 or 1) in time order, as a
// host hands them to a card: a program change carries the channel's bank
// (controller 0 x 128 + controller 32) in Data1, a bend its signed value.
inline std::vector<TTimedEvent> ReadMidiEvents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<TTimedEvent> out;
  if (b.size() < 14 || std::string(b.begin(), b.begin() + 4) != "MThd") return out;
  auto be = [&](size_t p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b[p + static_cast<size_t>(i)];
    return v;
  };
  const int tracks = static_cast<int>(be(10, 2));
  const double division = be(12, 2);
  struct TRaw {
    uint32_t Tick;
    int Order;
    uint8_t Status, D1, D2;
    uint32_t Tempo;  // meta tempo when Status == 0xFF
  };
  std::vector<TRaw> raw;
  size_t p = 14;
  int order = 0;
  for (int t = 0; t < tracks && p + 8 <= b.size(); ++t) {
    const size_t len = be(p + 4, 4);
    size_t q = p + 8;
    const size_t end = std::min(b.size(), q + len);
    p = end;
    uint32_t tick = 0;
    uint8_t running = 0;
    auto vlq = [&]() {
      uint32_t v = 0;
      while (q < end) {
        const uint8_t c = b[q++];
        v = v << 7 | (c & 0x7F);
        if (!(c & 0x80)) break;
      }
      return v;
    };
    while (q < end) {
      tick += vlq();
      if (q >= end) break;
      uint8_t s = b[q];
      if (s == 0xFF) {
        const uint8_t type = b[q + 1];
        q += 2;
        const uint32_t n = vlq();
        if (type == 0x51 && n == 3) raw.push_back({tick, order++, 0xFF, 0, 0, be(q, 3)});
        q += n;
        continue;
      }
      if (s == 0xF0 || s == 0xF7) {
        ++q;
        q += vlq();
        continue;
      }
      if (s & 0x80) {
        running = s;
        ++q;
      } else {
        s = running;
      }
      const int kind = s & 0xF0;
      const uint8_t d1 = b[q++];
      const uint8_t d2 = (kind == 0xC0 || kind == 0xD0) ? 0 : b[q++];
      raw.push_back({tick, order++, s, d1, d2, 0});
    }
  }
  std::stable_sort(raw.begin(), raw.end(), [](const TRaw& a, const TRaw& c) { return a.Tick < c.Tick; });
  double ms = 0, msPerTick = 500.0 / division;
  uint32_t last = 0;
  int bankHi[16] = {}, bankLo[16] = {};
  for (const TRaw& r : raw) {
    ms += (r.Tick - last) * msPerTick;
    last = r.Tick;
    if (r.Status == 0xFF) {
      msPerTick = r.Tempo / 1000.0 / division;
      continue;
    }
    const int16_t ch = r.Status & 0x0F;
    const int kind = r.Status & 0xF0;
    TSynthCardEventData e{static_cast<int16_t>(kind), r.D1, r.D2, ch};
    if (kind == 0xB0 && r.D1 == 0) bankHi[ch] = r.D2;
    if (kind == 0xB0 && r.D1 == 32) bankLo[ch] = r.D2;
    if (kind == 0xC0) {
      e.Data1 = static_cast<int16_t>(bankHi[ch] * 128 + bankLo[ch]);
      e.Data2 = r.D1;
    }
    if (kind == 0xE0) e.Data2 = static_cast<int16_t>((r.D2 << 7 | r.D1) - 8192);
    if (kind == 0xD0) e.Data1 = r.D1;
    out.push_back({ms, e});
  }
  return out;
}

// fluidsynth's render of the file (interleaved stereo floats), reverb and chorus off.
inline std::vector<float> RenderWithFluidSynth(const std::string& sf2, const std::string& mid, int rate) {
  const std::string raw = mid + ".fluid.raw";
  const std::string cmd = "fluidsynth -ni -g 1.0 -R 0 -C 0 -r " + std::to_string(rate) + " -F '" + raw +
                          "' -T raw -O float '" + sf2 + "' '" + mid + "' >/dev/null 2>&1";
  std::vector<float> v;
  if (std::system(cmd.c_str()) != 0) return v;
  std::ifstream in(raw, std::ios::binary);
  in.seekg(0, std::ios::end);
  const auto bytes = static_cast<size_t>(in.tellg());
  in.seekg(0);
  v.resize(bytes / sizeof(float));
  in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
  return v;
}

// Mono sum of interleaved stereo.
inline std::vector<double> MonoOf(const std::vector<float>& v) {
  std::vector<double> m(v.size() / 2);
  for (size_t i = 0; i < m.size(); ++i) m[i] = 0.5 * (v[2 * i] + v[2 * i + 1]);
  return m;
}

inline void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = -2 * M_PI / static_cast<double>(len);
    const std::complex<double> wl(std::cos(ang), std::sin(ang));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], t = w * a[i + k + len / 2];
        a[i + k] = u + t;
        a[i + k + len / 2] = u - t;
        w *= wl;
      }
    }
  }
}

// Spectral centroid (Hz) per second from Hann-windowed 4096-frame power spectra.
inline std::vector<double> CentroidPerSecond(const std::vector<double>& x, int rate) {
  constexpr size_t kN = 4096;
  std::vector<double> out;
  for (size_t s = 0; s + static_cast<size_t>(rate) <= x.size(); s += static_cast<size_t>(rate)) {
    std::vector<double> power(kN / 2, 0.0);
    for (size_t f = s; f + kN <= s + static_cast<size_t>(rate); f += kN / 2) {
      std::vector<std::complex<double>> a(kN);
      for (size_t i = 0; i < kN; ++i) a[i] = x[f + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / kN));
      Fft(a);
      for (size_t k = 0; k < kN / 2; ++k) power[k] += std::norm(a[k]);
    }
    double num = 0, den = 0;
    for (size_t k = 1; k < kN / 2; ++k) {
      num += power[k] * k * rate / static_cast<double>(kN);
      den += power[k];
    }
    out.push_back(den > 0 ? num / den : 0.0);
  }
  return out;
}

// A format-1 song built track by track (tick, record) and written as CSV for csvmidi.
class TCsvSong {
 public:
  explicit TCsvSong(int division = 480) : Division_(division) { Tracks_.emplace_back(); }
  // A new track; answers its number (1-based as in the CSV).
  int AddTrack() {
    Tracks_.emplace_back();
    return static_cast<int>(Tracks_.size());
  }
  void Add(int track, int tick, const std::string& record) {
    Tracks_[static_cast<size_t>(track - 1)].push_back({tick, record});
  }
  void Tempo(int microsPerBeat) { Add(1, 0, "Tempo, " + std::to_string(microsPerBeat)); }
  void Note(int track, int ch, int tick, int length, int key, int velocity) {
    Add(track, tick, "Note_on_c, " + std::to_string(ch) + ", " + std::to_string(key) + ", " + std::to_string(velocity));
    Add(track, tick + length, "Note_off_c, " + std::to_string(ch) + ", " + std::to_string(key) + ", 0");
  }
  void Control(int track, int ch, int tick, int cc, int value) {
    Add(track, tick, "Control_c, " + std::to_string(ch) + ", " + std::to_string(cc) + ", " + std::to_string(value));
  }
  void Program(int track, int ch, int tick, int program) {
    Add(track, tick, "Program_c, " + std::to_string(ch) + ", " + std::to_string(program));
  }
  void Bend(int track, int ch, int tick, int value14) {
    Add(track, tick, "Pitch_bend_c, " + std::to_string(ch) + ", " + std::to_string(value14));
  }
  std::string Csv() const {
    std::ostringstream s;
    s << "0, 0, Header, 1, " << Tracks_.size() << ", " << Division_ << "\n";
    for (size_t t = 0; t < Tracks_.size(); ++t) {
      auto events = Tracks_[t];
      std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      const int n = static_cast<int>(t + 1);
      s << n << ", 0, Start_track\n";
      int last = 0;
      for (const auto& [tick, record] : events) {
        s << n << ", " << tick << ", " << record << "\n";
        last = tick;
      }
      s << n << ", " << last << ", End_track\n";
    }
    s << "0, 0, End_of_file\n";
    return s.str();
  }

 private:
  int Division_;
  std::vector<std::vector<std::pair<int, std::string>>> Tracks_;
};

// Ticks of the songs below: 480 a beat at 120 beats a minute (one tick a little over 1 ms).
constexpr int kBeat = 480;

// About eleven seconds in parts of different loudness: bass alone, piano
// and strings held by the sustain pedal under an expression fade, a rest,
// then drums on channel 10, the piano after a program change, bass, strings
// and a lead bent up two semitones, and soft hi-hats to end; volume and pan
// set per channel.
inline std::string ShortGMSongCsv() {
  TCsvSong song;
  song.Tempo(500000);
  const int piano = song.AddTrack(), strings = song.AddTrack(), bass = song.AddTrack(), lead = song.AddTrack(),
            drums = song.AddTrack();
  song.Program(piano, 0, 0, 0);
  song.Control(piano, 0, 0, 7, 100);
  song.Control(piano, 0, 0, 10, 40);
  for (int b = 4; b < 8; b += 2)
    for (int key : {60, 64, 67}) song.Note(piano, 0, b * kBeat, 2 * kBeat - 40, key + b, 100);
  song.Program(piano, 0, 9 * kBeat, 4);
  for (int b = 10; b < 20; b += 2)
    for (int key : {60, 64, 67}) song.Note(piano, 0, b * kBeat, 2 * kBeat - 40, key + (b / 4 % 2) * 5, 110);
  song.Program(strings, 1, 0, 48);
  song.Control(strings, 1, 0, 7, 90);
  song.Control(strings, 1, 0, 10, 90);
  song.Control(strings, 1, 4 * kBeat, 64, 127);
  for (int b = 4; b < 8; ++b) song.Note(strings, 1, b * kBeat, kBeat / 2, 55 + (b % 4) * 2, 90);
  for (int e = 0; e <= 6; ++e) song.Control(strings, 1, 4 * kBeat + e * kBeat / 2, 11, 127 - e * 10);
  song.Control(strings, 1, 8 * kBeat, 64, 0);
  song.Control(strings, 1, 9 * kBeat, 11, 127);
  for (int b = 16; b < 20; b += 2) song.Note(strings, 1, b * kBeat, 2 * kBeat, 67, 100);
  song.Program(bass, 2, 0, 33);
  song.Control(bass, 2, 0, 7, 110);
  for (int b = 0; b < 4; ++b) song.Note(bass, 2, b * kBeat, kBeat - 60, b % 2 ? 43 : 36, 60);
  for (int b = 10; b < 20; ++b) song.Note(bass, 2, b * kBeat, kBeat - 60, b % 2 ? 43 : 36, 100);
  song.Program(lead, 3, 0, 80);
  song.Control(lead, 3, 0, 7, 80);
  song.Control(lead, 3, 0, 10, 64);
  song.Note(lead, 3, 10 * kBeat, 10 * kBeat, 69, 100);
  song.Bend(lead, 3, 15 * kBeat, 16383);
  song.Bend(lead, 3, 20 * kBeat + 10, 8192);
  song.Control(drums, 9, 0, 7, 100);
  for (int h = 20; h < 44; ++h) {
    const int t = h * kBeat / 2;
    const bool loud = h < 40;
    song.Note(drums, 9, t, kBeat / 4, 42, loud ? 80 : 40);
    if (loud && h % 2 == 0) song.Note(drums, 9, t, kBeat / 4, (h / 2) % 2 ? 38 : 36, 110);
  }
  return song.Csv();
}

// A longer song: all 16 channels with programs of their own, drums on
// channel 10, sections of eight seconds whose players and dynamics change.
inline std::string LongGMSongCsv(int seconds) {
  static const int kPrograms[16] = {0, 24, 33, 48, 56, 65, 73, 80, 88, 0, 11, 19, 40, 61, 71, 104};
  static const int kRoot[16] = {60, 55, 36, 55, 67, 62, 72, 64, 48, 0, 72, 48, 67, 60, 64, 55};
  static const int kScale[8] = {0, 2, 4, 5, 7, 9, 11, 12};
  TCsvSong song;
  song.Tempo(500000);
  const int sectionBeats = 16;
  const int sections = seconds * 2 / sectionBeats;
  for (int c = 0; c < 16; ++c) {
    const int t = song.AddTrack();
    if (c != 9) song.Program(t, c, 0, kPrograms[c]);
    song.Control(t, c, 0, 7, 90 + (c % 3) * 15);
    song.Control(t, c, 0, 10, 16 + (c * 97) % 96);
    for (int s = 0; s < sections; ++s) {
      const int start = s * sectionBeats * kBeat;
      const bool active = c == 9 ? s % 5 != 4 : ((s * 5 + c * 3) % 7) < 3 + (s % 3);
      if (!active || s % 9 == 8) continue;  // every ninth section rests
      const int velocity = 35 + (s * 29 + c * 7) % 85;
      song.Control(t, c, start, 11, 70 + (s * 13) % 58);
      if (c == 9) {
        for (int h = 0; h < 2 * sectionBeats; ++h) {
          song.Note(t, c, start + h * kBeat / 2, kBeat / 4, 42, velocity * 2 / 3);
          if (h % 2 == 0) song.Note(t, c, start + h * kBeat / 2, kBeat / 4, (h / 2) % 2 ? 38 : 36, velocity);
        }
        continue;
      }
      const int step = c % 4 == 0 ? kBeat / 2 : (c % 4 == 1 ? kBeat : 2 * kBeat);
      for (int tick = 0, i = 0; tick < sectionBeats * kBeat; tick += step, ++i) {
        const int key = kRoot[c] + kScale[(i * (c + 2) + s) % 8];
        song.Note(t, c, start + tick, step - 30, key, velocity);
      }
    }
  }
  return song.Csv();
}

struct TComparison {
  double Correlation = 0, WorstDb = 0, WorstCentroidRatio = 1;
  size_t Seconds = 0;
};

// Per second: loudness in dB after matching the overall level, and the
// spectral centroid, over the seconds where the reference is within 40 dB
// of its loudest second.
inline TComparison Compare(const std::vector<float>& ours, const std::vector<float>& theirs, int rate) {
  const std::vector<double> a = MonoOf(ours), b = MonoOf(theirs);
  std::vector<double> la = LoudnessPerSecond(a, rate), lb = LoudnessPerSecond(b, rate);
  const std::vector<double> ca = CentroidPerSecond(a, rate), cb = CentroidPerSecond(b, rate);
  const size_t n = std::min(la.size(), lb.size());
  const double top = *std::max_element(lb.begin(), lb.begin() + static_cast<long>(n));
  std::vector<size_t> used;
  for (size_t i = 0; i < n; ++i)
    if (lb[i] > top - 40) used.push_back(i);
  double offset = 0;
  for (size_t i : used) offset += lb[i] - la[i];
  offset /= std::max<size_t>(1, used.size());
  std::vector<double> xa, xb;
  TComparison r;
  for (size_t i : used) {
    xa.push_back(la[i] + offset);
    xb.push_back(lb[i]);
    r.WorstDb = std::max(r.WorstDb, std::abs(la[i] + offset - lb[i]));
    const double q = ca[i] > cb[i] ? ca[i] / cb[i] : cb[i] / ca[i];
    r.WorstCentroidRatio = std::max(r.WorstCentroidRatio, q);
  }
  r.Correlation = Correlation(xa, xb);
  if (std::getenv("ZARVO_GM_TRACE"))
    for (size_t i : used) std::printf("%zu: ours %.1f ref %.1f  centroid %.0f / %.0f\n", i, la[i] + offset, lb[i], ca[i], cb[i]);
  r.Seconds = used.size();
  return r;
}
