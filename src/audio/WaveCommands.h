#pragma once
// The wave editor's commands on one wave object: what its Edit, Process and
// Loop menus and its tool buttons run. Each edit is one undo step (while audio
// undo is on) whose redo repeats it exactly. Prompts and dialogs go through
// Ui(), so headless callers answer them from queues.

#include <cstdint>
#include <functional>
#include <string>

class TWaveFileObject;
class TUndoRedo;

// The editor window is to refresh its controls and menus (playing, recording or
// the undo history changed).
constexpr uint32_t WM_WAVE_EDITOR_REFRESH = 0x617;
struct TWaveFormatEx;

enum class TWaveCommand {
  SelectAll,
  AddNoise,
  Crop,
  DCAdjust,
  InsertSilenceBefore,
  InsertSilenceAfter,
  Reverse,
  Repeat,
  Speed,
  Trim,
  Fade,
  Invert,
  Normalize,
  NormalizePartial,
  Quantize,
  ScaleAmplitude,
  Silence,
  FadeIn,
  FadeOut,
  SaveLoop,
  SelectLoop,
  ClearLoop,
  XFadeLoop,
  ConvertFormat,
};

// Runs a command now, on the object's selection; false when it was refused,
// cancelled or failed (the user has been told why).
bool RunWaveCommand(TWaveFileObject& wave, TWaveCommand command);

// Commands that run after the menu has closed, through the GUI hand-off.
enum TWavePostedCode : int32_t {
  kWavePostPaste = 12217,
  kWavePostRevert = 12218,
  kWavePostCut = 12219,
  kWavePostCopy = 12220,
  kWavePostDelete = 12221,
  kWavePostPlaybackEnded = 12222,
  kWavePostNotifyData = 12223,
  kWavePostUndo = 12224,
  kWavePostRedo = 12225,
  kWavePostCopyToFile = 12226,
};
void PostWaveCommand(TWaveFileObject& wave, int32_t code);
// Runs a posted code now; false when the command did nothing.
bool HandlePostedWaveCommand(TWaveFileObject& wave, int32_t code);
// Drops the object's pending posts (it is going away).
void CancelWaveCommandPosts(TWaveFileObject& wave);

// Neither playing nor recording.
bool WaveIsIdle(const TWaveFileObject& wave);
// True when idle and, with needRange, the selection is not empty; else tells the user.
bool RequireWaveSelection(TWaveFileObject& wave, bool needRange);
// Where Paste puts its audio: the play position, or the selection start when
// the "Edit Pos" setting says so (read at each call).
uint32_t WaveEditPosition(const TWaveFileObject& wave);
int32_t WaveEditPosSetting();
void SetWaveEditPosSetting(int32_t value);

// Resamples [start, end) by factor (0.5: half as long, an octave up) in place.
bool ChangeWaveSpeed(TWaveFileObject& wave, uint32_t start, uint32_t end, bool makeStep, float factor);
// Inserts count copies of [start, end) right after it; step (may be null) gets the copies' range.
bool RepeatWaveSelection(TWaveFileObject& wave, uint32_t start, uint32_t end, TUndoRedo* step, int32_t count);
// False with a message when count copies of [start, end) would pass the wave's
// frame limit or 4 GiB of data.
bool RepeatCountFits(const TWaveFileObject& wave, uint32_t start, uint32_t end, int64_t count);

// The format dialog of "Convert Format" or of the new files' format on format;
// false on Cancel or on a format the editor cannot work in (the user is told).
enum class TWaveFormatChoice { Convert, NewFiles };
bool AskWaveFormat(TWaveFormatChoice which, TWaveFormatEx& format);
// The Options menu's "Default Format For New Files".
bool ChooseNewFileFormat();

// Makes the object's redo of Speed and Repeat steps run these commands again.
void InstallWaveCommandRedo(TWaveFileObject& wave);

// Test seam: called with the converted file just before Speed pastes it.
std::function<void(const std::string& converted)>& BeforeSpeedPasteHook();

// Choices of the Options menu that only the GUI can make; unset ones leave
// their items disabled.
struct TWaveMenuDialogs {
  // The program's choice of its audio work folder.
  std::function<void()> ChangeWorkFolder;
};
TWaveMenuDialogs& WaveMenuDialogs();
