// The "SqTm" chunk of the sequencer colour theme and the theme files.

#include <cstring>
#include <filesystem>
#include <variant>
#include <vector>

#include "base/Cp1252.h"
#include "base/SafeFileWrite.h"
#include "base/Streams.h"
#include "ui/SeqTheme.h"

namespace {

using S = TSeqTheme;
using TEntry = std::variant<TColor S::*, int S::*, bool S::*, uint8_t S::*, TThemeFont S::*>;

// Stored order; differs from the declared order.
const TEntry kBlock1[] = {
    &S::TrackFg, &S::TrackBg, &S::ScrollBg, &S::ScrollThumb, &S::ClipBg, &S::ClipFg, &S::ClipAudio,
    &S::ClipTopLeft, &S::ClipBottomRight, &S::ClipText, &S::BtnBg, &S::BtnFg, &S::TimelineBg, &S::TimelineFg,
    &S::TrackCmdBg, &S::TrackCmdFg, &S::TracksBg, &S::TracksCmdBg, &S::FolderCmdText, &S::FolderCmdBg,
    &S::FolderCmdFg, &S::FolderFg, &S::FolderBg, &S::TracksCmdText, &S::GradientClips, &S::GradientTrack,
    &S::GradientFolderCmd, &S::GradientTrackCmd, &S::GradientTimeline, &S::GradientTracks, &S::GradientTracksCmd,
    &S::GradientFolder, &S::TimelineText, &S::BtnTopLeft, &S::BtnBottomRight, &S::RecordBtnText, &S::SelectBtn,
    &S::SelectBtnText, &S::MuteBtn, &S::SoloBtnText, &S::RecordBtn, &S::MuteBtnText, &S::SoloBtn, &S::SelMode,
    &S::SelColor, &S::ToolCmdBg, &S::ToolCmdFg, &S::ToolCmdTopLeft, &S::ToolCmdBottomRight, &S::GradientToolbar,
    &S::GradientToolCmd, &S::ToolBarTopLeft, &S::ToolBarBottomRight, &S::MasterCmdText, &S::ToolBarBg,
    &S::ToolCmdSelBg, &S::ToolCmdSelFg, &S::ToolCmdSelTopLeft, &S::ToolCmdSelBottomRight, &S::GradientsOn,
    &S::AlternateTracks, &S::AlternateAmt, &S::ShowClipEvents, &S::ShowClipAudio, &S::AmpFaderBg, &S::AmpFaderFg,
    &S::VolFaderBg, &S::VolFaderFg, &S::PanFaderBg, &S::PanFaderFg, &S::TimelineFont, &S::TracksCmdFont,
    &S::FolderCmdFont, &S::ClipsFont};

// An entry's place in this table is its place in the file, as in the other blocks: inserting or
// swapping one here misreads files already written. New fields belong in a new block with a higher
// FromVersion.
const TEntry kBlock2[] = {
    &S::QCBackgroundGrad, &S::QCBackgroundDK, &S::QCBackground, &S::QCBackgroundTopLeft,
    &S::QCBackgroundBottomRight, &S::QCBKFont, &S::QCBackground2, &S::QCBackground2TopLeft,
    &S::QCBackground2BottomRight, &S::QCBK2Font, &S::QCButtonBorderWidth, &S::QCButton, &S::QCButtonHover,
    &S::QCButtonTopLeft, &S::QCButtonBottomRight, &S::QCButtonFont, &S::QCButton2Font, &S::QCButtonHoverFont,
    &S::QCButton2HoverFont, &S::QCButton2BorderWidth, &S::QCButton2, &S::QCButton2Hover, &S::QCButton2TopLeft,
    &S::QCButton2BottomRight, &S::QCToolButtonBorderWidth, &S::QCToolButton, &S::QCToolButtonHover,
    &S::QCToolButtonTopLeft, &S::QCToolButtonBottomRight, &S::QCToolButtonFont, &S::QCToolButtonHoverFont,
    &S::QCValueWindow, &S::QCValueWindowFont, &S::QCWindow, &S::QCWindowFont, &S::QCTrackBorderWidth,
    &S::QCTrackBar, &S::QCTrackThumbColor, &S::QCTrackThumbBorderLight, &S::QCTrackThumbBorderDark,
    &S::QCTrackBorderDark, &S::QCTrackBorderLight, &S::QCTrackGrad, &S::QCTrackBorderOpt, &S::BackgroundBorderWidth,
    &S::BackgroundBorderOpt, &S::Background2BorderWidth, &S::Background2BorderOpt, &S::QCButtonBorderOpt,
    &S::QCButton2BorderOpt, &S::QCToolButtonBorderOpt, &S::QCBackground2Grad, &S::QCButtonGrad, &S::QCButton2Grad,
    &S::QCToolButtonGrad, &S::QCButtonGradHover, &S::QCButton2GradHover, &S::QCToolButtonGradHover,
    &S::QCWindowGrad, &S::QCValueWindowGrad, &S::QCButton3Font, &S::QCButton3HoverFont, &S::QCEffectBK,
    &S::QCEffectFG, &S::QCEffectTopLeft, &S::QCEffectBottomRight, &S::QCEffectGrad, &S::QCEffectFaderBK,
    &S::QCEffectFaderFG, &S::QCEffectFaderPen, &S::QCEffectBorderOpt, &S::QCEffectBorderWidth, &S::QCSynthBK,
    &S::QCSynthFG, &S::QCSynthTopLeft, &S::QCSynthBottomRight, &S::QCSynthGrad, &S::QCSynthFaderBK,
    &S::QCSynthFaderFG, &S::QCSynthFaderPen, &S::QCSynthBorderOpt, &S::QCSynthBorderWidth, &S::QCMasterBK,
    &S::QCMasterFG, &S::QCMasterTopLeft, &S::QCMasterBottomRight, &S::QCMasterGrad, &S::QCMasterFaderBK,
    &S::QCMasterFaderFG, &S::QCMasterFaderPen, &S::QCMasterBorderOpt, &S::QCMasterBorderWidth, &S::QCMIDIBK,
    &S::QCMIDIFG, &S::QCMIDITopLeft, &S::QCMIDIBottomRight, &S::QCMIDIGrad, &S::QCMIDIFaderBK, &S::QCMIDIFaderFG,
    &S::QCMIDIFaderPen, &S::QCMIDIBorderOpt, &S::QCMIDIBorderWidth, &S::QCSynthPanelBK, &S::QCSynthPanelFG,
    &S::QCSynthPanelArrow, &S::QCSynthPanelArrowX, &S::QCSynthPanelLine, &S::QCSynthPanelMIDIArrow,
    &S::QCSynthPanelMIDIArrowX, &S::QCSynthPanelMIDILine, &S::QCSynthPanelGrad, &S::QCLBackground, &S::QCLNote,
    &S::QCLNoteMouseDown, &S::QCLMajorLines, &S::QCLMinorLines, &S::QCLEbony, &S::QCLIvory, &S::QCLGrad,
    &S::QCLTempoLine, &S::QCLCCLine, &S::QCLNoteEdge, &S::QCLNoteTopLeft, &S::QCLNoteBottomRight,
    &S::QCLNoteBorderOpt, &S::QCLLegendGrad, &S::QCLNoteGrad, &S::QCLEbonyPen, &S::QCLTimeGrad, &S::QCLEbonyGrad};

// The fonts of QCButton3 are stored earlier, in kBlock2. A chunk of version 2 or 3 has those fonts
// but not these fields, which then keep the values the theme had before the read.
const TEntry kBlock4[] = {&S::QCButton3BorderWidth, &S::QCButton3,          &S::QCButton3Hover,
                          &S::QCButton3TopLeft,     &S::QCButton3BottomRight, &S::QCButton3BorderOpt,
                          &S::QCButton3Grad,        &S::QCButton3GradHover};

const TEntry kBlock5[] = {&S::QCCheckDisabled,   &S::QCCheckYes,         &S::QCCheckNo,         &S::QCCheckMaybe,
                          &S::QCCheckFG,         &S::QCCheckTopLeft,     &S::QCCheckBottomRight, &S::QCCheckBorderOpt,
                          &S::QCCheckBorderWidth, &S::QCUpDownBK,        &S::QCUpDownFG,        &S::QCUpDownTopLeft,
                          &S::QCUpDownBottomRight, &S::QCUpDownBorderOpt};

const TEntry kBlock6[] = {&S::ClipsFontBK, &S::ClipsLinkBorder, &S::UseClipsFontBK};

// Stops the build when an entry is dropped or doubled, since that would misplace everything stored
// after it. Two entries in swapped order still pass.
static_assert(std::size(kBlock1) == 74 && std::size(kBlock2) == 130 && std::size(kBlock4) == 8 &&
              std::size(kBlock5) == 14 && std::size(kBlock6) == 3);

// A run of entries and the lowest chunk version that stores it. A version 5 chunk holds the blocks
// from 0, 2, 4 and 5, which makes 74 + 130 + 8 + 14 = 226 entries.
struct TBlock {
  int FromVersion;
  const TEntry* Entries;
  size_t Count;
};
// FromVersion must rise from row to row, because the reader stops at the first block that is too
// new for the chunk.
const TBlock kBlocks[] = {{0, kBlock1, std::size(kBlock1)},
                          {2, kBlock2, std::size(kBlock2)},
                          {4, kBlock4, std::size(kBlock4)},
                          {5, kBlock5, std::size(kBlock5)},
                          {6, kBlock6, std::size(kBlock6)}};

// ---- plain reads: take what the stream still holds ---------------------------------------

// Reads up to n bytes over the low bytes of a little-endian value; the bytes
// past the stream's end keep what the value had.
template <class T>
void ReadPlain(TStream& s, T& value) {
  uint8_t b[sizeof(T)];
  using U = std::make_unsigned_t<T>;
  U u = static_cast<U>(value);
  // The buffer starts out as the present value, so a short read replaces just the low bytes. With
  // value 0x11223344 and a stream that ends after AA BB, the buffer goes from 44 33 22 11 to AA BB
  // 22 11, and the value becomes 0x1122BBAA.
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
  s.Read(b, sizeof(T));
  u = 0;
  for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(static_cast<U>(b[i]) << (8 * i));
  value = static_cast<T>(u);
}

// Callers name T outright, so the stored width comes from the call and not from the field's type.
// The shifts fix the byte order on any host: 0x0102 as uint16_t goes out as 02 01.
template <class T>
void WriteLE(TStream& s, T value) {
  using U = std::make_unsigned_t<T>;
  U u = static_cast<U>(value);
  uint8_t b[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
  s.WriteBuffer(b, sizeof(T));
}

// The font record: "XfNt", the name (16-bit count = length + 1, the length
// byte, the characters), size 16, colour 32, style byte (bold 2, italic 4,
// underline 8, strike-out 16), charset 16. Without the tag: the older record
// (style byte as the bits themselves, no charset).
void ReadFont(TStream& s, TThemeFont& font) {
  int64_t start = s.GetPosition();
  char tag[4] = {};
  bool tagged = s.Read(tag, 4) == 4 && std::memcmp(tag, "XfNt", 4) == 0;
  // Without a tag, these four bytes already belong to the older record's count and name, so they
  // have to be read again.
  if (!tagged) s.SetPosition(start);

  uint16_t count = 0;
  // Kept to tell whether both bytes of the count arrived. A count cut off after one byte is not a
  // usable length, and the name then stays as it was.
  int64_t before = s.GetPosition();
  ReadPlain(s, count);
  std::string name = font.Name();
  if (s.GetPosition() - before == 2) {
    // Only what is there is read; the name keeps at most 255 characters.
    size_t take = static_cast<size_t>(std::min<int64_t>(count, s.Remaining()));
    // Sized by what the stream still holds, so a damaged count of 65535 with 10 bytes left
    // allocates 10.
    std::vector<uint8_t> raw(take);
    if (take > 0) s.Read(raw.data(), take);
    // A count of 0 is a stored empty name. A count above 0 with nothing behind it is a cut-off
    // record, which leaves the old name in place.
    if (count == 0) {
      name.clear();
    } else if (take > 0) {
      // The length byte is held to the bytes really read after it. "Arial" has count 6 and length
      // 5, so 5 characters are taken; a length byte of 9 in the same record would still give 5.
      size_t len = std::min<size_t>(raw[0], take - 1);
      name = Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(raw.data() + 1), len));
    }
  }
  int16_t size = static_cast<int16_t>(font.Size());
  ReadPlain(s, size);
  uint32_t color = font.Color();
  ReadPlain(s, color);
  // The present style is first brought into the layout of the record being read, so that a stream
  // ending here gives the same style back after the shift below.
  uint8_t style = static_cast<uint8_t>(tagged ? font.Style() << 1 : font.Style());
  ReadPlain(s, style);
  int16_t charset = static_cast<int16_t>(font.Charset());
  // The older record ends with the style byte. Reading a charset there would eat the first two
  // bytes of the next entry.
  if (tagged) ReadPlain(s, charset);

  // One change for the whole record (the reader holds an update open anyway).
  font.SetName(name);
  font.SetSize(size);
  font.SetColor(color);
  // A tagged 0x0A (bold 2 + underline 8) becomes 5, the same bits an older record stores directly.
  // The mask drops bits above strike-out.
  font.SetStyle(tagged ? (style >> 1) & 0x0F : style & 0x0F);
  font.SetCharset(charset);
}

// Writes the tagged form in the field order ReadFont expects. For "Arial" that is 4 + 2 + 1 + 5 +
// 2 + 4 + 1 + 2 = 21 bytes.
void WriteFont(TStream& s, const TThemeFont& font) {
  s.WriteBuffer("XfNt", 4);
  // Converted before measuring, because the stored lengths count Cp1252 bytes and not UTF-8 bytes.
  std::string b = Utf8ToCp1252(font.Name());
  // The length byte can't express more than 255.
  if (b.size() > 255) b.resize(255);
  WriteLE<uint16_t>(s, static_cast<uint16_t>(b.size() + 1));
  WriteLE<uint8_t>(s, static_cast<uint8_t>(b.size()));
  s.WriteBuffer(b.data(), b.size());
  WriteLE<int16_t>(s, static_cast<int16_t>(font.Size()));
  WriteLE<uint32_t>(s, font.Color());
  WriteLE<uint8_t>(s, static_cast<uint8_t>((font.Style() & 0x0F) << 1));
  WriteLE<int16_t>(s, static_cast<int16_t>(font.Charset()));
}

// std::visit picks the overload by the type of the member pointer, so a field's declared type
// decides how many bytes it takes in the file. Changing that type in TSeqTheme changes the format.
struct TReader {
  TStream& Stream;
  S& Theme;
  void operator()(TColor S::*f) { ReadPlain(Stream, Theme.*f); }
  void operator()(int S::*f) { ReadPlain(Stream, Theme.*f); }
  // A bool goes through a byte of its own, since std::make_unsigned_t doesn't accept bool. Any
  // stored value other than 0 reads as true.
  void operator()(bool S::*f) {
    uint8_t b = Theme.*f ? 1 : 0;
    ReadPlain(Stream, b);
    Theme.*f = b != 0;
  }
  void operator()(uint8_t S::*f) { ReadPlain(Stream, Theme.*f); }
  void operator()(TThemeFont S::*f) { ReadFont(Stream, Theme.*f); }
};

// Counterpart of TReader: each overload must write as many bytes as the matching one there reads,
// or all later entries shift.
struct TWriter {
  TStream& Stream;
  const S& Theme;
  void operator()(TColor S::*f) { WriteLE<uint32_t>(Stream, Theme.*f); }
  void operator()(int S::*f) { WriteLE<int32_t>(Stream, Theme.*f); }
  void operator()(bool S::*f) { WriteLE<uint8_t>(Stream, Theme.*f ? 1 : 0); }
  void operator()(uint8_t S::*f) { WriteLE<uint8_t>(Stream, Theme.*f); }
  void operator()(TThemeFont S::*f) { WriteFont(Stream, Theme.*f); }
};

// Closes an update on every way out.
struct TUpdateGuard {
  S& Theme;
  // The destructor also runs when a read or a name conversion throws, so BeginUpdate and EndUpdate
  // stay paired.
  explicit TUpdateGuard(S& t) : Theme(t) { Theme.BeginUpdate(); }
  ~TUpdateGuard() { Theme.EndUpdate(); }
};

}  // namespace

// Returns the bytes consumed, tag and version included. When the tag doesn't match it returns 0
// with the position put back, so the caller can try something else at the same place. A chunk that
// ends early is no error: the fields it lacks keep their values.
int TSeqTheme::ReadFromStream(TStream& s) {
  int64_t start = s.GetPosition();
  char tag[4] = {};
  if (s.Read(tag, 4) != 4 || std::memcmp(tag, "SqTm", 4) != 0) {
    s.SetPosition(start);
    return 0;
  }
  uint16_t version = 0;
  ReadPlain(s, version);
  {
    TUpdateGuard update(*this);
    TReader reader{s, *this};
    for (const TBlock& b : kBlocks) {
      // Version 3 has no block of its own, so such a chunk gets the blocks from 0 and 2 and stops
      // at the one from 4.
      if (version < b.FromVersion) break;
      for (size_t i = 0; i < b.Count; ++i) std::visit(reader, b.Entries[i]);
    }
  }
  return static_cast<int>(s.GetPosition() - start);
}

// Returns the size of the chunk in bytes, measured from where the stream stood on entry.
int64_t TSeqTheme::WriteToStream(TStream& s) const {
  int64_t start = s.GetPosition();
  s.WriteBuffer("SqTm", 4);
  // The blocks below are written without looking at kVersion, so it must be at least the highest
  // FromVersion in kBlocks; with a lower number the reader would stop before the last block.
  WriteLE<uint16_t>(s, kVersion);
  TWriter writer{s, *this};
  for (const TBlock& b : kBlocks)
    for (size_t i = 0; i < b.Count; ++i) std::visit(writer, b.Entries[i]);
  return s.GetPosition() - start;
}

// A result of 0 means either no such file or a file that doesn't begin with the chunk's tag; the
// caller can't tell the two apart.
int TSeqTheme::LoadFromFile(const std::string& fileName) {
  std::error_code ec;
  // With the error code passed in, a failing lookup doesn't throw and counts as a missing file.
  if (!std::filesystem::exists(fileName, ec)) return 0;
  // Reading only: a read-only theme or state file must load.
  TFileStream f(fileName, TFileMode::OpenRead);
  return ReadFromStream(f);
}

int TSeqTheme::SaveToFile(const std::string& fileName) const {
  int64_t written = 0;
  // The count comes out through the captured reference, because the stream exists only inside the
  // callback.
  WriteFileSafely(fileName, [&](TStream& s) { written = WriteToStream(s); });
  return static_cast<int>(written);
}
