// Own bank files played by the sampler playback: every preset and every
// instrument of the bank (eight of each at most) sounds a held note that is
// then released, at the quality and pitch the first byte picks, and by
// SoundFont rules (the stereo sides' twins among them) where it says so. Damaged loop
// points, offsets, lengths and zone values must play inside the data, never
// allocate on the render path and never give a value that is not finite.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FuzzSupport.h"
#include "base/RealTime.h"
#include "engine/DSPBase.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlayback.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  InitRateContexts();
  return 0;
}

namespace {

void Play(TDSPSamplerInstr& p, int32_t program, int key, double note) {
  p.SetPendingProgram(1, program, -1, false);
  p.ResetContinuation();
  p.Amplitude = 1.0;
  {
    ZARVO_REALTIME_SCOPE();
    p.ApplyPendingProgram();
    p.SetVelocity(100);
    p.SetKey(key);
    p.StartNote();
    for (int b = 0; b < 48; ++b) {
      if (b == 32) p.Release();
      p.SetNote(note);
      p.RenderBlock();
      for (int32_t i = 0; i < 2 * p.Context->BlockSize; ++i) {
        if (!std::isfinite(p.OutputBuffer[i])) {
          std::fprintf(stderr, "sampler playback: a value that is not finite (program %d key %d)\n", program, key);
          std::abort();
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput input{data, size};
  const uint8_t mode = input.TakeByte();
  auto bank = std::make_unique<TSamplerBank>();
  bank->FileName = mode & 0x40 ? "fuzz.sf2" : "fuzz.mf2";
  TMemoryStream in(input.Rest());
  try {
    if (bank->ReadMF2(in) <= 0) return 0;
  } catch (const EStreamError&) {
    return 0;
  }
  bank->BankNumber = 1;
  static TSamplerEngine engine;
  engine.Banks.InstallBank(std::move(bank));
  engine.Banks.UpdateAll();
  TSamplerBank* installed = engine.Banks.FindById(1);
  if (!installed) return 0;

  static TDSPRateContext context;
  UpdateRateContext(context, mode & 0x80 ? 44100 : 48000, mode & 0x80 ? 44 : 48);
  const int key = 12 + (mode & 0x0F) * 7;          // 12..117
  const double note = key + ((mode >> 4) & 3) * 5.3;  // up to 16 semitones of bend
  TDSPSamplerInstr player;
  player.ShareRateContext();
  player.SetRateContext(&context);
  player.Engine = &engine;
  player.SetInterpolation(static_cast<uint8_t>(mode % 7));
  player.ByPresetIndex = true;
  player.PrepareForBanks();
  for (int i = 0; i < std::min(installed->Presets.Count(), 8); ++i) Play(player, i, key, note);
  player.UsePresets = false;
  for (int i = 0; i < std::min(installed->Instruments.Count(), 8); ++i) Play(player, i, key, note);
  return 0;
}
