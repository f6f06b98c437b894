#pragma once
// The VST menu's view of the plug-in folders: every library below them, with
// what the information cache knows of it, and the scan that fills the cache.
// Each unknown library is probed in a child (PluginScan), so a library that
// crashes or hangs is only noted. GUI thread.

#include <functional>
#include <string>
#include <vector>

struct TPluginLibrary {
  std::string File;    // full path
  std::string Folder;  // the folder below the listed one ("" at its top)
  std::string Caption; // the plug-in's own name once probed, else the file name without ".so"
  bool Probed = false; // the cache knows the file as it is now
  bool IsSynth = false;
};

// The VST plug-ins under the folders (recursively, sorted per folder) that the
// cache knows as they are now: a library not probed yet waits for a scan.
std::vector<TPluginLibrary> ListPluginLibraries(const std::vector<std::string>& folders);

// Probes every library under the folders that the cache does not know yet.
// progress(done, total, file) is asked before each probe; false stops the scan.
// Answers the count of libraries probed.
int ScanPluginLibraries(const std::vector<std::string>& folders,
                        const std::function<bool(int, int, const std::string&)>& progress = {});
