// Every registered card's drawn editor, page by page as its page buttons
// show them: no drawn control over another, none drawn beyond the panel it
// sits in or over a panel's title, and no caption shortened where it would
// fit whole. A failure names the card, the page and the controls. And an
// editor whose page areas follow the page shown grows and shrinks with it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CardEditorPictures.h"
#include "cards/registry/CardRegistry.h"
#include "engine/AudioLock.h"
#include "engine/PanelRedrawHandOff.h"
#include "plugin/DSPPluginX.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "ui/PictureDecoder.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/PictureDecoderQt.h"
#include "ui/gui/SPThemeGUIControls.h"
#include "ui/gui/SPThemeGUILabels.h"
#include "ui/gui/SkinDraw.h"

namespace {

using card_editor_pictures::WalkShown;

std::string Where(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// The pixels a panel's title covers, drawn alone.
QRect TitleRect(TSPThemeGUIPanel& panel) {
  if (!panel.ShowCaption || !panel.fSPThemeControl || panel.CaptionText().empty()) return {};
  const QRect bounds = panel.BoundsRect();
  if (bounds.isEmpty()) return {};
  QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter dc(&image);
    dc.translate(-bounds.topLeft());
    QRect r = bounds;
    DrawValueBox(*panel.fSPThemeControl, dc, r, panel.CaptionText());
  }
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(line[x]) != 0) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  if (right < 0) return {};
  return QRect(QPoint(left, top), QPoint(right, bottom)).translated(bounds.topLeft());
}

// The skins with their pictures, as the program draws them; afterwards as
// the other suites of this program have them.
void UseSkinPictures() {
  InitAudioLocks();
  InitPostToGui();
  InstallPanelRedrawHandOff();
  DoneSPThemeUnit();
  InstallQtPictureDecoder();
  InitSPThemeUnit();
  InitSPThemeGUIUnit();
}
void DropSkinPictures() {
  DoneSPThemeUnit();
  SetPictureDecoder(nullptr);
  InitSPThemeUnit();
  InitSPThemeGUIUnit();
}

class CardEditorLayout : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() { UseSkinPictures(); }
  static void TearDownTestSuite() { DropSkinPictures(); }

  // The name of the page a control is on: its paged panels from the top,
  // each by its caption or else its page button's.
  std::string PageOf(TSPThemeGUIControl& c) const {
    std::string path;
    for (TSPThemeGUIControl* p = c.Parent; p; p = p->Parent) {
      auto* panel = dynamic_cast<TSPThemeGUIPanel*>(p);
      if (!panel || panel->PageGroup <= 0) continue;
      std::string name = panel->Caption;
      if (name.empty())
        if (auto it = ButtonCaptions.find({panel->PageGroup, panel->PageNo}); it != ButtonCaptions.end())
          name = it->second;
      path = (name.empty() ? "page " + std::to_string(panel->PageNo) : name) + (path.empty() ? "" : "/" + path);
    }
    return path.empty() ? "the editor" : "\"" + path + "\"";
  }
  static std::string Name(TSPThemeGUIControl& c) {
    const std::string caption = c.CaptionText();
    return "\"" + (caption.empty() ? "param " + std::to_string(c.ParamIndex) : caption) + "\"";
  }
  // A finding once, however many page states show it.
  void Report(const std::string& what) {
    if (Reported.insert(what).second) ADD_FAILURE() << GetParam() << ": " << what;
  }
  // The controls shown now, drawn.
  void CheckShown(TSPThemeGUIBody& body) {
    body.NeedsRebuild = true;
    body.Render(nullptr);
    std::vector<std::pair<TSPThemeGUIControl*, TSPThemeGUIPanel*>> drawn;
    std::vector<TSPThemeGUIPanel*> titled;
    WalkShown(body, [&](TSPThemeGUIControl& c, TSPThemeGUIPanel& parent) {
      if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(&c)) {
        // Kept by the panel's corner: a page area that follows its page moves the panels under it.
        auto it = TitlesAt.find(p);
        if (it == TitlesAt.end()) it = TitlesAt.emplace(p, TitleRect(*p).translated(-p->Left, -p->Top)).first;
        Titles[p] = it->second.isEmpty() ? QRect() : it->second.translated(p->Left, p->Top);
        if (!it->second.isEmpty()) titled.push_back(p);
      } else if (c.HasPainted()) {
        drawn.emplace_back(&c, &parent);
      }
    });
    const QRect bodyRect(0, 0, body.Width, body.Height);
    // What each control takes with its caption whole (a shortened one drawn
    // again aside without its limit).
    std::map<TSPThemeGUIControl*, QRect> whole;
    for (const auto& [c, parent] : drawn) {
      if (!c->ShowCaption || c->CaptionRoom <= 0 || c->ShownCaption() == c->CaptionText()) continue;
      const int16_t fitted = c->CaptionRoom;
      const QRect was = c->PaintedRect;
      c->CaptionRoom = 0;
      {
        QPainter dc(&Scratch);
        c->Paint(dc);
      }
      whole[c] = c->PaintedRect;
      c->CaptionRoom = fitted;
      c->PaintedRect = was;
    }
    auto wholeOf = [&](TSPThemeGUIControl* c) {
      auto it = whole.find(c);
      return it == whole.end() ? c->PaintedRect : it->second;
    };
    for (size_t i = 0; i < drawn.size(); ++i) {
      auto& [c, parent] = drawn[i];
      const QRect room = parent == &body ? bodyRect : parent->BoundsRect();
      if (!room.contains(c->PaintedRect))
        Report(Name(*c) + " on " + PageOf(*c) + " drawn " + Where(c->PaintedRect) + " beyond its panel \"" +
               parent->Caption + "\" " + Where(room));
      for (size_t j = i + 1; j < drawn.size(); ++j)
        if (c->PaintedRect.intersects(drawn[j].first->PaintedRect))
          Report(Name(*c) + " " + Where(c->PaintedRect) + " on " + PageOf(*c) + " over " + Name(*drawn[j].first) +
                 " " + Where(drawn[j].first->PaintedRect) + " on " + PageOf(*drawn[j].first));
      for (TSPThemeGUIPanel* p : titled)
        if (c->PaintedRect.intersects(Titles[p]))
          Report(Name(*c) + " " + Where(c->PaintedRect) + " on " + PageOf(*c) + " over the title of \"" + p->Caption +
                 "\" " + Where(Titles[p]));
      // A shortened caption that, whole, still stands 2 pixels clear of the others whole.
      auto it = whole.find(c);
      if (it == whole.end() || !room.contains(it->second)) continue;
      const QRect apart = it->second.adjusted(-2, 0, 2, 0);
      bool clear = true;
      for (const auto& [o, op] : drawn) clear = clear && (o == c || !apart.intersects(wholeOf(o)));
      for (TSPThemeGUIPanel* p : titled) clear = clear && !it->second.intersects(Titles[p]);
      if (clear)
        Report(Name(*c) + " on " + PageOf(*c) + " shown as \"" + c->ShownCaption() + "\" though it fits whole " +
               Where(it->second));
    }
  }

  std::map<std::pair<int, int>, std::string> ButtonCaptions;
  std::map<TSPThemeGUIPanel*, QRect> TitlesAt, Titles;
  std::set<std::string> Reported;
  QImage Scratch;
};

TEST_P(CardEditorLayout, EveryPageDrawsItsControlsClear) {
  const TCardEntry* entry = FindRegisteredCard(GetParam());
  ASSERT_NE(entry, nullptr);
  std::unique_ptr<TDSPPLuginX> card = entry->New();
  if (!card->Initialised()) card->Initialize();
  std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(*card);
  if (!editor) GTEST_SKIP() << "no drawn editor";
  TSPThemeGUIBody* body = CardEditorTree(*editor);
  ASSERT_NE(body, nullptr);
  TDSPEditorPanel host;
  host.Attach(*editor);
  host.grab();  // the body learns its host
  Scratch = QImage(std::max<int>(body->Width, 1), std::max<int>(body->Height, 1), QImage::Format_RGB32);

  // Every page button once, each while it is shown: every page a button reaches is drawn.
  std::vector<TSPThemeGUINotebookButton*> buttons;
  std::function<void(TSPThemeGUIControl*)> all = [&](TSPThemeGUIControl* c) {
    if (auto* b = dynamic_cast<TSPThemeGUINotebookButton*>(c)) buttons.push_back(b);
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c))
      for (TSPThemeGUIControl* k : p->Children) all(k);
  };
  all(body);
  for (TSPThemeGUINotebookButton* b : buttons) ButtonCaptions.emplace(std::pair{b->PageGroup, b->PageNo}, b->Caption);
  std::set<TSPThemeGUINotebookButton*> pressed;
  CheckShown(*body);
  for (bool more = true; more;) {
    more = false;
    WalkShown(*body, [&](TSPThemeGUIControl& c, TSPThemeGUIPanel&) {
      auto* b = dynamic_cast<TSPThemeGUINotebookButton*>(&c);
      if (more || !b || !pressed.insert(b).second) return;
      more = true;
      b->Click(Qt::LeftButton, Qt::NoModifier);
    });
    if (more) CheckShown(*body);
  }
  EXPECT_EQ(pressed.size(), buttons.size()) << "page buttons never shown";
}

TSPThemeGUINotebookButton* PageButton(TSPThemeGUIPanel& root, const std::string& caption, int group) {
  for (TSPThemeGUIControl* c : root.Children) {
    if (auto* b = dynamic_cast<TSPThemeGUINotebookButton*>(c); b && b->Caption == caption && b->PageGroup == group)
      return b;
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c))
      if (TSPThemeGUINotebookButton* b = PageButton(*p, caption, group)) return b;
  }
  return nullptr;
}

// The universal card's and an XSP card's editors are as tall as the pages
// they show: the page area takes the height of the page shown, the effect
// chain's row stays right under it, and the host panel follows the editor's size.
class CardEditorPageAreasFollow : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { UseSkinPictures(); }
  static void TearDownTestSuite() { DropSkinPictures(); }
};

TEST_P(CardEditorPageAreasFollow, TheAreaFollowsThePageShown) {
  const TCardEntry* entry = FindRegisteredCard(GetParam());
  ASSERT_NE(entry, nullptr);
  std::unique_ptr<TDSPPLuginX> card = entry->New();
  if (!card->Initialised()) card->Initialize();
  std::unique_ptr<TCardEditorBody> editor = BuildCardEditor(*card);
  ASSERT_NE(editor, nullptr);
  TSPThemeGUIBody* body = CardEditorTree(*editor);
  ASSERT_NE(body, nullptr);
  TDSPEditorPanel host;
  host.Attach(*editor);
  host.grab();
  TSPThemeGUINotebookButton* reverb = PageButton(*body, "Reverb", 10);
  ASSERT_NE(reverb, nullptr);
  struct TShown {
    int Height, PageBottom, ChainRow;
  };
  auto show = [&](const char* caption) -> TShown {
    TSPThemeGUINotebookButton* b = nullptr;
    for (int group = 1; group < 100 && !b; ++group)
      if (group != 10) b = PageButton(*body, caption, group);
    EXPECT_NE(b, nullptr) << caption;
    if (!b) return {};
    b->Click(Qt::LeftButton, Qt::NoModifier);
    int bottom = 0;
    for (TSPThemeGUIControl* c : body->Children)
      if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c); p && p->PageGroup == b->PageGroup && p->PageNo == p->CurrentPage)
        bottom = p->Bottom();
    EXPECT_EQ(host.size(), QSize(body->Width, body->Height)) << caption;
    return {body->Height, bottom, reverb->Top};
  };
  const TShown master = show("Master"), seq = show("Seq"), again = show("Master");
  EXPECT_GT(seq.PageBottom, master.PageBottom + 200) << "the step sequencers' page is the tallest";
  EXPECT_EQ(seq.Height - master.Height, seq.PageBottom - master.PageBottom);
  EXPECT_EQ(seq.ChainRow - seq.PageBottom, master.ChainRow - master.PageBottom);
  EXPECT_LE(master.ChainRow - master.PageBottom, 8) << "no band under the page shown";
  EXPECT_EQ(again.Height, master.Height);
}
INSTANTIATE_TEST_SUITE_P(UniversalAndXSP, CardEditorPageAreasFollow, ::testing::Values("PAMSynth2", "Sorvane6"));

std::vector<std::string> RegisteredUnits() {
  std::vector<std::string> units;
  for (const TCardEntry& e : RegisteredCards()) units.emplace_back(e.Identity->Unit);
  return units;
}

INSTANTIATE_TEST_SUITE_P(EveryCard, CardEditorLayout, ::testing::ValuesIn(RegisteredUnits()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
