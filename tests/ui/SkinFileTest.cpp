#include <gtest/gtest.h>

#include <filesystem>

#include "../support/FileFaults.h"
#include "base/UiServices.h"
#include "ui/SkinThemes.h"

namespace {

using TBytes = std::vector<uint8_t>;

// The record written out by hand, independently of the writer.
struct TRecord {
  TBytes B;
  void U(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) B.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Raw(const std::string& s) { B.insert(B.end(), s.begin(), s.end()); }
  void Str32(const std::string& s) {
    U(s.size(), 4);
    Raw(s);
  }
  void Str16(const std::string& s) {
    U(s.size() + 1, 2);
    U(s.size(), 1);
    Raw(s);
  }
  void Header(uint32_t version, const std::string& name) {
    Raw("SPTT");
    U(version, 4);
    Str32(name);
  }
  // A state block whose every field is marked by `m`; version gates as stored.
  void State(uint32_t version, uint32_t m, const std::string& pictureName = "", const TBytes& picture = {}) {
    Raw("XSPPICTX");
    Str16(pictureName);
    if (!pictureName.empty()) {
      U(picture.size(), 4);
      B.insert(B.end(), picture.begin(), picture.end());
    }
    U(m + 1, 4);  // FrameCount
    U(1, 1);      // PictureTransparent
    U(0, 1);      // RepeatX
    U(1, 1);      // RepeatY
    U(2, 4);      // SplitMode
    Raw("XfNt");
    Str16("Verdana");
    U(9, 2);
    U(m + 2, 4);
    U(2 | 8, 1);  // bold underline, as stored
    U(0, 2);
    U(1, 1);      // Transparent
    U(m + 3, 4);  // Color
    U(static_cast<uint8_t>(-3), 1);
    U(m + 4, 4);  // BorderHighlight
    U(m + 5, 4);  // BorderShadow
    U(2, 4);      // HAlign
    U(1, 4);      // VAlign
    if (version >= 3) U(m + 6, 4);
    if (version >= 4) {
      U(static_cast<uint16_t>(-26), 2);
      U(16, 2);
      U(1, 1);
    }
  }
  void Fader(uint32_t version, const std::string& name, uint32_t m) {
    Str32(name);
    State(version, m);
    State(version, m + 0x100);
    U(0, 1);  // IsSlider
    U(1, 1);  // Horizontal
    U(2, 4);
    U(5, 4);
    U(0x0000FF, 4);
  }
};

TBytes Bmp1x1(uint32_t rgb) {
  TPicture p;
  p.Width = p.Height = 1;
  p.Pixels = {rgb};
  const std::string b = EncodeBmp24(p);
  return {b.begin(), b.end()};
}

TBytes SkinFileWrite(const TSPTheme& t) {
  TMemoryStream s;
  t.WriteToStream(s);
  return s.Bytes();
}

// A theme whose styles differ from the defaults in every field, in every list.
void Fill(TSPTheme& t) {
  t.Name = "Caf\xC3\xA9 Theme";
  int k = 0;
  for (TSPThemeControlList* list : t.ListsInFileOrder()) {
    for (int i = 0; i < 2; ++i, ++k) {
      TSPThemeControl* c = list->Create();
      c->Name = "Style " + std::to_string(k);
      for (TSPThemeControlStyle* st : {&c->Background, &c->Foreground}) {
        st->BeginUpdate();
        st->LoadPictureBytes(Bmp1x1(0x010203u * static_cast<uint32_t>(k + 1)), "pic" + std::to_string(k) + ".bmp");
        st->SetColor(0x100000u + static_cast<uint32_t>(k));
        st->SetFrameCount(k + 3);
        st->SetPictureTransparent(k % 2 == 0);
        st->SetRepeatX(true);
        st->SetSplitMode(k % 4);
        st->Font = TFontData{"Font" + std::to_string(k), static_cast<int16_t>(6 + k), 0x0A0B0Cu, fsItalic, 0};
        st->SetTransparent(k % 3 == 0);
        st->BorderWidth = static_cast<int8_t>(-k);
        st->SetBorderHighlight(0x111111);
        st->SetBorderShadow(0x222222);
        st->SetHAlign(2);
        st->SetVAlign(1);
        st->SetOffTextColor(0x333333);
        st->SetXGradient(static_cast<int16_t>(-26 + k));
        st->SetBorderShade(16);
        st->SetIgnorePicture(true);
        st->EndUpdate();
      }
      if (auto* f = dynamic_cast<TSPThemeFader*>(c)) {
        f->IsSlider = false;
        f->Horizontal = true;
        f->PointerKind = 2;
        f->PointerWidth = 4;
        f->PointerColor = 0x445566;
      }
      if (auto* m = dynamic_cast<TSPThemeVUMeter*>(c)) m->IsLed = m->Horizontal = true;
    }
  }
}

}  // namespace

// A skin saved and reopened is the same skin, byte for byte, through memory and through a file.
TEST(SkinFile, SaveLoadSaveIsByteIdentical) {
  TSPTheme theme;
  Fill(theme);
  const TBytes first = SkinFileWrite(theme);

  TSPTheme again;
  TMemoryStream in(first);
  again.ReadFromStream(in);
  EXPECT_EQ(in.GetPosition(), in.GetSize());
  EXPECT_EQ(SkinFileWrite(again), first);
  EXPECT_EQ(again.Name, theme.Name);
  const TSPThemeFader* knob = again.Knobs.Get(1);
  ASSERT_NE(knob, nullptr);
  EXPECT_TRUE(knob->Foreground.IgnorePicture);  // which Assign does not copy
  EXPECT_EQ(knob->Foreground.Picture, theme.Knobs.Get(1)->Foreground.Picture);
  EXPECT_NE(knob->Foreground.WorkBitmap(), nullptr);
  EXPECT_EQ(knob->PointerColor, 0x445566u);
  EXPECT_TRUE(again.Leds.Get(0)->IsLed);

  filefaults::TScratchDir dir;
  theme.SaveToFile(dir / "skin.pbs");
  TSPThemes list;
  const TSPTheme* loaded = list.AddFromFile(dir / "skin.pbs");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(SkinFileWrite(*loaded), first);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"skin.pbs"});  // no temporary picture files
}

// Older records: missing lists stay empty and missing fields keep their defaults.
TEST(SkinFile, OlderVersionsLoadWithDefaultsForMissingFields) {
  for (uint32_t version : {1u, 3u, 4u}) {
    SCOPED_TRACE(version);
    TRecord r;
    r.Header(version, "  Old \t");
    r.U(1, 4);  // VertSliders
    r.Fader(version, " First ", 0x10);
    for (int list = 1; list < 9; ++list) r.U(0, 4);
    if (version > 1) {
      r.U(0, 4);  // Scopes
      r.U(0, 4);  // Envelopes
      r.U(1, 4);  // Buttons
      r.Str32("Btn");
      r.State(version, 0x20);
      r.State(version, 0x30);
      r.U(0, 4);  // ValueEdits
    }
    r.Raw("tail");
    TSPTheme t;
    TMemoryStream s(r.B);
    t.ReadFromStream(s);
    EXPECT_EQ(s.GetPosition(), s.GetSize() - 4);
    EXPECT_EQ(t.Name, "Old");
    ASSERT_EQ(t.VertSliders.Count(), 1);
    const TSPThemeFader* f = t.VertSliders.Get(0);
    EXPECT_EQ(f->Name, "First");
    EXPECT_FALSE(f->IsSlider);
    EXPECT_TRUE(f->Horizontal);
    EXPECT_EQ(f->PointerWidth, 5);
    const TSPThemeControlStyle& b = f->Background;
    EXPECT_EQ(b.FrameCount, 0x11);
    EXPECT_EQ(b.SplitMode, 2);
    EXPECT_EQ(b.Font, (TFontData{"Verdana", 9, 0x12, fsBold | fsUnderline, 0}));
    EXPECT_EQ(b.Color, 0x13u);
    EXPECT_EQ(b.BorderWidth, -3);
    EXPECT_EQ(b.BorderShadow, 0x15u);
    EXPECT_EQ(f->Foreground.Color, 0x113u);
    EXPECT_EQ(b.OffTextColor, version >= 3 ? 0x16u : 0u);
    EXPECT_EQ(b.XGradient, version >= 4 ? -26 : 0);
    EXPECT_EQ(b.BorderShade, version >= 4 ? 16 : 0);
    EXPECT_EQ(b.IgnorePicture, version >= 4);
    EXPECT_EQ(t.Buttons.Count(), version > 1 ? 1 : 0);
    EXPECT_EQ(t.Scopes.Count() + t.Envelopes.Count() + t.ValueEdits.Count(), 0);
  }
}

// Foreign data: the theme stays as it was and only the 4 tag bytes are taken.
TEST(SkinFile, AForeignTagLeavesTheThemeAndMovesFourBytes) {
  TSPTheme t;
  t.Name = "Kept";
  t.Knobs.Add();
  TMemoryStream s(TBytes{'I', 'N', 'L', 'S', 'P', 'T', 1, 2, 3, 4});
  t.ReadFromStream(s);
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_EQ(t.Name, "Kept");
  EXPECT_EQ(t.Knobs.Count(), 1);

  // As a file: an empty, unnamed theme is appended.
  filefaults::TScratchDir dir;
  filefaults::Spit(dir / "notaskin.pbs", "GIF89a....");
  TSPThemes list;
  const TSPTheme* added = list.AddFromFile(dir / "notaskin.pbs");
  ASSERT_EQ(list.Count(), 1);
  EXPECT_TRUE(added->Name.empty());
  EXPECT_EQ(added->Knobs.Count(), 0);
}

// Block sizes: the empty picture block is 11 bytes; the font block is
// 4 + (2 + 1 + name length) + 2 + 4 + 1 + 2 bytes.
TEST(SkinFile, PictureAndFontBlocksHaveTheirStoredSizes) {
  TSPThemeLabel label;
  TMemoryStream s;
  label.Background.SaveToStream(s);
  const TBytes& b = s.Bytes();
  ASSERT_GE(b.size(), 15u);
  EXPECT_EQ(TBytes(b.begin(), b.begin() + 11), (TBytes{'X', 'S', 'P', 'P', 'I', 'C', 'T', 'X', 1, 0, 0}));
  EXPECT_EQ(TBytes(b.begin() + 11, b.begin() + 15), (TBytes{1, 0, 0, 0}));  // FrameCount

  for (const std::string& name : {std::string(), std::string("Arial"), std::string(255, 'n')}) {
    TMemoryStream f;
    WriteFontToStream(f, TFontData{name, 8, 0xCCCCCC, fsBold, 1});
    EXPECT_EQ(f.GetSize(), static_cast<int64_t>(4 + (2 + 1 + name.size()) + 2 + 4 + 1 + 2)) << name.size();
  }
}

// The older font form: no tag, the style set stored directly, no character set.
TEST(SkinFile, TheOlderFontFormIsRead) {
  TRecord r;
  r.Str16("Tahoma");
  r.U(11, 2);
  r.U(0x00ABCDEF, 4);
  r.U(1 | 4, 1);  // bold underline
  r.Raw("next");
  TMemoryStream s(r.B);
  TFontData font;
  font.Charset = 77;
  ReadFontFromStream(s, font);
  EXPECT_EQ(font, (TFontData{"Tahoma", 11, 0xABCDEF, fsBold | fsUnderline, 77}));
  EXPECT_EQ(s.GetPosition(), s.GetSize() - 4);
}

// Lying counts and sizes are refused at once with the stream's error; the
// styles read before stay, and nothing of the broken style is kept.
TEST(SkinFile, LyingCountsAndSizesAreRefusedAndEarlierStylesStay) {
  struct TCase {
    const char* Name;
    const char* Refusal;                    // part of the error text
    std::function<void(TRecord&)> Second;  // what follows one good vertical slider
  };
  const TCase cases[] = {
      // A signed count: 2^31 reads as negative, so nothing, and the record then ends early.
      {"list count 2^31", "end of data", [](TRecord& r) { r.U(0x80000000u, 4); }},
      {"list count 2^31-1", "style count 2147483647", [](TRecord& r) { r.U(0x7FFFFFFFu, 4); }},
      {"style count past the bytes left", "style count 3", [](TRecord& r) { r.U(3, 4); }},
      {"picture size 4 GB", "picture size -1",
       [](TRecord& r) {
         r.U(1, 4);
         r.Str32("Big");
         r.Raw("XSPPICTX");
         r.Str16("big.gif");
         r.U(0xFFFFFFFFu, 4);
         r.B.resize(r.B.size() + 256, 0);
       }},
      {"picture size 2 GB", "picture size 2147483632",
       [](TRecord& r) {
         r.U(1, 4);
         r.Str32("Big");
         r.Raw("XSPPICTX");
         r.Str16("big.gif");
         r.U(0x7FFFFFF0u, 4);
         r.B.resize(r.B.size() + 256, 0);
       }},
      {"name length 2^31", "text length 2147483647", [](TRecord& r) {
         r.U(1, 4);
         r.U(0x7FFFFFFFu, 4);
         r.B.resize(r.B.size() + 256, 0);
       }},
      {"truncated style", "", [](TRecord& r) {
         r.U(1, 4);
         r.Str32("Cut");
         r.State(4, 0x40);
         r.B.resize(r.B.size() - 7);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecord r;
    r.Header(4, "Liar");
    r.U(1, 4);
    r.Fader(4, "Good", 0x10);
    c.Second(r);
    ScopedHeadlessUi ui;
    TSPTheme t;
    TMemoryStream s(r.B);
    try {
      t.ReadFromStream(s);
      ADD_FAILURE() << "accepted";
    } catch (const EStreamError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Refusal), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.Name, "Liar");
    ASSERT_EQ(t.VertSliders.Count(), 1);
    EXPECT_EQ(t.VertSliders.Get(0)->Name, "Good");
    EXPECT_EQ(t.HorzSliders.Count(), 0);
    EXPECT_TRUE(ui->Calls().empty());  // the caller reports, not the reader

    filefaults::TScratchDir dir;
    filefaults::Spit(dir / "liar.pbs", std::string(r.B.begin(), r.B.end()));
    TSPThemes list;
    try {
      list.AddFromFile(dir / "liar.pbs");
      ADD_FAILURE() << "accepted";
    } catch (const EStreamError& e) {
      EXPECT_NE(std::string(e.what()).find("liar.pbs"), std::string::npos) << e.what();
    }
    EXPECT_EQ(list.Count(), 0);
  }
}

// A picture stored under a crafted name keeps its bytes, draws nothing and writes no file.
TEST(SkinFile, APictureNameNeverBecomesAFileName) {
  filefaults::TScratchDir dir;
  const std::string crafted = "x./../../" + std::filesystem::path(dir.Path).filename().string() + "/y";
  TRecord r;
  r.Header(4, "Names");
  r.U(0, 4);
  r.U(0, 4);
  r.U(1, 4);  // Knobs
  r.Str32("K");
  r.State(4, 1, crafted, Bmp1x1(0x123456));
  r.State(4, 2, "good.bmp", Bmp1x1(0x654321));
  r.U(0, 1);
  r.U(0, 1);
  for (int i = 0; i < 3; ++i) r.U(0, 4);
  for (int list = 3; list < 13; ++list) r.U(0, 4);
  TSPTheme t;
  TMemoryStream s(r.B);
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path);
  t.ReadFromStream(s);
  std::filesystem::current_path(cwd);
  const TSPThemeFader* k = t.Knobs.Get(0);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->Background.PictureName, crafted);
  EXPECT_EQ(k->Background.Picture.Bytes, Bmp1x1(0x123456));
  EXPECT_EQ(k->Background.WorkBitmap(), nullptr);
  ASSERT_NE(k->Foreground.WorkBitmap(), nullptr);
  EXPECT_EQ(k->Foreground.WorkBitmap()->Pixel(0, 0), 0x00654321u);  // its own transparent colour
  EXPECT_TRUE(dir.Names().empty());
}

// A failed save keeps the old skin whole.
TEST(SkinFile, AFailedSaveKeepsTheOldFile) {
  filefaults::TScratchDir dir;
  TSPTheme old;
  old.Name = "Old";
  old.SaveToFile(dir / "skin.pbs");
  const std::string before = filefaults::Slurp(dir / "skin.pbs");
  ::chmod(dir.Path.c_str(), 0555);
  TSPTheme changed;
  Fill(changed);
  EXPECT_THROW(changed.SaveToFile(dir / "skin.pbs"), EStreamError);
  ::chmod(dir.Path.c_str(), 0755);
  EXPECT_EQ(filefaults::Slurp(dir / "skin.pbs"), before);
  EXPECT_THROW(changed.SaveToFile(dir / "missing/skin.pbs"), EStreamError);
}
