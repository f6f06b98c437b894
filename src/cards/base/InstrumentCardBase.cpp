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
    {kSlotDistDriveL, kSlotDistDriveR, kLinkDist, true}, {kSlotDistL1Cutoff, kSlotDistR1Cutoff, kLinkDist, true},
    {kSlotDistL1Q, kSlotDistR1Q, kLinkDist, true}, {kSlotDistL1Band, kSlotDistR1Band, kLinkDist, true},
    {kSlotDistL2Cutoff, kSlotDistR2Cutoff, kLinkDist, true}, {kSlotDistL2Q, kSlotDistR2Q, kLinkDist, true},
    {kSlotDistL2Band, kSlotDistR2Band, kLinkDist, true}, {kSlotDistL1On, kSlotDistR1On, kLinkDist, false},
    {kSlotDistL2On, kSlotDistR2On, kLinkDist, false}, {kSlotDistL1Type, kSlotDistR1Type, kLinkDist, false},
    {kSlotDistL2Type, kSlotDistR2Type, kLinkDist, false}, {kSlotDistTypeL, kSlotDistTypeR, kLinkDist, false},
    {kSlotPhaserPhaseL, kSlotPhaserPhaseR, kLinkPhaser, true},
    {kSlotPhaserDepthL, kSlotPhaserDepthR, kLinkPhaser, true},
    {kSlotPhaserFeedbackL, kSlotPhaserFeedbackR, kLinkPhaser, true},
    {kSlotPhaserLfoFreqL, kSlotPhaserLfoFreqR, kLinkPhaser, true},
    {kSlotPhaserLfoAmpL, kSlotPhaserLfoAmpR, kLinkPhaser, true},
    {kSlotPhaserWaveL, kSlotPhaserWaveR, kLinkPhaser, false},
    {kSlotPhaserStagesL, kSlotPhaserStagesR, kLinkPhaser, false},
    {kSlotDelayFeedbackL, kSlotDelayFeedbackR, kLinkDelay, true},
    {kSlotDelayFilterLBand, kSlotDelayFilterRBand, kLinkDelay, true},
    {kSlotDelayFilterLQ, kSlotDelayFilterRQ, kLinkDelay, true},
    {kSlotDelayFilterLCutoff, kSlotDelayFilterRCutoff, kLinkDelay, true},
    {kSlotDelayLengthL, kSlotDelayLengthR, kLinkDelay, false},
    {kSlotDelayFilterLOn, kSlotDelayFilterROn, kLinkDelay, false},
    {kSlotDelayFilterLType, kSlotDelayFilterRType, kLinkDelay, false},
    {kSlotChorusFeedbackL, kSlotChorusFeedbackR, kLinkChorus, true},
    {kSlotChorusLfo1FreqL, kSlotChorusLfo1FreqR, kLinkChorus, true},
    {kSlotChorusLfo1AmpL, kSlotChorusLfo1AmpR, kLinkChorus, true},
    {kSlotChorusLfo2FreqL, kSlotChorusLfo2FreqR, kLinkChorus, true},
    {kSlotChorusLfo2AmpL, kSlotChorusLfo2AmpR, kLinkChorus, true},
    {kSlotChorusLengthL, kSlotChorusLengthR, kLinkChorus, false},
    {kSlotChorusLfo1WaveL, kSlotChorusLfo1WaveR, kLinkChorus, false},
    {kSlotChorusLfo2WaveL, kSlotChorusLfo2WaveR, kLinkChorus, false},
    {kSlotChorusSizeL, kSlotChorusSizeR, kLinkChorus, false}, {kSlotEqLeftLow, kSlotEqRightLow, kLinkEq, true},
    {kSlotEqLeftMid, kSlotEqRightMid, kLinkEq, true}, {kSlotEqLeftHigh, kSlotEqRightHigh, kLinkEq, true},
    {kSlotEqLeftFreq, kSlotEqRightFreq, kLinkEq, true}, {kSlotEqLeftPower, kSlotEqRightPower, kLinkEq, true},
};

const TPair* PairOfLeft(int slot) {
  for (const TPair& p : kPairs)
    if (p.Left == slot) return &p;
  // The XFilter's left stages pair with the right ones; cutoff, Q and band are targets.
  if (slot >= kSlotXStageFirst && slot < kSlotXStageFirst + kXStageSideSlots) {
    static TPair x;
    x = {static_cast<int16_t>(slot), static_cast<int16_t>(slot + kXStageSideSlots), kLinkXFilter,
         (slot - kSlotXStageFirst) % kXStagePartCount >= kXStageCutoff};
    return &x;
  }
  return nullptr;
}
const TPair* PairOfRight(int slot) {
  for (const TPair& p : kPairs)
    if (p.Right == slot) return &p;
  if (slot >= kSlotXStageFirst + kXStageSideSlots && slot <= kSlotXStageLast) {
    static TPair x;
    x = {static_cast<int16_t>(slot - kXStageSideSlots), static_cast<int16_t>(slot), kLinkXFilter,
         (slot - kSlotXStageFirst) % kXStagePartCount >= kXStageCutoff};
    return &x;
  }
  return nullptr;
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
  return {{{Reverb.get(), kSlotReverbOn}, {Delay.get(), kSlotDelayOn}, {Chorus.get(), kSlotChorusOn}}};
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
    for (int n = 0; n < kRouteCount && route >= 0; ++n) {
      const int32_t t = GetParamInt(route + kRoutePartCount * n + kRouteTarget);
      if (t > 0 && t < count) CtrlChanged(ChainParam(TargetSlot[static_cast<size_t>(t)]));
    }
    FxModActive = false;
    return;
  }
  FxModActive = true;
  for (auto& l : FxLfo) l->ProcessSample();
  ModSum.fill(0.0f);
  std::fill(TargetTouched.begin(), TargetTouched.end(), 0);
  for (int n = 0; n < kRouteCount && route >= 0; ++n) {
    const int32_t s = GetParamInt(route + kRoutePartCount * n + kRouteSource);
    if (s <= 0) continue;
    const int32_t t = GetParamInt(route + kRoutePartCount * n + kRouteTarget);
    if (t <= 0 || t >= count) continue;
    TargetTouched[static_cast<size_t>(t)] = 1;
    const size_t c = static_cast<size_t>(TargetSlot[static_cast<size_t>(t)]);
    const double m = s <= kFxLfoCount ? FxLfo[static_cast<size_t>(s - 1)]->Output : 0.0;
    const double a = FaderToGain(GetParamValue(route + kRoutePartCount * n + kRouteAmount) * kMilli);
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
  if (IsModTargetSlot(slot)) {
    double v = GetParamValue(index);
    double c;
    switch (slot) {
      case kSlotReverbFeedback: case kSlotDistDriveL: case kSlotDistDriveR: case kSlotDistSurround:
      case kSlotPhaserPhaseL: case kSlotPhaserPhaseR: case kSlotPhaserDepthL: case kSlotPhaserDepthR:
        c = v * kMilli;
        break;
      case kSlotPhaserShift: c = v * 0.1; break;
      case kSlotReverbF1Q: case kSlotReverbF1Band: case kSlotReverbF2Q: case kSlotReverbF2Band:
      case kSlotDistL1Q: case kSlotDistL1Band: case kSlotDistL2Q: case kSlotDistL2Band:
      case kSlotDistR1Q: case kSlotDistR1Band: case kSlotDistR2Q: case kSlotDistR2Band:
      case kSlotDelayFilterLQ: case kSlotDelayFilterLBand: case kSlotDelayFilterRQ: case kSlotDelayFilterRBand:
      case kSlotEqLeftPower: case kSlotEqRightPower:
        c = v * kMilli;
        break;
      case kSlotReverbF1Cutoff: case kSlotReverbF2Cutoff: case kSlotDistL1Cutoff: case kSlotDistL2Cutoff:
      case kSlotDistR1Cutoff: case kSlotDistR2Cutoff: case kSlotDelayFilterLCutoff: case kSlotDelayFilterRCutoff:
      case kSlotEqLeftFreq: case kSlotEqRightFreq:
        c = v;
        break;
      case kSlotEqLeftLow: case kSlotEqLeftMid: case kSlotEqLeftHigh:
      case kSlotEqRightLow: case kSlotEqRightMid: case kSlotEqRightHigh:
        c = v / 68.0;
        break;
      case kSlotPhaserLfoFreqL: case kSlotPhaserLfoFreqR: case kSlotChorusLfo1FreqL: case kSlotChorusLfo2FreqL:
      case kSlotChorusLfo1FreqR: case kSlotChorusLfo2FreqR:
        c = LfoFrequency(v);
        break;
      // pans, mixes, feedbacks and crossings: 200 is 1
      case kSlotReverbPan: case kSlotReverbMix: case kSlotDistPan: case kSlotDistMix:
      case kSlotPhaserPan: case kSlotPhaserMix: case kSlotPhaserFeedbackL: case kSlotPhaserFeedbackR:
      case kSlotPhaserCrossLR: case kSlotPhaserCrossRL: case kSlotDelayMix: case kSlotDelayCrossLR:
      case kSlotDelayCrossRL: case kSlotDelayFeedbackL: case kSlotDelayFeedbackR: case kSlotDelayPan:
      case kSlotChorusPan: case kSlotChorusMix: case kSlotChorusFeedbackL: case kSlotChorusFeedbackR:
      case kSlotChorusCrossLR: case kSlotChorusCrossRL: case kSlotXFilterMix: case kSlotXFilterPan:
      case kSlotEqPan: case kSlotEqMix:
        c = v * 0.005;
        break;
      default:
        if (slot >= kSlotFxLfoFreqFirst && slot < kSlotFxLfoFreqFirst + kFxLfoCount) c = LfoFrequency(v);
        else if (slot >= kSlotXStageFirst && slot <= kSlotXStageLast)
          c = (slot - kSlotXStageFirst) % kXStagePartCount == kXStageCutoff ? v : v * kMilli;
        else c = Gain(v);  // wet, dry, clip, LFO amplitudes
    }
    ModBaseValue[static_cast<size_t>(slot)] = static_cast<float>(c);
    SetTarget(slot, 0.0);
    return;
  }
  bool builds = false;
  switch (slot) {
    case kSlotReverbMode: case kSlotReverbSize: case kSlotReverbF1Type: case kSlotReverbF2Type:
    case kSlotDistL1Type: case kSlotDistL2Type: case kSlotDistR1Type: case kSlotDistR2Type:
    case kSlotDelayFilterLType: case kSlotDelayFilterRType: case kSlotOutFilterType:
      builds = true;
      break;
    default:
      builds = slot >= kSlotXStageFirst && slot <= kSlotXStageLast &&
               (slot - kSlotXStageFirst) % kXStagePartCount == kXStageType;
  }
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
    case kSlotFxPower:
      FxPowerOn = on;
      if (!FxPowerOn) ClearEffectStates();
      return;
    case kSlotPreShift: case kSlotPostShift: UpdateStageDelays(); return;
    case kSlotOrderReverb: case kSlotOrderDistortion: case kSlotOrderPhaser: case kSlotOrderDelay:
    case kSlotOrderChorus: case kSlotOrderXFilter: case kSlotOrderEq:
      SetEffectPosition(Effects[static_cast<size_t>(slot - kSlotOrderFirst)], v);
      return;
    case kSlotPreAmp: case kSlotPostAmp: {
      const double g = Gain(value);
      (slot == kSlotPreAmp ? PreGain : PostGain) = g;
      (slot == kSlotPreAmp ? PreGainOn : PostGainOn) = !(g > 0.995 && g < 1.015);
      return;
    }
    case kSlotProcessType: ChainParallel = v > 1 ? 0 : v; return;
    case kSlotFxReset:
      if (v >= 50) {
        SetParamValue(index, 0.0);
        ResetEffects(SuspendCount == 0);
      }
      return;
    case kSlotLimThreshold: LimThreshold = v * static_cast<double>(kMilli); return;
    case kSlotLimAmount: LimSlope = 1.0 - v * static_cast<double>(kMilli); return;
    case kSlotLimAttack: case kSlotLimRelease: {
      const double n = 1.0 + TimecentsToMs(static_cast<float>(v)) * static_cast<double>(kMilli) * Context->SampleRate;
      (slot == kSlotLimAttack ? LimAttack : LimRelease) = n == 0.0 ? 0.0 : 2.0 / n;
      return;
    }
    case kSlotLimOn: LimiterOn = v > 0; return;
    case kSlotOutputGain:
      OutGain = Gain(v);
      OutGainOn = !(OutGain > 0.99 && OutGain < 1.01);
      return;
    case kSlotOutFilterOn: OutFiltersOn = v > 0; return;
    case kSlotOutFilterType: FilterType(OutFilterLeft, v); FilterType(OutFilterRight, v); return;
    case kSlotOutFilterCutoff: FilterCutoff(OutFilterLeft, v); FilterCutoff(OutFilterRight, v); return;
    case kSlotOutFilterQ: FilterQ(OutFilterLeft, v * kMilli); FilterQ(OutFilterRight, v * kMilli); return;
    case kSlotOutFilterBand: FilterBand(OutFilterLeft, v * kMilli); FilterBand(OutFilterRight, v * kMilli); return;
    case kSlotReverbInAmt: case kSlotDistInAmt: case kSlotPhaserInAmt: case kSlotDelayInAmt:
    case kSlotChorusInAmt: case kSlotXFilterInAmt: case kSlotEqInAmt:
      Effects[static_cast<size_t>(slot - kSlotInAmtFirst)]->SetInputAmount(Gain(v));
      return;
    case kSlotFxInAmt:
      for (TDSPStereoEffect* e : ChainOrder) e->SetInputScale(Gain(v));
      return;
    case kSlotModCcMode: ModulationDepths[0] = static_cast<float>(v & 0xFF); return;
    case kSlotModCcAmount: ModulationDepths[1] = static_cast<float>(v * kMilli); return;
    // reverb
    case kSlotReverbTime: Reverb->SetTime(value * 0.1); return;
    case kSlotReverbDamp: Reverb->SetDamp(value * 0.1); return;
    case kSlotReverbPreDelay: Reverb->SetPreDelay(value * 0.1); return;
    case kSlotReverbMode:
      // A rebuild of the reverb's lines is only worth it for a new mode.
      if (std::min(std::max(v, 0), 6) != Reverb->Mode) Reverb->SetMode(static_cast<uint8_t>(std::clamp(v, 0, 255)));
      return;
    case kSlotReverbSize: {
      const double x = std::clamp(value * 0.1, 0.0, 127.0);
      if ((x == 0.0 ? 64.0 : x) != Reverb->SizeValue) Reverb->SetSize(x);
      return;
    }
    case kSlotReverbF1On: Reverb->SetFilter1On(on); return;
    case kSlotReverbF2On: Reverb->SetFilter2On(on); return;
    case kSlotReverbF1Type: FilterType(*Reverb->Filter1, v); return;
    case kSlotReverbF2Type: FilterType(*Reverb->Filter2, v); return;
    case kSlotReverbDepth1: Reverb->SetDepth1(static_cast<uint8_t>(std::clamp(v, 0, 255))); return;
    case kSlotReverbDepth2: Reverb->SetDepth2(static_cast<uint8_t>(std::clamp(v, 0, 255))); return;
    // distortion
    case kSlotDistL1On: Distortion->SetLeftFilter1On(on); break;
    case kSlotDistR1On: Distortion->SetRightFilter1On(on); return;
    case kSlotDistL2On: Distortion->SetLeftFilter2On(on); break;
    case kSlotDistR2On: Distortion->SetRightFilter2On(on); return;
    case kSlotDistL1Type: FilterType(*Distortion->FilterLeft1, v); break;
    case kSlotDistR1Type: FilterType(*Distortion->FilterRight1, v); return;
    case kSlotDistL2Type: FilterType(*Distortion->FilterLeft2, v); break;
    case kSlotDistR2Type: FilterType(*Distortion->FilterRight2, v); return;
    case kSlotDistFlip: Distortion->SetFlip(on); return;
    case kSlotDistTypeL: Distortion->SetTypeLeft(v); break;
    case kSlotDistTypeR: Distortion->SetTypeRight(v); return;
    case kSlotDistPreFilter: Distortion->SetPreFilter(on); return;
    case kSlotDistClipMode: Distortion->SetClipMode(static_cast<uint8_t>(v)); return;
    case kSlotDistClipType: Distortion->SetClipType(static_cast<uint8_t>(v)); return;
    case kSlotDistVolTrackAmount: Distortion->SetVolumeTrackAmount(v * static_cast<double>(kMilli)); return;
    case kSlotDistVolTrackType: Distortion->SetVolumeTrackType(v); return;
    // phaser
    case kSlotPhaserWaveL: SetWaveIfChanged(Phaser->LfoLeft(), v); break;
    case kSlotPhaserWaveR: SetWaveIfChanged(Phaser->LfoRight(), v); return;
    case kSlotPhaserStagesL: Phaser->SetStagesLeft(static_cast<uint8_t>(std::clamp(v, 0, 255))); break;
    case kSlotPhaserStagesR: Phaser->SetStagesRight(static_cast<uint8_t>(std::clamp(v, 0, 255))); return;
    // delay
    case kSlotDelayTimeUnit: Delay->SetTimeUnit(on ? 1 : 0); return;
    case kSlotDelayLengthL: Delay->SetLengthLeft(v); break;
    case kSlotDelayLengthR: Delay->SetLengthRight(v); return;
    case kSlotDelayFilterLOn: Delay->SetLeftFilterOn(on); break;
    case kSlotDelayFilterROn: Delay->SetRightFilterOn(on); return;
    case kSlotDelayFilterLType: FilterType(*Delay->FilterLeft, v); break;
    case kSlotDelayFilterRType: FilterType(*Delay->FilterRight, v); return;
    // chorus
    case kSlotChorusTimeUnit: Chorus->SetTimeUnit(on ? 1 : 0); return;
    case kSlotChorusLengthL: Chorus->SetLengthLeft(static_cast<float>(value)); break;
    case kSlotChorusLengthR: Chorus->SetLengthRight(static_cast<float>(value)); return;
    case kSlotChorusLfo1WaveL: SetWaveIfChanged(Chorus->Lfo(0), v); break;
    case kSlotChorusLfo2WaveL: SetWaveIfChanged(Chorus->Lfo(1), v); break;
    case kSlotChorusLfo1WaveR: SetWaveIfChanged(Chorus->Lfo(2), v); return;
    case kSlotChorusLfo2WaveR: SetWaveIfChanged(Chorus->Lfo(3), v); return;
    case kSlotChorusSizeL: Chorus->SetSizeLeft(static_cast<float>(value)); break;
    case kSlotChorusSizeR: Chorus->SetSizeRight(static_cast<float>(value)); return;
    // XFilter
    case kSlotXFilterCount: XFilter->SetCount(v); return;
    case kSlotXFilterTimeUnit: XFilter->SetTimeUnit(on ? 1 : 0); return;
    case kSlotXFilterShift: XFilter->SetRightShift(v * 0.1); return;
    case kSlotXFilterInterpolation: XFilter->SetInterpolation(v); return;
    default:
      if (slot >= kSlotFxLfoWaveFirst && slot < kSlotFxLfoWaveFirst + kFxLfoCount) {
        SetWaveIfChanged(*FxLfo[static_cast<size_t>(slot - kSlotFxLfoWaveFirst)], v);
        return;
      }
      if (slot >= kSlotRouteFirst && slot <= kSlotRouteLast) {
        const int part = (slot - kSlotRouteFirst) % kRoutePartCount;
        if (part == kRouteAmount) return;
        const int32_t t = GetParamInt(part == kRouteTarget ? index : index + 1);
        if (t < 0 || t >= ModTargetCount()) return;
        const int16_t now = TargetSlot[static_cast<size_t>(t)];
        const int16_t old = RoutedTarget[static_cast<size_t>(slot)];
        if (old == now) return;
        if (old != 0 && old != -1) CtrlChanged(ChainParam(old));
        RoutedTarget[static_cast<size_t>(slot)] = now;
        return;
      }
      if (slot >= kSlotXStageFirst && slot <= kSlotXStageLast) {
        const int rel = slot - kSlotXStageFirst;
        const int side = rel / kXStageSideSlots, k = (rel % kXStageSideSlots) / kXStagePartCount;
        const int c = rel % kXStagePartCount;
        TXFilterStage& st = side == 0 ? XFilter->StageLeft[k] : XFilter->StageRight[k];
        if (c == kXStageLength) XFilter->SetStageLength(side, k, v);
        else if (c == kXStageType && st.Filter) FilterType(*st.Filter, v);
        if (side == 0) break;
        return;
      }
      // power, invert and channel-mode switches; a channel mode re-applies the effect's targets
      if (strip(*Reverb, false, kSlotReverbOn, kSlotReverbInvL, kSlotReverbInvR, -1, 0, 0, 0)) return;
      if (strip(*Distortion, true, kSlotDistOn, kSlotDistInvL, kSlotDistInvR, kSlotDistChannels, kLinkDist,
                kSlotDistOn, kSlotDistDry))
        return;
      if (strip(*Phaser, false, kSlotPhaserOn, kSlotPhaserInvL, kSlotPhaserInvR, kSlotPhaserChannels, kLinkPhaser,
                kSlotPhaserOn, kSlotPhaserDry))
        return;
      if (strip(*Delay, false, kSlotDelayOn, kSlotDelayInvL, kSlotDelayInvR, kSlotDelayChannels, kLinkDelay,
                kSlotDelayOn, kSlotDelayDry))
        return;
      if (strip(*Chorus, true, kSlotChorusOn, kSlotChorusInvL, kSlotChorusInvR, kSlotChorusChannels, kLinkChorus,
                kSlotChorusOn, kSlotChorusDry))
        return;
      if (strip(*XFilter, false, kSlotXFilterOn, kSlotXFilterInvL, kSlotXFilterInvR, kSlotXFilterChannels,
                kLinkXFilter, kSlotXFilterOn, kSlotXFilterDry))
        return;
      if (strip(*Eq, true, kSlotEqOn, kSlotEqInvL, kSlotEqInvR, kSlotEqChannels, kLinkEq, kSlotEqOn, kSlotEqDry))
        return;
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
    if (slot == kSlotDistDriveR ? link == 1 : link != 0) base = BaseOf(right->Left);
  }
  const double v = (1.0 + x) * base;
  switch (slot) {
    case kSlotReverbWet: Reverb->SetWetGain(v); break;
    case kSlotReverbDry: Reverb->SetDryGain(v); break;
    case kSlotReverbPan: Reverb->SetPan(v); break;
    case kSlotReverbMix: Reverb->SetMix(v); break;
    case kSlotReverbFeedback: Reverb->SetFeedback(v); break;
    case kSlotReverbF1Cutoff: FilterCutoff(*Reverb->Filter1, v); break;
    case kSlotReverbF1Q: FilterQ(*Reverb->Filter1, v); break;
    case kSlotReverbF1Band: FilterBand(*Reverb->Filter1, v); break;
    case kSlotReverbF2Cutoff: FilterCutoff(*Reverb->Filter2, v); break;
    case kSlotReverbF2Q: FilterQ(*Reverb->Filter2, v); break;
    case kSlotReverbF2Band: FilterBand(*Reverb->Filter2, v); break;
    case kSlotDistWet: Distortion->SetWetGain(v); break;
    case kSlotDistDry: Distortion->SetDryGain(v); break;
    case kSlotDistPan: Distortion->SetPan(v); break;
    case kSlotDistMix: Distortion->SetMix(v); break;
    case kSlotDistDriveL: Distortion->SetDriveLeft(v); break;
    case kSlotDistDriveR: Distortion->SetDriveRight(v); break;
    case kSlotDistL1Cutoff: FilterCutoff(*Distortion->FilterLeft1, v); break;
    case kSlotDistL1Q: FilterQ(*Distortion->FilterLeft1, v); break;
    case kSlotDistL1Band: FilterBand(*Distortion->FilterLeft1, v); break;
    case kSlotDistL2Cutoff: FilterCutoff(*Distortion->FilterLeft2, v); break;
    case kSlotDistL2Q: FilterQ(*Distortion->FilterLeft2, v); break;
    case kSlotDistL2Band: FilterBand(*Distortion->FilterLeft2, v); break;
    case kSlotDistR1Cutoff: FilterCutoff(*Distortion->FilterRight1, v); break;
    case kSlotDistR1Q: FilterQ(*Distortion->FilterRight1, v); break;
    case kSlotDistR1Band: FilterBand(*Distortion->FilterRight1, v); break;
    case kSlotDistR2Cutoff: FilterCutoff(*Distortion->FilterRight2, v); break;
    case kSlotDistR2Q: FilterQ(*Distortion->FilterRight2, v); break;
    case kSlotDistR2Band: FilterBand(*Distortion->FilterRight2, v); break;
    case kSlotDistSurround: Distortion->SetSurround(v); break;
    case kSlotDistClipThreshold: Distortion->SetClipThreshold(v); break;
    case kSlotDistClipLevel: Distortion->SetClipLevel(v); break;
    case kSlotPhaserWet: Phaser->SetWetGain(v); break;
    case kSlotPhaserDry: Phaser->SetDryGain(v); break;
    case kSlotPhaserPan: Phaser->SetPan(v); break;
    case kSlotPhaserMix: Phaser->SetMix(v); break;
    case kSlotPhaserPhaseL: Phaser->SetPhaseLeft(static_cast<float>(v)); break;
    case kSlotPhaserPhaseR: Phaser->SetPhaseRight(static_cast<float>(v)); break;
    case kSlotPhaserDepthL: Phaser->SetDepthLeft(static_cast<float>(v)); break;
    case kSlotPhaserDepthR: Phaser->SetDepthRight(static_cast<float>(v)); break;
    case kSlotPhaserFeedbackL: Phaser->SetFeedbackLeft(static_cast<float>(v)); break;
    case kSlotPhaserFeedbackR: Phaser->SetFeedbackRight(static_cast<float>(v)); break;
    case kSlotPhaserCrossLR: Phaser->SetCrossLeftRight(static_cast<float>(v)); break;
    case kSlotPhaserCrossRL: Phaser->SetCrossRightLeft(static_cast<float>(v)); break;
    case kSlotPhaserShift: Phaser->SetRightShift(static_cast<float>(v)); break;
    case kSlotPhaserLfoAmpL: Phaser->LfoLeft().SetAmplitude(v); break;
    case kSlotPhaserLfoAmpR: Phaser->LfoRight().SetAmplitude(v); break;
    case kSlotPhaserLfoFreqL: Phaser->LfoLeft().SetFrequency(v); break;
    case kSlotPhaserLfoFreqR: Phaser->LfoRight().SetFrequency(v); break;
    case kSlotDelayWet: Delay->SetWetGain(v); break;
    case kSlotDelayDry: Delay->SetDryGain(v); break;
    case kSlotDelayPan: Delay->SetPan(v); break;
    case kSlotDelayMix: Delay->SetMix(v); break;
    case kSlotDelayCrossLR: Delay->SetCrossLeftRight(static_cast<float>(v)); break;
    case kSlotDelayCrossRL: Delay->SetCrossRightLeft(static_cast<float>(v)); break;
    case kSlotDelayFeedbackL: Delay->SetFeedbackLeft(static_cast<float>(v)); break;
    case kSlotDelayFeedbackR: Delay->SetFeedbackRight(static_cast<float>(v)); break;
    case kSlotDelayFilterLCutoff: FilterCutoff(*Delay->FilterLeft, v); break;
    case kSlotDelayFilterLQ: FilterQ(*Delay->FilterLeft, v); break;
    case kSlotDelayFilterLBand: FilterBand(*Delay->FilterLeft, v); break;
    case kSlotDelayFilterRCutoff: FilterCutoff(*Delay->FilterRight, v); break;
    case kSlotDelayFilterRQ: FilterQ(*Delay->FilterRight, v); break;
    case kSlotDelayFilterRBand: FilterBand(*Delay->FilterRight, v); break;
    case kSlotChorusWet: Chorus->SetWetGain(v); break;
    case kSlotChorusDry: Chorus->SetDryGain(v); break;
    case kSlotChorusPan: Chorus->SetPan(v); break;
    case kSlotChorusMix: Chorus->SetMix(v); break;
    case kSlotChorusFeedbackL: Chorus->SetFeedbackLeft(static_cast<float>(v)); break;
    case kSlotChorusFeedbackR: Chorus->SetFeedbackRight(static_cast<float>(v)); break;
    case kSlotChorusCrossLR: Chorus->SetCrossFeedbackLR(static_cast<float>(v)); break;
    case kSlotChorusCrossRL: Chorus->SetCrossFeedbackRL(static_cast<float>(v)); break;
    case kSlotChorusLfo1AmpL: Chorus->Lfo(0).SetAmplitude(v); break;
    case kSlotChorusLfo2AmpL: Chorus->Lfo(1).SetAmplitude(v); break;
    case kSlotChorusLfo1AmpR: Chorus->Lfo(2).SetAmplitude(v); break;
    case kSlotChorusLfo2AmpR: Chorus->Lfo(3).SetAmplitude(v); break;
    case kSlotChorusLfo1FreqL: Chorus->Lfo(0).SetFrequency(v); break;
    case kSlotChorusLfo2FreqL: Chorus->Lfo(1).SetFrequency(v); break;
    case kSlotChorusLfo1FreqR: Chorus->Lfo(2).SetFrequency(v); break;
    case kSlotChorusLfo2FreqR: Chorus->Lfo(3).SetFrequency(v); break;
    case kSlotXFilterWet: XFilter->SetWetGain(v); break;
    case kSlotXFilterDry: XFilter->SetDryGain(v); break;
    case kSlotXFilterPan: XFilter->SetPan(v); break;
    case kSlotXFilterMix: XFilter->SetMix(v); break;
    case kSlotEqWet: Eq->SetWetGain(v); break;
    case kSlotEqDry: Eq->SetDryGain(v); break;
    case kSlotEqPan: Eq->SetPan(v); break;
    case kSlotEqMix: Eq->SetMix(v); break;
    default:
      if (slot >= kSlotEqLeftLow && slot <= kSlotEqRightPower) {
        TDSP3BandEQ& eq = slot < kSlotEqRightLow ? *Eq->EqLeft : *Eq->EqRight;
        switch ((slot - kSlotEqLeftLow) % (kSlotEqRightLow - kSlotEqLeftLow)) {
          case 0: eq.SetLowGain(v); break;
          case 1: eq.SetMidGain(v); break;
          case 2: eq.SetHighGain(v); break;
          case 3: eq.SetFrequency(v); break;
          default: eq.SetQ(v);
        }
      } else if (slot >= kSlotFxLfoFreqFirst && slot < kSlotFxLfoFreqFirst + kFxLfoCount) {
        FxLfo[static_cast<size_t>(slot - kSlotFxLfoFreqFirst)]->SetFrequency(v);
      } else if (slot >= kSlotFxLfoAmpFirst && slot < kSlotFxLfoAmpFirst + kFxLfoCount) {
        FxLfo[static_cast<size_t>(slot - kSlotFxLfoAmpFirst)]->SetAmplitude(v);
      } else if (slot >= kSlotXStageFirst && slot <= kSlotXStageLast) {
        const int rel = slot - kSlotXStageFirst;
        const int side = rel / kXStageSideSlots, k = (rel % kXStageSideSlots) / kXStagePartCount;
        const int c = rel % kXStagePartCount;
        TXFilterStage& st = side == 0 ? XFilter->StageLeft[k] : XFilter->StageRight[k];
        if (st.Filter) {
          if (c == kXStageCutoff) FilterCutoff(*st.Filter, v);
          else if (c == kXStageQ) FilterQ(*st.Filter, v);
          else if (c == kXStageBand) FilterBand(*st.Filter, v);
        }
      }
  }
  if (const TPair* p = PairOfLeft(slot); p && p->Target && LinkFlags[p->Link] == 1) SetTarget(p->Right, x);
}
