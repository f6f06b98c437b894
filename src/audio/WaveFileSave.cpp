// Saving, export and format conversion of a wave file object. The user's file
// is only ever replaced by rename: every save writes a temporary file in the
// target's folder, checks each write, flushes it and renames it over the target
// (WriteFileSafely). A failure, a full disk or Cancel leaves the old file.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "audio/CodecLibraries.h"
#include "audio/ExportFormat.h"
#include "audio/ExportWriters.h"
#include "audio/SampleConvert.h"
#include "audio/SndFileStreamWriter.h"
#include "audio/WaveFile.h"
#include "audio/WaveSaveTypes.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"

namespace fs = std::filesystem;

namespace {

// Carries a wave out to disk by two routes. WriteWaveTo copies the work file's samples into a RIFF
// file in the native format, while ExportTo first resamples the whole wave into a temporary raw
// file of stereo floats, which then feeds a PCM writer, an encoder or libsndfile. The save methods
// choose the route from the file name, the wave's format and whether it is edited in place. Cancel
// travels as an ECancelled exception out of WriteFileSafely and ends as a plain false without a
// message. ConvertFormat instead changes the samples being edited.
class ECancelled : public EStreamError {
 public:
  ECancelled() : EStreamError("cancelled") {}
};

// Stores the low byte first, as RIFF wants it, whatever the byte order of the machine: 0x01020304
// becomes 04 03 02 01.
void Put32At(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The answer keeps its dot, so "Song.WAV" gives ".wav", and a name without extension gives an
// empty string. The lambda takes unsigned char because tolower is undefined for negative values.
std::string LowerExt(const std::string& name) {
  std::string e = fs::path(name).extension().string();
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
  return e;
}

// Nearest integer of x within [lo, hi]; NaN is silence.
long ClipRound(double x, long lo, long hi) {
  // Clamping would let NaN through, and lrint has no defined result for it.
  if (std::isnan(x)) return 0;
  return std::lrint(std::clamp(x, static_cast<double>(lo), static_cast<double>(hi)));
}

// Float samples to a PCM or float target width (8-bit unsigned, others signed little-endian).
size_t FloatsToTarget(const float* x, size_t samples, const TWaveFormatEx& f, uint8_t* out) {
  const int bps = BytesPerSample(f.BitsPerSample);
  for (size_t i = 0; i < samples; ++i) {
    uint8_t* o = out + i * bps;
    switch (f.BitsPerSample) {
      case 8:
        // Silence lands on 128: 0.0 gives 128, -1.0 gives 0, and 1.0 is clipped from 128 to 127
        // and gives 255.
        o[0] = static_cast<uint8_t>(ClipRound(x[i] * 128.0, -128, 127) + 128);
        break;
      case 16: {
        // Full scale 1.0 would be 32768, one more than 16 bits hold, so it is clipped to 32767
        // instead of wrapping to a negative value.
        const long v = ClipRound(x[i] * 32768.0, -32768, 32767);
        o[0] = static_cast<uint8_t>(v);
        o[1] = static_cast<uint8_t>(v >> 8);
        break;
      }
      case 24: {
        const int32_t v = FloatToInt24(x[i]);
        o[0] = static_cast<uint8_t>(v);
        o[1] = static_cast<uint8_t>(v >> 8);
        o[2] = static_cast<uint8_t>(v >> 16);
        break;
      }
      default:
        if (f.FormatTag == kWaveFormatPcm)
          Put32At(o, static_cast<uint32_t>(FloatToInt32(x[i])));
        else
          std::memcpy(o, &x[i], 4);
    }
  }
  return samples * bps;
}

}  // namespace

// A name without extension counts as a wave, so "take1" is written as one, but "take1.2" has the
// extension ".2" and is not.
bool IsWaveName(const std::string& name) {
  const std::string ext = LowerExt(name);
  return ext.empty() || ext == ".wav" || ext == ".wave";
}

// The filter, the text below and SndFileFormatForName name the same types; a type added to one
// belongs in the others too.
const char* const kWaveSaveTypesFilter =
    "Wave Files (*.wav);;MP3 Files (*.mp3);;Ogg Vorbis Files (*.ogg *.oga);;FLAC Files (*.flac);;"
    "AIFF Files (*.aif *.aiff);;Sun/NeXT Audio Files (*.au *.snd);;CAF Files (*.caf);;Wave64 Files (*.w64)";
const char* const kWaveSaveTypesText = ".wav, .mp3, .ogg, .oga, .flac, .aif, .aiff, .au, .snd, .caf and .w64";

void CopyFileThroughSafeWrite(const std::string& source, const std::string& target) {
  TFileStream in(source, TFileMode::OpenRead);
  WriteFileSafely(target, [&](TStream& out) {
    std::vector<uint8_t> buffer(1 << 20);
    while (const size_t n = in.Read(buffer.data(), buffer.size())) out.WriteBuffer(buffer.data(), n);
    // Read ends the loop with 0 at the end of the file but also when it stops early. Comparing the
    // positions catches a short copy, and the exception keeps it from replacing the target.
    if (in.GetPosition() != in.GetSize()) throw EStreamError("cannot read " + source + " whole");
  });
}

bool CopyFileSafely(const std::string& source, const std::string& target) {
  try {
    CopyFileThroughSafeWrite(source, target);
  } catch (const EStreamError& e) {
    ShowErrorMessage(std::string("The file was not saved: ") + e.what());
    return false;
  }
  return true;
}

// Answers true when the type can be written and false after showing the message, the reverse of
// what the name suggests. Callers ask before they touch a file.
bool RefuseUnwritableType(const std::string& fileName) {
  if (IsWaveName(fileName) || LowerExt(fileName) == ".mp3" || SndFileFormatForName(fileName)) return true;
  ShowErrorMessage("Cannot save " + fileName + ": the wave editor writes " + kWaveSaveTypesText + " files.");
  return false;
}

// The upper part of each value is the container and the lower part the sample encoding, in
// libsndfile's numbering. 0 means that the type does not go through libsndfile, which also holds
// for .wav and .mp3.
int32_t SndFileFormatForName(const std::string& fileName) {
  const std::string e = LowerExt(fileName);
  if (e == ".aif" || e == ".aiff") return 0x020000 | 0x0002;
  if (e == ".flac") return 0x170000 | 0x0002;
  if (e == ".au" || e == ".snd") return 0x030000 | 0x0002;
  if (e == ".caf") return 0x180000 | 0x0002;
  if (e == ".w64") return 0x0B0000 | 0x0002;
  if (e == ".ogg" || e == ".oga") return 0x200000 | 0x0060;
  return 0;
}

bool TWaveFileObject::Save() {
  if (IsNewFile) return SaveAs();
  return SaveToFile(Filename);
}

// The folder and the name are joined without a separator, so WorkFolder has to end with one.
std::string TWaveFileObject::DefaultSaveName() const {
  return WaveFileFolders().WorkFolder + fs::path(Filename).filename().string();
}

bool TWaveFileObject::SaveAs() {
  // SaveInFormat calls Save just for plain waves, so the two cannot call each other without end.
  if (!Info.IsPlainWave()) return SaveInFormat(false);
  std::string name = IsNewFile ? fs::path(Filename).filename().string() : Filename;
  if (!Ui().SaveFileDialog("Save As ...", kWaveSaveTypesFilter, name) || name.empty()) return false;
  // Both are noted now because SaveToFile changes Filename and IsNewFile.
  const std::string old = Filename;
  const bool wasNew = IsNewFile;
  if (Info.InPlace && !IsWaveName(name)) {
    // A file edited in place stays the one edited: another type is written as a copy.
    if (!RefuseUnwritableType(name)) return false;
    RefreshDirectFile(false);
    return ExportInTypeOfName(*this, name);
  }
  bool ok;
  // A new wave edited in place and kept under its own name is already on disk, so nothing is
  // copied.
  if (Info.InPlace && wasNew && name == Filename) {
    WorkFileName = Filename;
    RefreshDirectFile(false);
    ok = true;
  } else {
    ok = SaveToFile(name);
  }
  if (!ok) return false;
  SetModified(false);
  IsNewFile = false;
  std::error_code ec;
  // The file a new wave lived in under its first name is dropped once the wave is saved under
  // another.
  if (wasNew && old != name) fs::remove(old, ec);
  Filename = name;
  if (Info.InPlace) WorkFileName = name;
  AfterEdit();
  return true;
}

void TWaveFileObject::WriteWaveTo(TStream& out) {
  TWaveHeader h;
  // The header goes out with a data length of 0 to hold its place; the real one is written over it
  // when the length is known.
  MakeWaveHeader(Info.NativeFormat, h, 0);
  out.WriteBuffer(h.data(), h.size());
  const bool same = SameWaveFormat(Info.Format, Info.NativeFormat);
  const int64_t total = Stream ? Stream->GetSize() : 0;
  uint32_t written = 0;
  std::vector<uint8_t> in(10000), conv(40000);
  BeginFileAccess();
  try {
    // Pieces hold whole samples, hence multiples of 3 for 24 bits: 999 bytes are 333 samples. The
    // converting pieces are smaller because the output can grow: 1024 samples of 8 bits become
    // 4096 bytes at 32 bits, well within conv.
    const size_t piece = same ? (Info.Format.BitsPerSample == 24 ? 9000 : 8192)
                              : (Info.Format.BitsPerSample == 24 ? 999 : 1024);
    for (int64_t p = 0; p < total;) {
      Stream->SetPosition(p);
      const size_t got = Stream->Read(in.data(), static_cast<size_t>(std::min<int64_t>(total - p, piece)));
      if (got == 0) throw EStreamError("cannot read the work file " + WorkFileName);
      if (same) {
        out.WriteBuffer(in.data(), got);
        written += static_cast<uint32_t>(got);
      } else {
        const size_t n = ConvertSampleBits(in.data(), conv.data(), Info.Format, got, Info.NativeFormat);
        out.WriteBuffer(conv.data(), n);
        written += static_cast<uint32_t>(n);
      }
      p += static_cast<int64_t>(got);
      if (ProgressCancelled()) throw ECancelled();
    }
  } catch (...) {
    // EndFileAccess must match BeginFileAccess on Cancel and on a failed write too.
    EndFileAccess();
    throw;
  }
  EndFileAccess();
  // RIFF chunks start at even offsets. 5 mono frames of 24 bits make 15 bytes, so one pad byte
  // follows, which the data length leaves out.
  if (written & 1) {
    const uint8_t pad = 0;
    out.WriteBuffer(&pad, 1);
  }
  Info.WriteSamplerChunk(out);
  WriteExtraChunks(KeptChunks, out);
  const int64_t size = out.GetPosition();
  MakeWaveHeader(Info.NativeFormat, h, written);
  // The RIFF length covers all that follows its own field, including the pad and the chunks after
  // the data: a file of 1044 bytes stores 1036.
  Put32At(h.data() + 4, static_cast<uint32_t>(size - 8));
  out.SetPosition(0);
  out.WriteBuffer(h.data(), h.size());
  out.SetPosition(size);
}

// For a wave edited in place under its own name, RefreshDirectFile is all there is to do, as the
// edits are already in the file. Modified and IsNewFile change just on success, so a failed or
// cancelled save can be repeated.
bool TWaveFileObject::SaveToFile(const std::string& fileName) {
  if (!RefuseUnwritableType(fileName)) return false;
  const bool wave = IsWaveName(fileName);
  ShowProgress(0, "Saving File", "Saving File", "Working", 1000);
  bool ok = true;
  if (Info.InPlace) RefreshDirectFile(false);
  if (!wave) {
    ok = ExportInTypeOfName(*this, fileName);
  } else if (Info.InPlace) {
    if (fileName != Filename) {
      // The edited file is copied to the new name and edited there; the old one stays.
      CloseStream();
      ok = CopyFileSafely(Filename, fileName);
      if (ok) Filename = WorkFileName = fileName;
      // Runs after a failed copy too. The names have not changed then, so the old file is opened
      // again.
      OpenStream(true);
    }
  } else {
    try {
      WriteFileSafely(fileName, [&](TStream& out) { WriteWaveTo(out); });
    } catch (const ECancelled&) {
      // ECancelled is itself an EStreamError, so its handler must stand first or Cancel would show
      // an error message.
      ok = false;
    } catch (const EStreamError& e) {
      ShowErrorMessage(std::string("The file was not saved: ") + e.what());
      ok = false;
    }
  }
  HideProgress();
  if (ok) {
    SetModified(false);
    IsNewFile = false;
  }
  return ok;
}

// Meant for names that IsWaveName refuses: what is not .mp3 goes to libsndfile with the format
// found for the extension. The request takes the native channels and rate, and ExportTo turns down
// more than two channels.
bool ExportInTypeOfName(TWaveFileObject& wave, const std::string& fileName) {
  const TWaveFormatEx& native = wave.Info.NativeFormat;
  TWaveExportRequest r;
  r.FileName = fileName;
  if (LowerExt(fileName) == ".mp3") {
    InitCodecLibraries();
    if (!LameLoaded()) {
      ShowErrorMessage("Cannot save " + fileName + ": the LAME MP3 encoder (libmp3lame) is not present.");
      return false;
    }
    // LAME's own settings at the file's channels and nearest MPEG rate.
    TAudioFormat format;
    format.ApplyPreset(native.Channels == 1 ? 14 : 13);
    format.SetLame(TAudioFormat::lcSampleRate, SnapMp3SampleRate(static_cast<int32_t>(native.SamplesPerSec)));
    r.Kind = akLame;
    r.LameConfig = format.LameConfig;
  } else {
    r.Kind = 5;
    r.SndFileFormat = SndFileFormatForName(fileName);
    r.SndFileChannels = native.Channels;
    r.SndFileRate = static_cast<int32_t>(native.SamplesPerSec);
  }
  return wave.ExportTo(r);
}

bool TWaveFileObject::SaveInFormat(bool exportCopy) {
  if (PlayingOn) {
    ShowInfoMessage("Cannot save audio during playback. Stop first.");
    return false;
  }
  if (!exportCopy && Info.IsPlainWave()) {
    const bool ok = Save();
    if (ok && OnSaved) OnSaved(this);
    return ok;
  }
  TWaveExportRequest r;
  r.FileName = DefaultSaveName();
  r.SourceFile = Filename;
  r.PcmFormat = Info.NativeFormat;
  // A compressed native format cannot be the PCM target, so 16-bit PCM at the working channels and
  // rate is proposed instead.
  if (r.PcmFormat.FormatTag != kWaveFormatPcm && r.PcmFormat.FormatTag != kWaveFormatFloat)
    MakePCMWaveFormat(Info.Format.Channels, Info.Format.SamplesPerSec, 16, r.PcmFormat);
  if (!ExportDialog || !ExportDialog(r, exportCopy)) return false;
  // Exporting onto the file being edited would replace it under the open stream. Normalising makes
  // "/a/./x.wav" and "/a/x.wav" equal; it works on the text of the paths and does not follow
  // links.
  if (Info.InPlace && LowerExt(r.FileName) == LowerExt(Filename) &&
      fs::path(r.FileName).lexically_normal() == fs::path(Filename).lexically_normal()) {
    ShowInfoMessage(
        "This file is being edited directly. You cannot export it onto itself. Choose a different filename and try "
        "again.");
    return false;
  }
  if (!ExportTo(r)) return false;
  if (OnSaved) OnSaved(this);
  std::error_code ec;
  // Without AskOpenSaved the saved file is opened unasked. OpenFile loads it into this same
  // object.
  if (fs::exists(r.FileName, ec) && (!AskOpenSaved || ConfirmYesNo("Open the saved file in the editor now?"))) {
    OpenFile(r.FileName);
    SetPeaksDirty();
    NotifyWaveData();
  }
  return true;
}

namespace {

// The encoder the request's kind needs (none for PCM and libsndfile) and the
// channels and rate it writes; false (after the message) when it cannot open.
bool OpenExportEncoder(const TWaveExportRequest& request, std::unique_ptr<TExportEncoder>& encoder, int& channels,
                       uint32_t& rate) {
  switch (request.Kind) {
    case 0:
      channels = request.PcmFormat.Channels;
      rate = request.PcmFormat.SamplesPerSec;
      break;
    case 5:
      channels = request.SndFileChannels;
      rate = static_cast<uint32_t>(request.SndFileRate);
      if (!SndFileLoaded()) {
        ShowErrorMessage("Error opening stream for writing with that format");
        return false;
      }
      break;
    case 1:
    case 3:
    case 4:
      try {
        encoder = request.Kind == 1   ? MakeAcmEncoder(request.AcmFormat)
                  : request.Kind == 3 ? MakeLameEncoder(request.LameConfig)
                                      : MakeVorbisEncoder(request.VorbisConfig, request.VorbisComments);
      } catch (const EStreamError& e) {
        ShowErrorMessage(e.what());
        return false;
      }
      // The encoder's own channels and rate count, since the raw file must be made to fit what it
      // takes.
      channels = encoder->Channels();
      rate = encoder->Rate();
      break;
    default:
      ShowErrorMessage("Error opening encoding stream: the encoder for this format is not available.");
      return false;
  }
  // TRawBlocks delivers stereo or mono and nothing else. The lower limit on the rate also keeps
  // WriteRawStereo from dividing by zero.
  if (channels < 1 || channels > 2 || rate < 1000) {
    ShowErrorMessage("Error opening encoding stream: unsupported channels or sample rate.");
    return false;
  }
  return true;
}

// The whole wave as stereo floats at rate into the raw file; answers the peak.
float WriteRawStereo(TWaveFileObject& w, const std::string& raw, uint32_t rate) {
  const uint32_t frames = w.FrameCount();
  // Source frames per output frame: 44100 to 22050 gives 2.0, and 22050 to 44100 gives 0.5.
  const double step = static_cast<double>(w.Info.Format.SamplesPerSec) / rate;
  // One slice is about a millisecond of output, 44 frames at 44100, so Cancel is noticed quickly.
  const uint32_t slice = std::max<uint32_t>(1, rate / 1000);
  float peak = 0;
  TFileStream out(raw, TFileMode::Create);  // a temporary file of the editor
  std::vector<float> src, block(2 * slice);
  double pos = 0;
  while (pos < frames) {
    const uint32_t first = static_cast<uint32_t>(pos);
    // Room for the whole slice, the fraction pos starts with and the right-hand neighbour. With 44
    // frames and step 2 this is 90; the last position lies below 87 and its neighbour at 87 at
    // most.
    const uint32_t need = static_cast<uint32_t>(std::ceil(slice * step)) + 2;
    src.assign(2 * static_cast<size_t>(need), 0.0f);
    w.ReadStereoFloatBlock(src.data(), std::min(need, frames - first), first);
    uint32_t n = 0;
    for (; n < slice && pos < frames; ++n, pos += step) {
      // Linear interpolation between the two frames around the position.
      const double t = pos - first;
      const size_t k = static_cast<size_t>(t);
      const double fr = t - static_cast<double>(k);
      // At pos 10.25 with first 10, k is 0 and fr 0.25, so neighbours 0.2 and 0.6 give 0.3.
      for (int c = 0; c < 2; ++c) {
        const float a = src[2 * k + c];
        // The last frame has no right-hand neighbour and stands in for it, so the wave doesn't
        // fade towards the zeros src was filled with.
        const float b = (first + k + 1 < frames) ? src[2 * (k + 1) + c] : a;
        block[2 * n + c] = static_cast<float>(a + (b - a) * fr);
      }
    }
    // Measured on the resampled values, because those are the ones NormalizeRawFile divides.
    for (uint32_t i = 0; i < 2 * n; ++i) peak = std::max(peak, std::fabs(block[i]));
    out.WriteBuffer(block.data(), 2 * n * sizeof(float));
    if (ProgressCancelled()) throw ECancelled();
  }
  out.Close();
  return peak;
}

// Scales the raw file in place by 1 / peak.
void NormalizeRawFile(const std::string& raw, float peak) {
  TFileStream io(raw, TFileMode::OpenReadWrite);  // the same temporary file
  std::vector<float> b(8192);
  for (int64_t p = 0; p < io.GetSize();) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(io.GetSize() - p, 8192 * 4));
    io.SetPosition(p);
    io.ReadBuffer(b.data(), n);
    // Needs a peak above 0, which ExportTo checks. A peak of 0.5 turns 0.25 into 0.5, and a peak
    // above 1 turns the level down.
    for (size_t i = 0; i < n / 4; ++i) b[i] /= peak;
    // The read has moved past the block, so the position goes back before it is written over
    // itself.
    io.SetPosition(p);
    io.WriteBuffer(b.data(), n);
    p += static_cast<int64_t>(n);
  }
  io.Close();
}

// The raw file read back in blocks, mixed to mono for one channel.
class TRawBlocks {
 public:
  TRawBlocks(const std::string& raw, int channels) : In(raw, TFileMode::OpenRead), Channels(channels) {}
  void Rewind() { In.SetPosition(0); }
  bool More() { return In.Remaining() > 0; }
  // Sets count to stereo frames of 8 bytes, at most 4096, and not to single samples. The returned
  // buffer belongs to this object and is overwritten by the next call.
  const float* Next(size_t& count) {
    count = static_cast<size_t>(std::min<int64_t>(In.Remaining(), static_cast<int64_t>(B.size() * 4))) / 8;
    In.ReadBuffer(B.data(), count * 8);
    if (Channels == 2) return B.data();
    for (size_t i = 0; i < count; ++i) Mono[i] = (B[2 * i] + B[2 * i + 1]) * 0.5f;
    return Mono.data();
  }

 private:
  TFileStream In;
  int Channels;
  std::vector<float> B = std::vector<float>(2 * 4096), Mono = std::vector<float>(4096);
};

void WritePcmExport(const TWaveExportRequest& request, TRawBlocks& in, int channels, uint32_t rate) {
  const TWaveFormatEx& f = request.PcmFormat;
  TWaveFormatEx target;
  // Any tag other than float becomes PCM, while the channels and rate are those the raw file was
  // prepared for.
  MakeWaveFormat(f.FormatTag == kWaveFormatFloat ? kWaveFormatFloat : kWaveFormatPcm, static_cast<uint16_t>(channels),
                 rate, f.BitsPerSample, target);
  WriteFileSafely(request.FileName, [&](TStream& out) {
    WriteWaveHeader(out, target, 0);
    // Room for the largest block: 4096 frames, 2 channels, 4 bytes a sample.
    std::vector<uint8_t> bytes(4096 * 2 * 4);
    uint32_t written = 0;
    in.Rewind();
    while (in.More()) {
      size_t count;
      const float* x = in.Next(count);
      const size_t n = FloatsToTarget(x, count * channels, target, bytes.data());
      out.WriteBuffer(bytes.data(), n);
      written += static_cast<uint32_t>(n);
      if (ProgressCancelled()) throw ECancelled();
    }
    if (written & 1) {
      const uint8_t pad = 0;
      out.WriteBuffer(&pad, 1);
    }
    const int64_t size = out.GetPosition();
    TWaveHeader h;
    MakeWaveHeader(target, h, written);
    // As in WriteWaveTo, the RIFF length counts the pad byte and the data length does not.
    Put32At(h.data() + 4, static_cast<uint32_t>(size - 8));
    out.SetPosition(0);
    out.WriteBuffer(h.data(), h.size());
  });
}

void WriteEncodedExport(const TWaveExportRequest& request, TRawBlocks& in, TExportEncoder& encoder) {
  WriteFileSafely(request.FileName, [&](TStream& out) {
    encoder.Begin(out);
    in.Rewind();
    while (in.More()) {
      size_t count;
      const float* x = in.Next(count);
      encoder.Write(x, count, out);
      if (ProgressCancelled()) throw ECancelled();
    }
    // Finish belongs inside the callback, so that what the encoder still holds reaches the
    // temporary file before it is renamed.
    encoder.Finish(out);
  });
}

// libsndfile writes into the safe writer's stream, as every other kind does.
void WriteSndFileExport(const TWaveExportRequest& request, TRawBlocks& in, int channels, uint32_t rate) {
  sndfile::SF_INFO info;
  info.samplerate = static_cast<int32_t>(rate);
  info.channels = channels;
  info.format = request.SndFileFormat;
  WriteFileSafely(request.FileName, [&](TStream& out) {
    TSndFileStreamWriter file;
    file.Begin(out, info);
    in.Rewind();
    while (in.More()) {
      size_t count;
      const float* x = in.Next(count);
      // The writer counts single samples, so the frames are multiplied by the channels.
      file.Write(x, static_cast<int64_t>(count) * channels);
      if (ProgressCancelled()) throw ECancelled();
    }
    file.Finish();
  });
}

}  // namespace

// Works in two passes because the peak is known only after the whole wave has been read. The
// encoder is opened before the progress display and the raw file exist, so a refusal there has
// nothing to tidy up.
bool TWaveFileObject::ExportTo(const TWaveExportRequest& request) {
  std::unique_ptr<TExportEncoder> encoder;
  int channels = 0;
  uint32_t rate = 0;
  if (!OpenExportEncoder(request, encoder, channels, rate)) return false;
  const std::string raw = UniqueTempName("exporter", ".raw");
  std::error_code ec;
  bool ok = true;
  ShowProgress(0, "Reading Audio", "Reading Audio", "Working...", 1000);
  try {
    // The whole file at the target rate first; normalising scales it in place; silence stays silence.
    const float peak = WriteRawStereo(*this, raw, rate);
    if (request.Normalize && peak > 0) NormalizeRawFile(raw, peak);
    TRawBlocks in(raw, channels);
    if (request.Kind == 0)
      WritePcmExport(request, in, channels, rate);
    else if (encoder)
      WriteEncodedExport(request, in, *encoder);
    else
      WriteSndFileExport(request, in, channels, rate);
  } catch (const ECancelled&) {
    // Must come before the EStreamError handler, its base class, so that Cancel stays silent.
    ok = false;
  } catch (const EStreamError& e) {
    ShowErrorMessage(std::string("The file was not written: ") + e.what());
    ok = false;
  }
  // Reached after success, failure and Cancel alike. The reader was local to the try block, so its
  // handle on the file is closed by now.
  fs::remove(raw, ec);
  HideProgress();
  return ok;
}

// True means the caller may go on, with the changes saved or given up; Cancel and a failed save
// give false. Unlike AskSaveChanges, answering No here also discards the peak file.
bool TWaveFileObject::SaveModified() {
  if (!Modified) return true;
  switch (Ui().AskYesNoCancel("Save changes to \"" + Filename + "\" ?")) {
    case TUiAnswer::Yes:
      return SaveInFormat(false);
    case TUiAnswer::No:
      DiscardPeakFile();
      return true;
    default:
      return false;
  }
}

bool TWaveFileObject::AskSaveChanges() {
  if (!Modified) return true;
  switch (Ui().AskYesNoCancel("Save changes?")) {
    case TUiAnswer::Yes:
      return SaveInFormat(false);
    case TUiAnswer::No:
      return true;
    default:
      return false;
  }
}

bool TWaveFileObject::ConvertFormat(const TWaveFormatEx& target) {
  BeginUpdate();
  CloseStream();
  const std::string temp = UniqueTempName("temp", ".wav", 0);
  // A file edited in place has a header, so its sample range comes from Info; a work copy is bare
  // samples from byte 0 to its end.
  const int64_t from = Info.InPlace ? Info.DataOffset : 0;
  std::error_code ec;
  const int64_t to = Info.InPlace ? Info.DataEnd : static_cast<int64_t>(fs::file_size(WorkFileName, ec));
  BeginFileAccess();
  bool ok = ConvertWaveFile(WorkFileName, temp, from, to, Info.Format, target, false);
  EndFileAccess();
  if (ok) {
    if (Info.InPlace) {
      ok = ReplaceFile(temp, WorkFileName);
    } else {
      // The new work copy is made beside the old one and renamed over it.
      const std::string fresh = WorkFileName + ".new";
      // Keeping the new copy in the work file's own folder lets the rename swap it in as one step,
      // so a failed conversion leaves the old work file whole.
      ok = CreateWorkFile(temp, fresh);
      if (ok) fs::rename(fresh, WorkFileName, ec);  // both work files of the editor, not the user's
      ok = ok && !ec;
      if (ok) {
        // The formats change only after the rename has succeeded; until then they must describe
        // the old samples.
        Info.Format = target;
        Info.NativeFormat = target;
        Info.Format.ExtraSize = Info.NativeFormat.ExtraSize = 0;
      }
    }
  }
  fs::remove(temp, ec);
  if (fs::exists(WorkFileName, ec)) {
    // The stream was closed at the start, so it is opened again after a failure too. The argument
    // is false only when a new work copy was swapped in.
    OpenStream(!ok || Info.InPlace);
    RefreshDirectFile(false);
  }
  if (ok) AfterEdit();
  EndUpdate();
  return ok;
}
