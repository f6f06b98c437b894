// The sampler window's zone panel in a plain window: showing a zone, the
// not-set marks of a preset zone, an edit dragged over three zones, and the
// reset state without a zone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QSlider>

#include "engine/AudioLock.h"
#include "ui/gui/AudioEdit.h"
#include "views/gui/SamplerZonePanel.h"

namespace {

// Each test gets a bank with one sample, an instrument of four zones on that sample, and a preset
// whose single zone points at the instrument. Only zone 1 is given its own volume, low key and
// attack, so its readouts can be told from those of its neighbours.
class SamplerZonePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAudioLocks();
    Bank.FileName = "panel.mf2";
    TSBSample* s = Bank.Samples.Add();
    s->Header.Length = 100;
    s->SetName("Sine");
    s->SetFormat(1, 44100);
    s->AllocateData();
    Ins = Bank.Instruments.Add();
    Ins->Name = "Lead";
    for (int i = 0; i < 4; ++i) Ins->AddZoneForSample(s)->Name = "zone " + std::to_string(i);
    Ins->Get(1)->Generators.Volume = 0.5f;
    Ins->Get(1)->Generators.KeyLow = 65;
    Ins->Get(1)->Generators.Env1Attack = 200;
    TSBPreset* p = Bank.Presets.Add();
    p->AddZone()->SetInstrument(Ins);
    Bank.Changed();
    Window.resize(520, 620);
    // The window owns the panel and is declared after the bank, so both go while the bank still
    // exists.
    Panel = new TSamplerZonePanel(&Window);
    Panel->resize(520, 620);
    // isVisible() is false for children of a hidden window, so the visibility checks need this.
    Window.show();
  }
  // Gives null for a control that is not a QSlider, so pass slider tags only.
  QSlider* Slider(int tag) { return qobject_cast<QSlider*>(Panel->Control(tag)); }

  TSamplerBank Bank;
  TSBInstrument* Ins = nullptr;
  QWidget Window;
  TSamplerZonePanel* Panel = nullptr;
};

TEST_F(SamplerZonePanelTest, ShowsTheZoneItsReadoutsAndItsEnvelope) {
  // True or false picks preset or instrument; then come its index, the zone shown and the zones an
  // edit writes.
  Panel->SetSelection({&Bank, false, 0, 1, {1}});
  EXPECT_EQ(Panel->Position(51), 500);
  EXPECT_EQ(Panel->Position(161), 65);
  // The expected value comes from the shared conversion, so this checks that the panel uses it,
  // not the curve itself.
  EXPECT_EQ(Panel->Position(54), ZonePositionFromValue(*FindZoneControl(54), 200, false));
  EXPECT_EQ(Panel->edtISampleName->text(), "zone 1");
  EXPECT_EQ(Panel->lblUsingSample->text(), "Sample -> Sine");
  // 20 * log10(0.5) is about -6.02.
  EXPECT_EQ(Panel->lblISVol->text(), "50.00% (-6.02 db)");
  EXPECT_EQ(Panel->env1Graph->Stages.AttackTime, 200);
  EXPECT_FALSE(Panel->aeiPresetBank->isVisible());
  EXPECT_FALSE(Panel->QuickLabel9->isVisible());
  EXPECT_EQ(Panel->PG_InstrSample->count(), 11);
  Panel->PG_InstrSample->setCurrentIndex(1);
  const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
  QDir().mkpath(dir);
  EXPECT_TRUE(Window.grab().save(dir + "/sampler-zone-panel-env1.png"));
  Panel->PG_InstrSample->setCurrentIndex(0);
  EXPECT_TRUE(Window.grab().save(dir + "/sampler-zone-panel.png"));
}

TEST_F(SamplerZonePanelTest, PresetZoneMarksNotSetFieldsAndAnEditClearsTheMark) {
  Panel->SetSelection({&Bank, true, 0, 0, {0}});
  EXPECT_EQ(Panel->Position(51), 500);
  EXPECT_TRUE(Panel->Indeterminate(51));
  EXPECT_EQ(Panel->Position(249), 100);
  EXPECT_TRUE(Panel->Indeterminate(249));
  EXPECT_TRUE(Panel->aeiPresetBank->isVisible());
  QSignalSpy changed(Panel, &TSamplerZonePanel::ValueChanged);
  Slider(51)->setValue(750);
  // Preset and instrument volumes scale differently: 750 gives 0.5 here, while an instrument's 0.5
  // sits at 500.
  EXPECT_FLOAT_EQ(Bank.Presets[0]->Get(0)->Generators.Volume, 0.5f);
  EXPECT_FALSE(Panel->Indeterminate(51));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toInt(), 51);
}

TEST_F(SamplerZonePanelTest, DraggedSliderWritesThreeZonesAndRedrawsOnRelease) {
  Panel->SetSelection({&Bank, false, 0, 1, {1, 2, 3}});
  QSlider* pan = Slider(52);
  // setValue() alone emits no press or release, so the test emits both to frame the drag.
  emit pan->sliderPressed();
  Ins->Get(1)->Generators.KeyLow = 70;  // a change the panel shows only on release
  pan->setValue(750);
  pan->setValue(800);
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(Ins->Get(i)->Generators.Pan, 0.8f) << i;
  EXPECT_FLOAT_EQ(Ins->Get(0)->Generators.Pan, InstrumentDefaultGenerators().Pan);
  // The zone already holds 70, but the panel does not reread it during the drag.
  EXPECT_EQ(Panel->Position(161), 65);
  emit pan->sliderReleased();
  EXPECT_EQ(Panel->Position(161), 70);
  // The redraw reads 0.8 back as 800, so the slider stays where it was dropped.
  EXPECT_EQ(pan->value(), 800);
}

TEST_F(SamplerZonePanelTest, WithoutAZoneTheControlsAreReset) {
  // A zone is shown first so that the reset has a name, sample and attack to clear.
  Panel->SetSelection({&Bank, false, 0, 1, {1}});
  Panel->SetSelection({&Bank, false, 0, -1, {}});
  EXPECT_EQ(Panel->Position(51), 500);
  EXPECT_EQ(Panel->Position(162), 127);
  EXPECT_TRUE(Panel->edtISampleName->text().isEmpty());
  EXPECT_TRUE(Panel->lblUsingSample->text().isEmpty());
  EXPECT_EQ(Panel->env1Graph->Stages.AttackTime, 0);
  // Edits with no zone write nothing.
  Slider(52)->setValue(100);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Ins->Get(i)->Generators.Pan, InstrumentDefaultGenerators().Pan);
}

}  // namespace
