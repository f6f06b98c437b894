/*
 * Asks which of the tracks playing a card should receive its parameter values, then passes the
 * choice to the song's link. The command returns early when there is no link or no track, so the
 * dialog never opens with an empty list.
 */
#include "plugin/gui/WriteTrackDialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/UiServices.h"
#include "plugin/DSPPluginX.h"
#include "plugin/WriteTrackLink.h"
#include "ui/WindowCaption.h"

TAForm_WriteTrack::TAForm_WriteTrack(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromStdString(MakeWindowCaption("004", "Write To Track")));
  auto* column = new QVBoxLayout(this);
  lbTracks = new QListWidget(this);
  column->addWidget(lbTracks);
  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton(tr("&Ok"), this);
  auto* cancel = new QPushButton(tr("&Cancel"), this);
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  column->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool WriteCardToTrack(TDSPPLuginX& card, QWidget* parent) {
  TWriteTrackLink* link = WriteTrackLink();
  if (!link) {
    ShowInfoMessage("Writing controller values into a track is not available in this version.");
    return false;
  }
  const std::vector<std::string> tracks = link->TracksPlaying(card);
  if (tracks.empty()) {
    ShowInfoMessage("No track plays this card.");
    return false;
  }
  TAForm_WriteTrack dialog(parent);
  for (const std::string& t : tracks) dialog.lbTracks->addItem(QString::fromStdString(t));
  dialog.lbTracks->setCurrentRow(0);
  // exec blocks until the dialog closes; currentRow is -1 when no row is current, and that counts
  // as a cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.lbTracks->currentRow() < 0) return false;
  // Rows were added in the order of TracksPlaying, so the row number is the track's position in
  // that list; tracks with equal names stay distinct.
  return link->WriteParams(card, dialog.lbTracks->currentRow(), CardParamValues(card));
}
