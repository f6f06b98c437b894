#pragma once
// A clip: a window of a pattern placed on a track's time line ("CliP"), and clip files (".xclip").

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "song/SongServices.h"
#include "base/Streams.h"
#include "song/TrackObject.h"

class TPattern;
class TTrackClip;
class TSequencerTrackBase;

// The default folder of the clip-file dialogs ("seqpresets/xclips/" under the program folder).
void SetClipFileFolder(const std::string& folder);
const std::string& ClipFileFolder();

// The clip properties dialog (Ui().Ask) over Clip; the caller holds the undo step.
struct TClipEditFields {
  TTrackClip* Clip = nullptr;
};

class TTrackClip {
 public:
  explicit TTrackClip(TSequencerTrackBase* track = nullptr);
  virtual ~TTrackClip();
  TTrackClip(const TTrackClip&) = delete;
  TTrackClip& operator=(const TTrackClip&) = delete;

  int32_t PlayIndex = 0;
  std::array<int16_t, 511> NoteCounts{};  // index key + 255
  TSequencerTrackBase* Track = nullptr;
  TPattern* Pattern = nullptr;
  std::unique_ptr<TAudioPlayBuffer> PlayBuffer;
  bool EventTableOpen = false;
  int32_t PatternLength = 1;
  int32_t DragStart = -1, DragLength = -1, DragTrack = -1;
  int32_t LastEventTime = 1;
  int32_t EndTime = 1;
  int64_t Start = 0;
  int32_t ClipId = 0;
  int32_t PatternId = 0;
  int32_t Duration = 0;
  int64_t PatternStart = 0;
  int32_t StartOffset = 0;
  int32_t UpdateCount = 0;
  int32_t AudioEndSample = 0, AudioStartSample = 0;
  int32_t AudioStartTick = 0, AudioEndTick = 0;
  uint8_t Selected = 0;
  uint8_t Dirty = 1;
  uint8_t AudioLocatePending = 0;
  uint8_t Destroying = 0;
  uint8_t Marked = 0;
  uint8_t Visible = 1;
  uint8_t HasSelectedEvents = 0;
  TTrackRect PaintRect;
  uint8_t PaintRectValid = 0;

  int16_t& NoteCount(int key) { return NoteCounts[static_cast<size_t>(key + 255)]; }
  // Takes the clip's audio player off the card it plays on (audio lock held).
  void StopAudioPlayer();
  // Makes the audio player play the pattern's pool entry (GUI thread).
  void FollowAudioFile();
  TAudioPoolEntry* PlayBufferEntry = nullptr;  // the entry PlayBuffer plays

  virtual int64_t GetStart() const { return Start; }
  virtual int32_t GetLastEventTime() const { return LastEventTime; }
  virtual int32_t GetEndTime() const { return EndTime; }
  virtual void Recalc();

  void SetPattern(TPattern* pattern);
  void SetPatternById(int32_t id);
  void SetPatternStart(int64_t ticks);
  void SetStartOffset(int32_t ticks);
  void SetDuration(int32_t ticks);
  void SetSelected(bool flag);
  void SetHighlight(bool flag) { HasSelectedEvents = flag ? 1 : 0; }
  void UpdateHighlight(bool force);
  void SetTrack(TSequencerTrackBase* track);
  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate();

  void Assign(const TTrackClip& source);
  void Locate(int32_t tick);
  // Locate in two halves: the pattern's search for the cursor at a song tick,
  // which needs no lock on the GUI thread, and the cursor put there with the
  // notes and the audio player reset (audio lock held).
  int32_t LocateIndex(int32_t tick) const;
  void LocateAt(int32_t index);
  void RefreshAudio();
  // GUI thread: the clip's audio file was edited; its player reads again and relocates.
  void AudioFileEdited();
  bool IsLinked() const;
  bool Overlaps(int64_t from, int64_t to) const;
  void SnapStart(int mode);
  void Unlink(bool adjusted);
  void UnlinkAsk();
  void UnlinkIf(bool adjusted);
  void SelectOnly();
  void SelectOnlyWidenLoop();
  void StepInput(int32_t key, int32_t velocity);
  bool EditProperties();
  bool ShowEventTable();
  void ForgetEventTable() { EventTableOpen = false; }
  void FreeEventTable();
  void Changed();
  void PatternChanged();
  void ShowAudioFile();

  // File dialogs for clip files, starting in the remembered folder (section "CLIPDLG", key "BROWSEDIR").
  bool BrowseClipFile(std::string& path);
  bool SaveClipFileAs();
  bool LoadFromClipFile(const std::string& path, int32_t tick);
  bool SaveToClipFile(const std::string& path);
  int64_t ReadClipFile(TStream& s, int32_t tick);
  int64_t WriteClipFile(TStream& s);
  int64_t SaveToStream(TStream& s);
  int64_t LoadFromStream(TStream& s);

 private:
  void Extent(int32_t lastStart);
  TSongContext* Song() const;
  void Touch();
};
