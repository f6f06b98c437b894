#pragma once
// TXPScrollBox: a scroll area whose viewport fills itself with Color (unless
// the owner paints the whole area: NoFill) and then hands painting to OnPaint.
// Scroll bar moves report through OnScrollH / OnScrollV, then repaint.
// The card parameter window, the rack's card view and the built-in plug-in
// window draw on one. GUI thread.

#include <QColor>
#include <QScrollArea>
#include <functional>

class QPainter;

class TXPScrollBox : public QScrollArea {
 public:
  explicit TXPScrollBox(QWidget* parent = nullptr);

  std::function<void(TXPScrollBox& sender, QPainter& painter)> OnPaint;
  std::function<void(TXPScrollBox& sender)> OnScrollH;
  std::function<void(TXPScrollBox& sender)> OnScrollV;
  bool NoFill = false;
  bool NeedsRepaint = true;

  QColor Color() const { return Color_; }
  void SetColor(const QColor& color);
  // Kept and stored; the fill itself stays plain.
  int GradientStyle() const { return GradientStyle_; }
  void SetGradientStyle(int style);
  // Marks the area for painting and invalidates it.
  void Repaint();

 protected:
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;

 private:
  QColor Color_;
  int GradientStyle_ = 0;
};
