// The batch driver's "wave" command: one pass over a file, then a save.

#include "audio/WaveBatch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "audio/WaveFile.h"

// wave IN OUT [--op NAME[=ARGS]] [--range A:B]: opens IN as the wave editor
// does, runs one pass over the range (default the whole file) and saves OUT,
// written by its extension (.wav in IN's format; .aiff .flac .au .caf .w64 .ogg through libsndfile).
int RunWaveBatch(const std::vector<std::string>& args, const std::string& workFolder, const std::string& tempFolder,
                 const std::string& clipboardFile) {
  const char* usage = "usage: wave IN OUT [--op NAME[=ARGS]] [--range A:B]";
  if (args.size() < 2) throw std::runtime_error(usage);
  std::string op, opArgs;
  bool haveRange = false;
  uint32_t a = 0, b = 0;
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
      a = static_cast<uint32_t>(std::strtoul(r.c_str(), &end, 10));
      b = static_cast<uint32_t>(std::strtoul(r.c_str() + colon + 1, &end, 10));
      if (b < a) throw std::runtime_error("--range: B is below A");
      haveRange = true;
    } else {
      throw std::runtime_error(usage);
    }
  }
  std::vector<float> v;
  for (size_t p = 0; !opArgs.empty() && p <= opArgs.size();) {
    const size_t q = opArgs.find(',', p);
    const std::string part = opArgs.substr(p, q == std::string::npos ? std::string::npos : q - p);
    char* end = nullptr;
    const float x = std::strtof(part.c_str(), &end);
    if (part.empty() || *end) throw std::runtime_error("--op " + op + ": '" + part + "' is not a number");
    v.push_back(x);
    if (q == std::string::npos) break;
    p = q + 1;
  }
  auto arg = [&](size_t i, float def) { return i < v.size() ? v[i] : (i > 0 && !v.empty() ? v[0] : def); };
  std::filesystem::create_directories(tempFolder);
  SetWaveFileFolders({workFolder, tempFolder, clipboardFile});
  TWaveFileObject w;
  if (!w.OpenFile(args[0])) throw std::runtime_error(args[0] + ": cannot open this audio file");
  if (!haveRange) b = w.FrameCount();
  b = std::min(b, w.FrameCount());
  a = std::min(a, b);
  bool ok = true;
  if (op.empty()) {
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
  if (!ok) throw std::runtime_error("--op " + op + " failed");
  if (!w.SaveToFile(args[1])) throw std::runtime_error(args[1] + ": not written");
  std::printf("%s: %u frames, %d channels, %u Hz\n", args[1].c_str(), w.FrameCount(), w.Channels(),
              w.Info.Format.SamplesPerSec);
  return 0;
}

