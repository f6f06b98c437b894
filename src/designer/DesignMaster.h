#pragma once
// Owns one design: its processor list, voice sets, host values, the tables
// that route MIDI to the modules listening, the update counter that holds
// processing, the compile and the file life. Edits and compiles run on the
// GUI thread between BeginUpdate and EndUpdate; ProcessBlock, notes,
// controllers and host values run on the audio thread under the audio lock
// and allocate nothing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designer/ProcessorList.h"
#include "engine/AudioLock.h"

class TDesignHost;
class TOutputChannelSum;

class TSPMaster : public TDSPBaseControl {
 public:
  using TClock = std::chrono::steady_clock::time_point (*)();
  using THook = void (TSPMaster::*)();

  TSPMaster(TDesignHost* host = nullptr, TClock clock = nullptr);
  ~TSPMaster() override;

  // ---- updates and compile ----
  void BeginUpdate();
  void EndUpdate();  // unlocks only what a BeginUpdate took
  bool Held() const { return Held_; }
  int UpdateCount() const { return UpdateCount_; }
  void BeginEdit();
  void EndEdit();
  void LockCompile() { ++CompileLock_; }
  void UnlockCompile() { if (CompileLock_ > 0) --CompileLock_; }
  bool IsCompileLocked() const { return CompileLock_ > 0; }
  void Compile();
  void Recompile();
  void CompileIfPending();
  void StructureChanged();
  int32_t CompileCount() const { return CompileCount_; }
  int32_t PendingCompiles() const { return PendingCompiles_; }

  // ---- block run (audio thread; the host holds the audio lock) ----
  // Nothing while Held; else every output's call list, the voices' ages and
  // the idle and meter hooks. True when the block carries sound.
  bool ProcessBlock(int32_t samples);
  void IdleUpdate();
  void MeterUpdate();

  // ---- MIDI and host values (audio thread) ----
  void NoteOn(int16_t note, int16_t velocity, uint8_t channel);
  void NoteOff(int16_t note, int16_t velocity);
  void AllNotesOff(bool finish);
  void AdvanceVoices(int32_t samples);
  // A voice is gated, or released less than releaseSamples ago and not yet
  // found finished: the design may still be rising or fading below the
  // silence threshold. Audio thread.
  bool AnyVoiceHeld(int32_t releaseSamples) const;
  void ControllerChanged(int32_t number, int32_t value);
  void RpnChanged(int32_t number, int32_t value);
  void NrpnChanged(int32_t number, int32_t value);
  int8_t ControllerValue(int32_t number) const { return number >= 0 && number < 128 ? Controllers_[number] : 0; }
  // -1 when the number is outside 0..16383 or the design has no such module.
  int32_t RpnValue(int32_t number) const;
  int32_t NrpnValue(int32_t number) const;
  void SetPitchBend(double x);
  void SetTempo(double x);
  void SetTempoPercent(double x);
  void SetTickLength(double x);
  void SetBeatsPerMeasure(double x);
  void SetBeatValue(double x);
  void SetPlayState(double x) { PlayState = x; }
  void SetSpareHostValue(double x);

  // "Auto-caption": a submenu of common captions; onPick gets the chosen one.
  static void BuildAutoCaptionMenu(TMenuModel& menu, const std::function<void(const std::string&)>& onPick);

  // ---- design life (GUI thread) ----
  void NewDesign();
  void Reinitialize();
  // Reads the file into a new list outside the audio lock and swaps it in
  // under it. False with a message in *error when the file cannot be read; the
  // previous design stays then.
  bool OpenDesign(const std::string& fileName, std::string* error = nullptr);
  // Takes a design read elsewhere; the name and version are the design's.
  void AdoptDesign(std::unique_ptr<TSPList> list, const std::string& fileName, const std::string& version);
  // A design stream (no file head) read from s, built aside and swapped in;
  // throws EStreamError and keeps the previous design when it does not read.
  // `followed`: more data comes after the design in s (a card's chunk), so a
  // skin record that cannot be delimited is refused.
  void ReadDesignStream(TStream& s, const std::string& fileName, bool followed = false);
  void WriteDesignStream(TStream& s);
  // Writes the design (.scd) or its first processor as a module (.sci) through
  // the safe file write, after processing resumed. False with *error on failure.
  bool SaveDesign(const std::string& fileName, bool asModule = false, std::string* error = nullptr);
  bool Save(std::string* error = nullptr);
  bool QuerySave();
  bool IsModified() const { return Modified || Untitled; }
  void SetRateContext(TDSPRateContext* given) override;
  // A processor is about to be freed: no list of the master keeps it.
  void ForgetProcessor(TSPBase* p);
  // Swaps in a list built elsewhere (the reader's); under BeginUpdate.
  void ReplaceList(std::unique_ptr<TSPList> list);

  TSPList* List() const { return List_.get(); }
  const std::vector<TSPVoices*>& VoiceSets() const { return VoiceSets_; }

  TDesignHost* Host = nullptr;
  TClock Clock = nullptr;
  // GUI thread: raised after opening a design of version "2.02" or older (the
  // design card turns its old panel presets into programs).
  std::function<void(TSPMaster&)> OnDesignLoaded;
  // GUI thread: the master panel's "Set Panel Presets To Plugin Programs" and
  // "Set Current Plugin Programs As Default", answered by the card hosting the design.
  std::function<void(TSPMaster&)> OnPresetsToPrograms;
  std::function<void(TSPMaster&)> OnProgramsAsDefault;
  // GUI thread: the design's list is about to go (replaced, or the master is
  // being destroyed); windows showing it let go of it first.
  std::function<void(bool destroying)> OnListReplacing;
  std::string LoadedVersion;  // the version text of the design last opened
  bool Modified = false;
  bool Untitled = true;
  std::string FileName;
  bool MetersDirty = true;
  bool FuseCallLists = true;  // off only to compare fused and unfused lists
  double PitchBend = 0.0, TickLength = 5.0, Tempo = 100.0, TempoPercent = 100.0, BeatsPerMeasure = 4.0,
         BeatValue = 4.0, SpareHostValue = 0.0, PlayState = 0.0;
  uint8_t UndenormalizationMethod = 0;
  uint8_t FeedbackMethod = 1;
  int32_t IdleRuns = 0;   // idle checks run (tests)
  int32_t MeterPosts = 0; // meter refreshes posted (tests)

  // The module lists a compile collects by type code.
  std::vector<TSPBase*> Gates, NotePitches, NoteVelocities, TempoModules, BeatsPerMeasureModules,
      BeatValueModules, TickLengthModules, SpareHostModules, ControllerModules, OneSampleDelays, RpnModules,
      NrpnModules, PitchBendModules, IdleModules, Meters;
  std::vector<TOutputChannelSum*> Outputs;
  // The meters bound at the last compile; updated after every block.
  std::vector<class TSPVUMeter*> BoundMeters;

 private:
  void CollectModules();
  void CollectHooks();
  void NotifyListeners(const std::vector<TSPBase*>& list);
  void RefreshMeters(const TPostBackRecord* record);
  void NoHook() {}
  std::chrono::steady_clock::time_point Now() const;

  std::unique_ptr<TSPList> List_;
  std::vector<TSPVoices*> VoiceSets_;
  int32_t CompileLock_ = 0;
  int32_t EditDepth_ = 0;
  int32_t PendingCompiles_ = 0;
  int32_t CompileCount_ = 0;
  int16_t UpdateCount_ = 0;
  bool Held_ = false;
  bool Destroying_ = false;
  bool ControllerListened_[128] = {};
  int8_t Controllers_[128] = {};
  std::unique_ptr<bool[]> RpnListened_, NrpnListened_;
  std::unique_ptr<int16_t[]> RpnValues_, NrpnValues_;
  std::chrono::steady_clock::time_point LastIdle_{}, LastMeter_{};
  THook IdleHook_ = &TSPMaster::NoHook;
  THook MeterHook_ = &TSPMaster::NoHook;
};
