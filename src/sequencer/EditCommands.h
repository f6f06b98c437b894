#pragma once
// The sequencer's edit commands: each asks its dialogs (Ui().Ask on the
// fields of EditDialogs.h), fills the event filter for its operation, lets the user
// narrow it with the event limiter, and runs the edit inside the edit guard as
// one undo step with its caption. A refusal, a Cancel or an edit that changed
// nothing leaves no step. GUI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sequencer/EditDialogs.h"
#include "sequencer/EventRangeOps.h"

class TSequencer;
class TSelectionClipboard;
class TTrackClip;
struct TEventRecord;

class TEditCommands {
 public:
  explicit TEditCommands(TSequencer& seq);
  ~TEditCommands();

  // The clip of the clip editor in front, null when none is (the song windows fill this link).
  std::function<TTrackClip*()> FrontClipEditorClip;
  // The working filter and the second one of randomize and interpolate; the
  // quantize settings and the harmonizer's parameters are the sequencer's.
  TEventRangeRecord Range, SecondRange;
  TQuantizeSettings& Quantize;
  THarmonyParams& Harmony;
  TMidiDelayValues MidiDelay;

  bool CanEdit();
  bool DoScaleVelocities();
  bool DoScaleLengths();
  bool DoFixedLengths();
  bool DoTimeShift();
  bool ShiftX(int32_t ticks);
  bool DoForceToKey();
  bool DoTranspose();
  bool DoRandomize();
  bool DoQuantize();
  bool DoInterpolate();
  bool DoThin();
  bool DoHarmonize();
  bool DoMidiDelay();
  bool InsertEvent(int64_t ticks, TTrackClip* clip);
  bool EditEvent(TEventRecord* event, TTrackClip* clip);
  bool InsertSysXEvent(int64_t ticks, TTrackClip* clip);
  // A program change at ticks (song time) in the clip's pattern, on its track's channel.
  bool InsertProgramChange(int64_t ticks, TTrackClip* clip);
  // Rescales the whole song to the time base the user picks.
  bool ChangeTPQN();
  // The rescale itself, for a time base chosen elsewhere (1..32767; the same one changes nothing).
  bool ApplyTPQN(int32_t tpqn);
  // The clipboard commands over the loop range and the selected clips.
  bool CopyOrCut(bool cut);
  bool DeleteSelection();
  bool DoPaste();
  bool AutoChop(TTrackClip* clip);
  TSelectionClipboard& Clipboard() { return *Clipboard_; }

 private:
  // Selects the front clip editor's clip alone; answers it (null when none).
  TTrackClip* SelectClipEditorTrack();
  bool ClipEditorSelectionOnly();
  TEventRangeSong Song();
  bool RunEditOperation(const char* caption, int16_t kind, TEventRangeParams p);
  // Runs body inside the edit guard as one whole-song step; body answers whether it changed the song.
  bool RunStep(const char* caption, int16_t kind, const std::function<bool()>& body);
  bool ThinEvents(int32_t n);
  bool HarmonizeSelection();
  bool DelayNotes(const TMidiDelayValues& v);
  template <class F>
  void ForSelectedPatterns(F&& visit);

  TSequencer& Seq_;
  TTrackClip* EditorClip_ = nullptr;
  std::unique_ptr<TSelectionClipboard> Clipboard_;
  // The limiter's record as a clipboard filter (kind, value and channel tests).
  struct TRangeFilter;
};

// The clipboard file's header as the paste dialog shows it: copy start and end
// rescaled to the song's time base (tpqn), and the first copied clip's track.
// A file shorter than the header leaves v as it was.
void ReadClipboardHeader(const std::string& file, int32_t tpqn, TPasteDialogValues& v);
