// The universal card's oscillator records, its voices and their start.
#include <algorithm>
#include <cmath>

#include "cards/universal/UniversalSynth.h"

#include "base/NumberHelpers.h"

using namespace universal;

void TPAMSynth::InitOscRecords() {
  for (int32_t n = 0; n < kOscCount; ++n) {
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

std::unique_ptr<TQARNVoice> TPAMSynth::CreateVoice(int16_t) {
  auto v = std::make_unique<TDSPPAMVoice3>();
  v->SetFilterOption(FilterOption);
  v->SetSamplerEngine(Engine);
  PrepareVoice(*v);
  return v;
}

double TPAMSynth::SourceValue(TDSPPAMVoice3& v, int32_t source) const {
  if (source <= 0) return 0.0;
  if (source <= 3) return TrackSourceNoteValue(source, v.Note, std::clamp(RoundToInt(v.Velocity * 127.0), 1, 127));
  switch (source) {
    case 4: case 5: case 6: return Mod.L[static_cast<size_t>(source - 4)];
    case 7: return v.Env1.Output;
    case 8: return v.Env2.Output;
    case 9: return CcValue(1) / 127.0;
    case 10: return CcValue(2) / 127.0;
    case 12: return BendValue;
    default: return 0.0;
  }
}

// ---- voice start ------------------------------------------------------------------------------

void TPAMSynth::StartVoice(TVoiceNoteStart& note) {
  const double key = note.Key, vel = note.Velocity;
  // The card's continue factor takes the place of the base's.
  note.ContinueFactor = static_cast<float>((1.0 + (vel - 64) * MpeContinue[2] * 0.015625) *
                                           (1.0 + MpeContinue[4] * CcValue(1) / 127.0) *
                                           (1.0 + (key - 60) / 60.0 * MpeContinue[3]));
  TSynthCardXSPSynth::StartVoice(note);
  if (TDSPPAMVoice3::KeepsState(note.StartCase)) return;
  // Only the starting voice's powered drawn envelopes start over: the notes
  // already held keep their place in theirs.
  auto* v = dynamic_cast<TDSPPAMVoice3*>(note.TargetVoice);
  if (!v) return;
  const int32_t active = std::clamp(OscSettings[0].OscCount, 0, kOscCount);
  for (int32_t i = 0; i < active; ++i) {
    TDSPPAMOsc& o = *v->Osc[static_cast<size_t>(i)];
    for (int32_t j = 0; j < 19; ++j)
      if (OscEnv[static_cast<size_t>(i)][static_cast<size_t>(j)].Power && o.Envelopes[static_cast<size_t>(j)])
        MPEnvResetPlayer(o.Envelopes[static_cast<size_t>(j)], &o.Players[static_cast<size_t>(j)]);
  }
}

