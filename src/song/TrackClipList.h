#pragma once
// The clips of one sequencer track ("TClP"), and the audio pattern ("APtt").

#include "song/Pattern.h"
#include "song/SequencerList.h"
#include "song/SongServices.h"

class TTrackClip;
class TSequencerTrackBase;
class TTrackFolder;

class TTrackClipList : public TCustomSequencerList {
 public:
  // A pattern's list of its clips does not own them.
  explicit TTrackClipList(bool ownsClips = true) : OwnsClips(ownsClips) {}
  ~TTrackClipList() override;

  const bool OwnsClips;

  TTrackClip* GetClip(int index) const { return static_cast<TTrackClip*>(Get(index)); }
  void SetClip(int index, TTrackClip* clip) { Put(index, clip); }
  void Clear() override;
  virtual void SelectClipsInRange(int32_t from, int32_t to, int mode, bool flag);
  virtual void DeselectAllEvents();
  TTrackClip* FindById(int32_t id) const;
  bool IsIdFree(int32_t id) const;
  void RenewIds(TTrackFolder& root);
  void RenewTakenIds(TTrackFolder& root);
  int32_t LastEndTime() const;
  void ClipsAt(TCustomXSList& target, int64_t tick) const;
  int CountStartingUpTo(int64_t tick) const;
  void CollectSelected(TCustomXSList& target) const;
  bool AnySelected() const;
  void SelectAll(bool flag);
  void ForgetAudioFile(int32_t id);
  void Sort();
  // The order Sort leaves: by start, then end, empty slots last.
  static bool SortsBefore(const void* a, const void* b);
  void SetMarked(bool flag);
  int64_t SaveToStream(TStream& s);
  int64_t LoadFromStream(TStream& s, TSequencerTrackBase* track);
};

class TAudioPattern : public TPattern {
 public:
  explicit TAudioPattern(void* owner = nullptr);
  ~TAudioPattern() override;

  TAudioPoolEntry* AudioFile = nullptr;
  int32_t AudioFileId = -1;
  int32_t LengthMs = 0;
  uint32_t RangeEnd = 0;
  uint32_t RangeStart = 0;
  uint8_t UseRange = 0;

  void DoChange() override;
  int64_t LoadFromStream(TStream& s) override;
  int64_t SaveToStream(TStream& s) override;
  std::string GetName() const override;
  bool IsAudioPattern() const override { return true; }

  TAudioPoolEntry* GetAudioFile() const { return AudioFile; }
  void SetAudioFileId(int32_t id);
  void SetRange(uint32_t start, uint32_t end);
  void SetUseRange(bool flag);
  void ResolveAudioFile();
  void UpdateLengthMs();
  int64_t AudioLengthTicks(int64_t tick) const;
  int64_t FramesBetween(int64_t tick1, int64_t tick2) const;
};

// Clears the mark byte of every clip of every track below a folder.
void ClearMarks(TTrackFolder& folder);
