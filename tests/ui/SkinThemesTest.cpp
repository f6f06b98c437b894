#include <gtest/gtest.h>

#include <optional>

#include "base/TraceLog.h"
#include "base/UiServices.h"
#include "ui/SkinThemes.h"

namespace {

// A small bitmap file: rows top first, 0x00RRGGBB pixels.
std::vector<uint8_t> Bmp(int w, int h, const std::vector<uint32_t>& pixels) {
  TPicture p;
  p.Width = w;
  p.Height = h;
  p.Pixels = pixels;
  const std::string b = EncodeBmp24(p);
  return {b.begin(), b.end()};
}

// Counts the decoder's calls (the work image is built from one decode).
class TCountingDecoder {
 public:
  TCountingDecoder() {
    SetPictureDecoder([this](const std::string& bytes, TPicture& picture) {
      ++Calls;
      return DecodeBmp(bytes, picture);
    });
  }
  ~TCountingDecoder() { SetPictureDecoder(nullptr); }
  int Calls = 0;
};

// A fader that counts its change hook (the styles' OnChange ends there).
class TCountingFader : public TSPThemeFader {
 public:
  void Changed() override { ++Changes; }
  int Changes = 0;
};

// Item index of a list's style, or nothing.
std::optional<int> IndexOf(const TSPThemeControlList& list, const TSPThemeControl* item) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.Get(i) == item) return i;
  return std::nullopt;
}

}  // namespace

// A panel's stored index wraps past the end; negative remainders and an empty list give nothing.
TEST(SkinThemes, GetWrappedFollowsTheTruncatingRemainder) {
  TSPTheme theme;
  for (int i = 0; i < 3; ++i) theme.Knobs.Add();
  const struct {
    int Index;
    std::optional<int> Item;
  } cases[] = {{-3, 0}, {-2, std::nullopt}, {-1, std::nullopt}, {0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 1}, {5, 2}};
  for (const auto& c : cases) {
    const TSPThemeFader* got = theme.Knobs.GetWrapped(c.Index);
    EXPECT_EQ(got ? IndexOf(theme.Knobs, got) : std::nullopt, c.Item) << "index " << c.Index;
    EXPECT_EQ(theme.Leds.GetWrapped(c.Index), nullptr) << "empty list, index " << c.Index;
  }
  EXPECT_EQ(theme.Knobs.Get(3), nullptr);
}

// The defaults are set before the fader's own fields: a new fader wears the
// knob row while IsSlider reads 1; SetDefaults again gives the slider row.
TEST(SkinThemes, ANewFaderCarriesTheKnobDefaultsUntilSetDefaultsRunsAgain) {
  TSPTheme theme;
  for (TSPThemeFader* f : {theme.VertSliders.Add(), theme.Knobs.Add()}) {
    EXPECT_TRUE(f->IsSlider);
    EXPECT_EQ(f->PointerKind, 1);
    EXPECT_EQ(f->PointerWidth, 2);
    EXPECT_EQ(f->PointerColor, 0xFFFFFFu);
    EXPECT_EQ(f->Background.BorderHighlight, 0x777777u);
    EXPECT_EQ(f->Foreground.Color, 0xFFFFFFu);
    EXPECT_FALSE(f->Foreground.Transparent);
    EXPECT_EQ(f->Foreground.VAlign, 2);
    f->SetDefaults();
    EXPECT_EQ(f->Background.BorderHighlight, 0u);
    EXPECT_EQ(f->Foreground.Color, 0x999999u);
    EXPECT_TRUE(f->Foreground.Transparent);
  }
}

// Each kind's own row over the base row (a few telling fields per kind).
TEST(SkinThemes, EachKindSetsItsOwnDefaults) {
  TSPTheme t;
  const TSPThemeSwitch* sw = t.Switches.Add();
  EXPECT_EQ(sw->Foreground.Font.Style, fsBold | fsUnderline);
  EXPECT_EQ(sw->Foreground.HAlign, 2);
  EXPECT_EQ(sw->Foreground.BorderWidth, 1);
  const TSPThemeLabel* label = t.Labels.Add();
  EXPECT_EQ(label->Background.Color, 0xD2D2D2u);
  EXPECT_EQ(label->Foreground.Font, (TFontData{"Arial", 10, 0x444444, fsBold, 1}));
  const TSPThemeVUMeter* meter = t.Leds.Add();
  EXPECT_FALSE(meter->IsLed);
  EXPECT_EQ(meter->Foreground.Color, 0x00FF00u);
  EXPECT_EQ(meter->Foreground.BorderWidth, 0);
  const TSPThemeSurface* surface = t.Surfaces.Add();
  EXPECT_EQ(surface->Background.BorderHighlight, 0xDDDDDDu);
  EXPECT_EQ(surface->Foreground.HAlign, 0);
  const TSPThemeValueEdit* edit = t.ValueEdits.Add();
  EXPECT_EQ(edit->Foreground.OffTextColor, 0xEEEEEEu);
  EXPECT_EQ(edit->Background.Font.Color, 0u);
  const TSPThemeButton* button = t.Buttons.Add();
  EXPECT_EQ(button->Foreground.Font, (TFontData{"Small Fonts", 7, 0xCCCCCC, 0, 1}));
  EXPECT_EQ(button->Foreground.BorderWidth, 2);
  EXPECT_EQ(button->Background.FrameCount, 1);
}

// Five changes inside a bracket rebuild the work image once, at EndUpdate;
// outside a bracket every setter rebuilds.
TEST(SkinThemes, AnUpdateBracketRebuildsTheWorkImageOnce) {
  TCountingDecoder decoder;
  TCountingFader fader;
  fader.Background.LoadPictureBytes(Bmp(2, 1, {0x112233, 0x445566}), "strip.bmp");
  ASSERT_NE(fader.Background.WorkBitmap(), nullptr);
  decoder.Calls = 0;
  fader.Changes = 0;
  fader.Background.BeginUpdate();
  for (uint32_t c = 1; c <= 5; ++c) fader.Background.SetColor(c);
  EXPECT_EQ(decoder.Calls, 0);
  EXPECT_EQ(fader.Changes, 0);
  fader.Background.EndUpdate();
  EXPECT_EQ(decoder.Calls, 1);
  EXPECT_EQ(fader.Changes, 1);
  for (uint32_t c = 1; c <= 3; ++c) fader.Background.SetColor(c);
  EXPECT_EQ(decoder.Calls, 4);
  EXPECT_EQ(fader.Changes, 4);
  // The "only when different" setters.
  fader.Background.SetXGradient(0);
  fader.Background.SetIgnorePicture(false);
  EXPECT_EQ(fader.Changes, 4);
  fader.Background.SetBorderShade(10);
  EXPECT_EQ(fader.Changes, 5);
}

// A temporary alignment for one paint: restored without OnChange and without a rebuild.
TEST(SkinThemes, SaveAlignAndRestoreAlignCallNoOnChange) {
  TCountingDecoder decoder;
  TCountingFader fader;
  fader.Foreground.LoadPictureBytes(Bmp(1, 1, {0x808080}), "dot.bmp");
  decoder.Calls = 0;
  fader.Changes = 0;
  const int32_t h = fader.Background.HAlign, v = fader.Foreground.VAlign;
  fader.SaveAlign();
  fader.Background.SetHAlign(0);
  fader.Foreground.SetVAlign(0);
  EXPECT_EQ(fader.Background.HAlign, 0);
  fader.RestoreAlign();
  EXPECT_EQ(fader.Background.HAlign, h);
  EXPECT_EQ(fader.Foreground.VAlign, v);
  EXPECT_EQ(fader.Changes, 0);
  EXPECT_EQ(decoder.Calls, 0);
  EXPECT_EQ(fader.Background.UpdateCount(), 0);
  EXPECT_EQ(fader.Foreground.UpdateCount(), 0);
  fader.Background.SetColor(7);  // the bracket is closed again
  EXPECT_EQ(fader.Changes, 1);
}

// Assign copies everything but IgnorePicture; kind fields only from the same kind.
TEST(SkinThemes, AssignKeepsTheTargetsIgnorePicture) {
  TSPThemeFader source;
  source.Name = "Src";
  source.IsSlider = false;
  source.PointerColor = 0x123456;
  source.Background.LoadPictureBytes(Bmp(1, 1, {0xFF0000}), "one.bmp");
  source.Background.SetFrameCount(7);
  source.Background.SetXGradient(-26);
  source.Background.SetIgnorePicture(false);
  TSPThemeFader target;
  target.Background.SetIgnorePicture(true);
  target.Assign(source);
  EXPECT_TRUE(target.Background.IgnorePicture);
  EXPECT_EQ(target.Name, "Src");
  EXPECT_FALSE(target.IsSlider);
  EXPECT_EQ(target.PointerColor, 0x123456u);
  EXPECT_EQ(target.Background.Picture, source.Background.Picture);
  EXPECT_EQ(target.Background.PictureName, "one.bmp");
  EXPECT_EQ(target.Background.FrameCount, 7);
  EXPECT_EQ(target.Background.XGradient, -26);
  ASSERT_NE(target.Background.WorkBitmap(), nullptr);

  TSPThemeVUMeter meter;
  meter.IsLed = true;
  TSPThemeFader fromMeter;
  fromMeter.Assign(meter);
  EXPECT_TRUE(fromMeter.IsSlider);  // not a fader: its own fields stay
  EXPECT_EQ(fromMeter.Foreground.Color, meter.Foreground.Color);
}

TEST(SkinThemes, ClearStylesDropsPicturesAndGivesFrameCountMinusOne) {
  TSPThemeFader f;
  for (TSPThemeControlStyle* st : {&f.Background, &f.Foreground}) st->LoadPictureBytes(Bmp(1, 1, {1}), "p.bmp");
  f.ClearStyles();
  for (const TSPThemeControlStyle* st : {&f.Background, &f.Foreground}) {
    EXPECT_EQ(st->FrameCount, -1);
    EXPECT_TRUE(st->Picture.Empty());
    EXPECT_TRUE(st->PictureName.empty());
    EXPECT_EQ(st->WorkBitmap(), nullptr);
  }
}

// Theme assign replaces the lists (2 knobs into 5 leaves 2) and copies in order.
TEST(SkinThemes, ThemeAssignReplacesEveryList) {
  TSPTheme source, target;
  source.Name = "Source";
  for (const char* n : {"a", "b"}) source.Knobs.Add()->Name = n;
  source.Leds.Add()->IsLed = true;
  for (int i = 0; i < 5; ++i) target.Knobs.Add();
  target.Surfaces.Add();
  target.Assign(source);
  EXPECT_EQ(target.Name, "Source");
  ASSERT_EQ(target.Knobs.Count(), 2);
  EXPECT_EQ(target.Knobs.Get(1)->Name, "b");
  EXPECT_EQ(target.Surfaces.Count(), 0);
  ASSERT_EQ(target.Leds.Count(), 1);
  EXPECT_TRUE(target.Leds.Get(0)->IsLed);
  EXPECT_NE(target.Knobs.Get(0), source.Knobs.Get(0));
}

// The work image: decoded by the name's extension only; the bottom-left
// pixel's colour turns transparent when asked for.
TEST(SkinThemes, TheWorkImageDecodesKnownNamesAndKeysTheBottomLeftColour) {
  const std::vector<uint8_t> bytes = Bmp(2, 2, {0x00FF00, 0xFF0000, 0xFF0000, 0x0000FF});  // bottom-left red
  const struct {
    const char* Name;
    bool PictureTransparent;
    bool Decoded;
  } cases[] = {{"knob.bmp", true, true}, {"KNOB.BMP", false, true}, {"knob.xyz", true, false},
               {"x./../../y", true, false}, {"noextension", false, false}};
  for (const auto& c : cases) {
    TSPThemeLabel label;
    label.Background.SetPictureTransparent(c.PictureTransparent);
    label.Background.LoadPictureBytes(bytes, c.Name);
    EXPECT_EQ(label.Background.Picture.Bytes, bytes) << c.Name;  // the bytes stay either way
    const TPicture* work = label.Background.WorkBitmap();
    ASSERT_EQ(work != nullptr, c.Decoded) << c.Name;
    if (!work) continue;
    const uint32_t keyedAlpha = c.PictureTransparent ? 0u : 0xFFu;
    EXPECT_EQ(work->Pixel(0, 0), 0xFF00FF00u) << c.Name;
    EXPECT_EQ(work->Pixel(1, 0) >> 24, keyedAlpha) << c.Name;
    EXPECT_EQ(work->Pixel(0, 1) >> 24, keyedAlpha) << c.Name;
    EXPECT_EQ(work->Pixel(0, 1) & 0xFFFFFFu, 0xFF0000u) << c.Name;
    EXPECT_EQ(work->Pixel(1, 1), 0xFF0000FFu) << c.Name;
  }
}

// A bad theme index reached from painting: nothing, one trace line per index, no box.
TEST(SkinThemes, GetAItemWithABadIndexLogsOnceAndShowsNothing) {
  ScopedHeadlessUi ui;
  ResetTraceLog();
  TSPThemes themes;
  themes.Add(std::make_unique<TSPTheme>())->Name = "Only";
  EXPECT_EQ(themes.GetAItem(0)->Name, "Only");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(themes.GetAItem(1), nullptr);
    EXPECT_EQ(themes.GetAItem(-5), nullptr);
  }
  EXPECT_EQ(TraceLogLines(), (std::vector<std::string>{"EXCEPTION in  TSPThemes.GetAItem() - Index = 1",
                                                       "EXCEPTION in  TSPThemes.GetAItem() - Index = -5"}));
  EXPECT_TRUE(ui->Calls().empty());
  ResetTraceLog();
}

// Menus: one item per theme or style, the clicked tag handed back, the selected one ticked.
TEST(SkinThemes, FillMenuTagsAndTicksTheSelectedItem) {
  TSPThemes themes;
  for (const char* n : {"One", "Two", "Three"}) themes.Add(std::make_unique<TSPTheme>())->Name = n;
  TMenuModel menu;
  int clicked = -1;
  themes.FillMenu(menu, 100, 101, [&](int tag) { clicked = tag; });
  ASSERT_EQ(menu.Items.size(), 3u);
  EXPECT_EQ(menu.Items[1].Caption, "Two");
  EXPECT_TRUE(menu.Items[1].Checked);
  EXPECT_FALSE(menu.Items[0].Checked);
  menu.Items[2].OnClick();
  EXPECT_EQ(clicked, 102);

  TSPTheme* theme = themes.GetAItem(0);
  for (const char* n : {"Small", "Big"}) theme->Knobs.Add()->Name = n;
  TMenuModel styles;
  theme->Knobs.FillMenu(styles, 1, [&](int index) { clicked = index; });
  ASSERT_EQ(styles.Items.size(), 2u);
  EXPECT_EQ(styles.Items[1].Caption, "Big");
  EXPECT_TRUE(styles.Items[1].Checked);
  styles.Items[0].OnClick();
  EXPECT_EQ(clicked, 0);
}

// Lists take only their own kind; the editor's kind indices name the lists.
TEST(SkinThemes, ListsHoldOneKindAndAnswerToTheEditorsKindIndex) {
  TSPTheme t;
  EXPECT_EQ(t.Knobs.Append(std::make_unique<TSPThemeVUMeter>()), nullptr);
  EXPECT_EQ(t.Knobs.Count(), 0);
  const TSPThemeControlList* expected[] = {&t.VertSliders, &t.HorzSliders, &t.Knobs,    &t.Leds,
                                           &t.VertMeters,  &t.HorzMeters,  &t.Switches, &t.Labels,
                                           &t.Surfaces,    &t.ValueEdits,  &t.Buttons};
  for (int k = 0; k < kSPThemeEditorKinds; ++k) EXPECT_EQ(t.ListOfEditorKind(k), expected[k]) << k;
  EXPECT_EQ(t.ListOfEditorKind(11), nullptr);
  EXPECT_EQ(t.ListOfEditorKind(-1), nullptr);
}

// Styles showing the same picture share one work image; a different keying is another image.
TEST(SkinThemes, StylesWithTheSamePictureShareOneWorkImage) {
  TCountingDecoder decoder;
  const std::vector<uint8_t> bytes = Bmp(2, 1, {0x010101, 0x020202});
  TSPThemeFader a, b, keyed;
  for (TSPThemeFader* f : {&a, &b, &keyed}) {
    f->Background.SetPictureTransparent(f == &keyed);
    f->Background.LoadPictureBytes(bytes, "same.bmp");
  }
  EXPECT_EQ(decoder.Calls, 2);
  EXPECT_EQ(a.Background.WorkBitmap(), b.Background.WorkBitmap());
  EXPECT_NE(a.Background.WorkBitmap(), keyed.Background.WorkBitmap());
  EXPECT_EQ(keyed.Background.WorkBitmap()->Pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(a.Background.WorkBitmap()->Pixel(0, 0) >> 24, 0xFFu);
  // A change of one style's picture leaves the other's image alone.
  b.Background.LoadPictureBytes(Bmp(1, 1, {0x030303}), "other.bmp");
  EXPECT_EQ(a.Background.WorkWidth(), 2);
  EXPECT_EQ(b.Background.WorkWidth(), 1);
}
