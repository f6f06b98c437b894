// The main window's live input in the running program: keys through the
// application filter, the Audio In switch, and MIDI from a port on a private
// JACK server to the cards and the song.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QWidget>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "../../base/ProgramHome.h"
#include "../../engine/JackTestServer.h"
#include "app/MainInputRouting.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindowInput.h"
#include "base/IniFile.h"
#include "base/UiServices.h"
#include "engine/AsioDriver.h"
#include "engine/AudioLock.h"
#include "engine/DeviceListFactory.h"
#include "engine/gui/SoundSetupDialogs.h"
#include "engine/MidiDevices.h"
#include "engine/SoundEngine.h"
#include "plugin/DSPPluginX.h"
#include "rack/Synth.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "views/gui/SequencerWindows.h"
#include "ui/gui/QuickButtons.h"
#include <QToolBar>
#include "song/xsStreamUtils.h"
#include "arrangement/TrackMaster.h"
#include "app/gui/MainWindow.h"
#include "support/WaitFor.h"

namespace {

// A card that counts what reaches its MIDI input, by status.
class TCountCard : public TDSPPLuginX {
 public:
  static inline std::atomic<int> NoteOns{0}, Clocks{0};
  TCountCard() {
    DisplayName = "Count";
    Category = kCategoryInstrument;
    SetParameterCount(kBaseParamCount);
    Initialize();
  }
  void MidiIn(const TSynthCardEventData& e) override {
    if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) NoteOns.fetch_add(1);
    if (e.Status == 0xF8) Clocks.fetch_add(1);
  }
};
constexpr const char* kCountCardId = "COUNTCARD.DLL";

// The window in front as the routing sees it.
class TStandInWindow : public QWidget {
 public:
  explicit TStandInWindow(TInputWindow kind) { setProperty(kInputWindowProperty, static_cast<int>(kind)); }
};

template <class F>
bool PumpUntil(F done, int ms = 10000) {
  return WaitFor([&] {
    QApplication::processEvents();
    DeliverPostsToGui();
    return done();
  }, ms);
}

TSynth* ProjectRack() { return CurrentSequencer ? dynamic_cast<TSynth*>(CurrentSequencer->Synth) : nullptr; }

}  // namespace

TEST(MainWindowInput, KeysReachThePcKeyboardOnlyWithoutModifiersAndByWindow) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    TSynth* rack = ProjectRack();
    ASSERT_NE(rack, nullptr);
    uint16_t vkey = 0;
    for (uint16_t k = 'A'; k <= 'Z' && !vkey; ++k)
      if (PCKeyToMapIndex(k) != kNoMapIndex) vkey = k;
    ASSERT_NE(vkey, 0);
    const int index = PCKeyToMapIndex(vkey);
    const auto qtKey = static_cast<Qt::Key>(Qt::Key_A + (vkey - 'A'));
    TStandInWindow synth(TInputWindow::Synth), other(TInputWindow::Other);
    const struct {
      QWidget* Window;
      Qt::KeyboardModifiers Modifiers;
      bool Plays;
    } cases[] = {{&synth, Qt::NoModifier, true},
                 {&synth, Qt::ControlModifier, false},
                 {&synth, Qt::AltModifier, false},
                 {&synth, Qt::ShiftModifier, false},
                 {&other, Qt::NoModifier, false}};
    for (const auto& c : cases) {
      c.Window->show();
      QApplication::setActiveWindow(c.Window);
      ASSERT_EQ(QApplication::activeWindow(), c.Window);
      QTest::keyPress(c.Window, qtKey, c.Modifiers);
      EXPECT_EQ(rack->Keyboard.Held(index), c.Plays) << int(c.Modifiers);
      QTest::keyRelease(c.Window, qtKey, c.Modifiers);
      EXPECT_FALSE(rack->Keyboard.Held(index));
      c.Window->hide();
    }
    w.close();
  }
  ShutdownSequence();
  FinalizeUnits();
}

TEST(MainWindowInput, AudioInWithoutAnInputSaysSo) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    ASSERT_NE(w.Input(), nullptr);
    ASSERT_FALSE(w.Input()->Host.HasAudioInput());  // the silent device has no input
    w.AudioInCommand();
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{kNoAudioInputText});
    EXPECT_FALSE(w.Input()->AudioIn.On());
    w.AudioInputNeeded();
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Info), 2u);
    w.close();
  }
  ShutdownSequence();
  FinalizeUnits();
}

// A note played into a JACK MIDI port reaches the cards by the MIDI-in mode;
// clocks in MIDI sync never reach the routing.
TEST(MainWindowInput, LiveMidiReachesTheCardsAndTheSongOnAPrivateJackServer) {
  TJackTestServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << "jackd cannot start here: " << why;
  TProgramHome home;
  ScopedHeadlessUi ui;
  RtMidiOut notes(RtMidi::UNIX_JACK, "notes");
  notes.openVirtualPort("out");
  int midiIndex = -1;
  {
    RtMidiIn probe(RtMidi::UNIX_JACK, "probe");
    for (unsigned i = 0; i < probe.getPortCount(); ++i)
      if (probe.getPortName(i) == "notes:out") midiIndex = static_cast<int>(i);
  }
  ASSERT_GE(midiIndex, 0);
  char settings[64];
  std::snprintf(settings, sizeof settings, "[MIDI_IN]\nDEV%03d_ACTIVE=1\n", midiIndex);
  home.Write("System/Config/SoundEngine.CFG", settings);
  SetMidiDriverFactory([](TSPSoundEngine* engine) -> std::unique_ptr<TSPMidiDriver> {
    return TCustomSPDriver::CreateDriver<TSPRtMidiDriver>(engine, TMidiApi::Jack);
  });
  RegisterRackCard(kCountCardId, [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> {
    return std::make_unique<TCountCard>();
  });
  // Settings that do not list the devices the engine finds make it ask for
  // the sound set-up: cancelled here at once, never left waiting for a user
  // (a window made before may have installed the real dialog).
  SetSoundSetupDialog([](TSPSoundEngine&) { return false; });
  struct TForgetSetupAnswer {
    ~TForgetSetupAnswer() { SetSoundSetupDialog(nullptr); }
  } forget;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    const bool found = SoundEngine && SoundEngine->MidiDriver && SoundEngine->MidiDriver->HasActiveInput();
    EXPECT_TRUE(found) << "the engine's MIDI input did not find notes:out on the private JACK server (its JACK "
                          "client did not connect; a stale JACK registry under /dev/shm?)";
    // The window and the engine are shut down on every path.
    const auto playThrough = [&] {
      TSequencer* seq = CurrentSequencer;
      TSynth* rack = ProjectRack();
      ASSERT_NE(rack, nullptr);
      const int32_t id = rack->NewCardId();
      ASSERT_TRUE(rack->AddSynthCard(kCountCardId, -1000, -1000, id, false));
      TCardProperty channel;
      channel.Name = "Midi Channel";
      channel.IntValue = 1;
      rack->SlotById(id)->Properties = {channel};
      rack->RebuildPortRouting();
      const auto play = [&](std::vector<unsigned char> message, std::atomic<int>& counter) {
        const int before = counter.load();
        auto sent = std::chrono::steady_clock::time_point{};
        return PumpUntil([&] {
          // Sent again now and then: JACK connects the ports at its own pace.
          if (std::chrono::steady_clock::now() - sent > std::chrono::milliseconds(10)) {
            notes.sendMessage(&message);
            sent = std::chrono::steady_clock::now();
          }
          return counter.load() > before;
        });
      };
      // Mode 1: by the card's MIDI channel; the MIDI-in display lights.
      seq->ProjectSettings.SetByte(psMidiInMode, kMidiInToPortCards);
      w.MidiInSeen = false;
      EXPECT_TRUE(play({0x90, 60, 100}, TCountCard::NoteOns)) << "mode 1";
      EXPECT_TRUE(w.MidiInSeen);
      const std::vector<unsigned char> off{0x80, 60, 0}, clock{0xF8};
      notes.sendMessage(&off);
      // Mode 2: to the active card.
      rack->SetActiveCard(id);
      seq->ProjectSettings.SetByte(psMidiInMode, kMidiInToActiveCard);
      EXPECT_TRUE(play({0x95, 62, 100}, TCountCard::NoteOns)) << "mode 2";
      // Mode 0: a recording-ready track on the card plays it through.
      TSequencerTrack* track = seq->TrackMaster->InsertTrackAt(seq->TrackMaster.get());
      track->SetTrackType(ttSynth);
      track->SetPort(static_cast<int16_t>(id));
      track->Record = true;
      seq->ProjectSettings.SetByte(psThruMode, 2);
      rack->SetActiveCard(rack->MasterSlot->Id);
      seq->ProjectSettings.SetByte(psMidiInMode, kMidiInToTracks);
      EXPECT_TRUE(play({0x90, 64, 100}, TCountCard::NoteOns)) << "mode 0";
      // Clocks: in MIDI sync they move the song and never reach a card; with the
      // system clock they are routed like any other message.
      rack->SetActiveCard(id);
      seq->ProjectSettings.SetByte(psMidiInMode, kMidiInToActiveCard);
      seq->ProjectSettings.SetByte(psClockSource, 1);
      const int notesBefore = TCountCard::NoteOns.load();
      for (int i = 0; i < 24; ++i) notes.sendMessage(&clock);
      // A note after the clocks shows they have all been through.
      EXPECT_TRUE(play({0x90, 65, 100}, TCountCard::NoteOns));
      EXPECT_GT(TCountCard::NoteOns.load(), notesBefore);
      EXPECT_EQ(TCountCard::Clocks.load(), 0);
      seq->ProjectSettings.SetByte(psClockSource, 0);
      EXPECT_TRUE(play({0xF8}, TCountCard::Clocks)) << "system clock";
      EXPECT_EQ(w.Input()->Midi.Dropped(), 0u);
    };
    if (found) playThrough();
    w.close();
  }
  ShutdownSequence();
  FinalizeUnits();
  SetMidiDriverFactory(nullptr);
}

namespace {

// A JACK client playing 440 Hz on one output port, and one listening on an
// input port: what reaches it, as RMS over the periods since the last Reset.
class TInputTestJackClient {
 public:
  bool Open(const char* name) {
    jack_status_t st{};
    Client_ = jack_client_open(name, JackNoStartServer, &st);
    if (!Client_) return false;
    Out_ = jack_port_register(Client_, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    In_ = jack_port_register(Client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    Rate_ = jack_get_sample_rate(Client_);
    jack_set_process_callback(Client_, &TInputTestJackClient::Process, this);
    return Out_ && In_ && jack_activate(Client_) == 0;
  }
  ~TInputTestJackClient() {
    if (Client_) {
      jack_deactivate(Client_);
      jack_client_close(Client_);
    }
  }
  bool Connect(const std::string& from, const std::string& to) { return jack_connect(Client_, from.c_str(), to.c_str()) == 0; }
  bool Disconnect(const std::string& from, const std::string& to) {
    return jack_disconnect(Client_, from.c_str(), to.c_str()) == 0;
  }
  bool Connected(const std::string& a, const std::string& b) {
    jack_port_t* p = jack_port_by_name(Client_, a.c_str());
    return p && jack_port_connected_to(p, b.c_str());
  }
  std::string OutName() const { return jack_port_name(Out_); }
  std::string InName() const { return jack_port_name(In_); }
  void Reset() {
    Sum_ = 0;
    Frames_ = 0;
  }
  int64_t Frames() const { return Frames_.load(); }
  double RmsDb() const {
    const int64_t n = Frames_.load();
    return n ? 20.0 * std::log10(std::sqrt(Sum_.load() / double(n)) + 1e-12) : -200.0;
  }
  std::atomic<bool> Playing{true};

 private:
  static int Process(jack_nframes_t n, void* self) {
    auto* t = static_cast<TInputTestJackClient*>(self);
    auto* out = static_cast<float*>(jack_port_get_buffer(t->Out_, n));
    const auto* in = static_cast<const float*>(jack_port_get_buffer(t->In_, n));
    const bool on = t->Playing.load();
    double sum = 0;
    for (jack_nframes_t i = 0; i < n; ++i, ++t->Phase_) {
      out[i] = on ? 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * t->Phase_ / t->Rate_)) : 0.0f;
      sum += double(in[i]) * in[i];
    }
    t->Sum_ = t->Sum_.load() + sum;
    t->Frames_ += n;
    return 0;
  }
  jack_client_t* Client_ = nullptr;
  jack_port_t *Out_ = nullptr, *In_ = nullptr;
  double Rate_ = 44100;
  uint64_t Phase_ = 0;
  std::atomic<double> Sum_{0};
  std::atomic<int64_t> Frames_{0};
};

// The left channel of a 16-bit or 32-bit float wave file.
std::vector<float> InputTestLeftSamples(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<float> out;
  uint16_t tag = 0, bits = 0, channels = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size;
    std::memcpy(&size, &b[at + 4], 4);
    if (std::memcmp(&b[at], "fmt ", 4) == 0) {
      std::memcpy(&tag, &b[at + 8], 2);
      std::memcpy(&channels, &b[at + 10], 2);
      std::memcpy(&bits, &b[at + 22], 2);
    }
    if (std::memcmp(&b[at], "data", 4) == 0) {
      const size_t frame = static_cast<size_t>(channels) * bits / 8;
      for (size_t i = at + 8; frame && i + frame <= at + 8 + size && i + frame <= b.size(); i += frame) {
        float v = 0;
        if (tag == 3 && bits == 32) {
          std::memcpy(&v, &b[i], 4);
        } else if (bits == 16) {
          int16_t x;
          std::memcpy(&x, &b[i], 2);
          v = x / 32768.0f;
        }
        out.push_back(v);
      }
      break;
    }
    at += 8 + size + (size & 1);
  }
  return out;
}

// The program's sound settings naming the JACK device "system" of the private
// server, as a session before left them; false when the server lists none.
bool WriteJackSoundSettings(TProgramHome& home) {
  const auto drivers = ListAsioDrivers();
  std::string settings = "[AUDIO]\nDRIVERINDEX=2\n[ASIO]\nDEVICECOUNT=" + std::to_string(drivers.size()) + "\n";
  int index = -1;
  for (size_t i = 0; i < drivers.size(); ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "DEV%03zu_NAME=", i);
    settings += key + drivers[i].Name + "\n";
    if (drivers[i].Name == "system") index = static_cast<int>(i);
  }
  settings += "DRIVERINDEX=" + std::to_string(index) + "\n";
  home.Write("System/Config/SoundEngine.CFG", settings);
  return index >= 0;
}

QAction* OpenedMenuItem(TAAForm_Main& w, const char* path) {
  const QStringList parts = QString(path).split('/');
  for (int i = 1; i < parts.size(); ++i)
    if (QAction* m = w.FindAction(parts.mid(0, i).join('/')); m && m->menu()) emit m->menu()->aboutToShow();
  return w.FindAction(path);
}

}  // namespace

// An audio track armed in the arrangement and recorded from the transport: a
// tone another JACK client plays into the program's input is in the take and
// is heard back from it; the user's connections stay as they were made.
TEST(MainWindowInput, AToneFromAnotherJackClientIsRecordedIntoAnArmedAudioTrack) {
  TJackTestServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << "jackd cannot start here: " << why;
  TProgramHome home;
  ScopedHeadlessUi ui;
  ASSERT_TRUE(WriteJackSoundSettings(home)) << "RtAudio lists no JACK device named system";
  InstallSystemSoundDrivers();
  int setups = 0;
  SetSoundSetupDialog([&](TSPSoundEngine&) { return ++setups, false; });
  struct TPutBack {
    ~TPutBack() {
      SetSoundSetupDialog(nullptr);
      RemoveSystemSoundDrivers();
    }
  } putBack;
  TInputTestJackClient other;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(setups, 0);
    TSequencer* seq = CurrentSequencer;
    ASSERT_NE(seq, nullptr);
    // The user wires the other client to the program's ports.
    ASSERT_TRUE(other.Open("other"));
    for (const char* in : {"zarvo:in 1", "zarvo:in 2"}) ASSERT_TRUE(other.Connect(other.OutName(), in)) << in;
    ASSERT_TRUE(other.Connect("zarvo:out 1", other.InName()));
    const auto run = [&] {
      QAction* put = OpenedMenuItem(w, "Track/Audio Channel Tracks/1 Track");
      ASSERT_TRUE(put && put->isEnabled());
      put->trigger();
      QApplication::processEvents();
      ASSERT_GT(seq->Tracks->Count(), 0);
      TSequencerTrack* track = seq->Tracks->GetTrack(seq->Tracks->Count() - 1);
      ASSERT_TRUE(track && track->IsAudioChannelTrack());
      // Armed with its "R" switch in the arrangement.
      QAction* view = w.FindAction("View/Sequencer");
      ASSERT_NE(view, nullptr);
      view->trigger();
      QApplication::processEvents();
      TAForm_Sequencer* arrangement = nullptr;
      for (TAForm_Sequencer* s : w.findChildren<TAForm_Sequencer*>())
        if (s->isVisible()) arrangement = s;
      ASSERT_NE(arrangement, nullptr);
      arrangement->resize(1000, 500);
      QApplication::processEvents();
      TTrackMaster& tm = *seq->TrackMaster;
      tm.Layout();
      const TArrRow* row = tm.RowOf(track);
      ASSERT_NE(row, nullptr);
      const QPoint r((row->Record.Left + row->Record.Right) / 2, (row->Record.Top + row->Record.Bottom) / 2);
      QTest::mouseClick(arrangement->ClientArea(), Qt::LeftButton, {}, r);
      ASSERT_TRUE(track->Record);
      seq->Metronome->CountInRecord = 0;

      auto* bar = w.findChild<QToolBar*>("TransportBar");
      ASSERT_NE(bar, nullptr);
      QWidget* record = bar->findChild<TQuickButton*>("btnRecord");
      QWidget* stop = bar->findChild<TQuickButton*>("btnStop");
      ASSERT_TRUE(record && stop);
      QTest::mouseClick(record, Qt::LeftButton);
      ASSERT_TRUE(seq->Recording) << ::testing::PrintToString(ui->Texts(HeadlessUiServices::TCallKind::Info));
      // Two seconds of the song; the input the user wired stays wired.
      const int32_t until = seq->SongPosition() + static_cast<int32_t>(2000.0 / seq->PlayPosition->MsPerTick);
      EXPECT_TRUE(PumpUntil([&] { return seq->SongPosition() >= until; }, 30000));
      EXPECT_TRUE(w.Input()->AudioIn.On());
      for (const char* in : {"zarvo:in 1", "zarvo:in 2"})
        EXPECT_TRUE(other.Connected(other.OutName(), in)) << "the user's connection to " << in << " was dropped";
      EXPECT_TRUE(other.Connected("zarvo:out 1", other.InName()));
      QTest::mouseClick(stop, Qt::LeftButton);
      QApplication::processEvents();
      ASSERT_FALSE(seq->Recording);

      TTrackClip* take = nullptr;
      for (int i = 0; i < track->ClipList.Count(); ++i)
        if (track->ClipList.GetClip(i)->Visible) take = track->ClipList.GetClip(i);
      ASSERT_NE(take, nullptr) << "no take clip";
      auto* pattern = dynamic_cast<TAudioPattern*>(take->Pattern);
      ASSERT_NE(pattern, nullptr);
      TAudioPoolEntry* entry = seq->Pool ? seq->Pool->WaveByID(pattern->AudioFileId) : nullptr;
      ASSERT_NE(entry, nullptr);
      const std::vector<float> left = InputTestLeftSamples(entry->FileName);
      ASSERT_GT(left.size(), 44100u) << entry->FileName;
      // A 440 Hz tone: its zero crossings, a level well above silence.
      size_t rising = 0;
      double sum = 0;
      for (size_t i = 0; i + 1 < left.size(); ++i) {
        rising += left[i] < 0.0f && left[i + 1] >= 0.0f;
        sum += double(left[i]) * left[i];
      }
      EXPECT_NEAR(rising * 44100.0 / left.size(), 440.0, 5.0);
      EXPECT_GT(20.0 * std::log10(std::sqrt(sum / left.size())), -20.0);

      // Heard back: the other client silent, the song played from where the take starts.
      other.Playing = false;
      seq->SetSongPosition(take->PatternStart);
      QApplication::processEvents();
      QWidget* play = bar->findChild<TQuickButton*>("btnPlay");
      ASSERT_NE(play, nullptr);
      QTest::mouseClick(play, Qt::LeftButton);
      ASSERT_TRUE(seq->Playing);
      const int32_t heard = seq->SongPosition() + static_cast<int32_t>(1000.0 / seq->PlayPosition->MsPerTick);
      other.Reset();
      EXPECT_TRUE(PumpUntil([&] { return seq->SongPosition() >= heard; }, 30000));
      EXPECT_GT(other.RmsDb(), -30.0) << "the take is not heard";
      QTest::mouseClick(stop, Qt::LeftButton);
    };
    run();
    w.close();
  }
  ShutdownSequence();
  FinalizeUnits();
}

// A later start on the same JACK server: another program's client that came
// meanwhile is no sound device, and the start asks for no set-up.
TEST(MainWindowInput, ALaterStartOnJackAsksForNoSetupWithOtherClientsRunning) {
  TJackTestServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << "jackd cannot start here: " << why;
  TProgramHome home;
  ScopedHeadlessUi ui;
  ASSERT_TRUE(WriteJackSoundSettings(home)) << "RtAudio lists no JACK device named system";
  TInputTestJackClient other;
  ASSERT_TRUE(other.Open("other"));
  InstallSystemSoundDrivers();
  int setups = 0;
  SetSoundSetupDialog([&](TSPSoundEngine&) { return ++setups, false; });
  struct TPutBack {
    ~TPutBack() {
      SetSoundSetupDialog(nullptr);
      RemoveSystemSoundDrivers();
    }
  } putBack;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    EXPECT_EQ(setups, 0);
    auto* jack = SoundEngine ? dynamic_cast<TSPASIODriver*>(SoundEngine->AudioDriver.get()) : nullptr;
    ASSERT_NE(jack, nullptr);
    EXPECT_EQ(jack->LoadedName(), "system");
    w.close();
  }
  ShutdownSequence();
  FinalizeUnits();
}

// Options › Audio And Midi Setup › Driver Setup › Ok, then Ok: the program's
// ports keep the connections the user made and get none back that the user took away.
TEST(MainWindowInput, DriverSetupOkKeepsTheConnectionsTheUserMade) {
  TJackTestServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << "jackd cannot start here: " << why;
  TProgramHome home;
  ScopedHeadlessUi ui;
  ASSERT_TRUE(WriteJackSoundSettings(home)) << "RtAudio lists no JACK device named system";
  InstallSystemSoundDrivers();
  InstallSoundSetupDialogs();
  struct TPutBack {
    ~TPutBack() {
      SetSoundSetupDialog(nullptr);
      RemoveSystemSoundDrivers();
    }
  } putBack;
  TInputTestJackClient other;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(other.Open("other"));
    ASSERT_TRUE(other.Connect(other.OutName(), "zarvo:in 1"));
    ASSERT_TRUE(other.Connected("system:capture_1", "zarvo:in 1"));
    ASSERT_TRUE(other.Disconnect("system:capture_1", "zarvo:in 1"));
    // The dialogs answered as they open: the driver's set-up first, then the sound set-up.
    QStringList seen;
    bool driverSetupAsked = false;
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QWidget* m = QApplication::activeModalWidget();
      if (auto* asio = qobject_cast<TAForm_ASIOSetup*>(m)) {
        for (QPushButton* b : asio->findChildren<QPushButton*>())
          if (b->text() == "Ok" && !seen.contains("JACK Setup")) {
            seen << "JACK Setup";
            QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
          }
      } else if (auto* setup = qobject_cast<TAForm_SoundSetup*>(m)) {
        if (!driverSetupAsked) {
          driverSetupAsked = true;
          seen << "Media Server";
          QTimer::singleShot(0, setup->btnDriverSetup, [b = setup->btnDriverSetup] { QTest::mouseClick(b, Qt::LeftButton); });
        } else if (seen.contains("JACK Setup") && !seen.contains("Ok")) {
          seen << "Ok";
          QTimer::singleShot(0, setup->btnOK, [b = setup->btnOK] { QTest::mouseClick(b, Qt::LeftButton); });
        }
      }
    });
    answer.start();
    QAction* item = OpenedMenuItem(w, "Options/Audio And Midi Setup");
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();
    answer.stop();
    QApplication::processEvents();
    EXPECT_EQ(seen, QStringList({"Media Server", "JACK Setup", "Ok"}));
    EXPECT_TRUE(other.Connected(other.OutName(), "zarvo:in 1")) << "the user's connection was dropped";
    EXPECT_FALSE(other.Connected("system:capture_1", "zarvo:in 1")) << "a connection the user took away came back";
    EXPECT_TRUE(other.Connected("system:capture_2", "zarvo:in 2"));
    w.close();
  }
  ShutdownSequence();
  FinalizeUnits();
}
