#pragma once
// The rack window's view: one drawn panel per card with its ports, bars and
// lamp, and the wires between them with a clickable region each.
//
// What is drawn comes from a snapshot of the rack, taken one card at a time
// with a short hold of the audio lock each; painting and
// hit tests read only the snapshot, so the audio thread never waits on text
// or shading work. The panels' sizes follow font metrics, so their layout and
// the wire geometry live here, not in the rack. GUI thread.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rack/RackViewLink.h"
#include "rack/Synth.h"

class QMenu;
class QSlider;
class TDSPPLuginX;

// One visible port of a panel: its square in panel coordinates.
struct TPanelPort {
  QRect Rect;  // left, top, right (exclusive), bottom (exclusive): 7 x 7
  bool IsInput = false;
  int32_t Index = 0;
  uint8_t Family = 0;  // 0 audio, 1 MIDI
  std::string Name;
};

// A card as drawn, and its panel's layout.
struct TSynthCardPanel {
  int32_t Id = 0;
  int32_t Left = 0, Top = 0, Width = 62, Height = 38;
  int32_t Category = 0;
  bool MidiCard = false;
  bool Active = true, Sounding = false;
  double Volume = 0.0, Pan = 0.5;
  std::string Caption;
  std::vector<TPanelPort> Ports;  // inputs first (audio, then MIDI), then outputs
  int32_t LineHeight = 0;
  int64_t HoldNs = 0;  // how long the last snapshot took to read this card's live state (no lock held)

  QRect Bounds() const { return QRect(Left, Top, Width, Height); }
  // Strictly inside (edges are not hits).
  bool Contains(int x, int y) const { return x > Left && x < Left + Width && y > Top && y < Top + Height; }
  // The first port whose square strictly contains the panel point, else null.
  const TPanelPort* HitPort(int x, int y) const;
  // Where a wire ends at this port, in rack coordinates; false when there is no such port.
  bool PortAnchor(int32_t index, bool isInput, uint8_t family, QPoint& point) const;
};

// One wire as drawn: its ends, its arrowhead and its gain.
struct TRackWire {
  int32_t FromId = 0, FromPort = 0, ToId = 0, ToPort = 0;
  uint8_t Kind = 0;  // 0 audio, 1 MIDI
  double Gain = 1.0;
  QPoint Start, End;
  // The line as drawn, Start first and End last. It runs level out of its output
  // port and into its input port, so each end stays in sight beside its port; a
  // wire to a card left of its source goes round between the two panels (or
  // below both) instead of under the source's own panel.
  QPoint Path[6];
  int PathCount = 0;
  QPoint Arrow[3];  // tip, then the two base corners
  bool Valid() const { return FromId != 0 || ToId != 0; }
};

// The panel measures, shared by the layout and the tests.
struct TPanelFonts {
  TPanelFonts();
  QFont Title;  // "Arial" 8
  QFont Ports;  // "Small Fonts" 7
  int32_t LineHeight = 0;
  int32_t TitleAscent = 0, PortsAscent = 0, PortsHeight = 0;
};
// Lays out a panel from its caption and ports (sizes in multiples of 4).
void LayoutPanel(TSynthCardPanel& panel, const TPanelFonts& fonts);

// The rack as drawn. Buffers are kept between snapshots.
struct TRackSnapshot {
  std::vector<TSynthCardPanel> Panels;
  std::vector<TRackWire> Wires;
  int32_t ActiveId = -1;
  // The longest read of one card's live state during the last snapshot: the
  // thread's processor time, in ns (the audio lock is not taken for it).
  int64_t LongestHoldNs = 0;
};
// Reads the rack: ports, names and wire lists (only this thread changes
// them), then what the audio thread changes (flags, volume, pan, wire gains)
// value by value as it stands, without the audio lock; panels and wires are
// laid out after it.
void TakeRackSnapshot(TSynth& synth, const TPanelFonts& fonts, TRackSnapshot& shot);
// Wire ends and arrowheads from the panels' anchors.
void PlaceWires(TRackSnapshot& shot);

class TRackView : public QWidget, public TRackViewLink {
  Q_OBJECT
 public:
  static constexpr int kScrollRange = 4411;
  TRackView(TSynth& synth, QWidget* parent = nullptr);
  ~TRackView() override;

  TSynth& Synth() { return Synth_; }
  // Takes a new snapshot and repaints.
  void Refresh();
  // The timer's lamp refresh: a new snapshot; repaints what changed.
  void UpdatePanels();
  void RackChanged() override { Refresh(); }
  const TRackSnapshot& Snapshot() const { return Shot_; }

  // The first card in list order whose panel strictly contains the point, -1 when none.
  int32_t CardIdAtPoint(int x, int y) const;
  const TSynthCardPanel* PanelOfCard(int32_t id) const;
  // The wire under a point (an invalid record when none).
  TRackWire WireAt(int x, int y) const;
  // Removes the wire under the point; false when there is none.
  bool DisconnectWireAt(int x, int y);
  // Paints the wires (and nothing else) with the theme's wire colours.
  void DrawWires(QPainter& p) const;
  // Paints everything into p over the area (the view's paint and the bench).
  void PaintArea(QPainter& p, const QRect& area);

  // The wire-gain bar: 0..254, 0 is gain 2, 127 unity, 254 silence.
  void ShowWireGain(const TRackWire& wire, int x, int y);
  void RefreshWireGain();
  void HideWireGain();
  QSlider* WireGainBar() const { return GainBar_; }
  const TRackWire& SelectedWire() const { return Selected_; }

  // Set by the window.
  QMenu* CardMenu = nullptr;  // shown for a panel's right click, after PrepareCardMenu
  std::function<void(int32_t id)> PrepareCardMenu;
  std::function<void(QPoint viewPoint)> ShowViewMenu;   // right click on empty space
  std::function<void(QPoint viewPoint)> ShowWireMenu;   // right click on a wire
  std::function<void(int32_t id)> OpenCardPanel;        // double click on a panel
  std::function<void()> EmptyDoubleClick;
  std::function<void()> Modified;
  std::function<void(const std::string&)> Inform;  // "Cannot connect an output to an output."

  // The wire being dragged (for the overlay) and the hint of the last bar change.
  bool Dragging() const { return Dragging_; }
  QString LastHint() const { return LastHint_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void PaintPanel(QPainter& p, const TSynthCardPanel& panel) const;
  void SetBarFrom(TSynthCardPanel& panel, int bar, int x);
  TSynthCardPanel* MutablePanel(int32_t id);
  void GainBarMoved(int position);
  void MarkModified();

  TSynth& Synth_;
  TPanelFonts Fonts_;
  TRackSnapshot Shot_;
  QSlider* GainBar_ = nullptr;
  TRackWire Selected_;
  bool SettingBar_ = false;
  // Mouse state.
  int32_t DownId_ = -1;  // the panel pressed
  QPoint DownAt_;         // panel coordinates of the press
  int BarDrag_ = -1;
  bool MouseIsDown_ = false, Dragging_ = false;
  TPanelPort DragPort_;
  QPoint RubberFrom_, RubberTo_;
  QString LastHint_;
};
