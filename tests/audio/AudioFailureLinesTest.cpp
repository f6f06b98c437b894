// The one line `zarvo-batch info` and `wave` end with when they fail: it names
// the file and the reason; refused arguments write nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "AudioTestSupport.h"
#include "audio/AudioFileInfo.h"
#include "base/UiServices.h"
#include "support/BatchRun.h"
#include "support/FileFaults.h"

using namespace audiotest;

namespace {

// The last line of the error output: the failure line.
std::string LastLine(const std::string& text) {
  // Trailing newlines go first, otherwise the last newline would end the text and the result would
  // be empty. "a\nb\n" becomes "a\nb" and gives "b"; a text without a newline is returned whole.
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

}  // namespace

TEST(AudioFailureLines, NameTheFileAndTheReason) {
  TTempDir dir;
  WriteBytes(dir / "in.wav", PcmWave16({1, 2, 3, 4}, 1, 8000));
  std::filesystem::create_directories(dir / "folder.wav");
  const std::string in = dir / "in.wav", out = dir / "out.wav";
  struct TCase {
    std::string Args, Names, Why;
  };
  // Each case has one reason to fail, and Names is what the line must mention: the input or output
  // path, or the refused number itself. With "fade=inf,nan" that is the first bad value, 'inf'.
  const TCase cases[] = {
      {"info " + (dir / "missing.wav"), dir / "missing.wav", "No such file"},
      {"info " + (dir / "folder.wav"), dir / "folder.wav", "is a directory"},
      {"wave " + (dir / "missing.wav") + " " + out, dir / "missing.wav", "No such file"},
      {"wave " + in + " " + (dir / "no-folder/out.wav"), dir / "no-folder/out.wav", "does not exist"},
      {"wave " + in + " " + (dir / "folder.wav"), dir / "folder.wav", "is a directory"},
      {"wave " + in + " " + out + " --op xfade=1 --range 0:0", in, "the range 0:0 is empty"},
      {"wave " + in + " " + out + " --op scale=nan", "'nan'", "not a finite number"},
      {"wave " + in + " " + out + " --op fade=inf,nan", "'inf'", "not a finite number"},
  };
  for (const TCase& c : cases) {
    const auto r = batchrun::Batch(dir.Path(), c.Args);
    EXPECT_EQ(r.Code, 1) << c.Args;
    const std::string line = LastLine(r.Err);
    EXPECT_NE(line.find(c.Names), std::string::npos) << c.Args << "\n" << r.Err;
    EXPECT_NE(line.find(c.Why), std::string::npos) << c.Args << "\n" << r.Err;
    // No case may create the output, which is also why they can all use the same path.
    EXPECT_FALSE(std::filesystem::exists(out)) << c.Args;
  }
}

TEST(AudioFailureLines, AnUnreadableFileSaysWhy) {
  TTempDir dir;
  // The file loses all its permission bits while the folder stays open to everyone, so the refusal
  // comes from the file and not from the path to it.
  WriteBytes(dir / "in.wav", PcmWave16({1, 2, 3, 4}, 1, 8000));
  ::chmod((dir / "in.wav").c_str(), 0);
  ::chmod(dir.Path().c_str(), 0755);
  // Root ignores permission bits, so the read has to run as an unprivileged user. The outcome
  // comes back as text: "read" if the file opened after all, which fails both checks below.
  const std::string answer = filefaults::RunAsNobody([&]() -> std::string {
    ScopedHeadlessUi ui;
    try {
      DescribeAudioFile(dir / "in.wav");
      return "read";
    } catch (const std::exception& e) {
      return e.what();
    }
  });
  EXPECT_NE(answer.find(dir / "in.wav"), std::string::npos) << answer;
  EXPECT_NE(answer.find("Permission denied"), std::string::npos) << answer;
}
