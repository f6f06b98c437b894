/*
 * Builds the modal dialogs for a design's information and settings, a port, a processor and a
 * panel preset. Each dialog works on its own copy of a plain fields struct: the constructor fills
 * the widgets from it, and OK runs Validate, then Store, then closes. The Exec functions at the
 * end run a dialog through one shared template, which copies the fields back to the caller only
 * after OK. The processor dialog is the data-driven one, since its option controls are made from
 * captions, and each caption serves as label, object name and key into the value map.
 */
#include "designer/gui/DesignerDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <set>

#include "base/PictureFontBlocks.h"
#include "designer/DesignerProperties.h"
#include "designer/ProcessorList.h"
#include "ui/WindowCaption.h"
#include "ui/gui/QtText.h"
#include "ui/gui/QuickButtonX.h"

namespace {

// Help topics of the program's help table: the plug-in information page and
// the signal-processor properties page.
constexpr int kPlugInfoHelp = 1074;
constexpr int kProcessorHelp = 1077;

// Dialog text goes into the field structs as UTF-8, which is what toStdString produces.
std::string S(const QString& s) { return s.toStdString(); }

// A missing key reads as an empty string and isn't inserted into the map. A check box without a
// stored value therefore starts unticked and a text field starts empty.
std::string Get(const std::map<std::string, std::string>& f, const std::string& key) {
  auto it = f.find(key);
  return it == f.end() ? std::string() : it->second;
}

// The limit is set after the text, and QLineEdit cuts text that is already too long. A
// 40-character name opened with a limit of 32 shows its first 32 characters, and those are what OK
// stores.
QLineEdit* Edit(const char* name, const std::string& text, int maxLength = 255) {
  auto* e = new QLineEdit(Q(text));
  e->setObjectName(name);
  e->setMaxLength(maxLength);
  return e;
}

// Membership here is what makes an option a check box, whose value is kept as "1" or "0". A yes/no
// option that is left out of the set ends up as a plain text field. The test goes by caption
// alone, so a caption gets the same kind of control on every panel that uses it.
const std::set<std::string>& CheckCaptions() {
  static const std::set<std::string> s = {"Horizontal", "On Off Switch", "Slider", "VU meter", "Show Caption",
                                          "Show Value", "Value Edit", "In Presets", "Fast Update",
                                          "Picture Transparent", "Loop", "Interpolate", "In Parent Panel",
                                          "Icon Transparent", kGateVelocityCaption, kNoteVelocityCaptions[0],
                                          kNoteVelocityCaptions[1], kNoteVelocityCaptions[2], kTempoPercentCaption,
                                          "Reset for note on", kLogarithmicCaption, "Bandlimited", "Blend", "Sync"};
  // The set is built on the first call and then shared, so the returned reference stays good for
  // the rest of the run.
  return s;
}

// An empty result means that the caption is not a drop-down, and the constructor then falls back
// to a text field. The texts are more than display: Store writes the chosen text back as the
// option's value, so rewording a choice also changes what is stored and which stored values are
// matched on opening.
QStringList ChoicesOf(const std::string& caption) {
  QStringList out;
  // The tests don't chain with else because the captions are distinct, so at most one of them adds
  // entries.
  if (caption == "Midi Type")
    for (const auto& [n, c] : MidiTypeChoices()) out << Q(n);
  if (caption == "Data Type")
    for (const auto& [n, c] : DataTypeChoices()) out << Q(n);
  if (caption == "VU Method") out << "Periodic" << "Average";
  if (caption == "Draw Style") out << "Normal" << "Tile" << "Stretch";
  if (caption == "Time Unit") out << "Seconds" << "Milliseconds";
  if (caption == "Undenormalize")
    for (const std::string& n : UndenormalizeChoices()) out << Q(n);
  return out;
}

// The fixed note some option panels carry under their controls.
const char* NoteOf(const std::string& panel) {
  if (panel == "KeyRange")
    return "Note will only be processed if pitch is between or equal to minimum  and maximum key values.";
  if (panel == "MultiRelay") return "Only passes On inputs for a period of one sample when input crosses threshold";
  return nullptr;
}

// Every control an option panel has; the fields name the ones shown.
std::vector<std::string> PanelCaptions(const std::string& panel, const TProcessorPropertiesFields& f) {
  // For the panels named here the control set is fixed, and f.Shown only decides which of the
  // controls are visible. A caption in f.Shown that is not in the panel's list gets no control at
  // all.
  if (panel == "Fader")
    return {"Value", "Min", "Max", "Inputs", "Increment", "Sections", "Horizontal", "On Off Switch", "Slider",
            "VU meter", "Show Caption", "Show Value", "Value Edit", "Control Order", "Midi Number", "Midi Type",
            "Data Type", "In Presets", "Fast Update", "VU Method"};
  if (panel == "Picture") return {"Draw Style", "Picture Transparent"};
  if (panel == "Delay") return {"Max Delay", "Time Unit", "Loop", "Interpolate"};
  if (panel == "EnvGen") return {"On Sections", "Release Sections"};
  if (panel == "Custom") return {"In Parent Panel", "Icon Transparent"};
  if (panel == "KeyRange")
    return {"Minimum Key Value", "Maximum Key Value", kGateVelocityCaption, kNoteVelocityCaptions[0],
            kNoteVelocityCaptions[1], kNoteVelocityCaptions[2]};
  if (panel == "Controller") return {"Controller Number", "Controller Min", "Controller Max"};
  if (panel == "OneSampleDelay") return {"Initial Value", "Reset for note on", "Undenormalize"};
  if (panel == "Noise") return {"Noise Average", "Random Seed", "Reset for note on"};
  if (panel == "RampOsc") return {"Ramp Count", "BWLT Length", "Oversample", "Bandlimited", "Blend"};
  if (panel == "MultiRelay") return {"Section Count", "Sync"};
  // A panel without a list of its own gets just the captions the caller asks to show, so none of
  // its controls are hidden.
  return f.Shown;
}

// The result points at a string literal, so callers may keep it. A caption without an entry gives
// an empty tooltip.
const char* HintOf(const std::string& caption) {
  static const std::map<std::string, const char*> hints = {
      {"Midi Number", "The MIDI controller number"},
      {"Control Order", "Order of the control in the  parameters"},
      {"Midi Type", "Type of MIDI events which will drive the control."},
      {"Data Type", "Can be used provide more informative display of the parameter meaning."},
      {"In Presets", "If checked, the control will be in the presets"},
      {"Fast Update", "Specifies to process all inputs of switch so that when switching the design is not re-evaluated."},
      {"Value Edit", "Makes fader or switch a value  that can be edited with the mouse."},
      {"VU Method", "Mode for determining VU level."},
      {"On Off Switch", "Check to make the switch like a button. Only used when there are two inputs."},
      {"VU meter", "Uncheck for a led."},
      {"Max Delay", "Max delay in milliseconds"},
      {"Time Unit", "Time unit for the delay length input signal"},
      {"Loop", "Does not apply to all delay types"},
      {"Interpolate", "Does no apply to all delay types"},
      {"In Parent Panel", "Puts this panel int the parent. "},
      {"Undenormalize", "Type of undenormalization function to use."}};
  auto it = hints.find(caption);
  return it == hints.end() ? "" : it->second;
}

}  // namespace

// ---- base ------------------------------------------------------------------------------------------

TDesignerFieldDialog::TDesignerFieldDialog(QWidget* parent) : QDialog(parent) {}

// One hook serves all the dialogs. It is a function-local static, so it exists as soon as anyone
// asks for it, whatever the order of static initialisation. Install it before a dialog is built,
// because AddButtons decides then whether Help is enabled.
std::function<void(int)>& TDesignerFieldDialog::HelpHook() {
  static std::function<void(int)> hook;
  return hook;
}

// Sets Ok_, so a constructor that wires the Return key to Ok_ must do so after this call. A help
// context of 0 means the dialog has no Help button.
void TDesignerFieldDialog::AddButtons(QLayout* into, int helpContext) {
  // The buttons are made without a parent. They become children of the window, and are deleted
  // with it, once the layout they are added to belongs to a widget.
  auto* ok = MakeDialogButton(nullptr, "&Ok");
  ok->setObjectName("btnOk");
  ok->setDefault(true);
  auto* cancel = MakeDialogButton(nullptr, "&Cancel");
  cancel->setObjectName("btnCancel");
  into->addWidget(ok);
  into->addWidget(cancel);
  if (helpContext != 0) {
    auto* h = MakeDialogButton(nullptr, "&Help");
    h->setObjectName("btnHelp");
    into->addWidget(h);
    if (HelpHook()) {
      connect(h, &QPushButton::clicked, this, [helpContext] {
        // The hook is tested again at the click, since it may have been cleared while the dialog
        // was open and calling an empty std::function throws.
        if (HelpHook()) HelpHook()(helpContext);
      });
    } else {
      h->setEnabled(false);
      h->setToolTip("No help viewer in this program");
    }
  }
  Ok_ = ok;
  // The order matters: a failed Validate returns before anything is stored and leaves the dialog
  // open with the user's input, and Store must finish before accept ends exec, because the caller
  // reads the fields right after that.
  connect(ok, &QPushButton::clicked, this, [this] {
    if (!Validate()) return;
    Store();
    accept();
  });
  // Cancel skips Store, so edits still in the widgets are dropped.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- design information ------------------------------------------------------------------------------

TAForm_SCDesignInfo::TAForm_SCDesignInfo(const TDesignInfoFields& f, QWidget* parent)
    : TDesignerFieldDialog(parent), Fields_(f) {
  setWindowTitle(Q(MakeWindowCaption("105", "Design Info", "SPDesignInfoDlg")));
  auto* form = new QFormLayout;
  edtDesigner = Edit("edtDesigner", f.Author);
  edtDesigner->setToolTip("Name of Synthcard Design Designer (The Author/Programmer).");
  edtEmail = Edit("edtEmail", f.EMail);
  edtEmail->setToolTip("Email address of designer");
  edtWebsite = Edit("edtWebsite", f.Website);
  edtWebsite->setToolTip("Designers website - get more designs here");
  edtCaption = Edit("edtCaption", f.Caption);
  edtCaption->setToolTip("This is the caption that will be applied to synthcards when the design is loaded .");
  moInfo1 = new QPlainTextEdit(Q(f.Info));
  moInfo1->setObjectName("moInfo1");
  moInfo1->setToolTip("Extra information / instructions");
  auto* author = new QLabel("Author");
  author->setToolTip(edtDesigner->toolTip());
  form->addRow(author, edtDesigner);
  form->addRow("E-Mail", edtEmail);
  form->addRow("Website", edtWebsite);
  form->addRow("Caption", edtCaption);
  form->addRow("Info", moInfo1);
  edtVSTid = Edit("edtVSTid", f.VstId);
  auto* desc = new QLabel(
      "A four letter ID for your plugin when saved as VST. Only change it if there is a specific need to. The default "
      "was randomally generated.");
  desc->setObjectName("lblVstDesc");
  desc->setWordWrap(true);
  auto* idLabel = new QLabel("VST Id");
  form->addRow(idLabel, edtVSTid);
  form->addRow(desc);
  // The VST id, its label and its description are shown or hidden together, and only for a
  // top-level design. The widgets are created in either case, so the edtVSTid pointer is valid
  // whatever the flag says.
  const bool top = f.TopLevel;
  for (QWidget* w : {static_cast<QWidget*>(edtVSTid), static_cast<QWidget*>(desc), static_cast<QWidget*>(idLabel)})
    w->setVisible(top);
  auto* buttons = new QHBoxLayout;
  AddButtons(buttons, kPlugInfoHelp);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addLayout(buttons);
}

void TAForm_SCDesignInfo::Store() {
  Fields_.Author = S(edtDesigner->text());
  Fields_.EMail = S(edtEmail->text());
  Fields_.Website = S(edtWebsite->text());
  Fields_.Caption = S(edtCaption->text());
  Fields_.Info = S(moInfo1->toPlainText());
  // While the id row is hidden the user can't have changed it, so the id that came in is kept as
  // it was.
  if (Fields_.TopLevel) Fields_.VstId = S(edtVSTid->text());
}

// ---- settings ----------------------------------------------------------------------------------------

TAForm_SCDSettings::TAForm_SCDSettings(const TDesignSettingsFields& f, QWidget* parent)
    : TDesignerFieldDialog(parent), Fields_(f) {
  setWindowTitle(Q(MakeWindowCaption("111", "Synthcard Design Settings", "SPSCDSettingsDlg")));
  auto* all = new QVBoxLayout(this);
  // Builds one pair of radio buttons and puts them into the caller's two-element array, where the
  // position is the stored value: into[0] stands for 0 and into[1] for 1. Each pair has its own
  // group box as parent, which makes the two buttons exclude each other without affecting the
  // other pair.
  auto group = [&](const char* name, const char* title, const char* a, const char* b, QRadioButton** into) {
    auto* g = new QGroupBox(title);
    g->setObjectName(name);
    auto* l = new QVBoxLayout(g);
    into[0] = new QRadioButton(a);
    into[1] = new QRadioButton(b);
    l->addWidget(into[0]);
    l->addWidget(into[1]);
    all->addWidget(g);
  };
  group("rgFeedbackMethod", "Feedback", "Calculate feedback for every sample - slower",
        "Calculate feedback as buffer - not accurate", Feedback_);
  group("rgUndenormalizationMethod", "Feedback Un-Denormalization", "Test Bits", "Add Noise", Undenormalization_);
  // Only 1 selects the second button; any other number falls back to the first. A stored 2
  // therefore opens as 0, and OK writes 0.
  Feedback_[f.Feedback == 1 ? 1 : 0]->setChecked(true);
  Undenormalization_[f.Undenormalization == 1 ? 1 : 0]->setChecked(true);
  auto* buttons = new QHBoxLayout;
  AddButtons(buttons, 0);
  auto* defaults = new QPushButton("Defaults");
  defaults->setObjectName("btnDefaults");
  buttons->addWidget(defaults);
  // Defaults only moves the radio buttons, to feedback 1 and un-denormalization 0. Nothing reaches
  // the fields until OK, so Cancel still undoes it.
  connect(defaults, &QPushButton::clicked, this, [this] {
    Feedback_[1]->setChecked(true);
    Undenormalization_[0]->setChecked(true);
  });
  all->addLayout(buttons);
}

// One button of each pair is ticked from the constructor on, so testing the second button is
// enough to tell 0 from 1.
void TAForm_SCDSettings::Store() {
  Fields_.Feedback = Feedback_[1]->isChecked() ? 1 : 0;
  Fields_.Undenormalization = Undenormalization_[1]->isChecked() ? 1 : 0;
}

// ---- port --------------------------------------------------------------------------------------------

TAForm_SPIOProperties::TAForm_SPIOProperties(const TPortPropertiesFields& f, QWidget* parent)
    : TDesignerFieldDialog(parent), Fields_(f) {
  setWindowTitle(Q(MakeWindowCaption("106", "IO Properties", "SPIOPropertiesDlg")));
  auto* form = new QFormLayout;
  edtName = Edit("edtName", f.Name, 32);
  edtLabel = Edit("edtLabel", f.Label, 32);
  moDescription = new QPlainTextEdit(Q(f.Description));
  moDescription->setObjectName("moDescription");
  edtType = Edit("edtType", f.Type);
  // The type is shown for information only: it can't be edited, and Store doesn't write it back.
  edtType->setReadOnly(true);
  form->addRow("Name", edtName);
  form->addRow("Label", edtLabel);
  form->addRow("Description", moDescription);
  form->addRow("Type", edtType);
  auto* buttons = new QHBoxLayout;
  AddButtons(buttons, 0);
  // Return in the label field acts as a click on OK, so it goes through Validate too. Ok_ is set
  // by AddButtons, which is why this connection comes after it.
  connect(edtLabel, &QLineEdit::returnPressed, Ok_, &QAbstractButton::click);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addLayout(buttons);
}

// Both fields are checked before returning, so a port with neither label nor name brings up two
// messages, the label's first. Trimming is for the test only; Store keeps the text as typed.
bool TAForm_SPIOProperties::Validate() {
  bool ok = true;
  if (TrimControl(S(edtLabel->text())).empty()) {
    Ui().ShowInfoMessage("Must have a label");
    ok = false;
  }
  if (TrimControl(S(edtName->text())).empty()) {
    Ui().ShowInfoMessage("Must have a name");
    ok = false;
  }
  return ok;
}

void TAForm_SPIOProperties::Store() {
  Fields_.Name = S(edtName->text());
  Fields_.Label = S(edtLabel->text());
  Fields_.Description = S(moDescription->toPlainText());
}

// ---- processor ---------------------------------------------------------------------------------------

TAForm_SPProperties::TAForm_SPProperties(const TProcessorPropertiesFields& f, QWidget* parent)
    : TDesignerFieldDialog(parent), Fields_(f) {
  setWindowTitle(Q(MakeWindowCaption("103", "Audio Processor Properties", "SPAudioProcessorPropertiesDlg")));
  auto* all = new QVBoxLayout(this);
  // No margins and no spacing, because the fixed height computed at the end is just the sum of the
  // three stacked parts plus 2 pixels.
  all->setContentsMargins(0, 0, 0, 0);
  all->setSpacing(0);
  Texts_ = new QWidget;
  Texts_->setObjectName("TextPanel");
  auto* form = new QFormLayout(Texts_);
  edtName = Edit("edtName", f.Name);
  edtCaption = Edit("edtCaption", f.Caption);
  moDescription = new QPlainTextEdit(Q(f.Description));
  moDescription->setObjectName("moDescription");
  moDescription->setFixedHeight(60);
  form->addRow("Name", edtName);
  form->addRow("Caption", edtCaption);
  form->addRow("Description", moDescription);
  all->addWidget(Texts_);
  const std::string& panel = f.Panel;
  // With an empty panel name there is no option panel: Panel_ is not created here, Controls_ gets
  // no entries, and only the text fields and the buttons remain.
  if (!panel.empty()) {
    Panel_ = new QWidget;
    Panel_->setObjectName(Q(panel + "Panel"));
    auto* options = new QFormLayout(Panel_);
    const std::vector<std::string>& shown = f.Shown;
    for (const std::string& caption : PanelCaptions(panel, f)) {
      QWidget* w = nullptr;
      QLabel* label = nullptr;
      // The kind of control follows from the caption: check box if listed in CheckCaptions,
      // drop-down if ChoicesOf has entries, text field otherwise. Only the last two get a separate
      // label, as a check box carries its own text.
      if (CheckCaptions().count(caption)) {
        auto* c = new QCheckBox(Q(caption));
        c->setChecked(Get(f.Values, caption) == "1");
        options->addRow(c);
        w = c;
      } else if (QStringList choices = ChoicesOf(caption); !choices.isEmpty()) {
        auto* c = new QComboBox;
        c->addItems(choices);
        // The drop-down isn't editable, so a stored text that matches no choice leaves the first
        // entry selected. "Time Unit" without a value thus shows "Seconds", and OK stores
        // "Seconds".
        c->setCurrentText(Q(Get(f.Values, caption)));
        label = new QLabel(Q(caption));
        options->addRow(label, c);
        w = c;
      } else {
        auto* e = Edit("", Get(f.Values, caption), 36);
        label = new QLabel(Q(caption));
        options->addRow(label, e);
        w = e;
      }
      w->setObjectName(Q(caption));
      w->setToolTip(HintOf(caption));
      // This caption also occurs on the Noise panel, where the text would not fit, so the hint is
      // set here by panel and not in HintOf.
      if (panel == "OneSampleDelay" && caption == "Reset for note on")
        w->setToolTip("Each note on resets the feedback loop to start at the initial value. Good for modelling.");
      // At most one caption can be disabled this way. Disabling also protects the value, since
      // Store passes over disabled controls.
      if (f.Disabled == caption) w->setEnabled(false);
      // The label has to be hidden along with its control, or the form would keep a row with a
      // caption and nothing beside it.
      const bool visible = std::find(shown.begin(), shown.end(), caption) != shown.end();
      w->setVisible(visible);
      if (label) label->setVisible(visible);
      // Hidden controls are registered as well, so OptionControl finds them and Store writes their
      // values.
      Controls_[caption] = w;
    }
    if (const char* note = NoteOf(panel)) {
      auto* l = new QLabel(note);
      l->setWordWrap(true);
      options->addRow(l);
    }
    all->addWidget(Panel_);
  }
  Buttons_ = new QWidget;
  Buttons_->setObjectName("ButtonBar");
  auto* buttons = new QHBoxLayout(Buttons_);
  AddButtons(buttons, kProcessorHelp);
  connect(edtCaption, &QLineEdit::returnPressed, Ok_, &QAbstractButton::click);
  all->addWidget(Buttons_);
  // Measured last, when all rows exist and the unwanted ones are hidden, because hidden rows don't
  // count towards the size hint. Measured earlier, the fixed height would not match the content.
  const int height = Buttons_->sizeHint().height() + (Panel_ ? Panel_->sizeHint().height() : 0) +
                     Texts_->sizeHint().height() + 2;
  setFixedHeight(height);
}

// Looks a control up by its caption, exactly as spelled in the panel's list. Null means that this
// panel has no such control; a control that is merely hidden is still returned.
QWidget* TAForm_SPProperties::OptionControl(const std::string& caption) const {
  auto it = Controls_.find(caption);
  return it == Controls_.end() ? nullptr : it->second;
}

// Only a completely empty caption is refused. The text is not trimmed first, and the name may be
// empty.
bool TAForm_SPProperties::Validate() {
  if (!S(edtCaption->text()).empty()) return true;
  Ui().ShowInfoMessage("Must have a caption");
  return false;
}

void TAForm_SPProperties::Store() {
  Fields_.Name = S(edtName->text());
  Fields_.Caption = S(edtCaption->text());
  Fields_.Description = S(moDescription->toPlainText());
  // Hidden controls are written too. On a Delay panel that shows only "Max Delay" and has no value
  // for "Loop", the hidden check box is unticked, so OK adds "Loop" = "0". Only disabled controls
  // are skipped, and their entries stay as they came in.
  for (const auto& [caption, w] : Controls_) {
    if (!w->isEnabled()) continue;
    // The casts pick the format by widget class: "1" or "0" for a check box, the chosen text for a
    // drop-down, the typed text for a field. A new kind of control needs a branch here, or its
    // value is silently not stored.
    if (auto* c = qobject_cast<QCheckBox*>(w)) Fields_.Values[caption] = c->isChecked() ? "1" : "0";
    else if (auto* b = qobject_cast<QComboBox*>(w)) Fields_.Values[caption] = S(b->currentText());
    else if (auto* e = qobject_cast<QLineEdit*>(w)) Fields_.Values[caption] = S(e->text());
  }
}

// ---- save panel preset -----------------------------------------------------------------------------------

TfrmSavePanelPreset::TfrmSavePanelPreset(const TSavePanelPresetFields& f, QWidget* parent)
    : TDesignerFieldDialog(parent), Fields_(f) {
  setWindowTitle(Q(MakeWindowCaption("110", "Save Panel Preset...", "SPSavePanelPresetDlg")));
  auto* form = new QFormLayout;
  edtPresetName = Edit("edtPresetName", f.Name);
  cbxSaveNew = new QCheckBox("Save As New Preset");
  cbxSaveNew->setObjectName("cbxSaveNew");
  cmToIndex = new QComboBox;
  cmToIndex->setObjectName("cmToIndex");
  for (const std::string& name : f.Presets)
    if (!name.empty()) cmToIndex->addItem(Q(name));
  // An index outside the drop-down's entries means there is no preset to overwrite, so the dialog
  // starts in save-as-new mode. With two entries, 1 selects the second, while 2 or -1 ticks the
  // box.
  const int index = f.Index;
  if (index >= 0 && index < cmToIndex->count()) cmToIndex->setCurrentIndex(index);
  else cbxSaveNew->setChecked(true);
  form->addRow("Preset Name", edtPresetName);
  form->addRow(cbxSaveNew);
  form->addRow("To Index", cmToIndex);
  connect(cbxSaveNew, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  auto* buttons = new QHBoxLayout;
  AddButtons(buttons, 0);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addLayout(buttons);
  // The box may have been ticked above before its signal was connected, so the drop-down's state
  // has to be set once by hand.
  UpdateControls();
}

// The target can be chosen only when overwriting, and only if there is an entry to choose.
void TfrmSavePanelPreset::UpdateControls() { cmToIndex->setEnabled(!cbxSaveNew->isChecked() && cmToIndex->count() > 0); }

bool TfrmSavePanelPreset::Validate() {
  if (!TrimControl(S(edtPresetName->text())).empty()) return true;
  Ui().ShowInfoMessage("Must enter a preset name!");
  return false;
}

void TfrmSavePanelPreset::Store() {
  // Trimmed in the same way as in Validate, so the name stored on OK is the one that was tested
  // and is not empty.
  Fields_.Name = TrimControl(S(edtPresetName->text()));
  Fields_.SaveNew = cbxSaveNew->isChecked();
  // -1 goes with a new preset, but an empty drop-down also reports -1 as its current index.
  // SaveNew is therefore the field that tells the two apart.
  Fields_.Index = cbxSaveNew->isChecked() ? -1 : cmToIndex->currentIndex();
}

// ---- runners -----------------------------------------------------------------------------------------------

namespace {
// T needs a constructor taking the fields and a parent, and a Fields() that returns the edited
// copy. The dialog lives on the stack and is destroyed on return, so the result is copied out
// first. On Cancel, or when the window is closed, the caller's struct is untouched and the result
// is false.
template <class T, class TFields>
bool Run(TFields& fields, QWidget* parent) {
  T dialog(fields, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  fields = dialog.Fields();
  return true;
}
}  // namespace

bool ExecDesignInfoDialog(TDesignInfoFields& f, QWidget* parent) { return Run<TAForm_SCDesignInfo>(f, parent); }
bool ExecDesignSettingsDialog(TDesignSettingsFields& f, QWidget* parent) { return Run<TAForm_SCDSettings>(f, parent); }
bool ExecPortPropertiesDialog(TPortPropertiesFields& f, QWidget* parent) { return Run<TAForm_SPIOProperties>(f, parent); }
bool ExecProcessorPropertiesDialog(TProcessorPropertiesFields& f, QWidget* parent) {
  return Run<TAForm_SPProperties>(f, parent);
}
bool ExecSavePanelPresetDialog(TSavePanelPresetFields& f, QWidget* parent) { return Run<TfrmSavePanelPreset>(f, parent); }
