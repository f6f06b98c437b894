#pragma once
// What the track master asks of the window that shows the arrangement: status
// text, mouse cursor, popup menus, screen coordinates, a repeating timer and
// repaints. The sequencer window implements it; tests use a recording double.
// Coordinates are the view's client pixels unless named otherwise.

#include <cstdint>
#include <string>

#include "arrangement/MenuData.h"

struct TArrPoint {
  int32_t X = 0, Y = 0;
  bool operator==(const TArrPoint&) const = default;
};

// Half-open on the right and bottom: a point p is inside when
// Left <= p.X < Right and Top <= p.Y < Bottom.
struct TArrRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(int32_t x, int32_t y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  bool Contains(TArrPoint p) const { return Contains(p.X, p.Y); }
  bool operator==(const TArrRect&) const = default;
};

// The mouse cursors the arrangement shows.
enum class TArrCursor : uint8_t {
  Default,
  Hand,
  Drag,
  NoDrop,
  MultiDrag,
  HSize,  // west-east arrows
};

// Timers the track master runs on the window (one of each at a time).
enum class TArrTimer : uint8_t {
  AutoScroll,  // drag near an edge scrolls the view
  AreaRepeat,  // a held button (zoom, scroll arrows) repeats
};

class TArrangerWindow {
 public:
  virtual ~TArrangerWindow() = default;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetCursor(TArrCursor kind) = 0;
  // Shows the menu at a client point and waits for the choice: the chosen
  // item's tag, or -1 when the menu was dismissed.
  virtual int32_t PopupMenu(const TMenuData& menu, TArrPoint clientPoint) = 0;
  virtual TArrPoint ClientToScreen(TArrPoint clientPoint) = 0;
  // Calls TTrackMaster::OnArrangerTimer(kind) about every intervalMs until stopped;
  // starting a running timer restarts it with the new interval.
  virtual void StartTimer(TArrTimer kind, int32_t intervalMs) = 0;
  virtual void StopTimer(TArrTimer kind) = 0;
  // Asks for a repaint of a client rectangle (empty rectangle: the whole view).
  virtual void Invalidate(const TArrRect& rect) = 0;
};
