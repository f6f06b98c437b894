#include "sampler/SoundFont2Writer.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/FileUtils.h"
#include "song/xsStreamUtils.h"

namespace {

void PutU32At(TStream& s, int64_t at, uint32_t v) {
  int64_t end = s.GetPosition();
  s.SetPosition(at);
  s.WriteBuffer(&v, 4);
  s.SetPosition(end);
}

// Opens a chunk (or list) and answers where its size field lies.
int64_t BeginChunk(TStream& s, const char* id, const char* listType = nullptr) {
  WriteTag(s, id);
  int64_t at = s.GetPosition();
  uint32_t zero = 0;
  s.WriteBuffer(&zero, 4);
  if (listType) WriteTag(s, listType);
  return at;
}

void EndChunk(TStream& s, int64_t sizeAt) {
  int64_t size = s.GetPosition() - sizeAt - 4;
  if (size > std::numeric_limits<uint32_t>::max()) throw ESoundFontWrite("the SoundFont file would exceed 4 GB");
  PutU32At(s, sizeAt, static_cast<uint32_t>(size));
}

void WriteText(TStream& s, const char* id, const std::string& raw) {
  std::string t = TrimControl(TrimAtNul(raw));
  uint32_t size = static_cast<uint32_t>(t.size() + 1);
  if (size & 1) ++size;
  WriteTag(s, id);
  s.WriteBuffer(&size, 4);
  s.WriteBuffer(t.data(), t.size());
  uint8_t zeros[2] = {0, 0};
  s.WriteBuffer(zeros, size - t.size());
}

template <typename T>
void WriteRecords(TStream& s, const char* id, const std::vector<T>& records) {
  uint64_t bytes = records.size() * sizeof(T);
  if (bytes > std::numeric_limits<uint32_t>::max()) throw ESoundFontWrite(std::string("too many \"") + id + "\" records");
  WriteTag(s, id);
  uint32_t size = static_cast<uint32_t>(bytes);
  s.WriteBuffer(&size, 4);
  if (!records.empty()) s.WriteBuffer(records.data(), size);
}

}  // namespace

int16_t SaturateAmount(double value) {
  if (!(value == value)) return 0;
  double r = std::nearbyint(value);
  if (r > 32767) return 32767;
  if (r < -32768) return -32768;
  return static_cast<int16_t>(r);
}

void WriteSoundFontChunks(TStream& s, const TSoundFontFile& h, const std::vector<int16_t>& sampleWords) {
  int64_t riff = BeginChunk(s, "RIFF", "sfbk");
  int64_t info = BeginChunk(s, "LIST", "INFO");
  WriteTag(s, "ifil");
  uint32_t four = 4;
  s.WriteBuffer(&four, 4);
  uint16_t ver[2] = {h.Info.IfilMajor, h.Info.IfilMinor};
  s.WriteBuffer(ver, 4);
  WriteText(s, "isng", h.Info.isng);
  WriteText(s, "INAM", h.Info.INAM);
  if (!TrimControl(TrimAtNul(h.Info.irom)).empty()) {
    WriteText(s, "irom", h.Info.irom);
    WriteTag(s, "iver");
    s.WriteBuffer(&four, 4);
    uint16_t rom[2] = {h.Info.IverMajor, h.Info.IverMinor};
    s.WriteBuffer(rom, 4);
  }
  WriteText(s, "ICRD", h.Info.ICRD);
  WriteText(s, "IENG", h.Info.IENG);
  WriteText(s, "IPRD", h.Info.IPRD);
  WriteText(s, "ICOP", h.Info.ICOP);
  WriteText(s, "ICMT", h.Info.ICMT);
  WriteText(s, "ISFT", h.Info.ISFT);
  EndChunk(s, info);

  int64_t sdta = BeginChunk(s, "LIST", "sdta");
  int64_t smpl = BeginChunk(s, "smpl");
  if (!sampleWords.empty()) s.WriteBuffer(sampleWords.data(), sampleWords.size() * 2);
  EndChunk(s, smpl);
  EndChunk(s, sdta);

  int64_t pdta = BeginChunk(s, "LIST", "pdta");
  WriteRecords(s, "phdr", h.phdr);
  WriteRecords(s, "pbag", h.pbag);
  WriteRecords(s, "pmod", h.pmod);
  WriteRecords(s, "pgen", h.pgen);
  WriteRecords(s, "inst", h.inst);
  WriteRecords(s, "ibag", h.ibag);
  WriteRecords(s, "imod", h.imod);
  WriteRecords(s, "igen", h.igen);
  WriteRecords(s, "shdr", h.shdr);
  EndChunk(s, pdta);
  EndChunk(s, riff);
}

std::vector<int16_t> ReadAllSampleWords(const TSoundFontFile& file, TStream& stream) {
  std::vector<int16_t> words;
  if (file.SampleDataPos <= 0 || file.SampleDataEnd <= file.SampleDataPos) return words;
  words.resize(static_cast<size_t>((file.SampleDataEnd - file.SampleDataPos) / 2));
  int64_t saved = stream.GetPosition();
  stream.SetPosition(file.SampleDataPos);
  stream.ReadBuffer(words.data(), words.size() * 2);
  stream.SetPosition(saved);
  return words;
}
