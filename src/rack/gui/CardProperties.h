#pragma once
// The card's properties dialog ("116"): its name, its caption (the instance
// name in the rack), its description and its list of properties, each edited
// in a row by its kind; and the card's about box ("006"). Nothing reaches the
// card before OK, and OK copies everything back under the audio lock, since
// processing reads the properties. GUI thread.

#include <QDialog>
#include <QScrollArea>
#include <vector>

#include "rack/SynthStream.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QLabel;
class TDSPPLuginX;
class TSynth;
struct TSynthCardSlot;

// The entries a list kind offers and the value each stores; empty for kinds
// edited as numbers or text, or not edited at all.
struct TPropertyChoice {
  const char* Text;
  int32_t Value;
};
std::vector<TPropertyChoice> PropertyChoices(int32_t kind);

// Rows of a working copy of the properties: a label and an editor per record.
class TSPPropertiesEditor : public QScrollArea {
  Q_OBJECT
 public:
  explicit TSPPropertiesEditor(QWidget* parent = nullptr);
  void Load(const std::vector<TCardProperty>& properties);
  const std::vector<TCardProperty>& Working() const { return Working_; }
  // y + 75 of the last row, at most 200.
  int ContentHeight() const { return ContentHeight_; }
  QWidget* RowEditor(int index) const;

 private:
  QWidget* MakeEditor(int index, QWidget* parent);
  std::vector<TCardProperty> Working_;
  std::vector<QWidget*> Editors_;
  int ContentHeight_ = 79;
};

class TAForm_SynthCardProperties : public QDialog {
  Q_OBJECT
 public:
  explicit TAForm_SynthCardProperties(QWidget* parent = nullptr);
  void Load(const TDSPPLuginX& card, const TSynthCardSlot& slot);
  // OK: an empty caption says "Must have a caption" and stays open.
  void Button1Click();
  // Copies the dialog's values into the card and its slot, under the audio lock.
  void Store(TDSPPLuginX& card, TSynthCardSlot& slot) const;

  QLineEdit* edtName = nullptr;
  QLineEdit* edtCaption = nullptr;
  QPlainTextEdit* moDescription = nullptr;
  QWidget* pnlText = nullptr;
  TSPPropertiesEditor* Editor = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
};

class TAForm_AboutCard : public QDialog {
  Q_OBJECT
 public:
  explicit TAForm_AboutCard(QWidget* parent = nullptr);
  void Fill(const TDSPPLuginX& card);

  QLabel* lblName = nullptr;
  QLabel* lblAuthor = nullptr;
  QLabel* lblVersion = nullptr;
  QPlainTextEdit* moAbout = nullptr;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Runs the properties dialog for the card of slot; on OK the card hears host
// message 2047, the rack rebuilds its port routing and the song is marked modified.
bool ShowCardProperties(TSynth& synth, TSynthCardSlot& slot, QWidget* parent = nullptr);
void ShowCardAbout(const TDSPPLuginX& card, QWidget* parent = nullptr);
