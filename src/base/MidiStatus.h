#pragma once
// MIDI status bytes and the controller numbers the program sends itself, as
// the MIDI 1.0 protocol defines them. Channel messages carry the channel
// (0..15) in the low nibble; these are the high nibbles.

#include <cstdint>

namespace midi {

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kKeyPressure = 0xA0;      // polyphonic aftertouch
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kChannelPressure = 0xD0;  // channel aftertouch
constexpr uint8_t kPitchBend = 0xE0;

constexpr uint8_t kSysEx = 0xF0;
constexpr uint8_t kMtcQuarterFrame = 0xF1;
constexpr uint8_t kSongPosition = 0xF2;
constexpr uint8_t kSongSelect = 0xF3;
constexpr uint8_t kEndOfSysEx = 0xF7;
constexpr uint8_t kClock = 0xF8;
constexpr uint8_t kStart = 0xFA;
constexpr uint8_t kContinue = 0xFB;
constexpr uint8_t kStop = 0xFC;
constexpr uint8_t kActiveSensing = 0xFE;
constexpr uint8_t kMeta = 0xFF;  // in Standard MIDI Files only

// Statuses of the program's own card events, below the MIDI range: an RPN or
// NRPN controller sequence (Data1 the number, Data2 the 14-bit value) and a
// parameter changed (Data1 its index).
constexpr uint8_t kCardRpn = 20;
constexpr uint8_t kCardNrpn = 21;
constexpr uint8_t kCardParamChanged = 22;

// What live input passes on: channel messages and the song-position and
// transport messages; SysEx, active sensing and the like stay out.
constexpr bool IsLiveInputStatus(uint8_t status) {
  if (status < kNoteOff) return false;
  return status < kSysEx || status == kSongPosition || status == kStart || status == kContinue ||
         status == kStop || status == kClock;
}

// Meta event types (the byte after kMeta in a Standard MIDI File).
constexpr uint8_t kMetaText = 0x01;
constexpr uint8_t kMetaTrackName = 0x03;
constexpr uint8_t kMetaMarker = 0x06;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaSmpteOffset = 0x54;
constexpr uint8_t kMetaTimeSignature = 0x58;
constexpr uint8_t kMetaKeySignature = 0x59;

// Controllers.
constexpr uint8_t kCcBankSelectMsb = 0;
constexpr uint8_t kCcModulation = 1;
constexpr uint8_t kCcBreath = 2;
constexpr uint8_t kCcFoot = 4;
constexpr uint8_t kCcPortamentoTime = 5;
constexpr uint8_t kCcDataEntryMsb = 6;
constexpr uint8_t kCcVolume = 7;
constexpr uint8_t kCcBalance = 8;
constexpr uint8_t kCcPan = 10;
constexpr uint8_t kCcExpression = 11;
constexpr uint8_t kCcEffect1 = 12;
constexpr uint8_t kCcEffect2 = 13;
// A controller's fine (LSB) partner, for 0..31.
constexpr uint8_t kCcLsbOffset = 32;
constexpr uint8_t kCcBankSelectLsb = 32;
constexpr uint8_t kCcDataEntryLsb = 38;
constexpr uint8_t kCcSustain = 64;
constexpr uint8_t kCcDataIncrement = 96;
constexpr uint8_t kCcDataDecrement = 97;
constexpr uint8_t kCcNrpnLsb = 98;
constexpr uint8_t kCcNrpnMsb = 99;
constexpr uint8_t kCcRpnLsb = 100;
constexpr uint8_t kCcRpnMsb = 101;
constexpr uint8_t kCcAllSoundOff = 120;
constexpr uint8_t kCcResetAllControllers = 121;
constexpr uint8_t kCcAllNotesOff = 123;
// Volume, balance, pan and expression, coarse or fine: what a channel's mix follows.
constexpr bool IsChannelMixController(int cc) {
  const int coarse = cc >= kCcLsbOffset && cc < 2 * kCcLsbOffset ? cc - kCcLsbOffset : cc;
  return coarse == kCcVolume || coarse == kCcBalance || coarse == kCcPan || coarse == kCcExpression;
}

// The command part of a status byte (0x80..0xF0) and its channel.
constexpr uint8_t StatusCommand(uint8_t status) { return status & 0xF0; }
constexpr uint8_t StatusChannel(uint8_t status) { return status & 0x0F; }
// A packed short message as the engine's MIDI out takes it.
constexpr uint32_t PackShort(uint8_t status, uint8_t data1, uint8_t data2) {
  return static_cast<uint32_t>(status) | static_cast<uint32_t>(data1) << 8 | static_cast<uint32_t>(data2) << 16;
}

}  // namespace midi
