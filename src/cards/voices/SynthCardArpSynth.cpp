/*
 * Carries a card's step-sequencer parameters to the sequencers of every voice and shapes each
 * voice's gain from their output. MapSeqKinds comes first: it fills the tables between kinds and
 * parameters, and declaring rows, equipping new voices and handling changes all depend on them. A
 * changed parameter goes from CtrlChanged through ApplySeqKind to all voices, and a power change
 * also refreshes the Seq1Active and Seq2Active flags that the level routine reads. Resume replays
 * the mapped settings into the voices.
 */
#include "cards/voices/SynthCardArpSynth.h"

#include <algorithm>

#include "cards/voices/DSPSynthVoice.h"
#include "synthesis/DSPSequencer.h"

using namespace stepseq;

namespace {

constexpr int32_t kUnitTicks[9] = {480, 240, 120, 60, 40, 30, 20, 15, 10};

// Seq1 (and Seq2) gain curve times the voice's smoothed gain: Seq1's output
// (1.0 when it gives none), plus Seq2's when it is active and gives one.
void SeqLevelRoutine(TSynthCardArpSynth& card, TDSPSynthVoice& voice) {
  if (!card.StepGroupPresent) return;
  auto* s1 = TSynthCardArpSynth::VoiceSequencer(voice, 0);
  if (!s1) return;
  auto* s2 = TSynthCardArpSynth::VoiceSequencer(voice, 1);
  double* out = s1->Buffer.data();
  const int32_t n = std::min<int32_t>(voice.Context ? voice.Context->SamplesPerMs : s1->SliceSamples,
                                      static_cast<int32_t>(s1->Buffer.size()));
  // Seq1's buffer is both input and result, so stale samples must become 1.0 before Seq2 is added.
  // If only Seq2 gives level, at 0.5, the curve is 1.5 before the voice gain.
  if (!card.Seq1Active || !TSynthCardArpSynth::SeqContributes(s1)) std::fill(out, out + n, 1.0);
  if (card.Seq2Active && s2 && TSynthCardArpSynth::SeqContributes(s2))
    for (int32_t j = 0; j < n; ++j) out[j] += s2->Buffer[static_cast<size_t>(j)];
  double g = 0.0;
  const double d = voice.SmoothAmplitude(g);
  // The gain runs as a straight line over the slice: with g at 0.5 and d at 0.001, sample 100 is
  // multiplied by 0.6.
  for (int32_t j = 0; j < n; ++j) out[j] *= g + j * d;
}

}  // namespace

TSynthCardArpSynth::TSynthCardArpSynth() { SeqKindToIndex.fill(-1); }
TSynthCardArpSynth::~TSynthCardArpSynth() = default;

// With firstSeq 200 and firstExtra 400, kind 69 lands on parameter 269 and kind 138 on 400. The
// results are stored as int16_t, so they must fit that range.
void TSynthCardArpSynth::MapSeqKinds(int32_t firstSeq, int32_t firstExtra) {
  for (int32_t k = 0; k < kSeqKinds; ++k) {
    const int32_t first = k < kSeqExtraFirst ? firstSeq : firstExtra;
    const int32_t offset = k < kSeqExtraFirst ? k : k - kSeqExtraFirst;
    SeqKindToIndex[static_cast<size_t>(k)] = static_cast<int16_t>(first < 0 ? -1 : first + offset);
  }
  BuildParamIndexMap();
}

void TSynthCardArpSynth::BuildParamIndexMap() {
  // Starting again from -1 drops the links of an earlier mapping. If two kinds share a parameter,
  // the later kind wins.
  ParamToSeqKind.assign(static_cast<size_t>(std::max(ParamCount(), 0)), -1);
  StepGroupPresent = false;
  for (int32_t k = 0; k < kSeqKinds; ++k) {
    const int32_t p = SeqKindToIndex[static_cast<size_t>(k)];
    if (p < 0 || p >= ParamCount()) continue;
    ParamToSeqKind[static_cast<size_t>(p)] = static_cast<int16_t>(k);
    StepGroupPresent = true;
  }
}

int32_t TSynthCardArpSynth::SeqKindOf(int32_t param) const {
  if (param < 0 || param >= static_cast<int32_t>(ParamToSeqKind.size())) return -1;
  return ParamToSeqKind[static_cast<size_t>(param)];
}

int32_t TSynthCardArpSynth::SeqParam(int32_t kind) const {
  if (kind < 0 || kind >= kSeqKinds) return -1;
  return SeqKindToIndex[static_cast<size_t>(kind)];
}

TDSPSequencerBase* TSynthCardArpSynth::VoiceSequencer(TVoiceBase& voice, int32_t slot) {
  auto* v = dynamic_cast<TDSPSynthVoice*>(&voice);
  return v ? VoiceSequencer(*v, slot) : nullptr;
}

TDSPSequencerBase* TSynthCardArpSynth::VoiceSequencer(TDSPSynthVoice& voice, int32_t slot) {
  if (slot < 0 || slot >= TDSPSynthVoice::kSequencers) return nullptr;
  return static_cast<TDSPSequencerBase*>(voice.Sequencers[static_cast<size_t>(slot)].get());
}

bool TSynthCardArpSynth::SeqContributes(const TDSPSequencerBase* s) {
  return s && s->Power != 0 && s->Power != 3 && s->Power != 4;
}

void TSynthCardArpSynth::DeclareParams() {
  TSynthLayerCard::DeclareParams();
  for (int32_t k = 0; k < kSeqKinds; ++k) {
    const int32_t p = SeqParam(k);
    if (p < 0) continue;
    const TStepSeqRow& row = SeqKindRow(k);
    DeclareRow(*this, p, row, SeqKindName(k), row.Description);
  }
}

void TSynthCardArpSynth::VoiceCreated(TVoiceBase& voice) {
  TSynthLayerCard::VoiceCreated(voice);
  auto* v = dynamic_cast<TDSPSynthVoice*>(&voice);
  // The mapping must exist before voices are created, because a voice made earlier gets no
  // sequencers here. The new objects are attached without the card's settings; ApplySeqKind
  // delivers those.
  if (!v || !StepGroupPresent) return;
  for (int32_t s = 0; s < 2; ++s) v->AttachSequencer(s, std::make_unique<TDSPSequencer>());
}

// The kind must be mapped, or GetParamInt is asked for index -1; Resume and
// SelectVoiceLevelRoutine therefore test SeqParam first.
int32_t TSynthCardArpSynth::SeqValue(int32_t kind) { return GetParamInt(SeqParam(kind)); }

bool TSynthCardArpSynth::AnySequencerPowered() const { return Seq1Active || Seq2Active; }

void TSynthCardArpSynth::SelectVoiceLevelRoutine() {
  // Any power above 0 sets the flag, including 3 and 4, for which SeqContributes still answers
  // false.
  Seq1Active = SeqParam(kSeqPower) >= 0 && SeqValue(kSeqPower) > 0;
  Seq2Active = SeqParam(kSeqBlock + kSeqPower) >= 0 && SeqValue(kSeqBlock + kSeqPower) > 0;
  VoiceStepHook = TVoiceStepHook{&SeqLevelRoutine, this};
}

void TSynthCardArpSynth::CtrlChanged(int32_t index) {
  TSynthLayerCard::CtrlChanged(index);
  const int32_t kind = SeqKindOf(index);
  if (kind < 0) return;
  ApplySeqKind(kind);
  // The remainder folds Seq2's kinds onto Seq1's, so 69 becomes 0. The extra kinds get -1, since
  // 138 would otherwise also fold to 0 and pass for an ordinary setting.
  const int32_t j = kind < kSeqExtraFirst ? kind % kSeqBlock : -1;
  if (j == kSeqPower || j == kSeqRstNew) {
    SelectVoiceLevelRoutine();
    SeqMode = AnySequencerPowered();
    SeqRestartPending = 1;
  }
}

void TSynthCardArpSynth::ApplySeqKind(int32_t kind) {
  const int32_t v = SeqValue(kind);
  const double x = v;
  int32_t s = kind < kSeqBlock ? 0 : 1;
  int32_t j = kind % kSeqBlock;
  if (kind >= kSeqExtraFirst) {
    if (kind >= kSeqComposeFirst) return;  // kept for the composer; nothing plays them
    s = (kind - kSeqExtraFirst) / 2;
    // Kinds 138 and 139 give sequencer 0 with j -1 and -2, and 140 and 141 give sequencer 1 with
    // the same pair. Negative values cannot collide with the block offsets in the switch.
    j = -1 - (kind - kSeqExtraFirst) % 2;  // -1 diatonic chance, -2 key signature
  }
  // Pitch scaling stays on the card as a fraction, 100 becoming 1.0, so no voice is touched.
  if (j == kSeqPitch) {
    SeqToPitch[static_cast<size_t>(s)] = x / 100.0;
    return;
  }
  // Read separately as a float because v has already lost any fraction.
  const float len = GetParamValue(SeqParam(kind));
  for (auto& voice : Voices) {
    TDSPSequencerBase* q = VoiceSequencer(*voice, s);
    if (!q) continue;
    switch (j) {
      case -1: q->SetDiatChance(x / 100.0); break;
      case -2: q->SetKeySig(v); break;
      case kSeqPower:
        q->SetPower(v);
        break;
      case kSeqStepCount: q->SetSteps(v); break;
      case kSeqLen: q->SetStepLength(len); break;
      case kSeqLenF: q->SetLengthFactor(static_cast<float>(x / 100.0)); break;
      case kSeqSwing: q->SetSwing(x / 100.0); break;
      case kSeqGate: q->SetGateAmount(x / 100.0); break;
      case kSeqLvl: q->SetLevelAmount(x / 100.0); break;
      case kSeqOct: q->SetOctaveRange(v); break;
      case kSeqGlide: q->SetGlideFactor(x / 100.0); break;
      case kSeqMode: q->SetOctaveMode(v); break;
      case kSeqPitchMode: q->SetPitchMode(v); break;
      case kSeqLevelMode: q->SetLevelMode(v); break;
      case kSeqUnit: q->SetUnit(v); break;
      case kSeqRstNew:
        q->SetResetOnNote(v == 1);
        break;
      case kSeqRtrg:
        q->SetRetrigger(v == 1);
        break;
      case kSeqDly: q->SetStartDelay(x); break;
      case kSeqAtk: q->SetAttack(x); break;
      case kSeqPeak: q->SetPeak(x); break;
      case kSeqStepLevel: q->SetStepOffGate(x * 0.005); break;
      case kSeqGateOff: q->SetGateOffLevel(x / 100.0); break;
      case kSeqRls: q->SetRelease(x); break;
      case kSeqGateOn: q->SetGateOnLevel(x / 100.0); break;
      case kSeqSpace: q->SetSpace(x); break;
      case kSeqSpaceRandom: q->SetSpaceRandom(v == 1); break;
      case kSeqCycles: q->SetCycles(v); break;
      case kSeqEnvType: q->SetEnvType(v); break;
      case kSeqGtEnvAmt: q->SetGateEnvAmount(x / 100.0); break;
      case kSeqGtEnvBase: q->SetGateEnvBase(x / 100.0); break;
      case kSeqLvlEAmt: q->SetLevelEnvAmount(x / 100.0); break;
      case kSeqLvlEBase: q->SetLevelEnvBase(x / 100.0); break;
      case kSeqPtchEAmt: q->SetPitchEnvAmount(x / 100.0); break;
      case kSeqPtchEBase: q->SetPitchEnvBase(x / 100.0); break;
      case kSeqArp: q->SetArpChord(v); break;
      case kSeqArpMode: q->SetArpMode(v); break;
      case kSeqArpChance: q->SetArpChance(x / 100.0); break;
      case kSeqDiatonic: q->SetDiatonic(v == 1); break;
      default:
        // Offsets from kSeqSettings on are step pitches, so with 37 settings offset 40 is step 3.
        // A setting without a case above falls through with no effect.
        if (j >= kSeqSettings) q->SetStepPitch(j - kSeqSettings, v);
        break;
    }
  }
}

void TSynthCardArpSynth::Resume(bool flag) {
  TSynthLayerCard::Resume(flag);
  TAudioLockGuard lock;
  PassTempoToVoices();
  // The four extra kinds are the chance and key signature of both sequencers; ApplySeqKind ignores
  // the composer's kinds after them.
  for (int32_t k = 0; k < kSeqExtraFirst + 4; ++k)
    if (SeqParam(k) >= 0) ApplySeqKind(k);
  SelectVoiceLevelRoutine();
}

void TSynthCardArpSynth::SetStepUnit(int32_t unit, int32_t lengthParam, int32_t unitParam) {
  if (unit < 0 || unit > 8) return;
  // One lock covers both writes, so rendering cannot catch the new unit with the old length.
  TAudioLockGuard lock;
  SetParamValue(unitParam, 1);
  SetParamValue(lengthParam, kUnitTicks[unit]);
}
