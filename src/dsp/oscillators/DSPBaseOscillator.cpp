/*
 * Holds what the oscillators share: pitch, amplitude and phase handling, the sample buffers and
 * the render loops. A loop takes its controls from the buffers or from Inputs, has the virtual
 * ProcessSample compute Output from Phase and Shape, scales it into OutputBuffer, then advances
 * and wraps the phase. A derived wave therefore needs only ProcessSample and may replace a loop
 * with a faster one. AllocateBuffers has to run before the block and voice routines, which return
 * without output while a buffer they need is null.
 */
#include "dsp/oscillators/DSPBaseOscillator.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>

#include "dsp/SignalTables.h"

namespace {

enum : int {
  kBufInput = 0,
  kBufOutput,
  kBufAmplitude,
  kBufIncrement,
  kBufPhaseMod,
  kBufSyncTrigger,
  kBufSyncPhase,
  kBufShape,
};

std::atomic<uint64_t> gSeedSource{0};
std::atomic<bool> gSeedPrimed{false};

}  // namespace

void TOscillatorBufferStore::Reserve(int32_t padded) {
  const int32_t stride = padded + 8;
  // The store only grows. Growing replaces the memory, so pointers taken from Buffer earlier no
  // longer hold.
  if (stride <= Stride) return;
  Data.assign(static_cast<size_t>(stride) * kBufferCount, 0.0);
  Stride = stride;
}

// ---- random source ---------------------------------------------------------------

void TOscRandom::PrimeSeedSource() {
  if (gSeedPrimed.load(std::memory_order_acquire)) return;
  std::random_device rd;
  const uint64_t s = (static_cast<uint64_t>(rd()) << 32) ^ rd();
  uint64_t expected = 0;
  // The exchange succeeds only while the source is still 0, so a second primer or seeds already
  // handed out are not overridden. Setting the low bit keeps the new value from being 0.
  gSeedSource.compare_exchange_strong(expected, s | 1);
  gSeedPrimed.store(true, std::memory_order_release);
}

uint64_t TOscRandom::FreshSeed() {
  // Each object gets its own stream: the source steps by an odd constant.
  return gSeedSource.fetch_add(0xD1B54A32D192ED03ull, std::memory_order_relaxed);
}

TOscRandom::TOscRandom() : State(FreshSeed()) {}

// Inverse of the note scale with A at 440 Hz as 69: 440 / 6.875 = 64, log2 gives 6, and 72 - 3 =
// 69.
double OscHzToNote(double hz) { return 12.0 * std::log2(hz / 6.875) - 3.0; }

// ---- construction and buffers ----------------------------------------------------

TDSPBaseOscillator::TDSPBaseOscillator() {
  ShareRateContext();
  InitSignalTables();
  // Pitch and amplitude read these shared tables until something is connected, so the render loops
  // can index Inputs[0] and Inputs[1] without a null test. The cast only fits the pointer type;
  // the loops here just read through it.
  Inputs[0] = const_cast<double*>(FortyEightSignal);
  Inputs[1] = const_cast<double*>(UnitSignal);
}

TDSPBaseOscillator::~TDSPBaseOscillator() { FreeBuffers(); }

void TDSPBaseOscillator::InitBufferRefs() {
  TDSPControl::InitBufferRefs();
  PhaseModBuffer = nullptr;
  IncrementBuffer = nullptr;
  AmplitudeBuffer = nullptr;
  SyncPhaseBuffer = nullptr;
  SyncTriggerBuffer = nullptr;
  ShapeBuffer = nullptr;
}

void TDSPBaseOscillator::FreeBuffers() {
  TDSPControl::FreeBuffers();
  // Only the references are dropped; OwnStore keeps its memory for the next AllocateBuffers.
  InitBufferRefs();
}

void TDSPBaseOscillator::AllocateBuffers() {
  FreeBuffers();
  if (!UseBuffers) return;
  const int32_t padded = Context->PaddedBlock;
  TOscillatorBufferStore* store = LentStore;
  // A lent store serves only if its stride covers the padded block plus 8, so 64 needs 72;
  // otherwise the oscillator falls back to its own.
  if (!store || store->Stride < padded + 8) {
    store = &OwnStore;
    store->Reserve(padded);
  }
  const size_t bytes = static_cast<size_t>(store->Stride) * sizeof(double);
  // Clears every slot, also those without a pointer below, and in a lent store also whatever was
  // left there.
  for (int k = 0; k < TOscillatorBufferStore::kBufferCount; ++k) std::memset(store->Buffer(k), 0, bytes);
  // The base's raw pointers stay null, so its release frees nothing lent.
  InputBuffer = store->Buffer(kBufInput);
  OutputBuffer = store->Buffer(kBufOutput);
  AmplitudeBuffer = store->Buffer(kBufAmplitude);
  IncrementBuffer = store->Buffer(kBufIncrement);
  const int32_t o = OptionWord;
  // Each mask passes when either of its bits is set. 0x10000 alone gives phase modulation and sync
  // phase, while 0x40000 alone gives trigger, sync phase and shape but no phase modulation.
  if (o & 0x40000) SyncTriggerBuffer = store->Buffer(kBufSyncTrigger);
  if (o & 0x30000) PhaseModBuffer = store->Buffer(kBufPhaseMod);
  if (o & 0x50000) SyncPhaseBuffer = store->Buffer(kBufSyncPhase);
  if (o & 0x60000) ShapeBuffer = store->Buffer(kBufShape);
}

void TDSPBaseOscillator::SetAmplitudeAll(double a) {
  SetAmplitude(a);
  // Filled from the member, not from a: an override may store another value, and a rejected one
  // leaves the old amplitude.
  if (AmplitudeBuffer) FillBuffer(AmplitudeBuffer, Amplitude);
}

void TDSPBaseOscillator::SetPitchAll(double note) {
  SetPitch(note);
  if (IncrementBuffer) FillBuffer(IncrementBuffer, Increment);
}

void TDSPBaseOscillator::FillModulationBuffers() {
  if (AmplitudeBuffer) FillBuffer(AmplitudeBuffer, Amplitude);
  if (IncrementBuffer) FillBuffer(IncrementBuffer, Increment);
}

// ---- pitch, amplitude, phase -------------------------------------------------------

void TDSPBaseOscillator::SetPitch(double note) {
  if (!OscFinite(note)) return;
  RequestedNote = note;
  CurrentNote = note + PitchOffset;
  double n = CurrentNote;
  // Only the frequency uses the limited note; CurrentNote keeps the full sum.
  n = n < -128.0 ? -128.0 : (n > 256.0 ? 256.0 : n);
  Frequency = OscNoteToHz(n);
  Increment = Frequency * Context->InvRate;
  if (Increment > kMaxCycleIncrement) Increment = kMaxCycleIncrement;
}

void TDSPBaseOscillator::SetFrequency(double hz) {
  if (hz == Frequency || !OscFinite(hz)) return;
  // The lower limit turns 0 Hz or less into a tiny positive frequency, which keeps the logarithm
  // in OscHzToNote finite.
  double f = hz < 1e-9 ? 1e-9 : (hz > 600000.0 ? 600000.0 : hz);
  Frequency = f;
  Increment = f * Context->InvRate;
  if (Increment >= 1.0) Increment = kMaxCycleIncrement;
  CurrentNote = OscHzToNote(f);
}

void TDSPBaseOscillator::SetAmplitude(double a) {
  if (OscFinite(a)) Amplitude = a;
}

void TDSPBaseOscillator::SetStartPhase(double x) {
  if (OscFinite(x)) StartPhase = x;
}

void TDSPBaseOscillator::SetStepOffset(double x) {
  if (OscFinite(x)) StepOffset = x;
}

void TDSPBaseOscillator::KeySync(const TVoiceNoteStart& noteStart) {
  // A zero in this slot restarts the phase; any other value lets it run on across the note.
  if (noteStart.Retrigger[kNoteStartOscillatorRestart] == 0) ResetPhase();
}

void TDSPBaseOscillator::ReduceRunaway() {
  // Far outside: keep the position within one period below the limit.
  if (!OscFinite(Phase) || WrapPeriod <= 0.0) {
    Phase = StartPhase;
    return;
  }
  const double base = PhaseLimit - WrapPeriod;
  // With limit 32 and period 30 the base is 2: a phase of 100 leaves fmod(98, 30) = 8 and lands on
  // 10. A phase of -5 leaves -7, which gives -5 again, and the next line lifts it to 25.
  Phase = base + std::fmod(Phase - base, WrapPeriod);
  if (Phase < base) Phase += WrapPeriod;
  // Adding the period to a phase a hair below the base can round up to the limit itself.
  if (!(Phase < PhaseLimit)) Phase = base;
}

void TDSPBaseOscillator::Advance() {
  // Output is scaled in place, so Advance belongs exactly once after each ProcessSample; a second
  // call would apply the amplitude twice.
  Output *= Amplitude;
  Phase += Increment;
  if (Phase > PhaseLimit) {
    Phase -= WrapPeriod;
    // One subtraction covers normal steps. A phase still above the limit, far below it or NaN
    // fails this test and is reduced in full.
    if (!(Phase <= PhaseLimit && Phase >= PhaseLimit - 2.0 * WrapPeriod)) ReduceRunaway();
  }
}

void TDSPBaseOscillator::TickAt(double x) {
  if (!OscFinite(x)) x = 0.0;
  Phase = x;
  ProcessSample();
}

void TDSPBaseOscillator::TickAtScaled(double x) {
  TickAt(x);
  Output *= Amplitude;
}

void TDSPBaseOscillator::TickWithPhaseOffset(double x) {
  const double saved = Phase;
  if (OscFinite(x)) Phase += x;
  ProcessSample();
  // The offset bends this sample only; without the restore it would add up from tick to tick.
  Phase = saved;
  Advance();
}

void TDSPBaseOscillator::TickAndAdvance() {
  ProcessSample();
  Advance();
}

void TDSPBaseOscillator::CopyPhaseFrom(const TDSPBaseOscillator* other) {
  if (other) Phase = other->Phase;
}

// ---- render routines ---------------------------------------------------------------

void TDSPBaseOscillator::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t k = 0; k < n; ++k) {
    ProcessSample();
    Advance();
    // Stored after Advance, because that is where the amplitude is applied.
    values[k] = Output;
  }
}

void TDSPBaseOscillator::ProcessBlock() {
  if (!OutputBuffer || !AmplitudeBuffer || !IncrementBuffer) return;
  const int32_t n = Context->BlockSize;
  for (int32_t k = 0; k < n; ++k) {
    ProcessSample();
    // The amplitude comes per sample from the buffer, so the loop steps the phase itself instead
    // of calling Advance, which would multiply by Amplitude as well.
    OutputBuffer[k] = AmplitudeBuffer[k] * Output;
    Phase += IncrementBuffer[k];
    WrapPhase();
  }
}

void TDSPBaseOscillator::ProcessBlockFrom() {
  if (!OutputBuffer) return;
  const int32_t n = Context->BlockSize;
  // Pitch is taken once, from the first input value, and holds for the whole block.
  CheckPitch(Inputs[0][0]);
  const double* amp = Inputs[1];
  for (int32_t k = 0; k < n; ++k) {
    ProcessSample();
    OutputBuffer[k] = amp[k] * Output;
    Phase += Increment;
    WrapPhase();
  }
}

void TDSPBaseOscillator::ProcessBlockPitchIn() {
  if (!OutputBuffer || !IncrementBuffer) return;
  const int32_t n = Context->BlockSize;
  CheckPitch(Inputs[0][0]);
  const double* amp = Inputs[1];
  for (int32_t k = 0; k < n; ++k) {
    ProcessSample();
    OutputBuffer[k] = amp[k] * Output;
    // The phase follows the increment buffer here, not the pitch input's increment.
    Phase += IncrementBuffer[k];
    WrapPhase();
  }
}

void TDSPBaseOscillator::ProcessBlockShapeIn() {
  if (!OutputBuffer) return;
  const int32_t n = Context->BlockSize;
  CheckPitch(Inputs[0][0]);
  const double* amp = Inputs[1];
  const double* shape = Inputs[2];
  for (int32_t k = 0; k < n; ++k) {
    // Shape has to be in place before ProcessSample reads it; the block's last value stays set
    // afterwards.
    Shape = shape[k];
    ProcessSample();
    OutputBuffer[k] = amp[k] * Output;
    Phase += Increment;
    WrapPhase();
  }
}

int32_t TDSPBaseOscillator::VoiceIndex() const {
  const int32_t v = CurrentVoiceIndex;
  // The shared input tables are kSignalTableLength long; the buffers one padded block.
  if (!OutputBuffer || v >= Context->PaddedBlock || v >= kSignalTableLength) return -1;
  // A negative voice index passes through unchanged, and the callers' test for v < 0 skips it like
  // the -1 above.
  return v;
}

void TDSPBaseOscillator::ProcessVoiceSample() {
  const int32_t v = VoiceIndex();
  if (v < 0) return;
  // One call renders one sample for one voice: voice 3 reads element 3 of its inputs and writes
  // element 3 of the output.
  CheckPitch(Inputs[0][v]);
  ProcessSample();
  OutputBuffer[v] = Output * Inputs[1][v];
  Phase += Increment;
  WrapPhase();
}

void TDSPBaseOscillator::ProcessSampleShapeIn() {
  const int32_t v = VoiceIndex();
  if (v < 0) return;
  CheckPitch(Inputs[0][v]);
  Shape = Inputs[2][v];
  ProcessSample();
  OutputBuffer[v] = Output * Inputs[1][v];
  Phase += Increment;
  WrapPhase();
}

void TDSPBaseOscillator::PhaseModulatedSample(double m) {
  const double saved = Phase;
  if (OscFinite(m)) {
    Phase += m;
    // Modulation can push the phase far outside the range that waves such as the parabola rely on.
    KeepPhaseBounded();
  }
  ProcessSample();
  Phase = saved;
}

// Acts on the rising edge only. For triggers 0, 1, 1, 0, 1 the phase jumps at the second and fifth
// value; the third finds the sync disarmed.
void TDSPBaseOscillator::SyncStep(double trigger, double phase) {
  // NaN counts as "0 or less" and arms the sync.
  if (!(trigger > 0.0)) {
    SyncArmed = true;
  } else if (SyncArmed) {
    if (OscFinite(phase)) {
      Phase = phase;
      KeepPhaseBounded();
    }
    // Disarmed even when the phase was not finite, so a trigger that stays high cannot jump later.
    SyncArmed = false;
  }
}

void TDSPBaseOscillator::ProcessBlockPhaseMod() {
  if (!OutputBuffer || !PhaseModBuffer || !AmplitudeBuffer || !IncrementBuffer || !SyncTriggerBuffer ||
      !SyncPhaseBuffer)
    return;
  const int32_t n = Context->BlockSize;
  for (int32_t k = 0; k < n; ++k) {
    PhaseModulatedSample(PhaseModBuffer[k]);
    OutputBuffer[k] = AmplitudeBuffer[k] * Output;
    Phase += IncrementBuffer[k];
    WrapPhase();
    // The sync comes after the output and the phase step, so the new phase is first heard in the
    // next sample and is not moved on before that.
    SyncStep(SyncTriggerBuffer[k], SyncPhaseBuffer[k]);
  }
}

void TDSPBaseOscillator::ProcessBlockShapePhaseMod() {
  if (!OutputBuffer || !PhaseModBuffer || !AmplitudeBuffer || !IncrementBuffer || !SyncTriggerBuffer ||
      !SyncPhaseBuffer || !ShapeBuffer)
    return;
  const int32_t n = Context->BlockSize;
  for (int32_t k = 0; k < n; ++k) {
    Shape = ShapeBuffer[k];
    PhaseModulatedSample(PhaseModBuffer[k]);
    OutputBuffer[k] = AmplitudeBuffer[k] * Output;
    Phase += IncrementBuffer[k];
    WrapPhase();
    SyncStep(SyncTriggerBuffer[k], SyncPhaseBuffer[k]);
  }
}

void TDSPBaseOscillator::ProcessBlockShape() {
  if (!OutputBuffer || !AmplitudeBuffer || !IncrementBuffer || !ShapeBuffer) return;
  const int32_t n = Context->BlockSize;
  for (int32_t k = 0; k < n; ++k) {
    Shape = ShapeBuffer[k];
    ProcessSample();
    OutputBuffer[k] = AmplitudeBuffer[k] * Output;
    Phase += IncrementBuffer[k];
    WrapPhase();
  }
}

void TDSPBaseOscillator::ProcessBlockSyncIn() {
  if (!OutputBuffer) return;
  const int32_t n = Context->BlockSize;
  CheckPitch(Inputs[0][0]);
  for (int32_t k = 0; k < n; ++k) {
    // Input 2 carries phase modulation in the sync routines but the shape in the ShapeIn ones;
    // with both in use, the shape comes from input 5.
    PhaseModulatedSample(Inputs[2][k]);
    OutputBuffer[k] = Inputs[1][k] * Output;
    Phase += Increment;
    WrapPhase();
    SyncStep(Inputs[3][k], Inputs[4][k]);
  }
}

void TDSPBaseOscillator::ProcessSampleSyncIn() {
  const int32_t v = VoiceIndex();
  if (v < 0) return;
  CheckPitch(Inputs[0][v]);
  PhaseModulatedSample(Inputs[2][v]);
  OutputBuffer[v] = Inputs[1][v] * Output;
  Phase += Increment;
  WrapPhase();
  SyncStep(Inputs[3][v], Inputs[4][v]);
}

void TDSPBaseOscillator::ProcessBlockSyncShapeIn() {
  if (!OutputBuffer) return;
  const int32_t n = Context->BlockSize;
  CheckPitch(Inputs[0][0]);
  for (int32_t k = 0; k < n; ++k) {
    Shape = Inputs[5][k];
    PhaseModulatedSample(Inputs[2][k]);
    OutputBuffer[k] = Inputs[1][k] * Output;
    Phase += Increment;
    WrapPhase();
    SyncStep(Inputs[3][k], Inputs[4][k]);
  }
}

void TDSPBaseOscillator::ProcessSampleSyncShapeIn() {
  const int32_t v = VoiceIndex();
  if (v < 0) return;
  // Shape goes in first, since the call below renders the sample.
  Shape = Inputs[5][v];
  ProcessSampleSyncIn();
}

void TDSPBaseOscillator::SetSyncInput(double x) {
  LastSyncInput = x;
  // The setter form of the edge test: it jumps at once, to the stored SyncPhase, and a value that
  // stays above 0 does not jump again.
  if (SyncArmed && x > 0.0) {
    Phase = SyncPhase;
    KeepPhaseBounded();
  }
  SyncArmed = !(x > 0.0);
}

void TDSPBaseOscillator::SetSyncPhase(double x) {
  // 48 is a whole number of cycles for waves with a period of 1 or 4, so the position in the wave
  // is unchanged while small negative phases turn positive: -0.25 becomes 47.75.
  if (OscFinite(x)) SyncPhase = x + 48.0;
}

void TDSPBaseOscillator::SetShape(double x) {
  if (OscFinite(x)) Shape = x;
}
