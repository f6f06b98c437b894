#pragma once
// Names of what a sequencer track plays (banks, programs, notes, controllers,
// RPNs, NRPNs) and the texts of its events. The track supplies its state
// through TNameTableTrack; the names come from the instrument definitions and
// the port map (MIDI tracks) or from the track's card (synth tracks).

#include <cstdint>
#include <string>

#include "song/EventRecord.h"
#include "song/TrackInfo1.h"

class TInstrFile;
class TPortMapFile;

enum class TTrackKind { ttMidi, ttSynth, ttMixer };

// The card a synth track plays through, as far as names go.
class TTrackOutputCard {
 public:
  virtual ~TTrackOutputCard() = default;
  virtual std::string BankName(int32_t bank) = 0;                                 // host message 2066
  virtual std::string ProgramName(int32_t bank, int32_t program, int32_t channel) = 0;  // 2067
  virtual void FillBankNames(TNameList& list) = 0;                                 // 2068
  virtual void FillProgramNames(TNameList& list, int32_t channel) = 0;             // 2069
  // The controller map's names of a kind (176 controllers, 20 RPN, 21 NRPN), appended.
  virtual void AppendControllerNames(int kind, TNameList& list) = 0;
  virtual void FillNoteNames(TNameList& list) { list.clear(); }
  // Value text of a controller (kind 0) or RPN (kind 1).
  virtual std::string ValueText(int kind, int32_t number, int32_t value) = 0;
};

// The engine and synth names the tables show.
class TNameTableEngine {
 public:
  virtual ~TNameTableEngine() = default;
  virtual std::string OutputPortName(int32_t port) = 0;
  virtual void RefreshRecordSources() {}
  // 1-based; empty when there is no such source.
  virtual std::string RecordSourceName(int32_t index) = 0;
  virtual std::string SynthCardLine(int32_t cardId) = 0;
};

// What the name tables read of a track.
class TNameTableTrack {
 public:
  virtual ~TNameTableTrack() = default;
  virtual TTrackKind Kind() const = 0;
  virtual int32_t Port() const = 0;
  virtual void SetPort(int32_t port) = 0;
  virtual int16_t MidiChannel() const = 0;  // 0-based
  virtual int32_t Bank() const = 0;
  virtual int32_t Patch() const = 0;
  virtual TTrackOutputCard* OutputCard() = 0;
  virtual bool IsAudioChannelTrack() const = 0;
  virtual int32_t InputSourceIndex() const = 0;
  virtual TTrackInfoData& TrackInfo() = 0;
  // The track's text for a bank number 0..16383.
  virtual std::string BankNumberText(int32_t bank) = 0;
};

struct TSongNameServices {
  TInstrFile* Instruments = nullptr;
  TPortMapFile* PortMap = nullptr;
  TNameTableEngine* Engine = nullptr;
};
void SetSongNameServices(const TSongNameServices& services);
const TSongNameServices& SongNameServices();

struct TEventTexts {
  std::string Column1, Column2, Column3, Kind;
};

class TTrackNameTables {
 public:
  explicit TTrackNameTables(TNameTableTrack& track) : T_(track) {}

  std::string GetInstrumentName();
  std::string GetOutputName();
  std::string GetInputSourceName();
  std::string GetBankName(int32_t bank);
  std::string GetCurrentBankName();
  std::string GetPatchName(int32_t bank, int32_t program);
  void FillBankList(TNameList& list);
  void FillPatchList(TNameList& list);
  std::string GetNoteName(int32_t note);
  int DataNameCount(int kind);
  void FillDataNameList(int kind, TNameList& list);
  void UpdateNameTables();
  void SetNoteNames();
  void SetPatchNames();
  void SetControllerNames();
  void SetRPNNames();
  void SetNRPNNames();
  void FillBankNames();
  void GetEventTexts(TEventRecord& event, int32_t timeOffset, TEventTexts& out);

 private:
  TNameTableTrack& T_;
};

// "C 5" for key 60: the name and the octave (note div 12).
std::string SongNoteName(int32_t note);
