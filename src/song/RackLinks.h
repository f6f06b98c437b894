#pragma once
// What the song clock and the tracks need of the synth rack, its cards, the
// sampler engine and the sound engine. The rack, the card framework and the
// engine implement these; until they exist a project holds the interfaces.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "song/TrackNameTables.h"

class TStream;
struct TSoundEngineClient;
class TWavePlayBuffer;

// One MIDI event for a card's input queue. Status is the bare command
// (0x80..0xE0) or 20 RPN, 21 NRPN, 22 parameter changed; for a program change
// Data1 is the bank and Data2 the program.
struct TSynthCardEventData {
  int16_t Status = 0;
  int16_t Data1 = 0;
  int16_t Data2 = 0;
  int16_t Channel = 0;
};

// A card of the rack as a track plays into it (its names come from the base).
class TSynthCardLink : public TTrackOutputCard {
 public:
  // Queues the event for the card's next block. Called under the audio lock.
  virtual void MidiIn(const TSynthCardEventData* event) = 0;
  // Stops every sound on a channel (controllers 120 and 123).
  virtual void Reset(int channel) = 0;
  virtual int32_t CardId() const = 0;
  virtual std::string DisplayName() const = 0;
  // Names: a card without names answers empty texts and lists.
  std::string BankName(int32_t) override { return {}; }
  std::string ProgramName(int32_t, int32_t, int32_t) override { return {}; }
  void FillBankNames(TNameList& list) override { list.clear(); }
  void FillProgramNames(TNameList& list, int32_t) override { list.clear(); }
  void AppendControllerNames(int, TNameList&) override {}
  std::string ValueText(int, int32_t, int32_t) override { return {}; }
  virtual bool IsMultitimbral() const { return false; }
  // Opens the card's editor window (GUI thread, never under the audio lock);
  // false with the reason when it has none or it cannot be shown.
  virtual bool ShowEditor(std::string& problem) {
    problem = "This plugin has no editor.";
    return false;
  }
  // The card plays audio files for an audio track (the note's channel is the file id).
  virtual bool IsAudioTrackCard() const { return false; }
  // An audio-channel card (the audio-track channel strip).
  virtual bool IsAudioChannelCard() const { return false; }
  virtual std::string GetChannelName(int channel) const {
    (void)channel;
    return {};
  }
  // Audio-channel cards: the player of an audio clip sounds on a MIDI channel
  // of the card at a linear track level from the card's next block until
  // stopped or past its end (the card sets the player's gains each block).
  // False when the card plays no clips or has no room. Under the audio lock.
  virtual bool StartClipPlayer(TWavePlayBuffer* player, int channel, float level) {
    (void)player;
    (void)channel;
    (void)level;
    return false;
  }
  virtual void StopClipPlayer(TWavePlayBuffer* player) { (void)player; }
  // Starts the audio of a chased audio note this many milliseconds in.
  virtual void SeekAudio(int channel, double offsetMs) {
    (void)channel;
    (void)offsetMs;
  }
};

// The render routine's clock: called once per rendered slice, under the audio
// lock, with the frames the slice covered and the rate they were rendered at.
struct TClockHook {
  void (*Routine)(void* object, uint32_t frames, uint32_t sampleRate) = nullptr;
  void* Object = nullptr;
  explicit operator bool() const { return Routine != nullptr; }
};

// The project's synth rack.
class TSynthRackLink {
 public:
  virtual ~TSynthRackLink() = default;
  virtual TSynthCardLink* CardById(int32_t id) = 0;
  virtual bool HasCard(const TSynthCardLink* card) = 0;
  // Under the audio lock: resets every card (all sound off).
  virtual void ResetAllCards() = 0;
  virtual void SetClockHook(TClockHook hook) = 0;
  virtual void ClearClockHook() = 0;
  virtual void BroadcastHostMessage(int32_t message, int32_t value1, int32_t value2, int32_t value3) = 0;
  // Restarts the metronome click with a gain (on) or lets it play out (off).
  virtual void TriggerClick(bool on, double gain) = 0;
  // Live play: a chord's note-ons are due within `ms`; the rack may wake
  // the threads that start its notes, so that they are there for it.
  virtual void ExpectChord(double ms) { (void)ms; }
  virtual void ReloadClick() {}
  virtual void ApplyClickSettings(int32_t waveSpeed, int32_t waveVolume) {
    (void)waveSpeed;
    (void)waveVolume;
  }
  virtual int32_t SampleRate() const { return 44100; }
  // The engine client whose ports tracks list; null when none is registered.
  virtual const TSoundEngineClient* EngineClient() const { return nullptr; }
  // One line per card: the card id, "-" and the card's name.
  virtual void CardName(std::vector<std::string>& list) const { (void)list; }
  // The card frozen tracks play their audio on (an audio-channel card of the
  // rack); null when there is none. Under the audio lock.
  virtual TSynthCardLink* FrozenAudioCard() { return nullptr; }
  virtual bool CanStop() { return true; }
  virtual void Init() {}
  virtual void AdoptEngineSettings() {}
  virtual void ApplySampleRate() {}
  virtual void RereadOptions() {}
  virtual void RefreshAfterEdit() {}
  // Links set by the project.
  virtual void SetSequencer(class TSequencer* sequencer) { (void)sequencer; }
  virtual void SetSamplerEngine(class TSamplerEngineLink* sampler) { (void)sampler; }
  // The sampler window's audition through the rack's own sampler card (GUI
  // thread): what the following notes play (kind 1 a sample, 2 an
  // instrument or, with presets, a preset, by index in the bank numbered
  // bank; false without such a card), a note on it, and all its voices off.
  virtual bool SetAuditionTarget(int32_t kind, int32_t bank, bool presets, int32_t index) {
    (void)kind, (void)bank, (void)presets, (void)index;
    return false;
  }
  virtual void AuditionNote(int16_t key, int16_t velocity) { (void)key, (void)velocity; }
  virtual void ResetAuditionCard() {}
  // The project file's synth section. A rack that answers true from
  // ReadsProjectSection rebuilds itself from the stream at data (size bytes
  // to the body's end, the SoundFont list follows) and sets used; on a bad
  // stream it answers false with error and stays as it was.
  virtual bool ReadsProjectSection() const { return false; }
  virtual bool LoadProjectSection(const uint8_t* data, size_t size, size_t& used, std::string& error) {
    (void)data;
    (void)size;
    used = 0;
    error = "this rack keeps no synth section";
    return false;
  }
  virtual std::vector<uint8_t> SaveProjectSection() const { return {}; }
  // Offline render (GUI thread): Begin suspends the engine client, stops the
  // clock hook and the CPU guard and runs the cards at rate (Hz); each slice
  // is rate div 1000 stereo frames; End puts rate, hook and guard back and
  // resumes the client. A rack without cards renders silence.
  virtual void BeginOfflineRender(int32_t rate) { (void)rate; }
  virtual void RenderOfflineSlice(float* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) values[i] = 0.0f;
  }
  // Before a slice: it and the slices - 1 after it bring the rack no input
  // from outside (track events, tempo, the render's own notes off), so cards
  // may render that far ahead. 0 or 1: nothing known.
  virtual void SetOfflineQuietSlices(int32_t slices) { (void)slices; }
  // While on, the master hands on what reaches it unchanged: a freeze writes
  // what the tracks send the master, which plays the frozen file through
  // itself again (its volume and effects would count twice).
  virtual void SetMasterPassThrough(bool on) { (void)on; }
  virtual void EndOfflineRender() {}
};

// The project's sampler engine.
class TSamplerEngineLink {
 public:
  virtual ~TSamplerEngineLink() = default;
  // Asks the banks to save their changes; false when the user cancelled.
  virtual bool QuerySaveChanges() { return true; }
  virtual void SetSynth(TSynthRackLink* synth) { (void)synth; }
  // The project file's bank list: (bank number, bank file) in registry order,
  // and opening the banks an opened project names.
  virtual std::vector<std::pair<int16_t, std::string>> ProjectBankList() const { return {}; }
  virtual void OpenProjectBankList(const std::vector<std::pair<int16_t, std::string>>& list) { (void)list; }
  // The project file's SoundFont list (its last section), when the engine keeps
  // one. Load throws EStreamError on a broken list and then changes nothing.
  virtual bool KeepsSoundFontList() const { return false; }
  virtual void LoadSoundFontList(TStream& s) { (void)s; }
  virtual void SaveSoundFontList(TStream& s) const { (void)s; }
  // An export's sample mode hands over each rendered key (GUI thread): the
  // file becomes a new sample of the bank numbered bank (made when missing)
  // and a zone low..high (keys) on it in the instrument "ExportInstr", made
  // anew on the first pass. False (with the reason shown) when it could not.
  virtual bool AddExportedSample(int32_t bank, const std::string& file, int32_t low, int32_t high, bool first) {
    (void)bank, (void)file, (void)low, (void)high, (void)first;
    return false;
  }
};

// The sound engine as the sequencer uses it.
class TSequencerEngineLink {
 public:
  virtual ~TSequencerEngineLink() = default;
  // A packed short message (status | data1 << 8 | data2 << 16) to a MIDI
  // output port; nothing when the port is not open. Any thread, no lock.
  virtual void SendMidi(int32_t port, uint32_t message) = 0;
  virtual int32_t OutputLatencyMs() { return 0; }
  virtual int32_t InputLatencyMs() { return 0; }
  // Audio input sources the engine delivers (driver inputs and synth taps).
  virtual int32_t AudioInputCount() { return 0; }
  // The song clock follows the audio buffers (through the synth's clock hook).
  virtual bool AudioEnabled() { return true; }
  // Timer list of the engine; the callback gets the elapsed milliseconds.
  virtual int32_t AddTimerCallback(void (*routine)(void* object, uint32_t ms), void* object) {
    (void)routine;
    (void)object;
    return 0;
  }
  virtual void RemoveTimerCallback(int32_t id) { (void)id; }
};

// The engine link in force (never null: a silent one until the host installs one).
TSequencerEngineLink& SequencerEngine();
void SetSequencerEngine(TSequencerEngineLink* engine);
// The engine's MIDI out: status | data1 << 8 | data2 << 16 to a port.
void SequencerSendMidi(int32_t port, uint32_t message);

// System time (ms) of the last parameter automation of a hosted plug-in; 0 until the first.
extern uint32_t VstLastAutomationTime;
