#pragma once
// TVSTPlugin: one hosted VST 2 plug-in library. Loads it, answers its calls to
// the host, passes every call into it through one guarded dispatcher, batches
// MIDI for it and runs one block of its audio.
//
// Threads: loading, names, programs and parameters on the GUI thread;
// Process on the audio thread (under the audio lock); the host callback on
// whatever thread the plug-in calls from. Every call into the plug-in takes
// the program-wide VST mutex (re-entrant, timed); Process only tries it and
// the idle mutex, so a plug-in busy on another thread costs the audio thread
// one silent block, never a wait.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "plugin/SharedLibrary.h"
#include "plugin/VstAbi.h"

// The two program-wide plug-in mutexes, always taken after the audio lock and
// in this order.
std::recursive_timed_mutex& VstMutex();
std::recursive_timed_mutex& VstIdleMutex();

// Start-up of the hosting unit: remembers the program's floating-point
// environment, which every call into a plug-in restores before and after.
void InitVstHostUnit();

// Called by the wrapper whenever the plug-in automates a parameter, on the
// plug-in's thread (often the audio thread inside Process): must not allocate.
using TVstAutomateHandler = void (*)(void* data, int32_t index, float value);

class TVSTPlugin {
 public:
  static constexpr int kMaxParams = 3000;
  static constexpr int kMaxEvents = 2048;
  static constexpr int kMaxBlock = 32768;

  TVSTPlugin();
  ~TVSTPlugin();
  TVSTPlugin(const TVSTPlugin&) = delete;
  TVSTPlugin& operator=(const TVSTPlugin&) = delete;

  // Loads and starts the plug-in. False with LoadError() when the library does
  // not load, exports no entry, or answers no effect with the right magic.
  bool LoadPlugin(const std::string& fileName);
  const std::string& LoadError() const { return Error; }

  // Sample rate and block length (frames) the plug-in is told and processed
  // with; reallocates the buffers (GUI thread, not while Process may run).
  void SetFormat(double sampleRate, int blockLength);

  // Guarded call into the plug-in (5 s wait on the VST mutex); 0 when not
  // loaded or the mutex stays busy.
  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
  bool CanDo(const std::string& text);
  int32_t GetVstVersion() { return static_cast<int32_t>(Dispatch(vst::effGetVstVersion)); }

  bool GetParameter(int index, float& value);
  bool SetParameter(int index, float value);
  std::string GetParamName(int index);
  std::string GetParamLabel(int index);
  std::string GetParamDisplay(int index);

  int GetProgram();
  bool SetProgram(int index);
  bool GetProgramName(int index, std::string& name);
  bool SetProgramName(const std::string& name);
  std::vector<std::string> GetMidiKeyNames();
  void Restart();

  // Plug-in's own state: its chunk (empty when it keeps none) and restoring it.
  std::vector<uint8_t> GetChunk(bool isPreset);
  bool SetChunk(const uint8_t* data, size_t size, bool isPreset);

  // MIDI: appended to the pending batch, handed over at the next block.
  void SendMidi(uint8_t status, uint8_t data1, uint8_t data2);
  void FlushEvents();
  void ReleaseNotes(int channel);
  void AllSoundOff(int channel);

  // One block on the audio thread: the owner fills Inputs() before and reads
  // Outputs() after. Returns false for a skipped block (outputs zeroed).
  bool Process();
  float* const* Inputs() { return InputPtrs.data(); }
  float* const* Outputs() { return OutputPtrs.data(); }
  int NumInputs() const { return InputCount; }
  int NumOutputs() const { return OutputCount; }
  int BlockLength() const { return Block; }
  double SampleRate() const { return Rate; }

  // The plug-in asked to change its channel counts: the GUI thread applies it
  // here (buffers resized under the VST mutex); blocks are skipped until then.
  bool IoChangePending() const { return IoChanged.load(std::memory_order_acquire); }
  void ApplyIoChange();

  // The transport record the plug-in gets from audioMasterGetTime: the owner's
  // (laid out like vst::VstTimeInfo), or our own with a fixed tempo.
  void SetTimeInfoSource(vst::VstTimeInfo* source) { LinkedTimeInfo = source; }
  void SetAutomateHandler(TVstAutomateHandler handler, void* data) {
    AutomateData = data;
    OnParamAutomated.store(handler, std::memory_order_release);
  }

  // Editor hooks (GUI thread): the window that shows the editor resizes itself
  // when the plug-in asks; idle requests are collected for the GUI's timer.
  std::function<bool(int width, int height)> OnSizeWindow;
  bool EditorOpen = false;
  std::atomic<bool> IdleRequested{false};
  // Idle requests are throttled: at most one per 100 ms, and from the blocks
  // at most one per 200 ms. A program change stamps both times, so the editor
  // is not idled (and its program shown) while the plug-in switches.
  void StampProgramChange();
  std::atomic<int64_t> LastIdleRequestMs{0}, LastBlockIdleRequestMs{0};
  // The millisecond clock of those times (tests replace it).
  static int64_t (*NowMs)();

  // What the host callback answers for this wrapper; public for the callback.
  intptr_t HostCall(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  bool Loaded = false;
  bool HasEditor = false, IsSynth = false, CanReplace = false, ProgramChunks = false, ReceivesMidi = false;
  int NumParams = 0;
  int32_t Version = 0, VstVersion = 0;
  std::string PluginName = "UnKnown", VendorName, FileName;
  vst::AEffect* Effect = nullptr;
  // Skipped blocks so far (busy plug-in or pending channel change).
  std::atomic<uint32_t> SkippedBlocks{0};

 private:
  void AllocateBuffers();
  void ZeroOutputs();
  void RequestIdle(int64_t now);
  std::string TextCall(int32_t opcode, int index);
  void AppendEvent(uint8_t status, uint8_t data1, uint8_t data2);

  TDynamicLibrary Library;
  std::string Error;
  double Rate = 44100.0;
  int Block = 44;
  int InputCount = 0, OutputCount = 0;
  std::vector<std::vector<float>> InputBuffers, OutputBuffers;
  std::vector<float*> InputPtrs, OutputPtrs;
  std::vector<vst::VstMidiEvent> EventRecords;
  std::vector<uint8_t> EventBlock;  // vst::VstEvents with kMaxEvents pointers
  int PendingEvents = 0;
  int16_t HeldNotes[16][128] = {};
  vst::VstTimeInfo OwnTimeInfo{};
  vst::VstTimeInfo* LinkedTimeInfo = nullptr;
  vst::VstSpeakerArrangement Speakers{};
  std::atomic<TVstAutomateHandler> OnParamAutomated{nullptr};
  void* AutomateData = nullptr;
  std::atomic<bool> IoChanged{false};
  double SamplePos = 0.0;
};
