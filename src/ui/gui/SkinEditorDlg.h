#pragma once
// The skin editor: a modal dialog that edits one theme in place. The caller
// hands it a working copy, runs it and keeps the copy on OK only; the dialog
// never touches the global themes (except to copy a first style from the
// first built-in one) nor any skin file.
//
// A control's value is written back into the style only when the user changed
// that control: merely looking at a style never rewrites it, so values the
// controls cannot show (a border shade of -26 %, a negative border width, a
// frame count beyond the field's range) survive page and kind switches.
// GUI thread only.

#include <QFont>
#include <functional>
#include <string>

#include "base/PictureFontBlocks.h"
#include "ui/SkinThemes.h"
#include "ui/gui/QuickForm.h"

class QComboBox;
class QEventLoop;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QVBoxLayout;
class QWidget;
class TAudioEdit;
class TGradientStyleCombo;
class TQuickCheckBox;
class TQuickGroupBox;
class TQuickLabel;
class TQuickMemo;
class TQuickToolButton;
class TXSColorCombo;

// Modal results (OK is 1).
constexpr int kSkinEditorOk = 1;
constexpr int kSkinEditorCancel = 2;

class TAForm_SPThemeEditor : public TQuickForm {
  Q_OBJECT
 public:
  explicit TAForm_SPThemeEditor(QWidget* owner = nullptr);
  ~TAForm_SPThemeEditor() override;

  // The theme being edited; set before Start. Not owned.
  TSPTheme* Theme = nullptr;
  // Kind 0, then its first style.
  void Start();
  // Shows the dialog application-modal; answers kSkinEditorOk or kSkinEditorCancel.
  int Exec();
  int ModalResult() const { return ModalResult_; }
  // Closes with the result (ends a running Exec).
  void SetModalResult(int result) override;

  // State as the last refresh left it.
  TSPThemeControl* SelectedStyle() const { return Selected_; }
  int SelectedKind() const { return Kind_; }
  int SelectedPage() const { return Page_; }
  const std::string& PictureFileName() const { return PictureFileName_; }
  // The kind's description as shown (parts joined without separators).
  static std::string KindDescription(int kind);

  // Handlers, as the controls call them.
  void cmbxTypeChange();
  void nbStyleChange();
  void ccFontColorChange();
  void btnOkClick();
  void btnCancelClick();
  void QuickButtonX1Click();
  void QuickToolButton1Click();  // New
  void QuickToolButton2Click();  // Delete
  void QuickToolButton3Click();  // Rename
  void btnLoadPictureClick();
  void btnClearPictureClick();
  void ButtonSavePictureClick();
  void ButtonOpenFontDialogClick();

  // Help by context number; the program installs it. Without one the Help
  // button is disabled.
  static std::function<void(int)>& HelpHook();
  // Stands in for the font dialog (tests): answers true with the chosen font.
  static std::function<bool(QFont& font)>& FontChooser();
  static constexpr int kHelpContext = 4099;

  // Controls, by the names the handlers use.
  QComboBox* cmbxType = nullptr;
  QComboBox* cmbxControl = nullptr;
  TQuickToolButton* QuickToolButton1 = nullptr;
  TQuickToolButton* QuickToolButton2 = nullptr;
  TQuickToolButton* QuickToolButton3 = nullptr;
  TQuickMemo* mDesc = nullptr;
  QWidget* ePanel = nullptr;
  QTabBar* nbStyle = nullptr;
  TQuickGroupBox* gbPicture = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* lblNoPict = nullptr;
  QPushButton* btnLoadPicture = nullptr;
  QPushButton* ButtonSavePicture = nullptr;
  QPushButton* btnClearPicture = nullptr;
  TAudioEdit* aePictureCount = nullptr;
  TQuickCheckBox* cbxPictureTransparent = nullptr;
  QComboBox* cmbxSplitPictureMode = nullptr;
  QLabel* lblSplit = nullptr;
  TQuickCheckBox* cbxRepeatX = nullptr;
  TQuickCheckBox* cbxRepeatY = nullptr;
  TQuickCheckBox* cmIgnorePict = nullptr;
  TQuickGroupBox* gbFont = nullptr;
  QLineEdit* edtFontName = nullptr;
  QPushButton* ButtonOpenFontDialog = nullptr;
  TXSColorCombo* ccFontColor = nullptr;
  TQuickGroupBox* gbAlign = nullptr;
  QComboBox* cmbxVAlign = nullptr;
  QComboBox* cmbxHAlign = nullptr;
  TQuickGroupBox* gbSurface = nullptr;
  TXSColorCombo* ccColor = nullptr;
  TAudioEdit* aeBorderWidth = nullptr;
  TXSColorCombo* ccBorderHighlight = nullptr;
  TXSColorCombo* ccBorderShadow = nullptr;
  TAudioEdit* cmGrad = nullptr;
  QComboBox* cmBorderOpt = nullptr;
  TQuickCheckBox* cbxTransparent = nullptr;
  TGradientStyleCombo* cmbxGradientStyle = nullptr;
  TXSColorCombo* ccGradientColor = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* QuickButtonX1 = nullptr;
  TQuickLabel* Label1 = nullptr;
  TQuickLabel* Label3 = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // The fields a control stands for; a bit is set when the user changed it.
  enum TField : unsigned {
    fColor = 1u << 0, fBorderWidth = 1u << 1, fHighlight = 1u << 2, fShadow = 1u << 3,
    fTransparent = 1u << 4, fIgnorePicture = 1u << 5, fXGradient = 1u << 6, fBorderShade = 1u << 7,
    fFont = 1u << 8, fVAlign = 1u << 9, fHAlign = 1u << 10, fPicture = 1u << 11,
    fPictureTransparent = 1u << 12, fFrameCount = 1u << 13, fRepeatX = 1u << 14, fRepeatY = 1u << 15,
    fSplitMode = 1u << 16,
  };
  void BuildControls();
  void BuildListSide(QHBoxLayout* body);  // the two lists, their commands and the description
  void BuildEditSide(QHBoxLayout* body);  // the state tabs over the field groups
  void BuildPictureGroup();
  void BuildFontGroup();
  void BuildAlignGroup();
  void BuildSurfaceGroup();
  void BuildButtonRow(QVBoxLayout* root);
  void Refresh();
  void FillControlList(TSPThemeControlList* list);
  TSPThemeControlList* KindList() const;
  TSPThemeControlStyle* EditedState() const;
  void StoreState(TSPThemeControlStyle& s);
  void LoadState(const TSPThemeControlStyle& s);
  void ShowPicture();
  void ShowGroups();
  void Touch(unsigned field);
  void WatchCheck(TQuickCheckBox* box, unsigned field);
  void WatchCombo(QComboBox* box, unsigned field);

  TSPThemeControl* Selected_ = nullptr;
  int Page_ = 0;
  int Kind_ = -1;
  bool ListChanged_ = false;
  std::string PictureFileName_;
  TPictureData Picture_;  // the image's bytes, as loaded
  TFontData WorkFont_;
  unsigned Touched_ = 0;
  int Loading_ = 0;  // controls being filled from the style: no touches
  int ModalResult_ = 0;
  QEventLoop* Loop_ = nullptr;
};

// Runs the editor on `theme` (the caller's working copy); true for OK.
bool ExecSkinEditor(TSPTheme& theme);
