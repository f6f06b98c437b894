#pragma once
// The bank wave cache: which sound-bank sample stands for each wave of the
// sampled wave sets 1..4, looked up by the wave's display name in the General
// MIDI bank. The sound banks live above this layer; they reach down by
// installing a TBankWaveLinks at start-up and calling ReleaseBankWaves before
// a bank's samples are freed.

#include <cstdint>
#include <string>

// One bank sample as the oscillators read it. Owned by the bank; its data
// stays valid until the bank calls ReleaseBankWaves for its number.
struct TBankWave {
  int32_t SampleCount = 0;  // frames
  int32_t LoopStart = 0;    // frames
  int32_t LoopEnd = 0;      // frames
  uint8_t LoopFlag = 0;
  uint8_t RootKey = 60;
  int8_t PitchCorrection = 0;  // semitones
  int16_t Channels = 1;
  int32_t SampleRate = 44100;  // Hz
  int16_t BitsPerSample = 16;
  const int16_t* Data = nullptr;
};

// Installed by the sound banks; every method runs on the GUI thread.
class TBankWaveLinks {
 public:
  virtual ~TBankWaveLinks() = default;
  // Number of the loaded bank read from `fileName` in the sampler-bank folder,
  // or -1. May take the audio lock itself.
  virtual int32_t FindBankByFileName(const std::string& fileName) = 0;
  // The sample of bank `bankId` with that name; null without such bank, sample list or sample.
  virtual const TBankWave* FindBankSample(int32_t bankId, const std::string& name) = 0;
  // Makes the program-wide sampler engine and, when it holds no bank, loads the factory bank.
  virtual void EnsureSamplerEngine() {}
};

// The General MIDI bank every wave set resolves to.
inline constexpr const char* kWaveBankFileName = "ZarvoGM1.sf2";
inline constexpr int kWaveCacheSets = 4;
inline constexpr int kWaveCacheWaves = 128;

// GUI thread at start-up (null uninstalls).
void InstallBankWaveLinks(TBankWaveLinks* links);
TBankWaveLinks* InstalledBankWaveLinks();

// The cached wave of set 0..3, index 0..127 (null outside). On a miss it looks
// the wave's name up and keeps the answer when found; a real-time thread gets
// cached entries only and never looks up (no allocation, no lock).
const TBankWave* GetWaveObject(int set, int index);
// The sample named `name` in the bank of `set`, or null. GUI thread.
const TBankWave* FindBankWave(int set, const std::string& name);
// The bank number of a set (-1 when unresolved; retried on the next call). GUI thread.
int32_t GetWaveBankId(int set);
// Voice-based cards call this when built: engine and banks ready, sets resolved. GUI thread.
void EnsureWaveBanks();
// The banks call this (GUI thread, under the audio lock) before a bank's samples are
// freed or replaced: drops every entry and set number that points into that bank.
void ReleaseBankWaves(int32_t bankId);
// Start-up state: every set unresolved, every entry empty.
void ClearBankWaveCache();
