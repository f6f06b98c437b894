#pragma once
// The real song's file operations: the project file (.cmc) with the
// arrangement's whole-sequence chunk, and Standard MIDI File import/export,
// all through the song-file code over TSongFileData.

#include <memory>
#include <string>

#include <utility>
#include <vector>

#include "song/SongAudioPool.h"
#include "sequencer/MidiFileExport.h"
#include "sequencer/ProjectFile.h"
#include "sequencer/SongFileData.h"

class TCustomEventList;
class TPattern;
class TSequencer;

// The "TMst" chunk of a sequencer's arrangement. Load throws when the chunk
// is damaged (the arrangement itself has then put the song back).
class TSequencerSequenceChunk : public TProjectSequenceChunk {
 public:
  explicit TSequencerSequenceChunk(TSequencer& seq) : Seq(seq) {}
  void Save(TStream& s, const TSongFileData& song) override;
  void Load(TStream& s, TSongFileData& song) override;
  void RenewClipIds(bool all) override;
  TSequencer& Seq;
  // The frozen tracks the song links to now: a damaged chunk puts the song
  // back with its links into them.
  TOfflineTracks* CurrentFrozen = nullptr;
  bool Loaded = false;
  // The pool entries before Load; they come back when the file fails.
  std::vector<std::unique_ptr<TSongAudioFile>> HeldPool;
  bool PoolLoaded = false;
  void RestorePool();
  // The arrangement as it was before Load (set once Load has begun).
  TMemoryStream Before;
};

// Installs the chunk for its lifetime (the built-in writer afterwards).
class TScopedSequenceChunk {
 public:
  explicit TScopedSequenceChunk(TSequencer& seq) : Chunk(seq) { SetProjectSequenceChunk(&Chunk); }
  ~TScopedSequenceChunk() { SetProjectSequenceChunk(nullptr); }
  TScopedSequenceChunk(const TScopedSequenceChunk&) = delete;
  TScopedSequenceChunk& operator=(const TScopedSequenceChunk&) = delete;
  TSequencerSequenceChunk Chunk;
};

// The song-wide settings the project file's header and sections carry
// (TPQN, loop, scales, transpose, info texts, project settings, SysEx banks).
void SettingsToSongFileData(TSequencer& seq, TSongFileData& song);
void SettingsFromSongFileData(TSongFileData& song, TSequencer& seq);
// Creation, save and open time and the summed editing time (part of the above).
void SongTimesToSongFileData(const TSequencer& seq, TSongFileData& song);
void SongTimesFromSongFileData(const TSongFileData& song, TSequencer& seq);

// Project file. `kept` holds what the sequencer has no place for (notes,
// pool and rack sections, times) from open to save. Throws with the file name;
// a failed open leaves the sequencer and `kept` as they were.
void SaveSequencerProject(TSequencer& seq, TSongFileData& kept, const std::string& fileName, bool commit);
void LoadSequencerProject(const std::string& fileName, TSequencer& seq, TSongFileData& kept);

// The whole song (lists and MIDI tracks) to and from the song-file form.
void SequencerToSongFileData(TSequencer& seq, TSongFileData& song);
// Replaces the sequencer's song with song's content; the events move into the
// sequencer (song's event lists are left empty).
void SequencerFromSongFileData(TSongFileData& song, TSequencer& seq);
// The same, copying the events: song keeps its content.
void SequencerFromSongFileDataCopy(const TSongFileData& song, TSequencer& seq);
// The song's tracks, clips and lists without its events: each pattern holds a
// stand-in with the times the clip's events (note-offs rebuilt) would give it,
// for a writer that puts the events themselves in place. standIns lists each
// pattern with the events it stands for.
void SequencerFromSongFileDataLayout(const TSongFileData& song, TSequencer& seq,
                                     std::vector<std::pair<TPattern*, const TCustomEventList*>>& standIns);
// SequencerToSongFileData for a sequencer about to be thrown away: the
// patterns' events move over instead of being copied.
void SequencerIntoSongFileData(TSequencer& seq, TSongFileData& song);

// Standard MIDI File; a failed import leaves the sequencer as it was.
void ImportMidiIntoSequencer(const std::string& fileName, TSequencer& seq);
void ExportSequencerMidi(TSequencer& seq, const std::string& fileName,
                         TMidiExportLayout layout = TMidiExportLayout::TracksAsTheyAre);

// The program's commands: failures are shown through the UI services.
bool SaveSequencerProjectCommand(TSequencer& seq, TSongFileData& kept, const std::string& fileName, bool commit);
bool OpenSequencerProjectCommand(const std::string& fileName, TSequencer& seq, TSongFileData& kept);

// Where the song file dialogs start: the folder kept under "PATHS"/"PROJECTS"
// (the last one a song was opened from or saved to) while it exists, and, to
// save, can be written; else the program folder's Projects folder. With "/".
std::string SongDialogFolder(bool toSave);
// Keeps the folder of fileName as the one the song dialogs start in next.
void RememberSongDialogFolder(const std::string& fileName);

// The sequencer's save hook: save (asks for a name while untitled) and save
// as, with `kept` carrying the project's other sections between saves.
void InstallSequencerSaveHandler(TSequencer& seq, std::shared_ptr<TSongFileData> kept = nullptr);

// By extension (.cmc/.cmw project, .mid/.rmi MIDI file), as the batch driver
// uses them; throw with the file name.
void OpenSequencerSongFile(const std::string& fileName, TSequencer& seq, TSongFileData& kept);
void SaveSequencerSongFile(TSequencer& seq, TSongFileData& kept, const std::string& fileName);
std::string SequencerSongSummary(TSequencer& seq);
