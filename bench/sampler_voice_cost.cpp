// Cost of one sounding sampler voice: 256 held notes of one looped FluidR3_GM
// preset at 48 kHz for 10 s, rendered by our playback (quality 4, the
// Catmull-Rom reader, filter on) and by libfluidsynth (4th-order
// interpolation, reverb and chorus off). Reports ns per voice-sample for each
// (thread CPU time, best of the iterations) and ours / fluidsynth; the target
// is 0.75 or less.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "engine/DSPBase.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlayback.h"

namespace {

const std::string kFile = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int kRate = 48000;
constexpr int kMostVoices = 256;
// SAMPLER_BENCH_VOICES=1..256 measures fewer voices (how the cost grows with
// the state that no longer fits the cache); the target is for 256.
int Voices() {
  static const int n = [] {
    const char* e = std::getenv("SAMPLER_BENCH_VOICES");
    const int v = e ? std::atoi(e) : kMostVoices;
    return v >= 1 && v <= kMostVoices ? v : kMostVoices;
  }();
  return n;
}
constexpr int kSeconds = 10;
constexpr int kBankNumber = 1;
// 16 channels x 16 keys: every note distinct, so neither synth kills one.
constexpr int kFirstKey = 48;
constexpr int kKeys = 16;

int KeyOf(int voice) { return kFirstKey + voice % kKeys; }

// The calling thread's CPU time: on a shared machine the wall clock also
// counts the time other processes held the core.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct TShared {
  TDSPRateContext Context;
  TSamplerEngine Engine;
  bool Loaded = false;
  std::string Error;
  int Program = -1;  // the preset both synths play
  std::string PresetName;
  double OursNs = 0, FluidNs = 0;
};

TShared& Shared() {
  static TShared s;
  return s;
}

std::unique_ptr<TDSPSamplerInstr> MakePlayer(TShared& s) {
  auto p = std::make_unique<TDSPSamplerInstr>();
  p->ShareRateContext();
  p->SetRateContext(&s.Context);
  p->Engine = &s.Engine;
  p->SetInterpolation(4);
  p->PrepareForBanks();
  return p;
}

void StartNote(TDSPSamplerInstr& p, int program, int key) {
  p.SetPendingProgram(0, program, kBankNumber, false);
  p.ResetContinuation();
  p.Amplitude = 1.0;
  p.ApplyPendingProgram();
  p.SetVelocity(100);
  p.SetKey(key);
  p.StartNote();
}

fluid_settings_t* MakeFluidSettings() {
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", kRate);
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  fluid_settings_setint(settings, "synth.polyphony", 2 * kMostVoices);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", 0);
  return settings;
}

// True when fluidsynth holds one voice per note of the program for a second.
bool FluidHoldsOneVoicePerNote(fluid_synth_t* synth, int id, int program) {
  std::vector<float> l(kRate), r(kRate);
  fluid_synth_system_reset(synth);
  fluid_synth_write_float(synth, kRate, l.data(), 0, 1, r.data(), 0, 1);
  fluid_synth_program_select(synth, 0, id, 0, program);
  for (int k = 0; k < kKeys; ++k) fluid_synth_noteon(synth, 0, kFirstKey + k, 100);
  if (fluid_synth_get_active_voice_count(synth) != kKeys) return false;
  fluid_synth_write_float(synth, kRate, l.data(), 0, 1, r.data(), 0, 1);
  return fluid_synth_get_active_voice_count(synth) == kKeys;
}

// Loads the SoundFont and picks the first melodic preset whose notes
// kFirstKey.. each sound one looped mono zone with the Catmull-Rom reader and
// filter 1, hold (sustain above 0), and take one fluidsynth voice each.
bool Prepare(TShared& s) {
  if (s.Loaded) return s.Program >= 0;
  s.Loaded = true;
  if (!std::filesystem::exists(kFile)) {
    s.Error = "FluidR3_GM.sf2 is not installed";
    return false;
  }
  InitRateContexts();
  UpdateRateContext(s.Context, kRate, kRate / 1000);
  auto bank = std::make_unique<TSamplerBank>();
  bank->FileName = kFile;
  TFileStream stream(kFile, TFileMode::OpenRead);
  if (bank->LoadFromStream(stream, kFile) <= 0) {
    s.Error = "the SoundFont did not load: " + bank->LastError;
    return false;
  }
  bank->BankNumber = kBankNumber;
  s.Engine.Banks.InstallBank(std::move(bank));
  s.Engine.Banks.UpdateAll();
  auto p = MakePlayer(s);
  fluid_settings_t* settings = MakeFluidSettings();
  fluid_synth_t* synth = new_fluid_synth(settings);
  const int id = fluid_synth_sfload(synth, kFile.c_str(), 1);
  for (int program = 0; program < 128 && s.Program < 0 && id != FLUID_FAILED; ++program) {
    bool fits = true;
    for (int k = 0; k < kKeys && fits; ++k) {
      StartNote(*p, program, kFirstKey + k);
      if (!p->CurrentPreset || p->SoundingCount() != 1) {
        fits = false;
        break;
      }
      const TInstrXSampleData& z = p->SoundingZone(0);
      fits = z.Channels == 1 && z.Bounds.LoopMode == lmLoop && z.Interpolation == TInterpolation::CatmullRom &&
             (z.InsertMask & kInsertFilter1) && z.Values->Env1Sustain > 0.1f && z.Values->Env1SustainOn;
    }
    if (fits && FluidHoldsOneVoicePerNote(synth, id, program)) {
      s.Program = program;
      s.PresetName = p->CurrentPreset->Name;
    }
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  if (s.Program < 0) s.Error = "no preset plays one looped mono zone per note";
  return s.Program >= 0;
}

void BM_OurPlayback(benchmark::State& state) {
  TShared& s = Shared();
  if (!Prepare(s)) {
    state.SkipWithError(s.Error.c_str());
    return;
  }
  std::vector<std::unique_ptr<TDSPSamplerInstr>> players;
  for (int v = 0; v < Voices(); ++v) players.push_back(MakePlayer(s));
  const int32_t block = s.Context.BlockSize;
  std::vector<double> mix(static_cast<size_t>(2 * block));
  const int blocks = kSeconds * kRate / block;
  double best = 1e300;
  for (auto _ : state) {
    for (int v = 0; v < Voices(); ++v) StartNote(*players[static_cast<size_t>(v)], s.Program, KeyOf(v));
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadSeconds();
    for (int b = 0; b < blocks; ++b) {
      std::fill(mix.begin(), mix.end(), 0.0);
      for (auto& p : players) {
        p->SetNote(p->Key);
        p->RenderBlock();
        const double* out = p->OutputBuffer;
        for (int32_t i = 0; i < 2 * block; ++i) mix[static_cast<size_t>(i)] += out[i];
      }
      benchmark::DoNotOptimize(mix.data());
    }
    const double cpu = ThreadSeconds() - c0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(seconds);
    best = std::min(best, cpu * 1e9 / (double(Voices()) * blocks * block));
    for (auto& p : players)
      if (p->NoteState != kSamplerSounding) state.SkipWithError("a held note ended");
  }
  s.OursNs = best;
  state.counters["ns_per_voice_sample"] = best;
  state.SetLabel(s.PresetName);
}
BENCHMARK(BM_OurPlayback)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_FluidSynth(benchmark::State& state) {
  TShared& s = Shared();
  if (!Prepare(s)) {
    state.SkipWithError(s.Error.c_str());
    return;
  }
  fluid_settings_t* settings = MakeFluidSettings();
  fluid_synth_t* synth = new_fluid_synth(settings);
  const int id = fluid_synth_sfload(synth, kFile.c_str(), 1);
  if (id == FLUID_FAILED) {
    state.SkipWithError("fluid_synth_sfload failed");
  } else {
    fluid_synth_set_interp_method(synth, -1, FLUID_INTERP_4THORDER);
    const int block = 64;
    std::vector<float> left(block), right(block);
    const int blocks = kSeconds * kRate / block;
    double best = 1e300;
    for (auto _ : state) {
      // A reset only marks the voices off: render until they are gone.
      fluid_synth_system_reset(synth);
      for (int k = 0; k < 1000 && fluid_synth_get_active_voice_count(synth) > 0; ++k)
        fluid_synth_write_float(synth, block, left.data(), 0, 1, right.data(), 0, 1);
      for (int c = 0; c < 16; ++c) {
        fluid_synth_program_select(synth, c, id, 0, s.Program);
        // Channel 10 is a drum channel in GM mode: play it as a melodic one.
        fluid_synth_set_channel_type(synth, c, CHANNEL_TYPE_MELODIC);
        fluid_synth_program_select(synth, c, id, 0, s.Program);
      }
      for (int v = 0; v < Voices(); ++v) fluid_synth_noteon(synth, v / kKeys, KeyOf(v), 100);
      const int voices = fluid_synth_get_active_voice_count(synth);
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ThreadSeconds();
      for (int b = 0; b < blocks; ++b) {
        fluid_synth_write_float(synth, block, left.data(), 0, 1, right.data(), 0, 1);
        benchmark::DoNotOptimize(left.data());
      }
      const double cpu = ThreadSeconds() - c0;
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      state.SetIterationTime(seconds);
      best = std::min(best, cpu * 1e9 / (double(voices) * blocks * block));
      if (voices != Voices() || fluid_synth_get_active_voice_count(synth) != Voices()) {
        std::fprintf(stderr, "fluidsynth voices: %d at the start, %d at the end\n", voices,
                     fluid_synth_get_active_voice_count(synth));
        state.SkipWithError("fluidsynth did not hold one voice per note");
      }
    }
    s.FluidNs = best;
    state.counters["ns_per_voice_sample"] = best;
    state.SetLabel(s.PresetName);
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
}
BENCHMARK(BM_FluidSynth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_Ratio(benchmark::State& state) {
  TShared& s = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(s.OursNs);
  if (s.OursNs <= 0 || s.FluidNs <= 0) {
    state.SkipWithError("both renders must run first");
    return;
  }
  const double ratio = s.OursNs / s.FluidNs;
  state.counters["ours_ns"] = s.OursNs;
  state.counters["fluidsynth_ns"] = s.FluidNs;
  state.counters["ratio"] = ratio;
  std::printf("ours %.2f ns, fluidsynth %.2f ns per voice-sample; ratio %.3f (target <= 0.75)\n", s.OursNs,
              s.FluidNs, ratio);
}
BENCHMARK(BM_Ratio)->Iterations(1);

}  // namespace
