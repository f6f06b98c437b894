/*
 * Runs a modal editor for the styles of a skin theme, one kind of control at a time. The widgets
 * show one state, background or foreground, of the selected style. User edits merely set bits in
 * Touched_, and Refresh later writes the marked fields into the state that was loaded, then reads
 * the lists and tabs and loads the new choice. Styles are changed in place in Theme, so the caller
 * has to set Theme before Start and then call Exec. The result tells whether Ok ended the dialog;
 * Cancel does not undo what earlier refreshes stored.
 */
#include "ui/gui/SkinEditorDlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFontDialog>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>

#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/PictureFontBlocks.h"
#include "base/RegularFile.h"
#include "base/SafeFileWrite.h"
#include "base/UiServices.h"
#include "ui/PictureDecoder.h"
#include "ui/WindowCaption.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/ColorCombo.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QtText.h"
#include "ui/gui/QuickButtonX.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/UtilComboBoxes.h"

namespace fs = std::filesystem;

namespace {

// The value sits in its own item role, so it depends neither on the item's text nor on its row.
constexpr int kValueRole = Qt::UserRole + 1;
constexpr int kExtraRole = Qt::UserRole + 2;  // an item made for a value the list does not offer
constexpr const char* kPictureFilter = "Pictures (*.gif *.bmp *.jpg *.jpeg *.png);;All files (*)";

// The row is the kind number: KindList passes it to ListOfEditorKind, and ShowGroups and
// KindDescription test it as a literal. Reordering the names means changing those places too.
const char* const kKindNames[] = {"Vertical Sliders", "Horizontal Sliders", "Knobs", "Leds", "Vertical Meters",
                                  "Horizontal Meters", "Switches", "Labels", "Surfaces"};
// Has to equal the number of names above, as KindList uses it as its upper bound.
constexpr int kKindCount = 9;

// Items whose data is the stored value.
void AddValueItems(QComboBox* box, const std::vector<std::pair<const char*, int>>& items) {
  for (const auto& [text, value] : items) {
    box->addItem(QString::fromLatin1(text));
    // The item just added is the last one, hence count() - 1.
    box->setItemData(box->count() - 1, value, kValueRole);
  }
}

// Shows `value`: its item, or an extra item with its own text when the list
// does not offer it (picking that item again stores the value unchanged).
void ShowComboValue(QComboBox* box, int value, const QString& extraText) {
  // Goes from the end because removing an item shifts the rows after it. Dropping the old extra
  // items first keeps at most one in the list, the one for the current value.
  for (int i = box->count() - 1; i >= 0; --i)
    if (box->itemData(i, kExtraRole).toBool()) box->removeItem(i);
  int index = box->findData(value, kValueRole);
  // Example: a border shade of 7 is not among 0, 5, 10 and so on, so LoadState's text "7 %"
  // becomes a new last item holding 7.
  if (index < 0) {
    box->addItem(extraText);
    index = box->count() - 1;
    box->setItemData(index, value, kValueRole);
    box->setItemData(index, true, kExtraRole);
  }
  // May emit currentIndexChanged, which ends in Touch; LoadState therefore calls this with
  // Loading_ raised.
  box->setCurrentIndex(index);
}

// With no current item the data is an invalid QVariant and the result is 0.
int ComboValue(const QComboBox* box) { return box->currentData(kValueRole).toInt(); }

// The sign is put in front by hand and the digits come from the absolute value, so -15 gives one
// minus sign followed by "15 %".
QString PercentText(int percent) {
  // A real minus sign, as the shade texts are read as numbers.
  return (percent < 0 ? QString(QChar(0x2212)) : QString()) + QString::number(std::abs(percent)) + " %";
}

// An empty folder stays empty: adding a slash would turn a relative file name into one at the
// root.
std::string FolderWithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string PictureFolder() {
  return FolderWithSlash(ReadGlobalString("PATHS", "PICTUREFILES", DataFolders().ImagesFolder));
}

// Stored without a trailing slash; PictureFolder puts it back when it reads the setting.
// "/a/b.png" stores "/a".
void RememberPictureFolder(const std::string& fileName) {
  WriteGlobalString("PATHS", "PICTUREFILES", fs::path(fileName).parent_path().string());
}

// As in the factories below, `owner` becomes the Qt parent and deletes the widget, so the returned
// pointer must not be deleted by the caller.
TAudioEdit* IntegerEdit(QWidget* owner, const char* name, int lo, int hi) {
  auto* e = new TAudioEdit(owner);
  e->setObjectName(name);
  e->SetAudioEditKind(aekInteger);
  e->SetMinValue(lo);
  e->SetMaxValue(hi);
  e->setMinimumSize(70, 22);
  return e;
}

TXSColorCombo* ColorField(QWidget* owner, const char* name) {
  auto* c = new TXSColorCombo(owner);
  c->setObjectName(name);
  c->setMinimumSize(120, 22);
  return c;
}

TQuickGroupBox* Group(QWidget* owner, const char* name, const char* caption) {
  auto* g = new TQuickGroupBox(owner);
  g->setObjectName(name);
  g->setTitle(caption);
  return g;
}

TQuickCheckBox* Check(QWidget* owner, const char* name, const char* caption) {
  auto* c = new TQuickCheckBox(owner);
  c->setObjectName(name);
  c->setText(caption);
  return c;
}

QComboBox* DropDown(QWidget* owner, const char* name) {
  auto* c = new QComboBox(owner);
  c->setObjectName(name);
  return c;
}

TQuickLabel* Caption(QWidget* owner, const char* name, const char* text, bool wrap = false) {
  auto* l = new TQuickLabel(owner);
  l->setObjectName(name);
  l->SetWordWrap(wrap);
  l->SetCaption(QString::fromLatin1(text));
  // Measured after SetCaption, since the width is taken from the caption now in the label. A
  // wrapping text gets a fixed 180 pixels and room for four lines instead.
  l->setMinimumSize(wrap ? 180 : l->fontMetrics().horizontalAdvance(l->Caption()) + 4,
                    l->fontMetrics().height() * (wrap ? 4 : 1) + 2);
  return l;
}

QLabel* Label(QWidget* owner, const char* text) { return new QLabel(QString::fromLatin1(text), owner); }

}  // namespace

// One hook shared by all editors, held in a function-local static. It has to be set before an
// editor is constructed, because BuildButtonRow disables Help when it finds none.
std::function<void(int)>& TAForm_SPThemeEditor::HelpHook() {
  static std::function<void(int)> hook;
  return hook;
}

// Stands in for the Qt font dialog when set. It gets the current font, changes it in place and
// returns true to accept; it is looked up at each click, so it may be set at any time.
std::function<bool(QFont& font)>& TAForm_SPThemeEditor::FontChooser() {
  static std::function<bool(QFont&)> chooser;
  return chooser;
}

TAForm_SPThemeEditor::TAForm_SPThemeEditor(QWidget* owner) : TQuickForm(owner, Qt::Tool) {
  setObjectName("AForm_SPThemeEditor");
  setWindowTitle(Q(MakeWindowCaption("109", "Plugin Skin Editor")));
  // The work font, as a new style's Background font.
  WorkFont_.Name = "Arial";
  WorkFont_.Color = 0xCCCCCC;
  BuildControls();
}

// If the dialog is destroyed while Exec is still waiting, this ends the loop; Exec then notices
// through its QPointer that the object is gone.
TAForm_SPThemeEditor::~TAForm_SPThemeEditor() {
  if (Loop_) Loop_->exit(0);
}

// The panel and the description can be hidden only after both sides are built, as those calls
// create them. They stay hidden until a Refresh finds something to show.
void TAForm_SPThemeEditor::BuildControls() {
  auto* root = new QVBoxLayout(this);
  auto* body = new QHBoxLayout();
  root->addLayout(body, 1);
  BuildListSide(body);
  BuildEditSide(body);
  BuildButtonRow(root);
  ePanel->hide();
  mDesc->hide();
  resize(760, 560);
}

void TAForm_SPThemeEditor::BuildListSide(QHBoxLayout* body) {
  // The two lists and their commands.
  auto* left = new QVBoxLayout();
  body->addLayout(left);
  left->addWidget(Caption(this, "QuickLabel1", "Control Types"));
  cmbxType = DropDown(this, "cmbxType");
  cmbxType->setPlaceholderText("Choose Control Type...");
  for (const char* k : kKindNames) cmbxType->addItem(QString::fromLatin1(k));
  cmbxType->setCurrentIndex(-1);
  // Connected after the list is filled and reset to no choice. An earlier signal would run Refresh
  // while the panel's widgets do not exist yet.
  connect(cmbxType, &QComboBox::currentIndexChanged, this, [this] { cmbxTypeChange(); });
  left->addWidget(cmbxType);
  left->addWidget(Caption(this, "QuickLabel2", "Skin Control"));
  cmbxControl = DropDown(this, "cmbxControl");
  cmbxControl->setPlaceholderText("Skin Control For Type");
  connect(cmbxControl, &QComboBox::currentIndexChanged, this, [this] { cmbxTypeChange(); });
  left->addWidget(cmbxControl);
  auto* commands = new QHBoxLayout();
  left->addLayout(commands);
  // Creates one command button and stores it in the member passed by reference. The click handler
  // copies the method pointer, because the parameter is gone by the time the button is pressed.
  auto tool = [&](TQuickToolButton*& b, const char* name, const char* caption, void (TAForm_SPThemeEditor::*click)()) {
    b = new TQuickToolButton(this);
    b->setObjectName(name);
    b->SetCaption(caption);
    b->setMinimumSize(50, 22);
    b->OnClick = [this, click](TQuickButton*) { (this->*click)(); };
    commands->addWidget(b);
  };
  tool(QuickToolButton1, "QuickToolButton1", "New", &TAForm_SPThemeEditor::QuickToolButton1Click);
  tool(QuickToolButton2, "QuickToolButton2", "Delete", &TAForm_SPThemeEditor::QuickToolButton2Click);
  tool(QuickToolButton3, "QuickToolButton3", "Rename", &TAForm_SPThemeEditor::QuickToolButton3Click);
  left->addWidget(Caption(this, "QuickLabel10",
                          "Browse through the controls and read the text below for  which properties apply to "
                          "each type.",
                          true));
  mDesc = new TQuickMemo(this);
  mDesc->setObjectName("mDesc");
  mDesc->setReadOnly(true);
  mDesc->setMinimumWidth(200);
  left->addWidget(mDesc, 1);
}

void TAForm_SPThemeEditor::BuildEditSide(QHBoxLayout* body) {
  // Where the editing panel is hidden.
  auto* right = new QVBoxLayout();
  body->addLayout(right, 1);
  Label1 = Caption(this, "Label1", "NO CONTROL");
  Label3 = Caption(this, "Label3",
                   "Select a control from the list to the left. Click \"New\" if you want to create a new "
                   "control. You can create as many controls as you want.",
                   true);
  right->addWidget(Label1);
  right->addWidget(Label3);

  // The editing panel: the state tabs over the field groups.
  ePanel = new QWidget(this);
  ePanel->setObjectName("ePanel");
  right->addWidget(ePanel, 1);
  auto* panel = new QVBoxLayout(ePanel);
  panel->setContentsMargins(0, 0, 0, 0);
  nbStyle = new QTabBar(ePanel);
  nbStyle->setObjectName("nbStyle");
  // Refresh maps tab 1 to the foreground and any other index to the background, so the order of
  // these two calls matters.
  nbStyle->addTab("Background");
  nbStyle->addTab("Foreground");
  // Adding the first tab already changes the current tab, so the connection has to wait until the
  // tabs exist; otherwise Refresh would reach for fields not yet created.
  connect(nbStyle, &QTabBar::currentChanged, this, [this] { nbStyleChange(); });
  panel->addWidget(nbStyle);
  auto* groups = new QGridLayout();
  panel->addLayout(groups, 1);

  // Each group box is created before its Build call, which uses it as parent. The picture box
  // spans two grid rows beside font and align, and the surface box runs below across both columns.
  gbPicture = Group(ePanel, "gbPicture", "Picture");
  BuildPictureGroup();
  groups->addWidget(gbPicture, 0, 0, 2, 1);
  gbFont = Group(ePanel, "gbFont", "Font");
  BuildFontGroup();
  groups->addWidget(gbFont, 0, 1);
  gbAlign = Group(ePanel, "gbAlign", "Align");
  BuildAlignGroup();
  groups->addWidget(gbAlign, 1, 1);
  gbSurface = Group(ePanel, "gbSurface", "Surface");
  BuildSurfaceGroup();
  groups->addWidget(gbSurface, 2, 0, 1, 2);
}

void TAForm_SPThemeEditor::BuildPictureGroup() {
  auto* g = new QGridLayout(gbPicture);
  Image1 = new QLabel(gbPicture);
  Image1->setObjectName("Image1");
  Image1->setToolTip("Picture to tile on the panel");
  Image1->setFixedSize(128, 96);
  Image1->setAlignment(Qt::AlignCenter);
  lblNoPict = new QLabel("No Picture", gbPicture);
  lblNoPict->setObjectName("lblNoPict");
  lblNoPict->setAlignment(Qt::AlignCenter);
  g->addWidget(Image1, 0, 0, 4, 1);
  // Shares the grid cells of Image1, so the text lies over the empty picture box; ShowPicture
  // switches it on and off.
  g->addWidget(lblNoPict, 0, 0, 4, 1);
  auto button = [&](QPushButton*& b, const char* name, const char* caption, int row,
                    void (TAForm_SPThemeEditor::*click)()) {
    b = new QPushButton(caption, gbPicture);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    g->addWidget(b, row, 1);
  };
  button(btnLoadPicture, "btnLoadPicture", "Load", 0, &TAForm_SPThemeEditor::btnLoadPictureClick);
  button(ButtonSavePicture, "ButtonSavePicture", "Save", 1, &TAForm_SPThemeEditor::ButtonSavePictureClick);
  button(btnClearPicture, "btnClearPicture", "Clear", 2, &TAForm_SPThemeEditor::btnClearPictureClick);
  g->addWidget(Label(gbPicture, "Frame Count"), 4, 0);
  aePictureCount = IntegerEdit(gbPicture, "aePictureCount", -1024, 1024);
  aePictureCount->setToolTip(
      "If your images are in a motion strip, like a knob or slider, then specify the count here.");
  // Like the other change handlers, this marks the field and leaves the value in the widget until
  // StoreState reads it.
  aePictureCount->OnChange = [this](QObject*) { Touch(fFrameCount); };
  g->addWidget(aePictureCount, 4, 1);
  cbxPictureTransparent = Check(gbPicture, "cbxPictureTransparent", "Transparent");
  WatchCheck(cbxPictureTransparent, fPictureTransparent);
  g->addWidget(cbxPictureTransparent, 5, 0);
  lblSplit = Label(gbPicture, "Split");
  g->addWidget(lblSplit, 6, 0);
  cmbxSplitPictureMode = DropDown(gbPicture, "cmbxSplitPictureMode");
  // Items are added before WatchCombo connects the signal, so filling the list does not count as
  // an edit.
  AddValueItems(cmbxSplitPictureMode, {{"None", 0}, {"Split4", 1}, {"Horz", 2}, {"Vert", 3}});
  WatchCombo(cmbxSplitPictureMode, fSplitMode);
  g->addWidget(cmbxSplitPictureMode, 6, 1);
  cbxRepeatX = Check(gbPicture, "cbxRepeatX", "RepeatX");
  WatchCheck(cbxRepeatX, fRepeatX);
  cbxRepeatY = Check(gbPicture, "cbxRepeatY", "RepeatY");
  WatchCheck(cbxRepeatY, fRepeatY);
  g->addWidget(cbxRepeatX, 7, 0);
  g->addWidget(cbxRepeatY, 7, 1);
  cmIgnorePict = Check(gbPicture, "cmIgnorePict", "Ignore Picture");
  cmIgnorePict->setToolTip("Some controls size to the bitmap but can be painted with the surface");
  WatchCheck(cmIgnorePict, fIgnorePicture);
  g->addWidget(cmIgnorePict, 8, 0, 1, 2);
}

void TAForm_SPThemeEditor::BuildFontGroup() {
  auto* g = new QGridLayout(gbFont);
  edtFontName = new QLineEdit(gbFont);
  edtFontName->setObjectName("edtFontName");
  // The name changes through the font button, which also brings size and style along; typing here
  // would bypass WorkFont_.
  edtFontName->setReadOnly(true);
  g->addWidget(edtFontName, 0, 0);
  ButtonOpenFontDialog = new QPushButton("...", gbFont);
  ButtonOpenFontDialog->setObjectName("ButtonOpenFontDialog");
  ButtonOpenFontDialog->setFixedWidth(28);
  connect(ButtonOpenFontDialog, &QPushButton::clicked, this, [this] { ButtonOpenFontDialogClick(); });
  g->addWidget(ButtonOpenFontDialog, 0, 1);
  ccFontColor = ColorField(gbFont, "ccFontColor");
  // Goes through its own handler rather than straight to Touch, because the colour is part of
  // WorkFont_ and has to be copied there.
  ccFontColor->OnChange = [this](TSelectColorComboBoxNew*) { ccFontColorChange(); };
  g->addWidget(ccFontColor, 1, 0, 1, 2);
}

void TAForm_SPThemeEditor::BuildAlignGroup() {
  auto* g = new QGridLayout(gbAlign);
  g->addWidget(Label(gbAlign, "Vert"), 0, 0);
  cmbxVAlign = DropDown(gbAlign, "cmbxVAlign");
  AddValueItems(cmbxVAlign, {{"Top", 0}, {"Middle", 1}, {"Bottom", 2}});
  WatchCombo(cmbxVAlign, fVAlign);
  g->addWidget(cmbxVAlign, 0, 1);
  g->addWidget(Label(gbAlign, "Horz"), 1, 0);
  cmbxHAlign = DropDown(gbAlign, "cmbxHAlign");
  AddValueItems(cmbxHAlign, {{"Left", 0}, {"Center", 1}, {"Right", 2}});
  WatchCombo(cmbxHAlign, fHAlign);
  g->addWidget(cmbxHAlign, 1, 1);
}

void TAForm_SPThemeEditor::BuildSurfaceGroup() {
  auto* g = new QGridLayout(gbSurface);
  // Puts a caption in column 0 and its field in column 1 of the given row.
  auto row = [&](int r, const char* caption, QWidget* w) {
    g->addWidget(Label(gbSurface, caption), r, 0);
    g->addWidget(w, r, 1);
  };
  ccColor = ColorField(gbSurface, "ccColor");
  ccColor->OnChange = [this](TSelectColorComboBoxNew*) { Touch(fColor); };
  row(0, "Color", ccColor);
  // The upper limit of 64 keeps the entry within the int8_t that StoreState casts it to.
  aeBorderWidth = IntegerEdit(gbSurface, "aeBorderWidth", 0, 64);
  aeBorderWidth->OnChange = [this](QObject*) { Touch(fBorderWidth); };
  row(1, "Border Width", aeBorderWidth);
  ccBorderHighlight = ColorField(gbSurface, "ccBorderHighlight");
  ccBorderHighlight->OnChange = [this](TSelectColorComboBoxNew*) { Touch(fHighlight); };
  row(2, "Highlight", ccBorderHighlight);
  ccBorderShadow = ColorField(gbSurface, "ccBorderShadow");
  ccBorderShadow->OnChange = [this](TSelectColorComboBoxNew*) { Touch(fShadow); };
  row(3, "Shadow", ccBorderShadow);
  cmGrad = IntegerEdit(gbSurface, "cmGrad", -100, 100);
  cmGrad->OnChange = [this](QObject*) { Touch(fXGradient); };
  row(4, "XGradient", cmGrad);
  cmBorderOpt = DropDown(gbSurface, "cmBorderOpt");
  // The texts are fractions while the stored values are hundredths: "0.15" stores 15. Zero stands
  // for using the highlight and shadow colours.
  AddValueItems(cmBorderOpt, {{"Use Colors", 0}, {"0.05", 5}, {"0.1", 10}, {"0.15", 15}, {"0.2", 20},
                              {"0.25", 25}, {"0.3", 30}, {"0.35", 35}, {"0.4", 40}, {"0.45", 45}, {"0.5", 50}});
  WatchCombo(cmBorderOpt, fBorderShade);
  row(5, "Border Option", cmBorderOpt);
  cbxTransparent = Check(gbSurface, "cbxTransparent", "Transparent");
  WatchCheck(cbxTransparent, fTransparent);
  g->addWidget(cbxTransparent, 6, 0, 1, 2);
  // Shown as the surface group always showed them; no style field keeps them.
  cmbxGradientStyle = new TGradientStyleCombo(gbSurface);
  cmbxGradientStyle->setObjectName("cmbxGradientStyle");
  cmbxGradientStyle->setMinimumSize(120, 22);
  ccGradientColor = ColorField(gbSurface, "ccGradientColor");
  // Neither widget gets a change handler, and disabling them keeps the user from entering
  // something StoreState would not write.
  for (QWidget* w : {static_cast<QWidget*>(cmbxGradientStyle), static_cast<QWidget*>(ccGradientColor)}) {
    w->setEnabled(false);
    w->setToolTip("Not kept with the style");
    w->setStatusTip("Not kept with the style");
  }
  row(7, "Gradient", cmbxGradientStyle);
  row(8, "Gradient Color", ccGradientColor);
}

void TAForm_SPThemeEditor::BuildButtonRow(QVBoxLayout* root) {
  // The button row.
  auto* buttons = new QHBoxLayout();
  root->addLayout(buttons);
  buttons->addStretch(1);
  btnOk = MakeDialogButton(this, "&Ok");
  btnOk->setObjectName("btnOk");
  // Lets Enter press Ok; Escape is handled in keyPressEvent.
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  btnCancel = MakeDialogButton(this, "&Cancel");
  btnCancel->setObjectName("btnCancel");
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  QuickButtonX1 = MakeDialogButton(this, "&Help");
  QuickButtonX1->setObjectName("QuickButtonX1");
  connect(QuickButtonX1, &QPushButton::clicked, this, [this] { QuickButtonX1Click(); });
  // Checked once, at construction: a hook installed later does not enable the button of an editor
  // that already exists.
  if (!HelpHook()) {
    QuickButtonX1->setEnabled(false);
    QuickButtonX1->setToolTip("No help viewer in this program");
    QuickButtonX1->setStatusTip("No help viewer in this program");
  }
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  buttons->addWidget(QuickButtonX1);
}

// Setting widgets from a style fires the same signals as a user's edit. Loading_ is above zero
// during such code, so those signals leave no mark; being a counter, it allows nested use.
void TAForm_SPThemeEditor::Touch(unsigned field) {
  if (Loading_ == 0) Touched_ |= field;
}

void TAForm_SPThemeEditor::WatchCheck(TQuickCheckBox* box, unsigned field) {
  connect(box, &QCheckBox::toggled, this, [this, field] { Touch(field); });
}

// The signal comes when the index changes, so picking the entry already shown marks nothing.
void TAForm_SPThemeEditor::WatchCombo(QComboBox* box, unsigned field) {
  connect(box, &QComboBox::currentIndexChanged, this, [this, field] { Touch(field); });
}

// ---- start and refresh ---------------------------------------------------------------------------

void TAForm_SPThemeEditor::Start() {
  {
    // Blocked so that the choice of the first kind does not run Refresh by itself; the explicit
    // call below does it once.
    const QSignalBlocker block(cmbxType);
    cmbxType->setCurrentIndex(0);
  }
  // This pass fills the list of styles, so that a first row exists to choose; the second pass
  // loads whatever is chosen then.
  Refresh();
  if (cmbxControl->count() > 0) {
    const QSignalBlocker block(cmbxControl);
    cmbxControl->setCurrentIndex(0);
  }
  Refresh();
}

void TAForm_SPThemeEditor::cmbxTypeChange() { Refresh(); }
void TAForm_SPThemeEditor::nbStyleChange() { Refresh(); }

// Null without a theme or with no kind chosen (index -1). Callers have to check for it.
TSPThemeControlList* TAForm_SPThemeEditor::KindList() const {
  const int kind = cmbxType->currentIndex();
  return Theme && kind >= 0 && kind < kKindCount ? Theme->ListOfEditorKind(kind) : nullptr;
}

// Uses Selected_ and Page_, which describe what the widgets were loaded from, not the current row
// and tab. After a tab click it therefore still gives the old state until Refresh moves Page_ on.
TSPThemeControlStyle* TAForm_SPThemeEditor::EditedState() const {
  if (!Selected_) return nullptr;
  return Page_ == 0 ? &Selected_->Background : &Selected_->Foreground;
}

// Clearing and refilling move the current index, and without the blocker each move would re-enter
// Refresh halfway through the refill.
void TAForm_SPThemeEditor::FillControlList(TSPThemeControlList* list) {
  const QSignalBlocker block(cmbxControl);
  // A refill of the same kind keeps the chosen row (Delete and Rename choose it first).
  const int keep = cmbxType->currentIndex() == Kind_ ? cmbxControl->currentIndex() : -1;
  cmbxControl->clear();
  if (list)
    for (int i = 0; i < list->Count(); ++i) cmbxControl->addItem(Q(list->Get(i)->Name));
  // A kept row that no longer exists becomes no choice: row 2 with two styles left gives -1, and
  // Refresh then takes row 0.
  cmbxControl->setCurrentIndex(keep < cmbxControl->count() ? keep : -1);
}

// The order is essential: finish typed numbers, store into the old state, rebuild the list, then
// move Selected_, Page_ and Kind_ and load. On entry Selected_ must be null or point to a living
// style, because it may be written to. Whoever deletes a style has to clear Selected_ first.
void TAForm_SPThemeEditor::Refresh() {
  // A number typed but not yet left (a click on a tab takes no focus) counts as entered.
  for (TAudioEdit* e : {aePictureCount, aeBorderWidth, cmGrad})
    if (e->Edit()->OnExit) e->Edit()->OnExit(e->Edit());
  // Has to run before Selected_ and Page_ change, or the edits would land in the newly chosen
  // style or tab.
  if (TSPThemeControlStyle* s = EditedState()) StoreState(*s);
  TSPThemeControlList* list = KindList();
  const int count = list ? list->Count() : 0;
  // Kind_ still holds the previous kind here, and FillControlList compares against it as well, so
  // it is updated further down. A rename changes neither kind nor count, which is why ListChanged_
  // exists.
  if (cmbxType->currentIndex() != Kind_ || ListChanged_ || cmbxControl->count() != count) {
    FillControlList(list);
    ListChanged_ = false;
  }
  // A list with styles never stays without a choice. The blocker keeps this from calling Refresh
  // again from inside itself.
  if (count > 0 && cmbxControl->currentIndex() < 0) {
    const QSignalBlocker block(cmbxControl);
    cmbxControl->setCurrentIndex(0);
  }
  Selected_ = list ? list->Get(cmbxControl->currentIndex()) : nullptr;
  Page_ = nbStyle->currentIndex() == 1 ? 1 : 0;
  Kind_ = cmbxType->currentIndex();
  // Loads the new state after the old one was stored; with nothing selected the widgets keep their
  // contents while the panel is hidden.
  if (TSPThemeControlStyle* s = EditedState()) LoadState(*s);
  ShowPicture();
  const std::string desc = KindDescription(Kind_);
  mDesc->setPlainText(Q(desc));
  mDesc->setVisible(!desc.empty());
  // The panel and the two "no control" labels are shown in turn, never together.
  const bool editing = count > 0 && Selected_ != nullptr;
  ePanel->setVisible(editing);
  Label1->setVisible(!editing);
  Label3->setVisible(!editing);
  ShowGroups();
}

// ---- field mapping ---------------------------------------------------------------------------------

void TAForm_SPThemeEditor::LoadState(const TSPThemeControlStyle& s) {
  // Raised until all widgets are set, so that none of their change signals marks a field as
  // edited.
  ++Loading_;
  ccColor->SetColor(s.Color);
  aeBorderWidth->SetValue(s.BorderWidth);
  ccBorderHighlight->SetColor(s.BorderHighlight);
  ccBorderShadow->SetColor(s.BorderShadow);
  cbxTransparent->setChecked(s.Transparent);
  cmIgnorePict->setChecked(s.IgnorePicture);
  cmGrad->SetValue(s.XGradient);
  ShowComboValue(cmBorderOpt, s.BorderShade, PercentText(s.BorderShade));
  // The whole font is kept, including size and style, which have no field of their own here, so
  // storing a new colour does not lose them.
  WorkFont_ = s.Font;
  edtFontName->setText(Q(WorkFont_.Name));
  ccFontColor->SetColor(WorkFont_.Color);
  // A value outside the list is shown as its plain number and survives as an extra item.
  ShowComboValue(cmbxVAlign, s.VAlign, QString::number(s.VAlign));
  ShowComboValue(cmbxHAlign, s.HAlign, QString::number(s.HAlign));
  Picture_ = s.Picture;
  PictureFileName_ = s.PictureName;
  cbxPictureTransparent->setChecked(s.PictureTransparent);
  aePictureCount->SetValue(s.FrameCount);
  cbxRepeatX->setChecked(s.RepeatX);
  cbxRepeatY->setChecked(s.RepeatY);
  ShowComboValue(cmbxSplitPictureMode, s.SplitMode, QString::number(s.SplitMode));
  // The widgets now match the style, so marks left from the state shown before must not carry over
  // to this one.
  Touched_ = 0;
  --Loading_;
}

// Writes only the marked fields. A value that a widget's range or list does not offer thus stays
// as it was in the style unless the user changes that field.
void TAForm_SPThemeEditor::StoreState(TSPThemeControlStyle& s) {
  const unsigned t = Touched_;
  // Cleared at once, so a second Refresh without new edits stores nothing again.
  Touched_ = 0;
  if (t == 0) return;
  // Paired with EndUpdate at the end; do not add an early return between the two.
  s.BeginUpdate();
  if (t & fColor) s.SetColor(ccColor->Color());
  if (t & fBorderWidth) s.BorderWidth = static_cast<int8_t>(aeBorderWidth->IntValue());
  if (t & fHighlight) s.SetBorderHighlight(ccBorderHighlight->Color());
  if (t & fShadow) s.SetBorderShadow(ccBorderShadow->Color());
  if (t & fTransparent) s.SetTransparent(cbxTransparent->isChecked());
  if (t & fIgnorePicture) s.SetIgnorePicture(cmIgnorePict->isChecked());
  if (t & fXGradient) s.SetXGradient(static_cast<int16_t>(cmGrad->IntValue()));
  if (t & fBorderShade) s.SetBorderShade(static_cast<int16_t>(ComboValue(cmBorderOpt)));
  // The font is written as a whole from WorkFont_, with the colour taken from its field.
  if (t & fFont) {
    WorkFont_.Color = ccFontColor->Color();
    s.SetFont(WorkFont_);
  }
  if (t & fVAlign) s.SetVAlign(ComboValue(cmbxVAlign));
  if (t & fHAlign) s.SetHAlign(ComboValue(cmbxHAlign));
  // Bytes and name go together, because the name is also passed to the decoder when the picture is
  // shown.
  if (t & fPicture) {
    s.Picture = Picture_;
    s.SetPictureName(PictureFileName_);
  }
  if (t & fPictureTransparent) s.SetPictureTransparent(cbxPictureTransparent->isChecked());
  if (t & fFrameCount) s.SetFrameCount(aePictureCount->IntValue());
  if (t & fRepeatX) s.SetRepeatX(cbxRepeatX->isChecked());
  if (t & fRepeatY) s.SetRepeatY(cbxRepeatY->isChecked());
  if (t & fSplitMode) s.SetSplitMode(ComboValue(cmbxSplitPictureMode));
  s.EndUpdate();
}

// Decodes the bytes anew at each call and shows the result in the fixed 128 by 96 box; the style
// itself is not touched.
void TAForm_SPThemeEditor::ShowPicture() {
  TPicture decoded;
  if (!Picture_.Empty() && DecodeNamedPicture(PictureFileName_, Picture_.Bytes, decoded) && !decoded.Empty()) {
    // The QImage uses the decoded pixels without copying them, at 4 bytes per pixel, so `decoded`
    // has to outlive it. The QPixmap made next holds its own copy.
    const QImage image(reinterpret_cast<const uchar*>(decoded.Pixels.data()), decoded.Width, decoded.Height,
                       decoded.Width * 4, QImage::Format_ARGB32);
    QPixmap pm = QPixmap::fromImage(image);
    // A large picture fills the box and shows its top-left part: the first
    // frames of a strip stay readable instead of shrinking to a line.
    if (pm.width() > Image1->width() || pm.height() > Image1->height()) {
      // Shrinks only when both sides are too large, and by the larger of the two factors. 1280 by
      // 192 gives 0.1 and 0.5, so it becomes 640 by 96 and is then cut to 128 by 96. A 64 by 6400
      // strip is not scaled, just cut to 64 by 96.
      if (pm.width() > Image1->width() && pm.height() > Image1->height())
        pm = pm.scaled(Image1->size(), Qt::KeepAspectRatioByExpanding, Qt::FastTransformation);
      // The intersection keeps the cut inside the picture when one side is smaller than the box.
      pm = pm.copy(QRect(QPoint(0, 0), Image1->size()).intersected(pm.rect()));
    }
    Image1->setPixmap(pm);
  } else {
    Image1->clear();
  }
  // The text means that no bytes are stored; it does not depend on whether decoding worked.
  lblNoPict->setVisible(Picture_.Empty());
}

// Shows the groups that apply to the kind and tab just loaded. The numbers are rows of kKindNames,
// for example 2 for knobs, 6 for switches and 8 for surfaces.
void TAForm_SPThemeEditor::ShowGroups() {
  const int kind = Kind_;
  const bool background = Page_ == 0;
  const bool repeatAndSplit = kind == 7 || kind == 8;
  for (QWidget* w : {static_cast<QWidget*>(cbxRepeatX), static_cast<QWidget*>(cbxRepeatY),
                     static_cast<QWidget*>(cmbxSplitPictureMode), static_cast<QWidget*>(lblSplit),
                     static_cast<QWidget*>(cmIgnorePict)})
    w->setVisible(repeatAndSplit);
  gbSurface->setVisible(kind == 2 || kind == 7 || kind == 8);
  // Sliders, switches and surfaces offer a picture on both tabs; the other kinds offer it on the
  // Background tab alone.
  const bool pictureEverywhere = kind == 0 || kind == 1 || kind == 6 || kind == 8;
  gbPicture->setVisible(pictureEverywhere || background);
  // LEDs and meters (3 to 5) have a caption font but no value font, so the font group disappears
  // on their Foreground tab.
  gbFont->setVisible(!(kind >= 3 && kind <= 5) || background);
  gbAlign->setTitle(kind == 6 ? "Caption Align" : "Align");
  // For switches the alignment concerns the caption, so it is offered with the background state.
  gbAlign->setVisible(kind != 6 || background);
  if (kind >= 0 && kind <= 6) gbFont->setTitle(background ? "Caption Font" : "Value Font");
}

// The text for one kind number. Any other number, such as -1 for no choice, gives an empty text,
// on which Refresh hides the memo.
std::string TAForm_SPThemeEditor::KindDescription(int kind) {
  static const std::string fonts =
      "The background font is the caption font and the foreground font is the value font.";
  static const std::string caption = "The background font is the caption font if needed.";
  switch (kind) {
    case 0:
      return "Vertical sliders or faders. Use either one background bitmap, or both a background and "
             "foreground bitmap. " + fonts;
    case 1:
      return "Horizontal sliders or faders. Use either one background bitmap, or both a background and "
             "foreground bitmap(Foreground for thumb). " + fonts;
    case 2:
      return "Knobs. Uses only the background bitmap. Either a strip or one. If width=height then a line or dot "
             "is drawn." + fonts;
    case 3: return "Leds. Use only background bitmap as a strip." + caption;
    case 4: return "Vertical VU. Use only background bitmap as a strip." + caption;
    case 5: return "Horizontal VU. Use only background bitmap as a strip." + caption;
    case 6:
      return "Switches. background bitmap is for off position and foreground for on position."
             "Background font is the caption font and foreground font is for item labels.";
    case 7: return "Labels. Use background bitmap if needed.Background font is the caption.";
    case 8:
      return "Surface. Background bitmap for surface. Use RepeatX and RepeatY for tiling."
             "Foreground font used for caption.";
    default: return "";
  }
}

// ---- style list commands ------------------------------------------------------------------------------

void TAForm_SPThemeEditor::QuickToolButton1Click() {
  // Stores pending edits first, so that the copy made below includes them.
  Refresh();
  TSPThemeControlList* list = KindList();
  if (!list) return;
  // The selected style is the model for the new one. With none selected, a built-in style is
  // looked for, and if that fails too nothing is added.
  const TSPThemeControl* source = Selected_;
  if (!source) {
    // The first style of this kind in the first built-in theme.
    TSPTheme* first = Themes ? Themes->GetAItem(0) : nullptr;
    const TSPThemeControlList* firstList = first ? first->ListOfEditorKind(Kind_) : nullptr;
    source = firstList ? firstList->Get(0) : nullptr;
    if (!source) return;
  }
  // The list creates the item, so it has the type this list holds; Assign then fills it from the
  // model.
  std::unique_ptr<TSPThemeControl> item = list->NewItem();
  item->Assign(*source);
  // Copying "Big" gives "Big+", and copying that gives "Big++".
  item->SetName(source->Name + "+");
  // The item is moved into the list, so `item` must not be used after this line. When the list
  // refuses it, the choice stays as it was.
  if (!list->Append(std::move(item))) return;
  ListChanged_ = true;
  // The edits were stored at the top, so the next Refresh has nothing to write back and just
  // re-reads the list.
  Selected_ = nullptr;
  // The new row appears in the box with this call; only then can the last row be chosen, and the
  // second call loads it.
  Refresh();
  {
    const QSignalBlocker block(cmbxControl);
    cmbxControl->setCurrentIndex(cmbxControl->count() - 1);
  }
  Refresh();
}

void TAForm_SPThemeEditor::QuickToolButton2Click() {
  if (!Selected_) {
    Ui().ShowInfoMessage("No control to delete");
    return;
  }
  if (!Ui().ConfirmYesNo("Delete control?")) return;
  // Brings Selected_ and the box up to date after the question. The check below then makes sure
  // that the row to delete really is the selected style.
  Refresh();
  TSPThemeControlList* list = KindList();
  const int index = cmbxControl->currentIndex();
  if (!list || !Selected_ || list->Get(index) != Selected_) return;
  // The style goes now: nothing may be stored into it by the next refresh.
  Selected_ = nullptr;
  list->Delete(index);
  {
    const QSignalBlocker block(cmbxControl);
    // Chosen while the box still has its old rows, since the refill keeps the current row.
    // Deleting row 2 moves to row 1, and deleting row 0 stays at 0, which is then the next style.
    // If none is left, the refill ends with no choice.
    cmbxControl->setCurrentIndex(index > 0 ? index - 1 : 0);
  }
  ListChanged_ = true;
  Refresh();
}

void TAForm_SPThemeEditor::QuickToolButton3Click() {
  if (!Selected_) {
    Ui().ShowInfoMessage("No control");
    return;
  }
  std::string name = Selected_->Name;
  if (!Ui().InputQuery("New name", "Enter name", name)) return;
  // As the skin file keeps it, so a saved skin reads back the same.
  Selected_->SetName(TrimControl(name));
  // Makes Refresh refill the box; otherwise it would keep showing the old name.
  ListChanged_ = true;
  Refresh();
}

// ---- pictures and font -----------------------------------------------------------------------------------

void TAForm_SPThemeEditor::btnLoadPictureClick() {
  // The dialog starts in the remembered folder and returns the chosen file in the same variable.
  std::string file = PictureFolder();
  if (!Ui().OpenFileDialog("Picture ...", kPictureFilter, file) || file.empty()) return;
  std::vector<uint8_t> bytes;
  try {
    // A file that cannot be read throws; the message is shown and the current picture stays.
    bytes = ReadRegularFile(file);
  } catch (const std::exception& e) {
    Ui().ShowErrorMessage(e.what());
    return;
  }
  const std::string name = fs::path(file).filename().string();
  TPicture probe;
  // A trial decode before anything is changed, so a refused file leaves picture, name and
  // remembered folder alone. The decoded pixels are dropped and the file's own bytes are kept.
  if (!DecodeNamedPicture(name, bytes, probe) || probe.Empty()) {
    Ui().ShowErrorMessage(file + ": not a picture that can be read.");
    return;
  }
  RememberPictureFolder(file);
  Picture_.Bytes = std::move(bytes);
  // The name without its folder, including the extension.
  PictureFileName_ = name;
  // The style itself gets the picture at the next Refresh; until then it lives in Picture_ and
  // PictureFileName_.
  Touch(fPicture);
  ShowPicture();
}

void TAForm_SPThemeEditor::ButtonSavePictureClick() {
  if (Picture_.Empty()) {
    Ui().ShowInfoMessage("No picture loaded");
    return;
  }
  std::string file = PictureFolder() + PictureFileName_;
  // The bytes are written as they are, so the name keeps their format's extension.
  const std::string ext = fs::path(PictureFileName_).extension().string();
  const std::string filter = ext.empty() ? std::string("All files (*)") : "Pictures (*" + ext + ")";
  if (!Ui().SaveFileDialog("picture ...", filter, file) || file.empty()) return;
  // Compared without regard to case. With a PNG picture, "a.PNG" stays as typed, while "a.jpg"
  // becomes "a.jpg.png".
  if (!ext.empty() && QString::fromStdString(fs::path(file).extension().string())
                              .compare(QString::fromStdString(ext), Qt::CaseInsensitive) != 0)
    file += ext;
  // The picture's own bytes, as they were loaded: no format is written anew.
  std::string error;
  // A view of Picture_'s bytes, not a copy, so Picture_ must not change before the write is done.
  const std::string_view data(reinterpret_cast<const char*>(Picture_.Bytes.data()), Picture_.Bytes.size());
  if (!TryWriteFileSafely(file, data, &error)) {
    Ui().ShowErrorMessage(error);
    return;
  }
  RememberPictureFolder(file);
  // The picture takes the name it was saved under, which changes the style too and so has to be
  // marked.
  PictureFileName_ = fs::path(file).filename().string();
  Touch(fPicture);
  ShowPicture();
}

// Empties name and bytes together, so the style does not keep a name without a picture once this
// is stored.
void TAForm_SPThemeEditor::btnClearPictureClick() {
  PictureFileName_.clear();
  Picture_ = TPictureData{};
  Touch(fPicture);
  ShowPicture();
}

void TAForm_SPThemeEditor::ButtonOpenFontDialogClick() {
  // The choice starts from the work font, so edits not yet stored in the style are included.
  QFont chosen = MakeQFont(WorkFont_.Name, WorkFont_.Size, WorkFont_.Style);
  bool ok = false;
  if (FontChooser()) ok = FontChooser()(chosen);
  else chosen = QFontDialog::getFont(&ok, chosen, this);
  if (!ok) return;
  WorkFont_.Name = chosen.family().toStdString();
  // pointSize() is -1 for a font sized in pixels; the old size is then kept.
  if (chosen.pointSize() > 0) WorkFont_.Size = static_cast<int16_t>(chosen.pointSize());
  WorkFont_.Style = static_cast<uint8_t>(StyleBitsOf(chosen));
  // Setting the colour field can call ccFontColorChange; the raised counter keeps that from
  // marking the field, and the explicit Touch below does it once.
  ++Loading_;
  edtFontName->setText(Q(WorkFont_.Name));
  ccFontColor->SetColor(WorkFont_.Color);
  --Loading_;
  Touch(fFont);
}

void TAForm_SPThemeEditor::ccFontColorChange() {
  WorkFont_.Color = ccFontColor->Color();
  Touch(fFont);
}

// ---- closing ------------------------------------------------------------------------------------------------

void TAForm_SPThemeEditor::btnOkClick() {
  // Stores the last edits, including a number still being typed, before the dialog closes.
  Refresh();
  SetModalResult(kSkinEditorOk);
}

// Leaves out the Refresh that Ok makes, so edits not yet stored are dropped.
void TAForm_SPThemeEditor::btnCancelClick() { SetModalResult(kSkinEditorCancel); }

void TAForm_SPThemeEditor::QuickButtonX1Click() {
  if (HelpHook()) HelpHook()(kHelpContext);
}

// Every way of closing ends here. The result is set before the window is hidden; 0 means still
// open, so it must not be passed. Loop_ is null outside Exec, and then the dialog just hides.
void TAForm_SPThemeEditor::SetModalResult(int result) {
  ModalResult_ = result;
  hide();
  if (Loop_) Loop_->exit(result);
}

// Shows the dialog and waits in a local event loop until SetModalResult or the destructor ends it.
// The earlier result is reset, so the same dialog can be run again.
int TAForm_SPThemeEditor::Exec() {
  ModalResult_ = 0;
  setWindowModality(Qt::ApplicationModal);
  // Centres the window on the free screen area. For an area of 1920 by 1080 at the origin and a
  // window of 760 by 560, the corner goes to 959 - 379 = 580 and 539 - 279 = 260.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  Loop_ = &loop;
  QPointer<TAForm_SPThemeEditor> self(this);
  // If the dialog was closed before this point, the loop's exit call came too early to count, and
  // exec would wait with nothing left to end it.
  if (ModalResult_ == 0) loop.exec();
  // The dialog may have been deleted while the loop ran. No member, Loop_ included, may be touched
  // before this check.
  if (!self) return kSkinEditorCancel;
  // The loop is a local variable, so the pointer must not outlast this call.
  Loop_ = nullptr;
  return ModalResult_ == kSkinEditorOk ? kSkinEditorOk : kSkinEditorCancel;
}

// Closing the window by its frame counts as Cancel; a result that is already set is kept.
void TAForm_SPThemeEditor::closeEvent(QCloseEvent* e) {
  if (ModalResult_ == 0) SetModalResult(kSkinEditorCancel);
  e->accept();
}

void TAForm_SPThemeEditor::keyPressEvent(QKeyEvent* e) {
  // Handled here so that Escape takes the same path as the Cancel button and sets a result.
  if (e->key() == Qt::Key_Escape) {
    btnCancelClick();
    return;
  }
  TQuickForm::keyPressEvent(e);
}

// The theme is edited in place and must live until the call returns. False means the dialog ended
// without Ok, not that the theme is unchanged.
bool ExecSkinEditor(TSPTheme& theme) {
  TAForm_SPThemeEditor dlg;
  dlg.Theme = &theme;
  dlg.Start();
  return dlg.Exec() == kSkinEditorOk;
}
