#pragma once
// TRackClick: the metronome click the rack mixes into its output. One mono
// 16-bit sound in memory, played from the start on every trigger at a step
// set by its rate, the rack's rate and the metronome's pitch. The sound is
// the metronome's click file, or a default click of our own written once to
// the data folder (kept in memory only when no program folder is set).
//
// Threads: Load, SetRackRate, ApplySettings and Free run on the GUI thread
// (Load decodes outside the audio lock and swaps the new sound in under it);
// Trigger runs on the song clock inside the render call or on the timer
// thread; Mix runs inside the render call with the audio lock held and
// allocates nothing.

#include <cstdint>
#include <string>
#include <vector>

// A decoded click: mono samples and their rate.
struct TClickSound {
  std::vector<int16_t> Samples;
  int32_t Rate = 22050;  // Hz
};

constexpr int64_t kMaxClickFileBytes = 500000;   // larger click files give the default click
constexpr int64_t kMaxClickSamples = 4 * 1024 * 1024;  // decoding stops here, whatever the file claims

// Decodes an audio file (any format libsndfile reads) to mono 16-bit: the
// channels of each frame are averaged. False, with the reason in error, when
// the file cannot be decoded; sound is then empty.
bool DecodeClickFile(const std::string& path, TClickSound& sound, std::string* error = nullptr);
// The same from bytes in memory (libsndfile's virtual I/O).
bool DecodeClickBytes(const uint8_t* data, size_t size, TClickSound& sound, std::string* error = nullptr);
// The default click as a mono 16-bit WAVE file.
std::string DefaultClickWave();
// "Waves/SystemMetronomeClick.wav" in the data folder; empty when no program
// folder is set.
std::string DefaultClickPath();

class TRackClick {
 public:
  TRackClick();

  // Replaces the sound with the click file named (trimmed; empty or missing,
  // or above kMaxClickFileBytes: the default click, written first). A file
  // that cannot be decoded leaves the click silent. False when no file exists
  // even after writing the default (the user is told).
  bool Load(const std::string& fileName);
  // The rack's rate changed (0: the click does not play).
  void SetRackRate(int32_t rate);
  // The metronome's pitch and volume in per cent.
  void ApplySettings(int32_t pitchPercent, int32_t volumePercent);
  // Restarts the click at a level (accent or normal); off does nothing.
  void Trigger(bool on, double level) {
    if (!on) return;
    ClickPos = 0.0;
    ClickLevel = level;
  }
  // Adds the sounding click to both channels of interleaved stereo frames.
  void Mix(double* stereo, int32_t frames);
  void Free();
  bool Sounding() const { return ClickPos < ClickLength && ClickStep > 0.0; }

  // Where the default click goes (tests point it elsewhere); empty: nowhere,
  // the click is decoded from memory.
  std::string DefaultPath;

  std::vector<int16_t> ClickSamples;
  int32_t ClickLength = 0;      // samples
  int32_t ClickRate = 22050;    // Hz
  double ClickStep = 1.0;       // click samples per output frame
  double ClickVolume = 1.0;     // factor
  double ClickLevel = 1.0;      // level of the current click
  double ClickPos = 9000000.0;  // samples; at or past ClickLength the click is silent

 private:
  void UpdateClickStep();
  int32_t RackRate_ = 0;
  int32_t PitchPercent_ = 100;
  int32_t VolumePercent_ = 100;
  bool HasSettings_ = false;
};
