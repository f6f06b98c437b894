/*
 * Starts the whole program in every test, triggers main window items found by caption path, and
 * checks what they did to the song, the settings or the recorded questions and messages. Each test
 * builds TProgramHome and ScopedHeadlessUi first, then a TAAForm_Main in an inner block, so the
 * window is gone before EndSystem shuts the program down. ScopedHeadlessUi answers in place of a
 * user: answers are queued before the item that asks is triggered, and its record of calls can
 * still be read after shutdown. Much of the state touched is global to the process, so tests that
 * change it put it back.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "../StartedSystem.h"
#include "app/AppGlobals.h"
#include "app/DeltaApplication.h"
#include "app/MenuCommands.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/gui/MainWindow.h"
#include "arrangement/TrackMaster.h"
#include "audio/WavePlayBuffer.h"
#include "base/UiServices.h"
#include "dialogs/ProjectDialogs.h"
#include "rack/MidiKeyboard.h"
#include "sequencer/EditDialogs.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "synthesis/SampleReaders.h"

namespace {

// Needs a successful InitWholeSystem first, because it takes the project at index 0 and
// dereferences it. The reference is to the project's own sequencer, so changes made through it are
// what the menus see.
TSequencer& ProjectSequencer() {
  auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
  return *project->Sequencer();
}

// A path that finds nothing fails the test with the path printed. EXPECT does not stop the test,
// so the null pointer still goes back to the caller.
QAction* Item(TAAForm_Main& w, const char* path) {
  QAction* a = w.FindAction(path);
  EXPECT_NE(a, nullptr) << path;
  return a;
}

// The checked items of a submenu, by caption.
QStringList Checked(QMenu* menu) {
  // Unmarked items are left out, so comparing the result with a one-entry list proves both that
  // this item is marked and that no other is.
  QStringList list;
  for (QAction* a : menu->actions())
    if (a->isChecked()) list << a->text();
  return list;
}

// Reads the first three Edit entries by position, so an item inserted above them would break every
// caption check. The enabled state is folded into the text: a disabled "Redo" reads "Redo (off)".
QStringList EditCaptions(TAAForm_Main& w) {
  QStringList list;
  for (int i = 0; i < 3; ++i) {
    QAction* a = w.FindMenu("Edit")->actions()[i];
    list << a->text() + (a->isEnabled() ? "" : " (off)");
  }
  return list;
}

// QWidget::close returns false when the window refuses to close, so this also checks that nothing
// held it open.
void Finish(TAAForm_Main& w) { EXPECT_TRUE(w.close()); }

// Call it after the window's block has ended; the window's destructor then still runs with the
// system up.
void EndSystem() {
  ShutdownSequence();
  FinalizeUnits();
}

}  // namespace

// The undo items follow the history; track items put cards on tracks, the
// audio-channel items ask about the channels for two tracks or more only.
TEST(MainWindowMenus, UndoCaptionsFollowTheTrackItems) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    TSequencer& seq = ProjectSequencer();
    EXPECT_EQ(EditCaptions(w), (QStringList{"Nothing to undo (off)", "Redo (off)", "Clear Undos ( 0 ) (off)"}));

    // A single track leaves nothing to decide about channels, so the confirm count must stay at 0.
    Item(w, "Track/Audio Channel Tracks/1 Track")->trigger();
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Confirm), 0u);
    ASSERT_EQ(seq.Tracks->Count(), 1);
    EXPECT_EQ(EditCaptions(w), (QStringList{"Undo Put Plugins/Tracks", "Redo (off)", "Clear Undos ( 1 )"}));

    // The answer has to be waiting before trigger(), since the question is asked while the item
    // runs.
    ui->QueueYesNo(true);  // each track its own channel: all on channel 0
    Item(w, "Track/Audio Channel Tracks/2 Tracks")->trigger();
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Confirm), 1u);
    ui->QueueYesNo(false);
    Item(w, "Track/Audio Channel Tracks/4 Tracks")->trigger();
    Item(w, "Track/MusicThrummer Tracks/2")->trigger();
    // Still 2 after three more items: the MusicThrummer item puts two tracks without asking about
    // channels.
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Confirm), 2u);
    std::vector<int> channels;
    for (int i = 0; i < seq.Tracks->Count(); ++i) channels.push_back(seq.Tracks->GetTrack(i)->MIDIChannel);
    // In order of creation: 0 from the single track, 0 0 from the pair answered Yes, 0 1 2 3 from
    // the four answered No, and 0 1 from the MusicThrummer pair, nine tracks in all.
    EXPECT_EQ(channels, (std::vector<int>{0, 0, 0, 0, 1, 2, 3, 0, 1}));
    EXPECT_TRUE(Item(w, "Track/Universal")->isEnabled());

    // One undo takes back a whole menu command, not one track: 9 tracks less the last 2 leaves 7.
    w.FindMenu("Edit")->actions()[0]->trigger();  // undo the MusicThrummer tracks
    EXPECT_EQ(seq.Tracks->Count(), 7);
    // The count stays at 4 although one step is undone, because the step waiting for redo is still
    // part of the history.
    EXPECT_EQ(EditCaptions(w),
              (QStringList{"Undo Put Plugins/Tracks", "Redo Put Plugins/Tracks", "Clear Undos ( 4 )"}));

    // No must leave the history as it was; Yes then empties it, the redo step included.
    ui->QueueYesNo(false);
    w.FindMenu("Edit")->actions()[2]->trigger();
    EXPECT_EQ(EditCaptions(w).back(), "Clear Undos ( 4 )");
    ui->QueueYesNo(true);
    w.FindMenu("Edit")->actions()[2]->trigger();
    EXPECT_EQ(EditCaptions(w), (QStringList{"Nothing to undo (off)", "Redo (off)", "Clear Undos ( 0 ) (off)"}));
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Confirm).back(), "Clear Undo/s?");
    Finish(w);
  }
  EndSystem();
  // Read after the shutdown, so an error shown while closing or finalizing fails the test too.
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

// Exactly one rate item is marked; opening the submenu sets nothing.
TEST(MainWindowMenus, CustomSamplerateMarksOneItemAndOpeningItChangesNothing) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    TSequencer& seq = ProjectSequencer();
    QMenu* project = w.FindMenu("Project");
    // One rate that has its own item, one that has none and falls to the custom item, and 0, which
    // marks the output driver's rate.
    struct TCase {
      int32_t Rate;
      const char* Marked;
    } cases[] = {{22050, "22050"}, {30000, "Custom Samplerate..."}, {0, "Use Output Driver Samplerate"}};
    for (const TCase& c : cases) {
      seq.ProjectSettings.SetInt32At(psSampleRate, c.Rate);
      // Emitting the signal runs what opening the menu would run, without a popup on the screen.
      emit project->aboutToShow();
      QMenu* rates = Item(w, "Project/Custom Samplerate")->menu();
      ASSERT_NE(rates, nullptr);
      EXPECT_EQ(Checked(rates), QStringList{c.Marked}) << c.Rate;
    }

    // The loop left the rate at 0. A rate with its own item is set again, so that any write made
    // by opening the submenu would show.
    seq.ProjectSettings.SetInt32At(psSampleRate, 22050);
    QAction* entry = Item(w, "Project/Custom Samplerate");
    emit entry->menu()->aboutToShow();
    // These act on the entry that holds the submenu, not on a rate inside it, so the rate must
    // survive both.
    entry->trigger();
    entry->hover();
    EXPECT_EQ(seq.ProjectSettings.Int32At(psSampleRate), 22050);

    Item(w, "Project/Custom Samplerate/44100")->trigger();
    EXPECT_EQ(seq.ProjectSettings.Int32At(psSampleRate), 44100);
    Item(w, "Project/Custom Samplerate/Save samplerate with project")->trigger();
    EXPECT_EQ(seq.ProjectSettings.Byte(psKeepSampleRate), 1);
    Finish(w);
  }
  EndSystem();
}

// "View/Metronome" asks its dialog on the song in front; "Options/Application
// Options" asks its own.
TEST(MainWindowMenus, MetronomeAndApplicationOptionsAskTheirDialogs) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    // Stays null if the dialog is never asked, so the comparison below also proves that the queued
    // edit ran.
    TSequencer* asked = nullptr;
    ui->QueueDialogEdit<TMetronomeFields>([&asked](TMetronomeFields& f) { asked = f.Sequencer; });
    Item(w, "View/Metronome")->trigger();
    EXPECT_EQ(asked, &ProjectSequencer());
    ui->QueueDialogCancel<TApplicationOptionsFields>();
    Item(w, "Options/Application Options")->trigger();
    EXPECT_EQ(ui->Asked<TApplicationOptionsFields>(), 1u);
    Finish(w);
  }
  EndSystem();
}

// Cut asks the front window first: a window that did the work leaves the
// sequencer's selection alone; otherwise the sequencer's command runs.
TEST(MainWindowMenus, ClipboardItemsGoToTheFrontWindowFirst) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    TSequencer& seq = ProjectSequencer();
    // Inserted directly rather than through the menu, which leaves the undo history empty; the
    // last caption check of this test depends on that.
    seq.TrackMaster->InsertTrackAt(seq.TrackMaster.get());
    std::vector<int32_t> messages;
    int32_t answer = 1;
    // Stands in for the front window. It notes each message and returns `answer`, captured by
    // reference so the test can switch from handled (1) to not handled (0) without a new handler.
    w.ActiveFormEditMessage = [&](int32_t m) {
      messages.push_back(m);
      return answer;
    };
    Item(w, "Edit/Cut")->trigger();
    Item(w, "Edit/Paste")->trigger();
    EXPECT_EQ(messages, (std::vector<int32_t>{768, 770}));
    EXPECT_TRUE(ui->Texts(HeadlessUiServices::TCallKind::Dialog).empty());

    // The front window is still asked first, so 768 and 1563 join the list, but now the
    // sequencer's own dialogs follow.
    answer = 0;
    Item(w, "Edit/Cut")->trigger();
    Item(w, "Edit/Delete")->trigger();
    EXPECT_EQ(messages, (std::vector<int32_t>{768, 770, 768, 1563}));
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Dialog),
              (std::vector<std::string>{"TCutCopyFields", "TDeleteFields"}));

    // The edit commands ask their dialogs; Cancel changes nothing.
    Item(w, "Edit/Transpose")->trigger();
    Item(w, "Edit/Quantize")->trigger();
    // Two dialogs from Cut and Delete above, plus one each for Transpose and Quantize.
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Dialog).size(), 4u);
    EXPECT_EQ(EditCaptions(w).front(), "Nothing to undo (off)");
    Finish(w);
  }
  EndSystem();
}

// Guards: recording refuses the edit items, playing the track items, each
// with its message and no change; without a song its items are off.
TEST(MainWindowMenus, ItemsFollowTheSongState) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    TSequencer& seq = ProjectSequencer();
    const uint8_t mode = seq.ProjectSettings.Byte(psMidiInMode);
    // The item triggered below sets mode 2. If the mode began at 2, a refused command and an
    // accepted one would look the same.
    ASSERT_NE(mode, 2);

    // The flag alone puts the guards to work; no recording is started. Both items must be refused,
    // which gives the same message twice.
    seq.Recording = 1;
    Item(w, "Edit/Select All")->trigger();
    Item(w, "Project/Midi In Mode/To selected plugin in synth (Active Plugin)")->trigger();
    seq.Recording = 0;
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
              (std::vector<std::string>{"That command is not available during sync or recording ...",
                                        "That command is not available during sync or recording ..."}));
    EXPECT_EQ(seq.ProjectSettings.Byte(psMidiInMode), mode);

    // Drops the two recording messages, so the next list holds what playback refuses and nothing
    // else.
    ui->Clear();
    seq.Playing = 1;
    Item(w, "Track/Audio Thrummer Tracks/1 Track")->trigger();
    Item(w, "Edit/Select All")->trigger();  // allowed while playing
    Item(w, "Project/Midi In Mode/To selected plugin in synth (Active Plugin)")->trigger();
    seq.Playing = 0;
    // Three items were triggered but one message came: the track item is refused, while Select All
    // and the Midi In mode go through.
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
              std::vector<std::string>{"That command is not available during playback, sync or recording ..."});
    EXPECT_EQ(seq.Tracks->Count(), 0);
    EXPECT_EQ(seq.ProjectSettings.Byte(psMidiInMode), 2);
    emit w.FindMenu("Project")->aboutToShow();
    EXPECT_EQ(Checked(Item(w, "Project/Midi In Mode")->menu()),
              QStringList{"To selected plugin in synth (Active Plugin)"});

    // Takes the song away without closing the project. The pointer is kept and put back, and
    // RefreshMenuChecks must follow each change so that the items are enabled or disabled again.
    TSequencer* current = CurrentSequencer;
    CurrentSequencer = nullptr;
    w.RefreshMenuChecks();
    for (const char* p : {"Edit/Cut", "Edit/Transpose", "Project/Timebase", "Project/Midi Clock",
                          "Track/Put Blank MIDI Clip", "Options/Reset Editing Parameters"})
      EXPECT_FALSE(Item(w, p)->isEnabled()) << p;
    EXPECT_TRUE(Item(w, "Options/Show hints (Tooltips)")->isEnabled());
    Item(w, "Edit/Cut")->trigger();  // a disabled item does nothing
    CurrentSequencer = current;
    w.RefreshMenuChecks();
    for (const char* p : {"Edit/Cut", "Edit/Transpose", "Project/Timebase", "Project/Midi Clock"})
      EXPECT_TRUE(Item(w, p)->isEnabled()) << p;
    for (const char* p : {"View/CPU Monitor", "View/Markers", "View/Meter Key", "View/Audio Files", "File/New from Template...",
                          "Options/Application Options"})
      EXPECT_TRUE(Item(w, p)->isEnabled()) << p;
    // The sequencer window opens from the View menu.
    ASSERT_TRUE(Item(w, "View/Sequencer")->isEnabled());
    Item(w, "View/Sequencer")->trigger();
    QWidget* arrangement = w.findChild<QWidget*>("AForm_Sequencer");
    ASSERT_NE(arrangement, nullptr);
    // Hidden, not destroyed: the second trigger has to bring this same widget back.
    arrangement->hide();
    Item(w, "View/Sequencer")->trigger();
    EXPECT_TRUE(arrangement->isVisible());
    Finish(w);
  }
  EndSystem();
}

// The options items write their keys; the next start of the program reads them.
TEST(MainWindowMenus, OptionsSurviveARestart) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  // Kept outside both blocks because the item toggles the option: the second start must show the
  // opposite of whatever the first one began with.
  bool hints = true;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    ASSERT_NE(GlobalApp, nullptr);
    hints = GlobalApp->Options.ShowHints;
    Item(w, "Options/PC Keyboard Channel/10")->trigger();
    Item(w, "Options/Global MIDI Bank Select Method/Bank Select CC 0 And 32 (16384 Banks)")->trigger();
    Item(w, "Options/Audio Clip Buffer Length/2048")->trigger();
    Item(w, "Options/Audio Clip Interpolation Quality/Very High - Requires more CPU")->trigger();
    Item(w, "Options/Default Soundfont Interp Quality/Point4")->trigger();
    w.findChild<QAction*>("miShowLEFTRIGHTSourcesForAudioRecord")->trigger();
    Item(w, "Options/Show hints (Tooltips)")->trigger();
    EXPECT_EQ(DefaultQuality.load(), 4);
    Item(w, "Options/Audio Clip Buffer Length/Whats this?")->trigger();
    // The first message comes from choosing 2048 and the second from "Whats this?"; the other
    // options change without a word.
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
              (std::vector<std::string>{"Re-open the song for this change to take effect",
                                        MenuWhatsThis("Audio Clip Buffer Length")}));
    Finish(w);
  }
  EndSystem();
  // Overwrites the values still in memory with different ones, so the checks after the restart can
  // pass only if the stored options were read back.
  PCKeyboardChannel() = 0;
  GlobalBankSelectMethod = 0;
  AudioClipBufferLength = 1024;
  AudioClipInterpolation = 0;
  DefaultQuality = 2;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    emit w.FindMenu("Options")->aboutToShow();
    // The setting counts channels from 0, so the item captioned "10" is stored as 9.
    EXPECT_EQ(PCKeyboardChannelSetting(), 9);
    EXPECT_EQ(Checked(Item(w, "Options/PC Keyboard Channel")->menu()), QStringList{"10"});
    EXPECT_EQ(Checked(Item(w, "Options/Global MIDI Bank Select Method")->menu()),
              QStringList{"Bank Select CC 0 And 32 (16384 Banks)"});
    EXPECT_EQ(Checked(Item(w, "Options/Audio Clip Buffer Length")->menu()), QStringList{"2048"});
    EXPECT_EQ(Checked(Item(w, "Options/Audio Clip Interpolation Quality")->menu()),
              QStringList{"Very High - Requires more CPU"});
    EXPECT_EQ(Checked(Item(w, "Options/Default Soundfont Interp Quality")->menu()), QStringList{"Point4"});
    EXPECT_EQ(DefaultQuality.load(), 4);
    EXPECT_TRUE(w.findChild<QAction*>("miShowLEFTRIGHTSourcesForAudioRecord")->isChecked());
    EXPECT_EQ(Item(w, "Options/Show hints (Tooltips)")->isChecked(), !hints);
    EXPECT_EQ(GlobalApp->Options.ShowHints, !hints);
    Finish(w);
  }
  EndSystem();
  // Leaves the globals at these values for tests that run later in the same process.
  PCKeyboardChannel() = 0;
  GlobalBankSelectMethod = 0;
  AudioClipBufferLength = 1024;
  AudioClipInterpolation = 0;
  SetAudioClipQuality(0);
  DefaultQuality = 2;
}

// The driver items name the Linux sound systems; the kinds they choose stay 0, 1 and 2.
TEST(MainWindowMenus, AudioDriverItemsNameTheLinuxSoundSystems) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    QMenu* drivers = Item(w, "AudioX/Audio Driver")->menu();
    ASSERT_NE(drivers, nullptr);
    QStringList captions;
    QList<int> kinds;
    // Captions and kinds are gathered in the same pass, so equal indexes belong to the same item.
    // Entries that cannot be checked are not drivers to choose and are skipped.
    for (QAction* a : drivers->actions())
      if (a->isCheckable()) {
        captions << a->text();
        kinds << a->data().toInt();
      }
    EXPECT_EQ(captions, (QStringList{"ALSA ( Default Device )", "PulseAudio ( Sequencing )",
                                     "JACK ( Live Performance/Audio Recording )"}));
    EXPECT_EQ(kinds, (QList<int>{0, 1, 2}));
    Finish(w);
  }
  EndSystem();
}
