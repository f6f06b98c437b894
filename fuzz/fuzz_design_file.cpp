// Design files (.scd), module files (.sci) and bare design streams as a
// design-host card stores them. The first byte picks the kind (0 design,
// 1 module, 2 bare stream); the rest is the file. What was read must write,
// read and write again to the same bytes.
#include "FuzzSupport.h"
#include "designer/DesignFile.h"
#include "designer/PanelRecord.h"
#include "designer/ProcessorList.h"
#include "designer/SPSwitches.h"
#include "ui/PictureDecoder.h"

namespace {

TFuzzBytes Write(TSPList& list, TDesignFileKind kind) {
  TMemoryStream s;
  switch (kind) {
    case TDesignFileKind::Design: WriteDesignFile(s, list); break;
    case TDesignFileKind::Module: WriteModuleFile(s, list); break;
    case TDesignFileKind::Stream: WriteDesign(s, list); break;
  }
  return s.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const auto kind = static_cast<TDesignFileKind>(in.TakeByte() % 3);
  TSPList list;
  list.SetTopLevel(kind != TDesignFileKind::Module);
  list.SeedIds(1);
  std::string version, error;
  if (!ReadDesignFileBytes(in.Rest(), list, kind, version, &error)) return 0;
  if (kind == TDesignFileKind::Module && list.ProcessorCount() == 0) return 0;
  const TFuzzBytes first = Write(list, kind);
  TSPList again;
  again.SetTopLevel(kind != TDesignFileKind::Module);
  again.SeedIds(1);
  if (!ReadDesignFileBytes(first, again, kind, version, &error)) FuzzOwnOutputRefused("design", error);
  // A module gets a fresh id each time it is opened.
  if (kind == TDesignFileKind::Module && again.ProcessorCount() > 0) again.Processor(0)->Id = list.Processor(0)->Id;
  FuzzExpectSameBytes("design", first, Write(again, kind));
  // What the panel of the design reads: its presets, pictures, parameter order, snapping.
  for (const TSPXPreset& preset : list.Presets) {
    TMemoryStream s;
    s.WriteBuffer(preset.Record.data(), preset.Record.size());
    s.SetPosition(0);
    TPanelRecord record;
    try {
      if (ParsePanelRecord(s, record, true)) ApplyPanelRecord(list, record, 0);
    } catch (const EStreamError&) {
    }
  }
  std::vector<TSPGuiController*> controls;
  CollectParamControls(list, controls);
  list.ForEachProcessor([](TSPBase* p) {
    if (auto* picture = dynamic_cast<TSPPicture*>(p)) {
      TPicture decoded;
      DecodePicture(std::string(picture->Picture.Bytes.begin(), picture->Picture.Bytes.end()), decoded);
    }
  });
  list.SnapAllToGrid(8);
  return 0;
}
