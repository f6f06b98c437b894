/*
 * Checks the compiled-in themes from construction to saved file: their order, style counts, chosen
 * field values, pictures and stored bytes. Tests that read the global Themes list hold a
 * TThemesUnit, which builds the list and frees it at scope end, so no list leaks into the next
 * test. Others call BuildBuiltInTheme directly and own the result; where picture bytes matter they
 * first call RegisterBuiltInSkinPictures. The resource registry outlives a single test, so a test
 * that alters it must put it back.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>

#include "../support/BatchRun.h"
#include "SkinBuiltInPictureTable.h"
#include "base/ResourceRegistry.h"
#include "ui/ColorMath.h"
#include "ui/SkinBuiltInPictures.h"
#include "ui/SkinBuiltInThemes.h"

namespace {

// The start-up unit around one test: the global list built, then freed.
class TThemesUnit {
 public:
  TThemesUnit() { InitSPThemeUnit(); }
  ~TThemesUnit() { DoneSPThemeUnit(); }
  // A copy would run DoneSPThemeUnit a second time for one start.
  TThemesUnit(const TThemesUnit&) = delete;
  TThemesUnit& operator=(const TThemesUnit&) = delete;
};

// Serialises a theme to memory, so two themes can be compared through their stored bytes rather
// than field by field. A field the writer leaves out would not show up as a difference.
std::vector<uint8_t> Record(const TSPTheme& theme) {
  TMemoryStream s;
  theme.WriteToStream(s);
  return s.Bytes();
}

// Returns the first match in list order, so of two styles with one name the later is out of reach.
// An unknown name gives null, and the callers dereference the result unchecked: pass names that
// exist in that theme.
TSPThemeControl* Named(const TSPThemeControlList& list, const std::string& name) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.Get(i)->Name == name) return list.Get(i);
  return nullptr;
}

}  // namespace

TEST(SkinBuiltInThemes, TheUnitBuildsFiveThemesInTheirOrderOnceAndFreesThem) {
  ASSERT_EQ(Themes.get(), nullptr);
  {
    // The inner block ends the unit's life before the last check, which needs the destructor to
    // have run.
    TThemesUnit unit;
    ASSERT_NE(Themes.get(), nullptr);
    TSPThemes* first = Themes.get();
    InitSPThemeUnit();  // a second start builds nothing
    EXPECT_EQ(Themes.get(), first);
    ASSERT_EQ(Themes->Count(), 5);
    const char* names[] = {"Legacy Zarvo Theme", "Gray Zarvo Theme", "Gray Zarvo Theme 2", "Teal Zarvo Theme",
                           "Blue Zarvo Theme"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Themes->GetAItem(i)->Name, names[i]);
  }
  EXPECT_EQ(Themes.get(), nullptr);
}

TEST(SkinBuiltInThemes, EveryThemeHoldsTheListedNumberOfStyles) {
  for (int t = 0; t < kBuiltInThemeCount; ++t) {
    auto theme = BuildBuiltInTheme(t);
    SCOPED_TRACE(theme->Name);
    EXPECT_EQ(theme->Surfaces.Count(), 9);
    EXPECT_EQ(theme->ValueEdits.Count(), 6);
    EXPECT_EQ(theme->Buttons.Count(), 3);
    // Eight lists of 3 make 24; with 9 surfaces, 6 value displays and 3 buttons a theme has 42
    // styles, the number the batch listing prints. Changing a count here means changing that text
    // too.
    const std::vector<const TSPThemeControlList*> threes = {&theme->Knobs,    &theme->VertSliders, &theme->HorzSliders,
                                                             &theme->Switches, &theme->Labels,      &theme->Leds,
                                                             &theme->VertMeters, &theme->HorzMeters};
    for (const TSPThemeControlList* l : threes) EXPECT_EQ(l->Count(), 3);
    EXPECT_EQ(theme->Scopes.Count(), 0);
    EXPECT_EQ(theme->Envelopes.Count(), 0);
  }
  // One past the last theme and a negative index both give null.
  EXPECT_EQ(BuildBuiltInTheme(5), nullptr);
  EXPECT_EQ(BuildBuiltInTheme(-1), nullptr);
  // The Legacy theme has two surfaces of one name, the third and the ninth.
  auto legacy = BuildBuiltInTheme(0);
  EXPECT_EQ(legacy->Surfaces.Get(2)->Name, "Darker Surface");
  EXPECT_EQ(legacy->Surfaces.Get(8)->Name, "Darker Surface");
  // The colours tell the two namesakes apart, so swapping them would be noticed although the names
  // still match.
  EXPECT_EQ(legacy->Surfaces.Get(2)->Background.Color, 0x111111u);
  EXPECT_EQ(legacy->Surfaces.Get(8)->Background.Color, 0x575757u);
}

TEST(SkinBuiltInThemes, DefaultKnobAndGrayValueDisplay) {
  TThemesUnit unit;
  for (int t = 0; t < kBuiltInThemeCount; ++t) {
    const TSPThemeFader* knob = Themes->GetAItem(t)->Knobs.Get(1);
    EXPECT_EQ(knob->Name, "Default Knob");
    EXPECT_EQ(knob->Background.PictureName, "SPTHEMESILVER_KNOBDEFAULT.gif");
    EXPECT_EQ(knob->Background.FrameCount, 48);
    // A knob made from a new fader keeps the knob defaults it was created with.
    EXPECT_FALSE(knob->IsSlider);
    EXPECT_EQ(knob->Background.BorderHighlight, 0x777777u);
    EXPECT_EQ(knob->PointerKind, 1);
    EXPECT_EQ(knob->PointerColor, 0xDDDDDDu);
    EXPECT_EQ(knob->Background.Font.Name, "Trebuchet Ms");
  }
  // Each channel is scaled and capped: 0xD4 is 212, and 212 * 1.3 = 275.6 is held at 255. The
  // value display checked next has this same pair of colours as foreground and background.
  EXPECT_EQ(ScaleColor(0xD4D4D4, 1.3f), 0xFFFFFFu);
  const TSPThemeControl* value = Themes->GetAItem(1)->ValueEdits.Get(0);
  EXPECT_EQ(value->Foreground.Color, 0xFFFFFFu);
  EXPECT_EQ(value->Background.Color, 0xD4D4D4u);
  EXPECT_TRUE(value->Background.IgnorePicture);
  EXPECT_TRUE(value->Foreground.IgnorePicture);
}

// Values the tables give that are easy to get wrong: each names theme, list and style.
TEST(SkinBuiltInThemes, StylesCarryTheirThemesValues) {
  TThemesUnit unit;
  // Indices follow the build order: 0 Legacy, 1 Gray, 2 Gray 2, 3 Teal, 4 Blue. The pointers
  // belong to the list and die with the unit.
  auto theme = [](int i) { return Themes->GetAItem(i); };
  const TSPThemeControl* s = Named(theme(1)->Surfaces, "Background Surface");
  EXPECT_EQ(s->Background.Color, 0x454545u);
  s = Named(theme(3)->Surfaces, "Osc Surface");
  EXPECT_EQ(s->Background.XGradient, -36);
  EXPECT_EQ(s->Background.BorderShade, -26);
  s = Named(theme(3)->Surfaces, "Osc Surface 2");
  EXPECT_EQ(s->Background.BorderShade, 16);
  s = Named(theme(2)->Surfaces, "Osc Surface 2");  // a Legacy tile under another name
  EXPECT_EQ(s->Background.PictureName, "SPTHEMESILVER_SURFACELIGHT.gif");
  EXPECT_EQ(s->Background.Color, 0x444444u);
  EXPECT_EQ(s->Background.XGradient, 0);
  EXPECT_EQ(s->Foreground.Font.Color, 0xDDDDDDu);
  EXPECT_EQ(theme(4)->Surfaces.Get(0)->Foreground.Font.Color, 0xEBEBEBu);
  EXPECT_EQ(theme(3)->Surfaces.Get(0)->Foreground.Font.Color, 0xDDDDDDu);
  s = Named(theme(0)->Surfaces, "Lighter Light");
  EXPECT_EQ(s->Foreground.Font.Color, 0x000000u);
  EXPECT_TRUE(s->Background.RepeatX && s->Background.RepeatY);
  EXPECT_EQ(s->Foreground.Font.Style, fsBold);

  // Value displays: Legacy keeps its pictures' look; the others are painted.
  const TSPThemeControl* v = theme(0)->ValueEdits.Get(1);
  EXPECT_EQ(v->Foreground.Font.Color, 0x111111u);
  // A new value edit starts with 0xEEEEEE here, so zero shows that the theme's own value was
  // written.
  EXPECT_EQ(v->Foreground.OffTextColor, 0u);
  EXPECT_FALSE(v->Background.IgnorePicture);
  v = theme(0)->ValueEdits.Get(4);
  EXPECT_EQ(v->Foreground.OffTextColor, 0x008800u);
  EXPECT_EQ(v->Background.Font.Style, fsBold);
  EXPECT_EQ(v->Foreground.PictureName, "SPTHEMESILVER_VALUEEDITDEFAULTONBIG.gif");
  v = theme(3)->ValueEdits.Get(3);
  // No channel reaches the cap here: 74, 64 and 54 times 1.6 give about 118, 102 and 86.
  EXPECT_EQ(v->Foreground.Color, ScaleColor(0x4A4036, 1.6f));
  EXPECT_EQ(v->Foreground.OffTextColor, 0xF2DEDEu);
  EXPECT_EQ(v->Background.XGradient, 12);
  EXPECT_EQ(v->Foreground.BorderShade, 20);

  // Buttons.
  const TSPThemeControl* b = theme(2)->Buttons.Get(1);
  EXPECT_EQ(b->Foreground.Color, 0xFFFFFFu);
  EXPECT_EQ(b->Foreground.XGradient, -26);
  EXPECT_EQ(b->Background.Font.Style, fsBold | fsUnderline);
  EXPECT_EQ(b->Background.OffTextColor, 0xDDDDDDu);
  EXPECT_EQ(b->Foreground.BorderWidth, 1);
  EXPECT_EQ(theme(0)->Buttons.Get(1)->Foreground.BorderWidth, 2);  // Legacy keeps the kind's default

  // Sliders get the slider row after IsSlider is set.
  const TSPThemeFader* f = theme(0)->HorzSliders.Get(2);
  // True proves little alone, since a new fader already reads as a slider while wearing the knob
  // defaults. The zero highlight (knobs have 0x777777) and the transparent foreground below show
  // that the slider defaults were applied.
  EXPECT_TRUE(f->IsSlider);
  EXPECT_TRUE(f->Horizontal);
  EXPECT_EQ(f->Background.BorderHighlight, 0u);
  EXPECT_TRUE(f->Foreground.Transparent);
  EXPECT_EQ(f->Background.HAlign, 0);
  EXPECT_EQ(f->Background.VAlign, 1);
  EXPECT_EQ(f->Foreground.HAlign, 2);
  EXPECT_EQ(f->Background.PictureName, "SPTHEMESILVER_SLIDERDEFAULTHBIG.gif");
  EXPECT_EQ(f->Background.Font.Style, fsBold);
  EXPECT_FALSE(theme(0)->VertSliders.Get(0)->Horizontal);

  // Meters and LEDs.
  const TSPThemeVUMeter* m = theme(4)->Leds.Get(2);
  // LEDs and meters share one type, and a new one has IsLed false, so the builder must set it for
  // this list.
  EXPECT_TRUE(m->IsLed);
  EXPECT_EQ(m->Background.FrameCount, 10);
  EXPECT_TRUE(m->Background.PictureTransparent);
  EXPECT_EQ(m->Background.Font.Color, 0xFFFFFFu);
  m = theme(4)->HorzMeters.Get(0);
  EXPECT_TRUE(m->Horizontal);
  EXPECT_FALSE(m->IsLed);
  EXPECT_EQ(m->Background.FrameCount, 25);
  EXPECT_EQ(m->Background.PictureName, "SPTHEMESILVER_VUDEFAULTHSMALL.gif");

  // Switches load both faces; labels tile theirs.
  const TSPThemeControl* sw = theme(1)->Switches.Get(2);
  EXPECT_EQ(sw->Foreground.PictureName, "SPTHEMESILVER_SWITCHDEFAULTONBIG.gif");
  EXPECT_EQ(sw->Foreground.Font.Name, "Verdana");
  // A new switch has a bold underlined foreground font; zero shows the theme cleared it.
  EXPECT_EQ(sw->Foreground.Font.Style, 0);
  const TSPThemeControl* label = theme(1)->Labels.Get(2);
  EXPECT_TRUE(label->Background.RepeatX && label->Background.RepeatY);
  EXPECT_EQ(label->Foreground.Font.Size, 22);
}

// Every picture is used, under its resource name, with the bytes compiled in:
// a misspelt name would leave a style silently without its picture.
TEST(SkinBuiltInThemes, EveryPictureIsUsedWithItsRegisteredBytes) {
  TThemesUnit unit;
  std::set<std::string> used;
  for (int t = 0; t < Themes->Count(); ++t)
    for (const TSPThemeControlList* list : Themes->GetAItem(t)->ListsInFileOrder())
      for (int i = 0; i < list->Count(); ++i)
        for (const TSPThemeControlStyle* st : {&list->Get(i)->Background, &list->Get(i)->Foreground}) {
          if (st->PictureName.empty()) {
            EXPECT_TRUE(st->Picture.Empty());
            continue;
          }
          // Cuts the four characters of ".gif". For a name shorter than that the unsigned length
          // wraps and substr returns the whole name, which the next check then rejects.
          const std::string resource = st->PictureName.substr(0, st->PictureName.size() - 4);
          ASSERT_EQ(st->PictureName, resource + ".gif");
          auto registered = LoadResourceStream(resource);
          // Must stop the test here, because the next line dereferences the stream.
          ASSERT_NE(registered, nullptr) << resource;
          EXPECT_EQ(st->Picture.Bytes, registered->Bytes()) << resource;
          used.insert(resource);
        }
  std::set<std::string> all;
  for (const TSkinPictureRow& row : kSkinPictureTable) all.insert(std::string(kSkinPicturePrefix) + row.Suffix);
  // Equality works both ways: a table row that no style uses fails, and so does a style picture
  // missing from the table.
  EXPECT_EQ(used, all);
}

TEST(SkinBuiltInThemes, EachThemeSavesLoadsAndSavesTheSameBytes) {
  RegisterBuiltInSkinPictures();
  for (int t = 0; t < kBuiltInThemeCount; ++t) {
    auto theme = BuildBuiltInTheme(t);
    const std::vector<uint8_t> first = Record(*theme);
    TMemoryStream in(first);
    TSPTheme loaded;
    loaded.ReadFromStream(in);
    // The reader must consume the whole record; bytes left over would mean that reader and writer
    // disagree on the layout.
    EXPECT_EQ(in.GetPosition(), in.GetSize());
    EXPECT_EQ(loaded.Name, theme->Name);
    EXPECT_EQ(Record(loaded), first) << theme->Name;
  }
}

// A missing picture leaves its style without one; the theme is still whole.
TEST(SkinBuiltInThemes, AMissingPictureLeavesOnlyItsStyleBare) {
  RegisterBuiltInSkinPictures();
  // Replaces the registered bytes with none, so the build below finds no picture for the default
  // knob.
  RegisterResource("SPTHEMESILVER_KNOBDEFAULT", {});
  auto theme = BuildBuiltInTheme(3);
  // Restores the registry before the checks, so a failing one cannot leave later tests without the
  // picture. The theme already built is not affected.
  RegisterBuiltInSkinPictures();
  EXPECT_EQ(theme->Knobs.Count(), 3);
  EXPECT_TRUE(theme->Knobs.Get(1)->Background.Picture.Empty());
  // The name is dropped along with the bytes, so the style does not claim a picture it lacks.
  EXPECT_TRUE(theme->Knobs.Get(1)->Background.PictureName.empty());
  // The frame count comes from the theme's values, not from the picture, so it survives.
  EXPECT_EQ(theme->Knobs.Get(1)->Background.FrameCount, 48);
  EXPECT_FALSE(theme->Knobs.Get(2)->Background.Picture.Empty());
  ASSERT_NE(LoadResourceStream("SPTHEMESILVER_KNOBDEFAULT"), nullptr);
}

// Reachable headless: the batch lists the skins and writes one as a skin file.
TEST(SkinBuiltInThemes, TheBatchListsTheSkinsAndWritesOne) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const std::filesystem::path work = std::filesystem::temp_directory_path() / ("zarvo-skins-" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  const batchrun::TRun list = batchrun::Batch(work, "skins");
  ASSERT_EQ(list.Code, 0) << list.Err;
  EXPECT_EQ(list.Out,
            "0\tLegacy Zarvo Theme\t42 styles\n1\tGray Zarvo Theme\t42 styles\n2\tGray Zarvo Theme 2\t42 styles\n"
            "3\tTeal Zarvo Theme\t42 styles\n4\tBlue Zarvo Theme\t42 styles\n");
  const std::string file = (work / "teal.pbs").string();
  // The quotes keep a path containing spaces together as one argument.
  const batchrun::TRun save = batchrun::Batch(work, "skins 3 '" + file + "'");
  ASSERT_EQ(save.Code, 0) << save.Err;
  // The expected theme is built in this process, so its pictures must be registered here for the
  // bytes to match.
  RegisterBuiltInSkinPictures();
  TSPTheme loaded;
  loaded.LoadFromFile(file);
  EXPECT_EQ(Record(loaded), Record(*BuildBuiltInTheme(3)));
  // Index 5 is one past the last theme, so the command must report failure through its exit code.
  EXPECT_NE(batchrun::Batch(work, "skins 5 '" + file + "'").Code, 0);
  std::filesystem::remove_all(work);
}
