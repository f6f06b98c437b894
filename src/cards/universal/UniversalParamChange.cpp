// The universal card's parameter changes: the dispatch by index, the
// card-level settings (voice effects, tracking, pedals, the three oscillator
// matrices), the order swap, and the filter and FFT work an audio-thread
// change leaves for the GUI thread.
#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/universal/UniversalParamIndex.h"
#include "cards/universal/UniversalSynth.h"
#include "dsp/MultiModeFilter.h"
#include "engine/AudioLock.h"

using namespace universal;

namespace {

using namespace universal::card;

// The Flt4 block must follow the Flt3 block directly, with the same entries in the same order: the
// dispatch finds the pair by dividing the distance from here by the pair size and the entry by the
// remainder.
constexpr int32_t kFilterPairFirst = kFlt3ChannelMode;
constexpr int32_t kFFTFirst = kFftChannels, kFFTLast = kFftSmoothR;
// SwapOrder tells the voice effects' order from an oscillator's by comparing its first slot with
// this index.
constexpr int32_t kOrderFirst = card::kOrder1;
constexpr int32_t kFMFirst = kFmMatrix, kMatrixLast = kMatrixEnd - 1;  // the FM, RM and Synch cells, 64 each
constexpr int32_t kMpeFirst = kMpeC1, kMpeLast = kMpeModWheel;

// The post's work bits: the four voice filters (Flt3 L/R, Flt4 L/R), the
// two voice FFT blocks, then the eight oscillators' FFT blocks.
constexpr uint32_t kFFTLeftBit = 1u << 0, kFFTRightBit = 1u << 1;
// Oscillator 0 gets bit 2 and oscillator 7 bit 9. These bits belong to the FFT mask alone; the
// filter types travel in a mask of their own, where bits 0 to 3 are the four voice filters.
constexpr uint32_t OscFFTBit(int32_t o) { return 1u << (2 + o); }

// The type the right filter carries: its own in mode 0, the left's in mode 1.
int32_t RightFilterType(const TFilterPairFx& p) { return p.ChannelMode == 1 ? p.Type : p.RType; }

}  // namespace

// ---- dispatch ----------------------------------------------------------------------------------

void TPAMSynth2::CtrlChanged(int32_t index) {
  // The base class converts and stores its own parameters first. The card level then scales some
  // of those results by ten, so calling it later would overwrite the scaled depths.
  TSynthCardXSPSynth::CtrlChanged(index);
  if (index >= kOscBlockFirst && index <= kOscIndexLast) {
    // With 759 values to a block, an index 1523 past the first one gives oscillator 2, field 5,
    // and a base 1518 past the first.
    const int32_t o = (index - kOscBlockFirst) / kOscBlockSize;
    const int32_t field = (index - kOscBlockFirst) % kOscBlockSize;
    const int32_t base = index - field;
    // The tuning fields are tested first because a change to one of them applies tune, fine tune
    // and diatonic together. The tests after it check just an upper bound, so they must stay in
    // ascending field order.
    if (field >= osc::kTune && field <= osc::kTuneDiatonic)
      ApplyOscTuning(base + osc::kTune, base + osc::kFinetune, o, base + osc::kTuneDiatonic);
    else if (field < osc::kWgEnabled) ApplyOscCommonParam(field, o, index);
    else if (field < osc::kPipeEnabled) ApplyOscStringParam(field, o, index);
    else if (field < osc::kImgMode) ApplyOscPipeParam(field, o, index);
    else if (field < osc::kPamPeakCount) ApplyOscImageParam(field, o, index);
    else if (field < osc::kFormantsOn) ApplyOscPAMParam(field, o, index);
    else if (field < osc::kEnv1) ApplyOscFormantParam(field, o, index);
    else if (field < osc::kModEnv1) ApplyOscEnvParam(field, o, index);
    else ApplyOscModEnvParam(field, o, index);
    // Oscillator indices end here; the card level below sees the rest, including the glide time,
    // which gets both the oscillator update and the card's handling.
    return;
  }
  // The card's "Glide" sets the glide time the oscillators scale.
  if (index == kGlideTime) UpdateOscGlide();
  CardCtrlChangedLevel(index);
}

// Converts the parameter at this index and stores it where the voices' code reads it. The index
// ranges are tested first and the single parameters go through the switch; an index that matches
// nothing is ignored, so the base class's parameters may pass through here.
void TPAMSynth2::CardCtrlChangedLevel(int32_t index) {
  const int32_t v = GetParamInt(index);
  const auto milli = [&] { return v * 0.001; };
  const auto gain = [&] { return FaderToGain(v * 0.001); };
  // Reads the parameter's value directly instead of its integer form, unlike milli and gain above.
  const auto floatMilli = [&] { return static_cast<double>(GetParamValue(index)) * 0.001; };
  const auto flag = [&] { return static_cast<uint8_t>(v > 0 ? 1 : 0); };
  const auto sel = [&] { return static_cast<int16_t>(v); };
  auto& rec = OscSettings;
  // Several card-wide controls are kept as a copy in each oscillator's settings. They must be
  // written through this loop, or the oscillators would disagree about a value that the card shows
  // once.
  auto eachOsc = [&](auto&& f) {
    for (auto& s : rec) f(s);
  };
  auto chainAll = [&] {
    for (int32_t o = 0; o < kOscillators; ++o) MarkOscChainChanged(o);
  };

  // The layer's filter LFO depths, ten times its own conversion.
  if (index >= 41 && index <= 43) Filter1CutoffLfo[static_cast<size_t>(index - 41)] *= 10.0;
  else if (index >= 51 && index <= 53) Filter2CutoffLfo[static_cast<size_t>(index - 51)] *= 10.0;
  else if (index >= 6498 && index <= 6500) Filter1RLfo[static_cast<size_t>(index - 6498)] *= 10.0;
  else if (index >= 6508 && index <= 6510) Filter2RLfo[static_cast<size_t>(index - 6508)] *= 10.0;
  else if (index >= kFilterPairFirst && index < kFilterPairFirst + 2 * card::kFilterPairSize)
    ApplyFilterPair((index - kFilterPairFirst) / card::kFilterPairSize, (index - kFilterPairFirst) % card::kFilterPairSize,
                    index);
  else if (index >= kFFTFirst && index <= kFFTLast) ApplyFFTParam(index);
  else if (index >= kFMFirst && index <= kMatrixLast) {
    // An offset of 83 from the first FM cell gives matrix 1 (RM) and cell 19, which is row 2,
    // column 3: RMAmount[3] of oscillator 2. The row selects the settings record, and just that
    // row's routing is updated.
    const int32_t matrix = (index - kFMFirst) / 64, cell = (index - kFMFirst) % 64;
    const int32_t row = cell / 8, col = cell % 8;
    auto& s = rec[static_cast<size_t>(row)];
    (matrix == 0 ? s.FMAmount : matrix == 1 ? s.RMAmount : s.SyncAmount)[static_cast<size_t>(col)] =
        FaderToGain(floatMilli());
    if (matrix == 0) UpdateFMRouting(row);
    else if (matrix == 1) UpdateRMRouting(row);
    else UpdateSynchRouting(row);
  } else if (index >= kMpeFirst && index <= kMpeLast) {
    MpeContinue[static_cast<size_t>(index - kMpeFirst)] = static_cast<float>(FaderToGain(floatMilli()));
  } else {
    auto& vf = Fx;
    auto& cc = Play;
    switch (index) {
      // Among the pitch shift and distortion settings, a change of mode, type or on/off state
      // rebuilds the voice effect chain, while levels, coarse, fine and frequency values are
      // stored without a rebuild.
      case kPitchShiftChannelMode: vf.ShiftChnMode = sel(); BuildVoiceEffectChain(); break;
      case card::kPitchShiftMode:
        vf.ShiftMode = sel();
        // The scale is kept apart from the coarse value, which stays as entered, so a change of
        // mode needs no second look at the coarse parameters.
        vf.CoarseScale = v >= 2 ? 12.0 : 1.0;
        BuildVoiceEffectChain();
        break;
      // The comparison yields 0 for the left parameter and 1 for the right, and serves as the
      // array index. The fine and frequency cases do the same.
      case card::kPitchShiftCoarse: case kPitchShiftCoarseR: vf.ShiftCoarse[index == kPitchShiftCoarseR] = v; break;
      case card::kPitchShiftFine: case kPitchShiftFineR: vf.ShiftFine[index == kPitchShiftFineR] = milli(); break;
      case card::kPitchShiftFreq: case kPitchShiftFreqR: vf.ShiftFrq[index == kPitchShiftFreqR] = milli(); break;
      case kPitchShiftModeR: vf.ShiftModeR = sel(); BuildVoiceEffectChain(); break;
      case card::kDistMode: vf.DistOn = flag(); BuildVoiceEffectChain(); break;
      case card::kDistType: vf.DistType = sel(); BuildVoiceEffectChain(); break;
      case card::kDistGain: vf.DistGain = floatMilli(); break;
      // A fine step is a tenth of a step of the main gain: 25 here is 0.0025, where 25 on the main
      // control is 0.025. The two are stored separately.
      case card::kDistGainFine: vf.DistGainFine = static_cast<double>(GetParamValue(index)) * 0.0001; break;
      case card::kDistInpVol: vf.DistInpVol = floatMilli(); break;
      // The smoother is set up from all three clip parameters, so each case reads them all again
      // instead of using the one value that changed.
      case card::kDistClip: case card::kDistClipCenter: case card::kDistClipSmooth:
        TDSPPAMOsc::InitSmoother(vf.DistClip, FaderToGain(GetParamInt(card::kDistClip) * 0.001),
                                 GetParamInt(card::kDistClipCenter) * 0.001, GetParamInt(card::kDistClipSmooth) * 0.001);
        break;
      case card::kDistClipMode: vf.DistClipMode = sel(); BuildVoiceEffectChain(); break;
      case card::kDistDryWet: vf.DistDryWet = floatMilli(); break;
      case kDistTrackSrc: vf.DistTrackSrc = sel(); break;
      case kDistTrackAmt: vf.DistTrackAmt = FaderToGain(floatMilli()); break;
      case kOrderFirst: case kOrderFirst + 1: case kOrderFirst + 2: case kOrderFirst + 3: case kOrderFirst + 4:
        // The clamp keeps the value a valid effect number before it is searched for and stored in
        // the order. SwapOrder gives the displaced effect to the slot that held the new one.
        SwapOrder(kOrderFirst, kVoiceEffects, index - kOrderFirst, std::clamp(v, 0, kVoiceEffects - 1));
        break;
      case kSendMixOn: cc.SendMode = v > 0; break;
      case kDetune1Reverse: case kDetune2Reverse:
        eachOsc([&](TPAMOscSettings& s) { (index == kDetune1Reverse ? s.Detune1Reverse : s.Detune2Reverse) = flag(); });
        chainAll();
        break;
      // Halving the offset relies on the three sources lying two indices apart: offsets 0, 2 and 4
      // give slots 0, 1 and 2. The amounts below use the same spacing.
      case kAmpTrackSrc: case kPanTrackSrc: case kPitchTrackSrc: cc.TrackSrc[static_cast<size_t>((index - kAmpTrackSrc) / 2)] = sel(); break;
      case kAmpTrackAmt: case kPanTrackAmt: case kPitchTrackAmt: cc.TrackAmt[static_cast<size_t>((index - kAmpTrackAmt) / 2)] = gain(); break;
      case kSoftPedalVol: SoftPedalFactor = milli(); break;
      case kHold2PedalAmt: Hold2Amount = v * 0.01; break;
      case kGlobalSpeed: cc.GlobalSpeed = v * 0.01; break;
      case kGlobalSpeedMode: cc.GlobalSpeedMode = sel(); break;
      case kGlobalSpeedSrc: cc.GlobalSpeedSrc = sel(); break;
      case kGlobalSpeedAmt: cc.GlobalSpeedAmt = gain(); break;
      case kPortaKeyAmt: PortaKey = v * 0.01; break;
      case kPortaVelAmt: PortaVel = v * 0.01; break;
      case kGlidePitchAmt: cc.GlidePitchAmt = v * 0.01; break;
      case kPitchBend2Pitch: cc.PitchBend2Pitch = v * 0.01; break;
      case kFmEnabled: case kRmEnabled: case kSynchEnabled: {
        // Only a change runs the routing update of its matrix.
        bool& enabled = index == kFmEnabled ? cc.FMEnabled : index == kRmEnabled ? cc.RMEnabled : cc.SynchEnabled;
        if (enabled == (v > 0)) break;
        enabled = v > 0;
        if (index == kFmEnabled) UpdateAllFMRouting();
        else if (index == kRmEnabled) UpdateAllRMRouting();
        else UpdateAllSynchRouting();
        break;
      }
      case kFmAmp: eachOsc([&](TPAMOscSettings& s) { s.FMAmpGain = FaderToGain(floatMilli()); }); break;
      case kRmAmp: eachOsc([&](TPAMOscSettings& s) { s.RMAmpGain = FaderToGain(floatMilli()); }); break;
      case kSynchAmp: eachOsc([&](TPAMOscSettings& s) { s.SyncAmpGain = FaderToGain(floatMilli()); }); break;
      case kFmMixMode: eachOsc([&](TPAMOscSettings& s) { s.FMMixMode = sel(); }); chainAll(); break;
      case kFmMixClipMode: eachOsc([&](TPAMOscSettings& s) { s.FMMixClipMode = sel(); }); break;
      case kFmMixClip: eachOsc([&](TPAMOscSettings& s) { s.FMMixClip = gain(); }); break;
      case kFmFunction: eachOsc([&](TPAMOscSettings& s) { s.FMFunction = sel(); }); chainAll(); break;
      case card::kRmMode: eachOsc([&](TPAMOscSettings& s) { s.RMCardMode = sel(); }); chainAll(); break;
      case kRmDcOffset: eachOsc([&](TPAMOscSettings& s) { s.RMDCOffset = milli(); }); break;
      case kRmMixMode: eachOsc([&](TPAMOscSettings& s) { s.RMMixMode = sel(); }); break;
      case kRmClipMode: eachOsc([&](TPAMOscSettings& s) { s.RMClipMode = sel(); }); break;
      case kRmClip: eachOsc([&](TPAMOscSettings& s) { s.RMClip = milli(); }); break;
      case kRmClipTo: eachOsc([&](TPAMOscSettings& s) { s.RMClipTo = milli(); }); break;
      case kSynchFunction: eachOsc([&](TPAMOscSettings& s) { s.SyncFunction = sel(); }); chainAll(); break;
      case kSynchDcThreshold: eachOsc([&](TPAMOscSettings& s) { s.SyncThreshold = floatMilli(); }); break;
      case kSynchMixMode: eachOsc([&](TPAMOscSettings& s) { s.SyncMixMode = sel(); }); chainAll(); break;
      default: break;
    }
  }
}

// ---- voice filters Flt3 and Flt4 --------------------------------------------------------------

void TPAMSynth2::ApplyFilterPair(int32_t pair, int32_t entry, int32_t index) {
  TFilterPairFx& p = pair == 0 ? Fx.Flt3 : Fx.Flt4;
  const int32_t v = GetParamInt(index);
  const int32_t first = kFilterPairFirst + pair * card::kFilterPairSize;
  // Pair 0 uses bits 0 and 1, pair 1 bits 2 and 3, left before right. ApplyVoiceFilterTypes
  // numbers the filters the same way, so both must change together.
  const uint32_t leftBit = 1u << (2 * pair), rightBit = 1u << (2 * pair + 1);
  const double milli = v * 0.001, gain = FaderToGain(milli);
  const auto sel = static_cast<int16_t>(v);
  switch (entry) {
    case kPairChannelMode:
      // The mode is stored before the two types are sent again, because it decides which type the
      // right filter carries. Both types go through the full dispatch as if they had just changed.
      p.ChannelMode = sel;
      CtrlChanged(first + kPairType);
      CtrlChanged(first + kPairTypeR);
      break;
    case kPairOn: p.On = v > 0; BuildVoiceEffectChain(); break;
    case kPairType:
      p.Type = v;
      // In mode 1 the right filter follows the left type, so both filters need the new one. In
      // mode 0 the right filter keeps its own.
      RequestVoiceFilterTypes(p.ChannelMode == 1 ? leftBit | rightBit : leftBit);
      break;
    case kPairCutoff: p.C = v; break;
    case kPairQ: p.Q = milli; break;
    case kPairBandwidth: p.B = milli; break;
    case kPairTrackSrc: p.TrackSrc = sel; break;
    case kPairTrackAmt: p.TrackAmt = gain; break;
    case kPairOnR: p.ROn = v > 0; BuildVoiceEffectChain(); break;
    case kPairTypeR:
      // The right type is stored in mode 1 too, though the right filter then still gets the left
      // type. It takes effect once the mode returns to 0.
      p.RType = v;
      RequestVoiceFilterTypes(rightBit);
      break;
    case kPairCutoffR: p.RC = v; break;
    case kPairQR: p.RQ = milli; break;
    case kPairBandwidthR: p.RB = milli; break;
    case kPairTrackSrcR: p.RTrackSrc = sel; break;
    default: p.RTrackAmt = gain; break;
  }
}

// Sets the types of the filters named in the mask on the existing voices. The types are read from
// the settings now, not at the time of the request, so several changes merged into one post end
// with the latest type.
void TPAMSynth2::ApplyVoiceFilterTypes(uint32_t mask) {
  ForEachPAMVoice([&](TDSPPAMVoice3& voice) {
    for (int32_t k = 0; k < 4; ++k) {
      if (!(mask & (1u << k))) continue;
      const TFilterPairFx& p = k < 2 ? Fx.Flt3 : Fx.Flt4;
      // A voice whose filter does not exist yet is skipped; PrepareVoice gives it the current type
      // later.
      if (auto& f = voice.OwnFilters[static_cast<size_t>(k)]) f->SetFilterType(k % 2 ? RightFilterType(p) : p.Type);
    }
  });
}

// Brings one voice up to the card's present settings: tuning, FFT settings and filter types.
// Parameter changes reach just the voices that exist at that moment, so a new voice would
// otherwise miss earlier ones. Its tuners, FFT blocks and four filters must already exist, as they
// are used without a check.
void TPAMSynth2::PrepareVoice(TDSPPAMVoice3& voice) {
  for (int32_t o = 0; o < kOscillators; ++o) {
    TDSPDiatonicTune1& t = *voice.Tuners[static_cast<size_t>(o)];
    const TOscParams& c = OscParams[static_cast<size_t>(o)];
    t.SetSteps(c.Tune);
    t.SetFineTune(c.Fine);
    t.SetKey(0);
    t.SetDiatonic(c.Diatonic ? 1.0 : 0.0);
  }
  voice.FFTFilters[0]->UseSettings(&Fx.FFT[0]);
  // In channel mode 1 both blocks use the left settings. The blocks are given the address of the
  // card's settings, so those must outlive the voices. ApplyFFTChannels makes the same choice and
  // must agree with this.
  voice.FFTFilters[1]->UseSettings(&Fx.FFT[Fx.FFTChannels == 1 ? 0 : 1]);
  voice.FFTFilters[0]->Invalidate(true);
  voice.FFTFilters[1]->Invalidate(true);
  for (int32_t k = 0; k < 4; ++k) {
    const TFilterPairFx& p = k < 2 ? Fx.Flt3 : Fx.Flt4;
    voice.OwnFilters[static_cast<size_t>(k)]->SetFilterType(k % 2 ? RightFilterType(p) : p.Type);
  }
}

// ---- the voices' FFT filter -------------------------------------------------------------------

void TPAMSynth2::ApplyFFTChannels() {
  ForEachPAMVoice([&](TDSPPAMVoice3& voice) {
    voice.FFTFilters[0]->UseSettings(&Fx.FFT[0]);
    voice.FFTFilters[1]->UseSettings(&Fx.FFT[Fx.FFTChannels == 1 ? 0 : 1]);
  });
}

void TPAMSynth2::InvalidateVoiceFFT(bool left, bool right) {
  RequestVoiceFFTRebuild((left ? kFFTLeftBit : 0u) | (right ? kFFTRightBit : 0u));
}

void TPAMSynth2::ApplyFFTParam(int32_t index) {
  const int32_t v = GetParamInt(index);
  auto& vf = Fx;
  // This is the mode before the change. The channel mode branch below returns without using it and
  // rebuilds both sides instead.
  const bool mode1 = vf.FFTChannels == 1;
  if (index == kFftChannels) {
    vf.FFTChannels = static_cast<int16_t>(std::clamp(v, 0, 1));
    ApplyFFTChannels();
    InvalidateVoiceFFT(true, true);
    return;
  }
  if (index == card::kFftEnabled || index == kFftEnabledR) {
    vf.FFTOn[static_cast<size_t>(index - card::kFftEnabled)] = v > 0;
    vf.FFT[static_cast<size_t>(index - card::kFftEnabled)].Enabled = v > 0;
    // The left switch also concerns the right block when it shares the left settings. In mode 1
    // the right switch concerns no block: the mask is then 0 and the request returns at once.
    if (index == card::kFftEnabled) InvalidateVoiceFFT(true, mode1);
    else InvalidateVoiceFFT(false, !mode1);
    BuildVoiceEffectChain();
    return;
  }
  // The rest come in left/right pairs; the tracking pairs as (left src, amt,
  // right src, amt) for the cutoff and then the bandwidth.
  int32_t side, field;
  if (index >= card::kFftBand1 && index < kFftCutoffTrackSrc) {
    // Both sides fold onto the left side's first band, and the band number is taken from the index
    // again in the switch: with five bands a side, offset 7 is the right side's band 2.
    side = index >= kFftBand1R;
    field = card::kFftBand1;
  } else if (index >= kFftCutoffTrackSrc && index < kFftSmooth) {
    // For k = 6 the side is 6 % 4 / 2 = 1 and the field is 4 past the cutoff source, which is the
    // bandwidth source: the right bandwidth source. For k = 3 it is the right cutoff amount.
    const int32_t k = index - kFftCutoffTrackSrc;
    side = k % 4 / 2;
    field = kFftCutoffTrackSrc + 4 * (k / 4) + k % 2;
  } else {
    // Left parameters must lie an even distance from the FFT mode and each right one directly
    // after its left. This holds for the smoothing pair too, which lies beyond the bands and the
    // tracking block.
    side = (index - card::kFftMode) % 2;
    field = index - side;
  }
  TFFTFilterSettings& s = vf.FFT[static_cast<size_t>(side)];
  // Blocks that read these settings: the left block (and in mode 1 the right);
  // the right settings are read by the right block in mode 0 only.
  const bool invLeft = side == 0, invRight = side == 0 ? mode1 : !mode1;
  switch (field) {
    case card::kFftMode: s.Mode = v; break;
    case kFftSize:
      // The parameter is a power of two: 10 gives 1024 samples. The clamp allows 16 to 4096, and
      // the block's own maximum limits it further. A new frame size needs new buffers, hence the
      // rebuild request.
      s.FrameSize = std::min(1 << std::clamp(v, 4, 12), TOverlapFft::kMaxFrame);
      InvalidateVoiceFFT(invLeft, invRight);
      break;
    case kFftWindow:
      s.Overlap = v * 0.001;
      InvalidateVoiceFFT(invLeft, invRight);
      break;
    case kFftCutoff: s.Position = v * 0.001; break;
    case kFftFine: s.PositionOffset = v * 0.0001; break;
    // Either control recomputes the sum from both parameters, so it does not matter which changed:
    // 250 and 30 give 0.25 + 0.003 = 0.253.
    case kFftBandwidth: case kFftBandwidthFine:
      s.Width = GetParamInt(kFftBandwidth + side) * 0.001 + GetParamInt(kFftBandwidthFine + side) * 0.0001;
      break;
    case kFftBase: s.LowEdge = v * 0.001; break;
    case kFftRange: s.HighEdge = v * 0.001; break;
    case card::kFftBand1: s.BandLevels[(index - card::kFftBand1) % 5] = FaderToGain(v * 0.001); break;
    case kFftCutoffTrackSrc: vf.FFTCutSrc[static_cast<size_t>(side)] = static_cast<int16_t>(v); break;
    case kFftCutoffTrackAmt: vf.FFTCutAmt[static_cast<size_t>(side)] = FaderToGain(v * 0.001); break;
    case kFftBandwidthTrackSrc: vf.FFTBwSrc[static_cast<size_t>(side)] = static_cast<int16_t>(v); break;
    case kFftBandwidthTrackAmt: vf.FFTBwAmt[static_cast<size_t>(side)] = FaderToGain(v * 0.001); break;
    case kFftSmooth: s.Depth = v * 0.001; break;
    default: break;
  }
}

// ---- posting what may not be built on the audio thread ----------------------------------------

void TPAMSynth2::PostParamWork() {
  // One post at most waits for this card; later requests rely on it to pick up their bits. Callers
  // must therefore set their pending bits before they call this.
  if (ParamPostQueued_.exchange(true)) return;
  const uint64_t dropped = DroppedPostCount();
  PostToGui(MakePostHandler<TPAMSynth2, &TPAMSynth2::OnParamPost>(this), kParamPost, nullptr, 0, 0);
  // A full queue dropped it: the next request posts again.
  if (DroppedPostCount() != dropped) ParamPostQueued_.store(false);
}

void TPAMSynth2::RequestVoiceFilterTypes(uint32_t mask) {
  if (!IsRealTimeThread()) {
    ApplyVoiceFilterTypes(mask);
    return;
  }
  // The bits go in before the post; the other way round, the handler could run first and find
  // nothing to do.
  PendingFilterTypes_.fetch_or(mask);
  PostParamWork();
}

// An audio-thread change passes through here twice: first it marks the blocks and posts, then
// OnParamPost calls it again on the GUI thread, where it takes the lock and makes the buffers.
void TPAMSynth2::RequestVoiceFFTRebuild(uint32_t mask) {
  if (!mask) return;
  const bool rt = IsRealTimeThread();
  // On the audio thread this only marks the blocks (they pass their input
  // unchanged until rebuilt); elsewhere it makes their buffers at once.
  if (!rt) EnterAudioLock();
  ForEachPAMVoice([&](TDSPPAMVoice3& voice) {
    if (mask & kFFTLeftBit) voice.FFTFilters[0]->Invalidate(true);
    if (mask & kFFTRightBit) voice.FFTFilters[1]->Invalidate(true);
    for (int32_t o = 0; o < kOscillators; ++o)
      if (mask & OscFFTBit(o)) voice.Osc[static_cast<size_t>(o)]->InvalidateFFT(true);
  });
  if (!rt) {
    LeaveAudioLock();
    return;
  }
  PendingFFT_.fetch_or(mask);
  PostParamWork();
}

void TPAMSynth2::OnParamPost(const TPostBackRecord*) {
  // The flag is cleared before the masks are taken. If it were cleared afterwards, a request
  // arriving in between would set its bits, see a post still queued and not post, and its work
  // would wait for some later change.
  ParamPostQueued_.store(false);
  const uint32_t types = PendingFilterTypes_.exchange(0), fft = PendingFFT_.exchange(0);
  // Filters are built before the lock and swapped in under it (SetFilterType).
  if (types) ApplyVoiceFilterTypes(types);
  if (fft) RequestVoiceFFTRebuild(fft);
}

TPAMSynth2::TParamPostOwner::~TParamPostOwner() {
  // A post still queued holds a pointer to the card and would call into a destroyed object. The
  // handler is built from the same method and card as in PostParamWork, so that it matches those
  // posts.
  CancelPostsOf(MakePostHandler<TPAMSynth2, &TPAMSynth2::OnParamPost>(Card));
}

// ---- order swap --------------------------------------------------------------------------------

void TPAMSynth2::SwapOrder(int32_t first, int32_t count, int32_t s, int32_t v) {
  // Keeps an order free of duplicates by exchanging two slots. With 0 1 2 3 4, setting slot 1 to 3
  // finds 3 in slot 3, sends that slot's parameter the old value 1, then stores 3, giving 0 3 2 1
  // 4.
  const bool card = first == kOrderFirst;
  int32_t* order = card ? Fx.Order.data()
                        : OscSettings[static_cast<size_t>((first - kOscBlockFirst) / kOscBlockSize)].Order.data();
  // One card's swap at a time: the editor and a mapped controller take turns
  // under the audio lock (the audio thread holds it already).
  const bool rt = IsRealTimeThread();
  // The partner's parameter change comes back into this method and enters the lock again on the
  // same thread, so the audio lock must allow nesting.
  if (!rt) EnterAudioLock();
  try {
    // While the card is suspended, values are stored just as they arrive: a load writes the slots
    // one by one, and the order may hold duplicates until the last is in. The guard stops the
    // partner's change from starting a swap of its own.
    if (!SwapGuard_ && !Suspended()) {
      const int32_t* hit = std::find(order, order + count, v);
      const int32_t slot = static_cast<int32_t>(hit - order);
      // A value found nowhere in the order, or already in this slot, has no partner to exchange
      // with and is simply stored.
      if (slot < count && slot != s) {
        SwapGuard_ = true;
        try {
          SetParamValue(first + slot, order[s]);
        } catch (...) {
          // Left set after an exception, the guard would turn off all later swaps and the chain
          // updates below.
          SwapGuard_ = false;
          throw;
        }
        SwapGuard_ = false;
      }
    }
    // Stored after the partner's change, which needs the old value of this slot.
    order[s] = v;
    // The nested change skips this, so the chain is updated once, by the outer call, when both
    // slots hold their new values.
    if (!SwapGuard_) {
      if (card) BuildVoiceEffectChain();
      else MarkOscChainChanged((first - kOscBlockFirst) / kOscBlockSize);
    }
  } catch (...) {
    if (!rt) LeaveAudioLock();
    throw;
  }
  if (!rt) LeaveAudioLock();
}

