// The universal card's oscillator source and envelope parameters: waveguide
// string, pipe model, image and PAM sources, formants, and the settings of
// each oscillator's three envelopes and sixteen modulation envelopes.
#include <algorithm>

#include "base/NumberHelpers.h"
#include "cards/universal/UniversalSynth.h"
#include "dsp/oscillators/DSPOscillator.h"
#include "plugin/PluginImage.h"

using namespace universal;

// Sources and envelopes aside, the string's values end up in the oscillator's shared settings. The
// index minus the field gives the index of field 0 in this oscillator's block, so a handler can
// also read neighbouring parameters. Values are stored directly, and marks are raised only where a
// change alters what has to run.
void TPAMSynth2::ApplyOscStringParam(int32_t field, int32_t o, int32_t index) {
  TPAMOscSettings& s = OscSettings[static_cast<size_t>(o)];
  const int32_t v = GetParamInt(index), base = index - field;
  const double milli = v * 0.001, gain = FaderToGain(milli);
  const auto sel = static_cast<int16_t>(v);
  // The filters take every field number from here up, so a string field numbered after them would
  // be stored as a filter value.
  if (field >= osc::kWgFilter1) {
    // Quotient and remainder split the offset into filter and field. With nine fields per filter,
    // offset 11 gives filter 1, field 2.
    const int32_t n = (field - osc::kWgFilter1) / osc::kFilterFields, k = (field - osc::kWgFilter1) % osc::kFilterFields;
    StoreFilterField(s.WGFilters[n], k, v);
    // The on switch and the type come first in a filter group, and only these two change which
    // stages run. Cutoff, Q and the rest are stored without a mark.
    if (k <= osc::kFilterType) MarkOscSourcesAndChainChanged(o);
    return;
  }
  switch (field) {
    // Switching the string asks for a wave rebuild on top of the source and chain marks that a
    // filter switch raises.
    case osc::kWgEnabled:
      s.WGEnabled = v > 0;
      MarkOscSourcesChanged(o);
      MarkOscChainChanged(o);
      MarkOscWaveRebuild(o);
      break;
    // The length is scaled from 44100 Hz to the current rate: 100 becomes 200 at 88200 Hz. The
    // stored result holds only for the rate at the time of the call.
    case osc::kStringLength: s.StringLength = v * Rate() / 44100.0; break;
    case osc::kDamp: s.Damp = milli; break;
    case osc::kWgSpeedCrs: s.WGSpeedCrs = v; break;
    case osc::kWgSpeedFine: s.WGSpeedFine = milli; break;
    case osc::kWgFrq: s.WGFrq = milli; break;
    case osc::kWgPhase: s.WGPhase = milli; break;
    case osc::kWgPosition: s.WGPosition = milli; break;
    case osc::kPreAmp: s.PreAmp = gain; break;
    case osc::kUsePos: s.UsePos = v > 0; break;
    case osc::kFeedback: s.Feedback = milli; break;
    case osc::kWgFbkType: s.WGFbkType = sel; break;
    // Only the value 1 turns sustain on, unlike the other switches here, which accept anything
    // above 0.
    case osc::kWgSustain: s.WGSustain = v == 1; break;
    case osc::kWgClipMode: s.WGClipMode = sel; break;
    // InitSmoother takes clip, centre and smoothing together, so a change to one of them reads all
    // three parameters again through the block's base index.
    case osc::kWgClip: case osc::kWgClipCenter: case osc::kWgClipSmooth:
      TDSPPAMOsc::InitSmoother(s.StringClip, GetParamInt(base + osc::kWgClip) * 0.001,
                               GetParamInt(base + osc::kWgClipCenter) * 0.001,
                               GetParamInt(base + osc::kWgClipSmooth) * 0.001);
      break;
    case osc::kStringDampSrc: s.StringDampSrc = sel; break;
    case osc::kStringDampAmt: s.StringDampAmt = gain; break;
    case osc::kStringLenSrc: s.StringLenSrc = sel; break;
    // Takes the tracking amount of the string length, and also any field below the filters that
    // has no case of its own. A new field therefore needs its own case.
    default: s.StringLenAmt = gain; break;
  }
}

// Works like the string handler, but most pipe values also feed the tuning, so a retune is
// requested unless a case opts out.
void TPAMSynth2::ApplyOscPipeParam(int32_t field, int32_t o, int32_t index) {
  TPAMOscSettings& s = OscSettings[static_cast<size_t>(o)];
  const int32_t v = GetParamInt(index), base = index - field;
  const double milli = v * 0.001, gain = FaderToGain(milli);
  const auto sel = static_cast<int16_t>(v);
  // This range has an upper end, unlike the string's: field numbers past the third filter must
  // still reach the switch.
  if (field >= osc::kPipeFilter1 && field < osc::kPipeFilter1 + 3 * osc::kFilterFields) {
    const int32_t n = (field - osc::kPipeFilter1) / osc::kFilterFields;
    const int32_t k = (field - osc::kPipeFilter1) % osc::kFilterFields;
    StoreFilterField(s.PipeFilters[n], k, v);
    // A filter's on switch or type also asks for a retune, while its other values do not.
    if (k <= osc::kFilterType) {
      MarkOscPipeRetune(o);
      MarkOscSourcesAndChainChanged(o);
    }
    return;
  }
  // Cases that leave with break share the retune mark at the end, and clear this flag if the
  // tuning does not depend on them. Cases that return have set their own marks, because they
  // change the chain as well.
  bool retune = true;
  switch (field) {
    case osc::kPipeEnabled:
      s.PipeEnabled = v > 0;
      MarkOscPipeRetune(o);
      MarkOscSourcesAndChainChanged(o);
      return;
    case osc::kPipeInputMode:
      s.PipeInputMode = sel;
      MarkOscPipeRetune(o);
      MarkOscChainChanged(o);
      return;
    case osc::kPipeInputAmt: s.PipeInputAmt = milli; retune = false; break;
    case osc::kPipeACoarse: s.PipeACoarse = sel; break;
    case osc::kPipeBCoarse: s.PipeBCoarse = sel; break;
    case osc::kPipeAFine: s.PipeAFine = milli; break;
    case osc::kPipeBFine: s.PipeBFine = milli; break;
    // Stored per sample, so the result depends on the rate: 480 at 48000 Hz gives 0.48 / 48000 =
    // 0.00001.
    case osc::kPipeAFrqAdjust: s.PipeAFrqAdjust = milli / Rate(); break;
    case osc::kPipeBFrqAdjust: s.PipeBFrqAdjust = milli / Rate(); break;
    case osc::kPipeBMode:
      s.PipeBMode = sel;
      MarkOscPipeRetune(o);
      MarkOscChainChanged(o);
      return;
    case osc::kPipeBFbk: s.PipeBFbk = milli; break;
    case osc::kPipeF1: s.PipeF1 = gain; retune = false; break;
    case osc::kPipeF2: s.PipeF2 = gain; retune = false; break;
    case osc::kPipeFbkDcy: s.PipeFbkDcy = gain; break;
    case osc::kPipeFbkDamp: s.PipeFbkDamp = gain; break;
    case osc::kPipeFbkVol: s.PipeFbkVol = gain; break;
    case osc::kPipeFbkSrc: s.PipeFbkSrc = sel; break;
    case osc::kPipeFbkAmt: s.PipeFbkAmt = gain; break;
    // As with the string clip, one change rebuilds the smoother from all three parameters.
    // Clipping does not ask for a retune.
    case osc::kPipeClip: case osc::kPipeClipSmooth: case osc::kPipeClipCenter:
      TDSPPAMOsc::InitSmoother(s.PipeClip, GetParamInt(base + osc::kPipeClip) * 0.001,
                               GetParamInt(base + osc::kPipeClipCenter) * 0.001,
                               GetParamInt(base + osc::kPipeClipSmooth) * 0.001);
      retune = false;
      break;
    case osc::kPipeASrc: s.PipeASrc = sel; break;
    case osc::kPipeAAmt: s.PipeAAmt = gain; break;
    case osc::kPipeBSrc: s.PipeBSrc = sel; break;
    case osc::kPipeBAmt: s.PipeBAmt = gain; break;
    case osc::kPipeF2Src: s.PipeF2Src = sel; break;
    default: s.PipeF2Amt = gain; break;
  }
  if (retune) MarkOscPipeRetune(o);
}

// Renders count samples of the oscillator's picture into wave. The scan position belongs to the
// caller, which passes it in and gets it back moved on. Without a picture, or with a count of zero
// or less, both wave and scan stay as they were.
void TPAMSynth2::RenderOscImage(int32_t o, double* wave, int32_t count, double& scan, bool fromStart,
                                double speedMod, double readMod) const {
  const TPAMOscSettings& s = OscSettings[static_cast<size_t>(o)];
  const TOscImage& img = OscParams[static_cast<size_t>(o)].Image;
  const TOscillatorImage* picture = Image(s.ImgIndex);
  if (!picture || count <= 0) return;
  // A start from the beginning replaces the caller's scan with the image position parameter,
  // converted to pixels by the picture.
  if (fromStart) scan = picture->ScaledPixelCount(s.ImgPos);
  TImageWaveRequest r;
  r.ScanPosition = scan;
  // Coarse, fine and modulation parts are handed over separately, first for the scan speed and
  // then for the read speed. The picture combines them.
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
  // The position is read back from the request after the render, so a following call with
  // fromStart false continues from there.
  scan = r.ScanPosition;
}

// Splits the image parameters between two homes: what the oscillator keeps goes to its settings,
// and the rest goes to the card's own record, from which RenderOscImage takes its speeds, colours
// and modes. No marks are raised here.
void TPAMSynth2::ApplyOscImageParam(int32_t field, int32_t o, int32_t index) {
  TPAMOscSettings& s = OscSettings[static_cast<size_t>(o)];
  TOscImage& img = OscParams[static_cast<size_t>(o)].Image;
  const int32_t v = GetParamInt(index);
  const double milli = v * 0.001, gain = FaderToGain(milli);
  switch (field) {
    case osc::kImgMode: img.Mode = static_cast<int16_t>(v); break;
    case osc::kImgIndex: s.ImgIndex = v; break;
    case osc::kImgWaveLen: s.ImgWaveLen = v; break;
    // The oscillator keeps no image speeds: they stay with the card's image code.
    case osc::kImgSpeedCoarse: img.SpeedCoarse = v; break;
    case osc::kImgSpeedFine: img.SpeedFine = milli; break;
    case osc::kImgReadSpeedCoarse: img.ReadSpeedCoarse = v; break;
    case osc::kImgReadSpeedFine: img.ReadSpeedFine = milli; break;
    case osc::kImgPos: s.ImgPos = milli; break;
    case osc::kImgRed: img.Red = milli; break;
    case osc::kImgGreen: img.Green = milli; break;
    case osc::kImgBlue: img.Blue = milli; break;
    case osc::kImgFunc: img.Func = static_cast<int16_t>(v); break;
    case osc::kImgSpeedSrc: s.ImgSpeedSrc = static_cast<int16_t>(v); break;
    case osc::kImgSpeedAmt: s.ImgSpeedAmt = gain; break;
    case osc::kImgReadSrc: s.ImgReadSrc = static_cast<int16_t>(v); break;
    case osc::kImgReadAmt: s.ImgReadAmt = gain; break;
    case osc::kImgLenSrc: s.ImgLenSrc = static_cast<int16_t>(v); break;
    default: s.ImgLenAmt = gain; break;
  }
}

// Cases that return ask for a wave rebuild, except the reserved field, which does nothing.
// Everything that breaks out of the switch reaches the last line and marks the wave outdated
// instead.
void TPAMSynth2::ApplyOscPAMParam(int32_t field, int32_t o, int32_t index) {
  TPAMOscSettings& s = OscSettings[static_cast<size_t>(o)];
  const int32_t v = GetParamInt(index);
  const double milli = v * 0.001, gain = FaderToGain(milli);
  const auto sel = static_cast<int16_t>(v);
  // Half-open test: first 10 and count 4 accept 10 to 13.
  const auto in = [field](int32_t first, int32_t count) { return field >= first && field < first + count; };
  switch (field) {
    case osc::kPamReserved3: return;
    case osc::kPamUpdMode: s.PAMUpdMode = sel; MarkOscWaveRebuild(o); return;
    case osc::kPamUpdateFreq: s.PAMUpdateFreq = sel; MarkOscWaveRebuild(o); return;
    case osc::kPamFunc: s.PAMFunc = sel; MarkOscWaveRebuild(o); return;
    case osc::kPamEnvFunc: s.PAMEnvFunc = sel; MarkOscWaveRebuild(o); return;
    case osc::kPamForceLen256: s.ForceLen256 = v; MarkOscWaveRebuild(o); return;
    case osc::kPamPeakCount: s.PeakCount = sel; break;
    case osc::kPamDcAdjust: s.PAMDCAdjust = milli; break;
    // The coarse frequency runs in steps of 0.192: a parameter value of 500 is stored as 96.
    case osc::kPamFrqCoarse: s.PAMFrqCoarse = milli * 192; break;
    case osc::kPamFrqFine: s.PAMFrqFine = milli; break;
    default:
      // Modulators are laid out one after another, each with all its fields. With five fields
      // each, offset 7 is modulator 1, field 2.
      if (in(osc::kPamMod1, osc::kPamModCount * osc::kPamModFields)) {
        const int32_t m = (field - osc::kPamMod1) / osc::kPamModFields;
        switch ((field - osc::kPamMod1) % osc::kPamModFields) {
          case osc::kPamModMode: s.PAMModMode[m] = sel; break;
          // The fader gain is scaled down to a fortieth, so unity gain gives a frequency of 0.025.
          case osc::kPamModFrq: s.PAMModFrq[m] = gain * 0.025; break;
          case osc::kPamModAmp: s.PAMModAmp[m] = gain; break;
          case osc::kPamModPhase: s.PAMModPhase[m] = milli; break;
          default: s.PAMModWave[m] = sel; break;
        }
      } else if (in(osc::kPamPeakWave1, 4 * osc::kPamPeaks)) {
        // Wave, frequency, amplitude and phase: written straight into every
        // voice's peak oscillators, but for the frequency.
        const size_t k = static_cast<size_t>((field - osc::kPamPeakWave1) % osc::kPamPeaks);
        // Going back by the peak number gives the first field of the row, which tells the
        // property. With eight peaks, offset 10 is peak 2 in the row that starts at offset 8.
        const int32_t first = field - static_cast<int32_t>(k);
        if (first == osc::kPamPeakFrq1) {
          // The frequency alone goes to the settings, in tenths around a centre of 128: 0 gives
          // 128 and -120 gives 116.
          s.Peaks[k].PitchOffset = v * 0.1 + 128;
        } else {
          const double amp = FaderToGain(static_cast<double>(GetParamValue(index)) * 0.001);
          // These values exist only in the voices' peak oscillators, so each voice has to be
          // visited. The row decides which setter is called.
          ForEachOsc(o, [&](TDSPPAMOsc& osc) {
            TDSPOscillator& peak = *osc.PeakOsc[k];
            if (first == osc::kPamPeakWave1) peak.SetWave(v);
            else if (first == osc::kPamPeakAmp1) peak.SetAmplitude(amp);
            else peak.SetStartPhase(milli);
          });
        }
      } else if (in(osc::kPamPeakDc1, 4 * osc::kPamPeaks)) {
        // The DC offset, then the three modulation depths.
        TPAMPeak& peak = s.Peaks[(field - osc::kPamPeakDc1) % osc::kPamPeaks];
        // Row 0 is the offset, and rows 1 to 3 go to Depth[0] to Depth[2], hence the minus one.
        const int32_t row = (field - osc::kPamPeakDc1) / osc::kPamPeaks;
        (row == 0 ? peak.DC : peak.Depth[row - 1]) = milli;
      } else {
        // Whatever no case or range above has claimed is taken as a peak length. The subtraction
        // is not range-checked, so a new PAM field must be handled earlier.
        s.Peaks[field - osc::kPamPeakLen1].Length = v;
      }
      break;
  }
  MarkOscWaveOutdated(o);
}

// Only the on switch and the function change the chain. The other formant values are stored
// without a mark, and the two wave selectors go through the store.
void TPAMSynth2::ApplyOscFormantParam(int32_t field, int32_t o, int32_t index) {
  TPAMOscSettings& s = OscSettings[static_cast<size_t>(o)];
  const int32_t v = GetParamInt(index);
  const double fv = GetParamValue(index);
  switch (field) {
    case osc::kFormantsOn: s.FormantsOn = v > 0; MarkOscChainChanged(o); break;
    case osc::kFormantCombine: s.FormantCombine = static_cast<uint8_t>(v); break;
    case osc::kFormantPitchOption: s.FormantPitchOption = static_cast<uint8_t>(v); break;
    case osc::kFormantBase: s.FormantBase = v * 0.001; break;
    // The range is stored as it comes, without the factor 0.001 that the other formant values get.
    case osc::kFormantRange: s.FormantRange = static_cast<float>(fv); break;
    case osc::kFormantPitch: s.FormantPitch = v * 0.001; break;
    case osc::kFormantFunc: s.FormantFunc = static_cast<uint8_t>(v); MarkOscChainChanged(o); break;
    case osc::kFormant1Tune: s.Formant1Tune = static_cast<float>(fv * 0.001); break;
    case osc::kFormant1Fine: s.Formant1Fine = static_cast<float>(fv * 0.001); break;
    case osc::kFormant1Phase: s.Formant1Phase = static_cast<float>(fv * 0.001); break;
    case osc::kFormant2Tune: s.Formant2Tune = static_cast<float>(fv * 0.001); break;
    case osc::kFormant2Fine: s.Formant2Fine = static_cast<float>(fv * 0.001); break;
    case osc::kFormant2Phase: s.Formant2Phase = static_cast<float>(fv * 0.001); break;
    // The selector's value is not passed on: binding the slot ends in RenderWaveSlot, which reads
    // the parameter itself.
    case osc::kFormant1Wave: case osc::kFormant2Wave:
      // The store renders the formant's table from the selector (0: the drawn wave).
      BindOscEnvelope(o, field == osc::kFormant1Wave ? kFormant1WaveSlot : kFormant2WaveSlot);
      break;
    // Four fields per formant, source and amount in turn. For k = 6, f is 1, pair is 2 / 2 = 1,
    // and the even number means a source: formant 2's second pair. For k = 5 it is the amount of
    // formant 2's first pair.
    default: {
      // Formant 1's two tracking pairs, then formant 2's.
      const int32_t k = field - osc::kFormantTrack1, f = k / 4, pair = k % 4 / 2;
      if (k % 2 == 0) (f ? s.Formant2Src : s.Formant1Src)[pair] = static_cast<int16_t>(v);
      else (f ? s.Formant2Amt : s.Formant1Amt)[pair] = FaderToGain(v * 0.001);
      break;
    }
  }
}

void TPAMSynth2::ApplyOscEnvParam(int32_t field, int32_t o, int32_t index) {
  const int32_t k = field - osc::kEnv1;
  ApplyOscEnvField(o, k / osc::kEnvFields, k % osc::kEnvFields, index);
}

// Modulation envelopes follow the oscillator envelopes in the slot numbering, so kEnvCount is
// added. They have their own field list, which the table translates into the oscillator envelopes'
// field numbers so that both kinds share one handler.
void TPAMSynth2::ApplyOscModEnvParam(int32_t field, int32_t o, int32_t index) {
  const int32_t k = field - osc::kModEnv1;
  ApplyOscEnvField(o, osc::kEnvCount + k / osc::kModEnvFields, osc::kModEnvField[k % osc::kModEnvFields], index);
}

// Divides a slot's parameters between the play values and the settings record that BindOscEnvelope
// hands to the slot's envelope. Both are kept per oscillator and slot, not per program.
void TPAMSynth2::ApplyOscEnvField(int32_t o, int32_t slot, int32_t field, int32_t index) {
  TSlotPlay& p = SlotPlay[static_cast<size_t>(o)][static_cast<size_t>(slot)];
  TOscEnvSlot& e = OscEnv[static_cast<size_t>(o)][static_cast<size_t>(slot)];
  TMultiPointEnvSettings& r = e.Settings;
  const int32_t v = GetParamInt(index);
  const auto milli = [&] { return static_cast<float>(GetParamValue(index) * 0.001); };
  // Scales are in hundredths: 150 gives 1.5. Sustain and the LFO offsets use thousandths instead,
  // so 500 gives 0.5.
  const auto centi = static_cast<float>(v * 0.01);
  switch (field) {
    case osc::kEnvPower:
      // The power state is held in three places that must agree: the play value, the record and
      // the oscillator's bit mask. Slot 4 is bit 4, value 16. With 23 slots, a 32-bit mask has
      // room for them all.
      p.Power = r.Enabled = v > 0;
      if (p.Power) PoweredSlots[static_cast<size_t>(o)] |= 1u << slot;
      else PoweredSlots[static_cast<size_t>(o)] &= ~(1u << slot);
      break;
    // The slot's amplitude and the sustain below both end in a field called LevelScale, but in
    // different structures: this one is a play value, the sustain belongs to the record.
    case osc::kEnvAmp: p.LevelScale = centi; break;
    case osc::kEnvSpeed: r.TimeScale = centi; break;
    case osc::kEnvAttack: r.AttackTimeScale = centi; break;
    case osc::kEnvDecay: r.DecayTimeScale = centi; break;
    case osc::kEnvSustain: r.LevelScale = milli(); break;  // the sustain level
    case osc::kEnvRelease: r.ReleaseTimeScale = centi; break;
    // The mode is kept whole for the envelope, and a separate flag records whether it is exactly
    // 2.
    case osc::kEnvNewNoteReset:
      r.TriggerMode = static_cast<uint8_t>(v);
      e.ResetMode2 = v == 2;
      break;
    case osc::kEnvLfoFrq: r.LfoRateScale = centi; break;
    case osc::kEnvLfoPhase: r.LfoPhaseOffset = milli(); break;
    case osc::kEnvLfoPw: r.LfoWidthOffset = milli(); break;
    case osc::kEnvLfoCurve: r.LfoCurveOffset = milli(); break;
    case osc::kEnvLfoSkew: r.LfoCentreOffset = milli(); break;
    case osc::kEnvTrackSpeedSrc: p.SpeedSrc = static_cast<int16_t>(v); break;
    case osc::kEnvTrackSpeedAmt: p.SpeedAmt = FaderToGain(v * 0.001); break;
    case osc::kEnvTrackAmpSrc: p.AmpSrc = static_cast<int16_t>(v); break;
    default: p.AmpAmt = FaderToGain(v * 0.001); break;
  }
}
