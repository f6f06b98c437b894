#pragma once
// The song's audio pool: the audio files its audio clips play, each an open
// wave object under a pool id. Clips refer to an entry by id only. The pool is
// written into the project as the "SqWv" chunk, and as a file table (id and
// path pairs) into clipboard, clip-file and undo streams.
//
// Threads: everything here runs on the GUI thread. The audio thread reaches
// an entry only through the play buffers it hands out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "song/SongServices.h"

class TWaveFileObject;
class TSongAudioPool;

// One file of the pool. The entry fields the song reads (file name, rate,
// frames) follow the wave object after every open or change.
class TSongAudioFile : public TAudioPoolEntry {
 public:
  explicit TSongAudioFile(TSongAudioPool& pool);
  ~TSongAudioFile();
  TSongAudioFile(const TSongAudioFile&) = delete;
  TSongAudioFile& operator=(const TSongAudioFile&) = delete;

  TSongAudioPool& Pool;
  std::unique_ptr<TWaveFileObject> Wave;
  bool FromRecording = false;    // made by track recording
  bool SavedWithProject = true;  // part of the project as last written

  // The file name without its folder.
  std::string GetFileName() const;
  // Opens the file itself (edited in place where it can be, native format).
  bool OpenEntryFile(const std::string& name);
  // A new empty wave file; marks the song changed unless quiet.
  bool NewFile(bool quiet);
  // Asks to save a modified or new wave: true goes on, false is Cancel.
  bool SaveIfModified();
  // A take or new wave that no clip needs (imported files never are).
  bool IsUnused(bool strict) const;
  // The "WAVE" record; 0 bytes (position kept) when the tag differs.
  int64_t LoadFromStream(TStream& s);
  int64_t SaveToStream(TStream& s);
  // Copies the wave's name, rate and length into the entry fields.
  void SyncFromWave();
};

struct TSeqWaveInfo {
  int32_t Id = -1;
  std::string FileName;
};
using TSeqWaveInfoArray = std::vector<TSeqWaveInfo>;
using TSeqWaveIdList = std::vector<int32_t>;

// What the pool needs of the project around it; every hook may stay empty.
struct TAudioPoolHost {
  std::function<std::string()> ProjectFileName;
  std::function<void()> Changed;                       // the song is modified
  std::function<bool()> CheckNotSyncOrRecording;       // false refuses the command
  // A section (frames) of an entry becomes a clip.
  std::function<void(TSongAudioFile&, uint32_t, uint32_t)> InsertAudioClip;
  std::function<void(TSongAudioPool&)> ShowPoolDialog;
  // The files the song's undo and redo steps name: they can still come back.
  std::function<std::vector<std::string>()> HistoryFiles;
};

// The folder of a stored file name that a missing file is searched in: its
// own folder, or nothing when that is the root or a top-level folder.
std::string PoolSearchFolderOf(const std::string& fileName);

class TSongAudioPool : public TAudioPool {
 public:
  // song: the song whose patterns refer to the entries (null: none).
  explicit TSongAudioPool(TSongContext* song = nullptr);
  ~TSongAudioPool() override;
  TSongAudioPool(const TSongAudioPool&) = delete;
  TSongAudioPool& operator=(const TSongAudioPool&) = delete;

  TAudioPoolHost Host;
  TSongContext* Song = nullptr;

  // ---- lookup ----
  int Count() const { return static_cast<int>(Entries_.size()); }
  TSongAudioFile* GetWave(int index) const;
  TSongAudioFile* WaveByID(int32_t id) override;
  int32_t FindFile(const std::string& name) override;
  bool IsIdFree(int32_t id) const;
  int32_t NewID() const;
  bool AnyModified() const;
  // keepHistory: a take an undo or redo step names counts as used (the pool
  // window's commands; a song going away takes its steps along).
  bool HasUnused(bool strict, bool keepHistory = false) const;
  bool UsesAudioFile(int32_t id) const;

  // ---- adding ----
  int32_t AddFile(const std::string& name) override;
  bool ImportFile(const std::string& name, bool notify, bool rememberFolder);
  bool ImportFiles(const std::vector<std::string>& names, bool notify, bool rememberFolder);
  bool ImportFilesDialog();
  TSongAudioFile* NewWave();
  TSongAudioFile* EditSelected();
  void EditWaveByID(int32_t id);
  // Takes an entry (ordered by file name afterwards).
  void Add(std::unique_ptr<TSongAudioFile> entry);

  // ---- removing ----
  void RemoveWave(TSongAudioFile* entry);
  void RemoveWaves(const TSeqWaveIdList& ids, bool notify);
  void RemoveWaveAsk(TSongAudioFile* entry, bool ask);
  void ClearAll(bool ask);
  void ClearUnused(bool ask);
  void DeleteUnusedFiles(bool ask, bool strict, bool keepHistory = false);
  // The files DeleteUnusedFiles would delete. A song being replaced notes them
  // first; once the new one is in, DeleteLeftFiles asks once and deletes those
  // that no entry of the pool plays now.
  std::vector<std::string> UnusedFileNames(bool strict) const;
  void DeleteLeftFiles(const std::vector<std::string>& names, bool ask);
  // Frees every entry (the song is cleared).
  void Clear();
  // Takes every entry out (a project being opened) and puts such entries back.
  std::vector<std::unique_ptr<TSongAudioFile>> TakeEntries();
  void PutEntries(std::vector<std::unique_ptr<TSongAudioFile>> entries);

  // ---- saving ----
  bool SaveModifiedWaves();

  // ---- streams ----
  int64_t LoadFromStream(TStream& s);
  int64_t SaveToStream(TStream& s);
  void WriteFileTable(TStream& s);
  // Reads the pairs that read whole; stops at the first one that does not.
  void ReadFileTable(TStream& s, TSeqWaveInfoArray& out);
  void RestoreEntries(const TSeqWaveInfoArray& infos);
  void RemoveEntriesNotIn(const TSeqWaveInfoArray& infos);
  // Undo takes these entries out; their files stay. A take not yet saved with
  // the project is remembered: restored, it is a take again, and until then
  // DeleteUnusedFiles still offers its file.
  void ForgetWaves(const TSeqWaveIdList& ids);
  // Files of takes undo took out, still on offer to DeleteUnusedFiles.
  const std::vector<std::string>& ForgottenTakes() const { return ForgottenTakes_; }
  void ApplyFileListUndo(TStream& s, bool remove);

  // ---- other ----
  void ShowPoolDialog();
  void PrimeFiles();
  void InsertIntoSong(TSongAudioFile& entry);
  // Gives an entry a new id and moves every audio pattern of the old id along.
  void ChangeId(TSongAudioFile& entry, int32_t id);
  std::unique_ptr<TAudioPlayBuffer> CreatePlayBuffer(TAudioPoolEntry& entry) override;
  void ShowInEditor(TAudioPoolEntry& entry) override;
  // Called by the pool window, entries and the update brackets.
  void Changed();
  void BeginUpdate() { ++UpdateDepth_; }
  void EndUpdate();
  // Raised after the list changed and was sorted (the pool window refreshes).
  std::function<void()> OnListChanged;
  // Raised as the pool goes (its window closes first).
  std::function<void()> OnDestroy;
  // The program's pool window, shown when the host has no pool dialog of its own.
  static std::function<void(TSongAudioPool&)> PoolWindow;

 private:
  void DoChanged();
  std::vector<std::string> HistoryFiles(bool keepHistory) const;
  void SetModified();
  void ForgetEntry(TSongAudioFile* entry);
  TSongContext* SongContext() const;

  std::vector<std::unique_ptr<TSongAudioFile>> Entries_;
  std::vector<std::string> ForgottenTakes_;
  bool ChangePending_ = false;
  bool Destroying_ = false;
  int32_t UpdateDepth_ = 0;
};

// Trims characters below 33 from both ends of a stored name.
std::string TrimPoolName(const std::string& name);
