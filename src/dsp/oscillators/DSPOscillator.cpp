#include "dsp/oscillators/DSPOscillator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/RealTime.h"
#include "dsp/SampledWaveCorrections.h"
#include "dsp/oscillators/BankWaveCache.h"
#include "dsp/oscillators/ComputedOscillators.h"
#include "dsp/oscillators/NoiseOscillators.h"
#include "dsp/oscillators/SamplerWaveOscillator.h"
#include "dsp/oscillators/TableOscillators.h"
#include "engine/AudioLock.h"
#include "engine/BuildAside.h"



namespace {

static_assert(sizeof(TSawOsc1) <= TDSPOscillator::kSlotSize && sizeof(TSquareOsc1) <= TDSPOscillator::kSlotSize && sizeof(TTriangleOsc1) <= TDSPOscillator::kSlotSize);
static_assert(sizeof(TSineOsc1) <= TDSPOscillator::kSlotSize && sizeof(TCosineOsc1) <= TDSPOscillator::kSlotSize && sizeof(TSineOsc3) <= TDSPOscillator::kSlotSize);
static_assert(sizeof(TCosineOsc2) <= TDSPOscillator::kSlotSize && sizeof(TBlitSawOsc1) <= TDSPOscillator::kSlotSize && sizeof(TDSPTableOscillator) <= TDSPOscillator::kSlotSize);
static_assert(sizeof(TDSPDetuneOsc) <= TDSPOscillator::kSlotSize && sizeof(TDSPDetuneOscLite) <= TDSPOscillator::kSlotSize);
static_assert(sizeof(TNoiseOsc1) <= TDSPOscillator::kSlotSize && sizeof(TGaussianNoiseOsc1) <= TDSPOscillator::kSlotSize && sizeof(TNoiseOsc2) <= TDSPOscillator::kSlotSize);
static_assert(sizeof(TNoiseOsc4) <= TDSPOscillator::kSlotSize && sizeof(TNoiseOsc5) <= TDSPOscillator::kSlotSize && sizeof(TDSPSamplerWaveOsc) <= TDSPOscillator::kSlotSize);
static_assert(sizeof(TDSPBaseOscillator) <= TDSPOscillator::kSlotSize);

// A wave usable as a sampled oscillator: data, mono, 16 bits, more than 32 frames.
bool UsableWave(const TBankWave* w) {
  return w && w->Data && w->Channels == 1 && w->BitsPerSample == 16 && w->SampleCount > 32;
}

template <class T>
T* Make(void* slot) {
  return new (slot) T();
}

// The class of each wave number without a sampled wave.
TDSPBaseOscillator* MakeComputed(void* slot, int wave) {
  switch (wave) {
    case 0: return Make<TSawOsc1>(slot);
    case 3: return Make<TTriangleOsc1>(slot);
    case 5: return Make<TSquareOsc1>(slot);
    case 6: return Make<TSineOsc1>(slot);
    case 28: return Make<TNoiseOsc1>(slot);
    case 29: return Make<TGaussianNoiseOsc1>(slot);
    case 30: return Make<TCosineOsc1>(slot);
    case 31: return Make<TNoiseOsc2>(slot);
    case 38: return Make<TBlitSawOsc1>(slot);
    case 43: return Make<TNoiseOsc4>(slot);
    case 44: return Make<TNoiseOsc5>(slot);
    case 46: return Make<TSineOsc3>(slot);
    case 47: return Make<TCosineOsc2>(slot);
    default: break;
  }
  if (wave >= 110 && wave <= 119) {
    TDSPDetuneOsc* d = (wave >= 115 && wave <= 117) ? Make<TDSPDetuneOscLite>(slot) : Make<TDSPDetuneOsc>(slot);
    d->SetWaveNumber(wave);
    return d;
  }
  auto* t = Make<TDSPTableOscillator>(slot);
  t->SetWaveNumber(wave < 120 ? wave : 6);
  return t;
}

}  // namespace

TDSPOscillator::TDSPOscillator(int wave) : Wave(static_cast<int16_t>(std::clamp(wave, 0, 127))) {
  ShareRateContext();
  // Everything a later rebuild on the audio thread reads is made here.
  EnsureOscillatorWaveTables();
  TOscRandom::PrimeSeedSource();
  Inner = new (Slot) TDSPBaseOscillator();
  Inner->ShareRateContext();
  Inner->SetRateContext(Context);
  RebuildOscillator();
}

TDSPOscillator::~TDSPOscillator() {
  if (Inner) Inner->~TDSPBaseOscillator();
  Inner = nullptr;
  FreeBuffers();
}

void TDSPOscillator::AllocateBuffers() {
  FreeBuffers();
  if (!UseBuffers) return;
  std::vector<double>& store = OutputStore;
  const size_t need = static_cast<size_t>(Context->PaddedBlock) + 8;
  if (store.size() < need) store.assign(need, 0.0);  // GUI thread; the audio path finds it sized
  std::fill(store.begin(), store.end(), 0.0);
  OutputBuffer = store.data();
}

void TDSPOscillator::FreeBuffers() {
  TDSPControl::FreeBuffers();
  OutputBuffer = nullptr;
}

TDSPBaseOscillator* TDSPOscillator::BuildInto() {
  void* mem = Slot;
  TDSPBaseOscillator* o = nullptr;
  if (BankNumber > 0) {
    const TBankWave* w = GetWaveObject(BankNumber - 1, Wave);
    if (UsableWave(w)) {
      auto* s = Make<TDSPSamplerWaveOsc>(mem);
      s->PlayMode = static_cast<uint8_t>(SampledWaveClass(BankNumber, Wave));
      TSampledWaveTune tune{};
      SampledWaveTuning(BankNumber, Wave, tune);
      s->LoopAllowed = tune.LoopOk;
      s->SetSampleData(w->Data, w->SampleRate);
      s->PitchOffset = static_cast<double>(w->PitchCorrection) + static_cast<double>(tune.Tune) -
                       static_cast<double>(w->RootKey);
      s->SetSampleLoop(w->SampleCount, w->LoopEnd, w->LoopStart, tune.LoopOk != 0 && w->LoopFlag != 0);
      o = s;
    }
  }
  if (!o) o = MakeComputed(mem, Wave);
  o->LendBufferStore(&SlotStore);
  return o;
}

void TDSPOscillator::RebuildOscillator() {
  const bool realTime = IsRealTimeThread();
  // The bank lookup may search and take the audio lock itself: before ours.
  if (!realTime && BankNumber > 0) GetWaveObject(BankNumber - 1, Wave);
  auto build = [this, realTime] {
    // What the new oscillator takes over, read before the old one leaves the room.
    TDSPBaseOscillator* old = Inner;
    const bool oldBlit = dynamic_cast<TDSPBlitOscillator*>(old) != nullptr;
    const auto amplitude = oldBlit ? old->Amplitude / 3.0 : old->Amplitude;
    const auto note = old->CurrentNote;
    const auto startPhase = old->StartPhase;
    // The old object borrowed its buffers from the slot's store: ending it frees nothing.
    old->~TDSPBaseOscillator();
    Inner = nullptr;
    // The store grows only off the audio thread (after the block got longer),
    // while no oscillator borrows it.
    if (!realTime && UseBuffers) SlotStore.Reserve(Context->PaddedBlock);
    TDSPBaseOscillator* o = BuildInto();
    o->ShareRateContext();
    o->SingleConsumer = SingleConsumer;
    o->SetUseBuffers(UseBuffers);
    o->SetRateContext(Context);
    o->SetAmplitude(amplitude);
    o->SetPitch(note);
    if (UseBuffers) o->FillModulationBuffers();
    o->SetStartPhase(startPhase);
    if (OwnNoiseSeed) o->SeedNoise(NoiseSeed = NextNoiseSeed(NoiseSeed));
    Inner = o;
  };
  if (realTime) {
    build();  // the host already holds the audio lock
    return;
  }
  TAudioLockUnlessAside lock;
  build();
}

void TDSPOscillator::SeedNoise(uint64_t seed) {
  OwnNoiseSeed = true;
  NoiseSeed = seed;
  Inner->SeedNoise(seed);
}

void TDSPOscillator::SetWave(double x) {
  if (x != x) return;
  const double c = x < 0.0 ? 0.0 : (x > 127.0 ? 127.0 : x);
  Wave = static_cast<int16_t>(std::nearbyint(c));
  RebuildOscillator();
}

void TDSPOscillator::SetBank(int n) {
  const auto b = static_cast<int16_t>(n);
  if (b == BankNumber) return;
  BankNumber = b;
  RebuildOscillator();
}

void TDSPOscillator::SetRateContext(TDSPRateContext* given) {
  if (IsRealTimeThread()) {
    TDSPControl::SetRateContext(given);
    RebuildOscillator();
    return;
  }
  // The GUI side: everything under the lock (it is recursive), so no render
  // sees the buffers change; the stores grow only when the block got longer.
  TAudioLockUnlessAside lock;
  TDSPControl::SetRateContext(given);
  RebuildOscillator();
}

void TDSPOscillator::SetUseBuffers(bool on) {
  if (on && !UseBuffers && !IsRealTimeThread()) {
    // The oscillator reads no block buffers yet, so its store may grow.
    TAudioLockUnlessAside lock;
    SlotStore.Reserve(Context->PaddedBlock);
  }
  TDSPControl::SetUseBuffers(on);
  Inner->SetUseBuffers(on);
}

void TDSPOscillator::ProcessSample() {
  Inner->ProcessSample();
  Inner->Advance();
  Output = Inner->Output;
}

void TDSPOscillator::ProcessBlock() {
  Inner->ProcessBlock();
  if (OutputBuffer && Inner->OutputBuffer)
    std::memcpy(OutputBuffer, Inner->OutputBuffer, static_cast<size_t>(Context->PaddedBlock) * sizeof(double));
}

void TDSPOscillator::ProcessBuffer(double* values) { Inner->ProcessBuffer(values); }

void TDSPOscillator::TickWithPhaseOffset() {
  const double saved = Inner->Phase;
  if (OscFinite(PhaseOffset)) Inner->Phase += PhaseOffset;
  Inner->ProcessSample();
  Inner->Phase = saved;
  Inner->Advance();
  Output = Inner->Output;
}

void TDSPOscillator::CopyPhaseFrom(const TDSPOscillator* other) {
  if (other && other != this && other->Inner && Inner) Inner->CopyPhaseFrom(other->Inner);
}

void TDSPOscillator::SetDesignerParameter(int index, double value) {
  if (index >= 3 && index <= 8) DesignerParameters[index - 3] = value;
}
