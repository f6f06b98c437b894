#pragma once
// The system's General MIDI SoundFont installed into a sampler engine, for
// the benchmarks that play its zones directly.
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/Streams.h"
#include "engine/DSPBase.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlayback.h"

inline const std::string kGmSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// A setting from the environment: `fallback` when unset or outside lo..hi.
inline int EnvInt(const char* name, int fallback, int lo, int hi) {
  const char* e = std::getenv(name);
  const int v = e ? std::atoi(e) : fallback;
  return v >= lo && v <= hi ? v : fallback;
}

// This thread's CPU time: a shared machine's other programs do not count.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Loads the SoundFont as bank `number` of `engine`; an empty text, or why not.
inline std::string InstallGmSoundFont(TSamplerEngine& engine, int number) {
  if (!std::filesystem::exists(kGmSoundFont)) return "FluidR3_GM.sf2 is not installed";
  auto bank = std::make_unique<TSamplerBank>();
  bank->FileName = kGmSoundFont;
  TFileStream stream(kGmSoundFont, TFileMode::OpenRead);
  if (bank->LoadFromStream(stream, kGmSoundFont) <= 0) return "the SoundFont did not load: " + bank->LastError;
  bank->BankNumber = number;
  engine.Banks.InstallBank(std::move(bank));
  engine.Banks.UpdateAll();
  return {};
}

// A sampler player on `engine` at the shared rate, with the Catmull-Rom
// reader, sized for the engine's banks.
inline std::unique_ptr<TDSPSamplerInstr> MakeGmPlayer(TSamplerEngine& engine, TDSPRateContext& context) {
  auto p = std::make_unique<TDSPSamplerInstr>();
  p->ShareRateContext();
  p->SetRateContext(&context);
  p->Engine = &engine;
  p->SetInterpolation(4);
  p->PrepareForBanks();
  return p;
}

// The bank and the rate a benchmark's cases share, loaded at the first case.
struct TGmBench {
  TDSPRateContext Context;
  TSamplerEngine Engine;
  std::string Error;
  bool Loaded = false;

  // Loads the SoundFont once as bank `number` at `rate` (blocks of a
  // millisecond); false, with Error saying why, when it cannot.
  bool Load(int32_t rate, int number) {
    if (Loaded) return Error.empty();
    Loaded = true;
    InitRateContexts();
    UpdateRateContext(Context, rate, rate / 1000);
    Error = InstallGmSoundFont(Engine, number);
    return Error.empty();
  }
};

// Strikes the dense song's programs and a chord of each, spread over
// `players` (a round moves the keys and velocities on), with the players of
// bank `bank` set up anew for the note.
template <class TPlayers>
void StrikeDenseChords(TPlayers& players, int round, int bank) {
  static constexpr int kPrograms[] = {0, 48, 19, 52, 89, 4, 40, 56, 61, 24, 33, 71, 91, 95, 49};
  static constexpr int kRoots[] = {60, 55, 48, 67, 62, 64, 72, 57, 53, 59, 43, 69, 50, 65, 58};
  for (size_t v = 0; v < players.size(); ++v) {
    TDSPSamplerInstr& p = *players[v];
    const int i = static_cast<int>(v), c = i % 15;
    p.SetPendingProgram(0, kPrograms[c], bank, false);
    p.ResetContinuation();
    p.Amplitude = 1.0;
    p.ApplyPendingProgram();
    p.SetVelocity(50 + (i * 17 + round * 11) % 70);
    p.SetKey(kRoots[c] + (i / 15) % 3 * 4 + round % 5);
    p.StartNote();
  }
}
