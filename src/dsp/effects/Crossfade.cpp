/*
 * Blends two signals by a third, either from its own buffers, straight from the inputs, or for one
 * voice at a time. The buffer pointers refer to vectors owned here, so allocating and freeing must
 * keep both in step.
 */
#include "dsp/effects/Crossfade.h"

void TCrossfade::AllocateBuffers() {
  // Freeing first leaves the pointers null when no buffers are used.
  FreeBuffers();
  if (!UseBuffers) return;
  AllocateIOBuffers();
  const auto n = static_cast<size_t>(Context->PaddedBlock);
  FadeStore.assign(n, 0.0);
  AStore.assign(n, 0.0);
  BStore.assign(n, 0.0);
  FadeBuffer = FadeStore.data();
  ABuffer = AStore.data();
  BBuffer = BStore.data();
}

void TCrossfade::FreeBuffers() {
  FreeIOBuffers();
  FadeStore = {};
  AStore = {};
  BStore = {};
  // Clears the pointers, which would otherwise still refer to the emptied vectors.
  InitBufferRefs();
}

void TCrossfade::InitBufferRefs() {
  FadeBuffer = ABuffer = BBuffer = nullptr;
  TDSPControl::InitBufferRefs();
}

void TCrossfade::ProcessBlock() {
  // The three buffers are set and cleared together, so testing one is enough.
  if (!OutputBuffer || !FadeBuffer) return;
  const int32_t n = Context->BlockSize;
  for (int32_t i = 0; i < n; ++i) OutputBuffer[i] = (1.0 - FadeBuffer[i]) * ABuffer[i] + FadeBuffer[i] * BBuffer[i];
}

void TCrossfade::ProcessBlockFrom() {
  if (!OutputBuffer) return;
  const double* x = Inputs[0];
  const double* a = Inputs[1];
  const double* b = Inputs[2];
  const int32_t n = Context->BlockSize;
  for (int32_t i = 0; i < n; ++i) OutputBuffer[i] = (1.0 - x[i]) * a[i] + x[i] * b[i];
}

void TCrossfade::ProcessVoiceSample() {
  if (!OutputBuffer) return;
  const int32_t v = CurrentVoiceIndex;
  // Only the current voice's slot is written.
  OutputBuffer[v] = (1.0 - Inputs[0][v]) * Inputs[1][v] + Inputs[0][v] * Inputs[2][v];
}

void TCrossfade::SetValueAAll(double x) {
  A = x;
  if (ABuffer) FillBuffer(ABuffer, x);
}

void TCrossfade::SetValueBAll(double x) {
  B = x;
  if (BBuffer) FillBuffer(BBuffer, x);
}

void TCrossfade::SetValueAAt(const double& x, const int32_t& index) {
  A = x;
  // An index outside the buffer still updates A.
  if (ABuffer && index >= 0 && index < Context->PaddedBlock) ABuffer[index] = x;
}

void TCrossfade::SetValueBAt(const double& x, const int32_t& index) {
  B = x;
  if (BBuffer && index >= 0 && index < Context->PaddedBlock) BBuffer[index] = x;
}
