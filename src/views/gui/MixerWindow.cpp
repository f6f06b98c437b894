/*
 * Builds and drives a mixer window whose strips follow the sequencer's track list. Showing the
 * window builds the strips and starts the level timer; hiding it stops that timer and frees them,
 * and a track change while visible rebuilds them. User moves travel from a fader or slider through
 * a change handler to the track or to MasterGain, while levels come back on each timer tick.
 * Updating_ mutes the handlers while code sets positions, and a strip's stored track pointer is
 * looked up in the list again before later code uses the track.
 */
#include "views/gui/MixerWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSlider>
#include <QStyle>
#include <cmath>

#include "base/GlobalSettings.h"
#include "base/NumberHelpers.h"
#include "engine/CallbackLists.h"
#include "engine/CardLevels.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "song/TrackOutput.h"
#include "ui/gui/AudioFader.h"
#include "ui/gui/AudioMeters.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/StaticText.h"

namespace {
// Strips start 60 apart, while a strip's controls reach from x + 14 to x + 70, so they run past
// the pitch and still clear the next strip, whose first control begins at x + 74.
constexpr int kClientWidth = 350, kMasterWidth = 118, kStripPitch = 60;
// A strip: the track's name above the designed controls (peak label at 14 to
// the mean level label ending at 285), the pan slider below them.
constexpr int kNameHeight = 14, kPanTop = 287, kPanHeight = 18, kPanValueHeight = 14;
// Comes to 287 + 18 + 14 + 2 = 321. The window height is computed from it, so moving the pan
// controls resizes both.
constexpr int kStripPanelHeight = kPanTop + kPanHeight + kPanValueHeight + 2;
constexpr int kDesignedStripPanelWidth = 320;
// Levels are divided by this for the meters, and MeterText multiplies it back in for the labels.
constexpr float kFullScaleLevel = 960.0f;

TStaticText* GreyLabel(QWidget* parent, const QString& text, const QRect& r) {
  auto* l = new TStaticText(text, parent);
  l->setGeometry(r);
  l->SetTextColor(QColor(0x80, 0x80, 0x80));
  return l;
}

// Read-only and out of the focus order: the number changes through the fader beside it, not by
// typing.
QLineEdit* ValueEdit(QWidget* parent, const QRect& r) {
  auto* e = new QLineEdit(parent);
  e->setGeometry(r);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  return e;
}

// Positions are read back as doubles even with a step of 1, so callers round them before showing
// them or passing them to a track.
TAudioFader* Fader(QWidget* parent, const QRect& r, double max) {
  auto* f = new TAudioFader(parent);
  f->setGeometry(r);
  f->SetMaxValue(max);
  f->SetStepSize(1);
  return f;
}

QString RoundedText(double v) { return QString::number(RoundToInt(v)); }
// The decibels relative to 0 dB with one decimal after a comma.
QString LevelText(float level) { return QString::fromStdString(MeterValueToText(RoundToInt(level))); }
// A strip's meter value (level / 960) in the master's decibel text.
QString MeterText(float value) { return LevelText(value * kFullScaleLevel); }
QString PanText(int pan) {
  if (pan == 64) return "C";
  return QString(pan < 64 ? "L %1" : "R %1").arg(std::abs(pan - 64));
}
}  // namespace

// Updating_ starts true and is cleared at the end of the first showEvent, so a handler fired by
// the positions set here returns at once.
TAAForm_Mixer::TAAForm_Mixer(QWidget* owner) : TSequencerForm(owner) {
  setObjectName("AAForm_Mixer");
  setWindowFlag(Qt::Window, true);
  setWindowTitle("Mixer Window");
  // As high as a strip with the strips' scroll bar under it (each strip shows whole).
  const int clientHeight = kStripPanelHeight + 4 + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // A hidden widget gets its resize event when it is shown, so resizeEvent runs after the panels
  // created below exist.
  resize(kClientWidth, clientHeight);
  setFixedHeight(clientHeight);

  MasterPanel_ = new QWidget(this);
  MasterPanel_->setObjectName("QuickPanel2");
  MasterPanel_->setAutoFillBackground(true);
  QPalette pal = MasterPanel_->palette();
  pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  MasterPanel_->setPalette(pal);
  MeterMain_ = new TAudioLevelMeter(MasterPanel_);
  MeterMain_->setObjectName("LevelMeterMain");
  MeterMain_->SetIsVertical(true);
  MeterMain_->setGeometry(54, 26, 15, 161);
  MainL_ = Fader(MasterPanel_, QRect(26, 26, 26, 160), 100);
  MainL_->setObjectName("AudioFaderMainL");
  MainR_ = Fader(MasterPanel_, QRect(67, 26, 26, 160), 100);
  MainR_->setObjectName("AudioFaderMainR");
  MainL_->SetPosition(100);
  MainR_->SetPosition(100);
  // The left fader carries the handler. MasterChanged copies its position to the right one, which
  // is given none here, so the two cannot call each other in a loop.
  MainL_->OnChange = [this](TAudioFader*) { MasterChanged(); };
  EditMainL_ = ValueEdit(MasterPanel_, QRect(22, 187, 34, 21));
  EditMainL_->setObjectName("EditMainL");
  EditMainR_ = ValueEdit(MasterPanel_, QRect(63, 187, 34, 21));
  EditMainR_->setObjectName("EditMainR");
  EditMainL_->setText("0");
  EditMainR_->setText("0");
  auto* title = new QLabel("Master Out", MasterPanel_);
  title->setObjectName("StaticText1");
  title->setGeometry(26, 215, 80, 16);
  MasterOutL_ = GreyLabel(MasterPanel_, "Left", QRect(14, 8, 44, 16));
  MasterOutL_->setObjectName("StaticTextMasterOutL");
  MasterOutR_ = GreyLabel(MasterPanel_, "Left", QRect(62, 8, 44, 16));
  MasterOutR_->setObjectName("StaticTextMasterOutR");

  Scroll_ = new QScrollArea(this);
  Scroll_->setObjectName("ScrollBox1");
  // The fixed window height fits a whole strip, so there is nothing to scroll vertically. The
  // panel keeps the width BuildStrips gives it, which sets the horizontal scroll range.
  Scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Scroll_->setWidgetResizable(false);
  StripPanel_ = new QWidget;
  StripPanel_->setObjectName("QuickPanel1");
  StripPanel_->resize(kDesignedStripPanelWidth, kStripPanelHeight);
  // The scroll area takes ownership of the panel, which is why it was created without a parent.
  Scroll_->setWidget(StripPanel_);

  // Started in showEvent and stopped in hideEvent. The peak timer runs from here on; with no
  // strips its handler has nothing to do.
  Timer1_.setInterval(10);
  connect(&Timer1_, &QTimer::timeout, this, [this] { RefreshLevels(); });
  Timer2_.setInterval(2000);
  connect(&Timer2_, &QTimer::timeout, this, [this] { ClearPeakHolds(); });
  Timer2_.start();

  PlaceOnScreen();
}

TAAForm_Mixer::~TAAForm_Mixer() {
  // Set first, so the fader, pan and level handlers return early during teardown.
  Updating_ = true;
  Timer1_.stop();
  Timer2_.stop();
  DetachFromSequencer();
}

void TAAForm_Mixer::PlaceOnScreen() {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const QRect area = s ? s->availableGeometry() : QRect(0, 0, 800, 600);
  // Frame sizes are known once shown; until then the client size stands for the frame.
  const QRect frame = frameGeometry();
  const int extraH = frame.height() - height();
  // QRect::bottom() is top + height - 1, hence the + 1: in an area from 0 and 1040 high, a
  // frameless window 340 high lands at 1039 + 1 - 340 = 700. The max keeps the top edge inside the
  // area when the window is taller than it.
  move(area.left(), std::max(area.top(), area.bottom() + 1 - height() - extraH));
}

void TAAForm_Mixer::showEvent(QShowEvent* e) {
  TSequencerForm::showEvent(e);
  // Spontaneous events come from the window system, for example when a minimised window is
  // restored. hideEvent ignores them too, so the strips and the timer are still in place.
  if (e->spontaneous()) return;
  Updating_ = true;
  MainL_->SetPosition(ReadGlobalInt("GLOBAL", "MASTEROUTPUTAMP", 100));
  // The value just read counts as already written, so a first move that rounds to it causes no
  // write.
  LastWrittenAmp_ = RoundToInt(MainL_->Position());
  EditMainL_->setText(RoundedText(MainL_->Position()));
  EditMainR_->setText(RoundedText(MainR_->Position()));
  BuildStrips();
  Timer1_.start();
  Updating_ = false;
}

void TAAForm_Mixer::hideEvent(QHideEvent* e) {
  TSequencerForm::hideEvent(e);
  if (e->spontaneous()) return;
  // Track changes missed while hidden do not matter, as the next show builds the strips from the
  // list as it is then.
  Timer1_.stop();
  FreeStrips();
}

void TAAForm_Mixer::TracksChanged() {
  if (isVisible()) BuildStrips();
}

// A new song: the strips follow it; the window stays.
void TAAForm_Mixer::SongCleared() { TracksChanged(); }

// The widgets are children of StripPanel_, which outlives the strips, so they must be deleted one
// by one. Deleting a child takes it off its parent, so the panel does not free it again.
void TAAForm_Mixer::FreeStrips() {
  for (TStrip& s : Strips_) {
    delete s.Top;
    delete s.Fader;
    delete s.Meter;
    delete s.Edit;
    delete s.CardButton;
    delete s.Bottom;
    delete s.Name;
    delete s.Pan;
    delete s.PanValue;
  }
  Strips_.clear();
}

void TAAForm_Mixer::BuildStrips() {
  // Saved and restored, not just cleared at the end: showEvent calls this with the flag set and
  // relies on it staying set.
  const bool wasUpdating = Updating_;
  Updating_ = true;
  FreeStrips();
  TSequencerTrackList* tracks = Sequencer() ? Sequencer()->Tracks.get() : nullptr;
  const int n = tracks ? tracks->Count() : 0;
  // Three tracks give 3 * 60 + 26 = 206 and a window of 206 + 118 + 20 = 344. An empty list gives
  // a window of 320 - 90 + 118 + 20 = 368.
  const int panelWidth = n > 0 ? n * kStripPitch + 26 : kDesignedStripPanelWidth;
  StripPanel_->resize(panelWidth, StripPanel_->height());
  const int formWidth = (n > 0 ? panelWidth : kDesignedStripPanelWidth - 90) + kMasterWidth + 20;
  // The maximum goes first: resize is limited by it, and a longer list would otherwise stay at the
  // old width.
  setMaximumWidth(formWidth);
  resize(formWidth, height());
  // Sized once before the loop, so the references into the vector taken below stay valid.
  Strips_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    TSequencerTrack* track = tracks->GetTrack(i);
    TStrip& s = Strips_[static_cast<size_t>(i)];
    const int x = i * kStripPitch;
    s.Track = track;
    s.Top = GreyLabel(StripPanel_, QString(), QRect(x + 16, 14, 51, 16));
    s.Fader = Fader(StripPanel_, QRect(x + 16, 30, 34, 200), 127);
    s.Fader->SetPosition(track->TrackVolume);
    s.Fader->OnChange = [this](TAudioFader* f) { StripFaderChanged(f); };
    // At a height of 200 the rest stacks below: the value edit at 231, the button at 200 + 20 + 33
    // = 253 and the mean label at 200 + 20 + 14 + 35 = 269.
    const int faderH = s.Fader->height();
    s.Meter = new TAudioLevelMeter(StripPanel_);
    s.Meter->SetIsVertical(true);
    s.Meter->setGeometry(s.Fader->width() + x + 18, 30, 17, faderH);
    s.Edit = ValueEdit(StripPanel_, QRect(x + 15, faderH + 31, 52, 20));
    s.Edit->setText(RoundedText(s.Fader->Position()));
    s.Edit->setStyleSheet("background: #C0C0C0;");
    s.CardButton = new TQuickButton(StripPanel_);
    s.CardButton->setGeometry(x + 16, faderH + s.Edit->height() + 33, 51, 14);
    // CardId is set in this branch alone. Elsewhere it stays -1, and RefreshLevels then leaves the
    // strip's meter and level labels untouched.
    if (track->TrackType == ttSynth && track->OutputCard) {
      s.CardId = track->OutputCard->CardId();
      s.CardButton->SetCaption("-- EQ --");
      s.CardButton->setToolTip("Card editor");
      s.CardButton->OnClick = [this, i](TQuickButton*) { CardButtonClick(static_cast<size_t>(i)); };
    } else if (track->TrackType != ttSynth) {
      s.CardButton->setEnabled(false);
      s.CardButton->SetCaption("- N/A -");
    }
    s.Bottom = GreyLabel(StripPanel_, QString(),
                         QRect(x + 16, faderH + s.Edit->height() + s.CardButton->height() + 35, 51, 16));
    s.Name = new QLabel(StripPanel_);
    s.Name->setGeometry(x + 14, 0, kStripPitch - 4, kNameHeight);
    ShowName(s, *track);
    s.Pan = new QSlider(Qt::Horizontal, StripPanel_);
    s.Pan->setGeometry(x + 16, kPanTop, 53, kPanHeight);
    s.Pan->setRange(0, 127);
    s.Pan->setPageStep(8);
    // Set before the signal is connected, so building a strip sends no pan.
    s.Pan->setValue(track->Pan);
    s.Pan->setToolTip("Pan");
    s.PanValue = new QLabel(PanText(track->Pan), StripPanel_);
    s.PanValue->setGeometry(x + 16, kPanTop + kPanHeight, 53, kPanValueHeight);
    s.PanValue->setAlignment(Qt::AlignCenter);
    // The lambda copies these pointers instead of holding a reference into Strips_;
    // StripPanChanged finds the strip again by its slider.
    QSlider* pan = s.Pan;
    QLabel* panValue = s.PanValue;
    connect(pan, &QSlider::valueChanged, this, [this, pan, panValue] {
      panValue->setText(PanText(pan->value()));
      StripPanChanged(pan);
    });
    if (s.CardId >= 0) s.Top->setText(MeterText(0));
    // Compares with the earlier strips and marks both sides. With cards 5, 5 and 7 the second
    // strip marks itself and the first, and the third stays unshared.
    for (int j = 0; j < i && s.CardId >= 0; ++j) {
      TStrip& other = Strips_[static_cast<size_t>(j)];
      if (other.CardId == s.CardId) s.SharedCard = other.SharedCard = true;
    }
    // Children added to a parent that is already visible stay hidden until they are shown
    // explicitly.
    for (QWidget* w : std::initializer_list<QWidget*>{s.Name, s.Top, s.Fader, s.Meter, s.Edit, s.CardButton, s.Bottom,
                                                      s.Pan, s.PanValue})
      w->show();
  }
  Updating_ = wasUpdating;
}

// Opens the editor of the strip's own track's card (not a card found by the
// strip's position: card ids follow creation order, not track order).
void TAAForm_Mixer::CardButtonClick(size_t index) {
  TSequencerTrackList* tracks = Sequencer() ? Sequencer()->Tracks.get() : nullptr;
  if (!tracks || index >= Strips_.size()) return;
  for (int i = 0; i < tracks->Count(); ++i) {
    TSequencerTrack* track = tracks->GetTrack(i);
    // The stored pointer is compared but not followed; the editor is opened through the list's own
    // pointer.
    if (track == Strips_[index].Track) {
      track->ShowPlugin();
      return;
    }
  }
}

void TAAForm_Mixer::resizeEvent(QResizeEvent* e) {
  TSequencerForm::resizeEvent(e);
  // The master section keeps its width at the right edge and the strips get the rest, held at 0 if
  // the window is narrower than 118.
  MasterPanel_->setGeometry(width() - kMasterWidth, 0, kMasterWidth, height());
  Scroll_->setGeometry(0, 0, std::max(0, width() - kMasterWidth), height());
}

void TAAForm_Mixer::MasterChanged() {
  if (Updating_ || !isVisible()) return;
  const double pos = MainL_->Position();
  // Turns a position of 0..100 into a gain of 0..1, so 75 becomes 0.75. Relaxed order is enough
  // for a single value that publishes no other data.
  MasterGain.store(static_cast<float>(pos / 100), std::memory_order_relaxed);
  MainR_->SetPosition(pos);
  EditMainL_->setText(RoundedText(pos));
  EditMainR_->setText(RoundedText(MainR_->Position()));
  // Written when it changes, not on a clock, and behind: a drag does not wait for the disk.
  const int amp = RoundToInt(pos);
  // Positions 80.2 and 80.4 both round to 80, so moving between them writes nothing.
  if (amp != LastWrittenAmp_) {
    WriteGlobalIntBehind("GLOBAL", "MASTEROUTPUTAMP", amp);
    LastWrittenAmp_ = amp;
  }
}

// The strip's own track while it is still listed: a deleted track is simply gone.
TSequencerTrack* TAAForm_Mixer::ListedTrack(const TStrip& s) const {
  // A linear scan that runs for each strip on each level tick, so its cost grows with the square
  // of the track count.
  if (TSequencerTrackList* tracks = Sequencer() ? Sequencer()->Tracks.get() : nullptr)
    for (int i = 0; i < tracks->Count(); ++i)
      if (tracks->GetTrack(i) == s.Track) return tracks->GetTrack(i);
  return nullptr;
}

void TAAForm_Mixer::ShowName(TStrip& s, TSequencerTrack& track) {
  std::string name = track.GetName();
  // An unchanged name returns here, which spares the eliding on the level ticks.
  if (name == s.ShownName && !s.Name->text().isEmpty()) return;
  s.ShownName = std::move(name);
  const QString whole = QString::fromStdString(s.ShownName);
  s.Name->setText(s.Name->fontMetrics().elidedText(whole, Qt::ElideRight, s.Name->width()));
  s.Name->setToolTip(whole);
}

void TAAForm_Mixer::StripPanChanged(QSlider* pan) {
  if (Updating_ || !isVisible()) return;
  for (TStrip& s : Strips_) {
    if (s.Pan != pan) continue;
    if (TSequencerTrack* t = ListedTrack(s)) {
      t->SetPan(static_cast<int16_t>(pan->value()));
      // Sends the pan the track holds after SetPan, not the raw slider value.
      SendTrackController(*t, t->Pan, 10);
    }
    return;
  }
}

void TAAForm_Mixer::StripFaderChanged(TAudioFader* fader) {
  if (Updating_ || !isVisible()) return;
  for (TStrip& s : Strips_) {
    if (s.Fader != fader) continue;
    const int value = RoundToInt(fader->Position());
    if (TSequencerTrack* t = ListedTrack(s)) {
      // Qt does not support exceptions passing through its event loop, so a failure to set or send
      // the volume has to end here.
      try {
        t->SetTrackVolume(static_cast<int16_t>(value));
        SendTrackVolume(*t);
      } catch (const std::exception&) {
        // The value edit follows the fader all the same.
      }
    }
    s.Edit->setText(QString::number(value));
    return;
  }
}

void TAAForm_Mixer::RefreshLevels() {
  if (Updating_ || !isVisible()) return;
  const float left = OutputLevelLeft.load(std::memory_order_relaxed);
  const float right = OutputLevelRight.load(std::memory_order_relaxed);
  MasterOutL_->setText(LevelText(left));
  MasterOutR_->setText(LevelText(right));
  MeterMain_->AddLevel(left / kFullScaleLevel, right / kFullScaleLevel);
  for (TStrip& s : Strips_) {
    TSequencerTrack* t = ListedTrack(s);
    if (s.CardId >= 0) {
      // The tests below run in order: a missing track is ruled out before its MIDI channel is
      // read, and an unshared card goes straight to the card's own level.
      float l = 0, r = 0;
      // Tracks sharing a card on their own MIDI channels each meter their
      // channel; the card's own level where it gives none.
      if (!t || !s.SharedCard || !ReadCardChannelLevels(s.CardId, t->MIDIChannel, l, r))
        ReadCardLevels(s.CardId, l, r);
      l /= kFullScaleLevel;
      r /= kFullScaleLevel;
      s.Meter->AddLevel(l, r);
      s.PeakLeft = std::max(s.PeakLeft, l);
      s.PeakRight = std::max(s.PeakRight, r);
      // Both are fractions by now and MeterText scales them back: levels 960 and 480 become 1.0
      // and 0.5, and their mean 0.75 stands for 720.
      s.Bottom->setText(MeterText((l + r) * 0.5f));
      s.Top->setText(MeterText(s.PeakLeft));
    }
    // A name or pan changed in another window.
    if (t) {
      ShowName(s, *t);
      // While the user holds the slider the drag wins; a differing track value is taken over after
      // the release.
      if (!s.Pan->isSliderDown() && s.Pan->value() != t->Pan) {
        // Without the blocker setValue would run the valueChanged handler and send the pan out
        // again. That handler also writes the label, so the label is set by hand here.
        const QSignalBlocker quiet(s.Pan);
        s.Pan->setValue(t->Pan);
        s.PanValue->setText(PanText(t->Pan));
      }
    }
  }
}

void TAAForm_Mixer::ClearPeakHolds() {
  for (TStrip& s : Strips_) {
    s.PeakLeft = s.PeakRight = 0;
    if (s.Top && s.CardId >= 0) s.Top->setText(MeterText(0));
  }
}
