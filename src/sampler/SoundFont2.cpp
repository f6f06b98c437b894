/*
 * Parses a RIFF SoundFont from a stream into record arrays and INFO texts, and notes where the
 * sample data lies without loading it. Both load functions turn stream errors into a stored
 * message, a message box and false. Parse walks the top-level chunks, hands each known list to its
 * reader and has CheckHydra verify the indexes once all lists are in. The sample functions depend
 * on the positions and headers kept by that parse, so ReadSampleData needs a stream over the same
 * bytes.
 */
#include "sampler/SoundFont2.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/FileUtils.h"
#include "base/UiServices.h"
#include "song/xsStreamUtils.h"

// Sizes and record fields are copied raw from the file; a big-endian host would see every number
// byte-swapped.
static_assert(std::endian::native == std::endian::little, "hydra records are read in file layout");

namespace {

// Derives from EStreamError so that the one handler in LoadFromStream catches structural faults as
// well as stream errors.
class ESoundFontError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

bool IdIs(const char* id, const char* tag) { return std::memcmp(id, tag, 4) == 0; }

// Makes a chunk id fit for a message: the bytes 'p', 'h', 0, 'r' become "ph?r".
std::string IdText(const char* id) {
  std::string t(id, 4);
  for (char& c : t)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  return t;
}

// Reads a chunk header; false when fewer than 8 bytes remain before end.
bool ReadChunkHeader(TStream& s, int64_t end, char id[4], uint32_t& size) {
  if (end - s.GetPosition() < 8) return false;
  uint8_t h[8];
  s.ReadBuffer(h, 8);
  std::memcpy(id, h, 4);
  std::memcpy(&size, h + 4, 4);
  return true;
}

template <typename T>
void ReadRecords(TStream& s, uint32_t size, std::vector<T>& out) {
  // Only whole records count: 80 bytes of 38-byte preset headers give 2 records and leave 4 bytes
  // over. ReadPdta has already held size against its list, so a false size cannot force a huge
  // allocation.
  out.resize(size / sizeof(T));
  if (!out.empty()) s.ReadBuffer(out.data(), out.size() * sizeof(T));
  s.Seek(size % sizeof(T));
}

// Bag or header indexes must not fall and must stay inside the next array.
template <typename T, typename F>
void CheckIndexes(const std::vector<T>& records, F index, size_t limit, const char* what) {
  uint32_t last = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    uint32_t v = index(records[i]);
    // Equal neighbours pass: they describe a record that owns no entries.
    if (v < last) throw ESoundFontError(std::string("the ") + what + " indexes go backwards at record " + std::to_string(i));
    // The limit itself is allowed, since a terminal record may point there.
    if (v > limit)
      throw ESoundFontError(std::string("the ") + what + " record " + std::to_string(i) + " points past its array");
    last = v;
  }
}

}  // namespace

void TSoundFontFile::Clear() {
  phdr.clear();
  pbag.clear();
  pmod.clear();
  pgen.clear();
  inst.clear();
  ibag.clear();
  imod.clear();
  igen.clear();
  shdr.clear();
  SampleDataPos = 0;
  SampleDataEnd = 0;
  RiffSize = 0;
  IsSoundFont_ = false;
  HasHydra_ = false;
  Error_.clear();
}

bool TSoundFontFile::LoadFromStream(TStream& stream) {
  Clear();
  try {
    Parse(stream);
    return true;
  } catch (const EStreamError& e) {
    // Clear empties Error_ too, so it must run before the message is stored. SourceName survives
    // it and is still usable below.
    Clear();
    std::string name = stream.Name().empty() ? SourceName : stream.Name();
    Error_ = name.empty() ? std::string(e.what()) : "\"" + name + "\": " + e.what();
    ShowErrorMessage(Error_);
    return false;
  }
}

bool TSoundFontFile::LoadFromFile(const std::string& fileName) {
  std::unique_ptr<TFileStream> f;
  // Opening happens before LoadFromStream's handler is in force, so its failure is caught here.
  try {
    f = std::make_unique<TFileStream>(fileName, TFileMode::OpenRead);
  } catch (const EStreamError& e) {
    Clear();
    Error_ = e.what();
    ShowErrorMessage(Error_);
    return false;
  }
  return LoadFromStream(*f);
}

void TSoundFontFile::Parse(TStream& s) {
  char id[4];
  uint32_t size = 0;
  int64_t streamEnd = s.GetSize();
  if (!ReadChunkHeader(s, streamEnd, id, size) || !IdIs(id, "RIFF")) throw ESoundFontError("Invalid file . No RIFF chunk");
  RiffSize = size;
  // A RIFF size larger than the file is a truncated file: parse what is there.
  int64_t riffEnd = std::min<int64_t>(s.GetPosition() + size, streamEnd);
  if (riffEnd - s.GetPosition() < 4) return;
  char form[4];
  s.ReadBuffer(form, 4);
  // Returning before IsSoundFont_ is set lets the load succeed while marking the file as another
  // form.
  if (!IdIs(form, "sfbk")) return;
  IsSoundFont_ = true;
  while (ReadChunkHeader(s, riffEnd, id, size)) {
    int64_t dataStart = s.GetPosition();
    // 64-bit sums keep a size near 4 GiB from wrapping to a position before the chunk.
    int64_t chunkEnd = dataStart + size;
    if (!IdIs(id, "LIST")) {
      if (chunkEnd >= riffEnd) break;
      s.SetPosition(chunkEnd);
      continue;
    }
    if (size < 4 || riffEnd - dataStart < 4) break;
    char type[4];
    s.ReadBuffer(type, 4);
    int64_t listEnd = std::min(chunkEnd, riffEnd);
    if (IdIs(type, "INFO"))
      ReadInfo(s, listEnd);
    else if (IdIs(type, "sdta"))
      ReadSdta(s, listEnd);
    else if (IdIs(type, "pdta")) {
      // INFO and sample data may be cut short, but a hydra with missing records would leave
      // indexes pointing at nothing.
      if (chunkEnd > riffEnd) throw ESoundFontError("the \"pdta\" list runs past the end of the file");
      ReadPdta(s, listEnd);
    }
    // The list readers may stop anywhere, so the next header is found from the list's end, not
    // from where they left off.
    s.SetPosition(listEnd);
  }
  // Checked only after the walk; a file without "pdta" still loads, with HasHydra() false.
  if (HasHydra_) CheckHydra();
}

void TSoundFontFile::ReadInfo(TStream& s, int64_t listEnd) {
  char id[4];
  uint32_t size = 0;
  while (ReadChunkHeader(s, listEnd, id, size)) {
    int64_t start = s.GetPosition();
    // A text running past the list keeps what the list holds.
    uint32_t have = static_cast<uint32_t>(std::min<int64_t>(size, listEnd - start));
    auto text = [&](std::string& t) {
      t.assign(have, '\0');
      if (have) s.ReadBuffer(t.data(), have);
    };
    if (IdIs(id, "ifil") || IdIs(id, "iver")) {
      // A version chunk shorter than 4 bytes reads as 0.0.
      uint16_t w[2] = {0, 0};
      if (have >= 4) s.ReadBuffer(w, 4);
      (IdIs(id, "ifil") ? Info.IfilMajor : Info.IverMajor) = w[0];
      (IdIs(id, "ifil") ? Info.IfilMinor : Info.IverMinor) = w[1];
    } else if (IdIs(id, "isng")) text(Info.isng);
    else if (IdIs(id, "INAM")) text(Info.INAM);
    else if (IdIs(id, "irom")) text(Info.irom);
    else if (IdIs(id, "ICRD")) text(Info.ICRD);
    else if (IdIs(id, "IENG")) text(Info.IENG);
    else if (IdIs(id, "IPRD")) text(Info.IPRD);
    else if (IdIs(id, "ICOP")) text(Info.ICOP);
    else if (IdIs(id, "ICMT")) text(Info.ICMT);
    else if (IdIs(id, "ISFT")) text(Info.ISFT);
    // Steps over unknown chunks too. Using have instead of size keeps the position inside the
    // list, so a cut-off chunk ends the loop.
    s.SetPosition(start + have);
  }
}

void TSoundFontFile::ReadSdta(TStream& s, int64_t listEnd) {
  char id[4];
  uint32_t size = 0;
  while (ReadChunkHeader(s, listEnd, id, size)) {
    int64_t start = s.GetPosition();
    // The first "smpl" chunk wins. Zero can mean "none" because chunk headers always precede the
    // data.
    if (IdIs(id, "smpl") && SampleDataPos == 0) {
      SampleDataPos = start;
      // Only the bytes that are really there: samples beyond them load empty.
      SampleDataEnd = std::min<int64_t>(start + size, listEnd);
    }
    if (start + size >= listEnd) break;
    s.SetPosition(start + size);
  }
}

void TSoundFontFile::ReadPdta(TStream& s, int64_t listEnd) {
  char id[4];
  uint32_t size = 0;
  // Bit k stands for kIds[k]. A chunk counts as seen even when it holds no record; CheckHydra
  // deals with that.
  unsigned seen = 0;
  while (ReadChunkHeader(s, listEnd, id, size)) {
    int64_t start = s.GetPosition();
    if (size > listEnd - start)
      throw ESoundFontError("the hydra chunk \"" + IdText(id) + "\" runs past the end of its list");
    static const char* const kIds[] = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"};
    for (unsigned k = 0; k < 9; ++k)
      if (IdIs(id, kIds[k])) seen |= 1u << k;
    if (IdIs(id, "phdr")) ReadRecords(s, size, phdr);
    else if (IdIs(id, "pbag")) ReadRecords(s, size, pbag);
    else if (IdIs(id, "pmod")) ReadRecords(s, size, pmod);
    else if (IdIs(id, "pgen")) ReadRecords(s, size, pgen);
    else if (IdIs(id, "inst")) ReadRecords(s, size, inst);
    else if (IdIs(id, "ibag")) ReadRecords(s, size, ibag);
    else if (IdIs(id, "imod")) ReadRecords(s, size, imod);
    else if (IdIs(id, "igen")) ReadRecords(s, size, igen);
    else if (IdIs(id, "shdr")) ReadRecords(s, size, shdr);
    s.SetPosition(start + size);
  }
  // Without modulator chunks the zones have no modulators of their own.
  constexpr unsigned kNeeded = 0x1FF & ~((1u << 2) | (1u << 6));
  // Leaving out bits 2 (pmod) and 6 (imod) makes the required mask 0x1BB.
  if ((seen & kNeeded) != kNeeded) throw ESoundFontError("the hydra lacks one of its record chunks");
  HasHydra_ = true;
}

void TSoundFontFile::CheckHydra() const {
  // Must come first: size() - 1 below would wrap to a huge limit on an empty array. Modulator
  // indexes are not checked here, so their users must bound them.
  if (phdr.empty() || pbag.empty() || pgen.empty() || inst.empty() || ibag.empty() || igen.empty() || shdr.empty())
    throw ESoundFontError("a hydra record chunk lacks its terminal record");
  // Zones are read as bag b up to bag b + 1, so the last bag can only serve as an end: with 5 bags
  // an index of 4 passes and 5 is refused.
  CheckIndexes(phdr, [](const TsfPresetHeader& r) { return r.BagIndex; }, pbag.size() - 1, "preset bag");
  CheckIndexes(inst, [](const TsfInst& r) { return r.BagIndex; }, ibag.size() - 1, "instrument bag");
  // Generator indexes serve as exclusive ends, so the full array size is allowed.
  CheckIndexes(pbag, [](const TsfBag& r) { return r.GenIndex; }, pgen.size(), "preset generator");
  CheckIndexes(ibag, [](const TsfBag& r) { return r.GenIndex; }, igen.size(), "instrument generator");
}

uint32_t TSoundFontFile::SampleWordsAvailable(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= shdr.size() || SampleDataPos <= 0) return 0;
  const TsfSample& h = shdr[static_cast<size_t>(index)];
  uint64_t words = static_cast<uint64_t>(SampleDataEnd - SampleDataPos) / 2;
  // With 1000 data bytes there are 500 words; a sample from 450 to 600 is cut to 50.
  uint64_t end = std::min<uint64_t>(h.End, words);
  if (h.Start >= end) return 0;
  return static_cast<uint32_t>(end - h.Start);
}

bool TSoundFontFile::ReadSampleData(int32_t index, void* buffer, size_t byteCount, TStream& stream) const {
  // An odd byteCount is rounded down to whole words. A nonzero n also proves that index is valid
  // for the shdr access below.
  uint64_t n = std::min<uint64_t>(byteCount / 2, SampleWordsAvailable(index));
  if (n == 0) return false;
  // The caller's position is put back after the read, so calls can be mixed with other reading.
  int64_t saved = stream.GetPosition();
  stream.SetPosition(SampleDataPos + 2 * static_cast<int64_t>(shdr[static_cast<size_t>(index)].Start));
  size_t got = stream.Read(buffer, static_cast<size_t>(n * 2));
  stream.SetPosition(saved);
  return got > 0;
}

std::string TSoundFontFile::WaveFileName(const std::string& text) {
  return TrimControl(MakeValidFileName(text)) + ".wav";
}

std::string TSoundFontFile::RecordName(const char (&name)[20]) {
  // A name that fills all 20 bytes has no terminating zero, so the length is bounded here.
  size_t n = 0;
  while (n < 20 && name[n] != '\0') ++n;
  return TrimControl(Cp1252ToUtf8(std::string(name, n)));
}
