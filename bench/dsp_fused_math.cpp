// Fused math routines against the chains of controls they replace, one block
// (44 samples at 44.1 kHz) per iteration, as a compiled design runs them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/DSPMathControls.h"

namespace {

// Compares a run of math controls executed one after another with the single fused routine that
// replaces them. A string of letters describes the run; Setup builds it through Make, feeds each
// control's output to the next and asks the first control for the routine. RunCase times one of
// the two forms, while RunPaired alternates them within one benchmark and reports the speedup.
// Register turns every entry of kCases into an unfused, a fused and a paired benchmark.
std::unique_ptr<TDSPMathControl> Make(char kind) {
  std::unique_ptr<TDSPMathControl> c;
  switch (kind) {
    case 'A': c = std::make_unique<TDSPAdd2>(); break;
    case 'M': c = std::make_unique<TDSPMultiply2>(); break;
    case 'S': c = std::make_unique<TDSPSubtract>(); break;
    case 'B': c = std::make_unique<TDSPAbs>(); break;
    // The run strings write R for this one, but every letter not listed above ends up here too.
    default: c = std::make_unique<TDSPRound>(); break;
  }
  c->SetUseBuffers(true);
  // Setup wires OutputBuffer into the next control's input, so the buffers have to exist before
  // Make returns.
  c->AllocateBuffers();
  return c;
}

struct Setup {
  std::vector<std::unique_ptr<TDSPMathControl>> controls;
  std::vector<std::vector<double>> external;
  std::vector<TDSPControl*> run;
  TDSPBlockRoutine routine = nullptr;

  // chained: K0 and K1 each hold one input constant, K1 reads K0's output.
  Setup(const std::string& kinds, bool chained, bool block) {
    InitRateContexts();
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    const size_t n = static_cast<size_t>(AudioRateContext->PaddedBlock + 8);
    for (char k : kinds) controls.push_back(Make(k));
    // Sized once and not resized afterwards, because the controls keep raw pointers into these
    // vectors.
    external.resize(2 * kinds.size(), std::vector<double>(n));
    for (auto& b : external)
      for (double& v : b) v = value(rng);
    for (size_t k = 0; k < controls.size(); ++k) {
      auto* c = controls[k].get();
      // Input 0 is noise for the first control and the predecessor's output for the others; input
      // 1 is noise for all. A run of three uses external entries 0, 1, 3 and 5.
      c->Inputs[0] = k == 0 ? external[0].data() : controls[k - 1]->OutputBuffer;
      c->Inputs[1] = external[2 * k + 1].data();
      run.push_back(c);
    }
    if (chained) {
      // The chained cases have exactly two controls, so index 1 exists. The flags are set before
      // the routine is requested, so they can affect which one is chosen.
      controls[0]->InputBConstant = true;
      controls[0]->SingleConsumer = true;
      controls[1]->InputBConstant = true;
    }
    int32_t absorbed = -1;
    controls[0]->GetFusedRoutine(run.data(), static_cast<int32_t>(run.size()), absorbed, false, block, routine);
    // absorbed has to cover the rest of the run: for MAM it must be 2, as 2 + 1 = 3. A routine for
    // only part of the run is discarded, since the two sides would then do different work.
    if (absorbed + 1 != static_cast<int32_t>(kinds.size())) routine = nullptr;
  }
};

void RunCase(benchmark::State& state, const std::string& kinds, bool chained, bool block, bool fused) {
  Setup s(kinds, chained, block);
  if (!s.routine) {
    state.SkipWithError("no fused routine for this run");
    return;
  }
  TDSPControl* k0 = s.controls[0].get();
  // An inclusive index: 43 for a block of 44 samples, hence the <= in the loops and last + 1 in
  // the item count.
  const int32_t last = AudioRateContext->BlockLast;
  for (auto _ : state) {
    if (block) {
      if (fused) {
        (k0->*s.routine)();
      } else {
        for (TDSPControl* c : s.run) c->RunBlock();
      }
    } else {
      // Voice routines handle the one index in CurrentVoiceIndex per call. The whole run finishes
      // an index before the next begins, so each control reads its predecessor's fresh value.
      for (int32_t v = 0; v <= last; ++v) {
        CurrentVoiceIndex = static_cast<uint16_t>(v);
        if (fused) {
          (k0->*s.routine)();
        } else {
          for (TDSPControl* c : s.run) c->RunVoice();
        }
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (last + 1));
}

// Fused and unfused runs alternate in short batches and the fastest batch of
// each counts: on a busy machine this compares both under the same conditions.
void RunPaired(benchmark::State& state, const std::string& kinds, bool chained, bool block) {
  Setup s(kinds, chained, block);
  if (!s.routine) {
    state.SkipWithError("no fused routine for this run");
    return;
  }
  TDSPControl* k0 = s.controls[0].get();
  const int32_t last = AudioRateContext->BlockLast;
  auto once = [&](bool fused) {
    if (block) {
      if (fused) (k0->*s.routine)();
      else
        for (TDSPControl* c : s.run) c->RunBlock();
    } else {
      for (int32_t v = 0; v <= last; ++v) {
        CurrentVoiceIndex = static_cast<uint16_t>(v);
        if (fused) (k0->*s.routine)();
        else
          for (TDSPControl* c : s.run) c->RunVoice();
      }
    }
  };
  auto batch = [&](bool fused) {
    constexpr int kBlocks = 200;
    const auto t0 = std::chrono::steady_clock::now();
    for (int b = 0; b < kBlocks; ++b) {
      once(fused);
      benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / kBlocks;
  };
  double bestFused = 1e30, bestUnfused = 1e30;
  for (auto _ : state) {
    // Each form gets 400 batches of 200 blocks, and a disturbed batch drops out because the
    // minimum is kept.
    for (int round = 0; round < 400; ++round) {
      bestUnfused = std::min(bestUnfused, batch(false));
      bestFused = std::min(bestFused, batch(true));
    }
  }
  state.counters["unfused_ns"] = bestUnfused;
  state.counters["fused_ns"] = bestFused;
  state.counters["speedup"] = bestUnfused / bestFused;
}

struct Case {
  const char* name;
  const char* kinds;
  bool chained;
  bool block;
};

const Case kCases[] = {
    {"block_AA", "AA", false, true},
    {"block_AM", "AM", false, true},
    {"block_AS", "AS", false, true},
    {"block_AMAMAM", "AMAMAM", false, true},
    {"block_MAMAMAMA", "MAMAMAMA", false, true},
    {"block_MMAMAMAM", "MMAMAMAM", false, true},
    {"block_MAbsAMAbs", "MBAMB", false, true},
    {"voice_AA", "AA", false, false},
    {"voice_AM", "AM", false, false},
    {"voice_AR", "AR", false, false},
    {"voice_AS", "AS", false, false},
    {"voice_MA", "MA", false, false},
    {"voice_MM", "MM", false, false},
    {"voice_MS", "MS", false, false},
    {"voice_ARA", "ARA", false, false},
    {"voice_ARS", "ARS", false, false},
    {"voice_MAM", "MAM", false, false},
    {"voice_MMA", "MMA", false, false},
    {"voice_MMS", "MMS", false, false},
    {"voice_MASMAMA", "MASMAMA", false, false},
    {"chained_MulAdd", "MA", true, true},
    {"chained_MulMul", "MM", true, true},
    {"chained_MulSub", "MS", true, true},
    {"chained_AddAdd", "AA", true, true},
    {"chained_AddMul", "AM", true, true},
    {"chained_AddSub", "AS", true, true},
};

int Register() {
  for (const Case& c : kCases) {
    const std::string kinds = c.kinds;
    const bool chained = c.chained, block = c.block;
    // The machine is shared: the fastest of several runs is the figure that counts.
    auto fastest = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    benchmark::RegisterBenchmark((std::string(c.name) + "/unfused").c_str(),
                                 [=](benchmark::State& st) { RunCase(st, kinds, chained, block, false); })
        ->Repetitions(9)
        ->ComputeStatistics("min", fastest)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark((std::string(c.name) + "/fused").c_str(),
                                 [=](benchmark::State& st) { RunCase(st, kinds, chained, block, true); })
        ->Repetitions(9)
        ->ComputeStatistics("min", fastest)
        ->ReportAggregatesOnly(true);
    // A single iteration is enough, as RunPaired repeats the work 400 times itself.
    benchmark::RegisterBenchmark((std::string(c.name) + "/paired").c_str(),
                                 [=](benchmark::State& st) { RunPaired(st, kinds, chained, block); })
        ->Iterations(1);
  }
  return 0;
}

// Register returns a value just so that it can serve as an initialiser and run before main.
const int kRegistered = Register();

}  // namespace
