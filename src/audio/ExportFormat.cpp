/*
 * Keeps the export settings of six output kinds side by side and turns the chosen one into text, a
 * file extension, a wave format or a byte record. Kind_ selects the record in force while the
 * others keep their values, so changing kind loses no settings. Presets, the dialog, loaded files
 * and a source file's own format all write those records. GetWaveFormat reduces the active record
 * to one common shape, which DescribeFormat and FormatSummary then put into words. SetKind checks
 * that the needed codec is present and falls back to PCM; MatchSourceFormat sets Kind_ itself
 * after its own checks.
 */
#include "audio/ExportFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "audio/ACMConvertor.h"
#include "audio/AudioFileInfo.h"
#include "audio/CodecLibraries.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"
#include "ui/FormatDialogs.h"

namespace {
// Two decimals, cut to the buffer if longer: the default Vorbis quality 0.4 gives "0.40".
std::string Fixed2(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}
// Takes a real channel count, so it does not suit the MP3 kinds, whose Channels field carries a
// mode index.
std::string ChannelWord(int ch) { return ch == 1 ? "Mono" : ch == 2 ? "Stereo" : "Bad Channels"; }
// libsndfile's table of major formats.
struct TSfFormatInfo {
  // Holds the table index when passed to the library and the format code when it comes back. The
  // field order and types must match libsndfile's own structure, because sf_command fills this
  // memory directly.
  int32_t format;
  const char* name;
  const char* extension;
};
// Command codes for sf_command, sent with a null file handle since they ask about the library and
// not about an open file.
constexpr int32_t kSfcGetFormatMajorCount = 0x1030;
constexpr int32_t kSfcGetFormatMajor = 0x1031;
}  // namespace

// Fills the records directly and never calls SetKind, so constructing an object shows no message
// about an absent codec.
TAudioFormat::TAudioFormat() {
  MakePCMWaveFormat(2, 44100, 16, PCMFormat);
  // The ACM record starts as a copy of the PCM header, so PCMFormat has to be built first.
  std::memcpy(ACMFormat.data(), &PCMFormat, sizeof PCMFormat);
  SetRecordInt32(BladeConfig, 4, 44100);
  BladeConfig[9] = 128;  // 16-bit bit rate after the mode byte
  // SndFileInfo is a byte image of sndfile::SF_INFO: the 64-bit frame count fills bytes 0 to 7,
  // then come the rate at 8, channels at 12 and format at 16.
  SetSndFileInt(8, 44100);
  SetSndFileInt(12, 2);
  // SF_FORMAT_WAV combined with SF_FORMAT_PCM_16.
  SetSndFileInt(16, 0x10002);
  LameConfigDefaults();
  VorbisConfigDefaults();
}

int32_t TAudioFormat::Lame(int off) const { return RecordInt32(LameConfig, off); }
void TAudioFormat::SetLame(int off, int32_t v) { SetRecordInt32(LameConfig, off, v); }
int32_t TAudioFormat::Vorbis(int off) const { return RecordInt32(VorbisConfig, off); }
// The quality is stored as raw float bits inside a byte array; copying them out avoids an
// unaligned or aliasing read.
float TAudioFormat::VorbisQuality() const {
  float q;
  std::memcpy(&q, VorbisConfig.data() + 36, 4);
  return q;
}
int32_t TAudioFormat::SndFileInt(int off) const { return RecordInt32(SndFileInfo, off); }
void TAudioFormat::SetSndFileInt(int off, int32_t v) { SetRecordInt32(SndFileInfo, off, v); }

// Clearing first matters: fields not set below, such as the mode (0 is stereo) and the resample
// rate (0 is none), get their default from the zero fill.
void TAudioFormat::LameConfigDefaults() {
  LameConfig.fill(0);
  SetLame(lcType, 256);
  SetLame(lcVersion, 1);
  SetLame(lcSize, 327);
  SetLame(lcSampleRate, 44100);
  SetLame(lcBitRate, 128);
  SetLame(lcMaxBitRate, 320);
  SetLame(lcMpegVersion, 1);
  SetLame(lcVbrQuality, 2);
}

// Offset 12 holds the channels, 16 the sample rate and 36 the float quality.
void TAudioFormat::VorbisConfigDefaults() {
  VorbisConfig.fill(0);
  SetRecordInt32(VorbisConfig, 8, 4);
  SetRecordInt32(VorbisConfig, 12, 2);
  SetRecordInt32(VorbisConfig, 16, 44100);
  const float q = 0.4f;
  std::memcpy(VorbisConfig.data() + 36, &q, 4);
}

// Asking for the current kind returns at once, without checking its library again. A kind whose
// codec is absent shows a message and selects akPcm, so callers must read Kind_ afterwards to
// learn what they got. BladeEncLoaded() is a constant false, so a change to akBlade ends in akPcm.
// The configuration records are not touched.
void TAudioFormat::SetKind(int32_t kind) {
  if (kind == Kind_) return;
  const char* missing = nullptr;
  switch (kind) {
    case akAcm: if (!ACMAvailable()) missing = "ACM not functional. Maybe you need some codecs."; break;
    case akBlade: if (!BladeEncLoaded()) missing = "The BladeEnc MP3 encoder is not available."; break;
    case akLame: if (!LameLoaded()) missing = "The LAME MP3 encoder (libmp3lame) is not present."; break;
    case akVorbis: if (!VorbisLoaded()) missing = "The Ogg Vorbis library (libvorbis) is not present."; break;
    case akSndFile: if (!SndFileLoaded()) missing = "libsndfile is not present."; break;
    default: break;
  }
  if (missing) {
    ShowInfoMessage(missing);
    Kind_ = akPcm;
    return;
  }
  Kind_ = kind;
}

std::vector<std::string> TAudioFormat::KindNames() { return {"PCM", "ACM WAV", "BLADE MP3", "LAME MP3", "OGG VORBIS", "OTHER"}; }

std::string TAudioFormat::KindDescription() const {
  switch (Kind_) {
    case 0: return "Internal PCM Algorithm :- native format is 32 Bit Stereo PCM, so all that happens is that data will be converted to proper bitsize and then written to stream. Best choice for integer PCM formats.";
    case 1: return "Compressed WAVE codecs :- native format 32 Bit Stereo PCM data is converted to ADPCM, GSM, A-law or u-Law.";
    case 2: return "BladeEnc MP3 Encoder :- encodes MP3. Good choice for MP3 files.";
    case 3: return "L.A.M.E. MP3 Encoder :- encodes MP3. Best choice for MP3 files with most options for MP3 encoding. Can create variable bitrate and Joint Stereo files.";
    case 4: return "Ogg Vorbis Encoder :- converts PCM data to Ogg Vorbis Format.";
    case 5: return "libSndFile - for all other audio file formats.";
    default: return "Style unknown";
  }
}

// The fields do not mean the same for each kind. For akBlade and akLame, Channels is the mode
// index (0 stereo, 1 joint stereo, 2 dual channel, 3 mono), and for akBlade BitsPerSample is the
// bit rate in kbit/s. Use the result as a real wave header only for akPcm and akAcm.
TWaveFormatEx TAudioFormat::GetWaveFormat() const {
  TWaveFormatEx f;
  switch (Kind_) {
    case akPcm: return PCMFormat;
    // Only the fixed header is copied; the codec's extra bytes stay behind in ACMFormat.
    case akAcm: std::memcpy(&f, ACMFormat.data(), sizeof f); return f;
    case akBlade:
      f.SamplesPerSec = static_cast<uint32_t>(RecordInt32(BladeConfig, 4));
      f.Channels = BladeConfig[8];
      // The bit rate is stored low byte first across bytes 9 and 10: 128 and 0 give 128, 64 and 1
      // give 320.
      f.BitsPerSample = static_cast<uint16_t>(BladeConfig[9] | (BladeConfig[10] << 8));
      return f;
    case akLame:
      f.SamplesPerSec = static_cast<uint32_t>(Lame(lcSampleRate));
      f.Channels = static_cast<uint16_t>(Lame(lcMode));
      f.BitsPerSample = 16;
      return f;
    case akVorbis:
      f.SamplesPerSec = static_cast<uint32_t>(Vorbis(16));
      f.Channels = static_cast<uint16_t>(Vorbis(12));
      f.BitsPerSample = 16;
      return f;
    case akSndFile:
      f.SamplesPerSec = static_cast<uint32_t>(SndFileInt(8));
      f.Channels = static_cast<uint16_t>(SndFileInt(12));
      f.BitsPerSample = 16;
      return f;
    default: return f;
  }
}

std::vector<std::string> TAudioFormat::DescribeFormat() const {
  const TWaveFormatEx f = GetWaveFormat();
  const std::string rate = "Samplerate :- " + std::to_string(f.SamplesPerSec);
  // Indexed by the MP3 mode, not by a channel count, so mono is entry 3. The order must match the
  // mode values in the LAME and Blade records.
  static const char* kModes[] = {"Channels :- Stereo", "Channels :- Joint Stereo", "Channels :- Dual Channel", "Channels :- Mono"};
  switch (Kind_) {
    case akPcm:
      return {"Format :- PCM Audio", rate,
              f.Channels == 1 ? "Channels :- Mono = 1" : f.Channels == 2 ? "Channels :- Stereo = 2" : "Bad Channel Count In Format",
              "Bits :- " + std::to_string(f.BitsPerSample), "Format Size :- " + std::to_string(f.ExtraSize)};
    case akAcm:
      return {"Format :- " + ACMFormatTagName(f.FormatTag), "Format Details :- " + FormatDescription(f),
              "Format Extra :- " + std::to_string(f.ExtraSize)};
    case akBlade:
      // Joint stereo, mode 1, is rejected for this kind although kModes has a text for it; the
      // LAME case accepts all four modes.
      return {"Format :- MP3", rate, f.Channels < 4 && f.Channels != 1 ? kModes[f.Channels] : "Bad Channel Count In Format",
              "KBPS :- " + std::to_string(f.BitsPerSample)};
    case akLame: {
      std::vector<std::string> l = {"Format :- MP3", rate};
      if (Lame(lcResample) != 0) l.push_back("ReSampled To :- " + std::to_string(Lame(lcResample)));
      // A negative mode turns into a large unsigned value in GetWaveFormat, so this single upper
      // bound covers it too.
      l.push_back(f.Channels < 4 ? kModes[f.Channels] : "Bad Channel Count In Format");
      l.push_back("KBPS :- " + std::to_string(Lame(lcBitRate)));
      return l;
    }
    case akVorbis:
      return {"Format :- Ogg Vorbis", rate,
              f.Channels == 1 ? "Channels :- Mono" : f.Channels == 2 ? "Channels :- Stereo" : "Possible Bad Channel Count In Format",
              "Quality :- " + Fixed2(VorbisQuality())};
    case akSndFile: {
      std::vector<std::string> l = {"Format:- " + SndFileMajorName(SndFileInt(16)), rate};
      if (f.Channels == 1 || f.Channels == 2) l.push_back(std::string("Channels :- ") + ChannelWord(f.Channels));
      return l;
    }
    default: return {};
  }
}

std::string TAudioFormat::FormatSummary() const {
  const TWaveFormatEx f = GetWaveFormat();
  const std::string rate = std::to_string(f.SamplesPerSec);
  static const char* kModes[] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono"};
  std::string s;
  switch (Kind_) {
    case akPcm: s = "PCM Audio " + rate + " hz , " + std::to_string(f.BitsPerSample) + " bit , " + ChannelWord(f.Channels) + " ."; break;
    case akAcm: s = ACMFormatTagName(f.FormatTag) + " : " + FormatDescription(f); break;
    case akBlade:
      s = "MP3 " + std::to_string(f.BitsPerSample) + " kb/s , " + rate + " hz , " +
          (f.Channels < 4 && f.Channels != 1 ? kModes[f.Channels] : "Bad Channels");
      break;
    case akLame:
      s = "MP3 " + std::to_string(Lame(lcBitRate)) + " kb/s , " + rate + " hz , " + (f.Channels < 4 ? kModes[f.Channels] : "Bad Channels");
      break;
    case akVorbis: s = "Ogg Vorbis " + Fixed2(VorbisQuality()) + " quality " + rate + " hz , " + ChannelWord(f.Channels); break;
    case akSndFile:
      s = SndFileMajorName(SndFileInt(16)) + ", " + rate + "hz, " + (f.Channels == 1 || f.Channels == 2 ? ChannelWord(f.Channels) : " Bad Channels");
      break;
    default: break;
  }
  // The summary never exceeds 255 bytes, whatever length the codec descriptions have.
  if (s.size() > 255) s.resize(255);
  return s;
}

// PCM, ACM and unrecognised kinds all give ".wav". The libsndfile kind can return "Unknown",
// without a dot, when the library or the format is not found.
std::string TAudioFormat::FileExtension() const {
  switch (Kind_) {
    case akBlade:
    case akLame: return ".mp3";
    case akVorbis: return ".ogg";
    case akSndFile: return SndFileMajorExtension(SndFileInt(16));
    default: return ".wav";
  }
}

// Presets 0 to 12 are PCM, 13 to 18 LAME, 19 to 24 Vorbis and 25 to 29 libsndfile; other numbers
// change nothing. The tables are indexed from these bounds, so a new entry means moving the limits
// and the subtracted offsets together.
void TAudioFormat::ApplyPreset(int i) {
  if (i < 0 || i > 29) return;
  if (i <= 12) {
    SetKind(akPcm);
    static const struct { uint16_t Tag, Ch; uint32_t Rate; uint16_t Bits; } kPcm[] = {
        {1, 2, 44100, 16}, {1, 1, 44100, 16}, {1, 2, 22050, 16}, {1, 1, 22050, 16}, {1, 2, 11025, 16},
        {1, 1, 11025, 16}, {1, 2, 44100, 24}, {1, 2, 192000, 24}, {1, 2, 44100, 32}, {3, 2, 44100, 32},
        {3, 1, 44100, 32}, {3, 2, 192000, 32}, {3, 1, 192000, 32}};
    // Tag 1 is integer PCM and tag 3 is IEEE float, which tells the two 32-bit stereo 44100 Hz
    // entries apart.
    MakeWaveFormat(kPcm[i].Tag, kPcm[i].Ch, kPcm[i].Rate, kPcm[i].Bits, PCMFormat);
  } else if (i <= 18) {
    SetKind(akLame);
    // SetKind has already fallen back to PCM if the encoder is absent; stopping here leaves the
    // LAME record and PCMFormat as they were.
    if (Kind_ != akLame) return;
    LameConfigDefaults();
    // Two neighbouring presets share a row, odd ones stereo and even ones mono. Preset 16 gives
    // (16 - 13) / 2 = 1, so 44100 Hz at 128 kbit/s with mode 3, mono.
    const int pair = (i - 13) / 2;
    static const int32_t kLame[3][4] = {{44100, 192, 320, 2}, {44100, 128, 192, 0}, {22050, 64, 128, 1}};
    SetLame(lcSampleRate, kLame[pair][0]);
    SetLame(lcResample, 0);
    SetLame(lcMode, (i % 2) ? 0 : 3);
    SetLame(lcBitRate, kLame[pair][1]);
    SetLame(lcMaxBitRate, kLame[pair][2]);
    SetLame(lcPreset, kLame[pair][3]);
  } else if (i <= 24) {
    SetKind(akVorbis);
    if (Kind_ != akVorbis) return;
    VorbisConfigDefaults();
    static const struct { int32_t Ch, Rate; float Q; } kOgg[] = {
        {2, 44100, 0.9f}, {1, 44100, 0.9f}, {2, 44100, 0.4f}, {1, 44100, 0.4f}, {2, 22050, 0.2f}, {1, 22050, 0.2f}};
    const auto& p = kOgg[i - 19];
    SetRecordInt32(VorbisConfig, 12, p.Ch);
    SetRecordInt32(VorbisConfig, 16, p.Rate);
    std::memcpy(VorbisConfig.data() + 36, &p.Q, 4);
  } else {
    SetKind(akSndFile);
    if (Kind_ != akSndFile) return;
    // The high half is the major format and the low half the sample type: 0x20006 is major 0x20000
    // with SF_FORMAT_FLOAT.
    static const int32_t kFormats[] = {0x20002, 0x20006, 0x30002, 0x30006, 0x80002};
    SndFileInfo.fill(0);
    SetSndFileInt(8, 44100);
    SetSndFileInt(12, 2);
    SetSndFileInt(16, kFormats[i - 25]);
  }
}

bool TAudioFormat::EditFormat() {
  // The dialog works on a copy: a cancelled one leaves nothing behind.
  std::vector<uint8_t> record = Bytes();
  if (!FormatDialogServices().EditExportFormat(record, OwnerWindow)) return false;
  // SetBytes checks the codec again, so an accepted edit can still end with Kind_ at akPcm.
  SetBytes(record);
  return true;
}

// The order and sizes here are the saved file layout and must stay in step with SetBytes. Values
// go out in the machine's own byte order, with no version mark or padding between records.
std::vector<uint8_t> TAudioFormat::Bytes() const {
  std::vector<uint8_t> b;
  b.reserve(kFileSize);
  auto add = [&](const void* p, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
  add(&Kind_, 4);
  add(&PCMFormat, 18);
  add(ACMFormat.data(), ACMFormat.size());
  add(BladeConfig.data(), BladeConfig.size());
  add(LameConfig.data(), LameConfig.size());
  add(VorbisConfig.data(), VorbisConfig.size());
  add(SndFileInfo.data(), SndFileInfo.size());
  return b;
}

// Accepts a record of any length. Fields beyond its end keep their present values, and a field cut
// in the middle has only its first bytes replaced: 10 bytes supply the kind and the first 6 bytes
// of PCMFormat.
void TAudioFormat::SetBytes(const std::vector<uint8_t>& b) {
  size_t at = 0;
  auto take = [&](void* p, size_t n) {
    // The test on the position comes first because the subtraction is unsigned and would wrap once
    // the position has passed the end.
    const size_t k = at < b.size() ? std::min(n, b.size() - at) : 0;
    if (k) std::memcpy(p, b.data() + at, k);
    at += n;
  };
  int32_t kind = Kind_;
  take(&kind, 4);
  take(&PCMFormat, 18);
  take(ACMFormat.data(), ACMFormat.size());
  take(BladeConfig.data(), BladeConfig.size());
  take(LameConfig.data(), LameConfig.size());
  take(VorbisConfig.data(), VorbisConfig.size());
  take(SndFileInfo.data(), SndFileInfo.size());
  // Writers copy 18 + extra size bytes of these records: never past them.
  if (PCMFormat.ExtraSize != 0) PCMFormat.ExtraSize = 0;
  // ACMFormat is a plain byte array, so its header is copied out, limited and copied back.
  TWaveFormatEx acm;
  std::memcpy(&acm, ACMFormat.data(), sizeof acm);
  if (acm.ExtraSize > kMaxFormatExtraSize) {
    acm.ExtraSize = kMaxFormatExtraSize;
    std::memcpy(ACMFormat.data(), &acm, sizeof acm);
  }
  // With the old kind left in place, SetKind would return early for an unchanged kind and skip the
  // codec check.
  Kind_ = -1;
  SetKind(kind);
}

// A path that is not a regular file returns false without a message. At most kFileSize bytes are
// read, and anything after them is ignored.
bool TAudioFormat::LoadFromFile(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return false;
  std::ifstream f(fileName, std::ios::binary);
  std::vector<uint8_t> b(kFileSize);
  f.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  // A short file sets the end and fail bits but not the bad bit, so it is accepted; gcount then
  // trims the buffer to what was really read, and SetBytes keeps the remaining fields.
  if (f.bad()) {
    ShowErrorMessage("Error reading Formats");
    return false;
  }
  b.resize(static_cast<size_t>(f.gcount()));
  SetBytes(b);
  return true;
}

bool TAudioFormat::SaveToFile(const std::string& fileName) const {
  const auto b = Bytes();
  std::string error;
  if (!TryWriteFileSafely(fileName, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), &error)) {
    ShowErrorMessage("Error saving formats");
    return false;
  }
  return true;
}

// Picks the export kind closest to the source's own encoding. Kind_ is set directly, so an absent
// codec shows no message; its branch is just passed over. False means that nothing was changed.
bool TAudioFormat::MatchSourceFormat(const TAudioFileInfo& source) {
  const TAudioStream* s = source.Stream.get();
  if (!s) return false;
  const TWaveFormatEx& nf = source.NativeFormat;
  if (dynamic_cast<const TMP3File*>(s) && LameLoaded()) {
    Kind_ = akLame;
    LameConfig.fill(0);
    SetLame(lcType, 256);
    SetLame(lcVersion, 1);
    SetLame(lcSize, 331);
    // The encoder takes only certain rates, so the source rate is moved to the nearest one.
    SetLame(lcSampleRate, SnapMp3SampleRate(static_cast<int32_t>(nf.SamplesPerSec)));
    SetLame(lcMode, nf.Channels == 1 ? 3 : 0);
    // The stream gives bit/s; the encoder wants kbit/s.
    SetLame(lcBitRate, static_cast<int32_t>(s->StreamInfo.BitRate / 1000));
    SetLame(lcMaxBitRate, 320);
    SetLame(lcMpegVersion, 1);
    SetLame(lcVbrQuality, 2);
    return true;
  }
  if (dynamic_cast<const TOGGFile*>(s) && VorbisLoaded()) {
    Kind_ = akVorbis;
    VorbisConfig.fill(0);
    SetRecordInt32(VorbisConfig, 8, 260);
    SetRecordInt32(VorbisConfig, 12, nf.Channels);
    SetRecordInt32(VorbisConfig, 16, static_cast<int32_t>(nf.SamplesPerSec));
    const float q = 0.4f;
    std::memcpy(VorbisConfig.data() + 36, &q, 4);
    return true;
  }
  if (dynamic_cast<const TPCMWaveFile*>(s)) {
    Kind_ = akPcm;
    PCMFormat = nf;
    // Extra header bytes are not kept in the PCM record, so the size must not announce any.
    PCMFormat.ExtraSize = 0;
    return true;
  }
  if (auto* snd = dynamic_cast<const TLibSndFile*>(s)) {
    Kind_ = akSndFile;
    std::memcpy(SndFileInfo.data(), &snd->Info, std::min(sizeof snd->Info, SndFileInfo.size()));
    return true;
  }
  if (dynamic_cast<const TACMWaveFile*>(s) && ACMAvailable()) {
    Kind_ = akAcm;
    // Takes the whole format area, because the codec's extra bytes after the header are part of
    // the format.
    ACMFormat = s->FormatArea;
    return true;
  }
  return false;
}

// Rounds to the nearest listed rate, with a tie going up. Between 44100 and 48000 the doubled rate
// is compared with 92100, so 46050 gives 48000 and 46049 gives 44100. The two early returns keep
// the doubling far from overflow.
int32_t SnapMp3SampleRate(int32_t rate) {
  static const int32_t kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  if (rate < 8000) return 8000;
  if (rate > 47999) return 48000;
  for (size_t i = 0; i + 1 < std::size(kRates); ++i)
    if (rate < kRates[i + 1]) return rate * 2 >= kRates[i] + kRates[i + 1] ? kRates[i + 1] : kRates[i];
  return 48000;
}

namespace {
// Walks the library's list of major formats and compares only the type bits, so 0x10002 finds the
// entry for 0x10000. An entry that cannot be read is skipped. The output is written only on
// success, and its name and extension may still be null, which callers check.
bool FindMajor(int32_t format, TSfFormatInfo& out) {
  int32_t count = 0;
  if (sndfile::sf_command(nullptr, kSfcGetFormatMajorCount, &count, sizeof count) != 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    TSfFormatInfo info{i, nullptr, nullptr};
    if (sndfile::sf_command(nullptr, kSfcGetFormatMajor, &info, sizeof info) != 0) continue;
    if ((info.format & sndfile::SF_FORMAT_TYPEMASK) == (format & sndfile::SF_FORMAT_TYPEMASK)) {
      out = info;
      return true;
    }
  }
  return false;
}
}  // namespace

std::string SndFileMajorExtension(int32_t format) {
  TSfFormatInfo info{};
  if (!SndFileLoaded() || !FindMajor(format, info) || !info.extension) return "Unknown";
  std::string e = info.extension;
  // Drops spaces and control characters. The unsigned cast keeps bytes above 127 from counting as
  // negative and being removed as well.
  e.erase(std::remove_if(e.begin(), e.end(), [](char c) { return static_cast<unsigned char>(c) < 33; }), e.end());
  if (!e.empty() && e[0] != '.') e = "." + e;
  return e;
}

std::string SndFileMajorName(int32_t format) {
  TSfFormatInfo info{};
  if (!SndFileLoaded() || !FindMajor(format, info) || !info.name) return "Unknown";
  // The text is copied into a string here, so the result does not depend on the library staying
  // loaded. A null extension leaves empty brackets.
  return std::string(info.name) + "(" + (info.extension ? info.extension : "") + ")";
}
