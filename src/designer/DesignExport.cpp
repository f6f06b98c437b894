#include "designer/DesignExport.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/SafeFileWrite.h"
#include "base/Streams.h"
#include "base/TraceLog.h"
#include "designer/DesignExportFormat.h"
#include "designer/DesignFile.h"
#include "designer/DesignMaster.h"
#include "designer/ProcessorList.h"
#include "engine/ZlibWrappers.h"

namespace fs = std::filesystem;
using namespace design_export;

namespace {

// The image holds one design: far below this, even with every picture in it.
constexpr size_t kMaxImage = size_t{256} << 20;

std::string ProgramFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

// RAII: the master's updates held while the design is written.
struct THeldUpdates {
  explicit THeldUpdates(TSPMaster& m) : Master(m) { Master.BeginUpdate(); }
  ~THeldUpdates() { Master.EndUpdate(); }
  TSPMaster& Master;
};

}  // namespace

bool IsPluginExportName(const std::string& fileName) {
  return fileName.size() > 3 && fileName.compare(fileName.size() - 3, 3, ".so") == 0;
}

std::string DesignCorePath() {
  if (const char* given = std::getenv("ZARVO_DESIGN_CORE"); given && *given) return given;
  const std::string bin = ProgramFolder();
  if (bin.empty()) return std::string(kCoreFolder) + "/" + kCoreFileName;
  std::error_code ec;
  for (const fs::path& folder : {fs::path(bin) / kCoreFolder, fs::path(bin).parent_path() / kCoreFolder}) {
    const fs::path core = folder / kCoreFileName;
    if (fs::is_regular_file(core, ec)) return core.string();
  }
  return (fs::path(bin).parent_path() / kCoreFolder / kCoreFileName).string();
}

void InitDesignExportMarkers() {
  static_assert(sizeof kFirstMarker == kMarkerSize + 1 && sizeof kSecondMarker == kMarkerSize + 1);
  // The markers and addends are fixed (shared with the core); what start-up
  // can tell is whether exports will find the core.
  std::error_code ec;
  const std::string core = DesignCorePath();
  TraceLog("Design export core: " + core + (fs::is_regular_file(core, ec) ? "" : " (missing)"));
}

std::vector<uint8_t> BuildExportBlock(TSPList& list) {
  TMemoryStream image;
  WriteExportImage(image, list);
  image.SetPosition(0);
  TMemoryStream packed;
  if (!CompressStreamBlocks(image, packed)) throw EStreamError("the design could not be compressed");
  std::vector<uint8_t> block = std::move(packed.Bytes());
  for (size_t j = 0; j < block.size(); ++j) block[j] = Scramble(block[j], j);
  return block;
}

bool ExtractExportImage(const uint8_t* file, size_t size, std::vector<uint8_t>& image, std::string* error) {
  image.clear();
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (!file || size < kTrailerSize) return fail("the file is too short to hold a design");
  uint32_t n = 0;
  std::memcpy(&n, file + size - kTrailerSize, kTrailerSize);
  if (n < 4 || n > kMaxBlockSize || n > size - kTrailerSize) return fail("the design block's length is out of range");
  const uint8_t* block = file + size - kTrailerSize - n;
  std::vector<uint8_t> packed(block, block + n);
  for (size_t j = 0; j < packed.size(); ++j) packed[j] = Unscramble(packed[j], j);
  std::string why;
  if (!DecompressStreamBlocks(packed.data(), packed.size(), image, kMaxImage, &why)) {
    if (error) *error = "the design block is damaged: " + why;
    return false;
  }
  return true;
}

bool ReadExportedDesign(const uint8_t* file, size_t size, TSPList& list, std::string& version, std::string* error) {
  std::vector<uint8_t> image;
  return ExtractExportImage(file, size, image, error) && ReadExportImage(image, list, version, error);
}

std::string ExportDesignAsPlugin(TSPMaster& master, const std::string& soPath, const std::string& corePath) {
  const std::string core = corePath.empty() ? DesignCorePath() : corePath;
  std::vector<uint8_t> bytes;
  if (!ReadWhole(core, bytes) || bytes.empty())
    return "The plug-in core " + std::string(kCoreFileName) + " was not found (looked for " + core +
           "). Nothing was written.";
  if (!master.List()) return "There is no design to export.";
  try {
    std::vector<uint8_t> block;
    {
      THeldUpdates held(master);
      block = BuildExportBlock(*master.List());
    }
    const uint32_t n = static_cast<uint32_t>(block.size());
    bytes.insert(bytes.end(), block.begin(), block.end());
    const auto* length = reinterpret_cast<const uint8_t*>(&n);
    bytes.insert(bytes.end(), length, length + kTrailerSize);
    WriteFileSafely(soPath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::error_code ec;
    fs::permissions(soPath, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
  } catch (const std::exception& e) {
    return std::string("The plug-in could not be written: ") + e.what();
  }
  return {};
}
