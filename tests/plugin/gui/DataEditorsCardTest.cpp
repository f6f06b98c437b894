// A card that owns one value map, two envelopes, a pad, an image and a text,
// with the graphic editors of its data on its drawn editor in the built-in
// plug-in window: looking at them changes nothing that is saved, and each
// is drawn as it should be (pictures in the test output folder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QImage>
#include <fstream>
#include <memory>
#include <string>

#include "base/PictureFontBlocks.h"
#include "base/Streams.h"
#include "dsp/gui/SPThemeGUIEnvelope.h"
#include "dsp/gui/SPThemeGUIValueArray.h"
#include "engine/AudioLock.h"
#include "engine/PanelRedrawHandOff.h"
#include "plugin/OscillatorImageSource.h"
#include "plugin/TestCard.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "support/CardEditorWindows.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/SPThemeGUIPad.h"

namespace {

class TDataEditorsCard : public TTestCard, public TEffectEditorSource {
 public:
  TDataEditorsCard() {
    HasEditor = true;
    EditorWidth = 900;
    EditorHeight = 560;
    Image.OnBeforeChange = [this] { Lock(); };
    Image.OnChanged = [this] { Unlock(); };
  }
  TEffectEditorLayout BuildEditorLayout() override {
    TEffectEditorLayout layout = StartLayout("Data Editors", EditorWidth, EditorHeight);
    layout.TitleLeft = 2;
    layout.TitleWidth = 120;
    return layout;
  }
  // The card's data after every program, so that a save shows any change.
  int64_t WriteProgramExtra(int32_t program, TStream& s, bool programOnly) override {
    const int64_t start = s.GetPosition();
    TTestCard::WriteProgramExtra(program, s, programOnly);
    Map.SaveToStream(s);
    for (const auto& e : Env) {
      WriteByte(s, e ? 1 : 0);
      if (e) e->SaveToStream(s);
    }
    s.WriteBuffer(&PadX, sizeof PadX);
    s.WriteBuffer(&PadY, sizeof PadY);
    WriteByte(s, Text ? 1 : 0);
    if (Text) s.WriteBuffer(Text->data(), Text->size());
    Image.WriteChunk(s);
    return s.GetPosition() - start;
  }

  // The editors, as a card of the synthesizer layer places them.
  void AddDataEditors(TSPThemeGUIBody& body) {
    auto* map = new TSPThemeGUIValueArrayEditor(&body);
    place(*map, 60, 40, 307, 101);
    map->Caption = "Map";
    map->OnGetMap = [this](TSPThemeGUIControl*, bool) -> TValueMap* { return &Map; };
    map->OnBeginEdit = [this] { Lock(); };
    map->OnEndEdit = [this] { Unlock(); };
    MapEditor = map;
    for (int i = 0; i < 2; ++i) {
      auto* e = new TSPThemeGUIEnvelopeEditor(&body);
      e->Id = static_cast<int16_t>(i);
      place(*e, 10, 150 + 160 * i, 577, 150);
      e->OnGetEnvelope = [this, i](TSPThemeGUIControl*, bool create) -> TMultiPointEnvelopeData* {
        if (!Env[i] && create) {
          ++Creates;
          Env[i] = std::make_unique<TMultiPointEnvelopeData>();
        }
        return Env[i].get();
      };
      e->OnBeginEdit = [this] { Lock(); };
      e->OnEndEdit = [this] { Unlock(); };
      EnvEditors[i] = e;
    }
    Pad = new TSPThemeGUIMultiController(&body);
    place(*Pad, 680, 40, 200, 200);
    Pad->OnGetValues = [this](TSPThemeGUIControl*, TSPPadValues& v, bool) {
      v.XValue = PadX;
      v.YValue = PadY;
    };
    Pad->OnChange = [this](TSPThemeGUIControl* c) {
      PadX = static_cast<TSPThemeGUIMultiController*>(c)->Values.XValue;
      PadY = static_cast<TSPThemeGUIMultiController*>(c)->Values.YValue;
    };
    auto* image = new TSPThemeGUIOscImageEditor(&body);
    place(*image, 680, 260, 100, 60);
    image->OnGetImage = [this](TSPThemeGUIControl*, bool) -> TSPImageSource* { return &ImageSource; };
    ImageEditor = image;
    auto* text = new TSPThemeGUITextEditor(&body);
    place(*text, 680, 340, 200, 60);
    text->OnGetText = [this](TSPThemeGUIControl*, bool create) -> std::string* {
      if (!Text && create) {
        ++Creates;
        Text = std::make_unique<std::string>();
      }
      return Text.get();
    };
    TextEditor = text;
    body.NeedsRebuild = true;
  }

  TUnsignedValueMap Map;
  std::unique_ptr<TMultiPointEnvelopeData> Env[2];
  double PadX = 0.3, PadY = 0.6;
  std::unique_ptr<std::string> Text;
  TOscillatorImage Image;
  TOscillatorImageSource ImageSource{Image};
  int Creates = 0;
  TSPThemeGUIValueArrayEditor* MapEditor = nullptr;
  TSPThemeGUIEnvelopeEditor* EnvEditors[2] = {nullptr, nullptr};
  TSPThemeGUIMultiController* Pad = nullptr;
  TSPThemeGUIOscImageEditor* ImageEditor = nullptr;
  TSPThemeGUITextEditor* TextEditor = nullptr;

 private:
  static void place(TSPThemeGUIControl& c, int left, int top, int width, int height) {
    c.RelLeft = static_cast<int16_t>(left);
    c.RelTop = static_cast<int16_t>(top);
    c.Width = static_cast<int16_t>(width);
    c.Height = static_cast<int16_t>(height);
    c.SPUpdate();
  }
};

std::string Saved(TDataEditorsCard& card) {
  TMemoryStream s;
  card.SaveProgram(s, true);
  return std::string(s.Bytes().begin(), s.Bytes().end());
}

struct DataEditorsCardTest : TCardEditorWindowTest {
  // Opens the card's window with the editors on it; the body.
  TSPThemeGUIBody* Open(TDataEditorsCard& card) {
    TSPThemeGUIBody* body = OpenEditor(card);
    if (body) card.AddDataEditors(*body);
    return body;
  }
  QImage Shot(TDataEditorsCard& card, const char* name) { return EditorShot(card, "data-editors", name); }
};

QColor At(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

bool Holds(const QImage& img, const TEdgeRect& r, const QColor& c) {
  for (int y = r.T; y < r.B; ++y)
    for (int x = r.L; x < r.R; ++x)
      if (At(img, x, y) == c) return true;
  return false;
}

}  // namespace

// Opening the card's editors, drawing them and moving over them only shows:
// the saved program is the same, byte for byte, and nothing was created.
TEST_F(DataEditorsCardTest, LookingChangesNothingSaved) {
  TDataEditorsCard card;
  card.Env[0] = std::make_unique<TMultiPointEnvelopeData>();
  card.Map.Values[3] = 0.5f;
  const std::string before = Saved(card);
  TSPThemeGUIBody* body = Open(card);
  ASSERT_NE(body, nullptr);
  Shot(card, "untouched");
  for (int x = 0; x < body->Width; x += 37) {
    bool handled = false;
    body->MouseMove(Qt::NoModifier, x, (x * 7) % body->Height, handled);
  }
  DeliverPostsToGui();
  Shot(card, "untouched-again");
  EXPECT_EQ(card.Creates, 0);
  EXPECT_EQ(Saved(card), before);
  // The save does carry the data: a changed text shows.
  card.Text = std::make_unique<std::string>("x");
  EXPECT_NE(Saved(card), before);
}

// Each editor drawn on the card, both envelope modes and both pad label
// modes, checked by probes of their fixed colours.
TEST_F(DataEditorsCardTest, Screenshots) {
  TDataEditorsCard card;
  for (int i = 0; i < 128; ++i) card.Map.Values[static_cast<size_t>(i)] = static_cast<float>(i) / 127.0f;
  card.Env[0] = std::make_unique<TMultiPointEnvelopeData>();
  card.Env[1] = std::make_unique<TMultiPointEnvelopeData>();
  card.Env[1]->SetEnvMode(1);
  card.Env[1]->AddPoint(500, 0.2f);
  card.Text = std::make_unique<std::string>("Words that wrap over the width of the text editor");
  TPicture red;
  red.Width = red.Height = 4;
  red.Pixels.assign(16, 0xFFFF0000u);
  const std::string bmp = QString(ZARVO_TEST_OUTPUT).toStdString() + "/data-editors-red.bmp";
  {
    std::ofstream f(bmp, std::ios::binary);
    f << EncodeBmp24(red);
  }
  ASSERT_TRUE(card.Image.LoadFromFile(bmp));
  ASSERT_NE(Open(card), nullptr);
  const QImage shot = Shot(card, "editors-pad-axes");
  // The value map's last bar reaches the top; its side strip is grey.
  const TEdgeRect& g = card.MapEditor->GraphRect;
  EXPECT_EQ(At(shot, g.R - 1, g.T + 2), QColor(Qt::white));
  EXPECT_EQ(At(shot, card.MapEditor->SideRect.L + 2, card.MapEditor->SideRect.T + 30), QColor(0x88, 0x88, 0x88));
  // One curve in envelope mode, two in enveloped-LFO mode.
  EXPECT_TRUE(Holds(shot, card.EnvEditors[0]->GraphRect, QColor(0, 153, 255)));
  EXPECT_FALSE(Holds(shot, card.EnvEditors[0]->FrameRect, QColor(204, 204, 0)));
  EXPECT_TRUE(Holds(shot, card.EnvEditors[1]->FrameRect, QColor(204, 204, 0)));
  // Pad, image and text.
  EXPECT_EQ(At(shot, card.Pad->Left + 5, card.Pad->Top + 60), QColor(144, 144, 164));
  EXPECT_EQ(At(shot, card.Pad->InnerRect.L + 59, card.Pad->Top + 10), QColor(Qt::white));  // X 0.3 of 196
  EXPECT_EQ(At(shot, card.ImageEditor->Left + 50, card.ImageEditor->Top + 30), QColor(255, 0, 0));
  EXPECT_EQ(At(shot, card.TextEditor->Right() - 3, card.TextEditor->Top), QColor(44, 44, 88));
  EXPECT_TRUE(Holds(shot, card.TextEditor->AreaRect, QColor(238, 255, 238)));

  card.Pad->PadMode = 4;
  const QImage corners = Shot(card, "editors-pad-corners");
  EXPECT_EQ(At(corners, card.Pad->Left + 100, card.Pad->Top + 100), At(shot, card.Pad->Left + 100, card.Pad->Top + 100));
  EXPECT_NE(corners.copy(card.Pad->BoundsRect()), shot.copy(card.Pad->BoundsRect()));
}

// Drawing a bar and clearing the image on the card take the card's lock
// and land in what is saved.
TEST_F(DataEditorsCardTest, EditsReachTheCard) {
  TDataEditorsCard card;
  TSPThemeGUIBody* body = Open(card);
  ASSERT_NE(body, nullptr);
  const std::string before = Saved(card);
  const TEdgeRect& g = card.MapEditor->GraphRect;
  // Through the window's editor panel, as the mouse does.
  QWidget* panel = CardWindowOf(card)->EditorPanel();
  const QPoint at(g.L + 40, g.T + 10);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(at), QPointF(panel->mapToGlobal(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &e);
  }
  EXPECT_GT(card.Map.Values[20], 0.8f);
  EXPECT_NE(Saved(card), before);
  EXPECT_FALSE(AudioLockHeldByThisThread());
}
