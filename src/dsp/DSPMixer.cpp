/*
 * Mixes by summing products of neighbouring channels, per sample from Values or per block from
 * Buffers; until SetInputCount has sized both, ProcessSample gives 0 and ProcessBlock writes
 * nothing.
 */
#include "dsp/DSPMixer.h"

TDSPMixer::~TDSPMixer() { FreeChannels(); }

void TDSPMixer::FreeChannels() {
  Buffers.clear();
  Values.clear();
  Count = 0;
  BufferLength = 0;
}

void TDSPMixer::SetInputCount(int n) {
  FreeChannels();
  // Three inputs give 6 channels; one gives 4, whose spare pair stays zero and adds nothing.
  int c = n > 2 ? 2 * n : 4;
  if (c > 4096) c = 4096;
  Count = c;
  BufferLength = Context->PaddedBlock;
  Values.assign(static_cast<size_t>(c), 0.0);
  for (int i = 0; i < c; ++i) Buffers.emplace_back(new double[static_cast<size_t>(BufferLength)]());
}

void TDSPMixer::SetChannelBuffer(int index, double x) {
  if (index < 0 || index >= Count) return;
  double* b = Buffers[static_cast<size_t>(index)].get();
  for (int32_t i = 0; i < BufferLength; ++i) b[i] = x;
}

void TDSPMixer::ProcessSample() {
  double sum = 0.0;
  for (int j = 0; j + 1 < Count; j += 2) sum += Values[static_cast<size_t>(j)] * Values[static_cast<size_t>(j + 1)];
  Output = sum;
}

void TDSPMixer::ProcessBlock() {
  if (!OutputBuffer) return;
  int32_t n = Context->BlockSize;
  // Output samples beyond the shortened length keep their previous contents.
  if (n > BufferLength) n = BufferLength;  // channels made for a smaller block
  for (int32_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int j = 0; j + 1 < Count; j += 2)
      sum += Buffers[static_cast<size_t>(j)][i] * Buffers[static_cast<size_t>(j + 1)][i];
    OutputBuffer[i] = sum;
  }
}
