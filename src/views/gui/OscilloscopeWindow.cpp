/*
 * Shows the sound of one rack tap as a moving trace, spectrum or band display. Attach hangs the
 * capture on the synth as an audio tap; the frame-ready post then reaches FrameReady, which
 * repaints, and while the display runs paintEvent has DrawFrame render the latest frame into
 * Frame_ before copying that picture to the window. Menu and slider handlers write Settings_ and
 * the drawing code reads it, but mode, frame size and rate must also pass through Reconfigure to
 * reach the capture. The tap holds a raw pointer to the capture, so Detach has to run before the
 * capture is destroyed.
 */
#include "views/gui/OscilloscopeWindow.h"

#include <QActionGroup>
#include <QBuffer>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/IniFile.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"
#include "dialogs/gui/DialogConventions.h"
#include "rack/Synth.h"
#include "ui/DeltaColors.h"
#include "ui/WindowCaption.h"
#include "ui/gui/SchemeColors.h"

namespace {
constexpr int kOscilloscopeHelpContext = 1073;
constexpr int kPanelHeight = 20;
constexpr int kOscilloscopeBackground = 20, kForeground = 21, kLevelsText = 22, kChannelText = 23, kBorders = 24;

// The window deletes itself on close, and this pointer then turns null by itself, so the next
// ShowOscilloscope builds a new window.
QPointer<TAAForm_Oscilloscope> g_scope;

// Looked up at each draw, so a changed scheme shows with the next frame; with no global scheme the
// default colour of the same field is used.
QColor SchemeColor(int field) {
  const TDeltaColors* c = GlobalColors();
  return SchemeColorToQColor(c ? c->Colors[field] : DefaultSchemeColor(field));
}

// Checks the item of a submenu whose number equals value.
void CheckNumber(QMenu* menu, int32_t value) {
  // Relies on setChecked not emitting triggered, so marking an item never runs NumberPicked. A
  // stored value that the menu does not offer leaves every item unchecked.
  for (QAction* a : menu->actions()) a->setChecked(a->data().toInt() == value);
}
}  // namespace

TAAForm_Oscilloscope::TAAForm_Oscilloscope(QWidget* owner)
    : TSequencerForm(owner), Capture_(std::make_unique<TScopeCapture>()) {
  setObjectName("AAForm_Oscilloscope");
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(MakeWindowCaption("0xx", "Oscilloscope")));
  resize(392, 269);
  setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  MenuBar_ = new QMenuBar(this);
  layout->setMenuBar(MenuBar_);
  Panel_ = new QWidget(this);
  Panel_->setFixedHeight(kPanelHeight);
  Panel_->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(Panel_);
  row->setContentsMargins(4, 0, 4, 0);
  auto* amp = new QLabel("Amp", Panel_);
  amp->setToolTip(
      "Sample values are multiplied by this amount just before being drawn to compensate for very loud to very "
      "soft signals");
  row->addWidget(amp);
  ScaleBar_ = new QSlider(Qt::Horizontal, Panel_);
  ScaleBar_->setObjectName("tbScale");
  ScaleBar_->setRange(1, 1000);
  // Set before the handler is connected: that handler calls UpdateControls, which dereferences
  // menus that BuildMenus has not made yet.
  ScaleBar_->setValue(Settings_.Scale);
  row->addWidget(ScaleBar_, 1);
  layout->addWidget(Panel_);
  layout->addStretch(1);
  connect(ScaleBar_, &QSlider::valueChanged, this, [this](int v) {
    // The scale is applied while drawing, so the capture need not be told; the new value shows
    // with the next frame.
    Settings_.Scale = v;
    UpdateControls();
  });
  BuildMenus();
  Reconfigure();
  UpdateControls();
}

// The window can also be destroyed without a close event, for example along with its owner. After
// a normal close the second Detach finds no tap, since the first one cleared TapId_ and Synth_.
TAAForm_Oscilloscope::~TAAForm_Oscilloscope() {
  Closing_ = true;
  Detach();
}

void TAAForm_Oscilloscope::BuildMenus() {
  QMenu* file = MenuBar_->addMenu("&File");
  SaveAs_ = file->addAction("Save &As...", this, [this] {
    if (Running_) return;
    std::string name;
    if (!Ui().SaveFileDialog("Save oscilloscope display", "Bitmap Files (*.bmp)", name) || name.empty()) return;
    // "trace" becomes "trace.bmp", while "trace.BMP" is kept, as the ending is compared without
    // regard to case.
    if (!QString::fromStdString(name).endsWith(".bmp", Qt::CaseInsensitive)) name += ".bmp";
    SaveFrameAs(QString::fromStdString(name));
  });
  file->addSeparator();
  file->addAction("E&xit", this, [this] { close(); });

  QMenu* settings = MenuBar_->addMenu("Settings");
  const char* const modes[] = {"Amplitude Scope", "FFT Spectrum Mode", "EQ Mode"};
  // One mode at a time: a radio group, so the current mode is not offered as a change.
  auto* modeGroup = new QActionGroup(this);
  // The mode constants index both modes and ModeActions_, and UpdateControls walks 0 to 2, so the
  // captions must stay in the order of the constants' values.
  for (int32_t m : {kScopeAmplitude, kScopeBands, kScopeSpectrum}) {
    ModeActions_[m] = settings->addAction(modes[m], this, [this, m] { SetMode(m); });
    ModeActions_[m]->setCheckable(true);
    ModeActions_[m]->setData(m);
    modeGroup->addAction(ModeActions_[m]);
  }
  // Builds a submenu of numbers. The bare number goes into the action's data, where CheckNumber
  // compares it; the suffix is display text only. The menu pointer tells NumberPicked which
  // setting was meant.
  auto numbers = [&](const QString& title, std::initializer_list<int32_t> values, const QString& suffix) {
    QMenu* menu = settings->addMenu(title);
    for (int32_t v : values) {
      QAction* a = menu->addAction(QString::number(v) + suffix);
      a->setCheckable(true);
      a->setData(v);
      connect(a, &QAction::triggered, this, [this, menu, v] { NumberPicked(menu, v); });
    }
    return menu;
  };
  Frequencies_ = numbers("FFT Frequencies", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, " %");
  FrameSizes_ = numbers("FFT FrameSize", {128, 256, 512, 1024, 2048, 4096, 8192}, "");
  BandsMenu_ = numbers("Bands", {4, 8, 16, 32, 48, 64}, "");
  FpsMenu_ = numbers("Frames Per Second", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "");
  // A checkable action flips its own mark when triggered, so flipping the setting here keeps the
  // two in step without a call to UpdateControls.
  Fading_ = settings->addAction("Do Color Fading", this, [this] { Settings_.Fading = !Settings_.Fading; });
  Fading_->setCheckable(true);

  // The capture keeps running during a pause; only DrawFrame is held back. On "Continue" the
  // update draws the newest frame at once, without waiting for the next post.
  Pause_ = MenuBar_->addAction("Pause", this, [this] {
    Running_ = !Running_;
    UpdateControls();
    update();
  });
  QMenu* help = MenuBar_->addMenu("Help");
  help->addAction("Oscilloscope", this, [] { ShowSequencerDialogHelp(kOscilloscopeHelpContext); });
}

void TAAForm_Oscilloscope::NumberPicked(QMenu* menu, int32_t v) {
  if (menu == Frequencies_) Settings_.FrequencyRange = v;
  if (menu == FrameSizes_) Settings_.FrameSize = v;
  if (menu == BandsMenu_) Settings_.Bands = v;
  if (menu == FpsMenu_) Settings_.Fps = v;
  // Only the frame size and the rate concern the capture. The frequency range and the band count
  // are read from Settings_ at each draw.
  if (menu == FrameSizes_ || menu == FpsMenu_) Reconfigure();
  // Picking the item that is already checked would uncheck it; this sets the mark again.
  UpdateControls();
}

void TAAForm_Oscilloscope::SetMode(int32_t mode) {
  Settings_.Mode = mode;
  Reconfigure();
  UpdateControls();
}

void TAAForm_Oscilloscope::Reconfigure() { Capture_->Configure(Settings_.Mode, Settings_.FrameSize, Settings_.Fps); }

void TAAForm_Oscilloscope::UpdateControls() {
  CheckNumber(FrameSizes_, Settings_.FrameSize);
  CheckNumber(BandsMenu_, Settings_.Bands);
  CheckNumber(FpsMenu_, Settings_.Fps);
  CheckNumber(Frequencies_, Settings_.FrequencyRange);
  for (int32_t m = 0; m < 3; ++m) ModeActions_[m]->setChecked(m == Settings_.Mode);
  Fading_->setChecked(Settings_.Fading);
  SaveAs_->setEnabled(!Running_);
  SaveAs_->setStatusTip(Running_ ? QStringLiteral("Pause the display first: the picture saved is the one it holds.") : QString());
  Pause_->setText(Running_ ? "Pause" : "Continue");
}

void TAAForm_Oscilloscope::InitWindow() {
  const std::string name = ScopeSettingsFileName();
  // Without a settings file name the defaults from construction stay in force.
  if (!name.empty()) Settings_ = ReadScopeSettings(TIniFile(name));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  // Default place: half the screen's size, centred. A 1920 by 1080 screen gives 960 by 540 at 480,
  // 270.
  QRect place(area.width() / 4, area.height() / 4, area.width() / 2, area.height() / 2);
  if (Settings_.HasPlace) {
    place = QRect(Settings_.Left, Settings_.Top, Settings_.Width, Settings_.Height);
    // Guards against a place stored on a larger or differently arranged screen. A left edge of
    // 2500 on a 1920 wide screen moves the window to the corner 0, 0 with its stored size.
    if (area.width() < place.left() || area.height() < place.top() || place.left() < 0 || place.top() < 0)
      place.moveTo(0, 0);
  }
  setGeometry(place);
  {
    // Blocked so that moving the slider does not run its handler; Reconfigure and UpdateControls
    // follow once for all the loaded settings.
    const QSignalBlocker block(ScaleBar_);
    ScaleBar_->setValue(Settings_.Scale);
  }
  Reconfigure();
  UpdateControls();
}

void TAAForm_Oscilloscope::SaveSettings() {
  const std::string name = ScopeSettingsFileName();
  if (name.empty()) return;
  TScopeSettings s = Settings_;
  s.HasPlace = true;
  s.Left = x();
  s.Top = y();
  s.Width = width();
  s.Height = height();
  TIniFile ini(name);
  WriteScopeSettings(s, ini);
  ini.UpdateFile();
}

void TAAForm_Oscilloscope::Attach(TSynth& synth, int32_t source, int32_t role, const std::string& cardName,
                                  int32_t outputIndex) {
  // Drops the previous tap first, so the window watches one source at a time and can be aimed at
  // another card while open.
  Detach();
  Synth_ = &synth;
  // Rate, handler and configuration are set before the tap is added, because from then on the
  // audio side may call the capture.
  Capture_->SetSampleRate(synth.RateContext().SampleRate);
  Capture_->SetFrameReadyHandler(MakePostHandler<TAAForm_Oscilloscope, &TAAForm_Oscilloscope::FrameReady>(this));
  Reconfigure();
  TapId_ = synth.AddAudioTap(&TScopeCapture::Tap, Capture_.get(), source);
  std::string caption = "Oscilloscope";
  if (role == 0) caption += " - " + cardName + " , Master Output";
  // outputIndex counts from 0 and the caption from 1, so index 0 reads "Output channel 1". A role
  // other than 0, 1 or 2 leaves the plain caption.
  if (role == 1 || role == 2) caption += " - " + cardName + " , Output channel " + std::to_string(outputIndex + 1);
  setWindowTitle(QString::fromStdString(caption));
}

void TAAForm_Oscilloscope::Detach() {
  // The order matters: with the tap gone no new frame can be posted, so the cancel below catches
  // whatever is still queued. Cancelling first would let a late post reach a window about to be
  // destroyed.
  if (Synth_ && TapId_ > 0) Synth_->RemoveAudioTap(TapId_);  // returns once no tap call runs
  TapId_ = 0;
  Synth_ = nullptr;
  CancelPostsOf(MakePostHandler<TAAForm_Oscilloscope, &TAAForm_Oscilloscope::FrameReady>(this));
}

void TAAForm_Oscilloscope::FrameReady(const TPostBackRecord*) {
  // The post only says that something is new; DrawFrame fetches the latest frame itself.
  if (!Closing_) repaint();
}

void TAAForm_Oscilloscope::closeEvent(QCloseEvent* e) {
  Closing_ = true;
  Detach();
  // Saved while the window still has its position and size; accepting the event then deletes it.
  SaveSettings();
  e->accept();
}

void TAAForm_Oscilloscope::paintEvent(QPaintEvent*) {
  if (Running_ && !Closing_) DrawFrame();
  QPainter p(this);
  // bottom() is the panel's last row, hence the plus one: a panel on rows 20 to 39 gives 40.
  const int top = Panel_->geometry().bottom() + 1;
  p.fillRect(rect().adjusted(0, top, 0, 0), SchemeColor(kOscilloscopeBackground));
  // While paused the held picture keeps its size, so after enlarging the window the rest stays
  // background.
  if (!Frame_.isNull()) p.drawImage(0, top, Frame_);
}

void TAAForm_Oscilloscope::DrawFrame() {
  const int top = Panel_->geometry().bottom() + 1;
  // At least one pixel each way, since a window no taller than its panel would otherwise give a
  // null image that cannot be painted on.
  const int w = std::max(1, width()), h = std::max(1, height() - top);
  if (Frame_.size() != QSize(w, h)) Frame_ = QImage(w, h, QImage::Format_RGB32);
  Frame_.fill(SchemeColor(kOscilloscopeBackground));
  const TScopeFrame* f = Capture_->LatestFrame();
  QPainter p(&Frame_);
  p.setPen(SchemeColor(kForeground));
  if (!f) return;
  // The frame's own mode decides, not Settings_.Mode, so a frame is drawn by the kind of data it
  // carries even when the setting has changed since.
  if (f->Mode == kScopeAmplitude) DrawAmplitude(p, *f);
  if (f->Mode == kScopeSpectrum) DrawSpectrum(p, *f);
  if (f->Mode == kScopeBands) DrawBands(p, *f);
}

// Draws each column as the range between the lowest and highest sample that fall on it. Values
// holds the two channels interleaved, left first.
void TAAForm_Oscilloscope::DrawAmplitude(QPainter& p, const TScopeFrame& f) {
  const int w = Frame_.width(), h = Frame_.height();
  const int32_t n = ScopeFramesPerPixel(f.Count, w);
  const double scale = Settings_.Scale;
  const QColor fore = SchemeColor(kForeground);
  for (int c = 0; c < 2; ++c) {
    p.setPen(SchemeColor(kChannelText));
    const int centre = c == 0 ? h / 4 : 3 * (h / 4);
    if (c == 0) {
      p.drawText(3, 3 + p.fontMetrics().ascent(), "Left Channel");
    } else {
      p.drawText(3, h / 2 + 3 + p.fontMetrics().ascent(), "Right Channel");
      p.setPen(SchemeColor(kBorders));
      p.drawLine(0, h / 2, w, h / 2);
    }
    if (f.Count <= 0) continue;
    // Starts at the channel's number and steps by 2, so the right channel reads values 1, 3, 5 and
    // so on.
    int32_t at = c;
    for (int x = 0; x < w; ++x) {
      // Both start at 0, so the line always touches the centre; columns past the end of the data
      // stay 0 and get a single point.
      float hi = 0.0f, lo = 0.0f;
      for (int32_t k = 0; k < n && at < f.Count; ++k, at += 2) {
        hi = std::max(hi, f.Values[static_cast<size_t>(at)]);
        lo = std::min(lo, f.Values[static_cast<size_t>(at)]);
      }
      QColor pen = fore;
      if (Settings_.Fading) {
        // Louder columns are brighter. Silence gives the factor 0.5, hi 1 and lo -1 give 1.0, the
        // plain colour; above that each part is capped at 255.
        const double g = std::max(0.5, (std::fabs(hi) + std::fabs(lo)) * 0.5);
        auto part = [g](int v) { return static_cast<int>(std::min(255.0, std::round(v * g))); };
        pen = QColor(part(fore.red()), part(fore.green()), part(fore.blue()));
      }
      p.setPen(pen);
      // Larger samples go further down, as y grows downwards: 0.5 at scale 100 around centre 50
      // gives 100. The clamp keeps the rounded value within an int.
      auto yOf = [&](float v) { return static_cast<int>(std::lround(std::clamp(v * scale + centre, -1e6, 1e6))); };
      if (hi != 0.0f || lo != 0.0f) {
        p.drawLine(x, centre, x, yOf(hi));
        p.drawLine(x, centre, x, yOf(lo));
      } else {
        p.drawPoint(x, centre);
      }
    }
  }
  p.setPen(fore);
}

void TAAForm_Oscilloscope::DrawSpectrum(QPainter& p, const TScopeFrame& f) {
  const int w = Frame_.width(), h = Frame_.height();
  const double step = ScopeBinsPerPixel(f.FrameSize, Settings_.FrequencyRange, w);
  const double scale = 0.01 * Settings_.Scale;
  for (int c = 0; c < 2; ++c) {
    p.setPen(SchemeColor(kChannelText));
    // base is the row the magnitudes are measured from, startY where the line begins. With a
    // height of 200 the left channel has 80 and 50, the right 180 and 150.
    int labelY = 3, base = h / 2 - 20, startY = h / 4;
    if (c == 0) {
      p.drawText(3, 3 + p.fontMetrics().ascent(), "Left Channel");
    } else {
      p.drawText(3, h / 2 + p.fontMetrics().ascent(), "Right Channel");
      p.setPen(SchemeColor(kBorders));
      p.drawLine(0, h / 2, w, h / 2);
      labelY = h / 2 + 3;
      base = h - 20;
      startY = 3 * (h / 4);
    }
    const float* mag = f.Magnitude[static_cast<size_t>(c)].data();
    QPoint last(0, startY);
    double m = 0.0;
    for (int x = 0; x < w; ++x, m += step) {
      const QPoint to(x, ScopeSpectrumY(mag, f.FrameSize, m, base, scale));
      p.setPen(SchemeColor(kForeground));
      p.drawLine(last, to);
      // A label every 97 columns, none at 0: a width of 392 gets them at 97, 194, 291 and 388.
      if (x != 0 && x % 97 == 0) {
        p.setPen(SchemeColor(kLevelsText));
        p.drawText(x, labelY + p.fontMetrics().ascent(),
                   QString::fromStdString(ScopeFrequencyLabel(f.SampleRate, f.FrameSize, m)));
      }
      last = to;
    }
  }
  p.setPen(SchemeColor(kForeground));
}

void TAAForm_Oscilloscope::DrawBands(QPainter& p, const TScopeFrame& f) {
  const int w = Frame_.width(), h = Frame_.height();
  Frame_.fill(Qt::black);
  QFont small = p.font();
  small.setPointSize(7);
  p.setFont(small);
  const int32_t bands = Settings_.Bands;
  const int32_t bins = ScopeBandBins(f.FrameSize, Settings_.FrequencyRange);
  const int32_t per = ScopeBinsPerBand(bins, bands);
  for (int c = 0; c < 2; ++c) {
    p.setPen(Qt::white);
    // With a height of 200 the left bars stand on row 95 and turn red above 50; the right ones
    // stand on 195 and turn red above 147.
    const int top = c == 0 ? 5 : h / 2, bottom = c == 0 ? h / 2 - 5 : h - 5;
    const int middle = (bottom - top) / 2 + top;
    p.drawText(3, (c == 0 ? 15 : h / 2 + 10) + p.fontMetrics().ascent(), c == 0 ? "Left Channel" : "Right Channel");
    const std::vector<double> levels =
        ScopeBandLevels(f.Magnitude[static_cast<size_t>(c)].data(), f.FrameSize, Settings_.FrequencyRange, bands,
                        0.4 * Settings_.Scale);
    const double xStep = static_cast<double>(w) / bands;
    double x = 0.0, nextLabel = 0.0;
    for (int32_t b = 0; b < bands; ++b) {
      const int o = static_cast<int>(std::lround(x));
      // The exact position is summed and only rounded for drawing, so fractional band widths do
      // not drift: 392 pixels over 48 bands is about 8.17 each.
      x += xStep;
      const int v = static_cast<int>(std::lround(std::clamp(levels[static_cast<size_t>(b)], 0.0, 1.0e6)));
      // x is already the band's right edge here, and so is the x in nextLabel. Both lie one band
      // width right of where the text starts, so a label begins only past the end of the previous
      // one.
      if (x >= nextLabel) {
        const QString label = QString::fromStdString(ScopeFrequencyLabel(f.SampleRate, f.FrameSize, (b + 1) * per));
        p.setPen(Qt::white);
        p.drawText(o, top + p.fontMetrics().ascent(), label);
        nextLabel = p.fontMetrics().horizontalAdvance(label) + x;
      }
      p.setPen(QColor(0, 255, 0));
      // Draws from the bottom up in steps of 3 rows, so level 0 still shows one line. Stopping 28
      // rows below top leaves room for the labels; once red, the pen stays red for the rest of the
      // bar.
      for (int y = bottom; y >= std::max(bottom - v, top + 28); y -= 3) {
        if (y < middle) p.setPen(QColor(255, 0, 0));
        p.drawLine(o + 3, y, static_cast<int>(std::lround(xStep)) + o - 3, y);
      }
    }
  }
}

// Encodes into memory first, so a picture that cannot be encoded never touches the target file.
// The preset error text serves that case and an empty Frame_; a failed write passes its own.
bool TAAForm_Oscilloscope::SaveFrameAs(const QString& fileName) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  std::string error = "cannot encode the picture";
  if (!Frame_.isNull() && Frame_.save(&buffer, "BMP") &&
      TryWriteFileSafely(fileName.toStdString(), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                         &error))
    return true;
  ShowErrorMessage("Could not save \"" + fileName.toStdString() + "\": " + error);
  return false;
}

TAAForm_Oscilloscope* ShowOscilloscope(QWidget* owner, TSynth& synth, int32_t source, int32_t role,
                                       const std::string& cardName, int32_t outputIndex) {
  if (!g_scope) {
    g_scope = new TAAForm_Oscilloscope(owner);
    // Loads the stored settings before Attach, so the capture is configured with them when the tap
    // starts. An existing window keeps its settings and place, and owner is then ignored.
    g_scope->InitWindow();
  }
  g_scope->Attach(synth, source, role, cardName, outputIndex);
  g_scope->show();
  g_scope->raise();
  return g_scope;
}

TAAForm_Oscilloscope* ShowMasterOscilloscope(QWidget* owner, TSynth& synth) {
  const int32_t source = ScopeMasterSource(synth);
  // Without a master source or a master slot no window is opened, and the caller gets null.
  if (source < 0 || !synth.MasterSlot) return nullptr;
  return ShowOscilloscope(owner, synth, source, 0, synth.MasterSlot->Caption, 0);
}

TAAForm_Oscilloscope* OscilloscopeWindow() { return g_scope; }

bool OscilloscopeWindowOpen() { return g_scope && g_scope->isVisible(); }
