#pragma once
// Design streams, design files (.scd) and module files (.sci). A design
// stream is the list header, the processors with their ports and own data,
// the wires, the panel presets and the design's own skin. Readers check every
// count and length against the bytes left, refuse unknown type codes and deep
// nesting, and throw EStreamError; nothing is half-read into a live design.
// GUI thread (or any thread on a list no audio thread sees).

#include <cstdint>
#include <string>
#include <vector>

#include "base/Streams.h"

class TSPBase;
class TSPList;

enum class TDesignFileKind { Design, Module, Stream };

inline constexpr char kDesignSignature[] = "KVRMSCDM";
inline constexpr char kModuleSignature[] = "KVRMSCDC";
inline constexpr int32_t kFileHeadSize = 1012;
// Custom processors nest designs; deeper nesting than this is refused.
inline constexpr int kMaxDesignNesting = 12;

// While one lives on this thread, WriteDesign writes the export form (the
// embedded skin chosen as for an export, each design stream, nested ones too,
// ended by the first export marker) and ReadDesign expects that marker.
class TDesignExportScope {
 public:
  TDesignExportScope();
  ~TDesignExportScope();
  TDesignExportScope(const TDesignExportScope&) = delete;
  TDesignExportScope& operator=(const TDesignExportScope&) = delete;
  static bool Active();
};

void WriteDesign(TStream& s, TSPList& list);
// version receives the stream's own (sanitised) version text.
void ReadDesign(TStream& s, TSPList& list, std::string& version, int depth = 0);
void WriteDesignHeader(TStream& s, TSPList& list);
void ReadDesignHeader(TStream& s, TSPList& list, std::string& version);
// selectedOnly: the structure editor's copy (the count is patched afterwards).
void WriteProcessors(TStream& s, const TSPList& list, bool selectedOnly);
void ReadProcessors(TStream& s, TSPList& list, const std::string& version, int depth);
void WriteProcessor(TStream& s, const TSPBase& p);
TSPBase* ReadProcessor(TStream& s, TSPList& list, const std::string& version, int depth);
void WriteConnections(TStream& s, const TSPList& list, bool selectedOnly);
void ReadConnections(TStream& s, TSPList& list);
void WritePanelPresets(TStream& s, const TSPList& list);
void ReadPanelPresets(TStream& s, TSPList& list, const std::string& version);

void WriteDesignFile(TStream& s, TSPList& list);
// The list's first processor as a module.
void WriteModuleFile(TStream& s, TSPList& list);
// One processor as a module image (file head and the processor).
void WriteModuleImage(TStream& s, const TSPBase& p);
// Reads a whole image (file head included unless kind is Stream) into an
// empty list. False with the reason in *error; the list may then hold part
// of the design and is to be thrown away.
bool ReadDesignFileBytes(const std::vector<uint8_t>& bytes, TSPList& list, TDesignFileKind kind,
                         std::string& version, std::string* error);

// The image an exported plug-in carries: the design file head, the second
// and first export markers, then the design stream in the export form.
void WriteExportImage(TStream& s, TSPList& list);
// Reads such an image into an empty top-level list; false with the reason.
bool ReadExportImage(const std::vector<uint8_t>& bytes, TSPList& list, std::string& version, std::string* error);

// A short description of a file for tools: kind, versions, counts.
struct TDesignFileSummary {
  TDesignFileKind Kind = TDesignFileKind::Design;
  std::string FileVersion;
  std::string DesignVersion;
  int32_t Processors = 0;   // top level
  int32_t AllProcessors = 0;  // nested ones included
  int32_t Wires = 0;
  int32_t Presets = 0;
  int32_t Voices = 0;
  std::string Caption;
};
bool SummarizeDesignFile(const std::vector<uint8_t>& bytes, TDesignFileSummary& summary, std::string* error);
