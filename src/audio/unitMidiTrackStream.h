#pragma once
// One track of a Standard MIDI File as a time-ordered array of fixed-size
// event records in reserved memory (records never move while the track grows).

#include <cstdint>
#include <stdexcept>
#include <string>

#include "audio/unitVirtualMemory.h"
#include "base/MidiStatus.h"

class EMidiTrackStream : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TMidiEvent {
  int32_t Time;      // absolute ticks
  uint16_t Length;   // SysEx: data bytes; meta: 1 + data bytes; channel messages: 0
  uint8_t Status;
  uint8_t Data[4];   // channel messages: data byte 1, data byte 2
  uint8_t* Block;    // SysEx / meta: owned data (meta: type byte first)
  TMidiEvent* Link;  // note partner, set by LinkNotes

  bool IsMeta() const { return Status == midi::kMeta; }
  bool IsSysEx() const { return Status == midi::kSysEx || Status == midi::kEndOfSysEx; }
  uint8_t MetaType() const { return IsMeta() && Block && Length > 0 ? Block[0] : 0; }
  // Meta data after the type byte / SysEx data.
  const uint8_t* Payload() const { return IsMeta() ? Block + 1 : Block; }
  size_t PayloadLength() const { return IsMeta() ? (Length > 0 ? Length - 1u : 0u) : Length; }
};

// Data bytes of a channel message by its status (0 for system statuses).
int ChannelMessageDataBytes(uint8_t status);

class TMidiTrackStream : public TVirtualMemoryStream {
 public:
  explicit TMidiTrackStream(uint32_t maxEvents);
  ~TMidiTrackStream() override;

  int32_t EventCount = 0;
  uint8_t Program = 0;
  uint8_t Bank = 0;
  uint8_t Channel = 0;
  bool Modified = false;
  int32_t Port = 0;

  void InitTrack();
  void InitTrackWithPort();
  // Reads one "MTrk" chunk at the source's position.
  void ReadTrack(TStream& source);
  void WriteTrack(TStream& target);
  TMidiEvent* GetEvent(int32_t index) const;
  int32_t FindEvent(int32_t time, int mode) const;
  // Status and four data bytes copied from the template.
  TMidiEvent* InsertEvent(int32_t time, const uint8_t* templ, uint16_t length);
  // The same at a record index (the caller keeps the times in order).
  TMidiEvent* InsertEventAt(int32_t index, int32_t time, const uint8_t* templ, uint16_t length);
  TMidiEvent* AddShortMessage(int32_t time, uint8_t status, uint8_t data1, uint8_t data2);
  TMidiEvent* AddMetaEvent(int32_t time, uint8_t metaType, uint16_t length, const void* data);
  // status 0xF0 or 0xF7; data is what follows the status byte in the file.
  TMidiEvent* AddSysExEvent(int32_t time, uint8_t status, uint16_t length, const void* data);
  void SetTrackName(const std::string& name);
  std::string GetTrackName() const;
  TMidiEvent* NameEvent() const { return NameIndex_ >= 0 ? GetEvent(NameIndex_) : nullptr; }
  void SetChannel(uint8_t channel);
  void SetProgram(uint8_t program);
  void LinkNotes();
  void BeginUpdate() { ++UpdateDepth_; }
  void EndUpdate();

  uint32_t MaxEvents() const { return Capacity() / sizeof(TMidiEvent); }

 private:
  TMidiEvent* Records() const { return reinterpret_cast<TMidiEvent*>(Memory()); }
  void SetEventCount(int32_t count);
  void FreeBlocks();
  int32_t NameIndex_ = -1;
  int32_t UpdateDepth_ = 0;
};

// Registers the clipboard format of track data; answers its number.
int InitMidiTrackStreamUnit();
int MidiTrackClipboardFormat();
