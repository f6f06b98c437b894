/*
 * Turns what a descendant left in the work buffers into a finished output block, and looks after
 * the state this needs between blocks. A rate change sizes the buffers and hands the rate to the
 * effects and LFOs, so it has to come before the first render. RenderBlock then runs pre stage,
 * chain and post stage in place on the work buffers and copies them to port 0, where
 * RenderOutputStage carries on. BlockHasSound and SilentBlocks link the two: they decide whether
 * the chain runs and whether filters and limiter have work. Tuner settings travel with program
 * data as a small tagged block.
 */
#include "cards/base/InstrumentCardBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "engine/CardLevels.h"

namespace {
// A block counts as sound above one 16-bit step (-90 dBFS): a floor at
// -66 dBFS cleared soft notes and quiet tails while they were still audible.
constexpr double kQuietFloor = 1.0 / 32768.0;

// The result is in tenths of a decibel: a full-scale RMS of 1.0 arrives as n = 65536 and gives
// 1024, half of that gives 963. Zero and below return 0, which also keeps the logarithm away from
// them.
int32_t LevelToMeter(int32_t n) { return n > 0 ? static_cast<int32_t>(std::nearbyint(200.0 * std::log10(2.0 * n))) : 0; }
}  // namespace

// ---- program block ----------------------------------------------------------------------

bool WriteTunerBlock(TStream& stream, const TTunerBlock& block) {
  // Layout: four tag bytes, two fixed bytes, then Note at 6 and Shape at 10, both little-endian
  // whatever the host's byte order. A Note of 72 is stored as 48 00 00 00 in hex.
  uint8_t b[kTunerBlockSize] = {'R', 'A', 'V', 'a', 1, 0};
  for (int i = 0; i < 4; ++i) {
    b[6 + i] = static_cast<uint8_t>(static_cast<uint32_t>(block.Note) >> (8 * i));
    b[10 + i] = static_cast<uint8_t>(static_cast<uint32_t>(block.Shape) >> (8 * i));
  }
  return stream.Write(b, sizeof b) == sizeof b;
}

// Both failures give 0 with the stream rewound, so a caller can't tell foreign data from a cut
// block by the result; ReadProgramExtra looks at the tag again for that. block is assigned only
// once all 14 bytes are in.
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
  // The bytes are widened to unsigned before shifting, since a top byte of 0x80 or more shifted by
  // 24 would not fit a signed int.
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

// Returns the bytes consumed, 14 or 0. With skip set or no block found, the current note and shape
// stay.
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
// Carries the framework's own extra in Parent next to the tuner block, so both layers pass through
// the framework as one object and ApplyProgramExtra can take them apart again.
struct TTunerProgramExtra : TProgramExtra {
  std::unique_ptr<TProgramExtra> Parent;
  bool HasBlock = false;
  TTunerBlock Block;
};
}  // namespace

// The returned size must cover the framework's bytes plus the 14 of the block, in the order
// ReadProgramExtra expects them. A refused write becomes an exception because the return value has
// no room for failure.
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
  // ReadTunerBlock has rewound by now, so the tag can be read afresh. The tag followed by five
  // bytes throws; four other bytes are left unread for whoever comes next. Fewer than four
  // remaining bytes count as no block.
  if (!extra->HasBlock && stream.Remaining() >= 4) {
    // The tag with too few bytes behind it is a cut block, not foreign data.
    char tag[4];
    const bool tagged = stream.Read(tag, 4) == 4 && std::memcmp(tag, "RAVa", 4) == 0;
    stream.SetPosition(start);
    if (tagged) throw EStreamError("the tuner block is cut short");
  }
  return extra;
}

// Extras of another type are ignored. The tuner fields belong to the card, not to a program, so
// each applied block overwrites the last one, and a program without a block leaves them alone.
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
  // -1 marks a slot the card has not mapped; ChainParam passes it on, and Initialize and
  // PrepareProgramLines test for it.
  ChainSlotMap.fill(-1);
  // Owned DSP objects follow the card's rate record (or the control rate).
  OutFilterLeft.ShareRateContext();
  OutFilterRight.ShareRateContext();
  for (TDSPStereoEffect* e : std::initializer_list<TDSPStereoEffect*>{
           Reverb.get(), Distortion.get(), Chorus.get(), XFilter.get(), Delay.get(), Phaser.get(), Eq.get()})
    e->ShareRateContext();
  for (auto& l : FxLfo) l = std::make_unique<TDSPOscillator>();
  // The reverb gets the address of this card's counter, so a reverb object put in its place would
  // need the same call.
  Reverb->SetSilenceCounter(&SilentBlocks);
  // Most chains leave the reverb, the delay and the chorus off: their lines
  // (megabytes) wait until a power switch turns them on (see Initialize).
  for (const auto& [effect, slot] : LinePowers()) effect->LinesOnDemand();
  // Effects is indexed by TChainEffect and must keep that order, because EffectKind returns the
  // index and SetEffectPosition adds it to kSlotOrderFirst. ChainOrder is the processing order and
  // may be permuted: at the start the chorus is kind 4 but runs at position 2.
  Effects = {Reverb.get(), Distortion.get(), Phaser.get(), Delay.get(), Chorus.get(), XFilter.get(), Eq.get()};
  ChainOrder = {Reverb.get(), Distortion.get(), Chorus.get(), XFilter.get(), Delay.get(), Phaser.get(), Eq.get()};
}

TInstrumentCardBase::~TInstrumentCardBase() {
  // A pending post holds a pointer to this card, so it is withdrawn before the members go.
  CancelPostsOf(MakePostHandler<TInstrumentCardBase, &TInstrumentCardBase::OnDeferredPost>(this));
}

// True means the caller must leave the setting alone, as the GUI thread will apply it; false means
// apply it now. Requests are collected as one flag per slot behind a single post, so three slots
// changed in one block cost one message. slot indexes the array unchecked and must lie in 0..316.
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
  // Cleared under the lock, so a request made after this pass posts a new message instead of
  // relying on the one being handled.
  DeferPosted_ = false;
  for (int s = 0; s < kChainSlotCount; ++s)
    if (Deferred_[static_cast<size_t>(s)]) {
      // The flag drops before the call, so a request raised again during CtrlChanged is not wiped
      // out afterwards.
      Deferred_[static_cast<size_t>(s)] = false;
      CtrlChanged(ChainParam(s));
    }
}

// The result doubles as the offset from kSlotOrderFirst to the effect's order slot; an effect that
// is not in the chain gives -1.
int TInstrumentCardBase::EffectKind(const TDSPStereoEffect* e) const {
  for (int k = 0; k < kFxCount; ++k)
    if (Effects[static_cast<size_t>(k)] == e) return k;
  return -1;
}

void TInstrumentCardBase::SetRateContext(TDSPRateContext* given) {
  Asleep = false;  // the output block may be new
  // The base goes first because the lines below hand on Context and ControlRateContext rather than
  // the argument.
  TDSPPLuginX::SetRateContext(given);
  OutFilterLeft.SetRateContext(Context);
  OutFilterRight.SetRateContext(Context);
  // The LFOs take the control rate because RenderBlock calls ApplyFXLFOs once per block, not per
  // sample.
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
    // Looks through all programs, not just the current one: a reverb that is off now but on in
    // program 5 gets its lines here. One hit is enough, so the search stops there.
    for (int32_t program = 0; program < ProgramCount; ++program)
      if (GetProgramParamInt(program, p) == 1) {
        effect->NeedLines();
        break;
      }
  }
}

void TInstrumentCardBase::AllocateChainBuffers() {
  const size_t n = static_cast<size_t>(Context->PaddedBlock) + 8;
  // Sixteen slices: four work buffers plus six stereo send pairs. Reassigning the store may move
  // it, so every pointer into it is taken again below; a pointer kept from before a rate change is
  // stale.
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
  // Room for a stage delay of 255 ms, so 12240 samples at 48 samples per millisecond.
  StageDelayCapacity = 255 * Context->SamplesPerMs;
  for (auto& line : StageLines_) line.assign(static_cast<size_t>(StageDelayCapacity) + 13, 0.0);
  // A rate change may leave the lengths beyond the new lines.
  for (int i : {2, 3, 6, 7})
    if (StageState[static_cast<size_t>(i)] >= StageDelayCapacity) StageState[static_cast<size_t>(i)] = StageDelayCapacity - 1;
  // Runs after the lengths are clamped, since each position is checked against its length two
  // entries further on. A position past the end of a shortened line starts again at 0.
  for (int i : {0, 1, 4, 5}) {
    const int32_t len = StageState[static_cast<size_t>(i + 2)];
    if (StageState[static_cast<size_t>(i)] >= len) StageState[static_cast<size_t>(i)] = 0;
  }
}

void TInstrumentCardBase::TempoChanged() {
  TDSPPLuginX::TempoChanged();
  // The effects still need a usable tempo when none is set, hence 120.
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
  // Clears again at the end, since re-applying the parameters ran after the first clear.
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
      // The gain is applied on the way in, so a gain change is heard only after the delay has
      // passed.
      line[pos] = withGain ? buf[i] * gain : buf[i];
      buf[i] = out;
      if (++pos >= len) pos = 0;
    }
  }
}

// With the delay on, a longest time of 1000 ms gives 1100 blocks, while 200 ms gives 300 and so
// stays at the minimum of 375.
void TInstrumentCardBase::UpdateSilenceLimit() {
  SilenceLimit = kSilenceLimit;
  if (Delay->Enabled) {
    const uint32_t l = static_cast<uint32_t>(Delay->LongestDelayMs) + 100u;
    if (l >= static_cast<uint32_t>(kSilenceLimit)) SilenceLimit = static_cast<int32_t>(l);
  }
}

void TInstrumentCardBase::NoteWorkSound(int32_t frames) {
  // This input threshold lies below kQuietFloor (about 0.00003), so a block of 0.00002 still
  // drives the chain although the same level at the output counts as silent.
  for (int32_t i = 0; i < frames; ++i)
    if (std::fabs(WorkLeft[i]) > 0.00001 || std::fabs(WorkRight[i]) > 0.00001) {
      BlockHasSound = true;
      return;
    }
}

// BlockHasSound changes meaning on the way through: on entry it speaks of the descendant's input
// and resets the silence count, then it is cleared and worked out anew from the output.
// RenderOutputStage relies on the second meaning, so it has to run afterwards.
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
        // One side with a length of 2 or more sends both sides through the lines; otherwise only
        // the gain is applied, directly.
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
    // NaN fails both comparisons with the floor, so it is tested for separately; such a block
    // counts as sound.
    if (std::fabs(l) > kQuietFloor || std::fabs(r) > kQuietFloor || l != l || r != r) BlockHasSound = true;
    out[2 * i] = l;
    out[2 * i + 1] = r;
  }
  // A block under the floor becomes exact zeros, not just very small values.
  if (!BlockHasSound) std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  // The tone comes after the silence test, otherwise the clearing above would erase it when the
  // card itself is quiet.
  if (TunerOn) RenderTunerTone(out);
  if (BlockHasSound) SilentBlocks = 0;
  // The count stands at 1 after a sounding block, so with a limit of 375 the chain still runs for
  // 374 silent blocks and rests from the next. It stops at INT32_MAX rather than wrapping to a
  // negative number, which would start the chain again.
  if (SilentBlocks < INT32_MAX) ++SilentBlocks;
}

void TInstrumentCardBase::RenderTunerTone(double* out) {
  // Marks the block as sounding so the output stage treats the tone like any other signal and the
  // silence count starts over.
  BlockHasSound = true;
  const double inc = NoteToFreq(TunerNote) * Context->InvRate;
  for (int32_t i = 0; i < BlockFrames(); ++i) {
    const double p = TunerPhase;
    double v;
    // The phase runs from 0 to 1. Shape 3 is a triangle: -1 at phase 0, 0 at 0.25, 1 at 0.5 and 0
    // again at 0.75. Any value other than 1 to 3, as a stored block may hold, gives the sine.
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
  // A silent block skips filters and limiter, whose state stays frozen meanwhile. The meters below
  // still run, so they drop to 0.
  if (BlockHasSound) {
    if (OutFiltersOn) {
      TDSPCustomFilter* fl = OutFilterLeft.GetFilter();
      TDSPCustomFilter* fr = OutFilterRight.GetFilter();
      for (int32_t i = 0; i < frames; ++i) {
        // A side without a filter object passes unchanged.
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
        // The limiter brings OutGain in itself, whatever OutGainOn says, which is why the plain
        // gain is only the else branch.
        const double l = OutGain * out[2 * i], r = OutGain * out[2 * i + 1];
        const double a = (std::fabs(l) + std::fabs(r)) * 0.5;
        // The peak jumps up at once and falls by the release fraction per sample. The envelope
        // does the reverse: it climbs towards the peak by the attack fraction and drops with it
        // directly. Both channels share one envelope, so limiting does not shift the stereo image.
        LimPeak = a >= LimPeak ? a : LimPeak + (a - LimPeak) * LimRelease;
        if (LimPeak >= LimEnvelope) LimEnvelope += (LimPeak - LimEnvelope) * LimAttack;
        else LimEnvelope = LimPeak;
        if (LimThreshold > LimEnvelope) {
          out[2 * i] = l;
          out[2 * i + 1] = r;
        } else {
          const double d = LimEnvelope + 1e-10;
          // Only the part above the threshold is scaled by the slope. With a threshold of 0.75 and
          // an envelope of 1.5, slope 0 gives a gain of about 0.5, which holds the level at 0.75,
          // and slope 0.5 gives about 0.75.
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
      // Huge sums and NaN both fail the comparison and take the fixed value, since converting them
      // to int32_t would be undefined.
      return LevelToMeter(n < 2e9 ? static_cast<int32_t>(std::nearbyint(n)) : INT32_MAX / 2);
    };
    RmsLeft = static_cast<float>(meter(sl));
    RmsRight = static_cast<float>(meter(sr));
    // The mixer reads these without taking the audio lock.
    PublishCardLevels(RackId, RmsLeft, RmsRight);
  }
}

// RenderOutputStage puts OutGain on port 0 itself, so calling this for port 0 too would apply it
// twice. The sound flag is only raised here, after the gain, and never cleared.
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
  // Buffers of switched-off effects keep their old contents, which does no harm as
  // ProcessSendEffects skips the same effects. The owners' order must match the buffer index.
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

// Each enabled effect gets its own copy of the untouched input and the results are summed without
// scaling: two effects that each return 0.5 make 1.0.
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
  // With no effect enabled the sum is all zeros, so the work buffers are left as they are and the
  // input passes through.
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
  // K names the buffer pair, and the running order differs from it: the delay owns pair 2 but runs
  // fifth.
  const TSend order[6] = {{Reverb.get(), 0}, {Chorus.get(), 1}, {Distortion.get(), 3},
                          {Phaser.get(), 4}, {Delay.get(), 2},  {XFilter.get(), 5}};
  for (const TSend& s : order) {
    if (!s.Fx->Enabled) continue;
    s.Fx->ProcessStereo(SendLeft[s.K], SendRight[s.K]);
    MixBlock(SendLeft[s.K], WorkLeft);
    MixBlock(SendRight[s.K], WorkRight);
  }
  // The EQ has no send pair; it works on the whole mix, so it comes last.
  if (Eq->Enabled) Eq->ProcessStereo(WorkLeft, WorkRight);
}

// Swaps two effects rather than shifting those between. Moving the chorus from 2 to 0 in the
// starting order puts the reverb at 2 and writes 2 to the reverb's order parameter, so that the
// parameters still describe the chain. ReorderGuard makes a nested call, should that write lead
// back here, return at once.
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
