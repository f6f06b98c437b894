/*
 * Moves sample data between audio files and TSBSample. Import decodes the file to a temporary file
 * of floats, converts those to 16-bit values in a local list and fills in the sample at the very
 * end. Export runs the other way: ExportSampleToWave picks the target, SaveSampleWaveFile turns
 * exceptions into an error text, and WriteSampleWave lays out the bytes. Both directions use the
 * same mapping of loop types and pitch correction, so a sample written here reads back with the
 * same values.
 */
#include "sampler/SampleImport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "audio/AudioFileInfo.h"
#include "audio/WaveFormat.h"
#include "base/FileUtils.h"
#include "base/GlobalSettings.h"
#include "base/NumberHelpers.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"
#include "sampler/SamplerBank.h"

namespace {

bool Exists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0;
}

// Loop types of the sampler chunk and of the sample, both ways.
uint8_t LoopTypeFromWave(uint32_t type) {
  // WAVE numbers forward, alternating and backward loops 0, 1 and 2; the sample uses 1, 3 and 2
  // for them. Unknown types become 0, no loop.
  switch (type) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 2;
    default: return 0;
  }
}

// Types 0 and 1 both give 0, so the caller must itself leave out the loop record when there is no
// loop.
uint32_t LoopTypeToWave(uint8_t type) { return type == 3 ? 1 : type == 2 ? 2 : 0; }

std::string TempFolder() {
  std::error_code ec;
  std::string dir = std::filesystem::temp_directory_path(ec).string();
  return (dir.empty() ? std::string("/tmp") : dir) + "/";
}

// Deletes the temporary file on every way out of the import, early returns and exceptions
// included. An empty name means that none was made.
struct TRemoveOnExit {
  std::string Name;
  ~TRemoveOnExit() {
    if (!Name.empty()) ::unlink(Name.c_str());
  }
};

}  // namespace

int32_t ImportSampleFile(TSBSample& sample, const std::string& fileName, bool newId, bool normalize, int32_t id) {
  if (!Exists(fileName)) {
    ShowErrorMessage(fileName + " does not exist.");
    return -1;
  }
  TAudioFileInfo info;
  info.SetFileName(fileName);
  info.Analyse();
  if (!info.Valid) {
    ShowErrorMessage("The file cannot be imported. The program did not understand the format of the file.");
    return -1;
  }
  if (info.NativeFormat.Channels > 2 || info.Format.Channels > 2) {
    ShowErrorMessage("Only MONO or STEREO Files can be imported into the sampler!");
    return -1;
  }
  // Decoded as 32-bit floats (every reader gives them), then rounded to 16 bits:
  // a 16-bit source comes back exactly.
  // A file of this import's own: a name found free and opened later could be
  // taken meanwhile by another import, of this process or another.
  TRemoveOnExit temp{NewTemporaryFile(TempFolder(), "zarvo-import-", ".raw")};
  if (temp.Name.empty()) {
    ShowErrorMessage("The file cannot be imported: no temporary file could be made in " + TempFolder());
    return -1;
  }
  if (!info.OpenStream(temp.Name, 32) || !Exists(temp.Name)) return -1;
  const int channels = std::max<int>(1, info.Format.Channels);
  const uint32_t rate = info.Format.SamplesPerSec;
  TSampleValues values;
  try {
    TFileStream f(temp.Name, TFileMode::OpenRead);
    // Four bytes for each float; in a stereo file the values of both channels are counted.
    int64_t count = f.GetSize() / 4;
    // A sample's length is a 32-bit count of 16-bit values.
    if (count > static_cast<int64_t>(UINT32_MAX) - kSampleGuardValues) {
      ShowErrorMessage("The file cannot be imported: " + fileName + " is too long for a sampler sample.");
      return -1;
    }
    // The guard values behind the end stay zero and are not counted in Header.Length.
    values.assign(static_cast<size_t>(count) + kSampleGuardValues, 0);
    std::vector<float> block(16384);
    int64_t done = 0;
    while (done < count) {
      size_t n = static_cast<size_t>(std::min<int64_t>(count - done, static_cast<int64_t>(block.size())));
      f.ReadBuffer(block.data(), n * 4);
      for (size_t i = 0; i < n; ++i) {
        float v = block[i];
        // 0.5 becomes 16384, and 1.0 becomes 32768, which the clamp lowers to 32767. NaN and
        // infinities become 0, since converting them to an integer is undefined.
        double x = std::isfinite(v) ? std::nearbyint(static_cast<double>(v) * 32768.0) : 0.0;
        values[static_cast<size_t>(done) + i] = static_cast<int16_t>(std::clamp(x, -32768.0, 32767.0));
      }
      done += static_cast<int64_t>(n);
    }
  } catch (const EStreamError& e) {
    ShowErrorMessage("The file cannot be imported: " + std::string(e.what()));
    return -1;
  }
  const uint32_t length = static_cast<uint32_t>(values.size() - kSampleGuardValues);
  if (normalize) {
    // Kept as int because the magnitude of -32768 does not fit int16_t. A peak of 16384 gives a
    // factor of about 1.99994 and ends at 32767; a silent file has peak 0 and is left alone, which
    // avoids the division by zero.
    int peak = 0;
    for (uint32_t i = 0; i < length; ++i) peak = std::max(peak, std::abs(static_cast<int>(values[i])));
    if (peak > 0) {
      double f = 32767.0 / peak;
      for (uint32_t i = 0; i < length; ++i)
        values[i] = static_cast<int16_t>(std::clamp(RoundToInt(values[i] * f), -32768, 32767));
    }
  }
  // Nothing of the sample changes before the file was read whole.
  int32_t sampleId = id;
  if (newId) {
    if (!sample.Owner) return -1;
    // Drawing a number can fail, so it is done while the sample is still untouched.
    try {
      sampleId = sample.Owner->NewSampleId();
    } catch (const EStreamError& e) {
      ShowErrorMessage(e.what());
      return -1;
    }
  }
  // Must come before SetFormat, which computes the data size in the WAVE header from it.
  sample.Header.Length = length;
  sample.SetFormat(channels, rate);
  sample.Data = std::move(values);
  sample.Header.SampleType = 1;
  sample.Header.SampleLink = 0;
  sample.SetName(ExtractFileTitle(fileName));
  sample.Header.LoopType = 0;
  sample.Header.LoopStart = 0;
  uint32_t frames = length / static_cast<uint32_t>(channels);
  // The loop points span the whole sample although the type is 0; WriteSampleWave with addLoop can
  // then make a forward loop of them.
  sample.Header.LoopEnd = frames ? frames - 1 : 0;
  sample.Header.Scale = kUnitySampleScale;
  sample.Header.SampleId = sampleId;
  if (info.HasSamplerInfo) {
    sample.Header.RootKey = static_cast<uint8_t>(info.SamplerInfo.MidiUnityNote & 0xFF);
    // The low byte read as signed undoes the sign extension in WriteSampleWave: -5 is written as
    // 0xFFFFFFFB and comes back from 0xFB.
    sample.Header.PitchCorrection = static_cast<int8_t>(info.SamplerInfo.MidiPitchFraction & 0xFF);
    if (!info.Loops.empty()) {
      const TSampleLoop& loop = info.Loops.front();
      // Equal ends count as no loop, and the whole-sample points set above remain.
      if (loop.Start != loop.End) {
        TSBSampleHeader& h = sample.Header;
        h.LoopType = LoopTypeFromWave(loop.Type);
        h.LoopStart = loop.Start;
        h.LoopEnd = loop.End;
        if (h.LoopStart > h.Length) h.LoopStart = 0;
        if (h.LoopEnd <= h.LoopStart) h.LoopEnd = h.LoopStart + 1;
        if (h.LoopEnd > h.Length) {
          h.LoopEnd = h.Length ? h.Length - 1 : 0;
          if (h.LoopEnd <= h.LoopStart) h.LoopStart = h.LoopStart > 0 ? h.LoopStart - 1 : h.LoopEnd;
        }
      }
    }
  } else {
    sample.Header.RootKey = 60;
    sample.Header.PitchCorrection = 0;
  }
  return sampleId;
}

// The sizes are known only at the end, so the header and the chunk size go out first as
// placeholders and are written again after seeking back. The stream must be seekable but may
// already hold data, as everything is measured from start. The sample's own WaveHeader receives
// the new sizes too.
int64_t WriteSampleWave(TSBSample& sample, TStream& s, bool addLoop) {
  const int64_t start = s.GetPosition();
  const uint32_t length = sample.Header.Length;
  const uint32_t dataSize = length * 2u;
  s.WriteBuffer(sample.WaveHeader.data(), sample.WaveHeader.size());
  if (length) {
    // Data shorter than Header.Length is filled up with zeros, so that the write below does not
    // read past its end.
    if (sample.Data.size() < length) sample.Data.resize(static_cast<size_t>(length) + kSampleGuardValues, 0);
    s.WriteBuffer(sample.Data.data(), dataSize);
  }
  s.WriteBuffer("smpl", 4);
  uint32_t zero = 0;
  s.WriteBuffer(&zero, 4);
  const int64_t body = s.GetPosition();
  TSamplerChunk chunk;
  InitSamplerChunk(chunk);
  chunk.MidiUnityNote = sample.Header.RootKey;
  chunk.MidiPitchFraction = static_cast<uint32_t>(static_cast<int32_t>(sample.Header.PitchCorrection));
  chunk.SmpteFormat = 0;
  chunk.SmpteOffset = 0;
  uint8_t type = sample.Header.LoopType;
  uint32_t loops;
  if (addLoop) {
    if (type == 0) {
      loops = sample.Header.LoopStart < sample.Header.LoopEnd ? 1 : 0;
      if (loops) type = 1;
    } else {
      loops = 1;
    }
  } else {
    loops = type != 0 ? 1 : 0;
  }
  chunk.NumSampleLoops = loops;
  s.WriteBuffer(&chunk, sizeof chunk);
  // By now type is non-zero exactly when loops is 1, so the count in the chunk agrees with the
  // records that follow it.
  if (type != 0) {
    TSampleLoop loop{0, LoopTypeToWave(type), sample.Header.LoopStart, sample.Header.LoopEnd, 0, 0};
    s.WriteBuffer(&loop, sizeof loop);
  }
  const int64_t end = s.GetPosition();
  uint32_t chunkSize = static_cast<uint32_t>(end - body);
  s.SetPosition(body - 4);
  s.WriteBuffer(&chunkSize, 4);
  // A RIFF size leaves out the 8 bytes of its own id and size field. Byte 4 of the header holds
  // this size and byte 40 that of the data.
  uint32_t riffSize = static_cast<uint32_t>(end - start - 8);
  std::memcpy(sample.WaveHeader.data() + 40, &dataSize, 4);
  std::memcpy(sample.WaveHeader.data() + 4, &riffSize, 4);
  s.SetPosition(start);
  s.WriteBuffer(sample.WaveHeader.data(), sample.WaveHeader.size());
  // Back to the end, so that the caller can go on writing behind the chunk.
  s.SetPosition(end);
  return end - start;
}

int64_t SaveSampleWaveFile(TSBSample& sample, const std::string& fileName, bool addLoop, std::string* error) {
  int64_t written = 0;
  try {
    // If this throws after the data went out, the catch still answers 0 and the count in written
    // is dropped.
    WriteFileSafely(fileName, [&](TStream& s) { written = WriteSampleWave(sample, s, addLoop); });
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return 0;
  }
  return written;
}

bool ExportSampleToWave(TSBSample& sample, bool showDialog, const std::string& fileName) {
  std::string target = fileName;
  if (showDialog) {
    std::string folder = ReadGlobalString("PATHS", "WAVE", "");
    std::string name = sample.Name();
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.pop_back();
    target = (folder.empty() ? std::string() : folder + "/") + name + ".wav";
    // A cancelled dialog is no error: it answers false without a message.
    if (!Ui().SaveFileDialog("Export Sample As ...", "wav (*.wav)", target) || target.empty()) return false;
    std::string dir = std::filesystem::path(target).parent_path().string();
    if (!dir.empty()) WriteGlobalString("PATHS", "WAVE", dir);
  } else if (target.empty()) {
    return false;
  }
  std::string error;
  if (SaveSampleWaveFile(sample, target, true, &error) > 0) return true;
  ShowErrorMessage("The sample could not be exported: " + error);
  return false;
}
