// `zarvo-batch info` over the files only windows read otherwise (DescribeOtherFile):
// the first byte picks the file's name (and so its kind), the rest is the
// file. A file is summarised or refused with one reason; nothing else may
// escape, ask the user anything or crash.
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "app/FileInfo.h"
#include "base/UiServices.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

namespace {
const char* const kFileInfoNames[] = {"parts.ccm",  "groove.cgv",  "skin.pbs",        "osc.mosc",
                                      "preset.marp", "preset.seq64", "theme.sqt",      "peaks.wgxf",
                                      "KEYS.KBM",    "texts.lng",    "instruments.ins", "envPortMap.env"};
constexpr size_t kFileInfoKinds = sizeof kFileInfoNames / sizeof kFileInfoNames[0];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string file = FuzzPath(kFileInfoNames[data[0] % kFileInfoKinds]);
  FuzzWriteFile(file, data + 1, size - 1);
  ScopedHeadlessUi ui;
  std::string out;
  try {
    DescribeOtherFile(file, out);
  } catch (const std::runtime_error& e) {
    if (std::string(e.what()).rfind(file + ": ", 0) != 0) FuzzOwnOutputRefused("file info", "a refusal without the file's name");
  }
  using TKind = HeadlessUiServices::TCallKind;
  for (TKind k : {TKind::Confirm, TKind::YesNoCancel, TKind::Input, TKind::OpenFile, TKind::SaveFile, TKind::Dialog})
    if (ui->Count(k) != 0) FuzzOwnOutputRefused("file info", "it asked the user something");
  return 0;
}
