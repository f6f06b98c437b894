// Cost of one sounding sampler voice: 256 held notes of one looped FluidR3_GM
// preset at 48 kHz for 10 s, rendered by our playback (quality 4, the
// Catmull-Rom reader, filter on) and by libfluidsynth (4th-order
// interpolation, reverb and chorus off). Reports ns per voice-sample for each
// (thread CPU time, best of the iterations) and ours / fluidsynth, from
// renders of the two taken in turn; the target is 0.6 or less at 64, 256 and
// 1024 voices. Also the memory one of our voices takes (player, output and
// zone state).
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

#include "base/CpuFeatures.h"
#include "SoundFontBank.h"
#include "base/Streams.h"
#include "engine/DSPBase.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlayback.h"

namespace {

const std::string& kFile = kGmSoundFont;
constexpr int kRate = 48000;
constexpr int kMostVoices = 1024;
// SAMPLER_BENCH_VOICES=1..1024 measures another count (how the cost grows
// with the state that no longer fits the cache); 256 unless asked.
int Voices() {
  static const int n = EnvInt("SAMPLER_BENCH_VOICES", 256, 1, kMostVoices);
  return n;
}
constexpr int kSeconds = 10;
constexpr int kBankNumber = 1;
// Up to 64 channels x 16 keys: every note distinct, so neither synth kills one.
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
};

// Never destroyed: the bank's sample memory outlives no static of the program.
TShared& Shared() {
  static TShared* s = new TShared;
  return *s;
}

std::unique_ptr<TDSPSamplerInstr> MakePlayer(TShared& s) { return MakeGmPlayer(s.Engine, s.Context); }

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
  fluid_settings_setint(settings, "synth.midi-channels", kMostVoices / kKeys);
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
  InitRateContexts();
  UpdateRateContext(s.Context, kRate, kRate / 1000);
  s.Error = InstallGmSoundFont(s.Engine, kBankNumber);
  if (!s.Error.empty()) return false;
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

// Our side: one player per voice, the notes restarted for every render.
// Adds a voice's block to the mix, four values a step where the processor has
// AVX2, as the card's own mix does (the bench is compiled for any x86-64).
__attribute__((target("avx2"))) void AddBlockAvx2(double* __restrict mix, const double* __restrict block, int32_t n) {
  for (int32_t i = 0; i < n; ++i) mix[i] += block[i];
}

void AddBlock(double* __restrict mix, const double* __restrict block, int32_t n) {
  if (CpuHasAvx2()) {
    AddBlockAvx2(mix, block, n);
    return;
  }
  for (int32_t i = 0; i < n; ++i) mix[i] += block[i];
}

class TOurRig {
 public:
  explicit TOurRig(TShared& s) : S(s) {
    for (int v = 0; v < Voices(); ++v) Players.push_back(MakePlayer(s));
    Mix.resize(static_cast<size_t>(2 * s.Context.BlockSize));
    Block.resize(Mix.size());
  }
  // One render of kSeconds: ns of thread CPU time per voice-sample (wall
  // seconds in `wall`), or a negative value when a held note ended.
  size_t StateBytes() const {
    size_t n = 0;
    for (const auto& p : Players) n += p->StateBytes();
    return n;
  }
  double Render(double& wall) {
    for (int v = 0; v < Voices(); ++v) StartNote(*Players[static_cast<size_t>(v)], S.Program, KeyOf(v));
    const int32_t block = S.Context.BlockSize;
    const int blocks = kSeconds * kRate / block;
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadSeconds();
    for (int b = 0; b < blocks; ++b) {
      std::fill(Mix.begin(), Mix.end(), 0.0);
      const size_t count = Players.size();
      for (size_t v = 0; v < count; ++v) {
        // The next players' state is asked for ahead of their blocks.
        if (v + 2 < count) Players[v + 2]->PrefetchPlayer();
        if (v + 1 < count) Players[v + 1]->PrefetchZones();
        auto& p = Players[v];
        p->SetNote(p->Key);
        // As the card's walk: into one block, mixed at once.
        p->RenderBlockInto(Block.data());
        AddBlock(Mix.data(), Block.data(), 2 * block);
      }
      benchmark::DoNotOptimize(Mix.data());
    }
    const double cpu = ThreadSeconds() - c0;
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (auto& p : Players)
      if (p->NoteState != kSamplerSounding) return -1.0;
    return cpu * 1e9 / (double(Voices()) * blocks * block);
  }

 private:
  TShared& S;
  std::vector<std::unique_ptr<TDSPSamplerInstr>> Players;
  std::vector<double> Mix, Block;
};

// fluidsynth's side: one synth, reset and given the notes for every render.
class TFluidRig {
 public:
  TFluidRig() : Settings(MakeFluidSettings()), Synth(new_fluid_synth(Settings)) {
    Id = fluid_synth_sfload(Synth, kFile.c_str(), 1);
    if (Id != FLUID_FAILED) fluid_synth_set_interp_method(Synth, -1, FLUID_INTERP_4THORDER);
  }
  ~TFluidRig() {
    delete_fluid_synth(Synth);
    delete_fluid_settings(Settings);
  }
  TFluidRig(const TFluidRig&) = delete;
  TFluidRig& operator=(const TFluidRig&) = delete;
  bool Loaded() const { return Id != FLUID_FAILED; }
  // As TOurRig::Render; negative when fluidsynth did not hold one voice per note.
  double Render(int program, double& wall) {
    constexpr int block = 64;
    const int blocks = kSeconds * kRate / block;
    // A reset only marks the voices off: render until they are gone.
    fluid_synth_system_reset(Synth);
    for (int k = 0; k < 1000 && fluid_synth_get_active_voice_count(Synth) > 0; ++k)
      fluid_synth_write_float(Synth, block, Left.data(), 0, 1, Right.data(), 0, 1);
    for (int c = 0; c < kMostVoices / kKeys; ++c) {
      fluid_synth_program_select(Synth, c, Id, 0, program);
      // Channel 10 is a drum channel in GM mode: play it as a melodic one.
      fluid_synth_set_channel_type(Synth, c, CHANNEL_TYPE_MELODIC);
      fluid_synth_program_select(Synth, c, Id, 0, program);
    }
    for (int v = 0; v < Voices(); ++v) fluid_synth_noteon(Synth, v / kKeys, KeyOf(v), 100);
    const int voices = fluid_synth_get_active_voice_count(Synth);
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadSeconds();
    for (int b = 0; b < blocks; ++b) {
      fluid_synth_write_float(Synth, block, Left.data(), 0, 1, Right.data(), 0, 1);
      benchmark::DoNotOptimize(Left.data());
    }
    const double cpu = ThreadSeconds() - c0;
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (voices != Voices() || fluid_synth_get_active_voice_count(Synth) != Voices()) {
      std::fprintf(stderr, "fluidsynth voices: %d at the start, %d at the end\n", voices,
                   fluid_synth_get_active_voice_count(Synth));
      return -1.0;
    }
    return cpu * 1e9 / (double(voices) * blocks * block);
  }

 private:
  fluid_settings_t* Settings;
  fluid_synth_t* Synth;
  int Id = FLUID_FAILED;
  std::vector<float> Left = std::vector<float>(64), Right = std::vector<float>(64);
};

void BM_OurPlayback(benchmark::State& state) {
  TShared& s = Shared();
  if (!Prepare(s)) {
    state.SkipWithError(s.Error.c_str());
    return;
  }
  TOurRig rig(s);
  const double stateKb = static_cast<double>(rig.StateBytes()) / 1024.0 / Voices();
  double best = 1e300;
  for (auto _ : state) {
    double wall = 0;
    const double ns = rig.Render(wall);
    state.SetIterationTime(wall);
    if (ns < 0) state.SkipWithError("a held note ended");
    best = std::min(best, ns);
  }
  state.counters["ns_per_voice_sample"] = best;
  state.counters["state_kb_per_voice"] = stateKb;
  state.SetLabel(s.PresetName);
}
BENCHMARK(BM_OurPlayback)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_FluidSynth(benchmark::State& state) {
  TShared& s = Shared();
  if (!Prepare(s)) {
    state.SkipWithError(s.Error.c_str());
    return;
  }
  TFluidRig rig;
  if (!rig.Loaded()) {
    state.SkipWithError("fluid_synth_sfload failed");
    return;
  }
  double best = 1e300;
  for (auto _ : state) {
    double wall = 0;
    const double ns = rig.Render(s.Program, wall);
    state.SetIterationTime(wall);
    if (ns < 0) state.SkipWithError("fluidsynth did not hold one voice per note");
    best = std::min(best, ns);
  }
  state.counters["ns_per_voice_sample"] = best;
  state.SetLabel(s.PresetName);
}
BENCHMARK(BM_FluidSynth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The ratio takes its two figures in alternating rounds (ours, then
// fluidsynth, SAMPLER_BENCH_ROUNDS times, 5 by default) and each side's best:
// a load that comes and goes on a shared machine then falls on both sides
// alike instead of on whichever ran while it lasted.
int Rounds() { return EnvInt("SAMPLER_BENCH_ROUNDS", 5, 1, 100); }

void BM_Ratio(benchmark::State& state) {
  TShared& s = Shared();
  if (!Prepare(s)) {
    state.SkipWithError(s.Error.c_str());
    return;
  }
  TOurRig ours(s);
  TFluidRig fluid;
  if (!fluid.Loaded()) {
    state.SkipWithError("fluid_synth_sfload failed");
    return;
  }
  double oursNs = 1e300, fluidNs = 1e300;
  for (auto _ : state) {
    for (int r = 0; r < Rounds(); ++r) {
      double wall = 0;
      const double a = ours.Render(wall);
      const double b = fluid.Render(s.Program, wall);
      if (a < 0 || b < 0) {
        state.SkipWithError(a < 0 ? "a held note ended" : "fluidsynth did not hold one voice per note");
        return;
      }
      oursNs = std::min(oursNs, a);
      fluidNs = std::min(fluidNs, b);
    }
  }
  const double ratio = oursNs / fluidNs;
  state.counters["ours_ns"] = oursNs;
  state.counters["fluidsynth_ns"] = fluidNs;
  state.counters["ratio"] = ratio;
  std::printf("ours %.2f ns, fluidsynth %.2f ns per voice-sample; ratio %.3f (target <= 0.6)\n", oursNs, fluidNs,
              ratio);
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
