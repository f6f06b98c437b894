/*
 * Plays notes through a pool of voices that each hold a sampler, sums them with the card's gain
 * into the left and right work buffers, and passes those through the base's block render and
 * output stage. Choices of program and voice count are only recorded and flagged when a control
 * moves. StartVoice has the sampler take up its pending program before the note begins, so a note
 * starts on the newest program its voice was given.
 */
#include "cards/Mireval.h"

#include <algorithm>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "sampler/SamplerEngine.h"

namespace {
constexpr double kSampleScale = 1.0;
}

TMirevalBase::TMirevalBase() {
  SetUniqueId('M', 'r', 'v', 'B');
  SetParameterCount(kParamCount);
}

TMirevalBase::~TMirevalBase() = default;

void TMirevalBase::DeclareParams() {
  TSCSamplerBase::DeclareParams();
  // kQuality is the highest index used below, so this one test covers all six parameters.
  if (!IsParamIndex(kQuality)) return;
  DeclareParam(kKindSamplerBank, Descriptor(kBank), "Bank", 0, 0, 0, 127, "MIDI bank");
  PlaceControl(Descriptor(kBank), 25, 0, 10, 40, 0, "Bank", 0);
  DeclareParam(kKindSamplerProgram, Descriptor(kProgram), "Program", 0, 0, 0, 127, "Program");
  PlaceControl(Descriptor(kProgram), 25, 0, 120, 40, 0, "Program", 0);
  DeclareParam(11, Descriptor(kPercussion), "Perc?", 0, 0, 0, 1, "Percussion presets");
  PlaceControl(Descriptor(kPercussion), 25, 0, 230, 40, 0, "Perc?", 0);
  DeclareParam(8, Descriptor(kVoices), "Voices", 0, 16, 1, 64, "Voice count");
  PlaceControl(Descriptor(kVoices), 1, 0, 300, 40, 0, "Voices", 0);
  DeclareParam(75, Descriptor(kGain), "Gain", 0, 1000, 0, 1502, "Gain");
  PlaceControl(Descriptor(kGain), 1, 0, 360, 40, 0, "Gain", 0);
  DeclareParam(51, Descriptor(kQuality), "Interp Quality", 0, 0, 0, 6, "Interpolation quality (0: default)");
  PlaceControl(Descriptor(kQuality), 25, 0, 420, 40, 0, "Quality", 0);
  LoadDefaults();
}

void TMirevalBase::CtrlChanged(int32_t index) {
  TSCSamplerBase::CtrlChanged(index);
  switch (index) {
    case kBank: case kProgram: case kPercussion: ReadProgramParams(); break;
    case kVoices: {
      // The count is at least 1. Polyphony itself stays as it is: the new number is only
      // requested, and only when it differs.
      const int32_t n = std::max(1, GetParamInt(kVoices));
      if (n != Polyphony) {
        RequestedPolyphony = n;
        PolyphonyChanged = true;
      }
      break;
    }
    // The fader counts in thousandths, so the default 1000 passes 1.0 to FaderToGain.
    case kGain: Gain = FaderToGain(GetParamValue(kGain) / 1000); break;
    case kQuality:
      for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i)
        if (TDSPSamplerControl* s = VoiceSampler(i)) s->SetInterpolation(static_cast<uint8_t>(GetParamInt(kQuality)));
      break;
    default: break;
  }
}

// Reads all three controls whichever one moved, so the bank, program and percussion choice are up
// to date together before the change is flagged.
void TMirevalBase::ReadProgramParams() {
  CurrentBank = GetParamInt(kBank);
  CurrentProgramNumber = GetParamInt(kProgram);
  Percussion = GetParamInt(kPercussion) > 0;
  ProgramChangePending = true;
}

void TMirevalBase::ProgramApplied() {
  // The audio thread leaves at once; the display is refreshed only from other threads.
  if (IsRealTimeThread()) return;
  RefreshParamDisplay(kBank, false);
  RefreshParamDisplay(kProgram, false);
}

std::unique_ptr<TQARNVoice> TMirevalBase::CreateVoice(int16_t) {
  const bool was = VoicesCreateDspObjects();
  // Switched off just while this voice is constructed, then put back to its earlier value and not
  // simply to true, so a caller that had it off keeps it off.
  SetVoicesCreateDspObjects(false);
  auto v = std::make_unique<TSamplerCardVoice>();
  SetVoicesCreateDspObjects(was);
  v->Sampler.Engine = Engine;
  v->Sampler.AdjustRecord = &VoiceParams;
  // The clamp also protects the narrowing cast: without it, -1 would turn into 255.
  v->Sampler.SetInterpolation(static_cast<uint8_t>(std::clamp(GetParamInt(kQuality), 0, 6)));
  v->Sampler.SetPendingProgram(CurrentBank, CurrentProgramNumber, SamplerBankId(), Percussion);
  // A voice made before the card has a context gets none here; SetRateContext below hands it over
  // later.
  if (Context) v->Sampler.SetRateContext(Context);
  v->Sampler.PrepareForBanks();
  return v;
}

TDSPSamplerControl* TMirevalBase::VoiceSampler(int32_t i) {
  if (i < 0 || i >= static_cast<int32_t>(Voices.size())) return nullptr;
  // The cast is valid only while the pool holds voices made by CreateVoice, so an override must
  // keep returning TSamplerCardVoice.
  return &static_cast<TSamplerCardVoice&>(*Voices[static_cast<size_t>(i)]).Sampler;
}

void TMirevalBase::SetRateContext(TDSPRateContext* given) {
  TSCSamplerBase::SetRateContext(given);
  // Blocks run under the audio lock, so holding it keeps voices from rendering while their
  // contexts are being replaced.
  TAudioLockGuard lock;
  for (auto& v : Voices) static_cast<TSamplerCardVoice&>(*v).Sampler.SetRateContext(Context);
}

void TMirevalBase::StartVoice(TVoiceNoteStart& note) {
  auto& v = static_cast<TSamplerCardVoice&>(*note.TargetVoice);
  TDSPSamplerInstr& s = v.Sampler;
  v.Key = note.Key;
  v.Channel = 0;
  s.Engine = Engine;
  s.AdjustRecord = &VoiceParams;
  // A LastNote of -1000 means that no note came before, and the glide then starts on the key
  // itself. If key 48 came before key 60, it starts at 48.
  s.GlideStart = LastNote == -1000 ? note.Key : LastNote;
  s.ResetContinuation();
  s.Amplitude = 1.0;
  s.ApplyPendingProgram();
  s.SetVelocity(note.Velocity);
  s.SetKey(note.Key);
  s.SetNote(note.Key + TuningTotal + BendSemitones);
  s.StartNote();
}

void TMirevalBase::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  const int32_t n = BlockFrames();
  // The voices add to these buffers, so each block has to start from zero.
  for (int32_t i = 0; i < n; ++i) WorkLeft[i] = WorkRight[i] = 0.0;
  BlockHasSound = false;
  const double g = Gain * kSampleScale;
  for (auto& p : Voices) {
    auto& v = static_cast<TSamplerCardVoice&>(*p);
    if (v.State == kVoiceFree) continue;
    TDSPSamplerInstr& s = v.Sampler;
    // Worked out anew for each block, so tuning and bend changes reach notes that are already
    // sounding. Note 60 with a bend of 0.5 and no tuning plays at 60.5.
    s.SetNote(v.Note + TuningTotal + BendSemitones);
    s.Amplitude = v.Velocity;
    s.RenderBlock();
    const double* out = s.OutputBuffer;
    for (int32_t i = 0; i < n; ++i) {
      WorkLeft[i] += out[2 * i] * g;
      WorkRight[i] += out[2 * i + 1] * g;
    }
    BlockHasSound = true;
    v.Age += n;
    if (v.State == kVoiceReleasing) v.ReleaseAge += n;
    // Checked after the block has been summed, so the last samples of a finished note are still
    // heard.
    if (s.NoteState == kSamplerFinished) EndVoice(v);
  }
  RenderBlock();
  RenderOutputStage();
}

TMireval::TMireval() {
  DisplayName = "Mireval V 1.02";
  SecondName = "Mireval";
  Description = "Sampler Synthesizer. Plays Zarvo Samplerbanks and Soundfont Instruments.";
  HelpContext = 4109;
  SetUniqueId('M', 'r', 'v', 'l');
  OwnBankMode = true;
  NamesFromOwnBank = true;
  // Voices take Engine when they are created and again at each note start, so a later change of
  // engine reaches a voice with its next note.
  CardEngine = Engine = ProgramSamplerEngine();
}

TMireval::~TMireval() = default;

std::unique_ptr<TDSPPLuginX> CreateMirevalCard(TDSPRateContext* context) {
  auto card = std::make_unique<TMireval>();
  card->Initialize();
  if (context) card->SetRateContext(context);
  card->ApplyAllParameters();
  // Comes last, so the new voices find the rate context, bank, program and quality already set.
  card->RebuildPool();
  return card;
}
