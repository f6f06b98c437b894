/*
 * Lets the user change the program-wide options, the file search paths and the CPU guard's limits
 * on a set of tabs. The constructor builds many controls from tables and files the check boxes and
 * spin boxes in Boxes_ and Values_, where the other methods find them by name. ShowOptions copies
 * an options record into the controls and StoreOptions copies the controls back, so option edits
 * stay in the dialog until AcceptOk. The search paths are edited in the dialog's own TPaths
 * object, which AcceptOk saves and copies to the global one. ExecOptionsDlg runs the dialog and
 * then calls Closing, which remembers the open tab.
 */
#include "app/gui/GlobalOptionsDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AudioImages.h"
#include "app/DeltaApplication.h"
#include "app/GlobalOptionsModel.h"
#include "app/gui/ColorsDialog.h"
#include "app/gui/ImagesDlg.h"
#include "base/GlobalSettings.h"
#include "base/Paths.h"
#include "base/UiServices.h"

namespace {

using O = TOptionsRecord;

// Ties one check box to one flag. A new row in the table is enough: the constructor, ShowOptions
// and StoreOptions all loop over it.
struct TBoxBinding {
  const char* Name;
  const char* Caption;
  // A pointer to a member, so the same row works on whichever record is passed, the live options
  // or the defaults.
  bool O::*Flag;
  int Page;
  // True where the caption says the opposite of the flag: the box "No tooltips(hints)" is checked
  // when ShowHints is false.
  bool Inverted = false;
};

// The boxes the dialog stores (the association boxes come from their own table).
const TBoxBinding kBoxes[] = {
    {"cbxRememberEditParams", "Remember sequencer editing parameters", &O::RememberEditParams, 0},
    {"cbxNoErrMsg", "Try Suppress error messages in some cases", &O::XNoErrMsg, 0},
    {"cbxNoFPUException", "Suppress FPU floating point exceptions", &O::XNoFPUException, 0},
    {"cbxSuspendOnLoad", "Suspend Audio during disk intensive operations .", &O::SuspendOnLoad, 0},
    {"cbxSCDOnTop", "Keep Vevave Vivezed windows on top", &O::KeepSCDOnTop, 0},
    {"cbxClearSynthOnNewSong", "Clear synth on new/open song", &O::ClearSynthOnNewSong, 0},
    {"cbxClearWTOnNewSong", "Clear sampler on new/open song", &O::ClearWTOnNewSong, 0},
    {"cbxDebugLog", "Create Debug Log", &O::DebugLog, 0},
    {"cbxAlternateFonts", "Alternate Fonts in legacy plugin parameters list", &O::AlternateParamFonts, 0},
    {"cbxMDIMainWindows", "Use MDI For Main Panels", &O::MDIMainWindows, 0},
    {"cbxAutoSave", "Autosave", &O::Autosave, 1},
    {"cbxAutosaveConfirm", "Confirm autosave", &O::AutoSavePrompt, 1},
    {"cbxAutoSavePowerSafe", "Create second backup file (Power failure safe autosave )", &O::AutoSavePowerSafe, 1},
    {"cbxAllowDoubleBuffering", "Allow double Buffering", &O::AllowDoubleBuffering, 3},
    {"cbxShowHints", "No tooltips(hints)", &O::ShowHints, 3, true},
    {"cbxFadeNotes", "Fade Notes", &O::FadeNotes, 3},
    {"cbxDrawNotesBorder", "Draw Border", &O::DrawNotesBorder, 3},
    {"cbxAllowFade", "Allow Fading in tracks", &O::AllowFade, 3},
    {"cbxCPURunTest", "Run Tests", &O::CpuRunTimedTest, 5},
    {"cbxCPUGuardEnabled", "CPU Guard Enabled", &O::CPUGuardEnabled, 5},
};

// Describes a spin box but not where its value is kept. A new row also needs its own line in
// ShowOptions and in StoreOptions.
struct TValueBinding {
  const char* Name;
  const char* Caption;
  // The range also limits what is shown: a stored 0 under a minimum of 1 appears as 1, and OK then
  // stores 1.
  int Min, Max, Page;
};

const TValueBinding kValues[] = {
    {"aeNumUndos", "Max Undo Operations", 1, 200, 0},
    {"aeMinLoopQn", "Min playback loop beats", 1, 32, 0},
    {"aeSCDGridSize", "Vevave Vivezed Gridsize", 1, 100, 0},
    {"aeAutoSaveTime", "Autosave every (minutes)", 1, 100, 1},
    {"aeMaxCPUOverloadedTime", "Armed Time before reaction .", 1, 10000, 5},
    {"aeCPUOverloadPercent", "Percentage of CPU usage considered unsafe .", 1, 100, 5},
    {"aeCPUOverloadsBeforeArming", "Consecutive overloads before arming the CPU Guard", 1, 100, 5},
};

// The position in this list is the stored direction, 0 for North up to 3 for West, so reordering
// would change the meaning of saved settings.
const char* const kFadeItems[] = {"North", "South", "East", "West"};

}  // namespace

TAForm_Options::TAForm_Options() : TSeqDialog("051", "ZARVO Global Options", 1036) {
  setObjectName("AForm_Options");
  auto* root = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  root->addWidget(PageControl1, 1);
  QVBoxLayout* pages[kOptionsPageCount];
  // The Page numbers in the tables and the literal indexes below are positions in this list, so a
  // tab inserted in the middle shifts them all.
  const char* names[kOptionsPageCount] = {"General", "Autosave", "File Paths", "Graphics", "Shell", "CPU"};
  for (int i = 0; i < kOptionsPageCount; ++i) {
    auto* page = new QWidget(PageControl1);
    pages[i] = new QVBoxLayout(page);
    pages[i]->setAlignment(Qt::AlignTop);
    PageControl1->addTab(page, names[i]);
  }
  auto addBox = [&](const char* name, const char* caption, int page) {
    auto* b = new QCheckBox(caption);
    b->setObjectName(name);
    pages[page]->addWidget(b);
    // Other methods use the result of Box() without a null test, so each name they ask for must be
    // registered here or with the association boxes.
    Boxes_[name] = b;
    return b;
  };
  auto addValue = [&](const TValueBinding& v) {
    auto* row = new QHBoxLayout();
    auto* s = new QSpinBox();
    s->setObjectName(v.Name);
    s->setRange(v.Min, v.Max);
    row->addWidget(new QLabel(v.Caption));
    row->addWidget(s);
    row->addStretch(1);
    pages[v.Page]->addLayout(row);
    Values_[v.Name] = s;
  };
  // On the first page the numbers stand above the boxes; on the other pages they follow them,
  // hence the two passes.
  for (const TValueBinding& v : kValues)
    if (v.Page == 0) addValue(v);
  addBox("cbxRememberLayout", "Remember Layout(Currently Unused)", 0);
  for (const TBoxBinding& b : kBoxes) addBox(b.Name, b.Caption, b.Page);
  // Hidden but kept: ShowOptions and StoreOptions still carry its flag, so pressing OK does not
  // lose it.
  Box("cbxNoFPUException")->setVisible(false);
  for (const TValueBinding& v : kValues)
    if (v.Page != 0) addValue(v);

  // File paths.
  auto* kinds = new QGroupBox("Paths to ...");
  auto* kindGrid = new QGridLayout(kinds);
  cbxPaths = new QButtonGroup(this);
  for (int k = 0; k < kPathKindCount; ++k) {
    auto* r = new QRadioButton(QString::fromStdString(TPaths::KindName(k)));
    // The button's id is the path kind itself, which PathKind reads back.
    cbxPaths->addButton(r, k);
    // Four to a row: kind 5 lands in row 1, column 1.
    kindGrid->addWidget(r, k / 4, k % 4);
  }
  cbxPaths->button(0)->setChecked(true);
  // This signal comes from clicks, not from setChecked, so the constructor has to fill the list
  // itself later on.
  connect(cbxPaths, &QButtonGroup::idClicked, this, [this](int) { ShowPaths(); });
  pages[2]->addWidget(kinds);
  lbPaths = new QListWidget();
  lbPaths->setObjectName("lbPaths");
  lbPaths->setToolTip("This is a list of all file paths that will be searched when looking for files of the selected type .");
  pages[2]->addWidget(lbPaths, 1);
  auto* pathButtons = new QHBoxLayout();
  auto* add = new QPushButton("Add File Path/Directory...");
  add->setObjectName("ButtonAddFilePath");
  connect(add, &QPushButton::clicked, this, [this] { ButtonAddFilePathClick(); });
  auto* del = new QPushButton("Delete Selected...");
  del->setObjectName("ButtonDeleteSelected");
  connect(del, &QPushButton::clicked, this, [this] { ButtonDeleteSelectedClick(); });
  pathButtons->addWidget(add);
  pathButtons->addWidget(del);
  pages[2]->addLayout(pathButtons);

  // Graphics: the fade lists, and the colours and pictures buttons (shown here; they were hidden).
  auto fadeList = [&](const char* name) {
    auto* c = new QComboBox();
    c->setObjectName(name);
    for (const char* item : kFadeItems) c->addItem(item);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel("Fade Direction"));
    row->addWidget(c);
    row->addStretch(1);
    pages[3]->addLayout(row);
    return c;
  };
  cbFadeNotesDirection = fadeList("cbFadeNotesDirection");
  cbFadeDirection = fadeList("cbFadeDirection");
  auto* graphicsButtons = new QHBoxLayout();
  ButtonColors = new QPushButton("Colors");
  ButtonColors->setObjectName("ButtonColors");
  connect(ButtonColors, &QPushButton::clicked, this, [this] { ButtonColorsClick(); });
  ButtonPictures = new QPushButton("Pictures");
  ButtonPictures->setObjectName("ButtonPictures");
  connect(ButtonPictures, &QPushButton::clicked, this, [this] { ButtonPicturesClick(); });
  graphicsButtons->addWidget(ButtonColors);
  graphicsButtons->addWidget(ButtonPictures);
  graphicsButtons->addStretch(1);
  pages[3]->addLayout(graphicsButtons);

  // Shell: the association flags are stored only.
  auto* assoc = new QGroupBox("Associate Files");
  auto* assocLayout = new QVBoxLayout(assoc);
  for (const TFileAssociation& a : FileAssociations()) {
    auto* b = new QCheckBox(a.Caption);
    b->setObjectName(a.Name);
    connect(b, &QCheckBox::clicked, this, [this] { UpdateRatioLabel(); });
    assocLayout->addWidget(b);
    Boxes_[a.Name] = b;
  }
  auto* update = new QPushButton("UPDATE NOW...");
  update->setObjectName("QuickButton1");
  connect(update, &QPushButton::clicked, this, [this] { QuickButton1Click(); });
  assocLayout->addWidget(update);
  pages[4]->addWidget(assoc);

  // CPU.
  tbCPUOverloadRatio = new QSlider(Qt::Horizontal);
  tbCPUOverloadRatio->setObjectName("tbCPUOverloadRatio");
  tbCPUOverloadRatio->setRange(1, 10000);
  // The label must exist before the slider's signal is connected, because the handler writes to
  // it.
  lblOverloadRatio = new QLabel();
  lblOverloadRatio->setObjectName("lblOverloadRatio");
  connect(tbCPUOverloadRatio, &QSlider::valueChanged, this, [this](int) { UpdateRatioLabel(); });
  // Inserted at the top, as the CPU boxes and numbers are already on this page.
  pages[5]->insertWidget(0, new QLabel("Overload Ratio "));
  pages[5]->insertWidget(1, tbCPUOverloadRatio);
  pages[5]->insertWidget(2, lblOverloadRatio);

  QHBoxLayout* row = AddButtonRow(root);
  btnOK->setText("&Ok");
  btnOK->setToolTip("Save changes and exit");
  btnCancel->setToolTip("Cancel changes");
  auto* defaults = new QPushButton("Defaults");
  defaults->setObjectName("ButtonDefault");
  connect(defaults, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
  row->addWidget(defaults);

  Paths_ = std::make_unique<TPaths>();
  // The lists must be loaded before ShowPaths reads them. The backup keeps their state from before
  // any edit.
  Paths_->LoadAll();
  Backup_ = std::make_unique<TPaths>();
  Backup_->Assign(*Paths_);
  ShowPaths();
  if (GlobalApp) ShowOptions(GlobalApp->Options);
  // Called directly because the slider signals only a change: a stored ratio of 1 equals its
  // starting value and would leave the label empty.
  UpdateRatioLabel();
  const int stored = GlobalApp ? GlobalApp->ReadInteger("APPOPTIONS_PANEL", "PAGEINDEX", 0) : 0;
  PageControl1->setCurrentIndex(OptionsStartPage(stored));
  resize(640, 520);
}

// Defined where TPaths is a complete type, which destroying the owned path objects requires.
TAForm_Options::~TAForm_Options() = default;

// Null for an unknown name; the search does not add an entry, as operator[] would.
QCheckBox* TAForm_Options::Box(const std::string& name) const {
  auto it = Boxes_.find(name);
  return it == Boxes_.end() ? nullptr : it->second;
}

QSpinBox* TAForm_Options::Value(const std::string& name) const {
  auto it = Values_.find(name);
  return it == Values_.end() ? nullptr : it->second;
}

// checkedId() is -1 when no button is checked; that becomes kind 0.
int TAForm_Options::PathKind() const { return std::max(0, cbxPaths->checkedId()); }

// Fills the controls from any record, which lets the Defaults button share it. Two values are not
// in the record: the remember-layout flag comes from GlobalApp and the minimum loop length from
// the global settings.
void TAForm_Options::ShowOptions(const TOptionsRecord& o) {
  // Comparing with Inverted flips the flag when needed: ShowHints true with Inverted true gives
  // unchecked. StoreOptions uses the same comparison, which undoes it.
  for (const TBoxBinding& b : kBoxes) Box(b.Name)->setChecked((o.*b.Flag) != b.Inverted);
  for (const TFileAssociation& a : FileAssociations()) Box(a.Name)->setChecked(o.*a.Flag);
  Box("cbxRememberLayout")->setChecked(GlobalApp ? GlobalApp->RememberLayout : true);
  Value("aeNumUndos")->setValue(o.NumUndos);
  Value("aeMinLoopQn")->setValue(ReadGlobalInt("SEQX", "MINLOOPQN", 4));
  Value("aeSCDGridSize")->setValue(o.GridSize);
  Value("aeAutoSaveTime")->setValue(o.AutoSaveTime);
  Value("aeMaxCPUOverloadedTime")->setValue(o.MaxCPUOverloadedTime);
  Value("aeCPUOverloadPercent")->setValue(o.CPUOverloadPercent);
  Value("aeCPUOverloadsBeforeArming")->setValue(o.CPUOverloadsBeforeArming);
  tbCPUOverloadRatio->setValue(o.CPUOverloadRatio);
  // Keeps a stored number outside the list from leaving the box with no selection: 7 shows as
  // West.
  cbFadeNotesDirection->setCurrentIndex(std::clamp(o.FadeNotesDirection, 0, 3));
  cbFadeDirection->setCurrentIndex(std::clamp(o.FadeDirection, 0, 3));
}

// The reverse of ShowOptions; without a GlobalApp there is nowhere to store, and nothing is
// written.
void TAForm_Options::StoreOptions() {
  if (!GlobalApp) return;
  TOptionsRecord& o = GlobalApp->Options;
  for (const TBoxBinding& b : kBoxes) o.*b.Flag = Box(b.Name)->isChecked() != b.Inverted;
  GlobalApp->RememberLayout = Box("cbxRememberLayout")->isChecked();
  // The narrowing is lossless because the spin boxes stop at 200 and 100.
  o.NumUndos = static_cast<int16_t>(Value("aeNumUndos")->value());
  o.AutoSaveTime = static_cast<uint16_t>(Value("aeAutoSaveTime")->value());
  o.FadeNotesDirection = cbFadeNotesDirection->currentIndex();
  o.FadeDirection = cbFadeDirection->currentIndex();
  // The CPU limits and the grid size go through GlobalApp's setters instead of being written into
  // the record here.
  GlobalApp->SetCPUOverloadRatio(tbCPUOverloadRatio->value());
  GlobalApp->SetMaxCPUOverloadedTime(Value("aeMaxCPUOverloadedTime")->value());
  GlobalApp->SetCPUOverloadPercent(Value("aeCPUOverloadPercent")->value());
  GlobalApp->SetCPUOverloadsBeforeArming(Value("aeCPUOverloadsBeforeArming")->value());
  GlobalApp->SetGridSize(Value("aeSCDGridSize")->value());
  WriteGlobalInt("SEQX", "MINLOOPQN", Value("aeMinLoopQn")->value());
  for (const TFileAssociation& a : FileAssociations()) o.*a.Flag = Box(a.Name)->isChecked();
}

void TAForm_Options::ShowPaths() {
  // Cleared first, so a kind without a list shows an empty box and not the previous kind's paths.
  lbPaths->clear();
  if (const auto* list = Paths_->GetList(PathKind()))
    for (const std::string& p : *list) lbPaths->addItem(QString::fromStdString(p));
}

void TAForm_Options::UpdateRatioLabel() {
  lblOverloadRatio->setText(QString::fromStdString(OverloadRatioLabel(tbCPUOverloadRatio->value())));
}

void TAForm_Options::ButtonAddFilePathClick() {
  Paths_->AddPath(PathKind());
  ShowPaths();
}

void TAForm_Options::ButtonDeleteSelectedClick() {
  Paths_->DeletePath(PathKind(), lbPaths->currentRow());
  // The list box is only a picture of Paths_, so it is rebuilt after each edit.
  ShowPaths();
}

// Fills the controls only: the options change when OK stores them.
void TAForm_Options::ButtonDefaultClick() {
  if (!GlobalApp) return;
  ShowOptions(DefaultOptionsOf(*GlobalApp));
  // ShowOptions has just shown the current values of these two, since the record does not hold
  // them, so their defaults must be set after it.
  Box("cbxRememberLayout")->setChecked(true);
  Value("aeMinLoopQn")->setValue(4);
}

void TAForm_Options::ButtonColorsClick() { ShowColorsDialog(); }

void TAForm_Options::ButtonPicturesClick() {
  // The pictures are loaded again only if the picture dialog reported true and there is an image
  // store to load.
  if (ExecImagesDlg() && GlobalApp && GlobalApp->BackgroundImages) GlobalApp->BackgroundImages->Load();
}

void TAForm_Options::QuickButton1Click() { Ui().ShowInfoMessage("Function disabled for Zarvo_Portable."); }

// A failed save of the paths is reported but does not stop the rest: the edited lists still apply
// to this run, the options are stored and the result is true.
bool TAForm_Options::AcceptOk() {
  try {
    Paths_->SaveAll();
  } catch (const std::exception& e) {
    Ui().ShowErrorMessage(std::string("The search paths were not saved: ") + e.what());
  }
  // The program searches with the edited lists from now on, not after a restart.
  if (TPaths* global = GlobalPaths()) global->Assign(*Paths_);
  StoreOptions();
  // Must follow StoreOptions, so that the display is updated from the new values.
  if (GlobalApp) GlobalApp->ApplyDisplayOptions();
  return true;
}

// The open tab is remembered after Cancel as well as after OK; only the path lists depend on the
// result.
void TAForm_Options::Closing(bool ok) {
  if (!ok) Paths_->Assign(*Backup_);
  if (GlobalApp) GlobalApp->WriteInteger("APPOPTIONS_PANEL", "PAGEINDEX", PageControl1->currentIndex());
}

bool ExecOptionsDlg() {
  TAForm_Options dlg;
  const bool ok = dlg.Exec() == kModalOk;
  // Called while the dialog still exists, because it reads the tab control and the path lists.
  dlg.Closing(ok);
  return ok;
}
