#include "cards/instruments/InstrBasicKPS1.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/MonoCardSupport.h"
#include "synthesis/DSPPluckedString.h"

namespace InstrBasicKPS1 {

namespace {
// Parameter 18's factor is held in single precision: 1000 gives slightly more than 1.
constexpr double kProbabilityFactor = static_cast<double>(0.001f);
constexpr double kOver127 = 1.0 / 127.0;

// x reduced into 0 <= x < n; any step, however large, lands inside the string.
double WrapInto(double x, int32_t n) {
  const double len = n;
  if (x >= 0.0 && x < len) return x;
  x -= len * std::floor(x / len);
  return x >= len || !(x >= 0.0) ? 0.0 : x;
}

// Linear interpolation at pos, the next of the last sample being sample 0.
double ReadString(const TVStringVoice& v, double pos) {
  const int32_t i = static_cast<int32_t>(pos);
  const int32_t next = i + 1 >= v.N ? 0 : i + 1;
  const double f = pos - i;
  return v.String[static_cast<size_t>(i)] + (v.String[static_cast<size_t>(next)] - v.String[static_cast<size_t>(i)]) * f;
}
}  // namespace

TVIvevezUvori::TVIvevezUvori() {
  HasEditor = true;
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
  ChainPageBase = kFirstChainPage;
  FeedbackSign = 1;
  for (int32_t i = 0; i < kStringVoices; ++i) {
    TVStringVoice& v = StringVoices[static_cast<size_t>(i)];
    v.Index = static_cast<int16_t>(i);
    v.Age = 0;
    v.State = kVoiceFree;
    v.Envelope.ShareRateContext();
    v.Envelope.SetUseBuffers(true);
    v.Envelope.SetRateContext(Context);
    v.Exciter.SetRateContext(Context);
    v.Exciter.SetAmplitude(1.0);
    v.ControlCounter = -1;
  }
  OutputTrim = kOutputTrim;
  LastStarted = &StringVoices[0];
  LastStarted->CurrentNote = -1000;
  StringVoicesInUse = 5;
  KillAllVoices();
}

void TVIvevezUvori::PrepareInitialize() { MapChainSlotsFrom(kFirstChainParam); }

void TVIvevezUvori::SetRateContext(TDSPRateContext* given) {
  TSynthCardSynthBase::SetRateContext(given);
  for (TVStringVoice& v : StringVoices) {
    v.Envelope.SetRateContext(Context);
    v.Exciter.SetRateContext(Context);
  }
}

void TVIvevezUvori::DeclareParams() {
  TSynthCardSynthBase::DeclareParams();
  if (!IsParamIndex(kParamCount - 1)) return;
  auto d = [&](int32_t i) -> TParamDescriptor& { return Descriptor(i); };
  DeclareParamFloat(75, d(kGain), "Gain", 0, 1000, 0, 1000, 0.0f, 1502.0f, 1.0f, 3, "Master Gain");
  auto timecents = [&](int32_t i, const char* name, int32_t def, const char* desc) {
    DeclareParamFloat(72, d(i), name, 0, def, 0, 8096, -13160.0f, 12000.0f, 1.0f, 1, desc);
  };
  timecents(kAttack, "Env Attack", -13160, "Envelope attack time");
  timecents(kDecay, "Env Decay", -2359, "Envelope decay time");
  timecents(kRelease, "Env Release", -1159, "Envelope release time");
  DeclareParamFloat(73, d(kEnvCurve), "Env1DB", 0, 1, 0, 1, 0.0f, 255.0f, 1.0f, 2,
                    "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled "
                    "level. Use DBLog for more natural sounding instrument.");
  static const struct {
    int32_t Index, Kind, Min, Max, Default;
    uint8_t Flags;
    const char* Name;
    const char* Description;
  } kRows[] = {
      {kTune, 25, -36, 36, 0, 0, "Tune", "Master Tune"},
      {kFine, 26, -100, 100, 0, 0, "Fine", "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )"},
      {kFirstNote, 11, 0, 1, 0, 0, "Use first note envelopes", ""},
      {kVoices, 8, 1, 12, 3, 0, "Voices", "Number of Voices"},
      {kGlide, 40, 0, 800, 0, 0, "Glide", "Glide time in milliseconds"},
      {kBendRange, 29, 1, 36, 2, 0, "Pitchbend Range", "Pitchbend Range in semi-tones. Half up, half down"},
      {kLength, 8, 4, 1500, 256, 0, "String Length", "Changes tone of string"},
      {kProbability, 8, 0, 1000, 1000, 1, "Probability", "Probability that sample gets filtered"},
      {kSustainLevel, 8, 0, 127, 112, 0, "Env Sustain", "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."},
      {kExciteWave, 12, 0, 127, 28, 0, "ExciteWave", "Waveform type for string exciter"},
      {kExciteFrq, 28, -33, 128, 12, 0, "ExciteFrq", "Frequency exciter is set to before excitation"},
      {kExcitePhase, 46, 1, 100, 12, 0, "ExcitePhase", "Start phase of the excitation"},
      {kPosition, 34, 0, 1000, 150, 0, "Position", "Position where string gets excited"},
      {kWindowAmp, 27, 0, 1000, 500, 0, "PosWndAmp",
       "Force that string gets excited with . Like how hard you hit the string with a plectrum"},
      {kUsePos, 11, 0, 1, 0, 0, "UsePos", "Applies the position envelope to the excitation impulse"},
      {kFeedback, 53, -1000, 1000, 0, 0, "Feedback", "Feedback of string back into string"},
      {kRevShift, 8, -128, 127, 0, 1, "RevShift", "Shift initial phase of reverse wave by \"n\" samples"},
      {kForShift, 8, -128, 127, 0, 1, "ForShift", "Shift initial phase of forward moving wave by \"n\" samples"},
      {kForAmt, 34, 0, 1000, 1000, 0, "ForAmt", "Amount of forward wave"},
      {kRevAmt, 34, 0, 1000, 1000, 0, "RevAmt", "Amount of reverse wave"},
      {kForPan, 30, 0, 127, 64, 1, "ForPan", "Set pan position between left speaker and right speaker."},
      {kRevPan, 30, 0, 127, 64, 1, "RevPan", "Set pan position between left speaker and right speaker."},
      {kDetune, 26, -100, 100, 0, 0, "Detune", "Detune amount of second wave in string ."},
      {kSustain, 11, 0, 1, 0, 0, "Sustain", "If this is off , then the string will not sustain"},
      {kClip, 46, 0, 1000, 999, 0, "Clip", "Distortion threshold . (Clamped to twice clipping value)"},
      {kFilterAmt, 46, -500, 500, 50, 0, "FltAmt", "String filter feedback ."},
  };
  for (const auto& r : kRows) DeclareParam(r.Kind, d(r.Index), r.Name, r.Flags, r.Default, r.Min, r.Max, r.Description);
  PolyphonyParam = kVoices;

  static const struct {
    int32_t Index, Page, Kind, Top, Left;
    const char* Caption;
  } kControls[] = {
      {kGain, kMainPage, 1, 36, 8, "Gain"},          {kTune, kMainPage, 1, 36, 51, "Tune"},
      {kFine, kMainPage, 1, 36, 94, "Fine"},         {kVoices, kMainPage, 1, 36, 137, "Voices"},
      {kGlide, kMainPage, 1, 36, 180, "Glide"},      {kBendRange, kMainPage, 1, 36, 223, "BendX"},
      {kEnvCurve, kEnvPage, 25, 4, 68, "Mode"},      {kFirstNote, kEnvPage, 25, 4, 178, "1stEnv"},
      {kAttack, kEnvPage, 1, 36, 8, "Atk"},          {kDecay, kEnvPage, 1, 36, 51, "Dcy"},
      {kSustainLevel, kEnvPage, 1, 36, 94, "Sus"},   {kRelease, kEnvPage, 1, 36, 137, "Rel"},
      {kExciteWave, kExcitePage, 25, 4, 88, "Wave"}, {kExciteFrq, kExcitePage, 1, 36, 8, "Frq"},
      {kExcitePhase, kExcitePage, 1, 36, 51, "Phs"}, {kSustain, kStringPage, 25, 4, 98, "Sustain"},
      {kUsePos, kStringPage, 25, 4, 198, "UsePos"},
  };
  for (const auto& c : kControls)
    PlaceControl(d(c.Index), c.Kind, c.Page, c.Left, c.Top, 1, c.Caption, c.Kind == 25 ? 34u : 0u);
  static const struct {
    int32_t Index;
    const char* Caption;
  } kStringRow[] = {{kProbability, "F1"}, {kLength, "Len"},     {kPosition, "Pos"},  {kWindowAmp, "Wnd"},
                    {kFeedback, "Fbk"},   {kClip, "Clip"},      {kFilterAmt, "Flt"}, {kDetune, "Detune"},
                    {kRevShift, "-Shft"}, {kForShift, "+Shft"}, {kRevAmt, "-Amt"},   {kForAmt, "+Amt"},
                    {kRevPan, "-Pan"},    {kForPan, "+Pan"}};
  int32_t left = 8;
  for (const auto& s : kStringRow) {
    PlaceControl(d(s.Index), 1, kStringPage, left, 38, 1, s.Caption, 0);
    left += 43;
  }
}

TEffectEditorLayout TVIvevezUvori::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (!HasEditor) return layout;
  const TEditorPanel title = layout.TitlePanel();
  layout.AddPanel("");
  layout.SetPanelRect(kContainerPage, title.Left, title.Bottom() + 1, title.Width, 172);
  const TEditorPanel box = layout.Panel(kContainerPage);
  layout.AddPanel("Main", kContainerPage);
  layout.AddPanel("Env1", kContainerPage);
  layout.AddPanel("Excite", kContainerPage);
  layout.AddPanel("String", kContainerPage);
  layout.SetPanelRect(kMainPage, box.Left, box.Top + 1, 280, 80);
  const TEditorPanel main = layout.Panel(kMainPage);
  layout.SetPanelRect(kEnvPage, main.Right() + 1, main.Top, 260, 80);
  const TEditorPanel env = layout.Panel(kEnvPage);
  layout.SetPanelRect(kExcitePage, env.Right() + 1, main.Top, box.Right() - env.Right() - 1, 80);
  layout.SetPanelRect(kStringPage, box.Left, main.Bottom() + 1, box.Width, 88);
  // The effect area: the chain's pages 20 pixels under the container. The
  // card keeps no sub-preset groups, so its pages carry no "Preset" buttons.
  AddChainPages(layout, kContainerPage);
  layout.SubPresetButtons.clear();
  layout.TitleWidth = 120;
  layout.TitleLeft = title.Width - 122;
  return layout;
}

void TVIvevezUvori::CtrlChanged(int32_t index) {
  TSynthCardSynthBase::CtrlChanged(index);
  if (index < kGain || index > kEnvCurve || !IsParamIndex(index)) return;
  const int32_t v = GetParamInt(index);
  auto all = [&](auto&& f) {
    for (TVStringVoice& s : StringVoices) f(s);
  };
  switch (index) {
    case kGain: MasterGain = FaderToGain(GetParamValue(kGain) * 0.001); break;
    case kTune:
    case kFine:
      FineTune = GetParamInt(kTune) + GetParamInt(kFine) * 0.01;
      UpdateTuning();
      break;
    case kFirstNote: FirstNoteMode = v > 0; break;
    case kVoices: StringVoicesInUse = std::clamp(GetPolyphony(), 1, kStringVoices); break;
    case kGlide: GlideTime = v * Context->SamplesPerMs; break;
    case kBendRange:
      BendRange = v;
      UpdatePitchBend();
      break;
    case kLength: StringLength = v * static_cast<double>(Context->SampleRate) / 44100.0; break;
    case kProbability: Probability = v * kProbabilityFactor; break;
    case kAttack: {
      const double ms = TimecentsToMs(static_cast<float>(GetParamValue(index)));
      all([&](TVStringVoice& s) { s.Envelope.SetAttack(ms); });
      break;
    }
    case kDecay: {
      const double ms = TimecentsToMs(static_cast<float>(GetParamValue(index)));
      all([&](TVStringVoice& s) { s.Envelope.SetDecay(ms); });
      break;
    }
    case kRelease: {
      const double ms = TimecentsToMs(static_cast<float>(GetParamValue(index)));
      all([&](TVStringVoice& s) { s.Envelope.SetRelease(ms); });
      break;
    }
    case kSustainLevel: all([&](TVStringVoice& s) { s.Envelope.SetSustain(v * kOver127); }); break;
    case kExciteWave: all([&](TVStringVoice& s) { s.Exciter.SetWave(v); }); break;
    case kExciteFrq: {
      const double hz = NoteToFreq(v) * 10.0;
      all([&](TVStringVoice& s) { s.Exciter.SetFrequency(hz); });
      break;
    }
    case kExcitePhase: ExcitePhase = v * 0.01; break;
    case kPosition: Position = v * 0.001; break;
    case kWindowAmp: WindowAmp = v * 0.01; break;
    case kUsePos: UsePosition = v > 0; break;
    case kFeedback: Feedback = v * 0.000001; break;
    case kRevShift: RevShift = static_cast<int16_t>(v); break;
    case kForShift: ForShift = static_cast<int16_t>(v); break;
    case kForAmt: ForAmount = v * 0.001; break;
    case kRevAmt: RevAmount = v * 0.001; break;
    case kForPan:
      ForPanRight = v / 127.0;
      ForPanLeft = 1.0 - ForPanRight;
      break;
    case kRevPan:
      RevPanRight = v / 127.0;
      RevPanLeft = 1.0 - RevPanRight;
      break;
    case kDetune: Detune = v * 0.01; break;
    case kSustain: SustainOn = v == 1; break;
    case kClip: Clip = v * 0.01; break;
    case kFilterAmt: FilterAmount = v * 0.01; break;
    case kEnvCurve: SelectWave1(static_cast<int16_t>(v)); break;
    default: break;
  }
}

// Programs from before version 12 have no values for the last two chain parameters.
void TVIvevezUvori::UpdateDependentParams(int32_t program, int32_t version) {
  TSynthCardSynthBase::UpdateDependentParams(program, version);
  if (version >= 12) return;
  ResetParamToDefault(program, kParamCount - 2);
  ResetParamToDefault(program, kParamCount - 1);
}

int32_t TVIvevezUvori::FirstHeldVoice() const {
  for (int32_t i = 0; i < StringVoicesInUse; ++i)
    if (StringVoices[static_cast<size_t>(i)].State == kVoiceSounding) return i;
  return -1;
}

void TVIvevezUvori::NoteOn(const TSynthCardEventData& e) {
  const int32_t n = StringVoicesInUse;
  if (n < 1) return;
  int32_t maxAge = 0, victim = -1, released = -1;
  bool freeSeen = false, anyHeld = false;
  for (int32_t i = 0; i < n; ++i) {
    const TVStringVoice& v = StringVoices[static_cast<size_t>(i)];
    if (v.State == kVoiceSounding) anyHeld = true;
    if (v.State == kVoiceFree) {
      freeSeen = true;
      victim = released = -1;
      continue;
    }
    if (freeSeen) continue;
    if (v.Age >= maxAge) {
      maxAge = v.Age;
      victim = i;
      if (v.State == kVoiceReleasing) released = i;
    }
  }
  bool stoleHeld = false, stoleReleased = false;
  if (!freeSeen) {
    if (released >= 0) {
      StringVoices[static_cast<size_t>(released)].State = kVoiceFree;
      stoleReleased = true;
    } else if (victim >= 0) {
      StringVoices[static_cast<size_t>(victim)].State = kVoiceFree;
      stoleHeld = true;
      --ActiveVoices;
    } else {
      return;
    }
    if (stoleReleased) --ActiveVoices;
  }
  int32_t slot = -1;
  for (int32_t i = 0; i < n && slot < 0; ++i)
    if (StringVoices[static_cast<size_t>(i)].State == kVoiceFree) slot = i;
  if (slot < 0) return;
  TVStringVoice& v = StringVoices[static_cast<size_t>(slot)];
  v.Velocity = e.Data2 * kOver127;
  if (FirstNoteMode && anyHeld) {
    if (!stoleHeld) {
      const int32_t s = FirstHeldVoice();
      if (s >= 0 && s != slot) {
        const TVStringVoice& src = StringVoices[static_cast<size_t>(s)];
        v.ForwardPos = src.ForwardPos;
        v.ReversePos = src.ReversePos;
        v.String = src.String;
        v.N = src.N;
        v.FilterPos = src.FilterPos;
        v.FilterStep = src.FilterStep;
        v.ForwardStep = src.ForwardStep;
        v.ReverseStep = src.ReverseStep;
        v.ExcitePending = false;
        TDSPADSR& env = v.Envelope;
        env.Finished = false;
        env.Gate = env.GateLevel = v.Velocity;
        env.Counter = 0;
        if (stoleReleased) env.StartFrom(src.Envelope);
        else env.ClearOutput();
      }
    }
  } else {
    v.Envelope.Finished = false;
    v.Envelope.Trigger(v.Velocity);
    v.ExcitePending = true;
  }
  v.State = kVoiceSounding;
  v.GlideStart = LastStarted->CurrentNote == -1000 ? e.Data1 : LastStarted->CurrentNote;
  v.Key = e.Data1;
  v.ControlCounter = -1;
  v.Age = 0;
  LastStarted = &v;
  ++ActiveVoices;
}

void TVIvevezUvori::NoteOff(const TSynthCardEventData& e) {
  for (int32_t i = 0; i < StringVoicesInUse; ++i) {
    TVStringVoice& v = StringVoices[static_cast<size_t>(i)];
    if (v.State != kVoiceSounding || v.Key != e.Data1) continue;
    v.Envelope.Release();
    v.State = kVoiceReleasing;
    return;
  }
}

void TVIvevezUvori::KillAllVoices() {
  for (TVStringVoice& v : StringVoices) {
    v.State = kVoiceFree;
    v.Age = 0;
    v.Envelope.Release();
    v.Envelope.ClearOutput();
    v.Envelope.Finished = true;
    v.Key = 48;
    v.GlideStart = 48.0;
    v.CurrentNote = 48.0;
  }
  ActiveVoices = 0;
  if (LastStarted) LastStarted->CurrentNote = -1000;
}

bool TVIvevezUvori::MaySleep() const {
  for (const TVStringVoice& v : StringVoices)
    if (v.State != kVoiceFree) return false;
  return true;
}

void TVIvevezUvori::UpdateString(TVStringVoice& v) {
  const int32_t spm = Context->SamplesPerMs;
  if (v.ControlCounter != -1) v.Age += spm;
  double p = v.Key;
  if (v.Age < GlideTime) p = v.GlideStart + (static_cast<double>(v.Age) / GlideTime) * (v.Key - v.GlideStart);
  p += TuningTotal + BendSemitones;
  v.CurrentNote = v.Key;
  const int32_t rate = Context->SampleRate;
  if (v.ExcitePending) {
    v.ExcitePending = false;
    v.N = std::clamp(RoundToInt(StringLength), 1, kStringCapacity);
    v.FilterStep = 1.0;
    v.ForwardStep = NoteRatioForFreq(rate, p, StringLength);
    v.ReverseStep = NoteRatioForFreq(rate, p + Detune, StringLength);
    v.ForwardPos = ForShift * v.ForwardStep + (UsePosition ? v.ForwardStep * Position : 0.0);
    v.ReversePos = RevShift * v.ReverseStep + (UsePosition ? v.ReverseStep * Position : 0.0);
    v.ForwardPos = WrapInto(v.ForwardPos, v.N);
    v.ReversePos = WrapInto(v.ReversePos, v.N);
    v.FilterPos = WrapInto(v.N * Position, v.N);
    v.Exciter.SetStartPhase(ExcitePhase);
    v.Exciter.ResetPhase();
    for (int32_t i = 0; i < v.N; ++i) {
      v.Exciter.ProcessSample();
      v.String[static_cast<size_t>(i)] = v.Exciter.Output;
    }
    // A noise burst's lowest harmonics are the held note: levelled, so notes
    // of one velocity sound alike and the string holds no offset.
    LevelNoisePluck(v.String.data(), v.N, WhiteNoiseVariance(v.Exciter), Probability + 0.0001, FilterAmount, rate);
    if (UsePosition) {
      const double P = v.N * Position;
      for (int32_t i = 0; i < v.N; ++i) {
        const double w = i < P ? i / P : 1.0 - (i - P) / (v.N - P);
        v.String[static_cast<size_t>(i)] *= w * WindowAmp;
      }
    }
  }
  v.ForwardStep = NoteRatioForFreq(rate, p, StringLength);
  v.ReverseStep = NoteRatioForFreq(rate, p + Detune, StringLength);
  v.ControlCounter = 0;
}

void TVIvevezUvori::RenderVoice(TVStringVoice& v, int32_t frames, double& m) {
  const int32_t spm = Context->SamplesPerMs;
  if (v.ControlCounter == -1) UpdateString(v);
  v.Envelope.ProcessBlock();
  double* env = v.Envelope.OutputBuffer;
  const TCurveRoutine curve = CurveRoutines[0];
  for (int32_t j = 0; j < frames; ++j) curve(env[j]);
  if (v.ControlCounter >= spm) UpdateString(v);
  v.ControlCounter += frames;
  const int32_t n = v.N;
  const double threshold = Probability + 0.0001;
  double fp = v.ForwardPos, rp = v.ReversePos;
  for (int32_t j = 0; j < frames; ++j) {
    const double a = MasterGain * env[j];
    if (Random.Next() < threshold) {
      const int32_t w = std::min(static_cast<int32_t>(v.FilterPos), n - 1);
      const int32_t q = w == 0 ? n - 1 : w - 1;
      const double sw = v.String[static_cast<size_t>(w)];
      const double y = sw + (v.String[static_cast<size_t>(q)] - sw) * FilterAmount;
      m = std::fabs(m) * Feedback * FeedbackSign + y;
      if (std::fabs(m) > Clip) m = (m > 0 ? 1.0 : -1.0) * Clip * 2.0;
      v.String[static_cast<size_t>(w)] = m;
    }
    // Wrapped by floor: a bent-up top note steps several strings per sample.
    fp = WrapInto(fp + v.ForwardStep, n);
    rp = WrapInto(rp - v.ReverseStep, n);
    const double F = ForAmount * ReadString(v, fp);
    const double R = RevAmount * ReadString(v, rp);
    v.FilterPos += v.FilterStep;
    if (v.FilterPos >= n) {
      v.FilterPos = SustainOn ? 0.0 : v.FilterPos - n;
      FeedbackSign = static_cast<int8_t>(-FeedbackSign);
    }
    WorkLeft[j] += a * (R * RevPanLeft + F * ForPanLeft);
    WorkRight[j] += a * (R * RevPanRight + F * ForPanRight);
  }
  v.ForwardPos = fp;
  v.ReversePos = rp;
  if (v.Envelope.Finished) {
    v.State = kVoiceFree;
    if (ActiveVoices > 0) --ActiveVoices;
  }
}

void TVIvevezUvori::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  if (NoiseSeed.Due(RackId)) {
    Random.Seed(monocard::CardSeed(kIdentity.Unit, RackId));
    for (TVStringVoice& v : StringVoices) v.Exciter.SeedNoise(monocard::CardSeed(kIdentity.Unit, RackId, 1 + v.Index));
  }
  const int32_t frames = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  BlockHasSound = false;
  double memory = 0.0;
  bool rendered = false;
  if (ActiveVoices >= 1) {
    for (int32_t i = 0; i < StringVoicesInUse; ++i) {
      TVStringVoice& v = StringVoices[static_cast<size_t>(i)];
      if (v.State == kVoiceFree) continue;
      if (!rendered) {
        std::memset(WorkLeft, 0, static_cast<size_t>(frames) * sizeof(double));
        std::memset(WorkRight, 0, static_cast<size_t>(frames) * sizeof(double));
        BlockHasSound = rendered = true;
      }
      RenderVoice(v, frames, memory);
    }
  }
  if (!rendered) {
    std::memset(WorkLeft, 0, static_cast<size_t>(frames) * sizeof(double));
    std::memset(WorkRight, 0, static_cast<size_t>(frames) * sizeof(double));
  }
  RenderBlock();
  RenderOutputStage();
  monocard::SoftKnee(out, 2 * frames, 0.6 / kOutputTrim, 0.97 / kOutputTrim);
}

}  // namespace InstrBasicKPS1
