/*
 * Runs the window that records one rack output to a wave file. The controls hold the settings;
 * StartStreaming copies them into Stream_, whose posts come back through Handler_ and refresh the
 * figures and meters. A stop, whether by the user or by the stream itself, ends in AfterStop,
 * which may import the file into the song's audio pool. InitWindow loads the saved settings and
 * closeEvent stores them. StreamRackOutputToDisk keeps a single window and refuses a new source
 * while it is streaming.
 */
#include "views/gui/StreamToDiskWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/UiServices.h"
#include "rack/MasterCard.h"
#include "rack/Synth.h"
#include "rack/SynthRecordSources.h"
#include "song/SongAudioPool.h"
#include "ui/TextFormatting.h"
#include "ui/WindowCaption.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/AudioMeters.h"

namespace {

constexpr int kStreamToDiskClientWidth = 455, kClientHeight = 408;

QLabel* StreamToDiskMakeLabel(QWidget* parent, const QString& text, const QRect& r) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(r);
  return l;
}

QCheckBox* MakeBox(QWidget* parent, const QString& text, const QString& hint, const QRect& r) {
  auto* b = new QCheckBox(text, parent);
  b->setGeometry(r);
  b->setToolTip(hint);
  return b;
}

// Gives hours, minutes and seconds: 3725 becomes 1, then 62 % 60 = 2, then 5, so "1:02:05". Hours
// are not wrapped into days, and even the largest input fits the buffer.
std::string Clock(uint64_t seconds) {
  char b[32];
  std::snprintf(b, sizeof b, "%llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
  return b;
}

// The one window made by StreamRackOutputToDisk, or null. The window's destructor resets it, so it
// never points at a deleted window.
TAForm_StreamToDisk* g_streamToDiskWindow = nullptr;

}  // namespace

TAForm_StreamToDisk::TAForm_StreamToDisk(QWidget* owner) : TSequencerForm(owner) {
  setObjectName("AForm_StreamToDisk");
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromStdString(MakeWindowCaption("114", "Stream To Disk")));
  // The controls sit at fixed coordinates without a layout, so a different window size would not
  // move them.
  setFixedSize(kStreamToDiskClientWidth, kClientHeight);
  StreamToDiskMakeLabel(this, "Stream To File", QRect(8, 8, 200, 16));
  EdtStreamFile_ = new QLineEdit(this);
  EdtStreamFile_->setGeometry(8, 26, 340, 22);
  BtnFilename_ = new QPushButton("Browse ...", this);
  BtnFilename_->setGeometry(356, 25, 90, 24);
  connect(BtnFilename_, &QPushButton::clicked, this, [this] { ChooseFileName(); });
  CbxOverwrite_ = MakeBox(this, "Overwrite file", "Overwrites an existing file, or adds the audio to its end",
                          QRect(8, 58, 210, 20));
  CbxSilent_ = MakeBox(this, "Silent Stream", "The output of the synthesizer will not be audible", QRect(8, 80, 210, 20));
  // Reaches the stream as soon as the box changes; StartStreaming sends the value again together
  // with the others.
  connect(CbxSilent_, &QCheckBox::toggled, this, [this](bool on) { Stream_.SetSilent(on); });
  CbxCue_ = MakeBox(this, "Cue to project",
                    "Starts and stops streaming when playback starts and stops. Writes loops as one continuous file.",
                    QRect(8, 102, 210, 20));
  CbxRam_ = MakeBox(this, "Ram Stream", "Stream audio to RAM, then write to disk.", QRect(8, 124, 210, 20));
  CbxAutoImport_ = MakeBox(this, "Import into audio files",
                           "The wave will be imported into the audio files ready to be used as a clip",
                           QRect(230, 58, 216, 20));
  CbxAutoEdit_ = MakeBox(this, "Edit file after import", "If imported, the wave will also be opened for editing",
                         QRect(230, 80, 216, 20));
  StreamToDiskMakeLabel(this, "Buffer Size", QRect(230, 106, 90, 18));
  AeBufSize_ = new TAudioEdit(this);
  AeBufSize_->setGeometry(322, 102, 124, 24);
  AeBufSize_->SetMinValue(kStreamBufferMin);
  AeBufSize_->SetMaxValue(kStreamBufferMax);
  AeBufSize_->SetIncrement(1);
  AeBufSize_->SetBigIncrement(10);
  AeBufSize_->SetValue(kStreamBufferMin);
  AeBufSize_->setToolTip("Size of buffer used to sum data");
  BtnControl_ = new QPushButton("Start Streaming", this);
  BtnControl_->setGeometry(8, 156, 438, 30);
  connect(BtnControl_, &QPushButton::clicked, this, [this] { ControlClick(); });
  const char* names[] = {"Samples Written", "Time Done", "Time Left On Disk", "Samples Clipped", "File Size"};
  // Pairs each caption with the member that will show its value, so both arrays must keep the same
  // order. Rows are 22 pixels apart: the last one, i = 4, lies at 196 + 88 = 284.
  QLabel** values[] = {&LblSamples_, &LblTimeDone_, &LblTimeLeft_, &LblClipped_, &LblFileSize_};
  for (int i = 0; i < 5; ++i) {
    StreamToDiskMakeLabel(this, names[i], QRect(8, 196 + 22 * i, 150, 18));
    *values[i] = StreamToDiskMakeLabel(this, "-", QRect(166, 196 + 22 * i, 280, 18));
  }
  // Builds one level meter with its side letter, both carrying the same hint. The integer input
  // type is why RefreshDisplay scales the peaks before passing them on.
  auto meter = [this](int y, const char* side, const QString& hint) {
    auto* m = new TAudioVUMeter(this);
    m->setGeometry(30, y, 344, 16);
    m->setToolTip(hint);
    m->SetInputType(TVUMeterModel::itInteger);
    StreamToDiskMakeLabel(this, side, QRect(12, y, 16, 16))->setToolTip(hint);
    return m;
  };
  VuLeftChannel_ = meter(318, "L", "Left Channel Level");
  VuRightChannel_ = meter(340, "R", "Right Channel Level");
  BtnVu_ = new QPushButton("VU Off", this);
  BtnVu_->setGeometry(382, 318, 64, 38);
  BtnVu_->setToolTip("Turns the VU on or off");
  connect(BtnVu_, &QPushButton::clicked, this, [this] {
    Stream_.SetVuOn(!Stream_.VuOn());
    UpdateVuButton();
  });
  // Comes last, because a post leads to RefreshDisplay, which writes to the labels and meters made
  // above.
  Handler_ = MakePostHandler<TAForm_StreamToDisk, &TAForm_StreamToDisk::Posted>(this);
  Stream_.SetPostHandler(Handler_);
}

// The stream is detached and stopped before the pending posts are cancelled, so posts made while
// it stops are dropped too and none reaches a deleted window.
TAForm_StreamToDisk::~TAForm_StreamToDisk() {
  DetachFromSequencer();
  Stream_.Detach();
  if (Stream_.Active()) Stream_.Stop();
  CancelPostsOf(Handler_);
  if (g_streamToDiskWindow == this) g_streamToDiskWindow = nullptr;
}

void TAForm_StreamToDisk::InitWindow() {
  TSequencerForm::InitWindow();
  std::string error;
  // A path in SettingsPath_ takes the place of the usual settings file; closeEvent makes the same
  // choice when saving.
  const TStreamToDiskSettings s =
      SettingsPath_.empty() ? LoadStreamSettings(StreamSettingsPath(), &error) : LoadStreamSettings(SettingsPath_, &error);
  ApplySettings(s);
  UpdateVuButton();
  UpdateControlButton();
  EnableSettings();
  // Set last: closeEvent reports a failed save only for a window that got this far.
  Ready_ = true;
}

void TAForm_StreamToDisk::ApplySettings(const TStreamToDiskSettings& s) {
  AeBufSize_->SetValue(s.BufferValues);
  CbxOverwrite_->setChecked(s.Overwrite);
  CbxSilent_->setChecked(s.Silent);
  CbxRam_->setChecked(s.RamStream);
  CbxAutoImport_->setChecked(s.AutoImport);
  CbxAutoEdit_->setChecked(s.AutoEdit);
  EdtStreamFile_->setText(QString::fromStdString(s.FileName));
  // These go straight to the stream as well. The VU state has no check box, and setChecked signals
  // only a change, so a silent setting equal to the box's present state would not arrive through
  // the toggled signal.
  Stream_.SetVuOn(s.VuOn);
  Stream_.SetSilent(s.Silent);
  Stream_.SetBufferValues(s.BufferValues);
}

// The reverse of ApplySettings. The buffer size is clamped, so a number outside the permitted
// range is never saved, and the VU state is read from the stream because its button only shows a
// caption.
TStreamToDiskSettings TAForm_StreamToDisk::ControlSettings() const {
  TStreamToDiskSettings s;
  s.BufferValues = ClampStreamBufferValues(AeBufSize_->IntValue());
  s.Overwrite = CbxOverwrite_->isChecked();
  s.Silent = CbxSilent_->isChecked();
  s.RamStream = CbxRam_->isChecked();
  s.FileName = TrimmedFileName();
  s.VuOn = Stream_.VuOn();
  s.AutoImport = CbxAutoImport_->isChecked();
  s.AutoEdit = CbxAutoEdit_->isChecked();
  return s;
}

// A running stream keeps its source: the call is refused until it stops. The title changes only
// once the stream has accepted the new output.
bool TAForm_StreamToDisk::SetSource(TSynth& synth, int32_t source) {
  if (Stream_.Active()) return false;
  Synth_ = &synth;
  if (!Stream_.Attach(synth, source)) return false;
  UpdateSourceCaption();
  return true;
}

void TAForm_StreamToDisk::UpdateSourceCaption() {
  if (!Synth_) return;
  TXRecordSources sources;
  ListRackRecordSources(*Synth_, sources);  // brings the rack's output list up to date
  const auto& outputs = Synth_->OutputList();
  const int32_t source = Stream_.Source();
  // The output list may have changed since the source was chosen; an index outside it leaves the
  // title as it was.
  if (source < 0 || source >= static_cast<int32_t>(outputs.size())) return;
  const auto [cardIndex, port] = outputs[static_cast<size_t>(source)];
  if (cardIndex >= static_cast<int32_t>(Synth_->CardList.size())) return;
  const TSynthCardSlot& slot = Synth_->SlotAt(cardIndex);
  const TDSPPLuginX* card = slot.Card();
  if (!card) return;
  // A caption given to the slot wins over the card's own name.
  std::string name = slot.Caption.empty() ? card->GetName() : slot.Caption;
  // Ports count from 0 but are shown from 1, so port 0 reads "Output channel 1". The master card
  // is named as such, without a port number.
  const std::string where =
      card == Synth_->MasterCard ? " , Master Output" : " , Output channel " + std::to_string(port + 1);
  setWindowTitle(QString::fromStdString(MakeWindowCaption("114", "Stream To Disk - " + name + where)));
}

// Strips spaces and control characters, all bytes below 33, from both ends: a space, "take.wav"
// and a tab give a = 1 and b = 9, leaving "take.wav". The cast to unsigned matters for UTF-8 text,
// whose bytes above 127 could otherwise be negative and be cut off. A blank field gives an empty
// name.
std::string TAForm_StreamToDisk::TrimmedFileName() const {
  std::string n = EdtStreamFile_->text().toStdString();
  size_t a = 0, b = n.size();
  while (a < b && static_cast<uint8_t>(n[a]) < 33) ++a;
  while (b > a && static_cast<uint8_t>(n[b - 1]) < 33) --b;
  return n.substr(a, b - a);
}

void TAForm_StreamToDisk::ChooseFileName() {
  std::string name = TrimmedFileName();
  if (Ui().SaveFileDialog("Stream to file", "Wave files (*.wav)", name)) {
    // Only a name without an extension gets one: "take" becomes "take.wav", while "take.aif" stays
    // as it is.
    if (std::filesystem::path(name).extension().empty()) name += ".wav";
    NameFromDialog_ = true;
    EdtStreamFile_->setText(QString::fromStdString(name));
  }
}

// One button both starts and stops, depending on whether the stream is active at the moment of the
// click.
void TAForm_StreamToDisk::ControlClick() {
  if (!Stream_.Active()) {
    const std::string name = TrimmedFileName();
    std::error_code ec;
    // The question is asked only when overwriting is on, since otherwise the audio is added to the
    // end of the file. With the error code, a path that cannot be examined counts as absent
    // instead of throwing. Answering no leaves the stream idle.
    if (CbxOverwrite_->isChecked() && !NameFromDialog_ && std::filesystem::exists(name, ec) &&
        !Ui().ConfirmYesNo("The filename is already being used, do you want to overwrite it anyway ?"))
      return;
    StartStreaming();
  } else {
    StopStreaming();
  }
}

// The stream gets every setting before Start, as the controls for them are locked while it runs.
void TAForm_StreamToDisk::StartStreaming() {
  Stream_.SetFileName(TrimmedFileName());
  Stream_.SetOverwrite(CbxOverwrite_->isChecked());
  Stream_.SetRamStream(CbxRam_->isChecked());
  Stream_.SetCueToProject(CbxCue_->isChecked());
  Stream_.SetSilent(CbxSilent_->isChecked());
  Stream_.SetBufferValues(AeBufSize_->IntValue());
  std::string error;
  if (!Stream_.Start(&error)) ShowErrorMessage(error);
  // Done after a failed start too: the stream is then not active, so the button offers to start
  // again and the controls stay enabled.
  UpdateControlButton();
  EnableSettings();
  RefreshDisplay();
}

void TAForm_StreamToDisk::StopStreaming() {
  std::string error;
  bool ok = true;
  // A RAM stream writes its buffers to disk only now, which can take a while, so the stop reports
  // its progress.
  if (Stream_.RamStream()) {
    Ui().ShowProgress(0, MakeWindowCaption("005", "Saving .."), "Saving RAM Stream to disk", "", 100);
    ok = Stream_.Stop(
        [](int done, int count) {
          // Percent done, rounded: 3 of 8 buffers is 37.5 and shows as 38.
          Ui().SetProgressText(static_cast<int>(std::lround(done * 100.0 / count)),
                               "Buffers " + std::to_string(count) + "   Buffers done : " + std::to_string(done) +
                                   "   Buffers Left : " + std::to_string(count - done));
        },
        &error);
    Ui().HideProgress();
  } else {
    ok = Stream_.Stop({}, &error);
  }
  if (!ok) ShowErrorMessage(error);
  // Runs even if the stop failed, so the button and controls match the stream again.
  AfterStop();
}

void TAForm_StreamToDisk::AfterStop() {
  UpdateControlButton();
  EnableSettings();
  // The stream is no longer active, so this call takes no events and cannot lead back into another
  // stop.
  RefreshDisplay();
  const std::string name = TrimmedFileName();
  std::error_code ec;
  TSequencer* seq = Sequencer();
  // The tests run from left to right, so the import is tried only when it is wanted, a song with
  // an audio pool is present and the file exists.
  if (CbxAutoImport_->isChecked() && seq && seq->AudioFiles && std::filesystem::exists(name, ec) &&
      seq->AudioFiles->ImportFile(name, true, false)) {
    const int32_t id = seq->AudioFiles->FindFile(name);
    // The pool is searched for the new entry by file name; only an id above 0 is opened for
    // editing.
    if (CbxAutoEdit_->isChecked() && id > 0) seq->AudioFiles->EditWaveByID(id);
  }
}

// The record's content is not used: a post is just the signal to read the stream's state again.
void TAForm_StreamToDisk::Posted(const TPostBackRecord*) { RefreshDisplay(); }

void TAForm_StreamToDisk::RefreshDisplay() {
  if (Destroying_) return;
  // Events are taken only from an active stream. The stop below leads back here through AfterStop,
  // and that inner call then goes on to the figures instead of stopping again.
  const uint32_t events = Stream_.Active() ? Stream_.TakeEvents() : 0;
  if (events != 0) {
    // The stream ended itself (disk full, memory gone, size limit): what it had is written.
    const std::string message = (events & kStreamMemoryFull)
                                    ? "There is no more memory for the RAM stream: it was stopped and written."
                                    : Stream_.FailureMessage();
    // A RAM stream goes through StopStreaming for its progress display; a direct stream has
    // nothing to show and is simply stopped. The message was fetched before either stop and
    // appears last.
    if (Stream_.RamStream()) {
      StopStreaming();
    } else {
      Stream_.Stop();
      AfterStop();
    }
    if (!message.empty()) ShowErrorMessage(message);
    // AfterStop has already refreshed the figures and meters.
    return;
  }
  const uint32_t rate = Stream_.SampleRate();
  const uint64_t bytes = Stream_.DataBytes();
  // Left and right values are counted separately, so half of them is the number of samples: 88200
  // values are 44100 samples, which at a rate of 44100 is one second.
  LblSamples_->setText(QString::fromStdString(IntToGroupedText(static_cast<int64_t>(Stream_.ValuesStreamed() / 2))));
  LblTimeDone_->setText(QString::fromStdString(Clock(Stream_.ValuesStreamed() / 2 / rate)));
  std::filesystem::path folder = std::filesystem::path(TrimmedFileName()).parent_path();
  // A bare file name has no folder, so the current directory's disk is asked instead.
  const QStorageInfo storage(QString::fromStdString(folder.empty() ? std::string(".") : folder.string()));
  const int64_t free = storage.isValid() ? storage.bytesAvailable() : -1;
  // Each second takes four bytes per sample: at 44100 that is 176400 bytes, so 1,764,000,000 free
  // bytes last 10000 seconds, shown as "2:46:40". A disk that cannot be read gives -1 and a dash.
  LblTimeLeft_->setText(free < 0 ? QString("-")
                                 : QString::fromStdString(Clock(static_cast<uint64_t>(free) / (4ull * rate))));
  LblClipped_->setText(QString::number(Stream_.Clipped()));
  // Adds the 44 bytes of the wave header once there is audio: 1000 data bytes show as 1,044 in
  // total, and no data shows as 0.
  LblFileSize_->setText(QString::fromStdString(IntToGroupedText(static_cast<int64_t>(bytes + (bytes ? 44 : 0)))));
  float l = 0, r = 0;
  Stream_.TakePeaks(l, r);
  if (Stream_.VuOn()) {
    // Brings the peaks to the integer scale that the meters were set up for.
    VuLeftChannel_->Input(l * kVUFullScale);
    VuRightChannel_->Input(r * kVUFullScale);
    VuLeftChannel_->PaintMeter();
    VuRightChannel_->PaintMeter();
  } else {
    VuLeftChannel_->Clear();
    VuRightChannel_->Clear();
  }
}

void TAForm_StreamToDisk::UpdateControlButton() {
  BtnControl_->setText(Stream_.Active() ? "Stop Streaming" : "Start Streaming");
}

// The caption names what a click will do, not the present state.
void TAForm_StreamToDisk::UpdateVuButton() { BtnVu_->setText(Stream_.VuOn() ? "VU Off" : "VU On"); }

// Locks the settings that Start has already handed over. The import and edit boxes stay free,
// because AfterStop reads them only when the stream ends and they may be changed until then.
void TAForm_StreamToDisk::EnableSettings() {
  const bool idle = !Stream_.Active();
  for (QWidget* w : std::initializer_list<QWidget*>{CbxOverwrite_, CbxSilent_, CbxRam_, CbxCue_, EdtStreamFile_,
                                                    BtnFilename_, AeBufSize_})
    w->setEnabled(idle);
  // The audio edit has an enable call of its own besides the one from QWidget, and it gets both.
  AeBufSize_->SetEnabled(idle);
}

// An active stream keeps the window open. Otherwise the stream is detached and its posts are
// cancelled before the settings are saved, and a failed save is reported without holding the
// window back.
void TAForm_StreamToDisk::closeEvent(QCloseEvent* e) {
  if (Stream_.Active()) {
    ShowErrorMessage("Not during streaming!");
    e->ignore();
    return;
  }
  Stream_.Detach();
  CancelPostsOf(Handler_);
  std::string error;
  const TStreamToDiskSettings s = ControlSettings();
  if (!SaveStreamSettings(s, SettingsPath_.empty() ? StreamSettingsPath() : SettingsPath_, &error) && Ready_)
    ShowErrorMessage("The stream settings could not be saved: " + error);
  e->accept();
}

// Reuses the open window if there is one, so choosing another output only changes its source.
// Returns false, with a message, during streaming, and also when the source is refused.
bool StreamRackOutputToDisk(TSynth& synth, int32_t source, TSequencer* sequencer, QWidget* owner) {
  if (g_streamToDiskWindow && g_streamToDiskWindow->Streaming()) {
    ShowInfoMessage("Cannot start streaming during streaming !");
    return false;
  }
  if (!g_streamToDiskWindow) {
    g_streamToDiskWindow = new TAForm_StreamToDisk(owner);
    // Closing deletes the window, whose destructor clears the global pointer; the next call then
    // builds a new one.
    g_streamToDiskWindow->setAttribute(Qt::WA_DeleteOnClose);
    // Comes before InitWindow, in the same order as for the other song windows. Without a
    // sequencer the window still streams, but AfterStop has no pool to import into.
    if (sequencer) g_streamToDiskWindow->SetSequencer(sequencer);
    g_streamToDiskWindow->InitWindow();
  }
  if (!g_streamToDiskWindow->SetSource(synth, source)) return false;
  // Reached only with an accepted source, so a new window never appears without one.
  g_streamToDiskWindow->show();
  g_streamToDiskWindow->raise();
  return true;
}

// Null while no such window exists, so callers have to test the result.
TAForm_StreamToDisk* RackStreamWindow() { return g_streamToDiskWindow; }
