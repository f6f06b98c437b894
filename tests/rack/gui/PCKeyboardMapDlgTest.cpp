// The PC keyboard map dialog offscreen: typed characters go to the held key
// (Shift+Q, "z"), every one of the 36 keys can be picked, black keys end a
// quarter above the bottom, "Defaults", labels from the shared key table, and
// the picture: a piano with each letter on its key and its octaves named.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include "rack/MidiKeyboard.h"
#include "rack/gui/PCKeyboardMapDlg.h"
#include "ui/gui/VirtualKeys.h"

namespace {

class PCKeyboardMapDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultPCKeyMap(PCKeyMap());
    Dialog = std::make_unique<TfrmPCKeyMap>();
    Dialog->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    Dialog.reset();
    SetDefaultPCKeyMap(PCKeyMap());
  }
  // Holds the mouse on key index and types text with the modifiers.
  void TypeOnKey(int index, char key, Qt::KeyboardModifiers mods = {}) {
    const QPoint at = TPCKeyMapBox::KeyRect(index).center();
    QTest::mousePress(Dialog->pBox, Qt::LeftButton, {}, at);
    QTest::keyClick(Dialog.get(), key, mods);
    QTest::mouseRelease(Dialog->pBox, Qt::LeftButton, {}, at);
  }
  std::unique_ptr<TfrmPCKeyMap> Dialog;
};

struct TPlayed : TMidiKeyboardSink {
  void KeyboardNoteOn(int16_t note, int16_t) override { Notes.push_back(note); }
  void KeyboardNoteOff(int16_t) override {}
  std::vector<int> Notes;
};

TEST_F(PCKeyboardMapDlgTest, ShiftQOnTheFirstKeyMakesQTheRootAndZSilent) {
  TypeOnKey(0, 'Q', Qt::ShiftModifier);
  EXPECT_EQ(PCKeyMap()[0], 81);
  TPlayed played;
  TauMidiKeyboard kb(&played);
  for (uint16_t key : {uint16_t{'Q'}, uint16_t{'Z'}}) {
    kb.KeyDown(TKeyMessage{key, 0});
    kb.KeyUp(TKeyMessage{key, 0});
  }
  EXPECT_EQ(played.Notes, std::vector<int>({48}));  // Q plays entry 0 (before entry 12), Z nothing
}

TEST_F(PCKeyboardMapDlgTest, ALowercaseZStoresACodeNoKeySends) {
  TypeOnKey(5, 'z');
  EXPECT_EQ(PCKeyMap()[5], 122);
  for (int k = Qt::Key_Space; k <= Qt::Key_AsciiTilde; ++k) EXPECT_NE(VirtualKey(k), 122) << k;
  EXPECT_TRUE(VirtualKeyText(122).isEmpty());
  // Typing with no key held changes nothing.
  QTest::keyClick(Dialog.get(), 'A', Qt::ShiftModifier);
  EXPECT_EQ(PCKeyMap()[5], 122);
  EXPECT_EQ(PCKeyMap()[0], 90);
}

TEST_F(PCKeyboardMapDlgTest, EveryKeyCanBePickedAndBlackKeysEndAQuarterAboveTheBottom) {
  for (int i = 0; i < 36; ++i) {
    const QRect r = TPCKeyMapBox::KeyRect(i);
    EXPECT_EQ(TPCKeyMapBox::KeyAt(r.center()), i);
    EXPECT_LE(r.right(), TPCKeyMapBox::kWidth - 1);
    EXPECT_EQ(r.bottom(), TPCKeyMapBox::IsBlackKey(i) ? TPCKeyMapBox::kHeight - TPCKeyMapBox::kHeight / 4 - 1
                                                      : TPCKeyMapBox::kHeight - 1);
  }
  TypeOnKey(35, 'K', Qt::ShiftModifier);
  EXPECT_EQ(PCKeyMap()[35], 'K');
  // The lowest quarter under a black key is the white key beside it.
  const QPoint low(TPCKeyMapBox::KeyRect(1).left() + 2, TPCKeyMapBox::kHeight - 10);
  EXPECT_EQ(TPCKeyMapBox::KeyAt(low), 0);
  QTest::mousePress(Dialog->pBox, Qt::LeftButton, {}, TPCKeyMapBox::KeyRect(4).center());
  QTest::mouseRelease(Dialog->pBox, Qt::LeftButton, {}, TPCKeyMapBox::KeyRect(4).center());
  QTest::mousePress(Dialog->pBox, Qt::LeftButton, {}, low);
  EXPECT_EQ(Dialog->pBox->Selected, 0);
  QTest::mouseRelease(Dialog->pBox, Qt::LeftButton, {}, low);
}

// Along the bottom the picture is a piano's 21 white keys side by side, each
// letter inside its own key; the octaves are named by the notes the keys play.
TEST_F(PCKeyboardMapDlgTest, ThePictureIsAPianoWithEachLetterOnItsKeyAndTheOctavesItPlays) {
  const QImage shot = Dialog->pBox->grab().toImage();
  const int bottom = TPCKeyMapBox::kHeight - 2, letters = TPCKeyMapBox::kHeight - 12;
  std::vector<int> borders;
  for (int x = 0; x < shot.width(); ++x)
    if (shot.pixelColor(x, bottom) == QColor(Qt::black)) borders.push_back(x);
  ASSERT_EQ(borders.size(), 42u);  // each white key's two edges
  std::vector<int> whites;
  for (int i = 0; i < TPCKeyMapBox::kKeys; ++i)
    if (!TPCKeyMapBox::IsBlackKey(i)) whites.push_back(i);
  for (size_t k = 0; k + 1 < borders.size(); k += 2) {
    const int key = whites[k / 2];
    SCOPED_TRACE(key);
    EXPECT_EQ(borders[k + 1] - borders[k], TPCKeyMapBox::kWhiteWidth - 1);
    EXPECT_EQ(TPCKeyMapBox::KeyAt(QPoint((borders[k] + borders[k + 1]) / 2, bottom)), key);
    if (VirtualKeyText(PCKeyMap()[static_cast<size_t>(key)]).isEmpty()) continue;
    // Its letter is drawn inside it, clear of its edges.
    int dark = 0;
    for (int x = borders[k] + 2; x < borders[k + 1] - 1; ++x)
      for (int y = letters - 6; y <= letters + 6; ++y) dark += shot.pixelColor(x, y).value() < 128;
    EXPECT_GT(dark, 3);
    for (int y = letters - 6; y <= letters + 6; ++y)
      EXPECT_EQ(shot.pixelColor(borders[k] + 1, y), QColor(Qt::white)) << "a letter on the key's edge";
  }
  // Z plays C3 and Q C4 until the keyboard is transposed.
  EXPECT_EQ(Dialog->pBox->OctaveCaption(0), "C3");
  EXPECT_EQ(Dialog->pBox->OctaveCaption(12), "C4");
  EXPECT_EQ(Dialog->pBox->OctaveCaption(24), "C5");
  EXPECT_EQ(Dialog->pBox->OctaveCaption(2), "");
  TPCKeyMapBox::FirstNoteOf = [] { return 12 * 5 + 2; };
  EXPECT_EQ(Dialog->pBox->OctaveCaption(10), "C5");
  EXPECT_EQ(Dialog->pBox->OctaveCaption(0), "");
  TPCKeyMapBox::FirstNoteOf = nullptr;
}

TEST_F(PCKeyboardMapDlgTest, DefaultsRestoreAllFortyEntries) {
  TPCKeyMap odd{};
  for (size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<uint16_t>(300 + i);
  PCKeyMap() = odd;
  QTest::mouseClick(Dialog->QuickButton3, Qt::LeftButton);
  TPCKeyMap defaults;
  SetDefaultPCKeyMap(defaults);
  EXPECT_EQ(PCKeyMap(), defaults);
  EXPECT_EQ(PCKeyMap()[kKeyOctaveUp], vk::Up);
}

TEST_F(PCKeyboardMapDlgTest, LabelsComeFromTheSharedKeyTable) {
  const std::pair<uint16_t, const char*> cases[] = {{90, "Z"}, {50, "2"}, {219, "["}, {187, "="}, {37, "Left"}, {0, ""}};
  for (const auto& [code, text] : cases) EXPECT_EQ(VirtualKeyText(code), QString(text)) << code;
  for (uint16_t code = 1; code < 256; ++code) {
    if (const int key = QtKeyOfVirtualKey(code)) {
      EXPECT_EQ(VirtualKey(key), code) << code;  // one table both ways
    }
  }
}

TEST_F(PCKeyboardMapDlgTest, ThePictureShowsTheKeysAndTheHeldOne) {
  const QPoint at = TPCKeyMapBox::KeyRect(2).center();
  QTest::mousePress(Dialog->pBox, Qt::LeftButton, {}, at);
  QApplication::processEvents();
  const QImage shot = Dialog->grab().toImage();
  const QString dir = QString(ZARVO_TEST_OUTPUT) + "/screenshots";
  QDir().mkpath(dir);
  EXPECT_TRUE(shot.save(dir + "/pc-keyboard-map.png"));
  QTest::mouseRelease(Dialog->pBox, Qt::LeftButton, {}, at);
  auto px = [&](int x, int y) { return shot.pixelColor(Dialog->pBox->mapTo(Dialog.get(), QPoint(x, y))); };
  const QRect black = TPCKeyMapBox::KeyRect(1), held = TPCKeyMapBox::KeyRect(2), last = TPCKeyMapBox::KeyRect(35);
  EXPECT_EQ(px(black.left() + 3, 20), QColor(Qt::black));                         // a black key
  EXPECT_EQ(px(black.left() + 3, TPCKeyMapBox::kHeight - 5), QColor(Qt::white));  // below it
  EXPECT_EQ(px(held.left() + 10, 130), QColor(255, 200, 0));                       // the held key
  EXPECT_EQ(px(last.right() - 4, 30), QColor(Qt::white));                          // the last key is drawn
  // The first key carries its octave in red.
  bool red = false;
  for (int x = 0; x < TPCKeyMapBox::kWhiteWidth; ++x)
    for (int y = 0; y < TPCKeyMapBox::kHeight; ++y)
      if (px(x, y).red() > 200 && px(x, y).green() < 80) red = true;
  EXPECT_TRUE(red);
}

}  // namespace
