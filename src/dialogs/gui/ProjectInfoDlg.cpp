/*
 * Shows and edits a project's title, author details and notes in a tabbed modal dialog, with a
 * third tab that lists statistics as plain labels. ExecProjectInfoDlg copies the caller's fields,
 * the constructor builds the controls around that copy and fills them through ShowInfo, and
 * AcceptOk takes them back through StoreInfo. The copy is moved into the caller's fields after OK
 * alone, so Cancel leaves those as they were. The never-show setting and the two default buttons
 * work outside this path and act at once.
 */
#include "dialogs/gui/ProjectInfoDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>
#include <sstream>

#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "dialogs/ProjectInfoModel.h"
#include "sequencer/Sequencer.h"
#include "ui/gui/QtText.h"

namespace {

// The names here and the labels below run parallel to the places of Edits and Fields_.Info: index
// 0 is edtSongName, labelled Title, and index 6 is edtCountry. Reordering one array alone would
// put a text under the wrong label or into the wrong field.
const char* const kNames[12] = {"edtSongName", "edtVersion",    "edtAuthor", "edtStreet", "edtSuburb",
                                "edtCity",     "edtCountry",    "edtPostalCode", "edtPhone1", "edtFax",
                                "edtEmail",    "edtWebsite"};
const char* const kLabels[12] = {"Title", "Version", "Author",    "Street Address", "Suburb", "City",
                                 "Country", "Postal Code", "Telephone", "Fax", "E:Mail", "Website:"};
const char* const kCountries[22] = {"Australia", "Austria",     "Belgium", "Brazil", "Canada", "Denmark",
                                    "Finland",   "France",      "Germany", "Ireland", "Italy", "Japan",
                                    "Netherlands", "New Zealand", "Norway", "Poland", "Portugal", "Spain",
                                    "Sweden",    "Switzerland", "UK",      "USA"};

}  // namespace

TAForm_ProjectInfo::TAForm_ProjectInfo(TProjectInfoFields& fields, TSequencer* seq)
    : TSeqDialog("078", "Project Information", 1013), Fields_(fields), Seq_(seq) {
  auto* all = new QVBoxLayout(this);
  auto* tabs = new QTabWidget(this);
  all->addWidget(tabs);
  // Makes the line edit for place i, adds its labelled row and enters it in Edits. The limit of
  // 255 characters also cuts text set from code, so ShowInfo cannot show a longer one whole.
  auto edit = [this](QWidget* page, QFormLayout* form, int i) {
    auto* e = new QLineEdit(page);
    e->setObjectName(kNames[i]);
    e->setMaxLength(255);
    form->addRow(kLabels[i], e);
    Edits[static_cast<size_t>(i)] = e;
  };

  // The pages are made without a parent; addTab gives them to the tab widget, which then owns
  // them.
  auto* song = new QWidget;
  auto* songBox = new QVBoxLayout(song);
  auto* songForm = new QFormLayout;
  songBox->addLayout(songForm);
  edit(song, songForm, 0);
  edit(song, songForm, 1);
  moInfo = new QPlainTextEdit(song);
  moInfo->setObjectName("moInfo");
  songForm->addRow("Notes", moInfo);
  auto* notesRow = new QHBoxLayout;
  SpeedButtonOpenNotes = new QPushButton("Open Notes", song);
  SpeedButtonOpenNotes->setObjectName("SpeedButtonOpenNotes");
  SpeedButtonSaveNotes = new QPushButton("Save Notes", song);
  SpeedButtonSaveNotes->setObjectName("SpeedButtonSaveNotes");
  cbxShow = new QCheckBox("Show on load", song);
  cbxShow->setObjectName("cbxShow");
  cbxNeverShow = new QCheckBox("Never show", song);
  cbxNeverShow->setObjectName("cbxNeverShow");
  cbxNeverShow->setToolTip("Check to turn off auto-showing of project info for any project that gets loaded.");
  notesRow->addWidget(SpeedButtonOpenNotes);
  notesRow->addWidget(SpeedButtonSaveNotes);
  notesRow->addStretch(1);
  notesRow->addWidget(cbxShow);
  notesRow->addWidget(cbxNeverShow);
  songBox->addLayout(notesRow);
  tabs->addTab(song, "Song");

  auto* author = new QWidget;
  auto* authorBox = new QVBoxLayout(author);
  auto* authorForm = new QFormLayout;
  authorBox->addLayout(authorForm);
  for (int i = 2; i < 12; ++i) {
    // The country is a combo box, but its inner line edit takes place 6, so ShowInfo and StoreInfo
    // can treat all 12 places alike.
    if (i == 6) {
      edtCountry = new QComboBox(author);
      edtCountry->setObjectName("edtCountry");
      // This must come before the lineEdit() calls, which return null while the box is not
      // editable. It also lets the user type a country that is not in the list.
      edtCountry->setEditable(true);
      for (const char* c : kCountries) edtCountry->addItem(c);
      edtCountry->lineEdit()->setMaxLength(255);
      authorForm->addRow(kLabels[i], edtCountry);
      Edits[6] = edtCountry->lineEdit();
      continue;
    }
    edit(author, authorForm, i);
  }
  auto* authorRow = new QHBoxLayout;
  Button19 = new QPushButton("Set As Default", author);
  Button1 = new QPushButton("Load Default", author);
  Button4 = new QPushButton("Browse", author);
  auto* mail = new QPushButton("Mail", author);
  Button19->setObjectName("Button19");
  Button1->setObjectName("Button1");
  Button4->setObjectName("Button4");
  for (QPushButton* b : {Button19, Button1, Button4, mail}) authorRow->addWidget(b);
  authorBox->addLayout(authorRow);
  tabs->addTab(author, "Author");

  auto* stats = new QWidget;
  auto* statsBox = new QVBoxLayout(stats);
  std::istringstream lines(Fields_.Stats);
  // One label per line of the statistics text; an empty text gives no labels.
  for (std::string line; std::getline(lines, line);) {
    auto* l = new QLabel(Q(line), stats);
    statsBox->addWidget(l);
    StatLabels.push_back(l);
  }
  statsBox->addStretch(1);
  tabs->addTab(stats, "Statistics");

  AddButtonRow(all);
  btnOK->setText("&Ok"), btnCancel->setText("&Cancel");
  // btnHelp can be null, unlike the two buttons above, which are used untested.
  if (btnHelp) btnHelp->setText("&Help");
  cbxNeverShow->setChecked(ReadGlobalBool("SEQ", "NEVERSHOWPROJINFO", false));
  ShowInfo();
  // clicked, unlike toggled, is not sent by setChecked, so loading the setting above does not
  // write it back. A user's click is written at once, and Cancel does not undo it.
  connect(cbxNeverShow, &QCheckBox::clicked, this,
          [this] { WriteGlobalBool("SEQ", "NEVERSHOWPROJINFO", cbxNeverShow->isChecked()); });
  connect(SpeedButtonOpenNotes, &QPushButton::clicked, this, [this] { SpeedButtonOpenNotesClick(); });
  connect(SpeedButtonSaveNotes, &QPushButton::clicked, this, [this] { SpeedButtonSaveNotesClick(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  // The default buttons act on the project's own texts; the fields stay as they are.
  connect(Button19, &QPushButton::clicked, this, [this] {
    if (Seq_) Seq_->SaveAuthorDefaults();
  });
  connect(Button1, &QPushButton::clicked, this, [this] {
    if (Seq_) Seq_->LoadAuthorDefaults();
  });
}

// Needs every place of Edits filled: the constructor sets 0 and 1 on the song page and 2 to 11 on
// the author page before calling this.
void TAForm_ProjectInfo::ShowInfo() {
  for (size_t i = 0; i < Edits.size(); ++i) Edits[i]->setText(Q(Fields_.Info[i]));
  cbxShow->setChecked(Fields_.ShowOnLoad);
  moInfo->setPlainText(Q(Fields_.Notes));
}

void TAForm_ProjectInfo::StoreInfo() {
  for (size_t i = 0; i < Edits.size(); ++i) Fields_.Info[i] = Edits[i]->text().toStdString();
  Fields_.ShowOnLoad = cbxShow->isChecked();
  Fields_.Notes = moInfo->toPlainText().toStdString();
}

bool TAForm_ProjectInfo::AcceptOk() {
  StoreInfo();
  return true;
}

void TAForm_ProjectInfo::SpeedButtonOpenNotesClick() {
  // Text made of spaces and line breaks counts as empty and is replaced without asking.
  if (!moInfo->toPlainText().trimmed().isEmpty() && !ConfirmYesNo("This will clear the current text . Continue ?"))
    return;
  std::string name;
  if (!Ui().OpenFileDialog("Open Info Text", "Text Files (*.txt);;Other Files (*)", name) || name.empty()) return;
  std::string text, error;
  // A failed read shows the error and leaves the present notes in place.
  if (!ReadNotesFile(name, text, error)) {
    ShowErrorMessage(error);
    return;
  }
  moInfo->setPlainText(Q(text));
}

void TAForm_ProjectInfo::SpeedButtonSaveNotesClick() {
  std::string name;
  if (!Ui().SaveFileDialog("Save Info Text", "Text Files (*.txt)", name) || name.empty()) return;
  // The search for a dot starts after the last slash, so a dot in a folder name does not count:
  // "/a.b/notes" becomes "/a.b/notes.txt", while "/a.b/notes.md" stays. Without a slash, npos + 1
  // wraps to 0 and the whole name is searched.
  if (name.find('.', name.find_last_of('/') + 1) == std::string::npos) name += ".txt";
  std::string error;
  if (!SaveNotesFile(name, moInfo->toPlainText().toStdString(), error)) ShowErrorMessage(error);
}

void TAForm_ProjectInfo::Button4Click() {
  // Place 11 is the website. Nothing opens when WebsiteUrl yields no address for its text.
  if (const auto url = WebsiteUrl(Edits[11]->text().toStdString())) Ui().OpenUrl(*url);
}

bool ExecProjectInfoDlg(TProjectInfoFields& fields, TSequencer* seq) {
  TProjectInfoFields edited = fields;
  TAForm_ProjectInfo dlg(edited, seq);
  if (dlg.Exec() != kModalOk) return false;
  fields = std::move(edited);
  return true;
}
