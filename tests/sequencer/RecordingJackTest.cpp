// Recording through a real device: a private JACK dummy server, a client
// playing 440 Hz into the engine's input and notes into a JACK MIDI port that
// the engine's MIDI input device reads, the song clocked by the input blocks.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../engine/EngineTestSupport.h"
#include "../engine/JackTestServer.h"
#include "base/IniFile.h"
#include "base/MidiStatus.h"
#include "base/RealTime.h"
#include "base/UndoManager.h"
#include "engine/AsioDriver.h"
#include "engine/DeviceListFactory.h"
#include "engine/EngineClient.h"
#include "engine/JackMidiPort.h"
#include "engine/MidiDevices.h"
#include "sequencer/SequencerMidiIn.h"
#include "song/TrackAudioInput.h"
#include "song/TrackClipList.h"
#include "SeqTestSupport.h"

namespace {

// A JACK client with one output port playing a 440 Hz sine.
class TJackTone {
 public:
  bool Open() {
    jack_status_t st{};
    Client_ = jack_client_open("tone", JackNoStartServer, &st);
    if (!Client_) return false;
    Port_ = jack_port_register(Client_, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    Rate_ = jack_get_sample_rate(Client_);
    jack_set_process_callback(Client_, &TJackTone::Process, this);
    return Port_ && jack_activate(Client_) == 0;
  }
  bool Connect(const std::string& to) { return jack_connect(Client_, jack_port_name(Port_), to.c_str()) == 0; }
  std::string Ports() {
    std::string all;
    if (const char** p = jack_get_ports(Client_, nullptr, nullptr, 0)) {
      for (int i = 0; p[i]; ++i) all += std::string(p[i]) + " ";
      jack_free(p);
    }
    return all;
  }
  ~TJackTone() {
    if (Client_) {
      jack_deactivate(Client_);
      jack_client_close(Client_);
    }
  }

 private:
  static int Process(jack_nframes_t n, void* self) {
    auto* t = static_cast<TJackTone*>(self);
    auto* out = static_cast<float*>(jack_port_get_buffer(t->Port_, n));
    for (jack_nframes_t i = 0; i < n; ++i, ++t->Phase_) out[i] = 0.5f * std::sin(2.0 * M_PI * 440.0 * t->Phase_ / t->Rate_);
    return 0;
  }
  jack_client_t* Client_ = nullptr;
  jack_port_t* Port_ = nullptr;
  double Rate_ = 44100;
  uint64_t Phase_ = 0;
};

// A JACK client with one MIDI output port. Once armed it plays kNotes notes,
// each at the start of a period, kGap periods apart, and keeps the frame time
// of each period it played a note-on in.
class TJackNotes {
 public:
  static constexpr int kNotes = 4, kGap = 50, kHold = 10;
  bool Open() {
    jack_status_t st{};
    Client = jack_client_open("notes", JackNoStartServer, &st);
    if (!Client) return false;
    Port_ = jack_port_register(Client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(Client, &TJackNotes::Process, this);
    return Port_ && jack_activate(Client) == 0;
  }
  ~TJackNotes() {
    if (Client) {
      jack_deactivate(Client);
      jack_client_close(Client);
    }
  }
  jack_client_t* Client = nullptr;
  std::atomic<bool> Armed{false};
  std::atomic<int> Sent{0};
  std::array<jack_nframes_t, kNotes> NoteFrames{};
  // How late in its period this client ran when it sent each note (frames).
  std::array<jack_nframes_t, kNotes> NoteLate{};

 private:
  static int Process(jack_nframes_t n, void* self) {
    auto* t = static_cast<TJackNotes*>(self);
    void* buffer = jack_port_get_buffer(t->Port_, n);
    jack_midi_clear_buffer(buffer);
    if (!t->Armed.load()) return 0;
    const int64_t period = t->Periods_++;
    const int note = static_cast<int>(period / kGap) - 1;
    if (note < 0 || note >= kNotes) return 0;
    if (period % kGap == 0) {
      const jack_midi_data_t on[3] = {0x90, static_cast<jack_midi_data_t>(60 + 2 * note), 100};
      jack_midi_event_write(buffer, 0, on, 3);
      t->NoteFrames[static_cast<size_t>(note)] = jack_last_frame_time(t->Client);
      t->NoteLate[static_cast<size_t>(note)] = jack_frames_since_cycle_start(t->Client);
      t->Sent.store(note + 1);
    } else if (period % kGap == kHold) {
      const jack_midi_data_t off[3] = {0x80, static_cast<jack_midi_data_t>(60 + 2 * note), 0};
      jack_midi_event_write(buffer, 0, off, 3);
    }
    return 0;
  }
  jack_port_t* Port_ = nullptr;
  int64_t Periods_ = 0;
};

class TPumpUi : public HeadlessUiServices {
 public:
  std::function<void()> Pump;
  void ProcessMessages() override {
    if (Pump) Pump();
  }
};

class RecordingJack : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPostToGui();
    std::string why;
    if (!Server.Start(why)) GTEST_SKIP() << "jackd cannot start here: " << why;
    const auto drivers = ListAsioDrivers();
    int index = -1;
    for (size_t i = 0; i < drivers.size(); ++i)
      if (drivers[i].Name == "system") index = static_cast<int>(i);
    ASSERT_GE(index, 0) << "RtAudio lists no JACK device named system";
    // The notes' port exists before the engine lists its MIDI inputs; that one input is switched on.
    ASSERT_TRUE(Notes.Open());
    ASSERT_TRUE(Clock.Open());
    int midiIndex = -1;
    {
      std::vector<std::string> sources;
      ASSERT_TRUE(JackMidiPortNames("probe", true, sources));
      for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i] == "notes:out") midiIndex = static_cast<int>(i);
    }
    ASSERT_GE(midiIndex, 0) << "JACK lists no MIDI port notes:out";
    TIniFile f(SoundEngineSettingsFileName());
    f.WriteInteger("AUDIO", "DRIVERINDEX", 2);
    f.WriteInteger("ASIO", "DRIVERINDEX", index);
    char key[32];
    std::snprintf(key, sizeof key, "DEV%03d_ACTIVE", midiIndex);
    f.WriteBool("MIDI_IN", key, true);
    f.UpdateFile();
    InstallSystemSoundDrivers();
    SetMidiDriverFactory([](TSPSoundEngine* engine) -> std::unique_ptr<TSPMidiDriver> {
      return TCustomSPDriver::CreateDriver<TSPRtMidiDriver>(engine, TMidiApi::Jack);
    });
    RegisterEngineClient(Client, nullptr);
    char tmpl[] = "/tmp/zarvo-recjack-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    std::filesystem::create_directories(Dir + "/rec");
    SetAudioRecordFolder(Dir + "/rec");
    S.Seq->UndoManager->SetFolder(Dir);
    S.Engine.Inputs = 1;
    InstallUiServices(&Ui);
    Ui.Pump = [this] { NextPeriod(); };
    Card = S.Synth.AddCard(5);
    Card->AudioChannelCard = true;
    Track = S.AddTrack(ttSynth, 5, 0);
    Track->Record = 1;
    Track->InputSourceIndex = 0;
    Keys = S.AddTrack(ttMidi, 1, 0);
    S.Seq->TrackMaster->CurrentTrackId = Keys->TrackId();
    S.Seq->Metronome->CountInRecord = 1;
    S.Seq->Metronome->CountInRecordBeats = 4;
    Destination = Client.AddAudioDestination(&RecordingJack::InputBlock, this);
    ASSERT_GT(Destination, 0);
    // The device runs while something plays: a silent source keeps it going.
    Source = Client.AddAudioSource([](void*) {}, nullptr);
    ASSERT_GT(Source, 0);
  }
  void TearDown() override {
    MidiIn.reset();
    if (Source > 0) Client.RemoveAudioSource(Source);
    if (Destination > 0) Client.RemoveAudioDestination(Destination);
    if (!Dir.empty()) {
      InstallUiServices(&*S.Ui);
      S.Seq->Stop();
      S.Seq->UndoManager->Clear();
      SetAudioRecordFolder("");
      UnregisterEngineClient(Client);
      RemoveSystemSoundDrivers();
      DeliverPostsToGui();
      std::filesystem::remove_all(Dir);
    }
  }
  // The stand-in event loop wakes once a period, as the audio side moves on.
  void NextPeriod() {
    const int64_t seen = Clock.Count();
    (void)WaitFor([&] { return Clock.Count() > seen; }, 1000);
  }
  // The engine's input, as the main window hands it over: each block clocks the
  // song by its length and goes to recording. Stops feeding after Limit frames of the take.
  static void InputBlock(void* arg) {
    auto* a = static_cast<TSPCallbackArg*>(arg);
    auto* self = static_cast<RecordingJack*>(a->Context);
    const auto* block = static_cast<const TSPInputBlock*>(a->Value);
    if (!block || !block->Format || block->PortIndex != 0 || self->Done) return;
    const uint32_t rate = block->Format->SamplesPerSec;
    const int32_t frames = block->ValueCount / std::max<int32_t>(1, block->Format->Channels);
    TAudioInputBlock in;
    in.Data = block->Data;
    in.Bytes = static_cast<size_t>(block->ByteCount);
    std::memcpy(static_cast<void*>(&in.Format), block->Format, sizeof in.Format);
    TAudioLockGuard lock;
    // Where the song stood when this period began, for the notes sent in it.
    if (self->Notes.Client && self->Periods < static_cast<int64_t>(self->PeriodStarts.size())) {
      const auto& p = *self->S.Seq->PlayPosition;
      self->PeriodStarts[static_cast<size_t>(self->Periods++)] = {
          jack_last_frame_time(self->Notes.Client), jack_frames_since_cycle_start(self->Notes.Client),
          p.Ticks + p.TickFraction};
    }
    if (self->S.Seq->Recording) {
      self->S.Seq->AudioInputReceived(in);
      self->Taken += frames;
      if (self->Taken >= 2 * static_cast<int64_t>(rate)) self->Done = true;
    }
    TRealTimeAllocationPermit doubles;  // the recording doubles keep clicks and MIDI in vectors
    if (self->S.Synth.Hook) self->S.Synth.Hook.Routine(self->S.Synth.Hook.Object, static_cast<uint32_t>(frames), rate);
  }

  TTempSystemFolder Folder;
  TJackTestServer Server;
  TJackNotes Notes;
  TJackPeriods Clock;
  TSongHarness S;
  TPumpUi Ui;
  TSoundEngineClient Client;
  int32_t Destination = 0, Source = 0;
  TRecordingCard* Card = nullptr;
  TSequencerTrack* Track = nullptr;
  TSequencerTrack* Keys = nullptr;
  std::unique_ptr<TSequencerMidiIn> MidiIn;
  // Per engine period: its JACK frame time and the song's position in ticks as it began.
  struct TPeriodStart {
    jack_nframes_t Frame;
    jack_nframes_t Late;  // frames into the period the engine ran
    double Ticks;
  };
  std::array<TPeriodStart, 8192> PeriodStarts{};
  int64_t Periods = 0;
  std::string Dir;
  std::atomic<int64_t> Taken{0};
  std::atomic<bool> Done{false};
};


TEST_F(RecordingJack, RecordWhileStoppedCountsInAndKeepsTwoSecondsOf440HzAndTheNotes) {
  // The MIDI input first: the engine sets its drivers up again when a destination comes.
  MidiIn = std::make_unique<TSequencerMidiIn>(*S.Seq, &Client);
  ASSERT_TRUE(MidiIn->SetActive(true));
  TJackTone tone;
  ASSERT_TRUE(tone.Open());
  ASSERT_TRUE(tone.Connect("zarvo:in 1")) << tone.Ports();
  // The notes' queue is handed over by posts, as the windows' event loop does.
  Ui.Pump = [this] {
    NextPeriod();
    DeliverPostsToGui();
  };
  ASSERT_TRUE(S.Seq->Record()) << ::testing::PrintToString(Ui.Texts(HeadlessUiServices::TCallKind::Error));
  Notes.Armed = true;
  ASSERT_TRUE(WaitFor([&] {
    DeliverPostsToGui();
    return Done.load() && Notes.Sent.load() == TJackNotes::kNotes;
  }));
  // The last note's release and its hand-over: every note-off in the take.
  ASSERT_TRUE(WaitFor([&] {
    DeliverPostsToGui();
    TAudioLockGuard lock;
    const TTrackClip* clip = Keys->CurrentRecordClip;
    int offs = 0;
    for (int i = 0; clip && clip->Pattern && i < clip->Pattern->Count(); ++i)
      offs += clip->Pattern->GetEvent(i)->EventType == midi::kNoteOff;
    return offs == TJackNotes::kNotes;
  }));
  ASSERT_TRUE(S.Seq->Record());
  EXPECT_EQ(MidiIn->Dropped(), 0u);
  ASSERT_EQ(S.Seq->UndoManager->Count(), 1);
  EXPECT_EQ(S.Seq->UndoManager->GetStep(0)->Caption, "Recording");

  // The notes sit where the song stood when the period they were sent in began (± 1 ms).
  TTrackClip* notes = nullptr;
  for (int i = 0; i < Keys->ClipList.Count(); ++i)
    if (Keys->ClipList.GetClip(i)->Visible) notes = Keys->ClipList.GetClip(i);
  ASSERT_NE(notes, nullptr);
  std::vector<const TEventRecord*> ons;
  for (int i = 0; notes->Pattern && i < notes->Pattern->Count(); ++i)
    if (notes->Pattern->GetEvent(i)->EventType == 0x90) ons.push_back(notes->Pattern->GetEvent(i));
  ASSERT_EQ(ons.size(), static_cast<size_t>(TJackNotes::kNotes));
  const double msPerTick = S.Seq->PlayPosition->MsPerTick;
  int onTime = 0;
  std::ostringstream offsMs;
  for (int n = 0; n < TJackNotes::kNotes; ++n) {
    // A period whose input the engine lost (its lock was busy) did not move the
    // song: the next period it saw begins where the song stood.
    double expected = -1, spreadMs = 0;
    for (int64_t k = 0; k < Periods && expected < 0; ++k) {
      const TPeriodStart& at = PeriodStarts[static_cast<size_t>(k)];
      if (static_cast<int32_t>(at.Frame - Notes.NoteFrames[static_cast<size_t>(n)]) < 0) continue;
      expected = at.Ticks;
      // The arrival is timed where the clients of one period run: the time between
      // them in that period (the machine's scheduling) is beyond any stamp.
      spreadMs = std::abs(static_cast<double>(at.Late) - Notes.NoteLate[static_cast<size_t>(n)]) * 1000.0 / 44100.0;
    }
    ASSERT_GE(expected, 0.0) << "note " << n << " came after the last period the engine saw";
    EXPECT_EQ(ons[static_cast<size_t>(n)]->Data1, 60 + 2 * n);
    // Whole ticks: the nearest tick to the true time, give or take 1 ms. A loaded
    // machine may run the MIDI port's client late in a period, which no stamp
    // sees: one note of four may be off by up to a period (5.8 ms), never more.
    const double off = std::abs(ons[static_cast<size_t>(n)]->Time + notes->PatternStart - expected);
    if (off <= 0.5 + (1.0 + spreadMs) / msPerTick) ++onTime;
    EXPECT_LE(off, 0.5 + (1.0 + spreadMs + 256000.0 / 44100.0) / msPerTick) << "note " << n;
    offsMs << " " << (ons[static_cast<size_t>(n)]->Time + notes->PatternStart - expected) * msPerTick;
  }
  EXPECT_GE(onTime, TJackNotes::kNotes - 1) << "the notes lie this far (ms) from where they were played:" << offsMs.str();
  TTrackClip* take = nullptr;
  for (int i = 0; i < Track->ClipList.Count(); ++i)
    if (Track->ClipList.GetClip(i)->Visible) take = Track->ClipList.GetClip(i);
  ASSERT_NE(take, nullptr);
  auto* pattern = dynamic_cast<TAudioPattern*>(take->Pattern);
  ASSERT_NE(pattern, nullptr);
  TAudioPoolEntry* entry = S.Seq->Pool->WaveByID(pattern->AudioFileId);
  ASSERT_NE(entry, nullptr);
  uint32_t rate = 0;
  std::vector<float> left = LeftSamples(entry->FileName, rate);
  ASSERT_EQ(rate, 44100u);
  // Two seconds within one period of the dummy server (256 frames).
  EXPECT_NEAR(static_cast<double>(left.size()), 2.0 * rate, 256.0);
  std::vector<double> periods;
  double last = -1;
  for (size_t i = 0; i + 1 < left.size(); ++i)
    if (left[i] < 0.0f && left[i + 1] >= 0.0f) {
      double at = static_cast<double>(i) + left[i] / (left[i] - left[i + 1]);
      if (last >= 0) periods.push_back(at - last);
      last = at;
    }
  ASSERT_GT(periods.size(), 800u);
  std::nth_element(periods.begin(), periods.begin() + static_cast<long>(periods.size() / 2), periods.end());
  EXPECT_NEAR(rate / periods[periods.size() / 2], 440.0, 0.5);
}

TEST_F(RecordingJack, EscapeDuringTheCountInLeavesEverythingStopped) {
  int pumped = 0;
  Ui.Pump = [&] {
    NextPeriod();
    if (++pumped == 100) Ui.Cancelled = true;
  };
  EXPECT_FALSE(S.Seq->Record());
  EXPECT_EQ(S.Seq->Playing.load(), 0);
  EXPECT_EQ(S.Seq->Recording, 0);
  EXPECT_EQ(S.Seq->UndoManager->Count(), 0);
  EXPECT_EQ(Track->ClipList.Count(), 0);
  EXPECT_EQ(Taken.load(), 0);
}

}  // namespace
