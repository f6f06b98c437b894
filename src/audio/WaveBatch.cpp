// The batch driver's "wave" command: one pass over a file, then a save.

#include "audio/WaveBatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "audio/WaveFile.h"
#include "base/UiServices.h"

namespace {

// Holds back the messages the wave code shows while the command runs, so a
// failure is told in one line with its reason; the rest are passed on after.
class TMessageCatcher final : public UiServices {
 public:
  // Next_ must take the current services before this object replaces them, as everything except
  // the two message calls is passed on to it.
  TMessageCatcher() : Next_(Ui()) { InstallUiServices(this); }
  ~TMessageCatcher() override {
    // The former services go back in first, then the messages still held are shown in their
    // original order. This also happens while an exception unwinds, so they appear before the
    // caller handles it.
    InstallUiServices(&Next_);
    for (const auto& [error, text] : Held_) error ? Next_.ShowErrorMessage(text) : Next_.ShowInfoMessage(text);
  }
  TMessageCatcher(const TMessageCatcher&) = delete;
  TMessageCatcher& operator=(const TMessageCatcher&) = delete;

  // The last error shown (else the last information), taken out of the held ones; "" when none.
  std::string TakeReason() {
    // Errors are searched first and information only when there is no error, each from the newest
    // back. With error A, error B, information C held, the answer is B, and A and C remain.
    for (const bool error : {true, false})
      for (auto it = Held_.rbegin(); it != Held_.rend(); ++it)
        if (it->first == error) {
          std::string text = it->second;
          // A reverse iterator's base() is one element further on, so the next one's base() points
          // at the element just found. The text was copied before, as erasing destroys it.
          Held_.erase(std::next(it).base());
          return text;
        }
    return {};
  }

  // The flag records the kind, true for an error, so that the destructor can show each text
  // through the matching call.
  void ShowErrorMessage(const std::string& text) override { Held_.emplace_back(true, text); }
  void ShowInfoMessage(const std::string& text) override { Held_.emplace_back(false, text); }
  // Questions cannot wait as messages do: the wave code needs the answer at once, so they go
  // straight through.
  bool ConfirmYesNo(const std::string& text) override { return Next_.ConfirmYesNo(text); }
  TUiAnswer AskYesNoCancel(const std::string& text) override { return Next_.AskYesNoCancel(text); }
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    return Next_.InputQuery(caption, prompt, value);
  }
  bool OpenFileDialog(const std::string& title, const std::string& filter, std::string& fileName) override {
    return Next_.OpenFileDialog(title, filter, fileName);
  }
  bool SaveFileDialog(const std::string& title, const std::string& filter, std::string& fileName) override {
    return Next_.SaveFileDialog(title, filter, fileName);
  }
  bool ChooseFolder(const std::string& title, std::string& folder) override { return Next_.ChooseFolder(title, folder); }
  void ShowProgress(int position, const std::string& caption, const std::string& task, const std::string& status,
                    int refreshIntervalMs) override {
    Next_.ShowProgress(position, caption, task, status, refreshIntervalMs);
  }
  void SetProgressText(int position, const std::string& text) override { Next_.SetProgressText(position, text); }
  void HideProgress() override { Next_.HideProgress(); }
  bool ProgressCancelled() override { return Next_.ProgressCancelled(); }
  void ProcessMessages() override { Next_.ProcessMessages(); }
  std::string SelectFoundFile(const std::vector<std::string>& hits) override { return Next_.SelectFoundFile(hits); }
  void SetBusyCursor(bool busy) override { Next_.SetBusyCursor(busy); }
  bool OpenUrl(const std::string& url) override { return Next_.OpenUrl(url); }
  bool RunDialog(std::type_index type, void* fields) override { return Next_.RunDialog(type, fields); }

 private:
  UiServices& Next_;
  std::vector<std::pair<bool, std::string>> Held_;
};

// "why" with the reason the wave code gave, when it gave one.
std::string WithReason(TMessageCatcher& messages, const std::string& why) {
  // Taking the reason out of the held messages keeps it from being shown a second time when the
  // catcher is destroyed.
  const std::string reason = messages.TakeReason();
  return reason.empty() ? why : why + ": " + reason;
}

}  // namespace

// wave IN OUT [--op NAME[=ARGS]] [--range A:B]: opens IN as the wave editor
// does, runs one pass over the range (default the whole file) and saves OUT,
// written as its extension's type (.wav in IN's format, .mp3 through LAME, the
// libsndfile types; any other is refused).
int RunWaveBatch(const std::vector<std::string>& args, const std::string& workFolder, const std::string& tempFolder,
                 const std::string& clipboardFile) {
  const char* usage = "usage: wave IN OUT [--op NAME[=ARGS]] [--range A:B]";
  if (args.size() < 2) throw std::runtime_error(usage);
  std::string op, opArgs;
  bool haveRange = false;
  uint32_t a = 0, b = 0;
  // Options start behind IN and OUT. One that lacks its value falls through to the usage error, as
  // does an unknown word.
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--op" && i + 1 < args.size()) {
      op = args[++i];
      const size_t eq = op.find('=');
      if (eq != std::string::npos) {
        opArgs = op.substr(eq + 1);
        op.resize(eq);
      }
    } else if (args[i] == "--range" && i + 1 < args.size()) {
      const std::string r = args[++i];
      const size_t colon = r.find(':');
      char* end = nullptr;
      if (colon == std::string::npos) throw std::runtime_error("--range wants A:B in frames");
      // strtoul stops at the colon, so "100:250" gives a = 100 here and b = 250 from the text
      // behind it. Equal ends pass; the range is fitted to the file's length later.
      a = static_cast<uint32_t>(std::strtoul(r.c_str(), &end, 10));
      b = static_cast<uint32_t>(std::strtoul(r.c_str() + colon + 1, &end, 10));
      if (b < a) throw std::runtime_error("--range: B is below A");
      haveRange = true;
    } else {
      throw std::runtime_error(usage);
    }
  }
  std::vector<float> v;
  // Splits at commas: "0.5,2" gives v = {0.5, 2}. p may equal the size, so that a trailing comma
  // yields an empty last part, which is refused rather than ignored.
  for (size_t p = 0; !opArgs.empty() && p <= opArgs.size();) {
    const size_t q = opArgs.find(',', p);
    const std::string part = opArgs.substr(p, q == std::string::npos ? std::string::npos : q - p);
    char* end = nullptr;
    const float x = std::strtof(part.c_str(), &end);
    // strtof leaves end at the first character it could not use; anything but the terminator
    // there, as in "2x", means the part is not a plain number.
    if (part.empty() || *end) throw std::runtime_error("--op " + op + ": '" + part + "' is not a number");
    // NaN or infinite gains would be written as silence or full scale.
    if (!std::isfinite(x)) throw std::runtime_error("--op " + op + ": '" + part + "' is not a finite number");
    v.push_back(x);
    if (q == std::string::npos) break;
    p = q + 1;
  }
  // A missing later argument repeats the first one, and def applies only when none helps:
  // "scale=0.5" gives 0.5 for both factors, plain "scale" gives 1 for both.
  auto arg = [&](size_t i, float def) { return i < v.size() ? v[i] : (i > 0 && !v.empty() ? v[0] : def); };
  const std::string& in = args[0];
  const std::string& out = args[1];
  // Where OUT cannot go is known before any work is done.
  {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(out, ec)) throw std::runtime_error(out + ": not written: it is a directory");
    const fs::path folder = fs::path(out).parent_path();
    // An empty parent means OUT is a bare name in the current folder, which needs no check.
    if (!folder.empty() && !fs::is_directory(folder, ec))
      throw std::runtime_error(out + ": not written: " +
                               (fs::exists(folder, ec) ? "\"" + folder.string() + "\" is not a folder"
                                                       : "the folder \"" + folder.string() + "\" does not exist"));
  }
  std::filesystem::create_directories(tempFolder);
  // The folders are set before the wave object exists, so that it finds them from its first call
  // on.
  SetWaveFileFolders({workFolder, tempFolder, clipboardFile});
  // Declared before w and therefore destroyed after it, so the catcher is still installed while w
  // is cleaned up.
  TMessageCatcher messages;
  TWaveFileObject w;
  if (!w.OpenFile(in)) {
    // Problem is the more exact source and wins over a caught message, which serves only when
    // Problem is empty.
    const std::string problem = w.Info.Problem;
    if (problem.empty()) throw std::runtime_error(WithReason(messages, in + ": cannot open this audio file"));
    (void)messages.TakeReason();  // the same reason as a message box text
    throw std::runtime_error(in + ": cannot open this audio file: " + problem);
  }
  if (!haveRange) b = w.FrameCount();
  // b is limited first and a then to b, which keeps a <= b. In a file of 1000 frames 900:5000
  // becomes 900:1000, and 2000:3000 becomes the empty 1000:1000.
  b = std::min(b, w.FrameCount());
  a = std::min(a, b);
  const std::string range = std::to_string(a) + ":" + std::to_string(b);
  // These three operations are refused on an empty range here, with a reason; the others hand it
  // to the wave object.
  if (b <= a && (op == "silence" || op == "dc" || op == "xfade"))
    throw std::runtime_error(in + ": --op " + op + ": the range " + range + " is empty (B must be above A)");
  // Without --op the file is just saved again in OUT's type. "trim" takes no range. "fade" fills a
  // missing third and fourth value from the first and second, so "fade=0,1" passes 0, 1, 0, 1.
  bool ok = true;
  if (op.empty()) {
  } else if (op == "scale" && w.Channels() == 2 && arg(0, 1) == 1.0f && arg(1, 1) == 1.0f) {
    // A gain of 1 leaves the file as it is.
  } else if (op == "normalize") ok = w.Normalize(a, b);
  else if (op == "reverse") ok = w.Reverse(a, b);
  else if (op == "invert") ok = w.Invert(a, b);
  else if (op == "scale") ok = w.ScaleAmplitude(a, b, arg(0, 1), arg(1, 1));
  else if (op == "quantize") ok = w.Quantize(a, b, arg(0, 0), arg(1, 0));
  else if (op == "noise") ok = w.AddNoise(a, b, arg(0, 0), arg(1, 0));
  else if (op == "fadein") ok = w.FadeIn(a, b);
  else if (op == "fadeout") ok = w.FadeOut(a, b);
  else if (op == "fade") ok = w.Fade(a, b, arg(0, 1), arg(1, 1), v.size() > 2 ? v[2] : arg(0, 1), v.size() > 3 ? v[3] : arg(1, 1));
  else if (op == "silence") ok = w.SilenceRange(a, b);
  else if (op == "dc") ok = w.AdjustDC(a, b);
  else if (op == "partial") ok = w.NormalizePartial(a, b, static_cast<int32_t>(arg(0, 100)));
  else if (op == "xfade") ok = w.CrossFadeLoop(a, b, static_cast<int32_t>(arg(0, 1)));
  else if (op == "trim") ok = w.TrimSilence(nullptr);
  else if (op == "crop") ok = w.Crop(a, b);
  else if (op == "delete") ok = w.DeleteRange(a, b, true);
  else
    throw std::runtime_error("unknown --op '" + op +
                             "' (normalize reverse invert scale quantize noise fadein fadeout fade silence dc partial "
                             "xfade trim crop delete)");
  // The range named is the one fitted to the file, not the one typed. Throwing here means OUT is
  // not touched when the operation fails.
  if (!ok) throw std::runtime_error(WithReason(messages, in + ": --op " + op + " failed on frames " + range));
  if (!w.SaveToFile(out)) throw std::runtime_error(WithReason(messages, out + ": not written"));
  // The counts are read after the operation, so a crop or delete shows the new length.
  std::printf("%s: %u frames, %d channels, %u Hz\n", out.c_str(), w.FrameCount(), w.Channels(),
              w.Info.Format.SamplesPerSec);
  return 0;
}

