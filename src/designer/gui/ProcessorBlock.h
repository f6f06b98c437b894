#pragma once
// One processor's block in the structure editor: a titled box with its input
// ports on the left, outputs on the right, a picture for module blocks and a
// state LED. Dragging the body moves the block (and the other selected ones);
// dragging from a port draws a wire, released on a port of any block to
// connect. The block and port menus change the processor and recompile
// inside the master's update bracket. The widget takes the mouse; the canvas
// draws it (one painter for all blocks). GUI thread.

#include <QImage>
#include <QStaticText>
#include <QWidget>
#include <string>
#include <vector>

class QMenu;
class TSPBase;
class TSPStructureEditor;

// One visible port as drawn (block coordinates).
struct TSPPortHit {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool IsInput = false;
  int Index = 0;
};

// The name of a module block's picture by type code ("DEFAULT" for codes without one).
std::string ProcessorPictureName(int typeCode);
// The picture a block shows: a custom processor's own picture when it has a
// file name (empty when that does not decode), else the drawing by name.
QImage LoadProcessorPicture(const TSPBase& p);
// "LEDBLUE" (80), "LEDLIME" (81), "LEDBLACK" (82); any other code: empty.
std::string LedPictureName(int code);
QImage LoadLedPicture(int code);
// Our drawing of a named picture; empty for an unknown name.
QImage NamedPicture(const std::string& name);
void DrawRaisedFrame(class QPainter& dc, const QRect& r);

class TSignalProcessorControl : public QWidget {
  Q_OBJECT
 public:
  TSignalProcessorControl(TSPStructureEditor& editor, TSPBase& processor);
  ~TSignalProcessorControl() override;

  TSPBase& Processor() const { return *Processor_; }
  TSPStructureEditor& Editor() const { return Editor_; }
  // Sizes the block and rebuilds the port rectangles from the processor.
  void Layout();
  const std::vector<TSPPortHit>& PortRects() const { return Ports_; }
  // The port whose rectangle holds the point (strictly inside), or null.
  const TSPPortHit* PortAtPoint(int x, int y) const;
  // The wire end of a visible port in editor coordinates; false (point unchanged) when it is not shown.
  bool GetPortPoint(int index, bool isInput, QPoint& point) const;
  QString Title() const;
  bool IsModuleBlock() const;
  void SelectOnly();
  void MoveBy(int dx, int dy);
  void ClearDescription();
  // Draws the block in block coordinates; the canvas paints every block in one pass.
  void PaintBlock(class QPainter& dc) const;
  // The same through a picture of the block kept until anything drawn changes;
  // look is what the scheme gives every block (colours, font, port size).
  // A block whose picture is out of date draws itself straight and has the
  // editor make the picture after the paint (a new colour set repaints every
  // block at once).
  void PaintCached(class QPainter& dc, const std::string& look) const;
  // The picture a straight drawing left due, made for what the block shows now.
  void MakeDuePicture(const std::string& look) const;
  // Asks the canvas to repaint the block's area.
  void Redraw();

  // The block menu (no port) or the port menu; owned by the caller.
  QMenu* BuildPopup(const TSPPortHit* port);
  // A menu entry by its tag (the caption for the auto-caption entries).
  void RunCommand(int tag, const QString& caption = {});
  void ShowProperties();
  void SaveAsModule();
  // New knobs for the inputs without a wire (or every input).
  void CreateInputControls(bool all);
  void CreateControl(int input);

  QString DescriptionCopy;
  TSPPortHit CurrentPort;
  bool HasCurrentPort = false;
  bool Wiring = false;
  QImage Picture;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Runs a change inside the master's update bracket, compiles, marks the
  // design modified and repaints, also when the change throws.
  template <class F>
  void Changing(F&& change, bool compile = true);
  void Duplicate();
  void ConnectAt(const QPoint& editorPoint);

  TSPStructureEditor& Editor_;
  TSPBase* Processor_;
  std::vector<TSPPortHit> Ports_;
  int PressX_ = 0, PressY_ = 0;
  bool MouseDown_ = false;
  int TitleHeight_ = 0, PicX_ = 0, PicY_ = 0, Led_ = 0;
  std::string PictureKey(const std::string& look, qreal dpr) const;

  mutable QImage Cache_;
  mutable std::string CacheKey_;
  mutable qreal DueDpr_ = 0.0;  // 0: no picture due
  mutable QStaticText TitleText_;
  mutable std::vector<QStaticText> LabelTexts_;
};

// What the scheme and the desktop palette give every block's drawing, as bytes to compare.
std::string StructureBlockLook();
