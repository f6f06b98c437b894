// The universal card's life-cycle hooks (rate, play state, resume, the
// per-buffer process) and the voice-effect chain: distortion, FFT filter,
// the Flt3 and Flt4 filter pairs and the pitch shifter in the order of their
// order parameters.
#include <algorithm>
#include <cmath>

#include "base/RealTime.h"
#include "cards/universal/UniversalSynth.h"
#include "dsp/DSPPitchBend.h"
#include "dsp/MultiModeFilter.h"
#include "engine/AudioLock.h"

using namespace universal;

// ---- hooks -----------------------------------------------------------------------------------------

void TPAMSynth::SetRateContext(TDSPRateContext* given) {
  TSynthCardXSPSynth::SetRateContext(given);
  const double rate = Context && Context->SampleRate > 0 ? Context->SampleRate : 44100.0;
  const double AngularStep = 6.28319 / rate, EighthRate = rate * 0.125;
  // The dry send buses: made aside, swapped in under the lock.
  std::vector<double> l(static_cast<size_t>(Context ? Context->PaddedBlock : 0)), r(l.size());
  {
    TAudioLockGuard lock;
    DryBusL_.swap(l);
    DryBusR_.swap(r);
  }
  if (!Initialised()) return;
  CardControl.AngularStep = AngularStep;
  CardControl.EighthRate = EighthRate;
  // Every value cooked from the rate (routing words, string and pipe tuning,
  // pitch attack and release and delay samples, vocoder bands) again.
  RefreshAllParams();
  UpdateAllFMRouting();
  UpdateAllRMRouting();
  UpdateAllSynchRouting();
}

void TPAMSynth::PlayStateChanged() {
  TSynthCardXSPSynth::PlayStateChanged();
  if (!Initialised()) return;
  for (int32_t n = 0; n < kOscCount; ++n) CtrlChanged(kOscBlockFirst + 5 + kOscBlockSize * n);
}

void TPAMSynth::Resume(bool flag) {
  TSynthCardXSPSynth::Resume(flag);
  if (Suspended()) return;
  for (int32_t o = 0; o < kOscCount; ++o) {
    MarkOscChainChanged(o);
    InvalidateOscFFT(o);
    MarkOscWaveOutdated(o);
    MarkOscSourcesAndChainChanged(o);
    SetOscBankSource(o);
    MarkOscSourcesChanged(o);
    MarkOscPipeRetune(o);
    MarkOscWaveRebuild(o);
  }
  BuildVoiceEffectChain();
}

bool TPAMSynth::Process() {
  // The input ports are gathered only when an oscillator plays them; the
  // card's own sounding state stays as it was.
  if (Initialised() && CardControl.Source10) {
    const bool sounding = Sounding;
    GatherInputs();
    Sounding = sounding;
  }
  return TSynthCardXSPSynth::Process();
}

// ---- voice-effect chain ------------------------------------------------------------------------

void TPAMSynth::BuildVoiceEffectChain() {
  if (Suspended()) return;
  std::array<int32_t, kFxStages> places{-1, -1, -1, -1, -1};
  const auto put = [&](int32_t effect) {
    const int32_t at = VoiceFx.Order[static_cast<size_t>(effect)];
    if (at >= 0 && at < kFxStages) places[static_cast<size_t>(at)] = effect;
  };
  if (VoiceFx.DistMode) put(kFxDist);
  if (VoiceFx.FFT[0].Enabled || VoiceFx.FFT[1].Enabled) put(kFxFFT);
  if (VoiceFx.Filters[0].Left.On || VoiceFx.Filters[0].Right.On) put(kFxFlt3);
  if (VoiceFx.Filters[1].Left.On || VoiceFx.Filters[1].Right.On) put(kFxFlt4);
  if (VoiceFx.PitchShiftMode > 0 || VoiceFx.PitchShiftModeR > 0) put(kFxPitchShift);
  TAudioLockGuard lock;
  ChainPlaces = places;
  ChainActive = std::any_of(places.begin(), places.end(), [](int32_t p) { return p >= 0; });
}

double TPAMSynth::DistortSample(int32_t type, double x, double g, double w, double f) {
  switch (type) {
    case 1: {
      const double t = std::pow(2.0, -8.0 * g * g), v = f * x;
      const double z = std::fabs(v) <= t ? v / t : (v >= 0 ? 1.0 : -1.0);
      return x + w * (z - x);
    }
    case 2: {
      const double a = 32.0 * g * g * g + 0.0001;
      const double s = a < 1.57 ? std::sin(a) : 1.0;
      const double z = s != 0.0 ? std::sin(a * f * x) / s : 0.0;
      return x + w * (z - x);
    }
    case 3: {
      const double a = 32.0 * g * g + 0.0001;
      const double h = a < 1.0 ? std::sin(a) + 0.1 : 1.1;
      const double v = f * x;
      return x + w * (std::sin(v * (a + 0.1 - a * v)) / h - x);
    }
    case 4: {
      const double q = g * g + 0.000001;
      const double n = std::floor(f * x / q + 0.5);
      return x + w * (n * q - x);
    }
    default: return x + w * (g * x - x);
  }
}

namespace {
struct TBracket {
  explicit TBracket(TDSPCustomFilter* f) : F(f) {
    if (F) F->BeginUpdate();
  }
  ~TBracket() {
    if (F) F->EndUpdate();
  }
  TDSPCustomFilter* F;
};

void SetFilter(TDSPMultiFilter& f, double cutoff, double q, double bandwidth) {
  TDSPCustomFilter* c = f.GetFilter();
  if (!c) return;
  TBracket b(c);
  c->SetCutoff(cutoff);
  c->SetResonance(q);
  c->SetBandwidth(bandwidth);
}

void RunControl(TDSPControl& f, double* x, int32_t count) {
  for (int32_t j = 0; j < count; ++j) {
    f.Input = x[j];
    f.ProcessSample();
    x[j] = f.Output;
  }
}
}  // namespace

void TPAMSynth::RunVoiceEffects(TDSPPAMVoice3& v, double* left, double* right, int32_t count) {
  const TVoiceFx& fx = VoiceFx;
  for (int32_t effect : ChainPlaces) {
    switch (effect) {
      case kFxDist: {
        const double g = fx.DistGain + fx.DistGainFine + Track(v, fx.DistTrack) + ModAt(153);
        const double w = std::clamp(ModAt(160) + fx.DistDryWet, 0.0, 1.0);
        const double f = g + fx.DistInpVol == 0.0 ? 1.0 : std::pow(5.0, g + fx.DistInpVol);
        for (double* x : {left, right}) {
          for (int32_t j = 0; j < count; ++j) x[j] = DistortSample(fx.DistType, x[j], g, w, f);
          if (fx.DistClipMode == 1) TDSPPAMOsc::SoftClip(fx.DistClip, x, count);
          else if (fx.DistClipMode == 2) TDSPPAMOsc::HardClip(fx.DistClip, x, count);
        }
        break;
      }
      case kFxFFT: {
        // Each block reads the settings record it was pointed at; the
        // modulation goes into that record before the block runs.
        const auto feed = [&](int32_t side, int32_t block, double* x) {
          TFFTFilterSettings& g = VoiceFx.FFT[static_cast<size_t>(side)];
          const size_t s = static_cast<size_t>(side);
          g.ParamMod[0] = ModAt(93 + side) + Track(v, fx.FFTCutoffTrack[s]);
          g.ParamMod[1] = ModAt(97 + side) + Track(v, fx.FFTBandwidthTrack[s]);
          g.ParamMod[3] = ModAt(101 + side);
          g.ParamMod[4] = ModAt(103 + side);
          g.ParamMod[2] = ModAt(123 + side);
          for (int32_t b = 0; b < 5; ++b) g.BandLevelMod[static_cast<size_t>(b)] = ModAt(105 + 5 * side + b);
          v.FFTFilters[static_cast<size_t>(block)]->AddSamples(x, count);
        };
        if (fx.FFTChannels == 1) {
          if (fx.FFT[0].Enabled) {
            feed(0, 0, left);
            v.FFTFilters[1]->AddSamples(right, count);
          }
        } else {
          if (fx.FFT[0].Enabled) feed(0, 0, left);
          if (fx.FFT[1].Enabled) feed(1, 1, right);
        }
        break;
      }
      case kFxFlt3: case kFxFlt4: {
        const bool third = effect == kFxFlt3;
        const TFilterPair& p = fx.Filters[third ? 0 : 1];
        const int32_t first = third ? 57 : 72, firstR = third ? 64 : 79;
        const double env = VoiceEnvValue(v, third ? 4 : 5);
        TDSPMultiFilter& fl = *v.OwnFilters[third ? 0 : 2];
        TDSPMultiFilter& fr = *v.OwnFilters[third ? 1 : 3];
        const double c = (env + ModAt(first)) * 800.0 + p.Left.Cutoff + Track(v, p.Left.Track) * 800.0;
        const double q = ModAt(first + 1) + p.Left.Q, b = ModAt(first + 2) + p.Left.B;
        SetFilter(fl, c, q, b);
        RunControl(fl, left, count);
        if (p.ChannelMode == 0) {
          const double cr = (env + ModAt(firstR)) * 800.0 + p.Right.Cutoff + Track(v, p.Right.Track) * 800.0;
          SetFilter(fr, cr, ModAt(firstR + 1) + p.Right.Q, ModAt(firstR + 2) + p.Right.B);
        } else {
          SetFilter(fr, c, q, b);
        }
        RunControl(fr, right, count);
        break;
      }
      case kFxPitchShift: {
        TDSPPitchBend1& sl = *v.Shifters[0];
        TDSPPitchBend1& sr = *v.Shifters[1];
        sl.SetBend(fx.CoarseScale * ModAt(127) + fx.PitchShiftCoarse[0] + fx.PitchShiftFine[0],
                   ModAt(129) + fx.PitchShiftFrq[0]);
        // The right side always scales the coarse modulation by 12.
        if (fx.PitchShiftChnMode == 1)
          sr.SetBend(12.0 * ModAt(127) + fx.PitchShiftCoarse[0] + fx.PitchShiftFine[0], ModAt(129) + fx.PitchShiftFrq[0]);
        else
          sr.SetBend(12.0 * ModAt(131) + fx.PitchShiftCoarse[1] + fx.PitchShiftFine[1], ModAt(133) + fx.PitchShiftFrq[1]);
        RunControl(sl, left, count);
        RunControl(sr, right, count);
        break;
      }
      default: break;
    }
  }
}
