#pragma once
// TDSPEditorPanel: shows a built-in card's drawn editor body inside a plug-in
// frame window. The body paints into the panel, takes the mouse first and
// asks for repaints through the panel while it is attached. GUI thread.

#include <QWidget>
#include <functional>

class QMouseEvent;
class QPainter;

// A card's drawn editor as a host panel shows it.
class TCardEditorBody {
 public:
  virtual ~TCardEditorBody() = default;
  virtual QSize EditorSize() const = 0;
  // Copies the body's picture onto the host.
  virtual void BlitTo(QPainter& painter) = 0;
  // Mouse events in body coordinates; true when the body took the event.
  virtual bool MouseDown(QMouseEvent& event) { (void)event; return false; }
  virtual bool MouseMove(QMouseEvent& event) { (void)event; return false; }
  virtual bool MouseUp(QMouseEvent& event) { (void)event; return false; }
  // The host lost the mouse mid-gesture (grab broken, focus gone, hidden):
  // the body ends the gesture as a release would, so nothing stays captured.
  virtual void MouseLost() {}

  // Set by the host while attached: the body calls Repaint when its picture
  // changed, Resized when its editor size did.
  std::function<void()> Repaint;
  std::function<void()> Resized;
  QWidget* HostWindow = nullptr;
  bool Attached = false;
};

class TDSPEditorPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TDSPEditorPanel(QWidget* parent = nullptr);
  ~TDSPEditorPanel() override;

  // Sizes the panel to the body's editor, hosts the body and shows the panel.
  void Attach(TCardEditorBody& body);
  TCardEditorBody* Body() const { return Body_; }
  // After the panel took the body's new size (the window fits itself to it).
  std::function<void()> OnResized;

 protected:
  // Lets go of the body as the destructor does; a panel that owns its body
  // calls it before freeing the body.
  void DetachBody();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

 private:
  TCardEditorBody* Body_ = nullptr;
  bool Destroying = false;
};
