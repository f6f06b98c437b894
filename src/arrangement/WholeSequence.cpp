#include "arrangement/WholeSequence.h"

#include "song/xsStreamUtils.h"

namespace {

std::string TrimBelow33(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) < 33) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) < 33) --e;
  return s.substr(b, e - b);
}

uint16_t ReadUInt16(TStream& s) { return static_cast<uint16_t>(ReadInt16(s)); }

// A folder path is never longer than this; a longer stored length is garbage.
constexpr int32_t kMaxFolderBytes = 4096;

}  // namespace

int64_t WriteWholeSequenceHeader(TStream& s, const TWholeSequenceHeader& h) {
  int64_t start = s.GetPosition();
  WriteTag(s, "TMst");
  WriteInt16(s, static_cast<int16_t>(kWholeSequenceVersion));
  WriteInt32(s, h.SnapGrid);
  WriteInt32(s, h.ClipOffsetSnap);
  WriteByte(s, h.SelectMode);
  WriteByte(s, h.ShowTrackList);
  WriteInt32(s, h.HZoom);
  WriteInt32(s, h.VZoom);
  WriteInt32(s, h.HScroll);
  WriteInt32(s, h.VScroll);
  WriteInt32(s, h.SelectionStart);
  WriteInt32(s, h.SelectionEnd);
  WriteInt32(s, h.DrawNoteLength);
  WriteInt32(s, h.DrawVelocity);
  WriteByte(s, h.AdjustOffsetsMode);
  WriteInt16(s, static_cast<int16_t>(h.Tpqn));
  WriteInt32(s, h.TakeCounter);
  WriteByte(s, h.AutoSelectTime);
  WriteAnsiStrToStream(s, TrimBelow33(h.RecordFolder));
  WriteInt32(s, h.RecordSourceIndex);
  WriteByte(s, h.BankSelectMethod);
  return s.GetPosition() - start;
}

bool ReadWholeSequenceHeader(TStream& s, TWholeSequenceHeader& out) {
  if (!ReadTag(s, "TMst")) return false;
  int64_t afterTag = s.GetPosition();
  TWholeSequenceHeader h = out;
  try {
    h.Version = ReadUInt16(s);
    const uint16_t v = h.Version;
    if (v < 2) (void)ReadInt32(s);
    int32_t snap = ReadInt32(s);
    h.SnapGrid = v < 2 ? -1 : snap;
    if (v >= 7) h.ClipOffsetSnap = ReadInt32(s);
    h.SelectMode = ReadByte(s);
    h.ShowTrackList = ReadByte(s);
    h.HZoom = ReadInt32(s);
    h.VZoom = ReadInt32(s);
    h.HScroll = ReadInt32(s);
    h.VScroll = ReadInt32(s);
    h.SelectionStart = ReadInt32(s);
    h.SelectionEnd = ReadInt32(s);
    h.DrawNoteLength = ReadInt32(s);
    if (v < 5) (void)ReadByte(s);
    h.DrawVelocity = ReadInt32(s);
    h.AdjustOffsetsMode = ReadByte(s);
    h.Tpqn = ReadUInt16(s);
    h.TakeCounter = ReadInt32(s);
    h.AutoSelectTime = ReadByte(s);
    h.HasRecordFolder = v >= 4;
    if (h.HasRecordFolder) {
      int64_t at = s.GetPosition();
      int32_t n = ReadInt32(s);
      if (n > kMaxFolderBytes) throw EStreamError("record folder length " + std::to_string(n) + " is not plausible");
      s.SetPosition(at);
      ReadAnsiStrFromStream(s, h.RecordFolder);
    }
    h.HasRecordSource = v >= 6;
    if (h.HasRecordSource) h.RecordSourceIndex = ReadInt32(s);
    h.HasBankSelect = v >= 3;
    if (h.HasBankSelect) h.BankSelectMethod = ReadByte(s);
  } catch (...) {
    s.SetPosition(afterTag - 4);
    throw;
  }
  out = std::move(h);
  return true;
}
