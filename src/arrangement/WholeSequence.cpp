/*
 * Saves and restores the "TMst" chunk of the arrangement. Saving collects the header from the
 * track master and its host, then appends the tempo, meter and marker lists, the patterns and the
 * track tree. Loading first saves the present song into memory, parses the header into a copy, and
 * changes the song after that; when reading fails midway, the saved bytes are loaded back through
 * the same path. The track master's HeaderOnly flag ends both directions after the header, so a
 * save and its matching load must run with the same flag.
 */
#include "arrangement/WholeSequence.h"

#include "song/xsStreamUtils.h"

namespace {

// The cast to unsigned matters: bytes from 128 up, as in UTF-8 names, would count as negative in a
// signed char and be cut off. A string of nothing but blanks comes back empty.
std::string TrimBelow33(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) < 33) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) < 33) --e;
  return s.substr(b, e - b);
}

// Keeps the upper half of the range: a stored 0xFFFF reads as 65535 and not -1, so LoadBody can
// see a TPQN above 32767 and refuse it.
uint16_t ReadUInt16(TStream& s) { return static_cast<uint16_t>(ReadInt16(s)); }

// A folder path is never longer than this; a longer stored length is garbage.
constexpr int32_t kMaxFolderBytes = 4096;

}  // namespace

// The field order must match ReadWholeSequenceHeader. The current version number is written
// whatever h.Version holds, so a header read from an older file is saved in the new layout.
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
  // Fields are read into a copy that reaches the caller after the last one succeeded. The version
  // decides which fields are in the stream: version 3, for example, has no clip offset snap,
  // folder or record source, has one extra byte before the velocity, and does have the bank
  // select.
  TWholeSequenceHeader h = out;
  try {
    h.Version = ReadUInt16(s);
    const uint16_t v = h.Version;
    // Read and dropped, because the fields after it would be misaligned otherwise. The same goes
    // for the extra byte before DrawVelocity below version 5.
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
      // The length is looked at in advance and the position put back, since the string reader
      // reads the length again itself. 4096 still passes, 4097 throws before a string is read.
      if (n > kMaxFolderBytes) throw EStreamError("record folder length " + std::to_string(n) + " is not plausible");
      s.SetPosition(at);
      ReadAnsiStrFromStream(s, h.RecordFolder);
    }
    h.HasRecordSource = v >= 6;
    if (h.HasRecordSource) h.RecordSourceIndex = ReadInt32(s);
    h.HasBankSelect = v >= 3;
    if (h.HasBankSelect) h.BankSelectMethod = ReadByte(s);
  } catch (...) {
    // Back over the four tag bytes, so the caller finds the stream at the start of the chunk.
    s.SetPosition(afterTag - 4);
    throw;
  }
  out = std::move(h);
  return true;
}

// ---- the whole chunk over the track master ----

#include <sys/stat.h>

#include "base/UiServices.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/TrackMasterHost.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/TempoList.h"

int32_t SelectedAudioRecordSource = 1;

namespace {

bool FolderExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Serves loading too: LoadBody starts from these values, so a field that an old version lacks is
// applied with the value it already had.
TWholeSequenceHeader HeaderOf(TTrackMaster& m, TTrackMasterHost& seq) {
  TWholeSequenceHeader h;
  h.SnapGrid = m.SnapGrid;
  h.ClipOffsetSnap = m.ClipOffsetSnap;
  h.SelectMode = m.SelectMode;
  h.ShowTrackList = m.ShowTrackList;
  h.HZoom = m.HZoom;
  h.VZoom = m.VZoom;
  h.HScroll = m.HScroll;
  h.VScroll = m.VScroll;
  h.SelectionStart = m.GetSelectionStart();
  h.SelectionEnd = m.GetSelectionEnd();
  h.DrawNoteLength = m.DrawNoteLength;
  h.DrawVelocity = m.DrawVelocity;
  h.AdjustOffsetsMode = m.AdjustOffsetsMode;
  h.Tpqn = static_cast<uint16_t>(seq.Tpqn());
  h.TakeCounter = m.TakeCounter;
  h.AutoSelectTime = m.AutoSelectTime;
  h.RecordFolder = m.RecordFolder;
  h.RecordSourceIndex = SelectedAudioRecordSource;
  h.BankSelectMethod = seq.SongBankSelectMethod();
  return h;
}

void ApplyHeader(TTrackMaster& m, TTrackMasterHost& seq, const TWholeSequenceHeader& h) {
  m.SnapGrid = h.SnapGrid;
  m.ClipOffsetSnap = h.ClipOffsetSnap;
  m.SelectMode = h.SelectMode;
  m.ShowTrackList = h.ShowTrackList;
  m.SetHZoom(h.HZoom);
  m.SetVZoom(h.VZoom);
  m.SetHScroll(h.HScroll);
  m.SetVScroll(h.VScroll);
  // LoadBody has limited Tpqn to 1..32767, so the cast keeps its value. The selection is set
  // afterwards, once the time base it was stored with is in place.
  seq.SetTpqn(static_cast<int16_t>(h.Tpqn));
  m.SetTimeSelection(h.SelectionStart, h.SelectionEnd);
  m.DrawNoteLength = h.DrawNoteLength;
  m.DrawVelocity = h.DrawVelocity;
  m.AdjustOffsetsMode = h.AdjustOffsetsMode;
  m.TakeCounter = h.TakeCounter;
  m.AutoSelectTime = h.AutoSelectTime;
  // A stored folder that does not exist here becomes empty; a version without the field leaves the
  // current folder alone.
  if (h.HasRecordFolder) m.RecordFolder = FolderExists(h.RecordFolder) ? h.RecordFolder : std::string();
  if (h.HasRecordSource) SelectedAudioRecordSource = h.RecordSourceIndex;
  if (h.HasBankSelect) seq.SetBankSelectMethod(h.BankSelectMethod);
}

int64_t SaveBody(TTrackMaster& m, TTrackMasterHost& seq, TStream& s) {
  int64_t n = WriteWholeSequenceHeader(s, HeaderOf(m, seq));
  if (m.HeaderOnly) return n;
  n += seq.SongTempoList().SaveToStream(s);
  n += seq.SongMeterKeys().SaveToStream(s);
  n += seq.SongMarkers().SaveToStream(s);
  n += m.Patterns.SaveToStream(s);
  // The qualified call writes the track tree with the folder's own writer, bypassing an override
  // in TTrackMaster.
  n += m.TTrackFolder::SaveToStream(s);
  return n;
}

// touched: set once the song has been changed (a failure before that needs no restore).
int64_t LoadBody(TTrackMaster& m, TTrackMasterHost& seq, TStream& s, bool& touched) {
  const bool headerOnly = m.HeaderOnly != 0;
  const int64_t start = s.GetPosition();
  TWholeSequenceHeader h = HeaderOf(m, seq);
  // The song is cleared only once the chunk (or a bare track tree) is known to be there.
  const bool hasHeader = ReadWholeSequenceHeader(s, h);
  if (!hasHeader && !headerOnly) {
    // A matching ReadTag moves the stream, so the position is put back for the tree reader, which
    // needs the tag itself. With headerOnly set, a missing header is no error: nothing is applied
    // and the result is 0.
    const bool tree = ReadTag(s, "TrkO") || ReadTag(s, "TrkF");
    s.SetPosition(start);
    if (!tree) throw EStreamError("the sequence chunk is missing");
  }
  if (hasHeader && (h.Tpqn == 0 || h.Tpqn > 32767))
    throw EStreamError("TPQN " + std::to_string(h.Tpqn) + " out of range");
  touched = true;
  if (!headerOnly) m.Clear();
  if (hasHeader) {
    m.BeginUpdate();
    try {
      ApplyHeader(m, seq, h);
      if (!headerOnly) {
        seq.SongTempoList().LoadFromStream(s);
        seq.SongMeterKeys().LoadFromStream(s);
        seq.SongMarkers().LoadFromStream(s);
        m.Patterns.LoadFromStream(s);
        m.LinkToClipId = -1;
        m.MarkAllDirty();
      }
    } catch (...) {
      // Balances BeginUpdate on the failing path as well; the restore that follows opens its own
      // update.
      m.EndUpdate();
      throw;
    }
    m.EndUpdate();
  }
  int64_t n = s.GetPosition() - start;
  if (!headerOnly) {
    // The tree is read into a scratch folder: reading straight into the master
    // would run its Clear, which also empties the lists and patterns just read.
    TTrackFolder scratch(m.OwnerList);
    scratch.Name = m.Name;
    scratch.RowHeight = m.RowHeight;
    n += scratch.LoadFromStream(s);
    m.Name = scratch.Name;
    m.RowHeight = scratch.RowHeight;
    m.Active = scratch.Active;
    m.Mute = scratch.Mute;
    m.Record = scratch.Record;
    // The loop below relies on SetParent taking the child out of the scratch folder: index 0 is
    // then the next child, and the loop ends when the folder is empty.
    m.BeginUpdate();
    while (scratch.Children.Count() > 0) scratch.GetChild(0)->SetParent(&m);
    m.MarkAllDirty();
    m.EndUpdate();
  }
  return n;
}

}  // namespace

int64_t SaveWholeSequence(TTrackMaster& master, TTrackMasterHost& seq, TStream& s) { return SaveBody(master, seq, s); }

int64_t LoadWholeSequence(TTrackMaster& master, TTrackMasterHost& seq, TStream& s, TMemoryStream* keep) {
  // What was there before, to put back when the chunk turns out damaged.
  TMemoryStream own;
  TMemoryStream& before = keep ? *keep : own;
  before.Clear();
  const uint8_t headerOnly = master.HeaderOnly;
  // Taken under the same HeaderOnly as the load, so the copy covers just the part that the load
  // may change.
  SaveBody(master, seq, before);
  const int64_t start = s.GetPosition();
  TChunkReadScope nested;  // readers below pass their failures up to here
  bool touched = false;
  try {
    return LoadBody(master, seq, s, touched);
  } catch (const std::exception& e) {
    s.SetPosition(start);
    before.SetPosition(0);
    if (touched) {
      try {
        // The saved bytes were written under this flag and must be read under it. A failure during
        // the restore is swallowed so that the first error is still the one reported.
        master.HeaderOnly = headerOnly;
        bool again = false;
        LoadBody(master, seq, before, again);
      } catch (...) {
      }
    }
    std::string file = s.Name();
    ShowErrorMessage("Cannot read " + (file.empty() ? std::string("the song data") : "\"" + file + "\"") + ": " +
                     e.what() + " (TTrackMaster.LoadFromStream)");
    return 0;
  }
}

int64_t SaveHeaderOnly(TTrackMaster& master, TTrackMasterHost& seq, TStream& s) {
  // The guard clears the flag on an exception too. It ends at 0 whatever it was before.
  master.HeaderOnly = 1;
  struct TReset {
    TTrackMaster& m;
    ~TReset() { m.HeaderOnly = 0; }
  } reset{master};
  return SaveWholeSequence(master, seq, s);
}

int64_t LoadHeaderOnly(TTrackMaster& master, TTrackMasterHost& seq, TStream& s) {
  master.HeaderOnly = 1;
  struct TReset {
    TTrackMaster& m;
    ~TReset() { m.HeaderOnly = 0; }
  } reset{master};
  // The guard outlives this call, so a restore after a failed read is limited to the header as
  // well.
  return LoadWholeSequence(master, seq, s);
}
