#pragma once
// The fields of the dialogs the sequencer's edit commands ask (Ui().Ask):
// each holds what the command hands its window and the value record the
// user edits; on Cancel the command's record is left as it was. The program
// registers a window per struct; tests and batch runs answer them headless.

#include <cstdint>
#include <string>

#include "arrangement/ClipOperations.h"
#include "sequencer/EditRecords.h"

class TTrackClip;

// The event limiter, opened on an operation's filter (Code: the operation, er...).
struct TEventLimiterFields {
  int32_t Code = 0;
  TEventRangeRecord Range;
};
struct TScaleVelocityFields {
  TScaleVelocityValues Values;
};
struct TLengthPercentFields {
  TLengthPercentValues Values;
};
struct TFixedLengthFields {
  TFixedLengthValues Values;
};
struct TTimeShiftFields {
  TTimeShiftValues Values;
};
struct TTransposeFields {
  TTransposeValues Values;
};
// Tpqn: the song's, for the grid's note values.
struct TQuantizeFields {
  int32_t Tpqn = 120;
  TQuantizeSettings Values;
};
struct THarmonyFields {
  THarmonyParams Values;
};
struct TMidiDelayFields {
  int32_t Tpqn = 120;
  TMidiDelayValues Values;
};
struct TEditEventFields {
  TEditEventValues Values;
};
// A position for a new event (Caption: the prompt); ticks in and out.
struct TEventTimeFields {
  std::string Caption;
  int64_t Ticks = 0;
};
struct TCutCopyFields {
  bool Cut = false;
  TCutCopyValues Values;
};
struct TDeleteFields {
  TDeleteValues Values;
};
struct TPasteFields {
  TPasteDialogValues Values;
};
struct TAutoChopFields {
  TChopOptions Values;
};
// Clip: the clip the event goes into (its track's channel and card).
struct TProgramChangeFields {
  TTrackClip* Clip = nullptr;
  TProgramChangeValues Values;
};
// The song's ticks per quarter note in and out.
struct TTimeBaseFields {
  int16_t Tpqn = 120;
};
