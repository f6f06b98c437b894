/*
 * Binds the audio codec libraries at run time, so the program starts without them and a call into
 * an absent one returns an error value instead. The first use loads them into one shared
 * TLibraries record of handles and function pointers. The wrappers below test that a library is
 * there, save the floating-point environment, and pass the call on. Streams follow one order:
 * open, then read or write, then close, which frees the stream. The two encoders must also be
 * drained at the end, or their last output is lost.
 */
#include "audio/CodecLibraries.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

// The bracket below writes an fenv_t into Env_ through a cast, so a platform with a larger record
// must stop the build here.
static_assert(sizeof(fenv_t) <= 64);

TSharedLibrary::~TSharedLibrary() { Release(); }

// Tries the names in order and keeps the first that opens, so the versioned name goes before the
// plain one. An object that already holds a handle returns at once and takes no second reference.
// RTLD_NOW makes unresolved symbols fail here instead of in the middle of decoding, and RTLD_LOCAL
// keeps the library's names away from other libraries.
bool TSharedLibrary::Load(std::initializer_list<const char*> names) {
  if (Handle_) return true;
  for (const char* n : names) {
    Handle_ = ::dlopen(n, RTLD_NOW | RTLD_LOCAL);
    if (Handle_) return true;
  }
  return false;
}

// Clearing the handle makes a second call harmless. Function pointers taken from the library are
// not cleared, so callers must test the library before using them.
void TSharedLibrary::Release() {
  if (Handle_) ::dlclose(Handle_);
  Handle_ = nullptr;
}

void* TSharedLibrary::Symbol(const char* name) const { return Handle_ ? ::dlsym(Handle_, name) : nullptr; }

// Saves the caller's floating-point environment and restores it at scope exit, so rounding or
// exception settings changed by a codec do not reach the caller. It must be declared before the
// library call; the return value is worked out before the destructor runs.
TFpEnvBracket::TFpEnvBracket() { std::fegetenv(reinterpret_cast<fenv_t*>(Env_)); }
TFpEnvBracket::~TFpEnvBracket() { std::fesetenv(reinterpret_cast<const fenv_t*>(Env_)); }

namespace {

// Returns null when the library or the entry is missing. The cast cannot be checked: F has to
// match the real C signature, or the call goes wrong at run time.
template <class F>
F Sym(const TSharedLibrary& lib, const char* name) {
  return reinterpret_cast<F>(lib.Symbol(name));
}

struct TSndFileApi {
  TSharedLibrary Lib;
  void* (*open)(const char*, int, sndfile::SF_INFO*) = nullptr;
  void* (*open_virtual)(sndfile::SF_VIRTUAL_IO*, int, sndfile::SF_INFO*, void*) = nullptr;
  int (*command)(void*, int, void*, int) = nullptr;
  int64_t (*read_short)(void*, int16_t*, int64_t) = nullptr;
  int64_t (*read_float)(void*, float*, int64_t) = nullptr;
  int64_t (*write_float)(void*, const float*, int64_t) = nullptr;
  int64_t (*write_short)(void*, const int16_t*, int64_t) = nullptr;
  int64_t (*seek)(void*, int64_t, int) = nullptr;
  int (*close)(void*) = nullptr;
  const char* (*strerror)(void*) = nullptr;
  // Resolves the entries by name and takes all or nothing: one missing entry releases the library,
  // so the wrappers need to test the library and not the single pointers.
  bool Load() {
    if (!Lib.Load({"libsndfile.so.1", "libsndfile.so"})) return false;
    open = Sym<decltype(open)>(Lib, "sf_open");
    open_virtual = Sym<decltype(open_virtual)>(Lib, "sf_open_virtual");
    command = Sym<decltype(command)>(Lib, "sf_command");
    read_short = Sym<decltype(read_short)>(Lib, "sf_read_short");
    read_float = Sym<decltype(read_float)>(Lib, "sf_read_float");
    write_float = Sym<decltype(write_float)>(Lib, "sf_write_float");
    write_short = Sym<decltype(write_short)>(Lib, "sf_write_short");
    seek = Sym<decltype(seek)>(Lib, "sf_seek");
    close = Sym<decltype(close)>(Lib, "sf_close");
    strerror = Sym<decltype(strerror)>(Lib, "sf_strerror");
    // A library without an entry we call counts as absent.
    if (!open || !open_virtual || !command || !read_short || !read_float || !write_float || !write_short || !seek ||
        !close || !strerror)
      Lib.Release();
    return Lib.Loaded();
  }
};

struct TMpg123Api {
  TSharedLibrary Lib;
  int (*init)() = nullptr;
  void* (*create)(const char*, int*) = nullptr;
  int (*open_feed)(void*) = nullptr;
  int (*decode)(void*, const unsigned char*, size_t, unsigned char*, size_t, size_t*) = nullptr;
  int (*getformat)(void*, long*, int*, int*) = nullptr;
  int (*format_none)(void*) = nullptr;
  int (*format)(void*, long, int, int) = nullptr;
  void (*destroy)(void*) = nullptr;
  bool Load() {
    if (!Lib.Load({"libmpg123.so.0", "libmpg123.so"})) return false;
    init = Sym<decltype(init)>(Lib, "mpg123_init");
    create = Sym<decltype(create)>(Lib, "mpg123_new");
    open_feed = Sym<decltype(open_feed)>(Lib, "mpg123_open_feed");
    decode = Sym<decltype(decode)>(Lib, "mpg123_decode");
    getformat = Sym<decltype(getformat)>(Lib, "mpg123_getformat");
    format_none = Sym<decltype(format_none)>(Lib, "mpg123_format_none");
    format = Sym<decltype(format)>(Lib, "mpg123_format");
    destroy = Sym<decltype(destroy)>(Lib, "mpg123_delete");
    // init() stands last in the chain, so it runs once the pointers before it are known to be set.
    // A non-zero result counts as an absent library.
    if (!init || !create || !open_feed || !decode || !getformat || !format_none || !format || !destroy ||
        init() != 0)
      Lib.Release();
    return Lib.Loaded();
  }
};

struct TVorbisApi {
  // Speaks for the whole Vorbis feature: Load releases it when a decoder or encoder entry is
  // missing, so testing this one handle covers the other three libraries too.
  TSharedLibrary Lib;
  int (*fopen)(const char*, void*) = nullptr;
  int (*clear)(void*) = nullptr;
  long (*read)(void*, char*, int, int, int, int, int*) = nullptr;
  void* (*info)(void*, int) = nullptr;
  void* (*comment)(void*, int) = nullptr;
  int64_t (*pcm_total)(void*, int) = nullptr;
  double (*time_total)(void*, int) = nullptr;
  double (*time_tell)(void*) = nullptr;
  int (*time_seek)(void*, double) = nullptr;
  long (*bitrate)(void*, int) = nullptr;
  // Not part of the completeness test in Load, so it may be null while Vorbis counts as loaded;
  // VorbisVersionText checks it.
  const char* (*version)() = nullptr;
  TSharedLibrary Core;
  // The encoder: libvorbisenc's set-up, libvorbis's analysis, libogg's pages.
  TSharedLibrary Enc;
  TSharedLibrary Ogg;
  // The headers supply just the types here. An operand of decltype is not evaluated, so naming the
  // functions adds no link-time need for the libraries.
  decltype(&::vorbis_info_init) info_init = nullptr;
  decltype(&::vorbis_info_clear) info_clear = nullptr;
  decltype(&::vorbis_encode_init_vbr) encode_init_vbr = nullptr;
  decltype(&::vorbis_comment_init) comment_init = nullptr;
  decltype(&::vorbis_comment_add) comment_add = nullptr;
  decltype(&::vorbis_comment_clear) comment_clear = nullptr;
  decltype(&::vorbis_analysis_init) analysis_init = nullptr;
  decltype(&::vorbis_block_init) block_init = nullptr;
  decltype(&::vorbis_analysis_headerout) headerout = nullptr;
  decltype(&::vorbis_analysis_buffer) analysis_buffer = nullptr;
  decltype(&::vorbis_analysis_wrote) analysis_wrote = nullptr;
  decltype(&::vorbis_analysis_blockout) blockout = nullptr;
  decltype(&::vorbis_analysis) analysis = nullptr;
  decltype(&::vorbis_bitrate_addblock) bitrate_addblock = nullptr;
  decltype(&::vorbis_bitrate_flushpacket) bitrate_flushpacket = nullptr;
  decltype(&::vorbis_block_clear) block_clear = nullptr;
  decltype(&::vorbis_dsp_clear) dsp_clear = nullptr;
  decltype(&::ogg_stream_init) stream_init = nullptr;
  decltype(&::ogg_stream_packetin) packetin = nullptr;
  decltype(&::ogg_stream_pageout) pageout = nullptr;
  decltype(&::ogg_stream_flush) flush = nullptr;
  decltype(&::ogg_stream_clear) stream_clear = nullptr;
  bool EncoderComplete() const {
    return info_init && info_clear && encode_init_vbr && comment_init && comment_add && comment_clear &&
           analysis_init && block_init && headerout && analysis_buffer && analysis_wrote && blockout && analysis &&
           bitrate_addblock && bitrate_flushpacket && block_clear && dsp_clear && stream_init && packetin &&
           pageout && flush && stream_clear;
  }
  bool Load() {
    if (!Lib.Load({"libvorbisfile.so.3", "libvorbisfile.so"})) return false;
    // The results of these three loads can be ignored: a missing library gives null symbols, which
    // EncoderComplete catches. Without libvorbisenc, for example, encode_init_vbr stays null and
    // Ogg reading is switched off as well.
    Core.Load({"libvorbis.so.0", "libvorbis.so"});
    Enc.Load({"libvorbisenc.so.2", "libvorbisenc.so"});
    Ogg.Load({"libogg.so.0", "libogg.so"});
    info_init = Sym<decltype(info_init)>(Core, "vorbis_info_init");
    info_clear = Sym<decltype(info_clear)>(Core, "vorbis_info_clear");
    encode_init_vbr = Sym<decltype(encode_init_vbr)>(Enc, "vorbis_encode_init_vbr");
    comment_init = Sym<decltype(comment_init)>(Core, "vorbis_comment_init");
    comment_add = Sym<decltype(comment_add)>(Core, "vorbis_comment_add");
    comment_clear = Sym<decltype(comment_clear)>(Core, "vorbis_comment_clear");
    analysis_init = Sym<decltype(analysis_init)>(Core, "vorbis_analysis_init");
    block_init = Sym<decltype(block_init)>(Core, "vorbis_block_init");
    headerout = Sym<decltype(headerout)>(Core, "vorbis_analysis_headerout");
    analysis_buffer = Sym<decltype(analysis_buffer)>(Core, "vorbis_analysis_buffer");
    analysis_wrote = Sym<decltype(analysis_wrote)>(Core, "vorbis_analysis_wrote");
    blockout = Sym<decltype(blockout)>(Core, "vorbis_analysis_blockout");
    analysis = Sym<decltype(analysis)>(Core, "vorbis_analysis");
    bitrate_addblock = Sym<decltype(bitrate_addblock)>(Core, "vorbis_bitrate_addblock");
    bitrate_flushpacket = Sym<decltype(bitrate_flushpacket)>(Core, "vorbis_bitrate_flushpacket");
    block_clear = Sym<decltype(block_clear)>(Core, "vorbis_block_clear");
    dsp_clear = Sym<decltype(dsp_clear)>(Core, "vorbis_dsp_clear");
    stream_init = Sym<decltype(stream_init)>(Ogg, "ogg_stream_init");
    packetin = Sym<decltype(packetin)>(Ogg, "ogg_stream_packetin");
    pageout = Sym<decltype(pageout)>(Ogg, "ogg_stream_pageout");
    flush = Sym<decltype(flush)>(Ogg, "ogg_stream_flush");
    stream_clear = Sym<decltype(stream_clear)>(Ogg, "ogg_stream_clear");
    fopen = Sym<decltype(fopen)>(Lib, "ov_fopen");
    clear = Sym<decltype(clear)>(Lib, "ov_clear");
    read = Sym<decltype(read)>(Lib, "ov_read");
    info = Sym<decltype(info)>(Lib, "ov_info");
    comment = Sym<decltype(comment)>(Lib, "ov_comment");
    pcm_total = Sym<decltype(pcm_total)>(Lib, "ov_pcm_total");
    time_total = Sym<decltype(time_total)>(Lib, "ov_time_total");
    time_tell = Sym<decltype(time_tell)>(Lib, "ov_time_tell");
    time_seek = Sym<decltype(time_seek)>(Lib, "ov_time_seek");
    bitrate = Sym<decltype(bitrate)>(Lib, "ov_bitrate");
    version = Sym<decltype(version)>(Core, "vorbis_version_string");
    // Reading and writing Ogg Vorbis come as one feature: both or neither.
    if (!fopen || !clear || !read || !info || !comment || !pcm_total || !time_total || !time_tell || !time_seek ||
        !bitrate || !EncoderComplete())
      Lib.Release();
    return Lib.Loaded();
  }
};

// Holds the library alone. Its entries are looked up by name at the moment of use, so a missing
// one shows up as a failed encoder call and not as a failed load.
struct TLameApi {
  TSharedLibrary Lib;
  bool Load() { return Lib.Load({"libmp3lame.so.0", "libmp3lame.so"}); }
};

struct TLibraries {
  std::mutex Lock;
  TSndFileApi SndFile;
  TMpg123Api Mpg;
  TVorbisApi Vorbis;
  TLameApi Lame;
  // Indexed by the numeric value of TCodecLibrary, so a new enumerator needs room here as well as
  // a case in the switches below.
  std::array<bool, 5> Disabled{};
  bool Initialised = false;
};

// The local static is built once even when several threads arrive together.
TLibraries& Libs() {
  static TLibraries* libs = new TLibraries;  // lives to the end: streams may close late
  return *libs;
}

// Takes no lock itself; both callers hold Lock. The outcome is not returned but read later from
// the library's handle. Loading runs the library's own start-up code, hence the bracket.
void LoadOne(TLibraries& l, TCodecLibrary which) {
  if (l.Disabled[static_cast<size_t>(which)]) return;
  TFpEnvBracket fp;
  switch (which) {
    case TCodecLibrary::SndFile: l.SndFile.Load(); break;
    case TCodecLibrary::MpgLib: l.Mpg.Load(); break;
    case TCodecLibrary::Vorbis: l.Vorbis.Load(); break;
    case TCodecLibrary::Lame: l.Lame.Load(); break;
    case TCodecLibrary::BladeEnc: break;
  }
}

// Loads the libraries on first use, so callers need no set-up call. Call it before taking Lock:
// InitCodecLibraries locks the same mutex, which a thread cannot lock twice.
TLibraries& Ready() {
  TLibraries& l = Libs();
  if (!l.Initialised) InitCodecLibraries();
  return l;
}

// Vorbisfile's decoder record is opaque here; this is comfortably larger.
constexpr size_t kOggVorbisFileBytes = 4096;

}  // namespace

void InitCodecLibraries() {
  TLibraries& l = Libs();
  std::lock_guard<std::mutex> g(l.Lock);
  // Tested under the lock, so a thread that waited for another one's loading returns here. A
  // library not found now is tried again only through SetCodecLibraryEnabled.
  if (l.Initialised) return;
  l.Initialised = true;
  for (auto which : {TCodecLibrary::Vorbis, TCodecLibrary::Lame, TCodecLibrary::MpgLib, TCodecLibrary::SndFile})
    LoadOne(l, which);
}

void ReleaseCodecLibraries() {
  // Libraries stay mapped: dlclose under a live handle would be fatal, and the
  // process end releases them.
}

// Switching off sets a flag and leaves the library mapped, so streams already open can still be
// closed. Switching on tries the load again, which does nothing if the library is already there.
void SetCodecLibraryEnabled(TCodecLibrary which, bool enabled) {
  TLibraries& l = Ready();
  std::lock_guard<std::mutex> g(l.Lock);
  l.Disabled[static_cast<size_t>(which)] = !enabled;
  if (enabled) LoadOne(l, which);
}

bool CodecLibraryLoaded(TCodecLibrary which) {
  TLibraries& l = Ready();
  // The switch comes before the handle: a disabled library reports false although it may still be
  // mapped.
  if (l.Disabled[static_cast<size_t>(which)]) return false;
  switch (which) {
    case TCodecLibrary::SndFile: return l.SndFile.Lib.Loaded();
    case TCodecLibrary::MpgLib: return l.Mpg.Lib.Loaded();
    case TCodecLibrary::Vorbis: return l.Vorbis.Lib.Loaded();
    case TCodecLibrary::Lame: return l.Lame.Lib.Loaded();
    case TCodecLibrary::BladeEnc: return false;
  }
  return false;
}

// ---- libsndfile ----------------------------------------------------------------------------------

namespace sndfile {

// A null result means either that the library is absent or that it refused the file; sf_strerror
// tells which.
SNDFILE* sf_open(const char* path, int32_t mode, SF_INFO* info) {
  if (!SndFileLoaded()) return nullptr;
  TFpEnvBracket fp;
  return Libs().SndFile.open(path, mode, info);
}
// The library hands user back to the callbacks in io on later reads and seeks too, so what it
// points to must live until sf_close.
SNDFILE* sf_open_virtual(SF_VIRTUAL_IO* io, int32_t mode, SF_INFO* info, void* user) {
  if (!SndFileLoaded()) return nullptr;
  TFpEnvBracket fp;
  return Libs().SndFile.open_virtual(io, mode, info, user);
}
// A null handle is let through, unlike in the read and write calls, because libsndfile has
// commands that need no open file.
int32_t sf_command(SNDFILE* f, int32_t command, void* data, int32_t size) {
  if (!SndFileLoaded()) return kAbsent;
  TFpEnvBracket fp;
  return Libs().SndFile.command(f, command, data, size);
}
// Items are single samples over all channels, not frames: 100 stereo frames are 200 items. The
// same holds for the other read and write calls here.
int64_t sf_read_short(SNDFILE* f, int16_t* buffer, int64_t items) {
  if (!SndFileLoaded() || !f) return kAbsent;
  TFpEnvBracket fp;
  return Libs().SndFile.read_short(f, buffer, items);
}
int64_t sf_read_float(SNDFILE* f, float* buffer, int64_t items) {
  if (!SndFileLoaded() || !f) return kAbsent;
  TFpEnvBracket fp;
  return Libs().SndFile.read_float(f, buffer, items);
}
int64_t sf_write_float(SNDFILE* f, const float* buffer, int64_t items) {
  if (!SndFileLoaded() || !f) return kAbsent;
  TFpEnvBracket fp;
  return Libs().SndFile.write_float(f, buffer, items);
}
int64_t sf_write_short(SNDFILE* f, const int16_t* buffer, int64_t items) {
  if (!SndFileLoaded() || !f) return kAbsent;
  TFpEnvBracket fp;
  return Libs().SndFile.write_short(f, buffer, items);
}
// Counts frames, not items, and reports an absent library as -1, the value libsndfile itself uses
// for a failed seek.
int64_t sf_seek(SNDFILE* f, int64_t frames, int whence) {
  if (!SndFileLoaded() || !f) return -1;
  TFpEnvBracket fp;
  return Libs().SndFile.seek(f, frames, whence);
}
int32_t sf_close(SNDFILE* f) {
  // A handle is closed even after the library was switched off for new work.
  if (!Libs().SndFile.Lib.Loaded() || !f) return kAbsent;
  TFpEnvBracket fp;
  return Libs().SndFile.close(f);
}
// A null handle is allowed: libsndfile then describes the last failed open, which left no handle
// to ask. The text is copied into the string.
std::string sf_strerror(SNDFILE* f) {
  if (!SndFileLoaded()) return "libsndfile is not present";
  TFpEnvBracket fp;
  const char* s = Libs().SndFile.strerror(f);
  return s ? s : "";
}

}  // namespace sndfile

// ---- mpg123 ----------------------------------------------------------------------------------------

namespace {
// Repeated here because mpg123's header is not included; they must equal the library's own values.
constexpr int kMpgOk = 0, kMpgNeedMore = -10, kMpgNewFormat = -11, kMpgDone = -12;
constexpr int kMpgEncSigned16 = 0xD0;
}  // namespace

// Makes a decoder that is fed bytes through MpgLib_DecodeChunk instead of reading a file. The
// stream stays null on failure, and a handle that could not be opened is destroyed here.
int32_t MpgLib_OpenStream(TMpgLibStream& stream) {
  stream = nullptr;
  if (!MpgLibLoaded()) return -1;
  TFpEnvBracket fp;
  auto& a = Libs().Mpg;
  int err = 0;
  void* h = a.create(nullptr, &err);
  if (!h) return -1;
  // Clears the accepted output formats, then the loop allows nine rates, mono or stereo (1 | 2),
  // in signed 16-bit alone. Callers can therefore take the output as 16-bit samples without asking
  // for the encoding.
  a.format_none(h);
  for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
    a.format(h, rate, 1 | 2, kMpgEncSigned16);
  if (a.open_feed(h) != kMpgOk) {
    a.destroy(h);
    return -1;
  }
  stream = h;
  return 0;
}

// Feeds input and collects decoded bytes. Returns 0 to go on, 1 when nothing came out and more
// input is needed, and -1 on error. With no input it hands out what the decoder still holds.
// outLength counts bytes, not samples, and may be 0 even when the result is 0.
int32_t MpgLib_DecodeChunk(TMpgLibStream stream, const uint8_t* input, int32_t inputLength, uint8_t* output,
                           int32_t outputCapacity, int32_t& outLength) {
  outLength = 0;
  if (!stream || !Libs().Mpg.Lib.Loaded()) return -1;
  TFpEnvBracket fp;
  size_t done = 0;
  int r = Libs().Mpg.decode(stream, input, inputLength > 0 ? static_cast<size_t>(inputLength) : 0, output,
                            outputCapacity > 0 ? static_cast<size_t>(outputCapacity) : 0, &done);
  // A format change only announces the stream; its samples come with the next call.
  if (r == kMpgNewFormat) r = Libs().Mpg.decode(stream, nullptr, 0, output, static_cast<size_t>(outputCapacity), &done);
  outLength = static_cast<int32_t>(done);
  if (r == kMpgOk || r == kMpgNewFormat) return 0;
  // Running out of input is no failure: if this call still produced 4608 bytes the result is 0,
  // and the next call without output gives 1. The end of the stream is reported the same way.
  if (r == kMpgNeedMore || r == kMpgDone) return done > 0 ? 0 : 1;
  return -1;
}

// Both values stay 0 when the library cannot tell the format, so a caller must test them before
// dividing by either.
void MpgLib_GetFormat(TMpgLibStream stream, int32_t& rate, int32_t& channels) {
  rate = channels = 0;
  if (!stream || !Libs().Mpg.Lib.Loaded()) return;
  TFpEnvBracket fp;
  long r = 0;
  int c = 0, e = 0;
  if (Libs().Mpg.getformat(stream, &r, &c, &e) == kMpgOk) {
    rate = static_cast<int32_t>(r);
    channels = c;
  }
}

void MpgLib_CloseStream(TMpgLibStream stream) {
  if (!stream || !Libs().Mpg.Lib.Loaded()) return;
  TFpEnvBracket fp;
  Libs().Mpg.destroy(stream);
}

// ---- vorbisfile --------------------------------------------------------------------------------------

struct TVorbisDecoder {
  // Raw storage that vorbisfile uses as its own record, aligned for any member type. The library
  // keeps pointers into it while the file is open, so a decoder must not be copied or moved.
  alignas(16) unsigned char File[kOggVorbisFileBytes];
};

namespace {
// Read through a cast from the pointer ov_info returns, so the order and types of the members must
// stay those of vorbis_info.
struct TVorbisInfoRec {
  int version;
  int channels;
  long rate;
  long bitrate_upper, bitrate_nominal, bitrate_lower, bitrate_window;
  void* codec_setup;
};
// Laid over the library's vorbis_comment in the same way; the member order matters here too.
struct TVorbisCommentRec {
  char** user_comments;
  int* comment_lengths;
  int comments;
  char* vendor;
};
// Returns the value of the first comment whose name matches, ignoring case, or an empty string.
// For key TITLE and the comment "title=Abc", k is 5 and the length 9, so the value starts at index
// 6 and has 9 - 5 - 1 = 3 characters.
std::string CommentField(const TVorbisCommentRec* c, const char* key) {
  if (!c) return {};
  const size_t k = std::strlen(key);
  for (int i = 0; i < c->comments; ++i) {
    const char* s = c->user_comments[i];
    const int len = c->comment_lengths[i];
    // A comment no longer than the key has no room for the equals sign, so s[k] below stays inside
    // the text.
    if (!s || len <= static_cast<int>(k)) continue;
    if (::strncasecmp(s, key, k) == 0 && s[k] == '=') return std::string(s + k + 1, static_cast<size_t>(len) - k - 1);
  }
  return {};
}
}  // namespace

int32_t vbDecOpen(TVorbisDecoder*& decoder, TVorbisInfo& info, const char* fileName) {
  decoder = nullptr;
  info = {};
  if (!VorbisLoaded()) return kVorbisError;
  TFpEnvBracket fp;
  auto& a = Libs().Vorbis;
  auto* d = new TVorbisDecoder;
  // After a failed open vorbisfile has already cleared its record, so just the memory is freed.
  // Later failures must call clear first, which also closes the file.
  if (a.fopen(fileName, d->File) != 0) {
    delete d;
    return kVorbisError;
  }
  // For the info and the comments -1 means the current logical stream; for the bit rate and the
  // totals below it means the whole file.
  const auto* vi = static_cast<const TVorbisInfoRec*>(a.info(d->File, -1));
  if (!vi || vi->channels <= 0 || vi->rate <= 0) {
    a.clear(d->File);
    delete d;
    return kVorbisError;
  }
  info.Channels = vi->channels;
  info.Rate = static_cast<int32_t>(vi->rate);
  info.BitRate = static_cast<int32_t>(a.bitrate(d->File, -1));
  info.TotalFrames = a.pcm_total(d->File, -1);
  info.TotalSeconds = a.time_total(d->File, -1);
  const auto* vc = static_cast<const TVorbisCommentRec*>(a.comment(d->File, -1));
  info.Title = CommentField(vc, "TITLE");
  info.Artist = CommentField(vc, "ARTIST");
  info.Album = CommentField(vc, "ALBUM");
  info.Genre = CommentField(vc, "GENRE");
  decoder = d;
  return 0;
}

// Delivers one piece of decoded audio. Vorbisfile returns what it has ready, often far less than
// capacity, so a short read does not mean the end; kVorbisEndOfStream does.
int32_t vbDecRead(TVorbisDecoder* d, uint8_t* buffer, int32_t capacity, int32_t& bytes) {
  bytes = 0;
  if (!d || !Libs().Vorbis.Lib.Loaded()) return kVorbisError;
  TFpEnvBracket fp;
  int section = 0;
  // The limit keeps a badly damaged file from holding the loop: after 64 holes in a row the read
  // fails.
  for (int tries = 0; tries < 64; ++tries) {
    // The arguments 0, 2, 1 ask for little-endian, two-byte, signed samples. Capacity is in bytes.
    long n = Libs().Vorbis.read(d->File, reinterpret_cast<char*>(buffer), capacity, 0, 2, 1, &section);
    if (n > 0) {
      bytes = static_cast<int32_t>(n);
      return 0;
    }
    if (n == 0) return kVorbisEndOfStream;
    if (n != -3) return kVorbisError;  // a hole in the data: read on
  }
  return kVorbisError;
}

int32_t vbDecSeek(TVorbisDecoder* d, double seconds) {
  if (!d || !Libs().Vorbis.Lib.Loaded()) return kVorbisError;
  TFpEnvBracket fp;
  return Libs().Vorbis.time_seek(d->File, seconds);
}

double vbDecTell(TVorbisDecoder* d) {
  if (!d || !Libs().Vorbis.Lib.Loaded()) return 0;
  TFpEnvBracket fp;
  return Libs().Vorbis.time_tell(d->File);
}

// The library must clear its record before the memory goes, since the record owns the open file
// and the decoder's buffers.
void vbDecClose(TVorbisDecoder* d) {
  if (!d) return;
  if (Libs().Vorbis.Lib.Loaded()) {
    TFpEnvBracket fp;
    Libs().Vorbis.clear(d->File);
  }
  delete d;
}

std::string VorbisVersionText() {
  if (!VorbisLoaded() || !Libs().Vorbis.version) return {};
  TFpEnvBracket fp;
  const char* v = Libs().Vorbis.version();
  return v ? v : "";
}

// ---- Ogg Vorbis encoder ------------------------------------------------------------------------------

struct TVorbisEncoder {
  // The library links these records by address: the block refers to Dsp and Dsp to Info. The
  // encoder therefore stays where it was allocated until FreeEncoder.
  ogg_stream_state Stream{};
  vorbis_info Info{};
  vorbis_comment Comment{};
  vorbis_dsp_state Dsp{};
  vorbis_block Block{};
  int32_t Channels = 0;
  int32_t BufferSize = 0;
  bool Ended = false;  // the end of the stream was given to the analysis
  // Pages made but not yet handed out.
  std::vector<uint8_t> Pending;
  // Index of the first byte not handed out. It goes back to 0 together with the clearing of
  // Pending.
  size_t PendingAt = 0;
};

namespace {

// The amount suggested to the caller, not a limit: vbEncWrite takes any number of whole frames.
constexpr int32_t kVorbisFramesPerWrite = 1024;
// The three header pages come with the first output; a page is at most 65,307 bytes.
constexpr int32_t kVorbisOutputBytes = 65536;

// Copies the page, because its pointers lead into the stream's own buffers, which later calls on
// the stream may reuse.
void AppendPage(TVorbisEncoder& e, const ogg_page& page) {
  e.Pending.insert(e.Pending.end(), page.header, page.header + page.header_len);
  e.Pending.insert(e.Pending.end(), page.body, page.body + page.body_len);
}

// Analyses every finished block and queues the pages they fill.
void DrainAnalysis(TVorbisApi& a, TVorbisEncoder& e) {
  ogg_packet packet;
  ogg_page page;
  while (a.blockout(&e.Dsp, &e.Block) == 1) {
    // No packet is taken here, since packets come out of the bitrate manager in the next two
    // steps.
    a.analysis(&e.Block, nullptr);
    a.bitrate_addblock(&e.Block);
    while (a.bitrate_flushpacket(&e.Dsp, &packet) == 1) {
      a.packetin(&e.Stream, &packet);
      while (a.pageout(&e.Stream, &page) != 0) AppendPage(e, page);
    }
  }
  // pageout gives out pages when enough data has gathered, so the last packets would stay in the
  // stream. Flushing forces them out, and before the end it would merely cut the file into small
  // pages.
  if (e.Ended)
    while (a.flush(&e.Stream, &page) != 0) AppendPage(e, page);
}

// Hands out at most BufferSize bytes and keeps the rest for the next call. With 150000 bytes
// waiting, three calls give 65536, 65536 and 18928, and the last one empties the queue.
int32_t TakePending(TVorbisEncoder& e, uint8_t* output) {
  const size_t n = std::min(e.Pending.size() - e.PendingAt, static_cast<size_t>(e.BufferSize));
  if (n) std::memcpy(output, e.Pending.data() + e.PendingAt, n);
  e.PendingAt += n;
  if (e.PendingAt == e.Pending.size()) {
    e.Pending.clear();
    e.PendingAt = 0;
  }
  return static_cast<int32_t>(n);
}

// Clears in the reverse order of creation, so that the block goes before Dsp and Dsp before Info.
// It suits a fully built encoder; vbEncOpen cleans up by itself when the set-up fails early.
void FreeEncoder(TVorbisApi& a, TVorbisEncoder* e) {
  a.stream_clear(&e->Stream);
  a.block_clear(&e->Block);
  a.dsp_clear(&e->Dsp);
  a.comment_clear(&e->Comment);
  a.info_clear(&e->Info);
  delete e;
}

// The clock varies the number between runs and the counter between encoders opened in the same
// tick: multiplying by an odd constant gives different counts different results in 32 bits.
int32_t NewSerialNumber() {
  static std::atomic<uint32_t> counter{0};
  const auto t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return static_cast<int32_t>(static_cast<uint32_t>(t ^ (t >> 32)) + 0x9E3779B9u * ++counter);
}

}  // namespace

int32_t vbEncOpen(const uint8_t* config, const std::vector<std::string>* comments, int32_t& samples,
                  int32_t& bufferSize, TVbStream& stream) {
  stream = nullptr;
  samples = bufferSize = 0;
  if (!VorbisLoaded()) return kVorbisEncAbsent;
  if (!config) return kVorbisEncBadArgument;
  int32_t channels, rate;
  float quality;
  // The settings are copied from fixed byte offsets because config need not be aligned. The last
  // one ends at byte 40, so the caller must supply at least that many.
  std::memcpy(&channels, config + 12, 4);
  std::memcpy(&rate, config + 16, 4);
  std::memcpy(&quality, config + 36, 4);
  // The finite test must come before the clamp, which would let a NaN through. The channel limit
  // fits Vorbis, whose header keeps the count in one byte.
  if (channels < 1 || channels > 255 || rate < 1 || rate > 1000000 || !std::isfinite(quality))
    return kVorbisEncBadConfig;
  quality = std::clamp(quality, -0.1f, 1.0f);
  TFpEnvBracket fp;
  auto& a = Libs().Vorbis;
  auto* e = new TVorbisEncoder;
  a.info_init(&e->Info);
  a.comment_init(&e->Comment);
  if (a.encode_init_vbr(&e->Info, channels, rate, quality) != 0) {
    // Nothing below the info was made: clear only what was.
    a.comment_clear(&e->Comment);
    a.info_clear(&e->Info);
    delete e;
    return kVorbisEncBadConfig;
  }
  // An entry must have the NAME=value form. One with an embedded zero character is skipped, as the
  // C string passed on would end there.
  if (comments)
    for (const std::string& c : *comments)
      if (c.find('=') != std::string::npos && c.find('\0') == std::string::npos)
        a.comment_add(&e->Comment, c.c_str());
  a.analysis_init(&e->Dsp, &e->Info);
  a.block_init(&e->Dsp, &e->Block);
  a.stream_init(&e->Stream, NewSerialNumber());
  ogg_packet header, comment, codebooks;
  // The decoder needs these three packets first and in this order. They are flushed into Pending,
  // so the first write or close hands them to the caller.
  a.headerout(&e->Dsp, &e->Comment, &header, &comment, &codebooks);
  a.packetin(&e->Stream, &header);
  a.packetin(&e->Stream, &comment);
  a.packetin(&e->Stream, &codebooks);
  // The audio starts on a page of its own.
  ogg_page page;
  while (a.flush(&e->Stream, &page) != 0) AppendPage(*e, page);
  e->Channels = channels;
  e->BufferSize = kVorbisOutputBytes;
  // Counts samples over all channels: 2048 for stereo.
  samples = kVorbisFramesPerWrite * channels;
  bufferSize = e->BufferSize;
  stream = e;
  return 0;
}

// Encodes interleaved samples and returns up to BufferSize bytes, however few samples came in, so
// output must have that room. sampleCount covers all channels and must make whole frames: 7
// samples are refused for stereo. A count of 0 just collects waiting output, and written may be 0
// while the encoder gathers data.
int32_t vbEncWrite(TVbStream e, int32_t sampleCount, const int16_t* samples, uint8_t* output, int32_t& written) {
  written = 0;
  if (!e || !output || e->Ended || sampleCount < 0 || (sampleCount > 0 && !samples) ||
      sampleCount % e->Channels != 0)
    return kVorbisEncBadArgument;
  if (!Libs().Vorbis.Lib.Loaded()) return kVorbisEncAbsent;
  TFpEnvBracket fp;
  auto& a = Libs().Vorbis;
  const int32_t frames = sampleCount / e->Channels;
  // No frames must not reach the analysis: a write of 0 frames ends the stream there.
  if (frames > 0) {
    float** planes = a.analysis_buffer(&e->Dsp, frames);
    const int32_t ch = e->Channels;
    // Splits the interleaved input into one plane per channel and scales it, so that -32768
    // becomes -1.0 and 16384 becomes 0.5.
    for (int32_t c = 0; c < ch; ++c) {
      float* p = planes[c];
      for (int32_t i = 0; i < frames; ++i) p[i] = static_cast<float>(samples[i * ch + c]) * (1.0f / 32768.0f);
    }
    a.analysis_wrote(&e->Dsp, frames);
    DrainAnalysis(a, *e);
  }
  written = TakePending(*e, output);
  return 0;
}

// Ends the stream and must be repeated while it returns kVorbisEncMoreOutput; the call that
// returns 0 has freed the encoder. With 70000 bytes left, the first call gives 65536 and the
// second 4464. A null output drops what is left and frees at once.
int32_t vbEncClose(TVbStream e, uint8_t* output, int32_t& written) {
  written = 0;
  if (!e) return kVorbisEncBadArgument;
  auto& a = Libs().Vorbis;
  if (!a.Lib.Loaded()) return kVorbisEncAbsent;
  TFpEnvBracket fp;
  if (!output) {
    FreeEncoder(a, e);
    return 0;
  }
  if (!e->Ended) {
    a.analysis_wrote(&e->Dsp, 0);
    // Set before the draining, which flushes the last page only when it sees this flag. It also
    // keeps repeated calls from ending the analysis twice.
    e->Ended = true;
    DrainAnalysis(a, *e);
  }
  written = TakePending(*e, output);
  if (!e->Pending.empty()) return kVorbisEncMoreOutput;
  FreeEncoder(a, e);
  return 0;
}

// ---- LAME --------------------------------------------------------------------------------------------

namespace {
struct TLameStream {
  void* Flags = nullptr;
  // Needed to turn sample counts into frames and to choose the encoding entry.
  int32_t Channels = 2;
};
template <class F>
F LameSym(const char* name) {
  return Sym<F>(Libs().Lame.Lib, name);
}
// Copies the bytes because an offset in config need not be aligned for an int.
int32_t ConfigInt(const uint8_t* c, int off) {
  int32_t v;
  std::memcpy(&v, c + off, 4);
  return v;
}
}  // namespace

// Builds an encoder from the settings in config. Returns 1 when an entry is missing or LAME gives
// no handle, and 2 when it rejects the settings; stream stays null in both cases.
int32_t beInitStream(const uint8_t* config, int32_t& samples, int32_t& bufferSize, TBeStream& stream) {
  stream = nullptr;
  if (!LameLoaded()) return kBeErrLameAbsent;
  TFpEnvBracket fp;
  auto init = LameSym<void* (*)()>("lame_init");
  // A setter the library lacks is skipped and its result is ignored, so unusable settings come to
  // light in lame_init_params.
  auto setInt = [](const char* name, void* f, int v) {
    if (auto fn = LameSym<int (*)(void*, int)>(name)) fn(f, v);
  };
  auto params = LameSym<int (*)(void*)>("lame_init_params");
  if (!init || !params) return 1;
  void* f = init();
  if (!f) return 1;
  const int mode = ConfigInt(config, 20);
  const int channels = mode == 3 ? 1 : 2;
  setInt("lame_set_num_channels", f, channels);
  setInt("lame_set_in_samplerate", f, ConfigInt(config, 12));
  // With 0 or less LAME chooses the output rate itself.
  if (ConfigInt(config, 16) > 0) setInt("lame_set_out_samplerate", f, ConfigInt(config, 16));
  // Modes 1, 2 and 3 pass unchanged and any other value becomes 0. Mode 3 is the one that also
  // makes the stream mono above.
  setInt("lame_set_mode", f, mode == 1 ? 1 : mode == 3 ? 3 : mode == 2 ? 2 : 0);
  if (ConfigInt(config, 68) != 0) {
    setInt("lame_set_VBR", f, 4);  // vbr_default
    setInt("lame_set_VBR_q", f, ConfigInt(config, 72));
    setInt("lame_set_VBR_max_bitrate_kbps", f, ConfigInt(config, 28));
  } else {
    setInt("lame_set_brate", f, ConfigInt(config, 24));
  }
  // Has to follow the setters, since it checks the settings and prepares the encoder from them.
  if (params(f) < 0) {
    if (auto close = LameSym<int (*)(void*)>("lame_close")) close(f);
    return 2;
  }
  auto* s = new TLameStream{f, channels};
  // One MP3 frame of 1152 samples per channel, so 2304 for stereo. The buffer is LAME's worst case
  // for that many frames: 1152 * 5 / 4 + 7200 = 8640 bytes.
  samples = 1152 * channels;
  bufferSize = 1152 * 5 / 4 + 7200;
  stream = s;
  return 0;
}

int32_t beEncodeChunk(TBeStream stream, int32_t sampleCount, const int16_t* samples, uint8_t* output, int32_t& written) {
  written = 0;
  if (!LameLoaded() || !stream) return kBeErrLameAbsent;
  TFpEnvBracket fp;
  auto* s = static_cast<TLameStream*>(stream);
  const int frames = sampleCount / s->Channels;
  // Computed from the input, not from the caller's real buffer, so output must have this much
  // room. 2304 stereo samples are 1152 frames and give 8640, the bufferSize from beInitStream; a
  // larger chunk needs more.
  const int cap = frames * 5 / 4 + 7200;
  int n;
  if (s->Channels == 1) {
    // The interleaved entry always reads two channels: a mono stream takes the plain one.
    auto enc = LameSym<int (*)(void*, const short*, const short*, int, unsigned char*, int)>("lame_encode_buffer");
    if (!enc) return 1;
    n = enc(s->Flags, samples, samples, frames, output, cap);
  } else {
    auto enc = LameSym<int (*)(void*, short*, int, unsigned char*, int)>("lame_encode_buffer_interleaved");
    if (!enc) return 1;
    n = enc(s->Flags, const_cast<short*>(samples), frames, output, cap);
  }
  if (n < 0) return 3;
  // May be 0 without an error, as LAME holds samples back until it can complete a frame.
  written = n;
  return 0;
}

// Writes out what LAME still holds, so it belongs after the last chunk and before beCloseStream.
// Output needs room for 7200 bytes. The stream itself is not freed here.
int32_t beDeinitStream(TBeStream stream, uint8_t* output, int32_t& written) {
  written = 0;
  if (!LameLoaded() || !stream) return kBeErrLameAbsent;
  TFpEnvBracket fp;
  auto flush = LameSym<int (*)(void*, unsigned char*, int)>("lame_encode_flush");
  if (!flush) return 1;
  const int n = flush(static_cast<TLameStream*>(stream)->Flags, output, 7200);
  if (n < 0) return 3;
  written = n;
  return 0;
}

// Frees the stream without writing anything, so samples not flushed by beDeinitStream are lost. It
// tests the library handle itself, which stays set when LAME is switched off for new work.
int32_t beCloseStream(TBeStream stream) {
  if (!stream) return kBeErrLameAbsent;
  auto* s = static_cast<TLameStream*>(stream);
  if (Libs().Lame.Lib.Loaded()) {
    TFpEnvBracket fp;
    if (auto close = LameSym<int (*)(void*)>("lame_close")) close(s->Flags);
  }
  delete s;
  return 0;
}
