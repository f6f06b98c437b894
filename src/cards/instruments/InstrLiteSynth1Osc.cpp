/*
 * Plays up to twelve polyphonic voices, each an oscillator run through an optional shaper and
 * filter, and mixes them in mono into both channels. NoteOn picks or steals a record and starts
 * its envelope, and NoteOff only releases it; ProcessAudio renders it and frees it once the
 * envelope has finished. LiteVoiceControl runs between samples at about millisecond spacing and
 * turns glide, pitch ramps, bend and envelope into oscillator pitch and filter cutoff. CtrlChanged
 * converts parameters into the working values these methods read. ActiveVoiceCount has to follow
 * the records' states, because ProcessAudio returns early on it.
 */
#include "cards/instruments/InstrLiteSynth1Osc.h"

#include <algorithm>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/GuiPostOnce.h"
#include "cards/instruments/SubtractiveRows.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

namespace InstrLiteSynth1Osc {

namespace {
// The float quotient is a hair below 1/127, so velocity 127 gives 1 - 2^-28 and not exactly 1.
constexpr double kOver127 = static_cast<double>(1.0f / 127.0f);
constexpr double kMilli = static_cast<double>(0.001f);
constexpr int32_t kFilterTypePost = 23071;
constexpr float kTcMin = -13160.0f, kTcMax = 12000.0f;
// The order matters: the editor pages and the range test in CtrlChanged work on runs of these
// indices. kGain is 10 and kEnv1DB comes out as 40, the last index below the card's ParamCount of
// 41.
enum : int32_t {
  kGain = 10, kTune, kFine, kFirstEnv, kVoices, kGlide, kBendRange, kAttack, kDecay, kSustain, kRelease, kWave,
  kOscTune, kOscFine, kDiatonic, kFilterOn, kFilterType, kCutoff, kQ, kBandwidth, kCutoffEnv, kShape, kShapeAmt,
  kShapeType, kPitchEnv, kAttackStart, kAttackEnd, kAttackTime, kReleaseEnd, kReleaseTime, kEnv1DB
};
}  // namespace

// Osc1Tune is left out because it works on pitches alone; SetRateContext gives it no context
// either.
TLiteVoiceRecord::TLiteVoiceRecord() {
  Osc1.ShareRateContext();
  Env1.ShareRateContext();
  Filter1.ShareRateContext();
  Shaper.ShareRateContext();
}

std::unique_ptr<TDSPPLuginX> TInstrLiteSynth1Osc::Create(TDSPRateContext* context) {
  return MakePooledCard<TInstrLiteSynth1Osc>(context);
}

TInstrLiteSynth1Osc::TInstrLiteSynth1Osc() {
  OutputTrim = 0.32;  // four notes at full velocity reached 2.5 of full scale
  UseParamPagesEditor(*this);
  for (int32_t i = 0; i < kRecords; ++i) VoiceRecords[static_cast<size_t>(i)].VoiceIndex = static_cast<int16_t>(i);
  // Has to be set before KillAllVoices below, which writes through this pointer.
  LastVoice = &VoiceRecords[0];
  VoicePoolSize = 4;
  KillAllVoices();
  // Without a context yet, this gives 2 * (0 + 48) = 96 samples; SetRateContext sizes the buffers
  // again for the real block.
  const size_t room = static_cast<size_t>(2 * ((Context ? Context->BlockSize : 0) + 48));
  WorkBuffer.assign(room, 0.0);
  EnvBuffer.assign(room, 0.0);
}

// A filter-type post may still be waiting for the GUI thread with this card as its target. The
// handler is built the same way as in CtrlChanged so that the cancel matches it.
TInstrLiteSynth1Osc::~TInstrLiteSynth1Osc() {
  CancelPostsOf(MakePostHandler<TInstrLiteSynth1Osc, &TInstrLiteSynth1Osc::OnFilterTypePost>(this));
}

void TInstrLiteSynth1Osc::SetRateContext(TDSPRateContext* given) {
  // The base goes first: the lines below read the Context it has taken over.
  TSynthLayerCard::SetRateContext(given);
  const size_t room = static_cast<size_t>(2 * (Context->BlockSize + 48));
  // The audio thread renders into both buffers and through the records' parts, so they are resized
  // and given their new rate under the lock.
  TAudioLockGuard lock;
  WorkBuffer.assign(room, 0.0);
  EnvBuffer.assign(room, 0.0);
  for (TLiteVoiceRecord& r : VoiceRecords) {
    r.Osc1.SetRateContext(Context);
    r.Filter1.SetRateContext(Context);
    r.Shaper.SetRateContext(Context);
    r.Env1.SetRateContext(Context);
  }
}

void TInstrLiteSynth1Osc::DeclareParams() {
  TSynthLayerCard::DeclareParams();
  // Time defaults are written in milliseconds and stored in timecents, the unit CtrlChanged
  // converts back from.
  const auto tc = [](float ms) { return RoundMsToTimecents(ms); };
  using subtractive::kFineText;
  using subtractive::kTuneText;
  const TParamRow rows[] = {
      {.Index = kGain, .Name = "Gain", .Description = "Master Gain", .Kind = TParamKind::FaderGain, .Min = 0,
       .Max = 1000, .Default = 1000, .OwnValueRange = true, .ValueMin = 0.0f, .ValueMax = 1502.0f, .Legacy = kLegacyGainHundredths},
      {.Index = kTune, .Name = "Tune", .Description = kTuneText, .Kind = TParamKind::TwoDecimals, .Min = -36,
       .Max = 36, .Default = 0},
      {.Index = kFine, .Name = "Fine", .Description = kFineText, .Kind = TParamKind::FineTune, .Min = -100,
       .Max = 100, .Default = 0},
      {.Index = kFirstEnv, .Name = "Use note first envelope", .Kind = TParamKind::OnOff, .Min = 0, .Max = 1,
       .Default = 0},
      {.Index = kVoices, .Name = "Voices", .Description = "Number of voices", .Kind = TParamKind::Number, .Min = 1,
       .Max = 12, .Default = 3, .OwnValueRange = true, .ValueMin = 1.0f, .ValueMax = 32.0f, .Legacy = kLegacyValueRange},
      {.Index = kGlide, .Name = "Glide", .Description = "Glide time in milliseconds", .Kind = TParamKind::Timecents,
       .Min = 0, .Max = 5024, .Default = tc(100), .OwnValueRange = true, .ValueMin = kTcMin, .ValueMax = kTcMax,
       .Legacy = kLegacyMsToTimecents},
      {.Index = kBendRange, .Name = "Pitchbend Range",
       .Description = "Pitchbend Range in semi-tones. Half up, half down", .Kind = TParamKind::CoarseTune, .Min = 1,
       .Max = 36, .Default = 2},
      {.Index = kAttack, .Name = "ENV1 Attack", .Description = "Envelope attack time", .Kind = TParamKind::Timecents,
       .Min = 0, .Max = 8096, .Default = tc(1), .OwnValueRange = true, .ValueMin = kTcMin, .ValueMax = kTcMax,
       .Legacy = kLegacyMsToTimecents},
      {.Index = kDecay, .Name = "ENV1 Decay", .Description = "Envelope decay time", .Kind = TParamKind::Timecents,
       .Min = 0, .Max = 8096, .Default = tc(256), .OwnValueRange = true, .ValueMin = kTcMin, .ValueMax = kTcMax,
       .Legacy = kLegacyMsToTimecents},
      {.Index = kSustain, .Name = "ENV1 Sustain",
       .Description = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.", .Kind = TParamKind::Number, .Min = 0,
       .Max = 127, .Default = 110},
      {.Index = kRelease, .Name = "ENV1 Release", .Description = "Envelope release time",
       .Kind = TParamKind::Timecents, .Min = 0, .Max = 8096, .Default = tc(512), .OwnValueRange = true,
       .ValueMin = kTcMin, .ValueMax = kTcMax, .Legacy = kLegacyMsToTimecents},
      {.Index = kWave, .Name = "OSC1 Waveform", .Description = "Selects which Waveform to generate.",
       .Kind = TParamKind::Waveform, .Min = 0, .Max = 127, .Default = 6, .Randomisable = true},
      {.Index = kOscTune, .Name = "OSC1 Tune", .Description = kTuneText, .Kind = TParamKind::TwoDecimals, .Min = -36,
       .Max = 36, .Default = 0},
      {.Index = kOscFine, .Name = "OSC1 Finetune", .Description = kFineText, .Kind = TParamKind::FineTune,
       .Min = -100, .Max = 100, .Default = 0},
      {.Index = kDiatonic, .Name = "Osc1 Tune Diatonic",
       .Description = "To tune diatonically, the key signature you want must be active in the song . Use this for "
                      "instruments that can stay in key .",
       .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 0},
      {.Index = kCutoffEnv, .Name = "Cutoff->Env1", .Description = "Amount of envelope level to apply to cutoff",
       .Kind = TParamKind::FaderGain, .Min = 0, .Max = 200, .Default = 0, .OwnValueRange = true,
       .ValueMin = -1502.0f, .ValueMax = 1502.0f, .Legacy = kLegacyGainHundredths},
      {.Index = kShape, .Name = "Shape", .Description = "Voice independent shaping", .Kind = TParamKind::OnOff,
       .Min = 0, .Max = 1, .Default = 0},
      {.Index = kShapeAmt, .Name = "Shape Amt",
       .Description = "Shape factor . Meaning is variable between different shape functions",
       .Kind = TParamKind::PercentOfRange, .Min = 0, .Max = 1000, .Default = 500},
      {.Index = kShapeType, .Name = "Shape Type",
       .Description = "Determines the shape function that will be used to shape the signal.",
       .Kind = TParamKind::ShapeType, .Min = 0, .Max = 50, .Default = 0},
      {.Index = kPitchEnv, .Name = "OSC1 PITCH->ENV1",
       .Description = "Pitch to Envelope - Midi note pitch will arrive at sustain", .Kind = TParamKind::Normalised,
       .Min = 0, .Max = 200, .Default = 0},
      {.Index = kAttackStart, .Name = "OSC1.PATT START", .Description = "Pitch adjustment at start of note.",
       .Kind = TParamKind::TwoDecimals, .Min = -36, .Max = 36, .Default = 0, .Step = 0.1f},
      {.Index = kAttackEnd, .Name = "OSC1.PATT END", .Description = "Pitch Adjustment at end of pitch attack",
       .Kind = TParamKind::TwoDecimals, .Min = -36, .Max = 36, .Default = 0, .Step = 0.1f},
      {.Index = kAttackTime, .Name = "OSC1.PATT TIME", .Description = "Length of Pitch Attack in milliseconds",
       .Kind = TParamKind::Timecents, .Min = 1, .Max = 10192, .Default = tc(100), .OwnValueRange = true,
       .ValueMin = kTcMin, .ValueMax = kTcMax, .Legacy = kLegacyMsToTimecents},
      {.Index = kReleaseEnd, .Name = "OSC1.PREL END", .Description = "Adjust pitch by this amount at note release.",
       .Kind = TParamKind::TwoDecimals, .Min = -36, .Max = 36, .Default = 0, .Step = 0.1f},
      {.Index = kReleaseTime, .Name = "OSC1.PREL TIME", .Description = "Length of Pitch Release in milliseconds",
       .Kind = TParamKind::Timecents, .Min = 1, .Max = 3024, .Default = tc(100), .OwnValueRange = true,
       .ValueMin = kTcMin, .ValueMax = kTcMax, .Legacy = kLegacyMsToTimecents},
      {.Index = kEnv1DB, .Name = "Env1DB",
       .Description = "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB " "scaled level. Use DBLog for more natural sounding instrument.",
       .Kind = TParamKind::Curve, .Min = 0, .Max = 1, .Default = 1, .OwnValueRange = true, .ValueMin = 0.0f,
       .ValueMax = 255.0f, .Legacy = kLegacyValueRange},
  };
  DeclareParamRows(*this, rows);
  // The table above has a gap from kFilterOn to kBandwidth, which the shared filter rows fill.
  // Those enumerators must therefore stay consecutive and in the order of the shared rows.
  subtractive::DeclareRowsAt(*this, kFilterOn, subtractive::kFilterRows);
  PolyphonyParam = kVoices;
  // Comes after the declarations, since it reaches the descriptors by index. It uses the same page
  // list as BuildEditorLayout, so placement and pages agree.
  PlaceParamPages(EditorPages(), kParamPagesFirstPanel, ParamPagesWidth(),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
}

// Together the ranges cover every index from kGain to kEnv1DB once. A parameter added to the enum
// must fall into one of them or it appears on no page.
std::vector<TParamPage> TInstrLiteSynth1Osc::EditorPages() {
  return {ParamRangePage("Main", {{kGain, kRelease}, {kEnv1DB, kEnv1DB}}),
          ParamRangePage("Osc", {{kWave, kDiatonic}, {kPitchEnv, kReleaseTime}}),
          ParamRangePage("Filter", {{kFilterOn, kShapeType}})};
}

TEffectEditorLayout TInstrLiteSynth1Osc::BuildEditorLayout() {
  return ParamPagesLayout(*this, GetDisplayName(), EditorPages());
}

// Sets up the tuners of all twelve records, not just those in use, so a later rise in the voice
// count finds them ready. Finetune arrives in cents and is passed on in semitones: 50 becomes 0.5.
// The pass at the end uses the plain note; for a sounding record the next LiteVoiceControl
// replaces it with the gliding pitch.
void TInstrLiteSynth1Osc::ApplyTuning() {
  for (TLiteVoiceRecord& r : VoiceRecords) {
    r.Osc1Tune.SetSteps(GetParamInt(kOscTune));
    r.Osc1Tune.SetFineTune(GetParamInt(kOscFine) * 0.01);
    r.Osc1Tune.SetKey(KeySignature);
    r.Osc1Tune.SetDiatonic(GetParamInt(kDiatonic));
    r.Osc1Tune.Input = r.Note;
    r.Osc1Tune.ProcessSample();
  }
}

// Reads the parameter when it runs, not when the change was made, so one posted call is enough for
// several quick changes.
void TInstrLiteSynth1Osc::ApplyFilterType() {
  const double type = GetParamInt(kFilterType);
  for (TLiteVoiceRecord& r : VoiceRecords) r.Filter1.SetFilterType(type);
}

void TInstrLiteSynth1Osc::OnFilterTypePost(const TPostBackRecord*) {
  // Cleared before the type is read: a change arriving during the rebuild can then queue another
  // post. Cleared afterwards, that change could be lost.
  FilterPostQueued_.store(false);
  ApplyFilterType();
}

void TInstrLiteSynth1Osc::CtrlChanged(int32_t index) {
  TSynthLayerCard::CtrlChanged(index);
  if (index < kGain || index > kEnv1DB) return;
  const int32_t v = GetParamInt(index);
  // With no context the rate counts as 0, so the lengths set below become 0 and the ramps jump
  // straight to their end.
  const double spm = Context ? Context->SamplesPerMs : 0;
  // Gives a ramp its length in samples and the reciprocal, so the control code multiplies instead
  // of dividing. At 48 samples per millisecond, 100 ms becomes 4800 samples and a step of 1/4800.
  const auto samples = [&](double& length, double& step) {
    length = TimecentsToMs(GetParamValue(index)) * spm;
    step = SafeReciprocal(length);
  };
  switch (index) {
    case kGain:
      CardGain = static_cast<float>(FaderToGain(GetParamValue(kGain) * kMilli));
      // The gain is applied at the oscillator, ahead of shaper and filter, so with shaping on it
      // also changes how hard the shaper is driven.
      for (TLiteVoiceRecord& r : VoiceRecords) r.Osc1.SetAmplitudeAll(CardGain);
      break;
    case kTune:
    case kFine:
      // Both parts are summed in semitones: Tune 7 with Fine -25 gives 6.75.
      FineTune = GetParamInt(kTune) + GetParamInt(kFine) * static_cast<double>(0.01f);
      UpdateTuning();
      break;
    case kFirstEnv: FirstNoteEnvelope = v > 0; break;
    case kVoices:
      // Twelve records exist: the override may ask for more.
      VoicePoolSize = std::clamp(GetPolyphony(), 1, kRecords);
      break;
    case kGlide: samples(GlideSamples, GlideStep); break;
    case kBendRange:
      BendRange = v;
      UpdatePitchBend();
      break;
    case kAttack:
      for (TLiteVoiceRecord& r : VoiceRecords) r.Env1.SetAttack(TimecentsToMs(static_cast<float>(v)));
      break;
    case kDecay:
      for (TLiteVoiceRecord& r : VoiceRecords) r.Env1.SetDecay(TimecentsToMs(static_cast<float>(v)));
      break;
    case kSustain:
      for (TLiteVoiceRecord& r : VoiceRecords) r.Env1.SetSustain(v * kOver127);
      break;
    case kRelease:
      for (TLiteVoiceRecord& r : VoiceRecords) r.Env1.SetRelease(TimecentsToMs(static_cast<float>(v)));
      break;
    case kWave:
      for (TLiteVoiceRecord& r : VoiceRecords) r.Osc1.SetWave(v);
      break;
    case kOscTune:
    case kOscFine:
    case kDiatonic: ApplyTuning(); break;
    case kFilterOn: Filter1On = v > 0; break;
    case kFilterType:
      if (IsRealTimeThread()) {
        // Building a filter allocates: the GUI thread builds it and swaps it in.
        const TPostHandler post = MakePostHandler<TInstrLiteSynth1Osc, &TInstrLiteSynth1Osc::OnFilterTypePost>(this);
        // The flag lets one waiting post stand for repeated changes; OnFilterTypePost clears it.
        PostToGuiOnce(FilterPostQueued_, post, kFilterTypePost);
      } else {
        ApplyFilterType();
      }
      break;
    case kCutoff: LiteCutoff = v; break;
    case kQ:
    case kBandwidth:
      for (TLiteVoiceRecord& r : VoiceRecords)
        if (TDSPCustomFilter* f = r.Filter1.GetFilter()) {
          if (index == kQ) f->SetResonance(v * 0.001);
          else f->SetBandwidth(v * 0.001);
        }
      break;
    case kCutoffEnv: Filter1CutoffEnv1 = FaderToGain(GetParamValue(kCutoffEnv) * kMilli); break;
    case kShape: ShapeOn = v > 0; break;
    case kShapeAmt:
      for (TLiteVoiceRecord& r : VoiceRecords) r.Shaper.SetShape(v * 0.001);
      break;
    case kShapeType:
      for (TLiteVoiceRecord& r : VoiceRecords) r.Shaper.SetType(v);
      break;
    // The full parameter value of 200 makes 60 semitones per unit of envelope; LiteVoiceControl
    // multiplies this by the distance from sustain.
    case kPitchEnv: PitchEnvAmount = v * 0.3; break;
    // The pitch offsets move in steps of 0.1 semitone, so they are read as floats; the integer v
    // could not hold -1.5.
    case kAttackStart: PitchAttackStart = GetParamValue(kAttackStart); break;
    case kAttackEnd: PitchAttackEnd = GetParamValue(kAttackEnd); break;
    case kAttackTime: samples(PitchAttackSamples, PitchAttackStep); break;
    case kReleaseEnd: PitchReleaseEnd = GetParamValue(kReleaseEnd); break;
    case kReleaseTime: samples(PitchReleaseSamples, PitchReleaseStep); break;
    case kEnv1DB: SelectWave1(static_cast<int16_t>(v)); break;
    default: break;
  }
}

void TInstrLiteSynth1Osc::PlayStateChanged() {
  TSynthLayerCard::PlayStateChanged();
  // Takes the path of a changed parameter, so ApplyTuning hands the current KeySignature to every
  // tuner.
  CtrlChanged(kDiatonic);
}

// Frees every record at once, with no release phase. The envelopes are closed, cleared and marked
// finished so nothing of the old note carries into the next one.
void TInstrLiteSynth1Osc::KillAllVoices() {
  TSynthLayerCard::KillAllVoices();
  for (TLiteVoiceRecord& r : VoiceRecords) {
    r.VoiceState = 2;
    r.VoiceAge = 0;
    r.ReleaseAge = 0;
    r.Env1.SetGateValue(0.0);
    r.Env1.ClearOutput();
    r.Env1.Finished = true;
    r.Note = 48;
    r.GlideStart = 48.0;
    r.CurrentPitch = 48.0;
    r.ControlCounter = -1;
  }
  ActiveVoiceCount = 0;
  // A marker no key can equal: NoteOn sees it and starts without a glide. It must follow the loop,
  // which has just set this same field to 48.
  LastVoice->CurrentPitch = -1000.0;
}

bool TInstrLiteSynth1Osc::MaySleep() const {
  // Looks at all twelve records, not only the first VoicePoolSize.
  for (const TLiteVoiceRecord& r : VoiceRecords)
    if (r.VoiceState != 2) return false;
  return true;
}

// Finds a record in three steps: scan the pool, free one if none is free, then take the lowest
// free index. The glide starts from the key of the voice started last, and the envelope is either
// triggered or, with the first-envelope option on, joined to a note already held.
void TInstrLiteSynth1Osc::NoteOn(const TSynthCardEventData& event) {
  const int32_t key = event.Data1;
  const int32_t n = VoicePoolSize;
  int32_t largestAge = 0, victim = 0, released = -1;
  bool foundFree = false, noneSounding = true;
  for (int32_t i = 0; i < n; ++i) {
    const TLiteVoiceRecord& r = VoiceRecords[static_cast<size_t>(i)];
    if (r.VoiceState == 2) {
      victim = -1;
      foundFree = true;
      continue;
    }
    // Keeps the oldest record, the later index winning a tie. A released record is noted only if
    // it is the oldest met so far. With a released record aged 5000 followed by a held one aged
    // 9000, the released one is taken; in the reverse order the held one is.
    if (!foundFree && r.VoiceAge >= largestAge) {
      victim = i;
      largestAge = r.VoiceAge;
      if (r.VoiceState == 1) released = i;
    }
    if (r.VoiceState == 0) noneSounding = false;
  }
  bool stolen = false;
  if (victim != -1) {
    TLiteVoiceRecord& gone = VoiceRecords[static_cast<size_t>(released != -1 ? released : victim)];
    // Balances the increment at the end, so taking over a busy record leaves the count unchanged.
    if (gone.VoiceState != 2 && ActiveVoiceCount > 0) --ActiveVoiceCount;
    gone.VoiceState = 2;
    // True only when a held note had to give way, not a released one.
    stolen = released == -1;
  }
  TLiteVoiceRecord* rec = nullptr;
  for (int32_t i = 0; i < n && !rec; ++i)
    if (VoiceRecords[static_cast<size_t>(i)].VoiceState == 2) rec = &VoiceRecords[static_cast<size_t>(i)];
  if (!rec) return;
  TLiteVoiceRecord& r = *rec;
  r.VelocityGain = event.Data2 * kOver127;
  // The ordinary start: the option is off or no key is held, so the note gets a fresh attack
  // scaled by its velocity. Released voices still fading do not count as held.
  if (!FirstNoteEnvelope || noneSounding) {
    r.Env1.Finished = false;
    // The velocity becomes the gate level, which LiteVoiceControl and ProcessAudio use as the
    // envelope's full height.
    r.Env1.Trigger(r.VelocityGain);
  } else if (!stolen) {
    // With another key held, the new note takes its envelope from the first held record. The
    // record being started is still marked free here, so it cannot pick itself. A record stolen
    // from a held note skips this branch and its envelope simply runs on.
    TLiteVoiceRecord* source = LastVoice;
    if (n > 1)
      for (TLiteVoiceRecord& s : VoiceRecords)
        if (s.VoiceState == 0) {
          source = &s;
          break;
        }
    r.Env1.Finished = false;
    r.Env1.Gate = r.VelocityGain;
    r.Env1.GateLevel = r.VelocityGain;
    r.Env1.Counter = 0;
    if (released != -1) r.Env1.StartFrom(source->Env1);
    else r.Env1.ClearOutput();
  }
  // Set only after the search above, which looks for records in this state.
  r.VoiceState = 0;
  r.GlideStart = LastVoice->CurrentPitch;
  r.Note = key;
  r.ControlCounter = -1;
  // An exact comparison is right here, as the marker is stored as this very value. Start and
  // target become the same key, so the glide has no distance to cover.
  if (r.GlideStart == -1000.0) {
    r.GlideStart = key;
    LastVoice->CurrentPitch = key;
  }
  r.Osc1Tune.Input = key;
  r.Osc1Tune.ProcessSample();
  r.VoiceAge = 0;
  LastVoice = &r;
  ++ActiveVoiceCount;
}

// Releases the first held record with this key and stops, so a key sounding twice needs two
// note-offs. The record stays busy in state 1 until ProcessAudio finds its envelope finished.
void TInstrLiteSynth1Osc::NoteOff(const TSynthCardEventData& event) {
  for (int32_t i = 0; i < VoicePoolSize; ++i) {
    TLiteVoiceRecord& r = VoiceRecords[static_cast<size_t>(i)];
    if (r.VoiceState != 0 || r.Note != event.Data1) continue;
    r.ReleaseAge = 0;
    r.Env1.Release();
    r.VoiceState = 1;
    return;
  }
}

// Computes a record's pitch and cutoff from its age in samples and its envelope. It is called from
// ProcessAudio, before a note's first sample and then each time the counter reaches a
// millisecond's worth of samples.
void TInstrLiteSynth1Osc::LiteVoiceControl(TLiteVoiceRecord& r) {
  const int32_t spm = Context->SamplesPerMs;
  // NoteOn leaves the counter at -1, so the first call of a note works at age 0 and only later
  // calls add time.
  if (r.ControlCounter != -1) r.VoiceAge += spm;
  // Distance of the envelope from its sustain level, which makes the pitch settle on the note.
  // With gate 1, sustain 0.5 and an amount of 30, the peak lies 15 semitones above the note and
  // sustain exactly on it.
  const double e = r.Env1.Output - r.Env1.GateLevel * r.Env1.SustainLevel;
  const double age = r.VoiceAge;
  // A straight line in semitones: from 48 to 60 over 4800 samples, age 1200 gives 48 + 0.25 * 12 =
  // 51. Once the time is over, the note itself is used.
  const double g = GlideSamples > age ? r.GlideStart + age * GlideStep * (r.Note - r.GlideStart) : r.Note;
  // The attack offset runs from its start value to its end value and then holds that end value for
  // the rest of the note; it does not return to zero.
  double a = PitchAttackSamples > age ? PitchAttackStart + age * PitchAttackStep * (PitchAttackEnd - PitchAttackStart)
                                      : PitchAttackEnd;
  if (r.VoiceState == 1) {
    // The release ramp begins at 0 and adds to the attack offset, so the pitch does not jump when
    // the key is let go.
    a += PitchReleaseSamples > r.ReleaseAge ? r.ReleaseAge * PitchReleaseStep * PitchReleaseEnd : PitchReleaseEnd;
    r.ReleaseAge += BlockFrames();
  }
  r.Osc1Tune.Input = a + g + TuningTotal;
  // Stores the target key, not the gliding pitch, so a note played during a glide starts from the
  // key and not from halfway.
  r.CurrentPitch = r.Note;
  r.Osc1Tune.ProcessSample();
  // Envelope and bend are added behind the tuner, so diatonic tuning leaves them alone.
  Osc1Pitch = e * PitchEnvAmount + BendSemitones + r.Osc1Tune.Output;
  r.Osc1.SetPitchAll(Osc1Pitch);
  if (Filter1On)
    if (TDSPCustomFilter* f = r.Filter1.GetFilter())
      f->SetCutoff(LiteCutoff - LiteCutoff * (r.Env1.GateLevel - r.Env1.Output) * Filter1CutoffEnv1);
  // The caller increments right after this, so counting restarts at 0 on the current sample.
  r.ControlCounter = -1;
}

void TInstrLiteSynth1Osc::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  BlockHasSound = false;
  TailsOver = true;
  const int32_t frames = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  // Cleared before the early return, so a block without voices is silent and the records can add
  // into it.
  std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  // EnvBuffer always has the size of WorkBuffer, so one test covers both.
  if (ActiveVoiceCount <= 0 || WorkBuffer.size() < static_cast<size_t>(frames)) return;
  const int32_t spm = Context->SamplesPerMs;
  const TCurveRoutine curve = CurveRoutines[0];
  int32_t largestAge = 0;
  for (int32_t i = 0; i < VoicePoolSize; ++i) {
    TLiteVoiceRecord& r = VoiceRecords[static_cast<size_t>(i)];
    if (r.VoiceState == 2) continue;
    BlockHasSound = true;
    if (r.ControlCounter == -1) LiteVoiceControl(r);
    // The curve reads the envelope's contour and the velocity (its gate
    // level) scales after it: through the dB curve a moderate touch sank
    // some 28 dB under a full one. At full velocity nothing changes.
    const double gate = r.Env1.GateLevel;
    // A gate of 0 would divide by zero, so it falls back to factors of 1. With gate 0.5 and
    // envelope 0.25, the curve sees 0.5 and its result is then halved.
    const bool underGate = gate > 0.0 && gate < 1.0;
    const double g = underGate ? gate : 1.0, gInv = underGate ? 1.0 / gate : 1.0;
    for (int32_t p = 0; p < frames; ++p) {
      // The whole block is rendered at p == 0, so a control call later in this loop sets the pitch
      // and cutoff heard from the next block on. The counter carries over between blocks.
      if (r.ControlCounter >= spm) LiteVoiceControl(r);
      ++r.ControlCounter;
      if (p == 0) {
        // The block of the chain, at the settings of its first sample.
        for (int32_t k = 0; k < frames; ++k) {
          // The envelope is kept apart from the signal, because the curve and gain are applied
          // after shaper and filter and so do not alter the shaper's drive.
          r.Env1.ProcessSample();
          EnvBuffer[static_cast<size_t>(k)] = r.Env1.Output;
          r.Osc1.ProcessSample();
          double x = r.Osc1.Output;
          if (ShapeOn) {
            r.Shaper.Input = x;
            r.Shaper.ProcessSample();
            x = r.Shaper.Output;
          }
          if (Filter1On) {
            r.Filter1.Input = x;
            r.Filter1.ProcessSample();
            x = r.Filter1.Output;
          }
          WorkBuffer[static_cast<size_t>(k)] = x;
        }
      }
      double e = EnvBuffer[static_cast<size_t>(p)] * gInv;
      // Works on e in place.
      curve(e);
      const double x = e * g * WorkBuffer[static_cast<size_t>(p)];
      out[2 * p] += x;
      out[2 * p + 1] += x;
    }
    if (r.VoiceAge >= largestAge) {
      LongestVoice = i;
      largestAge = r.VoiceAge;
    }
    // Tested after the block, so a voice whose envelope ends midway is still mixed to the end of
    // it. This is where a released record becomes free for NoteOn.
    if (r.Env1.Finished) {
      r.VoiceState = 2;
      if (ActiveVoiceCount > 0) --ActiveVoiceCount;
    }
  }
}

}  // namespace InstrLiteSynth1Osc
