/*
 * Builds the transport bar and keeps it in step with one sequencer. BuildTransportBar makes the
 * widgets and an idle timer; StartMainTimer later attaches the sequencer, the loop editor and the
 * level receiver and starts the timer; UnwireTransport undoes that. Buttons and menu items call
 * the Transport commands, which act on the attached sequencer and do nothing without one. Changes
 * come back as messages to TransportMessage, which picks the display to refresh. The timer tick
 * handles what no message reports: held wind buttons, autosave, CPU load and the input lamps.
 */
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "dialogs/gui/GetTicksDialog.h"
#include "dialogs/gui/MeterKeyDialogs.h"
#include "app/AudioDeviceMenu.h"
#include "app/DeltaApplication.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/TransportModel.h"
#include "app/gui/MainWindow.h"
#include "app/gui/MainMenuKit.h"
#include "app/gui/MainWindowInput.h"
#include "app/gui/MainWindowMixer.h"
#include "base/DataFolderTree.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "engine/CallbackLists.h"
#include "engine/MMTimer.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"
#include "sequencer/SequencerTimeLink.h"
#include "song/MeterKeys.h"
#include "song/TempoList.h"
#include "song/TrackList.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/LevelMeter.h"
#include "ui/TimeEditModel.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/TimeEdit.h"
#include "ui/gui/XDib.h"
#include "views/gui/SongWindows.h"
#include "app/gui/MainWindowRack.h"
#include "app/gui/MainWindowSampler.h"

// The transport bar, the status displays and the main timer.

namespace {

// Also the pace at which a held wind button repeats and the lamps and CPU figure change: twice a
// second.
constexpr int kMainTimerMs = 500;
constexpr TColor kActiveFace = 0xB4E6B4;  // lit buttons: a light green face

// A transport button: our own glyph in place of a symbol-font caption.
class TTransportButton : public TQuickButton {
 public:
  TTransportButton(QWidget* owner, const char* glyph) : TQuickButton(owner) {
    QPixmap pixmap(QString(":/bitmaps/") + glyph);
    // A 40 x 40 pixmap then counts as 20 x 20 logical pixels, and paintEvent measures it in those
    // units.
    pixmap.setDevicePixelRatio(2.0);  // drawn at 40 x 40 for sharp 2x screens
    Glyph_ = pixmap;
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    TQuickButton::paintEvent(e);
    // A glyph that could not be loaded leaves an ordinary button without a picture.
    if (Glyph_.isNull()) return;
    QPainter p(this);
    if (!isEnabled()) p.setOpacity(0.35);
    const QSize s = Glyph_.deviceIndependentSize().toSize();
    // Centres the glyph: 20 x 20 in a 30 x 26 button starts at (5, 3).
    p.drawPixmap((width() - s.width()) / 2, (height() - s.height()) / 2, Glyph_);
  }

 private:
  QPixmap Glyph_;
};

// The activity indicators: a small lamp, lit while active.
class TIndicator : public QWidget {
 public:
  TIndicator(QWidget* owner, TColor lit) : QWidget(owner), Lit_(lit) { setFixedSize(14, 14); }
  bool Active() const { return Active_; }
  void SetActive(bool on) {
    // The timer sets the lamps at every tick, so an unchanged state must not cause a repaint.
    if (on == Active_) return;
    Active_ = on;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Active_ ? ToQColor(Lit_) : QColor(90, 90, 90));
    p.drawEllipse(QRectF(1.5, 1.5, width() - 3.0, height() - 3.0));
  }

 private:
  TColor Lit_;
  bool Active_ = false;
};

// Left-button press and release on the wind buttons set and clear their held flags.
class THoldFilter : public QObject {
 public:
  THoldFilter(QObject* parent, bool& flag) : QObject(parent), Flag_(flag) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() == Qt::LeftButton) Flag_ = event->type() == QEvent::MouseButtonPress;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool& Flag_;
};

// A left double-click on the watched widget runs the action.
class TDoubleClickFilter : public QObject {
 public:
  TDoubleClickFilter(QObject* parent, std::function<void()> action) : QObject(parent), Action_(std::move(action)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      Action_();
      // Swallows the double-click, so the watched widget does not handle it as well.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> Action_;
};

// The strip is laid out from font metrics, so it keeps its texts whole and fits
// a 1920-pixel screen at twice the pixel density (960 logical pixels).

// Width a one-line field needs to show `widest` whole: the text, the edit's inner margins and its frame.
int LineEditWidth(const QLineEdit& e, const QString& widest) {
  const int frame = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &e) : 0;
  constexpr int kInnerMargin = 2;  // the line edit's own margin on each side
  const QMargins m = e.textMargins();
  return QFontMetrics(e.font()).horizontalAdvance(widest) + 2 * (frame + kInnerMargin) + m.left() + m.right() + 2;
}

// A number field with its step buttons, wide enough for the widest value it shows.
void FitAudioEdit(TAudioEdit& edit, const QString& widest) {
  edit.setFixedWidth(LineEditWidth(*edit.Edit(), widest) + edit.BtnPanelWidth() + 5);
}

// The narrowest loop display whose three fields show bar, beat and tick whole.
void FitLoopDisplay(TTimeEditEX& d) {
  const auto texts = LoopDisplayTexts(9999, 99, 999);
  TQuickValueEdit* fields[] = {d.BarField(), d.BeatField(), d.TickField()};
  int need[3];
  for (int i = 0; i < 3; ++i) need[i] = LineEditWidth(*fields[i], QString::fromStdString(texts[i]));
  for (int w = 40; w < 600; ++w) {
    const auto r = LoopDisplayRects(w);
    if (r[0].Width >= need[0] && r[2].Width >= need[1] && r[4].Width >= need[2]) {
      d.setFixedSize(w, 20);
      return;
    }
  }
}

// The minimum width comes from the widest sample text in the final bold font, so the strip does
// not shift while the numbers run. The font must therefore be complete before it is measured.
QLabel* MakeDisplay(QWidget* owner, const char* name, const char* hint, const char* widest) {
  auto* l = new QLabel(owner);
  l->setObjectName(name);
  l->setToolTip(hint);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  l->setAlignment(Qt::AlignCenter);
  // Without this a label does not paint its palette's Window colour, and the dark background would
  // not show.
  l->setAutoFillBackground(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::Window, QColor(24, 32, 40));
  pal.setColor(QPalette::WindowText, QColor(120, 230, 140));
  l->setPalette(pal);
  QFont f = l->font();
  f.setFamily("Monospace");
  f.setStyleHint(QFont::TypeWriter);
  f.setBold(true);
  l->setFont(f);
  l->setMinimumWidth(QFontMetrics(f).horizontalAdvance(QString::fromLatin1(widest)) + 2 * l->frameWidth() + 6);
  return l;
}

// Walks the project list at each call. seq is only compared and not dereferenced, so the bar's
// deleter can use this to ask whether a sequencer it remembers still belongs to a listed project
// before touching it.
TCustomDeltaProject* ProjectOf(const TSequencer* seq) {
  if (!GlobalProjects || !seq) return nullptr;
  for (int i = 0; i < GlobalProjects->Count(); ++i)
    if (auto* p = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(i)); p && p->Sequencer() == seq) return p;
  return nullptr;
}

// Check marks of the transport items wherever a menu holds them.
void CheckMenuItems(QWidget* window, const char* text, bool checked) {
  for (QAction* a : window->findChildren<QAction*>())
    if (a->text() == text) {
      a->setCheckable(true);
      a->setChecked(checked);
    }
}

}  // namespace

// State of the bar and the view that the sequencer sends its messages to. The widgets belong to
// their Qt parents, so the plain pointers here do not free them; only TimeLink and LoopController
// are released by Detach.
struct TAAForm_Main::TTransportBar : public TSequencerView {
  TAAForm_Main* Window = nullptr;
  // The attached sequencer, not owned. Null before StartMainTimer and after Detach, which is how
  // the commands know to do nothing.
  TSequencer* Seq = nullptr;
  QToolBar* Bar = nullptr;
  TTransportButton *Record = nullptr, *Play = nullptr, *FullRewind = nullptr, *Rewind = nullptr,
                   *Forward = nullptr, *Stop = nullptr, *Pause = nullptr, *LoopOn = nullptr;
  TQuickButton *Reset = nullptr, *ResetX2 = nullptr, *AudioIn = nullptr, *ViewSequencer = nullptr,
               *EditSampler = nullptr, *EditSynth = nullptr, *EditTrack = nullptr, *Tempo = nullptr,
               *Mixer = nullptr;
  TIndicator *AudioInLed = nullptr, *MidiInLed = nullptr;
  QLabel *Position = nullptr, *Smpte = nullptr, *MeterKey = nullptr, *BitsAndRate = nullptr, *Cpu = nullptr;
  TAudioEdit *TempoEdit = nullptr, *TempoPercent = nullptr;
  TTimeEditEX *LoopStart = nullptr, *LoopEnd = nullptr;
  TAudioLevelMeterEx* Meter = nullptr;
  QScrollBar* SongPos = nullptr;
  QTimer* Timer = nullptr;
  std::unique_ptr<TSequencerTimeLink> TimeLink;
  TLoopEditController* LoopController = nullptr;
  TAutosaveClock Autosave;

  void SequencerMessage(int32_t message, int32_t lParam) override { Window->TransportMessage(message, lParam); }
  bool AcceptsMessages() const override { return !Window->Closing; }

  // Order matters: the loop controller uses the time link, and the ticks dialog holds a pointer to
  // it, so both let go before the link is freed. A second call finds everything null and changes
  // nothing of the bar, which lets StartMainTimer and the deleter call it freely.
  void Detach() {
    if (LoopController) {
      delete LoopController;  // it leaves the time link first
      LoopController = nullptr;
    }
    SetGetTicksSongLink(nullptr);
    TimeLink.reset();
    if (Seq) Seq->DetachView(this);
    Seq = nullptr;
  }
};

void TAAForm_Main::TTransportBarDeleter::operator()(TTransportBar* bar) const {
  // The sequencer still exists only when the close handler did not run; then it is left here.
  if (bar && bar->Seq && ProjectOf(bar->Seq)) bar->Detach();
  delete bar;
}

void TAAForm_Main::BuildTransportBar() {
  TXResImages ensureResources;  // makes the bitmap resources available
  // Must be set before the row builders run, as they reach the bar through Transport_.
  Transport_.reset(new TTransportBar);
  TTransportBar& t = *Transport_;
  t.Window = this;
  t.Bar = new QToolBar("Transport", this);
  t.Bar->setObjectName("TransportBar");
  t.Bar->setMovable(false);
  t.Bar->setToolTip("Transport toolbar . Right-click for menu .");
  addToolBar(t.Bar);

  auto* strip = new QWidget(t.Bar);
  strip->setObjectName("TransportStrip");
  auto* rows = new QVBoxLayout(strip);
  rows->setContentsMargins(2, 1, 2, 1);
  rows->setSpacing(2);
  auto* top = new QHBoxLayout;
  auto* bottom = new QHBoxLayout;
  top->setSpacing(3);
  bottom->setSpacing(3);
  rows->addLayout(top);
  rows->addLayout(bottom);
  t.Bar->addWidget(strip);

  BuildTransportTopRow(strip, top);
  BuildTransportBottomRow(strip, bottom);

  // Only prepared here; StartMainTimer starts it once a sequencer had its chance to be attached.
  t.Timer = new QTimer(this);
  t.Timer->setObjectName("nt_timer");
  t.Timer->setInterval(kMainTimerMs);
  connect(t.Timer, &QTimer::timeout, this, [this] { MainTimerTick(); });
}

// The transport buttons, input lamps, position and tempo displays, meter and key, bits and CPU.
void TAAForm_Main::BuildTransportTopRow(QWidget* strip, QBoxLayout* top) {
  TTransportBar& t = *Transport_;
  // The action is copied into OnClick, because this helper and its arguments are gone when the
  // button is clicked.
  auto glyphButton = [&](const char* name, const char* glyph, const char* hint, std::function<void()> action) {
    auto* b = new TTransportButton(strip, glyph);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setFixedSize(30, 26);
    b->SetColorOn(kActiveFace);
    b->OnClick = [action](TQuickButton*) { action(); };
    top->addWidget(b);
    return b;
  };
  // The hints name the keys that do the same from the song's windows.
  t.Record = glyphButton("btnRecord", "TRANSPORT_RECORD", "Commence recording", [this] { TransportRecord(); });
  t.Play = glyphButton("btnPlay", "TRANSPORT_PLAY", "Commence playback (Space)", [this] { TransportPlay(); });
  t.FullRewind = glyphButton("btnFullRewind", "TRANSPORT_FULLREWIND", "Rewind to beginning (Home)",
                             [this] { TransportRewindToStart(); });
  t.Rewind = glyphButton("btnRewind", "TRANSPORT_REWIND", "Rewind", [this] { TransportRewind(); });
  t.Forward = glyphButton("btnForward", "TRANSPORT_FORWARD", "FF", [this] { TransportForward(); });
  t.Stop = glyphButton("btnStop", "TRANSPORT_STOP", "Stop (Space)", [this] { TransportStop(); });
  t.Pause = glyphButton("btnPause", "TRANSPORT_PAUSE", "Pause", [this] { TransportPause(); });
  // The click handler winds once, and the flag set here lets MainTimerTick go on winding for as
  // long as the button is down.
  t.Rewind->installEventFilter(new THoldFilter(t.Rewind, RewindHeld));
  t.Forward->installEventFilter(new THoldFilter(t.Forward, ForwardHeld));

  t.AudioInLed = new TIndicator(strip, 0x00C0FF);
  t.AudioInLed->setObjectName("imgAudioIn");
  t.AudioInLed->setToolTip("Audio input activity indicator");
  t.MidiInLed = new TIndicator(strip, 0x00FF40);
  t.MidiInLed->setObjectName("imgMidiIn");
  t.MidiInLed->setToolTip("Midi input activity indicator");
  auto* lamps = new QVBoxLayout;
  lamps->setSpacing(1);
  lamps->addWidget(t.AudioInLed);
  lamps->addWidget(t.MidiInLed);
  top->addLayout(lamps);

  t.LoopOn = glyphButton("btnLoopOn", "TRANSPORT_LOOP", "TURN LOOP ON", [this] { TransportLoop(); });

  t.Position = MakeDisplay(strip, "PosPanel", "This is the position in the song . (Bar/beat/tick)", "9999:99:999");
  t.Smpte = MakeDisplay(strip, "pnlSMPTE", "This is the position in the song (Time)", "9999:59:59.99");
  top->addWidget(t.Position);
  top->addWidget(t.Smpte);

  t.TempoEdit = new TAudioEdit(strip);
  t.TempoEdit->setObjectName("aeTempo");
  t.TempoEdit->setToolTip("Tempo");
  t.TempoEdit->SetMinValue(10);
  t.TempoEdit->SetMaxValue(255);
  t.TempoEdit->SetIncrement(1);
  t.TempoEdit->SetBigIncrement(10);
  t.TempoEdit->SetApplyOnEnter(true);  // half-typed text never reaches the song
  // Sized for 255.99 and not 255, because a tempo just below the next whole number needs room for
  // its decimals.
  FitAudioEdit(*t.TempoEdit, AudioEditText(t.TempoEdit->AudioEditKind(), 255.99));
  t.TempoEdit->OnChange = [this](QObject*) {
    if (TSequencer* seq = TransportSequencer()) {
      SetTempoAtPlayPosition(*seq, Transport_->TempoEdit->Value());
      RefreshDisplays();
    }
  };
  t.TempoPercent = new TAudioEdit(strip);
  t.TempoPercent->setObjectName("aeTempoPercent");
  t.TempoPercent->setToolTip("Tempo Percentage");
  t.TempoPercent->SetMinValue(1);
  t.TempoPercent->SetMaxValue(200);
  t.TempoPercent->SetIncrement(1);
  t.TempoPercent->SetBigIncrement(10);
  // Set before OnChange is assigned, so the starting value runs no handler.
  t.TempoPercent->SetValue(100);
  FitAudioEdit(*t.TempoPercent, AudioEditText(t.TempoPercent->AudioEditKind(), 200));
  t.TempoPercent->OnChange = [this](QObject*) {
    if (TSequencer* seq = TransportSequencer()) {
      // The scale changes first and the tempo map is recalculated from it; the displays follow
      // last and are left alone during start-up.
      seq->SetTempoScale(static_cast<int16_t>(Transport_->TempoPercent->IntValue()));
      seq->RecalcTempoMap();
      if (!Initialising) RefreshDisplays();
    }
  };
  top->addWidget(t.TempoEdit);
  top->addWidget(t.TempoPercent);

  t.MeterKey = MakeDisplay(strip, "lblMeterKey", "Song Meter And Key Signature. Double-click to edit.",
                           "16/16 - Unknown");
  t.MeterKey->installEventFilter(new TDoubleClickFilter(t.MeterKey, [this] {
    TSequencer* seq = TransportSequencer();
    if (!seq || !seq->CheckRecord()) return;
    TBarRecord bar;
    // The number starts at 1 so that the dialog has a valid bar even if the lookup leaves the
    // record as it was.
    bar.BarNumber = 1;
    seq->MeterKeys->GetBarAtTime(seq->SongPosition(), bar);
    if (ExecMeterKeysDlg(*seq, bar.BarNumber)) RefreshDisplays();
  }));
  t.BitsAndRate = MakeDisplay(strip, "lblBitsAndRate", "Bit depth precision and samplerate of synth", "64bit 192.0K");
  t.Cpu = MakeDisplay(strip, "pnlCPU",
                      "CPU usage. Double click for CPU usage breakdown. Set CPU guard options in application options "
                      "panel.",
                      "100%");
  // Stands until the first full timer tick writes the measured load.
  t.Cpu->setText("90%");
  top->addWidget(t.MeterKey);
  top->addWidget(t.BitsAndRate);
  top->addWidget(t.Cpu);
  top->addStretch(1);
}

// The song slider, the reset and window buttons, the level meter and the loop points.
void TAAForm_Main::BuildTransportBottomRow(QWidget* strip, QBoxLayout* bottom) {
  TTransportBar& t = *Transport_;
  auto textButton = [&](QBoxLayout* row, const char* name, const char* caption, const char* hint,
                        std::function<void()> action) {
    auto* b = new TQuickButton(strip);
    b->setObjectName(name);
    b->SetCaption(caption);
    b->setToolTip(hint);
    b->setFixedHeight(22);
    const QFontMetrics fm(b->font());
    // Room for the caption plus one digit and 2 pixels: a caption of 40 with a digit of 7 gives at
    // least 49.
    b->setMinimumWidth(fm.horizontalAdvance(caption) + fm.horizontalAdvance(QLatin1Char('0')) + 2);
    b->SetColorOn(kActiveFace);
    if (action)
      b->OnClick = [action](TQuickButton*) { action(); };
    else
      MarkNotAvailable(b, caption);  // no window to open
    row->addWidget(b);
    return b;
  };

  t.SongPos = new QScrollBar(Qt::Horizontal, strip);
  t.SongPos->setObjectName("SBSongPos");
  t.SongPos->setToolTip("Coarse position slider . Move thumb to set position .");
  t.SongPos->setMinimumWidth(QFontMetrics(t.SongPos->font()).horizontalAdvance(QLatin1Char('0')) * 6);
  // Any change of the value moves the song, not only a drag. Code that sets the value or the range
  // itself must therefore block the signals, as ShowPosition and SetSongSliderRange do, or the
  // display would reposition the song it is following.
  connect(t.SongPos, &QScrollBar::valueChanged, this, [this](int value) {
    if (TSequencer* seq = TransportSequencer()) seq->SetPosition(false, value);
  });
  bottom->addWidget(t.SongPos, 2);

  t.Reset = textButton(bottom, "btnReset", "RST", "Turns all notes off and resets controllers",
                       [] { ResetAudioAndMidi(); });
  t.ResetX2 = textButton(bottom, "SpeedButtonX2", "RST+", "More extreme reset command", [this] {
    ResetAudioAndMidi();
    if (TCustomDeltaProject* p = ProjectOf(TransportSequencer()); p && p->Synth())
      p->Synth()->BroadcastHostMessage(2074, 0, 0, 0);
  });
  t.AudioIn = textButton(bottom, "btnAudioIn", "Audio In", "Audio In On/Off", [this] {
    AudioInCommand();
    RefreshTransport();
  });
  t.ViewSequencer = textButton(bottom, "btnViewSequencer", "Sequencer", "View Tracks and arrangement .", [this] {
    // The window buttons fall back to CurrentSequencer, so they also work while no sequencer is
    // attached to the bar; the transport commands have no such fallback.
    if (TSequencer* seq = TransportSequencer() ? TransportSequencer() : CurrentSequencer) ShowSongSequencer(*seq);
  });
  t.EditSampler = textButton(bottom, "btnEditSampler", "Sampler", "Show sampler", [this] {
    ShowProjectSampler(*this, TransportSequencer() ? TransportSequencer() : CurrentSequencer);
  });
  t.EditSynth = textButton(bottom, "btnEditSynth", "Synth", "Show synthesizer panel", [this] {
    ShowProjectRack(*this, TransportSequencer() ? TransportSequencer() : CurrentSequencer);
  });
  // EditTrack is assigned by the very statement that creates its handler, so the handler keeps the
  // bar and reads the field when clicked.
  TTransportBar* bar = &t;
  t.EditTrack = textButton(bottom, "btnEditTrack", "Clips", "Open the Track editor",
                           [this, bar] { ShowClipEditorsMenu(bar->EditTrack); });
  t.Tempo = textButton(bottom, "QuickButtonTempo", "Tempo", "Edit tempos for this project", [this] {
    if (TSequencer* seq = TransportSequencer() ? TransportSequencer() : CurrentSequencer) seq->TempoList->ShowEditor();
  });
  t.Mixer = textButton(bottom, "QuickButtonMixer", "Mixer", "Open the Audio Mixer", [this] { ShowMainMixer(*this); });

  t.Meter = new TAudioLevelMeterEx(strip);
  t.Meter->setObjectName("AudioLevelMeterEx1");
  t.Meter->setMinimumWidth(QFontMetrics(t.Meter->font()).horizontalAdvance(QLatin1Char('0')) * 12);
  t.Meter->setFixedHeight(24);
  bottom->addWidget(t.Meter, 1);
  t.LoopStart = new TTimeEditEX(strip);
  t.LoopStart->setObjectName("LoopStartEdit");
  FitLoopDisplay(*t.LoopStart);
  t.LoopEnd = new TTimeEditEX(strip);
  t.LoopEnd->setObjectName("LoopEndEdit");
  FitLoopDisplay(*t.LoopEnd);
  // Sets the loop points apart from the meter by the width of two spaces.
  bottom->addSpacing(QFontMetrics(strip->font()).horizontalAdvance(QLatin1Char(' ')) * 2);
  bottom->addWidget(t.LoopStart);
  bottom->addWidget(t.LoopEnd);
  bottom->addStretch(1);
}

QTimer* TAAForm_Main::MainTimer() const { return Transport_ ? Transport_->Timer : nullptr; }

// Null until the bar is built and a sequencer attached, and null again after UnwireTransport. Each
// command asks here anew instead of keeping the pointer.
TSequencer* TAAForm_Main::TransportSequencer() const { return Transport_ ? Transport_->Seq : nullptr; }

// After the start-up: the sequencer's messages, the loop editor and the timer that refreshes the displays.
void TAAForm_Main::StartMainTimer() {
  TTransportBar& t = *Transport_;
  TSequencer* seq = Sequencer ? Sequencer : CurrentSequencer;
  // Calling again with the same sequencer keeps the present links. For a different one the old
  // view, controller and link go first, so the bar listens to one song at a time.
  if (seq && t.Seq != seq) {
    t.Detach();
    t.Seq = seq;
    seq->AttachView(&t);
    t.TimeLink = std::make_unique<TSequencerTimeLink>(*seq);
    // Takes the bare pointer of the link made just above, so the link has to exist first and
    // outlive the controller.
    t.LoopController = new TLoopEditController(t.LoopStart->parentWidget(), t.LoopStart, t.LoopEnd, t.TimeLink.get());
    t.LoopController->setObjectName("LoopEditController");
  }
  // The position dialog of the edit commands reads bars and beats of this song.
  SetGetTicksSongLink(t.TimeLink.get());
  // Message 2034: the engine's last output levels into the meter (the bar's own
  // pointer: a search of the window's children at each message weighed on playback).
  SetOutputLevelReceiver(TPostHandler{[](void* object, const TPostBackRecord*) {
                                        auto* bar = static_cast<TTransportBar*>(object);
                                        if (bar->Window->Closing || !bar->Meter) return;
                                        bar->Meter->AddLevels(OutputLevelLeft.load(std::memory_order_relaxed),
                                                              OutputLevelRight.load(std::memory_order_relaxed));
                                      },
                                      &t});
  // A clock or input test that was supplied earlier is kept; these are only the defaults.
  if (!MillisecondClock) MillisecondClock = SystemMilliseconds;
  if (!AudioInputActive) AudioInputActive = [this] { return Input() && Input()->AudioIn.On(); };
  t.Autosave.Start(MillisecondClock());
  // Makes the first full tick light the MIDI lamp; the next one puts it out unless input has
  // arrived meanwhile.
  MidiInSeen = true;
  RefreshTransport();
  RefreshDisplays();
  ShowPosition();
  t.Timer->start();
}

// Stops what could still call into the bar, timer first, then the level receiver, and then
// detaches it from the song. The bar object itself stays, so later commands find it without a
// sequencer and return.
void TAAForm_Main::UnwireTransport() {
  if (!Transport_) return;
  Transport_->Timer->stop();
  SetOutputLevelReceiver({});
  Transport_->Detach();
}

void TAAForm_Main::TransportMessage(int32_t message, int32_t lParam) {
  if (Closing) return;
  switch (message) {
    case WM_SEQ_SETTINGS:
      if (GlobalApp) GlobalApp->MaskFPUExceptions();
      RefreshDisplays();
      break;
    case WM_SEQ_LOOP: RefreshDisplays(); break;
    case WM_SEQ_POSITION:
      // Position messages with another lParam are ignored here.
      if (lParam == 0) ShowPosition();
      break;
    case WM_SEQ_TRANSPORT: RefreshTransport(); break;
    default: break;
  }
}

// Refreshes what depends on settings: the loop points, the meter and key at the song position, and
// the sample rate. Without a project that has a synth, the rate text stays as it was. The running
// position is left to ShowPosition.
void TAAForm_Main::RefreshDisplays() {
  if (Closing || !Transport_) return;
  TTransportBar& t = *Transport_;
  if (t.LoopController) t.LoopController->UpdateFromSequencer();
  if (TSequencer* seq = t.Seq) {
    TBarRecord bar;
    // Bar 1 is the fallback should the lookup leave the record unchanged.
    bar.BarNumber = 1;
    seq->MeterKeys->GetBarAtTime(seq->SongPosition(), bar);
    t.MeterKey->setText(QString::fromStdString(seq->MeterKeys->MeterText(bar.BarNumber)));
    if (TCustomDeltaProject* p = ProjectOf(seq); p && p->Synth())
      t.BitsAndRate->setText(QString::fromStdString(SampleRateText(p->Synth()->SampleRate())));
  }
}

// The audio lock is held only while the position is copied; the widgets
// update after it is released, and no event loop runs from here.
void TAAForm_Main::ShowPosition() {
  if (Closing || !Transport_ || !Transport_->Seq) return;
  TTransportBar& t = *Transport_;
  // Position messages come often during playback, so a hidden bar skips the work.
  if (!t.Bar->isVisible()) return;
  ++PositionRefreshCount;
  // All the fields below are filled from this one copy, so bar, time and tempo belong to the same
  // moment.
  const TTransportPosition pos = ReadTransportPosition(*t.Seq);
  // A position at or past the end leaves the thumb where it is: with a maximum of 7680, tick 7679
  // moves it and tick 7680 does not.
  if (pos.Ticks < t.SongPos->maximum()) {
    // Without the blocker, setValue would emit valueChanged and send the song back to this
    // position while it plays on.
    const QSignalBlocker block(t.SongPos);
    t.SongPos->setValue(pos.Ticks);
  }
  t.Position->setText(QString::fromStdString(PositionText(pos)));
  t.TempoEdit->SetValue(pos.Tempo);
  t.Smpte->setText(QString::fromStdString(PositionTimeText(pos)));
  t.MeterKey->setText(QString::fromStdString(t.Seq->MeterKeys->MeterText(pos.Bar)));
}

void TAAForm_Main::RefreshTransport() {
  if (!Transport_) return;
  TTransportBar& t = *Transport_;
  // While the sequencer holds its notifications nothing is refreshed, not even the audio input
  // button; a later call has to catch up.
  if (t.Seq && t.Seq->NotificationsHeld) return;
  const bool audioIn = AudioInputActive && AudioInputActive();
  t.AudioIn->SetFlat(audioIn);
  t.AudioIn->setToolTip(audioIn ? "Turn audio input off"
                                : "Turn audio input on - then use SoundIn plugin for live performance with effects in "
                                  "synth");
  ShowTransportState();
  SetSongSliderRange();
}

// Copies the sequencer's flags to the buttons, the menu check marks and Stop's enabled state. The
// commands call it after acting, so the bar shows what the sequencer really did and not what was
// asked for.
void TAAForm_Main::ShowTransportState() {
  if (!Transport_ || !Transport_->Seq) return;
  TTransportBar& t = *Transport_;
  TSequencer& seq = *t.Seq;
  if (seq.NotificationsHeld) return;
  const bool playing = seq.Playing != 0, recording = seq.Recording != 0, paused = seq.Paused != 0;
  t.Record->SetFlat(recording);
  t.Play->SetFlat(playing);
  t.Stop->SetFlat(!playing);
  // Stopped, Stop has nothing to stop.
  t.Stop->setEnabled(t.Play->isEnabled() && (playing || recording || paused));
  t.Stop->setStatusTip(t.Stop->isEnabled() ? QString() : QStringLiteral("Nothing plays or records."));
  // The path repeats the menu caption with its key, so a changed caption in BuildTransportMenu
  // must be changed here too, or the menu item stops following the button.
  if (QAction* stop = FindAction("Transport/Stop (Space)")) {
    stop->setEnabled(t.Stop->isEnabled());
    stop->setStatusTip(t.Stop->statusTip());
  }
  t.Pause->SetFlat(paused);
  CheckMenuItems(this, "Record", recording);
  CheckMenuItems(this, "Play", playing);
  CheckMenuItems(this, "Stop (Space)", !playing);
  // Checked only when paused and not playing, whereas the button above follows the paused flag
  // alone.
  CheckMenuItems(this, "Pause", !playing && paused);
  if (seq.LoopOn) {
    t.LoopOn->setToolTip("TURN LOOP OFF");
    t.LoopOn->SetFlat(true);
  } else {
    t.LoopOn->setToolTip("TURN LOOP ON");
    t.LoopOn->SetFlat(false);
  }
}

void TAAForm_Main::SetSongSliderRange() {
  if (!Transport_ || !Transport_->Seq) return;
  TSequencer& seq = *Transport_->Seq;
  // Lowering the maximum below the current value makes the scroll bar clamp it and emit
  // valueChanged, which would move the song.
  const QSignalBlocker block(Transport_->SongPos);
  Transport_->SongPos->setMaximum(seq.GetMaxTicks());
  // A click beside the thumb jumps by this much: with a TPQN of 480 it is 3840 ticks.
  Transport_->SongPos->setPageStep(8 * seq.TPQN);
}

void TAAForm_Main::EnableTransport(bool flag) {
  if (!Transport_) return;
  TTransportBar& t = *Transport_;
  // The casts give the list one element type, as the buttons are declared as TTransportButton.
  for (TQuickButton* b : {static_cast<TQuickButton*>(t.Record), static_cast<TQuickButton*>(t.Play),
                          static_cast<TQuickButton*>(t.FullRewind), static_cast<TQuickButton*>(t.Rewind),
                          static_cast<TQuickButton*>(t.Forward), static_cast<TQuickButton*>(t.Stop),
                          static_cast<TQuickButton*>(t.Pause)}) {
    b->setEnabled(flag);
    b->SetFlat(!flag);
  }
  // Turning the transport on also stops the song, so it starts from a stopped state.
  if (flag && t.Seq) t.Seq->Stop();
}

// Playback disables the items below; stopping enables again only what it
// disabled, so commands that are not ready yet stay off.
void TAAForm_Main::SetTransportIdle(bool flag) {
  QList<QAction*> items;
  if (QMenu* audio = FindMenu("AudioX")) items << audio->menuAction();
  for (const char* path : {"File/Open", "File/Reopen"})
    if (QAction* a = FindAction(path)) items << a;
  for (QAction* a : items) {
    if (!flag && a->isEnabled()) {
      a->setEnabled(false);
      a->setProperty("disabledByTransport", true);
    } else if (flag && a->property("disabledByTransport").toBool()) {
      a->setEnabled(true);
      a->setProperty("disabledByTransport", false);
    }
  }
  if (Transport_) {
    TQuickButton* tempo = Transport_->Tempo;
    QFont f = tempo->font();
    f.setStrikeOut(!flag || !tempo->isEnabled());  // struck out while it cannot be used
    tempo->setFont(f);
  }
}

void TAAForm_Main::TransportRecord() {
  TSequencer* seq = TransportSequencer();
  if (!seq) return;
  const bool on = seq->Record();
  Transport_->AudioIn->SetIsOn(on);
  if (on)
    if (QMenu* audio = FindMenu("AudioX"); audio && audio->menuAction()->isEnabled()) {
      audio->menuAction()->setEnabled(false);
      audio->menuAction()->setProperty("disabledByTransport", true);
    }
  ShowTransportState();
}

// Works as a toggle: on a playing song it stops. When Play() reports failure, the menus stay
// enabled, because no stop would follow to restore them.
void TAAForm_Main::TransportPlay() {
  TSequencer* seq = TransportSequencer();
  if (!seq) return;
  if (seq->Playing) {
    seq->Stop();
    SetTransportIdle(true);
  } else if (seq->Play()) {
    SetTransportIdle(false);
  }
  ShowTransportState();
}

void TAAForm_Main::TransportStop() {
  TSequencer* seq = TransportSequencer();
  if (!seq) return;
  seq->Stop();
  // Called even if nothing was playing; only marked items change, so this does no harm and also
  // undoes what TransportRecord disabled.
  SetTransportIdle(true);
  ShowTransportState();
}

void TAAForm_Main::TransportPause() {
  if (TSequencer* seq = TransportSequencer()) {
    seq->TogglePause();
    ShowTransportState();
  }
}

void TAAForm_Main::TransportLoop() {
  TSequencer* seq = TransportSequencer();
  if (!seq) return;
  // Must come before the switch below, as it tests the old state: the controller goes out only
  // when the loop is being turned on with the song still before its start. At position 100 with a
  // loop start of 480 it is sent; at 500 it is not.
  if (!seq->LoopOn && seq->SongPosition() < seq->LoopStart) seq->SendControllerToAll(120);
  seq->SetLoopOn(!seq->LoopOn);
  RefreshTransport();
}

void TAAForm_Main::TransportRewindToStart() {
  TSequencer* seq = TransportSequencer();
  if (!seq) return;
  // Read beforehand, because the song no longer plays after StopAndLocate().
  const bool playing = seq->Playing;
  seq->StopAndLocate();
  if (playing) SetTransportIdle(true);  // it stopped: what playback disabled comes back
  ShowTransportState();
}

// The "Transport" menu: the bar's commands, Stop's key in its caption.
void TAAForm_Main::BuildTransportMenu(QMenuBar* bar) {
  QMenu* menu = bar->addMenu("Transport");
  const struct {
    const char* Caption;
    void (TAAForm_Main::*Run)();
  } items[] = {{"Record", &TAAForm_Main::TransportRecord},
               {"Play", &TAAForm_Main::TransportPlay},
               {"Stop (Space)", &TAAForm_Main::TransportStop},
               {"Pause", &TAAForm_Main::TransportPause}};
  for (const auto& i : items) {
    QAction* a = AddItem(menu, i.Caption);
    a->setEnabled(true);
    // The member pointer is copied into the handler, since the table is local to this function.
    connect(a, &QAction::triggered, this, [this, run = i.Run] { (this->*run)(); });
  }
}

// One step of winding per call, made by the button's click and by each timer tick while RewindHeld
// is set; TransportForward works the same way.
void TAAForm_Main::TransportRewind() {
  if (TSequencer* seq = TransportSequencer()) seq->Rewind();
}

void TAAForm_Main::TransportForward() {
  if (TSequencer* seq = TransportSequencer()) seq->FastForward();
}

// Runs a numbered command on the attached song, or just the window part of it when there is none.
// The result is 1 in every case, also for a number that is not listed, so it tells the caller
// nothing about success.
int32_t TAAForm_Main::ExecuteCommand(int32_t command) {
  TSequencer* seq = TransportSequencer();
  TCustomDeltaProject* project = ProjectOf(seq);
  switch (command) {
    case 1526:
      if (seq && seq->Tracks) seq->Tracks->ApplyOutputs();
      update();
      break;
    case 1538: {
      // Noted before the notes are cut and the engine is reset, as either may stop playback. It
      // can be true only with a sequencer, so the restart below needs no further null test.
      const bool wasPlaying = seq && seq->Playing;
      if (seq) seq->AllNotesOff();
      ResetAudioAndMidi();
      if (project && project->Synth()) project->Synth()->ApplySampleRate();
      update();
      if (wasPlaying && !seq->Playing) seq->Play();  // Play on a playing song would stop it
      break;
    }
    // Withdraws a pending reset, so a following 1540 merely repaints unless ResetPending has been
    // set again in between.
    case 1539: ResetPending = false; break;
    case 1540:
      if (ResetPending) ResetAudioAndMidi();
      update();
      break;
    case 1545: update(); break;
    case 1548:
      if (seq) seq->ApplySettings();
      if (project && project->Synth()) project->Synth()->RereadOptions();
      break;
    case 1549: RefreshDisplays(); break;
    default: break;
  }
  return 1;
}

void TAAForm_Main::MainTimerTick() {
  if (Closing || !Transport_) return;
  TTransportBar& t = *Transport_;
  TCustomDeltaProject* project = ProjectOf(t.Seq);
  const TRackLoad load = ReadRackLoad(project ? project->Synth() : nullptr);
  // Without a rack, or while it is being destroyed, the whole tick is skipped, including winding,
  // autosave and lamps. MidiInSeen then stays set until the next full tick.
  if (!project || !project->Synth() || load.Destroying) return;

  if (GlobalApp) {
    const TOptionsRecord& o = GlobalApp->Options;
    // Filled from the options at each tick, so a changed autosave setting counts from the next
    // tick without restarting the timer.
    TAutosaveStep step;
    step.Enabled = o.Autosave;
    step.Minutes = o.AutoSaveTime;
    step.Prompt = o.AutoSavePrompt;
    step.PowerSafe = o.AutoSavePowerSafe;
    step.AskProceed = [] { return ConfirmYesNo("Autosave timeout . Proceed ?"); };
    step.Save = [this](bool powerSafe) { RunAutosave(powerSafe); };
    RunAutosaveTick(t.Autosave, AutosaveBusy, step, MillisecondClock ? MillisecondClock() : SystemMilliseconds(),
                    t.Seq && t.Seq->Playing);
  }
  if (ForwardHeld) TransportForward();
  if (RewindHeld) TransportRewind();

  // The CPU panel, red with white text while the rack reports an overload.
  char text[32];
  // One decimal and a percent sign: 12.34 becomes "12.3%". The size limit cuts an overlong number
  // instead of overrunning the buffer.
  std::snprintf(text, sizeof text, "%.1f%%", load.Percent);
  t.Cpu->setText(text);
  QPalette pal = t.Cpu->palette();
  // Both colours are written at every tick, so the panel returns to green on dark once the
  // overload is over.
  pal.setColor(QPalette::Window, load.Overloaded ? ToQColor(255) : QColor(24, 32, 40));
  pal.setColor(QPalette::WindowText, load.Overloaded ? ToQColor(0xFFFFFF) : QColor(120, 230, 140));
  t.Cpu->setPalette(pal);
  t.AudioInLed->SetActive(AudioInputActive && AudioInputActive());
  // Routed MIDI input raises MidiInSeen: the lamp stays lit for the tick after it.
  t.MidiInLed->SetActive(MidiInSeen);
  // Cleared only after the lamp has read it, so input that came since the last tick is shown
  // before the next count begins.
  MidiInSeen = false;
}

// The autosave copy, with the program's engine client suspended meanwhile.
void TAAForm_Main::RunAutosave(bool powerSafe) {
  TSequencer* seq = TransportSequencer();
  TCustomDeltaProject* project = ProjectOf(seq);
  if (!seq || !project) return;
  const std::string root = GlobalApp ? DataFolders().DataRoot : std::string();
  if (root.empty()) return;
  // Joined without adding a separator, so DataRoot has to end with one: "/data/" gives
  // "/data/Autosave/".
  const std::string folder = root + "Autosave/";
  std::error_code ec;
  // An existing folder is not an error, and with the error code a failure here does not throw.
  std::filesystem::create_directories(folder, ec);
  // Pause and resume enclose both saves, so an early return added between them would leave the
  // engine suspended. Either hook may be unset.
  if (ApplicationHooks().EnginePause) ApplicationHooks().EnginePause();
  SaveSequencerProjectCommand(*seq, project->Kept(), folder + "autosave.cmc", false);
  if (powerSafe) {
    const std::filesystem::path song(seq->FileName);
    // "/music/Tune.cmc" becomes "/music/Autosave Tune.cmc". An untitled song, or one whose name
    // has no folder, has no place of its own, so its second copy goes to the autosave folder under
    // a fixed name.
    const std::string beside = seq->Untitled || !song.has_parent_path()
                                   ? folder + "Autosave Untitled.cmc"
                                   : (song.parent_path() / ("Autosave " + song.filename().string())).string();
    SaveSequencerProjectCommand(*seq, project->Kept(), beside, false);
  }
  if (ApplicationHooks().EngineResume) ApplicationHooks().EngineResume();
}
