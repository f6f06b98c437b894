/*
 * Keeps the sample-rate and block numbers that signal objects read, and gives those objects their
 * buffers and per-sample loops. UpdateRateContext fills a record; the three shared records are
 * built once, by the first control constructed or by InitRateContexts, whichever comes first. A
 * control starts on the audio record, and SetSampleRate rewrites the record in place before
 * SetRateContext reallocates and clears the buffers. The block loops put a sample in Input, call
 * ProcessSample and collect Output, so a subclass can change the sound by overriding ProcessSample
 * alone.
 */
#include "engine/DSPBase.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/AudioLock.h"
#include "engine/EngineMessages.h"

TDSPRateContext* AudioRateContext = nullptr;
TDSPRateContext* CardRateContext = nullptr;
TDSPRateContext* ControlRateContext = nullptr;

namespace {

TDSPRateContext g_audioContext;
TDSPRateContext g_cardContext;
TDSPRateContext g_controlContext;
std::once_flag g_contextsOnce;

// Inputs are non-const pointers to this one array, so a write through an unconnected input would
// reach every other one.
double g_silent[kSilentBufferLength] = {};

// Zero-filled block with 32 spare bytes, as every DSP buffer is allocated.
void AllocZeroed(void*& raw, double*& typed, size_t size) {
  raw = std::calloc(1, size + 32);
  if (!raw) throw std::bad_alloc();
  typed = static_cast<double*>(raw);
}

// Nulling both pointers makes a repeated call harmless, because free accepts null.
void FreeZeroed(void*& raw, double*& typed) {
  std::free(raw);
  raw = nullptr;
  typed = nullptr;
}

}  // namespace

void UpdateRateContext(TDSPRateContext& c, int32_t rate, int32_t block) {
  const int32_t b = block < 1 ? 1 : block;
  const int32_t r = rate < 1 ? 44100 : rate;
  // Whole samples only: 44100 gives 44, so a "millisecond" here is slightly short, while 48000
  // gives exactly 48.
  const int32_t s = r / 1000;
  c.SamplesPerMsLast = s - 1;
  c.SamplesPerMs = s;
  c.BlockSize = b;
  c.BlockLast = b - 1;
  // Eight bytes per double: a block of 44 gives (44 + 48) * 8 = 736 bytes.
  c.PaddedBlockBytes = (b + kBlockPadding) * 8;
  c.BlockBytes = b * 8;
  c.PaddedStereoBytes = (b + kBlockPadding) * 16;
  c.StereoBlockBytes = b * 16;
  c.InvRate = 1.0 / r;
  c.InvControlRate = 1.0 / kControlRate;
  // Rates below 1000 have no whole millisecond; keep the record finite.
  c.MsPerBlock = s > 0 ? static_cast<double>(b) / s : 0.0;
  c.RateRatio = r / 44100.0;
  c.QuarterMs = s / 4;
  c.QuarterMsRest = s % 4;
  c.ControlRate = kControlRate;
  c.HalfRate = r / 2;
  c.QuarterRate = r / 4;
  c.RateDiv1000 = s;
  c.WholeMsPerBlock = s > 0 ? b / s : 0;
  c.SampleRate = r;
  c.PaddedBlock = b + kBlockPadding;
  c.PaddedBufferBytes = c.PaddedBlockBytes;
  c.DoubleBlock = 2 * b;
  c.DoublePaddedBlock = 2 * (b + kBlockPadding);
  c.DoubleBlockLast = 2 * b - 1;
  c.PaddedStereoBufferBytes = c.PaddedStereoBytes;
  c.DoubleMs = 2 * s;
  c.QuadMs = 4 * s;
  c.QuadMsLast = 4 * s - 1;
  c.DoubleMsLast = 2 * s - 1;
  c.MsSamples = s;
  c.MsSamplesLast = s - 1;
}

namespace {
// call_once holds back concurrent first callers until the records are filled and the pointers set,
// so none of them sees a null context.
void EnsureRateContexts() {
  std::call_once(g_contextsOnce, [] {
    UpdateRateContext(g_audioContext, 44100, 44);
    UpdateRateContext(g_cardContext, 44100, 44);
    UpdateRateContext(g_controlContext, kControlRate, 44);
    AudioRateContext = &g_audioContext;
    CardRateContext = &g_cardContext;
    ControlRateContext = &g_controlContext;
  });
}
}  // namespace

void InitRateContexts() {
  EnsureRateContexts();
  // The unit start-up runs on the GUI thread: boxes from other threads get posted.
  MarkGuiThread();
}

void SetGlobalSampleRate(int32_t rate, int32_t blocksMs) {
  EnsureRateContexts();
  const int32_t r = rate < 1 ? 44100 : rate;
  // At 44100, -1 gives 44 samples and 10 gives 440; a result of 0 is raised to 1 by
  // UpdateRateContext.
  const int32_t block = blocksMs == -1 ? r / 1000 : blocksMs * (r / 1000);
  TAudioLockGuard lock;
  // Only the records change here: a control's buffers keep their size until its own buffers are
  // allocated again.
  UpdateRateContext(*AudioRateContext, r, block);
  UpdateRateContext(*CardRateContext, r, block);
}

double* SilentBuffer() { return g_silent; }

// ---- TDSPBaseControl ----------------------------------------------------------

TDSPBaseControl::TDSPBaseControl() {
  EnsureRateContexts();
  Context = AudioRateContext;
  InitBufferRefs();
}

TDSPBaseControl::~TDSPBaseControl() {
  FreeIOBuffers();
  delete OwnContext;
}

// Takes effect at the next allocation; switching it off frees nothing by itself.
void TDSPBaseControl::SetUseBuffers(bool on) { UseBuffers = on; }

void TDSPBaseControl::AllocateIOBuffers() {
  if (!UseBuffers) return;
  FreeIOBuffers();
  // The 64 bytes add eight spare samples beyond the padding; at a block of 44 that makes 800 bytes
  // before AllocZeroed adds its own.
  const size_t size = static_cast<size_t>(Context->PaddedBufferBytes) + 64;
  AllocZeroed(RawInput, InputBuffer, size);
  try {
    AllocZeroed(RawOutput, OutputBuffer, size);
  } catch (...) {
    // Both buffers exist or neither does, since the block loop uses the pair without checking.
    FreeZeroed(RawInput, InputBuffer);
    throw;
  }
}

void TDSPBaseControl::FreeIOBuffers() {
  FreeZeroed(RawInput, InputBuffer);
  FreeZeroed(RawOutput, OutputBuffer);
}

void TDSPBaseControl::SetRateContext(TDSPRateContext* given) {
  RateStamp = -1;
  if (given) {
    if (OwnContext) {
      // A private record takes the whole content of the given one; SetSampleRate passes the
      // object's own record, which needs no copy.
      if (given != OwnContext) *OwnContext = *given;
    } else if (ShareContext) {
      // Only the pointer is kept, so the given record must outlive this object's use of it.
      Context = given;
    } else {
      // Neither owning nor sharing: only the rate travels into our record.
      // The process-wide records belong to no single control: they keep their rate.
      if (Context != AudioRateContext && Context != CardRateContext && Context != ControlRateContext)
        Context->SampleRate = given->SampleRate;
    }
  }
  // Runs for a null or unchanged context too, because the block size may have been rewritten in
  // place.
  AllocateBuffers();
  ClearBuffers();
}

// Frees nothing, so it may run only before allocation or after the buffers were freed; otherwise
// they leak.
void TDSPBaseControl::InitBufferRefs() {
  RawInput = nullptr;
  RawOutput = nullptr;
  InputBuffer = nullptr;
  OutputBuffer = nullptr;
}

void TDSPBaseControl::SetSampleRate(int32_t rate, int32_t block) {
  const int32_t r = rate < 1 ? 44100 : rate;
  TAudioLockGuard lock;
  UpdateRateContext(*Context, r, block == -1 ? r / 1000 : block);
  // Passing the current context changes no rate values; the call is there to resize and clear the
  // buffers under the same lock.
  SetRateContext(Context);
}

void TDSPBaseControl::ClearBuffers() {
  if (InputBuffer) std::memset(InputBuffer, 0, static_cast<size_t>(Context->PaddedBlockBytes));
  if (OutputBuffer) std::memset(OutputBuffer, 0, static_cast<size_t>(Context->PaddedBlockBytes));
}

void TDSPBaseControl::MakeOwnContext() {
  delete OwnContext;
  // Cleared before the new allocation, so that if it throws the destructor does not delete the old
  // record twice.
  OwnContext = nullptr;
  auto* copy = new TDSPRateContext();
  UpdateRateContext(*copy, 44100, 44);
  OwnContext = copy;
  Context = copy;
}

double TDSPBaseControl::SmoothParameter(double& current, double& previous, double target) const {
  const double d = target - current;
  const double ad = std::fabs(d);
  if (ad < 0.01) {
    previous = target;
    current = target;
    return 0.0;
  }
  // Up to 0.8 the remaining distance is squared at each step: 0.5, 0.25, 0.0625, 0.0039, and the
  // next call snaps to the target. Farther away the factor 1 - ad would stall at a distance of 1
  // and turn back beyond it, so a fixed fifth is used; both branches agree at 0.8.
  const double next = ad <= 0.8 ? current + d * (1.0 - ad) : current + d * 0.2;
  const int32_t s = Context->SamplesPerMs;
  const double step = s > 0 ? (next - current) / s : 0.0;
  // Previous keeps the start of the ramp, from which the returned step leads to current in one
  // millisecond of samples.
  previous = current;
  current = next;
  return step;
}

// ---- TDSPControl --------------------------------------------------------------

TDSPControl::TDSPControl() {
  for (auto& in : Inputs) in = g_silent;
}

TDSPControl::~TDSPControl() {
  // The base destructor frees the block buffers; nothing virtual runs from here.
  Counters.clear();
}

void TDSPControl::SetRateContext(TDSPRateContext* given) {
  TDSPBaseControl::SetRateContext(given);
  Input = 0.0;
  Output = 0.0;
}

void TDSPControl::AllocateBuffers() {
  FreeBuffers();
  AllocateIOBuffers();
}

void TDSPControl::FreeBuffers() {
  FreeIOBuffers();
  InitBufferRefs();
}

void TDSPControl::InitBufferRefs() { TDSPBaseControl::InitBufferRefs(); }

void TDSPControl::ClearBuffers() {
  TDSPBaseControl::ClearBuffers();
  Input = 0.0;
  Output = 0.0;
}

void TDSPControl::ProcessBlock() {
  const int32_t last = Context->BlockLast;
  for (int32_t i = 0; i <= last; ++i) {
    Input = InputBuffer[i];
    ProcessSample();
    OutputBuffer[i] = Output;
  }
}

// Reads the first connected input directly, so only the output buffer has to be allocated.
void TDSPControl::ProcessBlockFrom() {
  const int32_t last = Context->BlockLast;
  const double* src = Inputs[0];
  for (int32_t i = 0; i <= last; ++i) {
    Input = src[i];
    ProcessSample();
    OutputBuffer[i] = Output;
  }
}

void TDSPControl::ProcessBufferedSample(int32_t i) {
  Input = InputBuffer[i];
  ProcessSample();
  // The slot is emptied once consumed; the result stays in Output and is not written to
  // OutputBuffer.
  InputBuffer[i] = 0.0;
}

void TDSPControl::ProcessValue(double& x) {
  Input = x;
  ProcessSample();
  x = Output;
}

void TDSPControl::ProcessVoiceSample() {
  // The voice index takes the place of a sample position: slot v holds voice v's value, so v must
  // lie within the output buffer.
  const uint16_t v = CurrentVoiceIndex;
  Input = Inputs[0][v];
  ProcessSample();
  OutputBuffer[v] = Output;
}

void TDSPControl::ProcessBuffer(double* values) {
  // Always one millisecond in place, whatever the block size: 44 values at 44100.
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) {
    Input = values[i];
    ProcessSample();
    values[i] = Output;
  }
}

void TDSPControl::FillBuffer(double* buffer, double x) {
  const int32_t n = Context->PaddedBlock;
  for (int32_t i = 0; i < n; ++i) buffer[i] = x;
}

void TDSPControl::ProcessInputValue(double x) {
  Input = x;
  if (InputBuffer) FillBuffer(InputBuffer, x);
}

void TDSPControl::LoadInput(const double* source) {
  // Copies the padding as well, so the source must have PaddedBlock readable samples: 92 for a
  // block of 44.
  if (InputBuffer && source) std::memcpy(InputBuffer, source, static_cast<size_t>(Context->PaddedBufferBytes));
}

void TDSPControl::StoreInput(double x, int32_t i) {
  Input = x;
  InputBuffer[i] = x;
}

void TDSPControl::TickDivider(int k) {
  auto& c = Counters[static_cast<size_t>(k)];
  // With a limit of 3 the count runs 1, 2, 0; the initial limit of 0 keeps it at 0.
  if (++c.first >= c.second) c.first = 0;
}

void TDSPControl::AdvanceCounterA() {
  if (++CounterA >= LimitA) CounterA = 0;
}

void TDSPControl::AdvanceCounterB() {
  if (++CounterB >= LimitB) CounterB = 0;
}

void TDSPControl::QueryFusion(int32_t& kind, TDSPBlockRoutine& routine) {
  kind = -1;
  routine = nullptr;
}

// Note 69 gives (69 + 3) / 12 = 6 octaves above 6.875, and 6.875 * 64 = 440.
double TDSPControl::NoteToFrequency(double note) const { return 6.875 * std::exp2((note + 3.0) / 12.0); }

double TDSPControl::FrequencyToNote(double hz) const {
  if (hz == 0.0) return 0.0;
  return 12.0 * std::log2(hz / 6.875) - 3.0;
}
