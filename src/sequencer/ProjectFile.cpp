#include "sequencer/ProjectFile.h"

#include <cstring>
#include <ctime>
#include <stdexcept>

#include "app/UiServices.h"
#include "audio/SafeFileWrite.h"
#include "engine/ZlibWrappers.h"
#include "song/xsStreamUtils.h"

namespace {

constexpr char kSignature[] = "KVRMSONG";
constexpr int kHeaderSize = 136;

class EProjectFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- this build's whole-sequence chunk -------------------------------------------------

class TSongListsSequenceChunk : public TProjectSequenceChunk {
 public:
  void Save(TStream& s, const TSongFileData& song) override {
    WriteTag(s, "TMst");
    WriteInt16(s, 1);
    const_cast<TTempoList&>(song.Tempos).SaveToStream(s);
    const_cast<TMeterKeys&>(song.MeterKeys).SaveToStream(s);
    const_cast<TMarkers&>(song.Markers).SaveToStream(s);
    WriteInt32(s, static_cast<int32_t>(song.Tracks.size()));
    for (const auto& t : song.Tracks) {
      WriteShortStrToStream(s, t->Name);
      WriteInt32(s, t->Number);
      WriteByte(s, t->TrackType);
      WriteInt16(s, t->MIDIChannel);
      WriteInt32(s, t->Bank);
      WriteInt32(s, t->Patch);
      WriteInt32(s, t->Port);
      WriteByte(s, t->DrumTrack);
      WriteByte(s, t->Mute);
      WriteByte(s, t->Solo);
      WriteInt32(s, t->Transpose);
      WriteInt32(s, t->TimeAdd);
      WriteInt32(s, t->VelAdd);
      WriteDouble(s, t->AmpFactor);
      WriteInt32(s, static_cast<int32_t>(t->Clips.size()));
      for (const auto& c : t->Clips) {
        WriteInt32(s, c.PatternStart);
        c.Events->SaveToStream(s);
      }
    }
  }

  void Load(TStream& s, TSongFileData& song) override {
    if (!ReadTag(s, "TMst")) throw EStreamError("the sequence chunk is missing");
    ReadInt16(s);
    TChunkReadScope scope;  // nested readers raise instead of reporting
    if (song.Tempos.LoadFromStream(s) <= 0) throw EStreamError("the tempo list is missing");
    if (song.MeterKeys.LoadFromStream(s) <= 0) throw EStreamError("the meter/key list is missing");
    if (song.Markers.LoadFromStream(s) <= 0) throw EStreamError("the marker list is missing");
    int32_t n = ReadInt32(s);
    CheckCount(s, n, 40, "track count");
    for (int32_t i = 0; i < n; ++i) {
      auto t = std::make_unique<TSongFileTrack>();
      ReadShortStrFromStream(s, t->Name);
      t->Number = ReadInt32(s);
      t->TrackType = ReadByte(s);
      t->MIDIChannel = static_cast<int16_t>(ReadInt16(s) & 0x0F);
      t->Bank = ReadInt32(s);
      t->Patch = ReadInt32(s);
      t->Port = ReadInt32(s);
      t->DrumTrack = ReadByte(s) != 0;
      t->Mute = ReadByte(s) != 0;
      t->Solo = ReadByte(s) != 0;
      t->Transpose = ReadInt32(s);
      t->TimeAdd = ReadInt32(s);
      t->VelAdd = ReadInt32(s);
      t->AmpFactor = ReadDouble(s);
      int32_t clips = ReadInt32(s);
      CheckCount(s, clips, 8, "clip count");
      for (int32_t c = 0; c < clips; ++c) {
        TSongFileClip clip;
        clip.PatternStart = ReadInt32(s);
        if (clip.Events->LoadFromStream(s) <= 0) throw EStreamError("an event list is missing");
        t->Clips.push_back(std::move(clip));
      }
      song.Tracks.push_back(std::move(t));
    }
  }
};

TSongListsSequenceChunk gBuiltInSequenceChunk;
TProjectSequenceChunk* gSequenceChunk = &gBuiltInSequenceChunk;

// ---- sections kept as bytes: their extent is found from their structure ------------------

void CopyRange(TStream& s, int64_t from, std::vector<uint8_t>& out) {
  int64_t end = s.GetPosition();
  out.resize(static_cast<size_t>(end - from));
  s.SetPosition(from);
  s.ReadBuffer(out.data(), out.size());
}

void SkipBytes(TStream& s, int64_t n, const char* what) {
  if (n < 0 || n > s.Remaining()) throw EStreamError(std::string("damaged ") + what);
  s.Seek(n);
}

void SkipAnsi(TStream& s, const char* what) { SkipBytes(s, ReadInt32(s), what); }

// "OffL": count, "OffT" (id, clip count, "OffC" start, end, gain, file name).
void ReadOfflineTracksBytes(TStream& s, std::vector<uint8_t>& out) {
  int64_t start = s.GetPosition();
  out.clear();
  if (!ReadTag(s, "OffL")) return;
  ReadInt16(s);
  int32_t n = ReadInt32(s);
  CheckCount(s, n, 14, "offline track count");
  for (int32_t i = 0; i < n; ++i) {
    if (!ReadTag(s, "OffT")) throw EStreamError("damaged offline track list");
    ReadInt16(s);
    ReadInt32(s);
    int32_t clips = ReadInt32(s);
    CheckCount(s, clips, 22, "offline clip count");
    for (int32_t c = 0; c < clips; ++c) {
      if (!ReadTag(s, "OffC")) throw EStreamError("damaged offline clip");
      SkipBytes(s, 2 + 4 + 4 + 4, "offline clip");
      SkipAnsi(s, "offline clip");
    }
  }
  CopyRange(s, start, out);
}

// "SqWv": count, "WAVE" records (id, temporary flag from version 2, file name).
void ReadAudioPoolBytes(TStream& s, std::vector<uint8_t>& out) {
  int64_t start = s.GetPosition();
  out.clear();
  if (!ReadTag(s, "SqWv")) return;
  ReadInt16(s);
  int32_t n = ReadInt32(s);
  CheckCount(s, n, 14, "audio pool count");
  for (int32_t i = 0; i < n; ++i) {
    if (!ReadTag(s, "WAVE")) throw EStreamError("damaged audio pool");
    int16_t version = ReadInt16(s);
    ReadInt32(s);
    if (version > 1) ReadByte(s);
    SkipAnsi(s, "audio pool entry");
  }
  CopyRange(s, start, out);
}

void WriteEmptyList(TStream& s, const char* tag) {
  WriteTag(s, tag);
  WriteInt16(s, 1);
  WriteInt32(s, 0);
}

// ---- header -------------------------------------------------------------------------

void PutU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void PutI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
void PutF64(uint8_t* p, double v) { std::memcpy(p, &v, 8); }
uint16_t GetU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
int32_t GetI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
double GetF64(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

double VersionNumber(const std::string& v) {
  try {
    return std::stod(v);
  } catch (...) {
    return 0;
  }
}

void ReadBody(TStream& s, TSongFileData& song, const std::string& version, double now) {
  uint8_t h[kHeaderSize];
  if (s.Read(h, kHeaderSize) != kHeaderSize || h[0] != 8 || std::memcmp(h + 1, kSignature, 8) != 0)
    throw EProjectFile("This is not a valid project file !");
  song.Tpqn = GetU16(h + 10);
  if (song.Tpqn == 0) throw EProjectFile("This is not a valid project file ! (TPQN 0)");
  song.LoopStart = GetI32(h + 12);
  song.LoopEnd = GetI32(h + 16);
  song.Project.EditingTime = GetF64(h + 32);
  song.Project.CreationTime = GetF64(h + 40);
  song.Project.SaveTime = GetF64(h + 48);
  song.TempoScale = GetU16(h + 60);
  song.LoopOn = h[62] != 0;
  std::memcpy(&song.GlobalTranspose, h + 64, 2);
  song.ExcludeDrumsFromTranspose = h[66] != 0;
  song.VelocityScale = GetU16(h + 68);
  song.Project.OpenTime = now;

  for (auto& info : song.Project.Info) ReadShortStrFromStream(s, info);
  ReadByteArray(s, song.Project.Notes);
  ReadProjectSettings(s, song.Project.Settings);
  if (version >= "1.78") ReadOfflineTracksBytes(s, song.Project.OfflineTracks);
  ReadAudioPoolBytes(s, song.Project.AudioPool);
  gSequenceChunk->Load(s, song);
  {
    TChunkReadScope scope;
    song.SysXBanks.LoadFromStream(s);
  }
  // Sampler bank list, synth configuration and SoundFont list: kept for the rack.
  song.Project.RackSections.resize(static_cast<size_t>(s.Remaining()));
  s.ReadBuffer(song.Project.RackSections.data(), song.Project.RackSections.size());
}

}  // namespace

void SetProjectSequenceChunk(TProjectSequenceChunk* chunk) {
  gSequenceChunk = chunk ? chunk : &gBuiltInSequenceChunk;
}

double NowAsDateTime() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  double secs = static_cast<double>(t) + static_cast<double>(local.tm_gmtoff);
  return secs / 86400.0 + 25569.0;
}

void WriteProjectBody(TStream& s, TSongFileData& song, double now) {
  if (song.Tpqn <= 0 || song.Tpqn > 0xFFFF) throw EProjectFile("TPQN " + std::to_string(song.Tpqn) + " cannot be stored");
  uint8_t h[kHeaderSize] = {};
  h[0] = 8;
  std::memcpy(h + 1, kSignature, 8);
  PutU16(h + 10, static_cast<uint16_t>(song.Tpqn));
  PutI32(h + 12, song.LoopStart);
  PutI32(h + 16, song.LoopEnd);
  double editing = (song.Project.OpenTime > 0 ? now - song.Project.OpenTime : 0) + song.Project.EditingTime;
  PutF64(h + 32, editing);
  PutF64(h + 40, song.Project.CreationTime);
  PutF64(h + 48, now);
  std::memcpy(h + 56, kProjectFileVersion, 4);
  PutU16(h + 60, song.TempoScale);
  h[62] = song.LoopOn ? 1 : 0;
  std::memcpy(h + 64, &song.GlobalTranspose, 2);
  h[66] = song.ExcludeDrumsFromTranspose ? 1 : 0;
  PutU16(h + 68, song.VelocityScale);
  s.WriteBuffer(h, kHeaderSize);
  for (const auto& info : song.Project.Info) WriteShortStrToStream(s, info);
  WriteAudioStrToStream(s, song.Project.Notes);
  WriteProjectSettings(s, song.Project.Settings);
  if (song.Project.OfflineTracks.empty())
    WriteEmptyList(s, "OffL");
  else
    s.WriteBuffer(song.Project.OfflineTracks.data(), song.Project.OfflineTracks.size());
  if (song.Project.AudioPool.empty())
    WriteEmptyList(s, "SqWv");
  else
    s.WriteBuffer(song.Project.AudioPool.data(), song.Project.AudioPool.size());
  gSequenceChunk->Save(s, song);
  song.SysXBanks.SaveToStream(s);
  if (!song.Project.RackSections.empty()) s.WriteBuffer(song.Project.RackSections.data(), song.Project.RackSections.size());
}

void SaveProjectFile(TSongFileData& song, const std::string& fileName, bool commit) {
  ShowProgress(0, "Saving", "SAVING PROJECT FILE", "", 0);
  struct THide {
    ~THide() { HideProgress(); }
  } hide;
  double now = NowAsDateTime();
  TMemoryStream body;
  WriteProjectBody(body, song, now);
  // A body the reader would refuse is never written.
  if (body.Bytes().size() > kMaxDecompressedSize)
    throw EProjectFile("\"" + fileName + "\": the project is too large to be stored");
  SetProgressText(85, "Compressing Data");
  std::vector<uint8_t> packed;
  size_t packedLength = 0;
  int rc = CompressBuffer(body.Bytes().data(), body.Bytes().size(), packed, 3, packedLength);
  if (rc != 0) throw EProjectFile("\"" + fileName + "\": compression failed with error " + std::to_string(rc));
  body.Clear();
  SetProgressText(95, "Saving To Disk");
  WriteFileSafely(fileName, [&](TStream& f) {
    f.WriteBuffer(kSignature, 8);
    f.WriteBuffer(kProjectFileVersion, 4);
    WriteByte(f, 1);
    WriteInt32(f, static_cast<int32_t>(packedLength));
    f.WriteBuffer(packed.data(), packedLength);
  });
  if (commit) {
    song.Project.EditingTime = (song.Project.OpenTime > 0 ? now - song.Project.OpenTime : 0) + song.Project.EditingTime;
    song.Project.OpenTime = now;
    song.Project.SaveTime = now;
    song.FileName = fileName;
    song.Modified = false;
  }
  SetProgressText(100, "Done");
}

void LoadProjectFile(const std::string& fileName, TSongFileData& song) {
  ShowProgress(0, "Loading", "READING PROJECT FILE", "", 0);
  struct THide {
    ~THide() { HideProgress(); }
  } hide;
  std::vector<uint8_t> bytes;
  try {
    TFileStream f(fileName, TFileMode::OpenRead);
    bytes.resize(static_cast<size_t>(f.GetSize()));
    f.ReadBuffer(bytes.data(), bytes.size());
  } catch (const std::exception& e) {
    throw EProjectFile("\"" + fileName + "\": " + e.what());
  }
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
    throw EProjectFile(fileName + " is an invalid cm* file");
  if (bytes.size() < 17) throw EProjectFile("\"" + fileName + "\": the file is truncated");
  std::string version(reinterpret_cast<const char*>(bytes.data() + 8), 4);
  if (version > kProjectFileVersion &&
      !ConfirmYesNo("The file you are trying to load is from version " + version + "\nThis is version " +
                    kProjectFileVersion + "\nThe file might not load correctly , do you want to try anyway ?"))
    throw EProjectFile("\"" + fileName + "\": version " + version + " not loaded");
  if (version <= "1.73")
    throw EProjectFile("\"" + fileName + "\": projects of version " + version + " are not supported by this build");
  int32_t n;
  std::memcpy(&n, bytes.data() + 13, 4);
  size_t available = bytes.size() - 17;
  if (n < 0 || static_cast<size_t>(n) > available)
    throw EProjectFile("\"" + fileName + "\": the file is truncated (body of " + std::to_string(n) + " bytes, " +
                       std::to_string(available) + " present)");
  std::vector<uint8_t> body;
  size_t bodyLength = 0;
  {
    // The reason goes into the error below, not into a box of its own.
    UiServices* previous = &Ui();
    HeadlessUiServices quiet;
    InstallUiServices(&quiet);
    int rc = DecompressBuffer(bytes.data() + 17, static_cast<size_t>(n), body, bodyLength);
    InstallUiServices(previous);
    if (rc != 0) throw EProjectFile("\"" + fileName + "\": the project data is damaged (zlib error " + std::to_string(rc) + ")");
  }
  bytes.clear();
  bytes.shrink_to_fit();
  TSongFileData fresh;
  try {
    TMemoryStream ms(std::move(body));
    ReadBody(ms, fresh, version, NowAsDateTime());
  } catch (const std::exception& e) {
    throw EProjectFile("\"" + fileName + "\": " + e.what());
  }
  (void)VersionNumber;
  fresh.FileName = fileName;
  fresh.Modified = false;
  TakeSongFileData(song, fresh);
}

bool SaveProject(TSongFileData& song, const std::string& fileName, bool commit) {
  try {
    SaveProjectFile(song, fileName, commit);
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(std::string("EFOpenError - probably this file is write protected ?\n") + e.what());
    return false;
  }
}

bool LoadProject(const std::string& fileName, TSongFileData& song) {
  try {
    LoadProjectFile(fileName, song);
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
    return false;
  }
}
