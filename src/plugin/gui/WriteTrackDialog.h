#pragma once
// "Write To Track" ("004"): the tracks that play a card; OK writes the card's
// parameter values into the chosen one through the song's link. GUI thread.

#include <QDialog>

class QListWidget;
class TDSPPLuginX;
class TWriteTrackLink;

class TAForm_WriteTrack : public QDialog {
  Q_OBJECT
 public:
  explicit TAForm_WriteTrack(QWidget* parent = nullptr);
  QListWidget* lbTracks = nullptr;
};

// The whole command: without a link it says the song cannot take the values
// yet; with no track playing the card it says so; otherwise the dialog runs
// and OK with a chosen track writes. True when values were written.
bool WriteCardToTrack(TDSPPLuginX& card, QWidget* parent = nullptr);
