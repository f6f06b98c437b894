#pragma once
// Live input of the main window: MIDI from the input ports (assembled into
// events) goes to the external-clock handlers or, by the project's MIDI-in
// mode, to tracks, to the rack's cards or by the window in front; keys of the
// computer keyboard go to the rack's PC keyboard or to step entry, by the
// window in front; the Audio In switch and the input blocks.
//
// Threads: the MIDI ports' messages are queued where the engine hands them
// over (TMainMidiInput::Received, never allocating) and routed on the GUI
// thread in arrival order, so every effect on a window happens there. The
// external clock alone moves the song where it arrives, as the tick does.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "base/SingleProducerRing.h"
#include "engine/AudioLock.h"
#include "sequencer/MidiMessageHandler.h"
#include "views/KeyRecordKeys.h"

class TSequencer;
class TSequencerTrack;
class TSynth;
class TauMidiKeyboard;
class TMidiKeyboardSink;
struct TEventRecord;
struct TSynthCardEventData;
struct TSPMidiInRecord;
struct TSPInputBlock;

// The kinds of window the routing tells apart (the window in front).
enum class TInputWindow : int {
  Other = 0,
  Main,
  Synth,
  PluginStructure,
  PluginPanel,
  InternalPlugin,
  VstPlugin,
  ClipEditor,
  Sequencer,
  Sampler,
  Mixer,
  KeyRecordDialog,
};

// A key: its virtual-key code and the modifiers held (the PC keyboard's flags).
struct TInputKey {
  uint16_t Key = 0;
  uint32_t Modifiers = 0;
};
constexpr uint32_t kInputShift = 1, kInputCtrl = 2, kInputAlt = 4;
constexpr uint16_t kInputKeyBack = 8, kInputKeyTab = 9, kInputKeyReturn = 13, kInputKeyLeft = 37, kInputKeyDown = 40,
                   kInputKeyDelete = 46, kInputKeyM = 77;

// The project settings' MIDI-in modes.
constexpr int32_t kMidiInToTracks = 0, kMidiInToPortCards = 1, kMidiInToActiveCard = 2, kMidiInAuto = 3;

constexpr const char* kNoAudioInputText =
    "No Audio-Input active, go to Audio And MIDI setup and enable some audio input.";

// What the input reaches. The program's host forwards to the current project's
// engines and windows; every call but the clock's is made on the GUI thread.
class TMainInputHost {
 public:
  virtual ~TMainInputHost() = default;
  // The project's sequencer; null routes nothing.
  virtual TSequencer* Sequencer() = 0;
  virtual bool HasSynth() = 0;
  virtual bool HasSampler() = 0;

  // ---- the sequencer's live-input calls (the program: TSequencer's) ----
  virtual int32_t MidiInMode();
  virtual int32_t SyncMode();
  virtual bool HoldsRefreshes();  // a recording is being set up
  virtual int32_t PlayTick();
  // Delivery thread, audio lock held: the song tick a message arrived at.
  virtual int32_t LiveInputTick(uint32_t arrivalUs);
  virtual bool Rolling();  // playing or recording
  virtual int32_t SnapLength();
  virtual void Locate(int32_t tick);
  virtual void MidiThru(TSequencerTrack* track, const TEventRecord& event);
  virtual void MidiInput(const TEventRecord& event, bool stepAllowed);
  virtual void SongPositionReceived(int32_t value);
  virtual void MidiClockReceived();  // delivery thread, audio lock held
  virtual void SyncStartReceived();
  virtual void SyncContinueReceived();
  virtual void SyncStopOrWait();
  virtual void PcKeyNoteOn(int note, int velocity);
  virtual void PcKeyNoteOff(int note);

  // ---- the rack and the sampler engine ----
  virtual void SendToPortCards(const TSynthCardEventData& event) = 0;
  virtual void SendToActiveCard(const TSynthCardEventData& event) = 0;
  virtual void NotifySamplerEditor(int32_t type, int32_t note, int32_t value) = 0;
  // The rack's PC keyboard; the answer is whether it used the key.
  virtual bool PcKey(bool down, const TInputKey& key) = 0;
  // The same with the keyboard's notes going to the song (PcKeyNoteOn/Off)
  // for this key only.
  virtual bool PcKeyToSong(bool down, const TInputKey& key) = 0;
  // The same with the keyboard's notes going to the sampler window's audition
  // (NotifySamplerEditor) for this key only.
  virtual bool PcKeyToSampler(bool down, const TInputKey& key) {
    (void)down;
    (void)key;
    return false;
  }

  // ---- windows ----
  // The window in front when a port's message is routed (GUI thread).
  virtual TInputWindow ActiveWindow() { return TInputWindow::Other; }
  virtual void RefreshDisplays() {}       // after an external start
  virtual void RepaintMain() {}           // after an external continue
  virtual void RefreshKeyRecordDialog() {}
  virtual void ClipEditorFollow() {}      // the clip editor follows the position
  virtual void ClipEditorTakeStep() {}    // the clip editor takes the recorded step
  virtual void CloseMixer() {}
  virtual void ShowMixer() {}
};

// Plays one key on the keyboard with its notes going to the song (the host's
// PcKeyNoteOn/Off); the keyboard's own sink is put back whatever happens.
bool PlayKeyIntoSong(TauMidiKeyboard& keyboard, TMidiKeyboardSink* own, TMainInputHost& host, bool down,
                     const TInputKey& key);

// The program's host without windows: the current project's sequencer, its
// rack and the program's engine client.
class TProgramInputHost : public TMainInputHost {
 public:
  // The project's sequencer: the given one, else the current project's.
  TSequencer* Sequencer() override;
  bool HasSynth() override;
  bool HasSampler() override;
  void SendToPortCards(const TSynthCardEventData& event) override;
  void SendToActiveCard(const TSynthCardEventData& event) override;
  void NotifySamplerEditor(int32_t type, int32_t note, int32_t value) override;
  bool PcKey(bool down, const TInputKey& key) override;
  bool PcKeyToSong(bool down, const TInputKey& key) override;
  bool PcKeyToSampler(bool down, const TInputKey& key) override;
  // Whether the program's engine has an active audio input.
  bool HasAudioInput();
  // The rack's sound input (its port buffers) on or off.
  void SetRackSoundInput(bool on);
  // Audio driver thread: one input block to the rack's sound input and the song.
  void AudioInputBlock(const TSPInputBlock& block);
  // The rack's PC keyboard back at octave 4, no transpose.
  void ResetPcKeyboard();
  TSynth* Rack();

  TSequencer* Fixed = nullptr;
};

// A key as the main window saw it, with the state of the window in front.
struct TKeyInput {
  bool Down = true;
  TInputKey Key;
  TInputWindow Active = TInputWindow::Other;  // the active window
  TInputWindow Child = TInputWindow::Other;   // the main window's active child
  bool MainFocusIsEdit = false;               // a number or time edit of the main window has the focus
  bool ClipEditorFocusIsCombo = false;
  bool PanelKeyboardOn = false;          // a panel or VST window's PC-keyboard flag
  bool InternalPluginKeyboardOn = false;  // a plug-in window's PC-keyboard item is checked
};

// What the key handling asks of the main window besides its answer.
struct TKeyOutcome {
  bool Handled = false;
  bool ClearMainFocus = false;
  bool ClearClipEditorFocus = false;
};

// Key-record settings: the notes that step forward and back, and the learn
// flags of the key-record dialog.
using TKeyRecordNotes = TKeyRecordKeys;

class TMainInputRouter {
 public:
  explicit TMainInputRouter(TMainInputHost& host);

  // An assembled event from a port (1-based; 0 unknown) that arrived at the
  // song tick `tick`. GUI thread.
  void MidiEventReceived(TEventRecord& event, int32_t port, int32_t tick, TInputWindow active);
  // The routing of MIDI-in mode 3 (also used by tests).
  void RouteMidiAuto(TEventRecord& event, int32_t port, TInputWindow active);
  TKeyOutcome KeyMessage(const TKeyInput& key);

  TKeyRecordNotes KeyRecord;

 private:
  void StepBy(int32_t direction);
  TMainInputHost& Host_;
};

// The MIDI ports' messages on their way to the router: queued where the
// engine delivers them, assembled and routed on the GUI thread.
class TMainMidiInput {
 public:
  static constexpr size_t kCapacity = 1024;

  TMainMidiInput(TMainInputHost& host, TMainInputRouter& router);
  ~TMainMidiInput();
  TMainMidiInput(const TMainMidiInput&) = delete;
  TMainMidiInput& operator=(const TMainMidiInput&) = delete;

  // GUI thread: start or stop watching for queued messages.
  void SetWatching(bool on);
  // Delivery thread: one message from a port. Never allocates. False while closed.
  void Received(const TSPMidiInRecord& record);
  // GUI thread: assembles and routes what was queued; answers how many.
  int Deliver();
  // Raised on the delivery thread for each message taken (the MIDI-in light).
  std::atomic<bool> Seen{false};
  // GUI thread: stops taking messages (the window is going).
  void Close() { Closed_.store(true, std::memory_order_release); }
  uint64_t Dropped() const { return Ring_.Dropped(); }
  TMidiMessageHandler& Assembler() { return Assembler_; }

 private:
  struct TItem {
    uint32_t Message = 0;
    int32_t Port = 0;
    int32_t Tick = 0;
  };
  static void FlagRaised(void* object, const TPostBackRecord*);

  TMainInputHost& Host_;
  TMainInputRouter& Router_;
  TMidiMessageHandler Assembler_;
  TSingleProducerRing<TItem, kCapacity> Ring_;
  std::atomic<bool> Closed_{false};
  TGuiFlag Flag_;
  bool Watched_ = false;
  const TItem* Current_ = nullptr;
};

// The Audio In switch of a project.
class TAudioInSwitch {
 public:
  // The Audio In command: false (the box shown) without an input.
  bool Toggle(bool hasInput);
  // The sequencer wants input (a track records audio).
  bool Needed(bool hasInput);
  bool On() const { return On_; }
  // Switches the rack's sound input and the recorder (on only while the flag is set).
  std::function<void(bool on)> Apply;

 private:
  void Set(bool on) {
    if (Apply) Apply(on);
  }
  bool On_ = false;
};
