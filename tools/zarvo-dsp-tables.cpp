// Build step: computes the shared DSP tables once and writes them for the
// programs to carry as read-only data (src/dsp/PrebuiltDspTables.h).
#include <cstdio>
#include <string>

#include "dsp/DSPCurves.h"
#include "dsp/PrebuiltDspTables.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zarvo-dsp-tables OUTPUT\n");
    return 2;
  }
  UsePrebuiltDspTables(false);
  InitSharedDspTables();
  std::string error;
  if (!WritePrebuiltDspTables(argv[1], error)) {
    std::fprintf(stderr, "zarvo-dsp-tables: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
