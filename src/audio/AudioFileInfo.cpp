/*
 * Finds a reader for an audio file, keeps the format, sizes and loops it reports, decodes it to a
 * work file, and edits plain waves by writing them anew. Analyse chooses the reader by extension;
 * OpenStream then decodes and sets the final sizes, which for MP3, Ogg and libsndfile files are
 * not known earlier. ReaderName tells OpenStream which type Stream has. Range edits run
 * FixHeaderAfterEdit, RebuildWave and Reanalyse in that order, so the fields describe the new file
 * afterwards. InPlace decides whether file positions include the offset of the data chunk.
 */
#include "audio/AudioFileInfo.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "base/FileUtils.h"
#include "base/SafeFileWrite.h"
#include "base/RegularFile.h"
#include "base/UiServices.h"

namespace {

// The answer keeps its dot: "Song.WAV" gives ".wav", and a name without an extension gives an
// empty string. Only ASCII letters are lowered, whatever the locale.
std::string LowerExtension(const std::string& name) {
  std::string e = std::filesystem::path(name).extension().string();
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return e;
}

// Stores the low byte first, as RIFF wants it, on any machine; p must have room for four bytes.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void WriteU32(TStream& s, uint32_t v) {
  uint8_t b[4];
  Put32(b, v);
  s.WriteBuffer(b, 4);
}

}  // namespace

void TAudioFileInfo::SetFileName(const std::string& name) {
  FileName = name;
  Analyse();
}

// Leaves Problem, the formats and the sizes as they were, so after a failed analysis they may
// still belong to the previous file; check Valid first. InPlace is dropped as well, which is why
// Reanalyse saves it.
void TAudioFileInfo::Reset() {
  Stream.reset();
  ReaderName.clear();
  ClearSamplerInfo();
  Valid = InPlace = CanEditInPlace = false;
}

void TAudioFileInfo::ClearSamplerInfo() {
  std::memset(static_cast<void*>(&SamplerInfo), 0, sizeof SamplerInfo);
  Loops.clear();
  HasSamplerInfo = false;
}

// Format must be set before this, since the frame size comes from it. For 16-bit stereo a frame is
// 4 bytes, so 1003 bytes give 250 frames and the odd 3 are not counted. A frame size of 0 gives 0
// frames instead of a division by zero.
void TAudioFileInfo::SetDataBytes(uint32_t n) {
  DataBytes = n;
  const uint32_t frameBytes = static_cast<uint32_t>(BytesPerSample(Format.BitsPerSample)) * Format.Channels;
  FrameCount = (n == 0 || frameBytes == 0) ? 0 : static_cast<int32_t>(n / frameBytes);
}

// Counts the samples of all channels together: 400 bytes of 16-bit stereo are 200 samples but 100
// frames.
uint32_t TAudioFileInfo::SampleCount() const {
  return DataBytes / static_cast<uint32_t>(BytesPerSample(Format.BitsPerSample));
}

// Valid turns true only once a reader has been moved into Stream. Each early return before that
// leaves it false, with the reason in Problem.
void TAudioFileInfo::Analyse() {
  Valid = false;
  Reset();
  Problem.clear();
  if (FileName.empty()) {
    Problem = "no file name";
    return;
  }
  {
    // Only a regular file is read, and why not is told.
    const int fd = OpenRegularFile(FileName, O_RDONLY, Problem);
    if (fd < 0) {
      // A message appears only if the file exists as a regular file and still could not be opened.
      // A missing file or a directory is told through Problem alone.
      std::error_code ec;
      if (std::filesystem::is_regular_file(FileName, ec))
        ShowErrorMessage("Can't load " + FileName + " (" + Problem + ")");
      return;
    }
    ::close(fd);
  }
  const std::string ext = LowerExtension(FileName);
  std::unique_ptr<TAudioStream> s;
  if (ext == ".wav") {
    // This reader serves to parse the chunks and check the wave; further down it gives way to one
    // that delivers the samples.
    s = std::make_unique<TWaveFile>();
    ReaderName = "TWaveFile";
  } else if (ext == ".mp3") {
    if (!MpgLibLoaded()) {
      ShowErrorMessage("Cannot load MP3 files because the MP3 decoder library (libmpg123) is not present.");
      Problem = "the MP3 decoder library (libmpg123) is not present";
      return;
    }
    s = std::make_unique<TMP3File>();
    ReaderName = "TMP3File";
  } else if (ext == ".ogg") {
    if (!VorbisLoaded()) {
      ShowErrorMessage("Cannot load Vorbis files because the Vorbis library (libvorbisfile) is not present.");
      Problem = "the Vorbis library (libvorbisfile) is not present";
      return;
    }
    s = std::make_unique<TOGGFile>();
    ReaderName = "TOGGFile";
  } else {
    if (!SndFileLoaded()) {
      Problem = "libsndfile, which reads " + (ext.empty() ? std::string("such") : ext) + " files, is not present";
      return;
    }
    s = std::make_unique<TLibSndFile>();
    ReaderName = "TLibSndFile";
  }
  if (s->Open(FileName) < 1) {
    ShowErrorMessage("Can't load " + FileName + (s->LastError.empty() ? "" : " (" + s->LastError + ")"));
    // substr(1) drops the leading T, so the text reads "the MP3File reader does not take it".
    Problem = s->LastError.empty() ? "the " + ReaderName.substr(1) + " reader does not take it" : s->LastError;
    ReaderName.clear();
    return;
  }
  if (s->Format().Channels >= 3) {
    ShowErrorMessage("Cannot load files with more than two channels.");
    Problem = std::to_string(s->Format().Channels) + " channels (at most two are read)";
    ReaderName.clear();
    return;
  }
  const bool compressedStream = ReaderName == "TMP3File" || ReaderName == "TOGGFile";
  // The decoded length is unknown here, so bytes and frames stay 0 until OpenStream has decoded
  // the stream. CanEditInPlace is still false from Reset.
  if (compressedStream) {
    Stream = std::move(s);
    Valid = true;
    DataOffset = 0;
    NativeFormat = Format = Stream->Format();
    // These copies hold only the fixed fields of the record, so they must not announce extra bytes
    // that do not follow.
    NativeFormat.ExtraSize = Format.ExtraSize = 0;
    // Whole samples only: 44100 Hz gives 44.
    SamplesPerMs = static_cast<int32_t>(Format.SamplesPerSec / 1000);
    DataEnd = 0;
    SetDataBytes(0);
    HasSamplerInfo = false;
    return;
  }
  if (ReaderName == "TWaveFile") {
    // A wave that cannot be played (0 channels or rate, no data) is not read by any reader.
    if (!s->LastError.empty()) {
      ShowErrorMessage("Cannot load " + FileName + ": " + s->LastError + ".");
      Problem = s->LastError;
      ReaderName.clear();
      return;
    }
    // Both values are taken before s.reset() destroys the reader that holds them.
    const uint32_t fact = s->FactValue;
    const uint16_t fmtTag = s->Format().FormatTag;
    s.reset();
    auto pcm = std::make_unique<TPCMWaveFile>();
    // Plain waves are tried first, because only this reader makes the file editable. If it
    // declines, libsndfile is tried and then the ACM reader.
    if (pcm->Open(FileName) > 0) {
      s = std::move(pcm);
      ReaderName = "TPCMWaveFile";
      CanEditInPlace = true;
    } else {
      if (SndFileLoaded()) {
        auto snd = std::make_unique<TLibSndFile>();
        if (snd->Open(FileName) > 0) {
          // A compressed wave's last block is padded: the "fact" count says where the samples end.
          if (fact > 0 && fact < snd->Info.frames) {
            // In mono IMA ADPCM a 256-byte block holds 505 samples, so 1000 samples fill two
            // blocks and decode to 1010 frames; a fact count of 1000 cuts the 10 padding frames. A
            // count of 0, or one not below the frame count, is ignored.
            snd->MaxFrames = fact;
            snd->Info.frames = fact;
          }
          s = std::move(snd);
          ReaderName = "TLibSndFile";
        }
      }
      if (!s) {
        auto acm = std::make_unique<TACMWaveFile>();
        if (acm->Open(FileName) > 0) {
          s = std::move(acm);
          ReaderName = "TACMWaveFile";
        }
      }
      if (!s) {
        ShowErrorMessage("Cannot load " + FileName);
        Problem = "no reader takes this wave's format (tag " + std::to_string(fmtTag) + ")";
        ReaderName.clear();
        return;
      }
    }
  }
  Stream = std::move(s);
  Valid = true;
  NativeFormat = Format = Stream->Format();
  NativeFormat.ExtraSize = Format.ExtraSize = 0;
  SamplesPerMs = static_cast<int32_t>(Format.SamplesPerSec / 1000);
  const TWaveChunk* d = Stream->FindDataChunk();
  // libsndfile delivers decoded samples, so an offset into the file would mean nothing for them,
  // even if a data chunk was found.
  if (d && ReaderName != "TLibSndFile") {
    DataOffset = static_cast<int32_t>(d->Offset);
    SetDataBytes(Stream->DataBytes);
    DataEnd = DataOffset + static_cast<int32_t>(DataBytes);
  } else {
    // The length is known after decoding; nothing of the file may be edited in place.
    DataOffset = 0;
    DataEnd = 512;
    SetDataBytes(512);
    // A TPCMWaveFile without a data chunk also ends up here, so the permission given above is
    // taken back.
    CanEditInPlace = false;
  }
  HasSamplerInfo = !Stream->Loops.empty() || Stream->HasSamplerChunk;
  // A libsndfile stream without loops or sampler data keeps the cleared values from Reset.
  if (HasSamplerInfo || ReaderName != "TLibSndFile") {
    SamplerInfo = Stream->SamplerChunk;
    Loops = Stream->Loops;
    // The count follows the loops actually held, not the number the chunk claimed.
    SamplerInfo.NumSampleLoops = static_cast<uint32_t>(Loops.size());
  }
}

// Decodes into target and sets Format to what that file then holds. With bits 32 this is float
// (tag 3). Other values differ by reader: libsndfile gives 16-bit only for exactly 16 and float
// otherwise, while the rest use DecodeToFile for anything but 32. The formats change even if
// decoding fails; offsets and sizes change only on success.
bool TAudioFileInfo::OpenStream(const std::string& target, int bits) {
  if (!Valid || !Stream) return false;
  TAudioStream& s = *Stream;
  const uint16_t ch = s.Format().Channels;
  const uint32_t rate = s.Format().SamplesPerSec;
  bool ok;
  if (ReaderName == "TMP3File" || ReaderName == "TOGGFile") {
    MakeWaveFormat(1, ch, rate, 16, NativeFormat);
    if (bits == 32) {
      ok = s.DecodeTo32Bit(target);
      MakeWaveFormat(3, ch, rate, 32, Format);
    } else {
      ok = s.DecodeToFile(target);
      MakeWaveFormat(1, ch, rate, 16, Format);
    }
  } else if (ReaderName == "TLibSndFile") {
    auto& snd = static_cast<TLibSndFile&>(s);
    if (bits == 16) {
      ok = snd.DecodeTo16Bit(target);
      MakeWaveFormat(1, ch, rate, 16, NativeFormat);
      MakeWaveFormat(1, ch, rate, 16, Format);
    } else {
      ok = snd.DecodeTo32Bit(target);
      MakeWaveFormat(1, ch, rate, 32, NativeFormat);
      MakeWaveFormat(3, ch, rate, 32, Format);
    }
  } else {
    const bool acm = ReaderName == "TACMWaveFile";
    // The compressed record of an ACM wave does not describe decoded bytes, so the decoded format
    // takes the place of NativeFormat below. A plain wave keeps its own.
    TWaveFormatEx decoded = acm ? static_cast<TACMWaveFile&>(s).DecodedFormat() : NativeFormat;
    if (bits == 32) {
      ok = s.DecodeTo32Bit(target);
      if (acm) NativeFormat = decoded;
      MakeWaveFormat(3, decoded.Channels, decoded.SamplesPerSec, 32, Format);
    } else {
      ok = s.DecodeToFile(target);
      if (acm) NativeFormat = Format = decoded;
    }
  }
  SamplesPerMs = static_cast<int32_t>(Format.SamplesPerSec / 1000);
  // Positions in the work file count from 0. SetDataBytes has to come after the new Format: 1000
  // frames of 16-bit stereo grow from 4000 to 8000 bytes as float, and only the new frame size of
  // 8 still gives 1000 frames.
  if (ok) {
    DataOffset = 0;
    DataEnd = static_cast<int32_t>(s.DecodedSize);
    SetDataBytes(static_cast<uint32_t>(s.DecodedSize));
  }
  return ok;
}

// Sets the first loop and leaves later ones alone. The branches make sure that Loops[0] exists and
// that the count is at least 1, starting a fresh sampler chunk if the file had none. Nothing
// reaches the disk until the file is rebuilt, for instance by RewriteTrailer.
void TAudioFileInfo::SetLoop(uint32_t start, uint32_t end) {
  if (HasSamplerInfo) {
    if (Loops.empty()) Loops.resize(1);
    if (static_cast<int32_t>(SamplerInfo.NumSampleLoops) <= 0) {
      SamplerInfo.NumSampleLoops = 1;
      Loops[0] = TSampleLoop{};
    }
  } else {
    HasSamplerInfo = true;
    InitSamplerChunk(SamplerInfo);
    SamplerInfo.NumSampleLoops = 1;
    Loops.assign(1, TSampleLoop{});
  }
  Loops[0].Start = start;
  Loops[0].End = end;
}

// Describes the data in its native format; the RIFF size at bytes 4 to 7 is set to 0.
void TAudioFileInfo::MakeNativeHeader(TWaveHeader& h) const {
  MakeWaveHeader(NativeFormat, h, DataBytes);
  Put32(h.data() + 4, 0);
}
void TAudioFileInfo::MakeWorkHeader(TWaveHeader& h) const {
  MakeWaveHeader(Format, h, DataBytes);
  Put32(h.data() + 4, 0);
}

// For 16-bit stereo, frame 100 lies at 100 * 2 * 2 = 400, or at 444 when working in place on a
// file whose data starts at 44.
int64_t TAudioFileInfo::FrameToFilePos(int64_t frames) const {
  return frames * BytesPerSample(Format.BitsPerSample) * Format.Channels + (InPlace ? DataOffset : 0);
}
// Counts single samples, so the channels do not enter: 16-bit sample 100 lies at byte 200 plus the
// offset.
int64_t TAudioFileInfo::SampleToFilePos(int64_t samples) const {
  return samples * BytesPerSample(Format.BitsPerSample) + (InPlace ? DataOffset : 0);
}
int64_t TAudioFileInfo::ByteToFilePos(int64_t bytes) const { return bytes + (InPlace ? DataOffset : 0); }
// Gives a length, not a position, so the data offset is never added.
int64_t TAudioFileInfo::FramesToBytes(int64_t frames) const {
  return frames * BytesPerSample(Format.BitsPerSample) * Format.Channels;
}

// The tag alone is not enough: after OpenStream, NativeFormat holds the decoded format for other
// readers too.
bool TAudioFileInfo::IsPlainWave() const {
  return (NativeFormat.FormatTag == 1 || NativeFormat.FormatTag == 3) && ReaderName == "TPCMWaveFile";
}

// Expects the stream to stand at a chunk id. On failure the sampler info is cleared and the stream
// stays wherever reading stopped; it is not set back.
bool TAudioFileInfo::ReadSamplerChunk(TStream& s) {
  char id[4] = {};
  if (s.Read(id, 4) != 4) {
    ClearSamplerInfo();
    return false;
  }
  std::string t(id, 4);
  // Letter case is ignored. An id containing a blank or control character shrinks below four
  // letters here and so fails the comparison.
  t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 33; }), t.end());
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  uint8_t sz[4];
  if (t != "smpl" || s.Read(sz, 4) != 4) {
    ClearSamplerInfo();
    return false;
  }
  // The top byte is widened to unsigned first, because shifting it by 24 as an int could reach the
  // sign bit.
  const uint32_t size = sz[0] | (sz[1] << 8) | (sz[2] << 16) | (static_cast<uint32_t>(sz[3]) << 24);
  const int64_t body = s.GetPosition();
  TSamplerChunk head;
  if (size < 36 || s.Read(&head, 36) != 36) {
    ClearSamplerInfo();
    return false;
  }
  const int64_t room = std::min<int64_t>(size, s.GetSize() - body);
  // Keeps only as many loops as fit both the declared size and the rest of the stream. With a size
  // of 84, (84 - 36) / 24 = 2, so a header claiming 5 loops yields 2.
  const int64_t n = std::min<int64_t>(head.NumSampleLoops, std::max<int64_t>(0, (room - 36) / 24));
  SamplerInfo = head;
  SamplerInfo.NumSampleLoops = static_cast<uint32_t>(n);
  Loops.resize(static_cast<size_t>(n));
  if (n > 0) s.ReadBuffer(Loops.data(), static_cast<size_t>(n) * 24);
  HasSamplerInfo = true;
  // Skips whatever follows the loops inside the chunk, but never moves past the end of the stream.
  s.SetPosition(std::min<int64_t>(body + size, s.GetSize()));
  return true;
}

void TAudioFileInfo::WriteSamplerChunk(TStream& s) const {
  if (!HasSamplerInfo) return;
  s.WriteBuffer("smpl", 4);
  // Two loops give 36 + 48 = 84 bytes. The size is always even, so no pad byte is needed.
  WriteU32(s, static_cast<uint32_t>(36 + 24 * Loops.size()));
  TSamplerChunk head = SamplerInfo;
  // Taken from Loops, so the written count always matches the records behind it.
  head.NumSampleLoops = static_cast<uint32_t>(Loops.size());
  s.WriteBuffer(&head, 36);
  if (!Loops.empty()) s.WriteBuffer(Loops.data(), Loops.size() * 24);
}

// Writes the whole file anew: header chunks, the data with [cutFrom, cutTo)
// removed or `insert` silent bytes put at cutFrom, the sampler chunk and the
// foreign chunks. The old file stays until the new one is complete.
namespace {
// Byte offsets from the start of the data, not of the file. {a, b, 0} cuts, {a, a, n} inserts n
// bytes at a, and {0, 0, 0} copies the data unchanged.
struct TEdit {
  int64_t CutFrom = 0, CutTo = 0, Insert = 0;
};
}  // namespace

// Works from the chunk list and data offset of the last analysis, so these must still match the
// file on disk; after success they are out of date until Reanalyse runs. Unmet conditions return
// false silently, while a stream error is shown to the user.
static bool RebuildWave(TAudioFileInfo& info, const TEdit& edit) {
  auto* wave = dynamic_cast<TWaveFile*>(info.Stream.get());
  if (!wave || !info.CanEditInPlace) return false;
  const TWaveChunk* d = wave->FindDataChunk();
  if (!d) return false;
  const int64_t dataOff = d->Offset;
  const int64_t dataBytes = wave->DataBytes;
  const int64_t from = std::clamp<int64_t>(edit.CutFrom, 0, dataBytes);
  // With 1000 data bytes, a cut from 900 to 1200 removes 100, and a reversed cut removes nothing.
  const int64_t to = std::clamp<int64_t>(edit.CutTo, from, dataBytes);
  const int64_t newBytes = dataBytes - (to - from) + edit.Insert;
  // The size fields of a WAVE are 32 bits wide and could not record a longer data chunk.
  if (newBytes > 0xFFFFFFF0LL) return false;
  // 8-bit samples are unsigned with their middle at 128; for wider ones silence is 0.
  const uint8_t silence = info.NativeFormat.BitsPerSample == 8 ? 128 : 0;
  const std::string name = info.FileName;
  try {
    TFileStream in(name, TFileMode::OpenRead);
    WriteFileSafely(name, [&](TStream& out) {
      // The length is given because the text contains zero bytes; they hold the place of the RIFF
      // size, which is filled in at the end.
      out.WriteBuffer("RIFF\0\0\0\0WAVE", 12);
      // The format chunk as the file has it (at most the kept bytes).
      for (const auto& c : wave->Chunks) {
        std::string up = c.Id;
        for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (up != "FMT ") continue;
        // A longer record is cut to what FormatArea holds, and the size written is that of the cut
        // record.
        const uint32_t keep = std::min<uint32_t>(c.Size, kFormatAreaSize);
        out.WriteBuffer("fmt ", 4);
        WriteU32(out, keep);
        out.WriteBuffer(wave->FormatArea.data(), keep);
        if (keep & 1) out.WriteBuffer("\0", 1);
        break;
      }
      for (const auto& c : wave->Chunks) {
        std::string up = c.Id;
        for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (up == "FACT" && !c.Data.empty()) {
          out.WriteBuffer("fact", 4);
          WriteU32(out, static_cast<uint32_t>(c.Data.size()));
          out.WriteBuffer(c.Data.data(), c.Data.size());
          if (c.Data.size() & 1) out.WriteBuffer("\0", 1);
        }
      }
      out.WriteBuffer("data", 4);
      WriteU32(out, static_cast<uint32_t>(newBytes));
      std::vector<uint8_t> buf(65536);
      // Copies the old data bytes from a up to b in pieces of at most 65536: 150000 bytes go as
      // 65536, 65536 and 18928. With a equal to b nothing is written.
      auto copy = [&](int64_t a, int64_t b) {
        in.SetPosition(dataOff + a);
        while (a < b) {
          const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buf.size()), b - a));
          in.ReadBuffer(buf.data(), n);
          out.WriteBuffer(buf.data(), n);
          a += static_cast<int64_t>(n);
        }
      };
      copy(0, from);
      // The copy buffer is reused for silence, so it must be filled after the first copy, which
      // overwrites it.
      std::fill(buf.begin(), buf.end(), silence);
      for (int64_t left = edit.Insert; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buf.size()), left));
        out.WriteBuffer(buf.data(), n);
        left -= static_cast<int64_t>(n);
      }
      copy(to, dataBytes);
      // The pad byte keeps the next chunk at an even offset and is not part of the data size
      // written above.
      if (newBytes & 1) out.WriteBuffer("\0", 1);
      info.WriteSamplerChunk(out);
      WriteExtraChunks(wave->Chunks, out);
      const int64_t total = out.GetPosition();
      out.SetPosition(4);
      // The RIFF size excludes its first 8 bytes: a file of 1044 bytes records 1036.
      WriteU32(out, static_cast<uint32_t>(total - 8));
      out.SetPosition(total);
    });
  } catch (const EStreamError& e) {
    ShowErrorMessage(std::string("Cannot change ") + name + ": " + e.what());
    return false;
  }
  return true;
}

// Takes positions as FrameToFilePos gives them. In place with the data at 44, the range 444 to 844
// becomes 400 to 800 of the data. They are not rounded to whole frames, so both ends must lie on
// frame boundaries or the channels shift. An empty or reversed range succeeds without touching the
// file.
bool TAudioFileInfo::DeleteRange(int64_t from, int64_t to) {
  if (to - from <= 0) return true;
  const int64_t base = InPlace ? DataOffset : 0;
  if (!FixHeaderAfterEdit(0) || !RebuildWave(*this, {from - base, to - base, 0})) return false;
  return Reanalyse();
}

bool TAudioFileInfo::InsertSilence(int64_t from, int64_t to) {
  if (to - from <= 0) return true;
  const int64_t base = InPlace ? DataOffset : 0;
  // The range gives the place and the length: 444 to 544 with the data at 44 puts 100 silent bytes
  // at data offset 400, and the old bytes from there on move back.
  if (!FixHeaderAfterEdit(0) || !RebuildWave(*this, {from - base, from - base, to - from})) return false;
  return Reanalyse();
}

// Reads formats, sizes and loops back from the rebuilt file. Loops set in memory survive because
// RebuildWave has written them out. InPlace is restored even if the analysis fails.
bool TAudioFileInfo::Reanalyse() {
  const bool inPlace = InPlace;
  Analyse();
  InPlace = inPlace;
  return Valid;
}

bool TAudioFileInfo::FixHeaderAfterEdit(int64_t change) {
  // Edits rebuild the whole file, so its header is right by construction; a
  // change with no edit (0) only checks that the file may be rebuilt.
  (void)change;
  if (!CanEditInPlace) {
    ShowErrorMessage("The file " + FileName + " cannot be edited in place.");
    return false;
  }
  return true;
}

// An edit that cuts and inserts nothing: the samples stay the same, but the sampler chunk is
// written from the current SamplerInfo and Loops.
bool TAudioFileInfo::RewriteTrailer() {
  if (!CanEditInPlace) return false;
  return RebuildWave(*this, {0, 0, 0}) && Reanalyse();
}

std::string TAudioFileInfo::Describe() const {
  std::ostringstream o;
  auto fmt = [](const TWaveFormatEx& f) {
    return "tag " + std::to_string(f.FormatTag) + ", " + std::to_string(f.Channels) + " ch, " +
           std::to_string(f.SamplesPerSec) + " Hz, " + std::to_string(f.BitsPerSample) + " bit";
  };
  o << "reader: " << (ReaderName.empty() ? "none" : ReaderName) << "\n";
  o << "valid: " << (Valid ? "yes" : "no") << "\n";
  if (!Valid) return o.str();
  o << "native format: " << fmt(NativeFormat) << "\n";
  o << "working format: " << fmt(Format) << "\n";
  o << "frames: " << FrameCount << "\n";
  // For example, 88200 frames at 44100 Hz are 2 s; a rate of 0 gives 0 instead of dividing by it.
  const double secs = Format.SamplesPerSec ? static_cast<double>(FrameCount) / Format.SamplesPerSec : 0;
  o << "length: " << secs << " s\n";
  o << "editable in place: " << (CanEditInPlace ? "yes" : "no") << "\n";
  if (HasSamplerInfo) {
    o << "smpl root key: " << SamplerInfo.MidiUnityNote << "\n";
    for (const auto& l : Loops)
      o << "loop: " << l.Start << " - " << l.End << " type " << l.Type << " count " << l.PlayCount << "\n";
  }
  if (Stream) o << Stream->GetInfoText() << "\n";
  return o.str();
}

// Judges by the extension alone and never touches the file. Analyse is wider: it hands extensions
// missing from this list to libsndfile as well.
bool IsAudioFileName(const std::string& fileName) {
  static const char* const kExt[] = {".wav", ".mp3", ".ogg", ".aif", ".aiff", ".aifc", ".flac", ".au",  ".snd",
                                     ".voc", ".w64", ".xi",  ".iff", ".svx",  ".paf",  ".sf",   ".caf", ".rf64"};
  const std::string e = LowerExtension(fileName);
  for (const char* k : kExt)
    if (e == k) return true;
  return false;
}

// Decodes the whole file once, because the frame count of a compressed file is known only
// afterwards. The report therefore shows the 32-bit working format. Failures are thrown as
// EStreamError, and Analyse may have shown a message before that.
std::string DescribeAudioFile(const std::string& fileName) {
  InitCodecLibraries();
  TAudioFileInfo info;
  info.SetFileName(fileName);
  if (!info.Valid) throw EStreamError(fileName + ": cannot be read as audio: " + info.Problem);
  const std::string work = NewTemporaryFile(std::filesystem::temp_directory_path().string() + "/", "zarvo-info-", "");
  if (work.empty()) throw EStreamError("no temporary file for decoding " + fileName);
  const bool decoded = info.OpenStream(work, 32);
  std::error_code ec;
  // Removed before the result is checked, so a failed decoding leaves no work file behind; with ec
  // given, a failed removal does not throw.
  std::filesystem::remove(work, ec);
  if (!decoded) throw EStreamError(fileName + ": cannot be decoded");
  std::string out = info.Describe();
  // The cast gives null for any other reader, and the MPEG details are then left out.
  if (auto* mp3 = dynamic_cast<TMP3File*>(info.Stream.get())) {
    const TMp3FileInfo& m = mp3->MpegInfo;
    const TMpegFrame& f = m.Frame;
    out += "first frame: at " + std::to_string(f.Position) + ", MPEG " +
           (f.Version == 3 ? std::string("2.5") : std::to_string(f.Version)) + " layer " + std::to_string(f.Layer) +
           ", " + std::to_string(f.BitRate) + " kbit/s, " + std::to_string(f.SampleRate) + " Hz, mode " +
           std::to_string(f.ChannelMode) + ", length " + std::to_string(f.FrameLength) + "\n";
    if (m.Id3v2Size) out += "ID3v2 tag: " + std::to_string(m.Id3v2Size) + " bytes\n";
    // The year goes through c_str(), so it ends at its first zero byte.
    if (m.HasTag)
      out += "ID3v1: title \"" + m.Title + "\", artist \"" + m.Artist + "\", album \"" + m.Album + "\", year \"" +
             std::string(m.Year.c_str()) + "\", comment \"" + m.Comment + "\", genre " + GenreName(m.Genre) + "\n";
  }
  return out;
}
