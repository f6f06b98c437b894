// The wave file object: opening, the work stream, block access, range edits
// and the disk undo steps.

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
  if (g_folders.TempFolder.empty()) {
    std::string root = (fs::temp_directory_path() / "zarvo-wave").string() + "/";
    g_folders.WorkFolder = root;
    g_folders.TempFolder = root + "temp/";
    g_folders.ClipboardFile = root + "clipbfile.wav";
  }
  std::error_code ec;
  fs::create_directories(g_folders.TempFolder, ec);
  return g_folders;
}

TWaveEditOptions& WaveEditOptions() { return g_options; }

std::recursive_mutex& WaveMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::function<bool(TWaveExportRequest&, bool)> TWaveFileObject::ExportDialog;


void TWaveFileObject::NotifyObservers(uint32_t message) {
  for (auto* o : Observers) o->WaveMessage(message, 11, 12);
}

void TWaveFileObject::BeginUpdate() {
  ++UpdateCount;
  ++NotifyHoldCount;
}

void TWaveFileObject::EndUpdate(bool keepPeaks) {
  --UpdateCount;
  if (--NotifyHoldCount > 0) return;
  if (Destroying) return;
  if (keepPeaks) PeaksDirty = false;
  if (OnUpdatePeaks) OnUpdatePeaks(*this);
  ++RefreshPosts;
  NotifyWaveData();
}

void TWaveFileObject::SetPeaksDirty() {
  PeaksDirty = true;
  if (NotifyHoldCount == 0 && OnUpdatePeaks && !Destroying) OnUpdatePeaks(*this);
}

void TWaveFileObject::BeginFileAccess() {
  WaveMutex().lock();
  ++FileAccessCount;
}

void TWaveFileObject::EndFileAccess() {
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
  return static_cast<int64_t>(std::nearbyint(std::clamp(x, -9.0e18, 9.0e18)));
}

bool IsFloatFormat(const TWaveFormatEx& f) { return f.BitsPerSample == 32 && f.FormatTag != kWaveFormatPcm; }

}  // namespace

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
        const int64_t v = RoundEven(static_cast<double>(src[i]) * 32767.0) / 256 + 128;
        dest[i] = static_cast<uint8_t>(Clip(v, 0, 255));
      }
      break;
    case 16:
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
      for (size_t i = 0; i < byteCount; ++i) d[i] = static_cast<uint8_t>(Clip(int64_t(d[i]) + s[i] - 128, 0, 255));
      break;
    case 16:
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
  ProcessFloatBuffer.resize(kPassBlock * 2);
  ProcessRawBuffer.resize(kPassBlock * 2 * 8);
  Undo.SetPlainSteps(false);
  Undo.SetExtension(".wav");
  Undo.SetFolder(WaveFileFolders().TempFolder);
  Undo.Depth = std::clamp(WaveEditOptions().AudioUndoLimit, 2, 50);
  if (WaveFilesManager) WaveFilesManager->Register(this);
  InstallWaveCommandRedo(*this);
}

TWaveFileObject::~TWaveFileObject() {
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
  if (!WorkFileName.empty() && WorkFileName != Filename && fs::exists(WorkFileName, ec)) fs::remove(WorkFileName, ec);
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
  for (int n = first;; ++n) {
    std::string name = folder + prefix + std::to_string(n) + ext;
    if (!fs::exists(name, ec)) return name;
  }
}

bool TWaveFileObject::OpenFile(const std::string& name) {
  BeginUpdate();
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
    const int bits = WorkBits >= 0 ? WorkBits : std::max(0, WaveEditOptions().OfflineBits);
    ok = Info.OpenStream(WorkFileName, bits);
    Info.InPlace = false;
  }
  if (ok) {
    Info.Stream.reset();
    ok = OpenStream(false);
    SetModified(false);
    PeakFileWritten = false;
  }
  if (!ok) {
    std::error_code ec;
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
  if (ok) fs::remove(source, ec);
  Info.SetFileName(Filename);
  Info.InPlace = true;
  Info.Stream.reset();
  OpenStream(true);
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
    fs::remove(workFile, ec);
    return false;
  }
  return true;
}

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
  if (value) EverModified = true;
}

bool TWaveFileObject::NewUntitledFile(const TWaveFormatEx* format) {
  TWaveFormatEx f = format ? *format : WaveEditOptions().NewFileFormat;
  std::error_code ec;
  std::string name;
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
  IsNewFile = true;
  return true;
}

void TWaveFileObject::CloseFile() {
  BeginUpdate();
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
  std::fill(dest, dest + samples, 0.0f);
  const size_t bytes = samples * BytesPerSample(BitsPerSample());
  size_t got = 0;
  BeginFileAccess();
  if (Stream && StreamOpen) {
    Stream->SetPosition(FramePos(position));
    got = Stream->Read(raw, bytes);
  }
  EndFileAccess();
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
    dest[2 * i + 1] = ch >= 2 ? tmp[static_cast<size_t>(i) * ch + 1] : tmp[i];
  }
  return true;
}

float TWaveFileObject::SampleValue(uint32_t index) {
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
  if (end <= start) return true;
  BeginUpdate();
  const int64_t a = FramePos(start), b = FramePos(end);
  BeginFileAccess();
  const int64_t pos = Stream ? Stream->GetPosition() : 0;
  if (shiftLoop && !Info.Loops.empty() && Info.Loops[0].Start >= end) {
    Info.Loops[0].Start -= end - start;
    Info.Loops[0].End -= end - start;
  }
  Stream.reset();
  StreamOpen = false;
  bool ok;
  if (Info.InPlace)
    ok = LoadDirectReader() && Info.DeleteRange(a, b);
  else
    ok = DeleteFileRange(WorkFileName, b, a);
  OpenStream(true);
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
  std::vector<uint8_t> block(4096, BitsPerSample() == 8 ? 128 : 0);
  const int64_t dataEnd = Info.ByteToFilePos(Info.DataBytes);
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
  if (start < end) ok = WriteZeroes(FramePos(start), FramePos(end) - FramePos(start));
  DataChanged(ok);
  return ok;
}

bool TWaveFileObject::Crop(uint32_t start, uint32_t end) {
  BeginUpdate();
  bool ok = DeleteRange(end, FrameCount(), false) && DeleteRange(0, start, false);
  if (ok) SetModified(true);
  EndUpdate();
  return ok;
}

bool TWaveFileObject::Cut(uint32_t start, uint32_t end) {
  BeginUpdate();
  bool ok = CopyToClipboardFile(start, end) && DeleteRange(start, end, false);
  if (ok) SetModified(true);
  EndUpdate();
  return ok;
}

bool TWaveFileObject::CopyRangeToStream(TStream& dest, uint32_t start, uint32_t end) {
  const int64_t headPos = dest.GetPosition();
  TWaveHeader h;
  MakeWaveHeader(Info.Format, h, 0);
  if (dest.Write(h.data(), h.size()) != h.size()) return false;
  const int64_t a = FramePos(start), b = FramePos(std::max(start, end));
  int64_t copied = 0;
  bool ok = true;
  BeginFileAccess();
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
  Set32(h.data() + 4, static_cast<uint32_t>(dest.GetSize() - headPos - 8));
  dest.SetPosition(headPos);
  ok = dest.Write(h.data(), h.size()) == h.size();
  dest.SetPosition(endPos);
  return ok;
}

bool TWaveFileObject::CopyRangeToFile(const std::string& fileName, uint32_t start, uint32_t end) {
  try {
    WriteFileSafely(fileName, [&](TStream& s) {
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

namespace {

// Frames of the sample data of a WAVE file made by a range copy (-1 when unreadable).
int64_t ClipFrames(const std::string& fileName, const TWaveFormatEx& format) {
  TAudioFileInfo info;
  info.SetFileName(fileName);
  if (!info.Valid || !format.BlockAlign) return -1;
  return info.DataBytes / format.BlockAlign;
}

}  // namespace

bool TWaveFileObject::PasteFile(uint32_t position, int32_t mode, bool normalise,
                                std::pair<uint32_t, uint32_t>* rangeOut, TUndoRedo* step,
                                const std::string& fileName) {
  std::error_code ec;
  if (!fs::exists(fileName, ec)) return false;
  BeginUpdate();
  TAudioFileInfo clip;
  clip.SetFileName(fileName);
  std::string clipName = fileName;
  std::vector<std::string> temps;
  auto cleanUp = [&] {
    for (const auto& t : temps) fs::remove(t, ec);
  };
  if (!clip.Valid) {
    // Nothing to paste: the data stay as they are.
    cleanUp();
    EndUpdate();
    return true;
  }
  const bool plain = clip.IsPlainWave();
  clip.Stream.reset();
  if (!plain || !SameWaveFormat(clip.NativeFormat, Info.Format)) {
    // Decode (other file kinds) and convert to the working format through temporary files.
    TWaveFormatEx srcFormat = clip.NativeFormat;
    std::string src = fileName;
    int64_t from = clip.DataOffset, to = clip.DataEnd;
    if (!plain) {
      clip.SetFileName(fileName);
      const std::string decoded = UniqueTempName("tempDecoded", ".raw");
      temps.push_back(decoded);
      if (!clip.OpenStream(decoded, 32)) {
        ShowErrorMessage("Error converting to destination format during paste!");
        cleanUp();
        EndUpdate();
        return false;
      }
      clip.Stream.reset();
      srcFormat = clip.Format;
      src = decoded;
      from = 0;
      to = static_cast<int64_t>(fs::file_size(decoded, ec));
    }
    const std::string conv = UniqueTempName("tempPaster", ".wav");
    temps.push_back(conv);
    if (!ConvertWaveFile(src, conv, from, to, srcFormat, Info.Format, false)) {
      ShowErrorMessage("Error converting to destination format during paste!");
      cleanUp();
      EndUpdate();
      return false;
    }
    clipName = conv;
    clip.SetFileName(conv);
    clip.Stream.reset();
    if (!clip.Valid) {
      ShowErrorMessage("Error converting to destination format during paste!");
      cleanUp();
      EndUpdate();
      return false;
    }
  }
  if (normalise) {
    if (clipName == fileName) {
      const std::string copy = UniqueTempName("tempPaster", ".wav");
      fs::copy_file(fileName, copy, ec);  // a temporary file of the editor
      temps.push_back(copy);
      clipName = copy;
    }
    NormalizeXWaveFile(clipName);
    clip.SetFileName(clipName);
    clip.Stream.reset();
  }
  const int64_t p = FramePos(position);
  const uint32_t n = FrameBytes() ? clip.DataBytes / FrameBytes() : 0;
  const uint32_t end = position + n;
  const uint32_t oldFrames = FrameCount();
  bool ok = true;
  // The replaced audio is kept before anything changes: in the step, or in a backup of our own.
  std::string backup;
  TStream* undoAudio = step ? step->ExtraUndoStreams[0].get() : nullptr;
  if (step) {
    step->UndoStream->WriteBuffer(&mode, 4);
    step->UndoStream->WriteBuffer(&position, 4);
    step->UndoStream->WriteBuffer(&end, 4);
  }
  if (mode != 0) {
    if (undoAudio) {
      undoAudio->SetPosition(0);
      ok = CopyRangeToStream(*undoAudio, position, end);
    } else {
      backup = UniqueTempName("tempBackup", ".wav");
      temps.push_back(backup);
      ok = CopyRangeToFile(backup, position, end);
    }
    if (!ok) {
      ShowErrorMessage("Cannot keep the audio the paste replaces; nothing was pasted.");
      cleanUp();
      EndUpdate();
      return false;
    }
  }
  if (mode != 0) {
    const int64_t missing = static_cast<int64_t>(clip.DataBytes) + p - Info.ByteToFilePos(Info.DataBytes);
    if (missing > 0) ok = WriteZeroes(Info.ByteToFilePos(Info.DataBytes), missing);
  } else if (n > 0) {
    ok = InsertSpace(position, end, true);
  }
  if (ok && n > 0) {
    try {
      TWaveFileStream in(clipName, wfmOpenRead | wfmShareDenyWrite);
      if (!in.Valid()) throw EStreamError("cannot open " + clipName);
      in.SetPosition(clip.DataOffset);
      const size_t piece = BitsPerSample() == 24 ? 9000 : 8192;
      std::vector<uint8_t> a(14000), b(14000);
      int64_t left = clip.DataBytes;
      int64_t at = p;
      BeginFileAccess();
      while (ok && left > 0) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(piece)));
        if (in.Read(a.data(), want) != want) {
          ShowErrorMessage("ERROR :- Pasting Data . (READ)");
          ok = false;
          break;
        }
        if (mode == 2) {
          Stream->SetPosition(at);
          const size_t got = Stream->Read(b.data(), want);
          std::fill(b.begin() + static_cast<std::ptrdiff_t>(got), b.begin() + static_cast<std::ptrdiff_t>(want),
                    BitsPerSample() == 8 ? 128 : 0);
          MixBlock(a.data(), b.data(), Info.Format, want);
        }
        Stream->SetPosition(at);
        if (Stream->Write(a.data(), want) != want) {
          ShowErrorMessage("ERROR :- Pasting Data . (WRITE)");
          ok = false;
          break;
        }
        at += static_cast<int64_t>(want);
        left -= static_cast<int64_t>(want);
      }
      EndFileAccess();
    } catch (const EStreamError& e) {
      ShowErrorMessage(std::string("ERROR :- Pasting Data . ") + e.what());
      ok = false;
    }
    if (!ok) {
      // Put the range back as it was.
      if (mode == 0) {
        DeleteRange(position, end, false);
      } else {
        const std::string source = step ? step->ExtraUndoFiles[0] : backup;
        if (step) step->ExtraUndoStreams[0].reset();
        RestoreOverwrite(source, position);
        if (FrameCount() > oldFrames) DeleteRange(oldFrames, FrameCount(), false);
      }
    }
  }
  if (ok) {
    if (rangeOut) *rangeOut = {position, end};
    if (step) {
      step->RedoStream->WriteBuffer(&mode, 4);
      step->RedoStream->WriteBuffer(&position, 4);
      step->RedoStream->WriteBuffer(&end, 4);
      if (step->ExtraRedoStreams[0]) {
        step->ExtraRedoStreams[0]->SetPosition(0);
        ok = CopyRangeToStream(*step->ExtraRedoStreams[0], position, end);
      }
    }
  }
  cleanUp();
  AfterEdit();
  if (ok) SetModified(true);
  EndUpdate();
  return ok;
}

bool TWaveFileObject::RestoreOverwrite(const std::string& source, uint32_t position) {
  TAudioFileInfo info;
  info.SetFileName(source);
  if (!info.Valid) return false;
  info.Stream.reset();
  bool ok = true;
  try {
    TFileStream in(source, TFileMode::OpenRead);
    in.SetPosition(info.DataOffset);
    int64_t left = info.DataBytes;
    int64_t at = FramePos(position);
    BeginFileAccess();
    while (ok && left > 0) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(CopyBuffer.size())));
      in.ReadBuffer(CopyBuffer.data(), n);
      Stream->SetPosition(at);
      ok = Stream && Stream->Write(CopyBuffer.data(), n) == n;
      at += static_cast<int64_t>(n);
      left -= static_cast<int64_t>(n);
    }
    EndFileAccess();
  } catch (const EStreamError&) {
    ok = false;
  }
  return ok;
}

void TWaveFileObject::InsertSelectionAsClip() {
  if (SelStart == SelEnd)
    ShowInfoMessage(
        "The selection is not defined. Select the part of the file you want as a clip and then repeat the command.");
  else if (IsNewFile)
    ShowInfoMessage("Please save the wave before using sections of it in the sequencer!");
  else if (OnInsertClip)
    OnInsertClip(this);
}

// ---- undo ----------------------------------------------------------------------------

namespace {

void Put(TStream& s, int32_t v) { s.WriteBuffer(&v, 4); }
void PutF(TStream& s, float v) { s.WriteBuffer(&v, 4); }
int32_t GetI(TStream& s) {
  int32_t v = 0;
  s.ReadBuffer(&v, 4);
  return v;
}
float GetF(TStream& s) {
  float v = 0;
  s.ReadBuffer(&v, 4);
  return v;
}

// The kinds whose step keeps the selection as it was before the edit.
bool KeepsSelection(int16_t kind) {
  switch (kind) {
    case wukScale: case wukQuantize: case wukSilence: case wukReverse: case wukSpeed: case wukAddNoise:
    case wukDelete: case wukFade: case wukInvert: case wukCut: case wukFadeIn: case wukFadeOut:
    case wukNormalize: case wukEffects: case wukDCAdjust: case wukNormalizePartial:
      return true;
    default:
      return false;
  }
}

}  // namespace

void WriteStepValue(TUndoRedo* step, bool redo, int32_t value) {
  if (step) Put(redo ? *step->RedoStream : *step->UndoStream, value);
}

void WriteStepFloat(TUndoRedo* step, bool redo, float value) {
  if (step) PutF(redo ? *step->RedoStream : *step->UndoStream, value);
}

TUndoRedo* TWaveFileObject::BeginUndoStep(const std::string& caption, int16_t kind) {
  TUndoRedo* step = NewUndoStep(
      &Undo, caption, kind, [this](TUndoRedo& s, bool isUndo) { ApplyUndoStep(s, isUndo); }, this);
  try {
    for (TStream* s : {static_cast<TStream*>(step->UndoStream.get()), static_cast<TStream*>(step->RedoStream.get())}) {
      const uint16_t k = static_cast<uint16_t>(kind);
      s->WriteBuffer(&k, 2);
      Put(*s, static_cast<int32_t>(SelStart));
      Put(*s, static_cast<int32_t>(SelEnd));
    }
    bool ok = true;
    TStream* audio1 = step->ExtraUndoStreams[0].get();
    TStream* audio2 = step->ExtraUndoStreams[1].get();
    const uint32_t frames = FrameCount();
    if (KeepsSelection(kind)) {
      ok = CopyRangeToStream(*audio1, SelStart, SelEnd);
    } else if (kind == wukXFadeLoop) {
      ok = CopyRangeToStream(*audio1, SelStart, std::min(frames, SelEnd + 14));
    } else if (kind == wukCrop) {
      const uint32_t e = std::min(SelEnd, frames);
      Put(*step->UndoStream, 0);
      Put(*step->UndoStream, static_cast<int32_t>(SelStart));
      Put(*step->UndoStream, static_cast<int32_t>(e));
      Put(*step->UndoStream, static_cast<int32_t>(frames));
      if (SelStart > 0) ok = CopyRangeToStream(*audio1, 0, SelStart);
      if (ok && e < frames) ok = CopyRangeToStream(*audio2, e, frames);
    }
    if (kind == wukDelete) WriteSamplerInfo(*step->UndoStream);
    // The undo audio must be on the disk before the edit starts.
    if (ok)
      for (auto& f : step->ExtraUndoStreams)
        if (f) f->Close();
    if (!ok) throw EStreamError("cannot keep the audio for undo");
    for (int i = 0; i < 2; ++i)
      if (!step->ExtraUndoFiles[i].empty())
        // An undo file of the editor's temporary folder.
        step->ExtraUndoStreams[i] = std::make_unique<TFileStream>(step->ExtraUndoFiles[i], TFileMode::OpenReadWrite);
  } catch (const EStreamError& e) {
    ShowErrorMessage(std::string("The edit was not made: its undo data cannot be written (") + e.what() + ").");
    FreeUndoStep(step);
    return nullptr;
  }
  return step;
}

void TWaveFileObject::CommitUndoStep(TUndoRedo* step) {
  if (!step) return;
  Undo.AddStep(step);
  UpdateViews();
}

void TWaveFileObject::FreeUndoStep(TUndoRedo* step) {
  if (!step) return;
  step->DeleteFiles();
  delete step;
}

void TWaveFileObject::WriteSamplerInfo(TStream& s) {
  const uint8_t has = Info.HasSamplerInfo ? 1 : 0;
  s.WriteBuffer(&has, 1);
  if (has) Info.WriteSamplerChunk(s);
}

void TWaveFileObject::ReadSamplerInfo(TStream& s) {
  uint8_t has = 0;
  s.ReadBuffer(&has, 1);
  if (has)
    Info.ReadSamplerChunk(s);
  else
    Info.ClearSamplerInfo();
}

int64_t TWaveFileObject::StepAudioFrames(const std::string& fileName) const {
  return ClipFrames(fileName, Info.Format);
}

void TWaveFileObject::ApplyUndoStep(TUndoRedo& step, bool isUndo) {
  BeginUpdate();
  LastApplyOk = false;
  auto closeAudio = [&] {
    for (auto& s : step.ExtraUndoStreams) s.reset();
    for (auto& s : step.ExtraRedoStreams) s.reset();
  };
  auto insertAt = [&](const std::string& file, uint32_t at) {
    return PasteFile(at, 0, false, nullptr, nullptr, file);
  };
  auto overwriteAt = [&](const std::string& file, uint32_t at) {
    return PasteFile(at, 1, false, nullptr, nullptr, file);
  };
  // Replaces [start, end) by the audio of file: inserted first, so a failure leaves the wave as it was.
  auto replaceRange = [&](const std::string& file, uint32_t start, uint32_t end) {
    const int64_t frames = StepAudioFrames(file);
    if (frames < 0) return false;
    const uint32_t n = static_cast<uint32_t>(frames);
    if (n > 0 && !insertAt(file, start)) return false;
    if (DeleteRange(start + n, end + n, false)) return true;
    if (n > 0) DeleteRange(start, start + n, false);
    return false;
  };
  try {
    TStream& rec = isUndo ? static_cast<TStream&>(*step.UndoStream) : static_cast<TStream&>(*step.RedoStream);
    rec.SetPosition(0);
    uint16_t kind = 0;
    rec.ReadBuffer(&kind, 2);
    const uint32_t start = static_cast<uint32_t>(GetI(rec));
    const uint32_t end = static_cast<uint32_t>(GetI(rec));
    const std::string& audio1 = step.ExtraUndoFiles[0];
    const std::string& audio2 = step.ExtraUndoFiles[1];
    const std::string& redo1 = step.ExtraRedoFiles[0];
    bool changed = false;
    if (isUndo) {
      switch (kind) {
        case wukSpeed: {
          closeAudio();
          const uint32_t s = static_cast<uint32_t>(GetI(rec)), e = static_cast<uint32_t>(GetI(rec));
          changed = replaceRange(audio1, s, e);
          break;
        }
        case wukPaste: {
          closeAudio();
          const int32_t mode = GetI(rec);
          const uint32_t s = static_cast<uint32_t>(GetI(rec)), e = static_cast<uint32_t>(GetI(rec));
          if (mode == 0)
            changed = DeleteRange(s, e, false);
          else
            changed = replaceRange(audio1, s, e);
          break;
        }
        case wukDelete:
          closeAudio();
          changed = insertAt(audio1, start);
          if (changed) {
            ReadSamplerInfo(rec);
            RefreshDirectFile(false);
          }
          break;
        case wukCrop:
        case wukTrim: {
          closeAudio();
          GetI(rec);
          const uint32_t headEnd = static_cast<uint32_t>(GetI(rec));
          bool a = false, b = false;
          if (headEnd > 0) a = insertAt(audio1, 0);
          const uint32_t tailStart = static_cast<uint32_t>(GetI(rec));
          const uint32_t tailEnd = static_cast<uint32_t>(GetI(rec));
          if (tailStart < tailEnd) b = insertAt(audio2, FrameCount());
          changed = a || b;
          break;
        }
        case wukCut:
          closeAudio();
          changed = insertAt(audio1, start);
          break;
        case wukInsertSilenceBefore:
          closeAudio();
          changed = DeleteRange(start, end, false);
          break;
        case wukInsertSilenceAfter:
          closeAudio();
          changed = DeleteRange(end, end + (end - start), false);
          break;
        case wukSetLoop:
        case wukClearSamplerInfo:
          ReadSamplerInfo(rec);
          RefreshDirectFile(false);
          changed = true;
          break;
        case wukRepeat: {
          closeAudio();
          const uint32_t s = static_cast<uint32_t>(GetI(rec)), e = static_cast<uint32_t>(GetI(rec));
          changed = DeleteRange(s, e, false);
          break;
        }
        case 3:
        case 5:
          break;
        default:
          if (kind > wukNormalizePartial) break;
          closeAudio();
          changed = overwriteAt(audio1, start);
          break;
      }
    } else {
      switch (kind) {
        case wukScale: {
          const float l = GetF(rec), r = GetF(rec);
          changed = ScaleAmplitude(start, end, l, r);
          break;
        }
        case wukQuantize: {
          const float l = GetF(rec), r = GetF(rec);
          changed = Quantize(start, end, l, r);
          break;
        }
        case wukAddNoise: {
          const float l = GetF(rec), r = GetF(rec);
          const uint32_t seed = static_cast<uint32_t>(GetI(rec));
          changed = AddNoise(start, end, l, r, seed);
          break;
        }
        case wukSilence: changed = SilenceRange(start, end); break;
        case wukFadeIn: changed = FadeIn(start, end); break;
        case wukFadeOut: changed = FadeOut(start, end); break;
        case wukNormalize: changed = Normalize(start, end); break;
        case wukDCAdjust: changed = AdjustDC(start, end); break;
        case wukReverse: changed = Reverse(start, end); break;
        case wukInvert: changed = Invert(start, end); break;
        case wukPaste: {
          closeAudio();
          const int32_t mode = GetI(rec);
          const uint32_t s = static_cast<uint32_t>(GetI(rec)), e = static_cast<uint32_t>(GetI(rec));
          changed = mode == 0 ? insertAt(redo1, s) : replaceRange(redo1, s, e);
          break;
        }
        case wukDelete: changed = DeleteRange(start, end, true); break;
        case wukCrop: changed = Crop(start, end); break;
        case wukTrim: changed = TrimSilence(nullptr); break;
        case wukFade: {
          const float a = GetF(rec), b = GetF(rec), c = GetF(rec), d = GetF(rec);
          changed = Fade(start, end, a, b, c, d);
          break;
        }
        case wukCut: changed = DeleteRange(start, end, false); break;
        case wukInsertSilenceBefore: changed = InsertSpace(start, end, true); break;
        case wukInsertSilenceAfter: changed = InsertSpace(start, end, false); break;
        case wukSetLoop:
        case wukClearSamplerInfo:
          ReadSamplerInfo(rec);
          RefreshDirectFile(false);
          changed = true;
          break;
        case wukEffects:
          closeAudio();
          changed = overwriteAt(redo1, start);
          break;
        case wukXFadeLoop: changed = CrossFadeLoop(start, end, GetI(rec)); break;
        case wukNormalizePartial: changed = NormalizePartial(start, end, GetI(rec)); break;
        default:
          // Speed and Repeat are redone by the editor's commands that made them.
          if (RedoHook) changed = RedoHook(step, kind, start, end);
          break;
      }
    }
    DataChanged(changed);
    LastApplyOk = changed || kind == 3 || kind == 5 || kind > wukNormalizePartial;
  } catch (const EStreamError& e) {
    ShowErrorMessage(std::string("Cannot read the undo step: ") + e.what());
  }
  EndUpdate(false);
}

// A step that could not be applied left the wave as it was; the history
// stays where it was too, so the same step can be tried again.
bool TWaveFileObject::UndoEdit() {
  if (!Undo.CanUndo()) return false;
  bool ok = Undo.Undo();
  if (ok && !LastApplyOk) {
    ++Undo.CurrentIndex;
    ok = false;
  }
  UpdateViews();
  return ok;
}

bool TWaveFileObject::RedoEdit() {
  if (!Undo.CanRedo()) return false;
  bool ok = Undo.Redo();
  if (ok && !LastApplyOk) {
    --Undo.CurrentIndex;
    ok = false;
  }
  UpdateViews();
  return ok;
}

void TWaveFileObject::ClearUndos() {
  if (Info.InPlace && !ConfirmYesNo("This file is being directly edited. Are you sure you want to clear the undo data?"))
    return;
  Undo.Clear();
  UpdateViews();
}
