// The theme record "SPTT" and skin files.
//
//   "SPTT", version (uint32, written as 4), name (str32, trimmed), then list
//   blocks: VertSliders, HorzSliders, Knobs, Leds, VertMeters, HorzMeters,
//   Labels, Surfaces, Switches and, from version 2, Scopes, Envelopes,
//   Buttons, ValueEdits. A list block is a count (int32) and the style records.
//   Style record: name (str32), Background and Foreground state blocks, kind
//   fields (fader 14 bytes, meter 2). State block: picture block, FrameCount,
//   PictureTransparent, RepeatX, RepeatY, SplitMode, font block, Transparent,
//   Color, BorderWidth, BorderHighlight, BorderShadow, HAlign, VAlign; from
//   version 3 OffTextColor; from version 4 XGradient, BorderShade (int16),
//   IgnorePicture.
//
// Stored counts are bounded by the bytes left before anything is created, so
// a lying record is refused with the stream's error instead of filling memory.

#include <cstring>

#include "base/SafeFileWrite.h"
#include "ui/SkinThemes.h"

namespace {

// The smallest state block: no picture block (another tag leaves it out), the
// older font form with an empty name, and the fields of the version.
int64_t MinStateBytes(uint32_t version) {
  int64_t n = 11 + 9 + 22;
  if (version >= 3) n += 4;
  if (version >= 4) n += 5;
  return n;
}

int64_t KindFieldBytes(TSPThemeKind kind) {
  switch (kind) {
    case TSPThemeKind::Fader: return 14;
    case TSPThemeKind::VUMeter: return 2;
    default: return 0;
  }
}

bool ReadBool(TStream& s) { return ReadByte(s) != 0; }
void WriteBool(TStream& s, bool v) { WriteByte(s, v ? 1 : 0); }

// Closes a style's update bracket however the read ends: the work image then
// follows what was read.
class TUpdateBracket {
 public:
  explicit TUpdateBracket(TSPThemeControlStyle& style) : Style_(style) { Style_.BeginUpdate(); }
  ~TUpdateBracket() {
    try {
      Style_.EndUpdate();
    } catch (...) {
      // A picture that cannot be decoded draws nothing; the read's own error counts.
    }
  }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  TSPThemeControlStyle& Style_;
};

}  // namespace

// ---- style-state block -------------------------------------------------------------

void TSPThemeControlStyle::SaveToStream(TStream& s) const {
  WritePictureToStream(s, Picture, PictureName);
  WriteInt32(s, FrameCount);
  WriteBool(s, PictureTransparent);
  WriteBool(s, RepeatX);
  WriteBool(s, RepeatY);
  WriteInt32(s, SplitMode);
  WriteFontToStream(s, Font);
  WriteBool(s, Transparent);
  WriteInt32(s, static_cast<int32_t>(Color));
  WriteByte(s, static_cast<uint8_t>(BorderWidth));
  WriteInt32(s, static_cast<int32_t>(BorderHighlight));
  WriteInt32(s, static_cast<int32_t>(BorderShadow));
  WriteInt32(s, HAlign);
  WriteInt32(s, VAlign);
  WriteInt32(s, static_cast<int32_t>(OffTextColor));
  WriteInt16(s, XGradient);
  WriteInt16(s, BorderShade);
  WriteBool(s, IgnorePicture);
}

void TSPThemeControlStyle::LoadFromStream(TStream& s, uint32_t version) {
  TChunkReadScope scope;  // nested block readers pass their errors up
  TUpdateBracket bracket(*this);
  std::string name = PictureName;
  ReadPictureFromStream(s, Picture, name);
  PictureName = name;
  FrameCount = ReadInt32(s);
  PictureTransparent = ReadBool(s);
  RepeatX = ReadBool(s);
  RepeatY = ReadBool(s);
  SplitMode = ReadInt32(s);
  ReadFontFromStream(s, Font);
  Transparent = ReadBool(s);
  Color = static_cast<uint32_t>(ReadInt32(s));
  BorderWidth = static_cast<int8_t>(ReadByte(s));
  BorderHighlight = static_cast<uint32_t>(ReadInt32(s));
  BorderShadow = static_cast<uint32_t>(ReadInt32(s));
  HAlign = ReadInt32(s);
  VAlign = ReadInt32(s);
  if (version >= 3) OffTextColor = static_cast<uint32_t>(ReadInt32(s));
  if (version >= 4) {
    XGradient = ReadInt16(s);
    BorderShade = ReadInt16(s);
    IgnorePicture = ReadBool(s);
  }
}

// ---- style records -----------------------------------------------------------------

void TSPThemeControl::SaveToStream(TStream& s) const {
  WriteAnsiStrToStream(s, TrimControl(Name));
  Background.SaveToStream(s);
  Foreground.SaveToStream(s);
}

void TSPThemeControl::LoadFromStream(TStream& s, uint32_t version) {
  TChunkReadScope scope;
  std::string name;
  ReadAnsiStrFromStream(s, name);
  SetName(TrimControl(name));
  Background.LoadFromStream(s, version);
  Foreground.LoadFromStream(s, version);
}

void TSPThemeFader::SaveToStream(TStream& s) const {
  TSPThemeControl::SaveToStream(s);
  WriteBool(s, IsSlider);
  WriteBool(s, Horizontal);
  WriteInt32(s, PointerKind);
  WriteInt32(s, PointerWidth);
  WriteInt32(s, static_cast<int32_t>(PointerColor));
}

void TSPThemeFader::LoadFromStream(TStream& s, uint32_t version) {
  TSPThemeControl::LoadFromStream(s, version);
  IsSlider = ReadBool(s);
  Horizontal = ReadBool(s);
  PointerKind = ReadInt32(s);
  PointerWidth = ReadInt32(s);
  PointerColor = static_cast<uint32_t>(ReadInt32(s));
}

void TSPThemeVUMeter::SaveToStream(TStream& s) const {
  TSPThemeControl::SaveToStream(s);
  WriteBool(s, IsLed);
  WriteBool(s, Horizontal);
}

void TSPThemeVUMeter::LoadFromStream(TStream& s, uint32_t version) {
  TSPThemeControl::LoadFromStream(s, version);
  IsLed = ReadBool(s);
  Horizontal = ReadBool(s);
}

// ---- list blocks -------------------------------------------------------------------

void TSPThemeControlList::SaveToStream(TStream& s) const {
  WriteInt32(s, Count());
  for (const auto& item : Items_) item->SaveToStream(s);
}

void TSPThemeControlList::LoadFromStream(TStream& s, uint32_t version) {
  TChunkReadScope scope;
  const int32_t count = ReadInt32(s);
  if (count <= 0) return;
  CheckCount(s, count, 4 + 2 * MinStateBytes(version) + KindFieldBytes(Kind_), "style count");
  for (int32_t i = 0; i < count; ++i) {
    // Only complete records join the list.
    std::unique_ptr<TSPThemeControl> item = NewItem();
    item->LoadFromStream(s, version);
    Items_.push_back(std::move(item));
  }
}

// ---- theme record ------------------------------------------------------------------

void TSPTheme::WriteToStream(TStream& s) const {
  WriteTag(s, "SPTT");
  WriteInt32(s, static_cast<int32_t>(kSPThemeVersion));
  WriteAnsiStrToStream(s, TrimControl(Name));
  for (const TSPThemeControlList* l : ListsInFileOrder()) l->SaveToStream(s);
}

void TSPTheme::ReadFromStream(TStream& s) {
  TChunkReadScope scope;
  char tag[4];
  s.ReadBuffer(tag, 4);
  if (std::memcmp(tag, "SPTT", 4) != 0) return;
  const uint32_t version = static_cast<uint32_t>(ReadInt32(s));
  std::string name;
  ReadAnsiStrFromStream(s, name);
  SetName(TrimControl(name));
  std::vector<TSPThemeControlList*> lists = ListsInFileOrder();
  const size_t n = version > 1 ? lists.size() : 9;
  for (size_t i = 0; i < n; ++i) lists[i]->LoadFromStream(s, version);
}

void TSPTheme::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::OpenRead);
  try {
    ReadFromStream(file);
  } catch (const EStreamError& e) {
    throw EStreamError("cannot read the skin \"" + fileName + "\": " + e.what());
  }
}

void TSPTheme::SaveToFile(const std::string& fileName) const {
  WriteFileSafely(fileName, [this](TStream& s) { WriteToStream(s); });
}
