/*
 * Builds a tabbed editor from the SeqColorEntries table and keeps its controls and one TSeqTheme
 * in step. A user's change runs Apply, which writes the controls into the theme with StoreTheme
 * and then refreshes the texts; ShowTheme goes the other way, from theme to controls. Mute_ is
 * raised while code sets the controls, so that their signals don't write back. Init has to supply
 * a theme first, as the handlers do nothing while Theme_ is null. One editor is kept in gKept and
 * moved from theme to theme by ShowSeqColorsDialog.
 */
#include "dialogs/gui/SequencerColorsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "arrangement/TrackMaster.h"
#include "arrangement/TrackMasterTheme.h"
#include "base/UiServices.h"
#include "dialogs/SeqColorsModel.h"
#include "ui/SeqTheme.h"
#include "ui/QuickLook.h"
#include "ui/TextFormatting.h"
#include "ui/gui/ColorCombo.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/XPButton.h"

using K = TSeqColorKind;

// Returned by reference so that a caller can assign a chooser; it starts empty, and FontClick then
// falls back to QFontDialog.
std::function<bool(QFont&)>& TfrmSeqColors::FontChooser() {
  static std::function<bool(QFont&)> chooser;
  return chooser;
}

TfrmSeqColors::TfrmSeqColors() : TSeqDialog("090", "Sequencer Colors", 0, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName("frmSeqColors");
  auto* root = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout();
  auto button = [&](const char* name, const char* text, auto&& click) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, click);
    bar->addWidget(b);
    return b;
  };
  button("QuickButton1", "Defaults", [this] { DefaultsClick(); });
  button("QuickButton2", "Save As...", [this] { SaveAsClick(); });
  button("QuickButton3", "Delete", [this] { DeleteClick(); });
  button("QuickButton4", "Brightness+", [this] { BrightnessClick(false); });
  button("QuickButton5", "Brightness*", [this] { BrightnessClick(true); });
  cmbxPreset = new QComboBox(this);
  cmbxPreset->setObjectName("cmbxPreset");
  cmbxPreset->setEditable(true);
  cmbxPreset->setMinimumWidth(160);
  connect(cmbxPreset, &QComboBox::currentIndexChanged, this, [this](int) { PresetChange(); });
  bar->addWidget(cmbxPreset, 1);
  root->addLayout(bar);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  root->addWidget(PageControl1, 1);
  BuildPages();
  PageControl1->setCurrentIndex(0);
  resize(760, 560);
}

TfrmSeqColors::~TfrmSeqColors() = default;

// Gives null for an unknown name. ShowTheme and StoreTheme cast the result without a check, so
// they rely on BuildPages having registered a control for each table entry.
QWidget* TfrmSeqColors::Control(const std::string& name) const {
  auto it = Controls_.find(name);
  return it == Controls_.end() ? nullptr : it->second;
}

// Returns the widget to put in the layout. For Amount and Font that is a wrapper around several
// widgets, so those cases register the inner slider or line edit in Controls_ themselves.
QWidget* TfrmSeqColors::MakeControl(const TSeqColorEntry& e, QWidget* parent) {
  const QString name = QString::fromStdString(e.Name);
  switch (e.Kind) {
    case K::Color:
    case K::FontColor: {
      auto* c = new TXSColorCombo(parent);
      c->setObjectName(name);
      c->setMinimumWidth(150);
      c->OnChange = [this](TSelectColorComboBoxNew*) { Apply(); };
      return c;
    }
    case K::Flag: {
      auto* b = new QCheckBox(QString::fromStdString(e.Caption), parent);
      b->setObjectName(name);
      connect(b, &QCheckBox::toggled, this, [this](bool) { Apply(); });
      return b;
    }
    case K::Amount: {
      auto* w = new QWidget(parent);
      auto* l = new QHBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      auto* t = new QSlider(Qt::Horizontal, w);
      t->setObjectName(name);
      // QSlider clamps to this range: setValue(150) would leave the slider at 100.
      t->setRange(-100, 100);
      auto* label = new QLabel("0", w);
      label->setMinimumWidth(30);
      l->addWidget(t, 1);
      l->addWidget(label);
      AmountLabels_[e.Name] = label;
      // Applied when the button is released; keyboard and wheel steps apply at once.
      connect(t, &QSlider::valueChanged, this, [this, t, label](int v) {
        label->setText(QString::number(v));
        if (!t->isSliderDown()) Apply();
      });
      connect(t, &QSlider::sliderReleased, this, [this] { Apply(); });
      // The slider is registered, not the wrapper w, because ShowTheme and StoreTheme cast this
      // entry's control to QSlider.
      Controls_[e.Name] = t;
      return w;
    }
    case K::BorderOpt:
    case K::BorderWidth:
    case K::PenMode: {
      auto* c = new QComboBox(parent);
      c->setObjectName(name);
      if (e.Kind == K::BorderOpt)
        for (const std::string& s : BorderOptionItems()) c->addItem(QString::fromStdString(s));
      else if (e.Kind == K::BorderWidth)
        for (int i = 0; i <= 5; ++i) c->addItem(QString::number(i));
      else
        for (const std::string& s : PenModeItems()) c->addItem(QString::fromStdString(s));
      // Connected after the items are in, since the first addItem on an empty combo box moves its
      // index from -1 to 0 and emits this signal.
      connect(c, &QComboBox::currentIndexChanged, this, [this](int) { Apply(); });
      return c;
    }
    case K::Font: {
      auto* w = new QWidget(parent);
      auto* l = new QHBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      auto* edit = new QLineEdit(w);
      edit->setObjectName(name);
      edit->setReadOnly(true);
      auto* b = new QToolButton(w);
      b->setObjectName(QString::fromStdString(e.ButtonName));
      b->setText("...");
      // The entry is captured by reference, so the table behind SeqColorEntries must stay in place
      // for as long as the button exists.
      connect(b, &QToolButton::clicked, this, [this, &e] { FontClick(e); });
      l->addWidget(edit, 1);
      l->addWidget(b);
      Controls_[e.Name] = edit;
      return w;
    }
  }
  // Reached only by a kind that has no case above. A new kind needs a case here and in both
  // ShowTheme and StoreTheme.
  return nullptr;
}

// Walks the table once, making pages and group boxes when an entry first needs them, so the
// table's order decides the order of tabs, boxes and rows.
void TfrmSeqColors::BuildPages() {
  std::map<int, QGridLayout*> pageGrids;
  std::map<std::string, QGridLayout*> groups;
  std::map<int, int> groupCount;
  for (const TSeqColorEntry& e : SeqColorEntries()) {
    if (!pageGrids.count(e.Page)) {
      auto* scroll = new QScrollArea(PageControl1);
      scroll->setWidgetResizable(true);
      auto* inner = new QWidget(scroll);
      auto* grid = new QGridLayout(inner);
      grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
      scroll->setWidget(inner);
      PageControl1->addTab(scroll, QString("Page %1").arg(e.Page));
      pageGrids[e.Page] = grid;
    }
    // The page is part of the key, so the same group caption on two pages gives two separate
    // boxes.
    const std::string key = std::to_string(e.Page) + "/" + e.Group;
    // A reference into the map: a new key starts as null, and assigning g below stores the new
    // grid there.
    QGridLayout*& g = groups[key];
    if (!g) {
      auto* box = new QGroupBox(QString::fromStdString(e.Group));
      g = new QGridLayout(box);
      const int n = groupCount[e.Page]++;
      // Boxes fill two columns from left to right: the third box on a page has n = 2 and goes to
      // row 1, column 0.
      pageGrids[e.Page]->addWidget(box, n / 2, n % 2, Qt::AlignTop);
    }
    QWidget* c = MakeControl(e, g->parentWidget());
    // Keeps the inner control that MakeControl may already have registered; without the check the
    // wrapper would replace it.
    if (!Controls_.count(e.Name)) Controls_[e.Name] = c;
    // Takes the next unused row. An empty QGridLayout already reports one row, so a group's first
    // entry lands in row 1.
    const int row = g->rowCount();
    if (e.Kind == K::Flag) {
      g->addWidget(c, row, 0, 1, 2);
    } else {
      g->addWidget(new QLabel(QString::fromStdString(e.Caption)), row, 0);
      g->addWidget(c, row, 1);
    }
  }
}

// Theme_ is set before anything else because the three fill methods at the end return at once
// without it.
void TfrmSeqColors::Init(TSeqTheme& theme) {
  Theme_ = &theme;
  ++Mute_;
  for (const TSeqColorEntry& e : SeqColorEntries())
    if (e.Kind == K::PenMode) static_cast<QComboBox*>(Control(e.Name))->setCurrentIndex(0);
  --Mute_;
  ShowTheme();
  ShowFontsAndAmounts();
  FillPresets();
}

void TfrmSeqColors::ShowTheme() {
  if (!Theme_) return;
  // Without this, the first control to change would run Apply, and StoreTheme would write the
  // remaining controls, still showing old values, over the theme being shown.
  ++Mute_;
  for (const TSeqColorEntry& e : SeqColorEntries()) {
    QWidget* w = Control(e.Name);
    const int32_t v = SeqColorEntryValue(*Theme_, e);
    switch (e.Kind) {
      case K::Color:
      case K::FontColor: static_cast<TXSColorCombo*>(w)->SetColor(static_cast<TColor>(v)); break;
      case K::Flag: static_cast<QCheckBox*>(w)->setChecked(v != 0); break;
      case K::Amount: static_cast<QSlider*>(w)->setValue(v); break;
      case K::BorderOpt: static_cast<QComboBox*>(w)->setCurrentIndex(PercentToShadeIndex(v)); break;
      case K::BorderWidth: static_cast<QComboBox*>(w)->setCurrentIndex(BorderWidthIndex(v)); break;
      case K::PenMode: static_cast<QComboBox*>(w)->setCurrentIndex(v); break;
      case K::Font: break;
    }
  }
  --Mute_;
}

// Writes every entry except fonts, not just the one that changed, so the controls must already
// match the theme when it runs. Fonts are written by FontClick. The null check comes before
// BeginUpdate so that the Begin/End pair stays balanced.
void TfrmSeqColors::StoreTheme() {
  if (!Theme_) return;
  Theme_->BeginUpdate();
  for (const TSeqColorEntry& e : SeqColorEntries()) {
    QWidget* w = Control(e.Name);
    switch (e.Kind) {
      case K::Color:
      case K::FontColor:
        SetSeqColorEntryValue(*Theme_, e,
                              static_cast<int32_t>(ResolveColor(static_cast<TXSColorCombo*>(w)->Color())));
        break;
      case K::Flag: SetSeqColorEntryValue(*Theme_, e, static_cast<QCheckBox*>(w)->isChecked()); break;
      case K::Amount: SetSeqColorEntryValue(*Theme_, e, static_cast<QSlider*>(w)->value()); break;
      case K::BorderOpt:
        // Converts from the item's text, whereas ShowTheme selects the item by index through
        // PercentToShadeIndex; the two conversions have to agree with BorderOptionItems.
        SetSeqColorEntryValue(*Theme_, e, BorderOptionPercent(static_cast<QComboBox*>(w)->currentText().toStdString()));
        break;
      case K::BorderWidth:
      case K::PenMode: SetSeqColorEntryValue(*Theme_, e, static_cast<QComboBox*>(w)->currentIndex()); break;
      case K::Font: break;
    }
  }
  Theme_->EndUpdate();
}

// Needs no Mute_: the read-only font edits and the labels have no change handlers connected.
// Values are read straight from the theme through the entry's member pointers.
void TfrmSeqColors::ShowFontsAndAmounts() {
  if (!Theme_) return;
  for (const TSeqColorEntry& e : SeqColorEntries()) {
    if (e.Kind == K::Font)
      static_cast<QLineEdit*>(Control(e.Name))->setText(QString::fromStdString((Theme_->*e.Font).Name()));
    else if (e.Kind == K::Amount)
      AmountLabels_[e.Name]->setText(QString::number(Theme_->*e.Int));
  }
}

void TfrmSeqColors::Apply() {
  // Mute_ is a counter, not a flag, so nested raises work: signals count again only when the
  // outermost one has been lowered.
  if (Mute_ > 0) return;
  StoreTheme();
  ShowFontsAndAmounts();
}

void TfrmSeqColors::FillPresets() {
  if (!Theme_) return;
  ++Mute_;
  cmbxPreset->clear();
  cmbxPreset->setEditText(QString());
  for (const std::string& n : ListSeqThemePresets(Theme_->ThemeFolder())) cmbxPreset->addItem(QString::fromStdString(n));
  // Adding the first item selected it. Going back to -1 leaves no preset selected, so picking even
  // the first one changes the index and reaches PresetChange.
  cmbxPreset->setCurrentIndex(-1);
  cmbxPreset->setEditText(QString());
  --Mute_;
}

// Loads the preset named in the combo box into the theme. An empty file name or a zero result from
// LoadFromFile leaves the controls as they are; an exception is shown as a message and also skips
// the refresh.
void TfrmSeqColors::PresetChange() {
  if (Mute_ > 0 || !Theme_) return;
  const std::string file = SeqThemePresetFile(Theme_->ThemeFolder(), cmbxPreset->currentText().toStdString());
  if (file.empty()) return;
  try {
    if (Theme_->LoadFromFile(file) == 0) return;
  } catch (const std::exception& e) {
    Ui().ShowErrorMessage(file + ": " + e.what());
    return;
  }
  ShowTheme();
  ShowFontsAndAmounts();
}

void TfrmSeqColors::DefaultsClick() {
  if (!Theme_) return;
  Theme_->SetDefaults();
  ShowTheme();
}

// The combo box text, trimmed, is the suggested name. On failure the error is shown and the list
// stays; on success FillPresets reads the folder again and blanks the name field.
void TfrmSeqColors::SaveAsClick() {
  if (!Theme_) return;
  std::string name = cmbxPreset->currentText().trimmed().toStdString();
  if (!Ui().InputQuery("Save Theme", "Enter theme name...", name)) return;
  std::string error;
  if (!SaveSeqThemePreset(*Theme_, Theme_->ThemeFolder(), name, error)) {
    Ui().ShowErrorMessage(error);
    return;
  }
  FillPresets();
}

void TfrmSeqColors::DeleteClick() {
  if (!Theme_) return;
  // The list is read again only after a successful delete; otherwise the typed name stays.
  if (DeleteSeqThemePreset(Theme_->ThemeFolder(), cmbxPreset->currentText().toStdString())) FillPresets();
}

void TfrmSeqColors::BrightnessClick(bool multiply) {
  if (!Theme_) return;
  std::string amount = "0";
  if (!Ui().InputQuery(multiply ? "Adjust Brightness By Multiplying" : "Adjust Brightness By Adding",
                       multiply ? "Enter amount(As a percentage)" : "Enter amount", amount))
    return;
  // This is a choice and not a way out: the adjustment runs on either answer. Only cancelling the
  // amount prompt leaves the theme alone.
  const bool darkerMore = Ui().ConfirmYesNo("Affect darker colors more?");
  Theme_->AdjustBrightness(SafeStrToInt(amount), multiply, darkerMore);
  ShowTheme();
}

// Changes one theme font directly, as StoreTheme skips fonts. EndUpdate is reached whether or not
// a font was chosen, which keeps it paired with BeginUpdate.
void TfrmSeqColors::FontClick(const TSeqColorEntry& e) {
  if (!Theme_ || !e.Font) return;
  TThemeFont& font = Theme_->*e.Font;
  Theme_->BeginUpdate();
  const TColor color = font.Color();
  QFont chosen = MakeQFont(font.Desc());
  bool ok = false;
  if (FontChooser())
    ok = FontChooser()(chosen);
  else
    chosen = QFontDialog::getFont(&ok, chosen, this);
  if (ok) {
    TQFontDesc desc;
    desc.Name = chosen.family().toStdString();
    // QFont::pointSize is -1 when the size was set in pixels; the old size is kept then.
    desc.Size = chosen.pointSize() > 0 ? chosen.pointSize() : font.Size();
    desc.Style = StyleBitsOf(chosen);
    desc.Color = color;  // the colour stays the group's font-colour entry
    font.Assign(desc);
  }
  Theme_->EndUpdate();
  // Runs after EndUpdate and shows the new font name in the read-only edit.
  if (ok) Apply();
}

// ---- the track master's editor -----------------------------------------------------------------

namespace {
// Kept for the program's life once made (reachable, so not a leak).
TfrmSeqColors* gKept = nullptr;
}  // namespace

TfrmSeqColors* SeqColorsDialog() { return gKept; }

void FreeSeqColorsDialog() {
  delete gKept;
  // Reset so that the next ShowSeqColorsDialog makes a new editor and the OnDestroy handlers below
  // find none.
  gKept = nullptr;
}

void ShowSeqColorsDialog(TTrackMaster& master) {
  TSeqTheme& theme = TrackMasterTheme(master);
  if (!gKept) gKept = new TfrmSeqColors();
  if (gKept->Theme() != &theme) {
    gKept->Init(theme);
    // The song may go first: neither the editor nor the windows keep a dead theme.
    auto previous = theme.OnDestroy;
    // Chains to the handler already there instead of replacing it. The editor is looked up through
    // gKept when the theme dies, not captured, so the handler does nothing if the editor was freed
    // or has moved on to another theme.
    theme.OnDestroy = [previous](TSeqTheme& t) {
      if (previous) previous(t);
      if (gKept && gKept->Theme() == &t) gKept->Forget();
    };
  }
  gKept->Exec();
}

void InstallSeqColorsDialog(void (*beforeShow)(TTrackMaster&)) {
  // The function pointer is copied into the hook, which outlives this call; a null one is skipped.
  TrackMasterColorsDialogHook() = [beforeShow](TTrackMaster& master) {
    if (beforeShow) beforeShow(master);
    ShowSeqColorsDialog(master);
  };
}
