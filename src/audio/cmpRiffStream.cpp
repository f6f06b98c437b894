/*
 * Opens a file as a stream and walks its RIFF chunks. Descend searches from the current position,
 * leaves the stream at the found chunk's content and appends a record to Chunks_. The last record
 * bounds the next search, so calls go from the outer chunk to the inner one. Reads and seeks go
 * straight to the file; a caller takes a chunk's extent from its record.
 */
#include "audio/cmpRiffStream.h"

namespace {

constexpr uint32_t kMmioCreate = 0x1000;

// Clears ok on a short read and otherwise leaves it alone, so one test can cover several reads in
// a row.
uint32_t ReadLe32(TStream& s, bool& ok) {
  uint8_t b[4];
  if (s.Read(b, 4) != 4) {
    ok = false;
    return 0;
  }
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace

std::string FourCCToText(uint32_t code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
  return s;
}

// The first character lands in the low byte, matching what ReadLe32 makes of the file's bytes:
// "RIFF" is 0x46464952. Shorter text leaves the upper bytes zero.
uint32_t TextToFourCC(const std::string& text) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && i < text.size(); ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
  return v;
}

TRiffChunkInfo::TRiffChunkInfo(const std::string& id) {
  if (!id.empty() && id.size() != 4) throw ERiffStream("RIFF Chunk ID must be four characters long");
  Name = id;
  if (id == "LIST" || id == "RIFF")
    Info.fccType = TextToFourCC(id);
  else if (!id.empty())
    Info.ckid = TextToFourCC(id);
}

TRiffFileStream::TRiffFileStream(const std::string& fileName, uint32_t mode) {
  uint32_t flags;
  if (mode == kFmCreate)
    flags = kMmioCreate | 2;
  else
    flags = (mode & 1) ? 1 : (mode & 2) ? 2 : 0;
  // kFmShareDenyWrite with read access gives 0x20: the two access bits are zero, so the file opens
  // for reading.
  flags |= mode & 0x70 & (mode == kFmCreate ? 0 : 0xFF);
  OpenFlags_ = flags;
  try {
    // Only read: the RIFF files this program writes go through the safe write.
    TFileMode m = mode == kFmCreate ? TFileMode::Create : (flags & 3) ? TFileMode::OpenReadWrite : TFileMode::OpenRead;
    File_ = std::make_unique<TFileStream>(fileName, m);
  } catch (const EStreamError& e) {
    // Callers see one error type, with the file name added to the stream's own message.
    throw ERiffStream((mode == kFmCreate ? "Unable to create " : "Unable to open ") + fileName + " (" + e.what() + ")");
  }
}

TRiffStream::~TRiffStream() = default;

size_t TRiffStream::Read(void* buffer, size_t count) { return File_ ? File_->Read(buffer, count) : 0; }
size_t TRiffStream::Write(const void* buffer, size_t count) { return File_ ? File_->Write(buffer, count) : 0; }
int64_t TRiffStream::GetPosition() const { return File_ ? File_->GetPosition() : 0; }
void TRiffStream::SetPosition(int64_t position) {
  if (File_) File_->SetPosition(position);
}
int64_t TRiffStream::GetSize() const { return File_ ? File_->GetSize() : 0; }
std::string TRiffStream::Name() const { return File_ ? File_->Name() : std::string(); }

int64_t TRiffStream::Seek(int64_t offset, int origin) {
  int64_t base = origin == 1 ? GetPosition() : origin == 2 ? GetSize() : 0;
  SetPosition(base + offset);
  return GetPosition();
}

void TRiffStream::Descend(const std::string& chunkName, uint32_t flags) {
  auto info = std::make_unique<TRiffChunkInfo>(chunkName);
  const TRiffChunkInfo* parent = Chunks_.empty() ? nullptr : Chunks_.back().get();
  // The search stays inside the parent's data (or the file).
  int64_t end = GetSize();
  if (parent) {
    // A container's data offset is that of its type word, and cksize counts that word: offset 8
    // and size 100 end the search at 108.
    int64_t pend = int64_t{parent->Info.dwDataOffset} + parent->Info.cksize;
    if (pend < end) end = pend;
  }
  uint32_t wantId = info->Info.ckid;
  uint32_t wantType = info->Info.fccType;
  if (flags & kFindRiff) wantId = TextToFourCC("RIFF");
  if (flags & kFindList) wantId = TextToFourCC("LIST");
  if ((flags & (kFindRiff | kFindList)) && chunkName != "RIFF" && chunkName != "LIST") wantType = 0;
  bool found = false;
  int64_t pos = GetPosition();
  while (pos + 8 <= end) {
    SetPosition(pos);
    bool ok = true;
    uint32_t id = ReadLe32(*this, ok);
    uint32_t size = ReadLe32(*this, ok);
    if (!ok) break;
    int64_t dataStart = pos + 8;
    bool isContainer = id == TextToFourCC("RIFF") || id == TextToFourCC("LIST");
    uint32_t type = 0;
    if (isContainer) {
      type = ReadLe32(*this, ok);
      if (!ok) break;
    }
    bool match = id == wantId && (!(flags & (kFindRiff | kFindList)) || wantType == 0 || type == wantType);
    if (flags == 0) match = true;  // plain descent into the next chunk
    if (match) {
      info->Info.ckid = id;
      info->Info.cksize = size;
      info->Info.fccType = type;
      info->Info.dwDataOffset = static_cast<uint32_t>(dataStart);
      // A container's content starts after its type word, so the next Descend meets a chunk header
      // there.
      SetPosition(dataStart + (isContainer ? 4 : 0));
      found = true;
      break;
    }
    // Chunks are padded to an even length: data at 28 with size 5 puts the next header at 34.
    pos = dataStart + size + (size & 1);
  }
  if (!found) {
    // On failure Chunks_ is unchanged and the position is where the search stopped, at most at
    // end.
    SetPosition(pos < end ? pos : end);
    throw ERiffStream("Unable to descend into " + chunkName);
  }
  info->Name = FourCCToText(info->Info.ckid);
  Chunks_.push_back(std::move(info));
}
