#pragma once
// TSequencer: the song object of a project. Owns the song lists, the track
// tree, the positions and the metronome; runs transport and the song clock;
// tells attached views about changes through posted messages.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "arrangement/TrackMasterHost.h"
#include "engine/AudioLock.h"
#include "song/RackLinks.h"
#include "sequencer/EditDefaults.h"
#include "sequencer/SequencerPosition.h"
#include "sequencer/TempoMap.h"
#include "song/SongCommon.h"
#include "song/SongServices.h"
#include "song/xsStreamUtils.h"

class TTempoList;
class TMeterKeys;
class TMarkers;
class TSysXBanks;
class TSequencerTrackList;
class TSequencerTrack;
class TTrackMaster;
class TPatternList;
class TUndoManager;
class TOfflineTracks;
struct TRenderResult;
struct TExportSettings;
class TUndoRedo;
class TEditGuard;
struct TEventRecord;
struct TAudioInputBlock;
class TSequencerEditHost;
class TSongAudioPool;
class TAudioFilesList;

// View messages.
constexpr int32_t WM_SEQ_SETTINGS = 0x60C;
constexpr int32_t WM_SEQ_LOOP = 0x610;
constexpr int32_t WM_SEQ_DATA = 0x614;
constexpr int32_t WM_SEQ_CLEARED = 0x615;
constexpr int32_t WM_SEQ_POSITION = 0x616;
constexpr int32_t WM_SEQ_TRACKS = 0x617;
constexpr int32_t WM_SEQ_LOADED = 0x618;
constexpr int32_t WM_SEQ_RESERVED = 0x619;
constexpr int32_t WM_SEQ_TRANSPORT = 0x61A;
// Posted calls to the track master's handler.
constexpr int32_t kPostLoopWrapped = 12212;
constexpr int32_t kPostSafeLoopStop = 12213;

// A window or control attached to the sequencer; receives its messages on the GUI thread.
class TSequencerView {
 public:
  virtual ~TSequencerView() = default;
  virtual void SequencerMessage(int32_t message, int32_t lParam) = 0;
  // False while the view is being destroyed or still loading: it is skipped.
  virtual bool AcceptsMessages() const { return true; }
};

// The time information plug-ins read; the first 88 bytes follow the VST 2 layout.
struct THostTimeInfo {
  double SamplePos = 0.0;
  double SampleRate = 0.0;
  double NanoSeconds = 0.0;
  double PpqPos = 0.0;
  double Tempo = 0.0;
  double BarStartPos = 0.0;
  double CycleStartPos = 0.0;
  double CycleEndPos = 0.0;
  int32_t TimeSigNumerator = 0;
  int32_t TimeSigDenominator = 0;
  int32_t SmpteOffset = 0;
  int32_t SmpteFrameRate = 0;
  int32_t SamplesToNextClock = 0;
  int32_t Flags = 0;
  uint8_t Reserved[40] = {};
};
static_assert(sizeof(THostTimeInfo) == 128, "time information is 128 bytes");
static_assert(offsetof(THostTimeInfo, Flags) == 84, "flags at 84");

// The values the edit dialogs remember (68 bytes, stored in "Config\envSongEditparams.env").
struct TEditParams {
  std::array<uint8_t, 68> Bytes{};
  int32_t Int32At(int offset) const;
  void SetInt32At(int offset, int32_t v);
};
// Byte offsets of its fields (32-bit values unless marked as a byte flag).
enum TEditParamsField : int {
  epVelocityStart = 0,
  epVelocityEnd = 4,
  epVelocityLimit = 8,        // byte
  epVelocityPercentages = 9,  // byte
  epVelocityRandom = 10,      // byte
  epFixedLength = 12,         // ticks
  epFixedLengthLimit = 16,    // byte
  epLengthPercent = 20,
  epLengthLimit = 24,       // byte
  epLengthDurations = 25,   // byte
  epLengthStartTimes = 26,  // byte
  epTimeShift = 28,         // ticks
  epTimeShiftLimit = 32,    // byte
  epTranspose = 36,
  epTransposeLimit = 40,  // byte
  epTransposeToKey = 41,  // byte
  epReserved44 = 44,      // byte
  epReserved49 = 49,      // byte
  epThinEvery = 56,       // keep every Nth event
  epReserved60 = 60,
  epReserved64 = 64,
};
void DefaultEditParams(TEditParams& p);

// Threads: the GUI thread owns the sequencer and calls every method not marked
// otherwise. The song clock (TimerTick and what it calls) runs on the audio
// driver's thread through the synth's clock hook, or on the engine's timer
// thread, under the audio lock. Methods that take the audio lock block while a
// clock step holds it.
class TSequencer : public TTrackMasterHost, public TSongClockHost {
 public:
  explicit TSequencer(void* owner = nullptr);
  ~TSequencer() override;
  TSequencer(const TSequencer&) = delete;
  TSequencer& operator=(const TSequencer&) = delete;

  // ---- song-wide settings -------------------------------------------------------------
  std::string FileName = "Untitled1.cmc";
  // Ticks per quarter note.
  int16_t TPQN = 120;
  // Snap grid, loop range and song end in ticks.
  int32_t Snap = 30;
  int32_t LoopStart = 0, LoopEnd = 1;
  uint8_t LoopOn = 0;
  // Tempo and velocity scale in per cent, and the same as factors (1.0 = 100 %).
  int16_t TempoScale = 100;
  float TempoScaleFactor = 1.0f;
  int16_t VelocityScale = 100;
  double VelocityScaleFactor = 1.0;
  // Semitones.
  int16_t GlobalTranspose = 0;
  uint8_t ExcludeDrumTracks = 1;
  float MidiTimeAdjust = 0.0f;
  // Ticks added to the times of MIDI-port tracks by the dispatch.
  float MidiTickOffset = 0.0f;
  uint8_t BankSelectMethod = 0;
  // Ticks.
  int32_t MaxPosition = kMaxSongTick;
  // Tempo of a new tempo list in BPM × 100 (10000 = 100 BPM).
  int32_t DefaultTempoValue = 0;
  uint8_t Modified = 0;
  uint8_t Untitled = 0;
  // Date-times (days since 30 Dec 1899, local). OpenTime is when the song was
  // created, loaded or last saved for good; EditingTime (days) sums the
  // sessions before it. Set for a new song by StampNewSongTimes.
  double CreationTime = 0, SaveTime = 0, OpenTime = 0, EditingTime = 0;
  // The frozen tracks of the opened project, shared with the data kept for the
  // next save: tracks read back by an undo step link to them again.
  std::shared_ptr<TOfflineTracks> FrozenTracks;
  uint8_t NotificationsHeld = 0;
  // Nesting of song loads (BeginLoad / EndLoad); tracks keep unknown card numbers meanwhile.
  int32_t LoadingCounter = 0;
  bool SafeLoop = true;
  // Quarter notes.
  int32_t MinLoopQN = 4;
  bool RememberEditParams = false;
  // Folder of the per-feature settings files ("Config\"); empty: none are read or written.
  std::string ConfigFolder;
  // Where freezing renders (the program's offline folder); the frozen-track
  // store deletes only files below it. Empty: the system's temporary folder.
  std::string FreezeFolder;
  std::array<int32_t, 21> GrooveTable{};
  std::array<float, 6> GrooveValues{};
  std::array<int32_t, 2> GrooveInts{};
  // Written by the play step: the effective transpose of the note being sent.
  int8_t EffectiveTranspose = 0;

  // ---- transport state ----------------------------------------------------------------
  // Play and Stop change Playing, Paused and Stopped under the audio lock; the clock reads them.
  std::atomic<uint8_t> Playing{0};
  uint8_t Recording = 0, Paused = 0, Stopped = 1, WaitingForSync = 0, SyncRunning = 0, SyncCancelled = 0,
          StartPrepared = 0, CountingIn = 0, RecordStartPending = 0;
  // Nesting count.
  int16_t EditNesting = 0;
  uint8_t HoldClock = 0;
  std::atomic<int32_t> ClockBusy{0};
  uint8_t LoopLengthened = 0, EventsMuted = 0;
  std::atomic<uint8_t> LoopWrapAcknowledged{1};
  uint8_t WasPlaying = 0, PositionJumped = 0, AlignToNextBeat = 0;
  // The engine's timer callback id; 0 while the synth's clock hook drives the clock.
  int32_t ClockRegistrationId = 0;
  int32_t RecordLatencyMs = 0;
  // BPM; the transport bar reads it without the audio lock.
  std::atomic<double> MeasuredExternalTempo{120.0};
  // Outgoing MIDI clock: the last position seen and the ticks × 24 not yet covered by a clock.
  double MidiClockLastTick = 0.0;
  int64_t MidiClockAccumulator24 = 0;

  // ---- owned objects ------------------------------------------------------------------
  std::unique_ptr<TMetronome> Metronome;
  std::unique_ptr<TSequencerPosition> PlayPosition;
  std::unique_ptr<TSequencerPosition> SecondPosition;
  TEditParams EditParams;
  // The edit commands' parameter records. The quantize and harmonize commands
  // read theirs from here, so a setting lasts from one command to the next.
  TQuantizeSettings QuantizeParams;
  TBetweenTimesParams BetweenTimesParams;
  THarmonyParams HarmonyParams;
  TRandomizerStruct RandomizerParams;
  TInsertControllerParams InsertControllerParams;
  TProjectSettings ProjectSettings;
  std::unique_ptr<TMeterKeys> MeterKeys;
  std::unique_ptr<TTempoList> TempoList;
  std::unique_ptr<TSequencerTrackList> Tracks;
  std::unique_ptr<TTrackMaster> TrackMaster;
  std::unique_ptr<TMarkers> Markers;
  std::unique_ptr<TSysXBanks> SysXBanks;
  std::array<std::string, 16> InfoTexts;
  // Undo history (depth from the options' NumUndos) and the edit guard over it.
  std::unique_ptr<TUndoManager> UndoManager;
  std::unique_ptr<TSequencerEditHost> EditHost;
  std::unique_ptr<TEditGuard> EditGuard;
  // What the arrangement's menus run on this song (edit commands, snap dialogs, freezing).
  std::unique_ptr<class TSequencerArrangerCommands> ArrangerCommands;
  bool Undo();
  bool Redo();
  bool CanUndo() const;
  bool CanRedo() const;

  // ---- links set by the project -------------------------------------------------------
  TSynthRackLink* Synth = nullptr;
  TSamplerEngineLink* SamplerEngine = nullptr;
  TAudioPool* Pool = nullptr;
  // The song's audio pool (Pool points here) and the audio repository of the oldest projects.
  std::unique_ptr<TSongAudioPool> AudioFiles;
  std::unique_ptr<TAudioFilesList> AudioRepository;
  TSongWindowOpeners* SongWindowOpeners = nullptr;

  THostTimeInfo TimeInfo;
  // Written by the clock: BPM, ms per tick at 120 TPQN, tempo scale in per cent; time signature and key.
  double TimeInfoBpm = 120.0, TimeInfoMsPerTick120 = 0.0, TimeInfoScale = 100.0;
  uint8_t TimeInfoNumerator = 4, TimeInfoDenominator = 4, TimeInfoKey = 0;

  // ---- host events --------------------------------------------------------------------
  using TNotify = std::function<void(TSequencer*)>;
  TNotify OnTracksChange, OnTrackListChanged, OnGlobalTransposeChange, OnNewSong, OnSongLoaded, OnMidiImported,
      OnChange, OnBeginEdit, OnAudioInputNeeded;
  std::function<void(TSequencer*, bool wasUntitled)> OnSongSaved;

  // ---- settings ------------------------------------------------------------------------
  // GUI thread; these read or write the settings files (blocking file access).
  virtual void LoadSettings();
  void ApplySettings();
  void SaveMetronome();
  void LoadEditParams();
  void SaveEditParams();
  std::string ConfigFile(const std::string& name) const;
  // "envProjSettings.env": the defaults of the project settings record.
  void LoadDefaultProjectSettings(TProjectSettings& record);
  void SaveDefaultProjectSettings(const TProjectSettings& record);
  // "envAuthor.env": the song information texts a new song starts with.
  void LoadAuthorDefaults();
  void SaveAuthorDefaults();

  // GUI thread; SetTempoScale and SetLoopOn take the audio lock.
  void SetTempoScale(int16_t percent);
  void SetVelocityScale(int16_t percent);
  void SetGlobalTranspose(int16_t semitones);
  void SetBankSelectMethod(uint8_t method) override;
  void SetLoopOn(bool flag);
  void SetGrooveTable(int index, int32_t value);
  virtual int32_t GetMaxTicks() { return MaxPosition; }
  int32_t SyncMode() const { return ProjectSettings.Byte(psClockSource); }

  // ---- songs ------------------------------------------------------------------------------
  // An empty song (the template and file parts build on it).
  // GUI thread; takes the audio lock.
  virtual bool NewSong(bool fromTemplate);
  // Creation, save and open time := now, editing time := 0.
  void StampNewSongTimes();
  // Saving is the song-file code's: it installs the handler (saveAs: ask for a name).
  std::function<bool(bool saveAs)> SaveHandler;
  bool SaveTo(bool saveAs) { return SaveHandler ? SaveHandler(saveAs) : false; }

  // ---- notifications -------------------------------------------------------------------
  // Attach and detach: GUI thread. PostToAll, LoopChanged and the Post* methods: any thread, never waiting.
  void AttachView(TSequencerView* view);
  void DetachView(TSequencerView* view);
  void PostToAll(int32_t message, int32_t lParam);
  void LoopChanged();
  void PostDataChanged() override;
  // GUI thread: these call the host events and the synth at once.
  void NotifyDataChanged();
  void Changed();
  virtual void TracksChanged();
  void PostTransport();
  void NotifyAudioInputNeeded();
  void BeginLoad() { ++LoadingCounter; }
  void EndLoad() { --LoadingCounter; }

  // ---- state checks --------------------------------------------------------------------
  // GUI thread; a failed check shows an information box (blocks).
  bool CheckStopped();
  bool CheckRecord();
  bool CheckNotSyncOrRecording();
  bool CheckNotRecording();

  // ---- transport -----------------------------------------------------------------------
  // GUI thread; the clock also calls Stop, SetPosition, AllNotesOff, SyncStart and SyncStop.
  // Play, Stop and SetPosition take the audio lock; SetPosition(hold) waits out a clock step (300 ms at most).
  bool Play();
  bool Stop() override;
  bool StopAndLocate();
  virtual bool Rewind();
  virtual bool FastForward();
  virtual void SetPosition(bool hold, double ticks);
  virtual bool WaitTimerStopped();
  void PrepareTransport();
  // Sends each chased track the program, bend, pressures and controllers that
  // were last set at or before the play position (EventChase.cpp).
  virtual void ChaseState();
  void PositionChanged();
  virtual void SendControllerToTrack(TSequencerTrack& track, int controller);
  virtual void SendControllerToAll(int controller);
  virtual void AllNotesOff();
  void ResetControllers();
  void SyncStart();
  void SyncStop();

  // ---- recording, count-in and external sync (SequencerRecording.cpp) --------------------
  // GUI thread. Record is the record command; the others are its steps.
  bool Record();
  bool StartRecording();
  bool StopRecording();
  void CancelRecording();
  void DropRecordUndo();
  void PrepareRecordTakes();
  void FreeRecordTakes();
  // Audio thread, under the audio lock: one buffer of an audio input to the armed audio tracks.
  void AudioInputReceived(const TAudioInputBlock& block);
  // Adds one event to the track's record clip at the play position; only while recording and playing.
  // Any thread; the caller holds the audio lock when the clock may run.
  void RecordMidiEvent(int32_t trackId, int kind, int data2, int data1);
  // Modal: waits through the progress window until the idle clock has counted
  // the beats (at least two); false when cancelled.
  bool CountIn(int beats);
  bool TogglePause();
  // Modal: waits until the master sends start, continue or a song position; false when cancelled.
  bool WaitForMaster();
  // MIDI input thread; each takes the audio lock. nowMs: the system time in ms.
  void MidiClockReceived(uint32_t nowMs);
  void MidiClockReceived();
  void SongPositionReceived(int32_t value);
  void SyncStartReceived();
  void SyncContinueReceived();
  // GUI thread (the stop is posted there); true when the transport stopped.
  bool SyncStopOrWait();
  // Tick, under the audio lock: the song position pointer to the sync port.
  void SendSongPosition();
  // MIDI input thread or GUI thread; take the audio lock.
  void MidiInput(const TEventRecord& event, bool stepAllowed);
  void MidiThru(TSequencerTrack* track, const TEventRecord& event);
  // Under the audio lock: the song tick of live input that arrived at arrivalUs
  // (MidiInputClockUs), placed between the clock's advances by the time since;
  // the play position itself while stopped or when the arrival is unknown (0).
  int32_t LiveInputTick(uint32_t arrivalUs) const;
  void PcKeyNoteOn(int note, int velocity);
  void PcKeyNoteOff(int note);
  // The clip editor's step input (set by the windows): select the track's clip and add a step.
  std::function<void(TSequencerTrack*, int note, int velocity)> OnStepInput;
  // Asked before a recording starts (audio inputs, folders); false refuses it. None: accepted.
  std::function<bool(TSequencer*)> OnRecordSetup;
  // Tick at which recording started.
  int32_t RecordStartTick = 0;
  // Ms of audio seen per audio input since recording started (latency skipping).
  std::vector<double> InputReceivedMs;
  // Engine input plus output latency in ms, taken at the start of recording.
  int32_t RecordInputLatencyMs() const { return RecordLatencyMs; }
  bool TakesRecordInput() const override { return Playing && Recording && !Paused; }
  double RecordLatency() const override { return RecordLatencyMs; }
  // Whether the held start of an outgoing sync is still waiting out its delay.
  bool SyncStartHeld() const { return SyncDelayLeftMs_ > 0.0; }
  // Sync state: system ms of the last clock, the interval before it, ms per external clock.
  uint32_t LastClockMs = 0, ClockIntervalMs = 0;
  bool HaveClock = false;
  double MsPerExternalClock = 0.0;
  int32_t LastSongPositionTicks = 0;
  double ChordExpectedAt_ = -1.0;  // the song time of the last chord the rack was told of

  // ---- clock ----------------------------------------------------------------------------
  // GUI thread; both take the audio lock.
  void InstallClock();
  void RemoveClock();
  // Keeps the clock's tick out (nested) while the GUI thread replaces the song's
  // lists: load, import, new song, undo. Taken and released under the audio lock,
  // so no tick is running once HoldClockForLoad returns.
  void HoldClockForLoad();
  void ReleaseClockForLoad();
  bool ClockHeldForLoad() const { return LoadHolds_ > 0; }
  // The tick; elapsed milliseconds since the previous one (fractions allowed).
  // Clock thread (or a test's); takes the audio lock, recursive for a caller that holds it.
  virtual void TimerTick(double elapsedMs);
  // The synth's clock hook: converts rendered frames to milliseconds of the audio clock.
  void ClockHookAdapter(uint32_t frames, uint32_t sampleRate);
  // Clock thread, under the audio lock; ms in milliseconds.
  void OfflineTick(double ms);
  void Advance(double ms);
  void CheckLoop();
  void LoopWrapped();
  // Clock thread; 24 clocks per quarter note from the position in ticks.
  void SendMidiClock(double ticks);
  virtual void UpdateTimeInfo() override;
  bool MetronomeActive() override;
  void StopAtSongEnd() override;
  // Frames rendered through the clock hook since it was installed (for tests and meters).
  uint64_t ClockFrames() const { return ClockFrames_; }

  // ---- freeze (SequencerFreeze.cpp) -------------------------------------------------------
  // GUI thread, stopped: renders the playing tracks (the soloed ones in solo
  // mode) through the rack at the result's rate into one file in its folder,
  // from the first audible slice to the last; appends its entry and answers
  // true, or false when nothing was audible. Throws when the file cannot be
  // written (nothing is left behind and the song is as it was).
  bool FreezeTracks(TRenderResult& result);
  // The last tick a playing track holds plus 64 quarter notes; 0 for none.
  int32_t FreezeSongEnd();

  // ---- audio export (SequencerExport.cpp) -------------------------------------------------
  // GUI thread. The folder "Create Project from WAV folder" last used.
  std::string WavFolder;
  // Renders and writes as the settings say; false when nothing was written
  // (missing name or format, playing, a writer that failed: shown once).
  bool ExportAudio(const TExportSettings& settings);
  // The export dialog with a target proposed in path's folder (the song
  // file's folder when path is empty); on OK the export runs.
  bool ExportAudioDialog(const std::string& path);
  // Refuses while playing; otherwise the dialog in the WAV folder.
  bool ExportAudioCommand();
  // One step: the time selection, normalised, as LAME MP3 named after the
  // WAV folder inside it (without one: the song file's folder and title).
  bool ExportAudioQuick();

  // ---- time, loop, snap ------------------------------------------------------------------
  // GUI thread; RecalcTempoMap and the loop setters take the audio lock. Times in ticks, CurrentTempo in BPM.
  void RecalcTempoMap() override;
  void TicksToBarBeatTick(int32_t ticks, TBarBeatTick& rec);
  int64_t BarBeatTickToTicks(int32_t bar, int32_t beat, int32_t tick);
  double CurrentTempo();
  // Frames at sampleRate (Hz) between two tick positions.
  int32_t TicksToSampleSpan(int32_t fromTicks, int32_t toTicks, int32_t sampleRate);
  void SetLoopRange(int32_t start, int32_t end) override;
  // Applies the loop rules even when the values equal the current ones (a loaded raw range).
  void ApplyLoopRange(int32_t start, int32_t end);
  void SetLoopStart(int32_t start);
  void SetLoopEnd(int32_t end);
  int32_t SnapTicks(int32_t ticks) override;
  int32_t SnapLength(int32_t length) override;
  int32_t SnapForMenuTag(int32_t tag) const;
  bool SnapMenuClick(int32_t tag);

  // ---- TSongContext ----------------------------------------------------------------------
  int32_t Tpqn() const override { return TPQN; }
  int32_t DefaultTempo() const override { return DefaultTempoValue; }
  void SetDefaultTempo(int32_t tempo) override { DefaultTempoValue = tempo; }
  TPatternList* Patterns() override;
  TArrangementRoot* Arrangement() override;
  TAudioPool* AudioPool() override { return Pool; }
  TSongWindowOpeners* WindowOpeners() override { return SongWindowOpeners; }
  double TicksToTempoTime(int64_t ticks) override;
  int64_t TempoTimeToTicks(double ms) override;
  void GetLoopRange(int32_t& from, int32_t& to) override {
    from = LoopStart;
    to = LoopEnd;
  }
  // One song-wide undo step at a time; BeginUndo runs inside an edit.
  // GUI thread.
  bool BeginUndo(const std::string& caption, int kind) override;
  void EndUndo() override;
  void CancelUndo() override;
  bool BeginEdit() override;
  void EndEdit() override;
  void SetModified() override { Modified = 1; }
  bool IsPlaying() const override { return Playing.load() != 0; }
  void RaiseMissingAudio() override {}
  int32_t SnapValue() const override { return Snap; }
  int32_t SongPosition() const override { return PlayPosition ? PlayPosition->Ticks : 0; }
  void SetSongPosition(int32_t tick) override { SetPosition(false, tick); }
  TSequencerTrackList* TrackList() override { return Tracks.get(); }
  TSynthRackLink* SynthRack() override { return Synth; }
  bool IsLoading() const override { return LoadingCounter >= 1; }
  int32_t DefaultBankSelectMethod() const override;
  void HoldArrangementRepaint(bool hold) override;
  int32_t NextTakeNumber() override;
  double VelocityFactor() const override { return VelocityScaleFactor; }
  int32_t GlobalTransposeValue() const override { return GlobalTranspose; }
  bool ExcludesDrumTracks() const override { return ExcludeDrumTracks != 0; }
  void SetEffectiveTranspose(int8_t semitones) override { EffectiveTranspose = semitones; }
  void SendSysXBank(int32_t bank) override;

  // ---- TTrackMasterHost ------------------------------------------------------------------
  TTempoList& SongTempoList() override { return *TempoList; }
  TMeterKeys& SongMeterKeys() override { return *MeterKeys; }
  TMarkers& SongMarkers() override { return *Markers; }
  TSysXBanks& SongSysXBanks() override { return *SysXBanks; }
  void SetTpqn(int16_t tpqn) override { TPQN = tpqn; }
  uint8_t SongBankSelectMethod() const override { return BankSelectMethod; }
  void LoopWrapHandled() override;
  double PlayTicks() const override { return PlayPosition->Ticks + PlayPosition->TickFraction; }
  double MidiPortTicks() const override { return SecondPosition->Ticks + SecondPosition->TickFraction; }
  double MidiPortTickOffset() const override { return MidiTickOffset; }

  // ---- TSongClockHost --------------------------------------------------------------------
  // Called by the positions and the metronome, on the clock thread too.
  TTempoList& ClockTempoList() override { return *TempoList; }
  TMeterKeys& ClockMeterKeys() override { return *MeterKeys; }
  int32_t ClockTpqn() const override { return TPQN; }
  double ClockTempoScaleFactor() const override { return TempoScaleFactor; }
  void PostPositionMessage(int32_t lParam) override { PostToAll(WM_SEQ_POSITION, lParam); }
  void TriggerClick(bool on, double gain) override {
    if (Synth) Synth->TriggerClick(on, gain);
  }
  void SendMidi(int32_t port, uint32_t message) override { SequencerSendMidi(port, message); }

  // Whether any track of the song is soloed (the root's solo-active byte).
  bool SoloActive() const override;

 private:
  std::vector<TSequencerView*> Views_;
  TUndoRedo* PendingUndo_ = nullptr;
  bool InTempoMap_ = false;
  int32_t LoadHolds_ = 0;  // changed and read under the audio lock
  uint64_t ClockFrames_ = 0;
  // Outgoing sync: ms left before the held start message goes out, and that message.
  double SyncDelayLeftMs_ = 0.0;
  uint32_t SyncHeldMessage_ = 0;
  void SyncAdvanceOneClock();
  uint32_t ClockRate_ = 0;
  // The last advances of the play position: when (MidiInputClockUs) and from where.
  struct TAdvanceMark {
    uint32_t Us = 0;
    double FromTicks = -1.0;
  };
  std::array<TAdvanceMark, 4> Advances_{};
  uint32_t AdvanceCount_ = 0;
  void DeliverViewMessage(const TPostBackRecord* record);
  static void TimerCallback(void* object, uint32_t ms);
  TPostHandler ViewHandler() { return MakePostHandler<TSequencer, &TSequencer::DeliverViewMessage>(this); }
};

// Holds the sequencer's clock for a scope (see HoldClockForLoad).
class TSongClockHold {
 public:
  explicit TSongClockHold(TSequencer& seq) : Seq_(seq) { Seq_.HoldClockForLoad(); }
  ~TSongClockHold() { Seq_.ReleaseClockForLoad(); }
  TSongClockHold(const TSongClockHold&) = delete;
  TSongClockHold& operator=(const TSongClockHold&) = delete;

 private:
  TSequencer& Seq_;
};

// The current project's sequencer.
extern TSequencer* CurrentSequencer;
// The program-wide default bank-select method ("MIDI"/"GBANKSELECTMETHOD").
extern int32_t GlobalBankSelectMethod;
