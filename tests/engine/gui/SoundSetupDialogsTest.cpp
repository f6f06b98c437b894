/*
 * Checks the sound setup dialogs by loading them from live driver or engine objects, changing
 * widgets in code and confirming. Accepted values go first into the driver or engine; a separate
 * write then puts them in the settings file, which is read back through a fresh TIniFile.
 * Questions a dialog asks are answered from a queue in the headless UI, so an answer has to be
 * queued before the click that raises the question. Tests that need JACK ports share a fixture
 * that starts a server, and they are skipped when it cannot start.
 */
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>

#include "../EngineTestSupport.h"
#include "../JackTestServer.h"
#include "base/IniFile.h"
#include "base/UiServices.h"
#include "engine/AsioDriver.h"
#include "engine/DeviceListFactory.h"
#include "engine/EngineClient.h"
#include "engine/MidiDevices.h"
#include "engine/RtAudioDevices.h"
#include "engine/gui/SoundSetupDialogs.h"
#include "ui/TextFormatting.h"

namespace {

using TKind = HeadlessUiServices::TCallKind;

TEST(SoundSetupDialogsTest, DirectSoundDialogClampsLabelsAndStores) {
  InitPostToGui();
  TTempSystemFolder folder;
  ScopedHeadlessUi ui;
  { TIniFile f(SoundEngineSettingsFileName()); f.WriteString("X", "Y", "1"); f.UpdateFile(); }
  TSPDefaultSoundDriver driver(nullptr);
  driver.Open();
  driver.ReadSettings();
  {
    TAForm_DirectSound dlg(driver);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "PulseAudio Setup");
    EXPECT_EQ(dlg.lbOutput->count(), 1);
    EXPECT_EQ(dlg.lblLatency->text(), "399 ms");
    // 624000 bytes in 3.537 s is 176400 bytes per second, the rate of 16-bit stereo at 44100 Hz,
    // so the duration and size labels describe the same buffer.
    EXPECT_EQ(dlg.lblBufferDuration->text(), "Buffer Duration :- 3537 ms");
    EXPECT_EQ(dlg.lblBufferSize->text().toStdString(), "Size(bytes)-" + IntToGroupedText(624000));
    EXPECT_FALSE(dlg.aeTimerInterval->isEnabled());
    EXPECT_FALSE(dlg.aeTimerInterval->toolTip().isEmpty());
    dlg.cbChannels->setCurrentIndex(0);
    dlg.cbInBitrate->setCurrentIndex(0);  // 8 bits, mono: one byte per sample
    EXPECT_EQ(dlg.lblInBufferSize->text().toStdString(),
              "Size (bytes) :- " + IntToGroupedText(dlg.aeInBufCount->value() * dlg.aeInBufSize->value()));
    dlg.tbBufCount->setValue(12);
    dlg.tbLatencyBuffers->setValue(20);
    EXPECT_EQ(dlg.tbLatencyBuffers->value(), 9);
    // This pick must not reach the output format, while the same pick for the input is kept and
    // stored as 8.
    dlg.cbOutBits->setCurrentIndex(0);
    ui->QueueYesNo(true);  // no input selected: continue
    ASSERT_TRUE(dlg.OkClick());
  }
  EXPECT_EQ(driver.Out->LatencyLocks, 9u);
  EXPECT_EQ(driver.Out->WaveFormat.BitsPerSample, 16);  // output always 16 bits
  driver.WriteSettings();
  TIniFile back(SoundEngineSettingsFileName());
  EXPECT_EQ(back.ReadInteger("DEFAULTSOUND_OUTPUT", "BUFFERCOUNT", 0), 12);
  EXPECT_EQ(back.ReadInteger("DEFAULTSOUND_OUTPUT", "LATENCYBUFFERS", 0), 9);
  EXPECT_EQ(back.ReadInteger("DEFAULTSOUND_INPUT", "_BITSPERSAMPLE", 0), 8);
}

TEST(SoundSetupDialogsTest, DefaultDialogOddLockLength) {
  InitPostToGui();
  TTempSystemFolder folder;
  ScopedHeadlessUi ui;
  TSPDefaultSoundDriver driver(nullptr);
  driver.Open();
  // A lock length of 30 is not taken over as it stands: the dialog shows 6, and OK writes that 6
  // back to the driver, so opening and confirming alone changes the setting.
  driver.Out->LockLength = 30;
  driver.Out->LockCount = 3;
  TAForm_DefaultSoundSetup dlg(driver);
  dlg.show();
  EXPECT_EQ(dlg.cmBufSize->currentText(), "6");
  EXPECT_EQ(dlg.tbLatencyBuffers->value(), 2);  // clamp gives 1, the slider's floor is 2
  ASSERT_TRUE(dlg.OkClick());
  EXPECT_EQ(driver.Out->LockLength, 6u);
}

TEST(SoundSetupDialogsTest, EngineOptionsRoundTrip) {
  InitPostToGui();
  TTempSystemFolder folder;
  ScopedHeadlessUi ui;
  TSPSoundEngine engine;
  TAForm_EngineOptions dlg;
  dlg.LoadFrom(engine);
  // The slider counts thousandths: 250 shows as 0.25, while the engine and the file keep the whole
  // number 250.
  dlg.tbDitherDepth->setValue(250);
  EXPECT_EQ(dlg.lblDitherDepth->text(), "0.25");
  dlg.cbxMidiEnabled->setChecked(true);
  dlg.aeTimerInterval->setValue(7);
  dlg.StoreTo(engine);
  EXPECT_EQ(engine.DitherDepth, 250);
  EXPECT_FALSE(engine.MidiEnabled);
  EXPECT_EQ(engine.TimerResolutionSetting, 7);
  engine.WriteConfig();
  TIniFile back(SoundEngineSettingsFileName());
  EXPECT_EQ(back.ReadInteger("DATA", "DITHERDEPTH", 0), 250);
  EXPECT_EQ(back.ReadInteger("TIMERS", "MIDI_RESOLUTION", 0), 7);
}

TEST(SoundSetupDialogsTest, SoundSetupOkChecksTheDriver) {
  InitPostToGui();
  TTempSystemFolder folder;
  ScopedHeadlessUi ui;
  TSPSoundEngine engine;
  engine.DriverKind = kDriverKindDirectSound;
  engine.AudioDriver = TCustomSPDriver::CreateDriver<TSPDefaultSoundDriver>(&engine);
  // With the input off and the first output inactive, OK raises a question. Yes keeps the dialog
  // open with one Info message, No accepts the setup as it is.
  engine.AudioDriver->SetInputActive(false);
  static_cast<TSPDirectSoundDriver*>(engine.AudioDriver.get())->Out->Devices[0]->Active = false;
  TAForm_SoundSetup dlg(engine);
  dlg.show();
  EXPECT_EQ(dlg.cbxAudioDriver->currentText(), "PulseAudio");
  ui->QueueYesNo(true);
  dlg.btnOkClick();
  EXPECT_EQ(dlg.Result(), TModalResult::None);  // stays open
  EXPECT_EQ(ui->Count(TKind::Info), 1u);
  ui->QueueYesNo(false);
  dlg.btnOkClick();
  EXPECT_EQ(dlg.Result(), TModalResult::Ok);
  // The driver was created with the engine's address, so it is released while the engine is still
  // fully alive.
  engine.AudioDriver.reset();
}

class JackDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPostToGui();
    std::string why;
    if (!Server.Start(why)) GTEST_SKIP() << "jackd cannot start here: " << why;
    TIniFile f(SoundEngineSettingsFileName());
    f.WriteString("X", "Y", "1");
    f.UpdateFile();
  }
  TTempSystemFolder Folder;
  ScopedHeadlessUi Ui;
  TJackTestServer Server;
};

TEST_F(JackDialogsTest, MidiSetupListsAndStores) {
  // An input port is a destination for other programs, so the driver lists it as an output. It is
  // opened first so that it exists when the driver looks for ports.
  RtMidiIn port(RtMidi::UNIX_JACK, "dialogport");
  port.openVirtualPort("keys in");
  auto driver = TCustomSPDriver::CreateDriver<TSPRtMidiDriver>(nullptr, TMidiApi::Jack);
  TAForm_MidiSetup dlg(*driver);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Midi Setup");
  ASSERT_EQ(dlg.MidiOutLB->count(), 1);
  EXPECT_EQ(dlg.MidiOutLB->item(0)->text(), "dialogport:keys in");
  EXPECT_EQ(dlg.MidiInLB->count(), 0);  // no inputs: no question about them
  dlg.MidiOutLB->item(0)->setSelected(true);
  ASSERT_TRUE(dlg.OkClick());
  EXPECT_EQ(Ui->Count(TKind::Confirm), 0u);
  EXPECT_TRUE(driver->Out->Devices[0]->Active);
  driver->WriteSettings();
  TIniFile back(SoundEngineSettingsFileName());
  EXPECT_TRUE(back.ReadBool("MIDI_OUT", "DEV000_ACTIVE", false));
  EXPECT_EQ(back.ReadString("MIDI_OUT", "DEV000_NAME", ""), "dialogport:keys in");
}

TEST_F(JackDialogsTest, AsioSetupShowsTheJackDevice) {
  TSPASIODriver driver(nullptr);
  driver.Open();
  // The probe needs the wanted entry chosen beforehand. With no entry called system, DriverIndex
  // keeps its earlier value.
  for (size_t i = 0; i < driver.DriverList.size(); ++i)
    if (driver.DriverList[i].Name == "system") driver.DriverIndex = static_cast<int32_t>(i);
  std::string why;
  ASSERT_TRUE(driver.Probe(why)) << why;
  TAForm_ASIOSetup dlg(driver);
  dlg.show();
  EXPECT_EQ(dlg.lblName->text(), "name : system");
  EXPECT_EQ(dlg.lblVersion->text(), "version : $00000001");
  EXPECT_EQ(dlg.lblOutputChannels->text(), "output channels : 2");
  // A JACK server runs at one sample rate, hence a single row. The two channels also share one
  // row, as a stereo pair.
  ASSERT_EQ(dlg.ListBoxRates->count(), 1);
  EXPECT_EQ(dlg.ListBoxRates->item(0)->text(), "44100");
  ASSERT_EQ(dlg.ListBoxOutp->count(), 1);
  EXPECT_EQ(dlg.ListBoxOutp->item(0)->text(), "playback_1 / playback_2");
  EXPECT_FALSE(dlg.ButtonSetup->isEnabled());
  dlg.ButtonOKClick();
  EXPECT_EQ(dlg.Result(), TModalResult::Ok);
  driver.WriteSettings();
  TIniFile back(SoundEngineSettingsFileName());
  EXPECT_EQ(back.ReadString("ASIO", "DEV000_NAME", "").empty(), false);
  EXPECT_EQ(back.ReadInteger("ASIO", "OUTPUTCHANNEL", -1), 0);
}

TEST(SoundSetupDialogsTest, AsioSetupWithoutDriverShowsBareTexts) {
  InitPostToGui();
  TTempSystemFolder folder;
  ScopedHeadlessUi ui;
  // Neither Open nor Probe is called, so the dialog has to cope with a driver that has no device
  // loaded: the name label keeps its caption without a value, and the rate list is empty.
  TSPASIODriver driver(nullptr);
  TAForm_ASIOSetup dlg(driver);
  EXPECT_EQ(dlg.ComboBoxASIOdrivers->count(), static_cast<int>(driver.DriverList.size()));
  EXPECT_EQ(dlg.lblName->text(), "name :");
  EXPECT_EQ(dlg.ListBoxRates->count(), 0);
}

}  // namespace
