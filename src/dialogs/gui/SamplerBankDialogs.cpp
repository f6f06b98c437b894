/*
 * Runs three modal dialogs for the sampler: an editor for a bank's texts, a chooser for a bank
 * number, and a list that allows several rows to be selected. Each Exec function builds its dialog
 * from a fields struct, runs it, and writes the outcome into the same struct after OK alone. The
 * bank chooser's list reads from TMidiBankRowsModel, which composes a row's text when the view
 * asks for it instead of holding an item per row.
 */
#include "dialogs/gui/SamplerBankDialogs.h"

#include <QAbstractListModel>
#include <QGridLayout>
#include <QVBoxLayout>

#include "sampler/SamplerDialogs.h"
#include "ui/gui/QtText.h"

// The chooser's 16384 rows, made when shown.
class TMidiBankRowsModel : public QAbstractListModel {
 public:
  TMidiBankRowsModel(std::map<int, std::string> names, QObject* parent)
      : QAbstractListModel(parent), Names_(std::move(names)) {}
  // The list is flat: all rows sit under the invalid root index, and a row has no children.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kMidiBankRows; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return Text(index.row());
  }
  // Row 5 reads "5 - Piano" if it is named Piano and "5 -" if it has no name. The name goes in
  // with the last arg(), so a "%1" inside it is not taken for a place to fill.
  QString Text(int row) const {
    auto it = Names_.find(row);
    return it == Names_.end() ? QString("%1 -").arg(row)
                              : QString("%1 - %2").arg(row).arg(QString::fromStdString(it->second));
  }

 private:
  std::map<int, std::string> Names_;
};

namespace {

std::string S(const QString& s) { return s.toStdString(); }


}  // namespace

// ---- bank information ------------------------------------------------------------------
TfrmSoundFontInfo::TfrmSoundFontInfo(const TSoundFontInfoFields& fields)
    : TSeqDialog("101", "Soundfont Info", 0, Qt::Tool) {
  auto* all = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  all->addLayout(grid);
  auto edit = [&](const char* name, const char* label, int row) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    // The three single-line texts are held to kBankInfoTextLength; the comments box below gets no
    // limit.
    e->setMaxLength(static_cast<int>(kBankInfoTextLength));
    e->setToolTip("Author of the bank");
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(e, row, 1);
    return e;
  };
  edtBankName = edit("edtBankName", "Bank Name", 0);
  edtBankAuthor = edit("edtBankAuthor", "Author", 1);
  edtCopyRight = edit("edtCopyRight", "Copyright", 2);
  moComments = new QPlainTextEdit(this);
  moComments->setObjectName("moComments");
  grid->addWidget(new QLabel("Comments", this), 3, 0, Qt::AlignTop);
  grid->addWidget(moComments, 3, 1);
  AddButtonRow(all);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
  edtBankName->setText(Q(fields.BankName));
  edtBankAuthor->setText(Q(fields.Author));
  edtCopyRight->setText(Q(fields.Copyright));
  moComments->setPlainText(Q(fields.Comments));
  resize(420, 300);
}

// Overwrites these four texts and no other member of fields.
void TfrmSoundFontInfo::Store(TSoundFontInfoFields& fields) const {
  fields.BankName = S(edtBankName->text());
  fields.Author = S(edtBankAuthor->text());
  fields.Copyright = S(edtCopyRight->text());
  fields.Comments = S(moComments->toPlainText());
}

// ---- MIDI bank number ------------------------------------------------------------------
TfrmSBMidiBank::TfrmSBMidiBank(const TMidiBankFields& fields) : TSeqDialog("082", "Select Midi Bank Number", 0) {
  // Numbers outside 0 to kMidiBankRows - 1 are dropped. emplace does not replace an existing key,
  // so entries (3, "A") and (3, "B") in that order show "A".
  std::map<int, std::string> names;
  // The first entry of a number names it.
  for (const auto& [n, name] : fields.Entries)
    if (n >= 0 && n < kMidiBankRows) names.emplace(n, name);
  auto* all = new QVBoxLayout(this);
  all->addWidget(new QLabel("Midi Banks", this));
  DrawGrid1 = new QListView(this);
  DrawGrid1->setObjectName("DrawGrid1");
  // Lets the view measure one row and assume the same size for the thousands of others.
  DrawGrid1->setUniformItemSizes(true);
  DrawGrid1->setFixedWidth(180);
  DrawGrid1->setMinimumHeight(14 * 16);
  // The dialog, as parent, deletes the model; setModel does not take ownership.
  Rows_ = new TMidiBankRowsModel(std::move(names), this);
  DrawGrid1->setModel(Rows_);
  all->addWidget(DrawGrid1);
  AddButtonRow(all);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
  // A bank number outside the list starts the chooser at row 0.
  const int start = fields.Bank >= 0 && fields.Bank < kMidiBankRows ? fields.Bank : 0;
  DrawGrid1->setCurrentIndex(Rows_->index(start));
  DrawGrid1->scrollTo(Rows_->index(start));
  // A double click counts as OK, since its first press has already made the row current.
  connect(DrawGrid1, &QListView::doubleClicked, this, [this] { SetModalResult(kModalOk); });
}

// Row and bank number are the same, as the model numbers its rows from 0. With no current row the
// answer is 0.
int TfrmSBMidiBank::Chosen() const {
  const QModelIndex i = DrawGrid1->currentIndex();
  return i.isValid() ? i.row() : 0;
}

QString TfrmSBMidiBank::RowText(int row) const { return Rows_->Text(row); }

// ---- samples or instruments --------------------------------------------------------------
TAForm_Samples::TAForm_Samples(const TSelectSamplesFields& fields) : TSeqDialog("087", "Select Samples", 1059) {
  // An empty caption keeps the title given to the base class.
  if (!fields.Caption.empty()) SetCaption("087", fields.Caption);
  auto* all = new QVBoxLayout(this);
  lbSamples = new QListWidget(this);
  lbSamples->setObjectName("lbSamples");
  lbSamples->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const std::string& item : fields.Items) lbSamples->addItem(Q(item));
  // Positions outside the list are skipped, and the first valid one also becomes the current row.
  // With ten items and {-1, 4, 7}, rows 4 and 7 are selected and 4 is current. NoUpdate is needed
  // because a plain setCurrentRow would change the selection being built.
  for (int i : fields.Selected) {
    if (i >= 0 && i < lbSamples->count()) {
      lbSamples->item(i)->setSelected(true);
      if (!lbSamples->currentItem() || lbSamples->currentRow() < 0) lbSamples->setCurrentRow(i, QItemSelectionModel::NoUpdate);
    }
  }
  all->addWidget(lbSamples);
  AddButtonRow(all);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
  if (btnHelp) btnHelp->setText("&Help");
  resize(300, 400);
}

// Walking the rows from the top gives ascending positions, whatever order the user clicked them
// in.
std::vector<int> TAForm_Samples::Selected() const {
  std::vector<int> rows;
  for (int i = 0; i < lbSamples->count(); ++i)
    if (lbSamples->item(i)->isSelected()) rows.push_back(i);
  return rows;
}

// Returning false turns OK down, so an empty selection is not accepted as an answer.
bool TAForm_Samples::AcceptOk() {
  if (!Selected().empty()) return true;
  Ui().ShowInfoMessage("Nothing selected !");
  return false;
}

bool ExecSoundFontInfoDlg(TSoundFontInfoFields& fields) {
  TfrmSoundFontInfo dlg(fields);
  if (dlg.Exec() != kModalOk) return false;
  dlg.Store(fields);
  return true;
}

bool ExecSBMidiBankDlg(TMidiBankFields& fields) {
  TfrmSBMidiBank dlg(fields);
  if (dlg.Exec() != kModalOk) return false;
  fields.Bank = dlg.Chosen();
  return true;
}

bool ExecSelectSamplesDlg(TSelectSamplesFields& fields) {
  TAForm_Samples dlg(fields);
  if (dlg.Exec() != kModalOk) return false;
  fields.Selected = dlg.Selected();
  return true;
}
