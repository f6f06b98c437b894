#pragma once
// Connects a sequencer window to its song's arrangement: the window side of the
// track master (status text, cursors, popups, timers, repaints), painting
// through a back buffer with the play cursor drawn over it, and the mouse.
// GUI thread.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "arrangement/ArrangerWindow.h"
#include "arrangement/gui/ArrangementPainter.h"
#include "ui/SeqTheme.h"
#include "ui/gui/SeqToolBar.h"

class QMouseEvent;
class QPainter;
class QTimer;
class TAForm_Sequencer;
class TSeqTheme;
class TSequencer;

class TArrangementWindow : public QObject, public TArrangerWindow {
  Q_OBJECT
 public:
  TArrangementWindow(TAForm_Sequencer& form, TSequencer& seq);
  ~TArrangementWindow() override;

  // The adapter of a sequencer window, or null while none is attached.
  static TArrangementWindow* Of(const TAForm_Sequencer& form);

  // ---- TArrangerWindow
  void SetStatusText(const std::string& text) override;
  void SetCursor(TArrCursor kind) override;
  int32_t PopupMenu(const TMenuData& menu, TArrPoint clientPoint) override;
  TArrPoint ClientToScreen(TArrPoint clientPoint) override;
  void StartTimer(TArrTimer kind, int32_t intervalMs) override;
  void StopTimer(TArrTimer kind) override;
  void Invalidate(const TArrRect& rect) override;

  // ---- the window's parts
  void Paint(QPainter& p);
  void PositionMoved();
  void Resized();
  void Mouse(QMouseEvent& e, int kind);  // 0 press, 1 move, 2 release
  // Takes the theme's colours (the default palette when null).
  void ApplyTheme(const TSeqTheme* theme);

  TArrangementPainter& Painter() { return *Painter_; }
  const QString& StatusText() const { return Status_; }
  bool TimerActive(TArrTimer kind) const;

  // Test seam: when set, picks the popup's tag instead of showing a menu.
  static std::function<int32_t(const TMenuData&)>& PopupChooser();
  // Whether the dialog a popup command opens (by its fields' struct, UiServices::Ask) is built;
  // a command whose dialog is not shows disabled, saying so. None set: every dialog is.
  static std::function<bool(std::type_index dialog)>& DialogAvailability();

 private:
  void RepaintAll();

  TAForm_Sequencer& Form_;
  TSequencer& Seq_;
  std::unique_ptr<TArrangementPainter> Painter_;
  // The command strip's images, in the theme's colours (a default theme when none is given).
  TSeqToolBrushes Brushes_;
  std::unique_ptr<TSeqTheme> OwnTheme_;
  std::unique_ptr<TDCToolbar> Toolbar_;
  QTimer* Timers_[2] = {nullptr, nullptr};
  QString Status_;
  bool Dirty_ = true;
};

// The colours of the sequencer theme as the painter's palette.
TArrPalette ArrangementPaletteFromTheme(const TSeqTheme& theme);

// Fills the sequencer window hooks so every sequencer window shows its song's
// arrangement; the theme (may be null) colours it and is followed when it changes.
void InstallArrangementWindow(TSeqTheme* theme = nullptr);
// The theme the arrangement windows use, or null.
TSeqTheme* ArrangementTheme();
