/*
 * Describes the memory layout and the numbers through which host and plug-in talk across the
 * library boundary. The entry routine receives a HostCallback and returns an AEffect, whose
 * function pointers the host then calls; requests travel as opcodes through the dispatcher, and
 * the plug-in's own requests come back through the callback. What value, index, ptr and opt mean
 * depends on the opcode. Field order, field widths and opcode numbers are a contract with binaries
 * built elsewhere, so none of them can be changed freely.
 */
#pragma once
// Our own declarations of the published VST 2 binary interface, as far as the
// host uses it. Written from the interface's published layout: every field
// that carries an address or a size is pointer-sized (intptr_t), so the same
// declarations describe 32- and 64-bit plug-ins of the build's own width.
// Layouts are pinned by static_asserts below (x86-64 / aarch64 Linux).

#include <cstddef>
#include <cstdint>

namespace vst {

using VstInt32 = int32_t;
using VstIntPtr = intptr_t;

// Declared ahead because the function types below take a pointer to it, while the structure itself
// holds pointers of those types.
struct AEffect;

// Host side: the plug-in calls the host through this.
using HostCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt);
// Plug-in side entries.
using DispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                     float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, VstInt32 sampleFrames);
using SetParameterProc = void (*)(AEffect* effect, VstInt32 index, float value);
using GetParameterProc = float (*)(AEffect* effect, VstInt32 index);
// The library's exported entry ("VSTPluginMain", older libraries "main").
using PluginEntryProc = AEffect* (*)(HostCallback host);

// Packs four characters with the first in the highest byte. Going through uint8_t keeps a negative
// char from spreading its sign bits over the other bytes.
constexpr VstInt32 FourCC(char a, char b, char c, char d) {
  return static_cast<VstInt32>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                               (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                               (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                               static_cast<uint32_t>(static_cast<uint8_t>(d)));
}
// 'V', 's', 't' and 'P' are 0x56, 0x73, 0x74 and 0x50, which gives 0x56737450. A plug-in puts this
// in AEffect::magic, so a host can tell a real effect from other data.
constexpr VstInt32 kEffectMagic = FourCC('V', 's', 't', 'P');

// The plug-in allocates this and hands its address to the host, and both sides read the fields by
// offset. Adding, removing or reordering a field shifts the ones after it; the assertions at the
// end catch such shifts at the pinned fields.
struct AEffect {
  VstInt32 magic;
  DispatcherProc dispatcher;
  ProcessProc process;  // deprecated accumulating form; may be an empty routine
  SetParameterProc setParameter;
  GetParameterProc getParameter;
  VstInt32 numPrograms;
  VstInt32 numParams;
  VstInt32 numInputs;
  VstInt32 numOutputs;
  VstInt32 flags;
  VstIntPtr resvd1;
  VstIntPtr resvd2;
  VstInt32 initialDelay;
  VstInt32 realQualities;
  VstInt32 offQualities;
  float ioRatio;
  void* object;
  void* user;
  VstInt32 uniqueID;
  VstInt32 version;
  // Overwrites the output buffers, where process adds to them; effFlagsCanReplacing announces it.
  ProcessProc processReplacing;
  // To be called only when effFlagsCanDoubleReplacing is set, since other plug-ins need not fill
  // this pointer.
  ProcessDoubleProc processDoubleReplacing;
  // Reserved space that brings the structure from 136 to 192 bytes.
  char future[56];
};

// AEffect flags.
enum : VstInt32 {
  effFlagsHasEditor = 1 << 0,
  effFlagsHasClip = 1 << 1,
  effFlagsHasVu = 1 << 2,
  effFlagsCanMono = 1 << 3,
  effFlagsCanReplacing = 1 << 4,
  effFlagsProgramChunks = 1 << 5,
  effFlagsIsSynth = 1 << 8,
  effFlagsNoSoundInStop = 1 << 9,
  effFlagsCanDoubleReplacing = 1 << 12,
};

// Host-to-plug-in opcodes (dispatcher).
enum : VstInt32 {
  // The values are fixed by the interface, so gaps such as the one between 8 and 10 must stay;
  // closing one would send the plug-in a different request.
  effOpen = 0,
  effClose = 1,
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  // Value 1 switches processing on and 0 switches it off.
  effMainsChanged = 12,
  // The plug-in writes the address of its own ERect through ptr, so ptr points to an ERect
  // pointer, not to a rectangle to be filled.
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditIdle = 19,
  effIdentify = 22,
  // The plug-in stores the address of its data through ptr and returns the size in bytes. Index 0
  // asks for the whole bank, 1 for the current program.
  effGetChunk = 23,
  effSetChunk = 24,
  effProcessEvents = 25,
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  effGetProgramNameIndexed = 29,
  effCopyProgram = 30,
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  effSetSpeakerArrangement = 42,
  effSetBypass = 44,
  effGetEffectName = 45,
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  effCanDo = 51,
  effGetTailSize = 52,
  effIdle = 53,
  effGetParameterProperties = 56,
  effGetVstVersion = 58,
  effEditKeyDown = 59,
  effEditKeyUp = 60,
  effGetMidiKeyName = 66,
  effBeginSetProgram = 67,
  effEndSetProgram = 68,
  effGetSpeakerArrangement = 69,
  effShellGetNextPlugin = 70,
  effStartProcess = 71,
  effStopProcess = 72,
  effBeginLoadBank = 75,
  effBeginLoadProgram = 76,
  effSetProcessPrecision = 77,
};

// Plug-in-to-host opcodes (host callback).
enum : VstInt32 {
  // These numbers are separate from the dispatcher's: 0 means effOpen in one direction and
  // audioMasterAutomate in the other.
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterPinConnected = 4,
  audioMasterWantMidi = 6,
  audioMasterGetTime = 7,
  audioMasterProcessEvents = 8,
  audioMasterTempoAt = 10,
  audioMasterGetNumAutomatableParameters = 11,
  audioMasterGetParameterQuantization = 12,
  audioMasterIOChanged = 13,
  audioMasterNeedIdle = 14,
  audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterGetInputLatency = 18,
  audioMasterGetOutputLatency = 19,
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetAutomationState = 24,
  audioMasterGetOutputSpeakerArrangement = 31,
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34,
  audioMasterVendorSpecific = 35,
  audioMasterCanDo = 37,
  audioMasterGetLanguage = 38,
  audioMasterGetDirectory = 41,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
};

// Events.
enum : VstInt32 { kVstMidiType = 1, kVstSysExType = 6 };

// The general form of an event: type tells which structure really lies at the address.
// VstMidiEvent begins with the same four fields and has the same 32 bytes, so a pointer to one can
// be passed as a VstEvent pointer.
struct VstEvent {
  VstInt32 type;
  VstInt32 byteSize;  // bytes after this field and the type
  VstInt32 deltaFrames;
  VstInt32 flags;
  char data[16];
};

struct VstMidiEvent {
  VstInt32 type;  // kVstMidiType
  VstInt32 byteSize;
  // Position of the event in sample frames from the start of the block being processed.
  VstInt32 deltaFrames;
  VstInt32 flags;
  VstInt32 noteLength;
  VstInt32 noteOffset;
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};

// The event block handed to effProcessEvents: a count, a pointer-sized
// reserved field, then numEvents pointers (declared as 2, allocated larger).
struct VstEvents {
  // Four bytes of padding follow, so reserved lies at 8 and the pointers start at 16. A block for
  // n events thus needs 16 + 8 * n bytes: 96 for 10 events.
  VstInt32 numEvents;
  VstIntPtr reserved;
  VstEvent* events[2];
};

// Transport information returned by audioMasterGetTime (by address).
struct VstTimeInfo {
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  VstInt32 timeSigNumerator;
  VstInt32 timeSigDenominator;
  VstInt32 smpteOffset;
  VstInt32 smpteFrameRate;
  VstInt32 samplesToNextClock;
  // Tells which of the optional fields above hold a value; a reader tests kVstTempoValid, for
  // example, before using tempo.
  VstInt32 flags;
};

// Bits 0 to 3 describe the transport itself, while bits 8 to 15 mark fields of VstTimeInfo as
// filled in.
enum : VstInt32 {
  kVstTransportChanged = 1 << 0,
  kVstTransportPlaying = 1 << 1,
  kVstTransportCycleActive = 1 << 2,
  kVstTransportRecording = 1 << 3,
  kVstNanosValid = 1 << 8,
  kVstPpqPosValid = 1 << 9,
  kVstTempoValid = 1 << 10,
  kVstBarsValid = 1 << 11,
  kVstCyclePosValid = 1 << 12,
  kVstTimeSigValid = 1 << 13,
  kVstSmpteValid = 1 << 14,
  kVstClockValid = 1 << 15,
};

// Four floats, the name, the type and the reserved tail add up to 16 + 64 + 4 + 28 = 112 bytes.
struct VstSpeakerProperties {
  float azimuth;
  float elevation;
  float radius;
  float reserved;
  char name[64];
  VstInt32 type;
  char future[28];
};

// kSpeakerArrStereo and kSpeakerL are both 1 but do not mix: the first is the type of a whole
// arrangement, the other the type of a single speaker.
enum : VstInt32 { kSpeakerArrStereo = 1, kSpeakerL = 1, kSpeakerR = 2 };

// Has room for 8 speakers, so with this declaration numChannels must not lead a loop beyond 8
// entries.
struct VstSpeakerArrangement {
  VstInt32 type;
  VstInt32 numChannels;
  VstSpeakerProperties speakers[8];
};

// The editor's bounds in 16-bit fields, top before left; width is right - left and height is
// bottom - top.
struct ERect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

struct MidiKeyName {
  VstInt32 thisProgramIndex;
  VstInt32 thisKeyNumber;
  char keyName[64];
  VstInt32 reserved;
  VstInt32 flags;
};

// Text sizes the interface promises room for.
constexpr int kVstMaxProgNameLen = 24;
// Many plug-ins write longer parameter texts than this, so a receiving buffer should be larger
// than 8 bytes.
constexpr int kVstMaxParamStrLen = 8;
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;
constexpr int kVstMaxEffectNameLen = 32;

static_assert(sizeof(void*) == 8, "the host is built for 64-bit plug-ins");
// The padding is part of the contract: magic takes 4 bytes and 4 more follow it, because a pointer
// is aligned to 8.
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(sizeof(AEffect) == 192);
static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);
// Eight doubles take 64 bytes and six 32-bit fields another 24, which makes 88 without padding.
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, flags) == 84);
static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(sizeof(VstSpeakerArrangement) == 8 + 8 * 112);
static_assert(sizeof(ERect) == 8);
static_assert(sizeof(MidiKeyName) == 80);

}  // namespace vst
