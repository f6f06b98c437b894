#pragma once
// The designer's property and information dialogs and the panel-preset save
// dialog, over the fields structs of designer/DesignerProperties.h and
// designer/ProcessorList.h (TSavePanelPresetFields). Each runs modally and
// answers whether it closed with OK; on OK the fields hold what the user
// left. The program registers them by type (app/gui/QtDialogRegistry.cpp).
// GUI thread.

#include <QDialog>
#include <functional>
#include <map>
#include <string>

#include "designer/DesignerProperties.h"
#include "designer/ProcessorList.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

// A dialog over fields: OK copies the widgets back into the fields (each
// dialog keeps its own fields struct).
class TDesignerFieldDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TDesignerFieldDialog(QWidget* parent);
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
  QAbstractButton* Ok_ = nullptr;
};

class TAForm_SCDesignInfo : public TDesignerFieldDialog {
  Q_OBJECT
 public:
  TAForm_SCDesignInfo(const TDesignInfoFields& fields, QWidget* parent = nullptr);
  const TDesignInfoFields& Fields() const { return Fields_; }

 protected:
  void Store() override;

 private:
  TDesignInfoFields Fields_;
  QLineEdit *edtDesigner, *edtEmail, *edtWebsite, *edtCaption, *edtVSTid;
  QPlainTextEdit* moInfo1;
};

class TAForm_SCDSettings : public TDesignerFieldDialog {
  Q_OBJECT
 public:
  TAForm_SCDSettings(const TDesignSettingsFields& fields, QWidget* parent = nullptr);
  const TDesignSettingsFields& Fields() const { return Fields_; }

 protected:
  void Store() override;

 private:
  TDesignSettingsFields Fields_;
  QRadioButton* Feedback_[2];
  QRadioButton* Undenormalization_[2];
};

class TAForm_SPIOProperties : public TDesignerFieldDialog {
  Q_OBJECT
 public:
  TAForm_SPIOProperties(const TPortPropertiesFields& fields, QWidget* parent = nullptr);
  const TPortPropertiesFields& Fields() const { return Fields_; }

 protected:
  bool Validate() override;
  void Store() override;

 private:
  TPortPropertiesFields Fields_;
  QLineEdit *edtName, *edtLabel, *edtType;
  QPlainTextEdit* moDescription;
};

class TAForm_SPProperties : public TDesignerFieldDialog {
  Q_OBJECT
 public:
  TAForm_SPProperties(const TProcessorPropertiesFields& fields, QWidget* parent = nullptr);
  const TProcessorPropertiesFields& Fields() const { return Fields_; }
  // The option panel's controls by caption (shown or not).
  QWidget* OptionControl(const std::string& caption) const;
  QWidget* OptionPanel() const { return Panel_; }
  QWidget* ButtonBar() const { return Buttons_; }
  QWidget* TextPanel() const { return Texts_; }

 protected:
  bool Validate() override;
  void Store() override;

 private:
  TProcessorPropertiesFields Fields_;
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
  TfrmSavePanelPreset(const TSavePanelPresetFields& fields, QWidget* parent = nullptr);
  const TSavePanelPresetFields& Fields() const { return Fields_; }

 protected:
  bool Validate() override;
  void Store() override;

 private:
  TSavePanelPresetFields Fields_;
  void UpdateControls();
  QLineEdit* edtPresetName;
  QCheckBox* cbxSaveNew;
  QComboBox* cmToIndex;
};

bool ExecDesignInfoDialog(TDesignInfoFields& fields, QWidget* parent);
bool ExecDesignSettingsDialog(TDesignSettingsFields& fields, QWidget* parent);
bool ExecPortPropertiesDialog(TPortPropertiesFields& fields, QWidget* parent);
bool ExecProcessorPropertiesDialog(TProcessorPropertiesFields& fields, QWidget* parent);
bool ExecSavePanelPresetDialog(TSavePanelPresetFields& fields, QWidget* parent);
