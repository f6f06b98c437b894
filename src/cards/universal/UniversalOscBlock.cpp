/*
 * Describes the parameters of one oscillator as a table of rows and turns that table into declared
 * parameters for whichever oscillator is asked for. BuildRows lets five functions append rows
 * through TRowBuilder, then sorts them by index; the result is kept in a static vector. Row
 * numbers, positions and captions are written for oscillator 1. UniversalOscParam derives another
 * oscillator's name, index, default, column and caption from a row, and DeclareUniversalOscBlock
 * hands the outcome to the caller's descriptors. Since pointers to rows are given out, the table
 * must not change once it is built.
 */
#include "cards/universal/UniversalOscBlock.h"

#include <algorithm>
#include <array>

#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "song/xsStreamUtils.h"

namespace universal {

namespace {

using P = TOscPage;
using K = TParamKind;

// Oscillator 1's index (its local) of a field of the block.
constexpr int32_t At(int32_t field) { return kOscBlockFirst + field; }

constexpr const char* kTrackSrcText = "Tracking or modulation source";
constexpr const char* kTrackAmtText = "Amount of track/mod source to use";

// Collects oscillator 1's rows; groups that repeat are added by loops.
class TRowBuilder {
 public:
  // Add returns a reference into Rows. Reserving a whole block keeps earlier references valid
  // while no more than kOscBlockSize rows are added; past that a reallocation would leave them
  // dangling.
  TRowBuilder() { Rows.reserve(kOscBlockSize); }

  // Fills the half of a row that describes the value. Position, step and own value range stay at
  // the defaults of TOscRow until Place or the caller sets them, so a row that never reaches Place
  // stays without a control. Any nonzero rnd makes the parameter randomisable when it is declared.
  TOscRow& Add(int32_t local, std::string suffix, TParamKind kind, int32_t min, int32_t max, int32_t def, uint8_t rnd,
               std::string description = {}) {
    TOscRow& r = Rows.emplace_back();
    r.Local = local;
    r.Suffix = std::move(suffix);
    r.Kind = kind;
    r.Min = min;
    r.Max = max;
    r.Default = def;
    r.Flags = rnd;
    r.Description = std::move(description);
    return r;
  }

  std::vector<TOscRow> Rows;
};

// Completes a row that Add has started. Without this call the declaration leaves the parameter off
// the panels, yet it still exists and keeps its index.
void Place(TOscRow& r, int32_t controlKind, TOscPage page, std::string caption, int32_t top, int32_t left,
           uint32_t options = 34, int32_t style = 0) {
  r.ControlKind = controlKind;
  r.Page = page;
  r.Caption = std::move(caption);
  r.Top = top;
  r.Left = left;
  r.Options = options;
  r.StyleIndex = style;
}

// A tracking pair: source as a stepped list, amount as a knob.
void AddTrackPair(TRowBuilder& b, int32_t local, const std::string& srcSuffix, const std::string& amtSuffix,
                  uint8_t rnd, TOscPage page, const std::string& caption, int32_t top, int32_t left,
                  int32_t amtTop = -1, const char* srcText = kTrackSrcText, const char* amtText = kTrackAmtText,
                  int32_t amtDefault = 1000) {
  // The source and its amount take two consecutive indexes, so local + 1 must be free for the
  // amount.
  Place(b.Add(local, srcSuffix, K::TrackSource, 0, 2048, 0, rnd, srcText), 25, page, caption, top, left, 34, 1);
  // A negative amtTop means the usual 16 below the source: a source at 110 puts its amount at 126.
  // The amount repeats the caption with a plus sign, but an empty caption stays empty rather than
  // turning into a lone "+".
  Place(b.Add(local + 1, amtSuffix, K::FaderGain, -1502, 1502, amtDefault, rnd, amtText), 23, page,
        caption.empty() ? std::string() : caption + "+", amtTop < 0 ? top + 16 : amtTop, left, 34, 1);
}

// The defaults suit filters 1 to 4 and the waveguide's two, which set just the start, prefix and
// page. The source filter moves its switches, and the pipe's filters change the names and start
// values.
struct TFilterGroup {
  int32_t First = 0;
  std::string Prefix;  // "Flt1"
  TOscPage Page = P::None;
  bool LongTrackNames = true;  // " Track1Src" rather than " Trk1Src"
  bool Described = true;       // Q and bandwidth carry descriptions
  int32_t OnLeft = 70, TypeLeft = 152;
  int32_t On = 0, Type = 0, Cutoff = 4096;
};

// The shared filter group of nine.
void AddFilterGroup(TRowBuilder& b, const TFilterGroup& f) {
  // Offsets are fixed: switch 0, type 1, cutoff 2, Q 3, bandwidth 4, first track pair 5 and 6,
  // second 7 and 8. Callers step from group to group by osc::kFilterFields, so a tenth row here
  // would run into the group that follows unless that constant grew too.
  const int32_t l = f.First;
  Place(b.Add(l, f.Prefix + " On", K::OnOff, 0, 1, f.On, 0, "Filter on/off"), 25, f.Page, "On", 5, f.OnLeft);
  Place(b.Add(l + 1, f.Prefix + " Type", K::FilterType, 0, 256, f.Type, 0,
              "Filter type. LP=lowpass,HP=highpass,BP=Bandpass etc..."),
        25, f.Page, "Type", 5, f.TypeLeft);
  Place(b.Add(l + 2, f.Prefix + " Cutoff", K::CutoffKhz, 10, 16384, f.Cutoff, 0, "Filter cutoff frequency"), 1, f.Page,
        "Cutoff", 45, 14, 0, 1);
  Place(b.Add(l + 3, f.Prefix + " Q", K::Normalised, 1, 1000, 1, 0, f.Described ? "Filter Q" : ""), 1, f.Page, "Q", 45,
        56, 0, 1);
  Place(b.Add(l + 4, f.Prefix + " Bandwidth", K::Normalised, 1, 1000, 1, 0,
              f.Described ? "Filter bandwidth. Only applies if type is bandpass or notch" : ""),
        1, f.Page, "BW", 45, 98, 0, 1);
  // Gives "Flt1 Track1Src" with the long form and "PipeFlt1 Trk1Src" with the short one.
  const std::string t = f.LongTrackNames ? " Track" : " Trk";
  // The amount tops 42 and 74 are written out but equal the usual 16 below 26 and 58.
  AddTrackPair(b, l + 5, f.Prefix + t + "1Src", f.Prefix + t + "1Amt", 0, f.Page, "Trk1", 26, 178, 42);
  AddTrackPair(b, l + 7, f.Prefix + t + "2Src", f.Prefix + t + "2Amt", 0, f.Page, "Trk2", 58, 178, 74);
}

// Level, pan, switch, tuning, modulation, pitch envelopes, tracking, sends,
// key and velocity ranges, glide and new-note mode.
void AddCoreRows(TRowBuilder& b) {
  // Oscillator-mix column: the left given is oscillator 1's.
  Place(b.Add(At(osc::kVolume), " Volume", K::FaderGain, -1502, 1502, 1000, 1, "Oscillator output amplitude"), 23,
        P::OscMix, "Vol", 30, 64);
  // 64 is the centre of the range 0..127, so a new oscillator sits in the middle.
  Place(b.Add(At(osc::kPan), " Pan", K::Pan127, 0, 127, 64, 1, "Oscillator Panning"), 23, P::OscMix, "Pan", 58, 64);
  // Default 1 and caption "1" hold for oscillator 1. UniversalOscParam replaces the default with 0
  // for the others and writes their own number as caption; options is 0 here, not the usual 34.
  Place(b.Add(At(osc::kEnabled), " Enabled", K::OnOff, 0, 1, 1, 1, "Power for osc"), 25, P::OscMix, "1", 16, 64, 0);
  Place(b.Add(At(osc::kTune), " Tune", K::TwoDecimals, -36, 36, 0, 0,
              "Number of semi-tones by which to adjust the pitch."),
        23, P::OscMix, "Coarse", 86, 64);
  Place(b.Add(At(osc::kFinetune), " Finetune", K::FineTune, -100, 100, 0, 0,
              "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )"),
        23, P::OscMix, "Fine", 100, 64);
  // A suffix is joined to "Osc" and the number as it stands, so the space is part of the name:
  // this one gives "Osc1Phase", while the volume row gives "Osc1 Volume".
  Place(b.Add(At(osc::kPhase), "Phase", K::Normalised, 0, 1000, 0, 0), 23, P::OscMix, "Phase", 72, 64);
  // The default is the lowest value allowed, so a new oscillator starts with the shortest delay.
  Place(b.Add(At(osc::kStartDelay), "Delay", K::Timecents, -13160, 12000, -13160, 0, "Start delay for osc"), 23,
        P::OscMix, "Delay", 170, 64);
  Place(b.Add(At(osc::kDetune1Fine), "Detune1 Fine", K::Bipolar, -1000, 1000, 0, 0, "Detune amount"), 23, P::OscMix,
        "DTune", 114, 64);
  Place(b.Add(At(osc::kDetune1Coarse), "Detune1 Coarse", K::Number, -37, 36, -37, 0,
              "Detune scalar in semi-tones. 0 is off."),
        23, P::OscMix, "DTune+", 128, 64);
  Place(b.Add(At(osc::kDetune2Fine), "Detune2 Fine", K::Bipolar, -1000, 1000, 0, 0, "Detune amount"), 23, P::OscMix,
        "DTune2", 142, 64);
  Place(b.Add(At(osc::kDetune2Coarse), "Detune2 Coarse", K::Number, -37, 36, -37, 0, "Detune scalar in semi-tones."),
        23, P::OscMix, "DTune2+", 156, 64);
  Place(b.Add(At(osc::kFxSend), "FXSend", K::FaderGain, -1502, 1502, 1000, 0, "Amount of osc sent to FX"), 23,
        P::OscMix, "FXSend", 184, 64);
  Place(b.Add(At(osc::kDrySend), "DrySend", K::FaderGain, -1502, 1502, 1000, 0, "Amount of dry osc signal to output"),
        23, P::OscMix, "DrySend", 198, 64);
  Place(b.Add(At(osc::kFxDryMix), "FXDryMix", K::Normalised, 0, 1000, 500, 0, "FX/Dry send mix"), 23, P::OscMix,
        "FXDryMix", 212, 64);
  Place(b.Add(At(osc::kOut), " Out", K::FaderGain, -1502, 1502, 1000, 1, "Amount of oscillator you actually hear"), 23,
        P::OscMix, "Out", 44, 64);

  // Pitch and amplitude modulation, pitch attack and release.
  for (int32_t k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k + 1);
    // The two rows of this loop carry a second range. FloatForm is set, so the default is
    // normalised within -1502..1502 rather than 0..100, and the value 0 lies in the middle of the
    // range instead of at its lower end.
    TOscRow& pitch =
        b.Add(At(osc::kPitchLfo1) + k, " PITCH->LFO" + n, K::FaderGain, 0, 100, 0, 0, "Modulate pitch with LFO");
    pitch.FloatForm = 3;
    pitch.FloatMin = -1502.0f;
    pitch.FloatMax = 1502.0f;
    Place(pitch, 23, P::PMod, "Lfo" + n, 4 + 18 * k, 104);
    // Takes the same positions as the pitch row, since AMod is a page of its own: tops are 4, 22
    // and 40 on both.
    TOscRow& amp = b.Add(At(osc::kAmpLfo1) + k, ".AMP->LFO" + n, K::FaderGain, 0, 200, 0, 0,
                         "Amount of LFO to modulate amplitude with.");
    amp.FloatForm = 3;
    amp.FloatMin = -1502.0f;
    amp.FloatMax = 1502.0f;
    Place(amp, 23, P::AMod, "Lfo" + n, 4 + 18 * k, 104);
  }
  for (int32_t k = 0; k < 2; ++k) {
    const std::string n = std::to_string(k + 1);
    // Shares the PMod page with the LFO rows: these stand at tops 19 and 37 in the left column at
    // 30, the LFOs at 104.
    Place(b.Add(At(osc::kPitchEnv1) + k, " PITCH->ENV" + n, K::Normalised, 0, 200, 0, 0,
                "Pitch to Envelope - Midi note pitch will arrive at sustain"),
          23, P::PMod, "Env" + n, 19 + 18 * k, 30);
  }
  // Pitch offsets move in steps of 0.1. The lambda serves the start and end of the attack and the
  // end of the release.
  auto stepped = [&](int32_t local, const char* suffix, const char* text, TOscPage page, const char* caption,
                     int32_t top) {
    TOscRow& r = b.Add(local, suffix, K::TwoDecimals, -36, 36, 0, 0, text);
    r.Step = 0.1f;
    Place(r, 23, page, caption, top, 30);
  };
  // The integer range 1..max and the default do not share a scale: -3986 lies below the minimum of
  // 1. It is valid because FloatForm is set and the default is normalised within -13160..12000,
  // about 36% of the way up. A change to one range therefore does not adjust the other.
  auto timed = [&](int32_t local, const char* suffix, int32_t max, const char* text, TOscPage page, int32_t top) {
    TOscRow& r = b.Add(local, suffix, K::Timecents, 1, max, -3986, 0, text);
    r.FloatForm = 1;
    r.FloatMin = -13160.0f;
    r.FloatMax = 12000.0f;
    Place(r, 23, page, "Time", top, 30);
  };
  stepped(At(osc::kPitchAttackStart), ".PATT START", "Pitch adjustment at start of note.", P::PitchAttack, "From", 22);
  stepped(At(osc::kPitchAttackEnd), ".PATT END", "Pitch Adjustment at end of pitch attack", P::PitchAttack, "To", 40);
  timed(At(osc::kPitchAttackTime), ".PATT TIME", 8192, "Length of Pitch Attack in milliseconds", P::PitchAttack, 58);
  stepped(At(osc::kPitchReleaseEnd), ".PREL END", "Adjust pitch by this amount at note release.", P::PitchRelease, "To",
          40);
  // Here the time stands above the target, at 22 and 40; the attack page has From, To and Time at
  // 22, 40 and 58.
  timed(At(osc::kPitchReleaseTime), ".PREL TIME", 1024, "Length of Pitch Release in milliseconds", P::PitchRelease, 22);

  // The oscillator's settings page.
  Place(b.Add(At(osc::kTuneDiatonic), " Tune Diatonic", K::OnOff, 0, 1, 0, 0,
              "To tune diatonically, the key signature you want must be active in the song . Use this for "
              "instruments that can stay in key ."),
        24, P::Misc, "Diatonic Tune", 4, 130);
  Place(b.Add(At(osc::kScaleTune), "ScaleTune", K::Number, -1200, 1200, 100, 0, "Scaletune in cents"), 23, P::Misc,
        "Scale Tune(Cents)", 4 + 15, 130);
  TOscRow& root = b.Add(At(osc::kRootKey), "RootKey", K::Number, 0, 127, 60, 0, "  Root Key");
  // NumberedDescription puts "Osc1" in front of the text for oscillator 1, which is why the text
  // starts with spaces: "Osc1  Root Key".
  root.NumberedDescription = true;
  Place(root, 23, P::Misc, "Root Key", 4 + 30, 130);
  static constexpr std::array<const char*, 3> kTrackWhat{"Amp", "Pan", "Pitch"};
  // Three targets with two pairs each, four indexes per target: w = 1, k = 1 is the second pan
  // pair, at offset 4 + 2 = 6 with its amount at 7.
  for (int32_t w = 0; w < 3; ++w) {
    const std::string what = kTrackWhat[static_cast<size_t>(w)];
    // Amp and pan share the left column, one below the other, and pitch stands to the right of
    // amp: the second pan pair lands at top 157 + 32 = 189, left 270.
    const int32_t top = w == 1 ? 157 : 87;
    const int32_t left = w == 2 ? 424 : 270;
    for (int32_t k = 0; k < 2; ++k) {
      const std::string n = std::to_string(k + 1);
      AddTrackPair(b, At(osc::kTrack1Src) + 4 * w + 2 * k, what + "Track" + n + "Src", what + "Track" + n + "Amt", 0,
                   P::Misc, what + " Trk" + n, top + 32 * k, left);
    }
  }
  Place(b.Add(At(osc::kEnvelopeSpeed), "ESpeed", K::Hundredths, 0, 2000, 100, 0, "Speed for all envelopes in osc"), 23,
        P::Misc, "ESpeed", 194, 550);
  Place(b.Add(At(osc::kEnvelopeSpeedMode), "ESpeedMode", K::Number, 0, 16, 0, 0, "Osc speed mode"), 25, P::Misc,
        "ESpeed Mode", 208, 550);
  // The defaults of the four limits span the whole 0..127 range, so a fresh oscillator is not
  // restricted by key or velocity.
  Place(b.Add(At(osc::kKeyMin), " KeyMin", K::Number, 0, 127, 0, 1), 25, P::Misc, "KeyMin", 86, 550);
  Place(b.Add(At(osc::kKeyMax), " KeyMax", K::Number, 0, 127, 127, 1), 25, P::Misc, "KeyMax", 100, 550);
  Place(b.Add(At(osc::kVelMin), " VelMin", K::Number, 0, 127, 0, 1), 25, P::Misc, "VelMin", 114, 550);
  Place(b.Add(At(osc::kVelMax), " VelMax", K::Number, 0, 127, 127, 1), 25, P::Misc, "VelMax", 128, 550);
  Place(b.Add(At(osc::kGlideAmount), " GlideAmt", K::Hundredths, 0, 2000, 100, 1), 23, P::Misc, "GlideAmt", 144, 550);

  // The source page's new-note settings and the reserved parameters.
  Place(b.Add(At(osc::kNewNoteMode), " NNMode", K::Number, 0, 64, 0, 1,
              "Configures the New Note behaviour of the oscillator"),
        25, P::Source, "NNMode", 168, 59);
  Place(b.Add(At(osc::kVModX), " VModX", K::Hundredths, -200, 200, 100, 1,
              "Base level adjust for apply of VMod to osc amp. Gets Seq64 gate down to 0 etc..."),
        23, P::Source, "VMod+", 182, 59);
  // The offset is k - 4, so Reserved4 to Reserved10 take seven consecutive indexes from
  // osc::kReserved4. No Place follows, which keeps them off the panels while their indexes stay
  // taken.
  for (int32_t k = 4; k <= 10; ++k)
    b.Add(At(osc::kReserved4) + k - 4, "Reserved" + std::to_string(k), K::Number, 0, 1000, 0, 1,
          "Reserved, do not use");
}

// Wave sources: selection, audio input, sampler bank, variable wavetable,
// dynamic generator, harmonics, image and PAM.
void AddSourceRows(TRowBuilder& b) {
  Place(b.Add(At(osc::kSource), " Source.", K::Number, 0, 128, 0, 1, "Source selector. The source of the wave."), 25,
        P::Source, "Source", 4, 59);
  Place(b.Add(At(osc::kXWave), " X-Wave", K::Waveform, 0, 255, 6, 1,
              "Default wave selector. If source is X-256 or X-Free, the wave to use."),
        25, P::Source, "X-Wave?", 18, 59);
  Place(
      b.Add(At(osc::kMirror), " Mirror", K::Thousandths, 0, 1000, 0, 1, "Factor of calculated sample length to mirror"),
      23, P::Source, "Mirror", 60, 59);
  // Rows are grouped by subject, not by where they appear: this one goes on the PAM page although
  // its neighbours go on the source page. The index alone decides the final order, once BuildRows
  // has sorted the table.
  Place(b.Add(At(osc::kResetNewNote), " Reset NewNote", K::OnOff, 0, 1, 1, 1, "Reset wave and phase for new note."), 25,
        P::Pam, "Reset New", 180, 313);
  Place(b.Add(At(osc::kSmoothFactor), " Smooth factor", K::Number, 0, 24, 0, 1, "Smooth"), 23, P::Source, "Smooth", 74,
        59);
  Place(b.Add(At(osc::kUseShape), " UseShape", K::OnOff, 0, 1, 0, 1, "Use Shape Envelope"), 25, P::Source, "Use Shape",
        88, 59);
  Place(b.Add(At(osc::kNormalize), " Normalize", K::OnOff, 0, 1, 0, 1, "Normalize ZIV/PAM"), 25, P::Source, "Normalize",
        102, 59);

  // Audio input.
  Place(b.Add(At(osc::kAudioInIndex), "AudioIn Index", K::Number, 0, 32, 0, 0), 25, P::AudioIn, "Input", 4, 140);
  Place(b.Add(At(osc::kAudioInMode), "AudioIn Mode", K::Number, 0, 32, 0, 0), 25, P::AudioIn, "Mode", 4, 226);
  Place(b.Add(At(osc::kAudioInChannel), "AudioIn Channel", K::Number, 0, 16, 0, 0), 25, P::AudioIn, "Channel", 4, 322);
  // The knobs of this page stand 64 apart from left 30 and use style 2; the pitch shifter's coarse
  // and fine knobs repeat the same positions and ranges.
  Place(b.Add(At(osc::kAudioInCoarse), "AudioIn Coarse", K::Number, -48, 48, 0, 0), 1, P::AudioIn, "Coarse", 40, 30, 0,
        2);
  Place(b.Add(At(osc::kAudioInFine), "AudioIn Fine", K::Thousandths, -1000, 1000, 0, 0), 1, P::AudioIn, "Fine", 40, 94,
        0, 2);
  Place(b.Add(At(osc::kAudioInFrqTrack), "AudioIn FrqTrack", K::Thousandths, -2000, 2000, 1000, 0), 1, P::AudioIn,
        "FrqTrack", 40, 158, 0, 2);
  Place(b.Add(At(osc::kAudioInShiftFrq), "AudioIn ShiftFrq", K::Thousandths, 0, 1000, 400, 0), 1, P::AudioIn,
        "ShiftSpd", 40, 222, 0, 2);

  // Sampler bank.
  Place(b.Add(At(osc::kBank), " Bank", K::Number, 0, 128, 0, 1), 25, P::SamplerbankSource, "Sampler Bank", 42, 100, 34,
        1);
  Place(b.Add(At(osc::kPatch), " Patch", K::SamplerProgram, 0, 127, 0, 1, "Patch if samplerbank loaded."), 25,
        P::SamplerbankSource, "Sampler Patch", 22, 100, 34, 1);
  Place(b.Add(At(osc::kUsePatchEnv), " Use Patch Env", K::OnOff, 0, 1, 0, 1,
              "Specifies to use envelopes of instrument in sampler."),
        25, P::SamplerbankSource, "Use Patch Env", 22, 330);
  Place(
      b.Add(At(osc::kQuality), " Quality", K::Interpolation, 0, 16, 0, 1, "Quality of wave, only if source is patch."),
      25, P::SamplerbankSource, "Quality", 22, 208);
  Place(b.Add(At(osc::kSamplerChannel), " SamplerChannel", K::Number, 0, 32, 0, 1, "Sampler channel mode"), 25,
        P::SamplerbankSource, "Channel", 22, 434);

  // Variable wavetable.
  const TOscPage vw = P::VariableWavetable;
  Place(b.Add(At(osc::kZivSpeed), " ZIV Speed", K::Thousandths, 0, 1000, 0, 1), 1, vw, "Speed", 44, 25, 0, 1);
  Place(b.Add(At(osc::kZivSpeedFine), " ZIV Speed Fine", K::Thousandths, -2000, 2000, 1000, 1), 1, vw, "SpdFine", 44,
        73, 0, 1);
  Place(b.Add(At(osc::kZivReadSpeed), " ZIV Read Speed", K::Thousandths, 0, 1000, 0, 1), 1, vw, "ReadSpeed", 44, 129, 0,
        1);
  Place(b.Add(At(osc::kZivReadSpeedFine), " ZIV Read Speed Fine", K::Thousandths, -2000, 2000, 700, 1), 1, vw,
        "ReadFine", 44, 183, 0, 1);
  Place(b.Add(At(osc::kZivWaveLen), " ZIV Wave Len", K::Number, 0, 2048, 100, 1), 1, vw, "WaveLen", 44, 239, 0, 1);
  // Stored in hundredths: the upper limit 12700 stands for 127.00 and the default 2400 for 24.00.
  Place(b.Add(At(osc::kZivPitch), " ZIV Pitch", K::Hundredths, 0, 12700, 2400, 1), 1, vw, "Tune", 44, 305, 0, 1);
  Place(b.Add(At(osc::kZivPitchFine), " ZIV PitchFine", K::Thousandths, -2000, 2000, 0, 1), 1, vw, "Fine", 44, 353, 0,
        1);
  Place(b.Add(At(osc::kZivInterp), " ZIV Interp", K::Number, 0, 16, 0, 1), 25, vw, "ZIV Interp", 4, 230);
  // Four pairs 120 apart, from left 70 to 430; no amtTop is given, so their amounts fall at 126.
  AddTrackPair(b, At(osc::kZivSpeedSrc), "ZIVSpeedTrackSrc", "ZIVSpeedTrackAmt", 0, vw, "SpeedTrk", 110, 70);
  AddTrackPair(b, At(osc::kZivReadSrc), "ZIVReadSpeedTrackSrc", "ZIVReadSpeedTrackAmt", 0, vw, "ReadTrk", 110, 190);
  AddTrackPair(b, At(osc::kZivLenSrc), "ZIVWaveLenTrackSrc", "ZIVWaveLenTrackAmt", 0, vw, "LenTrk", 110, 310);
  AddTrackPair(b, At(osc::kZivPitchSrc), "ZIVPitchTrackSrc", "ZIVPitchTrackAmt", 0, vw, "PitchTrk", 110, 430);

  // Dynamic wave generator.
  const TOscPage dz = P::DynamicZiv;
  Place(b.Add(At(osc::kDynPW), "DynVWSPW", K::Thousandths, 0, 1000, 500, 1), 1, dz, "PW", 42, 20, 0, 1);
  Place(b.Add(At(osc::kDynCurve), "DynZIVCurve", K::Thousandths, 0, 1000, 500, 1), 1, dz, "Curve", 42, 70, 0, 1);
  Place(b.Add(At(osc::kDynSkew), "DynZIVSkew", K::Thousandths, 0, 1000, 500, 1), 1, dz, "Skew", 42, 120, 0, 1);
  Place(b.Add(At(osc::kDynPhase), "DynZIVPhase", K::Thousandths, 0, 1000, 0, 1), 1, dz, "Phase", 42, 170, 0, 1);
  Place(b.Add(At(osc::kDynSpeed), "DynZIVSpeed", K::Thousandths, -1000, 1000, 0, 1), 1, dz, "Speed", 42, 220, 0, 1);
  Place(b.Add(At(osc::kDynFine), "DynZIVFine", K::Thousandths, -1000, 1000, 0, 1), 1, dz, "Fine", 42, 270, 0, 1);
  Place(b.Add(At(osc::kDynLen), "DynZIVLen", K::Number, 0, 512, 64, 1), 1, dz, "Len", 42, 320, 0, 1);
  // The list follows the index order of the track pairs, which is not the order of the knobs
  // above: there phase comes fourth, here it is last. Moving a word would attach its name to
  // another pair's index. Speed, k = 3, starts at offset 6 and stands at top 20 + 96 = 116.
  static constexpr std::array<const char*, 6> kDynWhat{"PW", "Curve", "Skew", "Speed", "Len", "Phase"};
  for (int32_t k = 0; k < 6; ++k) {
    const std::string what = kDynWhat[static_cast<size_t>(k)];
    AddTrackPair(b, At(osc::kDynPWSrc) + 2 * k, "Dyn" + what + " TrkSrc", "Dyn" + what + " TrkAmt", 0, dz,
                 what + " Trk", 20 + 32 * k, 450);
  }

  // Harmonics settings and modulators.
  Place(b.Add(At(osc::kHarmonicsMode), " Harmonics Mode", K::Number, 0, 16, 0, 1, "Harmonics on/off switch"), 25,
        P::Source, "Harmonics", 32, 59);
  const TOscPage hs = P::HarmonicsSettings;
  Place(
      b.Add(At(osc::kHarmonicsUseLen), " Harmonics UseLen", K::Number, 0, 128, 32, 1, "Number of harmonics to process"),
      23, hs, "Num Harmonics", 22, 100);
  Place(
      b.Add(At(osc::kHarmonicsWaveLen), " Harmonics WaveLen", K::Number, 0, 1024, 128, 1, "Length of harmonics table"),
      23, hs, "Wavetable Len", 22, 228);
  Place(b.Add(At(osc::kHarmonicsAmpLog), " Harmonics AmpLog", K::Number, 0, 8, 1, 1,
              "Amp log, or curve of amplitude. Smaller values get smaller."),
        25, hs, "Amp Log", 22, 332);
  Place(b.Add(At(osc::kHarmonicsTrackMode), " Harmonics TrackMode", K::Number, 0, 16, 0, 1, "Track type"), 25, hs,
        "Track Mode", 22, 456);
  Place(b.Add(At(osc::kHarmonicsNormalize), " Harmonics Normalize", K::Number, 0, 16, 0, 1, "Normalize harmonics wave"),
        25, hs, "Normalize", 7, 456);
  // Sixteen groups fill two rows of eight columns: group 10 starts osc::kHarmonicModFields * 9
  // past the first and stands at top 117, left 50 + 54 = 104.
  for (int32_t k = 1; k <= 16; ++k) {
    const int32_t l = At(osc::kHarmonicMod1) + osc::kHarmonicModFields * (k - 1);
    const int32_t top = k <= 8 ? 32 : 117;
    const int32_t left = 50 + 54 * ((k - 1) % 8);
    // Labels sit only at the start of each row, for groups 1 and 9, to leave the narrow columns
    // free; the other groups show just their number.
    const bool captioned = k == 1 || k == 9;
    const std::string n = " HarmonicsMod" + std::to_string(k);
    const TOscPage hm = P::HarmonicsModulators;
    Place(b.Add(l, n + "Base", K::Number, -1, 127, -1, 1, "Base of harmonics modulator range"), 23, hm,
          std::to_string(k), top, left, 0, 0);
    Place(b.Add(l + 1, n + "Range", K::Number, 0, 127, 0, 1, "Range of harmonics modulator range"), 23, hm,
          captioned ? "Range" : "", top + 14, left);
    Place(b.Add(l + 2, n + "Amp", K::FaderGain, -1502, 1502, 1000, 1, "Amp for harmonics range"), 23, hm,
          captioned ? "Amp" : "", top + 28, left);
    // Source and amount are written out instead of going through AddTrackPair because they need a
    // step of 14 instead of 16 and their own captions.
    Place(b.Add(l + 3, n + "TrackSrc", K::TrackSource, 0, 2048, 0, 1, "Track Src for range"), 25, hm,
          captioned ? "Trk" : "", top + 42, left);
    Place(b.Add(l + 4, n + "TrackAmt", K::FaderGain, -1502, 1502, 1000, 1, "Track amount for range"), 23, hm,
          captioned ? "Trk+" : "", top + 56, left);
  }

  // Image source.
  const TOscPage im = P::ImageZiv;
  Place(b.Add(At(osc::kImgMode), " ImgMode", K::Number, 0, 32, 0, 0), 25, im, "Mode", 4, 246);
  Place(b.Add(At(osc::kImgIndex), " ImgIndex", K::Number, 0, 32, 0, 0), 25, im, "Image Index", 4, 154);
  // The knobs of this page stand 46 apart from left 10 to 378. The wave length is added first but
  // takes the last place on screen.
  Place(b.Add(At(osc::kImgWaveLen), " ImgWaveLen", K::Number, 0, 4096, 256, 0), 1, im, "WaveLen", 42, 378, 0, 1);
  Place(b.Add(At(osc::kImgSpeedCoarse), " ImgSpeedCoarse", K::Number, -2048, 2048, 0, 0), 1, im, "Speed", 42, 10, 0, 1);
  Place(b.Add(At(osc::kImgSpeedFine), " ImgSpeedFine", K::Thousandths, -2000, 2000, 1000, 0), 1, im, "SpdFine", 42, 56,
        0, 1);
  Place(b.Add(At(osc::kImgReadSpeedCoarse), " ImgReadSpeedCoarse", K::Number, -2048, 2048, 0, 0), 1, im, "ReadCrs", 42,
        102, 0, 1);
  Place(b.Add(At(osc::kImgReadSpeedFine), " ImgReadSpeedFine", K::Thousandths, -2000, 2000, 1000, 0), 1, im, "ReadFine",
        42, 148, 0, 1);
  Place(b.Add(At(osc::kImgPos), " ImgPos", K::Thousandths, 0, 1000, 0, 0), 1, im, "Pos", 42, 194, 0, 1);
  Place(b.Add(At(osc::kImgRed), " ImgRed", K::Thousandths, -2000, 2000, 1000, 0), 1, im, "Red", 42, 240, 0, 1);
  Place(b.Add(At(osc::kImgGreen), " ImgGreen", K::Thousandths, -2000, 2000, 1000, 0), 1, im, "Green", 42, 286, 0, 1);
  Place(b.Add(At(osc::kImgBlue), " ImgBlue", K::Thousandths, -2000, 2000, 1000, 0), 1, im, "Blue", 42, 332, 0, 1);
  Place(b.Add(At(osc::kImgFunc), " ImgFunc", K::Number, 0, 64, 0, 0), 25, im, "Func", 4, 338);
  AddTrackPair(b, At(osc::kImgSpeedSrc), "ImgSpeedTrackSrc", "ImgSpeedTrackAmt", 0, im, "SpeedTrk", 110, 75);
  AddTrackPair(b, At(osc::kImgReadSrc), "ImgReadTrackSrc", "ImgReadTrackAmt", 0, im, "ReadTrk", 110, 195);
  AddTrackPair(b, At(osc::kImgLenSrc), "ImgWaveLenTrackSrc", "ImgWaveLenTrackAmt", 0, im, "LenTrk", 110, 315);

  // PAM settings and modulators.
  const TOscPage pam = P::Pam;
  // The loop further down declares eight peaks whatever this count says, so the parameter
  // numbering does not depend on it; 8 is the limit because no more peaks are stored.
  Place(b.Add(At(osc::kPamPeakCount), " PAM PeakCount.", K::Number, 2, 8, 4, 1,
              "Number of peaks for PAM synthesis. Each peak controlled by it's own oscillator as in the table."),
        25, pam, "Peaks", 180, 46);
  Place(b.Add(At(osc::kPamUpdMode), " PAM UpdMode", K::Number, 0, 64, 0, 1,
              "Update mode - changes when the table is calculated. Either every osc cycle or every ms."),
        25, P::Source, "Update", 140, 59);
  Place(b.Add(At(osc::kPamUpdateFreq), " PAM Update frequency", K::Number, 0, 128, 1, 1,
              "Update frequency - changes how often the table is calculated. If mode is Phase Reset then PAM "
              "update happens every X cycles, else every X ms."),
        23, P::Source, "Update Frq", 154, 59);
  Place(b.Add(At(osc::kPamFunc), "PAM Func", K::Number, 0, 32, 0, 1, "Specifies how to process the PAM table"), 25, pam,
        "Func", 180, 128);
  Place(b.Add(At(osc::kPamEnvFunc), "PAM Env Func", K::Number, 0, 32, 0, 1, "Specifies how to apply the PAM envelope"),
        25, pam, "Env", 180, 206);
  // Each modulator has five indexes in the order mode, frequency, amplitude, phase, wave. On
  // screen the wave stands second, at left 144 between the mode at 64 and the frequency at 224, so
  // offsets must not be read off the layout. Lines lie 13 apart: 140, 153, 166.
  for (int32_t m = 1; m <= 3; ++m) {
    const int32_t l = At(osc::kPamMod1) + osc::kPamModFields * (m - 1);
    const int32_t top = 140 + 13 * (m - 1);
    const std::string n = std::to_string(m);
    Place(b.Add(l, "PAM Mod" + n + " Mode", K::Number, 0, 64, 0, 1, "Mode of PAM modulator " + n), 25, pam, "M" + n,
          top, 64);
    Place(b.Add(l + 1, " PAM Mod" + n + " Frq", K::FaderGain, 0, 1000, 0, 1, "Frq of PAM modulator " + n), 23, pam,
          "Frq", top, 224);
    Place(b.Add(l + 2, " PAM Mod" + n + " Amp", K::FaderGain, -1502, 1502, 1000, 1, "Amp of PAM modulator " + n), 23,
          pam, "Amp", top, 304);
    Place(b.Add(l + 3, " PAM Mod" + n + " Phase", K::Normalised, 0, 1000, 0, 1, "Phase of PAM modulator " + n), 23, pam,
          "Phase", top, 389);
    Place(b.Add(l + 4, " PAM Mod" + n + " Wave", K::Number, 0, 64, 0, 1, "Wave of PAM modulator " + n), 25, pam, "Wav",
          top, 144);
  }
  Place(b.Add(At(osc::kPamDcAdjust), " PAM DCAdjust", K::Bipolar, -2000, 2000, 0, 1, "Adjusts DC of entire wave"), 23,
        P::Source, "DC Adjust", 46, 59);
  Place(b.Add(At(osc::kPamForceLen256), "ForceLen 256", K::Number, 0, 32, 0, 1,
              "Forces length of waves to 256 samples for faster processing."),
        25, P::Source, "Len", 116, 59);
  Place(b.Add(At(osc::kPamFrqCoarse), " PAM FrqCoarse", K::Thousandths, -1000, 1000, 0, 1,
              "Adjusts frq of PAM modulators"),
        23, pam, "Frq*", 180, 393);
  Place(b.Add(At(osc::kPamFrqFine), " PAM FrqFine", K::Thousandths, -1000, 1000, 0, 1, "Fine adjust of PAM frq"), 23,
        pam, "Fine*", 180, 473);
  // Like the other reserved rows it is not placed and only holds its index.
  b.Add(At(osc::kPamReserved3), "Reserved3", K::Number, 0, 1000, 0, 1, "Reserved, do not use");

  // Eight peaks, stored as nine runs of eight.
  struct TPeakPart {
    const char* Suffix;
    TParamKind Kind;
    int32_t Min, Max, Default;
    uint8_t Rnd;
    const char* Caption;
    int32_t Top;
  };
  // The position in this array is the storage order: part k starts 8 * k after osc::kPamPeakFrq1.
  // Len comes last in storage but stands at top 84, between DC+ at 71 and Mod1 at 97, so sorting
  // the entries by Top would move parameters.
  static constexpr std::array<TPeakPart, 8> kPeakParts{{
      {" Frq", K::Normalised, -1280, 1270, -200, 0, "Frq", 32},
      {" Amp", K::FaderGain, -1502, 1502, 1000, 1, "Amp", 45},
      {" Phase", K::Normalised, 0, 1000, 0, 0, "Phase", 58},
      {" YOffset", K::Bipolar, -1000, 1000, 0, 0, "DC+", 71},
      {" Mod1", K::Bipolar, -1000, 1000, 0, 0, "Mod1", 97},
      {" Mod2", K::Bipolar, -1000, 1000, 0, 0, "Mod2", 110},
      {" Mod3", K::Bipolar, -1000, 1000, 0, 0, "Mod3", 123},
      {" Len", K::Number, 0, 256, 4, 0, "Len", 84},
  }};
  // Each peak is a column 61 wide: peak 3 starts at left 38 + 122 = 160 and its wave list at 153.
  // The wave has a run of its own and another control kind, so it stays out of kPeakParts.
  for (int32_t p = 1; p <= 8; ++p) {
    const std::string n = "PAM" + std::to_string(p);
    const int32_t left = 38 + 61 * (p - 1);
    Place(b.Add(At(osc::kPamPeakWave1) + p - 1, n + " Wave", K::Waveform, 0, 255, 6, 1), 25, pam, std::to_string(p), 16,
          left - 7, 0, 1);
    for (size_t k = 0; k < kPeakParts.size(); ++k) {
      const TPeakPart& part = kPeakParts[k];
      // The eight peaks of one part lie side by side: Len of peak 3 is 8 * 7 + 2 = 58 past
      // osc::kPamPeakFrq1. Only the first column carries the captions.
      Place(b.Add(At(osc::kPamPeakFrq1) + 8 * static_cast<int32_t>(k) + p - 1, n + part.Suffix, part.Kind, part.Min,
                  part.Max, part.Default, part.Rnd),
            23, pam, p == 1 ? part.Caption : "", part.Top, left);
    }
  }
}

// The effect stages: order, functions, pitch shifter, ring modulation with
// convolution and vocoder, four filters, source filter, FFT filter and
// distortion.
void AddEffectRows(TRowBuilder& b) {
  struct TOrder {
    const char* Suffix;
    const char* Text;
    const char* Caption;
  };
  // The position sets both index and default: RM gets 0, Formant 1 and Func2 11, so a new
  // oscillator has its stages in the listed order. Reordering the entries would hand their indexes
  // and defaults to other stages.
  static constexpr std::array<TOrder, 12> kOrders{{
      {" RMOrder", "Order of RM process in osc fx", "RM Order"},
      {" Formant Order", "Order of formant process in osc fx", "Formant Order"},
      {" Pipe Order", "Order of Pipe process in osc fx", "Pipe Order"},
      {" Flt1 Order", "Order of filter1 process in osc fx", "Flt1 Order"},
      {" Flt2 Order", "Order of filter2 process in osc fx", "Flt2 Order"},
      {" Flt3 Order", "Order of filter3 process in osc fx", "Flt3 Order"},
      {" Flt4 Order", "Order of filter4 process in osc fx", "Flt4 Order"},
      {" FFTFlt Order", "FFTFlt order", "FFT Order"},
      {" Dist Order", "Order of distortion process in osc fx", "Dist Order"},
      {" PitchShift Order", "PitchShift order", "Shift Order"},
      {" Func1 Order", "Func1 order", "Func1 Order"},
      {" Func2 Order", "Func2 order", "Func2 Order"},
  }};
  for (int32_t k = 0; k < 12; ++k) {
    const TOrder& o = kOrders[static_cast<size_t>(k)];
    // Below the diatonic-tune control, a step of 13.
    Place(b.Add(At(osc::kOrder1) + k, o.Suffix, K::Number, 0, 16, k, 1, o.Text), 25, P::Misc, o.Caption,
          4 + 53 + 13 * k, 130);
  }
  // Name and text are equal but for the leading space, which separates "Osc1" from the word once
  // NumberedDescription adds the prefix: "Osc1 Func1".
  for (int32_t k = 0; k < 2; ++k) {
    const std::string n = "Func" + std::to_string(k + 1);
    TOscRow& r = b.Add(At(osc::kFunc1) + k, n, K::Number, 0, 128, 0, 0, " " + n);
    r.NumberedDescription = true;
    Place(r, 25, P::Misc, n, 162 + 14 * k, 550);
  }

  // Pitch shifter.
  Place(b.Add(At(osc::kPitchShiftMode), "PitchShift Mode", K::Number, 0, 16, 0, 0), 25, P::PitchShift,
        "Pitch Shift Mode", 4, 156);
  Place(b.Add(At(osc::kPitchShiftCoarse), "PitchShift Coarse", K::Number, -48, 48, 0, 0), 1, P::PitchShift, "Coarse",
        40, 30, 0, 2);
  Place(b.Add(At(osc::kPitchShiftFine), "PitchShift Fine", K::Thousandths, -1000, 1000, 0, 0), 1, P::PitchShift, "Fine",
        40, 94, 0, 2);
  Place(b.Add(At(osc::kPitchShiftFreq), "PitchShift ShiftFrq", K::Thousandths, 0, 1000, 400, 0), 1, P::PitchShift,
        "ShiftSpd", 40, 158, 0, 2);

  // Ring modulation, convolution and vocoder.
  Place(b.Add(At(osc::kRmMode), "RM Mode", K::Number, 0, 32, 0, 0), 25, P::RmAm, "RM Mode", 4, 146);
  Place(b.Add(At(osc::kRmFunc), "RM Func", K::Number, 0, 32, 0, 0), 25, P::RmAm, "RM/AM Func", 4, 266);
  Place(b.Add(At(osc::kRmConvMode), "RM ConvMode", K::Number, 0, 32, 0, 0), 25, P::Convolve, "Convolve Mode", 20, 100);
  Place(b.Add(At(osc::kConvInLen), "RM ConvInLen", K::Thousandths, 0, 1000, 50, 0), 23, P::Convolve, "Input Length", 20,
        250);
  Place(b.Add(At(osc::kConvIRLen), "RM ConvIRLen", K::Thousandths, 0, 1000, 50, 0), 23, P::Convolve,
        "Impulse Response Length", 38, 150);
  Place(b.Add(At(osc::kVocodeMode), "RMVocode Mode", K::Number, 0, 32, 0, 0), 25, P::Vocode, "Vocode Mode", 35, 400);
  Place(b.Add(At(osc::kVocodeModSmooth), "RMVocodeModSmooth", K::Thousandths, 0, 1000, 980, 0), 1, P::RmAm, "Smooth",
        35, 33, 0, 1);
  Place(b.Add(At(osc::kVocodeModBoost), "RMVocodeModBoost", K::Thousandths, 0, 1000, 10, 0), 1, P::Vocode, "ModBoost",
        17, 73, 0, 1);
  Place(b.Add(At(osc::kVocodeCarrBoost), "RMVocodeCarrBoost", K::Thousandths, 0, 1000, 10, 0), 1, P::Vocode,
        "Carrier Boost", 17, 163, 0, 1);
  Place(b.Add(At(osc::kVocodeAmp), "VocodeAmp", K::FaderGain, -1502, 1502, 1000, 0), 1, P::Vocode, "Vocode Amp", 17,
        253, 0, 1);
  Place(b.Add(At(osc::kVocodeBands), "VocodeNumBands", K::Number, 1, 32, 4, 0), 25, P::Vocode, "Vocode bands", 35, 525);
  // Amplitude and frequency alternate, two indexes per band: band 3 uses offsets 4 and 5, and its
  // knob stands at left 33 + 102 = 135.
  for (int32_t k = 1; k <= 12; ++k) {
    // Every band bears band 1's names.
    Place(b.Add(At(osc::kVocodeBand1) + 2 * (k - 1), "VocodeBand1Amp", K::FaderGain, -1502, 1502, 1000, 0), 1,
          P::Vocode, std::to_string(k), 88, 33 + 51 * (k - 1), 0, 1);
    // The default frequencies rise by 74 so that the bands spread over the range: 30 for band 1,
    // 104 for band 2, 844 for band 12.
    Place(
        b.Add(At(osc::kVocodeBand1) + 1 + 2 * (k - 1), "VocodeBand1Frq", K::Thousandths, 0, 1000, 30 + 74 * (k - 1), 0),
        23, P::Vocode, k == 1 ? "Frq" : "", 136, 25 + 51 * (k - 1));
  }

  // Filters 1-4 and the source filter.
  static constexpr std::array<TOscPage, 4> kFltPages{P::Flt1, P::Flt2, P::Flt3, P::Flt4};
  // The groups follow each other in steps of osc::kFilterFields, so filter 3 starts two steps
  // after filter 1. A fresh TFilterGroup per pass keeps settings from leaking from one filter to
  // the next.
  for (int32_t j = 1; j <= 4; ++j) {
    TFilterGroup f;
    f.First = At(osc::kFilter1) + osc::kFilterFields * (j - 1);
    f.Prefix = "Flt" + std::to_string(j);
    f.Page = kFltPages[static_cast<size_t>(j - 1)];
    AddFilterGroup(b, f);
  }
  // Has the same nine rows as a numbered filter, but the switch and type list stand 40 further
  // right, and Q and bandwidth go without description.
  TFilterGroup src;
  src.First = At(osc::kSourceFilter);
  src.Prefix = "SourceFlt";
  src.Page = P::SourceFilter;
  src.Described = false;
  src.OnLeft = 110;
  src.TypeLeft = 192;
  AddFilterGroup(b, src);

  // FFT filter.
  const TOscPage fft = P::FftFilter;
  // The rows of this page pass rnd 1, so they are randomisable; the rows of the other filters pass
  // 0 and are left out.
  Place(b.Add(At(osc::kFftEnabled), " FFT Filter Enabled", K::OnOff, 0, 1, 0, 1), 25, fft, "Enabled", 4, 120);
  Place(b.Add(At(osc::kFftMode), " FFT Filter Mode", K::FilterShape, 0, 32, 0, 1), 25, fft, "Mode", 4, 220);
  Place(b.Add(At(osc::kFftFrameSize), " FFT Filter Size", K::FftBlockSize, 4, 16, 8, 1), 25, fft, "Size", 22, 40);
  Place(b.Add(At(osc::kFftOverlap), " FFT Window Amt", K::Thousandths, 0, 1000, 500, 1), 23, fft, "Window", 22, 140);
  Place(b.Add(At(osc::kFftPosition), " FFT Cutoff", K::Thousandths, 0, 1000, 100, 1), 1, fft, "Cutoff", 62, 20, 0, 1);
  Place(b.Add(At(osc::kFftPositionOffset), " FFT Fine", K::Thousandths, -1000, 1000, 0, 1), 1, fft, "C-Fine", 62, 70, 0,
        1);
  Place(b.Add(At(osc::kFftWidth), " FFT Bandwidth", K::Thousandths, 0, 1000, 100, 1), 1, fft, "Bandwidth", 62, 120, 0,
        1);
  Place(b.Add(At(osc::kFftWidthFine), " FFT Bandwidth Fine", K::Thousandths, -1000, 1000, 0, 1), 1, fft, "BW-Fine", 62,
        170, 0, 1);
  // 307 and 308 share one name; 308 is the range.
  Place(b.Add(At(osc::kFftLowEdge), " FFT Base", K::Thousandths, 0, 1000, 0, 1), 1, fft, "Base", 62, 220, 0, 1);
  Place(b.Add(At(osc::kFftHighEdge), " FFT Base", K::Thousandths, 0, 1000, 1000, 1), 1, fft, "Range", 62, 270, 0, 1);
  // The five bands take the indexes right after osc::kFftHighEdge, hence + k with k from 1. Their
  // knobs stand 50 apart, so band 5 is at left 220.
  for (int32_t k = 1; k <= 5; ++k)
    Place(b.Add(At(osc::kFftHighEdge) + k, " FFT Band" + std::to_string(k), K::FaderGain, -1502, 1502, 1000, 1), 1, fft,
          "EQ" + std::to_string(k), 122, 20 + 50 * (k - 1), 0, 1);
  // Written out instead of using AddTrackPair because source and amount stand side by side, at 80
  // and 226 on one line, and carry no description.
  Place(b.Add(At(osc::kFftCutoffSrc), "FFT Cutoff Track Src", K::TrackSource, 0, 2048, 0, 1), 25, fft, "Cutoff Trk",
        172, 80, 34, 1);
  Place(b.Add(At(osc::kFftCutoffAmt), "FFT Cutoff Track Amt", K::FaderGain, -1502, 1502, 1000, 1), 23, fft,
        "Cutoff Trk+", 172, 226, 34, 1);
  Place(b.Add(At(osc::kFftBandwidthSrc), "FFT Bandwidth Track Src", K::TrackSource, 0, 2048, 0, 1), 25, fft,
        "Bandwidth Trk", 188, 80, 34, 1);
  Place(b.Add(At(osc::kFftBandwidthAmt), "FFT Bandwidth Track Amt", K::FaderGain, -1502, 1502, 1000, 1), 23, fft,
        "Bandwidth Trk+", 188, 226, 34, 1);
  Place(b.Add(At(osc::kFftDepth), " FFT Smooth", K::Thousandths, -1000, 1000, 0, 1), 23, fft, "Smooth", 22, 240);

  // Distortion.
  const TOscPage dist = P::Distortion;
  Place(b.Add(At(osc::kDistMode), "Dist mode", K::OnOff, 0, 1, 0, 0, "On/off for osc distortion."), 25, dist, "Enabled",
        5, 128);
  Place(b.Add(At(osc::kDistType), "Dist type", K::Number, 0, 64, 0, 0, "Distortion type."), 25, dist, "Type", 5, 210);
  Place(b.Add(At(osc::kDistGain), "Dist gain", K::Thousandths, 0, 2000, 200, 0, "Distortion gain"), 1, dist, "Gain", 45,
        28, 0, 1);
  Place(b.Add(At(osc::kDistGainFine), "Dist gain fine", K::Thousandths, -1000, 1000, 0, 0, "Distortion gain fine"), 1,
        dist, "Gain Fine", 45, 80, 0, 1);
  Place(b.Add(At(osc::kDistInpVol), "Dist InpVol", K::Thousandths, -1000, 1000, 700, 0, "Distortion input volume"), 1,
        dist, "InpVol", 45, 132, 0, 1);
  // Shares the kind and upper limit of the gain rows but not their negative half: a threshold
  // below 0 is not offered.
  Place(b.Add(At(osc::kDistClip), " Dist Clip", K::FaderGain, 0, 1502, 1000, 0, "Dist clip threshold"), 1, dist, "Clip",
        45, 184, 0, 1);
  Place(b.Add(At(osc::kDistClipCenter), " Dist Clip Center", K::Thousandths, -1000, 1000, 0, 0, "Dist Clip Center"), 1,
        dist, "Center", 45, 236, 0, 1);
  Place(b.Add(At(osc::kDistClipSmooth), " Dist Clip Smooth", K::Thousandths, 0, 1000, 500, 0, "Dist Clip Smooth"), 1,
        dist, "Smooth", 45, 288, 0, 1);
  Place(b.Add(At(osc::kDistClipMode), "Dist Clip Mode", K::Number, 0, 16, 1, 0, "Distortion clip"), 25, dist, "Clip?",
        5, 292);
  Place(b.Add(At(osc::kDistDryWet), "Dist Dry Wet", K::Thousandths, 0, 1000, 500, 0, "Dry Wet"), 1, dist, "Dry/Wet", 45,
        340, 0, 1);
  // Tops are 26, 58 and 90, each with its amount 16 lower; indexes go up by two per pair, so the
  // third pair starts at offset 4.
  for (int32_t k = 1; k <= 3; ++k) {
    const std::string n = std::to_string(k);
    AddTrackPair(b, At(osc::kDistTrack1Src) + 2 * (k - 1), "Dist Track" + n + "Src", "Dist Track" + n + "Amt", 0, dist,
                 "Trk" + n, 26 + 32 * (k - 1), 415);
  }
}

// Formants, the string waveguide and the pipe model.
void AddModelRows(TRowBuilder& b) {
  const TOscPage fm = P::Formant;
  Place(b.Add(At(osc::kFormantsOn), "Formants On", K::OnOff, 0, 1, 0, 1, "Formants on/off switch"), 25, fm,
        "Formants On", 4, 85);
  Place(b.Add(At(osc::kFormantCombine), "Formant Combine", K::MulAddSub, 0, 32, 0, 1,
              "Specifies how to combine formants output"),
        25, fm, "Combine", 4, 187);
  Place(b.Add(At(osc::kFormantPitchOption), "Formant Pitch Option", K::FreqOrKey, 0, 16, 0, 1,
              "Specifies to track MIDI key or OSC frequency"),
        25, fm, "Pitch", 4, 365);
  Place(b.Add(At(osc::kFormantBase), "Formant Base Frq", K::Normalised, 0, 1000, 500, 1,
              "Specifies base freq of formants"),
        1, fm, "Base", 42, 59, 0, 1);
  Place(b.Add(At(osc::kFormantRange), "Formant Range", K::Number, 0, 8192, 800, 1, "Range of base formant freq."), 1,
        fm, "Range", 42, 14, 0, 1);
  Place(b.Add(At(osc::kFormantPitch), "Formant Pitch", K::Normalised, 0, 1000, 500, 1,
              "Specifies amount of voice frequency vs. base freq"),
        1, fm, "Pitch%", 42, 104, 0, 1);
  Place(b.Add(At(osc::kFormantFunc), "Formant Func", K::AbsF1F2, 0, 64, 0, 1, "Specifies formant function"), 25, fm,
        "Func", 4, 273);
  // Each formant has tune, fine, phase and wave at offsets 0 to 3. The shifts differ because the
  // knobs share one row in steps of 45: Frq1 149, Fine1 194, Frq2 239, Fine2 284, then Phase1 329
  // and Phase2 374. The wave lists stand on another line, 92 apart.
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t l = At(osc::kFormant1Tune) + osc::kFormantFields * k;
    const std::string n = std::to_string(k + 1);
    Place(b.Add(l, "Formant" + n + " Tune", K::Normalised, 500, 8000, 1000, 1, "Specifies formant tuning"), 1, fm,
          "Frq" + n, 42, 149 + 90 * k, 0, 1);
    Place(b.Add(l + 1, "Formant" + n + " Fine", K::Thousandths, -1000, 1000, 0, 1, "Formant fine tune"), 1, fm,
          "Fine" + n, 42, 194 + 90 * k, 0, 1);
    // The second formant's phase bears the first one's name, as stored
    // programs and lists know it.
    Place(b.Add(l + 2, "Formant1 Phase", K::Normalised, 0, 1000, 0, 1, "Specifies formant phase"), 1, fm, "Phase" + n,
          42, 329 + 45 * k, 0, 1);
    Place(b.Add(l + 3, "Formant" + n + " Wave", K::Normalised, 0, 64, 1, 1, "Specifies wave source"), 25, fm,
          "Wave" + n, 4, 457 + 92 * k);
  }
  for (int32_t f = 1; f <= 2; ++f)
    for (int32_t k = 1; k <= 2; ++k) {
      const std::string what = "Formant" + std::to_string(f) + " Track" + std::to_string(k);
      const int32_t top = (f == 1 ? 28 : 103) + 34 * (k - 1);
      // Formant 2, track 1 gets offset 4, its source at top 103 and its amount at 120. The
      // amount's top is passed explicitly because here it stands 17 lower, not the default 16.
      AddTrackPair(b, At(osc::kFormantTrack1) + 4 * (f - 1) + 2 * (k - 1), what + "Src", what + "Amt", 0, fm, what, top,
                   534, top + 17);
    }

  // String waveguide.
  const TOscPage st = P::String;
  Place(b.Add(At(osc::kWgEnabled), " WG Enabled", K::YesNo, 0, 1, 0, 0, "On/Off switch for waveguide."), 25, st, "On",
        4, 84);
  Place(b.Add(At(osc::kStringLength), " String Length", K::Number, 4, 1500, 256, 0, "Changes tone of string"), 1, st,
        "Len", 58, 61, 0, 1);
  Place(b.Add(At(osc::kDamp), " Damp", K::Thousandths, 0, 1000, 1000, 1, "Damping amount"), 1, st, "Damp", 58, 18, 0,
        1);
  Place(b.Add(At(osc::kWgSpeedCrs), " WG Speed Crs", K::Number, 0, 32, 1, 0, "String Speed"), 1, st, "Spd Crs", 58, 273,
        0, 1);
  Place(b.Add(At(osc::kWgSpeedFine), " WG Speed Fine", K::Thousandths, 0, 1000, 0, 0, "String Speed"), 1, st,
        "Spd Fine", 58, 316, 0, 1);
  Place(b.Add(At(osc::kWgFrq), " WG Frq", K::Normalised, 0, 1000, 575, 0,
              "Frequency exciter is set to before excitation"),
        23, st, "Pluck Frequency", 24, 94);
  Place(b.Add(At(osc::kWgPhase), " WG Phase", K::Thousandths, 0, 1000, 120, 0, "Start phase of the excitation"), 23, st,
        "Pluck Phase", 24, 216);
  Place(b.Add(At(osc::kWgPosition), " WG Position", K::Thousandths, 0, 1000, 150, 0,
              "Position where string gets excited"),
        1, st, "Pos", 58, 167, 0, 1);
  Place(b.Add(At(osc::kPreAmp), " PreAmp", K::FaderGain, -1502, 1502, 1000, 0,
              "Force that string gets excited with. Like how hard you hit the string with a plectrum."),
        1, st, "Amp", 58, 210, 0, 1);
  Place(b.Add(At(osc::kUsePos), " UsePos", K::OnOff, 0, 1, 0, 0,
              "Applies the position envelope to the excitation impulse"),
        25, st, "Use InEnv", 4, 289);
  Place(
      b.Add(At(osc::kFeedback), " Feedback", K::Thousandths, -2000, 2000, 0, 0, "Feedback of string back into string"),
      1, st, "Fbk", 58, 124, 0, 1);
  Place(b.Add(At(osc::kWgFbkType), " WG Fbk Type", K::Number, 0, 24, 1, 0, "Feedback type for string waveguide."), 25,
        st, "Fbk?", 24, 298);
  Place(b.Add(At(osc::kWgSustain), " WG Sustain", K::OnOff, 0, 1, 0, 0,
              "If this is off , then the string will not sustain"),
        25, st, "Sustain", 4, 184);
  Place(b.Add(At(osc::kWgClipMode), " WG Clip Mode", K::Number, 0, 24, 0, 0, "String feedback clip mode"), 25, st,
        "ClipMode", 4, 394);
  // The threshold starts at 1, not 0, so the declared range leaves out zero; the pipe's clip has
  // the same lower limit.
  Place(b.Add(At(osc::kWgClip), " WG Clip", K::Thousandths, 1, 8000, 1000, 0, "String clip threshold"), 1, st, "Clip",
        126, 18, 0, 1);
  Place(b.Add(At(osc::kWgClipCenter), " WG Clip Center", K::Thousandths, -1000, 1000, 0, 0, "String Clip Center"), 1,
        st, "Center", 126, 61, 0, 1);
  Place(b.Add(At(osc::kWgClipSmooth), " WG Clip Smooth", K::Thousandths, 0, 1000, 500, 0, "String Clip Smooth"), 1, st,
        "Smooth", 126, 104, 0, 1);
  AddTrackPair(b, At(osc::kStringDampSrc), "String Damp TrkSrc", "String Damp TrkAmt", 0, st, "Damp Trk", 32, 446, 48);
  AddTrackPair(b, At(osc::kStringLenSrc), "String Len TrkSrc", "String Len TrkAmt", 0, st, "Len Trk", 68, 446, 84);
  // Both filters keep the group's usual offsets and start values; page and prefix tell them apart
  // from filters 1 to 4, so "WGFlt1 Cutoff" belongs to the string.
  for (int32_t j = 1; j <= 2; ++j) {
    TFilterGroup f;
    f.First = At(osc::kWgFilter1) + osc::kFilterFields * (j - 1);
    f.Prefix = "WGFlt" + std::to_string(j);
    f.Page = j == 1 ? P::StringFlt1 : P::StringFlt2;
    AddFilterGroup(b, f);
  }

  // Pipe model.
  const TOscPage pp = P::Pipe;
  Place(b.Add(At(osc::kPipeEnabled), " Pipe Enabled", K::YesNo, 0, 1, 0, 0, "On/Off switch for pipe."), 25, pp, "On", 4,
        70);
  Place(b.Add(At(osc::kPipeInputMode), " Pipe Input Mode", K::Number, 0, 24, 0, 0, "Input mode for pipe"), 25, pp,
        "InpMode", 4, 167);
  Place(b.Add(At(osc::kPipeInputAmt), " Pipe Input Amt", K::Thousandths, -2000, 2000, 1000, 0, "Input amount for pipe"),
        23, pp, "InpAmt", 4, 265);
  Place(b.Add(At(osc::kPipeACoarse), " PipeA Coarse", K::Number, -48, 48, 12, 0, "PipeA Coarse"), 1, pp, "A-Crs", 38,
        16, 0, 1);
  Place(b.Add(At(osc::kPipeAFine), " PipeA Fine", K::Bipolar, -1000, 1000, 0, 0, "PipeA Fine"), 1, pp, "A-Fine", 38, 60,
        0, 1);
  Place(
      b.Add(At(osc::kPipeAFrqAdjust), " PipeA FrqAdjust", K::Thousandths, -6000, 6000, 0, 0, "PipeA Frequency Adjust"),
      23, pp, "AdjustA", 4, 461);
  Place(b.Add(At(osc::kPipeBMode), " Pipe B Mode", K::Number, 0, 32, 0, 0, "Mode for pipe part B."), 25, pp, "PipeB", 4,
        363);
  Place(b.Add(At(osc::kPipeBCoarse), " PipeB Coarse", K::Number, -48, 48, 0, 0, "PipeB Coarse"), 1, pp, "B-Crs", 38,
        104, 0, 1);
  Place(b.Add(At(osc::kPipeBFine), " PipeB Fine", K::Bipolar, -1000, 1000, 0, 0, "PipeB Fine"), 1, pp, "B-Fine", 38,
        148, 0, 1);
  Place(
      b.Add(At(osc::kPipeBFrqAdjust), " PipeB FrqAdjust", K::Thousandths, -6000, 6000, 0, 0, "PipeB Frequency Adjust"),
      23, pp, "AdjustB", 4, 559);
  // Feedback stops at 990 either way, just short of the 1000 that the fine rows reach, and starts
  // at 200.
  Place(b.Add(At(osc::kPipeBFbk), " PipeB Fbk", K::Bipolar, -990, 990, 200, 0, "PipeB Fbk"), 1, pp, "BFbk", 38, 192, 0,
        1);
  Place(b.Add(At(osc::kPipeF1), " Pipe F1", K::FaderGain, -1502, 1502, 1000, 0, "Pipe Fbk Add Amt"), 1, pp, "F1", 99,
        16, 0, 1);
  Place(b.Add(At(osc::kPipeF2), " Pipe F2", K::FaderGain, -1502, 1502, 1000, 0, "Pipe Fbk Add Offset"), 1, pp, "F2", 99,
        60, 0, 1);
  Place(b.Add(At(osc::kPipeFbkDcy), " Pipe Fbk Dcy", K::FaderGain, -1502, 1502, 1000, 0, "Pipe Fbk Dcy"), 1, pp,
        "Decay", 99, 104, 0, 1);
  Place(b.Add(At(osc::kPipeFbkDamp), " Pipe Fbk Damp", K::FaderGain, -1502, 1502, 1000, 0, "Pipe Fbk Damp"), 1, pp,
        "Damp", 99, 148, 0, 1);
  Place(b.Add(At(osc::kPipeFbkVol), " Pipe Fbk Vol", K::FaderGain, -1502, 1502, 1000, 0, "Pipe Fbk Vol"), 1, pp, "Fbk*",
        38, 236, 0, 1);
  // The feedback pair goes on the tracking page with the pairs at the end of this function.
  // Together they form a two by two grid: Fbk above F2 at left 34, A above B at left 120.
  AddTrackPair(b, At(osc::kPipeFbkSrc), " Pipe Fbk TrkSrc", " Pipe Fbk TrkAmt", 0, P::PipeTrackX, "Fbk", 20, 34);
  Place(b.Add(At(osc::kPipeClip), " Pipe Clip", K::Thousandths, 1, 4096, 1000, 0, "Pipe clip threshold"), 1, pp, "Clip",
        159, 16, 0, 1);
  Place(b.Add(At(osc::kPipeClipSmooth), " Pipe Clip Smooth", K::Thousandths, 0, 1000, 900, 0, "Pipe clip smooth"), 1,
        pp, "Smooth", 159, 104, 0, 1);
  Place(b.Add(At(osc::kPipeClipCenter), " Pipe Clip Center", K::Thousandths, -1000, 1000, 700, 0, "Pipe clip center"),
        1, pp, "Center", 159, 60, 0, 1);
  struct TPipeFilter {
    const char* Prefix;
    TOscPage Page;
    int32_t Type, Cutoff;
  };
  // Array order is storage order, as the loop moves on by osc::kFilterFields per entry from
  // osc::kPipeFilter1. The input filter comes third, two steps in.
  static constexpr std::array<TPipeFilter, 3> kPipeFilters{{
      {"PipeFlt1", P::PipeFlt1, 39, 7000},
      {"PipeFlt2", P::PipeFlt2, 40, 5000},
      {"PipeInFlt1", P::PipeInFlt, 39, 12000},
  }};
  for (size_t j = 0; j < kPipeFilters.size(); ++j) {
    // The pipe's filters are the only ones on by default.
    TFilterGroup f;
    f.First = At(osc::kPipeFilter1) + osc::kFilterFields * static_cast<int32_t>(j);
    f.Prefix = kPipeFilters[j].Prefix;
    f.Page = kPipeFilters[j].Page;
    f.LongTrackNames = false;
    f.Described = false;
    f.On = 1;
    f.Type = kPipeFilters[j].Type;
    f.Cutoff = kPipeFilters[j].Cutoff;
    AddFilterGroup(b, f);
  }
  const TOscPage tx = P::PipeTrackX;
  AddTrackPair(b, At(osc::kPipeASrc), " PipeA TrkSrc", " PipeA TrkAmt", 0, tx, "A", 20, 120);
  AddTrackPair(b, At(osc::kPipeBSrc), " PipeB TrkSrc", " PipeB TrkAmt", 0, tx, "B", 52, 120);
  AddTrackPair(b, At(osc::kPipeF2Src), " Pipe F2 TrkSrc", " Pipe F2 TrkAmt", 0, tx, "F2", 52, 34);
}

// The nineteen envelope controls.
void AddEnvelopeRows(TRowBuilder& b) {
  struct TEnvelope {
    const char* Word;
    TOscPage Page;
  };
  // The position gives the envelope number, which becomes part of the name. That number keeps the
  // tenth and fifteenth apart, as both use the word FXSend: "FXSendEnv 10 Power" and "FXSendEnv 15
  // Power".
  static constexpr std::array<TEnvelope, 19> kEnvelopes{{
      {"Amp", P::EnvAmp},          {"Pitch", P::EnvPitch},           {"Cutoff", P::EnvFlt1},
      {"Flt2", P::EnvFlt2},        {"Flt3", P::EnvFlt3},             {"Flt4", P::EnvFlt4},
      {"Pan", P::EnvPan},          {"Mod", P::EnvModIn},             {"PAMAmp", P::EnvPam},
      {"FXSend", P::EnvFxSend},    {"DrySend", P::EnvDrySend},       {"FmntFrq", P::EnvFormantBase},
      {"Fmnt1", P::EnvFormant1},   {"Fmnt2", P::EnvFormant2},        {"FXSend", P::EnvPipeIn},
      {"DistGain", P::EnvDistortion}, {"FFTFlt", P::EnvFft},         {"SrcFlt", P::EnvSourceFilter},
      {"Pluck", P::EnvPluck},
  }};
  // Runs on through the loop instead of being computed, because the envelopes differ in size: the
  // first three have 17 rows, the other sixteen have 9, so envelope 4 starts 51 after the first
  // and the whole set takes 195.
  int32_t local = At(osc::kEnv1);
  for (int32_t e = 1; e <= 19; ++e) {
    const std::string word = kEnvelopes[static_cast<size_t>(e - 1)].Word;
    const TOscPage page = kEnvelopes[static_cast<size_t>(e - 1)].Page;
    const std::string name = word + "Env " + std::to_string(e) + " ";
    // Amp, Pitch and Cutoff get the stage speeds and five LFO rows; the rest have only the reset
    // mode and the LFO frequency between the common rows.
    const bool full = e <= 3;
    auto add = [&](const char* what, TParamKind kind, int32_t min, int32_t max, int32_t def, const std::string& text,
                   int32_t controlKind, const char* caption, int32_t top, int32_t left, uint32_t options = 34) {
      // Each call takes the next index, so the order of the add calls below is the parameter
      // numbering. Inserting, removing or swapping one would shift those after it, including later
      // envelopes. An empty text stays empty rather than becoming the bare word.
      Place(b.Add(local++, name + what, kind, min, max, def, 0, text.empty() ? text : word + text), controlKind, page,
            caption, top, left, options);
    };
    add("Power", K::YesNo, 0, 1, 0, " On/Off switch for envelope", 25, "On", 2, 22);
    add("Amp", K::Hundredths, -2000, 2000, 100, " Envelope Amplitude", 23, "Amp", 2, 98);
    add("Speed", K::Hundredths, 0, 2000, 100, " Overall speed adjust for envelope", 23, "Spd*", 2, 182);
    if (full) {
      add("Attack", K::Hundredths, 0, 2000, 100, " Envelope attack speed", 23, "Atk*", 2, 259);
      add("Decay", K::Hundredths, 0, 2000, 100, " Envelope decay speed", 23, "Dcy*", 2, 336);
      add("Sustain", K::Bipolar, -1000, 1000, 0, " Envelope sustain adjust speed", 23, "Sus*", 2, 413);
      add("Release", K::Hundredths, 0, 2000, 100, " Envelope release speed", 23, "Rls*", 2, 490);
      // The same row exists in both branches but at a different offset, 7 here and 3 in the short
      // envelopes, so code that addresses it by number must know the kind of envelope.
      add("New Note Reset", K::DefaultAlwaysGlobalNever, 0, 24, 0, " Specifies what to do when a note on happens", 25,
          "Rst?", 2, 567);
      // The LFO rows form a column at left 630, 20 apart from 34 to 114, and pass options 36 where
      // the others use the default 34.
      add("LFO Frq Adj", K::Hundredths, 0, 2000, 100, " ModEnv LFO Frq factor", 23, "Frq*", 34, 630, 36);
      add("LFO Phase Adj", K::Bipolar, -1000, 1000, 0, " Env LFO Phase Adjust", 23, "Phs+", 54, 630, 36);
      add("LFO PW Adj", K::Bipolar, -1000, 1000, 0, " Env LFO PW ADjust", 23, "PW+", 74, 630, 36);
      add("LFO Curve Adj", K::Bipolar, -1000, 1000, 0, " Env LFO Curve Adjust", 23, "Crv+", 94, 630, 36);
      add("LFO SK Adj", K::Bipolar, -1000, 1000, 0, " Env LFO Skew Adjust", 23, "SK+", 114, 630, 36);
    } else {
      add("New Note Reset", K::DefaultAlwaysGlobalNever, 0, 24, 0, " Specifies what to do when a note on happens", 25,
          "Rst?", 2, 259);
      add("LFO Frq Adj", K::Hundredths, 0, 2000, 100, " ModEnv LFO Frq factor", 23, "LFO Frq*", 2, 439);
    }
    // The tracking amounts start at 0 here, unlike the other tracking pairs.
    const int32_t left = full ? 650 : 656;
    // The last four rows are the same for both kinds, at offsets 13 to 16 in a long envelope and 5
    // to 8 in a short one. Tops rise by 15 from 144.
    add("Track Spd Src", K::TrackSource, 0, 2048, 0, "", 25, "Spd Trk", 144, left);
    add("Track Spd Amt", K::FaderGain, -1502, 1502, 0, "", 23, "Spd Trk+", 159, left);
    add("Track Amp Src", K::TrackSource, 0, 2048, 0, "", 25, "Amp Trk", 174, left);
    add("Track Amp Amt", K::FaderGain, -1502, 1502, 0, "", 23, "Amp Trk+", 189, left);
  }
}

std::vector<TOscRow> BuildRows() {
  TRowBuilder b;
  AddCoreRows(b);
  AddSourceRows(b);
  AddEffectRows(b);
  AddModelRows(b);
  AddEnvelopeRows(b);
  // Rows arrive grouped by subject, so their indexes jump back and forth until this sort.
  // std::sort does not keep equal elements in order, so each Local must occur once for a
  // repeatable result.
  std::sort(b.Rows.begin(), b.Rows.end(), [](const TOscRow& x, const TOscRow& y) { return x.Local < y.Local; });
  // b.Rows is a member, not a local variable, so returning it plainly would copy the vector with
  // its strings.
  return std::move(b.Rows);
}

std::string Cut(const std::string& text, size_t n) { return CutTo8BitLength(text, n); }

}  // namespace

// The first call builds the table, and the language guarantees that this happens once even with
// several threads. The reference stays valid until static objects are destroyed, so rows may be
// kept by address.
const std::vector<TOscRow>& UniversalOscBlockRows() {
  static const std::vector<TOscRow> rows = BuildRows();
  return rows;
}

const TOscRow* UniversalOscRowAt(int32_t local) {
  // Holds pointers into the static table, one slot per index of the block, which turns the search
  // into an array access. Slots without a row stay null, and rows outside the block are dropped
  // rather than written out of bounds.
  static const std::vector<const TOscRow*> byLocal = [] {
    std::vector<const TOscRow*> v(static_cast<size_t>(kOscBlockSize), nullptr);
    // Building the table inside this initialiser means it is finished before byLocal, so it also
    // outlives it at shutdown.
    for (const TOscRow& r : UniversalOscBlockRows())
      if (r.Local >= kOscBlockFirst && r.Local <= kOscBlockLast) v[static_cast<size_t>(r.Local - kOscBlockFirst)] = &r;
    return v;
  }();
  // Checked before the subtraction is cast: a local below the block would otherwise become a huge
  // size_t.
  if (local < kOscBlockFirst || local > kOscBlockLast) return nullptr;
  return byLocal[static_cast<size_t>(local - kOscBlockFirst)];
}

// osc counts from 1 here, since it appears in the name and selects the column, whereas the PAM
// menu commands count from 0. The result points to `row`, so the row must outlive it, which the
// rows of the static table do.
TOscParam UniversalOscParam(int32_t osc, const TOscRow& row) {
  TOscParam p;
  p.Osc = osc;
  p.Row = &row;
  p.Index = OscParamIndex(osc, row.Local);
  const std::string prefix = "Osc" + std::to_string(osc);
  p.Name = prefix + row.Suffix;
  // Name keeps the full text; the shortened one is what DeclareUniversalOscBlock passes on as the
  // parameter's name.
  p.ShortName = Cut(p.Name, kParamShortNameLength);
  // The prefix is added before the cut, so it counts towards the length limit.
  p.Description = Cut(row.NumberedDescription ? prefix + row.Description : row.Description, kParamDescriptionLength);
  // Only the first oscillator sounds on a new card.
  p.Default = row.Local == At(osc::kEnabled) ? (osc == 1 ? 1 : 0) : row.Default;
  // Uses p.Default, set just above, and not row.Default; otherwise oscillators from 2 up would get
  // the normalised value of a switch that is on.
  p.DefaultNorm = row.FloatForm != kFloatFormNone ? NormalisedInRange(p.Default, row.FloatMin, row.FloatMax)
                                                  : NormalisedInRange(p.Default, row.Min, row.Max);
  p.Left = row.Left;
  p.Caption = row.Caption;
  // Only this page is shifted per oscillator: column 64 for oscillator 1, 112 for 2, 160 for 3.
  // Rows of other pages keep the position in the table, and pageId, which receives the oscillator,
  // decides on which panel they appear.
  if (row.Page == TOscPage::OscMix) {
    // One column per oscillator; only the first carries the captions, but
    // every power switch shows its oscillator's number.
    p.Left = row.Left + 48 * (osc - 1);
    if (row.Local == At(osc::kEnabled))
      p.Caption = std::to_string(osc);
    else if (osc != 1)
      p.Caption.clear();
  }
  // The cut comes last so that it applies to whichever caption was chosen above.
  p.Caption = Cut(p.Caption, kParamCaptionLength);
  return p;
}

TOscParam UniversalOscParam(int32_t osc, int32_t local) {
  // `local` is an index of oscillator 1 whichever oscillator is asked for. An index without a row
  // gives a default-constructed result instead of an error.
  const TOscRow* row = UniversalOscRowAt(local);
  if (row == nullptr) return {};
  return UniversalOscParam(osc, *row);
}

// `descriptor` must return the descriptor to fill for an index, and pageId the panel for an
// oscillator and page. Both are called during the loop only, pageId not at all for rows without a
// control. One call declares one oscillator.
void DeclareUniversalOscBlock(int32_t osc, const TDescriptorFn& descriptor, const TOscPageIdFn& pageId) {
  for (const TOscRow& row : UniversalOscBlockRows()) {
    // Must stay alive until DeclareParamRow returns, because r holds c_str pointers into p's
    // strings.
    const TOscParam p = UniversalOscParam(osc, row);
    // Needs both a control kind and a page; a row lacking either is declared with control -1 and
    // panel 0.
    const bool placed = row.ControlKind >= 0 && row.Page != TOscPage::None;
    const TParamRow r{.Index = p.Index,
                      .Name = p.ShortName.c_str(),
                      .Description = p.Description.c_str(),
                      .Kind = row.Kind,
                      .Min = row.Min,
                      .Max = row.Max,
                      .Default = p.Default,
                      .Randomisable = row.Flags != 0,
                      .OwnValueRange = row.FloatForm != kFloatFormNone,
                      .ValueMin = row.FloatMin,
                      .ValueMax = row.FloatMax,
                      .Step = row.Step,
                      .Legacy = row.FloatForm,
                      .Control = placed ? row.ControlKind : -1,
                      .Panel = placed ? pageId(osc, row.Page) : 0,
                      .X = p.Left,
                      .Y = row.Top,
                      .Caption = p.Caption.c_str(),
                      .Options = row.Options,
                      .Style = row.StyleIndex};
    // Held as a reference, so the changes made after DeclareParamRow land in the caller's
    // descriptor.
    TParamDescriptor& d = descriptor(p.Index);
    DeclareParamRow(d, r);
    // Comes after DeclareParamRow so that nothing it sets can bring back a position.
    if (!placed) {
      // A reserved parameter replaces whatever an earlier declaration placed.
      d.Top = d.Left = d.ControlKind = d.Page = -1;
      d.Caption.clear();
    }
  }
}

}  // namespace universal
