#pragma once
// The plug-in chooser ("123"): every card the rack's add menus offer, shown
// as one tree; Insert (or a double-click) adds the chosen card to the rack at
// the next position. The opener gives the menus, the target and the position,
// shows it modally and frees it. GUI thread.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "plugin/PluginChooser.h"

class QTreeWidget;
class QTreeWidgetItem;

class TAForm_SelectVST : public QDialog {
  Q_OBJECT
 public:
  explicit TAForm_SelectVST(QWidget* parent = nullptr);

  // Set by the opener before Prepare.
  std::vector<const TChooserMenuItem*> SourceMenus;
  std::function<std::string(const std::string&)> ModuleIdOf;  // built-in card by caption
  TChooserTarget* Target = nullptr;
  TChooserPlacement NextPosition;
  bool CloseOnInsert = false;

  // Builds the tree from the menus and places the form (centred on the first
  // use, else where it was last moved). Call before showing.
  void Prepare();

  // Insert of the selected node; fromButton: a folder is refused with a message.
  void InsertSelected(bool fromButton);
  void ExpandAll();
  void ContractAll();

  QTreeWidget* Tree() const { return tv; }
  // The node behind a tree item (null for none).
  const TChooserNode* NodeOf(const QTreeWidgetItem* item) const;

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void AddNodes(const std::vector<TChooserNode>& nodes, QTreeWidgetItem* parent);
  void RememberPosition();

  QTreeWidget* tv = nullptr;
  std::vector<TChooserNode> Nodes;
  bool Shown = false;
};
