/*
 * Edits the values of the MIDI delay command and keeps them in the global settings between uses.
 * The launcher sets TPQN, then LoadSettings fills the controls; on OK, AcceptOk saves them and the
 * launcher copies them to the caller's record. Saving and copying go through the same getters, so
 * both see the same limited values. The length is held in ticks and can be typed, picked in the
 * snap dialog or chosen from the beat menu.
 */
#include "dialogs/gui/MIDIDelayEffectDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "base/GlobalSettings.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "sequencer/SnapDialogs.h"
#include "ui/TextFormatting.h"
#include "ui/gui/AudioEdit.h"

TfrmMIDIDelay* frmMIDIDelay = nullptr;

namespace {

const char* const kMIDIDelayEffectSection = "MIDIDelayCmd";
// The position in this list is the number saved as OCTMODE and returned as OctaveMode, so
// reordering the entries would change what saved settings mean.
const char* const kOctaveModes[] = {"No Change",      "Up",           "Down",           "Random",
                                    "Alternate Up",   "Alternate Down", "Alternate Up 2", "Alternate Down 2",
                                    "Alternate Both 1", "Alternate Both 2"};

// Limits typed levels when they are read, not while typing: "150" gives 127 and "-3" gives 0.
int32_t LevelOf(const QLineEdit* e) { return std::clamp(SafeStrToInt(e->text().toStdString()), 0, 127); }

}  // namespace

TfrmMIDIDelay::TfrmMIDIDelay() : TSeqDialog("066", "MIDI Delay Effect", 0, Qt::Tool) {
  auto* form = new QFormLayout;
  edtStartLevel = new QLineEdit("100", this);
  edtStartLevel->setToolTip("Start velocity level");
  edtEndLevel = new QLineEdit("0", this);
  edtEndLevel->setToolTip("End Velocity level");
  aeResolution = new TAudioEdit(this);
  aeResolution->SetAudioEditKind(aekInteger);
  aeResolution->SetMinValue(1), aeResolution->SetMaxValue(16000);
  aeResolution->setToolTip("The length of each delay beat. 3/4 TPQN is a regular delay length");
  aeMaxBeats = new TAudioEdit(this);
  aeMaxBeats->SetAudioEditKind(aekInteger);
  aeMaxBeats->SetMinValue(1), aeMaxBeats->SetMaxValue(1000);
  aeMaxBeats->setToolTip("The velocity levels are decayed for this number of new notes for each existing note.");
  cmOctMode = new QComboBox(this);
  for (const char* m : kOctaveModes) cmOctMode->addItem(m);
  cmOctMode->setToolTip("Different ways to alter the pitch of the delayed notes in octaves");
  QuickButton3 = new QPushButton("...", this);
  QuickButton3->setToolTip("Pick some snap to value for the delay length");
  QuickButton5 = new QPushButton("Beat", this);
  QuickButton5->setToolTip("Pick s standard beat factor for the delay length. 3 is default.");
  auto* lengthRow = new QHBoxLayout;
  lengthRow->addWidget(aeResolution, 1);
  lengthRow->addWidget(QuickButton3);
  lengthRow->addWidget(QuickButton5);
  form->addRow("Start Level% (0..100)", edtStartLevel);
  form->addRow("End Level% (0..100)", edtEndLevel);
  form->addRow("Length", lengthRow);
  form->addRow("Max Delay Events", aeMaxBeats);
  form->addRow("Octave Mode", cmOctMode);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  QHBoxLayout* buttons = AddButtonRow(all);
  // The first two buttons are second names for the OK and Cancel buttons that AddButtonRow set up,
  // not widgets of their own.
  QuickButton1 = btnOK, QuickButton2 = btnCancel;
  QuickButton1->setText("&Ok"), QuickButton2->setText("&Cancel");
  QuickButton4 = new QPushButton("&Defaults", this);
  buttons->addWidget(QuickButton4);
  // One to sixteen quarters of a quarter note; the value is in thousandths of a beat.
  pmLen = new QMenu(this);
  // For entry 3 the value is 750, which at 120 ticks per quarter note sets a length of 90. The
  // value is captured by copy because it ends with the loop pass, while TPQN is read through this
  // when the entry is chosen. The menu can therefore be built once, before the song's TPQN is
  // known.
  for (int i = 1; i <= 16; ++i) {
    const int value = RoundToInt(i * 0.25 * 1000);
    pmLen->addAction(QString::number(i), this,
                     [this, value] { aeResolution->SetValue(RoundToInt(value / 1000.0 * TPQN)); });
  }
  connect(QuickButton4, &QPushButton::clicked, this, [this] { DefaultsClick(); });
  connect(QuickButton3, &QPushButton::clicked, this, [this] { SnapClick(); });
  connect(QuickButton5, &QPushButton::clicked, this, [this] { BeatClick(); });
}

void TfrmMIDIDelay::LoadSettings() {
  edtStartLevel->setText(QString::number(ReadGlobalInt(kMIDIDelayEffectSection, "STARTLEVEL", 100)));
  edtEndLevel->setText(QString::number(ReadGlobalInt(kMIDIDelayEffectSection, "ENDLEVEL", 0)));
  // TPQN matters only for the fallback of three quarters of a beat: 90 ticks at 120, 360 at 480. A
  // saved length is taken as plain ticks.
  aeResolution->SetValue(ReadGlobalInt(kMIDIDelayEffectSection, "LENGTH", RoundToInt(TPQN * 0.25 * 3)));
  aeMaxBeats->SetValue(ReadGlobalInt(kMIDIDelayEffectSection, "MAXBEATS", 8));
  // Keeps a stored mode inside the list: with ten entries, 12 selects index 9 and -1 selects index
  // 0.
  cmOctMode->setCurrentIndex(std::clamp(ReadGlobalInt(kMIDIDelayEffectSection, "OCTMODE", 0), 0, cmOctMode->count() - 1));
}

// Writes what the getters return rather than the raw text, so a start level typed as "200" is
// saved, and shown next time, as 127.
void TfrmMIDIDelay::SaveSettings() {
  WriteGlobalInt(kMIDIDelayEffectSection, "STARTLEVEL", GetStartLevel());
  WriteGlobalInt(kMIDIDelayEffectSection, "ENDLEVEL", GetEndLevel());
  WriteGlobalInt(kMIDIDelayEffectSection, "LENGTH", GetLength());
  WriteGlobalInt(kMIDIDelayEffectSection, "MAXBEATS", GetMaxBeats());
  WriteGlobalInt(kMIDIDelayEffectSection, "OCTMODE", GetOctaveMode());
}

// Changes the controls only; the saved settings stay as they are until OK. The values match the
// fallbacks in LoadSettings and must be changed together with them.
void TfrmMIDIDelay::DefaultsClick() {
  edtStartLevel->setText("100");
  edtEndLevel->setText("0");
  aeResolution->SetValue(RoundToInt(TPQN * 0.75));
  aeMaxBeats->SetValue(8);
  cmOctMode->setCurrentIndex(0);
}

void TfrmMIDIDelay::SnapClick() {
  // Offers the present length as the starting value; if the question is not answered, the length
  // stays.
  TSnapRangeFields f{GetLength(), TPQN};
  if (Ui().Ask(f)) aeResolution->SetValue(f.Resolution);
}

// Opens the menu over the button's top left corner. popup returns at once, and the length is set
// later by the chosen entry's own action.
void TfrmMIDIDelay::BeatClick() { pmLen->popup(QuickButton5->mapToGlobal(QPoint(0, 0))); }

bool TfrmMIDIDelay::AcceptOk() {
  SaveSettings();
  return true;
}

int32_t TfrmMIDIDelay::GetStartLevel() const { return LevelOf(edtStartLevel); }
int32_t TfrmMIDIDelay::GetEndLevel() const { return LevelOf(edtEndLevel); }
int32_t TfrmMIDIDelay::GetLength() const { return aeResolution->IntValue(); }
int32_t TfrmMIDIDelay::GetMaxBeats() const { return aeMaxBeats->IntValue(); }
// A combo without a selection reports -1, which is returned as mode 0.
int32_t TfrmMIDIDelay::GetOctaveMode() const { return std::max(cmOctMode->currentIndex(), 0); }

bool ExecMidiDelayDialog(int32_t tpqn, TMidiDelayValues& v) {
  return RunDialogLauncher(
      frmMIDIDelay,
      [&](TfrmMIDIDelay& f) {
        // Must come before LoadSettings, which works out the fallback length from it.
        f.TPQN = tpqn;
        f.LoadSettings();
      },
      [&](TfrmMIDIDelay& f) {
        v.StartLevel = f.GetStartLevel(), v.EndLevel = f.GetEndLevel();
        v.Length = f.GetLength(), v.Count = f.GetMaxBeats(), v.OctaveMode = f.GetOctaveMode();
      });
}
