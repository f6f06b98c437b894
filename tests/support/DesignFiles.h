#pragma once
// A small design file for tests that open designs: one output sum, written
// with the designer's own writer.
#include <fstream>
#include <string>

#include "designer/DesignFile.h"
#include "designer/modules/DesignerModules.h"

inline void WriteOutputOnlyDesign(const std::string& file) {
  RegisterDesignerModules();
  TSPList design;
  design.SetTopLevel(true);
  TProcessorInfo info;
  info.TypeCode = mcOutputChannelSum;
  info.New = true;
  design.CreateProcessor(info);
  TMemoryStream bytes;
  WriteDesignFile(bytes, design);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.Bytes().data()), static_cast<std::streamsize>(bytes.GetSize()));
}
