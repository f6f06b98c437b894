/*
 * Turns computer key presses into notes for a sink, and reads and writes the layout that says
 * which key plays what. A key code is looked up among the map's note entries, octave and transpose
 * are added, and the resulting note is stored per key, so that the release ends that same note
 * even after the range has moved. Keys that match no note entry are tried as the four range
 * controls. The layout and the keyboard channel are shared by the whole program, while held keys,
 * octave and transpose belong to each keyboard object.
 */
#include "rack/MidiKeyboard.h"

#include <cfenv>
#include <fstream>

#include "base/GlobalSettings.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"

namespace {

constexpr TPCKeyMap kDefaultMap = {
    90, 83, 88, 68, 67, 86, 71, 66, 72, 78, 74, 77,    // Z S X D C V G B H N J M
    81, 50, 87, 51, 69, 82, 53, 84, 54, 89, 55, 85,    // Q 2 W 3 E R 5 T 6 Y 7 U
    73, 57, 79, 48, 80, 219, 187, 221, 0, 0, 0, 0,     // I 9 O 0 P [ = ]
    vk::Left, vk::Right, vk::Up, vk::Down};

// The environment at program start (static initialisation runs before main).
const std::fenv_t& StartupFpEnv() {
  static const std::fenv_t env = [] {
    std::fenv_t e;
    std::fegetenv(&e);
    return e;
  }();
  return env;
}
// Forces the capture during static initialisation. Without it the function's static would be
// filled at the first restore, when a library may already have changed the environment.
[[maybe_unused]] const std::fenv_t& gCaptured = StartupFpEnv();

int16_t gChannel = 0;

}  // namespace

TPCKeyMap& PCKeyMap() {
  static TPCKeyMap map = kDefaultMap;
  return map;
}

void SetDefaultPCKeyMap(TPCKeyMap& map) { map = kDefaultMap; }

uint16_t PCKeyToMapIndex(uint16_t key, const TPCKeyMap& map) {
  // Code 0 marks an empty entry: without this test it would match entry 32 of the default map and
  // play a note.
  if (key == vk::Back || key == vk::Return || key == vk::Delete || key == vk::Backslash || key == 0) return kNoMapIndex;
  for (int32_t i = 0; i < kPCNoteKeys; ++i)
    if (map[static_cast<size_t>(i)] == key) return static_cast<uint16_t>(i);
  return kNoMapIndex;
}

bool DecodePCKeyMap(const uint8_t* data, size_t size, TPCKeyMap& map, std::string* error) {
  if (size < 4) {
    if (error) *error = "the key map is " + std::to_string(size) + " bytes long, too short for its entry count";
    return false;
  }
  const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                                             static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
  const size_t available = (size - 4) / 2;
  // Three limits end the loop. A 10-byte file that claims 40 entries holds (10 - 4) / 2 = 3, so
  // entries 0..2 change and the rest stay; a count with its top bit set is negative and changes
  // nothing.
  for (size_t i = 0; static_cast<int64_t>(i) < count && i < map.size() && i < available; ++i)
    map[i] = static_cast<uint16_t>(data[4 + 2 * i] | data[5 + 2 * i] << 8);
  return true;
}

bool LoadPCKeyMap(const std::string& fileName, TPCKeyMap& map, std::string* error) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    SetDefaultPCKeyMap(map);
    return true;
  }
  // Nothing past the 40th entry is read, however long the file.
  uint8_t bytes[kPCKeyMapFileBytes];
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  const bool ok = DecodePCKeyMap(bytes, static_cast<size_t>(in.gcount()), map, error);
  if (!ok && error) *error = "\"" + fileName + "\": " + *error;
  return ok;
}

std::string EncodePCKeyMap(const TPCKeyMap& map) {
  std::string s;
  s.reserve(kPCKeyMapFileBytes);
  // Lowest byte first, as the decoder expects: 40 becomes the bytes 40, 0, 0, 0.
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(kPCKeyMapSize >> (8 * i)));
  for (uint16_t v : map) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
  }
  return s;
}

bool SavePCKeyMap(const std::string& fileName, const TPCKeyMap& map, std::string* error) {
  return TryWriteFileSafely(fileName, EncodePCKeyMap(map), error);
}

int16_t& PCKeyboardChannel() { return gChannel; }

void ReadPCKeyboardChannel() {
  const int c = ReadGlobalInt("KEYBOARD", "CHANNEL", 0);
  // A value out of range becomes 0, not the nearest channel: 16 gives 0, not 15.
  gChannel = static_cast<int16_t>(c < 0 || c > 15 ? 0 : c);
}

void WritePCKeyboardChannel(int16_t channel) {
  gChannel = channel;
  WriteGlobalInt("KEYBOARD", "CHANNEL", channel);
}

std::string NoteNameOf(int32_t semitone) {
  static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  if (semitone < -12 || semitone > 12) return "C";
  // Adding 12 keeps the remainder from going negative: -1 gives 11, "B".
  return kNames[(semitone + 12) % 12];
}

void RestoreStartupFpEnvironment() { std::fesetenv(&StartupFpEnv()); }

// ---- TauMidiKeyboard -------------------------------------------------------------

TauMidiKeyboard::TauMidiKeyboard(TMidiKeyboardSink* sink, const TPCKeyMap* map) : Sink_(sink), Map_(map) {
  Started_.fill(kNotHeld);
  ReadPCKeyboardChannel();
}

bool TauMidiKeyboard::KeyDown(const TKeyMessage& message) {
  if (message.Modifiers & (kKeyShift | kKeyCtrl | kKeyAlt)) return false;
  const TPCKeyMap& map = Map();
  const uint16_t index = PCKeyToMapIndex(message.Key, map);
  if (index == kNoMapIndex) {
    const uint16_t key = message.Key;
    if (key == 0) return false;
    if (key == map[kKeySemitoneDown]) {
      if (Transpose_ > -kMaxTranspose) --Transpose_;
      // In the lowest octave a downward transpose is undone at once: 0 goes to -1 and back to 0.
      if (Octave_ == kMinOctave && Transpose_ < 0) Transpose_ = 0;
    } else if (key == map[kKeySemitoneUp]) {
      if (Transpose_ < kMaxTranspose) ++Transpose_;
    } else if (key == map[kKeyOctaveUp]) {
      if (Octave_ < kMaxOctave) ++Octave_;
    } else if (key == map[kKeyOctaveDown]) {
      if (Octave_ > kMinOctave) --Octave_;
      if (Octave_ == kMinOctave && Transpose_ < 0) Transpose_ = 0;
    } else {
      return false;
    }
    return true;
  }
  int16_t& started = Started_[index];
  if (started != kNotHeld) return false;  // auto-repeat
  const int32_t note = index + 12 * Octave_ + Transpose_;
  // Notes outside 0..127 are not sent; the key still counts as held.
  started = note >= 0 && note <= 127 ? static_cast<int16_t>(note) : kHeldSilent;
  if (started >= 0 && Sink_) {
    RestoreStartupFpEnvironment();
    Sink_->KeyboardNoteOn(started, kVelocity);
  }
  return true;
}

bool TauMidiKeyboard::KeyUp(const TKeyMessage& message) {
  if (message.Modifiers & (kKeyShift | kKeyCtrl | kKeyAlt)) return false;
  const uint16_t index = PCKeyToMapIndex(message.Key, Map());
  if (index == kNoMapIndex) return false;
  // The note this key started, whatever the octave and transpose are now.
  const int16_t note = Started_[index];
  Started_[index] = kNotHeld;
  if (note >= 0 && Sink_) {
    RestoreStartupFpEnvironment();
    Sink_->KeyboardNoteOff(note);
  }
  return true;
}

void TauMidiKeyboard::ReleaseAll() {
  for (int16_t& note : Started_) {
    // The loop variable refers to the slot itself, so the note is copied before the slot is marked
    // free; otherwise its number would be lost.
    const int16_t n = note;
    note = kNotHeld;
    if (n >= 0 && Sink_) Sink_->KeyboardNoteOff(n);
  }
}

void TauMidiKeyboard::ResetRootKey() {
  // Started_ is left alone: keys held during the reset still end the notes they started.
  Octave_ = 4;
  Transpose_ = 0;
  ShowInfoMessage(
      "PC Keyboard set to root key of C4 . The \"Z\" key is now C4 , and the \"X\" key is D4 etc ...\r\n"
      "\r\n"
      "Up arrow = OCTAVE UP\r\n"
      "Down Arrow = OCTAVE DOWN\r\n"
      "Right Arrow = SEMI-TONE UP\r\n"
      "Left Arrow = SEMI-TONE DOWN");
}
