#include "sampler/SamplerPlayback.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <unordered_map>

#include "dsp/FilterTypeIndex.h"
#include "dsp/filters/ButterworthFilters.h"
#include "dsp/effects/Saturators.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlaybackInternal.h"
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

namespace {
// A byte of each cache line of [p, p + bytes) read (a prefetch alone does not wait for them).
unsigned TouchLines(const void* p, size_t bytes) {
  const auto* c = static_cast<const unsigned char*>(p);
  unsigned sum = c[bytes - 1];
  for (size_t at = 0; at < bytes; at += 64) sum += c[at];
  return sum;
}
}  // namespace

unsigned TDSPSamplerControl::ReadAheadForTake(const TSamplerPreparation*) const {
  return TouchLines(this, sizeof(TDSPSamplerControl));
}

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
  uint8_t LfoWave[3] = {0, 0, 0};  // see TZoneObjectShape::LfoWave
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

// How many sounding zones name each LFO wave (a note's zone takes the
// instrument zone's wave); the most named, the lowest of a tie, is the one
// the LFOs are built with.
struct TLfoWaveCount {
  std::array<std::array<uint32_t, 256>, 3> Zones{};
  void Add(const TSBZoneGenerators& g) {
    ++Zones[0][g.Lfo1Wave];
    ++Zones[1][g.Lfo2Wave];
    ++Zones[2][g.Lfo3Wave];
  }
  void MostNamed(uint8_t (&wave)[3]) const {
    for (size_t k = 0; k < 3; ++k)
      wave[k] = static_cast<uint8_t>(std::max_element(Zones[k].begin(), Zones[k].end()) - Zones[k].begin());
  }
};

bool HoldsABank(TSamplerEngine* engine) {
  if (!engine) return false;
  for (int b = 0; b < engine->Banks.Count(); ++b)
    if (engine->Banks.Get(b)) return true;
  return false;
}

thread_local int t_sizingPasses = 0;
thread_local const TSamplerBanks* t_signedBanks = nullptr;
thread_local uint64_t t_passSignature = 0;

uint64_t BanksSignature(TSamplerBanks& banks) {
  if (t_sizingPasses > 0 && t_signedBanks == &banks) return t_passSignature;
  const uint64_t signature = SizingSignature(banks);
  if (t_sizingPasses > 0) {
    t_signedBanks = &banks;
    t_passSignature = signature;
  }
  return signature;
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

TSamplerSizingPass::TSamplerSizingPass() { ++t_sizingPasses; }
TSamplerSizingPass::~TSamplerSizingPass() {
  if (--t_sizingPasses == 0) t_signedBanks = nullptr;
}

TDSPSamplerInstr::TBanksSizing TDSPSamplerInstr::SizeForBanks(int override1) const {
  std::vector<int16_t> filter1, filter2;
  int most = 1;
  TZoneSwitches switches;
  static thread_local TBankSizing sizing;
  const uint64_t signature = Engine ? BanksSignature(Engine->Banks) : 0;
  if (Engine && sizing.Valid && sizing.Signature == signature) {
    most = sizing.Most;
    filter1 = sizing.Filter1Types;
    filter2 = sizing.Filter2Types;
    switches = sizing.Switches;
  } else if (Engine) {
    auto overlap = std::make_unique<TOverlap>();
    auto waves = std::make_unique<TLfoWaveCount>();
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
          waves->Add(iz->Generators);
          ++count;
          const auto& g = iz->Generators;
          overlap->Add({g.KeyLow, g.KeyHigh}, {g.VelocityLow, g.VelocityHigh});
        }
        if (count) most = std::max(most, overlap->Max());
      }
    }
    waves->MostNamed(switches.LfoWave);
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
  std::copy(std::begin(switches.LfoWave), std::end(switches.LfoWave), std::begin(shape.LfoWave));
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

unsigned TDSPSamplerInstr::ReadAheadForTake(const TSamplerPreparation* given) const {
  unsigned sum = TouchLines(this, sizeof(TDSPSamplerInstr));
  if (const auto* p = dynamic_cast<const TPrepared*>(given)) sum += TouchLines(p, sizeof(TPrepared));
  return sum;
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
