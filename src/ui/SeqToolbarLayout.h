#pragma once
// Captions and button rectangles of the arrangement window's command strip:
// twelve buttons in groups, three of them wide enough for two caption lines.
// Text widths come from the caller (the strip measures with its font).

#include <array>
#include <cstdint>
#include <functional>
#include <string>

constexpr int kSeqToolButtonCount = 12;
// Indices of the buttons that carry captions.
constexpr int kSeqToolTracks = 0, kSeqToolSnap = 3, kSeqToolPool = 10;

// The caption of a snap setting: named grids, tick counts, "n Beats" for
// 50000 + n x tpqn (n = 8, 16, 32, truncating), else the value itself.
std::string SnapCaption(int32_t value, int32_t tpqn);

struct TSeqToolRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TSeqToolRect&) const = default;
};

struct TSeqToolLayout {
  std::array<std::string, kSeqToolButtonCount> UpperCaptions, LowerCaptions;
  std::array<int, kSeqToolButtonCount> ButtonWidths{};  // only the captioned buttons use theirs
  std::array<TSeqToolRect, kSeqToolButtonCount> ButtonRects{};
};

// Fills captions, widths and rectangles. The snap button keeps its previous
// width when its new caption is narrower, so the buttons right of it never move back.
void LayoutSeqToolButtons(TSeqToolLayout& layout, int32_t snap, int32_t tpqn,
                          const std::function<int(const std::string&)>& textWidth);
// Left edge of a caption line centred right of the glyph (round half to even).
int SeqToolCaptionX(int buttonWidth, int textWidth);
