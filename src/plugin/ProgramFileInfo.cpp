#include "plugin/ProgramFileInfo.h"

#include <cctype>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "base/FileSearch.h"
#include "plugin/ParamCtrlMap.h"
#include "plugin/ProgramImage.h"
#include "plugin/SubPresets.h"
#include "plugin/SynthCardFile.h"
#include "song/xsStreamUtils.h"

namespace {

std::string IdText(int32_t id) {
  std::string t;
  for (int s = 24; s >= 0; s -= 8) {
    const char c = static_cast<char>((static_cast<uint32_t>(id) >> s) & 0xFF);
    t += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
  }
  return "'" + t + "' (" + std::to_string(id) + ")";
}

// The program names of a program list ("DcHnK"); false when its records are opaque.
bool ProgramListNames(TStream& s, std::vector<std::string>& names) {
  try {
    char tag[5];
    s.ReadBuffer(tag, 5);
    if (std::memcmp(tag, "DcHnK", 5) != 0) return false;
    const int16_t v = ReadInt16(s);
    s.Seek(2 * ((v >= 15) + (v >= 17) + (v >= 18) + (v >= 23)));
    TParamCtrlMap map;
    map.ReadFromStream(s);
    if (!map.ReadProblem().empty()) return false;
    const int32_t count = ReadInt32(s);
    CheckCount(s, count, 14, "program count");
    for (int32_t i = 0; i < count; ++i) {
      if (!ReadTag(s, "PgCn")) return false;
      ReadInt16(s);
      std::string name;
      ReadAnsiStrFromStream(s, name);
      const int32_t c = ReadInt32(s);
      CheckCount(s, c, 4, "value count");
      s.Seek(4 * static_cast<int64_t>(c));
      std::vector<TStoredSubPresetGroup> groups;
      ReadSubPresetBlock(s, groups);
      names.push_back(name);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void Names(std::ostringstream& o, const std::vector<std::string>& names) {
  o << "Names:\n";
  for (size_t i = 0; i < names.size(); ++i) o << "  " << i << ": " << names[i] << "\n";
}

std::string DescribeVst(TStream& s) {
  const TVstFileSummary r = SummariseVstFile(s);
  std::ostringstream o;
  const bool chunk = r.Magic == "FPCh" || r.Magic == "FBCh";
  const bool bank = r.Magic == "FxBk" || r.Magic == "FBCh";
  o << "Form: " << r.Magic << " (" << (chunk ? "chunk " : "parameter ") << (bank ? "bank" : "program") << ")\n";
  o << "Format version: " << r.FormatVersion << "\n";
  o << "Plug-in id: " << IdText(r.PluginId) << "\n";
  o << "Plug-in version: " << r.PluginVersion << "\n";
  if (bank || r.Magic == "FPCh") o << "Programs: " << r.Count << "\n";
  if (r.ValueCount >= 0) o << "Values per program: " << r.ValueCount << "\n";
  if (r.ChunkSize >= 0) o << "Chunk size: " << r.ChunkSize << "\n";
  std::vector<std::string> names = r.Names;
  if (r.Magic == "FBCh") {
    std::vector<uint8_t> bytes(static_cast<size_t>(r.ChunkSize));
    s.SetPosition(160);
    s.ReadBuffer(bytes.data(), bytes.size());
    TMemoryStream chunk(std::move(bytes));
    if (!ProgramListNames(chunk, names)) {
      o << "Names: (opaque chunk)\n";
      return o.str();
    }
  }
  Names(o, names);
  return o.str();
}

std::string DescribePch(TStream& s) {
  TSynthCardFile f;
  if (!f.ReadFrom(s)) throw std::runtime_error(f.Problem);
  if (f.Version.empty()) throw std::runtime_error("not a legacy bank (no \"KVRMSCPR\" signature)");
  std::ostringstream o;
  o << "Form: legacy bank, version " << f.Version << "\n";
  o << "Card: " << f.CardName << "\n";
  o << "Presets: " << f.PresetCount << "\n";
  o << "Values per preset: " << f.ValuesPerPreset << "\n";
  std::vector<std::string> names;
  for (const auto& p : f.Presets) names.push_back(p.Name);
  Names(o, names);
  return o.str();
}

std::string DescribeSpi(TStream& s) {
  TSubPreset p;
  int16_t id = 0;
  if (!ReadSubPresetRecord(s, id, p)) throw std::runtime_error("not a sub-preset (no \"sPsT\" tag)");
  std::ostringstream o;
  o << "Form: sub-preset\nGroup id: " << id << "\nName: " << p.Name << "\nValues: " << p.Values.size() << "\n";
  return o.str();
}

std::string DescribeSpf(TStream& s) {
  TStoredSubPresetGroup g;
  if (!ReadSubPresetGroupRecord(s, g)) throw std::runtime_error("not a sub-preset bank (no \"SpGp\" tag)");
  std::ostringstream o;
  o << "Form: sub-preset bank\nGroup id: " << g.Id << "\nSub-presets: " << g.SubPresets.size() << "\n";
  std::vector<std::string> names;
  for (const auto& p : g.SubPresets) names.push_back(p.Name + " (" + std::to_string(p.Values.size()) + " values)");
  Names(o, names);
  return o.str();
}

}  // namespace

std::string DescribeProgramFile(const std::string& path) {
  std::string ext = ExtensionOf(path);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  try {
    TFileStream f(path, TFileMode::OpenRead);
    if (ext == "fxp" || ext == "fxb") return DescribeVst(f);
    if (ext == "pch") return DescribePch(f);
    if (ext == "spi") return DescribeSpi(f);
    if (ext == "spf") return DescribeSpf(f);
    throw std::runtime_error("not a program or preset file");
  } catch (const std::exception& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}
