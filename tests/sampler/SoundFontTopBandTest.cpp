// Every preset of the distribution SoundFonts, held at a low, middle and high
// key, gets nothing above 20 kHz from its zone filters: a low-pass set at the
// very top of the band rang there at half the rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "dsp/FilterTypeIndex.h"
#include "dsp/FourierTransform.h"
#include "engine/DSPBase.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlayback.h"

namespace {

constexpr int32_t kFftSize = 4096;
// Under this share a note is quiet enough up there whatever makes it.
constexpr double kQuietDb = -60.0;
// How far the filters may raise the share: a resonance at the top of the band
// lifts it a little; a filter ringing at half the rate lifts it by tens of dB.
constexpr double kFilterMarginDb = 10.0;

// Share of the energy above `edgeHz` in dB (Hann-windowed frames, summed).
double TopBandDb(const std::vector<double>& x, double rate, double edgeHz) {
  static const std::vector<double> window = [] {
    std::vector<double> w(kFftSize);
    for (int32_t i = 0; i < kFftSize; ++i) w[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / kFftSize);
    return w;
  }();
  std::vector<double> re(kFftSize), im(kFftSize, 0.0), outRe(kFftSize), outIm(kFftSize);
  double top = 0.0, all = 0.0;
  const int32_t edgeBin = static_cast<int32_t>(std::ceil(edgeHz * kFftSize / rate));
  for (size_t start = 0; start + kFftSize <= x.size(); start += kFftSize) {
    for (int32_t i = 0; i < kFftSize; ++i) re[i] = x[start + i] * window[i];
    std::fill(im.begin(), im.end(), 0.0);
    ForwardFFT(kFftSize, re.data(), im.data(), outRe.data(), outIm.data());
    for (int32_t k = 1; k <= kFftSize / 2; ++k) {
      const double e = outRe[k] * outRe[k] + outIm[k] * outIm[k];
      all += e;
      if (k >= edgeBin) top += e;
    }
  }
  if (all <= 0.0) return -400.0;
  return 10.0 * std::log10(top / all + 1e-40);
}

struct TBankFile {
  const char* Path;
  int32_t Number;
};
constexpr TBankFile kBanks[] = {{"/usr/share/sounds/sf2/FluidR3_GM.sf2", 1}, {"/usr/share/sounds/sf2/TimGM6mb.sf2", 2}};

}  // namespace

// Every preset of both banks, keys 36, 60 and 84 held for 1 s (long enough:
// the ringing starts with the first sweep of a cutoff), at both common rates. A note already quiet above 20 kHz passes; a louder one must be about
// as loud up there with its zone filters passed through, since bright samples
// and pitched-up reads reach the top of the band without any filter.
TEST(SoundFontTopBand, ZoneFiltersAddNothingAbove20kHzToAnyPreset) {
  TSamplerEngine engine;
  for (const TBankFile& f : kBanks) {
    if (!std::filesystem::exists(f.Path)) GTEST_SKIP() << f.Path << " is not installed";
    auto bank = std::make_unique<TSamplerBank>();
    bank->FileName = f.Path;
    TFileStream stream(f.Path, TFileMode::OpenRead);
    ASSERT_GT(bank->LoadFromStream(stream, f.Path), 0) << bank->LastError;
    bank->BankNumber = f.Number;
    engine.Banks.InstallBank(std::move(bank));
  }
  engine.Banks.UpdateAll();
  InitRateContexts();
  const double holdSeconds = 1.0;
  int passThrough = -1;
  for (int n = 0; n <= kFilterTypeMax; ++n)
    if (FilterTypeName(n) == "Dummy") passThrough = n;
  ASSERT_GE(passThrough, 0);
  int failures = 0, measured = 0;
  std::string report;
  for (const int rate : {44100, 48000}) {
    TDSPRateContext context;
    UpdateRateContext(context, rate, rate / 1000);
    auto player = std::make_unique<TDSPSamplerInstr>();
    player->ShareRateContext();
    player->SetRateContext(&context);
    player->Engine = &engine;
    player->ByPresetIndex = true;
    const TVoiceParams* plainRecord = player->AdjustRecord;
    TVoiceParams bypassRecord = *plainRecord;
    bypassRecord.FilterType = passThrough + 1;
    player->AdjustRecord = &bypassRecord;  // so that the pass-through filters are prepared too
    player->PrepareForBanks();
    const int blocks = static_cast<int>(holdSeconds * rate / context.BlockSize);
    std::vector<double> left, right;
    left.reserve(static_cast<size_t>(blocks * context.BlockSize));
    right.reserve(left.capacity());
    // Share above 20 kHz of the louder side for one held note; with
    // `bypass` every zone filter passes its input unchanged.
    auto render = [&](int32_t bankNumber, int index, int key, bool bypass) {
      player->AdjustRecord = bypass ? &bypassRecord : plainRecord;
      player->SetPendingProgram(bankNumber, index, -1, false);
      player->ResetContinuation();
      player->Amplitude = 1.0;
      player->ApplyPendingProgram();
      player->SetVelocity(100);
      player->SetKey(key);
      player->StartNote();
      left.clear();
      right.clear();
      for (int b = 0; b < blocks; ++b) {
        player->SetNote(key);
        player->RenderBlock();
        for (int32_t i = 0; i < context.BlockSize; ++i) {
          left.push_back(player->OutputBuffer[2 * i]);
          right.push_back(player->OutputBuffer[2 * i + 1]);
        }
      }
      player->Stop();
      return std::max(TopBandDb(left, rate, 20000.0), TopBandDb(right, rate, 20000.0));
    };
    for (const TBankFile& f : kBanks) {
      const TSamplerBank* bank = nullptr;
      for (int i = 0; i < engine.Banks.Count(); ++i)
        if (engine.Banks.Get(i)->BankNumber == f.Number) bank = engine.Banks.Get(i);
      ASSERT_NE(bank, nullptr);
      for (int index = 0; index < bank->Presets.Count(); ++index) {
        const TSBPreset* preset = bank->Presets.Get(index);
        for (const int key : {36, 60, 84}) {
          const double db = render(f.Number, index, key, false);
          if (db <= -400.0) continue;  // silent: the key is outside the preset
          ++measured;
          if (db < kQuietDb) continue;
          // Bright samples reach up there by themselves: only what the
          // filters add counts.
          const double bypassed = render(f.Number, index, key, true);
          if (db > bypassed + kFilterMarginDb) {
            ++failures;
            char line[240];
            std::snprintf(line, sizeof line, "%d Hz, %s, preset %d:%d \"%s\", key %d: %.1f dB, %.1f dB without filters\n",
                          rate, f.Path, preset->MidiBank, preset->Program, preset->Name.c_str(), key, db, bypassed);
            report += line;
          }
        }
      }
    }
  }
  EXPECT_GT(measured, 500);
  EXPECT_EQ(failures, 0) << report;
}
