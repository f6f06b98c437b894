/*
 * Shows and edits the parameters of the selected sampler zones, with a small picture for each of
 * two envelopes. The controls are made from a table of rows and found again by tag. A selection is
 * read into a view that fills the widgets; a change by the user goes the other way, into the
 * model, and is announced with ValueChanged once it has been applied. A counter is raised while
 * the widgets are being filled, so signals caused by the filling are not written back as edits.
 */
#include "views/gui/SamplerZonePanel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "base/NumberHelpers.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QtText.h"
#include "ui/gui/QuickCtrls1.h"

// ---- envelope graph ----------------------------------------------------------------------
TSamplerInstrEnvGraph::TSamplerInstrEnvGraph(QWidget* parent) : QWidget(parent) {
  setToolTip("Graph of envelope levels over time");
  setFixedSize(145, 40);
}

void TSamplerInstrEnvGraph::SetStages(const TEnvGraphStages& stages) {
  Stages = stages;
  update();
}

void TSamplerInstrEnvGraph::Clear() {
  Stages.Clear();
  update();
}

void TSamplerInstrEnvGraph::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  QPainter p(this);
  p.fillRect(rect(), QColor(0x88, 0x88, 0x88));
  p.setPen(QColor(0x77, 0x77, 0x77));
  p.drawLine(0, 0, w - 1, 0);
  p.drawLine(0, h - 1, 0, 0);
  p.setPen(QColor(0x33, 0x33, 0x33));
  p.drawLine(w - 1, 0, w - 1, h - 1);
  p.drawLine(w - 1, h - 1, 0, h - 1);
  const TEnvGraphBounds b = EnvGraphBoundsOf(Stages, w);
  // Turns a level into a pixel row, with high levels at the top. At the fixed height of 40, level
  // 1 gives row 2 and level 0 gives 37 + 2 = 39, the last row.
  auto y = [h](double level) { return RoundToInt((1 - level) * (h - 3)) + 2; };
  QPen pen(Qt::black);
  pen.setStyle(Qt::DotLine);
  p.setPen(pen);
  if (Stages.ShowReleaseMarker) p.drawLine(RoundToInt(b.B[7]), 1, RoundToInt(b.B[7]), h);
  const int sustain = y(EnvGraphSustainLine(Stages));
  p.drawLine(0, sustain, w, sustain);
  pen.setStyle(Qt::SolidLine);
  p.setPen(pen);
  QPoint last(0, 0);
  // Takes one level per pixel column and joins neighbours with lines, so a steep stage leaves no
  // gaps.
  for (int x = 0; x < w; ++x) {
    const QPoint next(x, y(EnvGraphLevelAt(Stages, b, x)));
    p.drawLine(last, next);
    last = next;
  }
}

// ---- panel -----------------------------------------------------------------------------

TSamplerZonePanel::TSamplerZonePanel(QWidget* parent) : QWidget(parent) {
  setObjectName("pnlISample");
  auto* all = new QVBoxLayout(this);
  auto* top = new QFormLayout;
  edtISampleName = new QLineEdit(this);
  edtISampleName->setObjectName("edtISampleName");
  edtISampleName->setMaxLength(static_cast<int>(48));
  top->addRow("Name", edtISampleName);
  lblUsingSample = new QLabel(this);
  lblUsingSample->setObjectName("lblUsingSample");
  top->addRow("Using", lblUsingSample);
  auto* numbers = new QHBoxLayout;
  auto numberEdit = [this](const char* name, int max) {
    auto* e = new TAudioEdit(this);
    e->setObjectName(name);
    e->SetAudioEditKind(aekInteger);
    e->SetMinValue(0);
    e->SetMaxValue(max);
    return e;
  };
  aeiPresetBank = numberEdit("aeiPresetBank", 128);
  aeiPresetPatch = numberEdit("aeiPresetPatch", 127);
  QuickLabel9 = new QLabel("MIDI Bank", this);
  QuickLabel10 = new QLabel("MIDI Preset No.", this);
  numbers->addWidget(QuickLabel9);
  numbers->addWidget(aeiPresetBank);
  numbers->addWidget(QuickLabel10);
  numbers->addWidget(aeiPresetPatch);
  top->addRow(numbers);
  all->addLayout(top);

  PG_InstrSample = new QTabWidget(this);
  PG_InstrSample->setObjectName("PG_InstrSample");
  all->addWidget(PG_InstrSample);
  std::map<std::string, QFormLayout*> forms;
  // The names become the keys that the rows refer to by Page. A row with an unknown page, or a
  // missing "Main", "Env1" or "Env2", would get a null form from the map and crash when used.
  for (const char* page : ZonePanelPages()) {
    auto* w = new QWidget;
    forms[page] = new QFormLayout(w);
    PG_InstrSample->addTab(w, page);
  }
  for (const TZoneControlRow& row : ZoneControlRows()) {
    QFormLayout* form = forms[row.Page];
    QWidget* control = nullptr;
    // Copied so that the handlers capture a plain number and not a reference to the row.
    const int tag = row.Tag;
    // Each kind of widget must set control, which is used right after the switch. A new kind also
    // needs a branch in Position, Indeterminate and Show.
    switch (row.Widget) {
      case TZoneWidget::TrackBar: {
        auto* t = new TQuickTrackBar;
        t->setOrientation(Qt::Horizontal);
        t->setRange(row.Min, row.Max);
        t->setMinimumWidth(160);
        // Fires for setValue in Show as well as for the user, so ControlChanged has to check the
        // update counter.
        connect(t, &QSlider::valueChanged, this, [this, tag](int v) { ControlChanged(tag, v); });
        connect(t, &QSlider::sliderPressed, this, [this, t] { DraggedTrackBar_ = t; });
        // The drag mark is cleared first, and then the values that were held back during the drag
        // are shown once.
        connect(t, &QSlider::sliderReleased, this, [this] {
          DraggedTrackBar_ = nullptr;
          ShowZoneValues();
        });
        control = t;
        break;
      }
      case TZoneWidget::Edit: {
        auto* e = new TAudioEdit;
        e->SetAudioEditKind(aekInteger);
        e->SetMinValue(row.Min);
        e->SetMaxValue(row.Max);
        e->OnChange = [this, e, tag](QObject*) { ControlChanged(tag, e->IntValue()); };
        control = e;
        break;
      }
      case TZoneWidget::Check: {
        auto* c = new TQuickCheckBox;
        // Emitted for the user's clicks but not for setChecked, so filling the panel does not
        // trigger it. The combo box below uses activated for the same reason.
        connect(c, &QCheckBox::clicked, this, [this, c, tag] { ControlChanged(tag, c->isChecked() ? 1 : 0); });
        control = c;
        break;
      }
      case TZoneWidget::Combo: {
        auto* c = new TQuickComboBox;
        for (const std::string& item : ZoneComboItems(row)) c->addItem(Q(item));
        connect(c, &QComboBox::activated, this, [this, tag](int i) { ControlChanged(tag, i); });
        control = c;
        break;
      }
    }
    control->setObjectName(row.Name);
    form->addRow(row.Caption, control);
    Controls_[tag] = control;
  }
  // The "Main" read-outs and the envelope pictures.
  auto* readouts = new QFormLayout;
  auto readout = [this, readouts](const char* name, const char* caption) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    readouts->addRow(caption, l);
    return l;
  };
  lblISVol = readout("lblISVol", "Volume");
  lblISPan = readout("lblISPan", "Pan");
  lblISFineTune = readout("lblISFineTune", "Fine Tune");
  lblKeyMin = readout("lblKeyMin", "Key Min");
  lblKeyMax = readout("lblKeyMax", "Key Max");
  lblVelMin = readout("lblVelMin", "Vel Min");
  lblVelMax = readout("lblVelMax", "Vel Max");
  lblKeyToVol = readout("lblKeyToVol", "Key To Vol");
  lblReverbSend = readout("lblReverbSend", "Reverb Send");
  lblChorusSend = readout("lblChorusSend", "Chorus Send");
  forms["Main"]->addRow(readouts);
  env1Graph = new TSamplerInstrEnvGraph;
  env1Graph->setObjectName("env1Graph");
  forms["Env1"]->insertRow(0, env1Graph);
  env2Graph = new TSamplerInstrEnvGraph;
  env2Graph->setObjectName("env2Graph");
  forms["Env2"]->insertRow(0, env2Graph);

  // Reports typing only; setText in Show does not emit it.
  connect(edtISampleName, &QLineEdit::textEdited, this, [this] { NameChanged(); });
  aeiPresetBank->OnChange = [this](QObject*) { ControlChanged(kPresetBankTag, aeiPresetBank->IntValue()); };
  aeiPresetPatch->OnChange = [this](QObject*) { ControlChanged(kPresetProgramTag, aeiPresetPatch->IntValue()); };
  // Must come last: Show touches every widget of the panel, so all of them have to exist by now.
  Show(ResetZonePanelView());
}

void TSamplerZonePanel::SetSelection(const TZoneSelection& selection) {
  Selection_ = selection;
  ShowZoneValues();
}

QWidget* TSamplerZonePanel::Control(int tag) const {
  auto it = Controls_.find(tag);
  return it == Controls_.end() ? nullptr : it->second;
}

// Gives the checked state as 0 or 1 and a combo box as its index. An unknown tag also gives 0, so
// the result alone does not prove that the control exists.
int TSamplerZonePanel::Position(int tag) const {
  QWidget* w = Control(tag);
  if (auto* t = qobject_cast<QSlider*>(w)) return t->value();
  if (auto* e = qobject_cast<TAudioEdit*>(w)) return e->IntValue();
  if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked() ? 1 : 0;
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
  return 0;
}

bool TSamplerZonePanel::Indeterminate(int tag) const {
  QWidget* w = Control(tag);
  if (auto* t = qobject_cast<TQuickTrackBar*>(w)) return t->Indeterminate();
  if (auto* e = qobject_cast<TAudioEdit*>(w)) return e->Indeterminate();
  if (auto* c = qobject_cast<TQuickCheckBox*>(w)) return c->Indeterminate();
  if (auto* c = qobject_cast<TQuickComboBox*>(w)) return c->Indeterminate();
  return false;
}

void TSamplerZonePanel::ShowZoneValues() {
  // The zone is copied under the audio lock; the controls are filled without it.
  ::ShowZoneValues(Selection_, [this](const TZonePanelView& view) { Show(view); });
}

void TSamplerZonePanel::Show(const TZonePanelView& view) {
  ++ZoneUpdateCount_;
  const auto rows = ZoneControlRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    // Matched by index, so the view must hold its entries in the same order as the rows and at
    // least as many of them.
    const TZoneShown& shown = view.Controls[i];
    QWidget* w = Control(rows[i].Tag);
    if (auto* t = qobject_cast<TQuickTrackBar*>(w)) {
      t->setValue(shown.Position);
      t->SetIndeterminate(shown.Indeterminate);
    } else if (auto* e = qobject_cast<TAudioEdit*>(w)) {
      e->SetValue(shown.Position);
      e->SetIndeterminate(shown.Indeterminate);
    } else if (auto* c = qobject_cast<TQuickCheckBox*>(w)) {
      c->setChecked(shown.Position == 1);
      c->SetIndeterminate(shown.Indeterminate);
    } else if (auto* c = qobject_cast<TQuickComboBox*>(w)) {
      c->setCurrentIndex(shown.Position);
      c->SetIndeterminate(shown.Indeterminate);
    }
  }
  edtISampleName->setText(Q(view.Name));
  lblUsingSample->setText(Q(view.Using));
  aeiPresetBank->SetValue(view.PresetBank);
  aeiPresetPatch->SetValue(view.PresetProgram);
  aeiPresetBank->setVisible(view.PresetLevel);
  aeiPresetPatch->setVisible(view.PresetLevel);
  QuickLabel9->setVisible(view.PresetLevel);
  QuickLabel10->setVisible(view.PresetLevel);
  lblISVol->setText(Q(view.VolumeText));
  lblISPan->setText(Q(view.PanText));
  lblISFineTune->setText(Q(view.FineTuneText));
  lblKeyMin->setText(Q(view.KeyMinText));
  lblKeyMax->setText(Q(view.KeyMaxText));
  lblVelMin->setText(Q(view.VelMinText));
  lblVelMax->setText(Q(view.VelMaxText));
  lblKeyToVol->setText(Q(view.KeyToVolText));
  lblReverbSend->setText(Q(view.ReverbText));
  lblChorusSend->setText(Q(view.ChorusText));
  if (view.HasZone) {
    // The graphs are computed from a copy of the zone and keep their own stages, so later repaints
    // do not read the zone.
    const TZoneSnapshot snap = CopyZoneSnapshot(Selection_);
    env1Graph->SetStages(EnvGraphStagesOf(snap.Block, 1));
    env2Graph->SetStages(EnvGraphStagesOf(snap.Block, 2));
  } else {
    env1Graph->Clear();
    env2Graph->Clear();
  }
  // Has to be reached on every path: an early return above would leave the counter raised, and all
  // later edits would be ignored.
  --ZoneUpdateCount_;
}

// Clears the mixed state, writes to the model, announces the change and then redraws, in that
// order. A change that is not applied ends without a signal or a redraw.
void TSamplerZonePanel::ControlChanged(int tag, int position) {
  if (ZoneUpdateCount_ > 0) return;
  // Done by hand because during a drag the redraw that would clear it is put off until the
  // release.
  if (auto* t = qobject_cast<TQuickTrackBar*>(Control(tag))) t->SetIndeterminate(false);
  if (!ApplyZoneControl(Selection_, tag, position).Applied) return;
  emit ValueChanged(tag);
  // A dragged thumb is not moved under the mouse: the release redraws once.
  if (!DraggedTrackBar_) ShowZoneValues();
}

// Does not refill the panel itself, since setText would move the cursor to the end while the user
// is typing.
void TSamplerZonePanel::NameChanged() {
  if (ZoneUpdateCount_ > 0) return;
  if (ApplyZoneName(Selection_, edtISampleName->text().toStdString()).Applied) emit ValueChanged(kZoneNameTag);
}
