#pragma once
// The card's properties dialog ("116"): its name, its caption (the instance
// name in the rack), its description and its list of properties, each edited
// in a row by its kind, over the fields of the rack's properties command; and
// the card's about box ("006"). GUI thread.

#include <QDialog>
#include <QScrollArea>
#include <vector>

#include "rack/RackCardCommands.h"
#include "rack/SynthStream.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QLabel;
class TDSPPLuginX;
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
  void Load(const TCardPropertiesFields& fields);
  void Load(const TDSPPLuginX& card, const TSynthCardSlot& slot);
  // OK: an empty caption says "Must have a caption" and stays open.
  void Button1Click();
  // The dialog's values: the caption, the description and the edited properties.
  void Store(TCardPropertiesFields& fields) const;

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

// Runs the properties dialog over fields; true on OK, with fields filled.
bool ExecCardPropertiesDialog(TCardPropertiesFields& fields, QWidget* parent = nullptr);
void ShowCardAbout(const TDSPPLuginX& card, QWidget* parent = nullptr);
