/*
 * Moves the export choices between the global settings, the TExportDialogValues the dialog shows
 * and the TExportSettings the export runs on. Numbers are clamped when loaded, because the stored
 * values can hold anything, and most are clamped again in FillExportSettings, because v may have
 * changed in between. The tail stays text in v; ExportTailSeconds is the one place that parses it,
 * for saving as well as for filling. ValidateExportDialog changes nothing in v, so
 * FillExportSettings does its own trimming and range repair and does not rely on the checks having
 * run.
 */
#include "sequencer/ExportAudioDialogModel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <limits>

#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "base/WorkerPool.h"

namespace {

std::string Lower(std::string s) {
  // Through unsigned char, because tolower is undefined for the negative values a plain char can
  // take, as in the bytes of accented UTF-8 letters.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The dot of the name's extension, after its last folder separator; npos when none.
size_t ExtensionDot(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/v1.2/take" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

}  // namespace

void LoadExportDialogSettings(TExportDialogValues& v) {
  // Only NORMALIZE, SAMPLERDELETE, KEYMIN and KEYMAX fall back on what v already holds; the other
  // keys fall back on the fixed values given here. The file name and the loop bounds in v are left
  // as they are.
  const char* s = kExportDialogSection;
  v.Normalize = ReadGlobalBool(s, "NORMALIZE", v.Normalize);
  v.ExportType = std::clamp(ReadGlobalInt(s, "EXPORTWHAT", 0), 0, 2);
  v.TailText = ReadGlobalString(s, "EXPORTTAILSIZE", "15");
  v.PrePlayPct = std::clamp(ReadGlobalInt(s, "PREPLAYPCT", 0), 0, 100);
  v.PrePlay = ReadGlobalBool(s, "PREPLAY", false);
  v.AutoImport = ReadGlobalBool(s, "AUTOIMPORTFILE", false);
  v.AutoEdit = ReadGlobalBool(s, "AUTOEDITFILE", false);
  v.ForceAllData = ReadGlobalBool(s, "FORCEALLDATA", false);
  v.UseProjectFn = ReadGlobalBool(s, "USEPROJECTFN", false);
  v.SamplerDelete = ReadGlobalBool(s, "SAMPLERDELETE", v.SamplerDelete);
  v.KeyMin = std::clamp(ReadGlobalInt(s, "KEYMIN", v.KeyMin), -24, 127);
  v.KeyMax = std::clamp(ReadGlobalInt(s, "KEYMAX", v.KeyMax), -24, 127);
  v.SamplerBankItem = std::clamp(ReadGlobalInt(s, "SAMPLERBANK", 0), 0, 129);
  v.SpacingItem = std::clamp(ReadGlobalInt(s, "SAMPLERSPACING", 0), 0, 23);
  v.TransposeItem = std::clamp(ReadGlobalInt(s, "TRANSPOSE", 48), 0, 96);
  v.Threads = std::clamp(ReadGlobalInt(s, "RENDERTHREADS", 0), 0, TWorkerPool::kMaxThreads);
}

void SaveExportDialogSettings(const TExportDialogValues& v) {
  const char* s = kExportDialogSection;
  WriteGlobalBool(s, "NORMALIZE", v.Normalize);
  WriteGlobalInt(s, "EXPORTWHAT", v.ExportType);
  // Stores the parsed number, not the typed text: " +7 " is kept as 7 and "abc" as 0.
  WriteGlobalInt(s, "EXPORTTAILSIZE", ExportTailSeconds(v.TailText));
  WriteGlobalInt(s, "PREPLAYPCT", v.PrePlayPct);
  WriteGlobalBool(s, "PREPLAY", v.PrePlay);
  WriteGlobalBool(s, "AUTOIMPORTFILE", v.AutoImport);
  WriteGlobalBool(s, "AUTOEDITFILE", v.AutoEdit);
  WriteGlobalBool(s, "FORCEALLDATA", v.ForceAllData);
  WriteGlobalBool(s, "USEPROJECTFN", v.UseProjectFn);
  WriteGlobalString(s, "EXPORTFN", v.FileName);
  WriteGlobalInt(s, "KEYMIN", v.KeyMin);
  WriteGlobalInt(s, "KEYMAX", v.KeyMax);
  WriteGlobalInt(s, "SAMPLERBANK", v.SamplerBankItem);
  WriteGlobalInt(s, "SAMPLERSPACING", v.SpacingItem);
  WriteGlobalInt(s, "TRANSPOSE", v.TransposeItem);
  WriteGlobalBool(s, "SAMPLERDELETE", v.SamplerDelete);
  WriteGlobalInt(s, "RENDERTHREADS", v.Threads);
}

int32_t ExportTailSeconds(const std::string& text) {
  const std::string t = TrimText(text);
  int64_t seconds = 0;
  // from_chars takes a minus but no plus, so a leading plus is stepped over by hand.
  const char* first = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
  auto [end, ec] = std::from_chars(first, t.data() + t.size(), seconds);
  // Every character must be used up, so "12s" gives 0. On overflow from_chars still moves end past
  // all the digits, so a number that is too long passes here and is told apart by ec below.
  if (t.empty() || end != t.data() + t.size()) return 0;
  // A number too long for 64 bits is still a long tail.
  if (ec == std::errc::result_out_of_range) return first[0] == '-' ? 0 : kMaxExportTailSeconds;
  // Catches a lone "+", where nothing is left to parse and end still equals the end of the text.
  if (ec != std::errc()) return 0;
  return static_cast<int32_t>(std::clamp<int64_t>(seconds, 0, kMaxExportTailSeconds));
}

// Cannot overflow: the largest tail gives 2147483000, and one second more would pass the 32-bit
// limit of 2147483647.
int32_t ExportTailMs(const std::string& text) { return ExportTailSeconds(text) * 1000; }

std::string WithFormatExtension(const std::string& name, const TAudioFormat& format) {
  const std::string ext = format.FileExtension();
  // libsndfile gone: no extension to give.
  if (ext.empty() || ext[0] != '.') return name;
  std::string n = TrimText(name);
  const size_t dot = ExtensionDot(n);
  const std::string own = dot == std::string::npos ? std::string() : n.substr(dot);
  // Compared without case, so "take.WAV" keeps its spelling for a ".wav" format.
  if (Lower(own) == Lower(ext)) return n;
  // Whatever follows the last dot counts as the extension: with ".wav", "take.mp3" becomes
  // "take.wav" and "take 1.5" becomes "take 1.wav".
  if (dot != std::string::npos) n.resize(dot);
  return n + ext;
}

std::string ExportFormatFile() {
  // No program folder yet (tests, tools): nowhere to keep it.
  const std::string& system = DataFolders().SystemFolder;
  return system.empty() ? std::string() : system + "exportformat.fmt";
}

std::string ProjectExportFileName(const std::string& folder, const std::string& projectFile, const TAudioFormat& format) {
  const size_t slash = projectFile.find_last_of('/');
  const std::string projectFolder = slash == std::string::npos ? std::string() : projectFile.substr(0, slash + 1);
  std::string title = projectFile.substr(projectFolder.size());
  // A dot in first place is part of the title, so ".demo" stays whole instead of becoming empty.
  if (const size_t dot = title.find_last_of('.'); dot != std::string::npos && dot > 0) title.resize(dot);
  if (title.empty()) title = "Untitled";
  std::string where = folder.empty() ? projectFolder : folder;
  if (!where.empty() && where.back() != '/') where += '/';
  // The ".wav" is there to be replaced: without it a title such as "Blues.v2" would lose its ".v2"
  // to the format's extension. It remains when the format has no extension to give.
  return WithFormatExtension(where + title + ".wav", format);
}

bool ValidateExportDialog(const TExportDialogValues& v, int32_t formatKind, int32_t tpqn) {
  const std::string name = TrimText(v.FileName);
  if (name.empty()) {
    ShowErrorMessage("Must have a filename ...");
    return false;
  }
  std::error_code ec;
  // With ec given, exists reports a failed lookup as false instead of throwing, and the question
  // is then skipped.
  if (std::filesystem::exists(name, ec) && !ConfirmYesNo("That file already exists, do you want to overwrite it?"))
    return false;
  if (v.ExportType == ewSampleSelection) {
    // The format matters only when a bank is chosen; with item 0 nothing goes into the sampler and
    // any kind passes.
    if (v.SamplerBankItem > 0 && formatKind != akPcm) {
      ShowInfoMessage("Can only import PCM waves into the sampler. Change the format to PCM.");
      return false;
    }
    // Subtracted in 64 bits, since two distant 32-bit ticks could overflow. With a tpqn of 120 the
    // question comes above 3840 ticks; a tpqn of 0 or less counts as 1.
    const int64_t length = int64_t(v.LoopEnd) - v.LoopStart;
    if (length > 32 * int64_t(std::max(1, tpqn)) && !ConfirmYesNo("The loop is possibly too long for sampling. Continue anyway?"))
      return false;
  }
  return true;
}

void FillExportSettings(const TExportDialogValues& v, int32_t /*tpqn*/, int32_t songEndTick, TExportSettings& s) {
  s.FileName = TrimText(v.FileName);
  if (v.ExportType == ewWholeSong) {
    s.StartTick = 0;
    // The song ends at its last tick: the tail setting alone decides what rings out after it.
    s.EndTick = std::max(0, songEndTick);
  } else {
    s.StartTick = std::max(0, v.LoopStart);
    s.EndTick = v.LoopEnd;
  }
  // An empty or reversed range becomes one tick long, so an empty song gives 0 to 1. The start is
  // first held one below the 32-bit maximum, or adding 1 to it could overflow.
  if (s.EndTick <= s.StartTick) {
    s.StartTick = std::min(s.StartTick, std::numeric_limits<int32_t>::max() - 1);
    s.EndTick = s.StartTick + 1;
  }
  s.PrePlay = v.PrePlay;
  s.Normalise = v.Normalize;
  s.PrePlayFraction = static_cast<float>(std::clamp(v.PrePlayPct, 0, 100)) / 100.0f;
  s.Tail = ExportTailMs(v.TailText);
  s.Import = v.AutoImport;
  // Editing needs the imported file, so the edit choice has no effect without the import.
  s.Edit = v.AutoImport && v.AutoEdit;
  s.UseAllData = v.ForceAllData;
  s.SampleMode = v.ExportType == ewSampleSelection;
  s.SamplerBank = std::clamp(v.SamplerBankItem, 0, 129);
  s.Transpose = std::clamp(v.TransposeItem, 0, 96) - 48;
  s.Spacing = std::clamp(v.SpacingItem, 0, 23) + 1;
  // The dialog's keys go down to -24 but the export's start at 0. The upper key is raised to the
  // lower one if needed: 60 and 50 give 60 to 60, never a reversed range.
  s.KeyMin = std::max(0, v.KeyMin);
  s.KeyMax = std::max(s.KeyMin, v.KeyMax);
  s.DeleteAfterImport = v.SamplerDelete;
  s.Threads = std::clamp(v.Threads, 0, TWorkerPool::kMaxThreads);
}
