#pragma once
// Bounded undo history. A step holds two snapshots written by its owner (the
// state before and after an edit) and a restore callback that reads one back.
// Finished file steps keep their snapshots in work files, not in memory.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/FastList.h"
#include "base/Streams.h"

class TUndoManager;
class TUndoRedo;

using TUndoRestoreCallback = std::function<void(TUndoRedo& step, bool isUndo)>;

// Memory stream whose storage grows with 2048 bytes of head room.
class TUndoStream final : public TStream {
 public:
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t GetPosition() const override { return Position_; }
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override { return Size_; }
  void SetSize(int64_t size);
  const uint8_t* Memory() const { return Data_.get(); }
  size_t Capacity() const { return Capacity_; }
  void SaveToFile(const std::string& fileName) const;
  // Loads the whole file; expectedSize >= 0 must match the file's size.
  void LoadFromFile(const std::string& fileName, int64_t expectedSize = -1);

 private:
  void Reserve(int64_t size);
  std::unique_ptr<uint8_t[]> Data_;
  int64_t Capacity_ = 0;
  int64_t Size_ = 0;
  int64_t Position_ = 0;
};

// One undo step: snapshots in files between uses.
class TUndoRedo {
 public:
  explicit TUndoRedo(TUndoManager* manager);
  virtual ~TUndoRedo();
  TUndoRedo(const TUndoRedo&) = delete;
  TUndoRedo& operator=(const TUndoRedo&) = delete;

  virtual void DeleteFiles();
  virtual void StoreSnapshot();
  virtual void LoadSnapshot();
  virtual void Prepare();

  // Trimmed of blanks and control characters; "Untitled" when nothing remains.
  void SetCaption(const std::string& text);

  TUndoManager* Manager;
  TUndoRestoreCallback OnRestore;
  std::string Caption;
  std::string UndoFile, RedoFile;
  int16_t Kind = 0;
  void* Data = nullptr;
  std::unique_ptr<TUndoStream> UndoStream, RedoStream;
  std::array<std::unique_ptr<TFileStream>, 2> ExtraUndoStreams, ExtraRedoStreams;
  std::array<std::string, 2> ExtraUndoFiles, ExtraRedoFiles;

 protected:
  void CloseExtraStreams();
  // Sizes of the two snapshot files as written; a file that differs on reload
  // was damaged outside the program and is refused.
  int64_t UndoFileSize_ = -1, RedoFileSize_ = -1;
};

// Step with two extra open file streams per side for owners writing several streams.
class TFileUndoRedo : public TUndoRedo {
 public:
  using TUndoRedo::TUndoRedo;
  void StoreSnapshot() override;
  void LoadSnapshot() override;
  void Prepare() override;
};

// Step that keeps both snapshots in memory and uses no files.
class TMemUndoRedo final : public TUndoRedo {
 public:
  using TUndoRedo::TUndoRedo;
  void DeleteFiles() override {}
  void StoreSnapshot() override {}
  void LoadSnapshot() override;
  void Prepare() override;
};

class TUndoManager : public TXSList {
 public:
  TUndoManager();
  ~TUndoManager() override;

  void Clear() override;
  bool CanUndo() const { return CurrentIndex >= 0; }
  bool CanRedo() const { return CurrentIndex + 1 < Count(); }
  TUndoRedo* GetStep(int index) const;
  void AddStep(TUndoRedo* step);
  bool Undo();
  bool Redo();
  void TruncateRedo();

  void SetPlainSteps(bool flag) { PlainSteps = flag; }
  void SetExtension(const std::string& text) { Extension = text; }
  void SetFolder(const std::string& text) { Folder = text; }
  std::string GetFolder() const;

  bool PlainSteps = false;
  std::string Extension = ".tmp";
  std::string Folder;
  int32_t Depth = 64;
  int32_t CurrentIndex = -1;

 private:
  void FreeSteps(int from, int to);
};

// The shared default folder: data root + "Work/UndoRedo/" (made on first use).
std::string DefaultUndoFolder();

// The kinds of the song's undo steps. The kind is written first into both
// snapshots of a step and decides what they hold, so the numbers are fixed.
enum TUndoKind : int16_t {
  ukNoteChange = 0,  // kinds 0, 1, 4, 5, 68, 69: one clip and its pattern
  ukNoteInsert = 1,
  ukWholeSong = 2,  // a one-clip kind begun without its clip keeps the whole song
  ukNoteErase = 4,
  ukControllerLane = 5,
  ukTempoList = 6,
  ukPaste = 7,
  ukCut = 9,  // cut or delete of the selection
  ukThinControllers = 17,
  ukScaleVelocities = 18,
  ukTranspose = 19,
  ukTimeshift = 20,
  ukFixedNoteLengths = 21,
  ukScaleLengths = 22,
  ukRandomizeEvents = 23,
  ukQuantize = 24,
  ukInterpolate = 26,
  ukNoteFunctions = 27,  // harmonize, MIDI delay
  ukForceToKey = 30,
  ukRecording = 32,  // the whole song before and after
  ukMoveClips = 34,  // clips moved between tracks
  ukDragTrack = 35,
  ukDeleteClip = 36,
  ukClipProperties = 37,
  ukDuplicateTrack = 38,
  ukDeleteTrack = 39,
  ukInsertFolder = 40,
  ukInsertTracks = 41,
  ukInsertNewClip = 42,
  ukTrackSettings = 43,
  ukMeterKeys = 44,
  ukMarkers = 45,
  ukSysXBanks = 46,
  ukLoadClip = 48,
  ukSplitClip = 49,
  ukMergeClips = 50,
  ukResetClipOffsets = 51,  // the arranger's one-clip command
  ukUnlinkClip = 52,        // the arranger's one-clip command
  ukChangeTpqn = 53,
  ukAdjustStartOffset = 54,
  ukAdjustClipDuration = 55,
  ukSnapClipStart = 56,
  ukWavePool = 57,  // the audio pool writes its own data
  ukInsertAudioClip = 59,
  ukInsertSysX = 60,
  ukRemoveOffsets = 61,
  ukLinkClips = 62,
  ukUnlinkClips = 63,
  ukCopyClips = 64,  // clips dragged with the copy key
  ukFreezeTracks = 65,
  ukComposeClip = 66,  // the whole song
  ukShiftX = 67,
  ukEditEvent = 68,  // edit, insert or key-record events of one clip
  ukDeleteEvent = 69,
  ukAutoChop = 70,
};

// The new step is prepared and owned by the caller until AddStep.
TUndoRedo* NewUndoStep(TUndoManager* manager, const std::string& caption, int16_t kind,
                       TUndoRestoreCallback callback, void* data);
TUndoRedo* NewMemUndoStep(TUndoManager* manager, const std::string& caption, int16_t kind,
                          TUndoRestoreCallback callback, void* data);

// The user's undo depth for new histories (the options' NumUndos); the
// application installs the source. Answers 0 when none is installed.
void SetUndoDepthSource(int32_t (*source)());
int32_t ConfiguredUndoDepth();
