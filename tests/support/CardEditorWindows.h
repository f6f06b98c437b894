#pragma once
// GUI test helpers for drawn card editors: the controls of a tree by class
// and caption, and a fixture that opens a card's editor window the way the
// rack's "Panel" does and grabs pictures of it into the test output folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "engine/AudioLock.h"
#include "engine/PanelRedrawHandOff.h"
#include "plugin/DSPPluginX.h"
#include "plugin/gui/CardEditorBuilder.h"
#include "plugin/gui/DSPEditorPanel.h"
#include "plugin/gui/InternalPluginWindow.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/SPThemeGUIControls.h"

// Every control of the tree that is a T (and has the caption, when given).
template <class T>
std::vector<T*> AllControls(TSPThemeGUIControl* root, const char* caption = nullptr) {
  std::vector<T*> out;
  std::function<void(TSPThemeGUIControl*)> walk = [&](TSPThemeGUIControl* c) {
    if (auto* t = dynamic_cast<T*>(c); t && (!caption || c->Caption == caption)) out.push_back(t);
    if (auto* p = dynamic_cast<TSPThemeGUIPanel*>(c))
      for (int i = 0; i < p->Children.Count(); ++i) walk(p->Children[i]);
  };
  walk(root);
  return out;
}

// The one control of the tree that is a T with the caption; null for none or several.
template <class T>
T* OneControl(TSPThemeGUIControl* root, const char* caption) {
  std::vector<T*> found = AllControls<T>(root, caption);
  return found.size() == 1 ? found[0] : nullptr;
}

// Opens card editors in their own windows; closes them after each test.
struct TCardEditorWindowTest : ::testing::Test {
  static void SetUpTestSuite() {
    InitAudioLocks();
    InitPostToGui();
    InstallPanelRedrawHandOff();
    InitSPThemeUnit();
    InitSPThemeGUIUnit();
  }
  void SetUp() override {
    InstallCardEditorHook();
    DeliverPostsToGui();
  }
  void TearDown() override {
    CloseAllCardWindows();
    CardEditorHook() = {};
    CapturedControl = nullptr;
    DeliverPostsToGui();
  }
  // Opens the card's editor window; its body.
  static TSPThemeGUIBody* OpenEditor(TDSPPLuginX& card) {
    std::string problem;
    EXPECT_TRUE(card.ShowEditor(problem)) << problem;
    TAAForm_InternalPlugin* w = CardWindowOf(card);
    if (!w || !w->EditorPanel()->Body()) return nullptr;
    return CardEditorTree(*w->EditorPanel()->Body());
  }
  // The open editor drawn anew, saved as folder/name.png under the test output.
  static QImage EditorShot(TDSPPLuginX& card, const QString& folder, const QString& name) {
    TAAForm_InternalPlugin* w = CardWindowOf(card);
    if (TSPThemeGUIBody* body = CardEditorTree(*w->EditorPanel()->Body())) body->NeedsRebuild = true;
    const QImage shot = w->EditorPanel()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString dir = QString(ZARVO_TEST_OUTPUT) + "/" + folder;
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/" + name + ".png"));
    return shot;
  }
};
