#pragma once
// The nodes of the song's track tree: the common track object and folders,
// with change flags that run up the tree, stored as "TrkO" and "TrkF".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "song/SequencerList.h"
#include "base/Streams.h"

class TTrackFolder;
class TTrackObject;
class TTrackClip;
class TTrackClipList;
class TSongContext;
class TArrangementRoot;

// The track settings dialog (Ui().Ask): it changes Track while it is open, and
// Cancel leaves those changes in place.
struct TTrackSettingsFields {
  TTrackObject* Track = nullptr;
};

struct TTrackRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TTrackObject {
 public:
  // With an owner list the node belongs to the current song.
  explicit TTrackObject(TCustomSequencerList* ownerList = nullptr);
  virtual ~TTrackObject();
  TTrackObject(const TTrackObject&) = delete;
  TTrackObject& operator=(const TTrackObject&) = delete;

  bool OwnsContent = true;
  bool Destroying = false;
  int32_t RowHeight = 38;
  TTrackRect RowRect;
  bool HasSelectedClips = false;
  int32_t ClipsEndTime = 0;
  bool Active = true;
  bool MuteChanged = true, SoloChanged = true, RecordChanged = true, ChildrenChanged = false, ActiveChanged = true,
       ClipDataChanged = true, ClipListChanged = true, MixChanged = true, OutputChanged = true, NameChanged = true;
  TSongContext* Sequencer = nullptr;
  TArrangementRoot* Arrangement = nullptr;
  TTrackFolder* Parent = nullptr;
  TCustomSequencerList* OwnerList = nullptr;
  int32_t UpdateCount = 0;
  bool Mute = false;
  bool Solo = false;
  bool Record = false;
  std::string Name;

  virtual void SetMute(bool flag);
  virtual void SetSolo(bool flag);
  virtual void SetRecord(bool flag);
  virtual void Update() {}
  virtual std::string GetName() const { return Name; }
  virtual void Clear() {}
  virtual bool Contains(const TTrackObject* node) const { (void)node; return false; }
  virtual void RebuildClips() {}
  virtual void SelectAllClips(bool flag) { (void)flag; }
  virtual void SelectClips(int32_t from, int32_t to, int mode, bool flag) { (void)from, (void)to, (void)mode, (void)flag; }
  virtual int64_t LoadFromStream(TStream& s);
  virtual int64_t SaveToStream(TStream& s);
  virtual int64_t LoadFromFile(const std::string& fileName);
  virtual int64_t SaveToFile(const std::string& fileName);
  virtual void InsertHere(TTrackObject* node) { (void)node; }
  virtual void CheckUpdate();
  virtual void BeginUpdate();
  virtual void EndUpdate();
  virtual TTrackClip* GetClipById(int32_t id) { (void)id; return nullptr; }
  virtual bool IsClipIdFree(int32_t id) { (void)id; return true; }
  virtual void DeselectAllEvents() {}
  virtual void ShowPlugin() {}
  virtual void FreeCaches() {}

  virtual bool IsFolder() const { return false; }
  virtual bool IsSequencerTrack() const { return false; }

  void SetName(const std::string& name);
  void SetActive(bool flag);
  void NotifyNameChanged();
  void NotifyClipListChanged();
  void NotifyClipDataChanged();
  void NotifyMuteChanged();
  void NotifyActiveChanged();
  void NotifySoloChanged();
  void NotifyRecordChanged();
  void NotifyChildrenChanged();
  void NotifyMixChanged();
  void NotifyOutputChanged();
  void MarkAllDirty();
  bool IsAudible() const { return Active && !Mute; }
  void SetParent(TTrackFolder* folder);
  bool EditSettings();
  void SoloExclusive();
  void UnsoloAll();

 protected:
  // Reads the "TrkO" fields into this node; the caller runs it inside the node's bracket.
  void ReadTrackObjectChunk(TStream& s, bool& found);
  void WriteTrackObjectChunk(TStream& s);
};

// What the track tree needs of a sequencer track (the track class derives from it).
class TSequencerTrackBase : public TTrackObject {
 public:
  using TTrackObject::TTrackObject;
  bool IsSequencerTrack() const override { return true; }
  // Passes the raised flags up to the parent folder (the track extends it with its own work).
  void Update() override;
  virtual TTrackClipList& Clips() = 0;
  virtual void RemovePlayClip(TTrackClip* clip) { (void)clip; }
  virtual int16_t MidiChannel() const = 0;
  virtual int32_t TrackId() const = 0;
  virtual void SetTrackId(int32_t id) = 0;
  // Clip selection of the track changed (it repaints).
  virtual void ClipSelectionChanged() { NotifyClipListChanged(); }
};

// Creates the sequencer tracks that folder chunks hold (the track class installs it).
using TSequencerTrackFactory = std::function<std::unique_ptr<TTrackObject>(TCustomSequencerList* ownerList)>;
void SetSequencerTrackFactory(TSequencerTrackFactory factory);

// A folder's children, in display order; not owning (the folder frees them).
class TTrackNodeList : public TCustomSequencerList {
 public:
  TTrackObject* GetNode(int index) const { return static_cast<TTrackObject*>(Get(index)); }
};

class TTrackFolder : public TTrackObject {
 public:
  explicit TTrackFolder(TCustomSequencerList* ownerList = nullptr);
  ~TTrackFolder() override;

  bool AnySoloBelow = false;
  TTrackNodeList Children;

  void SetMute(bool flag) override;
  void SetSolo(bool flag) override;
  void SetRecord(bool flag) override;
  void Update() override;
  void Clear() override;
  bool Contains(const TTrackObject* node) const override;
  void RebuildClips() override;
  void SelectAllClips(bool flag) override;
  void SelectClips(int32_t from, int32_t to, int mode, bool flag) override;
  int64_t LoadFromStream(TStream& s) override;
  int64_t SaveToStream(TStream& s) override;
  void InsertHere(TTrackObject* node) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  TTrackClip* GetClipById(int32_t id) override;
  bool IsClipIdFree(int32_t id) override;
  void DeselectAllEvents() override;
  void FreeCaches() override;
  virtual void NumberTracks(int32_t& counter);
  bool IsFolder() const override { return true; }
  virtual bool IsArrangementRoot() const { return false; }

  void AddChild(TTrackObject* node);
  void RemoveChild(TTrackObject* node);
  TTrackObject* GetChild(int index) const { return Children.GetNode(index); }
  void InsertChild(TTrackObject* node, int index);
  int32_t NewClipId();
  bool AnySoloBelowNow() const;
};

// The root of the track tree as the song model uses it; the arrangement derives its root from it.
class TArrangementRoot : public TTrackFolder {
 public:
  using TTrackFolder::TTrackFolder;
  bool IsArrangementRoot() const override { return true; }
  virtual void RemoveSelectedClip(TTrackClip* clip) { (void)clip; }
  virtual void ForgetComposerClip(TTrackClip* clip) { (void)clip; }
  virtual int64_t SnapClipTime(int64_t ticks, int mode) { (void)mode; return ticks; }
};

int CompareTrackIds(const TSequencerTrackBase& a, const TSequencerTrackBase& b);
