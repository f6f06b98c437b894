#pragma once
// A rack for offline renders: its cards sound while notes are held (a level
// per velocity, a sine, or a short click per note-on), fading out over a
// release after the last note-off when given one, so that what an export
// wrote can be checked sample by sample against the song.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "SeqTestSupport.h"

class TToneCard : public TRecordingCard {
 public:
  enum class TSound { Level, Sine, Click };
  TToneCard(int32_t id, TSound sound) : TRecordingCard(id), Sound(sound) {}
  TSound Sound;
  double Frequency = 1000.0;
  int Held = 0;
  float Amplitude = 0.0f;
  int32_t ClickLeft = 0;
  // Milliseconds of a linear fade after the last held note ends; 0 none.
  double ReleaseMs = 0;
  double Release = 0;  // the fade's gain, 1 down to 0
  void MidiIn(const TSynthCardEventData* e) override {
    TRecordingCard::MidiIn(e);
    if (e->Status == 0x90 && e->Data2 > 0) {
      ++Held;
      Amplitude = e->Data2 / 127.0f;
      ClickLeft = 20;
    } else if ((e->Status == 0x80 || (e->Status == 0x90 && e->Data2 == 0)) && Held > 0) {
      if (--Held == 0 && ReleaseMs > 0) Release = 1.0;
    }
  }
  void Reset(int channel) override {
    TRecordingCard::Reset(channel);
    Held = 0;
    ClickLeft = 0;
    Release = 0;
  }
  // The gain of the held or releasing sound; moves the fade on by a frame.
  double Gain(int32_t rate) {
    if (Held) return 1.0;
    const double g = Release;
    if (Release > 0) Release = std::max(0.0, Release - 1000.0 / (ReleaseMs * rate));
    return g;
  }
};

class TToneSynth : public TRecordingSynth {
 public:
  TToneCard* AddToneCard(int32_t id, TToneCard::TSound sound) {
    auto c = std::make_unique<TToneCard>(id, sound);
    TToneCard* raw = c.get();
    Cards[id] = std::move(c);
    return raw;
  }
  int OfflineBegun = 0, OfflineEnded = 0;
  int32_t OfflineRate = 0;
  uint64_t Frame = 0;
  void BeginOfflineRender(int32_t rate) override {
    ++OfflineBegun;
    OfflineRate = rate;
    Frame = 0;
  }
  void EndOfflineRender() override { ++OfflineEnded; }
  void RenderOfflineSlice(float* v, int32_t count) override {
    for (int32_t i = 0; i < count; i += 2) {
      double s = 0;
      for (auto& [id, card] : Cards) {
        auto* t = static_cast<TToneCard*>(card.get());
        switch (t->Sound) {
          case TToneCard::TSound::Level: s += t->Amplitude * t->Gain(OfflineRate); break;
          case TToneCard::TSound::Sine:
            s += t->Amplitude * t->Gain(OfflineRate) * std::sin(2 * M_PI * t->Frequency * Frame / OfflineRate);
            break;
          case TToneCard::TSound::Click:
            if (t->ClickLeft > 0) {
              s += 0.5;
              --t->ClickLeft;
            }
            break;
        }
      }
      v[i] = v[i + 1] = static_cast<float>(s);
      ++Frame;
    }
  }
};

class TExportHarness : public TSongHarness {
 public:
  TToneSynth Tones;
  TExportHarness() { Seq->Synth = &Tones; }
  ~TExportHarness() {
    Seq.reset();  // before the rack it links to
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  std::string Dir = [] {
    char pattern[] = "/tmp/zarvo-export-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  std::string Path(const std::string& name) const { return Dir + "/" + name; }
};

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline int16_t I16At(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); }

// Runs a shell command; its standard output.
inline std::string ShellOutput(const std::string& command, int* code = nullptr) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (code) *code = rc;
  }
  return out;
}
