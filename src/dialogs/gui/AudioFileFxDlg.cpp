/*
 * Lets the user set the fades and amplitude matching of a wave effect pass, and supplies the Qt
 * timers that drive effect previews. ExecAudioFileFxDialog loads the caller's fields into the
 * controls, runs the window and copies them back after OK, so Cancel leaves the fields untouched.
 * Changes to the fade box and sliders, by hand or by a preset button, end in UpdateControls, which
 * keeps the enabled states and the numbers beside the sliders in step.
 */
#include "dialogs/gui/AudioFileFxDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "audio/WaveEffectLink.h"

namespace {

// The wave editor's functions: the pass has no topic of its own.
constexpr int kAudioFileFxHelp = 4058;

// A loaded effect's preview timer: started when made, ticking on the GUI thread.
class TQtWaveEffectTimer : public IWaveEffectTimer {
 public:
  TQtWaveEffectTimer(int intervalMs, std::function<void()> tick) {
    Timer_.setInterval(intervalMs);
    // The connection has no receiver object; it ends with Timer_, which is a member, so no tick
    // comes after this object is destroyed.
    QObject::connect(&Timer_, &QTimer::timeout, [tick = std::move(tick)] { tick(); });
    Timer_.start();
  }
  void SetEnabled(bool enabled) override {
    // Enabling a timer that already runs restarts it, so the next tick is a full interval away.
    if (enabled)
      Timer_.start();
    else
      Timer_.stop();
  }
  bool Enabled() const override { return Timer_.isActive(); }

 private:
  QTimer Timer_;
};

// Turns a slider position of 0..100 into a fraction with two decimals: 4 gives "0.04" and 40 gives
// "0.40".
QString Fraction(int position) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", position / 100.0);
  return QString::fromLatin1(text);
}

}  // namespace

TModalDialog_AudioFileFX::TModalDialog_AudioFileFX()
    : TSeqDialog("009", "Audio File FX", kAudioFileFxHelp, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  auto* all = new QVBoxLayout(this);
  cbxFade = new QCheckBox("Fade effect in and out", this);
  cbxFade->setObjectName("cbxFade");
  all->addWidget(cbxFade);
  auto* grid = new QGridLayout;
  all->addLayout(grid);
  auto slider = [this](const char* name) {
    auto* s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(name);
    s->setRange(0, 100);
    s->setValue(0);
    s->setMinimumWidth(200);
    return s;
  };
  auto label = [this](const char* text, const char* name) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    return l;
  };
  QuickLabelFade1 = label("Fade in by", "QuickLabelFade1");
  QuickLabelFade2 = label("Fade out by", "QuickLabelFade2");
  tbFadeIn = slider("tbFadeIn");
  tbFadeOut = slider("tbFadeOut");
  lblFadeIn = label("0", "lblFadeIn");
  lblFadeOut = label("0", "lblFadeOut");
  grid->addWidget(QuickLabelFade1, 0, 0);
  grid->addWidget(tbFadeIn, 0, 1);
  grid->addWidget(lblFadeIn, 0, 2);
  grid->addWidget(QuickLabelFade2, 1, 0);
  grid->addWidget(tbFadeOut, 1, 1);
  grid->addWidget(lblFadeOut, 1, 2);
  cbxMatchAmplitude = new QCheckBox("Match amplitude of existing audio", this);
  cbxMatchAmplitude->setObjectName("cbxMatchAmplitude");
  all->addWidget(cbxMatchAmplitude);
  auto* presets = new QHBoxLayout;
  all->addLayout(presets);
  QuickButton4 = new QPushButton("Smooth Fade In/Out", this);
  QuickButton5 = new QPushButton("Short Fade In/Out", this);
  QuickButton6 = new QPushButton("No Fade", this);
  QuickButton4->setObjectName("QuickButton4");
  QuickButton5->setObjectName("QuickButton5");
  QuickButton6->setObjectName("QuickButton6");
  for (QPushButton* b : {QuickButton4, QuickButton5, QuickButton6}) presets->addWidget(b);
  AddButtonRow(all);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
  if (btnHelp) btnHelp->setText("&Help");

  BindToggled(cbxFade, [this](bool) { UpdateControls(); });
  connect(tbFadeIn, &QSlider::valueChanged, this, [this] { UpdateControls(); });
  connect(tbFadeOut, &QSlider::valueChanged, this, [this] { UpdateControls(); });
  connect(QuickButton4, &QPushButton::clicked, this, [this] { SmoothFade(); });
  connect(QuickButton5, &QPushButton::clicked, this, [this] { ShortFade(); });
  connect(QuickButton6, &QPushButton::clicked, this, [this] { NoFade(); });
  // The signals above report changes only, so the starting state, with fading off and the sliders
  // disabled, is set here.
  UpdateControls();
}

void TModalDialog_AudioFileFX::LoadFields(const TWaveEffectFields& f) {
  const TEffectPassSettings s = HeldEffectPass(f.Settings);
  cbxMatchAmplitude->setChecked(s.MatchAmplitude);
  cbxFade->setChecked(s.FadeInOut);
  tbFadeIn->setValue(s.FadeInPercent);
  tbFadeOut->setValue(s.FadeOutPercent);
  // Setting a control to the value it already has emits no signal, so the refresh cannot be left
  // to the connections.
  UpdateControls();
}

void TModalDialog_AudioFileFX::StoreFields(TWaveEffectFields& f) const {
  f.Settings.MatchAmplitude = cbxMatchAmplitude->isChecked();
  f.Settings.FadeInOut = cbxFade->isChecked();
  // The percentages are stored even with fading off; whether a fade is wanted is told by
  // FadeInOut, not by a percentage of 0.
  f.Settings.FadeInPercent = tbFadeIn->value();
  f.Settings.FadeOutPercent = tbFadeOut->value();
}

void TModalDialog_AudioFileFX::UpdateControls() {
  const bool fade = cbxFade->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{QuickLabelFade1, QuickLabelFade2, lblFadeIn, lblFadeOut,
                                                     tbFadeIn, tbFadeOut})
    w->setEnabled(fade);
  // The amounts follow the track bars only while fading is on.
  if (fade) {
    lblFadeIn->setText(Fraction(tbFadeIn->value()));
    lblFadeOut->setText(Fraction(tbFadeOut->value()));
  }
}

void TModalDialog_AudioFileFX::SetBoth(bool fade, int position) {
  // The box goes first. When No Fade follows Smooth Fade, fading is already off as the sliders
  // drop to 0, so the disabled labels still read 0.40 rather than 0.00.
  cbxFade->setChecked(fade);
  tbFadeIn->setValue(position);
  tbFadeOut->setValue(position);
}

void TModalDialog_AudioFileFX::SmoothFade() {
  cbxMatchAmplitude->setChecked(true);
  // 40 per cent on each side leaves the middle 20 per cent of the selection outside both fades;
  // the short preset's 4 leaves 92.
  SetBoth(true, 40);
  UpdateControls();
}

void TModalDialog_AudioFileFX::ShortFade() {
  cbxMatchAmplitude->setChecked(true);
  SetBoth(true, 4);
  UpdateControls();
}

void TModalDialog_AudioFileFX::NoFade() {
  cbxMatchAmplitude->setChecked(true);
  SetBoth(false, 0);
  UpdateControls();
}

bool ExecAudioFileFxDialog(TWaveEffectFields& fields) {
  TModalDialog_AudioFileFX dlg;
  dlg.LoadFields(fields);
  if (dlg.Exec() != kModalOk) return false;
  dlg.StoreFields(fields);
  return true;
}

void InstallWaveEffectTimers() {
  // The caller of the maker owns the timer, which is already running on arrival. It belongs to the
  // thread that made it, and that thread needs a Qt event loop for ticks to come.
  SetWaveEffectTimerMaker([](int intervalMs, std::function<void()> tick) -> std::unique_ptr<IWaveEffectTimer> {
    return std::make_unique<TQtWaveEffectTimer>(intervalMs, std::move(tick));
  });
}
