/*
 * Drives the menu commands without a screen and checks what they leave in the sequencer, the rack,
 * the settings and the undo history. Tests that need a running program build a program home, a
 * headless UI and a started system, in that order, and take the first project's sequencer. Dialog
 * answers are queued before the command runs, and the UI's record of calls then shows what was
 * asked or reported. Restart tests let one system end and start another on the same home, so a
 * value can come back just through what was written there.
 */
#include "app/MenuCommands.h"

#include <gtest/gtest.h>

#include <optional>

#include "StartedSystem.h"
#include "app/Project.h"
#include "app/AppGlobals.h"
#include "app/ProjectList.h"
#include "audio/WavePlayBuffer.h"
#include "arrangement/FrozenTrack.h"
#include "arrangement/TrackMaster.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "cards/hosts/AudioChannelCard.h"
#include "cards/instruments/InstrSamplerCard1.h"
#include "rack/Synth.h"
#include "cards/registry/CardRegistry.h"
#include "dialogs/ProjectDialogs.h"
#include "dialogs/ProjectInfoModel.h"
#include "sequencer/EditDialogs.h"
#include "sequencer/SongFileData.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerPosition.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"

namespace {

// Needs a started system whose first project is a TCustomDeltaProject, as neither the project nor
// the cast is checked. The callers assert sys.Started first.
TSequencer& ProjectSequencer() {
  auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
  return *project->Sequencer();
}

// Lists the channels in track order, so one comparison covers both their number and their
// sequence.
std::vector<int> TrackChannels(TSequencer& seq) {
  std::vector<int> channels;
  for (int i = 0; i < seq.Tracks->Count(); ++i) channels.push_back(seq.Tracks->GetTrack(i)->MIDIChannel);
  return channels;
}

}  // namespace

TEST(MenuCommands, UndoCaptionsFollowTheHistory) {
  struct TCase {
    int Steps;
    int Index;  // the current step after undos
    TUndoMenuState Want;
  };
  // Undo names the step at Index and Redo the one after it. With two steps and Index 0 that gives
  // "first" and "second"; with Index 1 nothing follows, so Redo loses its name and is disabled;
  // with Index -1 everything is undone and Redo names "first".
  const TCase cases[] = {
      {0, -1, {"Nothing to undo", "Redo", "Clear Undos ( 0 )", false, false, false}},
      {2, 1, {"Undo second", "Redo", "Clear Undos ( 2 )", true, false, true}},
      {2, 0, {"Undo first", "Redo second", "Clear Undos ( 2 )", true, true, true}},
      {2, -1, {"Nothing to undo", "Redo first", "Clear Undos ( 2 )", false, true, true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Index);
    TUndoManager undo;
    const char* captions[] = {"first", "second"};
    for (int i = 0; i < c.Steps; ++i)
      undo.AddStep(NewMemUndoStep(
          &undo, captions[i], ukWholeSong, [](TUndoRedo&, bool) {}, nullptr));
    // The position is set directly instead of by undoing, as the steps' callbacks do nothing.
    undo.CurrentIndex = c.Index;
    const TUndoMenuState s = UndoMenuState(&undo);
    EXPECT_EQ(s.Undo, c.Want.Undo);
    EXPECT_EQ(s.Redo, c.Want.Redo);
    EXPECT_EQ(s.Clear, c.Want.Clear);
    EXPECT_EQ(s.UndoEnabled, c.Want.UndoEnabled);
    EXPECT_EQ(s.RedoEnabled, c.Want.RedoEnabled);
    EXPECT_EQ(s.ClearEnabled, c.Want.ClearEnabled);
  }
  // A missing manager reads like an empty history.
  EXPECT_EQ(UndoMenuState(nullptr).Undo, "Nothing to undo");
}

TEST(MenuCommands, OneRateItemIsMarkedForTheProjectRate) {
  // 30000 and 44101 are not among the listed rates and fall to the custom item, even though 44101
  // is just one off a common rate. 0 marks the output driver's item.
  struct TCase {
    int32_t Rate, Tag;
  } cases[] = {{22050, 22050}, {30000, kCustomRateTag}, {0, kOutputDriverRateTag}, {192000, 192000},
               {8000, 8000},   {44101, kCustomRateTag}};
  for (const TCase& c : cases) EXPECT_EQ(MarkedProjectRateTag(c.Rate), c.Tag) << c.Rate;
  EXPECT_EQ(ProjectRateChoices().size(), 16u);
}

// The custom rate dialog starts from the project's rate or the rack's; Cancel
// keeps the rate, an answer outside 4000..10000000 is refused, odd rates go even.
TEST(MenuCommands, CustomProjectRate) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  TSequencer& seq = ProjectSequencer();
  struct TCase {
    int32_t Before;
    // 64 bits wide, because one case answers 1 << 40, which no int32_t can hold. It has to be
    // refused as typed, not after being cut down to 32 bits.
    std::optional<int64_t> Answer;  // none: Cancel
    int32_t After;
    size_t Errors;
  };
  const TCase cases[] = {
      {22050, 30000, 30000, 0}, {22050, 44101, 44102, 0},      {22050, std::nullopt, 22050, 0},
      {22050, -5, 22050, 1},    {22050, 2147483647, 22050, 1}, {22050, int64_t{1} << 40, 22050, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer ? std::to_string(*c.Answer) : "(cancel)");
    // Drops the calls of the previous case, so the counts below are per case: one dialog, and an
    // error just where the answer is refused.
    ui->Clear();
    // Each case starts from its own rate. 44101 then ends as 44102, so odd rates are rounded up;
    // refused answers leave 22050 in place.
    seq.ProjectSettings.SetInt32At(psSampleRate, c.Before);
    if (c.Answer)
      ui->QueueDialog(TCustomSamplerateFields{*c.Answer});
    else
      ui->QueueDialogCancel<TCustomSamplerateFields>();
    ChooseProjectRate(seq, kCustomRateTag, CurrentSynthRate());
    EXPECT_EQ(seq.ProjectSettings.Int32At(psSampleRate), c.After);
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Dialog), 1u);
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), c.Errors);
  }
  // The dialog starts from the rack's rate when the project has none.
  ui->Clear();
  seq.ProjectSettings.SetInt32At(psSampleRate, 0);
  // Changes nothing, which is the same as pressing OK at once. The rate stored afterwards is
  // therefore the one the dialog started with.
  ui->QueueDialogEdit<TCustomSamplerateFields>([](TCustomSamplerateFields&) {});
  ASSERT_TRUE(ChooseProjectRate(seq, kCustomRateTag, 48000));
  EXPECT_EQ(seq.ProjectSettings.Int32At(psSampleRate), 48000);
  // A listed rate needs no question; while recording nothing changes.
  ui->Clear();
  EXPECT_TRUE(ChooseProjectRate(seq, 48000, 44100));
  EXPECT_EQ(seq.ProjectSettings.Int32At(psSampleRate), 48000);
  seq.Recording = 1;
  EXPECT_FALSE(ChooseProjectRate(seq, 0, 44100));
  EXPECT_FALSE(SetProjectMidiInMode(seq, 2));
  seq.Recording = 0;
  EXPECT_EQ(seq.ProjectSettings.Int32At(psSampleRate), 48000);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Dialog), 0u);
  // One message for each of the two refused commands. The listed rate above was set without any.
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Info), 2u);
}

// Track items: tag-many tracks each on its own new card, one undo step.
TEST(MenuCommands, PutPluginsOnTracksSpreadsChannels) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  TSequencer& seq = ProjectSequencer();
  TSynth* synth = CurrentProjectSynth();
  ASSERT_NE(synth, nullptr);
  const int cardsBefore = synth->CardCount();

  // 18 tracks are more than the 16 MIDI channels, so the numbering wraps: the 17th track is back
  // on channel 0 and the 18th on 1.
  ASSERT_TRUE(PutPluginsOnTracks(seq, *synth, TrackMenuModule("Audio Channel"), 18, true));
  EXPECT_EQ(TrackChannels(seq), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1}));
  EXPECT_EQ(synth->CardCount(), cardsBefore + 18);
  for (int i = 0; i < seq.Tracks->Count(); ++i) {
    TSequencerTrack* t = seq.Tracks->GetTrack(i);
    ASSERT_NE(t->OutputCard, nullptr);
    EXPECT_TRUE(t->OutputCard->IsAudioChannelCard());
    // The track addresses its card through the port, so the port must equal the card's id.
    EXPECT_EQ(t->Port, t->OutputCard->CardId());
    // Compares each track with all earlier ones, so no two may share a card.
    for (int j = 0; j < i; ++j) EXPECT_NE(seq.Tracks->GetTrack(j)->OutputCard, t->OutputCard);
  }
  EXPECT_EQ(UndoMenuState(seq.UndoManager.get()).Undo, "Undo Put Plugins/Tracks");

  // Without spreading every track stays on channel 0.
  ASSERT_TRUE(PutPluginsOnTracks(seq, *synth, TrackMenuModule("Audio Thrummer"), 3, false));
  EXPECT_EQ(seq.Tracks->Count(), 21);
  for (int i = 18; i < 21; ++i) EXPECT_EQ(seq.Tracks->GetTrack(i)->MIDIChannel, 0);

  // A card the rack cannot make: no track, no card, no step.
  const int steps = seq.UndoManager->Count();
  // The unknown caption gives an empty module id, so the command fails without leaving anything
  // half made: tracks, cards and undo steps all keep their counts.
  EXPECT_FALSE(PutPluginsOnTracks(seq, *synth, TrackMenuModule("No Such Card"), 4, true));
  EXPECT_EQ(seq.Tracks->Count(), 21);
  EXPECT_EQ(synth->CardCount(), cardsBefore + 21);
  EXPECT_EQ(seq.UndoManager->Count(), steps);

  // Undo takes the tracks away again.
  ASSERT_TRUE(seq.Undo());
  // The three tracks went in as one step, so a single Undo goes from 21 back to 18.
  EXPECT_EQ(seq.Tracks->Count(), 18);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

// The Track menu's one-track cards: each makes the registered unit it names; the one without is the sampler card.
TEST(MenuCommands, TrackMenuCardsMakeTheirRegisteredUnits) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(TrackMenuCards().empty());
  for (const TTrackMenuCard& c : TrackMenuCards()) {
    SCOPED_TRACE(c.Caption);
    // Unit is null for the sampler card, which is not looked up in the registry by name.
    const TCardEntry* e = c.Unit ? FindRegisteredCard(c.Unit) : nullptr;
    if (c.Unit) {
      EXPECT_NE(e, nullptr) << c.Unit;
    }
    // The check on e above does not stop the test, so e can still be null here. An unregistered
    // unit is then expected to give an empty id, and a null Unit gives the sampler card's.
    EXPECT_EQ(TrackMenuModule(c.Caption), c.Unit ? (e ? e->ModuleId : std::string()) : kSamplerCardModuleId);
  }
  EXPECT_TRUE(TrackMenuModule("No Such Card").empty());
}

TEST(MenuCommands, BlankMidiClipNeedsATrackAndAStoppedSong) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  TSequencer& seq = ProjectSequencer();
  EXPECT_FALSE(PutBlankMidiClip(seq));
  ASSERT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
            std::vector<std::string>{"No track is active. Click on a track to make it active."});
  // The inserted track becomes the active one: the next refusal is about playing, no longer about
  // a missing track.
  TSequencerTrack* track = seq.TrackMaster->InsertTrackAt(seq.TrackMaster.get());
  seq.Playing = 1;
  EXPECT_FALSE(PutBlankMidiClip(seq));
  seq.Playing = 0;
  // The UI was not cleared, so the first refusal's text is still in the list and the new one is at
  // its end.
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info).back(), "Not while recording or playing");
  EXPECT_EQ(track->ClipList.Count(), 0);

  seq.SetPosition(false, 480);
  ASSERT_TRUE(PutBlankMidiClip(seq));
  ASSERT_EQ(track->ClipList.Count(), 1);
  // The clip starts at the song position set above.
  EXPECT_EQ(track->ClipList.GetClip(0)->PatternStart, 480);
  EXPECT_EQ(UndoMenuState(seq.UndoManager.get()).Undo, "Undo Insert New Clip");
}

// The project settings dialog answered through the UI services: the controls
// show the record, values land held to their fields; the time base goes
// through the edit commands' dialog.
TEST(MenuCommands, ProjectSettingsAndTimebase) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  TSequencer& seq = ProjectSequencer();
  // A copy, used later to show that Cancel changed nothing and that untouched fields kept their
  // values.
  const TProjectSettings before = seq.ProjectSettings;

  // Turns a control name into its index in the field table, by its distance from the table's
  // start. The name has to exist there, as the result of the search is not checked.
  auto control = [](const char* name) {
    const TProjSettingsField* f = FindProjSettingsField(name);
    return static_cast<size_t>(f - ProjSettingsFields().data());
  };
  ui->QueueDialogCancel<TProjectSettingsFields>();
  EXPECT_FALSE(EditProjectSettings(seq));
  EXPECT_EQ(seq.ProjectSettings.Bytes, before.Bytes);

  TProjSettingsValues shown{};
  ui->QueueDialogEdit<TProjectSettingsFields>([&](TProjectSettingsFields& f) {
    // Taken before the edits, so shown holds what the dialog displayed when it opened.
    shown = f.Values;
    f.Values[control("cbxMidiInMode")] = 2;
    // Both numbers are too large for the 16-bit fields they go to. They are held at 32767; a plain
    // cast would turn 32768 into -32768.
    f.Values[control("aeSPPOffset")] = 40000;
    f.Values[control("aeMMCUnitID")] = 32768;
  });
  EXPECT_TRUE(EditProjectSettings(seq));
  EXPECT_EQ(shown, ShowProjSettings(before));
  EXPECT_EQ(seq.ProjectSettings.Byte(psMidiInMode), 2);
  EXPECT_EQ(seq.ProjectSettings.Int16At(psSppOffset), 32767);
  EXPECT_EQ(seq.ProjectSettings.Int16At(psMmcUnitId), 32767);
  EXPECT_EQ(seq.ProjectSettings.Int32At(psSampleRate), before.Int32At(psSampleRate));

  TSequencerTrack* track = seq.TrackMaster->InsertTrackAt(seq.TrackMaster.get());
  seq.SetPosition(false, 240);
  ASSERT_TRUE(PutBlankMidiClip(seq));
  // No answer is queued at this point, and the headless UI treats such a dialog as cancelled.
  EXPECT_FALSE(ChangeTimebase(seq));  // Cancel
  ui->QueueDialog(TTimeBaseFields{480});
  ASSERT_TRUE(ChangeTimebase(seq));
  EXPECT_EQ(seq.TPQN, 480);
  // The start grows fourfold along with the time base, from 240 to 960 ticks, so the clip keeps
  // its place in the music.
  EXPECT_EQ(track->ClipList.GetClip(0)->PatternStart, 960);
  EXPECT_EQ(UndoMenuState(seq.UndoManager.get()).Undo, "Undo Change TPQN");

  // Refused while playing, before any dialog.
  ui->Clear();
  seq.Playing = 1;
  EXPECT_FALSE(ChangeTimebase(seq));
  EXPECT_FALSE(EditProjectSettings(seq));
  seq.Playing = 0;
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Dialog), 0u);
}

// Project Info: the texts go to the sequencer (255 bytes at most), the notes to
// the project's kept state and the show-on-load flag to its settings; both
// come back when the project is opened again. The statistics count in 64 bits.
TEST(MenuCommands, ProjectInfoNotesAndShowFlagSurviveSaving) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
  TSequencer& seq = *project->Sequencer();
  // The notes are kept as raw bytes. 0x93 and 0x94 are Windows-1252 quotation marks and not valid
  // UTF-8, while the new text is stored as UTF-8, with C3 A9 for its last letter.
  project->Kept().Project.Notes = {0x93, 'o', 'l', 'd', 0x94};
  ui->QueueDialogEdit<TProjectInfoFields>([](TProjectInfoFields& f) {
    f.Info[0] = std::string(300, 'x');
    f.Notes = "new \xC3\xA9";
    f.ShowOnLoad = true;
  });
  ASSERT_TRUE(EditProjectInfo(seq));
  EXPECT_EQ(seq.InfoTexts[0], std::string(255, 'x'));
  EXPECT_EQ(project->Kept().Project.Notes, (std::vector<uint8_t>{'n', 'e', 'w', ' ', 0xC3, 0xA9}));
  EXPECT_EQ(seq.ProjectSettings.Byte(kShowInfoOnLoadByte), 1);

  const std::string file = home.Path + "info.CMC";
  ASSERT_TRUE(project->SaveFile(file));
  // Notes and flag are wiped in memory, so what is found after OpenFile must have come from the
  // file.
  project->Kept().Project.Notes.clear();
  seq.ProjectSettings.SetByte(kShowInfoOnLoadByte, 0);
  ASSERT_TRUE(project->OpenFile(file));
  EXPECT_EQ(project->Kept().Project.Notes, (std::vector<uint8_t>{'n', 'e', 'w', ' ', 0xC3, 0xA9}));
  // The sequencer is fetched from the project again after opening, instead of going on with the
  // seq taken before the load.
  EXPECT_EQ(project->Sequencer()->ProjectSettings.Byte(kShowInfoOnLoadByte), 1);
  EXPECT_EQ(project->Sequencer()->InfoTexts[0], std::string(255, 'x'));

  // Cancel changes nothing.
  ui->QueueDialogCancel<TProjectInfoFields>();
  EXPECT_FALSE(EditProjectInfo(*project->Sequencer()));
  EXPECT_EQ(project->Sequencer()->ProjectSettings.Byte(kShowInfoOnLoadByte), 1);
}

// The options items write their keys; the next start reads them.
TEST(MenuCommands, SettingsSurviveARestart) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    // Lives in its own block, so the system is gone before the second one below starts.
    TStartedSystem sys;
    ASSERT_TRUE(sys.Started);
    SetPCKeyboardChannelSetting(9);
    // The rack's keyboard plays on the new channel at once.
    ASSERT_NE(CurrentProjectSynth(), nullptr);
    EXPECT_EQ(CurrentProjectSynth()->PCKeyboardChannel, 9);
    SetGlobalBankSelectSetting(3, &ProjectSequencer());
    SetAudioClipBufferLengthSetting(4096);
    SetAudioClipInterpolationSetting(2);
    SetSoundFontInterpolationSetting(5, true);
    SetShowLeftRightRecordSources(true);
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
              std::vector<std::string>{"Re-open the song for this change to take effect"});
  }
  // Back to the defaults, as a new program would be.
  PCKeyboardChannel() = 0;
  // These globals outlive the started system. Without the reset, the checks after the second start
  // would pass on values left in memory, even if nothing had been written.
  GlobalBankSelectMethod = 0;
  AudioClipBufferLength = 1024;
  AudioClipInterpolation = 0;
  SoundFontInterpolation = 2;
  {
    TStartedSystem sys;
    ASSERT_TRUE(sys.Started);
    // Brings the saved values into the globals, so it has to come before the checks.
    ReadMenuSettings();
    EXPECT_EQ(PCKeyboardChannelSetting(), 9);
    EXPECT_EQ(GlobalBankSelectMethod, 3);
    EXPECT_EQ(ProjectSequencer().DefaultBankSelectMethod(), 3);
    EXPECT_EQ(AudioClipBufferLength, 4096);
    EXPECT_EQ(AudioClipInterpolation, 2);
    EXPECT_EQ(SoundFontInterpolation, 5);
    EXPECT_TRUE(ShowLeftRightRecordSources());
  }
  // Puts the program-wide values back for the tests that run later in the same process.
  PCKeyboardChannel() = 0;
  GlobalBankSelectMethod = 0;
  AudioClipBufferLength = 1024;
  AudioClipInterpolation = 0;
  SetAudioClipQuality(0);
  SetSoundFontInterpolationSetting(2, false);
}

// The record settings command opens its dialog, which works on the program-wide
// settings; the command itself writes no keys.
TEST(MenuCommands, RecordSettingsOpenTheirDialog) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  ui->QueueDialog(TRecordSettingsFields{});
  EXPECT_TRUE(EditRecordSettings());
  EXPECT_EQ(ui->Asked<TRecordSettingsFields>(), 1u);
  // -1 is the default passed in, so getting it back shows that the key was not written.
  EXPECT_EQ(ReadGlobalInt("SEQRECORD", "BITS", -1), -1);
  EXPECT_FALSE(EditRecordSettings());  // Cancel
}

// Two questions; on Yes to both the tracks are unfrozen and only the wave files go.
TEST(MenuCommands, ClearingTheOfflineFolderAsksTwiceAndDeletesWavesOnly) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  TSequencer& seq = ProjectSequencer();
  if (!seq.FrozenTracks) seq.FrozenTracks = std::make_shared<TOfflineTracks>();
  const std::string folder = home.Path + "Offline/";
  // The two waves differ in the case of their extension and both have to go; the text file must
  // survive each case.
  home.Write("Offline/take1.wav", "RIFF");
  home.Write("Offline/TAKE2.WAV", "RIFF");
  home.Write("Offline/notes.txt", "keep");
  seq.FrozenTracks->OfflineFolder = folder;
  TSequencerTrack* track = seq.TrackMaster->InsertTrackAt(seq.TrackMaster.get());
  // 7 marks the track as frozen. Clearing sets it to -1, while a No to either question leaves it
  // alone.
  track->OfflineTrackId = 7;

  // The cases share the same files, so the one that clears comes last. A first No also ends the
  // asking, which is why the number of questions equals the number of answers.
  struct TCase {
    std::vector<bool> Answers;
    bool Cleared;
  } cases[] = {{{false}, false}, {{true, false}, false}, {{true, true}, true}};
  for (const TCase& c : cases) {
    ui->Clear();
    for (bool a : c.Answers) ui->QueueYesNo(a);
    EXPECT_EQ(ClearFrozenTracksFolder(seq), c.Cleared);
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Confirm), c.Answers.size());
    EXPECT_EQ(home.Exists("Offline/take1.wav"), !c.Cleared);
    EXPECT_EQ(home.Exists("Offline/TAKE2.WAV"), !c.Cleared);
    EXPECT_TRUE(home.Exists("Offline/notes.txt"));
    EXPECT_EQ(track->OfflineTrackId, c.Cleared ? -1 : 7);
  }
}

// The click-while-stopped flag is written with the metronome and back at the next start.
TEST(MenuCommands, MetronomeWhenStoppedSurvivesARestart) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TStartedSystem sys;
    ASSERT_TRUE(sys.Started);
    TSequencer& seq = ProjectSequencer();
    ASSERT_EQ(seq.Metronome->AlwaysOn, 0);
    ToggleMetronomeWhenStopped(seq);
    EXPECT_EQ(seq.Metronome->AlwaysOn, 1);
    // The song is not playing here, so the flag alone makes the metronome active.
    EXPECT_TRUE(seq.MetronomeActive());
  }
  {
    TStartedSystem sys;
    ASSERT_TRUE(sys.Started);
    TSequencer& seq = ProjectSequencer();
    EXPECT_EQ(seq.Metronome->AlwaysOn, 1);
    // The second toggle takes the loaded value back to off, and with the song stopped the
    // metronome is inactive again.
    ToggleMetronomeWhenStopped(seq);
    EXPECT_FALSE(seq.MetronomeActive());
  }
}
