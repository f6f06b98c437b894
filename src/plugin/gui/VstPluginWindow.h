#pragma once
// The window that shows a hosted VST 2 plug-in's own editor: a toolbar (sound
// off, program chooser with step buttons) above a native child window that the
// plug-in draws into. Editors need an X11 display (xcb); without one Open says
// so and the card plays on. GUI thread.

#include <QWidget>
#include <string>

class QComboBox;
class QTimer;
class TVSTPlugin;

class TVstPluginWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kToolbarHeight = 46;

  explicit TVstPluginWindow(TVSTPlugin& plugin, const std::string& cardName = {}, QWidget* parent = nullptr);
  ~TVstPluginWindow() override;

  // Opens the plug-in's editor in the panel and sizes the window. False with
  // Problem() when there is no X display or the plug-in has no editor.
  bool Open();
  const std::string& Problem() const { return Problem_; }

  // Sizes panel and window for an editor of this size; -1, -1 asks the plug-in.
  void SizePluginPanel(int width, int height);

  void RebuildProgramList();
  void SelectCurrentProgram();
  // The step buttons: previous (-1) or next (+1), wrapping.
  void StepProgram(int delta);

  QWidget* EditorPanel() const { return Panel; }
  QComboBox* ProgramChooser() const { return Programs; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ChooseProgram(int index);
  void CloseEditor();

  TVSTPlugin& Plugin;
  QWidget* Toolbar = nullptr;
  QWidget* Panel = nullptr;
  QComboBox* Programs = nullptr;
  QTimer* IdleTimer = nullptr;
  std::string Problem_;
  bool Ready = false;
  bool Rebuilding = false;
};

// Whether editors can be shown here (an X11 display through xcb).
bool CanShowVstEditors();
