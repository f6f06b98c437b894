#pragma once
// The scrolling canvas of one processor list: a block per processor, every
// wire drawn from the consumer's input to the source's output in the colour
// its compile marks give, rubber-band selection, and on a right press either
// the wire's delete entry or the module palette. GUI thread.

#include <QLine>
#include <QRect>
#include <QScrollArea>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QMenu;
class TSPBase;
class TSPList;
class TSPMaster;
class TSignalProcessorControl;

struct TSPWire {
  int InX = 0, InY = 0, OutX = 0, OutY = 0;
  TSPBase* Source = nullptr;
  int Output = 0;
  TSPBase* Consumer = nullptr;
  int Input = 0;
  std::string Hint;
};

// The first wire the point lies on (2 pixels off still hits, 3 do not), or null.
const TSPWire* WireAtPoint(const std::vector<TSPWire>& wires, int x, int y);

// One folder of the module library: its subfolders holding modules, then its ".sci" files by name.
struct TModuleLibraryNode {
  std::string Caption;
  std::string Path;  // the module file; empty for a folder
  std::vector<TModuleLibraryNode> Children;
  int ModuleCount() const;
};
// Scans a folder tree; each real folder is read once, so a link back to a
// folder above ends the walk there. Folders without modules are left out.
TModuleLibraryNode ScanModuleLibrary(const std::string& folder);
// The library folder: "Synth/Designs" under the data root.
std::string ModuleLibraryFolder();

class TSPStructureEditor : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr int kCanvasSize = 8192;
  explicit TSPStructureEditor(QWidget* parent = nullptr);
  ~TSPStructureEditor() override;

  void SetList(TSPList* list, TSPMaster* master);
  TSPList* List() const { return List_; }
  TSPMaster* Master() const { return Master_; }
  QWidget* Canvas() const { return Canvas_; }
  // Takes the list and makes its blocks.
  void AttachList();
  void CreateBlocks();
  void FreeBlocks();
  // Blocks for new processors, none for processors that went; then a repaint.
  void SyncBlocks();
  // After a change: blocks synced, wires and blocks repainted, the change event.
  void Refresh();
  TSignalProcessorControl* BlockOf(const TSPBase* p) const;
  int BlockCount() const { return static_cast<int>(Blocks_.size()); }

  void DeselectAll();
  void SelectInRect();
  bool FindBlockAt(int x, int y, TSPBase*& processor) const;
  const TSPWire* WireAt(int x, int y) const { return WireAtPoint(Wires, x, y); }
  void RepaintBlocks();
  void MoveSelectedBlocks(int dx, int dy, TSignalProcessorControl* except);
  void DeleteWire();
  // Rebuilds the wire list from the blocks' port points.
  void BuildWires();
  void SetDragLine(const QLine& line);
  void SchemeChanged();

  // The panel-control entries (also the panel's menu); onPick gets code and caption.
  static void BuildPanelControlsMenu(QMenu& parent, const std::function<void(int, const QString&)>& onPick);
  // The module palette (a right press off the wires), owned by the caller.
  QMenu* BuildPalette();
  // A palette entry: a new processor of the code at the press point, named by the caption.
  TSPBase* AddPaletteProcessor(int typeCode, const QString& caption);
  // A module file opened into the list as a new custom processor at the press point.
  bool OpenModuleFile(const std::string& fileName);
  // The canvas's mouse, in canvas coordinates (tests drive these too).
  void CanvasPress(Qt::MouseButton button, const QPoint& at, const QPoint& global);
  void CanvasMove(Qt::MouseButtons buttons, const QPoint& at);
  void CanvasRelease();
  void PaintCanvas(class QPainter& dc, const QRect& area);
  // A block drew itself straight during a paint: its kept picture is made
  // once the paint is over.
  void BlockPicturesDue();

  std::vector<TSPWire> Wires;
  TSPWire SelectedWire;
  bool HasSelectedWire = false;
  TSPBase* WiringSource = nullptr;
  QRect Band{-1, -1, -1, -1};
  bool Selecting = false;
  bool MouseDown = false;
  bool CommandRan = false;
  int PressX = 0, PressY = 0;
  std::function<void()> OnSelect;
  std::function<void()> OnChanged;
  // The last popup opened by the editor or a block (tests read it).
  QMenu* LastPopup = nullptr;
  QLine DragLine;

 private:
  TSPList* List_ = nullptr;
  TSPMaster* Master_ = nullptr;
  QWidget* Canvas_;
  std::map<const TSPBase*, TSignalProcessorControl*> Blocks_;
  bool PicturesQueued_ = false;
};
