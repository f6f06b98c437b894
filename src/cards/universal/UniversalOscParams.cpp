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
// Detune n is off at its coarse value's lowest setting.
constexpr int32_t kDetuneOff = -37;
}  // namespace

// ---- active count and glide -------------------------------------------------------------------

void TPAMSynth2::UpdateActiveOscCount() {
  // The count is the highest enabled oscillator's number, not how many are on: with only
  // oscillators 1 and 3 enabled it is 3, so a loop up to it still meets the disabled oscillator 2.
  // With none enabled it stays 0.
  int32_t count = 0;
  for (int32_t o = 0; o < kOscillators; ++o)
    if (OscSettings[static_cast<size_t>(o)].Enabled) count = o + 1;
  // Each oscillator's settings carry the same card-wide count, the disabled ones too.
  for (auto& s : OscSettings) s.OscCount = count;
}

// The inherited update has to run first: UpdateOscGlide derives each oscillator's share from
// GlideTime and GlideStep and would otherwise work from the old values.
void TPAMSynth2::UpdatePortamento() {
  TSynthCardXSPSynth::UpdatePortamento();
  UpdateOscGlide();
}

// Gives each oscillator its own glide from the card's GlideTime and its GlideFactor. It runs when
// either side changes: from UpdatePortamento and from the kGlideAmount field.
void TPAMSynth2::UpdateOscGlide() {
  for (size_t o = 0; o < OscPlay.size(); ++o) {
    TOscPlay& c = OscPlay[o];
    const double factor = OscParams[o].GlideFactor;
    // A factor of exactly 1 takes over the card's time and step unchanged. Any other factor needs
    // a new step, the reciprocal of the scaled time: factor 0.5 with a GlideTime of 400 gives 200
    // and a step of 0.005.
    if (factor != 1.0) {
      c.GlideTime = factor * GlideTime;
      // A factor or glide time of zero gives step 0 instead of a division by zero.
      c.GlideStep = c.GlideTime != 0.0 ? 1.0 / c.GlideTime : 0.0;
    } else {
      c.GlideTime = GlideTime;
      c.GlideStep = GlideStep;
    }
  }
}

// ---- tuning ------------------------------------------------------------------------------------

void TPAMSynth2::ApplyOscTuning(int32_t tune, int32_t fine, int32_t o, int32_t diatonic) {
  // tune, fine and diatonic are parameter indices, not values, while o is the oscillator counted
  // from 0. All three parameters are read again on each call, so a change to one of them can't
  // leave the others stale.
  TOscParams& c = OscParams[static_cast<size_t>(o)];
  c.Tune = GetParamInt(tune);
  // The fine parameter counts hundredths of a tune step: 25 becomes 0.25.
  c.Fine = GetParamInt(fine) * 0.01;
  c.Diatonic = GetParamInt(diatonic) > 0;
  // The values are kept in OscParams and also pushed into this oscillator's tuner in each voice,
  // so voices already sounding follow the change.
  ForEachPAMVoice([&](TDSPPAMVoice3& voice) {
    TDSPDiatonicTune1& t = *voice.Tuners[static_cast<size_t>(o)];
    t.SetSteps(c.Tune);
    t.SetFineTune(c.Fine);
    t.SetKey(0);  // the card keeps no key of its own: C major
    t.SetDiatonic(c.Diatonic ? 1.0 : 0.0);
    // Runs the tuner once after the setters, so its output reflects the new settings.
    t.ProcessSample();  // its input is the voice's current note
  });
}

// ---- common settings ---------------------------------------------------------------------------

void universal::StoreFilterField(TPAMFilterSettings& f, int32_t field, int32_t v) {
  // The numbers are the offsets of TFilterField. The default branch takes whatever is not 0 to 7,
  // so callers must pass an offset within the group; both callers here do, one through a remainder
  // and one through a range test.
  switch (field) {
    case 0: f.On = v > 0; break;
    case 1: f.Type = v; break;
    case 2: f.Cutoff = v; break;
    // Q and bandwidth are stored in thousandths: 707 becomes 0.707. The two tracking amounts are
    // scaled the same way and then go through the fader curve.
    case 3: f.Q = v * 0.001; break;
    case 4: f.Bandwidth = v * 0.001; break;
    case 5: f.Track1Src = static_cast<int16_t>(v); break;
    case 6: f.Track1Amt = FaderToGain(v * 0.001); break;
    case 7: f.Track2Src = static_cast<int16_t>(v); break;
    default: f.Track2Amt = FaderToGain(v * 0.001); break;
  }
}

// One parameter change with its value already converted to the scales the handlers use. S, C and X
// are references into the card's arrays, so a handler writes to the oscillator itself even though
// it receives the struct as const. The struct lives only for the one call.
struct TPAMSynth2::TOscFieldValue {
  // Field is the offset within the block as in universal::osc, and Osc counts from 0, unlike the 1
  // to 8 that OscBlockBase takes.
  int32_t Field, Osc, Base;  // Base: the block's first index
  int32_t V;
  // Fv is the parameter's own value, Milli the integer value over 1000, and Gain the fader curve
  // applied to Milli.
  double Fv, Milli, Gain;
  // The integer value cut to 16 bits, for selectors and other small numbers.
  int16_t Sel;
  TPAMOscSettings& S;
  TOscPlay& C;
  TOscParams& X;
};

// Offers the field to four handlers in turn and stops at the first that returns true. kTune,
// kFinetune and kTuneDiatonic match none of them, as ApplyOscTuning stores those. A new field
// needs a case in just one handler.
void TPAMSynth2::ApplyOscCommonParam(int32_t field, int32_t o, int32_t index) {
  const int32_t v = GetParamInt(index);
  const double milli = v * 0.001;
  const auto k = static_cast<size_t>(o);
  // Subtracting the offset from the parameter index gives the block's first index: for oscillator
  // 2's pan, 934 - 1 = 933. Handlers that read neighbouring parameters of the same block start
  // from it.
  const TOscFieldValue f{.Field = field, .Osc = o, .Base = index - field, .V = v, .Fv = GetParamValue(index),
                         .Milli = milli, .Gain = FaderToGain(milli), .Sel = static_cast<int16_t>(v),
                         .S = OscSettings[k], .C = OscPlay[k], .X = OscParams[k]};
  // The reserved fields take none.
  if (!ApplyOscRangeField(f) && !ApplyOscPlayField(f) && !ApplyOscProcessField(f)) ApplyOscWaveField(f);
}

// The fields that come in runs: the filters, vocoder bands, harmonic
// modifiers, the order slots, LFO depths and tracking pairs.
bool TPAMSynth2::ApplyOscRangeField(const TOscFieldValue& p) {
  // The names bind to the members of TOscFieldValue by position, so reordering or inserting a
  // member there means changing this line in all four handlers.
  const auto& [field, o, base, v, fv, milli, gain, sel, s, c, x] = p;
  // True for count offsets from first on; first + count itself is outside.
  const auto in = [&p](int32_t first, int32_t count) { return p.Field >= first && p.Field < first + count; };
  if (in(osc::kFilter1, 4 * osc::kFilterFields)) {
    // The quotient picks the filter and the remainder its field. The groups start at 89 with nine
    // fields each, so field 100 is 11 in: filter index 1, field 2, the second filter's cutoff.
    const int32_t n = (field - osc::kFilter1) / osc::kFilterFields, k = (field - osc::kFilter1) % osc::kFilterFields;
    StoreFilterField(s.Filters[n], k, v);
    // Covers the on switch and the type, which must stay the first two entries of TFilterField for
    // this comparison to hold.
    if (k <= osc::kFilterType) MarkOscSourcesAndChainChanged(o);
    // RefreshOscFilter gets the filter number counted from 1, while the Filters array counts from
    // 0.
    if (k == osc::kFilterOn || k == osc::kFilterCutoff) RefreshOscFilter(o, n + 1);
    return true;
  }
  if (in(osc::kSourceFilter, osc::kFilterFields)) {
    // Same field layout as the four filters, but a single group, and a cutoff change here calls no
    // refresh.
    const int32_t k = field - osc::kSourceFilter;
    StoreFilterField(s.SourceFilter, k, v);
    if (k <= osc::kFilterType) MarkOscSourcesAndChainChanged(o);
    return true;
  }
  if (in(osc::kVocodeBand1, osc::kTrackPairs * osc::kVocodeBandCount)) {
    const int32_t b = (field - osc::kVocodeBand1) / 2;
    // Even offsets hold a band's level and odd ones its frequency.
    if ((field - osc::kVocodeBand1) % 2 == 0) {
      s.BandWeight[b] = gain;
    } else {
      const double top = EighthRate;
      // The value is a fraction of EighthRate: 500 with a rate of 6000 gives 3000. The inner
      // maximum keeps the upper bound from dropping under 10, since std::clamp is undefined when
      // its bounds cross.
      const double f = std::clamp(milli * top, 10.0, std::max(top, 10.0));
      // EighthRate and AngularStep are baked into the stored coefficient, so a later change of
      // either does not reach it by itself.
      s.BandCoef[b] = f * AngularStep;
    }
    return true;
  }
  if (in(osc::kHarmonicMod1, osc::kHarmonicModFields * osc::kHarmonicModCount)) {
    // The modulators start at 243 with five fields each: field 250 is 7 in, so modifier index 1,
    // field 2, its Factor.
    TPAMHarmonicModifier& m = s.Modifiers[(field - osc::kHarmonicMod1) / osc::kHarmonicModFields];
    switch ((field - osc::kHarmonicMod1) % osc::kHarmonicModFields) {
      case osc::kHarmonicBase: m.First = sel; break;
      case osc::kHarmonicRange: m.Count = sel; break;
      case osc::kHarmonicAmp: m.Factor = gain; break;
      case osc::kHarmonicSrc: m.Source = v; break;
      default: m.Amount = gain; break;
    }
    MarkOscWaveOutdated(o);
    return true;
  }
  if (in(osc::kOrder1, osc::kOrderSlots)) {
    // Nothing is stored here; SwapOrder gets the first slot's parameter index, the slot changed
    // and the requested value, held to 0 to 11 so that it names an existing slot.
    SwapOrder(base + osc::kOrder1, osc::kOrderSlots, field - osc::kOrder1, std::clamp(v, 0, osc::kOrderSlots - 1));
    return true;
  }
  if (in(osc::kPitchLfo1, 3)) {
    c.PitchLfo[static_cast<size_t>(field - osc::kPitchLfo1)] = gain;
    return true;
  }
  if (in(osc::kAmpLfo1, 3)) {
    c.AmpLfo[static_cast<size_t>(field - osc::kAmpLfo1)] = gain;
    return true;
  }
  if (in(osc::kTrack1Src, 12)) {
    // Amp, Pan, Pitch, each Track1 then Track2: source and amount.
    const auto pair = static_cast<size_t>((field - osc::kTrack1Src) / 2);
    // Six pairs lie flat in one run: offset 7 is pair 3 and odd, so the amount of Pan's second
    // track.
    if ((field - osc::kTrack1Src) % 2 == 0) c.TrackSrc[pair] = sel;
    else c.TrackAmt[pair] = gain;
    return true;
  }
  if (in(osc::kFftBand1, 5)) {
    s.FFT.BandLevels[field - osc::kFftBand1] = gain;
    return true;
  }
  if (in(osc::kDistTrack1Src, 6)) {
    const int32_t pair = (field - osc::kDistTrack1Src) / 2;
    if ((field - osc::kDistTrack1Src) % 2 == 0) s.DistTrackSrc[pair] = sel;
    else s.DistTrackAmt[pair] = gain;
    return true;
  }
  return false;
}

// Level, pan, pitch envelope and tuning, sends, key and velocity ranges, glide.
bool TPAMSynth2::ApplyOscPlayField(const TOscFieldValue& p) {
  const auto& [field, o, base, v, fv, milli, gain, sel, s, c, x] = p;
  // Without a context, times are converted at 44 samples per millisecond.
  const double spm = Context ? Context->SamplesPerMs : 44;
  // Converts the parameter's time to samples, so the results stored below hold the sample rate
  // known at this moment. The explicit fv = fv copies the value, because before C++20 a lambda
  // can't capture a structured binding.
  const auto timeSamples = [&, fv = fv] { return RoundTimecentsToMs(static_cast<float>(fv)) * spm; };
  switch (field) {
    // Uses Fv rather than the ready Gain, which comes from the integer value and would lose any
    // fraction.
    case osc::kVolume: c.Volume = FaderToGain(fv * 0.001); break;
    case osc::kPan: c.Pan = v / 127.0; break;
    case osc::kEnabled: {
      const uint8_t on = v > 0;
      // Setting the same state again ends here, without clearing outputs or marking a rebuild.
      if (on == s.Enabled) break;
      // Must be stored before UpdateActiveOscCount, which scans the Enabled flags of all
      // oscillators.
      s.Enabled = on;
      if (!on) ForEachOsc(o, [](TDSPPAMOsc& osc) { osc.ClearOutput(); });
      UpdateActiveOscCount();
      MarkOscSourcesChanged(o);
      MarkOscChainChanged(o);
      MarkOscWaveRebuild(o);
      break;
    }
    case osc::kPitchEnv1: c.PitchEnv[0] = v * 0.3; break;
    case osc::kPitchEnv2: c.PitchEnv[1] = v * 0.3; break;
    case osc::kPitchAttackStart: c.AttackStart = fv; break;
    case osc::kPitchAttackEnd: c.AttackEnd = fv; break;
    case osc::kPitchAttackTime:
      c.AttackSamples = timeSamples();
      // The step is the share of the attack covered per sample: 200 samples give 0.005. A zero
      // time gives step 0.
      c.AttackStep = c.AttackSamples != 0.0 ? 1.0 / c.AttackSamples : 0.0;
      break;
    case osc::kPitchReleaseEnd: c.ReleaseEnd = fv; break;
    case osc::kPitchReleaseTime:
      c.ReleaseSamples = timeSamples();
      c.ReleaseStep = c.ReleaseSamples != 0.0 ? 1.0 / c.ReleaseSamples : 0.0;
      break;
    case osc::kScaleTune: c.ScaleTune = v * 0.01; break;
    case osc::kRootKey: c.RootKey = fv; break;
    case osc::kPhase: s.Phase = milli; break;
    case osc::kStartDelay: c.StartDelay = static_cast<int32_t>(timeSamples()); break;
    case osc::kDetune1Fine: case osc::kDetune1Coarse: case osc::kDetune2Fine: case osc::kDetune2Coarse: {
      // Either parameter of a pair reads both.
      const int32_t pair = (field - osc::kDetune1Fine) / 2;
      const int32_t fine = base + osc::kDetune1Fine + 2 * pair, coarse = fine + 1;
      // Coarse steps plus thousandths: coarse 7 with fine -50 gives 6.95. The offset is stored
      // even when the detune is off; DetuneCount tells how many are in use.
      s.DetuneOffset[pair] = GetParamInt(coarse) + GetParamInt(fine) * 0.001;
      const bool on1 = GetParamInt(base + osc::kDetune1Coarse) > kDetuneOff,
                 on2 = GetParamInt(base + osc::kDetune2Coarse) > kDetuneOff;
      // The count takes detunes in order, so detune 2 counts only when detune 1 is on as well: the
      // second alone gives 0.
      s.DetuneCount = on1 ? (on2 ? 2 : 1) : 0;
      MarkOscWaveOutdated(o);
      MarkOscSourcesChanged(o);
      MarkOscChainChanged(o);
      break;
    }
    case osc::kEnvelopeSpeed: c.ESpeed = v * 0.01; break;
    case osc::kEnvelopeSpeedMode: c.ESpeedMode = sel; break;
    case osc::kFxSend: case osc::kDrySend: case osc::kFxDryMix: {
      // Any of the three reads all three.
      const double fx = FaderToGain(GetParamInt(base + osc::kFxSend) * 0.001) * 0.5;
      const double dry = FaderToGain(GetParamInt(base + osc::kDrySend) * 0.001) * 0.5;
      const double mix = GetParamInt(base + osc::kFxDryMix) * 0.001;
      // The mix is a linear crossfade: at 250 the effect level is a quarter of fx and the dry
      // level three quarters of dry. Because both sides depend on it, one changed send can't be
      // applied alone.
      c.FxLevel = mix * fx;
      c.DryLevel = (1.0 - mix) * dry;
      break;
    }
    case osc::kOut: c.Out = gain; break;
    case osc::kKeyMin: s.KeyMin = static_cast<uint8_t>(v); break;
    case osc::kKeyMax: s.KeyMax = static_cast<uint8_t>(v); break;
    case osc::kVelMin: s.VelMin = static_cast<uint8_t>(v); break;
    case osc::kVelMax: s.VelMax = static_cast<uint8_t>(v); break;
    case osc::kGlideAmount:
      // An amount of 100 gives factor 1, for which UpdateOscGlide copies the card's glide. The
      // factor has to be stored before that call.
      x.GlideFactor = v * 0.01;
      // Only the oscillators' share: the layer's portamento update would put
      // the controller glide in place of the card's "Glide".
      UpdateOscGlide();
      break;
    case osc::kNewNoteMode: s.NNMode = static_cast<uint8_t>(v); break;
    case osc::kVModX: c.VModX = v * 0.01; break;
      default: return false;
  }
  return true;
}

// Pitch shift, audio input, ring modulation and convolution, vocoder, FFT, distortion.
bool TPAMSynth2::ApplyOscProcessField(const TOscFieldValue& p) {
  const auto& [field, o, base, v, fv, milli, gain, sel, s, c, x] = p;
  switch (field) {
    case osc::kPitchShiftMode: s.PitchShiftMode = sel; MarkOscSourcesAndChainChanged(o); break;
    case osc::kPitchShiftCoarse: s.PitchShiftCoarse = v; break;
    case osc::kPitchShiftFine: s.PitchShiftFine = milli; break;
    case osc::kPitchShiftFreq: s.PitchShiftFreq = milli; break;
    case osc::kAudioInIndex: s.AudioInIndex = sel; break;
    case osc::kAudioInMode: s.AudioInMode = sel; MarkOscWaveOutdated(o); break;
    case osc::kAudioInChannel: s.AudioInChannel = sel; break;
    case osc::kAudioInCoarse: s.AudioInCoarse = v; break;
    case osc::kAudioInFine: s.AudioInFine = milli; break;
    case osc::kAudioInFrqTrack: s.AudioInFrqTrack = milli; break;
    case osc::kAudioInShiftFrq: s.AudioInShiftFrq = milli; break;
    case osc::kRmMode: s.RMMode = sel; MarkOscSourcesAndChainChanged(o); break;
    case osc::kRmFunc: s.RMFunc = sel; MarkOscSourcesAndChainChanged(o); break;
    case osc::kRmConvMode: x.RMConvMode = sel; MarkOscSourcesAndChainChanged(o); break;
    case osc::kConvInLen: s.ConvInLen = static_cast<float>(milli); break;
    case osc::kConvIRLen: s.ConvIRLen = static_cast<float>(milli); break;
    case osc::kVocodeMode: s.VocodeMode = sel; MarkOscSourcesAndChainChanged(o); break;
    // Stored inverted: parameter 900 becomes a factor of about 0.1.
    case osc::kVocodeModSmooth: s.VocodeModSmooth = 1.0 - milli; break;
    case osc::kVocodeModBoost: s.VocodeModBoost = milli; break;
    case osc::kVocodeCarrBoost: s.VocodeCarrBoost = milli; break;
    case osc::kVocodeAmp: s.VocodeAmp = gain; break;
    case osc::kVocodeBands: s.VocodeBands = sel; break;
    case osc::kFunc1: s.Func1 = sel; MarkOscChainChanged(o); break;
    case osc::kFunc2: s.Func2 = sel; MarkOscChainChanged(o); break;
    case osc::kFftEnabled:
      // The flag is held twice, in the oscillator's settings and in the FFT's own, and both must
      // change together.
      s.FFTEnabled = v > 0;
      s.FFT.Enabled = s.FFTEnabled;
      MarkOscSourcesAndChainChanged(o);
      break;
    case osc::kFftMode: s.FFT.Mode = v; break;
    case osc::kFftFrameSize:
      // The parameter is a power of two: 10 gives 1024 samples. The exponent is held to 4 to 12,
      // so 16 to 4096, and the result is capped again at kMaxFrame.
      s.FFT.FrameSize = std::min(1 << std::clamp(v, 4, 12), TOverlapFft::kMaxFrame);
      InvalidateOscFFT(o);
      break;
    // Frame size and overlap are the two FFT settings that also invalidate the oscillator's FFT;
    // the others here only store their value.
    case osc::kFftOverlap: s.FFT.Overlap = milli; InvalidateOscFFT(o); break;
    case osc::kFftPosition: s.FFT.Position = milli; break;
    case osc::kFftPositionOffset: s.FFT.PositionOffset = v * 0.0001; break;
    // Either width parameter reads both, since Width holds their sum: 500 with a fine value of 25
    // gives 0.5025.
    case osc::kFftWidth: case osc::kFftWidthFine:
      s.FFT.Width = GetParamInt(base + osc::kFftWidth) * 0.001 + GetParamInt(base + osc::kFftWidthFine) * 0.0001;
      break;
    case osc::kFftLowEdge: s.FFT.LowEdge = milli; break;
    case osc::kFftHighEdge: s.FFT.HighEdge = milli; break;
    case osc::kFftCutoffSrc: s.FFTCutoffSrc = sel; break;
    case osc::kFftCutoffAmt: s.FFTCutoffAmt = gain; break;
    case osc::kFftBandwidthSrc: s.FFTBandwidthSrc = sel; break;
    case osc::kFftBandwidthAmt: s.FFTBandwidthAmt = gain; break;
    case osc::kFftDepth: s.FFT.Depth = milli; break;
    case osc::kDistMode: s.DistMode = v > 0; MarkOscChainChanged(o); break;
    case osc::kDistType: s.DistType = sel; MarkOscChainChanged(o); break;
    case osc::kDistGain: s.DistGain = fv * 0.001; break;
    case osc::kDistGainFine: s.DistGainFine = fv * 0.0001; break;
    case osc::kDistInpVol: s.DistInpVol = fv * 0.001; break;
    // InitSmoother takes level, centre and smoothness together, so a change to any of the three
    // passes all of them again.
    case osc::kDistClip: case osc::kDistClipCenter: case osc::kDistClipSmooth:
      TDSPPAMOsc::InitSmoother(s.DistClip, FaderToGain(GetParamInt(base + osc::kDistClip) * 0.001),
                               GetParamInt(base + osc::kDistClipCenter) * 0.001,
                               GetParamInt(base + osc::kDistClipSmooth) * 0.001);
      break;
    case osc::kDistClipMode: s.DistClipMode = sel; MarkOscChainChanged(o); break;
    case osc::kDistDryWet: s.DistDryWet = fv * 0.001; break;
      default: return false;
  }
  return true;
}

// The wave: dynamic ZIV, the source, bank and patch, ZIV settings, harmonics.
bool TPAMSynth2::ApplyOscWaveField(const TOscFieldValue& p) {
  const auto& [field, o, base, v, fv, milli, gain, sel, s, c, x] = p;
  switch (field) {
    // The base values of the dynamic wave request a rebuild, whereas their source and amount pairs
    // further down are only stored.
    case osc::kDynPW: s.DynPW = fv * 0.001; MarkOscWaveRebuild(o); break;
    case osc::kDynCurve: s.DynCurve = fv * 0.001; MarkOscWaveRebuild(o); break;
    case osc::kDynSkew: s.DynSkew = fv * 0.001; MarkOscWaveRebuild(o); break;
    case osc::kDynPhase: s.DynPhase = fv * 0.001; MarkOscWaveRebuild(o); break;
    case osc::kDynSpeed: s.DynSpeed = fv * 0.001; MarkOscWaveRebuild(o); break;
    case osc::kDynFine: s.DynFine = fv * 0.0001; MarkOscWaveRebuild(o); break;
    case osc::kDynLen: s.DynLen = sel; MarkOscWaveRebuild(o); MarkOscChainChanged(o); break;
    case osc::kDynPWSrc: s.DynPWSrc = sel; break;
    case osc::kDynPWAmt: s.DynPWAmt = gain; break;
    case osc::kDynCurveSrc: s.DynCurveSrc = sel; break;
    case osc::kDynCurveAmt: s.DynCurveAmt = gain; break;
    case osc::kDynSkewSrc: s.DynSkewSrc = sel; break;
    case osc::kDynSkewAmt: s.DynSkewAmt = gain; break;
    case osc::kDynSpeedSrc: s.DynSpeedSrc = sel; break;
    case osc::kDynSpeedAmt: s.DynSpeedAmt = gain; break;
    case osc::kDynLenSrc: s.DynLenSrc = sel; break;
    case osc::kDynLenAmt: s.DynLenAmt = gain; break;
    case osc::kDynPhaseSrc: s.DynPhaseSrc = sel; break;
    case osc::kDynPhaseAmt: s.DynPhaseAmt = gain; break;
    case osc::kSource: {
      // Store first: the scan below and SetOscBankSource must find the new source in the settings.
      s.Source = sel;
      // A card-wide flag, so it is recomputed over all oscillators: moving one away from audio
      // input leaves it true while another still uses it.
      AudioInSource = std::any_of(OscSettings.begin(), OscSettings.end(),
                                  [](const TPAMOscSettings& r) { return r.Source == kPAMAudioIn; });
      MarkOscWaveOutdated(o);
      MarkOscSourcesChanged(o);
      MarkOscChainChanged(o);
      SetOscBankSource(o);
      MarkOscWaveRebuild(o);
      break;
    }
    case osc::kXWave:
      s.XWave = sel;
      ForEachOsc(o, [&, v = v](TDSPPAMOsc& osc) {
        // An oscillator may have no XFree object and is then skipped; the choice is still kept in
        // s.XWave.
        if (osc.XFree) osc.XFree->SetWave(v);
      });
      MarkOscWaveRebuild(o);
      MarkOscChainChanged(o);
      break;
    case osc::kMirror: s.Mirror = milli; MarkOscWaveRebuild(o); break;
    case osc::kResetNewNote: s.ResetNewNote = v > 0; MarkOscWaveRebuild(o); break;
    case osc::kSmoothFactor: s.SmoothFactor = sel; MarkOscWaveRebuild(o); break;
    case osc::kUseShape: s.UseShape = v > 0; MarkOscWaveRebuild(o); break;
    case osc::kNormalize: s.Normalize = v > 0; MarkOscWaveRebuild(o); break;
    // Bank, patch, patch envelope, quality and sampler channel each store their value before
    // SetOscBankSource, so that the call can work from the new setting.
    case osc::kBank: s.Bank = sel; SetOscBankSource(o); break;
    case osc::kPatch: s.Patch = sel; SetOscBankSource(o); break;
    case osc::kUsePatchEnv: s.UsePatchEnv = v > 0; SetOscBankSource(o); break;
    case osc::kQuality: s.Quality = sel; SetOscBankSource(o); break;
    case osc::kSamplerChannel: s.SamplerChannel = sel; SetOscBankSource(o); MarkOscWaveOutdated(o); break;
    case osc::kZivSpeed: s.ZIVSpeed = milli; break;
    case osc::kZivSpeedFine: s.ZIVSpeedFine = v * 0.0001; break;
    case osc::kZivReadSpeed: s.ZIVReadSpeed = milli; break;
    case osc::kZivReadSpeedFine: s.ZIVReadSpeedFine = v * 0.0001; break;
    case osc::kZivWaveLen: s.ZIVWaveLen = v; break;
    case osc::kZivPitch: s.ZIVPitch = v * 0.01; break;
    case osc::kZivPitchFine: s.ZIVPitchFine = milli; break;
    case osc::kZivInterp: s.ZIVInterp = sel; break;
    case osc::kZivSpeedSrc: s.ZIVSpeedSrc = sel; break;
    case osc::kZivSpeedAmt: s.ZIVSpeedAmt = gain; break;
    case osc::kZivReadSrc: s.ZIVReadSrc = sel; break;
    case osc::kZivReadAmt: s.ZIVReadAmt = gain; break;
    case osc::kZivLenSrc: s.ZIVLenSrc = sel; break;
    case osc::kZivLenAmt: s.ZIVLenAmt = gain; break;
    case osc::kZivPitchSrc: s.ZIVPitchSrc = sel; break;
    case osc::kZivPitchAmt: s.ZIVPitchAmt = gain; break;
    case osc::kHarmonicsMode:
      s.HarmonicsMode = sel;
      MarkOscWaveRebuild(o);
      MarkOscSourcesChanged(o);
      MarkOscChainChanged(o);
      break;
    case osc::kHarmonicsUseLen: case osc::kHarmonicsWaveLen: case osc::kHarmonicsAmpLog:
    case osc::kHarmonicsTrackMode: case osc::kHarmonicsNormalize:
      // The outer labels admit just these five fields, so the default branch can only be
      // kHarmonicsNormalize. The shared marks after the switch apply to all five.
      switch (field) {
        case osc::kHarmonicsUseLen: s.HarmonicsUseLen = sel; break;
        case osc::kHarmonicsWaveLen: s.HarmonicsWaveLen = sel; break;
        case osc::kHarmonicsAmpLog: s.HarmonicsAmpLog = sel; break;
        case osc::kHarmonicsTrackMode: s.HarmonicsTrackMode = sel; break;
        default: s.HarmonicsNormalize = static_cast<uint8_t>(sel); break;
      }
      MarkOscWaveOutdated(o);
      MarkOscChainChanged(o);
      break;
      // This handler is the last one tried and its result is ignored, so a field refused here
      // changes nothing.
      default: return false;
  }
  return true;
}
