/*
 * Lets the user choose sample formats, the export writer and that writer's settings. The export
 * dialog edits its own copy of the format: picking a style sets the copy's kind, the options
 * button opens a page that writes into the same copy, and the description is then rebuilt from it.
 * On OK the copy's bytes replace the caller's record. The two sample type dialogs share one set of
 * controls and exchange item indexes, not values, through TSampleFormatChoice.
 * InstallQtFormatDialogs registers the export dialog with the rest of the program.
 */
#include "dialogs/gui/AudioFormatDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "audio/CodecLibraries.h"
#include "base/UiServices.h"
#include "ui/FormatDialogs.h"
#include "ui/gui/QtText.h"

namespace {

QComboBox* Combo(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  return c;
}

void FillRates(QComboBox* c, const std::vector<int32_t>& rates) {
  // The number is both caption and item data, so SelectData and Data can work with values instead
  // of positions.
  for (int32_t r : rates) c->addItem(QString::number(r), r);
}

// Selects the item holding value, adding one for a value the list lacks.
void SelectData(QComboBox* c, int32_t value, const QString& caption = {}) {
  // Adding a missing value keeps unusual records intact: a bit rate of 100 is in no list, yet it
  // shows up as a last item and is stored back unchanged on OK.
  int i = c->findData(value);
  if (i < 0) {
    c->addItem(caption.isEmpty() ? QString::number(value) : caption, value);
    i = c->count() - 1;
  }
  c->setCurrentIndex(i);
}

// With nothing selected the data is an invalid QVariant, which converts to 0.
int32_t Data(const QComboBox* c) { return c->currentData().toInt(); }

// libsndfile's tables of major formats and subtypes.
struct TSfFormatInfo {
  // sf_command writes straight into this struct, so the fields must keep the order and types of
  // libsndfile's SF_FORMAT_INFO.
  int32_t format;
  const char* name;
  const char* extension;
};
std::vector<TSfFormatInfo> SndFileTable(int32_t countCommand, int32_t itemCommand) {
  std::vector<TSfFormatInfo> out;
  int32_t count = 0;
  // The load check comes first so that sf_command is not called without the library. The table is
  // then empty, and the options page still shows the current format because SelectData adds it as
  // a plain number.
  if (!SndFileLoaded() || sndfile::sf_command(nullptr, countCommand, &count, sizeof count) != 0) return out;
  for (int32_t i = 0; i < count; ++i) {
    // The format field carries the entry's index into the call and the format code out of it.
    // Entries that fail or have no name are left out. The strings belong to libsndfile and are not
    // freed here.
    TSfFormatInfo info{i, nullptr, nullptr};
    if (sndfile::sf_command(nullptr, itemCommand, &info, sizeof info) == 0 && info.name) out.push_back(info);
  }
  return out;
}

// The rate, size, channel and float controls both sample-type dialogs show.
void MakeSampleTypeControls(QWidget* owner, const char* floatCaption, QComboBox*& rate, QComboBox*& bits,
                            QComboBox*& channels, QCheckBox*& isFloat) {
  rate = Combo(owner, "cbSamplerate");
  // TSampleFormatChoice refers to the items of these three boxes by index, so their order has to
  // agree with SampleFormatChoiceOf and StoreSampleFormatChoice. Bitsize item 2, for example, is
  // 24 bits.
  FillRates(rate, StandardSampleRates());
  bits = Combo(owner, "cbBitsize");
  bits->addItems({"8", "16", "24", "32"});
  channels = Combo(owner, "cbChannels");
  channels->addItems({"Mono", "Stereo"});
  isFloat = new QCheckBox(floatCaption, owner);
  isFloat->setObjectName("cbxFloat");
}

class TQtFormatDialogs final : public FormatDialogs {
 public:
  bool EditExportFormat(std::vector<uint8_t>& record, uintptr_t) override {
    // The dialog starts from the format held in the record's bytes, and the record is written
    // again in the launcher's last step alone.
    TAudioFormat start;
    start.SetBytes(record);
    TAForm_ExportFormat* instance = nullptr;
    bool ok = RunDialogLauncher(
        instance, [&](TAForm_ExportFormat& f) { f.PrepareExportFormat(start); },
        [&](TAForm_ExportFormat& f) { record = f.Format().Bytes(); });
    return ok;
  }
};

}  // namespace

// ---- the sample format ----

TAForm_GetFormatEx::TAForm_GetFormatEx(int helpContext) : TSeqDialog("047", "Format", helpContext) {
  MakeSampleTypeControls(this, "Floating point (fractional samples)", cbSamplerate, cbBitsize, cbChannels, cbxFloat);
  auto* all = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow("Samplerate", cbSamplerate);
  form->addRow("Bitsize", cbBitsize);
  form->addRow("Channels", cbChannels);
  all->addLayout(form);
  all->addWidget(cbxFloat);
  AddButtonRow(all);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
  for (QComboBox* c : {cbSamplerate, cbBitsize, cbChannels})
    connect(c, &QComboBox::currentIndexChanged, this, [this](int) { UpdateFloatEnabled(); });
  connect(cbxFloat, &QCheckBox::clicked, this, [this] { UpdateFloatEnabled(); });
}

void TAForm_GetFormatEx::ShowFormatChoice(const TWaveFormatEx& format) {
  const TSampleFormatChoice c = SampleFormatChoiceOf(format, cbBitsize->currentIndex());
  cbSamplerate->setCurrentIndex(c.RateItem);
  cbChannels->setCurrentIndex(c.ChannelItem);
  cbBitsize->setCurrentIndex(c.BitsItem);
  cbxFloat->setChecked(c.Float);
  // A box set to the index it already shows emits no signal, so the float box is refreshed
  // explicitly.
  UpdateFloatEnabled();
}

// This changes the enabled state and leaves the tick alone, so moving to a size without a float
// choice and back again restores what the user had ticked.
void TAForm_GetFormatEx::UpdateFloatEnabled() { cbxFloat->setEnabled(FloatChoiceEnabled(cbBitsize->currentIndex())); }

void TAForm_GetFormatEx::StoreFormatChoice(TWaveFormatEx& format) const {
  TSampleFormatChoice c;
  c.RateItem = cbSamplerate->currentIndex();
  c.BitsItem = cbBitsize->currentIndex();
  c.ChannelItem = cbChannels->currentIndex();
  // A ticked but disabled box counts as not ticked. Without the isEnabled test, a float tick left
  // over from another bit size would be stored with a size that does not offer it.
  c.Float = cbxFloat->isEnabled() && cbxFloat->isChecked();
  StoreSampleFormatChoice(c, format);
}

bool ExecGetFormatDlg(TWaveFormatEx& format, int helpContext) {
  TAForm_GetFormatEx* instance = nullptr;
  // The factory passes helpContext on; a default-constructed dialog would have help context 0.
  return RunDialogLauncher(
      instance, [helpContext] { return new TAForm_GetFormatEx(helpContext); },
      [&](TAForm_GetFormatEx& f) { f.ShowFormatChoice(format); }, [&](TAForm_GetFormatEx& f) { f.StoreFormatChoice(format); });
}

// ---- the conversion target ----

TAForm_ConvertFormat::TAForm_ConvertFormat() : TSeqDialog("021", "Convert Sample Type", 1285) {
  lblFromFormat = new QLabel(this);
  lblFromFormat->setObjectName("lblFromFormat");
  MakeSampleTypeControls(this, "Floating Point", cbSamplerate, cbBitsize, cbChannels, cbxFloat);
  auto* all = new QVBoxLayout(this);
  auto* from = new QFormLayout;
  from->addRow("From :", lblFromFormat);
  all->addLayout(from);
  auto* to = new QGroupBox("To :", this);
  auto* form = new QFormLayout(to);
  form->addRow("Samplerate", cbSamplerate);
  form->addRow("Bitsize", cbBitsize);
  form->addRow("Channels", cbChannels);
  form->addRow(cbxFloat);
  all->addWidget(to);
  AddButtonRow(all);
  for (QComboBox* c : {cbSamplerate, cbBitsize, cbChannels})
    connect(c, &QComboBox::currentIndexChanged, this, [this](int) { UpdateSourceText(); });
  connect(cbxFloat, &QCheckBox::clicked, this, [this] { UpdateSourceText(); });
}

void TAForm_ConvertFormat::PrepareConvertFormat(const TWaveFormatEx& format) {
  // The source is kept apart from the boxes, which hold the target. UpdateSourceText runs on each
  // change of a box and still has to describe the file's present format.
  Source_ = format;
  const TSampleFormatChoice c = SampleFormatChoiceOf(format, cbBitsize->currentIndex());
  cbSamplerate->setCurrentIndex(c.RateItem);
  cbChannels->setCurrentIndex(c.ChannelItem);
  cbBitsize->setCurrentIndex(c.BitsItem);
  if (c.Float) cbxFloat->setChecked(true);
  UpdateSourceText();
}

void TAForm_ConvertFormat::UpdateSourceText() {
  lblFromFormat->setText(QString("%1 khz , %2 channels , at %3 bps")
                             .arg(Source_.SamplesPerSec)
                             .arg(Source_.Channels)
                             .arg(Source_.BitsPerSample));
  // Follows the chosen target size, not the source's: a change of the Bitsize box gets here
  // through the same handler as the text above.
  cbxFloat->setEnabled(FloatChoiceEnabled(cbBitsize->currentIndex()));
}

void TAForm_ConvertFormat::StoreTargetChoice(TWaveFormatEx& format) const {
  TSampleFormatChoice c;
  c.RateItem = cbSamplerate->currentIndex();
  c.BitsItem = cbBitsize->currentIndex();
  c.ChannelItem = cbChannels->currentIndex();
  c.Float = cbxFloat->isEnabled() && cbxFloat->isChecked();
  StoreSampleFormatChoice(c, format);
}

bool ExecConvertFormatDlg(TWaveFormatEx& format) {
  TAForm_ConvertFormat* instance = nullptr;
  return RunDialogLauncher(
      instance, [&](TAForm_ConvertFormat& f) { f.PrepareConvertFormat(format); },
      [&](TAForm_ConvertFormat& f) { f.StoreTargetChoice(format); });
}

// ---- the export format ----

TAForm_ExportFormat::TAForm_ExportFormat() : TSeqDialog("041", "Audio Export Format", 1303) {
  auto* group = new QGroupBox("Format", this);
  cbStyle = Combo(group, "cbStyle");
  cbStyle->setToolTip("Select which method to use , then click options to change formats .");
  lbFormat = new QListWidget(group);
  lbFormat->setObjectName("lbFormat");
  lbFormat->setToolTip("This is a description of the format of the output file .");
  moStyleInfo = new QPlainTextEdit(group);
  moStyleInfo->setObjectName("moStyleInfo");
  moStyleInfo->setReadOnly(true);
  ButtonOptions = new QPushButton("Options ...", group);
  ButtonOptions->setObjectName("ButtonOptions");
  ButtonOptions->setToolTip("Change the format properties of the output file .");
  auto* g = new QVBoxLayout(group);
  auto* styleRow = new QFormLayout;
  styleRow->addRow("Use Format Type:", cbStyle);
  g->addLayout(styleRow);
  g->addWidget(lbFormat);
  g->addWidget(new QLabel("About Selected Format Type:", group));
  g->addWidget(moStyleInfo);
  g->addWidget(ButtonOptions, 0, Qt::AlignLeft);
  auto* all = new QVBoxLayout(this);
  all->addWidget(group);
  AddButtonRow(all);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
  connect(cbStyle, &QComboBox::currentIndexChanged, this, [this](int) {
    // Updating_ is above 0 while the code itself fills or moves the box. It is a counter, not a
    // flag, so guarded sections may nest.
    if (Updating_ <= 0) cbStyleClick();
  });
  connect(ButtonOptions, &QPushButton::clicked, this, [this] { OptionsClick(); });
}

void TAForm_ExportFormat::PrepareExportFormat(const TAudioFormat& format) {
  Format_ = format;
  // Adding the first item to an empty combo box selects it and emits the change signal. Unguarded,
  // cbStyleClick would then set Format_ to the first kind and lose the one just copied in.
  ++Updating_;
  cbStyle->clear();
  for (const std::string& k : TAudioFormat::KindNames()) cbStyle->addItem(Q(k));
  --Updating_;
  SelectStyle();
  RefreshStyleInfo();
}

void TAForm_ExportFormat::SelectStyle() {
  ++Updating_;
  const auto keys = TAudioFormat::KindNames();
  const int32_t kind = Format_.Kind();
  // The item is found by its caption, not by its position. A kind outside the table leaves the box
  // where it stands.
  if (kind >= 0 && kind < static_cast<int32_t>(keys.size())) cbStyle->setCurrentIndex(cbStyle->findText(Q(keys[size_t(kind)])));
  --Updating_;
}

void TAForm_ExportFormat::cbStyleClick() {
  const int32_t wanted = StyleFromKey(cbStyle->currentText().toStdString());
  Format_.SetKind(wanted);
  // SetKind may leave a kind other than the wanted one in force. The box then goes back to what
  // Format_ holds, so the style shown and the description below it agree.
  if (Format_.Kind() != wanted) SelectStyle();
  RefreshStyleInfo();
}

// Both views are rebuilt from Format_, so this has to be called after a change to it, such as a
// new kind or new options.
void TAForm_ExportFormat::RefreshStyleInfo() {
  lbFormat->clear();
  for (const std::string& line : Format_.DescribeFormat()) lbFormat->addItem(Q(line));
  moStyleInfo->setPlainText(Q(Format_.KindDescription()));
}

void TAForm_ExportFormat::OptionsClick() {
  // The handle is the address of this dialog, so it is valid only as long as the dialog exists.
  Format_.SetOwnerWindow(reinterpret_cast<uintptr_t>(this));
  ExecFormatOptions(Format_);
  RefreshStyleInfo();
}

bool TAForm_ExportFormat::AcceptOk() {
  // The kind is taken from the box once more because the box can show a style that was never
  // clicked: a kind outside the table leaves the first item showing while Format_ still holds the
  // old kind.
  Format_.SetKind(StyleFromKey(cbStyle->currentText().toStdString()));
  return true;
}

// ---- the writer's settings ----

TAForm_FormatOptions::TAForm_FormatOptions(const TAudioFormat& format)
    : TSeqDialog("041", "Format Options", 1303), Kind(format.Kind()) {
  auto* all = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  all->addLayout(form);
  // Kind is fixed on construction and decides which controls exist; the other pointers stay null.
  // Store has to branch on the same Kind, and a kind with no branch here would get a page with
  // buttons alone.
  if (Kind == akLame) {
    SetCaption("041", "MP3 Options (L.A.M.E.)");
    cbRate = Combo(this, "cbRate");
    FillRates(cbRate, {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000});
    // MP3 has no sample rates besides the nine listed, so the stored rate is snapped before it is
    // selected.
    SelectData(cbRate, SnapMp3SampleRate(format.Lame(TAudioFormat::lcSampleRate)));
    cbMode = Combo(this, "cbMode");
    int32_t mode = 0;
    for (const char* m : {"Stereo", "Joint Stereo", "Dual Channel", "Mono"}) cbMode->addItem(m, mode++);
    // Clamping keeps SelectData from adding a bare number as a mode: a stored 7 is shown as 3,
    // Mono.
    SelectData(cbMode, std::clamp(format.Lame(TAudioFormat::lcMode), 0, 3));
    const std::vector<int32_t> rates = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    cbBitRate = Combo(this, "cbBitRate");
    FillRates(cbBitRate, rates);
    SelectData(cbBitRate, format.Lame(TAudioFormat::lcBitRate));
    cbMaxBitRate = Combo(this, "cbMaxBitRate");
    FillRates(cbMaxBitRate, rates);
    SelectData(cbMaxBitRate, format.Lame(TAudioFormat::lcMaxBitRate));
    cbPreset = Combo(this, "cbPreset");
    cbPreset->addItem("Normal Quality", 0);
    cbPreset->addItem("Low Quality", 1);
    cbPreset->addItem("High Quality", 2);
    SelectData(cbPreset, format.Lame(TAudioFormat::lcPreset));
    form->addRow("Samplerate", cbRate);
    form->addRow("Channels", cbMode);
    form->addRow("Bitrate (kbit/s)", cbBitRate);
    form->addRow("Maximum bitrate (kbit/s)", cbMaxBitRate);
    form->addRow("Preset", cbPreset);
  } else if (Kind == akVorbis) {
    SetCaption("041", "Ogg Vorbis Options");
    cbChannels = Combo(this, "cbChannels");
    cbChannels->addItem("Mono", 1);
    cbChannels->addItem("Stereo", 2);
    // Counts up to 1 select Mono and anything higher selects Stereo. The offsets 12 and 16 read
    // here are the ones Store writes.
    cbChannels->setCurrentIndex(format.Vorbis(12) <= 1 ? 0 : 1);
    cbRate = Combo(this, "cbRate");
    FillRates(cbRate, StandardSampleRates());
    SelectData(cbRate, format.Vorbis(16));
    edQuality = new QDoubleSpinBox(this);
    edQuality->setObjectName("edQuality");
    // The range is set before the value because a new spin box starts at a minimum of 0 and would
    // raise a quality of -0.1 to 0. The value is also rounded to two decimals, so 0.456 becomes
    // 0.46.
    edQuality->setRange(-0.1, 1.0);
    edQuality->setSingleStep(0.05);
    edQuality->setDecimals(2);
    edQuality->setValue(format.VorbisQuality());
    form->addRow("Channels", cbChannels);
    form->addRow("Samplerate", cbRate);
    form->addRow("Quality", edQuality);
  } else if (Kind == akSndFile) {
    SetCaption("041", "libsndfile Options");
    // One integer holds both the file type and the sample type, and the two masks split it. WAV
    // with 16-bit PCM is 0x010002: the type box gets 0x010000 and the subtype box gets 2.
    const int32_t current = RecordInt32(format.SndFileInfo, 16);
    cbMajor = Combo(this, "cbMajor");
    for (const TSfFormatInfo& f : SndFileTable(0x1030, 0x1031))
      cbMajor->addItem(Q(std::string(f.name) + " (" + (f.extension ? f.extension : "") + ")"), f.format);
    SelectData(cbMajor, current & sndfile::SF_FORMAT_TYPEMASK);
    cbSubtype = Combo(this, "cbSubtype");
    for (const TSfFormatInfo& f : SndFileTable(0x1032, 0x1033)) cbSubtype->addItem(Q(f.name), f.format);
    SelectData(cbSubtype, current & sndfile::SF_FORMAT_SUBMASK);
    cbRate = Combo(this, "cbRate");
    FillRates(cbRate, StandardSampleRates());
    SelectData(cbRate, RecordInt32(format.SndFileInfo, 8));
    cbChannels = Combo(this, "cbChannels");
    cbChannels->addItem("Mono", 1);
    cbChannels->addItem("Stereo", 2);
    cbChannels->setCurrentIndex(RecordInt32(format.SndFileInfo, 12) <= 1 ? 0 : 1);
    form->addRow("File type", cbMajor);
    form->addRow("Sample type", cbSubtype);
    form->addRow("Samplerate", cbRate);
    form->addRow("Channels", cbChannels);
  }
  AddButtonRow(all);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
}

void TAForm_FormatOptions::Store(TAudioFormat& f) const {
  if (Kind == akLame) {
    f.SetLame(TAudioFormat::lcSampleRate, Data(cbRate));
    f.SetLame(TAudioFormat::lcMode, Data(cbMode));
    f.SetLame(TAudioFormat::lcBitRate, Data(cbBitRate));
    // The maximum is never stored below the bit rate: 192 with a maximum of 128 stores 192 for
    // both.
    f.SetLame(TAudioFormat::lcMaxBitRate, std::max(Data(cbBitRate), Data(cbMaxBitRate)));
    f.SetLame(TAudioFormat::lcPreset, Data(cbPreset));
  } else if (Kind == akVorbis) {
    SetRecordInt32(f.VorbisConfig, 12, Data(cbChannels));
    SetRecordInt32(f.VorbisConfig, 16, Data(cbRate));
    const float q = static_cast<float>(edQuality->value());
    // The quality is a 4-byte float at offset 36 of a byte record. memcpy copies its bits without
    // needing the address to be aligned; the record must be at least 40 bytes long.
    std::memcpy(f.VorbisConfig.data() + 36, &q, 4);
  } else if (Kind == akSndFile) {
    // Joins the two parts again, 0x010000 and 2 giving 0x010002.
    SetRecordInt32(f.SndFileInfo, 16, (Data(cbMajor) & sndfile::SF_FORMAT_TYPEMASK) | (Data(cbSubtype) & sndfile::SF_FORMAT_SUBMASK));
    SetRecordInt32(f.SndFileInfo, 8, Data(cbRate));
    SetRecordInt32(f.SndFileInfo, 12, Data(cbChannels));
  }
}

bool ExecFormatOptions(TAudioFormat& format) {
  switch (format.Kind()) {
    // PCM has no page of its own kind: the sample format dialog edits PCMFormat in place.
    case akPcm: return ExecGetFormatDlg(format.PCMFormat, 1303);
    case akLame:
    case akVorbis:
    case akSndFile: {
      TAForm_FormatOptions* instance = nullptr;
      // The middle step is empty because the constructor has already read the format into the
      // controls.
      return RunDialogLauncher(
          instance, [&] { return new TAForm_FormatOptions(format); }, [](TAForm_FormatOptions&) {},
          [&](TAForm_FormatOptions& f) { f.Store(format); });
    }
    default:
      Ui().ShowInfoMessage("This format type has no options to change.");
      return false;
  }
}

void InstallQtFormatDialogs() {
  // The dialogs object is handed over by address and has to outlive this call, hence static.
  static TQtFormatDialogs dialogs;
  InstallFormatDialogs(&dialogs);
}
