#pragma once
// The legacy card preset file (".pch"): a named set of presets, each a name
// and a row of 32-bit integer values. Read only; the plug-in base imports it
// into a card's programs.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "plugin/ParamDescriptor.h"

struct TSynthCardPreset {
  std::string Name;             // UTF-8
  std::vector<int32_t> Values;  // ValuesPerPreset - SkipValues values
};

class TSynthCardFile {
 public:
  std::string FileName;
  int32_t SkipValues = 0;
  std::string CardName;
  std::string Version;  // "1.52" for old-style files
  int32_t PresetCount = 0;
  int32_t ValuesPerPreset = 0;
  std::vector<TSynthCardPreset> Presets;

  // Reads FileName. A missing file or a foreign signature leaves the object
  // empty and answers true (nothing to import); a damaged file (counts that
  // do not fit, fewer values than SkipValues) leaves it empty, answers false
  // and sets Problem.
  bool Read();
  // The same on a stream.
  bool ReadFrom(TStream& s);
  void Clear();
  std::string Problem;
};

// The first parameter a legacy preset's values belong to.
constexpr int32_t kLegacyFirstParam = 10;
// A legacy integer value in the normalised form of the descriptor by its
// legacy conversion kind; clamped to 0..1, the default where the range is empty.
float LegacyToNormalised(const TParamDescriptor& d, int32_t v);
