#pragma once
// TSequencerTrack: one track of the song, a leaf of the track tree. A MIDI
// track plays into a MIDI output port, a synth track into a card of the
// project's rack. Stored as "TrkS" after the track object's "TrkO".

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "song/RackLinks.h"
#include "song/EventList.h"
#include "song/TrackClipList.h"
#include "song/TrackObject.h"

class TTrackClip;
class TWaveTakeWriter;
struct TAudioInputBlock;

enum TTrackType : uint8_t { ttMidi = 0, ttSynth = 1, ttMixer = 2 };

// An audio input source (id, name, kind: 1 driver input, 2 synth tap).
struct TTrackInputSource {
  int32_t SourceId = 0;
  std::string Name;
  uint8_t Kind = 0;
};

class TSequencerTrack : public TSequencerTrackBase {
 public:
  explicit TSequencerTrack(TCustomSequencerList* ownerList = nullptr);
  ~TSequencerTrack() override;

  uint8_t Edited = 0;
  int32_t OfflineTrackId = -1;
  int16_t InputRegistration = -1000;
  int16_t TrackAmp = 1000;
  double RecordedMs = 0.0;
  uint8_t BankSelectMethod = 0;
  uint8_t InPortType = 0;
  int32_t RecordStart = -1;
  TTrackClipList ClipList{true};
  // The clips now playing (not owned) and the index of the first clip not yet taken in.
  TSongPointerList PlayClips;
  void* OfflineTrack = nullptr;
  TTrackInputSource InputSource;
  TTrackClip* CurrentRecordClip = nullptr;
  std::array<TTrackClip*, 3> PreparedRecordClips{};
  TTrackType TrackType = ttSynth;
  TTrackEventList Events;
  TSynthCardLink* OutputCard = nullptr;
  float TrackGain = 1.0f;
  int32_t NextClipIndex = 0;
  // Dispatch cache: nothing of this track is due while the position stays at or
  // below this value; anything that moves clips or cursors resets it.
  double NextDue = -1e300;
  // The note-ons of the soonest time a playing clip's next event has (a
  // chord's notes share it), and that time: the rack is told ahead of a chord.
  int32_t NextNoteOns = 0;
  double NextNoteOnAt = 1e300;
  int32_t TimeAdd = 0;
  int32_t InPort = 0;
  int16_t Port = 1;
  int16_t Bank = -1;
  int16_t Patch = -1;
  int16_t TrackVolume = 100;
  // The song's last volume controller value on the track in this play (-1: none
  // yet); the fader scales it. Written by the playing thread, read by the GUI.
  std::atomic<int16_t> SongVolume{-1};
  int16_t Pan = 64;
  int16_t Transpose = 0;
  int16_t TrackIdValue = 1;
  int16_t VelAdd = 0;
  int16_t InChannel = 0;
  int16_t MIDIChannel = 0;
  int16_t InputSourceIndex = 0;
  uint8_t DrumTrack = 0;
  uint8_t EffectiveBankSelect = 1;

  // ---- TSequencerTrackBase ----------------------------------------------------------
  TTrackClipList& Clips() override { return ClipList; }
  int16_t MidiChannel() const override { return MIDIChannel; }
  int32_t TrackId() const override { return TrackIdValue; }
  void SetTrackId(int32_t id) override { TrackIdValue = static_cast<int16_t>(id); }
  void RemovePlayClip(TTrackClip* clip) override;

  // ---- setters ---------------------------------------------------------------------
  void SetMIDIChannel(int16_t v);
  void SetPort(int16_t v);
  void SetInChannel(int16_t v);
  void SetInPort(int32_t v);
  void SetBankSelectMethod(uint8_t v);
  void SetInPortType(uint8_t v);
  void SetBank(int16_t v);
  void SetPatch(int16_t v);
  void SetPan(int16_t v);
  void SetTrackVolume(int16_t v);
  void SetTrackAmp(int16_t v);
  void SetTimeAdd(int32_t v);
  void SetTranspose(int16_t v);
  void SetVelAdd(int16_t v);
  void SetDrumTrack(uint8_t v);
  void SetTrackType(TTrackType v);
  void SetInputSource(int16_t index) { InputSourceIndex = index; }
  // Looks the id up in the song's frozen-track store: OfflineTrack becomes
  // that track, or none and the id -1 when the store has no such track.
  void SetOfflineTrackId(int32_t id);
  void ClampMidiOutput();

  // ---- output and input choice lists (track settings and the arrangement) ----
  // The 17 MIDI input lines (ports 0..16).
  void ListInputs(std::vector<std::string>& list) const;
  // The 16 MIDI output lines (ports 1..16), then a line per card of the rack,
  // each starting with the card id.
  void ListOutputs(std::vector<std::string>& list) const;
  void SetInputIndex(int32_t index);
  void SetOutputIndex(int32_t index);
  int32_t GetOutputIndex() const;

  // ---- queries ---------------------------------------------------------------------
  bool IsAudioTrack() const;
  bool IsAudioChannelTrack() const;
  bool IsAudioRecordTrack() const { return Record && IsAudioTrack() && !Mute; }
  bool CanMidiIn() const { return !Mute && Record && !IsAudioTrack(); }
  int32_t GetInPort();
  std::string GetName() const override;
  TTrackClip* GetClipById(int32_t id) override;
  bool IsClipIdFree(int32_t id) override;

  // ---- derived state ---------------------------------------------------------------
  void Update() override;
  void RefreshOutput();
  void ValidateOutput();
  void ResolveBankSelect();
  // Every event of the track's own list takes the track's channel.
  void ApplyTrackChannel();

  // ---- copy, tree and clips --------------------------------------------------------
  virtual void AssignTrack(const TSequencerTrack& source, bool copyEvents, bool copyInfo);
  void InsertHere(TTrackObject* node) override;
  TTrackClip* AddClip();
  TTrackClip* AddTakeClip(int64_t start, int32_t audioFileId);
  void RemoveClip(TTrackClip* clip);
  void Clear() override;
  void SelectAllClips(bool flag) override;
  void SelectClips(int32_t from, int32_t to, int mode, bool flag) override;
  void FreeCaches() override;
  void ShowPlugin() override;
  int32_t SongIndex() const;

  // ---- streaming -------------------------------------------------------------------
  int64_t SaveToStream(TStream& s) override;
  int64_t LoadFromStream(TStream& s) override;

  // ---- sending ---------------------------------------------------------------------
  void SendMidi(int status, int data1, int data2);
  void NoteOn(int note, int velocity, int extra);
  void NoteOff(int note);
  void SendProgram();
  void AllNotesOff();

  // ---- playback and takes ------------------------------------------------------------
  void RebuildClips() override;
  // GUI thread, without the audio lock, once an edit made while playing is
  // done and before the hold that ends it: the playing clips, the next clip
  // and each playing clip's cursor at the song position, and the output,
  // worked out ahead. That hold's RebuildClips and RefreshOutput then only
  // swap them in, when what they were made from is unchanged (else they work
  // them out anew under the lock, as without this).
  void PreparePlayState();
  // Audio lock held: the hold's start and end. Only in between is what was
  // prepared taken, and only then does another thread ever look at it.
  void ArmPreparedPlayState(bool armed);
  // GUI thread, after that hold: what was prepared and the lists it replaced go.
  void DropPreparedPlayState();
  // What RebuildClips and RefreshOutput did: swapped in what was prepared, or worked it out under the lock.
  uint64_t PlayClipsSwappedIn = 0, PlayClipsRebuiltInLock = 0, OutputsSwappedIn = 0;
  void ChaseNotes();
  TTrackClip* NewTakeClip();
  void PrepareRecordClips();
  void FreeRecordClips();
  TTrackClip* RecordClip();
  void EndRecording(bool stop);

  // ---- audio recording (SequencerTrackRecording.cpp) ----------------------------------
  // The take being written; made before recording starts so that the audio thread only copies.
  std::unique_ptr<TWaveTakeWriter> Recorder;
  // GUI thread: prepares the take of an armed audio-channel track.
  void BeginAudioRecording(bool start);
  // Audio thread, under the audio lock: the first block fixes RecordStart; written when write is set.
  void WriteAudioInput(const TAudioInputBlock& block, bool write);
  // GUI thread: the take becomes a file in the recording folder, a pool entry and a take clip.
  void FinishAudioTake();
  // A synth output (input source of kind 2) the take listens to: the rack calls
  // TapInputReceived inside its render, under the audio lock, with interleaved
  // stereo floats at the rack's rate. GUI thread: EndTapListening removes the listener.
  void TapInputReceived(const float* data, int32_t valueCount);
  void EndTapListening();
  int32_t TapId = 0;
  int32_t TapRate = 0;
  bool TapSkipsLatency = false;

 private:
  void ReadTrackSettings(TStream& s);
  void Store16(int16_t& field, int16_t v, bool output);
  struct TResolvedOutput {
    TSynthCardLink* Card = nullptr;
    int16_t Port = 0;
    uint8_t BankSelect = 1;
  };
  // What RefreshOutput stores, from the track's type, port and bank select and the rack.
  TResolvedOutput ResolveOutput() const;
  struct TPreparedPlayState;
  bool SwapInPreparedClips(int64_t at);
  std::unique_ptr<TPreparedPlayState> Prepared_;
  bool PreparedArmed_ = false;
};

// The song's frozen-track store as the tracks see it. The holder of the store
// (the project file while it reads the song) installs it; none: no track is frozen.
class TFrozenTrackLookup {
 public:
  virtual ~TFrozenTrackLookup() = default;
  // The frozen track with that id, null when there is none.
  virtual void* FindFrozenTrack(int32_t id) = 0;
};
TFrozenTrackLookup* FrozenTrackLookup();
// Returns the lookup installed before.
TFrozenTrackLookup* SetFrozenTrackLookup(TFrozenTrackLookup* lookup);

// Installs the factory that makes sequencer tracks when folders load their children.
void RegisterSequencerTrackFactory();
