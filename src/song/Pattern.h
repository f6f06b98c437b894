/*
 * Declares the pattern, an event list with a name, colours and the clips that show it, and the
 * list that owns a song's patterns. Setters report through Changed, which leads to DoChange and on
 * to the clips; writing a field directly skips that.
 */
#pragma once
// Patterns: named event lists that clips show, and the song's pattern list ("PTNs").

#include <memory>
#include <string>

#include "song/EventList.h"

class TTrackClipList;

class TPattern : public TEventList {
 public:
  explicit TPattern(void* owner = nullptr);
  ~TPattern() override;

  // The clip list is only forward declared here, so the destructor has to be defined where its
  // full type is known.
  std::unique_ptr<TTrackClipList> Clips;
  uint32_t FrameColour = 0x0069070F;
  uint32_t TextColour = 0x00FFFFFF;
  uint32_t BackColour = 0x00BE0000;
  int32_t UserValue1 = 0;
  int32_t UserValue2 = 0;
  int32_t AudioFileIdOverride = -1;
  int32_t PatternId = -1;
  std::string Name;
  uint8_t UseColours = 0;
  uint8_t ShowName = 0;
  // Must be the same for saving and loading, as it decides whether an event chunk comes before the
  // pattern's own.
  bool WithEvents = true;
  bool KeepStoredId = true;

  void DoChange() override;
  int64_t LoadFromStream(TStream& s) override;
  int64_t SaveToStream(TStream& s) override;
  virtual std::string GetName() const { return Name; }
  virtual void NormalizeAndRefresh();
  // TPatternList casts to TAudioPattern on the strength of this, so only that class and its
  // descendants may answer true.
  virtual bool IsAudioPattern() const { return false; }

  void UnlinkClips();
  void NormalizeStart();
  void ShiftClipStarts(int32_t d);
  void SetName(const std::string& name);
  void SetPatternId(int32_t id);
  void SetUseColours(bool flag);
  void SetShowName(bool flag);
  bool SameAs(TPattern* other);

 protected:
  // The pattern's own chunk fields, read into this pattern (inside its bracket).
  void ReadPatternChunk(TStream& s);
};

class TAudioPattern;

class TPatternList : public TCustomSequencerList {
 public:
  TPatternList() = default;
  ~TPatternList() override;

  // May be null, since slots can be emptied.
  TPattern* GetPattern(int index) const { return static_cast<TPattern*>(Get(index)); }
  void Clear() override;
  void BeginUpdate() override;
  void EndUpdate() override;
  TPattern* FindById(int32_t id) const;
  int32_t NewPatternId() const;
  TPattern* NewPattern(int32_t audioFileId);
  TAudioPattern* NewAudioPattern();
  void DeleteUnusedPatterns();
  void DetachAudioFile(int32_t id);
  bool UsesAudioFile(int32_t id) const;
  void RefreshAudioPatternsOf(int32_t id);
  void RefreshAudioPatterns();
  void RefreshPatterns();
  void SetPatternAt(int index, TPattern* pattern) { Put(index, pattern); }
  int64_t SaveToStream(TStream& s);
  int64_t LoadFromStream(TStream& s);
};
