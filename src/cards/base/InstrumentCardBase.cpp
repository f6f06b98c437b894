#include "cards/base/InstrumentCardBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "engine/CardLevels.h"

namespace {
constexpr float kMilli = 0.001f;  // the Single 0.001 the conversions use
// A block counts as sound above one 16-bit step (-90 dBFS): a floor at
// -66 dBFS cleared soft notes and quiet tails while they were still audible.
constexpr double kQuietFloor = 1.0 / 32768.0;

double Gain(double v) { return FaderToGain(v * kMilli); }
double LfoFrequency(double v) { return NoteToFreq(v) * 10.0; }

int32_t LevelToMeter(int32_t n) { return n > 0 ? static_cast<int32_t>(std::nearbyint(200.0 * std::log10(2.0 * n))) : 0; }

// Linked pairs of one effect: left slot, right slot, link byte index; Target
// marks pairs that are modulation targets.
struct TPair {
  int16_t Left, Right;
  uint8_t Link;
  bool Target;
};
constexpr uint8_t kLinkDist = 0, kLinkChorus = 1, kLinkXFilter = 2, kLinkDelay = 3, kLinkPhaser = 4, kLinkEq = 5;

const TPair kPairs[] = {
    {41, 42, kLinkDist, true},    {45, 55, kLinkDist, true},    {46, 56, kLinkDist, true},
    {47, 57, kLinkDist, true},    {50, 60, kLinkDist, true},    {51, 61, kLinkDist, true},
    {52, 62, kLinkDist, true},    {43, 53, kLinkDist, false},   {48, 58, kLinkDist, false},
    {44, 54, kLinkDist, false},   {49, 59, kLinkDist, false},   {65, 66, kLinkDist, false},
    {80, 81, kLinkPhaser, true},  {82, 83, kLinkPhaser, true},  {84, 85, kLinkPhaser, true},
    {92, 93, kLinkPhaser, true},  {90, 91, kLinkPhaser, true},  {88, 89, kLinkPhaser, false},
    {94, 95, kLinkPhaser, false}, {109, 110, kLinkDelay, true}, {114, 118, kLinkDelay, true},
    {113, 117, kLinkDelay, true}, {112, 116, kLinkDelay, true}, {103, 104, kLinkDelay, false},
    {111, 115, kLinkDelay, false}, {119, 120, kLinkDelay, false}, {133, 134, kLinkChorus, true},
    {145, 147, kLinkChorus, true}, {141, 143, kLinkChorus, true}, {146, 148, kLinkChorus, true},
    {142, 144, kLinkChorus, true}, {131, 132, kLinkChorus, false}, {137, 139, kLinkChorus, false},
    {138, 140, kLinkChorus, false}, {149, 150, kLinkChorus, false}, {211, 216, kLinkEq, true},
    {212, 217, kLinkEq, true},    {213, 218, kLinkEq, true},    {214, 219, kLinkEq, true},
    {215, 220, kLinkEq, true},
};

const TPair* PairOfLeft(int slot) {
  for (const TPair& p : kPairs)
    if (p.Left == slot) return &p;
  if (slot >= 156 && slot <= 175) {
    static TPair x;
    x = {static_cast<int16_t>(slot), static_cast<int16_t>(slot + 20), kLinkXFilter, (slot - 156) % 5 >= 2};
    return &x;
  }
  return nullptr;
}
const TPair* PairOfRight(int slot) {
  for (const TPair& p : kPairs)
    if (p.Right == slot) return &p;
  if (slot >= 176 && slot <= 195) {
    static TPair x;
    x = {static_cast<int16_t>(slot - 20), static_cast<int16_t>(slot), kLinkXFilter, (slot - 176) % 5 >= 2};
    return &x;
  }
  return nullptr;
}

// Slots of the target table (the modulation targets).
bool IsTargetSlot(int s) {
  static const std::array<bool, kChainSlotCount> table = [] {
    std::array<bool, kChainSlotCount> t{};
    for (int s : {19, 34, 21, 20, 26, 27, 28, 31, 32, 33, 16, 36, 73, 37, 38, 41, 42, 45, 46, 47, 50, 51, 52, 55, 56,
                  57, 60, 61, 62, 63, 69, 70, 75, 98, 76, 77, 80, 81, 82, 83, 84, 85, 86, 87, 96, 92, 90, 93, 91, 102,
                  123, 121, 101, 107, 108, 109, 110, 114, 113, 112, 118, 117, 116, 125, 152, 126, 127, 133, 134, 135,
                  136, 145, 141, 146, 142, 147, 143, 148, 144, 200, 204, 201, 196, 206, 222, 207, 208})
      t[static_cast<size_t>(s)] = true;
    for (int k = 1; k <= 4; ++k)
      for (int side = 0; side < 2; ++side)
        for (int c = 2; c <= 4; ++c) t[static_cast<size_t>(151 + 5 * k + 20 * side + c)] = true;
    for (int s = 211; s <= 220; ++s) t[static_cast<size_t>(s)] = true;
    for (int s = 224; s <= 235; ++s) t[static_cast<size_t>(s)] = true;
    return t;
  }();
  return s >= 0 && s < kChainSlotCount && table[static_cast<size_t>(s)];
}

// Filter settings on the concrete filter a multi-mode filter holds; none held, nothing done.
void FilterCutoff(TDSPMultiFilter& f, double v) {
  if (TDSPCustomFilter* c = f.GetFilter()) c->SetCutoff(v);
}
void FilterQ(TDSPMultiFilter& f, double v) {
  if (TDSPCustomFilter* c = f.GetFilter()) c->SetResonance(v);
}
void FilterBand(TDSPMultiFilter& f, double v) {
  if (TDSPCustomFilter* c = f.GetFilter()) c->SetBandwidth(v);
}
void FilterType(TDSPMultiFilter& f, int32_t v) {
  if (static_cast<double>(v) != f.FilterTypeValue) f.SetFilterType(v);
}
}  // namespace

// ---- program block ----------------------------------------------------------------------

bool WriteTunerBlock(TStream& stream, const TTunerBlock& block) {
  uint8_t b[kTunerBlockSize] = {'R', 'A', 'V', 'a', 1, 0};
  for (int i = 0; i < 4; ++i) {
    b[6 + i] = static_cast<uint8_t>(static_cast<uint32_t>(block.Note) >> (8 * i));
    b[10 + i] = static_cast<uint8_t>(static_cast<uint32_t>(block.Shape) >> (8 * i));
  }
  return stream.Write(b, sizeof b) == sizeof b;
}

int32_t ReadTunerBlock(TStream& stream, TTunerBlock& block) {
  const int64_t start = stream.GetPosition();
  uint8_t b[kTunerBlockSize] = {};
  const size_t got = stream.Read(b, 4);
  if (got != 4 || std::memcmp(b, "RAVa", 4) != 0) {
    stream.SetPosition(start);
    return 0;
  }
  if (stream.Read(b + 4, kTunerBlockSize - 4) != kTunerBlockSize - 4) {
    // A cut block is not a block: leave the tuner and the stream as they were.
    stream.SetPosition(start);
    return 0;
  }
  auto i32 = [&](int o) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[o]) | static_cast<uint32_t>(b[o + 1]) << 8 |
                                static_cast<uint32_t>(b[o + 2]) << 16 | static_cast<uint32_t>(b[o + 3]) << 24);
  };
  block.Note = i32(6);
  block.Shape = i32(10);
  return kTunerBlockSize;
}

bool TInstrumentCardBase::SaveTuner(TStream& stream, bool skip) const {
  if (skip) return true;
  return WriteTunerBlock(stream, TTunerBlock{TunerNote, TunerShape});
}

int32_t TInstrumentCardBase::LoadTuner(TStream& stream, bool skip) {
  if (skip) return 0;
  TTunerBlock b{TunerNote, TunerShape};
  const int32_t n = ReadTunerBlock(stream, b);
  if (n) {
    TunerNote = b.Note;
    TunerShape = b.Shape;
  }
  return n;
}

namespace {
struct TTunerProgramExtra : TProgramExtra {
  std::unique_ptr<TProgramExtra> Parent;
  bool HasBlock = false;
  TTunerBlock Block;
};
}  // namespace

int64_t TInstrumentCardBase::WriteProgramExtra(int32_t program, TStream& stream, bool programOnly) {
  const int64_t n = TDSPPLuginX::WriteProgramExtra(program, stream, programOnly);
  if (programOnly) return n;
  if (!SaveTuner(stream, false)) throw EStreamError("the tuner block could not be written");
  return n + kTunerBlockSize;
}

std::unique_ptr<TProgramExtra> TInstrumentCardBase::ReadProgramExtra(TStream& stream, bool programOnly) {
  auto extra = std::make_unique<TTunerProgramExtra>();
  extra->Parent = TDSPPLuginX::ReadProgramExtra(stream, programOnly);
  if (programOnly) return extra;
  const int64_t start = stream.GetPosition();
  extra->HasBlock = ReadTunerBlock(stream, extra->Block) == kTunerBlockSize;
  if (!extra->HasBlock && stream.Remaining() >= 4) {
    // The tag with too few bytes behind it is a cut block, not foreign data.
    char tag[4];
    const bool tagged = stream.Read(tag, 4) == 4 && std::memcmp(tag, "RAVa", 4) == 0;
    stream.SetPosition(start);
    if (tagged) throw EStreamError("the tuner block is cut short");
  }
  return extra;
}

void TInstrumentCardBase::ApplyProgramExtra(int32_t program, TProgramExtra& extra) {
  auto* e = dynamic_cast<TTunerProgramExtra*>(&extra);
  if (!e) return;
  if (e->Parent) TDSPPLuginX::ApplyProgramExtra(program, *e->Parent);
  if (!e->HasBlock) return;
  TunerNote = e->Block.Note;
  TunerShape = e->Block.Shape;
}

// ---- life ---------------------------------------------------------------------------------

TInstrumentCardBase::TInstrumentCardBase()
    : Reverb(std::make_unique<TDSPReverbX>()),
      Distortion(std::make_unique<TDistortion>()),
      Chorus(std::make_unique<TChorus>()),
      XFilter(std::make_unique<TRotatingFilterBank>()),
      Delay(std::make_unique<TStereoDelay>()),
      Phaser(std::make_unique<TPhaser>()),
      Eq(std::make_unique<TThreeBandEq>()) {
  Category = kCategoryInstrument;
  ChainSlotMap.fill(-1);
  // Owned DSP objects follow the card's rate record (or the control rate).
  OutFilterLeft.ShareRateContext();
  OutFilterRight.ShareRateContext();
  for (TDSPStereoEffect* e : std::initializer_list<TDSPStereoEffect*>{
           Reverb.get(), Distortion.get(), Chorus.get(), XFilter.get(), Delay.get(), Phaser.get(), Eq.get()})
    e->ShareRateContext();
  for (auto& l : FxLfo) l = std::make_unique<TDSPOscillator>();
  Reverb->SetSilenceCounter(&SilentBlocks);
  // Most chains leave the reverb, the delay and the chorus off: their lines
  // (megabytes) wait until a power switch turns them on (see Initialize).
  for (const auto& [effect, slot] : LinePowers()) effect->LinesOnDemand();
  Effects = {Reverb.get(), Distortion.get(), Phaser.get(), Delay.get(), Chorus.get(), XFilter.get(), Eq.get()};
  ChainOrder = {Reverb.get(), Distortion.get(), Chorus.get(), XFilter.get(), Delay.get(), Phaser.get(), Eq.get()};
}

TInstrumentCardBase::~TInstrumentCardBase() {
  CancelPostsOf(MakePostHandler<TInstrumentCardBase, &TInstrumentCardBase::OnDeferredPost>(this));
}

bool TInstrumentCardBase::DeferFromAudioThread(int32_t slot) {
  if (!IsRealTimeThread()) return false;
  Deferred_[static_cast<size_t>(slot)] = true;
  if (!DeferPosted_) {
    DeferPosted_ = true;
    PostToGui(MakePostHandler<TInstrumentCardBase, &TInstrumentCardBase::OnDeferredPost>(this), 23002, nullptr, 0, 0);
  }
  return true;
}

void TInstrumentCardBase::OnDeferredPost(const TPostBackRecord*) {
  TAudioLockGuard lock;
  DeferPosted_ = false;
  for (int s = 0; s < kChainSlotCount; ++s)
    if (Deferred_[static_cast<size_t>(s)]) {
      Deferred_[static_cast<size_t>(s)] = false;
      CtrlChanged(ChainParam(s));
    }
}

int TInstrumentCardBase::EffectKind(const TDSPStereoEffect* e) const {
  for (int k = 0; k < kFxCount; ++k)
    if (Effects[static_cast<size_t>(k)] == e) return k;
  return -1;
}

void TInstrumentCardBase::SetRateContext(TDSPRateContext* given) {
  Asleep = false;  // the output block may be new
  TDSPPLuginX::SetRateContext(given);
  OutFilterLeft.SetRateContext(Context);
  OutFilterRight.SetRateContext(Context);
  for (auto& l : FxLfo) l->SetRateContext(ControlRateContext);
  PrepareProgramLines();
  for (TDSPStereoEffect* e : ChainOrder) e->SetRateContext(Context);
  TempoChanged();
  AllocateChainBuffers();
  LimPeak = LimEnvelope = 0.0;
}

std::array<std::pair<TDSPStereoEffect*, int32_t>, 3> TInstrumentCardBase::LinePowers() const {
  return {{{Reverb.get(), 12}, {Delay.get(), 99}, {Chorus.get(), 124}}};
}

void TInstrumentCardBase::Initialize() {
  TDSPPLuginX::Initialize();
  // Without a power switch of its own an effect stays as built, switched on.
  for (const auto& [effect, slot] : LinePowers()) {
    const int32_t p = ChainParam(slot);
    if (!UsesEffectChain || p < 0 || p >= ParamCount()) effect->NeedLines();
  }
}

void TInstrumentCardBase::PrepareProgramLines() {
  // A program change on the audio thread (an offline render's too) switches
  // effects on at once: lines for any program that does are built here.
  for (const auto& [effect, slot] : LinePowers()) {
    const int32_t p = ChainParam(slot);
    if (!UsesEffectChain || !effect->LinesPending() || p < 0 || p >= ParamCount()) continue;
    for (int32_t program = 0; program < ProgramCount; ++program)
      if (GetProgramParamInt(program, p) == 1) {
        effect->NeedLines();
        break;
      }
  }
}

void TInstrumentCardBase::AllocateChainBuffers() {
  const size_t n = static_cast<size_t>(Context->PaddedBlock) + 8;
  Store_.assign(n * 16, 0.0);
  double* p = Store_.data();
  auto take = [&]() {
    double* r = p;
    p += n;
    return r;
  };
  WorkLeft = take();
  WorkRight = take();
  WorkAux1 = take();
  WorkAux2 = take();
  for (int k = 0; k < 6; ++k) {
    SendLeft[static_cast<size_t>(k)] = take();
    SendRight[static_cast<size_t>(k)] = take();
  }
  for (auto* v : {&ParallelScratchL_, &ParallelScratchR_, &ParallelSumL_, &ParallelSumR_}) v->assign(n, 0.0);
  StageDelayCapacity = 255 * Context->SamplesPerMs;
  for (auto& line : StageLines_) line.assign(static_cast<size_t>(StageDelayCapacity) + 13, 0.0);
  // A rate change may leave the lengths beyond the new lines.
  for (int i : {2, 3, 6, 7})
    if (StageState[static_cast<size_t>(i)] >= StageDelayCapacity) StageState[static_cast<size_t>(i)] = StageDelayCapacity - 1;
  for (int i : {0, 1, 4, 5}) {
    const int32_t len = StageState[static_cast<size_t>(i + 2)];
    if (StageState[static_cast<size_t>(i)] >= len) StageState[static_cast<size_t>(i)] = 0;
  }
}

void TInstrumentCardBase::TempoChanged() {
  TDSPPLuginX::TempoChanged();
  const float bpm = Tempo > 0 ? static_cast<float>(Tempo) : 120.0f;
  for (TDSPStereoEffect* e : ChainOrder) e->SetTempo(bpm);
}

void TInstrumentCardBase::RestartPhases() {
  TDSPPLuginX::RestartPhases();
  for (TDSPStereoEffect* e : ChainOrder) e->ResetModulation();
  for (auto& l : FxLfo) l->ResetPhase();
}

void TInstrumentCardBase::ClearEffectStates() {
  for (TDSPStereoEffect* e : ChainOrder) e->ClearState();
}

void TInstrumentCardBase::ResetEffects(bool reapply) {
  // In place: the same objects start over, so nothing is freed or created on
  // whatever thread asked, and the reverb keeps its silence link.
  for (TDSPStereoEffect* e : ChainOrder) {
    e->ClearState();
    e->ResetModulation();
  }
  for (auto& l : FxLfo) l->ResetPhase();
  FxModActive = false;
  if (reapply) {
    Suspend(false);
    ApplyAllParameters();
    Resume(false);
  }
  ClearEffectStates();
}

// ---- render ---------------------------------------------------------------------------------

void TInstrumentCardBase::ProcessStage(bool post, bool withGain, double gain) {
  const int32_t n = Context->SamplesPerMs;
  for (int side = 0; side < 2; ++side) {
    const size_t base = static_cast<size_t>(side * 4);
    int32_t& pos = StageState[base + (post ? 1 : 0)];
    const int32_t len = std::max(1, StageState[base + (post ? 3 : 2)]);
    double* line = StageLines_[static_cast<size_t>(side * 2 + (post ? 1 : 0))].data();
    double* buf = side == 0 ? WorkLeft : WorkRight;
    for (int32_t i = 0; i < n; ++i) {
      const double out = line[pos];
      line[pos] = withGain ? buf[i] * gain : buf[i];
      buf[i] = out;
      if (++pos >= len) pos = 0;
    }
  }
}

void TInstrumentCardBase::UpdateSilenceLimit() {
  SilenceLimit = kSilenceLimit;
  if (Delay->Enabled) {
    const uint32_t l = static_cast<uint32_t>(Delay->LongestDelayMs) + 100u;
    if (l >= static_cast<uint32_t>(kSilenceLimit)) SilenceLimit = static_cast<int32_t>(l);
  }
}

void TInstrumentCardBase::NoteWorkSound(int32_t frames) {
  for (int32_t i = 0; i < frames; ++i)
    if (std::fabs(WorkLeft[i]) > 0.00001 || std::fabs(WorkRight[i]) > 0.00001) {
      BlockHasSound = true;
      return;
    }
}

void TInstrumentCardBase::RenderBlock() {
  ZARVO_REALTIME_SCOPE();
  TailsOver = true;
  if (FxPowerOn) {
    if (BlockHasSound) SilentBlocks = 0;
    UpdateSilenceLimit();
    if (SilentBlocks < SilenceLimit) {
      TailsOver = false;
      ApplyFXLFOs();
      const int32_t n = Context->SamplesPerMs;
      auto stage = [&](bool post) {
        const bool active = StageState[post ? 3 : 2] >= 2 || StageState[post ? 7 : 6] >= 2;
        const bool gainOn = post ? PostGainOn : PreGainOn;
        const double g = post ? PostGain : PreGain;
        if (active) ProcessStage(post, gainOn, g);
        else if (gainOn)
          for (int32_t i = 0; i < n; ++i) {
            WorkLeft[i] *= g;
            WorkRight[i] *= g;
          }
      };
      stage(false);
      ProcessEffectChain();
      stage(true);
    }
  }
  BlockHasSound = false;
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  for (int32_t i = 0; i < frames; ++i) {
    const double l = WorkLeft[i], r = WorkRight[i];
    if (std::fabs(l) > kQuietFloor || std::fabs(r) > kQuietFloor || l != l || r != r) BlockHasSound = true;
    out[2 * i] = l;
    out[2 * i + 1] = r;
  }
  if (!BlockHasSound) std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  if (TunerOn) RenderTunerTone(out);
  if (BlockHasSound) SilentBlocks = 0;
  if (SilentBlocks < INT32_MAX) ++SilentBlocks;
}

void TInstrumentCardBase::RenderTunerTone(double* out) {
  BlockHasSound = true;
  const double inc = NoteToFreq(TunerNote) * Context->InvRate;
  for (int32_t i = 0; i < BlockFrames(); ++i) {
    const double p = TunerPhase;
    double v;
    switch (TunerShape) {
      case 1: v = 2.0 * p - 1.0; break;
      case 2: v = p < 0.5 ? -1.0 : 1.0; break;
      case 3: v = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p; break;
      default: v = std::sin(static_cast<double>(6.2831855f) * p);
    }
    out[2 * i] += v;
    out[2 * i + 1] += v;
    TunerPhase += inc;
    if (TunerPhase >= 1.0) TunerPhase -= 1.0;
  }
}

void TInstrumentCardBase::RenderOutputStage() {
  ZARVO_REALTIME_SCOPE();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  if (BlockHasSound) {
    if (OutFiltersOn) {
      TDSPCustomFilter* fl = OutFilterLeft.GetFilter();
      TDSPCustomFilter* fr = OutFilterRight.GetFilter();
      for (int32_t i = 0; i < frames; ++i) {
        if (fl) {
          fl->Input = out[2 * i];
          fl->ProcessSample();
          out[2 * i] = fl->Output;
        }
        if (fr) {
          fr->Input = out[2 * i + 1];
          fr->ProcessSample();
          out[2 * i + 1] = fr->Output;
        }
      }
    }
    if (LimiterOn) {
      for (int32_t i = 0; i < frames; ++i) {
        const double l = OutGain * out[2 * i], r = OutGain * out[2 * i + 1];
        const double a = (std::fabs(l) + std::fabs(r)) * 0.5;
        LimPeak = a >= LimPeak ? a : LimPeak + (a - LimPeak) * LimRelease;
        if (LimPeak >= LimEnvelope) LimEnvelope += (LimPeak - LimEnvelope) * LimAttack;
        else LimEnvelope = LimPeak;
        if (LimThreshold > LimEnvelope) {
          out[2 * i] = l;
          out[2 * i + 1] = r;
        } else {
          const double d = LimEnvelope + 1e-10;
          const double g = d == 0.0 ? 0.0 : ((LimEnvelope - LimThreshold) * LimSlope + LimThreshold) / d;
          out[2 * i] = g * l;
          out[2 * i + 1] = g * r;
        }
      }
    } else if (OutGainOn) {
      for (int32_t i = 0; i < 2 * frames; ++i) out[i] *= OutGain;
    }
  }
  if (MetersOn) {
    float sl = 0, sr = 0;
    for (int32_t i = 0; i < frames; ++i) {
      sl += static_cast<float>(out[2 * i] * out[2 * i]);
      sr += static_cast<float>(out[2 * i + 1] * out[2 * i + 1]);
    }
    auto meter = [&](float s) {
      const double n = 256.0 * std::sqrt(s / frames) * 256.0;
      return LevelToMeter(n < 2e9 ? static_cast<int32_t>(std::nearbyint(n)) : INT32_MAX / 2);
    };
    RmsLeft = static_cast<float>(meter(sl));
    RmsRight = static_cast<float>(meter(sr));
    // The mixer reads these without taking the audio lock.
    PublishCardLevels(RackId, RmsLeft, RmsRight);
  }
}

void TInstrumentCardBase::ApplyPortOutputGain(int32_t port) {
  if (port < 0 || static_cast<size_t>(port) >= AudioOutputs.size()) return;
  double* b = AudioOutputs[static_cast<size_t>(port)]->OutputSum->OutputBlock();
  for (int32_t i = 0; i < 2 * BlockFrames(); ++i) {
    if (OutGainOn) b[i] *= OutGain;
    if (!BlockHasSound && std::fabs(b[i]) > 0.001) BlockHasSound = true;
  }
}

void TInstrumentCardBase::ClearSendBuffers() {
  const size_t bytes = static_cast<size_t>(Context->SamplesPerMs) * sizeof(double);
  // Send pairs: reverb, chorus, delay, distortion, phaser, XFilter.
  const TDSPStereoEffect* owners[6] = {Reverb.get(), Chorus.get(), Delay.get(), Distortion.get(), Phaser.get(),
                                       XFilter.get()};
  for (size_t k = 0; k < 6; ++k)
    if (owners[k]->Enabled) {
      std::memset(SendLeft[k], 0, bytes);
      std::memset(SendRight[k], 0, bytes);
    }
}

// ---- chain ----------------------------------------------------------------------------------

void TInstrumentCardBase::ProcessEffectChain() {
  if (ChainParallel == 0) ProcessChainSerial();
  else ProcessChainParallel();
}

void TInstrumentCardBase::ProcessChainSerial() {
  for (TDSPStereoEffect* e : ChainOrder)
    if (e->Enabled) e->ProcessStereo(WorkLeft, WorkRight);
}

void TInstrumentCardBase::ProcessChainParallel() {
  const int32_t n = Context->SamplesPerMs;
  const size_t bytes = static_cast<size_t>(n) * sizeof(double);
  std::memset(ParallelSumL_.data(), 0, bytes);
  std::memset(ParallelSumR_.data(), 0, bytes);
  bool any = false;
  for (TDSPStereoEffect* e : ChainOrder) {
    if (!e->Enabled) continue;
    any = true;
    std::memcpy(ParallelScratchL_.data(), WorkLeft, bytes);
    std::memcpy(ParallelScratchR_.data(), WorkRight, bytes);
    e->ProcessStereo(ParallelScratchL_.data(), ParallelScratchR_.data());
    for (int32_t i = 0; i < n; ++i) {
      ParallelSumL_[static_cast<size_t>(i)] += ParallelScratchL_[static_cast<size_t>(i)];
      ParallelSumR_[static_cast<size_t>(i)] += ParallelScratchR_[static_cast<size_t>(i)];
    }
  }
  if (any) {
    std::memcpy(WorkLeft, ParallelSumL_.data(), bytes);
    std::memcpy(WorkRight, ParallelSumR_.data(), bytes);
  }
}

void TInstrumentCardBase::ProcessSendEffects() {
  struct TSend {
    TDSPStereoEffect* Fx;
    size_t K;
  };
  const TSend order[6] = {{Reverb.get(), 0}, {Chorus.get(), 1}, {Distortion.get(), 3},
                          {Phaser.get(), 4}, {Delay.get(), 2},  {XFilter.get(), 5}};
  for (const TSend& s : order) {
    if (!s.Fx->Enabled) continue;
    s.Fx->ProcessStereo(SendLeft[s.K], SendRight[s.K]);
    MixBlock(SendLeft[s.K], WorkLeft);
    MixBlock(SendRight[s.K], WorkRight);
  }
  if (Eq->Enabled) Eq->ProcessStereo(WorkLeft, WorkRight);
}

void TInstrumentCardBase::SetEffectPosition(TDSPStereoEffect* effect, int32_t position) {
  if (position < 0 || position >= kFxCount || ReorderGuard) return;
  ReorderGuard = true;
  int i = -1;
  for (int k = 0; k < kFxCount; ++k)
    if (ChainOrder[static_cast<size_t>(k)] == effect) i = k;
  if (i >= 0 && i != position) {
    TDSPStereoEffect* d = ChainOrder[static_cast<size_t>(position)];
    const int kind = EffectKind(d);
    if (kind >= 0) SetParamValue(ChainParam(kSlotOrderFirst + kind), static_cast<float>(i));
    ChainOrder[static_cast<size_t>(i)] = d;
    ChainOrder[static_cast<size_t>(position)] = effect;
  }
  ReorderGuard = false;
}

void TInstrumentCardBase::ApplyFXLFOs() {
  const int32_t swIndex = ChainParam(kSlotFxModOn);
  const int32_t sw = swIndex >= 0 ? GetParamInt(swIndex) : 0;
  const int32_t route = ChainParam(kSlotRouteFirst);
  const int32_t count = ModTargetCount();
  if (sw == 0) {
    if (!FxModActive) return;
    for (int n = 0; n < 16 && route >= 0; ++n) {
      const int32_t t = GetParamInt(route + 3 * n + 1);
      if (t > 0 && t < count) CtrlChanged(ChainParam(TargetSlot[static_cast<size_t>(t)]));
    }
    FxModActive = false;
    return;
  }
  FxModActive = true;
  for (auto& l : FxLfo) l->ProcessSample();
  ModSum.fill(0.0f);
  std::fill(TargetTouched.begin(), TargetTouched.end(), 0);
  for (int n = 0; n < 16 && route >= 0; ++n) {
    const int32_t s = GetParamInt(route + 3 * n);
    if (s <= 0) continue;
    const int32_t t = GetParamInt(route + 3 * n + 1);
    if (t <= 0 || t >= count) continue;
    TargetTouched[static_cast<size_t>(t)] = 1;
    const size_t c = static_cast<size_t>(TargetSlot[static_cast<size_t>(t)]);
    const double m = s <= 6 ? FxLfo[static_cast<size_t>(s - 1)]->Output : 0.0;
    const double a = FaderToGain(GetParamValue(route + 3 * n + 2) * kMilli);
    ModSum[c] = static_cast<float>(ModSum[c] + a * m);
  }
  for (int32_t i = 0; i < count; ++i)
    if (TargetTouched[static_cast<size_t>(i)]) {
      const int16_t slot = TargetSlot[static_cast<size_t>(i)];
      SetTarget(slot, ModSum[static_cast<size_t>(slot)]);
    }
}

void TInstrumentCardBase::ReapplyModTargets(int32_t first, int32_t last) {
  for (int16_t slot : TargetSlot)
    if (slot >= first && slot <= last) CtrlChanged(ChainParam(slot));
}

// ---- parameter changes ----------------------------------------------------------------------

double TInstrumentCardBase::SlotValue(int32_t slot) {
  const int32_t p = ChainParam(slot);
  return p >= 0 ? GetParamValue(p) : 0.0;
}

int32_t TInstrumentCardBase::SlotInt(int32_t slot) {
  const int32_t p = ChainParam(slot);
  return p >= 0 ? GetParamInt(p) : 0;
}

void TInstrumentCardBase::SetWaveIfChanged(TDSPOscillator& osc, int32_t wave) {
  // A re-apply of an unchanged wave must not rebuild the oscillator.
  if (osc.WaveNumber() != std::clamp(wave, 0, 127)) osc.SetWave(wave);
}

void TInstrumentCardBase::UpdateStageDelays() {
  for (int post = 0; post < 2; ++post) {
    const double d = SlotValue(post ? kSlotPostShift : kSlotPreShift) * 0.1;
    int32_t& posL = StageState[static_cast<size_t>(post)];
    int32_t& lenL = StageState[static_cast<size_t>(2 + post)];
    int32_t& posR = StageState[static_cast<size_t>(4 + post)];
    int32_t& lenR = StageState[static_cast<size_t>(6 + post)];
    if (std::fabs(d) < 0.15) {
      lenL = lenR = 1;
      posL = posR = 0;
      continue;
    }
    int32_t len = static_cast<int32_t>(std::nearbyint(std::fabs(d) * Context->SamplesPerMs));
    if (len >= StageDelayCapacity) len = StageDelayCapacity - 1;
    int32_t& onLen = d < 0 ? lenL : lenR;
    int32_t& onPos = d < 0 ? posL : posR;
    int32_t& offLen = d < 0 ? lenR : lenL;
    int32_t& offPos = d < 0 ? posR : posL;
    offLen = 1;
    offPos = 0;
    onLen = len;
    if (onPos >= len) onPos = 0;
  }
}

void TInstrumentCardBase::CtrlChanged(int32_t index) {
  Asleep = false;
  TDSPPLuginX::CtrlChanged(index);
  if (!UsesEffectChain) return;
  if (index < 0 || static_cast<size_t>(index) >= ParamToChainSlot.size()) return;
  const int32_t slot = ParamToChainSlot[static_cast<size_t>(index)];
  if (slot < 0 || slot == kSlotFxModOn) return;
  ApplySlot(slot, index);
}

void TInstrumentCardBase::ProcessMidiEvent(const TSynthCardEventData& event) {
  Asleep = false;
  TDSPPLuginX::ProcessMidiEvent(event);
}

void TInstrumentCardBase::ApplySlot(int32_t slot, int32_t index) {
  if (IsTargetSlot(slot)) {
    double v = GetParamValue(index);
    double c;
    switch (slot) {
      case 16: case 41: case 42: case 63: case 80: case 81: case 82: case 83: c = v * kMilli; break;
      case 96: c = v * 0.1; break;
      case 27: case 28: case 32: case 33: case 46: case 47: case 51: case 52: case 56: case 57: case 61: case 62:
      case 113: case 114: case 117: case 118: case 215: case 220: c = v * kMilli; break;
      case 26: case 31: case 45: case 50: case 55: case 60: case 112: case 116: case 214: case 219: c = v; break;
      case 211: case 212: case 213: case 216: case 217: case 218: c = v / 68.0; break;
      case 92: case 93: case 145: case 146: case 147: case 148: c = LfoFrequency(v); break;
      default:
        if (slot >= 224 && slot <= 229) c = LfoFrequency(v);
        else if (slot >= 156 && slot <= 195) c = (slot - 156) % 5 == 2 ? v : v * kMilli;
        else if (slot == 20 || slot == 21 || slot == 37 || slot == 38 || slot == 76 || slot == 77 || slot == 84 ||
                 slot == 85 || slot == 86 || slot == 87 || slot == 101 || slot == 107 || slot == 108 ||
                 slot == 109 || slot == 110 || slot == 121 || slot == 126 || slot == 127 || slot == 133 ||
                 slot == 134 || slot == 135 || slot == 136 || slot == 196 || slot == 201 || slot == 207 ||
                 slot == 208)
          c = v * 0.005;
        else c = Gain(v);  // wet, dry, clip, LFO amplitudes
    }
    ModBaseValue[static_cast<size_t>(slot)] = static_cast<float>(c);
    SetTarget(slot, 0.0);
    return;
  }
  const bool builds = slot == 17 || slot == 18 || slot == 25 || slot == 30 || slot == 44 || slot == 49 ||
                      slot == 54 || slot == 59 || slot == 119 || slot == 120 || slot == 299 ||
                      (slot >= 156 && slot <= 195 && (slot - 156) % 5 == 1);
  bool linePower = false;
  for (const auto& [effect, power] : LinePowers()) linePower |= slot == power;
  // An offline render builds here, between two slices, what a live audio
  // thread hands to the GUI thread (it never turns the GUI loop meanwhile).
  std::optional<TRealTimeAllocationPermit> inPlace;
  if ((builds || linePower) && IsRealTimeThread() && OfflineRenderRunning()) inPlace.emplace();
  if (builds && DeferFromAudioThread(slot)) return;
  // Non-target pairs: a linked right side follows its left twin.
  if (const TPair* p = PairOfRight(slot); p && LinkFlags[p->Link] == 1) index = ChainParam(p->Left);
  const int32_t v = GetParamInt(index);
  const double value = GetParamValue(index);
  const bool on = v == 1;
  auto strip = [&](TDSPStereoEffect& e, bool swapInvert, int16_t power, int16_t invL, int16_t invR, int16_t chn,
                   uint8_t link, int first, int last) {
    if (slot == power) {
      // Switching on may build the lines: not on the audio thread.
      if (on && e.LinesPending() && DeferFromAudioThread(slot)) return true;
      e.SetEnabled(on);
    }
    else if (slot == invL) (swapInvert ? e.SetInvertRight(on) : e.SetInvertLeft(on));
    else if (slot == invR) (swapInvert ? e.SetInvertLeft(on) : e.SetInvertRight(on));
    else if (slot == chn && chn >= 0) {
      LinkFlags[link] = static_cast<uint8_t>(v & 0xFF);
      ReapplyModTargets(first, last);
    } else return false;
    return true;
  };
  switch (slot) {
    case 0:
      FxPowerOn = on;
      if (!FxPowerOn) ClearEffectStates();
      return;
    case 1: case 2: UpdateStageDelays(); return;
    case 3: case 4: case 5: case 6: case 7: case 8: case 9:
      SetEffectPosition(Effects[static_cast<size_t>(slot - kSlotOrderFirst)], v);
      return;
    case 10: case 11: {
      const double g = Gain(value);
      (slot == 10 ? PreGain : PostGain) = g;
      (slot == 10 ? PreGainOn : PostGainOn) = !(g > 0.995 && g < 1.015);
      return;
    }
    case 290: ChainParallel = v > 1 ? 0 : v; return;
    case 291:
      if (v >= 50) {
        SetParamValue(index, 0.0);
        ResetEffects(SuspendCount == 0);
      }
      return;
    case 292: LimThreshold = v * static_cast<double>(kMilli); return;
    case 293: LimSlope = 1.0 - v * static_cast<double>(kMilli); return;
    case 294: case 295: {
      const double n = 1.0 + TimecentsToMs(static_cast<float>(v)) * static_cast<double>(kMilli) * Context->SampleRate;
      (slot == 294 ? LimAttack : LimRelease) = n == 0.0 ? 0.0 : 2.0 / n;
      return;
    }
    case 296: LimiterOn = v > 0; return;
    case 297:
      OutGain = Gain(v);
      OutGainOn = !(OutGain > 0.99 && OutGain < 1.01);
      return;
    case 298: OutFiltersOn = v > 0; return;
    case 299: FilterType(OutFilterLeft, v); FilterType(OutFilterRight, v); return;
    case 300: FilterCutoff(OutFilterLeft, v); FilterCutoff(OutFilterRight, v); return;
    case 301: FilterQ(OutFilterLeft, v * kMilli); FilterQ(OutFilterRight, v * kMilli); return;
    case 302: FilterBand(OutFilterLeft, v * kMilli); FilterBand(OutFilterRight, v * kMilli); return;
    case 303: Reverb->SetInputAmount(Gain(v)); return;
    case 304: Distortion->SetInputAmount(Gain(v)); return;
    case 305: Phaser->SetInputAmount(Gain(v)); return;
    case 306: Delay->SetInputAmount(Gain(v)); return;
    case 307: Chorus->SetInputAmount(Gain(v)); return;
    case 308: XFilter->SetInputAmount(Gain(v)); return;
    case 309: Eq->SetInputAmount(Gain(v)); return;
    case 310:
      for (TDSPStereoEffect* e : ChainOrder) e->SetInputScale(Gain(v));
      return;
    case 313: ModulationDepths[0] = static_cast<float>(v & 0xFF); return;
    case 314: ModulationDepths[1] = static_cast<float>(v * kMilli); return;
    // reverb
    case 13: Reverb->SetTime(value * 0.1); return;
    case 14: Reverb->SetDamp(value * 0.1); return;
    case 15: Reverb->SetPreDelay(value * 0.1); return;
    case 17:
      // A rebuild of the reverb's lines is only worth it for a new mode.
      if (std::min(std::max(v, 0), 6) != Reverb->Mode) Reverb->SetMode(static_cast<uint8_t>(std::clamp(v, 0, 255)));
      return;
    case 18: {
      const double x = std::clamp(value * 0.1, 0.0, 127.0);
      if ((x == 0.0 ? 64.0 : x) != Reverb->SizeValue) Reverb->SetSize(x);
      return;
    }
    case 24: Reverb->SetFilter1On(on); return;
    case 29: Reverb->SetFilter2On(on); return;
    case 25: FilterType(*Reverb->Filter1, v); return;
    case 30: FilterType(*Reverb->Filter2, v); return;
    case 311: Reverb->SetDepth1(static_cast<uint8_t>(std::clamp(v, 0, 255))); return;
    case 312: Reverb->SetDepth2(static_cast<uint8_t>(std::clamp(v, 0, 255))); return;
    // distortion
    case 43: Distortion->SetLeftFilter1On(on); break;
    case 53: Distortion->SetRightFilter1On(on); return;
    case 48: Distortion->SetLeftFilter2On(on); break;
    case 58: Distortion->SetRightFilter2On(on); return;
    case 44: FilterType(*Distortion->FilterLeft1, v); break;
    case 54: FilterType(*Distortion->FilterRight1, v); return;
    case 49: FilterType(*Distortion->FilterLeft2, v); break;
    case 59: FilterType(*Distortion->FilterRight2, v); return;
    case 64: Distortion->SetFlip(on); return;
    case 65: Distortion->SetTypeLeft(v); break;
    case 66: Distortion->SetTypeRight(v); return;
    case 67: Distortion->SetPreFilter(on); return;
    case 68: Distortion->SetClipMode(static_cast<uint8_t>(v)); return;
    case 71: Distortion->SetClipType(static_cast<uint8_t>(v)); return;
    case 315: Distortion->SetVolumeTrackAmount(v * static_cast<double>(kMilli)); return;
    case 316: Distortion->SetVolumeTrackType(v); return;
    // phaser
    case 88: SetWaveIfChanged(Phaser->LfoLeft(), v); break;
    case 89: SetWaveIfChanged(Phaser->LfoRight(), v); return;
    case 94: Phaser->SetStagesLeft(static_cast<uint8_t>(std::clamp(v, 0, 255))); break;
    case 95: Phaser->SetStagesRight(static_cast<uint8_t>(std::clamp(v, 0, 255))); return;
    // delay
    case 100: Delay->SetTimeUnit(on ? 1 : 0); return;
    case 103: Delay->SetLengthLeft(v); break;
    case 104: Delay->SetLengthRight(v); return;
    case 111: Delay->SetLeftFilterOn(on); break;
    case 115: Delay->SetRightFilterOn(on); return;
    case 119: FilterType(*Delay->FilterLeft, v); break;
    case 120: FilterType(*Delay->FilterRight, v); return;
    // chorus
    case 130: Chorus->SetTimeUnit(on ? 1 : 0); return;
    case 131: Chorus->SetLengthLeft(static_cast<float>(value)); break;
    case 132: Chorus->SetLengthRight(static_cast<float>(value)); return;
    case 137: SetWaveIfChanged(Chorus->Lfo(0), v); break;
    case 138: SetWaveIfChanged(Chorus->Lfo(1), v); break;
    case 139: SetWaveIfChanged(Chorus->Lfo(2), v); return;
    case 140: SetWaveIfChanged(Chorus->Lfo(3), v); return;
    case 149: Chorus->SetSizeLeft(static_cast<float>(value)); break;
    case 150: Chorus->SetSizeRight(static_cast<float>(value)); return;
    // XFilter
    case 154: XFilter->SetCount(v); return;
    case 155: XFilter->SetTimeUnit(on ? 1 : 0); return;
    case 199: XFilter->SetRightShift(v * 0.1); return;
    case 202: XFilter->SetInterpolation(v); return;
    default:
      if (slot >= 236 && slot <= 241) {
        SetWaveIfChanged(*FxLfo[static_cast<size_t>(slot - 236)], v);
        return;
      }
      if (slot >= kSlotRouteFirst && slot < kSlotRouteFirst + 48) {
        const int part = (slot - kSlotRouteFirst) % 3;
        if (part == 2) return;
        const int32_t t = GetParamInt(part == 1 ? index : index + 1);
        if (t < 0 || t >= ModTargetCount()) return;
        const int16_t now = TargetSlot[static_cast<size_t>(t)];
        const int16_t old = RoutedTarget[static_cast<size_t>(slot)];
        if (old == now) return;
        if (old != 0 && old != -1) CtrlChanged(ChainParam(old));
        RoutedTarget[static_cast<size_t>(slot)] = now;
        return;
      }
      if (slot >= 156 && slot <= 195) {
        const int rel = slot - 156;
        const int side = rel / 20, k = (rel % 20) / 5, c = rel % 5;
        TXFilterStage& st = side == 0 ? XFilter->StageLeft[k] : XFilter->StageRight[k];
        if (c == 0) XFilter->SetStageLength(side, k, v);
        else if (c == 1 && st.Filter) FilterType(*st.Filter, v);
        if (side == 0) break;
        return;
      }
      if (strip(*Reverb, false, 12, 22, 23, -1, 0, 0, 0)) return;
      if (strip(*Distortion, true, 35, 39, 40, 72, kLinkDist, 35, 73)) return;
      if (strip(*Phaser, false, 74, 78, 79, 97, kLinkPhaser, 74, 98)) return;
      if (strip(*Delay, false, 99, 106, 105, 122, kLinkDelay, 99, 123)) return;
      if (strip(*Chorus, true, 124, 128, 129, 151, kLinkChorus, 124, 152)) return;
      if (strip(*XFilter, false, 153, 198, 197, 203, kLinkXFilter, 153, 204)) return;
      if (strip(*Eq, true, 205, 209, 210, 221, kLinkEq, 205, 222)) return;
      return;
  }
  // A left setting reached here: a linked right twin follows.
  if (const TPair* p = PairOfLeft(slot); p && !p->Target && LinkFlags[p->Link] == 1) CtrlChanged(ChainParam(p->Right));
}

void TInstrumentCardBase::SetTarget(int32_t slot, double x) {
  float base = BaseOf(slot);
  const TPair* right = PairOfRight(slot);
  if (right && right->Target) {
    const uint8_t link = LinkFlags[right->Link];
    if (slot == 42 ? link == 1 : link != 0) base = BaseOf(right->Left);
  }
  const double v = (1.0 + x) * base;
  switch (slot) {
    case 19: Reverb->SetWetGain(v); break;
    case 34: Reverb->SetDryGain(v); break;
    case 20: Reverb->SetPan(v); break;
    case 21: Reverb->SetMix(v); break;
    case 16: Reverb->SetFeedback(v); break;
    case 26: FilterCutoff(*Reverb->Filter1, v); break;
    case 27: FilterQ(*Reverb->Filter1, v); break;
    case 28: FilterBand(*Reverb->Filter1, v); break;
    case 31: FilterCutoff(*Reverb->Filter2, v); break;
    case 32: FilterQ(*Reverb->Filter2, v); break;
    case 33: FilterBand(*Reverb->Filter2, v); break;
    case 36: Distortion->SetWetGain(v); break;
    case 73: Distortion->SetDryGain(v); break;
    case 37: Distortion->SetPan(v); break;
    case 38: Distortion->SetMix(v); break;
    case 41: Distortion->SetDriveLeft(v); break;
    case 42: Distortion->SetDriveRight(v); break;
    case 45: FilterCutoff(*Distortion->FilterLeft1, v); break;
    case 46: FilterQ(*Distortion->FilterLeft1, v); break;
    case 47: FilterBand(*Distortion->FilterLeft1, v); break;
    case 50: FilterCutoff(*Distortion->FilterLeft2, v); break;
    case 51: FilterQ(*Distortion->FilterLeft2, v); break;
    case 52: FilterBand(*Distortion->FilterLeft2, v); break;
    case 55: FilterCutoff(*Distortion->FilterRight1, v); break;
    case 56: FilterQ(*Distortion->FilterRight1, v); break;
    case 57: FilterBand(*Distortion->FilterRight1, v); break;
    case 60: FilterCutoff(*Distortion->FilterRight2, v); break;
    case 61: FilterQ(*Distortion->FilterRight2, v); break;
    case 62: FilterBand(*Distortion->FilterRight2, v); break;
    case 63: Distortion->SetSurround(v); break;
    case 69: Distortion->SetClipThreshold(v); break;
    case 70: Distortion->SetClipLevel(v); break;
    case 75: Phaser->SetWetGain(v); break;
    case 98: Phaser->SetDryGain(v); break;
    case 76: Phaser->SetPan(v); break;
    case 77: Phaser->SetMix(v); break;
    case 80: Phaser->SetPhaseLeft(static_cast<float>(v)); break;
    case 81: Phaser->SetPhaseRight(static_cast<float>(v)); break;
    case 82: Phaser->SetDepthLeft(static_cast<float>(v)); break;
    case 83: Phaser->SetDepthRight(static_cast<float>(v)); break;
    case 84: Phaser->SetFeedbackLeft(static_cast<float>(v)); break;
    case 85: Phaser->SetFeedbackRight(static_cast<float>(v)); break;
    case 86: Phaser->SetCrossLeftRight(static_cast<float>(v)); break;
    case 87: Phaser->SetCrossRightLeft(static_cast<float>(v)); break;
    case 96: Phaser->SetRightShift(static_cast<float>(v)); break;
    case 90: Phaser->LfoLeft().SetAmplitude(v); break;
    case 91: Phaser->LfoRight().SetAmplitude(v); break;
    case 92: Phaser->LfoLeft().SetFrequency(v); break;
    case 93: Phaser->LfoRight().SetFrequency(v); break;
    case 102: Delay->SetWetGain(v); break;
    case 123: Delay->SetDryGain(v); break;
    case 121: Delay->SetPan(v); break;
    case 101: Delay->SetMix(v); break;
    case 107: Delay->SetCrossLeftRight(static_cast<float>(v)); break;
    case 108: Delay->SetCrossRightLeft(static_cast<float>(v)); break;
    case 109: Delay->SetFeedbackLeft(static_cast<float>(v)); break;
    case 110: Delay->SetFeedbackRight(static_cast<float>(v)); break;
    case 112: FilterCutoff(*Delay->FilterLeft, v); break;
    case 113: FilterQ(*Delay->FilterLeft, v); break;
    case 114: FilterBand(*Delay->FilterLeft, v); break;
    case 116: FilterCutoff(*Delay->FilterRight, v); break;
    case 117: FilterQ(*Delay->FilterRight, v); break;
    case 118: FilterBand(*Delay->FilterRight, v); break;
    case 125: Chorus->SetWetGain(v); break;
    case 152: Chorus->SetDryGain(v); break;
    case 126: Chorus->SetPan(v); break;
    case 127: Chorus->SetMix(v); break;
    case 133: Chorus->SetFeedbackLeft(static_cast<float>(v)); break;
    case 134: Chorus->SetFeedbackRight(static_cast<float>(v)); break;
    case 135: Chorus->SetCrossFeedbackLR(static_cast<float>(v)); break;
    case 136: Chorus->SetCrossFeedbackRL(static_cast<float>(v)); break;
    case 141: Chorus->Lfo(0).SetAmplitude(v); break;
    case 142: Chorus->Lfo(1).SetAmplitude(v); break;
    case 143: Chorus->Lfo(2).SetAmplitude(v); break;
    case 144: Chorus->Lfo(3).SetAmplitude(v); break;
    case 145: Chorus->Lfo(0).SetFrequency(v); break;
    case 146: Chorus->Lfo(1).SetFrequency(v); break;
    case 147: Chorus->Lfo(2).SetFrequency(v); break;
    case 148: Chorus->Lfo(3).SetFrequency(v); break;
    case 200: XFilter->SetWetGain(v); break;
    case 204: XFilter->SetDryGain(v); break;
    case 201: XFilter->SetPan(v); break;
    case 196: XFilter->SetMix(v); break;
    case 206: Eq->SetWetGain(v); break;
    case 222: Eq->SetDryGain(v); break;
    case 207: Eq->SetPan(v); break;
    case 208: Eq->SetMix(v); break;
    default:
      if (slot >= 211 && slot <= 220) {
        TDSP3BandEQ& eq = slot < 216 ? *Eq->EqLeft : *Eq->EqRight;
        switch ((slot - 211) % 5) {
          case 0: eq.SetLowGain(v); break;
          case 1: eq.SetMidGain(v); break;
          case 2: eq.SetHighGain(v); break;
          case 3: eq.SetFrequency(v); break;
          default: eq.SetQ(v);
        }
      } else if (slot >= 224 && slot <= 229) {
        FxLfo[static_cast<size_t>(slot - 224)]->SetFrequency(v);
      } else if (slot >= 230 && slot <= 235) {
        FxLfo[static_cast<size_t>(slot - 230)]->SetAmplitude(v);
      } else if (slot >= 156 && slot <= 195) {
        const int rel = slot - 156;
        const int side = rel / 20, k = (rel % 20) / 5, c = rel % 5;
        TXFilterStage& st = side == 0 ? XFilter->StageLeft[k] : XFilter->StageRight[k];
        if (st.Filter) {
          if (c == 2) FilterCutoff(*st.Filter, v);
          else if (c == 3) FilterQ(*st.Filter, v);
          else if (c == 4) FilterBand(*st.Filter, v);
        }
      }
  }
  if (const TPair* p = PairOfLeft(slot); p && p->Target && LinkFlags[p->Link] == 1) SetTarget(p->Right, x);
}
