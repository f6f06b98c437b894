// The main window's "File" menu, its reopen list and the open-by-extension
// dispatcher, offscreen on the silent device with headless UI answers.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../StartedSystem.h"
#include "app/Project.h"
#include "app/AudioDeviceMenu.h"
#include "app/ProjectList.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "cards/hosts/DesignHostCard.h"
#include "designer/DesignFile.h"
#include "designer/modules/DesignerModules.h"
#include "rack/Synth.h"
#include "audio/AudioTestSupport.h"
#include "song/SongAudioPool.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sequencer/AudioExport.h"
#include "sequencer/MidiExportChoice.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "support/OneNoteClip.h"

namespace fs = std::filesystem;

namespace {

// CommandsRefuseWhileRecording compares these two texts with the whole Info message, so a change
// of a single word or dot in the program's wording fails there.
const char* const kNotWhileRecording = "That command is not available during sync or recording ...";
const char* const kNotWhilePlaying = "That command is not available during playback, sync or recording ...";

// A started main window on the program's one project.
class MainWindowFileTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the home folder is made first and outlives both the
  // UI answers and the window. Path ends with a separator, which is why the tests append file
  // names to it directly.
  TProgramHome home;
  ScopedHeadlessUi ui;
  std::unique_ptr<TAAForm_Main> window;
  // Borrowed from the window's project and never deleted here. It is null until Start has run, so
  // a test must call Start before it touches the song.
  TSequencer* seq = nullptr;

  // A plain method rather than SetUp, so that a test can first write files into the home folder
  // and then pass arguments, as CommandLineOpensItsFile does.
  void Start(const QStringList& arguments = {}) {
    window = std::make_unique<TAAForm_Main>(arguments);
    ASSERT_TRUE(window->InitWholeSystem());
    TCustomDeltaProject* project = window->FileProject();
    ASSERT_NE(project, nullptr);
    seq = project->Sequencer();
  }
  void TearDown() override {
    // The window is null when a test has already closed and reset it, as
    // ExitStopsTheTransportFirst does. The close is then not repeated, but the shutdown calls
    // below still run.
    if (window) {
      // CommandsRefuseWhileRecording ends with both flags still at 1. They are cleared so that the
      // close, which has to succeed, starts from a song that neither records nor has changes to
      // ask about.
      seq->Recording = 0;
      seq->Modified = 0;
      EXPECT_TRUE(window->close());
      window.reset();
    }
    // Runs after the window is gone, so nothing in the window can still reach what is shut down
    // here.
    ShutdownSequence();
    FinalizeUnits();
  }
  // The path is made of menu captions joined by "/". The enabled check keeps the tests to what a
  // user could choose, and the path in the failure text tells which command it was.
  void Trigger(const char* path) {
    QAction* a = window->FindAction(path);
    ASSERT_NE(a, nullptr) << path;
    ASSERT_TRUE(a->isEnabled()) << path;
    a->trigger();
  }
  // A song file with one MIDI track of one note.
  void WriteSong(const std::string& name) {
    TSequencerTrack* t = seq->TrackMaster->InsertTrackAt(seq->TrackMaster.get());
    AddOneNoteClip(*seq, t, 60, 120);
    // Saves through the project and not the menu, so no queued answer is used up. The saved song
    // stays the current one, with its name and one track: a test that wants to see it loaded again
    // has to empty the song first.
    ASSERT_TRUE(window->FileProject()->SaveFile(name));
  }
  std::string Title() const { return window->windowTitle().toStdString(); }
};

}  // namespace

// One song is carried through the commands in order, and each step builds on the files and the
// state the step before it left. It is saved under two names, grows to two tracks, is emptied by
// New and comes back through Open.
TEST_F(MainWindowFileTest, MenuCommandsSaveOpenAndExchangeMidiFiles) {
  Start();
  const std::string song = home.Path + "first.cmc";
  TSequencerTrack* t = seq->TrackMaster->InsertTrackAt(seq->TrackMaster.get());
  AddOneNoteClip(*seq, t, 64, 60);
  // Set by hand, here and before the later saves, so that a zero afterwards can come only from the
  // save.
  seq->Modified = 1;

  // An untitled song's save asks for its name; the caption follows it.
  const std::string untitled = home.Path + "named.cmc";
  // The answer must be queued before the command is triggered, because the headless dialog takes
  // it while the command runs.
  ui->QueueText(untitled);
  Trigger("File/Save");
  ASSERT_TRUE(fs::exists(untitled));
  EXPECT_EQ(Title(), untitled);

  seq->Modified = 1;
  ui->QueueText(song);
  Trigger("File/Save As ...");
  ASSERT_TRUE(fs::exists(song));
  EXPECT_EQ(seq->Modified, 0);
  EXPECT_EQ(Title(), song);
  ASSERT_TRUE(SongHistory && !SongHistory->Items.empty());
  EXPECT_EQ(SongHistory->Items.front(), song);

  // The second track exists only from here on. Open further down expects 2 tracks, which shows
  // that this save without a dialog really rewrote first.cmc.
  seq->TrackMaster->InsertTrackAt(seq->TrackMaster.get());
  seq->Modified = 1;
  Trigger("File/Save");
  EXPECT_EQ(seq->Modified, 0);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::SaveFile), 2u);  // a titled song saves without asking

  Trigger("File/New");
  EXPECT_EQ(seq->Tracks->Count(), 0);
  EXPECT_EQ(Title(), "Untitled1.cmc");

  ui->QueueText(song);
  Trigger("File/Open");
  EXPECT_EQ(seq->Tracks->Count(), 2);
  EXPECT_EQ(seq->FileName, song);
  EXPECT_EQ(Title(), song);

  const std::string midi = home.Path + "out";
  ui->QueueText(midi);
  ui->QueueDialog(TExportMidiFields{1});  // the tracks as they are
  Trigger("File/Export MIDI...");
  ASSERT_TRUE(fs::exists(midi + ".mid"));  // the extension is added
  // The dialogs start where they last ended.
  EXPECT_EQ(ReadGlobalString("PATHS", "MIDI", ""), home.Path.substr(0, home.Path.size() - 1));
  // Songs and MIDI files keep their folders under separate keys. The stored folder has no closing
  // separator, so the last character of home.Path is cut: "/tmp/x/" is compared as "/tmp/x".
  EXPECT_EQ(ReadGlobalString("PATHS", "PROJECTS", ""), home.Path.substr(0, home.Path.size() - 1));

  Trigger("File/New");
  ui->QueueText(midi + ".mid");
  Trigger("File/Import MIDI...");
  EXPECT_GE(seq->Tracks->Count(), 1);
  // An imported song has no song file yet, so it counts as untitled although it has a name. The
  // name is the MIDI file's with the song extension, out.mid giving out.cmc in the same folder.
  EXPECT_EQ(seq->Untitled, 1);
  EXPECT_EQ(seq->FileName, home.Path + "out.cmc");
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
  // The wave editor's command is there and enabled (its window: MainWindowWaveEditorTest).
  ASSERT_NE(window->FindAction("File/New Audio File..."), nullptr);
  EXPECT_TRUE(window->FindAction("File/New Audio File...")->isEnabled());
}

// Opening the "File" menu lists the history's existing song files, whatever
// the letter case of their extension; an item reopens its song.
TEST_F(MainWindowFileTest, ReopenListsOnlyExistingSongsAndReopensThem) {
  Start();
  const std::string song = home.Path + "reopen.cmc";
  WriteSong(song);
  const std::string bundle = home.Path + "OLD.CMW";
  std::ofstream(bundle) << "bundle";
  std::ofstream(home.Path + "notes.txt") << "text";
  // Of these four entries the first has no file and the third is not a song, which leaves the
  // bundle and then the song, in history order. That makes the song item 1 below. The bundle holds
  // only a word of text, as it is listed but never opened.
  SongHistory->Items = {home.Path + "deleted.cmc", bundle, home.Path + "notes.txt", song};
  Trigger("File/New");
  ASSERT_EQ(seq->Tracks->Count(), 0);

  // The signal is sent by hand in place of showing the menu, since the reopen list is filled when
  // the "File" menu is about to show. Without it the captions would not reflect the history set
  // above.
  emit window->FindMenu("File")->aboutToShow();
  QMenu* reopen = window->FindAction("File/Reopen")->menu();
  ASSERT_NE(reopen, nullptr);
  QStringList captions;
  for (QAction* a : reopen->actions()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{QString::fromStdString(bundle), QString::fromStdString(song)}));
  const QRegularExpression name("^mirSongHistoryItem\\d{1,3}x1zovx$");
  EXPECT_TRUE(name.match(reopen->actions()[1]->objectName()).hasMatch()) << reopen->actions()[1]->objectName().toStdString();
  EXPECT_EQ(reopen->actions()[1]->toolTip(), "Re-open this project");

  reopen->actions()[1]->trigger();
  EXPECT_EQ(seq->FileName, song);
  EXPECT_EQ(seq->Tracks->Count(), 1);
  EXPECT_EQ(Title(), song);
  // The song was the last of the four entries, so finding it in front shows that reopening moves
  // it up.
  EXPECT_EQ(SongHistory->Items.front(), song);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

// A song loaded by any path retitles the window and enters the history.
TEST_F(MainWindowFileTest, ASongLoadedElsewhereRefreshesTheWindow) {
  Start();
  const std::string song = home.Path + "elsewhere.cmc";
  WriteSong(song);
  // Title, history and ResetPending are all put out of step with the saved song, so the values
  // checked below can come only from OpenFile. That call goes to the project directly, and the
  // window has to learn of the load by itself.
  seq->NewSong(false);
  SongHistory->Items.clear();
  window->ResetPending = false;
  ASSERT_TRUE(window->FileProject()->OpenFile(song));
  EXPECT_EQ(Title(), song);
  EXPECT_EQ(SongHistory->Items, std::vector<std::string>{song});
  EXPECT_TRUE(window->ResetPending);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

TEST_F(MainWindowFileTest, DispatcherOpensByExtension) {
  Start();
  const std::string wave = home.Path + "tone.wav";
  audiotest::WriteBytes(wave, audiotest::PcmWave16(audiotest::Sine16(4410, 1, 440, 44100), 1, 44100));
  {
    // This song exists only to be exported and is dropped again by NewSong. The upper-case
    // extension makes the first case also check that letter case does not matter.
    TSequencerTrack* t = seq->TrackMaster->InsertTrackAt(seq->TrackMaster.get());
    AddOneNoteClip(*seq, t, 60, 120);
    ExportSequencerMidi(*seq, home.Path + "take.MID");
    seq->NewSong(false);
  }
  std::ofstream(home.Path + "notes.txt") << "text";
  // Pairs a file in the home folder with the checks on the song it should leave. The checks are
  // lambdas that read the fixture by reference, so they see the state after the opening.
  struct TCase {
    const char* File;
    std::function<void()> Check;
  };
  const TCase cases[] = {
      {"take.MID",
       [&] {
         EXPECT_EQ(seq->Tracks->Count(), 1);
         // Imported notes are in no song file yet, so the song is both untitled and changed.
         EXPECT_EQ(seq->Untitled, 1);
         EXPECT_EQ(seq->Modified, 1);
         EXPECT_EQ(seq->AudioFiles->Count(), 0);
       }},
      {"tone.wav",
       [&] {
         ASSERT_EQ(seq->AudioFiles->Count(), 1);
         // The pool's lookup takes the full path, and a result of 1 or more counts as found.
         EXPECT_GE(seq->AudioFiles->FindFile(wave), 1);
         EXPECT_EQ(seq->Modified, 1);
         EXPECT_EQ(seq->Tracks->Count(), 0);
       }},
      {"notes.txt",
       [&] {
         // An extension the dispatcher does not know is passed over in silence: the song stays
         // empty and unchanged, and the UI gets no call at all, not even a message.
         EXPECT_EQ(seq->Tracks->Count(), 0);
         EXPECT_EQ(seq->AudioFiles->Count(), 0);
         EXPECT_EQ(seq->Modified, 0);
         EXPECT_TRUE(ui->Calls().empty());
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    // Each case starts from an empty, unchanged song and an empty call list. Without this the wave
    // from the second case would still be in the pool when the third expects none, and a Modified
    // of 1 could be left over from the case before.
    seq->Modified = 0;
    seq->NewSong(false);
    ui->Clear();
    window->OpenFileByExtension(home.Path + c.File);
    c.Check();
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
  }
}

// A design file opens into a new design card: its fader and switch become
// card parameters that automation moves, its meter is bound to the signal.
TEST_F(MainWindowFileTest, ADesignFileOpensIntoANewDesignCard) {
  Start();
  // Called before the design below is built, since its modules are created from their type codes.
  RegisterDesignerModules();
  const std::string file = home.Path + "panel.scd";
  {
    // The design lives only in this block. Once it is written and destroyed, the file is all that
    // the new card can be built from.
    TSPList design;
    design.SetTopLevel(true);
    // Creates one module from its type code. CreateProcessor hands the module back in
    // info.Processor, and the design keeps it, so the returned pointers are not deleted here.
    auto add = [&](int32_t code) {
      TProcessorInfo info;
      info.TypeCode = code;
      info.New = true;
      design.CreateProcessor(info);
      return info.Processor;
    };
    TSPBase* out = add(mcOutputChannelSum);
    TSPBase* fader = add(mcFader);
    TSPBase* sw = add(mcSwitch);
    TSPBase* meter = add(mcVUMeter);
    // The signal runs from the fader through the switch, whose one output feeds inputs 0 and 1 of
    // the output module as well as the meter.
    sw->ConnectInput(0, 0, fader);
    out->ConnectInput(0, 0, sw);
    out->ConnectInput(1, 0, sw);
    meter->ConnectInput(0, 0, sw);
    TMemoryStream bytes;
    WriteDesignFile(bytes, design);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is opened below. Binary mode keeps the bytes unchanged on every platform.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.Bytes().data()),
                                                static_cast<std::streamsize>(bytes.GetSize()));
  }
  auto* synth = dynamic_cast<TSynth*>(seq->Synth);
  ASSERT_NE(synth, nullptr);
  const int32_t cardsBefore = synth->CardCount();
  window->OpenFileByExtension(file);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
  ASSERT_EQ(synth->CardCount(), cardsBefore + 1);
  TPBPlugin* card = nullptr;
  // Stops at the first design card in the rack; the count checked above shows that the opening
  // added exactly one card.
  for (int32_t i = 0; i < synth->CardCount() && !card; ++i) card = dynamic_cast<TPBPlugin*>(synth->SlotAt(i).Card());
  ASSERT_NE(card, nullptr);
  // The two parameters are the fader and the switch. The output and the meter give none.
  ASSERT_EQ(card->DesignParamCount(), 2);
  // The design's parameters follow the card's own, so the base count is the index of the first one
  // from the design. With 3 base parameters the design's two would be 3 and 4.
  const int32_t k = TPBPlugin::BaseParamCount();
  card->SetParamValueAutomated(k, 0.5);
  EXPECT_FLOAT_EQ(card->ParamControl(k)->GetValue(-1), 0.5f);
  ASSERT_EQ(card->Master().BoundMeters.size(), 1u);
  EXPECT_EQ(seq->Modified, 1);
}

// The command line is one file name, blanks included, opened by its extension.
TEST_F(MainWindowFileTest, CommandLineOpensItsFile) {
  {
    // A first system writes the song and is destroyed at the end of this block, before Start
    // brings up the window's own system on the same home folder.
    TStartedSystem sys;
    ASSERT_TRUE(sys.Started);
    TSequencer& s = *dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0))->Sequencer();
    AddOneNoteClip(s, s.TrackMaster->InsertTrackAt(s.TrackMaster.get()), 60, 120);
    ASSERT_TRUE(dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0))->SaveFile(home.Path + "my song.cmc"));
  }
  // The shell would split an unquoted name at its blank, so it arrives as two arguments. Joined
  // again with one blank, "my" and "song.cmc" give "my song.cmc".
  Start({QString::fromStdString(home.Path + "my"), "song.cmc"});
  EXPECT_EQ(seq->FileName, home.Path + "my song.cmc");
  EXPECT_EQ(seq->Tracks->Count(), 1);
  EXPECT_EQ(Title(), home.Path + "my song.cmc");
}

// While recording each command refuses with its check's text and changes nothing.
TEST_F(MainWindowFileTest, CommandsRefuseWhileRecording) {
  Start();
  const std::string song = home.Path + "kept.cmc";
  WriteSong(song);
  SongHistory->Items = {song};
  // The reopen list has to be filled before the recording flag is set, as the loop triggers its
  // single item.
  emit window->FindMenu("File")->aboutToShow();
  // Only the flag is set and nothing is recorded; the flag alone has to make every command below
  // refuse.
  seq->Recording = 1;
  struct TCase {
    const char* Path;
    const char* Text;
  };
  const TCase cases[] = {
      {"File/New", kNotWhilePlaying},
      {"File/Open", kNotWhilePlaying},
      {"File/Create Project from WAV folder", kNotWhilePlaying},
      {"File/Save", kNotWhileRecording},
      {"File/Save As ...", kNotWhileRecording},
      {"File/Import Audio...", kNotWhileRecording},
      {"File/Export Audio...", kNotWhileRecording},
      {"File/Import MIDI...", kNotWhileRecording},
      {"File/Export MIDI...", kNotWhileRecording},
      {"File/Load SoundFont", kNotWhileRecording},
      {"File/Reopen/", kNotWhileRecording},
      {"File/Exit", kNotWhileRecording},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    ui->Clear();
    // With unsaved changes a command that got past its check would go on to ask about saving, and
    // the count of one call below would catch it.
    seq->Modified = 1;
    // The closing "/" marks the row for the reopen list. Its item has a whole file path as
    // caption, so it is taken from the submenu directly instead of being looked up by a menu path.
    if (QString(c.Path).endsWith('/')) {
      QMenu* reopen = window->FindAction("File/Reopen")->menu();
      ASSERT_EQ(reopen->actions().size(), 1);
      reopen->actions()[0]->trigger();
    } else {
      Trigger(c.Path);
    }
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{c.Text});
    EXPECT_EQ(ui->Calls().size(), 1u);  // no file dialog, no question
    EXPECT_EQ(seq->Recording, 1);
    EXPECT_EQ(seq->Modified, 1);
    EXPECT_EQ(seq->FileName, song);
    EXPECT_EQ(seq->Tracks->Count(), 1);
    EXPECT_TRUE(window->isEnabled());
  }
}

// "Exit" stops the transport before the close asks anything.
TEST_F(MainWindowFileTest, ExitStopsTheTransportFirst) {
  Start();
  window->show();
  AddOneNoteClip(*seq, seq->TrackMaster->InsertTrackAt(seq->TrackMaster.get()), 60, 120);
  // The hooks are shared by the whole process, and the ones set below refer to this test's local
  // variables. The destructor puts the saved hooks back even when an ASSERT leaves the test early,
  // and before TearDown closes the window.
  struct TRestoreHooks {
    TMainWindowHooks Saved = MainWindowHooks();
    TAudioMenuHooks SavedAudio = AudioMenuHooks();
    ~TRestoreHooks() {
      MainWindowHooks() = Saved;
      AudioMenuHooks() = SavedAudio;
    }
  } restore;
  // The audio input is switched off before anything else.
  bool audioIn = true;
  std::vector<std::string> order;
  AudioMenuHooks().ProjectAudioIn = [&] { return audioIn; };
  // Notes whether the transport was still running when the input went off. The single expected
  // entry fixes the order: input off first, then the stop, then the close's question.
  AudioMenuHooks().SetAudioInput = [&](bool on) {
    audioIn = on;
    order.push_back(seq->IsPlaying() ? "input off while playing" : "input off");
  };
  // Static, so that the hook below can use them without capturing anything. The initial values are
  // set only once in a process, hence the separate assignments for a repeated run. The flag starts
  // at true, so the test also fails if the question is never asked.
  static bool playingWhenAsked = true;
  playingWhenAsked = true;
  static TSequencer* watched = nullptr;
  watched = seq;
  // The close's first question: refusing it keeps the window open.
  MainWindowHooks().OscilloscopeOpen = [] {
    // Returning true refuses the close, so the window must still be visible after the first Exit
    // while the transport has already stopped.
    playingWhenAsked = watched->IsPlaying();
    return true;
  };
  ASSERT_TRUE(seq->Play());
  Trigger("File/Exit");
  EXPECT_FALSE(playingWhenAsked);
  EXPECT_FALSE(seq->IsPlaying());
  EXPECT_FALSE(audioIn);
  EXPECT_EQ(order, std::vector<std::string>{"input off while playing"});
  EXPECT_TRUE(window->isVisible());
  // With the saved hooks back nothing refuses the close, and the second Exit hides the window.
  MainWindowHooks() = restore.Saved;
  DeliverPostsToGui();
  Trigger("File/Exit");
  EXPECT_FALSE(window->isVisible());
  // The window is already closed, and resetting it here makes TearDown skip its own close.
  window.reset();
}

// Audio comes into the song's pool and goes out through the export with the dialog's answers.
TEST_F(MainWindowFileTest, AudioImportAndExportThroughTheMenu) {
  Start();
  const std::string wave = home.Path + "in.wav";
  audiotest::WriteBytes(wave, audiotest::PcmWave16(audiotest::Sine16(4410, 1, 440, 44100), 1, 44100));
  ui->QueueText(wave);
  Trigger("File/Import Audio...");
  ASSERT_EQ(seq->AudioFiles->Count(), 1);
  EXPECT_GE(seq->AudioFiles->FindFile(wave), 1);

  AddOneNoteClip(*seq, seq->TrackMaster->InsertTrackAt(seq->TrackMaster.get()), 60, 120);
  const std::string mix = home.Path + "mix.wav";
  // The edit runs on the fields the command filled in, while the dialog would be open, so whatever
  // is not set here keeps the command's own value. It reads mix by reference, which therefore has
  // to live until the trigger below is done.
  ui->QueueDialogEdit<TExportAudioFields>([&](TExportAudioFields& f) {
    f.Settings.FileName = mix;
    f.Settings.EndTick = 480;
  });
  Trigger("File/Export Audio...");
  EXPECT_TRUE(fs::exists(mix));
  EXPECT_TRUE(window->isEnabled());
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

// A file that cannot be a song is refused before the current one is offered
// for saving, with what is wrong with it; the song stays as it was. A size no
// MIDI file reaches is refused before anything of it is read.
TEST_F(MainWindowFileTest, AFileThatCannotBeOpenedIsRefusedBeforeTheSaveQuestion) {
  Start();
  TSequencerTrack* t = seq->TrackMaster->InsertTrackAt(seq->TrackMaster.get());
  AddOneNoteClip(*seq, t, 60, 120);
  // There must be something to save, or the save question would be missing for the wrong reason.
  seq->Modified = 1;
  std::ofstream(home.Path + "empty.mid").flush();
  std::ofstream(home.Path + "empty.cmc").flush();
  fs::create_directory(home.Path + "folder.cmc");
  {
    // The file starts with the tag of a real MIDI file, so its size is what gets it refused. The
    // block closes the stream before the file is resized.
    std::ofstream huge(home.Path + "huge.mid", std::ios::binary);
    huge << "MThd";
  }
  // 4 << 30 is 4294967296 bytes, one more than 32 bits can hold, so the shift is done in 64 bits.
  fs::resize_file(home.Path + "huge.mid", uint64_t{4} << 30);  // sparse: no disk is used
  const struct {
    const char* Menu;
    const char* File;
    const char* Said;
    bool Asked;  // the song is offered for saving first (the file looks like one)
  } cases[] = {
      {"File/Open", "missing.cmc", "no such file", false},
      {"File/Open", "folder.cmc", "it is not a file", false},
      {"File/Open", "empty.cmc", "the file is empty", false},
      {"File/Open", "empty.mid", "the file is empty", false},
      {"File/Import MIDI...", "empty.mid", "the file is empty", true},
      {"File/Open", "huge.mid", "it is too large for a MIDI file", false},
      {"File/Import MIDI...", "huge.mid", "it is too large for a MIDI file", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Menu) + " " + c.File);
    ui->Clear();
    // Open looks at the file before it asks, while Import MIDI asks first, so only the import rows
    // need an answer. "No" goes on without saving, which leaves Modified at 1 for the next row.
    if (c.Asked) ui->QueueYesNoCancel(TUiAnswer::No);
    ui->QueueText(home.Path + c.File);
    Trigger(c.Menu);
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::YesNoCancel), c.Asked ? 1u : 0u);
    const std::vector<std::string> errors = ui->Texts(HeadlessUiServices::TCallKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The message may say more than the reason, such as the file's name, so only the reason is
    // looked for.
    EXPECT_NE(errors[0].find(c.Said), std::string::npos) << errors[0];
    EXPECT_EQ(seq->Tracks->Count(), 1);
    EXPECT_EQ(seq->Modified, 1);
  }
}

// File > New starts the new song with its first bar looped, whatever the last song looped.
TEST_F(MainWindowFileTest, NewSongLoopsItsFirstBar) {
  Start();
  seq->LoopStart = 960;
  seq->LoopEnd = 4800;
  Trigger("File/New");
  EXPECT_EQ(seq->LoopStart, 0);
  // The loop end is the bar's last tick, not the first of the next: with a TPQN of 120 the bar of
  // four quarters loops from 0 to 479.
  EXPECT_EQ(seq->LoopEnd, 4 * seq->TPQN - 1);
}
