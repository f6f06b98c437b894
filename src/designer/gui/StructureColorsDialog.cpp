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

#include "designer/gui/DesignerDialogs.h"
#include "ui/WindowCaption.h"
#include "ui/gui/ColorCombo.h"

namespace structure_colors_local {
const char* const kColorNames[11][2] = {
    {"ccBkGnd", "Background"},       {"ccFGnd", "Foreground"},         {"ccWire", "Wire Default"},
    {"ccFbkWire", "Feedback Wire"},  {"ccCriticalWire", "Critical Wire"}, {"ccLiveWire", "Constant Wire"},
    {"ccSelected", "Selected"},      {"ccUnselected", "Unselected"},   {"ccSelectedText", "Selected Text"},
    {"ccUnselectedText", "Unselected Text"}, {"ccIO", "IO"}};
constexpr int kColorsHelp = 1205;
}  // namespace structure_colors_local
using namespace structure_colors_local;

TfrmSCDColors::TfrmSCDColors(QWidget* parent) : QDialog(parent) {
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
    connect(Defaults[i], &QPushButton::clicked, this, [this, i] { DefaultsClicked(i + 1); });
  }
  root->addLayout(defaults);
  auto* buttons = new QHBoxLayout;
  Button1 = new QPushButton("&Ok");
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("&Cancel");
  Button2->setObjectName("Button2");
  Button3 = new QPushButton("&Help");
  Button3->setObjectName("Button3");
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);
  root->addLayout(buttons);
  connect(cbxSCDUseWindowsColors, &QCheckBox::clicked, this, [this] { UseWindowsColorsClicked(); });
  connect(Button4, &QPushButton::clicked, this, [this] { ChooseFont(); });
  connect(Button1, &QPushButton::clicked, this, [this] {
    StructureSchemeChanged();
    accept();
  });
  connect(Button2, &QPushButton::clicked, this, [this] { Cancel(); });
  Button3->setEnabled(bool(TDesignerFieldDialog::HelpHook()));
  connect(Button3, &QPushButton::clicked, this, [] {
    if (TDesignerFieldDialog::HelpHook()) TDesignerFieldDialog::HelpHook()(kColorsHelp);
  });
}

void TfrmSCDColors::FillCombos() {
  const bool loaded = Loaded_;
  Loaded_ = false;
  const TStructureScheme& s = StructureScheme();
  for (int i = 0; i < 11; ++i) Combos[i]->SetColor(s.Colors[i]);
  cbxSCDUseWindowsColors->setChecked(s.UseWindowsColors);
  gb1->setEnabled(!s.UseWindowsColors);
  edtFont->setText(QString::fromStdString(s.FontName));
  Loaded_ = loaded;
}

void TfrmSCDColors::Prepare() {
  Saved_ = StructureScheme();
  Loaded_ = false;
  FillCombos();
  Loaded_ = true;
}

void TfrmSCDColors::ColorsChanged() {
  if (!Loaded_) return;
  TStructureScheme& s = StructureScheme();
  for (int i = 0; i < 11; ++i) s.Colors[i] = Combos[i]->Color();
  s.UseWindowsColors = cbxSCDUseWindowsColors->isChecked();
  StructureSchemeChanged();
}

void TfrmSCDColors::UseWindowsColorsClicked() {
  StructureScheme().UseWindowsColors = cbxSCDUseWindowsColors->isChecked();
  gb1->setEnabled(!StructureScheme().UseWindowsColors);
  edtFont->setText(QString::fromStdString(StructureScheme().FontName));
  StructureSchemeChanged();
}

void TfrmSCDColors::DefaultsClicked(int set) {
  ApplyDefaultStructureColors(set);
  FillCombos();
  StructureSchemeChanged();
}

void TfrmSCDColors::ChooseFont() {
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, StructureScheme().Font(), this);
  if (!ok) return;
  StructureScheme().FontName = f.family().toStdString();
  StructureScheme().FontSize = f.pointSize() > 0 ? f.pointSize() : 8;
  edtFont->setText(f.family());
  StructureSchemeChanged();
}

void TfrmSCDColors::Cancel() {
  TStructureScheme& s = StructureScheme();
  std::copy(std::begin(Saved_.Colors), std::end(Saved_.Colors), s.Colors);
  s.UseWindowsColors = Saved_.UseWindowsColors;
  s.FontName = Saved_.FontName;
  s.FontSize = Saved_.FontSize;
  s.FontColor = Saved_.FontColor;
  StructureSchemeChanged();
  reject();
}

bool ExecStructureColorsDialog(QWidget* parent) {
  TfrmSCDColors dialog(parent);
  dialog.Prepare();
  return dialog.exec() == QDialog::Accepted;
}
