#pragma once
// The codec libraries, opened by soname at run time. A missing library only
// switches its formats off. Every call runs inside a bracket that restores the
// caller's floating-point environment afterwards, whatever the library did to it.

#include <cstdint>
#include <string>
#include <vector>

// ---- a shared library ----------------------------------------------------------------
class TSharedLibrary {
 public:
  TSharedLibrary() = default;
  ~TSharedLibrary();
  TSharedLibrary(const TSharedLibrary&) = delete;
  TSharedLibrary& operator=(const TSharedLibrary&) = delete;
  // Tries each name in turn; true when one loaded.
  bool Load(std::initializer_list<const char*> names);
  void Release();
  bool Loaded() const { return Handle_ != nullptr; }
  void* Symbol(const char* name) const;

 private:
  void* Handle_ = nullptr;
};

// Saves the calling thread's floating-point environment and puts it back.
class TFpEnvBracket {
 public:
  TFpEnvBracket();
  ~TFpEnvBracket();
  TFpEnvBracket(const TFpEnvBracket&) = delete;
  TFpEnvBracket& operator=(const TFpEnvBracket&) = delete;

 private:
  alignas(16) unsigned char Env_[64];
};

enum class TCodecLibrary { SndFile, Lame, Vorbis, MpgLib, BladeEnc };
// Loads every library that is present (idempotent).
void InitCodecLibraries();
void ReleaseCodecLibraries();
// Tests: a library switched off is released and stays absent until switched on.
void SetCodecLibraryEnabled(TCodecLibrary library, bool enabled);
bool CodecLibraryLoaded(TCodecLibrary library);
inline bool SndFileLoaded() { return CodecLibraryLoaded(TCodecLibrary::SndFile); }
inline bool VorbisLoaded() { return CodecLibraryLoaded(TCodecLibrary::Vorbis); }
inline bool MpgLibLoaded() { return CodecLibraryLoaded(TCodecLibrary::MpgLib); }
inline bool LameLoaded() { return CodecLibraryLoaded(TCodecLibrary::Lame); }
inline bool BladeEncLoaded() { return false; }

// ---- libsndfile --------------------------------------------------------------------------
namespace sndfile {
struct SF_INFO {
  int64_t frames = 0;
  int32_t samplerate = 0;
  int32_t channels = 0;
  int32_t format = 0;
  int32_t sections = 0;
  int32_t seekable = 0;
};
struct SF_VIRTUAL_IO {
  int64_t (*get_filelen)(void* user);
  int64_t (*seek)(int64_t offset, int whence, void* user);
  int64_t (*read)(void* ptr, int64_t count, void* user);
  int64_t (*write)(const void* ptr, int64_t count, void* user);
  int64_t (*tell)(void* user);
};
using SNDFILE = void;
constexpr int32_t SFM_READ = 0x10;
constexpr int32_t SFM_WRITE = 0x20;
constexpr int32_t SF_FORMAT_WAV = 0x010000;
constexpr int32_t SF_FORMAT_PCM_16 = 0x0002;
constexpr int32_t SF_FORMAT_FLOAT = 0x0006;
constexpr int32_t SF_FORMAT_ULAW = 0x0010;
constexpr int32_t SF_FORMAT_ALAW = 0x0011;
constexpr int32_t SF_FORMAT_IMA_ADPCM = 0x0012;
constexpr int32_t SF_FORMAT_MS_ADPCM = 0x0013;
constexpr int32_t SF_FORMAT_GSM610 = 0x0020;
constexpr int32_t SF_FORMAT_SUBMASK = 0xFFFF;
constexpr int32_t SF_FORMAT_TYPEMASK = 0x0FFF0000;
constexpr int32_t kAbsent = 90112;

SNDFILE* sf_open(const char* path, int32_t mode, SF_INFO* info);
SNDFILE* sf_open_virtual(SF_VIRTUAL_IO* io, int32_t mode, SF_INFO* info, void* user);
int32_t sf_command(SNDFILE* f, int32_t command, void* data, int32_t size);
int64_t sf_read_short(SNDFILE* f, int16_t* buffer, int64_t items);
int64_t sf_read_float(SNDFILE* f, float* buffer, int64_t items);
int64_t sf_write_float(SNDFILE* f, const float* buffer, int64_t items);
int64_t sf_write_short(SNDFILE* f, const int16_t* buffer, int64_t items);
int64_t sf_seek(SNDFILE* f, int64_t frames, int whence);
int32_t sf_close(SNDFILE* f);
std::string sf_strerror(SNDFILE* f);
}  // namespace sndfile

// ---- MP3 decoding (libmpg123's feed interface) -----------------------------------------------
using TMpgLibStream = void*;
// -1 on failure (also when the library is absent).
int32_t MpgLib_OpenStream(TMpgLibStream& stream);
// -1 decoding error, 0 output produced (outLength bytes of 16-bit samples), 1 more input needed.
int32_t MpgLib_DecodeChunk(TMpgLibStream stream, const uint8_t* input, int32_t inputLength, uint8_t* output,
                           int32_t outputCapacity, int32_t& outLength);
// Channels and rate of the decoded stream once known (0 before).
void MpgLib_GetFormat(TMpgLibStream stream, int32_t& rate, int32_t& channels);
void MpgLib_CloseStream(TMpgLibStream stream);

// ---- Ogg Vorbis decoding (libvorbisfile) -----------------------------------------------------------
struct TVorbisDecoder;  // opaque
struct TVorbisInfo {
  int32_t Channels = 0;
  int32_t Rate = 0;
  int32_t BitRate = 0;
  int64_t TotalFrames = 0;
  double TotalSeconds = 0;
  std::string Title, Artist, Album, Genre;
};
constexpr int32_t kVorbisEndOfStream = 8195;
constexpr int32_t kVorbisError = -1;
// 0 on success (the decoder is then made); an error code when absent or unreadable.
int32_t vbDecOpen(TVorbisDecoder*& decoder, TVorbisInfo& info, const char* fileName);
// Reads up to capacity bytes of interleaved 16-bit samples: 0 with bytes > 0,
// kVorbisEndOfStream at the end, kVorbisError on a bad stream or no library.
int32_t vbDecRead(TVorbisDecoder* decoder, uint8_t* buffer, int32_t capacity, int32_t& bytes);
int32_t vbDecSeek(TVorbisDecoder* decoder, double seconds);
double vbDecTell(TVorbisDecoder* decoder);
void vbDecClose(TVorbisDecoder* decoder);
std::string VorbisVersionText();

// ---- Ogg Vorbis encoding (libvorbisenc over libvorbis and libogg) --------------------------------
struct TVorbisEncoder;  // opaque
using TVbStream = TVorbisEncoder*;
constexpr int32_t kVorbisEncAbsent = 1;       // the library is switched off or missing
constexpr int32_t kVorbisEncBadConfig = 2;    // channels, rate or quality the encoder refuses
constexpr int32_t kVorbisEncBadArgument = 3;  // no stream, no buffer, or a partial frame of samples
constexpr int32_t kVorbisEncMoreOutput = 4;   // vbEncClose: the buffer is full, call again
// config: the 260-byte record (channels @12, sample rate @16, float quality @36,
// -0.1..1, outside values clamped); comments: "NAME=value" texts or nullptr.
// samples: the values (all channels) one write is meant to take;
// bufferSize: the output buffer every later call is given, never overfilled.
int32_t vbEncOpen(const uint8_t* config, const std::vector<std::string>* comments, int32_t& samples,
                  int32_t& bufferSize, TVbStream& stream);
// Interleaved 16-bit values, whole frames. Output that does not fit waits for the next call.
int32_t vbEncWrite(TVbStream stream, int32_t sampleCount, const int16_t* samples, uint8_t* output, int32_t& written);
// Ends the stream: 0 when the last bytes are out and the stream is freed,
// kVorbisEncMoreOutput while more is to come. A null output abandons the stream.
int32_t vbEncClose(TVbStream stream, uint8_t* output, int32_t& written);

// ---- MP3 encoding (libmp3lame behind the encoder-stream interface) ----------------------------
using TBeStream = void*;
constexpr int32_t kBeErrLameAbsent = 4;
constexpr int32_t kBeErrBladeAbsent = 400000004;
// config: the 331-byte LAME record (sample rate @12, resample @16, mode @20,
// bit rate @24, max bit rate @28, VBR on @68, VBR quality @72, quality @92).
// samples: values (both channels) one chunk takes; bufferSize: output bytes it may need.
int32_t beInitStream(const uint8_t* config, int32_t& samples, int32_t& bufferSize, TBeStream& stream);
int32_t beEncodeChunk(TBeStream stream, int32_t sampleCount, const int16_t* samples, uint8_t* output, int32_t& written);
int32_t beDeinitStream(TBeStream stream, uint8_t* output, int32_t& written);
int32_t beCloseStream(TBeStream stream);
