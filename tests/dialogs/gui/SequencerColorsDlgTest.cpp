// The colour scheme editor offscreen, over a theme that an arrangement window
// follows: live repaint, brightness shifts kept by later edits, presets.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <filesystem>

#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "dialogs/SeqColorsModel.h"
#include "dialogs/gui/SequencerColorsDlg.h"
#include "ui/SeqTheme.h"
#include "ui/gui/ColorCombo.h"
#include "views/gui/ArrangementWindowAdapter.h"
#include "views/gui/SequencerWindows.h"
#include "views/gui/SongWindowsFixture.h"

namespace {

// Holds a theme, an arrangement window drawn from it and the colour dialog editing it, so that a
// change made in the dialog can be checked in three places: the theme field, the dialog's own
// control and the window's pixels. Tests either pick a colour through a control, which writes to
// the theme, or set the theme directly and call ShowTheme to bring the controls up to date.
// Presets are files in the theme's folder, which is why the theme lives under the fixture's
// directory. The pen mode test at the end uses none of this state.
class SequencerColors : public SongWindowsFixture {
 protected:
  void SetUp() override {
    SongWindowsFixture::SetUp();
    // The hooks are shared beyond this fixture, so they are copied before the install and put back
    // in TearDown.
    Saved = SequencerWindowHooks();
    Theme = std::make_unique<TSeqTheme>(Dir + "/SeqTheme");
    InstallArrangementWindow(Theme.get());
    Window = Windows->SequencerWindow(*Song.Seq);
    Window->resize(900, 500);
    Window->show();
    Settle();
    Dlg = std::make_unique<TfrmSeqColors>();
    Dlg->Init(*Theme);
  }
  void TearDown() override {
    // The order matters: the dialog and the installed window were both given the theme, so it is
    // released last, after the dialog, the base fixture and the hooks have let go of it.
    Dlg.reset();
    SongWindowsFixture::TearDown();
    InstallArrangementWindow(nullptr);
    SequencerWindowHooks() = Saved;
    Theme.reset();
  }
  void Settle() {
    Pump();
    QApplication::processEvents();
  }
  QImage Shot() {
    Settle();
    return Window->ClientArea()->grab().toImage();
  }
  // Picks a colour in the entry's field as the user would.
  void Pick(const char* name, TColor c) {
    auto* combo = qobject_cast<TXSColorCombo*>(Dlg->Control(name));
    ASSERT_NE(combo, nullptr) << name;
    combo->SetColor(c);
    // The handler is called by hand below, so it must be set. A failed ASSERT leaves only this
    // helper, and the calling test carries on.
    ASSERT_TRUE(combo->OnChange);
    combo->OnChange(combo);
  }
  TColor Shown(const char* name) { return qobject_cast<TXSColorCombo*>(Dlg->Control(name))->Color(); }

  TSequencerWindowHooks Saved;
  std::unique_ptr<TSeqTheme> Theme;
  std::unique_ptr<TfrmSeqColors> Dlg;
  TAForm_Sequencer* Window = nullptr;
};

TEST_F(SequencerColors, TracksBackgroundRepaintsTheArrangementAtOnce) {
  // TColor keeps red in the lowest byte, so 0x030201 is red 1, green 2, blue 3, the QColor
  // searched for below.
  Theme->Set(&TSeqTheme::TracksBg, 0x030201);
  Dlg->ShowTheme();
  QImage before = Shot();
  QPoint spot(-1, -1);
  // The scan runs from the bottom right corner. The break leaves only the inner loop; the test on
  // spot.x() ends the outer one.
  for (int y = before.height() - 1; y >= 0 && spot.x() < 0; --y)
    for (int x = before.width() - 1; x >= 0; --x)
      if (before.pixelColor(x, y) == QColor(0x01, 0x02, 0x03)) {
        spot = QPoint(x, y);
        break;
      }
  ASSERT_GE(spot.x(), 0) << "no tracks background painted";
  const TColor trackBg = Theme->TrackBg;
  Pick("cmbxTracksBG", 0x00A0FF);
  EXPECT_EQ(Theme->TracksBg, 0x00A0FFu);
  EXPECT_EQ(Theme->TrackBg, trackBg);  // every other entry as it was
  // The same pixel is read again after the edit: 0x00A0FF has red FF, green A0 and blue 00.
  EXPECT_EQ(Shot().pixelColor(spot), QColor(0xFF, 0xA0, 0x00));
}

TEST_F(SequencerColors, BrightnessShiftIsKeptByLaterEdits) {
  ScopedHeadlessUi ui;
  Theme->Set(&TSeqTheme::TrackBg, 0x404040);
  Theme->Set(&TSeqTheme::ClipBg, 0x101010);
  Dlg->ShowTheme();
  (*ui).QueueText("20");
  (*ui).QueueYesNo(false);
  // The click takes its answers from the queue filled above, so both must be queued first; the
  // text 20 is the amount of the shift.
  Dlg->BrightnessClick(false);
  const TColor brightTrack = Theme->TrackBg;
  EXPECT_EQ(brightTrack, AddBrightness(0x404040, 20));
  EXPECT_NE(brightTrack, 0x404040u);
  EXPECT_EQ(Shown("cmbxTrackBg"), brightTrack);
  // Editing another entry must not write the old 0x404040 back over the brightened track colour.
  Pick("cmbxClipBg", 0x0000FF);
  EXPECT_EQ(Theme->ClipBg, 0x0000FFu);
  EXPECT_EQ(Theme->TrackBg, brightTrack);
}

TEST_F(SequencerColors, BorderOptionAndFontKeepTheirParts) {
  auto* opt = qobject_cast<QComboBox*>(Dlg->Control("cmQCButtonBorderOpt"));
  ASSERT_NE(opt, nullptr);
  opt->setCurrentText("-0.25");
  // The option is stored in hundredths, so "-0.25" becomes -25, while 0 is shown as "Use Colors".
  EXPECT_EQ(Theme->QCButtonBorderOpt, -25);
  Dlg->ShowTheme();
  EXPECT_EQ(opt->currentText(), "-0.25");
  Theme->QCButtonBorderOpt = 0;
  Dlg->ShowTheme();
  EXPECT_EQ(opt->currentText(), "Use Colors");

  // A font picked for "Cmd Font" keeps the colour of "Cmd Font Color".
  Pick("cmbxTracksCmdText", 0x00FF00);
  // The chooser is static and would outlive this dialog, so it is reset to null right after the
  // click.
  TfrmSeqColors::FontChooser() = [](QFont& f) {
    f.setFamily("DejaVu Serif");
    f.setPointSize(13);
    f.setBold(true);
    return true;
  };
  Dlg->FontClick(*FindSeqColorEntry("edtTracksCmdFont"));
  TfrmSeqColors::FontChooser() = nullptr;
  EXPECT_EQ(Theme->TracksCmdFont.Size(), 13);
  EXPECT_EQ(Theme->TracksCmdFont.Color(), 0x00FF00u);
  EXPECT_EQ(qobject_cast<QLineEdit*>(Dlg->Control("edtTracksCmdFont"))->text().toStdString(),
            Theme->TracksCmdFont.Name());
}

TEST_F(SequencerColors, PresetsSaveListLoadAndDelete) {
  ScopedHeadlessUi ui;
  const std::string folder = Theme->ThemeFolder();
  Pick("cmbxTimelineBG", 0x112233);
  (*ui).QueueText("a/b: c");
  Dlg->SaveAsClick();
  // The slash and the colon each become an underscore and the inner space stays, so "a/b: c" is
  // saved as "a_b_ c".
  ASSERT_TRUE(std::filesystem::exists(folder + "a_b_ c.sqt"));
  ASSERT_EQ(Dlg->cmbxPreset->count(), 1);
  EXPECT_EQ(Dlg->cmbxPreset->itemText(0), "a_b_ c");
  // A blank name is refused with a message and saves nothing.
  (*ui).QueueText("   ");
  Dlg->SaveAsClick();
  EXPECT_EQ((*ui).Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder + ".sqt"));

  // A different colour is set first, so that the return to 0x112233 can only come from loading the
  // preset.
  Pick("cmbxTimelineBG", 0x445566);
  Dlg->cmbxPreset->setCurrentIndex(0);
  EXPECT_EQ(Theme->TimelineBg, 0x112233u);
  EXPECT_EQ(Shown("cmbxTimelineBG"), 0x112233u);

  Dlg->PageControl1->setCurrentIndex(2);
  QImage shot = Dlg->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  // QImage::save does not create missing folders.
  QDir().mkpath(ZARVO_TEST_OUTPUT);
  EXPECT_TRUE(shot.save(QString(ZARVO_TEST_OUTPUT) + "/frmSeqColors.png"));

  // A name with a path in front must leave the preset alone, while blanks around the right name
  // are trimmed and the file goes.
  Dlg->cmbxPreset->setEditText("../a_b_ c");
  Dlg->DeleteClick();
  EXPECT_TRUE(std::filesystem::exists(folder + "a_b_ c.sqt"));
  Dlg->cmbxPreset->setEditText(" a_b_ c ");
  Dlg->DeleteClick();
  EXPECT_FALSE(std::filesystem::exists(folder + "a_b_ c.sqt"));
  EXPECT_EQ(Dlg->cmbxPreset->count(), 0);
}

TEST(SeqThemePenModes, MapToRasterOperations) {
  EXPECT_EQ(SeqThemePenComposition(0), QPainter::CompositionMode_Difference);
  EXPECT_EQ(SeqThemePenComposition(7), QPainter::RasterOp_SourceXorDestination);
  EXPECT_EQ(SeqThemePenComposition(13), QPainter::CompositionMode_SourceOver);
  EXPECT_EQ(SeqThemePenComposition(16), QPainter::RasterOp_SetDestination);
  EXPECT_EQ(SeqThemePenComposition(11), QPainter::CompositionMode_Destination);
}

}  // namespace
