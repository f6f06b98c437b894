// Decoding a 10-minute stereo MP3 and Ogg Vorbis file: through the readers'
// DecodeTo32Bit (raw float work file in memory-backed /dev/shm when present)
// and through libmpg123 / libvorbisfile alone. Target: readers <= 1.25 x the
// libraries alone. The files are made once with lame and oggenc.
#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/AudioStreams.h"

namespace {

// The directory is chosen and created on the first call; later calls return a copy of the same
// path. The path is fixed, so encoded files left there serve the next run.
std::string Folder() {
  static const std::string dir = [] {
    const std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string d = base + "/zarvo-bench-audio";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// Returns the path of the encoded test file, making it if it does not exist. Each format has its
// own static string, so the returned reference stays valid; an extension other than "mp3" selects
// the Ogg slot and encoder.
const std::string& Fixture(const char* ext) {
  static std::string mp3, ogg;
  std::string& f = std::string(ext) == "mp3" ? mp3 : ogg;
  if (f.empty()) {
    const std::string dir = Folder();
    const std::string wav = dir + "/src.wav";
    // sox runs only when the wave file is absent, and a non-zero exit status aborts the program.
    // 600 s of 16-bit stereo at 44.1 kHz is about 106 MB.
    if (!std::filesystem::exists(wav) &&
        std::system(("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 600 sine 300-3000 sine 440 gain -8").c_str()) != 0)
      std::abort();
    f = dir + "/src." + ext;
    const std::string cmd = std::string(ext) == "mp3" ? "lame --quiet -b 192 '" + wav + "' '" + f + "'"
                                                      : "oggenc -Q -q 5 '" + wav + "' -o '" + f + "'";
    if (!std::filesystem::exists(f) && std::system(cmd.c_str()) != 0) std::abort();
  }
  return f;
}

// A new reader is made for each iteration, so opening and closing are timed, as they are in the
// library loops. Making the fixture and initialising the codecs stay outside the timing.
template <class TReader>
void ReaderDecode(benchmark::State& state, const char* ext) {
  const std::string& file = Fixture(ext);
  const std::string out = Folder() + "/out.raw";
  InitCodecLibraries();
  for (auto _ : state) {
    TReader r;
    if (r.Open(file) <= 0 || !r.DecodeTo32Bit(out)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(r.DecodedSize);
  }
  std::filesystem::remove(out);
}

void BM_Mp3ThroughReader(benchmark::State& s) { ReaderDecode<TMP3File>(s, "mp3"); }
void BM_OggThroughReader(benchmark::State& s) { ReaderDecode<TOGGFile>(s, "ogg"); }

void BM_Mp3LibraryAlone(benchmark::State& state) {
  const std::string& file = Fixture("mp3");
  mpg123_init();
  std::vector<unsigned char> buf(65536);
  for (auto _ : state) {
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    // All output formats are cleared first, so only the 16-bit ones enabled next, at 44.1 or 48
    // kHz, can be chosen.
    mpg123_format_none(h);
    for (long rate : {44100L, 48000L}) mpg123_format(h, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open(h, file.c_str());
    size_t done = 0, total = 0;
    for (;;) {
      const int r = mpg123_read(h, buf.data(), buf.size(), &done);
      // Bytes are added before the status is tested, so data delivered with the final status still
      // counts. MPG123_NEW_FORMAT merely announces the output format and must not end the loop.
      total += done;
      if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
    }
    benchmark::DoNotOptimize(total);
    mpg123_close(h);
    mpg123_delete(h);
  }
}

void BM_OggLibraryAlone(benchmark::State& state) {
  const std::string& file = Fixture("ogg");
  std::vector<char> buf(65536);
  for (auto _ : state) {
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0) state.SkipWithError("open failed");
    int section = 0;
    // ov_read is asked for little-endian, 2-byte signed samples. It may return far less than the
    // buffer holds, so it is called until it gives 0 at the end of the stream or a negative error
    // code.
    long n, total = 0;
    while ((n = ov_read(&vf, buf.data(), static_cast<int>(buf.size()), 0, 2, 1, &section)) > 0) total += n;
    benchmark::DoNotOptimize(total);
    // ov_clear also closes the file that ov_fopen opened.
    ov_clear(&vf);
  }
}

BENCHMARK(BM_Mp3LibraryAlone)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Mp3ThroughReader)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OggLibraryAlone)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OggThroughReader)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
