/*
 * Checks how plug-in files are recognised, cached and reported, using small test libraries of
 * which some crash or hang. ClassifyPluginFile has a separate probe program load the library, so a
 * fault there costs only that child process, and it stores the answer in an info file that later
 * calls read instead of probing. The tests tell the two paths apart by PluginProbeCount, which
 * goes up only when a probe is really made. The fixture gives each test its own folder, cache
 * folder and headless UI, and must set the probe program before the first classification. The
 * later tests also run the whole batch program and, where present, real installed plug-ins.
 */
#include "plugin/PluginScan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/IniFile.h"
#include "base/UiServices.h"
#include "plugin/VstPlugin.h"

namespace fs = std::filesystem;

namespace {
// The default limit: a checking build on a busy machine starts a probe slowly.
constexpr int kProbeTimeoutMs = 10000;

// Ends in a slash, so a file name can be appended directly; the batch test also expects the
// printed paths to begin with exactly this text.
const std::string kLibs = std::string(ZARVO_SCAN_PLUGINS) + "/";
// This and kHangText are the starts of the two fault messages, after which the library's path
// follows. Faults() uses both as prefixes, so a change of wording in the scanner has to be
// followed here.
const std::string kFaultText = "Exception on testing VST Plugin ";
const std::string kHangText = "VST Plugin ";

class PluginScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep test processes that run at the same time out of each
    // other's folders. A folder left by an earlier run with the same id is removed first, so no
    // old cache entry can answer for a probe.
    Folder = fs::temp_directory_path() / ("zarvo-scan-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    // Set anew for every fixture test and not reset in TearDown, so the test that names a missing
    // program has no effect on the fixture tests after it.
    SetPluginProbeProgram(ZARVO_BATCH_EXE);
    SetPluginInfoFolder((Folder / "info").string());
    SetPluginProbeTimeout(kProbeTimeoutMs);
  }
  void TearDown() override {
    // These settings outlive the fixture object, so they are cleared before the folder they point
    // to is deleted.
    SetPluginInfoFolder("");
    SetPluginProbeTimeout(0);
    fs::remove_all(Folder);
  }
  // Returns the fault messages in the order they were shown. Calling rfind with position 0 tries
  // only the start of the text, so other errors are passed over even if they mention a library
  // later on.
  std::vector<std::string> Faults() {
    std::vector<std::string> out;
    for (const auto& t : Ui->Texts(HeadlessUiServices::TCallKind::Error))
      if (t.rfind(kFaultText, 0) == 0 || t.rfind(kHangText, 0) == 0) out.push_back(t);
    return out;
  }
  // Copies a test library under its usual file name into a subfolder of the test's own folder and
  // returns the new path. The tests can then rename, pad or patch the copy without touching the
  // library the other tests share.
  std::string CopyLibrary(const std::string& variant, const std::string& subfolder) {
    const fs::path to = Folder / subfolder / ("zarvo_scan_" + variant + ".so");
    fs::create_directories(to.parent_path());
    fs::copy_file(kLibs + "zarvo_scan_" + variant + ".so", to, fs::copy_options::overwrite_existing);
    return to.string();
  }

  fs::path Folder;
  ScopedHeadlessUi Ui;
};

TEST(PluginProbeAnswer, WrittenAnswersReadBack) {
  TPluginProbeAnswer a;
  a.Loaded = a.IsVST = a.IsSynth = true;
  // The tab comes back as one space. Tabs separate the columns in the batch program's plug-in
  // list, so a name that kept its tab would add a column there.
  a.Name = "Tab\there";
  TPluginProbeAnswer b;
  ASSERT_TRUE(ParseProbeAnswer(FormatProbeAnswer(a), b));
  EXPECT_TRUE(b.Loaded && b.IsVST && b.IsSynth && !b.CardEntry);
  EXPECT_EQ(b.Name, "Tab here");
}

// The cases fix the form of an answer: the marker, the flags for loaded, plug-in, instrument and
// card entry in that order, then the name and one line end that closes the text. Flags that
// contradict each other are refused as well as text of the wrong shape.
TEST(PluginProbeAnswer, MalformedAnswersAreRefused) {
  const char* bad[] = {
      "",
      "ZARVO-PROBE 1 1 0 0 Name",            // no line end
      "ZARVO-PROBE 1 1 0 0 Name\nmore",      // bytes after the line
      "ZARVO-PROBE 1 1 2 0 Name\n",          // flag not 0/1
      "ZARVO-PROBE 1 0 0 0 Name\n",          // a name without a plug-in
      "ZARVO-PROBE 0 1 0 0 Name\n",          // a plug-in that did not load
      "ZARVO-PROBE 1 0 1 0 \n",              // an instrument that is no plug-in
      "zarvo-probe 1 1 0 0 Name\n",
      "ZARVO-PROBE 1 1 0 0 Na\x01me\n",
      "ZARVO-PROBE 1 1 0",
  };
  for (const char* text : bad) {
    TPluginProbeAnswer a;
    // A refused answer must leave the output untouched, so the caller never sees half of a parsed
    // answer.
    a.Name = "kept";
    EXPECT_FALSE(ParseProbeAnswer(text, a)) << text;
    EXPECT_EQ(a.Name, "kept");
  }
  TPluginProbeAnswer a;
  // The longest accepted name has 255 characters; one more is refused rather than cut.
  EXPECT_FALSE(ParseProbeAnswer("ZARVO-PROBE 1 1 0 0 " + std::string(256, 'x') + "\n", a));
  EXPECT_TRUE(ParseProbeAnswer("ZARVO-PROBE 1 1 0 0 " + std::string(255, 'x') + "\n", a));
}

TEST(PluginInfoCache, KeysInOrderAndDefaults) {
  TVSTDllInfo info;
  info.IsVST = true;
  info.IsSynth = true;
  info.Name = "Organ";
  TPluginFileIdentity id;
  id.Size = 1234;
  // A time in nanoseconds needs 64 bits, and this value is too large for a double to hold exactly.
  // The one nanosecond step tested below would vanish if the number passed through a
  // floating-point type on the way.
  id.ModifiedNs = 1765000000123456789;
  id.Sha256 = std::string(64, 'a');
  const std::string text = WritePluginInfoText(info, id);
  EXPECT_EQ(text.find("[PLUGINFO]"), 0u) << text;
  const size_t v = text.find("ISVST=1"), s = text.find("ISSYNTH=1"), n = text.find("NAME=Organ"),
               o = text.find("OLDSIZE=1234"), m = text.find("MODIFIED=1765000000123456789"),
               h = text.find("SHA256=" + id.Sha256);
  // Testing only the last position is enough. A missing key gives npos, the largest value, and the
  // chain below requires every earlier position to be smaller than h.
  ASSERT_NE(h, std::string::npos) << text;
  EXPECT_TRUE(v < s && s < n && n < o && o < m && m < h) << text;
  EXPECT_EQ(text.find("PROBEFAULT"), std::string::npos);

  TVSTDllInfo back;
  ASSERT_TRUE(ReadPluginInfoText(text, id, back));
  EXPECT_TRUE(back.IsVST && back.IsSynth);
  EXPECT_EQ(back.Name, "Organ");
  // Any part of the identity that differs, or an entry without it, means probe again.
  TPluginFileIdentity other = id;
  other.Size = 1235;
  EXPECT_FALSE(ReadPluginInfoText(text, other, back));
  other = id;
  other.ModifiedNs += 1;
  EXPECT_FALSE(ReadPluginInfoText(text, other, back));
  other = id;
  // Only the last of the 64 digits changes, so a comparison that stopped early would be caught.
  other.Sha256[63] = 'b';
  EXPECT_FALSE(ReadPluginInfoText(text, other, back));
  EXPECT_FALSE(ReadPluginInfoText("[PLUGINFO]\nISVST=1\nOLDSIZE=1234\n", id, back));
  // With a full identity but no NAME or ISSYNTH, the entry is accepted and the defaults apply: the
  // name XPlugin and no instrument.
  ASSERT_TRUE(ReadPluginInfoText("[PLUGINFO]\nISVST=1\nOLDSIZE=1234\nMODIFIED=1765000000123456789\nSHA256=" +
                                     id.Sha256 + "\n",
                                 id, back));
  EXPECT_EQ(back.Name, "XPlugin");
  EXPECT_FALSE(back.IsSynth);
}

// One test library and what the scan must make of it. Kind is 1 for a plug-in, 0 for a card
// library and 255 for a file that is not recognised; Fault marks the libraries whose probe crashes
// or hangs.
struct TScanCase {
  const char* Variant;
  bool Recognised;
  int Kind;
  int IsSynth;
  const char* Name;  // expected cached name
  bool Fault;
};

TEST_F(PluginScanTest, TestLibrariesClassifyAndBrokenOnesEndOnlyTheChild) {
  const TScanCase cases[] = {
      {"effect", true, 1, 0, "Scan Test Effect", false},
      {"synth", true, 1, 1, "Scan Test Synth", false},  // "main" entry, trimmed name
      {"card", true, 0, 0, "", false},
      {"noentry", false, 255, 0, "", false},
      {"badmagic", false, 255, 0, "", false},
      {"crash", false, 255, 0, "", true},
      {"hang", false, 255, 0, "", true},
  };
  for (const TScanCase& c : cases) {
    SCOPED_TRACE(c.Variant);
    const std::string path = kLibs + "zarvo_scan_" + c.Variant + ".so";
    // All cases share one UI, so its messages pile up and only the growth in their number belongs
    // to this library.
    const size_t faultsBefore = Faults().size();
    // The hanging library may take the 10 s limit plus 5 s for starting and ending the child, so
    // 15 s in all.
    const auto start = std::chrono::steady_clock::now();
    const TPluginFileKind kind = ClassifyPluginFile(path);
    // A hanging library is cut off at the probe's limit, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kProbeTimeoutMs) + std::chrono::seconds(5));
    EXPECT_EQ(kind.Recognised, c.Recognised);
    EXPECT_EQ(kind.Kind, c.Kind);
    EXPECT_EQ(kind.IsSynth, c.IsSynth);
    const auto faults = Faults();
    if (c.Fault) {
      // This must stop the test on failure, because back() needs at least one message. The text
      // for a hang says 10 s, which is kProbeTimeoutMs in seconds, so the two have to be changed
      // together.
      ASSERT_EQ(faults.size(), faultsBefore + 1);
      // A crash is an exception of the probe; a hang is said to be one.
      EXPECT_EQ(faults.back(), std::string(c.Variant) == "hang"
                                   ? kHangText + path + " did not answer within 10 s when it was tested, so it is not used"
                                   : kFaultText + path);
    } else {
      EXPECT_EQ(faults.size(), faultsBefore);
    }
    TIniFile pli(PluginInfoCachePath(path));
    // Every outcome is cached, also for files that were not recognised and for libraries that
    // crashed or hung.
    ASSERT_TRUE(pli.SectionExists("PLUGINFO"));
    EXPECT_EQ(pli.ReadBool("PLUGINFO", "ISVST", true), c.Kind == 1);
    // The default "?" tells a missing NAME key from one that is there but empty, as is expected
    // for the libraries that are no plug-ins.
    EXPECT_EQ(pli.ReadString("PLUGINFO", "NAME", "?"), c.Name);
    EXPECT_EQ(pli.ReadInteger("PLUGINFO", "OLDSIZE", -1), static_cast<int>(fs::file_size(path)));
    EXPECT_EQ(pli.ReadBool("PLUGINFO", "PROBEFAULT", false), c.Fault);

    // Second pass: plug-ins and faulty libraries come from the cache alone.
    const int before = PluginProbeCount();
    const TPluginFileKind again = ClassifyPluginFile(path);
    EXPECT_EQ(again.Kind, kind.Kind);
    EXPECT_EQ(again.IsSynth, kind.IsSynth);
    // The count is checked only for plug-ins and faulty libraries. For the card library and the
    // two plain failures the test leaves open whether a second look probes again.
    if (c.Kind == 1 || c.Fault) {
      EXPECT_EQ(PluginProbeCount(), before);
    }
    // A fault that comes from the cache is not reported a second time.
    EXPECT_EQ(Faults().size(), faults.size());
  }
}

TEST_F(PluginScanTest, SizeChangeProbesAgainAndSameTitlesShareOneFile) {
  const std::string a = CopyLibrary("effect", "a");
  std::string b = CopyLibrary("synth", "b");
  // Cache files are named after the library's file name and not its folder. Giving the copy in "b"
  // the name used in "a" makes the two share one cache file, so each can overwrite the other's
  // entry.
  fs::rename(b, Folder / "b" / "zarvo_scan_effect.so");
  b = (Folder / "b" / "zarvo_scan_effect.so").string();
  // Both come from one source and may have one size: a same-sized stranger keeps the old answer.
  std::ofstream(b, std::ios::app | std::ios::binary).write("pad", 3);
  ASSERT_EQ(PluginInfoCachePath(a), PluginInfoCachePath(b));

  EXPECT_EQ(ClassifyPluginFile(a).IsSynth, 0);
  int count = PluginProbeCount();
  EXPECT_EQ(ClassifyPluginFile(b).IsSynth, 1);  // other size: probed, file rewritten
  // Without the size in the entry, b would get the answer stored for a and be taken for an effect.
  EXPECT_EQ(PluginProbeCount(), count + 1);
  EXPECT_EQ(TIniFile(PluginInfoCachePath(a)).ReadString("PLUGINFO", "NAME", ""), "Scan Test Synth");

  std::ofstream(b, std::ios::app | std::ios::binary).put('\0');  // grows by one byte
  count = PluginProbeCount();
  EXPECT_EQ(ClassifyPluginFile(b).Kind, 1);
  // The first call after the growth probes and rewrites the entry; the second finds it current.
  // The count therefore rises by one over both calls, not by two.
  EXPECT_EQ(PluginProbeCount(), count + 1);
  EXPECT_EQ(ClassifyPluginFile(b).Kind, 1);
  EXPECT_EQ(PluginProbeCount(), count + 1);
}

// A cache entry that claims a plug-in never stands for a probe of the library
// it names: unless it matches the file's size, time and content, the file is
// probed (a crashing library then ends only the child).
TEST_F(PluginScanTest, ACacheEntryMatchesTheVeryFileOrItIsProbedAgain) {
  const std::string crash = CopyLibrary("crash", "lib");
  TPluginFileIdentity id;
  ASSERT_TRUE(MeasurePluginFile(crash, id));
  TVSTDllInfo claim;
  claim.IsVST = true;
  claim.Name = "Forged";
  const std::string size = std::to_string(id.Size);
  // The entries fail in different ways: the first lacks time and hash, the second has the right
  // time but another hash, the third has the right hash but a time one nanosecond off. Believing
  // one of them would report the crashing library as a plug-in without a probe.
  const std::string forged[] = {
      "[PLUGINFO]\nISVST=1\nISSYNTH=0\nNAME=Forged\nOLDSIZE=" + size + "\n",  // no time or hash
      "[PLUGINFO]\nISVST=1\nOLDSIZE=" + size + "\nMODIFIED=" + std::to_string(id.ModifiedNs) + "\nSHA256=" +
          std::string(64, '0') + "\n",
      "[PLUGINFO]\nISVST=1\nOLDSIZE=" + size + "\nMODIFIED=" + std::to_string(id.ModifiedNs + 1) + "\nSHA256=" +
          id.Sha256 + "\n",
  };
  // An output stream creates no folders, and nothing has been classified yet that would have made
  // this one.
  fs::create_directories(Folder / "info");
  for (const std::string& text : forged) {
    SCOPED_TRACE(text);
    // Written again in each round, since the probe of the round before has replaced the entry with
    // its own result.
    std::ofstream(PluginInfoCachePath(crash), std::ios::binary | std::ios::trunc) << text;
    const int before = PluginProbeCount();
    const TPluginFileKind kind = ClassifyPluginFile(crash);
    EXPECT_FALSE(kind.Recognised);
    EXPECT_EQ(PluginProbeCount(), before + 1);
    TIniFile pli(PluginInfoCachePath(crash));
    // The defaults here are the opposite of what is expected, so a missing key fails the test just
    // as a wrong value does.
    EXPECT_FALSE(pli.ReadBool("PLUGINFO", "ISVST", true));
    EXPECT_TRUE(pli.ReadBool("PLUGINFO", "PROBEFAULT", false));
    EXPECT_EQ(pli.ReadString("PLUGINFO", "SHA256", ""), id.Sha256);
  }

  // Same size and time, other bytes: probed again.
  const std::string effect = CopyLibrary("effect", "lib");
  ASSERT_EQ(ClassifyPluginFile(effect).Kind, 1);
  // The old time is kept and put back after the write, and the patch keeps the length. Size and
  // time then still match the cache, and only the hash can show the change.
  const auto when = fs::last_write_time(effect);
  std::string bytes;
  {
    // The inner block closes this stream before the same file is opened for writing.
    std::ifstream in(effect, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t at = bytes.find("Scan Test Effect");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'X';
  // The stream is a temporary and closes at the end of this statement. The time has to be set
  // after that, as a later flush would change it again.
  std::ofstream(effect, std::ios::binary | std::ios::trunc) << bytes;
  fs::last_write_time(effect, when);
  int before = PluginProbeCount();
  EXPECT_EQ(ClassifyPluginFile(effect).Kind, 1);
  EXPECT_EQ(PluginProbeCount(), before + 1);
  // The patched first letter shows up in the name, which proves that the new bytes were loaded and
  // the old entry was not reused.
  EXPECT_EQ(GetVSTDllInfo(effect).Name, "Xcan Test Effect");
  before = PluginProbeCount();
  EXPECT_EQ(ClassifyPluginFile(effect).Kind, 1);  // now cached
  EXPECT_EQ(PluginProbeCount(), before);

  const fs::path abc = Folder / "abc";
  // The SHA-256 of "abc" is a well-known test value. It pins the hash to lower-case hex digits
  // over the file's bytes.
  std::ofstream(abc, std::ios::binary) << "abc";
  ASSERT_TRUE(MeasurePluginFile(abc.string(), id));
  EXPECT_EQ(id.Sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(id.Size, 3u);
}

// The render notes SIGTERM and stops at its next look; a library that is
// loading is not looked at, so the request ends the program there.
TEST(VstPluginLoad, AStopRequestDuringALoadEndsTheProgram) {
  // Runs in a child process. The handler does nothing, so SIGTERM alone cannot end the child, and
  // the expected code 128 + 15 = 143 has to come from an exit made during the load. If LoadPlugin
  // returned, the child would exit with 0 and the test would fail.
  EXPECT_EXIT(
      {
        struct sigaction note {};
        note.sa_handler = [](int) {};
        sigemptyset(&note.sa_mask);
        sigaction(SIGTERM, &note, nullptr);
        InitVstHostUnit();
        TVSTPlugin plugin;
        plugin.LoadPlugin(ZARVO_STOP_PLUGIN);
        std::exit(0);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "stopped while a plug-in library was loading");
}

TEST_F(PluginScanTest, DesignFilesByExtensionAndMissingFiles) {
  // The upper-case extension and the meaningless content show that a design file is recognised by
  // its extension alone, whatever the case, as long as the file exists.
  const fs::path design = Folder / "Pad.SCD";
  std::ofstream(design) << "not a design at all";
  const int count = PluginProbeCount();
  const TPluginFileKind kind = ClassifyPluginFile(design.string());
  EXPECT_TRUE(kind.Recognised);
  EXPECT_EQ(kind.Kind, 5);
  const TPluginFileKind missing = ClassifyPluginFile((Folder / "gone.scd").string());
  EXPECT_FALSE(missing.Recognised);
  EXPECT_EQ(missing.Kind, 255);
  EXPECT_FALSE(ClassifyPluginFile((Folder / "gone.so").string()).Recognised);
  EXPECT_EQ(PluginProbeCount(), count);
  // Neither a design file nor a missing file may leave anything in the cache, not even its folder.
  EXPECT_FALSE(fs::exists(Folder / "info"));
}

TEST_F(PluginScanTest, AProbeProgramThatCannotStartIsOurErrorNotTheLibrarys) {
  // Points to a path that does not exist, so the failure lies in starting the probe and says
  // nothing about the library. Caching it would keep a good plug-in out of later scans.
  SetPluginProbeProgram((Folder / "no-such-program").string());
  const std::string path = kLibs + "zarvo_scan_effect.so";
  EXPECT_FALSE(ClassifyPluginFile(path).Recognised);
  EXPECT_TRUE(Faults().empty());
  EXPECT_FALSE(fs::exists(PluginInfoCachePath(path)));  // nothing cached from our own failure
}

// Runs the batch program through the shell and returns what it wrote to standard output. Error
// output is dropped, the exit code is not looked at, and a program that could not be started gives
// an empty string. The caller has to quote the arguments itself.
std::string RunBatch(const std::string& args) {
  std::string out;
  FILE* p = popen((std::string(ZARVO_BATCH_EXE) + " " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

TEST_F(PluginScanTest, BatchPluginsPrintsOneLinePerLibrary) {
  // The child inherits the environment, so its settings and cache go to the test's folder. The
  // variable is removed again so that later tests in this process do not see it.
  setenv("ZARVO_HOME", (Folder / "home").c_str(), 1);
  const std::string out = RunBatch("plugins --timeout 10000 " + kLibs);
  unsetenv("ZARVO_HOME");
  std::istringstream lines(out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  // Guards the indexes below. The folder must hold exactly these seven libraries, and the lines
  // come sorted by file name.
  ASSERT_EQ(got.size(), 7u) << out;
  EXPECT_EQ(got[0], kLibs + "zarvo_scan_badmagic.so\tnot recognised");
  EXPECT_EQ(got[1], kLibs + "zarvo_scan_card.so\tkind 0\tcard library");
  EXPECT_EQ(got[2], kLibs + "zarvo_scan_crash.so\tnot recognised (crashed)");
  EXPECT_EQ(got[3], kLibs + "zarvo_scan_effect.so\tkind 1\teffect\tScan Test Effect");
  EXPECT_EQ(got[4], kLibs + "zarvo_scan_hang.so\tnot recognised (timed out)");
  EXPECT_EQ(got[5], kLibs + "zarvo_scan_noentry.so\tnot recognised");
  EXPECT_EQ(got[6], kLibs + "zarvo_scan_synth.so\tkind 1\tinstrument\tScan Test Synth");
}

}  // namespace

namespace {

// Debian's VST 2 packages (scripts/setup installs them).
TEST_F(PluginScanTest, InstalledPluginsAreKindOneWithTheirFlagAndName) {
  struct TInstalled {
    const char* Path;
    int IsSynth;
    const char* Name;
  };
  const TInstalled installed[] = {
      {"/usr/lib/vst/Kars-vst.so", 1, "Kars"},
      {"/usr/lib/vst/Nekobi-vst.so", 1, "Nekobi"},
      {"/usr/lib/vst/amsynth_vst.so", 1, "amsynth"},
      {"/usr/lib/vst/3BandEQ-vst.so", 0, "3BandEQ"},
      {"/usr/lib/vst/MVerb-vst.so", 0, "MVerb"},
      {"/usr/lib/lxvst/DragonflyHallReverb-vst.so", 0, "Dragonfly Reverb"},
      {"/usr/lib/vst/lsp-plugins/art-delay-stereo.so", 0, "LSP Artistic Delay Stereo [VST]"},
  };
  // Only the first path decides on skipping. If that package is there but another is not, the test
  // fails for the missing one.
  if (!fs::exists(installed[0].Path)) GTEST_SKIP() << "the VST 2 packages are not installed";
  SetPluginProbeTimeout(30000);  // checking builds start big plug-ins slowly
  for (const TInstalled& p : installed) {
    SCOPED_TRACE(p.Path);
    const TPluginFileKind kind = ClassifyPluginFile(p.Path);
    EXPECT_TRUE(kind.Recognised);
    EXPECT_EQ(kind.Kind, 1);
    EXPECT_EQ(kind.IsSynth, p.IsSynth);
    EXPECT_EQ(GetVSTDllInfo(p.Path).Name, p.Name);
    EXPECT_EQ(TIniFile(PluginInfoCachePath(p.Path)).ReadString("PLUGINFO", "NAME", ""), p.Name);
  }
  // After the first pass each plug-in has an entry, so a full second pass must not start a single
  // probe.
  const int count = PluginProbeCount();
  for (const TInstalled& p : installed) EXPECT_EQ(ClassifyPluginFile(p.Path).IsSynth, p.IsSynth);
  EXPECT_EQ(PluginProbeCount(), count);
  EXPECT_TRUE(Faults().empty());
}

}  // namespace
