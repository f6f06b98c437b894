/*
 * Turns a snap setting into its caption and places the buttons of the strip from left to right.
 * LayoutSeqToolButtons sets the captions first, derives the widths of the three captioned buttons
 * from them, and then walks the row once to fill the rectangles. The same layout object should be
 * passed in again each time, since the snap button's earlier width is read back from it.
 */
#include "ui/SeqToolbarLayout.h"

#include <algorithm>
#include <cmath>

std::string SnapCaption(int32_t value, int32_t tpqn) {
  switch (value) {
    case -1: return "Nearest Bar";
    case -2: return "Nearest Beat";
    case 0: return "Whole";
    case 1: return "Half";
    case 2: return "Quarter";
    case 3: return "Eighth";
    case 4: return "Eight Triplet";
    case 5: return "Sixteenth";
    case 6: return "Sixteenth Triplet";
    case 7: return "Thirty Second";
    case 8: return "Thirty Second Triplet";
    case 50001: return "1 Tick";
    case 50002: return "2 Ticks";
    case 50004: return "4 Ticks";
    case 50008: return "8 Ticks";
    case -1003: return "Custom...";
    default: break;
  }
  if (tpqn > 0) {
    // With tpqn 480, 53840 gives 3840 / 480 = 8 and so "8 Beats"; 53900 also truncates to 8. The
    // 64-bit step keeps the subtraction from overflowing for very negative values.
    const int64_t n = (static_cast<int64_t>(value) - 50000) / tpqn;
    if (n == 8 || n == 16 || n == 32) return std::to_string(n) + " Beats";
  }
  return std::to_string(value);
}

void LayoutSeqToolButtons(TSeqToolLayout& l, int32_t snap, int32_t tpqn,
                          const std::function<int(const std::string&)>& textWidth) {
  l.UpperCaptions[kSeqToolTracks] = "Track Controls";
  l.LowerCaptions[kSeqToolTracks] = "on / off";
  l.UpperCaptions[kSeqToolSnap] = "Snap to";
  l.LowerCaptions[kSeqToolSnap] = SnapCaption(snap, tpqn);
  l.UpperCaptions[kSeqToolPool] = "Audio";
  l.LowerCaptions[kSeqToolPool] = "File Pool";
  auto captionWidth = [&](int i) {
    return std::max(textWidth(l.UpperCaptions[i]), textWidth(l.LowerCaptions[i])) + 32;
  };
  l.ButtonWidths[kSeqToolTracks] = captionWidth(kSeqToolTracks);
  l.ButtonWidths[kSeqToolSnap] = std::max(captionWidth(kSeqToolSnap), l.ButtonWidths[kSeqToolSnap]);
  l.ButtonWidths[kSeqToolPool] = captionWidth(kSeqToolPool);

  // Distance from one button's left edge to the next one's: its width plus
  // 3 inside a group, 9 between groups.
  static constexpr std::array<int, kSeqToolButtonCount - 1> kGapAfter = {9, 3, 3, 9, 3, 3, 9, 9, 3, 9, 9};
  // With a first button 100 wide, the rectangles start at 3, then 3 + 100 + 9 = 112, then 112 + 26
  // + 3 = 141.
  int left = 3;
  for (int i = 0; i < kSeqToolButtonCount; ++i) {
    const bool wide = i == kSeqToolTracks || i == kSeqToolSnap || i == kSeqToolPool;
    const int width = wide ? l.ButtonWidths[static_cast<size_t>(i)] : 26;
    l.ButtonRects[static_cast<size_t>(i)] = TSeqToolRect{left, 4, left + width, 30};
    // The last button has no gap after it, and kGapAfter has no entry for it.
    if (i + 1 < kSeqToolButtonCount) left += width + kGapAfter[static_cast<size_t>(i)];
  }
}

int SeqToolCaptionX(int buttonWidth, int textWidth) {
  // A 68 wide text in a 100 wide button gives 36 - 34 + 26 = 28, which leaves 4 free on the right.
  return static_cast<int>(std::nearbyint((buttonWidth - 28) * 0.5 - textWidth * 0.5)) + 26;
}
