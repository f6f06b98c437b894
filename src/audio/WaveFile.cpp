// The wave file object: opening, the work stream, block access and range
// edits (pastes in WaveFilePaste.cpp, the undo steps in WaveFileUndo.cpp).

#include "audio/WaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "audio/SampleConvert.h"
#include "audio/WaveCommands.h"
#include "audio/WavePlaybackState.h"
#include "audio/WaveSaveTypes.h"
#include "base/SafeFileWrite.h"
#include "base/SafeFileWriteCheck.h"
#include "base/UiServices.h"

namespace fs = std::filesystem;

namespace {
TWaveFileFolders g_folders;
TWaveEditOptions g_options;
}  // namespace

void SetWaveFileFolders(const TWaveFileFolders& folders) { g_folders = folders; }

const TWaveFileFolders& WaveFileFolders() {
  // An empty TempFolder stands for "not set". All three names are then filled in together, so a
  // WorkFolder or ClipboardFile given without a TempFolder is replaced.
  if (g_folders.TempFolder.empty()) {
    std::string root = (fs::temp_directory_path() / "zarvo-wave").string() + "/";
    g_folders.WorkFolder = root;
    g_folders.TempFolder = root + "temp/";
    g_folders.ClipboardFile = root + "clipbfile.wav";
  }
  std::error_code ec;
  // Runs on every call, so a folder deleted meanwhile comes back. For the default names this also
  // makes the WorkFolder, which is the parent of the temp folder. An error is swallowed in ec and
  // not reported here.
  fs::create_directories(g_folders.TempFolder, ec);
  return g_folders;
}

TWaveEditOptions& WaveEditOptions() { return g_options; }

std::recursive_mutex& WaveMutex() {
  // Built on first use, so it is ready whatever the order of static initialisation. It has to be
  // recursive: DeleteRange holds it while OpenStream locks it again on the same thread.
  static std::recursive_mutex mutex;
  return mutex;
}

std::function<bool(TWaveExportRequest&, bool)> TWaveFileObject::ExportDialog;


void TWaveFileObject::NotifyObservers(uint32_t message) {
  // Observers are called in the order they were added. A WaveMessage that adds or removes an
  // observer would invalidate this loop's iterators.
  for (auto* o : Observers) o->WaveMessage(message, 11, 12);
}

void TWaveFileObject::BeginUpdate() {
  ++UpdateCount;
  ++NotifyHoldCount;
}

// Only the outermost call does the work: three nested brackets bring NotifyHoldCount from 3 to 2
// to 1, and just the last call gets past the test. Each return path after a BeginUpdate needs its
// EndUpdate, or peak updates stay held back for good.
void TWaveFileObject::EndUpdate(bool keepPeaks) {
  --UpdateCount;
  if (--NotifyHoldCount > 0) return;
  if (Destroying) return;
  // Cleared before the hook runs, so the hook finds the present peaks marked as still good.
  if (keepPeaks) PeaksDirty = false;
  if (OnUpdatePeaks) OnUpdatePeaks(*this);
  ++RefreshPosts;
  NotifyWaveData();
}

void TWaveFileObject::SetPeaksDirty() {
  // Inside an update bracket only the flag is set; the closing EndUpdate then calls the hook once
  // for all the edits in it.
  PeaksDirty = true;
  if (NotifyHoldCount == 0 && OnUpdatePeaks && !Destroying) OnUpdatePeaks(*this);
}

void TWaveFileObject::BeginFileAccess() {
  WaveMutex().lock();
  ++FileAccessCount;
}

void TWaveFileObject::EndFileAccess() {
  // The count changes only while the mutex is held, so it drops before the unlock.
  --FileAccessCount;
  WaveMutex().unlock();
}

void TWaveFileObject::NotifyWaveData() { NotifyObservers(WM_WAVE_DATA); }

void TWaveFileObject::OrderSelection() {
  if (SelEnd < SelStart) std::swap(SelStart, SelEnd);
}

void TWaveFileObject::SelectionChanged() {
  OrderSelection();
  NotifyObservers(WM_WAVE_SELECTION);
}

void TWaveFileObject::SetDrawStyle(int32_t value) {
  if (value == DrawStyle) return;
  DrawStyle = value;
  NotifyWaveData();
}

void TWaveFileObject::SetWaveWidth(uint8_t value) {
  if (value == WaveWidth) return;
  WaveWidth = value;
  NotifyWaveData();
}

// ---- sample conversion ---------------------------------------------------------------

namespace {

// Little-endian bytes; the cast brings the sign back, so FF FF is 65535 and then -1.
int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
int32_t Get32s(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
void Set16(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Set32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
int32_t Clip(int64_t v, int32_t lo, int32_t hi) { return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi)); }
// Round half to even, as the float unit does by default; NaN (a float file
// may hold any bits) counts as silence, infinities clip.
int64_t RoundEven(double x) {
  if (std::isnan(x)) return 0;
  // The clamp keeps the value inside the int64_t range (about 9.22e18), since casting a larger
  // double or an infinity is undefined.
  return static_cast<int64_t>(std::nearbyint(std::clamp(x, -9.0e18, 9.0e18)));
}

// At 32 bits every tag except PCM counts as float, the extensible tag included.
bool IsFloatFormat(const TWaveFormatEx& f) { return f.BitsPerSample == 32 && f.FormatTag != kWaveFormatPcm; }

}  // namespace

// Counts samples, not frames, and keeps the interleaving. 16-bit values are divided by 32767, the
// factor FloatsToWorkFormat multiplies by, so an untouched sample survives the round trip; -32768
// therefore reads as slightly less than -1. An unsupported width reads as silence.
void WorkFormatToFloats(const uint8_t* src, float* dest, size_t samples, const TWaveFormatEx& format) {
  switch (format.BitsPerSample) {
    case 8:
      for (size_t i = 0; i < samples; ++i) dest[i] = (static_cast<int>(src[i]) - 128) / 128.0f;
      break;
    case 16:
      for (size_t i = 0; i < samples; ++i) dest[i] = Get16(src + 2 * i) / 32767.0f;
      break;
    case 24:
      for (size_t i = 0; i < samples; ++i) dest[i] = ReadInt24(src + 3 * i);
      break;
    case 32:
      if (IsFloatFormat(format))
        std::memcpy(dest, src, samples * 4);
      else
        for (size_t i = 0; i < samples; ++i) dest[i] = static_cast<float>(Get32s(src + 4 * i) * (1.0 / 2147483648.0));
      break;
    default:
      std::fill(dest, dest + samples, 0.0f);
  }
}

void FloatsToWorkFormat(const float* src, uint8_t* dest, size_t samples, const TWaveFormatEx& format) {
  switch (format.BitsPerSample) {
    case 8:
      for (size_t i = 0; i < samples; ++i) {
        // Scaled to 16 bits first, then reduced to 8 and moved to the unsigned range with silence
        // at 128: 0.5 gives 16383.5, rounds to 16384, becomes 64 and is stored as 192.
        const int64_t v = RoundEven(static_cast<double>(src[i]) * 32767.0) / 256 + 128;
        dest[i] = static_cast<uint8_t>(Clip(v, 0, 255));
      }
      break;
    case 16:
      // Set16 keeps only the low 16 bits, so without the clip a loud value would wrap: 1.5 rounds
      // to 49150, which would be stored as -16386 instead of 32767.
      for (size_t i = 0; i < samples; ++i) Set16(dest + 2 * i, Clip(RoundEven(src[i] * 32767.0), -32768, 32767));
      break;
    case 24:
      for (size_t i = 0; i < samples; ++i) {
        const int32_t v = FloatToInt24(src[i]);
        dest[3 * i] = static_cast<uint8_t>(v);
        dest[3 * i + 1] = static_cast<uint8_t>(v >> 8);
        dest[3 * i + 2] = static_cast<uint8_t>(v >> 16);
      }
      break;
    case 32:
      if (IsFloatFormat(format))
        std::memcpy(dest, src, samples * 4);
      else
        for (size_t i = 0; i < samples; ++i) Set32(dest + 4 * i, static_cast<uint32_t>(FloatToInt32(src[i])));
      break;
    default:
      break;
  }
}

void MixBlock(uint8_t* d, const uint8_t* s, const TWaveFormatEx& format, size_t byteCount) {
  switch (format.BitsPerSample) {
    case 8:
      // Both samples carry the offset of 128, so one is taken off again: 200 + 180 gives 252, 200
      // + 200 gives 272 and clips to 255, and silence on silence stays 128.
      for (size_t i = 0; i < byteCount; ++i) d[i] = static_cast<uint8_t>(Clip(int64_t(d[i]) + s[i] - 128, 0, 255));
      break;
    case 16:
      // The bound skips an incomplete sample at the end, so an odd last byte of d stays as it was.
      for (size_t i = 0; i + 1 < byteCount; i += 2) Set16(d + i, Clip(int64_t(Get16(d + i)) + Get16(s + i), -32768, 32767));
      break;
    case 24:
      for (size_t i = 0; i + 2 < byteCount; i += 3) {
        const int32_t v = FloatToInt24(ReadInt24(d + i) + ReadInt24(s + i));
        d[i] = static_cast<uint8_t>(v);
        d[i + 1] = static_cast<uint8_t>(v >> 8);
        d[i + 2] = static_cast<uint8_t>(v >> 16);
      }
      break;
    case 32:
      for (size_t i = 0; i + 3 < byteCount; i += 4) {
        // Float sums are stored without a clip and may go past 1.0; the integer widths have no
        // room for that.
        if (IsFloatFormat(format)) {
          float a, b;
          std::memcpy(&a, d + i, 4);
          std::memcpy(&b, s + i, 4);
          a += b;
          std::memcpy(d + i, &a, 4);
        } else {
          const double v = Get32s(d + i) / 2147483648.0 + Get32s(s + i) / 2147483648.0;
          Set32(d + i, static_cast<uint32_t>(FloatToInt32(static_cast<float>(v))));
        }
      }
      break;
    default:
      break;
  }
}

// With any channel count other than 2, all samples go into left and right stays 0. The running
// peak is the first argument of std::max on purpose: a NaN then compares false and is passed over,
// where the other order would let it in.
void PeakOfFloatBuffer(const float* data, size_t count, int channels, float& left, float& right) {
  left = right = 0;
  if (channels == 2) {
    for (size_t i = 0; i + 1 < count; i += 2) {
      left = std::max(left, std::fabs(data[i]));
      right = std::max(right, std::fabs(data[i + 1]));
    }
  } else {
    for (size_t i = 0; i < count; ++i) left = std::max(left, std::fabs(data[i]));
  }
}

void ScaleFloatBuffer(float* data, size_t count, float factor) {
  for (size_t i = 0; i < count; ++i) data[i] *= factor;
}

// ---- life --------------------------------------------------------------------------

TWaveFileObject::TWaveFileObject() {
  CopyBuffer.resize(32768);
  // PassBlock frames of two channels: 16384 floats here and, at up to 8 bytes a sample, 131072 raw
  // bytes below. A pass must not ask for more frames than that at once.
  ProcessFloatBuffer.resize(kPassBlock * 2);
  ProcessRawBuffer.resize(kPassBlock * 2 * 8);
  Undo.SetPlainSteps(false);
  Undo.SetExtension(".wav");
  // WaveFileFolders also creates the folder, so the undo history starts with a place to write to.
  Undo.SetFolder(WaveFileFolders().TempFolder);
  Undo.Depth = std::clamp(WaveEditOptions().AudioUndoLimit, 2, 50);
  if (WaveFilesManager) WaveFilesManager->Register(this);
  InstallWaveCommandRedo(*this);
}

TWaveFileObject::~TWaveFileObject() {
  // Set before anything else, because EndUpdate, SetPeaksDirty, AfterEdit, DataChanged and
  // UpdateViews test it and then leave hooks and views alone during the teardown. The raised hold
  // count below backs this up for the brackets.
  Destroying = true;
  ++UpdateCount;
  ++NotifyHoldCount;
  PeaksDirty = false;
  StopPlayback();
  StopRecording();
  ReleasePlaybackState(this);
  CancelWaveCommandPosts(*this);
  Observers.clear();
  Recorder.reset();
  CloseStream();
  std::error_code ec;
  // In direct edit the work file is the user's own file, so the names are compared before anything
  // is deleted.
  if (!WorkFileName.empty() && WorkFileName != Filename && fs::exists(WorkFileName, ec)) fs::remove(WorkFileName, ec);
  // An untitled file is removed along with its .wgxf file unless SetIsNewFile(false) was called
  // before.
  if (IsNewFile && !Filename.empty()) {
    fs::remove(fs::path(Filename).replace_extension(".wgxf"), ec);
    fs::remove(Filename, ec);
  }
  if (WaveFilesManager) WaveFilesManager->Unregister(this);
  Undo.Clear();
}

// ---- file and stream ---------------------------------------------------------------

std::string TWaveFileObject::UniqueTempName(const std::string& prefix, const std::string& ext, int first) const {
  const std::string folder = WaveFileFolders().TempFolder;
  std::error_code ec;
  // Tries numbers upwards from first until a name is free. Nothing is created, so a second call
  // with the same arguments returns the same name until the caller has made the file.
  for (int n = first;; ++n) {
    std::string name = folder + prefix + std::to_string(n) + ext;
    if (!fs::exists(name, ec)) return name;
  }
}

bool TWaveFileObject::OpenFile(const std::string& name) {
  BeginUpdate();
  // The previous file is closed before the new one is analysed, so a failed open leaves the object
  // with no file at all, not with the old one.
  CloseFile();
  Info.SetFileName(name);
  if (!Info.Valid) {
    Info.Reset();
    EndUpdate();
    return false;
  }
  Filename = name;
  WorkFileName = UniqueTempName("tmp_" + fs::path(name).stem().string(), ".wav");
  bool ok;
  // The chunks are copied out of the reader now because Info.Stream is released further down, and
  // a save needs them later. Empty chunks are left out.
  KeptChunks.clear();
  if (Info.Stream)
    for (const auto& c : Info.Stream->Chunks)
      if (!c.Data.empty()) KeptChunks.push_back(c);
  // A file the user may not write is edited through a work copy: its save is then refused with a message.
  if ((WaveEditOptions().PCMDirect || ForceDirect) && Info.GetCanEditInPlace() && MayWriteInPlace(name)) {
    WorkFileName = Filename;
    Info.InPlace = true;
    ok = true;
  } else {
    // A WorkBits of 0 or more, set on this object, wins over the general option; a negative option
    // counts as 0.
    const int bits = WorkBits >= 0 ? WorkBits : std::max(0, WaveEditOptions().OfflineBits);
    ok = Info.OpenStream(WorkFileName, bits);
    Info.InPlace = false;
  }
  if (ok) {
    // The reader goes first, since OpenStream asks for exclusive access and in direct edit both
    // would hold the same file.
    Info.Stream.reset();
    ok = OpenStream(false);
    SetModified(false);
    PeakFileWritten = false;
  }
  if (!ok) {
    std::error_code ec;
    // After a failed direct open both names are equal, and removing the work file would delete the
    // user's audio.
    if (WorkFileName != Filename) fs::remove(WorkFileName, ec);
    Info.Reset();
    WorkFileName.clear();
    Filename.clear();
  } else {
    SetPlayPosition(0.0);
    SetSelection(0, 0);
    AfterEdit();
  }
  EndUpdate();
  return ok;
}

void TWaveFileObject::SetFilename(const std::string& name) {
  if (name == Filename) return;
  Filename = name;
  OpenFile(name);
}

bool TWaveFileObject::OpenStream(bool reanalyse) {
  BeginUpdate();
  BeginFileAccess();
  Stream.reset();
  StreamOpen = false;
  // reanalyse matters only in direct edit, where an edit may have moved the data inside the file.
  // The flag is set again after SetFileName so that direct edit holds whatever the new analysis
  // leaves in it.
  if (Info.InPlace && reanalyse) {
    Info.SetFileName(Filename);
    Info.InPlace = true;
    Info.Stream.reset();
  }
  // The work copy, or the user's file edited in place (opened so only when the safe write would take it).
  Stream = std::make_unique<TWaveFileStream>(WorkFileName, wfmOpenReadWrite | wfmShareExclusive);
  if (Stream->Valid()) {
    StreamOpen = true;
    if (Info.InPlace) {
      // A directly edited file has other chunks around its samples, so the length comes from the
      // data's bounds: offset 44 and end 1044 give 1000 bytes. A work copy is headerless, and its
      // whole size is data.
      Info.SetDataBytes(static_cast<uint32_t>(std::max(0, Info.DataEnd - Info.DataOffset)));
      Stream->SetPosition(0);
    } else {
      Info.SetDataBytes(static_cast<uint32_t>(Stream->GetSize()));
    }
  }
  EndFileAccess();
  EndUpdate();
  return StreamOpen;
}

void TWaveFileObject::CloseStream() {
  BeginFileAccess();
  Stream.reset();
  StreamOpen = false;
  EndFileAccess();
}

// Brings a directly edited file and Info back in step; a work copy needs nothing. With reanalyse
// the file is read afresh, otherwise its trailer is rewritten from Info first. The stream is
// closed meanwhile and reopened at the end.
void TWaveFileObject::RefreshDirectFile(bool reanalyse) {
  if (!Info.InPlace) return;
  BeginUpdate();
  CloseStream();
  if (reanalyse) {
    Info.SetFileName(Filename);
    Info.InPlace = true;
  } else {
    LoadDirectReader();
    Info.RewriteTrailer();
    Info.InPlace = true;
  }
  Info.Stream.reset();
  OpenStream(true);
  EndUpdate();
}

bool TWaveFileObject::ReplaceFile(const std::string& source, const std::string& target) {
  BeginUpdate();
  const bool wasOpen = StreamOpen;
  CloseStream();
  // Through the safe write: a crash leaves the old file or the new one, a link
  // stays a link, the file keeps its mode; the source (a temporary file) goes.
  const bool ok = CopyFileSafely(source, target);
  std::error_code ec;
  // The source is dropped only once the copy succeeded, so after a failure the new audio still
  // exists. Filename is analysed and reopened in both cases.
  if (ok) fs::remove(source, ec);
  Info.SetFileName(Filename);
  Info.InPlace = true;
  Info.Stream.reset();
  OpenStream(true);
  // Reopening refreshed Info, but a stream that was closed on entry is handed back closed.
  if (!wasOpen) CloseStream();
  EndUpdate();
  return ok;
}

bool MayWriteInPlace(const std::string& name) {
  try {
    CheckFileWritable(name);
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

bool CreateWorkFile(const std::string& source, const std::string& workFile) {
  TAudioFileInfo info;
  info.SetFileName(source);
  if (!info.Valid) return false;
  info.Stream.reset();
  try {
    TFileStream in(source, TFileMode::OpenRead);
    TFileStream out(workFile, TFileMode::Create);  // a work file of the editor, not the user's
    std::vector<uint8_t> buf(50000);
    in.SetPosition(info.DataOffset);
    int64_t left = info.DataBytes;
    while (left > 0) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(left, 48000));
      in.ReadBuffer(buf.data(), n);
      out.WriteBuffer(buf.data(), n);
      left -= static_cast<int64_t>(n);
    }
    out.Close();
  } catch (const EStreamError& e) {
    ShowErrorMessage(std::string("Cannot create the work file: ") + e.what());
    std::error_code ec;
    // Both streams were local to the try block and are destroyed by now, so the half-written file
    // is closed when it is removed.
    fs::remove(workFile, ec);
    return false;
  }
  return true;
}

// OpenStream and its callers drop Info.Stream, so each in-place edit loads the reader again
// through this call. False means that there is nothing to rebuild from.
bool TWaveFileObject::LoadDirectReader() {
  // The in-place edits rebuild the file from its reader's chunk list.
  if (!Info.Stream) {
    Info.SetFileName(Filename);
    Info.InPlace = true;
  }
  return Info.Valid && Info.Stream != nullptr;
}

void TWaveFileObject::UpdateFileBytes() {
  const int64_t size = Stream && StreamOpen ? Stream->GetSize() : 0;
  FileBytes = size < 0 ? 0 : static_cast<uint32_t>(size);
}

// Recomputes the sizes and then tells everyone, but does not mark the file as modified, which is
// why OpenFile can use it too. Edits set the flag themselves or go through DataChanged.
void TWaveFileObject::AfterEdit() {
  if (Destroying) return;
  if (Stream && StreamOpen) {
    if (Info.InPlace)
      Info.SetDataBytes(static_cast<uint32_t>(std::max(0, Info.DataEnd - Info.DataOffset)));
    else
      Info.SetDataBytes(static_cast<uint32_t>(Stream->GetSize()));
  }
  UpdateFileBytes();
  SetPeaksDirty();
  if (WaveFilesManager) WaveFilesManager->FileChanged(this);
  if (OnWaveChange) OnWaveChange(this);
  if (OnChange) OnChange(this);
  RefreshEditor();
  NotifyWaveData();
}

// The counterpart of AfterEdit for edits that may have failed: it marks the file as modified but
// leaves the sizes alone. An edit that changes the length needs both, as InsertSpace does.
void TWaveFileObject::DataChanged(bool changed) {
  if (Destroying || !changed) return;
  SetPeaksDirty();
  UpdateViews();
  NotifyObservers(WM_WAVE_DATA);
  if (OnChange) OnChange(this);
  SetModified(true);
}

void TWaveFileObject::UpdateViews() {
  if (Destroying) return;
  if (WaveFilesManager) WaveFilesManager->FileChanged(this);
  RefreshEditor();
}

void TWaveFileObject::RefreshEditor() { NotifyObservers(WM_WAVE_EDITOR_REFRESH); }

void TWaveFileObject::AddObserver(IWaveObserver* observer) { Observers.push_back(observer); }

void TWaveFileObject::RemoveObserver(IWaveObserver* observer) {
  auto it = std::find(Observers.begin(), Observers.end(), observer);
  if (it != Observers.end()) Observers.erase(it);
}

void TWaveFileObject::SetModified(bool value) {
  if (value == Modified) return;
  Modified = value;
  // Stays set when Modified is cleared again, for example after a save.
  if (value) EverModified = true;
}

bool TWaveFileObject::NewUntitledFile(const TWaveFormatEx* format) {
  TWaveFormatEx f = format ? *format : WaveEditOptions().NewFileFormat;
  std::error_code ec;
  std::string name;
  // Takes the first free number: with Untitled1.wav and Untitled2.wav present, the new file is
  // Untitled3.wav.
  for (int n = 1;; ++n) {
    name = WaveFileFolders().WorkFolder + "Untitled" + std::to_string(n) + ".wav";
    if (!fs::exists(name, ec)) break;
  }
  TWaveHeader h;
  MakeWaveHeader(f, h, 0);
  try {
    TFileStream out(name, TFileMode::Create);  // a new work file under a free name
    out.WriteBuffer(h.data(), h.size());
    out.Close();
  } catch (const EStreamError& e) {
    ShowErrorMessage(e.what());
    return false;
  }
  OpenFile(name);
  // Set after the open; it makes the destructor delete the file.
  IsNewFile = true;
  return true;
}

void TWaveFileObject::CloseFile() {
  BeginUpdate();
  // The stream has to let go of the work copy before that is deleted. The undo history goes as
  // well, so whatever is opened next starts without steps.
  CloseStream();
  std::error_code ec;
  if (!WorkFileName.empty() && WorkFileName != Filename && !Info.InPlace && fs::exists(WorkFileName, ec))
    fs::remove(WorkFileName, ec);
  WorkFileName.clear();
  Filename.clear();
  Undo.Clear();
  Info.Reset();
  KeptChunks.clear();
  EndUpdate();
}

void TWaveFileObject::DiscardPeakFile() {
  // Removes only a peak file recorded as written in PeakFileWritten, and none for a directly
  // edited file.
  if (!PeakFileWritten || Info.InPlace || Filename.empty()) return;
  std::error_code ec;
  fs::remove(fs::path(Filename).replace_extension(".wgxf"), ec);
}

bool TWaveFileObject::UndoAllRevert() {
  if (Info.InPlace) {
    ShowInfoMessage(
        "Cannot undo all/revert for this file because it is being directly edited. Enable the audio undo option to "
        "undo editing for this file.");
    return false;
  }
  // A copy, because OpenFile takes a reference and its CloseFile clears Filename before the name
  // is used.
  const std::string name = Filename;
  const bool ok = OpenFile(name);
  SetPeaksDirty();
  UpdateViews();
  NotifyWaveData();
  return ok;
}

// ---- geometry ---------------------------------------------------------------------

uint32_t TWaveFileObject::FrameCount() const { return static_cast<uint32_t>(std::max(0, Info.FrameCount)); }

int64_t TWaveFileObject::FramePos(int64_t frame) const { return Info.FrameToFilePos(frame); }

// ---- block access -----------------------------------------------------------------

bool TWaveFileObject::ReadFloatBlock(float* dest, uint8_t* raw, uint32_t count, uint32_t position) {
  const size_t samples = static_cast<size_t>(count) * Channels();
  // Clearing dest first turns a short read or a closed stream into silence; the result is true
  // even then. raw must hold count frames in the working format.
  std::fill(dest, dest + samples, 0.0f);
  const size_t bytes = samples * BytesPerSample(BitsPerSample());
  size_t got = 0;
  BeginFileAccess();
  if (Stream && StreamOpen) {
    Stream->SetPosition(FramePos(position));
    got = Stream->Read(raw, bytes);
  }
  EndFileAccess();
  // Only complete samples are converted. For 100 frames of 16-bit stereo, 400 bytes are wanted; if
  // 301 arrive, 150 samples are filled and the other 50 stay 0.
  const size_t whole = got / BytesPerSample(BitsPerSample());
  WorkFormatToFloats(raw, dest, whole, Info.Format);
  return true;
}

bool TWaveFileObject::WriteFloatBlock(const float* source, uint8_t* raw, uint32_t count, uint32_t position) {
  const size_t samples = static_cast<size_t>(count) * Channels();
  const size_t bytes = samples * BytesPerSample(BitsPerSample());
  FloatsToWorkFormat(source, raw, samples, Info.Format);
  size_t put = 0;
  BeginFileAccess();
  if (Stream && StreamOpen) {
    Stream->SetPosition(FramePos(position));
    put = Stream->Write(raw, bytes);
  }
  EndFileAccess();
  // A closed stream leaves put at 0 and ends here too, unless count is 0. Bytes written before the
  // failure stay in the file.
  if (put < bytes) {
    ShowErrorMessage("Error writing buffer");
    return false;
  }
  return true;
}

bool TWaveFileObject::ReadStereoFloatBlock(float* dest, uint32_t count, uint32_t position) {
  const int ch = Channels();
  std::vector<float> tmp(static_cast<size_t>(count) * std::max(1, ch));
  std::vector<uint8_t> raw(tmp.size() * 8);
  ReadFloatBlock(tmp.data(), raw.data(), count, position);
  for (uint32_t i = 0; i < count; ++i) {
    dest[2 * i] = tmp[static_cast<size_t>(i) * ch];
    // Mono is doubled into both sides; of more than two channels only the first two are used.
    dest[2 * i + 1] = ch >= 2 ? tmp[static_cast<size_t>(i) * ch + 1] : tmp[i];
  }
  return true;
}

float TWaveFileObject::SampleValue(uint32_t index) {
  // Answers 0 instead of touching the stream when a file access bracket is open, even one of the
  // caller's own. index counts single samples, not frames.
  if (!Stream || !StreamOpen || FileBusy() || index >= Info.SampleCount()) return 0;
  const int bps = BytesPerSample(BitsPerSample());
  uint8_t b[4] = {};
  BeginFileAccess();
  Stream->SetPosition(Info.SampleToFilePos(index));
  const size_t got = Stream->Read(b, bps);
  EndFileAccess();
  if (got < static_cast<size_t>(bps)) return 0;
  switch (BitsPerSample()) {
    case 8:
      return (b[0] - 128) / 127.0f;
    case 16:
      return Get16(b) / 32767.0f;
    case 24:
      return ReadInt24(b);
    case 32: {
      float f;
      WorkFormatToFloats(b, &f, 1, Info.Format);
      return f;
    }
    default:
      return 0;
  }
}

// ---- range operations ---------------------------------------------------------------

bool TWaveFileObject::DeleteRange(uint32_t start, uint32_t end, bool shiftLoop) {
  // An empty range counts as done, which Crop relies on when nothing lies before or behind the
  // part it keeps.
  if (end <= start) return true;
  BeginUpdate();
  const int64_t a = FramePos(start), b = FramePos(end);
  BeginFileAccess();
  const int64_t pos = Stream ? Stream->GetPosition() : 0;
  // Only a first loop lying wholly behind the cut moves: deleting frames 100 to 300 turns a loop
  // at 500 to 900 into 300 to 700.
  if (shiftLoop && !Info.Loops.empty() && Info.Loops[0].Start >= end) {
    Info.Loops[0].Start -= end - start;
    Info.Loops[0].End -= end - start;
  }
  // The range is removed by code that works on the file by name, so our own stream closes first.
  // The mutex is held until it is open again, so no other thread using the bracket meets the gap.
  Stream.reset();
  StreamOpen = false;
  bool ok;
  if (Info.InPlace)
    ok = LoadDirectReader() && Info.DeleteRange(a, b);
  else
    ok = DeleteFileRange(WorkFileName, b, a);
  OpenStream(true);
  // The old position may now lie behind the end, so it is limited to the last byte, or 0 for an
  // empty file.
  if (Stream && StreamOpen) Stream->SetPosition(std::min<int64_t>(pos, std::max<int64_t>(0, Stream->GetSize() - 1)));
  EndFileAccess();
  AfterEdit();
  EndUpdate();
  return ok;
}

bool TWaveFileObject::Delete(uint32_t start, uint32_t end, bool shiftLoop) {
  const bool ok = DeleteRange(start, end, shiftLoop);
  if (ok) {
    NotifyObservers(WM_WAVE_DATA);
    SetModified(true);
  }
  return ok;
}

bool TWaveFileObject::InsertSpace(uint32_t start, uint32_t end, bool atStart) {
  if (start >= end) return false;
  int64_t a = FramePos(start), b = FramePos(end);
  // start and end also give the length of the gap. To insert behind the range, the span moves up
  // by its own length: bytes 100 to 140 become 140 to 180.
  if (!atStart) {
    const int64_t len = b - a;
    a = b;
    b = a + len;
  }
  BeginUpdate();
  BeginFileAccess();
  Stream.reset();
  StreamOpen = false;
  bool ok;
  if (Info.InPlace)
    ok = LoadDirectReader() && Info.InsertSilence(a, b);
  else
    ok = InsertFileSpace(WorkFileName, BitsPerSample(), b, a);
  OpenStream(true);
  EndFileAccess();
  DataChanged(ok);
  AfterEdit();
  EndUpdate();
  return ok;
}

bool TWaveFileObject::WriteZeroes(int64_t position, int64_t count) {
  // Silence in unsigned 8-bit audio is 128; in the other widths it is all zero bytes.
  std::vector<uint8_t> block(4096, BitsPerSample() == 8 ? 128 : 0);
  const int64_t dataEnd = Info.ByteToFilePos(Info.DataBytes);
  // position and count are bytes in the file. With the data ending at 1000, a call for 300 bytes
  // at 900 inserts 200 bytes of silence at 1000 and leaves 100 to be written over the old samples.
  if (Info.InPlace && position + count > dataEnd) {
    // The data chunk grows: the file is rebuilt with the silence in it, so
    // the chunks behind the data stay whole.
    const int64_t growth = position + count - std::max(position, dataEnd);
    CloseStream();
    const bool grown = LoadDirectReader() && Info.InsertSilence(dataEnd, dataEnd + growth);
    Info.InPlace = true;
    Info.Stream.reset();
    OpenStream(true);
    if (!grown) {
      ShowErrorMessage("Error writing silence to " + WorkFileName);
      return false;
    }
    count -= growth;
  }
  bool ok = true;
  BeginFileAccess();
  if (!Stream || !StreamOpen) ok = false;
  const int64_t oldSize = ok ? Stream->GetSize() : 0;
  if (ok) {
    Stream->SetPosition(position);
    int64_t left = count;
    while (left > 0) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(left, 4096));
      if (Stream->Write(block.data(), n) != n) {
        ok = false;
        break;
      }
      left -= static_cast<int64_t>(n);
    }
    // Whatever part of a growth was written goes again: the file keeps its length.
    if (!ok && Stream->GetSize() > oldSize) Stream->SetSize(oldSize);
  }
  EndFileAccess();
  if (!ok) {
    ShowErrorMessage("Error writing silence to " + WorkFileName);
    return false;
  }
  return true;
}

bool TWaveFileObject::SilenceRange(uint32_t start, uint32_t end) {
  bool ok = false;
  // An empty range leaves ok false, so nothing is written or marked as modified.
  if (start < end) ok = WriteZeroes(FramePos(start), FramePos(end) - FramePos(start));
  DataChanged(ok);
  return ok;
}

bool TWaveFileObject::Crop(uint32_t start, uint32_t end) {
  BeginUpdate();
  // The tail goes first, since deleting the head would shift end. Keeping 100 to 300 of 1000
  // frames removes 300 to 1000, then 0 to 100, and leaves 200.
  bool ok = DeleteRange(end, FrameCount(), false) && DeleteRange(0, start, false);
  if (ok) SetModified(true);
  EndUpdate();
  return ok;
}

bool TWaveFileObject::Cut(uint32_t start, uint32_t end) {
  BeginUpdate();
  // Nothing is deleted unless the clipboard file was written, so a failed copy loses no audio.
  bool ok = CopyToClipboardFile(start, end) && DeleteRange(start, end, false);
  if (ok) SetModified(true);
  EndUpdate();
  return ok;
}

bool TWaveFileObject::CopyRangeToStream(TStream& dest, uint32_t start, uint32_t end) {
  const int64_t headPos = dest.GetPosition();
  TWaveHeader h;
  // The length is not known yet, so a header with size 0 holds the place and is overwritten once
  // the bytes are counted.
  MakeWaveHeader(Info.Format, h, 0);
  if (dest.Write(h.data(), h.size()) != h.size()) return false;
  const int64_t a = FramePos(start), b = FramePos(std::max(start, end));
  int64_t copied = 0;
  bool ok = true;
  BeginFileAccess();
  // Without an open stream only an empty range succeeds, giving a file with just a header.
  if (!Stream || !StreamOpen) ok = a == b;
  for (int64_t p = a; ok && p < b;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(b - p, static_cast<int64_t>(CopyBuffer.size())));
    Stream->SetPosition(p);
    const size_t got = Stream->Read(CopyBuffer.data(), want);
    if (got == 0) break;  // the range ends past the data: copy what there is
    if (dest.Write(CopyBuffer.data(), got) != got) ok = false;
    copied += static_cast<int64_t>(got);
    p += static_cast<int64_t>(got);
  }
  EndFileAccess();
  if (!ok) return false;
  const int64_t endPos = dest.GetPosition();
  MakeWaveHeader(Info.Format, h, static_cast<uint32_t>(copied));
  // The RIFF size leaves out its own first 8 bytes. It is taken from the end of dest, so nothing
  // may follow this WAVE there: a header at 100 in a stream of 1144 bytes gives 1036.
  Set32(h.data() + 4, static_cast<uint32_t>(dest.GetSize() - headPos - 8));
  dest.SetPosition(headPos);
  ok = dest.Write(h.data(), h.size()) == h.size();
  // Back behind the audio, so the caller can go on writing after it.
  dest.SetPosition(endPos);
  return ok;
}

bool TWaveFileObject::CopyRangeToFile(const std::string& fileName, uint32_t start, uint32_t end) {
  try {
    WriteFileSafely(fileName, [&](TStream& s) {
      // A false result becomes an exception here, so that WriteFileSafely does not take a partly
      // written file for a finished one.
      if (!CopyRangeToStream(s, start, end)) throw EStreamError("cannot copy the range into " + fileName);
    });
  } catch (const EStreamError& e) {
    ShowErrorMessage(e.what());
    return false;
  }
  return true;
}

bool TWaveFileObject::CopyToClipboardFile(uint32_t start, uint32_t end) {
  return CopyRangeToFile(WaveFileFolders().ClipboardFile, start, end);
}
