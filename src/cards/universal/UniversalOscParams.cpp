// The universal card's oscillator parameters: the common settings of each
// oscillator's block, its tuning, detune, order and glide, and the active
// oscillator count.
#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/universal/UniversalSynth.h"
#include "dsp/oscillators/DSPOscillator.h"

using namespace universal;

namespace {
constexpr int32_t kOrderLocal = 390, kOrderSlots = 12;
// Detune n is off at its coarse value's lowest setting.
constexpr int32_t kDetuneOff = -37;
}  // namespace

// ---- active count and glide -------------------------------------------------------------------

void TPAMSynth::UpdateActiveOscCount() {
  int32_t count = 0;
  for (int32_t o = 0; o < kOscillators; ++o)
    if (OscSettings[static_cast<size_t>(o)].Enabled) count = o + 1;
  for (auto& s : OscSettings) s.OscCount = count;
}

void TPAMSynth::UpdatePortamento() {
  TSynthCardXSPSynth::UpdatePortamento();
  UpdateOscGlide();
}

void TPAMSynth::UpdateOscGlide() {
  for (size_t o = 0; o < OscPlay.size(); ++o) {
    TOscPlay& c = OscPlay[o];
    const double factor = OscParams[o].GlideFactor;
    if (factor != 1.0) {
      c.GlideTime = factor * GlideTime;
      c.GlideStep = c.GlideTime != 0.0 ? 1.0 / c.GlideTime : 0.0;
    } else {
      c.GlideTime = GlideTime;
      c.GlideStep = GlideStep;
    }
  }
}

// ---- tuning ------------------------------------------------------------------------------------

void TPAMSynth::ApplyOscTuning(int32_t tune, int32_t fine, int32_t o, int32_t diatonic) {
  TOscParams& c = OscParams[static_cast<size_t>(o)];
  c.Tune = GetParamInt(tune);
  c.Fine = GetParamInt(fine) * 0.01;
  c.Diatonic = GetParamInt(diatonic) > 0;
  ForEachPAMVoice([&](TDSPPAMVoice3& voice) {
    TDSPDiatonicTune1& t = *voice.Tuners[static_cast<size_t>(o)];
    t.SetSteps(c.Tune);
    t.SetFineTune(c.Fine);
    t.SetKey(0);  // the card keeps no key of its own: C major
    t.SetDiatonic(c.Diatonic ? 1.0 : 0.0);
    t.ProcessSample();  // its input is the voice's current note
  });
}

// ---- common settings ---------------------------------------------------------------------------

void universal::StoreFilterField(TPAMFilterSettings& f, int32_t field, int32_t v) {
  switch (field) {
    case 0: f.On = v > 0; break;
    case 1: f.Type = v; break;
    case 2: f.Cutoff = v; break;
    case 3: f.Q = v * 0.001; break;
    case 4: f.Bandwidth = v * 0.001; break;
    case 5: f.Track1Src = static_cast<int16_t>(v); break;
    case 6: f.Track1Amt = FaderToGain(v * 0.001); break;
    case 7: f.Track2Src = static_cast<int16_t>(v); break;
    default: f.Track2Amt = FaderToGain(v * 0.001); break;
  }
}

void TPAMSynth::ApplyOscCommonParam(int32_t pos, int32_t o, int32_t index) {
  const int32_t local = 174 + pos, base = index - local;
  TPAMOscSettings& s = OscSettings[static_cast<size_t>(o)];
  TOscPlay& c = OscPlay[static_cast<size_t>(o)];
  TOscParams& x = OscParams[static_cast<size_t>(o)];
  const int32_t v = GetParamInt(index);
  const double fv = GetParamValue(index);
  const double milli = v * 0.001, gain = FaderToGain(milli);
  const auto sel = static_cast<int16_t>(v);
  const double spm = Context ? Context->SamplesPerMs : 44;
  const auto timeSamples = [&] { return RoundTimecentsToMs(static_cast<float>(fv)) * spm; };

  if (local >= 263 && local <= 298) {
    const int32_t n = (local - 263) / 9, field = (local - 263) % 9;
    StoreFilterField(s.Filters[n], field, v);
    if (field <= 1) MarkOscSourcesAndChainChanged(o);
    if (field == 0 || field == 2) RefreshOscFilter(o, local);
    return;
  }
  if (local >= 402 && local <= 410) {
    StoreFilterField(s.SourceFilter, local - 402, v);
    if (local <= 403) MarkOscSourcesAndChainChanged(o);
    return;
  }
  if (local >= 237 && local <= 260) {
    const int32_t b = (local - 237) / 2;
    if ((local - 237) % 2 == 0) {
      s.BandWeight[b] = gain;
    } else {
      const double top = EighthRate;
      const double f = std::clamp(milli * top, 10.0, std::max(top, 10.0));
      s.BandCoef[b] = f * AngularStep;
    }
    return;
  }
  if (local >= 417 && local <= 496) {
    TPAMHarmonicModifier& m = s.Modifiers[(local - 417) / 5];
    switch ((local - 417) % 5) {
      case 0: m.First = sel; break;
      case 1: m.Count = sel; break;
      case 2: m.Factor = gain; break;
      case 3: m.Source = v; break;
      default: m.Amount = gain; break;
    }
    MarkOscWaveOutdated(o);
    return;
  }
  if (local >= kOrderLocal && local < kOrderLocal + kOrderSlots) {
    SwapOrder(base + kOrderLocal, kOrderSlots, local - kOrderLocal, std::clamp(v, 0, kOrderSlots - 1));
    return;
  }
  switch (local) {
    case 174: c.Volume = FaderToGain(fv * 0.001); break;
    case 175: c.Pan = v / 127.0; break;
    case 176: {
      const uint8_t on = v > 0;
      if (on == s.Enabled) break;
      s.Enabled = on;
      if (!on) ForEachOsc(o, [](TDSPPAMOsc& osc) { osc.ClearOutput(); });
      UpdateActiveOscCount();
      MarkOscSourcesChanged(o);
      MarkOscChainChanged(o);
      MarkOscWaveRebuild(o);
      break;
    }
    case 180: case 181: case 182: c.PitchLfo[static_cast<size_t>(local - 180)] = gain; break;
    case 183: c.PitchEnv[0] = v * 0.3; break;
    case 184: c.PitchEnv[1] = v * 0.3; break;
    case 185: c.AttackStart = fv; break;
    case 186: c.AttackEnd = fv; break;
    case 187:
      c.AttackSamples = timeSamples();
      c.AttackStep = c.AttackSamples != 0.0 ? 1.0 / c.AttackSamples : 0.0;
      break;
    case 188: c.ReleaseEnd = fv; break;
    case 189:
      c.ReleaseSamples = timeSamples();
      c.ReleaseStep = c.ReleaseSamples != 0.0 ? 1.0 / c.ReleaseSamples : 0.0;
      break;
    case 190: case 191: case 192: c.AmpLfo[static_cast<size_t>(local - 190)] = gain; break;
    case 193: c.ScaleTune = v * 0.01; break;
    case 194: c.RootKey = fv; break;
    case 195: s.Phase = milli; break;
    case 196: c.StartDelay = static_cast<int32_t>(timeSamples()); break;
    case 197: case 198: case 199: case 200: {
      // Either parameter of a pair reads both.
      const int32_t pair = (local - 197) / 2;
      const int32_t fine = base + 197 + 2 * pair, coarse = fine + 1;
      s.DetuneOffset[pair] = GetParamInt(coarse) + GetParamInt(fine) * 0.001;
      const bool on1 = GetParamInt(base + 198) > kDetuneOff, on2 = GetParamInt(base + 200) > kDetuneOff;
      s.DetuneCount = on1 ? (on2 ? 2 : 1) : 0;
      MarkOscWaveOutdated(o);
      MarkOscSourcesChanged(o);
      MarkOscChainChanged(o);
      break;
    }
    // Amp, Pan, Pitch, each Track1 then Track2: source and amount.
    case 201: case 203: case 205: case 207: case 209: case 211:
      c.TrackSrc[static_cast<size_t>((local - 201) / 2)] = sel;
      break;
    case 202: case 204: case 206: case 208: case 210: case 212:
      c.TrackAmt[static_cast<size_t>((local - 202) / 2)] = gain;
      break;
    case 213: c.ESpeed = v * 0.01; break;
    case 214: c.ESpeedMode = sel; break;
    case 215: s.PitchShiftMode = sel; MarkOscSourcesAndChainChanged(o); break;
    case 216: s.PitchShiftCoarse = v; break;
    case 217: s.PitchShiftFine = milli; break;
    case 218: s.PitchShiftFreq = milli; break;
    case 219: s.AudioInIndex = sel; break;
    case 220: s.AudioInMode = sel; MarkOscWaveOutdated(o); break;
    case 221: s.AudioInChannel = sel; break;
    case 222: s.AudioInCoarse = v; break;
    case 223: s.AudioInFine = milli; break;
    case 224: s.AudioInFrqTrack = milli; break;
    case 225: s.AudioInShiftFrq = milli; break;
    case 226: s.RMMode = sel; MarkOscSourcesAndChainChanged(o); break;
    case 227: s.RMFunc = sel; MarkOscSourcesAndChainChanged(o); break;
    case 228: x.RMConvMode = sel; MarkOscSourcesAndChainChanged(o); break;
    case 229: s.ConvInLen = static_cast<float>(milli); break;
    case 230: s.ConvIRLen = static_cast<float>(milli); break;
    case 231: s.VocodeMode = sel; MarkOscSourcesAndChainChanged(o); break;
    case 232: s.VocodeModSmooth = 1.0 - milli; break;
    case 233: s.VocodeModBoost = milli; break;
    case 234: s.VocodeCarrBoost = milli; break;
    case 235: s.VocodeAmp = gain; break;
    case 236: s.VocodeBands = sel; break;
    case 261: s.Func1 = sel; MarkOscChainChanged(o); break;
    case 262: s.Func2 = sel; MarkOscChainChanged(o); break;
    case 299: s.FFTEnabled = v > 0; s.FFT.Enabled = s.FFTEnabled; MarkOscSourcesAndChainChanged(o); break;
    case 300: s.FFT.Mode = v; break;
    case 301:
      s.FFT.FrameSize = std::min(1 << std::clamp(v, 4, 12), TOverlapFft::kMaxFrame);
      InvalidateOscFFT(o);
      break;
    case 302: s.FFT.Overlap = milli; InvalidateOscFFT(o); break;
    case 303: s.FFT.Position = milli; break;
    case 304: s.FFT.PositionOffset = v * 0.0001; break;
    case 305: case 306: s.FFT.Width = GetParamInt(base + 305) * 0.001 + GetParamInt(base + 306) * 0.0001; break;
    case 307: s.FFT.LowEdge = milli; break;
    case 308: s.FFT.HighEdge = milli; break;
    case 309: case 310: case 311: case 312: case 313: s.FFT.BandLevels[local - 309] = gain; break;
    case 314: s.FFTCutoffSrc = sel; break;
    case 315: s.FFTCutoffAmt = gain; break;
    case 316: s.FFTBandwidthSrc = sel; break;
    case 317: s.FFTBandwidthAmt = gain; break;
    case 318: s.FFT.Depth = milli; break;
    case 319: s.DistMode = v > 0; MarkOscChainChanged(o); break;
    case 320: s.DistType = sel; MarkOscChainChanged(o); break;
    case 321: s.DistGain = fv * 0.001; break;
    case 322: s.DistGainFine = fv * 0.0001; break;
    case 323: s.DistInpVol = fv * 0.001; break;
    case 324: case 325: case 326:
      TDSPPAMOsc::InitSmoother(s.DistClip, FaderToGain(GetParamInt(base + 324) * 0.001),
                               GetParamInt(base + 325) * 0.001, GetParamInt(base + 326) * 0.001);
      break;
    case 327: s.DistClipMode = sel; MarkOscChainChanged(o); break;
    case 328: s.DistDryWet = fv * 0.001; break;
    case 329: case 331: case 333: s.DistTrackSrc[(local - 329) / 2] = sel; break;
    case 330: case 332: case 334: s.DistTrackAmt[(local - 330) / 2] = gain; break;
    case 335: s.DynPW = fv * 0.001; MarkOscWaveRebuild(o); break;
    case 336: s.DynCurve = fv * 0.001; MarkOscWaveRebuild(o); break;
    case 337: s.DynSkew = fv * 0.001; MarkOscWaveRebuild(o); break;
    case 338: s.DynPhase = fv * 0.001; MarkOscWaveRebuild(o); break;
    case 339: s.DynSpeed = fv * 0.001; MarkOscWaveRebuild(o); break;
    case 340: s.DynFine = fv * 0.0001; MarkOscWaveRebuild(o); break;
    case 341: s.DynLen = sel; MarkOscWaveRebuild(o); MarkOscChainChanged(o); break;
    case 342: s.DynPWSrc = sel; break;
    case 343: s.DynPWAmt = gain; break;
    case 344: s.DynCurveSrc = sel; break;
    case 345: s.DynCurveAmt = gain; break;
    case 346: s.DynSkewSrc = sel; break;
    case 347: s.DynSkewAmt = gain; break;
    case 348: s.DynSpeedSrc = sel; break;
    case 349: s.DynSpeedAmt = gain; break;
    case 350: s.DynLenSrc = sel; break;
    case 351: s.DynLenAmt = gain; break;
    case 352: s.DynPhaseSrc = sel; break;
    case 353: s.DynPhaseAmt = gain; break;
    case 354: case 355: case 356: {
      // Any of the three reads all three.
      const double fx = FaderToGain(GetParamInt(base + 354) * 0.001) * 0.5;
      const double dry = FaderToGain(GetParamInt(base + 355) * 0.001) * 0.5;
      const double mix = GetParamInt(base + 356) * 0.001;
      c.FxLevel = mix * fx;
      c.DryLevel = (1.0 - mix) * dry;
      break;
    }
    case 357: c.Out = gain; break;
    case 358: {
      s.Source = sel;
      AudioInSource = std::any_of(OscSettings.begin(), OscSettings.end(),
                                         [](const TPAMOscSettings& r) { return r.Source == kPAMAudioIn; });
      MarkOscWaveOutdated(o);
      MarkOscSourcesChanged(o);
      MarkOscChainChanged(o);
      SetOscBankSource(o);
      MarkOscWaveRebuild(o);
      break;
    }
    case 359:
      s.XWave = sel;
      ForEachOsc(o, [&](TDSPPAMOsc& osc) {
        if (osc.XFree) osc.XFree->SetWave(v);
      });
      MarkOscWaveRebuild(o);
      MarkOscChainChanged(o);
      break;
    case 360: s.Mirror = milli; MarkOscWaveRebuild(o); break;
    case 361: s.ResetNewNote = v > 0; MarkOscWaveRebuild(o); break;
    case 362: s.SmoothFactor = sel; MarkOscWaveRebuild(o); break;
    case 363: s.UseShape = v > 0; MarkOscWaveRebuild(o); break;
    case 364: s.Normalize = v > 0; MarkOscWaveRebuild(o); break;
    case 365: s.Bank = sel; SetOscBankSource(o); break;
    case 366: s.Patch = sel; SetOscBankSource(o); break;
    case 367: s.UsePatchEnv = v > 0; SetOscBankSource(o); break;
    case 368: s.Quality = sel; SetOscBankSource(o); break;
    case 369: s.SamplerChannel = sel; SetOscBankSource(o); MarkOscWaveOutdated(o); break;
    case 370: s.ZIVSpeed = milli; break;
    case 371: s.ZIVSpeedFine = v * 0.0001; break;
    case 372: s.ZIVReadSpeed = milli; break;
    case 373: s.ZIVReadSpeedFine = v * 0.0001; break;
    case 374: s.ZIVWaveLen = v; break;
    case 375: s.ZIVPitch = v * 0.01; break;
    case 376: s.ZIVPitchFine = milli; break;
    case 377: s.ZIVInterp = sel; break;
    case 378: s.ZIVSpeedSrc = sel; break;
    case 379: s.ZIVSpeedAmt = gain; break;
    case 380: s.ZIVReadSrc = sel; break;
    case 381: s.ZIVReadAmt = gain; break;
    case 382: s.ZIVLenSrc = sel; break;
    case 383: s.ZIVLenAmt = gain; break;
    case 384: s.ZIVPitchSrc = sel; break;
    case 385: s.ZIVPitchAmt = gain; break;
    case 386: s.KeyMin = static_cast<uint8_t>(v); break;
    case 387: s.KeyMax = static_cast<uint8_t>(v); break;
    case 388: s.VelMin = static_cast<uint8_t>(v); break;
    case 389: s.VelMax = static_cast<uint8_t>(v); break;
    case 411:
      s.HarmonicsMode = sel;
      MarkOscWaveRebuild(o);
      MarkOscSourcesChanged(o);
      MarkOscChainChanged(o);
      break;
    case 412: case 413: case 414: case 415: case 416:
      switch (local) {
        case 412: s.HarmonicsUseLen = sel; break;
        case 413: s.HarmonicsWaveLen = sel; break;
        case 414: s.HarmonicsAmpLog = sel; break;
        case 415: s.HarmonicsTrackMode = sel; break;
        default: s.HarmonicsNormalize = static_cast<uint8_t>(sel); break;
      }
      MarkOscWaveOutdated(o);
      MarkOscChainChanged(o);
      break;
    case 497:
      x.GlideFactor = v * 0.01;
      // Only the oscillators' share: the layer's portamento update would put
      // the controller glide in place of the card's "Glide".
      UpdateOscGlide();
      break;
    case 498: s.NNMode = static_cast<uint8_t>(v); break;
    case 499: c.VModX = v * 0.01; break;
    default: break;  // 500..506 reserved
  }
}
