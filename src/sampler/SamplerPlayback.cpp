#include "sampler/SamplerPlayback.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <typeinfo>
#include <unordered_map>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZARVO_HAVE_AVX2_MIX 1
#endif

#include "base/CpuFeatures.h"
#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "dsp/DSPShaper.h"
#include "dsp/FilterTypeIndex.h"
#include "dsp/filters/ButterworthFilters.h"
#include "dsp/effects/Saturators.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerThreadWork.h"
#include "sampler/SoundFont2Import.h"
#include "sampler/ZoneEval.h"

namespace {

const TVoiceParams& DefaultAdjust() {
  static const TVoiceParams block = [] {
    TVoiceParams p;
    InitVoiceParams(p);
    return p;
  }();
  return block;
}

const float kUnityScale = 1.0f;

// What a block reads of a sounding zone: all but the note's own values, which
// come last (a block reads their copy, BlockValues).
constexpr size_t kZoneBlockBytes = offsetof(TInstrXSampleData, NoteValues);

// LFOs step once per block of one millisecond: they run on a 10 kHz context
// and get ten times their frequency.
TDSPRateContext* LfoContext() {
  static TDSPRateContext context = [] {
    TDSPRateContext c;
    UpdateRateContext(c, kControlRate, 10);
    return c;
  }();
  return &context;
}

// The zone's envelope-time-scaling flag: the bank keeps it in the byte the
// legacy files named only as a flag (on by default and for imported banks).
inline bool EnvelopeTimeScaling(const TSBZoneGenerators& v) { return v.LegacyFlag != 0; }

// The card's filter type: 1..51 picks filter type value - 1; anything else none (0).
int FilterTypeOverride(const TVoiceParams& a) { return a.FilterType >= 1 && a.FilterType < 52 ? a.FilterType : 0; }

// Stage times and factors from banks and cards may be anything: a stage
// stays below 2^30 ms so that the envelope's own count cannot overflow.
constexpr int32_t kLongestStageMs = 1 << 24;
void SetStageLength(TEnvStage& stage, int32_t ms) { stage.SetLength(std::clamp(ms, 0, kLongestStageMs)); }
float ScaledTime(int32_t length, double scale) {
  if (!(scale >= 0.0)) scale = 0.0;
  const double most = static_cast<double>(1 << 30) / std::max(length, 1);
  return static_cast<float>(std::min(scale, most));
}
void ScaleStage(TEnvStage& stage, double scale) { stage.SetTimeScale(ScaledTime(stage.Length, scale)); }

// Frames a reader may use: the stored length, but never past the data there is.
int32_t ReadableFrames(const TSBSample& s, int32_t channels) {
  const int64_t stored = s.Header.Length / static_cast<uint32_t>(channels);
  const int64_t held = static_cast<int64_t>(s.Data.size()) / channels - kReaderGuardFrames;
  return static_cast<int32_t>(std::clamp<int64_t>(std::min(stored, held), 0, INT32_MAX));
}

int32_t SampleChannels(const TSBSample& s) { return std::clamp(s.Channels(), 1, 2); }

constexpr int kEnvStageCount = 11;
constexpr int kEnvReleaseStage = 9;
constexpr int kEnvSustainStage = 8;

void SetupEnvelopeStages(TEnvStages& e) {
  struct Row {
    uint8_t Kind;
    bool Flag1, Flag2;
    float Start, End;
    int16_t Min;
  };
  static constexpr Row kRows[10] = {
      {0, false, false, 0, 0, 0}, {4, false, false, 0, 1, 4}, {0, false, false, 1, 1, 0},
      {3, true, true, 1, 0, 2},   {0, true, false, 0, 0, 0},  {3, true, false, 0, 1, 0},
      {3, true, true, 1, 0, 0},   {0, true, false, 0, 0, 0},  {2, true, false, 0, 0, 0},
      {3, false, true, 0, 0, 2},
  };
  e.SetStageCount(kEnvStageCount);
  for (int i = 0; i < 10; ++i) {
    const Row& r = kRows[i];
    e.Stage(i).Setup(r.Kind, r.Flag1, r.Flag2, r.Start, r.End, r.Min);
  }
  e.Stage(10).SetEnabled(false);
  e.SetReleaseStage(kEnvReleaseStage);
  e.SetSustainStage(kEnvSustainStage);
  e.MarkListDirty();
  e.Recalculate();
}

}  // namespace

// ---- TDSPSamplerControl -------------------------------------------------------------

TDSPSamplerControl::TDSPSamplerControl() : AdjustRecord(&DefaultAdjust()), VelocityScale(&kUnityScale) {
  TDSPSamplerControl::SetRateContext(Context);
}

TDSPSamplerControl::~TDSPSamplerControl() { OutputBuffer = nullptr; }

void TDSPSamplerControl::SetRateContext(TDSPRateContext* given) {
  TDSPControl::SetRateContext(given);
  const int32_t frames = std::max(Context->BlockSize, 1) + kBlockPadding;
  OutputValues_ = static_cast<size_t>(2 * frames);
  // A voice that its card renders into a shared block never touches this
  // buffer: it lies apart from the hot state.
  if (OutputStore.Size() != OutputValues_ * sizeof(double))
    OutputStore = TVoiceArenaBlock(OutputValues_ * sizeof(double), true);
  OutputBuffer = reinterpret_cast<double*>(OutputStore.Data());
  std::fill(OutputBuffer, OutputBuffer + OutputValues_, 0.0);
}

void TDSPSamplerControl::InitBufferRefs() {
  TDSPControl::InitBufferRefs();
  if (OutputStore.Data()) OutputBuffer = reinterpret_cast<double*>(OutputStore.Data());
}

void TDSPSamplerControl::ClearOutput() {
  // OutputBuffer: the block may be going to a caller's buffer (RenderBlockInto).
  const int32_t n = 2 * Context->BlockSize;
  std::fill(OutputBuffer, OutputBuffer + std::min<size_t>(OutputValues_, static_cast<size_t>(std::max(n, 0))), 0.0);
}

void TDSPSamplerControl::SetPendingProgram(int32_t bank, int32_t program, int32_t bankId, bool percussion) {
  PendingBank = bank;
  PendingProgram = program;
  BankId = bankId;
  Percussion = percussion;
  ProgramPending = true;
  RateStamp = -1;
}

void TDSPSamplerControl::SetProgramIfChanged(int32_t bank, int32_t program, int32_t bankId, bool percussion,
                                             bool force) {
  if (force || ProgramPending || bank != PendingBank || program != PendingProgram || bankId != BankId ||
      percussion != Percussion)
    SetPendingProgram(bank, program, bankId, percussion);
}

void TDSPSamplerControl::ContinueFrom(const TDSPSamplerControl& other) {
  BlocksAlive = other.BlocksAlive;
  BlocksReleased = 0;
  Playing = true;
  ReleaseHandled = false;
  NoteState = kSamplerSounding;
}

void TDSPSamplerControl::ResetContinuation() {
  BlocksAlive = 0;
  Playing = false;
  NoteState = kSamplerSounding;
}

void TDSPSamplerControl::StartNote() {
  BlocksPlayed = 0;
  KeyOffset = static_cast<int16_t>(Key - 60);
}

void TDSPSamplerControl::ApplyPendingProgram() {
  if (!ProgramPending) return;
  ProgramPending = false;
  SelectProgram(PendingBank, PendingProgram);
}

void TDSPSamplerControl::Release() {
  BlocksReleased = 0;
  ReleaseHandled = false;
  NoteState = kSamplerReleased;
}

void TDSPSamplerControl::Stop() {
  NoteState = kSamplerFinished;
  BlocksAlive = 0;
}

double TDSPSamplerControl::ParamValue(int32_t index) const { return ParamBlock ? ParamBlock[index] : 0.0; }

// ---- TDSPSamplerInstr ---------------------------------------------------------------

TDSPSamplerInstr::TDSPSamplerInstr() { SizeBuffers(); }

TDSPSamplerInstr::~TDSPSamplerInstr() { DropZones(); }

void* TDSPSamplerInstr::operator new(std::size_t bytes) { return voicearena::Allocate(bytes); }

void TDSPSamplerInstr::operator delete(void* p, std::size_t bytes) { voicearena::Release(p, bytes); }

namespace {

// One pair of work buffers serves every player: renders run one at a time
// under the audio lock, and one pair stays in cache where a pair per voice
// would not. Grown (never shrunk) with the lock held, like every buffer here.
std::vector<double>& MainWork() {
  static std::vector<double> work;
  return work;
}

// A worker of an offline render renders players beside the audio thread: it
// has a pair of its own (UseThreadSamplerWork).
thread_local std::vector<double>* t_threadWork = nullptr;

std::vector<double>& SharedWork() { return t_threadWork ? *t_threadWork : MainWork(); }

// The live pools' workers' pairs (UseLiveSamplerWork), grown with MainWork.
std::array<std::vector<double>, kMostLiveSamplerWorkers>& LiveWork() {
  static std::array<std::vector<double>, kMostLiveSamplerWorkers> work;
  return work;
}

}  // namespace

void UseLiveSamplerWork(int32_t worker) {
  t_threadWork = &LiveWork()[static_cast<size_t>(std::clamp(worker, 1, kMostLiveSamplerWorkers - 1))];
}

void UseThreadSamplerWork() {
  thread_local std::vector<double> own;
  const size_t size = MainWork().size();
  if (own.size() < size) own.assign(size, 0.0);
  t_threadWork = &own;
}

void TDSPSamplerInstr::SizeBuffers() {
  const int32_t n = std::max(Context->BlockSize, 1) + std::max(Context->SamplesPerMs, 1) + kBlockPadding;
  WorkFrames_ = n;
  std::vector<double>& work = MainWork();
  if (work.size() < static_cast<size_t>(2 * n)) work.assign(static_cast<size_t>(2 * n), 0.0);
  for (size_t w = 1; w < LiveWork().size(); ++w)
    if (LiveWork()[w].size() < work.size()) LiveWork()[w].assign(work.size(), 0.0);
}

void TDSPSamplerInstr::SetRateContext(TDSPRateContext* given) {
  TDSPSamplerControl::SetRateContext(given);
  SizeBuffers();
  for (int32_t i = 0; i < SlotCount_; ++i) ZoneObjects(i).SetRateContext(Context);
}

namespace {

struct TRange {
  int Low, High;
};
TRange PresetRange(uint8_t low, uint8_t high) { return {low > 127 ? 0 : low, high > 127 ? 127 : high}; }

// Most rectangles (key x velocity) that overlap in one cell. The most lies at
// a corner made of some rectangle's lowest key and some rectangle's lowest
// velocity: only those keys are swept, each with the velocity ranges it holds.
class TOverlap {
 public:
  void Clear() { Rects.clear(); }
  void Add(TRange k, TRange v) {
    // Damaged banks carry bounds past 127.
    k = {std::max(k.Low, 0), std::min(k.High, 127)};
    v = {std::max(v.Low, 0), std::min(v.High, 127)};
    if (k.Low > k.High || v.Low > v.High) return;
    Rects.push_back({k, v});
  }
  int Max() {
    int best = 0;
    std::sort(Rects.begin(), Rects.end(), [](const TRect& a, const TRect& b) { return a.K.Low < b.K.Low; });
    for (size_t i = 0; i < Rects.size(); ++i) {
      const int key = Rects[i].K.Low;
      if (i > 0 && Rects[i - 1].K.Low == key) continue;
      Edges.clear();
      for (size_t j = 0; j < Rects.size() && Rects[j].K.Low <= key; ++j)
        if (Rects[j].K.High >= key) {
          Edges.push_back(2 * Rects[j].V.Low + 1);         // opens
          Edges.push_back(2 * (Rects[j].V.High + 1));      // closes before the next opening there
        }
      std::sort(Edges.begin(), Edges.end());
      int count = 0;
      for (int e : Edges) best = std::max(best, count += (e & 1) ? 1 : -1);
    }
    return best;
  }

 private:
  struct TRect {
    TRange K, V;
  };
  std::vector<TRect> Rects;
  std::vector<int> Edges;
};

void AddType(std::vector<int16_t>& list, int type) {
  if (type < 0 || type > 50) return;
  if (std::find(list.begin(), list.end(), type) == list.end()) list.push_back(static_cast<int16_t>(type));
}

// Everything of the banks the sizing below reads, hashed: every voice of a
// card sizes for the same banks, and the sweep is done once for them.
uint64_t SizingSignature(TSamplerBanks& banks) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  auto range = [&mix](const TSBZoneGenerators& g) {
    mix(uint64_t{g.KeyLow} | uint64_t{g.KeyHigh} << 8 | uint64_t{g.VelocityLow} << 16 | uint64_t{g.VelocityHigh} << 24 |
        uint64_t(uint16_t(g.Filter1Type)) << 32 | uint64_t(uint16_t(g.Filter2Type)) << 48);
    mix(uint64_t{g.Filter2On != 0} | uint64_t{g.Shape1On != 0} << 1 | uint64_t{g.Shape2On != 0} << 2 |
        uint64_t{g.DistOn != 0} << 3 | uint64_t{g.Lfo1On != 0} << 4 | uint64_t{g.Lfo2On != 0} << 5 |
        uint64_t{g.Lfo3On != 0} << 6);
  };
  for (int b = 0; b < banks.Count(); ++b) {
    TSamplerBank* bank = banks.Get(b);
    mix(reinterpret_cast<uintptr_t>(bank));
    if (!bank) continue;
    for (int p = 0; p < bank->Presets.Count(); ++p) {
      TSBPreset* preset = bank->Presets.Get(p);
      mix(preset ? preset->Count() + 1u : 0u);
      if (!preset) continue;
      for (int i = 0; i < preset->Count(); ++i) {
        TSBPresetZone* pz = preset->Get(i);
        mix(reinterpret_cast<uintptr_t>(pz ? pz->Instrument : nullptr));
        if (pz && pz->Instrument) range(pz->Generators);
      }
    }
    for (int i = 0; i < bank->Instruments.Count(); ++i) {
      TSBInstrument* inst = bank->Instruments.Get(i);
      mix(reinterpret_cast<uintptr_t>(inst));
      if (!inst) continue;
      mix(inst->Count() + 1u);
      for (int j = 0; j < inst->Count(); ++j) {
        TSBInstrumentZone* iz = inst->Get(j);
        mix(iz ? (iz->Sample ? 2u : 1u) : 0u);
        if (iz) range(iz->Generators);
      }
    }
  }
  return h;
}

// The inserts and LFOs some instrument zone switches on (a preset zone's
// switches are not combined into what a note plays).
struct TZoneSwitches {
  bool Filter2 = false, Shaper1 = false, Shaper2 = false, Distortion = false;
  bool Lfo[3] = {false, false, false};
  void Add(const TSBZoneGenerators& g) {
    Filter2 |= g.Filter2On != 0;
    Shaper1 |= g.Shape1On != 0;
    Shaper2 |= g.Shape2On != 0;
    Distortion |= g.DistOn != 0;
    Lfo[0] |= g.Lfo1On != 0;
    Lfo[1] |= g.Lfo2On != 0;
    Lfo[2] |= g.Lfo3On != 0;
  }
};

bool HoldsABank(TSamplerEngine* engine) {
  if (!engine) return false;
  for (int b = 0; b < engine->Banks.Count(); ++b)
    if (engine->Banks.Get(b)) return true;
  return false;
}

struct TBankSizing {
  bool Valid = false;
  uint64_t Signature = 0;
  int Most = 1;
  std::vector<int16_t> Filter1Types, Filter2Types;
  TZoneSwitches Switches;
};

// The pairs CombineForNote does not turn away by their keys alone, for each
// key; null when the preset is too large for the table's indexes.
std::unique_ptr<const TPresetKeyTable> MakeKeyTable(const TSBPreset& preset) {
  struct TCandidate {
    TPresetKeyTable::TPair Pair;
    int Low, High;
  };
  std::vector<TCandidate> candidates;
  constexpr int kMostIndex = 65535;
  for (int i = 0; i < preset.Count(); ++i) {
    const TSBPresetZone* pz = preset.Get(i);
    if (!pz || !pz->Instrument) continue;
    const uint8_t kl = pz->Generators.KeyLow, kh = pz->Generators.KeyHigh;
    const int low = kl == 255 ? 0 : kl, high = kh == 255 ? 127 : kh;
    for (int j = 0; j < pz->Instrument->Count(); ++j) {
      const TSBInstrumentZone* iz = pz->Instrument->Get(j);
      if (!iz || !iz->Sample) continue;
      if (i > kMostIndex || j > kMostIndex) return nullptr;
      const int from = std::max(low, int{iz->Generators.KeyLow}), to = std::min({high, int{iz->Generators.KeyHigh}, 127});
      if (from <= to) {
        const auto record = static_cast<uint16_t>(candidates.size());
        candidates.push_back({{static_cast<uint16_t>(i), static_cast<uint16_t>(j), record}, from, to});
      }
    }
  }
  auto t = std::make_unique<TPresetKeyTable>();
  // Each zone's block copied once (an instrument's zones serve several
  // preset zones), then the records made pointing at the copies.
  std::vector<size_t> presetBlock(static_cast<size_t>(preset.Count()), SIZE_MAX);
  std::unordered_map<const TSBInstrumentZone*, size_t> instrumentBlock;
  std::vector<std::pair<size_t, size_t>> blocksOf;
  blocksOf.reserve(candidates.size());
  for (const TCandidate& c : candidates) {
    const TSBPresetZone& pz = *preset.Get(c.Pair.PresetZone);
    const TSBInstrumentZone* iz = pz.Instrument->Get(c.Pair.InstrumentZone);
    size_t& p = presetBlock[c.Pair.PresetZone];
    if (p == SIZE_MAX) {
      p = t->Blocks.size();
      t->Blocks.push_back(pz.Generators);
    }
    auto [at, added] = instrumentBlock.try_emplace(iz, t->Blocks.size());
    if (added) t->Blocks.push_back(iz->Generators);
    blocksOf.emplace_back(p, at->second);
  }
  t->Records.reserve(candidates.size());
  for (size_t n = 0; n < candidates.size(); ++n) {
    const TSBInstrument* ins = preset.Get(candidates[n].Pair.PresetZone)->Instrument;
    t->Records.push_back(MakePairRecord(t->Blocks[blocksOf[n].first], t->Blocks[blocksOf[n].second],
                                        ins->Bank && ins->Bank->DoubleVolume));
  }
  t->ZoneCount = preset.Count();
  size_t total = 0;
  for (int key = 0; key < 128; ++key) {
    t->First[static_cast<size_t>(key)] = static_cast<uint16_t>(total);
    for (const TCandidate& c : candidates)
      if (key >= c.Low && key <= c.High) {
        if (++total > kMostIndex) return nullptr;
        t->Pairs.push_back(c.Pair);
      }
  }
  t->First[128] = static_cast<uint16_t>(total);
  return t;
}

// Every preset's key table made anew, then swapped in under the audio lock (a
// note start on the audio thread reads them); the old ones are freed after.
void MakeKeyTables(TSamplerBanks& banks) {
  std::vector<std::pair<TSBPreset*, std::unique_ptr<const TPresetKeyTable>>> made;
  for (int b = 0; b < banks.Count(); ++b)
    if (TSamplerBank* bank = banks.Get(b))
      for (int p = 0; p < bank->Presets.Count(); ++p)
        if (TSBPreset* preset = bank->Presets.Get(p)) made.emplace_back(preset, MakeKeyTable(*preset));
  TAudioLockGuard lock;
  for (auto& [preset, table] : made) std::swap(preset->KeyTable, table);
}

}  // namespace

TDSPSamplerInstr::TBanksSizing TDSPSamplerInstr::SizeForBanks(int override1) const {
  std::vector<int16_t> filter1, filter2;
  int most = 1;
  TZoneSwitches switches;
  static thread_local TBankSizing sizing;
  const uint64_t signature = Engine ? SizingSignature(Engine->Banks) : 0;
  if (Engine && sizing.Valid && sizing.Signature == signature) {
    most = sizing.Most;
    filter1 = sizing.Filter1Types;
    filter2 = sizing.Filter2Types;
    switches = sizing.Switches;
  } else if (Engine) {
    auto overlap = std::make_unique<TOverlap>();
    TSamplerBanks& banks = Engine->Banks;
    for (int b = 0; b < banks.Count(); ++b) {
      TSamplerBank* bank = banks.Get(b);
      if (!bank) continue;
      for (int p = 0; p < bank->Presets.Count(); ++p) {
        TSBPreset* preset = bank->Presets.Get(p);
        if (!preset) continue;
        overlap->Clear();
        int count = 0;
        for (int i = 0; i < preset->Count(); ++i) {
          TSBPresetZone* pz = preset->Get(i);
          if (!pz || !pz->Instrument) continue;
          const TRange pk = PresetRange(pz->Generators.KeyLow, pz->Generators.KeyHigh);
          const TRange pv = PresetRange(pz->Generators.VelocityLow, pz->Generators.VelocityHigh);
          if (pz->Generators.Filter1Type <= 50) AddType(filter1, pz->Generators.Filter1Type);
          for (int j = 0; j < pz->Instrument->Count(); ++j) {
            TSBInstrumentZone* iz = pz->Instrument->Get(j);
            if (!iz || !iz->Sample) continue;
            ++count;
            const auto& g = iz->Generators;
            overlap->Add({std::max(pk.Low, int(g.KeyLow)), std::min(pk.High, int(g.KeyHigh))},
                         {std::max(pv.Low, int(g.VelocityLow)), std::min(pv.High, int(g.VelocityHigh))});
          }
        }
        if (count) most = std::max(most, overlap->Max());
      }
      for (int i = 0; i < bank->Instruments.Count(); ++i) {
        TSBInstrument* inst = bank->Instruments.Get(i);
        if (!inst) continue;
        overlap->Clear();
        int count = 0;
        for (int j = 0; j < inst->Count(); ++j) {
          TSBInstrumentZone* iz = inst->Get(j);
          if (!iz) continue;
          AddType(filter1, iz->Generators.Filter1Type);
          AddType(filter2, iz->Generators.Filter2Type);
          switches.Add(iz->Generators);
          if (!iz->Sample) continue;
          ++count;
          const auto& g = iz->Generators;
          overlap->Add({g.KeyLow, g.KeyHigh}, {g.VelocityLow, g.VelocityHigh});
        }
        if (count) most = std::max(most, overlap->Max());
      }
    }
    MakeKeyTables(banks);
  }
  if (Engine && !(sizing.Valid && sizing.Signature == signature))
    sizing = TBankSizing{true, signature, most, filter1, filter2, switches};
  // A card makes its voices before its banks arrive: no zone is laid out for
  // them until then (the banks' sizing would drop that block unused).
  if (!HoldsABank(Engine)) most = 0;
  if (override1 >= 1) AddType(filter1, override1 - 1);
  std::sort(filter1.begin(), filter1.end());
  std::sort(filter2.begin(), filter2.end());

  TBanksSizing result;
  result.Most = most;
  // Objects only for what some zone can switch on, but for the first filter,
  // which nearly every zone uses; a filter list always holds a type (none
  // named: type 0).
  TZoneObjectShape shape;
  shape.Filter1Types = filter1.empty() ? std::vector<int16_t>{0} : filter1;
  if (switches.Filter2) shape.Filter2Types = filter2.empty() ? std::vector<int16_t>{0} : filter2;
  shape.Shaper1 = switches.Shaper1;
  shape.Shaper2 = switches.Shaper2;
  shape.Distortion = switches.Distortion;
  std::copy(std::begin(switches.Lfo), std::end(switches.Lfo), std::begin(shape.Lfo));
  result.Shape = std::move(shape);
  result.Filter1Types = std::move(filter1);
  result.Filter2Types = std::move(filter2);
  return result;
}

void TDSPSamplerInstr::ForgetSelection() {
  // Pointers into replaced banks must not survive: the selection is applied again.
  const bool hadSelection = HasZones || CurrentPreset || CurrentInstrument;
  ClearZones();
  HasZones = false;
  CurrentPreset = nullptr;
  CurrentInstrument = nullptr;
  if (hadSelection && !ProgramPending) {
    PendingBank = SelectedBank;
    PendingProgram = SelectedProgram;
    ProgramPending = true;
  }
}

void TDSPSamplerInstr::PrepareForBanks() {
  // What note starts read later is built here, off the audio thread.
  PrepareZoneEvaluation();
  InitEnvCurveTables();
  ForgetSelection();
  const int override1 = FilterTypeOverride(*AdjustRecord);
  PreparedOverride_ = override1;
  TBanksSizing sizing = SizeForBanks(override1);
  Filter1Types_ = std::move(sizing.Filter1Types);
  Filter2Types_ = std::move(sizing.Filter2Types);
  SoundingZones.clear();
  SoundingZones.shrink_to_fit();
  SoundingZones.reserve(static_cast<size_t>(sizing.Most));
  if (sizing.Most != SlotCount_ || !(sizing.Shape == Shape_)) LayOutZones(sizing.Most, sizing.Shape);
}

// What PrepareForBanks gives, made aside: the lists, and new zones when the
// layout changes; after TakePrepared it holds what they replaced.
struct TDSPSamplerInstr::TPrepared final : TSamplerPreparation {
  int Override = 0;
  std::vector<int16_t> Filter1Types, Filter2Types;
  std::vector<TInstrXSampleData*> Sounding;
  bool Layout = false;
  TVoiceArenaBlock Near, Far;
  int32_t Count = 0;
  size_t Stride = 0, ObjectOffset = 0;
  TZoneObjectShape Shape;
  char* Base(int32_t i) const {
    return i < kNearSlots ? Near.Data() + static_cast<size_t>(i) * Stride
                          : Far.Data() + static_cast<size_t>(i - kNearSlots) * Stride;
  }
  ~TPrepared() override {
    for (int32_t i = 0; i < Count; ++i) {
      reinterpret_cast<TZoneObject*>(Base(i) + ObjectOffset)->~TZoneObject();
      reinterpret_cast<TInstrXSampleData*>(Base(i))->~TInstrXSampleData();
    }
  }
};

std::unique_ptr<TSamplerPreparation> TDSPSamplerInstr::PrepareAside() const {
  PrepareZoneEvaluation();
  InitEnvCurveTables();
  auto p = std::make_unique<TPrepared>();
  // The card's filter override is the audio side's to change: the one the
  // last preparation met is assumed, and checked when taken.
  p->Override = PreparedOverride_;
  TBanksSizing sizing = SizeForBanks(p->Override);
  p->Filter1Types = std::move(sizing.Filter1Types);
  p->Filter2Types = std::move(sizing.Filter2Types);
  p->Sounding.reserve(static_cast<size_t>(sizing.Most));
  if (sizing.Most != SlotCount_ || !(sizing.Shape == Shape_)) {
    p->Layout = true;
    p->Shape = std::move(sizing.Shape);
    p->Stride = ZoneStride_;
    p->ObjectOffset = ObjectOffset_;
    if (sizing.Most > 0) {
      p->Stride = ZoneGeometry(p->Shape, p->ObjectOffset);
      const int32_t near = std::min(sizing.Most, kNearSlots);
      p->Near = TVoiceArenaBlock(p->Stride * static_cast<size_t>(near));
      if (sizing.Most > near) p->Far = TVoiceArenaBlock(p->Stride * static_cast<size_t>(sizing.Most - near), true);
      for (int32_t i = 0; i < sizing.Most; ++i) {
        BuildSlot(p->Base(i), p->ObjectOffset, p->Shape);
        p->Count = i + 1;
      }
    }
  }
  return p;
}

void TDSPSamplerInstr::TakePrepared(std::unique_ptr<TSamplerPreparation>& given) {
  auto* p = dynamic_cast<TPrepared*>(given.get());
  const int override1 = FilterTypeOverride(*AdjustRecord);
  if (!p || p->Override != override1) {
    PrepareForBanks();
    return;
  }
  ForgetSelection();
  std::swap(Filter1Types_, p->Filter1Types);
  std::swap(Filter2Types_, p->Filter2Types);
  SoundingZones.swap(p->Sounding);
  if (!p->Layout) return;
  // The old zones go with the preparation, to be freed with the lock free.
  std::swap(Block_, p->Near);
  std::swap(FarBlock_, p->Far);
  std::swap(SlotCount_, p->Count);
  std::swap(ZoneStride_, p->Stride);
  std::swap(ObjectOffset_, p->ObjectOffset);
  std::swap(Shape_, p->Shape);
}

size_t TDSPSamplerInstr::ZoneGeometry(const TZoneObjectShape& shape, size_t& objectOffset) {
  constexpr size_t kLine = 64;
  auto lines = [](size_t n) { return (n + kLine - 1) & ~(kLine - 1); };
  objectOffset = lines(sizeof(TInstrXSampleData));
  const size_t roomOffset = objectOffset + lines(sizeof(TZoneObject));
  return roomOffset + TZoneObject::RoomBytes(shape);
}

void TDSPSamplerInstr::BuildSlot(char* at, size_t objectOffset, const TZoneObjectShape& shape) const {
  constexpr size_t kLine = 64;
  const size_t roomOffset = objectOffset + ((sizeof(TZoneObject) + kLine - 1) & ~(kLine - 1));
  new (at) TInstrXSampleData();
  auto* o = new (at + objectOffset) TZoneObject(shape, at + roomOffset, Context);
  SetupEnvelopeStages(o->VolumeEnv);
  SetupEnvelopeStages(o->ModEnv);
  o->ModEnv.SetStageMode(1);
  o->SetRateContext(Context);
  for (TDSPOscillator* lfo : o->Lfo)
    if (lfo) lfo->SetRateContext(LfoContext());
  o->SetRateContext(Context);
}

void TDSPSamplerInstr::DropZones() {
  SoundingZones.clear();
  for (int32_t i = 0; i < SlotCount_; ++i) {
    ZoneObjects(i).~TZoneObject();
    Slot(i).~TInstrXSampleData();
  }
  SlotCount_ = 0;
  StartRunCount_ = 0;
  Block_ = TVoiceArenaBlock();
  FarBlock_ = TVoiceArenaBlock();
}

void TDSPSamplerInstr::LayOutZones(int32_t count, const TZoneObjectShape& shape) {
  static_assert(kEnvStageCount == TZoneObject::kEnvStages);
  DropZones();
  Shape_ = shape;
  if (count <= 0) return;
  ZoneStride_ = ZoneGeometry(shape, ObjectOffset_);
  const int32_t near = std::min(count, kNearSlots);
  Block_ = TVoiceArenaBlock(ZoneStride_ * static_cast<size_t>(near));
  if (count > near) FarBlock_ = TVoiceArenaBlock(ZoneStride_ * static_cast<size_t>(count - near), true);
  for (int32_t i = 0; i < count; ++i) {
    BuildSlot(SlotBase(i), ObjectOffset_, shape);
    SlotCount_ = i + 1;
  }
  PlanSlotStarts();
}

void TDSPSamplerInstr::PlanSlotStarts() {
  StartRunCount_ = 0;
  if (SlotCount_ <= 0) return;
  const char* base = SlotBase(0);
  const TZoneObject& o = ZoneObjects(0);
  auto add = [&](const void* from, const void* to) {
    // Only what lies in the slot (an object may hold more elsewhere).
    if (static_cast<const char*>(from) < base || static_cast<const char*>(to) > base + ZoneStride_) return;
    const auto first = static_cast<size_t>(static_cast<const char*>(from) - base) & ~size_t{63};
    const auto end = (static_cast<size_t>(static_cast<const char*>(to) - base) + 63) & ~size_t{63};
    if (StartRunCount_ > 0) {
      TSlotRun& last = StartRuns_[static_cast<size_t>(StartRunCount_ - 1)];
      if (first >= last.Offset && first <= last.Offset + 64 * last.Lines) {  // goes on from the run before
        last.Lines = std::max<uint32_t>(last.Lines, static_cast<uint32_t>((end - last.Offset) / 64));
        return;
      }
    }
    if (StartRunCount_ < kMostSlotRuns)
      StartRuns_[static_cast<size_t>(StartRunCount_++)] = {static_cast<uint32_t>(first),
                                                           static_cast<uint32_t>((end - first) / 64)};
  };
  auto bytes = [](const void* p, size_t n) { return static_cast<const char*>(p) + n; };
  // In the order the set-up writes them, the first ones first: the left
  // filter of the first type, where the banks name one type only (else which
  // one a zone takes is not known here), with its set's list before it.
  if (Shape_.Filter1Types.size() == 1)
    if (const TDSPMultiFilter* m = o.Filter1For(Shape_.Filter1Types[0], 0)) {
      add(bytes(m, 0) - 64, bytes(m, sizeof(TDSPMultiFilter)));
      if (const TDSPCustomFilter* f = m->GetFilter()) add(f, bytes(f, FilterBytesOfType(m->FilterType)));
    }
  // Of an LFO: its own fields before the oscillator it holds, that one's
  // table line, and its frequency and amplitude.
  for (const TDSPOscillator* lfo : o.Lfo)
    if (lfo)
      if (const TDSPBaseOscillator* inner = lfo->InnerOscillator()) {
        add(bytes(inner, 0) - 64, bytes(inner, 64));
        add(&inner->Frequency, &inner->Amplitude + 1);
      }
  add(base, bytes(&o, sizeof(TZoneObject)));
  // Of the envelopes' stages a start that keeps their times reads the first
  // two (where a note begins) and writes the release stage.
  for (const TEnvStages* e : {&o.VolumeEnv, &o.ModEnv}) {
    add(e->Stages, e->Stages + 2);
    add(e->Stages + kEnvReleaseStage, e->Stages + kEnvReleaseStage + 1);
  }
}

void TDSPSamplerInstr::PrefetchSlotStart(int32_t i) const {
  const char* base = SlotBase(i);
  for (int32_t r = 0; r < StartRunCount_; ++r) {
    const TSlotRun& run = StartRuns_[static_cast<size_t>(r)];
    const char* p = base + run.Offset;
    for (uint32_t k = 0; k < run.Lines; ++k) __builtin_prefetch(p + 64 * k, 1, 3);
  }
}

void TDSPSamplerInstr::ClearZones() { SoundingZones.clear(); }

void TDSPSamplerInstr::ContinueFrom(const TDSPSamplerControl& other) {
  TDSPSamplerControl::ContinueFrom(other);
  LegatoPitch_ = other.Note;
  HaveLegatoPitch_ = true;
}

void TDSPSamplerInstr::SetPlayPosition(float fraction) {
  for (TInstrXSampleData* z : SoundingZones) {
    if (z->ZoneState == 2) continue;
    const TSampleBounds& b = z->Bounds;
    double pos = b.Start + static_cast<double>(fraction) * (b.LoopEnd - b.Start);
    pos = std::clamp(pos, 0.0, static_cast<double>(b.LoopEnd));
    if (!std::isfinite(pos)) pos = b.Start;
    z->Reader.Position = pos;
    z->Reader.Ended = false;
    z->Position = static_cast<float>(pos);
  }
}

namespace {

// The preset's key table when it serves the key.
const TPresetKeyTable* KeyTableFor(const TSBPreset* preset, int32_t key) {
  const TPresetKeyTable* table = preset ? preset->KeyTable.get() : nullptr;
  return table && key >= 0 && key <= 127 && table->ZoneCount == preset->Count() ? table : nullptr;
}

}  // namespace

int32_t TDSPSamplerInstr::PairsOfKey(const TSBPreset* preset, int32_t key) {
  const TPresetKeyTable* table = KeyTableFor(preset, key);
  if (!table) return -1;
  const auto k = static_cast<size_t>(key);
  return table->First[k + 1] - table->First[k];
}

template <class F>
void TDSPSamplerInstr::ForEachZonePairOfKey(TSBPreset* preset, int32_t key, F&& f) {
  // Only the pairs whose ranges hold the key, in the same order as below.
  const TPresetKeyTable* table = KeyTableFor(preset, key);
  if (!table) return ForEachZonePair(preset, nullptr, f);
  const auto k = static_cast<size_t>(key);
  // What the pairs after this one read is asked for while this one is set
  // up, a step of the chain at a time: the preset zone and the record two
  // pairs ahead, the instrument zone (through the preset zone asked for
  // before) one ahead. One pointer after another, their misses would come
  // one after another.
  auto askPreset = [&](size_t n) {
    const TPresetKeyTable::TPair pair = table->Pairs[n];
    if (const TSBPresetZone* pz = preset->Get(pair.PresetZone)) {
      __builtin_prefetch(&pz->Instrument);
      __builtin_prefetch(&pz->Generators.KeyLow);
      __builtin_prefetch(&pz->Generators.VelocityLow);
    }
    const char* r = reinterpret_cast<const char*>(&table->Records[pair.Record]);
    for (size_t b = 0; b < sizeof(TPresetKeyTable::TRecord); b += 64) __builtin_prefetch(r + b);
  };
  auto askInstrument = [&](size_t n) {
    const TPresetKeyTable::TPair pair = table->Pairs[n];
    const TSBPresetZone* pz = preset->Get(pair.PresetZone);
    if (!pz || !pz->Instrument) return;
    if (const TSBInstrumentZone* iz = pz->Instrument->Get(pair.InstrumentZone)) {
      __builtin_prefetch(&iz->Sample);
      __builtin_prefetch(&iz->Generators.KeyLow);
      __builtin_prefetch(&iz->Generators.VelocityLow);
    }
  };
  const size_t end = table->First[k + 1];
  for (size_t n = table->First[k]; n < std::min(end, table->First[k] + size_t{2}); ++n) askPreset(n);
  for (size_t n = table->First[k]; n < end; ++n) {
    if (n + 2 < end) askPreset(n + 2);
    if (n + 1 < end) askInstrument(n + 1);
    const TPresetKeyTable::TPair pair = table->Pairs[n];
    TSBPresetZone* pz = preset->Get(pair.PresetZone);
    if (!pz || !pz->Instrument) continue;
    TSBInstrumentZone* iz = pz->Instrument->Get(pair.InstrumentZone);
    if (iz && iz->Sample && !f(pz, iz, int{pair.InstrumentZone}, &table->Records[pair.Record])) return;
  }
}

template <class F>
void TDSPSamplerInstr::ForEachZonePair(TSBPreset* preset, TSBInstrument* instrument, F&& f) {
  // f(preset zone or null, instrument zone, its index) for every pair with a
  // sample, in zone order, until f answers false.
  if (preset) {
    for (int i = 0; i < preset->Count(); ++i) {
      TSBPresetZone* pz = preset->Get(i);
      if (!pz || !pz->Instrument) continue;
      for (int j = 0; j < pz->Instrument->Count(); ++j) {
        TSBInstrumentZone* iz = pz->Instrument->Get(j);
        if (iz && iz->Sample && !f(pz, iz, j, nullptr)) return;
      }
    }
  } else if (instrument) {
    for (int j = 0; j < instrument->Count(); ++j) {
      TSBInstrumentZone* iz = instrument->Get(j);
      if (iz && iz->Sample && !f(nullptr, iz, j, nullptr)) return;
    }
  }
}

void TDSPSamplerInstr::SelectProgram(int32_t bank, int32_t program) {
  if (!Engine) return;
  SelectedBank = bank;
  SelectedProgram = program;
  HasZones = false;
  ClearZones();
  CurrentPreset = nullptr;
  CurrentInstrument = nullptr;
  TSamplerBanks& banks = Engine->Banks;
  auto add = [&](TSBPresetZone*, TSBInstrumentZone*, int, const TPresetKeyTable::TRecord*) {
    HasZones = true;
    return false;
  };
  if (UsePresets) {
    TSBPreset* preset;
    if (BankId >= 0)
      preset = banks.FindPreset(BankId, bank, true, Percussion || bank >= 128, program);
    else if (ByPresetIndex)
      preset = banks.GetPresetByIndex(bank, program);
    else
      preset = banks.FindPresetByGlobalBank(bank, program, true, Percussion);
    if (!preset) return;
    CurrentPreset = preset;
    ForEachZonePair(preset, nullptr, add);
  } else {
    TSBInstrument* inst = banks.GetInstrumentByIndex(bank, program);
    if (!inst) return;
    CurrentInstrument = inst;
    ForEachZonePair(nullptr, inst, add);
  }
}

namespace {

// A sample of a bank loaded for one render is read when a note first plays
// it, there and then: an offline render has no audio deadline. A live audio
// thread never reads a file; the zone then stays silent.
void ReadSampleForNote(TSBSample& sample) {
  if (!OfflineRenderRunning()) return;
  TRealTimeAllocationPermit permit;
  LoadDeferredSample(sample);
}

}  // namespace

void TDSPSamplerInstr::StartNote() {
  ZARVO_REALTIME_SCOPE();
  ApplyPendingProgram();
  // A zone glide starts at the pitch the previous note ended on: the voice
  // taken over in a legato start, else this player's own last note.
  GlideStart = HaveLegatoPitch_ ? LegatoPitch_ : HavePitch_ ? Note : static_cast<double>(Key);
  HaveLegatoPitch_ = false;
  TDSPSamplerControl::StartNote();
  SoundingZones.clear();
  // Slots keep their place (the zones' pointers into them stay good) and are
  // taken in the order the zones sound, each with its own objects.
  // A preset zone's pair is combined for the note into the slot's own block
  // (by way of this one when note modulators then change it).
  TSBZoneGenerators combined;
  // The slots the note can take are asked for at once, the first two now
  // (most notes sound one or two zones), each further one when the slot
  // before it is taken.
  const bool byKey = UsePresets || !CurrentInstrument;
  const int32_t pairs = byKey ? PairsOfKey(CurrentPreset, Key) : SlotCount_;
  const int32_t reach = std::min(pairs < 0 ? SlotCount_ : pairs, SlotCount_);
  int32_t asked = std::min(reach, kNearSlots);
  for (int32_t i = 0; i < asked; ++i) PrefetchSlotStart(i);
  auto take = [&](TSBPresetZone* pz, TSBInstrumentZone* iz, int index, const TPresetKeyTable::TRecord* record) {
    const bool soundFont = iz->Instrument && iz->Instrument->Bank && iz->Instrument->Bank->SoundFontRules;
    const auto at = static_cast<int32_t>(SoundingZones.size());
    const TSBZoneGenerators* v = nullptr;
    if (pz) {
      TSBZoneGenerators& into = soundFont || at >= SlotCount_ ? combined : Slot(at).NoteValues;
      if (CombineForNote(*pz, index, Key, Velocity, record, into)) v = &into;
    } else {
      const auto& g = iz->Generators;
      if (Key >= g.KeyLow && Key <= g.KeyHigh && Velocity >= g.VelocityLow && Velocity <= g.VelocityHigh) v = &g;
    }
    if (!v) return true;
    if (at >= SlotCount_) return false;  // more layers than the banks were sized for: the rest stay silent
    if (at + 1 == asked && asked < reach) PrefetchSlotStart(asked++);
    if (iz->Sample && SampleDeferred(*iz->Sample)) ReadSampleForNote(*iz->Sample);
    TInstrXSampleData& c = Slot(at);
    c.PresetZone = pz;
    c.InstrumentZone = iz;
    c.Sample = iz->Sample;
    c.ZoneIndex = index;
    c.SoundFontRules = soundFont;
    c.NoteGain = 1.0f;
    c.Twinned = 0;
    c.Follows = false;
    if (c.SoundFontRules &&
        ApplyNoteModulators(*v, c.InstrumentZone->Modulators, c.PresetZone ? &c.PresetZone->Modulators : nullptr, Key,
                            Velocity, c.NoteValues, c.NoteGain))
      v = &c.NoteValues;
    else if (v == &combined)
      v = &(c.NoteValues = combined);
    c.Values = v;
    SetupZone(c, ZoneObjects(at), *v);
    // A fresh note's envelopes are set up once its zones are paired (a twin's never run).
    if (Playing) SetupEnvelopes(c, ZoneObjects(at), *v);
    // Where the note's first block reads, asked for now: a sample a note
    // starts seldom has its lines in the cache, and the reader would stall
    // on each in turn. Four lines a channel hold a 1-ms block's frames up to
    // about an octave and a half above the sample's rate.
    const int16_t* first = c.Sample->Values();
    if (first) {
      first += static_cast<ptrdiff_t>(c.Position) * c.Channels;
      const char* line = reinterpret_cast<const char*>(first);
      for (int k = 0; k < 4 * c.Channels; ++k) __builtin_prefetch(line + 64 * k);
    }
    if (SoundingZones.size() < static_cast<size_t>(kHotZones))
      Hot_[SoundingZones.size()] =
          THotZone{&c,
                   c.Kernel1[0],
                   v,
                   first,
                   {nullptr, nullptr},
                   c.Kernel1[0] ? static_cast<uint32_t>(FilterBytesOfType(c.Filter1[0]->FilterType)) : 0u,
                   false};
    SoundingZones.push_back(&c);
    return true;
  };
  if (byKey)
    ForEachZonePairOfKey(CurrentPreset, Key, take);
  else
    ForEachZonePair(nullptr, CurrentInstrument, take);
  // A note that continues a playing one keeps its zones' running state (LFO
  // phases among it), which two zones need not share: only fresh notes pair.
  if (!Playing) {
    PairTwins();
    for (TInstrXSampleData* z : SoundingZones)
      if (!z->Follows) SetupEnvelopes(*z, *z->Objects, *z->Values);
    StartZones();
  }
}

namespace {

bool SameFilterKind(const TDSPMultiFilter* a, const TDSPMultiFilter* b) {
  return a && b ? a->FilterType == b->FilterType : a == b;
}

// Two zones set up for a note run as one when everything their updates and
// renders compute is the same to the bit but the pan and the sample values
// read: the same generator values, sample rate, pitch, loop and length, and
// what the setup made of them. Their LFOs must start at the same phase and be
// of a wave without chance; shapers and distortion keep state of their own.
bool ZonesAreTwins(const TInstrXSampleData& a, const TInstrXSampleData& b) {
  if (!a.SoundFontRules || !b.SoundFontRules || !a.OwnValues() || !b.OwnValues()) return false;
  if (a.Channels != 1 || b.Channels != 1 || !a.Objects || !b.Objects || !a.Sample || !b.Sample) return false;
  if (!a.InstrumentZone || !b.InstrumentZone) return false;
  // The few values that differ most often first: most pairs end there,
  // before the blocks are compared.
  if (a.Frames != b.Frames || a.RootKey != b.RootKey || a.InsertMask != b.InsertMask ||
      a.Interpolation != b.Interpolation)
    return false;
  // The values that pick the sample, place its loop and bounds, and give its
  // root key and scale may differ: what the setup made of them is compared below.
  auto neutral = [](TSBZoneGenerators v) {
    v.Pan = 0.0f;
    v.ZoneSampleId = 0;
    v.KeyLow = v.KeyHigh = v.VelocityLow = v.VelocityHigh = 0;
    v.OwnLoopPoints = v.OwnLoopType = v.OwnSampleOffsets = v.OwnRootKey = v.OwnSampleScale = 0;
    v.ZoneLoopStart = v.ZoneLoopEnd = v.SampleStartOffset = v.SampleEndOffset = 0;
    v.ZoneLoopType = v.ZoneRootKey = 0;
    v.ZoneSampleScale = 0.0f;
    return v;
  };
  const TSBZoneGenerators va = neutral(a.NoteValues), vb = neutral(b.NoteValues);
  if (std::memcmp(&va, &vb, sizeof va) != 0) return false;
  if (a.Sample->SampleRate() != b.Sample->SampleRate() ||
      a.Sample->Header.PitchCorrection != b.Sample->Header.PitchCorrection)
    return false;
  const TSampleBounds& ba = a.Bounds;
  const TSampleBounds& bb = b.Bounds;
  if (a.Frames != b.Frames || ba.Start != bb.Start || ba.End != bb.End || ba.LoopStart != bb.LoopStart ||
      ba.LoopEnd != bb.LoopEnd || ba.LoopMode != bb.LoopMode)
    return false;
  if (std::bit_cast<uint32_t>(a.Position) != std::bit_cast<uint32_t>(b.Position) ||
      a.Reader.Position != b.Reader.Position || a.Reader.Direction != b.Reader.Direction ||
      a.Reader.Ended != b.Reader.Ended)
    return false;
  if (a.InsertMask != b.InsertMask || (a.InsertMask & ~(kInsertFilter1 | kInsertFilter2)) != 0 ||
      a.Simple != b.Simple || a.Interpolation != b.Interpolation || a.MonoRead != b.MonoRead)
    return false;
  for (int c = 0; c < 2; ++c)
    if (!SameFilterKind(a.Filter1[c], b.Filter1[c]) || !SameFilterKind(a.Filter2[c], b.Filter2[c]) ||
        (a.Kernel1[c] == nullptr) != (b.Kernel1[c] == nullptr) ||
        (a.Kernel2[c] == nullptr) != (b.Kernel2[c] == nullptr))
      return false;
  auto floats = [](const TInstrXSampleData& z) {
    return std::array<float, 17>{z.SampleGain,          z.NoteGain,           z.KeyAmplitude,
                                 z.RateRatio,           z.Transpose,          z.KeyScale,
                                 z.VelocityCutoffFactor, z.LfoFrequencyFactor, z.GlideRate,
                                 z.PitchRampRate,       z.ReleasePitchRate,   z.Filter1LfoAmount[0],
                                 z.Filter1LfoAmount[1], z.Filter1LfoAmount[2], z.Filter2LfoAmount[0],
                                 z.Filter2LfoAmount[1], z.Filter2LfoAmount[2]};
  };
  const auto fa = floats(a), fb = floats(b);
  if (std::memcmp(fa.data(), fb.data(), sizeof fa) != 0) return false;
  if (a.RootKey != b.RootKey || a.ModLfoDelay != b.ModLfoDelay ||
      std::bit_cast<uint64_t>(a.Filter1BaseNote) != std::bit_cast<uint64_t>(b.Filter1BaseNote))
    return false;
  const TSBZoneGenerators& v = a.NoteValues;
  const uint8_t on[3] = {v.Lfo1On, v.Lfo2On, v.Lfo3On};
  const uint8_t reset[3] = {v.Lfo1Reset, v.Lfo2Reset, v.Lfo3Reset};
  const uint8_t wave[3] = {v.Lfo1Wave, v.Lfo2Wave, v.Lfo3Wave};
  for (int k = 0; k < 3; ++k) {
    if ((a.Objects->Lfo[k] == nullptr) != (b.Objects->Lfo[k] == nullptr)) return false;
    if (on[k] && a.Objects->Lfo[k] && (!reset[k] || wave[k] != kWaveTriangle)) return false;
  }
  return true;
}

// Two filters of one kind whose block pass runs over two buffers at once.
bool OnePassBiquad(TDSPCustomFilter* a, TDSPCustomFilter* b) {
  if (!a || !b) return false;
  const std::type_info& type = typeid(*a);
  if (&type != &typeid(*b))
    return type == typeid(*b) && dynamic_cast<TCustomButterworthFilter*>(a) != nullptr;
  // One class: whether it is of the family is kept per class, so that a chord's
  // starts do not walk the class tree (comparing names) for every pair of twins.
  struct TKnown {
    const std::type_info* Type;
    bool Biquad;
  };
  thread_local std::array<TKnown, 8> known{};
  for (const TKnown& k : known)
    if (k.Type == &type) return k.Biquad;
  const bool biquad = dynamic_cast<TCustomButterworthFilter*>(a) != nullptr;
  for (TKnown& k : known)
    if (!k.Type) {
      k = {&type, biquad};
      break;
    }
  return biquad;
}

}  // namespace

void TDSPSamplerInstr::PairTwins() {
  for (size_t i = 0; i + 1 < SoundingZones.size(); ++i) {
    TInstrXSampleData& a = *SoundingZones[i];
    TInstrXSampleData& b = *SoundingZones[i + 1];
    if (!ZonesAreTwins(a, b)) continue;
    a.Twinned = kTwinned;
    if (OnePassBiquad(a.Kernel1[0], b.Kernel1[0])) a.Twinned |= kTwinFilter1Pass;
    if (OnePassBiquad(a.Kernel2[0], b.Kernel2[0])) a.Twinned |= kTwinFilter2Pass;
    b.Follows = true;
    ++i;
  }
}

void TDSPSamplerInstr::SetupZone(TInstrXSampleData& z, TZoneObject& o, const TSBZoneGenerators& v) {
  const TVoiceParams& a = *AdjustRecord;
  const TSBSample& sample = *z.Sample;
  z.Objects = &o;
  z.Steady = false;
  z.BlockValues = TZoneBlockValues::From(v);
  z.OwnEnv2On = v.Env2On;
  // Filters.
  const int override1 = FilterTypeOverride(a);
  const int type1 = override1 >= 1 ? override1 - 1 : v.Filter1Type;
  // A filter no zone switches on was not built: the pointers stay null.
  auto setUp = [](TDSPMultiFilter* m, float q, float bandwidth) -> TDSPCustomFilter* {
    if (!m) return nullptr;
    TDSPCustomFilter* f = m->GetFilter();
    if (f) {
      f->SetResonance(q);
      f->SetBandwidth(bandwidth);
    }
    m->ClearBuffers();
    return f;
  };
  // A mono zone runs its left filters only: the right ones are not set up
  // (a stereo note sets them up before it reads them).
  const int32_t channels = SampleChannels(sample);
  for (int c = 0; c < 2; ++c) {
    z.Filter1[c] = o.Filter1For(type1, c);
    z.Filter2[c] = o.Filter2For(v.Filter2Type, c);
    z.Kernel1[c] = c < channels ? setUp(z.Filter1[c], v.Filter1Q, v.Filter1Bandwidth) : nullptr;
    z.Kernel2[c] = c < channels ? setUp(z.Filter2[c], v.Filter2Q, v.Filter2Bandwidth) : nullptr;
  }
  // LFOs.
  const float a21 = a.ModLfoDelayFactor, a22 = a.ModLfoFrequencyFactor;
  const double d = v.Lfo1Delay;
  const double delay = a21 == 1.0f ? d : std::min(std::max(d, 1.0) * a21, 1024000.0);
  z.ModLfoDelay = static_cast<int32_t>(std::nearbyint(std::isfinite(delay) ? std::clamp(delay, 0.0, 1e9) : 0.0));
  z.LfoFrequencyFactor = a22;
  const float rates[3] = {v.Lfo1Rate, v.Lfo2Rate, v.Lfo3Rate};
  const float amounts[3] = {v.Lfo1Amount, v.Lfo2Amount, v.Lfo3Amount};
  const uint8_t waves[3] = {v.Lfo1Wave, v.Lfo2Wave, v.Lfo3Wave};
  for (int k = 0; k < 3; ++k) {
    TDSPOscillator* lfo = o.Lfo[k];
    if (!lfo) continue;
    double hz = NoteToFreq(rates[k]);
    if (k == 0) hz = std::clamp(hz * a22, 0.001, 100.0);
    if (!std::isfinite(hz)) hz = 1.0;
    if (lfo->WaveNumber() != waves[k]) lfo->SetWave(waves[k]);
    lfo->SetFrequency(hz * 10.0);
    lfo->SetAmplitude(amounts[k]);
  }
  // Pitch constants.
  z.GlideRate = static_cast<float>(SafeReciprocal(v.GlideLength));
  z.KeyScale = v.ScaleTuning * 0.01f;
  z.PitchRampRate = static_cast<float>(SafeReciprocal(v.PitchAttackLength));
  z.Transpose = v.CoarseTune + v.FineTune + sample.Header.PitchCorrection * 0.01f;
  // Distortion and shapers.
  for (int c = 0; c < 2; ++c) {
    if (TDSPDistortion1* dist = o.Distortion[c].get()) {
      dist->SetGain(v.DistAmount);
      dist->SetPositiveThreshold(v.DistPosThreshold);
      dist->SetNegativeThreshold(v.DistNegThreshold);
      dist->SetPositiveClamp(v.DistPosClamp);
      dist->SetNegativeClamp(v.DistNegClamp);
    }
    if (v.Shape1On && o.Shaper1[c]) {
      o.Shaper1[c]->SetShape(v.Shape1Amount);
      o.Shaper1[c]->SetType(v.Shape1Type);
    }
    if (v.Shape2On && o.Shaper2[c]) {
      o.Shaper2[c]->SetType(v.Shape2Type);
      o.Shaper2[c]->SetShape(v.Shape2Amount);
    }
  }
  // Filter modulation amounts.
  const float f1 = v.Filter1ModMode ? 100.0f : 1.0f, f2 = v.Filter2ModMode ? 100.0f : 1.0f;
  z.Filter1LfoAmount[0] = f1 * v.Filter1Lfo1ToCutoff;
  z.Filter1LfoAmount[1] = f1 * v.Filter1Lfo2ToCutoff;
  z.Filter1LfoAmount[2] = f1 * v.Filter1Lfo3ToCutoff;
  z.Filter2LfoAmount[0] = f2 * v.Filter2Lfo1ToCutoff;
  z.Filter2LfoAmount[1] = f2 * v.Filter2Lfo2ToCutoff;
  z.Filter2LfoAmount[2] = f2 * v.Filter2Lfo3ToCutoff;
  // Velocity to cutoff: 2^(cents / 1200) / 6.875.
  // SoundFonts leave the cutoff to their own generators, as sound modules play them.
  double cents = z.SoundFontRules ? 0.0 : (Velocity - 64) * 0.015625 * 2000.0;
  if (cents > 0) cents *= 0.125;
  z.VelocityCutoffFactor = static_cast<float>(std::exp2(cents / 1200.0) / 6.875);
  // Loop and bounds, clamped to the data.
  z.Channels = channels;
  const int32_t frames = ReadableFrames(sample, channels);
  z.Frames = frames;
  TSampleBounds b;
  b.LoopMode = v.OwnLoopType ? v.ZoneLoopType : sample.Header.LoopType;
  z.ReleasePitchRate = static_cast<float>(SafeReciprocal(v.PitchReleaseLength));
  z.RootKey = v.OwnRootKey ? v.ZoneRootKey : sample.Header.RootKey;
  const double outRate = Context->SampleRate > 0 ? Context->SampleRate : 44100.0;
  z.RateRatio = static_cast<float>(sample.SampleRate() * (1.0 / outRate));
  b.Start = 0;
  b.End = frames;
  if (v.OwnSampleOffsets) {
    b.Start = v.SampleStartOffset;
    b.End = static_cast<int32_t>(std::clamp<int64_t>(int64_t(frames) - v.SampleEndOffset, INT32_MIN, INT32_MAX));
  }
  if (b.LoopMode != lmNone) {
    b.LoopStart = v.OwnLoopPoints ? v.ZoneLoopStart : static_cast<int32_t>(std::min<uint32_t>(sample.Header.LoopStart, INT32_MAX));
    b.LoopEnd = v.OwnLoopPoints ? v.ZoneLoopEnd : static_cast<int32_t>(std::min<uint32_t>(sample.Header.LoopEnd, INT32_MAX));
    if (b.LoopEnd >= frames) b.LoopEnd = frames;
  }
  z.Bounds = PrepareBounds(b, frames);
  // Kernel: a reader chosen by features and quality, then the inserts.
  const int32_t q = EffectiveQuality(Quality);
  uint8_t mask = 0;
  if (v.Filter1On) mask |= kInsertFilter1;
  // An insert the banks' scan did not find was not built: it passes the signal.
  if (v.Shape1On && o.Shaper1[0]) mask |= kInsertShaper1;
  if (v.DistOn && o.Distortion[0]) mask |= kInsertDistortion;
  if (v.Filter2On) mask |= kInsertFilter2;
  if (v.Shape2On && o.Shaper2[0]) mask |= kInsertShaper2;
  z.InsertMask = mask;
  z.Simple = ZoneFitsSimpleUpdate(v, channels);
  const bool mono = channels == 1;
  const int32_t mode = z.Bounds.LoopMode;
  TInterpolation kind = TInterpolation::Linear;
  if (mono && !v.Env2On && mode == lmLoop && (mask == 0 || mask == kInsertFilter1)) {
    if (q >= sqPoint3) kind = TInterpolation::CatmullRom;
  } else if (mono && v.Env2On && z.Simple && mode == lmNone) {
    kind = q == sqPoint6 ? TInterpolation::Osculating6 : q >= sqPoint3 ? TInterpolation::CatmullRom : kind;
  } else if (mono && v.Env2On && z.Simple && mode == lmLoop) {
    static constexpr TInterpolation kLoop[7] = {TInterpolation::Linear,     TInterpolation::Linear,
                                                TInterpolation::Linear,     TInterpolation::Hermite4,
                                                TInterpolation::CatmullRom, TInterpolation::Osculating4,
                                                TInterpolation::Osculating6};
    kind = kLoop[q];
  }
  z.Interpolation = kind;
  z.MonoRead = SelectMonoReader(kind, mode);
  z.StereoRead = SelectStereoReader(kind, mode);
  // Gains.
  z.SampleGain = v.OwnSampleScale ? v.ZoneSampleScale : sample.Header.Scale;
  z.KeyAmplitude = (KeyOffset * 0.01666666753590107f) * v.KeyToVolume + 1.0f;
  // Start position.
  const float a20 = a.SampleStart;
  double start = z.Bounds.Start;
  if (a20 > 0.0f)
    start = std::clamp(z.Bounds.Start + a20 * static_cast<double>(z.Bounds.LoopEnd - z.Bounds.Start), 0.0,
                       static_cast<double>(z.Bounds.LoopEnd));
  z.Filter1Cutoff = z.Filter1Resonance = z.Filter2Cutoff = -1.0;
  z.LastPitch = -1e300;
  z.LastFilterNote = -1e300;
  z.Filter1BaseNote = FilterBaseNote(v.Filter1Cutoff, z.VelocityCutoffFactor);
  z.Reader = TReaderState{start, 1, false};
  z.Position = static_cast<float>(start);
  z.ZoneState = 0;
}

void TDSPSamplerInstr::SetupEnvelopes(TInstrXSampleData& z, TZoneObject& o, const TSBZoneGenerators& v) {
  const TVoiceParams& a = *AdjustRecord;
  TEnvStages& ve = o.VolumeEnv;
  const TDbVolumeEnvelope db = SoundFontVolumeEnvelope(v.Env1Decay, v.Env1Release, v.Env1Sustain);
  TEnvStages& me = o.ModEnv;
  const bool modOn = !IgnoreEnvelopes && v.Env2On;
  auto times = [](TEnvStages& e, int32_t delay, int32_t attack, int32_t hold, int32_t decay, int32_t s4, int32_t s5,
                  int32_t s6, int32_t s7, int32_t release) {
    const int32_t t[10] = {delay, attack, hold, decay, s4, s5, s6, s7, 0, release};
    for (int i = 0; i < 10; ++i) {
      if (i == kEnvSustainStage) continue;
      SetStageLength(e.Stage(i), t[i]);
      e.Stage(i).SetTimeScale(1.0f);
    }
  };
  const bool timeScaling = !IgnoreEnvelopes && EnvelopeTimeScaling(v);
  if (IgnoreEnvelopes) {
    times(ve, 0, 1, 0, 1, 0, 0, 0, 0, 1024000);
    ve.SetLevelScale(1.0f);
    times(me, 0, me.Stage(1).Length, 0, me.Stage(3).Length, 0, 0, 0, 0, me.Stage(9).Length);
    o.TimesKnown[0] = o.TimesKnown[1] = false;
  } else {
    // Each stage's length and time scale (1 unless scaled), set where they
    // differ from what the stage holds; the release stage always (a release
    // scales it anew).
    struct TPlan {
      int32_t Length[10];
      double Scale[10];
      bool Scaled[10];
    };
    auto lengths = [](TPlan& p, std::initializer_list<int32_t> t) {
      int i = 0;
      for (int32_t ms : t) {
        p.Length[i] = std::clamp(ms, 0, kLongestStageMs);
        p.Scaled[i++] = false;
      }
    };
    TPlan pv, pm;
    lengths(pv, {v.Env1Delay, v.Env1Attack, v.Env1Hold, z.SoundFontRules ? db.DecayMs : v.Env1Decay, v.Env1Hold2,
                 v.Env1Attack2, v.Env1Decay2, v.Env1Hold3, 0, z.SoundFontRules ? db.ReleaseMs : v.Env1Release});
    lengths(pm, {v.Env2Delay, v.Env2Attack, v.Env2Hold, v.Env2Decay, v.Env2Hold2, v.Env2Attack2, v.Env2Decay2,
                 v.Env2Hold3, 0, v.Env2Release});
    if (timeScaling) {
      // Time scaling by velocity, key and the card's adjustments.
      const float s = *VelocityScale;
      const float k = static_cast<float>(KeyOffset);
      auto scale = [](TPlan& p, int i, double by) {
        p.Scale[i] = by;
        p.Scaled[i] = true;
      };
      scale(pv, 0, s);
      scale(pv, 1, s * a.AttackFactor);
      scale(pv, 2, CurveValue(k, v.KeyToEnv1Hold));
      scale(pv, 3, CurveValue(k, v.KeyToEnv1Decay) * a.DecayFactor * s);
      for (int i = 4; i <= 7; ++i) scale(pv, i, s);
      scale(pv, 9, s * a.ReleaseFactor);
      scale(pm, 1, a.ModEnvAttackFactor);
      scale(pm, 2, CurveValue(k, v.KeyToEnv2Hold));
      scale(pm, 3, CurveValue(k, v.KeyToEnv2Decay) * a.ModEnvDecayFactor);
      scale(pm, 9, a.ModEnvReleaseFactor);
    }
    auto apply = [&o](TEnvStages& e, int which, const TPlan& p, bool sustainOn) {
      TZoneObject::TStageTimes& known = o.Times[which];
      const bool kept = o.TimesKnown[which];
      for (int i = 0; i < 10; ++i) {
        if (i == kEnvSustainStage) continue;
        const float scale = p.Scaled[i] ? ScaledTime(p.Length[i], p.Scale[i]) : 1.0f;
        if (i < TZoneObject::kKeptStages && kept && known.Length[i] == p.Length[i] && known.Scale[i] == scale)
          continue;
        TEnvStage& stage = e.Stage(i);
        stage.SetLength(p.Length[i]);
        stage.SetTimeScale(1.0f);
        if (p.Scaled[i]) stage.SetTimeScale(scale);
        if (i < TZoneObject::kKeptStages) {
          known.Length[i] = stage.Length;
          known.Scale[i] = stage.TimeScale;
        }
      }
      if (!kept || o.SustainOn[which] != sustainOn) {
        e.Stage(kEnvSustainStage).SetEnabled(sustainOn);
        o.SustainOn[which] = sustainOn;
      }
      o.TimesKnown[which] = true;
    };
    apply(ve, 0, pv, v.Env1SustainOn != 0);
    apply(me, 1, pm, v.Env2SustainOn != 0);
  }
  const float sustain = z.SoundFontRules ? db.Sustain : v.Env1Sustain;
  // The card's sustain offsets belong to the zone's time scaling too.
  const float volumeOffset = timeScaling ? a.SustainOffset : 0.0f;
  const float modOffset = timeScaling ? a.ModEnvSustainOffset : 0.0f;
  ve.SetLevelScale(IgnoreEnvelopes ? 1.0f : std::clamp(sustain + volumeOffset, 0.0f, 1.0f));
  me.SetLevelScale(std::clamp(v.Env2Sustain + modOffset, 0.0f, 1.0f));
  // A SoundFont's volume envelope falls in dB; its modulation envelope is linear.
  ve.SetStageMode(z.SoundFontRules ? 1 : v.Env1DbLog ? v.Env1LogAmount : 0);
  me.SetStageMode(z.SoundFontRules ? 0 : v.Env2DbLog ? v.Env2LogAmount : 1);
  ve.Recalculate();
  me.Recalculate();
  // Legato: the envelopes continue where the chain's first note would be.
  if (Playing && BlocksAlive >= 1) {
    const int32_t ms = static_cast<int32_t>(BlocksAlive * Context->MsPerBlock);
    ve.Trigger();
    ve.SetPosition(ms);
    ve.State = TEnvStages::esRunning;
    if (modOn) {
      me.Trigger();
      me.SetPosition(ms);
      me.State = TEnvStages::esRunning;
    }
  }
  if (IgnoreEnvelopes) {
    ve.SetFullOn();
    ve.State = TEnvStages::esRunning;
    me.SetFullOn();
  }
}

void TDSPSamplerInstr::StartZones() {
  Playing = true;
  if (!HasZones) return;
  for (TInstrXSampleData* z : SoundingZones) {
    TZoneObject& o = *z->Objects;
    const TSBZoneGenerators& v = *z->Values;
    z->ZoneState = 0;
    z->Steady = false;
    z->Reader.Direction = 1;
    // A twin's envelopes were not set up: they do not run, its zone's serve both.
    if (!IgnoreEnvelopes && !z->Follows) {
      o.VolumeEnv.Trigger();
      if (v.Env2On)
        o.ModEnv.Trigger();
      else
        o.ModEnv.Idle();
    }
    const uint8_t sync[3] = {v.Lfo1Reset, v.Lfo2Reset, v.Lfo3Reset};
    for (int k = 0; k < 3; ++k)
      if (sync[k] && o.Lfo[k]) o.Lfo[k]->ResetPhase();
  }
}

void TDSPSamplerInstr::ReleaseZones() {
  const TVoiceParams& a = *AdjustRecord;
  const bool scale = !IgnoreEnvelopes && ParamValue(kReleaseScalingParam) >= 0.5;
  for (TInstrXSampleData* z : SoundingZones) {
    // A twin's envelopes do not run; it takes its zone's state.
    if (z->ZoneState != 0 || z->Follows) continue;
    z->ZoneState = 1;
    TZoneObject& o = *z->Objects;
    const bool modOn = z->Values && z->Values->Env2On && !IgnoreEnvelopes;
    if (scale && z->Values && EnvelopeTimeScaling(*z->Values)) {
      const int32_t ms = z->Values->Env1Release;
      double t = ms > 0 ? 1000.0 / ms : 500.0;
      t += 1.0;
      const float s = *VelocityScale;
      ScaleStage(o.VolumeEnv.Stage(kEnvReleaseStage), static_cast<float>(s * a.ReleaseFactor * t));
      o.VolumeEnv.Recalculate();
      ScaleStage(o.ModEnv.Stage(kEnvReleaseStage), static_cast<float>(s * a.ModEnvReleaseFactor * t));
      o.ModEnv.Recalculate();
    }
    if (z->SoundFontRules && !IgnoreEnvelopes) {
      // The fall runs at the file's dB rate: from a lower level it ends sooner.
      TEnvStage& r = o.VolumeEnv.Stage(kEnvReleaseStage);
      ScaleStage(r, r.TimeScale * std::clamp(o.VolumeEnv.LinearLevel, 0.0, 1.0));
      o.VolumeEnv.Recalculate();
    }
    o.VolumeEnv.Release();
    if (modOn) o.ModEnv.Release();
  }
  ReleaseHandled = true;
  BlocksReleased = 0;
}

namespace {

// Runs the envelope over one slice: a ramping stage scales the slice in place;
// a held level is answered as a gain for the caller to fold into its mixer.
inline double EnvelopeGain(TEnvStages& e, double* left, double* right) {
  if (right)
    e.ProcessStereo(left, right);
  else
    e.ProcessMono(left);
  return e.BlockGain;
}

inline void Scale(double* x, int32_t count, double g) {
  if (g == 1.0) return;
  for (int32_t i = 0; i < count; ++i) x[i] *= g;
}

inline void RunInserts(const TInstrXSampleData& z, int channel, double* values) {
  TZoneObject& o = *z.Objects;
  const uint8_t m = z.InsertMask;
  if ((m & kInsertFilter1) && z.Kernel1[channel]) z.Kernel1[channel]->ProcessBuffer(values);
  if (m & kInsertShaper1) o.Shaper1[channel]->ProcessBuffer(values);
  if (m & kInsertDistortion) o.Distortion[channel]->ProcessBuffer(values);
  if ((m & kInsertFilter2) && z.Kernel2[channel]) z.Kernel2[channel]->ProcessBuffer(values);
  if (m & kInsertShaper2) o.Shaper2[channel]->ProcessBuffer(values);
}

// The inserts of twins (their filters only): each filter of the zone over
// its values and the twin's over its own, the two in one pass where they
// run alike; the same values as RunInserts on each.
inline void RunTwinFilters(const TInstrXSampleData& z, const TInstrXSampleData& twin, double* values,
                           double* twinValues) {
  auto run = [&](TDSPCustomFilter* mine, TDSPCustomFilter* theirs, bool onePass) {
    if (!mine) return;
    if (onePass && static_cast<TCustomButterworthFilter*>(mine)->ProcessBufferWith(
                       *static_cast<TCustomButterworthFilter*>(theirs), values, twinValues))
      return;
    mine->ProcessBuffer(values);
    theirs->ProcessBuffer(twinValues);
  };
  if (z.InsertMask & kInsertFilter1) run(z.Kernel1[0], twin.Kernel1[0], z.Twinned & kTwinFilter1Pass);
  if (z.InsertMask & kInsertFilter2) run(z.Kernel2[0], twin.Kernel2[0], z.Twinned & kTwinFilter2Pass);
}

// After the inserts: filters carry a value that is not finite on to the end
// of the slice, so its last value tells; shapers and distortion are checked whole.
inline bool Finite(const TInstrXSampleData& z, const double* x, int32_t count) {
  if (!(z.InsertMask & (kInsertShaper1 | kInsertShaper2 | kInsertDistortion))) return std::isfinite(x[count - 1]);
  double s = 0.0;
  for (int32_t i = 0; i < count; ++i) s += x[i] * 0.0;  // NaN for any value that is not finite
  return s == 0.0;
}

#if defined(ZARVO_HAVE_AVX2_MIX)
// Mix four frames at a time in AVX2 registers: the same multiplies and adds
// (no fused ones), so the same values to the bit. Answers the frames done.
template <bool Add>
__attribute__((target("avx2"))) int32_t Mix4(double* out, const double* l, const double* r, int32_t count, double gl,
                                            double gr) {
  const __m256d vl = _mm256_set1_pd(gl), vr = _mm256_set1_pd(gr);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d a = _mm256_mul_pd(vl, _mm256_loadu_pd(l + i));  // l0 l1 l2 l3
    const __m256d b = _mm256_mul_pd(vr, _mm256_loadu_pd(r + i));  // r0 r1 r2 r3
    const __m256d lo = _mm256_unpacklo_pd(a, b);                   // l0 r0 l2 r2
    const __m256d hi = _mm256_unpackhi_pd(a, b);                   // l1 r1 l3 r3
    __m256d f01 = _mm256_permute2f128_pd(lo, hi, 0x20);            // l0 r0 l1 r1
    __m256d f23 = _mm256_permute2f128_pd(lo, hi, 0x31);            // l2 r2 l3 r3
    if constexpr (Add) {
      f01 = _mm256_add_pd(_mm256_loadu_pd(out + 2 * i), f01);
      f23 = _mm256_add_pd(_mm256_loadu_pd(out + 2 * i + 4), f23);
    }
    _mm256_storeu_pd(out + 2 * i, f01);
    _mm256_storeu_pd(out + 2 * i + 4, f23);
  }
  return i;
}
#endif

#if defined(ZARVO_HAVE_AVX2_MIX)
// The eight frames of eight left and eight right values.
__attribute__((target("avx2,avx512f"), always_inline)) inline void Frames8(__m512d l, __m512d r, __m512d& f0,
                                                                          __m512d& f1) {
  const __m512i lo = _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0), hi = _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4);
  f0 = _mm512_permutex2var_pd(l, lo, r);
  f1 = _mm512_permutex2var_pd(l, hi, r);
}

// Mix4 eight frames at a time in AVX-512 registers: the same products and
// sums, each half of the frames put together with one permute.
template <bool Add>
__attribute__((target("avx2,avx512f"))) int32_t Mix8(double* out, const double* l, const double* r, int32_t count,
                                                    double gl, double gr) {
  const __m512d vl = _mm512_set1_pd(gl), vr = _mm512_set1_pd(gr);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m512d f0, f1;
    Frames8(_mm512_mul_pd(vl, _mm512_loadu_pd(l + i)), _mm512_mul_pd(vr, _mm512_loadu_pd(r + i)), f0, f1);
    if constexpr (Add) {
      f0 = _mm512_add_pd(_mm512_loadu_pd(out + 2 * i), f0);
      f1 = _mm512_add_pd(_mm512_loadu_pd(out + 2 * i + 8), f1);
    }
    _mm512_storeu_pd(out + 2 * i, f0);
    _mm512_storeu_pd(out + 2 * i + 8, f1);
  }
  return i;
}
#endif

// out (interleaved) := or += gains x work buffers over count frames.
template <bool Add>
inline void Mix(double* out, const double* l, const double* r, int32_t count, double gl, double gr) {
  int32_t i = 0;
#if defined(ZARVO_HAVE_AVX2_MIX)
  if (CpuHasAvx512()) i = Mix8<Add>(out, l, r, count, gl, gr);
  if (CpuHasAvx2()) i += Mix4<Add>(out + 2 * i, l + i, r + i, count - i, gl, gr);
#endif
  for (; i + 2 <= count; i += 2) {
    if constexpr (Add) {
      out[2 * i] += gl * l[i];
      out[2 * i + 1] += gr * r[i];
      out[2 * i + 2] += gl * l[i + 1];
      out[2 * i + 3] += gr * r[i + 1];
    } else {
      out[2 * i] = gl * l[i];
      out[2 * i + 1] = gr * r[i];
      out[2 * i + 2] = gl * l[i + 1];
      out[2 * i + 3] = gr * r[i + 1];
    }
  }
  for (; i < count; ++i) {
    if constexpr (Add) {
      out[2 * i] += gl * l[i];
      out[2 * i + 1] += gr * r[i];
    } else {
      out[2 * i] = gl * l[i];
      out[2 * i + 1] = gr * r[i];
    }
  }
}

#if defined(ZARVO_HAVE_AVX2_MIX)
// Mix8 of a mono zone a and then its twin b in one pass over the output:
// the same products and sums in the same order as the two mixes.
template <bool Add>
__attribute__((target("avx2,avx512f"))) int32_t MixTwin8(double* out, const double* a, const double* b,
                                                        int32_t count, double gal, double gar, double gbl,
                                                        double gbr) {
  const __m512d val = _mm512_set1_pd(gal), var = _mm512_set1_pd(gar);
  const __m512d vbl = _mm512_set1_pd(gbl), vbr = _mm512_set1_pd(gbr);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m512d x = _mm512_loadu_pd(a + i), y = _mm512_loadu_pd(b + i);
    __m512d a0, a1, b0, b1;
    Frames8(_mm512_mul_pd(val, x), _mm512_mul_pd(var, x), a0, a1);
    Frames8(_mm512_mul_pd(vbl, y), _mm512_mul_pd(vbr, y), b0, b1);
    if constexpr (Add) {
      a0 = _mm512_add_pd(_mm512_loadu_pd(out + 2 * i), a0);
      a1 = _mm512_add_pd(_mm512_loadu_pd(out + 2 * i + 8), a1);
    }
    _mm512_storeu_pd(out + 2 * i, _mm512_add_pd(a0, b0));
    _mm512_storeu_pd(out + 2 * i + 8, _mm512_add_pd(a1, b1));
  }
  return i;
}
#endif

// Mix<Add> of a mono zone's buffer a, then Mix<true> of its twin's b.
template <bool Add>
inline void MixTwin(double* out, const double* a, const double* b, int32_t count, double gal, double gar, double gbl,
                    double gbr) {
  int32_t i = 0;
#if defined(ZARVO_HAVE_AVX2_MIX)
  if (CpuHasAvx512()) i = MixTwin8<Add>(out, a, b, count, gal, gar, gbl, gbr);
#endif
  if (i == count) return;
  Mix<Add>(out + 2 * i, a + i, a + i, count - i, gal, gar);
  Mix<true>(out + 2 * i, b + i, b + i, count - i, gbl, gbr);
}

// A zone's block into a sink: the values Mix and MixTwin store or add, and
// the voice's mix adds afterwards (its value times the gain). Per side
//   v = ga a (+ the sum so far, kSinkAdd and kSinkLast) (+ gb b, a twin),
// then kSinkStore and kSinkAdd keep v as the sum; kSinkStraight and
// kSinkLast add v x gain to the output. No product fuses with its sum.
enum TSinkKind : int { kSinkStore, kSinkAdd, kSinkStraight, kSinkLast };

template <int Kind>
constexpr bool kSinkReadsSum = Kind == kSinkAdd || Kind == kSinkLast;
template <int Kind>
constexpr bool kSinkAddsOut = Kind == kSinkStraight || Kind == kSinkLast;

// Where the values go and come from: sums (the note's, BlockSize a side),
// the output pair, the zone's left and right values (the same for a mono
// zone) and its twin's.
struct TSinkSides {
  double* SumLeft;
  double* SumRight;
  double* Left;
  double* Right;
  const double* A;
  const double* AR;
  const double* B;
};

template <int Kind, bool Twin>
inline void SinkFrom(int32_t i, const TSinkSides& s, int32_t count, double gl, double gr, double tl, double tr,
                     double gain) {
  for (; i < count; ++i) {
    double vl = gl * s.A[i], vr = gr * s.AR[i];
    if constexpr (kSinkReadsSum<Kind>) {
      vl = s.SumLeft[i] + vl;
      vr = s.SumRight[i] + vr;
    }
    if constexpr (Twin) {
      vl = vl + tl * s.B[i];
      vr = vr + tr * s.B[i];
    }
    if constexpr (kSinkAddsOut<Kind>) {
      s.Left[i] = s.Left[i] + vl * gain;
      s.Right[i] = s.Right[i] + vr * gain;
    } else {
      s.SumLeft[i] = vl;
      s.SumRight[i] = vr;
    }
  }
}

#if defined(ZARVO_HAVE_AVX2_MIX)
// x y, kept from fusing with the sum it goes into.
__attribute__((target("avx2,avx512f"), always_inline)) inline __m512d SinkProduct(__m512d x, __m512d y) {
  __m512d p = _mm512_mul_pd(x, y);
  __asm__("" : "+v"(p));
  return p;
}

// SinkFrom eight frames at a time.
template <int Kind, bool Twin>
__attribute__((target("avx2,avx512f"))) int32_t Sink8(const TSinkSides& s, int32_t count, double gl, double gr,
                                                      double tl, double tr, double gain) {
  const __m512d vgl = _mm512_set1_pd(gl), vgr = _mm512_set1_pd(gr), vtl = _mm512_set1_pd(tl),
                vtr = _mm512_set1_pd(tr), vg = _mm512_set1_pd(gain);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m512d a = _mm512_loadu_pd(s.A + i);
    __m512d vl = SinkProduct(vgl, a), vr = SinkProduct(vgr, s.AR == s.A ? a : _mm512_loadu_pd(s.AR + i));
    if constexpr (kSinkReadsSum<Kind>) {
      vl = _mm512_add_pd(_mm512_loadu_pd(s.SumLeft + i), vl);
      vr = _mm512_add_pd(_mm512_loadu_pd(s.SumRight + i), vr);
    }
    if constexpr (Twin) {
      const __m512d b = _mm512_loadu_pd(s.B + i);
      vl = _mm512_add_pd(vl, SinkProduct(vtl, b));
      vr = _mm512_add_pd(vr, SinkProduct(vtr, b));
    }
    if constexpr (kSinkAddsOut<Kind>) {
      _mm512_storeu_pd(s.Left + i, _mm512_add_pd(_mm512_loadu_pd(s.Left + i), SinkProduct(vl, vg)));
      _mm512_storeu_pd(s.Right + i, _mm512_add_pd(_mm512_loadu_pd(s.Right + i), SinkProduct(vr, vg)));
    } else {
      _mm512_storeu_pd(s.SumLeft + i, vl);
      _mm512_storeu_pd(s.SumRight + i, vr);
    }
  }
  return i;
}

// Sink8 four frames at a time (AVX2 has no fused multiply-add to fear).
template <int Kind, bool Twin>
__attribute__((target("avx2"))) int32_t Sink4(const TSinkSides& s, int32_t from, int32_t count, double gl, double gr,
                                             double tl, double tr, double gain) {
  const __m256d vgl = _mm256_set1_pd(gl), vgr = _mm256_set1_pd(gr), vtl = _mm256_set1_pd(tl),
                vtr = _mm256_set1_pd(tr), vg = _mm256_set1_pd(gain);
  int32_t i = from;
  for (; i + 4 <= count; i += 4) {
    __m256d vl = _mm256_mul_pd(vgl, _mm256_loadu_pd(s.A + i)), vr = _mm256_mul_pd(vgr, _mm256_loadu_pd(s.AR + i));
    if constexpr (kSinkReadsSum<Kind>) {
      vl = _mm256_add_pd(_mm256_loadu_pd(s.SumLeft + i), vl);
      vr = _mm256_add_pd(_mm256_loadu_pd(s.SumRight + i), vr);
    }
    if constexpr (Twin) {
      const __m256d b = _mm256_loadu_pd(s.B + i);
      vl = _mm256_add_pd(vl, _mm256_mul_pd(vtl, b));
      vr = _mm256_add_pd(vr, _mm256_mul_pd(vtr, b));
    }
    if constexpr (kSinkAddsOut<Kind>) {
      _mm256_storeu_pd(s.Left + i, _mm256_add_pd(_mm256_loadu_pd(s.Left + i), _mm256_mul_pd(vl, vg)));
      _mm256_storeu_pd(s.Right + i, _mm256_add_pd(_mm256_loadu_pd(s.Right + i), _mm256_mul_pd(vr, vg)));
    } else {
      _mm256_storeu_pd(s.SumLeft + i, vl);
      _mm256_storeu_pd(s.SumRight + i, vr);
    }
  }
  return i;
}
#endif

template <int Kind, bool Twin>
inline void SinkRun(const TSinkSides& s, int32_t count, double gl, double gr, double tl, double tr, double gain) {
  int32_t i = 0;
#if defined(ZARVO_HAVE_AVX2_MIX)
  if (CpuHasAvx512()) i = Sink8<Kind, Twin>(s, count, gl, gr, tl, tr, gain);
  if (CpuHasAvx2()) i = Sink4<Kind, Twin>(s, i, count, gl, gr, tl, tr, gain);
#endif
  SinkFrom<Kind, Twin>(i, s, count, gl, gr, tl, tr, gain);
}

template <int Kind>
inline void SinkZone(const TSinkSides& s, int32_t count, double gl, double gr, double tl, double tr, double gain) {
  if (s.B)
    SinkRun<Kind, true>(s, count, gl, gr, tl, tr, gain);
  else
    SinkRun<Kind, false>(s, count, gl, gr, tl, tr, gain);
}

}  // namespace

// Where RenderBlockAdded sends a block: the output pair and its gain, and the
// note's sums (Scratch: BlockSize left values, then as many right).
struct TDSPSamplerInstr::TBlockSink {
  double* Left;
  double* Right;
  double Gain;
  double* Scratch;
};

bool TDSPSamplerInstr::RenderZone(TInstrXSampleData& z, TInstrXSampleData* twin, bool add, double* work,
                                  const TBlockSink* sink, int32_t sinkKind) {
  const int32_t n = Context->BlockSize;
  const int32_t slice = std::max(Context->SamplesPerMs, 1);
  double* wl = work;
  double* wr = wl + WorkFrames_;
  const bool stereo = z.Channels == 2;
  const bool inserts = z.InsertMask != 0;
  const double readGain = inserts ? z.SampleGain : 1.0;
  const int16_t* data = z.Sample->Values();
  TZoneObject& o = *z.Objects;
  const bool modOn = z.ModEnvOn() && !IgnoreEnvelopes;
  // A SoundFont's modulation envelope only modulates pitch and filter: it runs
  // without touching the level.
  const bool modLevel = modOn && !z.SoundFontRules;
  z.Reader.Position = z.Position;
  // A twin (mono, as its zone) reads its own sample into the right buffer at
  // the same positions, in the same pass where a reader does both; the rest
  // of its block is the zone's, done once.
  const TTwinReader both = twin ? TwinReaderFor(z.MonoRead) : nullptr;
  if (stereo)
    z.StereoRead(data, z.Bounds, z.Step, z.Reader, wl, wr, n, readGain);
  else if (both)
    both(data, twin->Sample->Values(), z.Bounds, z.Step, z.Reader, wl, wr, n, readGain);
  else
    z.MonoRead(data, z.Bounds, z.Step, z.Reader, wl, n, readGain);
  z.Position = static_cast<float>(z.Reader.Position);
  if (twin) {
    if (both) {
      // Field by field: a copy of the whole record is read back at once
      // through two overlapping stores, which the processor cannot forward.
      twin->Reader.Position = z.Reader.Position;
      twin->Reader.Direction = z.Reader.Direction;
      twin->Reader.Ended = z.Reader.Ended;
      twin->Position = z.Position;
    } else {
      twin->Reader.Position = twin->Position;
      z.MonoRead(twin->Sample->Values(), twin->Bounds, z.Step, twin->Reader, wr, n, readGain);
      twin->Position = static_cast<float>(twin->Reader.Position);
    }
  }
  const double gain = inserts ? 1.0 : z.SampleGain;
  double* out = OutputBuffer;
  bool suspect = false;
  for (int32_t off = 0; off < n; off += slice) {
    const int32_t len = std::min(slice, n - off);
    double g = gain;
    if (stereo) {
      // Envelopes come before the inserts here: with inserts they scale the buffers.
      g *= EnvelopeGain(o.VolumeEnv, wl + off, wr + off);
      if (modLevel) g *= EnvelopeGain(o.ModEnv, wl + off, wr + off);
      else if (modOn) EnvelopeGain(o.ModEnv, nullptr, nullptr);
      if (inserts) {
        Scale(wl + off, len, g / gain);
        Scale(wr + off, len, g / gain);
        g = gain;
        RunInserts(z, 0, wl + off);
        RunInserts(z, 1, wr + off);
        suspect |= !Finite(z, wl + off, len) || !Finite(z, wr + off, len);
      }
    } else {
      double* twinValues = twin ? wr + off : nullptr;
      if (inserts) {
        if (twin) {
          RunTwinFilters(z, *twin, wl + off, twinValues);
          suspect |= !Finite(z, wl + off, len) || !Finite(*twin, twinValues, len);
        } else {
          RunInserts(z, 0, wl + off);
          suspect |= !Finite(z, wl + off, len);
        }
      }
      // Both sides ramp alike: the envelope runs once over the two.
      g *= EnvelopeGain(o.VolumeEnv, wl + off, twinValues);
      if (modLevel) g *= EnvelopeGain(o.ModEnv, wl + off, twinValues);
      else if (modOn) EnvelopeGain(o.ModEnv, nullptr, nullptr);
    }
    if (sink) {
      const double gl = g * z.LeftGain, gr = g * z.RightGain;
      const double tl = twin ? g * twin->LeftGain : 0.0, tr = twin ? g * twin->RightGain : 0.0;
      const TSinkSides sides{sink->Scratch + off, sink->Scratch + n + off, sink->Left + off, sink->Right + off,
                             wl + off, stereo ? wr + off : wl + off, twin ? wr + off : nullptr};
      switch (sinkKind) {
        case kSinkStore:
          SinkZone<kSinkStore>(sides, len, gl, gr, tl, tr, 0.0);
          break;
        case kSinkAdd:
          SinkZone<kSinkAdd>(sides, len, gl, gr, tl, tr, 0.0);
          break;
        // The output is added to once the block is known to be finite: one
        // that ran away adds nothing (its silence would change no sum).
        case kSinkStraight:
          if (!suspect) SinkZone<kSinkStraight>(sides, len, gl, gr, tl, tr, sink->Gain);
          break;
        default:
          if (!suspect) SinkZone<kSinkLast>(sides, len, gl, gr, tl, tr, sink->Gain);
          break;
      }
      continue;
    }
    if (twin) {
      if (add)
        MixTwin<true>(out + 2 * off, wl + off, wr + off, len, g * z.LeftGain, g * z.RightGain, g * twin->LeftGain,
                      g * twin->RightGain);
      else
        MixTwin<false>(out + 2 * off, wl + off, wr + off, len, g * z.LeftGain, g * z.RightGain, g * twin->LeftGain,
                       g * twin->RightGain);
      continue;
    }
    const double* right = stereo ? wr + off : wl + off;
    if (add)
      Mix<true>(out + 2 * off, wl + off, right, len, g * z.LeftGain, g * z.RightGain);
    else
      Mix<false>(out + 2 * off, wl + off, right, len, g * z.LeftGain, g * z.RightGain);
  }
  if (z.Reader.Ended) {
    z.ZoneState = 2;
    o.VolumeEnv.Idle();
    o.ModEnv.Idle();
  }
  return !suspect;
}

void TDSPSamplerInstr::PrefetchPlayer() const {
  // Of the player itself a block reads the first line (the table pointer,
  // context and output), the note's fields, and this player's own from the
  // zone list to the first hot zone.
  __builtin_prefetch(this);
  auto lines = [](const void* from, const void* to) {
    const auto first = reinterpret_cast<uintptr_t>(from) & ~uintptr_t{63};
    for (uintptr_t p = first; p < reinterpret_cast<uintptr_t>(to); p += 64) __builtin_prefetch(reinterpret_cast<const void*>(p));
  };
  lines(&Note, &Quality + 1);
  lines(&GlideStart, Hot_ + 1);
}

void TDSPSamplerInstr::PrefetchZones() {
  ZonesAsked_ = true;
  // Many voices do not fit the cache together: ask for every zone's state at
  // once, so the misses overlap instead of coming one after another.
  const int32_t hot = std::min(static_cast<int32_t>(SoundingZones.size()), kHotZones);
  for (int32_t h = 0; h < hot; ++h) {
    const THotZone& z = Hot_[h];
    for (const void* stage : z.Stages)
      if (stage) {
        __builtin_prefetch(stage);
        __builtin_prefetch(static_cast<const char*>(stage) + 64);
      }
    const char* p = reinterpret_cast<const char*>(z.Zone);
    // A steady zone's block seldom runs the update: only what every block reads is asked for.
    const size_t zoneBytes = z.Steady ? kZoneSteadyBytes : kZoneBlockBytes;
    for (size_t k = 0; k < zoneBytes; k += 64) __builtin_prefetch(p + k);
    // The note's own values are read from their copy in the zone; else from a block of the bank.
    if (!z.Zone->OwnValues()) {
      const char* v = reinterpret_cast<const char*>(z.Values);
      for (size_t k = 0; k < sizeof(TSBZoneGenerators); k += 64) __builtin_prefetch(v + k);
    }
    // An envelope's millisecond reads its first two lines (the modulation
    // envelope's only when it runs: then its stage is known).
    const TZoneObject& o = ZoneObjects(h);
    __builtin_prefetch(&o.VolumeEnv);
    __builtin_prefetch(reinterpret_cast<const char*>(&o.VolumeEnv) + 64);
    if (z.Stages[1]) {
      __builtin_prefetch(&o.ModEnv);
      __builtin_prefetch(reinterpret_cast<const char*>(&o.ModEnv) + 64);
    }
    // A filter's block reads its table and context, then its own coefficients
    // and state after the fields every filter has.
    if (z.Filter) {
      const char* f = reinterpret_cast<const char*>(z.Filter);
      __builtin_prefetch(f);
      __builtin_prefetch(f + 64);
      for (size_t k = sizeof(TDSPCustomFilter) & ~size_t{63}; k < z.FilterBytes; k += 64) __builtin_prefetch(f + k);
    }
    __builtin_prefetch(z.Next);
  }
}

namespace {

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// What moved of the envelopes a steady zone's update read: nothing (the
// values it multiplied by more than zero are the same to the bit, the others,
// multiplied by zero, still finite), the modulation envelope's linear value
// alone (it reaches filter 1's cutoff only), or more.
enum class TEnvelopeMove { None, CutoffOnly, More };
TEnvelopeMove EnvelopeMove(const TInstrXSampleData& z, const TZoneObject& o) {
  if (z.SteadyStates != (o.VolumeEnv.State | o.ModEnv.State << 8)) return TEnvelopeMove::More;
  const double now[4] = {o.VolumeEnv.Gain, o.VolumeEnv.LinearLevel, o.ModEnv.Gain, o.ModEnv.LinearLevel};
  TEnvelopeMove move = TEnvelopeMove::None;
  for (int k = 0; k < 4; ++k) {
    if (z.SteadyUses & (1 << k)) {
      if (std::bit_cast<uint64_t>(now[k]) == z.SteadyEnv[k]) continue;
      if (k != 3) return TEnvelopeMove::More;
      move = TEnvelopeMove::CutoffOnly;
    } else if (!std::isfinite(now[k])) {
      return TEnvelopeMove::More;
    }
  }
  return move;
}

}  // namespace

TZoneUpdateInputs TDSPSamplerInstr::UpdateInputs() const {
  TZoneUpdateInputs in;
  in.Note = Note;
  in.GlideStart = GlideStart;
  in.BlocksPlayed = BlocksPlayed;
  in.BlocksReleased = BlocksReleased;
  in.NoteState = NoteState;
  in.KeyOffset = KeyOffset;
  in.Amplitude = Amplitude;
  in.MonoOutput = MonoOutput;
  in.Adjust = AdjustRecord;
  return in;
}

void TDSPSamplerInstr::RenderBlock() { RenderBlockTo(nullptr); }

void TDSPSamplerInstr::RenderBlockAdded(double* left, double* right, double gain, double* scratch) {
  if (!std::isfinite(gain)) {
    // Times such a gain even silence adds NaN: the block as it is, then its sums.
    RenderBlockInto(scratch);
    const int32_t n = Context->BlockSize;
    for (int32_t i = 0; i < n; ++i) {
      left[i] += scratch[2 * i] * gain;
      right[i] += scratch[2 * i + 1] * gain;
    }
    return;
  }
  const TBlockSink sink{left, right, gain, scratch};
  RenderBlockTo(&sink);
}

void TDSPSamplerInstr::RenderBlockTo(const TBlockSink* given) {
  ZARVO_REALTIME_INNER_SCOPE();
  // Asked ahead by the caller, the lines are on their way already.
  const bool asked = ZonesAsked_;
  ZonesAsked_ = false;
  const bool follows = NextFollows_;
  NextFollows_ = false;
  if (!asked) PrefetchPlayer();
  if (!HasZones) {
    if (!given) ClearOutput();  // a sink is added nothing: its silence would change no sum
    return;
  }
  if (NoteState == kSamplerReleased && !ReleaseHandled) ReleaseZones();
  const TZoneUpdateInputs in = UpdateInputs();
  if (!asked) PrefetchZones();
  // Compared word by word as they are read: the array's operator== is a call
  // to the library's memcmp on every block of every voice.
  std::array<uint32_t, kZoneUpdateAdjustCount> adjust;
  uint32_t adjustDiffers = 0;
  for (size_t k = 0; k < kZoneUpdateAdjustCount; ++k) {
    adjust[k] = std::bit_cast<uint32_t>((*AdjustRecord).*kZoneUpdateAdjust[k]);
    adjustDiffers |= adjust[k] ^ LastAdjust_[k];
  }
  const TLastInputs& last = LastIn_;
  const bool same = last.Known && SameBits(in.Note, last.Note) && SameBits(in.GlideStart, last.GlideStart) &&
                    SameBits(in.Amplitude, last.Amplitude) && in.Adjust == last.Adjust &&
                    in.NoteState == last.NoteState && in.KeyOffset == last.KeyOffset &&
                    in.MonoOutput == last.MonoOutput && adjustDiffers == 0;
  if (!same) {
    LastIn_ = {in.Note, in.GlideStart, in.Amplitude, in.Adjust, in.NoteState, static_cast<int16_t>(in.KeyOffset),
               in.MonoOutput, true};
    LastAdjust_ = adjust;
  }
  bool alive = false;
  bool written = false;  // the first zone stores, the others add
  bool suspect = false;
  double* const work = SharedWork().data();
  const size_t sounding = SoundingZones.size();
  auto zoneAt = [&](size_t index) {
    return index < static_cast<size_t>(kHotZones) ? Hot_[index].Zone : SoundingZones[index];
  };
  auto renders = [](const TInstrXSampleData& z) {
    return !z.Follows && z.InstrumentZone && z.Sample && z.Values && z.Objects && z.ZoneState != 2;
  };
  // A block of one slice knows whether a zone ran away before it mixes: the
  // last zone that renders adds the note's sum (or its own values, when it
  // is the only one) into the outputs at once. Longer blocks sum every zone
  // first and add that at the end.
  const bool oneSlice = given && Context->BlockSize <= std::max(Context->SamplesPerMs, 1);
  int32_t rendering = 0;
  if (oneSlice)
    for (size_t index = 0; index < sounding; ++index) rendering += renders(*zoneAt(index));
  int32_t rendered = 0;
  for (size_t index = 0; index < sounding; ++index) {
    TInstrXSampleData* z = zoneAt(index);
    // A twin is updated and rendered with the zone before it.
    if (z->Follows) continue;
    if (!z->InstrumentZone || !z->Sample || !z->Values || !z->Objects) continue;
    TInstrXSampleData* twin = z->Twinned ? zoneAt(index + 1) : nullptr;
    TZoneObject& o = *z->Objects;
    const TEnvelopeMove move = same && z->Steady && in.BlocksPlayed < z->SteadyUntil && !UpdateEveryBlock_
                                   ? EnvelopeMove(*z, o)
                                   : TEnvelopeMove::More;
    if (move == TEnvelopeMove::CutoffOnly) {
      UpdateZoneCutoff(in, *z, twin);
    } else if (move == TEnvelopeMove::More) {
      if (z->Simple)
        UpdateZoneSimple(in, *z, twin);
      else
        UpdateZoneFull(in, *z, twin);
    }
    if (z->ZoneState == 2) continue;
    if (o.VolumeEnv.CurrentStage == 0 && o.VolumeEnv.State == TEnvStages::esRunning) {
      z->Position = static_cast<float>(z->Bounds.Start);
      z->Reader.Ended = false;
      if (twin) {
        twin->Position = static_cast<float>(twin->Bounds.Start);
        twin->Reader.Ended = false;
      }
    }
    alive = true;
    int32_t kind = written ? kSinkAdd : kSinkStore;
    if (oneSlice && rendered == rendering - 1 && !suspect) kind = rendering == 1 ? kSinkStraight : kSinkLast;
    ++rendered;
    suspect |= !RenderZone(*z, twin, written, work, given, kind);
    written = true;
    auto keepHot = [&](size_t at, const TInstrXSampleData& zone, bool envelopes) {
      if (at >= static_cast<size_t>(kHotZones)) return;
      auto stageOf = [](const TEnvStages& e) -> const void* {
        return e.CurrentStage >= 0 && e.CurrentStage < e.StageCount ? &e.Stages[static_cast<size_t>(e.CurrentStage)]
                                                                    : nullptr;
      };
      // A twin's envelopes do not run: neither are they asked for.
      Hot_[at].Stages[0] = envelopes ? stageOf(o.VolumeEnv) : nullptr;
      // A zone without the modulation envelope never reads it: neither is it asked for.
      Hot_[at].Stages[1] = envelopes && zone.ModEnvOn() ? stageOf(o.ModEnv) : nullptr;
      const int16_t* data = zone.Sample->Values();
      const int16_t* next = data ? data + static_cast<ptrdiff_t>(zone.Position) * zone.Channels : nullptr;
      Hot_[at].Next = next;
      Hot_[at].Steady = z->Steady;
      if (!next) return;  // a sample without values reads none
      // Ask now for the lines the next block reads: a block later they wait
      // in the cache instead of stalling the reader one gather at a time.
      const double reach = std::min(std::abs(static_cast<double>(zone.Step)) * Context->BlockSize + 4.0, 512.0);
      const char* from = reinterpret_cast<const char*>(next);
      const char* to = from + static_cast<ptrdiff_t>(reach) * zone.Channels * 2;
      for (const char* q = from; q < to; q += 64) __builtin_prefetch(q);
    };
    if (!follows) {
      keepHot(index, *z, true);
      if (twin) keepHot(index + 1, *twin, false);
    }
    if (z->ZoneState != 2) {
      const bool modOn = z->ModEnvOn() && !IgnoreEnvelopes;
      if (o.VolumeEnv.State == TEnvStages::esIdle)
        z->ZoneState = 2;
      else if (o.VolumeEnv.State == TEnvStages::esReleasing && (!modOn || o.ModEnv.State != TEnvStages::esRunning))
        z->ZoneState = 1;
    }
    if (twin) twin->ZoneState = z->ZoneState;
  }
  if (!written) {
    if (!given) ClearOutput();
  } else if (suspect) {
    DropNonFinite(!given);
  } else if (given && !oneSlice) {
    // The sums times the gain (one times a value changes no bit of it).
    const int32_t n = Context->BlockSize;
    const TSinkSides sums{nullptr, nullptr, given->Left, given->Right, given->Scratch, given->Scratch + n, nullptr};
    SinkRun<kSinkStraight, false>(sums, n, 1.0, 1.0, 0.0, 0.0, given->Gain);
  }
  ++BlocksAlive;
  ++BlocksPlayed;
  if (NoteState == kSamplerReleased) ++BlocksReleased;
  HavePitch_ = true;
  if (!alive) {
    NoteState = kSamplerFinished;
    BlocksAlive = 0;
    BlocksReleased = 0;
  }
}

void TDSPSamplerInstr::RenderBlockInto(double* out) {
  double* own = OutputBuffer;
  OutputBuffer = out;
  RenderBlock();
  OutputBuffer = own;
}

void TDSPSamplerInstr::DropNonFinite(bool clearOutput) {
  // Inserts driven by extreme bank values ran away: the block is silenced and
  // its zones end rather than pass NaN or infinity on.
  if (clearOutput) ClearOutput();
  for (TInstrXSampleData* z : SoundingZones) {
    if (!z->Objects) continue;
    z->ZoneState = 2;
    z->Objects->VolumeEnv.Idle();
    z->Objects->ModEnv.Idle();
    for (int c = 0; c < 2; ++c) {
      if (z->Filter1[c]) z->Filter1[c]->ClearBuffers();
      if (z->Filter2[c]) z->Filter2[c]->ClearBuffers();
    }
  }
}

double TDSPSamplerInstr::Level() const {
  if (!HasZones || NoteState == kSamplerFinished) return 0.0;
  double level = 0.0;
  for (const TInstrXSampleData* z : SoundingZones)
    if (z->ZoneState != 2 && z->Objects && !z->Follows)
      level = std::max(level, z->Objects->VolumeEnv.Gain * z->SampleGain);
  return level;
}

void TDSPSamplerInstr::FadeOut() {
  if (!Playing || !HasZones || NoteState == kSamplerFinished) return;
  for (TInstrXSampleData* z : SoundingZones) {
    if (z->ZoneState == 2 || z->Follows) continue;
    z->Objects->VolumeEnv.FadeOut();
    if (z->Values && z->Values->Env2On) z->Objects->ModEnv.FadeOut();
  }
}

// ---- TDSPSamplerSample --------------------------------------------------------------

TDSPSamplerSample::TDSPSamplerSample() = default;

void TDSPSamplerSample::SelectProgram(int32_t bank, int32_t sampleIndex) {
  HasZones = false;
  Sample = nullptr;
  SelectedBank = bank;
  SelectedProgram = sampleIndex;
  TSBSample* s = OwnSample;
  if (sampleIndex >= 0) {
    if (!Engine) return;
    TSamplerBank* b = Engine->Banks.FindById(bank);
    if (!b) return;
    s = b->Samples.Get(sampleIndex);
  }
  if (!s) return;
  HasZones = true;
  Sample = s;
  LoopEnd = static_cast<int32_t>(std::min<uint32_t>(s->Header.LoopEnd, INT32_MAX));
  LoopStart = static_cast<int32_t>(std::min<uint32_t>(s->Header.LoopStart, INT32_MAX));
  FrameCount = ReadableFrames(*s, SampleChannels(*s));
  // Loop points count frames (Length counts values, twice the frames in stereo).
  LoopStart = std::clamp(LoopStart, 0, std::max(FrameCount - 1, 0));
  LoopEnd = std::max(std::min(LoopEnd, FrameCount - 1), LoopStart);
}

void TDSPSamplerSample::StartNote() {
  ApplyPendingProgram();
  TDSPSamplerControl::StartNote();
  if (!Playing) {
    Playing = true;
    Position = 0.0;
    Direction = 1;
  }
}

void TDSPSamplerSample::PrepareBlock() {
  const TSBSample& s = *Sample;
  Channels_ = SampleChannels(s);
  FrameCount = ReadableFrames(s, Channels_);
  LoopStart = static_cast<int32_t>(std::min<uint32_t>(s.Header.LoopStart, INT32_MAX));
  LoopEnd = static_cast<int32_t>(std::min<uint32_t>(s.Header.LoopEnd, INT32_MAX));
  LoopEnd = std::max(std::min(LoopEnd, FrameCount - 1), LoopStart);
  // The sample is an oscillator: one marked unlooped (a SoundFont sample
  // takes its loop from the zones that play it) cycles through its loop
  // points, or through the whole of it when it has none, rather than
  // sounding once and falling silent.
  int32_t mode = s.Header.LoopType;
  if (mode == lmNone) {
    mode = lmLoop;
    if (LoopEnd <= LoopStart) {
      LoopStart = 0;
      LoopEnd = FrameCount;
    }
  }
  Bounds_ = PrepareBounds(TSampleBounds{0, FrameCount, LoopStart, LoopEnd, mode}, FrameCount);
  ReadKernel = SelectSampleReadKernel(Quality, Channels_);
  const double ratio = std::exp(0.6931471824645996 *
                                (s.Header.PitchCorrection / 100.0 + Note - s.Header.RootKey) * 0.0833333358168602);
  const double outRate = Context->SampleRate > 0 ? Context->SampleRate : 44100.0;
  double step = s.SampleRate() * (1.0 / outRate) * ratio;
  const double maxStep = FrameCount - 8.0;
  if (step >= maxStep) step = maxStep;
  if (!(step > 0.0)) step = 0.001;
  Step_ = step;
}

void TDSPSamplerSample::RenderBlock() {
  ZARVO_REALTIME_SCOPE();
  ClearOutput();
  if (!HasZones || !Sample) return;
  PrepareBlock();
  const int32_t n = Context->BlockSize;
  if (Bounds_.End <= 0) {
    NoteState = kSamplerFinished;
    return;
  }
  TReaderState st{Position, Direction, false};
  if (st.Position < 0.0 || !std::isfinite(st.Position)) st.Position = 0.0;
  if (Bounds_.LoopMode != lmNone) WrapPosition(Bounds_, st);
  const double gain = Sample->Header.Scale;
  const int16_t* data = Sample->Values();
  double* out = OutputBuffer;
  for (int32_t i = 0; i < n; ++i) {
    if (Bounds_.LoopMode == lmNone && st.Position >= FrameCount) st.Ended = true;
    if (st.Ended) {
      NoteState = kSamplerFinished;
      break;
    }
    double l, r;
    ReadKernel(data, FrameCount, st.Position, l, r);
    out[2 * i] = gain * l;
    out[2 * i + 1] = gain * r;
    AdvancePosition(Bounds_, Step_, st);
  }
  Position = st.Position;
  Direction = st.Direction;
  ++BlocksPlayed;
  ++BlocksAlive;
  if (NoteState == kSamplerReleased) ++BlocksReleased;
}
