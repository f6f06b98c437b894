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

void TPAMSynth2::SetRateContext(TDSPRateContext* given) {
  // The base call comes first because the lines below read Context, not the argument.
  TSynthCardXSPSynth::SetRateContext(given);
  // A missing context or a rate of zero or less falls back to 44100, which keeps the division
  // below defined.
  const double rate = Context && Context->SampleRate > 0 ? Context->SampleRate : 44100.0;
  // The phase advance in radians per sample for one hertz, about 0.0001425 at 44100.
  AngularStep = 6.28319 / rate;
  EighthRate = rate * 0.125;
  // The dry send buses: made aside, swapped in under the lock.
  std::vector<double> l(static_cast<size_t>(Context ? Context->PaddedBlock : 0)), r(l.size());
  {
    // After the swap l and r hold the old buses. They are declared outside this scope, so that
    // memory is freed only once the lock is released.
    TAudioLockGuard lock;
    DryBusL_.swap(l);
    DryBusR_.swap(r);
  }
  // The rate values and buses above are set even before initialisation; only the parameter refresh
  // waits for it.
  if (!Initialised()) return;
  // Every value cooked from the rate (routing words, string and pipe tuning,
  // pitch attack and release and delay samples, vocoder bands) again.
  RefreshAllParams();
  UpdateAllFMRouting();
  UpdateAllRMRouting();
  UpdateAllSynchRouting();
}

void TPAMSynth2::PlayStateChanged() {
  TSynthCardXSPSynth::PlayStateChanged();
  if (!Initialised()) return;
  // Reports a change of the control at offset 5 in each oscillator's block, the blocks lying
  // kOscBlockSize apart.
  for (int32_t n = 0; n < kOscillators; ++n) CtrlChanged(kOscBlockFirst + 5 + kOscBlockSize * n);
}

void TPAMSynth2::Resume(bool flag) {
  TSynthCardXSPSynth::Resume(flag);
  // Tested after the base call, so the state it leaves decides. BuildVoiceEffectChain makes the
  // same test and would leave the chain as it was.
  if (Suspended()) return;
  for (int32_t o = 0; o < kOscillators; ++o) {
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

bool TPAMSynth2::Process() {
  ZARVO_REALTIME_SCOPE();
  // The input ports are gathered only when an oscillator plays them; the
  // card's own sounding state stays as it was.
  if (Initialised() && AudioInSource) {
    const bool sounding = Sounding;
    GatherInputs();
    Sounding = sounding;
  }
  return TSynthCardXSPSynth::Process();
}

// ---- voice-effect chain ------------------------------------------------------------------------

void TPAMSynth2::BuildVoiceEffectChain() {
  if (Suspended()) return;
  // -1 marks an empty place, which RunVoiceEffects skips through its default case.
  std::array<int32_t, kVoiceEffects> places{-1, -1, -1, -1, -1};
  const auto put = [&](int32_t effect) {
    // An order outside the range leaves the effect out of the chain. If two active effects share
    // an order, the later put wins: distortion and shifter both at 2 leave only the shifter.
    const int32_t at = Fx.Order[static_cast<size_t>(effect)];
    if (at >= 0 && at < kVoiceEffects) places[static_cast<size_t>(at)] = effect;
  };
  if (Fx.DistOn) put(kFxDist);
  if (Fx.FFTOn[0] || Fx.FFTOn[1]) put(kFxFFT);
  if (Fx.Flt3.On || Fx.Flt3.ROn) put(kFxFlt3);
  if (Fx.Flt4.On || Fx.Flt4.ROn) put(kFxFlt4);
  if (Fx.ShiftMode > 0 || Fx.ShiftModeR > 0) put(kFxShift);
  // The places are worked out before the lock, so it covers just the two assignments that must
  // change together.
  TAudioLockGuard lock;
  ChainPlaces = places;
  ChainActive = std::any_of(places.begin(), places.end(), [](int32_t p) { return p >= 0; });
}

// Each numbered type shapes f * x into a wet value and blends it as x + w * (wet - x), so w = 0
// returns x and w = 1 the wet value alone.
double universal::DistortSample(int32_t type, double x, double g, double w, double f) {
  switch (type) {
    case 1: {
      // The clipping threshold falls as g grows: 1 at g = 0, 0.25 at g = 0.5, 1/256 at g = 1.
      // Below it the signal is scaled up to reach 1 exactly at the threshold.
      const double t = std::pow(2.0, -8.0 * g * g), v = f * x;
      const double z = std::fabs(v) <= t ? v / t : (v >= 0 ? 1.0 : -1.0);
      return x + w * (z - x);
    }
    case 2: {
      // Below a quarter turn the sine is divided by its value at a, so f * x = 1 still gives 1.
      // Beyond that the sine already reaches 1 and needs no scaling.
      const double a = 32.0 * g * g * g + 0.0001;
      const double s = a < 1.57 ? std::sin(a) : 1.0;
      const double z = s != 0.0 ? std::sin(a * f * x) / s : 0.0;
      return x + w * (z - x);
    }
    case 3: {
      // The squared term makes the curve lopsided: at g = 0.5 an input v of 1 gives a sine
      // argument of 0.1, while -1 gives about -16.1. Since a is at least 0.0001, h stays above
      // 0.1.
      const double a = 32.0 * g * g + 0.0001;
      const double h = a < 1.0 ? std::sin(a) + 0.1 : 1.1;
      const double v = f * x;
      return x + w * (std::sin(v * (a + 0.1 - a * v)) / h - x);
    }
    case 4: {
      // Rounds to the nearest multiple of q; the small constant keeps q above zero. With g = 0.5
      // and f = 1, an x of 0.3 becomes about 0.25.
      const double q = g * g + 0.000001;
      const double n = std::floor(f * x / q + 0.5);
      return x + w * (n * q - x);
    }
    default: return x + w * (g * x - x);
  }
}

namespace {
// Ties EndUpdate to the end of the scope. The pointer is not owned, and a copied bracket would
// call EndUpdate twice.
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

// Works in place, so the next effect in the chain reads this one's output.
void RunControl(TDSPControl& f, double* x, int32_t count) {
  for (int32_t j = 0; j < count; ++j) {
    f.Input = x[j];
    f.ProcessSample();
    x[j] = f.Output;
  }
}
}  // namespace

// Modulation is read once per call and held for all count samples.
void TPAMSynth2::RunVoiceEffects(TDSPPAMVoice3& v, double* left, double* right, int32_t count) {
  for (int32_t effect : ChainPlaces) {
    switch (effect) {
      case kFxDist: {
        double g = Fx.DistGain + Fx.DistGainFine + ModAt(153);
        if (Fx.DistTrackSrc > 0) g += SourceValue(v, Fx.DistTrackSrc) * Fx.DistTrackAmt;
        const double w = std::clamp(ModAt(160) + Fx.DistDryWet, 0.0, 1.0);
        // Each whole unit of the sum multiplies the drive by 5, so 0.5 gives about 2.24.
        const double f = g + Fx.DistInpVol == 0.0 ? 1.0 : std::pow(5.0, g + Fx.DistInpVol);
        for (double* x : {left, right}) {
          for (int32_t j = 0; j < count; ++j) x[j] = DistortSample(Fx.DistType, x[j], g, w, f);
          // Clipping follows the blend, so it limits the dry part as well.
          if (Fx.DistClipMode == 1) TDSPPAMOsc::SoftClip(Fx.DistClip, x, count);
          else if (Fx.DistClipMode == 2) TDSPPAMOsc::HardClip(Fx.DistClip, x, count);
        }
        break;
      }
      case kFxFFT: {
        // The modulation is written into Fx.FFT, which belongs to the card and not the voice, so
        // it must be set anew for this voice before AddSamples.
        const auto feed = [&](int32_t side, TSpectralFilter& block, double* x) {
          TFFTFilterSettings& g = Fx.FFT[static_cast<size_t>(side)];
          if (!g.Enabled) return;
          const size_t s = static_cast<size_t>(side);
          g.ParamMod[0] = ModAt(93 + side) + (Fx.FFTCutSrc[s] > 0 ? SourceValue(v, Fx.FFTCutSrc[s]) * Fx.FFTCutAmt[s] : 0.0);
          g.ParamMod[1] = ModAt(97 + side) + (Fx.FFTBwSrc[s] > 0 ? SourceValue(v, Fx.FFTBwSrc[s]) * Fx.FFTBwAmt[s] : 0.0);
          g.ParamMod[3] = ModAt(101 + side);
          g.ParamMod[4] = ModAt(103 + side);
          g.ParamMod[2] = ModAt(123 + side);
          for (int32_t b = 0; b < 5; ++b) g.BandLevelMod[static_cast<size_t>(b)] = ModAt(105 + 5 * side + b);
          block.AddSamples(x, count);
        };
        if (Fx.FFTChannels == 1) {
          if (Fx.FFT[0].Enabled) {
            feed(0, *v.FFTFilters[0], left);
            v.FFTFilters[1]->AddSamples(right, count);
          }
        } else {
          feed(0, *v.FFTFilters[0], left);
          feed(1, *v.FFTFilters[1], right);
        }
        break;
      }
      case kFxFlt3: case kFxFlt4: {
        const bool third = effect == kFxFlt3;
        const TFilterPairFx& p = third ? Fx.Flt3 : Fx.Flt4;
        // Cutoff, resonance and bandwidth modulation sit in three consecutive slots: 57 to 59 and
        // 64 to 66 for Flt3, 72 to 74 and 79 to 81 for Flt4.
        const int32_t first = third ? 57 : 72, firstR = third ? 64 : 79;
        const double env = VoiceEnvValue(v, third ? 4 : 5);
        TDSPMultiFilter& fl = *v.OwnFilters[third ? 0 : 2];
        TDSPMultiFilter& fr = *v.OwnFilters[third ? 1 : 3];
        // One unit of envelope or modulation moves the cutoff by 800, so 0.5 and 0.25 together add
        // 600 to p.C.
        double c = (env + ModAt(first)) * 800.0 + p.C;
        if (p.TrackSrc > 0) c += SourceValue(v, p.TrackSrc) * p.TrackAmt * 800.0;
        const double q = ModAt(first + 1) + p.Q, b = ModAt(first + 2) + p.B;
        SetFilter(fl, c, q, b);
        RunControl(fl, left, count);
        if (p.ChannelMode == 0) {
          double cr = (env + ModAt(firstR)) * 800.0 + p.RC;
          if (p.RTrackSrc > 0) cr += SourceValue(v, p.RTrackSrc) * p.RTrackAmt * 800.0;
          SetFilter(fr, cr, ModAt(firstR + 1) + p.RQ, ModAt(firstR + 2) + p.RB);
        } else {
          // The right side takes the left's values but still runs through its own filter object.
          SetFilter(fr, c, q, b);
        }
        RunControl(fr, right, count);
        break;
      }
      case kFxShift: {
        TDSPPitchBend1& sl = *v.Shifters[0];
        TDSPPitchBend1& sr = *v.Shifters[1];
        sl.SetBend(Fx.CoarseScale * ModAt(127) + Fx.ShiftCoarse[0] + Fx.ShiftFine[0], ModAt(129) + Fx.ShiftFrq[0]);
        // The right side always scales the coarse modulation by 12.
        if (Fx.ShiftChnMode == 1)
          sr.SetBend(12.0 * ModAt(127) + Fx.ShiftCoarse[0] + Fx.ShiftFine[0], ModAt(129) + Fx.ShiftFrq[0]);
        else
          sr.SetBend(12.0 * ModAt(131) + Fx.ShiftCoarse[1] + Fx.ShiftFine[1], ModAt(133) + Fx.ShiftFrq[1]);
        RunControl(sl, left, count);
        RunControl(sr, right, count);
        break;
      }
      default: break;
    }
  }
}
