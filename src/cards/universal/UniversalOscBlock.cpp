#include "cards/universal/UniversalOscBlock.h"

#include <algorithm>
#include <array>

#include "plugin/ParamDescriptor.h"
#include "song/xsStreamUtils.h"

namespace universal {

namespace {

using P = TOscPage;

constexpr const char* kTrackSrcText = "Tracking or modulation source";
constexpr const char* kTrackAmtText = "Amount of track/mod source to use";

// Collects oscillator 1's rows; groups that repeat are added by loops.
class TRowBuilder {
 public:
  TRowBuilder() { Rows.reserve(kOscBlockSize); }

  TOscRow& Add(int32_t local, std::string suffix, int16_t kind, int32_t min, int32_t max, int32_t def, uint8_t rnd,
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
  Place(b.Add(local, srcSuffix, 84, 0, 2048, 0, rnd, srcText), 25, page, caption, top, left, 34, 1);
  Place(b.Add(local + 1, amtSuffix, 75, -1502, 1502, amtDefault, rnd, amtText), 23, page,
        caption.empty() ? std::string() : caption + "+", amtTop < 0 ? top + 16 : amtTop, left, 34, 1);
}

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
  const int32_t l = f.First;
  Place(b.Add(l, f.Prefix + " On", 11, 0, 1, f.On, 0, "Filter on/off"), 25, f.Page, "On", 5, f.OnLeft);
  Place(b.Add(l + 1, f.Prefix + " Type", 39, 0, 256, f.Type, 0,
              "Filter type. LP=lowpass,HP=highpass,BP=Bandpass etc..."),
        25, f.Page, "Type", 5, f.TypeLeft);
  Place(b.Add(l + 2, f.Prefix + " Cutoff", 49, 10, 16384, f.Cutoff, 0, "Filter cutoff frequency"), 1, f.Page,
        "Cutoff", 45, 14, 0, 1);
  Place(b.Add(l + 3, f.Prefix + " Q", 59, 1, 1000, 1, 0, f.Described ? "Filter Q" : ""), 1, f.Page, "Q", 45, 56, 0,
        1);
  Place(b.Add(l + 4, f.Prefix + " Bandwidth", 59, 1, 1000, 1, 0,
              f.Described ? "Filter bandwidth. Only applies if type is bandpass or notch" : ""),
        1, f.Page, "BW", 45, 98, 0, 1);
  const std::string t = f.LongTrackNames ? " Track" : " Trk";
  AddTrackPair(b, l + 5, f.Prefix + t + "1Src", f.Prefix + t + "1Amt", 0, f.Page, "Trk1", 26, 178, 42);
  AddTrackPair(b, l + 7, f.Prefix + t + "2Src", f.Prefix + t + "2Amt", 0, f.Page, "Trk2", 58, 178, 74);
}

// Level, pan, switch, tuning, modulation, pitch envelopes, tracking, sends,
// key and velocity ranges, glide and new-note mode.
void AddCoreRows(TRowBuilder& b) {
  // Oscillator-mix column: the left given is oscillator 1's.
  Place(b.Add(174, " Volume", 75, -1502, 1502, 1000, 1, "Oscillator output amplitude"), 23, P::OscMix, "Vol", 30,
        64);
  Place(b.Add(175, " Pan", 30, 0, 127, 64, 1, "Oscillator Panning"), 23, P::OscMix, "Pan", 58, 64);
  Place(b.Add(176, " Enabled", 11, 0, 1, 1, 1, "Power for osc"), 25, P::OscMix, "1", 16, 64, 0);
  Place(b.Add(177, " Tune", 25, -36, 36, 0, 0, "Number of semi-tones by which to adjust the pitch."), 23, P::OscMix,
        "Coarse", 86, 64);
  Place(b.Add(178, " Finetune", 26, -100, 100, 0, 0, "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )"),
        23, P::OscMix, "Fine", 100, 64);
  Place(b.Add(195, "Phase", 59, 0, 1000, 0, 0), 23, P::OscMix, "Phase", 72, 64);
  Place(b.Add(196, "Delay", 72, -13160, 12000, -13160, 0, "Start delay for osc"), 23, P::OscMix, "Delay", 170, 64);
  Place(b.Add(197, "Detune1 Fine", 60, -1000, 1000, 0, 0, "Detune amount"), 23, P::OscMix, "DTune", 114, 64);
  Place(b.Add(198, "Detune1 Coarse", 8, -37, 36, -37, 0, "Detune scalar in semi-tones. 0 is off."), 23, P::OscMix,
        "DTune+", 128, 64);
  Place(b.Add(199, "Detune2 Fine", 60, -1000, 1000, 0, 0, "Detune amount"), 23, P::OscMix, "DTune2", 142, 64);
  Place(b.Add(200, "Detune2 Coarse", 8, -37, 36, -37, 0, "Detune scalar in semi-tones."), 23, P::OscMix, "DTune2+",
        156, 64);
  Place(b.Add(354, "FXSend", 75, -1502, 1502, 1000, 0, "Amount of osc sent to FX"), 23, P::OscMix, "FXSend", 184,
        64);
  Place(b.Add(355, "DrySend", 75, -1502, 1502, 1000, 0, "Amount of dry osc signal to output"), 23, P::OscMix,
        "DrySend", 198, 64);
  Place(b.Add(356, "FXDryMix", 59, 0, 1000, 500, 0, "FX/Dry send mix"), 23, P::OscMix, "FXDryMix", 212, 64);
  Place(b.Add(357, " Out", 75, -1502, 1502, 1000, 1, "Amount of oscillator you actually hear"), 23, P::OscMix,
        "Out", 44, 64);

  // Pitch and amplitude modulation, pitch attack and release.
  for (int32_t k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k + 1);
    TOscRow& pitch = b.Add(180 + k, " PITCH->LFO" + n, 75, 0, 100, 0, 0, "Modulate pitch with LFO");
    pitch.FloatForm = 3;
    pitch.FloatMin = -1502.0f;
    pitch.FloatMax = 1502.0f;
    Place(pitch, 23, P::PMod, "Lfo" + n, 4 + 18 * k, 104);
    TOscRow& amp = b.Add(190 + k, ".AMP->LFO" + n, 75, 0, 200, 0, 0, "Amount of LFO to modulate amplitude with.");
    amp.FloatForm = 3;
    amp.FloatMin = -1502.0f;
    amp.FloatMax = 1502.0f;
    Place(amp, 23, P::AMod, "Lfo" + n, 4 + 18 * k, 104);
  }
  for (int32_t k = 0; k < 2; ++k) {
    const std::string n = std::to_string(k + 1);
    Place(b.Add(183 + k, " PITCH->ENV" + n, 59, 0, 200, 0, 0,
                "Pitch to Envelope - Midi note pitch will arrive at sustain"),
          23, P::PMod, "Env" + n, 19 + 18 * k, 30);
  }
  auto stepped = [&](int32_t local, const char* suffix, const char* text, TOscPage page, const char* caption,
                     int32_t top) {
    TOscRow& r = b.Add(local, suffix, 25, -36, 36, 0, 0, text);
    r.Step = 0.1f;
    Place(r, 23, page, caption, top, 30);
  };
  auto timed = [&](int32_t local, const char* suffix, int32_t max, const char* text, TOscPage page, int32_t top) {
    TOscRow& r = b.Add(local, suffix, 72, 1, max, -3986, 0, text);
    r.FloatForm = 1;
    r.FloatMin = -13160.0f;
    r.FloatMax = 12000.0f;
    Place(r, 23, page, "Time", top, 30);
  };
  stepped(185, ".PATT START", "Pitch adjustment at start of note.", P::PitchAttack, "From", 22);
  stepped(186, ".PATT END", "Pitch Adjustment at end of pitch attack", P::PitchAttack, "To", 40);
  timed(187, ".PATT TIME", 8192, "Length of Pitch Attack in milliseconds", P::PitchAttack, 58);
  stepped(188, ".PREL END", "Adjust pitch by this amount at note release.", P::PitchRelease, "To", 40);
  timed(189, ".PREL TIME", 1024, "Length of Pitch Release in milliseconds", P::PitchRelease, 22);

  // The oscillator's settings page.
  Place(b.Add(179, " Tune Diatonic", 11, 0, 1, 0, 0,
              "To tune diatonically, the key signature you want must be active in the song . Use this for "
              "instruments that can stay in key ."),
        24, P::Misc, "Diatonic Tune", 4, 130);
  Place(b.Add(193, "ScaleTune", 8, -1200, 1200, 100, 0, "Scaletune in cents"), 23, P::Misc, "Scale Tune(Cents)",
        4 + 15, 130);
  TOscRow& root = b.Add(194, "RootKey", 8, 0, 127, 60, 0, "  Root Key");
  root.NumberedDescription = true;
  Place(root, 23, P::Misc, "Root Key", 4 + 30, 130);
  static constexpr std::array<const char*, 3> kTrackWhat{"Amp", "Pan", "Pitch"};
  for (int32_t w = 0; w < 3; ++w) {
    const std::string what = kTrackWhat[static_cast<size_t>(w)];
    const int32_t top = w == 1 ? 157 : 87;
    const int32_t left = w == 2 ? 424 : 270;
    for (int32_t k = 0; k < 2; ++k) {
      const std::string n = std::to_string(k + 1);
      AddTrackPair(b, 201 + 4 * w + 2 * k, what + "Track" + n + "Src", what + "Track" + n + "Amt", 0, P::Misc,
                   what + " Trk" + n, top + 32 * k, left);
    }
  }
  Place(b.Add(213, "ESpeed", 46, 0, 2000, 100, 0, "Speed for all envelopes in osc"), 23, P::Misc, "ESpeed", 194, 550);
  Place(b.Add(214, "ESpeedMode", 8, 0, 16, 0, 0, "Osc speed mode"), 25, P::Misc, "ESpeed Mode", 208, 550);
  Place(b.Add(386, " KeyMin", 8, 0, 127, 0, 1), 25, P::Misc, "KeyMin", 86, 550);
  Place(b.Add(387, " KeyMax", 8, 0, 127, 127, 1), 25, P::Misc, "KeyMax", 100, 550);
  Place(b.Add(388, " VelMin", 8, 0, 127, 0, 1), 25, P::Misc, "VelMin", 114, 550);
  Place(b.Add(389, " VelMax", 8, 0, 127, 127, 1), 25, P::Misc, "VelMax", 128, 550);
  Place(b.Add(497, " GlideAmt", 46, 0, 2000, 100, 1), 23, P::Misc, "GlideAmt", 144, 550);

  // The source page's new-note settings and the reserved parameters.
  Place(b.Add(498, " NNMode", 8, 0, 64, 0, 1, "Configures the New Note behaviour of the oscillator"), 25, P::Source,
        "NNMode", 168, 59);
  Place(b.Add(499, " VModX", 46, -200, 200, 100, 1,
              "Base level adjust for apply of VMod to osc amp. Gets Seq64 gate down to 0 etc..."),
        23, P::Source, "VMod+", 182, 59);
  for (int32_t k = 4; k <= 10; ++k)
    b.Add(500 + k - 4, "Reserved" + std::to_string(k), 8, 0, 1000, 0, 1, "Reserved, do not use");
}

std::vector<TOscRow> BuildRows() {
  TRowBuilder b;
  AddCoreRows(b);
  std::sort(b.Rows.begin(), b.Rows.end(), [](const TOscRow& x, const TOscRow& y) { return x.Local < y.Local; });
  return std::move(b.Rows);
}

std::string Cut(const std::string& text, size_t n) { return CutTo8BitLength(text, n); }

}  // namespace

const std::vector<TOscRow>& UniversalOscBlockRows() {
  static const std::vector<TOscRow> rows = BuildRows();
  return rows;
}

const TOscRow* UniversalOscRowAt(int32_t local) {
  static const std::vector<const TOscRow*> byLocal = [] {
    std::vector<const TOscRow*> v(static_cast<size_t>(kOscBlockSize), nullptr);
    for (const TOscRow& r : UniversalOscBlockRows())
      if (r.Local >= kOscBlockFirst && r.Local <= kOscBlockLast) v[static_cast<size_t>(r.Local - kOscBlockFirst)] = &r;
    return v;
  }();
  if (local < kOscBlockFirst || local > kOscBlockLast) return nullptr;
  return byLocal[static_cast<size_t>(local - kOscBlockFirst)];
}

TOscParam UniversalOscParam(int32_t osc, const TOscRow& row) {
  TOscParam p;
  p.Osc = osc;
  p.Row = &row;
  p.Index = OscParamIndex(osc, row.Local);
  const std::string prefix = "Osc" + std::to_string(osc);
  p.Name = prefix + row.Suffix;
  p.ShortName = Cut(p.Name, kParamShortNameLength);
  p.Description = Cut(row.NumberedDescription ? prefix + row.Description : row.Description, kParamDescriptionLength);
  // Only the first oscillator sounds on a new card.
  p.Default = row.Local == 176 ? (osc == 1 ? 1 : 0) : row.Default;
  p.DefaultNorm = row.FloatForm != kFloatFormNone ? NormalisedInRange(p.Default, row.FloatMin, row.FloatMax)
                                                  : NormalisedInRange(p.Default, row.Min, row.Max);
  p.Left = row.Left;
  p.Caption = row.Caption;
  if (row.Page == TOscPage::OscMix) {
    // One column per oscillator; only the first carries the captions, but
    // every power switch shows its oscillator's number.
    p.Left = row.Left + 48 * (osc - 1);
    if (row.Local == 176)
      p.Caption = std::to_string(osc);
    else if (osc != 1)
      p.Caption.clear();
  }
  p.Caption = Cut(p.Caption, kParamCaptionLength);
  return p;
}

TOscParam UniversalOscParam(int32_t osc, int32_t local) {
  const TOscRow* row = UniversalOscRowAt(local);
  if (row == nullptr) return {};
  return UniversalOscParam(osc, *row);
}

void DeclareUniversalOscBlock(int32_t osc, const TDescriptorFn& descriptor, const TOscPageIdFn& pageId) {
  for (const TOscRow& row : UniversalOscBlockRows()) {
    const TOscParam p = UniversalOscParam(osc, row);
    TParamDescriptor& d = descriptor(p.Index);
    if (row.FloatForm != kFloatFormNone)
      DeclareParamFloat(row.Kind, d, p.ShortName, row.Flags, p.Default, row.Min, row.Max, row.FloatMin, row.FloatMax,
                        row.Step, row.FloatForm, p.Description);
    else if (row.Step != 1.0f)
      DeclareParamStepped(row.Kind, d, p.ShortName, row.Flags, p.Default, row.Min, row.Max, row.Step, p.Description);
    else
      DeclareParam(row.Kind, d, p.ShortName, row.Flags, p.Default, row.Min, row.Max, p.Description);
    if (row.ControlKind >= 0 && row.Page != TOscPage::None)
      PlaceControl(d, row.ControlKind, pageId(osc, row.Page), p.Left, row.Top, row.StyleIndex, p.Caption,
                   row.Options);
  }
}

}  // namespace universal
