#pragma once
// TSynthcardMidiBase: the base of the MIDI cards. They make no sound: they
// take MIDI from the card's queue at the start of each block and send it on
// to the cards wired to their MIDI outputs. The base keeps the instrument
// base's note handling (voices for the pattern cards), maps the named
// controllers as pass-through controllers, re-sends volume (7) and pan (10)
// when "Use Volume"/"Use Pan" are on, and never renders audio: its audio
// output 0 cannot be wired, its MIDI outputs can.
//
// For the cards with voices it also keeps what a voice still owes: a voice
// stopped at once (stolen, killed, the pool rebuilt) sends its pending note
// offs first (FlushVoice), so no note it started hangs on a receiver. The
// pattern cards tick their voices once per millisecond of the block
// (TakeMilliseconds) at the song's tempo (Shared, the song clock the voices'
// sequencers read).
//
// Threads: events, ticks and sends on the audio thread under the audio lock,
// allocating nothing; construction, Initialize and port changes on the GUI
// thread.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "base/RealTime.h"
#include "cards/voices/SynthLayerCard.h"
#include "plugin/CardEditorLayout.h"
#include "synthesis/VoiceSequencer.h"

class TSynthcardMidiBase : public TSynthLayerCard, public TEffectEditorSource {
 public:
  TSynthcardMidiBase();
  const char* ClassName() const override { return "TSynthcardMidiBase"; }

  // The instrument base's, then audio output 0 not wirable, every MIDI output wirable.
  void Initialize() override;
  // The framework's handling, then the low byte of the channel becomes LastChannel.
  void ProcessMidiEvent(const TSynthCardEventData& event) override;
  void InitControllerMap(TParamCtrlMap& map) override;
  // The instrument base's; then, with re-send on, 7/11/39/43 send the volume
  // (UseVolume) and 10/42 the pan (UsePan).
  void ControllerChanged(int channel, int index) override;
  // {176, 7, volume x 127, LastChannel} to output 0.
  virtual void SendVolumeController();
  // {176, 10, pan x 127, LastChannel} to output 0.
  virtual void SendPanController();
  // The card's bend, then the bend is marked for sending.
  void UpdatePitchBend() override;
  // The instrument base's, then the card's own (CardCtrlChanged).
  void CtrlChanged(int32_t index) override;
  // BeginProcess, ProcessAudio while active, EndProcess; never audio.
  bool Process() override;
  void ProcessAudio() override {
    ZARVO_REALTIME_SCOPE();
  }
  bool MaySleep() const override { return false; }
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override {
    (void)index;
    return nullptr;
  }

  // A card going inactive (muted, solo'd away) stops its voices, which send
  // what they owe: nothing it started hangs while it is silent.
  bool UpdateActive() override;

  // ---- what a voice owes ----
  // Sends the voice's pending note offs at once and drops its pending note ons.
  virtual void FlushVoice(TVoiceBase& voice) { (void)voice; }
  // A voice taken for a new note first settles what it owed.
  void StartVoice(TVoiceNoteStart& note) override;
  // Every voice settles what it owes, then the instrument base stops them.
  void KillAllVoices() override;
  // A pending pool resize: the old voices settle under the lock before they go.
  bool NeedsVoiceRebuild() override;
  void RebuildOwnPools() override;

  // The settings most MIDI cards share, each given by its parameter (-1 for
  // one the card lacks): gain (x 0.01), Tune, Voices, the legato switch; and
  // the volume (0) and pan (1) re-sent while their "Use" switch is on, each
  // switch sending at once when it turns on. True when index was one of them.
  bool ApplySharedParam(int32_t index, int32_t gain, int32_t tune, int32_t voices, int32_t legato);
  bool ApplyVolumePanParam(int32_t index, int32_t useVolume, int32_t usePan);
  float Gain = 1.0f;
  // The polyphony parameter's voice count, asked of the pool when it differs.
  void RequestVoices();
  // The card's Tune plus the tuning the card receives (master tune).
  void UpdateTuning() override;
  double CardTune = 0.0;
  double TuneTotal = 0.0;

  // ---- timing ----
  // The whole milliseconds this block holds (a remainder carries to the next
  // block): 1 for a 1-ms block, 4 for a 4-ms one.
  int32_t TakeMilliseconds();
  // The song clock the voices' sequencers read, at the card's tempo.
  void UpdateSongClock();
  TSynthVoiceShared Shared;

  // ---- ports ----
  // count MIDI outputs named names[i] ("MIDI" past the list); wirable. GUI thread.
  void SetMidiOutputs(int32_t count, std::initializer_list<const char*> names);
  void NameOutputsByNumber();

  // ---- editor ----
  // The title panel alone; cards with panels add theirs.
  TEffectEditorLayout BuildEditorLayout() override;
  // A panel under the title panel, as wide; the title text right-aligned titleWidth wide.
  static int32_t AddPanelUnderTitle(TEffectEditorLayout& layout, const std::string& caption, int32_t height,
                                    int32_t titleWidth);

  // ---- old programs ----
  // For programs stored before version 12: the length-scale lane moves from
  // the old -100..100 to -99..98, and a level step of +64 or -64 becomes a
  // length-scale "Tie" (100) or "Off" (-100) with level 0. All 32 steps of
  // the lanes (stepsParam names the step count; steps past it convert too).
  void ConvertLegacyLanes(int32_t program, int32_t version, int32_t stepsParam, int32_t firstLenScale,
                          int32_t lastLevel, int32_t firstLevel);

  // Controller 118 (a program choice) never leaves a MIDI card.
  static bool IsProgramController(const TSynthCardEventData& e) { return e.Status == 176 && e.Data1 == 118; }
  // Clamps to 0..127, rounding halves to even.
  static int16_t Clamp7(double v);
  static TSynthCardEventData Event(int32_t status, int32_t data1, int32_t data2, int32_t channel);

  bool ResendControllers = true;  // the card handles 7, 10, 39 and 42 itself
  bool UseVolume = false, UsePan = false;
  bool OwnPitchBend = false;      // incoming bend drives the card's own bend
  bool BendSent = false;
  uint8_t LastChannel = 0;
  uint8_t FilterOption = 0;  // handed to every voice, as instruments do
  int16_t LongestVoice = 0;  // the voice running longest, by the last render

 private:
  int32_t FrameCarry_ = 0;
  double MarkedBend_ = 0.0;
};
