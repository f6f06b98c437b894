#include "plugin/gui/VstPluginWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "plugin/VstPlugin.h"
#include "plugin/VstWindowLayout.h"

bool CanShowVstEditors() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

TVstPluginWindow::TVstPluginWindow(TVSTPlugin& plugin, const std::string& cardName, QWidget* parent)
    : QWidget(parent, Qt::Window), Plugin(plugin) {
  setWindowTitle(QString::fromStdString("  VST: " + (cardName.empty() ? plugin.PluginName : cardName)));
  Toolbar = new QWidget(this);
  Toolbar->setFixedHeight(kToolbarHeight);
  auto* row = new QHBoxLayout(Toolbar);
  row->setContentsMargins(4, 4, 4, 4);
  auto* soundOff = new QPushButton(tr("Sound Off"), Toolbar);
  soundOff->setToolTip(tr("All sound off on the plugin"));
  connect(soundOff, &QPushButton::clicked, this, [this] { Plugin.AllSoundOff(0); });
  Programs = new QComboBox(Toolbar);
  Programs->setFixedWidth(139);
  Programs->setToolTip(tr("VST Program index for selected bank."));
  connect(Programs, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!Rebuilding && index >= 0) ChooseProgram(index);
  });
  auto* previous = new QPushButton(QStringLiteral("<"), Toolbar);
  auto* next = new QPushButton(QStringLiteral(">"), Toolbar);
  connect(previous, &QPushButton::clicked, this, [this] { StepProgram(-1); });
  connect(next, &QPushButton::clicked, this, [this] { StepProgram(+1); });
  row->addWidget(soundOff);
  row->addWidget(Programs);
  row->addWidget(previous);
  row->addWidget(next);
  row->addStretch();
  // A native window of its own: the plug-in's editor becomes its X11 child.
  Panel = new QWidget(this);
  Panel->setAttribute(Qt::WA_NativeWindow);
  Panel->setAttribute(Qt::WA_DontCreateNativeAncestors);
  IdleTimer = new QTimer(this);
  IdleTimer->setInterval(40);
  connect(IdleTimer, &QTimer::timeout, this, [this] {
    if (Plugin.EditorOpen) Plugin.Dispatch(vst::effEditIdle);
  });
}

TVstPluginWindow::~TVstPluginWindow() {
  CloseEditor();
  if (Plugin.OnSizeWindow) Plugin.OnSizeWindow = nullptr;
}

bool TVstPluginWindow::Open() {
  if (!CanShowVstEditors()) {
    Problem_ = "Plug-in editors need an X11 display; the card plays without one.";
    return false;
  }
  if (!Plugin.Loaded || !Plugin.HasEditor) {
    Problem_ = "The plug-in has no editor.";
    return false;
  }
  const WId handle = Panel->winId();
  Plugin.OnSizeWindow = [this](int width, int height) {
    SizePluginPanel(width, height);
    return true;
  };
  // Open before the call: some editors ask to be resized from inside it.
  Plugin.EditorOpen = true;
  Plugin.Dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(handle));
  SizePluginPanel(-1, -1);
  RebuildProgramList();
  IdleTimer->start();
  Ready = true;
  return true;
}

void TVstPluginWindow::SizePluginPanel(int width, int height) {
  if (width == -1) {
    vst::ERect* rect = nullptr;
    const intptr_t answer = Plugin.Dispatch(vst::effEditGetRect, 0, 0, &rect);
    if (answer == 1 && rect) {
      width = rect->right - rect->left;
      height = rect->bottom - rect->top;
    } else {
      width = -1;
    }
  }
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QSize area = screen ? screen->availableSize() : QSize(1920, 1080);
  const TVstWindowLayout l = LayoutVstWindow(width, height, kToolbarHeight, area.width(), area.height());
  Panel->setGeometry(l.PanelLeft, l.PanelTop, l.PanelWidth, l.PanelHeight);
  Toolbar->setGeometry(0, 0, l.WindowWidth, kToolbarHeight);
  resize(l.WindowWidth, l.WindowHeight);
}

void TVstPluginWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Toolbar->setGeometry(0, 0, width(), kToolbarHeight);
  if (!Ready) return;
  TVstWindowLayout l;
  l.PanelWidth = Panel->width();
  l.PanelHeight = Panel->height();
  CentreVstPanel(l, width(), height(), kToolbarHeight);
  Panel->move(l.PanelLeft, l.PanelTop);
}

void TVstPluginWindow::RebuildProgramList() {
  Rebuilding = true;
  Programs->clear();
  const int count = Plugin.Effect ? Plugin.Effect->numPrograms : 0;
  for (int i = 0; i < count; ++i) {
    std::string name;
    Plugin.GetProgramName(i, name);
    Programs->addItem(QString::fromStdString(std::to_string(i + 1) + " - " + name));
  }
  Rebuilding = false;
  SelectCurrentProgram();
}

void TVstPluginWindow::SelectCurrentProgram() {
  const int current = Plugin.GetProgram();
  if (current != Programs->currentIndex() && current < Programs->count()) {
    Rebuilding = true;
    Programs->setCurrentIndex(current);
    Rebuilding = false;
  }
}

void TVstPluginWindow::StepProgram(int delta) {
  const int next = ::StepProgram(Programs->currentIndex(), Programs->count(), delta);
  if (next >= 0) Programs->setCurrentIndex(next);  // the change selects it in the plug-in
}

void TVstPluginWindow::ChooseProgram(int index) { Plugin.SetProgram(index); }

void TVstPluginWindow::closeEvent(QCloseEvent* event) {
  CloseEditor();
  QWidget::closeEvent(event);
}

void TVstPluginWindow::CloseEditor() {
  if (!Plugin.EditorOpen) return;
  IdleTimer->stop();
  Plugin.Dispatch(vst::effEditClose);
  Plugin.EditorOpen = false;
  Plugin.OnSizeWindow = nullptr;
  Ready = false;
}
