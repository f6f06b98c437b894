// The wave editor's effect dialog driven offscreen.
#include <QDir>

#include "dialogs/gui/AudioFileFxDlg.h"
#include "dialogs/gui/DialogDriver.h"

namespace {

using TDlg = TModalDialog_AudioFileFX;

// Runs the wave editor's effect dialog offscreen through its launcher, with a queued script that
// presses the preset buttons and reads the controls. The fade bars hold percentages and their
// labels show them as fractions, refreshed only while fading is on. The order of the clicks
// therefore matters, since a label can still show the preset before. A first run ends with OK and
// hands the settings back, a second with Cancel and leaves them alone.
TEST(AudioFileFxDialog, PresetsSetTheControlsAndLabelsFollowOnlyWhileFading) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& f = static_cast<TDlg&>(d);
    EXPECT_EQ(f.Caption(), "Audio File FX");
    EXPECT_EQ(f.tbFadeIn->value(), 25);
    EXPECT_FALSE(f.tbFadeIn->isEnabled()) << "fade off in the fields";
    EXPECT_EQ(f.lblFadeIn->text(), "0") << "not updated while fading is off";
    f.QuickButton4->click();  // "Smooth Fade In/Out"
    EXPECT_TRUE(f.cbxFade->isChecked());
    EXPECT_TRUE(f.cbxMatchAmplitude->isChecked());
    EXPECT_TRUE(f.tbFadeOut->isEnabled());
    // The preset sets 40 percent, shown as 0.40.
    EXPECT_EQ(f.lblFadeIn->text(), "0.40");
    EXPECT_EQ(f.lblFadeOut->text(), "0.40");
    f.QuickButton5->click();  // "Short Fade In/Out"
    EXPECT_EQ(f.lblFadeOut->text(), "0.04");
    f.cbxMatchAmplitude->setChecked(false);
    f.QuickButton6->click();  // "No Fade" turns matching on
    EXPECT_TRUE(f.cbxMatchAmplitude->isChecked());
    EXPECT_FALSE(f.cbxFade->isChecked());
    EXPECT_EQ(f.tbFadeIn->value(), 0);
    EXPECT_EQ(f.lblFadeIn->text(), "0.04") << "kept while fading is off";
    // Pressed again so that the dialog closes with fading on; the 40 percent checked after OK come
    // from this click.
    f.QuickButton4->click();
    const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(f.grab().toImage().save(dir + "/audio-file-fx.png"));
  });
  // Fading starts off although the fade in is 25, so the bar shows 25 while it is disabled.
  TWaveEffectFields fields{{false, 25, 0, false}};
  ASSERT_TRUE(ExecAudioFileFxDialog(fields));
  EXPECT_TRUE(fields.Settings.MatchAmplitude);
  EXPECT_TRUE(fields.Settings.FadeInOut);
  EXPECT_EQ(fields.Settings.FadeInPercent, 40);
  EXPECT_EQ(fields.Settings.FadeOutPercent, 40);

  // The script switches fading off and then cancels, so an unchanged FadeInOut shows that nothing
  // was written back.
  driver.Then([](TSeqDialog& d) { static_cast<TDlg&>(d).QuickButton6->click(); }, false);
  EXPECT_FALSE(ExecAudioFileFxDialog(fields));
  EXPECT_TRUE(fields.Settings.FadeInOut) << "Cancel leaves the fields";
}

}  // namespace
