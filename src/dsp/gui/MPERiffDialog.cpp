/*
 * Shows a window of track bars, combo boxes and check boxes and turns their positions into riff
 * settings. The constructor builds the controls, Prepare fills the lists and restores the last
 * state, and Settings reads the controls after OK. The controls themselves hold the state; Bars_
 * drives building and labelling of the bars, and kKeys drives loading and saving. Controls are
 * looked up by object name, so a name has to match wherever it occurs. UpdateCount holds back
 * label refreshes while several controls change.
 */
#include "dsp/gui/MPERiffDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <system_error>

#include "base/DataFolderTree.h"
#include "base/FileSearch.h"
#include "base/FileUtils.h"
#include "base/IniFile.h"
#include "base/SafeFileWrite.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "ui/WindowCaption.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/XPControls.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMPERiffSection = "MPE";
// Stored as a preset file like the others but kept out of the list; OK writes it and Prepare reads
// it.
constexpr const char* kCurrent = "Current Settings";

struct TFixed {
  const char* Caption;
  int Ticks;
};
// The index in cmbxFixed is used as the index here, so Prepare has to add the entries in this
// order. A quarter is 120 ticks, and a triplet eighth 120 / 3 = 40.
const TFixed kFixed[] = {{"480 - Whole", 480},         {"240 - Half", 240},
                         {"120 - Quarter", 120},       {"60 - Eighth", 60},
                         {"40 - Eighth Triplet", 40},  {"30 - Sixteenth", 30},
                         {"20 - Sixteenth Triplet", 20}, {"15 - Thirty Second", 15},
                         {"10 - Thirty Second Triplet", 10}};

// What is stored and how: the key order is the order of writing.
enum class TMultiPointRiffKind { Bar, Combo, Check };
// Control is the object name findChild looks for, and Kind decides the unchecked cast of what it
// finds, so both must fit the control built in the constructor.
struct TKey {
  const char* Key;
  TMultiPointRiffKind Kind;
  const char* Control;
};
// Combo boxes are stored by index, not by text: RANGE=0 means the entry "1". cmbxFixed has no key;
// the length it sets is kept under BEATLENGTH.
const TKey kKeys[] = {
    {"BEATS", TMultiPointRiffKind::Bar, "tbBeats"},
    {"BEATLENGTH", TMultiPointRiffKind::Bar, "tbbeatLength"},
    {"LENGTHRND", TMultiPointRiffKind::Bar, "tbLengthRnd"},
    {"TIECHANCE", TMultiPointRiffKind::Bar, "tbTieChance"},
    {"OFFCHANCE", TMultiPointRiffKind::Bar, "tbOffChance"},
    {"ATTACK", TMultiPointRiffKind::Bar, "tbAttack"},
    {"ATTACKRND", TMultiPointRiffKind::Bar, "tbAttackRnd"},
    {"ATTACKCURVE", TMultiPointRiffKind::Bar, "tbAttackCurve"},
    {"ATTACKCURVERND", TMultiPointRiffKind::Bar, "tbAttackCurveRnd"},
    {"DECAY", TMultiPointRiffKind::Bar, "tbDecay"},
    {"DECAYRND", TMultiPointRiffKind::Bar, "tbDecayRnd"},
    {"DECAYCURVE", TMultiPointRiffKind::Bar, "tbDecayCurve"},
    {"DECAYCURVERND", TMultiPointRiffKind::Bar, "tbDecayCurveRnd"},
    {"PEAKCURVE", TMultiPointRiffKind::Bar, "tbPeakCurve"},
    {"PEAKCURVERND", TMultiPointRiffKind::Bar, "tbPeakCurveRnd"},
    {"RANGE", TMultiPointRiffKind::Combo, "cmbxRange"},
    {"SIGNED", TMultiPointRiffKind::Check, "cbxSigned"},
    {"LOOP", TMultiPointRiffKind::Check, "cbxLoop"},
    {"SYNCHTEMPO", TMultiPointRiffKind::Check, "cbxSynchTempo"},
    {"BEATVARY", TMultiPointRiffKind::Bar, "tbBeatVary"},
    {"BASELEVEL", TMultiPointRiffKind::Bar, "tbBaseLevel"},
    {"BASELEVELRND", TMultiPointRiffKind::Bar, "tbBaseLevelRnd"},
    {"STARTLEVEL", TMultiPointRiffKind::Bar, "tbStartLevel"},
    {"STARTLEVELRND", TMultiPointRiffKind::Bar, "tbStartLevelRnd"},
    {"ENDLEVEL", TMultiPointRiffKind::Bar, "tbEndLevel"},
    {"ENDLEVELRND", TMultiPointRiffKind::Bar, "tbEndLevelRnd"},
    {"EMPHASIZEAMT", TMultiPointRiffKind::Bar, "tbEmphasizeAmt"},
    {"EMPHASIZERND", TMultiPointRiffKind::Bar, "tbEmphasizeRnd"},
    {"EMPHASIZE", TMultiPointRiffKind::Combo, "cmbxEmphasize"},
    {"EMPHASIZEOFFSET", TMultiPointRiffKind::Combo, "cmbxEmphasizeOffset"},
};

QString MPERiffFraction(int position) { return QString::asprintf("%.2f", position / 100.0); }

}  // namespace

TfrmMPERiff::TfrmMPERiff(QWidget* owner) : QDialog(owner) {
  setObjectName("frmMPERiff");
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromStdString(MakeWindowCaption("030", "Compose Riff")));
  setFixedSize(538, 353);
  // Adding the first entry to cmbxEmphasize below already fires Changed, while cbxSynchTempo is
  // still null and UpdateLabels would read it.
  UpdateCount = 1;  // no label refresh while the controls are built

  Bars_ = {
      {"tbBeats", "Beats", 2, 512, 16, nullptr, nullptr},
      {"tbbeatLength", "Beat Length", 0, 4096, 30, nullptr, nullptr},
      {"tbLengthRnd", "Length Rnd%", 0, 100, 0, nullptr, nullptr},
      {"tbBeatVary", "Variation%", 0, 100, 0, nullptr, nullptr},
      {"tbTieChance", "Tie%", 0, 100, 0, nullptr, nullptr},
      {"tbOffChance", "Off%", 0, 100, 0, nullptr, nullptr},
      {"tbAttack", "Attack", 0, 100, 20, nullptr, nullptr},
      {"tbAttackRnd", "Attack Rnd", 0, 100, 0, nullptr, nullptr},
      {"tbAttackCurve", "Curve", 0, 100, 50, nullptr, nullptr},
      {"tbAttackCurveRnd", "Curve Rnd", 0, 100, 0, nullptr, nullptr},
      {"tbDecay", "Decay", 0, 100, 20, nullptr, nullptr},
      {"tbDecayRnd", "Decay Rnd", 0, 100, 0, nullptr, nullptr},
      {"tbDecayCurve", "Curve", 0, 100, 50, nullptr, nullptr},
      {"tbDecayCurveRnd", "Curve Rnd", 0, 100, 0, nullptr, nullptr},
      {"tbPeakCurve", "Peak Curve", 0, 100, 50, nullptr, nullptr},
      {"tbPeakCurveRnd", "Curve Rnd", 0, 100, 0, nullptr, nullptr},
      {"tbBaseLevel", "Base", 0, 100, 0, nullptr, nullptr},
      {"tbBaseLevelRnd", "Base Rnd", 0, 100, 0, nullptr, nullptr},
      {"tbStartLevel", "Peak Start", 0, 100, 100, nullptr, nullptr},
      {"tbStartLevelRnd", "Peak Start Rnd", 0, 100, 0, nullptr, nullptr},
      {"tbEndLevel", "Peak End", 0, 100, 100, nullptr, nullptr},
      {"tbEndLevelRnd", "Peak End Rnd", 0, 100, 0, nullptr, nullptr},
      {"tbEmphasizeAmt", "Emphasize Amount", -100, 100, 0, nullptr, nullptr},
      {"tbEmphasizeRnd", "Emphasize Rnd", -100, 100, 0, nullptr, nullptr},
  };
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(6, 6, 6, 6);
  outer->setSpacing(2);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(0);
  outer->addLayout(grid);
  const int rows = 12;
  for (size_t i = 0; i < Bars_.size(); ++i) {
    TBar& b = Bars_[i];
    // Twelve bars stand below each other, and each takes three grid columns for caption, bar and
    // value: entry 13 lands in row 1, column 13 / 12 * 3 = 3.
    const int row = static_cast<int>(i) % rows, col = static_cast<int>(i) / rows * 3;
    auto* caption = new QLabel(QString::fromUtf8(b.Caption), this);
    b.Bar = new TXPTrackbar(this);
    b.Bar->setObjectName(b.Name);
    b.Bar->setRange(b.Min, b.Max);
    b.Bar->setValue(b.Default);
    b.Value = new QLabel(this);
    // Skips the "tb" of the name, so "tbBeats" gives "lblBeats". The three names replaced next
    // differ from this rule in the case of one letter.
    std::string label = std::string("lbl") + (b.Name + 2);
    if (label == "lblbeatLength") label = "lblBeatLength";
    if (label == "lblAttackCurveRnd") label = "lblattackCurveRnd";
    if (label == "lblDecayCurve") label = "lbldecayCurve";
    b.Value->setObjectName(QString::fromStdString(label));
    b.Value->setMinimumWidth(56);
    grid->addWidget(caption, row, col);
    grid->addWidget(b.Bar, row, col + 1);
    grid->addWidget(b.Value, row, col + 2);
    b.Bar->OnChange = [this](QObject*) { Changed(); };
  }

  auto* options = new QHBoxLayout;
  outer->addLayout(options);
  auto combo = [&](const char* name, const char* caption) {
    options->addWidget(new QLabel(QString::fromUtf8(caption), this));
    auto* c = new TQuickComboBox(this);
    c->setObjectName(name);
    options->addWidget(c);
    connect(c, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    return c;
  };
  cmbxFixed = combo("cmbxFixed", "Fixed");
  // Copies the chosen length to the beat length bar. The bracket mutes the bar's own Changed call,
  // and UpdateLabels then shows the result. An index of -1, as after clear, leaves the bar alone.
  connect(cmbxFixed, &QComboBox::currentIndexChanged, this, [this](int index) {
    BeginUpdate();
    if (index >= 0 && index < static_cast<int>(std::size(kFixed))) TrackBar("tbbeatLength")->setValue(kFixed[index].Ticks);
    EndUpdate();
    UpdateLabels();
  });
  cmbxRange = combo("cmbxRange", "Range");
  cmbxEmphasize = combo("cmbxEmphasize", "Emphasize");
  cmbxEmphasizeOffset = combo("cmbxEmphasizeOffset", "Offset");
  // Here the index is one below the number shown, while in cmbxEmphasizeOffset the two agree. The
  // range and fixed lists stay empty until Prepare.
  for (int i = 1; i <= 16; ++i) cmbxEmphasize->addItem(QString::number(i));
  for (int i = 0; i <= 16; ++i) cmbxEmphasizeOffset->addItem(QString::number(i));
  auto check = [&](const char* name, const char* caption) {
    auto* c = new TQuickCheckBox(this);
    c->setObjectName(name);
    c->setText(QString::fromUtf8(caption));
    options->addWidget(c);
    connect(c, &QCheckBox::toggled, this, [this] { Changed(); });
    return c;
  };
  cbxSigned = check("cbxSigned", "Signed");
  cbxSynchTempo = check("cbxSynchTempo", "Synch Tempo");
  cbxLoop = check("cbxLoop", "Loop");

  auto* bottom = new QHBoxLayout;
  outer->addLayout(bottom);
  cmbxPresets = new TQuickComboBox(this);
  cmbxPresets->setObjectName("cmbxPresets");
  cmbxPresets->setEditable(true);
  cmbxPresets->setMinimumWidth(160);
  bottom->addWidget(cmbxPresets);
  // Fires on typing as well as on a choice from the list, so a preset loads as soon as the text
  // names an existing file; other text leaves the settings alone.
  connect(cmbxPresets, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { LoadPreset(text.toStdString()); });
  auto button = [&](const char* name, const char* caption, std::function<void()> click) {
    auto* b = new TQuickButton(this);
    b->setObjectName(name);
    b->SetCaption(QString::fromUtf8(caption));
    b->OnClick = [click](TQuickButton*) { click(); };
    bottom->addWidget(b);
    return b;
  };
  QuickButtonX1 = button("QuickButtonX1", "Save", [this] {
    SavePreset(cmbxPresets->currentText().toStdString());
    FillPresetList();
  });
  QuickButtonX2 = button("QuickButtonX2", "Del", [this] { DeletePreset(cmbxPresets->currentText().toStdString()); });
  QuickButton3 = button("QuickButton3", "Defaults", [this] { SetDefaults(); });
  bottom->addStretch();
  // Closes with 1, the one result ExecMultiPointRiffDialog accepts. Cancel skips the save, so the
  // stored settings stay as they were.
  QuickButton1 = button("QuickButton1", "&Ok", [this] {
    SavePreset(kCurrent);
    done(1);
  });
  QuickButton2 = button("QuickButton2", "&Cancel", [this] { done(2); });
  UpdateCount = 0;
}

// Compares names exactly, case included: the beat length bar is "tbbeatLength". An unknown name
// gives null, and the methods here dereference the result directly, so they must pass a name from
// Bars_.
TXPTrackbar* TfrmMPERiff::TrackBar(const char* name) const {
  for (const TBar& b : Bars_)
    if (std::string(b.Name) == name) return b.Bar;
  return nullptr;
}

void TfrmMPERiff::Changed() {
  if (UpdateCount <= 0) UpdateLabels();
}

// Falls back to the program folder when the data root is empty; if both are empty, the path is
// relative to the working directory. A root "/data" gives "/data/presets/data/mpenvcompose/".
std::string TfrmMPERiff::PresetFolder() {
  std::string root = DataFolders().DataRoot;
  if (root.empty()) root = ProgramFolderFromEnvironment();
  if (!root.empty() && root.back() != '/') root += '/';
  return root + "presets/data/mpenvcompose/";
}

std::string TfrmMPERiff::PresetFileTitle(const std::string& name) {
  return TrimText(MakeValidFileName(TrimText(name)));
}

// The lists are filled first, because SetDefaults and LoadPreset can only select entries that
// exist. The defaults come before the file, because a key missing there keeps the control's
// present value.
void TfrmMPERiff::Prepare() {
  ForceFolderPath(PresetFolder());
  FillPresetList();
  BeginUpdate();
  cmbxRange->clear();
  for (int i = 1; i <= 32; ++i) cmbxRange->addItem(QString::number(i));
  cmbxFixed->clear();
  // The first entry added becomes current and runs the handler of cmbxFixed, which writes 480 to
  // the beat length bar even inside this bracket; SetDefaults puts it back to 30.
  for (const TFixed& f : kFixed) cmbxFixed->addItem(QString::fromUtf8(f.Caption));
  EndUpdate();
  SetDefaults();
  LoadPreset(kCurrent);
}

void TfrmMPERiff::SetDefaults() {
  BeginUpdate();
  for (TBar& b : Bars_) b.Bar->setValue(b.Default);
  // Entry 5 is "30 - Sixteenth". Selecting it runs the handler that writes the beat length, so the
  // bar gets its 30 after this. A list not yet filled selects nothing.
  cmbxFixed->setCurrentIndex(cmbxFixed->count() > 5 ? 5 : -1);
  TrackBar("tbbeatLength")->setValue(30);
  cmbxRange->setCurrentIndex(cmbxRange->count() > 0 ? 0 : -1);
  cbxSigned->setChecked(false);
  cbxSynchTempo->setChecked(true);
  cbxLoop->setChecked(true);
  cmbxEmphasize->setCurrentIndex(0);
  cmbxEmphasizeOffset->setCurrentIndex(0);
  EndUpdate();
  UpdateLabels();
}

void TfrmMPERiff::UpdateLabels() {
  BeginUpdate();
  for (TBar& b : Bars_) {
    const int v = b.Bar->value();
    // Beats is a plain count, and the beat length takes its unit from cbxSynchTempo. The other
    // bars show hundredths, so 50 reads 0.50.
    if (std::string(b.Name) == "tbBeats")
      b.Value->setText(QString::number(v));
    else if (std::string(b.Name) == "tbbeatLength")
      b.Value->setText(QString::number(v) + (cbxSynchTempo->isChecked() ? " ticks" : " ms"));
    else
      b.Value->setText(MPERiffFraction(v));
  }
  EndUpdate();
}

void TfrmMPERiff::FillPresetList() {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error_code a missing folder ends the loop instead of throwing, and the list stays
  // empty.
  for (fs::directory_iterator it(PresetFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".epc") continue;
    const std::string title = it->path().stem().string();
    if (title != kCurrent) names.push_back(title);
  }
  std::sort(names.begin(), names.end());
  const QString text = cmbxPresets->currentText();
  // Without the blocker, refilling the box would emit currentTextChanged, and LoadPreset would
  // overwrite the controls with a preset nobody chose. The typed text is put back while signals
  // are still blocked.
  const QSignalBlocker block(cmbxPresets);
  cmbxPresets->clear();
  for (const auto& n : names) cmbxPresets->addItem(QString::fromStdString(n));
  cmbxPresets->setEditText(text);
}

// A name without a file changes no setting and only refreshes the labels; that covers a first
// start, with no current settings stored yet.
void TfrmMPERiff::LoadPreset(const std::string& name) {
  const std::string title = PresetFileTitle(name);
  std::error_code ec;
  const std::string file = PresetFolder() + title + ".epc";
  if (!title.empty() && fs::is_regular_file(file, ec)) {
    TIniFile ini(file);
    BeginUpdate();
    for (const TKey& k : kKeys) {
      QObject* control = findChild<QObject*>(k.Control);
      if (k.Kind == TMultiPointRiffKind::Bar) {
        auto* bar = static_cast<TXPTrackbar*>(control);
        // Out-of-range stored values take the nearest end of the control.
        const int v = ini.ReadInteger(kMPERiffSection, k.Key, bar->value());
        // A missing key has the bar's present value as fallback. BEATS=1000 ends as 512, and
        // BEATS=1 as 2.
        bar->setValue(std::clamp(v, bar->minimum(), bar->maximum()));
      } else if (k.Kind == TMultiPointRiffKind::Combo) {
        auto* combo = static_cast<TQuickComboBox*>(control);
        const int v = ini.ReadInteger(kMPERiffSection, k.Key, combo->currentIndex());
        // The count check keeps an upper bound of -1 from std::clamp, whose behaviour is undefined
        // when the bounds cross. A stored -1 selects the first entry.
        if (combo->count() > 0) combo->setCurrentIndex(std::clamp(v, 0, combo->count() - 1));
      } else {
        auto* box = static_cast<TQuickCheckBox*>(control);
        box->setChecked(ini.ReadBool(kMPERiffSection, k.Key, box->isChecked()));
      }
    }
    EndUpdate();
  }
  UpdateLabels();
}

void TfrmMPERiff::SavePreset(const std::string& name) {
  const std::string title = PresetFileTitle(name);
  // An empty title would name a file just ".epc".
  if (title.empty()) return;
  // Starts empty instead of reading the old file, so a saved preset holds just the keys of kKeys
  // and replaces an older one of that title.
  TIniFile ini;
  BeginUpdate();
  for (const TKey& k : kKeys) {
    QObject* control = findChild<QObject*>(k.Control);
    if (k.Kind == TMultiPointRiffKind::Bar)
      ini.WriteInteger(kMPERiffSection, k.Key, static_cast<TXPTrackbar*>(control)->value());
    else if (k.Kind == TMultiPointRiffKind::Combo)
      ini.WriteInteger(kMPERiffSection, k.Key, static_cast<TQuickComboBox*>(control)->currentIndex());
    else
      ini.WriteBool(kMPERiffSection, k.Key, static_cast<TQuickCheckBox*>(control)->isChecked());
  }
  EndUpdate();
  ForceFolderPath(PresetFolder());
  try {
    WriteFileSafely(PresetFolder() + title + ".epc", ini.SaveToText());
  } catch (const EStreamError& e) {
    // The failed write is reported and not passed on, so after OK the dialog still closes and its
    // settings still count.
    ShowErrorMessage(e.what());
  }
}

void TfrmMPERiff::DeletePreset(const std::string& name) {
  const std::string title = PresetFileTitle(name);
  if (title.empty()) return;
  std::error_code ec;
  const std::string file = PresetFolder() + title + ".epc";
  // Errors go to ec, so a missing file or a failed removal neither throws nor shows a message.
  if (fs::is_regular_file(file, ec)) fs::remove(file, ec);
}

// Counts ticks while cbxSynchTempo is checked, otherwise milliseconds.
int32_t TfrmMPERiff::BeatLength() const { return TrackBar("tbbeatLength")->value(); }

// Passes on raw positions: a bar showing 0.50 gives 50, and a combo box gives its index, so Range
// 0 is the entry "1". The clamp comes last, when the fields are filled.
TMultiPointRiffSettings TfrmMPERiff::Settings() const {
  TMultiPointRiffSettings s;
  auto v = [this](const char* name) { return TrackBar(name)->value(); };
  s.Beats = v("tbBeats");
  s.BeatLength = v("tbbeatLength");
  s.LengthRnd = v("tbLengthRnd");
  s.BeatVary = v("tbBeatVary");
  s.TieChance = v("tbTieChance");
  s.OffChance = v("tbOffChance");
  s.Range = cmbxRange->currentIndex();
  s.Signed = cbxSigned->isChecked();
  s.SynchTempo = cbxSynchTempo->isChecked();
  s.Loop = cbxLoop->isChecked();
  s.Attack = v("tbAttack");
  s.AttackRnd = v("tbAttackRnd");
  s.AttackCurve = v("tbAttackCurve");
  s.AttackCurveRnd = v("tbAttackCurveRnd");
  s.Decay = v("tbDecay");
  s.DecayRnd = v("tbDecayRnd");
  s.DecayCurve = v("tbDecayCurve");
  s.DecayCurveRnd = v("tbDecayCurveRnd");
  s.PeakCurve = v("tbPeakCurve");
  s.PeakCurveRnd = v("tbPeakCurveRnd");
  s.BaseLevel = v("tbBaseLevel");
  s.BaseLevelRnd = v("tbBaseLevelRnd");
  s.StartLevel = v("tbStartLevel");
  s.StartLevelRnd = v("tbStartLevelRnd");
  s.EndLevel = v("tbEndLevel");
  s.EndLevelRnd = v("tbEndLevelRnd");
  s.Emphasize = cmbxEmphasize->currentIndex();
  s.EmphasizeOffset = cmbxEmphasizeOffset->currentIndex();
  s.EmphasizeAmt = v("tbEmphasizeAmt");
  s.EmphasizeRnd = v("tbEmphasizeRnd");
  ClampRiffSettings(s);
  return s;
}

// Prepare has to run before exec, since the constructor leaves two lists empty. Cancel ends with 2
// and closing the window with QDialog's 0; settings then stays untouched.
bool ExecMultiPointRiffDialog(TMultiPointRiffSettings& settings, QWidget* parent) {
  TfrmMPERiff dialog(parent);
  dialog.Prepare();
  if (dialog.exec() != 1) return false;
  settings = dialog.Settings();
  return true;
}
