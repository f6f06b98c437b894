// The universal card's parameter changes: the dispatch by index, the
// card-level settings (voice effects, tracking, pedals, the three oscillator
// matrices), the order swap, and the filter and FFT work an audio-thread
// change leaves for the GUI thread.
#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/universal/UniversalSynth.h"
#include "dsp/MultiModeFilter.h"
#include "engine/AudioLock.h"

using namespace universal;

namespace {

constexpr int32_t kFilterPairFirst = 54, kFilterPairSize = 15;
constexpr int32_t kFFTFirst = 84, kFFTLast = 124;
constexpr int32_t kOrderFirst = 163;
constexpr int32_t kGlideIndex = 15;
constexpr int32_t kFMFirst = 6285, kMatrixLast = 6476;  // the FM, RM and Synch cells, 64 each
constexpr int32_t kMpeFirst = 8054, kMpeLast = 8058;

// The post's work bits: the four voice filters (Flt3 L/R, Flt4 L/R), the
// two voice FFT blocks, then the eight oscillators' FFT blocks.
constexpr uint32_t kFFTLeftBit = 1u << 0, kFFTRightBit = 1u << 1;
constexpr uint32_t OscFFTBit(int32_t o) { return 1u << (2 + o); }

// The type the right filter carries: its own in mode 0, the left's in mode 1.
int32_t RightFilterType(const TFilterPairFx& p) { return p.ChannelMode == 1 ? p.Type : p.RType; }

}  // namespace

// ---- dispatch ----------------------------------------------------------------------------------

void TPAMSynth::CtrlChanged(int32_t index) {
  TSynthCardXSPSynth::CtrlChanged(index);
  if (index >= kOscBlockFirst && index <= kOscIndexLast) {
    const int32_t o = (index - kOscBlockFirst) / kOscBlockSize;
    const int32_t local = kOscBlockFirst + (index - kOscBlockFirst) % kOscBlockSize;
    const int32_t base = index - local;
    if (local >= 177 && local <= 179) ApplyOscTuning(base + 177, base + 178, o, base + 179);
    else if (local <= 506) ApplyOscCommonParam(local - 174, o, index);
    else if (local <= 545) ApplyOscStringParam(local - 507, o, index);
    else if (local <= 599) ApplyOscPipeParam(local - 546, o, index);
    else if (local <= 617) ApplyOscImageParam(local - 600, o, index);
    else if (local <= 714) ApplyOscPAMParam(local - 618, o, index);
    else if (local <= 737) ApplyOscFormantParam(local - 715, o, index);
    else if (local <= 788) ApplyOscEnvParam(local - 738, o, index);
    else ApplyOscModEnvParam(local - 789, o, index);
    return;
  }
  // The card's "Glide" sets the glide time the oscillators scale.
  if (index == kGlideIndex) UpdateOscGlide();
  CardCtrlChangedLevel(index);
}

void TPAMSynth::CardCtrlChangedLevel(int32_t index) {
  const int32_t v = GetParamInt(index);
  const auto milli = [&] { return v * 0.001; };
  const auto gain = [&] { return FaderToGain(v * 0.001); };
  const auto floatMilli = [&] { return static_cast<double>(GetParamValue(index)) * 0.001; };
  const auto flag = [&] { return static_cast<uint8_t>(v > 0 ? 1 : 0); };
  const auto sel = [&] { return static_cast<int16_t>(v); };
  auto& rec = OscSettings;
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
  else if (index >= kFilterPairFirst && index < kFilterPairFirst + 2 * kFilterPairSize)
    ApplyFilterPair((index - kFilterPairFirst) / kFilterPairSize, (index - kFilterPairFirst) % kFilterPairSize, index);
  else if (index >= kFFTFirst && index <= kFFTLast) ApplyFFTParam(index);
  else if (index >= kFMFirst && index <= kMatrixLast) {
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
      case 125: vf.ShiftChnMode = sel(); BuildVoiceEffectChain(); break;
      case 126:
        vf.ShiftMode = sel();
        vf.CoarseScale = v >= 2 ? 12.0 : 1.0;
        BuildVoiceEffectChain();
        break;
      case 127: case 131: vf.ShiftCoarse[index == 131] = v; break;
      case 128: case 132: vf.ShiftFine[index == 132] = milli(); break;
      case 129: case 133: vf.ShiftFrq[index == 133] = milli(); break;
      case 130: vf.ShiftModeR = sel(); BuildVoiceEffectChain(); break;
      case 151: vf.DistOn = flag(); BuildVoiceEffectChain(); break;
      case 152: vf.DistType = sel(); BuildVoiceEffectChain(); break;
      case 153: vf.DistGain = floatMilli(); break;
      case 154: vf.DistGainFine = static_cast<double>(GetParamValue(index)) * 0.0001; break;
      case 155: vf.DistInpVol = floatMilli(); break;
      case 156: case 157: case 158:
        TDSPPAMOsc::InitSmoother(vf.DistClip, FaderToGain(GetParamInt(156) * 0.001), GetParamInt(157) * 0.001,
                                 GetParamInt(158) * 0.001);
        break;
      case 159: vf.DistClipMode = sel(); BuildVoiceEffectChain(); break;
      case 160: vf.DistDryWet = floatMilli(); break;
      case 161: vf.DistTrackSrc = sel(); break;
      case 162: vf.DistTrackAmt = FaderToGain(floatMilli()); break;
      case 163: case 164: case 165: case 166: case 167:
        SwapOrder(kOrderFirst, kVoiceEffects, index - kOrderFirst, std::clamp(v, 0, kVoiceEffects - 1));
        break;
      case 6246: cc.SendMode = v > 0; break;
      case 6247: case 6248:
        eachOsc([&](TPAMOscSettings& s) { (index == 6247 ? s.Detune1Reverse : s.Detune2Reverse) = flag(); });
        chainAll();
        break;
      case 6249: case 6251: case 6253: cc.TrackSrc[static_cast<size_t>((index - 6249) / 2)] = sel(); break;
      case 6250: case 6252: case 6254: cc.TrackAmt[static_cast<size_t>((index - 6250) / 2)] = gain(); break;
      case 6255: SoftPedalFactor = milli(); break;
      case 6256: Hold2Amount = v * 0.01; break;
      case 6257: cc.GlobalSpeed = v * 0.01; break;
      case 6258: cc.GlobalSpeedMode = sel(); break;
      case 6259: cc.GlobalSpeedSrc = sel(); break;
      case 6260: cc.GlobalSpeedAmt = gain(); break;
      case 6261: PortaKey = v * 0.01; break;
      case 6262: PortaVel = v * 0.01; break;
      case 6263: cc.GlidePitchAmt = v * 0.01; break;
      case 6264: cc.PitchBend2Pitch = v * 0.01; break;
      case 6265: case 6271: case 6279: {
        // Only a change runs the routing update of its matrix.
        bool& enabled = index == 6265 ? cc.FMEnabled : index == 6271 ? cc.RMEnabled : cc.SynchEnabled;
        if (enabled == (v > 0)) break;
        enabled = v > 0;
        if (index == 6265) UpdateAllFMRouting();
        else if (index == 6271) UpdateAllRMRouting();
        else UpdateAllSynchRouting();
        break;
      }
      case 6266: eachOsc([&](TPAMOscSettings& s) { s.FMAmpGain = FaderToGain(floatMilli()); }); break;
      case 6272: eachOsc([&](TPAMOscSettings& s) { s.RMAmpGain = FaderToGain(floatMilli()); }); break;
      case 6280: eachOsc([&](TPAMOscSettings& s) { s.SyncAmpGain = FaderToGain(floatMilli()); }); break;
      case 6267: eachOsc([&](TPAMOscSettings& s) { s.FMMixMode = sel(); }); chainAll(); break;
      case 6268: eachOsc([&](TPAMOscSettings& s) { s.FMMixClipMode = sel(); }); break;
      case 6269: eachOsc([&](TPAMOscSettings& s) { s.FMMixClip = gain(); }); break;
      case 6270: eachOsc([&](TPAMOscSettings& s) { s.FMFunction = sel(); }); chainAll(); break;
      case 6273: eachOsc([&](TPAMOscSettings& s) { s.RMCardMode = sel(); }); chainAll(); break;
      case 6274: eachOsc([&](TPAMOscSettings& s) { s.RMDCOffset = milli(); }); break;
      case 6275: eachOsc([&](TPAMOscSettings& s) { s.RMMixMode = sel(); }); break;
      case 6276: eachOsc([&](TPAMOscSettings& s) { s.RMClipMode = sel(); }); break;
      case 6277: eachOsc([&](TPAMOscSettings& s) { s.RMClip = milli(); }); break;
      case 6278: eachOsc([&](TPAMOscSettings& s) { s.RMClipTo = milli(); }); break;
      case 6281: eachOsc([&](TPAMOscSettings& s) { s.SyncFunction = sel(); }); chainAll(); break;
      case 6282: eachOsc([&](TPAMOscSettings& s) { s.SyncThreshold = floatMilli(); }); break;
      case 6283: eachOsc([&](TPAMOscSettings& s) { s.SyncMixMode = sel(); }); chainAll(); break;
      default: break;
    }
  }
}

// ---- voice filters Flt3 and Flt4 --------------------------------------------------------------

void TPAMSynth::ApplyFilterPair(int32_t pair, int32_t entry, int32_t index) {
  TFilterPairFx& p = pair == 0 ? Fx.Flt3 : Fx.Flt4;
  const int32_t v = GetParamInt(index);
  const int32_t first = kFilterPairFirst + pair * kFilterPairSize;
  const uint32_t leftBit = 1u << (2 * pair), rightBit = 1u << (2 * pair + 1);
  const double milli = v * 0.001, gain = FaderToGain(milli);
  const auto sel = static_cast<int16_t>(v);
  switch (entry) {
    case 0:
      p.ChannelMode = sel;
      CtrlChanged(first + 2);
      CtrlChanged(first + 9);
      break;
    case 1: p.On = v > 0; BuildVoiceEffectChain(); break;
    case 2:
      p.Type = v;
      RequestVoiceFilterTypes(p.ChannelMode == 1 ? leftBit | rightBit : leftBit);
      break;
    case 3: p.C = v; break;
    case 4: p.Q = milli; break;
    case 5: p.B = milli; break;
    case 6: p.TrackSrc = sel; break;
    case 7: p.TrackAmt = gain; break;
    case 8: p.ROn = v > 0; BuildVoiceEffectChain(); break;
    case 9:
      p.RType = v;
      RequestVoiceFilterTypes(rightBit);
      break;
    case 10: p.RC = v; break;
    case 11: p.RQ = milli; break;
    case 12: p.RB = milli; break;
    case 13: p.RTrackSrc = sel; break;
    default: p.RTrackAmt = gain; break;
  }
}

void TPAMSynth::ApplyVoiceFilterTypes(uint32_t mask) {
  ForEachPAMVoice([&](TDSPPAMVoice3& voice) {
    for (int32_t k = 0; k < 4; ++k) {
      if (!(mask & (1u << k))) continue;
      const TFilterPairFx& p = k < 2 ? Fx.Flt3 : Fx.Flt4;
      if (auto& f = voice.OwnFilters[static_cast<size_t>(k)]) f->SetFilterType(k % 2 ? RightFilterType(p) : p.Type);
    }
  });
}

void TPAMSynth::PrepareVoice(TDSPPAMVoice3& voice) {
  for (int32_t o = 0; o < kOscillators; ++o) {
    TDSPDiatonicTune1& t = *voice.Tuners[static_cast<size_t>(o)];
    const TOscParams& c = OscParams[static_cast<size_t>(o)];
    t.SetSteps(c.Tune);
    t.SetFineTune(c.Fine);
    t.SetKey(0);
    t.SetDiatonic(c.Diatonic ? 1.0 : 0.0);
  }
  voice.FFTFilters[0]->UseSettings(&Fx.FFT[0]);
  voice.FFTFilters[1]->UseSettings(&Fx.FFT[Fx.FFTChannels == 1 ? 0 : 1]);
  voice.FFTFilters[0]->Invalidate(true);
  voice.FFTFilters[1]->Invalidate(true);
  for (int32_t k = 0; k < 4; ++k) {
    const TFilterPairFx& p = k < 2 ? Fx.Flt3 : Fx.Flt4;
    voice.OwnFilters[static_cast<size_t>(k)]->SetFilterType(k % 2 ? RightFilterType(p) : p.Type);
  }
}

// ---- the voices' FFT filter -------------------------------------------------------------------

void TPAMSynth::ApplyFFTChannels() {
  ForEachPAMVoice([&](TDSPPAMVoice3& voice) {
    voice.FFTFilters[0]->UseSettings(&Fx.FFT[0]);
    voice.FFTFilters[1]->UseSettings(&Fx.FFT[Fx.FFTChannels == 1 ? 0 : 1]);
  });
}

void TPAMSynth::InvalidateVoiceFFT(bool left, bool right) {
  RequestVoiceFFTRebuild((left ? kFFTLeftBit : 0u) | (right ? kFFTRightBit : 0u));
}

void TPAMSynth::ApplyFFTParam(int32_t index) {
  const int32_t v = GetParamInt(index);
  auto& vf = Fx;
  const bool mode1 = vf.FFTChannels == 1;
  if (index == 84) {
    vf.FFTChannels = static_cast<int16_t>(std::clamp(v, 0, 1));
    ApplyFFTChannels();
    InvalidateVoiceFFT(true, true);
    return;
  }
  if (index == 85 || index == 86) {
    vf.FFTOn[static_cast<size_t>(index - 85)] = v > 0;
    vf.FFT[static_cast<size_t>(index - 85)].Enabled = v > 0;
    if (index == 85) InvalidateVoiceFFT(true, mode1);
    else InvalidateVoiceFFT(false, !mode1);
    BuildVoiceEffectChain();
    return;
  }
  // The rest come in left/right pairs; the tracking pairs as (left src, amt,
  // right src, amt) for the cutoff and then the bandwidth.
  int32_t side, field;
  if (index >= 105 && index <= 114) {
    side = index >= 110;
    field = 105;
  } else if (index >= 115 && index <= 122) {
    side = (index - 115) % 4 / 2;
    field = 115 + 4 * ((index - 115) / 4) + (index - 115) % 2;
  } else {
    side = (index - 87) % 2;
    field = index - side;
  }
  TFFTFilterSettings& s = vf.FFT[static_cast<size_t>(side)];
  // Blocks that read these settings: the left block (and in mode 1 the right);
  // the right settings are read by the right block in mode 0 only.
  const bool invLeft = side == 0, invRight = side == 0 ? mode1 : !mode1;
  switch (field) {
    case 87: s.Mode = v; break;
    case 89:
      s.FrameSize = std::min(1 << std::clamp(v, 4, 12), TOverlapFft::kMaxFrame);
      InvalidateVoiceFFT(invLeft, invRight);
      break;
    case 91:
      s.Overlap = v * 0.001;
      InvalidateVoiceFFT(invLeft, invRight);
      break;
    case 93: s.Position = v * 0.001; break;
    case 95: s.PositionOffset = v * 0.0001; break;
    case 97: case 99: s.Width = GetParamInt(97 + side) * 0.001 + GetParamInt(99 + side) * 0.0001; break;
    case 101: s.LowEdge = v * 0.001; break;
    case 103: s.HighEdge = v * 0.001; break;
    case 105: s.BandLevels[(index - 105) % 5] = FaderToGain(v * 0.001); break;
    case 115: vf.FFTCutSrc[static_cast<size_t>(side)] = static_cast<int16_t>(v); break;
    case 116: vf.FFTCutAmt[static_cast<size_t>(side)] = FaderToGain(v * 0.001); break;
    case 119: vf.FFTBwSrc[static_cast<size_t>(side)] = static_cast<int16_t>(v); break;
    case 120: vf.FFTBwAmt[static_cast<size_t>(side)] = FaderToGain(v * 0.001); break;
    case 123: s.Depth = v * 0.001; break;
    default: break;
  }
}

// ---- posting what may not be built on the audio thread ----------------------------------------

void TPAMSynth::PostParamWork() {
  if (ParamPostQueued_.exchange(true)) return;
  const uint64_t dropped = DroppedPostCount();
  PostToGui(MakePostHandler<TPAMSynth, &TPAMSynth::OnParamPost>(this), kParamPost, nullptr, 0, 0);
  // A full queue dropped it: the next request posts again.
  if (DroppedPostCount() != dropped) ParamPostQueued_.store(false);
}

void TPAMSynth::RequestVoiceFilterTypes(uint32_t mask) {
  if (!IsRealTimeThread()) {
    ApplyVoiceFilterTypes(mask);
    return;
  }
  PendingFilterTypes_.fetch_or(mask);
  PostParamWork();
}

void TPAMSynth::RequestVoiceFFTRebuild(uint32_t mask) {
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

void TPAMSynth::OnParamPost(const TPostBackRecord*) {
  ParamPostQueued_.store(false);
  const uint32_t types = PendingFilterTypes_.exchange(0), fft = PendingFFT_.exchange(0);
  // Filters are built before the lock and swapped in under it (SetFilterType).
  if (types) ApplyVoiceFilterTypes(types);
  if (fft) RequestVoiceFFTRebuild(fft);
}

TPAMSynth::TParamPostOwner::~TParamPostOwner() {
  CancelPostsOf(MakePostHandler<TPAMSynth, &TPAMSynth::OnParamPost>(Card));
}

// ---- order swap --------------------------------------------------------------------------------

void TPAMSynth::SwapOrder(int32_t first, int32_t count, int32_t s, int32_t v) {
  const bool card = first == kOrderFirst;
  int32_t* order = card ? Fx.Order.data()
                        : OscSettings[static_cast<size_t>((first - kOscBlockFirst) / kOscBlockSize)].Order.data();
  // One card's swap at a time: the editor and a mapped controller take turns
  // under the audio lock (the audio thread holds it already).
  const bool rt = IsRealTimeThread();
  if (!rt) EnterAudioLock();
  try {
    if (!SwapGuard_ && !Suspended()) {
      const int32_t* hit = std::find(order, order + count, v);
      const int32_t slot = static_cast<int32_t>(hit - order);
      if (slot < count && slot != s) {
        SwapGuard_ = true;
        try {
          SetParamValue(first + slot, order[s]);
        } catch (...) {
          SwapGuard_ = false;
          throw;
        }
        SwapGuard_ = false;
      }
    }
    order[s] = v;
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

