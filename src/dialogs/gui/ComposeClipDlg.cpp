/*
 * Builds the tool window that edits the parts a clip is composed from, and ties one such window to
 * a track master. An edit travels from a control, by the control's tag, to StoreValue, which
 * writes it into the selected parts; Refresh then redraws the list, the controls and the title
 * from Parts, which holds the data. UpdateLock is above zero while the window fills its own
 * controls, and the change handlers return at once then, so showing a value does not store it
 * again. Composing runs from a menu command through ComposeClip to ComposeClipCommand.
 * InstallComposeClipWindow has to run first: its hooks create the window at first use, hand it a
 * clip and keep it alive through a shared slot.
 */
#include "dialogs/gui/ComposeClipDlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "arrangement/TrackMaster.h"
#include "base/MenuModel.h"
#include "base/UiServices.h"
#include "dialogs/gui/DialogControls.h"
#include "dialogs/gui/DialogConventions.h"
#include "sequencer/ClipComposition.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/MenuModelQt.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/xsMusic.h"

namespace {

constexpr int kHelpContext = 4136;

// Part controls carry their field's tag; lane controls also the lane they edit.
constexpr const char* kTag = "tag";
// Controls without this property belong to the part itself; aeRootKeyChange then passes lane -1.
constexpr const char* kLane = "lane";

// An object without the property gives 0, a tag StoreValue has no case for, so nothing is stored.
int TagOf(const QObject* o) { return o ? o->property(kTag).toInt() : 0; }

// Combos show a stored value beyond their items as their last item (codes
// above the table compose as the last entry too).
void ShowIndex(QComboBox* box, int index) {
  // An empty box needs its own path: the clamp below would get an upper bound of -1, under its
  // lower bound of 0, which std::clamp does not allow.
  if (box->count() == 0) {
    box->setCurrentIndex(-1);
    return;
  }
  // With 6 items, a stored 9 shows item 5 and a stored -1 shows item 0. Only the display is
  // clamped; the part keeps its own value until this combo itself is changed.
  box->setCurrentIndex(std::clamp(index, 0, box->count() - 1));
}

// Brings the three kinds of control to one int, so that a single handler can serve them: the
// number, the item index, or 1 and 0 for a check box. A combo with nothing chosen gives -1.
int ValueOf(const QObject* o) {
  if (auto* e = qobject_cast<const TAudioEdit*>(o)) return e->IntValue();
  if (auto* c = qobject_cast<const QComboBox*>(o)) return c->currentIndex();
  if (auto* b = qobject_cast<const QCheckBox*>(o)) return b->isChecked() ? 1 : 0;
  return 0;
}

// Saturates instead of wrapping: 300 becomes 255 and a combo's -1 becomes 0, where a bare cast
// would give 44 and 255.
uint8_t U8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
int16_t I16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

TQuickButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new TQuickButton(parent);
  b->setObjectName(name);
  b->SetCaption(caption);
  b->setMinimumSize(34, 24);
  return b;
}

// Takes two grid columns, the label's and the one after it, so a second pair in the same row
// starts at column 2. The label gets the field's parent, so the field must already have one.
void AddRow(QGridLayout* grid, int row, int column, const QString& label, QWidget* field) {
  grid->addWidget(new QLabel(label, field->parentWidget()), row, column);
  grid->addWidget(field, row, column + 1);
}

}  // namespace

// ---- creation --------------------------------------------------------------------------------

TAForm_ComposeClip::TAForm_ComposeClip(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("AForm_ComposeClip");
  setWindowTitle(QString::fromStdString(DialogCaption("020", "Compose Clip")));
  // Held for the whole construction: combos report a change when their first item arrives, and
  // Parts does not exist until near the end. aeKeyAddChange uses Parts without a null test and
  // relies on this lock.
  ++UpdateLock;
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(6, 6, 6, 6);
  v->setSpacing(4);

  // Top panel: the command buttons and the list of parts.
  auto* top = new QHBoxLayout();
  // The button draws its caption as it stands: the accelerator is a shortcut here.
  QuickButton03 = MakeButton(this, "QuickButton03", "Compose");
  auto* composeKey = new QShortcut(QKeySequence("Alt+C"), this);
  connect(composeKey, &QShortcut::activated, this, [this] { QuickButton03Click(); });
  QuickButton02 = MakeButton(this, "QuickButton02", "Presets");
  QuickButton01 = MakeButton(this, "QuickButton01", "Menu");
  QuickButton5 = MakeButton(this, "QuickButton5", "+");
  QuickButton6 = MakeButton(this, "QuickButton6", "-");
  QuickButton7 = MakeButton(this, "QuickButton7", "<");
  QuickButton8 = MakeButton(this, "QuickButton8", ">");
  QuickButton9 = MakeButton(this, "QuickButton9", "++");
  QuickButton03->setMinimumWidth(80);
  QuickButton02->setMinimumWidth(70);
  QuickButton01->setMinimumWidth(60);
  QuickButton5->setToolTip("Add a part");
  QuickButton6->setToolTip("Delete the current part");
  QuickButton7->setToolTip("Move the current part up");
  QuickButton8->setToolTip("Move the current part down");
  QuickButton9->setToolTip("Duplicate the current part");
  for (TQuickButton* b : {QuickButton03, QuickButton02, QuickButton01}) top->addWidget(b);
  top->addStretch(1);
  for (TQuickButton* b : {QuickButton5, QuickButton6, QuickButton7, QuickButton8, QuickButton9}) top->addWidget(b);
  auto* head = new QHBoxLayout();
  auto* partsColumn = new QVBoxLayout();
  partsColumn->addLayout(top);
  auto* partsLabel = new QLabel("COMPOSE PARTS", this);
  partsLabel->setObjectName("lblParts");
  partsColumn->addWidget(partsLabel);
  lbParts = new TQuickListBox(this);
  lbParts->setObjectName("lbParts");
  // Several parts can be selected at once, and an edit goes to all of them; the current row alone
  // decides whose values the controls show.
  lbParts->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lbParts->setMinimumHeight(72);
  partsColumn->addWidget(lbParts, 1);
  head->addLayout(partsColumn, 1);
  head->addWidget(BuildGlobals());
  v->addLayout(head);

  pcPages = new QTabWidget(this);
  pcPages->setObjectName("pcPages");
  auto* basic = new QWidget(pcPages);
  basic->setObjectName("tsBasic");
  BuildBasicPage(basic);
  pcPages->addTab(basic, "Basic");
  auto* strum = new QWidget(pcPages);
  strum->setObjectName("tsStrum");
  BuildStrumPage(strum);
  pcPages->addTab(strum, "Strum");
  // The loop index is the lane index, while names and tab texts count from 1: lane 0 is tsCC1
  // under the tab CC1.
  for (int lane = 0; lane < kComposeLaneCount; ++lane) {
    auto* page = new QWidget(pcPages);
    page->setObjectName(QString("tsCC%1").arg(lane + 1));
    BuildLanePage(page, lane);
    pcPages->addTab(page, QString("CC%1").arg(lane + 1));
  }
  v->addWidget(pcPages, 1);
  BuildMenus();

  connect(QuickButton03, &TQuickButton::clicked, this, [this] { QuickButton03Click(); });
  connect(QuickButton02, &TQuickButton::clicked, this, [this] { QuickButton02Click(); });
  connect(QuickButton01, &TQuickButton::clicked, this, [this] { QuickButton01Click(); });
  connect(QuickButton5, &TQuickButton::clicked, this, [this] { QuickButton5Click(); });
  connect(QuickButton6, &TQuickButton::clicked, this, [this] { QuickButton6Click(); });
  connect(QuickButton7, &TQuickButton::clicked, this, [this] { QuickButton7Click(); });
  connect(QuickButton8, &TQuickButton::clicked, this, [this] { QuickButton8Click(); });
  connect(QuickButton9, &TQuickButton::clicked, this, [this] { QuickButton9Click(); });
  // Selection and current row can change separately, so both are watched. One click may call the
  // handler twice; that only redraws the window again.
  connect(lbParts, &QListWidget::itemSelectionChanged, this, [this] { lbPartsClick(); });
  connect(lbParts, &QListWidget::currentRowChanged, this, [this] { lbPartsClick(); });
  connect(lbParts, &QListWidget::itemDoubleClicked, this, [this] { lbPartsClick(); });

  // The parts and their last state (the folder is made when missing).
  Parts = std::make_unique<TComposeParts>();
  // Set before LoadState, so that a change reported during loading already reaches Refresh.
  // Refresh does not test UpdateLock, only raises it, so it works inside the locked constructor
  // too.
  Parts->OnChange = [this] { Refresh(); };
  Parts->LoadState();
  resize(660, 560);
  --UpdateLock;
  // Draws the loaded state once everything is in place, whether or not loading reported a change.
  Refresh();
}

// The state is saved while Parts still exists. The reset must happen here because the child
// widgets outlive this body, and because Refresh treats a null Parts as a sign to do nothing: a
// late OnChange from the parts being destroyed finds the pointer already null.
TAForm_ComposeClip::~TAForm_ComposeClip() {
  Clip = nullptr;
  if (Parts) Parts->SaveState();
  Parts.reset();
}

// Makes a number field whose tag tells StoreValue which part field it edits. The range is set
// before OnChange is hooked up, so a value adjusted to the new range is not taken for a user's
// edit.
TAudioEdit* TAForm_ComposeClip::PartEdit(QWidget* parent, const char* name, int tag, int min, int max,
                                         TAudioEditKind kind) {
  TAudioEdit* e = MakeValueEdit(parent, name, kind);
  e->SetMinValue(min);
  e->SetMaxValue(max);
  e->setProperty(kTag, tag);
  e->OnChange = [this](QObject* sender) { aeRootKeyChange(sender); };
  return e;
}

TQuickComboBox* TAForm_ComposeClip::PartCombo(QWidget* parent, const char* name, int tag) {
  auto* c = new TQuickComboBox(parent);
  c->setObjectName(name);
  c->setProperty(kTag, tag);
  // Connected before the caller adds any items, so filling the combo calls the handler. The
  // constructor's UpdateLock makes that call return early; a caller that fills a combo later needs
  // a lock or a signal blocker of its own.
  connect(c, &QComboBox::currentIndexChanged, this, [this, c] { aeRootKeyChange(c); });
  return c;
}

// The handler reads the state back from the box through ValueOf, so the bool that the signal
// carries is not needed.
TQuickCheckBox* TAForm_ComposeClip::PartCheck(QWidget* parent, const char* name, const QString& caption, int tag) {
  TQuickCheckBox* b = MakeCheckBox(parent, name, caption);
  b->setProperty(kTag, tag);
  BindToggled(b, [this, b](bool) { aeRootKeyChange(b); });
  return b;
}

// Each tag given here must match the case in StoreValue that writes the same field, and ShowPart
// must show that field in the same control. A new control therefore needs changes in all three
// places, or its edits are lost or vanish at the next Refresh.
void TAForm_ComposeClip::BuildBasicPage(QWidget* page) {
  auto* h = new QHBoxLayout(page);
  auto* left = new QVBoxLayout();
  auto* pitch = new QGroupBox("Step Pitch", page);
  pitch->setObjectName("gbStepPitch");
  auto* gp = new QGridLayout(pitch);
  aeRootKey = PartEdit(pitch, "aeRootKey", 109, -24, 127, aekNote);
  aeKeyRange = PartEdit(pitch, "aeKeyRange", 110, 0, 127);
  cmChords = PartCombo(pitch, "cmChords", 112);
  // The item index is what gets stored as ChordIndex, so the items must stay in table order with
  // none left out.
  for (const TXChord& c : ChordTable) cmChords->addItem(QString::fromStdString(c.Name));
  aeChordChance = PartEdit(pitch, "aeChordChance", 113, 0, 100);
  cbxDiatonic = PartCheck(pitch, "cbxDiatonic", "Diatonic", 114);
  aeDiatonicChance = PartEdit(pitch, "aeDiatonicChance", 115, 0, 100);
  AddRow(gp, 0, 0, "Root Key", aeRootKey);
  AddRow(gp, 1, 0, "Key Range", aeKeyRange);
  AddRow(gp, 2, 0, "Chord", cmChords);
  AddRow(gp, 3, 0, "Chord%", aeChordChance);
  gp->addWidget(cbxDiatonic, 4, 0);
  AddRow(gp, 5, 0, "Diatonic%", aeDiatonicChance);
  left->addWidget(pitch);

  auto* human = new QGroupBox("Humanize", page);
  human->setObjectName("gbHumanize");
  auto* gh = new QGridLayout(human);
  cmHumanizeMode = PartCombo(human, "cmHumanizeMode", 126);
  cmHumanizeMode->addItems({"Dual", "Before", "After"});
  aeHumanizeChance = PartEdit(human, "aeHumanizeChance", 127, 0, 100);
  aeHumanizeRange = PartEdit(human, "aeHumanizeRange", 128, 0, 100);
  AddRow(gh, 0, 0, "Mode", cmHumanizeMode);
  AddRow(gh, 1, 0, "Chance%", aeHumanizeChance);
  AddRow(gh, 2, 0, "Range%", aeHumanizeRange);
  left->addWidget(human);
  left->addStretch(1);
  h->addLayout(left);

  auto* steps = new QGroupBox("Steps", page);
  steps->setObjectName("gbSteps");
  auto* gs = new QGridLayout(steps);
  aeNumSteps = PartEdit(steps, "aeNumSteps", 100, 0, 4096);
  cmStepLEn = PartCombo(steps, "cmStepLEn", 101);
  // As with the chords, the position in the list is the stored value, so the order of the names
  // matters.
  for (const char* name : kComposeStepLengthNames) cmStepLEn->addItem(name);
  aeRootLen = PartEdit(steps, "aeRootLen", 102, 0, 100);
  aeLenRange = PartEdit(steps, "aeLenRange", 103, 0, 100);
  cbxAllowOverlap = PartCheck(steps, "cbxAllowOverlap", "Allow Overlap", 104);
  aeOffChance = PartEdit(steps, "aeOffChance", 105, 0, 100);
  aeTieChance = PartEdit(steps, "aeTieChance", 106, 0, 100);
  aeRootVel = PartEdit(steps, "aeRootVel", 107, 0, 127);
  aeVelRange = PartEdit(steps, "aeVelRange", 108, 0, 127);
  AddRow(gs, 0, 0, "Steps", aeNumSteps);
  AddRow(gs, 1, 0, "Step Length", cmStepLEn);
  AddRow(gs, 2, 0, "Length%", aeRootLen);
  AddRow(gs, 3, 0, "Length Range%", aeLenRange);
  gs->addWidget(cbxAllowOverlap, 4, 0, 1, 2);
  AddRow(gs, 5, 0, "Off%", aeOffChance);
  AddRow(gs, 6, 0, "Tie%", aeTieChance);
  AddRow(gs, 7, 0, "Velocity", aeRootVel);
  AddRow(gs, 8, 0, "Velocity Range", aeVelRange);
  gs->setRowStretch(9, 1);
  h->addWidget(steps);

  auto* follow = new QGroupBox("Follow", page);
  follow->setObjectName("gbFollow");
  auto* gf = new QGridLayout(follow);
  aeFollowFromStep = PartEdit(follow, "aeFollowFromStep", 116, 0, 1024);
  aeFollowForSteps = PartEdit(follow, "aeFollowForSteps", 117, 0, 1024);
  aeFollowSkip = PartEdit(follow, "aeFollowSkip", 124, 0, 1024);
  cbxFollowAllSteps = PartCheck(follow, "cbxFollowAllSteps", "Follow All", 123);
  aeFollowChance = PartEdit(follow, "aeFollowChance", 118, 0, 100);
  aeFollowPitchChance = PartEdit(follow, "aeFollowPitchChance", 119, 0, 100);
  aeFollowVelChance = PartEdit(follow, "aeFollowVelChance", 120, 0, 100);
  aeFollowOffTieChance = PartEdit(follow, "aeFollowOffTieChance", 121, 0, 100);
  aeFollowlenChance = PartEdit(follow, "aeFollowlenChance", 122, 0, 100);
  aeFollowCCChance = PartEdit(follow, "aeFollowCCChance", 125, 0, 100);
  aeFollowHumanizeChance = PartEdit(follow, "aeFollowHumanizeChance", 129, 0, 100);
  aeFollowStrumChance = PartEdit(follow, "aeFollowStrumChance", 130, 0, 100);
  AddRow(gf, 0, 0, "From Step", aeFollowFromStep);
  AddRow(gf, 1, 0, "For Steps", aeFollowForSteps);
  AddRow(gf, 2, 0, "Skip", aeFollowSkip);
  gf->addWidget(cbxFollowAllSteps, 3, 0, 1, 2);
  AddRow(gf, 4, 0, "Follow%", aeFollowChance);
  AddRow(gf, 5, 0, "Pitch%", aeFollowPitchChance);
  AddRow(gf, 6, 0, "Velocity%", aeFollowVelChance);
  AddRow(gf, 7, 0, "Off/Tie%", aeFollowOffTieChance);
  AddRow(gf, 8, 0, "Length%", aeFollowlenChance);
  AddRow(gf, 9, 0, "CC%", aeFollowCCChance);
  AddRow(gf, 10, 0, "Humanize%", aeFollowHumanizeChance);
  AddRow(gf, 11, 0, "Strum%", aeFollowStrumChance);
  h->addWidget(follow);
}

void TAForm_ComposeClip::BuildStrumPage(QWidget* page) {
  auto* g = new QGridLayout(page);
  aeStrumChance = PartEdit(page, "aeStrumChance", 131, 0, 100);
  cmStrumChord = PartCombo(page, "cmStrumChord", 132);
  cmStrumChord->addItems({"No Strum", "Random"});
  // Two fixed entries come first and the table's entry 0 is left out, so ChordTable[i] sits at
  // index i + 1: entry 1 at index 2, entry 5 at index 6. StrumChord stores the combo index, not
  // the table index, so it is one higher than a ChordIndex for the same chord.
  for (size_t i = 1; i < ChordTable.size(); ++i) cmStrumChord->addItem(QString::fromStdString(ChordTable[i].Name));
  aeStrumSpace = PartEdit(page, "aeStrumSpace", 133, 0, 100);
  aeStrumSpaceRange = PartEdit(page, "aeStrumSpaceRange", 134, 0, 100);
  aeStrumItems = PartEdit(page, "aeStrumItems", 135, 0, 100);
  aeStrumItemsRange = PartEdit(page, "aeStrumItemsRange", 136, 0, 100);
  aeStrumDiatonicChance = PartEdit(page, "aeStrumDiatonicChance", 137, 0, 100);
  aeStrumDownChance = PartEdit(page, "aeStrumDownChance", 138, 0, 100);
  AddRow(g, 0, 0, "Strum Chord", cmStrumChord);
  AddRow(g, 1, 0, "Strum%", aeStrumChance);
  AddRow(g, 2, 0, "Notes", aeStrumItems);
  AddRow(g, 3, 0, "Notes Range", aeStrumItemsRange);
  AddRow(g, 4, 0, "Spacing (ticks)", aeStrumSpace);
  AddRow(g, 5, 0, "Spacing Range", aeStrumSpaceRange);
  AddRow(g, 6, 0, "Diatonic%", aeStrumDiatonicChance);
  AddRow(g, 7, 0, "Down%", aeStrumDownChance);
  g->setRowStretch(8, 1);
  g->setColumnStretch(2, 1);
}

void TAForm_ComposeClip::BuildLanePage(QWidget* page, int lane) {
  // A reference into the Lanes array: the controls made below are recorded there, where ShowPart
  // finds them again by the same lane index.
  TLaneControls& c = Lanes[static_cast<size_t>(lane)];
  c.Page = page;
  // Object names get the lane's number from 1, which keeps them distinct across the pages: lane 0
  // has cmCCKind_1, lane 1 has cmCCKind_2.
  const std::string n = "_" + std::to_string(lane + 1);
  auto name = [&n](const char* base) { return std::string(base) + n; };
  auto edit = [&](QWidget* parent, const char* base, int tag, int min, int max) {
    TAudioEdit* e = PartEdit(parent, name(base).c_str(), tag, min, max);
    // All lanes share the tags 200 to 216. This property is what tells them apart, and StoreValue
    // drops a lane tag that comes without a valid lane.
    e->setProperty(kLane, lane);
    return e;
  };
  auto combo = [&](QWidget* parent, const char* base, int tag, const QStringList& items) {
    TQuickComboBox* b = PartCombo(parent, name(base).c_str(), tag);
    b->setProperty(kLane, lane);
    // Adding the first item selects it and would report a change; the blocker keeps that quiet
    // until the lambda returns.
    QSignalBlocker quiet(b);
    b->addItems(items);
    return b;
  };
  auto check = [&](QWidget* parent, const char* base, const char* caption, int tag) {
    TQuickCheckBox* b = PartCheck(parent, name(base).c_str(), caption, tag);
    b->setProperty(kLane, lane);
    return b;
  };
  auto* g = new QGridLayout(page);
  // For this and the combos below, the item's position is the number stored in the lane, so items
  // may be appended but not reordered without changing what saved parts mean.
  c.CCKind = combo(page, "cmCCKind", 200, {"None", "PitchBend", "ChanAft", "Controller", "NRPN", "RPN"});
  c.CCNumber = edit(page, "aeCCNumber", 201, 0, 16383);
  c.CCMode = combo(page, "cmCCMode", 202, {"Any", "Fixed", "Curves", "+Curves", "-Curves", "Double Curves"});
  c.StepMode = combo(page, "cmStepMode", 203, {"Each Step", "Whole Note"});
  c.Center = edit(page, "aeCenter", 204, -100, 100);
  c.MinLevel = edit(page, "aeMin", 205, -100, 100);
  c.MaxLevel = edit(page, "aeMax", 206, -100, 100);
  c.ResetToCenter = check(page, "cbxResetToCenter", "Reset To Center When Unused", 207);
  c.CCChance = edit(page, "aeCCChance", 208, 0, 100);
  c.AllowOffs = check(page, "cbxAllowOffs", "Allow Offs", 213);
  c.LenAmount = edit(page, "aeLenAmt", 214, 0, 100);
  c.LenRange = edit(page, "aeLaneLenRange", 215, 0, 100);
  AddRow(g, 0, 0, "CC Kind", c.CCKind);
  AddRow(g, 1, 0, "CC Number", c.CCNumber);
  AddRow(g, 2, 0, "CC Mode", c.CCMode);
  AddRow(g, 3, 0, "Step Mode", c.StepMode);
  AddRow(g, 4, 0, "CC%", c.CCChance);
  AddRow(g, 5, 0, "Len Amt", c.LenAmount);
  AddRow(g, 6, 0, "Len Range", c.LenRange);
  AddRow(g, 0, 2, "Center", c.Center);
  AddRow(g, 1, 2, "Min", c.MinLevel);
  AddRow(g, 2, 2, "Max", c.MaxLevel);
  g->addWidget(c.ResetToCenter, 3, 2, 1, 2);
  g->addWidget(c.AllowOffs, 4, 2, 1, 2);

  auto* mod = new QGroupBox("Mod (LFO*)", page);
  mod->setObjectName(QString::fromStdString(name("gbMod")));
  mod->setProperty(kTag, 400);
  auto* gm = new QGridLayout(mod);
  c.ModPhase = edit(mod, "aeModPhase", 209, 0, 100);
  c.ModChance = edit(mod, "aeModChance", 210, 0, 100);
  c.ModSpeed = edit(mod, "aeModSpeed", 211, 1, 200);
  c.ModKind = combo(mod, "cmModKind", 212, {"DEFAULT"});
  c.ModSpeedRange = edit(mod, "aeSpdRange", 216, 0, 200);
  AddRow(gm, 0, 0, "Mod%", c.ModChance);
  AddRow(gm, 1, 0, "Mod Spd", c.ModSpeed);
  AddRow(gm, 0, 2, "Spd Range", c.ModSpeedRange);
  AddRow(gm, 1, 2, "Mod Phase", c.ModPhase);
  AddRow(gm, 2, 0, "Mod Kind", c.ModKind);
  g->addWidget(mod, 7, 0, 1, 4);
  g->setRowStretch(8, 1);
}

// Builds the box for the values that belong to the whole set of parts. These fields carry no tags:
// one handler, aeKeyAddChange, reads all five again whichever of them changed.
QWidget* TAForm_ComposeClip::BuildGlobals() {
  auto* box = new QGroupBox("Globals", this);
  box->setObjectName("gbGlobals");
  auto* g = new QGridLayout(box);
  auto edit = [&](const char* name, int min, int max) {
    TAudioEdit* e = MakeValueEdit(box, name, aekInteger);
    e->SetMinValue(min);
    e->SetMaxValue(max);
    // Hooked up after the range is set, as in PartEdit.
    e->OnChange = [this](QObject*) { aeKeyAddChange(); };
    return e;
  };
  aeKeyAdd = edit("aeKeyAdd", -120, 120);
  aeGRepeat = edit("aeGRepeat", 1, 128);
  aeGCCPrecision = edit("aeGCCPrecision", 1, 24);
  aeGGrooveChance = edit("aeGGrooveChance", 0, 100);
  cmGKeySig = new TQuickComboBox(box);
  cmGKeySig->setObjectName("cmGKeySig");
  cmGKeySig->addItem("Default");
  // Default takes index 0, so signature k lands at index k + 8: -7 is at 1, 0 at 8 and 7 at 15.
  // Parts->KeySignature holds this index, not k.
  for (int k = -7; k <= 7; ++k) {
    std::string text;
    KeySignatureText(k, text);
    cmGKeySig->addItem(QString::fromStdString(text));
  }
  // Connected only after the items are in, so filling the list does not call the handler.
  connect(cmGKeySig, &QComboBox::currentIndexChanged, this, [this] { aeKeyAddChange(); });
  AddRow(g, 0, 0, "Key Sig", cmGKeySig);
  g->addWidget(cmGKeySig, 0, 1, 1, 3);
  AddRow(g, 1, 0, "Key+", aeKeyAdd);
  AddRow(g, 1, 2, "Repeat", aeGRepeat);
  AddRow(g, 2, 0, "CC Precision", aeGCCPrecision);
  AddRow(g, 2, 2, "Groove%", aeGGrooveChance);
  return box;
}

// Makes the three menus once and keeps them as children of the window. The preset and groove menus
// stay empty here; the button clicks fill them just before they open.
void TAForm_ComposeClip::BuildMenus() {
  pmMenu = new QMenu(this);
  pmMenu->setObjectName("pmMenu");
  // Takes the handler as a member function pointer and calls it through a lambda, which drops the
  // checked flag that triggered carries.
  auto add = [this](QMenu* m, const char* name, const QString& caption, void (TAForm_ComposeClip::*f)()) {
    QAction* a = m->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, f] { (this->*f)(); });
    return a;
  };
  add(pmMenu, "SavePreset1", "Save Preset", &TAForm_ComposeClip::SavePreset1Click);
  add(pmMenu, "LoadPreset1", "Load Preset", &TAForm_ComposeClip::LoadPreset1Click);
  miSaveGroovePreset = add(pmMenu, "SaveGroovePreset1", "Save Groove Preset...", &TAForm_ComposeClip::SaveGroovePreset1Click);
  pmMenu->addSeparator();
  add(pmMenu, "ResetGlobals1", "Reset Globals", &TAForm_ComposeClip::ResetGlobals1Click);
  add(pmMenu, "ResetSteps2", "Reset Each Part", &TAForm_ComposeClip::ResetSteps2Click);
  add(pmMenu, "ResetSteps1", "Set Defaults", &TAForm_ComposeClip::ResetSteps1Click);
  pmMenu->addSeparator();
  add(pmMenu, "Close1", "Close", &TAForm_ComposeClip::Close1Click);
  add(pmMenu, "Help1", "Help", &TAForm_ComposeClip::Help1Click);

  pmPresets = new QMenu(this);
  pmPresets->setObjectName("pmPresets");

  pmCompose = new QMenu(this);
  pmCompose->setObjectName("pmCompose");
  miCompose = add(pmCompose, "miCompose", "Compose with new groove", &TAForm_ComposeClip::miComposeClick);
  miComposeWithLast =
      add(pmCompose, "miComposeWithLast", "Compose with previous groove", &TAForm_ComposeClip::miComposeWithLastClick);
  pmGroovePresets = pmCompose->addMenu("Compose with groove preset");
  pmGroovePresets->setObjectName("pmGroovePresets");
  // The submenu's own entry is kept as an action, so that it can be greyed out when there are no
  // grooves to offer.
  miComposeWithPreset = pmGroovePresets->menuAction();
  miComposeWithPreset->setObjectName("miComposeWithPreset");
}

// ---- showing -----------------------------------------------------------------------------------

void TAForm_ComposeClip::showEvent(QShowEvent* e) {
  // Only the first showing places the window; after that it comes back where the user left it.
  if (!Centred_) CentreOnScreen();
  QWidget::showEvent(e);
}

void TAForm_ComposeClip::CentreOnScreen() {
  Centred_ = true;
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  // Prefers the screen the owner is on, so the window does not open on another monitor; without an
  // owner the primary screen is used.
  QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The frame is known only once shown; leave room for a usual one.
  const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(8, 32);
  // Limits the client size so that the frame fits too. On an area 500 high with the assumed 32 for
  // the frame, a height of 560 becomes 468.
  const QSize fit(std::min(width(), area.width() - frame.width()), std::min(height(), area.height() - frame.height()));
  // The floor of 100 by 100 keeps the size usable when the area is tiny or the subtraction goes
  // negative.
  if (fit != size()) resize(fit.expandedTo(QSize(100, 100)));
  const QSize outer = size() + frame;
  // Centres the outer size within the area, whose origin need not be 0,0. For 660 by 560 on a 1920
  // by 1080 area with an 8 by 32 frame, the outer size is 668 by 592 and the offsets are 626 and
  // 244.
  move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

// The current row and the part index are the same number, so this is right only while the list
// matches Parts. The null test on Parts covers calls made before it is created.
TComposePart* TAForm_ComposeClip::CurrentPart() const {
  if (!Parts || !lbParts) return nullptr;
  return Parts->Part(lbParts->currentRow());
}

// Brings the list in line with Parts while keeping the user's selection and current row. Both are
// read first, because clearing the list loses them. Refresh calls this under UpdateLock; without
// it the selection signals would start another Refresh.
void TAForm_ComposeClip::RefillList() {
  const int count = Parts->Count();
  int index = lbParts->currentRow();
  std::vector<bool> marks(static_cast<size_t>(lbParts->count()));
  for (int i = 0; i < lbParts->count(); ++i) marks[static_cast<size_t>(i)] = lbParts->item(i)->isSelected();
  auto line = [this](int i) {
    const TComposePart* p = Parts->Part(i);
    return QString::fromStdString("PART" + std::to_string(i + 1) + ": " + NoteNumberToName(p->RootKey) + ", " +
                                  std::to_string(p->StepCount) + " step");
  };
  // With the count unchanged, only the texts are replaced, so rows keep their selection and the
  // list does not jump.
  if (lbParts->count() == count) {
    for (int i = 0; i < count; ++i) lbParts->item(i)->setText(line(i));
  } else {
    lbParts->clear();
    for (int i = 0; i < count; ++i) lbParts->addItem(line(i));
    // Marks are put back by row number, not by part: if row 1 of four was selected and is deleted,
    // the part that moves up into row 1 is selected next.
    for (int i = 0; i < count && i < static_cast<int>(marks.size()); ++i)
      lbParts->item(i)->setSelected(marks[static_cast<size_t>(i)]);
  }
  if (count == 0) return;
  // No current row, or one past the new end, falls back to the first. After the last of three
  // parts is deleted, index 2 is no longer below the count of 2 and becomes 0.
  if (index < 0 || index >= count) index = 0;
  // NoUpdate moves the current row without touching the marks just restored. The next line then
  // selects that row as well, so the part shown in the controls is also among those an edit
  // reaches.
  lbParts->setCurrentRow(index, QItemSelectionModel::NoUpdate);
  lbParts->item(index)->setSelected(true);
}

// Copies the part into the controls and must run under UpdateLock. Otherwise the setters would
// call the change handler, which would write values into the selected parts and start a Refresh in
// the middle of the copying.
void TAForm_ComposeClip::ShowPart(const TComposePart& p) {
  aeRootKey->SetValue(p.RootKey);
  aeKeyRange->SetValue(p.KeyRange);
  ShowIndex(cmChords, p.ChordIndex);
  aeChordChance->SetValue(p.ChordChance);
  cbxDiatonic->setChecked(p.Diatonic);
  aeDiatonicChance->SetValue(p.DiatonicChance);
  aeNumSteps->SetValue(p.StepCount);
  ShowIndex(cmStepLEn, p.StepLength);
  aeRootLen->SetValue(p.LenPercent);
  aeLenRange->SetValue(p.LenRange);
  cbxAllowOverlap->setChecked(p.AllowOverlap);
  aeOffChance->SetValue(p.OffChance);
  aeTieChance->SetValue(p.TieChance);
  aeRootVel->SetValue(p.RootVel);
  aeVelRange->SetValue(p.VelRange);
  aeFollowFromStep->SetValue(p.FollowFromStep);
  aeFollowForSteps->SetValue(p.FollowForSteps);
  aeFollowChance->SetValue(p.FollowChance);
  aeFollowPitchChance->SetValue(p.FollowPitchChance);
  aeFollowVelChance->SetValue(p.FollowVelChance);
  aeFollowOffTieChance->SetValue(p.FollowOffTieChance);
  aeFollowlenChance->SetValue(p.FollowLenChance);
  cbxFollowAllSteps->setChecked(p.FollowAll);
  aeFollowSkip->SetValue(p.FollowSkip);
  aeFollowCCChance->SetValue(p.FollowCCChance);
  aeFollowHumanizeChance->SetValue(p.FollowHumanizeChance);
  aeFollowStrumChance->SetValue(p.FollowStrumChance);
  ShowIndex(cmHumanizeMode, p.HumanizeMode);
  aeHumanizeChance->SetValue(p.HumanizeChance);
  aeHumanizeRange->SetValue(p.HumanizeRange);
  aeStrumChance->SetValue(p.StrumChance);
  ShowIndex(cmStrumChord, p.StrumChord);
  aeStrumSpace->SetValue(p.StrumSpace);
  aeStrumSpaceRange->SetValue(p.StrumSpaceRange);
  aeStrumItems->SetValue(p.StrumItems);
  aeStrumItemsRange->SetValue(p.StrumItemsRange);
  aeStrumDiatonicChance->SetValue(p.StrumDiatonicChance);
  aeStrumDownChance->SetValue(p.StrumDownChance);
  for (int lane = 0; lane < kComposeLaneCount; ++lane) {
    const TComposeLane& l = p.Lanes[static_cast<size_t>(lane)];
    TLaneControls& c = Lanes[static_cast<size_t>(lane)];
    ShowIndex(c.CCKind, l.CCKind);
    c.CCNumber->SetValue(l.CCNumber);
    ShowIndex(c.CCMode, l.CCMode);
    ShowIndex(c.StepMode, l.StepMode);
    c.Center->SetValue(l.Center);
    c.MinLevel->SetValue(l.MinLevel);
    c.MaxLevel->SetValue(l.MaxLevel);
    c.ResetToCenter->setChecked(l.ResetToCenter);
    c.CCChance->SetValue(l.CCChance);
    c.ModPhase->SetValue(l.ModPhase);
    c.ModChance->SetValue(l.ModChance);
    c.ModSpeed->SetValue(l.ModSpeed);
    ShowIndex(c.ModKind, l.ModKind);
    c.AllowOffs->setChecked(l.AllowOffs);
    c.LenAmount->SetValue(l.LenAmount);
    c.LenRange->SetValue(l.LenRange);
    c.ModSpeedRange->SetValue(l.ModSpeedRange);
  }
}

// Also runs under UpdateLock: aeKeyAddChange reads all five controls, so a call after the first of
// them was set would overwrite the other four values in Parts with what their controls still
// showed.
void TAForm_ComposeClip::ShowGlobals() {
  aeKeyAdd->SetValue(Parts->KeyAdd);
  aeGRepeat->SetValue(Parts->Repeats);
  ShowIndex(cmGKeySig, Parts->KeySignature);
  aeGCCPrecision->SetValue(Parts->CCPrecision);
  aeGGrooveChance->SetValue(Parts->GrooveChance);
}

bool TAForm_ComposeClip::ClipStillThere() const {
  // Without a sequencer or a track list there is nowhere to look, and the clip counts as gone.
  if (!Clip || !Sequencer || !Sequencer->Tracks) return false;
  // Compared by address only: a freed clip is never read.
  for (int i = 0; i < Sequencer->Tracks->Count(); ++i)
    if (TSequencerTrack* t = Sequencer->Tracks->GetTrack(i))
      for (int c = 0; c < t->Clips().Count(); ++c)
        if (t->Clips().GetClip(c) == Clip) return true;
  return false;
}

std::string TAForm_ComposeClip::ClipCaption() const {
  if (!Clip) return "Compose Clip - No Clip Selected For Composing";
  std::string name = Clip->Pattern ? Clip->Pattern->Name : std::string();
  // Trims spaces at both ends: for two spaces, Bass and one space, a is 2 and b is 5, so four
  // characters are kept. A name of only spaces gives npos and ends up as Untitled Clip.
  const size_t a = name.find_first_not_of(' '), b = name.find_last_not_of(' ');
  name = a == std::string::npos ? std::string() : name.substr(a, b - a + 1);
  if (name.empty()) name = "Untitled Clip";
  // Used as it stands when the clip has no track, along with the Unknown Track text.
  int32_t number = 1;
  std::string track = "Unknown Track";
  if (Clip->Track) {
    track = Clip->Track->GetName();
    auto* t = dynamic_cast<TSequencerTrack*>(Clip->Track);
    // Tracks are numbered from 1 for the user. A track that is not a TSequencerTrack, or a window
    // without a sequencer, shows 0.
    number = t && Sequencer && Sequencer->Tracks ? Sequencer->Tracks->IndexOf(t) + 1 : 0;
  }
  return "Compose Clip - " + name + " [ TRACK#" + std::to_string(number) + ":" + track + " ]";
}

// The one way the window is redrawn; it is called after edits, commands and changes reported by
// Parts. The list is refilled first, because CurrentPart depends on its current row.
void TAForm_ComposeClip::Refresh() {
  if (!Parts) return;
  // A counter rather than a flag, so that a Refresh inside another, or inside the constructor,
  // does not release the outer lock when it ends.
  ++UpdateLock;
  try {
    RefillList();
    if (const TComposePart* p = CurrentPart()) ShowPart(*p);
    ShowGlobals();
    setWindowTitle(QString::fromStdString(ClipCaption()));
  } catch (...) {
    // If the count stayed up after an exception, the handlers would ignore every later edit and
    // ComposeClip would refuse to run.
    --UpdateLock;
    throw;
  }
  --UpdateLock;
}

// ---- editing -----------------------------------------------------------------------------------

void TAForm_ComposeClip::StoreValue(TComposePart& p, int tag, int v, int lane) {
  // Lane tags are handled first and leave the function here, so the second switch sees part tags
  // only. The lane is checked before it is used as an index; -1 means the control had none.
  if (tag >= 200 && tag <= 216) {
    if (lane < 0 || lane >= kComposeLaneCount) return;
    TComposeLane& l = p.Lanes[static_cast<size_t>(lane)];
    switch (tag) {
      case 200: l.CCKind = U8(v); break;
      // Negative numbers become 0 before the narrowing; the control's upper limit of 16383 fits in
      // 16 bits.
      case 201: l.CCNumber = I16(std::max(v, 0)); break;
      case 202: l.CCMode = U8(v); break;
      case 203: l.StepMode = U8(v); break;
      case 204: l.Center = I16(v); break;
      case 205: l.MinLevel = I16(v); break;
      case 206: l.MaxLevel = I16(v); break;
      case 207: l.ResetToCenter = v != 0; break;
      case 208: l.CCChance = U8(v); break;
      case 209: l.ModPhase = U8(v); break;
      case 210: l.ModChance = U8(v); break;
      case 211: l.ModSpeed = I16(v); break;
      case 212: l.ModKind = U8(v); break;
      case 213: l.AllowOffs = v != 0; break;
      case 214: l.LenAmount = U8(v); break;
      case 215: l.LenRange = U8(v); break;
      case 216: l.ModSpeedRange = U8(v); break;
      default: break;
    }
    return;
  }
  // Tags 100 to 115 go through the part's setters, which take the plain int. From 116 on the
  // fields are written directly, so the value is clamped here to the field's type. That guards the
  // storage size only; the narrower limits, such as 100 for a percentage, come from the control.
  switch (tag) {
    case 100: p.SetStepCount(v); break;
    case 101: p.SetStepLength(v); break;
    case 102: p.SetLenPercent(v); break;
    case 103: p.SetLenRange(v); break;
    case 104: p.SetAllowOverlap(v != 0); break;
    case 105: p.SetOffChance(v); break;
    case 106: p.SetTieChance(v); break;
    case 107: p.SetRootVel(v); break;
    case 108: p.SetVelRange(v); break;
    case 109: p.SetRootKey(v); break;
    case 110: p.SetKeyRange(v); break;
    case 112: p.SetChordIndex(v); break;
    case 113: p.SetChordChance(v); break;
    case 114: p.SetDiatonic(v != 0); break;
    case 115: p.SetDiatonicChance(v); break;
    case 116: p.FollowFromStep = I16(v); break;
    case 117: p.FollowForSteps = I16(v); break;
    case 118: p.FollowChance = U8(v); break;
    case 119: p.FollowPitchChance = U8(v); break;
    case 120: p.FollowVelChance = U8(v); break;
    case 121: p.FollowOffTieChance = U8(v); break;
    case 122: p.FollowLenChance = U8(v); break;
    case 123: p.FollowAll = v != 0; break;
    case 124: p.FollowSkip = I16(v); break;
    case 125: p.FollowCCChance = U8(v); break;
    case 126: p.HumanizeMode = U8(v); break;
    case 127: p.HumanizeChance = U8(v); break;
    case 128: p.HumanizeRange = U8(v); break;
    case 129: p.FollowHumanizeChance = U8(v); break;
    case 130: p.FollowStrumChance = U8(v); break;
    case 131: p.StrumChance = U8(v); break;
    case 132: p.StrumChord = U8(v); break;
    case 133: p.StrumSpace = I16(v); break;
    case 134: p.StrumSpaceRange = I16(v); break;
    case 135: p.StrumItems = U8(v); break;
    case 136: p.StrumItemsRange = U8(v); break;
    case 137: p.StrumDiatonicChance = U8(v); break;
    case 138: p.StrumDownChance = U8(v); break;
    // Unknown tags, among them the 0 of an untagged control, change nothing.
    default: break;
  }
}

void TAForm_ComposeClip::aeRootKeyChange(QObject* sender) {
  // The lock is what separates a user's edit from the window filling its controls.
  if (UpdateLock > 0 || !CurrentPart() || !sender) return;
  const int tag = TagOf(sender);
  // Read once before the loop: should a Refresh run while parts are being changed, it would put
  // the current part's value back into the control, and later parts would get that instead.
  const int value = ValueOf(sender);
  // A lane control edits the lane of its own page (the page the user sees).
  const QVariant lane = sender->property(kLane);
  const int laneIndex = lane.isValid() ? lane.toInt() : -1;
  // Writes the one changed field into each selected part and leaves their other fields alone. With
  // parts 1 and 3 selected, a velocity of 90 goes to both while their root keys stay different.
  // The second bound keeps the index valid if list and Parts differ in length.
  for (int i = 0; i < lbParts->count() && i < Parts->Count(); ++i)
    if (lbParts->item(i)->isSelected()) StoreValue(*Parts->Part(i), tag, value, laneIndex);
  // Needed even though the control already shows the value: the list texts contain root key and
  // step count, and a setter may have stored something other than what was typed.
  Refresh();
}

void TAForm_ComposeClip::aeKeyAddChange() {
  if (UpdateLock > 0) return;
  // Clamped before the cast, as a signed byte ends at 127 and would wrap beyond it.
  Parts->KeyAdd = static_cast<int8_t>(std::clamp(aeKeyAdd->IntValue(), -120, 120));
  Parts->Repeats = I16(aeGRepeat->IntValue());
  // Stores the combo index described in BuildGlobals; the -1 of an empty choice becomes 0, which
  // is Default.
  Parts->KeySignature = U8(cmGKeySig->currentIndex());
  Parts->CCPrecision = U8(aeGCCPrecision->IntValue());
  Parts->GrooveChance = U8(aeGGrooveChance->IntValue());
  Refresh();
}

void TAForm_ComposeClip::lbPartsClick() {
  // Refresh itself changes rows and selection; without this test those signals would lead straight
  // back into it.
  if (UpdateLock > 0) return;
  Refresh();
}

// ---- buttons -----------------------------------------------------------------------------------

void TAForm_ComposeClip::QuickButton03Click() {
  // Checked at each opening, since composing with the previous groove makes sense only once
  // LastGroove has content.
  miComposeWithLast->setEnabled(Parts->LastGroove.Count() > 0);
  // The submenu is rebuilt from the folders on each click, so groove files added or removed since
  // the last time show up correctly. Choosing one calls ComposeClip with its path.
  TMenuModel grooves;
  AddComposeFileItems(grooves, ComposeFileFolders(), ".cgv",
                      [this](const std::string& path) { ComposeClip(path); });
  RefillQMenu(*pmGroovePresets, grooves);
  miComposeWithPreset->setEnabled(!grooves.Empty());
  pmCompose->popup(QuickButton03->mapToGlobal(QPoint(0, 0)));
}

void TAForm_ComposeClip::QuickButton02Click() {
  TMenuModel presets;
  // Built anew at each click, like the groove list, so the menu follows the presets that exist
  // now.
  Parts->BuildPresetMenu(presets);
  RefillQMenu(*pmPresets, presets);
  pmPresets->popup(QuickButton02->mapToGlobal(QPoint(0, 0)));
}

void TAForm_ComposeClip::QuickButton01Click() { pmMenu->popup(QuickButton01->mapToGlobal(QPoint(0, 0))); }

void TAForm_ComposeClip::QuickButton5Click() {
  if (!PartsCommandAllowed()) return;
  Parts->AddPart();
  Refresh();
}

void TAForm_ComposeClip::QuickButton6Click() {
  // The last part cannot be deleted: the controls need a part to show, and ComposeClip gives up
  // without a current one.
  if (!PartsCommandAllowed() || Parts->Count() <= 1) return;
  Parts->Delete(lbParts->currentRow());
  Refresh();
}

void TAForm_ComposeClip::QuickButton7Click() { MoveCurrentPart(&TComposePart::MoveUp); }

void TAForm_ComposeClip::QuickButton8Click() { MoveCurrentPart(&TComposePart::MoveDown); }

// The moved part stays the current one, alone selected.
void TAForm_ComposeClip::MoveCurrentPart(void (TComposePart::*move)()) {
  if (!PartsCommandAllowed()) return;
  // Held as a pointer because the row number changes with the move, while IndexOf can find the
  // same part again afterwards.
  TComposePart* p = CurrentPart();
  {
    // Unblocked, clearSelection would call Refresh, and RefillList would select the old row again
    // before the move. The part that takes over that row would then stay selected beside the moved
    // one and share its edits.
    const QSignalBlocker quiet(lbParts);
    lbParts->clearSelection();
    (p->*move)();
    // Moving row 2 up makes IndexOf return 1, so row 1 becomes current. The selection is left
    // empty here; the Refresh below selects that row alone.
    lbParts->setCurrentRow(Parts->IndexOf(p), QItemSelectionModel::NoUpdate);
  }
  Refresh();
}

void TAForm_ComposeClip::QuickButton9Click() {
  if (!PartsCommandAllowed()) return;
  TComposePart* p = CurrentPart();
  {
    // Blocked for the same reason as in MoveCurrentPart. With no marks left, the Refresh after
    // duplicating selects the current row only.
    const QSignalBlocker quiet(lbParts);
    lbParts->clearSelection();
  }
  p->Duplicate();
  Refresh();
}

// ---- composing ---------------------------------------------------------------------------------

void TAForm_ComposeClip::miComposeClick() { ComposeClip(""); }
// The word last stands in the place of a file path and asks for the previous groove;
// miComposeClick passes an empty text for a new one.
void TAForm_ComposeClip::miComposeWithLastClick() { ComposeClip("last"); }

// The common end of the compose commands. grooveSource is empty, the word last, or the path of a
// groove file from the submenu; the ShowComposer hook passes its preset text through the same
// argument. False means that nothing was started, or is what ComposeClipCommand returned.
bool TAForm_ComposeClip::ComposeClip(const std::string& grooveSource) {
  if (UpdateLock > 0 || !CurrentPart() || !Sequencer) return false;
  // A clip freed without word (outside this arrangement's tree) counts as none.
  if (Clip && !ClipStillThere()) Clip = nullptr;
  // Clip may be null at this point; the command is called all the same and has to deal with having
  // no clip.
  return ComposeClipCommand(*Sequencer, *Parts, Clip, grooveSource);
}

// ---- menu --------------------------------------------------------------------------------------

void TAForm_ComposeClip::SavePreset1Click() { Parts->SavePresetDialog(); }

void TAForm_ComposeClip::LoadPreset1Click() {
  // Redraws only when the dialog reports a loaded preset; after a cancel the window stays as it
  // is.
  if (Parts->OpenPresetDialog()) Refresh();
}

void TAForm_ComposeClip::SaveGroovePreset1Click() { Parts->LastGroove.SaveDialog(); }

void TAForm_ComposeClip::ResetGlobals1Click() {
  // Reset changes the values in Parts, WriteGlobals follows so that it works on the new ones, and
  // Refresh brings them into the controls.
  Parts->ResetGlobals();
  Parts->WriteGlobals();
  Refresh();
}

void TAForm_ComposeClip::ResetSteps2Click() {
  if (!PartsCommandAllowed()) return;
  if (!Ui().ConfirmYesNo("Reset Each Part?")) return;
  // Keeps the number of parts and resets their contents, unlike Set Defaults, which goes back to a
  // single part.
  Parts->ResetAllParts();
  Refresh();
}

void TAForm_ComposeClip::ResetSteps1Click() {
  if (!PartsCommandAllowed()) return;
  if (!Ui().ConfirmYesNo("Set Defaults?")) return;
  // A part is added right after clearing, so the set does not stay empty and CurrentPart has
  // something to return after the Refresh.
  Parts->Clear();
  Parts->AddPart();
  Parts->ResetGlobals();
  Parts->WriteGlobals();
  Refresh();
}

// Only hides the window, since it is not set to delete itself on closing. The slot keeps it with
// its parts, and the next ShowComposer shows the same one.
void TAForm_ComposeClip::Close1Click() { close(); }

void TAForm_ComposeClip::Help1Click() { ShowSequencerDialogHelp(kHelpContext); }

// ---- the arrangement's composer ------------------------------------------------------------------

namespace {

// Holds a track master's window; goes (and frees the window) with the track master's hooks.
struct TComposerSlot {
  const TTrackMaster* Master = nullptr;
  // Clears itself when the window is deleted elsewhere, for instance together with the main window
  // that is its parent. ShowComposer then makes a new one, and the destructor does not delete
  // twice.
  QPointer<TAForm_ComposeClip> Window;
  ~TComposerSlot();
};

// Lets ComposeClipWindowOf find a slot by its track master. The map does not own the slots, which
// take themselves out when they are destroyed. Being a local static, it is created at the first
// call.
std::map<const TTrackMaster*, TComposerSlot*>& Slots() {
  static std::map<const TTrackMaster*, TComposerSlot*> registry;
  return registry;
}

TComposerSlot::~TComposerSlot() {
  // The entry is removed only if it is still this slot's. When a window is installed again for the
  // same master, the new slot is entered first and the old one dies as its hooks are replaced;
  // erasing by key alone would remove the new entry.
  if (auto it = Slots().find(Master); it != Slots().end() && it->second == this) Slots().erase(it);
  // Does nothing when no window was made or it is already gone. Otherwise the window's destructor
  // saves the state of its parts.
  delete Window.data();
}

// The program's main window, which the composer stays with.
QWidget* MainWindow() {
  // The first visible QMainWindow is taken. With none, null is returned and the composer opens
  // without an owner, centred on the primary screen.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  return nullptr;
}

}  // namespace

// Call this once the master exists and before its composer hooks are used. No window is created
// yet, which keeps the cost of unused composers small.
void InstallComposeClipWindow(TTrackMaster& master, TSequencer* sequencer) {
  // The three hooks each hold a copy of this pointer, so the slot lives as long as any one of them
  // and is freed with the last.
  auto slot = std::make_shared<TComposerSlot>();
  slot->Master = &master;
  Slots()[&master] = slot.get();
  master.ComposerShowing = [slot] { return slot->Window && slot->Window->isVisible(); };
  master.ShowComposer = [slot, sequencer](TTrackClip& clip, const std::string& preset, bool again) {
    // True at the first call and again after the window was deleted from outside; otherwise the
    // existing window is reused for the new clip.
    if (!slot->Window) {
      slot->Window = new TAForm_ComposeClip(MainWindow());
      slot->Window->Sequencer = sequencer;
    }
    TAForm_ComposeClip& w = *slot->Window;
    // The clip is set before Refresh so that the title names it, and the window is shown only
    // after that.
    w.Clip = &clip;
    w.Refresh();
    w.show();
    w.raise();
    // Composes at once with the given groove source, without waiting for a click. It comes last,
    // when the clip and the sequencer are set, and the result is not passed on.
    if (again) w.ComposeClip(preset);
  };
  master.ForgetComposer = [slot](TTrackClip*) {
    // With no window there is no clip pointer to drop, so nothing is created just to forget.
    if (slot->Window) slot->Window->ForgetClip();
  };
}

// Null has two meanings here: nothing was installed for this master, or its window has not been
// opened yet or is already deleted. A window that is merely hidden is still returned.
TAForm_ComposeClip* ComposeClipWindowOf(const TTrackMaster& master) {
  auto it = Slots().find(&master);
  return it == Slots().end() ? nullptr : it->second->Window.data();
}
