/*
 * Converts between two ways of pulling a signal. TSPSampleSignal answers a block request by
 * pulling its source one sample at a time, and TSPBufferSignal answers sample requests out of a
 * block fetched in one go. Both keep the result in the kernel's OutputBuffer and fetch when
 * CounterA is 0, so consumers of the same output share one fetch.
 */
#include "designer/modules/SignalModules.h"

#include <cstring>

TSPSignalBase::TSPSignalBase() {
  StateIcon = true;
  MultiVoiceCapable = true;
  VoiceIndexed = true;
  ApplyPortTables(*this, {{"In", "I", "Input signal", -1024, 1024, 0, 8, 1}}, {{"Out", "O", "Output", -32, 32, 0, 8, 0.1}});
}

void TSPSignalBase::LinkInputBuffers() { RelinkWithDefaults(*this); }

TSPSampleSignal::TSPSampleSignal() {
  TypeLabel = "SampleSignal";
  Caption = "SmpSig";
  Description =
      "Creates a single sample signal for all processors in the signal chain connected to the input . The single "
      "sample signal is broken by a BufSig";
}

void TSPSampleSignal::CreateVoiceKernel(int voice) { Kernels[voice] = std::make_unique<TDSPPassThrough>(); }

void TSPSampleSignal::GetDataChunk(TSPStreamChunk& c) {
  TDSPControl* k = Kernel(c.Voice);
  if (!k || !k->OutputBuffer) {
    ZeroChunk(c);
    return;
  }
  if (k->CounterA == 0 && Input(0).ConnectionCount() == 1) {
    TSPStreamData r;
    r.Voice = c.Voice;
    r.Port = Input(0).Connections.front().Port;
    for (int32_t s = 0; s < Context->BlockSize; ++s) {
      // Cleared before each pull, so a source that leaves the value alone gives 0.0 and not the
      // previous sample.
      r.Value = 0.0;
      Input(0).GetData(r);
      k->OutputBuffer[s] = r.Value;
    }
  }
  k->AdvanceCounterA();
  if (c.Buffer) std::memcpy(c.Buffer, k->OutputBuffer, static_cast<size_t>(Context->BlockBytes));
}

TSPBufferSignal::TSPBufferSignal() {
  TypeLabel = "BufferSignal";
  Caption = "BufSig";
  Description = "Creates a buffered signal for all processors in the signal chain connected to the input";
}

void TSPBufferSignal::CreateVoiceKernel(int voice) {
  Kernels[voice] = std::make_unique<TDSPBufSig>();
  ReadPosition[voice] = 0;
}

void TSPBufferSignal::GetData(TSPStreamData& d) {
  TDSPControl* k = Kernel(d.Voice);
  if (!k || !k->OutputBuffer || d.Voice < 0 || d.Voice >= kMaxDesignVoices) {
    d.Value = 0.0;
    return;
  }
  int16_t& pos = ReadPosition[d.Voice];
  // The block size can become smaller between reads, which would leave the position past the end.
  if (pos < 0 || pos >= Context->BlockSize) pos = 0;
  if (pos == 0 && k->CounterA == 0 && Input(0).ConnectionCount() == 1) {
    TSPStreamChunk chunk;
    chunk.Buffer = k->OutputBuffer;
    chunk.Port = Input(0).Connections.front().Port;
    chunk.Voice = d.Voice;
    Input(0).GetDataChunk(chunk);
  }
  k->AdvanceCounterA();
  d.Value = k->OutputBuffer[pos];
  // The position moves once CounterA is back at 0, so consumers sharing a sample read the same
  // one. With a block of 64, position 63 wraps to 0 and the next read fetches again.
  if (k->CounterA == 0 && ++pos >= Context->BlockSize) pos = 0;
}
