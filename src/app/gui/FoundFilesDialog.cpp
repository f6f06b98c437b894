/*
 * Offers a list of candidate files and returns the one the user selects. Ok closes the dialog only
 * when GetSelectedFile has something to return, so after an accepted run the caller can read the
 * choice from it while the dialog still exists.
 */
#include "app/gui/FoundFilesDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/UiServices.h"
#include "ui/gui/QuickButtonX.h"

TAForm_FoundFiles::TAForm_FoundFiles(const std::vector<std::string>& hits, QWidget* parent) : QDialog(parent) {
  setObjectName("TAForm_FoundFiles");
  setWindowTitle(QString::fromStdString(std::string("Found Files - Please Select Correct File")));
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel("Found Files", this);
  QFont f = heading->font();
  f.setBold(true);
  heading->setFont(f);
  layout->addWidget(heading);
  Found_ = new QListWidget(this);
  Found_->setObjectName("lbFound");
  // Added in the order given, so row numbers match the positions in hits.
  for (const auto& h : hits) Found_->addItem(QString::fromStdString(h));
  layout->addWidget(Found_);
  auto* text = new QLabel(
      "The project needed a file that did not exist, so the system searched for the file. More than one was found, "
      "to avoid error, please select the correct one from the list above.",
      this);
  text->setWordWrap(true);
  layout->addWidget(text);
  auto* buttons = new QHBoxLayout();
  auto* ok = MakeDialogButton(this, "&Ok");
  ok->setObjectName("Button1");
  auto* cancel = MakeDialogButton(this, "&Cancel");
  cancel->setObjectName("Button2");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &TAForm_FoundFiles::Button1Click);
  connect(cancel, &QPushButton::clicked, this, &TAForm_FoundFiles::Button2Click);
  resize(520, 300);
}

std::string TAForm_FoundFiles::GetSelectedFile() const {
  QListWidgetItem* item = Found_->currentItem();
  // A list can have a current item that is not selected, so both are tested. An empty string means
  // that nothing is chosen.
  return item && item->isSelected() ? item->text().toStdString() : std::string();
}

void TAForm_FoundFiles::Button1Click() {
  // Without a selection the dialog stays open, so acceptance through this button comes with a file
  // name.
  if (GetSelectedFile().empty()) {
    Ui().ShowInfoMessage("Nothing selected");
    return;
  }
  accept();
}

void TAForm_FoundFiles::Button2Click() { reject(); }
