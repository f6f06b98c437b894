#pragma once
// The arrangement window's command strip: twelve buttons, each kept as two
// ready-drawn images (normal, and active: held down or switched on) in the
// colours of the sequencer theme. It is no window of its own: the owner draws
// the images at ButtonRects and maps clicks by rectangle. GUI thread.

#include <QFont>
#include <QImage>
#include <array>
#include <functional>
#include <memory>

#include "ui/QuickLook.h"
#include "ui/SeqToolbarLayout.h"
#include "ui/gui/XDib.h"

class TSeqTheme;

// The owner's two face colours, used while gradients are off.
struct TSeqToolBrushes {
  TColor Normal = 0xC0C0C0;
  TColor Active = 0x808080;
};

class TDCToolbar {
 public:
  // Loads the glyphs and lays the buttons out; the owner then calls SetSnap
  // with its snap setting and RenderButtons.
  TDCToolbar(const TSeqToolBrushes& ownerBrushes, const TSeqTheme& theme);
  ~TDCToolbar();
  TDCToolbar(const TDCToolbar&) = delete;
  TDCToolbar& operator=(const TDCToolbar&) = delete;

  void LayoutButtons();
  void RenderButtons();
  // A new value lays out and renders again; the current one does nothing.
  void SetSnap(int32_t value);
  int32_t Snap() const { return SnapValue_; }
  // The song's ticks per quarter note for the "n Beats" captions (120 without a source).
  std::function<int32_t()> TpqnSource;

  const std::array<TSeqToolRect, kSeqToolButtonCount>& ButtonRects() const { return Layout_.ButtonRects; }
  const TSeqToolLayout& Layout() const { return Layout_; }
  const QImage& NormalImage(int index) const { return NormalImages_[static_cast<size_t>(index)]->Image(); }
  const QImage& ActiveImage(int index) const { return ActiveImages_[static_cast<size_t>(index)]->Image(); }
  const TXResImages& ButtonImages() const { return ButtonImages_; }
  // How often RenderButtons ran (tests and repaint decisions).
  int RenderCount() const { return RenderCount_; }
  int TextWidth(const std::string& text) const;

 private:
  void RenderButton(TXDib& image, int index, TColor face, TColor topLeft, TColor bottomRight, TColor brush,
                    bool active);

  TXResImages ButtonImages_;
  const TSeqToolBrushes& OwnerBrushes_;
  const TSeqTheme& Theme_;
  TXDib WorkDib_;
  QFont TextFont_;
  QImage GlyphBitmap_;
  int32_t SnapValue_ = 0;
  TSeqToolLayout Layout_;
  std::array<std::unique_ptr<TXDib>, kSeqToolButtonCount> NormalImages_, ActiveImages_;
  int RenderCount_ = 0;
};
