/*
 * Maps the one-, two-, three- and six-oscillator levels' parameters onto per-oscillator settings
 * and voice slots, and supplies the steps a card's voice update is built from. A parameter change
 * runs through the base layer, then LevelCtrlChanged, then the card. LevelCtrlChanged writes
 * scaled values into Osc, or pushes waveform and tuning straight into the slots of the pooled
 * voices. The pitch helpers later read Osc against each voice's age. DecodeMod and ModParam are
 * inverses and must change together. The two-oscillator level adds a second form of the same
 * parameters, at the same indices, using fader gains and timecents.
 */
#include "cards/voices/XSPOscLevels.h"

#include <algorithm>

#include "base/NumberHelpers.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"

using namespace xsp;

namespace xsp1osc {

namespace {
// Brings the pan range 0..127 to 0..1. The default of 64 lands at about 0.504, just past the
// middle.
constexpr double kOver127 = 1.0 / 127.0;
const char* const kDiatonicText =
    "To tune diatonically, the key signature you want must be active in the song . Use this for instruments "
    "that can stay in key .";
// Calls are nested to build names with two numbers, as in "OSC2 PITCH->LFO3". The inner result's
// c_str() stays valid because temporaries live until the end of the full expression.
std::string Num(const char* prefix, int32_t n, const char* suffix) { return prefix + std::to_string(n) + suffix; }
}  // namespace

TXSPOneOscLevel::TXSPOneOscLevel() {
  Author = "Tallowmarsh";
  SharedBlock = &Shared;
}

TXSPOneOscLevel::~TXSPOneOscLevel() = default;

// ---- layout of the level's own parameters -----------------------------------------------------

TOscModCell TXSPOneOscLevel::DecodeMod(int32_t index) const {
  // The fifteen entries per oscillator are peeled off group by group, subtracting each group's
  // size before testing the next. With N = 2, offset 13 loses 6 for the pitch LFOs and 4 for the
  // pitch envelopes, leaving 3. That is kTimes[1] for oscillator index 1, so AttackEnd, and
  // ModParam gives 6 * 2 + 1 = 13 back.
  const int32_t first = ModFirst();
  const int32_t N = Oscs;
  int32_t i = index - first;
  // An unplaced block or an index outside the 15 * N entries yields the default cell with role
  // None, which callers use as "not one of ours".
  if (first < 0 || i < 0 || i >= 15 * N) return {};
  const auto c = [](TOscModCell::TRole r, int32_t o, int32_t s) {
    return TOscModCell{r, static_cast<int8_t>(o), static_cast<int8_t>(s)};
  };
  if (i < 3 * N) return c(TOscModCell::PitchLfo, i % N, i / N);
  i -= 3 * N;
  if (i < 2 * N) return c(TOscModCell::PitchEnv, i % N, i / N);
  i -= 2 * N;
  // The order must match the 5N to 9N offsets in ModParam, because the quotient i / N picks the
  // role directly.
  static constexpr TOscModCell::TRole kTimes[] = {TOscModCell::AttackStart, TOscModCell::AttackEnd,
                                                  TOscModCell::AttackTime, TOscModCell::ReleaseEnd,
                                                  TOscModCell::ReleaseTime};
  if (i < 5 * N) return c(kTimes[i / N], i % N, 0);
  i -= 5 * N;
  // This group alone runs the other way round: the three LFOs of one oscillator sit together, so
  // the oscillator is the quotient and the LFO the remainder. With N = 2, a remaining offset of 5
  // is oscillator index 1, LFO index 2.
  if (i < 3 * N) return c(TOscModCell::AmpLfo, i / 3, i % 3);
  i -= 3 * N;
  return c(TOscModCell::EnvLevel, i % N, i / N);
}

// Inverse of DecodeMod, with osc and sub counted from 0. It gives -1 when the block is not placed
// or the role is None, but does not range-check osc or sub, so a too large value runs into the
// next group.
int32_t TXSPOneOscLevel::ModParam(TOscModCell::TRole role, int32_t osc, int32_t sub) const {
  const int32_t first = ModFirst();
  if (first < 0) return -1;
  const int32_t N = Oscs;
  switch (role) {
    case TOscModCell::PitchLfo: return first + osc + N * sub;
    case TOscModCell::PitchEnv: return first + 3 * N + osc + N * sub;
    case TOscModCell::AttackStart: return first + 5 * N + osc;
    case TOscModCell::AttackEnd: return first + 6 * N + osc;
    case TOscModCell::AttackTime: return first + 7 * N + osc;
    case TOscModCell::ReleaseEnd: return first + 8 * N + osc;
    case TOscModCell::ReleaseTime: return first + 9 * N + osc;
    case TOscModCell::AmpLfo: return first + 10 * N + 3 * osc + sub;
    case TOscModCell::EnvLevel: return first + 13 * N + osc + N * sub;
    default: return -1;
  }
}

// ---- declarations ----------------------------------------------------------------------------

void TXSPOneOscLevel::DeclareParams() {
  TSynthCardXSPSynth::DeclareParams();
  DeclareCardParams();
}

// Declares the whole-number form of both blocks. An unplaced block is skipped by its loop
// condition, and the declare helper drops indices that are not valid parameters. Defaults agree
// with the initial TOscSettings: an amount of 100 becomes gain 1.0, and envelope level 1 starts at
// 100 while level 2 starts at 0.
bool TXSPOneOscLevel::DeclareCardParams() {
  // flags serves only as a yes or no for Randomisable. Tuning and modulation entries leave it at
  // 0, so just amount, pan and waveform are marked.
  const auto declare = [&](int32_t p, TParamKind kind, const std::string& name, int32_t def, int32_t min, int32_t max,
                           const std::string& text, uint8_t flags = 0) {
    if (p >= 0 && IsParamIndex(p))
      DeclareParamRow(Descriptor(p), {.Name = name.c_str(), .Description = text.c_str(), .Kind = kind, .Min = min,
                                      .Max = max, .Default = def, .Randomisable = flags != 0});
  };
  for (int32_t n = 1; n <= Oscs && OscBlockFirst >= 0; ++n) {
    declare(OscField(n, 0), TParamKind::PercentOfRange200, Num("OSC", n, " Amount"), 100, 0, 200,
            "Oscillator output amplitude", 1);
    declare(OscField(n, 1), TParamKind::Pan127, Num("OSC", n, " Pan"), 64, 0, 127, "Oscillator Panning", 1);
    declare(OscField(n, 2), TParamKind::XspWaveform, Num("OSC", n, " Waveform"), 6, 0, 127,
            "Selects which Waveform to generate.", 1);
    declare(OscField(n, 3), TParamKind::TwoDecimals, Num("OSC", n, " Tune"), 0, -36, 36,
            "Number of semi-tones by which to adjust the pitch.");
    declare(OscField(n, 4), TParamKind::FineTune, Num("OSC", n, " Finetune"), 0, -100, 100,
            "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )");
    declare(OscField(n, 5), TParamKind::OnOff, Num("OSC", n, " Tune Diatonic"), 0, 0, 1, kDiatonicText);
  }
  for (int32_t o = 0; o < Oscs && ModFirst() >= 0; ++o) {
    const int32_t n = o + 1;
    for (int32_t l = 0; l < 3; ++l) {
      declare(ModParam(TOscModCell::PitchLfo, o, l), TParamKind::SignedPercentOfMax,
              Num("OSC", n, Num(" PITCH->LFO", l + 1, "").c_str()), 0, -100, 100, "Modulate pitch with LFO");
      declare(ModParam(TOscModCell::AmpLfo, o, l), TParamKind::Normalised,
              Num("OSC", n, Num(".AMP->LFO", l + 1, "").c_str()), 0, 0, 200,
              "Amount of LFO to modulate amplitude with.");
    }
    for (int32_t e = 0; e < 2; ++e) {
      declare(ModParam(TOscModCell::PitchEnv, o, e), TParamKind::Normalised,
              Num("OSC", n, Num(" PITCH->ENV", e + 1, "").c_str()), 0, 0, 200,
              "Pitch to Envelope - Midi note pitch will arrive at sustain");
      declare(ModParam(TOscModCell::EnvLevel, o, e), TParamKind::Normalised,
              Num("OSC", n, Num("->ENV", e + 1, "").c_str()), e == 0 ? 100 : 0, 0, 200,
              "Oscillator amplitude to envelope level");
    }
    declare(ModParam(TOscModCell::AttackStart, o), TParamKind::TwoDecimals, Num("OSC", n, ".PATT START"), 0, -36, 36,
            "Pitch adjustment at start of note.");
    declare(ModParam(TOscModCell::AttackEnd, o), TParamKind::TwoDecimals, Num("OSC", n, ".PATT END"), 0, -36, 36,
            "Pitch Adjustment at end of pitch attack");
    declare(ModParam(TOscModCell::AttackTime, o), TParamKind::Milliseconds, Num("OSC", n, ".PATT TIME"), 100, 1, 8192,
            "Length of Pitch Attack in milliseconds");
    declare(ModParam(TOscModCell::ReleaseEnd, o), TParamKind::TwoDecimals, Num("OSC", n, ".PREL END"), 0, -36, 36,
            "Adjust pitch by this amount at note release.");
    declare(ModParam(TOscModCell::ReleaseTime, o), TParamKind::Milliseconds, Num("OSC", n, ".PREL TIME"), 100, 1, 1024,
            "Length of Pitch Release in milliseconds");
  }
  return true;
}

// ---- parameter changes -----------------------------------------------------------------------

void TXSPOneOscLevel::CtrlChanged(int32_t index) {
  // The card comes last, so its handler can replace what LevelCtrlChanged has just stored for the
  // same index. A card using the fader form depends on this order, since LevelCtrlChanged reads
  // the raw integers on the whole-number scale.
  TSynthCardXSPSynth::CtrlChanged(index);
  LevelCtrlChanged(index);
  CardCtrlChanged(index);
}

// Sends the complete tuning of oscillator n (from 1) to its slot in every pooled voice, whichever
// of the three fields changed. Fine tune goes from cents to semitones, so 50 becomes 0.5. Only the
// first index is tested, which relies on the six fields being placed as one block.
void TXSPOneOscLevel::ApplyTuning(int32_t n) {
  const int32_t tune = OscField(n, 3), fine = OscField(n, 4), diatonic = OscField(n, 5);
  if (tune < 0) return;
  ForEachOscillator(n, [&](TDSPSynthVoice::TOscillatorSlot& s) {
    s.Tune.SetSteps(GetParamInt(tune));
    s.Tune.SetFineTune(GetParamInt(fine) * 0.01);
    s.Tune.SetKey(KeySignature);
    s.Tune.SetDiatonic(GetParamInt(diatonic));
  });
}

void TXSPOneOscLevel::LevelCtrlChanged(int32_t index) {
  const int32_t v = GetParamInt(index);
  // Without a rate context the times come out as 0 samples. SetRateContext runs the time
  // parameters through here again once a rate is known.
  const int32_t spm = Context ? Context->SamplesPerMs : 0;
  if (OscBlockFirst >= 0 && index >= OscBlockFirst && index < OscBlockFirst + 6 * Oscs) {
    // Fields are grouped by kind, with the oscillators side by side inside each. With two
    // oscillators, offset 5 gives f = 2 and n = 2, the waveform of oscillator 2.
    const int32_t f = (index - OscBlockFirst) / Oscs, n = (index - OscBlockFirst) % Oscs + 1;
    TOscSettings& s = Osc[static_cast<size_t>(n - 1)];
    switch (f) {
      case 0: s.Gain = v * 0.01; break;
      case 1: s.Pan = v * kOver127; break;
      // The waveform has no place in TOscSettings. It lives in the voice slots alone, so it has to
      // be written to each voice.
      case 2: ForEachOscillator(n, [&](TDSPSynthVoice::TOscillatorSlot& slot) { slot.Osc.SetWave(v); }); break;
      default: ApplyTuning(n); break;
    }
    return;
  }
  const TOscModCell c = DecodeMod(index);
  if (c.Role == TOscModCell::None) return;
  TOscSettings& s = Osc[static_cast<size_t>(c.Osc)];
  switch (c.Role) {
    case TOscModCell::PitchLfo: s.PitchLfo[static_cast<size_t>(c.Sub)] = v * 0.01; break;
    // The full setting of 200 becomes 60.
    case TOscModCell::PitchEnv: s.PitchEnv[static_cast<size_t>(c.Sub)] = v * 0.3; break;
    case TOscModCell::AttackStart: s.AttackStart = v; break;
    case TOscModCell::AttackEnd: s.AttackEnd = v; break;
    case TOscModCell::AttackTime:
      // Length and reciprocal are stored together so that PitchOffset can multiply instead of
      // dividing at each update. Both must be refreshed whenever the time or the rate changes. At
      // 48 samples per millisecond, 100 ms is 4800 samples.
      s.AttackSamples = static_cast<double>(v) * spm;
      s.AttackStep = SafeReciprocal(s.AttackSamples);
      break;
    case TOscModCell::ReleaseEnd: s.ReleaseAmount = v; break;
    case TOscModCell::ReleaseTime:
      s.ReleaseSamples = static_cast<double>(v) * spm;
      s.ReleaseStep = SafeReciprocal(s.ReleaseSamples);
      break;
    case TOscModCell::AmpLfo: s.AmpLfo[static_cast<size_t>(c.Sub)] = v * 0.01; break;
    case TOscModCell::EnvLevel: s.EnvLevel[static_cast<size_t>(c.Sub)] = v * 0.01; break;
    default: break;
  }
}

void TXSPOneOscLevel::PlayStateChanged() {
  TSynthCardXSPSynth::PlayStateChanged();
  // Tuning depends on KeySignature as well as on the parameters, so it is sent again after the
  // base has handled the change, even though no parameter moved.
  for (int32_t n = 1; n <= Oscs; ++n) ApplyTuning(n);
}

void TXSPOneOscLevel::TempoChanged() {
  TSynthCardXSPSynth::TempoChanged();
  // A tempo of zero or below falls back to 120, so the song clock is never given a non-positive
  // tempo.
  SetSongClockTempo(Shared.SongClock, Tempo > 0 ? Tempo : 120.0);
}

void TXSPOneOscLevel::SetRateContext(TDSPRateContext* given) {
  // The base goes first because the recalculations below read the rate through Context.
  TSynthCardXSPSynth::SetRateContext(given);
  // Times in samples follow the rate.
  for (int32_t o = 0; o < Oscs && ModFirst() >= 0; ++o) {
    // This reads the time parameters as milliseconds. A card that declared them as timecents has
    // to call ApplyFaderOscillatorTimes afterwards to put the right lengths back.
    LevelCtrlChanged(ModParam(TOscModCell::AttackTime, o));
    LevelCtrlChanged(ModParam(TOscModCell::ReleaseTime, o));
  }
  // Glide and the second envelope's delay are not oscillator parameters, and LevelCtrlChanged
  // ignores them. They therefore go through the full CtrlChanged, which reaches the base layer and
  // the card.
  if (XspParam(kGlide) >= 0) CtrlChanged(XspParam(kGlide));
  if (XspParam(kEnv2Delay) >= 0) CtrlChanged(XspParam(kEnv2Delay));
}

// ---- voice update pieces ---------------------------------------------------------------------

double TXSPOneOscLevel::GlideNote(const TVoiceBase& v) const {
  // Moves linearly from GlideFrom to the voice's note. From 48 to 60 over 1000 samples, an age of
  // 250 gives 48 + 0.25 * 12 = 51. Once the age reaches the glide length, or when that length is
  // 0, the result is exactly the note.
  const double age = v.Age, glide = VoiceGlideSamples(v);
  // The stored GlideStep fits only the layer's common length. A voice with a different length gets
  // its own reciprocal.
  const double step = glide == GlideSamples ? GlideStep : SafeReciprocal(glide);
  return glide > age ? v.GlideFrom + age * step * (v.Note - v.GlideFrom) : v.Note;
}

double TXSPOneOscLevel::PitchOffset(const TOscSettings& s, const TVoiceBase& v) {
  const double age = v.Age, releaseAge = v.ReleaseAge;
  // Ramps from AttackStart to AttackEnd and then holds AttackEnd, so a non-zero end stays as a
  // lasting offset. From -12 to 0 over 4800 samples, an age of 1200 gives -9. A zero length goes
  // straight to AttackEnd.
  double pa = s.AttackSamples > age ? s.AttackStart + age * s.AttackStep * (s.AttackEnd - s.AttackStart) : s.AttackEnd;
  // The release ramp starts at 0 and is added to the attack part, so a note released during its
  // pitch attack does not jump. After ReleaseSamples the full amount stays in place.
  if (v.State == kVoiceReleasing)
    pa += s.ReleaseSamples > releaseAge ? s.ReleaseAmount * releaseAge * s.ReleaseStep : s.ReleaseAmount;
  return pa;
}

void TXSPOneOscLevel::SetOscillatorPitch(TDSPOscillator& osc, double p, double f) const {
  // Here the modulation is added to the pitch, so the interval is the same across the keyboard.
  // The other branch adds a fixed number of hertz, which is a smaller interval on high notes.
  if (PmMethod == 1) {
    osc.SetPitch(p + f);
  } else {
    // The pitch must be set first, because the next line reads back the resulting frequency and
    // shifts it. An f of 0.5 adds 82 Hz.
    osc.SetPitch(p);
    osc.SetFrequency(osc.GetFrequency() + 164.0 * f);
  }
}

void TXSPOneOscLevel::BeginVoiceUpdate(TDSPSynthVoice& v, TXSPVoiceState& x) {
  ++x.ModUpdates;
  // A counter of -1 marks a new note's first update. Its age is left alone there, so glide and
  // pitch attack begin at their starting points; later updates each add one millisecond of
  // samples.
  if (x.ControlCounter != -1) v.Age += Context->SamplesPerMs;
  VoiceModulate(v, x);
  // Starts at OscCount because only the extra envelopes are stepped here; the oscillators' own are
  // left to the rest of the voice update.
  for (int32_t n = OscCount, count = ModEnvelopeCount(); n < count; ++n) StepOscEnvelope(v, x, n);
}

// Returns the highest placed block rather than the number of blocks. With two oscillators and only
// block 5 placed, the result is 5, so envelopes 3 and 4 are counted as well.
int32_t TXSPOneOscLevel::ModEnvelopeCount() const {
  int32_t count = OscCount;
  for (int32_t n = OscCount + 1; n <= kMaxOscs; ++n)
    if (VModParam(n, 0) >= 0) count = n;
  return count;
}

void TXSPOneOscLevel::RenderOscillatorPass(TDSPOscillator& osc, double* out, int32_t pass) const {
  // ProcessBuffer takes no length, so it serves only full passes of SamplesPerMs. The shorter last
  // pass of a block goes sample by sample to avoid running past its end: 100 frames at 48 per pass
  // leave 4.
  if (pass == Context->SamplesPerMs) {
    osc.ProcessBuffer(out);
    return;
  }
  for (int32_t j = 0; j < pass; ++j) {
    osc.ProcessSample();
    out[j] = osc.Output;
  }
}

// ---- voices --------------------------------------------------------------------------------------

std::unique_ptr<TVoiceBase> TXSPOneOscLevel::CreateVoice(int16_t) {
  // Oscs picks the concrete voice type, and the derived levels set it in their constructors.
  // Voices must therefore be created after construction and Oscs left unchanged while they exist,
  // as XspState relies on the same value.
  std::unique_ptr<TDSPSynthVoice> v;
  switch (Oscs) {
    case 1: v = std::make_unique<TXSPVoice<1>>(); break;
    case 2: v = std::make_unique<TXSPVoice<2>>(); break;
    case 3: v = std::make_unique<TXSPVoice<3>>(); break;
    default: v = std::make_unique<TXSPVoice<6>>(); break;
  }
  v->SetFilterOption(FilterOption);
  return v;
}

// Must mirror the switch in CreateVoice. The static_cast goes through the concrete voice type to
// reach its TXSPVoiceState part, and a mismatch would be undefined behaviour, with no check at run
// time.
TXSPVoiceState* TXSPOneOscLevel::XspState(TVoiceBase& voice) {
  switch (Oscs) {
    case 1: return static_cast<TXSPVoice<1>*>(&voice);
    case 2: return static_cast<TXSPVoice<2>*>(&voice);
    case 3: return static_cast<TXSPVoice<3>*>(&voice);
    default: return static_cast<TXSPVoice<6>*>(&voice);
  }
}

// ---- editor data -----------------------------------------------------------------------------

void TXSPOneOscLevel::CreateSPGUIBackground() {
  TSynthCardXSPSynth::CreateSPGUIBackground();
  // The panels are named here with -1 in place of a parameter index. The names have to match those
  // used in BuildSPGuiControls exactly.
  for (int32_t n = 1; n <= Oscs; ++n) PlaceSubPanel(Num("Osc", n, ""), -1);
  for (const char* c : {"PMod", "AMod", "Pitch Attack", "Pitch Release"}) PlaceSubPanel(c, -1);
}

void TXSPOneOscLevel::BuildSPGuiControls() {
  TSynthCardXSPSynth::BuildSPGuiControls();
  for (int32_t n = 1; n <= Oscs && OscBlockFirst >= 0; ++n)
    for (int32_t f = 0; f < 6; ++f) PlaceSubPanel(Num("Osc", n, ""), OscField(n, f));
  // An unplaced block gives -1 and ends the loop at once. Within these bounds DecodeMod cannot
  // return None, so the default case receives only the two pitch release roles.
  for (int32_t i = ModFirst(); i >= 0 && i < ModFirst() + 15 * Oscs; ++i) {
    switch (DecodeMod(i).Role) {
      case TOscModCell::PitchLfo: case TOscModCell::PitchEnv: PlaceSubPanel("PMod", i); break;
      case TOscModCell::AmpLfo: case TOscModCell::EnvLevel: PlaceSubPanel("AMod", i); break;
      case TOscModCell::AttackStart: case TOscModCell::AttackEnd: case TOscModCell::AttackTime:
        PlaceSubPanel("Pitch Attack", i);
        break;
      default: PlaceSubPanel("Pitch Release", i); break;
    }
  }
  // The oscillator envelopes' depths, and each oscillator's voice modulation.
  for (int32_t e = 0; e < kOscEnvEntries; ++e)
    if (OscEnvParam(e) >= 0) PlaceSubPanel("Env", OscEnvParam(e));
  // Covers the blocks of real oscillators only; blocks placed beyond Oscs as extra modulation
  // envelopes get no panel here.
  for (int32_t n = 1; n <= Oscs; ++n)
    for (int32_t e = 0; e < kVModEntries; ++e)
      if (VModParam(n, e) >= 0) PlaceSubPanel(Num("Osc", n, ""), VModParam(n, e));
}

}  // namespace xsp1osc

namespace xsp2osc {

using xsp1osc::TXSPOneOscLevel;

namespace {
// The helper of the same name above belongs to xsp1osc's unnamed namespace and is not visible
// here.
std::string Num(const char* prefix, int32_t n, const char* suffix) { return prefix + std::to_string(n) + suffix; }
}  // namespace

// Each parameter carries two ranges: the integer one from the caller and the fixed float one. def
// is on the float scale, which is why a default of 1000 can go with an intMax of 200.
void TXSPTwoOscLevel::DeclareFaderGain(TParamDescriptor& d, const std::string& name, int32_t def, int32_t intMin,
                                    int32_t intMax, uint8_t form, const std::string& text, uint8_t flags) {
  DeclareParamRow(d, {.Name = name.c_str(), .Description = text.c_str(), .Kind = TParamKind::FaderGain, .Min = intMin,
                      .Max = intMax, .Default = def, .Randomisable = flags != 0, .OwnValueRange = true,
                      .ValueMin = -1502.0f, .ValueMax = 1502.0f, .Legacy = form});
}

// Writes descriptors without the index checks of DeclareCardParams, so both the oscillator block
// and the modulation block must be placed before it is called.
void TXSPTwoOscLevel::DeclareFaderOscillators() {
  const auto at = [&](TOscModCell::TRole role, int32_t o, int32_t sub = 0) -> TParamDescriptor& {
    return Descriptor(ModParam(role, o, sub));
  };
  for (int32_t o = 0; o < Oscs; ++o) {
    const int32_t n = o + 1;
    DeclareFaderGain(Descriptor(OscField(n, 0)), Num("OSC", n, " Amount"), 1000, 0, 200, 3,
                     "Oscillator output amplitude", 1);
    // The rows hold bare character pointers, so the strings are kept in named variables that
    // outlive the declaration call. Temporaries would leave the pointers dangling.
    const std::string pan = Num("OSC", n, " Pan"), wave = Num("OSC", n, " Waveform"), tune = Num("OSC", n, " Tune"),
                      fine = Num("OSC", n, " Finetune"), diatonic = Num("Osc", n, " Tune Diatonic");
    const TParamRow rows[] = {
        {.Index = OscField(n, 1), .Name = pan.c_str(), .Description = "Oscillator Panning",
         .Kind = TParamKind::Pan127, .Min = 0, .Max = 127, .Default = 64, .Randomisable = true},
        {.Index = OscField(n, 2), .Name = wave.c_str(),
         .Description = "Selects which Waveform to generate.", .Kind = TParamKind::XspWaveform, .Min = 0, .Max = 127,
         .Default = 6, .Randomisable = true},
        {.Index = OscField(n, 3), .Name = tune.c_str(),
         .Description = "Number of semi-tones by which to adjust the pitch.", .Kind = TParamKind::TwoDecimals,
         .Min = -36, .Max = 36},
        {.Index = OscField(n, 4), .Name = fine.c_str(),
         .Description = "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )", .Kind = TParamKind::FineTune,
         .Min = -100, .Max = 100},
        {.Index = OscField(n, 5), .Name = diatonic.c_str(),
         .Description = "To tune diatonically, the key signature you want must be active in the song . Use this for "
                        "instruments that can stay in key .",
         .Kind = TParamKind::OnOff, .Min = 0, .Max = 1},
    };
    DeclareParamRows(*this, rows);
    for (int32_t j = 0; j < 3; ++j) {
      DeclareFaderGain(at(TOscModCell::PitchLfo, o, j), Num("OSC", n, Num(" PITCH->LFO", j + 1, "").c_str()), 0, 0,
                       100, 3, "Modulate pitch with LFO");
      DeclareFaderGain(at(TOscModCell::AmpLfo, o, j), Num("OSC", n, Num(".AMP->LFO", j + 1, "").c_str()), 0, 0, 200,
                       3, "Amount of LFO to modulate amplitude with.");
    }
    for (int32_t e = 0; e < 2; ++e) {
      const std::string pitchEnv = Num("OSC", n, Num(" PITCH->ENV", e + 1, "").c_str());
      // The pitch envelope depth keeps its whole-number form of 0..200, matching the n * 0.3 in
      // FaderOscillatorChanged.
      DeclareParamRow(at(TOscModCell::PitchEnv, o, e),
                      {.Name = pitchEnv.c_str(),
                       .Description = "Pitch to Envelope - Midi note pitch will arrive at sustain",
                       .Kind = TParamKind::Normalised, .Max = 200});
      DeclareFaderGain(at(TOscModCell::EnvLevel, o, e), Num("OSC", n, Num("->ENV", e + 1, "").c_str()),
                       e == 0 ? 1000 : 0, 0, 200, 3, "Oscillator amplitude to envelope level");
    }
    // The pitch attack and release: pitches in tenths, times in timecents.
    const std::string attStart = Num("OSC", n, ".PATT START"), attEnd = Num("OSC", n, ".PATT END"),
                      attTime = Num("OSC", n, ".PATT TIME"), relEnd = Num("OSC", n, ".PREL END"),
                      relTime = Num("OSC", n, ".PREL TIME");
    // The default has to be on the same scale as the parameter, so 100 ms is converted to
    // timecents. Min and Max of these rows remain in milliseconds, while ValueMin and ValueMax are
    // timecents.
    const int32_t time = RoundMsToTimecents(100);
    const TParamRow pitchRows[] = {
        {.Index = ModParam(TOscModCell::AttackStart, o), .Name = attStart.c_str(),
         .Description = "Pitch adjustment at start of note.", .Kind = TParamKind::TwoDecimals, .Min = -36, .Max = 36,
         .Step = 0.1f},
        {.Index = ModParam(TOscModCell::AttackEnd, o), .Name = attEnd.c_str(),
         .Description = "Pitch Adjustment at end of pitch attack", .Kind = TParamKind::TwoDecimals, .Min = -36,
         .Max = 36, .Step = 0.1f},
        {.Index = ModParam(TOscModCell::AttackTime, o), .Name = attTime.c_str(),
         .Description = "Length of Pitch Attack in milliseconds", .Kind = TParamKind::Timecents, .Min = 1, .Max = 8192,
         .Default = time, .OwnValueRange = true, .ValueMin = -13160.0f, .ValueMax = 12000.0f,
         .Legacy = kLegacyMsToTimecents},
        {.Index = ModParam(TOscModCell::ReleaseEnd, o), .Name = relEnd.c_str(),
         .Description = "Adjust pitch by this amount at note release.", .Kind = TParamKind::TwoDecimals, .Min = -36,
         .Max = 36, .Step = 0.1f},
        {.Index = ModParam(TOscModCell::ReleaseTime, o), .Name = relTime.c_str(),
         .Description = "Length of Pitch Release in milliseconds", .Kind = TParamKind::Timecents, .Min = 1,
         .Max = 1024, .Default = time, .OwnValueRange = true, .ValueMin = -13160.0f, .ValueMax = 12000.0f,
         .Legacy = kLegacyMsToTimecents},
    };
    for (const TParamRow& r : pitchRows) DeclareParamRow(Descriptor(r.Index), r);
  }
}

// Counterpart of LevelCtrlChanged for the fader form. The result tells the caller whether the
// index belonged to these blocks, so a card can go on to its own parameters on false.
bool TXSPTwoOscLevel::FaderOscillatorChanged(int32_t i) {
  const double v = GetParamValue(i);
  const int32_t n = GetParamInt(i);
  const double spm = Context ? Context->SamplesPerMs : 0;
  // Scales the stored value by a thousandth before the conversion, so the default amount of 1000
  // enters FaderToGain as 1.0.
  const auto gain = [&] { return FaderToGain(v * 0.001); };
  if (OscBlockFirst >= 0 && i >= OscBlockFirst && i < OscBlockFirst + 6 * Oscs) {
    const int32_t k = (i - OscBlockFirst) % Oscs;
    TOscSettings& s = Osc[static_cast<size_t>(k)];
    switch ((i - OscBlockFirst) / Oscs) {
      case 0: s.Gain = gain(); break;
      case 1: s.Pan = n / 127.0; break;
      case 2: ForEachOscillator(k + 1, [&](TDSPSynthVoice::TOscillatorSlot& slot) { slot.Osc.SetWave(n); }); break;
      default: ApplyTuning(k + 1); break;
    }
    return true;
  }
  const TOscModCell c = DecodeMod(i);
  if (c.Role == TOscModCell::None) return false;
  TOscSettings& s = Osc[static_cast<size_t>(c.Osc)];
  const size_t sub = static_cast<size_t>(c.Sub);
  switch (c.Role) {
    case TOscModCell::PitchLfo: s.PitchLfo[sub] = gain(); break;
    case TOscModCell::PitchEnv: s.PitchEnv[sub] = n * 0.3; break;
    // Uses the float value because these pitches move in steps of 0.1, and the integer reading
    // would lose the fraction.
    case TOscModCell::AttackStart: s.AttackStart = v; break;
    case TOscModCell::AttackEnd: s.AttackEnd = v; break;
    case TOscModCell::AttackTime:
      // Timecents go back to milliseconds first and then to samples, so the stored length has the
      // same unit as in the whole-number form and PitchOffset works for both.
      s.AttackSamples = RoundTimecentsToMs(static_cast<float>(n)) * spm;
      s.AttackStep = SafeReciprocal(s.AttackSamples);
      break;
    case TOscModCell::ReleaseEnd: s.ReleaseAmount = v; break;
    case TOscModCell::ReleaseTime:
      s.ReleaseSamples = RoundTimecentsToMs(static_cast<float>(n)) * spm;
      s.ReleaseStep = SafeReciprocal(s.ReleaseSamples);
      break;
    case TOscModCell::AmpLfo: s.AmpLfo[sub] = gain(); break;
    default: s.EnvLevel[sub] = gain(); break;
  }
  return true;
}

// Replays the two time parameters through FaderOscillatorChanged. It has to run after
// SetRateContext, which has by then filled the same fields from the millisecond reading.
void TXSPTwoOscLevel::ApplyFaderOscillatorTimes() {
  for (int32_t o = 0; o < Oscs; ++o)
    for (TOscModCell::TRole role : {TOscModCell::AttackTime, TOscModCell::ReleaseTime})
      if (IsParamIndex(ModParam(role, o))) FaderOscillatorChanged(ModParam(role, o));
}

void TXSPTwoOscLevel::ResetOscillatorParams() {
  // The oscillator block and the modulation block are placed independently, so each loop tests its
  // own start and skips a block that is absent. With two oscillators they cover 12 and 30
  // parameters.
  for (int32_t i = OscBlockFirst; OscBlockFirst >= 0 && i < OscBlockFirst + 6 * Oscs; ++i) ResetParam(i);
  for (int32_t i = ModFirst(); ModFirst() >= 0 && i < ModFirst() + 15 * Oscs; ++i) ResetParam(i);
}

}  // namespace xsp2osc
