// The universal card's oscillator source and envelope parameters: waveguide
// string, pipe model, image and PAM sources, formants, and the settings of
// each oscillator's three envelopes and sixteen modulation envelopes.
#include <algorithm>

#include "base/NumberHelpers.h"
#include "cards/universal/UniversalSynth.h"
#include "dsp/oscillators/DSPOscillator.h"
#include "plugin/PluginImage.h"

using namespace universal;

namespace {

// The modulation envelopes' nine fields as positions of the seventeen.
constexpr int32_t kModEnvField[9] = {0, 1, 2, 7, 8, 13, 14, 15, 16};

}  // namespace

void TPAMSynth::ApplyOscStringParam(int32_t pos, int32_t o, int32_t index) {
  TPAMOscSettings& s = OscSettings[static_cast<size_t>(o)];
  const int32_t v = GetParamInt(index), base = index - 507 - pos;
  const double milli = v * 0.001, gain = FaderToGain(milli);
  const auto sel = static_cast<int16_t>(v);
  const int32_t local = 507 + pos;
  if (local >= 528) {
    const int32_t n = local >= 537, field = local - (n ? 537 : 528);
    StoreFilterField(s.WGFilters[n], field, v);
    if (field <= 1) MarkOscSourcesAndChainChanged(o);
    return;
  }
  switch (local) {
    case 507:
      s.WGEnabled = v > 0;
      MarkOscSourcesChanged(o);
      MarkOscChainChanged(o);
      MarkOscWaveRebuild(o);
      break;
    case 508: s.StringLength = v * Rate() / 44100.0; break;
    case 509: s.Damp = milli; break;
    case 510: s.WGSpeedCrs = v; break;
    case 511: s.WGSpeedFine = milli; break;
    case 512: s.WGFrq = milli; break;
    case 513: s.WGPhase = milli; break;
    case 514: s.WGPosition = milli; break;
    case 515: s.PreAmp = gain; break;
    case 516: s.UsePos = v > 0; break;
    case 517: s.Feedback = milli; break;
    case 518: s.WGFbkType = sel; break;
    case 519: s.WGSustain = v == 1; break;
    case 520: s.WGClipMode = sel; break;
    case 521: case 522: case 523:
      TDSPPAMOsc::InitSmoother(s.StringClip, GetParamInt(base + 521) * 0.001, GetParamInt(base + 522) * 0.001,
                               GetParamInt(base + 523) * 0.001);
      break;
    case 524: s.StringDampSrc = sel; break;
    case 525: s.StringDampAmt = gain; break;
    case 526: s.StringLenSrc = sel; break;
    default: s.StringLenAmt = gain; break;
  }
}

void TPAMSynth::ApplyOscPipeParam(int32_t pos, int32_t o, int32_t index) {
  TPAMOscSettings& s = OscSettings[static_cast<size_t>(o)];
  const int32_t v = GetParamInt(index), local = 546 + pos, base = index - local;
  const double milli = v * 0.001, gain = FaderToGain(milli);
  const auto sel = static_cast<int16_t>(v);
  if (local >= 567 && local <= 593) {
    const int32_t n = (local - 567) / 9, field = (local - 567) % 9;
    StoreFilterField(s.PipeFilters[n], field, v);
    if (field <= 1) {
      MarkOscPipeRetune(o);
      MarkOscSourcesAndChainChanged(o);
    }
    return;
  }
  bool retune = true;
  switch (local) {
    case 546:
      s.PipeEnabled = v > 0;
      MarkOscPipeRetune(o);
      MarkOscSourcesAndChainChanged(o);
      return;
    case 547:
      s.PipeInputMode = sel;
      MarkOscPipeRetune(o);
      MarkOscChainChanged(o);
      return;
    case 548: s.PipeInputAmt = milli; retune = false; break;
    case 549: s.PipeACoarse = sel; break;
    case 553: s.PipeBCoarse = sel; break;
    case 550: s.PipeAFine = milli; break;
    case 554: s.PipeBFine = milli; break;
    case 551: s.PipeAFrqAdjust = milli / Rate(); break;
    case 555: s.PipeBFrqAdjust = milli / Rate(); break;
    case 552:
      s.PipeBMode = sel;
      MarkOscPipeRetune(o);
      MarkOscChainChanged(o);
      return;
    case 556: s.PipeBFbk = milli; break;
    case 557: s.PipeF1 = gain; retune = false; break;
    case 558: s.PipeF2 = gain; retune = false; break;
    case 559: s.PipeFbkDcy = gain; break;
    case 560: s.PipeFbkDamp = gain; break;
    case 561: s.PipeFbkVol = gain; break;
    case 562: s.PipeFbkSrc = sel; break;
    case 563: s.PipeFbkAmt = gain; break;
    case 564: case 565: case 566:
      TDSPPAMOsc::InitSmoother(s.PipeClip, GetParamInt(base + 564) * 0.001, GetParamInt(base + 566) * 0.001,
                               GetParamInt(base + 565) * 0.001);
      retune = false;
      break;
    case 594: s.PipeASrc = sel; break;
    case 595: s.PipeAAmt = gain; break;
    case 596: s.PipeBSrc = sel; break;
    case 597: s.PipeBAmt = gain; break;
    case 598: s.PipeF2Src = sel; break;
    default: s.PipeF2Amt = gain; break;
  }
  if (retune) MarkOscPipeRetune(o);
}

void TPAMSynth::RenderOscImage(int32_t o, double* wave, int32_t count, double& scan, bool fromStart,
                               double speedMod, double readMod) const {
  const TPAMOscSettings& s = OscSettings[static_cast<size_t>(o)];
  const TOscImage& img = OscParams[static_cast<size_t>(o)].Image;
  const TOscillatorImage* picture = Image(s.ImgIndex);
  if (!picture || count <= 0) return;
  if (fromStart) scan = picture->ScaledPixelCount(s.ImgPos);
  TImageWaveRequest r;
  r.ScanPosition = scan;
  r.RowA = img.SpeedCoarse;
  r.RowB = img.SpeedFine;
  r.RowC = speedMod;
  r.ColD = img.ReadSpeedCoarse;
  r.ColE = img.ReadSpeedFine;
  r.ColF = readMod;
  r.Count = count;
  r.RedWeight = img.Red;
  r.GreenWeight = img.Green;
  r.BlueWeight = img.Blue;
  r.ColourMode = img.Mode;
  r.WaveShape = img.Func;
  picture->RenderWave(r, wave);
  scan = r.ScanPosition;
}

void TPAMSynth::ApplyOscImageParam(int32_t pos, int32_t o, int32_t index) {
  TPAMOscSettings& s = OscSettings[static_cast<size_t>(o)];
  TOscImage& img = OscParams[static_cast<size_t>(o)].Image;
  const int32_t v = GetParamInt(index);
  const double milli = v * 0.001, gain = FaderToGain(milli);
  switch (600 + pos) {
    case 600: img.Mode = static_cast<int16_t>(v); break;
    case 601: s.ImgIndex = v; break;
    case 602: s.ImgWaveLen = v; break;
    // The oscillator keeps no image speeds: they stay with the card's image code.
    case 603: img.SpeedCoarse = v; break;
    case 604: img.SpeedFine = milli; break;
    case 605: img.ReadSpeedCoarse = v; break;
    case 606: img.ReadSpeedFine = milli; break;
    case 607: s.ImgPos = milli; break;
    case 608: img.Red = milli; break;
    case 609: img.Green = milli; break;
    case 610: img.Blue = milli; break;
    case 611: img.Func = static_cast<int16_t>(v); break;
    case 612: s.ImgSpeedSrc = static_cast<int16_t>(v); break;
    case 613: s.ImgSpeedAmt = gain; break;
    case 614: s.ImgReadSrc = static_cast<int16_t>(v); break;
    case 615: s.ImgReadAmt = gain; break;
    case 616: s.ImgLenSrc = static_cast<int16_t>(v); break;
    default: s.ImgLenAmt = gain; break;
  }
}

void TPAMSynth::ApplyOscPAMParam(int32_t p, int32_t o, int32_t index) {
  TPAMOscSettings& s = OscSettings[static_cast<size_t>(o)];
  const int32_t v = GetParamInt(index);
  const double milli = v * 0.001, gain = FaderToGain(milli);
  const auto sel = static_cast<int16_t>(v);
  if (p == 24) return;  // reserved
  if (p >= 1 && p <= 4) {
    (p == 1 ? s.PAMUpdMode : p == 2 ? s.PAMUpdateFreq : p == 3 ? s.PAMFunc : s.PAMEnvFunc) = sel;
    MarkOscWaveRebuild(o);
    return;
  }
  if (p == 21) {
    s.ForceLen256 = v;
    MarkOscWaveRebuild(o);
    return;
  }
  if (p == 0) {
    s.PeakCount = sel;
  } else if (p >= 5 && p <= 19) {
    const int32_t m = (p - 5) / 5;
    switch ((p - 5) % 5) {
      case 0: s.PAMModMode[m] = sel; break;
      case 1: s.PAMModFrq[m] = gain * 0.025; break;
      case 2: s.PAMModAmp[m] = gain; break;
      case 3: s.PAMModPhase[m] = milli; break;
      default: s.PAMModWave[m] = sel; break;
    }
  } else if (p == 20) {
    s.PAMDCAdjust = milli;
  } else if (p == 22) {
    s.PAMFrqCoarse = milli * 192;
  } else if (p == 23) {
    s.PAMFrqFine = milli;
  } else if (p >= 25 && p <= 56) {
    // Written straight into every voice's peak oscillators.
    const size_t k = static_cast<size_t>((p - 25) % 8);
    const int32_t what = (p - 25) / 8;
    if (what == 1) {
      s.Peaks[k].PitchOffset = v * 0.1 + 128;
    } else {
      const double amp = FaderToGain(static_cast<double>(GetParamValue(index)) * 0.001);
      ForEachOsc(o, [&](TDSPPAMOsc& osc) {
        TDSPOscillator& peak = *osc.PeakOsc[k];
        if (what == 0) peak.SetWave(v);
        else if (what == 2) peak.SetAmplitude(amp);
        else peak.SetStartPhase(milli);
      });
    }
  } else if (p >= 57 && p <= 88) {
    TPAMPeak& peak = s.Peaks[(p - 57) % 8];
    const int32_t row = (p - 57) / 8;
    (row == 0 ? peak.DC : peak.Depth[row - 1]) = milli;
  } else {
    s.Peaks[p - 89].Length = v;
  }
  MarkOscWaveOutdated(o);
}

void TPAMSynth::ApplyOscFormantParam(int32_t pos, int32_t o, int32_t index) {
  TPAMOscSettings& s = OscSettings[static_cast<size_t>(o)];
  const int32_t v = GetParamInt(index), local = 715 + pos;
  const double fv = GetParamValue(index);
  switch (local) {
    case 715: s.FormantsOn = v > 0; MarkOscChainChanged(o); break;
    case 716: s.FormantCombine = static_cast<uint8_t>(v); break;
    case 717: s.FormantPitchOption = static_cast<uint8_t>(v); break;
    case 718: s.FormantBase = v * 0.001; break;
    case 719: s.FormantRange = static_cast<float>(fv); break;
    case 720: s.FormantPitch = v * 0.001; break;
    case 721: s.FormantFunc = static_cast<uint8_t>(v); MarkOscChainChanged(o); break;
    case 722: s.Formant1Tune = static_cast<float>(fv * 0.001); break;
    case 723: s.Formant1Fine = static_cast<float>(fv * 0.001); break;
    case 724: s.Formant1Phase = static_cast<float>(fv * 0.001); break;
    case 726: s.Formant2Tune = static_cast<float>(fv * 0.001); break;
    case 727: s.Formant2Fine = static_cast<float>(fv * 0.001); break;
    case 728: s.Formant2Phase = static_cast<float>(fv * 0.001); break;
    case 725: case 729:
      // The store renders the formant's table from the selector (0: the drawn wave).
      BindOscEnvelope(o, local == 725 ? 21 : 22);
      break;
    default: {
      // 730..737: formant 1's two tracking pairs, then formant 2's.
      const int32_t k = local - 730, f = k / 4, pair = k % 4 / 2;
      if (k % 2 == 0) (f ? s.Formant2Src : s.Formant1Src)[pair] = static_cast<int16_t>(v);
      else (f ? s.Formant2Amt : s.Formant1Amt)[pair] = FaderToGain(v * 0.001);
      break;
    }
  }
}

void TPAMSynth::ApplyOscEnvParam(int32_t pos, int32_t o, int32_t index) {
  ApplyOscEnvField(o, pos / 17, pos % 17, index);
}

void TPAMSynth::ApplyOscModEnvParam(int32_t pos, int32_t o, int32_t index) {
  ApplyOscEnvField(o, 3 + pos / 9, kModEnvField[pos % 9], index);
}

void TPAMSynth::ApplyOscEnvField(int32_t o, int32_t slot, int32_t field, int32_t index) {
  TSlotPlay& p = SlotPlay[static_cast<size_t>(o)][static_cast<size_t>(slot)];
  TOscEnvSlot& e = OscEnv[static_cast<size_t>(o)][static_cast<size_t>(slot)];
  TMPEnvSettings& r = e.Settings;
  const int32_t v = GetParamInt(index);
  const auto milli = [&] { return static_cast<float>(GetParamValue(index) * 0.001); };
  const auto centi = static_cast<float>(v * 0.01);
  switch (field) {
    case 0:
      p.Power = r.Enabled = v > 0;
      if (p.Power) PoweredSlots[static_cast<size_t>(o)] |= 1u << slot;
      else PoweredSlots[static_cast<size_t>(o)] &= ~(1u << slot);
      break;
    case 1: p.LevelScale = centi; break;
    case 2: r.TimeScale = centi; break;
    case 3: r.AttackTimeScale = centi; break;
    case 4: r.DecayTimeScale = centi; break;
    case 5: r.LevelScale = milli(); break;  // the sustain level
    case 6: r.ReleaseTimeScale = centi; break;
    case 7:
      r.TriggerMode = static_cast<uint8_t>(v);
      e.ResetMode2 = v == 2;
      break;
    case 8: r.LfoRateScale = centi; break;
    case 9: r.LfoPhaseOffset = milli(); break;
    case 10: r.LfoWidthOffset = milli(); break;
    case 11: r.LfoCurveOffset = milli(); break;
    case 12: r.LfoCentreOffset = milli(); break;
    case 13: p.SpeedSrc = static_cast<int16_t>(v); break;
    case 14: p.SpeedAmt = FaderToGain(v * 0.001); break;
    case 15: p.AmpSrc = static_cast<int16_t>(v); break;
    default: p.AmpAmt = FaderToGain(v * 0.001); break;
  }
}
