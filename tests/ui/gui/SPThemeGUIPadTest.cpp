#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "plugin/OscillatorImageSource.h"
#include "ui/gui/GetTextDlg.h"
#include "ui/gui/SPThemeGUIPad.h"
#include "ui/gui/SPThemeGUITestKit.h"

namespace {

struct TPadKit {
  TPanelKit Kit;
  TSPThemeGUIMultiController* Pad;
  TSPPadValues Owned{0.25, 0.75, {0.0, 0.0}};
  std::vector<std::pair<double, double>> Reports;
  int CreateCalls = 0;
  explicit TPadKit(int size = 100) {
    Pad = Kit.Add<TSPThemeGUIMultiController>(Kit.Body.get(), 20, 20, size, size);
    Pad->OnGetValues = [this](TSPThemeGUIControl*, TSPPadValues& v, bool create) {
      CreateCalls += create;
      v.XValue = Owned.XValue;
      v.YValue = Owned.YValue;
    };
    Pad->OnChange = [this](TSPThemeGUIControl* c) {
      auto* p = static_cast<TSPThemeGUIMultiController*>(c);
      Owned.XValue = p->Values.XValue;
      Owned.YValue = p->Values.YValue;
      Reports.push_back({p->Values.XValue, p->Values.YValue});
    };
  }
  void Move(int x, int y) {
    bool handled = false;
    Kit.Body->MouseMove(Qt::NoModifier, x, y, handled);
  }
};

QColor At(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

class TFakeImage : public TSPImageSource {
 public:
  bool Has = false, Store = true;
  int Loads = 0, Clears = 0;
  TPicture Pic;
  bool HasImage() const override { return Has; }
  const TPicture& Picture() const override { return Pic; }
  bool StoreInFile() const override { return Store; }
  void SetStoreInFile(bool v) override { Store = v; }
  bool LoadDialog() override {
    ++Loads;
    return false;
  }
  bool SaveDialog() override { return false; }
  void Clear() override {
    ++Clears;
    Has = false;
  }
};

}  // namespace

// A drag sets X and Y from the pointer; beyond the pad they stay at the
// nearest edge. The press alone changes nothing.
TEST(SPThemeGUIPad, DragSetsBothValues) {
  struct {
    int X, Y;
    double Vx, Vy;
  } cases[] = {{70, 70, 0.5, 0.5}, {-50, 500, 0.0, 0.0}, {500, -50, 1.0, 1.0}, {46, 118, 0.25, 0.0}};
  for (const auto& c : cases) {
    TPadKit k;
    k.Kit.Press(50, 50);
    EXPECT_TRUE(k.Reports.empty());
    k.Move(c.X, c.Y);
    k.Kit.Release(c.X, c.Y);
    ASSERT_FALSE(k.Reports.empty());
    EXPECT_DOUBLE_EQ(k.Reports.back().first, c.Vx) << c.X << "," << c.Y;
    EXPECT_DOUBLE_EQ(k.Reports.back().second, c.Vy) << c.X << "," << c.Y;
    EXPECT_EQ(CapturedControl, nullptr);
  }
  // A pad without room gives 0 on that axis.
  TPadKit flat(4);
  flat.Kit.Press(21, 21);
  flat.Move(40, 0);
  EXPECT_DOUBLE_EQ(flat.Reports.back().first, 0.0);
  EXPECT_DOUBLE_EQ(flat.Reports.back().second, 0.0);
}

// With HideCursorOnDrag the pointer is hidden during the drag and comes back
// where the press happened.
TEST(SPThemeGUIPad, HiddenCursorReappearsAtThePress) {
  TPadKit k;
  k.Pad->HideCursorOnDrag = true;
  k.Kit.Pointer.At = QPoint(640, 480);
  k.Kit.Press(50, 50);
  k.Kit.Pointer.At = QPoint(700, 300);
  k.Move(90, 30);
  EXPECT_TRUE(k.Kit.Pointer.CursorHidden);
  k.Kit.Release(90, 30);
  EXPECT_FALSE(k.Kit.Pointer.CursorHidden);
  EXPECT_EQ(k.Kit.Pointer.At, QPoint(640, 480));
  EXPECT_FALSE(k.Pad->IsUpdating());
}

// Painting asks for the values without create and draws the cross-hair at them.
TEST(SPThemeGUIPad, PaintShowsTheOwnersValues) {
  TPadKit k;
  const QImage img = k.Kit.Shown();
  EXPECT_EQ(k.CreateCalls, 0);
  // Inner area (22, 22) - (118, 118): X 0.25 at 46, Y 0.75 at 46.
  EXPECT_EQ(At(img, 46, 100), QColor(Qt::white));
  EXPECT_EQ(At(img, 100, 46), QColor(Qt::white));
  EXPECT_EQ(At(img, 100, 100), QColor(144, 144, 164));
}

// Text: a left press opens the dialog at once and OK takes its text; a
// cancel changes nothing and reports nothing; a right press offers "Clear"
// and "Edit". Painting never makes the text.
TEST(SPThemeGUIText, EditingTheText) {
  struct {
    int Result;
    std::string Expected;
    int Changes;
  } cases[] = {{1, "new words", 1}, {0, "old", 0}};
  for (const auto& c : cases) {
    TPanelKit kit;
    std::unique_ptr<std::string> text;
    int creates = 0, changes = 0;
    auto* t = kit.Add<TSPThemeGUITextEditor>(kit.Body.get(), 20, 20, 120, 60);
    t->OnGetText = [&](TSPThemeGUIControl*, bool create) -> std::string* {
      if (!text && create) {
        text = std::make_unique<std::string>("old");
        ++creates;
      }
      return text.get();
    };
    t->OnChange = [&](TSPThemeGUIControl*) { ++changes; };
    kit.Shown();
    EXPECT_EQ(creates, 0);
    std::string shownText;
    TSPThemeGUITextEditor::TextDialogOpened = [&](TfrmGetText* d) {
      shownText = d->moText->toPlainText().toStdString();
      QTimer::singleShot(0, d, [d, &c] {
        d->moText->setPlainText(QStringLiteral("new words"));
        d->done(c.Result);
      });
    };
    kit.Press(*t);
    TSPThemeGUITextEditor::TextDialogOpened = nullptr;
    EXPECT_EQ(shownText, "old");
    EXPECT_EQ(*text, c.Expected);
    EXPECT_EQ(changes, c.Changes);
    EXPECT_EQ(CapturedControl, nullptr);
    kit.Release();

    kit.Press(*t, Qt::RightButton);
    ASSERT_EQ(kit.MenusShown.size(), 1u);
    EXPECT_EQ(kit.MenusShown[0], "Clear|Edit|");
    kit.Body->PopupMenu->Trigger({"Clear"});
    EXPECT_EQ(*text, "");
    EXPECT_EQ(changes, c.Changes + 1);
  }
}

// The text box goes at the editor and moves up and left in steps of 4
// pixels until it fits the usable area.
TEST(SPThemeGUIText, DialogPlacement) {
  const QRect screen(0, 30, 1920, 1020);  // a panel above
  struct {
    QPoint At;
    QPoint Expected;
  } cases[] = {{{100, 100}, {100, 100}}, {{1800, 1000}, {1620, 848}}, {{1621, 849}, {1617, 849}}};
  for (const auto& c : cases) {
    const QRect r = TSPThemeGUITextEditor::PlaceDialog(c.At, QSize(300, 200), screen);
    EXPECT_EQ(r.topLeft(), c.Expected) << c.At.x();
    EXPECT_TRUE(screen.contains(r));
  }
}

// The image editor: white without a picture, the picture stretched with
// one; painting never makes the image; the menu opens for any button.
TEST(SPThemeGUIImage, PaintAndMenu) {
  TPanelKit kit;
  TFakeImage image;
  int createCalls = 0;
  bool exists = false;
  auto* e = kit.Add<TSPThemeGUIOscImageEditor>(kit.Body.get(), 20, 20, 60, 40);
  e->OnGetImage = [&](TSPThemeGUIControl*, bool create) -> TSPImageSource* {
    createCalls += create;
    if (create) exists = true;
    return exists ? &image : nullptr;
  };
  QImage img = kit.Shown();
  EXPECT_EQ(createCalls, 0);
  EXPECT_EQ(At(img, 50, 40), QColor(Qt::white));
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
    kit.Press(*e, b);
    kit.Release();
  }
  ASSERT_EQ(kit.MenusShown.size(), 3u);
  EXPECT_EQ(kit.MenusShown[0], "[x] Store in file|-|Load|Save|Clear|");
  kit.Body->PopupMenu->Trigger({"Store in file"});
  EXPECT_FALSE(image.Store);

  image.Has = true;
  image.Pic.Width = 2;
  image.Pic.Height = 1;
  image.Pic.Pixels = {0xFFFF0000u, 0xFF0000FFu};
  kit.Body->NeedsRebuild = true;
  img = kit.Shown();
  EXPECT_EQ(At(img, 25, 40), QColor(255, 0, 0));
  EXPECT_EQ(At(img, 75, 40), QColor(0, 0, 255));
}

// "Clear" of a card's image runs between the image's own lock hooks.
TEST(SPThemeGUIImage, ClearRunsBetweenTheImagesHooks) {
  TPanelKit kit;
  TOscillatorImage image;
  TOscillatorImageSource source(image);
  image.HasImage = true;
  std::vector<std::string> steps;
  image.OnBeforeChange = [&] { steps.push_back(image.HasImage ? "lock:image" : "lock:none"); };
  image.OnChanged = [&] { steps.push_back(image.HasImage ? "unlock:image" : "unlock:none"); };
  int changes = 0;
  auto* e = kit.Add<TSPThemeGUIOscImageEditor>(kit.Body.get(), 20, 20, 60, 40);
  e->OnGetImage = [&](TSPThemeGUIControl*, bool) -> TSPImageSource* { return &source; };
  e->OnChange = [&](TSPThemeGUIControl*) { ++changes; };
  kit.OnMenu = [](TMenuModel& m) { m.Trigger({"Clear"}); };
  kit.Press(*e);
  kit.Release();
  EXPECT_EQ(steps, (std::vector<std::string>{"lock:image", "unlock:none"}));
  EXPECT_EQ(changes, 1);
}
