#pragma once
// The whole-sequence chunk "TMst": the arrangement's view settings, the time
// selection, TPQN and song settings, then (unless header-only) the song lists,
// the pattern pool and the track tree.

#include <cstdint>
#include <string>

#include "base/Streams.h"

constexpr uint16_t kWholeSequenceVersion = 7;

// The header fields in stored order. A reader starts from the current values:
// fields absent from an older version keep them.
struct TWholeSequenceHeader {
  int32_t SnapGrid = -1;
  int32_t ClipOffsetSnap = -12;
  uint8_t SelectMode = 1;
  uint8_t ShowTrackList = 1;
  int32_t HZoom = 256, VZoom = 200, HScroll = 0, VScroll = 0;
  int32_t SelectionStart = 0, SelectionEnd = 0;
  int32_t DrawNoteLength = 120;
  int32_t DrawVelocity = 100;
  uint8_t AdjustOffsetsMode = 0;
  uint16_t Tpqn = 120;
  int32_t TakeCounter = 0;
  uint8_t AutoSelectTime = 0;
  std::string RecordFolder;
  int32_t RecordSourceIndex = 0;
  uint8_t BankSelectMethod = 0;

  // Set by the reader: the stored version and which gated fields it carried.
  uint16_t Version = kWholeSequenceVersion;
  bool HasRecordFolder = true;
  bool HasRecordSource = true;
  bool HasBankSelect = true;
};

// Writes tag, version 7 and the header; returns the bytes written.
int64_t WriteWholeSequenceHeader(TStream& s, const TWholeSequenceHeader& h);
// Reads a header at the stream position into h. False (stream unmoved, h
// untouched) when the tag is not "TMst". A short or garbled header throws
// EStreamError and leaves h untouched.
bool ReadWholeSequenceHeader(TStream& s, TWholeSequenceHeader& h);

class TTrackMaster;
class TTrackMasterHost;

// The index of the selected audio record source of the global record options.
extern int32_t SelectedAudioRecordSource;

// The whole "TMst" chunk of the song's arrangement (header only while the
// track master's HeaderOnly is set); returns the bytes written.
int64_t SaveWholeSequence(TTrackMaster& master, TTrackMasterHost& seq, TStream& s);
// Reads it back; returns the bytes consumed. A damaged chunk reports an error
// naming the stream's file, puts the song back as it was and answers 0.
// before: when given, receives the song as it was (SaveWholeSequence's bytes),
// for a caller that may still have to put it back after a later failure.
int64_t LoadWholeSequence(TTrackMaster& master, TTrackMasterHost& seq, TStream& s, TMemoryStream* before = nullptr);
int64_t SaveHeaderOnly(TTrackMaster& master, TTrackMasterHost& seq, TStream& s);
int64_t LoadHeaderOnly(TTrackMaster& master, TTrackMasterHost& seq, TStream& s);
