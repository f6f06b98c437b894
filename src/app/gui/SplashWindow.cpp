/*
 * Shows the start-up splash and the about box. The splash is a single window held by a global
 * pointer: ShowSplash creates it and pumps events so that it appears without waiting for the main
 * event loop, and CloseSplash closes and frees it. The about box lives for one modal run, and its
 * single OK button moves to whichever tab page is current. Both need a running QApplication and
 * belong to the GUI thread.
 */
#include "app/gui/SplashWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "app/AppGlobals.h"
#include "base/GlobalSettings.h"
#include "ui/gui/QuickButtonX.h"

namespace {
// Sole owner of the splash, which has no Qt parent; null before ShowSplash and after CloseSplash.
std::unique_ptr<TAForm_ZarvoSplashWindow> g_splash;

const char* kCredits =
    "Zarvo is built with:\n\n"
    "Qt 6 - the user interface toolkit\n"
    "RtAudio and RtMidi - audio and MIDI devices\n"
    "libsndfile - audio file reading and writing\n"
    "libvorbis and libogg - Ogg Vorbis\n"
    "mpg123 - MP3 decoding\n"
    "LAME - MP3 encoding\n"
    "zlib - compression\n\n"
    "Standards: Standard MIDI Files, General MIDI, SoundFont 2, RIFF WAVE.";
}  // namespace

TAForm_ZarvoSplashWindow::TAForm_ZarvoSplashWindow()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("TAForm_ZarvoSplashWindow");
  setWindowTitle(QString::fromStdString(std::string("Zarvo")));
  auto* layout = new QVBoxLayout(this);
  Title_ = new QLabel("ZARVO", this);
  QFont f = Title_->font();
  f.setPointSize(36);
  f.setBold(true);
  Title_->setFont(f);
  Title_->setAlignment(Qt::AlignCenter);
  layout->addWidget(Title_);
  auto* portable = new QLabel("Portable", this);
  portable->setAlignment(Qt::AlignCenter);
  layout->addWidget(portable);
  auto* sub = new QLabel("", this);
  sub->setObjectName("SubVersion");
  layout->addWidget(sub);
  auto* bits = new QLabel("64 Bit Audio", this);
  bits->setAlignment(Qt::AlignCenter);
  layout->addWidget(bits);
  Anim_ = new TSquaresAnim(this);
  Anim_->setObjectName("TSquaresAnim");
  Anim_->setFixedSize(Anim_->sizeHint());
  layout->addWidget(Anim_, 0, Qt::AlignCenter);
  setStyleSheet("TAForm_ZarvoSplashWindow { background: #202020; } QLabel { color: #e0e0e0; }");
  resize(360, 200);
  // Relies on the resize above, because rect() gives the window's current size. On a 1920 by 1080
  // screen at the origin, (959, 539) minus (179, 99) puts a 360 by 200 window at (780, 440).
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void TAForm_ZarvoSplashWindow::closeEvent(QCloseEvent* event) {
  Anim_->SetFrameRate(4000);
  QWidget::closeEvent(event);
}

void ShowSplash() {
  // A second call replaces the earlier splash, which is destroyed without its closeEvent running.
  g_splash = std::make_unique<TAForm_ZarvoSplashWindow>();
  QApplication::processEvents();
  g_splash->show();
  QApplication::processEvents();
  // repaint() draws at once, where update() would just queue a paint event for a later turn of the
  // event loop.
  g_splash->repaint();
  g_splash->repaint();
  QApplication::processEvents();
}

void CloseSplash() {
  if (!g_splash) return;
  // Deleting a widget does not run this class's closeEvent, so close() comes first. It merely
  // hides the window, as delete-on-close is not set, which leaves the object for reset() to free.
  g_splash->close();
  g_splash.reset();
}

// The pointer is borrowed: it may be null, and it dangles once CloseSplash or another ShowSplash
// has run.
TAForm_ZarvoSplashWindow* SplashWindow() { return g_splash.get(); }

TModalForm_AboutZarvo::TModalForm_AboutZarvo(QWidget* parent) : QDialog(parent) {
  setObjectName("TModalForm_AboutZarvo");
  setWindowTitle(QString::fromStdString(std::string("About Zarvo")));
  auto* layout = new QVBoxLayout(this);
  Pages_ = new QTabWidget(this);
  layout->addWidget(Pages_);

  auto* about = new QWidget();
  auto* al = new QVBoxLayout(about);
  Name_ = new QLabel(about);
  QFont f = Name_->font();
  f.setPointSize(16);
  f.setBold(true);
  Name_->setFont(f);
  al->addWidget(Name_);
  Bits_ = new QLabel(about);
  al->addWidget(Bits_);
  al->addWidget(new QLabel("A music production application: MIDI and audio sequencer,\n"
                           "synthesizer rack, sampler, wave editor and plug-in designer.",
                           about));
  al->addWidget(new QLabel("Copyright (c) the Zarvo developers.", about));
  Donate_ = new QPushButton("Donate", about);
  // The donation page is a setting; without one the button stays off.
  QString donate = QString::fromStdString(ReadGlobalString("ABOUT", "DONATEURL", ""));
  Donate_->setEnabled(!donate.isEmpty());
  // The lambda keeps its own copy of the address read during construction, so a changed setting
  // takes effect in the next box created.
  connect(Donate_, &QPushButton::clicked, this, [donate] { OpenWebLink(donate.toStdString()); });
  al->addWidget(Donate_, 0, Qt::AlignLeft);
  al->addStretch();
  Pages_->addTab(about, "About");

  auto* credits = new QWidget();
  auto* cl = new QVBoxLayout(credits);
  auto* memo = new QPlainTextEdit(kCredits, credits);
  memo->setReadOnly(true);
  cl->addWidget(memo);
  Pages_->addTab(credits, "Credits");

  Ok_ = MakeDialogButton(this, "OK");
  Ok_->setObjectName("OKButton");
  // Ends exec() with 2, which is neither Accepted (1) nor Rejected (0), so callers must not test
  // for Accepted. ShowAboutBox ignores the result.
  connect(Ok_, &QPushButton::clicked, this, [this] { done(2); });
  Pages_->setCurrentIndex(0);
  // Called by hand to place the button on the first page: that page is already current, so
  // setCurrentIndex(0) emits no signal, and the slot is connected just afterwards.
  PageChanged(0);
  connect(Pages_, &QTabWidget::currentChanged, this, &TModalForm_AboutZarvo::PageChanged);
  resize(460, 320);
}

void TModalForm_AboutZarvo::showEvent(QShowEvent* event) {
  // Both labels stay empty until the box is first shown, so reading NameLabel() before that gives
  // no text.
  Name_->setText("Zarvo 3.03.09 ");
  Bits_->setText(QString("64") + " bit version");
  QDialog::showEvent(event);
}

void TModalForm_AboutZarvo::PageChanged(int index) {
  // The OK button sits on the page shown, so it stays visible.
  QWidget* page = Pages_->widget(index);
  // The index is -1 when no tab is left, and widget() then returns null.
  if (!page) return;
  // setParent() hides the widget it moves, hence the show() below. The button now belongs to this
  // page and would be deleted with it.
  Ok_->setParent(page);
  if (auto* l = qobject_cast<QVBoxLayout*>(page->layout())) l->addWidget(Ok_, 0, Qt::AlignRight);
  Ok_->show();
}

void ShowAboutBox() {
  TModalForm_AboutZarvo box(nullptr);
  box.exec();
}
