// The universal card's oscillator records, its voices, their start and the
// routing of the FM, RM and Synch matrices.
#include <algorithm>
#include <cmath>

#include "cards/universal/UniversalSynth.h"

#include "base/NumberHelpers.h"

using namespace universal;

void TPAMSynth2::InitOscRecords() {
  for (int32_t n = 0; n < kOscillators; ++n) {
    TPAMOscSettings& s = OscSettings[static_cast<size_t>(n)];
    s.Slot = n;
    s.Base = kOscBlockSize * n;
    s.OscCount = 0;
    for (int32_t k = 0; k < 12; ++k) s.Order[static_cast<size_t>(k)] = k;
    InitFFTSettings(s.FFT);
    s.AudioInputs = std::span<const double* const>(InputBlocks_.data(), InputBlocks_.size());
    // Tracking sources the oscillator asks for while it renders: those of
    // the voice the render is at.
    s.ModSource = [this](int32_t source, const TPAMNoteRecord&) {
      return CurrentVoice_ ? SourceValue(*CurrentVoice_, source) : 0.0;
    };
  }
}

std::unique_ptr<TVoiceBase> TPAMSynth2::CreateVoice(int16_t) {
  auto v = std::make_unique<TDSPPAMVoice3>();
  v->SetFilterOption(FilterOption);
  v->SetSamplerEngine(Engine);
  // Each oscillator reads its record and plays the current program's drawn
  // envelopes, waves and maps at once (none where a slot is empty).
  for (int32_t n = 0; n < kOscillators; ++n) {
    TDSPPAMOsc& o = *v->Osc[static_cast<size_t>(n)];
    o.Settings = &OscSettings[static_cast<size_t>(n)];
    for (int32_t s = 0; s < kEnvelopeSlots; ++s) o.Envelopes[static_cast<size_t>(s)] = CurrentOscEnvelope(n, s);
    for (int32_t m = 0; m < kOscMaps; ++m) o.ValueMaps[static_cast<size_t>(m)] = CurrentOscMap(n, m);
  }
  PrepareVoice(*v);
  return v;
}

double TPAMSynth2::SourceValue(TDSPPAMVoice3& v, int32_t source) const { return TrackSourceValue(v, v, source); }

// ---- voice start ------------------------------------------------------------------------------

void TPAMSynth2::StartVoice(TVoiceNoteStart& note) {
  const double key = note.Key, vel = note.Velocity;
  note.MpeContinue1 = MpeContinue[0];
  note.MpeContinue2 = MpeContinue[1];
  // The card's continue factor takes the place of the base's.
  note.ContinueFactor = static_cast<float>((1.0 + (vel - 64) * MpeContinue[2] * 0.015625) *
                                           (1.0 + MpeContinue[4] * CcValue(1)) *
                                           (1.0 + (key - 60) / 60.0 * MpeContinue[3]));
  TSynthCardXSPSynth::StartVoice(note);
  if (TDSPPAMVoice3::KeepsState(note.StartCase)) return;
  // Only the starting voice's powered drawn envelopes start over: the notes
  // already held keep their place in theirs.
  auto* v = dynamic_cast<TDSPPAMVoice3*>(note.TargetVoice);
  if (!v) return;
  const int32_t active = std::clamp(OscSettings[0].OscCount, 0, kOscillators);
  for (int32_t i = 0; i < active; ++i) {
    TDSPPAMOsc& o = *v->Osc[static_cast<size_t>(i)];
    for (int32_t j = 0; j < 19; ++j)
      if (SlotPlay[static_cast<size_t>(i)][static_cast<size_t>(j)].Power && o.Envelopes[static_cast<size_t>(j)])
        MultiPointEnvResetPlayer(o.Envelopes[static_cast<size_t>(j)], &o.Players[static_cast<size_t>(j)]);
  }
}

// ---- change requests to every voice's oscillator ---------------------------------------------------

void TPAMSynth2::MarkOscSourcesChanged(int32_t o) {
  ForEachOsc(o, [](TDSPPAMOsc& x) { x.RequestSourceSetup(); });
}
void TPAMSynth2::MarkOscChainChanged(int32_t o) {
  ForEachOsc(o, [](TDSPPAMOsc& x) { x.RequestChainRebuild(); });
}
void TPAMSynth2::MarkOscSourcesAndChainChanged(int32_t o) {
  ForEachOsc(o, [](TDSPPAMOsc& x) {
    x.RequestSourceSetup();
    x.RequestChainRebuild();
  });
}
void TPAMSynth2::MarkOscWaveOutdated(int32_t o) {
  ForEachOsc(o, [](TDSPPAMOsc& x) { x.RequestRegenerate(); });
}
void TPAMSynth2::MarkOscWaveRebuild(int32_t o) {
  ForEachOsc(o, [](TDSPPAMOsc& x) { x.RequestFullRegenerate(); });
}
void TPAMSynth2::MarkOscPipeRetune(int32_t o) {
  ForEachOsc(o, [](TDSPPAMOsc& x) { x.RequestPipeUpdate(); });
}
void TPAMSynth2::InvalidateOscFFT(int32_t o) {
  // The blocks' buffers are made off the audio thread.
  if (o >= 0 && o < kOscillators && !Suspended()) RequestVoiceFFTRebuild(1u << (2 + o));
}
void TPAMSynth2::SetOscBankSource(int32_t o) {
  if (o < 0 || o >= kOscillators) return;
  OscSettings[static_cast<size_t>(o)].BankId = LoadedBank;
  ForEachOsc(o, [](TDSPPAMOsc& x) { x.RequestPatchReload(); });
}
void TPAMSynth2::SetAllOscBankSources() {
  for (int32_t o = 0; o < kOscillators; ++o) SetOscBankSource(o);
}
void TPAMSynth2::RefreshOscFilter(int32_t o, int32_t n) {
  if (n < 1 || n > 4 || o < 0 || o >= kOscillators || !OscSettings[static_cast<size_t>(o)].Filters[n - 1].On) return;
  ForEachOsc(o, [n](TDSPPAMOsc& x) { x.UpdateFilterCutoff(n); });
}

// ---- matrix routing ---------------------------------------------------------------------------

void TPAMSynth2::UpdateRouting(int32_t matrix, int32_t carrier) {
  if (carrier < 0 || carrier >= kOscillators) return;
  TPAMOscSettings& s = OscSettings[static_cast<size_t>(carrier)];
  // One routing word per modulator serves the three matrices: a modulator
  // any of them routes is read over the whole slice.
  const int16_t word = static_cast<int16_t>(std::max(Context ? Context->SamplesPerMs - 1 : 43, 0));
  std::array<bool, 3> any{};
  for (size_t m = 0; m < 8; ++m) {
    const bool fm = std::fabs(s.FMAmount[m]) > 0.004, rm = std::fabs(s.RMAmount[m]) > 0.004;
    const bool sy = std::fabs(s.SyncAmount[m]) > 0.004;
    any[0] = any[0] || fm;
    any[1] = any[1] || rm;
    any[2] = any[2] || sy;
    s.LastSample[m] = fm || rm || sy ? word : 0;
  }
  s.FMActive = Play.FMEnabled && any[0];
  s.RMActive = Play.RMEnabled && any[1];
  s.SyncActive = Play.SynchEnabled && any[2];
  (void)matrix;
  MarkOscSourcesAndChainChanged(carrier);
}

void TPAMSynth2::UpdateFMRouting(int32_t carrier) { UpdateRouting(0, carrier); }
void TPAMSynth2::UpdateRMRouting(int32_t carrier) { UpdateRouting(1, carrier); }
void TPAMSynth2::UpdateSynchRouting(int32_t carrier) { UpdateRouting(2, carrier); }

void TPAMSynth2::UpdateAllFMRouting() {
  for (int32_t c = 0; c < kOscillators; ++c) UpdateRouting(0, c);
}
void TPAMSynth2::UpdateAllRMRouting() {
  for (int32_t c = 0; c < kOscillators; ++c) UpdateRouting(1, c);
}
void TPAMSynth2::UpdateAllSynchRouting() {
  for (int32_t c = 0; c < kOscillators; ++c) UpdateRouting(2, c);
}
