/*
 * Runs the MIDI driver against a JACK server started for the test, with a pass-through client that
 * returns what the driver sends. A message goes from SendShortMessage or SendLongMessage through
 * the loop's two ports and is queued there; OnInput sees it when the test thread calls DrainInput.
 * Other tests store active flags in the settings file and compare them with the device list,
 * create a driver while JACK's server name points nowhere, and check the length and packing of
 * short messages. The two tests that need a server are skipped where none can start.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "EngineTestSupport.h"
#include "JackTestServer.h"
#include "base/IniFile.h"
#include "base/UiServices.h"
#include "engine/JackMidiPort.h"
#include "engine/MidiDevices.h"
#include "engine/MMErrors.h"

namespace {

// A JACK MIDI pass-through: what reaches "loop in" leaves at "loop out".
class TMidiLoop {
 public:
  TMidiLoop() {
    // The output exists before the input's process thread forwards to it.
    Out_.OpenOutput("loopout", "loop out", "");
    In_.OpenInput("loopin", "loop in", "", &TMidiLoop::Forward, this);
  }

 private:
  // Static, because OpenInput is given a function and a separate context pointer: the constructor
  // passes this, and it comes back as self.
  static void Forward(const uint8_t* data, size_t n, void* self) { static_cast<TMidiLoop*>(self)->Out_.Send(data, n); }
  // Declared before In_ and so destroyed after it: the output outlives the input that forwards to
  // it.
  TJackMidiPort Out_;
  TJackMidiPort In_;
};

// A copy of one input record, kept after the callback has returned. Long stays empty for a short
// message.
struct TReceived {
  uint32_t Message;
  int32_t TableIndex;
  std::vector<uint8_t> Long;
};

TEST(MidiJackTest, NoteControllerAndSysExArrivePacked) {
  InitPostToGui();
  TTempSystemFolder folder;
  ScopedHeadlessUi ui;
  TJackTestServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << "jackd cannot start here: " << why;
  TMidiLoop loop;

  auto driver = TCustomSPDriver::CreateDriver<TSPRtMidiDriver>(nullptr, TMidiApi::Jack);
  std::mutex lock;
  std::vector<TReceived> got;
  driver->OnInput = [&](void* r) {
    auto* rec = static_cast<TSPMidiInRecord*>(r);
    std::lock_guard<std::mutex> g(lock);
    got.push_back({rec->Message, rec->TableIndex,
                   rec->LongData ? std::vector<uint8_t>(rec->LongData, rec->LongData + rec->LongLength)
                                 : std::vector<uint8_t>{}});
  };
  // Marks the devices of exactly this name and tells whether there was one, so a missing port
  // stops the test at the ASSERT and not later as a timeout.
  auto activate = [](TMidiDevices& list, const std::string& name) {
    bool found = false;
    for (auto& d : list.Devices)
      if (d->GetName() == name) d->Active = found = true;
    return found;
  };
  // The names cross over: the driver's output goes to the loop's input port, and the driver's
  // input listens to the loop's output port.
  ASSERT_TRUE(activate(*driver->Out, "loopin:loop in"));
  ASSERT_TRUE(activate(*driver->In, "loopout:loop out"));
  driver->SetInputActive(true);
  driver->SetOutputActive(true);
  driver->AttachDevices();
  ASSERT_EQ(driver->OutputTable.Count, 1);
  ASSERT_EQ(driver->InputTable.Count, 1);
  const uintptr_t out = driver->OutputTable.Entries[0].Handle;
  ASSERT_NE(out, 0u);

  // JACK makes connections at its own pace: wait until active sensing gets through.
  // The ports' callbacks only queue: this thread drains, as the engine's tick does.
  auto probed = std::chrono::steady_clock::time_point{};
  // The default time_point lies far in the past, so the first pass sends a probe at once; later
  // ones follow at least 20 ms apart, for up to 10 seconds.
  ASSERT_TRUE(WaitFor([&] {
    if (std::chrono::steady_clock::now() - probed > std::chrono::milliseconds(20)) {
      driver->SendShortMessage(out, 0xFE);
      probed = std::chrono::steady_clock::now();
    }
    // Drain before taking the lock: OnInput locks the same non-recursive mutex on this thread, so
    // the other order would deadlock.
    driver->DrainInput();
    std::lock_guard<std::mutex> g(lock);
    return !got.empty();
  }, 10000));
  // Takes in probes queued since the last pass, so that the clear below removes them too.
  driver->DrainInput();
  {
    std::lock_guard<std::mutex> g(lock);
    EXPECT_EQ(got.front().Message, 0xFEu);
    got.clear();
  }
  // The status is the low byte and the data bytes follow upwards: 0x90, then 0x3C = 60, then 0x64
  // = 100.
  EXPECT_EQ(driver->SendShortMessage(out, 0x643C90), 0);  // note on, key 60, velocity 100
  EXPECT_EQ(driver->SendShortMessage(out, 0x5007B3), 0);  // controller 7 = 80, channel 4
  const uint8_t sysex[] = {0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7};
  EXPECT_EQ(driver->SendLongMessage(out, sysex, sizeof sysex), 0);
  EXPECT_NE(driver->SendLongMessage(out, sysex, 3), 0);  // not a whole SysEx
  // One longer than the port's queue can ever hold is refused, not dropped unseen.
  std::vector<uint8_t> huge(TJackMidiPort::kQueueBytes, 0x11);
  // Framed as a whole SysEx, so that its size is the one reason left to refuse it.
  huge.front() = 0xF0;
  huge.back() = 0xF7;
  EXPECT_EQ(driver->SendLongMessage(out, huge.data(), huge.size()), kMMNotReady);
  // Late probes may still trickle in; they are not part of what was sent.
  const auto sent = [&] {
    // Drains, then returns a copy without the probes. got itself is left alone, so the wait below
    // can call this again and again.
    driver->DrainInput();
    std::lock_guard<std::mutex> g(lock);
    std::vector<TReceived> v;
    for (const auto& r : got)
      if (r.Message != 0xFEu) v.push_back(r);
    return v;
  };
  ASSERT_TRUE(WaitFor([&] { return sent().size() >= 3; }, 10000));
  const auto rec = sent();
  EXPECT_EQ(rec[0].Message, 0x643C90u);
  EXPECT_EQ(rec[1].Message, 0x5007B3u);
  EXPECT_EQ(rec[2].Message, 0xF0u);
  EXPECT_EQ(rec[2].Long, std::vector<uint8_t>(sysex, sysex + sizeof sysex));
  for (const auto& r : rec) EXPECT_EQ(r.TableIndex, 0);
  driver->SetInputActive(false);
  driver->SetOutputActive(false);
}

TEST(MidiJackTest, SettingsKeepActiveFlagsAndDetectChanges) {
  InitPostToGui();
  TTempSystemFolder folder;
  ScopedHeadlessUi ui;
  TJackTestServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << "jackd cannot start here: " << why;
  TMidiLoop loop;
  { TIniFile f(SoundEngineSettingsFileName()); f.WriteString("X", "Y", "1"); f.UpdateFile(); }
  {
    auto driver = TCustomSPDriver::CreateDriver<TSPRtMidiDriver>(nullptr, TMidiApi::Jack);
    EXPECT_FALSE(driver->SettingsMatchDevices());  // nothing stored yet
    ASSERT_GE(driver->In->Devices.size(), 1u);
    driver->In->Devices[0]->Active = true;
    driver->WriteSettings();
    EXPECT_TRUE(driver->SettingsMatchDevices());
  }
  // The block above has destroyed the first driver, so this one can get the flag only from the
  // file.
  auto driver = TCustomSPDriver::CreateDriver<TSPRtMidiDriver>(nullptr, TMidiApi::Jack);
  driver->ReadSettings();
  EXPECT_TRUE(driver->In->Devices[0]->Active);
  // Another port name at the same index counts as a change.
  TIniFile f(SoundEngineSettingsFileName());
  f.WriteString("MIDI_IN", "DEV000_NAME", "other");
  f.UpdateFile();
  EXPECT_FALSE(driver->SettingsMatchDevices());
}

// Without any MIDI output the box says so and points to ALSA's virtual ports and the rack.
TEST(MidiJackTest, NoOutputDeviceNamesVirtualPortsAndTheSynthRack) {
  InitPostToGui();
  TTempSystemFolder folder;
  ScopedHeadlessUi ui;
  const char* before = std::getenv("JACK_DEFAULT_SERVER");
  // Copied, because the pointer from getenv may no longer be valid after setenv.
  const std::string kept = before ? before : "";
  // The process id makes the name one that no running server is likely to have. The variable is
  // put back right after the driver is made, before the checks, so a failed ASSERT cannot leave it
  // changed for later tests.
  setenv("JACK_DEFAULT_SERVER", ("zarvo-nobody-" + std::to_string(getpid())).c_str(), 1);
  auto driver = TCustomSPDriver::CreateDriver<TSPRtMidiDriver>(nullptr, TMidiApi::Jack);
  if (before)
    setenv("JACK_DEFAULT_SERVER", kept.c_str(), 1);
  else
    unsetenv("JACK_DEFAULT_SERVER");
  EXPECT_TRUE(driver->Out->Devices.empty());
  const auto errors = ui->Texts(HeadlessUiServices::TCallKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  // rfind with position 0 asks whether the text starts with this sentence; more text may follow
  // it.
  EXPECT_EQ(errors[0].rfind("Cannot find any Midi Output Devices ! You will not be able to use any MIDI enabled "
                            "synthesizers or sync other MIDI/AUDIO software ...",
                            0),
            0u);
  for (const char* part : {"snd-virmidi", "ALSA", "synth rack"}) EXPECT_NE(errors[0].find(part), std::string::npos) << part;
  EXPECT_EQ(errors[0].find("YOKE"), std::string::npos);
}

// Lengths include the status byte, and the channel in the low four bits does not matter: 0xB3
// counts as 0xB0. Zero means that no short message starts here, as for SysEx (0xF0) or a data byte
// (0x40).
TEST(MidiPackTest, MessageLengths) {
  struct TCase { uint8_t Status; int32_t Length; };
  for (const TCase c : {TCase{0x90, 3}, TCase{0xB3, 3}, TCase{0xC0, 2}, TCase{0xD5, 2}, TCase{0xE0, 3},
                        TCase{0xF1, 2}, TCase{0xF2, 3}, TCase{0xF8, 1}, TCase{0xFE, 1}, TCase{0xF0, 0},
                        TCase{0x40, 0}})
    EXPECT_EQ(ShortMessageLength(c.Status), c.Length) << int(c.Status);
  const uint8_t b[] = {0xFE};
  EXPECT_EQ(PackShortMessage(b, 1), 0xFEu);
}

}  // namespace
