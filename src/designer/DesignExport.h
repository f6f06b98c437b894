#pragma once
// A design saved as a stand-alone plug-in library: a copy of the plug-in core
// (zarvo-design-core.so) with the design appended (DesignExportFormat.h). The
// core finds the design at its own end when a host loads it.

#include <cstdint>
#include <string>
#include <vector>

class TSPList;
class TSPMaster;

// The save dialog's file type for an export.
inline constexpr char kPluginFileFilter[] = "VST Plugins (*.so)";

// True when the chosen name makes the save an export (ends in ".so").
bool IsPluginExportName(const std::string& fileName);

// The core library: $ZARVO_DESIGN_CORE when set, else lib/zarvo/ beside the
// program (the build folder's layout and the installed one: <bin>/../lib/zarvo).
std::string DesignCorePath();

// Writes the design as a plug-in library at soPath through the safe file
// write (a failed write leaves no partial library in its place). Holds the
// master's updates meanwhile. "" on success, else the text to show the user;
// without the core nothing is written. corePath empty: DesignCorePath(). GUI thread.
std::string ExportDesignAsPlugin(TSPMaster& master, const std::string& soPath, const std::string& corePath = {});

// Start-up: notes in the trace log where the core is (or that it is missing).
void InitDesignExportMarkers();

// The pieces, for tests and tools.
// The compressed, scrambled block of a design (no core, no length).
std::vector<uint8_t> BuildExportBlock(TSPList& list);
// The block of an exported file, unscrambled and unpacked to the design image;
// every length checked. False with the reason.
bool ExtractExportImage(const uint8_t* file, size_t size, std::vector<uint8_t>& image, std::string* error);
// Reads an exported file's design into an empty top-level list (the core's road).
bool ReadExportedDesign(const uint8_t* file, size_t size, TSPList& list, std::string& version, std::string* error);
