#pragma once
// The system's General MIDI SoundFont installed into a sampler engine, for
// the benchmarks that play its zones directly.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/Streams.h"
#include "engine/DSPBase.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlayback.h"

inline const std::string kGmSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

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
