// The one-channel sampler card.
#include "cards/instruments/InstrSamplerCard1.h"

#include <algorithm>
#include <cmath>

#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/SamplerCardVoices.h"
#include "sampler/SamplerPlayback.h"
#include "synthesis/SampleReaders.h"
#include "plugin/HostMessages.h"
#include "plugin/ParamRow.h"

namespace smpcard1 {

namespace {

// Bank and program parameters not followed while the card writes its
// selection itself: the flag cleared, set again at the end, also on failure.
class TBankParamsPaused {
 public:
  explicit TBankParamsPaused(bool& follow) : Follow_(follow) { Follow_ = false; }
  ~TBankParamsPaused() { Follow_ = true; }
  TBankParamsPaused(const TBankParamsPaused&) = delete;
  TBankParamsPaused& operator=(const TBankParamsPaused&) = delete;

 private:
  bool& Follow_;
};

// Clears the program-wide "voices build their DSP objects" flag for the
// life of the guard, under the audio lock: the card's voices hold only
// their players.
class TBarePlayerVoices {
 public:
  TBarePlayerVoices() { SetVoicesCreateDspObjects(false); }
  ~TBarePlayerVoices() { SetVoicesCreateDspObjects(true); }
  TBarePlayerVoices(const TBarePlayerVoices&) = delete;
  TBarePlayerVoices& operator=(const TBarePlayerVoices&) = delete;

 private:
  TAudioLockGuard lock_;
};

}  // namespace

TMirevalBase::TMirevalBase() {
  DisplayName = kIdentity.DisplayName;
  SecondName = kIdentity.DisplayName;
  Author = "Tallowmarsh";
  Description = kIdentity.Description;
  ModuleFileName = kIdentity.Unit;
  SetUniqueId('S', 'M', 'P', 'C');
  Category = kCategoryInstrument;
  Version = 1;
  HelpContext = kIdentity.HelpContext;
  SetParameterCount(kIdentity.ParamCount);
  // The card fills its players' modulation record itself.
  ControllersByDescendant = true;
  // A MIDI program change picks a bank preset, never one of the card's programs.
  AcceptsProgramChange_ = false;
  ProgramChangeToPresets = true;
  ExtraVoices = true;
  VoiceKind = kSamplerInstrVoices;
  HasEditor = true;
  EditorWidth = 774;
  EditorHeight = 368;
  ChainPageBase = kFirstChainPage;
  // +3 dB: the default program's top keys at moderate touch sounded under
  // -45 dBFS (key 96 at velocity 64: -46.4); a brass chord at full velocity
  // still stays 2 dB under full scale.
  OutputTrim = 1.41;
}

TMirevalBase::~TMirevalBase() = default;

// ---- parameters -------------------------------------------------------------------------

void TMirevalBase::PrepareInitialize() {
  TSCSamplerBase::PrepareInitialize();
  if (UsesEffectChain) return;
  UsesEffectChain = true;
  for (int32_t s = 0; s < kChainSlotCount; ++s) ChainSlotMap[static_cast<size_t>(s)] = static_cast<int16_t>(ChainSlotParam(s));
  RegisterShortNames();
}

void TMirevalBase::DeclareParams() {
  TSCSamplerBase::DeclareParams();
  if (!IsParamIndex(kParamCount - 1)) return;
  for (const TSamplerParamRow& r : kParams) {
    DeclareParamRow(Descriptor(r.Index),
                    {.Name = r.Name, .Description = r.Description, .Kind = r.Kind, .Min = r.Min, .Max = r.Max,
                     .Default = r.Default, .OwnValueRange = r.FloatForm, .ValueMin = r.FloatMin,
                     .ValueMax = r.FloatMax, .Legacy = r.Form});
    if (r.Index == kVoices) PolyphonyParam = kVoices;
  }
  for (const TControlRow& c : kControls)
    PlaceControl(Descriptor(c.Index), c.ControlKind, kSamplerPage, c.Left, c.Top, c.Field, c.Caption,
                 static_cast<uint32_t>(c.Width));
  SamplerPanelIndex = kSamplerPage;
  AddChainSubPresetGroups();
  LoadDefaults();
}

void TMirevalBase::CtrlChanged(int32_t index) {
  TSCSamplerBase::CtrlChanged(index);
  const int32_t v = GetParamInt(index);
  const auto milli = [v] { return static_cast<float>(v) * 0.001f; };
  const auto fader = [v] { return static_cast<float>(FaderToGain(static_cast<float>(v) * 0.001f)); };
  switch (index) {
    case kKeyAdd: Transpose = static_cast<int16_t>(v); break;
    case kFilterOverride:
      FilterTypeOverride = v;
      // The players read the override as the record's last value.
      VoiceParams.FilterType = v;
      break;
    case kPercussion: case kBank: case kInstrument:
      if (FollowBankParams) ReadProgramParams();
      break;
    case kKeyToVolume: TVoicePoolCardBase::VoiceParams.KeyScaling = milli(); NotifyVoices(); break;
    case kKeyToSpeed: TVoicePoolCardBase::VoiceParams.KeyMod = milli(); NotifyVoices(); break;
    case kVelToSpeed: TVoicePoolCardBase::VoiceParams.VelocityMod = milli(); NotifyVoices(); break;
    case kVoices:
      RequestedPolyphony = GetPolyphony();
      PolyphonyChanged = true;
      break;
    case kBendRange:
      BendRange = v;
      UpdatePitchBend();
      break;
    case kLegato: LegatoOn = v > 0; break;
    case kGlideTime:
      GlideTime = RoundTimecentsToMs(static_cast<float>(v));
      GlideRate = SafeReciprocal(GlideTime);
      break;
    case kGain: TVoicePoolCardBase::VoiceParams.Level = fader(); NotifyVoices(); break;
    case kTune: case kFine:
      FineTune = GetParamInt(kFine) * 0.01 + GetParamInt(kTune);
      UpdateTuning();
      break;
    case kInterp: SetInterpolation(v); break;
    case kAttack: Scales.AttackScale = fader(); RecomputeModulation(73); break;
    case kDecay: Scales.DecayScale = fader(); RecomputeModulation(75); break;
    case kSustain: Scales.SustainScale = milli(); RecomputeModulation(76); break;
    case kRelease: Scales.ReleaseScale = fader(); RecomputeModulation(72); break;
    case kModEnvAttack: VoiceParams.ModEnvAttackFactor = fader(); break;
    case kModEnvDecay: VoiceParams.ModEnvDecayFactor = fader(); break;
    case kModEnvSustain: VoiceParams.ModEnvSustainOffset = milli(); break;
    case kModEnvRelease: VoiceParams.ModEnvReleaseFactor = fader(); break;
    case kCutoff: Scales.CutoffAdjust = fader(); RecomputeModulation(74); break;
    case kQ: Scales.QAdjust = milli(); RecomputeModulation(77); break;
    case kFltEnv: Scales.FltEnvAdjust = milli(); RecomputeModulation(71); break;
    case kModAmt: Scales.ModAmount = milli(); RecomputeModulation(1); break;
    case kModFrq: VoiceParams.ModLfoFrequencyFactor = fader(); RecomputeModulation(1); break;
    case kModHold: VoiceParams.ModLfoDelayFactor = fader(); RecomputeModulation(1); break;
    case kSampleStart: Scales.SampleStartOffset = milli(); RecomputeModulation(78); break;
    case kModDepth: Scales.ModDepth = fader(); RecomputeModulation(1); break;
    case kModToPitch: Scales.ModToPitch = fader(); RecomputeModulation(1); break;
    case kModToPan: Scales.ModToPan = milli(); RecomputeModulation(1); break;
    case kModToVolume: Scales.ModToVolume = milli(); RecomputeModulation(1); break;
    case kModToCutoff: Scales.ModToCutoff = fader(); RecomputeModulation(1); break;
    default: break;
  }
}

void TMirevalBase::SetInterpolation(int32_t quality) {
  const auto q = static_cast<uint8_t>(quality & 0xff);
  for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i)
    if (TDSPSamplerVoice1* v = SamplerVoice(i))
      for (int n = 1; n <= 2; ++n)
        if (TDSPSamplerControl* p = v->Player(n)) p->SetInterpolation(q);
}

void TMirevalBase::InitControllerMap(TParamCtrlMap& map) {
  TSCSamplerBase::InitControllerMap(map);
  for (int c = 70; c <= 79; ++c)
    if (TCCMapping* m = map.GetMappings(176, c)) {
      m->Label = kControllerNames[static_cast<size_t>(c - 70)];
      if (m->Label.size() > 64) m->Label.resize(64);
    }
}

void TMirevalBase::UpdateDependentParams(int32_t program, int32_t version) {
  TSCSamplerBase::UpdateDependentParams(program, version);
  UpgradeProgram(*this, program, version);
}

std::string TMirevalBase::ParamValueText(int32_t index, double value) const {
  if (index == kFilterOverride) return FilterOverrideText(static_cast<int32_t>(std::nearbyint(value)));
  return TSCSamplerBase::ParamValueText(index, value);
}

void TMirevalBase::RunCmd(int32_t tag) {
  // "Sample+" and "KeyAdd" follow the reset range and keep their values.
  if (tag == CmdMenuItem().Tag) ResetParamRange(kModResetFirst, kModResetCount);
}

// ---- editor -------------------------------------------------------------------------------

void TMirevalBase::ArrangeEditor(TEffectEditorLayout& layout) {
  const TEditorPanel title = layout.TitlePanel();
  layout.AddPanel("Sampler");
  layout.SetPanelRect(kSamplerPage, title.Left, title.Bottom() + 1, title.Width, 162);
  AddChainPages(layout, kSamplerPage);
  TEditorSelector cmd;
  cmd.Caption = "Cmd";
  cmd.Panel = kSamplerPage;
  cmd.Left = 500;
  cmd.Top = 120;
  cmd.Items = {CmdMenuItem().Caption};
  cmd.Tags = {CmdMenuItem().Tag};
  cmd.OnChoose = [this](int32_t tag) {
    RunCmd(tag);
    PostEditorRefresh();
  };
  layout.Selectors.push_back(std::move(cmd));
  layout.TitleWidth = 120;
  layout.TitleLeft = title.Width - 122;
}

// ---- voices -------------------------------------------------------------------------------

std::unique_ptr<TVoiceBase> TMirevalBase::CreateVoice(int16_t) {
  std::unique_ptr<TDSPSamplerVoice1> v;
  {
    TBarePlayerVoices bare;
    if (VoiceKind == kSamplerSampleVoices) {
      v = std::make_unique<TDSPSamplerSampleVoice1>();
    } else {
      VoiceKind = kSamplerInstrVoices;
      v = std::make_unique<TDSPSamplerInstrVoice1>();
    }
  }
  v->SetFilterOption(VoiceFlag1);  // the base keeps the voices' filter option byte here
  TDSPSamplerControl& p = *v->Player1;
  p.AdjustRecord = &VoiceParams;
  p.Engine = Engine ? Engine : CardEngine;
  // A direct selection names a bank by its number and a program by its index in that bank.
  p.ByPresetIndex = DirectSelection;
  if (VoiceKind == kSamplerInstrVoices) p.UsePresets = UsePresets;
  p.SetInterpolation(static_cast<uint8_t>(GetParamInt(kInterp) & 0xff));
  p.PrepareForBanks();
  return v;
}

TDSPSamplerVoice1* TMirevalBase::SamplerVoice(int32_t i) const {
  if (i < 0 || i >= static_cast<int32_t>(Voices.size())) return nullptr;
  return static_cast<TDSPSamplerVoice1*>(Voices[static_cast<size_t>(i)].get());
}

TDSPSamplerControl* TMirevalBase::VoiceSampler(int32_t i) {
  TDSPSamplerVoice1* v = SamplerVoice(i);
  return v ? v->Player1.get() : nullptr;
}

// ---- selection ----------------------------------------------------------------------------

void TMirevalBase::ReadProgramParams() {
  if (!DirectSelection) {
    CurrentBank = GetParamInt(kBank);
    Percussion = GetParamValue(kPercussion) > 0;
    CurrentProgramNumber = GetParamInt(kInstrument);
  }
  ProgramChangePending = true;
  if (Initialised()) UpdateSelection();
}

void TMirevalBase::UpdateSelection() {
  if (ProgramChangePending) {
    // A rebuild of the pool re-applies every parameter: the selection stands.
    const int32_t bank = CurrentBank, program = CurrentProgramNumber;
    UpdateVoiceCount();
    CurrentBank = bank;
    CurrentProgramNumber = program;
  } else {
    UpdateVoiceCount();
  }
  ApplyProgram();
}

void TMirevalBase::ProgramApplied() {
  TSCSamplerBase::ProgramApplied();
  RefreshParamDisplay(kBank, false);
  RefreshParamDisplay(kInstrument, false);
}

void TMirevalBase::TakeDirectKind(uint8_t kind, bool usePresets) {
  DirectSelection = true;
  UsePresets = usePresets;
  VoiceKind = kind;
  ExtraVoices = kind == kSamplerInstrVoices;
  RequestedPolyphony = GetPolyphony();
}

void TMirevalBase::SelectDirect(uint8_t kind, int32_t bank, int32_t program, bool usePresets) {
  Reset(0);
  const TBankParamsPaused paused(FollowBankParams);
  // The caller holds the audio lock: a new pool (every voice's players laid
  // out) held a playing song's sound up for milliseconds each time the
  // sampler window chose a sample. Voices of the kind asked for already take
  // the selection as they are; only another kind needs new ones.
  const bool sameVoices = !Voices.empty() && kind == VoiceKind && Polyphony == GetPolyphony() && !ForceRebuild;
  TakeDirectKind(kind, usePresets);
  CurrentBank = bank;
  CurrentProgramNumber = program;
  if (sameVoices) {
    for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i)
      if (TDSPSamplerControl* p = VoiceSampler(i)) {
        p->ByPresetIndex = true;
        if (kind == kSamplerInstrVoices) p->UsePresets = usePresets;
      }
  } else {
    PolyphonyChanged = true;
    ForceRebuild = true;
  }
  ProgramChangePending = true;
  if (Initialised()) UpdateSelection();
}

void TMirevalBase::SetAuditionTarget(int32_t kind, int32_t bank, bool presets, int32_t index) {
  struct TUnlock {
    TMirevalBase& Card;
    ~TUnlock() { Card.Unlock(); }
  };
  const auto k = static_cast<uint8_t>(kind & 0xff);
  // Another kind of voice needs a new pool: its voices are made with the
  // lock free and swapped in under it (RebuildPool), then the choice is
  // taken as one of the kind the voices now are. Until the swap the old
  // voices stay silent (every one is off) and no note comes: the window
  // sends its notes after this returns.
  if (Initialised() && !Voices.empty() && k != VoiceKind) {
    {
      Lock();
      TUnlock unlock{*this};
      Reset(0);
      TakeDirectKind(k, presets);
      PolyphonyChanged = true;
      ForceRebuild = true;
    }
    const TBankParamsPaused paused(FollowBankParams);
    RebuildPool();
  }
  Lock();
  TUnlock unlock{*this};
  SelectDirect(k, bank, index, presets);
}

// ---- MIDI ---------------------------------------------------------------------------------

void TMirevalBase::ProcessMidiEvent(const TSynthCardEventData& event) {
  TSynthCardEventData e = event;
  e.Channel = 0;
  if (e.Status == kVoiceKindEvent) {
    if (e.Data1 != VoiceKind) {
      VoiceKind = static_cast<uint8_t>(e.Data1 & 0xff);
      ExtraVoices = VoiceKind == kSamplerInstrVoices;
      RequestedPolyphony = GetPolyphony();
      PolyphonyChanged = true;
      ForceRebuild = true;
    }
    return;
  }
  if (e.Status == midi::kProgramChange && !DirectSelection && ProgramChangeToPresets) {
    if (e.Data1 < 0 || e.Data2 < 0) return;
    {
      TAudioLockGuard lock;
      const bool unchanged =
          SampleMode() && GetParamInt(kBank) == e.Data1 && GetParamInt(kInstrument) == e.Data2;
      if (!unchanged) {
        const TBankParamsPaused paused(FollowBankParams);
        CurrentBank = ProgramChangeBank(e.Data1);
        SetParamValue(kBank, CurrentBank);
        CurrentProgramNumber = e.Data2;
        SetParamValue(kInstrument, CurrentProgramNumber);
        ReadProgramParams();
      }
    }
    if (OwnBankMode) Notify(kNotifyParamSet, 0, 0.0, kBank);
    Notify(kNotifyParamSet, 0, 0.0, kInstrument);
    return;
  }
  TSCSamplerBase::ProcessMidiEvent(e);
}

void TMirevalBase::ControllerChanged(int channel, int index) {
  TSCSamplerBase::ControllerChanged(channel, index);
  RecomputeModulation(index);
}

void TMirevalBase::RecomputeModulation(int32_t controller) {
  if (controller == 79) {
    PassToSamplers(static_cast<float>(MidiState.ControllerValues[79]));
    return;
  }
  TModInputs in{&MidiState, CombinedModulation, CombinedBreath};
  smpcard1::RecomputeModulation(VoiceParams, Scales, in, controller);
}

// ---- blocks -------------------------------------------------------------------------------

void TMirevalBase::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateSelection();
  BlockHasSound = false;
  const int32_t n = Context->SamplesPerMs;
  std::fill_n(AudioOutputs[0]->OutputSum->OutputBlock(), 2 * static_cast<size_t>(BlockFrames()), 0.0);
  std::fill_n(WorkLeft, n, 0.0);
  std::fill_n(WorkRight, n, 0.0);
  const bool sampleMode = SampleMode();
  const double bend = BendSemitones;
  for (int32_t i = 0; i < VoicesInUse; ++i) {
    TDSPSamplerVoice1* v = SamplerVoice(i);
    if (!v || v->State == kVoiceFree) continue;
    TDSPSamplerControl& p = *v->Player1;
    BlockHasSound = true;
    p.Amplitude = v->TargetAmplitude;
    v->Pitch = v->Note;
    p.SetNote(PlayerNote(sampleMode, v->Note, v->GlideFrom, p.BlocksPlayed, GlideTime, GlideRate, TuningTotal, bend));
    p.RenderBlock();
    v->Age = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{p.BlocksAlive} * Context->SamplesPerMs));
    v->ReleaseAge =
        static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{p.BlocksReleased} * Context->SamplesPerMs));
    // A selection without zones never finishes by itself: its voice ends at the release.
    if (p.NoteState == kSamplerReleased && !p.HasZones) p.NoteState = kSamplerFinished;
    if (p.NoteState == kSamplerFinished) EndVoice(*v);
    else v->State = p.NoteState;
    const double* b = p.OutputBuffer;
    for (int32_t f = 0; f < n; ++f) {
      WorkLeft[f] += b[2 * f];
      WorkRight[f] += b[2 * f + 1];
    }
    // A released sample sounds one more block, then stops; its voice frees at the block after.
    if (sampleMode && p.NoteState == kSamplerReleased && !p.ReleaseHandled) p.NoteState = kSamplerFinished;
  }
  RenderBlock();
  RenderOutputStage();
}

bool TMirevalBase::DirectIdle() const {
  if (!TailsOver || QueuedEvents() > 0 || ProgramChangePending || PolyphonyChanged || Rebuilding) return false;
  for (const auto& v : Voices)
    if (v->State != kVoiceFree) return false;
  return true;
}

bool TMirevalBase::ProcessDirect() {
  ZARVO_REALTIME_SCOPE();
  // The rack calls its audition card every block: an idle one (no voice, no
  // event, the chain's tails over) would only render zeros the master ignores.
  if (DirectIdle()) {
    BlockHasSound = OutputSounding = false;
    return false;
  }
  ForceBestQuality.fetch_add(1);
  struct TDone {
    TMirevalBase& Card;
    ~TDone() {
      Card.EndProcess();
      ForceBestQuality.fetch_sub(1);
    }
  } done{*this};
  BeginProcess();
  ProcessAudio();
  if (BlockHasSound) ApplyOutputGain();
  OutputSounding = BlockHasSound;
  return BlockHasSound;
}

}  // namespace smpcard1

std::unique_ptr<TDSPPLuginX> CreateSamplerCard() { return std::make_unique<smpcard1::TMirevalBase>(); }
