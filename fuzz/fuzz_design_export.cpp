// Exported plug-in libraries as the plug-in core reads its own file: the
// trailing length, the scrambled block list, the marked design image. The
// first byte picks the kind (mod 2): 0 the rest is a whole exported file;
// 1 the rest is a design image, packed and appended to a small core here, so
// the design reader gets deep inputs. A design that reads must export, read
// and export again to the same bytes.
#include <cstring>

#include "FuzzSupport.h"
#include "designer/DesignExport.h"
#include "designer/DesignExportFormat.h"
#include "designer/DesignFile.h"
#include "designer/ProcessorList.h"
#include "engine/ZlibWrappers.h"

namespace {

TFuzzBytes Pack(const TFuzzBytes& image) {
  TMemoryStream source(image), packed;
  if (!CompressStreamBlocks(source, packed)) return {};
  TFuzzBytes file = {'\x7f', 'E', 'L', 'F'};
  const std::vector<uint8_t>& block = packed.Bytes();
  for (size_t j = 0; j < block.size(); ++j) file.push_back(design_export::Scramble(block[j], j));
  const uint32_t n = static_cast<uint32_t>(block.size());
  const auto* b = reinterpret_cast<const uint8_t*>(&n);
  file.insert(file.end(), b, b + 4);
  return file;
}

TFuzzBytes ExportOf(TSPList& list) {
  TMemoryStream s;
  WriteExportImage(s, list);
  return s.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const int kind = in.TakeByte() % 2;
  const TFuzzBytes rest = in.Rest();
  const TFuzzBytes file = kind == 0 ? rest : Pack(rest);
  TSPList list;
  list.SetTopLevel(true);
  list.SeedIds(1);
  std::string version, error;
  if (!ReadExportedDesign(file.data(), file.size(), list, version, &error)) return 0;
  const TFuzzBytes first = ExportOf(list);
  const TFuzzBytes packed = Pack(first);
  TSPList back;
  back.SetTopLevel(true);
  back.SeedIds(1);
  if (!ReadExportedDesign(packed.data(), packed.size(), back, version, &error))
    FuzzOwnOutputRefused("design export", error);
  FuzzExpectSameBytes("design export", first, ExportOf(back));
  return 0;
}
