/*
 * Carries out the menu commands on the song, the rack and the program's settings, and supplies
 * menu states and help texts. The commands that insert tracks or clips work between BeginEdit and
 * EndEdit with one undo step, which is cancelled when nothing was made. For plug-in tracks that
 * step is extended so that the new cards leave and return together with their tracks. Project
 * choices go into ProjectSettings, while program-wide ones are applied and also written to the
 * global settings, which ReadMenuSettings reads back. Many commands return false when the
 * sequencer refuses, the user cancels or there is nothing to work on.
 */
#include "app/MenuCommands.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/AppGlobals.h"
#include "app/DeltaApplication.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "arrangement/FrozenTrack.h"
#include "arrangement/TrackMaster.h"
#include "audio/WavePlayBuffer.h"
#include "base/GlobalSettings.h"
#include "base/Cp1252.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "cards/hosts/AudioChannelCard.h"
#include "cards/hosts/AudioThrummerCard.h"
#include "cards/instruments/InstrSamplerCard1.h"
#include "cards/registry/CardRegistry.h"
#include "dialogs/CustomSamplerateModel.h"
#include "dialogs/ProjectDialogs.h"
#include "dialogs/ProjectInfoModel.h"
#include "dialogs/ProjectSettingsModel.h"
#include "dialogs/TrackParamsModel.h"
#include "sequencer/SongFileData.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"
#include "rack/MidiKeyboard.h"
#include "rack/RackViewLink.h"
#include "rack/Synth.h"
#include "rack/SynthStream.h"
#include "sequencer/EditCommands.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerPosition.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "synthesis/SampleReaders.h"

int32_t AudioClipInterpolation = 0;
// The setter accepts 1 to 6 and replaces anything else with 2.
uint8_t SoundFontInterpolation = 2;

namespace {

// Whole-song snapshots: these steps add tracks and clips anywhere in the song.
constexpr int kTrackStepKind = ukWholeSong;

// Values the clock reads change under the audio lock; before start-up there is none yet.
template <class F>
void UnderAudioLock(F&& change) {
  if (!AudioLocksExist()) {
    change();
    return;
  }
  TAudioLockGuard lock;
  change();
}

// The links hold the addresses of the tracks' own fields, so whoever gets them can change the
// tracks. They are valid only while those tracks exist, so build them right before use.
std::vector<TFrozenTrackLink> FrozenLinks(TSequencer& seq) {
  std::vector<TFrozenTrackLink> links;
  if (!seq.Tracks) return links;
  for (int i = 0; i < seq.Tracks->Count(); ++i)
    if (TSequencerTrack* t = seq.Tracks->GetTrack(i)) links.push_back({&t->OfflineTrackId, &t->OfflineTrack});
  return links;
}

// Tracks are made while the rack's own track creation stays off.
class TRackAutoTracksOff {
 public:
  // Keeps the previous value instead of assuming true, so nested use and early returns leave the
  // rack as it was.
  explicit TRackAutoTracksOff(TSynth& synth) : Synth_(synth), Saved_(synth.AutoCreateTracks) {
    synth.AutoCreateTracks = false;
  }
  ~TRackAutoTracksOff() { Synth_.AutoCreateTracks = Saved_; }
  TRackAutoTracksOff(const TRackAutoTracksOff&) = delete;
  TRackAutoTracksOff& operator=(const TRackAutoTracksOff&) = delete;

 private:
  TSynth& Synth_;
  bool Saved_;
};

// A new card of the module wired to the master card; null when the rack could not make one.
TSynthCardLink* AddPluginCard(TSynth& synth, const std::string& module) {
  // TrackMenuModule answers an empty name for a card that is unknown or not registered, and no
  // card is made then.
  if (module.empty()) return nullptr;
  TAudioLockGuard lock;
  TRackAutoTracksOff autoTracks(synth);
  // The id is chosen beforehand because it is the handle for finding the card again after
  // AddSynthCard.
  const int32_t id = synth.NewCardId();
  if (!synth.AddSynthCard(module, -1000, -1000, id, false)) return nullptr;
  TSynthCardLink* card = synth.CardById(id);
  // Kind 0 is an audio wire, as in PutCardBack. Without a master slot the card is still returned,
  // just not wired.
  if (card && synth.MasterSlot) synth.ConnectCards(id, 0, synth.MasterSlot->Id, 0, 0, false);
  return card;
}

// Puts a card back as the undo kept it: its id, place, caption, state and wires.
void PutCardBack(TSynth& synth, const TSynthCardState& st) {
  {
    // The lock covers only the creation here and is taken again for the chunk, so it is not held
    // while the slot's fields are filled in.
    TAudioLockGuard lock;
    TRackAutoTracksOff autoTracks(synth);
    if (!synth.AddSynthCard(Cp1252ToUtf8(st.ModuleName), st.PanelTop, st.PanelLeft, st.CardId, false)) return;
  }
  TSynthCardSlot* slot = synth.SlotById(st.CardId);
  TDSPPLuginX* card = slot ? slot->Card() : nullptr;
  if (!card) return;
  // The kept state holds its texts in code page 1252, the slot in UTF-8.
  slot->Caption = Cp1252ToUtf8(st.Caption);
  slot->EditorTop = st.EditorTop;
  slot->EditorLeft = st.EditorLeft;
  slot->Properties = st.Properties;
  slot->SlotFlag = static_cast<int8_t>(st.SlotFlag);
  if (!st.Chunk.empty()) {
    TAudioLockGuard lock;
    TMemoryStream chunk(st.Chunk);
    try {
      // Loading comes before Suspend, so an unreadable chunk that throws here never leaves the
      // card suspended.
      card->LoadPluginChunk(chunk);
      card->Suspend(true);
      card->ApplyParams(false);
      card->Resume(true);
    } catch (const std::exception&) {
      // The card stays with its defaults: what it held could not be read back.
    }
  }
  // Kind 0 handles the audio wires and kind 1 the MIDI wires. Outgoing wires start at this card
  // and incoming ones end at it, so both lists are needed to restore its place in the rack.
  for (int kind : {0, 1}) {
    for (const TWireRecord& w : kind ? st.MidiOut : st.AudioOut)
      synth.ConnectCards(st.CardId, w.FromPort, w.ToId, w.ToPort, kind, false);
    for (const TWireRecord& w : kind ? st.MidiIn : st.AudioIn)
      synth.ConnectCards(w.FromId, w.FromPort, st.CardId, w.ToPort, kind, false);
  }
}

// The cards a step made go with its tracks: undo takes them out of the rack
// (kept as they were then), redo puts them back with the same ids before the
// tracks return, so the tracks find them again.
void TieCardsToUndoStep(TUndoRedo& step, TSynth& synth, std::vector<int32_t> ids) {
  // Shared, because the handler is stored in a std::function, which may be copied: each copy must
  // see the states the last undo kept.
  auto kept = std::make_shared<std::vector<TSynthCardState>>();
  // The step keeps a plain pointer, so the rack must outlive the undo step.
  TSynth* rack = &synth;
  // Wraps the step's existing handler, which restores the song itself. That handler must already
  // be set, since calling an empty std::function throws.
  step.OnRestore = [song = step.OnRestore, rack, ids = std::move(ids), kept](TUndoRedo& s, bool isUndo) {
    auto made = [&ids](int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    if (isUndo) {
      // The tracks go first, while their cards still exist. The states are collected only now, so
      // changes made to a card since the step are kept for redo.
      song(s, true);
      kept->clear();
      for (TSynthCardState& st : rack->StoreCardStates())
        if (made(st.CardId)) kept->push_back(std::move(st));
      for (int32_t id : ids) rack->DeleteCard(id);
    } else {
      // An id taken since by another card stays with that card.
      for (const TSynthCardState& st : *kept)
        if (!rack->SlotById(st.CardId)) PutCardBack(*rack, st);
      song(s, false);
      // The returned tracks need their outputs applied again, since the cards they play through
      // are new objects with the old ids.
      if (rack->Sequencer && rack->Sequencer->Tracks) rack->Sequencer->Tracks->ApplyOutputs();
    }
    RequestRackRefresh(*rack);
  };
}

}  // namespace

// ---- undo items ------------------------------------------------------------------------------

TUndoMenuState UndoMenuState(const TUndoManager* undo) {
  TUndoMenuState s;
  // CurrentIndex is the step undo would take back and the one after it is the next redo. With
  // three steps and CurrentIndex 1, undo names step 1, redo names step 2 and the clear item shows
  // 3. A null manager leaves everything disabled.
  const TUndoRedo* current = undo && undo->CanUndo() ? undo->GetStep(undo->CurrentIndex) : nullptr;
  const TUndoRedo* next = undo && undo->CanRedo() ? undo->GetStep(undo->CurrentIndex + 1) : nullptr;
  s.UndoEnabled = current != nullptr;
  s.Undo = current ? "Undo " + current->Caption : "Nothing to undo";
  s.RedoEnabled = next != nullptr;
  s.Redo = next ? "Redo " + next->Caption : "Redo";
  const int steps = undo ? undo->Count() : 0;
  s.Clear = "Clear Undos ( " + std::to_string(steps) + " )";
  s.ClearEnabled = steps > 0;
  return s;
}

bool ClearUndos(TSequencer& seq) {
  if (!seq.CheckRecord()) return false;
  if (!ConfirmYesNo("Clear Undo/s?")) return false;
  // The song stays: a freeze its tracks play stays with it, saved or not.
  if (seq.FrozenTracks) RemoveUnusedOfflineTracks(*seq.FrozenTracks, FrozenLinks(seq), false);
  if (seq.UndoManager) seq.UndoManager->Clear();
  return true;
}

// ---- edit items -------------------------------------------------------------------------------

bool SelectAllClips(TSequencer& seq) {
  if (!seq.CheckRecord() || !seq.TrackMaster) return false;
  TTrackMaster& master = *seq.TrackMaster;
  // At least one tick long, so an empty song doesn't give an empty selection from 0 to 0.
  master.SetTimeSelection(0, std::max(master.SongEndTick(), 1));
  {
    TUpdateBracket<TTrackMaster> update(master);
    master.SelectAllClips(true);
  }
  // Collected after the update bracket has closed, so the list reflects the finished selection.
  master.CollectSelectedClips(master.SelectedClips);
  return true;
}

// ---- track items ------------------------------------------------------------------------------

const std::vector<TTrackMenuCard>& TrackMenuCards() {
  // The first name is the menu's caption, the second the name the card registry is asked for. They
  // can differ, as with KT852 and Fenwald1. The sampler has no second name because TrackMenuModule
  // answers for it directly.
  static const std::vector<TTrackMenuCard> cards{
      {"Trevanik", "Trevanik"}, {"Trevanik2", "Trevanik2"}, {"Wuxen1", "wuxen1"}, {"Wuxen2", "Wuxen2"},
      {"Wuxen3", "Wuxen3"},     {kSamplerCardName, nullptr}, {"Pellomar", "Pellomar"}, {"KT719", "KT719"},
      {"KT852", "Fenwald1"},    {"Universal", "PAMSynth2"}, {"Sorvane6", "Sorvane6"}};
  return cards;
}

// The fixed names are tested before the table; the sampler must be, since its table entry has no
// registry name and would give an empty module.
std::string TrackMenuModule(const std::string& cardName) {
  if (cardName == "Audio Channel") return kAudioChannelModuleId;
  if (cardName == "Audio Thrummer") return kAudioThrummerModuleId;
  if (cardName == "MusicThrummer") return kMusicThrummerModuleId;
  if (cardName == kSamplerCardName) return kSamplerCardModuleId;
  // The menu's cards by their captions; a card not registered has no module.
  for (const TTrackMenuCard& c : TrackMenuCards())
    if (cardName == c.Caption) {
      const TCardEntry* e = c.Unit ? FindRegisteredCard(c.Unit) : nullptr;
      return e ? e->ModuleId : std::string();
    }
  return {};
}

bool PutPluginsOnTracks(TSequencer& seq, TSynth& synth, const std::string& module, int count, bool spread) {
  // Checked before BeginEdit, so that a refusal needs no clean-up. From there on, each path must
  // reach EndEdit.
  if (!seq.TrackMaster || !seq.Tracks || count <= 0) return false;
  if (!seq.BeginEdit()) return false;
  seq.BeginUndo("Put Plugins/Tracks", kTrackStepKind);
  int made = 0;
  std::vector<int32_t> cards;
  int16_t channel = 0;
  {
    TUpdateBracket<TTrackMaster> update(*seq.TrackMaster);
    TTrackFolder* folder = seq.TrackMaster->FolderByIndex(0);
    for (int i = 0; i < count; ++i) {
      TSynthCardLink* card = AddPluginCard(synth, module);
      // A card that can't be made is skipped together with its track and uses up no channel. The
      // command succeeds if at least one pair was made.
      if (!card) continue;
      auto* track = new TSequencerTrack(seq.Tracks.get());
      folder->InsertChild(track, -100);
      seq.TrackMaster->ChildrenChanged = true;
      track->MarkAllDirty();
      track->TrackType = ttSynth;
      // The track refers to its card twice: by id in Port, which stays meaningful after the card
      // is recreated with the same id, and directly by pointer.
      track->Port = static_cast<int16_t>(card->CardId());
      track->OutputCard = card;
      track->Bank = -1;
      track->Patch = -1;
      track->MIDIChannel = channel;
      track->MarkAllDirty();
      cards.push_back(card->CardId());
      ++made;
      // Channels count from 0 and wrap after 15: 18 spread tracks get 0 to 15, then 0 and 1.
      // Without spreading, each track gets 0.
      channel = spread && channel + 1 <= 15 ? static_cast<int16_t>(channel + 1) : int16_t{0};
    }
  }
  // Cancelling keeps a step that changed nothing out of the undo list.
  if (made == 0) {
    seq.CancelUndo();
  } else {
    // The step has to be finished first, because only then does CurrentIndex point to it and can
    // the cards be tied to it.
    seq.EndUndo();
    // The step just kept is the newest one.
    if (TUndoManager* undo = seq.UndoManager.get(); undo && undo->CanUndo())
      TieCardsToUndoStep(*undo->GetStep(undo->CurrentIndex), synth, std::move(cards));
  }
  seq.EndEdit();
  if (made == 0) return false;
  // Outputs are applied once for all new tracks, after the edit has closed.
  seq.Tracks->ApplyOutputs();
  seq.SetModified();
  seq.TracksChanged();
  return true;
}

bool PutBlankMidiClip(TSequencer& seq) {
  if (!seq.CheckRecord() || !seq.TrackMaster) return false;
  TSequencerTrack* track = seq.TrackMaster->GetCurrentTrack();
  if (!track) {
    ShowInfoMessage("No track is active. Click on a track to make it active.");
    return false;
  }
  // The clip goes in at the song position, which keeps moving while the song plays.
  if (seq.IsPlaying() || seq.Recording) {
    ShowInfoMessage("Not while recording or playing");
    return false;
  }
  if (!seq.BeginEdit()) return false;
  seq.BeginUndo("Insert New Clip", kTrackStepKind);
  TTrackClip* clip = nullptr;
  {
    TUpdateBracket<TTrackMaster> update(*seq.TrackMaster);
    // AddTakeClip may return null; the undo step is then cancelled and the song is not marked as
    // modified.
    clip = track->AddTakeClip(seq.SongPosition(), -1);
    if (clip && clip->Pattern) clip->Pattern->Name.clear();
  }
  if (clip)
    seq.EndUndo();
  else
    seq.CancelUndo();
  seq.EndEdit();
  if (clip) seq.SetModified();
  return clip != nullptr;
}

TSynth* CurrentProjectSynth() {
  if (!GlobalProjects || !CurrentSequencer) return nullptr;
  for (int i = 0; i < GlobalProjects->Count(); ++i)
    if (auto* p = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(i)))
      if (p->Sequencer() == CurrentSequencer) return dynamic_cast<TSynth*>(p->Synth());
  return nullptr;
}

int32_t CurrentSynthRate() {
  const TSynth* synth = CurrentProjectSynth();
  // Falls back to 44100 when there is no synth or it has no rate yet, so callers can divide by the
  // result.
  return synth && synth->SampleRate() > 0 ? synth->SampleRate() : 44100;
}

// ---- project items ------------------------------------------------------------------------------

const std::vector<int32_t>& ProjectRateChoices() {
  static const std::vector<int32_t> rates{8000,  11025, 16000, 20000, 22050, 24000, 28000, 32000,
                                          32075, 36000, 40000, 44000, 44100, 48000, 88200, 192000};
  return rates;
}

// A project rate of 0 means following the output driver. 48000 is in the list and marks its own
// item; 96000 is not, so it marks the custom item.
int32_t MarkedProjectRateTag(int32_t projectRate) {
  if (projectRate == 0) return kOutputDriverRateTag;
  const auto& r = ProjectRateChoices();
  return std::find(r.begin(), r.end(), projectRate) != r.end() ? projectRate : kCustomRateTag;
}

bool ChooseProjectRate(TSequencer& seq, int32_t tag, int32_t synthRate) {
  if (!seq.CheckRecord()) return false;
  // The tags of the fixed items are the rates themselves, so such a tag can be stored as it is.
  int32_t rate = tag;
  if (tag == kCustomRateTag) {
    const int32_t current = seq.ProjectSettings.Int32At(psSampleRate);
    // The dialog opens with the project's own rate, or with the synth's while the project has none
    // set.
    TCustomSamplerateFields fields{current != 0 ? current : synthRate};
    if (!Ui().Ask(fields)) return false;
    // The value stays 64 bits wide until the limits are checked, so it is narrowed to 32 bits only
    // once it is known to be accepted.
    const int64_t chosen = SamplerateOfText(std::to_string(fields.Rate));
    if (const std::string refused = SamplerateLimitMessage(chosen); !refused.empty()) {
      ShowErrorMessage("\"" + std::to_string(fields.Rate) + "\": " + refused);
      return false;
    }
    rate = static_cast<int32_t>(chosen);
  } else if (tag < 0) {
    return false;
  }
  seq.ProjectSettings.SetInt32At(psSampleRate, rate);
  return true;
}

bool SetProjectMidiInMode(TSequencer& seq, int32_t tag) {
  // The four tags are the modes kMidiInToTracks to kMidiInAuto, which the input router reads back
  // from this byte.
  if (tag < 0 || tag > 3 || !seq.CheckRecord()) return false;
  seq.ProjectSettings.SetByte(psMidiInMode, static_cast<uint8_t>(tag));
  return true;
}

bool SetProjectSyncMode(TSequencer& seq, int32_t tag) {
  if (tag < 0 || tag > 1 || !seq.CheckRecord()) return false;
  seq.ProjectSettings.SetByte(psClockSource, static_cast<uint8_t>(tag));
  return true;
}

bool SetProjectBankSelectMethod(TSequencer& seq, int32_t tag) {
  if (tag < 0 || tag > 5 || !seq.CheckRecord()) return false;
  seq.SetBankSelectMethod(static_cast<uint8_t>(tag));
  // Tracks take over the new method at once rather than at their next change.
  if (seq.Tracks) seq.Tracks->ApplyAll();
  return true;
}

bool ChangeTimebase(TSequencer& seq) {
  if (!seq.TrackMaster) return false;
  return TEditCommands(seq).ChangeTPQN();
}

bool EditProjectSettings(TSequencer& seq) {
  if (!seq.CheckStopped()) return false;
  // The dialog edits a copy, so cancelling leaves the project's settings untouched.
  TProjectSettingsFields fields{ShowProjSettings(seq.ProjectSettings)};
  if (!Ui().Ask(fields)) return false;
  StoreProjSettings(fields.Values, seq.ProjectSettings);
  seq.SetModified();
  return true;
}

bool EditMetronome(TSequencer& seq) {
  TMetronomeFields fields{&seq};
  return Ui().Ask(fields);
}

bool EditApplicationOptions() {
  TApplicationOptionsFields fields;
  return Ui().Ask(fields);
}

bool EditRecordSettings() {
  // The dialog works on the program-wide record settings and writes them itself.
  TRecordSettingsFields fields;
  return Ui().Ask(fields);
}

namespace {

// Searches by the given sequencer, while CurrentProjectSynth searches by the current one. Null
// means that no listed project owns it.
TCustomDeltaProject* ProjectOf(const TSequencer& seq) {
  if (!GlobalProjects) return nullptr;
  for (int i = 0; i < GlobalProjects->Count(); ++i)
    if (auto* p = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(i)))
      if (p->Sequencer() == &seq) return p;
  return nullptr;
}

}  // namespace

bool EditProjectInfo(TSequencer& seq) {
  TCustomDeltaProject* project = ProjectOf(seq);
  // Notes and sampler banks belong to the project, not the sequencer. Without a project the dialog
  // still works, but the notes start empty and are not stored.
  TProjectFileState* kept = project ? &project->Kept().Project : nullptr;
  TProjectInfoFields fields;
  for (size_t i = 0; i < 12; ++i) fields.Info[i] = seq.InfoTexts[i];
  fields.Notes = kept ? NotesToText(kept->Notes) : std::string();
  fields.ShowOnLoad = seq.ProjectSettings.Byte(kShowInfoOnLoadByte) != 0;
  const int64_t banks = kept ? static_cast<int64_t>(kept->SamplerBanks.size()) : 0;
  // The statistics are only shown; nothing reads them back after the dialog.
  for (const std::string& line : ProjectStatsLines(CollectProjectStats(seq, banks))) fields.Stats += line + "\n";
  if (!Ui().Ask(fields)) return false;
  // Short strings in the file: at most 255 bytes, cut at a character boundary.
  for (size_t i = 0; i < 12; ++i) seq.InfoTexts[i] = CutUtf8ToBytes(fields.Info[i], 255);
  if (kept) kept->Notes = TextToNotes(fields.Notes);
  seq.ProjectSettings.SetByte(kShowInfoOnLoadByte, fields.ShowOnLoad ? 1 : 0);
  seq.Modified = 1;
  return true;
}

// ---- options items ------------------------------------------------------------------------------

void ReadMenuSettings() {
  ReadPCKeyboardChannel();
  // Passing the current value as the default means that an entry missing from the settings leaves
  // it as it is.
  AudioClipBufferLength = ReadGlobalInt("GLOBAL", "AUDIOCLIPBUFLEN", AudioClipBufferLength);
  AudioClipInterpolation = ReadGlobalInt("GLOBAL", "AUDIOCLIPINTERPX", AudioClipInterpolation);
  SetAudioClipQuality(AudioClipInterpolation);
  // Not saved, since the value has just been read; the setter still replaces one that is out of
  // range.
  SetSoundFontInterpolationSetting(ReadGlobalInt("GLOBAL", "SOUNDFONTINTERPX", SoundFontInterpolation), false);
}

int16_t PCKeyboardChannelSetting() { return PCKeyboardChannel(); }

void SetPCKeyboardChannelSetting(int32_t channel) {
  // Channels count from 0, and values outside the range go to the nearest end: 20 becomes 15.
  const auto c = static_cast<int16_t>(std::clamp(channel, 0, 15));
  WritePCKeyboardChannel(c);
  // Only the current project's rack is changed directly.
  if (TSynth* synth = CurrentProjectSynth()) synth->PCKeyboardChannel = c;
}

void SetGlobalBankSelectSetting(int32_t method, TSequencer* seq) {
  GlobalBankSelectMethod = std::clamp(method, 0, 5);
  WriteGlobalInt("MIDI", "GBANKSELECTMETHOD", GlobalBankSelectMethod);
  // Tracks of the given sequencer are updated at once; with null only the setting changes.
  if (seq && seq->Tracks) seq->Tracks->ApplyAll();
}

void SetAudioClipBufferLengthSetting(int32_t frames) {
  AudioClipBufferLength = frames;
  WriteGlobalInt("GLOBAL", "AUDIOCLIPBUFLEN", frames);
  ShowInfoMessage("Re-open the song for this change to take effect");
}

void SetAudioClipInterpolationSetting(int32_t quality) {
  quality = std::clamp(quality, 0, 2);
  UnderAudioLock([quality] {
    // Both change under one lock, so the audio side can't run between the two and find them
    // different.
    AudioClipInterpolation = quality;
    SetAudioClipQuality(quality);
  });
  WriteGlobalInt("GLOBAL", "AUDIOCLIPINTERPX", quality);
}

void SetSoundFontInterpolationSetting(int32_t quality, bool save) {
  // Out of range falls back to 2 instead of the nearest limit: 7 gives 2, not 6.
  if (quality < 1 || quality > 6) quality = 2;
  UnderAudioLock([quality] {
    SoundFontInterpolation = static_cast<uint8_t>(quality);
    // Relaxed order is enough because readers need just this one number and no other data that
    // goes with it.
    DefaultQuality.store(quality, std::memory_order_relaxed);
  });
  if (save) WriteGlobalInt("GLOBAL", "SOUNDFONTINTERPX", quality);
}

bool ShowLeftRightRecordSources() { return ReadGlobalBool("AUDIORECORD", "SHOWLEFTRIGHT", false); }

void SetShowLeftRightRecordSources(bool show) { WriteGlobalBool("AUDIORECORD", "SHOWLEFTRIGHT", show); }

void ToggleMetronomeWhenStopped(TSequencer& seq) {
  if (!seq.Metronome) return;
  seq.Metronome->AlwaysOn = seq.Metronome->AlwaysOn ? 0 : 1;
  // The synth is given the click's speed and volume again along with the switch, and the new state
  // is then saved.
  if (seq.Synth) seq.Synth->ApplyClickSettings(seq.Metronome->WaveSpeed, seq.Metronome->WaveVolume);
  seq.SaveMetronome();
}

bool ClearFrozenTracksFolder(TSequencer& seq) {
  if (!seq.CheckRecord()) return false;
  if (!ConfirmYesNo("This will delete all files created by the freeze tracks command for all songs. Use this command "
                    "every so often if the offline files take up to much disk space. Continue?"))
    return false;
  std::string folder;
  if (seq.FrozenTracks) {
    std::vector<TFrozenTrackLink> links = FrozenLinks(seq);
    // The tracks must let go of their frozen files before these are deleted. If that fails, the
    // folder is left alone.
    if (!UnfreezeAll(*seq.FrozenTracks, links)) return false;
    folder = seq.FrozenTracks->OfflineFolder;
  }
  // No folder is known, so there is nothing to delete, which counts as success.
  if (folder.empty()) return true;
  std::error_code ec;
  // Only this folder is listed, not its subfolders. With the error code, a folder that can't be
  // opened gives an empty listing instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string ext = entry.path().extension().string();
    // The unsigned char parameter matters: tolower is undefined for negative values, which plain
    // char can give for non-ASCII letters.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    // Lower-casing lets .WAV match too. Other files stay, and one that can't be removed is passed
    // over without stopping the rest.
    if (ext == ".wav" && entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
  }
  if (seq.Tracks) seq.Tracks->ApplyOutputs();
  return true;
}

// Returns the new setting, not success, so false can mean either switched off or no application
// object.
bool ToggleMdiMainWindows() {
  if (!GlobalApp) return false;
  GlobalApp->Options.MDIMainWindows = !GlobalApp->Options.MDIMainWindows;
  GlobalApp->WriteOptions();
  GlobalApp->ApplyDisplayOptions();
  ShowInfoMessage("You must restart the application for this to take effect.");
  return GlobalApp->Options.MDIMainWindows;
}

// Answers like ToggleMdiMainWindows, but the change applies without a restart.
bool ToggleShowHints() {
  if (!GlobalApp) return false;
  GlobalApp->Options.ShowHints = !GlobalApp->Options.ShowHints;
  GlobalApp->WriteOptions();
  GlobalApp->ApplyDisplayOptions();
  return GlobalApp->Options.ShowHints;
}

// ---- what's-this texts ------------------------------------------------------------------------------

std::string MenuWhatsThis(const std::string& submenu) {
  // Submenus are matched by their exact caption, so a caption changed in the menu must be changed
  // here too; an unknown one gives an empty text.
  static const char* const kCrLf = "\r\n";
  if (submenu == "Audio Channel Tracks")
    return "Puts blank Audio Tracks connected to Audio channels. Remember: Enable the \"R\" button on an Audio Track "
           "before recording audio.";
  if (submenu == "Audio Thrummer Tracks")
    return "Puts tracks into the sequencer and connects them to an Audio Thrummer plugin. Each track has its own "
           "channel for volume, pan, filter cutoff etc...";
  if (submenu == "MusicThrummer Tracks")
    return "Creates tracks and connects them to the MusicThrummer multi-channel MIDI plugin. You must also load a "
           "SoundFont(GM or not) in the Sampler.";
  if (submenu == "Midi Clock")
    return "Normally MIDI is clocked to an internal timer. You can use an external clock source such as from another "
           "sequencer by choosing MIDI sync as the clock source.";
  if (submenu == "Global MIDI Bank Select Method")
    return "Specifies how to send bank select controllers for MIDI tracks, adjust if your external MIDI device does "
           "not change programs correctly.";
  if (submenu == "Project MIDI Bank Select Method")
    return "Specifies how to send bank select controllers for MIDI tracks for the project, adjust this if your "
           "external MIDI device does not change programs correctly.";
  if (submenu == "Audio Clip Buffer Length")
    return "If Audio Clips (Waves in sequencer tracks) do not play properly you can try to adjust this setting. "
           "Larger values will require a faster hard disk and computer. Default is 512.";
  if (submenu == "Audio Clip Interpolation Quality")
    return "When the audio clip wave's samplerate is not the same as the system samplerate, the wave must be "
           "resampled. This controls the resample quality. Note this is always forced highest when exporting to "
           "audio file.";
  if (submenu == "Default Soundfont Interp Quality")
    return std::string(
               "Soundfont synthesizers with the interp parameter set to default will use this value when "
               "interpolating waves in Soundfont instruments.") +
           kCrLf + "Better interpolation requires more CPU time and is not needed for all Soundfont instruments." +
           kCrLf + "The highest quality is always used when exporting audio.";
  if (submenu == "Custom Samplerate")
    return std::string(
               "Override the output samplerate here to save CPU time when sequencing, or boost sound quality "
               "for live performance.A lower samplerate works the plugins faster but with less quality the "
               "lower it goes. Example: 32000Hz will work 1.5 times faster than 44100Hz...") +
           kCrLf +
           "If your PC is very fast then use this option for better quality sound during live performance. Example: "
           "200Khz+ will sound very bright and clear but use plenty CPU." +
           kCrLf + "Check the save with project option so that the song will always play at the specified rate." +
           kCrLf + kCrLf +
           "Do not confuse the project samplerate with the output samplerate. A very high samplerate for the project "
           "will still sound brighter and better even if the output soundcard samplerate is only 44100Hz. The sound "
           "is just resampled." +
           kCrLf +
           "Not all plugins and instruments work well or handle all samplerates. Very low rates will cause noise in "
           "high frequencies and some physical model instruments will not always work.";
  return {};
}
