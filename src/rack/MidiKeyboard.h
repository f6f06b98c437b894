#pragma once
// The computer keyboard as a small MIDI keyboard: TauMidiKeyboard turns the
// keys of the program-wide key map into notes for the rack's active card,
// keeps the held keys, and shifts the played range with four control keys.
// Also here: the key map (40 virtual-key codes), its .KBM files, the channel
// of keyboard notes and the note names of the on-screen keyboard.
//
// Threads: GUI thread only (window key handling). The sink takes the audio
// lock itself; the keyboard holds none.

#include <array>
#include <cstdint>
#include <string>

// Virtual-key codes the default map and the control entries use.
namespace vk {
constexpr uint16_t Back = 8, Return = 13, Left = 37, Up = 38, Right = 39, Down = 40, Delete = 46;
constexpr uint16_t Backslash = 220;
}  // namespace vk

// Modifier flags of a key message.
constexpr uint32_t kKeyShift = 1, kKeyCtrl = 2, kKeyAlt = 4;

// A window's key-down or key-up.
struct TKeyMessage {
  uint16_t Key = 0;        // virtual-key code
  uint32_t Modifiers = 0;  // kKeyShift | kKeyCtrl | kKeyAlt
};

constexpr int32_t kPCKeyMapSize = 40;
constexpr int32_t kPCNoteKeys = 36;  // entries 0..35 play semitones 0..35 above the root
constexpr int32_t kKeySemitoneDown = 36, kKeySemitoneUp = 37, kKeyOctaveUp = 38, kKeyOctaveDown = 39;
constexpr uint16_t kNoMapIndex = 32767;
constexpr int32_t kPCKeyMapFileBytes = 4 + 2 * kPCKeyMapSize;
constexpr const char* kPCKeyMapFileName = "DSKEYBOARDMAP.KBM";

using TPCKeyMap = std::array<uint16_t, kPCKeyMapSize>;  // 0: entry has no key

// The program-wide map (the default layout until a map file is read).
TPCKeyMap& PCKeyMap();
void SetDefaultPCKeyMap(TPCKeyMap& map);
// 0..35 for a note key of the map, kNoMapIndex otherwise (Backspace, Enter,
// Delete and backslash never play).
uint16_t PCKeyToMapIndex(uint16_t key, const TPCKeyMap& map = PCKeyMap());

// Reads a key map file into map: a missing file gives the default layout
// (true). The file's count says how many entries follow; entries past the
// count, past 40 or past the end of the file keep their values. A file too
// short to hold its count changes nothing: false, with the reason in error.
bool LoadPCKeyMap(const std::string& fileName, TPCKeyMap& map, std::string* error = nullptr);
// Decodes the bytes of a key map file as LoadPCKeyMap does.
bool DecodePCKeyMap(const uint8_t* data, size_t size, TPCKeyMap& map, std::string* error = nullptr);
std::string EncodePCKeyMap(const TPCKeyMap& map);  // 84 bytes
// Writes count 40 and the entries (temporary file, then rename); false with
// the reason in error when it cannot.
bool SavePCKeyMap(const std::string& fileName, const TPCKeyMap& map, std::string* error = nullptr);

// The 0-based MIDI channel of PC- and on-screen keyboard notes.
int16_t& PCKeyboardChannel();
// Reads it from the global settings ("KEYBOARD"/"CHANNEL", default 0, kept in 0..15).
void ReadPCKeyboardChannel();
void WritePCKeyboardChannel(int16_t channel);

// "C".."B" of semitone modulo 12 for -12..12; "C" otherwise.
std::string NoteNameOf(int32_t semitone);

// Keeps the floating-point environment the program started with, and puts it
// back on the calling thread (cards expect it whatever a window's library did).
void RestoreStartupFpEnvironment();

// Where the keyboard's notes go: the rack plays them on the active card.
class TMidiKeyboardSink {
 public:
  virtual ~TMidiKeyboardSink() = default;
  // GUI thread; the sink takes the audio lock. note 0..127, velocity 1..127.
  virtual void KeyboardNoteOn(int16_t note, int16_t velocity) = 0;
  virtual void KeyboardNoteOff(int16_t note) = 0;
};

class TauMidiKeyboard {
 public:
  static constexpr int8_t kMinOctave = -2, kMaxOctave = 10, kMaxTranspose = 12;
  static constexpr int16_t kVelocity = 100;

  // Reads the keyboard channel from the settings. map null: the program-wide map.
  explicit TauMidiKeyboard(TMidiKeyboardSink* sink = nullptr, const TPCKeyMap* map = nullptr);

  // True when the key was used (the caller marks the message handled); false
  // lets it go on to the focused control (modifiers held, auto-repeat, not a key of the map).
  bool KeyDown(const TKeyMessage& message);
  bool KeyUp(const TKeyMessage& message);
  // Octave 4, transpose 0, and tells the user where the keys now are.
  void ResetRootKey();
  // Releases every held key's note (card removed, window lost focus).
  void ReleaseAll();

  int8_t Octave() const { return Octave_; }
  int8_t Transpose() const { return Transpose_; }
  bool Held(int32_t index) const { return index >= 0 && index < kPCNoteKeys && Started_[static_cast<size_t>(index)] != kNotHeld; }
  void SetSink(TMidiKeyboardSink* sink) { Sink_ = sink; }

 private:
  static constexpr int16_t kNotHeld = -1, kHeldSilent = -2;  // held but its note lies outside 0..127
  const TPCKeyMap& Map() const { return Map_ ? *Map_ : PCKeyMap(); }

  TMidiKeyboardSink* Sink_;
  const TPCKeyMap* Map_;
  // Per note entry: the note the key started (kNotHeld while up).
  std::array<int16_t, kPCNoteKeys> Started_;
  int8_t Octave_ = 4;
  int8_t Transpose_ = 0;
};
