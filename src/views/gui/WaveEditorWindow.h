#pragma once
// The wave editor: a top-level window on one wave file object with its
// waveform panel, zoomable view port, full-file overview, tool bar, master
// strip and menus. Every command goes to the wave object; the window keeps no
// audio, selection or undo of its own.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "views/WaveViewModel.h"

class TWaveFileObject;
class TWaveObserverLink;
struct TSoundEngineClient;

class QLabel;
class QMenu;
class QMenuBar;
class QScrollBar;
class QSlider;
class QCheckBox;
class QEventLoop;
class QSpinBox;
class QSplitter;
class QTimer;
class QToolButton;
class TSpeedButtonX;

// The drawing surface: ruler, level scale, waveform, play position and the
// inverted selection. A drag selects the frames under the mouse, a click
// moves the play position.
class TWaveEditorPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TWaveEditorPanel(QWidget* parent = nullptr);
  ~TWaveEditorPanel() override;
  void SetWave(TWaveFileObject* wave);
  TWaveFileObject* Wave() const { return Wave_; }
  void SetPosition(uint32_t frame);
  void SetHorzZoom(float zoom);
  void SetVertZoom(float zoom);
  void SetYOffset(int32_t offset);
  bool ShowPosition = true, ShowLevels = true;
  uint32_t VertGridLines = 8;
  const TWaveViewGeometry& Geometry() const { return Geo_; }
  QRect WaveRect() const { return WaveRect_; }
  float VertZoom() const { return VertZoom_; }
  int32_t YOffset() const { return YOffset_; }
  // The pixel offset of the picture and the vertical scale the drawing uses.
  int32_t PixelOffset() const;
  double Scale() const;
  // After a drag (the overview zooms the main view to it).
  std::function<void()> OnSetLoop;

  QColor Background{0, 0, 0}, WaveColor{0, 230, 120}, Major{90, 140, 200}, Minor{70, 70, 90}, Text{200, 200, 200};
  QColor Fade{47, 37, 231}, Marker{0, 0, 0};
  bool AllowFade = true;

  // The wave object's data and selection messages.
  void WaveMessage(uint32_t message);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void Recalc();
  TWaveFileObject* Wave_ = nullptr;
  std::unique_ptr<TWaveObserverLink> Observer_;
  TWaveViewGeometry Geo_;
  float VertZoom_ = 1.0f;
  int32_t YOffset_ = 0;
  QRect WaveRect_, LevelRect_, RulerRect_;
  enum class TDrag { NewSelection, Start, End, Move };
  bool Pressed_ = false, Moved_ = false;
  TDrag Drag_ = TDrag::NewSelection;
  int DownX_ = 0, GrabStart_ = 0, GrabEnd_ = 0;
};

// The main view: the status fields, the panel and the two zoom bars.
class TWaveViewPort : public QWidget {
  Q_OBJECT
 public:
  explicit TWaveViewPort(QWidget* parent = nullptr);
  ~TWaveViewPort() override;
  void SetWave(TWaveFileObject* wave);
  TWaveEditorPanel* Panel() const { return Panel_; }
  QScrollBar* HorzBar() const { return HBar_; }
  QToolButton* MenuButton() const { return MenuBtn_; }
  TWaveZoom& Zoom() { return Zoom_; }
  void SetHorzZoom(double zoom);
  void SetVertZoom(double zoom);
  void ZoomToFramesPerPixel(uint32_t n);
  // -2 selection start, -3 selection end, -4 play position.
  void Locate(int target);
  // The zoom menu's items, as the menu button shows them.
  void BuildZoomMenu(QMenu& menu);
  QString InfoText() const;

  void WaveMessage(uint32_t message);

 private:
  void UpdateScrollBars();
  void RefreshStatus();
  TWaveFileObject* Wave_ = nullptr;
  std::unique_ptr<TWaveObserverLink> Observer_;
  TWaveEditorPanel* Panel_;
  QScrollBar *HBar_, *VBar_;
  QToolButton *MenuBtn_, *HIn_, *HOut_, *VIn_, *VOut_;
  QSpinBox *StartEdit_, *EndEdit_;
  QLabel* Info_;
  TWaveZoom Zoom_;
};

// The overview above a splitter and the view port below it.
class TWaveEditorView : public QWidget {
  Q_OBJECT
 public:
  explicit TWaveEditorView(TWaveFileObject& wave, QWidget* parent = nullptr);
  void SetFullView(bool on);
  bool FullView() const { return FullView_; }
  void ZoomToSelection();
  TWaveEditorPanel* Overview() const { return Overview_; }
  TWaveViewPort* ViewPort() const { return ViewPort_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void ArrangeFullView();
  TWaveFileObject& Wave_;
  TWaveEditorPanel* Overview_;
  TWaveViewPort* ViewPort_;
  QSplitter* Splitter_;
  bool FullView_ = false;
};

// What the window asks of the sound engine and the help; the program fills it in.
struct TWaveEditorHost {
  std::function<TSoundEngineClient*()> Engine;  // null: no engine to ask
  std::function<bool()> AllowDeviceChange;      // false: the driver stays (the user was told)
  std::function<int32_t()> OutputRate;
  std::function<void()> ShowSetup;
  std::function<void(int)> ShowHelp;
};
TWaveEditorHost& WaveEditorHost();

enum class TWaveEditMode { SamplerSample = 3, AudioClip = 4 };

class TWaveEditorWindow : public QWidget {
  Q_OBJECT
 public:
  TWaveEditorWindow(TWaveFileObject& wave, TWaveEditMode mode, QWidget* owner = nullptr);
  ~TWaveEditorWindow() override;
  // Shows the window and waits until it closes: true when a sampler sample's
  // changes were saved back.
  bool ShowModal();
  bool Accepted() const { return Accepted_; }

  TWaveEditorView* View() const { return View_; }
  // A tool-bar button by its hint.
  TSpeedButtonX* Button(const QString& hint) const;
  QWidget* ToolBar() const { return ToolBar_; }
  bool ButtonOn(const QString& hint) const;
  QSlider* SpeedSlider() const { return Speed_; }
  QSlider* VolumeSlider() const { return Volume_; }
  QCheckBox* HoldSpeed() const { return Hold_; }
  QMenu* Popup() const { return Popup_; }
  QMenuBar* Menus() const { return MenuBar_; }
  QWidget* MasterStrip() const { return Strip_; }
  // The popup's refresh before it opens: engine marks and rebuilt lists.
  void RefreshPopup();
  // Releasing the speed slider.
  void SpeedReleased();
  // One tick of the winding timer.
  void WindTick();
  void UpdateControls();
  // "Drag Selection" (a press inside the selection moves it), as the options hold it.
  // "Drag Selection" is the editor options' setting; off without options.
  static bool DragSelection();
  static void SetDragSelection(bool on);

 protected:
  void closeEvent(QCloseEvent*) override;

 private:
  void BuildToolBar(QWidget* bar);
  void BuildMenus();
  void FillSetupMenu(QMenu* setup, bool popup);
  void UpdateMenus();
  // Refreshes the controls and menus once the current event is done (wave messages come in bursts).
  void ScheduleMenus();
  void ApplyVolume();
  void ApplySpeed();
  bool CanClose();
  void Transport(const std::function<void()>& f);

  TWaveFileObject& Wave_;
  TWaveEditMode Mode_;
  TWaveEditorView* View_;
  QMenuBar* MenuBar_;
  QMenu *Popup_, *PopupTail_ = nullptr;
  QMenu *EditMenu_, *VolumeMenu_, *LoopMenu_, *OptionsMenu_, *EffectsMenu_;
  QMenu *PopupVolume_, *PopupLoop_, *PopupOptions_;
  QAction *PopupSeparator_, *PopupDragItem_;
  std::vector<QAction*> LatencyItems_, DriverItems_, QualityItems_;
  // The popup's keys as window actions: they work without opening a menu.
  std::vector<QAction*> KeyActions_;
  std::unique_ptr<TWaveObserverLink> Observer_;
  bool MenusPending_ = false;
  QMenu* LatencyMenu_ = nullptr;
  QWidget* ToolBar_ = nullptr;
  QWidget* Strip_;
  QSlider *Volume_, *Speed_;
  QCheckBox* Hold_;
  QLabel* Status_;
  QTimer* PosTimer_;
  bool VolumeReady_ = false;
  bool Accepted_ = false;
  bool Closed_ = false;
  QEventLoop* Loop_ = nullptr;
};

// Opens the editor on a wave and waits for it; installed as the sampler's
// and the audio pool's editor by the program.
bool ShowWaveEditor(TWaveFileObject& wave, TWaveEditMode mode, QWidget* owner = nullptr);
