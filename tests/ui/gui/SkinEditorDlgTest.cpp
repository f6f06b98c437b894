// The skin editor, driven as a user would (offscreen): walking through every
// style changes nothing, edits land in the state they were made on, the list
// commands, pictures kept as their bytes, and the font.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <functional>

#include "../../support/FileFaults.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/SkinThemes.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/ColorCombo.h"
#include "ui/gui/PictureDecoderQt.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/SkinEditorDlg.h"

namespace {

constexpr int kTeal = 3;
// Row numbers of cmbxType, which are also the kind numbers Theme.ListOfEditorKind takes. Kind 0 is
// the one selected right after Start.
constexpr int kKnobs = 2, kSurfaces = 8, kVertSliders = 0;

// Serialises the whole theme, so one comparison notices a change in any field WriteToStream
// stores, without the tests having to list the fields.
std::vector<uint8_t> Bytes(const TSPTheme& t) {
  TMemoryStream s;
  t.WriteToStream(s);
  return s.Bytes();
}

std::vector<uint8_t> StateBytes(const TSPThemeControlStyle& st) {
  TMemoryStream s;
  st.SaveToStream(s);
  return s.Bytes();
}

// Picks an entry of a drop-down as a user would.
void Pick(QComboBox* box, const QString& text) {
  // findText returns -1 for a missing entry. The ASSERT then returns from Pick, not from the
  // calling test, but it does keep setCurrentIndex(-1) from clearing the box. Picking the entry
  // that is already current emits no change signal.
  const int i = box->findText(text);
  ASSERT_GE(i, 0) << text.toStdString();
  box->setCurrentIndex(i);
}

// The built-in themes in the global list for "New", and a Teal copy to edit.
class SkinEditor : public ::testing::Test {
 protected:
  // InitSPThemeUnit must come before the first use of Themes. Theme is a separate copy of the
  // entry, so edits in a test leave the global list as it is, and that list stays the source of
  // New for an empty kind.
  void SetUp() override {
    InstallQtPictureDecoder();
    InitSPThemeUnit();
    Theme.Assign(*Themes->GetAItem(kTeal));
    // The dialog works on the theme through this pointer, so stored edits can be read straight
    // from Theme. It has to be set before Start; tests with their own theme replace it before
    // calling Open.
    Dlg.Theme = &Theme;
  }
  void TearDown() override { DoneSPThemeUnit(); }
  void Open() { Dlg.Start(); }
  // Selects kind and style by name, on a page.
  void Show(int kind, const std::string& style, int page = 0) {
    // The kind goes first because it decides which styles cmbxControl lists; a style name looked
    // up earlier would be searched in the list of the previous kind. Page 0 is Background, page 1
    // Foreground.
    Dlg.cmbxType->setCurrentIndex(kind);
    Pick(Dlg.cmbxControl, QString::fromStdString(style));
    Dlg.nbStyle->setCurrentIndex(page);
    ASSERT_NE(Dlg.SelectedStyle(), nullptr);
    ASSERT_EQ(Dlg.SelectedStyle()->Name, style);
  }

  // Members are destroyed in reverse order, so the dialog goes before the theme it points to and
  // before the headless services that answer its questions.
  ScopedHeadlessUi Ui_;
  TSPTheme Theme;
  TAForm_SPThemeEditor Dlg;
};

}  // namespace

TEST_F(SkinEditor, WalkingThroughEveryStyleAndPressingOkChangesNothing) {
  const std::vector<uint8_t> before = Bytes(Theme);
  Open();
  EXPECT_EQ(Dlg.SelectedKind(), 0);
  EXPECT_EQ(Dlg.SelectedStyle(), Theme.VertSliders.Get(0));
  int visited = 0;
  for (int kind = 0; kind < 9; ++kind) {
    Dlg.cmbxType->setCurrentIndex(kind);
    const TSPThemeControlList* list = Theme.ListOfEditorKind(kind);
    ASSERT_EQ(Dlg.cmbxControl->count(), list->Count()) << kind;
    EXPECT_EQ(Dlg.ePanel->isHidden(), list->Count() == 0) << kind;
    for (int i = 0; i < Dlg.cmbxControl->count(); ++i) {
      Dlg.cmbxControl->setCurrentIndex(i);
      EXPECT_EQ(Dlg.SelectedStyle(), list->Get(i));
      // Page 1 comes first because each style is entered on page 0: both calls are then real page
      // switches, and a switch is what stores the fields of the page being left.
      for (int page : {1, 0}) {
        Dlg.nbStyle->setCurrentIndex(page);
        ++visited;
      }
    }
  }
  // Two pages are counted per style, so this needs at least 21 styles and keeps the loops from
  // passing on empty lists.
  EXPECT_GT(visited, 40);
  Dlg.btnOk->click();
  EXPECT_EQ(Dlg.ModalResult(), kSkinEditorOk);
  EXPECT_TRUE(Bytes(Theme) == before) << "the theme record changed";
}

TEST_F(SkinEditor, ValuesTheFieldsDoNotOfferAreShownAsTheyAreAndKept) {
  Open();
  Show(kSurfaces, "Osc Surface");
  ASSERT_EQ(Dlg.SelectedStyle()->Background.BorderShade, -26);
  EXPECT_EQ(Dlg.cmBorderOpt->currentText(), QString::fromUtf8("\u221226 %"));
  // Another shade, then the shown one again: stored unchanged.
  Pick(Dlg.cmBorderOpt, "0.1");
  Pick(Dlg.cmBorderOpt, QString::fromUtf8("\u221226 %"));
  Dlg.nbStyle->setCurrentIndex(1);
  EXPECT_EQ(Theme.Surfaces.Get(Dlg.cmbxControl->currentIndex())->Background.BorderShade, -26);
  // A style whose shade the list offers gets no extra item.
  Dlg.nbStyle->setCurrentIndex(0);
  Show(kSurfaces, "Osc Surface 2");
  EXPECT_EQ(Dlg.cmBorderOpt->currentText(), "16 %");
  // The entry for 16 % has taken the place of the one for -26 %: with both kept, the count would
  // be 13.
  EXPECT_EQ(Dlg.cmBorderOpt->count(), 12) << "one extra item, not one per style shown";
  TSPThemeControl* osc2 = Dlg.SelectedStyle();
  Pick(Dlg.cmBorderOpt, "0.3");
  Dlg.cmbxType->setCurrentIndex(kVertSliders);
  EXPECT_EQ(osc2->Background.BorderShade, 30);
}

TEST_F(SkinEditor, ValuesBeyondTheFieldsRangesSurviveLooking) {
  // Values a file may hold that the fields clip or do not list.
  struct Row {
    const char* what;
    std::function<void(TSPThemeControlStyle&)> set;
  };
  const Row rows[] = {
      {"negative border width", [](TSPThemeControlStyle& s) { s.BorderWidth = -3; }},
      {"frame count beyond the field", [](TSPThemeControlStyle& s) { s.SetFrameCount(5000); }},
      {"gradient beyond the field", [](TSPThemeControlStyle& s) { s.SetXGradient(300); }},
      {"alignment past the list", [](TSPThemeControlStyle& s) { s.SetHAlign(7); }},
      {"split mode past the list", [](TSPThemeControlStyle& s) { s.SetSplitMode(9); }},
      {"shade past the list", [](TSPThemeControlStyle& s) { s.SetBorderShade(75); }},
  };
  TSPThemeFader* knob = Theme.Knobs.Get(0);
  // Each setter is applied to both states, so either page of the dialog meets the odd values. The
  // rows touch different fields and therefore add up on one knob.
  for (const Row& r : rows) {
    r.set(knob->Background);
    r.set(knob->Foreground);
  }
  const std::vector<uint8_t> before = Bytes(Theme);
  Open();
  Show(kKnobs, knob->Name, 0);
  EXPECT_EQ(Dlg.cmbxHAlign->currentText(), "7");
  EXPECT_EQ(Dlg.cmBorderOpt->currentText(), "75 %");
  // Goes through the ways of leaving a style one after another: a page switch, a kind switch, a
  // return on page 1 and OK. Each may store the fields, and none may store a clipped value.
  Dlg.nbStyle->setCurrentIndex(1);
  Dlg.cmbxType->setCurrentIndex(kSurfaces);
  Show(kKnobs, knob->Name, 1);
  Dlg.btnOk->click();
  EXPECT_TRUE(Bytes(Theme) == before) << "the theme record changed";
}

TEST_F(SkinEditor, EditsAreStoredIntoTheStateTheyWereMadeOn) {
  Open();
  const std::string name = Theme.Knobs.Get(0)->Name;
  TSPThemeFader* knob = Theme.Knobs.Get(0);
  const std::vector<uint8_t> foreground = StateBytes(knob->Foreground);
  struct Row {
    const char* item;
    int16_t shade;
  };
  // The entries are fractions and the record holds percent: "0.25" gives 25 and "0.05" gives 5,
  // while "Use Colors" gives 0. Each row leaves the dialog on page 1, so Show has to go back to
  // page 0 before the next pick.
  for (const Row& r : {Row{"0.25", 25}, Row{"Use Colors", 0}, Row{"0.5", 50}, Row{"0.05", 5}}) {
    Show(kKnobs, name, 0);
    Pick(Dlg.cmBorderOpt, r.item);
    Dlg.nbStyle->setCurrentIndex(1);  // the switch stores the Background edit
    EXPECT_EQ(knob->Background.BorderShade, r.shade) << r.item;
  }
  EXPECT_EQ(StateBytes(knob->Foreground), foreground);
  // A typed border width and a picked alignment, stored by a kind switch.
  Show(kKnobs, name, 0);
  // setText does not emit editingFinished, as if the cursor were still in the field. The kind
  // switch must therefore read the text itself for 7 to arrive.
  Dlg.aeBorderWidth->Edit()->setText("7");  // typed, not yet left
  Pick(Dlg.cmbxHAlign, "Right");
  Dlg.cmbxType->setCurrentIndex(kSurfaces);
  EXPECT_EQ(knob->Background.BorderWidth, 7);
  EXPECT_EQ(knob->Background.HAlign, 2);
  EXPECT_EQ(StateBytes(knob->Foreground), foreground);
}

TEST_F(SkinEditor, CancelStoresNothingMore) {
  Open();
  const std::vector<uint8_t> before = Bytes(Theme);
  Pick(Dlg.cmBorderOpt, "0.35");
  Dlg.btnCancel->click();
  EXPECT_EQ(Dlg.ModalResult(), kSkinEditorCancel);
  EXPECT_TRUE(Bytes(Theme) == before) << "the theme record changed";
}

TEST_F(SkinEditor, NewCopiesTheSelectedStyleOrTheFirstBuiltInOne) {
  TSPTheme empty;
  Dlg.Theme = &empty;
  Open();
  EXPECT_TRUE(Dlg.ePanel->isHidden());
  EXPECT_FALSE(Dlg.Label1->isHidden());
  EXPECT_EQ(Dlg.Label1->Caption(), "NO CONTROL");
  EXPECT_EQ(Dlg.SelectedStyle(), nullptr);

  const TSPThemeFader* legacy = Themes->GetAItem(0)->VertSliders.Get(0);
  ASSERT_NE(legacy, nullptr);
  Dlg.QuickToolButton1->Click();
  ASSERT_EQ(empty.VertSliders.Count(), 1);
  const TSPThemeFader* made = empty.VertSliders.Get(0);
  EXPECT_EQ(made->Name, legacy->Name + "+");
  EXPECT_EQ(StateBytes(made->Background), StateBytes(legacy->Background));
  EXPECT_EQ(StateBytes(made->Foreground), StateBytes(legacy->Foreground));
  EXPECT_EQ(made->IsSlider, legacy->IsSlider);
  EXPECT_EQ(Dlg.SelectedStyle(), made);
  EXPECT_FALSE(Dlg.ePanel->isHidden());
  EXPECT_TRUE(Dlg.Label1->isHidden());

  // With a style selected, New copies it, pending edits included, and selects the copy.
  Pick(Dlg.cmBorderOpt, "0.4");
  // New first stores the pending 0.4 into the selected style and then copies it, so source and
  // copy both hold 40. Copying before storing would leave the copy with the old shade.
  Dlg.QuickToolButton1->Click();
  ASSERT_EQ(empty.VertSliders.Count(), 2);
  EXPECT_EQ(empty.VertSliders.Get(1)->Name, legacy->Name + "++");
  EXPECT_EQ(empty.VertSliders.Get(0)->Background.BorderShade, 40);
  EXPECT_EQ(empty.VertSliders.Get(1)->Background.BorderShade, 40);
  EXPECT_EQ(Dlg.SelectedStyle(), empty.VertSliders.Get(1));
  EXPECT_EQ(Dlg.cmbxControl->currentText().toStdString(), legacy->Name + "++");
}

TEST_F(SkinEditor, DeleteAsksAndTheOnlyStyleLeavesThePanelHidden) {
  Open();
  Dlg.cmbxType->setCurrentIndex(kSurfaces);
  const int count = Theme.Surfaces.Count();
  ASSERT_GE(count, 3);
  Dlg.cmbxControl->setCurrentIndex(2);
  const std::string before = Theme.Surfaces.Get(1)->Name;

  // Answers are queued before the click, since the question is asked and answered inside it. The
  // first one, No, must leave the list untouched.
  Ui_->QueueYesNo(false);
  Dlg.QuickToolButton2->Click();
  EXPECT_EQ(Theme.Surfaces.Count(), count);
  Ui_->QueueYesNo(true);
  Dlg.QuickToolButton2->Click();
  EXPECT_EQ(Theme.Surfaces.Count(), count - 1);
  EXPECT_EQ(Dlg.SelectedStyle()->Name, before);  // the entry before the deleted one
  EXPECT_EQ(Dlg.cmbxControl->count(), count - 1);

  // A kind with one style: deleting it empties the list and hides the panel.
  TSPTheme one;
  one.Knobs.Add()->SetName("Only");
  TAForm_SPThemeEditor dlg;
  dlg.Theme = &one;
  dlg.Start();
  dlg.cmbxType->setCurrentIndex(kKnobs);
  ASSERT_FALSE(dlg.ePanel->isHidden());
  Pick(dlg.cmBorderOpt, "0.2");  // an edit pending on the style that goes
  Ui_->QueueYesNo(true);
  // The pending 0.2 belongs to a style that no longer exists afterwards, so it must not be written
  // through the old pointer once the entry is gone.
  dlg.QuickToolButton2->Click();
  EXPECT_EQ(one.Knobs.Count(), 0);
  EXPECT_EQ(dlg.SelectedStyle(), nullptr);
  EXPECT_TRUE(dlg.ePanel->isHidden());
  EXPECT_FALSE(dlg.Label3->isHidden());
  // With an empty list both commands report and stop. Neither needs a queued answer, and the
  // Confirm list below stays at three questions: two from the first dialog and one from this one.
  dlg.QuickToolButton2->Click();
  dlg.QuickToolButton3->Click();
  EXPECT_EQ(Ui_->Texts(HeadlessUiServices::TCallKind::Info),
            (std::vector<std::string>{"No control to delete", "No control"}));
  EXPECT_EQ(Ui_->Texts(HeadlessUiServices::TCallKind::Confirm),
            (std::vector<std::string>{"Delete control?", "Delete control?", "Delete control?"}));
}

TEST_F(SkinEditor, RenameNamesTheStyleAndItsEntry) {
  Open();
  Ui_->QueueText("  Brushed ");
  Dlg.QuickToolButton3->Click();
  EXPECT_EQ(Theme.VertSliders.Get(0)->Name, "Brushed");
  EXPECT_EQ(Dlg.cmbxControl->itemText(0), "Brushed");
  EXPECT_EQ(Dlg.SelectedStyle(), Theme.VertSliders.Get(0));
  Ui_->QueueText("");  // cancelled
  Dlg.QuickToolButton3->Click();
  EXPECT_EQ(Theme.VertSliders.Get(0)->Name, "Brushed");
}

TEST_F(SkinEditor, PicturesAreKeptAsTheirBytes) {
  filefaults::TScratchDir dir;
  OpenGlobalIni(dir / "Zarvo_L.ini");
  // A GIF of a built-in style, loaded from a file into a style without a picture.
  const TSPThemeFader* strip = nullptr;
  for (int i = 0; i < Theme.Knobs.Count() && !strip; ++i)
    if (!Theme.Knobs.Get(i)->Background.Picture.Empty()) strip = Theme.Knobs.Get(i);
  ASSERT_NE(strip, nullptr);
  const std::vector<uint8_t> gif = strip->Background.Picture.Bytes;
  filefaults::Spit(dir / "knob.gif", std::string(gif.begin(), gif.end()));
  // Begins with a GIF signature but holds no image, so a test of the first bytes alone would
  // accept it; the load has to fail on decoding.
  filefaults::Spit(dir / "broken.gif", "GIF89a but no more");

  TSPTheme theme;
  theme.Surfaces.Add()->SetName("Plain");
  Dlg.Theme = &theme;
  Open();
  Dlg.cmbxType->setCurrentIndex(kSurfaces);
  EXPECT_FALSE(Dlg.lblNoPict->isHidden());
  Ui_->QueueText(dir / "broken.gif");
  Dlg.btnLoadPicture->click();
  EXPECT_EQ(Ui_->Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_FALSE(Dlg.lblNoPict->isHidden());
  Dlg.ButtonSavePicture->click();
  EXPECT_EQ(Ui_->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{"No picture loaded"});

  Ui_->QueueText(dir / "knob.gif");
  Dlg.btnLoadPicture->click();
  EXPECT_EQ(Dlg.PictureFileName(), "knob.gif");
  EXPECT_TRUE(Dlg.lblNoPict->isHidden());
  EXPECT_EQ(ReadGlobalString("PATHS", "PICTUREFILES", ""), dir.Path);
  // "Save" writes the loaded bytes as they are.
  Ui_->QueueText(dir / "copy.gif");
  Dlg.ButtonSavePicture->click();
  EXPECT_EQ(filefaults::Slurp(dir / "copy.gif"), std::string(gif.begin(), gif.end()));
  EXPECT_EQ(Dlg.PictureFileName(), "copy.gif");
  // Another extension would misname the bytes: theirs is added.
  Ui_->QueueText(dir / "copy.png");
  Dlg.ButtonSavePicture->click();
  EXPECT_EQ(filefaults::Slurp(dir / "copy.png.gif"), std::string(gif.begin(), gif.end()));
  EXPECT_EQ(Dlg.PictureFileName(), "copy.png.gif");
  // Saving also renames the picture in the dialog, so the last save decides the name OK stores:
  // copy.gif, not copy.png.gif.
  Ui_->QueueText(dir / "copy.gif");
  Dlg.ButtonSavePicture->click();
  Dlg.btnOk->click();
  const TSPThemeControlStyle& bg = theme.Surfaces.Get(0)->Background;
  EXPECT_EQ(bg.Picture.Bytes, gif);
  EXPECT_EQ(bg.PictureName, "copy.gif");
  EXPECT_EQ(bg.WorkWidth(), strip->Background.WorkWidth());
  EXPECT_TRUE(theme.Surfaces.Get(0)->Foreground.Picture.Empty());

  // Clear empties both.
  Dlg.btnClearPicture->click();
  EXPECT_FALSE(Dlg.lblNoPict->isHidden());
  Dlg.nbStyle->setCurrentIndex(1);
  EXPECT_TRUE(bg.Picture.Empty());
  EXPECT_EQ(bg.PictureName, "");
  CloseGlobalIni();
}

TEST_F(SkinEditor, FontDialogAndFontColourGoIntoTheFont) {
  Open();
  TSPThemeFader* slider = Theme.VertSliders.Get(0);
  const TFontData old = slider->Background.Font;
  // Stands in for the font dialog; returning true means the choice was accepted. The hook is
  // static, so it is reset right after the click and cannot reach later tests.
  TAForm_SPThemeEditor::FontChooser() = [](QFont& f) {
    f = QFont("DejaVu Sans", 13);
    f.setBold(true);
    return true;
  };
  Dlg.ButtonOpenFontDialog->click();
  TAForm_SPThemeEditor::FontChooser() = nullptr;
  EXPECT_EQ(Dlg.edtFontName->text(), "DejaVu Sans");
  Dlg.nbStyle->setCurrentIndex(1);
  EXPECT_EQ(slider->Background.Font.Name, "DejaVu Sans");
  EXPECT_EQ(slider->Background.Font.Size, 13);
  EXPECT_EQ(slider->Background.Font.Style, 1);
  // The chooser's QFont carries neither a colour nor a charset, so both must come from the old
  // font instead of being reset.
  EXPECT_EQ(slider->Background.Font.Color, old.Color);
  EXPECT_EQ(slider->Background.Font.Charset, old.Charset);
  EXPECT_EQ(Dlg.gbFont->title(), "Value Font");
  EXPECT_EQ(Dlg.edtFontName->text().toStdString(), slider->Foreground.Font.Name);

  // The colour field changes only the colour of the font.
  const TFontData fore = slider->Foreground.Font;
  QComboBox* colors = Dlg.ccFontColor->List();
  const int red = colors->findText("Red");
  ASSERT_GE(red, 0);
  colors->setCurrentIndex(red);
  // setCurrentIndex in code emits no activated signal, which Qt sends on a user's choice, so the
  // test emits it itself.
  emit colors->activated(red);
  Dlg.nbStyle->setCurrentIndex(0);
  TFontData want = fore;
  want.Color = 0x0000FF;
  EXPECT_EQ(slider->Foreground.Font, want);
}

TEST_F(SkinEditor, GroupsFollowKindAndPage) {
  Open();
  struct Row {
    int kind, page;
    bool surface, picture, font, repeat, align;
    const char* fontTitle;
  };
  const Row rows[] = {
      {0, 0, false, true, true, false, true, "Caption Font"}, {0, 1, false, true, true, false, true, "Value Font"},
      {2, 1, true, false, true, false, true, "Value Font"},   {4, 0, false, true, true, false, true, "Caption Font"},
      {4, 1, false, false, false, false, true, "Value Font"}, {6, 1, false, true, true, false, false, "Value Font"},
      {7, 1, true, false, true, true, true, "Value Font"},    {8, 1, true, true, true, true, true, "Value Font"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "kind " << r.kind << " page " << r.page);
    Dlg.cmbxType->setCurrentIndex(r.kind);
    Dlg.nbStyle->setCurrentIndex(r.page);
    ASSERT_FALSE(Dlg.ePanel->isHidden());
    // isHidden reads the explicit flag and works although the dialog is not shown; isVisible would
    // be false for every group here.
    EXPECT_EQ(!Dlg.gbSurface->isHidden(), r.surface);
    EXPECT_EQ(!Dlg.gbPicture->isHidden(), r.picture);
    EXPECT_EQ(!Dlg.gbFont->isHidden(), r.font);
    EXPECT_EQ(!Dlg.cbxRepeatX->isHidden(), r.repeat);
    EXPECT_EQ(!Dlg.cmIgnorePict->isHidden(), r.repeat);
    EXPECT_EQ(!Dlg.gbAlign->isHidden(), r.align);
    EXPECT_EQ(Dlg.gbFont->title().toStdString(), r.fontTitle);
    EXPECT_EQ(Dlg.mDesc->toPlainText().toStdString(), TAForm_SPThemeEditor::KindDescription(r.kind));
  }
  Dlg.cmbxType->setCurrentIndex(6);
  EXPECT_EQ(Dlg.gbAlign->title(), "Caption Align");
  EXPECT_EQ(TAForm_SPThemeEditor::KindDescription(3),
            "Leds. Use only background bitmap as a strip.The background font is the caption font if needed.");
}

TEST_F(SkinEditor, HelpShowsTheEditorsTopicWhenTheProgramHasHelp) {
  // The fixture's dialog was built without a hook, and its button is disabled. That is why a
  // second dialog is built once the hook is set.
  EXPECT_FALSE(Dlg.QuickButtonX1->isEnabled());
  std::vector<int> shown;
  TAForm_SPThemeEditor::HelpHook() = [&shown](int context) { shown.push_back(context); };
  TAForm_SPThemeEditor dlg;
  ASSERT_TRUE(dlg.QuickButtonX1->isEnabled());
  dlg.QuickButtonX1->click();
  // The lambda holds a reference to the local vector, so the static hook must be cleared before
  // the test ends.
  TAForm_SPThemeEditor::HelpHook() = nullptr;
  EXPECT_EQ(shown, std::vector<int>{4099});
}

TEST_F(SkinEditor, ExecRunsModallyAndOkEndsIt) {
  Open();
  // Exec blocks, so the click is scheduled beforehand and runs once the modal loop does. Closing
  // the window below, without a button, counts as Cancel, also on a dialog that has been run
  // before.
  QTimer::singleShot(0, &Dlg, [this] {
    EXPECT_TRUE(Dlg.isVisible());
    Dlg.btnOk->click();
  });
  EXPECT_EQ(Dlg.Exec(), kSkinEditorOk);
  EXPECT_EQ(Dlg.windowTitle(), "Plugin Skin Editor");
  QTimer::singleShot(0, &Dlg, [this] { Dlg.close(); });
  EXPECT_EQ(Dlg.Exec(), kSkinEditorCancel);
}
