#pragma once
// After a MIDI file import: put the song's tracks on cards of the project's
// own rack (one sixteen-channel GM card for all tracks, or one sampler card
// per track), with a General MIDI SoundFont as the sampler's bank 0.
//
// Threads: GUI thread. Card creation and the tracks' switch to their card run
// under the audio lock, taken once per track and always released.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "base/UiServices.h"

class TSequencer;
struct TSynthTapBlock;
class TSynth;
class TSamplerEngine;

// The answers of the "Convert Midi File" dialog.
struct TMidiToCardsOptions {
  // 0: one multi-channel card for all tracks; 1: a sampler card per track;
  // 2: the tracks stay on the external MIDI ports.
  int32_t How = 0;
  // The General MIDI SoundFont opened as bank 0.
  std::string InstrBank;
  bool IncludeBlank = false;
  bool Connect = true;
  // 1-based.
  int32_t DrumChannel = 10;
  bool ClearSynth = false;
  // Open InstrBank only when the sampler holds no bank yet.
  bool NoClearSampler = false;
  // Mode 0: reuse a "MusicThrummer" card already in the rack.
  bool NoRecreateMT = false;
  // Drop controllers 120..123 from the tracks' patterns.
  bool RemoveSystemCC = false;
  // The last program change before a track's first note goes into the card
  // that plays the track (the GM card's channel, the sampler card's bank and
  // instrument) and becomes the track's own program.
  bool SearchPatches = false;
  // With SearchPatches: the program changes it moved into a card leave the
  // track's clips, and the track sends no program of its own. Not remembered.
  bool RemoveProgramChange = false;
  // Only the tracks that play on a MIDI port (the render's fallback).
  bool OnlyPortTracks = false;

  bool operator==(const TMidiToCardsOptions&) const = default;
};

// ---- the "Convert Midi File" dialog's model ----
// The dialog's answers (OnlyPortTracks is none of them), and its section of the global settings.
struct TImportMidiFields {
  TMidiToCardsOptions Options;
};
constexpr const char* kImportMidiSection = "IMPORTMIDI";
constexpr const char* kImportMidiModes[] = {"Create one multi-channel plugin, and link all tracks to it",
                                            "Create a sampler plugin for each track",
                                            "Link each track to the external MIDI device or soundcard"};

// The General MIDI SoundFont offered: the configured or system one
// (/usr/share/sounds/sf2/default-GM.sf2 first), else the first .sf2 in the
// SoundFont folders; "" when there is none.
std::string DefaultImportSoundFont();
// Whether a MIDI output port exists: the program sets the probe; unset, none does.
void SetMidiOutputProbe(std::function<bool()> probe);
bool MidiOutputPortExists();
// The remembered answers; a first run takes the external ports where a MIDI
// output exists, else one multi-channel card, with the default SoundFont.
TMidiToCardsOptions LoadImportMidiSettings();
// Written on OK only.
void SaveImportMidiSettings(const TMidiToCardsOptions& options);
// The "Defaults" button.
TMidiToCardsOptions ImportMidiDefaults();
// The options group is shown for modes 0 and 1 only.
inline bool ImportMidiOptionsShown(int32_t how) { return how != 2; }
// "" when OK may close the dialog, else what the user is told.
std::string ValidateImportMidi(const TMidiToCardsOptions& options);
// The "Hint..." text, naming the SoundFont found here.
std::string ImportMidiHint(const std::string& soundFont);
// "" when the answers are in range (How 0..2, DrumChannel 1..16), else the error naming the value.
std::string CheckImportMidiAnswers(const TMidiToCardsOptions& options);

// The dialog as model code reaches it. The program installs its window;
// until then (tests, zarvo-batch) it answers from the preset below.
class TMidiToCardsDialog {
 public:
  virtual ~TMidiToCardsDialog() = default;
  // Modal; true on OK with options as the user left them.
  virtual bool Execute(TMidiToCardsOptions& options) = 0;
};

// Answers OK with Preset when Answer is set, else Cancel; counts its calls.
class THeadlessMidiToCardsDialog : public TMidiToCardsDialog {
 public:
  bool Execute(TMidiToCardsOptions& options) override;
  bool Answer = false;
  TMidiToCardsOptions Preset;
  int32_t Calls = 0;
};

// Asks TImportMidiFields through the UI services; answers out of range are
// shown as an error and answer Cancel.
class TUiMidiToCardsDialog : public TMidiToCardsDialog {
 public:
  bool Execute(TMidiToCardsOptions& options) override;
};

// The installed dialog; a THeadlessMidiToCardsDialog (Cancel) until a host installs one.
TMidiToCardsDialog& MidiToCardsDialog();
// Not owned; nullptr restores the headless one.
void InstallMidiToCardsDialog(TMidiToCardsDialog* dialog);

// Asks the dialog (starting from the remembered answers) and converts the
// sequencer's tracks. Nothing changes on Cancel or with How 2.
void ImportMidiToMultiCard(TSequencer& seq, TSynth& synth, TSamplerEngine* sampler);
// The conversion itself, with the dialog's answers.
void ConvertMidiTracksToCards(TSequencer& seq, TSynth& synth, TSamplerEngine* sampler,
                              const TMidiToCardsOptions& options);

// The voices a General MIDI card needs for the sequencer's tracks (those on
// MIDI ports only when onlyPortTracks): the most notes that sound at once,
// each note counted to its end plus kSongReleaseMs of release, at least
// kSongVoicesFloor. The card that a conversion creates gets this many.
constexpr int32_t kSongVoicesFloor = 256;
constexpr int32_t kSongVoicesCeiling = 4096;
constexpr double kSongReleaseMs = 1000.0;
int32_t SongVoiceNeed(const TSequencer& seq, bool onlyPortTracks = false);
// The headless answer a render of a MIDI file uses: one multi-channel card,
// soundFont as bank 0, percussion on channel 10, connected to the master, the
// rack cleared first, system controllers removed.
TMidiToCardsOptions GmCardOptions(const std::string& soundFont);
inline void PutTracksOnGmCard(TSequencer& seq, TSynth& synth, TSamplerEngine* sampler,
                              const std::string& soundFont) {
  ConvertMidiTracksToCards(seq, synth, sampler, GmCardOptions(soundFont));
}

// Makes the sequencer's MIDI import offer the conversion (its OnMidiImported).
void InstallMidiImportToCards(TSequencer& seq, TSynth& synth, TSamplerEngine* sampler);

// ---- a project that plays on MIDI ports only ----
// Tracks with clips that play through a card, and those on MIDI ports.
struct TTrackReach {
  int32_t OnCards = 0, OnPorts = 0;
};
TTrackReach CountTrackReach(const TSequencer& seq);
// When no track reaches a card but some play on MIDI ports (a converted MIDI
// file), puts those on one General MIDI card playing soundFont ("": the
// default) as bank 0, keeping the rest of the rack and a bank 0 already
// loaded. Answers the line that says what happened ("" when nothing was to do).
std::string PlayPortTracksOnGmCard(TSequencer& seq, TSynth& synth, TSamplerEngine* sampler,
                                   const std::string& soundFont);

// Watches the master output while it lives (an audio tap): an offline
// render tells afterwards whether anything but silence came out.
class TMasterSilenceWatch {
 public:
  explicit TMasterSilenceWatch(TSynth& synth);
  ~TMasterSilenceWatch();
  TMasterSilenceWatch(const TMasterSilenceWatch&) = delete;
  TMasterSilenceWatch& operator=(const TMasterSilenceWatch&) = delete;
  // Largest absolute sample seen.
  float Peak() const { return Peak_.load(std::memory_order_relaxed); }
  // Nothing reached a 16-bit file's lowest step.
  bool Silent() const { return Peak() < 1.0f / 32768.0f; }
  // The warning a render prints when it was silent throughout ("" otherwise).
  std::string Warning(const std::string& outName) const;
  // The same, saying why: no track reached a card, or the banks the cards
  // play gave no sound (their samples silent, or none for the notes played).
  std::string Warning(const std::string& outName, const TSequencer& seq, const TSamplerEngine* sampler) const;

 private:
  static void Tap(void* self, const TSynthTapBlock& block);
  TSynth& Synth_;
  int32_t TapId_ = 0;
  // Written by the audio thread, which goes on feeding the tap after an export.
  std::atomic<float> Peak_{0.0f};
};
