// The track settings model on a real song: what the controls show and what
// each change does to the track and sends to its output.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/MidiStatus.h"
#include "dialogs/TrackParamsModel.h"
#include "engine/RecordSources.h"
#include "engine/SoundEngine.h"
#include "sequencer/SeqTestSupport.h"
#include "song/InstrFile.h"
#include "song/PortMapFile.h"
#include "song/TrackNameTables.h"

namespace fs = std::filesystem;

namespace {

// Drives TTrackParamsModel directly on tracks of a harness song and checks the track's fields, the
// values the model shows and the MIDI the engine collected in Sent. The usual path is to add a
// track, build the model on it, call Load, make a change and compare. The change handlers write to
// the track at once, while the name, the enabled state and the time offset wait in the model until
// ApplyTextFields. Sent keeps growing, so a test clears it just before the action it measures.
// Name services and record source providers are registered globally and must be withdrawn after
// use.
void Insert(TInstrFile& f, const char* section, std::initializer_list<std::string> lines) {
  f.Lines.insert(f.Lines.begin() + f.FindSection(section) + 1, lines);
}

// Definitions: "Synth" (programs Alpha, Beta; bank 5 named) on channel 1, "Counted" (programs 1..128) on channel 2.
class TDefinitions {
 public:
  TDefinitions() {
    fs::path dir = fs::path(::testing::TempDir()) / "trackparams";
    // The folder name is fixed, so files of an earlier run could still be there. Removing it first
    // makes the load start from an empty folder.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Instruments.LoadFromFile((dir / "envInstr.Ins").string());
    Insert(Instruments, ".Patch Names", {"[Mine]", "0=Alpha", "1=Beta", ""});
    Insert(Instruments, ".Instrument Definitions",
           {"[Synth]", "Patch[*]=Mine", "Patch[5]=Mine", "", "[Counted]", "Patch[*]=1..128", ""});
    // The first index is the channel counted from 0: a track on channel 0 gets the names of
    // "Synth", one on channel 1 the numbers of "Counted".
    Map.Map[0][0].InstrumentName = "Synth";
    Map.Map[1][0].InstrumentName = "Counted";
    // The services receive the addresses of this object's members, so it must stay alive as long
    // as a model looks up names.
    SetSongNameServices({&Instruments, &Map, nullptr});
  }
  // A destructor's body runs before the members are destroyed, so the registered pointers are gone
  // before Instruments and Map are.
  ~TDefinitions() { SetSongNameServices({}); }
  TInstrFile Instruments;
  TPortMapFile Map;
};

// Controller messages sent, as (controller, value).
std::vector<std::pair<int, int>> Controllers(const TRecordingEngine& engine) {
  std::vector<std::pair<int, int>> out;
  // The low four bits of a status byte hold the channel. Masking them off accepts controllers on
  // all channels: 0xB2 becomes 0xB0.
  for (const TSentMidi& m : engine.Sent)
    if ((m.Status() & 0xF0) == midi::kControlChange) out.emplace_back(m.Data1(), m.Data2());
  return out;
}

// The model puts its default entry before these three, so the valid list indexes become 0..3.
void ThreeSources(TXRecordSources& s, void*) {
  for (const char* n : {"In 1", "In 2", "In 3"}) s.push_back(TXRecordSource{0, n, 0, kRecordSourceAudioIn});
}

}  // namespace

TEST(TrackParamsModel, ChangeHandlers) {
  TSongHarness song;
  TDefinitions defs;
  struct TCase {
    const char* Name;
    int16_t Channel;                                  // track's MIDI channel before loading
    std::function<void(TTrackParamsModel&)> Change;   // null: only load
    std::function<void(TSequencerTrack&, TTrackParamsModel&)> Check;
  };
  const TCase cases[] = {
      {"bank ---", 0, [](TTrackParamsModel& m) { m.BankTextChanged("---"); },
       [](TSequencerTrack& t, TTrackParamsModel&) { EXPECT_EQ(t.Bank, -1); }},
      {"bank shown as no bank", 0, [](TTrackParamsModel& m) { m.BankTextChanged("  ---  "); },
       [](TSequencerTrack& t, TTrackParamsModel& m) {
         // The blanks around the dashes do not matter for the value, and the shown text stays as
         // it was entered.
         EXPECT_EQ(t.Bank, -1);
         EXPECT_EQ(m.BankText, "  ---  ");
       }},
      {"bank 5-Name", 0, [](TTrackParamsModel& m) { m.BankTextChanged("5-Name"); },
       [](TSequencerTrack& t, TTrackParamsModel&) { EXPECT_EQ(t.Bank, 5); }},
      {"program list of the definition", 0, nullptr,
       [](TSequencerTrack&, TTrackParamsModel& m) {
         EXPECT_EQ(m.Programs, (std::vector<std::string>{"0-Alpha", "1-Beta"}));
         EXPECT_EQ(m.ProgramIndex, 0);
       }},
      {"program by its item", 0, [](TTrackParamsModel& m) { m.ProgramTextChanged("1-Beta"); },
       [](TSequencerTrack& t, TTrackParamsModel&) { EXPECT_EQ(t.Patch, 1); }},
      {"list 1..128: first item is program 0", 1, [](TTrackParamsModel& m) { m.ProgramTextChanged("1"); },
       [](TSequencerTrack& t, TTrackParamsModel& m) {
         // Stops here on an empty list, since front() on an empty vector is undefined. Items count
         // from 1 and programs from 0, so "1" stores 0 and "128" stores 127.
         ASSERT_EQ(m.Programs.size(), 128u);
         EXPECT_EQ(m.Programs.front(), "1");
         EXPECT_EQ(t.Patch, 0);
       }},
      {"list 1..128 selects program + 1", 1, [](TTrackParamsModel& m) { m.ProgramTextChanged("128"); },
       [](TSequencerTrack& t, TTrackParamsModel& m) {
         EXPECT_EQ(t.Patch, 127);
         // Loading again goes the other way, from the stored program to the list: 127 selects
         // index 127, the item "128".
         m.Load();
         EXPECT_EQ(m.ProgramIndex, 127);
       }},
      {"program ---", 0, [](TTrackParamsModel& m) { m.ProgramTextChanged("    ---    "); },
       [](TSequencerTrack& t, TTrackParamsModel&) { EXPECT_EQ(t.Patch, -1); }},
      {"channel -1 shows 1", -1, nullptr,
       [](TSequencerTrack&, TTrackParamsModel& m) {
         EXPECT_EQ(m.ChannelIndex, 0);
         EXPECT_EQ(m.Channels[0], "1");
       }},
      {"channel item", 0, [](TTrackParamsModel& m) { m.ChannelChanged(9); },
       [](TSequencerTrack& t, TTrackParamsModel&) { EXPECT_EQ(t.MIDIChannel, 9); }},
      {"input channel", 0, [](TTrackParamsModel& m) { m.InChannelChanged(16); },
       [](TSequencerTrack& t, TTrackParamsModel& m) {
         // The index is stored as it is, without a shift; index 0 is the entry for all channels.
         EXPECT_EQ(t.InChannel, 16);
         EXPECT_EQ(m.InChannels.front(), "All MIDI Channels");
       }},
      {"drum", 0, [](TTrackParamsModel& m) { m.DrumChanged(true); },
       [](TSequencerTrack& t, TTrackParamsModel&) { EXPECT_EQ(t.DrumTrack, 1); }},
      {"gain label", 0, [](TTrackParamsModel& m) { m.TrackAmpChanged(500); },
       [](TSequencerTrack& t, TTrackParamsModel& m) {
         // The gain is held in thousandths: 500 is shown as 0.500.
         EXPECT_EQ(t.TrackAmp, 500);
         EXPECT_EQ(m.Labels().TrackAmp, "0.500");
       }},
      {"bank select", 0, [](TTrackParamsModel& m) { m.BankSelectChanged(3); },
       [](TSequencerTrack& t, TTrackParamsModel&) { EXPECT_EQ(t.BankSelectMethod, 3); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own track in the shared song, so no case sees the values an earlier one
    // set.
    TSequencerTrack* t = song.AddTrack(ttMidi, 1, c.Channel);
    TTrackParamsModel m(*t);
    m.Load();
    // Calling an empty std::function throws, so the cases that only load are skipped here.
    if (c.Change) c.Change(m);
    c.Check(*t, m);
  }
}

TEST(TrackParamsModel, LoadingActsOnNothing) {
  TSongHarness song;
  TSequencerTrack* t = song.AddTrack(ttMidi, 1, 0);
  t->SetTrackVolume(90);
  // Drops whatever the setup sent, so that a message found after Load can only come from Load.
  song.Engine.Sent.clear();
  TTrackParamsModel m(*t);
  m.Load();
  EXPECT_TRUE(song.Engine.Sent.empty());
  EXPECT_EQ(m.Vol, 90);
  EXPECT_EQ(m.Labels().TrackAmp, "1.000");
  EXPECT_EQ(m.Ports.size(), 16u);
}

TEST(TrackParamsModel, RecordSourceBeyondTheListBecomesTheDefault) {
  TSongHarness song;
  song.Synth.AddCard(5);
  AddRecordSourceProvider(&ThreeSources, nullptr);
  // Raised after the provider is added and again after it is removed, so that the source list is
  // taken anew each time.
  AudioSetupChanged = true;
  TSequencerTrack* t = song.AddTrack(ttSynth, 5, 0);
  t->SetInputSource(7);
  TTrackParamsModel m(*t);
  m.Load();
  // The provider goes before the first ASSERT: a failing ASSERT leaves the test at once and would
  // leave the provider registered for later tests.
  RemoveRecordSourceProvider(&ThreeSources, nullptr);
  AudioSetupChanged = true;
  ASSERT_TRUE(m.RecordSourceVisible);
  EXPECT_EQ(m.RecordSources, (std::vector<std::string>{"Use Default Audio Source", "In 1", "In 2", "In 3"}));
  EXPECT_EQ(m.RecordSourceIndex, 0);
  // Load corrects the track too, not just the control: the 7 set above lies past the last index,
  // 3, and becomes 0.
  EXPECT_EQ(t->InputSourceIndex, 0);
  // Index 2 is "In 2", because the default entry takes index 0.
  m.RecordSourceChanged(2);
  EXPECT_EQ(t->InputSourceIndex, 2);
  // A MIDI track has no record source.
  TTrackParamsModel midi(*song.AddTrack(ttMidi, 1, 0));
  midi.Load();
  EXPECT_FALSE(midi.RecordSourceVisible);
}

TEST(TrackParamsModel, VolumeAndPanAreSentAtOnceAndDefaultsSendPanThenVolume) {
  TSongHarness song;
  TSequencerTrack* t = song.AddTrack(ttMidi, 3, 2);
  TTrackParamsModel m(*t);
  m.Load();
  song.Engine.Sent.clear();
  m.VolChanged(20);
  m.PanChanged(10);
  EXPECT_EQ(Controllers(song.Engine), (std::vector<std::pair<int, int>>{{7, 20}, {10, 10}}));
  ASSERT_FALSE(song.Engine.Sent.empty());
  EXPECT_EQ(song.Engine.Sent[0].Port, 3);
  // Control change is 0xB0 and the track's channel is 2, which gives 0xB2.
  EXPECT_EQ(song.Engine.Sent[0].Status(), 0xB2);

  m.TuneChanged(12);
  m.VelAddChanged(-3);
  // Set on the track behind the model's back, so Defaults has to reset both the track's value and
  // the model's text.
  t->SetTimeAdd(50);
  song.Engine.Sent.clear();
  m.Defaults();
  const auto cc = Controllers(song.Engine);
  // Only the first two messages have a fixed order, pan (10) before volume (7); others may follow.
  // The ASSERT also protects the indexing below.
  ASSERT_GE(cc.size(), 2u);
  EXPECT_EQ(cc[0], std::make_pair(10, 64));
  EXPECT_EQ(cc[1], std::make_pair(7, 100));
  EXPECT_EQ(t->Pan, 64);
  EXPECT_EQ(t->TrackVolume, 100);
  EXPECT_EQ(t->Transpose, 0);
  EXPECT_EQ(t->VelAdd, 0);
  EXPECT_EQ(t->TimeAdd, 0);
  EXPECT_EQ(t->TrackAmp, 1000);
  EXPECT_EQ(m.TimeAddText, "0");
}

// A transpose change while a note sounds silences the track first: the note's
// note-off, sent later at the new pitch, would not reach it.
TEST(TrackParamsModel, TransposeWhilePlayingLeavesNoNoteHanging) {
  TSongHarness song;
  TSequencerTrack* t = song.AddTrack(ttMidi, 1, 0);
  song.AddClip(t, 0, {{0, 60, 100, 480}});
  TTrackParamsModel m(*t);
  m.Load();
  ASSERT_TRUE(song.Play());
  // Renders just enough for the note-on to go out. The note must still be sounding when the
  // transpose changes.
  song.Synth.Render(100, song.Engine);
  ASSERT_EQ(song.Engine.WithStatus(0x90).size(), 1u);
  ASSERT_EQ(song.Engine.WithStatus(0x90)[0].Data1(), 60);
  song.Engine.Sent.clear();
  m.TuneChanged(5);
  // All Notes Off has to be the only controller the change sends.
  EXPECT_EQ(Controllers(song.Engine), (std::vector<std::pair<int, int>>{{midi::kCcAllNotesOff, 0}}));
  EXPECT_EQ(t->Transpose, 5);
  song.Seq->Stop();
}

TEST(TrackParamsModel, OkAppliesTheWaitingFieldsWithTheNameCut) {
  TSongHarness song;
  TSequencerTrack* t = song.AddTrack(ttMidi, 1, 0);
  TTrackParamsModel m(*t);
  m.Load();
  // 254 bytes, then a two-byte character that would end past 255.
  m.Name = "  " + std::string(254, 'a') + "\xC3\xA9  ";
  m.Enabled = false;
  m.TimeAddText = " 12 ";
  // Setting the model's fields has not touched the track yet.
  EXPECT_EQ(t->Name, "");
  m.ApplyTextFields();
  EXPECT_EQ(t->Name, std::string(254, 'a'));
  EXPECT_FALSE(t->Active);
  EXPECT_EQ(t->TimeAdd, 12);

  TTrackFolder* folder = song.Seq->TrackMaster->InsertFolderAt(song.Seq->TrackMaster.get());
  TTrackParamsModel f(*folder);
  f.Load();
  // A model on a folder has no track, and its name is edited through FolderName instead of Name.
  EXPECT_EQ(f.Track(), nullptr);
  f.FolderName = "  Drums ";
  f.ApplyTextFields();
  EXPECT_EQ(folder->Name, "Drums");
}
