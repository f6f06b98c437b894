// The instrument card base's settings: a chain parameter's change by its
// slot (the chain's own settings, each effect's, the linked left and right
// pairs), the modulation targets' bases and setters, and the FX LFOs and
// routings that move them each block.
#include "cards/base/InstrumentCardBase.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"

namespace {
// Being a float constant, it sets the precision of each product: a double times kMilli is computed
// in double, an int32_t times kMilli in float. The limiter lines widen it to double first, so
// their integer settings don't go through float arithmetic.
constexpr float kMilli = 0.001f;  // the Single 0.001 the conversions use

// Wet, dry, clip, amplitude, input and output levels share this path: the setting is brought to
// thousandths, so 1000 enters FaderToGain as about 1.0, and the fader curve is applied there.
double Gain(double v) { return FaderToGain(v * kMilli); }
// Used for the base values of the phaser, chorus and FX LFO frequencies, so these settings run
// along a note scale rather than in hertz. Equal steps of the setting are therefore equal
// frequency ratios.
double LfoFrequency(double v) { return NoteToFreq(v) * 10.0; }

// Linked pairs of one effect: left slot, right slot, link byte index; Target
// marks pairs that are modulation targets.
struct TPair {
  int16_t Left, Right;
  // Index into LinkFlags, where the owning effect's channel mode is kept. All pairs of one effect
  // share one entry, so they link and unlink together.
  uint8_t Link;
  // Decides who keeps the right side in step. For a target pair it is SetTarget, which also
  // carries the modulation over; for the others it is ApplySlot, which re-applies the right slot
  // with the left parameter's value.
  bool Target;
};
// These are positions in LinkFlags, written by ApplyEffectSwitches and read by ApplySlot and
// SetTarget. The reverb has no index here because it has no linked pairs.
constexpr uint8_t kLinkDist = 0, kLinkChorus = 1, kLinkXFilter = 2, kLinkDelay = 3, kLinkPhaser = 4, kLinkEq = 5;

// PairOfLeft and PairOfRight search this table from the top and take the first match, so a slot
// should stand on one side of one pair only. A slot that were the right of one pair and the left
// of another would make the link calls run on along the chain. The XFilter's stage pairs are
// computed instead of listed.
const TPair kPairs[] = {
    {kSlotDistDriveL, kSlotDistDriveR, kLinkDist, true}, {kSlotDistL1Cutoff, kSlotDistR1Cutoff, kLinkDist, true},
    {kSlotDistL1Q, kSlotDistR1Q, kLinkDist, true}, {kSlotDistL1Band, kSlotDistR1Band, kLinkDist, true},
    {kSlotDistL2Cutoff, kSlotDistR2Cutoff, kLinkDist, true}, {kSlotDistL2Q, kSlotDistR2Q, kLinkDist, true},
    {kSlotDistL2Band, kSlotDistR2Band, kLinkDist, true}, {kSlotDistL1On, kSlotDistR1On, kLinkDist, false},
    {kSlotDistL2On, kSlotDistR2On, kLinkDist, false}, {kSlotDistL1Type, kSlotDistR1Type, kLinkDist, false},
    {kSlotDistL2Type, kSlotDistR2Type, kLinkDist, false}, {kSlotDistTypeL, kSlotDistTypeR, kLinkDist, false},
    {kSlotPhaserPhaseL, kSlotPhaserPhaseR, kLinkPhaser, true},
    {kSlotPhaserDepthL, kSlotPhaserDepthR, kLinkPhaser, true},
    {kSlotPhaserFeedbackL, kSlotPhaserFeedbackR, kLinkPhaser, true},
    {kSlotPhaserLfoFreqL, kSlotPhaserLfoFreqR, kLinkPhaser, true},
    {kSlotPhaserLfoAmpL, kSlotPhaserLfoAmpR, kLinkPhaser, true},
    {kSlotPhaserWaveL, kSlotPhaserWaveR, kLinkPhaser, false},
    {kSlotPhaserStagesL, kSlotPhaserStagesR, kLinkPhaser, false},
    {kSlotDelayFeedbackL, kSlotDelayFeedbackR, kLinkDelay, true},
    {kSlotDelayFilterLBand, kSlotDelayFilterRBand, kLinkDelay, true},
    {kSlotDelayFilterLQ, kSlotDelayFilterRQ, kLinkDelay, true},
    {kSlotDelayFilterLCutoff, kSlotDelayFilterRCutoff, kLinkDelay, true},
    {kSlotDelayLengthL, kSlotDelayLengthR, kLinkDelay, false},
    {kSlotDelayFilterLOn, kSlotDelayFilterROn, kLinkDelay, false},
    {kSlotDelayFilterLType, kSlotDelayFilterRType, kLinkDelay, false},
    {kSlotChorusFeedbackL, kSlotChorusFeedbackR, kLinkChorus, true},
    {kSlotChorusLfo1FreqL, kSlotChorusLfo1FreqR, kLinkChorus, true},
    {kSlotChorusLfo1AmpL, kSlotChorusLfo1AmpR, kLinkChorus, true},
    {kSlotChorusLfo2FreqL, kSlotChorusLfo2FreqR, kLinkChorus, true},
    {kSlotChorusLfo2AmpL, kSlotChorusLfo2AmpR, kLinkChorus, true},
    {kSlotChorusLengthL, kSlotChorusLengthR, kLinkChorus, false},
    {kSlotChorusLfo1WaveL, kSlotChorusLfo1WaveR, kLinkChorus, false},
    {kSlotChorusLfo2WaveL, kSlotChorusLfo2WaveR, kLinkChorus, false},
    {kSlotChorusSizeL, kSlotChorusSizeR, kLinkChorus, false}, {kSlotEqLeftLow, kSlotEqRightLow, kLinkEq, true},
    {kSlotEqLeftMid, kSlotEqRightMid, kLinkEq, true}, {kSlotEqLeftHigh, kSlotEqRightHigh, kLinkEq, true},
    {kSlotEqLeftFreq, kSlotEqRightFreq, kLinkEq, true}, {kSlotEqLeftPower, kSlotEqRightPower, kLinkEq, true},
};

// Gives the pair whose left side is this slot, or null when the slot is unpaired or is a right
// side. That null is what ends the link recursion after one step from left to right.
const TPair* PairOfLeft(int slot) {
  for (const TPair& p : kPairs)
    if (p.Left == slot) return &p;
  // The XFilter's left stages pair with the right ones; cutoff, Q and band are targets.
  if (slot >= kSlotXStageFirst && slot < kSlotXStageFirst + kXStageSideSlots) {
    // One static object serves all stage slots, so a returned stage pair holds only until the next
    // call with a stage slot. Callers read Right out of it before they make the call that may come
    // back here.
    static TPair x;
    // The right twin lies exactly one side's worth of slots further on. The remainder gives the
    // part within the stage, and parts from kXStageCutoff upward are marked as targets; this
    // relies on the length and type parts being numbered below the cutoff.
    x = {static_cast<int16_t>(slot), static_cast<int16_t>(slot + kXStageSideSlots), kLinkXFilter,
         (slot - kSlotXStageFirst) % kXStagePartCount >= kXStageCutoff};
    return &x;
  }
  return nullptr;
}
// The mirror of PairOfLeft: null for left sides and unpaired slots. ApplySlot and SetTarget use it
// to find whose value a linked right side should take.
const TPair* PairOfRight(int slot) {
  for (const TPair& p : kPairs)
    if (p.Right == slot) return &p;
  if (slot >= kSlotXStageFirst + kXStageSideSlots && slot <= kSlotXStageLast) {
    // This object is separate from the one in PairOfLeft, so a lookup in one direction doesn't
    // overwrite a pair obtained from the other.
    static TPair x;
    // The part is taken from the right slot itself. It comes out the same as for the left twin
    // because a side holds a whole number of stages.
    x = {static_cast<int16_t>(slot - kXStageSideSlots), static_cast<int16_t>(slot), kLinkXFilter,
         (slot - kSlotXStageFirst) % kXStagePartCount >= kXStageCutoff};
    return &x;
  }
  return nullptr;
}

// Filter settings on the concrete filter a multi-mode filter holds; none held, nothing done.
void FilterCutoff(TDSPMultiFilter& f, double v) {
  if (TDSPCustomFilter* c = f.GetFilter()) c->SetCutoff(v);
}
void FilterQ(TDSPMultiFilter& f, double v) {
  if (TDSPCustomFilter* c = f.GetFilter()) c->SetResonance(v);
}
void FilterBand(TDSPMultiFilter& f, double v) {
  if (TDSPCustomFilter* c = f.GetFilter()) c->SetBandwidth(v);
}
// Setting a type builds filter objects, so an unchanged type is skipped. Re-applying a setting, as
// the link handling does, then leaves the current filter in place.
void FilterType(TDSPMultiFilter& f, int32_t v) {
  if (static_cast<double>(v) != f.FilterTypeValue) f.SetFilterType(v);
}

// A modulation target's base value from its parameter's value.
double ModTargetBase(int32_t slot, double v) {
  // The result is what SetTarget multiplies by one plus the modulation, so it must already be in
  // the unit the effect's setter takes. A new target slot without a case here falls through to the
  // fader curve at the end.
  switch (slot) {
    // Plain thousandths without the fader curve: a setting of 500 gives about 0.5.
    case kSlotReverbFeedback: case kSlotDistDriveL: case kSlotDistDriveR: case kSlotDistSurround:
    case kSlotPhaserPhaseL: case kSlotPhaserPhaseR: case kSlotPhaserDepthL: case kSlotPhaserDepthR:
      return v * kMilli;
    case kSlotPhaserShift: return v * 0.1;
    case kSlotReverbF1Q: case kSlotReverbF1Band: case kSlotReverbF2Q: case kSlotReverbF2Band:
    case kSlotDistL1Q: case kSlotDistL1Band: case kSlotDistL2Q: case kSlotDistL2Band:
    case kSlotDistR1Q: case kSlotDistR1Band: case kSlotDistR2Q: case kSlotDistR2Band:
    case kSlotDelayFilterLQ: case kSlotDelayFilterLBand: case kSlotDelayFilterRQ: case kSlotDelayFilterRBand:
    case kSlotEqLeftPower: case kSlotEqRightPower:
      return v * kMilli;
    case kSlotReverbF1Cutoff: case kSlotReverbF2Cutoff: case kSlotDistL1Cutoff: case kSlotDistL2Cutoff:
    case kSlotDistR1Cutoff: case kSlotDistR2Cutoff: case kSlotDelayFilterLCutoff: case kSlotDelayFilterRCutoff:
    case kSlotEqLeftFreq: case kSlotEqRightFreq:
      // Cutoffs and frequencies pass through unscaled; the filter setters receive the parameter's
      // own number.
      return v;
    case kSlotEqLeftLow: case kSlotEqLeftMid: case kSlotEqLeftHigh:
    case kSlotEqRightLow: case kSlotEqRightMid: case kSlotEqRightHigh:
      // A setting of 68 gives 1.0, 34 gives 0.5 and -68 gives -1.0.
      return v / 68.0;
    case kSlotPhaserLfoFreqL: case kSlotPhaserLfoFreqR: case kSlotChorusLfo1FreqL: case kSlotChorusLfo2FreqL:
    case kSlotChorusLfo1FreqR: case kSlotChorusLfo2FreqR:
      return LfoFrequency(v);
    // pans, mixes, feedbacks and crossings: 200 is 1
    case kSlotReverbPan: case kSlotReverbMix: case kSlotDistPan: case kSlotDistMix:
    case kSlotPhaserPan: case kSlotPhaserMix: case kSlotPhaserFeedbackL: case kSlotPhaserFeedbackR:
    case kSlotPhaserCrossLR: case kSlotPhaserCrossRL: case kSlotDelayMix: case kSlotDelayCrossLR:
    case kSlotDelayCrossRL: case kSlotDelayFeedbackL: case kSlotDelayFeedbackR: case kSlotDelayPan:
    case kSlotChorusPan: case kSlotChorusMix: case kSlotChorusFeedbackL: case kSlotChorusFeedbackR:
    case kSlotChorusCrossLR: case kSlotChorusCrossRL: case kSlotXFilterMix: case kSlotXFilterPan:
    case kSlotEqPan: case kSlotEqMix:
      // So 100 becomes 0.5 and, where a parameter goes below zero, -200 becomes -1.
      return v * 0.005;
    default:
      // The FX LFOs' own frequencies are targets too, which lets one LFO move another or itself.
      if (slot >= kSlotFxLfoFreqFirst && slot < kSlotFxLfoFreqFirst + kFxLfoCount) return LfoFrequency(v);
      // Only the cutoff stays as it is; the other stage parts are taken as thousandths, matching
      // the named filter cases above.
      if (slot >= kSlotXStageFirst && slot <= kSlotXStageLast)
        return (slot - kSlotXStageFirst) % kXStagePartCount == kXStageCutoff ? v : v * kMilli;
      return Gain(v);  // wet, dry, clip, LFO amplitudes
  }
}

// Settings that build objects (filter types, the reverb's lines).
bool BuildsObjects(int32_t slot) {
  // ApplySlot asks this before it applies a setting: a yes may hand the slot over to another
  // thread, or grant an allocation permit during an offline render. A setting that allocates has
  // to be listed here, or it would be built directly on the audio thread.
  switch (slot) {
    case kSlotReverbMode: case kSlotReverbSize: case kSlotReverbF1Type: case kSlotReverbF2Type:
    case kSlotDistL1Type: case kSlotDistL2Type: case kSlotDistR1Type: case kSlotDistR2Type:
    case kSlotDelayFilterLType: case kSlotDelayFilterRType: case kSlotOutFilterType:
      return true;
    default:
      return slot >= kSlotXStageFirst && slot <= kSlotXStageLast &&
               (slot - kSlotXStageFirst) % kXStagePartCount == kXStageType;
  }
}
}  // namespace

// Works in two passes. The first adds up what each route contributes to its target, the second
// sets each touched target once with its full sum. Summing first matters because SetTarget
// replaces the value; setting it route by route would leave only the last route's effect.
void TInstrumentCardBase::ApplyFXLFOs() {
  const int32_t swIndex = ChainParam(kSlotFxModOn);
  // A chain without this parameter counts as modulation switched off.
  const int32_t sw = swIndex >= 0 ? GetParamInt(swIndex) : 0;
  const int32_t route = ChainParam(kSlotRouteFirst);
  const int32_t count = ModTargetCount();
  if (sw == 0) {
    // Nothing was modulated since the last restore, so the targets already stand at their base
    // values and the call costs almost nothing.
    if (!FxModActive) return;
    for (int n = 0; n < kRouteCount && route >= 0; ++n) {
      const int32_t t = GetParamInt(route + kRoutePartCount * n + kRouteTarget);
      // CtrlChanged recomputes the target's base and sets it with zero modulation, so the effect
      // doesn't stay at the last swing of the LFO. This runs once, on the first call after the
      // switch goes off.
      if (t > 0 && t < count) CtrlChanged(ChainParam(TargetSlot[static_cast<size_t>(t)]));
    }
    FxModActive = false;
    return;
  }
  FxModActive = true;
  // Each LFO advances by one sample per call of this method, not per audio sample, and does so
  // whether or not a route uses it.
  for (auto& l : FxLfo) l->ProcessSample();
  // The sums start from zero on each call; otherwise the offsets would pile up from block to
  // block.
  ModSum.fill(0.0f);
  std::fill(TargetTouched.begin(), TargetTouched.end(), 0);
  for (int n = 0; n < kRouteCount && route >= 0; ++n) {
    // A route is kRoutePartCount consecutive parameters, so route n starts at route plus n times
    // that count, and the part constants pick the source, target and amount within it.
    const int32_t s = GetParamInt(route + kRoutePartCount * n + kRouteSource);
    if (s <= 0) continue;
    const int32_t t = GetParamInt(route + kRoutePartCount * n + kRouteTarget);
    // Target 0 means no target, and the upper bound protects the lookups in TargetTouched and
    // TargetSlot.
    if (t <= 0 || t >= count) continue;
    TargetTouched[static_cast<size_t>(t)] = 1;
    // ModSum is indexed by chain slot, while TargetTouched is indexed by target number. TargetSlot
    // translates between the two.
    const size_t c = static_cast<size_t>(TargetSlot[static_cast<size_t>(t)]);
    // Sources count from 1, so source 1 is FxLfo[0]. A source number above the LFOs adds nothing,
    // yet its target is still marked and gets set.
    const double m = s <= kFxLfoCount ? FxLfo[static_cast<size_t>(s - 1)]->Output : 0.0;
    const double a = FaderToGain(GetParamValue(route + kRoutePartCount * n + kRouteAmount) * kMilli);
    // Several routes to one target add up. With amount gains 0.5 and 0.25 and LFO outputs 1 and -1
    // the sum is 0.25, and a base of 0.8 is then set as 1.25 * 0.8 = 1.0.
    ModSum[c] = static_cast<float>(ModSum[c] + a * m);
  }
  for (int32_t i = 0; i < count; ++i)
    if (TargetTouched[static_cast<size_t>(i)]) {
      const int16_t slot = TargetSlot[static_cast<size_t>(i)];
      // This comes after the LFOs were advanced, so a route that moves an LFO's frequency or
      // amplitude shows in its output from the next call on.
      SetTarget(slot, ModSum[static_cast<size_t>(slot)]);
    }
}

// Sends each modulation target within the inclusive slot range through CtrlChanged again, which
// recomputes its base and consults the link flags afresh. Slots that are not targets are left
// alone.
void TInstrumentCardBase::ReapplyModTargets(int32_t first, int32_t last) {
  for (int16_t slot : TargetSlot)
    if (slot >= first && slot <= last) CtrlChanged(ChainParam(slot));
}

// ---- parameter changes ----------------------------------------------------------------------

double TInstrumentCardBase::SlotValue(int32_t slot) {
  // A slot this chain has no parameter for reads as 0, so callers need no check of their own.
  const int32_t p = ChainParam(slot);
  return p >= 0 ? GetParamValue(p) : 0.0;
}

int32_t TInstrumentCardBase::SlotInt(int32_t slot) {
  const int32_t p = ChainParam(slot);
  return p >= 0 ? GetParamInt(p) : 0;
}

// The wave is compared after clamping to 0 to 127, so a request for 200 counts as unchanged when
// the oscillator already holds 127.
void TInstrumentCardBase::SetWaveIfChanged(TDSPOscillator& osc, int32_t wave) {
  // A re-apply of an unchanged wave must not rebuild the oscillator.
  if (osc.WaveNumber() != std::clamp(wave, 0, 127)) osc.SetWave(wave);
}

// Turns the pre and post shift into a delay on one side only: a negative shift delays the left
// channel, a positive one the right. Both stages are recomputed whichever of the two settings
// changed.
void TInstrumentCardBase::UpdateStageDelays() {
  for (int post = 0; post < 2; ++post) {
    // The setting is in tenths of a millisecond, so 50 is 5 ms, which at 48 samples per
    // millisecond makes a delay of 240 samples.
    const double d = SlotValue(post ? kSlotPostShift : kSlotPreShift) * 0.1;
    // StageState holds pairs, pre before post: left positions at 0 and 1, left lengths at 2 and 3,
    // right positions at 4 and 5, right lengths at 6 and 7.
    int32_t& posL = StageState[static_cast<size_t>(post)];
    int32_t& lenL = StageState[static_cast<size_t>(2 + post)];
    int32_t& posR = StageState[static_cast<size_t>(4 + post)];
    int32_t& lenR = StageState[static_cast<size_t>(6 + post)];
    // Shifts below 0.15 ms count as none: a setting of 1 (0.1 ms) resets both sides, while 2 (0.2
    // ms) delays.
    if (std::fabs(d) < 0.15) {
      lenL = lenR = 1;
      posL = posR = 0;
      continue;
    }
    int32_t len = static_cast<int32_t>(std::nearbyint(std::fabs(d) * Context->SamplesPerMs));
    // Keeps the length inside the delay buffer, whatever the sample rate makes of the shift.
    if (len >= StageDelayCapacity) len = StageDelayCapacity - 1;
    // The references pick the delayed side and the other one by sign, so the code below is written
    // once for both directions.
    int32_t& onLen = d < 0 ? lenL : lenR;
    int32_t& onPos = d < 0 ? posL : posR;
    int32_t& offLen = d < 0 ? lenR : lenL;
    int32_t& offPos = d < 0 ? posR : posL;
    offLen = 1;
    offPos = 0;
    onLen = len;
    // The position is kept where it still fits, so the delay runs on while the shift is being
    // moved. After shortening from 240 to 100 samples a position of 150 would lie outside the new
    // length and starts again at 0.
    if (onPos >= len) onPos = 0;
  }
}

// Entry point for parameter changes, and also what the link and restore code calls to re-apply a
// slot. The base class handles the change first; only then is the parameter mapped to its chain
// slot and applied.
void TInstrumentCardBase::CtrlChanged(int32_t index) {
  Asleep = false;
  TDSPPLuginX::CtrlChanged(index);
  if (!UsesEffectChain) return;
  // ParamToChainSlot covers the parameters by index; one outside it, such as the negative index of
  // an absent slot, has nothing to apply in the chain.
  if (index < 0 || static_cast<size_t>(index) >= ParamToChainSlot.size()) return;
  const int32_t slot = ParamToChainSlot[static_cast<size_t>(index)];
  // The modulation switch needs no action here: ApplyFXLFOs reads it on each call and restores the
  // targets itself when it goes off.
  if (slot < 0 || slot == kSlotFxModOn) return;
  ApplySlot(slot, index);
}

void TInstrumentCardBase::ProcessMidiEvent(const TSynthCardEventData& event) {
  // Cleared before the event is handed on, as in CtrlChanged, so that a card that was asleep is
  // awake again when the base class handles it.
  Asleep = false;
  TDSPPLuginX::ProcessMidiEvent(event);
}

// Sorts a change into one of three ways: modulation targets go to SetTarget, then the chain-wide
// settings are tried, then the effects' own. The index says which parameter supplies the value,
// and for a linked right side it may be the left twin's.
void TInstrumentCardBase::ApplySlot(int32_t slot, int32_t index) {
  if (IsModTargetSlot(slot)) {
    // The base must be stored before SetTarget runs, since that reads it back, for this slot and
    // for a linked right twin. The zero sets the plain value; if a route moves this target, the
    // next ApplyFXLFOs adds the modulation again.
    ModBaseValue[static_cast<size_t>(slot)] = static_cast<float>(ModTargetBase(slot, GetParamValue(index)));
    SetTarget(slot, 0.0);
    return;
  }
  const bool builds = BuildsObjects(slot);
  bool linePower = false;
  for (const auto& [effect, power] : LinePowers()) linePower |= slot == power;
  // An offline render builds here, between two slices, what a live audio
  // thread hands to the GUI thread (it never turns the GUI loop meanwhile).
  std::optional<TRealTimeAllocationPermit> inPlace;
  // The optional lives to the end of the method, so the permit also covers the building done
  // further down and in a linked twin's nested CtrlChanged. Outside an offline render it stays
  // empty.
  if ((builds || linePower) && IsRealTimeThread() && OfflineRenderRunning()) inPlace.emplace();
  // When the slot was handed over there is nothing more to do on this thread. Line powers are not
  // deferred here but in ApplyEffectSwitches, as only switching on with lines still pending needs
  // it.
  if (builds && DeferFromAudioThread(slot)) return;
  // Non-target pairs: a linked right side follows its left twin.
  if (const TPair* p = PairOfRight(slot); p && LinkFlags[p->Link] == 1) index = ChainParam(p->Left);
  // From here the slot still names the right side while the index may name the left parameter: the
  // right setter gets the left value, and the right parameter itself keeps its own.
  if (ApplyChainWideSlot(slot, index)) return;
  // Right sides and unpaired settings return false, so only left sides reach the twin step. This
  // keeps a right side from calling back to its left.
  if (!ApplyEffectSlot(slot, index)) return;
  // A left setting reached here: a linked right twin follows.
  if (const TPair* p = PairOfLeft(slot); p && !p->Target && LinkFlags[p->Link] == 1) CtrlChanged(ChainParam(p->Right));
}

// The chain's own settings: power, order, stage gains, the limiter, the
// output filter, input amounts, the modulation wheel's depth.
bool TInstrumentCardBase::ApplyChainWideSlot(int32_t slot, int32_t index) {
  const int32_t v = GetParamInt(index);
  const double value = GetParamValue(index);
  const bool on = v == 1;
  switch (slot) {
    // Only the value 1 counts as on. Switching off clears the effects' states, so old tails don't
    // sound when the chain is switched on again.
    case kSlotFxPower:
      FxPowerOn = on;
      if (!FxPowerOn) ClearEffectStates();
      return true;
    case kSlotPreShift: case kSlotPostShift: UpdateStageDelays(); return true;
    case kSlotOrderReverb: case kSlotOrderDistortion: case kSlotOrderPhaser: case kSlotOrderDelay:
    case kSlotOrderChorus: case kSlotOrderXFilter: case kSlotOrderEq:
      // The Effects array must be in the same sequence as the order slots, because the distance
      // from the first of them picks the effect.
      SetEffectPosition(Effects[static_cast<size_t>(slot - kSlotOrderFirst)], v);
      return true;
    case kSlotPreAmp: case kSlotPostAmp: {
      const double g = Gain(value);
      (slot == kSlotPreAmp ? PreGain : PostGain) = g;
      (slot == kSlotPreAmp ? PreGainOn : PostGainOn) = !(g > 0.995 && g < 1.015);
      return true;
    }
    // Values above 1 fall back to 0.
    case kSlotProcessType: ChainParallel = v > 1 ? 0 : v; return true;
    case kSlotFxReset:
      // Behaves like a push button: a value of 50 or more triggers, and the parameter is put back
      // to 0 before the reset. Should that write come back as a change, 0 is below 50 and triggers
      // nothing.
      if (v >= 50) {
        SetParamValue(index, 0.0);
        ResetEffects(SuspendCount == 0);
      }
      return true;
    case kSlotLimThreshold: LimThreshold = v * static_cast<double>(kMilli); return true;
    // The slope falls as the amount rises: 0 gives 1.0, 250 gives about 0.75 and 1000 about 0.
    case kSlotLimAmount: LimSlope = 1.0 - v * static_cast<double>(kMilli); return true;
    case kSlotLimAttack: case kSlotLimRelease: {
      // The time becomes a sample count plus one, and 2 / n is the usual smoothing factor of an
      // exponential average over that many samples. For example, 10 ms at 48000 Hz is 480 samples,
      // n is 481 and the factor about 0.0042. Longer times thus give smaller factors.
      const double n = 1.0 + TimecentsToMs(static_cast<float>(v)) * static_cast<double>(kMilli) * Context->SampleRate;
      (slot == kSlotLimAttack ? LimAttack : LimRelease) = n == 0.0 ? 0.0 : 2.0 / n;
      return true;
    }
    case kSlotLimOn: LimiterOn = v > 0; return true;
    case kSlotOutputGain:
      OutGain = Gain(v);
      // Unity is taken more narrowly here than for the stage gains: strictly between 0.99 and
      // 1.01.
      OutGainOn = !(OutGain > 0.99 && OutGain < 1.01);
      return true;
    case kSlotOutFilterOn: OutFiltersOn = v > 0; return true;
    case kSlotOutFilterType: FilterType(OutFilterLeft, v); FilterType(OutFilterRight, v); return true;
    case kSlotOutFilterCutoff: FilterCutoff(OutFilterLeft, v); FilterCutoff(OutFilterRight, v); return true;
    case kSlotOutFilterQ: FilterQ(OutFilterLeft, v * kMilli); FilterQ(OutFilterRight, v * kMilli); return true;
    case kSlotOutFilterBand: FilterBand(OutFilterLeft, v * kMilli); FilterBand(OutFilterRight, v * kMilli); return true;
    case kSlotReverbInAmt: case kSlotDistInAmt: case kSlotPhaserInAmt: case kSlotDelayInAmt:
    case kSlotChorusInAmt: case kSlotXFilterInAmt: case kSlotEqInAmt:
      // As with the order slots, the input amount slots must run in the sequence of the Effects
      // array.
      Effects[static_cast<size_t>(slot - kSlotInAmtFirst)]->SetInputAmount(Gain(v));
      return true;
    case kSlotFxInAmt:
      // Sets one common scale on each effect in the chain, kept apart from the single input
      // amounts, so neither setting overwrites the other.
      for (TDSPStereoEffect* e : ChainOrder) e->SetInputScale(Gain(v));
      return true;
    case kSlotModCcMode: ModulationDepths[0] = static_cast<float>(v & 0xFF); return true;
    case kSlotModCcAmount: ModulationDepths[1] = static_cast<float>(v * kMilli); return true;
    // Tells ApplySlot that the slot is not a chain-wide one, so the effects are tried next.
    default: return false;
  }
}

// The effects' settings; true when a left setting was applied, which a
// linked right twin follows.
bool TInstrumentCardBase::ApplyEffectSlot(int32_t slot, int32_t index) {
  const int32_t v = GetParamInt(index);
  const double value = GetParamValue(index);
  const bool on = v == 1;
  switch (slot) {
    // reverb
    case kSlotReverbTime: Reverb->SetTime(value * 0.1); return false;
    case kSlotReverbDamp: Reverb->SetDamp(value * 0.1); return false;
    case kSlotReverbPreDelay: Reverb->SetPreDelay(value * 0.1); return false;
    // The comparison limits the mode to 0 to 6, so a 9 counts as unchanged when mode 6 is set. The
    // clamp to 255 keeps the cast to a byte from wrapping, which would turn 300 into 44.
    case kSlotReverbMode:
      // A rebuild of the reverb's lines is only worth it for a new mode.
      if (std::min(std::max(v, 0), 6) != Reverb->Mode) Reverb->SetMode(static_cast<uint8_t>(std::clamp(v, 0, 255)));
      return false;
    // The size also rebuilds the lines, so an unchanged one is skipped. A size of 0 is compared as
    // 64: with the reverb at 64, a setting of 0 does nothing.
    case kSlotReverbSize: {
      const double x = std::clamp(value * 0.1, 0.0, 127.0);
      if ((x == 0.0 ? 64.0 : x) != Reverb->SizeValue) Reverb->SetSize(x);
      return false;
    }
    case kSlotReverbF1On: Reverb->SetFilter1On(on); return false;
    case kSlotReverbF2On: Reverb->SetFilter2On(on); return false;
    // Filter type changes come here only after ApplySlot has settled that this thread may build
    // them.
    case kSlotReverbF1Type: FilterType(*Reverb->Filter1, v); return false;
    case kSlotReverbF2Type: FilterType(*Reverb->Filter2, v); return false;
    case kSlotReverbDepth1: Reverb->SetDepth1(static_cast<uint8_t>(std::clamp(v, 0, 255))); return false;
    case kSlotReverbDepth2: Reverb->SetDepth2(static_cast<uint8_t>(std::clamp(v, 0, 255))); return false;
    // distortion
    case kSlotDistL1On: Distortion->SetLeftFilter1On(on); return true;
    case kSlotDistR1On: Distortion->SetRightFilter1On(on); return false;
    case kSlotDistL2On: Distortion->SetLeftFilter2On(on); return true;
    case kSlotDistR2On: Distortion->SetRightFilter2On(on); return false;
    case kSlotDistL1Type: FilterType(*Distortion->FilterLeft1, v); return true;
    case kSlotDistR1Type: FilterType(*Distortion->FilterRight1, v); return false;
    case kSlotDistL2Type: FilterType(*Distortion->FilterLeft2, v); return true;
    case kSlotDistR2Type: FilterType(*Distortion->FilterRight2, v); return false;
    case kSlotDistFlip: Distortion->SetFlip(on); return false;
    case kSlotDistTypeL: Distortion->SetTypeLeft(v); return true;
    case kSlotDistTypeR: Distortion->SetTypeRight(v); return false;
    case kSlotDistPreFilter: Distortion->SetPreFilter(on); return false;
    case kSlotDistClipMode: Distortion->SetClipMode(static_cast<uint8_t>(v)); return false;
    case kSlotDistClipType: Distortion->SetClipType(static_cast<uint8_t>(v)); return false;
    case kSlotDistVolTrackAmount: Distortion->SetVolumeTrackAmount(v * static_cast<double>(kMilli)); return false;
    case kSlotDistVolTrackType: Distortion->SetVolumeTrackType(v); return false;
    // phaser
    case kSlotPhaserWaveL: SetWaveIfChanged(Phaser->LfoLeft(), v); return true;
    case kSlotPhaserWaveR: SetWaveIfChanged(Phaser->LfoRight(), v); return false;
    // Clamped before the narrowing cast, so a value outside a byte sticks at the nearest end
    // instead of wrapping round.
    case kSlotPhaserStagesL: Phaser->SetStagesLeft(static_cast<uint8_t>(std::clamp(v, 0, 255))); return true;
    case kSlotPhaserStagesR: Phaser->SetStagesRight(static_cast<uint8_t>(std::clamp(v, 0, 255))); return false;
    // delay
    case kSlotDelayTimeUnit: Delay->SetTimeUnit(on ? 1 : 0); return false;
    case kSlotDelayLengthL: Delay->SetLengthLeft(v); return true;
    case kSlotDelayLengthR: Delay->SetLengthRight(v); return false;
    case kSlotDelayFilterLOn: Delay->SetLeftFilterOn(on); return true;
    case kSlotDelayFilterROn: Delay->SetRightFilterOn(on); return false;
    case kSlotDelayFilterLType: FilterType(*Delay->FilterLeft, v); return true;
    case kSlotDelayFilterRType: FilterType(*Delay->FilterRight, v); return false;
    // chorus
    case kSlotChorusTimeUnit: Chorus->SetTimeUnit(on ? 1 : 0); return false;
    case kSlotChorusLengthL: Chorus->SetLengthLeft(static_cast<float>(value)); return true;
    case kSlotChorusLengthR: Chorus->SetLengthRight(static_cast<float>(value)); return false;
    // The chorus numbers its LFOs side by side: 0 and 1 are the left side's first and second, 2
    // and 3 the right's. SetTarget uses the same numbering for frequency and amplitude.
    case kSlotChorusLfo1WaveL: SetWaveIfChanged(Chorus->Lfo(0), v); return true;
    case kSlotChorusLfo2WaveL: SetWaveIfChanged(Chorus->Lfo(1), v); return true;
    case kSlotChorusLfo1WaveR: SetWaveIfChanged(Chorus->Lfo(2), v); return false;
    case kSlotChorusLfo2WaveR: SetWaveIfChanged(Chorus->Lfo(3), v); return false;
    case kSlotChorusSizeL: Chorus->SetSizeLeft(static_cast<float>(value)); return true;
    case kSlotChorusSizeR: Chorus->SetSizeRight(static_cast<float>(value)); return false;
    // XFilter
    case kSlotXFilterCount: XFilter->SetCount(v); return false;
    case kSlotXFilterTimeUnit: XFilter->SetTimeUnit(on ? 1 : 0); return false;
    case kSlotXFilterShift: XFilter->SetRightShift(v * 0.1); return false;
    case kSlotXFilterInterpolation: XFilter->SetInterpolation(v); return false;
    default: break;
  }
  // What is left is laid out in regular runs of slots and is decoded by arithmetic instead of by
  // single cases.
  return ApplyEffectRangeSlot(slot, index);
}

// The effect LFOs' waves, the modulation routes, the XFilter's stages, and
// each effect's power, invert and channel-mode switches.
bool TInstrumentCardBase::ApplyEffectRangeSlot(int32_t slot, int32_t index) {
  const int32_t v = GetParamInt(index);
  if (slot >= kSlotFxLfoWaveFirst && slot < kSlotFxLfoWaveFirst + kFxLfoCount) {
    SetWaveIfChanged(*FxLfo[static_cast<size_t>(slot - kSlotFxLfoWaveFirst)], v);
    return false;
  }
  if (slot >= kSlotRouteFirst && slot <= kSlotRouteLast) {
    const int part = (slot - kSlotRouteFirst) % kRoutePartCount;
    // The amount needs no action, as ApplyFXLFOs reads it afresh on each call.
    if (part == kRouteAmount) return false;
    // For a source change the target is read from the parameter right after it, so the target must
    // directly follow the source in a route.
    const int32_t t = GetParamInt(part == kRouteTarget ? index : index + 1);
    if (t < 0 || t >= ModTargetCount()) return false;
    const int16_t now = TargetSlot[static_cast<size_t>(t)];
    // RoutedTarget remembers, per route slot, the target last seen there. Source and target slots
    // each keep an entry of their own.
    const int16_t old = RoutedTarget[static_cast<size_t>(slot)];
    if (old == now) return false;
    // The route has moved away, so ApplyFXLFOs no longer sets the old target for it. Putting it
    // back to its base here keeps it from freezing at its last modulated value; if another route
    // still moves it, the next call sets it again. The values 0 and -1 stand for no earlier
    // target.
    if (old != 0 && old != -1) CtrlChanged(ChainParam(old));
    RoutedTarget[static_cast<size_t>(slot)] = now;
    return false;
  }
  if (slot >= kSlotXStageFirst && slot <= kSlotXStageLast) {
    const int rel = slot - kSlotXStageFirst;
    // Splits the offset into side, stage and part. If a stage had 5 parts and a side 20 slots,
    // offset 27 would be side 1, stage 1, part 2.
    const int side = rel / kXStageSideSlots, k = (rel % kXStageSideSlots) / kXStagePartCount;
    const int c = rel % kXStagePartCount;
    TXFilterStage& st = side == 0 ? XFilter->StageLeft[k] : XFilter->StageRight[k];
    // Only the length and the type are handled here; cutoff, Q and band are modulation targets and
    // go through SetTarget. A stage without a filter ignores its type.
    if (c == kXStageLength) XFilter->SetStageLength(side, k, v);
    else if (c == kXStageType && st.Filter) FilterType(*st.Filter, v);
    return side == 0;
  }
  ApplyEffectSwitches(slot, v);
  return false;
}

// Power, invert and channel-mode switches; a channel mode re-applies the effect's targets.
void TInstrumentCardBase::ApplyEffectSwitches(int32_t slot, int32_t v) {
  const bool on = v == 1;
  // Handles the switches of one effect and returns true when the slot was one of them, so the
  // caller can stop looking. With swapInvert set, the left invert slot drives the effect's right
  // invert and the other way round.
  auto strip = [&](TDSPStereoEffect& e, bool swapInvert, int16_t power, int16_t invL, int16_t invR, int16_t chn,
                   uint8_t link, int first, int last) {
    if (slot == power) {
      // Switching on may build the lines: not on the audio thread.
      if (on && e.LinesPending() && DeferFromAudioThread(slot)) return true;
      // Reached directly when switching off or when the lines already exist. A deferred switch-on
      // has returned true above, which still counts as handled.
      e.SetEnabled(on);
    }
    else if (slot == invL) (swapInvert ? e.SetInvertRight(on) : e.SetInvertLeft(on));
    else if (slot == invR) (swapInvert ? e.SetInvertLeft(on) : e.SetInvertRight(on));
    else if (slot == chn && chn >= 0) {
      // The flag has to be written before the targets are re-applied, because SetTarget reads it
      // to choose between a right side's own base and its left twin's.
      LinkFlags[link] = static_cast<uint8_t>(v & 0xFF);
      // The range runs from the effect's power slot to its dry slot, so the effect's linked
      // targets must lie between those two for a mode change to reach them.
      ReapplyModTargets(first, last);
    } else return false;
    return true;
  };
  // The reverb has no channel mode: the -1 makes that branch unreachable, so the link index and
  // the range passed after it are not used.
  if (strip(*Reverb, false, kSlotReverbOn, kSlotReverbInvL, kSlotReverbInvR, -1, 0, 0, 0)) return;
  if (strip(*Distortion, true, kSlotDistOn, kSlotDistInvL, kSlotDistInvR, kSlotDistChannels, kLinkDist,
            kSlotDistOn, kSlotDistDry))
    return;
  if (strip(*Phaser, false, kSlotPhaserOn, kSlotPhaserInvL, kSlotPhaserInvR, kSlotPhaserChannels, kLinkPhaser,
            kSlotPhaserOn, kSlotPhaserDry))
    return;
  if (strip(*Delay, false, kSlotDelayOn, kSlotDelayInvL, kSlotDelayInvR, kSlotDelayChannels, kLinkDelay,
            kSlotDelayOn, kSlotDelayDry))
    return;
  if (strip(*Chorus, true, kSlotChorusOn, kSlotChorusInvL, kSlotChorusInvR, kSlotChorusChannels, kLinkChorus,
            kSlotChorusOn, kSlotChorusDry))
    return;
  if (strip(*XFilter, false, kSlotXFilterOn, kSlotXFilterInvL, kSlotXFilterInvR, kSlotXFilterChannels,
            kLinkXFilter, kSlotXFilterOn, kSlotXFilterDry))
    return;
  // The last candidate, so its result isn't needed; a slot that matches none of the effects
  // changes nothing.
  strip(*Eq, true, kSlotEqOn, kSlotEqInvL, kSlotEqInvR, kSlotEqChannels, kLinkEq, kSlotEqOn, kSlotEqDry);
}

// Sets one target to its base scaled by one plus x, where x is the summed modulation and 0 means
// none. ApplySlot calls it with 0 after a parameter change, ApplyFXLFOs with the sums.
void TInstrumentCardBase::SetTarget(int32_t slot, double x) {
  float base = BaseOf(slot);
  const TPair* right = PairOfRight(slot);
  if (right && right->Target) {
    const uint8_t link = LinkFlags[right->Link];
    // A linked right side starts from its left twin's base. The right drive does so only in
    // channel mode 1, the other targets in any mode but 0.
    if (slot == kSlotDistDriveR ? link == 1 : link != 0) base = BaseOf(right->Left);
  }
  // The modulation is relative to the base: x = 0.5 on a base of 0.4 gives 0.6, x = -1 gives 0,
  // and a base of 0 stays 0 however strong the modulation.
  const double v = (1.0 + x) * base;
  switch (slot) {
    case kSlotReverbWet: Reverb->SetWetGain(v); break;
    case kSlotReverbDry: Reverb->SetDryGain(v); break;
    case kSlotReverbPan: Reverb->SetPan(v); break;
    case kSlotReverbMix: Reverb->SetMix(v); break;
    case kSlotReverbFeedback: Reverb->SetFeedback(v); break;
    case kSlotReverbF1Cutoff: FilterCutoff(*Reverb->Filter1, v); break;
    case kSlotReverbF1Q: FilterQ(*Reverb->Filter1, v); break;
    case kSlotReverbF1Band: FilterBand(*Reverb->Filter1, v); break;
    case kSlotReverbF2Cutoff: FilterCutoff(*Reverb->Filter2, v); break;
    case kSlotReverbF2Q: FilterQ(*Reverb->Filter2, v); break;
    case kSlotReverbF2Band: FilterBand(*Reverb->Filter2, v); break;
    case kSlotDistWet: Distortion->SetWetGain(v); break;
    case kSlotDistDry: Distortion->SetDryGain(v); break;
    case kSlotDistPan: Distortion->SetPan(v); break;
    case kSlotDistMix: Distortion->SetMix(v); break;
    case kSlotDistDriveL: Distortion->SetDriveLeft(v); break;
    case kSlotDistDriveR: Distortion->SetDriveRight(v); break;
    case kSlotDistL1Cutoff: FilterCutoff(*Distortion->FilterLeft1, v); break;
    case kSlotDistL1Q: FilterQ(*Distortion->FilterLeft1, v); break;
    case kSlotDistL1Band: FilterBand(*Distortion->FilterLeft1, v); break;
    case kSlotDistL2Cutoff: FilterCutoff(*Distortion->FilterLeft2, v); break;
    case kSlotDistL2Q: FilterQ(*Distortion->FilterLeft2, v); break;
    case kSlotDistL2Band: FilterBand(*Distortion->FilterLeft2, v); break;
    case kSlotDistR1Cutoff: FilterCutoff(*Distortion->FilterRight1, v); break;
    case kSlotDistR1Q: FilterQ(*Distortion->FilterRight1, v); break;
    case kSlotDistR1Band: FilterBand(*Distortion->FilterRight1, v); break;
    case kSlotDistR2Cutoff: FilterCutoff(*Distortion->FilterRight2, v); break;
    case kSlotDistR2Q: FilterQ(*Distortion->FilterRight2, v); break;
    case kSlotDistR2Band: FilterBand(*Distortion->FilterRight2, v); break;
    case kSlotDistSurround: Distortion->SetSurround(v); break;
    case kSlotDistClipThreshold: Distortion->SetClipThreshold(v); break;
    case kSlotDistClipLevel: Distortion->SetClipLevel(v); break;
    case kSlotPhaserWet: Phaser->SetWetGain(v); break;
    case kSlotPhaserDry: Phaser->SetDryGain(v); break;
    case kSlotPhaserPan: Phaser->SetPan(v); break;
    case kSlotPhaserMix: Phaser->SetMix(v); break;
    case kSlotPhaserPhaseL: Phaser->SetPhaseLeft(static_cast<float>(v)); break;
    case kSlotPhaserPhaseR: Phaser->SetPhaseRight(static_cast<float>(v)); break;
    case kSlotPhaserDepthL: Phaser->SetDepthLeft(static_cast<float>(v)); break;
    case kSlotPhaserDepthR: Phaser->SetDepthRight(static_cast<float>(v)); break;
    case kSlotPhaserFeedbackL: Phaser->SetFeedbackLeft(static_cast<float>(v)); break;
    case kSlotPhaserFeedbackR: Phaser->SetFeedbackRight(static_cast<float>(v)); break;
    case kSlotPhaserCrossLR: Phaser->SetCrossLeftRight(static_cast<float>(v)); break;
    case kSlotPhaserCrossRL: Phaser->SetCrossRightLeft(static_cast<float>(v)); break;
    case kSlotPhaserShift: Phaser->SetRightShift(static_cast<float>(v)); break;
    case kSlotPhaserLfoAmpL: Phaser->LfoLeft().SetAmplitude(v); break;
    case kSlotPhaserLfoAmpR: Phaser->LfoRight().SetAmplitude(v); break;
    case kSlotPhaserLfoFreqL: Phaser->LfoLeft().SetFrequency(v); break;
    case kSlotPhaserLfoFreqR: Phaser->LfoRight().SetFrequency(v); break;
    case kSlotDelayWet: Delay->SetWetGain(v); break;
    case kSlotDelayDry: Delay->SetDryGain(v); break;
    case kSlotDelayPan: Delay->SetPan(v); break;
    case kSlotDelayMix: Delay->SetMix(v); break;
    case kSlotDelayCrossLR: Delay->SetCrossLeftRight(static_cast<float>(v)); break;
    case kSlotDelayCrossRL: Delay->SetCrossRightLeft(static_cast<float>(v)); break;
    case kSlotDelayFeedbackL: Delay->SetFeedbackLeft(static_cast<float>(v)); break;
    case kSlotDelayFeedbackR: Delay->SetFeedbackRight(static_cast<float>(v)); break;
    case kSlotDelayFilterLCutoff: FilterCutoff(*Delay->FilterLeft, v); break;
    case kSlotDelayFilterLQ: FilterQ(*Delay->FilterLeft, v); break;
    case kSlotDelayFilterLBand: FilterBand(*Delay->FilterLeft, v); break;
    case kSlotDelayFilterRCutoff: FilterCutoff(*Delay->FilterRight, v); break;
    case kSlotDelayFilterRQ: FilterQ(*Delay->FilterRight, v); break;
    case kSlotDelayFilterRBand: FilterBand(*Delay->FilterRight, v); break;
    case kSlotChorusWet: Chorus->SetWetGain(v); break;
    case kSlotChorusDry: Chorus->SetDryGain(v); break;
    case kSlotChorusPan: Chorus->SetPan(v); break;
    case kSlotChorusMix: Chorus->SetMix(v); break;
    case kSlotChorusFeedbackL: Chorus->SetFeedbackLeft(static_cast<float>(v)); break;
    case kSlotChorusFeedbackR: Chorus->SetFeedbackRight(static_cast<float>(v)); break;
    case kSlotChorusCrossLR: Chorus->SetCrossFeedbackLR(static_cast<float>(v)); break;
    case kSlotChorusCrossRL: Chorus->SetCrossFeedbackRL(static_cast<float>(v)); break;
    case kSlotChorusLfo1AmpL: Chorus->Lfo(0).SetAmplitude(v); break;
    case kSlotChorusLfo2AmpL: Chorus->Lfo(1).SetAmplitude(v); break;
    case kSlotChorusLfo1AmpR: Chorus->Lfo(2).SetAmplitude(v); break;
    case kSlotChorusLfo2AmpR: Chorus->Lfo(3).SetAmplitude(v); break;
    case kSlotChorusLfo1FreqL: Chorus->Lfo(0).SetFrequency(v); break;
    case kSlotChorusLfo2FreqL: Chorus->Lfo(1).SetFrequency(v); break;
    case kSlotChorusLfo1FreqR: Chorus->Lfo(2).SetFrequency(v); break;
    case kSlotChorusLfo2FreqR: Chorus->Lfo(3).SetFrequency(v); break;
    case kSlotXFilterWet: XFilter->SetWetGain(v); break;
    case kSlotXFilterDry: XFilter->SetDryGain(v); break;
    case kSlotXFilterPan: XFilter->SetPan(v); break;
    case kSlotXFilterMix: XFilter->SetMix(v); break;
    case kSlotEqWet: Eq->SetWetGain(v); break;
    case kSlotEqDry: Eq->SetDryGain(v); break;
    case kSlotEqPan: Eq->SetPan(v); break;
    case kSlotEqMix: Eq->SetMix(v); break;
    default:
      if (slot >= kSlotEqLeftLow && slot <= kSlotEqRightPower) {
        TDSP3BandEQ& eq = slot < kSlotEqRightLow ? *Eq->EqLeft : *Eq->EqRight;
        // The remainder makes the left and right slots share one set of cases. It needs both sides
        // to list low, mid, high, frequency and power in this sequence, with the right side
        // following the left.
        switch ((slot - kSlotEqLeftLow) % (kSlotEqRightLow - kSlotEqLeftLow)) {
          case 0: eq.SetLowGain(v); break;
          case 1: eq.SetMidGain(v); break;
          case 2: eq.SetHighGain(v); break;
          case 3: eq.SetFrequency(v); break;
          default: eq.SetQ(v);
        }
      } else if (slot >= kSlotFxLfoFreqFirst && slot < kSlotFxLfoFreqFirst + kFxLfoCount) {
        // The clock of an LFO that may itself be a modulation source is changed here; its next
        // step in ApplyFXLFOs uses the new frequency.
        FxLfo[static_cast<size_t>(slot - kSlotFxLfoFreqFirst)]->SetFrequency(v);
      } else if (slot >= kSlotFxLfoAmpFirst && slot < kSlotFxLfoAmpFirst + kFxLfoCount) {
        FxLfo[static_cast<size_t>(slot - kSlotFxLfoAmpFirst)]->SetAmplitude(v);
      } else if (slot >= kSlotXStageFirst && slot <= kSlotXStageLast) {
        // The same split into side, stage and part as in ApplyEffectRangeSlot, so both must change
        // together if the slot layout does.
        const int rel = slot - kSlotXStageFirst;
        const int side = rel / kXStageSideSlots, k = (rel % kXStageSideSlots) / kXStagePartCount;
        const int c = rel % kXStagePartCount;
        TXFilterStage& st = side == 0 ? XFilter->StageLeft[k] : XFilter->StageRight[k];
        // A stage that holds no filter takes no cutoff, Q or band; its base value stays stored all
        // the same.
        if (st.Filter) {
          if (c == kXStageCutoff) FilterCutoff(*st.Filter, v);
          else if (c == kXStageQ) FilterQ(*st.Filter, v);
          else if (c == kXStageBand) FilterBand(*st.Filter, v);
        }
      }
  }
  // In channel mode 1 the right twin gets the same x, and since its base is also taken from the
  // left, both sides end at the same value. The recursion stops there, as a right slot is no
  // pair's left side. In other modes the right side keeps its own modulation.
  if (const TPair* p = PairOfLeft(slot); p && p->Target && LinkFlags[p->Link] == 1) SetTarget(p->Right, x);
}
