// The synthesizer layer: layout, declarations, parameter handling, group
// reset, value texts and the editor's page data.
#include "cards/voices/SynthCardXSPSynth.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "plugin/ParamValueText.h"

using namespace xsp;

namespace {
// Scales a 0..127 sustain setting to 0..1, for example 64 to about 0.504.
constexpr double kOver127 = 1.0 / 127.0;

// The tracking sources the first stage knows (the rest of 1..2048 read 0).
const char* const kSourceNames[] = {"None", "LFO1", "LFO2", "LFO3", "Env1", "Env2", "Velocity", "Key", "ModWheel",
                                    "Breath", "XFade"};
// Taken from the table, so a name added there is counted by itself; with these 11 names, source 11
// is the first shown as a bare number.
constexpr int32_t kSourceCount = static_cast<int32_t>(std::size(kSourceNames));
}  // namespace

// -1 marks a kind, entry or block that has no parameter yet. Both target lists start with a "---"
// entry of index -1, so a stored value of 0 means no target and the card's own targets count from
// 1.
TSynthCardXSPSynth::TSynthCardXSPSynth() {
  KindIndex.fill(-1);
  OscEnvIndex.fill(-1);
  VModFirst.fill(-1);
  for (auto& t : MatrixTargets) t.fill(-1);
  VMod.push_back({-1, "---"});
  VMod2.push_back({-1, "---"});
  ChainPageBase = kXspChainPageBase;
}

TSynthCardXSPSynth::~TSynthCardXSPSynth() {
  // A filter type post still in the queue holds this object's pointer, so it is withdrawn before
  // the object goes away.
  CancelPostsOf(MakePostHandler<TSynthCardXSPSynth, &TSynthCardXSPSynth::OnFilterTypePost>(this));
}

void TSynthCardXSPSynth::GeneratePreset(TRandomizerSettings& settings) {
  const TCardRandom::TUse use(PatchRandom);
  GenerateRandomPatch(settings);
}

std::string TSynthCardXSPSynth::ParamValueText(int32_t index, double value) const {
  if (!IsParamIndex(index)) return "---";
  const TParamDescriptor& d = Descriptor(index);
  std::string text;
  // NaN is shown as 0 here, since it has no integer to round to.
  if (d.Kind == KindNumber(TParamKind::XspWaveform)) text = WaveformDisplay(std::isnan(value) ? 0 : RoundToInt(value));
  else if (!(XspKind(index) >= 0 && GetParamDisplay(d.Kind, index, value, text)))
    FormatParamValue(d.Kind, text, value, d.MinValue, d.MaxValue);
  // The limit counts bytes, and it applies to whichever branch made the text.
  if (text.size() > 20) text.resize(20);
  return text;
}

// ---- layout ----------------------------------------------------------------------------------

void TSynthCardXSPSynth::PrepareInitialize() {
  TSynthCardSeq64Synth::PrepareInitialize();
  AssignParamIndices();
}

// Placing a kind again replaces its index, unlike the oscillator envelope and VMod placements
// below, where the first one stays. The index is kept in 16 bits, so it has to be below 32768.
void TSynthCardXSPSynth::PlaceKind(int32_t kind, int32_t index) {
  if (kind < 0 || kind >= kKindCount) return;
  KindIndex[static_cast<size_t>(kind)] = static_cast<int16_t>(index);
}

void TSynthCardXSPSynth::PlaceKinds(int32_t firstKind, int32_t count, int32_t firstIndex) {
  for (int32_t k = 0; k < count; ++k) {
    const TGroup g = GroupOfKind(firstKind + k);
    // A kind stays where it is only when it has an index and its group is already marked present;
    // otherwise this run takes it over. Skipping closes no gap: with first kind 10 and first index
    // 200, kind 12 goes to 202 even if kind 11 was skipped.
    if (Present[static_cast<size_t>(g)] && XspParam(firstKind + k) >= 0) continue;
    PlaceKind(firstKind + k, firstIndex + k);
  }
}

void TSynthCardXSPSynth::PlaceOscEnvEntry(int32_t entry, int32_t index) {
  if (entry >= 0 && entry < kOscEnvEntries && OscEnvIndex[static_cast<size_t>(entry)] < 0)
    OscEnvIndex[static_cast<size_t>(entry)] = index;
}

void TSynthCardXSPSynth::PlaceVModBlock(int32_t n, int32_t first) {
  // Oscillators count from 1 and the array from 0. A second call for the same oscillator changes
  // nothing.
  if (n >= 1 && n <= kMaxOscs && VModFirst[static_cast<size_t>(n - 1)] < 0) VModFirst[static_cast<size_t>(n - 1)] = first;
}

void TSynthCardXSPSynth::SetOscillatorBlock(int32_t first, int32_t count) {
  OscBlockFirst = first;
  // The limit keeps loops over OscCount within the tables sized for kMaxOscs oscillators.
  OscCount = std::clamp(count, 0, kMaxOscs);
}

// Inverts the kind-to-index table built by the Place methods and marks the groups found on the
// way, so all placing has to be done before this runs. The present marks later decide which editor
// pages exist.
void TSynthCardXSPSynth::BuildParamIndexMap() {
  const int32_t n = std::max(ParameterCount, 0);
  IndexToKind.assign(static_cast<size_t>(n), -1);
  for (int32_t k = 0; k < kKindCount; ++k) {
    const int32_t p = KindIndex[static_cast<size_t>(k)];
    if (p < 0 || p >= n) continue;
    IndexToKind[static_cast<size_t>(p)] = static_cast<int16_t>(k);  // a later kind wins
    Present[static_cast<size_t>(GroupOfKind(k))] = true;
  }
  if (XspParam(kVoices) >= 0) PolyphonyParam = XspParam(kVoices);
  // Sized before RefreshMatrixTargets, which drops every index not below M's size; with M still
  // empty, its list of modulated indices would come out empty.
  M.assign(static_cast<size_t>(n), 0.0);
  ModSumCount_ = 0;
  ModSumsOverflow_ = false;
  RefreshMatrixTargets();
  TSynthCardSeq64Synth::BuildParamIndexMap();
}

void TSynthCardXSPSynth::AddNamedModTarget(int32_t index, const std::string& name) {
  // The position in the list is the number the target parameter stores, so changing the order of
  // these calls makes stored patches point at other targets. Names are cut to 24 bytes.
  VMod.push_back({index, name.substr(0, 24)});
}

void TSynthCardXSPSynth::AddNamedModTarget2(int32_t index, const std::string& name) {
  // The second list has a numbering of its own, independent of the first.
  VMod2.push_back({index, name.substr(0, 24)});
}

void TSynthCardXSPSynth::RefreshMatrixTargets() {
  // GUI thread or audio thread: ModIndices only shrinks or keeps its room.
  for (int32_t r = 0; r < kMatrixRows; ++r) {
    const int32_t p = XspParam(kMatrixTarget + r);
    // A row without a parameter reads as entry 0, which the next step turns into -1, as it does an
    // entry past the end. With five entries in VMod, values 1..4 can select a target.
    const int32_t entry = p >= 0 && IsParamIndex(p) ? GetParamInt(p) : 0;
    MatrixTargets[0][static_cast<size_t>(r)] =
        entry > 0 && entry < static_cast<int32_t>(VMod.size()) ? VMod[static_cast<size_t>(entry)].Index : -1;
  }
  // Built on the first call, which allocates; later calls, such as a target change on the audio
  // thread, skip this block. Capacity is tested and not size, because the moved list keeps its
  // storage even when the filtering leaves it empty.
  if (ModIndices.capacity() == 0) {
    // Every index the modulation may write: the targets, the oscillators' amount, pan and tune.
    std::vector<int32_t> all;
    for (const TModTarget& t : VMod) all.push_back(t.Index);
    for (const TModTarget& t : VMod2) all.push_back(t.Index);
    for (int32_t o = 1; o <= OscCount; ++o)
      for (int32_t field : {0, 1, 3}) all.push_back(OscParam(o, field));
    all.push_back(SeqPitchTarget);
    // Sorting puts equal indices side by side, which unique needs, and the last step removes
    // unplaced and out-of-range ones: 5, -1, 3, 5 becomes -1, 3, 5, 5, then -1, 3, 5, then 3, 5.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    all.erase(std::remove_if(all.begin(), all.end(), [&](int32_t i) { return i < 0 || i >= static_cast<int32_t>(M.size()); }),
              all.end());
    ModIndices = std::move(all);
  }
}

// ---- declarations -------------------------------------------------------------------------------

void TSynthCardXSPSynth::DeclareParams() {
  TSynthCardSeq64Synth::DeclareParams();
  const auto declare = [&](int32_t p, const TKindRow& r) {
    if (IsParamIndex(p)) DeclareParamRow(Descriptor(p), DeclarationRow(r));
  };
  for (int32_t k = 0; k < kStage2End; ++k) {
    const int32_t p = XspParam(k);
    // When two kinds share a parameter, the index map holds the later one, and only that kind may
    // declare it.
    if (p >= 0 && XspKind(p) == k) declare(p, KindRow(k));
  }
  for (int32_t e = 0; e < kOscEnvEntries; ++e) declare(OscEnvParam(e), OscEnvRow(e));
  for (int32_t n = 1; n <= kMaxOscs; ++n)
    if (VModParam(n, 0) >= 0)
      for (int32_t e = 0; e < kVModEntries; ++e) declare(VModParam(n, e), VModRow(n, e));
}

bool TSynthCardXSPSynth::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  // Only the layer's own kinds: a card that maps none keeps its texts.
  if (XspKind(number) < 0) return TSynthCardSeq64Synth::GetParamDisplay(type, number, value, text);
  // Rounded once for all the cases below, with NaN read as 0; each case checks the range before it
  // uses the number as an index.
  const int32_t v = std::isnan(value) ? 0 : RoundToInt(value);
  switch (type) {
    case KindNumber(TParamKind::TrackSource):
      // The second stage's sources are numbered as the universal card lists them.
      if (XspKind(number) >= kXY) text = TrackSourceName(v);
      else text = v >= 0 && v < kSourceCount ? kSourceNames[v] : "Source " + std::to_string(v);
      return true;
    case KindNumber(TParamKind::ModMatrixTarget):
      text = v >= 0 && v < static_cast<int32_t>(VMod.size()) ? VMod[static_cast<size_t>(v)].Name : "---";
      return true;
    case KindNumber(TParamKind::ModMatrix2Target):
      text = v >= 0 && v < static_cast<int32_t>(VMod2.size()) ? VMod2[static_cast<size_t>(v)].Name : "---";
      return true;
    default: return TSynthCardSeq64Synth::GetParamDisplay(type, number, value, text);
  }
}

void TSynthCardXSPSynth::InitControllerMap(TParamCtrlMap& map) { TSynthCardSeq64Synth::InitControllerMap(map); }

void TSynthCardXSPSynth::UpdateDependentParams(int32_t program, int32_t version) {
  // The layer's own kinds have had one layout since the first stored
  // version: only the step layers convert.
  TSynthCardSeq64Synth::UpdateDependentParams(program, version);
}

void TSynthCardXSPSynth::Resume(bool flag) {
  TSynthCardSeq64Synth::Resume(flag);
  // The shared clock is set again after the parent has resumed, with 120 standing in while no
  // positive tempo is known. Without a rate context it is left alone.
  if (Context) SetSongClockTempo(Shared.SongClock, Tempo > 0 ? Tempo : 120.0);
}

void TSynthCardXSPSynth::ResetParamGroup(int32_t group) {
  // Group numbers start at 1, so 0 or less resets nothing.
  if (group <= 0) return;
  ResetKinds(group);
}

void TSynthCardXSPSynth::ResetKinds(int32_t group) {
  for (int32_t k = 0; k < kStage2End; ++k) {
    const int32_t p = XspParam(k);
    if (p >= 0 && XspKind(p) == k && ResetGroupOfKind(k) == group) ResetParam(p);
  }
  // Group 5 also covers the oscillator envelope depths and the VMod blocks. They have indices but
  // no kind numbers, so the loop above can't reach them.
  if (group != 5) return;
  for (int32_t e = 0; e < kOscEnvEntries; ++e)
    if (OscEnvParam(e) >= 0) ResetParam(OscEnvParam(e));
  for (int32_t n = 1; n <= kMaxOscs; ++n)
    for (int32_t e = 0; VModParam(n, 0) >= 0 && e < kVModEntries; ++e) ResetParam(VModParam(n, e));
}

// ---- parameter changes -----------------------------------------------------------------------

void TSynthCardXSPSynth::CtrlChanged(int32_t index) {
  // The parent sees every change first. The index is then looked up as a kind, as an oscillator
  // envelope entry and as part of a VMod block, and the first match ends the search.
  TSynthCardSeq64Synth::CtrlChanged(index);
  const int32_t kind = XspKind(index);
  if (kind >= 0) {
    ApplyKind(kind);
    return;
  }
  for (int32_t e = 0; e < kOscEnvEntries; ++e)
    if (OscEnvIndex[static_cast<size_t>(e)] == index) {
      // Entry 2 has twelve times the reach of the others: a setting of 500 gives 6.0 there and 0.5
      // elsewhere.
      OscEnvDepth[static_cast<size_t>(e)] = GetParamInt(index) * (e == 2 ? 0.012 : 0.001);
      return;
    }
  for (int32_t n = 1; n <= kMaxOscs; ++n) {
    const int32_t f = VModFirst[static_cast<size_t>(n - 1)];
    // The offset in the block is the entry number: with a block starting at 300, index 303 is
    // entry 3.
    if (f >= 0 && index >= f && index < f + kVModEntries) {
      ApplyVModEntry(n, index - f);
      return;
    }
  }
}

// Every entry is stored as thousandths, and the four envelope entries also go to the voices in
// their own units. A sustain of 64 is stored as 0.064 but reaches the envelopes as about 0.504.
void TSynthCardXSPSynth::ApplyVModEntry(int32_t n, int32_t e) {
  const int32_t v = GetParamInt(VModParam(n, e));
  VModValue[static_cast<size_t>(n - 1)][static_cast<size_t>(e)] = v * 0.001;
  const size_t o = static_cast<size_t>(n - 1);
  ForEachXspVoice([&](TDSPSynthVoice&, TXSPVoiceState& x) {
    TDSPADSR& env = x.OscEnv[o];
    switch (e) {
      case kVOeAttack: env.SetAttack(v); break;
      case kVOeDecay: env.SetDecay(v); break;
      case kVOeSustain: env.SetSustain(v * kOver127); break;
      case kVOeRelease: env.SetRelease(v); break;
      default: break;
    }
  });
}

// Expects a kind that has a parameter, as CtrlChanged guarantees by starting from the index.
// Single settings are handled and returned from in the switch; what is left goes to the second
// stage from kXY up, or else to the matrix, LFO and filter blocks.
void TSynthCardXSPSynth::ApplyKind(int32_t k) {
  const int32_t index = XspParam(k);
  const int32_t v = GetParamInt(index);
  // Without a rate context this is 0, so the glide and the second envelope's delay come out as 0
  // samples.
  const int32_t spm = Context ? Context->SamplesPerMs : 0;
  const auto envelopes = [&](bool second, auto&& f) {
    ForEachXspVoice([&](TDSPSynthVoice& voice, TXSPVoiceState&) { f(second ? voice.Env2 : voice.Env1); });
  };
  switch (k) {
    case kGain: CardGain = FaderToGain(v * 0.001); return;
    case kTune:
    case kFine:
      // Either change rebuilds the sum from both parameters, so their order doesn't matter: tune
      // -1 with fine 50 gives -0.5.
      FineTune = GetParamInt(XspParam(kTune)) + (XspParam(kFine) >= 0 ? GetParamInt(XspParam(kFine)) * 0.01 : 0.0);
      UpdateTuning();
      return;
    case kLegato: LegatoOn = v > 0; return;
    case kVoices:
      // The change is only requested here; Polyphony itself keeps its value. A count below 1 or
      // equal to the current one makes no request.
      if (v >= 1 && v != Polyphony) {
        RequestedPolyphony = v;
        PolyphonyChanged = true;
      }
      return;
    case kGlide:
      // Milliseconds to samples: 100 ms at 48 samples per ms is 4800.
      GlideSamples = static_cast<double>(v) * spm;
      GlideStep = SafeReciprocal(GlideSamples);
      return;
    case kBendRange:
      BendRange = v;
      UpdatePitchBend();
      return;
    case kEnv1Attack: case kEnv2Attack: envelopes(k == kEnv2Attack, [&](TDSPADSR& e) { e.SetAttack(v); }); return;
    case kEnv1Decay: case kEnv2Decay: envelopes(k == kEnv2Decay, [&](TDSPADSR& e) { e.SetDecay(v); }); return;
    case kEnv1Sustain: case kEnv2Sustain:
      envelopes(k == kEnv2Sustain, [&](TDSPADSR& e) { e.SetSustain(v * kOver127); });
      return;
    case kEnv1Release: case kEnv2Release: envelopes(k == kEnv2Release, [&](TDSPADSR& e) { e.SetRelease(v); }); return;
    case kAmpEnv1: A1 = v * 0.01; AmpEnv1 = A1; return;
    case kAmpEnv2: A2 = v * 0.01; AmpEnv2 = A2; return;
    case kEnv1DB: SelectWave1(static_cast<int16_t>(v)); return;
    case kEnv2DB: SelectWave2(static_cast<int16_t>(v)); return;
    case kEnv2Delay: Env2DelaySamples = v * spm; return;
    case kShapeOn: ShapeOn = v > 0; return;
    case kShapeRoute: ShapeRoute = static_cast<int16_t>(v); return;
    case kShapeAmount: case kShapeType: case kRShapeAmount: case kRShapeType: case kShapeLink:
      ApplyShapeKind(k, v);
      return;
    case kRShapeRoute: RShapeRouteValue = v; return;
    case kPmMethod: PmMethod = v; ModType = v; return;
    case kXFade: XFade = v * 0.01; return;
    case kEnv1ScaleBy: case kEnv2ScaleBy: EnvScaleBy[k == kEnv1ScaleBy ? 0 : 1] = std::clamp(v, 0, 9); return;
    case kEnv1ScaleTo: case kEnv2ScaleTo: EnvScaleTo[k == kEnv1ScaleTo ? 0 : 1] = std::clamp(v * 0.001, 0.0, 1.0); return;
    case kSoftPedal: SoftPedalFactor = v * 0.01; return;
    case kHold2: Hold2Amount = v * 0.01; return;
    // At least 1, like the tick divider below, so neither can become 0.
    case kModRes: UpdateCounterLimit = std::max(v, 1); return;
    case kTickDiv: TickDivider = std::max(v, 1); return;
    case kOneEnv: OneEnvelope = v > 0; return;
    case kPortaKey: PortaKey = v * 0.01; return;
    case kPortaVel: PortaVel = v * 0.01; return;
    case kMatrixRowsOn: MatrixOn = v > 0; return;
    case kEnvSpeedAll: case kEnv1Speed: case kEnv2Speed: {
      // A speed without a parameter counts as 100 percent, and the floor of 1 percent keeps the
      // divisions below away from zero.
      const auto pct = [&](int32_t kind) {
        return XspParam(kind) >= 0 ? std::max(GetParamInt(XspParam(kind)), 1) * 0.01 : 1.0;
      };
      EnvSpeedAll = pct(kEnvSpeedAll);
      Env1Speed = pct(kEnv1Speed);
      Env2Speed = pct(kEnv2Speed);
      ForEachXspVoice([&](TDSPSynthVoice& voice, TXSPVoiceState&) {
        // Speed and time are inverse: an envelope at 200 percent with the common speed at 100
        // gives a time scale of 0.5, half as long. All three speeds are read again because the
        // common one acts on both envelopes.
        voice.Env1.SetTimeScale(1.0 / (Env1Speed * EnvSpeedAll));
        voice.Env2.SetTimeScale(1.0 / (Env2Speed * EnvSpeedAll));
      });
      return;
    }
    case kKeyVol: VoiceParams.KeyScaling = static_cast<float>(v * 0.001); NotifyVoices(); return;
    case kKeySpd: VoiceParams.KeyMod = static_cast<float>(v * 0.001); NotifyVoices(); return;
    case kVelSpd: VoiceParams.VelocityMod = static_cast<float>(v * 0.001); NotifyVoices(); return;
    default: break;
  }
  if (k >= kXY) {
    ApplyStage2Kind(k);
    return;
  }
  ApplyBlockKind(k, v);
  // Envelope scaling (kinds 13, 14, 21, 22) is kept for the cards that read it.
}

void TSynthCardXSPSynth::ApplyShapeKind(int32_t k, int32_t v) {
  // The link parameter is reversed: 0 means the right side follows the left.
  if (k == kShapeLink) ShapeLinked = v == 0;
  const auto value = [&](int32_t kind) { return XspParam(kind) >= 0 ? GetParamInt(XspParam(kind)) : 0; };
  const int32_t amountL = value(kShapeAmount), typeL = value(kShapeType);
  const int32_t amountR = ShapeLinked ? amountL : value(kRShapeAmount);
  const int32_t typeR = ShapeLinked ? typeL : value(kRShapeType);
  // The link counts as a type change because switching it can give the right shaper another type.
  // A change of amount alone leaves the types untouched.
  const bool type = k == kShapeType || k == kRShapeType || k == kShapeLink;
  ForEachXspVoice([&](TDSPSynthVoice& voice, TXSPVoiceState&) {
    // The shaper builds a new kind in a spare slot of its own: nothing is allocated.
    if (type) {
      voice.Shapers[0]->SetType(typeL);
      voice.Shapers[1]->SetType(typeR);
    }
    // The amounts follow the types, so a shaper that was just given a new type also gets its
    // amount.
    voice.Shapers[0]->SetShape(amountL * 0.001);
    voice.Shapers[1]->SetShape(amountR * 0.001);
  });
}

// The matrix rows, the LFOs and their extras, the two filters.
void TSynthCardXSPSynth::ApplyBlockKind(int32_t k, int32_t v) {
  if (k >= kMatrixSource && k < kMatrixAmount) {
    MatrixSource[static_cast<size_t>(k - kMatrixSource)] = v;
  } else if (k >= kMatrixAmount && k < kMatrixTarget) {
    MatrixAmount[static_cast<size_t>(k - kMatrixAmount)] = v * 0.001;
  } else if (k >= kMatrixTarget && k < kMatrixReserved) {
    // The new value isn't used here; all rows are looked up again from their parameters.
    RefreshMatrixTargets();
  } else if (k >= kLfo1 && k < kShapeOn) {
    ApplyLfoKind(k, v);
  } else if (k >= kLfoExtras && k < kXFade) {
    // Each LFO has five extras in a row: offset 7 is entry 2 of the second LFO.
    const size_t a = static_cast<size_t>((k - kLfoExtras) / 5);
    switch ((k - kLfoExtras) % 5) {
      case kLDelay: LfoDelay[a] = v; break;
      case kLAttack: LfoAttack[a] = v; break;
      case kLAttackCurve: LfoCurve[a] = v * 0.001; break;
      case kLRelease: LfoRelease[a] = v; break;
      default: LfoCycles[a] = v; break;
    }
  } else if (k >= kFilter1 && k < kLfo1) {
    ApplyFilterKind(k, v);
  }
}

void TSynthCardXSPSynth::ApplyLfoKind(int32_t k, int32_t v) {
  const int32_t l = (k - kLfo1) / 4;
  const size_t a = static_cast<size_t>(l);
  switch ((k - kLfo1) % 4) {
    // Frequency and amplitude are kept in the card as well as passed on; wave and reset go
    // straight to the voices and have no copy in the card here.
    case kLFreq: LfoFreq[a] = NoteToFreq(v) * 10.0; break;
    case kLAmp: LfoAmp[a] = v * 0.01; break;
    default: break;
  }
  ForEachXspVoice([&](TDSPSynthVoice&, TXSPVoiceState& x) {
    switch ((k - kLfo1) % 4) {
      case kLFreq: x.Lfos[a].SetFrequency(LfoFreq[a]); break;
      case kLWave: x.Lfos[a].SetWave(v); break;
      case kLAmp: x.Lfos[a].SetAmplitude(LfoAmp[a]); break;
      default: x.LfoReset[a] = v > 0; break;
    }
  });
}

void TSynthCardXSPSynth::ApplyFilterKind(int32_t k, int32_t v) {
  const bool second = k >= kFilter2;
  // Each filter has 20 kinds, ten for the first page and ten for the right side. The remainder
  // works for both filters only while kFilter2 lies a multiple of 20 after kFilter1.
  const int32_t e = (k - kFilter1) % 20;
  const int32_t f = second ? 1 : 0;
  if (e < 10) {
    switch (e) {
      case kFOn: (second ? Filter2On : Filter1On) = v > 0; break;
      case kFType: RequestFilterType(f); break;
      case kFC: (second ? Filter2Cutoff : Filter1Cutoff) = v; break;
      case kFQ: (second ? Filter2Q : Filter1Q) = v * 0.001; break;
      case kFB: ApplyBandwidth(f); break;
      case kFEnv1: (second ? Filter2CutoffEnv1 : Filter1CutoffEnv1) = v * 0.01; break;
      case kFEnv2: (second ? Filter2CutoffEnv2 : Filter1CutoffEnv2) = v * 0.01; break;
      default: (second ? Filter2CutoffLfo : Filter1CutoffLfo)[static_cast<size_t>(e - kFLfo1)] = v * 2.0; break;
    }
  } else {
    switch (e - 10) {
      case kFMode:
        (second ? Filter2Linked : Filter1Linked) = v == 0;
        // Linking or unlinking changes which parameters the right side reads, so both its type and
        // its bandwidth have to be applied again.
        RequestFilterType(f);
        ApplyBandwidth(f);
        break;
      case kFRType: RequestFilterType(f); break;
      case kFRC: (second ? Filter2RCutoff : Filter1RCutoff) = v; break;
      case kFRQ: (second ? Filter2RQ : Filter1RQ) = v * 0.001; break;
      case kFRB: ApplyBandwidth(f); break;
      case kFREnv1: (second ? Filter2REnv1 : Filter1REnv1) = v * 0.01; break;
      case kFREnv2: (second ? Filter2REnv2 : Filter1REnv2) = v * 0.01; break;
      default: (second ? Filter2RLfo : Filter1RLfo)[static_cast<size_t>(e - 10 - kFRLfo1)] = v * 2.0; break;
    }
  }
}

// ---- filters: types are built on the GUI thread ------------------------------------------------

int32_t TSynthCardXSPSynth::FilterSetting(int32_t f, bool right, int32_t entry) {
  const int32_t base = f == 0 ? kFilter1 : kFilter2;
  const bool linked = f == 0 ? Filter1Linked : Filter2Linked;
  int32_t kind = base + entry;
  // The right page starts with the mode, has no on switch and is therefore one place behind: entry
  // 4 of the left page is found at base + 13. A linked right side reads the left parameter
  // instead.
  if (right && !linked) kind = entry == kFType ? base + 10 + kFRType : base + 10 + entry - 1;
  const int32_t p = XspParam(kind);
  return p >= 0 ? GetParamInt(p) : 0;
}

void TSynthCardXSPSynth::ApplyBandwidth(int32_t f) {
  ForEachXspVoice([&](TDSPSynthVoice& voice, TXSPVoiceState&) {
    // Filters lie as left and right of the first filter, then left and right of the second, so the
    // second one's right side is slot 3. A slot that holds no filter is passed over.
    for (int32_t side = 0; side < 2; ++side)
      if (TDSPCustomFilter* flt = voice.Filters[static_cast<size_t>(2 * f + side)]->GetFilter())
        flt->SetBandwidth(FilterSetting(f, side == 1, kFB) * 0.001);
  });
}

void TSynthCardXSPSynth::ApplyFilterTypes(int32_t f) {
  ForEachXspVoice([&](TDSPSynthVoice& voice, TXSPVoiceState&) {
    for (int32_t side = 0; side < 2; ++side)
      voice.Filters[static_cast<size_t>(2 * f + side)]->SetFilterType(FilterSetting(f, side == 1, kFType));
  });
  // Comes after the types, because a filter put in by the type change still needs its bandwidth.
  ApplyBandwidth(f);
}

void TSynthCardXSPSynth::RequestFilterType(int32_t f) {
  // Off the audio thread the types are applied at once; on it, the request is only noted and
  // posted.
  if (!IsRealTimeThread()) {
    ApplyFilterTypes(f);
    return;
  }
  // Building a filter allocates: the GUI thread builds it and swaps it in.
  PendingFilterTypes_.fetch_or(1u << f);
  // Several type changes before the handler runs share one post.
  if (!FilterPostQueued_.exchange(true)) {
    const uint64_t dropped = DroppedPostCount();
    PostToGui(MakePostHandler<TSynthCardXSPSynth, &TSynthCardXSPSynth::OnFilterTypePost>(this), kFilterTypePost, nullptr,
              0, 0);
    // A full queue would leave the flag set with no post on its way, and no later request would
    // post again. Clearing it lets the next request try, and the bit noted now is served along
    // with it.
    if (DroppedPostCount() != dropped) FilterPostQueued_.store(false);
  }
}

void TSynthCardXSPSynth::OnFilterTypePost(const TPostBackRecord*) {
  // Has to come before the bits are taken. The other way round, a request arriving in between
  // would set its bit, see the flag still up and post nothing, and its type would wait for some
  // later change.
  FilterPostQueued_.store(false);
  const uint32_t pending = PendingFilterTypes_.exchange(0);
  TAudioLockGuard lock;
  // Bit 0 is the first filter and bit 1 the second, so 3 means both. The types are read from the
  // parameters now, so the latest setting counts, not the one that caused the post.
  for (int32_t f = 0; f < 2; ++f)
    if (pending & (1u << f)) ApplyFilterTypes(f);
}

// ---- editor data ------------------------------------------------------------------------------

namespace {
// Groups that share a caption share a page; null means the group has no page, and both callers
// skip it.
const char* PageOfGroup(TGroup g) {
  switch (g) {
    case TGroup::Master: case TGroup::Options: case TGroup::KeyVel: case TGroup::XFade: case TGroup::PmMethod:
      return "Master";
    case TGroup::Env1: case TGroup::Env1Extra: case TGroup::Env2: case TGroup::Env2Extra: case TGroup::EnvSpeed:
      return "Env";
    case TGroup::Filter1: case TGroup::Filter1Page2: return "Filter1";
    case TGroup::Filter2: case TGroup::Filter2Page2: return "Filter2";
    case TGroup::Lfo: case TGroup::LfoExtra: return "LFO";
    case TGroup::Shaper: case TGroup::ShaperPage2: return "Shaper";
    case TGroup::Matrix: return "VMod";
    default: return nullptr;
  }
}
}  // namespace

void TSynthCardXSPSynth::CreateSPGUIBackground() {
  // Starts afresh, then makes empty pages in group order from the present marks, so
  // BuildParamIndexMap has to run first. That order is also the order of the buttons.
  SPPages.clear();
  for (int32_t g = 0; g < kGroupCount; ++g)
    if (Present[static_cast<size_t>(g)])
      if (const char* c = PageOfGroup(static_cast<TGroup>(g))) PlaceSubPanel(c, -1);
}

void TSynthCardXSPSynth::ArrangeSPGui() {
  // The page buttons run in one row under the title panel.
  int32_t left = 4;
  for (TXSPPage& p : SPPages) {
    p.Left = left;
    p.Top = 40;
    // The width is estimated at 8 per letter plus 12: "Master" at 4 takes 60, so the next button
    // starts at 64.
    left += 8 * static_cast<int32_t>(p.Caption.size()) + 12;
  }
}

void TSynthCardXSPSynth::BuildSPGuiControls() {
  for (int32_t k = 0; k < kStage1Kinds; ++k) {
    const int32_t p = XspParam(k);
    // Left out are kinds without a parameter, those whose parameter belongs to a later kind, and
    // reserved ones, so no parameter is placed twice.
    if (p < 0 || XspKind(p) != k || KindRow(k).Display == TParamKind::Reserved) continue;
    if (const char* c = PageOfGroup(GroupOfKind(k))) PlaceSubPanel(c, p);
  }
}

void TSynthCardXSPSynth::PlaceSubPanel(const std::string& caption, int32_t param) {
  // Pages are found by caption and made on first use, with a parameter of -1 making the page
  // alone.
  auto it = std::find_if(SPPages.begin(), SPPages.end(), [&](const TXSPPage& p) { return p.Caption == caption; });
  if (it == SPPages.end()) {
    SPPages.push_back({caption, 0, 0, true, {}});
    // Adding a page may move the whole list, so the iterator is taken anew.
    it = SPPages.end() - 1;
  }
  if (param >= 0) it->Params.push_back(param);
}

void TSynthCardXSPSynth::HideSynthPages() {
  for (TXSPPage& p : SPPages) p.Visible = false;
}
