#pragma once
// One open audio file of the wave editor, the audio pool and the sampler: a
// working copy of its samples on disk (or the file itself when it is edited in
// place), the disk undo history, the destructive edits and the saves.
//
// Threads: everything here runs on the GUI thread except the playback and
// recording hooks, which the audio thread reaches through the manager and the
// recorder. Every read or write of the work stream sits inside
// BeginFileAccess/EndFileAccess, which takes the process-wide wave mutex; the
// audio thread never takes it (the play buffer's reader thread does).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/AudioFileInfo.h"
#include "audio/Recorders.h"
#include "audio/WaveFileStream.h"
#include "audio/WaveFilesManager.h"
#include "audio/WaveFormat.h"
#include "base/Streams.h"
#include "base/UndoManager.h"

// The selection changed (same number as the sequencer's loop message).
constexpr uint32_t WM_WAVE_SELECTION = 0x610;
constexpr uint32_t WM_WAVE_DATA = 0x611;

// Where the wave objects keep their work files. The application sets them at
// start-up from its wave work folder; until then a folder under the system's
// temporary folder is used.
struct TWaveFileFolders {
  std::string WorkFolder;     // ends with '/'
  std::string TempFolder;     // work copies, undo audio and every temporary file
  std::string ClipboardFile;  // the wave editor's clipboard
};
void SetWaveFileFolders(const TWaveFileFolders& folders);
// The folders in use; made on first use.
const TWaveFileFolders& WaveFileFolders();

// The wave editor's options this object reads. The options dialog writes them.
struct TWaveEditOptions {
  bool PCMDirect = false;        // edit PCM WAVE files in place
  int32_t OfflineBits = 0;       // work copy width; 0: the width closest to the file's
  bool AudioUndoEnabled = true;
  int32_t AudioUndoLimit = 10;   // 2 ... 50
  int32_t RecordMode = 0;        // 0 insert, 1 write over, 2 mix
  TWaveFormatEx NewFileFormat{1, 2, 44100, 176400, 4, 16, 0};
};
TWaveEditOptions& WaveEditOptions();

// The process-wide wave mutex: recursive, never taken on the audio thread.
std::recursive_mutex& WaveMutex();

// Kinds of a wave edit's undo step; the number is stored at the head of both records.
enum TWaveUndoKind : int16_t {
  wukScale = 0,
  wukQuantize = 1,
  wukSilence = 2,
  wukReverse = 4,
  wukSpeed = 6,
  wukAddNoise = 7,
  wukPaste = 8,  // also "Record"
  wukDelete = 9,
  wukCrop = 10,
  wukTrim = 11,
  wukFade = 12,
  wukInvert = 13,
  wukCut = 14,
  wukFadeIn = 15,
  wukFadeOut = 16,
  wukNormalize = 17,
  wukInsertSilenceBefore = 18,
  wukInsertSilenceAfter = 19,
  wukSetLoop = 20,
  wukClearSamplerInfo = 21,
  wukRepeat = 22,
  wukEffects = 23,
  wukXFadeLoop = 24,
  wukDCAdjust = 25,
  wukNormalizePartial = 26,
};

// An effect the offline effect pass drives: stereo slices of one millisecond.
class IWaveEffect {
 public:
  virtual ~IWaveEffect() = default;
  virtual void SetSampleRate(double rate) = 0;
  // Processes frames stereo frames of interleaved floats in place.
  virtual void Process(float* stereo, int32_t frames) = 0;
};

// Settings of the offline effect pass (the effect dialog's four controls).
struct TEffectPassSettings {
  bool FadeInOut = false;
  int32_t FadeInPercent = 0;
  int32_t FadeOutPercent = 0;
  bool MatchAmplitude = false;
};

// A view that receives the object's messages (wave panel, editor window).
class IWaveObserver {
 public:
  virtual ~IWaveObserver() = default;
  virtual void WaveMessage(uint32_t message, intptr_t param1, intptr_t param2) = 0;
};

// Settings of one save or export (the export dialog's request).
struct TWaveExportRequest {
  std::string FileName;
  std::string SourceFile;        // the file the audio came from; its Ogg tags seed the tags dialog
  int32_t Kind = 0;              // 0 PCM WAVE, 1 ACM WAVE, 2/3 MP3, 4 Ogg Vorbis, 5 libsndfile
  TWaveFormatEx PcmFormat{};     // kind 0: target format (tag 1 or 3)
  int32_t SndFileFormat = 0;     // kind 5: libsndfile major|minor format
  int32_t SndFileChannels = 0;   // kind 5
  int32_t SndFileRate = 0;       // kind 5
  std::array<uint8_t, kFormatAreaSize> AcmFormat{};  // kind 1: the codec's format area
  std::array<uint8_t, 331> LameConfig{};             // kind 3
  std::array<uint8_t, 260> VorbisConfig{};           // kind 4
  std::vector<std::string> VorbisComments;           // kind 4: "NAME=value"
  bool Normalize = false;
  bool ForceAllData = false;
};

class TWaveFileObject : public IManagedWave {
 public:
  TWaveFileObject();
  ~TWaveFileObject() override;
  TWaveFileObject(const TWaveFileObject&) = delete;
  TWaveFileObject& operator=(const TWaveFileObject&) = delete;

  // ---- file and stream -----------------------------------------------------------
  bool OpenFile(const std::string& name);
  void SetFilename(const std::string& name);
  bool OpenStream(bool reanalyse);
  void CloseStream();
  void RefreshDirectFile(bool reanalyse);
  // Moves source over target by rename (never deleting target first).
  bool ReplaceFile(const std::string& source, const std::string& target);
  void UpdateFileBytes();
  void AfterEdit();
  void DataChanged(bool changed);
  void UpdateViews();
  void RefreshEditor();
  void AddObserver(IWaveObserver* observer);
  void RemoveObserver(IWaveObserver* observer);
  void NotifyObservers(uint32_t message) override;
  void SetModified(bool value);
  void SetIsNewFile(bool value) { IsNewFile = value; }
  bool FileBusy() const { return FileAccessCount > 0; }
  bool IsDirect() const { return Info.InPlace; }
  bool NewUntitledFile(const TWaveFormatEx* format);
  void CloseFile();
  void DiscardPeakFile();
  bool UndoAllRevert();

  // ---- brackets ---------------------------------------------------------------------
  void BeginUpdate();
  void EndUpdate(bool keepPeaks = false);
  void SetPeaksDirty();
  void BeginFileAccess();
  void EndFileAccess();
  void NotifyWaveData();
  void OrderSelection();
  void SelectionChanged();
  void SetDrawStyle(int32_t value);
  void SetWaveWidth(uint8_t value);

  // ---- geometry -------------------------------------------------------------------
  int32_t Channels() const { return Info.Format.Channels; }
  int32_t BitsPerSample() const { return Info.Format.BitsPerSample; }
  int32_t FrameBytes() const { return Info.Format.BlockAlign; }
  uint32_t FrameCount() const;
  // Stream position of a frame (plus the data offset in direct edit).
  int64_t FramePos(int64_t frame) const;

  // ---- block access -------------------------------------------------------------
  bool ReadFloatBlock(float* dest, uint8_t* raw, uint32_t count, uint32_t position);
  bool WriteFloatBlock(const float* source, uint8_t* raw, uint32_t count, uint32_t position);
  // Reads count frames at position as interleaved stereo (mono doubled).
  bool ReadStereoFloatBlock(float* dest, uint32_t count, uint32_t position);
  float SampleValue(uint32_t index);

  // ---- range operations -----------------------------------------------------------
  bool DeleteRange(uint32_t start, uint32_t end, bool shiftLoop);
  bool Delete(uint32_t start, uint32_t end, bool shiftLoop);
  bool InsertSpace(uint32_t start, uint32_t end, bool atStart);
  bool WriteZeroes(int64_t position, int64_t count);
  bool SilenceRange(uint32_t start, uint32_t end);
  bool Crop(uint32_t start, uint32_t end);
  bool Cut(uint32_t start, uint32_t end);
  // A WAVE file of the working format holding [start, end); false on a short read or write.
  bool CopyRangeToStream(TStream& dest, uint32_t start, uint32_t end);
  bool CopyRangeToFile(const std::string& fileName, uint32_t start, uint32_t end);
  bool CopyToClipboardFile(uint32_t start, uint32_t end);
  // mode 0 insert, 1 overwrite, 2 mix. rangeOut receives the placed frames.
  bool PasteFile(uint32_t position, int32_t mode, bool normalise, std::pair<uint32_t, uint32_t>* rangeOut,
                 TUndoRedo* step, const std::string& fileName);
  // "Insert selection as clip": hands the selection to the song (OnInsertClip,
  // set by the song's audio pool), or says why it cannot.
  void InsertSelectionAsClip();
  std::function<void(TWaveFileObject*)> OnInsertClip;

  // ---- undo ------------------------------------------------------------------------
  TUndoRedo* BeginUndoStep(const std::string& caption, int16_t kind);
  void CommitUndoStep(TUndoRedo* step);
  void FreeUndoStep(TUndoRedo* step);
  void ApplyUndoStep(TUndoRedo& step, bool isUndo);
  bool UndoEdit();
  bool RedoEdit();
  void ClearUndos();
  // Runs an edit in an undo step when audio undo is on (values: extra record values).
  bool RunUndoable(const std::string& caption, int16_t kind, const std::function<void(TUndoRedo*)>& values,
                   const std::function<bool()>& edit);
  // The sampler information as undo records hold it.
  void WriteSamplerInfo(TStream& s);
  void ReadSamplerInfo(TStream& s);
  // Redo of the kinds the editor's commands redo themselves (speed, repeat).
  std::function<bool(TUndoRedo&, int16_t kind, uint32_t start, uint32_t end)> RedoHook;
  bool LastApplyOk = true;

  // ---- processing passes ----------------------------------------------------------
  bool ScaleAmplitude(uint32_t start, uint32_t end, float left, float right);
  bool Quantize(uint32_t start, uint32_t end, float left, float right);
  bool Normalize(uint32_t start, uint32_t end);
  bool TrimSilence(TUndoRedo* step);
  // seed 0 draws one from the clock; LastNoiseSeed tells which was used (redo repeats it).
  bool AddNoise(uint32_t start, uint32_t end, float left, float right, uint32_t seed = 0);
  uint32_t LastNoiseSeed = 0;
  bool Invert(uint32_t start, uint32_t end);
  bool Reverse(uint32_t start, uint32_t end);
  bool CrossFadeLoop(uint32_t loopStart, uint32_t loopEnd, int32_t smoothness);
  bool AdjustDC(uint32_t start, uint32_t end);
  bool NormalizePartial(uint32_t start, uint32_t end, int32_t windowMs);
  bool Fade(uint32_t start, uint32_t end, float leftStart, float leftEnd, float rightStart, float rightEnd);
  bool FadeIn(uint32_t start, uint32_t end);
  bool FadeOut(uint32_t start, uint32_t end);
  bool ApplyEffectOffline(IWaveEffect& effect, const TEffectPassSettings& settings);
  uint32_t FindZeroCrossing(uint32_t frame, bool forward);
  bool CropSelection(uint32_t start, uint32_t end);
  bool PasteWithOptions(uint32_t position, int32_t mode);
  void SetPaused(bool value) { Paused = value; }

  // ---- saving -----------------------------------------------------------------------
  bool Save();
  bool SaveAs();
  bool SaveToFile(const std::string& fileName);
  bool SaveInFormat(bool exportCopy);
  // The WAVE bytes a save writes: native format, smpl and the kept chunks.
  void WriteWaveTo(TStream& out);
  // The writing part of SaveInFormat, without dialogs.
  bool ExportTo(const TWaveExportRequest& request);
  std::string DefaultSaveName() const;
  bool SaveModified();
  bool AskSaveChanges();
  bool ConvertFormat(const TWaveFormatEx& target);
  // Shows the export dialog; the application installs it (none: Cancel).
  static std::function<bool(TWaveExportRequest&, bool exportCopy)> ExportDialog;

  // ---- playback and recording (bodies in WavePlayback.cpp) --------------------------
  bool Playing() const override { return PlayingOn; }
  bool Recording() const override { return RecordingOn; }
  void MixPlayback(float* block, int32_t valueCount) override;
  void StopPlayback();
  void StopRecording();
  void SetPlayPosition(double x);
  void SetSelection(uint32_t start, uint32_t end);

  // ---- published --------------------------------------------------------------------
  std::function<void(TWaveFileObject*)> OnWaveChange, OnChange, OnSaved;

  // ---- fields -----------------------------------------------------------------------
  int32_t DrawStyle = 1;
  TAudioFileInfo Info;
  std::vector<uint8_t> CopyBuffer;  // 32768 bytes
  uint32_t FileBytes = 0;
  int32_t ModeSwitchDepth = 0;
  int32_t FileAccessCount = 0;
  int32_t WorkBits = -1;
  uint8_t WaveWidth = 1;
  bool EndPosted = false;
  bool Destroying = false;
  bool StreamOpen = false;
  bool Modified = false;
  bool IsNewFile = false;
  bool AskOpenSaved = true;
  bool EverModified = false;
  bool ForceDirect = false;
  bool PeakFileWritten = false;
  bool PeakFileEnabled = true;
  TUndoManager Undo;
  uint32_t PeakFrames = 0;
  std::unique_ptr<TWaveFileStream> Stream;
  // Chunks of the user's file a save writes back (LIST and the like).
  TWaveChunks KeptChunks;
  int32_t PlayMode = 0;
  std::vector<float> ProcessFloatBuffer;   // 8192 stereo frames
  std::vector<uint8_t> ProcessRawBuffer;   // 8192 frames of up to 8 bytes per sample, stereo
  double Volume = 1.0;
  std::vector<IWaveObserver*> Observers;
  std::string WorkFileName;
  std::string Filename;
  double Speed = 1.0;
  double PlayPosition = 0.0;
  double Direction = 0.0;
  double PlayStep = 0.0;
  uint32_t SelStart = 0, SelEnd = 0;
  int32_t UpdateCount = 0, NotifyHoldCount = 0;
  bool PlayEngineOn = false, RecordEngineOn = false;
  bool PlayingOn = false, Paused = false, RecordingOn = false;
  bool PeaksDirty = true;
  bool FastForward = false, Rewind = false;
  std::unique_ptr<TDSEAudioRecorder> Recorder;
  // The peak-file hook (the peak file code installs it): rebuild or load peaks.
  std::function<void(TWaveFileObject&)> OnUpdatePeaks;
  // Raised for each posted refresh (the GUI hand-off's counterpart in tests).
  int32_t RefreshPosts = 0;

  static constexpr uint32_t kPassBlock = 8192;

 private:
  // Writes the sample data of a WAVE file over the wave from position on.
  bool RestoreOverwrite(const std::string& source, uint32_t position);
  // Frames of a step's audio file; -1 when it cannot be read.
  int64_t StepAudioFrames(const std::string& fileName) const;
  bool ReplaceRangeFromFile(const std::string& file, uint32_t start, uint32_t end);
  // The two halves of ApplyUndoStep, each from its own record.
  bool UndoRecordedEdit(TUndoRedo& step, TStream& record, uint16_t kind, uint32_t start, uint32_t end);
  bool RedoRecordedEdit(TUndoRedo& step, TStream& record, uint16_t kind, uint32_t start, uint32_t end);
  bool LoadDirectReader();

 public:
  std::string UniqueTempName(const std::string& prefix, const std::string& ext, int first = 1) const;

 private:
  bool PassFrame(uint32_t start, uint32_t end, const std::function<void(float*, uint32_t, uint32_t)>& change);
};

// Appends a value to a step's undo (redo false) or redo record; nothing for null.
void WriteStepValue(TUndoRedo* step, bool redo, int32_t value);
void WriteStepFloat(TUndoRedo* step, bool redo, float value);
// The libsndfile format for a file name's extension (0: none).
int32_t SndFileFormatForName(const std::string& fileName);
// Normalises a WAVE file in place; false when it is missing or cannot be opened.
bool NormalizeXWaveFile(const std::string& name);
// Copies a file's data chunk into a headerless work file.
bool CreateWorkFile(const std::string& source, const std::string& workFile);
// Adds source samples into dest with clipping.
void MixBlock(uint8_t* dest, const uint8_t* source, const TWaveFormatEx& format, size_t byteCount);
void PeakOfFloatBuffer(const float* data, size_t count, int channels, float& left, float& right);
void ScaleFloatBuffer(float* data, size_t count, float factor);
// Float <-> working-format sample conversion of the block access.
void FloatsToWorkFormat(const float* source, uint8_t* dest, size_t samples, const TWaveFormatEx& format);
void WorkFormatToFloats(const uint8_t* source, float* dest, size_t samples, const TWaveFormatEx& format);
