/*
 * Edits the stored type and number of three controller assignments, with the combos as a view on
 * the global settings. LoadSettings has to run before the dialog is used: it keeps the values
 * found at opening and fills the number lists, which the constructor leaves empty. A type change
 * by the user is stored at once and refills that group's numbers. Accepting and rejecting both end
 * in done, which decides whether the kept values go back.
 */
#include "rack/gui/KeyboardSettingsDlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include "base/GlobalSettings.h"
#include "rack/OnScreenKeyboard.h"
#include "song/MidiHelpers.h"
#include "ui/WindowCaption.h"
#include "ui/gui/QuickButtonX.h"

namespace {

// Group g's settings: its entry in the keyboard's assignment table.
constexpr int kAssignOfGroup[3] = {kAssignUtil1, kAssignX, kAssignY};
constexpr const char* kGroupCaptions[3] = {"Util CC", "X CC", "Y CC"};

int StoredType(int g) { return ReadGlobalInt(kKbdSection, kKbdAssignKeys[kAssignOfGroup[g]].TypeKey, 0); }
int StoredNumber(int g) {
  const TKbdAssignKeys& k = kKbdAssignKeys[kAssignOfGroup[g]];
  return ReadGlobalInt(kKbdSection, k.NumberKey, k.DefaultNumber);
}
void StoreType(int g, int v) { WriteGlobalInt(kKbdSection, kKbdAssignKeys[kAssignOfGroup[g]].TypeKey, v); }
void StoreNumber(int g, int v) { WriteGlobalInt(kKbdSection, kKbdAssignKeys[kAssignOfGroup[g]].NumberKey, v); }

}  // namespace

TfrmKeyboardSettings::TfrmKeyboardSettings(QWidget* parent) : QDialog(parent) {
  setObjectName("frmKeyboardSettings");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromStdString(MakeWindowCaption("054", "Keyboard Settings")));
  setFixedSize(332, 235);
  for (int g = 0; g < 3; ++g) {
    auto* box = new QGroupBox(kGroupCaptions[g], this);
    box->setGeometry(8, 8 + g * 62, 316, 56);
    TypeCombo[g] = new QComboBox(box);
    TypeCombo[g]->setGeometry(8, 22, 100, 24);
    TypeCombo[g]->addItems({"Controller", "RPN", "NRPN", "ChanAft"});
    NumberCombo[g] = new QComboBox(box);
    NumberCombo[g]->setGeometry(116, 22, 192, 24);
    NumberCombo[g]->setMaxVisibleItems(20);
    connect(TypeCombo[g], &QComboBox::currentIndexChanged, this, [this, g] { TypeChanged(g); });
  }
  auto* ok = MakeDialogButton(this, "&Ok");
  ok->setGeometry(164, 198, 75, 28);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
  auto* defaults = new QPushButton("Defaults", this);
  defaults->setGeometry(249, 198, 75, 28);
  connect(defaults, &QPushButton::clicked, this, [this] { DefaultsClick(); });
}

void TfrmKeyboardSettings::LoadSettings() {
  // Later calls must not take the values again: DefaultsClick loads a second time, and a cancel
  // would then restore the defaults instead of the values found at opening.
  if (!Kept_) {
    for (int g = 0; g < 3; ++g) {
      Opening_[static_cast<size_t>(2 * g)] = StoredType(g);
      Opening_[static_cast<size_t>(2 * g + 1)] = StoredNumber(g);
    }
    Kept_ = true;
  }
  // Setting a combo's index fires TypeChanged, which stores and refills unless this count is above
  // zero. It is a count because FillNumbers raises it again inside this block.
  ++Loading_;
  for (int g = 0; g < 3; ++g) {
    const int t = StoredType(g);
    TypeCombo[g]->setCurrentIndex(t >= 0 && t <= 3 ? t : 0);
  }
  // Runs after the types are set, since FillNumbers takes the type from the combo.
  for (int g = 0; g < 3; ++g) FillNumbers(g);
  --Loading_;
}

void TfrmKeyboardSettings::FillNumbers(int g) {
  ++Loading_;
  QComboBox* c = NumberCombo[g];
  const int type = TypeCombo[g]->currentIndex();
  const int wanted = type == 1 || type == 2 ? 16384 : type == 3 ? 1 : 128;
  // The entry count tells which list is loaded, so a switch between RPN and NRPN keeps the 16384
  // entries and skips a slow refill.
  if (c->count() != wanted) {
    c->clear();
    QStringList items;
    items.reserve(wanted);
    if (wanted == 128) {
      for (int i = 0; i < 128; ++i) items << QString::number(i) + " - " + QString::fromStdString(ControllerName(i));
    } else if (wanted == 1) {
      items << "0 - N/A";
    } else {
      for (int i = 0; i < wanted; ++i) items << QString::number(i);
    }
    c->addItems(items);
  }
  const int n = StoredNumber(g);
  c->setCurrentIndex(n >= 0 && n < c->count() ? n : 0);
  // Writes the checked number back: a stored 300 under a 128-entry list selects index 0, and 0 is
  // stored.
  StoreNumber(g, c->currentIndex());
  --Loading_;
}

void TfrmKeyboardSettings::TypeChanged(int g) {
  if (Loading_ > 0) return;
  StoreType(g, TypeCombo[g]->currentIndex());
  FillNumbers(g);
}

void TfrmKeyboardSettings::OkClick() {
  for (int g = 0; g < 3; ++g) {
    StoreType(g, TypeCombo[g]->currentIndex());
    StoreNumber(g, NumberCombo[g]->currentIndex());
  }
  accept();
}

void TfrmKeyboardSettings::DefaultsClick() {
  for (int g = 0; g < 3; ++g) {
    StoreType(g, 0);
    StoreNumber(g, kKbdAssignKeys[kAssignOfGroup[g]].DefaultNumber);
  }
  LoadSettings();
}

void TfrmKeyboardSettings::done(int result) {
  // Without Kept_ the array still holds zeros, which would overwrite the settings.
  if (result != QDialog::Accepted && Kept_)
    for (int g = 0; g < 3; ++g) {
      StoreType(g, Opening_[static_cast<size_t>(2 * g)]);
      StoreNumber(g, Opening_[static_cast<size_t>(2 * g + 1)]);
    }
  QDialog::done(result);
}
