#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <filesystem>
#include <unistd.h>

#include "../../base/ProgramHome.h"
#include "app/Localizer.h"
#include "app/StartupSequence.h"
#include "app/gui/FormTranslator.h"
#include "app/gui/MainWindow.h"
#include "base/UiServices.h"

namespace {

// A small window with a label, a memo and a list with two columns.
struct TForm {
  QWidget Window;
  QLabel* Label;
  QPlainTextEdit* Memo;
  QTreeWidget* List;
  TForm() {
    Window.setObjectName("TTestForm");
    Window.setWindowTitle("Title");
    Label = new QLabel("Label", &Window);
    Label->setObjectName("Label1");
    Memo = new QPlainTextEdit("one\ntwo\nthree", &Window);
    Memo->setObjectName("Memo1");
    List = new QTreeWidget(&Window);
    List->setObjectName("List1");
    List->setHeaderLabels({"Name", "Size"});
  }
};

// The user's language for one test, and the folder the program is started from.
struct TLocale {
  std::string Saved[3];
  std::filesystem::path Cwd = std::filesystem::current_path();
  explicit TLocale(const char* lang) {
    const char* vars[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i) {
      const char* v = std::getenv(vars[i]);
      Saved[i] = v ? v : "";
      unsetenv(vars[i]);
    }
    setenv("LANG", lang, 1);
  }
  ~TLocale() {
    const char* vars[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i)
      if (Saved[i].empty())
        unsetenv(vars[i]);
      else
        setenv(vars[i], Saved[i].c_str(), 1);
    std::filesystem::current_path(Cwd);
    Localizer().Close();
  }
};

std::string Fixture() {
  std::ifstream in(std::string(ZARVO_TEST_DATA) + "/app/Zarvo_German.lng", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(FormTranslator, ValuesFollowTheirPaths) {
  const struct {
    const char* Path;
    const char* Value;
    bool Applied;
  } cases[] = {
      {"Caption", "Fenster", true},
      {"Label1.Caption", "Beschriftung", true},
      {"Memo1.Lines[1]", "zwei", true},
      {"Memo1:Lines[2]", "drei", true},  // ":" is "."
      {"List1.Columns[1].Caption", "Gr\xc3\xb6\xc3\x9f" "e", true},
      {"Memo1.Lines[ab]", "nothing", false},  // no number: a property that does not exist
      {"Memo1.Lines[7]", "nothing", false},
      {"List1.Columns[5].Caption", "nothing", false},
      {"NoSuchThing.Caption", "nothing", false},
      {"Label1.NoSuchProperty", "nothing", false},
  };
  TForm f;
  for (const auto& c : cases)
    EXPECT_EQ(ApplyLanguageValue(&f.Window, c.Path, QString::fromUtf8(c.Value)), c.Applied) << c.Path;
  EXPECT_EQ(f.Window.windowTitle(), "Fenster");
  EXPECT_EQ(f.Label->text(), "Beschriftung");
  EXPECT_EQ(f.Memo->toPlainText(), "one\nzwei\ndrei");
  EXPECT_EQ(f.List->headerItem()->text(1), QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e"));
  EXPECT_EQ(f.List->headerItem()->text(0), "Name");
}

TEST(FormTranslator, SectionAppliesToTheWindowAndBreaksLines) {
  TForm f;
  TranslateForm(&f.Window, "");  // no file open: nothing
  EXPECT_EQ(f.Window.windowTitle(), "Title");
  Localizer().LoadLanguageText(
      "[TTestForm]\nCaption=first\nLabel1.Caption=zwei\\nZeilen\nMemo1.Text=neu\n[Other]\nCaption=x\n");
  TranslateForm(&f.Window, "");  // the class name names the section: QWidget has none here
  EXPECT_EQ(f.Window.windowTitle(), "Title");
  TranslateForm(&f.Window, "TTestForm");
  EXPECT_EQ(f.Label->text(), "zwei\nZeilen");
  EXPECT_EQ(f.Memo->toPlainText(), "neu");
  EXPECT_EQ(f.Window.windowTitle(), "first");
  Localizer().Close();
}

// The user's language file retitles the main window and two menu items; it is
// found in the program folder's "System/", not in the folder the program was started from.
TEST(FormTranslator, GermanLanguageFileRetitlesTheMainWindow) {
  TProgramHome home;
  home.Write("System/Zarvo_German.lng", Fixture());
  TProgramHome elsewhere;  // a decoy in the current folder
  elsewhere.Write("System/Zarvo_German.lng", "[MainForm]\r\nCaption=Falsch\r\n");
  setenv("ZARVO_HOME", home.Path.c_str(), 1);
  TLocale locale("de_DE.UTF-8");
  std::filesystem::current_path(elsewhere.Path);
  ScopedHeadlessUi ui;
  TAAForm_Main w;
  EXPECT_EQ(w.windowTitle(), "Zarvo Hauptfenster");
  EXPECT_EQ(w.FindAction("File/\xc3\x96" "ffnen ...") != nullptr, true);
  EXPECT_NE(w.FindAction("File/Beenden"), nullptr);
  EXPECT_EQ(w.FindAction("File/Open"), nullptr);
  EXPECT_NE(w.FindAction("File/Save"), nullptr);  // not in the file: English
  EXPECT_EQ(ui->Calls().size(), 0u);
}

TEST(FormTranslator, WithoutItsFileOrInEnglishTheMainWindowStaysEnglish) {
  for (const char* lang : {"de_DE.UTF-8", "en_GB.UTF-8"}) {
    TProgramHome home;
    if (std::string(lang) == "en_GB.UTF-8") home.Write("System/Zarvo_English.lng", "[MainForm]\r\nCaption=Never\r\n");
    TLocale locale(lang);
    ScopedHeadlessUi ui;
    TAAForm_Main w;
    EXPECT_EQ(w.windowTitle(), "Zarvo") << lang;
    EXPECT_NE(w.FindAction("File/Open"), nullptr) << lang;
    EXPECT_NE(w.FindAction("File/Exit"), nullptr) << lang;
    EXPECT_EQ(ui->Calls().size(), 0u) << lang;
  }
}
