#pragma once
// A one-line text that keeps each new text at once and draws it at the next
// tick of the frame clock: the mixer's level texts change every 10 ms, and a
// label repainted (its text laid out again) at each change, apart from the
// meters' repaint beside it. It paints its own background, so the panel
// under it is not repainted with it. GUI thread.

#include <QColor>
#include <QString>
#include <QWidget>

class TStaticText : public QWidget {
  Q_OBJECT
 public:
  explicit TStaticText(const QString& text = {}, QWidget* parent = nullptr);
  ~TStaticText() override;

  void setText(const QString& text);
  const QString& text() const { return Text_; }
  void SetTextColor(const QColor& c);
  // A changed text not drawn yet.
  bool DrawPending() const { return Pending_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString Text_;
  QColor Color_;
  bool Pending_ = false;
};
