#pragma once
// The selection clipboard of the arrangement: copy, cut and delete of a time
// range and the selected clips (with optional tempo, meter/key and marker
// blocks) into a file, and paste of that file, once or repeated.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Streams.h"

class TTrackFolder;
class TTrackClip;
class TPattern;
class TSequencerTrackBase;
class TPatternList;
class TEditGuard;
class TTempoList;
class TMeterKeys;
class TMarkers;
class TAudioPool;
struct TEventRecord;

// What the clipboard needs of the song (the track master fills it in).
struct TClipboardSong {
  TTrackFolder* Root = nullptr;
  TPatternList* Patterns = nullptr;
  TEditGuard* Guard = nullptr;
  TTempoList* Tempo = nullptr;
  TMeterKeys* Meter = nullptr;
  TMarkers* Markers = nullptr;
  TAudioPool* Pool = nullptr;
  std::function<int32_t()> Tpqn;
};

// Which events and extra blocks a copy or paste lets through.
struct TClipboardFilter {
  std::function<bool(const TEventRecord&)> Admits;  // empty admits every event
  bool Tempo = false, Meter = false, Markers = false;
  static TClipboardFilter NotesOnly();
};

enum TPasteRepeat : int32_t {
  kPasteSnapToNearest = 0,
  kPasteFixedSpacing = 1,
  kPasteNearestBar = 2,
  kPasteNearestBarWithOffset = 3,
  kPasteLogical = 4,
  kPasteLogicalToNextBar = 5,
};

struct TPasteOptions {
  int32_t StartTrack = 1;  // 1-based in the flat track order
  int32_t To = 0;
  int32_t Repetitions = 1;
  int32_t RepeatType = kPasteNearestBar;
  int32_t Spacing = 0;
  bool Overwrite = false;
  bool ToOneTrack = false;
  bool Unlink = false;
  bool RemoveOffsets = false;
  const TClipboardFilter* Filter = nullptr;
  TTrackClip* TargetClip = nullptr;
};

// What CopyRangeToStream takes out of the song besides copying the range.
struct TCopyRangeOptions {
  bool CutEvents = false;        // remove the copied events (and extras)
  bool CutClipSections = false;  // remove the clips' parts inside the range
  bool DeleteSpace = false;      // close the gap: later material moves left
  bool WithExtras = false;       // tempo, meter/keys and markers too
  std::string Caption;           // of the undo step; empty: "Cut"
  const TClipboardFilter* Filter = nullptr;
};

// What "Delete" removes from the selection.
enum TDeleteMode : int32_t {
  kDeleteClips = 1,           // the clips' parts inside the range
  kDeleteEvents = 2,          // the events inside the range, clips stay
  kDeleteEventsAndClips = 3,  // both
  kDeleteNotes = 4,           // note events only
};

class TSelectionClipboard {
 public:
  explicit TSelectionClipboard(TClipboardSong song);

  // Data root + "Work/seqClipboard3.03" and "Work/deltmp3.03".
  std::string ClipboardFile;
  std::string DeleteTempFile;

  // Writes the range's patterns, clips (and extras) to s and cuts what the options say, as one undo step.
  int64_t CopyRangeToStream(TStream& s, int32_t start, int32_t end, const TCopyRangeOptions& options);
  // Modes 2 and 3 copy notes only; cut removes the copied events once the
  // clipboard file is written (a failed write throws and removes nothing).
  void CopySelection(int32_t selStart, int32_t selEnd, int mode, bool cut);
  void DeleteSelection(int32_t selStart, int32_t selEnd, TDeleteMode mode);
  bool ClipboardExists() const;
  int64_t PasteRange(TStream& s, const TPasteOptions& options);
  // Reads the clipboard file and pastes it; false when there is nothing to paste.
  bool PasteFromClipboard(const TPasteOptions& options);

 private:
  struct TPasteRun;
  int64_t NearestBar(int64_t t);
  int64_t NextBar(int64_t t);
  // The steps of a paste.
  int64_t NextPastePosition(const TPasteRun& run, int64_t pos);
  void PlacePasteRegion(TPasteRun& run);
  std::unique_ptr<TPattern> ReadPastedPattern(TStream& s, TPasteRun& run);
  void PastePatterns(TStream& s, TPasteRun& run);
  void ClearPasteRegion(TPasteRun& run, TSequencerTrackBase& track);
  void PasteClips(TStream& s, TPasteRun& run, int64_t delta);
  void PasteExtras(TStream& s, TPasteRun& run, int64_t pos);
  TClipboardSong Song_;
};
