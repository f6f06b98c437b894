/*
 * Loads, creates and saves a MIDI song held as six raw header bytes, optional extra header bytes
 * and a list of owned tracks. A load clears the old song, checks the header, then lets each track
 * parse its own chunk; a RIFF file is first cut down to its data chunk in memory and then takes
 * the same path. If a load throws, what was read so far is dropped and the error goes on to the
 * caller. Saving writes the header bytes as they stand, so AddTrack has to keep the track count in
 * them current.
 */
#include "audio/cmpMidiData.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/SafeFileWrite.h"
#include "audio/cmpRiffStream.h"

std::string UpperExtension(const std::string& fileName) {
  size_t slash = fileName.find_last_of("/\\");
  size_t dot = fileName.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/song" gives an empty result,
  // "a.b/song.mid" gives ".MID".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string e = fileName.substr(dot);
  for (char& c : e) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return e;
}

namespace {

uint32_t Be32(const uint8_t* b) { return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]; }

}  // namespace

TMidiData::TMidiData() = default;
TMidiData::~TMidiData() { Clear(); }

void TMidiData::SetActive(bool value) {
  if (value == Active_) return;
  if (!value)
    Clear();
  else if (!FileName.empty())
    LoadFromFile();
  else
    NewFile();
}

uint16_t TMidiData::GetPPQN() const { return static_cast<uint16_t>((Header_[4] << 8) | Header_[5]); }

void TMidiData::SetPPQN(uint16_t value) {
  if (value == GetPPQN()) return;
  Header_[4] = static_cast<uint8_t>(value >> 8);
  Header_[5] = static_cast<uint8_t>(value);
  Modified = true;
}

TMidiTrackStream* TMidiData::GetTrack(int32_t index) const {
  if (index < 0 || index >= TrackCount()) return nullptr;
  return Tracks_[static_cast<size_t>(index)].get();
}

uint16_t TMidiData::FileFormat() const { return static_cast<uint16_t>((Header_[0] << 8) | Header_[1]); }

bool TMidiData::AddTrack(int32_t number) {
  bool added = false;
  // A first track with a number above 0 gets a track 0 ahead of it, made by the nested call, so
  // Tracks_ grows by two.
  if (number > 0 && Tracks_.empty()) {
    AddTrack(0);
    added = true;
  }
  auto t = std::make_unique<TMidiTrackStream>(NewTrackMaxEvents);
  if (AddPortMeta)
    t->InitTrackWithPort();
  else
    t->InitTrack();
  t->Modified = false;
  Tracks_.push_back(std::move(t));
  // The header holds the count in 16 bits, so it stops at 65535 instead of wrapping to 0.
  uint16_t n = static_cast<uint16_t>(std::min<size_t>(Tracks_.size(), 0xFFFF));
  Header_[2] = static_cast<uint8_t>(n >> 8);
  Header_[3] = static_cast<uint8_t>(n);
  Modified = true;
  return added;
}

void TMidiData::NewFile() {
  Clear();
  FileName.clear();
  Active_ = true;
}

void TMidiData::ReadHeader(TStream& s) {
  char id[4];
  if (s.Read(id, 4) != 4 || std::memcmp(id, "MThd", 4) != 0) throw EMidiData("Invalid MIDI file ID");
  uint8_t lb[4];
  if (s.Read(lb, 4) != 4) throw EMidiData("Invalid MIDI header size");
  uint32_t n = Be32(lb);
  if (n < 6) throw EMidiData("Invalid MIDI header size");
  if (n > static_cast<uint64_t>(s.Remaining())) throw EMidiData("Invalid MIDI header size");
  s.ReadBuffer(Header_, 6);
  if (n > 6) {
    // Bytes beyond the known six are kept for WriteHeader to put back: a size of 10 leaves 4 here.
    Extra_.resize(n - 6);
    s.ReadBuffer(Extra_.data(), Extra_.size());
  }
}

void TMidiData::ReadTracks(TStream& s) {
  uint16_t count = static_cast<uint16_t>((Header_[2] << 8) | Header_[3]);
  int64_t limit = s.GetSize();
  // i counts track chunks only; skipping another chunk leaves it unchanged.
  for (uint16_t i = 0; i < count;) {
    // Unknown chunks between the tracks are skipped, as the file standard asks.
    uint8_t hdr[8];
    int64_t at = s.GetPosition();
    if (s.Read(hdr, 8) != 8) throw EMidiData("The file ends before track " + std::to_string(i + 1) + " of " + std::to_string(count));
    if (std::memcmp(hdr, "MTrk", 4) != 0) {
      bool printable = std::all_of(hdr, hdr + 4, [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
      if (!printable) throw EMidiTrackStream("Invalid track start ID");
      uint32_t len = Be32(hdr + 4);
      if (len > static_cast<uint64_t>(limit - s.GetPosition())) throw EMidiTrackStream("Invalid track start ID");
      s.SetPosition(s.GetPosition() + len);
      continue;
    }
    // ReadTrack reads the chunk's id and length itself, so the stream goes back to the chunk's
    // start.
    s.SetPosition(at);
    // Every event takes two bytes at least: small tracks reserve little (files
    // may hold thousands of tracks); long ones grow their room as they read.
    uint32_t room = std::min<uint32_t>(kMidiTrackMaxEvents, Be32(hdr + 4) / 2 + 2);
    // A chunk length of 1000 gives room for 502 events.
    auto t = std::make_unique<TMidiTrackStream>(room);
    t->ReadTrack(s);
    Tracks_.push_back(std::move(t));
    ++i;
  }
}

void TMidiData::LoadFromStream(TStream& s) {
  Clear();
  try {
    ReadHeader(s);
    ReadTracks(s);
    Active_ = true;
  } catch (...) {
    Clear();
    throw;
  }
  ClearModified();
}

void TMidiData::LoadFromFile() {
  // FileName outlives Clear, so the load can still use it.
  Clear();
  std::string ext = UpperExtension(FileName);
  RiffFile = ext == ".RMI" || ext == ".RIFF";
  try {
    if (RiffFile) {
      TRiffFileStream rs(FileName, kFmOpenRead | kFmShareDenyWrite);
      rs.Descend("RMID", kFindRiff);
      rs.Descend("data", kFindChunk);
      // The SMF is the "data" chunk's content.
      const TRiffChunkInfo& data = *rs.Chunks().back();
      int64_t start = data.Info.dwDataOffset;
      // A size that runs past the file's end is cut to what is there.
      int64_t len = std::min<int64_t>(data.Info.cksize, rs.GetSize() - start);
      std::vector<uint8_t> bytes(static_cast<size_t>(len));
      rs.ReadBuffer(bytes.data(), bytes.size());
      // With the bytes in their own stream, ReadTracks takes the end of the data chunk as its
      // limit, not the end of the file.
      TMemoryStream ms(std::move(bytes));
      ReadHeader(ms);
      ReadTracks(ms);
    } else {
      TFileStream fs(FileName, TFileMode::OpenRead);
      ReadHeader(fs);
      ReadTracks(fs);
    }
    Active_ = true;
    if (RiffFile) {
      size_t dot = FileName.rfind('.');
      // From here on the song counts as a plain file: song.rmi becomes song.MID, and SaveToFile
      // writes there rather than over the RIFF file.
      FileName = FileName.substr(0, dot) + ".MID";
    }
  } catch (...) {
    Clear();
    ClearModified();
    throw;
  }
  ClearModified();
}

void TMidiData::WriteHeader(TStream& s) {
  uint32_t n = 6 + static_cast<uint32_t>(Extra_.size());
  uint8_t h[8] = {'M', 'T', 'h', 'd', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                  static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  s.WriteBuffer(h, 8);
  s.WriteBuffer(Header_, 6);
  if (!Extra_.empty()) s.WriteBuffer(Extra_.data(), Extra_.size());
}

void TMidiData::SaveToStream(TStream& s) {
  WriteHeader(s);
  for (auto& t : Tracks_) t->WriteTrack(s);
}

void TMidiData::SaveToFile() {
  WriteFileSafely(FileName, [this](TStream& s) { SaveToStream(s); });
  // Not reached when the write throws, so the change marks survive it.
  ClearModified();
}

void TMidiData::ClearModified() {
  Modified = false;
  for (auto& t : Tracks_) t->Modified = false;
}

void TMidiData::Clear() {
  Extra_.clear();
  Tracks_.clear();
  const uint8_t def[6] = {0, 1, 0, 0, 0, 180};
  std::memcpy(Header_, def, 6);
  ClearModified();
  Active_ = false;
}
