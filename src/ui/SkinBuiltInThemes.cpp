/*
 * Builds the five built-in skin themes from constant tables and manages the global Themes list
 * that holds them. InitSPThemeUnit registers the embedded pictures, builds each theme and then
 * publishes the list. A theme gets its surfaces, value displays and buttons according to its
 * index, while knobs, sliders, switches, labels and meters are the same in all of them. The Legacy
 * theme keeps the look of the pictures for its value displays and buttons; the other four replace
 * it with colours, gradients and border shades. InitSPThemeGUIUnit comes after that, as a second
 * step that builds the bitmaps still lacking.
 */
#include "ui/SkinBuiltInThemes.h"

#include <string>
#include <vector>

#include "base/FontStyle.h"
#include "base/ResourceRegistry.h"
#include "ui/ColorMath.h"
#include "ui/SkinBuiltInPictures.h"

// In the order of TThemeIndex, because BuildBuiltInTheme uses one index for the name and for the
// tables.
const char* const kBuiltInThemeNames[kBuiltInThemeCount] = {
    "Legacy Zarvo Theme", "Gray Zarvo Theme", "Gray Zarvo Theme 2", "Teal Zarvo Theme", "Blue Zarvo Theme"};

namespace {

// Tables without a Legacy row are addressed with index - 1, so kLegacy has to be handled before
// any such access.
enum TThemeIndex { kLegacy = 0, kGray = 1, kGray2 = 2, kTeal = 3, kBlue = 4 };

// Carries no colour, so one entry can serve styles whose text colours differ.
struct TFontSpec {
  const char* Name;
  int16_t Size;
  uint8_t Style;  // TFontStyle bits
};

constexpr TFontSpec kSmallFonts7{"Small Fonts", 7, 0};
constexpr TFontSpec kArial8{"Arial", 8, 0};
constexpr TFontSpec kArial8Bold{"Arial", 8, fsBold};
constexpr TFontSpec kArial9Bold{"Arial", 9, fsBold};
constexpr TFontSpec kTahoma8{"Tahoma", 8, 0};
constexpr TFontSpec kTrebuchet8{"Trebuchet Ms", 8, 0};
constexpr TFontSpec kTrebuchet8Bold{"Trebuchet Ms", 8, fsBold};
constexpr TFontSpec kTrebuchet8BoldUnderline{"Trebuchet Ms", 8, fsBold | fsUnderline};
constexpr TFontSpec kTrebuchet9Bold{"Trebuchet Ms", 9, fsBold};
constexpr TFontSpec kVerdana9{"Verdana", 9, 0};

// A listed font replaces face, size and style; the colour stays unless given.
void SetFont(TSPThemeControlStyle& st, const TFontSpec& f) {
  st.Font.Name = f.Name;
  st.Font.Size = f.Size;
  st.Font.Style = f.Style;
}
void SetFont(TSPThemeControlStyle& st, const TFontSpec& f, uint32_t color) {
  SetFont(st, f);
  st.Font.Color = color;
}

// The suffix "KNOBDEFAULT" asks for the resource "SPTHEMESILVER_KNOBDEFAULT". The pictures must be
// registered before a theme is built, which is why InitSPThemeUnit does that first.
void LoadPicture(TSPThemeControlStyle& st, const char* suffix) {
  st.LoadPictureResource(std::string(kSkinPicturePrefix) + suffix, "gif");
}

// Both styles of a new control change inside one update bracket each, so every
// work image is decoded once, when the bracket closes.
class TStyleBatch {
 public:
  explicit TStyleBatch(TSPThemeControl& c) : C_(c) {
    C_.Background.BeginUpdate();
    C_.Foreground.BeginUpdate();
  }
  ~TStyleBatch() {
    C_.Background.EndUpdate();
    C_.Foreground.EndUpdate();
  }
  // A copy would run EndUpdate a second time for a single BeginUpdate.
  TStyleBatch(const TStyleBatch&) = delete;
  TStyleBatch& operator=(const TStyleBatch&) = delete;

 private:
  TSPThemeControl& C_;
};

// ---- surfaces ----------------------------------------------------------------------

struct TSurfaceRow {
  const char* Name;
  uint32_t Color, Highlight, Shadow;
  const char* Picture;  // null: none
  uint32_t Caption;
};

// The row order matters beyond the Legacy theme: the gray 2 theme picks rows 3 and 4 by position.
constexpr TSurfaceRow kLegacySurfaces[] = {
    {"Default Surface", 0x333333, 0x444444, 0x222222, nullptr, 0xCCCCCC},
    {"Lighter Surface", 0x444444, 0x555555, 0x333333, nullptr, 0xDDDDDD},
    {"Darker Surface", 0x111111, 0x222222, 0x000000, nullptr, 0xDDDDDD},
    {"Medium Gray Tiles", 0x333333, 0x444444, 0x222222, "SURFACEDEFAULT", 0xCCCCCC},
    {"Lighter Gray Tiles", 0x444444, 0x555555, 0x333333, "SURFACELIGHT", 0xDDDDDD},
    {"Darker Gray Tiles", 0x111111, 0x222222, 0x000000, "SURFACEDARK", 0xDDDDDD},
    {"Medium Light", 0x6E6767, 0x757575, 0x595959, nullptr, 0xEEEEEE},
    {"Lighter Light", 0x787878, 0x898989, 0x696969, nullptr, 0x000000},
    {"Darker Surface", 0x575757, 0x656565, 0x555555, nullptr, 0xEEEEEE},
};

// The look of a style drawn without a picture: a base colour with a gradient and a border shade
// applied to it.
struct TShade {
  uint32_t Color;
  int16_t XGradient, BorderShade;
};

// Position i here belongs with position i in kSurfaceCaptions and with column i of kSurfaceShades,
// so the three have to be reordered together.
constexpr const char* kSurfaceNames[9] = {"Default Surface", "Default Surface 2", "Background Surface",
                                          "Osc Surface",     "Osc Surface 2",     "VFX Surface",
                                          "VFX Surface 2",   "FX Surface",        "FX Surface 2"};
constexpr uint32_t kSurfaceCaptions[9] = {0xDDDDDD, 0xCCCCCC, 0xDDDDDD, 0xCCCCCC, 0xDDDDDD,
                                          0xDDDDDD, 0xEEEEEE, 0xEBEBEB, 0xEEEEEE};

// "Background Surface" of the gray theme: 0x5C5C5C times 0.75 as one number.
constexpr uint32_t kGrayBackground = 0x5C5C5C * 3 / 4;
// Scaling the whole number works only because nothing carries between the colour bytes: 0x5C is
// 92, and 92 * 3 / 4 is exactly 69, or 0x45. Another base colour could leave a remainder that
// spills into the byte below.
static_assert(kGrayBackground == 0x454545);

// By theme 1..4 (gray, gray 2, teal, blue), then surface. The gray 2 theme's
// two "Osc" surfaces are Legacy tiles instead (rows 3 and 4 of kLegacySurfaces).
constexpr TShade kSurfaceShades[4][9] = {
    {{0x5C5C5C, 30, 10}, {0x5C5C5C, 30, 10}, {kGrayBackground, 30, 10}, {0x5C5C5C, 30, 10}, {0x5C5C5C, 30, 10},
     {0x5C5C5C, 30, 10}, {0x5C5C5C, 30, 10}, {0x5C5C5C, 30, 10}, {0x5C5C5C, 30, 10}},
    {{0x686868, 34, 20}, {0x707070, -26, -45}, {0x808080, 70, 20}, {0, 0, 0}, {0, 0, 0},
     {0x707070, -50, -20}, {0x5A5A5A, 50, -20}, {0x64463C, 50, -20}, {0x8C5A50, -30, -20}},
    {{0x645A50, 14, 20}, {0x5A5046, -26, -45}, {0x463732, 70, 20}, {0x463C32, -36, -26}, {0x5F554B, -67, 16},
     {0x483C36, -70, 10}, {0x735450, 50, -10}, {0x64463C, 50, -20}, {0x96645A, 30, -20}},
    {{0x64463C, 50, -20}, {0x64463C, -50, 20}, {0x64463C, 50, -20}, {0x64463C, 50, -20}, {0x64463C, -50, -20},
     {0x64463C, 50, -20}, {0x64463C, 50, -20}, {0x64463C, 50, -20}, {0x64463C, 50, -20}},
};

// A non-null legacy row decides the look and shade is then ignored; with legacy null, shade must
// point to an entry. Name and caption colour come in separately, so a Legacy look can appear under
// another theme's surface name.
void AddSurface(TSPTheme& theme, const char* name, const TSurfaceRow* legacy, const TShade* shade, uint32_t caption) {
  TSPThemeSurface* s = theme.Surfaces.Add();
  // Declared right after the surface is added, so the bracket spans all the settings below and
  // closes when the function returns.
  TStyleBatch batch(*s);
  s->SetName(name);
  TSPThemeControlStyle& b = s->Background;
  b.BorderWidth = 1;
  b.SetRepeatX(true);
  b.SetRepeatY(true);
  b.SetTransparent(false);
  if (legacy) {
    b.SetColor(legacy->Color);
    b.SetBorderHighlight(legacy->Highlight);
    b.SetBorderShadow(legacy->Shadow);
    // The flat Legacy surfaces have a null picture and show just their colour and borders.
    if (legacy->Picture) LoadPicture(b, legacy->Picture);
  } else {
    b.SetColor(shade->Color);
    b.SetXGradient(shade->XGradient);
    b.SetBorderShade(shade->BorderShade);
  }
  // The caption belongs to the Foreground style; the Background font isn't touched here.
  SetFont(s->Foreground, kTrebuchet9Bold, caption);
}

void AddSurfaces(TSPTheme& theme, int index) {
  if (index == kLegacy) {
    for (const TSurfaceRow& row : kLegacySurfaces) AddSurface(theme, row.Name, &row, nullptr, row.Caption);
    return;
  }
  for (int i = 0; i < 9; ++i) {
    uint32_t caption = kSurfaceCaptions[i];
    // The blue theme differs from the shared captions in its first surface alone.
    if (index == kBlue && i == 0) caption = 0xEBEBEB;
    // For gray 2, i = 3 gives "Osc Surface" the look of "Medium Gray Tiles" and i = 4 gives "Osc
    // Surface 2" that of "Lighter Gray Tiles". The zero entries in kSurfaceShades at these two
    // places are just fillers that keep the columns aligned.
    const bool tiles = index == kGray2 && (i == 3 || i == 4);
    AddSurface(theme, kSurfaceNames[i], tiles ? &kLegacySurfaces[i] : nullptr, &kSurfaceShades[index - 1][i],
               caption);
  }
}

// ---- value displays -------------------------------------------------------------------

struct TValueEditRow {
  // Off is the picture of the Background style and On that of the Foreground style. Small matters
  // for the Legacy theme alone, where it selects the text colours.
  const char* Name;
  const char* Off;
  const char* On;
  TFontSpec BackFont, ForeFont;
  bool Small;
};

constexpr TValueEditRow kValueEdits[] = {
    {"Small ValueEdit", "VALUEEDITDEFAULTOFFSMALL", "VALUEEDITDEFAULTONSMALL", kArial8, kTahoma8, true},
    {"Wide Small ValueEdit", "VALUEEDITDEFAULTOFFWIDESMALL", "VALUEEDITDEFAULTONWIDESMALL", kArial8, kTahoma8, true},
    {"Medium ValueEdit", "VALUEEDITDEFAULTOFF", "VALUEEDITDEFAULTON", kTrebuchet8, kArial8, false},
    {"Wide Medium ValueEdit", "VALUEEDITDEFAULTOFFWIDE", "VALUEEDITDEFAULTONWIDE", kTrebuchet8, kArial8, false},
    {"Big ValueEdit", "VALUEEDITDEFAULTOFFBIG", "VALUEEDITDEFAULTONBIG", kArial9Bold, kVerdana9, false},
    {"Wide Big ValueEdit", "VALUEEDITDEFAULTOFFWIDEBIG", "VALUEEDITDEFAULTONWIDEBIG", kArial9Bold, kVerdana9, false},
};

// Fill is the Background colour; the Foreground colour is worked out from it with ForeFactor, so
// the two states of a theme stay related when Fill is changed.
struct TValueEditColors {
  uint32_t BackText, ForeText, Fill;
  float ForeFactor;
  int16_t XGradient, BorderShade;
};

// Themes 1..4; the Legacy theme keeps the pictures' look.
constexpr TValueEditColors kValueEditColors[4] = {
    {0xC0C0C0, 0x170000, 0xD4D4D4, 1.3f, -32, 20},
    {0xEBEBEB, 0x000000, 0xD2D2D2, 1.6f, 32, 20},
    {0xC8C0C0, 0xF2DEDE, 0x4A4036, 1.6f, 12, 20},
    {0xDEDEDE, 0x000000, 0xB29191, 1.2f, -22, 10},
};

// Pictures and fonts are set for every theme; the colours then follow one of two ways, by index.
void AddValueEdits(TSPTheme& theme, int index) {
  for (const TValueEditRow& row : kValueEdits) {
    TSPThemeValueEdit* v = theme.ValueEdits.Add();
    TStyleBatch batch(*v);
    v->SetName(row.Name);
    TSPThemeControlStyle& b = v->Background;
    TSPThemeControlStyle& f = v->Foreground;
    LoadPicture(b, row.Off);
    LoadPicture(f, row.On);
    SetFont(b, row.BackFont);
    SetFont(f, row.ForeFont);
    // Must come before the table access below, where index - 1 would be -1 for the Legacy theme.
    if (index == kLegacy) {
      b.Font.Color = row.Small ? 0xEEDDDD : 0xEEEEEE;
      f.Font.Color = row.Small ? 0x111111 : 0xFFFFFF;
      f.SetOffTextColor(row.Small ? 0x000000 : 0x008800);
      // Leaving the pass this way still destroys the batch, so both styles get their EndUpdate.
      continue;
    }
    const TValueEditColors& c = kValueEditColors[index - 1];
    b.Font.Color = c.BackText;
    f.Font.Color = c.ForeText;
    // In these four themes the off text has the same colour as the normal text, unlike in the
    // Legacy theme.
    f.SetOffTextColor(c.ForeText);
    b.SetColor(c.Fill);
    f.SetColor(ScaleColor(c.Fill, c.ForeFactor));
    for (TSPThemeControlStyle* st : {&b, &f}) {
      // The picture loaded above stays in the style, but the flag sets it aside in favour of the
      // colour, gradient and border shade.
      st->SetIgnorePicture(true);
      st->SetXGradient(c.XGradient);
      st->SetBorderShade(c.BorderShade);
    }
  }
}

// ---- buttons ------------------------------------------------------------------------

struct TButtonRow {
  // As with the value displays, Off goes to the Background style and On to the Foreground style,
  // each with its own font.
  const char* Name;
  const char* Off;
  const char* On;
  TFontSpec BackFont, ForeFont;
};

constexpr TButtonRow kButtons[] = {
    {"Small Default Button", "BUTTONDEFAULTOFFSMALL", "BUTTONDEFAULTONSMALL", kSmallFonts7, kSmallFonts7},
    {"Medium Default Button", "BUTTONDEFAULTOFF", "BUTTONDEFAULTON", kTrebuchet8BoldUnderline, kArial8Bold},
    {"Big Default Button", "BUTTONDEFAULTOFFBIG", "BUTTONDEFAULTONBIG", kArial9Bold, kVerdana9},
};

// Themes 1..4: Background, then Foreground.
constexpr TShade kButtonShades[4][2] = {
    {{0xC0B6B6, 16, 10}, {0xFFF5F5, -16, -10}},
    {{0xB6B6B6, 26, 20}, {0xFFFFFF, -26, -20}},
    {{0xC0B6B6, 16, 10}, {0xFFF5F5, -16, -10}},
    {{0xC0A2A2, 16, 10}, {0xFFE1E1, -16, -10}},
};

// Text colours are the same in all themes; the index only decides whether the pictures are
// replaced by shaded colours.
void AddButtons(TSPTheme& theme, int index) {
  for (const TButtonRow& row : kButtons) {
    TSPThemeButton* btn = theme.Buttons.Add();
    TStyleBatch batch(*btn);
    btn->SetName(row.Name);
    TSPThemeControlStyle& b = btn->Background;
    TSPThemeControlStyle& f = btn->Foreground;
    LoadPicture(b, row.Off);
    LoadPicture(f, row.On);
    SetFont(b, row.BackFont, 0xEEEEEE);
    b.SetOffTextColor(0xDDDDDD);
    SetFont(f, row.ForeFont, 0x444444);
    f.SetOffTextColor(0x333333);
    // The Legacy theme is finished here, and it has no row in kButtonShades.
    if (index == kLegacy) continue;
    // The order must match the inner index of kButtonShades: 0 is Background, 1 is Foreground. For
    // the blue theme (index 4) the Background takes row 3, entry 0: colour 0xC0A2A2, gradient 16,
    // border shade 10.
    TSPThemeControlStyle* states[2] = {&b, &f};
    for (int i = 0; i < 2; ++i) {
      const TShade& s = kButtonShades[index - 1][i];
      states[i]->SetIgnorePicture(true);
      states[i]->BorderWidth = 1;
      states[i]->SetColor(s.Color);
      states[i]->SetXGradient(s.XGradient);
      states[i]->SetBorderShade(s.BorderShade);
    }
  }
}

// ---- the styles every theme shares --------------------------------------------------

void AddKnobs(TSPTheme& theme) {
  struct TRow {
    const char* Name;
    const char* Picture;
    TFontSpec Font;
  };
  static constexpr TRow kRows[] = {
      {"Small Default Knob", "KNOBDEFAULTSMALL", kSmallFonts7},
      {"Default Knob", "KNOBDEFAULT", kTrebuchet8},
      {"Big Default Knob", "KNOBDEFAULTBIG", kTrebuchet8Bold},
  };
  for (const TRow& row : kRows) {
    TSPThemeFader* k = theme.Knobs.Add();
    TStyleBatch batch(*k);
    k->SetName(row.Name);
    // Made a knob without new defaults: it keeps the knob row it was created with.
    k->IsSlider = false;
    LoadPicture(k->Background, row.Picture);
    SetFont(k->Background, row.Font, 0xCCCCCC);
    k->PointerColor = 0xDDDDDD;
    k->PointerWidth = 2;
    // Tells the style how many frames the picture holds. A redrawn knob with another number of
    // frames needs this value changed too.
    k->Background.SetFrameCount(48);
  }
}

// Fills one of the theme's two slider lists. The flag picks the picture column and has to fit the
// list passed in, since nothing here checks that they agree.
void AddSliders(TSPThemeFaders& list, bool horizontal) {
  struct TRow {
    const char* Name;
    const char* Vertical;
    const char* Horizontal;
    TFontSpec BackFont, ForeFont;
  };
  static constexpr TRow kRows[] = {
      {"Small Default Fader", "SLIDERDEFAULTVSMALL", "SLIDERDEFAULTHSMALL", kSmallFonts7, kSmallFonts7},
      {"Medium Default Fader", "SLIDERDEFAULTV", "SLIDERDEFAULTH", kArial8, kSmallFonts7},
      {"Big Default Fader", "SLIDERDEFAULTVBIG", "SLIDERDEFAULTHBIG", kArial8Bold, kArial8},
  };
  for (const TRow& row : kRows) {
    TSPThemeFader* s = list.Add();
    s->IsSlider = true;
    // IsSlider is set before this call and everything else after it, so the defaults can't
    // overwrite the name, picture or fonts given below.
    s->SetDefaults();  // the slider row (the new fader carries the knob row)
    TStyleBatch batch(*s);
    s->SetName(row.Name);
    s->Horizontal = horizontal;
    LoadPicture(s->Background, horizontal ? row.Horizontal : row.Vertical);
    s->Background.SetFrameCount(48);
    SetFont(s->Background, row.BackFont);
    SetFont(s->Foreground, row.ForeFont);
    // Vertical sliders get no alignment here and keep what SetDefaults left.
    if (horizontal) {
      // The caption left and middle, the value right and middle.
      s->Background.SetHAlign(0);
      s->Background.SetVAlign(1);
      s->Foreground.SetHAlign(2);
      s->Foreground.SetVAlign(1);
    }
  }
}

// The Background font keeps its existing colour, while the Foreground font is given one outright.
void AddSwitches(TSPTheme& theme) {
  struct TRow {
    const char* Name;
    const char* Off;
    const char* On;
    TFontSpec BackFont, ForeFont;
  };
  static constexpr TRow kRows[] = {
      {"Small Default Switch", "SWITCHDEFAULTOFFSMALL", "SWITCHDEFAULTONSMALL", kSmallFonts7, kSmallFonts7},
      {"Medium Default Switch", "SWITCHDEFAULTOFF", "SWITCHDEFAULTON", kTrebuchet8, kArial8},
      {"Big Default Switch", "SWITCHDEFAULTOFFBIG", "SWITCHDEFAULTONBIG", kArial9Bold, kVerdana9},
  };
  for (const TRow& row : kRows) {
    TSPThemeSwitch* s = theme.Switches.Add();
    TStyleBatch batch(*s);
    s->SetName(row.Name);
    LoadPicture(s->Background, row.Off);
    LoadPicture(s->Foreground, row.On);
    SetFont(s->Background, row.BackFont);
    SetFont(s->Foreground, row.ForeFont, 0xCCCCCC);
  }
}

// Each label splits its look between the styles: the Background holds the repeated picture and the
// Foreground the text. The rows store just a size, as face and boldness are the same for all
// three.
void AddLabels(TSPTheme& theme) {
  struct TRow {
    const char* Name;
    const char* Picture;
    int16_t Size;
  };
  static constexpr TRow kRows[] = {
      {"Default Small Label", "LABELDEFAULTSMALL", 9},
      {"Default Label", "LABELDEFAULT", 14},
      {"Default Big Label", "LABELDEFAULTBIG", 22},
  };
  for (const TRow& row : kRows) {
    TSPThemeLabel* l = theme.Labels.Add();
    TStyleBatch batch(*l);
    l->SetName(row.Name);
    LoadPicture(l->Background, row.Picture);
    l->Background.SetRepeatX(true);
    l->Background.SetRepeatY(true);
    SetFont(l->Foreground, TFontSpec{"Trebuchet Ms", row.Size, fsBold}, 0xCCCCCC);
  }
}

// Small, medium, big: the same order as the name and picture arrays passed to AddMeters, which
// uses one index for all three.
constexpr TFontSpec kMeterFonts[3] = {kSmallFonts7, kArial8, kTrebuchet9Bold};

// Serves the LEDs and both kinds of VU meter. The frame count has to fit the pictures handed in:
// 10 for the LEDs, 25 for the VU pictures.
void AddMeters(TSPThemeVUMeters& list, const char* const names[3], const char* const pictures[3], bool led,
               bool horizontal, int frames) {
  for (int i = 0; i < 3; ++i) {
    TSPThemeVUMeter* m = list.Add();
    TStyleBatch batch(*m);
    m->SetName(names[i]);
    m->IsLed = led;
    m->Horizontal = horizontal;
    LoadPicture(m->Background, pictures[i]);
    m->Background.SetFrameCount(frames);
    m->Background.SetPictureTransparent(true);
    SetFont(m->Background, kMeterFonts[i], 0xFFFFFF);
  }
}

// Takes no theme index, so a change here shows in all five themes. The vertical and horizontal VU
// meters share their names, and so a name identifies a meter only within its list.
void AddSharedStyles(TSPTheme& theme) {
  AddKnobs(theme);
  AddSliders(theme.VertSliders, false);
  AddSliders(theme.HorzSliders, true);
  AddSwitches(theme);
  AddLabels(theme);
  static constexpr const char* kLedNames[3] = {"Small Default Led", "Medium Default Led", "Big Default Led"};
  static constexpr const char* kLeds[3] = {"LEDDEFAULTSMALL", "LEDDEFAULT", "LEDDEFAULTBIG"};
  static constexpr const char* kVuNames[3] = {"Small Default VU", "Medium Default VU", "Big Default VU"};
  static constexpr const char* kVertVus[3] = {"VUDEFAULTVSMALL", "VUDEFAULTV", "VUDEFAULTVBIG"};
  static constexpr const char* kHorzVus[3] = {"VUDEFAULTHSMALL", "VUDEFAULTH", "VUDEFAULTHBIG"};
  AddMeters(theme.Leds, kLedNames, kLeds, true, false, 10);
  AddMeters(theme.VertMeters, kVuNames, kVertVus, false, false, 25);
  AddMeters(theme.HorzMeters, kVuNames, kHorzVus, false, true, 25);
}

// Calls visit for the Background and then the Foreground of each control in all themes. The
// parameter is a plain function pointer, so a lambda passed here can't capture anything.
void ForEachStyle(TSPThemes& list, void (*visit)(TSPThemeControlStyle&)) {
  for (int t = 0; t < list.Count(); ++t) {
    TSPTheme* theme = list.GetAItem(t);
    // Empty places in the list are skipped.
    if (!theme) continue;
    for (TSPThemeControlList* styles : theme->ListsInFileOrder())
      for (int i = 0; i < styles->Count(); ++i) {
        TSPThemeControl* c = styles->Get(i);
        visit(c->Background);
        visit(c->Foreground);
      }
  }
}

}  // namespace

void RegisterBuiltInSkinPictures() {
  // The registry keeps its own copy; registering again puts back the same bytes.
  for (const TBuiltInSkinPicture& p : BuiltInSkinPictures())
    RegisterResource(p.Name, std::vector<uint8_t>(p.Bytes, p.Bytes + p.Size));
}

// Returns null for an index outside 0 to 4; otherwise the caller owns the new theme. Nothing here
// touches the global list, so a theme can also be built on its own, provided the pictures are
// registered.
std::unique_ptr<TSPTheme> BuildBuiltInTheme(int index) {
  if (index < 0 || index >= kBuiltInThemeCount) return nullptr;
  auto theme = std::make_unique<TSPTheme>();
  theme->SetName(kBuiltInThemeNames[index]);
  AddSurfaces(*theme, index);
  AddValueEdits(*theme, index);
  AddButtons(*theme, index);
  AddSharedStyles(*theme);
  return theme;
}

// The loop stays within the valid indices, so no null theme is handed to the list. The themes end
// up in the order of kBuiltInThemeNames.
void AddBuiltInThemes(TSPThemes& list) {
  for (int i = 0; i < kBuiltInThemeCount; ++i) list.Add(BuildBuiltInTheme(i));
}

void InitSPThemeUnit() {
  // A second call does nothing and keeps the present list with any changes made to it.
  if (Themes) return;
  RegisterBuiltInSkinPictures();
  // The list is filled in a local pointer and published last. If building a theme throws, Themes
  // stays empty and a later call can start again.
  auto themes = std::make_unique<TSPThemes>();
  AddBuiltInThemes(*themes);
  Themes = std::move(themes);
}

void DoneSPThemeUnit() { Themes.reset(); }

// Does nothing without a theme list, so InitSPThemeUnit has to run first.
void InitSPThemeGUIUnit() {
  if (!Themes) return;
  ForEachStyle(*Themes, [](TSPThemeControlStyle& st) {
    // A style that already has its bitmap, or has no picture to make one from, is passed over.
    // That also makes a repeated call cheap.
    if (!st.WorkBitmap() && !st.Picture.Empty()) st.BuildBitmap();
  });
}

// Drops the whole theme list and not just the bitmaps, the same as DoneSPThemeUnit. Resetting an
// empty pointer has no effect, so the two can run in either order.
void DoneSPThemeGUIUnit() { Themes.reset(); }
