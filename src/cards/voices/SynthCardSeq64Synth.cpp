/*
 * Ties a flat numbering of sequencer settings, the Marp's kinds first and then one equal block per
 * Seq64 sequencer, to the card's parameters, and carries parameter changes into the sequencers of
 * the voices. MapParamKinds fills the kind-to-parameter table, BuildParamIndexMap inverts it, and
 * the other methods look up through KindParam, ParamKind and SettingParam, where -1 means the card
 * has no such parameter or kind. A change enters at CtrlChanged and reaches the voices through
 * ApplySeq64Kind; a power change also picks the level routine again. The level routines mix the
 * sequencers' slice buffers into the buffer of the voice's sequencer 0 and scale the sum by the
 * voice's ramp. In a voice, Seq64 sequencer i sits in slot 2 + i, after the two slots of the base
 * card.
 */
#include "cards/voices/SynthCardSeq64Synth.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/UndoManager.h"
#include "cards/voices/DSPStepSequencerVoice.h"
#include "cards/voices/DSPSynthVoice.h"
#include "plugin/ParamCtrlMap.h"
#include "synthesis/DSPSequencer.h"

using namespace stepseq;

namespace {

// Fader gain of a position in thousandths: 1000 is unity.
double FaderOfThousandths(double v) { return FaderToGain(v / 1000.0); }

// The length is clamped to the buffer of s, and the level routines pass the sequencer whose buffer
// they write, so the mix stays inside it. A voice without a context falls back to the sequencer's
// own slice length.
int32_t SliceLength(TDSPSynthVoice& voice, const TDSPSequencerBase& s) {
  const int32_t n = voice.Context ? voice.Context->SamplesPerMs : s.SliceSamples;
  return std::clamp<int32_t>(n, 0, static_cast<int32_t>(s.Buffer.size()));
}

// A Seq64 sequencer adds to the level when powered and not "NoGtOut".
bool Seq64Contributes(const TSynthCardSeq64Synth& card, int32_t i, const TDSPSequencerBase* s) {
  // A null s counts as giving nothing, so the result of a slot lookup can be passed in unchecked.
  return s && card.Seq64Powered[static_cast<size_t>(i)] && s->Power != 2;
}

void AddSeq64Outputs(TSynthCardSeq64Synth& card, TDSPSynthVoice& voice, double* out, int32_t n) {
  for (int32_t i = 0; i < card.Seq64Count; ++i) {
    const TDSPSequencerBase* s = TSynthCardArpSynth::VoiceSequencer(voice, 2 + i);
    if (!Seq64Contributes(card, i, s)) continue;
    for (int32_t j = 0; j < n; ++j) out[j] += s->Buffer[static_cast<size_t>(j)];
  }
}

// The gain is a straight line over the slice: g at sample 0 and d more with each sample, so g =
// 0.5 and d = 0.01 scale sample 10 by 0.6. It must come after all the adding, because it scales
// the whole sum.
void ApplyVoiceRamp(TDSPSynthVoice& voice, double* out, int32_t n) {
  double g = 0.0;
  const double d = voice.SmoothAmplitude(g);
  for (int32_t j = 0; j < n; ++j) out[j] *= g + j * d;
}

// Chosen when neither base sequencer is active. Sequencer 0 still lends its buffer as the output,
// so a voice without it is left untouched.
void Seq64LevelOnly(TSynthCardArpSynth& base, TDSPSynthVoice& voice) {
  auto& card = static_cast<TSynthCardSeq64Synth&>(base);
  TDSPSequencerBase* s1 = TSynthCardArpSynth::VoiceSequencer(voice, 0);
  if (!s1) return;
  double* out = s1->Buffer.data();
  const int32_t n = SliceLength(voice, *s1);
  bool first = true;
  for (int32_t i = 0; i < card.Seq64Count; ++i) {
    const TDSPSequencerBase* s = TSynthCardArpSynth::VoiceSequencer(voice, 2 + i);
    if (!s || !card.Seq64Powered[static_cast<size_t>(i)]) continue;
    // The first powered sequencer overwrites the buffer, since its old content belongs to the
    // inactive sequencer 0; later ones add. If the first has Power 2 and the second gives 0.5, a
    // sample comes to 1.0 + 0.5 = 1.5.
    if (first) {
      // The first powered one sets the buffer: 1.0 when it gives no level.
      if (s->Power == 2) std::fill(out, out + n, 1.0);
      else std::copy_n(s->Buffer.data(), n, out);
      first = false;
    } else if (s->Power != 2) {
      for (int32_t j = 0; j < n; ++j) out[j] += s->Buffer[static_cast<size_t>(j)];
    }
  }
  // Reached with first still set when this voice has no powered Seq64 sequencer; unity then
  // replaces the old buffer content, and only the ramp shapes the level.
  if (first) std::fill(out, out + n, 1.0);
  ApplyVoiceRamp(voice, out, n);
}

void Seq64LevelWithSeq1(TSynthCardArpSynth& base, TDSPSynthVoice& voice) {
  auto& card = static_cast<TSynthCardSeq64Synth&>(base);
  TDSPSequencerBase* s1 = TSynthCardArpSynth::VoiceSequencer(voice, 0);
  if (!s1) return;
  double* out = s1->Buffer.data();
  const int32_t n = SliceLength(voice, *s1);
  // The output buffer is sequencer 1's own, so its level is already in place; only when it does
  // not contribute is 1.0 put there as the base for the sums.
  if (!TSynthCardArpSynth::SeqContributes(s1)) std::fill(out, out + n, 1.0);
  AddSeq64Outputs(card, voice, out, n);
  const TDSPSequencerBase* s2 = TSynthCardArpSynth::VoiceSequencer(voice, 1);
  // This routine also serves the case of both base sequencers being active, hence the test of
  // Seq2Active here.
  if (card.Seq2Active && TSynthCardArpSynth::SeqContributes(s2))
    for (int32_t j = 0; j < n; ++j) out[j] += s2->Buffer[static_cast<size_t>(j)];
  ApplyVoiceRamp(voice, out, n);
}

void Seq64LevelWithSeq2(TSynthCardArpSynth& base, TDSPSynthVoice& voice) {
  auto& card = static_cast<TSynthCardSeq64Synth&>(base);
  TDSPSequencerBase* s1 = TSynthCardArpSynth::VoiceSequencer(voice, 0);
  if (!s1) return;
  double* out = s1->Buffer.data();
  const int32_t n = SliceLength(voice, *s1);
  const TDSPSequencerBase* s2 = TSynthCardArpSynth::VoiceSequencer(voice, 1);
  // Sequencer 1 is inactive here, so its buffer can be overwritten with sequencer 2's level, or
  // with 1.0 if that gives none.
  if (TSynthCardArpSynth::SeqContributes(s2)) std::copy_n(s2->Buffer.data(), n, out);
  else std::fill(out, out + n, 1.0);
  AddSeq64Outputs(card, voice, out, n);
  ApplyVoiceRamp(voice, out, n);
}

}  // namespace

TSynthCardSeq64Synth::TSynthCardSeq64Synth() {
  // -1 marks a kind without a parameter; kinds that MapParamKinds does not reach keep it.
  KindToParam.fill(-1);
  UpdateStrumPattern();
}

TSynthCardSeq64Synth::~TSynthCardSeq64Synth() {
  // The voices are swapped into a local declared outside the locked block, so they are destroyed
  // after the lock is released and the lock is held only briefly.
  std::vector<std::unique_ptr<TDSPStepSequencerVoice>> old;
  {
    TAudioLockGuard lock;
    old.swap(MarpVoices);
    MarpPoolSize = MarpVoiceCount = -1;
    LastStartedVoice = nullptr;
  }
}

// ---- layout -------------------------------------------------------------------------------------

void TSynthCardSeq64Synth::MapParamKinds(int32_t firstMarp, int32_t firstSeq64) {
  // Each block takes consecutive parameters from its first index, and a negative index means the
  // card lacks that block. Setting j of the second sequencer lands at firstSeq64 + kSeq64Kinds +
  // j.
  if (firstMarp >= 0) {
    MarpPresent = true;
    for (int32_t k = 0; k < kMarpKinds; ++k) KindToParam[static_cast<size_t>(k)] = static_cast<int16_t>(firstMarp + k);
  }
  // Seq64Count must be set before this call; the clamp keeps the loops over it inside the arrays
  // sized for kMaxSeq64 sequencers.
  Seq64Count = std::clamp(Seq64Count, 0, kMaxSeq64);
  for (int32_t i = 0; i < Seq64Count && firstSeq64 >= 0; ++i) {
    Seq64Enabled[static_cast<size_t>(i)] = true;
    for (int32_t j = 0; j < kSeq64Kinds; ++j)
      KindToParam[static_cast<size_t>(kMarpKinds + kSeq64Kinds * i + j)] =
          static_cast<int16_t>(firstSeq64 + kSeq64Kinds * i + j);
  }
}

void TSynthCardSeq64Synth::BuildParamIndexMap() {
  TSynthCardArpSynth::BuildParamIndexMap();
  // A negative parameter count is taken as 0, as the cast would otherwise turn it into a huge
  // size.
  ParamToKind.assign(static_cast<size_t>(std::max(ParamCount(), 0)), -1);
  for (int32_t k = 0; k < kSeq64KindCount; ++k) {
    const int32_t p = KindToParam[static_cast<size_t>(k)];
    if (p >= 0 && p < ParamCount()) ParamToKind[static_cast<size_t>(p)] = static_cast<int16_t>(k);
  }
  if (Seq64Count > 0) SubPresetGroupBase = kSeq64SubPresetGroup;
  // The sub-preset groups: "Marp" with the Marp's parameters, "Seq64_n" with sequencer n's.
  if (MarpPresent && !FindSubPresetGroup(kMarpSubPresetGroup)) {
    AddSubPresetGroup(kMarpSubPresetGroup, "Marp");
    for (int32_t k = 0; k < kMarpKinds; ++k) AddSubPresetGroupParam(kMarpSubPresetGroup, KindParam(k));
  }
  for (int32_t i = 0; i < Seq64Count; ++i) {
    const int32_t id = kSeq64SubPresetGroup + i;
    // The lookup keeps a second run from adding the same group again.
    if (!Seq64Enabled[static_cast<size_t>(i)] || FindSubPresetGroup(id)) continue;
    AddSubPresetGroup(id, "Seq64_" + std::to_string(i + 1));
    for (int32_t j = 0; j < kSeq64Kinds; ++j) AddSubPresetGroupParam(id, KindParam(kMarpKinds + kSeq64Kinds * i + j));
  }
}

int32_t TSynthCardSeq64Synth::KindParam(int32_t kind) const {
  if (kind < 0 || kind >= kSeq64KindCount) return -1;
  return KindToParam[static_cast<size_t>(kind)];
}

int32_t TSynthCardSeq64Synth::ParamKind(int32_t param) const {
  if (param < 0 || param >= static_cast<int32_t>(ParamToKind.size())) return -1;
  return ParamToKind[static_cast<size_t>(param)];
}

// j runs through the settings and on into the step lanes of one block. It is not checked against
// the block's length: a j past the end would name a kind of the next block.
int32_t TSynthCardSeq64Synth::SettingParam(int32_t target, int32_t j) const {
  if (target == kMarpTarget) return MarpPresent ? KindParam(j) : -1;
  if (target < 0 || target >= Seq64Count || !Seq64Enabled[static_cast<size_t>(target)]) return -1;
  return KindParam(kMarpKinds + kSeq64Kinds * target + j);
}

// The step lanes follow directly on the settings, so the number of settings is also the index of
// the first step's first lane.
int32_t TSynthCardSeq64Synth::FirstStepParam(int32_t target) const {
  return SettingParam(target, target == kMarpTarget ? kMarpSettings : kSeq64Settings);
}

// Writes seq and j only when it returns true. Kind kMarpKinds + kSeq64Kinds + 3 gives seq 1 and j
// 3, provided the second sequencer is enabled.
bool TSynthCardSeq64Synth::Seq64KindSplit(int32_t kind, int32_t& seq, int32_t& j) const {
  if (Seq64Count <= 0 || kind < kMarpKinds || kind >= kSeq64KindCount) return false;
  for (int32_t i = 0; i < kMaxSeq64; ++i) {
    const int32_t first = kMarpKinds + kSeq64Kinds * i;
    if (Seq64Enabled[static_cast<size_t>(i)] && kind >= first && kind < first + kSeq64Kinds) {
      seq = i;
      j = kind - first;
      return true;
    }
  }
  return false;
}

// ---- declarations ---------------------------------------------------------------------------------

void TSynthCardSeq64Synth::DeclareParams() {
  TSynthCardArpSynth::DeclareParams();
  for (int32_t k = 0; k < kSeq64KindCount; ++k) {
    const int32_t p = KindParam(k);
    if (p < 0) continue;
    DeclareRow(*this, p, Seq64KindRow(k), Seq64KindName(k), Seq64KindDescription(k));
  }
}

// ---- parameter changes ------------------------------------------------------------------------------

void TSynthCardSeq64Synth::CtrlChanged(int32_t index) {
  TSynthCardArpSynth::CtrlChanged(index);
  const int32_t kind = ParamKind(index);
  // A negative kind is a parameter of the base card, which the call above has already handled.
  if (kind < 0) return;
  if (kind < kMarpKinds) {
    if (MarpPresent) ApplyMarpKind(kind);
    return;
  }
  int32_t seq = 0, j = 0;
  if (!Seq64KindSplit(kind, seq, j)) return;
  ApplySeq64Kind(seq, j);
  // Power decides which sequencers the level routine has to mix, so the routine is chosen again
  // and a restart requested once the voices have the new value.
  if (j == kS64Power) {
    SelectVoiceLevelRoutine();
    SeqMode = AnySequencerPowered();
    SeqRestartPending = 1;
  } else if (j == kS64RstNew) {
    SeqRestartPending = 1;
  }
}

void TSynthCardSeq64Synth::ApplySeq64Kind(int32_t seq, int32_t j) {
  const int32_t p = KindParam(kMarpKinds + kSeq64Kinds * seq + j);
  const int32_t v = GetParamInt(p);
  const double x = v;
  // This amount is kept on the card, one per sequencer, and not in the voices' sequencers; 100 is
  // stored as 1.0.
  if (j == kS64ToPitch) {
    Seq64ToPitch[static_cast<size_t>(seq)] = x / 100.0;
    return;
  }
  // The step length alone uses the parameter's float value; the other settings start from the
  // integer v.
  const float len = GetParamValue(p);
  for (auto& voice : Voices) {
    // The cast relies on VoiceCreated putting nothing but a TDSPSequencer64 into the slots from 2
    // on.
    auto* q = static_cast<TDSPSequencer64*>(VoiceSequencer(*voice, 2 + seq));
    if (!q) continue;
    if (j >= kSeq64Settings) {
      // The lanes of a step lie side by side, so the quotient is the step and the remainder the
      // lane: j = kSeq64Settings + 2 * kSeq64Lanes + 1 is the length code of step 2, counted from
      // 0.
      const int32_t step = (j - kSeq64Settings) / kSeq64Lanes;
      switch ((j - kSeq64Settings) % kSeq64Lanes) {
        case 0: q->SetStepPitch(step, v); break;
        case 1: q->SetStepLengthCode(step, v); break;
        case 2: q->SetStepCurve(step, x / 1000.0); break;
        case 3: q->SetStepCenter(step, x / 1000.0); break;
        default: q->SetStepAmp(step, FaderOfThousandths(x)); break;
      }
      continue;
    }
    switch (j) {
      case kS64Power:
        q->SetPower(v);
        break;
      case kS64XMode: q->SetXMode(v); break;
      case kS64Steps: q->SetSteps(v); break;
      case kS64Len: q->SetStepLength(len); break;
      case kS64LenF: q->SetLengthFactor(static_cast<float>(x / 100.0)); break;
      case kS64Swing: q->SetSwing(x / 100.0); break;
      case kS64Gate: q->SetGateOnLevel(x / 100.0); break;
      case kS64GateOff: q->SetGateOffLevel(x / 100.0); break;
      case kS64Mode: q->SetOctaveMode(v); break;
      case kS64Oct: q->SetOctaveRange(v); break;
      case kS64Glide: q->SetGlideFactor(x / 100.0); break;
      case kS64PtchM: q->SetPitchMode(v); break;
      case kS64LevlM: q->SetLevelMode(v); break;
      case kS64GateAmt: q->SetGateAmount(x / 100.0); break;
      case kS64LvlAmt: q->SetLevelAmount(x / 100.0); break;
      // A factor of 0.005 makes 100 come out as 0.5, not as 1.0 like the percent settings around
      // it.
      case kS64StpOffGate: q->SetStepOffGate(x * 0.005); break;
      case kS64RstNew:
        q->SetResetOnNote(v == 1);
        break;
      case kS64Rtrg:
        q->SetRetrigger(v == 1);
        break;
      case kS64Unit: q->SetUnit(v); break;
      case kS64ArpChord: q->SetArpChord(v); break;
      case kS64ArpMode: q->SetArpMode(v); break;
      case kS64ArpChance: q->SetArpChance(x / 100.0); break;
      case kS64Diatonic: q->SetDiatonic(v == 1); break;
      case kS64DiatChance: q->SetDiatChance(x / 100.0); break;
      case kS64KeySig: q->SetKeySig(v); break;
      // Only the gate amount is held to 0..1, so 1500 becomes 1.0 and -200 becomes 0.0; the pitch
      // and level amounts below pass unclamped.
      case kS64SeToGate: q->SetStepEnvToGate(std::clamp(x / 1000.0, 0.0, 1.0)); break;
      case kS64SeToPitch: q->SetStepEnvToPitch(x / 1000.0); break;
      case kS64SeToLevel: q->SetStepEnvToLevel(x / 1000.0); break;
      case kS64SeToPitchAdd: q->SetStepEnvPitchAdd(FaderOfThousandths(x)); break;
      case kS64SeToLenMode: q->SetStepEnvLenMode(v); break;
      case kS64SeLenXMul: q->SetStepEnvLenMul(FaderOfThousandths(x)); break;
      case kS64SeCurveMul: q->SetStepEnvCurveMul(FaderOfThousandths(x)); break;
      case kS64SeCenterMul: q->SetStepEnvCenterMul(FaderOfThousandths(x)); break;
      case kS64SeAmpMul: q->SetStepEnvAmpMul(FaderOfThousandths(x)); break;
      case kS64Dly: q->SetStartDelay(x); break;
      case kS64Atk: q->SetAttack(x); break;
      case kS64Space: q->SetSpace(x); break;
      case kS64SpaceRandom: q->SetSpaceRandom(v == 1); break;
      case kS64Cycles: q->SetCycles(v); break;
      case kS64Peak: q->SetPeak(x); break;
      case kS64Rls: q->SetRelease(x); break;
      case kS64EnvType: q->SetEnvType(v); break;
      case kS64GtEnvAmt: q->SetGateEnvAmount(x / 100.0); break;
      case kS64GtEnvBase: q->SetGateEnvBase(x / 100.0); break;
      case kS64LvlEAmt: q->SetLevelEnvAmount(x / 100.0); break;
      case kS64LvlEBase: q->SetLevelEnvBase(x / 100.0); break;
      case kS64PtchEAmt: q->SetPitchEnvAmount(x / 100.0); break;
      case kS64PtchEBase: q->SetPitchEnvBase(x / 100.0); break;
      default: break;
    }
  }
}

// ---- level routine, controller map, migration ----------------------------------------------------------

void TSynthCardSeq64Synth::SelectVoiceLevelRoutine() {
  PoweredSeq64 = 0;
  TSynthCardArpSynth::SelectVoiceLevelRoutine();
  for (int32_t i = 0; i < Seq64Count; ++i) {
    const int32_t p = SettingParam(i, kS64Power);
    const bool on = p >= 0 && GetParamInt(p) > 0;
    Seq64Powered[static_cast<size_t>(i)] = on;
    if (on) ++PoweredSeq64;
  }
  // With no Seq64 sequencer powered, the choice made by the base call above stands.
  if (PoweredSeq64 == 0) return;
  // Sequencer 1 is tested first because its routine also mixes sequencer 2, while the second
  // routine overwrites sequencer 1's buffer.
  TLevelRoutine r = Seq1Active ? &Seq64LevelWithSeq1 : Seq2Active ? &Seq64LevelWithSeq2 : &Seq64LevelOnly;
  VoiceStepHook = TVoiceStepHook{r, this};
}

void TSynthCardSeq64Synth::InitControllerMap(TParamCtrlMap& map) {
  TSynthCardArpSynth::InitControllerMap(map);
  for (int32_t i = 0; i < Seq64Count; ++i) {
    if (!Seq64Enabled[static_cast<size_t>(i)]) continue;
    for (int32_t j : {kS64Power, kS64Len, kS64LenF, kS64Swing, kS64Glide}) {
      // The base card has mapped its controllers by now, so these settings take numbers still free
      // after it. A negative number leaves the setting unmapped.
      const int32_t number = map.NextFreeNumber(ctrlkind::kNRPN);
      if (number >= 0) map.AddMapping(ctrlkind::kNRPN, kTargetParameter, SettingParam(i, j), number);
    }
  }
}

void TSynthCardSeq64Synth::UpdateDependentParams(int32_t program, int32_t version) {
  TSynthCardArpSynth::UpdateDependentParams(program, version);
  // Programs up to version 11 get the defaults for all Marp and enabled Seq64 parameters: version
  // 11 is reset, 12 keeps its values.
  if (version > 11) return;
  if (MarpPresent) {
    ResetParamToDefault(program, KindParam(kMarpOverlapMode));
    for (int32_t k = 0; k < kMarpKinds; ++k) ResetParamToDefault(program, KindParam(k));
  }
  for (int32_t i = 0; i < Seq64Count; ++i)
    for (int32_t j = 0; j < kSeq64Kinds && Seq64Enabled[static_cast<size_t>(i)]; ++j)
      ResetParamToDefault(program, SettingParam(i, j));
}

// Voices of another type get no sequencers. The slot 2 + i must match the one used by the level
// routines, ApplySeq64Kind and Resume.
void TSynthCardSeq64Synth::VoiceCreated(TVoiceBase& voice) {
  TSynthCardArpSynth::VoiceCreated(voice);
  auto* v = dynamic_cast<TDSPSynthVoice*>(&voice);
  if (!v) return;
  for (int32_t i = 0; i < Seq64Count; ++i)
    if (Seq64Enabled[static_cast<size_t>(i)]) v->AttachSequencer(2 + i, std::make_unique<TDSPSequencer64>());
}

void TSynthCardSeq64Synth::Resume(bool flag) {
  TSynthCardArpSynth::Resume(flag);
  // Taken after the base call and held to the end, so other holders of this lock do not meet a mix
  // of restarted and running sequencers.
  TAudioLockGuard lock;
  for (auto& voice : Voices)
    for (int32_t i = 0; i < Seq64Count; ++i)
      if (TDSPSequencerBase* q = VoiceSequencer(*voice, 2 + i)) {
        q->Recalculate();
        q->Restart();
      }
  // The Marp voices receive the tempo before their sequencers are recalculated and restarted
  // below.
  PassTempoToMarpVoices();
  if (!MarpPresent) return;
  for (auto& v : MarpVoices) {
    v->Sequencer.Recalculate();
    v->Sequencer.Restart();
  }
}
