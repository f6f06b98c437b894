#pragma once
// After a MIDI file import: put the song's tracks on cards of the project's
// own rack (one sixteen-channel GM card for all tracks, or one sampler card
// per track), with a General MIDI SoundFont as the sampler's bank 0.
//
// Threads: GUI thread. Card creation and the tracks' switch to their card run
// under the audio lock, taken once per track and always released.

#include <cstdint>
#include <string>

class TSequencer;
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
};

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

// The installed dialog; a THeadlessMidiToCardsDialog (Cancel) until a host installs one.
TMidiToCardsDialog& MidiToCardsDialog();
// Not owned; nullptr restores the headless one.
void InstallMidiToCardsDialog(TMidiToCardsDialog* dialog);

// Asks the dialog and converts the sequencer's tracks. Nothing changes on
// Cancel or with How 2.
void ImportMidiToMultiCard(TSequencer& seq, TSynth& synth, TSamplerEngine* sampler);
// The conversion itself, with the dialog's answers.
void ConvertMidiTracksToCards(TSequencer& seq, TSynth& synth, TSamplerEngine* sampler,
                              const TMidiToCardsOptions& options);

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
