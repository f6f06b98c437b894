/*
 * Finds plug-in files and decides what each one is by having a child process load it, so that a
 * crash or a hang stays out of this process. ClassifyPluginFile asks GetVSTDllInfo first and
 * starts a second, card-mode probe only when the VST result leaves the question open.
 * GetVSTDllInfo answers from a small INI cache when the file's size, time and hash still match,
 * and otherwise probes and rewrites the cache. The child's one-line answer is built by
 * FormatProbeAnswer and checked by ParseProbeAnswer. The program path, cache folder and timeout
 * are process-wide settings behind one mutex.
 */
#include "plugin/PluginScan.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "base/DataFolderTree.h"
#include "base/FileSearch.h"
#include "base/FileUtils.h"
#include "base/IniFile.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"

// POSIX leaves the declaration of this variable to the program; the probe copies it to build the
// child's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultTimeoutMs = 10000;
constexpr size_t kMaxAnswerBytes = 4096;
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxCacheBytes = 65536;
constexpr const char* kAnswerTag = "ZARVO-PROBE";
constexpr const char* kSection = "PLUGINFO";

// Guards the three settings below it. Readers copy a value out under the lock and release it
// before any slow work. The probe counter is atomic and needs no lock.
std::mutex gSettingsLock;
std::string gProbeProgram;
std::string gInfoFolder;
int gTimeoutMs = kDefaultTimeoutMs;
std::atomic<int> gProbeCount{0};

// A path set by SetPluginProbeProgram wins. Otherwise the folder of the running executable and the
// two above it are searched: for /opt/z/bin/app these are /opt/z/bin, /opt/z and /opt.
std::string ProbeProgram() {
  {
    std::lock_guard<std::mutex> lock(gSettingsLock);
    if (!gProbeProgram.empty()) return gProbeProgram;
  }
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const fs::path& dir : {self.parent_path(), self.parent_path().parent_path(),
                                self.parent_path().parent_path().parent_path()}) {
      const fs::path candidate = dir / "zarvo-batch";
      if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
  }
  return "zarvo-batch";
}

int TimeoutMs() {
  std::lock_guard<std::mutex> lock(gSettingsLock);
  return gTimeoutMs;
}

// Consumes one flag and its trailing space from the front of the text. With "1 0 x" it sets the
// flag to true and leaves "0 x". On failure neither argument changes.
bool ParseFlag(std::string_view& text, bool& flag) {
  if (text.size() < 2 || (text[0] != '0' && text[0] != '1') || text[1] != ' ') return false;
  flag = text[0] == '1';
  text.remove_prefix(2);
  return true;
}

// The extension is lower-cased before the comparison, so ext must be given in lower case with its
// dot: "Song.SCD" matches ".scd".
bool HasExtension(const std::string& fileName, std::string_view ext) {
  std::string e = fs::path(fileName).extension().string();
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char can hold for non-ASCII bytes.
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
  return e == ext;
}

// A cache file is a few lines; anything far larger is not ours.
bool ReadCacheText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // One byte more than the limit is requested, so a file that is too large shows itself by filling
  // the buffer, without being read to its end.
  text.resize(kMaxCacheBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text.size() <= kMaxCacheBytes;
}

// SHA-256 of a stream of bytes.
class TSha256 {
 public:
  // Accepts input in pieces of any size. Bytes collect in Block_, which is compressed as soon as
  // it holds 64, so Used_ is below 64 whenever this returns.
  void Add(const uint8_t* data, size_t size) {
    Length_ += size;
    while (size > 0) {
      const size_t take = std::min(size, Block_.size() - Used_);
      std::memcpy(Block_.data() + Used_, data, take);
      Used_ += take;
      data += take;
      size -= take;
      if (Used_ == Block_.size()) {
        Compress();
        Used_ = 0;
      }
    }
  }
  // Finishes the hash by feeding the padding through Add, which changes the state. It can
  // therefore be called once per object, after the last data.
  std::string HexDigest() {
    // Taken before the padding goes in, because Add also counts padding bytes in Length_.
    const uint64_t bits = Length_ * 8;
    const uint8_t one = 0x80, zero = 0;
    // Zeros follow until 56 bytes of a block are used, leaving room for the 8-byte length. A
    // 3-byte message gets the 0x80 byte, 52 zeros and the length, 64 in all. If the marker lands
    // beyond byte 56, the zeros run through the end of that block into the next.
    Add(&one, 1);
    while (Used_ != 56) Add(&zero, 1);
    uint8_t tail[8];
    // The length goes in most significant byte first, whatever the byte order of the machine.
    for (int i = 0; i < 8; ++i) tail[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Add(tail, 8);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (uint32_t h : State_)
      for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(h >> shift) & 15];
    return out;
  }

 private:
  // n must lie between 1 and 31, since a shift by 32 would be undefined for a 32-bit value.
  static uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
  // Mixes the full Block_ into State_. The additions rely on uint32_t wrapping modulo 2^32, so
  // these variables must not become wider or signed.
  void Compress() {
    static constexpr uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = (uint32_t{Block_[4 * i]} << 24) | (uint32_t{Block_[4 * i + 1]} << 16) |
             (uint32_t{Block_[4 * i + 2]} << 8) | uint32_t{Block_[4 * i + 3]};
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = State_[0], b = State_[1], c = State_[2], d = State_[3], e = State_[4], f = State_[5],
             g = State_[6], h = State_[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    const uint32_t add[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) State_[i] += add[i];
  }

  std::array<uint32_t, 8> State_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<uint8_t, 64> Block_{};
  size_t Used_ = 0;
  uint64_t Length_ = 0;
};

// Why a probe that did not answer failed, as the end of a sentence naming the file.
std::string ProbeFaultText(const TPluginProbeResult& probe) {
  if (probe.Outcome == TProbeOutcome::TimedOut) {
    const int ms = TimeoutMs();
    // Whole seconds are shown as such: 10000 gives "10 s", while 2500 gives "2500 ms".
    const std::string limit = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    return "did not answer within " + limit + " when it was tested, so it is not used";
  }
  return "crashed when it was tested, so it is not used";
}

// With a fault string the reason goes to the caller as a clause and nothing is shown; without one
// the user sees a message. A caller that passes a string has to report it itself.
void ReportProbeFault(const std::string& fileName, const TPluginProbeResult& probe, std::string* fault) {
  if (fault)
    *fault = "it " + ProbeFaultText(probe);
  else if (probe.Outcome == TProbeOutcome::TimedOut)
    Ui().ShowErrorMessage("VST Plugin " + fileName + " " + ProbeFaultText(probe));
  else
    Ui().ShowErrorMessage("Exception on testing VST Plugin " + fileName);
}

}  // namespace

// Builds the line that ParseProbeAnswer reads. A loaded VST effect named Echo gives "ZARVO-PROBE 1
// 1 0 0 Echo" and a newline, the flags being Loaded, IsVST, IsSynth and CardEntry in that order.
std::string FormatProbeAnswer(const TPluginProbeAnswer& a) {
  // Cutting the name and turning control characters into spaces keeps it within what the parser
  // accepts. A newline left in the name would end the line early.
  std::string name = a.Name.substr(0, kMaxNameBytes);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  std::string line = kAnswerTag;
  line += ' ';
  for (bool f : {a.Loaded, a.IsVST, a.IsSynth, a.CardEntry}) {
    line += f ? '1' : '0';
    line += ' ';
  }
  return line + name + '\n';
}

// Strict by design of its checks: plug-in code runs in the child and may print to the same stdout,
// so extra text before or after the line makes the whole answer invalid. The output argument is
// written only on success.
bool ParseProbeAnswer(std::string_view text, TPluginProbeAnswer& answer) {
  const std::string_view tag = kAnswerTag;
  if (text.size() > kMaxAnswerBytes || text.substr(0, tag.size()) != tag) return false;
  text.remove_prefix(tag.size());
  if (text.empty() || text[0] != ' ') return false;
  text.remove_prefix(1);
  TPluginProbeAnswer a;
  if (!ParseFlag(text, a.Loaded) || !ParseFlag(text, a.IsVST) || !ParseFlag(text, a.IsSynth) ||
      !ParseFlag(text, a.CardEntry))
    return false;
  const size_t end = text.find('\n');
  // The single newline must be the last byte. This rejects an answer that was cut short as well as
  // one followed by more output.
  if (end == std::string_view::npos || end + 1 != text.size()) return false;
  text = text.substr(0, end);
  if (text.size() > kMaxNameBytes) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  // A name only makes sense for a plug-in; a library that failed to load has no other flag.
  if ((!a.IsVST && !text.empty()) || (!a.Loaded && (a.IsVST || a.CardEntry)) || (a.IsSynth && !a.IsVST))
    return false;
  a.Name = std::string(text);
  answer = std::move(a);
  return true;
}

// Runs the probe program on one file and collects its stdout through a pipe until end of file, the
// size limit or the deadline. If the pipe or the child cannot be made, it returns early with
// Outcome at its default and the reason in Problem. It blocks the caller for up to the timeout
// plus about two seconds of waiting for the child to exit.
TPluginProbeResult ProbePluginInChild(const std::string& fileName, TProbeMode mode) {
  TPluginProbeResult result;
  int fds[2];
  // Close-on-exec keeps both pipe ends from leaking into the child. The duplicate made on its
  // stdout does not inherit the flag and stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    result.Problem = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  const std::string program = ProbeProgram();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Own process group, so that whatever the plug-in starts is killed with it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  std::string modeArg = mode == TProbeMode::Card ? "card" : "vst";
  std::string command = "probe-plugin";
  std::vector<char*> argv = {program.data() ? const_cast<char*>(program.c_str()) : nullptr,
                             command.data(), modeArg.data(), const_cast<char*>(fileName.c_str()), nullptr};
  // The child's reports go nowhere: a checking build need not symbolise a plug-in's crash.
  std::vector<std::string> envText;
  bool hadAsan = false;
  // The environment is copied as it stands, except that ASAN_OPTIONS gets the setting appended,
  // which keeps any options already there.
  for (char** e = environ; *e; ++e) {
    envText.emplace_back(*e);
    if (envText.back().rfind("ASAN_OPTIONS=", 0) == 0) {
      envText.back() += ":symbolize=0";
      hadAsan = true;
    }
  }
  if (!hadAsan) envText.emplace_back("ASAN_OPTIONS=symbolize=0");
  // Pointers are taken only after envText is complete. Adding a string later could reallocate the
  // vector and leave them dangling.
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns its error code instead of setting errno, so the message below is made from
  // rc.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent must drop its write end, or the read loop would never see end of file after the
  // child exits.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    result.Problem = "cannot start " + program + ": " + std::strerror(rc);
    return result;
  }
  // Counts children that were started, so a cached answer or a failed start leaves it unchanged.
  ++gProbeCount;

  std::string received;
  bool timedOut = false;
  // A fixed point on the steady clock: time spent on earlier reads or interrupted polls is
  // deducted from the next wait, and changes to the system time have no effect.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs());
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      timedOut = n == 0;
      break;
    }
    char buffer[512];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the child closed its end
    received.append(buffer, static_cast<size_t>(got));
    // More than a valid answer can hold, so reading on is pointless. The parser will reject the
    // text by its size.
    if (received.size() > kMaxAnswerBytes) break;
  }
  close(fds[0]);
  // The negative number addresses the process group, whose id equals the child's pid because of
  // the spawn attribute. The child has not been reaped yet, so the pid cannot have been reused.
  if (timedOut) kill(-pid, SIGKILL);
  int status = 0;
  // A child that closed its pipe but lingers is killed too.
  for (int i = 0; i < 200; ++i) {
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid || (w < 0 && errno != EINTR)) break;
    // Polls every 10 ms. A child that ended its output gets about half a second, 50 rounds, to
    // exit by itself before it is killed; the last round kills once more in either case.
    if (i == 199 || (i == 50 && !timedOut)) kill(-pid, SIGKILL);
    usleep(10000);
  }
  // Picks up a child that ended after the last round. If the loop has already reaped it, this call
  // fails and status keeps its value.
  waitpid(pid, &status, WNOHANG);

  // The order decides the outcome. A timeout counts even if a full line had arrived, because the
  // pipe was still open. A valid answer counts even if the child then crashed on its way out; the
  // exit status is used only to explain a missing answer.
  if (timedOut) {
    result.Outcome = TProbeOutcome::TimedOut;
    result.Problem = "no answer within " + std::to_string(TimeoutMs()) + " ms";
  } else if (ParseProbeAnswer(received, result.Answer)) {
    result.Outcome = TProbeOutcome::Answered;
  } else {
    result.Outcome = TProbeOutcome::Crashed;
    result.Answer = {};
    if (WIFSIGNALED(status))
      result.Problem = std::string("ended by signal ") + strsignal(WTERMSIG(status));
    else
      result.Problem = "ended without an answer";
  }
  return result;
}

int PluginProbeCount() { return gProbeCount.load(); }

void SetPluginProbeProgram(const std::string& path) {
  std::lock_guard<std::mutex> lock(gSettingsLock);
  gProbeProgram = path;
}

// Zero or a negative value restores the default of 10 seconds.
void SetPluginProbeTimeout(int milliseconds) {
  std::lock_guard<std::mutex> lock(gSettingsLock);
  gTimeoutMs = milliseconds > 0 ? milliseconds : kDefaultTimeoutMs;
}

// An empty string restores the default folder. Any other gets a trailing slash if it lacks one,
// because PluginInfoCachePath appends the file name directly.
void SetPluginInfoFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gSettingsLock);
  gInfoFolder = folder;
  if (!gInfoFolder.empty() && gInfoFolder.back() != '/') gInfoFolder += '/';
}

std::string PluginInfoFolder() {
  {
    std::lock_guard<std::mutex> lock(gSettingsLock);
    if (!gInfoFolder.empty()) return gInfoFolder;
  }
  return DataFolders().SystemFolder + "FXPlugFilesInfo/";
}

// Files for which ExtractFileTitle gives the same text share one cache file. The identity stored
// inside tells whose entry it is, so such files overwrite each other's entry but do not read it as
// their own.
std::string PluginInfoCachePath(const std::string& fileName) {
  return PluginInfoFolder() + ExtractFileTitle(fileName) + ".pli";
}

// Fills identity only on success. Anything that is not a regular file, cannot be read or yields a
// byte count different from its reported size is refused.
bool MeasurePluginFile(const std::string& fileName, TPluginFileIdentity& identity) {
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Size and time are taken before the content is read, so a later write shows up as a different
  // time at the next measurement.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  TSha256 hash;
  uint64_t total = 0;
  std::vector<uint8_t> buffer(1 << 16);
  while (ok) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    hash.Add(buffer.data(), static_cast<size_t>(got));
    total += static_cast<uint64_t>(got);
  }
  close(fd);
  // A file that changed while it was read is not the one measured.
  if (!ok || total != static_cast<uint64_t>(st.st_size)) return false;
  identity.Size = total;
  // Seconds and nanoseconds become one number: 5 s and 7 ns give 5000000007.
  identity.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  identity.Sha256 = hash.HexDigest();
  return true;
}

// Accepts the text only if size, time and hash all match, and leaves info untouched otherwise. An
// empty hash never matches, so an unfilled identity cannot validate an entry.
bool ReadPluginInfoText(const std::string& text, const TPluginFileIdentity& identity, TVSTDllInfo& info) {
  TIniFile ini;
  ini.LoadFromText(text);
  // Only the low 32 bits of the size are stored and compared; the hash covers the rest.
  if (static_cast<uint32_t>(ini.ReadInteger(kSection, "OLDSIZE", 0)) != static_cast<uint32_t>(identity.Size) ||
      ini.ReadString(kSection, "MODIFIED", "") != std::to_string(identity.ModifiedNs) ||
      ini.ReadString(kSection, "SHA256", "") != identity.Sha256 || identity.Sha256.empty())
    return false;
  info.IsVST = ini.ReadBool(kSection, "ISVST", false);
  info.IsSynth = ini.ReadBool(kSection, "ISSYNTH", false);
  info.Name = ini.ReadString(kSection, "NAME", "XPlugin");
  info.ProbeFault = ini.ReadBool(kSection, "PROBEFAULT", false);
  return true;
}

bool ReadPluginInfoFile(const std::string& cachePath, const TPluginFileIdentity& identity, TVSTDllInfo& info) {
  std::error_code ec;
  if (!fs::is_regular_file(cachePath, ec)) return false;
  std::string text;
  return ReadCacheText(cachePath, text) && ReadPluginInfoText(text, identity, info);
}

std::string WritePluginInfoText(const TVSTDllInfo& info, const TPluginFileIdentity& identity) {
  TIniFile ini;
  ini.WriteBool(kSection, "ISVST", info.IsVST);
  ini.WriteBool(kSection, "ISSYNTH", info.IsSynth);
  ini.WriteString(kSection, "NAME", info.IsVST ? info.Name : std::string());
  // The cast chain keeps the bit pattern in a signed integer. A size of 3000000000 is stored as
  // -1294967296, and the cast to uint32_t on reading turns it back.
  ini.WriteInteger(kSection, "OLDSIZE", static_cast<int32_t>(static_cast<uint32_t>(identity.Size)));
  ini.WriteString(kSection, "MODIFIED", std::to_string(identity.ModifiedNs));
  ini.WriteString(kSection, "SHA256", identity.Sha256);
  // Written only when true; the reader takes a missing key as false.
  if (info.ProbeFault) ini.WriteBool(kSection, "PROBEFAULT", true);
  return ini.SaveToText();
}

// Returns cached or freshly probed facts about a file. A file that cannot be measured gives a
// default result with no message. A crash or timeout is cached too, so that the same bytes are not
// run again; a later call then returns ProbeFault without filling fault.
TVSTDllInfo GetVSTDllInfo(const std::string& fileName, std::string* fault) {
  TVSTDllInfo info;
  const std::string cachePath = PluginInfoCachePath(fileName);
  TPluginFileIdentity identity;
  if (!MeasurePluginFile(fileName, identity)) return info;
  if (ReadPluginInfoFile(cachePath, identity, info)) return info;
  info = {};
  const TPluginProbeResult probe = ProbePluginInChild(fileName, TProbeMode::Vst);
  // The answer holds for the bytes probed only: a file changed meanwhile is neither trusted nor cached.
  TPluginFileIdentity after;
  // Measuring again after the probe ties the answer to the identity that will be stored with it.
  // Without this, a file replaced during the probe could have the new file's answer filed under
  // the old hash.
  if (!MeasurePluginFile(fileName, after) || !(after == identity)) {
    if (fault)
      *fault = "it changed while it was tested";
    else
      Ui().ShowErrorMessage("Cannot test VST Plugin " + fileName + ": the file changed while it was tested");
    return {};
  }
  if (probe.Outcome == TProbeOutcome::Answered) {
    info.IsVST = probe.Answer.IsVST;
    info.IsSynth = probe.Answer.IsVST && probe.Answer.IsSynth;
    info.Name = probe.Answer.IsVST ? probe.Answer.Name : std::string();
  } else if (probe.Outcome == TProbeOutcome::NotStarted) {
    // Our own failure, not the plug-in's: say so and keep no answer.
    if (fault)
      *fault = "it could not be tested: " + probe.Problem;
    else
      Ui().ShowErrorMessage("Cannot test VST Plugin " + fileName + ": " + probe.Problem);
    return info;
  } else {
    ReportProbeFault(fileName, probe, fault);
    info.ProbeFault = true;
  }
  ForceFolderPath(PluginInfoFolder());
  std::string problem;
  // A failed write is reported but does not spoil the result; the next call simply probes again.
  if (!TryWriteFileSafely(cachePath, WritePluginInfoText(info, identity), &problem))
    Ui().ShowErrorMessage("Cannot write " + cachePath + ": " + problem);
  return info;
}

// Turns the probe results into a kind: 5 for .scd files, 1 for VST plug-ins, 0 for card libraries.
// Recognised has to be checked first. The reason for a refusal goes into refusal if given; a path
// that is not a regular file returns without one.
TPluginFileKind ClassifyPluginFile(const std::string& fileName, std::string* refusal) {
  TPluginFileKind kind;
  std::string fault;
  auto refuse = [&](std::string why) {
    if (refusal) *refusal = std::move(why);
    return kind;
  };
  std::error_code ec;
  if (!fs::is_regular_file(fileName, ec)) return kind;
  // Decided by name alone, before any probe, so no child is started for these files.
  if (HasExtension(fileName, ".scd")) {
    kind.Recognised = true;
    kind.Kind = 5;
    return kind;
  }
  // Passing null when the caller wants no text makes GetVSTDllInfo show its message instead, so a
  // failure is reported one way or the other.
  const TVSTDllInfo info = GetVSTDllInfo(fileName, refusal ? &fault : nullptr);
  if (info.IsVST) {
    kind.Recognised = true;
    kind.Kind = 1;
    kind.IsSynth = info.IsSynth ? 1 : 0;
    return kind;
  }
  // The fresh fault comes first because it is more exact than the general sentence below, which
  // serves cached faults.
  if (!fault.empty()) return refuse(fault);
  // Known from an earlier test: the library is not run again until it changes.
  if (info.ProbeFault) return refuse("it crashed or did not answer in time when it was tested, so it is not used");
  // Reached when the file is not a VST plug-in and no fault is known. This second result is not
  // cached, so a card library is probed again on every call.
  const TPluginProbeResult card = ProbePluginInChild(fileName, TProbeMode::Card);
  if (card.Outcome == TProbeOutcome::Answered && card.Answer.CardEntry) {
    kind.Recognised = true;
    kind.Kind = 0;
  } else if (card.Outcome == TProbeOutcome::Crashed || card.Outcome == TProbeOutcome::TimedOut) {
    ReportProbeFault(fileName, card, refusal ? &fault : nullptr);
    return refuse(fault);
  } else if (card.Outcome == TProbeOutcome::NotStarted) {
    return refuse("it could not be tested: " + card.Problem);
  } else if (!card.Answer.Loaded) {
    return refuse("it is not a shared library (.so) that this system can load");
  } else {
    return refuse("it is neither a VST 2 plug-in nor a card library");
  }
  return kind;
}

// Lists existing folders in search order: VST_PATH entries, then those under HOME, then the system
// ones. The first occurrence of a duplicate keeps its place.
std::vector<std::string> VstPathList() {
  std::vector<std::string> candidates;
  if (const char* env = std::getenv("VST_PATH")) {
    std::string_view list = env;
    while (!list.empty()) {
      const size_t colon = list.find(':');
      candidates.emplace_back(list.substr(0, colon));
      // After the last entry the view becomes empty and the loop ends. "/a::/b" yields "/a", an
      // empty entry and "/b"; the empty one is skipped later.
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    candidates.push_back(std::string(home) + "/.vst");
    candidates.push_back(std::string(home) + "/.lxvst");
  }
  for (const char* dir : {"/usr/local/lib/vst", "/usr/local/lib/lxvst", "/usr/lib/vst", "/usr/lib/lxvst"})
    candidates.emplace_back(dir);
  std::vector<std::string> result;
  for (std::string dir : candidates) {
    if (dir.empty()) continue;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    // Added before the duplicate check so that "/usr/lib/vst" and "/usr/lib/vst/" count as one.
    // The comparison is by text, so a symbolic link to a listed folder stays a separate entry.
    if (dir.back() != '/') dir += '/';
    if (std::find(result.begin(), result.end(), dir) == result.end()) result.push_back(dir);
  }
  return result;
}

// A path that is not a folder is returned as it is, even if nothing exists there, and left to the
// caller to test. Folders are searched recursively.
std::vector<std::string> PluginLibrariesUnder(const std::string& path) {
  std::vector<std::string> result;
  std::error_code ec;
  if (!fs::is_directory(path, ec)) {
    result.push_back(path);
    return result;
  }
  for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // The match is exact and case-sensitive, so "a.so.1" is passed over. An error from this check
    // does not end the walk, because increment sets ec anew.
    if (it->is_regular_file(ec) && it->path().extension() == ".so") result.push_back(it->path().string());
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(result.begin(), result.end());
  return result;
}

// Produces one tab-separated line without a newline. card may be null when no card probe was made;
// it is looked at only if the file loaded and is not a VST plug-in.
std::string DescribeProbe(const std::string& fileName, const TPluginProbeResult& vst,
                          const TPluginProbeResult* card) {
  std::string line = fileName + "\t";
  auto fault = [](const TPluginProbeResult& r) {
    return r.Outcome == TProbeOutcome::TimedOut ? std::string("not recognised (timed out)")
           : r.Outcome == TProbeOutcome::Crashed ? std::string("not recognised (crashed)")
                                                 : "not tested (" + r.Problem + ")";
  };
  if (vst.Outcome != TProbeOutcome::Answered) return line + fault(vst);
  if (!vst.Answer.Loaded) return line + "not recognised (does not load)";
  if (vst.Answer.IsVST)
    return line + "kind 1\t" + (vst.Answer.IsSynth ? "instrument" : "effect") + "\t" + vst.Answer.Name;
  if (card && card->Outcome != TProbeOutcome::Answered) return line + fault(*card);
  if (card && card->Answer.CardEntry) return line + "kind 0\tcard library";
  return line + "not recognised";
}
