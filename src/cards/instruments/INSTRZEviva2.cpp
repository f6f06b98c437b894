/*
 * Declares the parameters and renders the card's voices. CtrlChanged turns parameter values into
 * the envelope steps, pan gains and filter settings that the render reads, while Control and
 * ProcessAudio read the remaining parameters directly. NoteOn and NoteOff only change a record's
 * VoiceState and counters; ProcessAudio then advances the envelopes, frees records whose release
 * has run out and notes in LongestVoice which one NoteOn should take first. ActiveVoiceCount has
 * to match the records that are not free, so they are released through Free. Filter types take a
 * separate path, through a bit mask and a post when the change arrives on the real-time thread.
 */
#include "cards/instruments/INSTRZEviva2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/GuiPostOnce.h"
#include "cards/instruments/SubtractiveRows.h"
#include "cards/voices/PooledCardMaker.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "synthesis/InstrFMEnvelope.h"

namespace INSTRZEviva2 {

namespace {
// Both constants are single-precision values widened to double, so 100 * kHundredth is slightly
// below 1. Writing 0.01 or 1.0 / 127 instead would change the low digits of the results computed
// from them.
constexpr double kOver127 = static_cast<double>(1.0f / 127.0f);
constexpr double kHundredth = static_cast<double>(0.01f);
constexpr int32_t kFilterTypePost = 23072;
// The numbers are parameter indices, and most oscillator settings take three neighbouring ones:
// kPan1 is 22, so the pans are 22, 23 and 24. Modulation is interleaved instead, with amounts at
// 25, 27 and 29 and frequencies at 26, 28 and 30. The two filter blocks share one order, which
// lets a single row table serve both.
enum : int32_t {
  kGain = 10, kTune, kFine, kVoices, kBendRange, kAttack, kDecay, kSustain, kRelease, kAmount1, kPan1 = 22,
  kModAmt1 = 25, kModFrq1, kWave1 = 31, kOscTune1 = 34, kOscFine1 = 37, kBoost1 = 40, kBoost1Tune = 43, kBoost1Fine = 46, kBoost2 = 49,
  kBoost2Tune = 52, kBoost2Fine = 55, kFilterA = 58, kFilterAType, kFilterACutoff, kFilterAQ, kFilterABandwidth,
  kFilterB, kFilterBType, kFilterBCutoff, kFilterBQ, kFilterBBandwidth, kCompression, kCompRepeat, kCompMultiply,
  kCompFunction, kCompThreshold, kEnv1DB
};
using subtractive::kFineText;
using subtractive::kTuneText;

// Ranges matter to the render: Compression Multiply starts at 1 because ProcessAudio divides by
// it, and the threshold's 1 to 1000 stands for 0.01 to 10.
constexpr TParamRow kCardRows[] = {
    {.Index = kGain, .Name = "Gain", .Description = "Master Gain", .Kind = TParamKind::Number, .Min = 0, .Max = 1000,
     .Default = 36},
    {.Index = kTune, .Name = "Tune", .Description = kTuneText, .Kind = TParamKind::TwoDecimals, .Min = -36, .Max = 36},
    {.Index = kFine, .Name = "Fine", .Description = kFineText, .Kind = TParamKind::FineTune, .Min = -100, .Max = 100},
    {.Index = kVoices, .Name = "Voices", .Description = "Number of voices", .Kind = TParamKind::Number, .Min = 1,
     .Max = 14, .Default = 3},
    {.Index = kBendRange, .Name = "Pitchbend Range", .Description = "Pitchbend Range in semi-tones. Half up, half down",
     .Kind = TParamKind::CoarseTune, .Min = 1, .Max = 36, .Default = 2},
    {.Index = kAttack, .Name = "ENV1 Attack", .Description = "Envelope attack time", .Kind = TParamKind::Number,
     .Min = 0, .Max = 8096, .Default = 1},
    {.Index = kDecay, .Name = "ENV1 Decay", .Description = "Envelope decay time", .Kind = TParamKind::Number, .Min = 0,
     .Max = 8096, .Default = 256},
    {.Index = kSustain, .Name = "ENV1 Sustain", .Description = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.",
     .Kind = TParamKind::Number, .Min = 0, .Max = 127, .Default = 110},
    {.Index = kRelease, .Name = "ENV1 Release", .Description = "Envelope release time", .Kind = TParamKind::Number,
     .Min = 0, .Max = 8096, .Default = 512},
    {.Index = kCompression, .Name = "Compression", .Description = "Compression", .Kind = TParamKind::Number, .Min = 0,
     .Max = 127, .Default = 0},
    {.Index = kCompRepeat, .Name = "Compression repeat", .Description = "Compression", .Kind = TParamKind::Number,
     .Min = 1, .Max = 12, .Default = 1},
    {.Index = kCompMultiply, .Name = "Compression Multiply", .Description = "Compression Multiply",
     .Kind = TParamKind::Number, .Min = 1, .Max = 64, .Default = 1},
    {.Index = kCompFunction, .Name = "Compression", .Description = "Compression Function", .Kind = TParamKind::Number,
     .Min = 0, .Max = 3, .Default = 1},
    {.Index = kCompThreshold, .Name = "Compression", .Description = "Compression Threshold",
     .Kind = TParamKind::Hundredths, .Min = 1, .Max = 1000, .Default = 1},
    {.Index = kEnv1DB, .Name = "Env1DB",
     .Description = "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled "
                    "level. Use DBLog for more natural sounding instrument.",
     .Kind = TParamKind::OnOff, .Min = 0, .Max = 1, .Default = 1},
};

// Oscillator 1's rows; oscillator n's are n - 1 further, named "OSC<n>" and the rest.
constexpr TParamRow kOscRows[] = {
    {.Index = kAmount1, .Name = " Amount", .Description = "Amount of amplitude to mix oscillator output by",
     .Kind = TParamKind::PercentOfRange200, .Min = 100, .Max = 200, .Default = 100},
    {.Index = kPan1, .Name = " Pan", .Description = "Oscillator Panning", .Kind = TParamKind::Pan127, .Min = 0,
     .Max = 127, .Default = 64},
    {.Index = kWave1, .Name = " Waveform", .Description = "Selects which Waveform to generate.",
     .Kind = TParamKind::Waveform, .Min = 0, .Max = 127, .Default = 6, .Randomisable = true},
    {.Index = kOscTune1, .Name = " Tune", .Description = kTuneText, .Kind = TParamKind::TwoDecimals, .Min = -36,
     .Max = 36},
    {.Index = kOscFine1, .Name = " Finetune", .Description = kFineText, .Kind = TParamKind::Number, .Min = -127,
     .Max = 127},
    {.Index = kBoost1, .Name = " Boost1", .Description = "Adds a detunable boost frequency", .Kind = TParamKind::OnOff,
     .Min = 0, .Max = 1},
    {.Index = kBoost1Tune, .Name = " Boost1 Tune", .Description = kTuneText, .Kind = TParamKind::TwoDecimals,
     .Min = -36, .Max = 36},
    {.Index = kBoost1Fine, .Name = " Boost1 Finetune", .Description = kFineText, .Kind = TParamKind::Number,
     .Min = -127, .Max = 127, .Default = 12},
    {.Index = kBoost2, .Name = " Boost2", .Description = "Adds a detunable boost frequency", .Kind = TParamKind::OnOff,
     .Min = 0, .Max = 1},
    {.Index = kBoost2Tune, .Name = " Boost2 Tune", .Description = kTuneText, .Kind = TParamKind::TwoDecimals,
     .Min = -36, .Max = 36},
    {.Index = kBoost2Fine, .Name = " Boost2 Finetune", .Description = kFineText, .Kind = TParamKind::Number,
     .Min = -127, .Max = 127, .Default = -12},
};
}  // namespace

TZEviva2Voice::TZEviva2Voice() {
  for (auto* group : {&MainOsc, &Boost1Osc, &Boost2Osc})
    for (TDSPOscillator& o : *group) o.ShareRateContext();
}

std::unique_ptr<TDSPPLuginX> TINSTRZEviva2::Create(TDSPRateContext* context) {
  return MakePooledCard<TINSTRZEviva2>(context);
}

// KillAllVoices runs last, when the records exist; as this is a constructor, the call reaches this
// class's own version. The pool size of 4 holds until CtrlChanged handles kVoices.
TINSTRZEviva2::TINSTRZEviva2() {
  UseParamPagesEditor(*this);
  for (TDSPMultiFilter* f : {&FilterAL, &FilterBL, &FilterAR, &FilterBR}) f->ShareRateContext();
  VoicePoolSize = 4;
  KillAllVoices();
}

// A filter-type post carries this card's pointer, so a waiting one is withdrawn before the members
// it would use are destroyed.
TINSTRZEviva2::~TINSTRZEviva2() {
  CancelPostsOf(MakePostHandler<TINSTRZEviva2, &TINSTRZEviva2::OnFilterTypePost>(this));
}

// The base call comes first because the members are given Context as it stands afterwards, not the
// argument. The lock keeps the render from running while filters and oscillators are moved one by
// one, nine oscillators in each record.
void TINSTRZEviva2::SetRateContext(TDSPRateContext* given) {
  TVoicePoolCardBase::SetRateContext(given);
  TAudioLockGuard lock;
  for (TDSPMultiFilter* f : {&FilterAL, &FilterBL, &FilterAR, &FilterBR}) f->SetRateContext(Context);
  for (TZEviva2Voice& r : VoiceRecords)
    for (auto* group : {&r.MainOsc, &r.Boost1Osc, &r.Boost2Osc})
      for (TDSPOscillator& o : *group) o.SetRateContext(Context);
}

void TINSTRZEviva2::DeclareParams() {
  TVoicePoolCardBase::DeclareParams();
  PolyphonyParam = kVoices;
  DeclareParamRows(*this, kCardRows);
  static const int kModFrq[3] = {-2, -25, -10};
  static const char* const kModText[3] = {"OSC1 Modulation Amount", "OSC2 Modulation Amount", "OSC2 Modulation Amount"};
  for (int g = 1; g <= 3; ++g) {
    const std::string osc = "OSC" + std::to_string(g);
    // Each row is taken by value, so shifting its index and name leaves the shared table untouched
    // for the next oscillator. For g = 2 the pan row becomes index 23 with the name "OSC2 Pan".
    // The name string lives for one pass only, hence the declaration inside the loop.
    for (TParamRow r : kOscRows) {
      const std::string name = osc + r.Name;
      r.Index += g - 1;
      r.Name = name.c_str();
      DeclareParamRow(Descriptor(r.Index), r);
    }
    // Declared 100..200 above; a new card starts at 100 so that it sounds.
    const std::string modAmt = g == 1 ? "OSC1 ModAmt" : "Osc" + std::to_string(g) + " ModAmt";
    const std::string modFrq = osc + " ModFrq";
    const TParamRow mod[] = {
        {.Index = kModAmt1 + 2 * (g - 1), .Name = modAmt.c_str(), .Description = kModText[g - 1],
         .Kind = TParamKind::PercentOfRange, .Min = 0, .Max = 127, .Default = 0},
        {.Index = kModFrq1 + 2 * (g - 1), .Name = modFrq.c_str(), .Description = "Modulation Frequency",
         .Kind = TParamKind::LfoNote, .Min = -128, .Max = 60, .Default = kModFrq[g - 1]},
    };
    DeclareParamRows(*this, mod);
  }
  for (int32_t first : {kFilterA, kFilterB}) subtractive::DeclareRowsAt(*this, first, subtractive::kFilterRows);
  // Placement comes last because it works on the descriptors that the rows above have filled in.
  PlaceParamPages(EditorPages(), kParamPagesFirstPanel, ParamPagesWidth(),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
}

// Used both for placing the controls and for building the layout, so the two agree on the pages.
// The ranges together cover indices 10 to 73 without overlap; kEnv1DB is listed by itself because
// its index lies after the compression block. A parameter added outside these ranges would appear
// on no page.
std::vector<TParamPage> TINSTRZEviva2::EditorPages() {
  return {ParamRangePage("Main", {{kGain, kRelease}, {kEnv1DB, kEnv1DB}}),
          ParamRangePage("Osc", {{kAmount1, kOscFine1 + 2}}),
          ParamRangePage("Boost", {{kBoost1, kBoost2Fine + 2}}),
          ParamRangePage("Filter", {{kFilterA, kCompThreshold}})};
}

TEffectEditorLayout TINSTRZEviva2::BuildEditorLayout() {
  return ParamPagesLayout(*this, GetDisplayName(), EditorPages());
}

// Bit 0 selects filter A and bit 1 filter B, each as a left and right pair. The type is read from
// the parameter here rather than passed in, so several changes made before a post runs collapse
// into the latest one.
void TINSTRZEviva2::ApplyFilterTypes(uint32_t which) {
  if (which & 1u) {
    FilterAL.SetFilterType(GetParamInt(kFilterAType));
    FilterAR.SetFilterType(GetParamInt(kFilterAType));
  }
  if (which & 2u) {
    FilterBL.SetFilterType(GetParamInt(kFilterBType));
    FilterBR.SetFilterType(GetParamInt(kFilterBType));
  }
}

void TINSTRZEviva2::OnFilterTypePost(const TPostBackRecord*) {
  // The flag is cleared before the mask is taken. A change landing between the two steps is either
  // picked up by this exchange or handled by a new post, which at worst finds an empty mask and
  // does nothing. In the opposite order its bit could be left waiting with no post to serve it.
  FilterPostQueued_.store(false);
  ApplyFilterTypes(PendingFilterTypes_.exchange(0));
}

void TINSTRZEviva2::CtrlChanged(int32_t index) {
  TVoicePoolCardBase::CtrlChanged(index);
  const int32_t v = GetParamInt(index);
  const int32_t spm = Context ? Context->SamplesPerMs : 0;
  const auto times = [&](int32_t& count, float& step) {
    // The added 1 keeps the count above zero for a time of 0 or a missing Context, so the step
    // stays finite. With 44 samples per millisecond, a decay of 256 gives 256 * 44 + 1 = 11265
    // counts.
    count = v * spm + 1;
    step = static_cast<float>(1.0 / count);
  };
  const auto filterPair = [&](TDSPMultiFilter& l, TDSPMultiFilter& r, int32_t what) {
    TDSPCustomFilter* fl = l.GetFilter();
    TDSPCustomFilter* fr = r.GetFilter();
    // With no inner filter on either side the setting is dropped here, and neither channel is
    // changed alone.
    if (!fl || !fr) return;
    if (what == 0) {
      fl->SetCutoff(v);
      fr->SetCutoff(v);
    } else if (what == 1) {
      fl->SetResonance(v * 0.001);
      // The right channel copies the value the left filter actually holds, so the pair stays
      // matched even if the setter adjusts its argument.
      fr->SetResonance(fl->Resonance);
    } else {
      fl->SetBandwidth(v * 0.001);
      fr->SetBandwidth(fl->Bandwidth);
    }
  };
  switch (index) {
    case kGain: OutGain = v * 0.01; break;
    case kTune:
    case kFine:
      // Coarse and fine tuning are recombined whichever of them moved: Tune 2 with Fine 50 gives a
      // TuneTotal of about 2.5 semitones.
      FineTune = GetParamInt(kFine) * kHundredth;
      TuneTotal = GetParamInt(kTune) + FineTune;
      break;
    case kVoices:
      // Fourteen records exist: the override may ask for more.
      VoicePoolSize = std::clamp(GetPolyphony(), 1, kRecords);
      break;
    case kBendRange:
      BendRange = v;
      UpdatePitchBend();
      break;
    case kAttack: times(AttackSamples, AttackStep); break;
    case kDecay: times(DecaySamples, DecayStep); break;
    case kRelease: times(ReleaseSamples, ReleaseStep); break;
    case kSustain: EnvSustain = static_cast<float>(v * kOver127); break;
    case kAmount1:
    case kAmount1 + 1:
    case kAmount1 + 2: {
      const size_t g = static_cast<size_t>(index - kAmount1);
      // The level goes to every record, including free ones and those beyond the current pool
      // size, so a record that starts playing later already has it. The boosts share the main
      // oscillator's level.
      for (TZEviva2Voice& r : VoiceRecords)
        for (auto* group : {&r.MainOsc, &r.Boost1Osc, &r.Boost2Osc}) (*group)[g].SetAmplitude(v * kHundredth);
      break;
    }
    case kPan1:
    case kPan1 + 1:
    case kPan1 + 2: {
      const size_t g = static_cast<size_t>(index - kPan1);
      // A linear pan whose two gains add up to 1: the default 64 gives about 0.504 right and 0.496
      // left.
      PanRight[g] = v * kOver127;
      PanLeft[g] = 1.0 - PanRight[g];
      break;
    }
    case kWave1:
    case kWave1 + 1:
    case kWave1 + 2: {
      const size_t g = static_cast<size_t>(index - kWave1);
      for (TZEviva2Voice& r : VoiceRecords)
        for (auto* group : {&r.MainOsc, &r.Boost1Osc, &r.Boost2Osc}) (*group)[g].SetWave(v);
      break;
    }
    case kFilterAType:
    case kFilterBType:
      if (IsRealTimeThread()) {
        // Building a filter allocates: the GUI thread builds it and swaps it in.
        PendingFilterTypes_.fetch_or(index == kFilterAType ? 1u : 2u);
        const TPostHandler post = MakePostHandler<TINSTRZEviva2, &TINSTRZEviva2::OnFilterTypePost>(this);
        PostToGuiOnce(FilterPostQueued_, post, kFilterTypePost);
      } else {
        ApplyFilterTypes(index == kFilterAType ? 1u : 2u);
      }
      break;
    case kFilterACutoff: filterPair(FilterAL, FilterAR, 0); break;
    case kFilterAQ: filterPair(FilterAL, FilterAR, 1); break;
    case kFilterABandwidth: filterPair(FilterAL, FilterAR, 2); break;
    case kFilterBCutoff: filterPair(FilterBL, FilterBR, 0); break;
    case kFilterBQ: filterPair(FilterBL, FilterBR, 1); break;
    case kFilterBBandwidth: filterPair(FilterBL, FilterBR, 2); break;
    case kEnv1DB: SelectWave1(static_cast<int16_t>(v)); break;
    // Oscillator tunings, boosts, modulation, compression and the filter on/off switches need no
    // case, because Control and ProcessAudio read them from the parameters as they run.
    default: break;
  }
}

// Freeing a record that is already free leaves the count alone, so callers need not check first.
// EnvLevel is not reset here; NoteOn does that when the record is reused.
void TINSTRZEviva2::Free(TZEviva2Voice& r) {
  if (r.VoiceState != 2 && ActiveVoiceCount > 0) --ActiveVoiceCount;
  r.VoiceState = 2;
  r.EnvCounter = 0;
}

void TINSTRZEviva2::KillAllVoices() {
  TVoicePoolCardBase::KillAllVoices();
  for (TZEviva2Voice& r : VoiceRecords) {
    Free(r);
    r.EnvLevel = 0;
  }
  ActiveVoiceCount = 0;
}

// Looks at all fourteen records, not just those within VoicePoolSize.
bool TINSTRZEviva2::MaySleep() const {
  for (const TZEviva2Voice& r : VoiceRecords)
    if (r.VoiceState != 2) return false;
  return true;
}

void TINSTRZEviva2::NoteOn(const TSynthCardEventData& event) {
  const int32_t n = VoicePoolSize;
  auto rec = [&](int32_t i) -> TZEviva2Voice& { return VoiceRecords[static_cast<size_t>(i)]; };
  // A pool of one is handled apart, because the test below would call it full at a count of 0.
  if (n == 1) {
    // One record: it plays the new note.
    Free(rec(0));
  } else {
    // The pool counts as full while one record is still free: with a size of 4, the fourth
    // overlapping note first frees another. The test is repeated before each step since Free
    // lowers the count, so one successful step makes the later ones do nothing. The
    // longest-running record goes first, then the first released one, then record 0. The later
    // steps matter when LongestVoice is out of range or names a record that has since been freed.
    const auto full = [&] { return ActiveVoiceCount == n - 1; };
    const bool longestInRange = LongestVoice >= 0 && LongestVoice < n;
    if (full() && longestInRange && rec(LongestVoice).VoiceState == 1) Free(rec(LongestVoice));
    if (full() && longestInRange && rec(LongestVoice).VoiceState == 0) Free(rec(LongestVoice));
    if (full())
      for (int32_t i = 0; i < n; ++i)
        if (rec(i).VoiceState == 1) {
          Free(rec(i));
          break;
        }
    if (full()) Free(rec(0));
  }
  for (int32_t i = 0; i < n; ++i) {
    TZEviva2Voice& r = rec(i);
    if (r.VoiceState != 2) continue;
    r.VoiceState = 0;
    r.EnvLevel = 0;
    r.Note = event.Data1;
    r.VelocityGain = event.Data2 / 127.0;
    r.EnvCounter = 0;
    // The value -1 makes ProcessAudio call Control before the first sample of each group, so the
    // record does not start on its previous note's pitch. ModPhase is not reset, so the vibrato
    // continues from where this record left it.
    r.ControlCounter.fill(-1);
    for (auto* group : {&r.MainOsc, &r.Boost1Osc, &r.Boost2Osc})
      for (TDSPOscillator& o : *group) o.InnerOscillator()->Phase = 0.001;
    ++ActiveVoiceCount;
    return;
  }
}

void TINSTRZEviva2::NoteOff(const TSynthCardEventData& event) {
  for (int32_t i = 0; i < VoicePoolSize; ++i) {
    TZEviva2Voice& r = VoiceRecords[static_cast<size_t>(i)];
    // One note-off releases one record, the lowest-numbered one still holding that note. If the
    // same key was struck twice, the second record waits for its own note-off. Restarting
    // EnvCounter makes it count release time from here on.
    if (r.VoiceState == 0 && r.Note == event.Data1) {
      r.VoiceState = 1;
      r.EnvCounter = 0;
      return;
    }
  }
}

void TINSTRZEviva2::Control(TZEviva2Voice& r, int32_t group) {
  const size_t g = static_cast<size_t>(group);
  // The frequency is scaled by 1/1000 because Control runs once per SamplesPerMs samples: a
  // frequency of 5 moves the phase by 0.005 per call. The literal indices 26 and 25 are kModFrq1
  // and kModAmt1, stepping by 2 per group.
  ModIncrement = NoteToFreq(GetParamInt(26 + 2 * group)) * 10.0 * (1.0 / 10000.0);
  ModValue = WaveformValue(6, r.ModPhase[g]);
  // Vibrato depth in semitones grows exponentially with the amount: 0 gives about 0.0007, 20 gives
  // about 1 and 127 gives about 80.6.
  const double depth = std::pow(2.0, GetParamInt(25 + 2 * group) * static_cast<double>(0.05f) + 0.001) - 1.0;
  r.ModPhase[g] += ModIncrement;
  // The pitch is a sum in semitones. The boosts are tuned relative to p, so they follow the note,
  // the pitch bend and the vibrato, and they are only updated while switched on.
  const double p = GetParamInt(kOscTune1 + group) +
                   (GetParamInt(kOscFine1 + group) * 0.01 + (r.Note + BendSemitones + TuneTotal)) + depth * ModValue;
  r.MainOsc[g].SetPitch(p);
  if (GetParamInt(kBoost1 + group) == 1)
    r.Boost1Osc[g].SetPitch(GetParamInt(kBoost1Fine + group) * 0.01 + p + GetParamInt(kBoost1Tune + group));
  if (GetParamInt(kBoost2 + group) == 1)
    r.Boost2Osc[g].SetPitch(GetParamInt(kBoost2Fine + group) * 0.01 + p + GetParamInt(kBoost2Tune + group));
  r.ControlCounter[g] = 0;
}

void TINSTRZEviva2::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  BlockHasSound = false;
  TailsOver = true;
  const int32_t frames = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  const int32_t spm = Context->SamplesPerMs;
  const TCurveRoutine curve = CurveRoutines[0];
  // The distance from full level to sustain: the default 110 gives about 0.134, so halfway through
  // the decay the level is about 0.933.
  const double decayDepth = 1.0 - GetParamInt(kSustain) / 127.0;
  if (ActiveVoiceCount > 0) {
    int32_t largest = 0;
    for (int32_t i = 0; i < VoicePoolSize; ++i) {
      TZEviva2Voice& r = VoiceRecords[static_cast<size_t>(i)];
      if (r.VoiceState == 2) continue;
      BlockHasSound = true;
      // Each group renders the whole block before the next begins, and all three advance the same
      // EnvCounter. In a 64-frame block starting at 0, group 0 sees counts 0 to 63, group 1 64 to
      // 127 and group 2 128 to 191. Once a record is freed, its remaining groups are skipped.
      for (int32_t group = 0; group < 3 && r.VoiceState != 2; ++group) {
        const size_t g = static_cast<size_t>(group);
        const double left = PanLeft[g] * OutGain * r.VelocityGain, right = PanRight[g] * OutGain * r.VelocityGain;
        const bool boost1 = GetParamInt(kBoost1 + group) == 1, boost2 = GetParamInt(kBoost2 + group) == 1;
        if (r.ControlCounter[g] == -1) Control(r, group);
        for (int32_t f = 0; f < frames; ++f) {
          // The counter belongs to the group and carries over between blocks, so the pitch is
          // refreshed every SamplesPerMs frames whatever the block length.
          if (r.ControlCounter[g] >= spm) Control(r, group);
          ++r.ControlCounter[g];
          r.MainOsc[g].ProcessSample();
          double s = r.MainOsc[g].Output;
          if (boost1) {
            r.Boost1Osc[g].ProcessSample();
            s += r.Boost1Osc[g].Output;
          }
          if (boost2) {
            r.Boost2Osc[g].ProcessSample();
            s += r.Boost2Osc[g].Output;
          }
          if (r.VoiceState == 0) {
            if (r.EnvCounter < AttackSamples) r.EnvLevel = r.EnvCounter * static_cast<double>(AttackStep);
            else if (r.EnvCounter < AttackSamples + DecaySamples)
              r.EnvLevel = 1.0 - decayDepth * (r.EnvCounter - AttackSamples) * static_cast<double>(DecayStep);
            else r.EnvLevel = EnvSustain;
            // Kept up to date while the note is held, so a release begins at the level reached: a
            // key let go at 0.5 during the attack falls from 0.5.
            r.ReleaseStart = r.EnvLevel;
          } else if (r.EnvCounter < ReleaseSamples) {
            r.EnvLevel = (1.0 - r.EnvCounter * static_cast<double>(ReleaseStep)) * r.ReleaseStart;
          } else {
            Free(r);
            break;
          }
          // The curve works on a copy. EnvLevel and ReleaseStart stay linear, and the release is
          // therefore not shaped twice.
          double e = r.EnvLevel;
          curve(e);
          s *= e;
          out[2 * f] += left * s;
          out[2 * f + 1] += right * s;
          ++r.EnvCounter;
        }
      }
      // EnvCounter restarts at note-off, so this ranks records by time in their present phase, not
      // by total age. On equal counts the later record wins.
      if (r.EnvCounter >= largest) {
        LongestVoice = i;
        largest = r.EnvCounter;
      }
    }
  }
  // Without a sounding voice the buffer is already silent, and the output filters are not run.
  if (!BlockHasSound) return;
  const int32_t compression = GetParamInt(kCompression), repeat = GetParamInt(kCompRepeat);
  // At compression 127 the exponent is 0 and the power term becomes 1, leaving the shaping
  // function alone; low settings keep the exponent near 1.
  const double c = GetParamInt(kCompMultiply), exponent = 1.0 - compression / 127.0;
  const int32_t function = GetParamInt(kCompFunction);
  const double threshold = GetParamInt(kCompThreshold) * kHundredth;
  const bool filterA = GetParamInt(kFilterA) == 1, filterB = GetParamInt(kFilterB) == 1;
  for (int32_t k = 0; k < 2 * frames; ++k) {
    double x = out[k];
    if (compression > 0)
      for (int32_t pass = 0; pass < repeat; ++pass) {
        double v;
        switch (function) {
          case 0: v = c * std::sin(x); break;
          case 1: v = c * std::sinh(x); break;
          case 2: v = c * std::tan(x); break;
          case 3: v = c * std::atan(x); break;
          default: v = x; break;
        }
        const double y = function >= 0 && function <= 3 ? std::pow(std::fabs(x) / c, exponent) * v : x;
        // A result counts only if it lies strictly within the threshold; otherwise x stays as it
        // was and further passes change nothing. With multiply 1, compression 64 and function 1,
        // an input of 0.25 gives about 0.127: a threshold of 1 accepts it, while the default 0.01
        // leaves 0.25.
        if (-threshold < y && y < threshold) x = y;
      }
    // Samples are interleaved, left on even positions. Each channel has its own filter objects
    // because a filter carries state from sample to sample. Filter B receives the output of A when
    // both are on.
    const bool isLeft = (k & 1) == 0;
    if (filterA)
      if (TDSPCustomFilter* f = (isLeft ? FilterAL : FilterAR).GetFilter()) {
        f->Input = x;
        f->ProcessSample();
        x = f->Output;
      }
    if (filterB) {
      TDSPMultiFilter& f = isLeft ? FilterBL : FilterBR;
      f.Input = x;
      f.ProcessSample();
      x = f.Output;
    }
    out[k] = x;
  }
}

}  // namespace INSTRZEviva2
