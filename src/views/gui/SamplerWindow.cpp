/*
 * Lets the user browse and edit the sampler's banks with their samples, instruments, presets and
 * zones. Model_ holds the selection and supplies the texts; handlers change the model or the bank
 * and then refill the widgets from it between BeginUpdate and EndUpdate, so that change handlers
 * testing IsUpdating ignore the refill. UpdateWindow is the full path after an edit: it resets the
 * preview card, tells the bank, refills the lists, auditions the selection and notifies the
 * engine. Edits to bank data here run in a TSamplerEditBracket or in helpers given the engine or
 * the selection. SamplerWindows keeps one window per engine.
 */
#include "views/gui/SamplerWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

#include "audio/AudioFilesHistory.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "rack/OnScreenKeyboard.h"
#include "rack/Synth.h"
#include "sampler/BankList.h"
#include "base/TextTrim.h"
#include "sampler/BankSearch.h"
#include "sampler/SamplerEngine.h"
#include "ui/gui/QtText.h"
#include "views/SamplerWaveView.h"
#include "sampler/ZoneListCommands.h"
#include "views/gui/SamplerZonePanel.h"

// ---- the wave view -------------------------------------------------------------------

class TSamplerWaveWidget : public QWidget {
 public:
  // Holds no sample of its own: each paint reads the model's current one, so whoever changes the
  // sample or its loop has to call update().
  explicit TSamplerWaveWidget(TSamplerWindowModel& model, QWidget* parent) : QWidget(parent), Model_(model) {
    setObjectName("pbwave1");
    setMinimumHeight(120);
    // Qt no longer clears the background, so paintEvent must fill the whole rectangle, even when
    // there is no sample to draw.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor back(Qt::black), wave(0, 255, 0), text(Qt::white);
    p.fillRect(rect(), back);
    const TSBSample* s = Model_.CurrentSample();
    if (!s || s->Data.empty()) return;
    // Takes the smaller of the header's length and the size of the stored data: a header of 1000
    // over 800 stored values lays out 800.
    const uint32_t length = std::min<uint64_t>(s->Header.Length, s->Data.size());
    const TWaveViewPicture pic = LayOutSampleWave(s->Values(), length, s->Channels(), s->Header.LoopStart,
                                                  s->Header.LoopEnd, width(), height());
    p.setPen(wave);
    for (int y : pic.CentreLines) p.drawLine(0, y, width(), y);
    p.setPen(text);
    p.drawText(10, 5 + fontMetrics().ascent(), QString::number(pic.FirstFrame));
    p.setPen(wave);
    for (const TWaveViewLine& l : pic.Wave) p.drawLine(l.X1, l.Y1, l.X2, l.Y2);
    p.setPen(text);
    // A negative position means that there is no marker to draw.
    for (int x : {pic.LoopStartX, pic.LoopEndX})
      if (x >= 0) p.drawLine(x, 0, x, height());
  }

 private:
  TSamplerWindowModel& Model_;
};

// ---- drawn icons of the zone buttons ----------------------------------------------------

namespace {

enum class TZoneIcon { Up, Down, Add, Remove, Duplicate };

// Painted in code, so the buttons need no picture files. The pixmap starts out transparent to let
// the button's own background show.
QIcon DrawZoneIcon(TZoneIcon kind) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(Qt::black);
  switch (kind) {
    case TZoneIcon::Up: p.drawPolygon(QPolygon({QPoint(8, 3), QPoint(14, 12), QPoint(2, 12)})); break;
    case TZoneIcon::Down: p.drawPolygon(QPolygon({QPoint(8, 13), QPoint(14, 4), QPoint(2, 4)})); break;
    case TZoneIcon::Add:
      p.drawLine(8, 2, 8, 14);
      p.drawLine(2, 8, 14, 8);
      break;
    case TZoneIcon::Remove: p.drawLine(2, 8, 14, 8); break;
    case TZoneIcon::Duplicate:
      p.setBrush(Qt::NoBrush);
      p.drawRect(2, 2, 8, 8);
      p.drawRect(6, 6, 8, 8);
      break;
  }
  return QIcon(pm);
}

// Keyed by engine, with guarded pointers: an entry whose window was deleted reads as null. The
// engine pointer serves only as a key here and is not dereferenced.
QHash<const TSamplerEngine*, QPointer<TSamplerWindow>>& SamplerWindows() {
  static QHash<const TSamplerEngine*, QPointer<TSamplerWindow>> windows;
  return windows;
}

}  // namespace

std::string TSamplerWindow::RecentBankFiles() {
  // An empty result means there is no configuration folder; OpenBank then keeps no history.
  const std::string& folder = DataFolders().SamplerConfigFolder;
  return folder.empty() ? std::string() : (std::filesystem::path(folder) / "SamplerFiles.txt").string();
}

// ---- the window ----------------------------------------------------------------------

TSamplerWindow::TSamplerWindow(TSamplerEngine* engine, QWidget* owner) : TSequencerMDIForm(owner), Model_(engine) {
  setObjectName("AForm_Sampler");
  setWindowTitle("Sampler");
  // The engine may be null. The callback captures this window, so the destructor has to clear it
  // before the window is gone.
  if (engine)
    engine->EditorMidi = [this](int32_t status, int32_t d1, int32_t d2) { SendMidiToPreview(status, d1, d2); };
  resize(824, 552);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(4, 4, 4, 4);
  BuildMenus();
  auto* bar = new QWidget(this);
  bar->setObjectName("Panel13");
  BuildBar(bar);
  main->addWidget(bar);

  // The notice and the tabs take turns in the same place; RefreshWindow shows one and hides the
  // other, depending on whether a bank is loaded.
  Notice_ = new QWidget(this);
  Notice_->setObjectName("pnlNoBank");
  auto* nl = new QVBoxLayout(Notice_);
  auto* title = new QLabel("Sampler - No Fonts Loaded", Notice_);
  title->setObjectName("Label132");
  QFont f = title->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.5);
  title->setFont(f);
  auto* text = new QLabel(
      "There is no SoundFont bank loaded. You must load banks to use as waves and instruments for Sampler plugins.",
      Notice_);
  text->setObjectName("Label133");
  text->setWordWrap(true);
  auto* open = new QPushButton("Click here to open a Soundfont...", Notice_);
  open->setObjectName("QuickButton2");
  // The empty name makes OpenBank ask for a file.
  connect(open, &QPushButton::clicked, this, [this] { OpenBank({}); });
  nl->addWidget(title);
  nl->addWidget(text);
  nl->addWidget(open, 0, Qt::AlignLeft);
  nl->addStretch();
  main->addWidget(Notice_, 1);

  Pages_ = new QTabWidget(this);
  Pages_->setObjectName("PC_Banks");
  Pages_->addTab(BuildBankPage(), "Bank");
  Pages_->addTab(BuildSamplesPage(), "Samples");
  Pages_->addTab(BuildInstrumentsPage(), "Instruments And Presets");
  // Scrolled: the panel's pages are taller than the window is meant to be.
  auto* scroll = new QScrollArea(ZonePanelPage());
  scroll->setObjectName("sbZonePanel");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Made without a parent; the scroll area takes ownership in setWidget.
  ZonePanel_ = new TSamplerZonePanel;
  scroll->setWidget(ZonePanel_);
  // Uses the empty layout that BuildInstrumentsPage gave this page, so that page has to be built
  // first.
  ZonePanelPage()->layout()->setContentsMargins(0, 0, 0, 0);
  ZonePanelPage()->layout()->addWidget(scroll);
  connect(ZonePanel_, &TSamplerZonePanel::ValueChanged, this, [this](int tag) { ZonePanelEdited(tag); });
  // Which tab is in front decides what the keyboard plays, so a change of tab auditions anew.
  connect(Pages_, &QTabWidget::currentChanged, this, [this] { AuditionSelection(); });
  main->addWidget(Pages_, 1);
  Pages_->hide();
  // Stays false until showEvent; building the window does not count as showing it.
  if (Engine()) Engine()->EditorVisible = false;
}

TSamplerWindow::~TSamplerWindow() {
  DetachFromSequencer();
  // Engine() is null when the song went first; SequencerMessage has then already removed the
  // registry entry.
  if (Engine()) {
    Engine()->EditorMidi = nullptr;
    Engine()->EditorVisible = false;
    SamplerWindows().remove(Engine());
  }
}

QWidget* TSamplerWindow::WaveView() const { return Wave_; }
QWidget* TSamplerWindow::ZonePanelPage() const { return ZonePanelStack_->widget(0); }

void TSamplerWindow::BuildBar(QWidget* bar) {
  auto* l = new QHBoxLayout(bar);
  l->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel("Choose Bank...", bar);
  label->setObjectName("Label2");
  auto* menu = new QPushButton("Sampler Menu", bar);
  menu->setObjectName("SpeedButton3");
  connect(menu, &QPushButton::clicked, this, [this, menu] { SamplerMenu_->popup(menu->mapToGlobal(QPoint(0, 0))); });
  Banks_ = new QComboBox(bar);
  Banks_->setObjectName("cbBanks");
  Banks_->setToolTip(
      "List of banks that are loaded into the sampler . To use the banks , use the sampler synthcards in the synth .");
  Banks_->setMinimumContentsLength(30);
  // The guard matters because FillBankCombo clears and refills the box, which changes its index;
  // without it each refill would choose banks and start another refresh.
  connect(Banks_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!IsUpdating()) ChooseBank(i);
  });
  l->addWidget(label);
  l->addWidget(menu);
  l->addWidget(Banks_, 1);
}

QWidget* TSamplerWindow::BuildBankPage() {
  auto* page = new QWidget;
  page->setObjectName("PG_BankInfo");
  auto* l = new QVBoxLayout(page);
  auto* title = new QLabel("Sampler Font Details", page);
  title->setObjectName("Label144");
  l->addWidget(title);
  const char* names[] = {"lblSoundFontAuthor", "lblSoundFontName", "lblCopyright", "lblDateCreated",
                         "lblEditor",          "lblFileVersion",   "lblSoundEngine"};
  for (int i = 0; i < 7; ++i) {
    BankLabels_[i] = new QLabel(page);
    BankLabels_[i]->setObjectName(names[i]);
    l->addWidget(BankLabels_[i]);
  }
  l->addWidget(new QLabel("Comments", page));
  Comments_ = new QPlainTextEdit(page);
  Comments_->setObjectName("moComments");
  Comments_->setReadOnly(true);
  l->addWidget(Comments_, 1);
  auto* edit = new QPushButton("Edit Soundfont Details...", page);
  edit->setObjectName("QuickButton1");
  connect(edit, &QPushButton::clicked, this, [this] {
    TSamplerBank* b = Model_.CurrentBank();
    if (!b) {
      ShowInfoMessage("No Soundfont active...");
      return;
    }
    // Only a confirmed edit refreshes the window and marks the bank as modified.
    if (b->EditInfo()) UpdateWindow(false, false, true);
  });
  l->addWidget(edit, 0, Qt::AlignLeft);
  return page;
}

QWidget* TSamplerWindow::BuildSamplesPage() {
  auto* page = new QWidget;
  page->setObjectName("PG_Samples");
  auto* l = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  Samples_ = new QListWidget(page);
  Samples_->setObjectName("lbSamples");
  Samples_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Samples_, &QListWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { SamplesMenu_->popup(Samples_->mapToGlobal(at)); });
  // Refilling the list moves the current row too; the guard keeps that from overwriting the
  // model's sample.
  connect(Samples_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!IsUpdating()) ChooseSample(row);
  });
  left->addWidget(Samples_, 1);
  l->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  auto* tools = new QHBoxLayout;
  // which is the case number in SampleCommand. The buttons made here cover 0 to 5; cases 6 to 8
  // have no button on this page.
  auto button = [&](QPushButton*& b, const char* name, const char* caption, const char* hint, int which) {
    b = new QPushButton(caption, page);
    b->setObjectName(name);
    b->setToolTip(hint);
    connect(b, &QPushButton::clicked, this, [this, which] { SampleCommand(which); });
    tools->addWidget(b);
  };
  button(Import_, "btnOpenSample", "Import", "Import a wave file", 0);
  button(Export_, "btnExportSample", "Export", "Save the sample as a wave file ...", 1);
  button(DeleteSample_, "btnDeleteSample", "Delete", "Delete the selected sample", 2);
  button(Purge_, "btnPurgeSamples", "Purge", "Clear samples that are not being used by instruments .", 3);
  button(Edit_, "btnEditSample", "Edit", "Edit the sample in the wave editor", 4);
  button(New_, "btnNewSample", "New", "Make a new sample in the wave editor", 5);
  right->addLayout(tools);

  SamplePanel_ = new QWidget(page);
  SamplePanel_->setObjectName("Panel10");
  auto* form = new QFormLayout(SamplePanel_);
  SampleName_ = new QLineEdit(SamplePanel_);
  SampleName_->setObjectName("edtSampleName");
  SampleName_->setReadOnly(true);
  SampleName_->setMaxLength(48);
  // The box is read-only: eventFilter catches the click on it and opens the name prompt instead.
  SampleName_->installEventFilter(this);
  form->addRow("Name", SampleName_);
  auto spin = [&](QSpinBox*& s, const char* name, int min, int max) {
    s = new QSpinBox(SamplePanel_);
    s->setObjectName(name);
    s->setRange(min, max);
    // Reports a typed number once it is finished. Otherwise typing 60 would first store 6 in the
    // sample.
    s->setKeyboardTracking(false);
  };
  spin(RootKey_, "aeRootKey", -24, 127);
  form->addRow("Root Key", RootKey_);
  connect(RootKey_, &QSpinBox::valueChanged, this, [this](int v) {
    if (IsUpdating() || !Model_.HasSample()) return;
    // The model returns the value it really stored, and the box is set to that. The update bracket
    // keeps this second setValue from calling the handler again.
    const int stored = Model_.SetRootKey(v);
    BeginUpdate();
    RootKey_->setValue(stored);
    EndUpdate();
  });
  LoopType_ = new QComboBox(SamplePanel_);
  LoopType_->setObjectName("cbxLoopType");
  LoopType_->addItems({"None", "Forward", "Backward", "Ping-Pong"});
  form->addRow("Loop", LoopType_);
  connect(LoopType_, &QComboBox::currentIndexChanged, this, [this](int v) {
    if (!IsUpdating()) Model_.SetLoopType(v);
  });
  // The ranges are placeholders; ShowSamplePanel sets the real maximum for each sample.
  spin(LoopStart_, "aeLoopStart", 0, 0);
  spin(LoopEnd_, "aeLoopEnd", 0, 0);
  form->addRow("Loop Start", LoopStart_);
  form->addRow("Loop End", LoopEnd_);
  // Shared by both loop boxes. As with the root key, the box takes back the stored value, which
  // may differ from the typed one; the wave is repainted because it shows the loop markers.
  auto loopEdit = [this](bool start, int v) {
    if (IsUpdating() || !Model_.HasSample()) return;
    const int64_t stored = start ? Model_.SetLoopStart(v) : Model_.SetLoopEnd(v);
    BeginUpdate();
    (start ? LoopStart_ : LoopEnd_)->setValue(static_cast<int>(stored));
    EndUpdate();
    Wave_->update();
  };
  connect(LoopStart_, &QSpinBox::valueChanged, this, [loopEdit](int v) { loopEdit(true, v); });
  connect(LoopEnd_, &QSpinBox::valueChanged, this, [loopEdit](int v) { loopEdit(false, v); });
  Scale_ = new QSlider(Qt::Horizontal, SamplePanel_);
  Scale_->setObjectName("tbsSampleScale");
  Scale_->setRange(kScaleTrackMin, kScaleTrackMax);
  Scale_->setToolTip("Uniform volume scalar for sample in all instruments . Does not apply to SoundFont samples.");
  ScaleLabel_ = new QLabel("Scale", SamplePanel_);
  ScaleLabel_->setObjectName("lblSampleScale");
  form->addRow(ScaleLabel_, Scale_);
  connect(Scale_, &QSlider::valueChanged, this, [this](int v) {
    if (IsUpdating() || !Model_.HasSample()) return;
    Model_.SetScalePosition(v);
    // The text is worked out from the slider position, so it follows the drag without refilling
    // the panel.
    ScaleLabel_->setText(Q(ScaleTrackText(v)));
  });
  const char* labels[] = {"lblSamplerate", "lblBitSize", "lblChannels", "lblAlign", "lblSize", "lblLength"};
  for (int i = 0; i < 6; ++i) {
    SampleLabels_[i] = new QLabel(SamplePanel_);
    SampleLabels_[i]->setObjectName(labels[i]);
    form->addRow(SampleLabels_[i]);
  }
  right->addWidget(SamplePanel_);

  PlayBar_ = new QWidget(page);
  PlayBar_->setObjectName("Panel31");
  auto* pb = new QHBoxLayout(PlayBar_);
  pb->setContentsMargins(0, 0, 0, 0);
  Play_ = new QPushButton("Play", PlayBar_);
  Play_->setObjectName("btnPlaySample");
  Play_->setToolTip("Play the selected sample");
  Stop_ = new QPushButton("Stop", PlayBar_);
  Stop_->setObjectName("btnStopSample");
  Stop_->setToolTip("Stop playing the selected sample");
  Key_ = new QSpinBox(PlayBar_);
  Key_->setObjectName("aeWavePitch");
  // The same range as the root key box, though PlaySample limits the note to 0 to 127.
  Key_->setRange(-24, 127);
  Key_->setValue(60);
  connect(Play_, &QPushButton::clicked, this, [this] { PlaySample(); });
  connect(Stop_, &QPushButton::clicked, this, [this] { StopSample(); });
  pb->addWidget(Play_);
  pb->addWidget(Stop_);
  pb->addWidget(new QLabel("Key...", PlayBar_));
  pb->addWidget(Key_);
  pb->addStretch();
  right->addWidget(PlayBar_);
  Wave_ = new TSamplerWaveWidget(Model_, page);
  right->addWidget(Wave_, 1);
  l->addLayout(right, 2);
  return page;
}

QWidget* TSamplerWindow::BuildInstrumentsPage() {
  auto* page = new QWidget;
  page->setObjectName("PG_Instruments");
  auto* l = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  auto* top = new QHBoxLayout;
  auto* command = new QPushButton("Command", page);
  command->setObjectName("QuickToolButton1");
  command->setToolTip("Commands for instruments and presets");
  connect(command, &QPushButton::clicked, this,
          [this, command] { CommandMenu_->popup(command->mapToGlobal(QPoint(0, 0))); });
  Owners_ = new QComboBox(page);
  Owners_->setObjectName("cbInstr");
  Owners_->setToolTip("Instruments or Presets  for active bank.");
  connect(Owners_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!IsUpdating()) ChooseOwner(i);
  });
  Level_ = new QComboBox(page);
  Level_->setObjectName("cbZoneLevel");
  Level_->addItems({"Instruments", "Presets"});
  connect(Level_, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Index 0 is instruments and 1 is presets; RefreshWindow sets the box by the same rule.
    if (!IsUpdating()) ChooseLevel(i != 0);
  });
  top->addWidget(command);
  top->addWidget(Owners_, 1);
  top->addWidget(Level_);
  left->addLayout(top);
  Zones_ = new QListWidget(page);
  Zones_->setObjectName("lbISamples");
  Zones_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Zones_->setToolTip("Select many by dragging the mouse");
  Zones_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Zones_, &QListWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ZoneMenu_->popup(Zones_->mapToGlobal(at)); });
  connect(Zones_, &QListWidget::itemSelectionChanged, this, [this] {
    // Vital here: FillZones walks Model_.Sel.Zones while it selects rows, and each selection lands
    // in this handler, which would clear the list being walked.
    if (IsUpdating()) return;
    Model_.Sel.Zones.clear();
    for (int i = 0; i < Zones_->count(); ++i)
      if (Zones_->item(i)->isSelected()) Model_.Sel.Zones.push_back(i);
    // The current row is kept apart from the selected rows, as the two can differ when several
    // zones are selected.
    Model_.Sel.Zone = Zones_->currentRow();
    ApplyStates();
  });
  left->addWidget(Zones_, 1);
  auto* buttons = new QHBoxLayout;
  auto zoneButton = [&](QToolButton*& b, const char* name, TZoneIcon icon, const char* hint) {
    b = new QToolButton(page);
    b->setObjectName(name);
    b->setIcon(DrawZoneIcon(icon));
    b->setToolTip(hint);
    buttons->addWidget(b);
  };
  zoneButton(ZoneUp_, "btnISampleUp", TZoneIcon::Up, "Move zones up");
  zoneButton(ZoneDown_, "btnISampleDown", TZoneIcon::Down, "Move zones down");
  zoneButton(AddZone_, "btnAddSample", TZoneIcon::Add, "Add a zone");
  zoneButton(RemoveZone_, "btnRemoveSample", TZoneIcon::Remove, "Remove the selected zones");
  zoneButton(DuplicateZone_, "btnDuplicateISample", TZoneIcon::Duplicate, "Duplicate selected zones");
  connect(AddZone_, &QToolButton::clicked, this, [this] {
    // The sequencer is checked first, so nothing is added when it does not stop.
    if (Stopped() && zonecmd::AddZones(ZoneSelection())) UpdateWindow(false, false, true);
  });
  connect(RemoveZone_, &QToolButton::clicked, this, [this] {
    // The question comes only after the sequencer has stopped; declining leaves zones and
    // selection as they are.
    if (!Stopped() || !zonecmd::AskDeleteZones(ZoneSelection())) return;
    Model_.Sel.Zones.clear();  // the current zone is kept in range by the refresh
    UpdateWindow(false, false, true);
  });
  auto move = [this](bool up) {
    if (!Stopped()) return;
    // Copied before the move, since the model's own list is shifted afterwards.
    const std::vector<int> selected = Model_.SelectedZoneIndexes();
    bool moved = false;
    {
      // The bracket ends before UpdateWindow, which opens one of its own.
      TSamplerEditBracket edit(Engine());
      // At preset level the preset's zones move; the instrument is tried only when there is no
      // current preset.
      if (TSBPreset* p = Model_.CurrentPreset()) moved = MoveZones(*p, selected, up);
      else if (TSBInstrument* i = Model_.CurrentInstrument()) moved = MoveZones(*i, selected, up);
    }
    if (!moved) return;
    // The selection follows the zones: rows 2 and 3 moved up become 1 and 2. When nothing moved,
    // this is skipped and the rows stay selected as they were.
    for (int& i : Model_.Sel.Zones) i += up ? -1 : 1;
    Model_.Sel.Zone += up ? -1 : 1;
    UpdateWindow(false, false, true);
  };
  connect(ZoneUp_, &QToolButton::clicked, this, [move] { move(true); });
  connect(ZoneDown_, &QToolButton::clicked, this, [move] { move(false); });
  connect(DuplicateZone_, &QToolButton::clicked, this, [this] {
    const std::vector<int> selected = Model_.SelectedZoneIndexes();
    bool done = false;
    {
      // The same preset-before-instrument choice as when moving, again with a bracket that closes
      // before the refresh.
      TSamplerEditBracket edit(Engine());
      if (TSBPreset* p = Model_.CurrentPreset()) done = DuplicateZones(*p, selected);
      else if (TSBInstrument* i = Model_.CurrentInstrument()) done = DuplicateZones(*i, selected);
    }
    if (done) UpdateWindow(false, false, true);
  });
  left->addLayout(buttons);
  l->addLayout(left, 1);

  ZonePanelHost_ = new QWidget(page);
  ZonePanelHost_->setObjectName("pnlISample");
  auto* hl = new QVBoxLayout(ZonePanelHost_);
  hl->setContentsMargins(0, 0, 0, 0);
  ZonePanelStack_ = new QStackedWidget(ZonePanelHost_);
  auto* pages = new QWidget(ZonePanelStack_);
  pages->setObjectName("PG_InstrSample");
  new QVBoxLayout(pages);  // the zone parameter panel is added here
  ReadOnlyNotice_ = new QLabel(
      "READ-ONLY SAMPLER FONT OR SF2 EDITING DISABLED\n\nThe current bank is a read-only or soundfont editing is "
      "disabled. If you need to edit this bank, then save it as another file and edit that file. It can still be "
      "played.",
      ZonePanelStack_);
  ReadOnlyNotice_->setObjectName("lblDLSEdit");
  ReadOnlyNotice_->setWordWrap(true);
  ReadOnlyNotice_->setAlignment(Qt::AlignCenter);
  // The order is relied on: index 0 is the editing page, which ZonePanelPage returns, and index 1
  // the notice, which ApplyStates selects for read-only banks.
  ZonePanelStack_->addWidget(pages);
  ZonePanelStack_->addWidget(ReadOnlyNotice_);
  hl->addWidget(ZonePanelStack_);
  l->addWidget(ZonePanelHost_, 2);
  return page;
}

// Without a sequencer there is nothing to stop, so editing may go ahead.
bool TSamplerWindow::Stopped() { return !Sequencer() || Sequencer()->CheckStopped(); }

bool TSamplerWindow::CopiedStillThere() const {
  // Pointers are compared only: the copied item may have been deleted since.
  if (!Engine() || !Copied_.Bank || Engine()->Banks.IndexOf(Copied_.Bank) < 0) return false;
  // Reached only after the bank was found in the engine's list, so its own lists may be read here;
  // the copied preset or instrument is merely looked up by address.
  return Copied_.Presets ? Copied_.Bank->Presets.IndexOf(Copied_.Preset) >= 0
                         : Copied_.Bank->Instruments.IndexOf(Copied_.Instrument) >= 0;
}

void TSamplerWindow::SetSequencer(TSequencer* s) {
  TSequencerMDIForm::SetSequencer(s);
  // Runs after the base class has taken the sequencer, as the refresh works with the window's
  // current state.
  FullRefresh();
}

void TSamplerWindow::SongLoaded() { FullRefresh(); }

void TSamplerWindow::InitWindow() {
  TSequencerMDIForm::InitWindow();
  Key_->setValue(60);
  FullRefresh();
  // The refresh comes first, because it decides whether the tabs are visible at all.
  Pages_->setCurrentIndex(0);
}

void TSamplerWindow::SequencerMessage(int32_t message, int32_t lParam) {
  // Remembered before the base class handles the message. Attached before and not after means that
  // this message took the song away.
  const bool attached = Sequencer() != nullptr;
  TSequencerMDIForm::SequencerMessage(message, lParam);
  if (attached && !Sequencer() && Engine()) {
    // The project's engine goes with its song.
    SamplerWindows().remove(Engine());
    // Cleared before hide(), so that hideEvent and later the destructor do not touch an engine
    // that goes with its song. The registry entry had to go earlier, while its key was still
    // known.
    Model_.Engine = nullptr;
    hide();
    // Deferred, since the window is still inside its own message handler.
    deleteLater();
  }
}

void TSamplerWindow::closeEvent(QCloseEvent* e) {
  // Inside the shared workspace the window stays; on its own it only hides.
  if (qobject_cast<QMdiSubWindow*>(parentWidget())) {
    e->ignore();
    return;
  }
  e->accept();
  hide();
}

bool TSamplerWindow::eventFilter(QObject* watched, QEvent* e) {
  // Taking the press here keeps it from the line edit. A disabled box, as for a read-only bank,
  // does not open the prompt.
  if (watched == SampleName_ && e->type() == QEvent::MouseButtonPress && SampleName_->isEnabled()) {
    RenameSample();
    return true;
  }
  return TSequencerMDIForm::eventFilter(watched, e);
}

void TSamplerWindow::RenameSample() {
  if (IsUpdating() || !Model_.HasSample()) return;
  std::string text = SampleName_->text().toStdString();
  // Cancelling leaves the sample untouched.
  if (!Ui().InputQuery("Sample Name", "Enter sample name", text)) return;
  // The model returns the name it stored, or nothing for a name it refuses; box and list show the
  // stored form, not the typed one.
  const std::optional<std::string> name = Model_.RenameSample(text);
  if (!name) return ShowInfoMessage("Name cannot be blank");
  SampleName_->setText(Q(*name));
  // Changes the one list text in place; the number of samples is the same, so RefreshWindow would
  // not refill the list unasked.
  if (QListWidgetItem* it = Samples_->item(Model_.Sel.Sample)) it->setText(Q(*name));
}

void TSamplerWindow::showEvent(QShowEvent* e) {
  TSequencerMDIForm::showEvent(e);
  // This flag tells the engine whether the editor is on screen; hideEvent clears it again.
  if (Engine()) Engine()->EditorVisible = true;
}

void TSamplerWindow::hideEvent(QHideEvent* e) {
  TSequencerMDIForm::hideEvent(e);
  if (Engine()) Engine()->EditorVisible = false;
}

// ---- refresh ---------------------------------------------------------------------------

void TSamplerWindow::FillBankCombo() {
  BeginUpdate();
  // Clamped before the box is filled, since banks may have gone and the old index may lie past the
  // end.
  Model_.ClampBank();
  Banks_->clear();
  for (const std::string& s : Model_.BankItems()) Banks_->addItem(Q(s));
  Banks_->setCurrentIndex(Model_.Sel.Bank);
  EndUpdate();
}

void TSamplerWindow::RefreshWindow() {
  // Every way out of this method must pass an EndUpdate, including the early return without a
  // bank; otherwise the guarded handlers would stay silent.
  BeginUpdate();
  if (!Model_.HasBank()) {
    Pages_->hide();
    Notice_->show();
    Samples_->clear();
    // Makes the next bank fill the list whatever its sample count.
    RebuildSamples_ = true;
    ApplyStates();
    EndUpdate();
    return;
  }
  Notice_->hide();
  Pages_->show();
  const std::vector<std::string> texts = Model_.BankTexts();
  for (size_t i = 0; i < texts.size() && i < 7; ++i) BankLabels_[i]->setText(Q(texts[i]));
  // The labels' order in the model: author, name, copyright, date, editor, version, engine.
  Comments_->setPlainText(Q(Model_.CurrentBank()->Comments));
  // The list is refilled only on request or when the count differs. A sort or a replaced sample
  // keeps the count, so such commands must ask for the rebuild.
  if (RebuildSamples_ || Samples_->count() != Model_.CurrentBank()->Samples.Count()) {
    Samples_->clear();
    for (const std::string& s : Model_.SampleItems()) Samples_->addItem(Q(s));
    RebuildSamples_ = false;
  }
  // Comes after the list is filled, so that the clamped row exists in it.
  Model_.ClampSample();
  if (Samples_->currentRow() != Model_.Sel.Sample) Samples_->setCurrentRow(Model_.Sel.Sample);
  ShowSamplePanel();
  Level_->setCurrentIndex(Model_.IsPresetLevel() ? 1 : 0);
  Owners_->clear();
  for (const std::string& s : Model_.OwnerItems()) Owners_->addItem(Q(s));
  // Picks the owner for the current level before the box is set to it; FillZones below depends on
  // that choice.
  Model_.RestoreOwner();
  Owners_->setCurrentIndex(Model_.Sel.Owner);
  FillZones();
  ApplyStates();
  Wave_->update();
  EndUpdate();
}

void TSamplerWindow::ShowSamplePanel() {
  // Call this between BeginUpdate and EndUpdate: the boxes' handlers would otherwise write the
  // shown values back into the sample.
  const TSamplePanelValues v = Model_.SamplePanel();
  SampleName_->setText(Q(v.Name));
  RootKey_->setValue(v.RootKey);
  LoopType_->setCurrentIndex(v.LoopType);
  // Loop points count frames: the maximum is the sample's last frame.
  const int max = static_cast<int>(std::min<int64_t>(v.LoopMax, INT32_MAX));
  // The ranges go before the values, or a loop point beyond the previous sample's maximum would be
  // cut to it.
  LoopStart_->setRange(0, max);
  LoopEnd_->setRange(0, max);
  LoopStart_->setValue(static_cast<int>(v.LoopStart));
  LoopEnd_->setValue(static_cast<int>(v.LoopEnd));
  // With no usable sample the slider rests at its minimum and the label shows just its name.
  Scale_->setValue(v.On ? v.ScalePosition : kScaleTrackMin);
  ScaleLabel_->setText(v.On ? Q(v.ScaleText) : QString("Scale"));
  const std::string* labels[] = {&v.RateText, &v.BitsText, &v.ChannelsText, &v.AlignText, &v.SizeText, &v.LengthText};
  for (int i = 0; i < 6; ++i) SampleLabels_[i]->setText(Q(*labels[i]));
}

void TSamplerWindow::FillZones() {
  Zones_->clear();
  Model_.ClampZone();
  for (const std::string& s : Model_.ZoneItems()) Zones_->addItem(Q(s));
  // NoUpdate makes the row current without selecting it; the selection comes from the model's list
  // in the loop below.
  if (Model_.Sel.Zone >= 0) Zones_->setCurrentRow(Model_.Sel.Zone, QItemSelectionModel::NoUpdate);
  // An index past the end gives no item and is skipped.
  for (int i : Model_.Sel.Zones)
    if (QListWidgetItem* it = Zones_->item(i)) it->setSelected(true);
}

void TSamplerWindow::ApplyStates() {
  // The single place where controls are enabled or disabled. The model supplies the rules; some
  // need a sample or zone as well, so they are combined here.
  const TSamplerControlStates s = Model_.States();
  Comments_->setEnabled(s.Comments);
  Import_->setEnabled(s.Import);
  Export_->setEnabled(s.Export);
  DeleteSample_->setEnabled(s.Delete && Model_.HasSample());
  Purge_->setEnabled(s.Purge);
  Edit_->setEnabled(s.Edit && Model_.HasSample());
  New_->setEnabled(s.New);
  Samples_->setEnabled(s.SampleList);
  Wave_->setEnabled(s.WaveView);
  SamplePanel_->setEnabled(s.SamplePanel && !s.ReadOnly);
  PlayBar_->setEnabled(s.PlayBar);
  Owners_->setEnabled(s.OwnerCombo);
  Zones_->setEnabled(s.ZoneList);
  ZoneUp_->setEnabled(s.MoveZones);
  ZoneDown_->setEnabled(s.MoveZones);
  DuplicateZone_->setEnabled(s.DuplicateZone && s.HasZone);
  AddZone_->setEnabled(s.AddZone);
  RemoveZone_->setEnabled(s.RemoveZone && s.HasZone);
  ZonePanelStack_->setCurrentIndex(s.ReadOnlyNotice ? 1 : 0);
  ZonePanelStack_->widget(0)->setEnabled(s.HasZone);
  for (QAction* a : ZoneMenu_->actions()) a->setEnabled(s.ZoneMenu);
  // Gives the panel the new selection at every call, so a refresh or a click in the zone list also
  // refills its values.
  ZonePanel_->SetSelection(ZoneSelection());
  if (OnZoneSelection) OnZoneSelection(Model_.Sel);
}

TZoneSelection TSamplerWindow::ZoneSelection() const {
  TZoneSelection z;
  z.Bank = Model_.CurrentBank();
  z.PresetLevel = Model_.IsPresetLevel();
  // -1 stands for no instrument or preset, so that a leftover index is not taken for a real one.
  z.Owner = Model_.HasZoneOwner() ? Model_.Sel.Owner : -1;
  z.Current = Model_.Sel.Zone;
  z.Selected = Model_.SelectedZoneIndexes();
  return z;
}

void TSamplerWindow::ZonePanelEdited(int tag) {
  TSamplerBank* b = Model_.CurrentBank();
  if (!b) return;
  // Set before the branches, so every edit from the panel marks the bank, whichever way the method
  // returns.
  b->SetModified(true);
  if (tag == kPresetBankTag || tag == kPresetProgramTag) {
    UpdateWindow(false, false, true);  // the preset's list text and the bank's MIDI table change
    return;
  }
  if (tag == kZoneNameTag) {
    // Only the list texts: refilling the panel would move the name box's cursor while typing.
    const std::vector<std::string> items = Model_.ZoneItems();
    BeginUpdate();
    for (int i = 0; i < Zones_->count() && i < static_cast<int>(items.size()); ++i) Zones_->item(i)->setText(Q(items[i]));
    EndUpdate();
    return;
  }
  // Other values appear in no list, so the window is not refilled; the engine only hears that the
  // banks changed.
  if (Engine()) Engine()->NotifyBanksChanged();
}

void TSamplerWindow::UpdateWindow(bool rebuildBanks, bool rebuildSamples, bool markModified) {
  // Combined with OR, so a rebuild requested earlier and not yet done is not lost.
  RebuildSamples_ = RebuildSamples_ || rebuildSamples;
  if (TSamplerEngine* e = Engine()) {
    // The same reset that StopSample uses: the preview falls silent before the bank works through
    // its changes in the bracket below.
    e->ResetPreviewCard();
    if (TSamplerBank* b = Model_.CurrentBank()) {
      TSamplerEditBracket edit(e);
      b->Changed();
    }
  }
  // Before RefreshWindow, because filling the box also clamps the bank index that everything else
  // is read from.
  if (rebuildBanks) FillBankCombo();
  RefreshWindow();
  if (markModified)
    if (TSamplerBank* b = Model_.CurrentBank()) b->SetModified(true);
  AuditionSelection();
  // Comes last, when the model's selection is valid again for whoever listens.
  if (Engine()) Engine()->NotifyBanksChanged();
}

// Refills everything without marking the bank as modified, as opening or switching songs is no
// edit.
void TSamplerWindow::FullRefresh() { UpdateWindow(true, true, false); }

void TSamplerWindow::ChooseBank(int index) {
  Model_.Sel.Bank = index;
  // Two banks can have the same number of samples, and the count alone would then leave the old
  // names in the list.
  RebuildSamples_ = true;
  Model_.Sel.Sample = 0;
  RefreshWindow();
  AuditionSelection();
}

void TSamplerWindow::ChooseLevel(bool presets) {
  // The model changes level first; RefreshWindow then lists that level's owners and restores the
  // choice among them.
  Model_.SetLevel(presets);
  RefreshWindow();
  AuditionSelection();
}

void TSamplerWindow::ChooseOwner(int index) {
  Model_.ChooseOwner(index);
  RefreshWindow();
  AuditionSelection();
}

void TSamplerWindow::ChooseSample(int index) {
  Model_.Sel.Sample = index;
  // Leaves the lists alone and refills just the sample's panel, states and wave, so stepping
  // through samples stays quick.
  BeginUpdate();
  ShowSamplePanel();
  ApplyStates();
  EndUpdate();
  Wave_->update();
  AuditionSelection();
}

void TSamplerWindow::ShowPage(int page) { Pages_->setCurrentIndex(page); }

bool TSamplerWindow::OpenBank(const std::string& fileName, int32_t number) {
  if (!Engine() || !Stopped()) return false;
  // -1: the first root bank number no bank has.
  if (number < 0)
    for (number = 0; Engine()->Banks.IsBankNumberUsed(number);) ++number;
  // A name that is empty or no regular file leads to the file browser, and cancelling there
  // returns false. The error code form keeps a bad path from throwing.
  std::string name = TrimText(fileName);
  std::error_code ec;
  if ((name.empty() || !std::filesystem::is_regular_file(name, ec)) && (!BrowseBankFile(name) || name.empty()))
    return false;
  // A file already open is shown, not listed a second time under the same name.
  for (int i = 0; i < Engine()->Banks.Count(); ++i)
    if (TSamplerBank* open = Engine()->Banks.Get(i); open && SameBankFile(open->FileName, name)) {
      // Only selects the open bank and ignores the number; the result is still true, as the file
      // is there to use.
      Model_.Sel.Bank = i;
      Model_.Sel.Sample = 0;
      FullRefresh();
      return true;
    }
  TSamplerBank* bank = Engine()->Banks.OpenBankInteractive(name, number);
  if (!bank) return false;
  // A bank just read from its file counts as neither new nor changed, whatever flags loading left
  // behind.
  bank->SetIsNew(false);
  bank->SetModified(false);
  if (const std::string list = RecentBankFiles(); !list.empty()) AddToAudioHistory(bank->FileName, list);
  // The index is looked up rather than assumed, as the list decides where the bank goes.
  Model_.Sel.Bank = Engine()->Banks.IndexOf(bank);
  Model_.Sel.Sample = 0;
  FullRefresh();
  return true;
}

void TSamplerWindow::NewBank(int kind) {
  if (!Engine() || !Stopped()) return;
  // Takes the lowest free number: with 0 and 1 in use the new bank gets 2.
  int32_t number = 0;
  while (Engine()->Banks.IsBankNumberUsed(number)) ++number;
  TSamplerBank* bank = Engine()->Banks.NewBank(number, kind);
  if (!bank) return;
  Model_.Sel.Bank = Engine()->Banks.IndexOf(bank);
  UpdateWindow(true, true, true);
  // Both flags are set after UpdateWindow, which has just marked the bank as modified. The new
  // flag makes the first save ask for a file name.
  bank->SetIsNew(true);
  bank->SetModified(false);
}

void TSamplerWindow::SaveBank(bool as) {
  TSamplerBank* b = Model_.CurrentBank();
  if (!b) return;
  std::string name = b->FileName;
  // A plain save of a bank that has a file goes straight to that file, without the dialog.
  if (as || b->IsNew) {
    // The dialog starts in the folder banks were last saved to, else the program folder's bank folder.
    namespace fs = std::filesystem;
    std::string folder = ReadGlobalString("PATHS", "SAMPLER", "");
    std::error_code ec;
    // The remembered folder is used only if it still exists and can be written to.
    if (folder.empty() || !fs::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0)
      folder = DataFolders().SamplerBanksFolder;
    // Keeps the bank's own file name as the suggestion; a bank without one is offered as
    // "Untitled.sf2".
    std::string file = fs::path(name).filename().string();
    if (file.empty()) file = "Untitled.sf2";
    name = (fs::path(folder) / file).string();
    if (!Ui().SaveFileDialog("Save Bank", "Sampler banks (*.sf2 *.mf2)", name)) return;
    // Remembered as soon as the dialog is confirmed, even if the warning below is then declined.
    WriteGlobalString("PATHS", "SAMPLER", fs::path(name).parent_path().string());
  }
  // The chosen ending decides, so this also appears when another kind of bank is saved as a
  // SoundFont. Declining returns before anything is written.
  if (BankKindOfFileName(name) == TSBBankKind::SoundFont && ReadGlobalBool("SAMPLER", "WARNSAVESF2", true) &&
      !ConfirmYesNo("Saved SoundFonts might not contain all the original data of the file. Save anyway?"))
    return;
  // A failure leaves name and flags alone, so the bank still counts as modified and can be saved
  // again.
  if (!b->SaveToFile(name)) {
    ShowErrorMessage("The bank could not be saved to " + name + ": " + b->LastError);
    return;
  }
  b->SetFileName(name);
  b->SetIsNew(false);
  b->SetModified(false);
  // The bank box is refilled because its text may depend on the new file name.
  FillBankCombo();
  RefreshWindow();
}

void TSamplerWindow::SampleCommand(int which) {
  TSamplerBank* b = Model_.CurrentBank();
  if (!b) return;
  // Gives the sample helpers what they need from the window: the engine, a way to stop the
  // sequencer and a wave editor.
  TBankEditContext context;
  context.Engine = Engine();
  context.CheckStopped = [this] { return Stopped(); };
  context.NewWaveEditor = [] { return NewSampleWaveEditor(); };
  context.TempFolder = "/tmp/";
  bool changed = false;
  switch (which) {
    case 0: changed = ImportSampleFiles(b->Samples, context); break;
    case 1:
      // Exporting changes nothing in the bank, hence the return instead of a break to the refresh.
      if (TSBSample* s = Model_.CurrentSample()) ExportSampleById(b->Samples, s->Header.SampleId, true, {});
      return;
    case 2:
      // Stops the sequencer before asking, so a confirmed deletion can run straight away.
      if (!Model_.HasSample() || !Stopped() || !ConfirmYesNo("Delete sample?")) return;
      changed = zonecmd::DeleteSample(*b, Model_.Sel.Sample);  // every card's voices stop first
      break;
    case 8:
      if (!Stopped()) return;
      changed = ReplaceSampleFromFile(b->Samples, Model_.CurrentSample(), context);
      break;
    case 3:
      if (!ConfirmYesNo("Clear all unused samples?")) return;
      {
        TSamplerEditBracket edit(Engine(), true);  // voices may play what goes
        changed = b->PurgeUnusedSamples();
      }
      break;
    case 4: changed = EditSampleInWaveEditor(b->Samples, Model_.Sel.Sample, context); break;
    case 5: changed = NewSampleFromWaveEditor(b->Samples, context); break;
    case 6: {
      TSamplerEditBracket edit(Engine());
      b->Samples.SortByName();
      // The count stays the same after a sort, so the rebuild flag passed at the end is what
      // refreshes the list.
      changed = true;
      break;
    }
    case 7: {
      TSamplerEditBracket edit(Engine());
      for (const auto& i : b->Instruments) i->NameZonesFromSamples();
      // Returns directly, because this command does not mark the bank as modified.
      UpdateWindow(false, true, false);
      return;
    }
    default: return;
  }
  // A helper that was cancelled or failed returns false, and the window is left as it is.
  if (changed) UpdateWindow(false, true, true);
}

void TSamplerWindow::RunZoneCommand(const std::function<bool(const std::vector<TSBZone*>&)>& command,
                                    bool needsInstrument) {
  // needsInstrument keeps commands that make sense only for instruments from running on presets;
  // the others accept either kind of owner.
  if (needsInstrument ? !Model_.HasInstrument() : !Model_.HasZoneOwner()) return;
  std::vector<TSBZone*> zones;
  for (int i : Model_.SelectedZoneIndexes()) zones.push_back(Model_.ZoneAt(i));
  bool changed = false;
  {
    TSamplerEditBracket edit(Engine());
    // The command gets the selected zones and says whether it changed them. It runs wholly inside
    // the bracket, so it must not keep the pointers for later: the next edit may remove zones.
    changed = command(zones);
  }
  // Outside the bracket again, since UpdateWindow opens its own.
  if (changed) UpdateWindow(false, false, true);
}

// ---- audition --------------------------------------------------------------------------

void TSamplerWindow::AuditionSelection() {
  TSamplerEngine* e = Engine();
  TSamplerBank* b = Model_.CurrentBank();
  // Nothing can be heard without both an engine and a bank, so the keyboard keeps its previous
  // destination.
  if (!e || !b) return;
  // The on-screen keyboard follows what the window shows (when its "Auto" is on).
  if (Pages_->currentIndex() == 1) {
    SetKeyboardAutoDestination(kKeyboardToSampler);
    // Samples are auditioned on the samples tab only; on both other tabs the chosen instrument or
    // preset plays, if there is one.
    e->Audition(1, b->BankNumber, false, Model_.Sel.Sample);
  } else if (Model_.HasZoneOwner()) {
    // Destination 3 is the preset and 2 the instrument, matching the level passed to Audition
    // below.
    SetKeyboardAutoDestination(Model_.IsPresetLevel() ? 3 : 2);
    e->Audition(2, b->BankNumber, Model_.IsPresetLevel(), Model_.Sel.Owner);
  }
}

void TSamplerWindow::PlaySample() {
  TSamplerEngine* e = Engine();
  TSamplerBank* b = Model_.CurrentBank();
  if (!e || !b || !Model_.HasSample()) return;
  SetKeyboardAutoDestination(kKeyboardToSampler);
  // Selects the sample again before the note, because the preview may be set to an instrument from
  // another tab.
  e->Audition(1, b->BankNumber, false, Model_.Sel.Sample);
  // The box allows keys down to -24; such a key plays as note 0.
  e->AuditionNote(static_cast<int16_t>(std::clamp(Key_->value(), 0, 127)), 100);
}

void TSamplerWindow::SendMidiToPreview(int32_t status, int32_t data1, int32_t data2) {
  // The cast gives null for a missing synth or one of another type, and the message is then
  // dropped. A channel message such as 0x93 is sent as 0x90, while 0xF8 passes unchanged.
  auto* rack = Engine() ? dynamic_cast<TSynth*>(Engine()->Synth) : nullptr;
  if (!Model_.HasBank() || !rack) return;
  // Channel bits dropped: the card hears the window on channel 0.
  const int32_t bare = status >= 0x80 && status < 0xF0 ? status & 0xF0 : status;
  // Held from the lookup of the card until it has taken the event, so the audio side cannot run in
  // between.
  TAudioLockGuard lock;
  if (TDSPPLuginX* card = rack->SamplerSlot ? rack->SamplerSlot->Card() : nullptr)
    card->MidiIn(TSynthCardEventData{static_cast<int16_t>(bare), static_cast<int16_t>(data1),
                                     static_cast<int16_t>(data2), 0});
}

void TSamplerWindow::StopSample() {
  if (Engine()) Engine()->ResetPreviewCard();
}

// ---- opening -------------------------------------------------------------------------

namespace {
// The frame no larger than the workspace's view (nor smaller than it can be)
// and moved into it.
void FitIntoWorkspace(QMdiSubWindow& sub) {
  const QSize room = sub.mdiArea()->viewport()->size();
  // An empty view has not been laid out yet, and fitting to it would shrink the window for
  // nothing.
  if (room.isEmpty()) return;
  // The minimum size wins over the room. In a view of 800 by 600, a frame of 1000 by 500 at -50,
  // 20 becomes 800 by 500 at 0, 20.
  sub.resize(sub.size().boundedTo(room.expandedTo(sub.minimumSizeHint())));
  // The inner max keeps the upper bound from falling below 0 when the frame is larger than the
  // view; std::clamp needs its bounds in order.
  sub.move(std::clamp(sub.x(), 0, std::max(0, room.width() - sub.width())),
           std::clamp(sub.y(), 0, std::max(0, room.height() - sub.height())));
}
}  // namespace

// Null for an engine without a window and for one whose window has been deleted.
TSamplerWindow* FindSamplerWindow(const TSamplerEngine* engine) { return SamplerWindows().value(engine); }

TSamplerWindow* ShowSamplerWindow(TSequencer& sequencer, QWidget* owner, QMdiArea* area) {
  // Without a sampler engine of this type there is nothing to edit, and no window is made.
  auto* engine = dynamic_cast<TSamplerEngine*>(sequencer.SamplerEngine);
  if (!engine) return nullptr;
  TSamplerWindow* w = FindSamplerWindow(engine);
  const bool made = !w;
  if (!w) {
    // Inside a workspace no owner is given, as addSubWindow takes the window over.
    w = new TSamplerWindow(engine, area ? nullptr : owner);
    SamplerWindows().insert(engine, w);
    if (area) {
      // Read before addSubWindow, which may give the window another size.
      const QSize designed = w->size();
      QMdiSubWindow* sub = area->addSubWindow(w);
      // Its frame takes the window's own size around it (the layout's hint is
      // far smaller), as far as the workspace reaches.
      sub->ensurePolished();
      const QMargins m = sub->contentsMargins();
      QSize size = designed.grownBy(m);
      // A hidden workspace has no meaningful size to limit by; FitIntoWorkspace catches up once it
      // shows.
      if (area->isVisible()) size = size.boundedTo(area->viewport()->size().expandedTo(sub->minimumSizeHint()));
      sub->resize(size);
    } else {
      w->setWindowFlag(Qt::Window);
      w->Position = TSequencerMDIForm::poScreenCenter;
    }
    // The sequencer goes first, so that InitWindow finds it when it refreshes the window.
    w->SetSequencer(&sequencer);
    w->InitWindow();
  }
  // The workspace it was made in, whatever the option says now.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()); sub && sub->mdiArea()) {
    sub->mdiArea()->show();
    sub->mdiArea()->raise();
    // A minimised frame is restored; one in any other state, such as maximised, is shown as it
    // was.
    sub->isMinimized() ? sub->showNormal() : sub->show();
    // The workspace has its size only now that it shows: a new frame is kept
    // inside it (one wider than the workspace was placed off its left edge).
    if (made) FitIntoWorkspace(*sub);
    sub->mdiArea()->setActiveSubWindow(sub);
  }
  // Needed even inside a workspace: the window may have been hidden on its own, and showing its
  // frame does not bring it back.
  w->show();
  w->raise();
  w->activateWindow();
  return w;
}
