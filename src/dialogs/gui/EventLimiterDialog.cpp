/*
 * Lets the user set which events an operation may touch, with controls built from tables that name
 * each one, its limits and its place in the record. LoadRecord and StoreRecord walk the tables and
 * the built rows by the same index, so the two must stay parallel. ExecEventLimiterDialog copies
 * the caller's record into Work, loads it, then runs Prepare, which unticks what the operation
 * code rules out; AcceptOk stores the controls back into Work. Dialogs are kept per owner until
 * FreeEventLimiterDialog or application shutdown.
 */
#include "dialogs/gui/EventLimiterDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cstddef>
#include <cstring>
#include <map>

#include "dialogs/gui/ChordSequenceDialog.h"
#include "dialogs/gui/DialogControls.h"
#include "dialogs/gui/NoteTableDlg.h"
#include "dialogs/gui/PresetBar.h"
#include "ui/gui/QuickCtrls1.h"

TAForm_Limiter* AForm_Limiter = nullptr;

namespace {

// A record field by offset and width (all little-endian, signed unless noted).
struct TField {
  size_t Offset;
  int Width;  // 1, 2 or 4
};

// Copies wider fields with memcpy, so they need no alignment. One- and two-byte fields are
// sign-extended: the byte 0xE8 comes back as -24, the lowest note key. Any width other than 1 or 2
// is read as four bytes.
int ReadField(const TEventRangeRecord& r, TField f) {
  const auto* p = reinterpret_cast<const uint8_t*>(&r) + f.Offset;
  if (f.Width == 1) return static_cast<int8_t>(*p);
  if (f.Width == 2) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Counterpart of ReadField. The value is cut to the field's width without a check, so the limits
// in KindDefs have to fit the field: 16383 fits two bytes, but one byte would read back as -1.
void WriteField(TEventRangeRecord& r, TField f, int value) {
  auto* p = reinterpret_cast<uint8_t*>(&r) + f.Offset;
  if (f.Width == 1) {
    *p = static_cast<uint8_t>(value);
  } else if (f.Width == 2) {
    const int16_t v = static_cast<int16_t>(value);
    std::memcpy(p, &v, 2);
  } else {
    const int32_t v = value;
    std::memcpy(p, &v, 4);
  }
}

bool ReadFlag(const TEventRangeRecord& r, size_t offset) { return reinterpret_cast<const uint8_t*>(&r)[offset] != 0; }
void WriteFlag(TEventRangeRecord& r, size_t offset, bool on) { reinterpret_cast<uint8_t*>(&r)[offset] = on ? 1 : 0; }

#define OFS(f) offsetof(TEventRangeRecord, f)
#define FLD(f) TField{OFS(f), static_cast<int>(sizeof(TEventRangeRecord::f))}

// Marks a row without a flag byte. As an offset it would point far outside the record, so test the
// Include or Box pointer before calling ReadFlag or WriteFlag with it.
constexpr size_t kNoBox = static_cast<size_t>(-1);

// One Min/Max row. Lo and Hi limit what the two edits accept; NoMin and NoMax are the values
// SelectNothing puts back and may differ from the limits: the note key accepts -24 but goes back
// to 0. A null Box goes with an On of kNoBox.
struct TRangeDef {
  const char *Box, *Caption, *MinName, *MaxName;
  size_t On;  // kNoBox: always on
  TField Min, Max;
  int Lo, Hi, NoMin, NoMax;
};
// One event kind with its ranges. A null Include goes with kNoBox. A kind other than notes that
// has an include box needs a box on each of its ranges, because ApplyRestrictions uses those boxes
// without a null test.
struct TKindDef {
  const char *Include, *Caption;
  size_t IncludeOffset;
  std::vector<TRangeDef> Ranges;
};

// Built once on the first call and then shared. The order of entries sets the grid order and the
// indexes of Kinds, and the first range of a kind is the one its include box drives.
const std::vector<TKindDef>& KindDefs() {
  static const std::vector<TKindDef> defs = {
      {"cbxincNote", "Note", OFS(NoteInclude),
       {{"cbxIncnoteKey", "Key", "SpinNoteKeyMin", "SpinNoteKeyMax", OFS(NoteKeyOn), FLD(NoteKeyMin), FLD(NoteKeyMax), -24, 127, 0, 127},
        {"cbxincNoteVel", "Velocity", "spinNoteVelMin", "spinNoteVelMax", OFS(NoteVelocityOn), FLD(NoteVelocityMin), FLD(NoteVelocityMax), 0, 127, 0, 127},
        {"cbxincNoteDuration", "Duration", "spinNoteDurationMin", "spinNoteDurationMax", OFS(NoteDurationOn), FLD(NoteDurationMin), FLD(NoteDurationMax), 0, 16383, 0, 16383}}},
      {"cbxincKeyAft", "Key Aft", OFS(KeyPressInclude),
       {{"cbxIncKeyAftKey", "Key", "spinKeyAftKeyMin", "spinKeyAftKeyMax", OFS(KeyPressKeyOn), FLD(KeyPressKeyMin), FLD(KeyPressKeyMax), -24, 127, 0, 127},
        {"cbxIncKeyAftPressure", "Pressure", "spinKeyAftPressureMin", "spinKeyAftPressureMax", OFS(KeyPressValueOn), FLD(KeyPressValueMin), FLD(KeyPressValueMax), 0, 127, 0, 127}}},
      {"cbxIncControl", "Controller", OFS(CtrlInclude),
       {{"cbxIncControlNumber", "Num", "SpinControlNumberMin", "spinControlNumberMax", OFS(CtrlNumberOn), FLD(CtrlNumberMin), FLD(CtrlNumberMax), 0, 127, 0, 127},
        {"cbxincControlValue", "Val", "spinControlVAlueMin", "spinControlVAlueMax", OFS(CtrlValueOn), FLD(CtrlValueMin), FLD(CtrlValueMax), 0, 127, 0, 127}}},
      {"cbxIncPatch", "Program Change", OFS(ProgInclude),
       {{"cbxincPatchBank", "Bank", "spinPatchBankMin", "spinPatchBankMax", OFS(ProgBankOn), FLD(ProgBankMin), FLD(ProgBankMax), 0, 16383, 0, 16383},
        {"cbxIncPatchPatch", "Patch", "spinPatchPatchMin", "spinPatchPatchMax", OFS(ProgProgramOn), FLD(ProgProgramMin), FLD(ProgProgramMax), 0, 127, 0, 127}}},
      {"cbxIncChanAft", "ChanAft", OFS(ChanPressInclude),
       {{"cbxIncChanAftPressure", "Amt", "spinChanAftPressureMin", "spinChanAftPressureMax", OFS(ChanPressValueOn), FLD(ChanPressValueMin), FLD(ChanPressValueMax), 0, 127, 0, 127}}},
      {"cbxincRPN", "RPN", OFS(RpnInclude),
       {{"cbxincRPNNumber", "Num", "spinRPNNumberMin", "spinRPNNumberMax", OFS(RpnNumberOn), FLD(RpnNumberMin), FLD(RpnNumberMax), 0, 16383, 0, 16383},
        {"cbxIncRPNValue", "Val", "spinRPNValueMin", "spinRPNValueMax", OFS(RpnValueOn), FLD(RpnValueMin), FLD(RpnValueMax), 0, 16383, 0, 16383}}},
      {"cbxIncNRPN", "NRPN", OFS(NrpnInclude),
       {{"cbxIncNRPNNumber", "Num", "spinNRPNNumberMin", "spinNRPNNumberMax", OFS(NrpnNumberOn), FLD(NrpnNumberMin), FLD(NrpnNumberMax), 0, 16383, 0, 16383},
        {"cbxIncNRPNValue", "Val", "spinNRPNVAlueMin", "spinNRPNValueMax", OFS(NrpnValueOn), FLD(NrpnValueMin), FLD(NrpnValueMax), 0, 16383, 0, 16383}}},
      {"cbxincWheel", "Pitchbend", OFS(BendInclude),
       {{"cbxIncWheelAmount", "Amt", "spinWheelMin", "spinWheelMax", OFS(BendValueOn), FLD(BendValueMin), FLD(BendValueMax), -8192, 8191, -8192, 8191}}},
      {nullptr, "Other", kNoBox,
       {{nullptr, "Channel", "spinChannelMin", "spinChannelMax", kNoBox, FLD(ChannelMin), FLD(ChannelMax), 1, 16, 1, 16},
        {nullptr, "Beat", "spinBeatMin", "spinBeatMax", kNoBox, FLD(BeatMin), FLD(BeatMax), 1, 99, 1, 99},
        {nullptr, "Tick", "spinTickMin", "spinTickMax", kNoBox, FLD(TickMin), FLD(TickMax), 0, 1919, 0, 999}}},
  };
  return defs;
}

struct TOtherDef {
  const char *Name, *Caption;
  size_t Offset;
};
// The order matches OtherTypes, and the MCI entry must stay last: the constructor takes the last
// box as cbxIncSpecialMCI and hides it.
const TOtherDef kOtherTypes[] = {
    {"cbxIncSpecialText", "Text", OFS(TextInclude)},          {"cbxIncSpecialLyric", "Lyrics", OFS(LyricInclude)},
    {"cbxIncSpecialSysX", "SysX", OFS(SysExInclude)},         {"cbxIncTempoChanges", "Tempo Changes", OFS(TempoInclude)},
    {"cbxIncMeterKeyChanges", "Meter/Key Changes", OFS(MeterInclude)}, {"cbxIncMarkers", "Markers", OFS(MarkersInclude)},
    {"cbxIncSpecialMCI", "MCI", OFS(MciInclude)}};

// Indexed by operation code, 0 to 20. The empty text at 12 holds its place so that later codes
// keep their texts: 13 is Scale Velocity.
const char* const kOpTexts[] = {"Randomize",
                                "Simple Pitch Randomize",
                                "Search for events within these limits ...",
                                "Replace events within these limits ...",
                                "Transpose all NOTE events within these limits ...",
                                "Cut all events within these limits ...",
                                "Copy",
                                "FX1",
                                "Note Lengths And Start Times By Percentage",
                                "Note Lengths Fixed",
                                "Quantize",
                                "TimeShift",
                                "",
                                "Scale Velocity",
                                "Thin Data",
                                "Rhythm Quantize",
                                "Interpolate Replace",
                                "Harmonize",
                                "Random Sequence",
                                "Add Controllers For Notes",
                                "Force To Key"};

// Codes whose edits touch notes only.
bool NotesOnlyCode(int32_t code) {
  // The numbers are indexes into kOpTexts: 4 transposes notes, 13 scales velocity, 20 forces to
  // key. ApplyRestrictions switches off the other event kinds for them.
  switch (code) {
    case 4: case 8: case 9: case 13: case 17: case 18: case 19: case 20: return true;
    default: return false;
  }
}

std::map<const void*, std::unique_ptr<TAForm_Limiter>>& Dialogs() {
  static std::map<const void*, std::unique_ptr<TAForm_Limiter>> dialogs;
  // Kept dialogs are widgets: free them while the application still exists.
  static const bool cleanup = [] {
    // Runs when the application object is destroyed. The static flag makes the registration happen
    // once, on the first call of this function.
    qAddPostRoutine([] { Dialogs().clear(); });
    return true;
  }();
  (void)cleanup;
  return dialogs;
}

}  // namespace

std::string EventLimiterCaption(int32_t code) {
  // The range test guards the array: -1 or 21 gives the bare prefix, as does code 12 with its
  // empty text.
  const bool known = code >= 0 && code < static_cast<int32_t>(std::size(kOpTexts));
  return std::string("Event Limiter - ") + (known ? kOpTexts[code] : "");
}

TAForm_Limiter::TAForm_Limiter() : TSeqDialog("040", "Event Limiter", 1031) {
  setObjectName("AForm_Limiter");
  auto* v = new QVBoxLayout(this);

  auto* bar = new QHBoxLayout();
  const TPresetRow presets = MakePresetRow(this, bar, "btnSaveCriteria", "btnDeleteCriteria");
  cmbxPresets = presets.Names;
  btnSaveCriteria = presets.Save;
  btnDeleteCriteria = presets.Delete;
  v->addLayout(bar);

  auto* grid = new QGridLayout();
  int row = 0;
  for (const TKindDef& k : KindDefs()) {
    TKindRow kr{};
    kr.NoteKind = k.IncludeOffset == OFS(NoteInclude);
    if (k.Include) {
      kr.Include = MakeCheckBox(this, k.Include, k.Caption);
      grid->addWidget(kr.Include, row, 0);
    } else {
      grid->addWidget(new QLabel(k.Caption, this), row, 0);
    }
    for (const TRangeDef& r : k.Ranges) {
      TRangeRow rr{};
      if (r.Box) {
        rr.Box = MakeCheckBox(this, r.Box, r.Caption);
        grid->addWidget(rr.Box, row, 1);
      } else {
        grid->addWidget(new QLabel(r.Caption, this), row, 1);
      }
      rr.Min = MakeValueEdit(this, r.MinName, aekNormal);
      rr.Max = MakeValueEdit(this, r.MaxName, aekNormal);
      for (TAudioEdit* e : {rr.Min, rr.Max}) {
        e->SetMinValue(r.Lo);
        e->SetMaxValue(r.Hi);
        // A span above 1000 gets a big step of 128: 0 to 16383 and the ticks 0 to 1919 do, while 0
        // to 127 and the beats step by 10.
        e->SetBigIncrement(r.Hi - r.Lo > 1000 ? 128 : 10);
      }
      grid->addWidget(rr.Min, row, 2);
      grid->addWidget(rr.Max, row, 3);
      kr.Ranges.push_back(rr);
      // Each range takes a grid row and the include box sits on the first one of its kind: notes
      // fill rows 0 to 2, so Key Aft starts at row 3.
      ++row;
    }
    // The include box copies its state to the kind's first range box (also while loading).
    if (kr.Include && kr.Ranges[0].Box) {
      // The lambda keeps the widget pointer itself, since kr is a local that is copied into Kinds
      // and then gone.
      TQuickCheckBox* first = kr.Ranges[0].Box;
      BindToggled(kr.Include, [first](bool on) { first->setChecked(on); });
    }
    Kinds.push_back(kr);
  }
  v->addLayout(grid);

  auto* other = new QGroupBox("Other Event Types", this);
  auto* ol = new QGridLayout(other);
  int i = 0;
  for (const TOtherDef& o : kOtherTypes) {
    TQuickCheckBox* b = MakeCheckBox(other, o.Name, o.Caption);
    ol->addWidget(b, i / 3, i % 3);
    OtherTypes.push_back(b);
    ++i;
  }
  cbxIncSpecialMCI = OtherTypes.back();
  cbxIncSpecialMCI->setVisible(false);
  v->addWidget(other);

  auto* filters = new QHBoxLayout();
  auto* nt = new QGroupBox("Note Table", this);
  auto* ntl = new QHBoxLayout(nt);
  cbxIncNoteTable = MakeCheckBox(nt, "cbxIncNoteTable", "use");
  btnEditNoteTable = new QPushButton("Edit", nt);
  btnEditNoteTable->setObjectName("btnEditNoteTable");
  ntl->addWidget(cbxIncNoteTable);
  ntl->addWidget(btnEditNoteTable);
  auto* cs = new QGroupBox("Chord Sequence", this);
  auto* csl = new QHBoxLayout(cs);
  cbxIncChordSequence = MakeCheckBox(cs, "cbxIncChordSequence", "use");
  btnEditChordSequence = new QPushButton("Edit", cs);
  btnEditChordSequence->setObjectName("btnEditChordSequence");
  csl->addWidget(cbxIncChordSequence);
  csl->addWidget(btnEditChordSequence);
  filters->addWidget(nt);
  filters->addWidget(cs);
  v->addLayout(filters);
  // The two filters exclude each other when the user clicks one (loading may set both).
  connect(cbxIncNoteTable, &QAbstractButton::clicked, this, [this] { cbxIncChordSequence->setChecked(false); });
  connect(cbxIncChordSequence, &QAbstractButton::clicked, this, [this] { cbxIncNoteTable->setChecked(false); });

  cbxDiatonic = MakeCheckBox(this, "cbxDiatonic", "Randomize To Key Signature");
  v->addWidget(cbxDiatonic);
  auto* sel = new QHBoxLayout();
  btnNoEvents = new QPushButton("&No Events", this);
  btnNoEvents->setObjectName("btnNoEvents");
  btnEverything = new QPushButton("&All Events", this);
  btnEverything->setObjectName("btnEverything");
  sel->addWidget(btnNoEvents);
  sel->addWidget(btnEverything);
  v->addLayout(sel);
  AddButtonRow(v);

  Presets = std::make_unique<TPresetBar>(kEventLimiterPresets, cmbxPresets);
  connect(cmbxPresets, &QComboBox::currentTextChanged, this, [this] { PresetChanged(); });
  connect(btnSaveCriteria, &QPushButton::clicked, this, [this] { SavePreset(); });
  connect(btnDeleteCriteria, &QPushButton::clicked, this, [this] { DeletePreset(); });
  connect(btnNoEvents, &QPushButton::clicked, this, [this] { SelectNothing(); });
  connect(btnEverything, &QPushButton::clicked, this, [this] { SelectEverything(); });
  connect(btnEditNoteTable, &QPushButton::clicked, this, [this] { EditNoteTable(); });
  connect(btnEditChordSequence, &QPushButton::clicked, this, [this] { EditChords(); });
}

// Defined here because the header only forward-declares TPresetBar, and the unique_ptr needs the
// full type to delete it.
TAForm_Limiter::~TAForm_Limiter() = default;

void TAForm_Limiter::LoadRecord(const TEventRangeRecord& r) {
  const auto& defs = KindDefs();
  for (size_t k = 0; k < defs.size(); ++k) {
    // Include first: its toggle sets the first range box, which the record then overrides.
    if (Kinds[k].Include) Kinds[k].Include->setChecked(ReadFlag(r, defs[k].IncludeOffset));
    for (size_t i = 0; i < defs[k].Ranges.size(); ++i) {
      const TRangeDef& s = defs[k].Ranges[i];
      const TRangeRow& rr = Kinds[k].Ranges[i];
      if (rr.Box) rr.Box->setChecked(ReadFlag(r, s.On));
      rr.Min->SetValue(ReadField(r, s.Min));
      rr.Max->SetValue(ReadField(r, s.Max));
    }
  }
  for (size_t i = 0; i < OtherTypes.size(); ++i) OtherTypes[i]->setChecked(ReadFlag(r, kOtherTypes[i].Offset));
  cbxIncNoteTable->setChecked(r.UseNoteTable != 0);
  cbxIncChordSequence->setChecked(r.UseChords != 0);
  std::memcpy(NoteTable, r.NoteTable, sizeof NoteTable);
  Chords = r.Chords;
  cbxDiatonic->setChecked(r.RandomToKey != 0);
}

// Reverse of LoadRecord, used for OK and for saving a preset. It also puts the operation code and
// the text of the preset box into the record.
void TAForm_Limiter::StoreRecord(TEventRangeRecord& r) const {
  r.OpCode = OpCode;
  r.Name.Set(Presets->Text());
  const auto& defs = KindDefs();
  for (size_t k = 0; k < defs.size(); ++k) {
    if (Kinds[k].Include) WriteFlag(r, defs[k].IncludeOffset, Kinds[k].Include->isChecked());
    for (size_t i = 0; i < defs[k].Ranges.size(); ++i) {
      const TRangeDef& s = defs[k].Ranges[i];
      const TRangeRow& rr = Kinds[k].Ranges[i];
      if (rr.Box) WriteFlag(r, s.On, rr.Box->isChecked());
      WriteField(r, s.Min, rr.Min->IntValue());
      WriteField(r, s.Max, rr.Max->IntValue());
    }
  }
  for (size_t i = 0; i < OtherTypes.size(); ++i) WriteFlag(r, kOtherTypes[i].Offset, OtherTypes[i]->isChecked());
  r.UseNoteTable = cbxIncNoteTable->isChecked();
  r.UseChords = cbxIncChordSequence->isChecked();
  std::memcpy(r.NoteTable, NoteTable, sizeof NoteTable);
  r.Chords = Chords;
  r.RandomToKey = cbxDiatonic->isChecked();
}

// Sets the dialog up for OpCode, which must be set before the call. Run it after LoadRecord: the
// restrictions untick boxes that a later load could tick again.
void TAForm_Limiter::Prepare() {
  setWindowTitle(QString::fromStdString(EventLimiterCaption(OpCode)));
  Presets->OpCode = OpCode;
  {
    // Filling the combo can change its text, which would call PresetChanged and load a preset over
    // the record just shown.
    QSignalBlocker quiet(cmbxPresets);
    Presets->Reload();
  }
  ApplyRestrictions();
  cbxIncSpecialMCI->setVisible(false);
}

// Fits the controls to OpCode. The key signature box is reset on each call, so what a record or
// SelectEverything put there does not last: it ends ticked and enabled for erRandomize, unticked
// and disabled for the other codes.
void TAForm_Limiter::ApplyRestrictions() {
  cbxDiatonic->setChecked(false);
  cbxDiatonic->setEnabled(false);
  const bool notesOnly = NotesOnlyCode(OpCode);
  for (TKindRow& k : Kinds) {
    if (k.NoteKind || !k.Include) continue;  // notes and the channel/beat/tick window stay
    // Gathered so that one loop sets the enabled state both ways: the dialog is kept between runs,
    // and a code that allows these kinds must enable them again.
    std::vector<QWidget*> controls{k.Include};
    for (TRangeRow& r : k.Ranges) {
      controls.push_back(r.Box);
      controls.push_back(r.Min);
      controls.push_back(r.Max);
    }
    if (notesOnly) {
      // Unticking matters as well as disabling, because StoreRecord reads the tick of disabled
      // boxes too. Min and Max keep their values.
      k.Include->setChecked(false);
      for (TRangeRow& r : k.Ranges) r.Box->setChecked(false);
    }
    for (QWidget* w : controls) w->setEnabled(!notesOnly);
  }
  for (TQuickCheckBox* b : OtherTypes) {
    if (notesOnly) b->setChecked(false);
    b->setEnabled(!notesOnly);
  }
  if (OpCode == erRandomize) {
    cbxDiatonic->setEnabled(true);
    cbxDiatonic->setChecked(true);
  }
}

// Ticks the boxes and leaves the Min and Max values as they are, then lets ApplyRestrictions take
// back what the code does not allow. setChecked emits no clicked signal, so the note table and
// chord sequence do not push each other out.
void TAForm_Limiter::SelectEverything() {
  for (TKindRow& k : Kinds) {
    if (k.Include) k.Include->setChecked(true);
    for (TRangeRow& r : k.Ranges)
      if (r.Box) r.Box->setChecked(true);
  }
  for (TQuickCheckBox* b : OtherTypes) b->setChecked(true);
  cbxIncNoteTable->setChecked(true);
  cbxIncChordSequence->setChecked(true);
  cbxDiatonic->setChecked(true);
  ApplyRestrictions();
}

// Unticks the boxes and puts the ranges back to NoMin and NoMax. Rows without a box are reset as
// well: channels go to 1..16, beats to 1..99. Nothing gets ticked, so ApplyRestrictions need not
// run.
void TAForm_Limiter::SelectNothing() {
  const auto& defs = KindDefs();
  for (size_t k = 0; k < defs.size(); ++k) {
    if (Kinds[k].Include) Kinds[k].Include->setChecked(false);
    for (size_t i = 0; i < defs[k].Ranges.size(); ++i) {
      const TRangeRow& rr = Kinds[k].Ranges[i];
      if (rr.Box) rr.Box->setChecked(false);
      rr.Min->SetValue(defs[k].Ranges[i].NoMin);
      rr.Max->SetValue(defs[k].Ranges[i].NoMax);
    }
  }
  for (TQuickCheckBox* b : OtherTypes) b->setChecked(false);
  cbxIncNoteTable->setChecked(false);
  cbxIncChordSequence->setChecked(false);
  cbxDiatonic->setChecked(false);
}

void TAForm_Limiter::PresetChanged() {
  TEventRangeRecord r;
  if (Presets->LoadNamed(r)) LoadRecord(r);
}

void TAForm_Limiter::SavePreset() {
  Presets->SaveNamed<TEventRangeRecord>([this](TEventRangeRecord& r) { StoreRecord(r); });
}

void TAForm_Limiter::DeletePreset() { Presets->DeleteNamed(); }

// Edits the dialog's own table; the caller's record sees a change only through StoreRecord and an
// accepted OK.
void TAForm_Limiter::EditNoteTable() { ExecNoteTableDialog(NoteTable); }
void TAForm_Limiter::EditChords() { ExecChordSequenceDialog(Chords); }

bool TAForm_Limiter::AcceptOk() {
  Presets->File.SaveFolder();
  // During a run only this line takes the edits into Work; after Cancel it still holds the
  // caller's values.
  StoreRecord(Work);
  return true;
}

TAForm_Limiter* EventLimiterDialogOf(const void* owner) {
  auto& d = Dialogs()[owner];
  if (!d) d = std::make_unique<TAForm_Limiter>();
  return d.get();
}

// To be called when an owner goes away: a new owner at the same address would otherwise get the
// old dialog. An unknown owner is ignored.
void FreeEventLimiterDialog(const void* owner) { Dialogs().erase(owner); }

// Sets the global AForm_Limiter only for the run. The load comes before Prepare, whose
// restrictions then have the last word; range changes only on OK.
bool ExecEventLimiterDialog(const void* owner, int32_t code, TEventRangeRecord& range) {
  TAForm_Limiter* d = EventLimiterDialogOf(owner);
  AForm_Limiter = d;
  d->OpCode = code;
  d->Work = range;
  d->LoadRecord(d->Work);
  d->Prepare();
  const bool ok = d->Exec() == kModalOk;
  if (ok) range = d->Work;
  AForm_Limiter = nullptr;
  return ok;
}
