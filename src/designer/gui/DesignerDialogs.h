#pragma once
// The designer's property and information dialogs and the panel-preset save
// dialog, over the dialog fields of designer/DesignerProperties.h and
// designer/ProcessorList.h (kSavePanelPresetDialog). Each runs modally and
// answers whether it closed with OK; on OK the fields hold what the user
// left. The program registers them by name (app/gui/QtDialogRegistry.cpp).
// GUI thread.

#include <QDialog>
#include <functional>
#include <map>
#include <string>

#include "base/UiServices.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

// A dialog over fields: OK copies the widgets back into the fields.
class TDesignerFieldDialog : public QDialog {
  Q_OBJECT
 public:
  TDesignerFieldDialog(const TDialogFields& fields, QWidget* parent);
  const TDialogFields& Fields() const { return Fields_; }
  // Shows a help topic by context number; the main window installs it.
  static std::function<void(int)>& HelpHook();
  // The button that acts as "&Ok" (tests press it).
  QAbstractButton* OkButton() const { return Ok_; }

 protected:
  // Checks before closing with OK; false keeps the dialog open.
  virtual bool Validate() { return true; }
  virtual void Store() {}
  // helpContext 0: no "&Help" button.
  void AddButtons(QLayout* into, int helpContext);
  TDialogFields Fields_;
  QAbstractButton* Ok_ = nullptr;
};

class TAForm_SCDesignInfo : public TDesignerFieldDialog {
  Q_OBJECT
 public:
  TAForm_SCDesignInfo(const TDialogFields& fields, QWidget* parent = nullptr);

 protected:
  void Store() override;

 private:
  QLineEdit *edtDesigner, *edtEmail, *edtWebsite, *edtCaption, *edtVSTid;
  QPlainTextEdit* moInfo1;
};

class TAForm_SCDSettings : public TDesignerFieldDialog {
  Q_OBJECT
 public:
  TAForm_SCDSettings(const TDialogFields& fields, QWidget* parent = nullptr);

 protected:
  void Store() override;

 private:
  QRadioButton* Feedback_[2];
  QRadioButton* Undenormalization_[2];
};

class TAForm_SPIOProperties : public TDesignerFieldDialog {
  Q_OBJECT
 public:
  TAForm_SPIOProperties(const TDialogFields& fields, QWidget* parent = nullptr);

 protected:
  bool Validate() override;
  void Store() override;

 private:
  QLineEdit *edtName, *edtLabel, *edtType;
  QPlainTextEdit* moDescription;
};

class TAForm_SPProperties : public TDesignerFieldDialog {
  Q_OBJECT
 public:
  TAForm_SPProperties(const TDialogFields& fields, QWidget* parent = nullptr);
  // The option panel's controls by caption (shown or not).
  QWidget* OptionControl(const std::string& caption) const;
  QWidget* OptionPanel() const { return Panel_; }
  QWidget* ButtonBar() const { return Buttons_; }
  QWidget* TextPanel() const { return Texts_; }

 protected:
  bool Validate() override;
  void Store() override;

 private:
  QLineEdit *edtName, *edtCaption;
  QPlainTextEdit* moDescription;
  QWidget* Panel_ = nullptr;
  QWidget* Buttons_ = nullptr;
  QWidget* Texts_ = nullptr;
  std::map<std::string, QWidget*> Controls_;
};

class TfrmSavePanelPreset : public TDesignerFieldDialog {
  Q_OBJECT
 public:
  TfrmSavePanelPreset(const TDialogFields& fields, QWidget* parent = nullptr);

 protected:
  bool Validate() override;
  void Store() override;

 private:
  void UpdateControls();
  QLineEdit* edtPresetName;
  QCheckBox* cbxSaveNew;
  QComboBox* cmToIndex;
};

bool ExecDesignInfoDialog(TDialogFields& fields, QWidget* parent);
bool ExecDesignSettingsDialog(TDialogFields& fields, QWidget* parent);
bool ExecPortPropertiesDialog(TDialogFields& fields, QWidget* parent);
bool ExecProcessorPropertiesDialog(TDialogFields& fields, QWidget* parent);
bool ExecSavePanelPresetDialog(TDialogFields& fields, QWidget* parent);
