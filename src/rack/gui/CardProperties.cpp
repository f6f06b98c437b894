/*
 * Builds two modal dialogs for a rack card: an editor for its caption, description and property
 * list, and an about box. Property edits go into a working copy held by the scroll area, so the
 * caller's fields change only when the dialog is accepted and Store copies the results back. Load
 * has to run before the dialog is shown, since it fills the texts and creates one row per
 * property. The kind number of a property picks its editor: a choice list if PropertyChoices has
 * one, otherwise a spin box, a text line or just a label.
 */
#include "rack/gui/CardProperties.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

#include "base/UiServices.h"
#include "plugin/DSPPluginX.h"
#include "rack/Synth.h"
#include "ui/WindowCaption.h"
#include "ui/gui/QuickButtonX.h"

namespace {
constexpr int kMaxText = 255;
constexpr int kRowX = 4, kEditorX = 100, kEditorWidth = 120;

// Numbers the texts from 0 in the order given, so "Small", "Default", "Large" become 0, 1, 2. The
// position is the value written to the property: reordering a list or inserting in its middle
// changes what existing values mean.
std::vector<TPropertyChoice> Indexed(std::initializer_list<const char*> texts) {
  std::vector<TPropertyChoice> list;
  int32_t i = 0;
  for (const char* t : texts) list.push_back({t, i++});
  return list;
}
}  // namespace

// Maps a property kind to its selectable texts and the value each one stores. An empty result is
// meaningful: it sends MakeEditor on to its switch for number and text kinds, so a kind listed
// here never reaches that switch.
std::vector<TPropertyChoice> PropertyChoices(int32_t kind) {
  switch (kind) {
    case 1: return {{"True", 1}, {"False", 0}};
    case 5: return {{"Horizontal Fader", 1}, {"Vertical Fader", 2}, {"Knob Point", 3}, {"Knob Line", 8}, {"Switch", 4}};
    case 6:
      return {{"Range", 8},      {"Concave1", 90},      {"Concave2", 91},      {"Concave3", 92},    {"Convex1", 93},
              {"Convex2", 94},   {"Convex3", 95},       {"0..1", 59},          {"-1..1", 60},       {"0.001", 83},
              {"0.01", 46},      {"0.1", 88},           {"DBParam", 75},       {"BiConcave1", 96},  {"BiConcave2", 97},
              {"BiConvex1", 98}, {"BiConvex2", 99},     {"Finetune", 26},      {"Coarse", 25},      {"Percentage", 34},
              {"Waveform Type", 12}, {"Diatonic", 8},   {"Length Unit", 36},   {"Shape", 37},       {"Shape Type", 38},
              {"Off/On Switch", 11}, {"No/Yes Switch", 5}, {"Filter Type", 39}, {"Kilohertz", 49}};
    case 7: return Indexed({"Controller", "NRPN", "Pitchbend Wheel", "Key Aftertouch", "Channel Aftertouch"});
    case 8: return Indexed({"Small", "Default", "Large"});
    case 10: return Indexed({"Seconds", "Milliseconds"});
    case 11: return Indexed({"Normal", "Tile", "Stretch"});
    case 12: return Indexed({"Horizontal", "Vertical"});
    case 14: return Indexed({"Green", "Blue"});
    case 15: return Indexed({"Periodic", "Average"});
    case 16: return Indexed({"None", "Test Bits", "Silence", "Test And Silence", "Add noise"});
    default: return {};
  }
}

// ---- properties editor -------------------------------------------------------------------------

TSPPropertiesEditor::TSPPropertiesEditor(QWidget* parent) : QScrollArea(parent) {
  setObjectName("SPPropertiesEditor");
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content keeps the size that Load computes from its hand-placed rows, and the area scrolls
  // over it.
  setWidgetResizable(false);
}

// Returns null both for an index out of range and for a row that has only a label, so callers must
// check the result.
QWidget* TSPPropertiesEditor::RowEditor(int index) const {
  return index >= 0 && index < static_cast<int>(Editors_.size()) ? Editors_[static_cast<size_t>(index)] : nullptr;
}

// Creates the editor for one entry of Working_, or null. Each branch sets the initial value before
// connecting its signal, so building a row never writes to Working_; a value the widget has to
// round or clamp stays as loaded until the user edits it. The handlers keep the index and look the
// entry up on every change, because a reference could dangle once Load replaces the vector.
QWidget* TSPPropertiesEditor::MakeEditor(int index, QWidget* parent) {
  TCardProperty& p = Working_[static_cast<size_t>(index)];
  const auto choices = PropertyChoices(p.Kind);
  if (!choices.empty()) {
    auto* box = new QComboBox(parent);
    for (const auto& c : choices) box->addItem(c.Text);
    // Stays -1 when no choice matches the stored value. The box then shows no selection, and the
    // value is kept until the user picks something.
    int current = -1;
    // The scan stops at the first match. Kind 1 compares truth rather than numbers, so any nonzero
    // Flag selects "True" at index 0 and zero selects "False" at index 1.
    for (size_t i = 0; i < choices.size() && current < 0; ++i)
      if (p.Kind == 1 ? (choices[i].Value != 0) == (p.Flag != 0) : choices[i].Value == p.IntValue)
        current = static_cast<int>(i);
    box->setCurrentIndex(current);
    // The choices are captured by value because the local list is gone by the time the signal
    // fires.
    connect(box, &QComboBox::currentIndexChanged, this, [this, index, choices](int i) {
      if (i < 0) return;
      TCardProperty& q = Working_[static_cast<size_t>(index)];
      if (q.Kind == 1) q.Flag = choices[static_cast<size_t>(i)].Value != 0;
      else q.IntValue = choices[static_cast<size_t>(i)].Value;
    });
    return box;
  }
  switch (p.Kind) {
    case 2:
    case 9:
    case 13: {
      auto* spin = new QSpinBox(parent);
      // A QSpinBox covers 0 to 99 by default and would clamp other values, so the range is widened
      // to all of int32.
      spin->setRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
      spin->setValue(p.IntValue);
      connect(spin, &QSpinBox::valueChanged, this, [this, index](int v) { Working_[static_cast<size_t>(index)].IntValue = v; });
      return spin;
    }
    case 3: {
      auto* spin = new QDoubleSpinBox(parent);
      // Decimals come before the value, since setValue rounds to the current precision, which is 2
      // by default.
      spin->setDecimals(4);
      spin->setRange(-1e9, 1e9);
      spin->setValue(p.FloatValue);
      connect(spin, &QDoubleSpinBox::valueChanged, this,
              [this, index](double v) { Working_[static_cast<size_t>(index)].FloatValue = v; });
      return spin;
    }
    case 4: {
      auto* edit = new QLineEdit(QString::fromStdString(p.Text), parent);
      edit->setMaxLength(kMaxText);
      connect(edit, &QLineEdit::textEdited, this,
              [this, index](const QString& t) { Working_[static_cast<size_t>(index)].Text = t.toStdString(); });
      return edit;
    }
    default: return nullptr;  // a kind without an editor: the label only
  }
}

// Replaces the working copy and rebuilds all rows, dropping any edits not yet fetched through
// Working(). Editors_ is cleared first, so it holds no pointers to the previous rows when their
// content widget goes.
void TSPPropertiesEditor::Load(const std::vector<TCardProperty>& properties) {
  Working_ = properties;
  Editors_.clear();
  auto* content = new QWidget;
  int y = 4;
  for (int i = 0; i < static_cast<int>(Working_.size()); ++i) {
    const TCardProperty& p = Working_[static_cast<size_t>(i)];
    auto* label = new QLabel(QString::fromStdString(p.Name), content);
    label->setToolTip(QString::fromStdString(p.SecondName));
    QWidget* editor = MakeEditor(i, content);
    int height = label->sizeHint().height();
    if (editor) {
      editor->setToolTip(QString::fromStdString(p.SecondName));
      editor->setGeometry(kEditorX, y, kEditorWidth, editor->sizeHint().height());
      height = editor->height();
    }
    label->setGeometry(kRowX, y, kEditorX - kRowX - 4, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Null is pushed too, which keeps Editors_ indexed like Working_.
    Editors_.push_back(editor);
    y += height + 5;
  }
  content->resize(kEditorX + kEditorWidth + 8, y);
  setWidget(content);  // the old content is freed
  // The area grows with its rows up to 200 pixels and scrolls beyond that. With no properties y
  // stays 4 and the height is 79; from y = 125 on it is 200.
  ContentHeight_ = std::min(y + 75, 200);
  setMinimumHeight(ContentHeight_);
  setMaximumHeight(ContentHeight_);
}

// ---- properties form ---------------------------------------------------------------------------

TAForm_SynthCardProperties::TAForm_SynthCardProperties(QWidget* parent) : QDialog(parent) {
  setObjectName("AForm_SynthCardProperties");
  setWindowTitle(QString::fromStdString(MakeWindowCaption("116", "Plugin Properties")));
  setFixedWidth(349);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  pnlText = new QWidget(this);
  auto* grid = new QGridLayout(pnlText);
  edtName = new QLineEdit(pnlText);
  edtName->setObjectName("edtName");
  edtName->setReadOnly(true);
  edtCaption = new QLineEdit(pnlText);
  edtCaption->setObjectName("edtCaption");
  edtCaption->setMaxLength(kMaxText);
  moDescription = new QPlainTextEdit(pnlText);
  moDescription->setObjectName("moDescription");
  moDescription->setFixedHeight(60);
  // At most 255 characters, as the stored description.
  connect(moDescription, &QPlainTextEdit::textChanged, this, [this] {
    const QString t = moDescription->toPlainText();
    // Setting the text fires textChanged again, but the shortened text no longer exceeds the
    // limit, so the nesting ends after one step.
    if (t.size() > kMaxText) moDescription->setPlainText(t.left(kMaxText));
  });
  grid->addWidget(new QLabel("Name", pnlText), 0, 0);
  grid->addWidget(edtName, 0, 1);
  grid->addWidget(new QLabel("Caption", pnlText), 1, 0);
  grid->addWidget(edtCaption, 1, 1);
  grid->addWidget(new QLabel("Description", pnlText), 2, 0);
  grid->addWidget(moDescription, 2, 1);
  box->addWidget(pnlText);
  Editor = new TSPPropertiesEditor(this);
  Editor->setObjectName("pnlProperties");
  box->addWidget(Editor);
  auto* buttons = new QHBoxLayout;
  Button1 = MakeDialogButton(this, "Ok");
  Button1->setObjectName("Button1");
  // As the default button it also responds to Enter, which therefore passes through the caption
  // check in Button1Click.
  Button1->setDefault(true);
  Button2 = MakeDialogButton(this, "Cancel");
  Button2->setObjectName("Button2");
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  box->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &TAForm_SynthCardProperties::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TAForm_SynthCardProperties::Load(const TCardPropertiesFields& fields) {
  edtName->setText(QString::fromStdString(fields.Name));
  edtCaption->setText(QString::fromStdString(fields.Caption));
  moDescription->setPlainText(QString::fromStdString(fields.Description));
  Editor->Load(fields.Properties);
  // The editor's fixed height depends on the properties just loaded, so the dialog is resized
  // last; its width stays at 349.
  adjustSize();
}

// Caption and properties come from the slot, while name and description are overwritten with the
// card's own before the other overload fills the widgets.
void TAForm_SynthCardProperties::Load(const TDSPPLuginX& card, const TSynthCardSlot& slot) {
  TCardPropertiesFields fields = CardPropertiesFields(slot);
  fields.Name = card.GetDisplayName();
  fields.Description = card.Description;
  Load(fields);
}

// An empty caption leaves the dialog open with the user's edits intact; otherwise the dialog
// closes as accepted.
void TAForm_SynthCardProperties::Button1Click() {
  if (edtCaption->text().isEmpty()) {
    ShowInfoMessage("Must have a caption");
    return;
  }
  accept();
}

// Writes back the three editable parts. Name is left alone because its field is read-only.
void TAForm_SynthCardProperties::Store(TCardPropertiesFields& fields) const {
  fields.Description = moDescription->toPlainText().toStdString();
  fields.Caption = edtCaption->text().toStdString();
  fields.Properties = Editor->Working();
}

// Returns true only after Ok. On Cancel or Escape it returns before Store, so fields keeps its
// former contents.
bool ExecCardPropertiesDialog(TCardPropertiesFields& fields, QWidget* parent) {
  TAForm_SynthCardProperties dialog(parent);
  dialog.Load(fields);
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.Store(fields);
  return true;
}

// ---- about -------------------------------------------------------------------------------------

TAForm_AboutCard::TAForm_AboutCard(QWidget* parent) : QDialog(parent) {
  setObjectName("AForm_AboutCard");
  setWindowTitle(QString::fromStdString(MakeWindowCaption("006", "About ...")));
  resize(494, 279);
  auto* box = new QVBoxLayout(this);
  // Each label gets this dialog as its event filter, which lets a click on the text close the box.
  auto label = [&](const char* name, const char* hint) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setToolTip(hint);
    l->installEventFilter(this);
    box->addWidget(l);
    return l;
  };
  lblName = label("lblName", "Name of the Synthcard");
  lblAuthor = label("lblAuthor", "Author");
  lblVersion = label("lblVersion", "Version of Synthcard");
  moAbout = new QPlainTextEdit(this);
  moAbout->setObjectName("moAbout");
  moAbout->setReadOnly(true);
  moAbout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->addWidget(moAbout);
}

void TAForm_AboutCard::Fill(const TDSPPLuginX& card) {
  lblName->setText(QString::fromStdString(card.GetDisplayName()));
  lblAuthor->setText(QString::fromStdString("Author : " + card.Author));
  lblVersion->setText(QString::fromStdString("Version : " + std::to_string(card.Version)));
  moAbout->setPlainText(QString::fromStdString(card.Description));
}

// Handles presses on the dialog's bare background; those on the labels are caught in eventFilter.
void TAForm_AboutCard::mousePressEvent(QMouseEvent*) { accept(); }

bool TAForm_AboutCard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && qobject_cast<QLabel*>(watched)) {
    accept();
    // Returning true consumes the press, so the label does not handle it as well.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void ShowCardAbout(const TDSPPLuginX& card, QWidget* parent) {
  TAForm_AboutCard dialog(parent);
  dialog.Fill(card);
  dialog.exec();
}
