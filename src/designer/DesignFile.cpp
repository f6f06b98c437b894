#include "designer/DesignFile.h"

#include <algorithm>
#include <cstring>

#include "designer/CardSums.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignExportFormat.h"
#include "designer/ModuleCodes.h"
#include "designer/ProcessorList.h"
#include "designer/SPSwitches.h"
#include "designer/VersionText.h"
#include "song/xsStreamUtils.h"

namespace {

constexpr int kOldPresetSlots = 128;

void Need(TStream& s, int64_t bytes, const char* what) {
  if (bytes < 0 || s.Remaining() < bytes)
    throw EStreamError(std::string(what) + " is cut short (" + std::to_string(s.Remaining()) + " bytes left)");
}

void ReadText(TStream& s, std::string& text, bool longText) {
  if (longText) ReadAnsiStrFromStream(s, text);
  else ReadShortStrFromStream(s, text);
}

void SkipExtension(TStream& s) {
  const int32_t n = ReadInt32(s);
  if (n <= 0) return;
  Need(s, n, "extension");
  s.Seek(n);
}

void ReadExact(TStream& s, std::string& out, size_t n) {
  out.assign(n, '\0');
  s.ReadBuffer(out.data(), n);
}

// ---- ports ----------------------------------------------------------------------------

void WritePort(TStream& s, const TSPIOPort& p) {
  WriteShortStrToStream(s, p.Name);
  WriteShortStrToStream(s, p.Label);
  WriteAnsiStrToStream(s, p.Description);
  WriteByte(s, p.Disabled ? 1 : 0);
  WriteByte(s, p.IsInput ? 1 : 0);
  WriteByte(s, p.Visible ? 1 : 0);
  WriteExtended(s, p.Min);
  WriteExtended(s, p.Max);
  WriteExtended(s, p.Default);
  WriteExtended(s, p.Step);
  WriteInt16(s, p.Kind);
  s.WriteBuffer(p.Reserved, sizeof p.Reserved);
  WriteInt32(s, 0);
}

void ReadPort(TStream& s, TSPIOPort& p, const std::string& version) {
  ReadShortStrFromStream(s, p.Name);
  p.Name = CutTo8BitLength(p.Name, 32);
  ReadShortStrFromStream(s, p.Label);
  p.Label = CutTo8BitLength(p.Label, 32);
  ReadText(s, p.Description, VersionAtLeast(version, "1.48"));
  p.Disabled = ReadByte(s) != 0;
  p.IsInput = ReadByte(s) != 0;
  p.Visible = ReadByte(s) != 0;
  p.Min = ReadExtended(s);
  p.Max = ReadExtended(s);
  p.Default = ReadExtended(s);
  p.Step = ReadExtended(s);
  p.Kind = ReadInt16(s);
  s.ReadBuffer(p.Reserved, sizeof p.Reserved);
  SkipExtension(s);
  p.Connections.clear();
  p.Value = 0.0;
  p.Marker[1] = p.Marker[2] = 0;
}

int64_t MinPortBytes(const std::string& version) { return VersionAtLeast(version, "1.48") ? 69 : 67; }

// ---- old property records ----------------------------------------------------------------

void SkipOldProperty(TStream& s) {
  std::string a, b;
  ReadShortStrFromStream(s, a);
  ReadShortStrFromStream(s, b);
  const int16_t kind = ReadInt16(s);
  if (kind == 1) Need(s, 1, "property"), s.Seek(1);
  else if (kind == 2 || (kind >= 5 && kind <= 15)) Need(s, 4, "property"), s.Seek(4);
  else if (kind == 3) Need(s, 8, "property"), s.Seek(8);
  else if (kind == 4) ReadShortStrFromStream(s, a);
  Need(s, 12, "property");
  s.Seek(12);
  SkipExtension(s);
}

// ---- legacy list settings -----------------------------------------------------------------

void SkipBytes(TStream& s, int64_t n, const char* what) {
  Need(s, n, what);
  s.Seek(n);
}

void SkipLegacyListSettings(TStream& s) {
  if (ReadByte(s) == 0) SkipBytes(s, 2, "list settings");
  if (ReadByte(s) == 0) SkipBytes(s, 3, "list settings");
  if (ReadByte(s) == 0) {
    TFontData font;
    ReadFontFromStream(s, font);
    SkipBytes(s, 3 + 2 + 2 + 4 + 4, "list settings");
  }
  std::string text;
  ReadShortStrFromStream(s, text);
  if (ReadByte(s) == 0) {
    SkipBytes(s, 4 + 1 + 2 + 2 + 4 + 1 + 1, "list settings");
    TPictureData picture;
    std::string name;
    ReadPictureFromStream(s, picture, name);
  }
}

// ---- presets -------------------------------------------------------------------------------

struct TOldPresetItem {
  int32_t Id;
  double Value;
};
struct TOldPreset {
  std::string Name;
  std::vector<TOldPresetItem> Items;
};

void WriteLE32(std::vector<uint8_t>& b, int32_t v) {
  uint8_t x[4];
  std::memcpy(x, &v, 4);
  b.insert(b.end(), x, x + 4);
}

void ConvertOldPresets(TSPList& list, std::vector<TOldPreset>& old, bool clean) {
  list.Presets.clear();
  for (auto& p : old) {
    const std::string name = TrimControl(p.Name);
    if (name.empty()) continue;
    if (clean) {
      // Within one preset only the last item of an id stays.
      std::vector<TOldPresetItem> kept;
      for (size_t i = 0; i < p.Items.size(); ++i) {
        bool later = false;
        for (size_t j = i + 1; j < p.Items.size(); ++j) later = later || p.Items[j].Id == p.Items[i].Id;
        if (!later) kept.push_back(p.Items[i]);
      }
      p.Items = std::move(kept);
    }
    TSPXPreset preset;
    preset.Name = name;
    auto& b = preset.Record;
    b.insert(b.end(), {'P', 'c', 'C', 'k', 1, 0});
    const std::string raw = Utf8ToCp1252(name);
    WriteLE32(b, static_cast<int32_t>(raw.size()));
    b.insert(b.end(), raw.begin(), raw.end());
    for (const auto& item : p.Items) {
      WriteLE32(b, item.Id);
      WriteLE32(b, 4);
      const float f = static_cast<float>(item.Value);
      int32_t bits;
      std::memcpy(&bits, &f, 4);
      WriteLE32(b, bits);
    }
    WriteLE32(b, static_cast<int32_t>(TSPList::kPresetEndMarker));
    list.Presets.push_back(std::move(preset));
  }
}

void ReadOldPresets(TStream& s, TSPList& list, const std::string& version) {
  if (s.Remaining() == 0) return;  // an absent block at the end
  std::vector<TOldPreset> old(kOldPresetSlots);
  const int32_t n = ReadInt32(s);
  const bool slotted = VersionAtLeast(version, "1.63");
  CheckCount(s, n, slotted ? 10 : 10, "preset count");
  for (int32_t i = 0; i < n; ++i) {
    TOldPreset scratch;
    TOldPreset* into = &scratch;
    if (slotted) {
      const int32_t slot = ReadInt32(s);
      if (slot >= 0 && slot < kOldPresetSlots) into = &old[static_cast<size_t>(slot)];
    } else if (i < kOldPresetSlots) {
      into = &old[static_cast<size_t>(i)];
    }
    ReadShortStrFromStream(s, into->Name);
    const int32_t m = ReadInt32(s);
    CheckCount(s, m, slotted ? 8 : 12, "preset item count");
    into->Items.clear();
    for (int32_t k = 0; k < m; ++k) {
      TOldPresetItem item;
      item.Id = ReadInt32(s);
      if (slotted) {
        float f;
        s.ReadBuffer(&f, 4);
        item.Value = f;
      } else {
        item.Value = ReadDouble(s);
      }
      into->Items.push_back(item);
    }
    if (!slotted) SkipExtension(s);
  }
  ConvertOldPresets(list, old, VersionBefore(version, "1.65"));
}

// An optional block may be absent at the end, but not cut inside its tag.
void CheckTagNotCut(TStream& s, int64_t tagLength, const char* what) {
  if (s.Remaining() > 0 && s.Remaining() < tagLength) throw EStreamError(std::string(what) + " is cut short");
}

void ReadPresetBlock(TStream& s, TSPList& list) {
  CheckTagNotCut(s, 4, "preset block");
  if (!ReadTag(s, "SpPs")) return;
  ReadInt16(s);
  const int32_t n = ReadInt32(s);
  CheckCount(s, n, 8, "preset count");
  for (int32_t i = 0; i < n; ++i) {
    TSPXPreset p;
    const int32_t nameLength = ReadInt32(s);
    CheckCount(s, nameLength, 1, "preset name length");
    std::string raw;
    ReadExact(s, raw, static_cast<size_t>(nameLength));
    p.Name = Cp1252ToUtf8(raw);
    const int32_t length = ReadInt32(s);
    CheckCount(s, length, 1, "preset length");
    p.Record.resize(static_cast<size_t>(length));
    s.ReadBuffer(p.Record.data(), p.Record.size());
    list.Presets.push_back(std::move(p));
  }
}

// ---- info block -----------------------------------------------------------------------------

void WriteInfoBlock(TStream& s, TSPList& list) {
  s.WriteBuffer("SCDINFO", 7);
  WriteShortStrToStream(s, list.Author);
  WriteShortStrToStream(s, list.EMail);
  WriteShortStrToStream(s, list.WebSite);
  WriteShortStrToStream(s, list.CaptionText);
  WriteAnsiStrToStream(s, list.Info);
  WriteShortStrToStream(s, list.VersionNumber);
  WriteShortStrToStream(s, list.PluginId);
  s.WriteBuffer("SPLISTX", 7);
  TSPList* top = list.TopList();
  WriteByte(s, list.FrameOnly ? 1 : 0);
  WriteInt32(s, top->SkinIndex);
  WriteInt32(s, list.StyleIndex);
  WriteByte(s, list.ShowCaption ? 1 : 0);
  WriteAnsiStrToStream(s, top->SkinFileName);
}

void ReadInfoBlock(TStream& s, TSPList& list, const std::string& version, int64_t end) {
  std::string tag;
  ReadExact(s, tag, 7);
  if (tag != "SCDINFO") {
    s.SetPosition(end);
    return;
  }
  ReadShortStrFromStream(s, list.Author);
  ReadShortStrFromStream(s, list.EMail);
  ReadShortStrFromStream(s, list.WebSite);
  ReadShortStrFromStream(s, list.CaptionText);
  ReadText(s, list.Info, VersionAtLeast(version, "1.48"));
  ReadShortStrFromStream(s, list.VersionNumber);
  if (VersionAtLeast(version, "1.64")) ReadShortStrFromStream(s, list.PluginId);
  const int64_t q = s.GetPosition();
  char x[7];
  if (s.Read(x, 7) != 7 || std::memcmp(x, "SPLISTX", 7) != 0) {
    s.SetPosition(q);
    return;
  }
  const bool frameOnly = ReadByte(s) != 0;
  if (VersionAtLeast(version, "1.63")) {
    list.FrameOnly = list.IsTopLevel() ? false : frameOnly;
    list.SkinIndex = ReadInt32(s);
    list.StyleIndex = ReadInt32(s);
    list.ShowCaption = ReadByte(s) != 0;
    ReadAnsiStrFromStream(s, list.SkinFileName);
  } else {
    list.FrameOnly = !list.IsTopLevel();
    SkipLegacyListSettings(s);
  }
}

}  // namespace

// ---- header -----------------------------------------------------------------------------------

void WriteDesignHeader(TStream& s, TSPList& list) {
  WriteInt32(s, list.PanelTop);
  WriteInt32(s, list.PanelLeft);
  WriteInt32(s, list.PanelHeight);
  WriteInt32(s, list.PanelWidth);
  WriteInt32(s, list.VoiceCount());
  WriteByte(s, list.UseParentVoices ? 1 : 0);
  WriteShortStrToStream(s, list.PresetBankFileName);
  s.WriteBuffer(kDesignWriterVersion, 4);
  for (int32_t v : {list.PanelWindowTop, list.PanelWindowHeight, list.PanelWindowLeft, list.PanelWindowWidth,
                    list.StructureWindowTop, list.StructureWindowHeight, list.StructureWindowLeft,
                    list.StructureWindowWidth})
    WriteInt32(s, v);
  WriteByte(s, static_cast<uint8_t>(list.StructureWindowState));
  WriteByte(s, list.PanelLocked ? 1 : 0);
  s.WriteBuffer(list.HeaderBlock, sizeof list.HeaderBlock);
  const int64_t p = s.GetPosition();
  WriteInt32(s, 0);
  WriteInfoBlock(s, list);
  const int64_t e = s.GetPosition();
  s.SetPosition(p);
  WriteInt32(s, static_cast<int32_t>(e - p));
  s.SetPosition(e);
}

void ReadDesignHeader(TStream& s, TSPList& list, std::string& version) {
  list.PanelTop = ReadInt32(s);
  list.PanelLeft = ReadInt32(s);
  list.PanelHeight = ReadInt32(s);
  list.PanelWidth = ReadInt32(s);
  list.SetVoiceCount(ReadInt32(s));
  list.UseParentVoices = ReadByte(s) != 0 && !list.IsTopLevel();
  ReadShortStrFromStream(s, list.PresetBankFileName);
  std::string raw;
  ReadExact(s, raw, 4);
  version = SanitizeVersionText(raw);
  int32_t w[8];
  for (auto& v : w) v = ReadInt32(s);
  const uint8_t state = ReadByte(s);
  const bool locked = ReadByte(s) != 0;
  if (VersionAtLeast(version, "1.08")) {
    list.PanelWindowTop = w[0];
    list.PanelWindowHeight = w[1];
    list.PanelWindowLeft = w[2];
    list.PanelWindowWidth = w[3];
    list.StructureWindowTop = w[4];
    list.StructureWindowHeight = w[5];
    list.StructureWindowLeft = w[6];
    list.StructureWindowWidth = w[7];
  }
  if (VersionAtLeast(version, "1.46")) list.StructureWindowState = state;
  if (VersionAtLeast(version, "1.47")) list.PanelLocked = locked;
  s.ReadBuffer(list.HeaderBlock, sizeof list.HeaderBlock);
  const int64_t p = s.GetPosition();
  const int32_t length = ReadInt32(s);
  if (length == 0) return;
  if (length < 4 || length - 4 > s.Remaining())
    throw EStreamError("info block length " + std::to_string(length) + " does not fit the stream");
  const int64_t end = p + length;
  ReadInfoBlock(s, list, version, end);
  if (s.GetPosition() > end) throw EStreamError("info block runs past its length");
}

// ---- processors -------------------------------------------------------------------------------

void WriteProcessor(TStream& s, const TSPBase& p) {
  WriteInt32(s, p.StructureX);
  WriteInt32(s, p.StructureY);
  WriteInt32(s, p.PanelX);
  WriteInt32(s, p.PanelY);
  WriteInt32(s, p.TypeCode);
  WriteAnsiStrToStream(s, TrimControl(p.Description));
  WriteShortStrToStream(s, TrimControl(p.Caption));
  WriteInt32(s, p.Id);
  const uint8_t zeros[16] = {};
  s.WriteBuffer(zeros, 16);
  WriteInt32(s, 0);
  WriteByte(s, p.VoiceIndexed ? 1 : 0);
  WriteByte(s, p.Muted ? 1 : 0);
  WriteInt32(s, p.InputCount());
  for (const auto& port : p.Inputs) WritePort(s, *port);
  WriteInt32(s, p.OutputCount());
  for (const auto& port : p.Outputs) WritePort(s, *port);
  if (const auto* c = dynamic_cast<const TSignalProcessorContainer*>(&p)) {
    WritePictureToStream(s, c->Picture, c->PictureFileName);
    WriteDesign(s, *c->InnerList);
  } else if (const auto* picture = dynamic_cast<const TSPPicture*>(&p)) {
    WritePictureToStream(s, picture->Picture, picture->FileName);
  }
  p.SaveToStream(s);
  WriteInt32(s, 0);
}

TSPBase* ReadProcessor(TStream& s, TSPList& list, const std::string& version, int depth) {
  TProcessorInfo info;
  info.X = ReadInt32(s);
  info.Y = ReadInt32(s);
  info.PanelX = ReadInt32(s);
  info.PanelY = ReadInt32(s);
  info.TypeCode = ReadInt32(s);
  ReadText(s, info.Description, VersionAtLeast(version, "1.48"));
  ReadShortStrFromStream(s, info.Caption);
  info.Id = ReadInt32(s);
  s.ReadBuffer(info.Reserved, 16);
  SkipExtension(s);
  if (info.TypeCode == mcCustomProcessor && depth + 1 > kMaxDesignNesting)
    throw EStreamError("custom processors nest deeper than " + std::to_string(kMaxDesignNesting) + " levels");
  if (!list.CreateProcessor(info) || !info.Processor) {
    if (info.TypeCode == mcOutputChannelSum && IsProcessorCodeKnown(mcOutputChannelSum))
      throw EStreamError("a design holds a second plug-in output");
    throw EStreamError("unknown processor type code " + std::to_string(info.TypeCode));
  }
  TSPBase* p = info.Processor;
  p->VoiceIndexed = ReadByte(s) != 0;
  p->Muted = ReadByte(s) != 0;
  if (VersionBefore(version, "1.63")) {
    const int32_t n = ReadInt32(s);
    CheckCount(s, n, 12, "property count");
    for (int32_t i = 0; i < n; ++i) SkipOldProperty(s);
  }
  const int64_t portBytes = MinPortBytes(version);
  const int32_t inputs = ReadInt32(s);
  CheckCount(s, inputs, portBytes, "input count");
  p->DisconnectAll();
  p->FreePorts();
  for (int32_t i = 0; i < inputs; ++i) {
    auto port = p->NewPort(true);
    ReadPort(s, *port, version);
    p->AppendInput(std::move(port));
  }
  const int32_t outputs = ReadInt32(s);
  CheckCount(s, outputs, portBytes, "output count");
  for (int32_t i = 0; i < outputs; ++i) {
    auto port = p->NewPort(false);
    ReadPort(s, *port, version);
    p->AppendOutput(std::move(port));
  }
  if (auto* c = dynamic_cast<TSignalProcessorContainer*>(p)) {
    ReadPictureFromStream(s, c->Picture, c->PictureFileName);
    std::string nestedVersion;
    ReadDesign(s, *c->InnerList, nestedVersion, depth + 1);
    c->SyncPorts();
  } else if (auto* picture = dynamic_cast<TSPPicture*>(p)) {
    ReadPictureFromStream(s, picture->Picture, picture->FileName);
  }
  p->LoadFromStream(s, version);
  SkipExtension(s);
  return p;
}

void WriteProcessors(TStream& s, const TSPList& list, bool selectedOnly) {
  const int64_t at = s.GetPosition();
  WriteInt32(s, list.ProcessorCount());
  int32_t written = 0;
  for (const auto& p : list.Processors) {
    if (selectedOnly && !p->Selected) continue;
    WriteProcessor(s, *p);
    ++written;
  }
  if (written != list.ProcessorCount()) {
    const int64_t end = s.GetPosition();
    s.SetPosition(at);
    WriteInt32(s, written);
    s.SetPosition(end);
  }
}

void ReadProcessors(TStream& s, TSPList& list, const std::string& version, int depth) {
  const int32_t n = ReadInt32(s);
  CheckCount(s, n, 44, "processor count");
  for (int32_t i = 0; i < n; ++i) ReadProcessor(s, list, version, depth);
}

// ---- wires -----------------------------------------------------------------------------------

void WriteConnections(TStream& s, const TSPList& list, bool selectedOnly) {
  std::vector<int32_t> records;
  for (const auto& p : list.Processors) {
    if (dynamic_cast<const TInputChannelSum*>(p.get())) continue;
    if (selectedOnly && !p->Selected) continue;
    for (int i = 0; i < p->InputCount(); ++i) {
      const auto& port = p->Input(i);
      if (port.Connections.empty() || !port.Connections.front().Processor) continue;
      const auto& c = port.Connections.front();
      records.insert(records.end(), {p->Id, i, c.Processor->Id, c.Port});
    }
  }
  WriteInt32(s, static_cast<int32_t>(records.size() / 4));
  for (int32_t v : records) WriteInt32(s, v);
}

void ReadConnections(TStream& s, TSPList& list) {
  const int32_t n = ReadInt32(s);
  CheckCount(s, n, 16, "wire count");
  std::vector<int32_t> r(static_cast<size_t>(n) * 4);
  for (auto& v : r) v = ReadInt32(s);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t* w = &r[static_cast<size_t>(i) * 4];
    // Wires join processors of one list; a record naming a processor of a
    // nested list is skipped like one naming no processor.
    TSPBase* source = list.FindOwnProcessor(w[2], list.PasteMode);
    TSPBase* target = list.FindOwnProcessor(w[0], list.PasteMode);
    if (!source || !target) continue;
    target->ConnectInput(static_cast<int16_t>(w[1]), static_cast<int16_t>(w[3]), source);
  }
}

// ---- presets ---------------------------------------------------------------------------------

void WritePanelPresets(TStream& s, const TSPList& list) {
  WriteTag(s, "SpPs");
  WriteInt16(s, 1);
  WriteInt32(s, static_cast<int32_t>(list.Presets.size()));
  for (const auto& p : list.Presets) {
    const std::string raw = Utf8ToCp1252(p.Name);
    WriteInt32(s, static_cast<int32_t>(raw.size()));
    s.WriteBuffer(raw.data(), raw.size());
    WriteInt32(s, static_cast<int32_t>(p.Record.size()));
    s.WriteBuffer(p.Record.data(), p.Record.size());
  }
}

void ReadPanelPresets(TStream& s, TSPList& list, const std::string& version) {
  if (VersionAtLeast(version, "2.03")) ReadPresetBlock(s, list);
  else ReadOldPresets(s, list, version);
}

// ---- whole stream ------------------------------------------------------------------------------

namespace {
thread_local int gExportDepth = 0;
}  // namespace

TDesignExportScope::TDesignExportScope() { ++gExportDepth; }
TDesignExportScope::~TDesignExportScope() { --gExportDepth; }
bool TDesignExportScope::Active() { return gExportDepth > 0; }

void WriteDesign(TStream& s, TSPList& list) {
  const bool exporting = TDesignExportScope::Active();
  WriteDesignHeader(s, list);
  WriteProcessors(s, list, false);
  WriteConnections(s, list, false);
  WritePanelPresets(s, list);
  list.WriteSkinBlock(s, exporting, exporting);
  if (exporting) s.WriteBuffer(design_export::kFirstMarker, design_export::kMarkerSize);
}

void ReadDesign(TStream& s, TSPList& list, std::string& version, int depth) {
  if (depth > kMaxDesignNesting)
    throw EStreamError("custom processors nest deeper than " + std::to_string(kMaxDesignNesting) + " levels");
  ReadDesignHeader(s, list, version);
  ReadProcessors(s, list, version, depth);
  ReadConnections(s, list);
  ReadPanelPresets(s, list, version);
  if (VersionBefore(version, "1.46")) {
    if (s.Remaining() > 0) {
      SkipBytes(s, 80, "legacy block");
      const int32_t n = ReadInt32(s);
      CheckCount(s, n, 1, "legacy byte count");
      s.Seek(n);
    }
    if (list.IsTopLevel()) {
      list.PanelLeft = 0;
      list.PanelTop = 0;
    } else {
      list.FrameOnly = true;
    }
  }
  if (VersionAtLeast(version, "1.63") && list.IsTopLevel()) {
    CheckTagNotCut(s, 6, "skin block");
    list.ReadSkinBlock(s);
  }
  // The top list's marker ends the image: its reader takes it off first, as
  // a skin kept as bytes runs to the end.
  if (TDesignExportScope::Active() && !list.IsTopLevel()) {
    char marker[design_export::kMarkerSize];
    if (s.Read(marker, sizeof marker) != sizeof marker ||
        std::memcmp(marker, design_export::kFirstMarker, sizeof marker) != 0)
      throw EStreamError("an exported design stream does not end with its marker");
  }
}

// ---- files ---------------------------------------------------------------------------------------

namespace {
void WriteFileHead(TStream& s, const char* signature) {
  s.WriteBuffer(signature, 8);
  s.WriteBuffer(kDesignWriterVersion, 4);
  const std::vector<uint8_t> zeros(1000, 0);
  s.WriteBuffer(zeros.data(), zeros.size());
}

// False on a wrong signature; the version text of the head otherwise.
bool ReadFileHead(TStream& s, const char* signature, std::string& version) {
  char sig[8];
  if (s.Read(sig, 8) != 8 || std::memcmp(sig, signature, 8) != 0) return false;
  std::string raw;
  ReadExact(s, raw, 4);
  version = SanitizeVersionText(raw);
  SkipBytes(s, 1000, "file head");
  return true;
}
}  // namespace

void WriteDesignFile(TStream& s, TSPList& list) {
  WriteFileHead(s, kDesignSignature);
  WriteDesign(s, list);
}

void WriteExportImage(TStream& s, TSPList& list) {
  WriteFileHead(s, kDesignSignature);
  s.WriteBuffer(design_export::kSecondMarker, design_export::kMarkerSize);
  TDesignExportScope exporting;
  s.WriteBuffer(design_export::kFirstMarker, design_export::kMarkerSize);
  WriteDesign(s, list);
}

namespace {
void ExpectMarker(TStream& s, const char* marker) {
  char got[design_export::kMarkerSize];
  if (s.Read(got, sizeof got) != sizeof got || std::memcmp(got, marker, sizeof got) != 0)
    throw EStreamError("the exported design's markers are missing");
}
}  // namespace

bool ReadExportImage(const std::vector<uint8_t>& bytes, TSPList& list, std::string& version, std::string* error) {
  using design_export::kMarkerSize;
  const bool marked = bytes.size() >= kMarkerSize &&
                      std::memcmp(bytes.data() + bytes.size() - kMarkerSize, design_export::kFirstMarker, kMarkerSize) == 0;
  TMemoryStream s(marked ? std::vector<uint8_t>(bytes.begin(), bytes.end() - kMarkerSize) : std::vector<uint8_t>());
  TChunkReadScope nested;
  try {
    if (!marked) throw EStreamError("the exported design does not end with its marker");
    if (!ReadFileHead(s, kDesignSignature, version)) throw EStreamError("not an exported design (wrong signature)");
    ExpectMarker(s, design_export::kSecondMarker);
    ExpectMarker(s, design_export::kFirstMarker);
    TDesignExportScope exported;
    ReadDesign(s, list, version);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  return true;
}

void WriteModuleFile(TStream& s, TSPList& list) {
  if (list.ProcessorCount() == 0) throw EStreamError("no processor to save as a module");
  WriteFileHead(s, kModuleSignature);
  WriteProcessor(s, *list.Processor(0));
}

void WriteModuleImage(TStream& s, const TSPBase& p) {
  WriteFileHead(s, kModuleSignature);
  WriteProcessor(s, p);
}

bool ReadDesignFileBytes(const std::vector<uint8_t>& bytes, TSPList& list, TDesignFileKind kind,
                         std::string& version, std::string* error) {
  TMemoryStream s(bytes);
  TChunkReadScope nested;  // inner chunk readers pass their failures up to here
  try {
    switch (kind) {
      case TDesignFileKind::Stream: ReadDesign(s, list, version); break;
      case TDesignFileKind::Design:
        if (!ReadFileHead(s, kDesignSignature, version)) throw EStreamError("not a design file (wrong signature)");
        ReadDesign(s, list, version);
        break;
      case TDesignFileKind::Module: {
        if (!ReadFileHead(s, kModuleSignature, version)) throw EStreamError("not a module file (wrong signature)");
        TSPBase* p = ReadProcessor(s, list, version, 0);
        p->Id = list.TopList()->NewProcessorId();
        list.MakeIdsUnique();
        break;
      }
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  return true;
}

bool SummarizeDesignFile(const std::vector<uint8_t>& bytes, TDesignFileSummary& summary, std::string* error) {
  summary = {};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kModuleSignature, 8) == 0)
    summary.Kind = TDesignFileKind::Module;
  else if (bytes.size() >= 8 && std::memcmp(bytes.data(), kDesignSignature, 8) == 0)
    summary.Kind = TDesignFileKind::Design;
  else {
    if (error) *error = "not a design or module file (wrong signature)";
    return false;
  }
  if (bytes.size() >= 12) summary.FileVersion = SanitizeVersionText(std::string(bytes.begin() + 8, bytes.begin() + 12));
  TSPList list;
  list.SetTopLevel(summary.Kind == TDesignFileKind::Design);
  std::string version;
  if (!ReadDesignFileBytes(bytes, list, summary.Kind, version, error)) return false;
  TSPList* design = &list;
  if (summary.Kind == TDesignFileKind::Module) {
    if (TSPList* nested = list.ProcessorCount() ? NestedListOf(list.Processor(0)) : nullptr) design = nested;
  }
  summary.DesignVersion = summary.Kind == TDesignFileKind::Design ? version : summary.FileVersion;
  summary.Processors = design->ProcessorCount();
  design->ForEachProcessor([&](TSPBase* p) {
    ++summary.AllProcessors;
    for (const auto& in : p->Inputs) summary.Wires += in->Connections.empty() ? 0 : 1;
  });
  summary.Presets = static_cast<int32_t>(design->Presets.size());
  summary.Voices = design->VoiceCount();
  summary.Caption = design->CaptionText;
  return true;
}
