#pragma once
// What the song model needs of the song object, the arrangement root, the
// audio pool and the dialogs, as small interfaces that those subsystems
// implement. The song object makes itself current with SetCurrentSongContext.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TPatternList;
class TArrangementRoot;
class TTrackClip;
class TSequencerTrackList;
class TSynthRackLink;
class TSynthCardLink;
class TWavePlayBuffer;

// One file of the song's audio pool.
struct TAudioPoolEntry {
  int32_t Id = -1;
  std::string FileName;  // full path
  int32_t SampleRate = 44100;
  int64_t FrameCount = 0;
  bool HasData = true;
};

// The audio play buffer of an audio clip.
class TAudioPlayBuffer {
 public:
  virtual ~TAudioPlayBuffer() = default;
  virtual void Retarget(int32_t rateContextValue) = 0;
  virtual uint64_t Underruns() const { return 0; }
  // The player an audio-channel card renders; null when there is none.
  virtual TWavePlayBuffer* Player() { return nullptr; }
  // The card the dispatch started the player on (audio lock), null while stopped.
  TSynthCardLink* Card = nullptr;
  // Waits until the read-ahead has nothing left to read (tests, offline render).
  virtual void WaitReady() {}
  // GUI thread: the file was edited; what was read ahead is read again.
  virtual void SourceChanged() {}
};

// The song's audio pool.
class TAudioPool {
 public:
  virtual ~TAudioPool() = default;
  virtual TAudioPoolEntry* WaveByID(int32_t id) = 0;
  // Pool id of the entry with that file name (case-insensitive), -1 when none.
  virtual int32_t FindFile(const std::string& fileName) = 0;
  // Adds a file (an existing entry of that name returns its id).
  virtual int32_t AddFile(const std::string& fileName) = 0;
  virtual std::unique_ptr<TAudioPlayBuffer> CreatePlayBuffer(TAudioPoolEntry& entry) = 0;
  virtual void ShowInEditor(TAudioPoolEntry& entry) { (void)entry; }
};

// The song's windows that ask no values: the tempo editor and a clip's event list.
// (Its dialogs are asked through Ui().Ask, with their fields beside their commands.)
class TSongWindowOpeners {
 public:
  virtual ~TSongWindowOpeners() = default;
  virtual void ShowTempoEditor() = 0;
  virtual bool ShowClipEventTable(TTrackClip& clip) = 0;
  virtual void CloseClipEventTable(TTrackClip& clip) = 0;
};

// The song object (the sequencer) as the song model sees it.
class TSongContext {
 public:
  virtual ~TSongContext() = default;
  virtual int32_t Tpqn() const = 0;
  virtual int32_t DefaultTempo() const = 0;
  virtual void SetDefaultTempo(int32_t tempo) = 0;
  virtual TPatternList* Patterns() = 0;
  virtual TArrangementRoot* Arrangement() = 0;
  virtual TAudioPool* AudioPool() = 0;
  virtual TSongWindowOpeners* WindowOpeners() = 0;
  // Tempo map: milliseconds of a tick and back.
  virtual double TicksToTempoTime(int64_t ticks) = 0;
  virtual int64_t TempoTimeToTicks(double ms) = 0;
  virtual void RecalcTempoMap() = 0;
  virtual void GetLoopRange(int32_t& from, int32_t& to) = 0;
  virtual void SetLoopRange(int32_t from, int32_t to) = 0;
  virtual bool BeginUndo(const std::string& caption, int kind) = 0;
  virtual void EndUndo() = 0;
  virtual void CancelUndo() = 0;
  virtual void SetModified() = 0;
  virtual bool IsPlaying() const = 0;
  // Audio thread, audio lock held: whether recorded input is kept now (playing,
  // recording, not paused), and the latency taken when the recording started.
  virtual bool TakesRecordInput() const { return false; }
  virtual double RecordLatency() const { return 0.0; }
  // The synth's rate-context value that audio play buffers follow.
  virtual int32_t RateContextValue() const { return 0; }
  // Raised when an audio pattern refers to an id the pool does not have.
  virtual void RaiseMissingAudio() = 0;
  // Edit guard, snap grid and position for step input.
  virtual bool BeginEdit() { return true; }
  virtual void EndEdit() {}
  virtual int32_t SnapTicks(int32_t ticks) { return ticks; }
  virtual int32_t SnapValue() const { return Tpqn() / 4; }
  virtual int32_t SnapLength(int32_t step) { return step; }
  virtual int32_t SongPosition() const { return 0; }
  virtual void SetSongPosition(int32_t tick) { (void)tick; }
  virtual int32_t DrawNoteLength() const { return Tpqn() / 4; }

  // ---- what the tracks ask of the song (a context without tracks answers none) ----
  virtual TSequencerTrackList* TrackList() { return nullptr; }
  // The rack synth tracks play into; null when the project has none.
  virtual TSynthRackLink* SynthRack() { return nullptr; }
  // While a song is read: tracks keep card numbers the rack does not have yet.
  virtual bool IsLoading() const { return false; }
  // Bank-select method (1-5) of tracks without their own: the song's, else the program's; 0 none.
  virtual int32_t DefaultBankSelectMethod() const { return 0; }
  // A take clip is made while the arrangement holds its repaint.
  virtual void HoldArrangementRepaint(bool hold) { (void)hold; }
  // The number of the next take ("Take n"); the counter moves on.
  virtual int32_t NextTakeNumber() { return 0; }
  // Playing a track's events: read on the clock's thread under the audio lock.
  virtual double VelocityFactor() const { return 1.0; }  // 1.0 = 100 %
  virtual bool SoloActive() const { return false; }
  virtual int32_t GlobalTransposeValue() const { return 0; }  // semitones
  virtual bool ExcludesDrumTracks() const { return false; }
  // Keeps the transpose (semitones) of the note being sent.
  virtual void SetEffectiveTranspose(int8_t semitones) { (void)semitones; }
  // Sends a SysEx bank to its port; waits until the device has taken it.
  virtual void SendSysXBank(int32_t bank) { (void)bank; }
};

// Step input settings (section "SEQ" of the global settings, read by the song object).
struct TStepInputSettings {
  bool Enabled = false;        // KEYRECORDENABLED
  bool UseDrawLength = false;  // KEYRECORDUSEDRAWLEN
  int32_t LengthPercent = 100; // KEYRECORDADJUSTLEN
  bool AutoStep = true;        // KEYRECORDAUTOSTEP
};
TStepInputSettings& StepInputSettings();
// The last step-input note for the clip editor; the key is -1000 when none is pending.
extern int32_t PendingStepKey;
extern int32_t PendingStepTime;

TSongContext* CurrentSongContext();
void SetCurrentSongContext(TSongContext* context);
// TPQN of the current song, 120 without one.
int32_t CurrentTpqn();
