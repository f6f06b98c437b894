#pragma once
// The model behind the main window's Edit, Track, View, Project and Options
// menus: the captions and marks that follow the song and the settings, the
// settings the items write (read again at the next start), and the commands
// that are more than one call into the sequencer or the rack. GUI thread.

#include <cstdint>
#include <string>
#include <vector>

class TSequencer;
class TSynth;
class TUndoManager;

// Values the items choose; the settings file keeps them between runs.
extern int32_t AudioClipInterpolation;  // 0..2
extern uint8_t SoundFontInterpolation;  // 1..6

// ---- undo items ---------------------------------------------------------------------------

struct TUndoMenuState {
  std::string Undo, Redo, Clear;
  bool UndoEnabled = false, RedoEnabled = false, ClearEnabled = false;
};
// Captions and states from the history (null: an empty one).
TUndoMenuState UndoMenuState(const TUndoManager* undo);
// Asks first; drops the frozen tracks no track uses and empties the history. True when cleared.
bool ClearUndos(TSequencer& seq);

// ---- edit items ---------------------------------------------------------------------------

// The time selection covers the song and every clip is selected.
bool SelectAllClips(TSequencer& seq);

// ---- track items ------------------------------------------------------------------------------

// The Track menu's one-track cards in menu order: the caption and the
// registered unit it makes (null: the sampler card, made by its own module).
struct TTrackMenuCard {
  const char* Caption;
  const char* Unit;
};
const std::vector<TTrackMenuCard>& TrackMenuCards();
// The rack's module of a track-menu card name ("Audio Channel", "Audio
// Thrummer", "MusicThrummer", the sampler, a caption of TrackMenuCards);
// empty for a card the rack cannot make.
std::string TrackMenuModule(const std::string& cardName);
// Puts count tracks on the song, each on a new card of the module wired to the
// master card, as one undo step. Channels run 0..15 and round again with
// spread, else all stay 0. False (and no step) when no card could be made or
// the edit guard refuses.
bool PutPluginsOnTracks(TSequencer& seq, TSynth& synth, const std::string& module, int count, bool spread);
// An empty MIDI clip on the current track at the song position, as one undo
// step; refused (with its message) while playing or recording or without a track.
bool PutBlankMidiClip(TSequencer& seq);

// The current project's rack (null without one) and its sample rate (44100 without one).
TSynth* CurrentProjectSynth();
int32_t CurrentSynthRate();

// ---- project items ----------------------------------------------------------------------------

// The rates of the "Custom Samplerate" submenu, in menu order.
const std::vector<int32_t>& ProjectRateChoices();
constexpr int32_t kOutputDriverRateTag = 0;
constexpr int32_t kCustomRateTag = -1;
// The tag of the one rate item marked for the project's rate: the rate itself
// when listed, kOutputDriverRateTag for 0, kCustomRateTag for any other.
int32_t MarkedProjectRateTag(int32_t projectRate);
// A rate item's click. kCustomRateTag asks for a rate starting from the
// project's (the synth's when the project has none); a negative answer or
// Cancel changes nothing, text that is no number is refused with a message.
// True when the project's rate was set (audio and MIDI are to be reset).
bool ChooseProjectRate(TSequencer& seq, int32_t tag, int32_t synthRate);
// Each guarded by the record check; true when the value was set.
bool SetProjectMidiInMode(TSequencer& seq, int32_t tag);
bool SetProjectSyncMode(TSequencer& seq, int32_t tag);
bool SetProjectBankSelectMethod(TSequencer& seq, int32_t tag);
// Asks for the new ticks per quarter note (refused while playing); rescales the song as one undo step.
bool ChangeTimebase(TSequencer& seq);
// The project settings record as named fields (refused while playing); a
// value out of range is refused with a message and changes nothing.
bool EditProjectSettings(TSequencer& seq);
// The audio record settings dialog over the program-wide record settings.
bool EditRecordSettings();
// The song's information texts; OK marks the song changed.
bool EditProjectInfo(TSequencer& seq);
// The song's metronome dialog (it writes the settings itself).
bool EditMetronome(TSequencer& seq);
// The program's options dialog (it writes the options itself).
bool EditApplicationOptions();

// ---- options items ----------------------------------------------------------------------------

// Reads the settings of these menus (start-up).
void ReadMenuSettings();
// The PC keyboard's channel (0..15): the keyboard and the project's rack play on it at once.
int16_t PCKeyboardChannelSetting();
void SetPCKeyboardChannelSetting(int32_t channel);
// The global method (0..5); every track of seq (may be null) re-applies its settings.
void SetGlobalBankSelectSetting(int32_t method, TSequencer* seq);
void SetAudioClipBufferLengthSetting(int32_t frames);
// tag - 100, 0..2, under the audio lock.
void SetAudioClipInterpolationSetting(int32_t quality);
// 1..6 (anything else becomes 2), under the audio lock; save writes the setting.
void SetSoundFontInterpolationSetting(int32_t quality, bool save);
bool ShowLeftRightRecordSources();
void SetShowLeftRightRecordSources(bool show);
// The metronome clicks while stopped, or stops doing so; written with the metronome.
void ToggleMetronomeWhenStopped(TSequencer& seq);
// Asks twice; unfreezes every track and deletes the wave files of the offline folder.
bool ClearFrozenTracksFolder(TSequencer& seq);
// The application options behind two checked items; written at once.
bool ToggleMdiMainWindows();
bool ToggleShowHints();

// ---- what's-this texts ------------------------------------------------------------------------

// The information text of a submenu's "Whats this?" item; empty for none.
std::string MenuWhatsThis(const std::string& submenu);
