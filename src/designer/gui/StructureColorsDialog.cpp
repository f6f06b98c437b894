/*
 * Edits a private copy of the colours fields: the widgets are filled from its look, and a change
 * goes back into the look and out through the fields' preview callback. Loaded_ keeps the filling
 * of the widgets from being taken for a user's change. ExecStructureColorsDialog runs the dialog
 * modally and copies the fields back to the caller on OK.
 */
#include "designer/gui/StructureColorsDialog.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "designer/gui/DesignerDialogs.h"
#include "ui/WindowCaption.h"
#include "ui/gui/ColorCombo.h"
#include "ui/gui/QuickButtonX.h"

namespace structure_colors_local {
// The object name and the label for one colour. The row number is also the index into Combos and
// into the look's Colors, so a moved row would put its label on another colour.
const char* const kColorNames[11][2] = {
    {"ccBkGnd", "Background"},       {"ccFGnd", "Foreground"},         {"ccWire", "Wire Default"},
    {"ccFbkWire", "Feedback Wire"},  {"ccCriticalWire", "Critical Wire"}, {"ccLiveWire", "Constant Wire"},
    {"ccSelected", "Selected"},      {"ccUnselected", "Unselected"},   {"ccSelectedText", "Selected Text"},
    {"ccUnselectedText", "Unselected Text"}, {"ccIO", "IO"}};
constexpr int kColorsHelp = 1205;
}  // namespace structure_colors_local
using namespace structure_colors_local;

// Loaded_ is still false while the widgets are built and filled, so opening the dialog sends no
// preview.
TfrmSCDColors::TfrmSCDColors(const TStructureColorsFields& fields, QWidget* parent)
    : QDialog(parent), Fields_(fields) {
  setObjectName("frmSCDColors");
  setWindowTitle(QString::fromStdString(MakeWindowCaption("112", "Vevave Vivezed Colors")));
  auto* root = new QVBoxLayout(this);
  cbxSCDUseWindowsColors = new QCheckBox("Use windows colors");
  cbxSCDUseWindowsColors->setObjectName("cbxSCDUseWindowsColors");
  root->addWidget(cbxSCDUseWindowsColors);
  gb1 = new QGroupBox("Colors");
  gb1->setObjectName("gb1");
  auto* grid = new QGridLayout(gb1);
  for (int i = 0; i < 11; ++i) {
    Combos[i] = new TSelectColorComboBoxNew(gb1);
    Combos[i]->setObjectName(kColorNames[i][0]);
    Combos[i]->setMinimumWidth(140);
    Combos[i]->OnChange = [this](TSelectColorComboBoxNew*) { ColorsChanged(); };
    grid->addWidget(new QLabel(kColorNames[i][1]), i, 0);
    grid->addWidget(Combos[i], i, 1);
  }
  root->addWidget(gb1);
  auto* fontRow = new QHBoxLayout;
  edtFont = new QLineEdit;
  edtFont->setObjectName("edtFont");
  edtFont->setReadOnly(true);
  Button4 = new QPushButton("...");
  Button4->setObjectName("Button4");
  fontRow->addWidget(edtFont);
  fontRow->addWidget(Button4);
  root->addLayout(fontRow);
  auto* defaults = new QHBoxLayout;
  const char* const names[4] = {"btnDefaults", "Button5", "Button6", "Button7"};
  for (int i = 0; i < 4; ++i) {
    Defaults[i] = new QPushButton(QString("Defaults %1").arg(i + 1));
    Defaults[i]->setObjectName(names[i]);
    defaults->addWidget(Defaults[i]);
    // The sets count from 1 while the buttons count from 0: Defaults[0] asks for set 1,
    // Defaults[3] for set 4.
    connect(Defaults[i], &QPushButton::clicked, this, [this, i] { DefaultsClicked(i + 1); });
  }
  root->addLayout(defaults);
  auto* buttons = new QHBoxLayout;
  Button1 = MakeDialogButton(nullptr, "&Ok");
  Button1->setObjectName("Button1");
  Button2 = MakeDialogButton(nullptr, "&Cancel");
  Button2->setObjectName("Button2");
  Button3 = MakeDialogButton(nullptr, "&Help");
  Button3->setObjectName("Button3");
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);
  root->addLayout(buttons);
  // The clicked signal comes from the user only; the setChecked in FillCombos does not raise it,
  // so loading a look does not run this handler.
  connect(cbxSCDUseWindowsColors, &QCheckBox::clicked, this, [this] { UseWindowsColorsClicked(); });
  connect(Button4, &QPushButton::clicked, this, [this] { ChooseFont(); });
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  // Without a help hook the button is greyed out. The hook is looked up again on the click,
  // because it may have been changed meanwhile.
  Button3->setEnabled(bool(TDesignerFieldDialog::HelpHook()));
  connect(Button3, &QPushButton::clicked, this, [] {
    if (TDesignerFieldDialog::HelpHook()) TDesignerFieldDialog::HelpHook()(kColorsHelp);
  });
  FillCombos();
  Loaded_ = true;
}

// Puts the old Loaded_ back at the end instead of setting it to true: the constructor's call
// leaves it false, a later call leaves it true.
void TfrmSCDColors::FillCombos() {
  const bool loaded = Loaded_;
  Loaded_ = false;
  const TStructureLook& look = Fields_.Look;
  for (int i = 0; i < 11; ++i) Combos[i]->SetColor(look.Colors[static_cast<size_t>(i)]);
  cbxSCDUseWindowsColors->setChecked(look.UseWindowsColors);
  gb1->setEnabled(!look.UseWindowsColors);
  edtFont->setText(QString::fromStdString(look.FontName));
  Loaded_ = loaded;
}

void TfrmSCDColors::Preview() {
  if (Fields_.Preview) Fields_.Preview(Fields_.Look);
}

// Reads all eleven combos back, whichever one changed.
void TfrmSCDColors::ColorsChanged() {
  if (!Loaded_) return;
  TStructureLook& look = Fields_.Look;
  for (int i = 0; i < 11; ++i) look.Colors[static_cast<size_t>(i)] = Combos[i]->Color();
  look.UseWindowsColors = cbxSCDUseWindowsColors->isChecked();
  Preview();
}

// Leaves the look's Colors alone, so the user's own colours come back when the box is unticked.
void TfrmSCDColors::UseWindowsColorsClicked() {
  Fields_.Look.UseWindowsColors = cbxSCDUseWindowsColors->isChecked();
  gb1->setEnabled(!Fields_.Look.UseWindowsColors);
  edtFont->setText(QString::fromStdString(Fields_.Look.FontName));
  Preview();
}

// Replaces the whole look, font and check box state included, then loads the widgets from it. Does
// nothing when the fields supply no default sets.
void TfrmSCDColors::DefaultsClicked(int set) {
  if (!Fields_.DefaultSet) return;
  Fields_.Look = Fields_.DefaultSet(set);
  FillCombos();
  Preview();
}

void TfrmSCDColors::ChooseFont() {
  bool ok = false;
  QFont current(QString::fromStdString(Fields_.Look.FontName));
  // Limits what the font dialog opens with: a stored size of 0 opens as 4, one of 60 as 48. The
  // stored size itself changes only on OK.
  current.setPointSize(std::clamp(Fields_.Look.FontSize, 4, 48));
  const QFont f = QFontDialog::getFont(&ok, current, this);
  if (!ok) return;
  Fields_.Look.FontName = f.family().toStdString();
  // Qt reports a point size of -1 for a font sized in pixels; 8 is stored then.
  Fields_.Look.FontSize = f.pointSize() > 0 ? f.pointSize() : 8;
  edtFont->setText(f.family());
  Preview();
}

// On Cancel the caller's fields stay as they were, but previews may already have shown other
// looks, so the caller has to bring the old one back.
bool ExecStructureColorsDialog(TStructureColorsFields& fields, QWidget* parent) {
  TfrmSCDColors dialog(fields, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  fields = dialog.Fields();
  return true;
}
