/*
 * Loads a VST 2 library, starts its effect and carries calls both ways between program and
 * plug-in. LoadPlugin stores the wrapper in the effect's user field, which is how VstHostCallback
 * finds its way back to HostCall. Opcodes go out through Dispatch, which holds the VST mutex,
 * resets the floating-point state and turns exceptions into 0. MIDI collects in a fixed batch that
 * Process hands over just before it renders a block. Changes the plug-in asks for from any thread,
 * such as idling or new channel counts, become atomic flags that other code acts on later.
 */
#include "plugin/VstPlugin.h"

#include <signal.h>
#include <unistd.h>

#include <cfenv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/RealTime.h"
#include "base/RealTimeLockWait.h"

using namespace vst;
using namespace std::chrono_literals;

namespace {

std::fenv_t gProgramEnv;
std::once_flag gEnvOnce;

// The first caller's floating-point state becomes the reference for the whole program, so this has
// to run before any plug-in code does. Later calls change nothing.
void CaptureProgramEnv() {
  std::call_once(gEnvOnce, [] { fegetenv(&gProgramEnv); });
}

// Plug-ins may change rounding or exception masks; put the program's back on
// both sides of every call.
struct TFpuScope {
  // Needs gProgramEnv to be filled already; the TVSTPlugin constructor sees to that even if
  // InitVstHostUnit was not called.
  TFpuScope() { fesetenv(&gProgramEnv); }
  ~TFpuScope() { fesetenv(&gProgramEnv); }
};

const char kHostName[] = "Zarvo";

// A library's load runs its own code, which may never return: a stop request
// (SIGINT, SIGTERM) meanwhile ends the program at once instead of waiting to
// be noticed. Nothing of the user's is open for writing during a load.
std::mutex gLoadStopLock;
// Counts loads in progress, since several threads may load at once: the first one in saves the old
// signal handlers and the last one out restores them. Guarded by gLoadStopLock, as is
// gStopBeforeLoad.
int gLoadsUnderway = 0;
struct sigaction gStopBeforeLoad[2];
constexpr int kStopSignals[2] = {SIGINT, SIGTERM};

// Runs as a signal handler, so it keeps to write and _exit, which are async-signal-safe. _exit
// skips destructors and atexit routines, which could hang on the library that is still loading.
// The exit code follows the shell's custom: SIGINT is 2 and gives 130.
extern "C" void EndOnStopDuringLoad(int signal) {
  static const char kText[] = "zarvo: stopped while a plug-in library was loading\n";
  ssize_t said = write(STDERR_FILENO, kText, sizeof kText - 1);
  (void)said;
  _exit(128 + signal);
}

class TLoadStopScope {
 public:
  TLoadStopScope() {
    std::lock_guard<std::mutex> lock(gLoadStopLock);
    if (gLoadsUnderway++ > 0) return;
    for (int i = 0; i < 2; ++i) {
      // Passing no new action only reads the current one. It is saved even for an ignored signal,
      // because the destructor puts both back without asking which were replaced.
      sigaction(kStopSignals[i], nullptr, &gStopBeforeLoad[i]);
      // A signal the program was started to ignore stays ignored.
      if (gStopBeforeLoad[i].sa_handler == SIG_IGN) continue;
      struct sigaction end {};
      end.sa_handler = EndOnStopDuringLoad;
      sigemptyset(&end.sa_mask);
      sigaction(kStopSignals[i], &end, nullptr);
    }
  }
  ~TLoadStopScope() {
    std::lock_guard<std::mutex> lock(gLoadStopLock);
    if (--gLoadsUnderway > 0) return;
    for (int i = 0; i < 2; ++i) sigaction(kStopSignals[i], &gStopBeforeLoad[i], nullptr);
  }
  TLoadStopScope(const TLoadStopScope&) = delete;
  TLoadStopScope& operator=(const TLoadStopScope&) = delete;
};

// Cuts blanks and line ends from both ends; text of nothing else gives an empty string. " Pad \n"
// has b = 1 and e = 3, so three characters are kept. The text must be terminated and not null.
std::string Trimmed(const char* text) {
  std::string s(text);
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // True only when both strings ended together: "sizewin" against "sizewindow" stops at the
  // terminator and 'd', which differ.
  return *a == *b;
}

// The plug-in's single way into the host, on whatever thread it calls from. The wrapper answers
// first; a 0 from it counts as no answer and falls through to the general replies below.
intptr_t VstHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  TFpuScope fpu;
  // The user field is still null while the library's entry point runs, so questions asked that
  // early get the general replies only.
  auto* wrapper = effect ? static_cast<TVSTPlugin*>(effect->user) : nullptr;
  if (wrapper) {
    intptr_t r = wrapper->HostCall(opcode, index, value, ptr, opt);
    if (r != 0) return r;
  }
  switch (opcode) {
    case audioMasterVersion: return 2;
    case audioMasterCurrentId: return FourCC('A', 'A', 'S', 'H');
    case audioMasterGetParameterQuantization: return 100000000;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
      if (!ptr) return 0;
      // snprintf writes at most kVstMaxVendorStrLen bytes including the terminator, which keeps
      // the name inside the plug-in's buffer.
      std::snprintf(static_cast<char*>(ptr), kVstMaxVendorStrLen, "%s", kHostName);
      return 1;
    case audioMasterGetVendorVersion: return 5000;
    case audioMasterGetLanguage: return 1;
    default: return 0;
  }
}

}  // namespace

// Re-entrant because methods such as SetProgram hold it across several Dispatch calls, which each
// lock it again, and timed so that a hung plug-in cannot block the caller for good.
std::recursive_timed_mutex& VstMutex() {
  static std::recursive_timed_mutex m;
  return m;
}
std::recursive_timed_mutex& VstIdleMutex() {
  static std::recursive_timed_mutex m;
  return m;
}

void InitVstHostUnit() {
  CaptureProgramEnv();
  // Touching both mutexes here constructs these function-local statics at start-up rather than on
  // first use in the audio thread.
  VstMutex();
  VstIdleMutex();
}

namespace {
int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

int64_t (*TVSTPlugin::NowMs)() = SteadyMs;

// Makes both throttles count from now. Stamped at 5000, RequestIdle refuses until 5100 and Process
// does not ask before 5201.
void TVSTPlugin::StampProgramChange() {
  const int64_t now = NowMs();
  LastIdleRequestMs.store(now, std::memory_order_relaxed);
  LastBlockIdleRequestMs.store(now, std::memory_order_relaxed);
}

void TVSTPlugin::RequestIdle(int64_t now) {
  // A request that comes too early is dropped, not postponed: with the last one at 1000, 1099 is
  // refused and 1100 goes through.
  if (now - LastIdleRequestMs.load(std::memory_order_relaxed) < 100) return;
  LastIdleRequestMs.store(now, std::memory_order_relaxed);
  IdleRequested.store(true, std::memory_order_relaxed);
}

// Builds the whole event batch up front, so that queuing MIDI later allocates nothing.
TVSTPlugin::TVSTPlugin() {
  CaptureProgramEnv();
  LastBlockIdleRequestMs.store(NowMs(), std::memory_order_relaxed);
  EventRecords.resize(kMaxEvents);
  for (auto& e : EventRecords) {
    // Zeroing also sets each event's frame offset to 0, and nothing changes it later: queued
    // events take effect at the start of their block.
    std::memset(&e, 0, sizeof e);
    e.type = kVstMidiType;
    e.byteSize = 24;
  }
  EventBlock.assign(offsetof(VstEvents, events) + kMaxEvents * sizeof(VstEvent*), 0);
  auto* events = reinterpret_cast<VstEvents*>(EventBlock.data());
  // The interface declares two slots and means as many as the block holds.
  VstEvent** slots = events->events;
  // The slots keep the addresses of the records, so EventRecords must not be resized after this.
  for (int i = 0; i < kMaxEvents; ++i) slots[i] = reinterpret_cast<VstEvent*>(&EventRecords[i]);
  Speakers.type = kSpeakerArrStereo;
  Speakers.numChannels = 2;
  Speakers.speakers[0].type = kSpeakerL;
  Speakers.speakers[1].type = kSpeakerR;
  AllocateBuffers();
}

// Tears down in the reverse order of loading. Clearing Loaded first turns away the methods that
// test it, while Dispatch goes on working because it tests only Effect.
TVSTPlugin::~TVSTPlugin() {
  Loaded = false;
  if (Effect) {
    // The plug-in may call the host while it is being suspended and closed; this makes sure those
    // calls still find the wrapper.
    Effect->user = this;
    Dispatch(effMainsChanged, 0, 0);
    Dispatch(effClose);
    // effClose lets the plug-in free its effect, so the pointer is dead from here on. The library
    // is closed after that because the effect's code lives in it.
    Effect = nullptr;
  }
  Library.Close();
}

// Loaded is set only at the very end, so any early return leaves the wrapper refusing work. The
// dispatches in between work regardless, since Dispatch asks only for Effect.
bool TVSTPlugin::LoadPlugin(const std::string& fileName) {
  const TLoadStopScope stopEndsLoad;
  Loaded = false;
  Error.clear();
  std::string name = Trimmed(fileName.c_str());
  if (name.empty()) {
    Error = "no plug-in file named";
    return false;
  }
  if (!Library.Load(name)) {
    Error = Library.Error();
    return false;
  }
  auto entry = reinterpret_cast<PluginEntryProc>(VstEntryPoint(Library));
  if (!entry) {
    Error = "the library exports no VST 2 entry point";
    Library.Close();
    return false;
  }
  AEffect* effect = nullptr;
  {
    TFpuScope fpu;
    // The entry point is foreign code called without Dispatch, so it needs its own floating-point
    // scope and its own catch.
    try {
      effect = entry(VstHostCallback);
    } catch (...) {
      effect = nullptr;
    }
  }
  if (!effect || effect->magic != kEffectMagic) {
    Error = effect ? "the library's effect has a bad magic number" : "the library's entry point gives no effect";
    Library.Close();
    return false;
  }
  Effect = effect;
  // Bounds the plug-in's own claim: -1 becomes 0 and 5000 becomes 3000. The parameter methods
  // check their index against this number.
  NumParams = std::min(std::max(effect->numParams, 0), kMaxParams);
  // Set before effOpen, because plug-ins commonly query the host while opening and HostCall should
  // answer them.
  effect->user = this;

  // A freshly opened plug-in is suspended already; frameworks assert when
  // told to suspend twice.
  Dispatch(effOpen);
  // Comes after effOpen so that channel counts the plug-in settles while opening are the ones the
  // buffers get.
  AllocateBuffers();
  Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(Rate));
  // Announces the largest block allowed, not the current one. SetFormat clamps to the same limit,
  // so it can change the length without telling the plug-in.
  Dispatch(effSetBlockSize, 0, kMaxBlock);
  Dispatch(effSetProgram, 0, 0);
  // Resumes the plug-in last, once rate, block size and program are set.
  Dispatch(effMainsChanged, 0, 1);

  std::string stem = std::filesystem::path(name).stem().string();
  char text[256] = {};
  // Names are tried in turn: product string, effect name, file name without extension, then a
  // fixed word. PluginName therefore never ends up empty after a load.
  PluginName = Dispatch(effGetProductString, 0, 0, text) ? Trimmed(text) : std::string();
  if (PluginName.empty()) {
    std::memset(text, 0, sizeof text);
    // Frameworks answer the product string with their label; the effect name
    // is what users know the plug-in by.
    if (Dispatch(effGetEffectName, 0, 0, text)) PluginName = Trimmed(text);
  }
  if (PluginName.empty()) PluginName = Trimmed(stem.c_str());
  if (PluginName.empty()) PluginName = "VSTPlugin";
  std::memset(text, 0, sizeof text);
  VendorName = Dispatch(effGetVendorString, 0, 0, text) ? Trimmed(text) : std::string();
  if (VendorName.empty()) VendorName = "Unknown Vendor";

  Version = effect->version;
  const int32_t f = effect->flags;
  HasEditor = f & effFlagsHasEditor;
  IsSynth = f & effFlagsIsSynth;
  // The flag alone is not enough: Process calls this pointer without testing it again.
  CanReplace = (f & effFlagsCanReplacing) && effect->processReplacing;
  ProgramChunks = f & effFlagsProgramChunks;
  // Instruments get notes even when they do not say so.
  ReceivesMidi = IsSynth || CanDo("receiveVstMidiEvent") || CanDo("receiveVstEvents");
  FileName = name;
  Loaded = true;
  return true;
}

// A rate of zero or less keeps the old one, and a block length of 0 becomes 1. The rate is changed
// between suspend and resume, with the mutex held throughout so that no other Dispatch gets in
// between.
void TVSTPlugin::SetFormat(double sampleRate, int blockLength) {
  if (sampleRate > 0) Rate = sampleRate;
  Block = std::clamp(blockLength, 1, kMaxBlock);
  CheckRealTimeLockWait("plug-in lock");
  std::lock_guard lock(VstMutex());
  AllocateBuffers();
  if (Effect) {
    Dispatch(effMainsChanged, 0, 0);
    Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(Rate));
    Dispatch(effMainsChanged, 0, 1);
  }
}

void TVSTPlugin::AllocateBuffers() {
  // At least two channels each way, so a stereo owner can fill and read both sides even when the
  // plug-in is mono or has no inputs.
  InputCount = std::max(Effect ? Effect->numInputs : 2, 2);
  OutputCount = std::max(Effect ? Effect->numOutputs : 2, 2);
  // A little slack past the block for plug-ins that overrun by a frame.
  const size_t frames = static_cast<size_t>(Block) + 4;
  InputBuffers.assign(InputCount, std::vector<float>(frames, 0.0f));
  OutputBuffers.assign(OutputCount, std::vector<float>(frames, 0.0f));
  InputPtrs.resize(InputCount);
  OutputPtrs.resize(OutputCount);
  // Assigning the buffers may move their storage, so the pointers are taken afresh each time;
  // pointers read through Inputs() or Outputs() before this call are stale.
  for (int i = 0; i < InputCount; ++i) InputPtrs[i] = InputBuffers[i].data();
  for (int i = 0; i < OutputCount; ++i) OutputPtrs[i] = OutputBuffers[i].data();
}

void TVSTPlugin::ApplyIoChange() {
  if (!IoChanged.load(std::memory_order_acquire)) return;
  std::unique_lock lock(VstMutex(), std::defer_lock);
  CheckRealTimeLockWait("plug-in lock");
  // On a timeout the flag stays set, so blocks go on being skipped and a later call tries again.
  if (!lock.try_lock_for(5000ms)) return;
  AllocateBuffers();
  // Cleared only after the resize; the release pairs with the acquire in Process, which then sees
  // the new buffers.
  IoChanged.store(false, std::memory_order_release);
}

// An answer of 0 is ambiguous: the plug-in's own reply, no effect, a mutex busy for 5 seconds, or
// an exception. Callers that hold the mutex already get straight through.
intptr_t TVSTPlugin::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  if (!Effect || !Effect->dispatcher) return 0;
  std::unique_lock lock(VstMutex(), std::defer_lock);
  CheckRealTimeLockWait("plug-in lock");
  if (!lock.try_lock_for(5000ms)) return 0;
  TFpuScope fpu;
  try {
    return Effect->dispatcher(Effect, opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

bool TVSTPlugin::CanDo(const std::string& text) {
  std::string t = Trimmed(text.c_str());
  if (t.empty()) return false;
  char buf[255] = {};
  // Copies into a writable buffer and cuts at 254 characters, so the last byte stays zero as
  // terminator.
  std::memcpy(buf, t.data(), std::min<size_t>(t.size(), 254));
  // Only 1 counts as yes; -1 (no) and 0 (don't know) are both refused.
  return Dispatch(effCanDo, 0, 0, buf) == 1;
}

bool TVSTPlugin::GetParameter(int index, float& value) {
  value = 0.0f;
  // Loaded implies a valid Effect, so the pointer is read only after that test. On failure the
  // value is already 0.
  if (!Loaded || index < 0 || index >= NumParams || !Effect->getParameter) return false;
  TFpuScope fpu;
  value = Effect->getParameter(Effect, index);
  return true;
}

bool TVSTPlugin::SetParameter(int index, float value) {
  if (!Loaded || index < 0 || index >= NumParams || !Effect->setParameter) return false;
  TFpuScope fpu;
  Effect->setParameter(Effect, index, value);
  return true;
}

std::string TVSTPlugin::TextCall(int32_t opcode, int index) {
  // Plug-ins often write past the interface's short limits; give them room.
  char buf[512] = {};
  Dispatch(opcode, index, 0, buf);
  // Ends the text at 256 characters at the latest. If the call fails, the zeroed buffer yields an
  // empty string, which callers replace with a text of their own.
  buf[256] = 0;
  return Trimmed(buf);
}

std::string TVSTPlugin::GetParamName(int index) {
  if (!Loaded) return "Not loaded";
  if (index < 0 || index >= NumParams) return "Invalid_param";
  std::string s = TextCall(effGetParamName, index);
  return s.empty() ? "Unnamed" : s;
}

std::string TVSTPlugin::GetParamLabel(int index) {
  if (!Loaded) return "Not loaded";
  if (index < 0 || index >= NumParams) return "Invalid_param";
  return TextCall(effGetParamLabel, index);
}

std::string TVSTPlugin::GetParamDisplay(int index) {
  if (!Loaded) return "Not loaded";
  if (index < 0 || index >= NumParams) return "Invalid_param";
  std::string s = TextCall(effGetParamDisplay, index);
  // A plug-in without a text for the value gets the raw number instead: 0.5 shows as "0.50".
  if (!s.empty()) return s;
  float v;
  if (!GetParameter(index, v)) return "???";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

int TVSTPlugin::GetProgram() { return Loaded ? static_cast<int>(Dispatch(effGetProgram)) : 0; }

bool TVSTPlugin::SetProgram(int index) {
  if (!Loaded || index < 0 || index >= Effect->numPrograms) return false;
  // Held over all three calls so that no audio block or other call lands between begin and end. On
  // a timeout nothing has been sent.
  std::unique_lock lock(VstMutex(), std::defer_lock);
  CheckRealTimeLockWait("plug-in lock");
  if (!lock.try_lock_for(5000ms)) return false;
  Dispatch(effBeginSetProgram);
  Dispatch(effSetProgram, 0, index);
  Dispatch(effEndSetProgram);
  return true;
}

// Fills name even when it returns false, so it can be shown either way. Asking by index leaves the
// current program alone.
bool TVSTPlugin::GetProgramName(int index, std::string& name) {
  if (!Loaded) {
    name = "Not loaded";
    return false;
  }
  if (index < 0 || index >= Effect->numPrograms) {
    name = "Invalid_prog";
    return false;
  }
  name = TextCall(effGetProgramNameIndexed, index);
  if (name.empty()) name = "Unnamed";
  return true;
}

bool TVSTPlugin::SetProgramName(const std::string& name) {
  if (!Loaded) return false;
  char buf[256] = {};
  // Longer names are cut to the interface's limit; the rest of the zeroed buffer terminates the
  // text.
  std::memcpy(buf, name.data(), std::min<size_t>(name.size(), kVstMaxProgNameLen));
  Dispatch(effSetProgramName, 0, 0, buf);
  return true;
}

// All or nothing: the first key without a name empties the list.
std::vector<std::string> TVSTPlugin::GetMidiKeyNames() {
  std::vector<std::string> names;
  if (!Loaded) return names;
  for (int key = 0; key < 128; ++key) {
    MidiKeyName k{};
    k.thisKeyNumber = key;
    if (Dispatch(effGetMidiKeyName, 0, 0, &k) == 0) {
      names.clear();
      break;
    }
    k.keyName[63] = 0;
    names.push_back(Trimmed(k.keyName));
  }
  // Shifts the list by 24 empty entries, so the name of key 0 sits at index 24 and a full list has
  // 152 entries.
  if (!names.empty()) names.insert(names.begin(), 24, std::string());
  return names;
}

void TVSTPlugin::Restart() {
  Dispatch(effMainsChanged, 0, 0);
  Dispatch(effMainsChanged, 0, 1);
}

std::vector<uint8_t> TVSTPlugin::GetChunk(bool isPreset) {
  std::vector<uint8_t> bytes;
  if (!Loaded || !ProgramChunks) return bytes;
  // The chunk's memory belongs to the plug-in and may change at its next call, so the mutex stays
  // held until the bytes are copied.
  std::unique_lock lock(VstMutex(), std::defer_lock);
  CheckRealTimeLockWait("plug-in lock");
  if (!lock.try_lock_for(5000ms)) return bytes;
  void* data = nullptr;
  intptr_t size = Dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
  if (size > 0 && data) bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  return bytes;
}

bool TVSTPlugin::SetChunk(const uint8_t* data, size_t size, bool isPreset) {
  if (!Loaded || !ProgramChunks || !data || size == 0) return false;
  // A copy the plug-in may write into, with zeros past the end: some plug-ins
  // read their chunk as a C string.
  std::vector<uint8_t> copy(size + 16, 0);
  std::memcpy(copy.data(), data, size);
  // The plug-in is told the true size without the padding: for 100 bytes the copy has 116 and the
  // call says 100. Its answer is not looked at.
  Dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<intptr_t>(size), copy.data());
  return true;
}

void TVSTPlugin::AppendEvent(uint8_t status, uint8_t data1, uint8_t data2) {
  // A full batch drops further events silently rather than growing, which would allocate.
  if (PendingEvents >= kMaxEvents) return;
  auto& e = EventRecords[PendingEvents++];
  e.midiData[0] = static_cast<char>(status);
  e.midiData[1] = static_cast<char>(data1);
  e.midiData[2] = static_cast<char>(data2);
  e.midiData[3] = 0;
}

void TVSTPlugin::SendMidi(uint8_t status, uint8_t data1, uint8_t data2) {
  if (PendingEvents >= kMaxEvents) return;
  const int channel = status & 0x0F;
  const int command = status & 0xF0;
  if (command == 0x90) {
    // HeldNotes has 128 entries per channel, so a larger key would index outside the row.
    if (data1 > 127) return;
    // The cap keeps the count inside int16_t; ReleaseNotes asks only whether it is above zero.
    if (HeldNotes[channel][data1] < 10000) ++HeldNotes[channel][data1];
    // Each note-on is preceded by a note-off for the same key, so a repeated note restarts instead
    // of stacking. Status 0x92 with key 60 queues 0x82, 60, 0 and then 0x92, 60 with its velocity.
    AppendEvent(static_cast<uint8_t>(0x80 + channel), data1, 0);
    AppendEvent(status, data1, data2);
  } else if (command == 0x80) {
    if (data1 > 127) return;
    AppendEvent(status, data1, 0);
  } else {
    AppendEvent(status, data1, data2);
  }
}

void TVSTPlugin::FlushEvents() {
  if (!Loaded || !ReceivesMidi || PendingEvents == 0) return;
  auto* events = reinterpret_cast<VstEvents*>(EventBlock.data());
  events->numEvents = PendingEvents;
  events->reserved = 0;
  // The batch counts as delivered from here: it is not sent again if Dispatch gives up.
  PendingEvents = 0;
  Dispatch(effProcessEvents, 0, 0, events);
}

void TVSTPlugin::ReleaseNotes(int channel) {
  channel = std::clamp(channel, 0, 15);
  // Channel 0 stands for all sixteen, any other number for itself alone: 5 queues its messages
  // with status 0x85 and 0xB5.
  const int first = channel == 0 ? 0 : channel, last = channel == 0 ? 15 : channel;
  for (int c = first; c <= last; ++c) {
    for (int key = 0; key < 128; ++key) {
      if (HeldNotes[c][key] > 0) {
        AppendEvent(static_cast<uint8_t>(0x80 + c), static_cast<uint8_t>(key), 0);
        HeldNotes[c][key] = 0;
      }
    }
    // Controller 123 is MIDI's all notes off. The single note-offs before it serve plug-ins that
    // ignore the controller.
    AppendEvent(static_cast<uint8_t>(0xB0 + c), 123, 0);
  }
}

void TVSTPlugin::AllSoundOff(int channel) {
  if (!Loaded) return;
  channel = std::clamp(channel, 0, 15);
  // Effects skip the note release and get only controller 120, all sound off. These events are
  // merely queued and reach the plug-in at the next flush.
  if (IsSynth) ReleaseNotes(channel);
  const int first = channel == 0 ? 0 : channel, last = channel == 0 ? 15 : channel;
  for (int c = first; c <= last; ++c) AppendEvent(static_cast<uint8_t>(0xB0 + c), 120, 0);
}

void TVSTPlugin::ZeroOutputs() {
  for (int i = 0; i < OutputCount; ++i) std::memset(OutputPtrs[i], 0, sizeof(float) * Block);
}

bool TVSTPlugin::Process() {
  ZARVO_REALTIME_SCOPE();
  if (!Loaded) return false;
  // Channel counts grown past our buffers wait for the GUI thread to resize.
  if (IoChanged.load(std::memory_order_acquire) || Effect->numInputs > InputCount ||
      Effect->numOutputs > OutputCount) {
    // Raises the flag for that unannounced case too, so IoChangePending reports it to the GUI
    // thread.
    IoChanged.store(true, std::memory_order_release);
    ZeroOutputs();
    SkippedBlocks.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  // Never wait here: a plug-in busy on another thread costs one silent block.
  std::unique_lock vstLock(VstMutex(), std::try_to_lock);
  std::unique_lock<std::recursive_timed_mutex> idleLock;
  // Tried only with the VST mutex in hand, which keeps the fixed order of the two locks.
  if (vstLock.owns_lock()) idleLock = std::unique_lock(VstIdleMutex(), std::try_to_lock);
  if (!vstLock.owns_lock() || !idleLock.owns_lock()) {
    ZeroOutputs();
    SkippedBlocks.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  // The plug-in's own code may allocate; that is the plug-in's affair, not a
  // fault of this path (the allocation count still sees it).
  const int64_t now = NowMs();
  // With the last stamp at 1000, a block at 1200 does not ask and one at 1201 does.
  if (now - LastBlockIdleRequestMs.load(std::memory_order_relaxed) > 200) {
    LastBlockIdleRequestMs.store(now, std::memory_order_relaxed);
    RequestIdle(now);
  }
  TRealTimeAllocationPermit foreignCode;
  // Events go in ahead of the audio call, because they belong to the block about to be rendered.
  FlushEvents();
  Dispatch(effStartProcess);
  {
    TFpuScope fpu;
    try {
      if (CanReplace) {
        Effect->processReplacing(Effect, InputPtrs.data(), OutputPtrs.data(), Block);
      } else {
        // The older process call adds to what the outputs hold, so without clearing them the
        // previous block would sound again.
        ZeroOutputs();
        if (Effect->process) Effect->process(Effect, InputPtrs.data(), OutputPtrs.data(), Block);
      }
    } catch (...) {
      // A block broken off by an exception may be half written, so it is silenced whole.
      ZeroOutputs();
    }
  }
  SamplePos += Block;
  if (SamplePos >= 1e9) SamplePos -= 1e9;
  Dispatch(effStopProcess);
  return true;
}

intptr_t TVSTPlugin::HostCall(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  (void)value;
  switch (opcode) {
    case audioMasterAutomate:
      // The acquire pairs with the release in SetAutomateHandler, which stores AutomateData first,
      // so a handler seen here comes with its data.
      if (auto h = OnParamAutomated.load(std::memory_order_acquire)) h(AutomateData, index, opt);
      return 0;
    case audioMasterIdle:
    case audioMasterNeedIdle:
      // Only raises a flag, since this may be the audio thread; the editor is idled elsewhere.
      IdleRequested.store(true, std::memory_order_relaxed);
      return 1;
    case audioMasterUpdateDisplay:
      IdleRequested.store(true, std::memory_order_relaxed);
      return 0;
    case audioMasterGetTime: {
      // The plug-in receives the record's address, so a linked record must stay alive while the
      // plug-in can still use it.
      if (LinkedTimeInfo) return reinterpret_cast<intptr_t>(LinkedTimeInfo);
      OwnTimeInfo.tempo = 100.0;
      // Declares only the tempo valid, which tells the plug-in to disregard the other optional
      // fields.
      OwnTimeInfo.flags = kVstTempoValid;
      return reinterpret_cast<intptr_t>(&OwnTimeInfo);
    }
    case audioMasterIOChanged:
      // Resized off the audio thread (ApplyIoChange); blocks skip meanwhile.
      IoChanged.store(true, std::memory_order_release);
      return 1;
    case audioMasterSizeWindow:
      // Refused unless an editor is open and a window has installed its handler; index carries the
      // width and value the height.
      return (EditorOpen && OnSizeWindow && OnSizeWindow(index, static_cast<int>(value))) ? 1 : 0;
    case audioMasterGetSampleRate: return static_cast<intptr_t>(Rate);
    case audioMasterGetBlockSize: return Block;
    case audioMasterGetOutputSpeakerArrangement: return reinterpret_cast<intptr_t>(&Speakers);
    case audioMasterCanDo: {
      if (!ptr) return 0;
      const char* t = static_cast<const char*>(ptr);
      for (const char* yes : {"sendvstmidievent", "receivevstmidievent", "supplyidle", "sendvsttimeinfo", "sizewindow"})
        if (EqualNoCase(t, yes)) return 1;
      // -1 is a firm no; being nonzero, it passes through VstHostCallback unchanged.
      return -1;
    }
    default: return 0;
  }
}
