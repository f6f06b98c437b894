/*
 * Supplies what the one-voice cards share: it builds their pool voice, turns common parameters
 * into render values, and opens and closes each block. StartBlock hands out a voice only after any
 * due ControlUpdate, and FinishBlock must follow the card's rendering. ControlCounter links the
 * parts: -1, set by a new voice, certain note starts or a finished envelope, makes the next block
 * with a sounding voice begin with a control update.
 */
#include "cards/instruments/MonoUnitCard.h"

#include <cstring>

#include "base/NumberHelpers.h"

namespace monocard {

TMonoUnitCard::TMonoUnitCard(const TUnitCardSetup& setup) : Setup(setup) {
  DefaultNrpnMaps = setup.DefaultNrpnMaps;
  if (setup.OnePoolVoice) {
    RequestedPolyphony = 1;
    PolyphonyChanged = true;
  }
}

TEffectEditorLayout TMonoUnitCard::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (HasEditor) {
    AddPageUnderTitle(layout, Setup.PageCaption, Setup.PageHeight);
    if (Setup.PresetSelectors) layout.AddPresetControls();
  }
  return layout;
}

std::unique_ptr<TVoiceBase> TMonoUnitCard::CreateVoice(int16_t) {
  auto v = std::make_unique<TDSPEnvVoice>();
  // The cards multiply their samples by Env1.OutputBuffer, so the envelope has to write into
  // buffers.
  v->Env1.SetUseBuffers(true);
  ControlCounter = -1;
  return v;
}

void TMonoUnitCard::InitVoiceNote(int16_t index) {
  TSynthLayerCard::InitVoiceNote(index);
  if (ModResetOnNote) {
    // The sine restarts almost at zero, so the cutoff begins close to its unmodulated value.
    ModPhase = 0.001;
    ControlCounter = -1;
  }
  if (Setup.ControlUpdateOnNote) ControlCounter = -1;
}

double TMonoUnitCard::TimeMs(int32_t index) { return RoundTimecentsToMs(static_cast<float>(GetParamInt(index))); }

bool TMonoUnitCard::ApplyUnitParam(const TUnitParams& p, int32_t index) {
  // Parameters a card lacks are stored as -1, so a negative index would otherwise match one of
  // them.
  if (index < 0) return false;
  const int32_t v = GetParamInt(index);
  if (index == p.Gain) {
    const double fader = p.GainFromValue ? GetParamValue(index) * 0.001 : v * 0.001;
    VoiceParams.Level = static_cast<float>(FaderToGain(fader));
    NotifyVoices();
  } else if (index == p.Tune || index == p.Fine) {
    // Either knob recomputes the sum from both: Tune 2 with Fine -50 gives 1.5 semitones.
    FineTune = GetParamInt(p.Tune) + GetParamInt(p.Fine) * 0.01;
    UpdateTuning();
  } else if (index == p.Glide) {
    GlideSamples = TimeMs(index) * Context->SamplesPerMs;
    GlideStep = SafeReciprocal(GlideSamples);
  } else if (index == p.BendRange) {
    BendRange = v;
    UpdatePitchBend();
  } else if (index == p.Attack) {
    const double ms = TimeMs(index);
    ForEachEnvelope([ms](TDSPADSR& e) { e.SetAttack(ms); });
  } else if (index == p.Decay) {
    const double ms = TimeMs(index);
    ForEachEnvelope([ms](TDSPADSR& e) { e.SetDecay(ms); });
  } else if (index == p.Release) {
    const double ms = TimeMs(index);
    ForEachEnvelope([ms](TDSPADSR& e) { e.SetRelease(ms); });
  } else if (index == p.Sustain) {
    ForEachEnvelope([v](TDSPADSR& e) { e.SetSustain(v * kOver127); });
  } else if (index == p.Cutoff) {
    FilterCutoff = v;
  } else if (index == p.Q) {
    // More Q means less damping: 100 gives 1.2, and the row's top of 1300 brings it down to about
    // 0.
    Damping = 1.3 - v * 0.001;
  } else if (index == p.EnvAmt) {
    EnvAmount = v * 0.01;
  } else if (index == p.Distortion) {
    ShapeThreshold = 1.0 - v * 0.001;
  } else if (index == p.ModAmt) {
    // The depth is added to the cutoff: 100 swings it by up to 300 either way.
    ModDepth = 3.0 * v;
  } else if (index == p.ModSpd) {
    ModIncrement = ModulatorIncrement(v);
  } else if (index == p.ModRst) {
    ModResetOnNote = v == 1;
  } else {
    return false;
  }
  return true;
}

double TMonoUnitCard::UpdateNoiseFilter(TDSPEnvVoice& v, uint8_t filterMode) {
  // Kept before StepModulator replaces it, since the cutoff below uses the value of the update
  // before.
  const double previous = ModOutput;
  ModOutput = StepModulator();
  // The envelope advances before EnvelopeCutoff reads its level. This happens once per control
  // update, so a card using this must not also run Env1 itself.
  v.Env1.ProcessBlock();
  double p = v.Age < GlideSamples ? v.GlideFrom + v.Age * (v.Note - v.GlideFrom) * GlideStep : v.Note;
  p += TuningTotal + 36.0 + BendSemitones;
  v.Pitch = v.Note;
  const double fc = EnvelopeCutoff(v.Env1, previous);
  if (filterMode == 0) Filter.SetLowPass(fc, Damping, *Context);
  else Filter.SetHighPass(fc, Damping, *Context);
  return p;
}

TMonoUnitCard::TUnitBlock TMonoUnitCard::StartBlock(std::string_view seedUnit) {
  // A due seed is set before any sample is drawn, so the block's noise starts from the rack
  // place's own sequence.
  if (!seedUnit.empty() && NoiseSeed.Due(RackId)) Random.Seed(CardSeed(seedUnit, RackId));
  UpdateVoiceCount();
  BlockHasSound = false;
  TailsOver = true;
  const int32_t frames = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  if (Voices.empty() || Voices[0]->State == kVoiceFree) {
    std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
    return {nullptr, out, frames};
  }
  BlockHasSound = true;
  // The cast relies on CreateVoice; a card that overrides it must still make a TDSPEnvVoice.
  auto* v = static_cast<TDSPEnvVoice*>(Voices[0].get());
  if (ControlCounter == -1) ControlUpdate(*v);
  return {v, out, frames};
}

void TMonoUnitCard::FinishBlock(TDSPEnvVoice& v, double* out, int32_t frames, bool over) {
  if (v.Env1.Finished) {
    // The next note then gets new pitch and filter values before its first sample.
    ControlCounter = -1;
    EndVoice(v);
  }
  // Peaks are limited even in the block where the voice ends, since its samples are still heard.
  if (over) LimitPeaks(out, 2 * frames, OutputCeiling(VoiceParams.Level));
}

}  // namespace monocard
